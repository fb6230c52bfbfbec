// The group button: items, layout and cut items, painting in the separate and joined styles,
// pointer and keyboard state, tips and the drop-down window of the cut items.

#include "groupbutton.h"

#include <QPointer>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "memdc.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"

// The class and creator macros tie CGroupButton to control type 525, and zelCreateGroupButton
// hands the control out as its IGroupButton interface.
ZELCONTROL_DEFINE_CLASS(CGroupButton)
ZELCONTROL_DEFINE_CREATOR(zelCreateGroupButton, 525, zelcontrol::IGroupButton)

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// Image resource id that DrawItemIcon loads for the face of the more button; WM_CREATE also stores
// it in m_more.nIcon.
constexpr int kMoreIcon = 128;
constexpr int kClickedEvent = 111;

// The text cut to the 255 bytes a tip holds, never in the middle of a double-byte character.
std::string CutTip(const char* text) {
    std::string in = text != nullptr ? text : "";
    std::size_t at = 0;
    while (at < in.size()) {
        // A byte from 0x81 up counts as the first half of a two-byte character, unless it is the
        // last byte of the text, which then steps alone. With 254 plain bytes before such a pair
        // the next step would reach 256, so the loop stops and keeps 254.
        const std::size_t step = (static_cast<unsigned char>(in[at]) >= 0x81 && at + 1 < in.size()) ? 2 : 1;
        if (at + step > 255) break;
        at += step;
    }
    in.resize(at);
    return in;
}

// The right and bottom edges are outside, so a point on the border of two neighbouring hit cells
// belongs to just one of them.
bool Inside(const RECT& rc, int x, int y) {
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

}  // namespace

// The colour and font set here hold until SetBackColor and WM_SETFONT replace them, so items can
// be added and measured before a window exists.
CGroupButton::CGroupButton() : m_crBack(RgbMakePimColor(zelGetColor2(1, 0))) {
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, pal::DEFAULT_CHARSET, 0, 0, 2, 1, "Kib Text");
    m_more.nId = zelcontrol::kGroupButtonMoreId;
    m_more.bHasIcon = pal::TRUE;
}

CGroupButton::~CGroupButton() {
    // Here too: a window destroyed under a handler of its own goes later, without this class.
    CloseMoreWindow();
    m_tip.Destroy();
    if (IsWindow()) DestroyWindow();
}

BOOL CGroupButton::Create(pal::DWORD style, const RECT& rect, pal::CWnd* parent, UINT id) {
    // The owner-draw style is what routes painting to DrawItem; the items are known to this class
    // alone, so a plain button would not show them.
    return pal::CButton::Create("", style | pal::BS_OWNERDRAW, rect, parent, id);
}

// Both click paths, OnClicked for shown items and ShowMoreWindow for cut ones, report through this
// virtual, so a subclass can catch them in one place.
LRESULT CGroupButton::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

void CGroupButton::Redraw() {
    // RDW_UPDATENOW paints before the call returns, so a setter that ends here shows its change at
    // once. Changes to the row use RecalcLayout instead, which just invalidates.
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

// --- items -------------------------------------------------------------------------------------

CGrpBtnItem* CGroupButton::FindItem(int id) {
    // The first record with the id wins, so when an id is used twice the later item cannot be
    // reached through the setters.
    for (auto& item : m_items)
        if (item->nId == id) return item.get();
    return nullptr;
}

void CGroupButton::SetItemText(int id, const char* text) {
    CGrpBtnItem* item = FindItem(id);
    if (item == nullptr || item->nKind != 0) return;
    item->strText = text != nullptr ? text : "";
    // Dropping the flag turns an icon item into a text item, both for painting and for its width.
    // nIcon keeps its value, so GetItemIcon still returns the old icon.
    item->bHasIcon = pal::FALSE;
    Redraw();
}

void CGroupButton::GetItemText(int id, std::string& out) {
    out.clear();
    if (CGrpBtnItem* item = FindItem(id)) out = item->strText;
}

void CGroupButton::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}

void CGroupButton::SetItemIcon(int id, int icon) {
    CGrpBtnItem* item = FindItem(id);
    // Only plain items, nKind 0, take an icon. The text of the item stays and is drawn to the
    // right of the icon.
    if (item == nullptr || item->nKind != 0) return;
    item->nIcon = icon;
    item->bHasIcon = pal::TRUE;
    Redraw();
}

int CGroupButton::GetItemIcon(int id) {
    CGrpBtnItem* item = FindItem(id);
    return item != nullptr ? item->nIcon : -1;
}

// Common end of AddItem and AddIconItem: an icon of -1 stands for "text only" and leaves the
// record's icon fields at their defaults. The new record goes to the end of the row, and the
// layout runs again because the former last item now has to leave room for the more button.
void CGroupButton::AddItemRecord(int id, const char* text, int icon) {
    auto item = std::make_unique<CGrpBtnItem>();
    item->nId = id;
    item->strText = text != nullptr ? text : "";
    if (icon != -1) {
        item->nIcon = icon;
        item->bHasIcon = pal::TRUE;
    }
    m_items.push_back(std::move(item));
    RecalcLayout();
}

BOOL CGroupButton::AddItem(int id, const char* text) {
    AddItemRecord(id, text, -1);
    return pal::TRUE;
}

BOOL CGroupButton::AddIconItem(int id, int icon) {
    AddItemRecord(id, "", icon);
    return pal::TRUE;
}

void CGroupButton::SetItemTooltip(int id, const char* text) {
    // The flag goes on even when the id is unknown and is not reset later; until it is set, moves
    // of the pointer neither look up nor update a tip.
    m_bTooltipsUsed = pal::TRUE;
    if (CGrpBtnItem* item = FindItem(id)) item->strTooltip = CutTip(text);
}

BOOL CGroupButton::SetItemCheckable(int id, BOOL checkable) {
    CGrpBtnItem* item = FindItem(id);
    if (item == nullptr) return pal::FALSE;
    // bChecked is left as it is. Painting and GetItemChecked test bCheckable first, so a kept
    // check is out of sight while the item is not checkable and returns with the flag.
    item->bCheckable = checkable;
    Redraw();
    return pal::TRUE;
}

BOOL CGroupButton::SetItemChecked(int id, BOOL checked) {
    CGrpBtnItem* item = FindItem(id);
    // A check is refused on an item that is not checkable; SetItemCheckable has to come first.
    if (item == nullptr || !item->bCheckable) return pal::FALSE;
    item->bChecked = checked;
    Redraw();
    return pal::TRUE;
}

int CGroupButton::GetItemChecked(int id) {
    CGrpBtnItem* item = FindItem(id);
    // Three answers: the check state of a checkable item, or -1 both for an unknown id and for an
    // item that cannot be checked.
    return item != nullptr && item->bCheckable ? item->bChecked : -1;
}

BOOL CGroupButton::RemoveItem(int id) {
    BOOL removed = pal::FALSE;
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        // Separators are passed over here, so an id can remove nothing but a plain item. One call
        // removes one record, the first of equal ids.
        if ((*it)->nKind == 0 && (*it)->nId == id) {
            m_items.erase(it);
            removed = pal::TRUE;
            break;
        }
    }
    RecalcLayout();
    return removed;
}

void CGroupButton::RemoveAllItems() {
    ClearItems();
    RecalcLayout();
}

BOOL CGroupButton::AddSeparator() {
    // The joined bar has no separators: this refusal keeps new ones out, and SetJoinedStyle
    // removes those already in the row.
    if (m_bJoined) return pal::FALSE;
    auto item = std::make_unique<CGrpBtnItem>();
    item->nKind = 1;
    m_items.push_back(std::move(item));
    RecalcLayout();
    return pal::TRUE;
}

BOOL CGroupButton::EnableItem(int id, BOOL enable) {
    CGrpBtnItem* item = FindItem(id);
    if (item == nullptr) return pal::FALSE;
    // The pointer and focus marks go in both directions, also on enabling, so an item comes back
    // without a press or focus from before.
    item->bHot = item->bPressed = item->bCaptured = item->bFocus = pal::FALSE;
    item->bDisabled = !enable;
    Redraw();
    return pal::TRUE;
}

void CGroupButton::SetItemGap(int gap) {
    // The joined style relies on a gap of 0, so that neighbouring cells touch; a new gap is
    // therefore ignored while it is on.
    if (m_bJoined) return;
    m_nGap = gap;
    RecalcLayout();
}

void CGroupButton::SetJoinedStyle(BOOL joined) {
    // The gap becomes 0 whichever way the style is switched, so a caller that goes back to
    // separate items has to set its gap again with SetItemGap.
    m_nGap = 0;
    m_bJoined = joined;
    m_items.remove_if([](const std::unique_ptr<CGrpBtnItem>& item) { return item->nKind == 1; });
    RecalcLayout();
    if (IsWindow()) Invalidate(pal::TRUE);
}

void CGroupButton::SetItemsText(const std::string& text) {
    m_strItemsText = text;
    SetItems();
}

void CGroupButton::SetItems() {
    // The text replaces the whole row. Parts are split at ';' and their first character gives the
    // kind: "$Open;|;#12" makes text item 0 "Open", a separator, and item 1 with icon 12. Ids
    // count from 0 and separators take none.
    ClearItems();
    int next = 0;
    std::size_t start = 0;
    const std::string& text = m_strItemsText;
    // The last part ends at text.size(), which sets start one past it and ends the loop. A text
    // that ends in ';' gives one more, empty part.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(start, end - start);
        start = end + 1;
        // Empty parts are dropped before token[0] picks the kind, so ";;" adds nothing and uses no
        // id.
        if (token.empty()) continue;
        switch (token[0]) {
            case '#':
                AddIconItem(next++, std::atoi(token.c_str() + 1));
                break;
            case '$':
                AddItem(next++, token.c_str() + 1);
                break;
            case '|':
                AddSeparator();
                break;
            default:
                break;
        }
    }
}

// --- layout ------------------------------------------------------------------------------------

int CGroupButton::IconWidth() const {
    // A width of -1 makes the icon cell a square as high as the client area; without a window that
    // gives 0.
    if (m_nIconWidth != -1) return m_nIconWidth;
    RECT rc{};
    if (IsWindow()) GetClientRect(&rc);
    return rc.bottom - rc.top;
}

int CGroupButton::GetItemTextWidth(const std::string& text) {
    pal::CClientDC dc(nullptr);
    pal::CFont* old = dc.SelectObject(&m_font);
    RECT rc{};
    if (IsWindow()) GetClientRect(&rc);
    // DT_CALCRECT draws nothing but fits rc to the text, so the width below is that of the text
    // and not of the client area.
    dc.DrawText(text, &rc, pal::DT_CALCRECT | pal::DT_SINGLELINE | pal::DT_CENTER | pal::DT_VCENTER);
    if (old) dc.SelectObject(old);
    // The padding depends on the length in bytes: up to two bytes, such as "OK", get 8 pixels,
    // longer texts 12. A text measured at 30 pixels thus makes a cell of 42.
    return (rc.right - rc.left) + (text.size() <= 2 ? 8 : 12);
}

int CGroupButton::RecordWidth(CGrpBtnItem& item) {
    // The caller's step adds another gap, so a separator takes 2 * gap + 2 in all, 6 pixels with
    // the default gap of 2. DrawItem and UpdateMouseState step by the same amount and have to
    // change together with this.
    if (item.nKind == 1) return m_nGap + 2;
    // The icon flag comes before the text: an item with both is as wide as the icon cell.
    if (item.bHasIcon) return IconWidth();
    return GetItemTextWidth(item.strText);
}

// Decides which items fit. A cut record gets nWidth 0, and that mark drives painting, hit testing,
// the Tab order and the list of the more window. It has to run after each change of the items, the
// gap or the window size.
void CGroupButton::RecalcLayout() {
    RECT rc{};
    if (IsWindow()) GetClientRect(&rc);
    const int w_total = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = 0;
    m_bCut = pal::FALSE;
    std::size_t index = 0;
    for (auto& item : m_items) {
        const int w = RecordWidth(*item);
        item->nWidth = w;
        const bool last = ++index == m_items.size();
        // Each item but the last must also leave h pixels free for the more button. With a width
        // of 100, height 20, gap 2 and three items of 40, the first needs 60 and stays, the second
        // needs 42 + 40 + 20 = 102 and is cut. If the second were the last, 82 would do.
        if (w_total < x + w + (last ? 0 : h)) {
            item->nWidth = 0;
            m_bCut = pal::TRUE;
        }
        // The position moves on by the full width of a cut item too, so the items after it are
        // measured from where it would have ended.
        x += m_nGap + w;
    }
    if (IsWindow()) Invalidate(pal::TRUE);
}

// --- painting ----------------------------------------------------------------------------------

void CGroupButton::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    pal::CDC* target = pal::CDC::FromHandle(dis->hDC);
    if (target == nullptr) return;
    zelcontrol::CMemDC dc(target);
    const RECT area = dis->rcItem;
    const int h = area.bottom - area.top, w = area.right - area.left;
    // The whole area is filled here, which is why WM_ERASEBKGND can report the background as done
    // without erasing.
    dc.FillSolidRect(&area, PimColorGetColor(m_crBack, 0.0f, 0.0f));
    const bool selected = (dis->itemState & pal::ODS_SELECTED) != 0;
    zeldrawing::IDrawHelper* helper = GetIDrawHelper();
    auto state_of = [&](const CGrpBtnItem& item, BOOL pressed) {
        // The order of the tests is the precedence: disabled wins over pressed, pressed over hot,
        // hot over focus. An item held down looks pressed just while the pointer is over it, and
        // the focus look needs the control itself to have the focus.
        if (item.bDisabled) return m_bJoined ? 1 : 8;
        if ((item.bHot && item.bCaptured) || pressed || (selected && item.bFocus && item.bHot)) return 4;
        if (item.bHot) return 2;
        if (item.bFocus && m_bControlFocused) return 16;
        return 1;
    };
    int x = 0;
    std::size_t index = 0;
    for (auto& record : m_items) {
        CGrpBtnItem& item = *record;
        const bool first = index == 0;
        const bool last = ++index == m_items.size();
        if (item.nKind == 1) {
            RECT line{x + m_nGap, 0, x + m_nGap, h};
            dc.Draw3dRect(&line, 0x707070, 0xFFFFFF);
            x += 2 * m_nGap + 2;
            continue;
        }
        // The first cut item ends the row: the more button is drawn in its place and the loop
        // stops, so nothing after it is painted.
        if (item.nWidth == 0 && m_bCut) {
            const int mw = IconWidth();
            // In the joined bar the more button follows the last shown item and shares a border
            // pixel with it. Otherwise, or when the very first item is cut, it sits at the right
            // edge of the control.
            RECT cell = (m_bJoined && !first) ? RECT{x - 1, 0, x + mw, h} : RECT{w - mw, 0, w, h};
            const int edge = (m_bJoined && !first) ? 10 : 15;
            if (helper)
                helper->DrawButtonFace(&dc, cell, zelGetColor2(17, 0), state_of(m_more, m_more.bPressed),
                                       edge, 0, pal::FALSE);
            RECT text = cell;
            CGrpBtnSelectWnd::DrawItemIcon(&dc, kMoreIcon, pal::FALSE, cell, &text, m_more.bPressed,
                                           pal::FALSE);
            break;
        }
        const BOOL saved = item.bPressed;
        // A checked item keeps the pressed look without being held, but just while it is
        // checkable.
        const BOOL pressed = item.bPressed || (item.bCheckable && item.bChecked);
        const int width = RecordWidth(item);
        RECT cell{x, 0, x + width, h};
        int edge = 15;
        if (m_bJoined) {
            edge = first ? 5 : last ? 10 : 0;
            // One pixel of overlap puts the borders of two joined cells on each other. After a
            // first item 30 wide, the second cell starts at 29, while x itself stays at 30.
            if (!first) cell.left -= 1;
        }
        if (helper)
            helper->DrawButtonFace(&dc, cell, zelGetColor2(17, 0), state_of(item, pressed), edge, 0,
                                   pal::FALSE);
        // DrawItemIcon moves the left side of this rectangle past the icon, so the text that
        // follows is centred in the space that is left.
        RECT text = cell;
        if (item.bHasIcon)
            CGrpBtnSelectWnd::DrawItemIcon(&dc, item.nIcon, !item.strText.empty(), cell, &text, pressed,
                                           item.bDisabled);
        if (!item.strText.empty())
            GroupButtonDrawItemText(this, &dc, text, item.strText, pressed, item.bDisabled, &m_font);
        item.bPressed = saved;
        x += width + m_nGap;
    }
}

// --- pointer -----------------------------------------------------------------------------------

void CGroupButton::UpdateMouseState(int action, int x, int y) {
    // The tip starts empty on each call and is filled just by a move over an item, so a move onto
    // a gap, a separator or the more button takes the tip away.
    m_strTip.clear();
    RECT rc{};
    if (IsWindow()) GetClientRect(&rc);
    const int h = rc.bottom - rc.top;
    bool any_captured = false;
    // Collected before the walk, since the more button must not turn hot while an item is being
    // held.
    for (auto& item : m_items)
        any_captured = any_captured || item->bCaptured;
    int edge = 0;
    std::size_t index = 0;
    for (auto& record : m_items) {
        CGrpBtnItem& item = *record;
        const bool first = index++ == 0;
        if (item.nKind == 1) {
            edge += 2 + 2 * m_nGap;
            continue;
        }
        if (item.nWidth == 0) {
            const int mw = IconWidth();
            // The same placing as in DrawItem, so the area that reacts is where the more button is
            // painted. The walk ends here in any case, as the items behind the cut are not shown.
            const RECT hit = (m_bJoined && !first) ? RECT{edge, 0, edge + RecordWidth(item), h}
                                                   : RECT{rc.right - mw, 0, rc.right, h};
            if (!Inside(hit, x, y)) {
                if (action == 2) m_more.bCaptured = pal::FALSE;
                if (action != 2) m_more.bHot = pal::FALSE;
                if (action != 3) m_more.bPressed = pal::FALSE;
            } else if (action == 0) {
                m_more.bHot = !any_captured;
            } else if (action == 1) {
                m_more.bPressed = m_more.bFocus = m_more.bCaptured = pal::TRUE;
                // Focus is held by one element at a time: a press on the more button takes it from
                // the items, and a press on an item takes it from the more button.
                for (auto& other : m_items)
                    other->bFocus = pal::FALSE;
            } else if (action == 2) {
                m_more.bCaptured = m_more.bPressed = pal::FALSE;
            }
            break;
        }
        const int width = RecordWidth(item);
        const RECT hit{edge, 0, edge + width, h};
        if (!Inside(hit, x, y)) {
            if (action == 3) {
                // Clearing drops the hot mark but keeps bCaptured and bPressed; those two wait for
                // the release.
                item.bHot = pal::FALSE;
            } else if (action == 2) {
                item.bCaptured = item.bPressed = pal::FALSE;
            } else {
                item.bHot = pal::FALSE;
                // Dragging off a plain item lifts its pressed look, but bCaptured stays, so it
                // looks pressed again when the pointer returns. A checkable item keeps bPressed
                // until the release.
                if (!item.bCheckable) item.bPressed = pal::FALSE;
            }
        } else if (action == 0) {
            item.bHot = pal::TRUE;
            if (m_bTooltipsUsed) m_strTip = item.strTooltip;
            for (auto& other : m_items)
                if (other.get() != &item && other->bCaptured) item.bHot = pal::FALSE;
        } else if (action == 1) {
            for (auto& other : m_items)
                other->bFocus = pal::FALSE;
            m_more.bFocus = pal::FALSE;
            item.bPressed = item.bFocus = item.bCaptured = pal::TRUE;
        } else if (action == 2) {
            item.bCaptured = item.bPressed = pal::FALSE;
        }
        // Done last, so it undoes what the branches above set on a disabled item. A press there
        // has already taken the focus from the others, which leaves OnClicked with no item to
        // report.
        if (item.bDisabled) item.bHot = item.bPressed = item.bCaptured = item.bFocus = pal::FALSE;
        edge += m_nGap + width;
    }
    if (IsWindow()) Invalidate(pal::TRUE);
    if (action == 0 && m_bTooltipsUsed) m_tip.SetTextIfChanged(m_strTip.c_str());
}

// --- keyboard focus ----------------------------------------------------------------------------

void CGroupButton::ClearFocus() {
    for (auto& item : m_items)
        item->bFocus = pal::FALSE;
    m_more.bFocus = pal::FALSE;
}

// Forward, a cut item gives the more button the focus; a cut separator does not, since the row
// shows the more button only in the place of a cut item.
bool CGroupButton::TakeFocusAt(CGrpBtnItem& item) {
    if (item.nWidth == 0 && m_bCut && item.nKind == 0) {
        m_more.bFocus = pal::TRUE;
        return true;
    }
    if (item.nKind == 0 && !item.bDisabled) {
        item.bFocus = pal::TRUE;
        return true;
    }
    return false;
}

bool CGroupButton::MoveItemFocus(int start, bool backward) {
    std::vector<CGrpBtnItem*> list;
    // The list gives index access to the records. The pointers are good for this call, since
    // nothing here changes m_items.
    for (auto& item : m_items)
        list.push_back(item.get());
    const int n = static_cast<int>(list.size());
    if (!backward) {
        // Callers clear the old focus before the walk. It does not wrap: false means no further
        // stop in this direction, and the Tab key then leaves the control.
        for (int i = std::max(start, 0); i < n; ++i)
            if (TakeFocusAt(*list[i])) return true;
        return false;
    }
    for (int i = std::min(start, n - 1); i >= 0; --i) {
        // Going back, cut items are passed over, so Shift+Tab from the more button lands on the
        // last enabled item that is shown.
        if (list[i]->nKind == 0 && !list[i]->bDisabled && list[i]->nWidth != 0) {
            list[i]->bFocus = pal::TRUE;
            return true;
        }
    }
    return false;
}

// Focus arriving walks from the first record, or with Shift from the last one backwards, by the
// forward rule in both directions: a cut item on the way gives the more button the focus (unlike
// Shift+Tab inside the row, which passes over the cut items to the shown ones).
void CGroupButton::FocusOnArrival(bool backward) {
    if (!backward) {
        MoveItemFocus(0, false);
        return;
    }
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (TakeFocusAt(**it)) return;
}

void CGroupButton::OnSetFocusMessage() {
    // A focus that comes by a press keeps the item UpdateMouseState chose. Other ways in, such as
    // Tab, choose the item here.
    if (!m_bControlFocused && !m_bFocusByMouse) {
        if (m_items.empty()) return;
        const bool shift = pal::GetKeyState(pal::VK_SHIFT) < 0;
        ClearFocus();
        FocusOnArrival(shift);
    }
    // The mark is used up by one focus change, so the next arrival by keyboard chooses its item
    // again.
    m_bFocusByMouse = pal::FALSE;
    m_bControlFocused = pal::TRUE;
    Invalidate(pal::TRUE);
}

BOOL CGroupButton::PreTranslateMessage(pal::MSG* msg) {
    // A fast second click arrives as a double click; as a plain press it takes the same path and
    // counts as a click of its own.
    if (msg->message == pal::WM_LBUTTONDBLCLK) msg->message = pal::WM_LBUTTONDOWN;
    if (msg->message == pal::WM_KEYDOWN && msg->wParam == pal::VK_TAB && msg->hwnd == m_hWnd &&
        !m_items.empty()) {
        const bool shift = pal::GetKeyState(pal::VK_SHIFT) < 0;
        const int n = static_cast<int>(m_items.size());
        bool found = false;
        // Forward from the more button there is no further stop, so its focus is left to
        // WM_KILLFOCUS and the key goes on to the base class. With Shift the walk starts at the
        // last record.
        if (m_more.bFocus) {
            if (shift) {
                m_more.bFocus = pal::FALSE;
                found = MoveItemFocus(n - 1, true);
            }
        } else {
            int at = 0;
            for (auto& item : m_items) {
                if (item->bFocus) {
                    // The mark is taken off even when no neighbour takes it, since the focus then
                    // leaves the row. Positions count separators as well, matching the indexes in
                    // MoveItemFocus.
                    item->bFocus = pal::FALSE;
                    if (shift && at > 0) found = MoveItemFocus(at - 1, true);
                    if (!shift && at < n - 1) found = MoveItemFocus(at + 1, false);
                    break;
                }
                ++at;
            }
        }
        // The key is swallowed just when the focus moved inside the row; otherwise the base class
        // gets it and can move on to another control.
        if (found) {
            Invalidate(pal::TRUE);
            return pal::TRUE;
        }
    }
    return CTrackCtrl<pal::CButton>::PreTranslateMessage(msg);
}

// --- pressing ----------------------------------------------------------------------------------

// A press from the keyboard takes the focused item even when the pointer is elsewhere: the
// focus that Tab moves between the items is there for this press, and asking for the pointer over
// the item as well, as a click does, would leave Enter and Space doing nothing at the keyboard.
void CGroupButton::OnClicked() {
    // Read and cleared at once, so a later click with the mouse is not taken for a key press.
    const bool keyboard = m_bKeyPress;
    m_bKeyPress = false;
    SetFocus();
    if (m_more.bFocus) {
        ShowMoreWindow();
        return;
    }
    CGrpBtnItem* hit = nullptr;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        CGrpBtnItem& item = **it;
        // Focus alone is not enough for the mouse: a click on a gap leaves the old item focused
        // but not hot, and must not trigger it.
        if (item.nKind == 0 && !item.bDisabled && item.bFocus && (item.bHot || keyboard)) {
            hit = &item;
            break;
        }
    }
    if (hit == nullptr) return;
    if (hit->bCheckable) {
        // The check changes before the event goes out, so a parent that asks GetItemChecked in its
        // handler gets the new state.
        hit->bChecked = !hit->bChecked;
        Redraw();
    }
    // Sent last, with the id already read: the handler may change the items or destroy the button,
    // and nothing of this object is used afterwards.
    SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), kClickedEvent), static_cast<LPARAM>(hit->nId));
}

void CGroupButton::ShowMoreWindow() {
    // The selection runs a message loop inside this call, so another click can arrive before it
    // returns; m_bMoreOpen keeps that from opening a second window.
    if (m_bMoreOpen || !IsWindow()) return;
    std::list<CGrpBtnItem*> cut;  // every cut record, separators too: they part the listed items
    // The pointers are needed just until the window has copied the records, so the row may change
    // while the window is open.
    for (auto& item : m_items)
        if (item->nWidth == 0) cut.push_back(item.get());
    m_bMoreOpen = true;
    const QPointer<CGroupButton> self(this);  // the button may go inside the window's loop
    const std::optional<int> chosen = RunGroupButtonSelection(this, PimColorGetColor(m_crBack, 0.0f, 0.0f),
                                                              m_nGap, cut, &m_font, &m_pMoreWnd);
    // With the button gone, no member may be touched, not even to reset m_bMoreOpen.
    if (!self) return;
    m_bMoreOpen = false;
    // The press that opened the window ends with it, whether or not something was chosen.
    m_more.bPressed = m_more.bCaptured = pal::FALSE;
    if (!chosen || !IsWindow()) return;
    // The record is looked up again by id, because it may have been removed meanwhile. The window
    // changed the check on its copy, so the change is made here on the real item.
    if (CGrpBtnItem* item = FindItem(*chosen); item != nullptr && item->bCheckable)
        item->bChecked = !item->bChecked;
    Redraw();
    SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), kClickedEvent), static_cast<LPARAM>(*chosen));
}

void CGroupButton::CloseMoreWindow() {
    // Closing ends the window's loop; the code that runs the loop destroys the window. Without an
    // open window the pointer is null and nothing happens.
    if (m_pMoreWnd) m_pMoreWnd->Close();
}

LRESULT CGroupButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            // The base class creates first, and its failure stops the tip from being attached to a
            // window that will not exist.
            if (CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam) == -1) return -1;
            m_more.nId = zelcontrol::kGroupButtonMoreId;
            m_more.bHasIcon = pal::TRUE;
            m_more.nIcon = kMoreIcon;
            m_tip.Create(this, zelcontrol::ModuleHandle());
            return 0;
        }
        case pal::WM_DESTROY:
            // The drop-down goes before the items, so its loop does not outlive the window it
            // belongs to.
            CloseMoreWindow();
            ClearItems();
            break;
        case pal::WM_SIZE: {
            const LRESULT result = CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam);
            // After the base class, because the size decides which items are cut and how wide the
            // icon cells are.
            RecalcLayout();
            return result;
        }
        case pal::WM_SETFONT: {
            const LRESULT result = CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam);
            pal::LOGFONT lf{};
            // The font is copied through its LOGFONT, so the caller may delete its own handle
            // afterwards. A null or unreadable handle leaves the current font in place.
            if (wParam != 0 && pal::GetObject(reinterpret_cast<pal::HGDIOBJ>(wParam), sizeof lf, &lf) != 0) {
                m_font.DeleteObject();
                m_font.CreateFontIndirect(&lf);
            }
            return result;
        }
        case pal::WM_LBUTTONDOWN:
            m_bKeyPress = false;
            // Set before the base class sees the press, so a WM_SETFOCUS that the press brings
            // does not move the focus to the first item.
            m_bFocusByMouse = pal::TRUE;
            UpdateMouseState(1, pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
            break;
        case pal::WM_LBUTTONUP:
            UpdateMouseState(2, pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
            break;
        case pal::WM_MOUSEMOVE:
            UpdateMouseState(0, pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
            break;
        case pal::WM_ENABLE: {
            const LRESULT result = CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam);
            if (wParam == 0) ResetMouseState();
            return result;
        }
        case pal::WM_ACTIVATE: {
            const LRESULT result = CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam);
            if (pal::LOWORD(static_cast<pal::DWORD>(wParam)) == pal::WA_INACTIVE) ResetMouseState();
            return result;
        }
        case pal::WM_CANCELMODE: {
            const LRESULT result = CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam);
            ResetMouseState();
            return result;
        }
        case pal::WM_SETFOCUS: {
            const LRESULT result = CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam);
            OnSetFocusMessage();
            return result;
        }
        case pal::WM_KILLFOCUS: {
            const LRESULT result = CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam);
            m_bControlFocused = pal::FALSE;
            // Without the control's focus no item may keep its mark, as the next arrival chooses
            // one anew.
            ClearFocus();
            ResetMouseState();
            return result;
        }
        case pal::WM_KEYDOWN:
        case pal::WM_KEYUP:
            // Enter acts as Space: the button reports the press and release as a click.
            if (wParam == pal::VK_RETURN || wParam == pal::VK_SPACE) {
                // Set on press and release alike, so it is on when the base class reports the
                // click to OnClicked.
                m_bKeyPress = true;
                // The key is passed on as a Space message: repeat count 1, 57 in the scan code
                // field, and the top two bits of the real message, which tell a press from a
                // release and a first press from a repeat.
                return CTrackCtrl<pal::CButton>::WindowProc(message, pal::VK_SPACE,
                                                            (57 << 16) | (lParam & 0xC0000000) | 1);
            }
            break;
        case pal::WM_ERASEBKGND:
            return 1;
        case pal::WM_REFLECT_COMMAND:
            // The parent reflects the button's own notification back here. It ends with 0 instead
            // of going to the base class.
            if (pal::HIWORD(static_cast<pal::DWORD>(wParam)) == pal::BN_CLICKED) OnClicked();
            return 0;
        default:
            break;
    }
    return CTrackCtrl<pal::CButton>::WindowProc(message, wParam, lParam);
}
