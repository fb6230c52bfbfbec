#pragma once

// The current-price panel and the chart object of "rolutility.so" (found by name): windows that
// fetch and draw their own data. The caller makes the window with CWnd::Create, destroys it and
// deletes the object. Both send their parent 0x804 (wParam 1) before each inquiry and 0x804 (0)
// when its reply has come (the panel's block is kept before that notice).

#include <string>

#include "pal/wnd.h"
#include "qb/export.h"

// The panel: the current prices of a symbol ("jxiis.stk.curr": last 710, open 666, high 674,
// low 678, float32 big-endian), drawn in the colours of the user's theme; its window text is
// what it shows, one line per figure.
//
// The panel also fetches the symbol's data block that the tab screens' automatic order book
// hands to the basic-information cell (cell 3020's block). The host traffic is the panel's own:
// subject "jxiis.stk.basic", the 40-byte input of "jxiis.stk.curr" (the code in bytes 0 to 19,
// '0' at 20), a reply of at most kVdBlockSize bytes whose numbers are big-endian. An error reply
// (its user flag's error bit) or a failed read leaves the panel without a block. The layout, as
// the basic-information cell reads it once the order book has swapped it to host order:
//
// | offset | width | type   | meaning                                         |
// |--------|-------|--------|-------------------------------------------------|
// | 46     | 4     | uint32 | price, third choice                             |
// | 50     | 4     | uint32 | price, first choice (last price)                |
// | 63     | 4     | int32  | day high                                        |
// | 67     | 4     | int32  | day low                                         |
// | 88     | 4     | int32  | year high                                       |
// | 96     | 4     | int32  | year low                                        |
// | 105    | 4     | int32  | EPS                                             |
// | 117    | 4     | uint32 | price, second choice                            |
// | 133    | 4     | int32  | unit code 0..3 (quantity x 1, 10, 100, 1000)    |
// | 137    | 4     | uint32 | listed shares                                   |
// | 160    | 4     | int32  | foreign holding in units                        |
// | 168    | 4     | uint32 | foreign limit quantity in units                 |
// | 172    | 2     | uint16 | foreign limit rate (hundredths of a percent)    |
// | 213    | 4     | int32  | 52-week high                                    |
// | 221    | 4     | int32  | 52-week low                                     |
// | 229    | 4     | int32  | weighted average                                |
// | 360    | 1     | char   | '1' when the self-application value is valid   |
// | 361    | 4     | int32  | self-application value                          |
// | 395    | 4     | int32  | BPS                                             |
// | 399    | 2     | uint16 | credit rate (hundredths of a percent)           |
// | 401    | 1     | char   | '1' when net foreign is final                   |
// | 402    | 4     | int32  | net foreign                                     |
// | 406    | 1     | char   | '1' when net institution is final               |
// | 407    | 4     | int32  | net institution                                 |
// | 411    | 4     | int32  | program                                         |
// | 415    | 2     | uint16 | short-sell date MMDD                            |
// | 419    | 4     | int32  | short sell                                      |
inline constexpr const char* kVdBlockSubject = "jxiis.stk.basic";
inline constexpr int kVdBlockSize = 3008;

class IVdCurrent : public pal::CWnd {
public:
    virtual void SetOption1(int value) = 0;
    virtual void SetOption2(int value) = 0;
    virtual void SetOption3(int value) = 0;
    virtual void SetOption4(int value) = 0;
    // The symbol; an empty one clears the panel.
    virtual void SetCode(const char* code) = 0;
    // The data block of `code` as the host sent it (big-endian), copied into `buffer` of `size`
    // bytes (at most kVdBlockSize are written, the rest zeroed); false, with nothing written, while
    // the panel holds no block of that code.
    virtual bool GetDataBlock(const char* code, void* buffer, int size) const = 0;
};

// The chart: a price line of the symbol's ticks ("jxiis.stk.tick") for a period key. Its state
// (period and symbol) is kept under names in "vdchart.ini" of the user folder.
class IVdChart : public pal::CWnd {
public:
    // The three creation settings, before the window exists.
    virtual void SetOption1(int value) = 0;
    virtual void SetOption2(int a, int b, int c) = 0;
    virtual void SetOption3(int value) = 0;
    virtual void SetCode(const char* code) = 0;
    // key 'D', 'W', 'L', 'Y', 'M' or 'T'; count 1; bars 400.
    virtual void SetPeriod(char key, int count, int bars) = 0;
    virtual void Refresh() = 0;
    virtual char GetPeriod() const = 0;
    virtual void SaveState1(const char* user_key, const char* section) = 0;
    virtual void SaveState2(const char* user_section) = 0;
    // False when nothing was saved under the name.
    virtual bool LoadState(const char* user_section) = 0;
    virtual void LoadState1(const char* user_key, const char* section) = 0;
    virtual void LoadState2(const char* user_section, int flag, const char* extra) = 0;
    // The chart's window (itself once made; null before).
    virtual pal::CWnd* GetWnd() = 0;
};

using VdcGetIVdCurrentFn = IVdCurrent* (*)();
using VdcGetIVdChartFn = IVdChart* (*)();

extern "C" {
// A new panel / chart object, owned by the caller.
QB_EXPORT IVdCurrent* vdc_GetIVdCurrent();
QB_EXPORT IVdChart* vdc_GetIVdChart();
}
