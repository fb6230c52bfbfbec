// The stock-code editor offscreen on zeldata's fabricated code tables (60 stocks "A000000".., 10
// ELWs "J000000".., indices "I001".."I010"): the input section's key filter, Enter results and
// step throttle; the auto-search list; the history popup; and the editor window end to end
// through its control object: codes typed, searched and stepped, groups, notices, the history,
// the global code, Tab to the parent and a code dropped on a screen.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../controls/skinbutton.h"
#include "../trading/codeeditor.h"
#include "../trading/codehistorydlg.h"
#include "../trading/codesearch.h"
#include "master_gen.h"
#include "masters_root.h"
#include "pal/controls/dragimage.h"
#include "pal/controls/imagelist.h"
#include "pal/controls/menu.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/resources.h"
#include "pal/timer.h"
#include "paltest/guitest.h"
#include "rolbase/rolbase.h"
#include "tradingdata.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/autosearch.h"
#include "zelcontrol/codeedit.h"
#include "zelcontrol/codeeditor.h"
#include "zelcontrol/codehistorymgr.h"
#include "zelcontrol/codeselect.h"
#include "zelcontrol/editex.h"
#include "zelcontrol/zelcontrol.h"
#include "zelcore_testing.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

// A parent that records the editor's notices: the field's and the list's codes, the editor's
// own code-changed notice (0x659), and the control events of WM_USER+2001.
class Host : public paltest::HostWindow {
public:
    Host() : paltest::HostWindow(400, 200) {}
    std::vector<pal::WPARAM> notices;
    std::vector<pal::LPARAM> values;
    int changed = 0;
    std::vector<int> events;
    pal::LRESULT eventAnswer = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_CEXEDITOR_NOTIFY) {
            if ((wParam >> 16) == CEXEDITOR_CODECHANGED) {
                ++changed;
                order.push_back(0);
            } else {
                notices.push_back(wParam);
                values.push_back(lParam);
            }
            return 0;
        }
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            events.push_back(static_cast<int>(pal::HIWORD(wParam)));
            return eventAnswer;
        }
        if (message == WM_CEXPOPUP_PICKED || message == WM_CEXPOPUP_CLOSED ||
            message == WM_CEXPOPUP_HISTORYCHANGED)
            posted.push_back(message);
        if (message == 0x464) posted.push_back(message);
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<pal::UINT> posted;
    std::vector<int> order;  // 0 the parent, 1 a registered window
};

class Listener : public paltest::HostWindow {
public:
    Listener(Host* host) : paltest::HostWindow(50, 50), host_(host) {}
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_CEXEDITOR_NOTIFY) host_->order.push_back(1);
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
    Host* host_;
};

struct App {
    App() { paltest::GuiApp(); }
};

// The input section alone in a host window.
struct Section {
    App app;
    Host host;
    CCexEditSect sect;
    explicit Section(std::uint32_t options = 0, std::uint32_t sel = 1) {
        EXPECT_TRUE(sect.Create(sel, 0, &host, 0, 0, options));
        sect.edit.codeLength = 7;
        sect.SetFont(pal::HFONT(nullptr), pal::FALSE, 20);
        sect.MoveTo(0, 0, 20, 120);
        sect.edit.typed = 1;
    }
    void Type(const std::string& text) {
        for (char c : text)
            sect.edit.SendMessage(pal::WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    void Key(int vk) { sect.edit.SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(vk), 1); }
    std::string Text() { return sect.edit.GetWindowText(); }
};

// The editor through its control object.
struct Editor {
    App app;
    Host host;
    zelcontrol::IZelCodeEditor* object = nullptr;
    CCexContainer* wnd = nullptr;
    explicit Editor(std::uint64_t style = CCES_STOCK, std::uint32_t options = 0) {
        zelcore::IZelUnknown* unknown = zelCreateObject(531);
        void* main = nullptr;
        EXPECT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
        object = static_cast<zelcontrol::IZelCodeEditor*>(main);
        const pal::RECT rc{10, 10, 160, 32};
        EXPECT_TRUE(object->CreateEx(&rc, host.m_hWnd, 77, style, 0, options, CCEC_ALL));
        wnd = static_cast<CCexContainer*>(object->GetContainer());
        object->SetSectCodeLength(7, 1);
    }
    ~Editor() { object->GetUnknown()->Release(); }
    CCexEdit& Field() { return wnd->Sect().edit; }
    void Enter(const std::string& text) {
        Field().SetWindowText(text.c_str());
        Field().SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    }
    void Notice(pal::WPARAM code, pal::LPARAM value = 0) {
        wnd->SendMessage(WM_CEXEDITOR_NOTIFY, code, value);
    }
    // Tab, with Shift held when `shift`, pressed in `from` as the editor's key filter sees it;
    // true when the filter took the key.
    bool Tab(pal::CWnd& from, bool shift) {
        pal::MSG tab{};
        tab.message = pal::WM_KEYDOWN;
        tab.wParam = pal::VK_TAB;
        tab.hwnd = from.m_hWnd;
        if (shift) QTest::keyPress(&from, Qt::Key_Shift);
        const bool taken = wnd->PreTranslateMessage(&tab) != pal::FALSE;
        if (shift) QTest::keyRelease(&from, Qt::Key_Shift);
        return taken;
    }
    std::string Global() {
        std::string text;
        vdd_GetIGlobal()->GetGlobalCode(0, text);
        return text;
    }
};

// Watch-list groups of the test: group 1 "Tech" with three stocks, group 2 "Banks" empty.
struct WatchLists {
    WatchLists() {
        services.groupList = [](zeldata::TextList& keys, zeldata::TextList& names) {
            keys = {"1", "2"};
            names = {"Tech", "Banks"};
            return 2;
        };
        services.groupItems = [](int group, zeldata::TextList& codes, zeldata::TextList& names) {
            if (group == 1) {
                codes = {"A000003", "A000005", "A000007"};
                names = {"a", "b", "c"};
            }
            return static_cast<int>(codes.size());
        };
        zelcontrol::trading::SetGroupsForTest(&services);
    }
    ~WatchLists() { zelcontrol::trading::SetGroupsForTest(nullptr); }
    zelcontrol::trading::GroupServices services;
};

std::vector<pal::WPARAM> Codes(const Host& host) {
    return host.notices;
}

}  // namespace

TEST(CodeEditSection, KeyFilterAndCompletion) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    Section s;
    s.Type(" \t%");
    EXPECT_EQ(s.Text(), "");
    s.Type("a00000");
    EXPECT_EQ(s.Text(), "a00000");  // shown as typed
    EXPECT_TRUE(s.host.notices.empty());
    s.Type("1");  // completes a known code (upper-cased for the lookup)
    EXPECT_EQ(Codes(s.host), std::vector<pal::WPARAM>{CEN_TEXTCHANGED});
    EXPECT_EQ(s.sect.edit.foundTableId, 80000130);
    s.host.notices.clear();
    s.sect.SetText("");
    s.Type("ZZZZZZZ");
    EXPECT_EQ(Codes(s.host), std::vector<pal::WPARAM>{CEN_NOTCODE});
    // Cutting part of the text empties the field.
    s.sect.edit.SetSel(0, 2);
    s.sect.edit.SendMessage(pal::WM_CUT, 0, 0);
    EXPECT_EQ(s.Text(), "");
}

TEST(CodeEditSection, EnterResultsAndReadOnly) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    struct Case {
        std::uint32_t options;
        const char* text;
        pal::LPARAM result;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{{0, "", CENTER_EMPTY, ""},
                                           {0, "XYZ", CENTER_SEARCHCODE, "XYZ"},
                                           {0x80, "XYZ", CENTER_NEWCODE, "XYZ"},
                                           {0, "a000002", CENTER_CODE, "A000002"}}) {
        SCOPED_TRACE(c.text);
        Section s(c.options);
        s.sect.edit.SetWindowText(c.text);
        s.Key(pal::VK_RETURN);
        ASSERT_EQ(s.host.notices.size(), 1u);
        EXPECT_EQ(s.host.notices[0], CEN_ENTER);
        EXPECT_EQ(s.host.values[0], c.result);
        EXPECT_EQ(s.Text(), c.shown);
    }
    Section ro(0x20);
    EXPECT_NE(ro.sect.edit.GetStyle() & pal::ES_READONLY, 0u);
    EXPECT_FALSE(ro.sect.dropButton->IsWindowEnabled());
    ro.Type("A0");
    for (int vk : {pal::VK_RETURN, pal::VK_SPACE, pal::VK_UP, pal::VK_DOWN})
        ro.Key(vk);
    EXPECT_EQ(ro.Text(), "");
    EXPECT_TRUE(ro.host.notices.empty());
    // Shift+Up sends nothing; casing bits come and go.
    Section s;
    QTest::keyPress(&s.sect.edit, Qt::Key_Shift);
    s.Key(pal::VK_UP);
    QTest::keyRelease(&s.sect.edit, Qt::Key_Shift);
    s.sect.SetCharacterCasing(CCC_UPPER);
    s.sect.SetCharacterCasing(CCC_NORMAL);
    EXPECT_EQ(s.sect.edit.GetStyle() & (pal::ES_UPPERCASE | pal::ES_LOWERCASE), 0u);
}

TEST(CodeEditSection, DownIsThrottledAndLayoutFollowsTheFont) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    pal::VirtualTime time;
    Section s;
    for (int i = 0; i < 5; ++i)
        s.Key(pal::VK_DOWN);  // a fast auto-repeat
    EXPECT_EQ(std::count(s.host.notices.begin(), s.host.notices.end(), CEN_DOWN), 1);
    time.Advance(300);
    s.Key(pal::VK_DOWN);
    s.Key(pal::VK_DOWN);  // more than 249 ms after the first: accepted again
    time.Advance(401);    // the step timer readies the next one
    s.Key(pal::VK_DOWN);
    // Accepted: the first press, the press after 300 ms (the one before it only readied the
    // next), and the press after the step timer ran.
    EXPECT_EQ(std::count(s.host.notices.begin(), s.host.notices.end(), CEN_DOWN), 3);
    // Width 0: the fitted width + 16; the field is centred in a 20-pixel section.
    s.sect.edit.textHeight = 14;
    s.sect.MoveTo(0, 0, 20, 0);
    EXPECT_EQ(s.sect.Width(), s.sect.edit.fittedWidth + 16);
    pal::RECT rc;
    s.sect.edit.GetWindowRect(&rc);
    s.host.ScreenToClient(&rc);
    EXPECT_EQ(rc.top, 3);
}

// The field's "emptied with Backspace or Delete" notice (0x3020 with 0) belongs to those keys:
// a cut that empties the field sends none, whatever was typed before it.
TEST(CodeEditSection, CutSendsNoBackspaceNotice) {
    struct Case {
        const char* what;
        bool backspaceOnEmptyFirst;
    };
    for (const Case& c : {Case{"plain cut", false}, Case{"cut after a Backspace on the empty field", true}}) {
        SCOPED_TRACE(c.what);
        Section s;
        s.sect.edit.autoSearchActive = 1;
        if (c.backspaceOnEmptyFirst) s.sect.edit.SendMessage(pal::WM_CHAR, 8, 1);
        s.sect.SetText("ABC");
        s.host.notices.clear();
        s.host.values.clear();
        s.sect.edit.SendMessage(pal::WM_CUT, 0, 0);
        ASSERT_EQ(s.Text(), "");
        for (std::size_t i = 0; i < s.host.notices.size(); ++i)
            EXPECT_FALSE(s.host.notices[i] == CEN_TEXTCHANGED && s.host.values[i] == 0);
    }
}

TEST(AutoSearchList, MatchesPicksAndTheEscSwitch) {
    App app;
    Host owner;
    CCexListBoxAutoSearch list;
    // A list being made (an editor makes its list a second after it opens, whatever runs then)
    // leaves the Esc switch to whoever turned it off.
    vdd_SetESCKeyEnable(0);
    ASSERT_TRUE(list.Create(&owner, &owner, 1, 0, 0, 0, nullptr));
    EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
    EXPECT_FALSE(list.IsWindowVisible());
    vdd_SetESCKeyEnable(1);
    list.SetWindowPos(nullptr, 100, 100, 120, 200, pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
    std::vector<CexCodeItem> items;
    for (const char* code : {"B12346", "A11111", "B12345", "B12347", "C00001"})
        items.emplace_back(0, code, "n");
    list.SetItems(items);
    QCoreApplication::processEvents();  // the posted rebuild
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetText(0), "A11111");
    EXPECT_TRUE(list.SelectMatch("", "b1234"));
    EXPECT_EQ(list.GetText(list.GetCurSel()), "B12345");
    EXPECT_TRUE(list.SelectMatch("", "b12346"));
    EXPECT_EQ(list.GetText(list.GetCurSel()), "B12346");
    EXPECT_TRUE(list.SelectMatch("C00001", "X"));  // no prefix: the current code
    EXPECT_EQ(list.GetText(list.GetCurSel()), "C00001");
    EXPECT_FALSE(list.SelectMatch("Q", "X"));
    EXPECT_EQ(list.GetCurSel(), 0);

    // Hiding the list switches Esc closing on, whatever it was when the list showed; so does
    // hiding a hidden list.
    vdd_SetESCKeyEnable(0);
    list.Show(pal::SW_SHOWNA);
    EXPECT_EQ(list.Show(pal::SW_SHOWNA), pal::TRUE);  // shown already
    list.Show(0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    vdd_SetESCKeyEnable(0);
    EXPECT_EQ(list.Show(0), pal::TRUE);  // hidden already
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    list.Show(pal::SW_SHOWNA);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
    EXPECT_TRUE(CCexListBoxAutoSearch::HookInstalled());

    // A second list shown takes the filter over; a click on the owner keeps it, elsewhere not.
    CCexListBoxAutoSearch second;
    ASSERT_TRUE(second.Create(&owner, &owner, 1, 0, 0, 0, nullptr));
    second.Show(pal::SW_SHOWNA);
    EXPECT_EQ(CCexListBoxAutoSearch::ServedList(), &second);
    paltest::Click(owner, pal::POINT{5, 5});
    EXPECT_TRUE(second.IsWindowVisible());
    Host other;
    paltest::Click(other, pal::POINT{5, 5});
    EXPECT_FALSE(second.IsWindowVisible());
    EXPECT_FALSE(CCexListBoxAutoSearch::HookInstalled());

    // A double click picks once and hides; the picked code is one of the list's own texts.
    list.Show(pal::SW_SHOWNA);
    paltest::DoubleClick(list, pal::POINT{5, 30});
    EXPECT_FALSE(list.IsWindowVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(owner.notices.begin(), owner.notices.end(), CEN_LISTPICK), 1);
    ASSERT_NE(list.GetPickedCode(), nullptr);
    EXPECT_STREQ(list.GetPickedCode(), "B12345");
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);

    // A destroyed list takes its mouse filter with it.
    second.Show(pal::SW_SHOWNA);
    second.DestroyWindow();
    EXPECT_FALSE(CCexListBoxAutoSearch::HookInstalled());
    EXPECT_EQ(second.GetPickedCode(), nullptr);
    EXPECT_EQ(second.Show(1), pal::FALSE);
}

// Two lists shown at once (two editors of a screen) hide in either order: Esc closes screens
// again afterwards.
TEST(AutoSearchList, EscClosingIsOnAgainAfterTwoListsOverlap) {
    App app;
    Host owner;
    struct Case {
        const char* what;
        bool firstHiddenFirst;
    };
    for (const Case& c : {Case{"hidden in the order shown", true}, Case{"hidden in reverse order", false}}) {
        SCOPED_TRACE(c.what);
        vdd_SetESCKeyEnable(1);
        CCexListBoxAutoSearch first, second;
        ASSERT_TRUE(first.Create(&owner, &owner, 1, 0, 0, 0, nullptr));
        ASSERT_TRUE(second.Create(&owner, &owner, 1, 0, 0, 0, nullptr));
        first.Show(pal::SW_SHOWNA);
        second.Show(pal::SW_SHOWNA);
        EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
        (c.firstHiddenFirst ? first : second).Show(0);
        (c.firstHiddenFirst ? second : first).Show(0);
        EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    }
}

TEST(CodeHistoryPopup, PinsPicksAndCloses) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    App app;
    Host owner;
    ICexCodeHistoryMgr* history = zelGetCodeHistoryMgr();
    history->ClearCodes(7, 0);
    for (const char* code : {"A000001", "A000002", "A000003"})
        history->AddCode(80000130, code, 0);
    history->AddCodePinned(80000130, "A000004", 0, 1);
    auto records = [&] {
        std::vector<CexHistoryEntry*> entries;
        history->GetCodeList(1, &entries);
        std::vector<CexCodeItem> items;
        for (auto* e : entries) {
            CexCodeItem item(0, e->code, e->name);
            item.thirdText = e->pinText;
            items.push_back(item);
        }
        return items;
    };
    CCexHistoryDlg popup;
    ASSERT_TRUE(popup.Create(1, 0, 0, 0, &owner));
    popup.SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(zelGetFont(4)), 0);
    vdd_SetESCKeyEnable(1);
    popup.ShowList(records(), -1, pal::POINT{20, 40});
    ASSERT_TRUE(popup.IsWindowVisible());
    EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
    ASSERT_EQ(popup.items.size(), 4u);
    EXPECT_STREQ(popup.items[0].GetCode(), "A000004");  // pinned first
    // The list reads its texts from the records: code, name and pin text.
    ASSERT_NE(popup.List(), nullptr);
    EXPECT_EQ(popup.List()->GetItemText(0, 0), "A000004");
    EXPECT_EQ(popup.List()->GetItemText(0, 1), popup.items[0].GetName());
    EXPECT_EQ(popup.List()->GetItemText(0, 2), "Static");

    auto choose = [&](int row, int presses) {
        QTimer::singleShot(0, [presses] {
            ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
            pal::CWnd* menu = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
            for (int i = 0; i < presses; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        pal::NMITEMACTIVATE nm;
        nm.hdr.idFrom = 6008;
        nm.hdr.code = pal::NM_RCLICK;
        nm.iItem = row;
        popup.SendMessage(pal::WM_NOTIFY, 6008, reinterpret_cast<pal::LPARAM>(&nm));
    };
    // Pin the first unpinned record: it goes after the pinned ones, drawn bold.
    choose(1, 3);  // delete, delete all, (separator), pin
    EXPECT_STREQ(popup.items[1].GetCode(), "A000003");
    EXPECT_EQ(popup.items[1].thirdText, "Static");
    // Unpin the first: it becomes the first unpinned record.
    choose(0, 3);
    EXPECT_STREQ(popup.items[0].GetCode(), "A000003");
    EXPECT_STREQ(popup.items[1].GetCode(), "A000004");
    EXPECT_EQ(popup.items[1].thirdText, "NonStatic");
    // Delete all answered with Cancel deletes nothing and closes. The question is the program's
    // own box, captioned with the program's name.
    std::vector<std::string> captions;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view, std::string_view caption, pal::UINT) {
        captions.emplace_back(caption);
        return pal::IDCANCEL;
    });
    choose(0, 2);
    pal::SetMessageBoxHook({});
    EXPECT_EQ(captions, std::vector<std::string>{zelGetProductName()});
    EXPECT_FALSE(popup.IsWindowVisible());
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    std::vector<CexHistoryEntry*> left;
    history->GetCodeList(1, &left);
    EXPECT_EQ(left.size(), 4u);
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.posted.back(), WM_CEXPOPUP_CLOSED);

    // A click picks the row.
    popup.ShowList(records(), 2, pal::POINT{20, 40});
    pal::NMITEMACTIVATE click;
    click.hdr.idFrom = 6008;
    click.hdr.code = pal::NM_CLICK;
    click.iItem = 2;
    popup.SendMessage(pal::WM_NOTIFY, 6008, reinterpret_cast<pal::LPARAM>(&click));
    ASSERT_NE(popup.chosenCode, nullptr);
    EXPECT_STREQ(popup.chosenCode, popup.items[2].GetCode());

    // Near the bottom of the screen the popup opens above its owner.
    const int bottom =
        pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    popup.ShowList(records(), 0, pal::POINT{20, bottom - 20});
    pal::RECT rc, ownerRc;
    popup.GetWindowRect(&rc);
    owner.GetWindowRect(&ownerRc);
    EXPECT_EQ(rc.bottom, ownerRc.top);
}

// With "CodeEditor.ini" located and no VECTORED key (the usual case) the popup remembers its
// size, and then it is 179 pixels wide and at least 190 high: on the first show as on the later
// ones, before the user ever drags its frame.
TEST(CodeHistoryPopup, RememberedSizeIsAlways179Wide) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    App app;
    Host owner;
    CCexHistoryDlg popup;
    ASSERT_TRUE(popup.Create(1, 0, 0, 0, &owner));
    popup.SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(zelGetFont(4)), 0);
    ASSERT_EQ(popup.vectored, 0);
    std::vector<CexCodeItem> records;
    for (const char* code : {"A000001", "A000002", "A000003"})
        records.emplace_back(0, code, "n");
    for (const char* show : {"first show", "second show", "third show"}) {
        SCOPED_TRACE(show);
        popup.ShowList(records, 0, pal::POINT{20, 40});
        QCoreApplication::processEvents();
        pal::RECT rc;
        popup.GetWindowRect(&rc);
        EXPECT_EQ(rc.right - rc.left, 179);
        EXPECT_GE(rc.bottom - rc.top, 190);
        popup.OnCancel();
    }
}

TEST(CodeEditor, SetCodeNotifiesKeepsHistoryAndSetsTheGlobalCode) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    Editor e;
    Listener listener(&e.host);
    EXPECT_EQ(e.object->RegisterWindow(listener.m_hWnd), 1);
    EXPECT_EQ(e.object->RegisterWindow(listener.m_hWnd), 0);
    e.wnd->SetCode("A000005", CCEOP_ALL, -1, 0);
    EXPECT_STREQ(e.object->GetCode(), "A000005");
    EXPECT_EQ(e.host.order, (std::vector<int>{0, 1}));  // the parent first
    EXPECT_EQ(e.Global(), "A000005");
    int table = 0;
    EXPECT_STREQ(zelGetCodeHistoryMgr()->GetRecentCode(1, 0, &table), "A000005");
    // An empty code empties the field and tells nobody.
    e.object->SetCode(nullptr, CCEOP_ALL);
    EXPECT_EQ(e.Field().GetWindowText(), "");
    EXPECT_EQ(e.host.changed, 1);
    // Option 0x100: no global code.
    e.object->ModifyControlAttribute(0, 0x100, 0);
    e.wnd->SetCode("A000006", CCEOP_ALL, -1, 0);
    EXPECT_EQ(e.Global(), "A000005");
    // A script's SetCode with the code alone keeps the code in the history too, and tells nobody.
    e.wnd->SetCode("A000007");
    EXPECT_STREQ(e.object->GetCode(), "A000007");
    EXPECT_STREQ(zelGetCodeHistoryMgr()->GetRecentCode(1, 0, &table), "A000007");
    EXPECT_EQ(e.host.changed, 2);
    // The style word's rules: a partly set remove mask clears nothing; all ones replaces.
    e.wnd->ModifyControlStyle(3, 0, 0);
    EXPECT_EQ(e.object->GetEditorStyle(), 1u);
    e.object->ModifyControlStyle(~std::uint64_t{0}, CCES_ELW, 1);
    EXPECT_EQ(e.object->GetEditorStyle(), CCES_ELW);
    EXPECT_EQ(e.wnd->TableList(), std::vector<int>{80000131});
    EXPECT_EQ(e.wnd->ButtonFuncMode(), 0x10);
    e.object->ModifyControlStyle(~std::uint64_t{0}, 0, 1);
    EXPECT_TRUE(e.wnd->TableList().empty());
    e.Field().SetWindowText("A000001");
    EXPECT_STREQ(e.object->GetCode(), "");
}

// A right click on the editor beside its field offers to delete the whole history: the question
// is the program's own box, captioned with the program's name, and OK empties the history.
TEST(CodeEditor, DeletingTheWholeHistoryAsksUnderTheProgramsName) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    Editor e;
    e.wnd->SetCode("A000005", CCEOP_ALL, -1, 0);
    int table = 0;
    ASSERT_STREQ(zelGetCodeHistoryMgr()->GetRecentCode(1, 0, &table), "A000005");
    std::vector<std::string> captions;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view, std::string_view caption, pal::UINT) {
        captions.emplace_back(caption);
        return pal::IDOK;
    });
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        pal::CWnd* menu = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    pal::MSG click{};
    click.message = pal::WM_RBUTTONUP;
    click.hwnd = e.wnd->m_hWnd;
    EXPECT_NE(e.wnd->PreTranslateMessage(&click), pal::FALSE);
    pal::SetMessageBoxHook({});
    EXPECT_EQ(captions, std::vector<std::string>{zelGetProductName()});
    std::vector<CexHistoryEntry*> left;
    zelGetCodeHistoryMgr()->GetCodeList(1, &left);
    EXPECT_TRUE(left.empty());
}

TEST(CodeEditor, TypingEnterAndSearches) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    WatchLists lists;
    Editor e;
    e.wnd->SetCode("A000010", CCEOP_ALL, -1, 0);
    e.Enter("a000011");
    EXPECT_STREQ(e.object->GetCode(), "A000011");
    // No code and no match: the previous code is back, the focus in the field.
    e.Enter("QQQ");
    EXPECT_EQ(e.Field().GetWindowText(), "A000011");
    EXPECT_EQ(pal::CWnd::GetFocus(), &e.Field());
    // One match by code.
    e.Enter("00059");
    EXPECT_STREQ(e.object->GetCode(), "A000059");
    // Several: the popup lists them.
    e.Enter("A00005");
    ASSERT_NE(e.wnd->Popup(), nullptr);
    EXPECT_TRUE(e.wnd->Popup()->IsWindowVisible());
    EXPECT_EQ(e.wnd->Popup()->items.size(), 10u);
    e.wnd->Popup()->OnCancel();
    // A watch-list group: its first code, the previous/next pair, and stepping through it.
    e.Enter("1");
    EXPECT_STREQ(e.object->GetCode(), "A000003");
    EXPECT_EQ(e.wnd->GroupKind(), CEXGROUP_WATCH);
    EXPECT_EQ(e.wnd->Sect().buttonMode, 2);
    e.Notice(CEN_DOWN);
    EXPECT_STREQ(e.object->GetCode(), "A000005");
    e.Notice(CEN_DOWN);
    e.Notice(CEN_DOWN);
    EXPECT_STREQ(e.object->GetCode(), "A000003");  // round again
    e.Notice(CEN_UP);
    EXPECT_STREQ(e.object->GetCode(), "A000007");
    // Space back to the drop button: the latest history code.
    e.Notice(CEN_SPACE);
    EXPECT_EQ(e.wnd->Sect().buttonMode, 1);
    EXPECT_EQ(e.wnd->GroupKind(), 5);
    EXPECT_EQ(e.wnd->ButtonFuncMode(), 8);
}

TEST(CodeEditor, SteppingAcrossTablesAndTheAutoSearchList) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    Editor e(CCES_STOCK | CCES_ELW);
    EXPECT_EQ(e.wnd->TableList(), (std::vector<int>{80000130, 80000131}));
    e.wnd->SetCode("A000059", CCEOP_ALL, -1, 0);
    e.Notice(CEN_DOWN);
    EXPECT_STREQ(e.object->GetCode(), "J000000");
    e.Notice(CEN_UP);
    EXPECT_STREQ(e.object->GetCode(), "A000059");
    e.object->PrevCode();
    EXPECT_STREQ(e.object->GetCode(), "A000058");
    // Kind 5 walks an empty list: nothing changes.
    e.wnd->StepNext(5);
    EXPECT_STREQ(e.object->GetCode(), "A000058");

    // The list is built at the first text change (the timer is then gone) and follows typing.
    EXPECT_TRUE(e.wnd->AutoListPending());
    e.Field().SetFocus();
    e.Field().SetWindowText("");
    e.Field().SendMessage(pal::WM_CHAR, 'J', 1);
    e.Field().SendMessage(pal::WM_CHAR, '0', 1);
    e.Notice(CEN_TEXTCHANGED, 1);
    EXPECT_FALSE(e.wnd->AutoListPending());
    CCexListBoxAutoSearch* list = e.wnd->AutoList();
    ASSERT_NE(list, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->GetCount(), 70);
    e.Notice(CEN_TEXTCHANGED, 1);
    ASSERT_TRUE(list->IsWindowVisible());
    EXPECT_EQ(list->GetText(list->GetCurSel()), "J000000");
    e.Notice(CEN_UP);  // row of the first ELW; up one
    EXPECT_EQ(list->GetText(list->GetCurSel()), "A000059");
    list->SetCurSel(0);
    e.Notice(CEN_UP);
    EXPECT_EQ(list->GetCurSel(), 0);  // not above the first row
    e.Notice(CEN_DOWN);
    // Enter with the list shown takes its row only when it starts with the typed text.
    e.wnd->Sect().SetText("A");  // no change notice
    e.Notice(CEN_ENTER, CENTER_SEARCHCODE);
    EXPECT_STREQ(e.object->GetCode(), "A000001");
    EXPECT_FALSE(list->IsWindowVisible());
}

// A second after the editor is made its auto-search list is made too, so that typing the start of
// a code later still opens it.
TEST(CodeEditor, TheAutoSearchListIsMadeASecondAfterTheEditor) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    Editor e;
    ASSERT_TRUE(e.wnd->AutoListPending());
    ASSERT_TRUE(paltest::WaitUntil([&] { return !e.wnd->AutoListPending(); }));
    ASSERT_NE(e.wnd->AutoList(), nullptr);
    CCexListBoxAutoSearch* list = e.wnd->AutoList();
    ASSERT_TRUE(paltest::WaitUntil([&] { return list->GetCount() == 60; }));
    e.Field().SetFocus();
    e.Field().SetWindowText("");
    for (const char ch : std::string("A00"))
        e.Field().SendMessage(pal::WM_CHAR, static_cast<unsigned char>(ch), 1);
    EXPECT_TRUE(list->IsWindowVisible());
    EXPECT_EQ(list->GetText(list->GetCurSel()), "A000000");
    // Later text changes use the same list.
    e.Notice(CEN_TEXTCHANGED, 1);
    EXPECT_EQ(e.wnd->AutoList(), list);
}

// An editor that keeps the reason of each code change it reports (1: the user confirmed it).
class ReasonEditor : public CCexContainer {
public:
    std::vector<int> reasons;
    void NotifyCodeChanged(int reason) override {
        reasons.push_back(reason);
        CCexContainer::NotifyCodeChanged(reason);
    }
};

// A code taken from the auto-search list, by Enter in the field or picked in the list, is one the
// user confirmed, as a whole code typed and entered is; a typing that matches no row is undone,
// not confirmed, and the focus stays in the field.
TEST(CodeEditor, TheAutoSearchListsCodeIsConfirmedByTheUser) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    App app;
    Host host;
    ReasonEditor editor;
    ASSERT_TRUE(editor.Create(pal::RECT{10, 10, 160, 32}, &host, 77, CCES_STOCK, CCEC_ALL, 0, 0, 0));
    editor.Sect().edit.codeLength = 7;
    const struct {
        const char* typed;
        pal::WPARAM how;
        const char* code;
        int reason;
    } cases[] = {
        {"A00", CEN_ENTER, "A000000", 1},
        {"A00", CEN_LISTPICK, "A000000", 1},
        {"QQ", CEN_ENTER, "A000010", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) +
                     (c.how == CEN_ENTER ? " Enter in the field" : " Enter in the list"));
        editor.SetCode("A000010", CCEOP_ALL, -1, 0);
        editor.reasons.clear();
        CCexEdit& field = editor.Sect().edit;
        field.SetFocus();
        field.SetWindowText("");
        for (const char ch : std::string(c.typed))
            field.SendMessage(pal::WM_CHAR, static_cast<unsigned char>(ch), 1);
        // The list is made at the first text change and fills its rows a moment later.
        editor.SendMessage(WM_CEXEDITOR_NOTIFY, CEN_TEXTCHANGED, 1);
        ASSERT_NE(editor.AutoList(), nullptr);
        ASSERT_TRUE(paltest::WaitUntil([&] { return editor.AutoList()->GetCount() == 60; }));
        editor.SendMessage(WM_CEXEDITOR_NOTIFY, CEN_TEXTCHANGED, 1);
        ASSERT_TRUE(editor.AutoList()->IsWindowVisible());
        if (c.how == CEN_ENTER)
            editor.SendMessage(WM_CEXEDITOR_NOTIFY, CEN_ENTER, CENTER_SEARCHCODE);
        else  // Enter in the list itself: it posts its pick
            editor.AutoList()->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
        ASSERT_TRUE(paltest::WaitUntil([&] { return !editor.reasons.empty(); }));
        EXPECT_EQ(field.GetWindowText(), c.code);
        EXPECT_EQ(editor.reasons, std::vector<int>{c.reason});
        EXPECT_FALSE(editor.AutoList()->IsWindowVisible());
        // (Where a confirmed code sends the focus is the screen's matter: see the desktop test.)
        if (c.reason == 0) {
            EXPECT_EQ(pal::CWnd::GetFocus(), &field);
        }
    }
}

TEST(CodeEditor, HistoryPopupFunctionKeysAndTab) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    WatchLists lists;
    Editor e;
    for (const char* code : {"A000001", "A000002"})
        e.wnd->SetCode(code, CCEOP_ALL, -1, 0);
    // Shift+Tab from the field (the last tab stop) goes to the parent as 127; its answer 1 keeps
    // the key. Tab from the field stays inside the editor.
    e.Field().SetFocus();
    ASSERT_EQ(pal::CWnd::GetFocus(), &e.Field());
    e.host.eventAnswer = 1;
    EXPECT_TRUE(e.Tab(e.Field(), true));
    EXPECT_EQ(e.host.events, std::vector<int>{0x7F});
    e.host.events.clear();
    EXPECT_TRUE(e.Tab(e.Field(), false));
    EXPECT_TRUE(e.host.events.empty());
    // The drop button opens the history; a pick sets the code.
    paltest::Click(*e.wnd->Sect().dropButton, pal::POINT{3, 3});
    CCexHistoryDlg* popup = e.wnd->Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->IsWindowVisible());
    ASSERT_EQ(popup->items.size(), 2u);
    popup->List()->SetItemState(0, 0, pal::LVIS_SELECTED);
    popup->List()->SetItemState(1, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
    popup->OnOK();
    QCoreApplication::processEvents();
    EXPECT_STREQ(e.object->GetCode(), "A000001");
    // F7: the watch-list groups; picking one adds the current code to it.
    std::vector<std::pair<int, std::string>> added;
    lists.services.groupCount = [](int) { return 0; };
    lists.services.maxItems = [] { return 30; };
    lists.services.groupHolds = [](int, const char*) { return false; };
    lists.services.addToGroup = [&](int group, const char* code) {
        added.emplace_back(group, code);
        return true;
    };
    e.Field().SendMessage(pal::WM_KEYDOWN, pal::VK_F1 + 6, 1);  // delivered without pre-translation
    pal::MSG f7{};
    f7.hwnd = e.Field().m_hWnd;
    f7.message = pal::WM_KEYDOWN;
    f7.wParam = pal::VK_F1 + 6;
    EXPECT_TRUE(e.wnd->PreTranslateMessage(&f7));
    ASSERT_TRUE(popup->IsWindowVisible());
    EXPECT_EQ(popup->watchListMode, 1);
    popup->List()->SetItemState(0, 0, pal::LVIS_SELECTED);
    popup->List()->SetItemState(1, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
    popup->OnOK();
    QCoreApplication::processEvents();
    EXPECT_EQ(added, (std::vector<std::pair<int, std::string>>{{2, "A000001"}}));
    // F6 only closes.
    f7.wParam = pal::VK_F1 + 5;
    EXPECT_TRUE(e.wnd->PreTranslateMessage(&f7));
    EXPECT_FALSE(popup->IsWindowVisible());
}

TEST(CodeEditor, DroppingTheCode) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    // The drawing library's pictures, as the installation has them.
    struct BuiltPictures {
        BuiltPictures() { pal::Resources::AddRoot(ZELCONTROL_BUILT_RESOURCES); }
        ~BuiltPictures() { pal::Resources::RemoveRoot(ZELCONTROL_BUILT_RESOURCES); }
    } pictureRoot;
    Editor e;
    e.wnd->SetCode("A000009", CCEOP_SAVECODE, -1, 0);
    // A screen in a frame, to the right of the editor.
    Host frame;
    frame.MoveWindow(300, 250, 400, 200);
    pal::CWnd screen;
    ASSERT_TRUE(screen.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                pal::RECT{0, 0, 200, 150}, &frame, 1));
    HTBI frameBlock = tbi_MakeTBI(), screenBlock = tbi_MakeTBI();
    tbi_SetHwnd(frameBlock, frame.m_hWnd, 0);
    tbi_SetTBIType(frameBlock, 2, 1);
    tbi_SetHwnd(screenBlock, screen.m_hWnd, 0);
    tbi_SetTBIType(screenBlock, 0x21, 1);
    pal::RECT target;
    screen.GetWindowRect(&target);
    pal::POINT at{target.left + 50, target.top + 50};
    e.wnd->ScreenToClient(&at);
    // A drop inside the editor's margin does nothing.
    paltest::MousePress(*e.wnd, pal::POINT{5, 5});
    paltest::MouseRelease(*e.wnd, pal::POINT{160, 5});
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.posted.empty());
    paltest::MousePress(*e.wnd, pal::POINT{5, 5});
    // On its way the code is the library's drag picture, bitmap 1015's first image.
    paltest::MouseMove(*e.wnd, pal::POINT{100, 10});
    {
        const pal::CDragImage* drag = e.wnd->DragImage();
        ASSERT_NE(drag, nullptr);
        ASSERT_TRUE(paltest::WaitUntil([&] { return drag->IsShown() != 0; }));
        pal::CImageList pictures;
        ASSERT_TRUE(pictures.Create("zeldrawing", 1015, 27, 0, pal::RGB(255, 0, 255)));
        const QImage want = pictures.GetImage(0).convertToFormat(QImage::Format_ARGB32);
        const QImage shown = paltest::Grab(*drag->GetWnd()).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), want.size());
        int opaque = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                if (qAlpha(want.pixel(x, y)) != 255) continue;
                ++opaque;
                EXPECT_EQ(shown.pixel(x, y), want.pixel(x, y)) << x << "," << y;
            }
        EXPECT_GT(opaque, 0);
    }
    paltest::MouseMove(*e.wnd, at);
    paltest::MouseRelease(*e.wnd, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.posted, std::vector<pal::UINT>{0x464});
    EXPECT_EQ(e.Global(), "A000009");
    tbi_RemoveTBI(screenBlock);
    tbi_RemoveTBI(frameBlock);

    // No screen under the point: the mini order book of the utility library, at that point.
    CCexContainer::SetMiniOrderBookLibraryForTest(MINIHOGA_STUB);
    Host elsewhere;
    elsewhere.MoveWindow(500, 400, 200, 100);
    pal::RECT away;
    elsewhere.GetWindowRect(&away);
    pal::POINT drop{away.left + 30, away.top + 30};
    const pal::POINT screenDrop = drop;
    e.wnd->ScreenToClient(&drop);
    paltest::MousePress(*e.wnd, pal::POINT{5, 5});
    paltest::MouseMove(*e.wnd, drop);
    paltest::MouseRelease(*e.wnd, drop);
    void* stub = dlopen(MINIHOGA_STUB, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(stub, nullptr);  // loaded by the editor, and kept
    auto last = reinterpret_cast<int (*)(const char**, int*, int*)>(dlsym(stub, "MINIHOGA_STUB_LAST"));
    const char* code = nullptr;
    int x = 0, y = 0;
    EXPECT_EQ(last(&code, &x, &y), 1);
    EXPECT_STREQ(code, "A000009");
    EXPECT_EQ(x, screenDrop.x);
    EXPECT_EQ(y, screenDrop.y);
    // A missing library leaves the book out.
    CCexContainer::SetMiniOrderBookLibraryForTest("/nonexistent/rolutility.so");
    paltest::MousePress(*e.wnd, pal::POINT{5, 5});
    paltest::MouseMove(*e.wnd, drop);
    paltest::MouseRelease(*e.wnd, drop);
    EXPECT_EQ(last(&code, &x, &y), 1);
    CCexContainer::SetMiniOrderBookLibraryForTest("");
}

// The creation the tab screens' cells use, through the public interface: the two words of each
// selection, the options and the sections; kind bit 8 starts the editor blank where a plain
// stock editor starts with the most recent code.
TEST(CodeEditor, CellCreationWordsAndTheLayoutWidth) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    App app;
    zelGetCodeHistoryMgr()->AddCode(80000130, "A000009", 0);
    struct Case {
        int style;
        const char* first_code;
    };
    for (const Case& c : {Case{9, ""}, Case{1, "A000009"}}) {
        SCOPED_TRACE(c.style);
        Host host;
        zelcontrol::IZelCodeEditor* editor = zelCreateCodeEditor();
        ASSERT_NE(editor, nullptr);
        const pal::RECT empty{0, 0, 0, 0};
        ASSERT_TRUE(editor->CreateEditor(&empty, host.m_hWnd, 2000, c.style, 0, 0, 0, 2, 9));
        auto* wnd = static_cast<CCexContainer*>(editor->GetContainer());
        EXPECT_EQ(editor->GetEditorStyle(), static_cast<std::uint64_t>(c.style));
        EXPECT_EQ(editor->GetEditorStyleEx(), 0u);
        EXPECT_EQ(editor->GetOptions(), CCEA_BLANKENTER);
        EXPECT_EQ(wnd->get_EditorSect(), CCEC_EDIT | CCEC_CODEDETAIL);
        EXPECT_NE(wnd->DetailButton(), nullptr);
        EXPECT_EQ(wnd->GetDlgCtrlID(), 2000);
        EXPECT_STREQ(editor->GetCode(), c.first_code);
        editor->SetLayoutWidth(108);
        EXPECT_EQ(wnd->Sect().Width(), 108);
        // Made with an empty rectangle, the sections take the height the parent gives later.
        editor->MoveWindow(1, 6, 149, 25);
        EXPECT_EQ(wnd->Sect().rect.bottom - wnd->Sect().rect.top, 25);
        EXPECT_EQ(wnd->Sect().Width(), 108);
        // A code set by a cell (kind 18: name shown, code kept) reaches the field and the parent.
        editor->SetCode("A000004", 18);
        EXPECT_STREQ(editor->GetCode(), "A000004");
        editor->GetUnknown()->Release();
    }
    // The high words reach the upper halves of the selections.
    Host host;
    zelcontrol::IZelCodeEditor* editor = zelCreateCodeEditor();
    const pal::RECT empty{0, 0, 0, 0};
    ASSERT_TRUE(editor->CreateEditor(&empty, host.m_hWnd, 2000, 1, 2, 3, 4, 0, 1));
    EXPECT_EQ(editor->GetEditorStyle(), (std::uint64_t{2} << 32) | 1u);
    EXPECT_EQ(editor->GetEditorStyleEx(), (std::uint64_t{4} << 32) | 3u);
    editor->GetUnknown()->Release();
}

TEST(CodeEditor, ObjectBeforeAndAfterCreate) {
    App app;
    zelcore::IZelUnknown* unknown = zelCreateObject(531);
    void* out = nullptr;
    EXPECT_EQ(unknown->QueryInterface(0x8001, &out), pal::S_OK);
    EXPECT_EQ(out, unknown);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(unknown->QueryInterface(0x8004, &out), pal::E_FAIL);
    EXPECT_EQ(out, reinterpret_cast<void*>(1));
    unknown->QueryInterface(512, &out);
    auto* object = static_cast<zelcontrol::IZelCodeEditor*>(out);
    EXPECT_EQ(object->GetContainer(), nullptr);
    EXPECT_STREQ(object->GetCode(), "");
    EXPECT_EQ(object->GetFittedWidth(), 0);
    object->NextCode();
    EXPECT_EQ(unknown->Release(), 0);
    // The window's script operations without a window: the exception, then the neutral answer.
    CCexContainer wnd;
    EXPECT_EQ(wnd.ModifyControlSect(0, CCEC_CODEDETAIL, 1), -1);
    EXPECT_EQ(wnd.ModifyControlStyleEx(0, 0, 1), -1);
    EXPECT_EQ(wnd.GetText(1), "");
    EXPECT_EQ(wnd.ModifyControlStyle(0, CCES_ELW, 1), 1);  // no window check for the style
    wnd.SetCode("A000008");  // a script's SetCode without a window keeps nothing
    EXPECT_EQ(wnd.SavedCode(), "");
}

namespace {

CCexCodeSelectContainerDlg* OpenSearch() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = dynamic_cast<CCexCodeSelectContainerDlg*>(w);
        if (dlg != nullptr && dlg->IsWindow() && dlg->IsWindowVisible()) return dlg;
    }
    return nullptr;
}

// While a search dialog runs: types `text` into its search field and double-clicks row `row`
// (or cancels it with row -1); `owner` receives the window that owns the dialog.
void PickInSearch(const std::string& text, int row, pal::HWND* owner = nullptr) {
    auto* timer = new QTimer;
    auto stage = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, text, row, stage, owner] {
        CCexCodeSelectContainerDlg* dlg = OpenSearch();
        if (dlg == nullptr) return;
        if (owner != nullptr) *owner = dlg->GetOwner() != nullptr ? dlg->GetOwner()->m_hWnd : 0;
        if (row < 0) {
            timer->stop();
            timer->deleteLater();
            dlg->SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
            return;
        }
        if (*stage == 0) {  // once the list shows the table, the search narrows it
            if (dlg->View()->ShownList().size() != 60) return;
            dlg->View()->SearchEdit()->SetWindowText(text.c_str());
            dlg->View()->RunSearch();
            *stage = 1;
            return;
        }
        timer->stop();
        timer->deleteLater();
        pal::RECT rc;
        dlg->View()->List()->GetItemRect(row, &rc, pal::LVIR_BOUNDS);
        paltest::DoubleClick(*dlg->View()->List(), pal::POINT{20, rc.top + 3});
    });
    timer->start(20);
}

}  // namespace

TEST(CodeEditor, SearchDialogFromTheEditorAndTheExports) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    Editor e;
    e.wnd->SetCode("A000001", CCEOP_ALL, -1, 0);
    zelmng_GetIUserTrace()->Start();
    int count = 0;
    zelmng_GetIUserTrace()->GetEventReport(61440, &count);
    PickInSearch("A00002", 1);
    pal::MSG f5{};
    f5.hwnd = e.Field().m_hWnd;
    f5.message = pal::WM_KEYDOWN;
    f5.wParam = pal::VK_F1 + 4;
    EXPECT_TRUE(e.wnd->PreTranslateMessage(&f5));
    EXPECT_STREQ(e.object->GetCode(), "A000021");
    EXPECT_EQ(e.Global(), "A000021");
    // The symbol's trace names what was typed in the dialog to find it.
    const std::string events = zelmng_GetIUserTrace()->GetEventReport(61440, &count);
    zelmng_GetIUserTrace()->Stop();
    EXPECT_NE(events.find("CO=A000021_SEARCH$A00002|"), std::string::npos) << events;
    // Search mode 2: F5 is taken and does nothing.
    e.object->SetSearchMode(2);
    EXPECT_TRUE(e.wnd->PreTranslateMessage(&f5));
    EXPECT_EQ(OpenSearch(), nullptr);

    std::string code = "old", name = "kept";
    PickInSearch("A00002", 1);
    EXPECT_EQ(zelInvokeCodeSearchDlg(1, 0, e.host.m_hWnd, code, name), pal::IDOK);
    EXPECT_EQ(code, "A000021");
    EXPECT_EQ(name, zdtest::StockName(21));
    // Without a parent the dialog belongs to the application's main window.
    Host mainWindow;
    pal::SetMainWindow(mainWindow.m_hWnd);
    pal::HWND owner = 0;
    PickInSearch("A00001", 0, &owner);
    EXPECT_EQ(zelInvokeCodeSearchDlg(1, 0, 0, code, name), pal::IDOK);
    pal::SetMainWindow(0);
    EXPECT_EQ(owner, mainWindow.m_hWnd);
    EXPECT_EQ(code, "A000010");
    // Cancelled with the Esc switch already off: both strings and the switch stay.
    vdd_SetESCKeyEnable(0);
    code = "old", name = "kept";
    PickInSearch("", -1);
    EXPECT_EQ(zelInvokeCodeSearchDlgEx_s(0, 0, 1, 0, e.host.m_hWnd, code, name, 1), pal::IDCANCEL);
    EXPECT_EQ(code, "old");
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
    vdd_SetESCKeyEnable(1);
}

// Stepping starts from the code in the field: a text in the field that no table of the editor
// holds gives no table to step in, and the field keeps the text.
TEST(CodeEditor, SteppingFromATextThatIsNoCodeLeavesTheField) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    struct Case {
        std::uint64_t style;
        pal::WPARAM notice;
    };
    for (const Case& c : {Case{CCES_STOCK, CEN_NEXT}, Case{CCES_STOCK, CEN_PREV},
                          Case{CCES_STOCK | CCES_ELW, CEN_NEXT}, Case{CCES_STOCK | CCES_ELW, CEN_DOWN}}) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " notice " << std::hex << c.notice);
        Editor e(c.style);
        e.wnd->SetCode("A000010", CCEOP_ALL, -1, 0);
        e.wnd->Sect().SetText("QQ");  // typed, not a code
        e.Notice(c.notice);
        EXPECT_EQ(e.Field().GetWindowText(), "QQ");
    }
}

// Shift+Tab from the field, when the parent does not take it, goes on to the editor's next tab
// stop in window order, the code-detail button; Tab from the button comes back to the field.
TEST(CodeEditor, TabReachesAndLeavesTheDetailButton) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    Editor e;
    pal::CWnd* detail = e.wnd->DetailButton();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->GetStyle() & pal::WS_TABSTOP);
    e.Field().SetFocus();
    ASSERT_EQ(pal::CWnd::GetFocus(), &e.Field());
    e.host.eventAnswer = 0;
    EXPECT_TRUE(e.Tab(e.Field(), true));
    EXPECT_EQ(e.host.events, std::vector<int>{0x7F});
    EXPECT_EQ(pal::CWnd::GetFocus(), detail);
    e.host.events.clear();
    EXPECT_TRUE(e.Tab(*detail, false));
    EXPECT_TRUE(e.host.events.empty());
    EXPECT_EQ(pal::CWnd::GetFocus(), &e.Field());
}

// The auto-search list outlives a rebuild of the editor's children: typing after a change of
// the editor's attributes still opens it.
TEST(CodeEditor, TheAutoSearchListOutlivesARebuildOfTheChildren) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    struct Case {
        const char* change;
        void (*apply)(CCexContainer*);
    };
    const Case cases[] = {
        {"ReadOnly on and off",
         [](CCexContainer* w) {
             w->put_ReadOnly(true);
             w->put_ReadOnly(false);
         }},
        {"sections rebuilt", [](CCexContainer* w) { w->ModifyControlSect(0, 0, 1); }},
        {"extended style", [](CCexContainer* w) { w->put_EditorStyleEx(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Editor e;
        e.wnd->BuildAutoSearchList(true);  // as its timer does a second after creation
        ASSERT_NE(e.wnd->AutoList(), nullptr);
        c.apply(e.wnd);
        e.Field().SetFocus();
        e.Field().SetWindowText("");
        e.Field().SendMessage(pal::WM_CHAR, 'A', 1);
        e.Notice(CEN_TEXTCHANGED, 1);
        EXPECT_NE(e.wnd->AutoList(), nullptr);
        if (e.wnd->AutoList() != nullptr) {
            EXPECT_TRUE(e.wnd->AutoList()->IsWindowVisible());
        }
    }
}

// A search run for a caller whose window goes while the dialog is open: the dialog's result comes
// back and the caller's code and name are left as they were.
TEST(CodeEditor, SearchExportWhoseParentGoesLeavesTheStrings) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    App app;
    auto parent = std::make_unique<Host>();
    auto* timer = new QTimer;
    auto stage = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, stage, &parent] {
        CCexCodeSelectContainerDlg* dlg = OpenSearch();
        if (*stage == 0) {
            if (dlg == nullptr || dlg->View()->ShownList().size() != 60) return;
            dlg->View()->SearchEdit()->SetWindowText("A00002");
            dlg->View()->RunSearch();
            parent->DestroyWindow();  // the caller's window goes
            *stage = 1;
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (dlg == nullptr) return;  // gone with its owner
        pal::RECT rc;
        dlg->View()->List()->GetItemRect(1, &rc, pal::LVIR_BOUNDS);
        paltest::DoubleClick(*dlg->View()->List(), pal::POINT{20, rc.top + 3});
    });
    timer->start(20);
    std::string code = "old", name = "kept";
    // The dialog goes with its owner, unended: its result is then -1.
    EXPECT_NE(zelInvokeCodeSearchDlg(1, 0, parent->m_hWnd, code, name), pal::IDOK);
    EXPECT_EQ(code, "old");
    EXPECT_EQ(name, "kept");
}

namespace {

// A parent that rebuilds the editor (a new style, as a screen does when the code changes) from
// inside the editor's code-changed notice.
class RebuildingHost : public Host {
public:
    CCexContainer* editor = nullptr;
    int rebuilt = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_CEXEDITOR_NOTIFY && (wParam >> 16) == CEXEDITOR_CODECHANGED && editor != nullptr &&
            rebuilt == 0) {
            ++rebuilt;
            editor->ModifyControlStyle(~std::uint64_t{0}, CCES_STOCK | CCES_ELW, 1);
        }
        return Host::WindowProc(message, wParam, lParam);
    }
};

// A stock editor made on `host` through its control object, which the caller releases.
CCexContainer* MakeStockEditor(pal::CWnd& host, zelcontrol::IZelCodeEditor*& object) {
    object = zelCreateCodeEditor();
    const pal::RECT rc{10, 10, 160, 32};
    if (!object->CreateEx(&rc, host.m_hWnd, 77, CCES_STOCK, 0, 0, CCEC_ALL)) return nullptr;
    object->SetSectCodeLength(7, 1);
    return static_cast<CCexContainer*>(object->GetContainer());
}

}  // namespace

// A click on the next button whose code change makes the parent rebuild the editor: the button
// that was clicked goes while its click is handled; the editor lives on with its new children.
TEST(CodeEditor, ARebuildFromTheNoticeOfAButtonClick) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    App app;
    RebuildingHost host;
    zelcontrol::IZelCodeEditor* object = nullptr;
    CCexContainer* wnd = MakeStockEditor(host, object);
    ASSERT_NE(wnd, nullptr);
    wnd->SetCode("A000010", CCEOP_ALL, -1, 0);
    wnd->SwitchButtonMode(2);
    ASSERT_NE(wnd->Sect().nextButton, nullptr);
    host.editor = wnd;
    paltest::Click(*wnd->Sect().nextButton, pal::POINT{3, 3});
    QCoreApplication::processEvents();
    EXPECT_EQ(host.rebuilt, 1);
    EXPECT_EQ(wnd->TableList(), (std::vector<int>{80000130, 80000131}));
    object->GetUnknown()->Release();
}

// The screen releases the editor while the editor's search dialog runs (a screen closed by the
// program): the dialog, which has nowhere left to hand a code, ends with the editor, and nothing of
// the released editor is used after the dialog; no code is set or told.
TEST(CodeEditor, ReleasedWhileItsSearchDialogRuns) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    App app;
    Host host;
    zelcontrol::IZelCodeEditor* object = nullptr;
    CCexContainer* wnd = MakeStockEditor(host, object);
    ASSERT_NE(wnd, nullptr);
    const QPointer<CCexContainer> editor(wnd);
    host.changed = 0;
    bool released = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (released || OpenSearch() == nullptr) return;
        object->GetUnknown()->Release();
        released = true;
    });
    timer.start(20);
    vdd_SetESCKeyEnable(1);
    pal::MSG f5{};
    f5.hwnd = wnd->Sect().edit.m_hWnd;
    f5.message = pal::WM_KEYDOWN;
    f5.wParam = pal::VK_F1 + 4;
    wnd->PreTranslateMessage(&f5);
    timer.stop();
    EXPECT_TRUE(released);
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(OpenSearch(), nullptr);
    EXPECT_EQ(host.changed, 0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
}
