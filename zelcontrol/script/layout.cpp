// The layout engine of script containers.

#include <cstdlib>

#include "pal/gdi.h"
#include "pal/message.h"
#include "zelcontrol/scriptlayout.h"
#include "zelcontrol/scriptuic.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

namespace zelcontrol {

namespace {

struct Metrics {
    double width = 0;
    double height = 0;
    bool bold = false;
};

Metrics MetricsOf(pal::HFONT font) {
    // The structure is left unset here and read only when GetObject succeeds; with no font the
    // metrics stay 0 and not bold.
    pal::LOGFONT lf;
    Metrics m;
    if (font != 0 && pal::GetObject(font, sizeof(lf), &lf) > 0) {
        m.width = lf.lfWidth;
        m.height = lf.lfHeight;
        m.bold = lf.lfWeight == 700;
    }
    return m;
}

// The ratio of two font extents; 1 when the standard one has none.
double Ratio(double f, double s) {
    // Signs are dropped because a font height may be negative: -18 against 12 gives 1.5.
    return s != 0 ? std::abs(f) / std::abs(s) : 1.0;
}

// Packs the bold flag into bit 0, the width into bits 1 to 8 and the height into bits 9 to 16,
// each size cut to its low byte. Width -6, height -12 and bold give 0x1E9F5.
std::uint32_t PackKey(int kw, int kh, int bold) {
    return (static_cast<std::uint32_t>(bold) & 1u) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(kw)) << 1) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(kh)) << 9);
}

}  // namespace

CUILayouter::~CUILayouter() {
    // The items give back their references to the layout font before the layouter gives up its
    // own.
    RemoveAll();
    SetFont(0);
}

void CUILayouter::Forget(Item& item) {
    // Only a reference counted by ApplyFont's fallback is released; fonts that came from
    // zelGetFont are left alone. Clearing the flag makes a second call harmless.
    if (item.holds_ref) ReleaseResource(reinterpret_cast<void*>(item.font));
    item.holds_ref = false;
}

void CUILayouter::SetFont(pal::HFONT font) {
    // The new font is referenced before the old one is released, so setting the same font again
    // cannot free it in between.
    if (font != 0) AddRefResource(reinterpret_cast<void*>(font));
    if (m_hFont != 0) ReleaseResource(reinterpret_cast<void*>(m_hFont));
    m_hFont = font;
}

void CUILayouter::SetFixed(int left, int top, int right, int bottom) {
    m_nFixedLeft = left;
    m_nFixedTop = top;
    m_nFixedRight = right;
    m_nFixedBottom = bottom;
}

int CUILayouter::AddControl(IVDPUIC* control) {
    // Adding a control twice finds its existing item. The font is applied at the current scale,
    // but the control is not moved here.
    Item& item = m_items[control];
    ApplyFont(control, item, m_dScale[0], m_dScale[1]);
    return 0;
}

int CUILayouter::RemoveControl(IVDPUIC* control) {
    auto it = m_items.find(control);
    if (it == m_items.end()) return kLayoutNotFound;
    Forget(it->second);
    m_items.erase(it);
    return 0;
}

int CUILayouter::RemoveAll() {
    for (auto& entry : m_items)
        Forget(entry.second);
    m_items.clear();
    return 0;
}

int CUILayouter::SetDesignSize(double width, double height, pal::UINT flags) {
    // Bit 0 of flags selects the width and bit 1 the height; an axis whose bit is clear keeps its
    // design extent.
    if ((flags & 1) != 0) m_dDesignWidth = width;
    if ((flags & 2) != 0) m_dDesignHeight = height;
    return 0;
}

int CUILayouter::ResizeByRatio(double width, double height) {
    if (!m_bReady) return kLayoutInvalidState;
    // The new size is divided by the zoom to get design units, in which the growth is shared out.
    // At scale 1.5 a width of 660 becomes 440; against a design width of 400, dw is 40.
    const double w_new = width / m_dScale[0];
    const double h_new = height / m_dScale[1];
    const double dw = w_new - m_dDesignWidth;
    const double dh = h_new - m_dDesignHeight;
    for (auto& [control, item] : m_items) {
        double left = 0, top = 0, w = 0, h = 0;
        control->GetRect(&left, &top, &w, &h);
        const double rl = control->get_ResizeLeft();
        const double rt = control->get_ResizeTop();
        const double rr = control->get_ResizeRight();
        const double rb = control->get_ResizeBottom();
        if (rl <= 0 && rt <= 0 && rr <= 0 && rb <= 0) continue;
        const double left2 = rl > 0 ? left + rl * dw : left;
        const double top2 = rt > 0 ? top + rt * dh : top;
        // The right edge moves by its own factor and the width is what remains to the new left
        // edge. With dw 40, left 10, width 100, a right factor of 1 and a left factor of 0, the
        // width becomes 140. With only a left factor the control shifts and keeps its width.
        const double w2 = rr > 0 ? left + w + rr * dw - left2 : w;
        const double h2 = rb > 0 ? top + h + rb * dh - top2 : h;
        control->MoveAndResize(left2, top2, w2, h2);
    }
    // The new size becomes the base, so the next call distributes only the further change.
    m_dDesignWidth = w_new;
    m_dDesignHeight = h_new;
    return 0;
}

int CUILayouter::ZoomTo(double width, double height) {
    if (!m_bReady) return kLayoutInvalidState;
    // The fixed margins are taken off both extents, since they do not scale. With margins of 10
    // and 10, a design width of 420 and a new width of 620, the factor is 600 / 400 = 1.5.
    const double fx = m_nFixedLeft + m_nFixedRight;
    const double fy = m_nFixedTop + m_nFixedBottom;
    // An axis without a design extent beyond its fixed margins (a container created at no size)
    // has nothing to scale by: its factor stays 1.0 rather than becoming infinite or NaN, which
    // every child's placement and the container's conversions would inherit.
    const double sx = m_dDesignWidth - fx > 0 ? (width - fx) / (m_dDesignWidth - fx) : 1.0;
    const double sy = m_dDesignHeight - fy > 0 ? (height - fy) / (m_dDesignHeight - fy) : 1.0;
    if (sx == m_dScale[0] && sy == m_dScale[1]) return 0;
    m_dScale[0] = sx;
    m_dScale[1] = sy;
    for (auto& [control, item] : m_items)
        Place(control, item, sx, sy);
    return 0;
}

// Places the children at the given factors, scale[0] across and scale[1] down, without storing
// them: m_dScale keeps its value, and controls added later follow that one. Unlike ZoomTo it does
// not skip an unchanged scale.
int CUILayouter::ApplyScale(const double* scale) {
    for (auto& [control, item] : m_items)
        Place(control, item, scale[0], scale[1]);
    return 0;
}

int CUILayouter::ZoomByFont(pal::HFONT font, pal::HFONT reference) {
    // Set before ZoomTo runs, which would otherwise refuse with kLayoutInvalidState.
    m_bReady = true;
    const Metrics f = MetricsOf(font != 0 ? font : m_hFont);
    const Metrics s = MetricsOf(reference != 0 ? reference : zelGetFont(4));
    const double fx = m_nFixedLeft + m_nFixedRight;
    const double fy = m_nFixedTop + m_nFixedBottom;
    // Fonts made at their default aspect report a logical width of 0 (and heights may be given
    // as negative character heights): such a font's width follows its height.
    const double w = fx + (m_dDesignWidth - fx) *
                              Ratio(f.width != 0 ? f.width : f.height, s.width != 0 ? s.width : s.height);
    const double h = fy + (m_dDesignHeight - fy) * Ratio(f.height, s.height);
    return ZoomTo(w, h);
}

void CUILayouter::Place(IVDPUIC* control, Item& item, double sx, double sy) {
    double left = 0, top = 0, w = 0, h = 0;
    control->GetRect(&left, &top, &w, &h);
    const double pl = control->get_PaddingLeft();
    const double pt = control->get_PaddingTop();
    // Margin and padding keep their size and only the distance beyond them is scaled. With margin
    // 10, padding 5, left 35 and factor 2, x is 15 + 20 * 2 = 55.
    const double x = m_nFixedLeft + pl + (left - m_nFixedLeft - pl) * sx;
    const double y = m_nFixedTop + pt + (top - m_nFixedTop - pt) * sy;
    // The right edge scales from the margin alone, without the padding. Continuing with a width of
    // 50, it lands at 10 + 75 * 2 = 160, so the window is 105 wide.
    const double right = m_nFixedLeft + (left + w - m_nFixedLeft) * sx;
    const double bottom = m_nFixedTop + (top + h - m_nFixedTop) * sy;
    // A control without a window is not moved but still gets its font below.
    if (pal::HWND hwnd = control->GetHandle())
        pal::SetWindowPos(hwnd, 0, static_cast<int>(x), static_cast<int>(y), static_cast<int>(right - x),
                          static_cast<int>(bottom - y), pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
    ApplyFont(control, item, sx, sy);
}

void CUILayouter::ApplyFont(IVDPUIC* control, Item& item, double sx, double sy) {
    const Metrics base = MetricsOf(m_hFont);
    const int d = control->get_TextSizeDiff();
    int w = static_cast<int>(base.width) - d;
    // Keeps the extent negative, at least one unit, whatever the font reports: width 0 with a
    // difference of 2 gives -2, while width 7 with no difference gives -1.
    if (w >= 0) w = -1;
    const double kw = w * sx;
    double kh = 0;
    // When the height grows more than the width, the text height follows the width, at twice its
    // value, and not the vertical factor.
    if (sy > sx) {
        kh = 2 * kw;
    } else {
        int hh = static_cast<int>(base.height) - d;
        if (hh >= 0) hh = -1;
        kh = hh * sy;
    }
    const int bold = m_nBold == 1 ? 1 : (control->get_TextBold() != 0 ? 1 : 0);
    // The casts drop fractions, so a small zoom step may leave the key as it was and the control
    // is not sent its font again: heights of -13.0 and -13.65 both count as -13.
    std::uint32_t key = PackKey(static_cast<int>(kw), static_cast<int>(kh), bold);
    // A new item has no font yet: it gets one even when its key happens to read 0.
    if (key == item.key && item.font != 0) return;
    pal::HFONT font = zelGetFont(bold != 0 ? 3 : 4);
    // Must come before item.font is overwritten, because it releases the font stored there.
    Forget(item);
    if (font == 0) {
        font = m_hFont;
        // The item holds one reference of the layout font while it uses it.
        if (font != 0) {
            AddRefResource(reinterpret_cast<void*>(font));
            item.holds_ref = true;
        }
        key = PackKey(static_cast<int>(base.width), static_cast<int>(base.height), base.bold ? 1 : 0);
    }
    item.key = key;
    item.font = font;
    control->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(font), 1);
}

}  // namespace zelcontrol
