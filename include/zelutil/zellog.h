#pragma once

// The framework log, gated by the machine-wide switch block
// "ZELLOG_SHAREMEM_6AC94225_E1D7_4B5C_BFEF_2FAC474A8FDA", and the daily log file object.

#include "qb/export.h"

// Level of a general framework-log line.
enum ZELLT {
    ZELLT_ERROR = 0,    // "E"
    ZELLT_WARNING = 1,  // "W"
    ZELLT_TRACE = 2,    // "T"
    ZELLT_DEBUG = 3,    // "D"
};

// Module of a communication-layer line.
enum ZELWEXLOG_MODULE {
    ZELWEXLOG_SERVER = 0,  // "SVRD"
    ZELWEXLOG_CLIENT = 1,  // "CLND"
};

// Kind of a communication-layer line.
enum ZELWEXLOG_FLAG {
    ZELWEXLOG_RQ = 0,
    ZELWEXLOG_RP = 1,
    ZELWEXLOG_SB = 2,
    ZELWEXLOG_PB = 3,
    ZELWEXLOG_ERROR = 4,
    ZELWEXLOG_WARNING = 5,
    ZELWEXLOG_TRACE = 6,
};

QB_EXPORT void zellog_write0(ZELLT level, const char* module, const char* file, unsigned line,
                             const char* text);
QB_EXPORT void zellog_write(ZELLT level, const char* module, const char* file, unsigned line,
                            const char* format, ...) __attribute__((format(printf, 5, 6)));
QB_EXPORT void zellog_wexwrite0(ZELWEXLOG_MODULE module, ZELWEXLOG_FLAG flag, const char* file, unsigned line,
                                const char* text);
QB_EXPORT void zellog_wexwrite(ZELWEXLOG_MODULE module, ZELWEXLOG_FLAG flag, const char* file, unsigned line,
                               const char* format, ...) __attribute__((format(printf, 5, 6)));
// Tagged lines: one family of macros for every component. A tag names where a component's lines
// go: general framework lines of a module (wexModule < 0), or communication-layer lines of the
// server or client module. A tag may translate its texts as display texts (EXLC) first. A tag
// with a sink hands its lines to a log of its own instead (a file with a format of its own),
// whatever the framework-log switches say; their formatted texts have no length limit.
using ZELLOG_SINK = void (*)(ZELWEXLOG_FLAG kind, const char* file, unsigned line, const char* text);
struct ZELLOG_TAG {
    const char* module;                     // general lines: the module name
    int wexModule;                          // ZELWEXLOG_MODULE, or -1 for general lines
    const char* (*translate)(const char*);  // applied to the text or format, or null
    ZELLOG_SINK sink = nullptr;             // the tag's own log, or null
};

// The tags of the communication layer and of the queue layer's general lines.
inline constexpr ZELLOG_TAG ZELLOG_TAG_SVRD{nullptr, ZELWEXLOG_SERVER, nullptr};
inline constexpr ZELLOG_TAG ZELLOG_TAG_WEX{"WEX", -1, nullptr};

// kind: a ZELWEXLOG_FLAG; general tags take ERROR, WARNING and TRACE.
QB_EXPORT void zellog_tagwrite0(const ZELLOG_TAG& tag, ZELWEXLOG_FLAG kind, const char* file, unsigned line,
                                const char* text);
QB_EXPORT void zellog_tagwrite(const ZELLOG_TAG& tag, ZELWEXLOG_FLAG kind, const char* file, unsigned line,
                               const char* format, ...) __attribute__((format(printf, 5, 6)));

// Whether a line of this tag and kind is written now: code that would write a line for every
// record of a run asks once instead of building each line's arguments for nothing.
QB_EXPORT bool zellog_TagEnabled(const ZELLOG_TAG& tag, ZELWEXLOG_FLAG kind);

#define ZLOG0(tag, kind, text) zellog_tagwrite0(tag, kind, __FILE_NAME__, __LINE__, text)
// A line that names a fixed source position in place of the caller's, where the log's readers
// know a line by that position.
#define ZLOG0_AT(tag, kind, file, line, text) zellog_tagwrite0(tag, kind, file, line, text)
#define ZLOG(tag, kind, ...) zellog_tagwrite(tag, kind, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define ZLOG_ERR0(tag, text) ZLOG0(tag, ZELWEXLOG_ERROR, text)
#define ZLOG_ERR(tag, ...) ZLOG(tag, ZELWEXLOG_ERROR, __VA_ARGS__)
#define ZLOG_WARN(tag, ...) ZLOG(tag, ZELWEXLOG_WARNING, __VA_ARGS__)
#define ZLOG_TRACE0(tag, text) ZLOG0(tag, ZELWEXLOG_TRACE, text)
#define ZLOG_TRACE(tag, ...) ZLOG(tag, ZELWEXLOG_TRACE, __VA_ARGS__)

// Nonzero when the switch block is attached and its master switch is on.
QB_EXPORT int zellog_IsEnableLog();

// The daily log file: lines buffered in memory and appended on flush to
// "<kind 7 System folder>/log/YYYYMMDD.log".
class ILogFile {
public:
    virtual ~ILogFile() = default;
    // Level 1 is "ERROR", any other "DEBUG". false for a text over 4000 characters.
    virtual bool Write(const char* module, int level, const char* text) = 0;
    // Appends the buffered lines to today's file; false (lines kept) when it cannot.
    virtual bool Flush() = 0;
    virtual bool WriteFlush(const char* module, int level, const char* text) = 0;
    // Hands a line to the outside log viewer when "wex2k.ini" [MH_LOGVIEW] USE is on.
    virtual bool ViewerWrite(int a, int b, const char* text) = 0;
    virtual bool ViewerWritef(int a, int b, const char* format, ...)
        __attribute__((format(printf, 4, 5))) = 0;
};

// The process-wide daily log object; never null.
QB_EXPORT ILogFile* zel_GetILogFile();
