// The main program's modal dialogs.

#include "dialogs.h"
#include "internal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>

#include "pal/controls.h"
#include "pal/fit.h"
#include "pal/keys.h"
#include "pal/msgbox.h"
#include "pal/registry.h"
#include "startup.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zeldata/accinfo.h"
#include "zeldata/zeldata.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"

namespace qbmain {

namespace {

constexpr pal::COLORREF kDialogBack = pal::RGB(0xEF, 0xEF, 0xEF);
constexpr pal::COLORREF kQuitBand = pal::RGB(0x2B, 0x2F, 0x36);
constexpr pal::COLORREF kQuitHeader = pal::RGB(34, 177, 76);

// The message box's text: its margin at the sides, its top, and the row of buttons under it.
constexpr int kBoxTextMargin = 16, kBoxTextTop = 14, kBoxButtonRow = 50;

void Centre(pal::CWnd& wnd) {
    pal::RECT rc;
    wnd.GetWindowRect(&rc);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    wnd.MoveWindow(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

pal::DialogTemplate Template(const char* caption, int cx, int cy,
                             pal::DWORD style = pal::WS_POPUP | pal::WS_CAPTION | pal::WS_SYSMENU) {
    pal::DialogTemplate t;
    t.style = style;
    t.caption = caption != nullptr ? caption : "";
    t.rect = {0, 0, cx, cy};
    return t;
}

}  // namespace

// ---- the message box ------------------------------------------------------------------------

CSystemMessageBox::CSystemMessageBox(std::string text, std::string caption, pal::UINT type)
    : text_(std::move(text)), type_(type) {
    m_template = Template(caption.c_str(), 380, 170);
    m_template.ex_style |= pal::WS_EX_TOPMOST;
}

pal::BOOL CSystemMessageBox::OnInitDialog() {
    struct B {
        int id;
        const char* text;
    };
    std::vector<B> set;
    switch (type_ & pal::MB_TYPEMASK) {
        case pal::MB_OKCANCEL:
            set = {{pal::IDOK, "OK"}, {pal::IDCANCEL, "Cancel"}};
            break;
        case pal::MB_YESNO:
            set = {{pal::IDYES, "Yes"}, {pal::IDNO, "No"}};
            break;
        case pal::MB_YESNOCANCEL:
            set = {{pal::IDYES, "Yes"}, {pal::IDNO, "No"}, {pal::IDCANCEL, "Cancel"}};
            break;
        case pal::MB_RETRYCANCEL:
            set = {{pal::IDRETRY, "Retry"}, {pal::IDCANCEL, "Cancel"}};
            break;
        default:
            set = {{pal::IDOK, "OK"}};
    }
    // The box is as high as its text needs in the font it is drawn with, under the text the
    // row of buttons; a box of one size cut the last lines of a longer text. A text higher than
    // the screen is cut at the screen's height.
    pal::RECT rc;
    GetClientRect(&rc);
    {
        pal::CClientDC dc(this);
        pal::RECT text{0, 0, rc.right - 2 * kBoxTextMargin, 0};
        dc.DrawText(text_, &text, pal::DT_LEFT | pal::DT_WORDBREAK | pal::DT_CALCRECT);
        int height = kBoxTextTop + static_cast<int>(text.bottom) + kBoxButtonRow;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            pal::RECT window;
            GetWindowRect(&window);
            const int frame = static_cast<int>(window.bottom - window.top - rc.bottom);
            height = std::min(height, screen->availableGeometry().height() - frame);
        }
        pal::FitClientSize(*this, 0, height);
        GetClientRect(&rc);
    }
    int x = rc.right - 10 - static_cast<int>(set.size()) * 90;
    for (const B& b : set) {
        auto button = std::make_unique<ncButton>();
        button->Create(b.text, {x, rc.bottom - 40, x + 80, rc.bottom - 12}, this,
                       static_cast<pal::UINT>(b.id));
        ids_.push_back(b.id);
        buttons_.push_back(std::move(button));
        x += 90;
    }
    Centre(*this);
    // The first button is the default one and has the focus, as in the system's box.
    if (buttons_.empty()) return pal::TRUE;
    buttons_.front()->SetDefault(true);
    buttons_.front()->SetFocus();
    return pal::FALSE;
}

pal::BOOL CSystemMessageBox::PreTranslateMessage(pal::MSG* msg) {
    if (msg->message != pal::WM_KEYDOWN || buttons_.empty()) return pal::CDialog::PreTranslateMessage(msg);
    const auto at = std::find_if(buttons_.begin(), buttons_.end(),
                                 [](const auto& button) { return pal::CWnd::GetFocus() == button.get(); });
    ncButton* focused = at != buttons_.end() ? at->get() : nullptr;
    const bool shift = pal::GetKeyState(pal::VK_SHIFT) < 0;
    switch (msg->wParam) {
        case pal::VK_TAB:
        case pal::VK_LEFT:
        case pal::VK_UP:
        case pal::VK_RIGHT:
        case pal::VK_DOWN: {
            // Tab and the arrows move the focus round the buttons; the default mark goes with it,
            // as among the push buttons of a dialog.
            const bool back =
                msg->wParam == pal::VK_TAB ? shift : msg->wParam == pal::VK_LEFT || msg->wParam == pal::VK_UP;
            pal::CWnd* next = GetNextDlgTabItem(focused, back ? pal::TRUE : pal::FALSE);
            if (next == nullptr) return pal::TRUE;
            for (const auto& button : buttons_) {
                button->SetDefault(button.get() == next);
                button->Invalidate(pal::FALSE);
            }
            next->SetFocus();
            return pal::TRUE;
        }
        default:
            return pal::CDialog::PreTranslateMessage(msg);
    }
}

pal::BOOL CSystemMessageBox::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = pal::LOWORD(wParam);
    for (int known : ids_)
        if (known == id) {
            EndDialog(id);
            return pal::TRUE;
        }
    // Closing the box answers Cancel when it has one, else its first button.
    if (id == pal::IDCANCEL) {
        EndDialog(ids_.empty()                                     ? pal::IDOK
                  : ids_.front() == pal::IDYES && ids_.size() == 2 ? pal::IDNO
                                                                   : ids_.front());
        return pal::TRUE;
    }
    return pal::CDialog::OnCommand(wParam, lParam);
}

void CSystemMessageBox::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, kDialogBack);
    pal::RECT text{kBoxTextMargin, kBoxTextTop, rc.right - kBoxTextMargin, rc.bottom - kBoxButtonRow};
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(pal::RGB(0x32, 0x32, 0x32));
    dc.DrawText(text_, &text, pal::DT_LEFT | pal::DT_WORDBREAK);
}

int CSystemMessageBox::Show(pal::HWND owner, std::string_view text, std::string_view caption,
                            pal::UINT type) {
    // As the system's box: the top-level window of its owner (the main window when it has none)
    // and the main window are disabled while it runs, the screens' own frames with the main
    // window. Left enabled, the frame behind the box took keys and clicks: Escape closed the
    // screens one by one (the one whose box was open too, which then went on in a freed window),
    // and the screen-number box opened screens.
    const pal::HWND main_hwnd = pal::GetMainWindow();
    pal::CWnd* main = pal::CWnd::FromHandle(main_hwnd);
    pal::CWnd* top = owner != 0 ? pal::CWnd::FromHandle(owner) : nullptr;
    if (top != nullptr) top = top->GetTopLevelParent();
    if (top == nullptr) top = main;
    CSystemMessageBox box{std::string(text), std::string(caption), type};
    box.m_pParentWnd = top;  // disabled by DoModal
    const bool disable_main =
        main != nullptr && main != top && main->IsWindowVisible() && main->IsWindowEnabled();
    if (disable_main) main->EnableWindow(pal::FALSE);
    const int result = static_cast<int>(box.DoModal());
    if (pal::CWnd* again = pal::CWnd::FromHandle(main_hwnd); disable_main && again != nullptr)
        again->EnableWindow(pal::TRUE);
    return result;
}

// ---- the connection wait --------------------------------------------------------------------

CWexConnectDlg::CWexConnectDlg() {
    m_template = Template("Connection to the server", 380, 170);
}

pal::BOOL CWexConnectDlg::OnInitDialog() {
    group_.Create("Attempt to connect to server", {10, 8, 370, 110}, this, 7747, pal::RGB(0xC6, 0xC6, 0xC6));
    cancel_.Create("CANCEL", {150, 120, 230, 148}, this, pal::IDCANCEL);
    pal::FitClientToChildren(*this, 12);
    Centre(*this);
    SetTimer(10, 100);
    return pal::TRUE;
}

void CWexConnectDlg::OnTimer(pal::UINT_PTR id) {
    if (id != 10) return;
    ++ticks_;
    const bool connected = is_connected ? is_connected() : ::IsConnected() != 0;
    if (connected) {
        KillTimer(10);
        EndDialog(pal::IDOK);
    }
}

void CWexConnectDlg::OnCancel() {
    KillTimer(10);
    pal::CDialog::OnCancel();
}

void CWexConnectDlg::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, kDialogBack);
    pal::RECT text{24, 34, 356, 104};
    dc.SetBkMode(pal::TRANSPARENT);
    dc.DrawText(EXLC("If you can not connect for more than a certain period of time, please press the cancel "
                     "button and try connection again."),
                &text, pal::DT_LEFT | pal::DT_WORDBREAK);
}

// ---- the close confirmation -----------------------------------------------------------------

CCloseConfirmDlg::CCloseConfirmDlg() {
    m_template = Template(zelGetProductName(), 315, 340, pal::WS_POPUP);
    m_template.ex_style = pal::WS_EX_TOPMOST;
}

pal::BOOL CCloseConfirmDlg::OnInitDialog() {
    MoveWindow(0, 0, 315, 340);
    Centre(*this);
    // The buttons sit on the dark lower band; each draws that band under its face.
    switch_.Create("SWITCH ACCOUNT", {48, 230, 48 + 219, 255}, this, IDC_SWITCH);
    switch_.SetImages(8041, 8043, 8042);
    switch_.SetColors(0xFFFFFFFF, 0xFF1497F5);
    switch_.SetFaces(kQuitBand, 0xFF1497F5, 0xFF0B6FB8, 0xFFFFFFFF);
    cancel_.Create("CANCEL", {48, 265, 48 + 219, 290}, this, pal::IDCANCEL);
    cancel_.SetImages(8044, 8046, 8045);
    cancel_.SetColors(0xFF323232, 0xFFFFFFFF);
    cancel_.SetFaces(kQuitBand, 0xFFE6E6E6, 0xFF3C3C3C, 0xFF5A5A5A);
    logout_.Create("LOGOUT", {48, 300, 48 + 219, 325}, this, pal::IDOK);
    logout_.SetImages(8047, 8049, 8048);
    logout_.SetColors(0xFFFFFFFF, 0xFFB41560);
    logout_.SetFaces(kQuitBand, 0xFFB41560, 0xFF8A0F48, 0xFFFFFFFF);
    close_.Create("", {285, 0, 315, 30}, this, IDC_CLOSEBOX);
    close_.SetImages(8038, 8039, 8040);
    close_.SetColors(0xFFFFFFFF, 0xFFFFFFFF);
    close_.SetFaces(kQuitHeader, 0, 0xFF1A8A3B, 0xFF1A8A3B, true);
    pal::Registry::SetDword(pal::HKEY_CURRENT_USER, OptionsKey(), "RunStarter", 0);
    return pal::TRUE;
}

pal::BOOL CCloseConfirmDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (pal::LOWORD(wParam)) {
        case IDC_SWITCH:
            pal::Registry::SetDword(pal::HKEY_CURRENT_USER, OptionsKey(), "RunStarter", 1);
            EndDialog(pal::IDOK);
            return pal::TRUE;
        case IDC_CLOSEBOX:
            EndDialog(pal::IDCANCEL);
            return pal::TRUE;
        default:
            return pal::CDialog::OnCommand(wParam, lParam);
    }
}

// The installation ships no pictures for this dialog (its background and the buttons'
// states): the dialog draws the same layout in the program's colours, a header naming the
// product over a dark band, and the buttons draw flat faces of their own.
void CCloseConfirmDlg::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    // The background: a dark band under the brand colour's header, which names the product.
    dc.FillSolidRect(&rc, kQuitBand);
    dc.FillSolidRect(0, 0, rc.right, 150, kQuitHeader);
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(pal::RGB(255, 255, 255));
    dc.SelectObject(BoldFont(16));
    pal::RECT header{0, 40, rc.right, 100};
    dc.DrawText(zelGetProductName(), &header, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
    dc.SelectObject(BoldFont(9));
    dc.SetTextColor(pal::RGB(255, 255, 255));
    pal::RECT band{0, 170, rc.right, 192};
    dc.DrawText(EXLC("Do you want to quit Quillbarrow?"), &band,
                pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
}

pal::LRESULT CCloseConfirmDlg::OnNcHitTest(pal::CPoint) {
    return pal::HTCAPTION;
}

// ---- the change of sign-on ------------------------------------------------------------------

CReconnectDlg::CReconnectDlg() {
    m_template = Template(zelGetProductName(), 420, 370);
}

CReconnectDlg::~CReconnectDlg() {
    EndWait();
}

void CReconnectDlg::BeginWait() {
    if (waiting_) return;
    waiting_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CReconnectDlg::EndWait() {
    if (!waiting_) return;
    waiting_ = false;
    QApplication::restoreOverrideCursor();
}

std::string CReconnectDlg::LogoutBody(const std::string& signon) {
    std::string body(100, ' ');
    body[0] = 'N';
    std::string record = signon;
    record.resize(static_cast<std::size_t>(WEX_SIGNON_RP_LEN), '\0');
    std::memcpy(&body[1], record.data(), 45);
    std::memcpy(&body[46], record.data() + 77, 32);
    return body;
}

pal::BOOL CReconnectDlg::OnInitDialog() {
    const ncEdit2::Colors normal{pal::RGB(0x14, 0x14, 0x14), pal::RGB(0xEB, 0xEF, 0xF1),
                                 pal::RGB(0xB5, 0xBD, 0xC6)};
    const ncEdit2::Colors focused{0, pal::RGB(0xE6, 0xEA, 0xED), pal::RGB(0x40, 0x53, 0x67)};
    const ncEdit2::Colors keep{pal::COLORREF(-1), pal::COLORREF(-1), pal::COLORREF(-1)};
    const ncEdit2::Colors disabled{pal::RGB(0x83, 0x83, 0x83), pal::RGB(0xBA, 0xC1, 0xC5),
                                   pal::RGB(0xB5, 0xBD, 0xC6)};
    const pal::RECT margins{9, 9, 9, 8};
    id_.Create(pal::WS_TABSTOP | pal::ES_AUTOHSCROLL, {192, 130, 310, 160}, this, IDC_ID, margins);
    pw_.Create(pal::WS_TABSTOP | pal::ES_AUTOHSCROLL | pal::ES_PASSWORD, {192, 166, 310, 196}, this, IDC_PW,
               margins);
    accpw_.Create(pal::WS_TABSTOP | pal::ES_AUTOHSCROLL | pal::ES_PASSWORD, {192, 202, 310, 232}, this,
                  IDC_ACCPW, margins);
    id_.SetColors(normal, focused, keep);
    pw_.SetColors(normal, focused, keep);
    accpw_.SetColors(normal, focused, disabled);
    accpw_.EnableWindow(pal::FALSE);
    auto_.Create("", {192, 242, 208, 259}, this, IDC_AUTO);
    auto_.SetBackColor(pal::GetSysColor(pal::COLOR_BTNFACE));
    ok_.Create("OK", {161, 323, 230, 353}, this, pal::IDOK);
    cancel_.Create("Cancel", {240, 323, 309, 353}, this, pal::IDCANCEL);
    // Sized to its layout, which leaves 17 pixels under the buttons.
    pal::FitClientToChildren(*this, 17);
    Centre(*this);
    // Every window here has an input context of its own that starts in the alphanumeric mode,
    // so typing starts there without switching a shared native mode off. There is no background
    // picture in the installation ("change_signon_back.png"): the dialog paints its own.
    id_.SetFocus();
    return pal::FALSE;
}

void CReconnectDlg::EnableInputs(bool enable) {
    id_.EnableWindow(enable);
    pw_.EnableWindow(enable);
    auto_.EnableWindow(enable);
    accpw_.EnableWindow(enable && auto_.GetCheck() != 0);
    ok_.EnableWindow(enable);
    cancel_.EnableWindow(enable);
    if (enable) id_.SetFocus();
}

void CReconnectDlg::OnOK() {
    const char* title = EXLC(Cp949("정보"));
    const std::string id = id_.GetWindowText(), pw = pw_.GetWindowText();
    last_message.clear();
    if (id.size() < 4) {
        last_message = EXLC(Cp949("통신ID를 4자리 이상 입력해 주십시오!"));
        pal::MessageBox(m_hWnd, last_message.c_str(), title, pal::MB_OK);
        id_.SetFocus();
        id_.SetSel(0, -1);
        return;
    }
    if (GetFocus() == &id_) {
        pw_.SetFocus();
        pw_.SetSel(0, -1);
        return;
    }
    if (pw.size() < 4) {
        last_message = EXLC(Cp949("통신비밀번호를 4자리 이상 입력해 주십시오!"));
        pal::MessageBox(m_hWnd, last_message.c_str(), title, pal::MB_OK);
        pw_.SetFocus();
        return;
    }
    if (pal::MessageBox(m_hWnd, EXLC(Cp949("새 계좌정보로 접속합니다.")), title, pal::MB_OKCANCEL) !=
        pal::IDOK)
        return;
    EnableInputs(false);

    pal::VARIANT v1, v2;
    pal::VariantInit(&v1);
    pal::VariantInit(&v2);
    const bool have_key = ::WexGetData(38, &v1, &v2) != 0;
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    if (!have_key && !send) {
        OnCancel();
        return;
    }
    std::string record(static_cast<std::size_t>(WEX_SIGNON_RP_LEN), '\0');
    GetSignonRp(record.data());
    std::string header(WEX_SESSION_HEADER_LEN, '\0');
    std::memcpy(header.data(), "75500", 5);
    const char* subject = zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) ? "jxots.customer.logout.prc"
                                                                             : "jxots.staff.logout.prc";
    const std::string body = LogoutBody(record);
    new_id_ = id;
    BeginWait();
    request_ = send ? send(subject, body, header)
                    : WexRqNgi(m_hWnd, subject, body.data(), 100, 0, 20, header.data(), 1, 0);
    if (request_ < 10) {
        EndWait();
        last_message = "Sign-Off Failed";
        pal::MessageBox(m_hWnd, last_message.c_str(), title, pal::MB_OK);
        EnableInputs(true);
    }
}

void CReconnectDlg::OnReply(int request, int map_id) {
    if (request < 10) {
        EndWait();
        signed_off_ = true;
        OnCancel();
        return;
    }
    if (request != request_) return;
    // Whatever the reply says, the request is over.
    EndWait();
    int flags = 0;
    if (read_reply) {
        read_reply(map_id, &flags);
    } else {
        char subject[WEX_SUBJECT_BUF] = {}, text[WEX_TEXT_BUF] = {};
        std::vector<char> data(4096);
        WexGetRp(m_hWnd, map_id, subject, data.data(), static_cast<int>(data.size()), &flags, text, 0,
                 nullptr);
    }
    // The host refused the sign-off: the session stands; say so and let the user try again.
    if ((static_cast<unsigned>(flags) & WEX_RP_FAILED) != 0) {
        last_message = "Sign-Off Failed";
        pal::MessageBox(m_hWnd, last_message.c_str(), EXLC(Cp949("정보")), pal::MB_OK);
        EnableInputs(true);
        return;
    }
    std::string ip;
    pal::VARIANT v1, v2;
    pal::VariantInit(&v1);
    pal::VariantInit(&v2);
    if (::WexGetData(31, &v1, &v2) != 0) {
        const pal::VARIANT& v = v2.vt != pal::VT_EMPTY ? v2 : v1;
        if (v.vt == pal::VT_BSTR) ip = pal::com::BstrToCp949(v.bstrVal);
    }
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    if (!ip.empty() && ip.find('\\') == std::string::npos)
        pal::Registry::DeleteTree(pal::HKEY_CURRENT_USER,
                                  std::string(zelGetRegistryRoot(1)) + "\\NetCtrl\\" + ip);
    zeldata::RemoveAllSignOnAcc();
    signed_off_ = true;
    // The launcher that the close starts signs on with the new id.
    HandLoginIdToLauncher(new_id_);
}

pal::BOOL CReconnectDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    if (pal::LOWORD(wParam) == IDC_AUTO) {
        accpw_.SetWindowText("");
        const bool on = auto_.GetCheck() != 0;
        accpw_.EnableWindow(on);
        if (on)
            accpw_.SetFocus();
        else
            pw_.SetFocus();
        return pal::TRUE;
    }
    return pal::CDialog::OnCommand(wParam, lParam);
}

void CReconnectDlg::OnCancel() {
    EndWait();
    WexClose(m_hWnd, 0);
    pal::CDialog::OnCancel();
}

pal::LRESULT CReconnectDlg::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kWmWexRp) {
        OnReply(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    if (message == pal::WM_DESTROY) EndWait();
    return pal::CDialog::WindowProc(message, wParam, lParam);
}

void CReconnectDlg::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, pal::RGB(0xF7, 0xF5, 0xF3));
    dc.FillSolidRect(0, 0, rc.right, 100, pal::RGB(34, 177, 76));
    dc.SetBkMode(pal::TRANSPARENT);
    // The framework's fonts read their texts in the Thai code page by default: these are Korean.
    dc.SelectObject(zelGetCFontEx(4, 0, zeldrawing::FONT_CHARSET_HANGUL));
    struct Label {
        const char* text;
        pal::RECT rc;
        pal::UINT format;
    };
    const Label labels[] = {{"통신 ID", {80, 130, 182, 160}, pal::DT_RIGHT},
                            {"통신 비밀번호", {80, 166, 182, 196}, pal::DT_RIGHT},
                            {"계좌 비밀번호", {80, 202, 182, 232}, pal::DT_RIGHT},
                            {"계좌 비밀번호 자동입력 사용", {218, 242, 400, 259}, pal::DT_LEFT}};
    for (Label l : labels)
        dc.DrawText(EXLC(Cp949(l.text)), &l.rc, l.format | pal::DT_VCENTER | pal::DT_SINGLELINE);
}

// ---- the about box ----------------------------------------------------------------------------

CAboutDlg::CAboutDlg() {
    m_template = Template("System Version Information", 360, 150);
}

pal::BOOL CAboutDlg::OnInitDialog() {
    about_ = std::make_unique<pal::CStatic>();
    about_->Create("Quillbarrow Main  Version 1.0\r\nCopyright (C) Quillbarrow",
                   pal::WS_CHILD | pal::WS_VISIBLE, {20, 20, 340, 80}, this);
    ok_.Create("OK", {270, 100, 340, 128}, this, pal::IDOK);
    pal::FitClientToChildren(*this, 16);
    Centre(*this);
    return pal::TRUE;
}

}  // namespace qbmain
