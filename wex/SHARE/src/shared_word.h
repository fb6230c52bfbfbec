#pragma once

// Atomic access to the 32-bit words of the shared mappings (internal to wexshare).

#include <atomic>
#include <cstdint>

namespace wexshare {

// A field of a mapping that other processes change too.
inline std::atomic_ref<std::int32_t> Word(std::int32_t& field) {
    return std::atomic_ref<std::int32_t>(field);
}

}  // namespace wexshare
