// The screens inside the frame arranged, scrolled and chosen from on a real X server with a
// window manager, in the demo's world, by real pointer and key events only.

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class Arranging : public TraderDesktop {
protected:
    Arranging() : TraderDesktop("arrange") {}
};

TEST_F(Arranging, Explore) {
    qbdemo::WriteOrderFixtures(fixtures_, nullptr, 30);
    ASSERT_NO_FATAL_FAILURE(SignOn());
    OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen);
    Settle(1500ms);
    Shot("x_status");
    desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
    desk_.Key("F10");
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
    desk_.Key("End Right");
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 2; }, 30s));
    Settle(500ms);
    Shot("x_view_menu");
    desk_.Key("Down Down Return");
    ASSERT_TRUE(WaitLog("Quillbarrow arranged")) << Log();
    Settle(1000ms);
    Shot("x_cascade");
    std::cout << Log() << std::endl;
    std::system(("cp " + shots_ + "/*.png /tmp/i73/").c_str());
}

}  // namespace
