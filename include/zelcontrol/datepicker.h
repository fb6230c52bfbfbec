#pragma once

// The interface of the date field (type 508), as other libraries reach it: made by
// zelCreateDatePicker (count 1, no window yet), its window made through GetWnd(), freed through
// GetUnknown()->Release(). Formats: 0 and 4 day/month/year ("99/99/9999"), 1 and 2 month/year,
// 3 the year, 10 plain text; dates go in and come out as YYYYMMDD texts.

#include <string>

#include "pal/types.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

inline constexpr int CDPT_DATE = 0;
inline constexpr int CDPT_YEARMONTH = 1;
inline constexpr int CDPT_YEARMONTH_EX1 = 2;
inline constexpr int CDPT_YEAR = 3;
inline constexpr int CDPT_PLAINTEXT = 10;

class IDatePicker {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetFormat(int format) = 0;
    virtual int GetFormat() = 0;
    virtual void SetDateText(const char* text) = 0;
    virtual void SetDateTextAlias(const char* text) = 0;
    virtual std::string GetDateText() = 0;
    virtual void SetDate(int year, int month, int day) = 0;
    virtual std::string GetTextString() = 0;
    virtual int GetText(std::string& out) = 0;
    virtual int GetRawText(std::string& out) = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetReadOnly(pal::BOOL on) = 0;
    virtual std::string GetMaskText() = 0;
    virtual void ShowCalendar(pal::BOOL show) = 0;
    virtual void SetFullSelectionMode(pal::BOOL on) = 0;
    virtual pal::BOOL GetFullSelectionMode() = 0;
    virtual void SetEditSel(int start, int end) = 0;
    virtual void GetEditSel(int& start, int& end) = 0;
    virtual void SetDataVerify(int verify) = 0;
    virtual int GetDataVerify() = 0;
    virtual void SetTextIncludePrompt(pal::BOOL on) = 0;
    virtual pal::BOOL GetTextIncludePrompt() = 0;
    virtual void SetMaskText(const char* mask) = 0;
    virtual void SetLimitText(int limit) = 0;
    virtual int GetLimitText() = 0;
    virtual void SetLook(int look) = 0;
    virtual int GetAllowClosedDays() = 0;
    virtual void SetAllowClosedDays(int allow) = 0;
    virtual pal::CWnd* GetEdit() = 0;
    virtual void SetFixedColors(int fixed) = 0;
    virtual void SetColorSet(int set) = 0;

protected:
    ~IDatePicker() = default;
};

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::IDatePicker* zelCreateDatePicker();
