#pragma once

// The three inquiries of the order detail popup (service group "4004"): one order's details, its
// deals in pages of 1000 and its change history in pages of 350. Numbers travel big-endian; the
// Swap routines turn a block to and from machine order. Texts are fixed-width and not terminated.

#include <cstddef>
#include <cstdint>

inline constexpr char kOrderDetailsSubject[] = "jxvds.order.details.inq";
inline constexpr char kDealDetailsSubject[] = "jxvds.deal.details.inq";
inline constexpr char kChangeHistorySubject[] = "jxvds.change.history.inq";
inline constexpr int kDealRowsPerPage = 1000;
inline constexpr int kHistoryRowsPerPage = 350;

#pragma pack(push, 1)

struct ZEVU_JXVDSORDERDETAILSINQ_RQ_INPUT0 {
    std::int32_t orderNo;   // 0
    std::int32_t orderKey;  // 4
    char zero8[40];         // 8
};
static_assert(sizeof(ZEVU_JXVDSORDERDETAILSINQ_RQ_INPUT0) == 48);

struct ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT0 {
    char unused0[16];    // 0
    std::int32_t count;  // 16
};
static_assert(sizeof(ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT0) == 20);

struct ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1 {
    char unused0[45];          // 0
    std::int32_t value45;      // 45
    char accountNo[10];        // 49
    char unused59;             // 59
    std::int32_t orderKey;     // 60
    std::int32_t value64;      // 64
    std::int32_t refNo;        // 68
    std::int32_t orderNo;      // 72
    std::int32_t tradeDate;    // 76: yyyymmdd
    char tradeTime[6];         // 80: HHMMSS
    char traderId[4];          // 86
    char symbol[20];           // 90
    char trustee;              // 110: '2' NVDR
    char side;                 // 111: 'B' buy, anything else sell
    std::int32_t volume;       // 112
    std::int32_t iceberg;      // 116
    std::int32_t price;        // 120: hundredths
    std::int32_t matched;      // 124
    std::int32_t value128;     // 128
    char status;               // 132
    char reason[3];            // 133
    char priceType;            // 136: ' ' limit, 'A', 'C', 'K', 'L', 'M'
    char validity;             // 137: ' ', 'I', 'F', 'O'
    char orderType;            // 138: ' ' normal, 'S' short lending, 'V' Auto Order
    std::int32_t value139;     // 139
    char cancelTime[6];        // 143
    std::int32_t cancelled;    // 149
    char cancelId[4];          // 153
    char unused157;            // 157
    std::int32_t value158[4];  // 158, 162, 166, 170
    char unused174[146];       // 174
};
static_assert(sizeof(ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1) == 320);

struct OrderDetailsReply {
    ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT0 header;
    ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1 records[2];
};
static_assert(sizeof(OrderDetailsReply) == 660);

struct ZEVU_JXVDSDEALDETAILSINQ_RQ_INPUT0 {
    std::int32_t orderNo;      // 0
    std::int32_t nextKey;      // 4: 0 for a first page
    std::int32_t rowsPerPage;  // 8: 1000
    char zero12[46];           // 12
};
static_assert(sizeof(ZEVU_JXVDSDEALDETAILSINQ_RQ_INPUT0) == 58);

// The header of the deal and history replies.
struct ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT0 {
    std::int32_t nextKey;  // 0
    char unused4[12];      // 4
    std::int32_t count;    // 16
};
static_assert(sizeof(ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT0) == 20);

struct ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT1 {
    char time[6];         // 0: HHMMSS
    std::int32_t dealNo;  // 6
    char traderId[4];     // 10
    std::int32_t price;   // 14: hundredths
    std::int32_t volume;  // 18
    std::int64_t amount;  // 22: hundredths
    char unused30[14];    // 30
};
static_assert(sizeof(ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT1) == 44);

struct DealDetailsReply {
    ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT0 header;
    ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT1 rows[kDealRowsPerPage];
};
static_assert(sizeof(DealDetailsReply) == 44020);

struct ZEVU_JXVDSCHANGEHISTORYINQ_RQ_INPUT0 {
    std::int32_t orderNo;      // 0
    std::int32_t nextKey;      // 4: 0 for a first page
    std::int32_t rowsPerPage;  // 8: 350
    std::int32_t orderKey;     // 12
    char zero16[42];           // 16
};
static_assert(sizeof(ZEVU_JXVDSCHANGEHISTORYINQ_RQ_INPUT0) == 58);

using ZEVU_JXVDSCHANGEHISTORYINQ_RQ_OUTPUT0 = ZEVU_JXVDSDEALDETAILSINQ_RQ_OUTPUT0;

struct ZEVU_JXVDSCHANGEHISTORYINQ_RQ_OUTPUT1 {
    char accountNo[10];    // 0
    std::int32_t price;    // 10: hundredths
    std::int32_t volume;   // 14
    std::int32_t iceberg;  // 18
    char trustee;          // 22
    char time[6];          // 23: HHMMSS
    char traderId[4];      // 29
    char detail[128];      // 33
    char priceType;        // 161
    char unused162[8];     // 162
};
static_assert(sizeof(ZEVU_JXVDSCHANGEHISTORYINQ_RQ_OUTPUT1) == 170);

struct ChangeHistoryReply {
    ZEVU_JXVDSCHANGEHISTORYINQ_RQ_OUTPUT0 header;
    ZEVU_JXVDSCHANGEHISTORYINQ_RQ_OUTPUT1 rows[kHistoryRowsPerPage];
};
static_assert(sizeof(ChangeHistoryReply) == 59520);

#pragma pack(pop)

// Byte order of every number of a block, in place (the same call both ways).
void SwapOrderDetailsRequest(ZEVU_JXVDSORDERDETAILSINQ_RQ_INPUT0& block);
void SwapDealRequest(ZEVU_JXVDSDEALDETAILSINQ_RQ_INPUT0& block);
void SwapHistoryRequest(ZEVU_JXVDSCHANGEHISTORYINQ_RQ_INPUT0& block);
void SwapOrderDetailsReply(OrderDetailsReply& reply);
void SwapDealReply(DealDetailsReply& reply);
void SwapHistoryReply(ChangeHistoryReply& reply);

// The rows of a list reply that may be shown: the header's count, at most `capacity`, and never
// more than the bytes read hold (`bytes` as the reply's read gave them).
int ListRowsToShow(std::int32_t count, int capacity, int bytes, std::size_t rowSize);
