#pragma once

// The current-price panel and the chart object of "rolutility.so" (found by name): windows that
// fetch and draw their own data. The caller makes the window with CWnd::Create, destroys it and
// deletes the object. Both send their parent 0x804 (wParam 1) before they ask the host and 0x804
// (0) when the reply has come.

#include <string>

#include "pal/wnd.h"
#include "qb/export.h"

// The panel: the current prices of a symbol ("jxiis.stk.curr").
class IVdCurrent : public pal::CWnd {
public:
    virtual void SetOption1(int value) = 0;
    virtual void SetOption2(int value) = 0;
    virtual void SetOption3(int value) = 0;
    virtual void SetOption4(int value) = 0;
    // The symbol; an empty one clears the panel.
    virtual void SetCode(const char* code) = 0;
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
