#pragma once

// The host links of the program.

#include "wexserver/host_link.h"

namespace wexsvr {

HostLinkFactory ServerHostLinkFactory();

}  // namespace wexsvr
