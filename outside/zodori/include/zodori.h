#pragma once

// The outside platform data library: a plain in-process store.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

// The main frame's switch that lets the Esc key close the active screen: 1 at start. Callers
// turn it off around their own modal loops (popups, dialogs) and restore it afterwards.
QB_EXPORT_C void vdd_SetESCKeyEnable(int enable);
QB_EXPORT_C int vdd_GetESCKeyEnable();

// ---- data export --------------------------------------------------------------------------
// A table handed over cell by cell, then sent to the spreadsheet program, printed or saved.
// One process-wide object, refilled by every export; SetSize empties it. Rows and columns count
// from 0; the colour 0x20000000 means "default". Texts are CP949. The slot numbers of the
// operations are kept (reserved slots stand between them).
class IDataExport {
public:
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void SetSize(int columns, int rows) = 0;  // 3
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void SetMergeRange(int first_col, int first_row, int last_col, int last_row) = 0;  // 6
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void SetColumnWidth(int col, int pixels) = 0;  // 10
    virtual void Reserved11() {}
    // 12: a heading cell; 13: a cell whose text is a number (align 0 left, 1 centre, 2 right).
    virtual void SetHeaderCell(int col, int row, const char* text, int align, int fore, int back) = 0;
    virtual void SetCell(int col, int row, const char* text, int align, int fore, int back) = 0;
    virtual void ExportToExcel() = 0;                               // 14
    virtual void Print() = 0;                                       // 15
    virtual void SaveAsExcel(int a = 0, int b = 0, int c = 0) = 0;  // 16
    virtual void SaveAsText(int a = 0, int b = 0, int c = 0) = 0;   // 17
    // 18: the text of a cell already put is Thai (874, CP874) or, as every cell by default,
    // Korean (949, CP949); other code pages are ignored.
    virtual void SetCellCodePage(int col, int row, int code_page) {
        static_cast<void>(col), static_cast<void>(row), static_cast<void>(code_page);
    }
    virtual void Reserved19() {}
    virtual void Reserved20() {}
    virtual void Reserved21() {}
    virtual void Reserved22() {}
    virtual void Reserved23() {}
    // 24: a cell kept as text; `style` "mso-number-format:\"\@\";" marks it as a text format.
    virtual void SetTextCell(int col, int row, const char* text, const char* style, int align, int fore,
                             int back) = 0;
    virtual void ExportToExcelEx() = 0;  // 25
    virtual void Reserved26() {}
    virtual void SaveAsExcelEx(int a = 0, int b = 0, int c = 0) = 0;  // 27
    virtual void SaveAsTextEx(int a = 0, int b = 0, int c = 0) = 0;   // 28

protected:
    ~IDataExport() = default;
};

// The process-wide exporter (never null here; callers still check, as the data library may
// have none).
QB_EXPORT_C IDataExport* vdd_GetIDataExport();

namespace zodori {

// What the exporter asks of the desktop. Each may be left empty for the default: a file dialog
// for the file to save (suffix "xls" or "txt"; "" cancels), the desktop's handler for the
// workbook sent to the spreadsheet program, and the print dialog. Tests set their own, so that
// nothing is started and nobody is asked: `print_to` names a PDF file that Print writes.
struct DataExportDesktop {
    std::function<std::string(const char* suffix)> ask_save_path;
    std::function<bool(const std::string& path)> open;
    std::string print_to;
};
QB_EXPORT void SetDataExportDesktop(DataExportDesktop desktop);

// Puts another object in place of the process-wide exporter (null puts the library's own back)
// and returns the one that was there.
QB_EXPORT IDataExport* SetIDataExport(IDataExport* exporter);

}  // namespace zodori

// The frame window that the next publication of a screen's global code passes over (the
// frame of the screen that publishes it); 0 for none.
QB_EXPORT_C void vdd_SetGlobalSkipHwnd(std::uint32_t frame);
QB_EXPORT_C std::uint32_t vdd_GetGlobalSkipHwnd();

// ---- ELW price limits -------------------------------------------------------------------
// The day's upper and lower price limits of an ELW from its current and last prices (whole
// numbers): a band of a percentage (30 at start) around the last price, or around the current
// price when there is no last price. Both limits are 0 when neither price is above 0. Returns 1
// when limits were given, else 0.
QB_EXPORT_C int vdd_GetElwCodeUpDownPrice(int current, int last, int* upper, int* lower);

namespace zodori {
// The band of vdd_GetElwCodeUpDownPrice in percent of the base price (0 to 100).
QB_EXPORT void SetElwLimitBand(int percent);
}  // namespace zodori

// ---- main program: global codes, session, title table, sounds, managers, settings --------

// The process-wide global-code store that links screens: codes by index 0..63 ("" when unset)
// and string arrays by key. The slot numbers are kept (reserved slots stand between them).
class IGlobal {
public:
    virtual ~IGlobal() = default;                                  // 0
    virtual void ClearGlobalCode() = 0;                            // 1
    virtual void SetGlobalCode(int index, const char* text) = 0;   // 2
    virtual int GetGlobalCode(int index, std::string& text) = 0;   // 3: 1 when the index is valid
    virtual int GetGSACount(const char* key) = 0;                  // 4
    virtual std::string GetGSAAt(const char* key, int index) = 0;  // 5
    virtual void AddGSA(const char* key, const char* text) = 0;    // 6
    virtual void RemoveGSA(const char* key, int index) = 0;        // 7
    virtual void RemoveAllGSA(const char* key) = 0;                // 8
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual int GetGlobalKey(const char* name, int& value) = 0;  // 15: 0 unless set
    // Ours: sets a key that slot 15 answers.
    virtual void SetGlobalKey(const char* name, int value) = 0;
};
QB_EXPORT_C IGlobal* vdd_GetIGlobal();

// The session as the PC client tells it. Items: 6 host, 7 MID, 8 customer id, 10 user id
// (trimmed), 18 channel, 27 employee number ("999999" marks a special staff account).
class IWex {
public:
    virtual ~IWex() = default;
    // 1 with the item's text, 0 for an unknown item or when the PC client does not answer.
    virtual int GetItem(int item, std::string& text) = 0;
    // Called once the sign-on is confirmed: the user id becomes global code 23.
    virtual void OnSignOn() = 0;
};
QB_EXPORT_C IWex* vdd_GetIWex();

// The screen title table, read from "System Data/screentitle.dat" (lines "kind|number|title",
// kinds '#' screen, '{' sub-menu start, '}' its end, '~' separator; ';' and '//' start comments).
struct TitleEntry {
    char kind = '#';
    int number = 0;
    std::string title;
    // The fourth field of a line ("kind|number|title|flags"): 'H' hidden, '1' and '2' the two
    // screen flags.
    std::string flags;
};
class ITit {
public:
    virtual ~ITit() = default;
    virtual const std::vector<TitleEntry>& GetList() = 0;
    virtual bool GetFlag1(int screen) = 0;
    virtual bool GetFlag2(int screen) = 0;
    virtual bool IsHidden(int screen) = 0;
    virtual void Reload() = 0;
};
QB_EXPORT_C ITit* vdd_GetITit();

// Sounds by kind (0..11); 4 is the system's alert. A WAV file "Sound/<kind>.wav" of the program
// folder is played when present, else the desktop's beep.
class ISound {
public:
    virtual ~ISound() = default;
    virtual int Play(int kind, int comment, int link_screen, int code) = 0;
};
QB_EXPORT_C ISound* vdd_GetISound();

class IGlobalMgr {
public:
    virtual ~IGlobalMgr() = default;
    virtual void Start() = 0;
    virtual void End() = 0;
    virtual bool IsStarted() = 0;
};
QB_EXPORT_C IGlobalMgr* vdd_GetIGlobalMgr();

class ITrCodeMgr {
public:
    virtual ~ITrCodeMgr() = default;
    virtual bool Query(int what) = 0;
};
QB_EXPORT_C ITrCodeMgr* vdd_GetITrCodeMgr();

class ICloseable {
public:
    virtual ~ICloseable() = default;
    virtual void Close() = 0;
    virtual bool IsClosed() = 0;
};
QB_EXPORT_C ICloseable* vdd_GetITRLog();
QB_EXPORT_C ICloseable* vdd_GetIPerfTrace();

// The main frame's settings, from "User/zoDori.ini" [MAIN] of the program folder: MainFrmRect
// "l,t,r,b", MaximizeToAllMonitors, ScreenSaverTime (minutes), LastScreenSaveMode, EnvDirty,
// UserScrGlobalApplyGB.
QB_EXPORT_C int vdd_GetMainFrmRect(pal::RECT* rect);  // 1 when a rectangle is stored
// Stores the main frame's normal rectangle for the next start; 1 when written (an empty
// rectangle is refused).
QB_EXPORT_C int vdd_SetMainFrmRect(const pal::RECT* rect);
QB_EXPORT_C int vdd_GetMaximizeToAllMonitors();
QB_EXPORT_C int vdd_GetScreenSaverTime();
QB_EXPORT_C int vdd_GetIsLastScreenSaveMode();
QB_EXPORT_C int vdd_GetEnvDirtyFlag();
QB_EXPORT_C int vdd_GetUserScrGlobalApplyGB();
QB_EXPORT_C void vdd_SetMainFontSize(int size);
QB_EXPORT_C int vdd_GetMainFontSize();
// The pair kept for the main frame's group broadcast; (0, 0) clears it.
QB_EXPORT_C void vdd_SetGroupBroadcastingData(std::uint32_t skip, std::uint32_t reference);
QB_EXPORT_C std::uint32_t vdd_GetGroupBroadcastingSkipWnd();
QB_EXPORT_C std::uint32_t vdd_GetGroupBroadcastingGroupIDRefWnd();
QB_EXPORT_C void vdd_SetOpMode(int what, int on);
QB_EXPORT_C int vdd_GetOpMode(int what);
// Inserts thousands separators in place, sign and decimals kept (1500 becomes 1,500).
QB_EXPORT void vdd_AddComma(std::string& number);

// One entry of the screen menu: a group (with its screens as children) or a screen.
struct ScreenMenuEntry {
    int number = 0;
    int value1 = 0, value2 = 0, value3 = 0;
    int screen_class = 0;  // the fifth int
    int value4 = 0;
    std::string access = "0000";  // normally 4 characters
    std::string title;
    std::string text3;
    std::vector<std::string> texts;
    std::shared_ptr<std::vector<ScreenMenuEntry>> children;  // null: none
};

class IScreenMgr {
public:
    // Appends every top-level entry of the screen menu (groups with their children).
    virtual void GetScreenMenu(std::vector<ScreenMenuEntry>& entries) = 0;

protected:
    ~IScreenMgr() = default;
};
QB_EXPORT_C IScreenMgr* vdd_GetIScreenMgr();

namespace zodori {
// The folder whose "System Data/screentitle.dat" and "User/zoDori.ini" are read: the running
// program's folder unless set (tests point it elsewhere; "" goes back to the default).
QB_EXPORT void SetProgramFolder(const std::string& folder);
QB_EXPORT std::string ProgramFolder();
QB_EXPORT std::string TitleTablePath();
// Sounds played so far by kind (for tests and the log), in order.
QB_EXPORT std::vector<int> PlayedSounds();

// The main frame, which a group-broadcast pair (vdd_SetGroupBroadcastingData) is posted to as
// event 10 of its wait-event message; 0 when there is none.
inline constexpr pal::UINT kMainFrameEventMessage = 32766;
QB_EXPORT void SetMainFrame(pal::HWND frame);

// Replaces the screen menu.
QB_EXPORT void SetScreenMenu(std::vector<ScreenMenuEntry> entries);
// Replaces the screen menu with a file's: one entry a line, "parent|number|class|access|title"
// (parent 0: a top-level group; otherwise the number of the group the screen belongs to, listed
// earlier). Lines that do not parse are skipped. False when the file cannot be read.
QB_EXPORT bool LoadScreenMenu(const std::string& path);
}  // namespace zodori

// ---- the code editor's drop of a code on a screen ----------------------------------------
// The drop-code interlock of the main program's settings: non-zero when a code dropped on a
// screen goes to the screen's link group (0 at start).
QB_EXPORT_C int vdd_GetDropCodeInterLock();
namespace zodori {
QB_EXPORT void SetDropCodeInterLock(int on);
}  // namespace zodori

// ---- MDI children of the main frame (the tab screens register themselves) -----------------

// What the registry knows of an MDI child: its wait cursor.
class IMDIChild {
public:
    virtual ~IMDIChild() = default;                  // 0
    virtual void BeginWaitCursor(int a, int b) = 0;  // 1
    virtual void EndWaitCursor() = 0;                // 2
};
// Registers a child window under a key text (a window registered again replaces its entry);
// a null window or object is ignored.
QB_EXPORT_C void vdd_SetIMDIChild(const char* key, pal::HWND wnd, IMDIChild* child);
// Removes the child's entry; the key must be the one it was registered with.
QB_EXPORT_C void vdd_RemoveIMDIChild(const char* key, pal::HWND wnd);
// Ours, for the frame and tests: the registered child of a window, null when none.
QB_EXPORT_C IMDIChild* vdd_GetIMDIChild(pal::HWND wnd);
