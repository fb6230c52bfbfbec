#pragma once

// CButton: a push button (BS_PUSHBUTTON, or BS_DEFPUSHBUTTON with the heavier frame of a
// dialog's default button) in its parent's font. A click (press and release of the left button
// over it) sends WM_COMMAND with BN_CLICKED and the control id to the parent, as the standard
// control does. Only the push-button styles are drawn.

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr UINT BN_CLICKED = 0;

class QB_EXPORT CButton : public CWnd {
public:
    CButton() = default;
    ~CButton() override;
    using CWnd::Create;
    // A child control; `rect` in the parent's client coordinates.
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    bool pressed_ = false;
};

}  // namespace pal
