#pragma once

// CButton: a push button (BS_PUSHBUTTON, or BS_DEFPUSHBUTTON with the heavier frame of a
// dialog's default button) in its parent's font. A click (press and release of the left button
// over it, or Space pressed and released while it has the focus) sends WM_COMMAND with
// BN_CLICKED and the control id to the parent, as the standard control does. Only the
// push-button, check-box, radio-button and group-box styles are drawn by the button itself.
//
// Check boxes and radio buttons paint their box or circle at the left with the text after it
// (grey when disabled); a group box paints an etched frame with its title in the top edge on the
// dialog face colour and lets the pointer through (HTTRANSPARENT) to the controls it frames.
// Windows paint opaquely here: make a group box after the controls it frames, so that they lie
// above it (new children go below their siblings).
//
// BS_OWNERDRAW: the button paints nothing itself; it sends WM_DRAWITEM (ODT_BUTTON,
// ODA_DRAWENTIRE, state ODS_SELECTED while pressed, ODS_FOCUS, ODS_DISABLED) to its parent,
// whose default handling reflects it to the button's DrawItem.
//
// Reflected notifications arrive at the button's own WindowProc as numbers of their own:
// its BN_CLICKED as WM_REFLECT_COMMAND (0xBD11, the parent still gets the WM_COMMAND) and the
// parent's colour request as WM_REFLECT_CTLCOLOR (0xBC19; a non-zero answer is the brush the
// parent returns).
//
// The BM_ messages keep a check state (for every type; the automatic check-box types flip it
// on a click), the pushed state and the style's type.

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr UINT BN_CLICKED = 0;

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;  // BST_ value
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;  // pushed flag
inline constexpr UINT BM_SETSTYLE = 0x00F4;  // style, redraw flag
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WPARAM BST_INDETERMINATE = 2;
inline constexpr LRESULT BST_PUSHED = 4;
inline constexpr LRESULT BST_FOCUS = 8;

// Dialog codes of WM_GETDLGCODE.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Reflected notifications as a control gets them (0xBC00 + the parent's message).
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;
inline constexpr UINT WM_REFLECT_COMMAND = WM_REFLECT_BASE + 0x0111;   // 0xBD11
inline constexpr UINT WM_REFLECT_CTLCOLOR = WM_REFLECT_BASE + 0x0019;  // 0xBC19

class QB_EXPORT CButton : public CWnd {
public:
    CButton() = default;
    ~CButton() override;
    using CWnd::Create;
    // A child control; `rect` in the parent's client coordinates.
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Paints a BS_OWNERDRAW button (reached through the reflected WM_DRAWITEM).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(pushed)); }
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(CDC& dc);
    void Clicked();
    void SetPressed(bool pressed);

    bool pressed_ = false;
    bool space_down_ = false;
    WPARAM check_ = BST_UNCHECKED;
};

}  // namespace pal
