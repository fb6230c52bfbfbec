#include "zelManage/zelmng.h"

// Replaced by the console mirror of the trace recorder.
void zelmng_WexLog(const char* /*text*/) {}
