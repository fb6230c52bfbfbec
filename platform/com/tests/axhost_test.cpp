// The control-host window: the control named by a ProgID is made inside it, fills it on every
// size change, is found through QueryControl, and goes with the host; names that do not make
// a control leave no window.

#include "pal/com/axhost.h"

#include <gtest/gtest.h>

#include "pal/com/class_registry.h"
#include "paltest/guitest.h"
#include "qbtest.h"

namespace {

using namespace pal;

class AxHost : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        ASSERT_EQ(com::RegisterServerLibrary(qbtest::HelperPath("pal_com_axhost_testctl.so")), S_OK);
    }
    void TearDown() override {
        com::RegisterServerLibrary(qbtest::HelperPath("pal_com_axhost_testctl.so"), true);
    }
};

TEST_F(AxHost, MakesTheControlInsideAndKeepsItFilling) {
    paltest::HostWindow parent(200, 150);
    com::CAxWindow host;
    ASSERT_TRUE(host.CreateHost(&parent, RECT{10, 10, 110, 60}, "PalComTest.Swatch", WS_VISIBLE));
    EXPECT_EQ(host.GetWindowText(), "PalComTest.Swatch");
    CWnd* control = host.ControlWindow();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetParent(), &host);

    host.MoveWindow(5, 5, 80, 40);
    RECT rc;
    control->GetClientRect(&rc);
    EXPECT_EQ(rc.right, 80);
    EXPECT_EQ(rc.bottom, 40);
    const QImage picture = paltest::Grab(parent);
    EXPECT_EQ(paltest::PixelAt(picture, 6, 6), RGB(0, 128, 0));
    EXPECT_EQ(paltest::PixelAt(picture, 84, 44), RGB(0, 128, 0));

    com::ComPtr<IAxControlWindow> window;
    EXPECT_EQ(host.QueryControl(window.put()), S_OK);
    EXPECT_EQ(host.QueryControl(IID_IClassFactory, reinterpret_cast<void**>(window.put())), E_NOINTERFACE);

    host.DestroyWindow();
    EXPECT_EQ(host.ControlWindow(), nullptr);
    EXPECT_EQ(host.QueryControl(window.put()), E_NOINTERFACE);
}

TEST_F(AxHost, UnknownNamesLeaveNoWindow) {
    paltest::HostWindow parent;
    for (const char* name : {"PalComTest.NoSuchThing", "{0B7E5C11-3A2D-4F86-B1C4-7D9E2A6F3B99}", ""}) {
        com::CAxWindow host;
        EXPECT_FALSE(host.CreateHost(&parent, RECT{0, 0, 50, 50}, name, WS_VISIBLE)) << name;
        EXPECT_FALSE(host.IsWindow());
        EXPECT_TRUE(FAILED(host.LastError()));
    }
}

}  // namespace
