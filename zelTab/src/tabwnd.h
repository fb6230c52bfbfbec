#pragma once

// The tab screen: an MDI screen window that the screen manager creates through
// Get_Instance_ZelTab and drives through IZelTab. It owns one tab container that fills its
// client area; towards its cells it is the host (ITrWnd) and the cells' context (ICellSink). It
// keeps the screen's symbol and hands every change to the linked cells, counts outstanding host
// requests under one wait cursor, and keeps the selected tab and the window size in
// "zelTab.ini" of the user folder.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cell.h"
#include "pwctl/pwctl.h"
#include "zelTab/zeltab.h"
#include "zelcore/zelcore.h"

class CExtendWnd;

inline constexpr int kTabScreenDefaultWindowId = 1110;
inline constexpr int kTabContainerId = 1102;

class CTabWnd : public pwctl::QTrWndEx,
                public pwctl::CQBWaitCursor,
                public ITrWnd,
                public IZelTab,
                public ICellSink,
                public zelcore::CZelScreen,
                public zelcore::IZelUnknown,
                public zelcore::IZelEventGlobalCode {
public:
    CTabWnd();
    ~CTabWnd() override;

    // Appends the default tabs of a tab-set mode to the tab list and records the mode.
    void ApplyDefaultTabs(int mode);
    void ApplyFontSize(int step);
    void RecalcLayout();

    // IZelTab
    using pal::CWnd::Create;
    pal::BOOL Create(int mode, int x, int y, int cx, int cy, pal::HWND parent, int screen,
                     int window_id) override;
    void OnSize(int cx, int cy) override;
    void Destroy() override;
    void SetCode(std::string code) override;
    void SetFontSize(int step) override { ApplyFontSize(step); }
    void ShowCell(int id, pal::BOOL activate) override;
    ICellCommon* GetCell(int id, pal::CWnd* parent, void* context) override;
    void UnlinkCell(ICellCommon* cell, int op) override;
    using pal::CWnd::SetWindowPos;
    void SetWindowPos(int x, int y, int cx, int cy, pal::UINT flags) override;
    pal::HWND GetSafeHwnd() override { return m_hWnd; }
    void OnGlobalCodeChange(const void* record, int kind) override;
    void RecalcSize() override;
    void SelectTab(int index) override;

    // ICellSink
    void BeginRequest(int request) override;
    void EndRequest(int request) override;
    bool IsRequestPending(int request) override { return requests_.contains(request); }
    int ShowMessage(const char* text) override;
    // The current block of the cell, from the cell of the screen that keeps it; 0 when none does.
    pal::BOOL QueryEnabled(void* buffer, int cell) override;
    void NotifyAllCells(int code) override;
    void SetSymbol(const char* code) override;

    // ITrWnd
    void BeginWaitCursor(int a, int b) override { QBeginWaitCursor(a, b); }
    void EndWaitCursor() override { QEndWaitCursor(); }
    pal::BOOL IsCustomerUser() override { return customer_; }
    pal::CWnd* GetWnd() override { return this; }
    ICellSink* GetCellSink() override { return this; }
    const char* GetSymbol() override { return symbol_.c_str(); }
    const char* GetIniPath() override { return ini_path_.c_str(); }
    pal::CFont* GetFont() override { return font_; }
    pal::CFont* GetNormalFont() override { return normal_font_; }
    pal::CFont* GetBoldFont() override { return bold_font_; }
    pal::IFont* GetOleFont() override { return ole_font_; }
    int GetSizeStep() override { return size_step_; }
    int GetItemHeight() override { return item_height_; }
    const char* GetSectionName() override { return section_.c_str(); }
    void SetTabState(int what, int value) override;
    int GetTabIndex(int what) override;
    int GetSymbolTabFlag() override { return symbol_tab_; }
    void SelectTabByScreen(int screen, std::string params) override;
    void LinkCell(ICellCommon* cell) override;
    void AddNotifyCell(ICellCommon* cell) override;
    void RemoveNotifyCell(ICellCommon* cell) override { notify_.erase(cell); }
    void ForgetCell(ICellCommon* cell) override;
    const char* GetUserKey() override { return user_key_.c_str(); }
    void Resize(int mode) override;
    int GetWideMode() override { return wide_mode_; }
    int GetScreenNumber() override { return screen_number_; }
    int GetExtraValue() override { return 0; }
    void Reserved(int) override {}
    void OpenOrderMenu(int a, int b, long price) override;
    int GetLinkValue() override { return 0; }
    void IgnoreText(std::string) override {}
    void OnGlobalCode(void* data, int kind) override;

    // IZelScreen
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    pal::BOOL StartScreen(pal::HWND parent, int screen, pal::DWORD flag, int x, int y, int cx,
                          int cy) override;
    pal::HWND GetHwnd() override { return m_hWnd; }
    int OnFrameNotify8(int) override { return 1; }
    int OnFrameNotify9(int) override { return 1; }
    int OnFrameNotify10(int) override { return 1; }
    int OnFrameNotify11(int, int, int) override { return 1; }

    // IZelUnknown
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;

    // IZelEventGlobalCode
    void GlobalCodeNotifyOn() override {}
    void GlobalCodeNotifyOff() override {}

    // Ours, for tests.
    CExtendWnd* GetContainer() const { return container_.get(); }
    const std::vector<int>& GetTabIds() const { return tabs_; }
    int GetOutstandingRequests() const { return outstanding_; }
    int GetTabSetMode() const { return mode_; }
    pal::SIZE GetBasicSize() const { return pal::SIZE{basic_width_, basic_height_}; }
    bool IsLinked(ICellCommon* cell) const { return linked_.contains(cell); }
    bool IsNotified(ICellCommon* cell) const { return notify_.contains(cell); }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void CloseSteps();
    // Deletes the object once its window has gone: at once, or, when a handler of the window or
    // of a window under it is running (a cell's menu or message box, a cell's own handler), when
    // the window's destroy, put off until that handler returns, has run.
    void EndObject();
    // The screen's number, mode and tabs into the framework log.
    void TraceTabs();
    void LoadTabLayout();
    void SaveTabLayout();
    std::string TabIndexKey();
    void OnSizeSmaller();
    void OnSizeLarger();
    void OnLinkCommand(int which);
    void ReleaseOleFont();

    int refs_ = 1;
    pal::DWORD start_flag_ = 0;
    pal::BOOL customer_ = pal::FALSE;
    std::string symbol_;
    std::string stored_symbol_;
    std::string ini_path_;
    std::string section_;
    int basic_width_ = 0;
    int basic_height_ = 0;
    pal::CFont* font_ = nullptr;
    pal::CFont* normal_font_ = nullptr;
    pal::CFont* bold_font_ = nullptr;
    pal::IFont* ole_font_ = nullptr;
    int symbol_tab_ = 1;
    int wide_mode_ = 0;
    int outstanding_ = 0;
    int tab_index_ = 0;
    std::vector<int> tabs_;
    int second_tab_ = 0;
    std::map<int, int> requests_;
    std::set<ICellCommon*> linked_;
    std::set<ICellCommon*> notify_;
    std::set<ICellCommon*> hosted_;  // every cell that joined a set and has not ended yet
    std::unique_ptr<CExtendWnd> container_;
    int window_id_ = kTabScreenDefaultWindowId;
    int size_step_ = 12;
    int item_height_ = 0;
    int extra_width_ = 0;
    int screen_number_ = 0;
    int mode_ = 0;
    pal::HWND parent_ = 0;
    bool closed_ = false;
    bool delete_when_gone_ = false;
    // Global code 23 (the user) as it was when the window was made: the screens clear the global
    // codes on their link steps, so the code may be empty or another user's by the close.
    std::string user_key_;
};
