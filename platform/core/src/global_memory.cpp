// Global memory blocks.

#include "pal/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "pal/thread_annotations.h"

namespace pal {
namespace {

// `size` is what the caller asked for, so it stays 0 for an empty block that really owns one byte.
struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    int locks = 0;
};

// Handles are map keys, not addresses: 0x10, 0x20 and so on. Keys are not handed out again after a
// free, so a stale handle finds nothing, and starting above zero keeps null from naming a block.
struct BlockTable {
    pal::Mutex mutex;
    std::map<std::uintptr_t, Block> blocks PAL_GUARDED_BY(mutex);
    std::uintptr_t next PAL_GUARDED_BY(mutex) = 0x10;
};

BlockTable& table() {
    static BlockTable t;
    return t;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    Block block;
    // At least one byte, so that every block has an address.
    block.bytes.reset(new (std::nothrow) unsigned char[bytes > 0 ? bytes : 1]);
    if (!block.bytes) return nullptr;
    if (flags & GMEM_ZEROINIT) std::memset(block.bytes.get(), 0, bytes > 0 ? bytes : 1);
    block.size = bytes;
    pal::MutexLock lock(table().mutex);
    const std::uintptr_t key = table().next;
    table().next += 0x10;
    table().blocks.emplace(key, std::move(block));
    return reinterpret_cast<HGLOBAL>(key);
}

// The bytes have their own allocation, so the pointer survives changes to the map and ends with
// GlobalFree.
void* GlobalLock(HGLOBAL block) {
    pal::MutexLock lock(table().mutex);
    auto it = table().blocks.find(reinterpret_cast<std::uintptr_t>(block));
    if (it == table().blocks.end()) return nullptr;
    ++it->second.locks;
    return it->second.bytes.get();
}

// TRUE means still locked: after two locks, the first unlock gives TRUE and the second FALSE. An
// unknown or unlocked block also gives FALSE.
BOOL GlobalUnlock(HGLOBAL block) {
    pal::MutexLock lock(table().mutex);
    auto it = table().blocks.find(reinterpret_cast<std::uintptr_t>(block));
    if (it == table().blocks.end() || it->second.locks == 0) return FALSE;
    return --it->second.locks > 0 ? TRUE : FALSE;
}

// Null signals success; an unknown handle is returned unchanged.
HGLOBAL GlobalFree(HGLOBAL block) {
    pal::MutexLock lock(table().mutex);
    return table().blocks.erase(reinterpret_cast<std::uintptr_t>(block)) > 0 ? nullptr : block;
}

std::size_t GlobalSize(HGLOBAL block) {
    pal::MutexLock lock(table().mutex);
    auto it = table().blocks.find(reinterpret_cast<std::uintptr_t>(block));
    return it != table().blocks.end() ? it->second.size : 0;
}

}  // namespace pal
