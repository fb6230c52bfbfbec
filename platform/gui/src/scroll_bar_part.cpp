// One scroll bar: state, geometry, painting and the mouse.

#include "scroll_bar_part.h"

#include <algorithm>
#include <cmath>

#include "pal/gdi.h"

namespace pal {

// Holds a scroll bar's range, page and position, draws it and turns mouse input into scroll
// requests. LayoutFor is the one source of geometry: painting, hit testing and dragging all derive
// from it. Press records the part, the rectangle and the sender; Move and the repeat timer work
// from that record until Release clears it. Requests go out through the sender, and the position
// itself changes only in SetInfo, so the owner has to answer a request by setting the new
// position. The two drawing helpers at the top supply the button face and the arrow glyph.
void DrawArrowGlyph(CDC& dc, const QRect& rc, ArrowDirection direction, COLORREF color, int size) {
    const int cx = rc.left() + rc.width() / 2;
    const int cy = rc.top() + rc.height() / 2;
    // Strip 0 is the tip and each further strip is two pixels longer: size 4 gives 1, 3, 5 and 7.
    // Up and left start at the near side of the centre, down and right at the far side and work
    // back.
    for (int i = 0; i < size; ++i) {
        const int half = i;  // row i is 2i+1 pixels long
        switch (direction) {
            case ArrowDirection::kUp:
                dc.FillSolidRect(cx - half, cy - size / 2 + i, 2 * half + 1, 1, color);
                break;
            case ArrowDirection::kDown:
                dc.FillSolidRect(cx - half, cy + size / 2 - i, 2 * half + 1, 1, color);
                break;
            case ArrowDirection::kLeft:
                dc.FillSolidRect(cx - size / 2 + i, cy - half, 1, 2 * half + 1, color);
                break;
            case ArrowDirection::kRight:
                dc.FillSolidRect(cx + size / 2 - i, cy - half, 1, 2 * half + 1, color);
                break;
        }
    }
}

void DrawButtonFace(CDC& dc, const QRect& q, bool pressed) {
    // QRect's right() and bottom() name the last pixel inside, while RECT ends one past it.
    RECT rc{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
    dc.FillSolidRect(&rc, GetSysColor(COLOR_3DFACE));
    if (pressed) {
        dc.Draw3dRect(&rc, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
        return;
    }
    dc.Draw3dRect(&rc, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    // The second bevel needs at least one pixel inside the first.
    if (q.width() > 2 && q.height() > 2) {
        RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        dc.Draw3dRect(&inner, GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DSHADOW));
    }
}

// The highest position at which a full page still fits: range 0..100 with page 10 stops at 91,
// where the page shows 91 to 100. A page of 0 or 1 allows the full range, and the result never
// falls below min_, which the clamp in SetInfo relies on.
int ScrollBarPart::MaxPos() const {
    const int span = page_ > 0 ? static_cast<int>(page_) - 1 : 0;
    return std::max(min_, max_ - span);
}

// For range 0..9 a page of 9 still scrolls, between 0 and 1, while a page of 10 shows everything.
// The wider type keeps the difference from overflowing on extreme ranges.
bool ScrollBarPart::Scrollable() const {
    if (max_ <= min_) return false;
    return page_ == 0 || static_cast<long long>(page_) <= static_cast<long long>(max_) - min_;
}

// The order matters: the page is limited by the new range, and the position by both. A maximum
// below the minimum collapses the range to the single value nMin.
int ScrollBarPart::SetInfo(const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        min_ = info.nMin;
        max_ = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) page_ = info.nPage;
    const long long range = static_cast<long long>(max_) - min_ + 1;
    if (static_cast<long long>(page_) > range) page_ = static_cast<UINT>(range);
    if (info.fMask & SIF_POS) pos_ = info.nPos;
    // Done even without SIF_POS, since a smaller range or larger page can leave the old position
    // out of bounds. With range 0..100 and page 10, a request for 95 ends at 91.
    pos_ = std::clamp(pos_, min_, MaxPos());
    disable_no_scroll = (info.fMask & SIF_DISABLENOSCROLL) != 0;
    return pos_;
}

// Fields outside `mask` are left as they were. The track position differs from the position only
// while the thumb is being dragged.
void ScrollBarPart::GetInfo(SCROLLINFO* info, UINT mask) const {
    info->fMask = mask;
    if (mask & SIF_RANGE) info->nMin = min_, info->nMax = max_;
    if (mask & SIF_PAGE) info->nPage = page_;
    if (mask & SIF_POS) info->nPos = pos_;
    if (mask & SIF_TRACKPOS) info->nTrackPos = pressed_ == Part::kThumb ? track_pos_ : pos_;
}

ScrollBarPart::Layout ScrollBarPart::LayoutFor(const QRect& rc) const {
    Layout l;
    const int length = vertical_ ? rc.height() : rc.width();
    const int thick = vertical_ ? rc.width() : rc.height();
    // Arrows are square until the bar gets too short, then they share it: thickness 16 and length
    // 20 give two arrows of 10 and no track.
    const int arrow = std::min(thick, length / 2);
    const int track_len = length - 2 * arrow;
    if (vertical_) {
        l.arrow1 = QRect(rc.left(), rc.top(), rc.width(), arrow);
        l.arrow2 = QRect(rc.left(), rc.top() + length - arrow, rc.width(), arrow);
        l.track = QRect(rc.left(), rc.top() + arrow, rc.width(), std::max(0, track_len));
    } else {
        l.arrow1 = QRect(rc.left(), rc.top(), arrow, rc.height());
        l.arrow2 = QRect(rc.left() + length - arrow, rc.top(), arrow, rc.height());
        l.track = QRect(rc.left() + arrow, rc.top(), std::max(0, track_len), rc.height());
    }
    if (!Scrollable() || track_len <= 0) return l;
    const long long range = static_cast<long long>(max_) - min_ + 1;
    // The thumb takes the page's share of the track: track 200, range 0..99 and page 25 give 50
    // pixels. Without a page it is square.
    int thumb = page_ == 0 ? thick : static_cast<int>(track_len * static_cast<long long>(page_) / range);
    // At least 8 pixels to grab, or the whole track if that is shorter.
    thumb = std::max(thumb, std::min(8, track_len));
    // Only a square thumb can be too long here, as a page's share never exceeds the track; the bar
    // then has no thumb.
    if (thumb > track_len) return l;
    const int travel = track_len - thumb;
    // During a drag the thumb follows the tracked position, even if the owner does not update the
    // real one.
    const int shown_pos = pressed_ == Part::kThumb ? track_pos_ : pos_;
    const int span = MaxPos() - min_;
    // Maps min_..MaxPos() onto the free travel. In the example above travel is 150 and the last
    // position 75, so position 30 lies at offset 60.
    const int offset =
        span > 0 ? static_cast<int>(std::lround(static_cast<double>(travel) * (shown_pos - min_) / span)) : 0;
    l.thumb = vertical_ ? QRect(rc.left(), l.track.top() + offset, rc.width(), thumb)
                        : QRect(l.track.left() + offset, rc.top(), thumb, rc.height());
    return l;
}

// The thumb's ends are counted from the edge of `rc`, so they include the first arrow.
void ScrollBarPart::Measures(const QRect& rc, int* arrow, int* thumb_start, int* thumb_end) const {
    const Layout l = LayoutFor(rc);
    *arrow = vertical_ ? l.arrow1.height() : l.arrow1.width();
    if (l.thumb.isEmpty()) {
        *thumb_start = *thumb_end = 0;
        return;
    }
    *thumb_start = vertical_ ? l.thumb.top() - rc.top() : l.thumb.left() - rc.left();
    *thumb_end = *thumb_start + (vertical_ ? l.thumb.height() : l.thumb.width());
}

ScrollBarPart::Part ScrollBarPart::HitTest(const QRect& rc, QPoint p) const {
    const Layout l = LayoutFor(rc);
    if (!rc.contains(p)) return Part::kNone;
    if (l.arrow1.contains(p)) return Part::kArrow1;
    if (l.arrow2.contains(p)) return Part::kArrow2;
    // Without a thumb the track has no page areas, and a press there does nothing.
    if (l.thumb.isEmpty()) return Part::kNone;
    if (l.thumb.contains(p)) return Part::kThumb;
    const bool before = vertical_ ? p.y() < l.thumb.top() : p.x() < l.thumb.left();
    return before ? Part::kPage1 : Part::kPage2;
}

void ScrollBarPart::Paint(CDC& dc, const QRect& rc, bool enabled) const {
    if (rc.isEmpty()) return;
    const Layout l = LayoutFor(rc);
    // With nothing to scroll the bar looks disabled: both arrows are grey and the thumb is left
    // out.
    const bool active = enabled && Scrollable();
    RECT track{l.track.left(), l.track.top(), l.track.right() + 1, l.track.bottom() + 1};
    dc.FillSolidRect(&track, GetSysColor(COLOR_SCROLLBAR));
    if (pressed_ == Part::kPage1 || pressed_ == Part::kPage2) {
        if (over_pressed_ && !l.thumb.isEmpty()) {
            // Darkens the held page area, from the arrow to the thumb, for as long as the pointer
            // stays over it.
            QRect page = l.track;
            if (pressed_ == Part::kPage1)
                vertical_ ? page.setBottom(l.thumb.top() - 1) : page.setRight(l.thumb.left() - 1);
            else
                vertical_ ? page.setTop(l.thumb.bottom() + 1) : page.setLeft(l.thumb.right() + 1);
            dc.FillSolidRect(page.left(), page.top(), page.width(), page.height(),
                             GetSysColor(COLOR_3DDKSHADOW));
        }
    }
    const bool up_ok = active && !(disabled_arrows & ESB_DISABLE_LTUP);
    const bool down_ok = active && !(disabled_arrows & ESB_DISABLE_RTDN);
    DrawButtonFace(dc, l.arrow1, pressed_ == Part::kArrow1 && over_pressed_);
    DrawButtonFace(dc, l.arrow2, pressed_ == Part::kArrow2 && over_pressed_);
    DrawArrowGlyph(dc, l.arrow1, vertical_ ? ArrowDirection::kUp : ArrowDirection::kLeft,
                   GetSysColor(up_ok ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawArrowGlyph(dc, l.arrow2, vertical_ ? ArrowDirection::kDown : ArrowDirection::kRight,
                   GetSysColor(down_ok ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (active && !l.thumb.isEmpty()) DrawButtonFace(dc, l.thumb, false);
}

// The thumb sends nothing here; its codes come from Move and Release. Horizontal bars use the same
// codes, since the left and right names have equal values.
void ScrollBarPart::SendFor(Part part) {
    if (!send_) return;
    switch (part) {
        case Part::kArrow1:
            send_(SB_LINEUP, 0);
            break;
        case Part::kArrow2:
            send_(SB_LINEDOWN, 0);
            break;
        case Part::kPage1:
            send_(SB_PAGEUP, 0);
            break;
        case Part::kPage2:
            send_(SB_PAGEDOWN, 0);
            break;
        default:
            break;
    }
}

void ScrollBarPart::Press(const QRect& rc, QPoint p, Sender send) {
    if (!Scrollable()) return;
    const Part part = HitTest(rc, p);
    if (part == Part::kNone) return;
    // A disabled arrow ignores the press completely, so no SB_ENDSCROLL follows either.
    if ((part == Part::kArrow1 && (disabled_arrows & ESB_DISABLE_LTUP)) ||
        (part == Part::kArrow2 && (disabled_arrows & ESB_DISABLE_RTDN)))
        return;
    rc_ = rc;
    last_ = p;
    send_ = std::move(send);
    pressed_ = part;
    over_pressed_ = true;
    if (part == Part::kThumb) {
        const Layout l = LayoutFor(rc);
        drag_offset_ = vertical_ ? p.y() - l.thumb.top() : p.x() - l.thumb.left();
        track_pos_ = pos_;
        return;
    }
    // The first request goes out at once, so a short click scrolls exactly one step.
    SendFor(part);
    repeat_.start(400);  // the first repeat after a pause, then quickly
}

void ScrollBarPart::Repeat() {
    // A tick without a held arrow or page area ends the timer.
    if (pressed_ == Part::kNone || pressed_ == Part::kThumb) return repeat_.stop();
    // The hit test is repeated at each tick because the owner may have moved the thumb in the
    // meantime. The timer runs on while the pointer is elsewhere, so scrolling resumes when it
    // returns.
    repeat_.setInterval(50);
    // A page area repeats while the thumb has not reached the pointer.
    over_pressed_ = HitTest(rc_, last_) == pressed_;
    if (over_pressed_) SendFor(pressed_);
}

void ScrollBarPart::Move(QPoint p) {
    if (pressed_ == Part::kNone) return;
    last_ = p;
    if (pressed_ != Part::kThumb) {
        // Only notes whether the pointer is still on the part; the sending is left to the timer.
        over_pressed_ = HitTest(rc_, p) == pressed_;
        return;
    }
    const Layout l = LayoutFor(rc_);
    const int track_len = vertical_ ? l.track.height() : l.track.width();
    const int thumb_len = vertical_ ? l.thumb.height() : l.thumb.width();
    const int travel = track_len - thumb_len;
    const int at = (vertical_ ? p.y() - l.track.top() : p.x() - l.track.left()) - drag_offset_;
    const int span = MaxPos() - min_;
    // The inverse of the mapping in LayoutFor: with travel 150 and span 75, offset 60 gives
    // position 30. The clamp holds the thumb at either end when the pointer goes past it.
    const int position =
        travel > 0 ? min_ + static_cast<int>(
                                std::lround(static_cast<double>(std::clamp(at, 0, travel)) * span / travel))
                   : min_;
    // Mouse moves too small to change the position send nothing.
    if (position == track_pos_) return;
    // Stored before sending, so a handler that asks GetInfo for the track position gets the new
    // one.
    track_pos_ = position;
    if (send_) send_(SB_THUMBTRACK, track_pos_);
}

void ScrollBarPart::Release() {
    if (pressed_ == Part::kNone) return;
    repeat_.stop();
    // The press is over before anything is sent: a handler sees tracking() as false, and the local
    // sender stays alive even if the handler starts a new press.
    const Part part = std::exchange(pressed_, Part::kNone);
    Sender send = std::move(send_);
    send_ = nullptr;
    if (!send) return;
    // The final position travels as the argument, because GetInfo no longer reports it. Unless the
    // owner sets it, the thumb is drawn at the old position again.
    if (part == Part::kThumb) send(SB_THUMBPOSITION, track_pos_);
    send(SB_ENDSCROLL, 0);
}

}  // namespace pal
