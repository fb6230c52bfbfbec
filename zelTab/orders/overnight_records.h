#pragma once

// The overnight orders view's host records and the pure steps around them: the 80-byte inquiry
// of "jxvds.offorder.status.inq", its reply of up to 500 rows of 110 bytes, the texts of a row's
// grid cells and the stock order of a change or a cancel built from a row and its cell texts.
// Integer fields travel big-endian; texts are single-byte characters, not terminated unless
// shorter than their field.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zelCoreCom/stockorder.h"

#pragma pack(push, 1)

// The inquiry, zero-filled and then filled by BuildOvernightRequest.
struct OvernightOrderRequest {
    char userId[45];        // 0
    std::int32_t userType;  // 45
    char account[10];       // 49
    char accountKind;       // 59: the byte after the account number in its sign-on entry
    std::int32_t nextSeq;   // 60: 0 on a first page
    char nextKey[10];       // 64
    char nextFlag;          // 74
    char reserved[5];       // 75
};
static_assert(sizeof(OvernightOrderRequest) == 80);

// One off-hours order.
struct OvernightOrderRow {
    std::int32_t orderNo;  // 0
    char account[10];      // 4
    char symbol[20];       // 14
    char trustee[2];       // 34: "2" shows the symbol with "-R"
    char side;             // 36: 'B' buy, anything else sell
    std::int32_t price;    // 37: hundredths; below 1 for an order without a price
    char condition;        // 41: ' ' limit, 'A', 'C', 'K', 'L', 'M'
    std::int32_t volume;   // 42
    std::int32_t value46;  // 46: the host's
    char validity;         // 50: 'I', 'F', 'O' or ' '
    char filler51[4];      // 51
    std::int32_t rowWord;  // 55: handed back with a change or cancel
    char time[6];          // 59: "HHMMSS"
    char status[3];        // 65: "O" waiting, "X" cancelled
    char filler68[2];      // 68
    std::int32_t value70;  // 70: the host's
    char filler74[10];     // 74
    std::int32_t value84;  // 84: the host's
    char locked;           // 88: 'Y' when the order can no longer be changed or cancelled
    char filler89[21];     // 89
};
static_assert(sizeof(OvernightOrderRow) == 110);

inline constexpr int kOvernightMaxRows = 500;

// The reply, as read into its buffer.
struct OvernightOrderReply {
    char nextKey[10];                           // 0: kept, trimmed, when more data follows
    char nextFlag;                              // 10
    std::int32_t nextSeq;                       // 11
    char filler15[11];                          // 15
    std::int32_t count;                         // 26
    OvernightOrderRow rows[kOvernightMaxRows];  // 30

    // To the machine's byte order, in place: the header's two integers and the seven integers of
    // every row slot, whatever the count.
    void SwapByteOrder();
};
static_assert(sizeof(OvernightOrderReply) == 55030);
static_assert(offsetof(OvernightOrderReply, rows) == 30);

#pragma pack(pop)

inline constexpr char kOvernightService[] = "jxvds.offorder.status.inq";
inline constexpr int kOvernightHeaderOffset = static_cast<int>(offsetof(OvernightOrderReply, rows));

// What a reply that announced more data handed back, sent again with the next page.
struct OvernightContinuation {
    std::string key;  // up to 10 characters, trimmed at both ends
    char flag = ' ';
    std::int32_t seq = 0;
};

// The request's values besides the continuation.
struct OvernightRequestFields {
    std::string userId;
    std::int32_t userType = 0;
    std::string account;  // at most 10 characters go out; nothing when empty
    char accountKind = 0;
};

// The 80 bytes to send, integers already big-endian. `next` null: a first page (zeros);
// otherwise the kept sequence, the whole kept key (all of its up to 10 characters) and flag.
OvernightOrderRequest BuildOvernightRequest(const OvernightRequestFields& fields,
                                            const OvernightContinuation* next);

// A swapped reply of which `received` bytes came: the rows it really holds, at most the header's
// count, at most 500 and never past the bytes received (none for a count of 0 or less).
std::vector<OvernightOrderRow> ReadOvernightRows(const OvernightOrderReply& reply, std::size_t received);
// The continuation of a swapped reply.
OvernightContinuation ReadOvernightContinuation(const OvernightOrderReply& reply);

// The texts of a row's cells (text fields read within their width, FieldText of orderrecords.h).
bool OvernightIsReal(const OvernightOrderRow& row);  // trustee kind trims to "2"
std::string OvernightAccountText(const OvernightOrderRow& row);
std::string OvernightSymbolCode(const OvernightOrderRow& row);  // without "-R"
std::string OvernightSymbolText(const OvernightOrderRow& row);  // with "-R" for trustee "2"
std::string OvernightTimeText(const OvernightOrderRow& row);    // "09:30:15"; other lengths as they stand
// "123,456.78"; below 1 the condition's text ("ATO"), or "0.00" when it has none.
std::string OvernightPriceText(const OvernightOrderRow& row);
std::string OvernightVolumeText(const OvernightOrderRow& row);  // "1,500"
std::string OvernightStatusText(const OvernightOrderRow& row);  // "O(Offline)", "X(Cancel)", ""
bool OvernightIsBuy(const OvernightOrderRow& row);

// A number typed or shown with thousands separators, as a change or cancel reads it.
long long OvernightVolumeOf(const std::string& text);
// Hundredths of a price text: (value + 0.00001) x 100, truncated; may be beyond 32 bits.
long long OvernightHundredthsOf(const std::string& text);

// Why BuildOvernightOrder sent nothing.
enum class OvernightOrderCheck {
    Ready,      // the record is filled
    Unchanged,  // a change with the row's own price and volume: the price cell opens instead
    NoVolume,   // a volume of 0 or less
    TooLarge,   // a price or volume that does not fit the record's 32-bit fields
};

// Fills a change ('G') or cancel ('F') of the row from the cell texts of its price and volume.
OvernightOrderCheck BuildOvernightOrder(const OvernightOrderRow& row, bool change,
                                        const std::string& priceText, const std::string& volumeText,
                                        zelCoreCom::STOCK_ORDER_RECORD& record);
