#include "detail.h"
#include "loner/loner.h"
int LonerValue() { return kLonerDetail; }
