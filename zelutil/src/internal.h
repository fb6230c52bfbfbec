#pragma once

// Internals of zelutil shared between its sources and reachable by the unit tests that link
// zelutil_objects.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pal/types.h"
#include "zelutil/syspath.h"

namespace pal {
class TimerQueue;
}

namespace zelutil::detail {

// Process-wide state that the library's unload step empties itself, in its own order: the C++
// exit sequence never destroys it (that sequence runs the sources' destructors in an order
// that is not ours to choose, and could run them before the unload step).
template <class T>
class Retained {
public:
    constexpr Retained() : value_() {}
    ~Retained() {}
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;
    T& operator*() { return value_; }
    T* operator->() { return &value_; }

private:
    union {
        T value_;
    };
};

// White space that trimming helpers cut from text ends.
inline constexpr const char* kBlanks = " \t\v\n\r";

// --- install folders -------------------------------------------------------------------------

// The folder of `kind` computed from the program file and this library's file (full paths):
// the file cut at its last '/', kind 0 cut once more, then the kind's suffix. "" for a kind
// outside 0..7.
std::string ComputeSystemPath(int kind, std::string_view program_file, std::string_view library_file);
// Full path of the file that holds this code (the shared library, or a test program).
std::string LibraryFilePath();
// Fills the table entry of a kind before its first use (tests point kinds at a temporary
// installation); false when the entry was already filled.
bool PresetSystemPath(int kind, const std::string& folder);
// For tests only: empties the table, so that each kind is preset or computed again. A running
// program never calls it (its folders do not move, and callers keep the texts of the entries).
void ResetSystemPathsForTests();

// --- server time -----------------------------------------------------------------------------

// Offset (100 ns units) from a local reading to the host time of day h:m:s.ms on the nearer day;
// nullopt when the host fields are out of range.
std::optional<std::int64_t> ServerOffsetFor(const pal::SYSTEMTIME& local_now, int hour, int minute,
                                            int second, int millisecond);
// Calendar seconds of the local reading moved by the offset; 0 before the year 1900.
std::int64_t ServerTimeAt(const pal::SYSTEMTIME& local_now, std::int64_t offset);
std::int64_t ServerTimeOffset();

// --- framework log ---------------------------------------------------------------------------

inline constexpr const char* kLogSwitchName = "ZELLOG_SHAREMEM_6AC94225_E1D7_4B5C_BFEF_2FAC474A8FDA";
inline constexpr int kLogSwitchCount = 13;
inline constexpr std::size_t kLogSwitchBytes = kLogSwitchCount * 4;
enum LogSwitch {
    kSwMaster = 0,
    kSwError = 1,
    kSwWarning = 2,
    kSwTrace = 3,
    kSwServerRq = 4,  // 4..7 server RQ RP SB PB, 8..11 client RQ RP SB PB
    kSwClientRq = 8,
    kSwRoute = 12,
};

void AttachLogSwitches();
void DetachLogSwitches();
// The attached block's 13 integers, or null.
std::int32_t* LogSwitchBlock();
// Where lines go while the route switch is on (zelmng_WexLog unless a test replaces it);
// returns the previous target.
using LineTarget = void (*)(const char*);
LineTarget SetWexLogRoute(LineTarget target);

// The composed lines (without the gating).
std::string FormatGeneralLine(int level, const char* module, const char* file, unsigned line,
                              const char* text);
std::string FormatWexLine(int module, int flag, const char* file, unsigned line, const char* text);

// --- daily log -------------------------------------------------------------------------------

// The viewer feed with the program folder given ("wex2k.ini" and "rolutility.so" live there).
bool ViewerWriteIn(const std::string& program_folder, int a, int b, const char* text);
void DestroyLogFile();

// --- small utilities -------------------------------------------------------------------------

void DestroyIniHelper();
void DestroyStaffMemory();
void FreeMessageTables();

// The timer queue that sweeps finished players (the process-wide one unless a test sets one).
void SetSoundTimerQueue(pal::TimerQueue* queue);
// One sweep of the live players: destroys the finished ones; the number still alive.
std::size_t SweepFinishedPlayers();
std::size_t LivePlayerCount();
void DestroySoundList();

}  // namespace zelutil::detail
