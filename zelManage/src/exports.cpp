// The usage-trace exports over the process-wide recorder.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "mnglog.h"
#include "preference_impl.h"
#include "zelManage/zelmng.h"

using zelmng::ProcessMngLog;

namespace {

// Expands a format into 4096 bytes; false when the result does not fit (the call then does nothing).
bool Expand(std::string& out, int& result, const char* format, va_list args) {
    // A null format leaves result at 0, so NormalTrace2V returns 0 here just as it does after a
    // recorded event.
    if (format == nullptr) {
        result = 0;
        return false;
    }
    char buffer[4096];
    result = std::vsnprintf(buffer, sizeof buffer, format, args);
    // vsnprintf returns the length the whole text would need, without its terminator. 4095
    // characters fit, while 4096 would lose the last one and are refused, with result still
    // holding 4096 for the caller.
    if (result < 0 || static_cast<std::size_t>(result) >= sizeof buffer) return false;
    out.assign(buffer, static_cast<std::size_t>(result));
    return true;
}

// A std::string_view must not be built from a null pointer, so null texts become empty ones before
// they reach the recorder.
const char* Text(const char* text) {
    return text != nullptr ? text : "";
}

// Returns 0 when the event was handed on or the format is null. Otherwise it returns what
// vsnprintf gave: a negative value for a format error, or the length that was too long for the
// buffer.
int NormalTrace2V(pal::HWND window, int screen, int event_id, const char* format, va_list args) {
    std::string text;
    int result = 0;
    if (!Expand(text, result, format, args)) return result;
    ProcessMngLog().PlainEvent(window, screen, event_id, text);
    return 0;
}

// The process-wide objects are made when the library loads.
struct LoadTime {
    // The first call to each function makes its object, so both exist, the preference first,
    // before any export is used.
    LoadTime() {
        jxcfg::ProcessPreference();
        ProcessMngLog();
    }
} g_load_time;

}  // namespace

// Both getters hand out the same process-wide recorder under different interfaces. The caller does
// not own it and must not delete it.
zelmng::IUserTrace* zelmng_GetIUserTrace() {
    return &ProcessMngLog();
}
zelmng::IConsole* zelmng_GetIConsole() {
    return &ProcessMngLog();
}

void zelmng_NormalTrace(pal::HWND window, int screen, int event_id, const char* text) {
    ProcessMngLog().PlainEvent(window, screen, event_id, Text(text));
}

void zelmng_ScreenTrace(pal::HWND window, int screen, int event_id, const char* text) {
    zelmng_NormalTrace(window, screen, event_id, text);
}

int zelmng_NormalTrace2(pal::HWND window, int screen, int event_id, const char* format, ...) {
    va_list args;
    // A variadic function cannot pass its "..." on to another one, so the arguments travel as a
    // va_list. Every va_start needs its va_end before the function returns.
    va_start(args, format);
    const int result = NormalTrace2V(window, screen, event_id, format, args);
    va_end(args);
    return result;
}

int zelmng_ScreenTrace2(pal::HWND window, int screen, int event_id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = NormalTrace2V(window, screen, event_id, format, args);
    va_end(args);
    return result;
}

// This call takes no screen, so it passes 0, which makes the recorder work out the screen from the
// window.
void zelmng_ContorlTrace(pal::HWND window, int event_id, int value, const char* text, int image) {
    ProcessMngLog().ControlEvent(window, 0, event_id, value, Text(text), image, "");
}

void zelmng_ContorlTrace2(pal::HWND window, int screen, int event_id, int value, const char* text, int image,
                          const char* format, ...) {
    std::string detail;
    int result = 0;
    va_list args;
    va_start(args, format);
    const bool fits = Expand(detail, result, format, args);
    va_end(args);
    // Without a complete detail text the whole control event is dropped, not just its detail.
    if (!fits) return;
    ProcessMngLog().ControlEvent(window, screen, event_id, value, Text(text), image, detail);
}

void zelmng_CodeTrace(pal::HWND window, int screen, int event_id, const char* code) {
    ProcessMngLog().CodeEvent(window, screen, event_id, Text(code));
}

void zelmng_Dialog_Start() {
    ProcessMngLog().DialogStart();
}
void zelmng_Dialog_End() {
    ProcessMngLog().DialogEnd();
}

// Alerts go to the console path of the recorder. They are not stored as usage events and so do not
// appear in an event report.
void zelmng_Alert(pal::HWND window, int screen, int event_id, const char* text) {
    ProcessMngLog().ConsoleEvent(window, screen, event_id, Text(text));
}

void zelmng_Alert2(pal::HWND window, int screen, int event_id, const char* format, ...) {
    std::string text;
    int result = 0;
    va_list args;
    va_start(args, format);
    const bool fits = Expand(text, result, format, args);
    va_end(args);
    if (fits) ProcessMngLog().ConsoleEvent(window, screen, event_id, text);
}

int zelmng_GetLoginTime() {
    return ProcessMngLog().GetLoginTime();
}
int zelmng_GetLoginDate() {
    return ProcessMngLog().GetLoginDate();
}
int zelmng_GetCurrentTime() {
    return ProcessMngLog().GetCurrentTime();
}
int zelmng_GetCurrentDate() {
    return ProcessMngLog().GetCurrentDate();
}

int zelmng_CreateTime2(pal::HWND window, int screen, const char* format, ...) {
    std::string text;
    int result = 0;
    va_list args;
    va_start(args, format);
    const bool fits = Expand(text, result, format, args);
    va_end(args);
    // When the text cannot be expanded the window is not registered either, so a later
    // zelmng_CloseTime finds no opening for it. The 0 stands in place of the time number.
    if (!fits) return 0;
    // The leading 1 asks for tracking: with a sink set, the window gets an instance number and
    // events from its child windows are matched to it.
    return ProcessMngLog().CreateTimeText(1, window, screen, text.c_str());
}

int zelmng_CloseTime(pal::HWND window, int screen, int unused) {
    return ProcessMngLog().CloseTime(0, window, screen, unused);
}

int zelmng_TrCloseTime(pal::HWND window, int screen) {
    return ProcessMngLog().CloseTime(1, window, screen, 0);
}

// Keeps the low 16 bits and lifts small ids by 5000: 12 becomes 5012, 5000 stays 5000, and 0x10001
// is cut to 1 and becomes 5001.
int zelmng_EventID(int id) {
    const int low = id & 0xFFFF;
    return low < 5000 ? low + 5000 : low;
}

void zelmng_ClientTrLog(pal::HWND window, const char* a, const char* b, const char* code, const char* c) {
    ProcessMngLog().ClientTrLog(window, a, b, code, c);
}

// Only the last text is filled here. The recorder ignores the call when that one is null.
void zelmng_TrLog(pal::HWND window, const char* text) {
    ProcessMngLog().ClientTrLog(window, "", "", "", text);
}

void zelmng_ConfigStart(int /*unused*/) {
    ProcessMngLog().ConfigStart();
}
void zelmng_ConfigApply(zelmng::CConfigDlg* dialog) {
    ProcessMngLog().ConfigApply(dialog, false);
}
void zelmng_Config2Apply(zelmng::CConfigDlg* dialog) {
    ProcessMngLog().ConfigApply(dialog, true);
}
void zelmng_ConfigEnd(int ok, zelmng::CConfigDlg* dialog, int stays_open) {
    ProcessMngLog().ConfigEnd(ok, dialog, stays_open, false);
}
void zelmng_Config2End(int ok, zelmng::CConfigDlg* dialog, int stays_open) {
    ProcessMngLog().ConfigEnd(ok, dialog, stays_open, true);
}

// Builds one setting entry: id 7 with "a;b" and "x" gives "0007=a!b(x);". The values are escaped
// first because ";" closes an entry and "|" separates parts of the record.
int zelmng_Config(int screen, int id, const char* a, const char* b) {
    char text[512];
    std::snprintf(text, sizeof text, "%04d=%s(%s);", id & 0xFFFF, zelmng::EscapeSettingValue(Text(a)).c_str(),
                  zelmng::EscapeSettingValue(Text(b)).c_str());
    ProcessMngLog().SettingRecord(screen, text);
    return 0;
}

// Same entry form with a number as the value: id 7, number 3 and "x" give "0007=3(x);".
int zelmng_Config2(int screen, int id, int number, const char* b) {
    char text[512];
    std::snprintf(text, sizeof text, "%04d=%d(%s);", id, number, zelmng::EscapeSettingValue(Text(b)).c_str());
    ProcessMngLog().SettingRecord(screen, text);
    return 0;
}

void zelmng_Config_Clear(int screen, int id) {
    ProcessMngLog().Config_Clear(screen, id);
}

void zelmng_WexLog(const char* text) {
    ProcessMngLog().WexLog(text);
}
