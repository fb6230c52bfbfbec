/*
 * Declares two painted static controls, each paired with an abstract interface that callers in
 * other libraries hold. A factory function returns the interface pointer; calls through it arrive
 * in the control class, which joins a window base, the IZelUnknownImpl base and the interface in
 * one object. The look is held in private fields that the getters return directly, so reading a
 * setting never touches the window. The comment panel additionally tracks the mouse and has a
 * virtual method for sending control events.
 */
#pragma once

// The group box (type 512) and the comment panel (type 530).

#include "pal/controls.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "zelcontrol/tooltip.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// Callers compiled separately reach these methods by their position in the virtual table, so
// reordering them or inserting one in the middle breaks such callers until they are rebuilt.
class IGroupBoxEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetTitleAlign(int placement) = 0;
    virtual int GetTitleAlign() = 0;
    virtual void SetKeepCustomColors(pal::BOOL keep) = 0;
    virtual void SetColorSet(int colorset) = 0;

protected:
    // Protected and not virtual, so deleting a control through its interface pointer does not
    // compile.
    ~IGroupBoxEx() = default;
};

class ICommentCtrl {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetBorderColor(PimColor color) = 0;
    virtual PimColor GetBorderColor() = 0;
    virtual void SetBorderStyle(int style) = 0;
    virtual int GetBorderStyle() = 0;
    virtual void SetTextAlign(int placement) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetIndent(int indent) = 0;
    virtual int GetIndent() = 0;
    virtual void SetMarkMode(int mode) = 0;
    virtual int GetMarkMode() = 0;

protected:
    ~ICommentCtrl() = default;
};

// Event codes of the comment panel.
inline constexpr int CE_COMMENT_CLICKED = 0x72;
inline constexpr int CE_COMMENT_CLOSE = 0x73;

}  // namespace zelcontrol

class QB_EXPORT CGroupBoxEx : public pal::CStatic,
                              public zelcontrol::IZelUnknownImpl<CGroupBoxEx>,
                              public zelcontrol::IGroupBoxEx {
public:
    CGroupBoxEx();
    ~CGroupBoxEx() override;
    // The cast matters because the interface is one of several bases and may lie at another
    // address than the object itself. Once the pointer is void*, it must be cast back to
    // IGroupBoxEx*, not to CGroupBoxEx*.
    void* MainInterface() { return static_cast<zelcontrol::IGroupBoxEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CGroupBoxEx)

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetTitleAlign(int placement) override;
    int GetTitleAlign() override { return m_nTitleAlign; }
    // This setter and SetColorSet only store their value; neither one recolours or repaints the
    // box by itself.
    void SetKeepCustomColors(pal::BOOL keep) override { m_bKeepCustomColors = keep; }
    void SetColorSet(int colorset) override { m_nColorSet = colorset; }

    // Does nothing at this level; a derived class overrides it to do the redrawing.
    virtual void RedrawWindowless() {}
    // Takes the device context and the rectangle from the caller, so drawing is not tied to the
    // box's own window. The rectangle is a copy, and changes to it stay inside the call.
    void Paint(pal::CDC* dc, pal::RECT rc);
    pal::BOOL m_bWindowless = pal::FALSE;

protected:
    void OnPaint() override;

private:
    void ApplyLook();

    PimColor m_crBack;
    PimColor m_crText;
    int m_nTitleAlign = 0;
    int m_nTheme = 2;
    pal::BOOL m_bKeepCustomColors = pal::FALSE;
    int m_nColorSet = 0;
};

class QB_EXPORT CCommentCtrl : public CTrackCtrl<pal::CStatic>,
                               public zelcontrol::IZelUnknownImpl<CCommentCtrl>,
                               public zelcontrol::ICommentCtrl {
public:
    CCommentCtrl();
    ~CCommentCtrl() override;
    void* MainInterface() { return static_cast<zelcontrol::ICommentCtrl*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CCommentCtrl)

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetBorderColor(PimColor color) override;
    PimColor GetBorderColor() override { return m_crBorder; }
    void SetBorderStyle(int style) override;
    int GetBorderStyle() override { return m_nBorderStyle; }
    void SetTextAlign(int placement) override;
    int GetTextAlign() override { return m_nTextAlign; }
    void SetIndent(int indent) override;
    int GetIndent() override { return m_nIndent; }
    void SetMarkMode(int mode) override;
    int GetMarkMode() override { return m_nMarkMode; }

    void OnMouseEnter(int x, int y) override;
    void OnMouseLeave() override;
    // Being virtual, this lets a derived class intercept the panel's events and supply the answer
    // itself.
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    // Returns a reference to the member, so the caller sees later changes to the rectangle and
    // must not keep it beyond the control's life.
    const pal::RECT& MarkRect() const { return m_rcMark; }
    pal::BOOL IsMarkHot() const { return m_bMarkHot; }
    void Paint(pal::CDC* dc);

    void PreSubclassWindow() override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnPaint() override;

private:
    void Redraw();
    void OnClicked();

    PimColor m_crBack;
    PimColor m_crText;
    PimColor m_crBorder;
    int m_nBorderStyle = 1;
    int m_nTextAlign = 1;
    int m_nIndent = 2;
    int m_nMarkMode = 1;
    // Starts as 0, 0, 0, 0, an empty rectangle that contains no point until a real one is stored.
    pal::RECT m_rcMark{};
    pal::BOOL m_bMarkHot = pal::FALSE;
};

QB_EXPORT_C zelcontrol::IGroupBoxEx* zelCreateGroupBox();
QB_EXPORT_C zelcontrol::ICommentCtrl* zelCreateCommentCtrl();
