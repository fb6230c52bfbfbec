// The fill publication plug-in through its exports: service look-up, publication counts,
// the layouts of the derivative, stock and bond fills, and the publication subjects.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "log_capture.h"
#include "wexlink/records.h"
#include "wexsvrinside/wexsvrinside.h"

namespace {

using wexlink::GetBE32;
using wexlink::GetBE64;
using wexlink::PutBE16;
using wexlink::PutBE32;
using wexlink::PutBE64;

using wexshare_test::LogCapture;

// A reply whose every byte tells its own offset, so that each copied field is recognisable.
std::vector<char> PatternReply(int size) {
    std::vector<char> r(static_cast<std::size_t>(size));
    // Values run from 0x20 to 0x7E, so no byte is zero and a stray copy shows up where zero is
    // expected. As 7 and 95 share no factor, a value comes back only after 95 offsets.
    for (int i = 0; i < size; ++i)
        r[static_cast<std::size_t>(i)] = static_cast<char>(0x20 + (i * 7) % 0x5F);
    return r;
}

void Put(std::vector<char>& r, int at, std::string_view text) {
    // Copies just the characters of the view, zero bytes included, and adds no end mark; the text
    // has to fit into the reply at that offset.
    std::memcpy(r.data() + at, text.data(), text.size());
}

// A derivative reply of kind `kind` with the subject fields "01" and "123456789".
std::vector<char> DerivativeReply(char kind, int size = 327) {
    // The pattern is laid down first and then overwritten, so offsets 0 to 9 and 10 to 11 have
    // known values and the rest still tell their place.
    auto r = PatternReply(size);
    r[0] = kind;
    Put(r, 1, "123456789");
    Put(r, 10, "01");
    return r;
}

struct Publication {
    int ok = 0;
    // Starts at the size of data, so a test can see that a refused conversion left it alone.
    std::int32_t len = 1200;
    // 32 characters of subject and the closing zero byte.
    char subject[33] = {};
    char data[1200] = {};
};

// Runs one conversion through the export and returns the result even when it was refused; tests
// look at ok before they trust the rest.
Publication Copy(int index, const char* subject, const std::vector<char>& reply, const char* key = "15") {
    Publication p;
    p.ok = CopyFRevadorRp2Pb(index, subject, key, reply.data(), static_cast<int>(reply.size()), p.data,
                             &p.len, p.subject);
    return p;
}

int Count(const char* subject, const std::vector<char>& reply) {
    return GetFRevadorPbCounter(subject, reply.data(), static_cast<int>(reply.size()), nullptr);
}

// One copied field: where it lands in the publication, where it comes from in the reply, and its
// length, in that order.
struct Field {
    int pb;
    int reply;
    int size;
};

// Every byte of the publication either comes from the listed reply field or is zero, except
// the bytes in `fixed`.
void ExpectLayout(const Publication& p, const std::vector<char>& r, const std::vector<Field>& fields,
                  std::string_view fixed_offsets = {}) {
    // Marks the bytes accounted for, first by the field list and then by the fixed offsets; what
    // stays unmarked must be zero.
    std::vector<bool> covered(static_cast<std::size_t>(p.len), false);
    for (const Field& f : fields) {
        EXPECT_EQ(0, std::memcmp(p.data + f.pb, r.data() + f.reply, static_cast<std::size_t>(f.size)))
            << "publication offset " << f.pb << " from reply offset " << f.reply;
        for (int i = 0; i < f.size; ++i)
            covered[static_cast<std::size_t>(f.pb + i)] = true;
    }
    // Each character stands for an offset, not for a value: "\x75" means offset 117. The cast to
    // unsigned char keeps offsets above 127, such as 0x8d, from turning negative.
    for (char c : fixed_offsets)
        covered[static_cast<unsigned char>(c)] = true;
    for (int i = 0; i < p.len; ++i) {
        if (!covered[static_cast<std::size_t>(i)]) {
            EXPECT_EQ(0, p.data[i]) << "offset " << i << " not zero";
        }
    }
}

// The layout when the record supplies its own values at 56, 70 and 118. Offset 117 is missing
// because the converter writes a constant there, and tests pass it as a fixed offset.
const std::vector<Field> kDerivativeFields = {
    {0, 116, 16}, {16, 76, 20}, {36, 96, 20}, {56, 24, 4},  {60, 29, 10}, {70, 59, 4},
    {74, 40, 4},  {78, 158, 5}, {83, 1, 9},   {92, 10, 2},  {94, 12, 12}, {106, 39, 1},
    {107, 45, 1}, {113, 71, 4}, {118, 63, 4}, {122, 28, 1}, {123, 44, 1}, {124, 75, 1}};

}  // namespace

// The staff number is process-wide: each test starts, and leaves, without one.
class WexSvrInside : public testing::Test {
protected:
    WexSvrInside() { SetEmpNo(nullptr); }
    ~WexSvrInside() override { SetEmpNo(nullptr); }
};

TEST_F(WexSvrInside, ServiceTableMatchesSubjectsExactly) {
    for (const char* subject :
         {"ordfs.cstdvtvord", "ordss.cststkord", "ordss.cmstkord", "ordfs.cmdvtvord", "ordbs.bndord",
          "ordfs.cmedvtvord", "ordfs.erxdvtvord", "minifs.tsorder.prc", "ordfs.combdvtvord"})
        EXPECT_EQ(1, IsRegistService(subject)) << subject;
    // Near misses: a trailing blank, capitals and a missing last letter must not match, and
    // neither must a service of another name.
    for (const char* subject : {"ordfs.cmdvtvord ", "ORDFS.CMDVTVORD", "ordfs.cmdvtvor", "", "jxots.order"})
        EXPECT_EQ(0, IsRegistService(subject)) << "[" << subject << "]";
    EXPECT_EQ(0, IsRegistService(nullptr));
}

TEST_F(WexSvrInside, KindOneDerivativeReplyMakesOneFill) {
    const auto r = DerivativeReply('1');
    ASSERT_EQ(1, Count("ordfs.cmdvtvord", r));
    const Publication p = Copy(0, "ordfs.cmdvtvord", r);
    ASSERT_EQ(1, p.ok);
    EXPECT_EQ(288, p.len);
    EXPECT_STREQ("dvtvcns.15.01.123456789", p.subject);
    EXPECT_EQ('1', p.data[117]);
    // 0x75 is 117, the constant '1' tested just above.
    ExpectLayout(p, r, kDerivativeFields, "\x75");
}

TEST_F(WexSvrInside, EmployeeNumberSelectsTheStaffSubject) {
    const auto r = DerivativeReply('1');
    SetEmpNo("7001");
    // The staff form puts a "b" before the word and the employee number in place of the key "15".
    EXPECT_STREQ("bdvtvcns.7001.01.123456789", Copy(0, "ordfs.cmdvtvord", r).subject);
    EXPECT_STREQ("bdvtverxcns.7001.01.123456789", Copy(0, "ordfs.erxdvtvord", r).subject);
    SetEmpNo(nullptr);
    // Clearing the number brings the key form back on the next call, so no converter keeps the old
    // pointer.
    EXPECT_STREQ("dvtvcns.15.01.123456789", Copy(0, "ordfs.cmdvtvord", r).subject);
}

TEST_F(WexSvrInside, SubjectFieldsEndAtTheirFirstZeroAndBlanksStay) {
    auto r = DerivativeReply('1');
    // The literal is split because "\0789" would be read as the octal escape \07 followed by "89".
    // The length 9 is given since a view made from the literal alone would end at the zero byte.
    Put(r, 1,
        std::string_view("12 45\0"
                         "789",
                         9));
    Put(r, 10, std::string_view("7\0", 2));
    // The blank inside "12 45" stays, while "789" behind the zero byte is lost.
    EXPECT_STREQ("dvtvcns.15.7.12 45", Copy(0, "ordfs.cstdvtvord", r).subject);
}

TEST_F(WexSvrInside, SubjectIsCutToTheRecordsSubjectField) {
    const auto r = DerivativeReply('1');
    // With 20 digits the full subject has 8 + 1 + 20 + 1 + 2 + 1 + 9 = 42 characters, 10 more than
    // fit.
    SetEmpNo("12345678901234567890");
    const Publication p = Copy(0, "ordfs.cmdvtvord", r);
    ASSERT_EQ(1, p.ok);
    // The cut falls right after "01", so the last dot and the nine-character field are gone, and
    // the conversion still counts as done.
    EXPECT_STREQ("bdvtvcns.12345678901234567890.01", p.subject);
}

TEST_F(WexSvrInside, KindFourTakesEachEntrysValues) {
    auto r = DerivativeReply('4');
    // The entry count is a 16-bit big-endian number at offset 50.
    PutBE16(r.data() + 50, 3);
    for (int i = 0; i < 3; ++i) {
        // The two halves of an entry get different ranges, 1000 and 2000, so a swap of them would
        // show.
        PutBE32(r.data() + 167 + 8 * i, 1000u + static_cast<unsigned>(i));
        PutBE32(r.data() + 171 + 8 * i, 2000u + static_cast<unsigned>(i));
    }
    ASSERT_EQ(3, Count("ordfs.cstdvtvord", r));
    for (int i = 0; i < 3; ++i) {
        const Publication p = Copy(i, "ordfs.cstdvtvord", r);
        ASSERT_EQ(1, p.ok) << i;
        EXPECT_EQ(2000u + static_cast<unsigned>(i), GetBE32(p.data + 56));
        EXPECT_EQ(1000u + static_cast<unsigned>(i), GetBE32(p.data + 70));
        EXPECT_EQ(1000u + static_cast<unsigned>(i), GetBE32(p.data + 118));
        // Fields outside the entry come from the record itself and are the same for each index.
        EXPECT_EQ(0, std::memcmp(p.data + 60, r.data() + 29, 10));
    }
    // Index 3 equals the count and is the first one refused; a negative index is refused too.
    EXPECT_EQ(0, Copy(3, "ordfs.cstdvtvord", r).ok);
    EXPECT_EQ(0, Copy(-1, "ordfs.cstdvtvord", r).ok);
}

TEST_F(WexSvrInside, KindFourCountIsHeldToTheEntriesInTheRecord) {
    auto r = DerivativeReply('4');
    PutBE16(r.data() + 50, 500);
    // The record has room for 20 entries, so 500 is cut to 20 and index 19 is the last that
    // converts.
    EXPECT_EQ(20, Count("ordfs.cmdvtvord", r));
    EXPECT_EQ(1, Copy(19, "ordfs.cmdvtvord", r).ok);
    EXPECT_EQ(0, Copy(20, "ordfs.cmdvtvord", r).ok);
    PutBE16(r.data() + 50, 0xFFFF);  // -1
    EXPECT_EQ(0, Count("ordfs.cmdvtvord", r));
}

TEST_F(WexSvrInside, OtherKindCountsOneButMakesNoFill) {
    const auto r = DerivativeReply('2');
    // The count looks only for kind "4", so a caller still has to check the result of the
    // conversion.
    EXPECT_EQ(1, Count("ordfs.cmdvtvord", r));
    const Publication p = Copy(0, "ordfs.cmdvtvord", r);
    EXPECT_EQ(0, p.ok);
    // A refusal leaves both the length and the subject as the caller set them.
    EXPECT_EQ(1200, p.len);
    EXPECT_STREQ("", p.subject);
}

TEST_F(WexSvrInside, CmeConverterIgnoresTheEntryTable) {
    auto r = DerivativeReply('4', 328);
    PutBE16(r.data() + 50, 2);
    // The count still follows the kind-"4" table, although the conversion does not use it.
    ASSERT_EQ(2, Count("ordfs.cmedvtvord", r));
    const Publication p = Copy(1, "ordfs.cmedvtvord", r);
    ASSERT_EQ(1, p.ok);
    EXPECT_STREQ("dvtvcmecns.15.01.123456789", p.subject);
    // Index 1 gives the record's own values at 56, 70 and 118, which is why the common field list
    // fits a kind-"4" reply here.
    ExpectLayout(p, r, kDerivativeFields, "\x75");
}

TEST_F(WexSvrInside, WrongReplySizeGivesNothingAndIsLogged) {
    LogCapture log;
    const auto r = DerivativeReply('1', 326);
    EXPECT_EQ(0, Count("ordfs.cmdvtvord", r));
    EXPECT_EQ(0, Copy(0, "ordfs.cmdvtvord", r).ok);
    // One line from the count and one from the conversion: each export tests the size itself.
    EXPECT_EQ(2, log.Count("PB buffer size is different - Recv (326), Src (327)"));
    // The size is the service's own: 327 bytes are wrong for the two other layouts.
    const auto r327 = DerivativeReply('1');
    EXPECT_EQ(0, Count("ordfs.cmedvtvord", r327));
    EXPECT_EQ(0, Count("minifs.tsorder.prc", r327));
    EXPECT_EQ(0, Count("ordss.cststkord", r327));
}

TEST_F(WexSvrInside, MissingParameterIsRefusedAndLogged) {
    LogCapture log;
    const auto r = DerivativeReply('1');
    char pb[1200] = {};
    char subject[33] = {};
    std::int32_t len = 1200;
    // First the key is missing, then the subject buffer; either one stops the call before the
    // service is looked up.
    EXPECT_EQ(0, CopyFRevadorRp2Pb(0, "ordfs.cmdvtvord", nullptr, r.data(), 327, pb, &len, subject));
    EXPECT_EQ(0, CopyFRevadorRp2Pb(0, "ordfs.cmdvtvord", "15", r.data(), 327, pb, &len, nullptr));
    EXPECT_EQ(2, log.Count("Parameters for CopyFRevadorRp2Pb ("));
    // All pointers are given here, so the refusal comes from the service name, which is not in the
    // table.
    EXPECT_EQ(0, CopyFRevadorRp2Pb(0, "jxots.order", "15", r.data(), 327, pb, &len, subject));
    EXPECT_EQ(0, Count("jxots.order", r));
}

TEST_F(WexSvrInside, TradingSystemOrderCarriesItsTrailingFields) {
    auto r = DerivativeReply('1', 402);
    r[379] = '-';
    Put(r, 380, "0012");
    const Publication p = Copy(0, "minifs.tsorder.prc", r);
    ASSERT_EQ(1, p.ok);
    EXPECT_EQ(404, p.len);
    EXPECT_STREQ("bdvtvtscns.15.01.123456789", p.subject);
    // "0012" read as a number with the sign from 379 gives -12.0, stored as the eight big-endian
    // bytes of a double.
    EXPECT_EQ(-12.0, std::bit_cast<double>(GetBE64(p.data + 368)));
    auto fields = kDerivativeFields;
    fields.insert(fields.end(), {{288, 327, 2}, {290, 329, 50}, {392, 390, 12}});
    Publication trimmed = p;
    // The double is computed, not copied, so it is in no field list; cleared in this copy it
    // passes the test for zero bytes.
    std::memset(trimmed.data + 368, 0, 8);  // the computed double is checked above
    ExpectLayout(trimmed, r, fields, "\x75");

    // A sign other than "-" leaves the value positive, and the four characters may include a
    // decimal point.
    r[379] = '+';
    Put(r, 380, "1.25");
    EXPECT_EQ(1.25, std::bit_cast<double>(GetBE64(Copy(0, "minifs.tsorder.prc", r).data + 368)));
}

TEST_F(WexSvrInside, CombinedReplyConvertsEachItem) {
    // The items not filled in stay all zero, which the last checks of this test make use of.
    std::vector<char> r(3274, 0);
    PutBE32(r.data(), 2);
    for (int i = 0; i < 2; ++i) {
        // Kind "9" would be refused in a single record; as the second item it has to convert.
        auto item = DerivativeReply(i == 0 ? '1' : '9');
        Put(item, 1, i == 0 ? "AAAAAAAAA" : "BBBBBBBBB");
        PutBE32(item.data() + 24, 500u + static_cast<unsigned>(i));
        // Items follow the 4-byte count without gaps, so the second starts at 4 + 327 = 331.
        std::memcpy(r.data() + 4 + 327 * i, item.data(), 327);
    }
    ASSERT_EQ(2, Count("ordfs.combdvtvord", r));
    const Publication first = Copy(0, "ordfs.combdvtvord", r);
    const Publication second = Copy(1, "ordfs.combdvtvord", r);
    ASSERT_EQ(1, first.ok);
    ASSERT_EQ(1, second.ok);  // no kind test for combined items
    EXPECT_STREQ("dvtvcns.15.01.AAAAAAAAA", first.subject);
    EXPECT_STREQ("dvtvcns.15.01.BBBBBBBBB", second.subject);
    // 501 was put at offset 24 of the second item, so offsets are counted from the item and not
    // from the reply.
    EXPECT_EQ(501u, GetBE32(second.data + 56));
    // Only two items are announced, so index 2 is refused although the reply has room for it.
    EXPECT_EQ(0, Copy(2, "ordfs.combdvtvord", r).ok);

    PutBE32(r.data(), 11);
    EXPECT_EQ(10, Count("ordfs.combdvtvord", r));
    // Item 9 is all zero bytes and still converts, since the count now covers it and its kind is
    // not looked at.
    EXPECT_EQ(1, Copy(9, "ordfs.combdvtvord", r).ok);
    EXPECT_EQ(0, Copy(10, "ordfs.combdvtvord", r).ok);
}

TEST_F(WexSvrInside, StockReplyMakesTheStockFill) {
    auto r = PatternReply(166);
    Put(r, 0, "005930   ");
    Put(r, 9, "01");
    // "00" is one of the codes that leave offset 80 as copied, so the field list below can expect
    // the byte from 139 there.
    Put(r, 83, "00");
    ASSERT_EQ(1, Count("ordss.cststkord", r));
    const Publication p = Copy(0, "ordss.cststkord", r);
    ASSERT_EQ(1, p.ok);
    EXPECT_EQ(142, p.len);
    // The blanks that pad the nine-character field stay in the subject.
    EXPECT_STREQ("stkcns.15.01.005930   ", p.subject);
    EXPECT_EQ('4', p.data[79]);
    // All copied fields of a stock fill; the fixed offset 0x4f is 79, the constant '4'.
    ExpectLayout(p, r,
                 {{0, 66, 4},    {4, 12, 4},   {8, 0, 9},    {17, 93, 20},  {37, 9, 2},    {39, 16, 12},
                  {51, 113, 20}, {71, 28, 4},  {75, 32, 4},  {80, 139, 1},  {81, 140, 2},  {83, 142, 1},
                  {84, 143, 1},  {85, 36, 2},  {87, 40, 1},  {88, 144, 2},  {90, 41, 8},   {98, 146, 1},
                  {99, 147, 2},  {101, 85, 4}, {105, 89, 4}, {109, 149, 4}, {113, 153, 4}, {117, 157, 4},
                  {121, 161, 5}, {126, 61, 5}},
                 "\x4f");
    SetEmpNo("7001");
    EXPECT_STREQ("bstkcns.7001.01.005930   ", Copy(0, "ordss.cmstkord", r).subject);
}

TEST_F(WexSvrInside, StockOffset80Rule) {
    // One reply and the byte expected at offset 80 for each of the two stock services: 'x' means
    // copied from 139, '4' means marked.
    struct Case {
        const char* code83;
        char at142;
        const char* at140;
        char cash;    // ordss.cststkord
        char margin;  // ordss.cmstkord
    };
    // The first row marks both services, and each later row changes one condition. "03" and "04"
    // at 140 stop the mark for cash stock only. The zero-byte code is split because "\02" would be
    // a single character.
    const Case cases[] = {
        {"02", '1', "01", '4', '4'},
        {"00", '1', "01", 'x', 'x'},
        {"01", '1', "01", 'x', 'x'},
        {"  ", '1', "01", 'x', 'x'},
        {"\0"
         "2",
         '1', "01", 'x', 'x'},
        {"02", '0', "01", 'x', 'x'},
        {"02", '1', "03", 'x', '4'},
        {"02", '1', "04", 'x', '4'},
    };
    for (const Case& c : cases) {
        auto r = PatternReply(166);
        r[139] = 'x';
        // The length 2 is given so that the code with a leading zero byte is written in full.
        Put(r, 83, std::string_view(c.code83, 2));
        r[142] = c.at142;
        Put(r, 140, c.at140);
        EXPECT_EQ(c.cash, Copy(0, "ordss.cststkord", r).data[80]) << c.code83 << c.at142 << c.at140;
        EXPECT_EQ(c.margin, Copy(0, "ordss.cmstkord", r).data[80]) << c.code83 << c.at142 << c.at140;
    }
}

TEST_F(WexSvrInside, BondReplyMakesTheStockFill) {
    auto r = PatternReply(169);
    Put(r, 0, "KR1035027");
    Put(r, 9, "02");
    // Divided by 1000 on the way, so offset 71 holds 2500.
    PutBE64(r.data() + 28, 2500000);
    // Loses its blanks, leading zeros and point and becomes 1250; the amount at 135 becomes 125 in
    // the same way.
    Put(r, 36, " 0012.50  ");
    Put(r, 135, "00000012.5");
    Put(r, 68, "01");
    ASSERT_EQ(1, Count("ordbs.bndord", r));
    Publication p = Copy(0, "ordbs.bndord", r);
    ASSERT_EQ(1, p.ok);
    EXPECT_EQ(142, p.len);
    EXPECT_STREQ("stkcns.15.02.KR1035027", p.subject);
    EXPECT_EQ(2500u, GetBE32(p.data + 71));
    EXPECT_EQ(1250u, GetBE32(p.data + 75));
    EXPECT_EQ(125u, GetBE32(p.data + 109));
    EXPECT_EQ('4', p.data[79]);
    EXPECT_EQ(0, std::memcmp(p.data + 99, "08", 2));
    EXPECT_EQ('3', p.data[141]);
    // The fixed offsets are those not copied as they stand: 71 to 78 and 109 to 112 are computed
    // numbers, 79 and 99 to 100 are constants, and 141 is derived from the code at 68.
    ExpectLayout(p, r, {{0, 78, 4},    {4, 12, 4},    {8, 0, 9},    {17, 82, 20},  {37, 9, 2},
                        {39, 16, 12},  {51, 102, 20}, {80, 128, 1}, {83, 129, 1},  {84, 130, 1},
                        {85, 46, 2},   {88, 131, 2},  {98, 133, 1}, {113, 145, 4}, {117, 149, 4},
                        {121, 153, 5}, {126, 73, 5},  {131, 58, 8}, {139, 66, 1},  {140, 67, 1}},
                 "\x47\x48\x49\x4a\x4b\x4c\x4d\x4e\x4f\x63\x64\x6d\x6e\x6f\x70\x8d");

    // "1 " shows that the code is compared as two characters: it is not taken for "01" and falls
    // to '0'.
    for (const auto& [code, expected] : {std::pair{"02", '2'}, {"99", '0'}, {"1 ", '0'}}) {
        Put(r, 68, code);
        EXPECT_EQ(expected, Copy(0, "ordbs.bndord", r).data[141]) << code;
    }
}

TEST_F(WexSvrInside, InsideKeyNeedsSixteenBytes) {
    const unsigned char key[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // One byte short of the 16 needed; the null key below is refused even with a sufficient
    // length.
    EXPECT_EQ(0, SetInsidePrivateKey(key, 15));
    EXPECT_EQ(0, SetInsidePrivateKey(nullptr, 16));
    EXPECT_EQ(1, SetInsidePrivateKey(key, 16));
    // More than 16 bytes is accepted too, so the length is a minimum and not an exact size.
    EXPECT_EQ(1, SetInsidePrivateKey(key, 20));
}
