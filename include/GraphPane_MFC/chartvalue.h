#pragma once

// Basic types of the chart library: the framework stand-ins its classes build on (CObject,
// COleDateTime), one bar of chart data (CChartValue) and the chart's tooltip.

#include <QPointer>
#include <QTimer>

#include <string>

#include "pal/types.h"
#include "pal/wnd_defs.h"
#include "qb/export.h"

namespace graphpane {

// The root of the chart's owned objects (panes, graphs); deleted through the virtual destructor.
class QB_EXPORT CObject {
public:
    CObject() = default;
    virtual ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// A date and time as the automation date: days since 1899-12-30, the time as the fraction.
class QB_EXPORT COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    // Now, local time, to the second.
    static COleDateTime GetCurrentTime();

    // Sets the date; an invalid field leaves the value and marks the status invalid. 0 on success.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    DateTimeStatus GetStatus() const { return m_status; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    bool operator==(const COleDateTime& other) const {
        return m_dt == other.m_dt && m_status == other.m_status;
    }

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;

private:
    struct Fields {
        int year, month, day, hour, minute, second;
    };
    Fields Split() const;
};

}  // namespace graphpane

// Number of values a bar holds. Values 0 to 4 are open, high, low, close and volume; graphs
// write computed series into higher slots.
inline constexpr int kChartValueCount = 40;

// One bar of chart data. A new bar has all values 0, an empty text and the date
// 1977-01-01 01:01:00.
class QB_EXPORT CChartValue {
public:
    CChartValue();
    virtual ~CChartValue();

    graphpane::COleDateTime m_Date;
    double m_dValue[kChartValueCount];
    std::string m_strText;
};

namespace graphpane {

// The chart's tooltip: one tool for the whole chart window. The text (CP949) is shown near the
// mouse after the automatic delay, as a top-level tip of its own.
class QB_EXPORT CChartToolTip {
public:
    CChartToolTip();
    ~CChartToolTip();
    CChartToolTip(const CChartToolTip&) = delete;
    CChartToolTip& operator=(const CChartToolTip&) = delete;

    bool Create(pal::CWnd* tool_window);
    void DestroyWindow();
    bool IsCreated() const;
    void SetDelayTime(int ms) { delay_ms_ = ms; }
    int GetDelayTime() const { return delay_ms_; }
    void SetMaxTipWidth(int width) { max_width_ = width; }
    int GetMaxTipWidth() const { return max_width_; }

    // Sets the text and shows it (after the delay) at a point of the screen.
    void Show(const std::string& text, pal::POINT screen_point);
    void Hide();
    bool IsActive() const { return active_; }
    const std::string& GetText() const { return text_; }
    // A button press over the tool hides the tip, as a tooltip control does.
    void RelayEvent(const pal::MSG* msg);

private:
    void Popup();

    QPointer<pal::CWnd> tool_window_;
    QTimer timer_;
    std::string text_;
    pal::POINT point_{};
    int delay_ms_ = 500;
    int max_width_ = -1;
    bool active_ = false;
};

}  // namespace graphpane
