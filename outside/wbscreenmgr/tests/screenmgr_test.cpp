// The screen manager with the frame library: screens opened by number in MDI frames of a main
// frame, an open one activated, the TR manager's view of them, wait cursors, close-all, the
// Esc key hook, capture, external modules. The test runs again inside an installation root
// whose screen table names the sample screen module.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QStyle>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content_builders.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "screens/screens.h"
#include "wbscreenmgr/wbscreenmgr.h"
#include "zelManage/preference.h"
#include "zelTab/codeitem.h"
#include "zelTab/zeltab.h"
#include "zelcore_testing.h"
#include "zeldrawing/color.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

using zctest::BuildAccessControl;
using zctest::BuildUiContent;

class Facility : public zctest::TestFacility {};

class MainFrame : public pal::CMDIFrameWnd {
public:
    std::vector<pal::WPARAM> keys;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == 1905) keys.push_back(wParam);
        return pal::CMDIFrameWnd::WindowProc(message, wParam, lParam);
    }
};

void Prepare(zctest::InstallRoot& root) {
    root.WriteSystemData("uicontent.dat", BuildUiContent({{1000, 1, {"", "Start page", "scr1000.dll"}},
                                                          {2000, 1, {"", "Chart", "scr1000.dll"}},
                                                          {3000, 1, {"", "Missing", "scr3000.dll"}}}));
    root.WriteSystemData("AccessControl.dat", BuildAccessControl(16, {1000, 2000}, {{15, 15}}));
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "Screen/scr1000.so");
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "vdutility.so");
}

// The test's facility, its main frame shown at the given size, and a screen manager started in it
// (null when the frame could not be shown).
std::unique_ptr<wbscreenmgr::IScreenManager> StartManager(Facility& facility, MainFrame& main, int width,
                                                          int height) {
    SetZelFacility(&facility);
    facility.LoadUIContentInfo(nullptr, nullptr, 0, nullptr, 0, 0);
    if (!main.CreateFrame("Main", pal::WS_OVERLAPPEDWINDOW, {0, 0, width, height}) || !main.CreateClient() ||
        !paltest::ShowAndExpose(main))
        return nullptr;
    std::unique_ptr<wbscreenmgr::IScreenManager> mgr(screenmanage_create_instance(&main));
    mgr->Start();
    return mgr;
}

TEST(ScreenManager, OpensActivatesAndClosesScreensInMdiFrames) {
    if (zctest::RanInInstallRoot(Prepare)) return;
    zctest::App();
    zctest::MessageBoxCatcher boxes;
    Facility facility;
    MainFrame main;
    const std::unique_ptr<wbscreenmgr::IScreenManager> mgr = StartManager(facility, main, 900, 700);
    ASSERT_TRUE(mgr);
    EXPECT_TRUE(mgr->IsStarted());

    EXPECT_EQ(mgr->OpenScreen(0, 0, 0, 1), 0);  // nothing
    mgr->OpenScreen(0, 1000, 0, 1);
    mgr->OpenScreen(0, 2000, 1, 0);
    mgr->OpenScreen(0, 3000, 0, 0);  // no module: no frame left
    ASSERT_EQ(mgr->OpenScreens(), (std::vector<int>{1000, 2000}));
    ASSERT_EQ(main.MDIChildren().size(), 2u);
    EXPECT_EQ(main.MDIChildren()[0]->GetWindowText(), "[1000] Start page");
    auto* first = dynamic_cast<pwctl::QMDITrFrame*>(main.MDIChildren()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetScreenWnd(), 0u);
    EXPECT_EQ(pal::CWnd::FromHandle(first->GetScreenWnd())->GetParent(), first);
    EXPECT_EQ(tbc_GetFrameHwnd(first->GetScreenWnd()), first->m_hWnd);
    EXPECT_EQ(Quillbarrow_GetScreenNumFromChild(first->GetScreenWnd()), 1000);

    // Not a new instance: the open one is activated.
    mgr->OpenScreen(0, 1000, 0, 0);
    EXPECT_EQ(mgr->OpenScreens().size(), 2u);
    EXPECT_EQ(main.MDIGetActive(), first);
    InitMainFrameKeyboardHook(main.m_hWnd);
    EXPECT_EQ(pwctl_TrManager()->GetActiveTrWnd(), first->GetScreenWnd());
    int screens = 0;
    for (int i = 0; i < pwctl_TrManager()->GetCount(); ++i)
        screens += pwctl_TrManager()->GetAt(i).kind == pwctl::TRKIND_SCREEN ? 1 : 0;
    EXPECT_EQ(screens, 2);

    // Wait cursors nest and are seen by the frame library.
    const pal::HWND screen = first->GetScreenWnd();
    pwctl_QBeginWaitCursor(screen, 32, 0);
    pwctl_QBeginWaitCursor(screen, 32, 0);
    pwctl_QEndWaitCursor(screen);
    EXPECT_TRUE(tbc_GetWaitCursorState(screen));
    pwctl_QEndWaitCursor(screen);
    EXPECT_FALSE(tbc_GetWaitCursorState(screen));
    // A wait nobody ends stops by itself.
    pwctl_QBeginWaitCursor(screen, 1, 0);
    EXPECT_TRUE(paltest::WaitUntil([&] { return !tbc_GetWaitCursorState(screen); }, 10000));

    // Esc in a window of the program reaches the main frame once, posted: the frame hears of it
    // once the key has been delivered.
    pal::CWnd::FromHandle(screen)->SetFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : static_cast<QWidget*>(&main),
        &press);
    EXPECT_TRUE(main.keys.empty());
    EXPECT_TRUE(paltest::WaitUntil([&] { return !main.keys.empty(); }));
    EXPECT_EQ(main.keys, (std::vector<pal::WPARAM>{27}));
    // Switched off as the key is pressed (a control's open list), Esc asks the frame for
    // nothing, though the switch is on again before a notice could arrive.
    vdd_SetESCKeyEnable(0);
    QApplication::sendEvent(
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : static_cast<QWidget*>(&main),
        &press);
    vdd_SetESCKeyEnable(1);
    EXPECT_FALSE(paltest::WaitUntil([&] { return main.keys.size() > 1; }, 300));
    ExitMainFrameKeyboardHook();
    QApplication::sendEvent(&main, &press);
    EXPECT_FALSE(paltest::WaitUntil([&] { return main.keys.size() > 1; }, 300));
    EXPECT_EQ(main.keys.size(), 1u);

    const std::string capture = GetIScreenCaptureMgr()->CaptureWindow(main.m_hWnd);
    ASSERT_FALSE(capture.empty());
    EXPECT_TRUE(std::filesystem::exists(capture));
    EXPECT_EQ(capture.rfind(zctest::ChildTrade() + "/User/capture/", 0), 0u);
    {
        // A full disk (a file size limit here): no picture is left, the user is told, and the
        // caller gets no path.
        std::vector<std::string> told;
        pal::SetMessageBoxHook([&](pal::HWND, std::string_view t, std::string_view, pal::UINT) {
            told.emplace_back(t);
            return pal::IDOK;
        });
        const auto listing = [] {
            std::set<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(zctest::ChildTrade() + "/User/capture"))
                names.insert(e.path().string());
            return names;
        };
        const auto before = listing();
        struct rlimit old_limit {};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_limit;
        small.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const std::string failed = GetIScreenCaptureMgr()->CaptureWindow(main.m_hWnd);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        pal::SetMessageBoxHook({});
        EXPECT_EQ(failed, "");
        EXPECT_EQ(listing(), before);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(zctest::ChildTrade() + "/User/capture"), std::string::npos) << told[0];
    }

    EXPECT_NE(pwctl_GetExternalModuleHandle("\\VDUtility.dll"), nullptr);
    EXPECT_EQ(pwctl_GetExternalModuleHandle("vdutility"), pwctl_GetExternalModuleHandle("vdutility.dll"));
    EXPECT_EQ(pwctl_GetExternalModuleHandle("../vdutility.dll"), nullptr);
    EXPECT_EQ(pwctl_GetExternalModuleHandle("nothing.dll"), nullptr);

    mgr->OnEvent(8, 0);
    EXPECT_EQ(mgr->Events().back().first, 8u);
    mgr->CloseAll();
    EXPECT_TRUE(mgr->OpenScreens().empty());
    EXPECT_TRUE(paltest::WaitUntil([&] { return main.MDIChildren().empty(); }));
    mgr->End();
    SetZelFacility(nullptr);
}

// A screen named in "System/tabscreens.ini" is a tab screen of the tab-screen library: the frame
// holds it, passes its size and link commands on, publishes the code record it sends, and ends
// it when closed.
void PrepareTabScreens(zctest::InstallRoot& root) {
    Prepare(root);
    // The tab-screen library with the libraries it links that the test program does not: those
    // named "lib*.so", and the outside utility library, named without the prefix (an instrumented
    // build of the tab library needs it at load time; an optimised link may leave it out).
    const std::filesystem::path built = std::filesystem::path(ZELTAB_LIBRARY).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        if ((name.rfind("lib", 0) == 0 || name == "rolutility.so") && entry.path().extension() == ".so" &&
            !std::filesystem::exists(std::filesystem::path(root.Trade()) / name))
            root.PlaceModule(entry.path().string(), name);
    }
    root.PlaceModule(SCR2007, "Screen/scr2007.so");
    root.PlaceModule(SCR2004, "Screen/scr2004.so");
    root.PlaceModule(SCR6002, "Screen/scr6002.so");
    std::filesystem::create_directories(root.Trade() + "/System");
    // Malformed entries make no tab screen.
    std::ofstream(root.Trade() + "/System/tabscreens.ini")
        << "[TABSCREENS]\n7000=0\n7005=5, 3062\n7006=5,x\n7007=\n";
}

TEST(ScreenManager, OpensATabScreenThatTheFrameDrivesAndEnds) {
    if (zctest::RanInInstallRoot(PrepareTabScreens)) return;
    zctest::App();
    Facility facility;
    MainFrame main;
    const std::unique_ptr<wbscreenmgr::IScreenManager> mgr = StartManager(facility, main, 1200, 900);
    ASSERT_TRUE(mgr);
    mgr->OpenScreen(0, 1000, 0, 1);
    // The host gives a new tab screen the current symbol.
    vdd_GetIGlobal()->SetGlobalCode(0, "000270");
    mgr->OpenScreen(0, 7000, 0, 1);
    for (const int malformed : {7006, 7007})
        mgr->OpenScreen(0, malformed, 0, 1);
    ASSERT_EQ(mgr->OpenScreens(), (std::vector<int>{1000, 7000}));
    auto* frame = dynamic_cast<pwctl::QMDITrFrame*>(main.MDIChildren()[1]);
    ASSERT_NE(frame, nullptr);
    pal::CWnd* screen = pal::CWnd::FromHandle(frame->GetScreenWnd());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetWindowText(), "zelTab");
    EXPECT_EQ(screen->GetParent(), frame);
    EXPECT_EQ(frame->GetWindowText(), "[7000]  000270");
    auto* host = dynamic_cast<ITrWnd*>(screen);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->GetSymbol(), "000270");
    // It opens at the size its content gives (its size step's), not at a fixed size that cuts it.
    pal::RECT opened{};
    frame->GetClientRect(&opened);
    EXPECT_EQ(opened.right, 912);
    EXPECT_EQ(opened.bottom, 608);

    // Mode 5 shows the cells of its entry: the financial chart hosts its module.
    mgr->OpenScreen(0, 7005, 0, 1);
    ASSERT_EQ(mgr->OpenScreens(), (std::vector<int>{1000, 7000, 7005}));
    auto* chart_frame = dynamic_cast<pwctl::QMDITrFrame*>(main.MDIChildren()[2]);
    ASSERT_NE(chart_frame, nullptr);
    auto* chart = dynamic_cast<ITrWnd*>(pal::CWnd::FromHandle(chart_frame->GetScreenWnd()));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetTabIndex(1), 0);
    void* chart_module =
        dlopen((zctest::ChildTrade() + "/Screen/scr6002.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(chart_module, nullptr);
    const auto live = reinterpret_cast<ScreensLiveFn>(dlsym(chart_module, kScreensLiveExport));
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live(), 1);
    // The sample module's screen paints with the look's window colours: dark in the dark look,
    // white in the classic one, its text readable in both.
    const std::function<pal::CWnd*(pal::CWnd*)> labelOf = [&](pal::CWnd* parent) -> pal::CWnd* {
        for (pal::CWnd* child : parent->ChildWindows()) {
            if (child->GetWindowText() == "000270") return child;
            if (pal::CWnd* found = labelOf(child)) return found;
        }
        return nullptr;
    };
    pal::CWnd* label = labelOf(chart_frame);
    ASSERT_NE(label, nullptr);
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    preference->SetActive(1);
    for (const int theme : {0, 1}) {
        preference->SetColorTheme(theme);
        label->Invalidate();
        const QImage shot = paltest::Grab(*label);
        const pal::COLORREF back = paltest::PixelAt(shot, 2, 2);
        EXPECT_EQ(back, pal::GetSysColor(pal::COLOR_WINDOW)) << theme;
        EXPECT_EQ(back == pal::RGB(255, 255, 255), theme == 0) << theme << std::hex << " " << back;
        const QRect ink = paltest::InkBounds(shot, back);
        ASSERT_FALSE(ink.isEmpty()) << theme;
        const pal::COLORREF text = pal::GetSysColor(pal::COLOR_WINDOWTEXT);
        bool inked = false;
        for (int y = ink.top(); y <= ink.bottom() && !inked; ++y)
            for (int x = ink.left(); x <= ink.right() && !inked; ++x)
                inked = paltest::PixelAt(shot, x, y) == text;
        EXPECT_TRUE(inked) << theme;
        EXPECT_NE(text, back) << theme;
    }
    preference->SetActive(0);
    // A preference change reaches the tab screens as global code kind 7: the chart cell tells
    // the screen it hosts to refresh (its frame notice 8, code 5).
    const auto calls = reinterpret_cast<ScreensCallsFn>(dlsym(chart_module, kScreensCallsExport));
    ASSERT_NE(calls, nullptr);
    const auto told_refresh = [&] {
        std::string text(8192, '\0');
        text.resize(static_cast<std::size_t>(calls(text.data(), static_cast<int>(text.size()))));
        std::size_t count = 0;
        for (std::size_t at = text.find("Notify8 5\n"); at != std::string::npos;
             at = text.find("Notify8 5\n", at + 1))
            ++count;
        return count;
    };
    const std::size_t refreshes = told_refresh();
    mgr->OnPreferenceChanged(0, 0);
    EXPECT_EQ(told_refresh(), refreshes + 1);

    // 205 steps the size up: the frame's client area takes the screen's basic size.
    frame->SendMessage(pal::WM_COMMAND, 205, 0);
    pal::RECT rc;
    frame->GetClientRect(&rc);
    EXPECT_EQ(rc.right, 912);
    EXPECT_EQ(rc.bottom, 608);
    // 207 opens screen 395 with the symbol and order kind 1 in the global codes.
    frame->SendMessage(pal::WM_COMMAND, 207, 0);
    std::string code10;
    vdd_GetIGlobal()->GetGlobalCode(10, code10);
    EXPECT_EQ(code10, "1");
    // A code record that a cell hands its tab screen (kind 1) reaches the frame, whose code and
    // account become global codes 0 and 1, and the other screens are told to apply them.
    auto* start_frame = dynamic_cast<pwctl::QMDITrFrame*>(main.MDIChildren()[0]);
    ASSERT_NE(start_frame, nullptr);
    pal::CWnd* start_page = pal::CWnd::FromHandle(start_frame->GetScreenWnd());
    ASSERT_NE(start_page, nullptr);
    std::vector<pal::WPARAM> told;
    start_page->SetWindowSubclass(1, [&](pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                         const pal::CWnd::SubclassNext& next) {
        if (message == ROLBASE_UM_SCREENCOMMAND) told.push_back(wParam);
        return next(message, wParam, lParam);
    });
    CodeEditItem item;
    item.code = "005930";
    item.account = "12345678";
    host->OnGlobalCode(&item, 1);
    start_page->RemoveWindowSubclass(1);
    std::string code0, code1;
    vdd_GetIGlobal()->GetGlobalCode(0, code0);
    vdd_GetIGlobal()->GetGlobalCode(1, code1);
    EXPECT_EQ(code0, "005930");
    EXPECT_EQ(code1, "12345678");
    EXPECT_EQ(told, (std::vector<pal::WPARAM>{2}));
    paltest::SaveScreenshot(paltest::Grab(main), "wbscreenmgr_tabscreen");

    mgr->CloseAll();
    EXPECT_TRUE(mgr->OpenScreens().empty());
    // Closing the frame ended the tab screen and the screen its cell hosted.
    EXPECT_EQ(live(), 0);
    dlclose(chart_module);
    const std::string ini = zctest::ChildTrade() + "/User/zelTab.ini";
    EXPECT_EQ(pal::Profile::Get("MAIN", "7000_TAB1110", "", ini), "0");
    mgr->End();
    SetZelFacility(nullptr);
}

// Screens whose module gives no size open at the size their content asks for: the order form
// with its bottom controls and its status line, the sample label with its code. Nothing of the
// content lies outside the frame's client area, and the area is not much larger than it.
void PrepareSampleScreens(zctest::InstallRoot& root) {
    root.WriteSystemData("uicontent.dat", BuildUiContent({{395, 1, {"", "Order", "scr0395.dll"}},
                                                          {2004, 1, {"", "Watch list", "scr2004.dll"}}}));
    root.WriteSystemData("AccessControl.dat", BuildAccessControl(16, {395, 2004}, {{15, 15}}));
    root.PlaceModule(SCR0395, "Screen/scr0395.so");
    root.PlaceModule(SCR2004, "Screen/scr2004.so");
    root.PlaceModule(ZELCORE_SAMPLE_SCREEN, "vdutility.so");
}

// A tab-screen list of random bytes names no tab screen: the list is named in the day's log and
// the user told once, after the screen command has returned, however often a screen is asked for.
void PrepareDamagedTabScreens(zctest::InstallRoot& root) {
    PrepareTabScreens(root);
    std::string noise;
    std::uint32_t seed = 7010;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(seed >> 16));
    }
    std::ofstream(root.Trade() + "/System/tabscreens.ini", std::ios::binary) << noise;
}

TEST(ScreenManager, ADamagedTabScreenListIsLoggedAndToldOnce) {
    if (zctest::RanInInstallRoot(PrepareDamagedTabScreens)) return;
    zctest::App();
    Facility facility;
    MainFrame main;
    const std::unique_ptr<wbscreenmgr::IScreenManager> mgr = StartManager(facility, main, 1200, 900);
    ASSERT_TRUE(mgr);
    std::vector<std::string> boxes;
    const auto previous =
        pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back(std::string(caption) + ": " + std::string(text));
            return pal::IDOK;
        });
    for (const int screen : {7000, 7005, 7000})
        mgr->OpenScreen(0, screen, 0, 1);
    EXPECT_TRUE(boxes.empty()) << "no box inside the screen command";
    EXPECT_TRUE(paltest::WaitUntil([&] { return !boxes.empty(); }, 10000));
    paltest::WaitUntil([] { return false; }, 200);
    pal::SetMessageBoxHook(previous);
    const std::string list = zctest::ChildTrade() + "/System/tabscreens.ini";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Screen Manager: The tab-screen list " + list +
                  " is damaged (it holds bytes no text holds).\r\nThe tab screens it names cannot be "
                  "opened. Please check the update files of the installation.");
    EXPECT_TRUE(mgr->OpenScreens().empty());
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GetRawSystemPath(7)) + "/log"))
        log += std::string(
            std::istreambuf_iterator<char>(std::ifstream(entry.path(), std::ios::binary).rdbuf()), {});
    EXPECT_NE(log.find("Tab-screen list " + list + " is damaged (it holds bytes no text holds)"),
              std::string::npos)
        << log;
    mgr->End();
    SetZelFacility(nullptr);
}

TEST(ScreenManager, ScreensWithoutAGivenSizeOpenAtTheirContentsSize) {
    if (zctest::RanInInstallRoot(PrepareSampleScreens)) return;
    zctest::App();
    Facility facility;
    MainFrame main;
    const std::unique_ptr<wbscreenmgr::IScreenManager> mgr = StartManager(facility, main, 1200, 900);
    ASSERT_TRUE(mgr);
    vdd_GetIGlobal()->SetGlobalCode(0, "000270");
    mgr->OpenScreen(0, 395, 0, 1);
    mgr->OpenScreen(0, 2004, 0, 1);
    ASSERT_EQ(mgr->OpenScreens(), (std::vector<int>{395, 2004}));

    // Where the content ends: its controls, and what it paints, in the screen window's client
    // coordinates.
    const auto contentOf = [](pal::CWnd& screen) {
        QRect content;
        for (pal::CWnd* child : screen.ChildWindows()) {
            pal::RECT rc{};
            child->GetWindowRect(&rc);
            screen.ScreenToClient(&rc);
            content |= QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        }
        const QImage shot = paltest::Grab(screen);
        return content | paltest::InkBounds(shot, paltest::PixelAt(shot, 1, 1));
    };
    for (const int number : {395, 2004}) {
        pwctl::QMDITrFrame* frame = nullptr;
        for (pal::CMDIChildWnd* child : main.MDIChildren())
            if (auto* f = dynamic_cast<pwctl::QMDITrFrame*>(child);
                f != nullptr && f->GetScreenNumber() == number)
                frame = f;
        ASSERT_NE(frame, nullptr) << number;
        pal::CWnd* screen = pal::CWnd::FromHandle(frame->GetScreenWnd());
        ASSERT_NE(screen, nullptr) << number;
        if (number == 395) {
            // The order button with empty fields: the status line tells why nothing was sent.
            pal::CWnd* order = screen->GetDlgItem(kOrderEntryOrderId);
            ASSERT_NE(order, nullptr);
            paltest::Click(*order, pal::POINT{10, 10});
        }
        pal::RECT client{}, window{};
        frame->GetClientRect(&client);
        screen->GetClientRect(&window);
        EXPECT_EQ(window.right, client.right) << number;
        EXPECT_EQ(window.bottom, client.bottom) << number;
        const QRect content = contentOf(*screen);
        ASSERT_FALSE(content.isEmpty()) << number;
        const QRect area(0, 0, client.right, client.bottom);
        // Inside, with room at the edges (a cut text would touch them).
        EXPECT_TRUE(area.adjusted(4, 4, -4, -4).contains(content))
            << number << ": content " << content.right() << "," << content.bottom() << " in " << client.right
            << "x" << client.bottom;
        // Narrower than its caption the frame is not: the caption and the three buttons beside it.
        const QWidget* sub = frame->parentWidget();
        const int buttons = 3 * sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        EXPECT_GE(
            sub->width(),
            QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(sub->windowTitle()) +
                buttons)
            << number;
        EXPECT_LE(client.right - std::max(content.right(), 0), 200) << number;
        EXPECT_LE(client.bottom - content.bottom(), 40) << number;
    }
    paltest::SaveScreenshot(paltest::Grab(main), "wbscreenmgr_content_sizes");
    mgr->CloseAll();
    mgr->End();
    SetZelFacility(nullptr);
}

// The order form takes the look's face colour for its empty areas (dark in the dark look, the
// system's face in the classic one), and its labels and status line stay readable in both.
TEST(ScreenManager, TheOrderFormFollowsTheLook) {
    if (zctest::RanInInstallRoot(PrepareSampleScreens)) return;
    zctest::App();
    Facility facility;
    MainFrame main;
    const std::unique_ptr<wbscreenmgr::IScreenManager> mgr = StartManager(facility, main, 1000, 700);
    ASSERT_TRUE(mgr);
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    preference->SetActive(1);
    for (const int theme : {0, 1}) {
        preference->SetColorTheme(theme);
        mgr->OpenScreen(0, 395, 0, 1);
        auto* frame = dynamic_cast<pwctl::QMDITrFrame*>(main.MDIGetActive());
        ASSERT_NE(frame, nullptr) << theme;
        pal::CWnd* form = pal::CWnd::FromHandle(frame->GetScreenWnd());
        ASSERT_NE(form, nullptr) << theme;
        pal::CWnd* order = form->GetDlgItem(kOrderEntryOrderId);
        pal::CWnd* account = form->GetDlgItem(kOrderEntryAccountId);
        ASSERT_TRUE(order != nullptr && account != nullptr) << theme;
        paltest::Click(*order, pal::POINT{10, 10});  // the status line tells why nothing was sent
        const QImage shot = paltest::Grab(*form);
        paltest::SaveScreenshot(shot, "wbscreenmgr_order_form_" + std::to_string(theme));
        pal::RECT fields{}, button{};
        account->GetWindowRect(&fields);
        order->GetWindowRect(&button);
        form->ScreenToClient(&fields);
        form->ScreenToClient(&button);
        const pal::COLORREF face = zelGetColor2(5, 0);
        EXPECT_EQ(face == pal::RGB(212, 208, 200), theme == 0) << theme;
        // Right of the fields and at the bottom left, below the status line.
        for (const QPoint p : {QPoint(shot.width() - 4, fields.top + 4), QPoint(3, shot.height() - 3)})
            EXPECT_EQ(paltest::PixelAt(shot, p.x(), p.y()), face)
                << "theme " << theme << " at " << p.x() << "," << p.y() << std::hex << " got "
                << paltest::PixelAt(shot, p.x(), p.y());
        const QRect labels(0, fields.top, fields.left - 2, button.top - fields.top);
        const QRect status(0, button.bottom + 2, shot.width(), shot.height() - button.bottom - 2);
        for (const QRect& text : {labels, status}) {
            ASSERT_FALSE(paltest::InkBounds(shot, face, text).isEmpty()) << theme;
            EXPECT_GE(paltest::InkContrast(shot, face, text), 4.5) << theme;
        }
        frame->DestroyWindow();
    }
    preference->SetActive(0);
    mgr->End();
    SetZelFacility(nullptr);
}

// ResizeClient gives the frame the client size asked for where it fits; a larger size is cut to
// the main frame's client area, and a frame that would reach past it moves back inside.
TEST(ScreenManager, ResizeClientKeepsTheFrameInsideTheMainFramesArea) {
    zctest::App();
    MainFrame main;
    ASSERT_TRUE(main.CreateFrame("Main", pal::WS_OVERLAPPEDWINDOW, {0, 0, 800, 600}));
    ASSERT_TRUE(main.CreateClient());
    ASSERT_TRUE(paltest::ShowAndExpose(main));
    QWidget* area = main.Area()->viewport();
    auto* frame = new pwctl::QMDITrFrame();
    frame->SetAutoDelete(true);
    ASSERT_TRUE(frame->OpenEmpty(&main, "Sizes", {200, 150, 200 + 300, 150 + 200}));
    QWidget* sub = frame->parentWidget();
    ASSERT_NE(sub, nullptr);
    const QPoint placed = sub->pos();
    const auto clientIs = [&](int cx, int cy) {
        pal::RECT client{};
        frame->GetClientRect(&client);
        return client.right == cx && client.bottom == cy;
    };
    const auto inside = [&] { return area->rect().contains(sub->geometry()); };
    // Fits where it is: the size asked for, in its place.
    frame->ResizeClient(320, 180);
    EXPECT_TRUE(clientIs(320, 180));
    EXPECT_EQ(sub->pos(), placed);
    // Fits the area but not where it is: the size asked for, moved back inside.
    const int wide = area->width() - 100;
    frame->ResizeClient(wide, 250);
    EXPECT_TRUE(clientIs(wide, 250));
    EXPECT_TRUE(inside());
    EXPECT_LT(sub->x(), placed.x());
    EXPECT_EQ(sub->y(), placed.y());
    // Larger than the area: cut to it.
    frame->ResizeClient(3000, 2000);
    EXPECT_TRUE(inside());
    EXPECT_EQ(sub->geometry(), area->rect());
    pal::RECT client{};
    frame->GetClientRect(&client);
    EXPECT_LT(client.right, 3000);
    EXPECT_LT(client.bottom, 2000);
    frame->DestroyWindow();
}

}  // namespace
