#pragma once

// The tab screens: the interfaces through which the screen manager drives a tab screen
// (IZelTab), through which cells reach their tab screen (ITrWnd, ICellSink), and the code record
// that cells and the tab screen hand to each other and to the frame (CodeEditItem).
//
// The library's only export is Get_Instance_ZelTab; the screen manager finds it by name in the
// loaded library. Interfaces have no virtual destructor where the caller never deletes through
// them; the slot order of each is fixed.

#include <string>

#include "pal/types.h"
#include "qb/export.h"
#include "zelTab/codeitem.h"
#include "zodori.h"

namespace pal {
class CWnd;
class CFont;
class IFont;
}  // namespace pal

class ICellCommon;

// The tab screen's interface to the screen manager.
class IZelTab {
public:
    // Tab-set modes 0..4 carry a default tab list; 5 starts without tabs (ShowCell adds them).
    virtual pal::BOOL Create(int mode, int x, int y, int cx, int cy, pal::HWND parent, int screen,
                             int window_id) = 0;                                   // 0
    virtual void OnSize(int cx, int cy) = 0;                                       // 1
    virtual void Destroy() = 0;                                                    // 2
    virtual void SetCode(std::string code) = 0;                                    // 3
    virtual void SetFontSize(int step) = 0;                                        // 4
    virtual void ShowCell(int id, pal::BOOL activate) = 0;                         // 5
    virtual ICellCommon* GetCell(int id, pal::CWnd* parent, void* context) = 0;    // 6
    virtual void UnlinkCell(ICellCommon* cell, int op) = 0;                        // 7
    virtual void SetWindowPos(int x, int y, int cx, int cy, pal::UINT flags) = 0;  // 8
    virtual pal::HWND GetSafeHwnd() = 0;                                           // 9
    virtual void OnGlobalCodeChange(const void* record, int kind) = 0;             // 10
    virtual void RecalcSize() = 0;                                                 // 11
    virtual void SelectTab(int index) = 0;                                         // 12

protected:
    ~IZelTab() = default;
};

// The tab screen's request counting and services for its cells (the cells' context).
class ICellSink {
public:
    virtual ~ICellSink() = default;                              // 0
    virtual void BeginRequest(int request) = 0;                  // 1
    virtual void EndRequest(int request) = 0;                    // 2
    virtual bool IsRequestPending(int request) = 0;              // 3
    virtual int ShowMessage(const char* text) = 0;               // 4
    virtual pal::BOOL QueryEnabled(void* buffer, int cell) = 0;  // 5
    virtual void NotifyAllCells(int code) = 0;                   // 6
    virtual void SetSymbol(const char* code) = 0;                // 7
};

// The tab screen as its cells' host.
class ITrWnd : public IMDIChild {
public:
    // slots 0-2: IMDIChild (destructor, BeginWaitCursor(a, b), EndWaitCursor)
    virtual pal::BOOL IsCustomerUser() = 0;                              // 3
    virtual pal::CWnd* GetWnd() = 0;                                     // 4
    virtual ICellSink* GetCellSink() = 0;                                // 5
    virtual const char* GetSymbol() = 0;                                 // 6
    virtual const char* GetIniPath() = 0;                                // 7
    virtual pal::CFont* GetFont() = 0;                                   // 8
    virtual pal::CFont* GetNormalFont() = 0;                             // 9
    virtual pal::CFont* GetBoldFont() = 0;                               // 10
    virtual pal::IFont* GetOleFont() = 0;                                // 11
    virtual int GetSizeStep() = 0;                                       // 12
    virtual int GetItemHeight() = 0;                                     // 13
    virtual const char* GetSectionName() = 0;                            // 14
    virtual void SetTabState(int what, int value) = 0;                   // 15
    virtual int GetTabIndex(int what) = 0;                               // 16
    virtual int GetSymbolTabFlag() = 0;                                  // 17
    virtual void SelectTabByScreen(int screen, std::string params) = 0;  // 18
    virtual void LinkCell(ICellCommon* cell) = 0;                        // 19
    virtual void AddNotifyCell(ICellCommon* cell) = 0;                   // 20
    virtual void RemoveNotifyCell(ICellCommon* cell) = 0;                // 21
    virtual void Resize(int mode) = 0;                                   // 22
    virtual int GetWideMode() = 0;                                       // 23
    virtual int GetScreenNumber() = 0;                                   // 24
    virtual int GetExtraValue() = 0;                                     // 25
    virtual void Reserved(int value) = 0;                                // 26
    virtual void OpenOrderMenu(int a, int b, long price) = 0;            // 27
    virtual int GetLinkValue() = 0;                                      // 28
    virtual void IgnoreText(std::string text) = 0;                       // 29
    virtual void OnGlobalCode(void* data, int kind) = 0;                 // 30
    // A cell that ends takes itself out of every set of its host, so that a cell made by the
    // factory and ended before its tab screen leaves no dangling entry there.
    virtual void ForgetCell(ICellCommon* cell) { static_cast<void>(cell); }
    // The user key (zoDori global code 23) as the tab screen read it when its window was made; the
    // screens' link steps clear the global codes later on. Null from a host that keeps none.
    virtual const char* GetUserKey() { return nullptr; }
};

// The library's entry point: a new tab screen, owned by the caller, who ends it with
// IZelTab::Destroy; null when it cannot be made.
using GetInstanceZelTabFn = IZelTab* (*)();
inline constexpr const char* kGetInstanceZelTabExport = "Get_Instance_ZelTab";
QB_EXPORT_C IZelTab* Get_Instance_ZelTab();
