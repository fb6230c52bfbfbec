// The library exports its entry points by name.

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(Exports, EveryEntryPointIsExportedByName) {
    void* lib = dlopen(ZELCORECOM_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"_ZN10zelCoreCom12GetICoreCommEPKc", "Get_IStockOrder", "zel_GetICommWnd", "zelCoreCom_IServerAuto",
          "_ZN10zelCoreCom12GetISiseCommEPKc", "MakeStkCnsSubject", "MakeStkPortSubject",
          "ConvertStockContract", "Get_IStockContManager", "zel_GetICalcMgr"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

}  // namespace
