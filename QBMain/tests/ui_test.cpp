// The windows of the main program: the screen menus, the ticker background, the dialogs and
// the frame's caption, maximise rule, wait state and screen lock, checked on offscreen grabs
// (saved as test artefacts).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "controls.h"
#include "dialogs.h"
#include "main_frame.h"
#include "mdi_client.h"
#include "pal/controls.h"
#include "pal/controls/menu.h"
#include "pal/dc.h"
#include "pal/msgbox.h"
#include "pal/registry.h"
#include "pal/resources.h"
#include "pal/text.h"
#include "pal/timer.h"
#include "paltest/guitest.h"
#include "pim_app.h"
#include "pwctl/pwctl.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "screen_menus.h"
#include "startup.h"
#include "vdsetting/dialogs.h"
#include "vdsetting/vdsetting.h"
#include "wexmain32/wexmain32.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelManage/zelmng.h"
#include "zelcontrol/menuex.h"
#include "zeldata/zeldata.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zodori.h"

namespace {

using namespace qbmain;
using namespace std::chrono_literals;

// ---- screen menus ---------------------------------------------------------------------------

ScreenLookup Lookup() {
    return [](int screen, ScreenInfo& info) {
        switch (screen) {
            case 1000:
                info = {"Start page", 15, false};
                return true;
            case 9999:
                info = {"Quotes", 15, false};
                return true;
            case 10000:
                info = {"Orders", 15, false};
                return true;
            case 3000:
                info = {"Locked", 0, false};
                return true;  // shown greyed
            case 3001:
                info = {"Hidden", 0, true};
                return true;  // not shown
            default:
                return false;  // unknown
        }
    };
}

// The content table's entry marks a screen hidden in byte 5 of its fixed part.
TEST(ScreenMenus, TheContentEntryMarksAHiddenScreen) {
    const struct {
        char byte5;
        bool hidden;
    } cases[] = {{'H', true}, {'\0', false}, {'h', false}, {'1', false}};
    for (const auto& c : cases) {
        pal::BYTE fixed[14] = {};
        fixed[5] = static_cast<pal::BYTE>(c.byte5);
        zelcore::STUICONTENTINFO content;
        content.pFixed = fixed;
        content.pszText[1] = "Orders";
        content.byAccess = 0;
        const ScreenInfo info = ScreenInfoOf(content);
        EXPECT_EQ(info.hidden, c.hidden) << c.byte5;
        EXPECT_EQ(info.title, "Orders");
    }
}

TEST(ScreenMenus, TreeCommandsAndTexts) {
    const std::vector<TitleEntry> table = {{'{', 0, "Market", ""}, {'#', 1000, "", ""}, {'#', 3000, "", ""},
                                           {'~', 0, "", ""},       {'#', 9999, "", ""}, {'{', 0, "Empty", ""},
                                           {'#', 4242, "", ""},    {'#', 3001, "", ""}, {'}', 0, "", ""},
                                           {'}', 0, "", ""},       {'#', 10000, "", ""}};
    CScreenMenus menus;
    menus.Build(table, Lookup());
    ASSERT_TRUE(menus.Built());
    const auto& root = menus.Nodes().at(0);
    ASSERT_EQ(root.items.size(), 2u);
    EXPECT_EQ(root.items[0].kind, '{');
    EXPECT_EQ(root.items[0].title, "Market");
    const auto& market = menus.Nodes().at(root.items[0].node);
    // Start page, the greyed screen, a separator, Quotes; the empty sub-menu is dropped.
    ASSERT_EQ(market.items.size(), 4u);
    EXPECT_EQ(market.items[1].enabled, 0);
    EXPECT_EQ(market.items[2].kind, '~');
    // A disabled item uses no command id: the next enabled one gets the same id.
    EXPECT_EQ(market.items[1].command, 13001);
    EXPECT_EQ(market.items[3].command, 13001);
    EXPECT_EQ(menus.ScreenOfCommand(13000), 1000);
    EXPECT_EQ(menus.ScreenOfCommand(13001), 9999);
    EXPECT_EQ(menus.ScreenOfCommand(13002), 10000);
    EXPECT_EQ(menus.ScreenOfCommand(13003), 0);
    EXPECT_EQ(CScreenMenus::ItemText(9999, "Quotes"), "9999 Quotes");
    EXPECT_EQ(CScreenMenus::ItemText(10000, "Orders"), "10000 Orders");
    EXPECT_EQ(CScreenMenus::ItemText(42, "x"), "0042 x");

    // Into the frame menu between "Setup" and "View"; pop-ups filled when they open.
    paltest::GuiApp();
    const pal::HMENU frame = BuildFrameMenu();
    ASSERT_EQ(pal::GetMenuItemCount(frame), 2);
    menus.Attach(frame);
    ASSERT_EQ(pal::GetMenuItemCount(frame), 4);
    const pal::HMENU popup = pal::GetSubMenu(frame, 1);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(pal::GetMenuItemCount(popup), 0);
    EXPECT_TRUE(menus.FillPopup(popup));
    EXPECT_FALSE(menus.FillPopup(popup));  // filled already
    ASSERT_EQ(pal::GetMenuItemCount(popup), 4);
    char text[64] = {};
    pal::GetMenuString(popup, 0, text, sizeof text, pal::MF_BYPOSITION);
    EXPECT_STREQ(text, "1000 Start page");
    EXPECT_NE(pal::GetMenuState(popup, 1, pal::MF_BYPOSITION) & pal::MF_GRAYED, 0u);
    menus.EmptyPopup(popup);
    EXPECT_EQ(pal::GetMenuItemCount(popup), 0);
    menus.Remove(frame);
    EXPECT_EQ(pal::GetMenuItemCount(frame), 2);
    EXPECT_FALSE(menus.Built());
    pal::DestroyMenu(frame);
}

// A title table is a file of the installation: however deep its sub-menus nest (here 200,000
// levels, closed or left open at the end), the tree is built, each level holding the next and the
// deepest the screen.
TEST(ScreenMenus, AnyDepthOfNestingIsBuilt) {
    constexpr int kDepth = 200000;
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "left open");
        std::vector<TitleEntry> table(kDepth, TitleEntry{'{', 0, "Level", ""});
        table.push_back({'#', 1000, "", ""});
        if (closed) table.insert(table.end(), kDepth, TitleEntry{'}', 0, "", ""});
        table.push_back({'#', 9999, "", ""});  // after the last closer: on the root, when closed
        CScreenMenus menus;
        menus.Build(table, Lookup());
        ASSERT_EQ(menus.Nodes().size(), static_cast<std::size_t>(kDepth) + 1);
        const MenuNode* node = &menus.Nodes().at(0);
        ASSERT_EQ(node->items.size(), closed ? 2u : 1u);
        for (int level = 0; level < kDepth; ++level) {
            ASSERT_EQ(node->items.front().kind, '{') << level;
            node = &menus.Nodes().at(node->items.front().node);
        }
        ASSERT_EQ(node->items.size(), closed ? 1u : 2u);
        EXPECT_EQ(node->items.front().screen, 1000);
        EXPECT_EQ(menus.ScreenOfCommand(13000), 1000);
        EXPECT_EQ(menus.ScreenOfCommand(13001), 9999);
    }
}

// ---- tickers --------------------------------------------------------------------------------

StockRecord Stock(int n) {
    StockRecord r{};
    const std::string name = "S" + std::to_string(n);
    std::memcpy(r.data(), name.data(), name.size());
    const std::uint32_t time = 93000 + static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i)
        r[31 + i] = static_cast<unsigned char>(time >> (24 - 8 * i));
    float last = 100.5f + static_cast<float>(n);
    std::uint32_t bits;
    std::memcpy(&bits, &last, 4);
    for (int i = 0; i < 4; ++i)
        r[47 + i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
    r[91] = static_cast<unsigned char>(n);  // volume, low byte
    return r;
}

// The frame menu's two dialogs: the user information shows each line's label and value; the
// preferences show the stored choices, and OK keeps the changed ones.
TEST(FrameMenuDialogs, UserInformationShowsItsLinesAndPreferencesKeepTheChoices) {
    paltest::GuiApp();
    vdsetting::CUserInfoDlg info({{{"User ID", "user1"}, {"Accounts", "1234567, 7654321"}}});
    ASSERT_TRUE(info.CreateDlg(nullptr));
    ASSERT_TRUE(paltest::ShowAndExpose(info));
    const QImage shot = paltest::Grab(info);
    paltest::SaveScreenshot(shot, "qbmain_user_information");
    int dark = 0;  // the texts' pixels on the dialog's face
    for (int y = 0; y < shot.height() / 2; ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 80) ++dark;
    EXPECT_GT(dark, 50);
    EXPECT_LT(dark, shot.width() * shot.height() / 4);  // a face, not an unpainted window
    info.DestroyWindow();

    jxcfg::IPreference* pref = mcfg_GetIPreference();
    ASSERT_NE(pref, nullptr);
    pref->SetActive(1);
    pref->SetConfirmPopupOrder(1);
    pref->SetAutoSaveSetting(0);
    vdsetting::CPreferenceDlg prefs;
    ASSERT_TRUE(prefs.CreateDlg(nullptr));
    auto* confirm =
        static_cast<pal::CButton*>(prefs.GetDlgItem(vdsetting::CPreferenceDlg::IDC_CONFIRM_ORDER));
    auto* save = static_cast<pal::CButton*>(prefs.GetDlgItem(vdsetting::CPreferenceDlg::IDC_AUTO_SAVE));
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(save, nullptr);
    // No control lies over another: the account box is one line high and leaves OK and Cancel
    // in view.
    const int ids[] = {vdsetting::CPreferenceDlg::IDC_CONFIRM_ORDER,
                       vdsetting::CPreferenceDlg::IDC_AUTO_SAVE,
                       vdsetting::CPreferenceDlg::IDC_ACCOUNT,
                       vdsetting::CPreferenceDlg::IDC_DARK_THEME,
                       pal::IDOK,
                       pal::IDCANCEL};
    for (const int a : ids)
        for (const int b : ids) {
            if (a >= b) continue;
            pal::RECT ra{}, rb{};
            ASSERT_NE(prefs.GetDlgItem(a), nullptr) << a;
            ASSERT_NE(prefs.GetDlgItem(b), nullptr) << b;
            prefs.GetDlgItem(a)->GetWindowRect(&ra);
            prefs.GetDlgItem(b)->GetWindowRect(&rb);
            EXPECT_TRUE(ra.right <= rb.left || rb.right <= ra.left || ra.bottom <= rb.top ||
                        rb.bottom <= ra.top)
                << a << " over " << b;
        }
    EXPECT_EQ(confirm->GetCheck(), 1);
    EXPECT_EQ(save->GetCheck(), 0);
    confirm->SetCheck(0);
    save->SetCheck(1);
    prefs.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
    EXPECT_EQ(pref->IsConfirmPopupOrder(), 0);
    EXPECT_EQ(pref->IsAutoSaveSetting(), 1);
    pref->SetConfirmPopupOrder(1);
    pref->SetAutoSaveSetting(0);
    pref->SetActive(0);
}

// In either look the frame menu's dialogs take the look's face colour for their empty areas (dark
// in the dark look, the system's face in the classic one), and their texts stay readable on it.
TEST(FrameMenuDialogs, TheDialogsFollowTheLook) {
    paltest::GuiApp();
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    ASSERT_NE(pref, nullptr);
    const int wasActive = pref->IsActive(), before = pref->GetColorTheme();
    pref->SetActive(1);
    const auto check = [](pal::CDialog& dialog, const std::string& name) {
        ASSERT_TRUE(dialog.CreateDlg(nullptr)) << name;
        ASSERT_TRUE(paltest::ShowAndExpose(dialog)) << name;
        const QImage shot = paltest::Grab(dialog);
        paltest::SaveScreenshot(shot, "qbmain_" + name);
        // The picture is of the whole window: places in it count from the window's corner.
        pal::RECT window{};
        dialog.GetWindowRect(&window);
        const pal::COLORREF face = zelGetColor2(5, 0);
        int texts = 0, bottom = 0;
        for (pal::CWnd* child : dialog.ChildWindows()) {
            pal::RECT rc{};
            child->GetWindowRect(&rc);
            bottom = std::max(bottom, static_cast<int>(rc.bottom - window.top));
            if (dynamic_cast<pal::CStatic*>(child) == nullptr) continue;
            const QRect text(rc.left - window.left, rc.top - window.top, rc.right - rc.left,
                             rc.bottom - rc.top);
            ASSERT_FALSE(paltest::InkBounds(shot, face, text).isEmpty())
                << name << " " << child->GetWindowText();
            EXPECT_GE(paltest::InkContrast(shot, face, text), 4.5) << name << " " << child->GetWindowText();
            ++texts;
        }
        EXPECT_GT(texts, 0) << name;
        // The margins at the left and below the last control.
        for (const QPoint p :
             {QPoint(10, shot.height() / 2), QPoint(10, std::min(bottom + 4, shot.height() - 8))})
            EXPECT_EQ(paltest::PixelAt(shot, p.x(), p.y()), face)
                << name << " at " << p.x() << "," << p.y() << std::hex << " got "
                << paltest::PixelAt(shot, p.x(), p.y());
        dialog.DestroyWindow();
    };
    for (const int theme : {0, 1}) {
        pref->SetColorTheme(theme);
        EXPECT_EQ(zelGetColor2(5, 0) == pal::RGB(212, 208, 200), theme == 0) << theme;
        const std::string look = theme == 1 ? "_dark" : "_classic";
        vdsetting::CUserInfoDlg info({{{"User ID", "user1"}, {"Accounts", "1234567, 7654321"}}});
        check(info, "user_information" + look);
        vdsetting::CPreferenceDlg prefs;
        check(prefs, "preferences" + look);
    }
    pref->SetColorTheme(before);
    pref->SetActive(wasActive);
}

TEST(ScreenNumberBox, OnlyAScreenNumberWrittenInDigitsOpensAScreen) {
    const std::pair<const char*, int> cases[] = {
        {"7010", 7010}, {"1000", 1000}, {" 395 ", 395}, {"99999", 99999}, {"00042", 42},
        {"", 0},        {"   ", 0},     {"0", 0},       {"100000", 0},    {"70a0", 0},
        {"-10", 0},     {"10 20", 0},   {"+5", 0},
    };
    for (const auto& [text, screen] : cases)
        EXPECT_EQ(TypedScreenNumber(text), screen) << '"' << text << '"';
}

// The ticker background as a child of `host`, `width` pixels wide and 600 high.
bool MakeTicker(CMdiClient& client, pal::CWnd& host, int width) {
    return client.CreateEx(0, "MDIClient", nullptr, pal::WS_CHILD | pal::WS_VISIBLE, {0, 0, width, 600},
                           &host, 1) != 0;
}

TEST(Tickers, TheNewestHundredAreKeptInHostOrder) {
    paltest::GuiApp();
    paltest::HostWindow host(1400, 600);
    CMdiClient client;
    ASSERT_TRUE(MakeTicker(client, host, 1400));
    for (int n = 1; n <= 101; ++n)
        client.AddStock(Stock(n));
    ASSERT_EQ(client.Stocks().size(), 100u);
    const TickerRow newest = StockRow(client.Stocks().front());
    EXPECT_EQ(newest.name, "S101");
    EXPECT_EQ(newest.time, 93101u);
    EXPECT_FLOAT_EQ(newest.last, 201.5f);
    EXPECT_EQ(newest.volume, 101);
    EXPECT_EQ(StockRow(client.Stocks().back()).name, "S2");  // the oldest went
    // An unreadable publication, or one of no subscription, changes nothing.
    client.OnPublication(0, 0);
    EXPECT_EQ(client.Stocks().size(), 100u);
    IndexRecord index{};
    std::memcpy(index.data(), "KOSPI", 5);
    client.AddIndex(index);
    EXPECT_EQ(client.Indexes().size(), 1u);
    // Lists 3001 and 3004 show their headers only.
    EXPECT_EQ(client.List(CMdiClient::IDC_CODES)->GetTopIndex(), 0);
    const QImage image = paltest::Grab(host);
    paltest::SaveScreenshot(image, "qbmain_tickers");
    EXPECT_FALSE(
        paltest::InkBounds(image, paltest::PixelAt(image, 1399, 599), QRect(130, 40, 482, 200)).isEmpty());
}

// The host sends its trades in rounds, a trade of every stock at once. The ticker takes each
// one as it comes but paints the round once, whether the list is still filling or already full
// (its rows then all move down): a paint of the whole list per trade made the idle program's
// tickers cost many times what their paints need.
// The ticker background, counting the paints of its stock list (each paint draws the header
// first).
class CountedClient : public CMdiClient {
public:
    int stock_paints = 0;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::dlist::WM_DLIST_DRAWITEM && lParam != 0 &&
            static_cast<int>(wParam) == IDC_STOCKS &&
            reinterpret_cast<const zelcontrol::dlist::DrawListItemInfo*>(lParam)->nKind == 0)
            ++stock_paints;
        return CMdiClient::WindowProc(message, wParam, lParam);
    }
};

TEST(Tickers, ARoundOfTradesIsPaintedOnce) {
    paltest::GuiApp();
    constexpr int kRound = 28;
    for (const int before : {5, 100}) {
        SCOPED_TRACE("rows before the round: " + std::to_string(before));
        paltest::HostWindow host(1400, 600);
        CountedClient client;
        ASSERT_TRUE(MakeTicker(client, host, 1400));
        for (int n = 1; n <= before; ++n)
            client.AddStock(Stock(n));
        ASSERT_TRUE(paltest::WaitUntil([&] { return client.stock_paints > 0; }, 10000));
        paltest::WaitUntil([] { return false; }, 300);
        client.stock_paints = 0;
        for (int n = before + 1; n <= before + kRound; ++n)
            client.AddStock(Stock(n));
        paltest::WaitUntil([&] { return client.stock_paints > 0; }, 10000);
        paltest::WaitUntil([] { return false; }, 300);
        EXPECT_EQ(client.stock_paints, 1);
        // Every trade of the round was taken, the newest first.
        EXPECT_EQ(client.Stocks().size(), static_cast<std::size_t>(std::min(before + kRound, 100)));
        EXPECT_EQ(StockRow(client.Stocks().front()).name, "S" + std::to_string(before + kRound));
    }
}

// The four lists fill the row whatever the client's width: at 1392 pixels they sit at their
// own places; wider or narrower, they keep their proportions, 8 pixels apart, and the last one
// ends at the right edge (a maximised frame leaves no empty strip, a smaller one cuts none off).
TEST(Tickers, TheListsFillTheClientAfterEveryResize) {
    paltest::GuiApp();
    paltest::HostWindow host(2000, 700);
    CMdiClient client;
    ASSERT_TRUE(MakeTicker(client, host, 1392));
    const auto placed = [&](int id) {
        pal::RECT rc;
        client.List(id)->GetWindowRect(&rc);
        client.ScreenToClient(&rc);
        return rc;
    };
    struct Case {
        int width;
        int left[4];
        int right[4];
    };
    for (const Case& c : {Case{1392, {0, 130, 620, 1110}, {122, 612, 1102, 1392}},
                          Case{1920, {0, 177, 853, 1529}, {169, 845, 1521, 1920}},
                          Case{1000, {0, 95, 447, 799}, {87, 439, 791, 1000}}}) {
        SCOPED_TRACE(c.width);
        client.MoveWindow(0, 0, c.width, 600);
        for (int i = 0; i < 4; ++i) {
            const pal::RECT rc = placed(CMdiClient::IDC_CODES + i);
            EXPECT_EQ(rc.left, c.left[i]) << i;
            EXPECT_EQ(rc.right, c.right[i]) << i;
            EXPECT_EQ(rc.top, 40);
            EXPECT_EQ(rc.bottom, 600);
        }
    }
}

// At the frame's own size every text of a ticker row fits its column: the names and times the
// host sends and the widest figures (an even share of the row cut the names at both ends).
TEST(Tickers, NamesTimesAndFiguresFitTheirColumnsAtTheFramesSize) {
    paltest::GuiApp();
    paltest::HostWindow host(1400, 700);
    CMdiClient client;
    ASSERT_TRUE(MakeTicker(client, host, 1392));
    struct Case {
        int list, column;
        const char* text;
    };
    const Case cases[] = {
        {CMdiClient::IDC_STOCKS, 0, "23:59:59"},      {CMdiClient::IDC_STOCKS, 1, "SAMSUNG ELEC"},
        {CMdiClient::IDC_STOCKS, 1, "HYUNDAI MTR"},   {CMdiClient::IDC_STOCKS, 2, "1,234,567.00"},
        {CMdiClient::IDC_STOCKS, 3, "-12,345.00"},    {CMdiClient::IDC_STOCKS, 4, "-29.99"},
        {CMdiClient::IDC_STOCKS, 5, "999,999,999"},   {CMdiClient::IDC_INDEXES, 0, "15:30:00"},
        {CMdiClient::IDC_INDEXES, 1, "KOSPI200"},     {CMdiClient::IDC_INDEXES, 2, "2,549.00"},
        {CMdiClient::IDC_INDEXES, 5, "1,311,000.00"},
    };
    pal::CDC* dc = client.GetDC();
    ASSERT_NE(dc, nullptr);
    dc->SelectObject(zelGetCFont(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zelcontrol::dlist::IDrawList* list = client.List(c.list);
        pal::RECT rc;
        list->GetClientRect(&rc);
        const pal::RECT row{rc.left, rc.top + 20, rc.right, rc.top + 40};
        pal::RECT cell{};
        list->GetColumnRect(&cell, c.column, row);
        EXPECT_LE(dc->GetTextExtent(c.text).cx + 4, cell.right - cell.left);
    }
    client.ReleaseDC(dc);
}

// ---- dialogs --------------------------------------------------------------------------------

// Answers every message box with OK and keeps its text.
struct Boxes {
    Boxes() {
        previous =
            pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
                texts.emplace_back(text);
                return pal::IDOK;
            });
    }
    ~Boxes() { pal::SetMessageBoxHook(previous); }
    std::vector<std::string> texts;
    pal::MessageBoxHook previous;
};

// A loaded frame with no PC server behind it: its message boxes answered, no transfer of the
// user's settings.
// The user's preferences active, and the colour theme and the preferences' state given back at
// the end of the test, whatever it changed or wherever it stopped.
struct KeptTheme {
    KeptTheme() {
        if (pref == nullptr) return;
        was_active = pref->IsActive();
        pref->SetActive(1);
        theme = mcfg_GetColorTheme();
    }
    ~KeptTheme() {
        if (pref == nullptr) return;
        pref->SetColorTheme(theme);
        pref->SetActive(was_active);
    }
    KeptTheme(const KeptTheme&) = delete;
    KeptTheme& operator=(const KeptTheme&) = delete;
    jxcfg::IPreference* const pref = mcfg_GetIPreference();
    int was_active = 0;
    int theme = 0;
};

struct OfflineFrame {
    OfflineFrame() {
        frame.m_bTransferSettings = false;
        loaded = frame.LoadFrame();
    }
    CPimApp app{""};
    Boxes boxes;
    CMainFrame frame{&app};
    bool loaded = false;

    // Places the frame as at a start and shows it; false when it was not exposed.
    bool Show() {
        frame.InitialPlacement();
        frame.ShowWindow(pal::SW_SHOW);
        return paltest::ShowAndExpose(frame);
    }
};

// The usage reports the trace has made so far.
int EventReports() {
    zelmng::CInfo info;
    zelmng_GetIConsole()->GetInfo(&info);
    return info.m_nEventReports;
}

TEST(Dialogs, TheConnectionWaitPollsUntilConnected) {
    paltest::GuiApp();
    CWexConnectDlg dialog;
    int asked = 0;
    dialog.is_connected = [&] { return ++asked >= 4; };
    EXPECT_EQ(dialog.DoModal(), pal::IDOK);
    EXPECT_EQ(dialog.Ticks(), 4);
}

TEST(Dialogs, CloseConfirmationWritesRunStarterForSwitchAccountAndDrags) {
    paltest::GuiApp();
    const std::string options = "Software\\Quillbarrow\\trade\\OPTIONS";
    pal::Registry::SetDword(pal::HKEY_CURRENT_USER, options, "RunStarter", 1);
    CCloseConfirmDlg dialog;
    ASSERT_TRUE(dialog.CreateDlg(nullptr));
    dialog.ShowWindow(pal::SW_SHOW);
    EXPECT_EQ(pal::Registry::GetDword(pal::HKEY_CURRENT_USER, options, "RunStarter"), 0u);
    EXPECT_EQ(dialog.SendMessage(0x0084, 0, pal::MAKELPARAM(150, 100)), pal::HTCAPTION);  // WM_NCHITTEST
    paltest::SaveScreenshot(paltest::Grab(dialog), "qbmain_close_confirmation");
    dialog.SendMessage(pal::WM_COMMAND, CCloseConfirmDlg::IDC_SWITCH);
    EXPECT_EQ(pal::Registry::GetDword(pal::HKEY_CURRENT_USER, options, "RunStarter"), 1u);
}

// Where the client area of a window lies in its grab.
QPoint ClientOrigin(pal::CWnd& wnd) {
    pal::RECT window;
    wnd.GetWindowRect(&window);
    pal::POINT origin{0, 0};
    wnd.ClientToScreen(&origin);
    return {origin.x - window.left, origin.y - window.top};
}

// The quit question on its dark band: every button's text shows whole on its face, the header
// names the product and the close box carries its mark.
TEST(Dialogs, TheQuitQuestionShowsItsButtonTextsHeaderAndCloseMark) {
    paltest::GuiApp();
    CCloseConfirmDlg dialog;
    ASSERT_TRUE(dialog.CreateDlg(nullptr));
    ASSERT_TRUE(paltest::ShowAndExpose(dialog));
    const QImage shot = paltest::Grab(dialog);
    const QPoint at = ClientOrigin(dialog);
    struct Face {
        int id;
        QRect rc;
    };
    for (const Face& b : {Face{CCloseConfirmDlg::IDC_SWITCH, {48, 230, 219, 25}},
                          Face{pal::IDCANCEL, {48, 265, 219, 25}}, Face{pal::IDOK, {48, 300, 219, 25}}}) {
        SCOPED_TRACE(b.id);
        const QRect rc = b.rc.translated(at);
        const pal::COLORREF face = paltest::PixelAt(shot, rc.left() + 2, rc.top() + 2);
        const QRect ink = paltest::InkBounds(shot, face, rc);
        ASSERT_FALSE(ink.isEmpty());
        // The whole line of capitals: tall, inside the face, and centred on it.
        EXPECT_GE(ink.height(), 7);
        EXPECT_GT(ink.top(), rc.top());
        EXPECT_LT(ink.bottom(), rc.bottom());
        EXPECT_LE(std::abs(ink.center().x() - rc.center().x()), 3);
        EXPECT_GE(ink.width(), 30);
    }
    const pal::COLORREF header = paltest::PixelAt(shot, at.x() + 4, at.y() + 140);
    EXPECT_FALSE(paltest::InkBounds(shot, header, QRect(at.x(), at.y() + 35, 280, 70)).isEmpty());
    const QRect close = QRect(285, 0, 30, 30).translated(at);
    EXPECT_GE(paltest::InkBounds(shot, header, close).width(), 8);
    paltest::SaveScreenshot(shot, "qbmain_quit_question");
}

// A flat picture button that is the default one wears its hover face and hover text colour at
// rest, as a hovered one does; the others wear their normal face and text colour.
TEST(Dialogs, TheDefaultPictureButtonWearsItsHoverFace) {
    paltest::GuiApp();
    paltest::HostWindow host(200, 60);
    ncButton button;
    ASSERT_TRUE(button.Create("OK", {10, 10, 170, 40}, &host, 1001));
    button.SetColors(0xFF000000, 0xFFFFFF00);
    button.SetFaces(pal::RGB(0x20, 0x20, 0x20), 0xFF0000C0, 0xFF008000, 0xFFC00000);
    struct Case {
        bool is_default;
        pal::COLORREF face;
        pal::COLORREF ink;
    };
    for (const Case& c : {Case{false, pal::RGB(0, 0, 0xC0), pal::RGB(0, 0, 0)},
                          Case{true, pal::RGB(0xC0, 0, 0), pal::RGB(0xFF, 0xFF, 0)}}) {
        SCOPED_TRACE(c.is_default);
        button.SetDefault(c.is_default);
        button.Invalidate(pal::FALSE);
        const QImage shot = paltest::Grab(button);
        EXPECT_EQ(paltest::PixelAt(shot, 2, 2), c.face);
        bool ink_found = false;
        for (int y = 0; y < shot.height() && !ink_found; ++y)
            for (int x = 0; x < shot.width() && !ink_found; ++x)
                ink_found = paltest::PixelAt(shot, x, y) == c.ink;
        EXPECT_TRUE(ink_found);
    }
}

// The labels of the change of sign-on come out as the Korean texts themselves: each matches the
// text drawn in the code page of the drawing, in the same font and place.
TEST(Dialogs, TheChangeOfSignOnDrawsItsKoreanLabels) {
    paltest::GuiApp();
    CReconnectDlg dialog;
    ASSERT_TRUE(dialog.CreateDlg(nullptr));
    ASSERT_TRUE(paltest::ShowAndExpose(dialog));
    const QImage shot = paltest::Grab(dialog);
    const QPoint at = ClientOrigin(dialog);
    struct Label {
        const char* text;
        pal::RECT rc;
        pal::UINT format;
    };
    const Label labels[] = {{"통신 ID", {80, 130, 182, 160}, pal::DT_RIGHT},
                            {"통신 비밀번호", {80, 166, 182, 196}, pal::DT_RIGHT},
                            {"계좌 비밀번호", {80, 202, 182, 232}, pal::DT_RIGHT},
                            {"계좌 비밀번호 자동입력 사용", {218, 242, 400, 259}, pal::DT_LEFT}};
    for (const Label& l : labels) {
        SCOPED_TRACE(l.text);
        const QRect rc(at.x() + l.rc.left, at.y() + l.rc.top, l.rc.right - l.rc.left, l.rc.bottom - l.rc.top);
        const QImage drawn = shot.copy(rc);
        const pal::COLORREF back = paltest::PixelAt(drawn, 0, 0);
        QImage expected(drawn.size(), QImage::Format_RGB32);
        {
            pal::CDC dc;
            ASSERT_TRUE(dc.AttachImage(&expected));
            pal::RECT all{0, 0, rc.width(), rc.height()};
            dc.FillSolidRect(&all, back);
            dc.SetBkMode(pal::TRANSPARENT);
            dc.SelectObject(zelGetCFontEx(4, 0, zeldrawing::FONT_CHARSET_HANGUL));
            dc.DrawText(pal::ToCp949(l.text), &all, l.format | pal::DT_VCENTER | pal::DT_SINGLELINE);
        }
        EXPECT_FALSE(paltest::InkBounds(drawn, back).isEmpty());
        EXPECT_TRUE(drawn == expected.convertToFormat(drawn.format()));
    }
}

TEST(Dialogs, ChangeOfSignOnChecksItsFieldsAndARefusedSignOffKeepsTheSession) {
    paltest::GuiApp();
    Boxes boxes;
    CReconnectDlg dialog;
    std::vector<std::string> sent;
    int reply_flags = 0x20000000;
    dialog.send = [&](const char* subject, const std::string& body, const std::string& header) {
        sent.push_back(subject);
        EXPECT_EQ(body.size(), 100u);
        EXPECT_EQ(body[0], 'N');
        EXPECT_EQ(header.substr(0, 5), "75500");
        return 42;
    };
    dialog.read_reply = [&](int, int* flags) {
        *flags = reply_flags;
        return 0;
    };
    ASSERT_TRUE(dialog.CreateDlg(nullptr));
    ASSERT_TRUE(paltest::ShowAndExpose(dialog));
    dialog.SetActiveWindow();
    paltest::SaveScreenshot(paltest::Grab(dialog), "qbmain_change_signon");
    auto* id = dialog.GetDlgItem(CReconnectDlg::IDC_ID);
    auto* pw = dialog.GetDlgItem(CReconnectDlg::IDC_PW);
    ASSERT_NE(id, nullptr);
    id->SetWindowText("abc");
    dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
    EXPECT_EQ(pal::FromCp949(dialog.last_message), "통신ID를 4자리 이상 입력해 주십시오!");
    // Four characters pass; with the focus in the id field, Enter moves to the password.
    id->SetWindowText("abcd");
    id->SetFocus();
    dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
    EXPECT_EQ(dialog.last_message, "");
    EXPECT_EQ(pal::CWnd::GetFocus(), pw);
    pw->SetWindowText("pw");
    dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
    EXPECT_EQ(pal::FromCp949(dialog.last_message), "통신비밀번호를 4자리 이상 입력해 주십시오!");
    pw->SetWindowText("pass");
    const auto waiting = [] {
        return QApplication::overrideCursor() != nullptr &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    ASSERT_FALSE(waiting());
    dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(id->IsWindowEnabled());
    EXPECT_TRUE(waiting());  // the wait cursor shows while the sign-off request is out
    // The host refuses: still signed on, the entry can be tried again.
    dialog.SendMessage(2025, 42, 7);
    EXPECT_FALSE(waiting());
    EXPECT_FALSE(dialog.SignedOff());
    EXPECT_EQ(dialog.last_message, "Sign-Off Failed");
    EXPECT_TRUE(id->IsWindowEnabled());
    reply_flags = 0;
    dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
    dialog.SendMessage(2025, 42, 8);
    EXPECT_TRUE(dialog.SignedOff());
    EXPECT_FALSE(waiting());
}

// Every end of the sign-off request ends its wait cursor: a request the library refused, the
// failure notice (a reply id below 10), and a dialog that goes while the request is out.
TEST(Dialogs, TheSignOffsWaitCursorEndsOnEveryRoad) {
    paltest::GuiApp();
    Boxes boxes;
    const auto waiting = [] {
        return QApplication::overrideCursor() != nullptr &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    enum class End { Refused, FailureNotice, Destroyed };
    for (const End end : {End::Refused, End::FailureNotice, End::Destroyed}) {
        SCOPED_TRACE(static_cast<int>(end));
        {
            CReconnectDlg dialog;
            dialog.send = [&](const char*, const std::string&, const std::string&) {
                return end == End::Refused ? 3 : 42;
            };
            ASSERT_TRUE(dialog.CreateDlg(nullptr));
            dialog.GetDlgItem(CReconnectDlg::IDC_ID)->SetWindowText("abcd");
            dialog.GetDlgItem(CReconnectDlg::IDC_PW)->SetWindowText("pass");
            dialog.GetDlgItem(CReconnectDlg::IDC_PW)->SetFocus();
            dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
            if (end == End::Refused) {
                EXPECT_EQ(dialog.last_message, "Sign-Off Failed");
                EXPECT_FALSE(waiting());
            } else {
                EXPECT_TRUE(waiting());
            }
            if (end == End::FailureNotice) {
                dialog.SendMessage(2025, 0, 0);
                EXPECT_TRUE(dialog.SignedOff());
                EXPECT_FALSE(waiting());
            }
            if (dialog.IsWindow()) dialog.DestroyWindow();
        }
        EXPECT_FALSE(waiting());
    }
}

// The transfer dialog's tests: no code-table monitor, the preference active, automatic saving
// as given.
jxcfg::IPreference* ActivePreferenceWithoutMonitor(int autoSave) {
    zeldata::EndCodeTableMonitor();
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    pref->SetActive(1);
    pref->SetAutoSaveSetting(autoSave);
    return pref;
}

// An upload that nothing answers (the settings window of zeldata is not there to send it, so
// neither its steps nor its own watch ever report): the dialog gives up by itself with the
// upload's failure once its generous wait is over, and not before.
TEST(Dialogs, ATransferThatNothingEndsGivesUpWithItsFailure) {
    paltest::GuiApp();
    Boxes boxes;
    pal::VirtualTime time;
    ActivePreferenceWithoutMonitor(1);
    CTransferDlg dialog(0);
    pal::UINT advanced = 0;
    std::size_t boxesBeforeTheEnd = 99;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        // A dialog still waiting long after its limit is ended here, as a failure.
        if (advanced >= 2 * CTransferDlg::kGiveUpMs) dialog.EndDialog(pal::IDCANCEL);
        if (advanced + 1000 == CTransferDlg::kGiveUpMs) boxesBeforeTheEnd = boxes.texts.size();
        advanced += 1000;
        time.Advance(1000);
    });
    step.start(1);
    EXPECT_EQ(dialog.DoModal(), pal::IDOK);
    step.stop();
    EXPECT_EQ(boxesBeforeTheEnd, 0u);
    EXPECT_GE(advanced, CTransferDlg::kGiveUpMs);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Failed to upload. Waiting time exceeded 30 seconds.");
}

// What the start and the close run follows the automatic-saving preference; what the user asks
// for from the menu runs whatever it says. Without zeldata's settings window nothing can go up or
// come down: an asked transfer ends at once, and says it did not complete.
TEST(Dialogs, ATransferTheUserAskedForRunsWhateverThePreferenceAndSaysHowItEnded) {
    paltest::GuiApp();
    Boxes boxes;
    pal::VirtualTime time;
    jxcfg::IPreference* pref = ActivePreferenceWithoutMonitor(0);
    using Outcome = CTransferDlg::Outcome;
    const struct {
        const char* name;
        int direction;
        bool asked;
        Outcome outcome;
    } cases[] = {
        {"upload at the close, automatic saving off", 0, false, Outcome::Done},
        {"upload asked for", 0, true, Outcome::Incomplete},
        {"download asked for", 1, true, Outcome::Incomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTransferDlg dialog(c.direction, c.asked);
        EXPECT_EQ(dialog.DoModal(), pal::IDOK);
        EXPECT_EQ(dialog.Result(), c.outcome);
    }
    EXPECT_TRUE(boxes.texts.empty());
    pref->SetAutoSaveSetting(1);
}

TEST(Dialogs, LogoutBodyLayout) {
    std::string record(WEX_SIGNON_RP_LEN, '\0');
    std::memcpy(record.data(), "user1", 5);
    std::memcpy(record.data() + 77, "Kim", 3);
    const std::string body = CReconnectDlg::LogoutBody(record);
    ASSERT_EQ(body.size(), 100u);
    EXPECT_EQ(body.substr(1, 5), "user1");
    EXPECT_EQ(body.substr(46, 3), "Kim");
    EXPECT_EQ(body.substr(78), std::string(22, ' '));
}

// ---- the frame ------------------------------------------------------------------------------

// Told of a change of colours by the frame, the ticker background's lists take the theme's
// colour for the room below their rows.
TEST(Tickers, TheListsTakeTheNewThemesColourWhenTheFrameIsTold) {
    paltest::GuiApp();
    const KeptTheme kept;
    ASSERT_NE(kept.pref, nullptr);
    jxcfg::IPreference* pref = kept.pref;
    const int theme = kept.theme;
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    ASSERT_TRUE(offline.Show());
    const pal::COLORREF before = zelGetColor2(8, 0);
    pref->SetColorTheme(theme == 1 ? 0 : 1);
    ASSERT_NE(zelGetColor2(8, 0), before);
    frame.SendMessage(pal::WM_SYSCOLORCHANGE);
    zelcontrol::dlist::IDrawList* list = frame.MdiClient().List(CMdiClient::IDC_NEWS);
    const QImage image = paltest::Grab(*list);
    EXPECT_EQ(paltest::PixelAt(image, image.width() / 2, image.height() - 4), zelGetColor2(8, 0));
}

// The ticker background, counting the colour changes its default handling takes.
class ColourCountedClient : public CMdiClient {
public:
    int default_colour_changes = 0;

protected:
    pal::LRESULT DefWindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_SYSCOLORCHANGE) ++default_colour_changes;
        return CMdiClient::DefWindowProc(message, wParam, lParam);
    }
};

// A colour change takes the window's default step first, then the theme's colours.
TEST(Tickers, AColourChangeTakesTheDefaultStepFirst) {
    paltest::GuiApp();
    paltest::HostWindow host(1400, 600);
    ColourCountedClient client;
    ASSERT_TRUE(MakeTicker(client, host, 1400));
    client.SendMessage(pal::WM_SYSCOLORCHANGE);
    EXPECT_EQ(client.default_colour_changes, 1);
}

// The loaded frame is the application's main window until it goes: zeldata's notice that the
// code masters are up to date (32496) and the libraries' boxes and dialogs find it there.
TEST(MainFrame, TheLoadedFrameIsTheApplicationsMainWindowUntilItGoes) {
    paltest::GuiApp();
    pal::HWND frame = 0;
    {
        OfflineFrame offline;
        ASSERT_TRUE(offline.loaded);
        frame = offline.frame.GetSafeHwnd();
        EXPECT_EQ(pal::GetMainWindow(), frame);
    }
    EXPECT_NE(frame, 0u);
    EXPECT_EQ(pal::GetMainWindow(), 0u);
}

TEST(MainFrame, CaptionMaximiseWaitStateLockAndOwnDialogs) {
    paltest::GuiApp();
    const std::string folder = qbtest::MakeTempSubdir("prog");
    std::filesystem::create_directories(folder + "/User");
    zodori::SetProgramFolder(folder);
    CPimApp app("");
    Boxes boxes;  // subscriptions without a PC server fail with a message (after the program's own hook)
    CMainFrame frame(&app);
    frame.m_bTransferSettings = false;  // no PC server to transfer from
    ASSERT_TRUE(frame.LoadFrame());
    frame.InitialPlacement();
    EXPECT_EQ(frame.m_nWindowState, 1);
    frame.ShowWindow(pal::SW_SHOW);
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    const QImage image = paltest::Grab(frame);
    paltest::SaveScreenshot(image, "qbmain_main_frame");
    EXPECT_EQ(paltest::PixelAt(image, image.width() / 2, 2), pal::RGB(26, 131, 57));   // the edge
    EXPECT_EQ(paltest::PixelAt(image, image.width() / 2, 14), pal::RGB(34, 177, 76));  // the caption
    // The close box's pictures of the installation, normal, hover and pressed, fill the box (36 x
    // 20, 41 pixels in from the right edge) with a white cross at its middle.
    for (pal::UINT state : {1u, 2u, 3u}) {
        SCOPED_TRACE(state);
        const QImage picture = pal::Resources::LoadPng("QBMain", state);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(36, 20));
        EXPECT_EQ(picture.pixel(18, 10) | 0xFF000000u, 0xFFFFFFFFu);
    }
    EXPECT_EQ(paltest::PixelAt(image, image.width() - 41 + 1, 6), pal::RGB(0xB4, 0x15, 0x60));
    EXPECT_EQ(paltest::PixelAt(image, image.width() - 41 + 18, 5 + 10), pal::RGB(255, 255, 255));

    // Maximise to all monitors: their union and the border.
    qbtest::WriteFile(folder + "/User/zoDori.ini", "[MAIN]\nMaximizeToAllMonitors=1\n");
    QRect all;
    for (QScreen* s : QGuiApplication::screens())
        all = all.united(s->geometry());
    const pal::RECT max = frame.MaximisedRect();
    EXPECT_EQ(max.left, all.left() - 4);
    EXPECT_EQ(max.right, all.right() + 1 + 4);
    frame.SendMessage(pal::WM_SYSCOMMAND, pal::SC_MAXIMIZE);
    EXPECT_EQ(frame.m_nWindowState, 2);

    frame.BeginWaitState(5);
    frame.BeginWaitState(2);
    EXPECT_EQ(frame.Wait().SecondsLeft(), 5);
    frame.EndWaitState();
    frame.EndWaitState();
    EXPECT_EQ(frame.Wait().Level(), 0);
    // The same through message 32766 and its record.
    WaitEventRecord record;
    record.value = 7;
    EXPECT_EQ(frame.SendMessage(WM_WAIT_EVENT, 6, reinterpret_cast<pal::LPARAM>(&record)), 1);
    EXPECT_EQ(frame.Wait().SecondsLeft(), 7);
    record.result = -1;
    EXPECT_EQ(frame.SendMessage(WM_WAIT_EVENT, 9, reinterpret_cast<pal::LPARAM>(&record)), 1);
    EXPECT_EQ(record.result, 0);  // no screen waits
    EXPECT_EQ(frame.SendMessage(WM_WAIT_EVENT, 7, 0), 1);
    EXPECT_EQ(frame.Wait().Level(), 0);
    EXPECT_EQ(frame.SendMessage(WM_WAIT_EVENT, 3, 0), 0);

    // DISCONNECT closes this program's own dialogs only, those with the modal frame: a dialog
    // without it stays.
    CAboutDlg about;
    ASSERT_TRUE(about.CreateDlg(nullptr));
    about.ShowWindow(pal::SW_SHOW);
    pal::CDialog tool;
    tool.m_template.ex_style = 0;
    ASSERT_TRUE(tool.CreateDlg(nullptr));
    tool.ShowWindow(pal::SW_SHOW);
    ASSERT_EQ(tool.GetClassName(), "#32770");
    EXPECT_EQ(frame.CloseOwnDialogs(), 1);
    EXPECT_FALSE(about.IsWindowVisible());
    EXPECT_TRUE(tool.IsWindowVisible());
    tool.DestroyWindow();

    frame.LockScreen();
    EXPECT_TRUE(frame.ScreenLocked());
    EXPECT_TRUE(frame.IsIconic());
    // The way back stays in view while the frame is an icon; its button goes the restore's road
    // (the unlock), after which it is gone.
    ASSERT_TRUE(frame.LockedIcon().IsWindow());
    EXPECT_TRUE(frame.LockedIcon().IsWindowVisible());
    EXPECT_FALSE(frame.LockedIcon().IsIconic());
    frame.LockedIcon().SendMessage(pal::WM_COMMAND, 1, 0);
    ASSERT_TRUE(paltest::WaitUntil([&] { return !frame.ScreenLocked(); }));
    EXPECT_FALSE(frame.LockedIcon().IsWindow());
    EXPECT_FALSE(frame.IsIconic());
    frame.LockScreen();
    // The window system brings the locked frame back (a taskbar entry, the window manager):
    // the frame hears the restore and takes its road, the unlock (no unlock module here, so
    // it opens); the lock can be taken again afterwards.
    for (int round = 0; round < 2; ++round) {
        frame.windowHandle()->setWindowState(Qt::WindowNoState);
        ASSERT_TRUE(paltest::WaitUntil([&] { return !frame.ScreenLocked(); })) << round;
        EXPECT_FALSE(frame.IsIconic()) << round;
        frame.LockScreen();
        EXPECT_TRUE(frame.ScreenLocked()) << round;
    }
    // A second double click on the caption gives the normal size back.
    frame.windowHandle()->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(paltest::WaitUntil([&] { return !frame.ScreenLocked(); }));
    const int before = frame.m_nWindowState;
    frame.SendMessage(pal::WM_NCLBUTTONDBLCLK, pal::HTCAPTION, 0);
    EXPECT_NE(frame.m_nWindowState, before);
    frame.SendMessage(pal::WM_NCLBUTTONDBLCLK, pal::HTCAPTION, 0);
    EXPECT_EQ(frame.m_nWindowState, before);
    zodori::SetProgramFolder("");
}

// The frame's own parts: the program's icon (7099) on the frame and on the screens inside it,
// the caption 12 pixels over the system's caption height, and the screens' geometry followed: a
// frame maximised by its own rule takes the screens' rectangle again when they change.
TEST(MainFrame, IconCaptionHeightAndTheScreensChangeFollowed) {
    paltest::GuiApp();
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    ASSERT_TRUE(offline.Show());

    const QImage icon = pal::Resources::LoadIcon("QBMain", 7099);
    ASSERT_FALSE(icon.isNull());
    const auto same = [&](const QIcon& shown) {
        return !shown.isNull() &&
               shown.pixmap(icon.size()).toImage().convertToFormat(QImage::Format_ARGB32) ==
                   icon.convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_TRUE(same(frame.windowIcon()));
    pwctl::QMDITrFrame screen;
    ASSERT_TRUE(screen.OpenEmpty(&frame, "screen", pal::RECT{10, 10, 300, 200}));
    EXPECT_TRUE(same(screen.windowIcon()));
    screen.DestroyWindow();

    pal::RECT window{}, client{};
    frame.GetWindowRect(&window);
    frame.GetClientRect(&client);
    frame.ClientToScreen(&client);
    EXPECT_EQ(client.top - window.top, 12 + pal::GetSystemMetrics(pal::SM_CYCAPTION));

    frame.SendMessage(pal::WM_SYSCOMMAND, pal::SC_MAXIMIZE);
    ASSERT_EQ(frame.m_nWindowState, 2);
    // The frame stands where the screens were before they changed.
    frame.MoveWindow(100, 100, 400, 300);
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    emit primary->availableGeometryChanged(primary->availableGeometry());
    const pal::RECT max = frame.MaximisedRect();
    frame.GetWindowRect(&window);
    EXPECT_EQ(window.left, max.left);
    EXPECT_EQ(window.top, max.top);
    EXPECT_EQ(window.right, max.right);
    EXPECT_EQ(window.bottom, max.bottom);
}

// The lock hides the floating screens' frames with their pop-ups, and the unlock shows them
// again, but not a pop-up that was hidden before; message 32752 shows the frame's own pop-ups.
TEST(MainFrame, TheLockHidesFloatingScreensWithTheirPopupsAndTheUnlockShowsThem) {
    paltest::GuiApp();
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    ASSERT_TRUE(offline.Show());

    paltest::HostWindow floating(300, 200, QPoint(60, 60));
    const HTBI block = tbi_MakeTBI();
    tbi_SetTBIType(block, TBITYPE_FRAME, 1);
    tbi_SetFrameMode(block, PFMODE_FLOATING);
    tbi_SetHwnd(block, floating.m_hWnd, 0);
    pwctl_TrManager()->Register(floating.m_hWnd, pwctl::TRKIND_FRAME, floating.m_hWnd);
    ASSERT_EQ(tbc_FrameStatus(floating.m_hWnd), 2);
    pal::CWnd popup, kept_hidden;
    ASSERT_TRUE(
        popup.CreateEx(0, nullptr, "popup", pal::WS_POPUP, pal::RECT{80, 80, 180, 140}, &floating, 0));
    ASSERT_TRUE(
        kept_hidden.CreateEx(0, nullptr, "hidden", pal::WS_POPUP, pal::RECT{90, 90, 190, 150}, &floating, 0));
    popup.ShowWindow(pal::SW_SHOW);

    frame.LockScreen();
    ASSERT_TRUE(frame.ScreenLocked());
    EXPECT_FALSE(floating.IsWindowVisible());
    EXPECT_FALSE(popup.IsWindowVisible());
    frame.SendMessage(pal::WM_SYSCOMMAND, pal::SC_RESTORE);  // no unlock module here: it opens
    ASSERT_TRUE(paltest::WaitUntil([&] { return !frame.ScreenLocked(); }));
    EXPECT_TRUE(floating.IsWindowVisible());
    EXPECT_TRUE(popup.IsWindowVisible());
    EXPECT_FALSE(kept_hidden.IsWindowVisible());

    pal::CWnd own;
    ASSERT_TRUE(own.CreateEx(0, nullptr, "own", pal::WS_POPUP, pal::RECT{70, 70, 170, 130}, &frame, 0));
    own.ShowWindow(pal::SW_SHOW);
    frame.ShowOwnedPopups(pal::FALSE);
    ASSERT_FALSE(own.IsWindowVisible());
    frame.SendMessage(WM_BRING_BACK);
    EXPECT_TRUE(own.IsWindowVisible());
    own.DestroyWindow();
    popup.DestroyWindow();
    kept_hidden.DestroyWindow();
    floating.DestroyWindow();
    tbi_RemoveTBI(block);
}

// A close that comes while the close question is up (the frame's close button, the tray's Close,
// the window manager's) asks nothing more: the question is modal over the frame, one is shown at
// a time, and Cancel keeps the session. The close that comes with a lost link (the lost-connection
// question sends it) goes on once the question is answered, whatever the answer: there is no
// session left to stay in.
TEST(MainFrame, ASecondCloseWhileTheCloseQuestionIsUpAsksNothingMore) {
    paltest::GuiApp();
    const auto questions = [] {
        std::vector<CCloseConfirmDlg*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CCloseConfirmDlg*>(top); d != nullptr && d->IsWindowVisible())
                shown.push_back(d);
        return shown;
    };
    const struct {
        const char* name;
        bool link_lost;
    } cases[] = {{"a second close", false}, {"the close of a lost link", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OfflineFrame offline;
        ASSERT_TRUE(offline.loaded);
        CMainFrame& frame = offline.frame;
        ASSERT_TRUE(offline.Show());
        // Counts the questions shown, from whichever loop runs; more than one are all cancelled,
        // so that the test ends.
        std::size_t most = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const std::vector<CCloseConfirmDlg*> shown = questions();
            most = std::max(most, shown.size());
            if (shown.size() > 1)
                for (CCloseConfirmDlg* d : shown)
                    d->SendMessage(pal::WM_COMMAND, pal::IDCANCEL);
        });
        watch.start(10);
        // Once the question is up: the second close, then Cancel.
        int frame_enabled = -1;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (frame_enabled >= 0 || questions().empty()) return;
            frame_enabled = frame.IsWindowEnabled() ? 1 : 0;
            if (c.link_lost) frame.m_bConnectionLost = 1;
            frame.SendMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
            for (CCloseConfirmDlg* d : questions())
                d->SendMessage(pal::WM_COMMAND, pal::IDCANCEL);
        });
        answer.start(10);
        frame.SendMessage(pal::WM_CLOSE);
        ASSERT_TRUE(paltest::WaitUntil([&] { return frame_enabled >= 0 && questions().empty(); }, 60000));
        watch.stop();
        answer.stop();
        EXPECT_EQ(most, 1u);
        EXPECT_EQ(frame_enabled, 0);
        EXPECT_EQ(frame.SignedOff(), c.link_lost);
        if (frame.SignedOff()) {
            EXPECT_EQ(pal::RunMessageLoop(), 0);  // the sign-off ends the program's loop
        } else {
            EXPECT_TRUE(frame.IsWindowEnabled());
        }
    }
}

// A close after the link was lost leaves out only the wait for the screens' answer: the screens
// open now are written for the next start all the same, in place of an older session's.
TEST(MainFrame, ACloseAfterALostLinkStillWritesTheOpenScreens) {
    paltest::GuiApp();
    const std::string folder = qbtest::MakeTempSubdir("lost_link");
    std::filesystem::create_directories(folder + "/User");
    zodori::SetProgramFolder(folder);
    qbtest::WriteFile(folder + "/User/zoDori.ini", "[MAIN]\nLastScreenSaveMode=1\n");
    qbtest::WriteFile(folder + "/User/laststate.ini", "[LASTSTATE]\nSCREENS=9999\n");
    ASSERT_EQ(vdsetting::SavedScreens(), std::vector<int>{9999});
    {
        OfflineFrame offline;
        ASSERT_TRUE(offline.loaded);
        CMainFrame& frame = offline.frame;
        frame.InitialPlacement();
        frame.m_bConnectionLost = 1;
        frame.CloseRoad();
        EXPECT_TRUE(frame.SignedOff());
        EXPECT_EQ(pal::RunMessageLoop(), 0);  // the sign-off ends the program's loop
    }
    EXPECT_EQ(vdsetting::SavedScreens(), std::vector<int>{});
    zodori::SetProgramFolder("");
}

// The start page waits for the frame: work for the shown frame runs from the message loop once
// the frame has been painted on the screen, at once (from the loop) when it has been, and never
// for a frame that goes before.
TEST(MainFrame, WorkForTheShownFrameWaitsForItsFirstPaint) {
    paltest::GuiApp();
    const std::string folder = qbtest::MakeTempSubdir("first_paint");
    std::filesystem::create_directories(folder + "/User");
    zodori::SetProgramFolder(folder);
    CPimApp app("");
    Boxes boxes;
    {
        int ran = 0;
        auto gone = std::make_unique<CMainFrame>(&app);
        gone->m_bTransferSettings = false;
        ASSERT_TRUE(gone->LoadFrame());
        gone->RunWhenShown([&] { ++ran; });
        gone.reset();
        paltest::WaitUntil([] { return false; }, 300);
        EXPECT_EQ(ran, 0);
    }
    CMainFrame frame(&app);
    frame.m_bTransferSettings = false;
    ASSERT_TRUE(frame.LoadFrame());
    frame.InitialPlacement();
    EXPECT_FALSE(frame.IsWindowVisible());  // placed hidden; the frame brings itself up (32752)
    struct Seen {
        bool painted, visible;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> runs;
    const auto work = [&] { runs.push_back({frame.Painted(), frame.IsWindowVisible() != 0}); };
    frame.RunWhenShown(work);
    EXPECT_TRUE(runs.empty());
    ASSERT_TRUE(paltest::WaitUntil([&] { return !runs.empty(); }, 30000));
    EXPECT_EQ(runs, (std::vector<Seen>{{true, true}}));
    frame.RunWhenShown(work);
    EXPECT_EQ(runs.size(), 1u);  // from the loop, not from inside the call
    ASSERT_TRUE(paltest::WaitUntil([&] { return runs.size() == 2; }, 30000));
    paltest::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(runs.size(), 2u);
    zodori::SetProgramFolder("");
}

// The frame goes to its place (the restore after creation takes it to the maximised place) while
// it is still hidden: it is shown and first painted there, and does not move afterwards.
TEST(MainFrame, TheFrameIsPlacedBeforeItIsShownAndPainted) {
    paltest::GuiApp();
    const std::string folder = qbtest::MakeTempSubdir("first_place");
    std::filesystem::create_directories(folder + "/User");
    zodori::SetProgramFolder(folder);
    CPimApp app("");
    Boxes boxes;
    CMainFrame frame(&app);
    frame.m_bTransferSettings = false;
    ASSERT_TRUE(frame.LoadFrame());
    frame.InitialPlacement();
    struct Watch : QObject {
        CMainFrame* frame = nullptr;
        std::vector<std::pair<QEvent::Type, pal::RECT>> seen;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (object == frame && (event->type() == QEvent::Show || event->type() == QEvent::Paint)) {
                pal::RECT rc{};
                frame->GetWindowRect(&rc);
                seen.emplace_back(event->type(), rc);
            }
            return false;
        }
    } watch;
    watch.frame = &frame;
    frame.installEventFilter(&watch);
    ASSERT_TRUE(paltest::WaitUntil([&] { return frame.Painted(); }, 30000));
    paltest::WaitUntil([] { return false; }, 300);
    frame.removeEventFilter(&watch);
    pal::RECT place{};
    frame.GetWindowRect(&place);
    EXPECT_EQ(frame.m_nWindowState, 2);
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_EQ(watch.seen.front().first, QEvent::Show);
    for (const auto& [type, rc] : watch.seen)
        EXPECT_TRUE(pal::CRect(rc).EqualRect(&place))
            << (type == QEvent::Show ? "shown" : "painted") << " at " << rc.left << "," << rc.top << " "
            << rc.right << "x" << rc.bottom << ", placed at " << place.left << "," << place.top << " "
            << place.right << "x" << place.bottom;
    // The caption's double click still gives the normal size and back.
    frame.SendMessage(pal::WM_NCLBUTTONDBLCLK, pal::HTCAPTION, 0);
    EXPECT_EQ(frame.m_nWindowState, 1);
    frame.SendMessage(pal::WM_NCLBUTTONDBLCLK, pal::HTCAPTION, 0);
    EXPECT_EQ(frame.m_nWindowState, 2);
    zodori::SetProgramFolder("");
}

// The usage trace's timers and its buffer-full notice come from other threads (its timer thread, a
// thread that records events); the frame sends the report from its own thread and lives on.
TEST(MainFrame, TheUsageTraceTimersSendTheReportFromTheFramesThread) {
    paltest::GuiApp();
    const std::string folder = qbtest::MakeTempSubdir("trace_timers");
    std::filesystem::create_directories(folder + "/User");
    zodori::SetProgramFolder(folder);
    zelmng::TraceTimerIntervals fast;
    fast.send_ms = 40;
    fast.setting_send_ms = 60;
    fast.pending_write_ms = 50;
    zelmng::SetTraceTimerIntervals(fast);
    zelmng::IUserTrace* trace = zelmng_GetIUserTrace();
    ASSERT_NE(trace, nullptr);
    const auto reports = EventReports;
    {
        CPimApp app("");
        Boxes boxes;
        CMainFrame frame(&app);
        frame.m_bTransferSettings = false;
        ASSERT_TRUE(frame.LoadFrame());
        trace->Start();
        // The send timer, several times over.
        for (int round = 0; round < 3; ++round) {
            const int before = reports();
            zelmng_NormalTrace(0, 1, 2, ("timer round " + std::to_string(round)).c_str());
            ASSERT_TRUE(paltest::WaitUntil([&] { return reports() > before; }, 30000)) << round;
        }
        // A full buffer seen on a thread of its own.
        const int before = reports();
        std::thread recorder([] {
            for (int i = 0; i < 1100; ++i)
                zelmng_NormalTrace(0, 1, 2, ("event " + std::to_string(i)).c_str());
        });
        ASSERT_TRUE(paltest::WaitUntil([&] { return reports() > before; }, 30000));
        recorder.join();
        EXPECT_TRUE(frame.IsWindow());
        trace->Stop();
    }
    zelmng::SetTraceTimerIntervals({});
    zodori::SetProgramFolder("");
}

// The trace's calls for its setting records (4 by the timer, 5 when full) send nothing: only
// the calls for the usage events (1, 2) take the events' report.
TEST(MainFrame, TheSettingRecordCallsOfTheUsageTraceSendNothing) {
    paltest::GuiApp();
    zelmng::IUserTrace* trace = zelmng_GetIUserTrace();
    ASSERT_NE(trace, nullptr);
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    trace->Start();
    zelmng_NormalTrace(0, 1, 2, "waiting event");
    const int before = EventReports();
    offline.frame.OnSendTimer(4);
    offline.frame.OnBufferFull(5);
    EXPECT_EQ(EventReports(), before);
    offline.frame.OnSendTimer(1);
    EXPECT_EQ(EventReports(), before + 1);
    trace->Stop();
}

TEST(MainFrame, TheScreenNumberComesFromTheScreenThatKeepsItsBlock) {
    paltest::GuiApp();
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    pal::CWnd child_frame, screen, plain;
    ASSERT_TRUE(child_frame.CreateEx(pal::WS_EX_MDICHILD, "ScreenFrame", "", pal::WS_CHILD,
                                     pal::RECT{0, 0, 200, 200}, &frame.MdiClient(), 1));
    ASSERT_TRUE(screen.Create("Screen", "", pal::WS_CHILD, pal::RECT{0, 0, 100, 100}, &child_frame, 2));
    ASSERT_TRUE(plain.Create("Plain", "", pal::WS_CHILD, pal::RECT{0, 0, 100, 100}, &child_frame, 3));
    const HTBI block = tbi_MakeTBI();
    tbi_SetTBIType(block, TBITYPE_SCREEN, 1);
    tbi_SetSubTrCode(block, 2004);
    tbi_SetHwnd(block, screen.m_hWnd, 0);
    screen.SetWindowLongPtr(pal::GWL_USERDATA, static_cast<pal::LONG_PTR>(block));
    EXPECT_EQ(frame.GetScreenNumber(screen.m_hWnd), 2004);
    EXPECT_EQ(frame.GetScreenNumber(plain.m_hWnd), 0);
    EXPECT_EQ(frame.GetScreenNumber(0), 0);
    tbi_RemoveTBI(block);
}

// A change of colours told to the frame (zeldata tells it when a code's colour changes) reaches
// every screen window.
TEST(MainFrame, AColourChangeReachesEveryScreen) {
    paltest::GuiApp();
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    struct Screen : pal::CWnd {
        int told = 0;
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == pal::WM_SYSCOLORCHANGE) ++told;
            return pal::CWnd::WindowProc(message, wParam, lParam);
        }
    } docked, floating;
    ASSERT_TRUE(docked.Create("Screen", "", pal::WS_CHILD, pal::RECT{0, 0, 100, 100}, &frame.MdiClient(), 1));
    ASSERT_TRUE(floating.CreateEx(0, "Screen", "", pal::WS_POPUP, pal::RECT{0, 0, 100, 100}, nullptr, 0));
    pwctl_TrManager()->Register(docked.m_hWnd, pwctl::TRKIND_SCREEN, frame.m_hWnd);
    pwctl_TrManager()->Register(floating.m_hWnd, pwctl::TRKIND_SCREEN, floating.m_hWnd);
    frame.SendMessage(pal::WM_SYSCOLORCHANGE);
    EXPECT_EQ(docked.told, 1);
    EXPECT_EQ(floating.told, 1);
    pwctl_TrManager()->Unregister(docked.m_hWnd);
    pwctl_TrManager()->Unregister(floating.m_hWnd);
}

// The sign-off closes the screen-request log, and on a staff machine the performance trace.
TEST(MainFrame, TheSignOffClosesTheStaffsPerformanceTrace) {
    paltest::GuiApp();
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    frame.m_bStaff = true;
    frame.SignOff();
    EXPECT_TRUE(frame.SignedOff());
    EXPECT_EQ(pal::RunMessageLoop(), 0);  // the sign-off ends the program's loop
    EXPECT_TRUE(vdd_GetITRLog()->IsClosed());
    EXPECT_TRUE(vdd_GetIPerfTrace()->IsClosed());
}

// SWITCH ACCOUNT: the launcher starts once the program has torn itself down, not at the sign-off.
// It waits only a few seconds for the program to end before it asks whether to end it, and the
// teardown after the sign-off takes longer than that on a loaded machine.
TEST(MainFrame, TheLauncherOfASwitchOfAccountStartsAtTheProgramsEnd) {
    paltest::GuiApp();
    const std::string install = qbtest::MakeTempSubdir("switch");
    const std::string started = install + "/started";
    qbtest::WriteFile(install + "/QBStarter", "#!/bin/sh\necho $# > '" + started + ".new'; mv '" + started +
                                                  ".new' '" + started + "'\n");
    ::chmod((install + "/QBStarter").c_str(), 0755);
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", install);
    WriteRunStarter(1);
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    offline.frame.SignOff();
    EXPECT_EQ(pal::RunMessageLoop(), 0);
    EXPECT_FALSE(offline.app.Launcher().Started()) << "started before the program's end";
    offline.app.ExitInstance();
    EXPECT_TRUE(offline.app.Launcher().Started());
    EXPECT_TRUE(paltest::PumpUntil([&] { return std::filesystem::exists(started); }, 30s));
    EXPECT_EQ(qbtest::ReadFile(started), "0\n");  // no switches
    EXPECT_FALSE(TakeRunStarter());
}

// The sign-off while a dialog that a command of the frame runs is up (the close came from the window
// manager over it): the dialog's loop ends, so that the command returns, the frame is destroyed
// behind it and the quit goes on to the loop around them. Destroyed under its own command, the
// frame waits for that command to return.
TEST(MainFrame, TheSignOffEndsADialogLoopStillRunningInAFrameCommand) {
    paltest::GuiApp();
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    bool gave_up = false;
    // Left running, the dialog is ended here, so that the test reports it instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        gave_up = true;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<pal::CDialog*>(top);
                dialog != nullptr && dialog->IsWindowVisible())
                dialog->EndDialog(pal::IDCANCEL);
    });
    guard.start(60000);
    QTimer::singleShot(0, [&] { frame.SignOff(); });
    frame.SendMessage(pal::WM_COMMAND, 57664, 0);  // the about box, run by the frame's command
    guard.stop();
    EXPECT_TRUE(frame.SignedOff());
    EXPECT_FALSE(gave_up) << "the sign-off left the dialog's loop running";
    EXPECT_EQ(frame.m_hWnd, pal::HWND{0}) << "the frame was not destroyed";
    // The quit goes on to the loop around the dialog: here the test's own, which it ends.
    if (!gave_up) {
        EXPECT_EQ(pal::RunMessageLoop(), 0);
    }
}

TEST(MainFrame, TheExportSinkOutlivesNoFrameAndStaffMachinesLockWhenIdle) {
    paltest::GuiApp();
    const std::string folder = qbtest::MakeTempSubdir("frame_services");
    std::filesystem::create_directories(folder + "/User");
    zodori::SetProgramFolder(folder);
    qbtest::WriteFile(folder + "/User/zoDori.ini", "[MAIN]\nScreenSaverTime=1\n");
    // A request names the screen of its window in the session header (0 here: no screen).
    const auto header_after_request = [] {
        char header[WEX_SESSION_HEADER_LEN] = "75000";
        WexRqNgi(0, "jxots.layout", "x", 1, 0, 20, header, 1, 0);
        return std::string(header, 5);
    };
    {
        CPimApp app("");
        Boxes boxes;
        pal::VirtualTime time;
        auto frame = std::make_unique<CMainFrame>(&app);
        frame->m_bTransferSettings = false;
        ASSERT_TRUE(frame->LoadFrame());
        frame->SendMessage(WM_AFTER_CREATE);
        EXPECT_EQ(header_after_request(), "00000");

        // Not staff: SC_SCREENSAVE does nothing.
        frame->SendMessage(pal::WM_SYSCOMMAND, SC_SCREENSAVE);
        EXPECT_FALSE(frame->ScreenLocked());
        frame->m_bStaff = true;
        frame->StartIdleLock(1);
        EXPECT_TRUE(frame->IdleLockActive());
        time.Advance(59000);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(frame.get(), &key);  // input starts the minute again
        time.Advance(59000);
        EXPECT_FALSE(frame->ScreenLocked());
        time.Advance(1000);
        EXPECT_TRUE(frame->ScreenLocked());
        frame->StartIdleLock(0);
        EXPECT_FALSE(frame->IdleLockActive());
        frame.reset();
        // The request library still holds the sink; with the frame gone it answers 0.
        EXPECT_EQ(header_after_request(), "00000");
    }
    zodori::SetProgramFolder("");
}

// The tray icon's right click opens a menu in the theme's colours, each theme's own: the
// background and gutter of role 1, and under the pointer the selection of role 10 inside its
// border of role 16. Escape closes it without a choice, and no menu stays.
TEST(MainFrame, TheTrayMenuTakesTheThemesColours) {
    paltest::GuiApp();
    const KeptTheme kept;
    ASSERT_NE(kept.pref, nullptr);
    jxcfg::IPreference* pref = kept.pref;
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    ASSERT_TRUE(offline.Show());
    for (int shown : {0, 1}) {
        SCOPED_TRACE(shown);
        pref->SetColorTheme(shown);
        const pal::COLORREF back = zelGetColor2(1, 0), select = zelGetColor2(10, 0),
                            border = zelGetColor2(16, 0);
        // The selection stands out from the background. (The classic look's selection is its
        // border's colour, the dark look's the menu's usual one: each look shows one of them
        // apart from the menu's own defaults.)
        ASSERT_NE(back, select);
        QImage plain, hovered;
        bool done = false;
        // The menu runs its own loop inside the frame's handling of the message: a timer, polling
        // from inside that loop, looks at the shown menu and closes it.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (pal::GetTrackedMenuWindow() == 0) return;
            poll.stop();
            pal::CWnd* menu = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
            const auto end = qScopeGuard([&] {
                QTest::keyClick(menu, Qt::Key_Escape);
                done = true;
            });
            plain = paltest::Grab(*menu);
            // Onto the frame first: the pointer may stand where the last round's move left it.
            paltest::MouseMove(*menu, pal::POINT{1, 1});
            paltest::MouseMove(*menu, pal::POINT{plain.width() / 2, plain.height() / 2});
            paltest::WaitUntil([&] {
                hovered = paltest::Grab(*menu);
                return hovered != plain;
            });
        });
        poll.start();
        frame.PostMessage(WM_TRAYICON, 0, 0x0205);
        ASSERT_TRUE(paltest::WaitUntil([&] { return done && pal::GetTrackedMenuWindow() == 0; }, 30000));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const auto* wnd = dynamic_cast<pal::CWnd*>(top);
            EXPECT_FALSE(wnd != nullptr && top->isVisible() && wnd->GetClassName() == "#32768");
        }
        ASSERT_FALSE(plain.isNull());
        ASSERT_FALSE(hovered.isNull());
        paltest::SaveScreenshot(plain, "qbmain_tray_menu_" + std::to_string(shown));
        paltest::SaveScreenshot(hovered, "qbmain_tray_menu_hovered_" + std::to_string(shown));
        // The menu is as large as its one item measures itself, inside its 3-pixel frame.
        zelcontrol::IMenuEx* same = zelCreateMenu();
        ASSERT_NE(same, nullptr);
        ASSERT_TRUE(same->GetMenu()->CreatePopupMenu());
        same->AppendItem("Sorvenna Trade System Close", pal::MF_STRING, 10);
        pal::MENUITEMINFO info;
        info.fMask = pal::MIIM_DATA;
        ASSERT_TRUE(same->GetMenu()->GetMenuItemInfo(0, &info, pal::TRUE));
        pal::MEASUREITEMSTRUCT mis;
        mis.CtlType = pal::ODT_MENU;
        mis.itemID = 10;
        mis.itemData = info.dwItemData;
        same->GetMenu()->MeasureItem(&mis);
        EXPECT_EQ(plain.size(),
                  QSize(static_cast<int>(mis.itemWidth) + 2 * 3, static_cast<int>(mis.itemHeight) + 2 * 3));
        same->Destroy();
        same->GetUnknown()->Release();
        // The one item fills the menu inside its frame; its right end has no text.
        const int right = plain.width() - 3 - 4, middle = plain.height() / 2;
        EXPECT_EQ(paltest::PixelAt(plain, right, middle), back);
        EXPECT_EQ(paltest::PixelAt(plain, 3 + 2, middle), back);  // the gutter
        EXPECT_EQ(paltest::PixelAt(hovered, right, middle), select);
        EXPECT_EQ(paltest::PixelAt(hovered, 3, middle), border);
        EXPECT_EQ(paltest::PixelAt(hovered, plain.width() - 4, middle), border);
    }
}

// The notification area is given the program's icon (7099): without a picture it shows nothing.
TEST(MainFrame, TheTrayIconShowsTheProgramsIcon) {
    paltest::GuiApp();
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    ASSERT_TRUE(offline.Show());
    const QImage shown = offline.frame.Tray().Picture();
    const QImage program = pal::QImageOfIcon(pal::LoadIcon(pal::Resources::ModuleHandle("QBMain"), 7099));
    ASSERT_FALSE(program.isNull());
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, program);
}

// The caption's title is written in the theme's bold content font (kind 3), white on the
// caption's green: the grab's title matches the title drawn in that font, and not the one drawn
// in the regular content font (kind 4).
TEST(MainFrame, TheCaptionTitleIsWrittenInTheBoldContentFont) {
    paltest::GuiApp();
    OfflineFrame offline;
    ASSERT_TRUE(offline.loaded);
    CMainFrame& frame = offline.frame;
    ASSERT_TRUE(offline.Show());
    const QImage shot = paltest::Grab(frame);
    const int border = 4, caption = 12 + pal::GetSystemMetrics(pal::SM_CYCAPTION);
    const pal::RECT title{border + 8, border, shot.width() - 60, caption};
    const QRect area(title.left, title.top, title.right - title.left, title.bottom - title.top);
    const auto written = [&](int kind) {
        paltest::ImageDC dc(shot.width(), caption, pal::RGB(34, 177, 76));
        dc.SetBkMode(pal::TRANSPARENT);
        dc.SetTextColor(pal::RGB(255, 255, 255));
        dc.SelectObject(pal::CFont::FromHandle(zelGetFont(kind)));
        pal::RECT r = title;
        dc.DrawText("SORVENNA - Develoment", &r, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
        return dc.Image().copy(area);
    };
    const QImage bold = written(3), regular = written(4);
    ASSERT_NE(bold, regular);
    paltest::SaveScreenshot(shot.copy(area), "qbmain_caption_title");
    EXPECT_TRUE(shot.copy(area) == bold);
    EXPECT_FALSE(shot.copy(area) == regular);
}

// A window that notes when a posted message has reached it.
class PostMark : public paltest::HostWindow {
public:
    static constexpr pal::UINT kMark = pal::WM_USER + 77;
    bool seen = false;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message != kMark) return paltest::HostWindow::WindowProc(message, wParam, lParam);
        seen = true;
        return 0;
    }
};

// The PC client tells a lost link and then, when its server has ended, the server's end as
// well: the second notice arrives while the question of the first is open. The user is asked
// once, and that answer alone decides whether the launcher starts again.
TEST(LostConnection, TheSecondNoticeOfOneLossDoesNotAskAgain) {
    paltest::GuiApp();
    const pal::UINT disconnect = pal::RegisterWindowMessage("DISCONNECT_TCPMSG");
    const pal::UINT server_kill = pal::RegisterWindowMessage("MSG_WEXSERVERKILL");
    struct Case {
        pal::UINT first, second;
        int answer, restart;
    };
    for (const Case& c :
         {Case{disconnect, server_kill, pal::IDNO, 0}, Case{disconnect, server_kill, pal::IDYES, 1},
          Case{server_kill, disconnect, pal::IDNO, 0}}) {
        SCOPED_TRACE(testing::Message() << (c.first == disconnect ? "link, then server" : "server, then link")
                                        << " answered " << (c.answer == pal::IDYES ? "yes" : "no"));
        PostMark marker;
        int questions = 0;
        pal::HWND frame_window = 0;
        CPimApp app{""};  // installs the program's own boxes: the hook below is set after it
        // Every other box (no PC server behind this frame) is answered OK.
        const auto previous =
            pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
                if (text.find("Disconneted from the Server") == std::string_view::npos) return pal::IDOK;
                if (++questions == 1) {
                    // The question's own loop runs while the user reads it: the second notice comes.
                    pal::PostMessage(frame_window, c.second, 1, 0);
                    pal::PostMessage(marker.m_hWnd, PostMark::kMark, 0, 0);
                    paltest::WaitUntil([&] { return marker.seen; }, 30000);
                }
                return c.answer;
            });
        const auto restore = qScopeGuard([&] { pal::SetMessageBoxHook(previous); });
        CMainFrame frame{&app};
        frame.m_bTransferSettings = false;
        ASSERT_TRUE(frame.LoadFrame());
        frame_window = frame.m_hWnd;
        frame.SendMessage(c.first, 0, 0);
        EXPECT_TRUE(marker.seen);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(frame.m_bConnectionLost, 1);
        EXPECT_EQ(app.RestartMode(), c.restart);
        // A notice after the answer, before the frame has closed, asks nothing either.
        frame.SendMessage(c.second, 0, 0);
        EXPECT_EQ(questions, 1);
    }
}

// The change of sign-on's edits paint their colour sets: the background of the normal, the
// focused and the disabled set, the frame in the same set; the text in the set's colour.
TEST(WindowControls, TheEditsPaintTheirColourSets) {
    paltest::GuiApp();
    const auto text_pixels = [](const QImage& shot, pal::COLORREF text) {
        int n = 0;
        for (int y = 1; y < shot.height() - 1; ++y)
            for (int x = 1; x < shot.width() - 1; ++x)
                n += paltest::PixelAt(shot, x, y) == text ? 1 : 0;
        return n;
    };
    CReconnectDlg dialog;
    ASSERT_TRUE(dialog.CreateDlg(nullptr));
    ASSERT_TRUE(paltest::ShowAndExpose(dialog));
    dialog.SetActiveWindow();
    auto* id = dialog.GetDlgItem(CReconnectDlg::IDC_ID);
    auto* pw = dialog.GetDlgItem(CReconnectDlg::IDC_PW);
    auto* accpw = dialog.GetDlgItem(CReconnectDlg::IDC_ACCPW);
    ASSERT_NE(accpw, nullptr);
    id->SetWindowText("WWWW");
    pw->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == pw; }));
    struct Case {
        const char* name;
        pal::CWnd* edit;
        pal::COLORREF back, frame;
    };
    for (const Case& c : {Case{"normal", id, 0xF1EFEB, 0xC6BDB5}, Case{"focused", pw, 0xEDEAE6, 0x675340},
                          Case{"disabled", accpw, 0xC5C1BA, 0xC6BDB5}}) {
        SCOPED_TRACE(c.name);
        c.edit->Invalidate();
        const QImage shot = paltest::Grab(*c.edit);
        EXPECT_EQ(paltest::PixelAt(shot, 3, 3), c.back);
        EXPECT_EQ(paltest::PixelAt(shot, shot.width() - 4, shot.height() - 4), c.back);
        EXPECT_EQ(paltest::PixelAt(shot, 0, shot.height() / 2), c.frame);
    }
    EXPECT_GT(text_pixels(paltest::Grab(*id), 0x141414), 10);

    // The text of each set, in a field of the same sets with a font whose strokes are solid.
    paltest::HostWindow host(300, 120);
    pal::CFont font;
    font.CreateFont(-26, 0, 0, 0, pal::FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Sans Serif");
    ncEdit2 edit, other;
    ASSERT_TRUE(edit.Create(pal::WS_TABSTOP, {10, 10, 200, 50}, &host, 1, {9, 9, 9, 8}));
    ASSERT_TRUE(other.Create(pal::WS_TABSTOP, {10, 60, 200, 100}, &host, 2, {9, 9, 9, 8}));
    edit.SetFont(&font, pal::FALSE);
    edit.SetColors({0x141414, 0xF1EFEB, 0xC6BDB5}, {0x000000, 0xEDEAE6, 0x675340},
                   {0x838383, 0xC5C1BA, 0xC6BDB5});
    edit.SetWindowText("WWW");
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    other.SetFocus();
    EXPECT_GT(text_pixels(paltest::Grab(edit), 0x141414), 10);
    edit.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }));
    EXPECT_GT(text_pixels(paltest::Grab(edit), 0x000000), 10);
    other.SetFocus();
    edit.EnableWindow(pal::FALSE);
    EXPECT_GT(text_pixels(paltest::Grab(edit), 0x838383), 10);
}

// The drawn button's outer corner pixels take its corner colours (white), inside a frame of
// 0x646464, and its text is drawn in the window's font.
TEST(WindowControls, ADrawnButtonsCornersAndFont) {
    paltest::GuiApp();
    paltest::HostWindow host;
    ncButton small, large;
    ASSERT_TRUE(small.Create("OK", {10, 10, 130, 50}, &host, 5));
    ASSERT_TRUE(large.Create("OK", {10, 60, 130, 100}, &host, 6));
    pal::CFont font;
    font.CreateFont(-28, 0, 0, 0, pal::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans Serif");
    large.SetFont(&font, pal::TRUE);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    const QImage shot = paltest::Grab(small);
    const int w = shot.width(), h = shot.height();
    for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(paltest::PixelAt(shot, x, y), pal::COLORREF(0xFFFFFF)) << x << "," << y;
    EXPECT_EQ(paltest::PixelAt(shot, w / 2, 0), pal::RGB(0x64, 0x64, 0x64));
    EXPECT_EQ(paltest::PixelAt(shot, 1, 1), pal::RGB(0x9C, 0x9C, 0x9C));
    const auto text_height = [](const QImage& image) {
        int top = image.height(), bottom = -1;
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                if (paltest::PixelAt(image, x, y) == pal::RGB(0x32, 0x32, 0x32)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top + 1;
    };
    EXPECT_GE(text_height(paltest::Grab(large)), text_height(shot) + 8);
}

// The message box's drawn buttons (white face, no pictures) keep their dark text whatever the
// picture colours say, greyed when disabled.
TEST(WindowControls, ADrawnButtonsTextIsDarkOrGreyed) {
    paltest::GuiApp();
    struct Case {
        bool enabled;
        pal::COLORREF ink;
    };
    for (const Case& c : {Case{true, pal::RGB(0x32, 0x32, 0x32)}, Case{false, pal::RGB(0x96, 0x9E, 0xA8)}}) {
        SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
        paltest::HostWindow host;
        ncButton button;
        ASSERT_TRUE(button.Create("CANCEL", {10, 10, 130, 40}, &host, 5));
        button.SetColors(0xFFFFFFFF, 0xFF1497F5);  // the colours of a picture button
        button.EnableWindow(c.enabled ? pal::TRUE : pal::FALSE);
        ASSERT_TRUE(paltest::ShowAndExpose(host));
        const QImage shot = paltest::Grab(button);
        int ink = 0, other_grey = 0;
        for (int y = 3; y < shot.height() - 3; ++y)
            for (int x = 3; x < shot.width() - 3; ++x) {
                const pal::COLORREF px = paltest::PixelAt(shot, x, y);
                ink += px == c.ink ? 1 : 0;
                other_grey += px == pal::RGB(0x99, 0x99, 0x99) ? 1 : 0;
            }
        EXPECT_GT(ink, 10);
        EXPECT_EQ(other_grey, 0);
    }
}

}  // namespace
