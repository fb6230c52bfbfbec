// The library as the engine and other libraries find it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdprte/vdprte.h"
#include "zelapp/zelapp.h"

TEST(ZelappExports, RegistrationIsFoundOnTheLibrarysOwnHandle) {
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&InstallHookMainFrame), &info), 0);
    const std::string library = info.dli_fname;
    ASSERT_NE(library.find("libzelapp.so"), std::string::npos);
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto* registration =
        reinterpret_cast<PFN_RegisterTypeToScriptEngine>(dlsym(handle, "RegisterTypeToScriptEngine"));
    ASSERT_NE(registration, nullptr);
    Dl_info where{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(registration), &where), 0);
    EXPECT_EQ(std::string(where.dli_fname), library);

    // A new engine has asked the library already: a second registration answers -13.
    const HVDPRTE engine = br_RTECreate(0, 0, false);
    ASSERT_NE(engine, 0u);
    EXPECT_EQ(registration(engine, "zelapp"), -13);
    br_RTEseRelease(engine);
    dlclose(handle);

    // The other exports are there to link against.
    std::vector<int> numbers;
    std::vector<std::string> names;
    EXPECT_EQ(zelapp::GetLinkScreenList(4242, numbers, names), 0u);
    EXPECT_FALSE(zelapp::ReadLinkScreenFile(4242, numbers));
    EXPECT_EQ(nmZoom::IsUsableIEZoom(), 0);  // nothing recorded the browser's version
    EXPECT_EQ(RegisterTrCodeHandle(0), 0u);
    EXPECT_EQ(UninstallHookMainFrame(), 0);
    UninstallHookForFrame(1);
}
