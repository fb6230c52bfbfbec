#pragma once

// The usage-trace recorder: usage events and setting records stamped with the trace clock,
// handed in batches to the main program's sink, mirrored to the log console.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clockbase.h"
#include "si/timer.h"
#include "userlog.h"
#include "window_channel.h"
#include "zelManage/usertrace.h"

namespace zelmng {

enum EventStream : int { kStreamUsage = 0, kStreamSetting = 1, kStreamConsole = 2 };
enum EventType : int { kTypePlain = 0, kTypeCode = 1, kTypeControl = 2, kTypeSetting = 3 };

class CMngEvent {
public:
    virtual ~CMngEvent() = default;

    // "T=hhmmssmmm", "S=%05d" / "S=F%04d", "E=%04d", "I=%03d" (empty for instance 0).
    std::string FormT() const;
    std::string FormS() const;
    std::string FormE() const;
    std::string FormI() const;
    std::string FormCO() const;
    std::string FormET() const;
    // The usage record "T;S;E[;I][;CO][;ET]|".
    std::string UsageRecord() const;
    // The setting wire text "T;S|text" (empty for an empty text).
    std::string SettingRecord() const;

    pal::HWND m_hWnd = 0;
    int m_nScreen = 0;
    std::string m_strText1;
    std::string m_strText2;
    char m_cKind = 'S';
    pal::WORD m_wInstance = 0;
    pal::WORD m_wEventId = 0;
    int m_nValue = 0;
    int m_nStream = kStreamUsage;
    int m_bSent = 0;
    int m_nType = kTypePlain;
    CMngTime m_time;
    pal::WORD m_wRepeat = 0;
};

class CTrScreen {
public:
    virtual ~CTrScreen() = default;
    pal::HWND m_hWnd = 0;
    pal::HWND m_hMatchWnd = 0;
    pal::WORD m_wInstance = 0;
    int m_nScreen = 0;
    std::vector<int> m_screens;
    CMngTime m_openTime;
};

// A setting entry waiting to be written to the screen's trace file.
class CCfgImsi {
public:
    virtual ~CCfgImsi() = default;
    int m_nScreen = 0;
    int m_nId = 0;
    std::string m_strName;
    std::string m_strValue;
};

// Trace texts: "=" "$", ";" "!", "|" "*", "," "^", " " "_", "\n" "`0", "\t" "`1", then cut to 512 bytes.
std::string EscapeTraceText(std::string_view text);
// Setting values inside a setting record: ";" "!" and "|" "*", so that a batch parses back.
std::string EscapeSettingValue(std::string_view text);
// A setting whose name names a PIN, a password or a key: by the words of the name (split at
// blanks, "_", digits and changes of case), and the Korean words for a password or a code.
bool IsSecretSettingName(std::string_view name);

class CMngLog final : public IUserTrace, public IConsole {
public:
    // Null arguments: the process-wide timer queue, client log and window channel.
    CMngLog(pal::TimerQueue* queue = nullptr, CUserLog* client_log = nullptr,
            WindowChannel* channel = nullptr);
    ~CMngLog() override;
    CMngLog(const CMngLog&) = delete;
    CMngLog& operator=(const CMngLog&) = delete;

    // IUserTrace
    void Start() override;
    void Stop() override;
    void SetSink(IUserTraceSink* sink) override;
    int SetBaseTime(pal::DWORD time_low, pal::DWORD time_high, pal::DWORD counter_low,
                    pal::DWORD counter_high) override;
    int GetLoginTime() override;
    int GetLoginDate() override;
    std::int64_t GetCurrentTimeT() override;
    int GetCurrentTime() override;
    int GetCurrentDate() override;
    const char* GetCurrentTimeText() override;
    const char* GetCurrentDateText() override;
    int CreateTime(int track, pal::HWND window, int screen, int unused) override;
    int CloseTime(int unused, pal::HWND window, int screen, int unused2) override;
    void ClearRecords() override;
    const char* GetEventReport(unsigned int max_bytes, int* count) override;
    const char* GetSettingReport(unsigned int max_bytes, int* count) override;
    void SetTraceFolder(const char* folder) override;
    int StartTimer(int id) override;
    std::int64_t GetTimerMs(int id) override;
    void SetMode(int mode) override;
    const char* GetModeTime() override;
    int CreateTimeText(int track, pal::HWND window, int screen, const char* text) override;
    int CloseTimeText(int unused, pal::HWND window, int screen, const char* unused_text) override;
    void ClientTrLog(pal::HWND window, const char* a, const char* b, const char* code,
                     const char* c) override;
    void Config_Clear(int screen, int id) override;
    void SetForcedSend(int screen, int id) override;
    CMngTime GetCurrentTimeObject() override;

    // IConsole
    int LoadVocabulary(IConsoleSink* sink) override;
    int StopConsoleTimer() override;
    CInfo* GetInfo(CInfo* info) override;

    // The periods of the timers (the shipped ones unless a test sets others).
    void SetIntervals(const TraceTimerIntervals& intervals);

    // Exports.
    void PlainEvent(pal::HWND window, int hint, int event_id, std::string_view text);
    void ControlEvent(pal::HWND window, int hint, int event_id, int value, std::string_view text, int image,
                      std::string_view detail);
    void CodeEvent(pal::HWND window, int hint, int event_id, std::string_view code);
    void ConsoleEvent(pal::HWND window, int hint, int event_id, std::string_view text);
    void DialogStart();
    void DialogEnd();
    void WexLog(const char* text);
    void ConfigStart();
    void ConfigApply(CConfigDlg* dialog, bool with_dialog_id);
    void ConfigEnd(int ok, CConfigDlg* dialog, int stays_open, bool with_dialog_id);
    // Records a setting record for the screen (text used as given).
    void SettingRecord(int screen, std::string_view text);

    // For tests and the console.
    int Mode();
    bool IsStarted();
    bool IsDialogOpen();
    std::size_t WaitingEvents();
    std::size_t WaitingSettings();
    std::string TraceFolder();
    si::CTimer& Timer(int which);
    // The draw of a release's restart delay in units (taken mod 15); by default a generator
    // seeded with the time draws it.
    void SetRestartDraw(std::function<std::uint32_t()> draw);
    enum TimerId {
        kSendTimer,
        kSettingSendTimer,
        kPendingWriteTimer,
        kForcedSendTimer,
        kConsoleTimer,
        kRestartTimer
    };

    static constexpr const char* kConsoleTitle = "MORVATH_LOG_CONSOLE";
    static constexpr pal::DWORD kConsoleSendTimeoutMs = 1000;
    static constexpr std::size_t kFullCount = 1000;

private:
    class Scope;
    struct ConsoleItem {
        std::string line;      // the console line
        std::string log_text;  // copied to the client log when a console window is found
        int code = 0;
        bool copy_to_log = false;
        std::size_t record_bytes = 1024;  // bytes of the line that fit in the window record
        IConsoleSink* sink = nullptr;
    };
    struct Outbox {
        std::vector<ConsoleItem> console;
        std::vector<std::pair<IUserTraceSink*, int>> buffer_full;
        std::vector<std::pair<IUserTraceSink*, int>> send_timer;
        std::vector<IConsoleSink*> ticks;
        bool Empty() const {
            return console.empty() && buffer_full.empty() && send_timer.empty() && ticks.empty();
        }
    };

    // All below run under m_lock.
    void Stamp();
    bool ConsolePossible() const;
    void Resolve(Scope& scope, pal::HWND window, int hint, int& screen, pal::WORD& instance);
    void RecordUsage(Scope& scope, CMngEvent event, int hint);
    void StoreUsage(Outbox& out, CMngEvent& event);
    void Mirror(Outbox& out, CMngEvent& event);
    void RecordConsole(Scope& scope, pal::HWND window, int hint, int event_id, std::string_view text);
    void Notice(Outbox& out, int event_id, std::string_view text);
    void RecordSetting(Outbox& out, int screen, std::string_view text);
    void CheckFull(Outbox& out);
    std::string ScreenName(int screen) const;
    std::string EventName(int id) const;
    std::string ImageName(int image) const;
    void FillImageNames();
    void FillVocabularies();
    void StartPeriodicTimers();
    int FirstUse(int screen, int dialog_id);
    void ApplyDialog(Outbox& out, CConfigDlg& dialog, bool with_dialog_id, int& first, int& pieces);
    void WritePendingWrites();
    std::string ScreenIni(int screen) const;
    std::string UserTraceIni() const;

    void Deliver(Outbox& out);
    // Calls out of the recorder that run without m_lock (the sink, the console object and
    // window, the client log's copies): begun and ended under m_lock.
    void BeginCallsOut();
    void EndCallsOut();
    // Under m_lock (released while waiting): until no call out runs on another thread.
    void WaitForCallsOut(std::unique_lock<std::mutex>& lock);

    // Timer callbacks.
    void OnSendTimer();
    void OnSettingSendTimer();
    void OnPendingWriteTimer();
    void OnForcedSendTimer();
    void OnConsoleTimer();
    void OnRestartTimer(std::uint64_t arming);

    std::mutex m_lock;
    // Calls out running, on any thread; guarded by m_lock. SetSink and StopConsoleTimer wait
    // for those of other threads, so that a sink or console object let go is never called
    // afterwards (its owner destroys it next).
    int m_nCallsOut = 0;
    std::condition_variable m_callsOutDone;
    CUserLog* m_pClientLog;
    WindowChannel* m_pChannel;

    int m_bTimeError = 0;
    int m_bStarted = 0;
    int m_bDialogOpen = 0;
    int m_bConsole = 0;
    IUserTraceSink* m_pSink = nullptr;
    IConsoleSink* m_pConsoleSink = nullptr;
    // Records with the same time key are all kept, in the order recorded: the key has
    // millisecond steps, and a screen that records two events in one millisecond (a click and
    // the code it chose) would otherwise lose the second one without a trace.
    std::multimap<std::uint64_t, CMngEvent> m_events;
    std::multimap<std::uint64_t, CMngEvent> m_settings;
    CInfo m_info;
    pal::WORD m_wInstance = 0;
    pal::WORD m_wMode = 7;
    std::uint64_t m_nEventSentKey = 0;
    std::uint64_t m_nSettingSentKey = 0;
    std::string m_strTraceFolder;
    std::map<pal::HWND, CTrScreen> m_screens;
    std::map<int, std::string> m_imageNames;
    CMngEvent m_lastEvent;
    std::list<CCfgImsi> m_pendingWrites;
    int m_nForcedScreen = 0;
    int m_nForcedId = 0;
    CMngTime m_loginTime;
    CMngTime m_clock;
    CMngTime m_modeTime;
    ClockBase m_base;
    std::string m_strScratch;
    std::map<int, std::string> m_screenNames;
    std::map<int, std::string> m_eventNames;
    std::map<pal::WORD, std::int64_t> m_stopwatches;
    TraceTimerIntervals m_intervals;
    std::function<std::uint32_t()> m_restartDraw;

    si::SI_TIMER<CMngLog> m_sendTimer;
    si::SI_TIMER<CMngLog> m_settingSendTimer;
    si::SI_TIMER<CMngLog> m_pendingWriteTimer;
    si::SI_TIMER<CMngLog> m_forcedSendTimer;
    si::SI_TIMER<CMngLog> m_consoleTimer;
    si::SI_TIMER<CMngLog> m_restartTimer;
};

// Lock scope: work that calls the sink or the console is collected while the lock is held and
// done after it is released.

class CMngLog::Scope {
public:
    explicit Scope(CMngLog& log) : m_log(log), m_guard(log.m_lock) {}
    ~Scope() {
        if (!m_guard.owns_lock()) m_guard.lock();
        if (m_out.Empty()) return;
        m_log.BeginCallsOut();
        m_guard.unlock();
        m_log.Deliver(m_out);
        m_guard.lock();
        m_log.EndCallsOut();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    template <class F>
    void Unlocked(F&& work) {
        m_log.BeginCallsOut();
        m_guard.unlock();
        work();
        m_guard.lock();
        m_log.EndCallsOut();
    }
    Outbox& Out() { return m_out; }

private:
    CMngLog& m_log;
    std::unique_lock<std::mutex> m_guard;
    Outbox m_out;
};

// The process-wide recorder.
CMngLog& ProcessMngLog();

}  // namespace zelmng
