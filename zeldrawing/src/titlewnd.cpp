// Titled windows: the frame and caption painting, the window region and the close button
// shared by CTitleDialog, CTitleSheet, CTitleFrameWnd and CWndFrameWnd.

#include "zeldrawing/titlewnd.h"

#include <QPainter>

#include <string>

#include "internal.h"
#include "pal/message.h"
#include "pal/resources.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

using pal::COLORREF;
using pal::RECT;
using zeldrawing::TitleLook;

namespace zeldrawing {

TitleLook::TitleLook() = default;

TitleLook::~TitleLook() {
    if (m_hCloseIcon != nullptr) ReleaseResource(m_hCloseIcon);
    m_hCloseIcon = nullptr;
    m_imgLogo.reset();
    // The window owns the region handle.
    m_rgnWnd.Detach();
}

}  // namespace zeldrawing

namespace {

using Kind = TitleLook::Kind;

constexpr pal::UINT kCloseIconId = 1011;
constexpr pal::UINT kLogoPngId = 9000;
constexpr int kCaptionHeight = 30;

using zeldrawing::detail::Palette;

// The frame thickness: the sizing frame with the resizable style, else the dialog frame.
pal::SIZE FrameSize(const pal::CWnd& wnd) {
    if (wnd.GetStyle() & pal::WS_THICKFRAME) {
        return {pal::GetSystemMetrics(pal::SM_CXFRAME), pal::GetSystemMetrics(pal::SM_CYFRAME)};
    }
    return {pal::GetSystemMetrics(pal::SM_CXDLGFRAME), pal::GetSystemMetrics(pal::SM_CYDLGFRAME)};
}

pal::SIZE WindowSize(const pal::CWnd& wnd) {
    RECT rc;
    wnd.GetWindowRect(&rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// A screen point in window coordinates, measured from the window's own rectangle rather than by
// adding the frame and caption metrics to a client point: the same point on a standard frame,
// and still right where the platform places the client area differently.
pal::POINT WindowPointOfScreen(const pal::CWnd& wnd, pal::CPoint screen) {
    RECT rc;
    wnd.GetWindowRect(&rc);
    return {screen.x - rc.left, screen.y - rc.top};
}

// A point of the client area in window coordinates.
pal::POINT WindowPointOfClient(const pal::CWnd& wnd, pal::CPoint client) {
    pal::POINT p{client.x, client.y};
    wnd.ClientToScreen(&p);
    return WindowPointOfScreen(wnd, pal::CPoint(p.x, p.y));
}

// 1 (client hit) over an enabled close button, 2 (caption hit) otherwise.
int CloseHit(const TitleLook& look, pal::POINT p) {
    const RECT& r = look.m_rcClose;
    const bool inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    return look.m_bCloseButton != 0 && inside ? 1 : 2;
}

void SetFullRegion(pal::CWnd& wnd, TitleLook& look) {
    const pal::SIZE size = WindowSize(wnd);
    look.m_rgnWnd.Detach();
    look.m_rgnWnd.CreateRectRgn(0, 0, size.cx, size.cy);
    wnd.SetWindowRgn(static_cast<pal::HRGN>(look.m_rgnWnd.GetSafeHandle()), pal::TRUE);
}

void PaintCloseButton(pal::CDC& dc, const TitleLook& look, bool active, bool pressed) {
    const RECT rc = look.m_rcClose;
    dc.FillSolidRect(&rc, Palette(active ? 25 : 26));
    if (look.m_bCloseButton == 0) return;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    int dx = width >= 16 ? (width - 15) / 2 : 0;
    int dy = height > 15 ? (height - 15) / 2 : 0;
    if (pressed) ++dx, ++dy;
    if (look.m_hCloseIcon != nullptr) dc.DrawIcon(rc.left + dx, rc.top + dy, look.m_hCloseIcon);
    const COLORREF edge = Palette(pressed ? 10 : 25);
    dc.Draw3dRect(&rc, edge, edge);
}

void RepaintCloseButton(pal::CWnd& wnd, const TitleLook& look, bool pressed) {
    pal::CDC* dc = wnd.GetWindowDC();
    if (dc == nullptr) return;
    PaintCloseButton(*dc, look, look.m_nActive != 0, pressed);
    wnd.ReleaseDC(dc);
}

void PaintCaption(pal::CWnd& wnd, TitleLook& look, Kind kind, bool active) {
    pal::CDC* dc = wnd.GetWindowDC();
    if (dc == nullptr) return;
    const pal::SIZE size = WindowSize(wnd);
    const int w = size.cx, h = size.cy;
    const pal::SIZE frame = FrameSize(wnd);
    const int fx = frame.cx, fy = frame.cy;

    RECT& close = look.m_rcClose;
    if (kind == Kind::Dialog) {
        close.right = w - fx - 4;
        close.left = close.right - 17;
        close.top = fy;
        close.bottom = 28;
        if (28 - fy > 17) {
            close.top = fy + (11 - fy) / 2;
            close.bottom = close.top + 17;
        }
    } else {
        close = RECT{w - fx - 17, 7, w - fx, 24};
    }

    const COLORREF frame_color = Palette(active ? 10 : 26);
    dc->FillSolidRect(0, 0, w, 3, frame_color);
    const RECT band{3, 3, w - 3, 29};
    dc->FillSolidRect(&band, Palette(active ? 25 : 26));

    // The title, in the caption font and colour over the band.
    pal::HFONT font = zelGetFont(4);
    const COLORREF old_color = dc->SetTextColor(Palette(11));
    const int old_mode = dc->SetBkMode(pal::TRANSPARENT);
    pal::HGDIOBJ old_font = font != nullptr ? dc->SelectObject(static_cast<pal::HGDIOBJ>(font)) : nullptr;
    RECT text_rc{15, 0, w, kCaptionHeight};
    dc->DrawText("  " + wnd.GetWindowText(), &text_rc,
                 pal::DT_LEFT | pal::DT_SINGLELINE | pal::DT_VCENTER | pal::DT_END_ELLIPSIS);
    if (old_font != nullptr) dc->SelectObject(old_font);
    dc->SetBkMode(old_mode);
    dc->SetTextColor(old_color);
    if (font != nullptr) ReleaseResource(font);

    PaintCloseButton(*dc, look, active, false);

    dc->FillSolidRect(0, 0, fx, h, frame_color);
    dc->FillSolidRect(w - fx, 0, fx, h, frame_color);
    dc->FillSolidRect(0, h - fy, w, fy, frame_color);

    if (look.m_imgLogo != nullptr && w > 0) {
        QImage layer(w, kCaptionHeight, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.drawImage(QRect(5, 6, 12, 18), *look.m_imgLogo);
        }
        dc->DrawImage(0, 0, layer);
    }
    wnd.ReleaseDC(dc);
}

// After the base's create handling: region, close icon, logo, and no system menu.
void SetUpTitle(pal::CWnd& wnd, TitleLook& look) {
    SetFullRegion(wnd, look);
    if (look.m_hCloseIcon != nullptr) ReleaseResource(look.m_hCloseIcon);
    look.m_hCloseIcon = static_cast<pal::HICON>(
        GetImageResource(nullptr, zeldrawing::MakeIntResource(kCloseIconId), 1, 15, 15));
    look.m_imgLogo.reset();
    const std::string module = pal::Resources::ModuleName(zeldrawing::detail::OwnModule());
    QImage logo = pal::Resources::LoadPng(module, kLogoPngId);
    if (!logo.isNull()) look.m_imgLogo = std::make_unique<QImage>(std::move(logo));
    wnd.ModifyStyle(pal::WS_SYSMENU, 0);
}

// Non-client paint of an enabled window; the client area is repainted after the frame. No paint
// context is opened for the frame: it would validate the client's pending update region, and the
// paint message that follows would then find nothing to repaint.
void NcPaint(pal::CWnd& wnd, TitleLook& look, Kind kind) {
    if (!wnd.IsWindowEnabled()) return;
    PaintCaption(wnd, look, kind, look.m_nActive != 0);
    wnd.SendMessage(pal::WM_PAINT);
}

// True when the press began on the close button (the caller runs the default otherwise).
bool NcLButtonDown(pal::CWnd& wnd, TitleLook& look, pal::CPoint screen) {
    if (CloseHit(look, WindowPointOfScreen(wnd, screen)) != 1) return false;
    RepaintCloseButton(wnd, look, true);
    look.m_nHit = 1;
    look.m_nPressed = 1;
    wnd.SetCapture();
    return true;
}

// True with *result when the hit of a held press changed.
bool NcHitTest(pal::CWnd& wnd, TitleLook& look, pal::CPoint screen, pal::LRESULT* result) {
    if (pal::CWnd::GetCapture() != &wnd) return false;
    const int hit = CloseHit(look, WindowPointOfScreen(wnd, screen));
    if (hit == look.m_nHit) return false;
    look.m_nHit = hit;
    RepaintCloseButton(wnd, look, hit == 1 && look.m_nPressed == 1);
    *result = hit;
    return true;
}

void LButtonUp(pal::CWnd& wnd, TitleLook& look, pal::CPoint client) {
    if (pal::CWnd::GetCapture() != &wnd) return;
    const int hit = CloseHit(look, WindowPointOfClient(wnd, client));
    if (look.m_nPressed == 1) RepaintCloseButton(wnd, look, false);
    look.m_nPressed = 0;
    pal::CWnd::ReleaseCapture();
    // Last: closing may destroy the window and free its object.
    if (hit == 1) wnd.SendMessage(pal::WM_CLOSE);
}

// While a press is held the mouse moves reach the window as client messages; each one asks
// the hit test, as the system does for every move, so that the button follows the mouse.
void CapturedMove(pal::CWnd& wnd, const TitleLook& look, pal::CPoint client) {
    if (pal::CWnd::GetCapture() != &wnd || look.m_nPressed != 1) return;
    pal::POINT p{client.x, client.y};
    wnd.ClientToScreen(&p);
    wnd.SendMessage(pal::WM_NCHITTEST, 0, pal::MAKELPARAM(p.x, p.y));
}

}  // namespace

// The eight handlers of one class on its base.
#define ZELDRAWING_TITLE_HANDLERS(Class, Base, KindValue)                                         \
    int Class::OnCreate(pal::LPCREATESTRUCT cs) {                                                 \
        if (Base::OnCreate(cs) == -1) return -1;                                                  \
        SetUpTitle(*this, *this);                                                                 \
        return 0;                                                                                 \
    }                                                                                             \
    pal::BOOL Class::OnNcActivate(pal::BOOL active) {                                             \
        const pal::BOOL result = Base::OnNcActivate(active);                                      \
        m_nActive = active ? 1 : 0;                                                               \
        if (IsWindowEnabled()) PaintCaption(*this, *this, KindValue, m_nActive != 0);             \
        return result;                                                                            \
    }                                                                                             \
    void Class::OnNcPaint() {                                                                     \
        NcPaint(*this, *this, KindValue);                                                         \
    }                                                                                             \
    void Class::OnNcLButtonDown(pal::UINT hit, pal::CPoint screen_point) {                        \
        if (!NcLButtonDown(*this, *this, screen_point)) Base::OnNcLButtonDown(hit, screen_point); \
    }                                                                                             \
    void Class::OnLButtonUp(pal::UINT /*flags*/, pal::CPoint point) {                             \
        LButtonUp(*this, *this, point);                                                           \
    }                                                                                             \
    pal::LRESULT Class::OnNcHitTest(pal::CPoint screen_point) {                                   \
        pal::LRESULT result = 0;                                                                  \
        if (NcHitTest(*this, *this, screen_point, &result)) return result;                        \
        return Base::OnNcHitTest(screen_point);                                                   \
    }                                                                                             \
    void Class::OnDestroy() {                                                                     \
        Base::OnDestroy();                                                                        \
    }                                                                                             \
    void Class::OnSize(pal::UINT type, int cx, int cy) {                                          \
        Base::OnSize(type, cx, cy);                                                               \
        SetFullRegion(*this, *this);                                                              \
    }                                                                                             \
    void Class::OnMouseMove(pal::UINT flags, pal::CPoint point) {                                 \
        CapturedMove(*this, *this, point);                                                        \
        Base::OnMouseMove(flags, point);                                                          \
    }

ZELDRAWING_TITLE_HANDLERS(CTitleDialog, pal::CDialog, Kind::Dialog)
ZELDRAWING_TITLE_HANDLERS(CTitleSheet, pal::CPropertySheet, Kind::Dialog)
ZELDRAWING_TITLE_HANDLERS(CTitleFrameWnd, pal::CWnd, Kind::Frame)
ZELDRAWING_TITLE_HANDLERS(CWndFrameWnd, pal::CWnd, Kind::Frame)

#undef ZELDRAWING_TITLE_HANDLERS

CTitleDialog::CTitleDialog() = default;
CTitleDialog::CTitleDialog(const char* template_name, pal::CWnd* parent) : CDialog(template_name, parent) {}
CTitleDialog::CTitleDialog(pal::UINT template_id, pal::CWnd* parent) : CDialog(template_id, parent) {}
CTitleDialog::~CTitleDialog() = default;

CTitleSheet::CTitleSheet() = default;
CTitleSheet::CTitleSheet(const char* caption, pal::CWnd* parent, pal::UINT select_page)
    : CPropertySheet(caption, parent, select_page) {}
CTitleSheet::CTitleSheet(pal::UINT caption_id, pal::CWnd* parent, pal::UINT select_page)
    : CPropertySheet(caption_id, parent, select_page) {}
CTitleSheet::~CTitleSheet() = default;

CTitleFrameWnd::CTitleFrameWnd() = default;
CTitleFrameWnd::~CTitleFrameWnd() = default;

CWndFrameWnd::CWndFrameWnd() = default;
CWndFrameWnd::~CWndFrameWnd() = default;
