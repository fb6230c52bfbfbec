// The load bar window: what it samples, the bar, border and dots it draws (pixels of its
// picture), its tooltip text and its sampling timer.

#include <gtest/gtest.h>

#include <string>

#include "../src/cpuview.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "system_tip.h"

namespace {

using vdsysmng::CCPUView;

// A manager that answers what the test sets and counts the refreshes.
class FakeManager final : public vdsysmng::IDeskManager {
public:
    int code = vdsysmng::kOsLinux;
    std::string cpu = "0";
    std::string total = "0";
    std::string avail = "0";
    int cpu_refreshes = 0;
    int memory_refreshes = 0;

    int GetOSCode() override { return code; }
    const char* GetOSName() override { return ""; }
    bool IsWin2000OrLater() override { return code > vdsysmng::kOsWinNT4; }
    // The comma counts the call and then yields true. The texts stay as the test set them, so a
    // refresh has no effect beyond its count.
    bool RefreshMemory() override { return ++memory_refreshes, true; }
    const char* GetTotalMemory() override { return total.c_str(); }
    const char* GetAvailMemory() override { return avail.c_str(); }
    bool RefreshCpuUsage() override { return ++cpu_refreshes, true; }
    const char* GetCpuUsage() override { return cpu.c_str(); }
    bool RefreshProcessors() override { return true; }
    int GetProcessorCount() override { return 0; }
    const char* GetProcessorName(int) override { return nullptr; }
    const char* GetProcessorVersion(int) override { return nullptr; }
    const char* GetProcessorMaxClock(int) override { return nullptr; }
    const char* GetProcessorFamily(int) override { return nullptr; }
};

// 60 x 102: the bar's full height is 100 pixels, one per percent.
constexpr int kWidth = 60;
constexpr int kHeight = 102;
constexpr pal::COLORREF kBlack = pal::RGB(0, 0, 0);

// Tests make their views as local variables, so a view is gone before the manager and the host
// window in this fixture are destroyed.
class CpuViewTest : public ::testing::Test {
protected:
    // Creates the view on the host and runs one sampling tick.
    void CreateAndTick(CCPUView& view) {
        // A failed ASSERT_TRUE leaves only this helper; the calling test goes on after it.
        ASSERT_TRUE(view.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE,
                                pal::RECT{10, 10, 10 + kWidth, 10 + kHeight}, &host, 100));
        // Sent directly so that the test need not wait for the default interval of 2000 ms. When
        // the call returns, sampling, drawing and the tooltip update are done.
        view.SendMessage(pal::WM_TIMER, CCPUView::kTimerId, 0);
    }
    // Height of the bar: bar-coloured pixels up from the bottom, right of the dots.
    static int BarHeight(const QImage& image) {
        int height = 0;
        // Starts at row 100, just above the bottom border, and stops at the first pixel of another
        // colour. Column 55 is used because the last dots are in column 49 and would otherwise
        // show above the bar.
        for (int y = kHeight - 2; y >= 1 && paltest::PixelAt(image, 55, y) == CCPUView::kBar; --y)
            ++height;
        return height;
    }

    QApplication& app = paltest::GuiApp();  // before the first window
    paltest::HostWindow host{200, 150};
    FakeManager manager;
};

TEST_F(CpuViewTest, BarFollowsTheChosenLoad) {
    struct Case {
        const char* what;
        int code;
        const char* cpu;
        const char* total_kb;
        const char* avail_kb;
        bool show_memory;
        int expected;  // bar height in pixels = percent
    };
    const Case cases[] = {
        {"half", vdsysmng::kOsLinux, "50.000000", "0", "0", false, 50},
        {"full", vdsysmng::kOsLinux, "100", "0", "0", false, 100},
        {"cut to a whole percent", vdsysmng::kOsLinux, "37.9", "0", "0", false, 37},
        {"above 100 shows 0", vdsysmng::kOsLinux, "150", "0", "0", false, 0},
        {"negative shows 0", vdsysmng::kOsLinux, "-5", "0", "0", false, 0},
        {"older system: no processor load", vdsysmng::kOsWinNT4, "50", "0", "0", false, 0},
        {"memory load", vdsysmng::kOsLinux, "10", "1000", "250", true, 75},
        {"memory with nothing used", vdsysmng::kOsLinux, "10", "1000", "1000", true, 0},
        {"memory with more free than total", vdsysmng::kOsLinux, "10", "1000", "1200", true, 0},
        {"processor bar ignores memory", vdsysmng::kOsLinux, "10", "1000", "250", false, 10},
    };
    // The manager is shared by all cases, so each case sets every figure again and resets the
    // counter, and a new view starts without figures of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.code = c.code;
        manager.cpu = c.cpu;
        manager.total = c.total_kb;
        manager.avail = c.avail_kb;
        manager.cpu_refreshes = 0;
        CCPUView view(&manager);
        // Can be called before the window exists, because the choice is read only while drawing.
        view.SetShowMemory(c.show_memory);
        CreateAndTick(view);
        // On an older system the processor figure must not even be asked for, which the bar height
        // alone would not show.
        EXPECT_EQ(manager.cpu_refreshes, c.code > vdsysmng::kOsWinNT4 ? 1 : 0);
        const QImage image = paltest::Grab(view);
        ASSERT_EQ(image.width(), kWidth);
        ASSERT_EQ(image.height(), kHeight);
        EXPECT_EQ(BarHeight(image), c.expected);
        // Inside the border, above the bar: black.
        if (c.expected < 100) {
            EXPECT_EQ(paltest::PixelAt(image, 55, 1), kBlack);
        }
    }
}

TEST_F(CpuViewTest, BorderDotsAndBarColours) {
    manager.cpu = "20";
    CCPUView view(&manager);
    CreateAndTick(view);
    const QImage image = paltest::Grab(view);
    paltest::SaveScreenshot(image, "cpuview");
    // The four corners and one point on the top edge; dots start one pixel further in and must not
    // touch the border.
    for (const auto& [x, y] :
         {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {30, 0}})
        EXPECT_EQ(paltest::PixelAt(image, x, y), CCPUView::kBorder) << x << "," << y;
    struct Pixel {
        int x, y;
        pal::COLORREF expected;
    };
    // Dots need both coordinates odd and end at 49. At 20 percent the bar fills rows 81 to 100, so
    // kHeight - 21 is its top row and kHeight - 22 the black row just above. Column kWidth - 2 is
    // the last one inside the border.
    const Pixel pixels[] = {
        {1, 1, CCPUView::kDot},
        {3, 1, CCPUView::kDot},
        {49, 49, CCPUView::kDot},
        {2, 1, kBlack},
        {1, 2, kBlack},
        {2, 2, kBlack},
        {51, 1, kBlack},
        {1, 51, kBlack},                   // odd, but past the dotted part
        {1, kHeight - 2, CCPUView::kBar},  // the bar covers the area at the bottom
        {kWidth - 2, kHeight - 21, CCPUView::kBar},
        {kWidth - 2, kHeight - 22, kBlack},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(paltest::PixelAt(image, p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST_F(CpuViewTest, TooltipCarriesTheFigures) {
    manager.cpu = "12.345";
    manager.total = "2048000";  // 2000 MB
    manager.avail = "512000";   // 500 MB: 75 % used
    CCPUView view(&manager);
    CreateAndTick(view);
    // The tooltip rounds to two decimals, so 12.345 shows as 12.35, unlike the bar, which cuts to
    // whole percents. The memory line follows from 1536000 of 2048000 KB in use.
    const std::string expected =
        "CPU 사용 : 12.35%\n메모리 사용 : 75.00%\n  - 전체 메모리 : 2000MB\n"
        "  - 사용가능 메모리 : 500MB";
    // The view keeps its text in CP949, so the expected text is converted for the first check, and
    // the tooltip's text is converted back for the second.
    EXPECT_EQ(view.TipText(), pal::ToCp949(expected));
    EXPECT_EQ(pal::FromCp949(vdsysmngtest::SystemTipText(view, CCPUView::kToolId)), expected);

    // No memory figures: all memory values are 0.
    manager.avail = "4096000";
    // The tool was added by the first tick, so this one takes the other branch of UpdateTip and
    // has to replace the text already there.
    view.SendMessage(pal::WM_TIMER, CCPUView::kTimerId, 0);
    EXPECT_EQ(vdsysmngtest::SystemTipText(view, CCPUView::kToolId), view.TipText());
    EXPECT_EQ(pal::FromCp949(view.TipText()),
              "CPU 사용 : 12.35%\n메모리 사용 : 0.00%\n  - 전체 메모리 : 0MB\n  - 사용가능 메모리 : 0MB");
}

TEST_F(CpuViewTest, IntervalSetOnALiveWindowRestartsTheSampling) {
    CCPUView view(&manager);
    // Ten minutes is far beyond the wait below, so ticks seen there can only come from the later,
    // short interval.
    view.SetInterval(600000);  // before the window exists: kept for its creation
    ASSERT_TRUE(view.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, kWidth, kHeight},
                            &host, 1));
    view.SetInterval(10);
    // Memory refreshes are counted because every sample makes one. Waiting for two shows that the
    // timer repeats and does not fire just once.
    EXPECT_TRUE(paltest::WaitUntil([&] { return manager.memory_refreshes >= 2; }, 3000));
}

}  // namespace
