#pragma once

// Controls of dialogs. CStatic: a line of text (or a word-wrapped block) in the parent's
// font, aligned by its SS_ style. Before painting it asks its parent for colours with
// WM_CTLCOLORSTATIC (which the parent's default handling first reflects to the static itself,
// CWnd::OnChildNotify): the text colour and background mode set on the DC are used and the
// returned brush fills the background (none for a null brush). DefWindowProc(WM_PAINT) with a
// DC handle in wParam paints into that DC, so a derived class can paint its own background
// and let the static draw the text over it.
//
// SS_OWNERDRAW: the static paints nothing itself; it sends WM_DRAWITEM (ODT_STATIC,
// ODA_DRAWENTIRE, the client rectangle) to its parent, whose default handling reflects it to
// the static, where CStatic::DrawItem paints. SS_NOTIFY: a left press sends WM_COMMAND
// STN_CLICKED and a double click STN_DBLCLK to the parent (lParam: the static's handle).

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_SIMPLE = 0x000B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_OWNERDRAW = 0x000D;
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;  // text centred vertically on one line
inline constexpr DWORD SS_SUNKEN = 0x1000;

// Notification codes (high word of WM_COMMAND's wParam).
inline constexpr UINT STN_CLICKED = 0;
inline constexpr UINT STN_DBLCLK = 1;
inline constexpr UINT STN_ENABLE = 2;
inline constexpr UINT STN_DISABLE = 3;

class QB_EXPORT CStatic : public CWnd {
public:
    CStatic() = default;
    ~CStatic() override;
    using CWnd::Create;
    // A child control; `rect` in the parent's client coordinates.
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

    // Paints an SS_OWNERDRAW static (reached through the reflected WM_DRAWITEM).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PaintInto(CDC& dc);
};

}  // namespace pal
