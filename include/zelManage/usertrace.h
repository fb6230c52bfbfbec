#pragma once

// The usage trace: the recorder of what the user does (screens, clicks, codes, dialogs,
// settings), its callback to the main program, its log console and the clock value it
// stamps records with.

#include <cstdint>
#include <map>
#include <string>

#include "pal/types.h"
#include "qb/export.h"

namespace zelmng {

// A local date and time with milliseconds, and the text and number forms of the trace.
// A returned text stays valid until the next text request on the same value.
class QB_EXPORT CMngTime {
public:
    CMngTime() = default;
    CMngTime(const CMngTime& other);
    CMngTime& operator=(const CMngTime& other);
    virtual ~CMngTime();

    // C library broken-down convention: a year below 1900 counts from 1900 and the month is
    // then 0-based.
    void Set(int year, int month, int day, int hour, int minute, int second, int millisecond);
    // Local time of calendar seconds.
    void SetLocal(std::int64_t seconds, int millisecond);

    const char* GetTimeText();                // "hh:mm:ss mmm"
    const char* GetTimeTextNoColon();         // "hhmmss mmm"
    const char* GetDateText();                // "yyyymmdd"
    int GetTimeNumber() const;                // hhmmssmmm
    int GetDateNumber() const;                // yyyymmdd
    std::uint64_t GetTimeKey() const;         // yyyymmddhhmmssmmm
    std::int64_t GetCalendarSeconds() const;  // -1 when the fields cannot be converted

    // Calendar seconds of 01:01:01 local time of a day; -1 for a date out of range.
    static std::int64_t DateToCalendar(int year, int month, int day);

    pal::WORD m_wYear = 0;
    pal::WORD m_wMonth = 0;
    pal::WORD m_wDay = 0;
    pal::WORD m_wHour = 0;
    pal::WORD m_wMinute = 0;
    pal::WORD m_wSecond = 0;
    pal::WORD m_wMilliseconds = 0;

private:
    char m_szText[32] = {};
};

// Statistics of the recorder.
class CInfo {
public:
    virtual ~CInfo() = default;
    pal::INT m_nEventRecorded = 0;
    pal::INT m_nEventSent = 0;
    pal::INT m_nEventLeft = 0;
    pal::INT m_nEventReports = 0;
    pal::INT m_nSettingRecorded = 0;
    pal::INT m_nSettingSent = 0;
    pal::INT m_nSettingLeft = 0;
    pal::INT m_nSettingReports = 0;
};

// The periods of the usage trace's timers (ms). The program runs with these values; tests of
// the timers shorten them. A change applies from each timer's next start.
struct TraceTimerIntervals {
    pal::DWORD send_ms = 900000;
    pal::DWORD setting_send_ms = 1500000;
    pal::DWORD pending_write_ms = 165000;
    pal::DWORD forced_send_ms = 180000;
    pal::DWORD console_ms = 10000;
    pal::DWORD restart_unit_ms = 60000;  // the restart after an emergency stop: 0 to 14 units
};
// The intervals of the process's recorder.
QB_EXPORT void SetTraceTimerIntervals(const TraceTimerIntervals& intervals);

// Implemented by the main program; called without the recorder's lock held, possibly on the
// timer thread: work on objects of the user-interface thread is handed to that thread.
// IUserTrace::SetSink returns once a call to the sink it replaces, running on another thread,
// has ended, so the sink may be destroyed after SetSink(nullptr) (likewise a console object
// after IConsole::StopConsoleTimer, or after a later LoadVocabulary has replaced it).
class IUserTraceSink {
public:
    virtual ~IUserTraceSink() = default;
    // More than 1000 records wait: 2 usage events, 5 setting records.
    virtual void OnBufferFull(int code) = 0;
    // Periodic request: 1 usage events, 4 setting records.
    virtual void OnSendTimer(int code) = 0;
    // Screen number of the screen that contains the window, 0 when none.
    virtual int GetScreenNumber(pal::HWND window) = 0;
    virtual pal::HWND GetTrWindow(pal::HWND window) = 0;
    virtual void OnClientTrLog(int /*screen*/, const char* /*a*/, const char* /*b*/, const char* /*code*/,
                               const char* /*c*/) {}
};

class IUserTrace {
public:
    virtual ~IUserTrace() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SetSink(IUserTraceSink* sink) = 0;
    virtual int SetBaseTime(pal::DWORD time_low, pal::DWORD time_high, pal::DWORD counter_low,
                            pal::DWORD counter_high) = 0;
    virtual int GetLoginTime() = 0;
    virtual int GetLoginDate() = 0;
    virtual std::int64_t GetCurrentTimeT() = 0;
    virtual int GetCurrentTime() = 0;
    virtual int GetCurrentDate() = 0;
    virtual const char* GetCurrentTimeText() = 0;
    virtual const char* GetCurrentDateText() = 0;
    virtual int CreateTime(int track, pal::HWND window, int screen, int unused) = 0;
    virtual int CloseTime(int unused, pal::HWND window, int screen, int unused2) = 0;
    virtual void ClearRecords() = 0;
    virtual const char* GetEventReport(unsigned int max_bytes, int* count) = 0;
    virtual const char* GetSettingReport(unsigned int max_bytes, int* count) = 0;
    virtual void SetTraceFolder(const char* folder) = 0;
    virtual int StartTimer(int id) = 0;
    virtual std::int64_t GetTimerMs(int id) = 0;
    virtual void SetMode(int mode) = 0;
    virtual const char* GetModeTime() = 0;
    virtual int CreateTimeText(int track, pal::HWND window, int screen, const char* text) = 0;
    virtual int CloseTimeText(int unused, pal::HWND window, int screen, const char* unused_text) = 0;
    virtual void ClientTrLog(pal::HWND window, const char* a, const char* b, const char* code,
                             const char* c) = 0;
    virtual void Config_Clear(int screen, int id) = 0;
    virtual void SetForcedSend(int screen, int id) = 0;
    virtual CMngTime GetCurrentTimeObject() = 0;
};

// A console object that receives the console lines by call instead of a window message.
// Called without the recorder's lock held, from user-interface threads and the timer thread.
class IConsoleSink {
public:
    virtual ~IConsoleSink() = default;
    // One finished line (code page 949); valid until the next line.
    virtual void OnConsoleLine(const char* line) = 0;
    // Every 10 seconds while connected.
    virtual void OnConsoleTick() = 0;
};

class IConsole {
public:
    virtual ~IConsole() = default;
    virtual int LoadVocabulary(IConsoleSink* sink) = 0;
    virtual int StopConsoleTimer() = 0;
    virtual CInfo* GetInfo(CInfo* info) = 0;
};

// One entry of a settings dialog, as the screen hands it over.
struct CConfigItem {
    pal::WORD wId = 0;
    std::string strName;
    std::string strValue;
    int bChanged = 0;  // cleared by the recorder
};

// A settings dialog: the screen, its entries by key and the dialog's setting id.
struct CConfigDlg {
    int nScreen = 0;
    std::map<std::string, CConfigItem> mapItems;
    pal::WORD wDlgId = 0;
};

}  // namespace zelmng

QB_EXPORT_C zelmng::IUserTrace* zelmng_GetIUserTrace();
QB_EXPORT_C zelmng::IConsole* zelmng_GetIConsole();

QB_EXPORT_C void zelmng_NormalTrace(pal::HWND window, int screen, int event_id, const char* text);
QB_EXPORT_C void zelmng_ScreenTrace(pal::HWND window, int screen, int event_id, const char* text);
QB_EXPORT_C int zelmng_NormalTrace2(pal::HWND window, int screen, int event_id, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
QB_EXPORT_C int zelmng_ScreenTrace2(pal::HWND window, int screen, int event_id, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
QB_EXPORT_C void zelmng_ContorlTrace(pal::HWND window, int event_id, int value, const char* text, int image);
QB_EXPORT_C void zelmng_ContorlTrace2(pal::HWND window, int screen, int event_id, int value, const char* text,
                                      int image, const char* format, ...)
    __attribute__((format(printf, 7, 8)));
QB_EXPORT_C void zelmng_CodeTrace(pal::HWND window, int screen, int event_id, const char* code);
QB_EXPORT_C void zelmng_Dialog_Start();
QB_EXPORT_C void zelmng_Dialog_End();
QB_EXPORT_C void zelmng_Alert(pal::HWND window, int screen, int event_id, const char* text);
QB_EXPORT_C void zelmng_Alert2(pal::HWND window, int screen, int event_id, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
QB_EXPORT_C int zelmng_GetLoginTime();
QB_EXPORT_C int zelmng_GetLoginDate();
QB_EXPORT_C int zelmng_GetCurrentTime();
QB_EXPORT_C int zelmng_GetCurrentDate();
QB_EXPORT_C int zelmng_CreateTime2(pal::HWND window, int screen, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
QB_EXPORT_C int zelmng_CloseTime(pal::HWND window, int screen, int unused);
QB_EXPORT_C int zelmng_TrCloseTime(pal::HWND window, int screen);
QB_EXPORT_C int zelmng_EventID(int id);
QB_EXPORT_C void zelmng_ClientTrLog(pal::HWND window, const char* a, const char* b, const char* code,
                                    const char* c);
QB_EXPORT_C void zelmng_TrLog(pal::HWND window, const char* text);

// Setting trace.
QB_EXPORT_C void zelmng_ConfigStart(int unused);
QB_EXPORT_C void zelmng_ConfigApply(zelmng::CConfigDlg* dialog);
QB_EXPORT_C void zelmng_Config2Apply(zelmng::CConfigDlg* dialog);
QB_EXPORT_C void zelmng_ConfigEnd(int ok, zelmng::CConfigDlg* dialog, int stays_open);
QB_EXPORT_C void zelmng_Config2End(int ok, zelmng::CConfigDlg* dialog, int stays_open);
QB_EXPORT_C int zelmng_Config(int screen, int id, const char* a, const char* b);
QB_EXPORT_C int zelmng_Config2(int screen, int id, int number, const char* b);
QB_EXPORT_C void zelmng_Config_Clear(int screen, int id);
