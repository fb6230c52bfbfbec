// The price editor end to end on a test screen offscreen, with the code tables loaded from
// master files: tick steps by market and band, increments, the spin styles, the events around a
// step with a parent veto, focus between the field and the popup button, and the selection
// window opened from the popup button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../controls/bars.h"
#include "../controls/skinbutton.h"
#include "../trading/priceeditor.h"
#include "../trading/priceselect.h"
#include "masters_root.h"
#include "pal/controls/spin.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "price_fixture.h"
#include "zctest.h"
#include "zelcontrol/zelcontrol.h"
#include "zelcore_testing.h"
#include "zodori.h"

QB_EXPORT_C zelcontrol::IPriceEditor* zelCreatePriceEditor();

namespace {

using pricetest::OpenPopup;

// The test screen: records the events of its controls; answers 1 to the vetoed codes.
class Screen : public paltest::HostWindow {
public:
    Screen() : paltest::HostWindow(260, 80) {}
    std::vector<std::pair<int, pal::LPARAM>> events;
    std::vector<int> events2;
    std::set<int> veto;
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& e : events)
            codes.push_back(e.first);
        return codes;
    }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            const int code = static_cast<int>(pal::HIWORD(wParam));
            events.emplace_back(code, lParam);
            return veto.count(code) ? 1 : 0;
        }
        if (message == zelcontrol::WM_ZELCTRL_EVENT2) {
            events2.push_back(static_cast<int>(pal::HIWORD(wParam)));
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

struct Editor {
    zctest::AppFirst app;
    Screen screen;
    CPriceEditor* editor = nullptr;
    explicit Editor(int style, const char* code = "A000000") {
        zelcore::IZelUnknown* unknown = zelCreateObject(518);
        void* main = nullptr;
        EXPECT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
        editor = dynamic_cast<CPriceEditor*>(static_cast<zelcontrol::IPriceEditor*>(main));
        EXPECT_TRUE(editor->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                     pal::RECT{10, 10, 170, 34}, &screen, 55));
        editor->SetEditorStyle(style);
        editor->SetBasicData(code, 5.10, 5.50, 4.50, 5.00);
    }
    ~Editor() { editor->GetUnknown()->Release(); }
    std::string Shown() { return editor->Field().GetWindowText(); }
    void Key(pal::UINT vk) { editor->Field().SendMessage(pal::WM_KEYDOWN, vk, 1); }
    void Spin(int id, int delta) {
        pal::NMUPDOWN nm;
        nm.hdr.hwndFrom = id == 103 ? editor->SecondSpin()->m_hWnd : editor->Spin()->m_hWnd;
        nm.hdr.idFrom = static_cast<pal::UINT_PTR>(id);
        nm.hdr.code = pal::UDN_DELTAPOS;
        nm.iDelta = delta;
        editor->SendMessage(pal::WM_NOTIFY, static_cast<pal::WPARAM>(id), reinterpret_cast<pal::LPARAM>(&nm));
    }
};

}  // namespace

TEST(PriceEditor, TickStepsByMarketAndBand) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    struct Case {
        int style;
        const char* code;
        std::string from;
        pal::UINT key;
        std::string to;
    };
    for (const Case& c : std::vector<Case>{
             {CES_STOCK, "A000000", "4.98", pal::VK_UP, "5.00"},
             {CES_STOCK, "A000000", "5.00", pal::VK_UP, "5.05"},
             {CES_STOCK, "A000000", "5.05", pal::VK_DOWN, "5.00"},
             {CES_STOCK, "A000000", "5.00", pal::VK_DOWN, "4.98"},  // on the grid of the band below
             {CES_STOCK, "A000001", "450.00", pal::VK_UP, "450.01"},
             {CES_STOCK, "A000008", "5.00", pal::VK_DOWN, "4.99"},
             {CES_STOCK, "J000000", "5.00", pal::VK_DOWN, "4.98"},
             {CES_STOCK, "UNKNOWN", "5.00", pal::VK_UP, "5.05"},  // the band table still
             {CES_FUTURE, "A000000", "5.00", pal::VK_UP, "5.00"},
         }) {
        SCOPED_TRACE(std::string(c.code) + " " + c.from);
        Editor e(c.style, c.code);
        e.editor->SetText(c.from.c_str());
        e.Key(c.key);
        EXPECT_EQ(e.Shown(), c.to);
        const bool up = c.key == pal::VK_UP;
        EXPECT_EQ(e.screen.Codes(), (std::vector<int>{up ? 103 : 104, up ? 142 : 143}));
    }
    Editor kind(CES_STOCK, "A000001");
    EXPECT_EQ(kind.editor->Kind2(), 1);
    Editor elw(CES_STOCK, "J000000");
    EXPECT_EQ(elw.editor->CodeTable(), 80000131);
}

// A step moves the price by its tick and nothing else: every decimal of the field stays, and a
// market without a tick leaves the price as it is. Keys and spin clicks alike.
TEST(PriceEditor, AStepKeepsEveryDecimalOfThePrice) {
    struct Case {
        int style;
        int decimals;
        std::string from;
        bool up;
        bool spin;  // a click on the spin button instead of the arrow key
        std::string to;
    };
    for (const Case& c : std::vector<Case>{
             {CES_FUTURE, 5, "1.23456", true, false, "1.23456"},
             {CES_FUTURE, 5, "1.23456", false, true, "1.23456"},
             {CES_FUTURE, 3, "245.125", true, true, "245.125"},
             {CES_OPTION, 3, "0.015", true, false, "0.015"},
             {CES_FXMARGIN, 4, "1.2345", false, false, "1.2345"},
             {CES_STOCK, 5, "1.23456", true, false, "1.24456"},
             {CES_STOCK, 5, "1.23456", false, true, "1.22456"},
             {CES_STOCK, 3, "4.995", true, false, "5.015"},
             {CES_STOCK, 4, "5.0001", false, false, "4.9501"},
         }) {
        SCOPED_TRACE(std::to_string(c.style) + " " + c.from + (c.up ? " up" : " down"));
        Editor e(c.style, "");
        e.editor->SetDecimalPlaces(c.decimals);
        e.editor->SetText(c.from.c_str());
        ASSERT_EQ(e.editor->GetPlainTextString(), c.from);
        if (c.spin)
            e.Spin(101, c.up ? -1 : 1);
        else
            e.Key(c.up ? pal::VK_UP : pal::VK_DOWN);
        EXPECT_EQ(e.editor->GetPlainTextString(), c.to);
        EXPECT_EQ(e.screen.Codes(), (std::vector<int>{c.up ? 103 : 104, c.up ? 142 : 143}));
    }
}

TEST(PriceEditor, IncrementsAreExactAndAParentCanVetoAStep) {
    Editor e(CES_NONE);
    e.editor->SetIncrement(0.05);
    e.editor->SetText("0.10");
    e.Key(pal::VK_UP);
    EXPECT_EQ(e.Shown(), "0.15");
    e.editor->SetDecimalPlaces(0);
    e.editor->SetIncrement(0.5);  // truncated to 0 with no decimals
    e.editor->SetText("7");
    e.Key(pal::VK_DOWN);
    EXPECT_EQ(e.Shown(), "7");

    e.screen.events.clear();
    e.screen.veto = {103};
    e.Key(pal::VK_UP);
    EXPECT_EQ(e.screen.Codes(), std::vector<int>{103});
    EXPECT_EQ(e.Shown(), "7");
    // A read-only field is not stepped.
    e.screen.veto.clear();
    e.editor->SetIncrement(1);
    e.editor->SetReadOnly(1);
    e.Key(pal::VK_UP);
    EXPECT_EQ(e.Shown(), "7");
}

TEST(PriceEditor, SpinStylesTheirButtonsAndDeltas) {
    struct Case {
        int style;
        int spin_width;  // of the first spin button
        bool second;
        int first_delta_up;  // the delta of the first spin button that steps up
    };
    for (const Case& c : std::vector<Case>{{CSS_VERTICAL, 13, false, -1},
                                           {CSS_HORIZONTAL, 26, false, 1},
                                           {CSS_VERTICAL2, 13, true, -1},
                                           {CSS_VERTHORZ, 26, true, 1}}) {
        SCOPED_TRACE(c.style);
        Editor e(CES_NONE);
        e.editor->SetSpinStyle(c.style);
        pal::RECT rc;
        e.editor->Spin()->GetWindowRect(&rc);
        EXPECT_EQ(rc.right - rc.left, c.spin_width);
        ASSERT_EQ(e.editor->SecondSpin() != nullptr, c.second);
        e.editor->SetText("10.00");
        e.Spin(101, c.first_delta_up);
        EXPECT_EQ(e.Shown(), "11.00");
        e.Spin(101, -c.first_delta_up);
        EXPECT_EQ(e.Shown(), "10.00");
        if (c.second) {
            e.screen.events.clear();
            e.Spin(103, 0);  // up on a delta of 0 or less
            EXPECT_EQ(e.Shown(), "11.00");
            ASSERT_EQ(e.screen.events.size(), 2u);
            EXPECT_EQ(e.screen.events[0].second, 3);
            EXPECT_EQ(e.screen.events[1].second, 3);
            e.editor->SecondSpin()->GetWindowRect(&rc);
            EXPECT_EQ(rc.right - rc.left, 13);
        }
    }
    Editor none(CES_NONE);
    none.editor->SetSpinStyle(CSS_NONE);
    EXPECT_FALSE(none.editor->Spin()->IsWindowVisible());
    EXPECT_FALSE(none.editor->PopupButton()->IsWindowVisible());  // no popup button without a market
}

TEST(PriceEditor, FocusMovesBetweenFieldAndPopupButtonQuietly) {
    Editor e(CES_STOCK);
    pal::CEdit other;
    ASSERT_TRUE(other.Create(pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{180, 10, 250, 34}, &e.screen, 9));
    other.SetFocus();
    e.screen.events.clear();
    e.editor->SetFocusCtrl(1);
    EXPECT_EQ(e.screen.Codes(), std::vector<int>{120});
    // Tab in the field goes to the popup button, Shift+Tab there back to the field: no events.
    e.Key(pal::VK_TAB);
    EXPECT_EQ(CPriceEditor::GetFocus(), e.editor->PopupButton());
    e.editor->SendMessage(zelcontrol::WM_ZELCTRL_EVENT2, zelcontrol::MakeEventWParam(102, 127), 0);
    EXPECT_EQ(CPriceEditor::GetFocus(), &e.editor->Field());
    EXPECT_EQ(e.screen.Codes(), std::vector<int>{120});
    EXPECT_TRUE(e.screen.events2.empty());
    // Tab on the popup button is the screen's to handle.
    e.editor->SendMessage(zelcontrol::WM_ZELCTRL_EVENT2, zelcontrol::MakeEventWParam(102, 126), 0);
    EXPECT_EQ(e.screen.events2, std::vector<int>{126});
    // A step keeps the focus and selects everything again.
    e.editor->SetText("5.00");
    e.editor->Field().SetSel(0, -1);
    e.Key(pal::VK_UP);
    EXPECT_EQ(CPriceEditor::GetFocus(), &e.editor->Field());
    int start = -1, end = -1;
    e.editor->GetSel(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    other.SetFocus();
    EXPECT_EQ(e.screen.Codes().back(), 121);
}

// The focus leaving the editor as a whole is reported once (121), from the field or from the
// popup button, and the next focus coming in (to either) is reported again (120).
TEST(PriceEditor, FocusInAndOutIsReportedFromTheFieldAndFromThePopupButton) {
    enum Step { ToField, ToButton, TabToButton, ToOther };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"out from the button", {ToField, TabToButton, ToOther, ToField}, {120, 121, 120}},
        {"in and out by the button", {ToButton, ToOther, ToButton}, {120, 121, 120}},
        {"between the parts", {ToField, TabToButton, ToField, ToButton, ToOther}, {120, 121}},
        {"out from the field", {ToButton, ToField, ToOther}, {120, 121}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(CES_STOCK);
        pal::CEdit other;
        ASSERT_TRUE(other.Create(pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{180, 10, 250, 34}, &e.screen, 9));
        other.SetFocus();
        e.screen.events.clear();
        for (Step step : c.steps) {
            switch (step) {
                case ToField:
                    e.editor->SetFocusCtrl(1);
                    ASSERT_EQ(CPriceEditor::GetFocus(), &e.editor->Field());
                    break;
                case ToButton:
                    e.editor->PopupButton()->SetFocus();
                    ASSERT_EQ(CPriceEditor::GetFocus(), e.editor->PopupButton());
                    break;
                case TabToButton:
                    e.Key(pal::VK_TAB);
                    ASSERT_EQ(CPriceEditor::GetFocus(), e.editor->PopupButton());
                    break;
                case ToOther:
                    other.SetFocus();
                    break;
            }
        }
        EXPECT_EQ(e.screen.Codes(), c.codes);
    }
}

TEST(PriceEditor, PopupButtonOpensTheSelectionWindow) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    Editor e(CES_STOCK);
    e.editor->SetPreselectPrice(4.90);
    e.editor->SetText("5.00");
    zctest::SaveArtefact(paltest::Grab(e.screen), "price_editor");

    // A click on a row sets the price through the mask and sends 116; the Esc-key switch is
    // off while the window is open.
    int esc_during = -1;
    QTimer::singleShot(0, [&] {
        CPriceSelectWnd* popup = OpenPopup();
        ASSERT_NE(popup, nullptr);
        esc_during = vdd_GetESCKeyEnable();
        EXPECT_EQ(popup->List().Rows().front(), "5.45");
        EXPECT_EQ(popup->List().Rows().back(), "4.52");
        EXPECT_EQ(popup->List().GetSelectedRow(), 14);
        zctest::SaveArtefact(paltest::Grab(*popup), "price_editor_select_window");
        const int y = (15 - popup->List().GetTopIndex()) * 25 + 12;
        paltest::Click(popup->List(), pal::POINT{20, y});
    });
    paltest::Click(*e.editor->PopupButton(), pal::POINT{5, 5});
    EXPECT_EQ(esc_during, 0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    EXPECT_EQ(e.Shown(), "4.88");
    std::vector<int> codes = e.screen.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 102), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 116), codes.end());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 121), 0);  // the focus went to the editor's own window
    EXPECT_EQ(e.editor->OpenSelectWnd(), nullptr);

    // Esc closes it without a price; a parent answer to 102 keeps it shut.
    e.screen.events.clear();
    QTimer::singleShot(0, [&] {
        CPriceSelectWnd* popup = OpenPopup();
        ASSERT_NE(popup, nullptr);
        popup->SendMessage(pal::WM_KEYDOWN, pal::VK_ESCAPE, 0);
    });
    paltest::Click(*e.editor->PopupButton(), pal::POINT{5, 5});
    EXPECT_EQ(e.Shown(), "4.88");
    codes = e.screen.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 102), codes.end());
    EXPECT_EQ(std::find(codes.begin(), codes.end(), 116), codes.end());
    e.screen.veto = {102};
    paltest::Click(*e.editor->PopupButton(), pal::POINT{5, 5});
    EXPECT_EQ(OpenPopup(), nullptr);
}

TEST(PriceEditor, AQuitRequestEndsTheSelectionLoopAndReachesTheOuterLoop) {
    Editor e(CES_STOCK);
    QTimer::singleShot(0, [] { pal::PostQuitMessage(4); });
    e.editor->ShowPriceSelectWnd("A000000", 5.10, 5.50, 4.50, 5.00);
    EXPECT_EQ(e.editor->OpenSelectWnd(), nullptr);
    EXPECT_EQ(OpenPopup(), nullptr);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    EXPECT_EQ(pal::RunMessageLoop(), 4);
}

// The editor goes (its screen releasing it, or only its window destroyed) while its price
// selection window is open: the window, which the screen owns, goes with it and the call that
// opened it returns without touching a freed editor.
TEST(PriceEditor, TheEditorGoingWhileTheSelectionWindowIsOpenEndsTheWindowsLoop) {
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "released" : "window destroyed");
        zctest::AppFirst app;
        Screen screen;
        zelcore::IZelUnknown* unknown = zelCreateObject(518);
        void* main = nullptr;
        ASSERT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
        auto* editor = dynamic_cast<CPriceEditor*>(static_cast<zelcontrol::IPriceEditor*>(main));
        ASSERT_TRUE(editor->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                     pal::RECT{10, 10, 170, 34}, &screen, 55));
        editor->SetEditorStyle(CES_STOCK);
        bool opened = false, gone = false;
        QTimer::singleShot(0, [&] {
            opened = OpenPopup() != nullptr;
            gone = release ? unknown->Release() == 0 : editor->DestroyWindow() != 0;
        });
        editor->ShowPriceSelectWnd("A000000", 5.10, 5.50, 4.50, 5.00);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(gone);
        EXPECT_EQ(OpenPopup(), nullptr);
        EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
        const std::vector<int> codes = screen.Codes();
        EXPECT_EQ(std::find(codes.begin(), codes.end(), 116), codes.end());
        if (!release) {
            EXPECT_EQ(editor->OpenSelectWnd(), nullptr);
            unknown->Release();
        }
    }
}

TEST(PriceEditor, FactoryMakesIt) {
    zctest::AppFirst app;
    zelcontrol::IPriceEditor* editor = zelCreatePriceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetSpinStyle(), CSS_VERTICAL);
    EXPECT_EQ(editor->GetInitialValueType(), 1);  // no field window yet
    editor->SetText("5");                         // nothing without a window
    EXPECT_EQ(editor->GetPlainTextString(), "");
    editor->GetUnknown()->Release();
}
