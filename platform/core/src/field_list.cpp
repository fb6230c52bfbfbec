// The process-local table of constant field lists.

#include "pal/field_list.h"

#include <vector>

#include "pal/thread_annotations.h"

namespace pal {

namespace {

// Handles are an index into the table with a tag in the high bits, so that a stray value in a
// record (zero bytes, a text) is not taken for a list.
constexpr FieldListHandle kTag = 0x4C460000u;  // "FL"
constexpr FieldListHandle kIndexMask = 0x0000FFFFu;

struct Table {
    pal::Mutex lock;
    std::vector<const std::int32_t*> lists PAL_GUARDED_BY(lock);
};

Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

FieldListHandle RegisterFieldList(const std::int32_t* list) {
    if (list == nullptr || list[0] < 0) return 0;
    Table& t = TheTable();
    pal::MutexLock guard(t.lock);
    for (std::size_t i = 0; i < t.lists.size(); ++i)
        if (t.lists[i] == list) return kTag | static_cast<FieldListHandle>(i + 1);
    if (t.lists.size() >= kIndexMask) return 0;
    t.lists.push_back(list);
    return kTag | static_cast<FieldListHandle>(t.lists.size());
}

const std::int32_t* FieldListFromHandle(FieldListHandle handle) {
    if ((handle & ~kIndexMask) != kTag) return nullptr;
    const std::size_t index = handle & kIndexMask;
    Table& t = TheTable();
    pal::MutexLock guard(t.lock);
    if (index == 0 || index > t.lists.size()) return nullptr;
    return t.lists[index - 1];
}

std::span<const FieldSpan> FieldListSpans(const std::int32_t* list) {
    if (list == nullptr || list[0] <= 0) return {};
    return {reinterpret_cast<const FieldSpan*>(list + 1), static_cast<std::size_t>(list[0])};
}

}  // namespace pal
