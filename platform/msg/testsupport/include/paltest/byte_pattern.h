#pragma once

// Bytes for stream tests: `size` bytes that differ with `seed` and do not repeat within 251, so
// that a lost, doubled or reordered stretch shows in a comparison.

#include <cstddef>
#include <string>

namespace paltest {

inline std::string BytePattern(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) % 251);
    return s;
}

}  // namespace paltest
