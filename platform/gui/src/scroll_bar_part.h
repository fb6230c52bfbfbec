#pragma once

// One scroll bar as the window's own bars and the scroll bar control share it: range, page,
// position, the thumb's track position, geometry, painting and the mouse (arrows and page
// areas repeat while held, the thumb is dragged with SB_THUMBTRACK and placed with
// SB_THUMBPOSITION, every press ends with SB_ENDSCROLL). Also the button face and arrow glyph
// that other small controls draw.

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>

#include "pal/dc.h"
#include "pal/wnd_defs.h"

namespace pal {

enum class ArrowDirection { kUp, kDown, kLeft, kRight };
// A small filled triangle centred in `rc`, `size` rows deep.
void DrawArrowGlyph(CDC& dc, const QRect& rc, ArrowDirection direction, COLORREF color, int size = 4);
// A push button's 3-D face (flat and dark-edged when pressed).
void DrawButtonFace(CDC& dc, const QRect& rc, bool pressed);

class ScrollBarPart {
public:
    ScrollBarPart(bool vertical, int min, int max) : vertical_(vertical), min_(min), max_(max) {
        repeat_.setSingleShot(false);
        QObject::connect(&repeat_, &QTimer::timeout, [this] { Repeat(); });
    }
    ScrollBarPart(const ScrollBarPart&) = delete;
    ScrollBarPart& operator=(const ScrollBarPart&) = delete;

    bool vertical() const { return vertical_; }
    void set_vertical(bool vertical) { vertical_ = vertical; }
    // Applies the masked fields; returns the new position.
    int SetInfo(const SCROLLINFO& info);
    void GetInfo(SCROLLINFO* info, UINT mask) const;
    int pos() const { return pos_; }
    int min() const { return min_; }
    int max() const { return max_; }
    UINT page() const { return page_; }
    int MaxPos() const;
    // There is something to scroll (the range is wider than a page).
    bool Scrollable() const;
    bool tracking() const { return pressed_ != Part::kNone; }

    bool shown = true;
    UINT disabled_arrows = ESB_ENABLE_BOTH;
    bool disable_no_scroll = false;  // the last SetInfo asked to disable rather than hide

    enum class Part { kNone, kArrow1, kPage1, kThumb, kPage2, kArrow2 };
    Part HitTest(const QRect& rc, QPoint p) const;
    Part pressed() const { return over_pressed_ ? pressed_ : Part::kNone; }
    // Along the bar: the first arrow's length and the thumb's start and end (both 0 without
    // a thumb).
    void Measures(const QRect& rc, int* arrow, int* thumb_start, int* thumb_end) const;
    void Paint(CDC& dc, const QRect& rc, bool enabled) const;

    // Mouse in the coordinates of `rc`. `send` gets the request codes (and the thumb position
    // for SB_THUMBTRACK / SB_THUMBPOSITION).
    using Sender = std::function<void(UINT code, int pos)>;
    void Press(const QRect& rc, QPoint p, Sender send);
    void Move(QPoint p);
    void Release();

private:
    struct Layout {
        QRect arrow1, arrow2, track, thumb;  // thumb empty when there is none
    };
    Layout LayoutFor(const QRect& rc) const;
    void Repeat();
    void SendFor(Part part);

    bool vertical_;
    int min_;
    int max_;
    UINT page_ = 0;
    int pos_ = 0;
    int track_pos_ = 0;
    Part pressed_ = Part::kNone;
    bool over_pressed_ = false;
    int drag_offset_ = 0;
    QRect rc_;
    QPoint last_;
    Sender send_;
    QTimer repeat_;
};

}  // namespace pal
