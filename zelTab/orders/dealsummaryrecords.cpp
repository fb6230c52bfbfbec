/*
 * Turns the wire records of the two inquiries into deal items and those items into display text. A
 * deal reply becomes a page of items. InterRounds then walks the collected list, fills requests
 * with the codes not yet asked and writes the returned prices back into the items. Row texts and
 * totals derive amounts and charges through the same helpers, so a row and its sum agree. Buffers
 * are byte-swapped in place, so a reply can be read only once.
 */
#include "dealsummaryrecords.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "zelutil/coreutil.h"
#include "zodori.h"

namespace {

// A text field as it stands: up to the first zero byte, at most the field's width.
std::string DealFieldText(const char* field, std::size_t width) {
    // A text that fills its field has no terminator, so the length is bounded by the width.
    return std::string(field, strnlen(field, width));
}

std::string DealMoney(double value, int flags = FMT_COMMA) {
    return FormattedDouble(value, 2, flags);
}

// Amount and charges of an item as the view sums and shows them.
double DealAmountOf(const DealSummaryItem& item) {
    // 12345 hundredths give 123.4500001; the nudge stays far below the two decimals shown.
    return (static_cast<double>(item.amount) + 0.00001) / 100;
}
// The four charges are summed as integers first, so the nudge enters once per item, not once per
// charge.
double DealChargesOf(const DealSummaryItem& item) {
    return (static_cast<double>(item.charge[0] + item.charge[1] + item.charge[2] + item.charge[3]) +
            0.00001) /
           100;
}

// Fields of a per-code record of "jxiis.inter" in their order, with their widths.
struct InterField {
    std::int64_t bit;
    int width;
};
// Table order is wire order, because Read steps through a record by these widths. A new field
// needs its bit in kInterKnownBits too.
constexpr InterField kInterFields[] = {{0x1, 21},  {0x4, 1},   {0x8, 4},      {0x10, 4},
                                       {0x100, 4}, {0x200, 4}, {0x80000, 13}, {0x800000, 4}};
constexpr std::int64_t kInterKnownBits = 0x1 | 0x4 | 0x8 | 0x10 | 0x100 | 0x200 | 0x80000 | 0x800000;

}  // namespace

bool DealSummaryItem::IsSuffixed() const {
    return std::string(CoreMemCopy2Trim(kind.c_str(), static_cast<unsigned>(kind.size()),
                                        zelutil::Trim::Both)) == "2";
}

// The key is expected in host order, as ReadDealSummaryReply returns it; the swap happens here.
// Longer texts are cut to their fields, and shorter ones are followed by zeros from the
// initialisation.
DealSummaryRequest BuildDealSummaryRequest(const std::string& userId, int userType,
                                           const std::string& account, char accountFlag, std::int32_t key) {
    DealSummaryRequest rq{};
    std::memcpy(rq.userId, userId.data(), std::min(userId.size(), sizeof rq.userId));
    rq.userType = userType;
    std::memcpy(rq.account, account.data(), std::min(account.size(), sizeof rq.account));
    rq.accountFlag = accountFlag;
    rq.key = key;
    nhioconv_i4(&rq.userType);
    nhioconv_i4(&rq.key);
    return rq;
}

DealSummaryPage ReadDealSummaryReply(char* reply, int size) {
    DealSummaryPage page;
    // Too short for a head: the page comes back with key 0 and no items.
    if (reply == nullptr || size < kDealReplyHeader) return page;
    auto* head = reinterpret_cast<DealSummaryReplyHead*>(reply);
    nhioconv_i4(&head->key);
    nhioconv_i4(&head->count);
    page.key = head->key;
    const int came = std::min(size, kDealReplySize);
    // Whole rows only: 250 bytes leave 230 after the head, so 2 rows are read even if the count
    // says 3. A negative count becomes 0.
    const int rows = std::clamp(std::min(head->count, (came - kDealReplyHeader) / kDealReplyRowSize), 0,
                                kDealRowsPerReply);
    page.items.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        auto* row = reinterpret_cast<DealSummaryReplyRow*>(reply + kDealReplyHeader + i * kDealReplyRowSize);
        for (std::int64_t* v : {&row->quantity, &row->amount, &row->charge[0], &row->charge[1],
                                &row->charge[2], &row->charge[3], &row->value7, &row->value8})
            nhioconv_i8(v);
        DealSummaryItem item;
        item.account = DealFieldText(row->account, sizeof row->account);
        item.side = row->side;
        item.code = DealFieldText(row->code, sizeof row->code);
        item.kind = DealFieldText(row->kind, sizeof row->kind);
        item.quantity = row->quantity;
        item.amount = row->amount;
        static_assert(sizeof item.charge == sizeof row->charge);
        std::memcpy(item.charge, row->charge, sizeof item.charge);  // the row need not be aligned
        item.value7 = row->value7;
        item.value8 = row->value8;
        page.items.push_back(std::move(item));
    }
    return page;
}

int InterRecordWidth(std::int64_t mask) {
    // One field of unknown width would shift all that follows it, so the whole mask is refused.
    if ((mask & ~kInterKnownBits) != 0) return 0;
    int width = 0;
    for (const InterField& f : kInterFields)
        if ((mask & f.bit) != 0) width += f.width;
    return width;
}

// The position is kept as an index, so between calls the list may grow at its end but must not be
// reordered or shortened without Clear.
int InterRounds::Next(const DealList& deals, InterRequest& block) {
    std::memset(&block, 0, sizeof block);
    block.mask = kInterFieldMask;
    block.marker = '1';
    block.fields = 8;
    int count = 0;
    while (next_ < deals.size() && count < kInterCodesPerRequest) {
        const std::string& code = deals[next_++]->code;
        // The emplace also marks the code as asked. Codes A, B, A yield two entries but move the
        // position by three, so a tail of repeats can return 0 although Pending was true.
        if (!prices_.emplace(code, 0.0).second) continue;
        InterRequestEntry& entry = block.entries[count++];
        entry.marker = '1';
        std::memcpy(entry.code, code.data(), std::min(code.size(), sizeof entry.code));
    }
    block.count = static_cast<std::int16_t>(count);
    nhioconv_i8(&block.mask);
    nhioconv_i2(&block.count);
    nhioconv_i2(&block.fields);
    nhioconv_i2(&block.zero);
    return count;
}

// The layout follows the mask in the reply, not the one requested. With the full mask a record is
// 55 bytes wide.
void InterRounds::Read(char* reply, int size, const DealList& deals) {
    if (reply == nullptr || size < static_cast<int>(sizeof(InterRequest))) return;
    auto* head = reinterpret_cast<InterRequest*>(reply);
    nhioconv_i8(&head->mask);
    nhioconv_i2(&head->count);
    nhioconv_i2(&head->fields);
    nhioconv_i2(&head->zero);
    const int width = InterRecordWidth(head->mask);
    // Also keeps an empty mask from causing a division by zero below.
    if (width == 0) return;
    const int came = std::min(size, kInterReplySize) - static_cast<int>(sizeof(InterRequest));
    const int records = std::min<int>(head->count, came / width);
    const char* at = reply + sizeof(InterRequest);
    for (int i = 0; i < records; ++i) {
        std::string code;
        float price = 0;
        for (const InterField& f : kInterFields) {
            if ((head->mask & f.bit) == 0) continue;
            if (f.bit == 0x1) {
                code = DealFieldText(at, static_cast<std::size_t>(f.width));
                _ttrimRight(code, " \t\v\n\r");
            } else if (f.bit == 0x10) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, at, 4);
                // Swapped as an integer, so the reversed bytes are never handled as a float.
                nhioconv_i4(&bits);
                price = std::bit_cast<float>(bits);
            }
            at += f.width;
        }
        if (auto p = prices_.find(code); p != prices_.end()) p->second = price;
        // Several deals can share a code, for instance a buy and a sell, so the search does not
        // stop at the first match.
        for (const auto& item : deals)
            if (item->code == code) item->lastPrice = price;
    }
}

// Both parts go together: with old prices left, their codes would be skipped as already asked;
// with the old position, the first items of a new load would not be visited.
void InterRounds::Clear() {
    prices_.clear();
    next_ = 0;
}

DealRowTexts FormatDealRow(const DealSummaryItem& item) {
    DealRowTexts t;
    t.field[0] = CoreMemCopy2Trim(item.account.c_str(), static_cast<unsigned>(item.account.size()),
                                  zelutil::Trim::Both);
    t.field[1] =
        CoreMemCopy2Trim(item.code.c_str(), static_cast<unsigned>(item.code.size()), zelutil::Trim::Both);
    if (item.IsSuffixed()) t.field[1] += "-R";
    t.field[2] = item.IsBuy() ? "Buy" : "Sell";
    t.field[3] = std::to_string(item.quantity);
    vdd_AddComma(t.field[3]);
    // Guards the division. An amount of 1234500 over a quantity of 100 gives 123.45.
    if (item.quantity > 0)
        t.field[4] = FormattedDouble(
            static_cast<double>(item.amount) / 100 / static_cast<double>(item.quantity), 4, FMT_COMMA);
    const double amount = DealAmountOf(item), charges = DealChargesOf(item);
    t.field[5] = DealMoney(amount);
    t.field[6] = DealMoney(charges);
    // The fourth charge on its own; it is already part of field 6.
    t.field[7] = DealMoney((static_cast<double>(item.charge[3]) + 0.00001) / 100);
    // Charges raise the cost of a buy and reduce the proceeds of a sell: 1000.00 with 2.50 charges
    // nets 1002.50 or 997.50.
    t.field[8] = DealMoney(item.IsBuy() ? amount + charges : amount - charges);
    return t;
}

// Uses the same sign rule for the net as FormatDealRow; the two must change together.
void DealTotals::Add(const DealSummaryItem& item) {
    const double amount = DealAmountOf(item), charges = DealChargesOf(item);
    if (item.IsBuy()) {
        buyAmount += amount, buyCharges += charges, buyNet += amount + charges;
    } else {
        sellAmount += amount, sellCharges += charges, sellNet += amount - charges;
    }
}

DealTotals::Row DealTotals::Texts(int row) const {
    switch (row) {
        case 0:
            return {DealMoney(buyAmount), DealMoney(buyCharges), DealMoney(buyNet)};
        case 1:
            return {DealMoney(sellAmount), DealMoney(sellCharges), DealMoney(sellNet)};
        // Charges are added, not subtracted, since they fall on both sides. Buys of 1000 against
        // sells of 1500 show 500 as the amount.
        default:
            // The differences are shown as magnitudes.
            return {DealMoney(buyAmount - sellAmount, FMT_COMMA | FMT_NOMINUS),
                    DealMoney(buyCharges + sellCharges),
                    DealMoney(buyNet - sellNet, FMT_COMMA | FMT_NOMINUS)};
    }
}
