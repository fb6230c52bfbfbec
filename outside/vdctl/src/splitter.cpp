// The splitter.

#include <algorithm>

#include "vdctl.h"

namespace {

// Resizes a window by its right edge: a press near the edge starts the drag, and moves and the
// release set the width from the target's current rectangle. Points are in the owner's client
// coordinates.
constexpr int kSplitterGrip = 4;  // pixels either side of the edge that start a drag
constexpr int kSplitterMinWidth = 20;

class EzSplitter final : public CEzSplitter {
public:
    void SetTarget(pal::CWnd* owner, pal::CWnd* target) override {
        owner_ = owner;
        target_ = target;
    }
    void OnLButtonDown(pal::CPoint point) override {
        pal::RECT rc;
        if (!TargetRect(rc)) return;
        // With the edge at 150, x from 146 to 154 starts a drag; a press elsewhere clears the
        // flag.
        dragging_ = point.x >= rc.right - kSplitterGrip && point.x <= rc.right + kSplitterGrip &&
                    point.y >= rc.top && point.y <= rc.bottom;
    }
    void OnMouseMove(pal::CPoint point) override {
        if (dragging_) Move(point);
    }
    void OnLButtonUp(pal::CPoint point) override {
        if (!dragging_) return;
        // The release point counts too, so the edge ends there even if no move came before it.
        Move(point);
        dragging_ = false;
    }
    bool IsDragging() const override { return dragging_; }

private:
    pal::CWnd* Target() const {
        if (target_ != nullptr) return target_;
        return owner_ != nullptr ? owner_->GetWindow(pal::GW_CHILD) : nullptr;
    }
    // The target's rectangle in the owner's client coordinates.
    bool TargetRect(pal::RECT& rc) const {
        pal::CWnd* target = Target();
        if (owner_ == nullptr || target == nullptr) return false;
        target->GetWindowRect(&rc);
        owner_->ScreenToClient(&rc);
        return true;
    }
    void Move(pal::CPoint point) {
        pal::RECT rc;
        if (!TargetRect(rc)) return;
        pal::RECT client;
        owner_->GetClientRect(&client);
        // The upper bound is raised to the minimum because std::clamp is undefined when low
        // exceeds high: with left 10 and an owner 25 wide, both are 30.
        const int right = std::clamp(
            static_cast<int>(point.x), static_cast<int>(rc.left) + kSplitterMinWidth,
            std::max(static_cast<int>(rc.left) + kSplitterMinWidth, static_cast<int>(client.right)));
        Target()->MoveWindow(rc.left, rc.top, right - rc.left, rc.bottom - rc.top);
    }

    // Borrowed pointers, not deleted here; both windows must outlive their use.
    pal::CWnd* owner_ = nullptr;
    pal::CWnd* target_ = nullptr;
    bool dragging_ = false;
};

}  // namespace

QB_EXPORT_C CEzSplitter* vdctl_CreateEzSplitter() {
    return new EzSplitter();  // deleted by the caller
}
