/*
 * Declares the abstract interface through which another library fills, searches and reads the
 * combo box. Content is addressed by row and column; some methods that take no column, such as
 * GetLBText and SelectString, stand beside counterparts that do, GetItemText and SelectItem. The
 * creator comes first, then the window is made, and the release through the unknown comes last.
 */
#pragma once

// The skinned combo box as other libraries take it: zelCreateComboBox makes one (count 1, no
// window yet); the caller creates its window through GetWnd (style 0x56210253 makes a drop-down
// list) and gives it back through its unknown. CB_GETCURSEL, CB_SETCURSEL and CB_GETLBTEXT work
// on the window; a choice reaches the parent as WM_USER+2001 event 116.

#include <string>

#include "pal/wnd.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// These two equal the Win32 styles CBS_DROPDOWN and CBS_DROPDOWNLIST, which sit in the low two
// bits of a combo box's window style: 0x56210253 & 3 is 3, a drop-down list.
inline constexpr int CCBT_DROPDOWN = 2;
inline constexpr int CCBT_DROPDOWNLIST = 3;

class IComboBoxEx {
public:
    // Brings in the members common to the control interfaces, among them the GetWnd needed to make
    // the window. It stands first, so what it declares comes ahead of the control's own methods.
    ZELCONTROL_INTERFACE_HEAD;
    virtual pal::BOOL GetDroppedState() = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetLimitText(int limit) = 0;
    virtual int GetLimitText() = 0;
    virtual void SetDataVerifyFlag(int flag) = 0;
    virtual int GetDataVerifyFlag() = 0;
    virtual int GetDroppedListRowsCount() = 0;
    virtual void SetDroppedListRowsCount(int rows) = 0;
    // Calls bind by table slot: a method inserted just above this one would take its slot, and
    // callers built earlier would reach the new method instead of SetColumnCount.
    virtual pal::BOOL SetColumnCount(int count) = 0;
    virtual int GetColumnCount() = 0;
    virtual void SetColumnAlignFlags(int column, int align) = 0;
    virtual void SetColumnChars(int column, int width) = 0;
    virtual void SetColumnHidden(int column, int hidden) = 0;
    virtual void SetItemText(int row, int column, const char* text) = 0;
    virtual void GetItemTextAlias(int row, int column, std::string& out) = 0;
    virtual void ResetContent() = 0;
    virtual int AddItem(const char* text) = 0;
    virtual int InsertItem(int index, const char* text) = 0;
    virtual int SelectItem(int start, int column, const char* text) = 0;
    virtual int SelectString(int start, const char* text) = 0;
    virtual int FindItemAfter(int start, int column, const char* text, pal::BOOL flag) = 0;
    virtual int FindStringAfter(int start, const char* text, pal::BOOL flag) = 0;
    virtual int FindItem(int start, int column, const char* text, pal::BOOL flag) = 0;
    virtual int FindStringExact(int start, const char* text, pal::BOOL flag) = 0;
    virtual void GetItemText(int row, int column, std::string& out) = 0;
    virtual void GetLBText(int row, std::string& out) = 0;
    virtual int GetItemTextLength(int row, int column) = 0;
    virtual int GetLBTextLen(int row) = 0;
    virtual void SetItemsText(const char* text) = 0;
    // Returned by value, so the caller owns its copy and later changes to the items do not alter
    // it. As with the other std::string results, both libraries must agree on the string layout
    // and the heap.
    virtual std::string GetItemsText() = 0;
    virtual void SetText(const char* text) = 0;
    virtual std::string GetEditText() = 0;
    virtual std::string GetText() = 0;
    virtual void SetEditMaskedText(const char* mask) = 0;
    virtual std::string GetEditMaskString() = 0;
    virtual void SetAutoFitWidth(int on) = 0;
    virtual void SetCodeTableKey(const char* key) = 0;
    virtual std::string GetCodeTableKey() = 0;
    virtual void SetDisplayColumn(int column) = 0;
    virtual int GetDisplayColumn() = 0;
    virtual void SetTextIncludePrompt(pal::BOOL on) = 0;
    virtual pal::BOOL GetTextIncludePrompt() = 0;
    virtual int GetShownIndex() = 0;
    virtual void SetTableFieldIndex(int index) = 0;
    virtual int GetTableFieldIndex() = 0;
    virtual void SetEditLeastText(int least) = 0;
    virtual int GetEditLeastText() = 0;
    virtual void SetCueText(const char* text) = 0;
    virtual void SortItems(int column, int mode) = 0;
    virtual void SetImeMode(int mode) = 0;
    virtual int GetImeMode() = 0;
    virtual void SetFixedColors(int fixed) = 0;
    virtual void SetColorSet(int set) = 0;
    virtual void SetFitToMask(int on) = 0;
    virtual void SetNotifyWindow(pal::CWnd* wnd) = 0;

protected:
    // Keeps outside code from destroying the control with `delete`; its lifetime is governed by
    // the reference count that the creator starts at 1.
    ~IComboBoxEx() = default;
};

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::IComboBoxEx* zelCreateComboBox();
