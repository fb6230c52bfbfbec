// Drawing for scripts: real modules in a temporary Screen folder call the registered methods,
// constants and the DeviceContext object; the registration guard; the twips conversions.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "qbtest.h"
#include "zdtest.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/resource.h"
#include "zeldrawing/script.h"

namespace {

// Owns one script engine for the length of a test and wraps the calls needed to load a module and
// run a function in it. Copying is disabled because two objects with one handle would release it
// twice.
class Engine {
public:
    Engine() : handle_(br_RTECreate(0, 0, false)) {}
    ~Engine() {
        // A handle of 0 means that creation failed, and there is nothing to release.
        if (handle_ != 0) br_RTEseRelease(handle_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Lets an Engine be passed wherever the script API takes a handle. The object keeps ownership,
    // so the handle must not be used after it is gone.
    operator HVDPRTE() const { return handle_; }

    // Loads a one-section module and returns its instance name.
    std::string Load(const std::string& name, const std::string& script) {
        // The module name is used for the install root and for the file name, so tests with
        // different names do not read each other's scripts.
        const std::string folder = qbtest::MakeInstallRoot(name) + "/trade/Screen";
        qbtest::WriteFile(folder + "/" + name + ".vdx", "//vdx style=1\n//section main\n" + script + "\n");
        // The path must be set before loading, because br_RTEseLoadModule gets only the name and
        // looks for the file in this folder.
        br_RTEseSetVdxPath(handle_, folder.c_str());
        std::string instance;
        EXPECT_EQ(br_RTEseLoadModule(handle_, name.c_str(), &instance), 0) << name;
        return instance;
    }

    // Runs `decl` with up to one 32-bit argument; returns the 32-bit result.
    pal::DWORD Run(const std::string& instance, const char* decl, const pal::DWORD* arg = nullptr) {
        int type = 0;
        // The function is found by its full declaration, so the text must match the return type
        // and parameter types in the script. The instance name selects the module to search.
        const int fn = br_RTEseGetScriptFunctionIDByDecl(handle_, instance.c_str(), decl, &type);
        EXPECT_GE(fn, 0) << decl;
        HVDPRTECTX ctx = br_RTEseCreateContext(handle_);
        EXPECT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0);
        if (arg != nullptr) br_RTEscSetArgDWord(ctx, 0, *arg);
        EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << decl;
        // The result is held by the context, so it has to be read before the context is released.
        const pal::DWORD value = br_RTEscGetReturnDWord(ctx);
        br_RTEscRelease(ctx);
        return value;
    }

private:
    HVDPRTE handle_;
};

class ScriptDrawingTest : public zdtest::PreferenceTest {};

TEST_F(ScriptDrawingTest, RegistersOncePerEngine) {
    Engine engine;
    // The test stops here without an engine, as the result of the next call would then say nothing
    // about the guard.
    ASSERT_NE(static_cast<HVDPRTE>(engine), 0u);
    // The engine called the export while it was made; a second call finds the guard type.
    EXPECT_EQ(RegisterTypeToScriptEngine(engine, "zeldrawing"), -13);
}

TEST_F(ScriptDrawingTest, ColourMethodsConstantsAndTwipsFromScripts) {
    // The preferences are set before the engine and the direct calls below, so that script and C++
    // work from the same colours.
    zdtest::SetPreferences(1);
    Engine engine;
    const std::string instance = engine.Load("Colours", R"(
        uint Rgb() { TDrawing d; return d.RGB(300, 0, 0) + d.RGB(1, 2, 3); }
        uint Consts() { return CCI_TABLE_LINE * 100 + CSCI_TOOLTIP * 10000 + CCDL_GDN + CSTATE_FOCUS * 1000000; }
        uint FromSet() { TColorset c; return c.PimToRgb(c.ColorsetToPim(CCI_RISE, 0, 0), 0, 0); }
        bool Equal() { TColorset c; return c.RgbToPim(0x123456) == c.RgbToPim(0x123456)
                                          && c.RgbToPim(1) != c.SystemToPim(1); }
        uint System() { TColorset c; return c.PimToRgb(c.SystemToPim(CSCI_BTNFACE), 0, 0); }
        int TwipsW(int v) { TDrawing d; return d.Pixel2TwipsWidth(v); }
        int TwipsH(int v) { TDrawing d; return d.Pixel2TwipsHeight(v); }
        int PixelW(int v) { TDrawing d; return d.Twips2PixelWidth(v); }
        int PixelH(int v) { TDrawing d; return d.Twips2PixelHeight(v); }
    )");
    // 300 is 0x12C and its low byte is 44. Red lies in the lowest byte, so RGB(1, 2, 3) is
    // 0x030201.
    EXPECT_EQ(engine.Run(instance, "uint Rgb()"), 44u + 0x030201u);  // only the low bytes count
    // The factors put each constant in its own pair of decimal digits: 18, 24, 9 and 16 add up to
    // 16241809, so one wrong constant cannot hide behind another.
    EXPECT_EQ(engine.Run(instance, "uint Consts()"), 1800u + 240000u + 9u + 16000000u);
    // Through PimToRgb the colour passes the adjustment once more: a channel may move by one.
    EXPECT_TRUE(zdtest::NearColor(engine.Run(instance, "uint FromSet()"), ColorsetGetColor(13, 0, 0, 0)));
    // A bool fills only the low byte of the 32-bit result, so the other bits are masked off before
    // the comparison.
    EXPECT_EQ(engine.Run(instance, "bool Equal()") & 0xFF, 1u);
    EXPECT_EQ(engine.Run(instance, "uint System()"), PimColorGetColor(SystemMakePimColor(15), 0, 0));

    // The screen has 96 dots per inch: 15 twips per pixel, rounded to the nearest.
    struct Case {
        const char* decl;
        int in;
        // The expected values follow 15 twips per pixel: 22 / 15 is 1.47 and gives 1, while -23 /
        // 15 is -1.53 and gives -2. At the upper limit, 143165576 * 15 = 2147483640 still fits,
        // but one pixel more gives 2147483655, above INT_MAX, and so -1. That value cannot be
        // mistaken for a real twips result, which is a multiple of 15 here.
        int out;
    } cases[] = {
        {"int TwipsW(int)", 96, 1440},
        {"int TwipsH(int)", -1, -15},
        {"int TwipsW(int)", 0, 0},
        {"int PixelW(int)", 1440, 96},
        {"int PixelH(int)", 22, 1},
        {"int PixelH(int)", 7, 0},
        {"int PixelW(int)", -23, -2},
        // A result beyond 32 bits gives -1, as a zero divisor does.
        {"int TwipsW(int)", INT_MAX / 15, INT_MAX / 15 * 15},
        {"int TwipsW(int)", INT_MAX / 15 + 1, -1},
        {"int TwipsH(int)", INT_MAX, -1},
        {"int TwipsW(int)", INT_MIN, -1},
        {"int TwipsH(int)", INT_MIN / 15, INT_MIN / 15 * 15},
        {"int PixelW(int)", INT_MAX, INT_MAX / 15},
    };
    for (const Case& c : cases) {
        // Run passes and returns unsigned 32-bit values. The casts keep the bits, so negative
        // inputs and results come through unchanged.
        const pal::DWORD arg = static_cast<pal::DWORD>(c.in);
        EXPECT_EQ(static_cast<int>(engine.Run(instance, c.decl, &arg)), c.out) << c.decl << " " << c.in;
    }
    EXPECT_EQ(Pixel2TwipsWidth(2), 30);
    EXPECT_EQ(Twips2PixelHeight(30), 2);
}

TEST_F(ScriptDrawingTest, DrawingFunctionsAndDeviceContextPaintAndBalanceTheCache) {
    zdtest::SetPreferences(1);
    paltest::GuiApp();
    Engine engine;
    const std::string instance = engine.Load("Paint", R"(
        uint Paint(int hdc) {
            TDrawing d;
            d.DrawGradation(hdc, 0, 0, 10, 10, d.RGB(255, 0, 0), d.RGB(0, 0, 255), true);
            DeviceContext dc(hdc);
            dc.SetSolidPen(d.RGB(0, 128, 0), 1);
            dc.SetSolidBrush(d.RGB(0, 0, 200));
            dc.SetSolidBrush(d.RGB(0, 0, 200));
            dc.Rectangle(20, 0, 30, 10);
            dc.SetNullBrush();
            dc.Rectangle(40, 0, 50, 10);
            dc.ReleaseDC();
            d.DrawButton(0, "x", 0, 0, 10, 10, 0, 0, CSTATE_NORMAL, 0);  // no context: nothing
            return 1;
        }
        uint Size(uint h) {
            TDrawing d;
            RECT r(1, 2, 3, 4);
            d.GetWindowRect(Hwnd(h), r);
            return uint(r.right - r.left) * 1000 + uint(r.bottom - r.top);
        }
    )");
    // A brush the cache already holds: the script's two selections and ReleaseDC leave its count.
    pal::HBRUSH brush = GetSolidBrushResource(pal::RGB(0, 0, 200));
    paltest::ImageDC dc(60, 12);
    // Run carries one 32-bit argument, so the context handle is narrowed to that size for the
    // script's int parameter.
    const pal::DWORD hdc = static_cast<pal::DWORD>(reinterpret_cast<std::uintptr_t>(dc.GetSafeHdc()));
    EXPECT_EQ(engine.Run(instance, "uint Paint(int)", &hdc), 1u);
    zdtest::SaveArtefact(dc.Image(), "script_paint");
    EXPECT_EQ(dc.Pixel(0, 5), pal::RGB(255, 0, 0));
    // The right edge of the gradation is included: with a right coordinate of 10, column 10 has
    // the end colour and column 11 is still white.
    EXPECT_EQ(dc.Pixel(10, 5), pal::RGB(0, 0, 255));
    EXPECT_EQ(dc.Pixel(11, 5), pal::RGB(255, 255, 255));
    EXPECT_EQ(dc.Pixel(20, 5), pal::RGB(0, 128, 0));  // pen
    EXPECT_EQ(dc.Pixel(25, 5), pal::RGB(0, 0, 200));  // cached brush
    EXPECT_EQ(dc.Pixel(40, 5), pal::RGB(0, 128, 0));
    EXPECT_EQ(dc.Pixel(45, 5), pal::RGB(255, 255, 255));  // hollow brush
    // AddRefResource doubles as a way to read the count. A result of 2 means that it was 1 before,
    // the test's own reference, so the script gave back all it took. The two releases then undo
    // this call and the request at the start.
    EXPECT_EQ(AddRefResource(brush), 2);
    EXPECT_EQ(ReleaseResource(brush), 1);
    EXPECT_EQ(ReleaseResource(brush), 0);

    paltest::HostWindow window(120, 80);
    pal::RECT rc{};
    window.GetWindowRect(&rc);
    const pal::DWORD hwnd = window.m_hWnd;
    // The script fills its RECT with 1, 2, 3, 4 first, which would give 2 * 1000 + 2 = 2002 if
    // GetWindowRect wrote nothing back. Width and height share one result, and the factor 1000
    // keeps them apart as long as the height is below 1000.
    EXPECT_EQ(engine.Run(instance, "uint Size(uint)", &hwnd),
              static_cast<pal::DWORD>((rc.right - rc.left) * 1000 + (rc.bottom - rc.top)));
}

}  // namespace
