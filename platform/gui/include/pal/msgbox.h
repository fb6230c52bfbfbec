#pragma once

// MessageBox: a modal box with a text, a caption, a button set and an icon, answered with the
// ID of the button that closed it. Texts are CP949 bytes.
//
// A hook (SetMessageBoxHook) takes every box instead of the user while it is installed; its
// answer is MessageBox's result. Tests use it to read and answer boxes.

#include <functional>
#include <string>
#include <string_view>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

// Button sets.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button (the first when none is named or the named one does not exist).
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
// Modality and placement: accepted; every box is modal to the application.
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows the box over `owner` (a window of this process, or 0 for none) and waits until the user
// closes it. `caption` null: "Error", as on Windows. Closing the box without a button answers
// IDCANCEL when the set has Cancel, else IDOK for MB_OK. Returns 0 when no box can be shown
// (no QApplication, or not on the application's thread) and no hook is installed.
QB_EXPORT int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// An optional check box under the message: its text, and its state (in: the initial state; out:
// the state when the box closed, whichever button closed it).
struct MessageBoxCheck {
    std::string text;
    bool checked = false;
};
// MessageBox with a check box (`check` null: none, as MessageBox). With no box shown the state
// stays as it was.
QB_EXPORT int MessageBox(HWND owner, const char* text, const char* caption, UINT type,
                         MessageBoxCheck* check);

// Receives (owner, text, caption, type) of every box and answers it in place of the user.
using MessageBoxHook =
    std::function<int(HWND owner, std::string_view text, std::string_view caption, UINT type)>;
// Installs `hook` (empty: boxes are shown again) and returns the previous one.
QB_EXPORT MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The same for boxes that may carry a check box: the hook also receives the check box (null when
// the box has none) and may set its final state. While installed it takes every box in place of
// the plain hook.
using MessageBoxCheckHook = std::function<int(HWND owner, std::string_view text, std::string_view caption,
                                              UINT type, MessageBoxCheck* check)>;
QB_EXPORT MessageBoxCheckHook SetMessageBoxCheckHook(MessageBoxCheckHook hook);

}  // namespace pal
