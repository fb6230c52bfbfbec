/*
 * Declares the interface callers program against and the control that implements it over an
 * owner-drawn button. The items live in one list, and RecalcLayout marks those that do not fit
 * with a width of 0; painting, pointer handling and keyboard focus read that mark. Messages arrive
 * in WindowProc, which updates flags on the items and on the separate more button record, and a
 * click is then resolved from those flags. Changes to the list have to be followed by a new
 * layout, which the adding and removing methods do themselves.
 */
#pragma once

// The group button (type 525): one owner-drawn button that shows a row of text, icon and
// separator items, separate or joined into one bar. Items that do not fit are cut and listed by
// the drop-down window of the more button. A pressed item reaches the parent as event 111 with
// the item's id.

#include <list>
#include <memory>
#include <string>

#include "grpbtn.h"
#include "pal/controls/button.h"
#include "zelcontrol/zelcontrol.h"

namespace zelcontrol {

// Ids are chosen by the caller and are not checked for duplicates. Texts come in two forms, and
// the control sends the std::string form through c_str(), so such a text ends at its first zero
// byte.
class IGroupButton {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual void SetItemText(int id, const char* text) = 0;
    virtual void GetItemText(int id, std::string& out) = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetItemIcon(int id, int icon) = 0;
    virtual int GetItemIcon(int id) = 0;
    virtual pal::BOOL AddItem(int id, const std::string& text) = 0;
    virtual pal::BOOL AddItem(int id, const char* text) = 0;
    virtual pal::BOOL AddIconItem(int id, int icon) = 0;
    virtual void SetItemTooltip(int id, const std::string& text) = 0;
    virtual void SetItemTooltip(int id, const char* text) = 0;
    virtual pal::BOOL SetItemCheckable(int id, pal::BOOL checkable) = 0;
    virtual pal::BOOL SetItemChecked(int id, pal::BOOL checked) = 0;
    virtual int GetItemChecked(int id) = 0;
    virtual pal::BOOL RemoveItem(int id) = 0;
    virtual void RemoveAllItems() = 0;
    virtual pal::BOOL AddSeparator() = 0;
    virtual pal::BOOL EnableItem(int id, pal::BOOL enable) = 0;
    virtual void SetItemGap(int gap) = 0;
    virtual void SetJoinedStyle(pal::BOOL joined) = 0;
    virtual void SetItemsText(const std::string& text) = 0;
    virtual std::string GetItemsText() = 0;

protected:
    // Protected, so the control cannot be deleted through this interface pointer.
    ~IGroupButton() = default;
};

// Id of the more button's record. That record is not in the item list, so FindItem does not return
// it.
inline constexpr int kGroupButtonMoreId = 32000;

}  // namespace zelcontrol

class QB_EXPORT CGroupButton : public CTrackCtrl<pal::CButton>,
                               public zelcontrol::IZelUnknownImpl<CGroupButton>,
                               public zelcontrol::IGroupButton {
public:
    CGroupButton();
    ~CGroupButton() override;
    // The cast matters: with several base classes the interface part has an address of its own,
    // and a void pointer could not be adjusted later.
    void* MainInterface() { return static_cast<zelcontrol::IGroupButton*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CGroupButton)

    void SetItemText(int id, const std::string& text) override { SetItemText(id, text.c_str()); }
    void SetItemText(int id, const char* text) override;
    void GetItemText(int id, std::string& out) override;
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetItemIcon(int id, int icon) override;
    int GetItemIcon(int id) override;
    pal::BOOL AddItem(int id, const std::string& text) override { return AddItem(id, text.c_str()); }
    pal::BOOL AddItem(int id, const char* text) override;
    pal::BOOL AddIconItem(int id, int icon) override;
    void SetItemTooltip(int id, const std::string& text) override { SetItemTooltip(id, text.c_str()); }
    void SetItemTooltip(int id, const char* text) override;
    pal::BOOL SetItemCheckable(int id, pal::BOOL checkable) override;
    pal::BOOL SetItemChecked(int id, pal::BOOL checked) override;
    int GetItemChecked(int id) override;
    pal::BOOL RemoveItem(int id) override;
    void RemoveAllItems() override;
    pal::BOOL AddSeparator() override;
    pal::BOOL EnableItem(int id, pal::BOOL enable) override;
    void SetItemGap(int gap) override;
    void SetJoinedStyle(pal::BOOL joined) override;
    void SetItemsText(const std::string& text) override;
    std::string GetItemsText() override { return m_strItemsText; }

    using pal::CWnd::Create;
    // Creates the button window (BS_OWNERDRAW is added).
    pal::BOOL Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);

    CGrpBtnItem* FindItem(int id);
    // Read-only view of the list, cut items and separators included, in row order.
    const std::list<std::unique_ptr<CGrpBtnItem>>& Items() const { return m_items; }
    const CGrpBtnItem& MoreButton() const { return m_more; }
    pal::BOOL IsCut() const { return m_bCut; }
    int ItemGap() const { return m_nGap; }
    const std::string& CurrentTooltip() const { return m_strTip; }
    CGrpBtnToolTip& ToolTip() { return m_tip; }
    void RecalcLayout();
    int GetItemTextWidth(const std::string& text);
    // action is 0 for a move, 1 for a press, 2 for a release and 3 for clearing the hot marks; x
    // and y are client coordinates.
    void UpdateMouseState(int action, int x, int y);
    // The point (-1, -1) lies outside each cell, so the call takes the "not inside" branch for the
    // items it reaches.
    void ResetMouseState() { UpdateMouseState(3, -1, -1); }

    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnMouseEnter(int, int) override {}
    void OnMouseLeave() override { ResetMouseState(); }

private:
    void Redraw();
    void AddItemRecord(int id, const char* text, int icon);
    void ClearItems() { m_items.clear(); }
    void SetItems();
    int IconWidth() const;
    int RecordWidth(CGrpBtnItem& item);
    bool MoveItemFocus(int start, bool backward);
    bool TakeFocusAt(CGrpBtnItem& item);
    void FocusOnArrival(bool backward);
    void ClearFocus();
    void OnClicked();
    void ShowMoreWindow();
    void CloseMoreWindow();
    void OnSetFocusMessage();

    pal::CFont m_font;
    PimColor m_crBack;
    // Pixels between two items; 0 while the joined style is on.
    int m_nGap = 2;
    // The list owns the records through pointers, so a record keeps its address while others are
    // added or removed.
    std::list<std::unique_ptr<CGrpBtnItem>> m_items;
    pal::BOOL m_bControlFocused = pal::FALSE;
    // Set by a press and used up by the next WM_SETFOCUS.
    pal::BOOL m_bFocusByMouse = pal::FALSE;
    // True when the last layout had to cut at least one record.
    pal::BOOL m_bCut = pal::FALSE;
    pal::BOOL m_bJoined = pal::FALSE;
    pal::BOOL m_bTooltipsUsed = pal::FALSE;
    // State of the more button, kept in an item record so that it shares the flags and the state
    // rules of the items.
    CGrpBtnItem m_more;
    std::string m_strTip;
    CGrpBtnToolTip m_tip;
    // -1 means that icon cells are as wide as the control is high.
    int m_nIconWidth = -1;
    // The text last given to SetItemsText. Adding or removing single items does not change it, so
    // it need not match the row.
    std::string m_strItemsText;
    // Tells OnClicked that the click came from Enter or Space, so the pointer need not be over the
    // item.
    bool m_bKeyPress = false;
    bool m_bMoreOpen = false;
    // The drop window while it is open: owned by the screen, it is closed when the button goes.
    QPointer<CGrpBtnSelectWnd> m_pMoreWnd;
};

QB_EXPORT_C zelcontrol::IGroupButton* zelCreateGroupButton();
