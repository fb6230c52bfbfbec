#pragma once

// Constant field lists: records of a 32-bit count followed by that many pairs of 32-bit
// (offset, length) that name fields of a block (the secret fields of a request, for one).
//
// A record that crosses into another library keeps a 32-bit field for such a list. Addresses do
// not fit there on a 64-bit build, so the list is entered in a process-local table once and the
// record carries its handle. Handles are never 0, stay valid until the process ends and mean
// nothing in another process.

#include <cstdint>
#include <span>

#include "qb/export.h"

namespace pal {

using FieldListHandle = std::uint32_t;

struct FieldSpan {
    std::int32_t offset;
    std::int32_t length;
};

// Enters a list that lives as long as the process (a constant of a library) and returns its
// handle; the same address gives the same handle. 0 for null or a count below 0.
QB_EXPORT FieldListHandle RegisterFieldList(const std::int32_t* list);

// The list of a handle, or null when this process never gave out that handle.
QB_EXPORT const std::int32_t* FieldListFromHandle(FieldListHandle handle);

// The pairs of a list, as spans over it; empty for null.
QB_EXPORT std::span<const FieldSpan> FieldListSpans(const std::int32_t* list);

}  // namespace pal
