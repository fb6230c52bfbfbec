#pragma once

// Records of the host link: the frame, the 62-byte message header, the publication header,
// the service header that opens request and reply bodies, the queue headers under which
// replies and publications go on to client processes, the subscription list item and the
// control frames of the login handshake and heartbeat.
//
// The structs give sizes and offsets. Their multi-byte numeric fields are big-endian on the
// wire and host order inside the programs; the Swap* functions convert a header in place
// (the same swap both ways) and GetBE*/PutBE* read and write single wire fields.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace wexlink {

static_assert(std::endian::native == std::endian::little, "the host-order records are little-endian");

// ---- Frame sizes and types ----

inline constexpr int FRAME_MIN_RECV = 5;      // smallest frame a receiver accepts
inline constexpr int FRAME_MAX_RECV = 65000;  // largest frame a receiver accepts
inline constexpr int DM_MSG2 = 64222;         // largest frame a sender sends: 222-byte header area + data
inline constexpr int MAX_BODY = 64000;        // data of a message
inline constexpr int RECV_BUFFER_SIZE = 260000;

inline constexpr std::uint8_t DM_RQ_ID = 0;  // request, to the host
inline constexpr std::uint8_t FRAME_REPLY = 1;
inline constexpr std::uint8_t DM_SB_ID = 2;   // subscribe
inline constexpr std::uint8_t DM_SBC_ID = 3;  // cancel a subscription
inline constexpr std::uint8_t FRAME_PUBLICATION = 5;
inline constexpr std::uint8_t FRAME_LIST = 6;
inline constexpr std::uint8_t FRAME_READY = 16;
inline constexpr std::uint8_t FRAME_HEARTBEAT = 19;
inline constexpr std::uint8_t FRAME_CONTROL = 31;

// Control codes (big-endian 32-bit word at offset 62 of a control frame).
inline constexpr std::uint32_t CTRL_CHALLENGE = 2;
inline constexpr std::uint32_t CTRL_ANSWER = 3;
inline constexpr std::uint32_t CTRL_VALIDATE = 4;
inline constexpr std::uint32_t CTRL_SESSION_CLOSE = 5;
inline constexpr std::uint32_t CTRL_SET_HEARTBEAT = 6;
inline constexpr std::uint32_t CTRL_HEARTBEAT_RESULT = 7;
inline constexpr std::uint32_t CTRL_NAGLE_OFF = 8;

// Validation detail codes (offset 86 of a validation frame).
inline constexpr std::uint16_t MID_ALLOC = 1;
inline constexpr std::uint16_t MID_WRONG = 2;
inline constexpr std::uint16_t IP_INUSE = 3;
inline constexpr std::uint16_t MID_INUSE = 4;
inline constexpr std::uint16_t SERVER_INIT = 5;
inline constexpr std::uint16_t MID_ALLOC_FAIL = 6;
inline constexpr std::uint16_t DECRYPT_FAIL = 7;
inline constexpr std::uint16_t TRUSTKEY_TOO_SHORT = 8;
inline constexpr std::uint16_t TRUSTKEY_TOO_LONG = 9;

// Request flags (little-endian word at offset 24 as sent).
inline constexpr std::uint32_t RQ_FLAG_COMPRESSED = 0x01;
inline constexpr std::uint32_t RQ_FLAG_CIPHER = 0x08;
inline constexpr std::uint32_t RQ_FLAG_NO_REPLY = 0x10;
// Bits of wire byte 24 of a reply or publication.
inline constexpr std::uint8_t WIRE_FLAG_CIPHER = 0x08;
inline constexpr std::uint8_t WIRE_FLAG_ERROR = 0x20;
// Bits of the 16-bit reply flag word after the receiver's rewrite.
inline constexpr std::uint16_t RP_FLAG_CIPHER = 0x08;
inline constexpr std::uint16_t RP_FLAG_ERROR = 0x20;
// Service flags (host order at offset 212 of the service header).
inline constexpr std::uint16_t SVC_FLAG_CIPHER = 0x08;

inline constexpr char LIST_SUBJECT[] = "list.subject";
inline constexpr char MSLIST_SUBJECT[] = "mslist.subject";
inline constexpr int LIST_MAX_ITEMS = 100;
inline constexpr std::uint8_t LIST_ITEM_SUBSCRIBE = 2;
inline constexpr std::uint8_t LIST_ITEM_CANCEL = 3;

inline constexpr char SERVICE_HEADER_VERSION[] = "134";
inline constexpr int SUBJECT_LEN = 32;
inline constexpr int TRUST_KEY_MAX = 1024;

#pragma pack(push, 1)

// Start of every frame.
struct WexFrameHeader {
    std::uint32_t nLen;  // whole frame including these 4 bytes; receivers read bytes 2-3 only
    std::uint8_t cType;
};
static_assert(sizeof(WexFrameHeader) == 5);

// Message header of types 0, 1, 2, 3, 6, 19 and 31.
struct WexRqHeader {
    std::uint32_t nLen;           // 0: frame length (body + 62)
    std::uint8_t cType;           // 4
    std::uint16_t wMid;           // 5: session number from the validation
    std::uint32_t dwInxID;        // 7: request index id, or subscription key
    std::uint16_t wRes11;         // 11
    std::uint32_t dwRqID;         // 13: request id (10 or more)
    std::uint16_t wTimeOut;       // 17: 0 on the wire
    std::uint8_t cCont;           // 19: 1 = a further reply part follows
    std::uint32_t dwRes20;        // 20
    std::uint32_t dwFlags;        // 24: never byte-swapped
    std::uint16_t wRes28;         // 28
    char szSubject[SUBJECT_LEN];  // 30
};
static_assert(sizeof(WexRqHeader) == 62);
static_assert(offsetof(WexRqHeader, cType) == 4);
static_assert(offsetof(WexRqHeader, wMid) == 5);
static_assert(offsetof(WexRqHeader, dwInxID) == 7);
static_assert(offsetof(WexRqHeader, wRes11) == 11);
static_assert(offsetof(WexRqHeader, dwRqID) == 13);
static_assert(offsetof(WexRqHeader, wTimeOut) == 17);
static_assert(offsetof(WexRqHeader, cCont) == 19);
static_assert(offsetof(WexRqHeader, dwRes20) == 20);
static_assert(offsetof(WexRqHeader, dwFlags) == 24);
static_assert(offsetof(WexRqHeader, wRes28) == 28);
static_assert(offsetof(WexRqHeader, szSubject) == 30);

// Publication header (type 5).
struct WexPbHeader {
    WexRqHeader hdr;
    std::uint16_t wSeq;  // 62: publication sequence number
};
static_assert(sizeof(WexPbHeader) == 64);
static_assert(offsetof(WexPbHeader, wSeq) == 62);

// Reply queue header: the message header in host order (length raised by 160) and two texts.
struct WexQueueHeader {
    WexRqHeader hdr;
    char szMsg1[80];  // 62
    char szMsg2[80];  // 142
};
static_assert(sizeof(WexQueueHeader) == 222);
static_assert(offsetof(WexQueueHeader, szMsg1) == 62);
static_assert(offsetof(WexQueueHeader, szMsg2) == 142);

// Publication queue header: the publication header in host order (length raised by 160).
struct WexPbQueueHeader {
    WexPbHeader hdr;
    char reserved[160];  // 64, zero
};
static_assert(sizeof(WexPbQueueHeader) == 224);

inline constexpr int QUEUE_HEADER_GROWTH = 160;

// Service header at the start of every request and reply body.
struct WexServiceHeader {
    std::uint32_t nTotalLen;      // 0: this header and what follows
    std::uint32_t nHeadLen;       // 4: 220
    std::uint32_t nMsgLen;        // 8
    std::uint32_t nDataLen;       // 12: the data is the last this-many bytes
    char cKind;                   // 16: 'Q'
    char szSubject[SUBJECT_LEN];  // 17
    char szVersion[3];            // 49: "134"
    char szChannel[2];            // 52
    std::uint16_t w54;            // 54: passed on
    std::uint64_t llTime;         // 56
    std::uint32_t dwRqID;         // 64
    std::uint64_t llInxID;        // 68: low 32 bits the index id
    char res76[16];               // 76
    char szClientIp[32];          // 92
    char res124[2];               // 124
    char szMacAddr[12];           // 126
    char res138[7];               // 138
    char cGrade;                  // 145
    char szCode146[3];            // 146
    char szCode149[5];            // 149
    char szCode154[5];            // 154
    char szCode159[5];            // 159
    char szCode164[2];            // 164
    char szEmpId[6];              // 166
    char acSignKey[16];           // 172
    char szCustNo[13];            // 188
    char szLang[2];               // 201
    char szNum203[5];             // 203
    std::uint32_t dw208;          // 208: passed on
    std::uint16_t wSvcFlags;      // 212: host order, bit 3 while the data is enciphered
    std::uint16_t wSvcFlagsHigh;  // 214: host order, the high half of a client's 32-bit flag value
    std::uint16_t w216;           // 216: passed on
    std::uint8_t abPairCount[2];  // 218: big-endian count of the secret-field pairs that follow
};
static_assert(sizeof(WexServiceHeader) == 220);
static_assert(offsetof(WexServiceHeader, nDataLen) == 12);
static_assert(offsetof(WexServiceHeader, cKind) == 16);
static_assert(offsetof(WexServiceHeader, szSubject) == 17);
static_assert(offsetof(WexServiceHeader, szVersion) == 49);
static_assert(offsetof(WexServiceHeader, szChannel) == 52);
static_assert(offsetof(WexServiceHeader, w54) == 54);
static_assert(offsetof(WexServiceHeader, llTime) == 56);
static_assert(offsetof(WexServiceHeader, dwRqID) == 64);
static_assert(offsetof(WexServiceHeader, llInxID) == 68);
static_assert(offsetof(WexServiceHeader, szClientIp) == 92);
static_assert(offsetof(WexServiceHeader, szMacAddr) == 126);
static_assert(offsetof(WexServiceHeader, cGrade) == 145);
static_assert(offsetof(WexServiceHeader, szCode146) == 146);
static_assert(offsetof(WexServiceHeader, szCode149) == 149);
static_assert(offsetof(WexServiceHeader, szCode154) == 154);
static_assert(offsetof(WexServiceHeader, szCode159) == 159);
static_assert(offsetof(WexServiceHeader, szCode164) == 164);
static_assert(offsetof(WexServiceHeader, szEmpId) == 166);
static_assert(offsetof(WexServiceHeader, acSignKey) == 172);
static_assert(offsetof(WexServiceHeader, szCustNo) == 188);
static_assert(offsetof(WexServiceHeader, szLang) == 201);
static_assert(offsetof(WexServiceHeader, szNum203) == 203);
static_assert(offsetof(WexServiceHeader, dw208) == 208);
static_assert(offsetof(WexServiceHeader, wSvcFlags) == 212);
static_assert(offsetof(WexServiceHeader, wSvcFlagsHigh) == 214);
static_assert(offsetof(WexServiceHeader, w216) == 216);
static_assert(offsetof(WexServiceHeader, abPairCount) == 218);

// A client writes its flag value at 212 as one 32-bit word in host order: the service flags are
// its low half, and the high half at 214 is passed on as written.
inline std::uint32_t ServiceFlags(const WexServiceHeader& h) {
    return std::uint32_t{h.wSvcFlags} | (std::uint32_t{h.wSvcFlagsHigh} << 16);
}
inline void SetServiceFlags(WexServiceHeader& h, std::uint32_t flags) {
    h.wSvcFlags = static_cast<std::uint16_t>(flags);
    h.wSvcFlagsHigh = static_cast<std::uint16_t>(flags >> 16);
}

// The secret-field pairs that follow a request's service header (count in abPairCount): each
// names a field of the data by its offset and length, two big-endian 32-bit words.
inline constexpr int SECRET_PAIR_LEN = 8;

// One entry of a subscription list frame.
struct WexListItem {
    std::uint8_t cType;  // 2 subscribe, 3 cancel
    char szSubject[SUBJECT_LEN];
};
static_assert(sizeof(WexListItem) == 33);

// List frame: header, service header, item count, then the items.
inline constexpr int LIST_COUNT_OFFSET = 62 + 220;
inline constexpr int LIST_ITEMS_OFFSET = LIST_COUNT_OFFSET + 1;
constexpr int ListFrameSize(int n) {
    return LIST_ITEMS_OFFSET + 33 * n;
}
static_assert(ListFrameSize(1) == 316);

// ---- Control frames (type 31) ----

struct WexCtrlHeader {
    WexRqHeader hdr;
    std::uint32_t dwCode;  // 62
};
static_assert(sizeof(WexCtrlHeader) == 66);

// Code 2, from the host; the PEM text of the host's public key follows at 72.
struct WexCtrlChallenge {
    WexCtrlHeader ctl;
    std::uint8_t cA;         // 66
    std::uint8_t cB;         // 67
    std::uint32_t dwKeyLen;  // 68: length of the key text (not relied on)
};
static_assert(sizeof(WexCtrlChallenge) == 72);

// Code 3, to the host.
struct WexCtrlAnswer {
    WexCtrlHeader ctl;
    std::uint8_t cResult;                    // 66: A xor B
    std::uint16_t wMid;                      // 67
    char cSessType;                          // 69: 'A' main link, 'I' second link
    char szCryptSKey[150];                   // 70
    char szLocalIp[16];                      // 220
    char cConnectPurpose;                    // 236: 'S' first session, 'R' reconnection
    char cClientType;                        // 237: 'C'
    std::uint32_t IsTrustKeyCrypted;         // 238: 0x80000000
    std::uint16_t wVersion;                  // 242: 1
    std::uint32_t nTrustKeyLen;              // 244
    std::uint8_t acTrustKey[TRUST_KEY_MAX];  // 248
};
static_assert(sizeof(WexCtrlAnswer) == 1272);
static_assert(offsetof(WexCtrlAnswer, cResult) == 66);
static_assert(offsetof(WexCtrlAnswer, wMid) == 67);
static_assert(offsetof(WexCtrlAnswer, cSessType) == 69);
static_assert(offsetof(WexCtrlAnswer, szLocalIp) == 220);
static_assert(offsetof(WexCtrlAnswer, cConnectPurpose) == 236);
static_assert(offsetof(WexCtrlAnswer, cClientType) == 237);
static_assert(offsetof(WexCtrlAnswer, IsTrustKeyCrypted) == 238);
static_assert(offsetof(WexCtrlAnswer, wVersion) == 242);
static_assert(offsetof(WexCtrlAnswer, nTrustKeyLen) == 244);
static_assert(offsetof(WexCtrlAnswer, acTrustKey) == 248);

// Code 4, from the host.
struct WexCtrlValidate {
    WexCtrlHeader ctl;
    std::uint16_t wResult;  // 66: 1 accepted
    std::uint16_t wMid;     // 68
    char szClientIp[16];    // 70: the client's address as the host sees it
    std::uint16_t wCode;    // 86: detail code
    char cChar88;           // 88
    char res89[20];         // 89
    char szText[32];        // 109
};
static_assert(sizeof(WexCtrlValidate) == 141);
static_assert(offsetof(WexCtrlValidate, szClientIp) == 70);
static_assert(offsetof(WexCtrlValidate, wCode) == 86);
static_assert(offsetof(WexCtrlValidate, cChar88) == 88);
static_assert(offsetof(WexCtrlValidate, szText) == 109);

// Code 6, to the host: the heartbeat the link asks for, in whole seconds.
struct WexCtrlSetHeartbeat {
    WexCtrlHeader ctl;
    std::uint16_t wMid;        // 66
    std::uint32_t dwInterval;  // 68
    std::uint32_t dwTimeout;   // 72
};
static_assert(sizeof(WexCtrlSetHeartbeat) == 76);

// Code 7, from the host.
struct WexCtrlHeartbeatResult {
    WexCtrlHeader ctl;
    std::uint32_t dwResult;  // 66: 0 refused
    std::uint32_t dwError;   // 70
};
static_assert(sizeof(WexCtrlHeartbeatResult) == 74);

// Code 8, to the host.
struct WexCtrlNagleOff {
    WexCtrlHeader ctl;
    std::uint16_t wMid;  // 66
    char cFlag;          // 68: 'F'
};
static_assert(sizeof(WexCtrlNagleOff) == 69);

#pragma pack(pop)

inline constexpr int SESSION_CLOSE_SIZE = static_cast<int>(sizeof(WexCtrlHeader));

// ---- Big-endian field access ----

inline std::uint16_t GetBE16(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}
inline std::uint32_t GetBE32(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}
inline std::uint64_t GetBE64(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return (std::uint64_t{GetBE32(b)} << 32) | GetBE32(b + 4);
}
inline void PutBE16(void* p, std::uint16_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v >> 8);
    b[1] = static_cast<std::uint8_t>(v);
}
inline void PutBE32(void* p, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void PutBE64(void* p, std::uint64_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    PutBE32(b, static_cast<std::uint32_t>(v >> 32));
    PutBE32(b + 4, static_cast<std::uint32_t>(v));
}

// The length a receiver takes from a frame: bytes 2 and 3 only.
inline int ReceivedFrameLength(const void* frame) {
    return GetBE16(static_cast<const std::uint8_t*>(frame) + 2);
}

// Copies a subject into a 32-byte field, zero-padded; a subject of 32 characters fills the field
// without a terminating zero, a longer one is cut to 32.
inline void SetSubject(char (&field)[SUBJECT_LEN], const char* subject) {
    std::memset(field, 0, SUBJECT_LEN);
    const std::size_t n = std::min<std::size_t>(std::strlen(subject), SUBJECT_LEN);
    std::memcpy(field, subject, n);
}
// Subject of a 32-byte field (zero-terminated when shorter than 32 characters).
inline std::size_t SubjectLength(const char* field) {
    const void* z = std::memchr(field, 0, SUBJECT_LEN);
    return z ? static_cast<std::size_t>(static_cast<const char*>(z) - field) : SUBJECT_LEN;
}

// Turns a message header between host and wire order in place (bytes 0-3, 5-6, 7-10, 11-12,
// 13-16, 17-18, 20-23, 28-29; the flags at 24-27 stay).
void SwapRqHeader(void* header);
// The message header swap and the sequence number at 62.
void SwapPbHeader(void* header);
// A received reply (publication) frame of len bytes in the queue's layout: its header turned to
// host order with the length grown by QUEUE_HEADER_GROWTH, its data moved to offset 222 (224).
// The whole queue header is written (what the frame does not bring, the message texts among
// it, as zeros) and the data behind it, at most MAX_BODY (63936) bytes; nothing past that is
// touched, so pOut needs no clearing and ExpandedRpSize (ExpandedPbSize) bytes.
void ExpandRpHeader(const std::uint8_t* pFrame, int len, std::uint8_t* pOut);
void ExpandPbHeader(const std::uint8_t* pFrame, int len, std::uint8_t* pOut);
int ExpandedRpSize(int len);
int ExpandedPbSize(int len);
// Turns a service header between host and wire order in place (32-bit at 0, 4, 8, 12, 64,
// 208; 16-bit at 54, 216; 64-bit at 56, 68; the flags at 212 stay).
void SwapServiceHeader(void* header);

// Checks a received list frame (type 6): an item count of 1 to 100 and a frame length that
// matches it. Answers the item count, or -1.
int ListFrameCount(std::span<const std::uint8_t> frame);

// The receiver's rewrite of reply flag bytes 24-25 into the 16-bit reply flag word.
std::uint16_t ReplyFlagsFromWire(std::uint8_t byte24, std::uint8_t byte25);

// The subscribed subjects that a published subject reaches: the subject itself and every form
// with "*" in place of some components after the first. Subjects of more than four components
// reach only themselves.
std::vector<std::string> SubjectPatterns(const std::string& subject);

}  // namespace wexlink
