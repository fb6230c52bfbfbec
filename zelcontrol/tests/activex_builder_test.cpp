// The builder's exports, found with dlsym as the builder finds them, for a listed ActiveX
// control: its object (a builder-mode host with its description made first) and its
// description; an unknown name gets the message and null, and the empty description.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>

#include "../bindings/builder.h"
#include "../bindings/tables.h"
#include "../script/activex.h"
#include "axfixture/gauge.h"
#include "pal/com/class_registry.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"

namespace {

using namespace zelcontrol;

template <class F>
F* Export(const char* name) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<F*>(symbol);
}

TEST(ActiveXBuilder, ListedNamesGetHostsAndDescriptions) {
    paltest::GuiApp();
    ASSERT_EQ(pal::com::RegisterServerLibrary(qbtest::HelperPath("zelcontrol_axfixture.so")), pal::S_OK);
    const std::string list = qbtest::MakeTempSubdir("axbuilder") + "/as3axlist.dat";
    std::ofstream(list) << "Activex,0,IGauge,0,ZelTest.Gauge.1,0,0,0,0,0\n";
    bindings::ReloadActiveXList(list);
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });

    auto* create = Export<decltype(bu_CreateObject)>("bu_CreateObject");
    auto* destroy = Export<decltype(bu_DestroyObject)>("bu_DestroyObject");
    auto* info = Export<decltype(bu_GetControlInfo)>("bu_GetControlInfo");
    ASSERT_TRUE(create && destroy && info);

    const tagSVDPControlInfo& described = info("IGauge");
    EXPECT_GE(described.nPropertyCount, 17);
    EXPECT_EQ(described.nEventCount, 4);
    EXPECT_EQ(&info("IGauge"), &described);  // one record per name

    IVDPUIC* made = create("IGauge");
    ASSERT_NE(made, nullptr);
    paltest::HostWindow parent(300, 200);
    ASSERT_GE(made->CreateControlWindow(parent.m_hWnd, 0, 0, 100, 50, 0), 0);
    std::string text;
    made->GetPropertyText("Caption", &text);
    EXPECT_EQ(text, "Gauge");
    EXPECT_EQ(destroy(made), 1u);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(create("NoSuchAx"), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "NoSuchAx - This control type is not supported. !!");
    EXPECT_EQ(&info("NoSuchAx"), &EmptyControlInfo());

    pal::SetMessageBoxHook({});
    pal::com::RegisterServerLibrary(qbtest::HelperPath("zelcontrol_axfixture.so"), true);
}

}  // namespace
