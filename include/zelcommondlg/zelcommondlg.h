#pragma once

// The exports of the dialog library libzelcommondlg.so. Callers that link the library include
// this header; callers that load it by file name look the plain names up with dlsym.

#include "qb/export.h"

// --- library frame and registration ---

// --- order confirmation ---

// --- public dialog and quick trade ---
// Results: 1 OK, 2 Cancel, -1 when the dialog could not be made. While a modal public dialog
// runs the platform's Esc-closes-screen switch is off; it is put back as it was found.
// Hosted window: borrowed for the dialog's life and filling its client area; at the end it is
// closed and deleted when `owns_hosted` is 1 (its first parent then gets message 32498), else
// given back to its first parent. It may send the dialog 15013 (wParam 1 OK, 2 Cancel, 10
// resize to LOWORD x HIWORD of lParam around the centre) and answers 14825 (99 keeps the
// dialog open) when asked before a Cancel.

#include <map>
#include <string>

#include "zelcommondlg/content.h"

namespace pal {
class CWnd;
}

// One "content" item (null text: empty), display mode 0, no parent.
QB_EXPORT_C int InvokePublicDlgEx(int owns_hosted, pal::CWnd* hosted, const char* title, int left, int top,
                                  int right, int bottom, int buttons, const char* content);
// buttons: 0 one button, 1 two, other values none; mode: 0 the "content" item, 1 the list of
// items "1".."N" (N = the "count" item's text), 2 the list with labels, other values no text.
// Keys "ok" and "cancel" caption the buttons ("Confirm" and "Cancel" when absent). Only the
// width and height of the size are used.
QB_EXPORT_C int zelcommondlg_PubDialog2(pal::CWnd* parent, int owns_hosted, pal::CWnd* hosted,
                                        const char* title, int left, int top, int right, int bottom,
                                        int buttons, int mode,
                                        std::map<std::string, zelcommondlg::pdn::CContent> contents);
QB_EXPORT_C int zelcommondlg_PubDialog(int owns_hosted, pal::CWnd* hosted, const char* title, int left,
                                       int top, int right, int bottom, int buttons, int mode,
                                       std::map<std::string, zelcommondlg::pdn::CContent> contents);
// The modeless quick-trade window around `hosted` (owned by it), placed at the owner's
// bottom-left; it frees itself when closed. Nothing happens for an owner that is not a window.
// Returns 8.
QB_EXPORT_C int zelcommondlg_QuickTrade_modelless(pal::HWND owner, pal::CWnd* hosted, const char* title);

// --- message box ---

// --- symbol selection, watch-list groups, stock filter ---

// --- script bindings, report, field editors ---
