// The readers of the screen table and role table files, on their own.

#include "content_files.h"

#include <gtest/gtest.h>

#include "content_builders.h"

namespace {

using zelcore::detail::AccessStatus;
using zelcore::detail::ContentStatus;
using zelcore::detail::RecordStatus;

// Views the string's bytes in place, without a copy, so the pointer holds only while the string
// lives unchanged. Callers therefore pass a named string.
const pal::BYTE* Bytes(const std::string& s) {
    return reinterpret_cast<const pal::BYTE*>(s.data());
}

TEST(ContentTableReader, ReadsEntriesAndTheirSixTexts) {
    // The index takes bytes 16 to 31, so the first entry starts at 32 and, after its 14 fixed
    // bytes and 27 bytes of text, the second starts at 73. Screen 4000000000 lies above the signed
    // 32-bit range, which checks that the number stays unsigned.
    const std::string file = zctest::BuildUiContent(
        {{100, 4, {"one", "Title", "a.xml;b.vdx", "d", "", "f"}}, {4000000000u, 2, {"", "T2"}}});
    const auto table = zelcore::detail::ParseContentTable(Bytes(file), file.size());
    ASSERT_EQ(table.status, ContentStatus::Ok);
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[0].screen, 100u);
    EXPECT_EQ(table.entries[0].fixed[4], 4);
    EXPECT_STREQ(table.entries[0].texts[0], "one");
    EXPECT_STREQ(table.entries[0].texts[2], "a.xml;b.vdx");
    // An empty text keeps its place: text 4 is a lone terminator, and "f" must still come out as
    // text 5.
    EXPECT_STREQ(table.entries[0].texts[4], "");
    EXPECT_STREQ(table.entries[0].texts[5], "f");
    EXPECT_EQ(table.entries[1].screen, 4000000000u);
    EXPECT_STREQ(table.entries[1].texts[1], "T2");
}

// Every cut of a good file is refused, never read past: a cut inside the header or the index
// as damaged, any other cut as damaged too, because the last text loses its terminator.
TEST(ContentTableReader, RefusesEveryCutOfAGoodFile) {
    // The file has 50 bytes: header up to byte 15, index up to 23, fixed part up to 37, texts up
    // to 49. The longest cut, 49 bytes, loses only the NUL after "f".
    const std::string file = zctest::BuildUiContent({{1000, 1, {"a", "b", "c", "d", "e", "f"}}});
    for (std::size_t size = 0; size < file.size(); ++size) {
        // A copy of exactly `size` bytes, so that a sanitizer would see a read past it.
        const std::vector<pal::BYTE> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        const auto table = zelcore::detail::ParseContentTable(cut.data(), cut.size());
        EXPECT_EQ(table.status, ContentStatus::Damaged) << size;
        EXPECT_TRUE(table.entries.empty());
    }
}

TEST(ContentTableReader, TellsAWrongHeaderFromDamage) {
    // A table with no entries is a good file: the 16 header bytes alone parse as Ok.
    std::string file = zctest::BuildUiContent({});
    EXPECT_EQ(zelcore::detail::ParseContentTable(Bytes(file), file.size()).status, ContentStatus::Ok);
    // Byte 4 is the low byte of the second header word, so 16 becomes 17 while the length stays
    // right.
    file[4] = 17;
    EXPECT_EQ(zelcore::detail::ParseContentTable(Bytes(file), file.size()).status, ContentStatus::BadHeader);
}

TEST(AccessTableReader, ReadsBothVersionsAndTheFourBitCodes) {
    // Three codes need two bytes for each role, with the first code in the high half: role 1 is
    // stored as 0x12 0x30 and role 2 as 0xF0 0xA0. The records start at byte 16 of 20.
    const std::string v16 = zctest::BuildAccessControl(16, {1000, 2000, 3000}, {{1, 2, 3}, {0xF, 0, 0xA}});
    auto t = zelcore::detail::ParseAccessTable(Bytes(v16), v16.size());
    ASSERT_EQ(t.status, AccessStatus::Ok);
    EXPECT_EQ(t.screens, (std::vector<std::uint32_t>{1000, 2000, 3000}));
    EXPECT_EQ(t.record_size, 2u);
    std::size_t offset = 0;
    // Role 2 lies at 16 + (2 - 1) * 2 = 18. The test stops here on failure because the offset is
    // added to the data pointer next.
    ASSERT_EQ(zelcore::detail::FindRoleRecord(t, v16.size(), 2, offset), RecordStatus::Ok);
    const pal::BYTE* record = Bytes(v16) + offset;
    EXPECT_EQ(zelcore::detail::AccessTable::CodeOf(record, 0), 0xF);
    EXPECT_EQ(zelcore::detail::AccessTable::CodeOf(record, 1), 0);
    EXPECT_EQ(zelcore::detail::AccessTable::CodeOf(record, 2), 0xA);
    // Role 3 would start at byte 20, the end of the file. Role numbers begin at 1, so 0 has no
    // position, and 0xFFFF must land past the end instead of wrapping back into the file.
    EXPECT_EQ(zelcore::detail::FindRoleRecord(t, v16.size(), 3, offset), RecordStatus::ShortRead);
    EXPECT_EQ(zelcore::detail::FindRoleRecord(t, v16.size(), 0, offset), RecordStatus::BadPosition);
    EXPECT_EQ(zelcore::detail::FindRoleRecord(t, v16.size(), 0xFFFF, offset), RecordStatus::ShortRead);

    // 70000 does not fit in 16 bits, so it comes back whole only if version 17 is read with
    // four-byte screen numbers.
    const std::string v17 = zctest::BuildAccessControl(17, {70000}, {{5}});
    t = zelcore::detail::ParseAccessTable(Bytes(v17), v17.size());
    ASSERT_EQ(t.status, AccessStatus::Ok);
    EXPECT_EQ(t.screens, std::vector<std::uint32_t>{70000});
    ASSERT_EQ(zelcore::detail::FindRoleRecord(t, v17.size(), 1, offset), RecordStatus::Ok);
    EXPECT_EQ(zelcore::detail::AccessTable::CodeOf(Bytes(v17) + offset, 0), 5);
}

TEST(AccessTableReader, RefusesBadFiles) {
    const std::string good = zctest::BuildAccessControl(16, {1000, 2000}, {{1, 2}});
    std::string v18 = good;
    // The version follows the two magic bytes, so byte 2 is its low byte.
    v18[2] = 18;
    std::string magic = good;
    magic[0] = 0;
    struct Case {
        std::string bytes;
        AccessStatus status;
    };
    const Case cases[] = {{"", AccessStatus::BadFormat},
                          {good.substr(0, 1), AccessStatus::BadFormat},
                          {good.substr(0, 7), AccessStatus::BadFormat},
                          {good.substr(0, 11), AccessStatus::BadFormat},  // screen list cut
                          {good.substr(0, 13), AccessStatus::BadFormat},  // unused word cut
                          {magic, AccessStatus::BadFormat},
                          {v18, AccessStatus::BadVersion}};
    for (const Case& c : cases) {
        const std::vector<pal::BYTE> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(zelcore::detail::ParseAccessTable(bytes.data(), bytes.size()).status, c.status)
            << c.bytes.size();
    }
}

TEST(ListItems, ReadTheNumberAtTheStartOfEightBytes) {
    EXPECT_EQ(zelcore::detail::ListItemNumber("3101\0\0\0\0"), 3101);
    // All eight bytes are digits, so the number ends at the item's width and not at a NUL.
    EXPECT_EQ(zelcore::detail::ListItemNumber("12345678"), 12345678);
    EXPECT_EQ(zelcore::detail::ListItemNumber("abc\0\0\0\0\0"), 0);
    // The ninth byte is never read.
    const char item[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(zelcore::detail::ListItemNumber(item), 12345678);
}

}  // namespace
