// The double buffer: the picture lands where it would without it, only the clip box is copied,
// and the buffer starts with the window's background.

#include <gtest/gtest.h>

#include "../controls/memdc.h"
#include "pal/dialog.h"
#include "zctest.h"

using pal::RECT;
using pal::RGB;

namespace {

// A window that paints through a CMemDC: a red square at (10, 10) after whatever the buffer
// started with; it records the buffer's first pixel.
class BufferedWnd : public pal::CWnd {
public:
    pal::COLORREF first_pixel = 0;
    RECT buffered{};

protected:
    void OnPaint() override {
        pal::CPaintDC paint(this);
        zelcontrol::CMemDC dc(&paint);
        buffered = dc.GetRect();
        first_pixel = dc.GetPixel(buffered.left, buffered.top);
        dc.FillSolidRect(10, 10, 5, 5, RGB(200, 0, 0));
    }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
};

TEST(MemDC, DrawsWhereThePaintWouldAndStartsWithTheClassBrush) {
    paltest::GuiApp();
    paltest::HostWindow host(100, 80);
    BufferedWnd wnd;
    const char* cls =
        pal::AfxRegisterWndClass(0, nullptr, reinterpret_cast<pal::HBRUSH>(pal::COLOR_3DFACE + 1));
    ASSERT_TRUE(wnd.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 40, 30}, &host, 1));
    const QImage image = paltest::Grab(wnd);
    EXPECT_EQ(paltest::PixelAt(image, 12, 12), RGB(200, 0, 0));
    EXPECT_EQ(paltest::PixelAt(image, 2, 2), pal::GetSysColor(pal::COLOR_3DFACE));
    EXPECT_EQ(wnd.first_pixel, pal::GetSysColor(pal::COLOR_3DFACE));
    zctest::SaveArtefact(image, "memdc_window");

    // A partial repaint buffers and copies only its clip box.
    RECT part{20, 0, 40, 30};
    wnd.InvalidateRect(&part, pal::FALSE);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.buffered.left, 20);
    EXPECT_EQ(wnd.buffered.right, 40);
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(wnd), 12, 12), RGB(200, 0, 0));
}

TEST(MemDC, WithoutAClassBrushTheBufferStartsWithTheTargetsBackColour) {
    paltest::GuiApp();
    paltest::ImageDC target(30, 20, RGB(255, 255, 255));
    target.SetBkColor(RGB(0, 90, 0));
    {
        zelcontrol::CMemDC dc(&target);
        dc.SetPixel(3, 3, RGB(0, 0, 250));
    }
    EXPECT_EQ(target.Pixel(3, 3), RGB(0, 0, 250));
    EXPECT_EQ(target.Pixel(20, 10), RGB(0, 90, 0));
}

TEST(MemDC, DialogWindowsStartWithTheFaceColour) {
    paltest::GuiApp();
    pal::CDialog dialog;
    dialog.m_template.rect = RECT{0, 0, 60, 40};
    ASSERT_TRUE(dialog.CreateDlg(nullptr));
    pal::CClientDC client(&dialog);
    zelcontrol::CMemDC dc(&client);
    EXPECT_EQ(dc.GetPixel(1, 1), pal::GetSysColor(pal::COLOR_3DFACE));
}

}  // namespace
