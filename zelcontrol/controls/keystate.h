#pragma once

// Whether Shift is held down at the time of the message being handled.

#include "pal/keys.h"

inline bool ShiftDown() {
    return pal::GetKeyState(pal::VK_SHIFT) < 0;
}
