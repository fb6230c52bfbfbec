#pragma once

// Basic types of the chart library: the framework stand-ins its classes build on (CObject,
// COleDateTime), one bar of chart data (CChartValue).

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
