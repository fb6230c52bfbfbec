#pragma once

// zelapp: the busy-frame and main-frame key hooks, the application's script types for
// builder-made screens, and the linked-screen lists of the user's ".ltf" files.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

using HVDPRTE = std::uint32_t;

// ---- frame hooks ------------------------------------------------------------------------------
// While a frame is registered (as often as it was registered, until it was removed as often),
// keys to the frame or its children are swallowed and the mouse over them shows the wait cursor
// and does nothing. Always 1.
QB_EXPORT int InstallHookForFrame(pal::HWND frame);
// Removes the first registration of the frame; nothing when it has none.
QB_EXPORT void UninstallHookForFrame(pal::HWND frame);
// The main frame's hook: the numeric keypad's '+' moves the focus to the window of
// RegisterTrCodeHandle, from anywhere in the thread (and is swallowed even without one).
// Always 1; a second call installs nothing more.
QB_EXPORT int InstallHookMainFrame();
// 0 when no hook was installed, else the result of removing it.
QB_EXPORT int UninstallHookMainFrame();
// The focus target of the keypad '+' (0 clears it); returns the window.
QB_EXPORT pal::HWND RegisterTrCodeHandle(pal::HWND window);

// ---- script types -----------------------------------------------------------------------------
// Adds the application's methods and constants to the engine's types TPortMgr, TCodeMgr,
// TOrder, TZelapp and TIO: 0, or -13 when the engine has them already (then nothing is added).
// Several libraries export this name: it is found with dlsym on this library's handle.
QB_EXPORT_C int RegisterTypeToScriptEngine(HVDPRTE engine, const char* module);

namespace zelapp {

// ---- linked screens ---------------------------------------------------------------------------
// The user's link file of a screen: "<user folder>/<screen, at least four digits>.ltf", found
// without regard to case. One number a line: each line is trimmed of " \t\v\n\r"; empty lines
// and lines beginning with "/" are skipped; otherwise the line's leading decimal number counts
// when it is not negative. `numbers` is emptied first; false when the file cannot be opened.
QB_EXPORT bool ReadLinkScreenFile(int screen, std::vector<int>& numbers);
// The linked screens of a screen: their numbers (emptied first) and their names from the
// facility's screen table ("" when unknown), appended to `names`. The count of `numbers`.
QB_EXPORT unsigned int GetLinkScreenList(int screen, std::vector<int>& numbers,
                                         std::vector<std::string>& names);

}  // namespace zelapp

namespace nmZoom {
// 1 when the browser engine recorded in the machine store ("Software\Microsoft\Internet
// Explorer", value "Version") has a leading version number of 7 or more; 0 otherwise, and
// while no installation step has recorded one.
QB_EXPORT int IsUsableIEZoom();
}  // namespace nmZoom
