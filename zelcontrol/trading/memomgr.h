#pragma once

// CCexMemoMgr: the memo store (memo map, indexes by code, day and month, "PimMemo3.mno" and its
// older and backup files) and the memo service around it. zelGetMemoMgr makes the one object of
// the process; tests make their own with their folder and server stand-in.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "memomgr_iface.h"
#include "zeldata/memosource.h"

namespace pal {
class CWnd;
}

namespace zelcontrol::trading {

// What the memo service asks of the server copy of memos (zeldata's watch-list manager).
struct MemoServer {
    std::function<void(const std::string& code, const std::string& day, const std::string& text)> upload;
    std::function<void(const std::string& code, const std::string& day)> remove;
    std::function<int()> cloudFlag;
    std::function<void(pal::LPARAM code)> notify1676;
    std::function<int(const std::string& key)> requestCheck;
    std::function<int()> isBusy;
    std::function<int()> runOperation;
    std::function<void*()> cloudWindow;
    // Registers (or, with null, removes) the memo service as the owner of the memo texts.
    std::function<void(zeldata::IMemoSource* source)> registerSource;
};

MemoServer DefaultMemoServer();

class CCexMemoMgr final : public ICexMemoMgr, public zeldata::IMemoSource {
public:
    explicit CCexMemoMgr(MemoServer server);
    ~CCexMemoMgr() override;
    CCexMemoMgr(const CCexMemoMgr&) = delete;
    CCexMemoMgr& operator=(const CCexMemoMgr&) = delete;

    // Ends the service while the application lives: the widgets and the window close and the
    // server copy forgets the service.
    void End();

    // ---- ICexMemoMgr ----
    int SetMemo(std::uint64_t sel, const char* code, const std::string* text) override;
    int DeleteMemo(std::uint64_t sel, const char* code) override;
    bool IsMemoStoreEmpty(std::uint64_t sel) override;
    int LoadMemoFile(std::uint64_t sel) override;
    int SaveMemoFile(std::uint64_t sel) override;
    int ClearMemos(std::uint64_t sel) override;
    int GetMemo(std::uint64_t sel, const char* code, std::string* text) override;
    int RegisterWindow(pal::HWND window) override;
    int UnregisterWindow(pal::HWND window) override;
    pal::HWND OpenMemoWidget(int forceNew, const char* code, pal::HWND parent, int x, int y, int width,
                             int height) override;
    int RemoveWidget(CCexMemoWidget* widget) override;
    int SetWidgetRect(CCexMemoWidget* widget, int x, int y, int width, int height) override;
    int ShowMemoMgrWnd(int x, int y, int width, int height) override;
    int CloseMemoMgrWnd(int saveWidgetInfo, int reserved) override;
    int GetMemoList(std::uint64_t sel, std::vector<MemoRecord>* out) override;
    int ShowAllWidgets(int nCmdShow) override;
    void CloseAllWidgets() override;
    int ChangeWidgetCode(const char* oldCode, const char* newCode, pal::HWND widget) override;
    int BackupMemoFile(std::uint64_t sel) override;
    int GetWidgetCount() override { return static_cast<int>(m_widgets.size()); }
    int SetWidgetInfo(const char* code, pal::HWND widget, std::uint8_t alpha, int colorindex) override;
    pal::HWND OpenMemoWidgetFromInfo(MemoWidgetInfo info, int forceNew) override;
    void SetDefaultWidgetInfo(MemoWidgetInfo info) override { m_defaultWidget = std::move(info); }
    MemoWidgetInfo* GetDefaultWidgetInfo() override { return &m_defaultWidget; }
    int DeleteMemoConfirm(std::uint64_t sel, const char* code, const char* prefix, pal::HWND hwnd) override;
    int ModifyMemoConfirm(std::uint64_t kind, const char* code, const char* day, std::string* text,
                          pal::HWND hwnd, const char* widgetCode, const char* prefix,
                          int noQuestion) override;
    void SetConfirmFlags(int skipDelete, int skipModify) override;
    void GetConfirmFlags(int* skipDelete, int* skipModify) override;
    pal::HWND OpenMemoWidgetOfDate(int forceNew, const char* code, const char* day, pal::HWND parent, int x,
                                   int y, int width, int height) override;
    void SetCurrentMemo(const char* code, const char* day) override;
    void GetMemosByCode(std::string code, std::vector<MemoRecord>* out) override;
    void GetMemosByDate(std::string day, std::vector<MemoRecord>* out) override;
    void SearchMemos(const char* text, std::vector<MemoRecord>* out) override;
    void GetMemoGroupsByCode(std::vector<MemoGroup>* out) override;
    void GetMemosByMonth(std::string month, std::vector<MemoRecord>* out) override;
    void SetCurrentDate(const char* day) override;
    int GetLatestMemo(std::uint64_t sel, const char* code, std::string* text, std::string* day) override;
    int SetMemoOfDate(std::uint64_t sel, const char* code, const char* day, std::string text) override;
    int GetMonthMemoDays(const char* day, const char* count, std::vector<MemoRecord>* out,
                         std::map<std::string, std::string>* counts) override;
    int GetStoredValueA() override { return m_storedA; }
    int SetStoredValueA(int value) override { return m_storedA = value; }
    int GetCloudFlag() override;
    void SetStoredValueB(int value) override { m_storedB = value; }
    int IsCloudBusy() override;
    int RunCloudOperation() override;
    int RequestServerMemos(std::string key) override;
    int IsCloudBusy2() override { return IsCloudBusy(); }
    void* GetCloudWindow() override;
    void ReservedStringSlot(std::string) override {}
    int ReturnOne() override { return 1; }
    int ChangeMemoDateConfirm(std::uint64_t kind, const char* code, const char* newDay, const char* oldDay,
                              std::string* text, pal::HWND hwnd, const char* widgetCode,
                              const char* prefix) override;
    int GetUndatedFlag() override { return m_undated; }
    int SetUndatedFlag(int value) override { return m_undated = value; }
    void EnsureMemoFolders() override;
    void GetMemosByCodeInRange(std::string code, const char* first, const char* last,
                               std::vector<MemoRecord>* out) override;
    int GetLatestMemo2(std::uint64_t sel, const char* code, std::string* text, std::string* day) override {
        return GetLatestMemo(sel, code, text, day);
    }
    int AddMemoIfNew(pal::HWND hwnd, const char* code, const char* prefix, const char* day, const char* text,
                     std::uint64_t kind) override;
    int DeleteMemoOfDate(pal::HWND hwnd, const char* code, const char* day, std::uint64_t kind) override;
    int StoreMemoOfDate(pal::HWND hwnd, const char* code, const char* day, const char* text,
                        std::uint64_t kind) override;

    // ---- zeldata::IMemoSource ----
    void GetMemos(std::vector<zeldata::MemoText>& out) override;
    void ApplyServerMemos(const std::vector<zeldata::MemoText>& put,
                          const std::vector<zeldata::MemoText>& removed, bool replaceAll) override;

    int MemoCount() const { return static_cast<int>(m_memos.size()); }
    const std::string& CurrentCode() const { return m_currentCode; }
    const std::string& CurrentDate() const { return m_currentDate; }
    const std::vector<MemoWidgetInfo>& Widgets() const { return m_widgets; }
    // Writes "MemoWidget.ini" (the default record and every widget record).
    void WriteWidgetFile();
    // The manager window the registry owns (the service closes and deletes it).
    void SetManagerWindow(pal::CWnd* window) { m_managerWnd = window; }
    pal::CWnd* ManagerWindow() const { return m_managerWnd; }

private:
    void PutMemo(const std::string& code, const std::string& day, const std::string& text);
    void RemoveMemo(const std::string& code, const std::string& day);
    int LookupCodeName(const std::string& code, std::string& name) const;
    int ModifyMemo(std::uint64_t kind, const std::string& code, const std::string& day, pal::HWND sender,
                   const std::string& widgetCode, const std::string& text);
    void StoreOrRemove(const std::string& code, const std::string& day, const std::string& text, bool upload);
    void NotifyAll(const std::string& code, const std::string& day);
    void NotifyOthers(pal::HWND sender, const std::string& code, const std::string& day);
    int Ask(const std::string& question, const char* caption, const char* checkText, pal::HWND hwnd,
            int& skip);
    std::string FilePath(const char* name) const;
    // False when the file could not be read, or is damaged and could not be kept aside (nothing
    // of it is then taken). `setAside`: it was damaged and is kept aside; its whole memos are taken.
    bool ReadMemo3(const std::string& path, bool& setAside);
    // The store is there but could not be read: it is not saved over, and the user is told.
    void TellUnreadable(const std::string& path, const char* reason);
    void ConvertMemo2(const std::string& path);
    // The record of the first widget of the code (and of the day, when one is given), or null.
    MemoWidgetInfo* FindWidget(const std::string& code, const std::string* day);
    bool FocusOpenWidget(const std::string& code, const std::string* day, pal::HWND* found);
    bool AtWidgetLimit(pal::HWND parent);
    void PlaceNewWidget(int& x, int& y, int width, int height, pal::HWND reference) const;
    MemoWidgetInfo NewWidgetRecord(int x, int y, int width, int height) const;
    pal::HWND AddWidget(MemoWidgetInfo record, const std::string* day);
    void EndWidget(CCexMemoWidget* widget);

    MemoServer m_server;
    std::map<std::string, MemoRecord> m_memos;
    std::map<std::string, MemoGroup> m_byCode, m_byDay, m_byMonth;
    int m_loaded = 0;
    // The store file is there but could not be read: it is not saved over until a load reads it.
    bool m_unreadable = false;
    // The last save could not write the store: the memos wait in memory for the next one.
    bool m_unsaved = false;
    int m_undated = 0;
    std::string m_currentCode;
    std::string m_currentDate;
    std::vector<pal::HWND> m_windows;
    int m_skipDelete = 0;
    int m_skipModify = 0;
    int m_storedA = 0;
    int m_storedB = 0;
    std::string m_defaultKey;
    MemoWidgetInfo m_defaultWidget;
    std::vector<MemoWidgetInfo> m_widgets;
    pal::CWnd* m_managerWnd = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    static constexpr std::size_t kMaxWidgets = 30;
    bool m_ended = false;
};

}  // namespace zelcontrol::trading
