// The library's message box, shown offscreen and answered with real key and mouse events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../src/msgbox_captions.h"
#include "../src/xmessagebox.h"
#include "pal/controls/button.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/resources.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "zelManage/preference.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zeldrawing/color.h"

using zelcommondlg::XMessageBox;
using zelcommondlg::XMSGBOXPARAMS;

namespace {

// Passed to SetMessageBoxTickForTesting at the start of the tests that drive a box, so the
// WM_TIMER messages a test sends decide how far a count-down or a disable time has run.
// CountDownRunsOnItsOwnTimer sets a short tick instead, which is why a new test should set its own
// tick and not rely on the one before it.
constexpr pal::UINT kNever = 3600 * 1000;  // a tick that never comes: the tests send the ticks

// What a test can see of one button. The defaulted comparison covers all four fields, so comparing
// two vectors checks ids, captions, default mark, enabled state and the order of the buttons at
// once.
struct ButtonSeen {
    int id;
    std::string caption;
    bool is_default;
    bool enabled;
    bool operator==(const ButtonSeen&) const = default;
};

// Takes the buttons in the order ChildWindows gives them, and the expected lists in the tests
// depend on that order. Call it while the box is still up, since it reads the live child windows.
std::vector<ButtonSeen> Buttons(pal::CWnd& box) {
    std::vector<ButtonSeen> out;
    for (pal::CWnd* child : box.ChildWindows()) {
        // The check box is of class "Button" too, so the class name alone would let it into the
        // list; its id keeps it out.
        if (child->GetClassName() != "Button" || child->GetDlgCtrlID() == zelcommondlg::IDXMBCHECKBOX)
            continue;
        // The button type is a number in the low style bits, not a flag, so it is masked out and
        // compared whole. A plain bit test could take another type for the default push button.
        out.push_back({child->GetDlgCtrlID(), child->GetWindowText(),
                       (child->GetStyle() & pal::BS_TYPEMASK) == pal::BS_DEFPUSHBUTTON,
                       child->IsWindowEnabled() != 0});
    }
    return out;
}

// Looks for a visible top-level window whose caption matches exactly. The cast gives null for Qt
// widgets that are not pal windows, and these are passed over. The result is null until the box is
// shown and again once it has closed, and the window stays owned by whoever made it.
pal::CWnd* FindBox(const std::string& caption) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* wnd = dynamic_cast<pal::CWnd*>(w);
        if (wnd != nullptr && wnd->IsWindow() && wnd->IsWindowVisible() && wnd->GetWindowText() == caption)
            return wnd;
    }
    return nullptr;
}

// Shows the box and hands it to `act` once it is up; returns XMessageBox's result.
int RunBox(const std::string& caption, pal::UINT style, const XMSGBOXPARAMS* params,
           const std::function<void(pal::CWnd& box)>& act, const char* text = "Message text",
           pal::HWND owner = 0) {
    // The application has to exist before the timer below is made and before any widget is shown.
    paltest::GuiApp();
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    // XMessageBox does not return until the box ends, so the test's actions have to run from
    // inside its modal loop. This timer fires there every 5 ms, finds the box by its caption and
    // calls `act`, which normally has to end the box itself.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (acted) return;
        if (pal::CWnd* box = FindBox(caption)) {
            // Set before `act` runs, because `act` may process events while it waits or clicks.
            // The timer could then fire again, and a flag set afterwards would let `act` start a
            // second time on the same box.
            acted = true;
            act(*box);
        }
    });
    poll.start();
    const int result = XMessageBox(owner, text, caption.c_str(), style, params);
    // Without this a box that ended before the poll saw it, or a call that showed no box, could
    // pass with the checks inside `act` never run.
    EXPECT_TRUE(acted) << "the box never showed";
    return result;
}

// A key pressed where the focus is inside the box (the box itself otherwise).
void Key(pal::CWnd& box, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Qt's keyClick sends to the widget it is given, not to the focused one, so the target is
    // chosen here. Focus in some other window, such as an owner, must not receive the key, hence
    // the IsChild test.
    pal::CWnd* focus = pal::CWnd::GetFocus();
    QWidget* target = focus != nullptr && (focus == &box || box.IsChild(focus)) ? focus : &box;
    QTest::keyClick(target, key, mods);
}

// Clicks the middle of an item of the box. The ASSERT makes a missing item a recorded failure and
// leaves this helper alone, not the test that called it.
void ClickItem(pal::CWnd& box, int id) {
    pal::CWnd* item = box.GetDlgItem(id);
    ASSERT_NE(item, nullptr) << id;
    pal::RECT rc;
    // A client rectangle starts at 0,0, so half of right and bottom is its middle: a button of 80
    // by 24 is clicked at 40,12.
    item->GetClientRect(&rc);
    paltest::Click(*item, pal::POINT{rc.right / 2, rc.bottom / 2});
}

std::string ArtefactPath(const std::string& name) {
    // Creates the folder with its parents and does no harm when it is already there, so a picture
    // can be saved on a fresh build tree.
    QDir().mkpath(ZELCOMMONDLG_ARTEFACT_DIR);
    return std::string(ZELCOMMONDLG_ARTEFACT_DIR) + "/" + name + ".png";
}

void SaveGrab(pal::CWnd& box, const std::string& name) {
    EXPECT_TRUE(paltest::Grab(box).save(QString::fromStdString(ArtefactPath(name))));
}

// --- button sets, default button, Escape -------------------------------------------------------

struct SetCase {
    const char* name;
    pal::UINT style;
    std::vector<std::pair<int, const char*>> buttons;  // id, caption, in order
    int default_id;
    int escape_result;  // 0: Escape leaves the box open
};

// Runs each style once and learns two things from it. Escape is pressed first; if the box survives
// that, Return is pressed, and the result must then be the default button's id. Either way one of
// the two keys ends the box.
TEST(XMessageBox, ButtonSetsDefaultButtonAndEscape) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    using namespace zelcommondlg;
    // The default bits count buttons as shown, extra ones included: with both "all" buttons added,
    // the third of Yes, Yes all, No, All no, Cancel is No, id 7. A position past the end falls
    // back to the first: 0x500 asks for the sixth of three buttons and gives 14. Set 12 shows the
    // same lone Confirm as style 0, yet Escape does not close it.
    const SetCase cases[] = {
        {"ok", 0, {{1, "Confirm"}}, 1, 1},
        {"okcancel", 1 | pal::MB_DEFBUTTON2, {{1, "Confirm"}, {2, "Cancel"}}, 2, 2},
        {"abortretryignore", 2, {{3, "Abort(&A)"}, {4, "Retry(&R)"}, {5, "Ignore(&I)"}}, 3, 0},
        {"abortretryignore esc",
         2 | XMB_ESCCANCELS,
         {{3, "Abort(&A)"}, {4, "Retry(&R)"}, {5, "Ignore(&I)"}},
         3,
         2},
        {"yesno yes-all", 4 | XMB_YESTOALL, {{6, "Yes(&Y)"}, {19, "Yes all(&e)"}, {7, "No(&N)"}}, 6, 0},
        {"yesnocancel def3", 3 | pal::MB_DEFBUTTON3, {{6, "Yes(&Y)"}, {7, "No(&N)"}, {2, "Cancel"}}, 2, 2},
        {"yesnocancel all def3",
         3 | pal::MB_DEFBUTTON3 | XMB_YESTOALL | XMB_NOTOALL,
         {{6, "Yes(&Y)"}, {19, "Yes all(&e)"}, {7, "No(&N)"}, {20, "All no(&o)"}, {2, "Cancel"}},
         7,
         2},
        {"retrycancel", 5, {{4, "Retry(&R)"}, {2, "Cancel"}}, 4, 2},
        {"cancel tryagain continue", 6, {{2, "Cancel"}, {10, "Retry(&T)"}, {11, "Continue(&C)"}}, 2, 2},
        {"continue abort", 7, {{11, "Continue(&C)"}, {3, "Abort(&A)"}}, 11, 0},
        {"skip", 8 | 0x500, {{14, "Skip(&S)"}, {15, "Skip all(&k)"}, {2, "Cancel"}}, 14, 2},
        {"ignore all", 9, {{5, "Ignore(&I)"}, {16, "Ignore all(&g)"}, {2, "Cancel"}}, 5, 2},
        {"set 12", 12, {{1, "Confirm"}}, 1, 0},
        {"help",
         1 | MB_HELP | pal::MB_DEFBUTTON3,
         {{1, "Confirm"}, {2, "Cancel"}, {300, "Help(&H)"}},
         300,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ButtonSeen> seen;
        bool open_after_escape = false;
        bool focus_on_default = false;
        const int result = RunBox("Sets", c.style | XMB_NOSOUND, nullptr, [&](pal::CWnd& box) {
            // Read before any key is sent, since the next steps may close the box and take its
            // buttons away.
            seen = Buttons(box);
            // The focus arrives once the window system has activated the box.
            focus_on_default = paltest::WaitUntil([&] {
                pal::CWnd* focus = pal::CWnd::GetFocus();
                return focus != nullptr && focus->GetDlgCtrlID() == c.default_id;
            });
            Key(box, Qt::Key_Escape);
            open_after_escape = box.IsWindowVisible() != 0;
            // Return is not sent when Help is the default, because pressing Help keeps the box
            // open and the run would not end by it.
            if (open_after_escape && c.default_id != 300) Key(box, Qt::Key_Return);
        });
        // The expected list marks as default just the button whose id is default_id and wants all
        // of them enabled, so a second default mark or a disabled button fails the comparison.
        std::vector<ButtonSeen> expected;
        for (const auto& [id, caption] : c.buttons)
            expected.push_back({id, caption, id == c.default_id, true});
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(focus_on_default);
        if (c.escape_result != 0) {
            EXPECT_FALSE(open_after_escape);
            EXPECT_EQ(result, c.escape_result);
        } else {
            EXPECT_TRUE(open_after_escape);
            EXPECT_EQ(result, c.default_id) << "Return presses the default button";
        }
    }
}

// A separator at the end of the own captions ends the last caption: it makes no empty button.
TEST(XMessageBox, OwnCaptionsEndingInTheSeparatorMakeNoEmptyButton) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    // Own buttons are numbered from 23 in the order of their captions, so "Two" is 24. The second
    // text checks that a carriage return before the line feed is taken as part of the separator
    // and does not end up in the caption.
    for (const char* captions : {"One\nTwo\n", "One\r\nTwo\r\n"}) {
        XMSGBOXPARAMS params;
        std::strcpy(params.szButtons, captions);
        std::vector<ButtonSeen> seen;
        const int result =
            RunBox("Own", pal::MB_OK | zelcommondlg::XMB_NOSOUND, &params, [&](pal::CWnd& box) {
                seen = Buttons(box);
                ClickItem(box, 24);
            });
        const std::vector<ButtonSeen> expected = {{23, "One", true, true}, {24, "Two", false, true}};
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(result, 24);
    }
}

// The three own captions take the place of Yes, No and Cancel, while MB_DEFBUTTON2 still applies
// and picks "Later", id 24. With the set's Cancel gone, neither Escape nor WM_CLOSE has an answer
// to give, so the box has to stay until a button is clicked.
TEST(XMessageBox, OwnButtonsReplaceTheSetAndCloseDoesNothing) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    XMSGBOXPARAMS params;
    std::strcpy(params.szButtons, "Send now\nLater\nNever");
    std::vector<ButtonSeen> seen;
    bool open_after_close = false;
    const int result = RunBox("Own", pal::MB_YESNOCANCEL | pal::MB_DEFBUTTON2 | zelcommondlg::XMB_NOSOUND,
                              &params, [&](pal::CWnd& box) {
                                  seen = Buttons(box);
                                  Key(box, Qt::Key_Escape);
                                  box.SendMessage(pal::WM_CLOSE);
                                  // Taken after both Escape and WM_CLOSE, so one flag covers the
                                  // two; it must be read before the click that really ends the
                                  // box.
                                  open_after_close = box.IsWindowVisible() != 0;
                                  ClickItem(box, 25);
                              });
    const std::vector<ButtonSeen> expected = {
        {23, "Send now", false, true}, {24, "Later", true, true}, {25, "Never", false, true}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(open_after_close);
    EXPECT_EQ(result, 25);
}

TEST(XMessageBox, MnemonicPressesItsButton) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    // The key is sent without Alt. "E" is the mnemonic of "Yes all(&e)" and of neither Yes(&Y) nor
    // No(&N), so the result can come from no other button of this box.
    const int result = RunBox("Keys", pal::MB_YESNO | zelcommondlg::XMB_YESTOALL | zelcommondlg::XMB_NOSOUND,
                              nullptr, [](pal::CWnd& box) { Key(box, Qt::Key_E); });
    EXPECT_EQ(result, zelcommondlg::IDYESTOALL);
}

// --- check box -------------------------------------------------------------------------------

struct CheckCase {
    const char* name;
    pal::UINT style;
    bool tick;
    int press;  // the button clicked; 0: Escape
    int result;
    const char* check_caption;
};

TEST(XMessageBox, CheckBoxBitsJoinTheResult) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    using namespace zelcommondlg;
    // The result is the button's id with the flag of the check box joined in: Yes with the box
    // ticked gives 0x1000000 | 6, that is 0x1000006. A clicked Cancel leaves the flag out, and so
    // does Escape in the one-button set, but Escape allowed by XMB_ESCCANCELS keeps it and gives
    // 0x4000002. With two check box styles set, the caption and flag of XMB_NONOTIFY win over
    // XMB_NOSHOW.
    const CheckCase cases[] = {
        {"yes ticked", pal::MB_YESNO | XMB_NOASKTODAY, true, 6, 0x1000000 | 6, "Do not ask more today"},
        {"yes unticked", pal::MB_YESNO | XMB_NOASKTODAY, false, 6, 6, "Do not ask more today"},
        {"first flag wins", pal::MB_OK | XMB_NONOTIFY | XMB_NOSHOW, true, 1, 0x2000000 | 1,
         "Never notify again"},
        {"never show", pal::MB_OK | XMB_NOSHOW, true, 1, 0x4000000 | 1, "Never show again"},
        {"cancel button carries no bit", pal::MB_OKCANCEL | XMB_NOASKTODAY, true, 2, 2,
         "Do not ask more today"},
        {"escape in set 0 carries no bit", pal::MB_OK | XMB_NOASKTODAY, true, 0, 1, "Do not ask more today"},
        {"escape by XMB_ESCCANCELS carries it", pal::MB_YESNO | XMB_ESCCANCELS | XMB_NOSHOW, true, 0,
         0x4000000 | 2, "Never show again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string caption;
        bool apart = false;
        const int result = RunBox("Check", c.style | XMB_NOSOUND, nullptr, [&](pal::CWnd& box) {
            pal::CWnd* check = box.GetDlgItem(IDXMBCHECKBOX);
            ASSERT_NE(check, nullptr);
            caption = check->GetWindowText();
            // The check box sits left of the buttons, apart from them.
            pal::RECT cr;
            check->GetWindowRect(&cr);
            apart = true;
            for (pal::CWnd* child : box.ChildWindows()) {
                if (child == check || child->GetClassName() != "Button") continue;
                pal::RECT br;
                child->GetWindowRect(&br);
                // Two rectangles overlap when they cross on both axes. Right and bottom lie just
                // outside a rectangle, so a check box ending at x 100 and a button starting at 100
                // touch without overlapping. Both are in screen coordinates, so no conversion is
                // needed.
                if (cr.right > br.left && cr.left < br.right && cr.bottom > br.top && cr.top < br.bottom)
                    apart = false;
            }
            // The tick has to come before the button, since the press ends the box and fixes the
            // result.
            if (c.tick) ClickItem(box, IDXMBCHECKBOX);
            if (c.press == 0)
                Key(box, Qt::Key_Escape);
            else
                ClickItem(box, c.press);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(caption, c.check_caption);
        EXPECT_TRUE(apart);
    }
}

// --- count-down and disable time ---------------------------------------------------------------

// Whatever its caption, the check box has the client's width to itself with 16 pixels to spare
// beyond its caption and box (its window is 15 pixels narrower than those two).
TEST(XMessageBox, TheCheckBoxCaptionWidensTheBox) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    struct Case {
        const char* name;
        std::string caption;  // empty: the standard one
    };
    const Case cases[] = {
        {"standard caption", ""},
        {"caption of 40", std::string(40, 'W')},
        {"caption of 90", std::string(90, 'W')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XMSGBOXPARAMS params;
        // With bOwnCaptions set the box takes its captions from the record's table. The longest
        // one here, 90 characters, stays below the 99 that the array tests further down expect to
        // be read from a full row.
        if (!c.caption.empty()) {
            params.bOwnCaptions = 1;
            std::strcpy(params.szCaptions[zelcommondlg::kRowNoAskToday], c.caption.c_str());
        }
        pal::RECT client{}, check{};
        RunBox(
            "Wide", pal::MB_OK | zelcommondlg::XMB_NOASKTODAY | zelcommondlg::XMB_NOSOUND, &params,
            [&](pal::CWnd& box) {
                box.GetClientRect(&client);
                pal::CWnd* item = box.GetDlgItem(zelcommondlg::IDXMBCHECKBOX);
                ASSERT_NE(item, nullptr);
                item->GetWindowRect(&check);
                // The window rectangle is in screen coordinates; it has to be brought into the
                // box's client coordinates before its right edge can be compared with
                // client.right.
                box.ScreenToClient(&check);
                ClickItem(box, pal::IDOK);
            },
            "M");
        const int checkWidth = check.right - check.left;
        ASSERT_GT(checkWidth, 0);
        // Adding 15 gives back the full width of caption and box, and 16 is the spare room: a
        // check box window 200 wide needs a client width of at least 231. The message is a single
        // "M", so it is the check box and not the text that sets this width.
        EXPECT_GE(client.right, checkWidth + 15 + 16) << "check box " << checkWidth;
        EXPECT_GE(client.right, check.right + 8);
    }
}

TEST(XMessageBox, CountDownPressesTheDefaultButton) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    struct Case {
        const char* name;
        int seconds;
        int first_shown;
    };
    // The second case shows the upper limit: 5000 seconds starts the caption at 10, not at 5000.
    for (const Case& c : {Case{"5 s", 5, 5}, Case{"5000 s is cut to 10", 5000, 10}}) {
        SCOPED_TRACE(c.name);
        XMSGBOXPARAMS params;
        params.nTimeoutSecs = c.seconds;
        std::vector<std::string> shown;
        const int result =
            RunBox("Count", pal::MB_OK | zelcommondlg::XMB_NOSOUND, &params, [&](pal::CWnd& box) {
                pal::CWnd* ok = box.GetDlgItem(1);
                // One tick a second: the caption counts down, the tick after the last presses the button.
                for (int tick = 0; tick <= c.first_shown && box.IsWindowVisible(); ++tick) {
                    // Timer 1 is the count-down. The first tick already shows the full number, so
                    // 5 seconds takes six ticks: five show 5, 4, 3, 2, 1 and the sixth presses the
                    // button. The loop therefore runs from 0 up to and including first_shown.
                    box.SendMessage(pal::WM_TIMER, 1);
                    // Checked again after the tick, because the last one closes the box and there
                    // is no caption left to record.
                    if (box.IsWindowVisible()) shown.push_back(ok->GetWindowText());
                }
            });
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), "Confirm = " + std::to_string(c.first_shown));
        EXPECT_EQ(shown.back(), "Confirm = 1");
        // The top bit marks a time-out and the 1 below it is the button pressed. That bit makes
        // the int negative, hence the cast to unsigned before comparing.
        EXPECT_EQ(static_cast<unsigned>(result), 0x80000001u);
    }
}

TEST(XMessageBox, CountDownRunsOnItsOwnTimer) {
    // With a short tick the box's own timer has to do the work: the action below is empty, so a
    // box whose timer did not run would not end. Three seconds take four ticks, which leaves the 5
    // ms poll time to see the box before it closes.
    zelcommondlg::SetMessageBoxTickForTesting(20);
    XMSGBOXPARAMS params;
    params.nTimeoutSecs = 3;
    const int result = RunBox("Timer", pal::MB_YESNO | pal::MB_DEFBUTTON2 | zelcommondlg::XMB_NOSOUND,
                              &params, [](pal::CWnd&) {});
    // MB_DEFBUTTON2 makes No the default, so the time-out bit has to be joined with IDNO and not
    // with the first button.
    EXPECT_EQ(result, zelcommondlg::XMB_TIMEDOUT | pal::IDNO);
}

TEST(XMessageBox, AClickInTheBoxStopsTheCountDown) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    XMSGBOXPARAMS params;
    params.nTimeoutSecs = 5;
    std::string during, after;
    const int result = RunBox("Stop", pal::MB_OK | zelcommondlg::XMB_NOSOUND, &params, [&](pal::CWnd& box) {
        // One tick first, so that the caption is known to be counting ("Confirm = 5") before the
        // click is made; otherwise the plain caption afterwards would prove nothing.
        box.SendMessage(pal::WM_TIMER, 1);
        during = box.GetDlgItem(1)->GetWindowText();
        pal::RECT rc;
        box.GetClientRect(&rc);
        paltest::Click(box, pal::POINT{4, rc.bottom - 3});  // the margin, on no item
        // After the first tick five more would press the button, so eight are enough to end a box
        // whose count-down had merely paused or gone on. The result must then come from Return,
        // without the time-out bit.
        for (int i = 0; i < 8; ++i)
            box.SendMessage(pal::WM_TIMER, 1);
        after = box.GetDlgItem(1)->GetWindowText();
        Key(box, Qt::Key_Return);
    });
    EXPECT_EQ(during, "Confirm = 5");
    EXPECT_EQ(after, "Confirm");
    EXPECT_EQ(result, pal::IDOK);
}

// While the disable time runs nothing ends the box: no click, no Close, no Escape, no Enter.
TEST(XMessageBox, DisableTimeHoldsTheButtons) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    for (const auto& [set, closed] : {std::pair{pal::MB_OKCANCEL, pal::IDCANCEL}, {pal::MB_OK, pal::IDOK}}) {
        SCOPED_TRACE(set);
        XMSGBOXPARAMS params;
        // The hold is counted in ticks of timer 2, separate from the count-down's timer 1. None
        // comes by itself here, so the click, Close and both keys below are all tried while the
        // hold is on.
        params.nDisableSecs = 2;
        std::vector<ButtonSeen> held, freed;
        bool open_after_click = false, open_after_close = false, open_after_keys = false;
        const int result = RunBox("Hold", set | zelcommondlg::XMB_NOSOUND, &params, [&](pal::CWnd& box) {
            held = Buttons(box);
            ClickItem(box, 1);
            open_after_click = box.IsWindowVisible() != 0;
            box.SendMessage(pal::WM_CLOSE);
            open_after_close = box.IsWindowVisible() != 0;
            Key(box, Qt::Key_Escape);
            Key(box, Qt::Key_Return);
            open_after_keys = box.IsWindowVisible() != 0;
            // Two ticks use up the two seconds of nDisableSecs, and the buttons must be enabled
            // right after the second.
            box.SendMessage(pal::WM_TIMER, 2);
            box.SendMessage(pal::WM_TIMER, 2);
            freed = Buttons(box);
            box.SendMessage(pal::WM_CLOSE);  // Close is back: IDCANCEL, or IDOK for the one button
        });
        // An empty list would let the loop below pass without checking a single button.
        ASSERT_FALSE(held.empty());
        for (const ButtonSeen& b : held)
            EXPECT_FALSE(b.enabled) << b.id;
        EXPECT_TRUE(open_after_click);
        EXPECT_TRUE(open_after_close);
        EXPECT_TRUE(open_after_keys);
        ASSERT_EQ(freed.size(), held.size());
        for (const ButtonSeen& b : freed)
            EXPECT_TRUE(b.enabled) << b.id;
        EXPECT_EQ(result, closed);
    }
}

// --- texts, captions and the option record -----------------------------------------------------

TEST(XMessageBox, CaptionsFromResourcesOrTheRecordReadWithinTheirArrays) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    const std::string root = qbtest::MakeTempSubdir("res");
    // A line of the table is an id followed by its text. 500 is the message and 9007 replaces the
    // caption of Yes. There is no entry for No, so the first case also shows that a caption
    // missing from the table falls back to the standard "No(&N)".
    qbtest::WriteFile(root + "/xmbstrings/strings.txt",
                      "500 A message from the table\n9007 Oui(&Y)\n9001 OK!\n");
    pal::Resources::AddRoot(root);
    const pal::HINSTANCE module = pal::Resources::ModuleHandle("xmbstrings");

    struct Case {
        const char* name;
        pal::UINT extra_style;
        bool own;
        std::vector<std::string> captions;  // Yes, No
    };
    const std::string long_yes(99, 'x');
    const Case cases[] = {
        {"string resources", 0, false, {"Oui(&Y)", "No(&N)"}},
        {"no resources", zelcommondlg::XMB_NORESOURCE, false, {"Yes(&Y)", "No(&N)"}},
        {"own captions, unterminated", 0, true, {long_yes, "Nein"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XMSGBOXPARAMS params;
        params.hStringInst = module;
        if (c.own) {
            params.bOwnCaptions = 1;
            // Fills the whole row and leaves no terminator. A read that ran on into the row
            // holding "ZZZ" would show those letters; the caption has to stop at 99 characters
            // instead.
            std::memset(params.szCaptions[zelcommondlg::kRowYes], 'x', sizeof params.szCaptions[0]);
            std::strcpy(params.szCaptions[zelcommondlg::kRowYesToAll], "ZZZ");
            std::strcpy(params.szCaptions[zelcommondlg::kRowNo], "Nein");
        }
        std::vector<std::string> captions;
        std::string message;
        // The message argument is the number 500 cast to a pointer, which the box must take as a
        // string id and look up in hStringInst, not read as an address.
        RunBox(
            "Res", pal::MB_YESNO | c.extra_style | zelcommondlg::XMB_NOSOUND, &params,
            [&](pal::CWnd& box) {
                for (const auto& b : Buttons(box))
                    captions.push_back(b.caption);
                message = box.GetDlgItem(1001)->GetWindowText();
                ClickItem(box, pal::IDNO);
            },
            reinterpret_cast<const char*>(static_cast<std::uintptr_t>(500)));
        EXPECT_EQ(captions, c.captions);
        // Expected in all three cases: XMB_NORESOURCE turns off the table for the captions, but
        // the message is still looked up in it.
        EXPECT_EQ(message, "A message from the table");
    }
    // The root was added for the whole process, so it is taken out again before other tests look
    // up their strings.
    pal::Resources::RemoveRoot(root);
}

TEST(XMessageBox, OwnButtonsAndReportCaptionReadWithinTheirArrays) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    XMSGBOXPARAMS params;
    // With no line feed in it the array is one caption, so one own button is expected, cut to 99
    // characters. The report caption is filled the same way, and the text put in szUnused would
    // show up in a caption if a read ran past its array.
    std::memset(params.szButtons, 'b', sizeof params.szButtons);  // one caption, no terminator
    std::memset(params.szReportCaption, 'r', sizeof params.szReportCaption);
    std::strcpy(params.szUnused, "UNUSED");
    // Setting the callback is what brings up the report button, which follows the own one. A
    // lambda without captures converts to the plain function pointer this field needs.
    params.pfnReport = [](const char*, pal::DWORD) {};
    std::vector<ButtonSeen> seen;
    RunBox("Arrays", zelcommondlg::XMB_NOSOUND, &params, [&](pal::CWnd& box) {
        seen = Buttons(box);
        ClickItem(box, 23);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, 23);
    EXPECT_EQ(seen[0].caption, std::string(99, 'b'));
    EXPECT_EQ(seen[1].id, zelcommondlg::IDXMBREPORT);
    EXPECT_EQ(seen[1].caption, std::string(99, 'r'));
}

// Polls for itself instead of using RunBox, which passes its caption through a std::string and so
// could not pass null. The box must then turn up under the title "Error".
TEST(XMessageBox, NullCaptionIsErrorAndTheOwnerIsDisabledMeanwhile) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    paltest::GuiApp();
    paltest::HostWindow owner(300, 200);
    // Starts as true, the failing value, so a box that never appears cannot pass for one that
    // disabled its owner.
    bool owner_enabled = true;
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (acted) return;
        if (pal::CWnd* box = FindBox("Error")) {
            acted = true;
            // The owner's state has to be read while the box is up, because it must be enabled
            // again by the time XMessageBox returns.
            owner_enabled = owner.IsWindowEnabled() != 0;
            Key(*box, Qt::Key_Return);
        }
    });
    poll.start();
    const int result = XMessageBox(owner.m_hWnd, "text", nullptr, zelcommondlg::XMB_NOSOUND);
    EXPECT_TRUE(acted);
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(result, pal::IDOK);
}

// --- help and report ---------------------------------------------------------------------------

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name, given as the string "open", with the address
    // as argument. Renaming it or changing its parameter still compiles but breaks the link at run
    // time.
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST(XMessageBox, HelpOpensTheProgramsPageAndReportCallsBackBothKeepingTheBox) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    paltest::GuiApp();
    const std::string page = pal::ProgramFilePath() + ".html";
    qbtest::WriteFile(page, "<html></html>");
    UrlCatcher catcher;
    // From here on opening a file address calls the catcher, so the help page is recorded and no
    // browser is started.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    // pfnReport is a plain function pointer, so its lambda cannot capture a local; a static vector
    // can be reached without capturing. It outlives the test, hence the clear before use when the
    // test is repeated in one process.
    static std::vector<std::pair<std::string, pal::DWORD>> reports;
    reports.clear();
    XMSGBOXPARAMS params;
    params.nHelpId = 77;
    params.pfnReport = [](const char* text, pal::DWORD data) { reports.emplace_back(text, data); };
    params.dwReportData = 4242;
    bool open_after = false;
    const int result = RunBox("Help", zelcommondlg::MB_HELP | pal::MB_OKCANCEL | zelcommondlg::XMB_NOSOUND,
                              &params, [&](pal::CWnd& box) {
                                  // Help and Report are clicked one after the other, and the box
                                  // must outlast both before OK ends it. The checks below want one
                                  // address and one report, so a button acting twice would fail.
                                  ClickItem(box, zelcommondlg::IDXMBHELP);
                                  ClickItem(box, zelcommondlg::IDXMBREPORT);
                                  open_after = box.IsWindowVisible() != 0;
                                  ClickItem(box, pal::IDOK);
                              });
    // Done before the catcher goes out of scope, since the handler table holds a pointer to it.
    QDesktopServices::unsetUrlHandler("file");
    std::remove(page.c_str());
    EXPECT_TRUE(open_after);
    EXPECT_EQ(result, pal::IDOK);
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), page);
    // nHelpId travels as the fragment of the page's address, so 77 gives an address ending in
    // "#77" while the file part stays the program's own page.
    EXPECT_EQ(catcher.urls[0].fragment().toStdString(), "77");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "Message text");
    EXPECT_EQ(reports[0].second, 4242u);
}

// --- Ctrl+C ------------------------------------------------------------------------------------

TEST(XMessageBox, CtrlCCopiesTheBoxAsText) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    // The box is given its text in code page 949, while the clipboard is compared as UTF-8. The
    // test thus covers the conversion as well: raw bytes put on the clipboard would not match.
    const std::string hangul = pal::ToCp949("주문을 확인하세요");
    RunBox(
        "Copy", pal::MB_OKCANCEL | zelcommondlg::XMB_NOSOUND, nullptr,
        [&](pal::CWnd& box) {
            Key(box, Qt::Key_C, Qt::ControlModifier);
            EXPECT_TRUE(box.IsWindowVisible()) << "Ctrl+C keeps the box";
            Key(box, Qt::Key_Escape);
        },
        hangul.c_str());
    // The text is the title, the message and the button captions, with a line of 27 dashes before,
    // between and after them. Each caption is followed by three spaces, the last one included.
    const std::string dashes = std::string(27, '-') + "\n";
    const std::string expected =
        dashes + "Copy\n" + dashes + "주문을 확인하세요\n" + dashes + "Confirm   Cancel   \n" + dashes;
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
}

// --- the platform's box, WM_QUIT -----------------------------------------------------------------

TEST(XMessageBox, SystemModalHandOrExclamationGoesToThePlatformsBox) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    struct Case {
        pal::UINT style;
        bool platform;
    };
    // Both parts are needed for the platform's box: system-modal with a question mark stays with
    // the library, and so does the hand icon without system-modal.
    const Case cases[] = {
        {pal::MB_SYSTEMMODAL | pal::MB_ICONHAND | pal::MB_YESNO, true},
        {pal::MB_SYSTEMMODAL | pal::MB_ICONEXCLAMATION, true},
        {pal::MB_SYSTEMMODAL | pal::MB_ICONQUESTION, false},
        {pal::MB_ICONHAND, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        std::vector<std::string> hooked;
        // The hook stands in for the platform's box, so nothing is shown and the call is recorded.
        // It answers IDNO, which differs from the IDOK expected of the library's own box, so the
        // result also tells which way the call went.
        auto previous = pal::SetMessageBoxHook(
            [&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT type) {
                hooked.push_back(std::string(text) + "|" + std::string(caption) + "|" + std::to_string(type));
                return pal::IDNO;
            });
        bool own_box = false;
        paltest::GuiApp();
        QTimer poll;
        poll.setInterval(5);
        // Answers the library's own box when one appears, without which the two cases that show it
        // would not return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (pal::CWnd* box = FindBox("Sys"); box != nullptr && !own_box) {
                own_box = true;
                Key(*box, Qt::Key_Return);
            }
        });
        poll.start();
        const int result = XMessageBox(0, "Disk full", "Sys", c.style | zelcommondlg::XMB_NOSOUND);
        // The hook refers to `hooked`, a local of this round of the loop, so the earlier hook must
        // be back before the round ends.
        pal::SetMessageBoxHook(previous);
        if (c.platform) {
            ASSERT_EQ(hooked.size(), 1u);
            // The platform's box gets the text, the caption and the style unchanged, down to the
            // library's own XMB_NOSOUND bit.
            EXPECT_EQ(hooked[0], "Disk full|Sys|" + std::to_string(c.style | zelcommondlg::XMB_NOSOUND));
            EXPECT_EQ(result, pal::IDNO);
            EXPECT_FALSE(own_box);
        } else {
            EXPECT_TRUE(hooked.empty());
            EXPECT_TRUE(own_box);
            EXPECT_EQ(result, pal::IDOK);
        }
    }
}

// A system-modal box of the library's own stays above every other window, as a topmost one does.
TEST(XMessageBox, TopmostAndSystemModalBoxesStayOnTop) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    struct Case {
        const char* name;
        pal::UINT style;
        bool on_top;
    };
    for (const Case& c : {Case{"plain", pal::MB_OK, false}, Case{"topmost", pal::MB_TOPMOST, true},
                          Case{"system-modal", pal::MB_SYSTEMMODAL | pal::MB_ICONQUESTION, true}}) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of what is expected, so a case whose box never showed cannot pass
        // by its starting value.
        bool on_top = !c.on_top;
        RunBox("Top", c.style | zelcommondlg::XMB_NOSOUND, nullptr, [&](pal::CWnd& box) {
            on_top = (box.GetExStyle() & pal::WS_EX_TOPMOST) != 0;
            Key(box, Qt::Key_Return);
        });
        EXPECT_EQ(on_top, c.on_top);
    }
}

TEST(XMessageBox, QuitEndsTheBoxAndIsPostedAgain) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    paltest::GuiApp();
    int result = 0;
    // The box has to run inside an outer message loop, so it is opened by a timer once
    // RunMessageLoop is under way. The box's own loop meets the quit message first, ends with -1
    // and must post it again; only then does the outer loop end with code 7.
    QTimer::singleShot(0, [&] {
        result =
            RunBox("Quit", zelcommondlg::XMB_NOSOUND, nullptr, [](pal::CWnd&) { pal::PostQuitMessage(7); });
    });
    QTimer::singleShot(60000, [] { pal::PostQuitMessage(99); });  // a guard: the test fails, not hangs
    const int code = pal::RunMessageLoop();
    EXPECT_EQ(code, 7);
    EXPECT_EQ(result, -1);
}

// --- look: colours, sizes, grabs ---------------------------------------------------------------

TEST(XMessageBox, ColouredBandAndIconLayout) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    XMSGBOXPARAMS params;
    params.crBackColor = pal::RGB(255, 255, 200);
    params.crTextColor = pal::RGB(200, 0, 0);
    // An ASSERT inside the lambda leaves the lambda and not the test. This flag is set after the
    // last check there, so the test can tell that they were all reached.
    bool checked = false;
    RunBox(
        "Colours",
        pal::MB_YESNO | pal::MB_ICONQUESTION | zelcommondlg::XMB_NOASKTODAY | zelcommondlg::XMB_NOSOUND,
        &params,
        [&](pal::CWnd& box) {
            const QImage grab = paltest::Grab(box);
            SaveGrab(box, "xmessagebox_colours");
            pal::RECT client, text, icon, yes;
            box.GetClientRect(&client);
            pal::CWnd* text_item = box.GetDlgItem(1001);
            pal::CWnd* icon_item = box.GetDlgItem(1000);
            ASSERT_NE(text_item, nullptr);
            ASSERT_NE(icon_item, nullptr);
            text_item->GetWindowRect(&text);
            icon_item->GetWindowRect(&icon);
            box.GetDlgItem(pal::IDYES)->GetWindowRect(&yes);
            box.ScreenToClient(&text);
            box.ScreenToClient(&icon);
            box.ScreenToClient(&yes);
            pal::POINT origin{0, 0};
            box.ClientToScreen(&origin);
            pal::RECT window;
            box.GetWindowRect(&window);
            // The picture covers the whole window, frame included, while the item rectangles count
            // from the client area. These offsets lead from one to the other: a client origin 4
            // right of and 24 below the window's corner gives ox 4 and oy 24.
            const int ox = origin.x - window.left, oy = origin.y - window.top;
            // The band behind the text, button face under it.
            EXPECT_EQ(paltest::PixelAt(grab, ox + 2, oy + 2), params.crBackColor);
            EXPECT_EQ(paltest::PixelAt(grab, ox + 2, oy + yes.top + 2), pal::GetSysColor(pal::COLOR_BTNFACE));
            // The text in its colour, right of the icon, the buttons under both.
            bool red_ink = false;
            // Stops at the first pixel that is clearly red. The limits accept the text colour
            // 200,0,0 and nearly full strokes of it, but not the band: its 255,255,200 fails on
            // green and blue.
            for (int y = text.top; y < text.bottom && !red_ink; ++y)
                for (int x = text.left; x < text.right && !red_ink; ++x) {
                    const QColor px = grab.pixelColor(ox + x, oy + y);
                    red_ink = px.red() > 120 && px.green() < 80 && px.blue() < 80;
                }
            EXPECT_TRUE(red_ink);
            EXPECT_GE(text.left, icon.right);
            // The buttons must start below whichever of text and icon reaches lower, so a short
            // message beside a tall icon is covered too.
            EXPECT_GT(yes.top, std::max(text.bottom, icon.bottom));
            EXPECT_LE(yes.right, client.right);
            checked = true;
            Key(box, Qt::Key_Return);
        },
        "Buy 10 shares of the stock at the market price?");
    EXPECT_TRUE(checked);
}

// In either look the box takes the look's face colour (dark in the dark look, the system's face in
// the classic one), and its text stays readable on it.
TEST(XMessageBox, TheBoxFollowsTheLook) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    paltest::GuiApp();
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    // The preference object is shared by the whole process. Both values are kept here and put back
    // at the end, so later tests see the look they would have had.
    const int wasActive = preference->IsActive(), before = preference->GetColorTheme();
    preference->SetActive(1);
    for (const int theme : {0, 1}) {
        preference->SetColorTheme(theme);
        // Asked for after SetColorTheme, because the answer depends on the theme in force. Theme 0
        // must give 212,208,200 and theme 1 something else, which also proves that the switch took
        // effect.
        const pal::COLORREF face = zelGetColor2(5, 0);
        EXPECT_EQ(face == pal::RGB(212, 208, 200), theme == 0) << theme;
        bool checked = false;
        RunBox(
            "Look",
            pal::MB_YESNO | pal::MB_ICONQUESTION | zelcommondlg::XMB_NOASKTODAY | zelcommondlg::XMB_NOSOUND,
            nullptr,
            [&](pal::CWnd& box) {
                const QImage grab = paltest::Grab(box);
                SaveGrab(box, "xmessagebox_look_" + std::to_string(theme));
                // Places in the picture count from the window's corner.
                pal::RECT window{}, text{}, yes{};
                box.GetWindowRect(&window);
                pal::CWnd* text_item = box.GetDlgItem(1001);
                ASSERT_NE(text_item, nullptr);
                text_item->GetWindowRect(&text);
                box.GetDlgItem(pal::IDYES)->GetWindowRect(&yes);
                // Screen coordinates less the window's corner give places in the picture. QRect's
                // bottom() is the last row inside: a text from 40 with height 20 has bottom() 59,
                // so the second point below, 3 further down, is row 62, clear of the text.
                const QRect message(text.left - window.left, text.top - window.top, text.right - text.left,
                                    text.bottom - text.top);
                // Left of the buttons, and below the text.
                for (const QPoint p : {QPoint(message.left(), (yes.top + yes.bottom) / 2 - window.top),
                                       QPoint(message.left(), message.bottom() + 3)})
                    EXPECT_EQ(paltest::PixelAt(grab, p.x(), p.y()), face)
                        << "theme " << theme << " at " << p.x() << "," << p.y() << std::hex << " got "
                        << paltest::PixelAt(grab, p.x(), p.y());
                // The text must have left some ink before its contrast is measured, since a box
                // that drew nothing would give the contrast check nothing to judge.
                ASSERT_FALSE(paltest::InkBounds(grab, face, message).isEmpty()) << theme;
                EXPECT_GE(paltest::InkContrast(grab, face, message), 4.5) << theme;
                checked = true;
                Key(box, Qt::Key_Return);
            },
            "Buy 10 shares of the stock at the market price?");
        EXPECT_TRUE(checked) << theme;
    }
    preference->SetColorTheme(before);
    preference->SetActive(wasActive);
}

TEST(XMessageBox, LongTextWrapsWithinHalfTheScreen) {
    zelcommondlg::SetMessageBoxTickForTesting(kNever);
    std::string words;
    for (int i = 0; i < 80; ++i)
        words += "order" + std::to_string(i) + " ";
    struct Case {
        const char* name;
        const char* text;
        pal::DWORD flags;
    };
    const Case cases[] = {
        {"short", "Short.", 0}, {"long", words.c_str(), 0}, {"long narrow", words.c_str(), 4}};
    // Filled in the order of the cases, so index 0 is the short text, 1 the long one and 2 the
    // long one with the narrow flag; the checks at the end rely on that order.
    std::vector<pal::SIZE> sizes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XMSGBOXPARAMS params;
        params.dwFlags = c.flags;
        RunBox(
            "Sizes", pal::MB_OKCANCEL | zelcommondlg::XMB_NOSOUND, &params,
            [&](pal::CWnd& box) {
                pal::RECT rc;
                box.GetClientRect(&rc);
                sizes.push_back({rc.right, rc.bottom});
                // Every item lies inside the client area, none over another.
                const auto children = box.ChildWindows();
                for (std::size_t i = 0; i < children.size(); ++i) {
                    pal::RECT a;
                    children[i]->GetWindowRect(&a);
                    box.ScreenToClient(&a);
                    // Right and bottom may equal the client size, since they lie just outside the
                    // item.
                    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= rc.right && a.bottom <= rc.bottom)
                        << children[i]->GetDlgCtrlID();
                    // Starting at i + 1 compares a pair once and never an item with itself, which
                    // would always overlap.
                    for (std::size_t j = i + 1; j < children.size(); ++j) {
                        pal::RECT b;
                        children[j]->GetWindowRect(&b);
                        box.ScreenToClient(&b);
                        EXPECT_FALSE(a.right > b.left && a.left < b.right && a.bottom > b.top &&
                                     a.top < b.bottom)
                            << children[i]->GetDlgCtrlID() << " over " << children[j]->GetDlgCtrlID();
                    }
                }
                // The text test compares pointers, not letters. It holds because `words` is not
                // changed after the cases are made, so c_str() keeps giving the same address.
                SaveGrab(box, std::string("xmessagebox_") + (c.flags                   ? "narrow"
                                                             : c.text == words.c_str() ? "long"
                                                                                       : "short"));
                Key(box, Qt::Key_Escape);
            },
            c.text);
    }
    // The lines below index all three sizes, so the test stops here if a box did not report its
    // own.
    ASSERT_EQ(sizes.size(), 3u);
    const int screen = pal::GetSystemMetrics(pal::SM_CXSCREEN);
    // Half the screen is the limit for the width, with 40 pixels allowed on top: on a screen 1280
    // wide the box may be 680. The narrow flag must then give a smaller width and, as the same
    // words need more lines, a greater height.
    EXPECT_LE(sizes[1].cx, screen / 2 + 40);
    EXPECT_GT(sizes[1].cy, sizes[0].cy);
    EXPECT_LT(sizes[2].cx, sizes[1].cx);
    EXPECT_GT(sizes[2].cy, sizes[1].cy);
}

// --- the export --------------------------------------------------------------------------------

TEST(XMessageBox, ExportedByNameFromTheShippedLibrary) {
    // Loads the built library as a program would, apart from the code linked into the test.
    // RTLD_NOW resolves its functions at once, so a missing one fails here with a message from
    // dlerror.
    void* library = dlopen(ZELCOMMONDLG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Fn = int (*)(pal::HWND, const char*, const char*, pal::UINT, const XMSGBOXPARAMS*);
    // The C++ name carries the parameter types, so a changed parameter list makes this lookup fail
    // instead of calling with wrong arguments. `Fn` has to be kept in step with that name by hand,
    // since the cast checks nothing.
    auto fn =
        reinterpret_cast<Fn>(dlsym(library, "_ZN12zelcommondlg11XMessageBoxEjPKcS1_jPKNS_13XMSGBOXPARAMSE"));
    // A plain EXPECT, so that the check on the inner class and the dlclose below still run when
    // the name is not found.
    EXPECT_NE(fn, nullptr);
    // The template's classes stay inside.
    EXPECT_EQ(dlsym(library, "_ZN12zelcommondlg16CXDialogTemplate7DisplayEv"), nullptr);
    if (fn != nullptr) {
        // Through the platform's box, so that nothing is shown.
        auto previous = pal::SetMessageBoxHook(
            [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return 6; });
        paltest::GuiApp();
        // System-modal with the hand icon takes the way to the platform's box, where the hook
        // answers 6. Getting 6 back shows that the exported function runs and reaches the same
        // hook as the test.
        EXPECT_EQ(fn(0, "t", "c", pal::MB_SYSTEMMODAL | pal::MB_ICONHAND, nullptr), 6);
        pal::SetMessageBoxHook(previous);
    }
    // Must come last: `fn` points into the library and may not be called once it is closed.
    dlclose(library);
}

}  // namespace

#include "xmessagebox_test.moc"
