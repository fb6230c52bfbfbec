/*
 * Reads the connection wait in milliseconds from wex2k.ini in the install folder that the registry
 * names, and gives the default when no folder is set.
 */
#include "wexserver/connection_wait.h"

#include <string>

#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "wexserver/restart.h"

namespace wexsvr {

std::uint32_t ConnectionWaitTimeoutMs() {
    const auto folder = pal::Registry::GetString(pal::HKEY_CURRENT_USER, TRADE_KEY, INSTALL_PATH_VALUE);
    if (!folder || folder->empty()) return CONNECT_TIMEOUT_DEFAULT_MS;
    const std::string ini = pal::NativePath(*folder) + "/wex2k.ini";
    const auto value = static_cast<int>(pal::Profile::GetInt(
        "MAIN", "CONNECT_TIMEOUT", static_cast<int>(CONNECT_TIMEOUT_DEFAULT_MS), ini.c_str()));
    // A negative setting takes the default too, but 0 is passed on as 0.
    return value < 0 ? CONNECT_TIMEOUT_DEFAULT_MS : static_cast<std::uint32_t>(value);
}

}  // namespace wexsvr
