// The shipped list of tab screens from the screen menu of the real main program on a desktop, the
// menu made from the list's own menu table: the user signs on, opens each screen of the list from
// the menu by keys, sees it open with its tab
// set (the tab-screen library writes its number, mode and tabs into the framework log) and closes
// it again from the View menu, whereupon the tab screen keeps its tab under its number in
// "zelTab.ini".

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content_builders.h"
#include "desktop_session.h"
#include "framework_log.h"
#include "local_servers.h"
#include "pal/process.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "paltest/net_peers.h"
#include "qbtest.h"
#include "starter_services.h"
#include "wexe2e/local_host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using paltest::PumpUntil;

// What a screen of the shipped list opens with: its number, mode and the tabs it shows.
struct TabScreen {
    std::uint32_t number;
    int mode;
    const char* tabs;
};

const std::vector<TabScreen>& Screens() {
    static const std::vector<TabScreen> screens = {
        {7000, 0, "3011,3014,3027,3036,3021,3026"},
        {7006, 1, "3014,3060,3061,3037"},
        {7007, 2, "3052,3053,3054,3055,3056,3057,3058"},
        {7008, 3, "3052,3053,3054,3055,3056,3057,3058"},
        {7009, 4, "3011,3014,3036,3021,3026"},
        {7024, 5, "3011"},
        {4500, 5, "3020"},
        {7221, 5, "3017"},
        {7001, 5, "3014"},
        {7059, 5, "3026"},
        {7400, 5, "3027"},
        {7031, 5, "3016"},
        {7032, 5, "3020,3018"},
        {7033, 5, "3021"},
        {7034, 5, "3036"},
        {3001, 5, "3060"},
        {3002, 5, "3061"},
        {3003, 5, "3062"},
        {7035, 5, "3063"},
        {8888, 5, "3059"},
    };
    return screens;
}

// The installed list's menu table ([MENU]): the screens in menu order with their titles.
std::vector<std::pair<std::uint32_t, std::string>> InstalledMenu(const std::string& file) {
    std::vector<std::pair<std::uint32_t, std::string>> menu;
    for (const std::string& key : pal::Profile::Keys("MENU", file))
        menu.emplace_back(static_cast<std::uint32_t>(std::stoul(key)),
                          pal::Profile::Get("MENU", key, "", file));
    return menu;
}

class TabScreensFromTheMenu : public qbtest::LocalServersTest {
protected:
    void SetUp() override {
        LocalServersTest::SetUp();
        if (HasFatalFailure()) return;
        StageMainProgram();
        const std::string built = QBTEST_TRADE_DIR;
        // The shipped list of tab screens and the sample modules the cells host.
        fs::copy_file(built + "/System/tabscreens.ini", trade_ + "/System/tabscreens.ini",
                      fs::copy_options::overwrite_existing);
        for (const char* module : {"scr2004.so", "scr2007.so", "scr3002.so", "scr6002.so"})
            fs::copy_file(built + "/Screen/" + module, trade_ + "/Screen/" + module,
                          fs::copy_options::overwrite_existing);
        // The screen menu: one group, the installed list's menu table, each screen one the user
        // may open.
        std::vector<zctest::ScreenEntry> content;
        std::vector<std::uint32_t> numbers;
        std::string menu = "{|0|Tab screens\n";
        for (const auto& [number, title] : InstalledMenu(trade_ + "/System/tabscreens.ini")) {
            content.push_back({number, 1, {"", title, ""}});
            numbers.push_back(number);
            menu += "#|" + std::to_string(number) + "|" + title + "\n";
        }
        menu += "}|0|\n";
        qbtest::WriteFile(trade_ + "/System Data/uicontent.dat", zctest::BuildUiContent(content));
        qbtest::WriteFile(
            trade_ + "/System Data/AccessControl.dat",
            zctest::BuildAccessControl(16, numbers, {std::vector<std::uint8_t>(numbers.size(), 15)}));
        qbtest::WriteFile(trade_ + "/System Data/screentitle.dat", menu);

        CopyHostFixtures();
        StartHost();
        if (HasFatalFailure()) return;
        WriteServerFiles({http_->port()});
        // The framework log's general lines (the tab screens' among them) go to the debug output.
        ASSERT_TRUE(framework_log_.Open());
    }

    void TearDown() override {
        framework_log_.Close();
        LocalServersTest::TearDown();
    }

    qbtest::FrameworkLogOn framework_log_;
};

TEST_F(TabScreensFromTheMenu, EveryScreenOfTheShippedListOpensWithItsTabSet) {
    if (const std::string missing = qbdesktop::DesktopSession::Missing(); !missing.empty())
        GTEST_SKIP() << "no desktop to run on: " << missing
                     << " not installed (scripts/setup.sh installs them)";
    // The installed menu table offers every screen of the shipped list once, and nothing else;
    // each opens as this test expects.
    const std::string list = trade_ + "/System/tabscreens.ini";
    const auto menu = InstalledMenu(list);
    std::vector<std::string> offered, listed = pal::Profile::Keys("TABSCREENS", list);
    for (const auto& entry : menu)
        offered.push_back(std::to_string(entry.first));
    std::sort(offered.begin(), offered.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(offered, listed);
    ASSERT_EQ(menu.size(), Screens().size());
    for (const TabScreen& s : Screens()) {
        const std::string value = pal::Profile::Get("TABSCREENS", std::to_string(s.number), "", list);
        EXPECT_EQ(value.substr(0, value.find(',')), std::to_string(s.mode)) << s.number;
    }

    const std::string shots = qbtest::TempDir();
    qbdesktop::DesktopSession desk;
    ASSERT_TRUE(desk.Start(shots)) << qbtest::ReadFile(shots + "/xvfb.log");

    // The programs on the desktop; this process stays off it.
    const pal::DWORD launcher =
        StartLauncher("user1", "secret1", {"DISPLAY=" + desk.Display(), "QT_QPA_PLATFORM=xcb"});
    ASSERT_NE(launcher, 0u);
    ASSERT_TRUE(WaitDebug("Quillbarrow MainFrame ready", 120s)) << Debug();
    // The settings' dialog over the frame has ended: the frame takes keys.
    ASSERT_TRUE(WaitDebug("Quillbarrow InitInstance 2", 120s)) << Debug();
    ASSERT_EQ(pal::Process::Wait(launcher, 60000), 0u);

    // The program's windows by class: the frame is the large one; the menus are those the
    // window manager does not manage (they stay children of the root), larger than a pixel.
    const auto frame_window = [&]() -> unsigned long {
        std::istringstream ids(desk.Xdotool("search --onlyvisible --class QBMain"));
        for (unsigned long id = 0; ids >> id;)
            if (desk.Geometry(id).width > 600) return id;
        return 0;
    };
    unsigned long frame = 0;
    ASSERT_TRUE(PumpUntil([&] { return (frame = frame_window()) != 0 && !desk.Iconic(frame); }, 60s))
        << Debug();
    const auto menus = [&] { return desk.Popups("QBMain"); };
    // F10 opens the menu on Setup; Down moves to the next group (`group` times), Right opens it
    // on its first entry, Down moves `entry` times along it (End: to its last), Return chooses.
    const auto choose = [&](int group, int entry) {
        desk.Xdotool("windowactivate --sync " + std::to_string(frame));
        desk.Key("F10");
        if (!PumpUntil([&] { return menus().size() == 1; }, 30s)) return false;
        std::string keys;
        for (int i = 0; i < group; ++i)
            keys += "Down ";
        desk.Key(keys + "Right");
        if (!PumpUntil([&] { return menus().size() == 2; }, 30s)) return false;
        keys = entry < 0 ? "End " : "";
        for (int i = 0; i < entry; ++i)
            keys += "Down ";
        desk.Key(keys + "Return");
        return PumpUntil([&] { return menus().empty(); }, 30s);
    };

    const std::string ini = trade_ + "/User/zelTab.ini";
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const auto expected = std::find_if(Screens().begin(), Screens().end(),
                                           [&](const TabScreen& t) { return t.number == menu[i].first; });
        ASSERT_NE(expected, Screens().end()) << menu[i].first;
        const TabScreen& s = *expected;
        const std::string number = std::to_string(s.number);
        SCOPED_TRACE(number + " " + menu[i].second);
        ASSERT_TRUE(choose(1, static_cast<int>(i))) << Debug();
        ASSERT_TRUE(WaitDebug("Quillbarrow screen " + number + " from the menu")) << Debug();
        ASSERT_TRUE(
            WaitDebug("wbScreenManager tab screen " + number + " mode " + std::to_string(s.mode) + " "))
            << Debug();
        // The last tabs the screen traced: after the last cell a screen of mode 5 was given.
        const std::regex traced("tab screen " + number + " mode " + std::to_string(s.mode) +
                                " tabs ([0-9,]+)");
        std::string tabs;
        ASSERT_TRUE(PumpUntil(
            [&] {
                const std::string all = Debug();
                for (auto it = std::sregex_iterator(all.begin(), all.end(), traced);
                     it != std::sregex_iterator(); ++it)
                    tabs = (*it)[1];
                return tabs == s.tabs;
            },
            30s))
            << tabs << "\n"
            << Debug();
        if (i == 0 || s.number == 7032) desk.Grab(shots, "tabscreen_" + number);
        // View, its last entry: Close All Screen. The tab screen keeps its tab under its number.
        ASSERT_TRUE(choose(2, -1)) << Debug();
        ASSERT_TRUE(PumpUntil(
            [&] { return qbtest::ReadFile(ini).find(number + "_TAB1110=") != std::string::npos; }, 30s))
            << qbtest::ReadFile(ini) << Debug();
    }
}

}  // namespace
