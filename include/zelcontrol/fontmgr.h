#pragma once

// Screen font managers. A screen (or a container window) registers its child controls with
// their design rectangles in a CScrFontMgr; its size handling then calls one of the layouts,
// which move, resize and re-font the controls for the client size and the user's font. All
// sizes are relative to a font of 12 pixels. CGlbScrFontMgr, the process-wide manager, knows
// the manager of each screen window (owned) and of each other window (not owned).
//
// UI thread only; nothing here handles window messages or starts timers.

#include <map>
#include <vector>

#include "pal/geometry.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {
class IFontDisp;
}

namespace zelcontrol {

// The share of the width change (left, right) and of the height change (top, bottom) added to
// each edge in the anchored layout.
struct SCRFONT_ANCHORS {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};
static_assert(sizeof(SCRFONT_ANCHORS) == 32);

// Kinds of registered controls.
inline constexpr int SCRFONT_KIND_WINDOW = 0;
inline constexpr int SCRFONT_KIND_WINDOW2 = 1;
inline constexpr int SCRFONT_KIND_GRID = 2;       // a CUGCtrl of the grid kit
inline constexpr int SCRFONT_KIND_CONTAINER = 3;  // a window with a manager of its own
inline constexpr int SCRFONT_KIND_ACTIVEX = 4;    // an ActiveX host window (SCRFONT_AXHOST)

// An ActiveX host window as the managers see it: an object whose first member is the host
// window's handle. The host answers SCRFONT_WM_GETCONTROL with its control: lParam points to an
// IUnknown* that receives the control with one reference added; the result is 1 when given.
struct SCRFONT_AXHOST {
    pal::HWND m_hWnd = 0;
};
inline constexpr pal::UINT SCRFONT_WM_GETCONTROL = 0x8000 + 0x3A0;  // WM_APP + 0x3A0

class IScrFontMgr;

struct SCRFONT_OPTIONS {
    int nScreenWidth = 0;
    int nScreenHeight = 0;
    double dFontPixels = 0.0;
    int nLayoutMode = 0;  // 1 proportional, 2 anchored, 0 not set
    int nFontStyle = 0;   // on when 1
    int nBold = 0;        // 1 bold, 2 not bold, 0 not set
};

struct SCRFONT_CONTROL {
    void* pControl = nullptr;  // pal::CWnd* (kinds 0 to 3) or SCRFONT_AXHOST* (kind 4)
    pal::RECT rcDesign{};
    pal::RECT rcCurrent{};
    int nKind = 0;
    SCRFONT_ANCHORS anchors;
    pal::CWnd* pInsertAfter = nullptr;
    pal::UINT nFlags = 0;
    IScrFontMgr* pNested = nullptr;  // kind 3
};

class IScrFontMgr {
public:
    virtual ~IScrFontMgr() = default;
    virtual void SetDesignSize(int cx, int cy) = 0;
    virtual void GetCurrentSize(pal::CSize* out) = 0;
    virtual int GetFontSize() = 0;
    virtual int GetFontSizeFor(int cx, int cy) = 0;
    virtual void CreateScaledFont(double px, pal::BOOL force) = 0;
    virtual void AddControl(void* control, pal::RECT design, SCRFONT_ANCHORS anchors, int kind,
                            pal::CWnd* insert_after, pal::UINT flags) = 0;
    virtual void RescaleToClient(pal::BOOL force, int mode) = 0;
    virtual void RemoveAllControls() = 0;
    virtual void RemoveControl(void* control) = 0;
    virtual void DetachWindow(pal::CWnd* wnd) = 0;
    virtual void GetRatio(float* rx, float* ry, int cx, int cy) = 0;
    virtual pal::RECT* MapRect(pal::RECT* out, pal::RECT r, int cx, int cy, SCRFONT_ANCHORS anchors,
                               int mode) = 0;
    virtual void SetClientSize(int cx, int cy) = 0;
    virtual void ResizeChildren(int cx, int cy, pal::BOOL force) = 0;
    virtual pal::CSize* ScaleSize(pal::CSize* out, int cx, int cy, double px) = 0;
    virtual double GetScreenDpiScale(int points) = 0;
    virtual void GetClientSize(pal::CSize* out) = 0;
    virtual const SCRFONT_ANCHORS* GetAnchorPreset(int index) = 0;
    virtual void CreateOptions() = 0;
    virtual void SetOwner(IScrFontMgr* owner) = 0;
    virtual IScrFontMgr* GetOwner() = 0;
    virtual void SetLayoutMode(int mode) = 0;
    virtual int GetLayoutMode() = 0;
    virtual void SetFontPixels(double px) = 0;
    virtual double GetFontPixels() = 0;
    virtual void SetScreenSize(int cx, int cy) = 0;
    virtual void GetScreenSize(pal::CSize* out) = 0;
    virtual double GetFontPixelsFor(int cx, int cy) = 0;
    virtual double GetCurrentFontPixels() = 0;
    virtual pal::IFontDisp* GetOleFont() = 0;
    virtual pal::HWND GetWindowHandle() = 0;
    virtual void LayoutChildren(pal::RECT client, pal::BOOL force, int mode) = 0;
    virtual pal::BOOL IsBold() = 0;
    virtual void SetBold(pal::BOOL bold) = 0;
    virtual void CreateOptionsBold(pal::BOOL bold) = 0;
    virtual void SetDesignSizes(int cx, int cy, int cx_bold, int cy_bold) = 0;
    virtual bool IsSingleDesignSize() = 0;
    virtual void GetStyleDesignSize(pal::CSize* out) = 0;
    virtual bool IsFontStyle() = 0;
    virtual void SetFontStyle(pal::BYTE style) = 0;
    virtual void ResizeGridCells(pal::BOOL force, int mode) = 0;
};

class IGlbScrFontMgr {
public:
    virtual ~IGlbScrFontMgr() = default;
    virtual IScrFontMgr* RegisterScreen(pal::CWnd* screen) = 0;
    virtual void UnregisterScreen(pal::CWnd* screen) = 0;
    virtual void CreateWindowFontMgr(pal::CWnd* wnd, pal::RECT rect) = 0;
    virtual void RemoveWindow(pal::CWnd* wnd) = 0;
    virtual IScrFontMgr* FindScreen(pal::CWnd* screen) = 0;
    virtual IScrFontMgr* GetWindowFontMgr(pal::CWnd* wnd) = 0;
    virtual IScrFontMgr* RegisterScreenEx(pal::CWnd* screen, pal::BOOL bold) = 0;
};

}  // namespace zelcontrol

// The process-wide manager; made on first use, never released by callers.
QB_EXPORT_C zelcontrol::IGlbScrFontMgr* zel_GetIGlbScrFontMgr();
