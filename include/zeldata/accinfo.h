#pragma once

// The signed-on session: the sign-on records that the PC client holds, the account
// information read from the first of them, and the grade policy.
//
// zeldata reads the PC client's shared data keys through IWexDataSource: by default through the
// request API of its own process (WexMain32's WexGetData / WexSetData, which fail while the API
// is not started); tests may register a stand-in with SetWexDataSource.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace zeldata {

#pragma pack(push, 1)
// One account entry of the sign-on record.
struct ZelAccountRecord {
    char accountNo[7];  // blank-padded
    char accountKind;   // offset 7
    char fields[73];    // offsets 8 to 80, copied as they stand
    char unused[69];    // offsets 81 to 149
};
static_assert(sizeof(ZelAccountRecord) == 150);

// The sign-on record as the PC client hands it over (numbers in the machine's byte order).
struct ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0 {
    char userId[45];                // 0
    char filler45[6];               // 45
    std::int32_t userType;          // 51
    char grade;                     // 55
    char filler56[21];              // 56
    char userName[32];              // 77
    char filler109[172];            // 109
    std::int32_t businessDate;      // 281
    char customerNo[20];            // 285
    char filler305[81];             // 305
    std::int32_t accountCount;      // 386
    ZelAccountRecord accounts[50];  // 390
};
static_assert(sizeof(ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0) == 7890);
#pragma pack(pop)

// Login category.
enum NC_USERTYPES {
    NC_USERTYPE_CUSTOMER = 1,
    NC_USERTYPE_STAFF = 3,
};

// A value of a shared data key (the VARIANT of the PC client's GetData / SetData).
struct WexValue {
    enum Kind { Empty, Int, Text, Bytes };
    Kind kind = Empty;
    std::int32_t number = 0;  // Int
    std::string bytes;        // Text (CP949) or Bytes
    static WexValue FromInt(std::int32_t v) { return {Int, v, {}}; }
    static WexValue FromText(std::string t) { return {Text, 0, std::move(t)}; }
};

// The PC client's shared data keys (WexGetData / WexSetData).
class IWexDataSource {
public:
    // true when the key was answered; `out` holds the value.
    virtual bool GetData(int key, const WexValue& in, WexValue& out) = 0;
    virtual bool SetData(int key, const WexValue& in) = 0;

protected:
    ~IWexDataSource() = default;
};

// The source zeldata asks; null (the default) means the PC client of this process's request API.
QB_EXPORT void SetWexDataSource(IWexDataSource* source);

class IAccInfo {
public:
    virtual void Delete() = 0;
    virtual int GetUserType() = 0;
    virtual int GetUserCategory() = 0;
    virtual bool GetUserName(std::string& out) = 0;
    virtual ZelAccountRecord* GetAccount(ZelAccountRecord* out, const char* userId,
                                         const char* accountNo) = 0;
    virtual ZelAccountRecord* GetAccountOfUser(ZelAccountRecord* out, const char* accountNo) = 0;
    virtual std::string GetFirstAccountNo() = 0;
    virtual bool GetAccountNoList(std::vector<std::string>& out) = 0;
    virtual int GetUserLevel() = 0;
    virtual bool GetUserId(std::string& out) = 0;
    virtual bool GetUserIdShort(std::string& out) = 0;
    virtual bool GetCustomerNo(std::string& out) = 0;
    virtual bool GetCustomerNoShort(std::string& out) = 0;
    virtual bool IsMyAccount(const char* accountNo) = 0;
    virtual char GetGradeChar() = 0;

protected:
    ~IAccInfo() = default;
};

class IVadroPolicy {
public:
    virtual void Delete() = 0;
    // letter 0 and staff 0 when the grade cannot be known.
    virtual void GetGrade(char& letter, char& staff) = 0;
    virtual bool IsGradeAllowed() = 0;
    virtual bool GetShowSpam() = 0;
    virtual void SetShowSpam(char value) = 0;
    virtual bool GetProfitRateZero() = 0;
    virtual void SetProfitRateZero(char value) = 0;

protected:
    ~IVadroPolicy() = default;
};

QB_EXPORT int IsSignOnUserId(const char* id);
QB_EXPORT pal::LONG GetSignOnAccCount();
QB_EXPORT const ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0* GetSignOnAccInfoByIndex(pal::LONG index);
QB_EXPORT const ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0* GetSignOnAccInfoByAccNo(const char* text);
QB_EXPORT void ReleaseSignOnAccInfo(const ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0* record);
QB_EXPORT int RemoveSignOnAccByAccNo(const char* text);
QB_EXPORT int RemoveAllSignOnAcc();
// The session of this process was signed off at the host (the change of sign-on): nothing is
// ordered in it from then on. It stays signed off: a new sign-on starts the program again.
QB_EXPORT void MarkSessionSignedOff();
QB_EXPORT bool SessionSignedOff();
QB_EXPORT void SetStrE2EData(std::uint8_t* field, unsigned fieldLength, const char* text,
                             unsigned textLength);
QB_EXPORT int UsertypeIs(NC_USERTYPES category);
QB_EXPORT std::string GetBusinessDate();
QB_EXPORT int GetAccountCount();
QB_EXPORT int IsDevelopmentServer();
QB_EXPORT IAccInfo* GetIAccInfo();
QB_EXPORT std::string GetEmployeeDptCode();
QB_EXPORT void SetEmployeeDptCode(std::string code);
QB_EXPORT IVadroPolicy* GetIVadroPolicy();

}  // namespace zeldata
