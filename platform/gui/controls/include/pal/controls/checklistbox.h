#pragma once

// CCheckListBox: a list box whose rows each carry a check box in front of their text. The list
// draws its rows itself (it is owner-drawn and answers its own reflected WM_DRAWITEM). With
// the check style BS_AUTOCHECKBOX (the default) a click on a row's box, or Space on the
// selected row, toggles its check and tells the owner CLBN_CHKCHANGE through WM_COMMAND; the
// click selects the row first, so the owner reads the changed row as the current selection.
// With BS_CHECKBOX the user's toggles only notify; the program sets the checks.

#include <vector>

#include "pal/controls/listbox.h"
#include "qb/export.h"

namespace pal {

inline constexpr UINT CLBN_CHKCHANGE = 40;

class QB_EXPORT CCheckListBox : public CListBox {
public:
    CCheckListBox() = default;
    ~CCheckListBox() override;
    using CListBox::Create;
    // A child list; LBS_OWNERDRAWFIXED and LBS_HASSTRINGS are added to `style`.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetCheckStyle(UINT style) { check_style_ = style; }
    UINT GetCheckStyle() const { return check_style_; }
    // 0 unchecked, 1 checked; -1 for a row that does not exist.
    int GetCheck(int index) const;
    void SetCheck(int index, int check);
    // The box of a row in client coordinates (empty for a row that does not exist).
    RECT CheckRect(int index) const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;

private:
    void Toggle(int index);
    void DrawRow(const DRAWITEMSTRUCT& dis);

    UINT check_style_ = 0x0003;  // BS_AUTOCHECKBOX
    std::vector<int> checks_;    // one per row
};

}  // namespace pal
