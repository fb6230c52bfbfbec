// The tree control with drawn labels and smart check boxes, and the check-box tree.

#include "tree.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "colors.h"
#include "pal/text.h"
#include "skinbutton.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

// Two tree views with check boxes. The first keeps a record per item beside the control, keyed by
// item handle; inserting makes it, deleting drops it, and drawing, clicks and checks look it up.
// Notices arrive in OnChildNotify, which draws labels through CustomDraw and turns clicks and
// selection changes into OnTreeEvent calls; m_bClicked keeps one action from being reported twice.
// In smart mode the records also count descendants and checked descendants, and changes climb the
// parents through UpdateAncestorCount. The second tree has no records: an item's icon index is its
// state, and WindowProc applies the exclusion between roots when a box is pressed.
ZELCONTROL_DEFINE_CLASS(CTreeCtrlEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateTreeCtrl, 510, zelcontrol::ITreeCtrlEx)

using pal::BOOL;
using pal::HTREEITEM;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;
using zelcontrol::TreeItemInfo;

namespace {

// LabelArea and CustomDraw compare the image number read back from an item with this value.
// CustomDraw moves the label of such an item left by one icon width.
constexpr int kImageWordImage = 0xFFFE;

}  // namespace

namespace zelcontrol {

// The defaults are the same two colours the tree's constructor gives m_crText and m_crBack, so a
// new item looks like the tree until SetItemTextColor changes its record. Each record holds its
// own copy.
TreeItemInfo::TreeItemInfo()
    : text_color(RgbMakePimColor(zelGetColor2(2, 0))), back_color(RgbMakePimColor(zelGetColor2(17, 0))) {}

}  // namespace zelcontrol

// --- records and look ---

CTreeCtrlEx::CTreeCtrlEx()
    : m_crBack(RgbMakePimColor(zelGetColor2(17, 0))),
      m_crText(RgbMakePimColor(zelGetColor2(2, 0))),
      m_crSelBack(ColorsetMakePimColor(12, -0.2f, -0.1f)),
      m_crSelText(ColorsetMakePimColor(11, 0.99f, 0.99f)) {}

// The window is destroyed here and not left to the base destructor, because by then this class's
// OnDestroy could no longer be reached. It also goes before the image lists, since the control
// still refers to them while it lives.
CTreeCtrlEx::~CTreeCtrlEx() {
    if (IsWindow()) DestroyWindow();
    m_imageList.DeleteImageList();
    m_stateImageList.DeleteImageList();
}

// Does nothing and returns 0. The calls from OnClick, OnDoubleClick and OnChildNotify ignore the
// returned value, so an answer given here cannot stop a click or a selection change.
int CTreeCtrlEx::OnTreeEvent(pal::WORD /*code*/, HTREEITEM /*item*/) {
    return 0;
}

// Returns null for a handle without a record, and the callers use that as their test for a valid
// item. The map holds each record through a smart pointer, so the returned address survives later
// inserts and ends only when the item's entry is erased.
TreeItemInfo* CTreeCtrlEx::Info(HTREEITEM item) {
    const auto it = m_items.find(item);
    return it != m_items.end() ? it->second.get() : nullptr;
}

const TreeItemInfo* CTreeCtrlEx::ItemInfo(HTREEITEM item) const {
    const auto it = m_items.find(item);
    return it != m_items.end() ? it->second.get() : nullptr;
}

// Only marks the window for painting, so several calls in a row cost little. RDW_FRAME includes
// the border, which makes OnNcPaint draw the frame again.
void CTreeCtrlEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
}

// The image number is one-based and sits in bits 12 to 15 of the item state: image 2 becomes
// 0x2000. The mask limits the change to those bits, so selection and expansion stay as they are.
// Only the picture changes; the record is the caller's business.
void CTreeCtrlEx::SetStateImage(HTREEITEM item, int image) {
    pal::CTreeCtrl::SetItemState(item, pal::INDEXTOSTATEIMAGEMASK(static_cast<UINT>(image)),
                                 pal::TVIS_STATEIMAGEMASK);
}

// Needs a window for the device context. When UseCheckBox is called before the window exists, this
// returns at once and PreSubclassWindow builds the images later from the stored flag.
void CTreeCtrlEx::BuildStateImages() {
    if (!IsWindow()) return;
    pal::CClientDC dc(this);
    zelcontrol::BuildCheckStateImages(&dc, &m_stateImageList, Rgb(m_crBack));
    SetImageList(&m_stateImageList, pal::TVSIL_STATE);
}

void CTreeCtrlEx::PreSubclassWindow() {
    // The window style serves only as a request for this class's own boxes. It is taken off again
    // because with it the control would bring its own state images and toggle them by itself,
    // beside the records kept here.
    if (GetStyle() & pal::TVS_CHECKBOXES) {
        m_bUseCheckBox = 1;
        ModifyStyle(pal::TVS_CHECKBOXES, 0);
    }
    if (m_bUseCheckBox) BuildStateImages();
    pal::CTreeCtrl::PreSubclassWindow();
}

// --- items ---

HTREEITEM CTreeCtrlEx::InsertItemStruct(const pal::TVINSERTSTRUCT* insert) {
    // The InsertItem overloads below all end here, so this is where an item gets its record. The
    // caller's structure is copied because the state fields are changed before it is passed on.
    if (insert == nullptr) return nullptr;
    auto info = std::make_unique<TreeItemInfo>();
    pal::TVINSERTSTRUCT copy = *insert;
    // Whatever state image the caller asked for is replaced by image 1 (0x1000), the unchecked
    // box, because a new record starts unchecked. The other state bits pass through.
    copy.item.mask |= pal::TVIF_STATE;
    copy.item.state = (copy.item.state & ~pal::TVIS_STATEIMAGEMASK) | 0x1000;
    copy.item.stateMask |= 0xF000;
    HTREEITEM item = pal::CTreeCtrl::InsertItem(&copy);
    if (item == nullptr) return nullptr;
    // Stored only once the control has returned a handle, so a failed insert leaves no record
    // behind.
    m_items[item] = std::move(info);
    // Each ancestor gains one descendant, and its check is worked out anew. A checked parent with
    // 1 of 1 descendants checked gets 1 of 2, loses its check and returns -1, so the grandparent's
    // checked count drops by one while its total grows by one.
    if (m_bSmartCheck) {
        int change = 0;
        for (HTREEITEM p = GetParentItem(item); p != nullptr; p = GetParentItem(p)) {
            IncrementTotal(p);
            change = UpdateAncestorCount(p, change);
        }
    }
    Redraw();
    return item;
}

HTREEITEM CTreeCtrlEx::InsertItem(const char* text, int image, int selected_image, HTREEITEM parent,
                                  HTREEITEM after) {
    pal::TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = pal::TVIF_TEXT | pal::TVIF_IMAGE | pal::TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(text != nullptr ? text : "");
    insert.item.iImage = image;
    insert.item.iSelectedImage = selected_image;
    return InsertItemStruct(&insert);
}

HTREEITEM CTreeCtrlEx::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after) {
    pal::TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = pal::TVIF_TEXT;
    insert.item.pszText = const_cast<char*>(text != nullptr ? text : "");
    return InsertItemStruct(&insert);
}

HTREEITEM CTreeCtrlEx::InsertItem(UINT mask, const char* text, int image, int selected_image, UINT state,
                                  UINT state_mask, LPARAM data, HTREEITEM parent, HTREEITEM after) {
    pal::TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // The mask decides which of the fields filled in below take effect. State image bits given in
    // state are overridden in InsertItemStruct.
    insert.item.mask = mask;
    insert.item.pszText = const_cast<char*>(text != nullptr ? text : "");
    insert.item.iImage = image;
    insert.item.iSelectedImage = selected_image;
    insert.item.state = state;
    insert.item.stateMask = state_mask;
    insert.item.lParam = data;
    return InsertItemStruct(&insert);
}

void CTreeCtrlEx::DeleteItem(HTREEITEM item) {
    if (item == nullptr) return;
    // The branch leaves its ancestors' counts, and the records of all its items are freed.
    if (m_bSmartCheck && Info(item) != nullptr) {
        // The counts are corrected while the item is still in the tree, since the parent chain
        // can't be followed afterwards. For an unchecked item with 3 descendants, 2 of them
        // checked, the ancestors lose 4 from their totals and the change starts at -2.
        const TreeItemInfo* info = Info(item);
        const int removed_total = 1 + info->total;
        int change = -((info->checked ? 1 : 0) + info->checked_count);
        for (HTREEITEM p = GetParentItem(item); p != nullptr; p = GetParentItem(p)) {
            TreeItemInfo* up = Info(p);
            if (up == nullptr) break;
            up->total = std::max(0, up->total - removed_total);
            if (up->total == 0) {
                // No branch left: the item keeps its own check.
                up->checked_count = 0;
                SetStateImage(p, up->checked ? 2 : 1);
                change = 0;
                continue;
            }
            change = UpdateAncestorCount(p, change);
        }
    }
    // Collects the whole branch before the control deletes it, as the child links are needed to
    // find the records. The list grows while it is read, so the loop goes by index; an iterator
    // would be invalidated by push_back.
    std::vector<HTREEITEM> branch{item};
    for (std::size_t i = 0; i < branch.size(); ++i) {
        for (HTREEITEM c = GetChildItem(branch[i]); c != nullptr; c = GetNextSiblingItem(c))
            branch.push_back(c);
    }
    for (HTREEITEM h : branch)
        m_items.erase(h);
    Redraw();
    pal::CTreeCtrl::DeleteItem(item);
}

BOOL CTreeCtrlEx::DeleteAllItems() {
    SelectItem(nullptr);
    CollapseAll();
    const BOOL result = pal::CTreeCtrl::DeleteItem(pal::TVI_ROOT);
    // The keys are handles of items that are gone now. A record left behind could be taken for
    // that of a later item that gets the same handle.
    m_items.clear();
    Redraw();
    return result;
}

void CTreeCtrlEx::SetItemTooltipText(HTREEITEM item, const char* text) {
    if (TreeItemInfo* info = Info(item)) info->tooltip = text != nullptr ? text : "";
}

void CTreeCtrlEx::SetRedraw(BOOL on) {
    SendMessage(pal::WM_SETREDRAW, on ? 1 : 0, 0);
    // Remembered because ExpandAll switches drawing off and on itself and must not turn it on for
    // a caller who has it off.
    m_bRedraw = on ? 1 : 0;
    if (on) Redraw();
}

void CTreeCtrlEx::SetItemHighlight(BOOL on) {
    m_bHighlight = on ? 1 : 0;
    Redraw();
}

void CTreeCtrlEx::AddIcon(pal::WORD icon_id) {
    // The list is made with the first icon, and an icon's image number is its place in the order
    // of calls, starting at 0. An icon that can't be loaded takes no number. The control shows the
    // list only after MakeImageList.
    if (m_imageList.GetSafeHandle() == nullptr)
        m_imageList.Create(16, 16, pal::ILC_COLOR32 | pal::ILC_MASK, 16, 16);
    auto icon =
        static_cast<pal::HICON>(GetImageResource(nullptr, zeldrawing::MakeIntResource(icon_id), 1, 0, 0));
    if (icon == nullptr) return;
    m_imageList.Add(icon);
    ReleaseResource(icon);  // the cache's icon: given back, never destroyed here
}

void CTreeCtrlEx::MakeImageList() {
    if (m_imageList.GetSafeHandle() != nullptr) SetImageList(&m_imageList, pal::TVSIL_NORMAL);
}

void CTreeCtrlEx::DeleteImageList() {
    if (m_imageList.GetSafeHandle() == nullptr) return;
    // The control is detached first; otherwise it would go on drawing with a list that no longer
    // exists. A different list set on the control is left alone.
    if (GetImageList(pal::TVSIL_NORMAL) == &m_imageList) SetImageList(nullptr, pal::TVSIL_NORMAL);
    m_imageList.DeleteImageList();
}

// --- expansion and navigation ---

void CTreeCtrlEx::ExpandBranch(HTREEITEM item) {
    // Opens an item before its children and goes down through the whole branch. Leaves and null
    // end the recursion.
    if (item == nullptr || !ItemHasChildren(item)) return;
    Expand(item, pal::TVE_EXPAND);
    for (HTREEITEM c = GetChildItem(item); c != nullptr; c = GetNextSiblingItem(c))
        ExpandBranch(c);
}

void CTreeCtrlEx::CollapseBranch(HTREEITEM item) {
    if (item == nullptr || !ItemHasChildren(item)) return;
    Expand(item, pal::TVE_COLLAPSE);
    HTREEITEM first = GetChildItem(item);
    if (first != nullptr && ItemHasChildren(first)) {
        for (HTREEITEM c = first; c != nullptr; c = GetNextSiblingItem(c))
            CollapseBranch(c);
    }
}

void CTreeCtrlEx::ExpandAll() {
    // Without a selection the first root is used, and it is then selected below. An empty tree has
    // nothing to expand and returns.
    HTREEITEM keep = GetSelectedItem();
    if (keep == nullptr) keep = GetRootItem();
    if (keep == nullptr) return;
    for (HTREEITEM r = GetRootItem(); r != nullptr; r = GetNextSiblingItem(r))
        ExpandBranch(r);
    SelectItem(keep);
    SetScrollPos(pal::SB_VERT, 0);
    // The message is sent directly and not through SetRedraw, so m_bRedraw keeps the caller's
    // setting. If the caller has drawing off, neither message is sent and it stays off.
    if (m_bRedraw) SendMessage(pal::WM_SETREDRAW, 0, 0);
    EnsureVisible(keep);
    SetScrollPos(pal::SB_HORZ, 0);
    if (m_bRedraw) {
        SendMessage(pal::WM_SETREDRAW, 1, 0);
        Invalidate();
    }
}

void CTreeCtrlEx::CollapseAll() {
    for (HTREEITEM r = GetRootItem(); r != nullptr; r = GetNextSiblingItem(r))
        CollapseBranch(r);
    // The first root becomes the selection whatever was selected before. SelectItem marks the
    // change, so it raises no click event.
    if (HTREEITEM first = GetRootItem()) SelectItem(first);
}

BOOL CTreeCtrlEx::SelectItem(HTREEITEM item) {
    // Clearing the selection needs no click mark: the handler of the selection notice raises its
    // event only for a new item that isn't null.
    if (item == nullptr) return pal::CTreeCtrl::SelectItem(nullptr);
    if (Info(item) == nullptr) {
        // An item without record leaves the selection where it is.
        item = GetSelectedItem();
        if (item == nullptr) return pal::TRUE;
    }
    // The current selection again changes nothing: no notice comes that would clear the click
    // mark, which would then swallow the event of the next change (an arrow key's).
    if (item == GetSelectedItem()) return pal::TRUE;
    // Marks the change as made by code. The TVN_SELCHANGEDA handler then skips CE_TREE_CLICK and
    // clears the mark, so callers may select an item without seeing it reported as a click.
    m_bClicked = 1;
    return pal::CTreeCtrl::SelectItem(item);
}

HTREEITEM CTreeCtrlEx::GetLastItem(HTREEITEM item) {
    // Null stands for the whole tree, so the search begins at the last root. From there it goes to
    // the last child again and again until an item has none; a leaf given as start is its own
    // result.
    if (item == nullptr) {
        for (HTREEITEM r = GetRootItem(); r != nullptr; r = GetNextSiblingItem(r))
            item = r;
        if (item == nullptr) return nullptr;
    }
    for (;;) {
        HTREEITEM child = GetChildItem(item);
        if (child == nullptr) return item;
        HTREEITEM last = child;
        for (HTREEITEM c = child; c != nullptr; c = GetNextSiblingItem(c))
            last = c;
        item = last;
    }
}

HTREEITEM CTreeCtrlEx::GetNextItem(HTREEITEM item) {
    // Steps through the tree from top to bottom, parents before children, whether branches are
    // open or not. With A holding B and C, C holding D, and E after A, the step from D climbs over
    // C and A, which settles on A's next sibling E.
    if (item == nullptr) return nullptr;
    if (HTREEITEM child = GetChildItem(item)) return child;
    for (HTREEITEM p = item; p != nullptr; p = GetParentItem(p)) {
        if (HTREEITEM next = GetNextSiblingItem(p)) return next;
    }
    return nullptr;
}

HTREEITEM CTreeCtrlEx::GetPrevItem(HTREEITEM item) {
    // The reverse of GetNextItem. In the same tree the step back from E takes the sibling A and
    // goes down to its last item, D; from the first child it goes to the parent, and from the
    // first root to null.
    if (item == nullptr) return nullptr;
    if (HTREEITEM prev = GetPrevSiblingItem(item)) return GetLastItem(prev);
    return GetParentItem(item);
}

HTREEITEM CTreeCtrlEx::FindItem(const char* text, BOOL match_case, BOOL down, BOOL whole_word, BOOL wrap,
                                HTREEITEM start) {
    std::string needle = text != nullptr ? text : "";
    if (needle.empty()) return nullptr;
    // Code-page 949 text: a two-byte character is one character, never folded, no letter of a
    // word, and no place for an occurrence to start or end inside it.
    if (!match_case) needle = pal::AsciiLower(needle);
    if (start == nullptr) start = GetSelectedItem();
    HTREEITEM item = start != nullptr ? (down ? GetNextItem(start) : GetPrevItem(start)) : nullptr;
    if (item == nullptr) item = down ? GetRootItem() : GetLastItem(nullptr);
    // The start item itself is never tested; reaching it again means the tree has been gone
    // through.
    while (item != nullptr && item != start) {
        std::string hay = GetItemText(item);
        if (!match_case) hay = pal::AsciiLower(hay);
        // Where each character starts, and whether it is a letter of a word.
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < hay.size(); ++i) {
            starts.push_back(i);
            if (pal::IsCp949LeadByte(static_cast<unsigned char>(hay[i])) && i + 1 < hay.size()) ++i;
        }
        // The end of the text counts as a boundary too, so an occurrence may finish there. The
        // starts are collected in rising order, which the binary searches here and below depend
        // on.
        const auto starts_here = [&](std::size_t at) {
            return at == hay.size() || std::binary_search(starts.begin(), starts.end(), at);
        };
        // Letters and the underscore make up words, digits don't. As whole word, "tree" is found
        // in "tree2" but not in "tree_item".
        const auto word_char_at = [&](std::size_t at) {  // `at` starts a character
            const auto c = static_cast<unsigned char>(hay[at]);
            return !pal::IsCp949LeadByte(c) && (std::isalpha(c) != 0 || c == '_');
        };
        // An occurrence that is not a whole word is passed over whole: the search goes on in the
        // text after it.
        for (std::size_t at = hay.find(needle); at != std::string::npos;) {
            const std::size_t end = at + needle.size();
            // The second byte of a two-byte character can equal an ASCII letter. In the bytes 81
            // 41 41 a search for "A" first hits offset 1, but characters start only at 0 and 2, so
            // it tries again one byte further and accepts offset 2.
            if (!starts_here(at) || !starts_here(end)) {
                at = hay.find(needle, at + 1);
                continue;
            }
            if (!whole_word) return item;
            // Finds the occurrence's own start; the entry before it is the start of the preceding
            // character. Looking at the byte before would be wrong after a two-byte character,
            // whose second byte may look like a letter.
            const auto before = std::lower_bound(starts.begin(), starts.end(), at);
            const bool left_ok = before == starts.begin() || !word_char_at(*(before - 1));
            const bool right_ok = end >= hay.size() || !word_char_at(end);
            if (left_ok && right_ok) return item;
            at = hay.find(needle, end);
        }
        HTREEITEM next = down ? GetNextItem(item) : GetPrevItem(item);
        if (next == nullptr) {
            // Wrapping needs a start item to stop at. With none, the loop would go round the tree
            // forever, so the search ends after one pass.
            if (!wrap || start == nullptr) return nullptr;
            next = down ? GetRootItem() : GetLastItem(nullptr);
        }
        item = next;
    }
    return nullptr;
}

void CTreeCtrlEx::SetItemTextColor(HTREEITEM item, PimColor color) {
    if (TreeItemInfo* info = Info(item)) {
        info->text_color = color;
        Redraw();
    }
}

void CTreeCtrlEx::SetItemBold(HTREEITEM item, BOOL bold) {
    if (TreeItemInfo* info = Info(item)) {
        info->bold = bold;
        Redraw();
    }
}

void CTreeCtrlEx::SetItemText(HTREEITEM item, const char* text) {
    if (TreeItemInfo* info = Info(item)) {
        info->text = text != nullptr ? text : "";
        Redraw();
    }
    pal::CTreeCtrl::SetItemText(item, text);
}

// --- check boxes ---

void CTreeCtrlEx::UseCheckBox(BOOL use, BOOL smart) {
    // The old images are detached and dropped even when boxes stay on, so calling this again
    // builds them anew.
    if (m_stateImageList.GetSafeHandle() != nullptr) {
        if (GetImageList(pal::TVSIL_STATE) == &m_stateImageList) SetImageList(nullptr, pal::TVSIL_STATE);
        m_stateImageList.DeleteImageList();
    }
    m_bUseCheckBox = use ? 1 : 0;
    // The descendant totals grow only in InsertItemStruct while this flag is set; nothing here
    // counts items already in the tree. Smart mode therefore has to be chosen before the items are
    // inserted.
    m_bSmartCheck = smart ? 1 : 0;
    if (use) BuildStateImages();
}

BOOL CTreeCtrlEx::GetCheckItem(HTREEITEM item) {
    TreeItemInfo* info = Info(item);
    if (!m_bUseCheckBox || info == nullptr) return pal::FALSE;
    // A leaf, or any item outside smart mode, answers from its own flag. A smart parent answers
    // from its counts and is checked only when all its descendants are, so a partly checked one
    // reads as unchecked.
    if (!m_bSmartCheck || info->total == 0) return info->checked ? pal::TRUE : pal::FALSE;
    return info->checked_count == info->total && info->checked_count != 0 ? pal::TRUE : pal::FALSE;
}

// Picks the box picture: 0 for no box, 1 unchecked, 2 checked, 3 partly checked. With 3
// descendants, a checked count of 0, 2 and 3 gives 1, 3 and 2.
int CTreeCtrlEx::GetStateImage(HTREEITEM item) {
    TreeItemInfo* info = Info(item);
    if (!m_bUseCheckBox || info == nullptr) return 0;
    if (!m_bSmartCheck || info->total == 0) return info->checked ? 2 : 1;
    if (info->checked_count == 0) return 1;
    return info->checked_count == info->total ? 2 : 3;
}

void CTreeCtrlEx::SetItemCheckState(HTREEITEM item, BOOL check) {
    TreeItemInfo* info = Info(item);
    if (!m_bUseCheckBox || info == nullptr) return;
    // Takes for granted that the whole branch gets the same state, which is why the checked count
    // becomes either the full total or 0. SetBranchCheck makes this true for the descendants; the
    // ancestors are not touched.
    info->checked = check ? 1 : 0;
    info->checked_count = check ? info->total : 0;
    SetStateImage(item, check ? 2 : 1);
}

void CTreeCtrlEx::SetBranchCheck(HTREEITEM item, BOOL check) {
    if (!m_bUseCheckBox || Info(item) == nullptr) return;
    SetItemCheckState(item, check);
    for (HTREEITEM c = GetChildItem(item); c != nullptr; c = GetNextSiblingItem(c)) {
        if (ItemHasChildren(c)) SetBranchCheck(c, check);
        SetItemCheckState(c, check);
    }
}

// Applies a change in checked descendants to one item and returns the change for its parent, which
// also includes this item's own flip. At 1 of 2 checked, +1 makes 2 of 2, the item becomes checked
// and +2 goes up; -1 from there returns -2. The total must be up to date and above 0, since 0 of 0
// would count as checked; DeleteItem handles that case apart.
int CTreeCtrlEx::UpdateAncestorCount(HTREEITEM item, int change) {
    TreeItemInfo* info = Info(item);
    if (!m_bUseCheckBox || info == nullptr) return 0;
    info->checked_count = std::max(0, info->checked_count + change);
    const int was = info->checked;
    info->checked = info->checked_count == info->total ? 1 : 0;
    if (info->checked != was) change += info->checked ? 1 : -1;
    SetStateImage(item, GetStateImage(item));
    return change;
}

void CTreeCtrlEx::SetCheckItem(HTREEITEM item, BOOL check) {
    TreeItemInfo* info = Info(item);
    if (!m_bUseCheckBox || info == nullptr) return;
    // Both values are read before anything is written: the lines below overwrite the flag and
    // SetBranchCheck overwrites the count, and the change for the ancestors depends on the old
    // ones.
    const int was = GetCheckItem(item) ? 1 : 0;
    const int count_before = info->checked_count;
    info->checked = check ? 1 : 0;
    SetStateImage(item, GetStateImage(item));
    if (!m_bSmartCheck || was == (check ? 1 : 0)) return;
    // The change covers the item and its descendants. Checking an item with 1 of 3 descendants
    // checked adds 3 - 1 + 1 = 3; unchecking it when all 3 are checked gives -1 - 3 = -4. A leaf
    // gives +1 or -1.
    int change = check ? info->total - count_before + 1 : -1 - count_before;
    SetBranchCheck(item, check);
    for (HTREEITEM p = GetParentItem(item); p != nullptr; p = GetParentItem(p))
        change = UpdateAncestorCount(p, change);
}

int CTreeCtrlEx::IncrementTotal(HTREEITEM item) {
    TreeItemInfo* info = Info(item);
    if (info == nullptr) return 0;
    return ++info->total;
}

int CTreeCtrlEx::GetCheckedCount() {
    if (!m_bUseCheckBox) return 0;
    int count = 0;
    // Visits items in closed branches too. In smart mode a checked parent is counted along with
    // its descendants, a partly checked one isn't.
    for (HTREEITEM i = GetRootItem(); i != nullptr; i = GetNextItem(i))
        count += GetCheckItem(i) ? 1 : 0;
    return count;
}

int CTreeCtrlEx::GetBranchCheckedCount(HTREEITEM item) {
    if (!m_bUseCheckBox) return 0;
    // Null means the first root's branch, not the whole tree. The item itself is not part of the
    // count.
    if (item == nullptr) item = GetRootItem();
    if (item == nullptr) return 0;
    if (m_bSmartCheck) {
        const TreeItemInfo* info = Info(item);
        return info != nullptr ? info->checked_count : 0;
    }
    int count = 0;
    for (HTREEITEM c = GetChildItem(item); c != nullptr; c = GetNextSiblingItem(c))
        count += (GetCheckItem(c) ? 1 : 0) + GetBranchCheckedCount(c);
    return count;
}

HTREEITEM CTreeCtrlEx::GetFirstChecked() {
    if (!m_bUseCheckBox) return nullptr;
    for (HTREEITEM i = GetRootItem(); i != nullptr; i = GetNextItem(i))
        if (GetCheckItem(i)) return i;
    return nullptr;
}

HTREEITEM CTreeCtrlEx::GetNextChecked(HTREEITEM item) {
    // The given item is not tested itself, so passing each result back in walks through the
    // checked items. Null gives null; a walk begins with GetFirstChecked.
    for (HTREEITEM i = GetNextItem(item); i != nullptr; i = GetNextItem(i))
        if (GetCheckItem(i)) return i;
    return nullptr;
}

HTREEITEM CTreeCtrlEx::GetPrevChecked(HTREEITEM item) {
    for (HTREEITEM i = GetPrevItem(item); i != nullptr; i = GetPrevItem(i))
        if (GetCheckItem(i)) return i;
    return nullptr;
}

// --- clicks, drawing, messages ---

RECT CTreeCtrlEx::LabelArea(HTREEITEM item) {
    RECT rc{};
    GetItemRect(item, &rc, pal::TRUE);
    pal::CImageList* images = GetImageList(pal::TVSIL_NORMAL);
    int cx = 0, cy = 0;
    if (images != nullptr && images->GetIconSize(&cx, &cy)) {
        int image = 0, selected = 0;
        GetItemImage(item, image, selected);
        // The control's text rectangle leaves out the icon. For an ordinary item it is widened to
        // the left, so a click on the icon counts as one on the label: a text starting at 40 with
        // a 16-pixel icon gives an area from 24.
        rc.left += image == kImageWordImage ? cx : -cx;
    }
    return rc;
}

void CTreeCtrlEx::OnClick(bool right) {
    const pal::POINT p = GetClickPoint();
    UINT flags = 0;
    HTREEITEM item = HitTest(p, &flags);
    if (item == nullptr) return;
    const RECT area = LabelArea(item);
    const bool on_label = p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
    if (on_label) {
        // The click is reported here, so the mark keeps a selection change that follows from
        // reporting it again. Off the label the mark is cleared and a selection change raises the
        // event itself.
        m_bClicked = 1;
        OnTreeEvent(static_cast<pal::WORD>(right ? zelcontrol::CE_TREE_RCLICK : zelcontrol::CE_TREE_CLICK),
                    item);
    } else {
        m_bClicked = 0;
    }
    // The record is looked up after the event hook has run, so an item removed through DeleteItem
    // in the hook is not toggled.
    if (right || Info(item) == nullptr || !(flags & pal::TVHT_ONITEMSTATEICON) || !m_bUseCheckBox) return;
    SetCheckItem(item, GetCheckItem(item) ? pal::FALSE : pal::TRUE);
    SelectItem(item);
    // Must come last, as SetCheckItem has just set the plain image. The item shows image 9, 10 or
    // 11 until its state image is next set; these still fit the four bits of the state image
    // field.
    SetStateImage(item, GetStateImage(item) + 8);
    OnTreeEvent(zelcontrol::CE_TREE_CHECK, item);
}

void CTreeCtrlEx::OnDoubleClick() {
    const pal::POINT p = GetClickPoint();
    HTREEITEM item = HitTest(p);
    if (item != nullptr) {
        // The trace is written for a double click anywhere the hit test finds an item, while the
        // event is raised only inside the label area.
        zelmng_ContorlTrace(m_hWnd, 316, GetDlgCtrlID(), GetItemText(item).c_str(), 0);
        const RECT area = LabelArea(item);
        if (p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom)
            OnTreeEvent(zelcontrol::CE_TREE_DBLCLICK, item);
    }
    Redraw();
}

LRESULT CTreeCtrlEx::CustomDraw(pal::NMTVCUSTOMDRAW* cd) {
    pal::CDC* dc = pal::CDC::FromHandle(cd->nmcd.hdc);
    auto item = reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec);
    switch (cd->nmcd.dwDrawStage) {
        case pal::CDDS_PREPAINT:
            return pal::CDRF_NOTIFYITEMDRAW;
        case pal::CDDS_ITEMPREPAINT: {
            // The control still draws its own label, so its text gets the background's colour and
            // can't be seen. The visible label is drawn in the post-paint stage, which the return
            // value asks for.
            cd->clrText = cd->clrTextBk;
            RECT row{};
            GetItemRect(item, &row, pal::FALSE);
            if (dc != nullptr) dc->FillSolidRect(&row, Rgb(m_crBack));
            return pal::CDRF_NEWFONT | pal::CDRF_NOTIFYPOSTPAINT;
        }
        case pal::CDDS_ITEMPOSTPAINT: {
            if (dc == nullptr) return pal::CDRF_DODEFAULT;
            RECT label{};
            GetItemRect(item, &label, pal::TRUE);
            int image = 0, selected = 0;
            GetItemImage(item, image, selected);
            int cx = 0, cy = 0;
            pal::CImageList* images = GetImageList(pal::TVSIL_NORMAL);
            if (image == kImageWordImage && images != nullptr && images->GetIconSize(&cx, &cy)) {
                label.left -= cx;
                label.right -= cx;
            }
            const TreeItemInfo* info = Info(item);
            PimColor text = m_crText, back = m_crBack;
            if (info != nullptr) {
                text = info->text_color;
                back = info->back_color;
            }
            // The selection colours replace the item's own ones, but only while highlighting is
            // on; otherwise a selected item looks like the others.
            if (item == GetSelectedItem() && m_bHighlight) {
                text = m_crSelText;
                back = m_crSelBack;
            }
            dc->FillSolidRect(&label, Rgb(m_crBack));
            const std::string caption = GetItemText(item);
            if (info == nullptr || caption.empty()) return pal::CDRF_DODEFAULT;
            // Declared outside the branch that fills it, so the font lives until the old one has
            // been selected back at the end. A font must not be destroyed while a device context
            // uses it.
            pal::CFont bold;
            pal::CFont* font = GetFont();
            pal::HGDIOBJ old = nullptr;
            if (info->bold) {
                pal::LOGFONT lf{};
                pal::GetObject(font != nullptr ? static_cast<pal::HGDIOBJ>(*font)
                                               : static_cast<pal::HGDIOBJ>(zelGetFont(4)),
                               sizeof(lf), &lf);
                lf.lfWeight = 700;
                bold.CreateFontIndirect(&lf);
                old = dc->SelectObject(static_cast<pal::HGDIOBJ>(bold));
            } else if (font != nullptr) {
                old = dc->SelectObject(static_cast<pal::HGDIOBJ>(*font));
            }
            // DT_CALCRECT draws nothing and only fits the rectangle to the text. Its width then
            // limits the coloured background to the caption.
            RECT measured = label;
            dc->DrawText(caption, &measured,
                         pal::DT_CALCRECT | pal::DT_NOPREFIX | pal::DT_SINGLELINE | pal::DT_BOTTOM);
            // The text's box keeps the label's height and the text is centred in it, where the
            // control's own label text stands: a box only as high as the text, at the label's top,
            // would leave the selection colour short of the row and the text off its centre.
            measured.top = label.top;
            measured.bottom = label.bottom;
            dc->SetTextColor(Rgb(text));
            dc->SetBkColor(Rgb(back));
            dc->SetBkMode(pal::OPAQUE);
            dc->FillSolidRect(&measured, Rgb(back));
            dc->DrawText(caption, &measured, pal::DT_NOPREFIX | pal::DT_SINGLELINE | pal::DT_VCENTER);
            if (old != nullptr) dc->SelectObject(old);
            return pal::CDRF_DODEFAULT;
        }
        default:
            return pal::CDRF_DODEFAULT;
    }
}

BOOL CTreeCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != pal::WM_NOTIFY) return pal::CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
    auto* nm = reinterpret_cast<pal::NMHDR*>(lParam);
    LRESULT answer = 0;
    switch (nm->code) {
        case pal::NM_CUSTOMDRAW:
            answer = CustomDraw(reinterpret_cast<pal::NMTVCUSTOMDRAW*>(lParam));
            break;
        case pal::NM_CLICK:
            OnClick(false);
            break;
        case pal::NM_RCLICK:
            OnClick(true);
            break;
        case pal::NM_DBLCLK:
            OnDoubleClick();
            break;
        case pal::TVN_SELCHANGEDA: {
            auto* tv = reinterpret_cast<pal::NMTREEVIEW*>(lParam);
            // Reports selection changes that neither OnClick nor SelectItem has marked, such as
            // those made with the arrow keys.
            if (!m_bClicked && tv->itemNew.hItem != nullptr) {
                if (!ItemHasChildren(tv->itemNew.hItem) && tv->action == pal::TVC_BYMOUSE)
                    zelmng_ContorlTrace(m_hWnd, 315, GetDlgCtrlID(), GetItemText(tv->itemNew.hItem).c_str(),
                                        0);
                OnTreeEvent(zelcontrol::CE_TREE_CLICK, tv->itemNew.hItem);
            }
            // Cleared whether or not the event was raised, so one mark covers one selection
            // change.
            m_bClicked = 0;
            break;
        }
        case pal::TVN_ITEMEXPANDEDA:
            Redraw();
            break;
        default:
            // FALSE leaves the notice for others to handle. The codes above are answered here, and
            // their listeners are served through OnTreeEvent instead.
            return pal::FALSE;
    }
    if (result != nullptr) *result = answer;
    return pal::TRUE;
}

void CTreeCtrlEx::OnDestroy() {
    pal::CTreeCtrl::OnDestroy();
    // The handles end with the window. Clearing the records lets the object start empty if it is
    // given a new window.
    m_items.clear();
}

void CTreeCtrlEx::OnNcPaint() {
    pal::CTreeCtrl::OnNcPaint();
    pal::CDC* dc = GetWindowDC();
    if (dc == nullptr) return;
    RECT rc;
    GetWindowRect(&rc);
    // A window DC starts at the window's own corner, so the screen rectangle is moved to 0,0: from
    // 100,50 to 300,250 it becomes 200 by 200. The frame goes over the border the base has just
    // drawn.
    zelcontrol::GetControlDraw()->DrawPlainFrame(dc, RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top});
    ReleaseDC(dc);
}

BOOL CTreeCtrlEx::OnEraseBkgnd(pal::CDC* dc) {
    RECT clip;
    if (GetRootItem() == nullptr || dc == nullptr || dc->GetClipBox(&clip) == pal::RGN_ERROR)
        return pal::CTreeCtrl::OnEraseBkgnd(dc);
    // Finds the lower edge of the last visible row, stopping once the clip area is covered. With
    // rows ending at 60 and a clip from 0 to 200, 60 to 200 is filled; with a clip from 100, only
    // 100 to 200. Leaving the rows out avoids painting them twice.
    int bottom = 0;
    for (HTREEITEM v = GetFirstVisibleItem(); v != nullptr; v = GetNextVisibleItem(v)) {
        RECT row{};
        if (!GetItemRect(v, &row, pal::FALSE)) break;
        bottom = row.bottom;
        if (bottom >= clip.bottom) break;
    }
    // The rows paint themselves; the area below them takes the tree's colour.
    if (bottom < clip.bottom)
        dc->FillSolidRect(
            RECT{clip.left, std::max(bottom, static_cast<int>(clip.top)), clip.right, clip.bottom},
            Rgb(m_crBack));
    return pal::TRUE;
}

// --- the check-box tree ---

int CTreeCtrlChk::ImageOf(HTREEITEM item) const {
    // The icon index is the item's whole state: 0 unchecked, 1 checked, 2 disabled. -1 means the
    // image could not be read, which the other methods treat as an item they can't work on.
    int image = -1, selected = -1;
    if (!GetItemImage(item, image, selected)) return -1;
    return image;
}

void CTreeCtrlChk::SetImage(HTREEITEM item, int image) {
    pal::TVITEM tv;
    tv.mask = pal::TVIF_HANDLE | pal::TVIF_IMAGE | pal::TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    // Both images are set alike because the control shows the second one for a selected item;
    // otherwise selecting an item would seem to change its state.
    tv.iImage = tv.iSelectedImage = image;
    SetItem(&tv);
}

void CTreeCtrlChk::PreSubclassWindow() {
    pal::CTreeCtrl::PreSubclassWindow();
    m_imageList.Create(16, 16, pal::ILC_COLOR32 | pal::ILC_MASK, 16, 16);
    // The order gives the icon indices that the class reads as state, so it must stay unchecked,
    // checked, disabled. The image list copies each icon, which is why it can be destroyed right
    // away.
    for (UINT id : {6004u, 6001u, 1006u}) {
        pal::HICON icon = pal::LoadIcon(zelcontrol::ModuleHandle(), id);
        if (icon == nullptr) continue;
        m_imageList.Add(icon);
        pal::DestroyIcon(icon);
    }
    SetImageList(&m_imageList, pal::TVSIL_NORMAL);
}

HTREEITEM CTreeCtrlChk::InsertCheckItem(const char* text, BOOL checked, pal::DWORD_PTR data) {
    pal::TVINSERTSTRUCT insert;
    insert.hParent = pal::TVI_ROOT;
    insert.hInsertAfter = pal::TVI_LAST;
    insert.item.mask = pal::TVIF_TEXT | pal::TVIF_IMAGE | pal::TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(text != nullptr ? text : "");
    HTREEITEM item = InsertItem(&insert);
    if (item == nullptr) return nullptr;
    // The data value is the group used by the exclusion rules: 0 marks a root that stands alone,
    // equal values other than 0 may be checked together. Inserting doesn't apply these rules;
    // ApplyExclusiveState does.
    SetItemData(item, data);
    SetCheck(item, checked);
    return item;
}

void CTreeCtrlChk::SetCheck(HTREEITEM item, BOOL check) {
    const int image = ImageOf(item);
    // A disabled item is left as it is, so it has to be enabled before it can be checked.
    if (image == 0 || image == 1) SetImage(item, check ? 1 : 0);
}

BOOL CTreeCtrlChk::IsChecked(HTREEITEM item, BOOL* checked) {
    const int image = ImageOf(item);
    if (image < 0) return pal::FALSE;
    if (checked != nullptr) *checked = image == 1 ? 1 : 0;
    return pal::TRUE;
}

BOOL CTreeCtrlChk::SetItemEnabled(HTREEITEM item, BOOL enable) {
    const int image = ImageOf(item);
    if (image < 0 || image > 2) return pal::FALSE;
    // Enabling always gives an unchecked box, even for an item that was checked, and disabling
    // loses the check as well. Callers that want the check back must set it afterwards.
    SetImage(item, enable ? 0 : 2);
    return pal::TRUE;
}

void CTreeCtrlChk::EnableAllRoots(BOOL enable) {
    // Touches the roots only, not their children. With TRUE it also unchecks each root it resets.
    for (HTREEITEM r = GetRootItem(); r != nullptr; r = GetNextSiblingItem(r))
        SetItemEnabled(r, enable);
}

BOOL CTreeCtrlChk::IsGroupChecked(pal::DWORD_PTR data) {
    if (data == 0) return pal::FALSE;
    for (HTREEITEM r = GetRootItem(); r != nullptr; r = GetNextSiblingItem(r))
        if (GetItemData(r) == data && ImageOf(r) == 1) return pal::TRUE;
    return pal::FALSE;
}

void CTreeCtrlChk::DisableOtherGroups(pal::DWORD_PTR data) {
    // Roots of the same group keep their state, checks included. Roots with data 0 are disabled
    // too when a group is given.
    for (HTREEITEM r = GetRootItem(); r != nullptr; r = GetNextSiblingItem(r))
        if (GetItemData(r) != data) SetItemEnabled(r, pal::FALSE);
}

void CTreeCtrlChk::ApplyExclusiveState() {
    // If several roots are checked, the last one decides which rule applies.
    HTREEITEM last = nullptr;
    for (HTREEITEM r = GetRootItem(); r != nullptr; r = GetNextSiblingItem(r))
        if (ImageOf(r) == 1) last = r;
    if (last == nullptr) return;
    const pal::DWORD_PTR data = GetItemData(last);
    if (data == 0) {
        // The order matters: disabling all roots also wipes this one's check, enabling brings it
        // back unchecked, and only then does SetCheck take effect.
        EnableAllRoots(pal::FALSE);
        SetItemEnabled(last, pal::TRUE);
        SetCheck(last, pal::TRUE);
    } else {
        DisableOtherGroups(data);
    }
}

LRESULT CTreeCtrlChk::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != pal::WM_LBUTTONDOWN) return pal::CTreeCtrl::WindowProc(message, wParam, lParam);
    const pal::POINT p{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)};
    UINT flags = 0;
    HTREEITEM item = HitTest(p, &flags);
    constexpr UINT kHits = pal::TVHT_ONITEMICON | pal::TVHT_ONITEMLABEL | pal::TVHT_ONITEMINDENT |
                           pal::TVHT_ONITEMRIGHT | pal::TVHT_ONITEMSTATEICON;
    if (item == nullptr || !(flags & kHits)) return pal::CTreeCtrl::WindowProc(message, wParam, lParam);
    const int image = ImageOf(item);
    if (image != 0 && image != 1) return 0;  // a disabled item swallows the press
    RECT text{};
    GetItemRect(item, &text, pal::TRUE);
    // Only the 16-pixel icon left of the text works as the box: for a text starting at 40, x from
    // 24 to 39. A press elsewhere on the item goes to the control's normal handling.
    if (p.x < text.left - 16 || p.x >= text.left || p.y < text.top || p.y >= text.bottom)
        return pal::CTreeCtrl::WindowProc(message, wParam, lParam);
    const bool checked = image == 1;
    const pal::DWORD_PTR data = GetItemData(item);
    // Checking a root with data 0 disables the other roots; checking one of a group disables only
    // the other groups. Unchecking releases the roots again, for a group only when its last check
    // is gone, so the box is cleared before IsGroupChecked looks.
    if (!checked) {
        if (data == 0) {
            EnableAllRoots(pal::FALSE);
            SetItemEnabled(item, pal::TRUE);
        } else {
            DisableOtherGroups(data);
        }
        SetCheck(item, pal::TRUE);
    } else if (data == 0) {
        EnableAllRoots(pal::TRUE);
        SetCheck(item, pal::FALSE);
    } else {
        SetCheck(item, pal::FALSE);
        if (!IsGroupChecked(data)) EnableAllRoots(pal::TRUE);
    }
    // Taken from the state read before the rules ran, as the item's image has changed since.
    const BOOL now = !checked;
    // The new state is carried one level: a parent passes it to its children, while a child
    // unchecks its parent or checks it once all the siblings are checked. Disabled children stay
    // as they are, and one of them keeps the parent from being checked.
    if (ItemHasChildren(item)) {
        for (HTREEITEM c = GetChildItem(item); c != nullptr; c = GetNextSiblingItem(c))
            SetCheck(c, now);
    } else if (HTREEITEM parent = GetParentItem(item)) {
        if (!now) {
            SetCheck(parent, pal::FALSE);
        } else {
            bool all = true;
            for (HTREEITEM c = GetChildItem(parent); c != nullptr; c = GetNextSiblingItem(c))
                all = all && ImageOf(c) == 1;
            if (all) SetCheck(parent, pal::TRUE);
        }
    }
    // The control still gets the press, so selection and focus work as usual.
    return pal::CTreeCtrl::WindowProc(message, wParam, lParam);
}
