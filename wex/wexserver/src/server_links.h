#pragma once

// The host links of the program.

#include <cstdint>

#include "wexserver/host_link.h"

namespace wexsvr {

// `reconnectMs`, when not 0, is the gap before every reconnection attempt of both connections.
HostLinkFactory ServerHostLinkFactory(std::uint32_t reconnectMs = 0);

}  // namespace wexsvr
