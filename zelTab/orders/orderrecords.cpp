// The order inquiry's records and the order notice: conversion and storage of rows.

#include "orderrecords.h"

#include <algorithm>
#include <cstring>

#include "zeldata/accinfo.h"
#include "zelutil/coreutil.h"

// Turns order replies and notices to machine order, files reply rows in a store and builds the
// request that asks for them. Conversion works on raw bytes through offset tables, and these
// assertions tie some of those offsets to the packed structures. A reply has to be converted once
// before StoreOrderRecords, which uses its count, order key and order number as plain integers;
// likewise a notice before CopyNoticeFields.
static_assert(offsetof(OrderStatusRequest, nextKey1) == 81);
static_assert(offsetof(OrderStatusRecord, orderKey) == 60);
static_assert(offsetof(OrderStatusRecord, orderNo) == 72);
static_assert(offsetof(OrderStatusRecord, symbol) == 86);
static_assert(offsetof(OrderStatusRecord, status) == 128);
static_assert(offsetof(OrderStatusRecord, openVolume) == 162);
static_assert(offsetof(OrderNotice, accountNo) == 71);
static_assert(offsetof(OrderNotice, orderNo) == 94);
static_assert(offsetof(OrderNotice, time) == 156);
static_assert(offsetof(OrderNotice, status) == 190);
static_assert(offsetof(OrderNotice, text) == 204);
static_assert(offsetof(OrderNotice, amount332) == 332);

namespace {

// Offsets of the 32-bit numbers of one order row.
constexpr int kOrderRowInts[] = {45,  60,  64,  68,  72,  76,  108, 112, 116,
                                 120, 124, 136, 140, 144, 148, 152, 162};
// Offsets of the numbers of a notice.
constexpr int kOrderNoticeInts[] = {67,  82,  86,  90,  94,  120, 124, 128, 136, 140,
                                    144, 148, 152, 162, 166, 170, 182, 186, 194, 198};
// The eight-byte numbers are kept apart because they need the wider swap. 332 to 380 in steps of 8
// are the seven elements of amount332.
constexpr int kOrderNoticeLongs[] = {174, 332, 340, 348, 356, 364, 372, 380};

bool IsOrderFieldBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\n' || c == '\r';
}

// strncpy of exactly `width` characters: stops at a zero byte and zero-fills the rest.
void CopyOrderText(char* to, const char* from, std::size_t width) {
    std::size_t n = 0;
    while (n < width && from[n] != '\0') {
        to[n] = from[n];
        ++n;
    }
    // Clears what a longer earlier text left behind. A text that fills the width gets no
    // terminator, as the length here is then 0.
    std::memset(to + n, 0, width - n);
}

// Swaps its own copy, so the caller's value stays in machine order.
std::int32_t OrderToBig32(std::int32_t value) {
    nhioconv_i4(&value);
    return value;
}

}  // namespace

void OrderRowStore::Clear() {
    // The shown list and the chains hold bare pointers to rows that the orders map owns, so they
    // are emptied before the rows are freed.
    shown.clear();
    chains.clear();
    orders.clear();
    accounts.clear();
    symbols.clear();
}

// Finds the end first, so nothing after a zero byte counts as text, then trims inward. For " 12345
// " and a zero byte, end is 7, begin becomes 1 and end 6, which leaves "12345". A field of blanks
// only gives an empty string.
std::string FieldText(const char* field, std::size_t width) {
    std::size_t end = 0;
    while (end < width && field[end] != '\0')
        ++end;
    std::size_t begin = 0;
    while (begin < end && IsOrderFieldBlank(field[begin]))
        ++begin;
    while (end > begin && IsOrderFieldBlank(field[end - 1]))
        --end;
    return std::string(field + begin, end - begin);
}

void ConvertOrderReply(void* reply) {
    auto* bytes = static_cast<unsigned char*>(reply);
    nhioconv_i4(bytes + 0);
    nhioconv_i4(bytes + 4);
    nhioconv_i4(bytes + 16);
    // Slots the host did not fill stay zero in a zeroed buffer, since swapping zero changes
    // nothing. The last slot ends at 20 + 350 * 170 = 59520, so a shorter buffer would be overrun.
    for (int slot = 0; slot < kOrderRowsPerPage; ++slot) {
        unsigned char* row = bytes + sizeof(ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT0) +
                             static_cast<std::size_t>(slot) * sizeof(OrderStatusRecord);
        for (int at : kOrderRowInts)
            nhioconv_i4(row + at);
    }
}

int StoreOrderRecords(OrderRowStore& store, const void* reply, int received) {
    const auto* page = static_cast<const OrderStatusReply*>(reply);
    // The header's count is the host's word; never read past the page or past what came.
    const int room = std::max(0, received - static_cast<int>(sizeof(ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT0))) /
                     static_cast<int>(sizeof(OrderStatusRecord));
    // With 700 bytes received, room is (700 - 20) / 170 = 4, so a count of 350 is cut to 4. A
    // negative count becomes 0.
    const int count = std::clamp(std::min<int>(page->header.count, room), 0, kOrderRowsPerPage);
    for (int i = 0; i < count; ++i) {
        const OrderStatusRecord& record = page->rows[i];
        const std::int32_t key = record.orderKey;
        // A key that is there already keeps its row; the record is dropped whole, so that no
        // chain and no filter entry names a row that was not kept.
        if (store.orders.find(key) != store.orders.end()) continue;
        auto row = std::make_unique<OrderRow>();
        row->record = record;
        // The row has its own allocation, so this pointer stays valid while the map grows and
        // until the row is erased.
        OrderRow* kept = store.orders.emplace(key, std::move(row)).first->second.get();
        const std::int32_t orderNo = record.orderNo;
        // emplace does not replace an entry: of several records with one order number, the first
        // one stored stays in the chains.
        if (orderNo != 0) store.chains.emplace(orderNo, kept);
        store.accounts.insert(FieldText(record.accountNo));
        store.symbols.insert(FieldText(record.symbol));
    }
    // Includes the records skipped as duplicates, so it can exceed the number of rows added.
    return count;
}

void ConvertOrderNotice(void* notice) {
    auto* bytes = static_cast<unsigned char*>(notice);
    for (int at : kOrderNoticeInts)
        nhioconv_i4(bytes + at);
    for (int at : kOrderNoticeLongs)
        nhioconv_i8(bytes + at);
}

// Copies field by field because the two layouts differ: value86 goes to value64, value124 to
// value112 and value152 to value76. The record's cancelVolume and cancelTime are not touched and
// keep what they held.
void CopyNoticeFields(const OrderNotice& n, OrderStatusRecord& r, bool withTime) {
    CopyOrderText(r.userId, n.userId, sizeof r.userId);
    r.userType = n.userType;
    CopyOrderText(r.accountNo, n.accountNo, sizeof r.accountNo);
    r.orderAction = n.orderAction;
    r.orderKey = n.orderKey;
    r.value64 = n.value86;
    r.refNo = n.refNo;
    r.orderNo = n.orderNo;
    CopyOrderText(r.symbol, n.symbol, sizeof r.symbol);
    r.trustee = n.trustee;
    r.side = n.side;
    r.volume = n.volume;
    r.value112 = n.value124;
    r.price = n.price;
    r.priceType = n.priceType;
    r.validity = n.validity;
    r.autoOrder = n.autoOrder;
    r.value135 = n.value135;
    r.linkNo1 = n.linkNo1;
    r.linkNo2 = n.linkNo2;
    r.value144 = n.value144;
    r.value148 = n.value148;
    r.value76 = n.value152;
    if (withTime) CopyOrderText(r.orderTime, n.time, sizeof r.orderTime);
    r.matchedVolume = n.matchedVolume;
    r.matchedPrice = n.matchedPrice;
    r.openVolume = n.openVolume;
    r.status = n.status;
    CopyOrderText(r.reason, n.reason, sizeof r.reason);
}

std::string NoticeText(const OrderNotice& notice) {
    const char* text = notice.text;
    // The text may fill all 128 bytes without a zero, so the width bounds the scan.
    std::size_t n = 0;
    while (n < sizeof notice.text && text[n] != '\0')
        ++n;
    return std::string(text, n);
}

void MakeOrderStatusRequest(OrderStatusRequest& out, char queryKind, const std::string& account,
                            std::int32_t key1, std::int32_t key2) {
    std::memset(&out, 0, sizeof out);
    std::string user;
    std::int32_t userType = 0;
    if (zeldata::IAccInfo* info = zeldata::GetIAccInfo()) {
        info->GetUserId(user);
        userType = info->GetUserType();
    }
    // Cuts a longer id to the field. Without account information the id stays zero-filled and the
    // user type 0.
    std::memcpy(out.userId, user.data(), std::min(user.size(), sizeof out.userId));
    out.userType = OrderToBig32(userType);
    out.queryKind = queryKind;
    std::memcpy(out.accountNo, account.data(), std::min(account.size(), sizeof out.accountNo));
    out.nextKey1 = OrderToBig32(key1);
    out.nextKey2 = OrderToBig32(key2);
    out.rowsPerPage = OrderToBig32(kOrderRowsPerPage);
}

void MakeOrderSessionHeader(char (&out)[45]) {
    std::memset(out, 0, sizeof out);
    // Copies four characters without the literal's terminator; the other 41 bytes are zero from
    // the memset.
    std::memcpy(out, "4004", 4);
}
