#pragma once

// Drawing for scripts: RegisterTypeToScriptEngine gives the script engine the colour value
// type PIMCOLOR, the colour-set, system-colour, adjustment, button-state and mark-type
// constants, the methods of "TColorset" and "TDrawing", and the DeviceContext object (a pen
// and brush wrapper around a device context). Also the pixel/twips conversions at the
// screen's dots per inch (rounding multiply-divide).

#include "qb/export.h"
#include "vdprte/vdprte.h"

// 0, or -13 when zeldrawing's types are registered with this engine already. `module` is not
// used.
QB_EXPORT_C int RegisterTypeToScriptEngine(HVDPRTE engine, const char* module);

QB_EXPORT_C int Pixel2TwipsWidth(int width);
QB_EXPORT_C int Pixel2TwipsHeight(int height);
QB_EXPORT_C int Twips2PixelWidth(int width);
QB_EXPORT_C int Twips2PixelHeight(int height);
