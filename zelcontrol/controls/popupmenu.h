#pragma once

// The process-wide context menu of screens, grids and memo windows (zelGetGlobalPopupMenu):
// callers add their own commands and ready-made groups (clipboard, export, watch list, memo,
// screenshots) and the linked screens of the clicked screen, show it, and get the chosen
// command id back. Some commands the menu carries out itself (opening a linked screen, the
// watch-list dialog, screenshots and the delayed print), some it also sends to the owner.
//
// Linked screens come from the program folder: "System/CommonMenuInfo.ini" (the groups and
// screens of every context menu, filtered by what the user may see), "System/Syslink.INI"
// (per-screen system lists and the multi-code screens) and the user's "USER/<screen>.ltf"; the
// trading part reads them for the menu (SetDefaultLinkScreenProvider).

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "menu.h"
#include "pal/controls/menu.h"
#include "pal/timer.h"
#include "pal/wnd.h"
#include "zelcontrol/popupmenu.h"
#include "zelcontrol/zelcontrol.h"

struct ScreenMenuEntry;

namespace zelcontrol {

class QB_EXPORT CPopupMenuEx final : public IGlobalPopupMenu {
public:
    CPopupMenuEx();
    virtual ~CPopupMenuEx();
    CPopupMenuEx(const CPopupMenuEx&) = delete;
    CPopupMenuEx& operator=(const CPopupMenuEx&) = delete;

    int ResetTarget() override;
    // The one-shot switch set without a show (a show stores it too): an owner that clears its
    // records shows nothing and leaves the Esc closing of screens as it is.
    void SetOneShot(int one_shot) { m_bOneShot = one_shot; }
    int OnMenuCommand(int id) override;
    int AddClipboardItems(int group, int parent) override;
    int Reserved(int, int, int) override { return 1; }
    int AddCommandItem(int id, const char* text, int parent, int checked) override;
    int AddPopupItem(int id, const char* text, int parent) override;
    int AddSeparator(int parent) override;
    int TrackPopup(int x, int y, pal::CWnd* owner, int unused, int one_shot) override;
    int AddStandardItems(int group, int parent, const char* text2) override;
    int EndCommand(int id) override;
    int SetItemCheck(int id, int checked) override;
    int RemoveItem(int id) override;
    CMenuEx* BuildMenu() override;
    int AppendPendingItems(pal::CMenu* menu) override;
    bool HasItem(int id) override { return m_items.count(id) != 0; }
    int GetItemCount() override { return static_cast<int>(m_list.size()); }
    pal::BOOL IsMultiCodeScreen(int screen) override;
    void GetLinkScreens(int screen, std::vector<int>& user, std::vector<int>& system) override;
    int TrackPopupEx(int x, int y, pal::CWnd* owner, int, int, int one_shot) override {
        return TrackPopup(x, y, owner, 0, one_shot);
    }
    int SetTargetInfo(pal::HWND target, int screen, std::string code, int code_link, int screenshot_items,
                      int export_items) override;
    int AddTargetItems(int group, int parent, const char* text2, pal::HWND target) override;

    // The records in the order they were added (for tests and callers that look).
    const std::deque<std::unique_ptr<PopupItemRecord>>& Records() const { return m_list; }
    bool IsPrintPending() const { return m_printTimer.IsActive(); }
    // Opens the stock memo of a code: (mode, code, owner window, x, y, width, height), the
    // memo manager's OpenMemoWidget. Null: the default opener (SetDefaultStockMemoOpener) opens
    // it; tests give their own.
    using StockMemoOpener = std::function<pal::HWND(int, const char*, pal::HWND, int, int, int, int)>;
    void SetStockMemoOpener(StockMemoOpener opener) { m_openStockMemo = std::move(opener); }

    // The number text of a screen in the link files ("%0*d", 4, 5 or 6 digits).
    static std::string ScreenNumberText(int screen);
    // Whether the user may see a screen menu entry (level 0 to 6, grade character, server
    // character 'T' on a development server).
    static bool IsEntryVisible(const ScreenMenuEntry& entry, int level, char grade, char server);

private:
    PopupItemRecord* AddRecord(int kind, int id, int parent, const char* text, const char* text2, int checked,
                               pal::HWND target);
    void AddStandard(int kind, int id, int parent, const char* text2);
    std::unique_ptr<CMenuEx> NewMenu();
    void FillMenu(CMenuEx* menu, int parent, bool checks);
    CMenuEx* MakeMenu(bool checks);
    bool RunCommand(int id, pal::HWND window);
    void OpenLinkScreen(const PopupItemRecord& record, pal::HWND window);
    void BuildLinkScreenItems(pal::HWND target, int screen, const std::string& code);
    void StartDelayedPrint(pal::HWND screen);
    void OnPrintTimer();
    void PrintPendingScreen();

    std::map<int, PopupItemRecord*> m_items;
    std::deque<std::unique_ptr<PopupItemRecord>> m_list;
    std::deque<std::unique_ptr<CMenuEx>> m_menus;
    // Cleared when the object ends: a menu running inside TrackPopup learns of it there (the
    // object is a member of a control whose screen may free it while the menu is open).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_nTracking = 0;  // TrackPopup calls whose menu is open
    std::set<long> m_multiCode;
    int m_bOneShot = 1;
    pal::HWND m_hPrintWnd = 0;
    int m_bCodeLink = 0;
    // The delayed print's second, on the user-interface thread where the facility and the
    // windows live.
    pal::Timer m_printTimer;
    StockMemoOpener m_openStockMemo;
};

// The stock-memo opener of every menu without one of its own: the memo manager installs its
// OpenMemoWidget when the library loads; without one the command opens nothing.
void SetDefaultStockMemoOpener(CPopupMenuEx::StockMemoOpener opener);
QB_EXPORT bool HasDefaultStockMemoOpener();

// One line of a screen's linked screens in its context menu: a screen and its title, or a
// separator between two groups.
struct LinkScreenItem {
    bool separator = false;
    int screen = 0;
    std::string title;
};

// The linked screens of the context menus: the trading part installs the process's provider
// (the link files of the program folder, the user's view of the screen menu, the screen opener)
// when the library loads; without one no screen has linked screens and none opens.
struct LinkScreenProvider {
    // The linked screens of a screen in menu order, the screen itself left out; `with_code`: the
    // list of a menu about a code.
    std::function<std::vector<LinkScreenItem>(int screen, bool with_code)> items;
    // Opens a linked screen for `window`, making `code` the global code first unless it is empty.
    std::function<void(int screen, const char* code, pal::HWND window)> open;
    // The user's and the system's linked screens of a screen (GetLinkScreens).
    std::function<void(int screen, std::vector<int>& user, std::vector<int>& system)> lists;
    // The screens that take several codes (IsMultiCodeScreen).
    std::function<std::vector<long>()> multi_code_screens;
};
void SetDefaultLinkScreenProvider(LinkScreenProvider provider);
QB_EXPORT bool HasDefaultLinkScreenProvider();

// Makes the office programs' classes known when an office program is installed (true when they
// are): the trading part installs it when the library loads, so that the export group's test of
// the spreadsheet's class holds from the first menu of a user on.
void SetOfficeRegistrar(std::function<bool()> registrar);

}  // namespace zelcontrol
