#pragma once

// "MMF_UICONTENT": the bytes of the screen table file, shared by every process of the session
// as the first process that loaded the table read them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pal/shared_memory.h"
#include "pal/types.h"

namespace zelcore::detail {

// Our header in front of the file's bytes: later openers learn the size from it. A mapping
// is created, filled and attached only under the named lock kUiContentLockName, so an
// opener never sees it half filled.
struct UiContentMappingHeader {
    std::uint32_t ready;  // 1 once the bytes are complete
    std::uint32_t reserved;
    std::uint64_t size;  // bytes of the file behind the header
};
static_assert(sizeof(UiContentMappingHeader) == 16);

inline constexpr const char* kUiContentMappingName = "MMF_UICONTENT";
inline constexpr const char* kUiContentLockName = "MMF_UICONTENT_INIT";

struct ContentMapping {
    pal::SharedMemory shm;
    const pal::BYTE* data = nullptr;  // the file's bytes
    std::size_t size = 0;
};

enum class MappingResult { Ok, NoFile, Failed };

// Attaches to the mapping, or creates it from the file at `path` when no process holds it.
MappingResult OpenUiContentMapping(const std::string& path, ContentMapping& out);

}  // namespace zelcore::detail
