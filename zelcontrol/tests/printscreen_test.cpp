// Screen and bitmap printing: the enlargement search, the .bmp reader's checks, DIB drawing,
// and whole print jobs to PDF files, seen through the page pictures the printer DC sends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pal/dib.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/printdc.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "zelcontrol/printscreen.h"
#include "zelcore_testing.h"
#include "zelutil/syspath.h"

using pal::RECT;
using namespace zelcontrol;

namespace {

constexpr pal::COLORREF kTop = pal::RGB(0, 0, 255);
constexpr pal::COLORREF kBottom = pal::RGB(0, 160, 0);
constexpr pal::COLORREF kRed = pal::RGB(255, 0, 0);
constexpr pal::COLORREF kBlack = pal::RGB(0, 0, 0);

// A screen window: the top half blue, the bottom half green.
class TwoToneWindow : public pal::CWnd {
protected:
    void OnPaint() override {
        pal::CPaintDC dc(this);
        RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(0, 0, rc.right, rc.bottom / 2, kTop);
        dc.FillSolidRect(0, rc.bottom / 2, rc.right, rc.bottom - rc.bottom / 2, kBottom);
    }
};

struct Page {
    QImage image;
    std::string document;
};

class PrintScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        pal::SetPrintPageHook([this](const QImage& page, const std::string& doc) {
            pages_.push_back({page, doc});
        });
    }
    void TearDown() override {
        pal::SetPrintPageHook({});
        pal::SetPrintDialogHook({});
        pal::SetDefaultPrinterOverride(std::nullopt);
        pal::SetMessageBoxHook({});
    }
    static std::string Pdf(const std::string& name) { return qbtest::TempDir() + "/" + name + ".pdf"; }
    static bool IsPdf(const std::string& path) {
        const std::string bytes = qbtest::ReadFile(path);
        return bytes.size() > 500 && bytes.compare(0, 5, "%PDF-") == 0;
    }
    bool Make(TwoToneWindow& wnd, int x, int y, int w, int h) {
        return wnd.CreateEx(0, pal::AfxRegisterWndClass(0), "Balance 2004", pal::WS_POPUP | pal::WS_VISIBLE,
                            RECT{x, y, x + w, y + h}, nullptr, 0) &&
               paltest::ShowAndExpose(wnd);
    }
    // Counts the pixels of a colour inside an area of the page.
    static int Count(const QImage& page, QRect area, pal::COLORREF colour) {
        int n = 0;
        area &= page.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += paltest::PixelAt(page, x, y) == colour;
        return n;
    }
    std::vector<Page> pages_;
};

// Writes a .bmp file from its parts; returns its path.
std::string WriteBmp(const std::string& name, pal::BITMAPFILEHEADER fh, const pal::BITMAPINFOHEADER& h,
                     const std::vector<unsigned char>& table, const std::vector<unsigned char>& rows) {
    std::string bytes(reinterpret_cast<const char*>(&fh), sizeof fh);
    bytes.append(reinterpret_cast<const char*>(&h), sizeof h);
    bytes.append(table.begin(), table.end());
    bytes.append(rows.begin(), rows.end());
    const std::string path = qbtest::TempDir() + "/" + name + ".bmp";
    qbtest::WriteFile(path, bytes);
    return path;
}

pal::HGLOBAL ReadBmp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    pal::HGLOBAL dib = ReadDIBFile(fd);
    ::close(fd);
    return dib;
}

// An 8-bit 3 x 2 bitmap with a four-colour table: bottom row 0 1 2, top row 3 3 3.
struct Bmp8 {
    pal::BITMAPFILEHEADER fh;
    pal::BITMAPINFOHEADER h;
    std::vector<unsigned char> table{0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 0};
    std::vector<unsigned char> rows{0, 1, 2, 0, 3, 3, 3, 0};
    Bmp8() {
        h.biSize = 40;
        h.biWidth = 3;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 8;
        h.biClrUsed = 4;
        fh.bfType = pal::DIB_HEADER_MARKER;
        fh.bfOffBits = 14 + 40 + 16;
        fh.bfSize = fh.bfOffBits + 8;
    }
};

TEST(PrintScale, SearchesTheLargestEnlargementThatFits) {
    struct Case {
        int w, h, page_w, page_h;
        pal::WORD option, scale;
    } cases[] = {
        {3000, 100, 2400, 3300, PRINT_BESTFIT, 0},  // wider than the page at scale 1
        {500, 100, 2400, 3300, PRINT_BESTFIT, 4},   // 5 widths reach the page width first
        {200, 1000, 2400, 3300, PRINT_SCALE, 3},    // 4 heights pass the page height
        {20, 10, 2400, 3300, PRINT_SCALE, 8},       // a small window: at most 8 times
        {200, 4000, 2400, 3300, PRINT_BESTFIT, 0},  // taller than the page: best fit, never scale 0
    };
    for (const Case& c : cases) {
        const PrintScaleChoice got = ChoosePrintScale(c.w, c.h, c.page_w, c.page_h);
        EXPECT_EQ(got.option, c.option) << c.w << "x" << c.h;
        EXPECT_EQ(got.scale, c.scale) << c.w << "x" << c.h;
    }
}

TEST(PrintStamp, FormatsTheLocalDateAndTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatPrintStamp(1781308800 + 3723), "26/06/13 01:02:03");
}

TEST(DibFile, ReadsAnEightBitBitmapWithItsColourTable) {
    paltest::GuiApp();
    Bmp8 b;
    pal::HGLOBAL dib = ReadBmp(WriteBmp("good", b.fh, b.h, b.table, b.rows));
    ASSERT_NE(dib, nullptr);
    auto* block = static_cast<unsigned char*>(pal::GlobalLock(dib));
    pal::BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof h);
    EXPECT_EQ(h.biSizeImage, 8u);  // computed from the rows
    EXPECT_EQ(PaletteSize(block), 16);
    EXPECT_EQ(pal::GlobalSize(dib), 40u + 16u + 8u);
    EXPECT_EQ(0, std::memcmp(block + 56, b.rows.data(), 8));
    pal::GlobalUnlock(dib);

    pal::CPalette palette;
    pal::HPALETTE handle = CreateDIBPalette(dib, &palette);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(static_cast<pal::HPALETTE>(palette), handle);
    pal::PALETTEENTRY entries[4];
    ASSERT_EQ(pal::GetPaletteEntries(handle, 0, 4, entries), 4u);
    EXPECT_EQ(entries[1].peRed, 255);  // table entries are blue, green, red
    EXPECT_EQ(entries[2].peGreen, 255);
    EXPECT_EQ(entries[3].peBlue, 255);
    // A palette object that already holds one takes no second.
    EXPECT_EQ(CreateDIBPalette(dib, &palette), nullptr);

    // Drawn unstretched the rows come out top-down; stretched twice as large they keep their order.
    paltest::ImageDC dc(8, 8);
    RECT dest{1, 1, 4, 3}, src{0, 0, 3, 2};
    ASSERT_TRUE(PaintDIB(&dc, &dest, dib, &src, &palette));
    EXPECT_EQ(dc.Pixel(1, 1), pal::RGB(255, 255, 255));
    EXPECT_EQ(dc.Pixel(1, 2), pal::RGB(0, 0, 0));
    EXPECT_EQ(dc.Pixel(2, 2), pal::RGB(255, 0, 0));
    EXPECT_EQ(dc.Pixel(3, 2), pal::RGB(0, 255, 0));
    RECT big{0, 4, 6, 8};
    ASSERT_TRUE(PaintDIB(&dc, &big, dib, &src, nullptr));
    EXPECT_EQ(dc.Pixel(5, 4), pal::RGB(255, 255, 255));
    EXPECT_EQ(dc.Pixel(5, 7), pal::RGB(0, 255, 0));
    pal::GlobalFree(dib);
}

TEST(DibFile, RefusesFilesWhoseHeadersDoNotFitTheirContents) {
    paltest::GuiApp();
    struct Case {
        const char* name;
        void (*spoil)(Bmp8&);
    } cases[] = {
        {"not_bm", [](Bmp8& b) { b.fh.bfType = 0x4142; }},
        {"os2_core_header", [](Bmp8& b) { b.h.biSize = 12; }},
        {"short_header", [](Bmp8& b) { b.h.biSize = 20; }},
        {"bad_bit_count", [](Bmp8& b) { b.h.biBitCount = 7; }},
        {"compressed", [](Bmp8& b) { b.h.biCompression = 1; }},
        {"too_many_colours", [](Bmp8& b) { b.h.biClrUsed = 300; }},
        {"rows_past_the_end", [](Bmp8& b) { b.rows.resize(4); }},
        {"offset_inside_the_table", [](Bmp8& b) { b.fh.bfOffBits = 14 + 40 + 4; }},
        {"offset_past_the_end", [](Bmp8& b) { b.fh.bfOffBits = 4000; }},
        {"huge_picture", [](Bmp8& b) { b.h.biWidth = 30000, b.h.biHeight = 30000; }},
        {"zero_width", [](Bmp8& b) { b.h.biWidth = 0; }},
    };
    for (const Case& c : cases) {
        Bmp8 b;
        c.spoil(b);
        pal::HGLOBAL dib = ReadBmp(WriteBmp(c.name, b.fh, b.h, b.table, b.rows));
        EXPECT_EQ(dib, nullptr) << c.name;
        if (dib != nullptr) pal::GlobalFree(dib);
    }
    // A file cut inside its header.
    qbtest::WriteFile(qbtest::TempDir() + "/cut.bmp", "BM\x10\x00");
    EXPECT_EQ(ReadBmp(qbtest::TempDir() + "/cut.bmp"), nullptr);
}

TEST_F(PrintScreenTest, PrintWindowScalesTheCaptureAndStampsThePage) {
    TwoToneWindow wnd;
    ASSERT_TRUE(Make(wnd, 30, 40, 200, 100));
    const std::string pdf = Pdf("window");
    for (int warning : {1, 0}) {
        pages_.clear();
        pal::CPrinterDC dc(pal::PrinterTarget{"", pdf, pal::DMORIENT_PORTRAIT, 300});
        ASSERT_EQ(PrintWindow(&wnd, PW_WINDOW, PRINT_SCALE, 4, 4, "A job name longer than thirty-one bytes",
                              &dc, warning),
                  PRINT_OK);
        ASSERT_EQ(pages_.size(), 1u);
        EXPECT_EQ(pages_[0].document, "A job name longer than thirty-o");
        EXPECT_TRUE(IsPdf(pdf));
        EXPECT_EQ(dc.GetSafeHdc(), nullptr);  // the job ended the DC

        const QImage& page = pages_[0].image;
        const int m = 300 / 4;
        // Four times the window less the margins, from the margin.
        const QRect picture(QPoint(m, m), QPoint(4 * 200 - 2 * m - 1, 4 * 100 - 2 * m - 1));
        EXPECT_EQ(paltest::PixelAt(page, picture.center().x(), picture.top() + 2), kTop);
        EXPECT_EQ(paltest::PixelAt(page, picture.center().x(), picture.bottom() - 2), kBottom);
        EXPECT_EQ(Count(page, picture.adjusted(-2, -2, 2, 2).translated(picture.width() + 4, 0), kTop), 0);
        // The stamp: a rule at 0.8 m under the text, which ends at the picture's right edge.
        const int rule = static_cast<int>(0.8 * m);
        EXPECT_EQ(Count(page, QRect(m, rule, picture.right() - m, 1), kBlack), picture.right() - m);
        EXPECT_GT(Count(page, QRect(m, 0, picture.right() - m, rule), kBlack), 20);
        // The warning line in red, m under the picture, only with the flag.
        const QRect line(m, m + picture.bottom() + 1, picture.right() - m, rule);
        if (warning != 0)
            EXPECT_GT(Count(page, line, kRed), 20);
        else
            EXPECT_EQ(Count(page, page.rect(), kRed), 0);
    }
}

TEST_F(PrintScreenTest, AScaleThatJustFitsThePageKeepsTheWarningLineOnIt) {
    TwoToneWindow wnd;
    ASSERT_TRUE(Make(wnd, 30, 40, 200, 100));
    pal::CPrinterDC dc(pal::PrinterTarget{"", Pdf("tall"), pal::DMORIENT_PORTRAIT, 300});
    const int page_h = dc.GetDeviceCaps(pal::VERTRES);
    ASSERT_GT(page_h, 1000);
    // The largest height scale the scale search can give: its height just below the page's.
    const auto scale = static_cast<pal::WORD>((page_h - 1) / 100);
    ASSERT_EQ(PrintWindow(&wnd, PW_WINDOW, PRINT_SCALE, 2, scale, "tall", &dc, 1), PRINT_OK);
    ASSERT_EQ(pages_.size(), 1u);
    const QImage& page = pages_[0].image;
    const int m = 300 / 4;
    EXPECT_GT(Count(page, QRect(0, page.height() / 2, page.width(), page.height() / 2), kRed), 20);
    EXPECT_EQ(paltest::PixelAt(page, m + 5, scale * 100 - 2 * m - 3), kBottom);
}

TEST_F(PrintScreenTest, ReportsEachFailureWithItsCode) {
    TwoToneWindow wnd;
    ASSERT_TRUE(Make(wnd, 10, 10, 60, 40));
    EXPECT_EQ(PrintWindow(nullptr, PW_WINDOW, PRINT_SCALE, 1, 1, "x", nullptr, 0), PRINT_ERR_NOTHING);
    EXPECT_EQ(PrintDIB(nullptr, PRINT_SCALE, 1, 1, "x", nullptr, 0), PRINT_ERR_NOTHING);
    EXPECT_EQ(PrintWindow(&wnd, 7, PRINT_SCALE, 1, 1, "x", nullptr, 0), PRINT_ERR_NOCAPTURE);
    EXPECT_EQ(PrintScreen(RECT{5, 5, 5, 50}, PRINT_STRETCH, 1, 1, "x"), PRINT_ERR_NOCAPTURE);

    // The print dialog cancelled: no printer DC.
    int asked = 0;
    pal::SetPrintDialogHook([&](pal::PrinterTarget*) { return ++asked, false; });
    EXPECT_EQ(PrintWindow(&wnd, PW_CLIENT, PRINT_BESTFIT, 1, 1, "x", nullptr, 0), PRINT_ERR_NODC);
    EXPECT_EQ(asked, 1);

    // A layout with no room for the picture prints nothing, leaves no file and says so.
    {
        const std::string empty_pdf = Pdf("no_room");
        pal::CPrinterDC dc(pal::PrinterTarget{"", empty_pdf, pal::DMORIENT_PORTRAIT, 300});
        EXPECT_EQ(PrintWindow(&wnd, PW_WINDOW, PRINT_SCALE, 0, 0, "x", &dc, 0), PRINT_ERR_STRETCH);
        EXPECT_TRUE(pages_.empty());
        EXPECT_FALSE(std::filesystem::exists(empty_pdf));
    }

    // A job that cannot be opened.
    pal::CPrinterDC nowhere(pal::PrinterTarget{"", "/nonexistent-folder/x.pdf", pal::DMORIENT_PORTRAIT, 300});
    EXPECT_EQ(PrintWindow(&wnd, PW_WINDOW, PRINT_STRETCH, 1, 1, "x", &nowhere, 0), PRINT_ERR_STARTDOC);
    EXPECT_TRUE(pages_.empty());

    // The print dialog's choice prints a screen rectangle, stretched to the page, never with the
    // warning line.
    const std::string pdf = Pdf("screen");
    pal::SetPrintDialogHook([&](pal::PrinterTarget* target) {
        target->pdf_file = pdf;
        return true;
    });
    EXPECT_EQ(PrintScreen(RECT{10, 10, 70, 50}, PRINT_STRETCH, 1, 1, "screen"), PRINT_OK);
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_TRUE(IsPdf(pdf));
    EXPECT_EQ(Count(pages_[0].image, pages_[0].image.rect(), kRed), 0);
    const QImage& page = pages_[0].image;
    EXPECT_EQ(paltest::PixelAt(page, page.width() / 2, page.height() / 4), kTop);
    EXPECT_EQ(paltest::PixelAt(page, page.width() / 2, page.height() * 3 / 5), kBottom);
}

TEST_F(PrintScreenTest, PrintScreenWindowNeedsADefaultPrinter) {
    TwoToneWindow wnd;
    ASSERT_TRUE(Make(wnd, 10, 10, 60, 40));
    std::string text, caption;
    pal::UINT type = 0;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view t, std::string_view c, pal::UINT ty) {
        text = t, caption = c, type = ty;
        return pal::IDOK;
    });
    int asked = 0;
    pal::SetPrintDialogHook([&](pal::PrinterTarget*) { return ++asked, false; });
    PrintScreenWindow(&wnd);
    EXPECT_EQ(text,
              "Could not print because there is a problem with the current printer setup. \r\n"
              "Please check the following: \r\n"
              "* Test the printer by printing a test in Windows. \r\n"
              "* Make sure the printer is on and online. \r\n"
              "* Reinstall the printer driver. \r\n");
    EXPECT_EQ(caption, zelGetProductName());
    EXPECT_EQ(type, pal::MB_ICONEXCLAMATION);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(pages_.empty());
}

TEST_F(PrintScreenTest, PrintScreenWindowTellsTheUserWhenThePrintFailsButNotWhenCancelled) {
    TwoToneWindow wnd;
    ASSERT_TRUE(Make(wnd, 10, 10, 60, 40));
    std::vector<std::string> told;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view t, std::string_view, pal::UINT) {
        told.emplace_back(t);
        return pal::IDOK;
    });
    const std::string nowhere = "/nonexistent-folder/x.pdf";
    pal::SetDefaultPrinterOverride(pal::PrinterTarget{"", nowhere, pal::DMORIENT_PORTRAIT, 300});
    pal::SetPrintDialogHook([](pal::PrinterTarget*) { return true; });
    PrintScreenWindow(&wnd);
    EXPECT_EQ(told, (std::vector<std::string>{"The screen could not be printed. (11)"}));
    EXPECT_TRUE(pages_.empty());

    told.clear();
    pal::SetPrintDialogHook([](pal::PrinterTarget*) { return false; });
    PrintScreenWindow(&wnd);
    EXPECT_TRUE(told.empty());
}

TEST_F(PrintScreenTest, PrintScreenWindowKeepsTheNormalPlacementOfAMaximisedScreen) {
    TwoToneWindow main;
    ASSERT_TRUE(Make(main, 400, 300, 200, 150));
    pal::SetMainWindow(main.m_hWnd);
    TwoToneWindow wnd;
    ASSERT_TRUE(Make(wnd, 10, 20, 80, 60));
    wnd.ShowWindow(pal::SW_SHOWMAXIMIZED);
    ASSERT_TRUE(paltest::WaitUntil([&] { return wnd.IsZoomed() != 0; }, 20000));
    const std::string pdf = Pdf("maximised");
    pal::SetDefaultPrinterOverride(pal::PrinterTarget{"", pdf, pal::DMORIENT_PORTRAIT, 300});
    pal::SetPrintDialogHook([&](pal::PrinterTarget* target) { return target->pdf_file == pdf; });
    PrintScreenWindow(&wnd);  // not inside the main window: moved for the capture
    pal::SetMainWindow(0);
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_TRUE(wnd.IsZoomed());
    // Its normal placement is the one it had: restored, it is back at its own place and size.
    wnd.ShowWindow(pal::SW_RESTORE);
    ASSERT_TRUE(paltest::WaitUntil([&] { return wnd.IsZoomed() == 0; }, 20000));
    RECT after;
    wnd.GetWindowRect(&after);
    EXPECT_EQ(after.left, 10);
    EXPECT_EQ(after.top, 20);
    EXPECT_EQ(after.right - after.left, 80);
    EXPECT_EQ(after.bottom - after.top, 60);
}

TEST_F(PrintScreenTest, PrintScreenWindowBringsTheWindowIntoViewAndMarksWarningScreens) {
    // The warning list is a file of the installation: in an installation of this test's own, so
    // that no other test program's prints read it.
    if (zctest::RanInInstallRoot([](zctest::InstallRoot&) {})) return;
    const std::string data = std::string(GetRawSystemPath(1)) + "/data";
    const std::string list = data + "/ShowWarningScreen.dat";
    std::filesystem::create_directories(data);
    qbtest::WriteFile(list, "");  // empty: read again at the next print

    TwoToneWindow wnd;
    ASSERT_TRUE(Make(wnd, -40, 20, 80, 60));  // partly off the screen
    HTBI tbi = tbi_MakeTBI();
    tbi_SetHwnd(tbi, wnd.m_hWnd, 0);
    tbi_SetSubTrCode(tbi, 2004);
    EXPECT_EQ(IsWarningScreen(&wnd), 0);

    qbtest::WriteFile(list, "0 -2004 7001\n2004 x 3000\n");
    EXPECT_EQ(IsWarningScreen(&wnd), 1);
    TwoToneWindow other;
    ASSERT_TRUE(Make(other, 300, 20, 30, 30));
    EXPECT_EQ(IsWarningScreen(&other), 0);  // no screen number: 0 is never listed
    std::filesystem::remove(list);

    const std::string pdf = Pdf("screen_window");
    pal::SetDefaultPrinterOverride(pal::PrinterTarget{"", pdf, pal::DMORIENT_PORTRAIT, 300});
    pal::SetPrintDialogHook([&](pal::PrinterTarget* target) { return target->pdf_file == pdf; });
    PrintScreenWindow(&wnd);
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_EQ(pages_[0].document, "Balance 2004");
    EXPECT_TRUE(IsPdf(pdf));
    RECT after;
    wnd.GetWindowRect(&after);
    EXPECT_EQ(after.left, -40);  // put back where it was
    EXPECT_EQ(after.top, 20);

    // A small window prints 8 times as large (less the margins), from the margin.
    const QImage& page = pages_[0].image;
    const int m = 75;
    const QRect picture(QPoint(m, m), QPoint(8 * 80 - 2 * m - 1, 8 * 60 - 2 * m - 1));
    EXPECT_EQ(paltest::PixelAt(page, picture.left() + 3, picture.top() + 3), kTop);  // the whole window
    EXPECT_EQ(paltest::PixelAt(page, picture.right() - 3, picture.bottom() - 3), kBottom);
    EXPECT_EQ(Count(page, QRect(picture.right() + 2, m, 20, picture.height()), kTop), 0);
    EXPECT_GT(Count(page, QRect(m, m + picture.bottom() + 1, picture.right() - m, 60), kRed), 20);
    tbi_RemoveTBI(tbi);
}

}  // namespace
