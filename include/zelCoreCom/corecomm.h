#pragma once

// Request objects: a screen asks zelCoreCom::GetICoreComm for an object by its class name,
// hands it a parameter string ("acc=...;accFlag=...;SCREEN_ID=...") and its window, and passes
// the WM_WEX_RP of the request id back to OnReply; the result is read in place through
// GetResult until the next Request, Reset or Release.
//
// Calling order: GetICoreComm; Reset, then Request (pending when GetRequestId gives 10 or more);
// on WM_WEX_RP whose wParam is the id, OnReply (window, lParam); while HasNext, RequestNext;
// Unsubscribe when the window closes; Release at the end.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"
#include "wexmain32/wexmain32.h"

namespace zelCoreCom {

// Reply user-flag bits (the flag word WexGetRp gives).
inline constexpr std::uint32_t RP_FLAG_FAILED = WEX_RP_FAILED;
inline constexpr std::uint32_t RP_FLAG_CONTINUES = WEX_RP_CONTINUES;
// Request user flags.
inline constexpr int RQ_USERFLAG = 0x2000;
inline constexpr int RQ_USERFLAG_NEXT = 0x2040;
inline constexpr int RQ_USERFLAG_PLAIN = 0x1000000;
// A request refused for its parameters by the objects that answer E_FAIL.
inline constexpr int RQ_E_FAIL = static_cast<int>(0x80004005u);

#pragma pack(push, 1)
// The user-session record that goes with every layout request (WexRqNgi).
struct USER_SESSION_RECORD {
    char szScreen[5];            // 0: screen number text, not terminated when 5 long
    std::int32_t nValue;         // 5: a value passed on (the order sender's)
    std::uint32_t dwSecretList;  // 9: handle of a SECRET_FIELD_LIST (pal/field_list.h), 0 for none
    char szShort[3];             // 13: a short text passed on (the order sender's)
    char szAccount[9];           // 16: account or staff number
    char reserved[20];           // 25
};
#pragma pack(pop)
static_assert(sizeof(USER_SESSION_RECORD) == 45);

// One entry of the list of changed items that GetItemList copies out.
struct ItemListEntry {
    int nKind = 0;
    std::string strText;
};

// The screen's listener of live changes of a list object (held, not owned).
class IOrderListSink {
public:
    virtual void OnListChanged(int nCode, std::string strText) = 0;

protected:
    ~IOrderListSink() = default;
};

// The request-object interface, in slot order.
class ICoreComm {
public:
    virtual int Request(const char* pszParams, pal::HWND hWnd) = 0;
    virtual bool OnReply(pal::HWND hWnd, int nMapId, std::string& strMessage) = 0;
    virtual bool GetResult(void** ppResult) = 0;
    virtual int RequestNext(pal::HWND hWnd) = 0;
    virtual int GetRequestId() = 0;
    virtual bool HasNext() = 0;
    virtual bool IsCompleted() = 0;
    // The wParam and lParam of a WM_WEX_PB (the delivery record is an LPARAM).
    virtual bool OnPublish(int nSubscriptionId, pal::LPARAM lDeliveryRecord) = 0;
    virtual bool GetItemList(std::vector<ItemListEntry>& list) = 0;
    virtual void Unsubscribe(pal::HWND hWnd) = 0;
    virtual void Release() = 0;
    virtual void Reset() = 0;
    virtual void SetUserValue(IOrderListSink* pListener) = 0;
    virtual bool DoCommand(const char* pszCommand, int a, int b) = 0;
    virtual bool ReadReply(pal::HWND hWnd, int nRequestId, int nMapId, std::string& strMessage) = 0;
    virtual bool IsMyRequest(int nRequestId) = 0;
    virtual int GetState() = 0;
    virtual void SetFlag(int nFlag) = 0;
    virtual ~ICoreComm() = default;
};

// A new object of the named class (names compared exactly), already reset; null for an
// unknown name. The caller ends it with Release.
QB_EXPORT ICoreComm* GetICoreComm(const char* pszClassName);

// ---- Results ----

// doYesugum: the deposit and settlement breakdown. The 18-digit amounts (fields 7 to 26) are
// kept in 64 bits: read into 32 bits, an amount past 2147483647 would come out wrong.
struct YESUGUM_RESULT {
    std::int64_t n1 = 0;
    std::int64_t n2 = 0;
    std::int32_t n3 = 0;
    std::int64_t n4 = 0;
    std::int32_t n5 = 0;
    std::int64_t n6 = 0;
    std::int64_t nAmounts[20] = {};  // fields 7 to 26, in order
    std::string strAccount;          // of the last successful request
    std::string strAccountKind;
    std::string strReserved;  // always empty
};
inline constexpr int YESUGUM_REPLY_LEN = 1201;
inline constexpr int YESUGUM_INPUT_LEN = 63;

#pragma pack(push, 1)
// doBuyEnable: the reply record, its 51 amounts in host order.
struct BUYENABLE_REPLY {
    char head[64];
    std::int64_t nValues[51];  // offsets 64, 72, ..., 464
    char tail[51];
};
static_assert(sizeof(BUYENABLE_REPLY) == 523);

// doSellEnable: one row of the reply (213 bytes), its amounts at 113, 122, 130, ..., 186 in host
// order.
struct SELLENABLE_ROW {
    char data[213];
};
static_assert(sizeof(SELLENABLE_ROW) == 213);

// doOrigin: the reply record, the three amounts in host order.
struct ORIGIN_REPLY {
    char head[556];
    std::int64_t nValues[3];  // 556, 564, 572
};
static_assert(sizeof(ORIGIN_REPLY) == 580);

// doResOrigin: the reply record, the three amounts in host order.
struct RESORIGIN_REPLY {
    char head[407];
    std::int64_t nValue407;
    std::int64_t nValue415;
    char middle[67];
    std::int64_t nValue490;
    char tail[1];
};
static_assert(sizeof(RESORIGIN_REPLY) == 499);
#pragma pack(pop)

inline constexpr int BUYENABLE_INPUT_LEN = 87;
inline constexpr int SELLENABLE_INPUT_LEN = 135;
inline constexpr int SELLENABLE_HEADER_LEN = 48;
inline constexpr int SELLENABLE_REPLY_LEN = SELLENABLE_HEADER_LEN + 20 * 213;
static_assert(SELLENABLE_REPLY_LEN == 4308);
inline constexpr int ORIGIN_INPUT_LEN = 47;
inline constexpr int RESORIGIN_INPUT_LEN = 149;

// doOnlyContract: one fill, texts in the order of the list.
struct ONLYCONTRACT_ROW {
    std::string strCode;
    std::string strName;
    std::string strTextA;
    std::int32_t nNumber = 0;
    std::string strValue190;
    std::string strValue206;
    std::string strEmpty7;
    std::string strEmpty8;
    std::string strValue297;
    std::string strTextD;
    std::string strTextB;
    std::string strValue182;
    std::string strValue198;
    std::string strTextE;
    std::string strTextC;
    std::string strEmpty16;
    std::string strValue305;
    std::string strValue365;
    std::string strEmpty19;
};

struct ONLYCONTRACT_RESULT {
    std::string strHeader[9];  // H0 to H8; H0, H2 and H3 stay empty
    std::vector<ONLYCONTRACT_ROW> rows;
};
inline constexpr int ONLYCONTRACT_LIST_INPUT_LEN = 128;
inline constexpr int ONLYCONTRACT_SUM_INPUT_LEN = 105;
inline constexpr int ONLYCONTRACT_LIST_HEADER_LEN = 154;
inline constexpr int ONLYCONTRACT_LIST_ROW_LEN = 377;
inline constexpr int ONLYCONTRACT_SUM_HEADER_LEN = 112;
inline constexpr int ONLYCONTRACT_SUM_ROW_LEN = 385;
inline constexpr int ONLYCONTRACT_LIST_REPLY_LEN =
    ONLYCONTRACT_LIST_HEADER_LEN + 20 * ONLYCONTRACT_LIST_ROW_LEN;
inline constexpr int ONLYCONTRACT_SUM_REPLY_LEN = ONLYCONTRACT_SUM_HEADER_LEN + 20 * ONLYCONTRACT_SUM_ROW_LEN;
static_assert(ONLYCONTRACT_LIST_REPLY_LEN == 7694);
static_assert(ONLYCONTRACT_SUM_REPLY_LEN == 7812);

// doResContract: one reserved order.
struct ReservedOrderRow {
    std::string strText0;  // left empty
    int nNumber1 = 0;
    int nNumber2 = 0;
    std::string strText50;
    std::string strCode;
    std::string strName;
    std::string strText8;
    int nValue1 = 0;
    int nValue2 = 0;
    std::string strText1;  // left empty
    int nMark = 0;
    int nNumber3 = 0;
    int nNumber4 = 0;
};

struct ReservedOrderResult {
    std::string strText[3];  // left empty
    std::vector<ReservedOrderRow> rows;
};
inline constexpr int RESCONTRACT_INPUT_LEN = 86;
inline constexpr int RESCONTRACT_HEADER_LEN = 22;
inline constexpr int RESCONTRACT_ROW_LEN = 740;
inline constexpr int RESCONTRACT_REPLY_LEN = RESCONTRACT_HEADER_LEN + 20 * RESCONTRACT_ROW_LEN;
static_assert(RESCONTRACT_REPLY_LEN == 14822);

}  // namespace zelCoreCom
