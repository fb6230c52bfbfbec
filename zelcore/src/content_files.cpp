/*
 * Turns the raw bytes of two table files into structures that can be searched. Screen entries are
 * not copied: their pointers lead into the caller's buffer, which must outlive the table. The role
 * table keeps copies of the screen numbers, but only the place and size of its records, from which
 * FindRoleRecord works out a position. That function does not look at the table's status, so
 * callers must check for Ok first.
 */
#include "content_files.h"

#include <cstdlib>
#include <cstring>

namespace zelcore::detail {

namespace {

// Copies the bytes because a value may lie at an unaligned address; the caller must have checked
// that sizeof(T) bytes are there.
template <typename T>
T ReadAt(const pal::BYTE* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// Builds a fresh table, so entries gathered before the damage was found are dropped.
ContentTable Damaged(std::string problem) {
    ContentTable t;
    t.status = ContentStatus::Damaged;
    t.problem = std::move(problem);
    return t;
}

}  // namespace

ContentTable ParseContentTable(const pal::BYTE* data, std::size_t size) {
    if (size < sizeof(UiContentFileHeader)) return Damaged("header cut short");
    const auto header = ReadAt<UiContentFileHeader>(data);
    if (header.dwZero != 0 || header.dwSize1 != 16 || header.dwSize2 != 16) {
        ContentTable t;
        t.status = ContentStatus::BadHeader;
        return t;
    }
    const std::size_t count = header.dwCount;
    // Dividing avoids an overflowing product and bounds the reserve below: 40 bytes leave 24 after
    // the header, room for 3 entries.
    if (count > (size - sizeof(UiContentFileHeader)) / sizeof(UiContentIndexEntry))
        return Damaged("index of " + std::to_string(count) + " entries runs past the end");

    ContentTable table;
    table.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto index =
            ReadAt<UiContentIndexEntry>(data + sizeof(UiContentFileHeader) + i * sizeof(UiContentIndexEntry));
        ContentEntry e;
        e.screen = index.dwScreen;
        const std::size_t offset = index.dwOffset;
        // The offset is compared first because the unsigned subtraction would wrap if it lay past
        // the end.
        if (offset > size || size - offset < sizeof(UiContentFixedPart))
            return Damaged("entry of screen " + std::to_string(e.screen) + " starts past the end");
        e.fixed = data + offset;
        std::size_t pos = offset + sizeof(UiContentFixedPart);
        for (const char*& text : e.texts) {
            // pos equals size when the previous part ended on the last byte; a further text is
            // then missing, not empty.
            const void* nul = pos < size ? std::memchr(data + pos, 0, size - pos) : nullptr;
            if (nul == nullptr)
                return Damaged("texts of screen " + std::to_string(e.screen) + " run past the end");
            text = reinterpret_cast<const char*>(data + pos);
            pos = static_cast<std::size_t>(static_cast<const pal::BYTE*>(nul) - data) + 1;
        }
        table.entries.push_back(e);
    }
    return table;
}

AccessTable ParseAccessTable(const pal::BYTE* data, std::size_t size) {
    AccessTable t;
    if (size < sizeof(std::uint16_t) || ReadAt<std::uint16_t>(data) != kAccessMagic) {
        t.status = AccessStatus::BadFormat;
        return t;
    }
    if (size < sizeof(AccessControlFileHeader)) {
        t.status = AccessStatus::BadFormat;
        return t;
    }
    const auto header = ReadAt<AccessControlFileHeader>(data);
    if (header.dwVersion != 16 && header.dwVersion != 17) {
        t.status = AccessStatus::BadVersion;
        return t;
    }
    const std::size_t count = header.wCount;
    const std::size_t width = header.dwVersion == 16 ? 2 : 4;
    // The screen list and the unused word behind it must be there.
    if (size - sizeof(AccessControlFileHeader) < count * width + 2) {
        t.status = AccessStatus::BadFormat;
        return t;
    }
    t.screens.reserve(count);
    const pal::BYTE* p = data + sizeof(AccessControlFileHeader);
    for (std::size_t j = 0; j < count; ++j, p += width)
        t.screens.push_back(width == 2 ? ReadAt<std::uint16_t>(p) : ReadAt<std::uint32_t>(p));
    t.records_offset = sizeof(AccessControlFileHeader) + count * width + 2;
    // Two screens share a byte, so an odd count rounds up: 5 screens take 3 bytes.
    t.record_size = (count + 1) / 2;
    return t;
}

RecordStatus FindRoleRecord(const AccessTable& table, std::size_t size, unsigned role, std::size_t& offset) {
    if (role == 0) return RecordStatus::BadPosition;
    // Computed in 64 bits so a large role cannot wrap. With records at 20 and 3 bytes each, role 3
    // starts at 26.
    const std::uint64_t start = table.records_offset + std::uint64_t{role - 1} * table.record_size;
    if (start > size || size - start < table.record_size) return RecordStatus::ShortRead;
    offset = static_cast<std::size_t>(start);
    return RecordStatus::Ok;
}

int ListItemNumber(const char* item) {
    char copy[9] = {};
    // All 8 bytes must be readable, even after a short number; the ninth stays zero and ends the
    // text for atoi, which gives 0 without leading digits.
    std::memcpy(copy, item, 8);
    return std::atoi(copy);
}

}  // namespace zelcore::detail
