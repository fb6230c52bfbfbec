#pragma once

// The window messages zelManage uses, behind one small interface: finding the log console
// by its title and sending it a WM_COPYDATA record with a time-out, posting the
// preference-changed notice to the main window, and the child-window test of the trace.
// The process's channel goes through pal_msg; tests give the recorder and the preference
// object a channel of their own.

#include <cstddef>
#include <span>
#include <string_view>

#include "pal/types.h"

namespace zelmng {

class WindowChannel {
public:
    virtual ~WindowChannel() = default;
    // 0 when no top-level window carries the title.
    virtual pal::HWND FindWindow(std::string_view title) = 0;
    // WM_COPYDATA sent to another process's window; false when it was not handled within
    // the time-out.
    virtual bool SendCopyData(pal::HWND window, pal::ULONG_PTR data_id, std::span<const std::byte> data,
                              pal::DWORD timeout_ms) = 0;
    virtual bool PostMessage(pal::HWND window, pal::UINT message, pal::WPARAM wparam, pal::LPARAM lparam) = 0;
    // Main window of the calling thread's application; 0 when none.
    virtual pal::HWND GetMainWindow() = 0;
    // True when `window` is a descendant of `parent`.
    virtual bool IsChild(pal::HWND parent, pal::HWND window) = 0;
};

// The channel of the process.
WindowChannel& ProcessWindowChannel();

}  // namespace zelmng
