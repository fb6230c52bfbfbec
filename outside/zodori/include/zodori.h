#pragma once

// The outside platform data library: a plain in-process store.

#include <cstdint>

#include "qb/export.h"

// The main frame's switch that lets the Esc key close the active screen: 1 at start. Callers
// turn it off around their own modal loops (popups, dialogs) and restore it afterwards.
QB_EXPORT_C void vdd_SetESCKeyEnable(int enable);
QB_EXPORT_C int vdd_GetESCKeyEnable();

// The frame window that the next publication of a screen's global code passes over (the
// frame of the screen that publishes it); 0 for none.
QB_EXPORT_C void vdd_SetGlobalSkipHwnd(std::uint32_t frame);
QB_EXPORT_C std::uint32_t vdd_GetGlobalSkipHwnd();
