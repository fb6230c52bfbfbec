#pragma once

// Byte-order helpers and the fixed records the code-master window sends and reads.

#include <cstdint>
#include <cstring>

#include "road.h"

namespace zeldata::serverdata {

inline void PutBE32(char* at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>(v >> (24 - 8 * i));
}

inline std::int32_t GetBE32(const char* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(at[i]);
    return static_cast<std::int32_t>(v);
}

inline std::int64_t GetBE64(const char* at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(at[i]);
    return static_cast<std::int64_t>(v);
}

// The user-session record of the code-master and setting-pack requests: "75000" and the
// number 75000 in the machine's byte order.
inline void MakeSession75000(char (&session)[kSessionLen]) {
    std::memset(session, 0, sizeof session);
    std::memcpy(session, "75000", 5);
    const std::int32_t screen = 75000;
    std::memcpy(session + 5, &screen, sizeof screen);
}

#pragma pack(push, 1)
// "jxiis.cld.ucf.save" request body.
struct TiSaveBody {
    char kind;
    char key[45];
    char offset[4];
    char length[4];
    char total[4];
    char cont[100];
    char data[50000];
};
static_assert(sizeof(TiSaveBody) == 50158);

// "jxiis.cld.ucf.load" request body.
struct TiLoadBody {
    char kind;
    char key[45];
    char offset[4];
    char cont[100];
};
static_assert(sizeof(TiLoadBody) == 150);

// Head of a "jxiis.cld.ucf.load" reply; the data follows.
struct TiLoadReplyHead {
    char head[46];
    char next[4];
    char length[4];
    char total[4];
    char cont[100];
    char filler[20];
};
static_assert(sizeof(TiLoadReplyHead) == 178);

// Head of a "jxiis.mst.file" reply chunk; the data follows.
struct TiFileChunkHead {
    char filler;
    char offset[4];
    char length[4];
};
static_assert(sizeof(TiFileChunkHead) == 9);
#pragma pack(pop)

// Most notices of a subscription of type 2 that one delivery gathers into an array and the
// windows read.
inline constexpr int kNoticeArrayMax = 1000;

inline constexpr int kSaveReplyLen = 150;
inline constexpr int kLoadReplyLen = 50178;
inline constexpr int kPackChunkMax = 50000;
inline constexpr int kFileChunkLen = 59509;
inline constexpr int kFileChunkMax = 59500;
static_assert(sizeof(TiLoadReplyHead) + kPackChunkMax == kLoadReplyLen);
static_assert(sizeof(TiFileChunkHead) + kFileChunkMax == kFileChunkLen);

}  // namespace zeldata::serverdata
