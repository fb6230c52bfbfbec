// The framework log: lines gated by the machine-wide switch block, delivered to the debugger
// output or, with the route switch on, to zelManage's log console feed.

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "internal.h"
#include "pal/debug.h"
#include "pal/shared_memory.h"
#include "zelManage/zelmng.h"
#include "zelutil/zellog.h"

namespace zelutil::detail {

namespace {

// Turns log calls into single text lines and hands them on, with a shared block of integer
// switches deciding which get through. A call first checks the switches, then formats its message,
// builds the prefixed line and passes it to the debugger output or the current route target.
// Tagged calls take the same path, unless their tag carries a sink, which gets the bare text
// whatever the switches say. Gated lines are dropped until the switch block is attached and again
// once it is detached.
constexpr const char* kPrefix = "[MV10]";
constexpr std::size_t kMessageSize = 2048;  // formatted message of the varargs forms

Retained<std::unique_ptr<pal::SharedMemory>> g_block;
// Points into the mapping owned by g_block and is null while none is attached. The release store
// pairs with the acquire loads, so a thread that sees the pointer also sees the finished mapping.
std::atomic<std::int32_t*> g_switches{nullptr};
std::atomic<LineTarget> g_route{&zelmng_WexLog};

// Switches are read without a lock; another process may change them at any time.
bool IsOn(std::int32_t* block, int index) {
    return std::atomic_ref<std::int32_t>(block[index]).load(std::memory_order_relaxed) != 0;
}

bool GeneralEnabled(int level) {
    std::int32_t* block = g_switches.load(std::memory_order_acquire);
    if (block == nullptr || !IsOn(block, kSwMaster)) return false;
    switch (level) {
        case 0:
            return IsOn(block, kSwError);
        case 1:
            return IsOn(block, kSwWarning);
        case 2:
        case 3:
            return IsOn(block, kSwTrace);
        default:
            return false;
    }
}

// Flags 0 to 3 are added to the module's first switch, so those four must lie side by side in the
// block: module 1 with flag 2 reads kSwClientRq + 2. Flags 4 to 6 read the three switches from
// kSwError on, shared by both modules. The range checks also keep the table lookups of
// FormatWexLine in bounds.
bool WexEnabled(int module, int flag) {
    std::int32_t* block = g_switches.load(std::memory_order_acquire);
    if (block == nullptr || !IsOn(block, kSwMaster)) return false;
    if (module != 0 && module != 1) return false;
    if (flag >= 0 && flag <= 3) return IsOn(block, (module == 0 ? kSwServerRq : kSwClientRq) + flag);
    if (flag >= 4 && flag <= 6) return IsOn(block, kSwError + (flag - 4));
    return false;
}

void Deliver(const std::string& line) {
    std::int32_t* block = g_switches.load(std::memory_order_acquire);
    if (block != nullptr && IsOn(block, kSwRoute)) {
        // With the route on but a null target the line is dropped; it does not fall back to the
        // debugger output.
        if (LineTarget target = g_route.load(); target != nullptr) target(line.c_str());
        return;
    }
    pal::OutputDebugString(line);
}

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// The message of a varargs call, or nothing when it reaches kMessageSize characters.
std::optional<std::string> FormatMessage(const char* format, va_list args) {
    if (format == nullptr) return std::nullopt;
    char message[kMessageSize];
    const int n = std::vsnprintf(message, sizeof message, format, args);
    // vsnprintf returns the length the whole text needs, so 2048 or more means it was cut. The
    // longest message that passes has 2047 characters.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof message) return std::nullopt;
    return std::string(message, static_cast<std::size_t>(n));
}

}  // namespace

std::string FormatGeneralLine(int level, const char* module, const char* file, unsigned line,
                              const char* text) {
    static constexpr const char* kLetter[] = {"E", "W", "T", "D"};
    std::string out = kPrefix;
    out += kLetter[level & 3];
    if (level == 3) {
        out += ' ';
        out += OrEmpty(text);
        return out;
    }
    out += '[';
    out += OrEmpty(module);
    out += "][";
    out += OrEmpty(file);
    out += '(';
    out += std::to_string(static_cast<int>(line));
    out += ")]";
    out += OrEmpty(text);
    return out;
}

// Indexes its tables unchecked, so module must be 0 or 1 and flag 0 to 6; callers pass WexEnabled
// first. Module 1 with flag 5 gives [MV10]W[CLND][a.cpp(12)]text.
std::string FormatWexLine(int module, int flag, const char* file, unsigned line, const char* text) {
    static constexpr const char* kTag[2][7] = {
        {"SVRD_RQ", "SVRD_RP", "SVRD_SB", "SVRD_PB", "SVRD", "SVRD", "SVRD"},
        {"CLND_RQ", "CLND_RP", "CLND_SB", "CLND_PB", "CLND", "CLND", "CLND"},
    };
    static constexpr const char* kLetter[7] = {"T", "T", "T", "T", "E", "W", "T"};
    std::string out = kPrefix;
    out += kLetter[flag];
    out += '[';
    out += kTag[module][flag];
    out += "][";
    out += OrEmpty(file);
    out += '(';
    out += std::to_string(static_cast<int>(line));
    out += ")]";
    out += OrEmpty(text);
    return out;
}

// Does nothing once a block is held. If opening fails the pointer stays null, gated lines stay
// off, and a later call tries again.
void AttachLogSwitches() {
    if (*g_block) return;
    auto block = std::make_unique<pal::SharedMemory>();
    // Created zeroed (every switch off) by the first process of the session; later ones share it.
    if (!block->Open(kLogSwitchName, kLogSwitchBytes)) return;
    *g_block = std::move(block);
    g_switches.store(static_cast<std::int32_t*>((*g_block)->data()), std::memory_order_release);
}

void DetachLogSwitches() {
    // Cleared before the mapping goes, so that calls starting afterwards find null instead of an
    // address no longer mapped.
    g_switches.store(nullptr, std::memory_order_release);
    g_block->reset();
}

std::int32_t* LogSwitchBlock() {
    return g_switches.load(std::memory_order_acquire);
}

LineTarget SetWexLogRoute(LineTarget target) {
    return g_route.exchange(target);
}

}  // namespace zelutil::detail

using namespace zelutil::detail;

void zellog_write0(ZELLT level, const char* module, const char* file, unsigned line, const char* text) {
    if (!GeneralEnabled(level)) return;
    Deliver(FormatGeneralLine(level, module, file, line, text));
}

void zellog_write(ZELLT level, const char* module, const char* file, unsigned line, const char* format, ...) {
    if (!GeneralEnabled(level)) return;
    va_list args;
    va_start(args, format);
    const auto message = FormatMessage(format, args);
    va_end(args);
    if (!message) return;
    Deliver(FormatGeneralLine(level, module, file, line, message->c_str()));
}

void zellog_wexwrite0(ZELWEXLOG_MODULE module, ZELWEXLOG_FLAG flag, const char* file, unsigned line,
                      const char* text) {
    if (!WexEnabled(module, flag)) return;
    Deliver(FormatWexLine(module, flag, file, line, text));
}

void zellog_wexwrite(ZELWEXLOG_MODULE module, ZELWEXLOG_FLAG flag, const char* file, unsigned line,
                     const char* format, ...) {
    if (!WexEnabled(module, flag)) return;
    va_list args;
    va_start(args, format);
    const auto message = FormatMessage(format, args);
    va_end(args);
    if (!message) return;
    Deliver(FormatWexLine(module, flag, file, line, message->c_str()));
}

namespace {

ZELLT GeneralLevel(ZELWEXLOG_FLAG kind) {
    switch (kind) {
        case ZELWEXLOG_ERROR:
            return ZELLT_ERROR;
        case ZELWEXLOG_WARNING:
            return ZELLT_WARNING;
        default:
            return ZELLT_TRACE;
    }
}

// The whole message of a varargs call, however long; empty for a null format.
std::string FormatWhole(const char* format, va_list args) {
    if (format == nullptr) return {};
    va_list copy;
    // The measuring pass uses up the list it is given, so it works on a copy and leaves args for
    // the real pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    // The extra byte lets vsnprintf write its terminator onto the one the string already has after
    // its last character.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

bool TagEnabled(const ZELLOG_TAG& tag, ZELWEXLOG_FLAG kind) {
    return tag.wexModule < 0 ? GeneralEnabled(GeneralLevel(kind))
                             : WexEnabled(static_cast<ZELWEXLOG_MODULE>(tag.wexModule), kind);
}

void DeliverTagged(const ZELLOG_TAG& tag, ZELWEXLOG_FLAG kind, const char* file, unsigned line,
                   const char* text) {
    if (tag.wexModule < 0)
        Deliver(FormatGeneralLine(GeneralLevel(kind), tag.module, file, line, text));
    else
        Deliver(FormatWexLine(tag.wexModule, kind, file, line, text));
}

}  // namespace

void zellog_tagwrite0(const ZELLOG_TAG& tag, ZELWEXLOG_FLAG kind, const char* file, unsigned line,
                      const char* text) {
    if (tag.sink != nullptr) {
        tag.sink(kind, file, line, OrEmpty(tag.translate && text ? tag.translate(text) : text));
        return;
    }
    if (!TagEnabled(tag, kind)) return;
    DeliverTagged(tag, kind, file, line, tag.translate && text ? tag.translate(text) : text);
}

// A sink gets the message at full length, while the switched path drops one of 2048 characters or
// more. translate is applied to the format before the arguments are filled in, so its result must
// take the same arguments in the same order.
void zellog_tagwrite(const ZELLOG_TAG& tag, ZELWEXLOG_FLAG kind, const char* file, unsigned line,
                     const char* format, ...) {
    if (tag.sink != nullptr) {
        va_list args;
        va_start(args, format);
        const std::string text = FormatWhole(tag.translate && format ? tag.translate(format) : format, args);
        va_end(args);
        tag.sink(kind, file, line, text.c_str());
        return;
    }
    if (!TagEnabled(tag, kind)) return;
    va_list args;
    va_start(args, format);
    const auto message = FormatMessage(tag.translate && format ? tag.translate(format) : format, args);
    va_end(args);
    if (!message) return;
    DeliverTagged(tag, kind, file, line, message->c_str());
}

bool zellog_TagEnabled(const ZELLOG_TAG& tag, ZELWEXLOG_FLAG kind) {
    return tag.sink != nullptr || TagEnabled(tag, kind);
}

// Looks at the master switch alone, so 1 does not mean that a given level or flag gets through.
int zellog_IsEnableLog() {
    std::int32_t* block = LogSwitchBlock();
    return block != nullptr && IsOn(block, kSwMaster) ? 1 : 0;
}
