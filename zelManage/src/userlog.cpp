#include "userlog.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

#include "pal/paths.h"
#include "pal/registry.h"
#include "pal/text.h"
#include "zelManage/zelmng.h"
#include "zelutil/dailylog.h"

namespace zelmng {

namespace {

// Byte shift of scrambled texts; it only keeps a casual reader from reading the line. 0x80 is a
// byte no code-page-949 text holds, so no byte of a text shifts to 0 (which would end the text
// there), and the bytes that shift to a line feed or carriage return (0x8A, 0x8D) occur only in
// the rare extended syllables, never in ASCII or the Korean and Hanja rows of the common set.
constexpr unsigned char kScrambleAddend = 0x80;
constexpr const char* kModule = "zelManage";

std::string DefaultInstallFolder() {
    // The folder of this library, which is the program folder of the installation.
    const std::string self = pal::ModulePathOf(reinterpret_cast<const void*>(&ProcessUserLog));
    return std::filesystem::path(self).parent_path().string();
}

// A daily log file: eight digits and ".log".
bool IsDailyLogName(const std::string& name) {
    if (name.size() != 12) return false;
    for (int i = 0; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return pal::EqualsNoCase(std::string_view(name).substr(8), ".log");
}

// A crash report of the main program: "QBMain_crash_yymmdd_hhmmss.txt".
bool IsMainCrashReportName(const std::string& name) {
    static constexpr std::string_view kPrefix = "QBMain_crash_";
    static constexpr std::string_view kStamp = "000000_000000";
    if (name.size() != kPrefix.size() + kStamp.size() + 4 || name.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    for (std::size_t i = 0; i < kStamp.size(); ++i) {
        const char c = name[kPrefix.size() + i];
        if (kStamp[i] == '_' ? c != '_' : (c < '0' || c > '9')) return false;
    }
    return pal::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".txt");
}

int LocalDateNumber(std::time_t t) {
    std::tm fields{};
    if (localtime_r(&t, &fields) == nullptr) return 0;
    return ((fields.tm_year + 1900) * 100 + fields.tm_mon + 1) * 100 + fields.tm_mday;
}

}  // namespace

CUserLog::CUserLog(pal::TimerQueue* queue)
    // The process-wide queue is taken now so that it outlives this object.
    : m_flushTimer(queue != nullptr ? queue : &pal::TimerQueue::Instance()),
      m_retentionTimer(queue != nullptr ? queue : &pal::TimerQueue::Instance()) {
    m_flushTimer.Bind(this, &CUserLog::OnFlushTimer);
    m_retentionTimer.Bind(this, &CUserLog::OnRetentionTimer);
    // The key is only read, never created: a missing key and a missing value alike give the
    // default folder, and finding the log folder writes nothing to the registry.
    std::string install;
    if (auto path =
            pal::Registry::GetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path")) {
        install = path->substr(0, pal::MAX_PATH - 1);
    }
    if (install.empty()) install = DefaultInstallFolder();
    if (!install.empty()) m_strLogFolder = install + pal::NativePath("\\System\\log");
}

CUserLog::~CUserLog() {
    m_flushTimer.StopAndWait();
    m_retentionTimer.StopAndWait();
}

void CUserLog::SetBaseTime(std::uint64_t microseconds, std::int64_t counter) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_bStarted) return;
    m_base.base_seconds = microseconds / 1000000;
    m_base.base_counter = counter;
    m_clock.SetLocal(static_cast<std::int64_t>(m_base.base_seconds), 0);
    m_base.Stamp(m_clock);
}

int CUserLog::Start() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_bStarted) return 0;
    m_bStarted = 1;
    if (m_flushTimer.IsRunning()) return 0;
    return m_flushTimer.Start(720000) ? 1 : 0;
}

int CUserLog::SetOnOff(int on) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bOnOff = on;
    return on;
}

int CUserLog::SetScramble(int on) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bScramble = on;
    return on;
}

int CUserLog::ArmRetention(int days) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_nRetentionDays = days;
    std::mt19937 generator(static_cast<std::uint32_t>(std::time(nullptr)));
    const std::uint32_t r = generator();
    if (m_retentionTimer.IsRunning()) return 0;
    return m_retentionTimer.Start((r % 1380) * 1000) ? 1 : 0;
}

void CUserLog::AppendV(int code, bool scramble, const char* format, va_list args) {
    if (format == nullptr) return;
    char text[kLineBytes];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return;
    Append(code, scramble, std::string_view(text, static_cast<std::size_t>(n)));
}

void CUserLog::Append(int code, bool scramble, std::string_view text) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_bStarted) return;
    m_base.Stamp(m_clock);
    std::string line = m_clock.GetTimeText();
    line += kFieldSeparator;
    if (scramble && m_bScramble) {
        line += 'C';
        line += std::to_string(code);
        line += kFieldSeparator;
        // The shifted copy is a C text: it ends where the text ends or where a byte shifts to 0.
        for (char c : text.substr(0, text.find('\0'))) {
            const auto shifted = static_cast<char>(static_cast<unsigned char>(c) + kScrambleAddend);
            if (shifted == '\0') break;
            line += shifted;
        }
    } else {
        line += std::to_string(code);
        line += kFieldSeparator;
        line += text;
    }
    line += '\n';
    if (line.size() + 1 > kLineBytes) return;
    m_lines.push_back(std::move(line));
}

void CUserLog::Request(int code, const char* format, va_list args) {
    if (!IsStarted()) return;
    AppendV(code, true, format, args);
    Flush();
}

void CUserLog::Flush() {
    std::lock_guard<std::mutex> flushing(m_flushLock);
    std::deque<std::string> taken;
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_bStarted) return;
        taken.swap(m_lines);
        folder = m_strLogFolder;
    }
    if (taken.empty() || folder.empty()) return;
    std::vector<std::string> file_lines;
    file_lines.reserve(taken.size());
    for (const std::string& line : taken) {
        std::string_view text(line);
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        file_lines.push_back(zelutil::dailylog::FormatLine(kModule, 0, text));
    }
    if (zelutil::dailylog::AppendLines(pal::ResolvePath(folder), file_lines)) return;
    // Not written: keep the lines, oldest first, for the next flush.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    taken.insert(taken.end(), std::make_move_iterator(m_lines.begin()),
                 std::make_move_iterator(m_lines.end()));
    m_lines.swap(taken);
    while (m_lines.size() > kMaxKeptLines)
        m_lines.pop_front();
}

void CUserLog::OnFlushTimer() {
    Flush();
}

void CUserLog::OnRetentionTimer() {
    // Each arming runs the job once.
    m_retentionTimer.Stop();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_strLogFolder.empty()) return;
    // The date of the last stamp, less the retention; no base ever given: no valid date.
    const std::int64_t day = CMngTime::DateToCalendar(m_clock.m_wYear, m_clock.m_wMonth, m_clock.m_wDay);
    if (day < 0) return;
    const int cutoff =
        LocalDateNumber(static_cast<std::time_t>(day - std::int64_t{m_nRetentionDays} * 86400));
    if (cutoff == 0) return;
    const auto folder = pal::FindFileNoCase(m_strLogFolder);
    if (!folder) return;
    std::error_code ec;
    std::filesystem::directory_iterator it(*folder, ec);
    if (ec) return;
    int deleted = 0;
    for (; it != std::filesystem::directory_iterator() && deleted < kMaxDeletesPerRun; it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        // Only daily log files and the main program's crash reports, and only those whose date
        // can be read: the folder also keeps the other programs' logs and the marker of a crash
        // that the next start reports, which are not this job's to age out, and a file whose
        // date cannot be read is left rather than taken for stale.
        if (!IsDailyLogName(name) && !IsMainCrashReportName(name)) continue;
        struct stat status {};
        const std::string path = it->path().string();
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (LocalDateNumber(status.st_mtime) >= cutoff) continue;
        Append(0, false, path);
        if (std::filesystem::remove(it->path(), ec)) ++deleted;
    }
}

bool CUserLog::IsStarted() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bStarted != 0;
}

std::vector<std::string> CUserLog::Lines() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return {m_lines.begin(), m_lines.end()};
}

CMngTime CUserLog::Clock() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_clock;
}

std::string CUserLog::LogFolder() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_strLogFolder;
}

void CUserLog::SetLogFolder(std::string folder) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_strLogFolder = std::move(folder);
}

int CUserLog::Retention() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nRetentionDays;
}

CUserLog& ProcessUserLog() {
    static CUserLog log;
    return log;
}

}  // namespace zelmng

using zelmng::ProcessUserLog;

void zelmng_basetime(pal::DWORD time_low, pal::DWORD time_high, pal::DWORD counter_low,
                     pal::DWORD counter_high) {
    ProcessUserLog().SetBaseTime(zelmng::Join64(time_low, time_high),
                                 static_cast<std::int64_t>(zelmng::Join64(counter_low, counter_high)));
}

int zelmng_loginstance() {
    return ProcessUserLog().Start();
}

void zelmng_logerase(int /*days*/) {}

int zelmng_log_onoff(int on) {
    return ProcessUserLog().SetOnOff(on);
}

void zelmng_nlog(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ProcessUserLog().AppendV(code, false, format, args);
    va_end(args);
}

void zelmng_clog(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ProcessUserLog().AppendV(code, true, format, args);
    va_end(args);
}

int zelmng_logrq(int /*unused*/, int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ProcessUserLog().Request(code, format, args);
    va_end(args);
    return 0;
}

void zelmng_logsave() {
    ProcessUserLog().Flush();
}

int zelmng_mnglog_encrypt(int on) {
    return ProcessUserLog().SetScramble(on);
}

int zelmng_logclear(int days) {
    return ProcessUserLog().ArmRetention(days);
}
