// The basic controls on a real X server with a window manager (Xvfb and openbox), driven by real
// pointer input (XTest): a day clicked in the calendar of a script screen, the group button's
// presses and the drop window of its cut items, the period popup that picks only the cells it
// shows, the drag picture of a code dragged out of the stock-code editor, the memo list's cell
// tips, the name-language menu of the account search, the icon picker's columns, and a typed
// price stepped with the keys and the wheel in a price editor.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../controls/calendar.h"
#include "../controls/groupbutton.h"
#include "../scriptctl/combos.h"
#include "../scriptctl/designdlg.h"
#include "../trading/accountsearch.h"
#include "../trading/codeeditor.h"
#include "../trading/memolist.h"
#include "../trading/memomgr_iface.h"
#include "../trading/memowidget.h"
#include "../trading/priceeditor.h"
#include "../trading/tradingdata.h"
#include "full_disk.h"
#include "pal/controls/imagelist.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "qbtest.h"
#include "scriptctl_fixture.h"
#include "zeldrawing/color.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
using qbdesktop::Desk;

constexpr int kLong = 30000;  // ms: generous, for a loaded machine

// The centre of a client rectangle of `wnd` on the screen.
pal::POINT ScreenCentre(pal::CWnd& wnd, const pal::RECT& rc) {
    pal::POINT at{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    wnd.ClientToScreen(&at);
    return at;
}

void ClickAt(const pal::POINT& at) {
    Desk().Click(at.x, at.y);
}

// A frame of the window manager's that records the control events of its children.
class Frame : public paltest::HostWindow {
public:
    Frame() : HostWindow(320, 200, QPoint(200, 150), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE) {}
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> events;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) events.emplace_back(wParam, lParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// The pointer comes to rest on a memo's stock cell and then on its text: each time the memo
// list's tip shows that cell's whole text (the name with the code, the memo's first line).
TEST(ControlsOnADesktop, TheMemoListsTipShowsTheCellUnderThePointer) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    Frame frame;
    CCexMemoListCtrl list;
    ASSERT_TRUE(list.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::LVS_REPORT |
                                pal::LVS_OWNERDRAWFIXED | pal::LVS_SHOWSELALWAYS | pal::LVS_SINGLESEL,
                            pal::RECT{10, 10, 300, 180}, &frame, 31));
    list.InsertColumn(0, "Stock");
    list.InsertColumn(1, "Contents");
    list.SetColumnStretch(0, 1);
    list.SetColumnStretch(1, 1);
    list.InsertItem(0, "name", "A000001", "first line", 0, 0);
    list.SetItemText(0, 1, "first line");
    // A loaded desktop may map and place the screen late: the pointer comes again until the tip
    // shows.
    for (int column : {0, 1}) {
        SCOPED_TRACE(column);
        pal::RECT cell{};
        ASSERT_TRUE(list.GetSubItemRect(0, column, pal::LVIR_LABEL, &cell));
        const pal::UINT_PTR tool = static_cast<pal::UINT_PTR>(column) + 1;
        bool shown = false;
        for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
            const pal::POINT at = ScreenCentre(list, cell);
            Desk().Move(at.x - 3, at.y);
            Desk().Move(at.x, at.y);
            shown = paltest::WaitUntil(
                [&] { return list.TipTool() == tool && list.Tips().IsWindowVisible(); }, kLong / 10);
        }
        EXPECT_TRUE(shown);
        std::string text;
        list.Tips().GetText(text, &list, tool);
        EXPECT_EQ(text, column == 0 ? "name(A000001)" : "first line");
    }
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "memo_list_tip_failed");
}

// A memo typed into a memo widget and confirmed while the disk is full (a file size limit of a
// few bytes): the user is told that the memo was not saved, and it stays in memory: opened again,
// the widget shows it, and what the user adds once the disk has room takes the whole memo to the
// store.
TEST(ControlsOnADesktop, AMemoTypedOnAFullDiskIsToldAndSavedOnceTheDiskHasRoom) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    const std::string user = qbtest::MakeTempSubdir("User");
    zelcontrol::trading::SetUserFolderForTest(user);
    std::vector<std::string> boxes;
    // Every box is answered as the user would: OK, and Yes to the question whether to change the memo.
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT type) {
        boxes.emplace_back(text);
        return (type & 0xF) == pal::MB_YESNO ? pal::IDYES : pal::IDOK;
    });
    ICexMemoMgr* memos = zelGetMemoMgr();
    memos->ClearMemos(1);
    memos->LoadMemoFile(1);
    // Opens the code's memo of a day, clicks into its text, types at its end and clicks Confirm, on a
    // full disk when asked.
    auto type = [&](const char* code, const std::string& text, bool onAFullDisk) {
        const pal::HWND hwnd = memos->OpenMemoWidgetOfDate(1, code, "20240102", 0, 120, 120, 260, 200);
        auto* widget = dynamic_cast<CCexMemoWidget*>(pal::CWnd::FromHandle(hwnd));
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(paltest::WaitUntil([&] { return widget->IsWindowVisible() != 0; }, kLong));
        pal::RECT client{};
        widget->GetClientRect(&client);
        CCexRichEditCtrl& field = widget->TextField();
        // A loaded desktop may map the widget late: the user clicks again until the text has the focus.
        for (int attempt = 0; attempt < 10 && pal::CWnd::GetFocus() != &field; ++attempt) {
            ClickAt(ScreenCentre(*widget, pal::RECT{5, 30, client.right - 5, client.bottom - 45}));
            paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &field; }, kLong / 10);
        }
        ASSERT_EQ(pal::CWnd::GetFocus(), &field);
        std::optional<qbtest::FullDisk> full;
        if (onAFullDisk) full.emplace();
        const std::string before = widget->MemoText();
        Desk().Key("ctrl+End");
        Desk().Type(text);
        ASSERT_TRUE(paltest::WaitUntil([&] { return widget->MemoText() == before + text; }, kLong))
            << widget->MemoText();
        ClickAt(ScreenCentre(*widget, pal::RECT{client.right - 115, client.bottom - 30, client.right - 65,
                                                client.bottom - 5}));  // Confirm
        ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::FromHandle(hwnd) == nullptr; }, kLong));
    };
    const std::string store = user + "/PimMemo3.mno";
    type("A000001", "typed on a full disk", true);
    EXPECT_TRUE(paltest::WaitUntil([&] { return !boxes.empty(); }, kLong));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("memo could not be saved"), std::string::npos) << boxes[0];
    EXPECT_FALSE(std::filesystem::exists(store));

    type("A000001", " and typed with room", false);
    const std::string saved = qbtest::ReadFile(store);
    EXPECT_NE(saved.find("A000001/typed on a full disk and typed with room"), std::string::npos) << saved;
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "memo_full_disk_failed");
    memos->CloseAllWidgets();
    pal::SetMessageBoxHook({});
    zelcontrol::trading::SetUserFolderForTest("");
}

// The user clicks a day of the calendar on a script screen: the script hears of it, the day is
// the calendar's date and the calendar stays on the screen.
TEST(ControlsOnADesktop, ADayClickedInAScriptCalendarIsTheScriptsEvent) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    scriptctl_test::Container screen;
    zelcontrol::buCCalendarCtrl calendar;
    static_cast<zelcontrol::IVDPUIC&>(calendar).SetName("cal");
    ASSERT_GT(static_cast<zelcontrol::IVDPUIC&>(calendar).Create(screen.m_hWnd, 0, 0, 249, 290, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(screen));
    ASSERT_TRUE(calendar.SetDateText("20261209"));
    ClickAt(ScreenCentre(calendar, calendar.dayRects[calendar.CellOfDay(16)]));  // a Wednesday
    ASSERT_TRUE(paltest::WaitUntil([&] { return !screen.calls.empty(); }, kLong))
        << "the script heard nothing";
    EXPECT_EQ(screen.calls[0].function, "void cal_OnDaySelected()");
    EXPECT_EQ(calendar.GetDateText(), "20261216");
    EXPECT_TRUE(calendar.IsWindowVisible());
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "script_calendar_desktop_failed");
}

// The shown windows of this process but the frame: the group button's drop window.
std::vector<unsigned long> Popups(unsigned long frame) {
    std::vector<unsigned long> found;
    for (unsigned long w : Desk().Windows("", ::getpid()))
        if (w != frame) found.push_back(w);
    return found;
}

// The group button with the row Buy, Sell, a separator and Hold, of which only Buy fits. A double
// click on Buy is two presses; a click on the more button opens the drop window below its right
// end with Sell, the separator and Hold, and a click on Hold there presses Hold.
TEST(ControlsOnADesktop, TheGroupButtonsPressesAndTheDropWindowOfItsCutItems) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    Frame frame;
    CGroupButton button;
    const int buy = button.GetItemTextWidth("Buy");
    constexpr int kHeight = 20, kGap = 2;
    ASSERT_TRUE(button.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                              pal::RECT{10, 10, 10 + buy + kGap + kHeight, 10 + kHeight}, &frame, 21));
    button.SetItemsText("$Buy;$Sell;|;$Hold");
    ASSERT_TRUE(button.IsCut());
    ASSERT_TRUE(paltest::WaitUntil([&] { return button.IsWindowVisible() != 0; }, kLong));

    const pal::POINT on_buy = ScreenCentre(button, pal::RECT{0, 0, buy, kHeight});
    Desk().DoubleClick(on_buy.x, on_buy.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return frame.events.size() == 2; }, kLong))
        << frame.events.size() << " presses";
    for (const auto& event : frame.events) {
        EXPECT_EQ(event.first, zelcontrol::MakeEventWParam(21, 111));
        EXPECT_EQ(event.second, 0);
    }
    frame.events.clear();

    const pal::POINT on_more = ScreenCentre(button, pal::RECT{buy + kGap, 0, buy + kGap + kHeight, kHeight});
    pal::RECT row{};
    button.GetWindowRect(&row);
    const unsigned long frame_window = frame.winId();
    std::string trouble;
    qbdesktop::WindowGeometry seen;
    std::atomic<bool> walked{false};
    std::thread user([&] {
        ClickAt(on_more);
        std::vector<unsigned long> popups;
        if (!qbdesktop::WaitFor([&] { return (popups = Popups(frame_window)).size() == 1; },
                                std::chrono::milliseconds(kLong))) {
            trouble = "the drop window did not open (" + std::to_string(popups.size()) + " windows)";
            Desk().Click(on_buy.x, on_buy.y + 60);  // a click on the frame closes what opened
        } else {
            seen = Desk().Geometry(popups.front());
            // Sell, the separator (its gaps and line), Hold: a click in the middle of Hold.
            const int hold_top = 4 + kHeight + kGap + (2 + 2 * kGap);
            Desk().Click(seen.x + 10, seen.y + hold_top + kHeight / 2);
            if (!qbdesktop::WaitFor([&] { return Popups(frame_window).empty(); },
                                    std::chrono::milliseconds(kLong))) {
                trouble = "the drop window stayed open";
                Desk().Click(on_buy.x, on_buy.y + 60);
            }
        }
        walked = true;
    });
    // The drop window's loop runs inside this wait, from the click on the more button on.
    const bool done = paltest::WaitUntil([&] { return walked.load(); }, 3 * kLong);
    user.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(trouble, "");
    EXPECT_EQ(seen.x, row.right - kHeight);
    EXPECT_EQ(seen.y, row.bottom + 1);
    EXPECT_EQ(seen.height, 2 * kHeight + 8 + kGap + (2 + 2 * kGap));  // two rows and the separator
    ASSERT_TRUE(paltest::WaitUntil([&] { return !frame.events.empty(); }, kLong)) << "nothing was pressed";
    EXPECT_EQ(frame.events.back().first, zelcontrol::MakeEventWParam(21, 111));
    EXPECT_EQ(frame.events.back().second, 2);
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "group_button_desktop_failed");
}

// The year-and-month popup (243 x 56) holds under its frame the top of the quarter row, which it
// does not draw: a click there picks nothing and the popup stays; a click on a month picks it.
TEST(ControlsOnADesktop, ThePeriodPopupPicksOnlyWhatItShows) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    Frame frame;
    CCalendarCtrl2 popup(1);
    ASSERT_TRUE(popup.Create(frame.m_hWnd));
    popup.SetDate(2024, 3);
    pal::RECT client{};
    frame.GetClientRect(&client);
    frame.ClientToScreen(&client);
    popup.PopupAt(client.left + 20, client.top + 40, 243, 56);
    const std::string id = std::to_string(popup.winId());
    ASSERT_TRUE(paltest::WaitUntil(
        [&] { return Desk().Run("xwininfo -id " + id).find("IsViewable") != std::string::npos; }, kLong))
        << "the popup did not show";
    const qbdesktop::WindowGeometry seen = Desk().Geometry(popup.winId());
    ASSERT_EQ(seen.height, 56);

    const pal::RECT& quarter = popup.periodRects[12];
    ClickAt(pal::POINT{seen.x + quarter.left + 10, seen.y + quarter.top + 2});
    // The pointer onto May: once the popup lights it, it has had the click before.
    const pal::RECT& may = popup.periodRects[4];
    const pal::POINT on_may{seen.x + (may.left + may.right) / 2, seen.y + (may.top + may.bottom) / 2};
    Desk().Move(on_may.x, on_may.y);
    ASSERT_TRUE(paltest::WaitUntil(
        [&] { return popup.hoverRect.left == may.left && popup.hoverRect.top == may.top; }, kLong))
        << "the popup is gone: the click under its frame picked " << popup.period;
    Desk().Xdotool("click 1");  // where the pointer is
    ASSERT_TRUE(paltest::WaitUntil([&] { return popup.dateChosen != 0; }, kLong)) << "nothing was picked";
    EXPECT_EQ(popup.GetDateText(), "202405");
    EXPECT_EQ(popup.shown, 0);
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "period_popup_desktop_failed");
}

// The user drags the code out of a stock-code editor: on its way the pointer carries the drawing
// library's drag picture, shown on the screen at the pointer less its hot spot (15, 5); dropped
// back on the editor, the code goes nowhere and the picture is gone.
TEST(ControlsOnADesktop, ACodeDraggedOutOfTheCodeEditorCarriesTheDragPicture) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    zelcontrol::trading::SetUserFolderForTest(qbtest::MakeTempSubdir(qbtest::PerTest("user")));
    Frame frame;
    zelcontrol::IZelCodeEditor* editor = zelCreateCodeEditor();
    ASSERT_NE(editor, nullptr);
    const pal::RECT rc{20, 20, 170, 42};
    ASSERT_TRUE(editor->CreateEx(&rc, frame.m_hWnd, 77, CCES_STOCK, 0, 0x200, CCEC_ALL));
    auto* wnd = static_cast<CCexContainer*>(editor->GetContainer());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, kLong));
    pal::CImageList pictures;
    ASSERT_TRUE(pictures.Create("zeldrawing", 1015, 27, 0, pal::RGB(255, 0, 255)));
    const QImage want = pictures.GetImage(0).convertToFormat(QImage::Format_ARGB32);

    // The press lands on the editor itself, in the gap between the code field and its button.
    pal::POINT start{wnd->Sect().Width() + 2, 11};
    wnd->ClientToScreen(&start);
    Desk().Xdotool("mousemove --sync " + std::to_string(start.x) + " " + std::to_string(start.y) +
                   " mousedown 1");
    const pal::POINT away{start.x + 60, start.y + 90};
    Desk().Move(away.x, away.y);
    const auto shows = [&] {
        const QImage screen = Desk()
                                  .Grab(qbtest::TempDir(), "codeeditor_drag")
                                  .copy(away.x - 15, away.y - 5, want.width(), want.height())
                                  .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                if (qAlpha(want.pixel(x, y)) == 255 && screen.pixel(x, y) != want.pixel(x, y)) return false;
        return true;
    };
    EXPECT_TRUE(paltest::WaitUntil(shows, kLong)) << "the pointer carries no drag picture";
    Desk().Move(start.x, start.y);
    Desk().Xdotool("mouseup 1");
    EXPECT_TRUE(paltest::WaitUntil(
        [&] { return wnd->DragImage() != nullptr && !wnd->DragImage()->IsShown(); }, kLong));
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "codeeditor_drag_failed");
    editor->GetUnknown()->Release();
    zelcontrol::trading::SetUserFolderForTest("");
}

// The pixels of `image` inside `area` that have the colour `color`.
int PixelsOf(const QImage& image, const qbdesktop::WindowGeometry& area, pal::COLORREF color) {
    const QRgb want = qRgb(pal::GetRValue(color), pal::GetGValue(color), pal::GetBValue(color));
    int found = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, image.height()); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, image.width()); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) ++found;
    return found;
}

// The user clicks the language button of the account search: the skinned menu of the two name
// languages opens below it, its rows on the control back colour and the row under the pointer in
// the selection colour, and a click on "English" makes English the language of the search.
TEST(ControlsOnADesktop, TheAccountSearchsLanguageMenuIsTheSkinnedMenu) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    zelcontrol::CAccountSearchDlg dlg(nullptr);
    ASSERT_EQ(dlg.Language(), 2);
    const pal::COLORREF back = zelGetColor2(1, 1), select = zelGetColor2(23, 0);
    ASSERT_NE(back, select);

    // The language button's centre on the screen, as the dialog sees it while it runs.
    std::mutex guard;
    pal::POINT on_language{};
    std::atomic<bool> placed{false};
    std::atomic<bool> give_up{false};  // the walk failed: the dialog is ended from here
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (give_up && dlg.IsWindow()) dlg.EndDialog(pal::IDABORT);
        pal::CWnd* button = dlg.IsWindow() && dlg.IsWindowVisible()
                                ? dlg.GetDlgItem(zelcontrol::CAccountSearchDlg::IDC_LANGUAGE)
                                : nullptr;
        if (button == nullptr) return;
        pal::RECT rc{};
        button->GetWindowRect(&rc);
        std::lock_guard<std::mutex> lock(guard);
        on_language = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        placed = true;
    });
    poll.start(50);

    std::string trouble;
    int back_pixels = 0, select_pixels = 0;
    std::thread user([&] {
        const auto limit = std::chrono::milliseconds(kLong);
        std::vector<unsigned long> dialog;
        if (!qbdesktop::WaitFor(
                [&] {
                    return placed.load() && !(dialog = Desk().Windows("Account Search", ::getpid())).empty();
                },
                limit)) {
            trouble = "the account search did not show";
            give_up = true;
            return;
        }
        pal::POINT at{};
        {
            std::lock_guard<std::mutex> lock(guard);
            at = on_language;
        }
        ClickAt(at);
        std::vector<unsigned long> menus;
        const auto others = [&] {
            menus.clear();
            for (unsigned long w : Desk().Windows("", ::getpid()))
                if (w != dialog.front()) menus.push_back(w);
            return menus.size() == 1;
        };
        if (!qbdesktop::WaitFor(others, limit)) {
            trouble = "the language menu did not open";
        } else {
            const qbdesktop::WindowGeometry menu = Desk().Geometry(menus.front());
            // The pointer on the first row ("English") selects it.
            const pal::POINT english{menu.x + menu.width / 2, menu.y + 8};
            Desk().Move(english.x, english.y);
            qbdesktop::WaitFor(
                [&] {
                    const QImage screen = Desk().Grab(qbtest::TempDir(), "account_search_language_menu");
                    select_pixels = PixelsOf(screen, menu, select);
                    back_pixels = PixelsOf(screen, menu, back);
                    return select_pixels >= 20 && back_pixels >= 20;
                },
                limit);
            // A click a little beside the pointer (a move to where it is already waits in vain).
            ClickAt({english.x + 2, english.y});
            const auto shown = [&](unsigned long window) {
                const std::vector<unsigned long> all = Desk().Windows("", ::getpid());
                return std::find(all.begin(), all.end(), window) != all.end();
            };
            if (!qbdesktop::WaitFor([&] { return !shown(menus.front()); }, limit))
                trouble = "the language menu stayed open";
        }
        Desk().Key("Escape");  // the search ends without an account
        if (!qbdesktop::WaitFor([&] { return Desk().Windows("Account Search", ::getpid()).empty(); },
                                limit)) {
            trouble += " the account search stayed open";
            give_up = true;
        }
    });
    // The dialog's loop runs inside DoModal, from the click on the language button on.
    const pal::INT_PTR result = dlg.DoModal();
    user.join();
    poll.stop();
    EXPECT_EQ(trouble, "");
    EXPECT_EQ(result, pal::IDCANCEL);
    EXPECT_GE(back_pixels, 20) << "no row on the control back colour";
    EXPECT_GE(select_pixels, 20) << "no row in the selection colour";
    EXPECT_EQ(dlg.Language(), 1);
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "account_search_desktop_failed");
}

// The user types a price finer than hundredths into a price editor and steps it with the arrow
// keys and the wheel: a stock price moves by its tick and keeps every other digit; a futures
// price, whose market has no tick here, stays exactly what was typed though each step is
// reported.
TEST(ControlsOnADesktop, APriceEditorsStepsKeepEveryDigitOfTheTypedPrice) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    Frame frame;
    zelcore::IZelUnknown* unknown = zelCreateObject(518);
    ASSERT_NE(unknown, nullptr);
    void* main = nullptr;
    ASSERT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
    auto* editor = dynamic_cast<CPriceEditor*>(static_cast<zelcontrol::IPriceEditor*>(main));
    ASSERT_NE(editor, nullptr);
    struct Release {
        zelcore::IZelUnknown* unknown;
        ~Release() { unknown->Release(); }
    } release{editor->GetUnknown()};
    ASSERT_TRUE(editor->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                 pal::RECT{10, 10, 210, 34}, &frame, 41));
    editor->SetEditorStyle(CES_STOCK);
    editor->SetBasicData("", 1.2, 2.0, 1.0, 1.2);
    editor->SetDecimalPlaces(5);
    ASSERT_TRUE(paltest::WaitUntil([&] { return editor->IsWindowVisible() != 0; }, kLong));

    pal::RECT field{};
    editor->Field().GetClientRect(&field);
    const pal::POINT on_field = ScreenCentre(editor->Field(), field);
    ClickAt(on_field);
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &editor->Field(); }, kLong));
    editor->Field().SetSel(0, -1);
    Desk().Type("1.23456");
    std::string shown;
    auto shows = [&](const std::string& price) {
        return paltest::WaitUntil(
            [&] {
                shown = editor->GetPlainTextString();
                return shown == price;
            },
            kLong);
    };
    ASSERT_TRUE(shows("1.23456")) << shown;
    auto steps = [&] {
        std::size_t n = 0;
        for (const auto& event : frame.events) {
            const int code = static_cast<int>(pal::HIWORD(static_cast<pal::DWORD>(event.first)));
            if (code == 142 || code == 143) ++n;
        }
        return n;
    };
    struct Step {
        const char* what;  // keys for xdotool, or the wheel's button
        int wheel;
        const char* stock;
    };
    const std::vector<Step> walk{
        {"Up", 0, "1.24456"}, {"Down", 0, "1.23456"}, {"", 4, "1.24456"}, {"", 5, "1.23456"}};
    for (const int style : {CES_STOCK, CES_FUTURE}) {
        editor->SetEditorStyle(style);
        for (const Step& step : walk) {
            SCOPED_TRACE(std::to_string(style) + (step.wheel != 0 ? " wheel" : " key ") + step.what);
            const std::size_t before = steps();
            if (step.wheel != 0)
                Desk().Xdotool("click " + std::to_string(step.wheel));  // the pointer rests on the field
            else
                Desk().Key(step.what);
            ASSERT_TRUE(paltest::WaitUntil([&] { return steps() == before + 1; }, kLong)) << "no step";
            EXPECT_TRUE(shows(style == CES_STOCK ? step.stock : "1.23456")) << shown;
        }
    }
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "price_editor_desktop_failed");
}

// The designer picks an icon from the picker's columns: a double click on the second icon of
// the second column chooses it.
TEST(ControlsOnADesktop, TheIconPickerChoosesFromItsColumns) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    zelcontrol::CPropertySelectIconDlg dlg;
    int rows = 0;
    bool clicked = false;
    QElapsedTimer since;
    since.start();
    // Inside the modal loop: once the picker is on the screen, the double click; a picker still
    // open long after is cancelled, so that the test fails rather than hangs.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dlg.m_hWnd == 0 || !dlg.IsWindow()) return;
        if (since.elapsed() > 2 * kLong) {
            poll.stop();
            ADD_FAILURE() << "the picker did not close";
            dlg.EndDialog(pal::IDCANCEL);
            return;
        }
        if (clicked ||
            Desk().Run("xwininfo -id " + std::to_string(dlg.winId())).find("IsViewable") == std::string::npos)
            return;
        clicked = true;
        pal::RECT rc{};
        dlg.List().GetClientRect(&rc);
        rows = (rc.bottom - rc.top) / dlg.List().GetItemHeight(0);
        dlg.List().GetItemRect(rows + 1, &rc);
        const pal::POINT at = ScreenCentre(dlg.List(), rc);
        Desk().DoubleClick(at.x, at.y);
    });
    poll.start(50);
    EXPECT_EQ(dlg.DoModal(), pal::IDOK);
    poll.stop();
    ASSERT_GT(rows, 1);
    EXPECT_EQ(dlg.SelectedIndex(), rows + 1);
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "icon_picker_desktop_failed");
}

}  // namespace
