#pragma once

// Records that client processes send to the command window "__WEX_SERVER_SEND_PROC_HWND_" with
// WM_COPYDATA (dwData the command number), and the answer laid into the client's shared-data
// area. All little-endian, packed.

#include <cstddef>
#include <cstdint>

#include "wexshare/share_value.h"

namespace wexsvr {

inline constexpr char SERVER_CMD_WINDOW[] = "__WEX_SERVER_SEND_PROC_HWND_";

enum CommandNumber : std::uint32_t {
    CMD_RQ = 0,
    CMD_SB = 2,
    CMD_SBC = 3,
    CMD_MULTI_SB = 22,
    CMD_MULTI_SBC = 23,
    CMD_PUBLISH = 32,
    CMD_GETDATA = 33,
    CMD_SETDATA = 34,
    CMD_RQCLR = 35,
    CMD_CLOSE = 36,
    CMD_ADDREFCLIENT = 37,
    CMD_RELEASEREFCLIENT = 38,
};

// Private messages of the server.
inline constexpr std::uint32_t UM_CLIENT_EXITED = 0x046E;   // to the command window, lParam the cookie
inline constexpr std::uint32_t UM_CLIENT_CLEANUP = 0x05F4;  // to the tray window, lParam the cookie

inline constexpr int CMD_SUBJECT_LEN = 260;
inline constexpr int MULTI_SB_MAX = 500;
inline constexpr int MULTI_PREFIX_LEN = 32;
inline constexpr int MULTI_CODE_LEN = 21;
inline constexpr int SERVER_KEY_FIELD = 260;

#pragma pack(push, 1)
struct CMD_RECORD {
    std::uint32_t dwCookie;
    std::uint32_t dwHandle;
    std::int16_t sRecvType;
    std::int32_t lMapID;
    std::uint32_t dwInxID;
    char szSubject[CMD_SUBJECT_LEN];
    std::int32_t lUserFlag;
    std::int32_t lTimeOut;
    std::int32_t lReplyWanted;
};

struct MULTI_SB_RECORD {
    std::uint32_t dwCookie;
    std::uint16_t usCount;
    char szPrefix[MULTI_PREFIX_LEN];
    std::uint16_t usSbIds[MULTI_SB_MAX];
    char szCodes[MULTI_SB_MAX][MULTI_CODE_LEN];
};

struct DATA_RECORD {
    std::uint32_t dwCookie;
    char szServerKey[SERVER_KEY_FIELD];
    SHARE_VALUE value1;
    SHARE_VALUE value2;
};

// List answer of commands 22 and 23 at the start of the shared-data area.
struct MULTI_SB_ANSWER {
    std::uint16_t usZero;
    std::int32_t lLength;   // 1034 + 21 n, n the request's item count
    std::uint16_t usCount;  // m, the items listed
    char szPrefix[MULTI_PREFIX_LEN];
    std::uint8_t reserved[1000];
    char szCodes[MULTI_SB_MAX][MULTI_CODE_LEN];
};

// Data answer of command 33 at the start of the shared-data area.
struct DATA_ANSWER {
    SHARE_VALUE value1;
    SHARE_VALUE value2;
};
#pragma pack(pop)

static_assert(sizeof(CMD_RECORD) == 290);
static_assert(offsetof(CMD_RECORD, sRecvType) == 8);
static_assert(offsetof(CMD_RECORD, lMapID) == 10);
static_assert(offsetof(CMD_RECORD, dwInxID) == 14);
static_assert(offsetof(CMD_RECORD, szSubject) == 18);
static_assert(offsetof(CMD_RECORD, lUserFlag) == 278);
static_assert(offsetof(CMD_RECORD, lTimeOut) == 282);
static_assert(offsetof(CMD_RECORD, lReplyWanted) == 286);
static_assert(sizeof(MULTI_SB_RECORD) == 11538);
static_assert(offsetof(MULTI_SB_RECORD, szPrefix) == 6);
static_assert(offsetof(MULTI_SB_RECORD, usSbIds) == 38);
static_assert(offsetof(MULTI_SB_RECORD, szCodes) == 1038);
static_assert(sizeof(DATA_RECORD) == 41236);
static_assert(offsetof(DATA_RECORD, value1) == 264);
static_assert(offsetof(DATA_RECORD, value2) == 20750);
static_assert(offsetof(MULTI_SB_ANSWER, lLength) == 2);
static_assert(offsetof(MULTI_SB_ANSWER, usCount) == 6);
static_assert(offsetof(MULTI_SB_ANSWER, szPrefix) == 8);
static_assert(offsetof(MULTI_SB_ANSWER, szCodes) == 1040);
static_assert(sizeof(DATA_ANSWER) == 40972);

}  // namespace wexsvr
