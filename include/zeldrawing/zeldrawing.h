#pragma once

// zeldrawing: fonts, themed colours, the GDI resource cache, drawing primitives and the draw
// helper, image containers and the trading colour sets.

#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zeldrawing/image.h"
#include "zeldrawing/resource.h"
