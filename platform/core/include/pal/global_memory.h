#pragma once

// Global memory blocks (GlobalAlloc and friends): movable blocks handed over by handle, as the
// clipboard and packed device-independent bitmaps pass them. A handle stays valid until
// GlobalFree; GlobalLock gives the block's bytes (the same address for the block's whole life)
// and counts locks, GlobalUnlock counts them down. Thread-safe.

#include <cstddef>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null when the block cannot be made. Without GMEM_ZEROINIT the bytes are unspecified.
QB_EXPORT HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Null for an unknown handle.
QB_EXPORT void* GlobalLock(HGLOBAL block);
// TRUE while the block stays locked.
QB_EXPORT BOOL GlobalUnlock(HGLOBAL block);
// Null on success, the handle when it is unknown.
QB_EXPORT HGLOBAL GlobalFree(HGLOBAL block);
// 0 for an unknown handle.
QB_EXPORT std::size_t GlobalSize(HGLOBAL block);

}  // namespace pal
