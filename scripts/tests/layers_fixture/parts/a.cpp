/*
 * Gives the 4 from which PartB counts on.
 */
#include "a.h"
int PartA() {
    return 4;
}
