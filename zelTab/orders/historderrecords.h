#pragma once

// The host records of the historical orders view: the inquiry "jxvds.order.history.inq", its
// reply of order and execution records, the texts of a row and the default date range of the
// view's pickers. Numbers travel big-endian and are swapped in place.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

inline constexpr const char* kHistOrderSubject = "jxvds.order.history.inq";
inline constexpr int kHistRecordsPerReply = 1000;
inline constexpr int kHistReplyHeader = 30;
inline constexpr int kHistRecordSize = 70;
inline constexpr int kHistReplySize = kHistReplyHeader + kHistRecordsPerReply * kHistRecordSize;  // 70030
inline constexpr std::int32_t kHistFirstKeys[3] = {99999999, 999999999, 0};

#pragma pack(push, 1)

// One order or execution record of a reply.
struct HistOrderRecord {
    std::int32_t date;  // YYYYMMDD
    char account[10];
    char symbol[20];
    char side;  // 'B' buy, anything else sell
    std::int32_t quantity;
    std::int32_t price;  // x 100
    std::int32_t matchedQuantity;
    std::int32_t matchedPrice;  // x 100
    char suffix;                // '2': the symbol is shown with "-R"
    char condition;             // ' ' a priced order, else a condition code
    char unused[17];

    // An order row opens a group; any other record is an execution row of the group above.
    bool IsOrder() const { return date >= 1 && quantity >= 1; }
    // Text fields as the grid and the filters take them: up to the first zero byte, both ends
    // trimmed.
    std::string AccountText() const;
    std::string SymbolText() const;
};
static_assert(sizeof(HistOrderRecord) == kHistRecordSize);

// The request.
struct HistOrderRequest {
    char userId[45];
    std::int32_t userType;
    std::int32_t fromDate;
    std::int32_t toDate;
    char account[31];
    std::int32_t keys[3];
    std::int32_t count;  // 1000
    char reserved[46];
};
static_assert(sizeof(HistOrderRequest) == 150);

struct HistOrderReplyHead {
    std::int32_t keys[3];
    char unused[14];
    std::int32_t count;
};
static_assert(sizeof(HistOrderReplyHead) == kHistReplyHeader);

#pragma pack(pop)

// The request of a page, numbers big-endian; the account is cut at 31 bytes.
HistOrderRequest BuildHistOrderRequest(const std::string& userId, int userType, std::int32_t fromDate,
                                       std::int32_t toDate, const std::string& account,
                                       const std::int32_t (&keys)[3]);

// A reply of `size` bytes, swapped in place: its keys, and the records that really came (the
// count it gives, at most 1000 and never past the bytes received).
struct HistOrderPage {
    std::int32_t keys[3] = {};
    int records = 0;
    const HistOrderRecord* first = nullptr;
};
HistOrderPage ReadHistOrderReply(char* reply, int size);

// The field texts of a row (field 0, the group marker, is the view's); an execution row has
// only fields 7 and 8. `condition` gives the text of a condition code.
struct HistRowTexts {
    std::string field[9];
};
HistRowTexts FormatHistRow(const HistOrderRecord& record, const char* (*condition)(char code));

// The pickers' default range from a calendar time: the To date is its local date, the From
// date the same day one month back as mktime normalises it. YYYYMMDD texts.
struct HistDateRange {
    std::string from, to;
};
HistDateRange DefaultHistDates(std::time_t now);
