#pragma once

// Names the sources of the main program share among themselves.

#include <string>

#include "pal/types.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace qbmain {

inline constexpr ZELLOG_TAG kLog{"Pim", -1, nullptr};

// The reply and publication messages of the request API.
inline constexpr pal::UINT kWmWexRp = 2025;
inline constexpr pal::UINT kWmWexPb = 2031;

// The registry key of the user's options.
inline std::string OptionsKey() {
    return std::string(zelGetRegistryRoot(1)) + "\\OPTIONS";
}

}  // namespace qbmain
