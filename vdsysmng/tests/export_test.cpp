#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "paltest/guitest.h"
#include "vdsysmng/vdsysmng.h"

namespace {

// The exported manager reads the running system.
TEST(DeskManagerExportTest, ProcessWideManagerOnThisMachine) {
    vdsysmng::IDeskManager* manager = mng_GetIDeskManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(mng_GetIDeskManager(), manager);
    EXPECT_EQ(manager->GetOSCode(), vdsysmng::kOsLinux);
    EXPECT_TRUE(manager->IsWin2000OrLater());
    EXPECT_EQ(std::string(manager->GetOSName()).back(), '\n');

    ASSERT_TRUE(manager->RefreshMemory());
    long long total = std::atoll(manager->GetTotalMemory());
    long long avail = std::atoll(manager->GetAvailMemory());
    EXPECT_GT(total, 0);
    EXPECT_GT(avail, 0);
    EXPECT_LE(avail, total);

    ASSERT_TRUE(manager->RefreshCpuUsage());
    EXPECT_STREQ(manager->GetCpuUsage(), "0");
    // The load since the first sample (or still "0" when no clock tick passed between them);
    // its value is whatever the machine does, so only its form is checked.
    ASSERT_TRUE(manager->RefreshCpuUsage());
    const char* load = manager->GetCpuUsage();
    char* end = nullptr;
    std::strtod(load, &end);
    EXPECT_TRUE(end != load && *end == '\0') << load;

    ASSERT_TRUE(manager->RefreshProcessors());
    EXPECT_GE(manager->GetProcessorCount(), 1);
    EXPECT_NE(manager->GetProcessorFamily(0), nullptr);
}

// On this system the load view is made; each call gives a new one, owned by the caller.
TEST(DeskManagerExportTest, LoadViewOnThisMachine) {
    paltest::GuiApp();
    vdsysmng::ICPUState* view = mng_GetICPUStateView();
    ASSERT_NE(view, nullptr);
    vdsysmng::ICPUState* other = mng_GetICPUStateView();
    EXPECT_NE(other, view);
    paltest::HostWindow host;
    ASSERT_TRUE(
        view->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 40, 40}, &host, 1));
    view->DestroyWindow();
    delete view;
    delete other;
}

}  // namespace
