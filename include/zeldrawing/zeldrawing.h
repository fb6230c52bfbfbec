#pragma once

// zeldrawing: fonts, themed colours, the GDI resource cache, drawing primitives and the draw
// helper, image containers, the trading colour sets and the titled windows.

#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zeldrawing/image.h"
#include "zeldrawing/resource.h"
#include "zeldrawing/titlewnd.h"
