#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pal/registry.h"
#include "qbtest.h"

namespace {

// The library builds its table when it is loaded, so the registry value and the lang
// folder are prepared first and the library is opened afterwards.
TEST(ZelLangLoadTest, ExportsAnswerFromTheTableBuiltAtLoad) {
    const std::string trade = qbtest::MakeInstallRoot() + "/trade";
    const std::string sep = "\xA2\xB4";
    ASSERT_TRUE(
        pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", trade));
    qbtest::WriteFile(trade + "/lang/screenlist.scn", "0" + sep + "KO\r\n32550" + sep + "kw32550\r\n");
    qbtest::WriteFile(trade + "/lang/kw32550.scn", "1" + sep + "\xC7\xD1\xB1\xDB" + sep + "English\r\n");
    qbtest::WriteFile(trade + "/lang/tr0007.scn", "2" + sep + "\xB8\xDE\xB4\xBA" + sep + "Menu\r\n");

    void* lib = dlopen(ZELLANG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto exlc = reinterpret_cast<const char* (*)(const char*)>(dlsym(lib, "EXLC"));
    auto exlc2 = reinterpret_cast<const char* (*)(int, const char*)>(dlsym(lib, "EXLC2"));
    auto zellc = reinterpret_cast<const char* (*)(int, short)>(dlsym(lib, "ZELLC"));
    ASSERT_NE(exlc, nullptr);
    ASSERT_NE(exlc2, nullptr);
    ASSERT_NE(zellc, nullptr);

    const char* text = "Order sent";
    EXPECT_EQ(exlc(text), text);
    EXPECT_EQ(exlc2(12345, text), text);
    EXPECT_EQ(exlc(nullptr), nullptr);

    std::filesystem::remove(trade + "/lang/kw32550.scn");  // already read at load
    EXPECT_STREQ(zellc(32550, 1), "\xC7\xD1\xB1\xDB");     // "KO" selects the first column
    EXPECT_STREQ(zellc(7, 2), "\xB8\xDE\xB4\xBA");
    EXPECT_STREQ(zellc(7, 3), "!00007,3");
    EXPECT_EQ(dlclose(lib), 0);
}

}  // namespace
