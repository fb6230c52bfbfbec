#include <base/base.h>
#include "mid/mid.h"
int MidValue() { return BaseValue() + 1; }
