#pragma once

// What the PC client hands to the windows, callbacks and event sinks of its process: the
// message numbers, the reply status bits, the receive and subscription types and the delivery
// records, and the owner interface through which the client's parts reach the connection
// manager and the COM objects.
//
// Records that stay inside the process carry addresses in pointer-sized fields.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pal/types.h"
#include "qb/export.h"
#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

// Log lines of the PC client: communication-layer lines of the client module, their texts
// translated as display texts first.
inline constexpr ZELLOG_TAG ZELLOG_TAG_CLND{nullptr, ZELWEXLOG_CLIENT, &EXLC};

namespace wexcli {

inline constexpr pal::UINT WM_WEX_RP = 2025;  // WM_USER + 1001
inline constexpr pal::UINT WM_WEX_PB = 2031;  // WM_USER + 1007

// Registered messages of the client.
pal::UINT GetSubjectMessage();     // "_NCMSG_WEX_GETSUBJECT_"
pal::UINT RecvFtpMessage();        // "_NCMSG_WEX_RECV_FTP_"
pal::UINT ClientRpMessage();       // "_NCMSG_WEX_CLIENT_RP_"
pal::UINT ReconnectTcpMessage();   // "RECONNECT_TCPMSG"
pal::UINT WexServerKillMessage();  // "MSG_WEXSERVERKILL"

// Receive types: how a requester or subscriber is reached.
enum RecvType : std::int16_t { RECV_WINDOW = 0, RECV_CALLBACK = 1, RECV_EVENT = 2 };

// Subscription types.
enum SbType : std::int16_t {
    SB_PLAIN = 0,
    SB_LATEST = 1,
    SB_ARRAY = 2,
    SB_PRIORITY = 3,
    SB_POSTED = 4,
    SB_IMMEDIATE = 5,
};

// Status bits of the user flag handed to requesters.
inline constexpr std::uint32_t UF_CONT = 0x80000000u;
inline constexpr std::uint32_t UF_ERR = 0x20000000u;
inline constexpr std::uint32_t UF_CIPHER = 0x08000000u;
inline constexpr std::uint32_t UF_PKI_SIGN = 0x04000000u;
inline constexpr std::uint32_t UF_MSGFLAG = 0x00400000u;
inline constexpr std::uint32_t UF_FILEMODE = 0x00100000u;

// Bits of the reply header's flag word.
inline constexpr std::uint32_t HF_COMP = 0x01;
inline constexpr std::uint32_t HF_MSGFLAG = 0x02;
inline constexpr std::uint32_t HF_PKI_SIGN = 0x04;
inline constexpr std::uint32_t HF_CIPHER = 0x08;
inline constexpr std::uint32_t HF_FILEMODE = 0x10;
inline constexpr std::uint32_t HF_ERR = 0x20;
inline constexpr std::uint32_t HF_CONT = 0x40;
inline constexpr std::uint32_t HF_HOTTR = 0x80;

// The user flag of a reply's header flags.
std::uint32_t ToUserFlag(std::uint32_t dwFlags);

// A callback target: called as (WM_WEX_RP or WM_WEX_PB, id, record address).
using WexCallback = void (*)(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam);

// Callback record of a reply; valid only during the call.
struct RP_CALLBACK {
    std::int32_t lRqID;
    std::uint32_t dwUserFlag;
    std::int32_t lOne;  // 1
    char szSubject[33];
    char szMsg[544];
    std::int32_t lReplySize;  // header, message and user body
    const void* pReply;
};

// Delivery record of a publication (SendMessage or callback); valid only during the call.
struct PB_DELIVERY {
    std::int32_t lKind;   // the subscription type for 1, 2, 3 and 5; else 0
    std::int32_t lCount;  // publications in the data
    std::int32_t lSize;   // bytes of data
    const void* pData;
    std::int32_t lOne;  // 1
};

// A publication posted to a window of a type 4 subscription; fetched once with TakeStoredPB.
inline constexpr int PB_POSTED_DATA = 1200;
#pragma pack(push, 1)
struct PB_POSTED {
    std::int32_t lKind;  // 4
    std::int32_t lDataLen;
    char szData[PB_POSTED_DATA];
    std::int32_t lByteOrder;  // 1
};
#pragma pack(pop)
static_assert(sizeof(PB_POSTED) == 1212);

// Request-layout record of a layout request (in this process only: the data address is
// pointer-sized, and the record keeps its 99 bytes by taking the room from the zero tail).
#pragma pack(push, 1)
struct NGI_RQ_LAYOUT {
    std::uint32_t dwWnd;
    char szSubject[33];
    std::uint32_t dwFlag;  // header flag byte value
    std::uint16_t usRecvType;
    std::int32_t lTimeOut;
    std::uint32_t dwUseRP;  // non-zero: a reply is awaited
    std::uint32_t dwOne;    // set to 1 by the client
    std::uint32_t dwRQFlag;
    std::int32_t lDataLen;
    const void* pData;
    char reserved[28];
};
#pragma pack(pop)
static_assert(sizeof(NGI_RQ_LAYOUT) == 99);

// User-session record that goes with a layout request (45 bytes, read only): the code at 0, the
// number at 5, at 9 the handle of a constant field list of this process (pal/field_list.h) that
// names the secret fields of the data (0: none), the channel at 13 and the employee field at 16.
inline constexpr int NGI_SESSION_LEN = 45;
inline constexpr int NGI_SESSION_LIST_AT = 9;
// At most this many secret-field pairs travel with a request.
inline constexpr int NGI_SECRET_PAIRS_MAX = 64;

// Publication records that a window may read now: the record of a delivery in progress and
// the posted records not yet fetched. Readers check an address here before they use it.
//
// A record is readable on the thread that handed it out, which is the client's own thread
// (its windows and callbacks run there), and that thread's table takes no lock. A record
// handed to a window of another thread (`reader` other than the calling thread) goes into
// the one table shared by the process instead, which only such deliveries use.
enum class DeliveryKind { None, Live, Posted };
QB_EXPORT DeliveryKind FindDelivery(const void* record);
QB_EXPORT void AddDelivery(const void* record, DeliveryKind kind, pal::DWORD reader = 0);
QB_EXPORT void RemoveDelivery(const void* record);

// Copies the data of a posted record (DeliveryKind::Posted) of the process's client straight
// into pDest and releases the record: the data length, 0 when it is larger than nSize (the
// record is released all the same), -1 when the client holds no such record. *plLength (when
// given) gets the record's length. The road of WexGetPb: one copy, no 1212-byte detour.
QB_EXPORT int TakePostedData(const void* record, void* pDest, std::int32_t nSize, std::int32_t* plLength);

// Keeps a record readable for the time of one delivery call (reader as for AddDelivery).
class DeliveryScope {
public:
    explicit DeliveryScope(const void* record, pal::DWORD reader = 0) : m_record(record) {
        AddDelivery(record, DeliveryKind::Live, reader);
    }
    ~DeliveryScope() { RemoveDelivery(m_record); }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    const void* m_record;
};

// What the client's parts need of the connection manager and its COM objects.
class IClientOwner {
public:
    virtual ~IClientOwner() = default;
    // EvtReceiveRP for the sink of the cookie (0: every dispatch sink); an HRESULT.
    virtual std::int32_t FireReceiveRP(std::uint32_t dwCookie, std::int32_t lSeq, std::int32_t lUserFlag,
                                       std::int32_t lReceiveSize, const std::string& strMsg1,
                                       const std::string& strMsg2, const void* pData) = 0;
    // EvtReceivePB for the sink of the cookie; an HRESULT (E_HANDLE when no sink has it).
    virtual std::int32_t FireReceivePB(std::uint32_t dwCookie, std::int32_t lSeq, std::int32_t lReceiveSize,
                                       std::int16_t sbType, std::int16_t sArrayCnt, const void* pData) = 0;
    // The PC server reported the host link as lost.
    virtual void DisconnectProcess() = 0;
    virtual void ReconnectProcess() = 0;
    // The sign-on data changed (mode -3 or -4).
    virtual int RefreshSignOn(int nMode) = 0;
    // Deciphers n bytes in place with the session cipher; false on failure.
    virtual bool DecryptInPlace(unsigned char* pData, std::int32_t lLength) = 0;
};

}  // namespace wexcli
