#pragma once

// Text without its leading and trailing blanks: Trim drops spaces, tabs and line ends,
// TrimBlanks vertical tabs as well, TrimSpaces spaces only.

#include <algorithm>
#include <string>

inline std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

inline std::string TrimBlanks(std::string s) {
    const char* blanks = " \t\v\n\r";
    s.erase(0, std::min(s.size(), s.find_first_not_of(blanks)));
    const std::size_t end = s.find_last_not_of(blanks);
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

inline std::string TrimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
