#pragma once

// The records of the order inquiry "jxvds.order.status.inq" and of the real-time order notice,
// shared by the order status, matched and unmatched views, with the routines that turn them to
// machine order and keep their rows.
//
// How a view uses them:
//   request:  MakeOrderStatusRequest, MakeOrderSessionHeader, WexRqNgi(..., 140, ...)
//   reply:    WexGetRp into a zeroed OrderStatusReply, ConvertOrderReply, StoreOrderRecords
//   notice:   WexGetPb into a zeroed OrderNotice, ConvertOrderNotice, then the view's own merge
//             (CopyNoticeFields fills a row from the notice)
// Numbers travel big-endian; after the conversion every int field is in machine order. Texts are
// fixed-width, blank- or zero-padded; FieldText reads one within its width.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#pragma pack(push, 1)

// Request, 140 bytes, zero-filled before use.
struct ZEVU_JXVDSORDERSTATUSINQ_RQ_INPUT0 {
    char userId[45];           // 0: at most 45 characters
    std::int32_t userType;     // 45
    char queryKind;            // 49: '0' all orders, '1' matched, '2' unmatched
    char accountNo[31];        // 50: no terminator needed
    std::int32_t nextKey1;     // 81: 999999999 for a first page
    std::int32_t nextKey2;     // 85
    std::int32_t rowsPerPage;  // 89: 350
    char filler93[47];         // 93
};
static_assert(sizeof(ZEVU_JXVDSORDERSTATUSINQ_RQ_INPUT0) == 140);

// One order row of the reply, 170 bytes.
struct ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT1 {
    char userId[45];             // 0
    std::int32_t userType;       // 45
    char accountNo[10];          // 49
    char orderAction;            // 59: 'D' new, 'F' / 'f' cancel, 'G' change
    std::int32_t orderKey;       // 60: unique per record (key of the orders map)
    std::int32_t value64;        // 64
    std::int32_t refNo;          // 68: sent back with a change or cancel
    std::int32_t orderNo;        // 72: shared by the records of one order (key of the chains map)
    std::int32_t value76;        // 76
    char orderTime[6];           // 80: HHMMSS
    char symbol[20];             // 86
    char trustee;                // 106: '2' NVDR (shown with "-R")
    char side;                   // 107: 'B' buy, anything else sell
    std::int32_t volume;         // 108
    std::int32_t value112;       // 112
    std::int32_t price;          // 116: hundredths
    std::int32_t matchedVolume;  // 120
    std::int32_t matchedPrice;   // 124: hundredths
    char status;                 // 128: GetOrderStatusText
    char reason[3];              // 129
    char priceType;              // 132: GetOrderConditionText
    char validity;               // 133
    char autoOrder;              // 134
    char value135;               // 135
    std::int32_t linkNo1;        // 136
    std::int32_t linkNo2;        // 140
    std::int32_t value144;       // 144
    std::int32_t value148;       // 148
    std::int32_t cancelVolume;   // 152: also the volume of the last fill notice
    char cancelTime[6];          // 156: also the time of the last fill notice
    std::int32_t openVolume;     // 162
    char filler166[4];           // 166: not converted
};
static_assert(sizeof(ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT1) == 170);

// Reply header, 20 bytes.
struct ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT0 {
    std::int32_t nextKey1;  // 0
    std::int32_t nextKey2;  // 4
    char unused8[8];        // 8
    std::int32_t count;     // 16: rows that follow (at most 350)
};
static_assert(sizeof(ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT0) == 20);

inline constexpr int kOrderRowsPerPage = 350;

// The whole reply buffer: the header and 350 row slots.
struct OrderStatusReply {
    ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT0 header;
    ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT1 rows[kOrderRowsPerPage];
};
static_assert(sizeof(OrderStatusReply) == 59520);

// The real-time order notice, 430 bytes.
struct OrderNotice {
    char head[2];                // 0
    char userId[45];             // 2
    char filler47[20];           // 47
    std::int32_t userType;       // 67
    char accountNo[10];          // 71
    char orderAction;            // 81: 'D', 'F', 'f', 'G'
    std::int32_t orderKey;       // 82
    std::int32_t value86;        // 86
    std::int32_t refNo;          // 90
    std::int32_t orderNo;        // 94
    char symbol[20];             // 98
    char trustee;                // 118
    char side;                   // 119
    std::int32_t volume;         // 120
    std::int32_t value124;       // 124
    std::int32_t price;          // 128
    char priceType;              // 132
    char validity;               // 133
    char autoOrder;              // 134
    char value135;               // 135
    std::int32_t linkNo1;        // 136
    std::int32_t linkNo2;        // 140
    std::int32_t value144;       // 144
    std::int32_t value148;       // 148
    std::int32_t value152;       // 152
    char time[6];                // 156
    std::int32_t value162;       // 162
    std::int32_t matchedVolume;  // 166
    std::int32_t matchedPrice;   // 170
    std::int64_t value174;       // 174
    std::int32_t openVolume;     // 182
    std::int32_t value186;       // 186
    char status;                 // 190
    char reason[3];              // 191
    std::int32_t value194;       // 194
    std::int32_t value198;       // 198
    char filler202[2];           // 202
    char text[128];              // 204: shown as a row's hint
    std::int64_t amount332[7];   // 332
    char filler388[42];          // 388
};
static_assert(sizeof(OrderNotice) == 430);

#pragma pack(pop)

// The names the unmatched view gives them.
using OrderStatusRequest = ZEVU_JXVDSORDERSTATUSINQ_RQ_INPUT0;
using OrderStatusRecord = ZEVU_JXVDSORDERSTATUSINQ_RQ_OUTPUT1;

// A stored order row: the record, its place in the shown list counted from the bottom (-1 when
// it is not shown) and the text of the last notice for it (at most 128 characters; empty for a
// row that came with a reply). New rows are zero-filled.
struct OrderRow {
    OrderStatusRecord record{};
    std::int32_t displayIndex = 0;
    std::string notice;
    bool checked = false;  // the order status view's check column
};

// The rows a view keeps. Rows are owned by `orders`; `chains` and `shown` point into it.
struct OrderRowStore {
    std::map<std::int32_t, std::unique_ptr<OrderRow>> orders;  // order key -> row
    std::map<std::int32_t, OrderRow*> chains;                  // order number -> latest row
    std::set<std::string> accounts;                            // trimmed account texts
    std::set<std::string> symbols;                             // trimmed symbol texts
    std::deque<OrderRow*> shown;                               // in grid row order

    void Clear();
};

// A fixed-width text field: the characters up to the field's width or its first zero byte,
// blanks (space, tab, vertical tab, line feed, carriage return) trimmed at both ends. The order
// views read a row's account and symbol this way for the filter sets and the filter test too: the
// host's fields are not terminated, and a text read on to the first zero byte would take in the
// fields that follow (the account its order action and key, the symbol its flags and volume).
std::string FieldText(const char* field, std::size_t width);
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

// The reply of "jxvds.order.status.inq" (a buffer of sizeof(OrderStatusReply)) to machine order
// in place: the header's three numbers and the numbers of all 350 row slots, whatever the count.
void ConvertOrderReply(void* reply);

// Enters the rows of a converted reply: for each of the header's count rows (at most 350 and
// no more than `received` bytes hold) a new zero-filled row with a copy of the record under its
// order key, in the chains under its order number when that is not 0 and not there yet; its
// account and symbol go into the sets. A record whose key is stored already is skipped (the
// stored row stays). Returns the records read.
int StoreOrderRecords(OrderRowStore& store, const void* reply, int received);

// A 430-byte notice to machine order in place.
void ConvertOrderNotice(void* notice);

// Copies the notice's fields into an order record (texts with at most their width). The order
// time (notice 156 to record 80) is copied when `withTime` is set.
void CopyNoticeFields(const OrderNotice& notice, OrderStatusRecord& record, bool withTime);

// The notice's text (at most 128 characters).
std::string NoticeText(const OrderNotice& notice);

// A request for the signed-on user (id and type from zeldata): zero-filled, the query kind, the
// account (at most 31 characters), the keys and 350 rows per page, numbers big-endian.
void MakeOrderStatusRequest(OrderStatusRequest& out, char queryKind, const std::string& account,
                            std::int32_t key1, std::int32_t key2);

// The 45-byte session header of every inquiry of the order views: "4004", then zeros.
void MakeOrderSessionHeader(char (&out)[45]);

// The first-page keys.
inline constexpr std::int32_t kOrderFirstPageKey = 999999999;
