#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace wexcli::ftp {

// printf into a string (texts of the logs).
inline std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Fmt(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace wexcli::ftp
