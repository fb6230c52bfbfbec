#pragma once

// The host records of the deal summary view: the deal inquiry "jxvds.deal.summary.inq" and the
// current-data inquiry "jxiis.inter" that prices the codes of the deals, the deal items the view
// keeps, the rounds of "jxiis.inter" over a load and the texts of a deal row and of the totals.
// Numbers travel big-endian and are swapped in place.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* kDealSummarySubject = "jxvds.deal.summary.inq";
inline constexpr const char* kInterSubject = "jxiis.inter";

inline constexpr int kDealRowsPerReply = 450;
inline constexpr int kDealReplyHeader = 20;
inline constexpr int kDealReplyRowSize = 110;
inline constexpr int kDealReplySize = kDealReplyHeader + kDealRowsPerReply * kDealReplyRowSize;  // 49520
inline constexpr int kInterCodesPerRequest = 200;
inline constexpr std::int64_t kInterFieldMask = 0x88031D;
inline constexpr int kInterReplySize = 81435;

#pragma pack(push, 1)

// The request of "jxvds.deal.summary.inq".
struct DealSummaryRequest {
    char userId[45];
    std::int32_t userType;  // big-endian on the wire
    char account[10];
    char accountFlag;  // the byte after the account number in the account's sign-on entry
    std::int32_t key;  // 0 for a fresh request, else the kept continuation key
    char reserved[16];
};
static_assert(sizeof(DealSummaryRequest) == 80);

// One record of a deal reply.
struct DealSummaryReplyRow {
    char account[10];
    char side;  // 'B' buy, anything else sell
    char code[20];
    char kind[2];  // "2": a code shown with "-R"
    std::int64_t quantity;
    std::int64_t amount;     // hundredths
    std::int64_t charge[4];  // hundredths
    std::int64_t value7;
    std::int64_t value8;
    char unused[13];
};
static_assert(sizeof(DealSummaryReplyRow) == kDealReplyRowSize);

struct DealSummaryReplyHead {
    std::int32_t key;
    char unused[12];
    std::int32_t count;
};
static_assert(sizeof(DealSummaryReplyHead) == kDealReplyHeader);

struct InterRequestEntry {
    char marker;  // '1'
    char code[20];
    char zero;
};
static_assert(sizeof(InterRequestEntry) == 22);

// The request of "jxiis.inter"; its reply starts with the same block.
struct InterRequest {
    std::int64_t mask;
    char marker;          // '1'
    std::int16_t count;   // entries that follow
    std::int16_t fields;  // 8
    std::int16_t zero;
    char reserved[20];
    InterRequestEntry entries[kInterCodesPerRequest];
};
static_assert(sizeof(InterRequest) == 4435);

#pragma pack(pop)

// One deal as the view keeps it. Texts stand as they came: up to the first zero byte, at most
// the field's width.
struct DealSummaryItem {
    std::string account;
    char side = 0;
    std::string code;
    std::string kind;
    std::int64_t quantity = 0;
    std::int64_t amount = 0;
    std::int64_t charge[4] = {};
    std::int64_t value7 = 0;
    std::int64_t value8 = 0;
    double lastPrice = 0;

    bool IsBuy() const { return side == 'B'; }
    // Kind "2" after trimming: the code is shown with "-R".
    bool IsSuffixed() const;
};

using DealList = std::vector<std::unique_ptr<DealSummaryItem>>;

// The request of a page: account text (at most 10 characters), the flag byte of its sign-on
// entry and the key, numbers big-endian.
DealSummaryRequest BuildDealSummaryRequest(const std::string& userId, int userType,
                                           const std::string& account, char accountFlag, std::int32_t key);

// A deal reply of `size` bytes (as WexGetRp gave it), swapped in place. The records read are
// the count the reply gives, never more than the 450 it can hold nor past the bytes that came.
struct DealSummaryPage {
    std::int32_t key = 0;
    std::vector<DealSummaryItem> items;
};
DealSummaryPage ReadDealSummaryReply(char* reply, int size);

// The rounds of "jxiis.inter" over one load: every code of the deal list is asked once, at
// most 200 codes a request. Prices received go to the table and to every item of the code.
class InterRounds {
public:
    // Fills `block` (big-endian) with the codes not yet asked, from the next unvisited item of
    // `deals` on, and returns the number of entries (0 is a valid request).
    int Next(const DealList& deals, InterRequest& block);
    // True while items of `deals` have not been visited by a request.
    bool Pending(const DealList& deals) const { return next_ < deals.size(); }
    // Reads a reply of `size` bytes: its head in wire order, then the per-code records its mask
    // describes. Stops at the records that came.
    void Read(char* reply, int size, const DealList& deals);
    void Clear();
    const std::map<std::string, double>& Prices() const { return prices_; }

private:
    std::map<std::string, double> prices_;  // also which codes were asked
    std::size_t next_ = 0;
};

// Width of a per-code record of "jxiis.inter" for a field mask; 0 when the mask holds a field
// whose width is unknown (such a reply cannot be walked).
int InterRecordWidth(std::int64_t mask);

// The nine texts of a deal row by field number; field 4 (average price) is empty when the
// quantity is 0 or less. Field 2 is "Buy" or "Sell".
struct DealRowTexts {
    std::string field[9];
};
DealRowTexts FormatDealRow(const DealSummaryItem& item);

// The sums of the totals rows.
struct DealTotals {
    double buyAmount = 0, buyCharges = 0, buyNet = 0;
    double sellAmount = 0, sellCharges = 0, sellNet = 0;
    void Add(const DealSummaryItem& item);
    // Texts of a totals row (0 "Total Buy", 1 "Total Sell", 2 "Buy/Sell Amount") for the
    // amount, charges and net columns.
    struct Row {
        std::string amount, charges, net;
    };
    Row Texts(int row) const;
};
