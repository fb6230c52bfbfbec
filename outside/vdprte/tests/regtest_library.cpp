// A library with script functions, as the system's libraries are: its RegisterTypeToScriptEngine
// registers an empty type with one method, and records how it was called.

#include <string>

#include "vdprte/vdprte.h"

namespace {

int g_calls = 0;
HVDPRTE g_last_engine = 0;
std::string g_last_module;

int Twice(int value, void* /*object*/) {
    return 2 * value;
}

void* Partner(void* /*object*/) {
    return nullptr;
}

}  // namespace

QB_EXPORT_C int RegisterTypeToScriptEngine(HVDPRTE engine, const char* module) {
    ++g_calls;
    g_last_engine = engine;
    g_last_module = module ? module : "";
    const int r = br_RTEseRegisterObjectType(engine, REGTEST_TYPE, 0, 0, 4);
    if (r == -13) return r;
    br_RTEseRegisterObjectMethod(engine, REGTEST_TYPE, "int Twice(int value)", vdprte::FunctionPtr(&Twice),
                                 3);
    // A type that another library registers (the walk's later library, or none).
    br_RTEseRegisterObjectMethod(engine, REGTEST_TYPE, REGTEST_PARTNER "@ Partner()",
                                 vdprte::FunctionPtr(&Partner), 3);
    return 0;
}

QB_EXPORT_C int RegTestCalls() {
    return g_calls;
}
QB_EXPORT_C HVDPRTE RegTestLastEngine() {
    return g_last_engine;
}
QB_EXPORT_C const char* RegTestLastModule() {
    return g_last_module.c_str();
}
