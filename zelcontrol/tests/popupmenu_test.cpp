// The context menu of linked screens: records and groups, a show driven by the keyboard with
// the choice returned and forwarded, records kept without one-shot, the delayed print on
// virtual time, the user's view of the screen menu, and the link files of a test installation
// opening a linked screen through the facility.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../controls/popupmenu.h"
#include "pal/com/class_registry.h"
#include "pal/message.h"
#include "pal/timer.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "zctest.h"
#include "zelcore_testing.h"
#include "zodori.h"

using zelcontrol::CPopupMenuEx;

namespace {

class Owner : public paltest::HostWindow {
public:
    Owner() : HostWindow(200, 150) {}
    std::vector<pal::WPARAM> commands;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_COMMAND) commands.push_back(wParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class Facility : public zctest::TestFacility {
public:
    struct Opened {
        pal::HWND sender;
        int screen, apply, instance;
    };
    std::vector<Opened> opened;
    std::vector<pal::HWND> printed;
    std::vector<std::string> watch;
    pal::HWND LT_InvokeScreen(pal::HWND sender, int screen, int apply, int instance) override {
        opened.push_back({sender, screen, apply, instance});
        return 0;
    }
    bool PrintOut(pal::HWND wnd) override {
        printed.push_back(wnd);
        return true;
    }
    bool InvokePortfolioGroupDlg(const char* code) override {
        watch.push_back(code);
        return true;
    }
};

struct FacilityScope {
    Facility facility;
    zelcore::IZelFacility* previous;
    FacilityScope() : previous(SetZelFacility(&facility)) {}
    ~FacilityScope() { SetZelFacility(previous); }
};

// Shows the menu and, once it is open, presses Down `downs` times and then Enter (or Esc when
// `downs` is negative). The invisible "@" item is never selected: one Down selects the first
// item the user sees.
int Show(zelcontrol::IGlobalPopupMenu* menu, Owner& owner, int downs, int one_shot = 1) {
    QTimer::singleShot(0, [downs] {
        if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; })) return;
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        if (downs < 0) {
            QTest::keyClick(wnd, Qt::Key_Escape);
            return;
        }
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
    return menu->TrackPopup(20, 20, &owner, 0, one_shot);
}

void Pump() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
    CPopupMenuEx menu_;
};

std::vector<int> Ids(const CPopupMenuEx& menu) {
    std::vector<int> ids;
    for (const auto& r : menu.Records())
        ids.push_back(r->id);
    return ids;
}

TEST_F(PopupMenu, RecordsGroupsChecksAndRemoval) {
    menu_.AddStandardItems(10, 0, "ignored");
    EXPECT_EQ(Ids(menu_), (std::vector<int>{30104, 0, 30107, 30108, 0, 30110}));
    EXPECT_STREQ(menu_.Records()[0]->text, "Export to Excel");
    EXPECT_STREQ(menu_.Records()[0]->text2, "");
    menu_.AddStandardItems(15, 0, "005930");
    EXPECT_STREQ(menu_.Records().back()->text2, "005930");
    menu_.AddStandardItems(14, 0, "");  // nothing
    EXPECT_EQ(menu_.GetItemCount(), 7);
    // Two commands with one id: both stay, the later one is the one in the map.
    menu_.AddPopupItem(500, "More", 0);
    menu_.AddCommandItem(77, "first", 500, 0);
    menu_.AddCommandItem(77, "second", 0, 0);
    EXPECT_TRUE(menu_.HasItem(77));
    EXPECT_EQ(menu_.SetItemCheck(77, 1), 1);
    EXPECT_EQ(menu_.Records()[8]->checked, 0);
    EXPECT_EQ(menu_.Records()[9]->checked, 1);
    EXPECT_EQ(menu_.SetItemCheck(78, 1), 0);
    EXPECT_EQ(menu_.RemoveItem(77), 1);
    EXPECT_FALSE(menu_.HasItem(77));
    EXPECT_EQ(menu_.GetItemCount(), 8);
    // Removing the submenu entry removes it and its children.
    menu_.AddCommandItem(78, "child", 500, 0);
    EXPECT_EQ(menu_.RemoveItem(500), 1);
    EXPECT_EQ(menu_.GetItemCount(), 7);
    EXPECT_EQ(menu_.RemoveItem(500), 0);
    // Text fields are cut to their size.
    menu_.AddStandardItems(8, 0, "0123456789012345678901234");
    EXPECT_STREQ(menu_.Records().back()->text2, "01234567890123456789");
    // Without a registered spreadsheet program, "Save as Excel" leads the export group.
    menu_.ResetTarget();
    menu_.AddTargetItems(23, 0, "", 0);
    pal::CLSID clsid{};
    const bool excel = pal::SUCCEEDED(pal::CLSIDFromProgID("Excel.Application", &clsid));
    EXPECT_EQ(Ids(menu_), excel ? (std::vector<int>{40104, 40105, 40106}) : (std::vector<int>{40105, 40106}));
    // Reset with one-shot set empties everything.
    menu_.ResetTarget();
    EXPECT_EQ(menu_.GetItemCount(), 0);
}

TEST_F(PopupMenu, ChoicesAreReturnedAndClipboardOnesPosted) {
    Owner owner;
    // Only the invisible item: dismissing returns 0.
    EXPECT_EQ(Show(&menu_, owner, -1), 0);
    // "Copy" of group 2 is returned and posted to the owner.
    menu_.AddSeparator(0);  // a leading separator still shows
    menu_.AddClipboardItems(2, 0);
    EXPECT_EQ(Show(&menu_, owner, 1), zelcontrol::kCmdCopy);
    EXPECT_EQ(menu_.GetItemCount(), 0);
    Pump();
    EXPECT_EQ(owner.commands, (std::vector<pal::WPARAM>{30101}));
    // "Copy" of group 12 is only returned.
    menu_.AddStandardItems(12, 0, "");
    EXPECT_EQ(Show(&menu_, owner, 1), zelcontrol::kCmdCopy);
    Pump();
    EXPECT_EQ(owner.commands.size(), 1u);
    // Without one-shot the records stay for the next show, and a forwarded command is sent.
    menu_.AddCommandItem(9001, "Mine", 0, 1);
    menu_.AddClipboardItems(3, 0);
    EXPECT_EQ(Show(&menu_, owner, 1, 0), 9001);
    EXPECT_EQ(menu_.GetItemCount(), 2);
    EXPECT_EQ(Show(&menu_, owner, 2, 0), zelcontrol::kCmdCopy);
    EXPECT_EQ(owner.commands, (std::vector<pal::WPARAM>{30101, 30101}));
    // A show with one-shot clears them.
    EXPECT_EQ(Show(&menu_, owner, -1, 1), 0);
    EXPECT_EQ(menu_.GetItemCount(), 0);
    // A destroyed owner shows nothing.
    Owner gone;
    gone.DestroyWindow();
    EXPECT_EQ(menu_.TrackPopup(0, 0, &gone, 0, 1), 0);
}

// A forwarded command without one-shot is sent to the owner, whose handler may free the menu (a
// control ending with its screen): nothing of the menu is touched after that. The menu lives in
// storage of the test's own, overwritten once freed as a new object would, so that a use shows.
TEST_F(PopupMenu, AMenuFreedByTheOwnersHandlerOfItsCommandIsNotTouchedAfterIt) {
    alignas(CPopupMenuEx) static unsigned char storage[sizeof(CPopupMenuEx)];
    class FreeingOwner : public Owner {
    public:
        CPopupMenuEx* menu = new (storage) CPopupMenuEx;
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == pal::WM_COMMAND && menu != nullptr) {
                menu->~CPopupMenuEx();
                std::memset(storage, 0xA5, sizeof storage);
                menu = nullptr;
            }
            return Owner::WindowProc(message, wParam, lParam);
        }
    } owner;
    CPopupMenuEx* menu = owner.menu;
    menu->AddClipboardItems(3, 0);  // "Copy" of group 3: forwarded
    EXPECT_EQ(Show(menu, owner, 1, 0), zelcontrol::kCmdCopy);
    EXPECT_EQ(owner.menu, nullptr);
    EXPECT_EQ(owner.commands, (std::vector<pal::WPARAM>{zelcontrol::kCmdCopy}));
}

TEST_F(PopupMenu, WatchListChoiceOpensTheDialogAndIsNotForwarded) {
    FacilityScope scope;
    Owner owner;
    menu_.AddTargetItems(21, 0, "005930", owner.m_hWnd);
    EXPECT_EQ(Show(&menu_, owner, 1), zelcontrol::kCmdTargetWatch);
    Pump();
    EXPECT_EQ(scope.facility.watch, (std::vector<std::string>{"005930"}));
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PopupMenu, StockMemoOpensTheCodesMemoAndIsNotForwarded) {
    struct Call {
        int mode;
        std::string code;
        pal::HWND owner;
        int x, y, cx, cy;
    };
    std::vector<Call> calls;
    menu_.SetStockMemoOpener(
        [&calls](int mode, const char* code, pal::HWND owner, int x, int y, int cx, int cy) {
            calls.push_back({mode, code, owner, x, y, cx, cy});
            return pal::HWND{0};
        });
    Owner owner;
    menu_.AddStandardItems(15, 0, "005930");
    EXPECT_EQ(Show(&menu_, owner, 1), zelcontrol::kCmdStockMemo);
    Pump();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, 1);
    EXPECT_EQ(calls[0].code, "005930");
    EXPECT_EQ(calls[0].owner, owner.m_hWnd);
    EXPECT_EQ(calls[0].x + calls[0].y + calls[0].cx + calls[0].cy, -4);
    EXPECT_TRUE(owner.commands.empty());
    // A choice handed to OnMenuCommand (a caller's own show) only drops the records.
    menu_.AddStandardItems(15, 0, "000660");
    ASSERT_NE(menu_.BuildMenu(), nullptr);
    EXPECT_EQ(menu_.OnMenuCommand(zelcontrol::kCmdStockMemo), 1);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(menu_.GetItemCount(), 0);
}

TEST_F(PopupMenu, PrintThisScreenshotPrintsOnceASecondLaterOnTheUiThread) {
    FacilityScope scope;
    Owner owner;
    pal::VirtualTime time;
    CPopupMenuEx menu;
    // Two screens, each with a control; the choice on the second comes later.
    paltest::HostWindow screen_a(100, 100), screen_b(100, 100);
    for (paltest::HostWindow* s : {&screen_a, &screen_b}) {
        const HTBI tbi = tbi_MakeTBI();
        tbi_SetHwnd(tbi, s->m_hWnd, 0);
        tbi_SetTBIType(tbi, 0x21, 1);
    }
    menu.AddTargetItems(22, 0, "", screen_a.m_hWnd);
    EXPECT_EQ(Show(&menu, owner, 1), zelcontrol::kCmdPrintScreenshot);
    time.Advance(500);
    menu.AddTargetItems(22, 0, "", screen_b.m_hWnd);
    EXPECT_EQ(Show(&menu, owner, 1), zelcontrol::kCmdPrintScreenshot);
    Pump();
    EXPECT_TRUE(scope.facility.printed.empty());  // not before the second is up
    time.Advance(499);
    Pump();
    EXPECT_TRUE(scope.facility.printed.empty());
    time.Advance(1);
    ASSERT_TRUE(paltest::WaitUntil([&] { return !scope.facility.printed.empty(); }));
    EXPECT_EQ(scope.facility.printed, (std::vector<pal::HWND>{screen_b.m_hWnd}));
    time.Advance(5000);
    Pump();
    EXPECT_EQ(scope.facility.printed.size(), 1u);
    EXPECT_FALSE(menu.IsPrintPending());
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PopupMenu, EntryVisibilityByLevelAndGrade) {
    auto entry = [](const char* access, int cls = 0) {
        ScreenMenuEntry e;
        e.access = access;
        e.screen_class = cls;
        return e;
    };
    struct Case {
        const char* access;
        int cls, level;
        char grade, server;
        bool visible;
    } cases[] = {
        {"0XYZ", 0, 0, ' ', ' ', true},   {"CXYZ", 0, 0, '@', ' ', true},  {"CXY", 0, 4, '@', ' ', false},
        {"CXYZ9", 0, 4, '@', ' ', false}, {"CXYZ", 0, 0, 'X', ' ', false}, {"C0YZ", 0, 1, 'Q', ' ', true},
        {"CXYZ", 0, 1, 'Y', ' ', true},   {"CXYZ", 0, 1, 'Q', ' ', false}, {"CXYZ", 82, 1, 'Q', 'T', true},
        {"CXYZ", 82, 1, 'Q', ' ', false}, {"CXYZ", 0, 2, 'Q', ' ', true},  {"EXYZ", 0, 2, 'X', ' ', false},
        {"EXYZ", 0, 3, 'X', ' ', true},   {"EXYZ", 0, 3, 'Q', ' ', false}, {"ZZZZ", 0, 4, 'Q', ' ', true},
        {"AXIZ", 0, 5, 'Q', ' ', true},   {"AXBZ", 0, 5, 'Q', ' ', false}, {"AXBZ", 0, 6, 'Q', ' ', true},
        {"AXYZ", 0, 7, 'Q', ' ', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPopupMenuEx::IsEntryVisible(entry(c.access, c.cls), c.level, c.grade, c.server), c.visible)
            << c.access << " level " << c.level << " grade " << c.grade;
    EXPECT_EQ(CPopupMenuEx::ScreenNumberText(7), "0007");
    EXPECT_EQ(CPopupMenuEx::ScreenNumberText(10000), "10000");
    EXPECT_EQ(CPopupMenuEx::ScreenNumberText(12345), "12345");
    EXPECT_EQ(CPopupMenuEx::ScreenNumberText(100000), "100000");
}

ScreenMenuEntry Group(int number, const char* access, std::vector<std::pair<int, std::string>> screens) {
    ScreenMenuEntry g;
    g.number = number;
    g.access = access;
    g.children = std::make_shared<std::vector<ScreenMenuEntry>>();
    for (auto& [n, title] : screens) {
        ScreenMenuEntry s;
        s.number = n;
        s.title = title;
        g.children->push_back(s);
    }
    return g;
}

TEST_F(PopupMenu, LinkedScreensFromTheInstallationOpenThroughTheFacility) {
    if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
            qbtest::WriteFile(
                root.Trade() + "/System/CommonMenuInfo.ini",
                "[SYMBOL_LINK_SCREEN]\r\nSUB_MENU=30,10,20\r\n30=1001\r\n10=1001,7,1002,9999\r\n"
                "20=2001\r\n[ALL_LINK_SCREEN]\r\nSUB_MENU=20\r\n20=2001\r\n");
            qbtest::WriteFile(root.Trade() + "/System/Syslink.INI",
                              "[Link]\r\nMULTICODE=1001,,2001\r\n0007=1001,,0,1002\r\n12345=5\r\n");
            qbtest::WriteFile(root.Trade() + "/User/0007.ltf", "// mine\r\n  1004 \r\n\r\n/2222\r\nabc\r\n");
        }))
        return;
    FacilityScope scope;
    zodori::SetScreenMenu({Group(10, "0000", {{1001, "Current price"}, {7, "Self"}, {1002, "Chart"}}),
                           Group(20, "0000", {{2001, "Buy"}}), Group(30, "000", {{1001, "Hidden"}})});
    Owner owner;
    zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu();
    EXPECT_EQ(menu, zelGetGlobalPopupMenu());
    menu->ResetTarget();
    menu->SetTargetInfo(owner.m_hWnd, 7, "005930", 1, 0, 0);
    auto* ex = static_cast<CPopupMenuEx*>(menu);
    // Group 30 is not visible (3-character access): a separator still precedes group 10; the
    // screen itself (7) and screens outside the group (9999) are left out.
    std::vector<std::string> shown;
    for (const auto& r : ex->Records())
        shown.push_back(r->id == 0 ? "-" : std::to_string(r->id) + " " + r->text + " " + r->text2);
    EXPECT_EQ(shown, (std::vector<std::string>{"-", "44001 Current price 005930", "44002 Chart 005930", "-",
                                               "45001 Buy 005930", "40101 Add to Watchlist 005930", "-"}));
    // Choosing "Chart" sets global code 0 and opens screen 1002 for the owner.
    vdd_GetIGlobal()->SetGlobalCode(1, "old");
    EXPECT_EQ(Show(menu, owner, 2), 44002);
    ASSERT_EQ(scope.facility.opened.size(), 1u);
    EXPECT_EQ(scope.facility.opened[0].sender, owner.m_hWnd);
    EXPECT_EQ(scope.facility.opened[0].screen, 1002);
    EXPECT_EQ(scope.facility.opened[0].apply, 1);
    std::string code;
    vdd_GetIGlobal()->GetGlobalCode(0, code);
    EXPECT_EQ(code, "005930");
    vdd_GetIGlobal()->GetGlobalCode(1, code);
    EXPECT_EQ(code, "");  // cleared first
    Pump();
    EXPECT_TRUE(owner.commands.empty());
    // A linked-screen command handed to OnMenuCommand (a screen's WM_COMMAND) opens nothing; the
    // records are dropped.
    menu->SetTargetInfo(owner.m_hWnd, 7, "005930", 1, 0, 0);
    ASSERT_NE(menu->BuildMenu(), nullptr);
    EXPECT_EQ(menu->OnMenuCommand(44001), 1);
    EXPECT_EQ(scope.facility.opened.size(), 1u);
    EXPECT_EQ(menu->GetItemCount(), 0);
    // Without the code link the choice is left to the caller.
    menu->SetTargetInfo(owner.m_hWnd, 7, "", 0, 0, 0);
    EXPECT_EQ(Show(menu, owner, 1), 45001);
    EXPECT_EQ(scope.facility.opened.size(), 1u);
    // The lists of the link files.
    std::vector<int> user{1}, system;
    menu->GetLinkScreens(7, user, system);
    EXPECT_EQ(user, (std::vector<int>{1, 1004, 0}));
    EXPECT_EQ(system, (std::vector<int>{1001, 1002}));
    user.clear();
    system.clear();
    menu->GetLinkScreens(12345, user, system);
    EXPECT_TRUE(user.empty());
    EXPECT_EQ(system, (std::vector<int>{5}));
    EXPECT_TRUE(menu->IsMultiCodeScreen(2001));
    EXPECT_FALSE(menu->IsMultiCodeScreen(0));
    EXPECT_FALSE(menu->IsMultiCodeScreen(7));
}

}  // namespace
