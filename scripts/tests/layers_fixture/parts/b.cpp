#include "a.h"
#include "b.h"
int PartB() { return PartA() + 1; }
