/*
 * Puts a masked CEditEx and a self-painted button into one field and keeps the edit, the popups
 * and the parent in step. Calls from outside go through Live() to m_edit. Events from the edit
 * arrive in WindowProc, and OnEditEvent swallows, checks or forwards them under the field's own
 * id. OpenPopup copies a valid typed date into a new calendar, runs its loop and writes the choice
 * back through SetDateText. Handlers in the parent may free the field during such a call, so code
 * that runs after OpenPopup must first look at its result.
 */
#pragma once

// The date field (type 508): a masked edit for a day-first date, year and month, or year, with a
// drop-down button that opens the day calendar or the period calendar. Format 10 makes it a
// plain-text field whose button only tells the parent (event 102).

#include <memory>
#include <string>

#include "calendar.h"
#include "tooltip.h"
#include "zelcontrol/datepicker.h"
#include "zelcontrol/editex.h"

class QB_EXPORT CComboPopupEx : public CTrackCtrl<pal::CWnd>,
                                public zelcontrol::IZelUnknownImpl<CComboPopupEx>,
                                public zelcontrol::IDatePicker {
public:
    CComboPopupEx();
    ~CComboPopupEx() override;
    // The cast picks the IDatePicker base explicitly: with several bases, a void pointer made from
    // this directly could hold a different address.
    void* MainInterface() { return static_cast<zelcontrol::IDatePicker*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CComboPopupEx)

    void SetFormat(int format) override;
    int GetFormat() override { return m_nFormat; }
    void SetDateText(const char* text) override;
    void SetDateTextAlias(const char* text) override { SetDateText(text); }
    std::string GetDateText() override;
    void SetDate(int year, int month, int day) override;
    std::string GetTextString() override;
    int GetText(std::string& out) override;
    int GetRawText(std::string& out) override;
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetReadOnly(pal::BOOL on) override;
    std::string GetMaskText() override { return Live() ? m_edit.GetMaskText() : std::string(); }
    void ShowCalendar(pal::BOOL show) override;
    void SetFullSelectionMode(pal::BOOL on) override {
        if (Live()) m_edit.SetFullSelectionMode(on);
    }
    pal::BOOL GetFullSelectionMode() override { return Live() ? m_edit.GetFullSelectionMode() : pal::FALSE; }
    void SetEditSel(int start, int end) override {
        if (Live()) m_edit.SetSel(start, end);
    }
    void GetEditSel(int& start, int& end) override;
    void SetDataVerify(int verify) override { m_nDataVerify = verify; }
    int GetDataVerify() override { return m_nDataVerify; }
    void SetTextIncludePrompt(pal::BOOL on) override {
        if (Live()) m_edit.SetTextIncludePrompt(on);
    }
    pal::BOOL GetTextIncludePrompt() override { return Live() ? m_edit.GetTextIncludePrompt() : pal::FALSE; }
    void SetMaskText(const char* mask) override {
        if (Live()) m_edit.SetMaskText(mask);
    }
    void SetLimitText(int limit) override {
        if (Live()) m_edit.SetLimitText(limit);
    }
    // Without an edit this answers 32767 rather than 0, which would read as no room for text.
    int GetLimitText() override { return Live() ? m_edit.GetLimitText() : 32767; }
    void SetLook(int look) override;
    int GetAllowClosedDays() override { return m_nAllowClosedDays; }
    void SetAllowClosedDays(int allow) override { m_nAllowClosedDays = allow; }
    pal::CWnd* GetEdit() override { return Live() ? &m_edit : nullptr; }
    void SetFixedColors(int fixed) override { m_nFixedColors = fixed; }
    void SetColorSet(int set) override;

    // Goes straight to the edit and is not remembered by the field, so it has an effect only once
    // the edit exists.
    void SetTextRequired(int on) {
        if (Live()) m_edit.SetTextRequired(on);
    }
    int GetTextRequired() { return Live() ? m_edit.GetTextRequired() : 0; }
    void SetClearInvalidText(int on) { m_nClearInvalid = on; }
    int GetClearInvalidText() const { return m_nClearInvalid; }

    CEditEx& InnerEdit() { return m_edit; }
    // The open popups (null when none is open).
    CCalendarCtrl* DayPopup() const { return m_pDay.get(); }
    CCalendarCtrl2* PeriodPopup() const { return m_pPeriod.get(); }
    bool FocusInside() const { return m_bFocusInside != 0; }
    pal::RECT ButtonRect() const;

    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnMouseEnter(int x, int y) override;
    void OnMouseLeave() override;

private:
    // True between the creation of the edit in WM_CREATE and its destruction in WM_DESTROY.
    bool Live() const { return m_edit.IsWindow() != 0; }
    // Tests the pointers, not the windows, so it already holds while a popup is being created and
    // still holds while it is torn down.
    bool PopupOpen() const { return m_pDay != nullptr || m_pPeriod != nullptr; }
    void Redraw();
    void RefreshEditFrame();
    void Paint();
    bool OpenPopup();  // false when the field is gone
    void ClosePopup();
    bool CheckDayDate();
    bool CheckYear();
    bool CheckYearPeriod();
    bool CheckByFormat();
    pal::LRESULT OnEditEvent(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam);

    int m_nFormat = zelcontrol::CDPT_DATE;
    CEditEx m_edit;
    PimColor m_crBack;
    PimColor m_crText;
    PimColor m_crButton;
    int m_nPressed = 0;
    int m_nHot = 0;
    pal::HFONT m_hFont = nullptr;
    // At most one of the two is set: OpenPopup closes both before it makes a new one.
    std::unique_ptr<CCalendarCtrl> m_pDay;
    std::unique_ptr<CCalendarCtrl2> m_pPeriod;
    // Set by the first event 120 and cleared by a 121 that really leaves the field.
    pal::BYTE m_bFocusInside = 0;
    // Nonzero makes events 100 and 101 wait for a valid date.
    int m_nDataVerify = 0;
    // Nonzero wipes an invalid date when checking is on; it also decides whether the parent hears
    // of event 121.
    int m_nClearInvalid = 0;
    int m_nLook = 1;
    int m_nAllowClosedDays = 0;
    // The theme number the colours were last loaded for; Paint compares it with the current one.
    int m_nTheme = 2;
    int m_nFixedColors = 0;
    int m_nColorSet = 0;
};

QB_EXPORT_C zelcontrol::IDatePicker* zelCreateComboPopup();
