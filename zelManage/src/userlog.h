#pragma once

// The client log: numbered lines stamped with a clock that follows the server's base time,
// optionally scrambled so that they are not readable at a glance (a fixed byte shift, no
// protection). Flushes append them to the daily log file; a retention job ages out daily log
// files and the main program's crash reports older than the retention.

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "clockbase.h"
#include "si/timer.h"
#include "zelManage/usertrace.h"

namespace zelmng {

// Separator between the fields of a log line: U+2640 in code page 949.
inline constexpr char kFieldSeparator[] = "\xA1\xCF";

class CUserLog {
public:
    // `queue` null: the process-wide timer queue. The log folder comes from the registry.
    explicit CUserLog(pal::TimerQueue* queue = nullptr);
    virtual ~CUserLog();
    CUserLog(const CUserLog&) = delete;
    CUserLog& operator=(const CUserLog&) = delete;

    void SetBaseTime(std::uint64_t microseconds, std::int64_t counter);
    int Start();
    int SetOnOff(int on);
    int SetScramble(int on);
    // Stores the retention and arms the retention job; 1 when a new timer was created.
    int ArmRetention(int days);

    // Formats (4096 bytes; longer results are dropped) and appends.
    void AppendV(int code, bool scramble, const char* format, va_list args);
    void Append(int code, bool scramble, std::string_view text);
    // Appends then flushes, when started.
    void Request(int code, const char* format, va_list args);
    void Flush();

    bool IsStarted() const;
    std::vector<std::string> Lines() const;
    CMngTime Clock() const;
    std::string LogFolder() const;
    void SetLogFolder(std::string folder);
    int Retention() const;
    si::CTimer& RetentionTimer() { return m_retentionTimer; }
    si::CTimer& FlushTimer() { return m_flushTimer; }

    static constexpr std::size_t kLineBytes = 4096;
    static constexpr int kMaxDeletesPerRun = 31;
    // At most this many unwritten lines are kept while the daily log file cannot be written.
    static constexpr std::size_t kMaxKeptLines = 65536;

private:
    void OnFlushTimer();
    void OnRetentionTimer();

    mutable std::recursive_mutex m_lock;
    std::mutex m_flushLock;  // one writer of the daily log file at a time
    int m_bStarted = 0;
    ClockBase m_base;
    CMngTime m_clock;
    std::string m_strLogFolder;
    std::deque<std::string> m_lines;
    int m_bOnOff = 0;
    int m_bScramble = 1;
    int m_nRetentionDays = 30;
    si::SI_TIMER<CUserLog> m_flushTimer;
    si::SI_TIMER<CUserLog> m_retentionTimer;
};

// The process-wide client log.
CUserLog& ProcessUserLog();

}  // namespace zelmng
