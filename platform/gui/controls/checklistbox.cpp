// The check list box: per-row checks kept beside the rows, their boxes drawn and toggled.

#include "pal/controls/checklistbox.h"

#include <algorithm>

#include "pal/controls/button.h"
#include "pal/dc.h"
#include "pal/keys.h"

namespace pal {
namespace {
constexpr int kBoxSize = 13;
// Used as the gap on both sides of the box and as the extra width that still counts as a hit in
// OnLButtonDown.
constexpr int kBoxMargin = 2;
}  // namespace

CCheckListBox::~CCheckListBox() = default;

BOOL CCheckListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The owner-draw style makes each row arrive as WM_DRAWITEM, which OnChildNotify turns into
    // DrawRow. The list must also keep the strings, because DrawRow reads the label back with
    // GetText.
    if (!CListBox::Create(style | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, rect, parent, id)) return FALSE;
    // Rows at least as high as their box.
    if (GetItemHeight(0) < kBoxSize + 2) SetItemHeight(0, kBoxSize + 2);
    return TRUE;
}

int CCheckListBox::GetCheck(int index) const {
    // An index without a row gives -1, which stays distinct from unchecked (0) and checked (1).
    if (index < 0 || index >= static_cast<int>(checks_.size())) return -1;
    return checks_[static_cast<std::size_t>(index)];
}

void CCheckListBox::SetCheck(int index, int check) {
    if (index < 0 || index >= static_cast<int>(checks_.size())) return;
    // Any nonzero value is stored as 1. The owner gets no notice from here; only Toggle sends one.
    checks_[static_cast<std::size_t>(index)] = check != 0 ? 1 : 0;
    RECT rc{};
    if (IsWindow() && GetItemRect(index, &rc) != LB_ERR) InvalidateRect(&rc, TRUE);
}

RECT CCheckListBox::CheckRect(int index) const {
    RECT item{};
    if (index < 0 || index >= static_cast<int>(checks_.size()) || GetItemRect(index, &item) == LB_ERR)
        return RECT{};
    // A row 21 high puts the box 4 below its top. In a row lower than the box, the offset is held
    // at 0 so that the box does not start above the row.
    const int top = item.top + std::max(0, (item.bottom - item.top - kBoxSize) / 2);
    return RECT{item.left + kBoxMargin, top, item.left + kBoxMargin + kBoxSize, top + kBoxSize};
}

LRESULT CCheckListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base list goes first because its result tells where the row really went, or that the
    // change failed.
    const LRESULT result = CListBox::DefWindowProc(message, wParam, lParam);
    // The checks follow the rows.
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
            // Error results are negative and add nothing. With checks {1, 0} and a new row at 1,
            // the checks become {1, 0, 0}: the new row is unchecked and the old row 1 moves to 2
            // with its check. A result equal to the size appends.
            if (result >= 0 && result <= static_cast<LRESULT>(checks_.size()))
                checks_.insert(checks_.begin() + result, 0);
            break;
        case LB_DELETESTRING:
            if (result != LB_ERR && wParam < checks_.size())
                checks_.erase(checks_.begin() + static_cast<std::ptrdiff_t>(wParam));
            break;
        case LB_RESETCONTENT:
            checks_.clear();
            break;
        default:
            break;
    }
    return result;
}

BOOL CCheckListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_DRAWITEM) {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Takes only drawing requests for this list's own window; others go on to the base class.
        if (dis != nullptr && dis->hwndItem == m_hWnd) {
            DrawRow(*dis);
            if (result != nullptr) *result = TRUE;
            return TRUE;
        }
    }
    return CListBox::OnChildNotify(message, wParam, lParam, result);
}

void CCheckListBox::DrawRow(const DRAWITEMSTRUCT& dis) {
    CDC* dc = CDC::FromHandle(dis.hDC);
    if (dc == nullptr) return;
    const int index = static_cast<int>(dis.itemID);
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    const bool enabled = (dis.itemState & ODS_DISABLED) == 0;
    RECT item = dis.rcItem;
    dc->FillSolidRect(&item, GetSysColor(COLOR_WINDOW));
    RECT box = CheckRect(index);
    dc->DrawFrameControl(
        &box, DFC_BUTTON,
        DFCS_BUTTONCHECK | (GetCheck(index) == 1 ? DFCS_CHECKED : 0) | (enabled ? 0 : DFCS_INACTIVE));
    RECT text = item;
    // With the row starting at 0, the box covers 2 to 15 and the highlight starts at 17, so the
    // box keeps the plain window background even in a selected row. The label itself starts at 19.
    text.left = box.right + kBoxMargin;
    if (selected) dc->FillSolidRect(&text, GetSysColor(COLOR_HIGHLIGHT));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                 : selected ? COLOR_HIGHLIGHTTEXT
                                            : COLOR_WINDOWTEXT));
    text.left += 2;
    const std::string label = GetText(index);
    // DT_NOPREFIX draws an ampersand in a label as it is instead of underlining the next letter.
    dc->DrawText(label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CCheckListBox::Toggle(int index) {
    if (index < 0 || index >= static_cast<int>(checks_.size())) return;
    // Only the automatic style flips the check here, before the notice, so the owner reads the new
    // value. With any other style the owner gets the notice and the check stays unchanged.
    if (check_style_ == BS_AUTOCHECKBOX) SetCheck(index, GetCheck(index) == 1 ? 0 : 1);
    if (CWnd* owner = NoticeTarget())
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE), m_hWnd);
}

void CCheckListBox::OnLButtonDown(UINT flags, CPoint point) {
    const int at = ItemFromPoint(point);
    // Runs for hits on the box too, so a click there also gets the list's ordinary handling before
    // the check toggles.
    CListBox::OnLButtonDown(flags, point);
    if (at < 0 || !IsWindowEnabled()) return;
    // The box and the margin around it toggle; the text only selects.
    RECT box = CheckRect(at);
    if (point.x >= box.left - kBoxMargin && point.x < box.right + kBoxMargin) Toggle(at);
}

void CCheckListBox::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_SPACE) {
        // With no row selected the index is negative, and Toggle's range check ignores it. The
        // space key is not passed on to the base list.
        Toggle(GetCurSel());
        return;
    }
    CListBox::OnKeyDown(ch, repeat, flags);
}

}  // namespace pal
