// CTreeCtrl: the tree view.

#include "pal/controls/treectrl.h"

#include <algorithm>
#include <cstring>

#include "copy_text.h"
#include "pal/dc.h"

namespace pal {

// Keeps a tree of text items and shows it as a scrolling list of rows, answering the TVM_ messages
// and reporting clicks, selection and expansion to the parent through WM_NOTIFY. The nodes hang
// from a hidden root_, each owned by its parent's children vector, and a node's address is the
// handle given to callers. live_ holds the addresses that may still be followed, so it has to
// change together with the tree. Painting, hit testing, keys and scrolling flatten the open
// branches with VisibleRows and place a row with RowParts, so they agree on geometry. A change
// that adds, removes or opens rows is followed by UpdateScrollBars and then Invalidate.
struct TreeNode {
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;
    std::string text;
    // Holds the TVIS_ bits, with the state image index packed in the TVIS_STATEIMAGEMASK bits from
    // bit 12 up. TVIS_SELECTED here mirrors selected_ and is set by SelectNode alone; the insert
    // and set-item handlers mask it out.
    UINT state = 0;
    int image = 0;
    int selected_image = 0;
    LPARAM param = 0;
};

namespace {

// Right and bottom edges are outside. The parts of a row share their edges, so a point on a shared
// edge belongs to the part on its right, and a part of zero width, such as a missing image,
// contains no point.
bool Contains(const RECT& rc, POINT p) {
    return p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
}

// Looks only at the last entry of the parent's children, so the cost does not grow with the number
// of siblings. The root has no parent and gives false.
bool HasNextSibling(const TreeNode* node) {
    const TreeNode* parent = node->parent;
    return parent != nullptr && !parent->children.empty() && parent->children.back().get() != node;
}

bool IsFirstChild(const TreeNode* node) {
    const TreeNode* parent = node->parent;
    return parent != nullptr && !parent->children.empty() && parent->children.front().get() == node;
}

// A dotted line of every other pixel, one pixel wide, from (x, top) down to bottom or from
// (left, y) across to right; the dots keep their phase on the client grid.
void DottedVertical(CDC& dc, int x, int top, int bottom, COLORREF colour) {
    // Starts on a pixel where x + y is even. With x = 5 and top = 10 the sum 15 is odd, so the
    // first dot is at y = 11. Neighbouring rows therefore join without two dots touching.
    for (int y = top + ((top + x) & 1); y < bottom; y += 2)
        dc.SetPixel(x, y, colour);
}

void DottedHorizontal(CDC& dc, int left, int right, int y, COLORREF colour) {
    for (int x = left + ((left + y) & 1); x < right; x += 2)
        dc.SetPixel(x, y, colour);
}

}  // namespace

// The root is never put into live_, so Valid refuses it as a handle. Handlers that accept the root
// test for it before they call Valid.
CTreeCtrl::CTreeCtrl() : root_(std::make_unique<TreeNode>()) {
    root_->state = TVIS_EXPANDED;
}

CTreeCtrl::~CTreeCtrl() {
    // The window goes while root_, live_ and selected_ still exist, because the WM_DESTROY case
    // clears them.
    DestroyWindow();
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "SysTreeView32", nullptr, style | WS_CHILD, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // The insert handler copies only the fields named in mask, so image, param and state keep
    // their TreeNode defaults here, and the other fields of the item need no value.
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>(text != nullptr ? text : "");
    return InsertItem(&insert);
}

// Returns a copy, so the result outlives the item. A deleted or null handle gives the same empty
// string as an item without text.
std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
    return Valid(item) ? item->text : std::string();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text) {
    TVITEM tv;
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    // A null text is turned into an empty one because TVM_SETITEMA skips a null pszText; passed on
    // as null it would leave the old text in place.
    tv.pszText = const_cast<char*>(text != nullptr ? text : "");
    return SetItem(&tv);
}

// 0 is returned for an invalid handle as well as for an item whose data is 0, so the value alone
// does not tell the two apart.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    return Valid(item) ? static_cast<DWORD_PTR>(item->param) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    TVITEM tv;
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    tv.lParam = static_cast<LPARAM>(data);
    return SetItem(&tv);
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    return Valid(item) ? item->state & mask : 0;
}

// Bits outside mask keep their value. TVIS_SELECTED is dropped from the mask by TVM_SETITEMA, so
// the selection has to be changed with TVM_SELECTITEM instead.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    TVITEM tv;
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.state = state;
    tv.stateMask = mask;
    return SetItem(&tv);
}

// On an invalid handle both outputs are left as the caller had them.
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selected) const {
    if (!Valid(item)) return FALSE;
    image = item->image;
    selected = item->selected_image;
    return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rc, BOOL text_only) const {
    if (rc == nullptr) return FALSE;
    // TVM_GETITEMRECT takes its item from the first bytes of the rectangle that it later fills.
    // The bytes are copied with memcpy because a RECT is not an HTREEITEM object and may be less
    // strictly aligned.
    std::memcpy(static_cast<void*>(rc), &item, sizeof(item));
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, text_only, reinterpret_cast<LPARAM>(rc)));
}

HTREEITEM CTreeCtrl::HitTest(POINT p, UINT* flags) const {
    TVHITTESTINFO info;
    info.pt = p;
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // The TVM_HITTEST case writes info.flags before each way out, so there is a value to copy even
    // when no item was hit.
    if (flags != nullptr) *flags = info.flags;
    return item;
}

// --- structure ---

bool CTreeCtrl::Valid(HTREEITEM item) const {
    // A handle of a deleted item is never followed.
    return item != nullptr && live_.count(item) != 0;
}

// Takes the node and its whole subtree out of live_, so handles to descendants die with it. It
// walks children, so it must run before the nodes are freed. The explicit stack keeps deep trees
// from using up the call stack.
void CTreeCtrl::Forget(TreeNode* node) {
    std::vector<TreeNode*> stack{node};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        live_.erase(n);
        for (const auto& c : n->children)
            stack.push_back(c.get());
    }
}

// Lists in display order each item whose ancestors are all expanded, whether or not it is scrolled
// into view. Children are pushed in reverse so that the first is popped first: with A open over a1
// and a2, followed by B, the rows are A, a1, a2, B at levels 0, 1, 1, 0. The rows hold plain
// pointers and go stale once the tree changes.
std::vector<CTreeCtrl::Row> CTreeCtrl::VisibleRows() const {
    std::vector<Row> rows;
    std::vector<Row> stack;
    for (auto it = root_->children.rbegin(); it != root_->children.rend(); ++it)
        stack.push_back({it->get(), 0});
    while (!stack.empty()) {
        const Row row = stack.back();
        stack.pop_back();
        rows.push_back(row);
        if (row.node->state & TVIS_EXPANDED) {
            for (auto it = row.node->children.rbegin(); it != row.node->children.rend(); ++it)
                stack.push_back({it->get(), row.level + 1});
        }
    }
    return rows;
}

// Gives -1 for a node inside a collapsed branch, as well as for one that is not in the tree.
int CTreeCtrl::RowIndex(TreeNode* node) const {
    const std::vector<Row> rows = VisibleRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].node == node) return static_cast<int>(i);
    return -1;
}

int CTreeCtrl::ItemHeight() const {
    CClientDC dc(const_cast<CTreeCtrl*>(this));
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (old != nullptr) dc.SelectObject(old);
    // A font height of 13 gives 16 and one of 20 gives 22. The floor also keeps the result above
    // zero, which the divisions by the row height rely on.
    return std::max(16, static_cast<int>(tm.tmHeight) + 2);
}

// Without a list, or when its size cannot be read, the width is 0; RowParts then closes the gap
// and the label moves left.
int CTreeCtrl::ImageWidth(int kind) const {
    const CImageList* list = kind == TVSIL_STATE ? state_images_ : normal_images_;
    int cx = 0, cy = 0;
    if (list == nullptr || !list->GetIconSize(&cx, &cy)) return 0;
    return cx;
}

int CTreeCtrl::TextWidth(const std::string& text) const {
    CClientDC dc(const_cast<CTreeCtrl*>(this));
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    const int width = static_cast<int>(dc.GetTextExtent(text).cx);
    // The previous font goes back before dc is destroyed, so the control's font is not left
    // selected in a device context that is being released.
    if (old != nullptr) dc.SelectObject(old);
    return width;
}

// Computes the client rectangles of one row from left to right: button, state image, image, label.
// index is the position in VisibleRows, not on the screen, so a row above the scroll position gets
// a negative top.
CTreeCtrl::Parts CTreeCtrl::RowParts(const Row& row, int index) const {
    RECT client;
    GetClientRect(&client);
    const int h = ItemHeight();
    // The vertical position counts rows while the horizontal one counts pixels. Row 5 with
    // position 2 and height 18 starts at (5 - 2) * 18 = 54.
    const int top = (index - GetScrollPos(SB_VERT)) * h;
    // x is the right edge of the button column. With TVS_LINESATROOT, an indent of 19 and no
    // horizontal scroll, a level 1 item gets x = 38 and its button spans 19 to 38. Without that
    // style a level 0 item gets x = 0, so its button column lies left of the client area.
    int x = -GetScrollPos(SB_HORZ) + (row.level + ((GetStyle() & TVS_LINESATROOT) ? 1 : 0)) * Indent();
    Parts parts;
    parts.row = RECT{0, top, std::max(static_cast<int>(client.right), x + 4000), top + h};
    parts.button = RECT{x - Indent(), top, x, top + h};
    const int state_w = ImageWidth(TVSIL_STATE);
    parts.state = RECT{x, top, x + state_w, top + h};
    x += state_w;
    const int image_w = ImageWidth(TVSIL_NORMAL);
    parts.image = RECT{x, top, x + image_w, top + h};
    x += image_w;
    // The 4 extra pixels leave 2 on each side of the text; Paint shifts the text by 2 to match,
    // and UpdateScrollBars adds the same 4.
    parts.label = RECT{x, top, x + TextWidth(row.node->text) + 4, top + h};
    return parts;
}

void CTreeCtrl::Unlink(TreeNode* node) {
    // The selection leaves the branch first.
    for (TreeNode* p = selected_; p != nullptr; p = p->parent) {
        // The walk starts at the selected item itself, so deleting that item and deleting one of
        // its ancestors both clear the selection. It follows parent pointers and so must end
        // before any node is freed. No selection notice is sent.
        if (p == node) {
            selected_ = nullptr;
            break;
        }
    }
    // Has to come before the erase below, which destroys the node and, through the owning
    // pointers, everything under it.
    Forget(node);
    auto& siblings = node->parent->children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [node](const std::unique_ptr<TreeNode>& c) { return c.get() == node; }),
                   siblings.end());
}

// --- selection, expansion, notices ---

LRESULT CTreeCtrl::Notify(UINT code) {
    CWnd* parent = GetParent();
    // MouseDown reads a zero answer as permission to go on, so a control without a parent still
    // handles its own clicks.
    if (parent == nullptr) return 0;
    NMHDR nm;
    nm.hwndFrom = m_hWnd;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.code = code;
    return parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Either node may be null: a cleared selection has no new node, and an expansion passes no old
// one. State and param are copied into the notice, and SendMessage returns only after the parent
// has handled it.
void CTreeCtrl::NotifyTree(UINT code, UINT action, TreeNode* old_node, TreeNode* new_node) {
    CWnd* parent = GetParent();
    if (parent == nullptr) return;
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = code;
    nm.action = action;
    nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemOld.hItem = old_node;
    nm.itemNew.hItem = new_node;
    if (old_node != nullptr) {
        nm.itemOld.state = old_node->state;
        nm.itemOld.lParam = old_node->param;
    }
    if (new_node != nullptr) {
        nm.itemNew.state = new_node->state;
        nm.itemNew.lParam = new_node->param;
    }
    parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CTreeCtrl::SelectNode(TreeNode* node, UINT action) {
    // Selecting the current item again sends no notice, and it also opens and scrolls nothing.
    if (node == selected_) return;
    TreeNode* old = selected_;
    if (old != nullptr) old->state &= ~TVIS_SELECTED;
    selected_ = node;
    if (node != nullptr) {
        node->state |= TVIS_SELECTED;
        // Its ancestors open so that it can be seen.
        for (TreeNode* p = node->parent; p != nullptr && p != root_.get(); p = p->parent)
            p->state |= TVIS_EXPANDED;
        UpdateScrollBars();
        EnsureVisible(node);
    }
    Invalidate();
    // Sent last, so a parent that queries the tree from its handler already finds the new
    // selection, the opened ancestors and the new scroll position.
    NotifyTree(TVN_SELCHANGEDA, action, old, node);
}

// Returns false only for an item without children. An item already in the wanted state gives true,
// with no repaint and no notice.
bool CTreeCtrl::ExpandNode(TreeNode* node, UINT code) {
    if (node->children.empty()) return false;
    const bool open = (node->state & TVIS_EXPANDED) != 0;
    // Any code other than TVE_EXPAND and TVE_COLLAPSE toggles the item.
    const bool want = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !open;
    if (want == open) return true;
    if (want)
        node->state |= TVIS_EXPANDED;
    else
        node->state &= ~TVIS_EXPANDED;
    // A collapsed branch gives its selection to the item.
    if (!want) {
        // Starts at the parent of the selected item, so a collapse leaves the selection alone when
        // the collapsed item itself holds it. SelectNode opens only the ancestors of its argument,
        // so moving the selection to node does not undo the collapse made above.
        for (TreeNode* p = selected_ != nullptr ? selected_->parent : nullptr; p != nullptr; p = p->parent) {
            if (p == node) {
                SelectNode(node, TVC_UNKNOWN);
                break;
            }
        }
    }
    UpdateScrollBars();
    Invalidate();
    NotifyTree(TVN_ITEMEXPANDEDA, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, node);
    return true;
}

void CTreeCtrl::UpdateScrollBars() {
    // Setting a range can show or hide a bar, which resizes the client area; the WM_SIZE handler
    // then calls this method again. The flag stops that nested call, and the loop below picks up
    // the new size instead.
    if (updating_scroll_ || m_hWnd == 0) return;
    updating_scroll_ = true;
    const std::vector<Row> rows = VisibleRows();
    int widest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Must stay the same sum as in RowParts, up to the right edge of the label; otherwise the
        // horizontal range would not reach the end of the longest row.
        const int x = (rows[i].level + ((GetStyle() & TVS_LINESATROOT) ? 1 : 0)) * Indent() +
                      ImageWidth(TVSIL_STATE) + ImageWidth(TVSIL_NORMAL) + TextWidth(rows[i].node->text) + 4;
        widest = std::max(widest, x);
    }
    // A bar that appears takes room from the other direction and can make the second bar
    // necessary. The ranges are set again until the client size stays the same, for at most three
    // rounds, so bars that keep changing each other cannot loop forever.
    for (int round = 0; round < 3; ++round) {
        RECT before;
        GetClientRect(&before);
        SCROLLINFO v;
        v.fMask = SIF_RANGE | SIF_PAGE;
        v.nMin = 0;
        // The range is inclusive, so 10 rows give 0 to 9. The page is counted in whole rows: a
        // client height of 100 with rows of 16 gives 6.
        v.nMax = std::max(0, static_cast<int>(rows.size()) - 1);
        v.nPage = static_cast<UINT>(std::max<LONG>(1, before.bottom / ItemHeight()));
        SetScrollInfo(SB_VERT, &v, TRUE);
        SCROLLINFO h;
        h.fMask = SIF_RANGE | SIF_PAGE;
        h.nMin = 0;
        h.nMax = std::max(0, widest - 1);
        h.nPage = static_cast<UINT>(std::max<LONG>(1, before.right));
        SetScrollInfo(SB_HORZ, &h, TRUE);
        RECT after;
        GetClientRect(&after);
        if (after.right == before.right && after.bottom == before.bottom) break;
    }
    // After a collapse or a deletion the old position may lie beyond the new limit and is pulled
    // back to it.
    SetScrollPos(SB_VERT, std::min(GetScrollPos(SB_VERT), GetScrollLimit(SB_VERT)));
    SetScrollPos(SB_HORZ, std::min(GetScrollPos(SB_HORZ), GetScrollLimit(SB_HORZ)));
    updating_scroll_ = false;
}

// --- painting ---

void CTreeCtrl::PaintLines(CDC& dc, const Row& row, const Parts& parts) {
    // Items of the first level have lines only with TVS_LINESATROOT; a line runs down the
    // middle of each level's button column while that level has siblings still to come.
    const int root_level = (GetStyle() & TVS_LINESATROOT) ? 0 : 1;
    if (row.level < root_level) return;
    const COLORREF colour = line_color_ != TV_DEFAULTCOLOR ? line_color_ : GetSysColor(COLOR_GRAYTEXT);
    const int top = parts.row.top, bottom = parts.row.bottom, cy = (top + bottom) / 2;
    const int cx = (parts.button.left + parts.button.right) / 2;
    // The horizontal stub runs from the middle of the button column to where the images or the
    // label begin.
    DottedHorizontal(dc, cx, parts.button.right, cy, colour);
    const TreeNode* node = row.node;
    const bool first_of_all = row.level == 0 && IsFirstChild(node);
    // The first item of the whole tree has nothing above it, so its line starts at the middle;
    // other first children start at the top to meet their parent's row. A last sibling ends at the
    // middle: in a row from 36 to 54 with cy = 45 its dots stay within 36 to 45.
    DottedVertical(dc, cx, first_of_all ? cy : top, HasNextSibling(node) ? bottom : cy + 1, colour);
    int x = cx, level = row.level;
    for (const TreeNode* up = node->parent; up != nullptr && up != Root(); up = up->parent) {
        // Each step up moves one indent left into that ancestor's column. With TVS_LINESATROOT and
        // an indent of 19, a level 2 item has its own line at 47 and its ancestors' at 28 and 9.
        // An ancestor that is a last sibling leaves its column empty.
        x -= Indent();
        if (--level < root_level) break;
        if (HasNextSibling(up)) DottedVertical(dc, x, top, bottom, colour);
    }
}

// Draws the rows from the scroll position down to the bottom of the client area, asking the parent
// through NM_CUSTOMDRAW first for the whole control and then, if it wants that, for each row. One
// cd structure serves all these notices, so the fields that depend on the row are refilled each
// time round.
void CTreeCtrl::Paint(CDC& dc) {
    RECT client;
    GetClientRect(&client);
    CWnd* parent = GetParent();
    // The parent may destroy the control while it answers a notice. The handle is kept in a local
    // so that the checks after each send need no member of an object that may be gone.
    const HWND self = m_hWnd;
    NMTVCUSTOMDRAW cd;
    cd.nmcd.hdr.hwndFrom = m_hWnd;
    cd.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.hdc = dc.m_hDC;
    auto send = [&]() -> LRESULT {
        if (parent == nullptr) return CDRF_DODEFAULT;
        return parent->SendMessage(WM_NOTIFY, cd.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
    };
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.rc = client;
    const LRESULT pre = send();
    if (FromHandle(self) != this) return;
    CFont* font = GetFont();
    // Collected after the first notice, so what the parent changes in the tree while answering it
    // is part of this pass.
    const std::vector<Row> rows = VisibleRows();
    const bool focused = GetFocus() == this;
    for (int i = GetScrollPos(SB_VERT); i < static_cast<int>(rows.size()); ++i) {
        const Parts parts = RowParts(rows[static_cast<std::size_t>(i)], i);
        if (parts.row.top >= client.bottom) break;
        TreeNode* node = rows[static_cast<std::size_t>(i)].node;
        // Without focus the highlight stays only with TVS_SHOWSELALWAYS. The selected image and
        // CDIS_SELECTED do not depend on this and follow selected_ alone.
        const bool selected = node == selected_ && (focused || (GetStyle() & TVS_SHOWSELALWAYS));
        // Both colours are set anew for each row, because the parent may overwrite them in cd when
        // it answers. The label code below reads them back from cd, so such a change affects one
        // row only.
        cd.clrText = selected                         ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                     : text_color_ != TV_DEFAULTCOLOR ? text_color_
                                                      : GetSysColor(COLOR_WINDOWTEXT);
        cd.clrTextBk = selected                       ? GetSysColor(COLOR_HIGHLIGHT)
                       : bk_color_ != TV_DEFAULTCOLOR ? bk_color_
                                                      : GetSysColor(COLOR_WINDOW);
        cd.iLevel = rows[static_cast<std::size_t>(i)].level;
        cd.nmcd.rc = parts.row;
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(node);
        cd.nmcd.uItemState =
            (node == selected_ ? CDIS_SELECTED : 0u) | (node == selected_ && focused ? CDIS_FOCUS : 0u);
        cd.nmcd.lItemlParam = node->param;
        LRESULT item_result = CDRF_DODEFAULT;
        if (pre & CDRF_NOTIFYITEMDRAW) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            item_result = send();
            if (FromHandle(self) != this) return;
        }
        // With CDRF_SKIPDEFAULT nothing of the row is drawn here, but the post-paint notice
        // further down is still sent if the answer asked for it.
        if (!(item_result & CDRF_SKIPDEFAULT)) {
            if (GetStyle() & TVS_HASLINES) PaintLines(dc, rows[static_cast<std::size_t>(i)], parts);
            if ((GetStyle() & TVS_HASBUTTONS) && !node->children.empty() &&
                parts.button.right > parts.button.left) {
                const int cx = (parts.button.left + parts.button.right) / 2,
                          cy = (parts.row.top + parts.row.bottom) / 2;
                // A box of 9 by 9 pixels around the centre, since right and bottom are exclusive:
                // cx = 9 gives 5 to 14. It is filled after PaintLines has run, so that it covers
                // the dotted lines crossing it.
                RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
                dc.FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
                if (line_color_ != TV_DEFAULTCOLOR) {
                    CBrush line(line_color_);
                    dc.FrameRect(&box, &line);
                } else {
                    dc.FrameRect(&box, CBrush::FromHandle(GetSysColorBrush(COLOR_GRAYTEXT)));
                }
                dc.FillSolidRect(cx - 2, cy, 5, 1, GetSysColor(COLOR_WINDOWTEXT));
                // The horizontal bar alone makes a minus; the vertical one turns it into a plus
                // for a collapsed item.
                if (!(node->state & TVIS_EXPANDED))
                    dc.FillSolidRect(cx, cy - 2, 1, 5, GetSysColor(COLOR_WINDOWTEXT));
            }
            // Index 0 means that the item has no state image. State bits of 0x2000 give index 2.
            const UINT state_index = (node->state & TVIS_STATEIMAGEMASK) >> 12;
            if (state_images_ != nullptr && state_index != 0)
                state_images_->Draw(&dc, static_cast<int>(state_index),
                                    POINT{parts.state.left, parts.state.top}, 0);
            if (normal_images_ != nullptr) {
                const int image = node == selected_ ? node->selected_image : node->image;
                normal_images_->Draw(&dc, image, POINT{parts.image.left, parts.image.top}, 0);
            }
            dc.FillSolidRect(&parts.label, cd.clrTextBk);
            // The label's background was just filled with clrTextBk, so the text is drawn without
            // a background of its own.
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(cd.clrText);
            CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
            RECT text = parts.label;
            text.left += 2;
            // DT_NOPREFIX keeps an ampersand in the text as a character instead of turning it into
            // an underline.
            dc.DrawText(node->text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (old != nullptr) dc.SelectObject(old);
        }
        if (item_result & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            send();
            if (FromHandle(self) != this) return;
        }
    }
}

// --- mouse ---

void CTreeCtrl::MouseDown(UINT message, LPARAM lParam) {
    const HWND self = m_hWnd;
    if (GetFocus() != this) SetFocus();
    // Taking the focus sends messages that can run the parent's code, so the control may be gone
    // by now.
    if (FromHandle(self) != this) return;
    // The macros read signed 16-bit values, so coordinates left of or above the client area come
    // out negative and not as large numbers.
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    click_point_ = p;
    UINT flags = 0;
    TreeNode* node = HitTest(p, &flags);
    // The parent hears of the click before the tree acts on it, so that what it does on the click
    // comes before the selection's notices; a non-zero answer keeps the tree from acting at all.
    const LRESULT answer = Notify(message == WM_RBUTTONDOWN     ? NM_RCLICK
                                  : message == WM_LBUTTONDBLCLK ? NM_DBLCLK
                                                                : NM_CLICK);
    // The window check has to come first, since Valid reads live_. Valid is needed too, because
    // the parent may have deleted the clicked item in its handler. A right click gets this far but
    // triggers neither action below.
    if (FromHandle(self) != this || answer != 0 || node == nullptr || !Valid(node)) return;
    if (message == WM_LBUTTONDOWN) {
        if (flags & TVHT_ONITEMBUTTON) {
            ExpandNode(node, TVE_TOGGLE);
        } else if ((flags & TVHT_ONITEMSTATEICON) && (GetStyle() & TVS_CHECKBOXES)) {
            const UINT index = (node->state & TVIS_STATEIMAGEMASK) >> 12;
            // Index 2 goes back to 1 and any other index becomes 2, while the remaining state bits
            // stay. New items start at 1 under TVS_CHECKBOXES. A click here does not move the
            // selection.
            node->state = (node->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2);
            Invalidate();
        } else if (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) {
            SelectNode(node, TVC_BYMOUSE);
        }
    }
    // The button and the check box are left out, so a double click there toggles nothing at this
    // point.
    if (message == WM_LBUTTONDBLCLK && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)))
        ExpandNode(node, TVE_TOGGLE);
}

// --- messages ---

LRESULT CTreeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            UpdateScrollBars();
            return 0;
        case WM_DESTROY:
            // The nodes, the live handles and the selection go together, without a notice. After
            // this Valid refuses every handle that a caller still holds.
            root_->children.clear();
            live_.clear();
            selected_ = nullptr;
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        case WM_ERASEBKGND:
            return EraseFromMessage(this, wParam,
                                    bk_color_ != TV_DEFAULTCOLOR ? bk_color_ : GetSysColor(COLOR_WINDOW));
        case WM_SIZE:
        case WM_SETFONT: {
            // The base class runs first, so that the measuring in UpdateScrollBars sees the new
            // size or font.
            const LRESULT r = CWnd::DefWindowProc(message, wParam, lParam);
            UpdateScrollBars();
            Invalidate();
            return r;
        }
        case WM_VSCROLL:
        case WM_HSCROLL: {
            const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
            SCROLLINFO info;
            GetScrollInfo(bar, &info, SIF_ALL);
            // A line step is one row vertically and 10 pixels horizontally, matching the units
            // RowParts uses for the two positions.
            const int line = bar == SB_VERT ? 1 : 10, page = std::max(1, static_cast<int>(info.nPage));
            int pos = 0;
            if (!ScrollCodeTarget(LOWORD(static_cast<std::uintptr_t>(wParam)), info.nPos, line, page,
                                  HIWORD(static_cast<std::uintptr_t>(wParam)), info.nMin, info.nMax, &pos))
                return 0;
            // std::clamp needs its lower bound not to exceed the upper one; the inner max
            // guarantees that even for a negative limit.
            SetScrollPos(bar, std::clamp(pos, 0, std::max(0, GetScrollLimit(bar))));
            Invalidate();
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // The cast to SHORT restores the sign; without it, turning the wheel towards the user
            // would read as a large positive delta. A delta of -240 is two notches and moves 6
            // rows down.
            const int delta = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(wParam)));
            SetScrollPos(SB_VERT, std::clamp(GetScrollPos(SB_VERT) - delta / 120 * 3, 0,
                                             std::max(0, GetScrollLimit(SB_VERT))));
            Invalidate();
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            MouseDown(message, lParam);
            return 0;
        case WM_KEYDOWN: {
            const std::vector<Row> rows = VisibleRows();
            if (rows.empty()) return 0;
            // With no selection at is -1, so Down gives 0 and Up is raised to 0: either key
            // selects the first row.
            int at = selected_ != nullptr ? RowIndex(selected_) : -1;
            switch (static_cast<int>(wParam)) {
                case VK_UP:
                    at = std::max(0, at - 1);
                    break;
                case VK_DOWN:
                    at = std::min(static_cast<int>(rows.size()) - 1, at + 1);
                    break;
                case VK_HOME:
                    at = 0;
                    break;
                case VK_END:
                    at = static_cast<int>(rows.size()) - 1;
                    break;
                case VK_RIGHT:
                    if (selected_ != nullptr) ExpandNode(selected_, TVE_EXPAND);
                    return 0;
                case VK_LEFT:
                    // Left first closes an open branch and only on the next press moves to the
                    // parent. An item of the first level has the hidden root as its parent, which
                    // must not be selected, so nothing happens there.
                    if (selected_ != nullptr && (selected_->state & TVIS_EXPANDED) &&
                        !selected_->children.empty())
                        ExpandNode(selected_, TVE_COLLAPSE);
                    else if (selected_ != nullptr && selected_->parent != root_.get())
                        SelectNode(selected_->parent, TVC_BYKEYBOARD);
                    return 0;
                default:
                    return CWnd::DefWindowProc(message, wParam, lParam);
            }
            SelectNode(rows[static_cast<std::size_t>(std::max(0, at))].node, TVC_BYKEYBOARD);
            return 0;
        }
        case WM_GETDLGCODE:
            // Without this answer a dialog would use the arrow keys to move between its controls.
            return 0x0001;  // DLGC_WANTARROWS
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The highlight depends on the focus, so the rows have to be drawn again both when it
            // comes and when it goes.
            Invalidate(FALSE);
            return CWnd::DefWindowProc(message, wParam, lParam);

        case TVM_INSERTITEMA: {
            auto* insert = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
            if (insert == nullptr) return 0;
            TreeNode* parent =
                insert->hParent == nullptr || insert->hParent == TVI_ROOT ? root_.get() : insert->hParent;
            // A parent that has been deleted is refused and 0 returned, before anything is
            // allocated.
            if (parent != root_.get() && !Valid(parent)) return 0;
            auto node = std::make_unique<TreeNode>();
            node->parent = parent;
            const TVITEM& item = insert->item;
            if ((item.mask & TVIF_TEXT) && item.pszText != nullptr) node->text = item.pszText;
            if (item.mask & TVIF_IMAGE) node->image = item.iImage;
            if (item.mask & TVIF_SELECTEDIMAGE) node->selected_image = item.iSelectedImage;
            if (item.mask & TVIF_PARAM) node->param = item.lParam;
            // TVIS_SELECTED is removed because selected_ would not follow it; the item would carry
            // the bit without being the selection.
            if (item.mask & TVIF_STATE) node->state = item.state & item.stateMask & ~TVIS_SELECTED;
            if ((GetStyle() & TVS_CHECKBOXES) && !(node->state & TVIS_STATEIMAGEMASK))
                node->state |= INDEXTOSTATEIMAGEMASK(1);
            // Taken before the move below empties node. The address stays the same while the
            // vector grows or is sorted, which lets it serve as the handle.
            TreeNode* raw = node.get();
            live_.insert(raw);
            auto& siblings = parent->children;
            // The end is also the place used when hInsertAfter is null or is not a child of this
            // parent.
            auto at = siblings.end();
            if (insert->hInsertAfter == TVI_FIRST) {
                at = siblings.begin();
            } else if (insert->hInsertAfter == TVI_SORT) {
                // Finds the first sibling with a greater text, so equal texts keep their order of
                // insertion: c goes between b and d. This gives a sorted list only if the siblings
                // are sorted already. The comparison is by character code, so B comes before a.
                at = std::find_if(siblings.begin(), siblings.end(),
                                  [&](const std::unique_ptr<TreeNode>& c) { return c->text > raw->text; });
            } else if (insert->hInsertAfter != TVI_LAST && insert->hInsertAfter != nullptr) {
                const auto found = std::find_if(
                    siblings.begin(), siblings.end(),
                    [&](const std::unique_ptr<TreeNode>& c) { return c.get() == insert->hInsertAfter; });
                if (found != siblings.end()) at = found + 1;
            }
            siblings.insert(at, std::move(node));
            UpdateScrollBars();
            Invalidate();
            return reinterpret_cast<LRESULT>(raw);
        }
        case TVM_DELETEITEM: {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            // Tested before Valid, since neither the root marker nor null is in live_. Either one
            // empties the whole tree, without a selection notice.
            if (item == TVI_ROOT || item == nullptr) {
                root_->children.clear();
                live_.clear();
                selected_ = nullptr;
            } else {
                if (!Valid(item)) return FALSE;
                Unlink(item);
            }
            UpdateScrollBars();
            Invalidate();
            return TRUE;
        }
        case TVM_EXPAND: {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            if (!Valid(item)) return FALSE;
            // TVE_TOGGLE has the bits of both TVE_COLLAPSE and TVE_EXPAND, so the mask keeps the
            // action and drops the higher flag bits.
            return ExpandNode(item, static_cast<UINT>(wParam) & TVE_TOGGLE) ? TRUE : FALSE;
        }
        case TVM_GETITEMRECT: {
            auto* rc = reinterpret_cast<RECT*>(lParam);
            if (rc == nullptr) return FALSE;
            HTREEITEM item = nullptr;
            // The handle must be read before rc is written, as both use the same memory. It is
            // only compared with the rows and not followed, so a stale handle or an item in a
            // collapsed branch ends in FALSE.
            std::memcpy(&item, static_cast<const void*>(rc), sizeof(item));
            const std::vector<Row> rows = VisibleRows();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].node != item) continue;
                const Parts parts = RowParts(rows[i], static_cast<int>(i));
                if (wParam != 0) {
                    *rc = parts.label;
                } else {
                    RECT client;
                    GetClientRect(&client);
                    *rc = RECT{0, parts.row.top, client.right, parts.row.bottom};
                }
                return TRUE;
            }
            return FALSE;
        }
        case TVM_GETCOUNT: {
            std::size_t count = 0;
            std::vector<const TreeNode*> stack{root_.get()};
            while (!stack.empty()) {
                const TreeNode* node = stack.back();
                stack.pop_back();
                // Counting the children of each node leaves the hidden root out and takes in
                // collapsed branches: two items, one of them with three children, give 5.
                count += node->children.size();
                for (const auto& c : node->children)
                    stack.push_back(c.get());
            }
            return static_cast<LRESULT>(count);
        }
        case TVM_GETINDENT:
            return Indent();
        case TVM_GETITEMHEIGHT:
            return ItemHeight();
        case TVM_GETVISIBLECOUNT: {
            RECT rc;
            GetClientRect(&rc);
            return rc.bottom / ItemHeight();
        }
        case TVM_SETIMAGELIST: {
            // lParam carries a CImageList pointer and not an image list handle. Only the pointer
            // is stored, and the previous one goes back to the caller; nothing here deletes a
            // list.
            CImageList*& slot = static_cast<int>(wParam) == TVSIL_STATE ? state_images_ : normal_images_;
            CImageList* old = slot;
            slot = reinterpret_cast<CImageList*>(lParam);
            UpdateScrollBars();
            Invalidate();
            return reinterpret_cast<LRESULT>(old);
        }
        case TVM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(static_cast<int>(wParam) == TVSIL_STATE ? state_images_
                                                                                     : normal_images_);
        case TVM_GETNEXTITEM: {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            // These codes need no item and ignore lParam, so they are answered before the Valid
            // check that the codes in the second switch depend on.
            switch (static_cast<UINT>(wParam)) {
                case TVGN_ROOT:
                    return root_->children.empty() ? 0
                                                   : reinterpret_cast<LRESULT>(root_->children.front().get());
                case TVGN_CARET:
                    return reinterpret_cast<LRESULT>(selected_);
                case TVGN_FIRSTVISIBLE: {
                    const std::vector<Row> rows = VisibleRows();
                    const int top = GetScrollPos(SB_VERT);
                    return top < static_cast<int>(rows.size())
                               ? reinterpret_cast<LRESULT>(rows[static_cast<std::size_t>(top)].node)
                               : 0;
                }
                case TVGN_LASTVISIBLE: {
                    const std::vector<Row> rows = VisibleRows();
                    // The last row of the expanded tree, which may well be scrolled out of the
                    // window.
                    return rows.empty() ? 0 : reinterpret_cast<LRESULT>(rows.back().node);
                }
                default:
                    break;
            }
            if (!Valid(item)) return 0;
            switch (static_cast<UINT>(wParam)) {
                case TVGN_CHILD:
                    return item->children.empty() ? 0
                                                  : reinterpret_cast<LRESULT>(item->children.front().get());
                case TVGN_PARENT:
                    // The hidden root is never handed out; a first-level item reports no parent.
                    return item->parent == root_.get() ? 0 : reinterpret_cast<LRESULT>(item->parent);
                case TVGN_NEXT:
                case TVGN_PREVIOUS: {
                    auto& siblings = item->parent->children;
                    for (std::size_t i = 0; i < siblings.size(); ++i) {
                        if (siblings[i].get() != item) continue;
                        if (wParam == TVGN_NEXT)
                            return i + 1 < siblings.size() ? reinterpret_cast<LRESULT>(siblings[i + 1].get())
                                                           : 0;
                        return i > 0 ? reinterpret_cast<LRESULT>(siblings[i - 1].get()) : 0;
                    }
                    return 0;
                }
                case TVGN_NEXTVISIBLE:
                case TVGN_PREVIOUSVISIBLE: {
                    // Visible means not inside a collapsed branch, so the neighbour may be off the
                    // screen. An item that is itself hidden has no row and gives 0.
                    const std::vector<Row> rows = VisibleRows();
                    for (std::size_t i = 0; i < rows.size(); ++i) {
                        if (rows[i].node != item) continue;
                        if (wParam == TVGN_NEXTVISIBLE)
                            return i + 1 < rows.size() ? reinterpret_cast<LRESULT>(rows[i + 1].node) : 0;
                        return i > 0 ? reinterpret_cast<LRESULT>(rows[i - 1].node) : 0;
                    }
                    return 0;
                }
                default:
                    return 0;
            }
        }
        case TVM_SELECTITEM: {
            if (static_cast<UINT>(wParam) != TVGN_CARET) return FALSE;
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            if (item == nullptr) {
                SelectNode(nullptr, TVC_UNKNOWN);
                return TRUE;
            }
            if (!Valid(item)) return FALSE;
            SelectNode(item, TVC_UNKNOWN);
            return TRUE;
        }
        case TVM_GETITEMA: {
            auto* item = reinterpret_cast<TVITEM*>(lParam);
            if (item == nullptr || !Valid(item->hItem)) return FALSE;
            const TreeNode* node = item->hItem;
            if (item->mask & TVIF_TEXT) CopyText(node->text, item->pszText, item->cchTextMax);
            if (item->mask & TVIF_IMAGE) item->iImage = node->image;
            if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = node->selected_image;
            if (item->mask & TVIF_PARAM) item->lParam = node->param;
            if (item->mask & TVIF_STATE) item->state = node->state & item->stateMask;
            if (item->mask & TVIF_CHILDREN) item->cChildren = node->children.empty() ? 0 : 1;
            return TRUE;
        }
        case TVM_SETITEMA: {
            auto* item = reinterpret_cast<const TVITEM*>(lParam);
            if (item == nullptr || !Valid(item->hItem)) return FALSE;
            TreeNode* node = item->hItem;
            if ((item->mask & TVIF_TEXT) && item->pszText != nullptr) node->text = item->pszText;
            if (item->mask & TVIF_IMAGE) node->image = item->iImage;
            if (item->mask & TVIF_SELECTEDIMAGE) node->selected_image = item->iSelectedImage;
            if (item->mask & TVIF_PARAM) node->param = item->lParam;
            if (item->mask & TVIF_STATE) {
                // Only the bits in the mask change: state 0x1020 with mask 0xF000 and new value
                // 0x2000 becomes 0x2020.
                const UINT mask = item->stateMask & ~TVIS_SELECTED;
                node->state = (node->state & ~mask) | (item->state & mask);
            }
            Invalidate();
            return TRUE;
        }
        case TVM_HITTEST: {
            auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (info == nullptr) return 0;
            info->hItem = nullptr;
            info->flags = TVHT_NOWHERE;
            const std::vector<Row> rows = VisibleRows();
            // A negative y is handled apart because integer division rounds towards zero, so -5 /
            // 18 would hit the first row. With position 3 and rows of 18, y = 40 gives 3 + 2 = 5.
            const int index = GetScrollPos(SB_VERT) + (info->pt.y >= 0 ? info->pt.y / ItemHeight() : -1);
            if (info->pt.y < 0 || index < 0 || index >= static_cast<int>(rows.size())) return 0;
            const Parts parts = RowParts(rows[static_cast<std::size_t>(index)], index);
            // Set for any point in the row's height, even in the blank space beside the label, so
            // callers have to look at flags to know whether the item itself was hit.
            info->hItem = rows[static_cast<std::size_t>(index)].node;
            if (Contains(parts.label, info->pt))
                info->flags = TVHT_ONITEMLABEL;
            else if (Contains(parts.image, info->pt))
                info->flags = TVHT_ONITEMICON;
            else if (Contains(parts.state, info->pt))
                info->flags = TVHT_ONITEMSTATEICON;
            else if ((GetStyle() & TVS_HASBUTTONS) && Contains(parts.button, info->pt) &&
                     !info->hItem->children.empty())
                info->flags = TVHT_ONITEMBUTTON;
            else if (info->pt.x < parts.state.left)
                info->flags = TVHT_ONITEMINDENT;
            else
                info->flags = TVHT_ONITEMRIGHT;
            return reinterpret_cast<LRESULT>(info->hItem);
        }
        case TVM_SORTCHILDRENCB: {
            auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
            if (sort == nullptr || sort->lpfnCompare == nullptr) return FALSE;
            TreeNode* parent =
                sort->hParent == nullptr || sort->hParent == TVI_ROOT ? root_.get() : sort->hParent;
            if (parent != root_.get() && !Valid(parent)) return FALSE;
            // Sorts the direct children only and keeps the order of those that compare equal. The
            // callback gets the items' param values, not their handles. The owning pointers move
            // but the nodes do not, so handles stay valid.
            std::stable_sort(parent->children.begin(), parent->children.end(),
                             [&](const std::unique_ptr<TreeNode>& a, const std::unique_ptr<TreeNode>& b) {
                                 return sort->lpfnCompare(a->param, b->param, sort->lParam) < 0;
                             });
            Invalidate();
            return TRUE;
        }
        case TVM_SETBKCOLOR:
        case TVM_SETTEXTCOLOR:
        case TVM_SETLINECOLOR: {
            COLORREF& slot = message == TVM_SETBKCOLOR     ? bk_color_
                             : message == TVM_SETTEXTCOLOR ? text_color_
                                                           : line_color_;
            const COLORREF old = slot;
            // TV_DEFAULTCOLOR may be stored like any colour; Paint and PaintLines replace it with
            // the system colour when they draw, not here.
            slot = static_cast<COLORREF>(lParam);
            Invalidate();
            return static_cast<LRESULT>(old);
        }
        case TVM_GETBKCOLOR:
            return static_cast<LRESULT>(bk_color_);
        case TVM_GETTEXTCOLOR:
            return static_cast<LRESULT>(text_color_);
        case TVM_GETLINECOLOR:
            return static_cast<LRESULT>(line_color_);
        case TVM_ENSUREVISIBLE: {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            if (!Valid(item)) return FALSE;
            for (TreeNode* p = item->parent; p != nullptr && p != root_.get(); p = p->parent)
                p->state |= TVIS_EXPANDED;
            // Opening the ancestors can add rows, so the range has to grow before a position is
            // set in it. The branches opened here send no expansion notice.
            UpdateScrollBars();
            const int index = RowIndex(item);
            RECT rc;
            GetClientRect(&rc);
            const int page = std::max(1, static_cast<int>(rc.bottom) / ItemHeight());
            const int top = GetScrollPos(SB_VERT);
            // Scrolls no further than needed. With top 3 and a page of 6, row 12 gives 12 - 6 + 1
            // = 7 and becomes the last full row; a row already in view moves nothing.
            if (index < top)
                SetScrollPos(SB_VERT, index);
            else if (index >= top + page)
                SetScrollPos(SB_VERT, index - page + 1);
            Invalidate();
            return TRUE;
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
