// The demo's private world on disk (see world.h).

#include "world.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "content_builders.h"
#include "market_fixtures.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "wexe2e/local_host.h"

namespace qbdemo {

namespace {

namespace fs = std::filesystem;
using wexe2e::Hex;

// The screen menu: its groups and their screens; a screen's command is 13000 and its place.
struct MenuGroup {
    std::string title;
    std::vector<std::pair<std::uint32_t, std::string>> screens;
};
// The list of tab screens of the installation being staged; its menu table ([MENU]) gives the
// menu's group of the tab screens, every one the list reaches.
std::string& TabScreensFile() {
    static std::string file;
    return file;
}
std::vector<MenuGroup> DemoMenu() {
    std::vector<MenuGroup> menu = {
        {"Market", {{1000, "Start page"}, {2000, "Chart"}, {kCurrentPriceScreen, "Current price"}}},
        {"Trading",
         {{395, "Order"},
          {kOrderStatusScreen, "Order status"},
          {kUnmatchedScreen, "Unmatched"},
          {kMatchedScreen, "Matched"},
          {kComposite + 1, "Market and order"},
          {kMemoPadScreen, "Memo pad"}}},
        {"Tab screens", {}},
    };
    if (!TabScreensFile().empty())
        for (const std::string& key : pal::Profile::Keys("MENU", TabScreensFile()))
            menu.back().screens.emplace_back(static_cast<std::uint32_t>(std::stoul(key)),
                                             pal::Profile::Get("MENU", key, "", TabScreensFile()));
    return menu;
}
// The entries of the tab screens' group for the content table and the access table.
std::vector<zctest::ScreenEntry> TabScreenContent() {
    std::vector<zctest::ScreenEntry> entries;
    const std::vector<MenuGroup> menu = DemoMenu();
    for (const auto& [screen, title] : menu.back().screens)
        entries.push_back({screen, 1, {"", title, ""}});
    return entries;
}
std::string MenuFile() {
    std::string text;
    for (const MenuGroup& group : DemoMenu()) {
        text += std::string("{|0|") + group.title + "\n";
        for (const auto& [screen, title] : group.screens)
            text += "#|" + std::to_string(screen) + "|" + title + "\n";
        text += "}|0|\n";
    }
    return text;
}

// The memo pad: a screen module of the script engine ("Screen/MemoPad.vdx"), made as the screen
// builder makes one. Its split button's menu holds the system's stock memo item (group 15),
// which opens a memo window.
constexpr const char* kMemoPadModule = "MemoPad";
constexpr const char* kMemoPadScript =
    "//vdx style=1\n"
    "//section main\n"
    "Screen g_screen;\n"
    "SplitButton spbMemo;\n"
    "Label lblNote;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  g_screen._SetName(7, \"MemoPad\");\n"
    "  if (g_screen.Create(h, 0, 0, 420, 120, 0) < 0) return 0;\n"
    "  g_screen.SetProperty(\"Text\", \"[7300] Memo pad\");\n"
    "  Hwnd s = g_screen.GetHandle();\n"
    "  spbMemo._SetName(7, \"spbMemo\");\n"
    "  spbMemo.CreateS(s, \"PosLeft|2|20|PosTop|2|20|Width|3|120|Height|2|24|Text|4|Memo|\");\n"
    "  spbMemo.AddSystemMenuItem(15);\n"
    "  lblNote._SetName(7, \"lblNote\");\n"
    "  lblNote.CreateS(s, \"PosLeft|3|160|PosTop|2|23|Width|3|240|Height|2|18|\"\n"
    "                     \"Text|30|Notes on a stock, kept by day.|\");\n"
    "  return g_screen.OnInitialUpdate();\n"
    "}\n";

}  // namespace

pal::WPARAM MenuCommand(std::uint32_t screen) {
    pal::WPARAM command = 13000;
    for (const MenuGroup& group : DemoMenu())
        for (const auto& entry : group.screens) {
            if (entry.first == screen) return command;
            ++command;
        }
    return 0;
}

namespace {

void PutBE(std::string& r, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        r[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A stream of index values, one a second, in a round of half a minute that the host plays again
// for as long as it runs, each value stamped with the host's time of day as it goes out.
void WriteIndexFixtures(const std::string& fixtures) {
    std::string indexes = "interval 1000\nrepeat\ntime 29\n";
    const char* index_names[] = {"KOSPI", "KOSDAQ", "KOSPI200"};
    for (int n = 0; n < 30; ++n) {
        std::string r(110, '\0');
        const std::string name = index_names[n % 3];
        std::memcpy(r.data(), name.data(), name.size());
        const int seconds = 9 * 3600 + n;
        PutBE(r, 29,
              static_cast<std::uint32_t>((seconds / 3600) * 10000 + (seconds / 60 % 60) * 100 + seconds % 60),
              4);
        PutBE(r, 45, Bits(2500.0f + static_cast<float>(n % 50)), 4);
        PutBE(r, 50, Bits(static_cast<float>(n % 20) - 10.0f), 4);
        PutBE(r, 54, Bits(static_cast<float>(n % 9) / 10.0f), 4);
        PutBE(r, 58, 300000 + static_cast<std::uint64_t>(n) * 1000, 8);
        indexes += "hexdata " + Hex(r) + "\n";
    }
    // Published under a concrete subject once the program has subscribed to its pattern.
    WriteFile(fixtures + "/pb/ixcr.KRX.0001.I", indexes);
}

void Link(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::remove(to, ec);
    fs::create_symlink(from, to, ec);
}

// The screen content table of the entries, each entry's main screen number (the first field of
// its fixed part) its own number or the composite's it opens as an alias.
std::string WithMainNumbers(const std::vector<zctest::ScreenEntry>& entries,
                            const std::map<std::uint32_t, std::uint32_t>& main_of) {
    std::string bytes = zctest::BuildUiContent(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint32_t offset = 0;
        std::memcpy(&offset, bytes.data() + 16 + 8 * i + 4, 4);
        const auto main = main_of.find(entries[i].screen);
        const std::uint32_t number = main == main_of.end() ? entries[i].screen : main->second;
        std::memcpy(bytes.data() + offset, &number, 4);
    }
    return bytes;
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::remove(to, ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

void StageWorld(const std::string& root, const WorldSources& sources) {
    const std::string& built = sources.built;
    wexe2e::StageServer(root, built + "/QBWexServer");
    const std::string trade = root + "/trade";
    for (const char* file : {"QBStarter", "FetchUpdate", "FetchPendUpdate", "QBMain", "vdutility.so",
                             "vdcommondlg.so", "libWexClient.so", "libExSignOn.so"})
        CopyFile(built + "/" + file, trade + "/" + file);
    if (fs::exists(built + "/res")) Link(built + "/res", trade + "/res");
    // The class libraries the screens make their views and data objects from (the order book's
    // views, the report viewer, the portfolio data object) are registered by the launcher with the
    // PC client and server; a library this build did not make is left out of the list.
    std::string regfile = "$SYS/libWexClient.so\n$SYS/libExSignOn.so\n$SYS/QBWexServer\n";
    for (const char* library : {"librizviews.so", "libozviewer.so", "libjxdataobject.so"})
        if (fs::exists(built + "/" + library)) {
            CopyFile(built + "/" + library, trade + "/" + library);
            regfile += std::string("$SYS/") + library + "\n";
        }
    if (fs::exists(built + "/System/jxdataobject.ini"))
        CopyFile(built + "/System/jxdataobject.ini", trade + "/System/jxdataobject.ini");
    WriteFile(trade + "/System Data/regfile.dat", regfile);
    WriteCodeMaster(trade + "/System Data");
    // The screens: the start page and a chart when the sample screen module was built, and the
    // tab screens of the installation's list (System/tabscreens.ini) with the sample modules
    // their cells host; the link commands of a tab screen open screen 395, here a sample too.
    if (fs::exists(sources.sample_screen)) {
        CopyFile(sources.sample_screen, trade + "/Screen/scr1000.so");
        // The chart is the sample chart module when it was built.
        CopyFile(
            fs::exists(built + "/Screen/scr2000.so") ? built + "/Screen/scr2000.so" : sources.sample_screen,
            trade + "/Screen/scr2000.so");
        for (const char* module : {"scr2004.so", "scr2007.so", "scr3002.so", "scr6002.so", "scr0395.so"})
            CopyFile(built + "/Screen/" + module, trade + "/Screen/" + module);
        // The start page is a web page of the local download server when the page engine was
        // built, else the sample screen.
        if (fs::exists(sources.web_start_page) && fs::exists(built + "/libzelwebengine.so"))
            CopyFile(sources.web_start_page, trade + "/Screen/scr1000.so");
        // The tab screens: the shipped list and the current-price screen of four market cells.
        // The tab screens: the shipped list, the current-price screen of four market cells and the
        // three order views (with their grid layouts).
        WriteFile(trade + "/System/tabscreens.ini",
                  ReadFile(built + "/System/tabscreens.ini") + std::to_string(kCurrentPriceScreen) +
                      "=5,3016,3017,3011,3036\n" + std::to_string(kOrderStatusScreen) + "=5,3053\n" +
                      std::to_string(kUnmatchedScreen) + "=5,3055\n" + std::to_string(kMatchedScreen) +
                      "=5,3054\n");
        TabScreensFile() = trade + "/System/tabscreens.ini";
        // The order views' grid layouts: the field file shipped with the build.
        CopyFile(built + "/System/sys_field.xml", trade + "/System/sys_field.xml");
        // A composite screen of two children in one tab control; the entries 7101 and 7102 open it
        // at their tab (and, as the composite makes its children, the module of that tab).
        const std::string composite = std::to_string(kComposite);
        WriteFile(trade + "/Screen/demo.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<zelcomposite version=\"1\">\n <screen no=\"" +
                      composite +
                      "\">\n  <layout><tab>\n"
                      "   <tr no=\"2001\" name=\"News\"><alias no=\"" +
                      std::to_string(kComposite + 1) +
                      "\"/></tr>\n"
                      "   <tr no=\"395\" name=\"Order\"><alias no=\"" +
                      std::to_string(kComposite + 2) +
                      "\"/></tr>\n  </tab></layout>\n </screen>\n</zelcomposite>\n");
        WriteFile(trade + "/Screen/" + kMemoPadModule + ".vdx", kMemoPadScript);
        std::vector<zctest::ScreenEntry> content = {
            {1000, 1, {"", "Start page", "scr1000.dll"}},
            {2000, 1, {"", "Chart", "scr2000.dll"}},
            {2001, 1, {"", "News", "scr2007.dll"}},
            {kCurrentPriceScreen, 1, {"", "Current price", ""}},
            {kOrderStatusScreen, 1, {"", "Order status", ""}},
            {kUnmatchedScreen, 1, {"", "Unmatched", ""}},
            {kMatchedScreen, 1, {"", "Matched", ""}},
            {kComposite, 4, {"", "Market and order", "demo.xml"}},
            {kComposite + 1, 4, {"", "News", "demo.xml;scr2007.dll"}},
            {kComposite + 2, 4, {"", "Order", "demo.xml;scr2004.dll"}},
            {395, 1, {"", "Order", "scr0395.dll"}},
            {kMemoPadScreen, 2, {"", "Memo pad", "", kMemoPadModule}}};
        const std::vector<zctest::ScreenEntry> tab_screens = TabScreenContent();
        content.insert(content.end(), tab_screens.begin(), tab_screens.end());
        WriteFile(trade + "/System Data/uicontent.dat",
                  WithMainNumbers(content, {{kComposite + 1, kComposite}, {kComposite + 2, kComposite}}));
        std::vector<std::uint32_t> screens = {395,
                                              1000,
                                              2000,
                                              2001,
                                              kCurrentPriceScreen,
                                              kOrderStatusScreen,
                                              kUnmatchedScreen,
                                              kMatchedScreen,
                                              kComposite,
                                              kComposite + 1,
                                              kComposite + 2,
                                              kMemoPadScreen};
        for (const zctest::ScreenEntry& entry : tab_screens)
            screens.push_back(entry.screen);
        WriteFile(trade + "/System Data/AccessControl.dat",
                  zctest::BuildAccessControl(16, screens, {std::vector<std::uint8_t>(screens.size(), 15)}));
    } else {
        WriteFile(trade + "/openbeta.ini", "[SCREEN]\nNOSTARTPAGE=1\n");
    }
    WriteFile(trade + "/System Data/screentitle.dat", MenuFile());
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", trade);

    const std::string fixtures = root + "/fixtures";
    fs::copy(sources.fixtures, fixtures, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteIndexFixtures(fixtures);
    WriteMarketFixtures(fixtures);
    WriteCustomer(fixtures);
    WriteOrderFixtures(fixtures);
}

void WriteServerFiles(const std::string& trade, int host_port, int http_port) {
    WriteFile(trade + "/System Data/server_list.ini",
              "[LOCAL]\nC_DOMAIN=localhost\nC_PORT=" + std::to_string(host_port) +
                  "\nC_IP1=127.0.0.1\nC_DN_DOMAIN=localhost\nC_DN_PORT=" + std::to_string(http_port) +
                  "\nC_DN_IP1=127.0.0.1\n");
    WriteFile(
        trade + "/System Data/server_config.ini",
        "[SERVER]\nUSER=CUSTOMER\nSERVER=LOCAL\nLOCATION=LOCAL\nUSE_DNS=N\nDOWNLOAD=Y\n[TEST]\nDN_PORTS=" +
            std::to_string(http_port) + "\n");
    // The launcher's announcement page comes from the local server.
    WriteFile(trade + "/System/Quillbarrow.ini",
              "[LINK]\nBASE_LINK=http://127.0.0.1:" + std::to_string(http_port) + "/\n");
}

}  // namespace qbdemo
