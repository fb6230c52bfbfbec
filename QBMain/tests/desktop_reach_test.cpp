// What a trader reaches from the menus on a real X server in the demo's world, by real pointer and
// key events: the grid menu's Add to Watchlist and Export to Excel answer, each screen capture of
// the frame's menu tells where its picture went, and the area capture takes the area the user
// drags over the screen.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <map>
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

// The share of the pixels of `area` (of `image`) that have the colour `rgb`.
double ShareOf(const QImage& image, const QRect& area, QRgb rgb) {
    const QRect inside = area & image.rect();
    if (inside.isEmpty()) return 0;
    int same = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            same += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF) ? 1 : 0;
    return static_cast<double>(same) / (inside.width() * inside.height());
}

// The colour most of `area` (of `image`) has.
QRgb MostOf(const QImage& image, const QRect& area) {
    std::map<QRgb, int> count;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++count[image.pixel(x, y) & 0xFFFFFF];
    return std::max_element(count.begin(), count.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// Setup > Screen Capture > Screen Area Capture lays the screen's picture over the screen, taken
// once the menus that chose it have closed and the screen has been drawn again without them; the
// rectangle the user drags with the left button is the picture kept, and Escape in a second
// choice keeps nothing.
TEST_F(Reach, TheAreaCaptureKeepsTheAreaTheUserDrags) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const std::string area_keys = "Right Down Down Down Right Down Down Return";

    // The three menus open on the way to the item, where they are and how they look.
    std::size_t before = Log().size();
    ASSERT_NO_FATAL_FAILURE(ChooseByKeys("Right Down Down Down Right Down Down"));
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 3; }, 30s));
    Settle(500ms);
    Shot("reach_area_menus");
    std::vector<QRect> menus;
    QRect all;
    for (unsigned long menu : desk_.Popups("QBMain")) {
        const WindowGeometry g = desk_.Geometry(menu);
        menus.emplace_back(g.x, g.y, g.width, g.height);
        all |= menus.back();
    }
    const QImage with_menus = last_;
    std::vector<QRgb> menu_colour;
    for (const QRect& menu : menus) {
        menu_colour.push_back(MostOf(with_menus, menu));
        ASSERT_GT(ShareOf(with_menus, menu, menu_colour.back()), 0.4) << "the menus are not on the screen";
    }
    desk_.Key("Return");
    std::optional<unsigned long> chooser = desk_.WaitWindow("^Screen Area Capture$", 30s);
    Shot("reach_area_chooser");
    ASSERT_TRUE(chooser) << "no area to choose is offered\n" << Log().substr(before);
    EXPECT_EQ(Log().find("Quillbarrow capture ", before), std::string::npos)
        << "kept before an area was chosen";
    // The area the menus took.
    all &= QRect(0, 0, last_.width(), last_.height());
    const int x = all.x(), y = all.y(), width = all.width(), height = all.height();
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
    // Where the menus were, the picture shows what lies under them.
    for (std::size_t i = 0; i < menus.size(); ++i)
        EXPECT_LT(ShareOf(picture, menus[i].translated(-x, -y), menu_colour[i]), 0.2)
            << "menu " << i << " is in the picture";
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
