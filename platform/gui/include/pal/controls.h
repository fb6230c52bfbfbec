#pragma once

// Controls of dialogs. CStatic: a line of text (or a word-wrapped block) in the parent's
// font, aligned by its SS_ style, on the dialog face colour.

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;  // text centred vertically on one line

class QB_EXPORT CStatic : public CWnd {
public:
    CStatic() = default;
    ~CStatic() override;
    using CWnd::Create;
    // A child control; `rect` in the parent's client coordinates.
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

protected:
    void OnPaint() override;
};

}  // namespace pal
