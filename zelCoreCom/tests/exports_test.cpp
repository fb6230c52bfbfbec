// The library exports its entry points by name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// The subject exports hand out one buffer per function: a second call writes its text into the
// buffer that the first call returned, also when the second text is longer.
TEST(Exports, SubjectTextsStayInTheBufferOfTheFirstCall) {
    void* lib = dlopen(ZELCORECOM_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Make = const char* (*)(const char*);
    struct Case {
        const char* name;
        const char* first;
        const char* second;
    };
    const std::string longCode(60, '9');
    const std::string longerCode(100, '8');
    const Case cases[] = {
        {"MakeStkCnsSubject", "1", longCode.c_str()},
        {"MakeStkPortSubject", "1", longCode.c_str()},
        {"MakeStkCnsSubject", longCode.c_str(), longerCode.c_str()},
        {"MakeStkPortSubject", longCode.c_str(), longerCode.c_str()},
    };
    for (const Case& c : cases) {
        const auto make = reinterpret_cast<Make>(dlsym(lib, c.name));
        ASSERT_NE(make, nullptr) << c.name;
        const char* first = make(c.first);
        const char* second = make(c.second);
        EXPECT_EQ(static_cast<const void*>(first), static_cast<const void*>(second))
            << c.name << " with \"" << c.first << "\", then a code of " << std::strlen(c.second)
            << " characters";
    }
    dlclose(lib);
}

}  // namespace
