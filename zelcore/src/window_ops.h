#pragma once

// The window operations that screen objects use, on window handles. A handle whose window is
// not a window (CWnd) of this process (another process's window, a window-less message target)
// is left alone: the operations do nothing and the getters answer empty values; only ParentOf
// answers for such windows, from the window directory.

#include <cstddef>
#include <string>

#include "pal/types.h"

namespace zelcore::detail {

bool WindowExists(pal::HWND wnd);
// The nearest ancestor window that has a handle; 0 when none.
pal::HWND ParentOf(pal::HWND wnd);
void HideWindow(pal::HWND wnd);
// The title as CP949 bytes, cut to fewer than `buffer_size` bytes.
std::string WindowText(pal::HWND wnd, std::size_t buffer_size);
void SetWindowText(pal::HWND wnd, const std::string& text);
// Shows a hidden window normally, restores a minimised one, and brings it (and the top-level
// window that holds it) to the front before and after.
void ShowHostWindow(pal::HWND wnd);
// (0, 0, width, height) of the window; empty for a window that is not a widget.
pal::RECT ClientRect(pal::HWND wnd);
// Moves `wnd` over the whole client area of `host` (repainting) and gives it the focus.
void FillClientAndFocus(pal::HWND wnd, pal::HWND host);

}  // namespace zelcore::detail
