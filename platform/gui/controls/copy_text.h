#pragma once

// Copying an item's text into a caller's buffer (internal to the list and tree controls).

#include <algorithm>
#include <cstring>
#include <string>

namespace pal {

// Copies as much of `text` as fits into `buffer` of `size` bytes, always terminated; does
// nothing without a buffer.
inline void CopyText(const std::string& text, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace pal
