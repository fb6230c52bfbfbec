// The account panel of the order views and its credit-balance dialog.

#include "accinfownd.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstring>

#include "orderrecords.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/dc.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/accounteditor.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/editex.h"
#include "zelcontrol/labelex.h"
#include "zeldata/accinfo.h"
#include "zeldata/accountinfo.h"
#include "zeldata/zeldata.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

// Shows one account's credit and cash figures in a strip of labels and, for credit accounts, a
// table with the full balance in a modal dialog. Picking an account clears the labels and asks the
// data layer for an update; the figures come back later as a window message carrying a record,
// which is shown only if it is for the account still selected. The dialog sends its own inquiry
// when it opens, matches the reply by request id, converts the reply's numbers and fills a fixed
// grid of 22 rows by 4 columns. Money travels as whole hundredths and becomes text only on
// display. Windows and controls are torn down in a set order: windows first, then the references
// and pens they use.
constexpr pal::UINT kAccInfoWexReply = 2025;  // WM_WEX_RP
constexpr pal::UINT kAccInfoCtrlEvent = 0x0400 + 2001;
constexpr pal::DWORD kAccInfoChildStyle =
    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_TABSTOP;

// The labels in creation order: id, text (null: empty), font kind, alignment.
struct AccInfoLabelSpec {
    int id;
    const char* text;
    int font;
    int align;
};
// The position in this table is also the index into m_pLabels: CreateControls, GetLabel and
// ApplyFonts all pair the two by it. An entry added or removed here needs the same change in the
// size of that array. Other code finds labels by id, so the order itself may change.
constexpr AccInfoLabelSpec kAccInfoLabels[13] = {{20011, "Account", 3, 1}, {20061, "AccountName", 3, 1},
                                                 {20012, "", 4, 7},        {20013, "Credit Limit :", 3, 7},
                                                 {20014, "", 4, 7},        {20015, "Line Available :", 3, 7},
                                                 {20016, "", 4, 7},        {20017, "Cash Available :", 3, 7},
                                                 {20018, "", 4, 7},        {20019, "Cash Balance :", 3, 7},
                                                 {20020, "", 4, 7},        {20021, "Sell/Short-CR :", 3, 7},
                                                 {20022, "", 4, 7}};

// A null font sends 0, which WM_SETFONT takes as the system font. The last argument, 1, makes the
// control redraw at once. A control whose window was not created is passed over.
void SendAccInfoFont(pal::CWnd* wnd, int kind) {
    if (wnd == nullptr || !wnd->IsWindow()) return;
    pal::CFont* font = zelGetCFont(kind);
    wnd->SendMessage(pal::WM_SETFONT,
                     font != nullptr ? reinterpret_cast<pal::WPARAM>(font->GetSafeHandle()) : 0, 1);
}

// Takes the pointer by reference and clears it before anything is destroyed, so code that runs
// during the teardown finds null and skips the control. A second call does nothing.
template <class Control>
void ReleaseAccInfoControl(Control*& control) {
    Control* c = control;
    control = nullptr;
    if (c == nullptr) return;
    // The window goes before the reference is released, because the wrapper reached through GetWnd
    // may not outlive Release. A child already destroyed with its parent fails the IsWindow test
    // and only the release remains.
    if (pal::CWnd* w = c->GetWnd(); w != nullptr && w->IsWindow()) w->DestroyWindow();
    if (zelcore::IZelUnknown* unknown = c->GetUnknown()) unknown->Release();
}

void MoveAccInfoControl(pal::CWnd* wnd, int x, int y, int cx, int cy) {
    if (wnd != nullptr && wnd->IsWindow()) wnd->MoveWindow(x, y, cx, cy, pal::TRUE);
}

std::string AccInfoTrimmed(std::string text) {
    return FieldText(text.data(), text.size());
}

bool AccInfoCustomer() {
    return zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0;
}

}  // namespace

// Turns whole hundredths into text with two decimals: 123456 becomes 1234.56 before formatting.
std::string FormatMoney(std::int64_t hundredths) {
    return FormattedDouble(static_cast<double>(hundredths) / 100.0, 2, 1);
}

// Converts the 8-byte numbers of the reply in place, so it has to run once, before any of them is
// read. The offsets are byte positions in the record: a change to the layout of the structure must
// be carried over to both loops.
void ConvertAccountInfoCbReply(ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_OUTPUT0& reply) {
    auto* bytes = reinterpret_cast<unsigned char*>(&reply);
    // Covers 21 numbers, at offsets 15, 23 and so on to 175. Bytes 183 to 202 lie between the two
    // loops and are left as received.
    for (int at = 15; at < 183; at += 8)
        nhioconv_i8(bytes + at);
    // Covers 19 numbers, from offset 203 to offset 347, the last one ending at byte 354.
    for (int at = 203; at < 355; at += 8)
        nhioconv_i8(bytes + at);
}

// ---- CAccInfoWnd ----

CAccInfoWnd::CAccInfoWnd() = default;

CAccInfoWnd::~CAccInfoWnd() {
    // Destroying the window here, while the object is still a CAccInfoWnd, lets its own OnDestroy
    // take the handle off the notification list. In the base destructor that override would no
    // longer be reached.
    if (IsWindow()) DestroyWindow();
    ReleaseControls();
}

void CAccInfoWnd::ReleaseControls() {
    ReleaseAccInfoControl(m_pAccountEditor);
    ReleaseAccInfoControl(m_pToggle);
    ReleaseAccInfoControl(m_pNameBox);
    ReleaseAccInfoControl(m_pSeeMore);
    for (auto*& label : m_pLabels)
        ReleaseAccInfoControl(label);
}

// Gives null both for an id that is not in the table and for a label that has not been created or
// is already released, so callers test the result.
zelcontrol::ILabelEx* CAccInfoWnd::GetLabel(int id) const {
    for (std::size_t i = 0; i < std::size(kAccInfoLabels); ++i)
        if (kAccInfoLabels[i].id == id) return m_pLabels[i];
    return nullptr;
}

pal::LRESULT CAccInfoWnd::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (msg) {
        case zeldata::WM_TI_ACCINFO:
            return OnAccountInfoChanged(wParam, lParam);
        case kAccInfoWexReply:
            return OnWexReply(wParam, lParam);
        case 2031:  // WM_WEX_PB
            return 1;
        case kAccInfoCtrlEvent:
            return OnCtrlEvent(wParam, lParam);
        default:
            return pal::CWnd::WindowProc(msg, wParam, lParam);
    }
}

int CAccInfoWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    // Registers the window for WM_TI_ACCINFO, the message that brings the figures. OnDestroy must
    // undo this with the same handle.
    zeldata::AddAccountInfoNotify(static_cast<pal::LONG>(GetSafeHwnd()));
    CreateControls();
    return 0;
}

void CAccInfoWnd::OnDestroy() {
    // Done before the base class handles the destruction, while GetSafeHwnd still gives the handle
    // that was registered.
    zeldata::RemoveAccountInfoNotify(static_cast<pal::LONG>(GetSafeHwnd()));
    pal::CWnd::OnDestroy();
}

// Creates every control with an empty rectangle; RecalcLayout gives the real positions. A factory
// that returns null leaves that member null, and the rest of the panel is still built, which is
// why the other methods test each pointer.
void CAccInfoWnd::CreateControls() {
    const pal::RECT none{0, 0, 0, 0};
    m_pAccountEditor = zelCreateAccountEditor();
    if (m_pAccountEditor != nullptr) {
        m_pAccountEditor->SetListOption(1);
        m_pAccountEditor->GetWnd()->Create(nullptr, "", kAccInfoChildStyle, none, this, kAccInfoEditorId);
        SendAccInfoFont(m_pAccountEditor->GetWnd(), 3);
        m_pAccountEditor->SetField(2);
        m_pAccountEditor->SetAccountTitle(EXLC(""));
        m_pAccountEditor->SetBackColor(zelGetColor2(18, 0));
    }
    m_pToggle = zelCreateButton();
    if (m_pToggle != nullptr) {
        if (auto* button = dynamic_cast<pal::CButton*>(m_pToggle->GetWnd()))
            button->Create(EXLC(""), kAccInfoChildStyle, none, this, kAccInfoToggleId);
        SendAccInfoFont(m_pToggle->GetWnd(), 4);
        SendAccInfoFont(m_pToggle->GetWnd(), 3);
    }
    // A customer starts with the default main account and gets no toggle. The toggle reveals the
    // account name, and ShowValues reads that name only for the other user types.
    if (AccInfoCustomer()) {
        if (m_pAccountEditor != nullptr) m_pAccountEditor->SetAccount(mcfg_GetDefaultMainAccount());
        if (m_pToggle != nullptr && m_pToggle->GetWnd()->IsWindow())
            m_pToggle->GetWnd()->ShowWindow(pal::SW_HIDE);
    } else if (m_pToggle != nullptr && m_pToggle->GetWnd()->IsWindow()) {
        m_pToggle->GetWnd()->ShowWindow(pal::SW_SHOW);
    }
    // Starts with the details hidden. Icon 3 stands for hidden and icon 2 for shown, as in
    // OnToggleDetails; flag and icon have to change together.
    m_bDetailsShown = 0;
    if (m_pToggle != nullptr) m_pToggle->SetIcon(3);
    m_pNameBox = zelCreateEdit();
    if (m_pNameBox != nullptr && m_pNameBox->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS |
                                                        pal::WS_TABSTOP | pal::ES_AUTOHSCROLL,
                                                    none, this, kAccInfoNameBoxId)) {
        pal::CWnd* box = m_pNameBox->GetWnd();
        SendAccInfoFont(box, 4);
        // Neither moves nor resizes the box: SWP_FRAMECHANGED alone makes the window work out its
        // frame again.
        box->SetWindowPos(nullptr, 0, 0, 0, 0,
                          pal::SWP_NOSIZE | pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED |
                              pal::SWP_NOOWNERZORDER);
        // The name is display only; ShowValues writes it from the account editor.
        box->SendMessage(pal::EM_SETREADONLY, 1, 0);
    }
    for (std::size_t i = 0; i < std::size(kAccInfoLabels); ++i) {
        const AccInfoLabelSpec& spec = kAccInfoLabels[i];
        zelcontrol::ILabelEx* label = zelCreateLabel();
        m_pLabels[i] = label;
        if (label == nullptr) continue;
        const char* text = spec.id == 20017 ? EXLC(spec.text) : spec.text;
        if (auto* wnd = dynamic_cast<pal::CStatic*>(label->GetWnd()))
            wnd->Create(text, kAccInfoChildStyle, none, this, static_cast<pal::UINT>(spec.id));
        SendAccInfoFont(label->GetWnd(), spec.font);
        label->SetTextAlignment(spec.align);
        label->SetBorderStyle(0);
        label->SetBackColor(zelGetColor2(18, 0));
    }
    m_pSeeMore = zelCreateButton();
    if (m_pSeeMore != nullptr) {
        if (auto* button = dynamic_cast<pal::CButton*>(m_pSeeMore->GetWnd()))
            button->Create("See More", kAccInfoChildStyle, none, this, kAccInfoSeeMoreId);
        SendAccInfoFont(m_pSeeMore->GetWnd(), 4);
        SendAccInfoFont(m_pSeeMore->GetWnd(), 3);
        m_pSeeMore->SetTooltip(EXLC("See More Account Info"), 1);
        // Hidden until the account proves to be of kind 'B'; ApplyAccountType and ShowValues
        // switch it after that.
        if (m_pSeeMore->GetWnd()->IsWindow()) m_pSeeMore->GetWnd()->ShowWindow(pal::SW_HIDE);
        m_pSeeMore->SetFaceStyle(15);
    }
}

// An empty account is shown as the text "List All Account", which GetAccount turns back into an
// empty string. The type is applied before the request, so the captions already fit the account
// while the figures are awaited.
void CAccInfoWnd::SetAccount(const std::string& account) {
    const std::string text = account.empty() ? std::string("List All Account") : account;
    if (m_pAccountEditor != nullptr) m_pAccountEditor->SetAccount(text.c_str());
    ApplyAccountType();
    RequestAccountInfo();
}

std::string CAccInfoWnd::GetAccount() const {
    std::string account;
    if (m_pAccountEditor != nullptr) m_pAccountEditor->GetAccount(account);
    // The placeholder text must match the one in SetAccount letter for letter, or it would be
    // treated as an account number.
    if (account == "List All Account") account.clear();
    return account;
}

// Starts an update and returns 1, or returns 0 without one when the account is empty or longer
// than 7 characters. The figures do not come back from this call; OnAccountInfoChanged receives
// them.
int CAccInfoWnd::RequestAccountInfo() {
    // Blanks the name and the values first, so the figures of the previous account never stand
    // beside the new one during the wait, or when no request is made.
    for (int id : {20061, 20012, 20014, 20016, 20018, 20020, 20022})
        if (zelcontrol::ILabelEx* label = GetLabel(id)) label->SetText("");
    const std::string account = GetAccount();
    if (account.empty() || account.size() > 7) return 0;
    zeldata::UpdateAccountInfo(account);
    return 1;
}

void CAccInfoWnd::ApplyFonts() {
    if (m_pAccountEditor != nullptr) SendAccInfoFont(m_pAccountEditor->GetWnd(), 3);
    for (std::size_t i = 0; i < std::size(kAccInfoLabels); ++i)
        if (m_pLabels[i] != nullptr) SendAccInfoFont(m_pLabels[i]->GetWnd(), kAccInfoLabels[i].font);
    if (m_pSeeMore != nullptr) SendAccInfoFont(m_pSeeMore->GetWnd(), 3);
    // Widths come from measured text and the editor's default width, so the layout is worked out
    // again once the fonts are set.
    RecalcLayout();
}

// Measures in content font 4, whatever font the control itself uses. Without a window there is no
// device context to measure with, and the result is 0.
int CAccInfoWnd::MeasureText(const std::string& text) {
    if (!IsWindow()) return 0;
    pal::CClientDC dc(this);
    pal::CFont* font = zelGetCFont(4);
    return zelGetFontStringSize2(dc.GetSafeHdc(), font != nullptr ? static_cast<pal::HFONT>(*font) : nullptr,
                                 text.c_str(), 1)
        .cx;
}

// Counts the lines a name needs at 1000 pixels per line, rounding up: 1000 gives 1, 1001 gives 2
// and 2500 gives 3. With emptyName set the remainder is not counted, so a few pixels of padding
// give 0.
int AccInfoDetailLines(int width, bool emptyName) {
    int lines = width / 1000;
    if (width % 1000 != 0 && !emptyName) ++lines;
    return lines;
}

int CAccInfoWnd::GetDetailsHeight() {
    if (m_bDetailsShown == 0) return 0;
    // An empty name measures as its padding alone, which makes no line.
    const int w = m_strAccountName.empty() ? 0 : MeasureText(m_strAccountName);
    return zelGetControlHeight(0) * AccInfoDetailLines(w, m_strAccountName.empty());
}

// Places everything in one row from left to right: caption, account editor, then four pairs of
// caption and value. See More is set from the right edge instead, and the name box goes on a
// second row below the caption row.
void CAccInfoWnd::RecalcLayout() {
    if (!IsWindow()) return;
    const int h = zelGetControlHeight(0), vgap = zelGetControlVGap(), hgap = zelGetControlHGap();
    pal::RECT client;
    GetClientRect(&client);
    auto wndOf = [](auto* control) -> pal::CWnd* { return control != nullptr ? control->GetWnd() : nullptr; };
    pal::CWnd* caption = wndOf(GetLabel(20011));
    const int c = caption != nullptr && caption->IsWindow() ? MeasureText(caption->GetWindowText()) : 0;
    MoveAccInfoControl(caption, 0, 0, c, h);
    int right = c;
    if (m_pAccountEditor != nullptr && m_pAccountEditor->GetWnd()->IsWindow()) {
        const int w = m_pAccountEditor->SetDefaultAccountWidth();
        MoveAccInfoControl(m_pAccountEditor->GetWnd(), c, 0, w, h);
        // Without an editor window, right keeps the end of the caption and the pairs start from
        // there.
        right = c + w;
    }
    // The height is 0 while the details are hidden, which collapses the box without hiding its
    // window.
    MoveAccInfoControl(wndOf(m_pNameBox), c, vgap + h, 1000 - c, GetDetailsHeight());
    int x = right + 20;
    // Each call moves x past the pair it placed. With x at 220 and a gap of 4, a 120-pixel caption
    // puts its value at 344 and the next caption at 459. The order of the calls is therefore the
    // order on screen.
    auto pair = [&](int captionId, int captionWidth, int valueId) {
        MoveAccInfoControl(wndOf(GetLabel(captionId)), x, 0, captionWidth, h);
        x += captionWidth + hgap;
        MoveAccInfoControl(wndOf(GetLabel(valueId)), x, 0, 105, h);
        x += 105 + 10;
    };
    pair(20015, 120, 20016);
    pair(20019, 115, 20020);
    pair(20013, 103, 20014);
    pair(20017, 125, 20018);
    if (pal::CWnd* more = wndOf(m_pSeeMore); more != nullptr && more->IsWindow()) {
        const int w = MeasureText(more->GetWindowText());
        MoveAccInfoControl(more, client.right - hgap - w, 0, w, h);
    }
}

// Sets captions and buttons from the account's kind as the user's account list gives it, before
// any figures arrive. Without account information the kind stays 0, which takes the last branch
// and only hides See More.
void CAccInfoWnd::ApplyAccountType() {
    const std::string account = GetAccount();
    char type = 0;
    if (zeldata::IAccInfo* info = zeldata::GetIAccInfo()) {
        zeldata::ZelAccountRecord entry{};
        info->GetAccountOfUser(&entry, account.c_str());
        type = entry.accountKind;
    }
    auto setText = [&](int id, const char* text) {
        if (zelcontrol::ILabelEx* label = GetLabel(id)) label->SetText(text);
    };
    auto show = [](pal::CWnd* wnd, bool on) {
        if (wnd != nullptr && wnd->IsWindow()) wnd->ShowWindow(on ? pal::SW_SHOW : pal::SW_HIDE);
    };
    pal::CWnd* more = m_pSeeMore != nullptr ? m_pSeeMore->GetWnd() : nullptr;
    if (type == 'C' || type == 'H') {
        setText(20019, "Cash Balance :");
        setText(20017, "Cash Available :");
        show(more, false);
        setText(20013, "Credit Limit :");
        if (zelcontrol::ILabelEx* l = GetLabel(20017)) show(l->GetWnd(), true);
        if (zelcontrol::ILabelEx* l = GetLabel(20018)) show(l->GetWnd(), true);
    } else if (type == 'B') {
        setText(20019, "EE :");
        show(more, true);
    } else {
        show(more, false);
    }
}

// The notification may concern an account other than the one selected, so both numbers are trimmed
// and compared, and a record that does not match changes nothing on screen. The record is kept as
// a pointer and not copied.
pal::LRESULT CAccInfoWnd::OnAccountInfoChanged(pal::WPARAM, pal::LPARAM lParam) {
    m_pRecord = reinterpret_cast<const zeldata::tagTIACCINFO*>(lParam);
    const std::string account = AccInfoTrimmed(GetAccount());
    if (account.empty() || m_pRecord == nullptr) return 0;
    if (AccInfoTrimmed(m_pRecord->accountNo) == account) ShowValues();
    return 0;
}

void CAccInfoWnd::ShowValues() {
    if (!AccInfoCustomer() && m_pAccountEditor != nullptr) {
        std::string name;
        m_pAccountEditor->GetAccountName(name);
        if (m_pNameBox != nullptr && m_pNameBox->GetWnd()->IsWindow())
            m_pNameBox->GetWnd()->SetWindowText(name);
        m_strAccountName = name;
    }
    const std::string account = AccInfoTrimmed(GetAccount());
    // Repeats the account check because the name above is refreshed even without a usable record,
    // while the figures below need one that matches.
    if (m_pRecord == nullptr || account.empty() || account != AccInfoTrimmed(m_pRecord->accountNo)) return;
    auto setText = [&](int id, const std::string& text) {
        if (zelcontrol::ILabelEx* label = GetLabel(id)) label->SetText(text.c_str());
    };
    pal::CWnd* more = m_pSeeMore != nullptr ? m_pSeeMore->GetWnd() : nullptr;
    // The kind in the record decides three things together: the caption of 20019, the amount in
    // 20020 (EE or cash balance) and whether See More is shown.
    const bool credit = m_pRecord->kind == 'B';
    setText(20019, credit ? "EE :" : "Cash Balance :");
    if (more != nullptr && more->IsWindow()) more->ShowWindow(credit ? pal::SW_SHOW : pal::SW_HIDE);
    setText(20014, FormatMoney(m_pRecord->amount[zeldata::kAccInfoCreditLimit]));
    setText(20016, FormatMoney(m_pRecord->amount[zeldata::kAccInfoLineAvailable]));
    setText(20020,
            FormatMoney(m_pRecord->amount[credit ? zeldata::kAccInfoEE : zeldata::kAccInfoCashBalance]));
    setText(20018, FormatMoney(m_pRecord->amount[zeldata::kAccInfoCashAvailable]));
}

// Ids of 10 and above are ordinary requests and need nothing here. Lower ones return -1, and id 0
// also tells the user that the communication failed.
pal::LRESULT CAccInfoWnd::OnWexReply(pal::WPARAM wParam, pal::LPARAM) {
    const auto id = static_cast<std::int32_t>(wParam);
    if (id >= 10) return 0;
    if (id == 0)
        pal::MessageBox(GetSafeHwnd(), EXLC("An error occurred during the service communication process."),
                        zelGetProductName(), pal::MB_OK);
    return -1;
}

// The low word of wParam is the control id and the high word the event. Only the four listed
// events of the account editor count, and only while its content is valid, so a half-typed account
// starts no request.
pal::LRESULT CAccInfoWnd::OnCtrlEvent(pal::WPARAM wParam, pal::LPARAM) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int event = static_cast<int>((wParam >> 16) & 0xFFFF);
    if (id != kAccInfoEditorId || (event != 100 && event != 101 && event != 116 && event != 128)) return 0;
    if (m_pAccountEditor == nullptr) return 0;
    int flags = 0;
    if (!m_pAccountEditor->IsValidData(flags)) return 0;
    ApplyAccountType();
    RequestAccountInfo();
    const std::string account = GetAccount();
    if (IGlobal* global = vdd_GetIGlobal()) {
        // All global codes are cleared before the account is set as code 1, so no code left from
        // the previous account is combined with the new one. With an empty account they simply
        // stay cleared.
        global->ClearGlobalCode();
        if (!account.empty()) global->SetGlobalCode(1, account.c_str());
    }
    // The host is told last, when the panel and the global codes already hold the new account.
    if (m_pHost != nullptr) m_pHost->SetAccount(account.c_str());
    return 0;
}

pal::BOOL CAccInfoWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    if (id == kAccInfoSeeMoreId) {
        OnSeeMore();
        return pal::TRUE;
    }
    if (id == kAccInfoToggleId) {
        OnToggleDetails();
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

void CAccInfoWnd::OnSeeMore() {
    vdd_SetESCKeyEnable(0);
    {
        CAccInfoMoreDlg dialog(this);
        dialog.SetAccount(GetAccount());
        dialog.DoModal();
    }
    vdd_SetESCKeyEnable(1);
}

void CAccInfoWnd::OnToggleDetails() {
    // The host gets the new state through SetDisplayMode, so it can make room for the name row
    // whose height GetDetailsHeight reports.
    m_bDetailsShown = m_bDetailsShown != 0 ? 0 : 1;
    if (m_pToggle != nullptr) m_pToggle->SetIcon(m_bDetailsShown != 0 ? 2 : 3);
    if (m_pHost != nullptr) m_pHost->SetDisplayMode(m_bDetailsShown);
}

void CAccInfoWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CAccInfoWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, zelGetColor2(0, 0));
}

// Reports the background as erased because OnPaint fills the whole client area; erasing here as
// well would only add flicker.
pal::BOOL CAccInfoWnd::OnEraseBkgnd(pal::CDC*) {
    return pal::TRUE;
}

// ---- CAccInfoMoreDlg ----

namespace {

constexpr int kMoreDlgTemplate = 3000;
constexpr int kMoreGridId = 20055;

}  // namespace

// The size here is in dialog units and only serves to create the window; OnInitDialog replaces it
// with pixels.
CAccInfoMoreDlg::CAccInfoMoreDlg(pal::CWnd* parent) : CTitleDialog(kMoreDlgTemplate, parent) {
    m_template = pal::DialogUnitTemplate("Dialog", "MS Shell Dlg", 8, 378, 419);
    m_template.style =
        pal::WS_POPUP | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_CAPTION | pal::WS_SYSMENU;
}

CAccInfoMoreDlg::~CAccInfoMoreDlg() {
    // A dialog closed before its reply came would otherwise leave the wait cursor up: the reply
    // then finds no window to end it.
    EndWait();
    if (m_pClose != nullptr) {
        if (zelcore::IZelUnknown* unknown = m_pClose->GetUnknown()) unknown->Release();
        m_pClose = nullptr;
    }
}

// Swallows Enter and Escape before the dialog can take them as OK or Cancel, so neither key closes
// it.
pal::BOOL CAccInfoMoreDlg::PreTranslateMessage(pal::MSG* msg) {
    if (msg != nullptr && msg->message == pal::WM_KEYDOWN &&
        (msg->wParam == static_cast<pal::WPARAM>(pal::VK_ESCAPE) ||
         msg->wParam == static_cast<pal::WPARAM>(pal::VK_RETURN)))
        return pal::TRUE;
    return CTitleDialog::PreTranslateMessage(msg);
}

pal::BOOL CAccInfoMoreDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    SetWindowText(m_strAccount.empty() ? std::string() : m_strAccount + "  (Credit Balance)");
    // The 586 pixels include the grid's 550, which are 22 rows of 25. A change to the row count or
    // row height in the grid has to be followed here and in CreateControls.
    const int height = zelGetControlHeight(0) + 2 * zelGetControlVGap() + 586;
    SetWindowPos(nullptr, 0, 0, 600, height, pal::SWP_NOZORDER);
    CenterWindow(GetParent());
    // The order matters: the controls take their positions from the client area, so the size is
    // set first, and the inquiry goes out last, when there is a grid to receive the reply.
    CreateControls();
    SendInquiry();
    return pal::TRUE;
}

void CAccInfoMoreDlg::CreateControls() {
    const int vgap = zelGetControlVGap(), hgap = zelGetControlHGap();
    pal::RECT client;
    GetClientRect(&client);
    m_pGrid = std::make_unique<CAccInfoMoreGrid>(this);
    const pal::RECT gridRect{hgap, 2 * vgap, client.right - hgap, 2 * vgap + 550};
    m_pGrid->CreateGrid(pal::WS_VISIBLE, gridRect, this, kMoreGridId);
    m_pClose = zelCreateButton();
    // Without a button the dialog still works as a table, since the grid has already been created.
    if (m_pClose == nullptr) return;
    const char* text = EXLC("Close");
    int w = 0;
    {
        pal::CClientDC dc(this);
        pal::CFont* font = zelGetCFont(4);
        w = zelGetFontStringSize2(dc.GetSafeHdc(), font != nullptr ? static_cast<pal::HFONT>(*font) : nullptr,
                                  text, 1)
                .cx;
    }
    // The button is as wide as its text and ends at the grid's right edge. Its height is whatever
    // remains between the grid and the bottom, less a gap on each side.
    const pal::RECT rc{client.right - hgap - w, gridRect.bottom + vgap, client.right - hgap,
                       client.bottom - vgap};
    if (auto* button = dynamic_cast<pal::CButton*>(m_pClose->GetWnd()))
        button->Create(text, kAccInfoChildStyle, rc, this, pal::IDOK);
    SendAccInfoFont(m_pClose->GetWnd(), 4);
    SendAccInfoFont(m_pClose->GetWnd(), 3);
    m_pClose->SetColorSet(1, 0);
    m_pClose->SetFaceStyle(15);
}

// Builds the fixed-size request and sends it to this window. The record is zeroed first, so text
// shorter than its field is padded with zeros; text that fills the field has no terminator.
void CAccInfoMoreDlg::SendInquiry() {
    ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_INPUT0 input{};
    std::memset(&input, 0, sizeof input);
    std::string user;
    std::int32_t userType = 0;
    if (zeldata::IAccInfo* info = zeldata::GetIAccInfo()) {
        info->GetUserId(user);
        userType = info->GetUserType();
    }
    std::memcpy(input.userId, user.data(), std::min(user.size(), sizeof input.userId));
    // The number is converted to the service's form before it goes into the record; it is 0 when
    // no account information is available.
    nhioconv_i4(&userType);
    input.userType = userType;
    // The account is copied for the field's width only.
    std::memcpy(input.accountNo, m_strAccount.data(), std::min(m_strAccount.size(), sizeof input.accountNo));
    input.kind = AccInfoCustomer() ? 'B' : 0;
    input.zero60 = 0;
    char header[45];
    MakeOrderSessionHeader(header);
    m_nRequestId =
        WexRqNgi(GetSafeHwnd(), "jxvds.account.info.cb.inq", &input, sizeof input, 0, 10, header, 1, 0);
    // An id below 10 means that no request is under way, so no reply would come to end the wait
    // cursor.
    if (m_nRequestId >= 10) BeginWait();
}

pal::LRESULT CAccInfoMoreDlg::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (msg == kAccInfoWexReply) return OnWexReply(wParam, lParam);
    return CTitleDialog::WindowProc(msg, wParam, lParam);
}

// Qt keeps override cursors on a stack, so m_bWaiting makes sure that one set is matched by one
// restore, however often either method is called. Without a GUI application there is no cursor to
// set.
void CAccInfoMoreDlg::BeginWait() {
    if (m_bWaiting || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_bWaiting = true;
}

void CAccInfoMoreDlg::EndWait() {
    if (!m_bWaiting) return;
    QGuiApplication::restoreOverrideCursor();
    m_bWaiting = false;
}

pal::LRESULT CAccInfoMoreDlg::OnWexReply(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The cursor is restored before anything else, so a message box below does not appear under a
    // wait cursor.
    EndWait();
    // A reply to another request is dropped before its data is fetched.
    if (static_cast<int>(wParam) != m_nRequestId) return 0;
    char subject[WEX_SUBJECT_BUF] = {};
    char message[WEX_TEXT_BUF] = {};
    ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_OUTPUT0 reply{};
    std::memset(&reply, 0, sizeof reply);
    int flags = 0;
    const int length = WexGetRp(GetSafeHwnd(), static_cast<int>(lParam), subject, &reply, sizeof reply,
                                &flags, message, 0, nullptr);
    // Success takes both a positive length and a clear error bit in the flags. Otherwise the
    // record is not converted or shown, and the text that came with the reply is displayed
    // instead.
    if (length > 0 && (static_cast<std::uint32_t>(flags) & 0x20000000u) == 0) {
        ConvertAccountInfoCbReply(reply);
        ShowReply(reply);
    } else {
        pal::MessageBox(GetSafeHwnd(), message, zelGetProductName(), pal::MB_OK);
    }
    return 0;
}

// Writes the values into columns 1 and 3, beside the captions that kMoreCaptions puts into columns
// 0 and 2 of the same row. Moving a row means changing both places.
void CAccInfoMoreDlg::ShowReply(const ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_OUTPUT0& r) {
    CAccInfoMoreGrid* grid = m_pGrid.get();
    if (grid == nullptr) return;
    // Painting is held back while some forty cells are set; it has to be enabled again before
    // RedrawAll. The null test stands above this, so no path leaves the grid with updates off.
    grid->EnableUpdate(pal::FALSE);
    grid->QuickSetText(1, 0, m_strAccount.c_str());
    auto money = [&](int col, long row, std::int64_t value) {
        grid->QuickSetText(col, row, FormatMoney(value).c_str());
    };
    // These values come in ten-thousandths, unlike the money: 1500000 is shown as 150.00.
    auto ratio = [&](int col, long row, std::int64_t value) {
        grid->QuickSetText(col, row, FormattedDouble(static_cast<double>(value) / 10000.0, 2, 1).c_str());
    };
    money(1, 1, r.creditLine);
    money(1, 2, r.buyCr);
    money(1, 4, r.accEe);
    money(1, 5, r.accBuyCr50);
    money(1, 6, r.accBuyCr60);
    money(1, 7, r.accBuyCr70);
    money(3, 4, r.mtmEe);
    money(3, 5, r.mtmBuyCr50);
    money(3, 6, r.mtmBuyCr60);
    money(3, 7, r.mtmBuyCr70);
    money(1, 9, r.assets);
    money(1, 10, r.liabilities);
    money(1, 11, r.equity);
    money(1, 12, r.cashBalance);
    money(1, 13, r.lmv);
    money(1, 14, r.collateral);
    money(1, 15, r.debt);
    money(1, 16, r.smv);
    money(1, 17, r.mr);
    money(1, 18, r.buyMr);
    money(1, 19, r.sellMr);
    money(1, 20, r.excessEquity);
    money(3, 9, r.pp);
    money(3, 10, r.callMargin);
    money(3, 11, r.equityHaircut);
    money(3, 13, r.lmvHaircut);
    // The shortage is not in the reply but is worked out here, in hundredths. Equity 500000 and
    // call margin 620000 give -120000, shown as -1200 with two decimals; a negative figure means
    // equity is below the requirement.
    money(3, 14, static_cast<std::int64_t>(r.equity) - static_cast<std::int64_t>(r.callMargin));
    money(3, 15, r.callForceSell);
    money(3, 16, static_cast<std::int64_t>(r.equity) - static_cast<std::int64_t>(r.callForceSell));
    ratio(3, 17, r.callLmv);
    ratio(3, 18, r.callSmv);
    ratio(3, 19, r.forceLmv);
    ratio(3, 20, r.forceSmv);
    grid->QuickSetText(3, 12, FieldText(r.action).c_str());
    const std::int64_t assets = r.assets;
    const std::int64_t equity = r.equity;
    // The margin ratio is equity divided by assets with four decimals: 350000 over 1000000 gives
    // 0.3500. Zero assets would mean a division by zero, so a fixed text is shown.
    grid->QuickSetText(
        1, 21,
        assets == 0
            ? "0.0000"
            : FormattedDouble(static_cast<double>(equity) / static_cast<double>(assets), 4, 1).c_str());
    grid->EnableUpdate(pal::TRUE);
    grid->RedrawAll();
}

void CAccInfoMoreDlg::OnDestroy() {
    // The grid is a child window owned by this object; it is destroyed and freed before the base
    // class finishes the dialog's own destruction.
    if (m_pGrid) {
        m_pGrid->DestroyWindow();
        m_pGrid.reset();
    }
    CTitleDialog::OnDestroy();
}

void CAccInfoMoreDlg::OnPaint() {
    // Constructing the paint context is what marks the area as painted. Without it WM_PAINT would
    // be sent over and over.
    pal::CPaintDC dc(this);
}

pal::BOOL CAccInfoMoreDlg::OnEraseBkgnd(pal::CDC* dc) {
    if (m_pGrid && m_pGrid->IsWindow() && dc != nullptr) {
        pal::RECT rc;
        m_pGrid->GetWindowRect(&rc);
        ScreenToClient(&rc);
        pal::CPen pen(pal::PS_SOLID, 1, zelGetColor2(6, 1));
        pal::CPen* old = dc->SelectObject(&pen);
        dc->SelectStockObject(pal::NULL_BRUSH);
        // Draws a one-pixel frame just outside the grid. Rectangle leaves out its right and bottom
        // edge, so a grid covering pixels 10 to 99 (left 10, right 100) gets its lines at 9 and
        // 100. The null brush keeps the inside untouched.
        dc->Rectangle(rc.left - 1, rc.top - 1, rc.right + 1, rc.bottom + 1);
        // The old pen goes back before the local one is destroyed, since a pen must not be deleted
        // while selected.
        dc->SelectObject(old);
    }
    return pal::TRUE;
}

// ---- CAccInfoMoreGrid ----

namespace {

constexpr pal::COLORREF kMoreCaptionBack = pal::RGB(223, 225, 229);
constexpr pal::COLORREF kMoreValueBack = pal::RGB(255, 255, 255);
constexpr pal::COLORREF kMoreText = pal::RGB(23, 43, 77);

struct MoreCaption {
    int col;
    long row;
    const char* text;
};
// Rows 3 and 8 have no entry because they are blank separators. Captions stand only in cells that
// IsMoreCaptionCell accepts; one placed elsewhere would get the value background.
constexpr MoreCaption kMoreCaptions[] = {{0, 0, "Account "},
                                         {0, 1, "Credit Line "},
                                         {0, 2, "Buy-CR "},
                                         {0, 4, "ACC EE "},
                                         {2, 4, "MTM EE "},
                                         {0, 5, "Buy-CR 50% "},
                                         {2, 5, "Buy-CR 50% "},
                                         {0, 6, "Buy-CR 60% "},
                                         {2, 6, "Buy-CR 60% "},
                                         {0, 7, "Buy-CR 70% "},
                                         {2, 7, "Buy-CR 70% "},
                                         {0, 9, "Assets "},
                                         {2, 9, "PP "},
                                         {0, 10, "Liabilities "},
                                         {2, 10, "Call Margin "},
                                         {0, 11, "Equity "},
                                         {2, 11, "Equity-Haircut "},
                                         {0, 12, "Cash Balance "},
                                         {2, 12, "Action "},
                                         {0, 13, "LMV "},
                                         {2, 13, "LMV-Haircut "},
                                         {0, 14, "Collateral "},
                                         {2, 14, "Shortage Call "},
                                         {0, 15, "Debt "},
                                         {2, 15, "Call Force Sell "},
                                         {0, 16, "SMV "},
                                         {2, 16, "Shortage Force "},
                                         {0, 17, "MR "},
                                         {2, 17, "Call-LMV "},
                                         {0, 18, "Buy MR "},
                                         {2, 18, "Call-SMV "},
                                         {0, 19, "Sell MR "},
                                         {2, 19, "Force-LMV "},
                                         {0, 20, "Excess Equity "},
                                         {2, 20, "Force-SMV "},
                                         {0, 21, "Margin Ratio "}};

// Column 0 holds captions throughout. Column 2 does so except in rows 0, 1, 2 and 21, where it is
// joined with column 3 into an empty area: (2, 4) is a caption, (2, 21) is not.
bool IsMoreCaptionCell(int col, long row) {
    if (col == 0) return true;
    return col == 2 && row != 0 && row != 1 && row != 2 && row != 21;
}

}  // namespace

CAccInfoMoreGrid::CAccInfoMoreGrid(pal::CWnd* parent) : m_pParent(parent) {}

CAccInfoMoreGrid::~CAccInfoMoreGrid() {
    // The column defaults hold the address of m_gridPen, so the window that paints with it goes
    // before the pen.
    if (IsWindow()) DestroyWindow();
    m_gridPen.DeleteObject();
}

void CAccInfoMoreGrid::OnSetup() {
    // Our grid kit brings no font of its own at index 0: without one the table would be drawn in
    // the toolkit's face rather than the views' content font, so that font becomes the default.
    // Font index 1 stays unregistered, and caption cells keep the default font too.
    if (GetFont(0) == nullptr) {
        if (pal::CFont* content = zelGetCFont(4)) {
            pal::LOGFONT lf{};
            if (content->GetLogFont(&lf) != 0) AddFont(lf);
        }
    }
    SetDefFont(0);
    // Frees an earlier pen first, so that running the setup again does not create a second one
    // over it.
    m_gridPen.DeleteObject();
    m_gridPen.CreatePen(pal::PS_SOLID, 1, pal::RGB(185, 187, 191));
    SetTH_NumberRows(0);
    SetSH_Width(0);
    SetSH_NumberCols(0);
    SetNumberRows(0);
    SetNumberCols(0);
    SetDefRowHeight(25);
    SetHS_Height(0);
    SetVS_Width(0);
    EnableExcelBorders(pal::TRUE);
    BuildRows();
}

// Lays out the fixed table; ShowReply later fills in only the values. The size is set without
// redrawing, and a single redraw follows at the end.
void CAccInfoMoreGrid::BuildRows() {
    SetTH_NumberRows(0);
    SetTH_Height(0);
    SetNumberRows(22, pal::FALSE);
    SetNumberCols(4, pal::FALSE);
    for (int c = 0; c < 4; ++c) {
        CUGCell def;
        // Reads the column's default cell, changes it and writes it back, so settings not touched
        // here are kept.
        GetColDefault(c, &def);
        def.SetAlignment(c == 0 || c == 2 ? 33 : 34);
        def.SetBorder(12);
        def.SetBorderColor(&m_gridPen);
        SetColDefault(c, &def);
    }
    // Caption cells take the kit's font 1 when the grid has one.
    pal::CFont* captionFont = GetFont(1);
    for (long r = 0; r < 22; ++r)
        for (int c = 0; c < 4; ++c)
            if (IsMoreCaptionCell(c, r) && captionFont != nullptr) QuickSetFont(c, r, captionFont);
    for (const MoreCaption& caption : kMoreCaptions)
        QuickSetText(caption.col, caption.row, EXLC(caption.text));
    // The arguments are start column, start row, end column and end row. Rows 3 and 8 become one
    // cell across the table, and the four joins after them close the unused right half of rows 0,
    // 1, 2 and 21.
    JoinCells(0, 3, 3, 3);
    JoinCells(0, 8, 3, 8);
    JoinCells(2, 0, 3, 0);
    JoinCells(2, 1, 3, 1);
    JoinCells(2, 2, 3, 2);
    JoinCells(2, 21, 3, 21);
    FitColumns();
    RedrawAll();
}

void CAccInfoMoreGrid::FitColumns() {
    const int n = GetNumberCols();
    // Sizing can happen before the columns exist; the test prevents a division by zero.
    if (n < 1 || !IsWindow()) return;
    pal::RECT rc;
    GetWindowRect(&rc);
    const int w = rc.right - rc.left;
    for (int c = 0; c < n - 1; ++c)
        SetColWidth(c, w / n);
    // The last column takes what the integer division leaves over, plus one pixel. A width of 563
    // gives 140 three times and then 144, together 564.
    SetColWidth(n - 1, w - (n - 1) * (w / n) + 1);
}

// Colours are chosen each time a cell is prepared for painting, so they follow the position alone
// and the code that sets texts need not deal with them.
void CAccInfoMoreGrid::OnGetCell(int col, long row, CUGCell* cell) {
    cell->SetBackColor(IsMoreCaptionCell(col, row) ? kMoreCaptionBack : kMoreValueBack);
    cell->SetTextColor(kMoreText);
}

void CAccInfoMoreGrid::OnSize(pal::UINT type, int cx, int cy) {
    CUGCtrl::OnSize(type, cx, cy);
    FitColumns();
}
