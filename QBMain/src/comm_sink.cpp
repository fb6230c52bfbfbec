// Publication parts, the trace configuration check, the group table and the wait state.

#include "comm_sink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qbmain {

namespace {

// Cuts one fixed-width text out of a record: the width is clamped to the bytes present, the text
// ends at its first zero byte, and blanks are trimmed at both ends. With an 80-byte record, the
// field at 69 of width 512 reads 11 bytes; a field starting at or past the end is empty.
std::string Field(const char* data, int length, int at, int width) {
    if (at >= length) return {};
    std::string text(data + at, static_cast<std::size_t>(std::min(width, length - at)));
    text.resize(std::strlen(text.c_str()));
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TerminateNotice ParseTerminate(const char* data, int length) {
    TerminateNotice notice;
    if (data == nullptr || length <= 0) return notice;
    notice.user = Field(data, length, 0, 45);
    // The number fills bytes 65 to 68, so a record shorter than 69 bytes keeps the user but leaves
    // mid at 0.
    if (length >= 69) {
        const auto* b = reinterpret_cast<const unsigned char*>(data + 65);
        notice.mid =
            (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    }
    notice.message = Field(data, length, 69, 512);
    return notice;
}

bool TerminateIsForUs(const TerminateNotice& notice, const std::string& user, const std::string& mid) {
    if (notice.user.empty() || notice.user != user || mid.empty()) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(mid.c_str(), &end, 10);
    // The end pointer rejects text without digits, which would otherwise read as 0 and match a
    // notice whose mid stayed 0.
    return end != mid.c_str() && value == notice.mid;
}

std::string TraceRecordText(int screen, const char* text1, const char* text2, const char* code,
                            const char* text4) {
    std::string text = "S=" + std::to_string(screen) + ",";
    const auto add = [&](const char* prefix, const char* part) {
        if (part != nullptr && *part != '\0') text.append(prefix).append(part).append(",");
    };
    add("", text1);
    add("", text2);
    add("CO=", code);
    add("", text4);
    // One byte of the buffer is kept for the terminating zero, so the text holds at most 61439
    // characters.
    if (text.size() > kTraceBuffer - 1) text.resize(kTraceBuffer - 1);
    return text;
}

pal::HWND DestroyAllHandle(const char* data, int length) {
    if (data == nullptr || length < 4) return 0;
    std::uint32_t handle = 0;
    // The handle is read in the machine's own byte order, unlike the big-endian MID; memcpy copes
    // with data that is not aligned.
    std::memcpy(&handle, data, 4);
    return handle;
}

std::vector<int> TraceScreensToClear(const std::string& config,
                                     const std::function<std::int64_t(int)>& date_of) {
    std::vector<int> out;
    std::istringstream in(config);
    std::string line;
    while (std::getline(in, line)) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // Seven characters are the least that hold a five-digit screen, the separator and one
        // digit of the date.
        if (line.empty() || line[0] == '#' || line.size() < 7) continue;
        const int screen = std::atoi(line.substr(0, 5).c_str());
        const std::int64_t date = std::atoll(line.substr(6).c_str());
        // A file with the same date is not listed. A missing file counts as date 0, so a positive
        // date lists it.
        if (date > date_of(screen)) out.push_back(screen);
    }
    return out;
}

bool GroupTakesPart(int reference, int other) {
    if (reference < 0 || reference > 10 || other < 0 || other > 10) return false;
    // References 1 and 2 reach groups 1 and 3 to 9, so group 2 does not even reach itself.
    // References 4 to 9 reach group 1 and their own group; 0, 3 and 10 reach none.
    switch (reference) {
        case 1:
        case 2:
            return other >= 1 && other <= 9 && other != 2;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            return other == 1 || other == reference;
        default:
            return false;
    }
}

bool WaitState::Begin(int seconds) {
    const bool first = level_ == 0;
    // Nested waits share the longest time instead of adding up: Begin(5) then Begin(3) leaves 5
    // seconds at level 2, and only the second End finishes the wait.
    seconds_ = std::max(seconds_, seconds);
    ++level_;
    return first;
}

bool WaitState::End() {
    // A surplus End is ignored, so the level never goes below zero and the next Begin still counts
    // as the first.
    if (level_ <= 0) return false;
    if (--level_ > 0) return false;
    seconds_ = 0;
    return true;
}

bool WaitState::Tick() {
    if (level_ == 0) return false;
    // The level is left alone, so later ticks keep returning true until the caller ends the wait.
    return --seconds_ <= 0;
}

}  // namespace qbmain
