#pragma once

// Trimming of texts read from files and the registry (internal to zodori).

#include <string>

namespace zodori_detail {

// The text without leading and trailing blanks, tabs and line ends.
inline std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace zodori_detail
