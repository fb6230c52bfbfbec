#pragma once

// What the three financial cells (highlight, summary, shareholders) share: their code editor,
// the most recent history code of a standalone cell, the skinned label and font calls of their
// toolbar rows, the code read from the editor and the host's error box.

#include <string>

#include "pal/types.h"

namespace pal {
class CWnd;
}
namespace zelcontrol {
class IButtonEx;
class IZelCodeEditor;
class ILabelEx;
}  // namespace zelcontrol
class ITrWnd;

inline constexpr pal::UINT kFinCodeEditorId = 2000;
inline constexpr pal::UINT kFinExcelButtonId = 2006;
inline constexpr pal::UINT kFinRefreshButtonId = 2008;
inline constexpr int kFinCodeEditorLayoutWidth = 108;
// The editor's notice of an entered code (high word of wParam 0x659).
inline constexpr pal::UINT kFinCodeEditorNotice = 0x658;
inline constexpr int kFinCodeEditorEntered = 0x659;
// The reply flag of a host error.
inline constexpr unsigned kFinHostError = 0x20000000u;
inline constexpr const char* kFinUnitText = "Unit : Million Baht";
// The style of the highlight and summary cells' toolbar buttons: not tab stops (the shareholders
// cell's buttons are, as every cell button of the shared routine).
inline constexpr pal::DWORD kFinToolButtonStyle = 0x56000000;

// A stock-code editor in the cell (control id 2000, options 2, code and detail sections, code
// field 108 wide). `style` 9 starts it blank, 1 with the most recent code. Null when it cannot
// be made.
zelcontrol::IZelCodeEditor* CreateFinCodeEditor(pal::CWnd* cell, int style);
// Destroys the editor's window and gives the object back; the pointer becomes null.
void ReleaseFinCodeEditor(zelcontrol::IZelCodeEditor*& editor);
pal::CWnd* FinEditorWnd(zelcontrol::IZelCodeEditor* editor);
// The editor's code, blanks trimmed on the right (and on the left with `both_ends`); "" without
// an editor.
std::string FinEditorCode(zelcontrol::IZelCodeEditor* editor, bool both_ends);
// The most recent stock code of the code history; when there is one the tab screen takes it
// (ITrWnd::OnGlobalCode kind 2). "" when there is none.
std::string FinHistoryCode(ITrWnd* host);
// A skinned label (style 0x56000000 plus `style`) with font kind `font`, no border and the text
// alignment; null when it cannot be made.
zelcontrol::ILabelEx* CreateFinLabel(pal::CWnd* parent, pal::UINT id, const char* text, pal::DWORD style,
                                     int font, int align);
// WM_SETFONT with font kind `kind` (redraw); nothing for a missing window.
void SetFinFont(pal::CWnd* wnd, int kind);
// The width of a text in font kind 4 on a DC of the window, as zelGetFontStringSize2 with its
// flag set measures it.
int FinTextWidth(pal::CWnd* wnd, const std::string& text);
// The start of a cell's toolbar row at top `y`, `h` high: a standalone cell's code editor at
// x = 1, 149 wide, then the Refresh button `gap` - 1 further, as wide as its caption plus 8. The
// right edge of what was placed (1 when nothing was).
int PlaceFinToolStart(pal::CWnd* cell, zelcontrol::IZelCodeEditor* editor, bool standalone,
                      zelcontrol::IButtonEx* refresh, int y, int h, int gap);
// Fills the cell's client area with theme colour 0 (its paint handler).
void PaintFinBackground(pal::CWnd* cell);
// The host's error text in a box captioned with the product name.
void ShowFinHostError(pal::CWnd* cell, const char* text);
