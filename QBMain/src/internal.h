#pragma once

// Names the sources of the main program share among themselves.

#include <map>
#include <mutex>
#include <string>

#include "pal/text.h"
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

// A text written in the sources in UTF-8, in the code page that the program draws and shows
// its texts in (CP949). The converted texts live as long as the process.
inline const char* Cp949(const char* utf8) {
    static std::mutex lock;
    static std::map<std::string, std::string, std::less<>> texts;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = texts.find(std::string_view(utf8));
    if (it == texts.end()) it = texts.emplace(utf8, pal::ToCp949(utf8)).first;
    return it->second.c_str();
}

}  // namespace qbmain
