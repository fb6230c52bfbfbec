#pragma once

// Readers of the screen table file ("uicontent.dat") and the role table file
// ("AccessControl.dat"). Both check every count, offset and length against the bytes they
// were given and never read past them. The files are little-endian, as is every machine we
// build for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"

namespace zelcore::detail {

#pragma pack(push, 1)

// ---- screen table file ---------------------------------------------------------------------
struct UiContentFileHeader {
    std::uint32_t dwZero;   // 0
    std::uint32_t dwSize1;  // 16
    std::uint32_t dwSize2;  // 16
    std::uint32_t dwCount;  // number of index entries
};
static_assert(sizeof(UiContentFileHeader) == 16);

struct UiContentIndexEntry {
    std::uint32_t dwScreen;  // screen number
    std::uint32_t dwOffset;  // offset of the entry from the start of the file
};
static_assert(sizeof(UiContentIndexEntry) == 8);

// The fixed part of an entry; six NUL-ended texts follow it.
struct UiContentFixedPart {
    pal::BYTE reserved1[4];
    pal::BYTE byType;  // 1 or 3 screen library, 2 builder screen, 4 composite screen
    pal::BYTE byMenu;  // read by the main program
    pal::BYTE reserved2[8];
};
static_assert(sizeof(UiContentFixedPart) == 14);

// ---- role table file -----------------------------------------------------------------------
struct AccessControlFileHeader {
    std::uint16_t wMagic;     // 0x0FF0
    std::uint32_t dwVersion;  // 16: 16-bit screen numbers, 17: 32-bit
    std::uint16_t wCount;     // number of screens
};
static_assert(sizeof(AccessControlFileHeader) == 8);

#pragma pack(pop)

inline constexpr int kContentTextCount = 6;
inline constexpr pal::WORD kAccessMagic = 0x0FF0;

struct ContentEntry {
    std::uint32_t screen = 0;
    const pal::BYTE* fixed = nullptr;  // the entry's UiContentFixedPart
    const char* texts[kContentTextCount] = {};
};

enum class ContentStatus {
    Ok,
    BadHeader,  // the first three words are not 0, 16, 16
    Damaged,    // a count, offset or text runs past the end of the data
};

struct ContentTable {
    ContentStatus status = ContentStatus::Ok;
    std::string problem;                // what was damaged, for the log line
    std::vector<ContentEntry> entries;  // in file order
};

// Reads the index and every entry. A damaged file yields no entries at all.
ContentTable ParseContentTable(const pal::BYTE* data, std::size_t size);

enum class AccessStatus { Ok, BadFormat, BadVersion };

struct AccessTable {
    AccessStatus status = AccessStatus::Ok;
    std::vector<std::uint32_t> screens;
    std::size_t records_offset = 0;  // where the record of role 1 starts
    std::size_t record_size = 0;     // B = (N + 1) / 2

    // The 4-bit code of screen j in a role record: the high half of byte j / 2 for even j,
    // the low half for odd j.
    static pal::BYTE CodeOf(const pal::BYTE* record, std::size_t j) {
        const pal::BYTE b = record[j / 2];
        return static_cast<pal::BYTE>((j % 2 == 0) ? (b >> 4) : (b & 0x0F));
    }
};

// Reads the header, the screen list and the unused word behind it. BadFormat for a wrong
// magic or a file too short for those; BadVersion for a version other than 16 or 17.
AccessTable ParseAccessTable(const pal::BYTE* data, std::size_t size);

enum class RecordStatus { Ok, BadPosition, ShortRead };

// Finds the record of `role` (counted from 1): BadPosition for role 0, whose record would lie
// before the records; ShortRead when fewer than B bytes are there.
RecordStatus FindRoleRecord(const AccessTable& table, std::size_t size, unsigned role, std::size_t& offset);

// The number at the start of an 8-byte list item (read from a terminated copy of its bytes).
int ListItemNumber(const char* item);

}  // namespace zelcore::detail
