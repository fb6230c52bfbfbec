// The object model and the factory: ids with and without a class, the interface answers, the
// reference count, the creator exports, the parent notices, and what the trading part installs
// when the library loads.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../controls/calendar.h"
#include "../controls/controls.h"
#include "../controls/controltypes.h"
#include "../controls/popupmenu.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "zelcontrol/zelcontrol.h"
#include "zelutil/syspath.h"

QB_EXPORT_C zelcontrol::ILabelEx* zelCreateLabel();
QB_EXPORT_C zelcontrol::ISplitterEx* zelCreateSplitter();

// The head every control interface starts with. Declared outside the unnamed namespace: a class
// the compiler can see has no derived class would have its calls bound to its own pure entries.
struct ControlInterfaceHead {
    ZELCONTROL_INTERFACE_HEAD;

protected:
    ~ControlInterfaceHead() = default;
};

// A control's unknown through the head its interface starts with. The controls share the head's
// layout, not a base class, so the call goes through a type the object does not have: the
// undefined-behaviour checker's dynamic-type check is left out of this one call.
__attribute__((no_sanitize("vptr"))) zelcore::IZelUnknown* UnknownOfControl(void* control) {
    return static_cast<ControlInterfaceHead*>(control)->GetUnknown();
}

namespace {

struct BoxRecorder {
    std::vector<std::string> boxes;
    BoxRecorder() {
        pal::SetMessageBoxHook(
            [this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT type) {
                boxes.push_back(std::string(text) + "|" + std::string(caption) + "|" + std::to_string(type));
                return pal::IDOK;
            });
    }
    ~BoxRecorder() { pal::SetMessageBoxHook({}); }
};

TEST(Factory, IdsWithoutAClassAreRefusedWithTheMessageAndZeroSilently) {
    paltest::GuiApp();
    BoxRecorder rec;
    EXPECT_EQ(zelCreateObject(0), nullptr);
    EXPECT_TRUE(rec.boxes.empty());
    for (unsigned id : {514u, 547u, 1u, 499u, 533u}) {
        rec.boxes.clear();
        EXPECT_EQ(zelCreateObject(id), nullptr) << id;
        ASSERT_EQ(rec.boxes.size(), 1u) << id;
        // The program's own box: captioned with the program's name.
        EXPECT_EQ(rec.boxes[0],
                  std::string("This control type is not supported. !!|") + zelGetProductName() + "|0");
    }
}

TEST(Factory, LabelAnswersItsInterfacesAndCountsReferences) {
    paltest::GuiApp();
    zelcore::IZelUnknown* unknown = zelCreateObject(501);
    ASSERT_NE(unknown, nullptr);
    void* main = nullptr;
    ASSERT_EQ(unknown->QueryInterface(512, &main), 0);
    auto* label = static_cast<zelcontrol::ILabelEx*>(main);
    EXPECT_EQ(label->GetUnknown(), unknown);
    ASSERT_NE(label->GetWnd(), nullptr);
    EXPECT_FALSE(label->GetWnd()->IsWindow());

    void* self = nullptr;
    EXPECT_EQ(unknown->QueryInterface(0x8001, &self), 0);
    EXPECT_EQ(self, unknown);
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(unknown->QueryInterface(0x8004, &untouched), pal::E_FAIL);
    EXPECT_EQ(unknown->QueryInterface(256, &untouched), pal::E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));

    EXPECT_EQ(unknown->AddRef(), 2);
    EXPECT_EQ(unknown->Release(), 1);
    EXPECT_EQ(unknown->Release(), 0);
}

TEST(Factory, ReleaseDestroysTheWindowWithTheControl) {
    paltest::GuiApp();
    paltest::HostWindow host;
    zelcontrol::ISplitterEx* splitter = zelCreateSplitter();
    ASSERT_NE(splitter, nullptr);
    pal::CWnd* wnd = splitter->GetWnd();
    ASSERT_TRUE(wnd->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                              pal::RECT{0, 0, 50, 4}, &host, 7));
    const pal::HWND hwnd = wnd->m_hWnd;
    EXPECT_TRUE(pal::IsWindow(hwnd));
    EXPECT_EQ(splitter->GetUnknown()->Release(), 0);
    EXPECT_FALSE(pal::IsWindow(hwnd));
}

TEST(Factory, TypeTableNamesTheScriptTypes) {
    auto name_of = [](unsigned id) -> std::string {
        for (const auto& t : zelcontrol::kControlTypeNames)
            if (t.id == id) return t.name ? t.name : "(none)";
        return "(absent)";
    };
    EXPECT_EQ(name_of(501), "Label");
    EXPECT_EQ(name_of(514), "Canvas");
    EXPECT_EQ(name_of(536), "(none)");
    EXPECT_EQ(name_of(533), "(absent)");
}

// Every creator export of the library is there under its plain name and gives the main interface
// of a new control of its id (the reference the factory gave, count 1). (The custom control's
// creator hands out an interface without the common head; the script tests make it.)
TEST(Factory, EveryCreatorExportMakesTheControlOfItsId) {
    paltest::GuiApp();
    BoxRecorder rec;
    const std::pair<const char*, unsigned> exports[] = {
        {"zelCreateButton", 500},       {"zelCreateLabel", 501},         {"zelCreateEdit", 502},
        {"zelCreateNumericEdit", 503},  {"zelCreateRadioButton", 504},   {"zelCreateTitleCtrl", 504},
        {"zelCreateTabCtrl", 505},      {"zelCreateCheckBox", 506},      {"zelCreateComboBox", 507},
        {"zelCreateDatePicker", 508},   {"zelCreateComboPopup", 508},    {"zelCreateSpinButton", 509},
        {"zelCreateTreeCtrl", 510},     {"zelCreateListCtrl", 511},      {"zelCreateGroupBox", 512},
        {"zelCreatePictureBox", 513},   {"zelCreateHtmlView", 516},      {"zelCreateVolumeEditor", 517},
        {"zelCreatePriceEditor", 518},  {"zelCreateSplitButton", 519},   {"zelCreateProgressCtrl", 520},
        {"zelCreateSliderCtrl", 521},   {"zelCreateAccountEditor", 522}, {"zelCreateScrollBar", 524},
        {"zelCreateGroupButton", 525},  {"zelCreateRichEdit", 526},      {"zelCreateSplitter", 528},
        {"zelCreateLinkLabel", 529},    {"zelCreateCommentCtrl", 530},   {"zelCreateCodeEditor", 531},
        {"zelCreateComboLabel", 532},   {"zelCreateMenu", 536},          {"zelCreateMatrixButton", 537},
        {"zelCreateEdit2", 538},        {"zelCreateColourPicker", 539},  {"zelCreateGraphSysMon", 540},
        {"zelCreateCandleScroll", 541}, {"zelCreateDateCalendar", 544},  {"zelPINPassword", 545},
        {"zelCreateRichEditCtrl", 546},
    };
    for (const auto& [name, id] : exports) {
        void* symbol = dlsym(RTLD_DEFAULT, name);
        ASSERT_NE(symbol, nullptr) << name;
        auto* main = reinterpret_cast<void* (*)()>(symbol)();
        ASSERT_NE(main, nullptr) << name;
        zelcore::IZelUnknown* unknown = UnknownOfControl(main);
        ASSERT_NE(unknown, nullptr) << name;
        void* answer = nullptr;
        EXPECT_EQ(unknown->QueryInterface(512, &answer), 0) << name;
        EXPECT_EQ(answer, main) << name;
        EXPECT_EQ(unknown->Release(), 0) << name << " " << id;
    }
    EXPECT_TRUE(rec.boxes.empty());
}

template <class T>
constexpr bool kMadeByTradingCreator = false;
template <class T>
constexpr bool kMadeByTradingCreator<zelcontrol::Registered<T>> = true;

// The library as a program loads it: the trading part has registered the creator of each of its
// controls with the factory and filled the seams of the basic controls.
TEST(Factory, LoadingTheLibraryInstallsTheTradingCreatorsAndSources) {
    paltest::GuiApp();
    BoxRecorder rec;
    std::vector<unsigned> ids;
#define ZC_TRADING_TYPE(id, name, cls)                              \
    if constexpr (kMadeByTradingCreator<cls>) {                     \
        ids.push_back(id);                                          \
        zelcore::IZelUnknown* unknown = zelCreateObject(id);        \
        ASSERT_NE(unknown, nullptr) << id;                          \
        void* main = nullptr;                                       \
        EXPECT_EQ(unknown->QueryInterface(512, &main), 0) << id;    \
        EXPECT_NE(main, nullptr) << id;                             \
        void* self = nullptr;                                       \
        EXPECT_EQ(unknown->QueryInterface(0x8001, &self), 0) << id; \
        EXPECT_EQ(self, unknown) << id;                             \
        EXPECT_EQ(unknown->Release(), 0) << id;                     \
    }
    using namespace zelcontrol;
    ZELCONTROL_TYPES(ZC_TRADING_TYPE)
#undef ZC_TRADING_TYPE
    EXPECT_EQ(ids, (std::vector<unsigned>{507, 516, 517, 518, 522, 531, 532, 545}));
    EXPECT_TRUE(rec.boxes.empty());

    EXPECT_TRUE(zelcontrol::HasDefaultClosingDateSource());
    EXPECT_TRUE(zelcontrol::HasDefaultCalendarMemoSource());
    EXPECT_TRUE(zelcontrol::HasDefaultStockMemoOpener());
    EXPECT_TRUE(zelcontrol::HasDefaultLinkScreenProvider());
}

// A parent that records the control notices it gets.
class FactoryParent : public paltest::HostWindow {
public:
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> notices;
    pal::LRESULT answer = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            notices.emplace_back(wParam, lParam);
            return answer;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(Factory, NoticesReachALiveParentOnly) {
    paltest::GuiApp();
    CSplitterEx orphan;
    EXPECT_EQ(orphan.SendCtrlEvent(zelcontrol::MakeEventWParam(5, 112), 0), 0);

    FactoryParent parent;
    parent.answer = 42;
    CSplitterEx child;
    ASSERT_TRUE(child.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD, pal::RECT{0, 0, 10, 10},
                               &parent, 5));
    EXPECT_EQ(child.SendCtrlEvent(zelcontrol::MakeEventWParam(5, 112), 9), 42);
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0].first, static_cast<pal::WPARAM>(5 | (112 << 16)));
    EXPECT_EQ(parent.notices[0].second, 9);
}

}  // namespace
