// The records of the order detail popup's inquiries.

#include "orderdetailrecords.h"

#include <algorithm>
#include <cstddef>

#include "zelutil/coreutil.h"

// Converts the numbers of the order detail popup's requests and replies in place and limits how
// many list rows may be read. Texts are left alone. A second swap of the same block undoes the
// first, so each block is swapped once. The reply routines walk every record slot whatever the
// count says, so they need the full reply structure, and ListRowsToShow needs a count that is
// already swapped.
void SwapOrderDetailsRequest(ZEVU_JXVDSORDERDETAILSINQ_RQ_INPUT0& block) {
    nhioconv_i4(&block.orderNo);
    nhioconv_i4(&block.orderKey);
}

void SwapDealRequest(ZEVU_JXVDSDEALDETAILSINQ_RQ_INPUT0& block) {
    nhioconv_i4(&block.orderNo);
    nhioconv_i4(&block.nextKey);
    nhioconv_i4(&block.rowsPerPage);
}

void SwapHistoryRequest(ZEVU_JXVDSCHANGEHISTORYINQ_RQ_INPUT0& block) {
    nhioconv_i4(&block.orderNo);
    nhioconv_i4(&block.nextKey);
    nhioconv_i4(&block.rowsPerPage);
    nhioconv_i4(&block.orderKey);
}

void SwapOrderDetailsReply(OrderDetailsReply& reply) {
    nhioconv_i4(&reply.header.count);
    for (ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1& r : reply.records) {
        for (std::int32_t* v :
             {&r.value45, &r.orderKey, &r.value64, &r.refNo, &r.orderNo, &r.tradeDate, &r.volume, &r.iceberg,
              &r.price, &r.matched, &r.value128, &r.value139, &r.cancelled})
            nhioconv_i4(v);
        // The record need not be aligned: its array is reached through its bytes.
        auto* values =
            reinterpret_cast<unsigned char*>(&r) + offsetof(ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1, value158);
        for (std::size_t i = 0; i < sizeof r.value158 / sizeof(std::int32_t); ++i)
            nhioconv_i4(values + i * sizeof(std::int32_t));
    }
}

void SwapDealReply(DealDetailsReply& reply) {
    nhioconv_i4(&reply.header.nextKey);
    nhioconv_i4(&reply.header.count);
    for (ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT1& r : reply.rows) {
        nhioconv_i4(&r.dealNo);
        nhioconv_i4(&r.price);
        nhioconv_i4(&r.volume);
        // The amount is eight bytes wide; two four-byte swaps would leave its halves in the wrong
        // order.
        nhioconv_i8(&r.amount);
    }
}

void SwapHistoryReply(ChangeHistoryReply& reply) {
    nhioconv_i4(&reply.header.nextKey);
    nhioconv_i4(&reply.header.count);
    for (ZEVU_JXVDSCHANGEHISTORYINQ_RQ_OUTPUT1& r : reply.rows) {
        nhioconv_i4(&r.price);
        nhioconv_i4(&r.volume);
        nhioconv_i4(&r.iceberg);
    }
}

int ListRowsToShow(std::int32_t count, int capacity, int bytes, std::size_t rowSize) {
    // The division drops a row that came only in part: 162 bytes with rows of 44 give (162 - 20) /
    // 44 = 3, so a count of 5 shows 3. A negative count, or a reply no longer than its header,
    // gives 0.
    const int header = static_cast<int>(sizeof(ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT0));
    const int received = bytes > header ? static_cast<int>((bytes - header) / static_cast<int>(rowSize)) : 0;
    return std::max(0, std::min({count, capacity, received}));
}
