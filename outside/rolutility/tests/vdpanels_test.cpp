// The current-price panel and the chart object: their window, 0x804 around a load, and the
// chart's state kept under the names its caller gives in "vdchart.ini" of the user folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pal/paths.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "rolutility/vdpanels.h"

namespace {

constexpr pal::UINT kLoadingNotice = 0x804;

// A parent that keeps the wParams of the loading notices it is sent.
class LoadingParent : public paltest::HostWindow {
public:
    std::vector<int> loading;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == kLoadingNotice) {
            loading.push_back(static_cast<int>(wParam));
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// Names of this run only: the file outlives the test.
std::string RunName(const char* name) {
    return "T" + std::to_string(::getpid()) + "_" + name;
}

std::string ChartFile() {
    const std::string exe = pal::ProgramFilePath();
    return pal::ResolvePath(exe.substr(0, exe.rfind('/')) + "/user") + "/vdchart.ini";
}

// Both objects make their window under the caller's parent and tell it when a symbol's load
// starts and ends (here the host is absent, so the end follows at once); an empty symbol and an
// object without a window ask for nothing.
TEST(VdPanels, WindowsAndLoadingNotices) {
    paltest::GuiApp();
    std::unique_ptr<IVdCurrent> panel(vdc_GetIVdCurrent());
    std::unique_ptr<IVdChart> chart(vdc_GetIVdChart());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(chart, nullptr);
    // The panel asks twice for a symbol (its prices and its data block), the chart once.
    struct Case {
        const char* what;
        pal::CWnd* wnd;
        std::function<void(const char*)> set_code;
        std::vector<int> notices;
    };
    const Case cases[] = {
        {"panel", panel.get(), [&](const char* code) { panel->SetCode(code); }, {1, 0, 1, 0}},
        {"chart", chart.get(), [&](const char* code) { chart->SetCode(code); }, {1, 0}},
    };
    EXPECT_EQ(chart->GetWnd(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadingParent parent;
        c.set_code("005930");  // no window yet
        EXPECT_TRUE(parent.loading.empty());
        ASSERT_TRUE(c.wnd->Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 200, 100}, &parent, 3012));
        EXPECT_EQ(c.wnd->GetParent(), &parent);
        c.set_code("");
        EXPECT_TRUE(parent.loading.empty());
        c.set_code("005930");
        EXPECT_EQ(parent.loading, c.notices);
        c.wnd->DestroyWindow();
    }
    EXPECT_EQ(chart->GetWnd(), nullptr);
}

// Each period is saved under the user section and given back by a new chart; the symbol goes
// under "<user key>_<section>"; a name never saved loads false and leaves the period alone.
TEST(VdPanels, ChartStateUnderTheGivenNames) {
    paltest::GuiApp();
    const std::string user = RunName("U");
    for (const char period : {'D', 'W', 'L', 'Y', 'M', 'T'}) {
        SCOPED_TRACE(period);
        const std::string section = std::string("7026_TAB1_") + period + "_chart";
        const std::string user_section = user + "_" + section;
        {
            std::unique_ptr<IVdChart> fresh(vdc_GetIVdChart());
            EXPECT_FALSE(fresh->LoadState(user_section.c_str()));
            EXPECT_EQ(fresh->GetPeriod(), 'D');
        }
        std::unique_ptr<IVdChart> saved(vdc_GetIVdChart());
        saved->SetCode("005930");
        saved->SetPeriod(period, 1, 400);
        saved->SaveState1(user.c_str(), section.c_str());
        saved->SaveState2(user_section.c_str());
        EXPECT_EQ(pal::Profile::Get(user + "_" + section, "CODE", "", ChartFile()), "005930");

        std::unique_ptr<IVdChart> loaded(vdc_GetIVdChart());
        loaded->SetPeriod(period == 'M' ? 'T' : 'M', 1, 400);
        EXPECT_TRUE(loaded->LoadState(user_section.c_str()));
        EXPECT_EQ(loaded->GetPeriod(), period);
        std::unique_ptr<IVdChart> second(vdc_GetIVdChart());
        second->LoadState2(user_section.c_str(), 1, "");
        EXPECT_EQ(second->GetPeriod(), period);
    }
    std::unique_ptr<IVdChart> other(vdc_GetIVdChart());
    other->SetPeriod('Y', 1, 400);
    EXPECT_FALSE(other->LoadState(RunName("never_saved").c_str()));
    EXPECT_EQ(other->GetPeriod(), 'Y');
}

}  // namespace
