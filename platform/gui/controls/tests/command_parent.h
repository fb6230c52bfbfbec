#pragma once

// A parent window that logs the WM_COMMAND notifications its children send.

#include <vector>

#include "pal/message.h"
#include "paltest/guitest.h"

namespace paltest {

class CommandParent : public HostWindow {
public:
    std::vector<pal::WPARAM> commands;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_COMMAND) commands.push_back(wParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

}  // namespace paltest
