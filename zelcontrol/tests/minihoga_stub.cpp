// A stand-in of the utility library's mini order book for the code editor's tests: it records
// the code and the point it was called with.

#include <cstring>

#include "qb/export.h"

namespace {
char g_code[32];
int g_x = -1, g_y = -1, g_calls = 0;
}  // namespace

QB_EXPORT_C void ROLUTIL_SHOW_MINIHOGA(const char* code, int x, int y) {
    std::strncpy(g_code, code != nullptr ? code : "", sizeof g_code - 1);
    g_x = x;
    g_y = y;
    ++g_calls;
}

QB_EXPORT_C int MINIHOGA_STUB_LAST(const char** code, int* x, int* y) {
    *code = g_code;
    *x = g_x;
    *y = g_y;
    return g_calls;
}
