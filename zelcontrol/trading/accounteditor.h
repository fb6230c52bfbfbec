#pragma once

// The account editor (type 522): an optional title, a combo box for the account number, a label
// with the account's name and, for staff sign-ons, a small button that opens the account search.
// A customer chooses among the accounts of the sign-on record; a staff user types any account,
// whose details come from the host ("jxvds.userinfo.byacc.inq") and whose number goes to the
// front of the shared history (accountdata.h). While an inquiry is pending the frame is busy
// (zelapp frame hooks).
//
// Events to the parent: WM_USER+2001 100 / 101 / 116 (lParam 2) when the combo's Enter, full
// edit or list choice is accepted; 128 (lParam 0) when an inquiry's reply was handled, with or
// without success; WM_USER+2002 127 (lParam the editor's window) for Shift+Tab.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pal/gdi.h"
#include "pal/wnd.h"
#include "zelcontrol/accounteditor.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

class CComboEx;
class CLabelEx;
class CButtonEx;

// CAEF_ flags and IAccountEditor: zelcontrol/accounteditor.h.

namespace zelcontrol {

#pragma pack(push, 1)
// The session header that goes with the account inquiry.
struct ACCOUNT_SESSION_HEADER {
    char code[5];         // "75000"
    std::int32_t number;  // 75000, host order
    char zero9[7];
    char account[9];  // the first 9 bytes of the body
    char zero25[20];
};
static_assert(sizeof(ACCOUNT_SESSION_HEADER) == 45);

// The reply of "jxvds.userinfo.byacc.inq" (read into a 1580-byte buffer).
struct USERINFO_BYACC_RP {
    char account[10];       // 0: the account the reply is for
    char unused[45];        // 10
    char referenceId[20];   // 55
    char englishName[200];  // 75
    char thaiName[1200];    // 275, UTF-8
};
static_assert(sizeof(USERINFO_BYACC_RP) == 1475);
#pragma pack(pop)

// The host's UTF-8 name in the Thai single-byte set (CP874), trimmed; '?' for what has no form.
QB_EXPORT std::string ThaiNameFromUtf8(std::string_view utf8);

}  // namespace zelcontrol

class QB_EXPORT CAccountEditor : public pal::CWnd,
                                 public zelcontrol::IZelUnknownImpl<CAccountEditor>,
                                 public zelcontrol::IAccountEditor {
public:
    static constexpr int kComboId = 500, kLabelId = 501, kButtonId = 502;

    CAccountEditor();
    ~CAccountEditor() override;
    void* MainInterface() { return static_cast<zelcontrol::IAccountEditor*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CAccountEditor)
    using pal::CWnd::Create;

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetField(int flags) override;
    int GetField() override { return m_nField; }
    void SetEditorStyle(int style) override;
    int GetEditorStyle() override { return m_nEditorStyle; }
    void SetTitleAlign(int align) override;
    int GetTitleAlign() override { return m_nTitleAlign; }
    void SetFocusCtrl(int field) override;
    void ShowDropDown(int field, pal::BOOL show) override;
    void SetAccount(const char* number) override;
    void GetAccount(std::string& text) override;
    void SetAccountTitle(const char* text) override;
    void GetAccountTitle(std::string& text) override { text = m_strTitle; }
    void GetAccountName(std::string& text) override;
    void SetComWait(bool on) override { m_bComWait = on; }
    bool GetComWait() override { return m_bComWait; }
    void SetTextRequired(bool on) override;
    bool GetTextRequired() override { return m_bTextRequired; }
    int GetCount(int field) override;
    void GetCellText(int field, int row, int column, std::string& text) override;
    void SetComErrMsg(bool on) override { m_bComErrMsg = on; }
    void SetInnerHorzGap(int gap) override;
    int GetInnerHorzGap() override { return m_nHorzGap; }
    void SetInnerVertGap(int gap) override;
    int GetInnerVertGap() override { return m_nVertGap; }
    bool IsExistAccNOInGlobalCode() override;
    bool IsExistForHTS(const char* number) override;
    void SetAccountNameBackColor(PimColor color) override;
    bool IsValidData(int& flags) override;
    void SetListOption(int option) override;
    int GetListOption() override { return m_nListOption; }
    void ResetAccountWidth() override;
    int SetDefaultAccountWidth() override { return SetAccountWidthByChar(12); }
    int SetAccountWidthByChar(int chars) override;
    void GetSelectionStrings(std::string& reference, std::string& english, std::string& thai) override;

    void SetEditBackColor(PimColor color);
    PimColor GetEditBackColor() const { return m_crEditBack; }
    pal::HWND GetFieldHwnd(int field);

    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    virtual bool IsRequestOff() { return false; }
    // A design width as the screen shows it: the inner widths, the gap and the title's indent
    // once a width is known. The plain control keeps it; the script form converts it through its
    // layout container's D2RX (the container's interface is the script library's, which this
    // library does not link).
    virtual int Scaled(int design) { return design; }

    // The history menu's commands: 1 removes the shown account from the history, 2 all of it.
    void OnHistoryCommand(int command);
    // The search button: runs the account search and takes the chosen account.
    void OnSearchButton();

    // For its users and tests.
    bool IsCustomerMode() const { return m_bCustomer; }
    CComboEx* Combo() { return m_combo.get(); }
    CLabelEx* NameLabel() { return m_label.get(); }
    CButtonEx* SearchButton() { return m_button.get(); }
    int PendingRequest() const { return m_nRequestId; }
    bool IsWaiting() const { return m_bWaiting; }
    const std::string& InfoAccount() const { return m_strInfoAccount; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    int FieldWidth(int field);
    int AccountWidthOf(int chars) const;  // the account field as wide as its combo shows `chars`
    void Layout(bool reset_cache);
    void Redraw();
    void FillCustomerList();
    void FillStaffList();
    void TakeAccount(int code, bool silent);
    bool StartInquiry(const std::string& number);
    void BusyOn();
    void BusyOff();
    void ClearInfo();
    void OnReply(int id, int map_id);
    void ApplyReply(const zelcontrol::USERINFO_BYACC_RP& reply);
    void OnComboEvent(pal::UINT message, int code, pal::LPARAM lParam);
    bool Shown(int field) const { return (m_nField & field) == field; }
    std::string ComboRowAccount(int row);
    void ShowName(const std::string& name);

    std::unique_ptr<CComboEx> m_combo;
    std::unique_ptr<CLabelEx> m_label;
    std::unique_ptr<CButtonEx> m_button;
    pal::CFont m_thaiFont;
    PimColor m_crBack, m_crText, m_crEditBack;
    int m_nField = 0x7FFFFFFF;
    int m_nEditorStyle = 0;
    int m_nTitleAlign = 1;
    bool m_bComWait = true;
    bool m_bTextRequired = false;
    bool m_bComErrMsg = true;
    int m_nListOption = 0;
    std::string m_strTitle;
    int m_nHorzGap = 2;
    int m_nVertGap = 4;
    int m_nTheme = 2;
    int m_bKeepColors = 0;
    bool m_bCustomer = false;
    std::string m_strReference, m_strEnglish, m_strThai, m_strInfoAccount;
    int m_nRequestId = 0;
    bool m_bWaiting = false;
    std::vector<std::pair<int, int>> m_widthCache;  // field, width
};
