#pragma once

// The fixed records of the cloud window's requests and replies. Numbers are big-endian, texts
// zero-padded without a terminator.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wire.h"

namespace zeldata::serverdata {

inline void PutBE16(char* at, int value) {
    const auto v = static_cast<std::uint16_t>(value);
    at[0] = static_cast<char>(v >> 8);
    at[1] = static_cast<char>(v);
}

inline int GetBE16(const char* at) {
    return (static_cast<unsigned char>(at[0]) << 8) | static_cast<unsigned char>(at[1]);
}

// The record of type R at index `i` of a reply whose records start at byte `at`.
template <class R>
const R* RecordAt(const std::vector<char>& reply, int at, int i) {
    return reinterpret_cast<const R*>(reply.data() + at + static_cast<std::size_t>(i) * sizeof(R));
}

// Copies `text` into a zero-filled field of `width` bytes, cut at the width.
inline void PutText(char* at, std::size_t width, const std::string& text) {
    std::memset(at, 0, width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

// A field read back with its width as the limit (up to its first zero byte), trimmed.
std::string FieldText(const char* at, std::size_t width);

#pragma pack(push, 1)
// Version check request "jxiis.cld.cncr.vnchk".
struct CncrCheckBody {
    char kind;
    char key[45];
    char zero1[14];
    char number[2];
    char zero2[13];
    char a;
    char channel;
    char zero3[99];
};
static_assert(sizeof(CncrCheckBody) == 176);

// Group record of a version check reply.
struct CncrVersionRecord {
    char group[2];
    char name[150];
    char version[14];
};
static_assert(sizeof(CncrVersionRecord) == 166);

// Group download request "jxiis.cld.cncr.down".
struct CncrDownBody {
    char key[45];
    char flags[10];
    char count[2];
    char channel;
    char zero[9];
};
static_assert(sizeof(CncrDownBody) == 67);

// Group record of a download reply.
struct CncrGroupRecord {
    char group[2];
    char name[150];
    char version[14];
    char length[4];
    char data[6000];
};
static_assert(sizeof(CncrGroupRecord) == 6170);

// Group record of an upload request "jxiis.cld.cncr.save".
struct CncrSaveRecord {
    char group[2];
    char name[150];
    char length[4];
    char data[6000];
};
static_assert(sizeof(CncrSaveRecord) == 6156);

// Group record of an upload reply.
struct CncrSavedRecord {
    char group[2];
    char status;
    char version[14];
};
static_assert(sizeof(CncrSavedRecord) == 17);

// Head of the bookmark transfer "jxiis.cld.cncr.bookmark"; the compressed data follows.
struct CncrBookmarkHead {
    char kind;
    char key[45];
    char version[14];
    char length[4];
    char channel;
    char zero[29];
};
static_assert(sizeof(CncrBookmarkHead) == 94);

// Header of every memo body.
struct MemoHead {
    char kind;
    char key[45];
    char channel;
    char s;
    char n;
    char count[2];
    char zero[20];
};
static_assert(sizeof(MemoHead) == 71);

// Memo naming record of checks, downloads and deletes.
struct MemoKeyRecord {
    char code[20];
    char date[8];
    char version[20];
};
static_assert(sizeof(MemoKeyRecord) == 48);

// Memo record of a check reply.
struct MemoCheckRecord {
    char code[20];
    char date[8];
    char version[20];
    char stamp[14];
};
static_assert(sizeof(MemoCheckRecord) == 62);

// Memo record with its text (uploads and downloads).
struct MemoTextRecord {
    char code[20];
    char date[8];
    char version[20];
    char stamp[14];
    char length[2];
    char text[1024];
};
static_assert(sizeof(MemoTextRecord) == 1088);

// Record of a closing-information reply.
struct ClosingRecord {
    char date[4];
    char text[145];
};
static_assert(sizeof(ClosingRecord) == 149);

// Record of a signal strategy list reply.
struct SignalRecord {
    char key[32];
    char name[120];
    char number1[4];
    char number2[2];
    char filler[4];
    char number3[4];
    char rest[12];
};
static_assert(sizeof(SignalRecord) == 178);
#pragma pack(pop)

// Reply buffers and record limits.
inline constexpr int kBookmarkReplyLen = 6094;
inline constexpr int kGroupDownReplyLen = 61767;
inline constexpr int kGroupSaveReplyLen = 227;
inline constexpr int kVersionReplyLen = 1836;
inline constexpr int kMemoCheckReplyLen = 62119;
inline constexpr int kMemoUploadReplyLen = 54471;
inline constexpr int kMemoDownloadReplyLen = 54519;
inline constexpr int kMemoDeleteReplyLen = 48071;
inline constexpr int kClosingReplyLen = 59627;
inline constexpr int kSignalReplyLen = 53538;

inline constexpr int kGroups = 10;
inline constexpr int kVersionRecordsAt = 176;
inline constexpr int kGroupRecordsAt = 67;
inline constexpr int kSavedRecordsAt = 57;
inline constexpr int kGroupDataMax = 6000;
inline constexpr int kBookmarkDataMax = 6000;
inline constexpr int kMemoCheckRecordsAt = 119;
inline constexpr int kMemoCheckMax = 1000;
inline constexpr int kMemoTextMax = 1024;
inline constexpr int kMemoBatch = 50;
inline constexpr int kClosingRecordsAt = 27;
inline constexpr int kClosingMax = 400;
inline constexpr int kSignalRecordsAt = 138;
inline constexpr int kSignalMax = 300;

static_assert(kVersionRecordsAt + kGroups * sizeof(CncrVersionRecord) == kVersionReplyLen);
static_assert(kGroupRecordsAt + kGroups * sizeof(CncrGroupRecord) == kGroupDownReplyLen);
static_assert(kSavedRecordsAt + kGroups * sizeof(CncrSavedRecord) == kGroupSaveReplyLen);
static_assert(sizeof(CncrBookmarkHead) + kBookmarkDataMax == kBookmarkReplyLen);
static_assert(kMemoCheckRecordsAt + kMemoCheckMax * sizeof(MemoCheckRecord) == kMemoCheckReplyLen);
static_assert(sizeof(MemoHead) + kMemoBatch * sizeof(MemoTextRecord) == kMemoUploadReplyLen);
static_assert(kMemoCheckRecordsAt + kMemoBatch * sizeof(MemoTextRecord) == kMemoDownloadReplyLen);
static_assert(sizeof(MemoHead) + kMemoCheckMax * sizeof(MemoKeyRecord) == kMemoDeleteReplyLen);
static_assert(kClosingRecordsAt + kClosingMax * sizeof(ClosingRecord) == kClosingReplyLen);
static_assert(kSignalRecordsAt + kSignalMax * sizeof(SignalRecord) == kSignalReplyLen);

// Number of whole records of `size` bytes that a reply of `received` bytes holds from `at`,
// at most `count` and `max`: a count larger than the records that came is cut to them.
inline int RecordsIn(int count, int max, int received, int at, std::size_t size) {
    if (count <= 0 || received <= at) return 0;
    const int present = (received - at) / static_cast<int>(size);
    return std::min({count, max, present});
}

}  // namespace zeldata::serverdata
