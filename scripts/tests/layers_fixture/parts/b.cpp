/*
 * Adds one to PartA's result: 4 + 1 gives 5.
 */
#include "b.h"
#include "a.h"
int PartB() {
    return PartA() + 1;
}
