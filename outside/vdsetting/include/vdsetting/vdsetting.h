#pragma once

// vdSetting, the main frame's settings library: the life of the settings, the windows the
// frame registers, the frame's context menu, and the screens kept for the next start.

#include <vector>

#include "pal/controls/menu.h"
#include "pal/types.h"
#include "qb/export.h"

QB_EXPORT void vds_Init();
QB_EXPORT void vds_End();
QB_EXPORT void vds_Shutdown();
// The frame registers itself (kind 1157) and its MDI client (kind 64).
QB_EXPORT void vds_RegisterWindow(pal::HWND wnd, int flag, int kind);
QB_EXPORT void vds_Layout(int what);
// Shows the frame's menu (SetFrameMenu) at the point (the cursor for 0, 0); the chosen
// command goes to the frame as WM_COMMAND.
QB_EXPORT void vds_ContextMenu(pal::HWND frame, int x, int y);
// After the frame is first shown: with the last-screen mode on, the screens saved at the last
// close are opened again (message 1902 to the frame for each).
QB_EXPORT void vds_PostCreate(pal::HWND frame);
QB_EXPORT void vds_OnClose(int what);
// The frame-menu commands served here (the frame hands them on): "User Information" (7238) and
// "Preferences" (7202) run their dialogs over the frame; "Wallpapers" (7918), "Save File"
// (7883), "From File" (7884) and "Restore setting" (8502) tell the user, and the log, that this
// installation does not offer them; "Save server" (7879) uploads the user's settings and "From
// Server" (7880), once the user agrees, downloads them in place of the "User" folder, each with
// its progress box and the result told to the user; false for a command not served.
QB_EXPORT bool vds_OnCommand(pal::HWND frame, int command);
// Writes the screen numbers of the open screens to "User/laststate.ini" of the program folder;
// nothing once the settings came down from the server in this session.
QB_EXPORT void vds_SaveLastState(int what);

namespace vdsetting {
QB_EXPORT std::vector<int> SavedScreens();
QB_EXPORT pal::HWND RegisteredWindow(int kind);
QB_EXPORT bool IsInitialised();
// The menu the frame's context menu shows.
QB_EXPORT void SetFrameMenu(pal::HMENU menu);
// Whether the user's settings came down from the server in this session ("From Server"): they
// are used from the next start, and the close of this session must not write its own over
// them (the screens kept for the next start, the upload at the sign-off).
QB_EXPORT bool SettingsDownloaded();
QB_EXPORT void MarkSettingsDownloaded();
}  // namespace vdsetting
