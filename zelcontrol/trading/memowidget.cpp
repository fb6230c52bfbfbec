// The memo widget.

#include "memowidget.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

#include "../controls/controls.h"
#include "../controls/datepicker.h"
#include "../controls/memdc.h"
#include "../controls/skinbutton.h"
#include "codeeditor.h"
#include "pal/controls.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "rolbase/rolbase.h"
#include "tradingdata.h"
#include "zelLang/zelLang.h"
#include "zelcore/zelcore.h"
#include "zeldata/codetable.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"

using namespace zelcontrol::trading;

namespace {

// Shows one memo in a small frameless pop-up that stays on top, lets the user edit it and writes
// it back through the memo service. memoCode and memoDate are the key under which LoadMemo reads
// and SaveMemo writes. Creation sets the key, builds the controls and loads the text; a change of
// code saves under the old code before it loads the new one, and closing saves only if saveOnClose
// is 1. Notices of the text field, the code field and the service arrive in WindowProc. hovered,
// hoverLock and hoverTimer together decide when the buttons and fields around the text are shown.
constexpr pal::UINT kEditorNotify = 0x658;
constexpr pal::UINT kEditorCodeChanged = 0x659;
constexpr std::uint64_t kStockKind = zeldata::CT_TI_STOCK;
constexpr pal::COLORREF kGrey = 0xB1B1B1;
constexpr pal::UINT kNcRButtonDown = 0x00A4;

struct Colours {
    pal::COLORREF frame, body;
};
// Indexed by the memo's colour index; ClampIndex holds the same bound of 6 and must change with
// this table.
constexpr Colours kColours[6] = {
    {pal::RGB(201, 236, 248), pal::RGB(217, 243, 251)}, {pal::RGB(197, 247, 193), pal::RGB(210, 255, 204)},
    {pal::RGB(241, 195, 241), pal::RGB(246, 211, 246)}, {pal::RGB(212, 205, 243), pal::RGB(222, 218, 254)},
    {pal::RGB(245, 245, 245), pal::RGB(255, 255, 255)}, {pal::RGB(248, 247, 182), pal::RGB(254, 254, 204)},
};

// An index out of range gives the last pair, not the nearest: -1 and 6 both become 5, the
// constructor's default too.
int ClampIndex(int index) {
    return index >= 0 && index < 6 ? index : 5;
}

std::string TodayText() {
    return Today();
}

// Checks the form only: "00000000" passes, which is why LoadMemo also tests the number for 0.
bool IsEightDigits(const std::string& s) {
    if (s.size() != 8) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// A null service is allowed: Service() then uses the process's memo service. Transparency and
// colour index are kept in the text field object, which serves as the widget's store for both.
CCexMemoWidget::CCexMemoWidget(ICexMemoMgr* service) : m_service(service) {
    m_text.transparency = 0;
    m_text.colorIndex = 5;
}

// The window goes first, because OnDestroy may still save the memo and uses the code field; only
// then is the field's reference released.
CCexMemoWidget::~CCexMemoWidget() {
    if (IsWindow()) DestroyWindow();
    if (m_code != nullptr) m_code->GetUnknown()->Release();
}

ICexMemoMgr& CCexMemoWidget::Service() const {
    return m_service != nullptr ? *m_service : *zelGetMemoMgr();
}

pal::COLORREF CCexMemoWidget::FrameColor(int index) {
    return kColours[ClampIndex(index)].frame;
}
pal::COLORREF CCexMemoWidget::BodyColor(int index) {
    return kColours[ClampIndex(index)].body;
}

// Accepts only the eight-character form: "20240315" gives "2024/03/15". A date that already has
// slashes is ten characters long and comes out as zeros.
std::string CCexMemoWidget::LabelDate(const std::string& date) {
    if (date == "00000000" || date == "0000/00/00" || date.size() != 8) return "0000/00/00";
    return date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + date.substr(6, 2);
}

// Leaves memoDate empty, so LoadMemo looks for the code's latest memo.
pal::BOOL CCexMemoWidget::CreateWidget(const char* code, int x, int y, int width, int height,
                                       std::uint8_t transparency, int colorIndex) {
    return Make(code, x, y, width, height, transparency, colorIndex);
}

pal::BOOL CCexMemoWidget::CreateWidgetForDate(const char* code, const char* date, int x, int y, int width,
                                              int height, std::uint8_t transparency, int colorIndex) {
    // Set before Make, since OnCreate runs inside it and already loads the memo of this day.
    memoDate = date != nullptr ? date : "";
    openedDate = memoDate;
    return Make(code, x, y, width, height, transparency, colorIndex);
}

pal::BOOL CCexMemoWidget::Make(const char* code, int x, int y, int width, int height,
                               std::uint8_t transparency, int colorIndex) {
    // Code, transparency and colour must be in place before CreateEx, because OnCreate reads them.
    memoCode = code != nullptr ? code : "";
    m_text.transparency = transparency;
    m_text.colorIndex = ClampIndex(colorIndex);
    const char* cls = pal::AfxRegisterWndClass(pal::CS_HREDRAW | pal::CS_VREDRAW,
                                               pal::LoadCursor(nullptr, pal::IDC_ARROW), nullptr, nullptr);
    return CreateEx(pal::WS_EX_TOPMOST | pal::WS_EX_TOOLWINDOW, cls, "",
                    pal::WS_POPUP | pal::WS_VISIBLE | pal::WS_CLIPCHILDREN,
                    pal::RECT{x, y, x + width, y + height}, nullptr, 0);
}

// Builds the controls with empty rectangles, since OnSize places them, and then settles the code,
// loads the memo and applies the transparency. Returning -1 makes the creation fail.
int CCexMemoWidget::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    setMinimumSize(kMinWidth, kMinHeight);
    titleColor = zelGetColor2(2, 1);
    const pal::RECT none{0, 0, 0, 0};
    const int index = m_text.colorIndex;
    m_text.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_VSCROLL | pal::WS_TABSTOP | pal::ES_MULTILINE |
                      pal::ES_WANTRETURN | pal::ES_AUTOVSCROLL,
                  none, this, kText);
    m_text.SetBackColor(RgbMakePimColor(BodyColor(index)));
    // The note keeps its light colours in either look; its text takes the title's colour, since the
    // dark look's window text, light, would all but vanish on it.
    pal::CHARFORMAT text_format;
    text_format.dwMask = pal::CFM_COLOR;
    text_format.crTextColor = titleColor;
    m_text.SetDefaultCharFormat(text_format);
    if (pal::CFont* font = zelGetCFont(4)) m_text.SetFont(font, pal::FALSE);
    // Limits what the user can enter to 512 characters.
    m_text.SendMessage(pal::EM_EXLIMITTEXT, 0, 512);

    struct Spec {
        pal::UINT id;
        const char* text;
        int icon;
    };
    // The order matters: OnSize and ApplyColour address the buttons by position, 0 and 1 being the
    // icons in the title band, 2 and 3 the text buttons at the bottom.
    const Spec specs[4] = {
        {kNewMemo, "", 15}, {kClose, "", 11}, {kConfirm, "Confirm", 0}, {kCancel, "Cancel", 0}};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = std::make_unique<CButtonEx>();
        CButtonEx& b = *m_buttons[i];
        b.Create(specs[i].text[0] != '\0' ? EXLC(specs[i].text) : "", pal::WS_CHILD | pal::WS_VISIBLE, none,
                 this, specs[i].id);
        if (specs[i].icon != 0) {
            b.SetIcon(specs[i].icon);
            b.SetBackColor(RgbMakePimColor(FrameColor(index)));
        } else {
            if (pal::CFont* font = zelGetCFont(4)) b.SetFont(font, pal::FALSE);
            b.SetFaceStyle(15);
        }
    }
    // The code field is a separate component and may be unavailable. m_code then stays null and
    // the widget works without it, so each use of m_code tests it first.
    if (zelcore::IZelUnknown* unknown = zelCreateObject(531)) {
        void* main = nullptr;
        if (unknown->QueryInterface(zelcontrol::IID_Main, &main) == pal::S_OK && main != nullptr) {
            m_code = static_cast<zelcontrol::IZelCodeEditor*>(main);
            // If this fails, m_code is still held, so OnSize and OnDestroy also test its container
            // before they use it.
            if (m_code->Create(&none, m_hWnd, kCode, 1, 1)) {
                m_code->SetFont(zelGetCFont(4), pal::FALSE);
                m_code->SetKeepColors(pal::TRUE);
                m_code->SetBackColor(BodyColor(index));
                m_code->SetUseSystemColors(pal::TRUE);
            }
        } else {
            // Without the interface nobody keeps the object, so it is given back here.
            unknown->Release();
        }
    }
    m_label = std::make_unique<CLabelEx>();
    m_label->Create("", pal::WS_CHILD | pal::WS_VISIBLE, none, this, 0xFFFF);
    m_label->SetOwnerDraw(pal::TRUE);
    m_label->SetForeColor(RgbMakePimColor(zelGetColor2(2, 1)));
    m_label->SetBackColor(RgbMakePimColor(BodyColor(index)));
    m_label->SetBorderColor(RgbMakePimColor(BodyColor(index)));
    ShowDate(LabelDate(memoDate));
    m_date = std::make_unique<CComboPopupEx>();
    // Created hidden; the label lies at the same place and shows the date. The picker holds the
    // day that TakeDateFromField reads.
    m_date->Create(nullptr, "", pal::WS_CHILD, none, this, kDate);
    m_date->SetDateText(memoDate.c_str());

    Service().RegisterWindow(m_hWnd);
    apc_RegisterPopup(m_hWnd, 0, 1);
    // The code comes from the caller, else from the field, else it is kNoCode, so memoCode is not
    // left empty for the lookups below.
    if (memoCode.empty() && m_code != nullptr) memoCode = FieldCode();
    if (memoCode.empty()) memoCode = kNoCode;
    // memoCode is settled before this call: a change notice raised by it finds the same code, and
    // OnCodeChanged does nothing.
    if (m_code != nullptr) m_code->SetCode(memoCode.c_str(), 18);
    LookUpName();
    LoadMemo();
    ApplyTransparency(m_text.transparency);
    // Posted, so the focus is handled after the creation has finished.
    PostMessage(pal::WM_SETFOCUS);
    return 0;
}

// Places everything from the client size. At 300 by 200 the text gets 290 by 125 at (5, 30),
// Confirm starts at (185, 170) and Cancel at (235, 170).
void CCexMemoWidget::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    // Size messages also come during creation, before the children exist.
    if (!m_text.IsWindow()) return;
    const int r = cx, b = cy;
    m_text.MoveWindow(5, 30, r - 10, b - 75);
    if (m_buttons[0]) m_buttons[0]->MoveWindow(5, 7, 16, 16);
    if (m_buttons[1]) m_buttons[1]->MoveWindow(r - 21, 7, 16, 16);
    if (m_buttons[2]) m_buttons[2]->MoveWindow(r - 115, b - 30, 50, 25);
    if (m_buttons[3]) m_buttons[3]->MoveWindow(r - 65, b - 30, 50, 25);
    if (m_code != nullptr && m_code->GetContainer() != nullptr) {
        // The first move gives the field its height, so the fitted width is asked for a field
        // already 25 high.
        m_code->MoveWindow(5, b - 30, 1, 25);
        m_code->MoveWindow(5, b - 30, m_code->GetFittedWidth(), 25);
    }
    if (m_date) m_date->MoveWindow(r - 85, b - 50, 80, 25);
    if (m_label) m_label->MoveWindow(r - 85, b - 50, 80, 25);
    const int grip = pal::GetSystemMetrics(pal::SM_CXVSCROLL);
    // The square that HitTestClient answers as the resize corner, as wide as a vertical scroll
    // bar.
    gripRect = pal::RECT{r - grip, b - grip, r, b};
    // A plain size of a window that is not visible yet is not reported, so the service does not
    // take it for the user's choice. The rectangle is in screen coordinates.
    if (type != 0 || IsWindowVisible()) {
        pal::RECT rc;
        GetWindowRect(&rc);
        Service().SetWidgetRect(this, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }
}

void CCexMemoWidget::OnMove(int x, int y) {
    pal::CWnd::OnMove(x, y);
    pal::RECT rc;
    GetWindowRect(&rc);
    // Moves during creation, before the text field exists, are not reported to the service.
    if (m_text.IsWindow())
        Service().SetWidgetRect(this, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

pal::BOOL CCexMemoWidget::OnEraseBkgnd(pal::CDC*) {
    // Claims the background as erased: OnPaint fills the whole client area from a memory bitmap,
    // and erasing first would flicker.
    return pal::TRUE;
}

void CCexMemoWidget::OnPaint() {
    pal::CPaintDC paint(this);
    pal::RECT rc;
    GetClientRect(&rc);
    zelcontrol::CMemDC dc(&paint);
    const int index = m_text.colorIndex;
    const pal::RECT band{0, 0, rc.right, kTitleHeight};
    const pal::RECT body{0, kTitleHeight, rc.right, rc.bottom};
    pal::CBrush frame(FrameColor(index)), bodyBrush(BodyColor(index));
    dc.FillRect(&band, &frame);
    dc.FillRect(&body, &bodyBrush);
    pal::CPen grey(pal::PS_SOLID, 1, kGrey);
    pal::CPen* old = dc.SelectObject(&grey);
    // The line starts and ends at the bottom left corner, because LineTo leaves out its end point.
    // At 300 by 200 it runs through (0, 199), (0, 0), (299, 0) and (299, 199).
    dc.MoveTo(0, rc.bottom - 1);
    dc.LineTo(0, 0);
    dc.LineTo(rc.right - 1, 0);
    dc.LineTo(rc.right - 1, rc.bottom - 1);
    dc.LineTo(0, rc.bottom - 1);
    // The old pen goes back before the grey one is destroyed at the end of the function.
    dc.SelectObject(old);
    pal::CFont* font = zelGetCFont(4);
    pal::CFont* oldFont = font != nullptr ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(titleColor);
    // The title runs between the two icon buttons: the left one covers 5 to 21, and the right one
    // starts 21 from the edge.
    pal::RECT title{26, 0, rc.right - 21, kTitleHeight};
    dc.DrawText(memoCode.c_str(), -1, &title,
                pal::DT_SINGLELINE | pal::DT_VCENTER | pal::DT_END_ELLIPSIS | pal::DT_NOPREFIX);
    if (oldFont != nullptr) dc.SelectObject(oldFont);
    // The grip: six dots in a triangle, the corner dot 4 pixels inside the border.
    const int cx = rc.right - 1 - 4 - 2, cy = rc.bottom - 1 - 4 - 2;
    const int dots[6][2] = {{0, 0}, {-4, 0}, {-8, 0}, {0, -4}, {-4, -4}, {0, -8}};
    pal::CBrush dot(0x81756F), light(0xC4C4C4);
    for (const auto& d : dots) {
        // The light square lies one pixel up and to the left and is drawn first. The dark square
        // covers one of its four pixels, leaving a light edge at the top and left.
        const pal::RECT hi{cx + d[0] - 1, cy + d[1] - 1, cx + d[0] + 1, cy + d[1] + 1};
        const pal::RECT dr{cx + d[0], cy + d[1], cx + d[0] + 2, cy + d[1] + 2};
        dc.FillRect(&hi, &light);
        dc.FillRect(&dr, &dot);
    }
}

// The first match wins, so corners come before edges and edges before the title band: in a window
// 300 wide, (299, 0) is the top right corner although it also lies on the top edge. The upper
// bounds are exclusive.
int CCexMemoWidget::HitTestClient(pal::POINT p) const {
    pal::RECT rc;
    GetClientRect(&rc);
    const int r = rc.right, b = rc.bottom;
    auto in = [&p](int l, int t, int rr, int bb) { return p.x >= l && p.x < rr && p.y >= t && p.y < bb; };
    if (in(r - 5, b - 5, r, b) || in(gripRect.left, gripRect.top, gripRect.right, gripRect.bottom))
        return pal::HTBOTTOMRIGHT;
    if (in(0, b - 2, 2, b)) return pal::HTBOTTOMLEFT;
    if (in(r - 2, 0, r, 2)) return pal::HTTOPRIGHT;
    if (in(0, 0, 2, 2)) return pal::HTTOPLEFT;
    if (in(0, 0, r, 2)) return pal::HTTOP;
    if (in(0, b - 2, r, b)) return pal::HTBOTTOM;
    if (in(0, 0, 2, b)) return pal::HTLEFT;
    if (in(r - 2, 0, r, b)) return pal::HTRIGHT;
    // Answering "caption" for the band lets the system move the frameless window. It also makes
    // mouse moves there non-client moves, which arrive in OnNcMouseMove.
    if (in(0, 0, r, kTitleHeight)) return pal::HTCAPTION;
    return pal::HTCLIENT;
}

pal::LRESULT CCexMemoWidget::OnNcHitTest(pal::CPoint screen_point) {
    const pal::LRESULT base = pal::CWnd::OnNcHitTest(screen_point);
    if (base != pal::HTCLIENT) return base;
    pal::POINT p{screen_point.x, screen_point.y};
    ScreenToClient(&p);
    const int hit = HitTestClient(p);
    // On the resize borders the controls are hidden, unless the text has the focus and hoverLock
    // keeps them.
    if (hit != pal::HTCLIENT && hit != pal::HTCAPTION && hoverLock == 0) SetHovered(false);
    return hit;
}

// 0 means opaque and takes the layered style away, with a full redraw of the window and its
// children. Otherwise the alpha of 0 to 255 is scaled to 0 to 1: 128 gives about 0.5.
void CCexMemoWidget::ApplyTransparency(int percent) {
    // Layered-window alpha becomes the window's opacity.
    if (percent != 0) {
        ModifyStyleEx(0, pal::WS_EX_LAYERED);
        setWindowOpacity(MemoAlpha(percent) / 255.0);
    } else {
        ModifyStyleEx(pal::WS_EX_LAYERED, 0);
        setWindowOpacity(1.0);
        RedrawWindow(nullptr, nullptr,
                     pal::RDW_ERASE | pal::RDW_INVALIDATE | pal::RDW_FRAME | pal::RDW_ALLCHILDREN);
    }
}

void CCexMemoWidget::ShowDate(const std::string& labelText) {
    if (m_label) m_label->SetText(labelText == "----------" ? "0000/00/00" : labelText.c_str());
}

// Shows or hides all controls but the text. The early return matters, since mouse moves and timer
// ticks call this repeatedly and would otherwise repaint each time.
void CCexMemoWidget::SetHovered(bool on) {
    if (hovered == on) return;
    hovered = on;
    const int show = on ? pal::SW_SHOW : pal::SW_HIDE;
    for (auto& b : m_buttons)
        if (b) b->ShowWindow(show);
    if (m_code != nullptr) m_code->Show(show);
    if (m_label) {
        m_label->ShowWindow(show);
        // The label keeps one form (YYYY/MM/DD) whatever shows it, rather than switching to the
        // picker's DD/MM/YYYY after the first hover.
        if (m_date) ShowDate(LabelDate(m_date->GetDateText()));
    }
    pal::RECT band{0, 0, 0, kTitleHeight};
    GetClientRect(&band);
    // Narrows the client rectangle to the title band, so the text below is not repainted.
    band.bottom = kTitleHeight;
    InvalidateRect(&band, pal::FALSE);
}

// Asks for the cursor's position itself, because a timer tick brings none. Id 1 stands for the
// lowest 40 pixels, another id for the title band: with top 100 and bottom 300, id 1 covers 260 to
// 299 in screen coordinates.
bool CCexMemoWidget::HoverTest(pal::UINT_PTR id) const {
    pal::POINT p{};
    pal::GetCursorPos(&p);
    pal::RECT rc;
    GetWindowRect(&rc);
    if (p.x < rc.left || p.x >= rc.right) return false;
    if (id == 1) return p.y >= rc.bottom - 40 && p.y < rc.bottom;
    return p.y >= rc.top && p.y < rc.top + kTitleHeight;
}

// Mouse messages stop once the pointer leaves the window, so a timer keeps checking from here on.
// While one is running no second is started, whichever strip it checks.
void CCexMemoWidget::RestartHover(pal::UINT_PTR id) {
    if (HoverTest(id) || hoverLock != 0) {
        SetHovered(true);
        if (hoverTimer == 0) hoverTimer = static_cast<int>(SetTimer(id, 500));
    } else {
        SetHovered(false);
        if (hoverTimer != 0) KillTimer(static_cast<pal::UINT_PTR>(hoverTimer));
        hoverTimer = 0;
    }
}

void CCexMemoWidget::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    // With the text focused the controls are already shown, and a mouse move must not hide them.
    if (hoverLock == 0) RestartHover(1);
    pal::CWnd::OnMouseMove(flags, point);
}

void CCexMemoWidget::OnNcMouseMove(pal::UINT hit, pal::CPoint screen_point) {
    if (hit == pal::HTCAPTION) RestartHover(2);
    pal::CWnd::OnNcMouseMove(hit, screen_point);
}

void CCexMemoWidget::OnTimer(pal::UINT_PTR id) {
    if (id != 1 && id != 2) {
        pal::CWnd::OnTimer(id);
        return;
    }
    // While the lock is on, the timer keeps running and the controls stay. Once the text loses the
    // focus, the next tick, at most half a second later, hides them if the pointer is outside the
    // strip.
    if (HoverTest(id) || hoverLock != 0) {
        SetHovered(true);
    } else {
        SetHovered(false);
        KillTimer(id);
        hoverTimer = 0;
    }
}

// Passes the focus on to the text, with the caret behind the last character and nothing selected.
void CCexMemoWidget::OnSetFocus(pal::CWnd*) {
    if (!m_text.IsWindow()) return;
    m_text.SetFocus();
    const long end = static_cast<long>(m_text.GetWindowTextLength());
    m_text.SetSel(end, end);
}

void CCexMemoWidget::OnKillFocus(pal::CWnd* new_focus) {
    pal::CWnd::OnKillFocus(new_focus);
    // Focus that moves to one of the widget's own controls keeps them visible; hiding them would
    // take away the button just clicked. With a null window nothing changes.
    if (new_focus != nullptr && new_focus != this && !IsChild(new_focus)) SetHovered(false);
}

void CCexMemoWidget::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    if (m_code != nullptr) m_code->SetFocusSect(1);
    pal::CWnd::OnLButtonDown(flags, point);
}

void CCexMemoWidget::OnRButtonDown(pal::UINT flags, pal::CPoint point) {
    pal::POINT p{point.x, point.y};
    ClientToScreen(&p);
    // The menu expects screen coordinates, hence the conversion. It is the text field's own menu,
    // also for clicks beside the text.
    m_text.ShowContextMenu(this, 0, p.x, p.y);
    pal::CWnd::OnRButtonDown(flags, point);
}

// The stock table is asked first, and the first table that knows the code ends the search, even if
// it has no name for it. An unknown code leaves codeName empty. The band is repainted because it
// shows memoCode, which the callers may just have changed.
void CCexMemoWidget::LookUpName() {
    codeName.clear();
    for (unsigned id : {zeldata::CT_TI_STOCK, zeldata::CT_TI_ELW}) {
        if (Tables().Find(id, memoCode.c_str()) == nullptr) continue;
        if (const char* name = Tables().Name(id, memoCode.c_str())) codeName = name;
        break;
    }
    pal::RECT band;
    GetClientRect(&band);
    band.bottom = kTitleHeight;
    InvalidateRect(&band, pal::FALSE);
}

// Brings all line ends to "\n": "a\r\nb\rc" becomes "a\nb\nc". Without this SaveMemo would find a
// difference in a memo the user never touched and would save it needlessly.
std::string CCexMemoWidget::MemoText() const {
    std::string text = m_text.GetWindowText();
    // The field ends its paragraphs in "\r"; the store joins lines with "\n".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void CCexMemoWidget::SetMemoText(const std::string& cp949) {
    m_text.SetWindowText(cp949);
}

// With a day set, loads that day's memo. Otherwise it takes the code's latest memo and its day, or
// today if there is none, so memoDate names a day afterwards. After a change of code the day is
// kept, and the new code's memo of that same day is loaded.
void CCexMemoWidget::LoadMemo() {
    std::string text;
    const long day = std::atol(memoDate.c_str());
    if (IsEightDigits(memoDate) && day != 0) {
        // GetMemo takes no day and reads the service's current one, so the day must be set first.
        Service().SetCurrentDate(memoDate.c_str());
        Service().GetMemo(kStockKind, memoCode.c_str(), &text);
    } else {
        std::string latest;
        Service().GetLatestMemo(kStockKind, memoCode.c_str(), &text, &latest);
        memoDate = latest.empty() ? TodayText() : latest;
        ShowDate(LabelDate(memoDate));
        if (m_date) m_date->SetDateText(memoDate.c_str());
    }
    // One encoding: the store's CP949 goes into the field as it is and comes back the same way.
    SetMemoText(text);
}

// Has to run before SaveMemo, which stores under memoDate; OnDestroy and OnCodeChanged keep this
// order.
void CCexMemoWidget::TakeDateFromField() {
    if (!m_date) return;
    const std::string shown = m_date->GetDateText();
    // A field left without a whole date keeps the memo's day: "00000000" would store the text
    // under no day at all.
    if (IsEightDigits(shown)) memoDate = shown;
}

// Stores the text under the current code, and only if it differs from the store. A target0 that
// differs from memoCode names the code the widget is about to change to; an empty one means the
// code stays.
void CCexMemoWidget::SaveMemo(const std::string& target0) {
    if (memoCode.empty()) return;
    const std::string target = target0.empty() ? memoCode : target0;
    std::string text = MemoText();
    ICexMemoMgr& service = Service();
    // Sets the service's current memo before GetMemo, which is given only the code.
    service.SetCurrentMemo(memoCode.c_str(), memoDate.c_str());
    std::string stored;
    const int had = service.GetMemo(kStockKind, memoCode.c_str(), &stored);
    if (text != stored) {
        int ok = 0;
        // Emptying a stored memo is treated as deleting it and asks for that confirmation instead.
        if (text.empty()) {
            ok = service.DeleteMemoConfirm(kStockKind, memoCode.c_str(), codeName.c_str(), m_hWnd);
        } else {
            // The last argument tells whether the memo is new: 0 when the store already had one, 1
            // when not.
            ok = service.ModifyMemoConfirm(kStockKind, memoCode.c_str(), memoDate.c_str(), &text, m_hWnd,
                                           target.c_str(), codeName.c_str(), had == 1 ? 0 : 1);
            if (ok != 0) openedDate = memoDate;
        }
        // A refusal, or a failure, puts the stored text back, so that the widget shows what is
        // really kept.
        if (ok == 0 && m_text.IsWindow()) {
            SetMemoText(stored);
            const long end = static_cast<long>(m_text.GetWindowTextLength());
            m_text.SetSel(end, end);
        }
    }
    // Runs even if the text was unchanged or the save refused, since the widget moves to the new
    // code in either case. memoCode itself is changed by OnCodeChanged afterwards.
    if (target != memoCode) service.ChangeWidgetCode(memoCode.c_str(), target.c_str(), m_hWnd);
}

// Saves first, because the text and the date are read from child windows that are destroyed
// further down. The store is written to its file only after SaveMemo has updated it.
void CCexMemoWidget::OnDestroy() {
    if (saveOnClose == 1) {
        TakeDateFromField();
        SaveMemo({});
        Service().SaveMemoFile(kStockKind);
    }
    KillTimer(1);
    KillTimer(2);
    hoverTimer = 0;
    if (m_code != nullptr && m_code->GetContainer() != nullptr && m_code->GetContainer()->IsWindow())
        m_code->GetContainer()->DestroyWindow();
    for (auto& b : m_buttons)
        if (b && b->IsWindow()) b->DestroyWindow();
    if (m_label && m_label->IsWindow()) m_label->DestroyWindow();
    if (m_date && m_date->IsWindow()) m_date->DestroyWindow();
    if (m_text.IsWindow()) m_text.DestroyWindow();
    pal::CWnd::OnDestroy();
}

CButtonEx* CCexMemoWidget::Button(pal::UINT id) const {
    for (const auto& b : m_buttons)
        if (b && static_cast<pal::UINT>(b->GetDlgCtrlID()) == id) return b.get();
    return nullptr;
}

pal::BOOL CCexMemoWidget::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (pal::LOWORD(static_cast<pal::DWORD>(wParam))) {
        case kNewMemo:
            Service().OpenMemoWidgetOfDate(1, "", TodayText().c_str(), m_hWnd, -1, -1, -1, -1);
            return pal::TRUE;
        case kClose:
        case kConfirm:
            // saveOnClose must be set before RemoveWidget, since OnDestroy reads it when the
            // window goes. Closing by the icon saves just as Confirm does.
            saveOnClose = 1;
            // This may end the widget, so nothing of it is used after the call.
            Service().RemoveWidget(this);
            return pal::TRUE;
        case kCancel:
            saveOnClose = 0;
            Service().RemoveWidget(this);
            return pal::TRUE;
        default:
            return pal::CWnd::OnCommand(wParam, lParam);
    }
}

void CCexMemoWidget::ApplyColour() {
    const int index = m_text.colorIndex;
    // Only the two icon buttons take the band's colour; the text buttons keep their face style.
    for (int i = 0; i < 2; ++i)
        if (m_buttons[i]) m_buttons[i]->SetBackColor(RgbMakePimColor(FrameColor(index)));
    m_text.SetBackColor(RgbMakePimColor(BodyColor(index)));
    if (m_code != nullptr) m_code->SetBackColor(BodyColor(index));
    if (m_label) {
        m_label->SetBackColor(RgbMakePimColor(BodyColor(index)));
        m_label->SetBorderColor(RgbMakePimColor(BodyColor(index)));
    }
    if (m_date) m_date->SetBackColor(RgbMakePimColor(BodyColor(index)));
    RedrawWindow(nullptr, nullptr,
                 pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME | pal::RDW_ALLCHILDREN);
}

// The text field has already changed its own transparency or colour index when the notice arrives;
// what remains is to show the new value and report it to the service.
void CCexMemoWidget::OnTextNotice(int event, pal::LPARAM) {
    TakeDateFromField();
    switch (event) {
        case kMemoEditFocusLost:
            // Only releases the lock. Hiding is left to the timer, so the controls stay while the
            // pointer is still over them.
            hoverLock = 0;
            return;
        case kMemoEditFocusGained:
            hoverLock = 1;
            SetHovered(true);
            return;
        case kMemoEditTransparency:
            ApplyTransparency(m_text.transparency);
            Service().SetWidgetInfo(memoCode.c_str(), m_hWnd, m_text.transparency, m_text.colorIndex);
            return;
        case kMemoEditColour:
            ApplyColour();
            Service().SetWidgetInfo(memoCode.c_str(), m_hWnd, m_text.transparency, m_text.colorIndex);
            return;
        case kMemoEditSaveDefault: {
            if (pal::MessageBox(m_hWnd,
                                EXLC("Do you want to save the current memo settings as the default memo "
                                     "settings?"),
                                EXLC("Save Preferences"), pal::MB_YESNO | pal::MB_ICONQUESTION) != pal::IDYES)
                return;
            pal::RECT rc;
            GetWindowRect(&rc);
            // Size, transparency and colour become the defaults; the position is not passed on.
            MemoWidgetInfo info;
            info.width = rc.right - rc.left;
            info.height = rc.bottom - rc.top;
            info.alpha = m_text.transparency;
            info.colorindex = m_text.colorIndex;
            Service().SetDefaultWidgetInfo(info);
            return;
        }
        case kMemoEditLoadDefault: {
            if (pal::MessageBox(
                    m_hWnd,
                    EXLC("Are you sure you want to change the current memo settings to the default "
                         "memo settings?"),
                    EXLC("Change to default settings"), pal::MB_YESNO | pal::MB_ICONQUESTION) != pal::IDYES)
                return;
            const MemoWidgetInfo* info = Service().GetDefaultWidgetInfo();
            // Without stored defaults the widget stays as it is.
            if (info == nullptr) return;
            m_text.transparency = info->alpha;
            // The stored index is clamped before use, as it is when a widget is created.
            m_text.colorIndex = ClampIndex(info->colorindex);
            ApplyTransparency(m_text.transparency);
            ApplyColour();
            Service().SetWidgetInfo(memoCode.c_str(), m_hWnd, m_text.transparency, m_text.colorIndex);
            pal::RECT rc;
            GetWindowRect(&rc);
            SetWindowPos(nullptr, 0, 0, info->width, info->height, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
            // The resize does not move the window, so the corner read before it is still right;
            // the size comes from the defaults.
            Service().SetWidgetRect(this, rc.left, rc.top, info->width, info->height);
            return;
        }
        default:
            return;
    }
}

// The code the field shows (its accepted code, else the text of its code section).
std::string CCexMemoWidget::FieldCode() const {
    if (m_code == nullptr) return memoCode;
    const char* code = m_code->GetCode();
    if (code != nullptr && *code != '\0') return code;
    const char* text = m_code->GetText(1);
    return text != nullptr ? text : "";
}

void CCexMemoWidget::OnCodeChanged() {
    if (m_code == nullptr) return;
    const std::string code = FieldCode();
    // An empty code, or the one already shown, is ignored, so a repeated notice neither saves nor
    // reloads.
    if (code.empty() || code == memoCode) return;
    TakeDateFromField();
    // The order protects the text: it is saved while memoCode still names the old code, and only
    // then do the name and the memo of the new code replace it. Switched earlier, the old text
    // would be stored under the new code.
    SaveMemo(code);
    memoCode = code;
    LookUpName();
    LoadMemo();
}

pal::LRESULT CCexMemoWidget::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == WM_MEMOEDIT_NOTIFY && pal::LOWORD(static_cast<pal::DWORD>(wParam)) == kText) {
        OnTextNotice(static_cast<int>(pal::HIWORD(static_cast<pal::DWORD>(wParam))), lParam);
        return 0;
    }
    if (message == kEditorNotify && pal::HIWORD(static_cast<pal::DWORD>(wParam)) == kEditorCodeChanged) {
        OnCodeChanged();
        return 0;
    }
    if (message == WM_CEXMEMO_CHANGED) {
        // Both parameters are pointers to text read during the call, so this message must be sent,
        // not posted.
        const char* code = reinterpret_cast<const char*>(wParam);
        const char* day = reinterpret_cast<const char*>(lParam);
        const std::string field =
            m_code != nullptr && m_code->GetCode() != nullptr ? m_code->GetCode() : memoCode;
        // Reloads only if both code and day are this widget's, since a reload replaces text that
        // has not been saved yet.
        if (code != nullptr && day != nullptr && field == code && memoDate == day) LoadMemo();
        return 0;
    }
    if (message == pal::WM_SYSCOLORCHANGE) {
        // Sent with a reload of the code tables too: the code's name may have changed.
        LookUpName();
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
    if (message == kNcRButtonDown) {
        // Here the coordinates are already on the screen. The casts to short keep their sign: on a
        // monitor to the left of the main one, 0xFF9C means -100, not 65436.
        m_text.ShowContextMenu(this, 0, static_cast<short>(pal::LOWORD(static_cast<pal::DWORD>(lParam))),
                               static_cast<short>(pal::HIWORD(static_cast<pal::DWORD>(lParam))));
        return 0;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
