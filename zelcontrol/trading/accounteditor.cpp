// The account editor: its window, children, layout and painting, the customer and staff account
// lists, the account inquiry and the staff history.

#include "accounteditor.h"

#include <algorithm>
#include <cstring>

#include "../controls/colors.h"
#include "../controls/controls.h"
#include "../controls/skinbutton.h"
#include "../controls/trim.h"
#include "../controls/winconst.h"
#include "accountdata.h"
#include "accountsearch.h"
#include "combo.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/controls/menu.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelapp/zelapp.h"
#include "zelcontrol/draw.h"
#include "zelcore/zelcore.h"
#include "zeldata/accinfo.h"
#include "zeldata/zeldata.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/helpers.h"
#include "zelutil/syspath.h"

// Runs a control for picking or typing an account, with the holder's name beside it. The user
// category splits its behaviour: a customer chooses among the sign-on record's accounts and the
// choice becomes the session's current account, while a staff user's number goes out as an
// inquiry. Combo events lead through TakeAccount to StartInquiry; the answer returns as a window
// message to OnReply and ApplyReply, which fill the label, the shared account list and the strings
// callers fetch. Positions come from a width cache that must be cleared when what was measured
// changes.
ZELCONTROL_DEFINE_CLASS(CAccountEditor)
ZELCONTROL_DEFINE_CREATOR(zelCreateAccountEditor, 522, zelcontrol::IAccountEditor)

using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

constexpr char kSubject[] = "jxvds.userinfo.byacc.inq";
// OnReply copies a whole USERINFO_BYACC_RP out of a buffer of this size, so the record must never
// grow beyond it.
constexpr int kReplyBuffer = 1580;
// The sign-on record holds at most this many account entries.
constexpr int kMaxSignOnAccounts = 50;

// A fixed field as text: up to its first zero byte, trimmed.
std::string FieldText(const char* field, std::size_t width) {
    // strnlen stops at the field's width, so a field filled to its last byte, with no zero, is not
    // read past its end.
    return TrimBlanks(std::string(field, strnlen(field, width)));
}

std::string WithoutDashes(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

// A customer row's account: '-' removed, cut before the first '(' after position 0.
std::string CustomerAccount(const std::string& text) {
    // "1234-5678(A)" becomes "12345678". The search starts at position 1, so a text that begins
    // with '(' is not cut down to nothing.
    std::string s = WithoutDashes(text);
    const std::size_t paren = s.find('(', 1);
    if (paren != std::string::npos) s.erase(paren);
    return s;
}

// An unknown letter gives an empty text, so its account is still listed, with a blank second
// column.
const char* TypeText(char letter) {
    switch (letter) {
        case 'A':
            return "Cash";
        case 'B':
            return "Credit Balance";
        case 'C':
            return "Cash Collateral";
        case 'D':
            return "Derivative";
        case 'H':
            return "Cash Balance";
        case 'T':
            return "TSFC";
        default:
            return "";
    }
}

}  // namespace

namespace zelcontrol {

std::string ThaiNameFromUtf8(std::string_view utf8) {
    return pal::ToCp874(TrimBlanks(std::string(utf8)));
}

}  // namespace zelcontrol

// The customer flag is settled here and decides the combo's style, its column width and the source
// of its rows, so the user category must be known before an editor is made.
CAccountEditor::CAccountEditor()
    : m_combo(std::make_unique<CComboEx>()),
      m_label(std::make_unique<CLabelEx>()),
      m_button(std::make_unique<CButtonEx>()),
      m_crBack(Role(1)),
      m_crText(Role(2)),
      m_crEditBack(Role(19)),
      m_strTitle(EXLC("Account")),
      m_bCustomer(zeldata::GetIAccInfo()->GetUserCategory() == zeldata::NC_USERTYPE_CUSTOMER) {}

CAccountEditor::~CAccountEditor() {
    // The wait state ends first because removing the frame hook needs the window handle.
    BusyOff();
    if (IsWindow()) DestroyWindow();
}

LRESULT CAccountEditor::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    // The parent is told before the trace is written. Its handler may close the window, hence the
    // IsWindow test below, and its answer is what the caller gets.
    const LRESULT answer = zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
    const int code = pal::HIWORD(wParam);
    int trace = 0;
    if (code == 100 || code == 101 || code == 116)
        trace = 256;
    else if (code == 128)
        trace = 255;
    else if (code == 135)
        trace = 254;
    if (trace != 0 && IsWindow()) zelmng_NormalTrace(m_hWnd, 0, trace, "");
    return answer;
}

// ---- creation, layout, painting ----------------------------------------------------------------

int CAccountEditor::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    // Lets keyboard navigation in a dialog step into the child controls.
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    if (!m_label->Create("", 0x56000080u, RECT{0, 0, 0, 0}, this, kLabelId)) return -1;
    const pal::DWORD combo_style = m_bCustomer && !IsRequestOff() ? 0x562102D3u : 0x562102D2u;
    if (!m_combo->Create(combo_style, RECT{0, 0, 0, 0}, this, kComboId)) return -1;
    const pal::HFONT font = zelGetFont(4);
    m_combo->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    m_label->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    m_combo->SetHashDigitMask();
    m_combo->SetEditMaskedText("#######");
    // Applies a setting that may have been made before the combo existed; SetTextRequired stores
    // it for this moment.
    m_combo->SetTextRequired(m_bTextRequired ? 1 : 0);
    m_combo->SetColumnCount(2);
    // The editor keeps the account field's width itself (its width cache, SetAccountWidthByChar)
    // and places the combo there: the combo's own automatic width would resize it after every
    // change of rows behind this layout, leaving the name label where the old width put it, and a
    // dropped-row count of 0 would open the staff history as a list two pixels high. So neither
    // is switched on, and staff accounts start 12 characters wide like a reset width.
    m_combo->SetColumnChars(0, m_bCustomer ? 8 : 12);
    if (!m_button->Create("", 0x56010000u, RECT{0, 0, 0, 0}, this, kButtonId)) return -1;
    m_button->SetIcon(14);
    // The account search is for staff; OnCommand also ignores the button for a customer.
    if (m_bCustomer) m_button->ShowWindow(pal::SW_HIDE);
    // The children exist now, so the widths are measured afresh and not taken from an earlier,
    // childless layout.
    Layout(true);
    // Only here does the editor load rows on creation; staff rows are loaded at each drop-down.
    if (m_bCustomer && !IsRequestOff()) {
        FillCustomerList();
        // An empty list takes no account: taking one would make the session's current account
        // empty, clearing the account the user chose for every screen.
        if (m_combo->GetCount() > 0) TakeAccount(100, true);
        m_combo->SetFocus();
    }
    return 0;
}

// A hidden field has width 0 and is not cached. A shown one is measured once and remembered, even
// when the result is 0, until the cache is cleared.
int CAccountEditor::FieldWidth(int field) {
    if (!Shown(field)) return 0;
    // A known width is a design width: the layout container scales it.
    for (const auto& [f, w] : m_widthCache)
        if (f == field) return Scaled(w);
    int width = 0;
    pal::CClientDC dc(nullptr);
    const pal::HGDIOBJ old = dc.SelectObject(zelGetFont(4));
    pal::TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (field == CAEF_ACCOUNTTITLE) {
        RECT rc{0, 0, 0, 0};
        // With DT_CALCRECT nothing is drawn; the call only puts the text's extent into rc.
        dc.DrawText(m_strTitle.c_str(), static_cast<int>(m_strTitle.size()), &rc,
                    pal::DT_CALCRECT | pal::DT_SINGLELINE | pal::DT_WORDBREAK | pal::DT_VCENTER);
        // The title gets the inner gap and one average character on top of its text: 30 pixels of
        // text, a gap of 4 and a character of 6 make 40.
        width = (rc.right - rc.left) + m_nHorzGap + tm.tmAveCharWidth;
    } else if (field == CAEF_ACCOUNT) {
        RECT rc{0, 0, 0, 0};
        if (m_combo->IsWindow()) m_combo->GetClientRect(&rc);
        // A combo that already has a size keeps it. Right after creation its rectangle is empty,
        // and the width comes from the character count instead.
        width = rc.right - rc.left;
        if (width <= 0) width = AccountWidthOf(m_bCustomer ? 8 : 12);
    } else if (field == CAEF_ACCOUNTNAME) {
        width = m_label->IsWindow() ? 17 * tm.tmAveCharWidth : 0;
    }
    // The old font goes back before the device context is released, as a context must not end with
    // a foreign font selected.
    if (old != nullptr) dc.SelectObject(old);
    m_widthCache.emplace_back(field, width);
    return width;
}

// Pass true when something measured has changed, such as the title, the font or the shown fields.
// Pass false for a plain resize, or when the caller has just put a width into the cache that must
// survive.
void CAccountEditor::Layout(bool reset_cache) {
    if (!IsWindow()) return;
    if (reset_cache) m_widthCache.clear();
    RECT client;
    GetClientRect(&client);
    const int h = client.bottom - client.top;
    if (m_button->IsWindow()) m_button->MoveWindow(client.right - 20, 0, 20, h);
    // Other styles leave the combo and the label where they are; only the button is placed.
    if (m_nEditorStyle >= 0 && m_nEditorStyle <= 3) {
        const int gap = Scaled(m_nHorzGap);
        int x = FieldWidth(CAEF_ACCOUNTTITLE);
        // Only style 0 adds a gap after the title. With field widths of 40 and 100 and a scaled
        // gap of 4, the combo starts at 44 and the label at 148.
        if (m_nEditorStyle == 0 && x != 0) x += gap;
        const int account = FieldWidth(CAEF_ACCOUNT);
        if (m_combo->IsWindow()) m_combo->MoveWindow(x, 0, account, h);
        // A hidden account field takes up neither width nor gap, so the label moves left into its
        // place.
        if (account != 0) x += account + gap;
        if (m_label->IsWindow()) {
            m_label->MoveWindow(x, 0, FieldWidth(CAEF_ACCOUNTNAME), h);
            m_label->Invalidate();
        }
    }
    if (m_combo->IsWindow()) m_combo->RefreshInnerFrame();
    if (reset_cache) Invalidate();
}

void CAccountEditor::Redraw() {
    // RDW_UPDATENOW paints before the call returns, where Invalidate would leave it to a later
    // paint message.
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CAccountEditor::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout(false);
}

void CAccountEditor::OnPaint() {
    // Must be made even when nothing is drawn: beginning the paint validates the update region,
    // and without that the system would keep sending paint messages.
    pal::CPaintDC dc(this);
    const int theme = mcfg_GetColorTheme();
    // A theme change is noticed at the next paint. The three colours then return to their roles,
    // which also replaces colours set through the setters unless m_bKeepColors is on.
    if (theme != m_nTheme && !m_bKeepColors) {
        m_nTheme = theme;
        m_crText = Role(2);
        m_crBack = Role(1);
        m_crEditBack = Role(19);
    }
    RECT client;
    GetClientRect(&client);
    zelcontrol::GetControlDraw()->FillSolidRect(&dc, PimColorGetColor(m_crBack, 0.0f, 0.0f), client);
    // The background is filled before this return, so the area around the children is painted even
    // without a title.
    if (!Shown(CAEF_ACCOUNTTITLE) || m_nEditorStyle > 3) return;
    const pal::COLORREF color =
        IsWindowEnabled() ? PimColorGetColor(m_crText, 0.0f, 0.0f) : zelGetColor2(21, 0);
    dc.SetBkMode(pal::TRANSPARENT);
    const pal::HGDIOBJ old = dc.SelectObject(zelGetFont(4));
    // The same sum as in Layout, so the title's rectangle ends where the combo begins.
    int width = FieldWidth(CAEF_ACCOUNTTITLE);
    if (m_nEditorStyle == 0) width += Scaled(m_nHorzGap);
    const RECT rc{client.left, client.top, client.left + width, client.bottom};
    zelcontrol::GetControlDraw()->DrawTextByStyle(&dc, Scaled(2), color, m_strTitle.c_str(), rc,
                                                  m_nTitleAlign);
    if (old != nullptr) dc.SelectObject(old);
}

void CAccountEditor::OnDestroy() {
    // Done while the handle is still valid. The later call from the destructor then finds
    // m_bWaiting off and does nothing.
    BusyOff();
    for (pal::CWnd* child : {static_cast<pal::CWnd*>(m_combo.get()), static_cast<pal::CWnd*>(m_label.get()),
                             static_cast<pal::CWnd*>(m_button.get())})
        if (child->IsWindow()) child->DestroyWindow();
    pal::CWnd::OnDestroy();
}

void CAccountEditor::OnSetFocus(pal::CWnd* old_focus) {
    pal::CWnd::OnSetFocus(old_focus);
    // The editor does not keep the focus itself but hands it to the combo, if that field is shown.
    SetFocusCtrl(CAEF_ACCOUNT);
}

// ---- interface ---------------------------------------------------------------------------------

void CAccountEditor::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}

void CAccountEditor::SetForeColor(PimColor color) {
    m_crText = color;
    m_combo->SetForeColor(color);
    Redraw();
}

void CAccountEditor::SetEditBackColor(PimColor color) {
    m_crEditBack = color;
    m_combo->SetBackColor(color);
    Redraw();
}

// The title has no window of its own: its flag takes effect through Layout and OnPaint, while the
// combo and the label are also shown or hidden here.
void CAccountEditor::SetField(int flags) {
    m_nField = flags;
    if (m_combo->IsWindow()) m_combo->ShowWindow(Shown(CAEF_ACCOUNT) ? pal::SW_SHOW : pal::SW_HIDE);
    if (m_label->IsWindow()) m_label->ShowWindow(Shown(CAEF_ACCOUNTNAME) ? pal::SW_SHOW : pal::SW_HIDE);
    Layout(true);
}

void CAccountEditor::SetEditorStyle(int style) {
    m_nEditorStyle = style;
    Layout(true);
}

void CAccountEditor::SetTitleAlign(int align) {
    m_nTitleAlign = align;
    Redraw();
}

void CAccountEditor::SetFocusCtrl(int field) {
    if (field == CAEF_ACCOUNT && Shown(CAEF_ACCOUNT) && m_combo->IsWindow()) m_combo->SetFocus();
}

void CAccountEditor::ShowDropDown(int field, pal::BOOL show) {
    if (field != CAEF_ACCOUNT || !Shown(CAEF_ACCOUNT) || !m_combo->IsWindow()) return;
    m_combo->SetFocus();
    m_combo->SendMessage(pal::CB_SHOWDROPDOWN, show ? 1 : 0, 0);
}

void CAccountEditor::SetAccountTitle(const char* text) {
    m_strTitle = text != nullptr ? text : "";
    // The title's width is measured from its text, so the cache is cleared and the fields after it
    // move.
    Layout(true);
}

void CAccountEditor::GetAccountName(std::string& text) {
    text = m_label->IsWindow() ? m_label->GetWindowText() : std::string();
}

void CAccountEditor::SetTextRequired(bool on) {
    m_bTextRequired = on;
    if (m_combo->IsWindow()) m_combo->SetTextRequired(on ? 1 : 0);
}

void CAccountEditor::SetInnerHorzGap(int gap) {
    m_nHorzGap = gap;
    Layout(true);
}

void CAccountEditor::SetInnerVertGap(int gap) {
    m_nVertGap = gap;
    Layout(true);
}

void CAccountEditor::SetAccountNameBackColor(PimColor color) {
    // Nothing is stored here, so the call has an effect only once the label exists.
    if (!m_label->IsWindow()) return;
    m_label->SetBackColor(color);
    m_label->SetBorderColor(Role(22));
}

// Ignored for staff. The rows are not rebuilt here; the value counts the next time
// FillCustomerList runs.
void CAccountEditor::SetListOption(int option) {
    if (m_bCustomer) m_nListOption = option;
}

// The combo does not size itself from its column width here (see OnCreate): the account field's
// known width follows the twelve characters, and the other fields keep theirs.
void CAccountEditor::ResetAccountWidth() {
    m_combo->SetColumnChars(0, 12);
    // FieldWidth takes the first entry it finds for a field, so the old one must go before the new
    // one is added.
    std::erase_if(m_widthCache, [](const auto& entry) { return entry.first == CAEF_ACCOUNT; });
    m_widthCache.emplace_back(CAEF_ACCOUNT, AccountWidthOf(12));
    Layout(false);
}

int CAccountEditor::AccountWidthOf(int chars) const {
    return m_combo->CharsToPixels(chars) + 13;
}

// Drops all cached widths, so the other fields are measured again around the new one. The result
// is the unscaled width, and for staff it includes 20 more, equal to the button's width in Layout:
// 97 becomes 117.
int CAccountEditor::SetAccountWidthByChar(int chars) {
    m_combo->SetColumnChars(0, chars);
    const int width = AccountWidthOf(chars);
    m_widthCache.clear();
    m_widthCache.emplace_back(CAEF_ACCOUNT, width);
    Layout(false);
    Invalidate();
    return m_bCustomer ? width : width + 20;
}

// The Thai name here is the reply's own UTF-8 text, whereas GetAccountName returns what the label
// shows, converted to the Thai single-byte set.
void CAccountEditor::GetSelectionStrings(std::string& reference, std::string& english, std::string& thai) {
    reference = m_strReference;
    english = m_strEnglish;
    thai = m_strThai;
}

pal::HWND CAccountEditor::GetFieldHwnd(int field) {
    return field == CAEF_ACCOUNT && Shown(CAEF_ACCOUNT) && m_combo->IsWindow() ? m_combo->m_hWnd : 0;
}

// ---- accounts ----------------------------------------------------------------------------------

std::string CAccountEditor::ComboRowAccount(int row) {
    std::string text;
    m_combo->GetItemText(row, 0, text);
    return text;
}

void CAccountEditor::GetAccount(std::string& text) {
    text.clear();
    if (!m_combo->IsWindow()) return;
    // A combo with an edit part gives what is typed there, which need not match a row.
    text = m_combo->HasEdit() ? m_combo->GetEditText() : m_combo->GetText();
    if (m_bCustomer) text = CustomerAccount(text);
}

void CAccountEditor::SetAccount(const char* number_text) {
    if (!m_combo->IsWindow()) return;
    const std::string number = number_text != nullptr ? number_text : "";
    // A customer can only move to an account already in the list; an unknown or empty number
    // leaves the selection alone. Staff may set any text, which starts an inquiry.
    if (m_bCustomer) {
        if (m_combo->GetCount() <= 0 || number.empty()) return;
        for (int row = 0; row < m_combo->GetCount(); ++row) {
            // The row's text is stripped of dashes and of anything from '(' on, but the number is
            // not, so it must be passed in the plain form GetAccount returns.
            if (CustomerAccount(ComboRowAccount(row)) != number) continue;
            // Choosing the current row again does nothing, so the session's account is not set a
            // second time.
            if (row == m_combo->GetCurSel()) return;
            m_combo->SetCurSel(row);
            TakeAccount(100, true);
            return;
        }
        return;
    }
    m_combo->SetText(number.c_str());
    TakeAccount(100, true);
}

int CAccountEditor::GetCount(int field) {
    if (field != CAEF_ACCOUNT || !m_combo->IsWindow()) return 0;
    // Staff rows are read from the shared list because the combo is filled only when it drops down
    // and may be behind.
    return m_bCustomer ? m_combo->GetCount() : zelGetAccountInfo()->GetAccountCount();
}

void CAccountEditor::GetCellText(int field, int row, int column, std::string& text) {
    text.clear();
    if (field != CAEF_ACCOUNT || !m_combo->IsWindow()) return;
    if (m_bCustomer) {
        m_combo->GetItemText(row, column, text);
        return;
    }
    zelcontrol::IAccountInfo* data = zelGetAccountInfo();
    if (row < 0 || row >= data->GetAccountCount()) return;
    if (column == 0) data->GetAccountNoAt(row, text);
    if (column == 1) data->GetAccountNameAt(row, text);
}

// A customer's text must equal a row exactly. For staff, 7 characters must remain without dashes
// and outer blanks: "123-4567" passes, "12345678" does not. On failure flags names the account
// field.
bool CAccountEditor::IsValidData(int& flags) {
    flags = 0;
    const std::string text = m_combo->IsWindow() ? m_combo->GetText() : std::string();
    bool valid = text.size() >= 7;
    if (valid && m_bCustomer) {
        valid = false;
        for (int row = 0; row < m_combo->GetCount() && !valid; ++row)
            valid = ComboRowAccount(row) == text;
    } else if (valid) {
        valid = TrimBlanks(WithoutDashes(text)).size() == 7;
    }
    if (!valid) flags |= CAEF_ACCOUNT;
    return flags == 0;
}

bool CAccountEditor::IsExistAccNOInGlobalCode() {
    zelcore::IZelFacility* facility = GetZelFacility();
    if (facility == nullptr) return false;
    std::string code;
    facility->GetGlobalCode(1, code);
    code = WithoutDashes(code);
    // For staff there is no fixed list to search, so only the length of the code is tested.
    if (!m_bCustomer) return code.size() == 7;
    for (int row = 0; row < m_combo->GetCount(); ++row)
        if (WithoutDashes(ComboRowAccount(row)) == code) return true;
    return false;
}

bool CAccountEditor::IsExistForHTS(const char* number) {
    if (!m_bCustomer || number == nullptr || TrimBlanks(number).empty()) return false;
    const auto* record = zeldata::GetSignOnAccInfoByAccNo(number);
    if (record == nullptr) return false;
    // Only the record's existence matters, but each one obtained must be given back.
    zeldata::ReleaseSignOnAccInfo(record);
    return true;
}

void CAccountEditor::FillCustomerList() {
    m_combo->ResetContent();
    m_combo->SetColumnCount(2);
    m_combo->SetColumnChars(0, 8);
    const auto* record = zeldata::GetSignOnAccInfoByIndex(0);
    if (record == nullptr) return;
    // The count comes from outside: never more entries than the record holds.
    const std::int32_t announced = record->accountCount;  // a packed field: copied first
    // An announced 60 becomes 50 and a negative count becomes 0, so the loop below stays inside
    // the accounts array.
    const int count = std::clamp<std::int32_t>(announced, 0, kMaxSignOnAccounts);
    if (m_nListOption != 0 && count > 0) {
        const int row = m_combo->AddItem(EXLC("List All Account"));
        m_combo->SetItemText(row, 1, EXLC("All"));
    }
    for (int i = 0; i < count; ++i) {
        const zeldata::ZelAccountRecord& entry = record->accounts[i];
        // The number is read by the field's full width, as it need not end in a zero. The row
        // comes from AddItem and not from i, because the row for all accounts may stand before the
        // entries.
        const int row =
            m_combo->AddItem(TrimBlanks(std::string(entry.accountNo, sizeof entry.accountNo)).c_str());
        m_combo->SetItemText(row, 1, EXLC(TypeText(entry.accountKind)));
    }
    zeldata::ReleaseSignOnAccInfo(record);
    // The first row is the default; the session's current account replaces it when it is in the
    // list, so a new editor opens on the account chosen elsewhere.
    m_combo->SetCurSel(0);
    std::string current;
    if (m_combo->GetCount() > 0 && zeldata::zelGetCurAccNo(current) == 1) {
        const int row = m_combo->FindStringExact(0, current.c_str(), pal::FALSE);
        if (row >= 0) m_combo->SetCurSel(row);
    }
}

// Runs at each drop-down, so accounts added or removed through other editors show up. Rows follow
// the shared list's order: listed accounts first, then the history.
void CAccountEditor::FillStaffList() {
    // ResetContent would lose what the user has typed, so the text is saved here and put back
    // before the rows are added.
    const std::string typed = m_combo->GetText();
    // Emptying the combo also takes its columns back to one plain column: the two columns and
    // the account width are set again (a new column record has its option word clear).
    m_combo->ResetContent();
    m_combo->SetColumnCount(2);
    m_combo->SetColumnChars(0, 12);
    m_combo->SetText(typed.c_str());
    zelcontrol::IAccountInfo* data = zelGetAccountInfo();
    for (int i = 0; i < data->GetAccountCount(); ++i) {
        std::string number, name;
        data->GetAccountNoAt(i, number);
        data->GetAccountNameAt(i, name);
        const int row = m_combo->AddItem(number.c_str());
        m_combo->SetItemText(row, 1, name.c_str());
    }
}

// For a customer the choice is complete at once, and the parent is told unless silent is set. For
// staff it only starts the inquiry: code and silent are not used, and the parent hears when the
// reply arrives.
void CAccountEditor::TakeAccount(int code, bool silent) {
    std::string number;
    GetAccount(number);
    if (m_bCustomer) {
        if (m_label->IsWindow()) zeldata::zelSetCurAccNo(number.c_str());
        if (!silent) SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), 2);
        return;
    }
    if (!number.empty()) StartInquiry(number);
}

// Forgetting the account as well makes OnComboEvent ask again when the same number is entered.
void CAccountEditor::ClearInfo() {
    m_strReference.clear();
    m_strEnglish.clear();
    m_strThai.clear();
    m_strInfoAccount.clear();
}

void CAccountEditor::BusyOn() {
    // The flag pairs the hook's installation with one removal: BusyOff acts only while it is set,
    // so it can be called from every path that ends an inquiry.
    m_bWaiting = true;
    pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_WAIT));
    InstallHookForFrame(m_hWnd);
}

void CAccountEditor::BusyOff() {
    if (!m_bWaiting) return;
    m_bWaiting = false;
    pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_ARROW));
    UninstallHookForFrame(m_hWnd);
}

bool CAccountEditor::StartInquiry(const std::string& number) {
    // With requests off nothing is sent, and the call still counts as a success.
    if (IsRequestOff()) return true;
    BusyOff();
    // A new inquiry replaces the one under way: with the id cleared, a late reply to the old one
    // no longer matches in OnReply.
    m_nRequestId = 0;
    if (!m_bCustomer) zelutil_StaffMemory()->SetMode(1);
    if (number.size() < 7) {
        ClearInfo();
        return false;
    }
    char body[10] = {};
    // "1234567" fills 7 of the 10 bytes and zeros the rest; a longer number is cut at 10 and then
    // has no closing zero.
    std::memcpy(body, number.data(), std::min<std::size_t>(sizeof body, number.size()));
    zelcontrol::ACCOUNT_SESSION_HEADER header{};
    std::memcpy(header.code, "75000", 5);
    header.number = 75000;
    // Copies by the header field's size, so that field must not be wider than the 10 bytes of
    // body.
    std::memcpy(header.account, body, sizeof header.account);
    // The wait state is on before the request goes out, so both the failure path below and OnReply
    // find it set and can end it.
    if (m_bComWait) BusyOn();
    const int id =
        WexRqNgi(m_hWnd, kSubject, body, sizeof body, 0, 20, reinterpret_cast<char*>(&header), 1, 0);
    // Ids below 10 stand for failure, here and in OnReply.
    if (id < 10) {
        BusyOff();
        ClearInfo();
        return false;
    }
    m_nRequestId = id;
    return true;
}

void CAccountEditor::ShowName(const std::string& name) {
    if (!m_label->IsWindow()) return;
    // The name is in the Thai single-byte set: the label draws it with a Thai font.
    if (m_thaiFont.m_hObject == nullptr) {
        // The Thai font is the normal control font with only the character set changed. It is made
        // once, at the first name, and kept as a member because the label goes on drawing with it.
        pal::LOGFONT lf{};
        pal::GetObject(zelGetFont(4), sizeof lf, &lf);
        lf.lfCharSet = pal::THAI_CHARSET;
        m_thaiFont.CreateFontIndirect(&lf);
    }
    m_label->SetFont(&m_thaiFont, pal::FALSE);
    m_label->SetText(name.c_str());
}

void CAccountEditor::OnReply(int id, int map_id) {
    // A failed request ends quietly: the details are cleared, with no message and no event to the
    // parent.
    if (id < 10) {
        BusyOff();
        ClearInfo();
        return;
    }
    // Drops replies to inquiries that a newer one has replaced; the wait state stays on for the
    // newer one.
    if (id != m_nRequestId) return;
    m_nRequestId = 0;
    // The buffer starts as zeros, so fields that a short reply does not reach read as empty.
    std::vector<char> buffer(kReplyBuffer, '\0');
    char subject[WEX_SUBJECT_BUF] = {};
    char message[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int r = WexGetRp(m_hWnd, map_id, subject, buffer.data(), kReplyBuffer, &flags, message, 0, nullptr);
    if (r == -2 || (flags & WEX_RP_FAILED) != 0) {
        // The wait cursor and the frame hook must be gone before the message box opens, since it
        // waits for the user.
        BusyOff();
        pal::MessageBox(m_hWnd, message, zelGetProductName(), pal::MB_OK);
        ClearInfo();
        if (m_combo->IsWindow()) m_combo->SetFocus();
    } else {
        zelcontrol::USERINFO_BYACC_RP reply{};
        std::memcpy(&reply, buffer.data(), sizeof reply);
        ApplyReply(reply);
        BusyOff();
    }
    // Sent after a failed reply too. The parent can tell the cases apart by GetSelectionStrings,
    // whose texts are empty after ClearInfo.
    SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 128), 0);
}

void CAccountEditor::ApplyReply(const zelcontrol::USERINFO_BYACC_RP& reply) {
    std::string account;
    GetAccount(account);
    // The user may have changed the number while the inquiry ran; details of another account must
    // not appear beside it, so they are dropped.
    if (FieldText(reply.account, sizeof reply.account) != account) {
        ClearInfo();
        return;
    }
    const std::string shown = m_combo->GetText();
    zelcontrol::IAccountInfo* data = zelGetAccountInfo();
    // Must come before SetAccountName, which only names records that exist. The 1 puts a new
    // account, or one already in the history, at the front of the history.
    if (!m_bCustomer) data->AddAccount(shown.c_str(), "", 1);
    const std::string thai = FieldText(reply.thaiName, sizeof reply.thaiName);
    const std::string name = zelcontrol::ThaiNameFromUtf8(thai);
    ShowName(name);
    data->SetAccountName(shown.c_str(), name.c_str());
    // Told after the name is stored, so a listener that looks the account up finds it.
    if (!m_bCustomer) data->NotifyListeners(shown.c_str());
    m_strReference = FieldText(reply.referenceId, sizeof reply.referenceId);
    m_strEnglish = FieldText(reply.englishName, sizeof reply.englishName);
    m_strThai = thai;
    if (!m_bCustomer) zelutil_StaffMemory()->Add(shown.c_str(), m_strReference.c_str());
    // Marks whose details the strings hold, which lets OnComboEvent answer for the same number
    // without a new inquiry.
    m_strInfoAccount = account;
}

void CAccountEditor::OnComboEvent(UINT message, int code, LPARAM) {
    (void)message;
    if (code == 100 || code == 101 || code == 116) {
        std::string number;
        GetAccount(number);
        // A number such as "12345" is always held back and the focus stays in the combo. An empty
        // text is held back only when a text is required.
        if (number.size() < 7 && (m_bTextRequired || !number.empty())) {
            m_combo->SetFocus();
            return;
        }
        // The details for this account are already here, so the parent is told at once.
        if (!number.empty() && number == m_strInfoAccount) {
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), 2);
            return;
        }
        // The old details go before the new inquiry, so callers do not read one account's strings
        // beside another's number.
        ClearInfo();
        TakeAccount(code, false);
        return;
    }
    // Passed on as a second kind of event that carries the editor's own handle; other codes end
    // here.
    if (code == 127)
        zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2,
                                 zelcontrol::MakeEventWParam(GetDlgCtrlID(), 127),
                                 static_cast<LPARAM>(m_hWnd));
}

// The numbers match the menu items built in WindowProc; 0, a menu closed without a choice, does
// nothing. The list is shared, so a removal is seen by all editors.
void CAccountEditor::OnHistoryCommand(int command) {
    zelcontrol::IAccountInfo* data = zelGetAccountInfo();
    if (command == 1) data->RemoveAccount(m_combo->GetText().c_str(), "");
    if (command == 2) data->RemoveHistory();
}

void CAccountEditor::OnSearchButton() {
    std::string account, english, thai, reference;
    pal::CWnd* parent = GetParent();
    const int result = zelInvokeAccountSearchDlg(parent != nullptr ? parent->m_hWnd : 0, &account, &english,
                                                 &thai, &reference);
    // A chosen account takes the same way as one set by a caller; on cancel the current one stays.
    if (result == pal::IDOK) SetAccount(account.c_str());
}

pal::BOOL CAccountEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = pal::LOWORD(wParam), code = pal::HIWORD(wParam);
    if (id == kButtonId && code == pal::BN_CLICKED && !m_bCustomer) {
        OnSearchButton();
        return pal::TRUE;
    }
    // There is no return here: after the rows are filled the base class still handles the
    // notification.
    if (id == kComboId && code == pal::CBN_DROPDOWN && !m_bCustomer) FillStaffList();
    return pal::CWnd::OnCommand(wParam, lParam);
}

LRESULT CAccountEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case zelcontrol::WM_ZELCTRL_EVENT:
        case zelcontrol::WM_ZELCTRL_EVENT2:
            // Events of the other children are swallowed; the parent receives only what the editor
            // sends itself.
            if (pal::LOWORD(wParam) == kComboId) OnComboEvent(message, pal::HIWORD(wParam), lParam);
            return 0;
        case kWmWexRp:
            OnReply(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case pal::WM_CONTEXTMENU: {
            if (m_bCustomer) return 0;
            pal::HMENU menu = pal::CreatePopupMenu();
            pal::AppendMenu(menu, pal::MF_STRING, 1, EXLC("Delete this account (history)"));
            pal::AppendMenu(menu, pal::MF_STRING, 2, EXLC("Delete all (history)"));
            pal::POINT pt{};
            pal::GetCursorPos(&pt);
            // With TPM_RETURNCMD the chosen item comes back as the result, so no command message
            // has to be handled.
            const int command = pal::TrackPopupMenu(menu, pal::TPM_RETURNCMD | pal::TPM_RIGHTBUTTON, pt.x,
                                                    pt.y, 0, m_hWnd, nullptr);
            // The menu belongs to no window, so nothing else would free it.
            pal::DestroyMenu(menu);
            OnHistoryCommand(command);
            return 0;
        }
        case pal::WM_ENABLE: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            // Disabling a parent does not grey its children, so the state is passed on; the redraw
            // then gives the title its disabled colour.
            if (m_combo->IsWindow()) m_combo->EnableWindow(wParam != 0);
            if (m_label->IsWindow()) m_label->EnableWindow(wParam != 0);
            Redraw();
            return r;
        }
        case pal::WM_SETFONT: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            // The children get the standard control font whatever font the message carries,
            // because FieldWidth measures with that same font.
            const pal::HFONT font = zelGetFont(4);
            if (m_combo->IsWindow()) m_combo->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
            if (m_label->IsWindow()) m_label->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
            Layout(true);
            return r;
        }
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
