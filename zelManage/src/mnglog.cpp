/*
 * Records usage events and settings as short text records, keeps them in memory until a report is
 * fetched, and mirrors them as readable lines to a log console. A usage event goes from its entry
 * method to RecordUsage, which lets Resolve find screen and instance, folds repeats into the last
 * event and passes the rest to StoreUsage and Mirror. One mutex guards the state, while calls to
 * sinks and the console are collected in a Scope's outbox and made by Deliver outside the lock.
 * The send timers merely tell the sink that records wait; the report methods hand them over.
 * SetBaseTime belongs before Start, which reports a missing base time.
 */
#include "mnglog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "pal/clock.h"
#include "pal/text.h"
#include "vocabulary.h"

namespace zelmng {

namespace {

constexpr std::size_t kTextBytes = 512;

// The units of a release's restart delay before the mod: a generator seeded with the time.
std::uint32_t DrawRestartUnits() {
    std::mt19937 generator(static_cast<std::uint32_t>(std::time(nullptr)));
    return generator();
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer first and repeats the work in a string of the exact size when 1023
// characters are not enough. A format error gives an empty string.
std::string Format(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again for the second
    // pass.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    // The extra byte was room for the terminator that vsnprintf writes; it must not stay in the
    // string.
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// Cuts a code-page-949 text to at most `max_bytes` without splitting a two-byte character.
void CutCp949(std::string& text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return;
    std::size_t i = 0;
    while (i < max_bytes) {
        const std::size_t step = pal::IsCp949LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        // A two-byte character that would cross the limit is left out whole. With a limit of 2,
        // one ASCII letter followed by a Korean character is cut to 1 byte; with a limit of 3 both
        // stay.
        if (i + step > max_bytes) break;
        i += step;
    }
    text.resize(i);
}

// `from` must not be empty, because an empty text is found at every position and the loop would
// not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // The search goes on behind the replacement, so inserted text is not replaced again.
        pos += to.size();
    }
}

// The fixed Korean texts of the console, in code page 949.
const std::string& Cp(const char* utf8) {
    // The map is keyed by the address of the text, not its content, so callers must pass string
    // literals or other texts that live as long as the process. Entries are not erased and map
    // nodes do not move, so the returned reference stays valid after the lock is released.
    static std::mutex lock;
    static std::map<const char*, std::string> converted;
    std::lock_guard<std::mutex> guard(lock);
    auto it = converted.find(utf8);
    if (it == converted.end()) it = converted.emplace(utf8, pal::ToCp949(utf8)).first;
    return it->second;
}

// Calls out of a recorder running on this thread.
thread_local int t_nCallsOut = 0;

// Whole seconds scaled to microseconds, the unit in which SetBaseTime receives its time.
std::uint64_t NowMicroseconds() {
    return static_cast<std::uint64_t>(std::time(nullptr)) * 1000000ull;
}

// The WM_COPYDATA record of the log console.
#pragma pack(push, 1)
struct ConsoleCopyData {
    // The record is read by another process, so its layout must not depend on padding: 4 bytes for
    // the number and 2048 for the line make the 2052 checked below.
    std::int32_t nKind;
    char szLine[2048];
};
#pragma pack(pop)
static_assert(sizeof(ConsoleCopyData) == 2052);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts

std::string EscapeTraceText(std::string_view text) {
    std::string out(text);
    ReplaceAll(out, "=", "$");
    ReplaceAll(out, ";", "!");
    ReplaceAll(out, "|", "*");
    ReplaceAll(out, ",", "^");
    ReplaceAll(out, " ", "_");
    // This matches a backslash followed by the letter n, as two characters, not a real line break.
    // The same holds for the tab below.
    ReplaceAll(out, "\\n", "`0");
    ReplaceAll(out, "\\t", "`1");
    CutCp949(out, kTextBytes);
    return out;
}

// A setting value keeps "=", commas and blanks. Only the two characters that end an entry or a
// part of the record are replaced, and the length is not limited here.
std::string EscapeSettingValue(std::string_view text) {
    std::string out(text);
    ReplaceAll(out, ";", "!");
    ReplaceAll(out, "|", "*");
    return out;
}

namespace {

// The ASCII words of a setting name: a word ends at any byte that is no letter (a digit, "_",
// a blank, a double-byte character) and where the case changes ("newPassword" -> new|Password,
// "PINNumber" -> PIN|Number). Each word comes back in capitals.
std::vector<std::string> NameWords(std::string_view name) {
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!upper(c) && !lower(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // The string was just moved from, so it is cleared to give it a known empty state
            // before the next word.
            word.clear();
            continue;
        }
        const char prev = i > 0 ? name[i - 1] : '\0';
        const char next = i + 1 < name.size() ? name[i + 1] : '\0';
        // A capital starts a new word after a small letter, or when it is the last of a run of
        // capitals followed by a small letter. In "PINNumber" the second N has a capital before it
        // and "u" behind it, so PIN is closed there; the first N is followed by a capital and does
        // not break.
        const bool breaks = upper(c) && (lower(prev) || (upper(prev) && lower(next)));
        if (breaks && !word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
        word += static_cast<char>(upper(c) ? c : c - 'a' + 'A');
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Whether a CP949 text holds `part` on a character boundary (a byte search could match the
// second byte of one character and the first of the next).
bool HoldsCp949(std::string_view text, std::string_view part) {
    for (std::size_t i = 0; i + part.size() <= text.size();) {
        if (text.compare(i, part.size(), part) == 0) return true;
        // A byte from 0x81 up starts a two-byte character and is stepped over together with its
        // partner, except at the end of the text, where one byte is left.
        i += static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
    }
    return false;
}

}  // namespace

// The name must be in code page 949, because the Korean words are converted to it before they are
// compared.
bool IsSecretSettingName(std::string_view name) {
    // Secrets are found by the words of the name, so that every way of writing a secret's name
    // is masked ("NewPassword", "AutoStart_PWD", "TradePIN", "PIN2", "PinNumber") while ordinary
    // names that merely hold the letters stay plain ("Pinned", "SPIN_SPEED", "SHIPPING",
    // "OPINION"). "PIN" is short and hides inside ordinary words, so it counts only as a word of
    // its own or in one of the compounds written without a break; the longer words occur inside
    // no ordinary word and count anywhere in a word ("USERPASSWORD", "SECRETKEY").
    static constexpr std::string_view kAnywhere[] = {"PASSWORD", "PASSWD", "PWD", "SECRET"};
    static constexpr std::string_view kPinWords[] = {
        "PIN", "PINNO", "PINNUM", "PINCODE", "ACCOUNTPIN", "ACCTPIN", "USERPIN", "TRADEPIN", "ORDERPIN"};
    for (const std::string& word : NameWords(name)) {
        for (std::string_view secret : kAnywhere)
            if (word.find(secret) != std::string::npos) return true;
        // These must equal the whole word. "TradePIN" splits into TRADE and PIN and matches, while
        // "OPINION" stays one word and does not.
        for (std::string_view pin : kPinWords)
            if (word == pin) return true;
    }
    // Korean names join their words without a break: the words for a password and a code are
    // looked for anywhere in the name.
    for (const char* word : {"비밀번호", "암호"}) {
        if (HoldsCp949(name, Cp(word))) return true;
    }
    return false;
}

// Hours to milliseconds as one run of nine digits: 09:05:07.042 gives "T=090507042".
std::string CMngEvent::FormT() const {
    return Format("%c=%02d%02d%02d%03d", 'T', m_time.m_wHour, m_time.m_wMinute, m_time.m_wSecond,
                  m_time.m_wMilliseconds);
}

// Screen numbers below 100 get an F form when the kind is 'S': 16 becomes "S=F0016", while 123
// becomes "S=00123".
std::string CMngEvent::FormS() const {
    if (m_cKind == 'S' && m_nScreen < 100) return Format("%c=F%04d", m_cKind, m_nScreen);
    return Format("%c=%05d", m_cKind, m_nScreen);
}

std::string CMngEvent::FormE() const {
    return Format("%c=%04d", 'E', m_wEventId);
}

// Instance 0 means that no tracked window was found, and the field is left out. Higher numbers
// wrap to three digits, so 1005 is written as "I=005".
std::string CMngEvent::FormI() const {
    if (m_wInstance == 0) return {};
    return Format("%c=%03d", 'I', m_wInstance % 1000);
}

std::string CMngEvent::FormCO() const {
    if (m_nType != kTypeCode) return {};
    return "CO=" + m_strText1;
}

// The text that is sent depends on the event type: a control event uses m_strText2, a plain one
// m_strText1. A setting's text already holds its own entries and gets no prefix. Code events fall
// to the default, since FormCO carries their text.
std::string CMngEvent::FormET() const {
    switch (m_nType) {
        case kTypeControl:
            return m_strText2.empty() ? std::string() : "ET=" + m_strText2;
        case kTypePlain:
            return m_strText1.empty() ? std::string() : "ET=" + m_strText1;
        case kTypeSetting:
            return m_strText1;
        default:
            return {};
    }
}

// Joins the fields with ";" and leaves out empty optional ones, so no double separator appears. An
// event without them reads "T=090507042;S=00123;E=0001|". The closing "|" lets GetEventReport
// append records directly.
std::string CMngEvent::UsageRecord() const {
    std::string record = FormT() + ";" + FormS() + ";" + FormE();
    for (const std::string& piece : {FormI(), FormCO(), FormET()}) {
        if (!piece.empty()) record += ";" + piece;
    }
    return record + "|";
}

std::string CMngEvent::SettingRecord() const {
    // A setting without text gives no record at all, not even its time and screen.
    if (m_strText1.empty()) return {};
    return FormT() + ";" + FormS() + "|" + m_strText1;
}

// Null arguments select the process-wide objects. The other timers take their queue from
// m_sendTimer, so that one must be constructed before them.
CMngLog::CMngLog(pal::TimerQueue* queue, CUserLog* client_log, WindowChannel* channel)
    : m_pClientLog(client_log != nullptr ? client_log : &ProcessUserLog()),
      // Taken now, so that the process's channel outlives the process's recorder.
      m_pChannel(channel != nullptr ? channel : &ProcessWindowChannel()),
      m_sendTimer(this, &CMngLog::OnSendTimer, queue != nullptr ? queue : &pal::TimerQueue::Instance()),
      m_settingSendTimer(this, &CMngLog::OnSettingSendTimer, m_sendTimer.GetQueue()),
      m_pendingWriteTimer(this, &CMngLog::OnPendingWriteTimer, m_sendTimer.GetQueue()),
      m_forcedSendTimer(this, &CMngLog::OnForcedSendTimer, m_sendTimer.GetQueue()),
      m_consoleTimer(this, &CMngLog::OnConsoleTimer, m_sendTimer.GetQueue()),
      m_restartTimer(this, &CMngLog::OnRestartTimer, m_sendTimer.GetQueue()) {}

// The timers call back into this object, so they are stopped before its members go. m_lock is not
// held here because a callback that is still running needs it to finish.
CMngLog::~CMngLog() {
    for (si::CTimer* timer :
         {static_cast<si::CTimer*>(&m_sendTimer), static_cast<si::CTimer*>(&m_settingSendTimer),
          static_cast<si::CTimer*>(&m_pendingWriteTimer), static_cast<si::CTimer*>(&m_forcedSendTimer),
          static_cast<si::CTimer*>(&m_consoleTimer), static_cast<si::CTimer*>(&m_restartTimer)}) {
        timer->StopAndWait();
    }
}

// Replaces the random source that SetMode uses for its restart delay. The function runs while the
// recorder is locked, so it must not call back into the recorder.
void CMngLog::SetRestartDraw(std::function<std::uint32_t()> draw) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_restartDraw = std::move(draw);
}

si::CTimer& CMngLog::Timer(int which) {
    switch (which) {
        case kSendTimer:
            return m_sendTimer;
        case kSettingSendTimer:
            return m_settingSendTimer;
        case kPendingWriteTimer:
            return m_pendingWriteTimer;
        case kForcedSendTimer:
            return m_forcedSendTimer;
        case kConsoleTimer:
            return m_consoleTimer;
        default:
            return m_restartTimer;
    }
}

// ---------------------------------------------------------------------------------------------
// Delivery outside the lock

void CMngLog::Deliver(Outbox& out) {
    WindowChannel& channel = *m_pChannel;
    for (ConsoleItem& item : out.console) {
        // A console sink takes the line itself and the console window is not searched for. Without
        // a sink the line goes to the window, and with neither it is dropped together with its
        // copy for the client log.
        if (item.sink != nullptr) {
            if (item.copy_to_log) m_pClientLog->Append(item.code, true, item.log_text);
            item.sink->OnConsoleLine(item.line.c_str());
            continue;
        }
        // The console window is looked for anew for every line.
        const pal::HWND window = channel.FindWindow(kConsoleTitle);
        if (window == 0) continue;
        if (item.copy_to_log) m_pClientLog->Append(item.code, true, item.log_text);
        // The zeroed record ends the line: at most 2047 bytes are copied into the 2048, so a zero
        // byte always follows.
        ConsoleCopyData record{};
        record.nKind = 1;
        std::string line = item.line;
        CutCp949(line, std::min(item.record_bytes, sizeof record.szLine - 1));
        std::memcpy(record.szLine, line.data(), line.size());
        channel.SendCopyData(window, 1, std::as_bytes(std::span(&record, 1)), kConsoleSendTimeoutMs);
    }
    for (const auto& [sink, code] : out.buffer_full)
        sink->OnBufferFull(code);
    for (const auto& [sink, code] : out.send_timer)
        sink->OnSendTimer(code);
    for (IConsoleSink* sink : out.ticks)
        sink->OnConsoleTick();
}

void CMngLog::BeginCallsOut() {
    ++m_nCallsOut;
    ++t_nCallsOut;
}

void CMngLog::EndCallsOut() {
    --m_nCallsOut;
    --t_nCallsOut;
    // The count drops before the wake-up, so that a waiting thread sees the new value when it
    // checks its condition.
    m_callsOutDone.notify_all();
}

void CMngLog::WaitForCallsOut(std::unique_lock<std::mutex>& lock) {
    // The calls of this thread are further up its own stack (a sink that lets itself go).
    m_callsOutDone.wait(lock, [this] { return m_nCallsOut <= t_nCallsOut; });
}

// ---------------------------------------------------------------------------------------------
// Under the lock

void CMngLog::Stamp() {
    m_base.Stamp(m_clock);
}

bool CMngLog::ConsolePossible() const {
    // Lines are built only when someone may read them: a console sink is set, or SetMode(11) has
    // turned on the window console.
    return m_bStarted && (m_pConsoleSink != nullptr || m_bConsole);
}

// Adds the name when one is loaded: 123 becomes "00123_" plus its name, otherwise just "00123".
// EventName works the same way with four digits.
std::string CMngLog::ScreenName(int screen) const {
    auto it = m_screenNames.find(screen);
    if (it == m_screenNames.end()) return Format("%05d", screen);
    return Format("%05d_%s", screen, it->second.c_str());
}

std::string CMngLog::EventName(int id) const {
    auto it = m_eventNames.find(id);
    if (it == m_eventNames.end()) return Format("%04d", id);
    return Format("%04d_%s", id, it->second.c_str());
}

std::string CMngLog::ImageName(int image) const {
    auto it = m_imageNames.find(image);
    if (it == m_imageNames.end()) return Format("I%04d", image);
    // Unlike the screen and event names, a known image name stands alone without its number.
    // ControlEvent puts the result into the stored text, so a change here changes the sent record
    // and not just the console line.
    return it->second;
}

// Turns an event into a readable console line and queues it; nothing is sent here. The sink is
// noted with the line, and a null one makes Deliver use the window.
void CMngLog::Mirror(Outbox& out, CMngEvent& event) {
    if (!ConsolePossible()) return;
    std::string line;
    switch (event.m_nStream) {
        case kStreamSetting:
            line = "S=" + ScreenName(event.m_nScreen) + " E=" + Cp("설정정보") + " X=" + event.FormET() +
                   Cp("。");
            break;
        case kStreamConsole:
            line =
                "S=" + ScreenName(event.m_nScreen) + " E=" + Cp("로그") + " X=" + event.FormET() + Cp("。");
            break;
        default:
            line = Format("I=%03d %c=", event.m_wInstance % 1000, event.m_cKind) +
                   ScreenName(event.m_nScreen) + " E=" + EventName(event.m_wEventId) +
                   " X=" + event.FormCO() + " " + event.FormET() + Cp("。");
            break;
    }
    // Cut before the time and screen are put in front, so the prefix has room within the 1023
    // bytes allowed for the whole line.
    CutCp949(line, 999);
    ConsoleItem item;
    item.line = std::string(event.m_time.GetTimeText()) + kFieldSeparator + std::to_string(event.m_nScreen) +
                kFieldSeparator + "[MV10]U[" + line;
    CutCp949(item.line, 1023);
    item.code = event.m_nScreen;
    item.copy_to_log = event.m_nStream == kStreamUsage;
    // The line is moved out only after item.line was built from it. The client log gets it without
    // the time prefix, and only for usage events.
    item.log_text = std::move(line);
    item.sink = m_pConsoleSink;
    out.console.push_back(std::move(item));
}

// Queues at most one notice per call, and events come before settings. The code tells the sink
// which store is over kFullCount: 2 for events, 5 for settings.
void CMngLog::CheckFull(Outbox& out) {
    if (m_pSink == nullptr) return;
    if (m_events.size() > kFullCount) {
        out.buffer_full.emplace_back(m_pSink, 2);
    } else if (m_settings.size() > kFullCount) {
        out.buffer_full.emplace_back(m_pSink, 5);
    }
}

void CMngLog::StoreUsage(Outbox& out, CMngEvent& event) {
    m_events.emplace(event.m_time.GetTimeKey(), event);
    // Kept as a copy, so that repeats can still be compared after a report has erased the stored
    // event.
    m_lastEvent = event;
    Mirror(out, event);
}

// Finds the instance and the screen number for a window. The instance comes from the tracked
// window that is the given one or has it as a child. The screen is the hint if there is one, else
// the sink's answer, else 16. It may release the lock while asking the sink, so callers must check
// the state again and keep no iterators across the call.
void CMngLog::Resolve(Scope& scope, pal::HWND window, int hint, int& screen, pal::WORD& instance) {
    instance = 0;
    if (!m_bStarted) {
        screen = hint;
        return;
    }
    WindowChannel& channel = *m_pChannel;
    pal::HWND noted_window = 0;
    bool noted = false;
    int noted_screen = 0;
    for (const auto& [key, record] : m_screens) {
        // Windows opened without tracking have a match window of 0 and are passed over, so their
        // instance number is not used for events.
        if (record.m_hMatchWnd == 0 || window == 0) continue;
        if (record.m_hMatchWnd == window || channel.IsChild(record.m_hMatchWnd, window)) {
            instance = record.m_wInstance;
            noted_window = key;
            noted_screen = record.m_nScreen;
            noted = true;
            break;
        }
    }
    // A given screen number wins and the sink is not asked, so the lock stays held on this path.
    if (hint != 0) {
        screen = hint;
        return;
    }
    IUserTraceSink* sink = m_pSink;
    int n = 0;
    if (window != 0 && sink != nullptr) {
        // The sink runs outside the lock and may call the recorder again. Only the copied pointer
        // and the key of the noted screen are used afterwards, because m_screens may have changed.
        scope.Unlocked([&] { n = sink->GetScreenNumber(window); });
    }
    if (n == 0) {
        screen = 16;
        return;
    }
    screen = n;
    if (noted && n == noted_screen) return;
    auto it = noted ? m_screens.find(noted_window) : m_screens.end();
    // The window may have been closed or the recorder stopped during the call; then there is no
    // screen left to update.
    if (it == m_screens.end() || !m_bStarted) return;
    // The screen switched to another screen number.
    CTrScreen& record = it->second;
    const int previous = record.m_nScreen;
    record.m_nScreen = n;
    // Each screen number is listed once, in order of first use. The first entry stays the one the
    // window was opened with, which CloseTimeText relies on.
    if (std::find(record.m_screens.begin(), record.m_screens.end(), n) == record.m_screens.end()) {
        record.m_screens.push_back(n);
    }
    ++m_info.m_nEventRecorded;
    CMngEvent change;
    Stamp();
    change.m_time = m_clock;
    change.m_hWnd = window;
    // The change is noted under the old screen with the new number as its text: going from 100 to
    // 200 stores event 20 for screen 100 with "200".
    change.m_nScreen = previous;
    change.m_wInstance = instance;
    change.m_wEventId = 20;
    change.m_strText1 = std::to_string(n);
    // Stored directly and not through RecordUsage, which would call Resolve again for the same
    // window.
    StoreUsage(scope.Out(), change);
}

void CMngLog::RecordUsage(Scope& scope, CMngEvent event, int hint) {
    // Usage is taken only in mode 8 and with no dialog open; otherwise the event is dropped, not
    // kept for later.
    if (!m_bStarted || m_wMode != 8 || m_bDialogOpen) return;
    // The same code chosen again in a row only counts as a repeat (only after a code event:
    // after a report the last event's type is reset, so the code is recorded again).
    if (event.m_nType == kTypeCode && m_lastEvent.m_nType == kTypeCode &&
        event.m_strText1 == m_lastEvent.m_strText1 && event.m_wEventId == m_lastEvent.m_wEventId) {
        // This check looks at the code and event id but not at window or screen, and it comes
        // before Resolve, so the sink is not asked for a mere repeat.
        ++m_lastEvent.m_wRepeat;
        return;
    }
    int screen = 0;
    pal::WORD instance = 0;
    Resolve(scope, event.m_hWnd, hint, screen, instance);
    // Resolve may have released the lock, and Stop or SetMode could have run meanwhile, so the
    // first test is repeated.
    if (!m_bStarted || m_wMode != 8) return;
    if (instance != 0 && screen == 0) return;
    ++m_info.m_nEventRecorded;
    // The time is taken after Resolve, so a screen change stored there is stamped before the event
    // that revealed it.
    Stamp();
    event.m_time = m_clock;
    event.m_nScreen = screen;
    event.m_wInstance = instance;
    event.m_nStream = kStreamUsage;
    // Same window, screen, event and texts as the last event: the last one stands for both.
    // The code is one of the texts compared: code events have no ET form, and without it a
    // second, different code chosen in the same control would be merged away and never sent.
    if (event.m_hWnd == m_lastEvent.m_hWnd && event.m_nScreen == m_lastEvent.m_nScreen &&
        event.m_wEventId == m_lastEvent.m_wEventId && event.FormET() == m_lastEvent.FormET() &&
        event.FormCO() == m_lastEvent.FormCO()) {
        // The repeat moves the time of the remembered event forward and raises its count, and no
        // new record is stored.
        m_lastEvent.m_time = event.m_time;
        ++m_lastEvent.m_wRepeat;
        return;
    }
    StoreUsage(scope.Out(), event);
    CheckFull(scope.Out());
}

// Puts a message of the recorder itself on the console. It is not stored or sent, and neither the
// mode nor an open dialog holds it back.
void CMngLog::Notice(Outbox& out, int event_id, std::string_view text) {
    if (!m_bStarted) return;
    CMngEvent event;
    Stamp();
    event.m_time = m_clock;
    event.m_nStream = kStreamConsole;
    event.m_wEventId = static_cast<pal::WORD>(event_id);
    event.m_strText1 = EscapeTraceText(text);
    Mirror(out, event);
}

void CMngLog::RecordConsole(Scope& scope, pal::HWND window, int hint, int event_id, std::string_view text) {
    if (!m_bStarted) return;
    CMngEvent event;
    event.m_hWnd = window;
    event.m_nScreen = hint;
    // The window is looked up only when no screen was given. The recorder may be stopped during
    // that lookup; Mirror then finds no possible console and queues nothing.
    if (hint == 0 && window != 0) Resolve(scope, window, hint, event.m_nScreen, event.m_wInstance);
    Stamp();
    event.m_time = m_clock;
    event.m_nStream = kStreamConsole;
    event.m_wEventId = static_cast<pal::WORD>(event_id);
    event.m_strText1 = EscapeTraceText(text);
    Mirror(scope.Out(), event);
}

void CMngLog::FillImageNames() {
    m_imageNames.clear();
    zelmng::FillImageNames(m_imageNames);
}

void CMngLog::FillVocabularies() {
    // Names are loaded only into empty maps, so repeated calls cost little. Stop empties them, and
    // the next LoadVocabulary fills them again.
    if (m_screenNames.empty()) FillScreenParts(m_screenNames);
    if (m_eventNames.empty()) FillEventNames(m_eventNames);
}

void CMngLog::StartPeriodicTimers() {
    // Called by Start and again after an emergency release. A timer that still runs is left alone,
    // so its current period is not cut short; the pending-write timer, for one, keeps running in
    // modes 9 and 10.
    if (!m_sendTimer.IsRunning()) m_sendTimer.Start(m_intervals.send_ms);
    if (!m_settingSendTimer.IsRunning()) m_settingSendTimer.Start(m_intervals.setting_send_ms);
    if (!m_pendingWriteTimer.IsRunning()) m_pendingWriteTimer.Start(m_intervals.pending_write_ms);
}

// ---------------------------------------------------------------------------------------------
// IUserTrace

void CMngLog::Start() {
    Scope scope(*this);
    if (m_bStarted) return;
    // Both values must be set before the time error below is recorded, because RecordUsage drops
    // events that come earlier.
    m_bStarted = 1;
    m_wMode = 8;
    Stamp();
    FillImageNames();
    StartPeriodicTimers();
    if (m_bTimeError) {
        CMngEvent event;
        event.m_strText1 = EscapeTraceText("Time Error : Local Time read");
        RecordUsage(scope, event, 0);
    }
    m_loginTime = m_clock;
    m_modeTime = m_clock;
}

void CMngLog::Stop() {
    Scope scope(*this);
    if (!m_bStarted) return;
    m_pendingWriteTimer.Stop();
    // Must come before the pending writes are cleared at the end, or they would be lost. Waiting
    // events and settings are not cleared, but the reports return nothing until the next Start.
    WritePendingWrites();
    m_wMode = 7;
    m_bStarted = 0;
    m_sendTimer.Stop();
    m_settingSendTimer.Stop();
    m_consoleTimer.Stop();
    m_forcedSendTimer.Stop();
    m_screenNames.clear();
    m_eventNames.clear();
    m_stopwatches.clear();
    m_pendingWrites.clear();
}

void CMngLog::SetIntervals(const TraceTimerIntervals& intervals) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The values are read when a timer is started, so one that already runs keeps its old period.
    m_intervals = intervals;
}

void CMngLog::SetSink(IUserTraceSink* sink) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_pSink = sink;
    // After this wait no other thread is still inside a call to the old sink, so the caller may
    // destroy it. The new pointer is set first, so that calls queued from now on go to the new
    // sink.
    WaitForCallsOut(guard);
}

int CMngLog::SetBaseTime(pal::DWORD time_low, pal::DWORD time_high, pal::DWORD counter_low,
                         pal::DWORD counter_high) {
    std::uint64_t time = Join64(time_low, time_high);
    std::int64_t counter = static_cast<std::int64_t>(Join64(counter_low, counter_high));
    std::lock_guard<std::mutex> guard(m_lock);
    // If either value is missing both are taken from this machine, since a time and a counter
    // belong together only when read at the same moment. Start reports the mark that is set here.
    if (time == 0 || counter == 0) {
        time = NowMicroseconds();
        counter = pal::QueryPerformanceCounter();
        m_bTimeError = 1;
    } else {
        // The server's values are used whenever they are given.
        m_bTimeError = 0;
    }
    // The time arrives in microseconds: 1700000000000000 gives 1700000000 seconds. The remainder
    // is dropped here, while the client log receives the full value.
    m_base.base_seconds = time / 1000000;
    m_base.base_counter = counter;
    m_clock.SetLocal(static_cast<std::int64_t>(m_base.base_seconds), 0);
    m_pClientLog->SetBaseTime(time, counter);
    m_pClientLog->Start();
    return 1;
}

int CMngLog::GetLoginTime() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loginTime.GetTimeNumber();
}

int CMngLog::GetLoginDate() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_clock.GetDateNumber();
}

std::int64_t CMngLog::GetCurrentTimeT() {
    std::lock_guard<std::mutex> guard(m_lock);
    Stamp();
    return m_clock.GetCalendarSeconds();
}

int CMngLog::GetCurrentTime() {
    std::lock_guard<std::mutex> guard(m_lock);
    Stamp();
    return m_clock.GetTimeNumber();
}

int CMngLog::GetCurrentDate() {
    std::lock_guard<std::mutex> guard(m_lock);
    Stamp();
    return m_clock.GetDateNumber();
}

// The returned text lives in m_strScratch, which the other text getters and both reports
// overwrite. A caller must copy it before the next such call.
const char* CMngLog::GetCurrentTimeText() {
    std::lock_guard<std::mutex> guard(m_lock);
    Stamp();
    m_strScratch = m_clock.GetTimeTextNoColon();
    return m_strScratch.c_str();
}

const char* CMngLog::GetCurrentDateText() {
    std::lock_guard<std::mutex> guard(m_lock);
    Stamp();
    m_strScratch = m_clock.GetDateText();
    return m_strScratch.c_str();
}

CMngTime CMngLog::GetCurrentTimeObject() {
    std::lock_guard<std::mutex> guard(m_lock);
    Stamp();
    return m_clock;
}

int CMngLog::CreateTime(int track, pal::HWND window, int screen, int /*unused*/) {
    return CreateTimeText(track, window, screen, "");
}

int CMngLog::CloseTime(int unused, pal::HWND window, int screen, int /*unused2*/) {
    return CloseTimeText(unused, window, screen, nullptr);
}

int CMngLog::CreateTimeText(int track, pal::HWND window, int screen, const char* text) {
    Scope scope(*this);
    pal::HWND match = 0;
    // Only a tracked window with a sink present gets a match window and a new instance number.
    // Others are registered just for their opening time.
    if (track != 0 && m_pSink != nullptr) {
        match = window;
        if (window != 0) ++m_wInstance;
    }
    Stamp();
    CTrScreen record;
    record.m_hWnd = window;
    record.m_hMatchWnd = match;
    record.m_wInstance = m_wInstance;
    record.m_nScreen = screen;
    record.m_screens.push_back(screen);
    record.m_openTime = m_clock;
    m_screens.emplace(window, std::move(record));
    CMngEvent event;
    event.m_hWnd = window;
    event.m_wEventId = 1;
    event.m_strText1 = EscapeTraceText(text != nullptr ? text : "");
    RecordUsage(scope, event, screen);
    Stamp();
    // Stamped again because recording may have waited for the sink. The result is the time of day
    // as a number.
    return m_clock.GetTimeNumber();
}

int CMngLog::CloseTimeText(int /*unused*/, pal::HWND window, int screen, const char* /*unused_text*/) {
    Scope scope(*this);
    auto it = m_screens.find(window);
    if (it != m_screens.end()) {
        Stamp();
        std::int64_t seconds = m_clock.GetCalendarSeconds() - it->second.m_openTime.GetCalendarSeconds();
        if (seconds < 0) seconds = 0;
        // The closing is recorded for the screen the window was opened with, even if it showed
        // other screens later.
        const int hint = it->second.m_screens.empty() ? screen : it->second.m_screens.front();
        CMngEvent event;
        event.m_hWnd = window;
        event.m_wEventId = 2;
        // The text is the time the window was open: 3725 seconds give "01:02:05". A clock that
        // went back was already turned into 0 seconds above.
        event.m_strText1 =
            EscapeTraceText(Format("%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 3600),
                                   static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)));
        RecordUsage(scope, event, hint);
        // Erased by key and not through the iterator, because RecordUsage may have released the
        // lock and the entry may be gone.
        m_screens.erase(window);
    }
    Stamp();
    return m_clock.GetTimeNumber();
}

void CMngLog::ClearRecords() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
    m_settings.clear();
}

// Takes as many waiting events as fit, removes them and returns them as one text. The text stays
// valid until m_strScratch is used again. When nothing is taken the result is empty and `count` is
// not written, so the caller should set it beforehand.
const char* CMngLog::GetEventReport(unsigned int max_bytes, int* count) {
    Scope scope(*this);
    m_strScratch.clear();
    if (!m_bStarted || m_events.empty()) return m_strScratch.c_str();
    std::string collected;
    int taken = 0;
    auto it = m_events.begin();
    for (; it != m_events.end(); ++it) {
        if (it->first < m_nEventSentKey) continue;
        const std::string record = it->second.UsageRecord();
        // The report stays shorter than max_bytes, which leaves room for a terminator: with a
        // limit of 100 and 60 bytes collected, a record of 40 waits for the next report.
        if (collected.size() + record.size() >= max_bytes) break;
        collected += record;
        it->second.m_bSent = 1;
        m_nEventSentKey = it->first;
        ++taken;
    }
    const bool reached_end = it == m_events.end();
    m_events.erase(m_events.begin(), it);
    // Once everything has been handed over, the last event is gone from the store and must not
    // absorb the next code event. If some are left, it is still waiting and repeats may go on
    // counting against it.
    if (reached_end) {
        m_lastEvent.m_nType = 0;
        m_lastEvent.m_bSent = 0;
        m_lastEvent.m_wRepeat = 0;
    }
    const int left = static_cast<int>(m_events.size());
    Notice(scope.Out(), 0,
           Format("%s cnt:%d size:%d (%s: %d)", Cp("▤").c_str(), taken, static_cast<int>(collected.size()),
                  Cp("남은 이벤트").c_str(), left));
    if (taken == 0) return m_strScratch.c_str();
    m_info.m_nEventSent += taken;
    m_info.m_nEventReports += 1;
    m_info.m_nEventLeft = left;
    if (count != nullptr) *count = taken;
    m_strScratch = std::move(collected);
    return m_strScratch.c_str();
}

// Works like GetEventReport on the settings, with its own key and counters. There is no last event
// to reset, since settings are not compared with it here.
const char* CMngLog::GetSettingReport(unsigned int max_bytes, int* count) {
    Scope scope(*this);
    m_strScratch.clear();
    if (!m_bStarted || m_settings.empty()) return m_strScratch.c_str();
    std::string collected;
    int taken = 0;
    auto it = m_settings.begin();
    for (; it != m_settings.end(); ++it) {
        if (it->first < m_nSettingSentKey) continue;
        const std::string record = it->second.SettingRecord();
        if (collected.size() + record.size() >= max_bytes) break;
        collected += record;
        it->second.m_bSent = 1;
        m_nSettingSentKey = it->first;
        ++taken;
    }
    m_settings.erase(m_settings.begin(), it);
    const int left = static_cast<int>(m_settings.size());
    Notice(scope.Out(), 0,
           Format("%s cnt:%d size:%d %s <> (%s: %d)   %s", Cp("▤").c_str(), taken,
                  static_cast<int>(collected.size()), Cp("전송 할 설정").c_str(), Cp("남은 설정").c_str(),
                  left, Cp("♣♣♣♣♣").c_str()));
    if (taken == 0) return m_strScratch.c_str();
    m_info.m_nSettingSent += taken;
    m_info.m_nSettingReports += 1;
    m_info.m_nSettingLeft = left;
    if (count != nullptr) *count = taken;
    m_strScratch = std::move(collected);
    return m_strScratch.c_str();
}

int CMngLog::StartTimer(int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Starting an id again overwrites its old start. Only the low 16 bits count, so 1 and 65537
    // are the same stopwatch.
    m_stopwatches[static_cast<pal::WORD>(id)] = pal::QueryPerformanceCounter();
    return 0;
}

std::int64_t CMngLog::GetTimerMs(int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_stopwatches.find(static_cast<pal::WORD>(id));
    if (it == m_stopwatches.end()) return 0;
    const std::int64_t frequency = pal::QueryPerformanceFrequency();
    if (frequency == 0) return -1;
    const std::int64_t diff = pal::QueryPerformanceCounter() - it->second;
    // Whole seconds and the rest are converted apart, so that a large difference is not multiplied
    // by 1000 and overflowed. At 10000000 ticks a second, 25000000 ticks give 2 * 1000 plus
    // 5000000 * 1000 / 10000000, which is 2500.
    return diff / frequency * 1000 + diff % frequency * 1000 / frequency;
}

void CMngLog::SetMode(int mode) {
    const auto value = static_cast<pal::WORD>(mode);
    // Handled before the Scope is made, because Stop makes its own and the mutex cannot be locked
    // twice by one thread.
    if (value == 7) {
        Stop();
        return;
    }
    Scope scope(*this);
    switch (value) {
        case 8: {
            Notice(scope.Out(), 0, Cp("해제('N') emergency_start"));
            // Events are accepted again at once; only the periodic timers wait for the restart
            // delay.
            m_wMode = 8;
            Stamp();
            // The draw is reduced to 0 to 14 units: 47 gives 2, so the timer waits 2 *
            // restart_unit_ms and the notice names 120 seconds.
            const std::uint32_t r = (m_restartDraw ? m_restartDraw() : DrawRestartUnits()) % 15;
            m_restartTimer.Stop();
            m_restartTimer.Start(r * m_intervals.restart_unit_ms);
            Notice(scope.Out(), 0, Format("(%u) emergency_random_second", r * 60));
            m_modeTime = m_clock;
            break;
        }
        case 9:
        case 10:
            Notice(scope.Out(), 0,
                   Cp(value == 9 ? "비상('Y') emergency_stop_rq" : "비상('Y') emergency_stop_all"));
            // Leaving mode 8 makes RecordUsage drop new events. Those already waiting stay stored.
            m_wMode = value;
            m_sendTimer.Stop();
            m_settingSendTimer.Stop();
            break;
        case 11:
            // Only turns on the window console; the current mode stays as it is.
            m_bConsole = 1;
            break;
        default:
            break;
    }
}

const char* CMngLog::GetModeTime() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_strScratch = m_modeTime.GetDateText();
    return m_strScratch.c_str();
}

void CMngLog::ClientTrLog(pal::HWND window, const char* a, const char* b, const char* code, const char* c) {
    Scope scope(*this);
    if (!m_bStarted || m_pSink == nullptr || c == nullptr) return;
    int screen = 0;
    pal::WORD instance = 0;
    Resolve(scope, window, 0, screen, instance);
    // Read again after Resolve, which may have released the lock while the sink was removed. The
    // texts are passed on unescaped, and a, b and code may be null.
    IUserTraceSink* sink = m_pSink;
    if (sink == nullptr || (instance != 0 && screen == 0)) return;
    scope.Unlocked([&] { sink->OnClientTrLog(screen, a, b, code, c); });
}

// ---------------------------------------------------------------------------------------------
// IConsole

int CMngLog::LoadVocabulary(IConsoleSink* sink) {
    // Makes `sink` the receiver of console lines and ticks, and loads the names first so that
    // lines can show them. Returns 0 and changes nothing while the recorder is not started.
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_bStarted) return 0;
    FillVocabularies();
    const bool replaced = m_pConsoleSink != nullptr && m_pConsoleSink != sink;
    m_pConsoleSink = sink;
    if (!m_consoleTimer.IsRunning()) m_consoleTimer.Start(m_intervals.console_ms);
    // Only a replaced sink needs the wait; afterwards its owner may destroy it. Setting the same
    // sink again returns without waiting.
    if (replaced) WaitForCallsOut(guard);
    return 1;
}

int CMngLog::StopConsoleTimer() {
    std::unique_lock<std::mutex> guard(m_lock);
    const bool stopped = m_consoleTimer.Stop();
    // Cleared before the wait, so no new call to the sink can be queued while the running ones
    // finish.
    m_pConsoleSink = nullptr;
    WaitForCallsOut(guard);
    return stopped ? 1 : 0;
}

CInfo* CMngLog::GetInfo(CInfo* info) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Copied under the lock, so that the counters belong to the same moment. A null pointer is
    // accepted and returned.
    if (info != nullptr) *info = m_info;
    return info;
}

// ---------------------------------------------------------------------------------------------
// Exports

void CMngLog::PlainEvent(pal::HWND window, int hint, int event_id, std::string_view text) {
    Scope scope(*this);
    CMngEvent event;
    event.m_hWnd = window;
    event.m_wEventId = static_cast<pal::WORD>(event_id);
    event.m_nType = kTypePlain;
    event.m_strText1 = EscapeTraceText(text);
    RecordUsage(scope, std::move(event), hint);
}

void CMngLog::ControlEvent(pal::HWND window, int hint, int event_id, int value, std::string_view text,
                           int image, std::string_view detail) {
    Scope scope(*this);
    CMngEvent event;
    event.m_hWnd = window;
    event.m_wEventId = static_cast<pal::WORD>(event_id);
    event.m_nType = kTypeControl;
    event.m_nValue = value;
    // A control with an image gets the image name in front: image 12 without a known name and the
    // text "Buy" give "I0012 Buy", sent as "ET=I0012_Buy".
    const std::string text2 = image != 0 ? ImageName(image) + " " + std::string(text) : std::string(text);
    event.m_strText2 = EscapeTraceText(text2);
    // The detail is kept in m_strText1, while the ET field of a control event is built from
    // m_strText2.
    event.m_strText1 = EscapeTraceText(detail);
    RecordUsage(scope, std::move(event), hint);
}

void CMngLog::CodeEvent(pal::HWND window, int hint, int event_id, std::string_view code) {
    Scope scope(*this);
    CMngEvent event;
    event.m_hWnd = window;
    event.m_wEventId = static_cast<pal::WORD>(event_id);
    event.m_nType = kTypeCode;
    event.m_strText1 = EscapeTraceText(code);
    RecordUsage(scope, std::move(event), hint);
}

void CMngLog::ConsoleEvent(pal::HWND window, int hint, int event_id, std::string_view text) {
    Scope scope(*this);
    RecordConsole(scope, window, hint, event_id, text);
}

void CMngLog::DialogStart() {
    Scope scope(*this);
    // A flag and not a count, so one DialogEnd reopens recording however many dialogs were
    // started. The notice still appears, because it does not pass through RecordUsage.
    m_bDialogOpen = 1;
    Notice(scope.Out(), 21, Cp("대화상자 시작"));
}

void CMngLog::DialogEnd() {
    Scope scope(*this);
    m_bDialogOpen = 0;
    Notice(scope.Out(), 21, Cp("대화상자 종료 Modal(FALSE) - event_dialog_start"));
}

// Builds its console line itself instead of using Mirror, with screen 0 and a fixed head, and
// allows up to 2024 bytes in the record. The text is neither stored nor sent.
void CMngLog::WexLog(const char* text) {
    Scope scope(*this);
    if (!ConsolePossible()) return;
    CMngEvent event;
    Stamp();
    event.m_time = m_clock;
    event.m_nStream = kStreamConsole;
    event.m_wEventId = 21;
    event.m_strText1 = EscapeTraceText(text != nullptr ? text : "");
    ConsoleItem item;
    item.line = std::string(event.m_time.GetTimeText()) + kFieldSeparator + "0" + kFieldSeparator +
                "S=  LOG E=  X=" + event.FormET() + Cp("。");
    item.record_bytes = 2024;
    item.sink = m_pConsoleSink;
    scope.Out().console.push_back(std::move(item));
}

// ---------------------------------------------------------------------------------------------
// Timers

void CMngLog::OnSendTimer() {
    Scope scope(*this);
    // The recorder only signals that events wait, with code 1. They stay in the store until
    // GetEventReport takes them.
    if (m_bStarted && m_wMode == 8 && !m_events.empty() && m_pSink != nullptr) {
        scope.Out().send_timer.emplace_back(m_pSink, 1);
    }
}

void CMngLog::OnSettingSendTimer() {
    Scope scope(*this);
    if (!m_bStarted || m_wMode != 8) return;
    // Done on every tick in mode 8, even when no setting is waiting.
    m_pClientLog->ArmRetention(30);
    if (!m_settings.empty() && m_pSink != nullptr) scope.Out().send_timer.emplace_back(m_pSink, 4);
}

void CMngLog::OnConsoleTimer() {
    Scope scope(*this);
    if (m_bStarted && m_pConsoleSink != nullptr) scope.Out().ticks.push_back(m_pConsoleSink);
}

void CMngLog::OnRestartTimer(std::uint64_t arming) {
    Scope scope(*this);
    // A callback that fired before a later release armed the timer again, and waited for the
    // lock meanwhile, belongs to the earlier arming: the new delay stays. One that comes after
    // its own arming was stopped does nothing either.
    if (arming != m_restartTimer.GetArming() || !m_restartTimer.IsRunning()) return;
    // The timer is meant to fire once, so its first valid callback stops it before the periodic
    // timers are started.
    m_restartTimer.Stop();
    StartPeriodicTimers();
    Notice(scope.Out(), 0, "callback_timer_rand - timer start");
}

// ---------------------------------------------------------------------------------------------
// Tests and the console

int CMngLog::Mode() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_wMode;
}

bool CMngLog::IsStarted() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bStarted != 0;
}

bool CMngLog::IsDialogOpen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bDialogOpen != 0;
}

std::size_t CMngLog::WaitingEvents() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events.size();
}

std::size_t CMngLog::WaitingSettings() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_settings.size();
}

std::string CMngLog::TraceFolder() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strTraceFolder;
}

// The recorder is made on the first call and shared by the whole process. The null arguments give
// it the process's own timer queue and window channel.
CMngLog& ProcessMngLog() {
    // The client log is made first, so that it outlives the recorder.
    static CMngLog log(nullptr, &ProcessUserLog(), nullptr);
    return log;
}

void SetTraceTimerIntervals(const TraceTimerIntervals& intervals) {
    ProcessMngLog().SetIntervals(intervals);
}

}  // namespace zelmng
