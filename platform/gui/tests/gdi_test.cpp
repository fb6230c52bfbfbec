// GDI objects: handles, descriptions, regions, bitmaps, stock objects, system colours and
// metrics.

#include <gtest/gtest.h>

#include <cstring>

#include "pal/gdi.h"
#include "paltest/guitest.h"

namespace {

using pal::RGB;

// SetUp runs paltest::GuiApp() before each test body, because QFontMetrics, used by the font test,
// needs a GUI application to exist first.
class GdiTest : public testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(GdiTest, HandlesDescribeTheirObjectsUntilDeleted) {
    pal::HPEN pen = pal::CreatePen(pal::PS_DASH, 1, RGB(1, 2, 3));
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pal::GetObjectType(pen), pal::OBJ_PEN);
    pal::LOGPEN lp;
    // The answer is the number of bytes copied, so success means the full size of the structure.
    // One byte less gives 0 below, not a shortened copy.
    EXPECT_EQ(pal::GetObject(pen, sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
    EXPECT_EQ(lp.lopnStyle, static_cast<pal::UINT>(pal::PS_DASH));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(pal::GetObject(pen, sizeof(lp) - 1, &lp), 0);  // a buffer too small

    EXPECT_TRUE(pal::DeleteObject(pen));
    EXPECT_EQ(pal::GetObjectType(pen), 0);
    // The variable still holds the old value after the delete, and a second delete with it must
    // fail rather than report success.
    EXPECT_FALSE(pal::DeleteObject(pen));
    // Handles are not handed out again.
    pal::HPEN next = pal::CreatePen(pal::PS_SOLID, 1, 0);
    // A reused value would let a stale copy of the first handle reach, or delete, the new pen.
    EXPECT_NE(next, pen);
    pal::DeleteObject(next);
}

TEST_F(GdiTest, StockObjectsSurviveDeleteObject) {
    pal::HGDIOBJ brush = pal::GetStockObject(pal::WHITE_BRUSH);
    EXPECT_EQ(pal::GetObjectType(brush), pal::OBJ_BRUSH);
    // Deleting a stock object reports success but leaves it alive under the same handle, so a
    // caller may delete whatever brush it holds without asking where it came from.
    EXPECT_TRUE(pal::DeleteObject(brush));
    EXPECT_EQ(pal::GetObjectType(brush), pal::OBJ_BRUSH);
    EXPECT_EQ(pal::GetStockObject(pal::WHITE_BRUSH), brush);
    pal::LOGBRUSH lb;
    // The brush is compared with GetSysColor rather than with a fixed number, so the two must
    // agree whatever colour the index has.
    pal::GetObject(pal::GetSysColorBrush(pal::COLOR_3DFACE), sizeof(lb), &lb);
    EXPECT_EQ(lb.lbColor, pal::GetSysColor(pal::COLOR_3DFACE));
}

TEST_F(GdiTest, FontKeepsItsLogicalDescriptionAndSize) {
    pal::CFont font;
    // The negative height asks for a character height of 13 pixels, which is why pixelSize() below
    // is 13 and not -13. The 1 two places after the weight is the underline flag.
    ASSERT_TRUE(font.CreateFont(-13, 0, 0, 0, pal::FW_BOLD, 0, 1, 0, pal::HANGUL_CHARSET, 3, 2, 1, 0x31,
                                "DejaVu Sans"));
    pal::LOGFONT lf;
    ASSERT_TRUE(font.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, pal::FW_BOLD);
    EXPECT_EQ(lf.lfCharSet, pal::HANGUL_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    const QFont q = pal::QFontOf(font);
    EXPECT_EQ(q.pixelSize(), 13);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.underline());

    // A positive height asks for the cell height (ascent + descent).
    pal::CFont cell;
    // Only the height changes; the face, weight and character set read back from the first font
    // are used again.
    lf.lfHeight = 16;
    cell.CreateFontIndirect(&lf);
    // The cell height is an upper limit: fonts scale in steps, so the result may come out below 16
    // but must not exceed it.
    EXPECT_LE(QFontMetrics(pal::QFontOf(cell)).height(), 16);
}

TEST_F(GdiTest, RegionsCombineAndReportTheirKind) {
    pal::CRgn a, b, result;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    // As in Win32, the destination has to be a region before CombineRgn can write to it. An empty
    // rectangle is enough, since each combination replaces the contents.
    result.CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int kind;
        pal::CRect box;
        pal::POINT in, out;
    };
    // Right and bottom edges are outside, so a covers 0 to 9 and b covers 5 to 14 on both axes.
    // RGN_OR has the box 0,0,15,15 but is no rectangle, hence COMPLEXREGION; its outside point
    // (12, 2) is in that box yet in neither square, which shows that PtInRegion tests the region
    // and not its box. RGN_COPY takes a alone, so (10, 10) is just past its corner.
    const Case cases[] = {
        {pal::RGN_AND, pal::SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
        {pal::RGN_OR, pal::COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
        {pal::RGN_DIFF, pal::COMPLEXREGION, {0, 0, 10, 10}, {2, 2}, {7, 7}},
        {pal::RGN_XOR, pal::COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {7, 7}},
        {pal::RGN_COPY, pal::SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(result.CombineRgn(&a, &b, c.mode), c.kind) << c.mode;
        pal::RECT box;
        result.GetRgnBox(&box);
        EXPECT_EQ(pal::CRect(box), c.box) << c.mode;
        EXPECT_TRUE(result.PtInRegion(c.in)) << c.mode;
        EXPECT_FALSE(result.PtInRegion(c.out)) << c.mode;
    }
    pal::CRgn empty;
    empty.CreateRectRgn(3, 3, 3, 8);
    // The second region has left equal to right (3 and 3), so it has no area and nothing is left
    // of the intersection. An empty result is NULLREGION, a valid answer that stays so when
    // offset; RGN_ERROR below is kept for a missing source.
    EXPECT_EQ(result.CombineRgn(&a, &empty, pal::RGN_AND), pal::NULLREGION);
    EXPECT_EQ(result.OffsetRgn(1, 1), pal::NULLREGION);
    EXPECT_EQ(pal::CombineRgn(result, nullptr, b, pal::RGN_OR), pal::RGN_ERROR);

    // Offsetting moves the region; equal regions compare equal.
    pal::CRgn moved;
    moved.CreateRectRgn(0, 0, 10, 10);
    moved.OffsetRgn(5, 5);
    pal::CRgn same;
    same.CreateRectRgn(5, 5, 15, 15);
    // One region was moved from 0..10 to 5..15 and the other was built there, so equality depends
    // on the area covered and not on the handle.
    EXPECT_TRUE(moved.EqualRgn(&same));
}

TEST_F(GdiTest, BitmapBitsAreBlueGreenRedInMemory) {
    // The first pixel's bytes 10 20 30 read back as red 0x30, green 0x20, blue 0x10. In the
    // second, FF comes first, so it is pure blue.
    const unsigned char bits[] = {0x10, 0x20, 0x30, 0, 0xFF, 0, 0, 0};  // two 32-bit pixels, one row
    pal::CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(2, 1, 1, 32, bits));
    pal::BITMAP bm;
    ASSERT_TRUE(bitmap.GetBitmap(&bm));
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 1);
    const QImage image = bitmap.GetImage();
    EXPECT_EQ(paltest::PixelAt(image, 0, 0), RGB(0x30, 0x20, 0x10));
    EXPECT_EQ(paltest::PixelAt(image, 1, 0), RGB(0, 0, 0xFF));
    // A bitmap without width is refused with a null handle.
    EXPECT_EQ(pal::CreateBitmap(0, 5, 1, 32, nullptr), nullptr);
}

TEST_F(GdiTest, FromHandleGivesOneWrapperPerHandle) {
    pal::HBRUSH brush = pal::CreateSolidBrush(RGB(9, 9, 9));
    pal::CBrush* w1 = pal::CBrush::FromHandle(brush);
    ASSERT_NE(w1, nullptr);
    EXPECT_EQ(w1, pal::CBrush::FromHandle(brush));
    // The cast only satisfies the compiler; the answer must come from the kind of object behind
    // the handle, not from the type it is passed as.
    EXPECT_EQ(pal::CPen::FromHandle(reinterpret_cast<pal::HPEN>(brush)), nullptr);  // wrong kind
    pal::DeleteObject(brush);
    EXPECT_EQ(pal::CBrush::FromHandle(brush), nullptr);
    {
        pal::CBrush owned(RGB(1, 1, 1));
        pal::HGDIOBJ h = owned.m_hObject;
        EXPECT_EQ(pal::GetObjectType(h), pal::OBJ_BRUSH);
        pal::CBrush* temp = pal::CBrush::FromHandle(static_cast<pal::HBRUSH>(h));
        ASSERT_NE(temp, nullptr);
        // Even for a handle that a CBrush owns, FromHandle gives a separate wrapper and not the
        // owner itself.
        EXPECT_NE(temp, &owned);
    }  // the owner deletes; the temporary wrapper does not delete again
}

// A look that supplies the system colours: the colours and their brushes follow it, indexes it
// leaves keep the table's colour, and a brush given earlier keeps its colour.
TEST_F(GdiTest, SystemColoursFollowTheSourceAndItsBrushes) {
    // Fetched before the source is set, so that the end of the test can check that this brush kept
    // its colour and that the same handle comes back.
    const pal::HBRUSH classic = pal::GetSysColorBrush(pal::COLOR_WINDOW);
    // The source receives the table's own colour as its second argument and returns it for other
    // indexes, which is why COLOR_BTNTEXT stays black below.
    pal::SetSysColorSource([](int index, pal::COLORREF builtin) {
        return index == pal::COLOR_WINDOW ? RGB(25, 27, 31) : builtin;
    });
    const pal::HBRUSH dark = pal::GetSysColorBrush(pal::COLOR_WINDOW);
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_WINDOW), RGB(25, 27, 31));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_BTNTEXT), RGB(0, 0, 0));
    EXPECT_EQ(pal::GetSysColor(99), 0u);
    EXPECT_EQ(pal::GetSysColorBrush(99), nullptr);
    // The source is not tied to the fixture, so it has to be removed here; the next test expects a
    // white COLOR_WINDOW.
    pal::SetSysColorSource(nullptr);
    pal::LOGBRUSH lb;
    // Both brushes are read after the source has gone: each keeps the colour it was given with,
    // white for the first and dark for the second.
    for (const auto& [brush, colour] :
         {std::pair{classic, RGB(255, 255, 255)}, std::pair{dark, RGB(25, 27, 31)}}) {
        ASSERT_EQ(pal::GetObject(brush, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
        EXPECT_EQ(lb.lbColor, colour);
    }
    EXPECT_NE(classic, dark);
    EXPECT_EQ(pal::GetSysColorBrush(pal::COLOR_WINDOW), classic);
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_WINDOW), RGB(255, 255, 255));
}

TEST_F(GdiTest, SystemColoursAndMetricsComeFromOneTable) {
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_BTNTEXT), RGB(0, 0, 0));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_BTNFACE), pal::GetSysColor(pal::COLOR_3DFACE));
    // An unknown index gives 0, which is also the value of black, so the null brush is what tells
    // the two apart.
    EXPECT_EQ(pal::GetSysColor(-1), 0u);
    EXPECT_EQ(pal::GetSysColor(99), 0u);
    EXPECT_EQ(pal::GetSysColorBrush(99), nullptr);
    EXPECT_EQ(pal::GetSystemMetrics(pal::SM_CXEDGE), 2);
    EXPECT_EQ(pal::GetSystemMetrics(pal::SM_CXVSCROLL), 16);
    // Integer division: 12 and 13 both pass.
    EXPECT_EQ(pal::GetSystemMetrics(pal::SM_CYMENUCHECK) / 2, 6);
    EXPECT_GT(pal::GetSystemMetrics(pal::SM_CXSCREEN), 0);
    EXPECT_EQ(pal::GetSystemMetrics(12345), 0);
}

// Plain TEST without the fixture: rectangles and packed coordinates are arithmetic and need no
// application.
TEST(GeometryTest, RectanglesFollowTheWindowsRules) {
    const pal::CRect a(0, 0, 10, 10);
    EXPECT_EQ(a & pal::CRect(5, 5, 20, 20), pal::CRect(5, 5, 10, 10));
    EXPECT_EQ(a & pal::CRect(10, 0, 20, 10), pal::CRect(0, 0, 0, 0));  // touching: empty, all zeros
    EXPECT_EQ(a | pal::CRect(20, 20, 20, 30), a);                      // an empty rectangle adds nothing
    // The union takes the outermost edges: left min(0, 5) = 0, top min(0, -5) = -5, right max(10,
    // 12) = 12, bottom max(10, 3) = 10.
    EXPECT_EQ(a | pal::CRect(5, -5, 12, 3), pal::CRect(0, -5, 12, 10));
    EXPECT_TRUE(a.PtInRect({9, 0}));
    EXPECT_FALSE(a.PtInRect({10, 5}));  // right and bottom lie outside
    pal::CRect r(7, 1, 2, 4);
    // Left 7 lies beyond right 2, so the rectangle counts as empty until NormalizeRect swaps the
    // two; top and bottom are already in order and stay.
    EXPECT_TRUE(r.IsRectEmpty());
    r.NormalizeRect();
    EXPECT_EQ(r, pal::CRect(2, 1, 7, 4));
    // Each coordinate travels as 16 bits, -3 as 0xFFFD. Reading it back has to extend the sign, or
    // it would come out as 65533.
    EXPECT_EQ(pal::GET_X_LPARAM(pal::MAKELPARAM(-3, 7)), -3);
    EXPECT_EQ(pal::GET_Y_LPARAM(pal::MAKELPARAM(-3, -7)), -7);
}

}  // namespace
