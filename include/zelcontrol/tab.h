/*
 * Declares a tab strip that draws its own tabs, and the abstract interface through which callers
 * drive it. A caller gets that interface from zelCreateTabCtrl, or from QueryInterface with
 * IID_Main, which answers with MainInterface. Settings are kept in member fields, and the inline
 * getters answer from those fields without asking the window. The object is born with a reference
 * count of 1 and lives until the last Release, which deletes the control through its virtual
 * destructor.
 */
#pragma once

// The owner-drawn tab strip (type 505): flat background, tabs as filled blocks, the selected
// tab in the page colour with an accent strip along its top, one- and two-line captions, and
// tabs of natural widths, of equal widths, or squeezed to share the control's width (fit mode).

#include <string>

#include "pal/controls/tabctrl.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

class ITabCtrlEx {
public:
    // The macro puts GetUnknown and GetWnd first. Adding, removing or reordering virtual functions
    // moves the slots after them, so code built against this interface must then be rebuilt.
    ZELCONTROL_INTERFACE_HEAD;
    virtual pal::BOOL Create(const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) = 0;
    virtual void SetColorA(PimColor color) = 0;
    virtual PimColor GetColorA() = 0;
    virtual void SetColorB(PimColor color) = 0;
    virtual PimColor GetColorB() = 0;
    virtual void SetColorC(PimColor color) = 0;
    virtual PimColor GetColorC() = 0;
    virtual void SetColorD(PimColor color) = 0;
    virtual PimColor GetColorD() = 0;
    virtual void SetColorE(PimColor color) = 0;
    virtual PimColor GetColorE() = 0;
    virtual pal::BOOL DeleteTab(int index) = 0;
    virtual int InsertTab(int index, const char* caption) = 0;
    virtual void put_ItemFixedWidth(int on) = 0;
    virtual int get_ItemFixedWidth() = 0;
    virtual void put_SizeMode(int mode) = 0;
    virtual int get_SizeMode() = 0;
    virtual void put_Items(const char* text) = 0;
    virtual pal::LRESULT GetDisplayRect(pal::RECT* rc) = 0;
    virtual pal::LRESULT GetWindowRectFromDisplay(pal::RECT* rc) = 0;
    virtual void SetShowFocusRect(int on) = 0;
    virtual int GetTabHeightWord() = 0;
    virtual void SetWideAccent(int on) = 0;
    virtual int GetTabAreaHeight() = 0;
    virtual void SetKeepColors(int on) = 0;

protected:
    // Protected and non-virtual, so deleting through an ITabCtrlEx pointer does not compile. A
    // holder gives the control up with GetUnknown()->Release().
    ~ITabCtrlEx() = default;
};

}  // namespace zelcontrol

class QB_EXPORT CTabCtrlEx : public pal::CTabCtrl,
                             public zelcontrol::IZelUnknownImpl<CTabCtrlEx>,
                             public zelcontrol::ITabCtrlEx {
public:
    CTabCtrlEx();
    ~CTabCtrlEx() override;
    // The cast must name ITabCtrlEx before the pointer becomes void*: with several bases the
    // interface part has an address of its own, and the receiver casts the void* straight back to
    // ITabCtrlEx.
    void* MainInterface() { return static_cast<zelcontrol::ITabCtrlEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CTabCtrlEx)

    using pal::CTabCtrl::Create;
    // This overload would hide the base class's Create functions by name; the using declaration
    // above keeps them callable.
    pal::BOOL Create(const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) override;
    void SetColorA(PimColor color) override;
    PimColor GetColorA() override { return m_crA; }
    void SetColorB(PimColor color) override;
    PimColor GetColorB() override { return m_crB; }
    void SetColorC(PimColor color) override;
    PimColor GetColorC() override { return m_crC; }
    void SetColorD(PimColor color) override;
    PimColor GetColorD() override { return m_crD; }
    // E has no field of its own: it writes and reads colour A, so setting either one changes what
    // both getters return.
    void SetColorE(PimColor color) override { SetColorA(color); }
    PimColor GetColorE() override { return m_crA; }
    pal::BOOL DeleteTab(int index) override;
    int InsertTab(int index, const char* caption) override;
    void put_ItemFixedWidth(int on) override;
    int get_ItemFixedWidth() override { return m_bEqualWidths; }
    void put_SizeMode(int mode) override;
    int get_SizeMode() override { return m_nSizeMode; }
    void put_Items(const char* text) override;
    pal::LRESULT GetDisplayRect(pal::RECT* rc) override;
    pal::LRESULT GetWindowRectFromDisplay(pal::RECT* rc) override;
    // Stores the flag only; the call itself asks for no repaint.
    void SetShowFocusRect(int on) override { m_bShowFocusRect = on; }
    int GetTabHeightWord() override { return m_nTabHeight; }
    void SetWideAccent(int on) override;
    // The tab height plus 3 pixels: a height of 24 gives 27, and the initial height of 0 gives 3.
    int GetTabAreaHeight() override { return m_nTabHeight + 3; }
    void SetKeepColors(int on) override { m_bKeepColors = on; }

    // Called with the paint DC after all tabs are painted.
    virtual void OnPaintDone(pal::CDC* dc);
    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    void PreSubclassWindow() override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void LoadColors();
    void Redraw();
    void Layout();
    void Relayout();
    void PaintAll(pal::CDC* dc);
    static bool IsTwoLine(const std::string& caption);

    // Has no initializer here, unlike the plain integers below, so the constructor must set it
    // before it is read.
    pal::HFONT m_hFont;
    PimColor m_crD;
    PimColor m_crA;
    pal::COLORREF m_crAccent = 0;
    PimColor m_crC;
    PimColor m_crB;
    int m_nSizeMode = 0;
    int m_nNaturalWidth = 0;
    int m_nSingleLineHeight = 0;
    std::string m_strItems;
    unsigned char m_bFocused = 0;
    int m_bEqualWidths = 0;
    int m_bShowFocusRect = 0;
    int m_bNoAccent = 0;
    int m_bWideAccent = 0;
    int m_nTabHeight = 0;
    int m_nColorTheme = 2;
    int m_bKeepColors = 0;
};

// A new tab strip (type 505), or null.
QB_EXPORT_C zelcontrol::ITabCtrlEx* zelCreateTabCtrl();
