// The resource store: images, typed data, strings and menus of a module, found by id.

#include <gtest/gtest.h>

#include <filesystem>

#include "pal/resources.h"
#include "paltest/guitest.h"
#include "qbtest.h"

namespace {

namespace fs = std::filesystem;
using pal::RGB;

// A resource root with one module, "TestMod", written for each test.
class ResourcesTest : public testing::Test {
protected:
    // The three pictures differ in size as well as colour, so a size alone tells a test which file
    // was loaded. The folder names mix upper and lower case on purpose for the lookups that ignore
    // case.
    void SetUp() override {
        paltest::GuiApp();
        root_ = qbtest::MakeTempSubdir("res");
        const std::string mod = root_ + "/TestMod";
        SavePng(mod + "/icon/100.png", 16, 16, Qt::red);
        SavePng(mod + "/Bitmap/7.png", 14, 10, Qt::blue);
        SavePng(mod + "/PNG/9000.png", 12, 18, Qt::green);
        // The length is given because the bytes include a zero: built from the bare literal, the
        // string would end after two bytes instead of four.
        qbtest::WriteFile(mod + "/DATA/5.bin", std::string("\x01\x02\x00\x03", 4));
        // Ids may be decimal or hexadecimal, so 0x10 is string 16. The doubled backslash puts a
        // backslash and an n into the file, which loading must turn into a line break.
        qbtest::WriteFile(mod + "/strings.txt",
                          "# texts of the test module\n"
                          "1 Hello\n"
                          "0x10 Two\\nlines\n"
                          "20 \xEA\xB0\x80\xEB\x82\x98\n");  // two Hangul syllables in UTF-8
        // Indentation gives the nesting, four spaces a level here: 101 belongs to Recent, which
        // belongs to File. POPUP and SEPARATOR lines carry no id.
        qbtest::WriteFile(mod + "/menu/300.txt",
                          "POPUP &File\n"
                          "    100 &Open\\tCtrl+O\n"
                          "    SEPARATOR\n"
                          "    POPUP Recent\n"
                          "        101 One\n"
                          "POPUP &Help\n"
                          "    102 About\n");
        // Registered once the files are in place. The store is reached through static calls, so
        // TearDown has to take the root out again before the next test.
        pal::Resources::AddRoot(root_);
    }
    void TearDown() override { pal::Resources::RemoveRoot(root_); }

    // Makes the folder first, as QImage::save creates none. The ASSERT needs a void function and
    // leaves only this helper: after a failed save SetUp still runs on, with the test marked
    // failed.
    static void SavePng(const std::string& path, int w, int h, Qt::GlobalColor color) {
        fs::create_directories(fs::path(path).parent_path());
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    }

    std::string root_;
};

TEST_F(ResourcesTest, ImagesAreFoundByModuleTypeAndIdWithoutRegardToCase) {
    const QImage bitmap = pal::Resources::LoadBitmap("testmod", 7);
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(bitmap.size(), QSize(14, 10));
    // Pure blue also checks the channel order, since swapped red and blue would give RGB(255, 0,
    // 0).
    EXPECT_EQ(paltest::PixelAt(bitmap, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(pal::Resources::LoadPng("TESTMOD", 9000).size(), QSize(12, 18));
    // A missing id and a missing module both answer with a null image.
    EXPECT_TRUE(pal::Resources::LoadBitmap("TestMod", 8).isNull());
    EXPECT_TRUE(pal::Resources::LoadBitmap("NoSuchModule", 7).isNull());
    // An icon asked at another size is scaled to it.
    EXPECT_EQ(pal::Resources::LoadIcon("TestMod", 100).size(), QSize(16, 16));
    EXPECT_EQ(pal::Resources::LoadIcon("TestMod", 100, 32, 32).size(), QSize(32, 32));
    auto data = pal::Resources::LoadData("TestMod", "data", 5);
    ASSERT_TRUE(data.has_value());
    // Compares all four bytes, so data cut at the zero byte would fail.
    EXPECT_EQ(*data, std::string("\x01\x02\x00\x03", 4));
}

TEST_F(ResourcesTest, StringsAreCp949WithEscapes) {
    EXPECT_EQ(pal::Resources::LoadString("TestMod", 1), "Hello");
    EXPECT_EQ(pal::Resources::LoadString("TestMod", 16), "Two\nlines");
    // The file's six UTF-8 bytes come back as four CP949 bytes, two for each syllable.
    EXPECT_EQ(pal::Resources::LoadString("TestMod", 20), "\xB0\xA1\xB3\xAA");
    EXPECT_FALSE(pal::Resources::LoadString("TestMod", 2).has_value());

    pal::HINSTANCE module = pal::Resources::ModuleHandle("TestMod");
    // Room for three characters and the terminator: "Hello" becomes "Hel", and the result 3 leaves
    // the terminator out.
    char buffer[4];
    EXPECT_EQ(pal::LoadString(module, 1, buffer, sizeof(buffer)), 3);  // cut to fit, terminated
    EXPECT_STREQ(buffer, "Hel");
    // An unknown id must also empty the buffer, which still holds "Hel" from the call before.
    EXPECT_EQ(pal::LoadString(module, 2, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ResourcesTest, MenusKeepTheirNesting) {
    auto menu = pal::Resources::LoadMenu("TestMod", 300);
    ASSERT_TRUE(menu.has_value());
    ASSERT_EQ(menu->size(), 2u);
    const auto& file = (*menu)[0];
    EXPECT_EQ(file.flags, pal::MF_POPUP);
    EXPECT_EQ(file.text, "&File");
    // The separator counts as an entry, so Open, the separator and Recent make three.
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].id, 100u);
    EXPECT_EQ(file.children[0].text, "&Open\tCtrl+O");
    EXPECT_EQ(file.children[1].flags, pal::MF_SEPARATOR);
    ASSERT_EQ(file.children[2].children.size(), 1u);
    EXPECT_EQ(file.children[2].children[0].id, 101u);
    // No size check comes before this, so at() is used: it throws on an empty list where [] would
    // be undefined.
    EXPECT_EQ((*menu)[1].children.at(0).text, "About");
    EXPECT_FALSE(pal::Resources::LoadMenu("TestMod", 301).has_value());
}

TEST_F(ResourcesTest, ModuleHandlesAndTheWindowsCalls) {
    pal::HINSTANCE module = pal::Resources::ModuleHandle("TestMod");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(pal::Resources::ModuleHandle("testmod"), module);
    EXPECT_NE(pal::Resources::ModuleHandle("other"), module);
    // The name comes back in lower case, whatever case the handle was asked with.
    EXPECT_EQ(pal::Resources::ModuleName(module), "testmod");
    EXPECT_EQ(pal::Resources::ModuleName(reinterpret_cast<pal::HINSTANCE>(0x1234)), "");

    pal::HICON icon = pal::LoadIcon(module, 100);  // at the system icon size
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(pal::GetIconSize(icon).cx, pal::GetSystemMetrics(pal::SM_CXICON));
    pal::DestroyIcon(icon);
    auto* small = static_cast<pal::HICON>(pal::LoadImage(module, 100, pal::IMAGE_ICON, 0, 0, 0));
    EXPECT_EQ(pal::GetIconSize(small).cx, 16);  // its own size
    pal::DestroyIcon(small);

    pal::HBITMAP bitmap = pal::LoadBitmap(module, 7);
    ASSERT_NE(bitmap, nullptr);
    pal::BITMAP bm;
    pal::GetObject(bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 14);
    pal::DeleteObject(bitmap);

    // A file named by path.
    const std::string file = root_ + "/TestMod/Bitmap/7.png";
    // With LR_LOADFROMFILE the second argument is a path instead of an id, and no module is
    // needed.
    auto* from_file = static_cast<pal::HBITMAP>(
        pal::LoadImage(nullptr, file.c_str(), pal::IMAGE_BITMAP, 0, 0, pal::LR_LOADFROMFILE));
    ASSERT_NE(from_file, nullptr);
    pal::DeleteObject(from_file);
    EXPECT_EQ(pal::LoadImage(nullptr, "/no/such/file.bmp", pal::IMAGE_BITMAP, 0, 0, pal::LR_LOADFROMFILE),
              nullptr);
}

// The fixture's own root holds only TestMod, so the string of pal_gui_test has to come from
// another root.
TEST_F(ResourcesTest, DefaultRootLiesBesideTheLibraryAndHoldsTheBuildsCopies) {
    const fs::path root = pal::Resources::DefaultRoot();
    EXPECT_EQ(root.filename(), "res");
    EXPECT_TRUE(fs::exists(root.parent_path() / "libpal_gui.so"));
    // The tests' own module, copied there by pal_add_resources.
    EXPECT_EQ(pal::Resources::LoadString("pal_gui_test", 1), "Copied by the build");
}

}  // namespace
