#pragma once

// The memo service: the user's memos, one per code and day, kept in memory with indexes by code,
// day and month, read from and written to "PimMemo3.mno" in the user folder, changed through
// the editing operations (with their confirmation questions), announced to registered windows
// (0x65C then 0x662) and handed to the server copy of memos kept by zeldata.
//
// zelGetMemoMgr gives the one process-wide manager; callers never release it. Texts are CP949.
// Selection words (sel) name the kinds of codes a caller works with (CCES_STOCK 1, CCES_INDEX 2,
// CCES_ELW 4); kind words hold one code-table id (80000130 to 80000133).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

// Memo change notices to registered windows (SendMessage, in registration order): 0x65C with
// wParam the code text and lParam the day text (valid during the call), then 0x662 (0, 0).
inline constexpr pal::UINT WM_CEXMEMO_CHANGED = 0x65C;
inline constexpr pal::UINT WM_CEXMEMO_REFRESH = 0x662;

// One memo; also the element of every memo list handed out.
struct MemoRecord {
    std::string key;  // code followed by date
    std::string code;
    std::string name;  // the code's name
    std::string date;  // YYYYMMDD
    std::string text;  // lines joined with "\n"
    std::string reserved;
    pal::HWND hwndWidget = 0;  // lists of GetMemoList: the open widget showing the memo, or 0
};

// One entry of an index: the code (or the day of the memo that made the group), its name and
// the records.
struct MemoGroup {
    std::string key;
    std::string name;
    std::vector<MemoRecord> records;
};

class CCexMemoWidget;

// One memo widget record.
struct MemoWidgetInfo {
    CCexMemoWidget* widget = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    std::string code;
    std::string date = "00000000";
    std::uint8_t alpha = 0;
    int colorindex = 5;
};

class ICexMemoMgr {
public:
    virtual int SetMemo(std::uint64_t sel, const char* code, const std::string* text) = 0;  // 0
    virtual int DeleteMemo(std::uint64_t sel, const char* code) = 0;                        // 1
    virtual bool IsMemoStoreEmpty(std::uint64_t sel) = 0;                                   // 2
    virtual int LoadMemoFile(std::uint64_t sel) = 0;                                        // 3
    virtual int SaveMemoFile(std::uint64_t sel) = 0;                                        // 4
    virtual int ClearMemos(std::uint64_t sel) = 0;                                          // 5
    virtual int GetMemo(std::uint64_t sel, const char* code, std::string* text) = 0;        // 6
    virtual int RegisterWindow(pal::HWND window) = 0;                                       // 7
    virtual int UnregisterWindow(pal::HWND window) = 0;                                     // 8
    virtual pal::HWND OpenMemoWidget(int forceNew, const char* code, pal::HWND parent, int x, int y,
                                     int width,
                                     int height) = 0;                                              // 9
    virtual int RemoveWidget(CCexMemoWidget* widget) = 0;                                          // 10
    virtual int SetWidgetRect(CCexMemoWidget* widget, int x, int y, int width, int height) = 0;    // 11
    virtual int ShowMemoMgrWnd(int x, int y, int width, int height) = 0;                           // 12
    virtual int CloseMemoMgrWnd(int saveWidgetInfo, int reserved) = 0;                             // 13
    virtual int GetMemoList(std::uint64_t sel, std::vector<MemoRecord>* out) = 0;                  // 14
    virtual int ShowAllWidgets(int nCmdShow) = 0;                                                  // 15
    virtual void CloseAllWidgets() = 0;                                                            // 16
    virtual int ChangeWidgetCode(const char* oldCode, const char* newCode, pal::HWND widget) = 0;  // 17
    virtual int BackupMemoFile(std::uint64_t sel) = 0;                                             // 18
    virtual int GetWidgetCount() = 0;                                                              // 19
    virtual int SetWidgetInfo(const char* code, pal::HWND widget, std::uint8_t alpha,
                              int colorindex) = 0;                                    // 20
    virtual pal::HWND OpenMemoWidgetFromInfo(MemoWidgetInfo info, int forceNew) = 0;  // 21
    virtual void SetDefaultWidgetInfo(MemoWidgetInfo info) = 0;                       // 22
    virtual MemoWidgetInfo* GetDefaultWidgetInfo() = 0;                               // 23
    virtual int DeleteMemoConfirm(std::uint64_t sel, const char* code, const char* prefix,
                                  pal::HWND hwnd) = 0;  // 24
    virtual int ModifyMemoConfirm(std::uint64_t kind, const char* code, const char* day, std::string* text,
                                  pal::HWND hwnd, const char* widgetCode, const char* prefix,
                                  int noQuestion) = 0;                   // 25
    virtual void SetConfirmFlags(int skipDelete, int skipModify) = 0;    // 26
    virtual void GetConfirmFlags(int* skipDelete, int* skipModify) = 0;  // 27
    virtual pal::HWND OpenMemoWidgetOfDate(int forceNew, const char* code, const char* day, pal::HWND parent,
                                           int x, int y, int width, int height) = 0;    // 28
    virtual void SetCurrentMemo(const char* code, const char* day) = 0;                 // 29
    virtual void GetMemosByCode(std::string code, std::vector<MemoRecord>* out) = 0;    // 30
    virtual void GetMemosByDate(std::string day, std::vector<MemoRecord>* out) = 0;     // 31
    virtual void SearchMemos(const char* text, std::vector<MemoRecord>* out) = 0;       // 32
    virtual void GetMemoGroupsByCode(std::vector<MemoGroup>* out) = 0;                  // 33
    virtual void GetMemosByMonth(std::string month, std::vector<MemoRecord>* out) = 0;  // 34
    virtual void SetCurrentDate(const char* day) = 0;                                   // 35
    virtual int GetLatestMemo(std::uint64_t sel, const char* code, std::string* text,
                              std::string* day) = 0;  // 36
    virtual int SetMemoOfDate(std::uint64_t sel, const char* code, const char* day,
                              std::string text) = 0;  // 37
    virtual int GetMonthMemoDays(const char* day, const char* count, std::vector<MemoRecord>* out,
                                 std::map<std::string, std::string>* counts) = 0;  // 38
    virtual int GetStoredValueA() = 0;                                             // 39
    virtual int SetStoredValueA(int value) = 0;                                    // 40
    virtual int GetCloudFlag() = 0;                                                // 41
    virtual void SetStoredValueB(int value) = 0;                                   // 42
    virtual int IsCloudBusy() = 0;                                                 // 43
    virtual int RunCloudOperation() = 0;                                           // 44
    virtual int RequestServerMemos(std::string key) = 0;                           // 45
    virtual int IsCloudBusy2() = 0;                                                // 46, as 43
    virtual void* GetCloudWindow() = 0;                                            // 47
    virtual void ReservedStringSlot(std::string text) = 0;                         // 48
    virtual int ReturnOne() = 0;                                                   // 49
    virtual int ChangeMemoDateConfirm(std::uint64_t kind, const char* code, const char* newDay,
                                      const char* oldDay, std::string* text, pal::HWND hwnd,
                                      const char* widgetCode, const char* prefix) = 0;  // 50
    virtual int GetUndatedFlag() = 0;                                                   // 51
    virtual int SetUndatedFlag(int value) = 0;                                          // 52
    virtual void EnsureMemoFolders() = 0;                                               // 53
    virtual void GetMemosByCodeInRange(std::string code, const char* first, const char* last,
                                       std::vector<MemoRecord>* out) = 0;  // 54
    virtual int GetLatestMemo2(std::uint64_t sel, const char* code, std::string* text,
                               std::string* day) = 0;  // 55, as 36
    virtual int AddMemoIfNew(pal::HWND hwnd, const char* code, const char* prefix, const char* day,
                             const char* text, std::uint64_t kind) = 0;  // 56
    virtual int DeleteMemoOfDate(pal::HWND hwnd, const char* code, const char* day,
                                 std::uint64_t kind) = 0;  // 57
    virtual int StoreMemoOfDate(pal::HWND hwnd, const char* code, const char* day, const char* text,
                                std::uint64_t kind) = 0;  // 58
    virtual ~ICexMemoMgr() = default;                     // 59
};

// The process-wide memo manager, made on the first call; never null.
QB_EXPORT ICexMemoMgr* zelGetMemoMgr();
