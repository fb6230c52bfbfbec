// Image containers: IImageManager, CVG2Images and ltd::ISupportImage.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "qbtest.h"
#include "zdtest.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zeldrawing/image.h"
#include "zeldrawing/resource.h"

using pal::RECT;

namespace {

// A module of test resources: PNG n (1 to 5) is n + 1 pixels wide, so an image tells its id.
class Images : public zdtest::PreferenceTest {
protected:
    void SetUp() override {
        // SetPreferences(0) fixes the preference set before any test body runs, because the colour
        // table test compares values that are worked out from the colour set.
        paltest::GuiApp();
        zdtest::SetPreferences(0);
        root_ = qbtest::MakeTempSubdir(qbtest::PerTest("resources"));
        for (int id = 1; id <= 5; ++id) {
            QImage image(id + 1, 3, QImage::Format_ARGB32);
            image.fill(QColor(10 * id, 0, 0));
            const std::string path = root_ + "/zdtestmod/png/" + std::to_string(id) + ".png";
            // QImage::save does not create missing folders, so this empty write has to put the
            // file and its png folder in place before the image is saved over it.
            qbtest::WriteFile(path, "");
            ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        }
        // Id 6 exists as a file but cannot be decoded. This lets a test tell a failed decode from
        // an id that has no file at all.
        qbtest::WriteFile(root_ + "/zdtestmod/png/6.png", "not an image");
        // The picture is 7 pixels wide while PNG 1 to 5 are 2 to 6 wide, so a width of 7 can only
        // come from the file and not from the module.
        QImage picture(7, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        file_ = root_ + "/picture.png";
        picture.save(QString::fromStdString(file_), "PNG");
        // The root has to be registered before the handle is asked for, as the module zdtestmod
        // exists only as a folder below it.
        pal::Resources::AddRoot(root_);
        module_ = pal::Resources::ModuleHandle("zdtestmod");
    }
    void TearDown() override {
        // The root is process state, so it is taken out before the base class cleans up; otherwise
        // zdtestmod would go on resolving to this test's folder.
        pal::Resources::RemoveRoot(root_);
        zdtest::PreferenceTest::TearDown();
    }

    // A null image gives 0, which no test image has as its width. A missing image therefore fails
    // a comparison instead of crashing the test.
    static int Width(const QImage* image) { return image != nullptr ? image->width() : 0; }

    std::string root_;
    std::string file_;
    pal::HINSTANCE module_ = nullptr;
};

// --- CVG2Images ---

TEST_F(Images, Vg2KeysKeepEveryIndexApart) {
    CVG2Images images;
    // The key is id * 100 + index: 12 * 100 + 5 = 1205. GetResID undoes it by division and
    // remainder, so 1299 gives id 12 and index 99. The index is the first argument and the id the
    // second.
    EXPECT_EQ(images.GetKey(5, 12), 1205u);
    EXPECT_EQ(images.GetKey(0, 12), 1200u);
    // Index 99 has its own key: it no longer falls onto index 0.
    EXPECT_EQ(images.GetKey(99, 12), 1299u);
    pal::UINT id = 0;
    int index = -1;
    images.GetResID(1299, &id, &index);
    EXPECT_EQ(id, 12u);
    EXPECT_EQ(index, 99);
    images.GetResID(1200, &id, &index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(images.GetResID(1205), 12u);

    images.SetInstance(module_);
    images.Add(0, 1, 0, 0, 0, 0);
    images.Add(99, 3, 0, 0, 0, 0);
    images.Add(0, 3, 0, 0, 0, 0);
    // The same PNG 3 under index 99 and index 0 makes two records, 399 and 300; with 100 from the
    // first Add that is three.
    EXPECT_EQ(images.GetSize(), 3);
    EXPECT_EQ(Width(images.GetImage(99, 3)), 4);
    EXPECT_EQ(Width(images.GetImage(0, 3)), 4);
    // Only record 399 changes state. Record 300 shares its id and image but has to stay at state
    // 0.
    images.SetState(99, 3, vg2::hot, 0);
    EXPECT_EQ(images.GetState(0, 3), 0);
}

TEST_F(Images, Vg2RecordsStatesAndHitTests) {
    CVG2Images images;
    images.SetInstance(module_);
    images.Add(1, 2, 3, 4, 0, 5);  // default PNG 2; states 1, 2 and 4 have images
    images.Add(1, 2, 1, 1, 1, 1);  // present: the first images stay, the key is listed again
    images.Add(2, 5, file_.c_str());
    images.Add(3, 5);
    images.AddIcon(4, 301, GetResourceInstance(), "icon");
    // Five adds leave four records, 201, 502, 503 and 30104, because the second add of 201 made
    // none. The key list still has five entries, so GetVecKey runs from 0 to 4 with 201 at both 0
    // and 1, and gives 0 outside that range.
    EXPECT_EQ(images.GetSize(), 4);
    EXPECT_EQ(images.GetVecKey(0), 201u);
    EXPECT_EQ(images.GetVecKey(1), 201u);
    EXPECT_EQ(images.GetVecKey(4), 30104u);
    EXPECT_EQ(images.GetVecKey(5), 0u);
    EXPECT_EQ(images.GetVecKey(-1), 0u);

    EXPECT_EQ(Width(images.GetImage(1, 2)), 3);
    // Hot is state 1, whose image is PNG 3, so the width goes from 3 to 4. Disabled, set further
    // down, is state 4 with PNG 5 and width 6.
    images.SetState(1, 2, vg2::hot, 0);
    EXPECT_EQ(Width(images.GetImage(1, 2)), 4);
    images.SetState(1, 2, vg2::selected, 0);
    EXPECT_EQ(Width(images.GetImage(1, 2)), 3);  // no image for state 3: the default
    images.SetState(1, 2, vg2::hot, 1);          // the guard keeps state 3
    EXPECT_EQ(images.GetState(1, 2), vg2::selected);
    images.SetStateFromKey(201, vg2::disabled, 0);
    EXPECT_EQ(Width(images.GetImage(1, 2)), 6);
    EXPECT_EQ(images.GetStateFromKey(201), vg2::disabled);
    EXPECT_EQ(images.GetState(9, 9), 0);

    EXPECT_EQ(Width(images.GetImage(2, 5)), 7);
    EXPECT_EQ(images.GetImage(3, 5), nullptr);
    EXPECT_EQ(images.GetImage(8, 8), nullptr);
    EXPECT_EQ(Width(images.GetImage(4, 301)), 16);

    // The second record takes the first one's state unconditionally.
    images.SetState(1, 2, vg2::hot, 0);
    // The first pair names the record whose state is read, the second the record that takes the
    // state and supplies the image. Record 503 was added without images, so the result is null
    // although its state does change.
    EXPECT_EQ(images.GetImage(1, 2, 3, 5), nullptr);
    EXPECT_EQ(images.GetState(3, 5), vg2::hot);
    // An absent source counts as state 0, so the call resets record 503 from hot to 0 instead of
    // leaving it alone.
    images.GetImage(7, 7, 3, 5);
    EXPECT_EQ(images.GetState(3, 5), 0);

    // The rectangles overlap from 5 to 9, and 503 gets its rectangle first, so a hit on 201 at (6,
    // 6) shows that the order of SetRect calls does not matter. Right and bottom edges are
    // outside: (10, 10) misses 503, and (20, 20) misses both.
    images.SetRect(3, 5, RECT{0, 0, 10, 10});
    images.SetRect(1, 2, RECT{5, 5, 20, 20});
    EXPECT_EQ(images.GetIndex(pal::POINT{6, 6}), 201u);  // the order added decides
    EXPECT_EQ(images.GetIndex(pal::POINT{10, 10}), 201u);
    EXPECT_EQ(images.GetIndex(pal::POINT{2, 2}), 503u);
    EXPECT_EQ(images.GetIndex(pal::POINT{20, 20}), 0u);
    EXPECT_EQ(images.GetRect(1, 2).right, 20);
    EXPECT_EQ(images.GetRectFromKey(503).bottom, 10);
    // Only the rectangles go; the records stay until Clear, which empties the records and the key
    // list together.
    images.ClearRect();
    EXPECT_EQ(images.GetIndex(pal::POINT{6, 6}), 0u);
    EXPECT_EQ(images.GetRect(8, 8).right, 0);

    images.Clear();
    EXPECT_EQ(images.GetSize(), 0);
    EXPECT_EQ(images.GetVecKey(0), 0u);
    EXPECT_EQ(images.GetImage(1, 2), nullptr);
}

TEST_F(Images, Vg2Background) {
    CVG2Images images;
    images.SetInstance(module_);
    images.Add(0, 1, 0, 0, 0, 0);  // 2 x 3 pixels of RGB(10, 0, 0)
    paltest::ImageDC dc(12, 8);
    // Here the id comes before the index, the reverse of Add: 1, 0 finds the record added as 0, 1.
    // The image is 2 x 3 but the whole 6 x 6 area is covered, and column 6 keeps the white of the
    // fresh context.
    images.DrawBackGround(&dc, RECT{0, 0, 6, 6}, 1, 0, pal::RGB(0, 0, 255));
    EXPECT_EQ(dc.Pixel(0, 0), pal::RGB(10, 0, 0));
    EXPECT_EQ(dc.Pixel(5, 5), pal::RGB(10, 0, 0));
    EXPECT_EQ(dc.Pixel(6, 0), pal::RGB(255, 255, 255));
    images.DrawBackGround(&dc, RECT{8, 2, 12, 8}, 9, 0, pal::RGB(0, 0, 255));  // no record: the colour
    EXPECT_EQ(dc.Pixel(8, 2), pal::RGB(0, 0, 255));
    // The extra pair 1, 1 moves the left and top edges out by one pixel, so (7, 1) turns green.
    // The bottom edge stays at 6, which leaves the blue of the previous call at (8, 6).
    images.DrawBackGround(&dc, RECT{8, 2, 12, 6}, 1, 1, 9, 0, pal::RGB(0, 255, 0));  // grown up and left
    EXPECT_EQ(dc.Pixel(7, 1), pal::RGB(0, 255, 0));
    EXPECT_EQ(dc.Pixel(8, 6), pal::RGB(0, 0, 255));
}

// --- IImageManager ---

TEST_F(Images, ManagerLocksAndStates) {
    // The caller owns the object the factory returns, so the unique_ptr deletes it at the end of
    // the test.
    std::unique_ptr<IImageManager> manager(zeldrawing_Images());
    manager->SetInstance(module_);
    // The five numbers are the PNG ids for the default and for states 1 to 4, with 0 for no image.
    // State 2 therefore shows PNG 3, which is 4 pixels wide.
    manager->AddFromPng(1, 7, 1, 2, 3, 0, 0);
    manager->AddFromPng(1, 7, 5, 5, 5, 5, 5);  // present: kept as it was
    manager->AddEmpty(2, 7);
    manager->AddFromFile(3, 7, file_.c_str());
    // The first argument is both part of the key and the resource id, so this loads PNG 4, 5
    // pixels wide.
    manager->AddFromName(4, 0, "png");
    manager->AddFromPng(5, 0, 6, 0, 0, 0, 0);  // undecodable: the record is still added
    EXPECT_EQ(manager->GetCount(), 5);
    EXPECT_EQ(Width(manager->GetBitmap(1, 7)), 2);
    EXPECT_EQ(Width(manager->GetBitmap(3, 7)), 7);
    EXPECT_EQ(Width(manager->GetBitmap(4, 0)), 5);
    EXPECT_EQ(manager->GetBitmap(5, 0), nullptr);
    EXPECT_EQ(manager->GetBitmap(2, 7), nullptr);

    // A record locked to state 3 ignores requests for state 2 and accepts state 3.
    const pal::DWORD key = (7u << 16) | 1u;
    // The arguments after the key are the state and the lock. A lock of 0 in later calls leaves
    // the existing lock in place, which is why the request for state 2 below is still refused.
    ImageManagerRecord* entry = manager->GetEntry(key, 0, 3, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nLock, 3);
    EXPECT_EQ(manager->GetEntry(key, 2, 0, 0)->nState, 0);
    manager->GetEntry((7u << 16) | 2u, 2, 0, 0);  // the source record now has state 2
    EXPECT_EQ(Width(manager->GetStateBitmap(2, 7, 1, 7)), 2);
    EXPECT_EQ(manager->GetState(1, 7), 0);
    manager->GetEntry((7u << 16) | 2u, 3, 0, 0);
    EXPECT_EQ(Width(manager->GetStateBitmap(2, 7, 1, 7)), 2);  // state 3 has no image: the default
    EXPECT_EQ(manager->GetState(1, 7), 3);
    // Unlocked again (5): any state.
    manager->GetEntry(key, 2, 5, 1);
    EXPECT_EQ(Width(manager->GetBitmap(1, 7)), 4);
    // GetEntry does not create records: an unknown key gives null whatever state and lock are
    // passed.
    EXPECT_EQ(manager->GetEntry(12345, 1, 5, 1), nullptr);
    EXPECT_EQ(Width(manager->GetStateBitmap(9, 9, 1, 7)), 2);  // absent source: state 0
    EXPECT_EQ(manager->GetState(1, 7), 0);
    EXPECT_EQ(manager->GetStateBitmap(1, 7, 9, 9), nullptr);
}

TEST_F(Images, ManagerRectsAndData) {
    std::unique_ptr<IImageManager> manager(zeldrawing_Images());
    manager->AddEmpty(9, 1);
    manager->AddEmpty(1, 2);
    const RECT rc{0, 0, 10, 10};
    manager->SetRect(9, 1, &rc);
    manager->SetRect(1, 2, &rc);
    // The second argument fills the high word of the key, so record (9, 1) is 65545 and record (1,
    // 2) is 131073. The lower key wins where both rectangles hold the point.
    EXPECT_EQ(manager->HitTest(pal::POINT{5, 5}), (1u << 16) | 9u);  // key order
    EXPECT_EQ(manager->GetRect(1, 2).right, 10);
    EXPECT_EQ(manager->GetRectFromKey((2u << 16) | 1u).bottom, 10);
    manager->ClearRects();
    EXPECT_EQ(manager->HitTest(pal::POINT{5, 5}), 0u);
    manager->SetData(42, 7);
    // The first value stored under a key stays; a second SetData does not replace it.
    manager->SetData(42, 8);
    EXPECT_EQ(manager->GetData(42), 7u);
    EXPECT_EQ(manager->GetData(43), 0u);
    // Release empties the records and the data but does not delete the object, so the unique_ptr
    // still has to do that.
    manager->Release();
    EXPECT_EQ(manager->GetCount(), 0);
    EXPECT_EQ(manager->GetData(42), 0u);
    manager->AddEmpty(9, 1);  // the object stays usable
    EXPECT_EQ(manager->GetCount(), 1);
}

// --- ltd::ISupportImage ---

TEST_F(Images, SupportLocksAndTwoImageStyle) {
    std::unique_ptr<ltd::ISupportImage> support(zeldrawing_ISupportGdiplus());
    support->SetInstance(module_);
    const pal::DWORD key = (3u << 16) | 5u;
    support->AddFromPng(0, key, 1, 2, 3, 4, 5);
    // The lock call sets state 2 and holds it. The request for state 4 below still returns the
    // state 2 image, PNG 3 with width 4, and a plain SetState is ignored until a call with
    // kUnlockState, which also applies its own state.
    support->SetState(key, 2, ltd::kLockState);
    EXPECT_EQ(Width(support->SetStateGetBitmap(4, key)), 4);
    support->SetState(key, 1, 0);
    EXPECT_EQ(support->GetState(key), 2);
    support->SetState(key, 1, ltd::kUnlockState);
    EXPECT_EQ(support->GetState(key), 1);
    EXPECT_EQ(Width(support->GetBitmap(key)), 3);

    // Style 0x40 with images in slots 0 and 2: slot 2 in every state.
    const pal::DWORD two = 9;
    support->AddFromPng(ltd::kStyleTwoImages, two, 1, 0, 3, 0, 0);
    for (int state : {0, 1, 2, 3, 4}) {
        EXPECT_EQ(Width(support->SetStateGetBitmap(state, two)), 4) << state;
    }
    // With the second image in slot 3 the style does not spread it: state 3 shows PNG 4, and state
    // 2 falls back to the default PNG 1.
    support->AddFromPng(ltd::kStyleTwoImages, 10, 1, 0, 0, 4, 0);
    EXPECT_EQ(Width(support->SetStateGetBitmap(3, 10)), 5);
    EXPECT_EQ(Width(support->SetStateGetBitmap(2, 10)), 2);
    // State from another record.
    support->SetState(key, 4, 0);
    // Record 11 does not exist yet, so the result is null and Width turns it into 0. Once the
    // record is there, it takes state 4 from the source even though it has no image to return.
    EXPECT_EQ(Width(support->GetStateBitmap(key, 11)), 0);
    support->AddEmpty(0, 11);
    EXPECT_EQ(support->GetStateBitmap(key, 11), nullptr);
    EXPECT_EQ(support->GetState(11), 4);
    support->AddFromResource(0, 12, 2, "PNG");
    EXPECT_EQ(Width(support->GetBitmap(12)), 3);
    support->AddFromFile(0, 13, file_.c_str());
    EXPECT_EQ(Width(support->GetBitmap(13)), 7);
    EXPECT_EQ(support->GetCount(), 6);
}

TEST_F(Images, SupportStoredKeysStylesAndData) {
    std::unique_ptr<ltd::ISupportImage> support(zeldrawing_ISupportGdiplus());
    const pal::DWORD a = (1u << 16) | 2u;  // item 1 of group 2: stored as 0x00020001
    const pal::DWORD b = (2u << 16) | 1u;  // item 2 of group 1: stored as 0x00010002
    support->AddEmpty(0x3, a);
    support->AddEmpty(0x1, b);
    const RECT rc{0, 0, 10, 10};
    support->SetRect(a, &rc);
    support->SetRect(b, &rc);
    // HitTest returns the key with its words swapped. The result here, 0x00010002, is also what
    // callers pass for record a, so a caller must swap the words back before using it or it will
    // address the wrong record.
    EXPECT_EQ(support->HitTest(pal::POINT{1, 1}, 0), 0x00010002u);  // stored order, stored form
    // A nonzero second argument limits the search to records with that style bit. Record b has
    // only 0x1, so a is found although b comes first.
    EXPECT_EQ(support->HitTest(pal::POINT{1, 1}, 0x2), 0x00020001u);
    EXPECT_EQ(support->HitTest(pal::POINT{10, 1}, 0), 0u);
    EXPECT_EQ(support->HasStyle(a, 0x3), 1);
    // HasStyle needs every bit of the mask: with 0x2 gone, 0x1 alone no longer satisfies 0x3.
    // SetStyle adds to what is there, so 0x40 joins 0x1 and the mask 0x41 matches.
    support->ClearStyle(a, 0x2);
    EXPECT_EQ(support->HasStyle(a, 0x3), 0);
    support->SetStyle(a, 0x40);
    EXPECT_EQ(support->HasStyle(a, 0x41), 1);
    // An absent record gives 0 even for the empty mask, which any existing record would satisfy.
    EXPECT_EQ(support->HasStyle(77, 0), 0);
    EXPECT_EQ(support->GetRect(a).right, 10);
    EXPECT_EQ(support->GetRectFromKey(b).bottom, 10);
    support->ClearRects();
    EXPECT_EQ(support->GetRect(a).right, 0);
    support->SetData(a, 5);
    support->SetData(a, 6);
    EXPECT_EQ(support->GetData(a), 5u);
    support->ClearData();
    EXPECT_EQ(support->GetData(a), 0u);
    EXPECT_EQ(support->GetFont(4), zelGetFont(4));
    support->FreeAll();
    EXPECT_EQ(support->GetCount(), 0);
}

TEST_F(Images, SupportColourTable) {
    std::unique_ptr<ltd::ISupportImage> support(zeldrawing_ISupportGdiplus());
    EXPECT_EQ(support->GetColor(1), pal::RGB(255, 255, 255));
    EXPECT_EQ(support->GetColor(6), pal::RGB(30, 30, 30));
    EXPECT_EQ(support->GetColor(19), pal::RGB(250, 250, 250));
    EXPECT_EQ(support->GetColor(26), pal::RGB(100, 100, 100));
    EXPECT_EQ(support->GetColor(49), pal::RGB(217, 220, 230));
    using zeldrawing::CGCF_SIMPLE;
    // These entries are worked out from the colour set, so they are compared with a fresh
    // calculation; the entries above are fixed RGB values.
    EXPECT_EQ(support->GetColor(29), ColorsetGetColor(18, 0.0f, 0.0f, CGCF_SIMPLE));
    EXPECT_EQ(support->GetColor(33), ColorsetGetColor(12, 0.5f, -0.05f, CGCF_SIMPLE));
    EXPECT_EQ(support->GetColor(52), ColorsetGetColor(13, 0.24f, 0.01f, CGCF_SIMPLE));
    // Entry 52 is the last one; an index outside the table, negative ones included, gives 0.
    EXPECT_EQ(support->GetColor(53), 0u);
    EXPECT_EQ(support->GetColor(-1), 0u);
    support->AddEmpty(0, 1);
    // Release empties the colour table along with the records, so GetColor gives 0 until
    // ResetColors fills the table again.
    support->Release();
    EXPECT_EQ(support->GetCount(), 0);
    EXPECT_EQ(support->GetColor(1), 0u);
    support->ResetColors();
    EXPECT_EQ(support->GetColor(1), pal::RGB(255, 255, 255));
}

}  // namespace
