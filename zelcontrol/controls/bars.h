/*
 * Four window controls are built to one pattern: each class joins a pal window class, the shared
 * IZelUnknownImpl base and a small abstract interface, which MainInterface hands out. Setters
 * store state in the object and, once a window exists, redraw it or pass the state on; paint and
 * message handlers read that state later. The progress bar and the spin button draw themselves,
 * the slider only supplies its background brush, and the scroll bar wraps a child window and
 * reports user changes to its parent. Orientation must be set before the scroll bar is created,
 * and its value after range and page.
 */
#pragma once

// The progress bar (green blocks), the scroll bar control (one child bar keeping range, page and
// position for its caller, code 110 on each user change), the slider with a themed background,
// and the drawn spin button.

#include "pal/controls/progress.h"
#include "pal/controls/scrollbar.h"
#include "pal/controls/slider.h"
#include "pal/controls/spin.h"
#include "pal/gdi.h"
#include "tooltip.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

class IProgressCtrlEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetPos(int pos) = 0;

protected:
    // Protected and not virtual, so code holding just the interface cannot delete the control
    // through it. The other interfaces here do the same.
    ~IProgressCtrlEx() = default;
};

// The setters depend on order: changing minimum, maximum or page puts the position back to 0.
class IScrollBarEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetMaximum(int value) = 0;
    virtual int GetMaximum() = 0;
    virtual void SetMinimum(int value) = 0;
    virtual int GetMinimum() = 0;
    virtual void SetPage(int value) = 0;
    virtual int GetPage() = 0;
    virtual void SetValue(int value) = 0;
    virtual int GetValue() = 0;

protected:
    ~IScrollBarEx() = default;
};

class ISliderCtrlEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;

protected:
    ~ISliderCtrlEx() = default;
};

// Orientation is not offered here; SetVertical exists on the concrete class alone.
class ISpinButtonEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetFaceColor(PimColor color) = 0;
    virtual void SetArrowColor(pal::COLORREF color) = 0;
    virtual void SetKeepColors(int keep) = 0;
    virtual void SetRoundedFace(int rounded) = 0;
    virtual void SetColorSet(int colorset) = 0;

protected:
    ~ISpinButtonEx() = default;
};

}  // namespace zelcontrol

class QB_EXPORT CProgressCtrlEx : public pal::CProgressCtrl,
                                  public zelcontrol::IZelUnknownImpl<CProgressCtrlEx>,
                                  public zelcontrol::IProgressCtrlEx {
public:
    CProgressCtrlEx() = default;
    ~CProgressCtrlEx() override;
    // The cast has to come before the conversion to void*. With several bases the interface lies
    // at another address than the object, and a plain "this" would give callers a wrong pointer.
    void* MainInterface() { return static_cast<zelcontrol::IProgressCtrlEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CProgressCtrlEx)
    void SetPos(int pos) override;
    // Paints the bar into a DC of the client size.
    void PaintBar(pal::CDC* dc);

protected:
    void OnPaint() override;
    // Reports the background as done; OnPaint covers every pixel, and erasing first would flicker.
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
};

class QB_EXPORT CScrollBarEx : public pal::CWnd,
                               public zelcontrol::IZelUnknownImpl<CScrollBarEx>,
                               public zelcontrol::IScrollBarEx {
public:
    CScrollBarEx() = default;
    ~CScrollBarEx() override;
    void* MainInterface() { return static_cast<zelcontrol::IScrollBarEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CScrollBarEx)
    void SetMaximum(int value) override;
    int GetMaximum() override { return m_nMax; }
    void SetMinimum(int value) override;
    int GetMinimum() override { return m_nMin; }
    void SetPage(int value) override;
    int GetPage() override { return m_nPage; }
    void SetValue(int value) override;
    int GetValue() override;
    // Virtual, so a derived class can catch the change event before it goes to the parent.
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    // Read once, when OnCreate makes the child bar; a later call does not turn an existing bar.
    void SetOrientation(pal::DWORD style) { m_dwOrientation = style; }
    // Changes made directly on the bar bypass the stored range and page: the getters do not see
    // them, and the next setter overwrites them.
    pal::CScrollBar& Bar() { return m_bar; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void ApplyScrollInfo();
    pal::CScrollBar m_bar;
    pal::DWORD m_dwOrientation = 1;  // SBS_VERT
    // Range and page are kept here so that they can be set and read without a window. The position
    // has no copy.
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nPage = 10;
};

class QB_EXPORT CSliderCtrlEx : public pal::CSliderCtrl,
                                public zelcontrol::IZelUnknownImpl<CSliderCtrlEx>,
                                public zelcontrol::ISliderCtrlEx {
public:
    CSliderCtrlEx();
    ~CSliderCtrlEx() override;
    void* MainInterface() { return static_cast<zelcontrol::ISliderCtrlEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CSliderCtrlEx)
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

protected:
    // Erases nothing; the background colour comes from the brush returned by OnChildNotify.
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::FALSE; }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Nudge();
    // Must stay alive between colour requests, because the system paints with its handle.
    pal::CBrush m_brush;
    PimColor m_crBack;
};

class QB_EXPORT CSpinButtonEx : public CTrackCtrl<pal::CSpinButtonCtrl>,
                                public zelcontrol::IZelUnknownImpl<CSpinButtonEx>,
                                public zelcontrol::ISpinButtonEx {
public:
    CSpinButtonEx();
    ~CSpinButtonEx() override;
    void* MainInterface() { return static_cast<zelcontrol::ISpinButtonEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CSpinButtonEx)
    void SetFaceColor(PimColor color) override;
    void SetArrowColor(pal::COLORREF color) override;
    // Takes effect at the next paint, as does SetRoundedFace; neither asks for a redraw.
    void SetKeepColors(int keep) override { m_bKeepColors = keep; }
    void SetRoundedFace(int rounded) override { m_bRounded = rounded; }
    void SetColorSet(int colorset) override;
    void SetVertical(int vertical);

    void OnMouseEnter(int x, int y) override;
    void OnMouseLeave() override;

    // First means the upper or left half, second the lower or right one. The mouse handlers write
    // these flags and OnPaint reads them in the vertical layout.
    int m_bPressedFirst = 0, m_bPressedSecond = 0, m_bHotFirst = 0, m_bHotSecond = 0;

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;

private:
    void Redraw();
    void Halves(pal::RECT* first, pal::RECT* second) const;

    PimColor m_crFace;
    pal::COLORREF m_crArrow;
    int m_bVertical = 1;
    int m_bTraceClicks = 1;
    // The theme the current colours belong to. Under any theme other than 2 the first paint
    // replaces the colours from the constructor, unless they are kept.
    int m_nTheme = 2;
    int m_bKeepColors = 0;
    int m_bRounded = 1;
    int m_nColorSet = 0;
};
