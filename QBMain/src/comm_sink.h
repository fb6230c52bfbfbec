#pragma once

// The main frame's traffic with the PC server and the usage trace: the parts of its
// publications, the usage-trace configuration check, the group table and the wait state.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pal/types.h"

namespace qbmain {

// "jxterminate.<customer>": a user id (45 bytes at 0), a big-endian MID at 65, a message (512
// bytes at 69); texts trimmed.
struct TerminateNotice {
    std::string user;
    std::uint32_t mid = 0;
    std::string message;
};
TerminateNotice ParseTerminate(const char* data, int length);
// The notice ends this session: same user id and the session's MID (decimal text).
bool TerminateIsForUs(const TerminateNotice& notice, const std::string& user, const std::string& mid);

// The usage-trace request texts travel in a buffer of this size, their terminating zero
// included.
inline constexpr int kTraceBuffer = 61440;

// A client request log as the host takes it: "S=<screen>," then each non-empty text with a
// comma, the code as "CO=<code>,"; cut to fit the trace buffer with its terminating zero.
// Null texts count as empty.
std::string TraceRecordText(int screen, const char* text1, const char* text2, const char* code,
                            const char* text4);

// "pclocalpb.destroyall": the window handle in the first 4 bytes (0 for a short record).
pal::HWND DestroyAllHandle(const char* data, int length);

// Usage-trace configuration lines "NNNNN YYYYMMDD" ('#' comments, blank lines skipped): the
// screens whose trace file is older than the line's date (date_of gives YYYYMMDD, 0 when the
// file is missing).
std::vector<int> TraceScreensToClear(const std::string& config,
                                     const std::function<std::int64_t(int)>& date_of);

// The group table: whether a screen of group `other` takes part in a broadcast referred to a
// window of group `reference` (ids outside 0..10 never do).
bool GroupTakesPart(int reference, int other);

// The frame's wait state: nested begins with seconds, a one-second tick, ends.
class WaitState {
public:
    // true when this begin started the wait (the caller starts the timer and the capture).
    bool Begin(int seconds);
    // true when this end finished the wait (the caller stops the timer and releases).
    bool End();
    // One second passed; true when the seconds ran out (the caller then ends the wait).
    bool Tick();
    int Level() const { return level_; }
    int SecondsLeft() const { return seconds_; }

private:
    int level_ = 0;
    int seconds_ = 0;
};

}  // namespace qbmain
