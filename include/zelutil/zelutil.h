#pragma once

// Everything zelutil exports.

#include "zelutil/coreutil.h"
#include "zelutil/helpers.h"
#include "zelutil/stringvalues.h"
#include "zelutil/syspath.h"
#include "zelutil/waveplayer.h"
#include "zelutil/zellog.h"
