// A trader's keys on a real X server with a window manager, in the demo's world, driven by real
// pointer and key events: Escape closes the active screen whichever of its windows has the key,
// and the program goes on.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class TradersKeys : public TraderDesktop {
protected:
    TradersKeys() : TraderDesktop("keys") {}

    // Whether the program of this world still runs.
    bool Running() const {
        for (const auto& p : pal::Process::List())
            if (p.name == "QBMain" && p.exe_path.rfind(trade_ + "/", 0) == 0) return true;
        return false;
    }
};

// Escape with the key in a window of an order view (a row of its order list clicked, its account
// box clicked, the list below its rows clicked) closes the view once the key has been delivered;
// the program goes on and opens the next screen.
TEST_F(TradersKeys, EscapeClosesTheViewWhoseListOrAccountBoxHasTheKey) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    struct Case {
        std::uint32_t screen;
        const char* where;
        int dx, dy;  // from the left end and the top of the view's caption
    };
    for (const Case& c : {Case{qbdemo::kOrderStatusScreen, "a row of the order list", 380, 154},
                          Case{qbdemo::kOrderStatusScreen, "the account box", 110, 69},
                          Case{qbdemo::kOrderStatusScreen, "the order list below its rows", 380, 300},
                          Case{qbdemo::kMatchedScreen, "a row of the order list", 380, 154},
                          Case{qbdemo::kMatchedScreen, "the account box", 110, 69}}) {
        const std::string name = std::to_string(c.screen) + " " + c.where;
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(OpenByNumber(c.screen));
        const Caption view = ActiveScreen();
        Settle(1000ms);
        desk_.Click(view.left + c.dx, view.top + c.dy);
        Settle(500ms);
        Shot("keys_clicked_" + name);
        desk_.Key("Escape");
        ASSERT_TRUE(WaitGone(view)) << Log();
        Settle(1000ms);
        Shot("keys_escaped_" + name);
        ASSERT_TRUE(Running()) << Log();
        ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kCurrentPriceScreen));
        EXPECT_EQ(OpenScreens().find(std::to_string(c.screen)), std::string::npos) << Log();
    }
}

}  // namespace
