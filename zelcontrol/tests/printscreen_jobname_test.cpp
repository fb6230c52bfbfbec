// The print job's name as the printer (and a PDF file's title) receives it: the system keeps its
// texts as CP949 bytes, so a screen title in Korean must arrive as the same characters.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zelcontrol/printscreen.h"
#include "pal/dib.h"
#include "pal/global_memory.h"
#include "pal/printdc.h"
#include "paltest/guitest.h"
#include "qbtest.h"

using namespace zelcontrol;

namespace {

// A small grey 24-bit DIB.
pal::HGLOBAL GreyDib() {
    const int w = 8, h = 8, row = ((24 * w + 31) / 32) * 4;
    pal::HGLOBAL dib = pal::GlobalAlloc(pal::GHND, sizeof(pal::BITMAPINFOHEADER) + row * h);
    auto* block = static_cast<unsigned char*>(pal::GlobalLock(dib));
    pal::BITMAPINFOHEADER header;
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = pal::BI_RGB;
    header.biSizeImage = static_cast<pal::DWORD>(row * h);
    std::memcpy(block, &header, sizeof header);
    std::memset(block + sizeof header, 0x80, static_cast<std::size_t>(row * h));
    pal::GlobalUnlock(dib);
    return dib;
}

struct NameCase {
    const char* job;      // CP949 bytes, as a screen's title
    const char* utf16be;  // the title's characters as the PDF writes them (UTF-16, high byte first)
    std::size_t utf16_len;
    const char* utf8;  // or as its XMP metadata writes them
};

TEST(PrintJobName, AKoreanJobNameReachesThePrinterAsTheSameCharacters) {
    paltest::GuiApp();
    const NameCase cases[] = {
        // A plain name, for comparison.
        {"Balance 2004",
         "\x00"
         "B"
         "\x00"
         "a"
         "\x00"
         "l",
         6, "Balance 2004"},
        // "화면 2004"
        {"\xC8\xAD\xB8\xE9 2004", "\xD6\x54\xBA\x74", 4, "\xED\x99\x94\xEB\xA9\xB4"},
        // "잔고" (balance)
        {"\xC0\xDC\xB0\xED", "\xC7\x94\xAC\xE0", 4, "\xEC\x9E\x94\xEA\xB3\xA0"},
    };
    int n = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        const std::string pdf = qbtest::TempDir() + "/jobname" + std::to_string(n++) + ".pdf";
        pal::CPrinterDC dc(pal::PrinterTarget{"", pdf, pal::DMORIENT_PORTRAIT, 150});
        pal::HGLOBAL dib = GreyDib();
        ASSERT_EQ(PrintDIB(dib, PRINT_STRETCH, 1, 1, c.job, &dc, 0), PRINT_OK);
        pal::GlobalFree(dib);
        const std::string bytes = qbtest::ReadFile(pdf);
        ASSERT_GT(bytes.size(), 100u);
        const bool as_utf16 = bytes.find(std::string(c.utf16be, c.utf16_len)) != std::string::npos;
        const bool as_utf8 = bytes.find(c.utf8) != std::string::npos;
        EXPECT_TRUE(as_utf16 || as_utf8) << "the job name is not in the document as the same characters";
    }
}

}  // namespace
