#pragma once

// wbScreenManager, the screen manager of the main frame: opens screens by number in MDI frames
// of the main frame's client (through the facility of the screen framework), activates an open
// one, closes them, and links screens by key.

#include <string>
#include <vector>

#include "pal/controls/mdiframe.h"
#include "qb/export.h"

namespace wbscreenmgr {

class IScreenManager {
public:
    virtual ~IScreenManager() = default;
    virtual void Start() = 0;
    // Opens screen `screen` (0 opens nothing): an open frame of that number is activated unless
    // `new_instance`; otherwise a new frame titled "[%04d] <title>" hosts it. With `apply` 1
    // the new screen reads the global codes once started. Always 0.
    virtual int OpenScreen(pal::HWND sender, int screen, int apply, int new_instance) = 0;
    virtual void CloseAll() = 0;
    virtual void End() = 0;
    // (8, 0) connection lost; (6, 1) reconnected; (7, 0) not reconnected; others are kept.
    virtual void OnEvent(pal::WPARAM wParam, pal::LPARAM lParam) = 0;
    // Tells every frame's screen that fonts or colours changed (screen command 18).
    virtual void OnPreferenceChanged(pal::WPARAM wParam, pal::LPARAM lParam) = 0;
    // Makes the screen of that key the active one and has the others read the global codes.
    virtual void KeyLink(const char* screen_key, const char* scope) = 0;

    // Ours, for the frame and tests: the screen numbers of the open frames in opening order,
    // the events seen, and whether the connection is known lost.
    virtual std::vector<int> OpenScreens() = 0;
    virtual std::vector<std::pair<pal::WPARAM, pal::LPARAM>> Events() = 0;
    virtual bool IsStarted() = 0;
};

}  // namespace wbscreenmgr

// One manager per main frame; the caller deletes it after End.
QB_EXPORT wbscreenmgr::IScreenManager* screenmanage_create_instance(pal::CMDIFrameWnd* main_frame);
