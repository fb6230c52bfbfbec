/*
 * Defines the command ids and the abstract interface of one context menu shared by the whole
 * process. Callers add items, name a target window and show the menu through the same object, so
 * items and target are shared state rather than private to a caller. Items are addressed by
 * integer id when they are checked, removed or looked up.
 */
#pragma once

// The process-wide context menu (zelGetGlobalPopupMenu): its command ids and the interface
// through which screens and cells fill, show and reset it.

#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {
class CMenu;
class CWnd;
}  // namespace pal

// Declared outside zelcontrol on purpose of lookup: inside the namespace the name would mean a
// different class, and BuildMenu's return type would no longer match.
class CMenuEx;

namespace zelcontrol {

// Standard command ids.
inline constexpr int kCmdCopy = 30101;
inline constexpr int kCmdPaste = 30102;
inline constexpr int kCmdUndoList = 30103;
inline constexpr int kCmdExportExcel = 30104;
inline constexpr int kCmdExportText = 30105;
inline constexpr int kCmdExportHtml = 30106;
inline constexpr int kCmdSaveExcel = 30107;
inline constexpr int kCmdSaveText = 30108;
inline constexpr int kCmdSaveHtml = 30109;
inline constexpr int kCmdPrint = 30110;
inline constexpr int kCmdAddWatch = 30111;
inline constexpr int kCmdMiniQuote = 30112;
inline constexpr int kCmdToolbarGroup = 30113;
inline constexpr int kCmdSaveScreenshot = 30114;
inline constexpr int kCmdStockMemo = 30115;
// Ids from here on exceed 32767, so they need an int or an unsigned 16-bit value; 43000 in a
// signed 16-bit one reads as -22536. The target ids are no fixed offset from the standard ones:
// kCmdSaveExcel is 30107, but kCmdTargetSaveExcel is 40105, not 40107.
inline constexpr int kCmdTargetWatch = 40101;
inline constexpr int kCmdPrintScreenshot = 40102;
inline constexpr int kCmdTargetSaveScreenshot = 40103;
inline constexpr int kCmdTargetExportExcel = 40104;
inline constexpr int kCmdTargetSaveExcel = 40105;
inline constexpr int kCmdTargetSaveText = 40106;
inline constexpr int kCmdLinkScreenBase = 43000;

class IGlobalPopupMenu {
public:
    virtual int ResetTarget() = 0;
    virtual int OnMenuCommand(int id) = 0;
    virtual int AddClipboardItems(int group, int parent) = 0;
    // Keeps its slot in the virtual table; removing it would shift every later method for callers
    // built against this order.
    virtual int Reserved(int a, int b, int c) = 0;
    virtual int AddCommandItem(int id, const char* text, int parent, int checked) = 0;
    virtual int AddPopupItem(int id, const char* text, int parent) = 0;
    virtual int AddSeparator(int parent) = 0;
    virtual int TrackPopup(int x, int y, pal::CWnd* owner, int unused, int one_shot) = 0;
    virtual int AddStandardItems(int group, int parent, const char* text2) = 0;
    virtual int EndCommand(int id) = 0;
    virtual int SetItemCheck(int id, int checked) = 0;
    virtual int RemoveItem(int id) = 0;
    virtual CMenuEx* BuildMenu() = 0;
    virtual int AppendPendingItems(pal::CMenu* menu) = 0;
    virtual bool HasItem(int id) = 0;
    virtual int GetItemCount() = 0;
    virtual pal::BOOL IsMultiCodeScreen(int screen) = 0;
    virtual void GetLinkScreens(int screen, std::vector<int>& user, std::vector<int>& system) = 0;
    virtual int TrackPopupEx(int x, int y, pal::CWnd* owner, int unused1, int unused2, int one_shot) = 0;
    // The code is passed by value, so the caller's string need not outlive the call.
    virtual int SetTargetInfo(pal::HWND target, int screen, std::string code, int code_link,
                              int screenshot_items, int export_items) = 0;
    virtual int AddTargetItems(int group, int parent, const char* text2, pal::HWND target) = 0;

protected:
    ~IGlobalPopupMenu() = default;
};

}  // namespace zelcontrol

// The process-wide menu; never released by callers.
QB_EXPORT_C zelcontrol::IGlobalPopupMenu* zelGetGlobalPopupMenu();
