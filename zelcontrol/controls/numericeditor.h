#pragma once

// The window both order editors are built as (the price editor, the volume editor): a frame
// around one numeric field with one or two spin buttons and a button that opens the editor's
// selection popup. It owns those children, their layout, colours, enabling and focus, the Tab
// path and the field's events to the parent (WM_USER+2001; 126 / 127 with WM_USER+2002); the
// editor adds what it steps by, what its button opens and the style of its button.
//
// Spin styles: 0 none, 1 vertical, 2 horizontal, 3 two vertical (one each side), 4 vertical
// on the left and horizontal on the right.

#include <memory>
#include <string>

#include "numeditfield.h"
#include "pal/wnd.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

class CButtonEx;
class CSpinButtonEx;

namespace zelcontrol {

class QB_EXPORT NumericEditorFrame : public pal::CWnd, public NumericFieldOwner {
public:
    // The editor's destructor destroys the window while the whole object still exists.
    ~NumericEditorFrame() override;
    using pal::CWnd::Create;

    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    virtual pal::LRESULT SendCtrlEvent2(pal::WPARAM wParam, pal::LPARAM lParam);

    // Steps the field's value once up or down (nothing while it is read-only).
    void Step(bool up);
    // One step up or down with its events, as the spin buttons and the arrow keys make it: 103 /
    // 104 first (a non-zero answer vetoes the step), then the step, then 142 / 143.
    void StepWithEvents(bool up, pal::LPARAM lParam);
    // Re-applies the field's frame (position unchanged).
    void RefreshEditFrame();

    CSpinButtonEx* Spin() { return m_spin.get(); }
    CSpinButtonEx* SecondSpin() { return m_spin2.get(); }

protected:
    NumericEditorFrame();

    // The editor's own parts.
    virtual void SetEditorStyle(int style) = 0;  // sets the button's look, then lays out again
    virtual bool ButtonShown() const = 0;        // the popup button takes room at the right
    // The field's plain text one step up or down; false: no step.
    virtual bool SteppedText(std::string& text, bool up) = 0;
    virtual void OnButtonClicked() = 0;  // after the parent let the click through (102)
    virtual bool PopupOpen() const = 0;  // the editor's selection popup is open
    virtual void PrepareField() {}       // after the field and its mask are made
    virtual pal::COLORREF DisabledFieldColor() const = 0;
    virtual int EnterTraceCode(bool full) const = 0;  // the user trace code of Enter / field full

    // Common operations of both editors' interfaces.
    void ApplySpinStyle(int style);
    void ApplyTextAlign(int align);
    void ApplyBackColor(PimColor color);
    void ApplyEditBackColor(PimColor color);
    void ApplyForeColor(PimColor color);
    void ApplyFrameStyle(int style);
    void EnableParts(pal::BOOL enable);
    void EnableEditor(pal::BOOL enable);  // the parts and the editor's own window
    void FocusPart(bool to_edit);         // the field, or the button when it is shown
    void Event(int code, pal::LPARAM lParam);
    void Redraw();
    void Layout();

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    std::unique_ptr<CButtonEx> m_button;
    std::unique_ptr<CSpinButtonEx> m_spin;
    std::unique_ptr<CSpinButtonEx> m_spin2;
    pal::HFONT m_hFont = nullptr;
    PimColor m_crBack;
    PimColor m_crEditBack;
    PimColor m_crText;
    int m_nSpinStyle = 1;
    int m_nEditorStyle = 0;
    int m_nAlign = 2;
    int m_nFrameStyle = 1;
    int m_bTabToButton = 1;

private:
    bool CreateSpin();
    bool CreateSecondSpin();
    pal::LRESULT OnFieldEvent(int code, pal::LPARAM lParam);
    void FocusEvent(bool came, pal::LPARAM other);

    bool m_bFocusInside = false;
    int m_nTheme = 2;
};

}  // namespace zelcontrol
