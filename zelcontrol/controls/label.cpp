// The label and the link label.

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <mutex>

#include "colors.h"
#include "controls.h"
#include "menu.h"
#include "pal/clipboard.h"
#include "pal/text.h"
#include "tooltip.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zelutil/zellog.h"

// Implements two static-text controls, a label with borders, theme colours, tooltip and copy menu,
// and a label that acts as a web link. CLabelEx draws itself: a change of text or border colour
// ends in RefreshLook, and the draw request comes back through DrawItem to Paint. CLinkLabelEx
// fills its background, lets the static draw the text and picks the text colour when the static
// asks for it. Its clicks go to the parent first and, if not handled there, to OpenLink. The
// opener behind OpenLink is shared by the process and guarded by a mutex.
ZELCONTROL_DEFINE_CLASS(CLabelEx)
ZELCONTROL_DEFINE_CLASS(CLinkLabelEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateLabel, 501, zelcontrol::ILabelEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateLinkLabel, 529, zelcontrol::ILinkLabelEx)

using pal::BOOL;
using pal::COLORREF;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace zelcontrol {

namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_LABEL{"zelcontrol", -1, nullptr};

std::mutex g_opener_mutex;
// While this is empty, DesktopOpen handles the links.
LinkOpener g_opener;

bool DesktopOpen(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(pal::FromCp949(url))));
}

}  // namespace

// The previous opener is returned so that the caller can put it back; an empty one restores the
// desktop's handling.
LinkOpener SetLinkOpener(LinkOpener opener) {
    std::lock_guard lock(g_opener_mutex);
    return std::exchange(g_opener, std::move(opener));
}

bool OpenLink(const std::string& url) {
    // The text is in code page 949 and is converted before parsing. Strict mode makes a malformed
    // address invalid instead of repairing it, and an address without a host is refused even if
    // its scheme fits.
    const QUrl parsed(QString::fromStdString(pal::FromCp949(url)), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != "http" && scheme != "https") || parsed.host().isEmpty()) {
        // Nothing but a web page is opened: no program, file or other scheme.
        ZLOG_WARN(ZELLOG_TAG_LABEL, "link refused (only http and https open): %s", url.c_str());
        return false;
    }
    // The opener is copied under the lock and called after it is released. An opener that calls
    // SetLinkOpener would otherwise lock the same mutex twice and hang.
    LinkOpener opener;
    {
        std::lock_guard lock(g_opener_mutex);
        opener = g_opener;
    }
    return opener ? opener(url) : DesktopOpen(url);
}

}  // namespace zelcontrol

// ---------------------------------------------------------------------------------------------
// CLabelEx

CLabelEx::CLabelEx()
    : m_crBack(RgbMakePimColor(zelGetColor2(1, 0))),
      m_crText(RgbMakePimColor(zelGetColor2(2, 0))),
      m_crBorder{RgbMakePimColor(zelGetColor2(22, 0)), RgbMakePimColor(zelGetColor2(22, 0)),
                 RgbMakePimColor(zelGetColor2(22, 0)), RgbMakePimColor(zelGetColor2(22, 0))} {}

// The window must go while the object is still a CLabelEx, or the OnDestroy below would not run
// and the tooltip control would keep its entry.
CLabelEx::~CLabelEx() {
    if (IsWindow()) DestroyWindow();
}

void CLabelEx::PreSubclassWindow() {
    // Windows asks the label to draw itself, and clicks notify.
    ModifyStyle(0, 0x10D);
    CStatic::PreSubclassWindow();
}

// With a window the repaint happens before this returns, because of RDW_UPDATENOW, so the caller
// must have stored the new state already.
void CLabelEx::RefreshLook() {
    if (IsWindow() && !m_bWindowless) {
        RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
    } else {
        RedrawWindowless();
    }
}

void CLabelEx::SetText(const char* text) {
    m_strText = text ? text : "";
    if (!m_bWindowless && IsWindow()) SetWindowText(m_strText);
    RefreshLook();
}

// With a window, its own text counts, since WM_SETTEXT can change it without SetText. The pointer
// leads into m_strText and may become invalid at the next GetText or SetText.
const char* CLabelEx::GetText() {
    if (!m_bWindowless && IsWindow()) m_strText = GetWindowText();
    return m_strText.c_str();
}

// Without a window only the text is kept; PreTranslateMessage hands it to the tip control on a
// later mouse move.
void CLabelEx::SetTooltip(const char* text, int flag) {
    m_strTooltip = text ? text : "";
    if (IsWindow()) zelcontrol::GetGlobalToolTipCtrl()->SetTooltip(this, m_strTooltip.c_str(), flag);
}

void CLabelEx::GetTooltip(std::string* text) {
    if (text) *text = m_strTooltip;
}

void CLabelEx::SetBorderColor(PimColor color) {
    for (PimColor& c : m_crBorder)
        c = color;
    RefreshLook();
}

// Zero lets Paint go on with the normal drawing; an override that returns another value has drawn
// the content itself, on the background already filled.
LRESULT CLabelEx::OnOwnerDraw(WPARAM, pal::HDC) {
    return 0;
}

LRESULT CLabelEx::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

// The first call only records the theme and changes no colour. Later a new theme replaces back,
// text and border colours, including any set by the caller, unless m_bKeepColors is set. That flag
// also leaves m_nLastTheme alone, so once it is cleared the next call catches up with a theme
// changed meanwhile.
void CLabelEx::ReloadThemeColors(bool first) {
    const int theme = mcfg_GetColorTheme();
    if (first) m_nLastTheme = theme;
    if (theme == m_nLastTheme || m_bKeepColors) return;
    m_nLastTheme = theme;
    m_crBack = RgbMakePimColor(m_nColorSet != 0 ? pal::GetSysColor(pal::COLOR_3DFACE) : zelGetColor2(1, 0));
    m_crText = TextRole(2, m_nColorSet);
    for (PimColor& c : m_crBorder)
        c = RgbMakePimColor(zelGetColor2(22, m_nColorSet));
}

void CLabelEx::Paint(pal::CDC* dc, RECT rc) {
    zelcontrol::CzelControlDraw* draw = zelcontrol::GetControlDraw();
    const COLORREF back = Rgb(m_crBack);
    draw->FillSolidRect(dc, back, rc);
    if (m_bOwnerDraw) {
        const WPARAM wParam = zelcontrol::MakeEventWParam(GetDlgCtrlID(), 0x86);
        if (OnOwnerDraw(wParam, dc->GetSafeHdc()) != 0) return;
    }
    COLORREF text = Rgb(m_crText);
    const COLORREF b[4] = {Rgb(m_crBorder[0]), Rgb(m_crBorder[1]), Rgb(m_crBorder[2]), Rgb(m_crBorder[3])};
    const bool equal = b[0] == b[1] && b[1] == b[2] && b[2] == b[3];
    const bool colour_style = m_nBorderStyle == 1 || m_nBorderStyle == 2;
    // A label without a window has no enabled state and is drawn as enabled. When disabled, a
    // border of style 1 or 2 is drawn only if its four colours are equal, and then in the disabled
    // colours; the other styles keep their border colour.
    if (IsWindow() && !IsWindowEnabled()) {
        text = zelGetColor2(30, m_nColorSet);
        if (colour_style && equal) {
            draw->FillSolidRect(dc, zelGetColor2(29, m_nColorSet), rc);
            const COLORREF frame = zelGetColor2(30, m_nColorSet);
            draw->DrawFourColorFrame(dc, &rc, zelGetColor2(1, m_nColorSet), frame, frame, frame, frame);
        } else if (!colour_style) {
            draw->DrawBorder(dc, m_nBorderStyle, &rc, b[0]);
        }
    } else if (m_nBorderStyle == 1) {
        draw->DrawFourColorFrame(dc, &rc, back, b[0], b[1], b[2], b[3]);
    } else if (m_nBorderStyle == 2) {
        draw->DrawFourColorFrame(dc, &rc, back, b[0], b[1], b[2], b[3]);
        draw->DrawFourColorFrame(dc, &rc, back, b[0], b[1], b[2], b[3]);
    } else {
        draw->DrawBorder(dc, m_nBorderStyle, &rc, b[0]);
    }
    pal::CFont* old_font = nullptr;
    if (IsWindow()) {
        if (pal::CFont* font = GetFont()) old_font = dc->SelectObject(font);
    }
    const UINT extra = (IsWindow() && (GetStyle() & pal::SS_NOPREFIX)) ? pal::DT_NOPREFIX : 0;
    draw->DrawMultiLineText(dc, m_nIndent, m_nPlacement, text, GetText(), extra, rc);
    // The DC belongs to the caller, so it gets its former font back.
    if (old_font) dc->SelectObject(old_font);
}

// The theme is checked at each draw, so a theme change shows with the next repaint and needs no
// message of its own.
void CLabelEx::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    ReloadThemeColors();
    if (pal::CDC* dc = pal::CDC::FromHandle(dis->hDC)) Paint(dc, dis->rcItem);
}

LRESULT CLabelEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base class goes first so that the new text or enabled state is in place when the repaint
    // reads it.
    const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
    if (message == pal::WM_SETTEXT) RefreshLook();
    if (message == pal::WM_ENABLE && IsWindow()) Invalidate(pal::TRUE);  // the disabled look
    return result;
}

BOOL CLabelEx::PreTranslateMessage(pal::MSG* msg) {
    if (msg->message == pal::WM_MOUSEMOVE && !m_strTooltip.empty()) {
        zelcontrol::IGlobalToolTipCtrl* tip = zelcontrol::GetGlobalToolTipCtrl();
        // The text is passed on before the event is relayed, so the tip that this move may bring
        // up shows the current one.
        tip->UpdateTipText(this, m_strTooltip.c_str());
        tip->RelayEvent(msg);
    }
    return CStatic::PreTranslateMessage(msg);
}

void CLabelEx::OnDestroy() {
    CStatic::OnDestroy();
    zelcontrol::GetGlobalToolTipCtrl()->RemoveTool(this);
}

void CLabelEx::OnRButtonDown(UINT flags, pal::CPoint point) {
    CStatic::OnRButtonDown(flags, point);
    if (!m_bCopyMenu) return;
    // The menu's loop runs timers: the label's owner may free it before the menu returns, and
    // then nothing of it is read.
    const QPointer<CLabelEx> self(this);
    const int command = TrackCopyMenu(point);
    // 100 is the id TrackCopyMenu gives its only item. The pointer is tested first because
    // CopyTextToClipboard uses the label.
    if (self && command == 100) CopyTextToClipboard();
}

// TPM_RETURNCMD makes the menu return the chosen id instead of sending a command. 0 means that
// nothing was chosen or the menu could not be made. The menu wants screen coordinates, hence the
// conversion.
int CLabelEx::TrackCopyMenu(pal::CPoint client_point) {
    CMenuEx menu;
    if (!menu.CreatePopupMenu()) return 0;
    menu.AppendItem(EXLC("Copy"), 0, 100);
    pal::POINT screen{client_point.x, client_point.y};
    ClientToScreen(&screen);
    return static_cast<int>(
        menu.TrackPopupMenu(pal::TPM_NONOTIFY | pal::TPM_RETURNCMD, screen.x, screen.y, this));
}

// Passing an owner lets a label without a window copy its text too; with 0 the label's own window
// is used. The block is filled before the clipboard is opened, so a failed allocation leaves the
// clipboard's content untouched.
void CLabelEx::CopyTextToClipboard(pal::HWND owner) {
    if (owner == 0) {
        if (!IsWindow()) return;  // no clipboard owner window
        owner = m_hWnd;
    }
    const std::string text = GetText();
    // The extra zeroed byte ends the string as CF_TEXT requires: "abc" takes 4 bytes.
    pal::HGLOBAL block = pal::GlobalAlloc(pal::GMEM_MOVEABLE | pal::GMEM_ZEROINIT, text.size() + 1);
    if (block == nullptr) return;
    if (char* bytes = static_cast<char*>(pal::GlobalLock(block))) {
        std::copy(text.begin(), text.end(), bytes);
        pal::GlobalUnlock(block);
    }
    if (!pal::OpenClipboard(owner)) {
        pal::GlobalFree(block);
        return;
    }
    pal::EmptyClipboard();
    // Once SetClipboardData succeeds the system owns the block and it must not be freed here; only
    // after a failure is it still ours.
    if (pal::SetClipboardData(pal::CF_TEXT, block) == nullptr) pal::GlobalFree(block);
    pal::CloseClipboard();
}

// ---------------------------------------------------------------------------------------------
// CLinkLabelEx

CLinkLabelEx::CLinkLabelEx()
    : m_hHand(pal::LoadCursor(nullptr, pal::IDC_HAND)),
      m_crBack(RgbMakePimColor(zelGetColor2(1, 0))),
      m_crLink(RgbMakePimColor(0xFF0000)),
      m_crVisited(RgbMakePimColor(0xFF00FF)),
      m_crHover(RgbMakePimColor(0x0000FF)) {}

// The window goes before the font because it may still be using m_font.
CLinkLabelEx::~CLinkLabelEx() {
    if (IsWindow()) DestroyWindow();
    m_font.DeleteObject();
}

void CLinkLabelEx::PreSubclassWindow() {
    // Left-aligned, click notifications on.
    ModifyStyle(0x0F, 0x100);
    CStatic::PreSubclassWindow();
}

// This returns the copy kept by SetText; unlike CLabelEx::GetText it does not ask the window.
std::string* CLinkLabelEx::GetText(std::string* text) {
    if (text) *text = m_strText;
    return text;
}

void CLinkLabelEx::SetText(const std::string& text) {
    m_strText = text;
    if (IsWindow()) SetWindowText(text);
}

std::string* CLinkLabelEx::GetUrl(std::string* url) {
    if (url) *url = m_strUrl;
    return url;
}

void CLinkLabelEx::CreateLinkFont(pal::CFont* font, pal::BYTE underline) {
    // The window's font is usually this very link font (the parent's font is copied into it), so
    // its LOGFONT is read before the old handle goes.
    pal::LOGFONT lf;
    pal::CFont* current = IsWindow() ? GetFont() : nullptr;
    const bool fromWindow =
        current != nullptr && current->GetSafeHandle() != nullptr && current->GetLogFont(&lf) != 0;
    font->DeleteObject();
    // Without a window, or if its font can't be read, a default font supplies the LOGFONT. In both
    // cases only the underline is then changed.
    if (!fromWindow) {
        pal::CFont base;
        base.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, pal::DEFAULT_CHARSET, 0, 0, 2 /*PROOF_QUALITY*/, 1,
                        "Kib Text");
        base.GetLogFont(&lf);
    }
    lf.lfUnderline = underline;
    font->CreateFontIndirect(&lf);
}

// SetFont sends WM_SETFONT, whose handler rebuilds m_font and calls this method again. With the
// guard off the handler leaves the font alone, which stops the recursion.
void CLinkLabelEx::ApplyLinkFont() {
    m_bFontGuard = pal::FALSE;
    SetFont(&m_font, pal::TRUE);
    m_bFontGuard = pal::TRUE;
}

// This also works before the window exists: WM_CREATE builds the font again from m_bUnderline.
void CLinkLabelEx::SetUnderline(BOOL underline) {
    m_bUnderline = underline;
    CreateLinkFont(&m_font, static_cast<pal::BYTE>(underline ? 1 : 0));
    if (IsWindow()) ApplyLinkFont();
}

void CLinkLabelEx::SetTextAlign(int align) {
    m_nAlign = align;
    if (IsWindow()) {
        // 0, 1 and 2 are SS_LEFT, SS_CENTER and SS_RIGHT. Any other value is stored but leaves the
        // style as it was.
        if (align >= 0 && align <= 2) ModifyStyle(0x03, static_cast<pal::DWORD>(align));
        RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
    }
}

LRESULT CLinkLabelEx::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

// Tests the pointer in screen coordinates against the width of the text, but the full height of
// the control. In a window from x = 100 to 300 with a text 80 wide, left alignment gives 100 to
// 180, centred 160 to 240 and right 220 to 300. The right and bottom edges don't count as inside.
bool CLinkLabelEx::CursorOverText() const {
    if (!IsWindow()) return false;
    RECT rc;
    GetWindowRect(&rc);
    pal::CClientDC dc(nullptr);
    pal::CFont* font = GetFont();
    pal::CFont* old = font ? dc.SelectObject(font) : nullptr;
    const int width = dc.GetTextExtent(GetWindowText()).cx;
    if (old) dc.SelectObject(old);
    switch (GetStyle() & 0x03) {
        case pal::SS_LEFT:
            rc.right = rc.left + width;
            break;
        case pal::SS_CENTER: {
            const int in = ((rc.right - rc.left) - width) / 2;
            rc.left += in;
            rc.right -= in;
            break;
        }
        case pal::SS_RIGHT:
            rc.left = rc.right - width;
            break;
        default:
            break;
    }
    pal::POINT p;
    pal::GetCursorPos(&p);
    return p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
}

LRESULT CLinkLabelEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
            // -1 means that creation failed, so there is no window to give a font to.
            if (result != -1) {
                CreateLinkFont(&m_font, static_cast<pal::BYTE>(m_bUnderline ? 1 : 0));
                ApplyLinkFont();
            }
            return result;
        }
        case pal::WM_SETFONT: {
            const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
            // A font set from outside is copied with the link's underline and replaced by that
            // copy. A null handle, which stands for the system font, is left as it is.
            if (m_bFontGuard && wParam != 0) {
                pal::LOGFONT lf;
                if (pal::CFont* font = pal::CFont::FromHandle(reinterpret_cast<pal::HFONT>(wParam))) {
                    font->GetLogFont(&lf);
                    lf.lfUnderline = static_cast<pal::BYTE>(m_bUnderline ? 1 : 0);
                    // The LOGFONT has been read by now, so deleting is harmless even if the handle
                    // passed in was that of m_font.
                    m_font.DeleteObject();
                    m_font.CreateFontIndirect(&lf);
                    ApplyLinkFont();
                }
            }
            return result;
        }
        case pal::WM_SETCURSOR:
            if (m_hHand != nullptr && CursorOverText()) {
                pal::SetCursor(m_hHand);
                // TRUE ends the handling; the default would set the window's own cursor again.
                return pal::TRUE;
            }
            break;
        case pal::WM_NCHITTEST:
            // A static can report itself as transparent to the mouse; HTCLIENT makes sure that it
            // gets the moves and clicks.
            return pal::HTCLIENT;
        case pal::WM_WINDOWPOSCHANGED: {
            const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
            // Centred and right-aligned text shifts with the width, so the whole control is
            // repainted.
            Invalidate();
            return result;
        }
        default:
            break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

void CLinkLabelEx::OnMouseMove(UINT flags, pal::CPoint point) {
    if (CursorOverText()) {
        // The timer notices when the pointer goes, since no more moves arrive here once it is
        // outside the window. Each move over the text starts the 10 ms anew under the same id.
        SetTimer(1, 10);
        if (m_hHand != nullptr) pal::SetCursor(m_hHand);
    }
    CStatic::OnMouseMove(flags, point);
}

void CLinkLabelEx::OnTimer(pal::UINT_PTR) {
    const BOOL over = CursorOverText() ? pal::TRUE : pal::FALSE;
    // Repainting only on a change avoids a redraw at every tick. The timer ends itself once the
    // pointer is off the text, and OnMouseMove starts it again.
    if (over != m_bOverText) {
        m_bOverText = over;
        RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
    }
    if (!over) KillTimer(1);
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CLinkLabelEx::OnEraseBkgnd(pal::CDC*) {
    return pal::TRUE;
}

void CLinkLabelEx::OnPaint() {
    pal::CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, Rgb(m_crBack));
    // The static paints its text over it, in the colours of its colour request.
    DefWindowProc(pal::WM_PAINT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
}

BOOL CLinkLabelEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == pal::WM_CTLCOLORSTATIC) {
        if (pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam))) {
            // Hover wins over visited, and visited over the plain link colour.
            const PimColor color = m_bOverText ? m_crHover : m_bVisited ? m_crVisited : m_crLink;
            dc->SetTextColor(Rgb(color));
            dc->SetBkMode(pal::TRANSPARENT);
        }
        // The null brush keeps the static from painting over the background that OnPaint has
        // filled.
        if (result) *result = reinterpret_cast<LRESULT>(pal::GetStockObject(pal::NULL_BRUSH));
        return pal::TRUE;
    }
    // The high word of wParam is the notification code, the low word the control's id.
    if (message == pal::WM_COMMAND && ((wParam >> 16) & 0xFFFF) == pal::STN_CLICKED) {
        OnClicked();
        if (result) *result = 0;
        return pal::TRUE;
    }
    return CStatic::OnChildNotify(message, wParam, lParam, result);
}

void CLinkLabelEx::OnClicked() {
    // The static reports clicks anywhere in its area, so those beside the text are dropped here.
    if (!CursorOverText()) return;
    // A nonzero answer means that the parent has dealt with the click: the link counts as visited
    // and its address is not opened.
    if (SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_LINKCLICKED),
                      static_cast<LPARAM>(m_hWnd)) != 0) {
        m_bVisited = pal::TRUE;
        return;
    }
    if (m_strUrl.empty()) {
        m_bVisited = pal::TRUE;
        return;
    }
    // A refused or failed opening also clears the mark of an earlier visit.
    m_bVisited = zelcontrol::OpenLink(m_strUrl) ? pal::TRUE : pal::FALSE;
}
