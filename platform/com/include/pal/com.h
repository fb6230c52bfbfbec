#pragma once

// The COM layer of the platform (namespace pal, helpers in pal::com).

#include "pal/com/activation.h"
#include "pal/com/bstr.h"
#include "pal/com/class_registry.h"
#include "pal/com/connection.h"
#include "pal/com/guid.h"
#include "pal/com/hresult.h"
#include "pal/com/marshal.h"
#include "pal/com/unknown.h"
#include "pal/com/variant.h"
