// The image list: strips cut into cells, the mask colour left transparent, images drawn by index.

#include "pal/controls/imagelist.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pal/gdi.h"
#include "pal/resources.h"
#include "paltest/guitest.h"
#include "qbtest.h"

namespace {

using pal::RGB;

// Equal to the QColor that Strip fills with; the two must stay equal, or the mask would match no
// pixel.
constexpr pal::COLORREF kMagenta = RGB(255, 0, 255);

// A strip of `cells` 8 × 6 cells, magenta with a 2 × 2 dot at (3, 2) of colour `dots[i]`, and
// `extra` magenta columns after them.
QImage Strip(const std::vector<QColor>& dots, int extra = 0) {
    // RGB32 has no alpha, so any transparency seen later comes from the mask colour. Two dots and
    // 5 extra columns give a strip 21 pixels wide.
    QImage strip(8 * static_cast<int>(dots.size()) + extra, 6, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    for (size_t i = 0; i < dots.size(); ++i)
        for (int y = 2; y < 4; ++y)
            for (int x = 3; x < 5; ++x)
                strip.setPixelColor(8 * static_cast<int>(i) + x, y, dots[i]);
    return strip;
}

TEST(ImageListTest, AStripIsCutIntoCellsAndDrawnWithTheMaskColourTransparent) {
    paltest::GuiApp();
    pal::CImageList list;
    // The 3 makes no images: after two cells are added the count is 2.
    ASSERT_TRUE(list.Create(8, 6, pal::ILC_COLOR32 | pal::ILC_MASK, 3, 1));
    EXPECT_FALSE(list.Create(8, 6, pal::ILC_COLOR32, 1, 1));          // exists already
    // Add gives the index of the first image it added, here 0 for an empty list; 21 pixels hold
    // two whole cells of 8.
    EXPECT_EQ(list.Add(Strip({Qt::red, Qt::blue}, 5), kMagenta), 0);  // the 5-pixel rest is dropped
    EXPECT_EQ(list.GetImageCount(), 2);
    pal::CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateFromImage(Strip({Qt::green})));
    EXPECT_EQ(list.Add(&bitmap, kMagenta), 2);
    EXPECT_EQ(list.GetImageCount(), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(list.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 8);
    EXPECT_EQ(cy, 6);

    // The ground is white, a colour in none of the images, so every drawn pixel can be told from
    // it.
    paltest::ImageDC dc(30, 10, RGB(255, 255, 255));
    EXPECT_TRUE(list.Draw(&dc, 1, pal::POINT{10, 2}, pal::ILD_TRANSPARENT));
    EXPECT_TRUE(list.Draw(&dc, 2, pal::POINT{20, 2}, pal::ILD_NORMAL));
    // Valid indices run from 0 to 2; the count itself and -1 are refused, and the ink bounds below
    // show that neither drew at the origin.
    EXPECT_FALSE(list.Draw(&dc, 3, pal::POINT{0, 0}, pal::ILD_NORMAL));
    EXPECT_FALSE(list.Draw(&dc, -1, pal::POINT{0, 0}, pal::ILD_NORMAL));
    paltest::SaveScreenshot(dc.Image(), "imagelist_draw");
    // Image 1 was drawn at (10, 2) and its dot starts at (3, 2) within the cell, which gives (13,
    // 4).
    EXPECT_EQ(dc.Pixel(13, 4), RGB(0, 0, 255));
    EXPECT_EQ(dc.Pixel(23, 4), RGB(0, 255, 0));
    // Around the dots the masked pixels leave the white below; nothing was drawn at the origin.
    EXPECT_EQ(dc.Pixel(10, 2), RGB(255, 255, 255));
    // The last pixel of the same cell: 10 + 7 and 2 + 5.
    EXPECT_EQ(dc.Pixel(17, 7), RGB(255, 255, 255));
    // The dots cover columns 13 to 14 and 23 to 24 in rows 4 and 5, so the ink is 12 wide and 2
    // high.
    EXPECT_EQ(paltest::InkBounds(dc.Image(), RGB(255, 255, 255)), QRect(13, 4, 12, 2));

    // The later images move down by one, so blue, once image 1, is now image 0.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(paltest::PixelAt(list.GetImage(0), 3, 2), RGB(0, 0, 255));
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
    EXPECT_EQ(list.Add(Strip({Qt::red}), kMagenta), -1);  // no list
}

TEST(ImageListTest, WithoutAMaskTheMaskColourIsDrawnAndNarrowStripsAddNothing) {
    paltest::GuiApp();
    pal::CImageList list;
    ASSERT_TRUE(list.Create(8, 6, pal::ILC_COLOR32, 1, 1));
    // Seven columns hold no whole cell of 8. Nothing is added, so the next strip still gets index
    // 0.
    EXPECT_EQ(list.Add(QImage(7, 6, QImage::Format_RGB32), kMagenta), -1);
    EXPECT_EQ(list.Add(Strip({Qt::red}), kMagenta), 0);
    paltest::ImageDC dc(8, 6);
    list.Draw(&dc, 0, pal::POINT{0, 0}, pal::ILD_TRANSPARENT);
    // ILD_TRANSPARENT has no effect on a list created without ILC_MASK: the corner keeps its
    // magenta.
    EXPECT_EQ(dc.Pixel(0, 0), kMagenta);
    EXPECT_FALSE(pal::CImageList().Create(0, 6, pal::ILC_MASK, 1, 1));
}

TEST(ImageListTest, ABitmapResourceStripMakesAMaskedList) {
    paltest::GuiApp();
    const std::string root = qbtest::MakeTempSubdir("imagelist");
    // A bitmap resource is looked up as module, then "bitmap", then its number. PNG keeps colours
    // exactly, so the magenta still equals the mask after loading.
    const std::string folder = root + "/ListMod/bitmap";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(
        Strip({Qt::red, Qt::blue, Qt::green}).save(QString::fromStdString(folder + "/40.png"), "PNG"));
    pal::Resources::AddRoot(root);
    pal::CImageList list;
    // There is no file for 41. The failed call must leave the list uncreated, or the next Create
    // would be refused.
    EXPECT_FALSE(list.Create("ListMod", 41, 8, 1, kMagenta));
    ASSERT_TRUE(list.Create("ListMod", 40, 8, 1, kMagenta));
    // The list holds its own images by now, so the checks below do not need the root.
    pal::Resources::RemoveRoot(root);
    EXPECT_EQ(list.GetImageCount(), 3);
    const QImage last = list.GetImage(2);
    EXPECT_EQ(last.size(), QSize(8, 6));
    // The mask shows up as zero alpha in the image handed out, not only when it is drawn.
    EXPECT_EQ(qAlpha(last.pixel(0, 0)), 0);
    EXPECT_EQ(paltest::PixelAt(last, 4, 3), RGB(0, 255, 0));
}

}  // namespace
