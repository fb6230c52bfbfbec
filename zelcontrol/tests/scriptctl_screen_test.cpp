// An order-entry screen made of script-bound controls: a real module opened through the
// screen factory creates its controls with CreateS property lists as the builder writes them,
// and the user's clicks, keys and the splitter's moves run the module's functions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script/scriptentry.h"
#include "../scriptctl/buttons.h"
#include "../scriptctl/combos.h"
#include "../scriptctl/edits.h"
#include "../scriptctl/range.h"
#include "../scriptctl/script_priceeditor.h"
#include "pal/controls/slider.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"

namespace {

using namespace zelcontrol;
using screen_test::Control;
using screen_test::Site;

// The order-entry screen: each control made with CreateS from its builder list.
const std::vector<Control>& OrderControls() {
    // Built once and shared, so the module text and the later child count use the same list. Some
    // entries depend on each other: btnLeft ends at 110, where the 4 wide splitter starts, and
    // btnRight starts at 114. edtQty follows prcOrder because the test expects Enter to move the
    // focus there. The slider's Value of 5 is what the buy handler must read later.
    static const std::vector<Control> controls = {
        {"Button",
         "btnBuy",
         {{"PosLeft", "10"},
          {"PosTop", "10"},
          {"Width", "80"},
          {"Height", "24"},
          {"Text", "Buy"},
          {"Style", "CBT_PUSHDOWN"},
          {"TextAlign", "CALIGN_CENTER"}}},
        {"CheckBox",
         "chkAll",
         {{"PosLeft", "100"},
          {"PosTop", "10"},
          {"Width", "80"},
          {"Height", "20"},
          {"Text", "All"},
          {"BorderStyle", "CBS_NONE"}}},
        {"RadioButton",
         "rdoSide",
         {{"PosLeft", "190"},
          {"PosTop", "10"},
          {"Width", "120"},
          {"Height", "20"},
          {"Items", "Buy;Sell"},
          {"Direction", "CD_HORIZONTAL"}}},
        {"SliderCtrl",
         "sldQty",
         {{"PosLeft", "10"},
          {"PosTop", "50"},
          {"Width", "200"},
          {"Height", "30"},
          {"Maximum", "20"},
          {"Value", "5"},
          {"TickFrequency", "2"}}},
        {"ComboBox",
         "cmbKind",
         {{"PosLeft", "220"},
          {"PosTop", "50"},
          {"Width", "100"},
          {"Height", "22"},
          {"Style", "CCBT_DROPDOWNLIST"},
          {"Items", "Cash;Credit;"}}},
        {"DatePicker",
         "dtpDate",
         {{"PosLeft", "330"},
          {"PosTop", "50"},
          {"Width", "100"},
          {"Height", "22"},
          {"Format", "CDPT_DATE"},
          {"Text", "20261213"}}},
        {"PriceEditor",
         "prcOrder",
         {{"PosLeft", "10"},
          {"PosTop", "90"},
          {"Width", "140"},
          {"Height", "22"},
          {"DecimalPlaces", "0"},
          {"Increment", "1"},
          {"Text", "7"}}},
        {"Edit",
         "edtQty",
         {{"PosLeft", "160"},
          {"PosTop", "90"},
          {"Width", "100"},
          {"Height", "22"},
          {"LimitText", "10"},
          {"TextAlign", "CALIGN_RIGHT"}}},
        {"SplitButton",
         "spbMore",
         {{"PosLeft", "270"},
          {"PosTop", "90"},
          {"Width", "90"},
          {"Height", "22"},
          {"Text", "More"},
          {"MenuButton", "true"}}},
        {"Button", "btnLeft", {{"PosLeft", "10"}, {"PosTop", "130"}, {"Width", "100"}, {"Height", "100"}}},
        {"Button", "btnRight", {{"PosLeft", "114"}, {"PosTop", "130"}, {"Width", "100"}, {"Height", "100"}}},
        {"Splitter",
         "spl",
         {{"PosLeft", "110"},
          {"PosTop", "130"},
          {"Width", "4"},
          {"Height", "100"},
          {"Direction", "CD_VERTICAL"}}},
    };
    return controls;
}

// Builds the module's source around the control list. Handlers are tied to controls by name alone,
// as in btnBuy_OnClick, so renaming a control in the list means renaming its functions here too.
std::string OrderModule() {
    // The list becomes two pieces of script: declarations at module level, so the handlers can use
    // the controls after _OnInitialize has returned, and creation lines that run inside it.
    const screen_test::ControlLines lines = screen_test::LinesOf(OrderControls());
    const std::string declarations = "Screen g_screen;\n" + lines.declarations;
    const std::string& creation = lines.creation;
    // _OnInitialize creates the screen first, since the controls need its handle, and calls
    // SetPane only once both buttons exist. The counters let C++ see which handlers ran; g_qty
    // starts at -1 so that an unread slider differs from a value of 0. Get numbers them: 0 buy, 1
    // all, 2 thumb, 3 split, 4 quantity, 5 enter, 6 before-spin, 7 menu, 8 last character, and
    // anything else the character count. The two bool handlers return true, which refuses the spin
    // step and keeps the menu closed.
    return "//vdx style=1\n//section main\n" + declarations +
           "int g_buy = 0; int g_all = 0; int g_thumb = 0; int g_split = 0; int g_qty = -1;\n"
           "int g_enter = 0; int g_before = 0; int g_menu = 0; uint g_char = 0; int g_chars = 0;\n"
           "int _OnInitialize(Hwnd h) {\n"
           "  g_screen._SetName(5, \"Order\");\n"
           "  if (g_screen.Create(h, 0, 0, 460, 300, 0) < 0) return 0;\n"
           "  Hwnd s = g_screen.GetHandle();\n" +
           creation +
           "  spl.SetPane(s, btnLeft.GetHandle(), btnRight.GetHandle());\n"
           "  String item = \"Cancel all\"; spbMore.AddMenuItem(1, item);\n"
           "  ImageList@ images = ImageList(); btnBuy.SetImageList(images);\n"
           "  return g_screen.OnInitialUpdate();\n"
           "}\n"
           "void btnBuy_OnClick() { ++g_buy; g_qty = sldQty.get_Value(); }\n"
           "void chkAll_OnClick() { ++g_all; }\n"
           "void sldQty_OnThumbPosChanged() { ++g_thumb; }\n"
           "void spl_OnSplitPosChanged() { ++g_split; }\n"
           "void prcOrder_OnEnterPress() { ++g_enter; }\n"
           "bool prcOrder_OnBeforeSpinUp() { ++g_before; return true; }\n"
           "bool spbMore_OnMenuClick() { ++g_menu; return true; }\n"
           "void edtQty_OnChar(uint unKeycode) { ++g_chars; g_char = unKeycode; }\n"
           "void MoveSplit(int n) { spl.SetValue(n); }\n"
           "int Year() { DateTime d = dtpDate.GetDate(); return d.bValid ? d.nYear : -1; }\n"
           "void NextDay() { DateTime d(2026, 12, 14); dtpDate.SetDate(d); }\n"
           "int Get(int w) { return w == 0 ? g_buy : w == 1 ? g_all : w == 2 ? g_thumb : w == 3 ? g_split :\n"
           "  w == 4 ? g_qty : w == 5 ? g_enter : w == 6 ? g_before : w == 7 ? g_menu : w == 8 ? int(g_char) "
           ":\n"
           "  g_chars; }\n";
}

// Gives each test a script engine pointed at a fresh folder that holds the Order module, and
// collects message box texts in place of showing them.
class ScriptCtlScreen : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        // The engine belongs to the VDRunner singleton; the fixture borrows the handle and so does
        // not release it.
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        const std::string folder = qbtest::MakeInstallRoot("scriptctl") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder.c_str());
        qbtest::WriteFile(folder + "/Order.vdx", OrderModule());
        // Answering IDOK at once keeps a script error from blocking the run in a dialog. The text
        // is kept so that a failed start can print its reason.
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes_.emplace_back(text);
            return pal::IDOK;
        });
    }
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { pal::SetMessageBoxHook({}); }

    // with_arg tells a call that passes 0 from one that passes nothing, since arg is 0 in both
    // cases.
    int Run(const std::string& instance, const char* decl, int arg = 0, bool with_arg = false) {
        return screen_test::Run(engine_, instance, decl, arg, with_arg);
    }
    // Reads one of the module's counters; the numbering is in the script's Get function.
    int Get(const std::string& instance, int which) { return Run(instance, "int Get(int w)", which, true); }

    // Gives null both for a missing name and for a control of another type, so callers must check
    // the result before using it.
    template <class T>
    T* Find(buCScreen* screen, const std::string& name) {
        for (IVDPUIC* child : screen->Children())
            if (*child->GetName() == name) return dynamic_cast<T*>(child);
        return nullptr;
    }

    HVDPRTE engine_ = 0;
    std::vector<std::string> boxes_;
};

// Follows one screen from loading to release. Input goes to the real controls, and the results are
// read back through the module's counters, so each check covers the way from control to script
// function. The counters are never reset, so a new step must allow for what earlier ones added.
TEST_F(ScriptCtlScreen, OrderEntryControlsRunTheModulesFunctions) {
    Site site(500, 300);
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Order", nullptr);
    ASSERT_NE(unknown, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    // The site is set before the start, so the screen already has it when its controls are
    // created.
    static_cast<zelcore::IZelScreen*>(z)->SetSite(&site);
    ASSERT_EQ(static_cast<zelcore::IZelScreen*>(z)->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 400, 300), 1)
        << (boxes_.empty() ? "" : boxes_[0]);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    // The pointer went into the void* as a CWnd*, so it has to come back out as one before the
    // cast down to the screen class.
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    const std::string module = screen->ModuleName();
    // Every entry in the list must have become a child; a control that failed to create would show
    // here.
    ASSERT_EQ(screen->Children().size(), OrderControls().size());

    // The property lists reached the controls.
    auto* buy = Find<buCButton>(screen, "btnBuy");
    auto* qty = Find<buCSliderCtrl>(screen, "sldQty");
    auto* spl = Find<buCSplitter>(screen, "spl");
    auto* left = Find<buCButton>(screen, "btnLeft");
    // The pointers are used without further checks, so the test has to stop here if one is null.
    ASSERT_TRUE(buy && qty && spl && left);
    EXPECT_EQ(buy->GetWindowText(), "Buy");
    std::string text;
    qty->GetPropertyText("Maximum", &text);
    EXPECT_EQ(text, "20");
    qty->GetPropertyText("Value", &text);
    EXPECT_EQ(text, "5");
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));

    // A click on the button runs its handler, which reads the slider.
    paltest::Click(*buy, {10, 10});
    // A click may be handled only when events are processed, so the counter is polled and not read
    // once.
    ASSERT_TRUE(paltest::WaitUntil([&] { return Get(module, 0) == 1; }));
    // The handler replaced the initial -1 with the slider's value from the list.
    EXPECT_EQ(Get(module, 4), 5);

    // The arrow key moves the slider: one event; a notice at the same place: none.
    qty->Slider().SetFocus();
    // Moves the slider from 5 to 6, which is why the repeated notice below carries 6.
    qty->Slider().SendMessage(pal::WM_KEYDOWN, pal::VK_RIGHT, 0);
    EXPECT_EQ(Get(module, 2), 1);
    qty->SendMessage(pal::WM_HSCROLL, pal::MAKEWPARAM(pal::TB_ENDTRACK, 6),
                     static_cast<pal::LPARAM>(qty->Slider().m_hWnd));
    EXPECT_EQ(Get(module, 2), 1);

    // The splitter moved by the script: the screen moves the panes and the script hears of it.
    pal::RECT before{};
    left->GetWindowRect(&before);
    // MoveSplit returns nothing, so the number says only whether the call ran through, not how far
    // the splitter went.
    EXPECT_GT(Run(module, "void MoveSplit(int n)", 70, true), -1000);  // ran to its end
    pal::RECT after{};
    left->GetWindowRect(&after);
    // Only growth is checked, so the exact width is left open.
    EXPECT_GT(after.right - after.left, before.right - before.left);
    EXPECT_EQ(Get(module, 3), 1);

    // The lists reached the other controls.
    auto* kind = Find<buCCombo>(screen, "cmbKind");
    auto* date = Find<buCComboPopup>(screen, "dtpDate");
    auto* side = Find<buCRadio>(screen, "rdoSide");
    auto* price = Find<buCPriceEditor>(screen, "prcOrder");
    auto* qty_edit = Find<buCMaskEdit>(screen, "edtQty");
    auto* more = Find<buCSplitButton>(screen, "spbMore");
    ASSERT_TRUE(kind && date && side && price && qty_edit && more);
    // CBS_DROPDOWNLIST is 3, both low bits together; CBS_SIMPLE is 1 and CBS_DROPDOWN is 2, so the
    // whole mask has to match.
    EXPECT_EQ(kind->GetStyle() & 3u, 3u);  // a drop-down list from its list's Style
    // "Cash;Credit;" ends in a semicolon, and that must not add an empty third item.
    EXPECT_EQ(kind->GetCount(), 2);
    EXPECT_EQ(date->DateText(), "20261213");
    // Goes through the script's DateTime, which would give -1 for a date that is not valid.
    EXPECT_EQ(Run(module, "int Year()"), 2026);
    EXPECT_GT(Run(module, "void NextDay()"), -1000);  // ran to its end
    EXPECT_EQ(date->DateText(), "20261214");
    // The script's own handle to the list was local to _OnInitialize and is long gone, so the
    // button must still hold it.
    ASSERT_NE(Find<buCButton>(screen, "btnBuy")->GetImageList(), nullptr);
    EXPECT_EQ(side->GetItemCount(), 2);
    EXPECT_EQ(price->PlainText(), "7");

    // The script refuses the spin step up.
    price->Field().SendMessage(pal::WM_KEYDOWN, pal::VK_UP, 1);
    // The handler ran once and returned true, so the text below stays at 7 and does not become 8.
    EXPECT_EQ(Get(module, 6), 1);
    EXPECT_EQ(price->PlainText(), "7");

    // Enter in the price editor: the focus moves on to the next field, then OnEnterPress runs.
    price->Field().SetFocus();
    price->Field().SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    EXPECT_EQ(Get(module, 5), 1);
    pal::CWnd* focus = pal::CWnd::GetFocus();
    // The focus may rest on the edit itself or on a window inside it; both count.
    EXPECT_TRUE(focus == qty_edit || (focus != nullptr && qty_edit->IsChild(focus)));

    // Typed characters reach OnChar.
    qty_edit->SendMessage(pal::WM_CHAR, '5', 0);
    qty_edit->SendMessage(pal::WM_CHAR, '0', 0);
    EXPECT_EQ(Get(module, 9), 2);
    // g_char keeps only the latest key, so '0' has replaced '5' while the count stands at 2.
    EXPECT_EQ(Get(module, 8), '0');

    // The menu button's click asks the script, which keeps the menu closed.
    paltest::Click(*more, {40, 10});
    // OnMenuClick returns true, so no open menu is left waiting for input when the test goes on.
    ASSERT_TRUE(paltest::WaitUntil([&] { return Get(module, 7) == 1; }));

    // The window goes first, while the reference still keeps the screen object alive. The control
    // pointers found above must not be used from here on.
    screen->DestroyWindow();
    unknown->Release();
}

}  // namespace
