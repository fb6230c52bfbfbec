// The code editor's history popup and its list.

#include "codehistorydlg.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "../controls/menu.h"
#include "datafile.h"
#include "pal/dc.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/codehistorymgr.h"
#include "zeldrawing/color.h"
#include "zodori.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

constexpr int kHistoryListId = 6008;
// These two words are the pin state itself, stored as text in the item's third field. Sorting and
// menu choice compare against them, so changing the spelling here changes which records count as
// pinned.
constexpr const char* kPinned = "Static";
constexpr const char* kUnpinned = "NonStatic";

// Turns a null borrowed pointer into an empty string, so the result can go straight to strcmp. The
// pointer belongs to the item or its lender and lasts only as long as that text.
const char* PinText(const CexCodeItem& item) {
    if (item.borrowed == 1) return item.thirdPtr != nullptr ? item.thirdPtr : "";
    return item.thirdText.c_str();
}

// For a borrowing item only the pointer is stored, so the text must outlive the item. MoveRecord
// passes the two constants above, which live for the whole program.
void SetPinText(CexCodeItem& item, const char* pin) {
    if (item.borrowed == 1)
        item.thirdPtr = pin;
    else
        item.thirdText = pin;
}

// A logical font's height may be negative (character height) or positive (cell height), hence the
// absolute value: -12 gives 12. A null font or a failed query gives 0, which callers accept as a
// height.
int FontHeight(pal::HFONT font) {
    pal::LOGFONT lf{};
    if (font == nullptr || pal::GetObject(font, sizeof lf, &lf) == 0) return 0;
    return std::abs(static_cast<int>(lf.lfHeight));
}

}  // namespace

// ---- the list ------------------------------------------------------------------------------

CCexHistoryListCtrl::CCexHistoryListCtrl() = default;

// The window goes while this class is still whole, because once the base destructor runs, virtual
// calls no longer reach the overrides here.
CCexHistoryListCtrl::~CCexHistoryListCtrl() {
    if (IsWindow()) DestroyWindow();
}

int CCexHistoryListCtrl::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CListCtrl::OnCreate(cs) == -1) return -1;
    SetExtendedStyle(0x30);
    pal::LVCOLUMN col;
    col.mask = pal::LVCF_TEXT | pal::LVCF_WIDTH;
    // pszText wants a writable buffer, so the translated title is copied into a local that lives
    // past InsertColumn.
    std::string title = EXLC("Symbol History");
    col.pszText = title.data();
    col.cx = 100;
    InsertColumn(0, &col);
    // The header is hidden but the column is still needed: its width sets how wide rows are
    // painted and how wide ShowList makes the popup.
    ModifyStyle(0, pal::LVS_NOCOLUMNHEADER);
    return 0;
}

// Ten pixels are added to the font height, so a 12 pixel font gives rows of 22. With no font set
// the row is 10 high.
void CCexHistoryListCtrl::MeasureItem(pal::LPMEASUREITEMSTRUCT mis) {
    mis->itemHeight = static_cast<UINT>(FontHeight(font) + 10);
}

void CCexHistoryListCtrl::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    // The control can ask for a row before the records are attached or after the vector has
    // shrunk, so the index is checked before use.
    if (items == nullptr || dis->itemID >= items->size()) return;
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    const CexCodeItem& item = (*items)[dis->itemID];
    pal::HFONT rowFont = font;
    // Bold needs three things: an item that owns its texts, the pinned word in any letter case,
    // and a bold font. Otherwise the row keeps the regular font.
    if (item.borrowed == 0 && strcasecmp(PinText(item), kPinned) == 0 && boldFont != nullptr)
        rowFont = boldFont;
    // Grows to cover each row but never shrinks, so after a deletion entries past the end of items
    // are left from earlier paints.
    if (drawnFonts.size() < items->size()) drawnFonts.resize(items->size());
    drawnFonts[dis->itemID] = rowFont;
    pal::CFont* old = rowFont != nullptr ? dc->SelectObject(pal::CFont::FromHandle(rowFont)) : nullptr;
    const bool selected =
        (GetItemState(static_cast<int>(dis->itemID), pal::LVIS_SELECTED) & pal::LVIS_SELECTED) != 0;
    const UINT set = static_cast<UINT>(colorSet);
    const pal::COLORREF back = selected ? zelGetColor2(10, set) : zelGetColor2(4, set);
    const pal::COLORREF text = selected ? zelGetColor2(11, set) : zelGetColor2(2, set);
    // The background is filled only as wide as column 0. What lies to the right of the rows is
    // painted in OnEraseBkgnd.
    RECT cell = dis->rcItem;
    cell.right = cell.left + GetColumnWidth(0);
    dc->FillSolidRect(&cell, back);
    dc->SetBkMode(pal::TRANSPARENT);
    dc->SetTextColor(text);
    RECT textRc{cell.left + 3, cell.top + 1, cell.right, cell.bottom};
    dc->DrawText(item.GetCode(), &textRc, 0x8A24);
    if (dis->itemID + 1 == items->size())
        dc->FillSolidRect(dis->rcItem.left, dis->rcItem.bottom - 1, dis->rcItem.right - dis->rcItem.left, 1,
                          zelGetColor2(4, set));
    // The previous font is selected back, since a font must not stay selected in a device context
    // that others use or when it is deleted.
    if (old != nullptr) dc->SelectObject(old);
}

// Fills just the strips below the last row and to the right of the rows, since DrawItem paints
// each row's own background. An empty list has no row to measure from and is left to the base
// class.
BOOL CCexHistoryListCtrl::OnEraseBkgnd(pal::CDC* dc) {
    if (GetItemCount() == 0) return pal::CListCtrl::OnEraseBkgnd(dc);
    RECT client;
    GetClientRect(&client);
    RECT last{};
    // Takes the row just past the last fully visible one, capped at the final row. With 30 rows,
    // top row 5 and 10 per page this is row 15; with 8 rows it is row 7.
    const int lastRow = std::min(GetItemCount() - 1, GetTopIndex() + GetCountPerPage());
    GetItemRect(lastRow, &last, 0);
    RECT below{client.left, last.bottom, client.right, client.bottom};
    if (below.bottom > below.top) dc->FillSolidRect(&below, zelGetColor2(17, static_cast<UINT>(colorSet)));
    RECT right{last.right, client.top, client.right, client.bottom};
    if (right.right > right.left) dc->FillSolidRect(&right, zelGetColor2(17, static_cast<UINT>(colorSet)));
    return pal::TRUE;
}

// Losing the focus closes the popup as a cancel. The visibility test matters when the popup hides
// itself after a pick: the focus loss that follows must not turn the pick into a cancel.
void CCexHistoryListCtrl::OnKillFocus(pal::CWnd* new_focus) {
    pal::CListCtrl::OnKillFocus(new_focus);
    if (dialog != nullptr && dialog->IsWindow() && dialog->IsWindowVisible()) dialog->OnCancel();
}

// A dragged scroll thumb needs no turning into pixels here, nor a repaint after the scroll: the
// platform's list follows the thumb row by row and repaints what it scrolled.
LRESULT CCexHistoryListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Keeps the font for DrawItem and MeasureItem, and still passes the message on to the base.
    // The column goes back to 100 each time, so any other width must be set after the font.
    if (message == pal::WM_SETFONT) {
        font = reinterpret_cast<pal::HFONT>(wParam);
        SetColumnWidth(0, 100);
    }
    return pal::CListCtrl::WindowProc(message, wParam, lParam);
}

// ---- the popup -----------------------------------------------------------------------------

CCexHistoryDlg::CCexHistoryDlg() = default;

// Destroying the window runs OnDestroy, which already drops the list. The reset afterwards covers
// a popup whose window does not exist.
CCexHistoryDlg::~CCexHistoryDlg() {
    if (IsWindow()) DestroyWindow();
    list.reset();
}

// True only when the popup runs with vectored 0 and a settings path exists for its selection. The
// answer decides the size limits, the column width and whether sizes are written back on closing.
bool CCexHistoryDlg::RememberedSizes() const {
    char path[256] = {};
    return vectored == 0 &&
           GetCodeEditorIniPath((static_cast<std::uint64_t>(selHi) << 32) | selLo, path) != 0;
}

BOOL CCexHistoryDlg::Create(std::uint32_t sLo, std::uint32_t sHi, std::uint32_t eLo, std::uint32_t eHi,
                            pal::CWnd* ownerWnd) {
    selLo = sLo, selHi = sHi, extLo = eLo, extHi = eHi;
    owner = ownerWnd;
    const std::uint64_t sel = (static_cast<std::uint64_t>(sHi) << 32) | sLo;
    // Stays 1 when no settings path is found, so such a popup neither remembers sizes nor makes
    // its own fonts.
    vectored = 1;
    char path[256] = {};
    if (GetCodeEditorIniPath(sel, path)) vectored = ReadHistoryPopupVectored(sel);
    const char* cls = pal::AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    // A pop-up with a sizing frame and no caption (WS_POPUP | WS_THICKFRAME), a control parent.
    if (!CreateEx(0x10000u, cls, "", 0x80040000u, RECT{0, 0, 179, 190}, ownerWnd, 0)) return pal::FALSE;
    // With vectored 0 the popup makes its own 12 pixel fonts in weights 400 and 700. Otherwise the
    // regular font comes through WM_SETFONT and boldFont stays as it was, null by default, so
    // pinned rows are drawn in the regular font.
    if (vectored == 0) {
        m_regular.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 129, 0, 0, 0, 0, "Kib Text");
        m_bold.CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 129, 0, 0, 0, 0, "Kib Text");
        regularFont = static_cast<pal::HFONT>(m_regular.GetSafeHandle());
        boldFont = static_cast<pal::HFONT>(m_bold.GetSafeHandle());
    }
    return pal::TRUE;
}

// Rebuilds the rows so that row n is items[n]. Drawing, picking and the context menu all index
// items by row, so any change to items has to be followed by this call. Redraw is off meanwhile so
// that no half-filled list is painted.
void CCexHistoryDlg::Refill() {
    if (!list || !list->IsWindow()) return;
    list->SetRedraw(pal::FALSE);
    list->DeleteAllItems();
    for (size_t i = 0; i < items.size(); ++i) {
        list->InsertItem(static_cast<int>(i), items[i].GetCode());
    }
    list->SetRedraw(pal::TRUE);
    list->Invalidate();
}

// Shows the popup for a new set of records: creates the list on first use, fills it, works out
// size and place, then shows it and gives the list the focus. Later calls reuse the same list
// window.
void CCexHistoryDlg::ShowList(const std::vector<CexCodeItem>& records, int selIndex, pal::POINT topLeft) {
    if (!IsWindow()) return;
    items = records;
    if (!list) {
        list = std::make_unique<CCexHistoryListCtrl>();
        // If the list window cannot be made, the pointer is dropped again, and the code below
        // tests it before each use.
        if (!list->Create(0x5001140Du, RECT{0, 0, 0, 0}, this, kHistoryListId)) {
            list.reset();
        } else {
            // The list points at this member, not at the caller's vector, so assigning new records
            // on a later show needs no new link.
            list->items = &items;
            list->selLo = selLo, list->selHi = selHi, list->extLo = extLo, list->extHi = extHi;
            list->dialog = this;
            // No skinned scroll frame round the list: the frame takes the list in as a child of
            // its own clip window, so the list's notices (the click that picks, the right click,
            // the focus loss that closes the popup) would reach that window, not the popup, and
            // the frame passes none on. Until the frame does, the list keeps the platform's bars.
            list->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(regularFont), 1);
            list->boldFont = boldFont;
        }
    }
    // Set on every show, unlike the links above, so a colour set changed between shows takes
    // effect.
    if (list) list->colorSet = colorSet;
    Refill();
    RECT window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    const int clientW = client.right - client.left;
    // The width of both side frames together, window width less client width. It is taken as 0
    // while the client area has no width.
    const int nonClient = clientW > 0 ? (window.right - window.left) - clientW : 0;
    const int fontH = FontHeight(regularFont);
    // Width is column, 20 pixels and frame: a 100 pixel column with 8 pixels of frame gives 128.
    // Height follows the font: 12 pixels gives 12 * 15 + 104 = 284, and no font gives 190.
    m_nWidth = list ? list->GetColumnWidth(0) + 20 + nonClient : 179;
    m_nHeight = regularFont != nullptr ? fontH * 15 + 104 : 190;
    // The tracking limits of OnSize hold for the popup's own sizing as well: with remembered
    // sizes it is 179 wide from its first show on.
    const int W = RememberedSizes() ? 179 : m_nWidth;
    const int H = RememberedSizes() ? std::max(m_nHeight, 190) : m_nHeight;
    RECT rc{topLeft.x, topLeft.y, topLeft.x + W, topLeft.y + H};
    // The desktop's client area is the primary screen's rectangle, which on Windows starts at
    // (0, 0). A screen of this desktop need not start there: the platform's virtual-screen metrics
    // give the primary screen's rectangle where it stands, so its bottom is taken with its top.
    const int deskBottom =
        pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    // Flips the popup above its owner only when it would pass the bottom and fewer than 100 pixels
    // remain. With the bottom at 1080 and a height of 284, a top at 1000 leaves 80 and flips,
    // while a top at 900 leaves 180 and stays.
    if (rc.bottom > deskBottom && deskBottom - topLeft.y < 100 && owner != nullptr && owner->IsWindow()) {
        RECT ownerRc;
        owner->GetWindowRect(&ownerRc);
        rc.top = ownerRc.top - H;
        rc.bottom = ownerRc.top;
    }
    SetWindowPos(nullptr, rc.left, rc.top, W, H, pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
    // Comes after the width was worked out from the column and after WM_SETFONT, which would set
    // the column back to 100.
    if (RememberedSizes() && list) list->SetColumnWidth(0, 145);
    if (selIndex == -1) selIndex = 0;
    // Esc handling is switched off while the popup is open. If it was off already, that is
    // remembered, so that closing does not switch on something the popup did not switch off.
    escWasOff = 0;
    if (vdd_GetESCKeyEnable() == 0)
        escWasOff = 1;
    else
        vdd_SetESCKeyEnable(0);
    ShowWindow(pal::SW_SHOW);
    if (list) {
        // The client area is read again because the popup has been resized since the first
        // reading.
        GetClientRect(&client);
        list->MoveWindow(0, 0, client.right, client.bottom);
        list->ShowWindow(pal::SW_SHOW);
        // The popup depends on the list having the focus, since losing it is what closes the popup
        // when the user clicks elsewhere.
        list->SetFocus();
        // An index outside the rows, or an empty list, leaves nothing selected.
        if (selIndex >= 0 && selIndex < list->GetItemCount()) {
            list->SetItemState(selIndex, pal::LVIS_SELECTED | pal::LVIS_FOCUSED,
                               pal::LVIS_SELECTED | pal::LVIS_FOCUSED);
            list->EnsureVisible(selIndex, pal::FALSE);
        }
    }
}

// Stores the column width and the outer window size, frame included. Does nothing for a popup
// without remembered sizes.
void CCexHistoryDlg::SaveSizes() {
    if (!RememberedSizes() || !IsWindow()) return;
    RECT rc;
    GetWindowRect(&rc);
    WriteHistoryPopupSize((static_cast<std::uint64_t>(selHi) << 32) | selLo,
                          list ? list->GetColumnWidth(0) : 0, rc.right - rc.left, rc.bottom - rc.top);
}

void CCexHistoryDlg::OnOK() {
    if (list && list->IsWindow() && list->IsWindowVisible()) {
        SaveSizes();
        // Hiding comes before the pick is reported. The list's focus loss then finds the popup
        // invisible and does not call OnCancel, so the owner gets no closed message on top of the
        // picked one.
        ShowWindow(pal::SW_HIDE);
        const int mark = list->GetNextItem(-1, pal::LVNI_SELECTED);
        if (mark >= 0 && mark < static_cast<int>(items.size())) {
            // Code and name are pointers into the chosen record, not copies. They hold until items
            // is changed, so the owner must read them before the next ShowList. The message is
            // posted, so it is handled after all three values are set.
            chosenCode = items[static_cast<size_t>(mark)].GetCode();
            chosenName = items[static_cast<size_t>(mark)].GetName();
            chosenUserValue = items[static_cast<size_t>(mark)].itemMark;
            if (owner != nullptr && owner->IsWindow()) owner->PostMessage(WM_CEXPOPUP_PICKED, 0, 0);
        }
    }
    if (escWasOff == 0) vdd_SetESCKeyEnable(1);
}

// Closes without a pick. After the first call the window is hidden, so a repeated call neither
// posts a second message nor touches the Esc setting again.
void CCexHistoryDlg::OnCancel() {
    if (!IsWindowVisible()) return;  // closed already (the list losing the focus on hiding)
    SaveSizes();
    ShowWindow(pal::SW_HIDE);
    if (escWasOff == 0) vdd_SetESCKeyEnable(1);
    if (owner != nullptr && owner->IsWindow()) owner->PostMessage(WM_CEXPOPUP_CLOSED, 0, 0);
}

// Catches the keys before the focused list sees them. Esc and Tab cancel, Enter picks, and
// returning TRUE stops the message from being dispatched further.
BOOL CCexHistoryDlg::PreTranslateMessage(pal::MSG* msg) {
    if (msg->message == pal::WM_KEYDOWN &&
        (msg->hwnd == m_hWnd || IsChild(pal::CWnd::FromHandle(msg->hwnd)))) {
        if (msg->wParam == static_cast<WPARAM>(pal::VK_ESCAPE) ||
            msg->wParam == static_cast<WPARAM>(pal::VK_TAB)) {
            OnCancel();
            return pal::TRUE;
        }
        if (msg->wParam == static_cast<WPARAM>(pal::VK_RETURN)) {
            OnOK();
            return pal::TRUE;
        }
    }
    return pal::CWnd::PreTranslateMessage(msg);
}

void CCexHistoryDlg::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    // The tracking limits: a fixed width, a least height (179 by 190 with remembered sizes).
    RECT rc;
    GetWindowRect(&rc);
    const int fixedW = RememberedSizes() ? 179 : m_nWidth, minH = RememberedSizes() ? 190 : m_nHeight;
    // The limits apply only while visible, so ShowList can place the hidden window freely. With
    // remembered sizes, dragging to 250 by 150 is put back to 179 by 190.
    if (IsWindowVisible() && (rc.right - rc.left != fixedW || rc.bottom - rc.top < minH)) {
        SetWindowPos(nullptr, 0, 0, fixedW, std::max<int>(minH, rc.bottom - rc.top),
                     pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
        // The SetWindowPos above brings OnSize in again with the corrected size, and that inner
        // call fits the list, so this one must not use its outdated cx and cy.
        return;
    }
    if (list && list->IsWindow()) list->MoveWindow(0, 0, cx, cy);
}

// The left and top edges and three corners are reported as plain border, so they cannot be
// dragged. The right and bottom edges and the lower right corner still size, which keeps the
// popup's top left corner where ShowList put it.
LRESULT CCexHistoryDlg::OnNcHitTest(pal::CPoint screen_point) {
    const LRESULT hit = pal::CWnd::OnNcHitTest(screen_point);
    switch (hit) {
        case pal::HTLEFT:
        case pal::HTTOP:
        case pal::HTTOPLEFT:
        case pal::HTTOPRIGHT:
        case pal::HTBOTTOMLEFT:
            return pal::HTBORDER;
        default:
            return hit;
    }
}

void CCexHistoryDlg::OnDestroy() {
    if (list) {
        // The link is cut first, because destroying the list can take the focus from it, and its
        // focus handler would otherwise call OnCancel on a popup being destroyed.
        list->dialog = nullptr;
        if (list->IsWindow()) list->DestroyWindow();
        list.reset();
    }
    pal::CWnd::OnDestroy();
}

// Changes a record's pin word and moves it to just before the first unpinned record. With A pinned
// and B, C unpinned, pinning C gives A, C, B; unpinning A gives A, B, C, with A now leading the
// unpinned ones. If no record has both the code and the old word, nothing changes.
void CCexHistoryDlg::MoveRecord(const std::string& code, const char* fromPin, const char* toPin) {
    auto it = std::find_if(items.begin(), items.end(), [&](const CexCodeItem& item) {
        return code == item.GetCode() && std::strcmp(PinText(item), fromPin) == 0;
    });
    if (it == items.end()) return;
    // Copied before the erase, which invalidates the iterator and destroys the element.
    CexCodeItem record = *it;
    items.erase(it);
    SetPinText(record, toPin);
    auto before = std::find_if(items.begin(), items.end(), [](const CexCodeItem& item) {
        return std::strcmp(PinText(item), kUnpinned) == 0;
    });
    // If no unpinned record is left, the search ends at items.end() and the record is appended.
    items.insert(before, record);
}

void CCexHistoryDlg::RunMenu(int row) {
    if (row < 0 || row >= static_cast<int>(items.size())) return;
    // A copy, because the code is still needed after items has been changed below.
    const std::string code = items[static_cast<size_t>(row)].GetCode();
    const bool pinned = std::strcmp(PinText(items[static_cast<size_t>(row)]), kPinned) == 0;
    CMenuEx menu;
    menu.CreatePopupMenu();
    menu.AppendItem(EXLC("Delete This Symbol (History)"), 0, 1);
    menu.AppendItem(EXLC("Delete All (History)"), 0, 2);
    // Pinning is offered only for codes found in table 80000130, and only when one of the three
    // low selection bits is set.
    const bool stock = FindTableOfCode({80000130}, code.c_str()) == 80000130;
    if ((selLo & 7u) != 0 && stock) {
        menu.AppendSeparator(0);
        if (pinned)
            menu.AppendItem(EXLC("Unpin the Symbol"), 0, 3);
        else
            menu.AppendItem(EXLC("Pin the Symbol"), 0, 4);
    }
    pal::POINT at{0, 0};
    pal::GetCursorPos(&at);
    // With TPM_RETURNCMD the call returns the chosen id instead of sending a command. Dismissing
    // the menu gives 0, which falls to the default case.
    const UINT chosen = menu.TrackPopupMenu(pal::TPM_NONOTIFY | pal::TPM_RETURNCMD, at.x, at.y, this);
    menu.Destroy();
    // The menu runs its own message loop, during which the popup may have been destroyed, so
    // nothing of it is used before this test.
    if (!IsWindow()) return;
    ICexCodeHistoryMgr* history = zelGetCodeHistoryMgr();
    const std::uint64_t sel = (static_cast<std::uint64_t>(selHi) << 32) | selLo;
    switch (chosen) {
        case 1: {
            zelmng_NormalTrace(m_hWnd, 22, 306, EXLC("Delete This Symbol (History)"));
            history->RemoveCode(code.c_str(), -1);
            if (owner != nullptr && owner->IsWindow()) owner->PostMessage(WM_CEXPOPUP_HISTORYCHANGED, 0, 0);
            // The popup shows its own copy of the records, so the row has to be removed here as
            // well as from the history.
            auto it = std::find_if(items.begin(), items.end(),
                                   [&](const CexCodeItem& i) { return code == i.GetCode(); });
            if (it != items.end()) items.erase(it);
            Refill();
            break;
        }
        case 2:
            if (pal::MessageBox(m_hWnd, EXLC("Are you sure you want to delete the entire history?"), nullptr,
                                pal::MB_OKCANCEL) == pal::IDOK) {
                zelmng_NormalTrace(m_hWnd, 22, 307, EXLC("Delete All (History)"));
                history->ClearCodes(sel, (static_cast<std::uint64_t>(extHi) << 32) | extLo);
                if (owner != nullptr && owner->IsWindow())
                    owner->PostMessage(WM_CEXPOPUP_HISTORYCHANGED, 0, 0);
            }
            // Runs whether the user confirmed or not. If the message box took the focus and so
            // closed the popup already, OnCancel returns at once.
            OnCancel();
            break;
        case 3:
        case 4: {
            const bool pin = chosen == 4;
            zelmng_NormalTrace(m_hWnd, 22, pin ? 309 : 308,
                               EXLC(pin ? "Pin the Symbol (History)" : "Unpin the Symbol (History)"));
            // The table is looked up with selection 7 rather than the popup's own, since
            // AddCodePinned needs a table id along with the code.
            const int table = history->FindCodeTable(code.c_str(), 7);
            history->AddCodePinned(table, code.c_str(), 0, pin ? 1 : 0);
            history->ReloadHistory(sel);
            // The reload changes the history, not the rows on screen. Moving the local record and
            // refilling brings the popup in line without a new ShowList.
            MoveRecord(code, pin ? kUnpinned : kPinned, pin ? kPinned : kUnpinned);
            Refill();
            break;
        }
        default:
            break;
    }
}

// Answers the list's requests for text and turns clicks into actions. A click outside the rows
// comes with item -1 and goes to the base class.
BOOL CCexHistoryDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const pal::NMITEMACTIVATE*>(lParam);
    if (nm != nullptr && nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kHistoryListId)) {
        if (nm->hdr.code == pal::LVN_GETDISPINFOA) {
            // The list holds no texts of its own: code, name and pin text of the record.
            auto* di = reinterpret_cast<pal::NMLVDISPINFO*>(lParam);
            const int row = di->item.iItem;
            if ((di->item.mask & pal::LVIF_TEXT) && row >= 0 && row < static_cast<int>(items.size()) &&
                di->item.pszText != nullptr && di->item.cchTextMax > 0) {
                const CexCodeItem& r = items[static_cast<size_t>(row)];
                const int sub = di->item.iSubItem;
                const char* text = sub == 0   ? r.GetCode()
                                   : sub == 1 ? r.GetName()
                                   : sub == 2 ? PinText(r)
                                              : "";
                // cchTextMax counts the terminator, so a buffer of 260 takes at most 259 bytes of
                // text and the zero after them. Longer texts are cut.
                const size_t n = std::min(std::strlen(text != nullptr ? text : ""),
                                          static_cast<size_t>(di->item.cchTextMax - 1));
                std::memcpy(di->item.pszText, text != nullptr ? text : "", n);
                di->item.pszText[n] = '\0';
            }
            return pal::TRUE;
        }
        if (nm->hdr.code == pal::NM_CLICK && nm->iItem >= 0) {
            OnOK();
            return pal::TRUE;
        }
        if (nm->hdr.code == pal::NM_RCLICK && nm->iItem >= 0) {
            RunMenu(nm->iItem);
            return pal::TRUE;
        }
    }
    return pal::CWnd::OnNotify(wParam, lParam, result);
}

// A font from outside is taken only with vectored 1; otherwise the popup keeps the fonts it made.
// The list is given regularFont when ShowList creates it, so the font should be set before the
// first show.
LRESULT CCexHistoryDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == pal::WM_SETFONT) {
        if (vectored == 1) regularFont = reinterpret_cast<pal::HFONT>(wParam);
        return 0;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
