// Screen and bitmap printing: capture into packed DIBs, page layout, the date stamp and the
// warning line, and the DIB helpers screen libraries use.

#include "zelcontrol/printscreen.h"

#include "pal/controls/mdiframe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pal/dib.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/printdc.h"
#include "pal/wnd.h"
#include "rolbase/rolbase.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"

using pal::FALSE;
using pal::RGB;
using pal::TRUE;

namespace zelcontrol {
namespace {

// The margin of the last layout, in printer pixels.
int g_print_margin = 0;
// Set by a user who cancels the running job.
bool g_user_abort = false;
// Screen numbers that print with the warning line.
std::mutex g_warning_mutex;
// Filled from a file by IsWarningScreen and kept for the life of the process. An empty list counts
// as not yet loaded. Take g_warning_mutex before touching it.
std::vector<int> g_warning_screens;

// DIBs built in this file carry a header of this size; ReadDIBFile cuts longer ones down to it.
constexpr std::size_t kHeaderSize = sizeof(pal::BITMAPINFOHEADER);
// The largest DIB the reader accepts.
constexpr unsigned long long kMaxDibBytes = 512ull << 20;

// The width, height and pixel rows of a locked packed DIB (40-byte or core header).
struct PackedDib {
    // Both pointers lead into the locked block and own nothing, so they are valid only as long as
    // the lock is held.
    const void* header = nullptr;
    const unsigned char* bits = nullptr;
    int width = 0;
    // Positive even when the header stores a negative height.
    int height = 0;
};

// The first four bytes hold the header's size and decide which layout to read. The pixels follow
// header and colour table: a 40-byte header with 256 colours puts them at 40 + 256*4 = 1064, a
// 12-byte core header at 12 + 256*3 = 780. A null block gives null pointers and zero sizes.
PackedDib ViewDib(void* block) {
    PackedDib d;
    if (block == nullptr) return d;
    pal::DWORD size = 0;
    std::memcpy(&size, block, sizeof size);
    if (size == sizeof(pal::BITMAPCOREHEADER)) {
        pal::BITMAPCOREHEADER h;
        std::memcpy(&h, block, sizeof h);
        d.width = h.bcWidth;
        d.height = h.bcHeight;
    } else {
        pal::BITMAPINFOHEADER h;
        std::memcpy(&h, block, sizeof h);
        d.width = h.biWidth;
        // A negative height marks rows stored from the top down; the sign is dropped so that scale
        // calculations get a plain size.
        d.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    }
    d.header = block;
    d.bits = static_cast<const unsigned char*>(block) + size + PaletteSize(block);
    return d;
}

// Locks a DIB for the length of a scope.
class DibLock {
public:
    // A null handle or a failed lock leaves data_ null, so users test get() and need no separate
    // check of the handle.
    explicit DibLock(pal::HGLOBAL dib) : dib_(dib), data_(dib ? pal::GlobalLock(dib) : nullptr) {}
    ~DibLock() {
        if (data_ != nullptr) pal::GlobalUnlock(dib_);
    }
    // A copy would unlock the same block a second time.
    DibLock(const DibLock&) = delete;
    DibLock& operator=(const DibLock&) = delete;
    void* get() const { return data_; }

private:
    pal::HGLOBAL dib_;
    void* data_;
};

// The application's wait cursor for one operation.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs one restore. shown_ records what was
    // done here, so that the destructor matches it even if the application object has changed
    // since.
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

// The print job calls this while it runs. Handling waiting events keeps the program's windows
// alive during a long job, and the return value tells the job whether to go on. Without an
// application object there are no events to handle.
pal::BOOL PrintAbortPump(pal::HDC /*dc*/, int /*error*/) {
    if (!g_user_abort && QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
    return g_user_abort ? FALSE : TRUE;
}

// A palette of the screen's colours; none on displays of more than 8 bits per pixel, whose
// captures carry no colour table.
pal::HPALETTE SnapshotSystemPalette() {
    // A display of 8 bits and one plane gives 1 << 8 = 256 entries; one of 24 or 32 bits returns
    // null. The caller owns the returned palette and must delete it.
    pal::CClientDC screen(nullptr);
    const int bits = screen.GetDeviceCaps(pal::BITSPIXEL) * screen.GetDeviceCaps(pal::PLANES);
    if (bits > 8 || bits <= 0) return nullptr;
    const int count = 1 << bits;
    // LOGPALETTE ends in its entry array, so one block has to hold the header and the entries
    // together.
    std::vector<unsigned char> block(sizeof(pal::LOGPALETTE) + sizeof(pal::PALETTEENTRY) * count);
    auto* lp = reinterpret_cast<pal::LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<pal::WORD>(count);
    std::vector<pal::PALETTEENTRY> system(static_cast<std::size_t>(count));
    pal::GetPaletteEntries(pal::GetDefaultPalette(), 0, static_cast<pal::UINT>(count), system.data());
    std::memcpy(lp->palPalEntry, system.data(), system.size() * sizeof(pal::PALETTEENTRY));
    return pal::CreatePalette(lp);
}

// Turns a bitmap into one global block of header, colour table and pixels, which the caller must
// free. Returns null if the bitmap can't be read, memory runs out or no rows are delivered. The
// palette may be null; the default one then supplies the colours.
pal::HGLOBAL PackedFromBitmap(pal::HBITMAP bitmap, pal::HPALETTE palette) {
    pal::BITMAP bm;
    if (pal::GetObject(bitmap, sizeof bm, &bm) == 0) return nullptr;
    int bits = bm.bmPlanes * bm.bmBitsPixel;
    // Rounds up to a depth the DIB can have, with everything above 8 bits stored as 24. A 32-bit
    // capture of 100 x 50 pixels thus takes 300 bytes a row, 15000 in all, and has no colour
    // table.
    bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    pal::BITMAPINFOHEADER header;
    header.biSize = kHeaderSize;
    header.biWidth = bm.bmWidth;
    header.biHeight = bm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<pal::WORD>(bits);
    header.biCompression = pal::BI_RGB;

    pal::CClientDC screen(nullptr);
    pal::HPALETTE old_palette = nullptr;
    const bool with_table = pal::DibColorCount(&header) != 0;
    if (with_table) {
        old_palette =
            pal::SelectPalette(&screen, palette != nullptr ? palette : pal::GetDefaultPalette(), FALSE);
        pal::RealizePalette(&screen);
    }
    pal::HGLOBAL result = nullptr;
    const std::size_t head_bytes = kHeaderSize + PaletteSize(&header);
    // BITMAPINFO includes a first colour entry. The extra RGBQUAD keeps the whole structure inside
    // the buffer when there is no colour table.
    std::vector<unsigned char> head(head_bytes + sizeof(pal::RGBQUAD));
    std::memcpy(head.data(), &header, sizeof header);
    auto* info = reinterpret_cast<pal::BITMAPINFO*>(head.data());
    // With no pixel buffer this call just completes the header, above all biSizeImage, which the
    // allocation needs. The second call below fetches the pixels.
    if (pal::GetDIBits(&screen, bitmap, 0, static_cast<pal::UINT>(bm.bmHeight), nullptr, info,
                       pal::DIB_RGB_COLORS) != 0) {
        // The size may be left at zero for uncompressed data, so it is worked out from the row
        // length.
        if (info->bmiHeader.biSizeImage == 0) {
            info->bmiHeader.biSizeImage = static_cast<pal::DWORD>(pal::DibRowBytes(bm.bmWidth, bits) *
                                                                  static_cast<std::size_t>(bm.bmHeight));
        }
        const std::size_t total = head_bytes + info->bmiHeader.biSizeImage;
        result = pal::GlobalAlloc(pal::GHND, total);
        if (auto* block = static_cast<unsigned char*>(pal::GlobalLock(result))) {
            std::memcpy(block, head.data(), head_bytes);
            const int rows =
                pal::GetDIBits(&screen, bitmap, 0, static_cast<pal::UINT>(bm.bmHeight), block + head_bytes,
                               reinterpret_cast<pal::BITMAPINFO*>(block), pal::DIB_RGB_COLORS);
            pal::GlobalUnlock(result);
            // GlobalFree returns null on success, so this frees the block and makes the function
            // return null in one step.
            if (rows == 0) result = pal::GlobalFree(result);
        } else if (result != nullptr) {
            result = pal::GlobalFree(result);
        }
    }
    // The screen DC gets its old palette back before it is released at the end of the function.
    if (with_table && old_palette != nullptr) {
        pal::SelectPalette(&screen, old_palette, TRUE);
        pal::RealizePalette(&screen);
    }
    return result;
}

// Draws the picture of the DIB into the print rectangle (the part inside `area`), the stamp
// above it and, with the warning flag, the warning line under it.
pal::WORD RenderPrintPage(pal::CDC* dc, const pal::RECT& r, const PackedDib& dib, int warning,
                          const pal::RECT& area) {
    // Printer pixels per picture pixel. PrintDIB has refused empty pictures and empty rectangles
    // before this, so neither the divisions here nor those by xs and ys meet a zero.
    const double xs = static_cast<double>(r.right - r.left) / dib.width;
    const double ys = static_cast<double>(r.bottom - r.top) / dib.height;
    pal::CRect c;
    if (!c.IntersectRect(r, area)) return PRINT_ERR_STRETCH;  // nothing of the picture would show
    // Maps the visible part back to picture pixels, rounding to the nearest. With xs = 3, a part
    // that starts 300 printer pixels into r starts at picture column 100. PrintDIB passes the same
    // rectangle for r and area, which gives the whole picture.
    const int sx = static_cast<int>((c.left - r.left) / xs + 0.5);
    const int sy = static_cast<int>((c.top - r.top) / ys + 0.5);
    const int sr = static_cast<int>((c.right - c.left) / xs + sx + 0.5);
    const int sb = static_cast<int>((c.bottom - c.top) / ys + sy + 0.5);
    pal::WORD code = PRINT_OK;
    // The source row is counted from the bottom of the picture, as DIB rows are stored, hence
    // dib.height - sb for the top-based sb.
    if (pal::StretchDIBits(dc, c.left, c.top, c.right - c.left, c.bottom - c.top, sx, dib.height - sb,
                           sr - sx, sb - sy, dib.bits, static_cast<const pal::BITMAPINFO*>(dib.header),
                           pal::DIB_RGB_COLORS, pal::SRCCOPY) == 0) {
        // The failure is only noted: the stamp and the warning line are still drawn, and the code
        // is returned at the end.
        code = PRINT_ERR_STRETCH;
    }

    // Set by LayoutPrintRect, which must have run for this page. At 600 dots per inch m is 150, so
    // the stamp's band is 120 high with a font of 90 and ends above the picture, which starts at
    // 150.
    const int m = g_print_margin;
    const int band = static_cast<int>(0.8 * m);
    pal::CFont font;
    font.CreateFont(static_cast<int>(0.6 * m), 0, 0, 0, 1, 0, 0, 0, pal::DEFAULT_CHARSET, 0, 0,
                    2 /*PROOF_QUALITY*/, 0, "Kib Text");
    pal::CPen pen(pal::PS_SOLID, 1, RGB(0, 0, 0));
    pal::CFont* old_font = dc->SelectObject(&font);
    pal::CPen* old_pen = dc->SelectObject(&pen);
    const int old_mode = dc->SetBkMode(pal::TRANSPARENT);

    std::string stamp = EXLC("Print date and time:");
    stamp += FormatPrintStamp(std::time(nullptr));
    pal::RECT stamp_rect{m, 0, c.right, band};
    dc->DrawText(stamp, &stamp_rect, pal::DT_RIGHT | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
    dc->MoveTo(m, band);
    dc->LineTo(c.right, band);

    if (warning != 0) {
        const pal::COLORREF old_colour = dc->SetTextColor(RGB(255, 0, 0));
        // The line sits one margin below the picture. On a page 6600 high with m = 150 and the
        // picture ending at 6300, it takes 6450 to 6570 and stays on the page.
        pal::RECT line{m, m + c.bottom, c.right, m + c.bottom + band};
        dc->DrawText(EXLC("\xA1\xD8 This screen output document can not be used as a proof of transaction or "
                          "balance."),
                     &line, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
        dc->SetTextColor(old_colour);
    }
    // The font and pen are local objects that are deleted on return, so the DC must have its old
    // ones back before that.
    dc->SetBkMode(old_mode);
    dc->SelectObject(old_pen);
    dc->SelectObject(old_font);
    return code;
}

// A single read may deliver less than asked, so it goes on until the count is reached, and an
// interrupted call is repeated. End of file before that is a failure. A request for 0 bytes
// succeeds at once, which a DIB without a colour table relies on.
bool ReadWhole(int fd, void* out, std::size_t bytes) {
    auto* p = static_cast<unsigned char*>(out);
    while (bytes > 0) {
        const ssize_t n = ::read(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

pal::CWnd* MainWindow() {
    return pal::CWnd::FromHandle(pal::GetMainWindow());
}

}  // namespace

// --- PrintScreenWindow -------------------------------------------------------------------

PrintScaleChoice ChoosePrintScale(int w_one, int h_one, int page_w, int page_h) {
    // Adds up copies of the window until one page side is reached, and takes the last multiple
    // that still fitted. A window of 300 x 900 on a page of 4800 x 6600 reaches 7200 in height at
    // the 8th copy, so it prints at scale 7. One of 800 x 600 reaches the width first, at the 6th
    // copy, and prints best fit. A small window stops at scale 8.
    long long k = 0, w = 0, h = 0;
    for (;;) {
        if (h >= page_h || k > 8) {
            // A window taller than the page at scale 1 prints best fit.
            const long long scale = k - 1;
            if (scale <= 0) return {PRINT_BESTFIT, 0};
            return {PRINT_SCALE, static_cast<pal::WORD>(scale)};
        }
        w += w_one;
        h += h_one;
        ++k;
        // Tested before the height is looked at again, so best fit wins if both sides are reached
        // in the same round. The scale returned with it plays no part in LayoutPrintRect.
        if (w >= page_w) return {PRINT_BESTFIT, static_cast<pal::WORD>(k - 1)};
    }
}

pal::CWnd* EnclosingFrame(pal::CWnd* screen) {
    if (screen == nullptr) return nullptr;
    // The search starts at the parent, so a frame passed in is not its own answer. Without a frame
    // above it, the screen itself is returned.
    for (pal::CWnd* wnd = screen->GetParent(); wnd != nullptr; wnd = wnd->GetParent()) {
        if (dynamic_cast<pal::CMDIChildWnd*>(wnd) != nullptr ||
            dynamic_cast<pal::CMDIFrameWnd*>(wnd) != nullptr)
            return wnd;
    }
    return screen;
}

// Prints a window as it looks on the screen. It asks the default printer for its page size, brings
// the window fully into view if need be, picks a scale, and leaves capture and printing to
// PrintWindow. At the end, a moved window goes back to its place and state.
void PrintScreenWindow(pal::CWnd* wnd) {
    if (wnd == nullptr || !wnd->IsWindow()) return;
    WaitCursor wait;
    pal::RECT rc;
    wnd->GetWindowRect(&rc);
    pal::CWnd* main = MainWindow();
    const pal::RECT desktop{0, 0, pal::GetSystemMetrics(pal::SM_CXSCREEN),
                            pal::GetSystemMetrics(pal::SM_CYSCREEN)};
    // When the window is the main window, or there is none, only the desktop limits what counts as
    // visible.
    pal::RECT main_client = desktop;
    if (main != nullptr && main != wnd) {
        main->GetClientRect(&main_client);
        main->ClientToScreen(&main_client);
    }

    int page_w = 0, page_h = 0;
    short orientation = 0;
    {
        // The default printer is only asked for its page; its DC is freed here.
        std::unique_ptr<pal::CPrinterDC> printer = pal::CreateDefaultPrinterDC();
        if (!printer) {
            std::string text =
                EXLC("Could not print because there is a problem with the current printer setup. \r\n");
            text += EXLC("Please check the following: \r\n");
            text += EXLC("* Test the printer by printing a test in Windows. \r\n");
            text += EXLC("* Make sure the printer is on and online. \r\n");
            text += EXLC("* Reinstall the printer driver. \r\n");
            pal::MessageBox(wnd->m_hWnd, text.c_str(), zelGetProductName(), pal::MB_ICONEXCLAMATION);
            return;
        }
        page_w = printer->GetDeviceCaps(pal::HORZRES);
        page_h = printer->GetDeviceCaps(pal::VERTRES);
        orientation = printer->Target().orientation;
    }
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;

    // The whole window must be on the screen and inside the main window for the capture.
    auto inside = [](const pal::RECT& outer, int x, int y) {
        // The edges are included because a rectangle's right and bottom lie one past its last
        // pixel: a window that ends flush with the border is still fully inside.
        return x >= outer.left && x <= outer.right && y >= outer.top && y <= outer.bottom;
    };
    const bool visible = rc.left >= desktop.left && rc.right <= desktop.right &&
                         inside(main_client, rc.left, rc.top) && inside(main_client, rc.right, rc.bottom);
    bool moved = false;
    pal::RECT saved_rect{};
    int saved_show = 0;
    if (visible) {
        // UpdateWindow paints at once. The capture reads pixels from the screen, so a repaint left
        // waiting in the queue would come too late.
        wnd->Invalidate(TRUE);
        wnd->UpdateWindow();
    } else {
        moved = true;
        // The placement kept is the normal one: its state, and the place and size it has when
        // restored; the capture is taken in the normal state at that size.
        saved_show = wnd->IsZoomed() ? pal::SW_SHOWMAXIMIZED : wnd->IsIconic() ? pal::SW_SHOWMINIMIZED : 0;
        // Must come before the rectangle is read, or the maximised or minimised place would be
        // saved as the normal one.
        if (saved_show != 0) wnd->ShowWindow(pal::SW_RESTORE);
        wnd->GetWindowRect(&saved_rect);
        // SetWindowPos takes a child's position relative to its parent. A child at 500, 300 on the
        // screen whose parent's client area starts at 200, 100 is saved as 300, 200, ready for the
        // way back.
        if (pal::CWnd* parent = (wnd->GetStyle() & pal::WS_CHILD) ? wnd->GetParent() : nullptr)
            parent->ScreenToClient(&saved_rect);
        wnd->SetWindowPos(nullptr, 0, 0, 0, 0, pal::SWP_NOZORDER | pal::SWP_NOACTIVATE | pal::SWP_NOSIZE);
        wnd->RedrawWindow(nullptr, nullptr,
                          pal::RDW_INVALIDATE | pal::RDW_UPDATENOW | pal::RDW_ERASE | pal::RDW_ALLCHILDREN);
        if (main != nullptr && main != wnd)
            main->RedrawWindow(
                nullptr, nullptr,
                pal::RDW_INVALIDATE | pal::RDW_UPDATENOW | pal::RDW_ERASE | pal::RDW_ALLCHILDREN);
    }

    const std::string job = wnd->GetWindowText();
    const int warning = IsWarningScreen(wnd);
    // Other orientation values print nothing, but a moved window is still put back below.
    if (orientation == pal::DMORIENT_PORTRAIT || orientation == pal::DMORIENT_LANDSCAPE) {
        const PrintScaleChoice choice = ChoosePrintScale(width, height, page_w, page_h);
        // The null DC makes PrintDIB ask the user for a printer; the default one above served only
        // for the measurements.
        const pal::WORD result = PrintWindow(wnd, PW_WINDOW, choice.option, choice.scale, choice.scale,
                                             job.c_str(), nullptr, warning);
        // A cancelled print dialog is the user's own choice; every other failure is told.
        if (result != PRINT_OK && result != PRINT_ERR_NODC) {
            std::string text = EXLC("The screen could not be printed.");
            text += " (" + std::to_string(result) + ")";
            pal::MessageBox(wnd->m_hWnd, text.c_str(), zelGetProductName(), pal::MB_ICONEXCLAMATION);
        }
    }

    // The print dialog and the job handle events in between, so the window may be gone by now.
    if (moved && wnd->IsWindow()) {
        wnd->SetWindowPos(nullptr, saved_rect.left, saved_rect.top, saved_rect.right - saved_rect.left,
                          saved_rect.bottom - saved_rect.top, pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
        // Comes after the normal rectangle is set, so that the window returns to its former state
        // and still has the right place when it is restored later.
        if (saved_show != 0) wnd->ShowWindow(saved_show);
        wnd->RedrawWindow(nullptr, nullptr,
                          pal::RDW_INVALIDATE | pal::RDW_UPDATENOW | pal::RDW_ERASE | pal::RDW_ALLCHILDREN);
        if (main != nullptr && main != wnd)
            main->RedrawWindow(
                nullptr, nullptr,
                pal::RDW_INVALIDATE | pal::RDW_UPDATENOW | pal::RDW_ERASE | pal::RDW_ALLCHILDREN);
    }
}

// Returns 1 if the window's screen number is in the list, otherwise 0. The lock is held over
// loading and searching, so two threads can't fill the list twice. While the list is empty, the
// file is tried again on each call.
int IsWarningScreen(pal::CWnd* wnd) {
    std::lock_guard lock(g_warning_mutex);
    if (g_warning_screens.empty()) {
        const std::string path =
            pal::ResolvePath(std::string(GetRawSystemPath(1)) + "/data/ShowWarningScreen.dat");
        if (std::FILE* f = std::fopen(path.c_str(), "r")) {
            int number = 0;
            // Stops at the first entry that isn't a number; numbers below 1 are skipped.
            while (std::fscanf(f, "%d", &number) == 1) {
                if (number >= 1) g_warning_screens.push_back(number);
            }
            std::fclose(f);
        }
    }
    // Tested after the loading, so a call with null still fills the list.
    if (wnd == nullptr) return 0;
    const int screen = tbi_GetSubTrCode(tbi_GetHTBI(wnd->m_hWnd));
    return std::find(g_warning_screens.begin(), g_warning_screens.end(), screen) != g_warning_screens.end()
               ? 1
               : 0;
}

// Gives text such as "24/03/05 14:07:09" in local time; the time part follows the program's
// locale. If the time can't be converted, the text is empty.
std::string FormatPrintStamp(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%y/%m/%d %X", &local);
    return std::string(buffer, n);
}

pal::RECT LayoutPrintRect(pal::CDC* dc, int option, int x_scale, int y_scale, int dib_width, int dib_height) {
    const int cx_page = pal::PrinterDeviceCaps(dc, pal::HORZRES);
    const int cy_page = pal::PrinterDeviceCaps(dc, pal::VERTRES);
    const int cx_inch = pal::PrinterDeviceCaps(dc, pal::LOGPIXELSX);
    const int cy_inch = pal::PrinterDeviceCaps(dc, pal::LOGPIXELSY);
    // A quarter of an inch, taken from the horizontal resolution and used on all sides: 150 at 600
    // dots per inch. RenderPrintPage reads it back from g_print_margin to place the stamp and the
    // warning.
    const int m = cx_inch / 4;
    g_print_margin = m;
    // The rectangle for options other than the two below. On a page of 4800 x 6600 with m = 150 it
    // is 150, 150, 4500, 6300.
    pal::RECT r{m, m, cx_page - 2 * m, cy_page - 2 * m};
    if (option == PRINT_BESTFIT && dib_width > 0 && cx_inch > 0) {
        // The height follows from the page width and the picture's proportions, corrected for
        // differing resolutions. A picture of 800 x 600 on that page at 600 dots per inch gives
        // 4800*600*600/(600*800) = 3600, less 300, so the bottom is 3300.
        r.bottom = static_cast<int>(static_cast<double>(cx_page) * dib_height * cy_inch /
                                    (static_cast<double>(cx_inch) * dib_width)) -
                   2 * m;
    } else if (option == PRINT_SCALE) {
        // The scale search keeps the scaled size inside the page, so taking the margins off it
        // keeps the picture, and the warning line under it, on the page.
        r.right = x_scale * dib_width - 2 * m;
        r.bottom = y_scale * dib_height - 2 * m;
    }
    return r;
}

// The bitmap and palette are needed only for the conversion and are deleted here, also when it
// fails. The caller gets the DIB and must free it.
pal::HGLOBAL GrabScreenRect(const pal::RECT& rect) {
    pal::HBITMAP bitmap = pal::CaptureScreenBitmap(rect);
    if (bitmap == nullptr) return nullptr;
    pal::HPALETTE palette = SnapshotSystemPalette();
    pal::HGLOBAL dib = PackedFromBitmap(bitmap, palette);
    pal::DeleteObject(bitmap);
    if (palette != nullptr) pal::DeleteObject(palette);
    return dib;
}

pal::HGLOBAL GrabWindowArea(pal::WORD area, pal::CWnd* wnd) {
    if (wnd == nullptr || !wnd->IsWindow()) return nullptr;
    pal::RECT rect{};
    if (area == PW_WINDOW) {
        wnd->GetWindowRect(&rect);
    } else if (area == PW_CLIENT) {
        wnd->GetClientRect(&rect);
        // The client rectangle starts at 0, 0, while the capture takes screen coordinates.
        wnd->ClientToScreen(&rect);
    } else {
        // Any other area value gives null, which PrintWindow reports as a failed capture.
        return nullptr;
    }
    return GrabScreenRect(rect);
}

}  // namespace zelcontrol

using namespace zelcontrol;

// --- exports -----------------------------------------------------------------------------

pal::WORD PaletteSize(const void* dib) {
    if (dib == nullptr) return 0;
    pal::DWORD size = 0;
    std::memcpy(&size, dib, sizeof size);
    const pal::UINT colours = pal::DibColorCount(dib);
    // Core headers use 3 bytes for a colour, the others 4. The largest table of an 8-bit picture
    // takes 256*4 = 1024 bytes, well within a WORD.
    return static_cast<pal::WORD>(colours * (size == sizeof(pal::BITMAPCOREHEADER) ? 3 : 4));
}

// Draws part of a DIB into dest. The palette may be null or empty; if one is used, the DC gets its
// old one back. Returns FALSE for a missing argument, a failed lock or a failed drawing call.
pal::BOOL PaintDIB(pal::CDC* dc, pal::RECT* dest, pal::HGLOBAL dib, pal::RECT* src, pal::CPalette* palette) {
    if (dc == nullptr || dest == nullptr || src == nullptr) return FALSE;
    DibLock lock(dib);
    if (lock.get() == nullptr) return FALSE;
    const PackedDib d = ViewDib(lock.get());
    pal::HPALETTE old_palette = nullptr;
    if (palette != nullptr && palette->GetSafeHandle() != nullptr) {
        old_palette = pal::SelectPalette(dc, *palette, TRUE);
        pal::RealizePalette(dc);
    }
    pal::SetStretchBltMode(dc, pal::COLORONCOLOR);
    const int dw = dest->right - dest->left, dh = dest->bottom - dest->top;
    const int sw = src->right - src->left, sh = src->bottom - src->top;
    const auto* info = static_cast<const pal::BITMAPINFO*>(d.header);
    int result = 0;
    if (dw == sw && dh == sh) {
        // This call counts source rows from the bottom: with a picture 100 high, a source from 10
        // to 30 starts at 100 - 30 = 70.
        result = pal::SetDIBitsToDevice(dc, dest->left, dest->top, static_cast<pal::DWORD>(dw),
                                        static_cast<pal::DWORD>(dh), src->left, d.height - src->bottom, 0,
                                        static_cast<pal::UINT>(d.height), d.bits, info, pal::DIB_RGB_COLORS);
    } else {
        result = pal::StretchDIBits(dc, dest->left, dest->top, dw, dh, src->left, src->top, sw, sh, d.bits,
                                    info, pal::DIB_RGB_COLORS, pal::SRCCOPY);
    }
    if (old_palette != nullptr) pal::SelectPalette(dc, old_palette, TRUE);
    return result != 0 ? TRUE : FALSE;
}

// Returns null for a DIB without a colour table. When a palette object is given, the new handle is
// attached to it and returned as well; both are the same handle, so it must be deleted just once.
pal::HPALETTE CreateDIBPalette(pal::HGLOBAL dib, pal::CPalette* palette) {
    DibLock lock(dib);
    if (lock.get() == nullptr) return nullptr;
    const pal::UINT count = pal::DibColorCount(lock.get());
    if (count == 0 || count > 0xFFFF) return nullptr;
    pal::DWORD size = 0;
    std::memcpy(&size, lock.get(), sizeof size);
    const bool core = size == sizeof(pal::BITMAPCOREHEADER);
    std::vector<unsigned char> block(sizeof(pal::LOGPALETTE) + sizeof(pal::PALETTEENTRY) * count, 0);
    auto* lp = reinterpret_cast<pal::LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<pal::WORD>(count);
    const auto* table = static_cast<const unsigned char*>(lock.get()) + size;
    for (pal::UINT i = 0; i < count; ++i) {
        const unsigned char* e = table + static_cast<std::size_t>(i) * (core ? 3 : 4);
        // DIB tables store blue, green, red; palette entries want red first.
        lp->palPalEntry[i] = pal::PALETTEENTRY{e[2], e[1], e[0], 0};
    }
    pal::HPALETTE handle = pal::CreatePalette(lp);
    if (handle == nullptr || palette == nullptr) return handle;
    if (!palette->Attach(handle)) {
        // Nothing owns the handle when attaching fails, so it is deleted here.
        pal::DeleteObject(handle);
        return nullptr;
    }
    return handle;
}

// Reads a bitmap file, from the descriptor's current position, into one packed block that the
// caller must free. The fields are checked and the sizes computed before anything is allocated.
// The descriptor stays open, and its position has moved afterwards.
pal::HGLOBAL ReadDIBFile(int file) {
    if (file < 0) return nullptr;
    pal::BITMAPFILEHEADER fh;
    if (!ReadWhole(file, &fh, sizeof fh) || fh.bfType != pal::DIB_HEADER_MARKER) return nullptr;
    pal::BITMAPINFOHEADER h;
    if (!ReadWhole(file, &h, sizeof h)) return nullptr;
    // Only uncompressed Windows bitmaps with sane fields: the header (40 bytes or one of its
    // longer successors), one plane, a known bit count, a colour table no larger than the bit
    // count allows, and rows that lie inside the file.
    if (h.biSize == sizeof(pal::BITMAPCOREHEADER) || h.biSize < kHeaderSize || h.biSize > 1024)
        return nullptr;
    if (h.biCompression != pal::BI_RGB || h.biPlanes != 1) return nullptr;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    // The limits on both sides keep the size products below far inside 64 bits.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 32767 || h.biHeight > 32767 || h.biHeight < -32767)
        return nullptr;
    // Zero means a full table for pictures of up to 8 bits, so 8 bits gives 256 colours. For
    // deeper ones it means no table.
    if (h.biClrUsed == 0 && bpp != 24) h.biClrUsed = bpp <= 8 ? (1u << bpp) : 0;
    if (h.biClrUsed > 256 || (bpp <= 8 && h.biClrUsed > (1u << bpp))) return nullptr;
    const unsigned long long rows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    const unsigned long long image = static_cast<unsigned long long>(pal::DibRowBytes(h.biWidth, bpp)) * rows;
    if (image > kMaxDibBytes) return nullptr;
    // The size computed from the dimensions replaces what the file claims, so later readers of the
    // header get a matching value.
    if (h.biSizeImage == 0 || h.biSizeImage != image) h.biSizeImage = static_cast<pal::DWORD>(image);
    const unsigned long long table = static_cast<unsigned long long>(h.biClrUsed) * 4;
    // Uses the header length given in the file. With a 14-byte file header and a 124-byte one
    // after it, the table starts at 138, and 256 colours put the pixels at 1162 or later.
    const unsigned long long table_at = sizeof fh + h.biSize;
    unsigned long long bits_at = table_at + table;
    if (fh.bfOffBits != 0) {
        // An offset inside the headers or the table would make the pixels overlap them. A larger
        // one is accepted and the gap is skipped.
        if (fh.bfOffBits < bits_at) return nullptr;
        bits_at = fh.bfOffBits;
    }
    // The file must hold it all; the start is where the caller positioned the file.
    const off_t start = ::lseek(file, 0, SEEK_CUR) - static_cast<off_t>(sizeof fh + sizeof h);
    struct stat st {};
    if (start < 0 || ::fstat(file, &st) != 0) return nullptr;
    // Checked before the allocation, so a truncated file doesn't cost a large block first.
    if (static_cast<unsigned long long>(st.st_size) <
        static_cast<unsigned long long>(start) + bits_at + image)
        return nullptr;

    // The block gets just the 40-byte header, so the size field must say so; ViewDib finds table
    // and pixels by it.
    h.biSize = kHeaderSize;
    pal::HGLOBAL dib = pal::GlobalAlloc(pal::GHND, kHeaderSize + table + image);
    auto* block = static_cast<unsigned char*>(pal::GlobalLock(dib));
    if (block == nullptr) {
        if (dib != nullptr) pal::GlobalFree(dib);
        return nullptr;
    }
    std::memcpy(block, &h, sizeof h);
    // The two seeks skip the rest of a longer header and any gap before the pixels; in the block
    // the parts follow each other directly.
    bool ok = ::lseek(file, start + static_cast<off_t>(table_at), SEEK_SET) >= 0 &&
              ReadWhole(file, block + kHeaderSize, table) &&
              ::lseek(file, start + static_cast<off_t>(bits_at), SEEK_SET) >= 0 &&
              ReadWhole(file, block + kHeaderSize + table, image);
    pal::GlobalUnlock(dib);
    if (!ok) {
        pal::GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

// Prints a packed DIB on one page. The DIB stays the caller's, but a printer DC passed in is
// closed on return, so it can't be used for a second page. With a null dc the user is asked for a
// printer.
pal::WORD PrintDIB(pal::HGLOBAL dib, pal::WORD option, pal::WORD x_scale, pal::WORD y_scale,
                   const char* job_name, pal::CDC* dc, int warning) {
    if (dib == nullptr) return PRINT_ERR_NOTHING;
    DibLock lock(dib);
    if (lock.get() == nullptr) return PRINT_ERR_LOCK;
    const PackedDib d = ViewDib(lock.get());

    std::unique_ptr<pal::CPrinterDC> asked;
    if (dc == nullptr) {
        asked = pal::AskPrinterDC(MainWindow());
        dc = asked.get();
    }
    auto* printer = dynamic_cast<pal::CPrinterDC*>(dc);
    // A cancelled dialog also ends here, as there is no DC then. PrintScreenWindow relies on this
    // code to stay silent in that case. A DC of another kind is refused and left untouched.
    if (printer == nullptr) return PRINT_ERR_NODC;
    // Must come before the layout and the drawing, which divide by the picture's size.
    if (d.width <= 0 || d.height <= 0) {
        printer->DeleteDC();
        return PRINT_ERR_STRETCH;
    }

    pal::SetStretchBltMode(printer, pal::COLORONCOLOR);
    const pal::RECT rect = LayoutPrintRect(printer, option, x_scale, y_scale, d.width, d.height);
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        // A layout with no room for the picture (a scale of 0, a page smaller than its margins)
        // would print an empty page: no job is started.
        printer->DeleteDC();
        return PRINT_ERR_STRETCH;
    }
    // Cuts the job name to 31 bytes; a null name becomes an empty one.
    const std::string name = std::string(job_name != nullptr ? job_name : "").substr(0, 31);

    pal::WORD failure = PRINT_OK;
    pal::WORD rendered = PRINT_OK;
    g_user_abort = false;
    // Installed before StartDoc, so that it is in place for the whole job.
    if (printer->SetAbortProc(PrintAbortPump) == pal::SP_ERROR) {
        failure = PRINT_ERR_ABORTPROC;
    } else {
        pal::DOCINFO info;
        info.lpszDocName = name.c_str();
        if (printer->StartDoc(&info) <= 0) {
            failure = PRINT_ERR_STARTDOC;
        } else if (printer->StartPage() <= 0) {
            failure = PRINT_ERR_STARTPAGE;
        } else {
            rendered = RenderPrintPage(printer, rect, d, warning, rect);
            // The page and the job are finished even if the picture couldn't be drawn; that
            // failure is returned through rendered.
            if (printer->EndPage() <= 0) {
                failure = PRINT_ERR_ENDPAGE;
            } else if (!g_user_abort && printer->EndDoc() <= 0) {
                failure = PRINT_ERR_ENDDOC;
            }
        }
    }
    // A job still open after a failed step is thrown away, so that no half-finished document stays
    // with the printer.
    if (printer->IsPrinting()) printer->AbortDoc();
    printer->DeleteDC();
    // A failure of the job outranks one in drawing the picture.
    return failure != PRINT_OK ? failure : rendered;
}

// Captures the window and prints the result. PRINT_ERR_NOTHING means there was no window,
// PRINT_ERR_NOCAPTURE that its pixels couldn't be taken. PrintDIB doesn't free the DIB, so it is
// freed here.
pal::WORD PrintWindow(pal::CWnd* wnd, pal::WORD area, pal::WORD option, pal::WORD x_scale, pal::WORD y_scale,
                      const char* job_name, pal::CDC* dc, int warning) {
    if (wnd == nullptr || !wnd->IsWindow()) return PRINT_ERR_NOTHING;
    pal::HGLOBAL dib = GrabWindowArea(area, wnd);
    if (dib == nullptr) return PRINT_ERR_NOCAPTURE;
    const pal::WORD result = PrintDIB(dib, option, x_scale, y_scale, job_name, dc, warning);
    pal::GlobalFree(dib);
    return result;
}

// Like PrintWindow, but for a rectangle in screen coordinates. It asks for a printer and prints
// without the warning line.
pal::WORD PrintScreen(pal::RECT rect, pal::WORD option, pal::WORD x_scale, pal::WORD y_scale,
                      const char* job_name) {
    pal::HGLOBAL dib = GrabScreenRect(rect);
    if (dib == nullptr) return PRINT_ERR_NOCAPTURE;
    const pal::WORD result = PrintDIB(dib, option, x_scale, y_scale, job_name, nullptr, 0);
    pal::GlobalFree(dib);
    return result;
}
