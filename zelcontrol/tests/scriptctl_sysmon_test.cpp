// The script-bound system monitor: Text and Tooltip by name, the self-clearing mark (virtual
// time), and the double click: the plain control's notice first, then the script's event.

#include <gtest/gtest.h>

#include "../scriptctl/script_sysmon.h"
#include "pal/timer.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

// Records the order of the plain notice and the script call.
class OrderedContainer : public Container {
public:
    std::vector<std::string> order;
    // These two keep only the latest notice, as each new one overwrites them, while the order list
    // keeps growing.
    pal::WPARAM notice_wparam = 0;
    pal::LPARAM notice_lparam = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        // The notice is answered here with 0 and never reaches Container, whereas a script event
        // is noted and then passed on, so that Container still records the call the test reads.
        if (message == WM_ZELCTRL_EVENT) {
            order.push_back("notice");
            notice_wparam = wParam;
            notice_lparam = lParam;
            return 0;
        }
        if (message == UM_SCRIPTEVENT) order.push_back("script");
        return Container::WindowProc(message, wParam, lParam);
    }
};

TEST(ScriptCtlSysMon, PropertiesAndTheSelfClearingMark) {
    paltest::GuiApp();
    Container host;
    buCGraphSysMon mon;
    ASSERT_GT(static_cast<IVDPUIC&>(mon).Create(host.m_hWnd, 0, 0, 120, 60, 0), 0);
    EXPECT_EQ(mon.GetStyle(), 0x56010000u);
    EXPECT_EQ(mon.PutPropertyText("Tooltip", "Server load"), 1);
    std::string text;
    EXPECT_EQ(mon.GetPropertyText("Tooltip", &text), 1);
    EXPECT_EQ(text, "Server load");
    EXPECT_EQ(mon.PutPropertyText("Text", "SYS"), 1);
    EXPECT_EQ(mon.GetText(), "SYS");
    EXPECT_EQ(mon.PutPropertyText("Enable", "false"), 1);
    EXPECT_FALSE(mon.IsWindowEnabled());
    EXPECT_EQ(mon.PutPropertyText("NoSuchProperty", "1"), 0);
    EXPECT_EQ(mon.GetPropertyText("NoSuchProperty", &text), 0);
    // The text still held "Server load" from the earlier read, so this shows that a failed read
    // empties the caller's string.
    EXPECT_EQ(text, "");

    // The virtual clock has to exist before the mark is set, so that the mark's 1000 ms run on it:
    // still set after 999, cleared by one more.
    pal::VirtualTime time;
    mon.SetLogEvtGrp(1);
    EXPECT_EQ(mon.GetLogEvtGrp(), 1);
    time.Advance(999);
    EXPECT_EQ(mon.GetLogEvtGrp(), 1);
    time.Advance(1);
    EXPECT_EQ(mon.GetLogEvtGrp(), 0);
}

TEST(ScriptCtlSysMon, DoubleClickSendsTheNoticeThenTheArrayElementsEvent) {
    paltest::GuiApp();
    OrderedContainer host;
    buCGraphSysMon mon;
    static_cast<IVDPUIC&>(mon).SetName("mon");
    mon.SetArrayElement(2);
    const int id = static_cast<IVDPUIC&>(mon).Create(host.m_hWnd, 0, 0, 120, 60, 0);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    paltest::DoubleClick(mon, pal::POINT{30, 30});
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
    // Only the last two entries are compared, so anything recorded earlier does not matter.
    ASSERT_GE(host.order.size(), 2u);
    EXPECT_EQ(host.order[host.order.size() - 2], "notice");
    EXPECT_EQ(host.order.back(), "script");
    EXPECT_EQ(pal::HIWORD(host.notice_wparam), 0x92);
    EXPECT_EQ(host.notice_lparam, static_cast<pal::LPARAM>(mon.m_hWnd));
    const scriptctl_test::Call& call = host.calls.back();
    EXPECT_EQ(call.function, "void mon_OnDBLClick()");
    // The element number is not part of the function name: SetArrayElement(2) arrives as the flag
    // 1 and the index 2 beside it.
    EXPECT_EQ(call.array_element, 1);
    EXPECT_EQ(call.array_index, 2);
    // Only the low 16 bits of the id travel in wParam.
    EXPECT_EQ(call.wParam, static_cast<pal::WPARAM>(id & 0xFFFF));
}

}  // namespace
