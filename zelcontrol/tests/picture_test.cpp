// The picture box: pictures from bytes and files, the four layouts, and "sys:" names that are
// too long or lead out of the screen folder.

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../controls/picture.h"
#include "zctest.h"
#include "zelcontrol/draw.h"
#include "zelutil/syspath.h"

using pal::CRect;

QB_EXPORT_C zelcontrol::IPictureBoxEx* zelCreatePictureBox();

namespace {

class Picture : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

// A PNG of w x h pixels in one colour.
std::vector<std::uint8_t> Png(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

struct Made {
    zelcontrol::IPictureBoxEx* iface = zelCreatePictureBox();
    CPictureBoxEx* box = static_cast<CPictureBoxEx*>(iface->GetWnd());
    ~Made() { iface->GetUnknown()->Release(); }
};

TEST_F(Picture, LayoutsPlaceThePictureOnTheBackground) {
    paltest::HostWindow host(200, 200);
    Made made;
    ASSERT_TRUE(made.box->Create("", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 100, 60}, &host, 3));
    made.iface->SetBorderStyle(zelcontrol::CBS_NONE);
    made.iface->SetBackColor(pal::RGB(255, 255, 255));
    const auto red = Png(20, 10, Qt::red);
    // The size given beyond the array is cut to the array.
    ASSERT_TRUE(made.box->LoadImageFromArray(red, 1 << 20));
    unsigned w = 0, h = 0;
    made.box->GetImageSize(&w, &h);
    EXPECT_EQ(w, 20u);
    EXPECT_EQ(h, 10u);
    EXPECT_FALSE(made.iface->LoadImageFromData(nullptr, 5));

    struct Case {
        unsigned layout;
        pal::POINT red, white;
    };
    const Case cases[] = {{zelcontrol::CIL_NONE, {5, 5}, {25, 5}},
                          {zelcontrol::CIL_TILE, {85, 55}, {200, 200}},
                          {zelcontrol::CIL_CENTER, {50, 30}, {5, 5}},
                          {zelcontrol::CIL_STRETCH, {95, 55}, {200, 200}},
                          {4, {200, 200}, {5, 5}}};
    for (const Case& c : cases) {
        made.iface->SetImageLayout(c.layout);
        const QImage image = paltest::Grab(*made.box);
        if (c.red.x < 100) {
            EXPECT_EQ(paltest::PixelAt(image, c.red.x, c.red.y), 0x0000FFu) << c.layout;
        }
        if (c.white.x < 100) {
            EXPECT_EQ(paltest::PixelAt(image, c.white.x, c.white.y), 0xFFFFFFu) << c.layout;
        }
        zctest::SaveArtefact(image, "picture_layout_" + std::to_string(c.layout));
    }

    // Larger than the box and centred: drawn from the top-left corner.
    const auto big = Png(300, 300, Qt::blue);
    ASSERT_TRUE(made.iface->LoadImageFromData(big.data(), static_cast<int>(big.size())));
    made.iface->SetImageLayout(zelcontrol::CIL_CENTER);
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(*made.box), 0, 0), 0xFF0000u);
}

TEST_F(Picture, ScreenFolderNamesStayInsideTheFolder) {
    paltest::HostWindow host(200, 200);
    Made made;
    ASSERT_TRUE(made.box->Create("", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 100, 60}, &host, 3));
    const auto red = Png(20, 10, Qt::red);
    auto reload = [&] {
        ASSERT_TRUE(made.iface->LoadImageFromData(red.data(), static_cast<int>(red.size())));
    };
    reload();
    made.iface->SetImage("sys:");  // four characters: clears
    EXPECT_TRUE(made.box->ShownPicture().isNull());
    EXPECT_EQ(made.iface->GetImage(), "sys:");
    for (const std::string& name :
         std::vector<std::string>{"sys:../outside.png", "sys:/etc/passwd", "sys:a/../../b.png",
                                  "sys:" + std::string(300, 'x') + ".png"}) {
        reload();
        made.iface->SetImage(name.c_str());
        EXPECT_TRUE(made.box->ShownPicture().isNull()) << name;
    }
    // An unknown prefix loads nothing and keeps what is shown.
    reload();
    made.iface->SetImage("C:/pictures/x.png");
    EXPECT_FALSE(made.box->ShownPicture().isNull());
    // A missing resource shows only the background.
    made.iface->SetImage("resico:65000");
    EXPECT_TRUE(made.box->ShownPicture().isNull());

    // Names as the screens write them: '\\' separators, any case.
    const std::string folder = std::string(GetRawSystemPath(2)) + "/Pictures" + std::to_string(getpid());
    ASSERT_TRUE(std::filesystem::create_directories(folder + "/Sub"));
    ASSERT_TRUE(QImage(12, 7, QImage::Format_RGB32).save(QString::fromStdString(folder + "/Sub/Logo.png")));
    const std::string relative = folder.substr(folder.rfind('/') + 1);
    for (const std::string& name :
         {"sys:" + relative + "\\Sub\\Logo.png", "sys:" + relative + "/sub/LOGO.PNG"}) {
        made.iface->SetImage("sys:");
        made.iface->SetImage(name.c_str());
        EXPECT_EQ(made.box->ShownPicture().width(), 12) << name;
    }
    // A picture beside the screen folder is not reached with '\\' either.
    const std::string beside = "Beside" + std::to_string(getpid()) + ".png";
    const std::string beside_path = std::string(GetRawSystemPath(2)) + "/../" + beside;
    ASSERT_TRUE(QImage(5, 5, QImage::Format_RGB32).save(QString::fromStdString(beside_path)));
    made.iface->SetImage(("sys:" + relative + "\\..\\..\\" + beside).c_str());
    EXPECT_TRUE(made.box->ShownPicture().isNull());
    std::filesystem::remove_all(folder);
    std::filesystem::remove(beside_path);

    QTemporaryDir dir;
    const std::string file = dir.filePath("p.png").toStdString();
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(file));
    EXPECT_TRUE(made.iface->LoadPictureFile(file.c_str()));
    EXPECT_FALSE(made.iface->LoadPictureFile(dir.filePath("none.png").toStdString().c_str()));
    EXPECT_TRUE(made.iface->LoadImageFile(file.c_str()));
}

}  // namespace

namespace {

// File names are code-page 949 bytes, as the screens and scripts write them: a picture whose
// name holds Korean letters loads from the screen folder and from a file path alike.
TEST_F(Picture, KoreanFileNamesLoad) {
    paltest::HostWindow host(200, 200);
    Made made;
    ASSERT_TRUE(made.box->Create("", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 100, 60}, &host, 3));
    // In a folder of its own under the screen folder, made here: the screen folder itself is
    // shared by every test program of the build and exists only once one of them made it.
    const std::string own = "Korean" + std::to_string(getpid());
    const std::string folder = std::string(GetRawSystemPath(2)) + "/" + own;
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string name = own + "/\xC7\xD1.png";  // a Hangul syllable
    const std::string path = std::string(GetRawSystemPath(2)) + "/" + name;
    const auto png = Png(9, 4, Qt::blue);
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(png.data(), 1, png.size(), out);
        std::fclose(out);
    }
    made.iface->SetImage(("sys:" + name).c_str());
    EXPECT_EQ(made.box->ShownPicture().width(), 9) << "sys: name";
    made.iface->SetImage("sys:");
    EXPECT_TRUE(made.iface->LoadPictureFile(path.c_str())) << "LoadPictureFile";
    EXPECT_EQ(made.box->ShownPicture().width(), 9);
    EXPECT_TRUE(made.iface->LoadImageFile(path.c_str())) << "LoadImageFile";
    std::filesystem::remove_all(folder);
}

}  // namespace
