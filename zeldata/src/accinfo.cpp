// The sign-on records of the PC client and the account information read from the first one.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>

#include "internal.h"
#include "zelutil/coreutil.h"

namespace zeldata {

namespace {

using Record = ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0;

// A text of at most 45 characters, as the data keys take it.
WexValue IdValue(const char* text) {
    // strnlen bounds the read, so a text of 50 characters gives a key of its first 45, and a
    // shorter one is taken whole without blanks added. The callers turn a null pointer away first.
    return WexValue::FromText(std::string(text, strnlen(text, 45)));
}

// The copy is allocated here and belongs to the caller, who gives it back through
// ReleaseSignOnAccInfo. An answer that is not a byte block gives null.
const Record* CopyRecord(const WexValue& out) {
    if (out.kind != WexValue::Bytes) return nullptr;
    auto* record = new Record;
    // Zeroed first because the answer may be shorter than the record; the fields it does not reach
    // then read as zero. A longer answer is cut to the record's size.
    std::memset(record, 0, sizeof *record);
    std::memcpy(record, out.bytes.data(), std::min(out.bytes.size(), sizeof *record));
    return record;
}

struct RecordDeleter {
    void operator()(const Record* r) const { ReleaseSignOnAccInfo(r); }
};
using RecordPtr = std::unique_ptr<const Record, RecordDeleter>;

// Takes a fresh copy with each call, so a method that needs several fields should hold one result
// instead of calling again.
RecordPtr FirstRecord() {
    return RecordPtr(GetSignOnAccInfoByIndex(0));
}

// The number of account entries that can be read (the count, at most 50).
int EntryCount(const Record& r) {
    const std::int32_t count = r.accountCount;  // a packed field: copied before it is compared
    // A negative count becomes 0, so the loops over the entries do not run at all; a count of 70
    // becomes 50.
    return std::clamp<std::int32_t>(count, 0, 50);
}

// `width` bytes at `offset` of the first record, padding kept.
bool FieldText(std::string& out, std::size_t offset, std::size_t width) {
    // Cleared before the record is fetched, so a failed call leaves an empty text and not the
    // caller's old one.
    out.clear();
    RecordPtr r = FirstRecord();
    if (!r) return false;
    out.assign(reinterpret_cast<const char*>(r.get()) + offset, width);
    return true;
}

}  // namespace

int IsSignOnUserId(const char* id) {
    if (id == nullptr) return 0;
    WexValue out;
    // The same key that fetches a record by its id serves as the test for existence; the record
    // itself is dropped.
    return detail::WexGetData(39, IdValue(id), out) ? 1 : 0;
}

// The answer may arrive as a number or as text, and both are accepted. A failed query or another
// kind counts as no sign-on records.
pal::LONG GetSignOnAccCount() {
    WexValue out;
    if (!detail::WexGetData(38, {}, out)) return 0;
    if (out.kind == WexValue::Int) return out.number;
    if (out.kind == WexValue::Text) return std::atoi(out.bytes.c_str());
    return 0;
}

// Key 39 takes either a number, read as a position, or a text, read as an id. This lookup and the
// one by text differ in that argument alone.
const Record* GetSignOnAccInfoByIndex(pal::LONG index) {
    WexValue out;
    if (!detail::WexGetData(39, WexValue::FromInt(index), out)) return nullptr;
    return CopyRecord(out);
}

// A null text means the first record. An empty text does not: it is looked up as it stands.
const Record* GetSignOnAccInfoByAccNo(const char* text) {
    if (text == nullptr) return GetSignOnAccInfoByIndex(0);
    WexValue out;
    if (!detail::WexGetData(39, IdValue(text), out)) return nullptr;
    return CopyRecord(out);
}

void ReleaseSignOnAccInfo(const Record* record) {
    delete record;
}

int RemoveSignOnAccByAccNo(const char* text) {
    if (text == nullptr) return 0;
    return detail::WexSetData(40, IdValue(text)) ? 1 : 0;
}

int RemoveAllSignOnAcc() {
    return detail::WexSetData(41, {}) ? 1 : 0;
}

namespace {
std::atomic<bool>& SignedOffFlag() {
    // A local static is built on first use, so the flag is ready even when another static
    // initialiser asks for it. Nothing sets it back to false, so the mark lasts as long as the
    // process.
    static std::atomic<bool> flag{false};
    return flag;
}
}  // namespace

void MarkSessionSignedOff() {
    SignedOffFlag() = true;
}

bool SessionSignedOff() {
    return SignedOffFlag();
}

// Fills a fixed-width field without a terminator: "ABC" with length 0xFFFFFFFF in a field of 8 is
// measured as 3 and stored as "ABC" and five blanks. A longer text is cut to the field.
void SetStrE2EData(std::uint8_t* field, unsigned fieldLength, const char* text, unsigned textLength) {
    if (field == nullptr) return;
    // Must come before the length test, or a null text with length 0xFFFFFFFF would reach strlen.
    if (text == nullptr) textLength = 0;
    if (textLength == 0xFFFFFFFFu) textLength = static_cast<unsigned>(std::strlen(text));
    std::memset(field, 0x20, fieldLength);
    std::memcpy(field, text, std::min(fieldLength, textLength));
}

int UsertypeIs(NC_USERTYPES category) {
    return GetIAccInfo()->GetUserCategory() == category ? 1 : 0;
}

std::string GetBusinessDate() {
    RecordPtr r = FirstRecord();
    return r ? std::to_string(r->businessDate) : std::string();
}

// Gives the count as the record states it, without the limits of EntryCount, so it is no bound for
// a loop over the entries.
int GetAccountCount() {
    RecordPtr r = FirstRecord();
    return r ? r->accountCount : 0;
}

int IsDevelopmentServer() {
    WexValue out;
    if (!detail::WexGetData(104, {}, out)) return 0;
    // Only the low 16 bits decide: 65536 becomes 0 and reads as no.
    const std::int16_t v = out.kind == WexValue::Int
                               ? static_cast<std::int16_t>(out.number)
                               : static_cast<std::int16_t>(std::atoi(out.bytes.c_str()));
    return v != 0 ? 1 : 0;
}

std::string GetEmployeeDptCode() {
    return {};
}
void SetEmployeeDptCode(std::string) {}

// Holds no state of its own: its methods read the sign-on record anew, so answers follow a change
// of sign-on, and two calls in a row may see different records.
class CAccInfo final : public IAccInfo {
public:
    virtual ~CAccInfo() = default;
    void Delete() override {}

    // Without a record the type is 0, the same as for a record of type 0, and GetUserLevel then
    // gives 1.
    int GetUserType() override {
        RecordPtr r = FirstRecord();
        return r ? r->userType : 0;
    }

    int GetUserCategory() override {
        RecordPtr r = FirstRecord();
        if (!r) return 0;
        return r->userType == 0 || r->userType == 1 ? NC_USERTYPE_CUSTOMER : NC_USERTYPE_STAFF;
    }

    bool GetUserName(std::string& out) override { return FieldText(out, offsetof(Record, userName), 32); }

    // Returns `out` even when nothing matched: the account number is then seven blanks and the
    // other 74 of the 81 bytes are zero. Null comes back only for a null `out`.
    ZelAccountRecord* GetAccount(ZelAccountRecord* out, const char* userId, const char* accountNo) override {
        if (out == nullptr) return nullptr;
        std::memset(out->accountNo, ' ', sizeof out->accountNo);
        std::memset(reinterpret_cast<char*>(out) + 7, 0, 81 - 7);
        RecordPtr r(GetSignOnAccInfoByAccNo(userId));
        if (!r) return out;
        const std::string wanted = accountNo ? accountNo : "";
        for (int i = 0; i < EntryCount(*r); ++i) {
            const ZelAccountRecord& entry = r->accounts[i];
            // An empty or null account number takes the first entry. Otherwise all seven bytes
            // must match, so a number of five characters finds nothing.
            if (wanted.empty() || std::string(entry.accountNo, 7) == wanted) {
                std::memcpy(out, &entry, 81);
                break;
            }
        }
        return out;
    }

    ZelAccountRecord* GetAccountOfUser(ZelAccountRecord* out, const char* accountNo) override {
        std::string id;
        GetUserId(id);
        return GetAccount(out, id.c_str(), accountNo);
    }

    // The empty number makes GetAccount take the first entry. With no entry the result is seven
    // blanks, not an empty text.
    std::string GetFirstAccountNo() override {
        ZelAccountRecord record{};
        GetAccountOfUser(&record, "");
        return std::string(record.accountNo, 7);
    }

    // True with an empty list means a record without accounts; false means there is no record.
    bool GetAccountNoList(std::vector<std::string>& out) override {
        out.clear();
        RecordPtr r = FirstRecord();
        if (!r) return false;
        for (int i = 0; i < EntryCount(*r); ++i)
            out.emplace_back(r->accounts[i].accountNo, 7);
        return true;
    }

    int GetUserLevel() override {
        switch (GetUserType()) {
            case 0:
                return 1;
            case 1:
                return 2;
            case 11:
                return 3;
            case 15:
                return 4;
            case 16:
                return 5;
            case 17:
                return 6;
            default:
                return 0;
        }
    }

    bool GetUserId(std::string& out) override { return FieldText(out, offsetof(Record, userId), 45); }
    bool GetUserIdShort(std::string& out) override { return FieldText(out, offsetof(Record, userId), 13); }
    bool GetCustomerNo(std::string& out) override { return FieldText(out, offsetof(Record, customerNo), 20); }
    bool GetCustomerNoShort(std::string& out) override {
        return FieldText(out, offsetof(Record, customerNo), 13);
    }

    bool IsMyAccount(const char* accountNo) override {
        if (accountNo == nullptr) return false;
        RecordPtr r = FirstRecord();
        if (!r) return false;
        for (int i = 0; i < EntryCount(*r); ++i)
            if (std::string(r->accounts[i].accountNo, 7) == accountNo) return true;
        return false;
    }

    char GetGradeChar() override {
        RecordPtr r = FirstRecord();
        return r ? r->grade : ' ';
    }
};

IAccInfo* GetIAccInfo() {
    // The one instance is static and outlives its callers, which is why Delete does nothing.
    static CAccInfo info;
    return &info;
}

}  // namespace zeldata
