#pragma once

// Records of the shared queue layer as they lie in shared memory. Every field is a local
// (little-endian) value; the layouts are shared by the PC server and every client process.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace wexshare {

static_assert(std::endian::native == std::endian::little, "the shared records are little-endian");

// ---- Request mappings "_MAP_VIZOZI_RQ_%d" ----

inline constexpr int SIZE_DATA = 64000;    // data field of a request slot
inline constexpr int RQ_MAX_BODY = 63717;  // largest body a client may store
inline constexpr int RQ_SLOTS_PER_MAP = 50;
inline constexpr int RQ_MAX_MAPS = 10;
inline constexpr int RQ_MAX_SLOTS = RQ_SLOTS_PER_MAP * RQ_MAX_MAPS;

// The first 20 bytes of a request slot.
struct MEM_SENDRQ_HEAD {
    std::int32_t lID;     // 50 x mapping number + slot number
    std::int32_t lInUse;  // 0 free, 1 claimed (interlocked compare-exchange only)
    std::int32_t lReserved1;
    std::int32_t lReserved2;
    std::int32_t lDataSize;  // valid bytes in szData
};
static_assert(sizeof(MEM_SENDRQ_HEAD) == 20);

struct MEM_SENDRQ {
    MEM_SENDRQ_HEAD head;
    char szData[SIZE_DATA];
};
static_assert(sizeof(MEM_SENDRQ) == 64020);
static_assert(offsetof(MEM_SENDRQ, szData) == 20);

inline constexpr std::size_t RQ_MAP_BYTES = sizeof(MEM_SENDRQ) * RQ_SLOTS_PER_MAP;
static_assert(RQ_MAP_BYTES == 3201000);

// ---- Client queue mapping "VIZOZIQ/SHAREMAP//<n>" ----

inline constexpr int RP_SLOTS = 500;
inline constexpr int RP_SUBJECT = 33;
inline constexpr int RP_MESSAGE = 256;

#pragma pack(push, 1)
// One reply slot: written by the server, taken and zeroed by the client.
struct MEM_RP_SLOT {
    std::int32_t lInUse;     // 1 while the slot holds a reply
    std::int32_t lIndexID;   // the client's own index id of the request
    std::int32_t lRqID;      // request id the server returned for the request
    std::int32_t lPartCode;  // 0 single, 1 continued, 2 last, -1 time-out, else a notice code
    std::int32_t lFlags;     // reply flags (-1 time-out, 34 server error, notice code)
    std::int32_t lDataLen;   // 0 to SIZE_DATA
    char szSubject[RP_SUBJECT];
    char szData[SIZE_DATA];
    char szMsg1[RP_MESSAGE];
    char szMsg2[RP_MESSAGE];
};
#pragma pack(pop)
static_assert(sizeof(MEM_RP_SLOT) == 64569);
static_assert(offsetof(MEM_RP_SLOT, szSubject) == 24);
static_assert(offsetof(MEM_RP_SLOT, szData) == 57);
static_assert(offsetof(MEM_RP_SLOT, szMsg1) == 64057);
static_assert(offsetof(MEM_RP_SLOT, szMsg2) == 64313);

// The client's result area inside the queue head (filled by the server's command window).
struct MEM_SHAREDATA {
    char data[40972];
};
static_assert(sizeof(MEM_SHAREDATA) == 40972);

// One publication mapping's bookkeeping in the queue head.
struct MEM_PB_DESC {
    std::int32_t lCommitted;  // committed records: 200, growing by 200 up to 5400
    std::int32_t lCount;      // records written, also the next write position
    std::int32_t lReadPos;    // next record the client takes
};
static_assert(sizeof(MEM_PB_DESC) == 12);

struct MEM_Q_HEAD {
    std::int32_t lReadIdx;   // slot the client took last; -1 after initialisation
    std::int32_t lWriteIdx;  // slot the server wrote last; -1 after initialisation
    std::int32_t lQCount;    // replies written and not yet taken
    MEM_PB_DESC pb[2];
    std::int32_t lReserved[3];
    std::int32_t lStatus;
    MEM_SHAREDATA shareData;
    std::int32_t lPBSelect;  // publication mapping the server writes into (0 or 1)
    std::int32_t lLinkUp;    // 1 while the host link's session is up
};
static_assert(sizeof(MEM_Q_HEAD) == 41032);
static_assert(offsetof(MEM_Q_HEAD, pb) == 12);
static_assert(offsetof(MEM_Q_HEAD, lStatus) == 48);
static_assert(offsetof(MEM_Q_HEAD, shareData) == 52);
static_assert(offsetof(MEM_Q_HEAD, lPBSelect) == 41024);
static_assert(offsetof(MEM_Q_HEAD, lLinkUp) == 41028);

inline constexpr std::size_t Q_HEAD_OFFSET = sizeof(MEM_RP_SLOT) * RP_SLOTS;
inline constexpr std::size_t Q_MAP_BYTES = Q_HEAD_OFFSET + sizeof(MEM_Q_HEAD);
static_assert(Q_HEAD_OFFSET == 32284500);
static_assert(Q_MAP_BYTES == 32325532);
static_assert(Q_HEAD_OFFSET % alignof(MEM_Q_HEAD) == 0);

// ---- Publication mappings "<queue mapping>/0x000%d_" ----

inline constexpr int PB_DATA = 1200;
inline constexpr int PB_RECORDS = 5410;       // records the mapping reserves
inline constexpr int PB_COMMIT_STEP = 200;    // records committed at a time
inline constexpr int PB_COMMIT_LIMIT = 5400;  // most records ever committed

#pragma pack(push, 1)
struct MEM_PB_HEAD {
    std::int32_t bIsUsed;    // 1 while the record holds a publication
    std::int32_t lDataLen;   // 0 to PB_DATA
    std::int32_t lFlags;     // publication flags, bit 0x08 cleared
    std::int32_t lFillMark;  // 1 for order-fill subjects
    char szSubject[33];
    char szData[PB_DATA];
};
#pragma pack(pop)
static_assert(sizeof(MEM_PB_HEAD) == 1249);
static_assert(offsetof(MEM_PB_HEAD, szSubject) == 16);
static_assert(offsetof(MEM_PB_HEAD, szData) == 49);

inline constexpr std::size_t PB_MAP_BYTES = sizeof(MEM_PB_HEAD) * PB_RECORDS;

// The bytes of a publication record that carry something: its fields and subject and the
// first lDataLen bytes of data (a length out of range counts as 0 or PB_DATA). A record slot
// is zero behind them, so the queue copies and clears only these.
inline std::size_t PbUsedBytes(const MEM_PB_HEAD& record) {
    const std::int32_t length = record.lDataLen;
    const std::int32_t data = length < 0 ? 0 : length > PB_DATA ? PB_DATA : length;
    return offsetof(MEM_PB_HEAD, szData) + static_cast<std::size_t>(data);
}
static_assert(PB_MAP_BYTES == 6757090);

}  // namespace wexshare
