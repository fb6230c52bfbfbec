/*
 * Declares an interface of pure virtual setters and getters, a record for one item, and the window
 * class that implements the interface and owns the records. Callers hold the interface pointer
 * handed out by MainInterface and address items by a zero-based index, whose range Valid defines.
 * Selected, pressed, hot and disabled state sits in the item records, while colours, fonts, layout
 * and look flags are fields of the control that its items share. Input arrives through
 * PreTranslateMessage, WindowProc and the mouse enter and leave overrides, and drawing is split
 * between a classic and a button routine.
 */
#pragma once

// The radio button group (type 504): one window holding a group of items named by a list text
// ("A;B;C"), side by side or stacked, in the classic look (round marks) or as a strip of joined
// buttons. A click or an arrow key changes the selection and tells the parent (122, lParam the
// item's index); a title group (zelCreateTitleCtrl) never takes the focus.

#include <memory>
#include <string>
#include <vector>

#include "pal/wnd.h"
#include "tooltip.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

inline constexpr int CE_RADIO_SELECT = 122;

class IRadioButtonEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetItemCount(int count) = 0;
    virtual int GetItemCount() = 0;
    virtual void SetVertical(int on) = 0;
    virtual int GetVertical() = 0;
    virtual void SetCellAutoWidth(int on) = 0;
    virtual int GetCellAutoWidth() = 0;
    virtual void SetCurSel(int index) = 0;
    virtual int GetCurSel() = 0;
    virtual void SetItemText(int index, const char* text) = 0;
    virtual std::string GetItemText(int index) = 0;
    virtual void SetItemTooltip(int index, const char* text) = 0;
    virtual void SetItemDisabled(int index, int disabled) = 0;
    virtual void SetItemTextColor(int index, PimColor color) = 0;
    virtual PimColor GetItemTextColor(int index) = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetBorderColor(PimColor color) = 0;
    virtual PimColor GetBorderColor() = 0;
    virtual void SetBorderStyle(int style) = 0;
    virtual int GetBorderStyle() = 0;
    virtual void SetTextAlign(int align) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetItems(const char* text) = 0;
    virtual void SetBoldSelected(int on) = 0;
    virtual void SetTitleMode(int on) = 0;
    virtual void SetButtonLook(int on) = 0;
    virtual void SetLookStyle(int style) = 0;
    virtual void SetKeepColors(int on) = 0;
    virtual void SetColorSet(int colorset) = 0;
    virtual void SetShowFocus(int on) = 0;

protected:
    // Protected and not virtual, so code holding only the interface pointer cannot delete the
    // control through it.
    ~IRadioButtonEx() = default;
};

// State of one item. The control has no index field for the selection, only the selected flag
// here, so a change of selection has to clear the old item's flag as well as set the new one's.
struct RadioItem {
    std::string text;
    std::string tooltip;
    int selected = 0;
    int pressed = 0;
    int hot = 0;
    int disabled = 0;
    PimColor text_color;
    // Declared because text_color gets no initial value above; the flags already start at 0.
    RadioItem();
};

}  // namespace zelcontrol

class QB_EXPORT CRadioEx : public CTrackCtrl<pal::CWnd>,
                           public zelcontrol::IZelUnknownImpl<CRadioEx>,
                           public zelcontrol::IRadioButtonEx {
public:
    CRadioEx();
    ~CRadioEx() override;
    // The cast matters: with several base classes the interface part may lie at another address
    // than the object, and a void pointer loses the type. Whoever receives it must cast it back to
    // IRadioButtonEx and to nothing else.
    void* MainInterface() { return static_cast<zelcontrol::IRadioButtonEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CRadioEx)

    void SetItemCount(int count) override;
    int GetItemCount() override { return m_nItemCount; }
    void SetVertical(int on) override;
    int GetVertical() override { return m_bVertical; }
    void SetCellAutoWidth(int on) override;
    int GetCellAutoWidth() override { return m_bCellAutoWidth; }
    void SetCurSel(int index) override;
    int GetCurSel() override;
    void SetItemText(int index, const char* text) override;
    std::string GetItemText(int index) override;
    void SetItemTooltip(int index, const char* text) override;
    void SetItemDisabled(int index, int disabled) override;
    void SetItemTextColor(int index, PimColor color) override;
    PimColor GetItemTextColor(int index) override;
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crFore; }
    void SetBorderColor(PimColor color) override;
    PimColor GetBorderColor() override { return m_crBorder; }
    void SetBorderStyle(int style) override;
    int GetBorderStyle() override { return m_nBorderStyle; }
    void SetTextAlign(int align) override;
    int GetTextAlign() override { return m_nTextAlign; }
    void SetItems(const char* text) override;
    void SetBoldSelected(int on) override;
    // Stores the flag and asks for no repaint, as do SetButtonLook, SetKeepColors and
    // SetShowFocus.
    void SetTitleMode(int on) override { m_bTitleMode = on; }
    void SetButtonLook(int on) override { m_bButtonLook = on; }
    void SetLookStyle(int style) override;
    void SetKeepColors(int on) override { m_bKeepColors = on; }
    void SetColorSet(int colorset) override;
    void SetShowFocus(int on) override { m_bShowFocus = on; }

    // Sends the selection notice (122) to the parent.
    virtual pal::LRESULT SendCtrlEvent(int index);
    // The cell of an item for hit testing, in client coordinates.
    pal::RECT HitCell(int index);

    void OnMouseEnter(int x, int y) override;
    void OnMouseLeave() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    enum class Action { kDown, kUp, kMove };
    // Range check against the item vector, not against m_nItemCount: with three items 0 to 2 pass,
    // while -1 and 3 fail. An empty group has no valid index.
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_items.size()); }
    void Redraw();
    void InvalidateAll();
    int HitTest(Action action, pal::POINT p);
    int ItemWidth(int index);
    void SelectFrom(int index, int step);
    void Paint(pal::CDC* dc);
    void PaintClassic(pal::CDC* dc);
    void PaintButtons(pal::CDC* dc);

    // The three colours have no default here, so the constructor has to set them before the first
    // paint.
    PimColor m_crBack;
    PimColor m_crFore;
    PimColor m_crBorder;
    // What GetItemCount reports. It is kept apart from the size of m_items, so code that changes
    // one must keep the other in step.
    int m_nItemCount = 0;
    int m_bVertical = 0;
    int m_bCellAutoWidth = 0;
    // Owns the items. Since each is allocated on its own, a pointer to an item stays good when the
    // vector grows, but not once that item is removed.
    std::vector<std::unique_ptr<zelcontrol::RadioItem>> m_items;
    pal::HFONT m_hFont;
    pal::HFONT m_hBoldFont;
    int m_nBorderStyle = 1;
    int m_nTextAlign = 0;
    int m_bBoldSelected = 0;
    int m_bShowFocus = 0;
    int m_bHasFocus = 0;
    std::string m_strItems;
    int m_bTitleMode = 0;
    int m_bButtonLook = 0;
    int m_bHasTooltips = 0;
    int m_nLookStyle = 1;
    int m_nTheme = 2;
    int m_bKeepColors = 0;
    int m_nColorSet = 0;
};
