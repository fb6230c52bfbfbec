// The GDI resource cache and the icon store.

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "pal/error.h"
#include "qbtest.h"
#include "zdtest.h"
#include "zeldrawing/resource.h"

using zeldrawing::MakeIntResource;

namespace {

// The fixture does not empty the cache between tests, and some tests leave entries behind. The
// exact counts hold in a shared process only because each test asks for colours the others do not
// use, so a new test needs its own.
class Resources : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }

    // Writes a PNG of the given size to a file and returns its path.
    static std::string WritePng(const std::string& path, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The empty write makes the file and its folder, which QImage::save would not do. The
        // check below is an EXPECT because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        qbtest::WriteFile(path, "");
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
};

TEST_F(Resources, SolidBrushesAreSharedAndCounted) {
    const pal::HBRUSH brush = GetSolidBrushResource(pal::RGB(1, 2, 3));
    ASSERT_NE(brush, nullptr);
    // Each Get adds a reference, so the brush now has two. The releases below therefore return 1
    // and then 0, and the handle stays valid in between.
    EXPECT_EQ(GetSolidBrushResource(pal::RGB(1, 2, 3)), brush);
    EXPECT_NE(GetSolidBrushResource(pal::RGB(1, 2, 4)), brush);
    EXPECT_EQ(ReleaseResource(brush), 1);
    EXPECT_EQ(pal::GetObjectType(brush), pal::OBJ_BRUSH);
    EXPECT_EQ(ReleaseResource(brush), 0);
    EXPECT_EQ(pal::GetObjectType(brush), 0);  // destroyed at zero
    // The error is cleared first so that the code read afterwards must come from the refused
    // release.
    pal::SetLastError(0);
    EXPECT_EQ(ReleaseResource(brush), -1);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_PARAMETER);
}

TEST_F(Resources, PensAreSeparateFromBrushesOfTheSameColour) {
    const pal::HBRUSH brush = GetSolidBrushResource(pal::RGB(9, 9, 9));
    const pal::HPEN pen = GetPenResource(pal::PS_SOLID, 1, pal::RGB(9, 9, 9));
    ASSERT_NE(pen, nullptr);
    // The two handle types differ, so both are cast to void* to compare the bare values: an equal
    // colour must not make a pen and a brush share an entry.
    EXPECT_NE(static_cast<void*>(pen), static_cast<void*>(brush));
    EXPECT_EQ(pal::GetObjectType(pen), pal::OBJ_PEN);
    EXPECT_EQ(GetPenResource(pal::PS_SOLID, 1, pal::RGB(9, 9, 9)), pen);
    // Style, width and colour all belong to the key of a pen; a change in one of them gives
    // another handle.
    EXPECT_NE(GetPenResource(pal::PS_SOLID, 2, pal::RGB(9, 9, 9)), pen);
    EXPECT_NE(GetPenResource(pal::PS_DOT, 1, pal::RGB(9, 9, 9)), pen);
    pal::LOGPEN lp;
    ASSERT_GT(pal::GetObject(pen, sizeof lp, &lp), 0);
    EXPECT_EQ(lp.lopnColor, pal::RGB(9, 9, 9));
    // Two requests for the same pen plus this AddRef make 3. The requests with another width or
    // style count towards their own entries.
    EXPECT_EQ(AddRefResource(pen), 3);
    EXPECT_EQ(ReleaseResource(pen), 2);
}

TEST_F(Resources, UncachedHandlesAreRefused) {
    // This brush comes straight from the platform layer, so the cache does not know it. Both calls
    // must return -1 and leave it alive, and the test has to delete it itself.
    const pal::HBRUSH own = pal::CreateSolidBrush(pal::RGB(5, 5, 5));
    pal::SetLastError(0);
    EXPECT_EQ(AddRefResource(own), -1);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_PARAMETER);
    pal::SetLastError(0);
    EXPECT_EQ(ReleaseResource(own), -1);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(pal::GetObjectType(own), pal::OBJ_BRUSH);  // untouched
    EXPECT_EQ(AddRefResource(nullptr), -1);
    pal::DeleteObject(own);
}

TEST_F(Resources, FreeAllDestroysEverythingWhateverItsCount) {
    FreeAllResources();  // an empty cache: nothing happens
    const pal::HBRUSH brush = GetSolidBrushResource(pal::RGB(7, 7, 7));
    // The second request raises the count to 2, so a plain release would not be enough to destroy
    // the brush; FreeAllResources has to ignore the count.
    GetSolidBrushResource(pal::RGB(7, 7, 7));
    const pal::HPEN pen = GetPenResource(pal::PS_SOLID, 1, pal::RGB(7, 7, 7));
    void* icon = GetImageResource(nullptr, MakeIntResource(301), 1, 0, 0);
    ASSERT_NE(icon, nullptr);
    FreeAllResources();
    EXPECT_EQ(pal::GetObjectType(brush), 0);
    EXPECT_EQ(pal::GetObjectType(pen), 0);
    EXPECT_EQ(pal::GetIconSize(static_cast<pal::HICON>(icon)).cx, 0);
    // The entries are gone along with the objects, so holders of old handles get -1 and not a
    // count.
    EXPECT_EQ(ReleaseResource(brush), -1);
    EXPECT_EQ(ReleaseResource(icon), -1);
    // The cache works again afterwards.
    const pal::HBRUSH again = GetSolidBrushResource(pal::RGB(7, 7, 7));
    EXPECT_NE(again, nullptr);
    // A count of 0 after one release shows that the new entry started at 1 and took nothing over
    // from the two references held before.
    EXPECT_EQ(ReleaseResource(again), 0);
}

TEST_F(Resources, ImagesOfTheOwnModuleOtherModulesAndFiles) {
    // No module and a numeric id: zeldrawing's own resources.
    void* up = GetImageResource(nullptr, MakeIntResource(301), 1, 0, 0);
    ASSERT_NE(up, nullptr);
    const pal::SIZE size = pal::GetIconSize(static_cast<pal::HICON>(up));
    EXPECT_EQ(size.cx, 16);
    EXPECT_EQ(size.cy, 16);
    // Asking again with the same arguments returns the same handle, where a fresh load would give
    // a new one.
    EXPECT_EQ(GetImageResource(nullptr, MakeIntResource(301), 1, 0, 0), up);
    // The same image asked with the module handle is another entry.
    void* by_module = GetImageResource(GetResourceInstance(), MakeIntResource(301), 1, 0, 0);
    ASSERT_NE(by_module, nullptr);
    EXPECT_NE(by_module, up);
    // Sizes are part of the request.
    void* close = GetImageResource(GetResourceInstance(), MakeIntResource(1011), 1, 15, 15);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(pal::GetIconSize(static_cast<pal::HICON>(close)).cx, 15);
    void* marker = GetImageResource(nullptr, MakeIntResource(391), 1, 0, 0);
    EXPECT_EQ(pal::GetIconSize(static_cast<pal::HICON>(marker)).cy, 13);
    // Bitmaps.
    void* bitmap = GetImageResource(nullptr, MakeIntResource(1001), 0, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    pal::BITMAP bm;
    ASSERT_GT(pal::GetObject(bitmap, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 14);
    // An id the module does not have gives null, not an empty icon.
    EXPECT_EQ(GetImageResource(nullptr, MakeIntResource(4000), 1, 0, 0), nullptr);

    // No module and a name: a file; a missing file gives 0 and leaves no entry behind.
    const std::string path = qbtest::TempDir() + "/images/pic.png";
    // The path is asked for once before the file exists. If that failure were remembered, the
    // second request would fail too; and the final release returns 0, so only the successful
    // request was counted.
    EXPECT_EQ(GetImageResource(nullptr, path.c_str(), 0, 0, 0), nullptr);
    WritePng(path, 6, 4);
    void* file = GetImageResource(nullptr, path.c_str(), 0, 0, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_GT(pal::GetObject(file, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 6);
    EXPECT_EQ(ReleaseResource(file), 0);
}

TEST_F(Resources, LongPathsSharingTheirFirst260CharactersAreTwoImages) {
    // The two folder names alone take 302 characters with their slashes, so the paths first differ
    // beyond character 300. A key cut at 260 characters would treat them as equal and return the 3
    // pixel image for the second path.
    const std::string folder = qbtest::TempDir() + "/" + std::string(150, 'a') + "/" + std::string(150, 'b');
    const std::string first = WritePng(folder + "/first_image.png", 3, 3);
    const std::string second = WritePng(folder + "/second_image.png", 5, 5);
    ASSERT_GT(first.size(), 300u);
    void* a = GetImageResource(nullptr, first.c_str(), 0, 0, 0);
    void* b = GetImageResource(nullptr, second.c_str(), 0, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    pal::BITMAP bm;
    ASSERT_GT(pal::GetObject(b, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 5);
    // Each path has its own count of one, so releasing the first does not affect the second.
    EXPECT_EQ(ReleaseResource(a), 0);
    EXPECT_EQ(ReleaseResource(b), 0);
}

TEST_F(Resources, IconStoreHoldsTheListedIds) {
    const pal::HINSTANCE module = GetResourceInstance();
    ASSERT_EQ(pal::Resources::ModuleName(module), "zeldrawing");
    std::vector<pal::UINT> light;
    // The light ids are 1 to 396, five single ones and 414 to 422: 396 + 5 + 9 = 410. With the 200
    // dark ones this makes the 610 checked below, so a new icon means changing the ranges and the
    // totals together.
    for (pal::UINT id = 1; id <= 396; ++id)
        light.push_back(id);
    for (pal::UINT id : {401u, 402u, 408u, 412u, 413u})
        light.push_back(id);
    for (pal::UINT id = 414; id <= 422; ++id)
        light.push_back(id);
    for (pal::UINT id : light) {
        // LoadImage goes past the cache, so each icon belongs to the test and is destroyed at
        // once.
        auto* icon = static_cast<pal::HICON>(pal::LoadImage(module, id, pal::IMAGE_ICON, 0, 0, 0));
        ASSERT_NE(icon, nullptr) << "icon " << id;
        pal::DestroyIcon(icon);
    }
    int dark = 0;
    for (pal::UINT id = 1001; id <= 1426; ++id) {
        // Gaps are allowed in the dark range: a null result is skipped and only the total is
        // checked. The ids listed further down are then checked by name, since a total alone would
        // not show which one is missing.
        if (auto* icon = static_cast<pal::HICON>(pal::LoadImage(module, id, pal::IMAGE_ICON, 0, 0, 0))) {
            ++dark;
            pal::DestroyIcon(icon);
        }
    }
    EXPECT_EQ(dark, 200);
    EXPECT_EQ(light.size() + dark, 610u);
    // 1301 and 1411: the order grids' dark Field marker and Change button; 412 and 413 (and their
    // dark looks) the price and quantity editors' list buttons for stocks, 1382, 1383 and 1389 the
    // dark looks of the PIN field's Remember button and of the Memo Cloud button.
    for (pal::UINT id : {1011u, 1301u, 1408u, 1411u, 1412u, 1413u, 1382u, 1383u, 1389u}) {
        auto* icon = static_cast<pal::HICON>(pal::LoadImage(module, id, pal::IMAGE_ICON, 0, 0, 0));
        EXPECT_NE(icon, nullptr) << "icon " << id;
        pal::DestroyIcon(icon);
    }
    // Groups with two images give the asked size without scaling; the others hold 16 x 16.
    EXPECT_EQ(pal::Resources::LoadIcon("zeldrawing", 7, 32, 32).size(), QSize(32, 32));
    EXPECT_EQ(pal::Resources::LoadIcon("zeldrawing", 77).size(), QSize(16, 16));
    for (pal::UINT id = 1001; id <= 1015; ++id) {
        const QImage bitmap = pal::Resources::LoadBitmap("zeldrawing", id);
        ASSERT_FALSE(bitmap.isNull()) << "bitmap " << id;
        if (id != 1003 && id != 1015) {
            EXPECT_EQ(bitmap.width(), 14) << "bitmap " << id;
        }
    }
    // The width has to divide by 27 without a remainder. The loop above has already ruled out a
    // null bitmap, whose width of 0 would pass this check.
    EXPECT_EQ(pal::Resources::LoadBitmap("zeldrawing", 1015).width() % 27, 0);
    EXPECT_EQ(pal::Resources::LoadPng("zeldrawing", 9000).size(), QSize(12, 18));
}

}  // namespace
