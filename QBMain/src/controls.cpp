// The main program's own window controls and drawing helpers.

#include "controls.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

#include "pal/controls/button.h"
#include "pal/gdi.h"
#include "pal/text.h"

namespace qbmain {

// ---- colours ------------------------------------------------------------------------------

pal::DWORD RgbToHls(pal::COLORREF rgb) {
    // A COLORREF has red in its low byte, then green, then blue.
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 510.0;
    double h = 0, s = 0;
    // Greys keep hue and saturation 0. The test also keeps the divisors below from being zero,
    // since two different channels can be neither both 0 nor both 255.
    if (mx != mn) {
        s = l <= 0.5 ? double(mx - mn) / (mx + mn) : double(mx - mn) / (510.0 - mx - mn);
        const double rp = double(mx - r) / (mx - mn), gp = double(mx - g) / (mx - mn),
                     bp = double(mx - b) / (mx - mn);
        // The strongest channel picks a 120-degree sector and the other two shift the hue by up to
        // 60 degrees. The 6 for red keeps the result positive: pure red gives 360, which wraps to
        // 0 below, and pure green gives 120.
        if (r == mx)
            h = 60 * (6 + bp - gp);
        else if (g == mx)
            h = 60 * (2 + rp - bp);
        else
            h = 60 * (4 + gp - rp);
        if (h >= 360) h -= 360;
    }
    const auto byte = [](double v) {
        return static_cast<pal::DWORD>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    // Hue goes in the low byte, lightness in the middle one and saturation in the high one, each
    // scaled to 0..255. Pure green has hue 120, lightness 0.5 and saturation 1, so it packs as
    // 0xFF8055.
    return byte(h * 255 / 360) | (byte(l * 255) << 8) | (byte(s * 255) << 16);
}

namespace {
// Gives one channel from its hue angle: rising from m1 to m2 over the first 60 degrees, m2 up to
// 180, falling back to m1 by 240, then flat. Callers pass a hue of 0..360 shifted by at most 120,
// so one wrap in either direction is enough.
double HueToChannel(double m1, double m2, double h) {
    if (h < 0) h += 360;
    if (h > 360) h -= 360;
    if (h < 60) return m1 + (m2 - m1) * h / 60;
    if (h < 180) return m2;
    if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}
}  // namespace

pal::COLORREF HlsToRgb(pal::DWORD hls) {
    // This undoes the byte packing of RgbToHls. Hue byte 255 stands for 360 degrees, which gives
    // the same red as 0.
    const double h = (hls & 0xFF) * 360.0 / 255, l = ((hls >> 8) & 0xFF) / 255.0,
                 s = ((hls >> 16) & 0xFF) / 255.0;
    const auto byte = [](double v) {
        return static_cast<pal::COLORREF>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    if (s == 0) return byte(l) | (byte(l) << 8) | (byte(l) << 16);
    // m2 is the highest and m1 the lowest channel value, and their mean is the lightness. Red,
    // green and blue then read the same curve 120 degrees apart.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s, m1 = 2 * l - m2;
    return byte(HueToChannel(m1, m2, h + 120)) | (byte(HueToChannel(m1, m2, h)) << 8) |
           (byte(HueToChannel(m1, m2, h - 120)) << 16);
}

pal::COLORREF AdjustColor(int lightness_percent, int saturation_percent, pal::COLORREF rgb) {
    // With nothing to change, the colour is returned exactly; a trip through the byte-sized HLS
    // values could shift it by rounding.
    if (lightness_percent == 0 && saturation_percent == 0) return rgb;
    const pal::DWORD hls = RgbToHls(rgb);
    int l = (hls >> 8) & 0xFF, s = (hls >> 16) & 0xFF;
    // A positive percentage moves the lightness that part of the way to white, a negative one
    // towards black. From 100, +50 gives 100 + 155 * 50 / 100 = 177 and -50 gives 50.
    if (lightness_percent > 0)
        l += (255 - l) * lightness_percent / 100;
    else if (lightness_percent < 0)
        l = l * (100 + lightness_percent) / 100;
    if (saturation_percent < 0) s = s * (100 + saturation_percent) / 100;
    // Clamping before the shifts keeps percentages beyond 100 either way from spilling into the
    // neighbouring bytes.
    return HlsToRgb((hls & 0xFF) | (std::clamp(l, 0, 255) << 8) | (std::clamp(s, 0, 255) << 16));
}

std::uint32_t ToArgb(pal::COLORREF rgb) {
    // Swaps red and blue and sets full opacity, so the red COLORREF 0x0000FF becomes 0xFFFF0000.
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

pal::CFont* BoldFont(int points) {
    // Each size is created once and then shared. The map keeps ownership, so callers may select
    // the font but must not delete it.
    static std::map<int, std::unique_ptr<pal::CFont>> fonts;
    auto& font = fonts[points];
    if (!font) {
        font = std::make_unique<pal::CFont>();
        const bool have = QFontDatabase::families().contains(QStringLiteral("Kib Text"));
        // A negative height asks for the character height in pixels, here at 96 dots per inch: 9
        // points give -12.
        font->CreateFont(-points * 96 / 72, 0, 0, 0, pal::FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0,
                         have ? "Kib Text" : "Sans Serif");
    }
    return font.get();
}

namespace {
pal::COLORREF FromArgb(std::uint32_t argb) {
    // The reverse of ToArgb, except that the alpha byte is dropped; a caller that cares about
    // transparency must test it first.
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}
// Fills the rectangle with one grey line per pixel row, from the first level at the top to exactly
// the last level at the bottom.
void Gradient(pal::CDC& dc, const pal::RECT& rc, int from, int to) {
    const int h = rc.bottom - rc.top;
    for (int y = 0; y < h; ++y) {
        // A single row takes the starting level, because h - 1 would be a division by zero.
        const int v = h > 1 ? from + (to - from) * y / (h - 1) : from;
        dc.FillSolidRect(rc.left, rc.top + y, rc.right - rc.left, 1, pal::RGB(v, v, v));
    }
}
}  // namespace

// ---- ncButton -----------------------------------------------------------------------------

ncButton::~ncButton() {
    // The window goes while the object is still an ncButton; after this body its members and
    // overrides no longer exist for messages that arrive during destruction.
    DestroyWindow();
}

bool ncButton::Create(const char* text, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) {
    if (!CreateEx(0, nullptr, text, pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, rect, parent, id))
        return false;
    // The dialog's font, as a button of its template gets it.
    if (parent != nullptr && parent->IsWindow())
        if (pal::CFont* font = parent->GetFont()) SetFont(font, pal::FALSE);
    return true;
}

void ncButton::SetImages(int normal, int pressed, int hover) {
    images_[0] = normal;
    images_[1] = pressed;
    images_[2] = hover;
}

void ncButton::SetText(const char* text) {
    SetWindowText(text);
    Invalidate(pal::FALSE);
}

// Both colours are ARGB values for the flat face; the hover colour also serves a default button at
// rest.
void ncButton::SetColors(std::uint32_t text, std::uint32_t hover) {
    text_color_ = text;
    hover_color_ = hover;
    Invalidate(pal::FALSE);
}

void ncButton::SetFaces(pal::COLORREF backdrop, std::uint32_t normal, std::uint32_t pressed,
                        std::uint32_t hover, bool cross) {
    // From here on OnPaint hands the whole drawing to PaintFlat. The faces are ARGB values while
    // the backdrop is a COLORREF, so the two kinds must not be mixed up.
    flat_ = true;
    cross_ = cross;
    backdrop_ = backdrop;
    faces_[0] = normal;
    faces_[1] = pressed;
    faces_[2] = hover;
    Invalidate(pal::FALSE);
}

void ncButton::PaintFlat(pal::CDC& dc, const pal::RECT& rc) {
    const bool enabled = IsWindowEnabled();
    dc.FillSolidRect(&rc, backdrop_);
    // The default button wears the hover face and text colour at rest, as a hovered one does.
    const bool lit = hover_ || default_;
    // The states are ranked: disabled wins over held, held over hovered or default, and the normal
    // face comes last.
    const std::uint32_t face = !enabled ? 0xFFB4B4B4u : Held() ? faces_[1] : lit ? faces_[2] : faces_[0];
    // An alpha of zero leaves the backdrop visible. Other alpha values are not blended: the face
    // is painted solid.
    if ((face >> 24) != 0) dc.FillSolidRect(&rc, FromArgb(face));
    const pal::COLORREF ink =
        !enabled ? pal::RGB(0x78, 0x78, 0x78) : FromArgb(lit ? hover_color_ : text_color_);
    if (cross_) {
        // Each stroke reaches a quarter of the shorter side from the centre, so a 24 by 20 button
        // gets arms of 5 pixels.
        const int w = rc.right - rc.left, h = rc.bottom - rc.top, arm = std::min(w, h) / 4;
        const int cx = rc.left + w / 2, cy = rc.top + h / 2;
        pal::CPen pen(pal::PS_SOLID, 2, ink);
        pal::CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(cx - arm, cy - arm);
        dc.LineTo(cx + arm, cy + arm);
        dc.MoveTo(cx + arm, cy - arm);
        dc.LineTo(cx - arm, cy + arm);
        // The old pen goes back before the local one is destroyed at the end of this block, so the
        // device context is not left with a deleted pen.
        dc.SelectObject(old);
    }
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SelectObject(BoldFont(9));
    dc.SetTextColor(ink);
    pal::RECT text_rc = rc;
    dc.DrawText(GetWindowText(), &text_rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
}

void ncButton::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    if (flat_) {
        PaintFlat(dc, rc);
        return;
    }
    const bool enabled = IsWindowEnabled();
    const bool pressed = Held();
    dc.FillSolidRect(&rc, pal::RGB(255, 255, 255));
    // Held buttons are shaded over the full height, enabled ones only in the upper half, and
    // disabled ones stay plain white.
    if (pressed) {
        Gradient(dc, rc, 0xDD, 0xAB);
    } else if (enabled) {
        pal::RECT upper = rc;
        upper.bottom = rc.top + (rc.bottom - rc.top) / 2;
        Gradient(dc, upper, 0xD8, 0xE2);
    }
    const pal::COLORREF frame = enabled ? pal::RGB(0x64, 0x64, 0x64) : pal::RGB(0x96, 0x9E, 0xA8);
    dc.Draw3dRect(&rc, frame, frame);
    // The corners are rounded by single pixels: four grey ones just inside the frame, then the
    // outermost four in the corner colours. They must follow the frame, which would paint over the
    // outer ones.
    for (auto [x, y] : {std::pair{rc.left + 1, rc.top + 1},
                        {rc.right - 2, rc.top + 1},
                        {rc.left + 1, rc.bottom - 2},
                        {rc.right - 2, rc.bottom - 2}})
        dc.SetPixel(x, y, pal::RGB(0x9C, 0x9C, 0x9C));
    const std::pair<int, int> outer[4] = {
        {rc.left, rc.top}, {rc.right - 1, rc.top}, {rc.left, rc.bottom - 1}, {rc.right - 1, rc.bottom - 1}};
    // The corner colours are used in the order top left, top right, bottom left, bottom right.
    for (int i = 0; i < 4; ++i)
        dc.SetPixel(outer[i].first, outer[i].second, corner_colors_[i]);
    pal::RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    // The hover ring takes precedence over the default and focus ring. While the button is held
    // the hover ring is dropped, so a held button that is default or focused shows the blue ring.
    if (!pressed && hover_)
        dc.Draw3dRect(&inner, pal::RGB(0xFF, 0xF0, 0x00), pal::RGB(0xFF, 0xA0, 0x00));
    else if (default_ || GetFocus() == this)
        dc.Draw3dRect(&inner, pal::RGB(0x64, 0xF0, 0xFF), pal::RGB(0x32, 0x64, 0xFF));
    dc.SetBkMode(pal::TRANSPARENT);
    // The window's font (the picture faces keep the bold 9-point one).
    if (pal::CFont* font = GetFont()) dc.SelectObject(font);
    // The drawn face is always light: its text is dark whatever colours the picture faces use.
    dc.SetTextColor(enabled ? pal::RGB(0x32, 0x32, 0x32) : pal::RGB(0x96, 0x9E, 0xA8));
    const std::string text = GetWindowText();
    dc.DrawText(text, &rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
}

void ncButton::OnLButtonDown(pal::UINT, pal::CPoint) {
    pressed_ = true;
    // With the mouse captured, the release arrives here even when the pointer has left the button.
    SetCapture();
    Invalidate(pal::FALSE);
}

void ncButton::OnLButtonUp(pal::UINT, pal::CPoint point) {
    // The press is remembered for the click test below, because the state is reset before the
    // repaint is requested.
    const bool was = pressed_;
    pressed_ = false;
    ReleaseCapture();
    Invalidate(pal::FALSE);
    pal::RECT rc;
    GetClientRect(&rc);
    // The right and bottom edges lie outside: a button 80 wide accepts x from 0 to 79. A release
    // beyond them cancels the click.
    const bool inside = point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom;
    // The click is posted, not sent, so the parent handles it after this method has returned.
    if (was && inside && IsWindowEnabled())
        if (pal::CWnd* parent = GetParent())
            parent->PostMessage(pal::WM_COMMAND, pal::MAKEWPARAM(GetDlgCtrlID(), pal::BN_CLICKED), m_hWnd);
}

void ncButton::OnMouseMove(pal::UINT, pal::CPoint) {
    // Only the first move over the button starts the 10 ms timer. OnTimer then watches for the
    // pointer to leave and clears the flag, which lets the next move start it again.
    if (!hover_) {
        hover_ = true;
        Invalidate(pal::FALSE);
        SetTimer(10, 10);
    }
}

void ncButton::OnTimer(pal::UINT_PTR id) {
    if (id != 10) return;
    pal::POINT at{};
    // The cursor position and the window rectangle are both in screen coordinates, so they compare
    // directly without the client offset.
    const QPoint cursor = QCursor::pos();
    at = {cursor.x(), cursor.y()};
    pal::RECT rc;
    GetWindowRect(&rc);
    const bool inside = at.x >= rc.left && at.x < rc.right && at.y >= rc.top && at.y < rc.bottom;
    // While the pointer stays inside, the timer keeps running and nothing is repainted.
    if (!inside) {
        KillTimer(10);
        hover_ = false;
        Invalidate(pal::FALSE);
    }
}

pal::LRESULT ncButton::DefWindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_SETTEXT) {
        // The base class stores the new text first, so the repaint requested afterwards shows it.
        const pal::LRESULT r = pal::CButton::DefWindowProc(message, wParam, lParam);
        Invalidate(pal::FALSE);
        return r;
    }
    // The button with the default mark is the dialog's default button, which Return presses.
    if (message == pal::WM_GETDLGCODE)
        return pal::DLGC_BUTTON | (default_ ? pal::DLGC_DEFPUSHBUTTON : pal::DLGC_UNDEFPUSHBUTTON);
    return pal::CButton::DefWindowProc(message, wParam, lParam);
}

// ---- ncCheck ------------------------------------------------------------------------------

ncCheck::~ncCheck() {
    DestroyWindow();
}

bool ncCheck::Create(const char* text, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) {
    return CreateEx(0, nullptr, text, pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, rect, parent, id) !=
           0;
}

// Zero is unchecked and any other value is drawn as checked. The parent is not notified from here;
// only a mouse click posts BN_CLICKED.
void ncCheck::SetCheck(int state) {
    check_ = state;
    Invalidate(pal::FALSE);
}

void ncCheck::OnPaint() {
    // The check box's three pictures (checked, unchecked, disabled) are not part of this
    // installation, and the one dialog that uses it loads none: the box is drawn in their place,
    // 13 pixels square, with the text 2 pixels after it as after a picture.
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, back_);
    // The box shrinks with a control lower than 13 pixels and is otherwise centred: a height of 20
    // puts its top at (20 - 13) / 2 = 3.
    const int box = std::min<int>(rc.bottom - rc.top, 13);
    const int top = (rc.bottom - rc.top - box) / 2;
    const pal::RECT b{0, top, box, top + box};
    dc.FillSolidRect(&b, IsWindowEnabled() ? pal::RGB(255, 255, 255) : pal::RGB(0xC5, 0xC1, 0xBA));
    dc.Draw3dRect(&b, pal::RGB(0x67, 0x53, 0x40), pal::RGB(0x67, 0x53, 0x40));
    // The mark is a filled square 3 pixels inside the box, 7 by 7 in a full-size one.
    if (check_ != 0) dc.FillSolidRect(3, top + 3, box - 6, box - 6, pal::RGB(0x40, 0x53, 0x67));
    pal::RECT text{box + 2, rc.top, rc.right, rc.bottom};
    dc.SetBkMode(pal::TRANSPARENT);
    dc.DrawText(GetWindowText(), &text, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
}

void ncCheck::OnLButtonDown(pal::UINT, pal::CPoint) {
    pressed_ = true;
}

void ncCheck::OnLButtonUp(pal::UINT, pal::CPoint point) {
    pal::RECT rc;
    GetClientRect(&rc);
    const bool inside = point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom;
    if (pressed_ && inside && IsWindowEnabled()) {
        // The state flips before the notification is posted, so the parent's handler already finds
        // the new value.
        SetCheck(check_ == 0 ? 1 : 0);
        if (pal::CWnd* parent = GetParent())
            parent->PostMessage(pal::WM_COMMAND, pal::MAKEWPARAM(GetDlgCtrlID(), pal::BN_CLICKED), m_hWnd);
    }
    pressed_ = false;
}

// ---- ncEdit2 ------------------------------------------------------------------------------

ncEdit2::~ncEdit2() {
    DestroyWindow();
}

bool ncEdit2::Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id,
                     const pal::RECT& margins) {
    // The right and bottom margins are one pixel wider: the frame takes that pixel.
    SetTextMargins({margins.left, margins.top, margins.right + 1, margins.bottom + 1});
    return pal::CEdit::Create(style | pal::WS_CHILD | pal::WS_VISIBLE, rect, parent, id) != 0;
}

void ncEdit2::SetColors(const Colors& normal, const Colors& focused, const Colors& disabled) {
    // A colour of -1 in the focused or disabled set means the same as in the normal set, so
    // callers pass only what differs. The normal set itself must be complete, as its values are
    // not replaced.
    const auto fill = [&](Colors c) {
        if (c.text == pal::COLORREF(-1)) c.text = normal.text;
        if (c.back == pal::COLORREF(-1)) c.back = normal.back;
        if (c.frame == pal::COLORREF(-1)) c.frame = normal.frame;
        return c;
    };
    normal_ = normal;
    focused_ = fill(focused);
    disabled_ = fill(disabled);
    // The set that fits the present state is applied at once, with disabled tested before focus;
    // later changes come through the focus and enable handlers.
    Use(!IsWindowEnabled() ? disabled_ : GetFocus() == this ? focused_ : normal_);
}

// Colours and background brush change together, because OnPaint takes the frame from the set while
// OnChildNotify hands out the text colour and the brush. Replacing the brush frees the previous
// one.
void ncEdit2::Use(const Colors& set) {
    current_ = set;
    brush_ = std::make_unique<pal::CBrush>(set.back);
    Invalidate(pal::FALSE);
}

pal::BOOL ncEdit2::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                 pal::LRESULT* result) {
    // The edit control's request for its colours, normally meant for the parent, is answered here
    // by the control itself. Other notifications go to the base class.
    if (message != pal::WM_CTLCOLOREDIT) return pal::CEdit::OnChildNotify(message, wParam, lParam, result);
    if (pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam))) {
        dc->SetTextColor(current_.text);
        dc->SetBkColor(current_.back);
    }
    // The brush is created on demand if no colour set has been applied yet. It must be a member,
    // since the handle returned below is used after this method ends.
    if (!brush_) brush_ = std::make_unique<pal::CBrush>(current_.back);
    if (result != nullptr) *result = reinterpret_cast<pal::LRESULT>(static_cast<pal::HBRUSH>(*brush_));
    // TRUE marks the message as handled, so the brush in the result is taken.
    return pal::TRUE;
}

void ncEdit2::OnSetFocus(pal::CWnd* old_focus) {
    pal::CEdit::OnSetFocus(old_focus);
    Use(focused_);
}

void ncEdit2::OnKillFocus(pal::CWnd* new_focus) {
    pal::CEdit::OnKillFocus(new_focus);
    // Losing the focus brings back the normal colours; if the control is being disabled, OnEnable
    // selects the disabled set.
    Use(normal_);
}

void ncEdit2::OnEnable(pal::BOOL enable) {
    pal::CEdit::OnEnable(enable);
    // Enabling selects the normal set, and the focus colours return with the next OnSetFocus.
    Use(enable ? normal_ : disabled_);
}

void ncEdit2::OnPaint() {
    // The base class paints first, as its background would otherwise cover the frame. The frame
    // then goes on through a client DC, on the outermost pixels that Create keeps free with its
    // wider margins.
    pal::CEdit::OnPaint();
    pal::CClientDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.Draw3dRect(&rc, current_.frame, current_.frame);
}

// ---- ncGroup ------------------------------------------------------------------------------

ncGroup::~ncGroup() {
    DestroyWindow();
}

bool ncGroup::Create(const char* text, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id,
                     pal::COLORREF frame) {
    // The frame colour is stored before the window exists, so that the first paint already uses
    // it.
    frame_ = frame;
    return CreateEx(0, nullptr, text, pal::WS_CHILD | pal::WS_VISIBLE, rect, parent, id) != 0;
}

void ncGroup::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    // The layout is measured in the size of the letter "a" in the current font. If that is 6 by
    // 15, the top line runs at y = 6, the left line at x = 2, and the caption starts at x = 12.
    const pal::SIZE a = dc.GetTextExtent("a");
    const int top = a.cy * 2 / 5, left = a.cx / 3;
    const std::string text = GetWindowText();
    const pal::SIZE t = dc.GetTextExtent(text);
    // The top line is broken 2 pixels before and after the caption. With a 6-pixel "a" and a
    // 40-pixel caption the gap runs from 10 to 54.
    const int gap_from = a.cx * 2 - 2, gap_to = a.cx * 2 + t.cx + 2;
    // Draws the frame as five strips, the top one in two parts around the caption, all shifted by
    // dx to the right and down.
    const auto frame = [&](int dx, pal::COLORREF color) {
        dc.FillSolidRect(left + dx, top + dx, gap_from - left, 1, color);
        dc.FillSolidRect(gap_to + dx, top + dx, rc.right - 2 - gap_to, 1, color);
        dc.FillSolidRect(left + dx, top + dx, 1, rc.bottom - 2 - top, color);
        dc.FillSolidRect(rc.right - 2 + dx, top + dx, 1, rc.bottom - 2 - top, color);
        dc.FillSolidRect(left + dx, rc.bottom - 2 + dx, rc.right - 2 - left, 1, color);
    };
    // The white copy, one pixel down and right, comes first; the coloured frame then covers the
    // overlap, which gives the engraved look.
    frame(1, pal::RGB(255, 255, 255));
    frame(0, frame_);
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(0);
    pal::RECT tr{a.cx * 2, 0, a.cx * 2 + t.cx, t.cy};
    dc.DrawText(text, &tr, pal::DT_LEFT | pal::DT_SINGLELINE);
}

// ---- CNullDlg -----------------------------------------------------------------------------

CNullDlg::CNullDlg() {
    // The template is an empty popup of no size, and OnInitDialog sets the size to zero again once
    // the window exists.
    m_template.style = pal::WS_POPUP;
    m_template.ex_style = 0;
    m_template.rect = {0, 0, 0, 0};
}

pal::BOOL CNullDlg::OnInitDialog() {
    MoveWindow(0, 0, 0, 0);
    return pal::TRUE;
}

// ---- CTrayIcon ----------------------------------------------------------------------------

struct CTrayIcon::Impl {
    std::unique_ptr<QSystemTrayIcon> icon;
    QImage picture;
};

CTrayIcon::CTrayIcon() : impl_(std::make_unique<Impl>()) {}

CTrayIcon::~CTrayIcon() {
    Remove();
}

bool CTrayIcon::Add(pal::CWnd* wnd, pal::HICON icon) {
    // One icon at a time: a second Add fails until Remove has cleared the window handle.
    if (wnd == nullptr || wnd_ != 0) return false;
    wnd_ = wnd->m_hWnd;
    impl_->picture = pal::QImageOfIcon(icon);
    // The picture and the handle are already stored, so the icon counts as added and Picture()
    // still works.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return true;  // no notification area: nothing shown
    impl_->icon = std::make_unique<QSystemTrayIcon>();
    // Without a picture the notification area shows nothing at all.
    impl_->icon->setIcon(QIcon(QPixmap::fromImage(impl_->picture)));
    impl_->icon->setToolTip(QStringLiteral("Quillbarrow Main"));
    // The handler captures a copy of the window handle, so it does not depend on this object.
    const pal::HWND target = wnd_;
    QObject::connect(
        impl_->icon.get(), &QSystemTrayIcon::activated, [target](QSystemTrayIcon::ActivationReason why) {
            // Double click and context request have their own mouse message; the remaining
            // reasons, a middle click among them, arrive as a left button release.
            const pal::LPARAM mouse = why == QSystemTrayIcon::DoubleClick ? 0x0203  // WM_LBUTTONDBLCLK
                                      : why == QSystemTrayIcon::Context   ? 0x0205  // WM_RBUTTONUP
                                                                          : 0x0202;   // WM_LBUTTONUP
            pal::PostMessage(target, WM_TRAYICON, 3325, mouse);
        });
    impl_->icon->show();
    return true;
}

// Can be called repeatedly, and also when no icon was shown. Clearing the handle lets Add be used
// again.
void CTrayIcon::Remove() {
    if (impl_->icon) impl_->icon->hide();
    impl_->icon.reset();
    impl_->picture = QImage();
    wnd_ = 0;
}

QImage CTrayIcon::Picture() const {
    return impl_->picture;
}

// ---- CLockedIcon --------------------------------------------------------------------------

namespace {
constexpr int kLockedIconWidth = 260, kLockedIconHeight = 64;
constexpr pal::UINT kUnlockButton = 1;
}  // namespace

CLockedIcon::CLockedIcon() = default;

CLockedIcon::~CLockedIcon() {
    Close();
}

bool CLockedIcon::Open(pal::CWnd* frame) {
    if (frame == nullptr) return false;
    // An open window is kept as it is, together with the frame it was opened for.
    if (m_hWnd != 0) return true;
    frame_ = frame->m_hWnd;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // QRect::bottom() is the last row inside the area, so one is added to get the exclusive edge
    // of a RECT. An area of 1024 by 768 gives rows 704 to 768, the bottom left corner of the
    // screen.
    const pal::RECT rect{area.left(), area.bottom() + 1 - kLockedIconHeight, area.left() + kLockedIconWidth,
                         area.bottom() + 1};
    const std::string title = std::string(frame->GetWindowText()) + " - Screen Lock";
    if (!CreateEx(0, nullptr, title.c_str(), pal::WS_POPUP | pal::WS_CAPTION | pal::WS_SYSMENU, rect, nullptr,
                  0))
        return false;
    pal::RECT client;
    GetClientRect(&client);
    button_ = std::make_unique<pal::CButton>();
    button_->Create("Unlock", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
                    {8, 8, client.right - 8, client.bottom - 8}, this, kUnlockButton);
    // Shown without activation, so the window that is active at that moment stays active.
    ShowWindow(pal::SW_SHOWNOACTIVATE);
    return true;
}

void CLockedIcon::Close() {
    // The button goes before its parent window. Clearing the frame handle afterwards makes
    // AskForTheRestore do nothing.
    button_.reset();
    if (m_hWnd != 0) DestroyWindow();
    frame_ = 0;
}

void CLockedIcon::AskForTheRestore() {
    // This only posts the request to the frame; the lock window stays open until Close is called.
    if (frame_ != 0) pal::PostMessage(frame_, pal::WM_SYSCOMMAND, pal::SC_RESTORE, 0);
}

pal::BOOL CLockedIcon::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The low word of wParam is the control's id; other commands go to the base class.
    if (pal::LOWORD(wParam) == kUnlockButton) {
        AskForTheRestore();
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

void CLockedIcon::OnClose() {
    // The window stays while the frame is locked: closing it asks for the unlock as well.
    AskForTheRestore();
}

}  // namespace qbmain
