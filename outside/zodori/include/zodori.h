#pragma once

// The outside platform data library: a plain in-process store.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    virtual void Reserved18() {}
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

// ---- global codes and the screen menu -------------------------------------------------------
// The process-wide global-code store that links screens: codes by index (0 the symbol, 1 the
// account, ...; any index 0..63; an unset code reads ""), named string arrays and keys. The
// slot numbers of the operations are kept (reserved slots stand between them).
class IGlobal {
public:
    virtual void ClearGlobalCode() = 0;                                      // 1
    virtual void SetGlobalCode(int index, const char* text) = 0;             // 2
    virtual int GetGlobalCode(int index, std::string& text) = 0;             // 3: 1 when set
    virtual int GetGSACount(const char* key) = 0;                            // 4
    virtual std::string GetGSAAt(const char* key, int at) = 0;               // 5
    virtual void AddGSA(const char* key, const char* text) = 0;              // 6
    virtual void RemoveGSA(const char* key, int at) = 0;                     // 7
    virtual void RemoveAllGSA(const char* key) = 0;                          // 8
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual int GetGlobalKey(const char* name, int* value) = 0;              // 15: 1 when set
    // Not in the old slots: sets a key that GetGlobalKey reads.
    virtual void SetGlobalKey(const char* name, int value) = 0;

protected:
    virtual ~IGlobal() = default;
};
QB_EXPORT_C IGlobal* vdd_GetIGlobal();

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

// Replaces the screen menu.
QB_EXPORT void SetScreenMenu(std::vector<ScreenMenuEntry> entries);
// Replaces the screen menu with a file's: one entry a line, "parent|number|class|access|title"
// (parent 0: a top-level group; otherwise the number of the group the screen belongs to, listed
// earlier). Lines that do not parse are skipped. False when the file cannot be read.
QB_EXPORT bool LoadScreenMenu(const std::string& path);

}  // namespace zodori
