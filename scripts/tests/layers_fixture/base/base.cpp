/*
 * Supplies the 1 at the bottom of the chain that MidValue builds on.
 */
#include "base/base.h"
int BaseValue() {
    return 1;
}
