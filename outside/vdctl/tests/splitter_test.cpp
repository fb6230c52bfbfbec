// The splitter: a drag that starts on the bar at the right edge of its target moves that edge,
// keeping the target at least 20 pixels wide and inside the owner.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "paltest/guitest.h"
#include "vdctl.h"

namespace {

pal::RECT RectIn(pal::CWnd& child, pal::CWnd& owner) {
    pal::RECT rc{};
    child.GetWindowRect(&rc);
    owner.ScreenToClient(&rc);
    return rc;
}

TEST(EzSplitter, ADragFromTheBarMovesTheTargetsEdge) {
    paltest::GuiApp();
    struct Case {
        const char* what;
        bool explicit_target;
        int y;  // of every point
        int press_x, move_x, release_x;
        bool drags;
        int right;  // the target's right edge afterwards
    };
    // The target starts at (10, 10)-(150, 110) in an owner 300 wide.
    const Case cases[] = {
        {"on the edge, the first child", false, 50, 150, 200, 220, true, 220},
        {"inside the grip, the given target", true, 50, 153, 120, 90, true, 90},
        {"too narrow stops at the minimum", true, 50, 148, 5, 0, true, 30},
        {"past the owner stops at its edge", false, 50, 150, 400, 500, true, 300},
        {"off the bar", true, 50, 100, 200, 250, false, 150},
        {"below the target", false, 150, 150, 200, 250, false, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paltest::HostWindow owner(300, 200);
        pal::CWnd target;
        ASSERT_TRUE(target.Create(nullptr, nullptr, pal::WS_CHILD | pal::WS_VISIBLE,
                                  pal::RECT{10, 10, 150, 110}, &owner, 5));
        std::unique_ptr<CEzSplitter> splitter(vdctl_CreateEzSplitter());
        ASSERT_NE(splitter, nullptr);
        splitter->SetTarget(&owner, c.explicit_target ? &target : nullptr);
        const int y = c.y;
        splitter->OnLButtonDown(pal::CPoint(c.press_x, y));
        EXPECT_EQ(splitter->IsDragging(), c.drags);
        splitter->OnMouseMove(pal::CPoint(c.move_x, y));
        if (c.drags) {
            EXPECT_EQ(RectIn(target, owner).right, std::max(30, std::min(c.move_x, 300)));
        }
        splitter->OnLButtonUp(pal::CPoint(c.release_x, y));
        EXPECT_FALSE(splitter->IsDragging());
        const pal::RECT rc = RectIn(target, owner);
        EXPECT_EQ(rc.right, c.right);
        EXPECT_EQ(rc.left, 10);
        EXPECT_EQ(rc.top, 10);
        EXPECT_EQ(rc.bottom, 110);
        // Moves after the release change nothing.
        splitter->OnMouseMove(pal::CPoint(60, y));
        EXPECT_EQ(RectIn(target, owner).right, c.right);
        target.DestroyWindow();
    }
}

// Without an owner or a child to move, the splitter does nothing.
TEST(EzSplitter, NoTargetNoDrag) {
    paltest::GuiApp();
    paltest::HostWindow owner(300, 200);
    std::unique_ptr<CEzSplitter> splitter(vdctl_CreateEzSplitter());
    splitter->OnLButtonDown(pal::CPoint(150, 50));
    EXPECT_FALSE(splitter->IsDragging());
    splitter->SetTarget(&owner, nullptr);
    splitter->OnLButtonDown(pal::CPoint(0, 0));
    EXPECT_FALSE(splitter->IsDragging());
}

}  // namespace
