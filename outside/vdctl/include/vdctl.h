#pragma once

// vdctl: the splitter of the daily list. The cell hands it the three mouse messages; a drag
// that starts on the bar at the right edge of the view host (the splitter's target, the first
// child of the window the messages come from, or the one given) moves that edge.

#include "pal/wnd.h"
#include "qb/export.h"

class QB_EXPORT CEzSplitter {
public:
    virtual ~CEzSplitter() = default;
    // The window whose right edge the bar is; null: the first child of the owner.
    virtual void SetTarget(pal::CWnd* owner, pal::CWnd* target) = 0;
    virtual void OnLButtonDown(pal::CPoint point) = 0;
    virtual void OnMouseMove(pal::CPoint point) = 0;
    virtual void OnLButtonUp(pal::CPoint point) = 0;
    virtual bool IsDragging() const = 0;
};

// A new splitter, deleted by the caller with delete.
QB_EXPORT_C CEzSplitter* vdctl_CreateEzSplitter();
