// The builder-side exports, found by name in the loaded library as the builder finds them:
// objects of every type, control descriptions, property data types, enumeration lists, a
// dialog module's record and the release of the shared tooltip window.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../bindings/builder.h"
#include "../controls/controltypes.h"
#include "../controls/tooltip.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "webengine_setup.h"
#include "zelcontrol/scriptbind.h"
#include "zelutil/syspath.h"

namespace {

using zelcontrol::IVDPUIC;
using zelcontrol::tagSVDPControlInfo;

template <class F>
F* Export(const char* name) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<F*>(symbol);
}

// The exports as the builder binds them.
struct Builder {
    decltype(bu_CreateObject)* create = Export<decltype(bu_CreateObject)>("bu_CreateObject");
    decltype(bu_DestroyObject)* destroy = Export<decltype(bu_DestroyObject)>("bu_DestroyObject");
    decltype(bu_GetControlInfo)* info = Export<decltype(bu_GetControlInfo)>("bu_GetControlInfo");
    decltype(bu_GetSPControlUserInfo)* user_info =
        Export<decltype(bu_GetSPControlUserInfo)>("bu_GetSPControlUserInfo");
    decltype(bu_GetSPCPropertyDataType)* data_type =
        Export<decltype(bu_GetSPCPropertyDataType)>("bu_GetSPCPropertyDataType");
    decltype(bu_GetEnumListWithPropertyType)* enum_list =
        Export<decltype(bu_GetEnumListWithPropertyType)>("bu_GetEnumListWithPropertyType");
    decltype(bu_DeInitControl)* deinit = Export<decltype(bu_DeInitControl)>("bu_DeInitControl");
};

class BuilderExports : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        // The text, the caption and the type of each box.
        pal::SetMessageBoxHook(
            [this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT type) {
                boxes_.push_back(std::string(text) + "|" + std::string(caption) + "|" + std::to_string(type));
                return pal::IDOK;
            });
    }
    void TearDown() override { pal::SetMessageBoxHook({}); }

    Builder bu_;
    std::vector<std::string> boxes_;
};

bool IsEmpty(const tagSVDPControlInfo& info) {
    return info.nMethodCount == 0 && info.methods.empty() && info.nPropertyCount == 0 &&
           info.properties.empty() && info.nEventCount == 0 && info.events.empty();
}

// Every named type of the control type table: an object with a description that is its own,
// made and destroyed with and without a window; or null and the message.
TEST_F(BuilderExports, EveryTypeIsMadeAndDestroyedOrRefusedWithTheMessage) {
    paltest::HostWindow parent(400, 300);
    std::set<const tagSVDPControlInfo*> records;
    int made = 0;
    int windows = 0;
    for (const zelcontrol::ControlTypeName& type : zelcontrol::kControlTypeNames) {
        if (type.name == nullptr) continue;
        SCOPED_TRACE(type.name);
        boxes_.clear();
        IVDPUIC* control = bu_.create(type.name);
        if (control == nullptr) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0], std::string(type.name) + " - This control type is not supported. !!|" +
                                     zelGetProductName() + "|0");
            EXPECT_TRUE(IsEmpty(bu_.info(type.name)));
            continue;
        }
        ++made;
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(control->GetHandle(), 0u);  // no window yet
        const tagSVDPControlInfo& info = bu_.info(type.name);
        EXPECT_FALSE(IsEmpty(info));
        EXPECT_TRUE(records.insert(&info).second) << "a record of its own";
        EXPECT_EQ(bu_.user_info(type.name), &info);
        EXPECT_EQ(bu_.destroy(control), 1u);

        // A second object gets a window on the design surface (flag 8), which bu_DestroyObject
        // takes down with the object (a windowless control has none).
        control = bu_.create(type.name);
        ASSERT_NE(control, nullptr);
        const int id = control->Create(parent.m_hWnd, 0, 0, 80, 24, 8);
        const pal::HWND hwnd = control->GetHandle();
        if (id >= 0 && hwnd != 0) {
            ++windows;
            EXPECT_NE(pal::CWnd::FromHandle(hwnd), nullptr);
        }
        EXPECT_EQ(bu_.destroy(control), 1u);
        if (hwnd != 0) {
            EXPECT_EQ(pal::CWnd::FromHandle(hwnd), nullptr);
        }
    }
    EXPECT_GE(made, 20);
    EXPECT_GE(windows, 20);
    EXPECT_EQ(bu_.destroy(nullptr), 1u);
}

// A screen on the design surface shows the builder's dot grid while asked to and frames its
// margins in blue.
TEST_F(BuilderExports, ScreenDesignViewShowsGridAndMargins) {
    paltest::HostWindow parent(300, 200);
    IVDPUIC* screen = bu_.create("Screen");
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(screen->Create(parent.m_hWnd, 0, 0, 120, 80, 8), 0);
    screen->SetDesignOption(1, 10, 10);
    for (const auto& [name, value] : {std::pair{"IndentLeft", "5"}, std::pair{"IndentTop", "7"},
                                      std::pair{"IndentRight", "6"}, std::pair{"IndentBottom", "4"}})
        EXPECT_EQ(screen->PutPropertyText(name, value), 1) << name;
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    pal::CWnd* wnd = pal::CWnd::FromHandle(screen->GetHandle());
    ASSERT_NE(wnd, nullptr);
    const pal::COLORREF black = pal::RGB(0, 0, 0);
    const pal::COLORREF blue = pal::RGB(0, 0, 255);
    QImage image = paltest::Grab(*wnd);
    EXPECT_EQ(paltest::PixelAt(image, 20, 30), black);
    EXPECT_EQ(paltest::PixelAt(image, 110, 70), black);
    const pal::COLORREF back = paltest::PixelAt(image, 21, 30);
    EXPECT_NE(back, black);
    EXPECT_NE(back, blue);
    // The frame: the client rectangle less the margins, right and bottom edges exclusive.
    EXPECT_EQ(paltest::PixelAt(image, 5, 15), blue);
    EXPECT_EQ(paltest::PixelAt(image, 50, 7), blue);
    EXPECT_EQ(paltest::PixelAt(image, 113, 15), blue);
    EXPECT_EQ(paltest::PixelAt(image, 50, 75), blue);
    EXPECT_EQ(paltest::PixelAt(image, 4, 15), back);
    EXPECT_EQ(paltest::PixelAt(image, 114, 15), back);

    // Without the grid only the frame stays.
    screen->SetDesignOption(0, 10, 10);
    image = paltest::Grab(*wnd);
    EXPECT_EQ(paltest::PixelAt(image, 20, 30), back);
    EXPECT_EQ(paltest::PixelAt(image, 5, 15), blue);
    EXPECT_EQ(bu_.destroy(screen), 1u);
}

TEST_F(BuilderExports, NamesOutsideTheTableAndEmptyNames) {
    for (const char* name : {"FutureHoga", "GlobalFutureHoga", "NoSuchCtrl"}) {
        boxes_.clear();
        EXPECT_EQ(bu_.create(name), nullptr) << name;
        ASSERT_EQ(boxes_.size(), 1u) << name;
        EXPECT_EQ(boxes_[0], std::string(name) + " - This control type is not supported. !!|" +
                                 zelGetProductName() + "|0");
        EXPECT_TRUE(IsEmpty(bu_.info(name))) << name;
        EXPECT_EQ(bu_.user_info(name), nullptr) << name;
    }
    boxes_.clear();
    EXPECT_EQ(bu_.create(""), nullptr);
    EXPECT_EQ(bu_.create(nullptr), nullptr);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(IsEmpty(bu_.info("")));
    EXPECT_TRUE(IsEmpty(bu_.info(nullptr)));
    EXPECT_EQ(bu_.user_info(nullptr), nullptr);
    // Every name without description shares the one empty record.
    EXPECT_EQ(&bu_.info("NoSuchCtrl"), &bu_.info(nullptr));
}

TEST_F(BuilderExports, ButtonDescriptionHasTheCommonPartsFirst) {
    const tagSVDPControlInfo& info = bu_.info("Button");
    EXPECT_EQ(&bu_.info("Button"), &info);
    ASSERT_EQ(info.nPropertyCount, 14 + 9);
    ASSERT_EQ(info.properties.size(), 23u);
    struct Common {
        int index;
        const char* name;
        const char* value;
        int data_type;
    } common[] = {
        {0, "Name", "", 1}, {1, "PosLeft", "0", 2}, {5, "Visible", "true", 0}, {13, "TextBold", "false", 0}};
    for (const Common& c : common) {
        EXPECT_EQ(info.properties[c.index].name, c.name);
        EXPECT_EQ(info.properties[c.index].default_value, c.value);
        EXPECT_EQ(info.properties[c.index].data_type, c.data_type);
        EXPECT_EQ(info.properties[c.index].category, 0);
    }
    EXPECT_EQ(info.properties[14].name, "Text");
    EXPECT_EQ(info.properties[14].category, 3);
    EXPECT_EQ(info.properties[16].name, "Style");
    EXPECT_EQ(info.properties[16].default_value, "CBT_PUSHDOWN");
    ASSERT_GE(info.nMethodCount, 12);
    EXPECT_EQ(info.methods[0], "void SetProperty(const String &in, const String &in)");
    EXPECT_EQ(info.nEventCount, 1);
    ASSERT_EQ(info.events.size(), 1u);
    EXPECT_FALSE(info.events[0].empty());

    // The named property's data type, whatever its place in the list.
    struct Case {
        const char* property;
        int data_type;
    } cases[] = {{"Name", 1},         {"Visible", 0}, {"Style", 1000},
                 {"TextAlign", 1008}, {"icon", 7},    {"NoSuch", 6}};
    for (const Case& c : cases)
        EXPECT_EQ(bu_.data_type("Button", c.property), c.data_type) << c.property;
    EXPECT_EQ(bu_.data_type("Button", nullptr), 6);
    EXPECT_EQ(bu_.data_type("NeverDescribed", "Name"), 6);
    EXPECT_EQ(bu_.data_type(nullptr, "Name"), 6);
}

// The counts of own properties and events of the types, with the common parts in front.
TEST_F(BuilderExports, DescriptionsCountTheirOwnPartsAfterTheCommonOnes) {
    struct Case {
        const char* name;
        int properties;
        int events;
    } cases[] = {
        {"Screen", 11, 15},     {"Control", 6, 12},      {"CustomCtrl", 3, 0},  {"DialogCtrl", 3, 0},
        {"Edit", 21, 8},        {"CheckBox", 8, 1},      {"ComboBox", 18, 5},   {"SpinButton", 1, 2},
        {"VScrollBar", 5, 1},   {"HScrollBar", 5, 1},    {"Splitter", 3, 1},    {"ComboLabel", 21, 5},
        {"CalendarCtrl", 0, 1}, {"PriceEditor", 21, 10}, {"SliderCtrl", 10, 1}, {"ProgressBar", 4, 0},
        {"Label", 16, 4},       {"TabCtrl", 13, 1},      {"TreeCtrl", 1, 4},    {"ListCtrl", 1, 3},
        {"GroupBox", 6, 0},     {"PictureBox", 5, 2},    {"Canvas", 8, 1},      {"WebBrowser", 2, 2},
        {"LinkLabel", 10, 1},   {"CommentCtrl", 8, 2},   {"PopupMenu", 0, 0},   {"GraphSysMon", 1, 1},
    };
    for (const Case& c : cases) {
        const tagSVDPControlInfo& info = bu_.info(c.name);
        EXPECT_EQ(info.nPropertyCount, 14 + c.properties) << c.name;
        EXPECT_EQ(static_cast<int>(info.properties.size()), info.nPropertyCount) << c.name;
        EXPECT_EQ(info.nEventCount, c.events) << c.name;
        ASSERT_GE(info.nMethodCount, 12) << c.name;
        EXPECT_EQ(info.methods[11], "void _SetName(int nLen, const String &in)") << c.name;
    }
}

// The builder lists a type's events in the order of its table.
TEST_F(BuilderExports, DescriptionsListTheEventsInTheirTableOrder) {
    struct Case {
        const char* name;
        std::vector<int> events;
    } cases[] = {
        {"Label", {0, 9, 55, 12}},
        {"ComboBox", {11, 19, 20, 15, 16}},
        {"DatePicker", {19, 20, 11, 15, 16}},
        {"SplitButton", {0, 28, 29}},
        {"AccountEditor", {48, 46, 47}},
        {"PriceEditor", {19, 20, 25, 26, 7, 8, 27, 11, 15, 16}},
        {"Edit", {19, 20, 21, 15, 16, 56, 57, 58}},
        {"TreeCtrl", {40, 41, 42, 49}},
        {"Screen", {2, 3, 4, 12, 13, 14, 17, 18, 44, 45, 50, 51, 54, 59, 43}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (int id : c.events)
            expected.push_back(zelcontrol::GetEventDecl(id));
        EXPECT_EQ(bu_.info(c.name).events, expected) << c.name;
    }
}

// The timer and the tooltip are described without the common properties and methods.
TEST_F(BuilderExports, TimerAndToolTipHaveNoCommonParts) {
    struct Case {
        const char* name;
        int properties;
        int events;
    } cases[] = {{"TimerCtrl", 1, 1}, {"ToolTip", 1, 0}};
    for (const Case& c : cases) {
        const tagSVDPControlInfo& info = bu_.info(c.name);
        EXPECT_EQ(info.nPropertyCount, c.properties) << c.name;
        ASSERT_FALSE(info.properties.empty()) << c.name;
        EXPECT_NE(info.properties[0].name, "Name") << c.name;
        EXPECT_EQ(info.nEventCount, c.events) << c.name;
        EXPECT_LT(info.nMethodCount, 12) << c.name;  // own methods only: the common set alone is 12
    }
}

TEST_F(BuilderExports, EnumerationLists) {
    EXPECT_STREQ(bu_.enum_list(EVDP_PDT_BOOL), "true;false");
    const std::string borders = bu_.enum_list(static_cast<tagEVDPPROPERTYDATATYPE>(1001));
    EXPECT_TRUE(borders.starts_with("CBS_NONE;")) << borders;
    EXPECT_TRUE(borders.ends_with(";CBS_ETCHED")) << borders;
    EXPECT_EQ(std::count(borders.begin(), borders.end(), ';'), 11);
    // Enumerations of ActiveX libraries start at 2000; none is registered here.
    EXPECT_EQ(bu_.enum_list(EVDP_PDT_AXENUM_FIRST), nullptr);
    EXPECT_EQ(bu_.enum_list(EVDP_PDT_NONE), nullptr);
}

// A dialog control reads its module's description into the kept records, where the builder
// finds it by the module's name.
TEST_F(BuilderExports, DialogModuleRecordIsKeptUnderTheModuleName) {
    const std::string module = "builder.probe";
    qbtest::WriteFile(zelcontrol::GetScreenFolder() + module + ".vdx",
                      "//vdx style=2\n//section main\n"
                      "interface SPProperty { String get_Title(); bool get_Active(); double get_Ratio(); }\n"
                      "interface SPMethod { int Twice(int a); }\n"
                      "interface SPEvent { void Changed(int n); }\n"
                      "String get_Title() { return \"t\"; }\n"
                      "bool get_Active() { return true; }\n"
                      "double get_Ratio() { return 0.5; }\n"
                      "int Twice(int a) { return 2 * a; }\n");
    ASSERT_EQ(bu_.user_info(module.c_str()), nullptr);
    IVDPUIC* dialog = bu_.create("DialogCtrl");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->PutPropertyText("ModuleName", module), 1);
    const tagSVDPControlInfo* info = bu_.user_info(module.c_str());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->nPropertyCount, 3);
    EXPECT_EQ(info->methods, std::vector<std::string>{"int Twice(int a)"});
    EXPECT_EQ(info->events, std::vector<std::string>{"void Changed(int n)"});
    EXPECT_EQ(bu_.data_type(module.c_str(), "Ratio"), 3);
    EXPECT_EQ(bu_.data_type(module.c_str(), "Active"), 0);
    EXPECT_EQ(bu_.data_type(module.c_str(), "Title"), 1);
    EXPECT_EQ(bu_.data_type(module.c_str(), "Twice"), 6);
    // The module is no control type: its name has no description of its own.
    boxes_.clear();
    EXPECT_TRUE(IsEmpty(bu_.info(module.c_str())));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(bu_.destroy(dialog), 1u);
}

TEST_F(BuilderExports, DeInitControlTakesDownTheButtonsSharedTooltipWindow) {
    paltest::HostWindow parent(200, 100);
    zelcontrol::IGlobalToolTipCtrl* tip = zelcontrol::GetButtonToolTipCtrl();
    bu_.deinit();  // nothing to take down
    IVDPUIC* button = bu_.create("Button");
    ASSERT_NE(button, nullptr);
    ASSERT_GE(button->Create(parent.m_hWnd, 0, 0, 80, 24, 0), 0);
    button->PutPropertyText("Tooltip", "Buy now");
    ASSERT_EQ(tip->GetToolCount(), 1);

    bu_.deinit();
    EXPECT_EQ(tip->GetToolCount(), 0);
    std::string text = "x";
    button->GetPropertyText("Tooltip", &text);
    EXPECT_EQ(text, "");
    bu_.deinit();

    // The object stays: the next tooltip makes a new window.
    button->PutPropertyText("Tooltip", "Sell");
    EXPECT_EQ(tip->GetToolCount(), 1);
    button->GetPropertyText("Tooltip", &text);
    EXPECT_EQ(text, "Sell");
    EXPECT_EQ(bu_.destroy(button), 1u);
}

}  // namespace
