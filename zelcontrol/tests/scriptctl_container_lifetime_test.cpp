// Script containers (the tab control, the canvas) that end before their children: the children
// forget them, and a later move, resize or repaint of a child reads nothing of them; a tab
// control that its own children's script calls destroy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "../scriptctl/buttons.h"
#include "../scriptctl/canvas.h"
#include "../scriptctl/script_label.h"
#include "../scriptctl/script_tab.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

// A screen stand-in that runs a step of its own on each script call.
class ActingContainer : public Container {
public:
    std::function<void()> on_call;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        const pal::LRESULT r = Container::WindowProc(message, wParam, lParam);
        if (message == UM_SCRIPTEVENT && on_call) on_call();
        return r;
    }
};

enum class Kind { Tab, Canvas };

// A container of the kind made on `host`, or nullptr.
IVDPUIC* MakeContainer(Kind kind, pal::HWND host) {
    IVDPUIC* container = nullptr;
    if (kind == Kind::Tab)
        container = new buCTabCtrl;
    else
        container = new buCCanvas;
    if (container->Create(host, 0, 0, 300, 200, 0) <= 0) {
        container->GetUnknown()->Release();
        return nullptr;
    }
    return container;
}

// Each kind of script container, named for the failure messages.
struct ContainerCase {
    const char* what;
    Kind kind;
};
constexpr ContainerCase kContainers[] = {{"tab control", Kind::Tab}, {"canvas", Kind::Canvas}};

// The script drops the container: its last reference goes, and the children that were placed on
// it no longer name it.
TEST(ScriptCtlContainerLifetime, ChildrenForgetAContainerThatIsGone) {
    for (const ContainerCase& c : kContainers) {
        paltest::GuiApp();
        Container host;
        IVDPUIC* container = MakeContainer(c.kind, host.m_hWnd);
        ASSERT_NE(container, nullptr) << c.what;
        buCLabel windowless;
        buCButton button;
        ASSERT_GT(static_cast<IVDPUIC&>(windowless).Create(container->GetHandle(), 20, 60, 100, 40, 0), 0);
        ASSERT_GT(static_cast<IVDPUIC&>(button).Create(container->GetHandle(), 20, 120, 100, 24, 0), 0);
        ASSERT_EQ(static_cast<IVDPUIC&>(windowless).GetContainer(), container->GetContainerInterface())
            << c.what;
        ASSERT_EQ(static_cast<IVDPUIC&>(button).GetContainer(), container->GetContainerInterface()) << c.what;

        EXPECT_EQ(container->GetUnknown()->Release(), 0) << c.what;

        EXPECT_EQ(static_cast<IVDPUIC&>(windowless).GetContainer(), nullptr)
            << c.what << ": windowless label";
        EXPECT_EQ(static_cast<IVDPUIC&>(button).GetContainer(), nullptr) << c.what << ": button";
    }
}

// The container is freed as the engine's Release frees it (destructor, then its memory is used
// again); a child moved or shown afterwards must not reach into that memory.
TEST(ScriptCtlContainerLifetime, ChildMovedAfterItsContainerWasFreedDoesNotReadIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum Step { Nothing, HideButton, ShowLabel, MoveButton, ResizeLabel };
    struct Case {
        const char* what;
        Kind kind;
        Step step;
    };
    // The "nothing touched" and "button hidden" rows only free the container, and hide the
    // button through its own window (no container read): they show that the set-up ends cleanly.
    const Case cases[] = {
        {"tab control, nothing touched", Kind::Tab, Nothing},
        {"tab control, button hidden", Kind::Tab, HideButton},
        {"tab control, windowless label shown", Kind::Tab, ShowLabel},
        {"tab control, button moved", Kind::Tab, MoveButton},
        {"tab control, windowless label resized", Kind::Tab, ResizeLabel},
        {"canvas, windowless label shown", Kind::Canvas, ShowLabel},
        {"canvas, button moved", Kind::Canvas, MoveButton},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                paltest::GuiApp();
                Container host;
                constexpr std::size_t kSize = std::max(sizeof(buCTabCtrl), sizeof(buCCanvas));
                alignas(buCTabCtrl) alignas(buCCanvas) static unsigned char memory[kSize];
                IVDPUIC* container = nullptr;
                std::function<void()> destroy;
                if (c.kind == Kind::Tab) {
                    auto* tab = new (memory) buCTabCtrl;
                    container = tab;
                    destroy = [tab] { tab->~buCTabCtrl(); };
                } else {
                    auto* canvas = new (memory) buCCanvas;
                    container = canvas;
                    destroy = [canvas] { canvas->~buCCanvas(); };
                }
                if (container->Create(host.m_hWnd, 0, 0, 300, 200, 0) <= 0) std::exit(2);
                buCLabel label;
                buCButton button;
                if (static_cast<IVDPUIC&>(label).Create(container->GetHandle(), 20, 60, 100, 40, 0) <= 0)
                    std::exit(3);
                if (static_cast<IVDPUIC&>(button).Create(container->GetHandle(), 20, 120, 100, 24, 0) <= 0)
                    std::exit(4);
                destroy();
                std::memset(memory, 0xA5, sizeof(memory));  // the freed memory used again
                if (c.step == HideButton) static_cast<IVDPUIC&>(button).Show(0);
                if (c.step == ShowLabel) static_cast<IVDPUIC&>(label).Show(0);
                if (c.step == MoveButton) static_cast<IVDPUIC&>(button).put_PosLeft(5);
                if (c.step == ResizeLabel) static_cast<IVDPUIC&>(label).put_Width(50);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << c.what;
    }
}

// The script run by a windowless child's click releases the container the child sits on (its
// last reference goes): the press that the container routed to the child ends there, reading
// nothing more of the freed container.
TEST(ScriptCtlContainerLifetime, ContainerReleasedByItsChildsClickReadsNothingMore) {
    for (const ContainerCase& c : kContainers) {
        paltest::GuiApp();
        ActingContainer host;
        ASSERT_TRUE(paltest::ShowAndExpose(host)) << c.what;
        IVDPUIC* container = MakeContainer(c.kind, host.m_hWnd);
        ASSERT_NE(container, nullptr) << c.what;
        pal::CWnd* container_wnd = pal::CWnd::FromHandle(container->GetHandle());
        ASSERT_NE(container_wnd, nullptr) << c.what;
        ASSERT_TRUE(paltest::ShowAndExpose(*container_wnd)) << c.what;
        buCLabel label;
        label.SetName("lbl");
        ASSERT_GT(static_cast<IVDPUIC&>(label).Create(container->GetHandle(), 20, 100, 100, 40, 0), 0);
        int released = -1;
        host.on_call = [&] {
            if (released < 0 && host.calls.back().function == "void lbl_OnClick()")
                released = container->GetUnknown()->Release();
        };
        paltest::Click(*container_wnd, pal::POINT{40, 110});
        EXPECT_EQ(released, 0) << c.what << ": the click reached the label's script";
        EXPECT_EQ(static_cast<IVDPUIC&>(label).GetContainer(), nullptr) << c.what;
    }
}

// A script call of a windowless child, or the tab's own OnSelectedItem, that destroys the tab
// control: the press that started it ends without touching the gone window.
TEST(ScriptCtlContainerLifetime, ScriptDestroysTheTabControlFromAClickOnIt) {
    struct Case {
        const char* what;
        pal::POINT at;
        const char* call;
    };
    const Case cases[] = {
        {"windowless child's OnClick", pal::POINT{40, 110}, "void lbl_OnClick()"},
        {"tab's OnSelectedItem", pal::POINT{0, 0}, "void tab_OnSelectedItem(int nItem)"},
    };
    for (const Case& c : cases) {
        paltest::GuiApp();
        ActingContainer host;
        ASSERT_TRUE(paltest::ShowAndExpose(host));
        buCTabCtrl tab;
        tab.SetName("tab");
        ASSERT_GT(static_cast<IVDPUIC&>(tab).Create(host.m_hWnd, 0, 0, 300, 200, 0), 0);
        tab.PutPropertyText("Items", "First;Second");
        buCLabel label;
        label.SetName("lbl");
        ASSERT_GT(static_cast<IVDPUIC&>(label).Create(tab.m_hWnd, 20, 100, 100, 40, 0), 0);
        pal::POINT at = c.at;
        if (at.x == 0) {
            pal::RECT second{};
            ASSERT_TRUE(tab.GetItemRect(1, &second));
            at = pal::POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
        }
        host.on_call = [&] { static_cast<IVDPUIC&>(tab).Destroy(); };
        paltest::Click(tab, at);
        ASSERT_GE(host.calls.size(), 1u) << c.what;
        EXPECT_EQ(host.calls[0].function, c.call) << c.what;
        EXPECT_FALSE(tab.IsWindow()) << c.what;
    }
}

}  // namespace
