// The time-out of a host link's connection wait, from the installation's "wex2k.ini".

#include <gtest/gtest.h>

#include <string>

#include "pal/registry.h"
#include "qbtest.h"
#include "wexserver/connection_wait.h"
#include "wexserver/restart.h"

namespace {

using namespace wexsvr;

TEST(ConnectionWait, TimeOutComesFromTheInstallationsSetting) {
    struct Case {
        const char* name;
        bool path;        // the install folder is named in the registry
        const char* ini;  // contents of wex2k.ini there, nullptr for no file
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"no install folder", false, nullptr, 3000},
        {"no file", true, nullptr, 3000},
        {"no key", true, "[MAIN]\nOTHER=5\n", 3000},
        {"the key", true, "[MAIN]\nCONNECT_TIMEOUT=1000\n", 1000},
        {"names in another case", true, "[main]\nconnect_timeout = 7500\n", 7500},
        {"another section", true, "[SUB]\nCONNECT_TIMEOUT=1000\n", 3000},
        {"negative", true, "[MAIN]\nCONNECT_TIMEOUT=-5\n", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::ResetRegistry();
        const std::string dir =
            qbtest::MakeTempSubdir(qbtest::PerTest("install" + std::to_string(&c - cases)));
        if (c.path) pal::Registry::SetString(pal::HKEY_CURRENT_USER, TRADE_KEY, INSTALL_PATH_VALUE, dir);
        if (c.ini != nullptr) qbtest::WriteFile(dir + "/wex2k.ini", c.ini);
        EXPECT_EQ(ConnectionWaitTimeoutMs(), c.expected);
    }
    qbtest::ResetRegistry();
}

}  // namespace
