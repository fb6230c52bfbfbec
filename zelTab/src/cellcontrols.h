#pragma once

// The skinned button and label that cells create over their area.

#include "pal/types.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/labelex.h"

namespace pal {
class CWnd;
}

// A skinned push button (style 0x56010000 unless given, font kind 4, the tooltip and icon when
// given); false and *out null when it cannot be made. The caller gives it back with
// ReleaseCellControl.
bool CreateCellButton(zelcontrol::IButtonEx** out, pal::CWnd* parent, pal::UINT id, pal::RECT rc,
                      const char* text, const char* tooltip, int icon, pal::DWORD style = 0x56010000);
// A skinned label (style 0x50000200 plus `style`, font kind 4, back colour role 17, no border).
bool CreateCellLabelEx(zelcontrol::ILabelEx** out, pal::CWnd* parent, pal::UINT id, pal::RECT rc,
                       const char* text, pal::DWORD style);
// Destroys the control's window and gives the object back; the pointer becomes null.
void ReleaseCellControl(zelcontrol::IButtonEx*& button);
void ReleaseCellControl(zelcontrol::ILabelEx*& label);
