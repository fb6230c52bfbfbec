// What a trader reaches from the menus on a real X server in the demo's world, by real pointer and
// key events: the grid menu's Add to Watchlist and Export to Excel answer, each screen capture of
// the frame's menu tells where its picture went, and the area capture takes the area the user
// drags over the screen.

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class Reach : public LoggedTraderDesktop {
protected:
    Reach() : LoggedTraderDesktop("reach") {}

    // The file the frame's last capture after `from` in the log went to ("none" when it kept
    // none), once the capture has ended.
    std::optional<std::string> WaitCapture(std::size_t from) {
        const std::string head = "Quillbarrow capture ";
        if (!PumpUntil([&] { return Log().find(head, from) != std::string::npos; }, 60s)) return std::nullopt;
        const std::string all = Log();
        const std::size_t at = all.find(head, from) + head.size();
        return all.substr(at, all.find('\n', at) - at);
    }

    // Closes a window of the program by a key and waits until it has gone.
    void CloseByKey(unsigned long window, const char* key) {
        desk_.Xdotool("windowactivate --sync " + std::to_string(window));
        desk_.Key(key);
        ASSERT_TRUE(WaitClosed(window)) << "the window did not close";
        Settle(500ms);
    }
};

// A right click on a row of the order status opens its menu; its Add to Watchlist and Export to
// Excel (chosen by the keys from the menu's end) each answer the user: this installation holds no
// watch-list dialog, and this desktop no program that opens the workbook, and a box says so, the
// same words in the log.
TEST_F(Reach, TheGridMenusWatchListAndExportAnswerTheUser) {
    if (fs::exists("/usr/bin/xdg-open") || fs::exists("/usr/local/bin/xdg-open"))
        GTEST_SKIP() << "this desktop opens workbooks in a program of its own";
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const int inquiries = HostCount("subject=jxvds.order.status.inq");
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxvds.order.status.inq", inquiries + 1)) << host_->Out();
    const Caption screen = ActiveScreen();
    Settle(2000ms);  // the rows are drawn
    const struct Item {
        const char* name;
        const char* keys;  // in the open menu, from its end: Save as text, Save as Excel, ...
        const char* logged;
    } items[] = {
        {"add_to_watchlist", "End Up Up Up Up Up Return",
         "Adding to a watch list is not available in this installation."},
        {"export_to_excel", "End Up Up Return",
         "The list could not be exported to a spreadsheet: no spreadsheet program opened it."},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        const std::size_t before = Log().size();
        const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
        desk_.Click(screen.left + 250, screen.Middle() + 132 + 12, 3);  // the first row
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s)) << "no menu";
        Settle(500ms);
        Shot(std::string("reach_menu_") + item.name);
        desk_.Key(item.keys);
        EXPECT_TRUE(PumpUntil([&] { return Log().find(item.logged, before) != std::string::npos; }, 60s))
            << Log().substr(before);
        const std::optional<unsigned long> box = WaitNewWindow(shown);
        Shot(std::string("reach_") + item.name);
        ASSERT_TRUE(box) << "nothing answered\n" << Log().substr(before);
        EXPECT_FALSE(desk_.Windows("^Quillbarrow$").empty());
        ASSERT_NO_FATAL_FAILURE(CloseByKey(*box, "Return"));
    }
}

// Setup > Screen Capture's window and entire-screen captures each keep a picture and tell the
// user, in a notice beside the frame, where it went.
TEST_F(Reach, EachScreenCaptureTellsWhereItsPictureWent) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const struct Capture {
        const char* name;
        const char* keys;  // after Setup is chosen
    } captures[] = {
        {"window", "Right Down Down Down Right Return"},
        {"entire_screen", "Right Down Down Down Right Down Return"},
    };
    for (const Capture& c : captures) {
        SCOPED_TRACE(c.name);
        const std::size_t before = Log().size();
        ASSERT_NO_FATAL_FAILURE(ChooseByKeys(c.keys));
        const std::optional<std::string> shot = WaitCapture(before);
        ASSERT_TRUE(shot) << Log().substr(before);
        EXPECT_TRUE(fs::is_regular_file(*shot)) << *shot;
        EXPECT_FALSE(QImage(QString::fromStdString(*shot)).isNull()) << *shot;
        const std::optional<unsigned long> notice = desk_.WaitWindow("^Screen Capture$", 30s);
        Shot(std::string("reach_capture_") + c.name);
        ASSERT_TRUE(notice) << "no notice tells where the picture went";
        ASSERT_NO_FATAL_FAILURE(CloseByKey(*notice, "Return"));
    }
}

// Setup > Screen Capture > Screen Area Capture lays the screen's picture over the screen; the
// rectangle the user drags with the left button is the picture kept, and Escape in a second
// choice keeps nothing.
TEST_F(Reach, TheAreaCaptureKeepsTheAreaTheUserDrags) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    const std::string area_keys = "Right Down Down Down Right Down Down Return";

    std::size_t before = Log().size();
    ASSERT_NO_FATAL_FAILURE(ChooseByKeys(area_keys));
    std::optional<unsigned long> chooser = desk_.WaitWindow("^Screen Area Capture$", 30s);
    Shot("reach_area_chooser");
    ASSERT_TRUE(chooser) << "no area to choose is offered\n" << Log().substr(before);
    EXPECT_EQ(Log().find("Quillbarrow capture ", before), std::string::npos)
        << "kept before an area was chosen";
    const int x = fg.x + 100, y = fg.y + 80, width = 300, height = 200;
    desk_.Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
    Settle(300ms);
    desk_.Xdotool("mousemove " + std::to_string(x + width / 2) + " " + std::to_string(y + height / 2));
    Settle(300ms);
    desk_.Xdotool("mousemove " + std::to_string(x + width) + " " + std::to_string(y + height) + " mouseup 1");
    const std::optional<std::string> shot = WaitCapture(before);
    ASSERT_TRUE(shot) << Log().substr(before);
    const QImage picture(QString::fromStdString(*shot));
    ASSERT_FALSE(picture.isNull()) << *shot;
    EXPECT_EQ(picture.width(), width);
    EXPECT_EQ(picture.height(), height);
    EXPECT_TRUE(WaitClosed(*chooser));
    if (const std::optional<unsigned long> notice = desk_.WaitWindow("^Screen Capture$", 30s)) {
        ASSERT_NO_FATAL_FAILURE(CloseByKey(*notice, "Return"));
    } else {
        ADD_FAILURE() << "no notice tells where the picture went";
    }

    // Escape ends a choice with nothing kept.
    before = Log().size();
    ASSERT_NO_FATAL_FAILURE(ChooseByKeys(area_keys));
    chooser = desk_.WaitWindow("^Screen Area Capture$", 30s);
    ASSERT_TRUE(chooser) << Log().substr(before);
    Settle(500ms);
    desk_.Key("Escape");
    EXPECT_EQ(WaitCapture(before).value_or(""), "none");
    EXPECT_TRUE(WaitClosed(*chooser));
}

}  // namespace
