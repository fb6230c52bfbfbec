/*
 * Builds on the base value: 1 + 1 gives 2.
 */
#include "mid/mid.h"
#include <base/base.h>
int MidValue() {
    return BaseValue() + 1;
}
