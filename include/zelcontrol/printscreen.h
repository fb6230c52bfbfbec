#pragma once

// Printing screens and bitmaps: a window or a screen rectangle is captured into a packed DIB
// (a movable global memory block), laid out on one printer page with a quarter-inch margin,
// stamped with the print date and time, and, for screens listed in the data file
// "ShowWarningScreen.dat", given a red warning line under the picture.
//
// The exports below are for screen libraries (plain functions; their linker names carry the
// argument types). Result codes of PrintWindow, PrintScreen and PrintDIB are the PRINT_
// constants.

#include <ctime>
#include <string>

#include "pal/geometry.h"
#include "pal/global_memory.h"
#include "pal/types.h"
#include "qb/export.h"

namespace pal {
class CDC;
class CPalette;
class CWnd;
struct HPALETTE__;
}  // namespace pal

namespace zelcontrol {

inline constexpr pal::WORD PRINT_OK = 0;
inline constexpr pal::WORD PRINT_ERR_LOCK = 3;
inline constexpr pal::WORD PRINT_ERR_NODC = 6;
inline constexpr pal::WORD PRINT_ERR_STRETCH = 9;
inline constexpr pal::WORD PRINT_ERR_STARTDOC = 11;
inline constexpr pal::WORD PRINT_ERR_ABORTPROC = 13;
inline constexpr pal::WORD PRINT_ERR_STARTPAGE = 14;
inline constexpr pal::WORD PRINT_ERR_ENDPAGE = 16;
inline constexpr pal::WORD PRINT_ERR_ENDDOC = 17;
inline constexpr pal::WORD PRINT_ERR_NOTHING = 20;
inline constexpr pal::WORD PRINT_ERR_NOCAPTURE = 21;

// Print options and areas.
inline constexpr pal::WORD PRINT_BESTFIT = 1;
inline constexpr pal::WORD PRINT_STRETCH = 2;
inline constexpr pal::WORD PRINT_SCALE = 3;
inline constexpr pal::WORD PW_WINDOW = 1;
inline constexpr pal::WORD PW_CLIENT = 2;

// Prints a screen window on the default printer at the largest enlargement (up to 8) that
// fits the page, or best fit when it is too large; brings it into view for the capture.
QB_EXPORT void PrintScreenWindow(pal::CWnd* wnd);
// The window that is printed for a screen: the MDI frame that holds it, or the screen itself
// when no frame does.
QB_EXPORT pal::CWnd* EnclosingFrame(pal::CWnd* screen);

// The enlargement search of PrintScreenWindow for a window of w x h on a page of
// page_w x page_h: the print option (PRINT_BESTFIT or PRINT_SCALE) and the scale.
struct PrintScaleChoice {
    pal::WORD option = PRINT_BESTFIT;
    pal::WORD scale = 0;
};
QB_EXPORT PrintScaleChoice ChoosePrintScale(int w, int h, int page_w, int page_h);

// 1 when the window's screen number is listed in "ShowWarningScreen.dat", else 0.
QB_EXPORT int IsWarningScreen(pal::CWnd* wnd);
// "%y/%m/%d %X" of the local time; empty when the time cannot be converted.
QB_EXPORT std::string FormatPrintStamp(std::time_t time);
// The picture's rectangle on the page of `dc` (see PrintDIB).
QB_EXPORT pal::RECT LayoutPrintRect(pal::CDC* dc, int option, int x_scale, int y_scale, int dib_width,
                                    int dib_height);
// The packed DIB of a window's area (PW_WINDOW or PW_CLIENT) or of a screen rectangle, from
// the windows' own pictures; null when there is nothing to capture.
QB_EXPORT pal::HGLOBAL GrabWindowArea(pal::WORD area, pal::CWnd* wnd);
QB_EXPORT pal::HGLOBAL GrabScreenRect(const pal::RECT& rect);

}  // namespace zelcontrol

// Draws the DIB's source rectangle into the destination; the result of the drawing call.
QB_EXPORT pal::BOOL PaintDIB(pal::CDC* dc, pal::RECT* dest, pal::HGLOBAL dib, pal::RECT* src,
                             pal::CPalette* palette);
// Bytes of the colour table of the DIB whose header `dib` points at.
QB_EXPORT pal::WORD PaletteSize(const void* dib);
// A palette of the DIB's colour table (attached to `palette` when given); null when the DIB
// has no colour table.
QB_EXPORT pal::HPALETTE__* CreateDIBPalette(pal::HGLOBAL dib, pal::CPalette* palette);
// Reads a .bmp file from the open file descriptor's position into a new packed DIB; null when
// the file is not a Windows bitmap this library can use.
QB_EXPORT pal::HGLOBAL ReadDIBFile(int file);
// Capture and print: a window's area, a screen rectangle, or a DIB. `dc` is the printer DC to
// use (null: ask with the print dialog); it is ended (DeleteDC) before they return. Job names
// are cut to 31 bytes.
QB_EXPORT pal::WORD PrintWindow(pal::CWnd* wnd, pal::WORD area, pal::WORD option, pal::WORD x_scale,
                                pal::WORD y_scale, const char* job_name, pal::CDC* dc, int warning);
QB_EXPORT pal::WORD PrintScreen(pal::RECT rect, pal::WORD option, pal::WORD x_scale, pal::WORD y_scale,
                                const char* job_name);
QB_EXPORT pal::WORD PrintDIB(pal::HGLOBAL dib, pal::WORD option, pal::WORD x_scale, pal::WORD y_scale,
                             const char* job_name, pal::CDC* dc, int warning);
