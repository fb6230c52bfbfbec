#pragma once

// The script-bound combo box (ComboBox), combo box with a label (ComboLabel), date field (DatePicker) and
// month calendar (CalendarCtrl).

#include <string>

#include "../controls/calendar.h"
#include "../controls/datepicker.h"
#include "../script/frame.h"
#include "../trading/combo.h"
#include "../trading/combolabel.h"
#include "vdprte/scripttypes.h"

namespace zelcontrol {

class QB_EXPORT buCCombo : public scriptctl::ScriptBound<buCCombo, CComboEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCCombo> PropertyRows();
    void LoadProperties(IScriptPropertyManager* properties) override;
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    // put_Style: 2 or 3 replace the style bits while there is no window; nothing else.
    void SetStyle(pal::UINT style);
    pal::UINT GetStyleBits() const { return m_nStyle; }
    void PutText(std::string_view text);
    void SetAutoFocus(int on) { m_bAutoFocus = on; }
    int GetAutoFocus() const { return m_bAutoFocus; }
    // The first row from `start` whose cell of `column` is `text`, deleted; -1 when none.
    int DeleteFound(int start, int column, const char* text);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    int m_bAutoFocus = 1;
    pal::UINT m_nStyle = CCBT_DROPDOWN;
    std::string m_strLastText;
};

class QB_EXPORT buCComboLabel : public scriptctl::ScriptBound<buCComboLabel, CComboLabel> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCComboLabel> PropertyRows();
    void LoadProperties(IScriptPropertyManager* properties) override;
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    void PutText(std::string_view text);
    void SetAutoFocus(int on) { m_bAutoFocus = on; }
    int GetAutoFocus() const { return m_bAutoFocus; }
    // Row operations on the inner combo box: -1 while it has no window or no row matches.
    int InsertRow(int row, const char* text);
    int FindRow(int start, int column, const char* text);
    int DeleteFound(int start, int column, const char* text);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    int m_bAutoFocus = 1;
    std::string m_strLastText;
};

class QB_EXPORT buCComboPopup : public scriptctl::ScriptBound<buCComboPopup, CComboPopupEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCComboPopup> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    // Stores the style; with a window, CCBT_DROPDOWNLIST makes the date edit read-only and
    // CCBT_DROPDOWN editable.
    void SetStyle(pal::UINT style);
    pal::UINT GetStyleValue() const { return m_nStyle; }
    void SetAutoFocus(int on) { m_bAutoFocus = on; }
    int GetAutoFocus() const { return m_bAutoFocus; }
    std::string DateText();
    // The shown date as a DateTime; not valid without a full date.
    vdprte::DateTime GetDateTime();
    // The script's SetDate: a valid date-time into a full-date field (format 0); false otherwise,
    // and nothing changes: a whole date written into a year-month or year field would be cut to
    // a different value, and the script learns of it from the result.
    bool SetDateTime(const vdprte::DateTime& date);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    int m_bAutoFocus = 1;
    pal::UINT m_nStyle = CCBT_DROPDOWN;
};

class QB_EXPORT buCCalendarCtrl : public scriptctl::ScriptBound<buCCalendarCtrl, CCalendarCtrl> {
public:
    // The calendar has no control interface: 512 answers E_FAIL.
    void* MainInterface() { return nullptr; }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    // "YYYYMMDD": that day is selected; any other length is false and changes nothing.
    bool SetDateText(std::string_view text);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

}  // namespace zelcontrol
