// Reply-to-publication conversion of the order services.

#include "converters.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pal/text.h"
#include "wexlink/records.h"
#include "zelutil/coreutil.h"
#include "zelutil/zellog.h"

namespace wexsvrinside {

// Entry i of a kind-"4" record takes 8 bytes from 167 + 8 * i, its second half starting at 171 + 8
// * i. The last one, 19, ends at 171 + 152 + 4 = 327, so a 21st entry would be read past the
// record.
static_assert(171 + 8 * (DERIVATIVE_ENTRIES - 1) + 4 == DERIVATIVE_REPLY);
// Ties the constants to the literal 3274 in the layout of COrdfsCombdvtvord; a change to one needs
// the other changed too.
static_assert(4 + COMBINED_ITEMS * DERIVATIVE_REPLY == 3274);

namespace {

using wexlink::GetBE16;
using wexlink::GetBE32;
using wexlink::GetBE64;
using wexlink::PutBE32;
using wexlink::PutBE64;

bool CheckReplySize(int len, int expected) {
    // The converters read at fixed offsets without further bounds tests, so this exact match is
    // what keeps them inside the reply. Callers must test it before GetPbCount or Convert.
    if (len == expected) return true;
    ZLOG_ERR(ZELLOG_TAG_SVRD, "PB buffer size is different - Recv (%d), Src (%d)", len, expected);
    return false;
}

// The bytes of a fixed field up to its first zero byte.
std::string FieldText(const char* field, std::size_t width) {
    // A field that fills its whole width has no zero byte, so the search stops at width.
    const void* z = std::memchr(field, 0, width);
    return std::string(field, z ? static_cast<std::size_t>(static_cast<const char*>(z) - field) : width);
}

// A 10-character amount: trimmed at both ends and of leading zeros, every "." removed, read
// as a decimal number.
std::int32_t AmountOf(const char* field) {
    // " 0012.50  " becomes "12.50", then "1250" and 1250; "00000012.5" gives 125. The point is
    // dropped, not applied, so the number of decimals written sets the scale.
    std::string text = CoreMemCopy2Trim(field, 10, zelutil::Trim::BothAndLeadZero);
    std::erase(text, '.');
    return static_cast<std::int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

void Copy(char* pb, int to, const char* rp, int from, int size) {
    std::memcpy(pb + to, rp + from, static_cast<std::size_t>(size));
}

}  // namespace

void CPublicPb::MakeSubject(char* pbSubject, const char* word, const char* key, const char* f2,
                            const char* f9) const {
    const std::string two = FieldText(f2, 2);
    // With an employee number the key is left out, so the subject depends on the staff member
    // instead of the caller's key.
    std::string subject = m_pEmpNo != nullptr ? "b" + std::string(word) + "." + *m_pEmpNo + "." + two + "."
                                              : std::string(word) + "." + key + "." + two + ".";
    subject += FieldText(f9, 9);
    // The cut text is followed by a zero byte, so pbSubject needs PB_SUBJECT_MAX + 1 = 33 bytes.
    const std::size_t n = std::min<std::size_t>(subject.size(), PB_SUBJECT_MAX);
    std::memcpy(pbSubject, subject.data(), n);
    pbSubject[n] = '\0';
}

// ---- Derivative orders ----

bool CDerivativePb::CheckSize(int len) const {
    return CheckReplySize(len, m_Layout.replySize);
}

int CDerivativePb::GetPbCount(const char* reply, int /*len*/) const {
    if (m_Layout.combined) {
        // Read as signed, so a count with the top bit set is negative and becomes 0, while 11
        // becomes 10.
        const auto count = static_cast<std::int32_t>(GetBE32(reply));
        return std::clamp(count, 0, COMBINED_ITEMS);
    }
    // Any kind but "4" counts as one, even a kind that Convert then refuses.
    if (reply[0] != '4') return 1;
    // Signed as well: 0xFFFF is -1 and gives 0, and 500 gives 20.
    const auto count = static_cast<std::int16_t>(GetBE16(reply + 50));
    return std::clamp<int>(count, 0, DERIVATIVE_ENTRIES);
}

bool CDerivativePb::Convert(int index, const char* key, const char* reply, int /*len*/, char* pb, int* pbLen,
                            char* pbSubject) const {
    // Clears the whole publication first, since the offsets not written below have to be zero.
    // This happens before the tests that can still return false.
    std::memset(pb, 0, static_cast<std::size_t>(m_Layout.pbSize));
    const char* r = nullptr;
    std::vector<char> local;
    if (m_Layout.combined) {
        if (index < 0 || index >= GetPbCount(reply, m_Layout.replySize)) return false;
        r = reply + 4 + DERIVATIVE_REPLY * index;
    } else {
        // local is declared outside this block because r points into it until the end of the
        // method.
        local.assign(reply, reply + m_Layout.replySize);
        r = local.data();
        if (r[0] != '1' && r[0] != '4') return false;
    }
    // Entry `index` of a kind-"4" record supplies the fill's quantity and prices.
    const bool entries = m_Layout.useEntries && r[0] == '4';
    // Without entries a single record ignores index and gives its own values each time.
    if (entries && (index < 0 || index >= GetPbCount(r, m_Layout.replySize))) return false;
    // Entry 2 starts at 183: its first four bytes go to 70 and 118, the four at 187 to 56. The -1
    // is not used as an offset, because each use tests entries first.
    const int first = entries ? 167 + 8 * index : -1;

    Copy(pb, 0, r, 116, 16);
    Copy(pb, 16, r, 76, 20);
    Copy(pb, 36, r, 96, 20);
    Copy(pb, 56, r, entries ? first + 4 : 24, 4);
    Copy(pb, 60, r, 29, 10);
    Copy(pb, 70, r, entries ? first : 59, 4);
    Copy(pb, 74, r, 40, 4);
    Copy(pb, 78, r, 158, 5);
    Copy(pb, 83, r, 1, 9);
    Copy(pb, 92, r, 10, 2);
    Copy(pb, 94, r, 12, 12);
    pb[106] = r[39];
    pb[107] = r[45];
    Copy(pb, 113, r, 71, 4);
    pb[117] = '1';
    Copy(pb, 118, r, entries ? first : 63, 4);
    pb[122] = r[28];
    pb[123] = r[44];
    pb[124] = r[75];
    if (m_Layout.tsorder) {
        Copy(pb, 288, r, 327, 2);
        Copy(pb, 290, r, 329, 50);
        // The fifth byte stays zero and ends the text for StrtodC, as the four digits in the reply
        // have no end mark.
        char digits[5] = {};
        std::memcpy(digits, r + 380, 4);
        double value = pal::StrtodC(digits, nullptr);
        // The sign stands apart from the digits: "-" and "0012" give -12.0. The double's bits are
        // then stored in big-endian order.
        if (r[379] == '-') value = -value;
        PutBE64(pb + 368, std::bit_cast<std::uint64_t>(value));
        Copy(pb, 392, r, 390, 12);
    }

    // Reads its two fields from pb, so it has to follow the copies to 92 and 83.
    MakeSubject(pbSubject, m_Layout.word, key, pb + 92, pb + 83);
    *pbLen = m_Layout.pbSize;
    return true;
}

// ---- Stock and bond orders ----

bool CStockPb::CheckSize(int len) const {
    return CheckReplySize(len, m_Kind == Kind::Bond ? BOND_REPLY : STOCK_REPLY);
}

int CStockPb::GetPbCount(const char* /*reply*/, int /*len*/) const {
    return 1;
}

bool CStockPb::Convert(int /*index*/, const char* key, const char* r, int /*len*/, char* pb, int* pbLen,
                       char* pbSubject) const {
    std::memset(pb, 0, STOCK_PB);
    Copy(pb, 4, r, 12, 4);
    Copy(pb, 8, r, 0, 9);
    Copy(pb, 37, r, 9, 2);
    Copy(pb, 39, r, 16, 12);
    pb[79] = '4';
    if (m_Kind != Kind::Bond) {
        Copy(pb, 0, r, 66, 4);
        Copy(pb, 17, r, 93, 20);
        Copy(pb, 51, r, 113, 20);
        Copy(pb, 71, r, 28, 4);
        Copy(pb, 75, r, 32, 4);
        pb[80] = r[139];
        Copy(pb, 81, r, 140, 2);
        pb[83] = r[142];
        pb[84] = r[143];
        Copy(pb, 85, r, 36, 2);
        pb[87] = r[40];
        Copy(pb, 88, r, 144, 2);
        Copy(pb, 90, r, 41, 8);
        pb[98] = r[146];
        Copy(pb, 99, r, 147, 2);
        Copy(pb, 101, r, 85, 4);
        Copy(pb, 105, r, 89, 4);
        Copy(pb, 109, r, 149, 4);
        Copy(pb, 113, r, 153, 4);
        Copy(pb, 117, r, 157, 4);
        Copy(pb, 121, r, 161, 5);
        Copy(pb, 126, r, 61, 5);
        // Offset 80 becomes "4" for a reply with "1" at 142 and an order code at 83 other than
        // "00", "01" and blanks.
        const std::string code(r + 83, 2);
        // The first byte is also tested for zero, so a code that begins with a zero byte leaves
        // offset 80 alone.
        bool mark = r[142] == '1' && r[83] != '\0' && code != "00" && code != "01" && code != "  ";
        if (m_Kind == Kind::CashStock) {
            const std::string kind(r + 140, 2);
            mark = mark && kind != "03" && kind != "04";
        }
        // Has to come after the copy from 139, which would overwrite the mark.
        if (mark) pb[80] = '4';
    } else {
        Copy(pb, 0, r, 78, 4);
        Copy(pb, 17, r, 82, 20);
        Copy(pb, 51, r, 102, 20);
        // Whole thousands, with the rest cut off: 2500000 is stored as 2500.
        PutBE32(pb + 71, static_cast<std::uint32_t>(static_cast<std::int64_t>(GetBE64(r + 28)) / 1000));
        PutBE32(pb + 75, static_cast<std::uint32_t>(AmountOf(r + 36)));
        pb[80] = r[128];
        pb[83] = r[129];
        pb[84] = r[130];
        Copy(pb, 85, r, 46, 2);
        Copy(pb, 88, r, 131, 2);
        pb[98] = r[133];
        std::memcpy(pb + 99, "08", 2);
        PutBE32(pb + 109, static_cast<std::uint32_t>(AmountOf(r + 135)));
        Copy(pb, 113, r, 145, 4);
        Copy(pb, 117, r, 149, 4);
        Copy(pb, 121, r, 153, 5);
        Copy(pb, 126, r, 73, 5);
        Copy(pb, 131, r, 58, 8);
        pb[139] = r[66];
        pb[140] = r[67];
        const std::string market(r + 68, 2);
        // Codes other than "01" and "02" all give '0'.
        pb[141] = market == "01" ? '3' : market == "02" ? '2' : '0';
    }
    // Stock and bond fills share one subject word, and both fields are read from pb after the
    // copies above.
    MakeSubject(pbSubject, "stkcns", key, pb + 37, pb + 8);
    *pbLen = STOCK_PB;
    return true;
}

}  // namespace wexsvrinside
