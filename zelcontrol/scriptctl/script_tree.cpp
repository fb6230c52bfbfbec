// The script-bound tree.

#include "script_tree.h"

#include "../controls/tooltip.h"
#include "pal/message.h"
#include "propids.h"
#include "proptable.h"

#include <iterator>

namespace zelcontrol {

using namespace scriptctl;
using pal::HTREEITEM;
using vdprte::FunctionPtr;
using Item = std::uint32_t;  // a script's Htreeitem

namespace {

// Lets a script work on a tree by numbers instead of item handles. IdOf gives an item its number
// when the script first gets to see it, ItemOf turns a number back into a handle or null, and the
// Tre functions convert on the way in and out. m_ids and m_byId are the two directions of one map
// and must change together; deleting items or destroying the window removes entries. User actions
// arrive in OnTreeEvent and leave as script events, and PreTranslateMessage feeds the shared
// tooltip with the text of the item under the mouse.
constexpr pal::DWORD kTreeStyle = 0x56810087;  // child, visible, clip siblings, tab stop, border,
                                               // buttons, lines, lines at root, no tooltips

Item TreInsertItem(buCTreeCtrl* self, const String& name, Item parent) {
    // Parent 0 means the top level. A number that is no longer known gives null and is refused, so
    // the item does not land at the top by mistake.
    HTREEITEM under = parent == 0 ? pal::TVI_ROOT : self->ItemOf(parent);
    if (under == nullptr) return 0;  // a parent that is gone
    return self->IdOf(static_cast<ITreeCtrlEx*>(self)->InsertItem(name.text().c_str(), under, pal::TVI_LAST));
}
Item TreInsertItemImages(buCTreeCtrl* self, const String& name, Item parent, int image, int selected) {
    HTREEITEM under = self->ItemOf(parent);
    // Here parent 0 goes on as a null handle instead of TVI_ROOT; only a nonzero number without an
    // item is refused.
    if (parent != 0 && under == nullptr) return 0;
    return self->IdOf(static_cast<ITreeCtrlEx*>(self)->InsertItem(name.text().c_str(), image, selected, under,
                                                                  pal::TVI_LAST));
}
Item TreFindItem(buCTreeCtrl* self, const String& name) {
    // A null result becomes 0 in IdOf, which the script reads as no item.
    return self->IdOf(self->FindItem(name.text().c_str(), 1, 1, 1, 0, nullptr));
}
String TreGetItemText(buCTreeCtrl* self, Item item) {
    HTREEITEM it = self->ItemOf(item);
    // An unknown number reads as an empty text.
    return String(it != nullptr ? self->GetItemText(it) : std::string());
}
void TreSetItemText(buCTreeCtrl* self, Item item, const String& text) {
    if (HTREEITEM it = self->ItemOf(item))
        static_cast<ITreeCtrlEx*>(self)->SetItemText(it, text.text().c_str());
}
// The relation to follow is fixed at compile time, so each instantiation fits the method table as
// a function of its own.
template <pal::UINT Code>
Item TreNext(buCTreeCtrl* self, Item item) {
    if (self->m_hWnd == 0) return 0;
    HTREEITEM it = self->ItemOf(item);
    // 0 is allowed and goes on as null, for queries that need no starting item. A stale number
    // also maps to null, so it has to be stopped here or it would be answered like 0.
    if (item != 0 && it == nullptr) return 0;
    // The qualified name selects the tree view's own two-argument GetNextItem and not the
    // one-argument walk of ITreeCtrlEx.
    return self->IdOf(self->pal::CTreeCtrl::GetNextItem(it, Code));
}
// For the selected item and the first root item, which belong to the whole tree: the script passes
// no item, and 0 is filled in.
template <pal::UINT Code>
Item TreNextOfNone(buCTreeCtrl* self) {
    return TreNext<Code>(self, 0);
}
bool TreItemHasChildren(buCTreeCtrl* self, Item item) {
    HTREEITEM it = self->ItemOf(item);
    return it != nullptr && self->ItemHasChildren(it) != 0;
}
int TreGetCount(buCTreeCtrl* self) {
    return self->m_hWnd != 0 ? static_cast<int>(self->GetCount()) : 0;
}
bool TreSetItemImage(buCTreeCtrl* self, Item item, int image, int selected) {
    HTREEITEM it = self->ItemOf(item);
    if (it == nullptr) return false;
    pal::TVITEM tv;
    // Only the two images are marked as valid, so text, state and data of the item stay as they
    // are.
    tv.mask = pal::TVIF_IMAGE | pal::TVIF_SELECTEDIMAGE;
    tv.hItem = it;
    tv.iImage = image;
    tv.iSelectedImage = selected;
    return self->SetItem(&tv) != 0;
}
bool TreSelectItem(buCTreeCtrl* self, Item item) {
    // There is no null check here: 0 and an unknown number both go on as a null handle.
    return static_cast<ITreeCtrlEx*>(self)->SelectItem(self->ItemOf(item)) != 0;
}
bool TreDeleteItem(buCTreeCtrl* self, Item item) {
    HTREEITEM it = self->ItemOf(item);
    if (it == nullptr) return false;
    static_cast<ITreeCtrlEx*>(self)->DeleteItem(it);
    // The deletion itself reports nothing, so true only says that the number stood for an item.
    return true;
}
bool TreDeleteAllItems(buCTreeCtrl* self) {
    return static_cast<ITreeCtrlEx*>(self)->DeleteAllItems() != 0;
}
template <HTREEITEM (ITreeCtrlEx::*Op)(HTREEITEM)>
Item TreWalk(buCTreeCtrl* self, Item item) {
    HTREEITEM it = self->ItemOf(item);
    // Same rule as in TreNext: 0 may start a walk, while a number whose item is gone ends it with
    // 0.
    if (item != 0 && it == nullptr) return 0;
    return self->IdOf((static_cast<ITreeCtrlEx*>(self)->*Op)(it));
}
int TreSetItemTextColor(buCTreeCtrl* self, Item item, std::uint32_t color) {
    HTREEITEM it = self->ItemOf(item);
    if (it == nullptr) return 0;
    self->SetItemTextColor(it, color);
    return 1;
}
bool TreSetItemBold(buCTreeCtrl* self, Item item, bool bold) {
    HTREEITEM it = self->ItemOf(item);
    if (it == nullptr) return false;
    self->SetItemBold(it, bold ? pal::TRUE : pal::FALSE);
    return true;
}
void TreCollapseBranch(buCTreeCtrl* self, Item item) {
    self->CollapseBranch(self->ItemOf(item));
}
void TreExpandBranch(buCTreeCtrl* self, Item item) {
    self->ExpandBranch(self->ItemOf(item));
}
void TreExpandBranchEx(buCTreeCtrl* self, Item item, bool children) {
    self->ExpandBranchEx(self->ItemOf(item), children);
}
void TreExpandAll(buCTreeCtrl* self) {
    self->ExpandAll();
}
void TreCollapseAll(buCTreeCtrl* self) {
    self->CollapseAll();
}
void TreAddIcon(buCTreeCtrl* self, int icon) {
    self->AddIcon(static_cast<pal::WORD>(icon));
}
void TreMakeImageList(buCTreeCtrl* self) {
    self->MakeImageList();
}
void TreDeleteImageList(buCTreeCtrl* self) {
    self->DeleteImageList();
}
void TreUseCheckBox(buCTreeCtrl* self, bool use, bool smart) {
    self->UseCheckBox(use ? pal::TRUE : pal::FALSE, smart ? pal::TRUE : pal::FALSE);
}
void TreSetCheckItem(buCTreeCtrl* self, Item item, bool check) {
    if (HTREEITEM it = self->ItemOf(item)) self->SetCheckItem(it, check ? pal::TRUE : pal::FALSE);
}
bool TreGetCheckItem(buCTreeCtrl* self, Item item) {
    HTREEITEM it = self->ItemOf(item);
    return it != nullptr && self->GetCheckItem(it) != 0;
}
void TreSetItemTooltipText(buCTreeCtrl* self, Item item, const String& text) {
    if (HTREEITEM it = self->ItemOf(item)) self->SetItemTooltipText(it, text.text().c_str());
}
void TrePutTooltips(buCTreeCtrl* self, bool on) {
    self->put_Tooltips(on ? 1 : 0);
}
bool TreGetTooltips(buCTreeCtrl* self) {
    return self->get_Tooltips() != 0;
}
void TreSetRedraw(buCTreeCtrl* self, bool on) {
    self->CTreeCtrlEx::SetRedraw(on ? pal::TRUE : pal::FALSE);
}
void TreSetItemHighlight(buCTreeCtrl* self, bool on) {
    self->SetItemHighlight(on ? pal::TRUE : pal::FALSE);
}

}  // namespace

buCTreeCtrl::~buCTreeCtrl() {
    // The shared tooltip knows this control by its pointer, so it must be taken out before the
    // object goes.
    DropTipTool();
}

void buCTreeCtrl::DropTipTool() {
    // Makes a second call harmless: WM_DESTROY and the destructor both come here, and the tool is
    // removed just once.
    if (!m_bTipTool) return;
    GetGlobalToolTipCtrl()->RemoveTool(this);
    m_bTipTool = false;
    m_strTipText.clear();
}

pal::BOOL buCTreeCtrl::PreTranslateMessage(pal::MSG* msg) {
    // Only moves over the tree's own window count, and only while tooltips are switched on.
    if (msg != nullptr && msg->message == pal::WM_MOUSEMOVE && msg->hwnd == m_hWnd && get_Tooltips() != 0) {
        // The item under the pointer gives its text; elsewhere the tip has none.
        pal::UINT flags = 0;
        // WM_MOUSEMOVE carries client coordinates, which is what HitTest wants. The macros keep
        // the sign, so positions left of or above the window stay negative.
        const HTREEITEM item =
            HitTest(pal::POINT{pal::GET_X_LPARAM(msg->lParam), pal::GET_Y_LPARAM(msg->lParam)}, &flags);
        // HitTest can name an item for a point beside it, such as the indent or the space to the
        // right. The flag limits the tip to the item's icon, state icon and label.
        const TreeItemInfo* info =
            item != nullptr && (flags & pal::TVHT_ONITEM) != 0 ? ItemInfo(item) : nullptr;
        const std::string text = info != nullptr ? info->tooltip : std::string();
        IGlobalToolTipCtrl* tip = GetGlobalToolTipCtrl();
        // The tool is registered on the first item that has a text, so a tree without item tips
        // never takes up the shared tooltip.
        if (!text.empty() && !m_bTipTool) {
            tip->SetTooltip(this, text.c_str(), 1);
            m_bTipTool = true;
            m_strTipText = text;
        }
        if (m_bTipTool) {
            // Once registered, an empty text is passed on as well. Going from an item with "one"
            // to an item without text updates the tip to "", so "one" does not stay behind.
            if (text != m_strTipText) tip->UpdateTipText(this, text.c_str());
            m_strTipText = text;
            // Comes after the update, so that the tooltip handles this move with the new text.
            tip->RelayEvent(msg);
        }
    }
    return CTreeCtrlEx::PreTranslateMessage(msg);
}

int buCTreeCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kTreeStyle, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CTreeCtrlEx::Create(style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(id)) !=
               0;
    });
}

std::uint32_t buCTreeCtrl::IdOf(HTREEITEM item) {
    // Null and the root marker are not items a script can hold; both read as 0.
    if (item == nullptr || item == pal::TVI_ROOT) return 0;
    // An item keeps its number, so the script can compare two numbers to see whether they mean the
    // same item.
    auto found = m_ids.find(item);
    if (found != m_ids.end()) return found->second;
    // Numbers count upwards and are not taken back on deletion, so an old number held by the
    // script does not soon stand for a new item.
    const std::uint32_t id = m_nNextId++;
    // After 4294967295 the counter wraps to 0 and is moved on to 1.
    if (m_nNextId == 0) m_nNextId = 1;  // 0 is never an item
    m_ids.emplace(item, id);
    m_byId.emplace(id, item);
    return id;
}

// Gives null for 0, for a number never given out and for an item since deleted; the callers rely
// on this to refuse them.
HTREEITEM buCTreeCtrl::ItemOf(std::uint32_t id) const {
    auto found = m_byId.find(id);
    return found != m_byId.end() ? found->second : nullptr;
}

void buCTreeCtrl::Forget(HTREEITEM item) {
    // Deleting an item removes its whole branch, so the numbers of all descendants must go too.
    // Otherwise an old number would lead to a handle that is no longer valid.
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child))
        Forget(child);
    auto found = m_ids.find(item);
    // Items the script never saw have no number, and there is nothing to remove.
    if (found == m_ids.end()) return;
    m_byId.erase(found->second);
    m_ids.erase(found);
}

void buCTreeCtrl::DeleteItem(HTREEITEM item) {
    // Must run before the deletion, because Forget finds the children by asking the live tree.
    if (m_hWnd != 0 && item != nullptr && item != pal::TVI_ROOT) Forget(item);
    // Deleting the root marker empties the tree, so both maps are cleared whole instead of walked.
    if (item == pal::TVI_ROOT) {
        m_ids.clear();
        m_byId.clear();
    }
    CTreeCtrlEx::DeleteItem(item);
}

pal::BOOL buCTreeCtrl::DeleteAllItems() {
    // No number outlives this call, so old ones read as gone even when the tree is filled again.
    m_ids.clear();
    m_byId.clear();
    return CTreeCtrlEx::DeleteAllItems();
}

void buCTreeCtrl::ExpandBranchEx(HTREEITEM item, bool children) {
    if (item == nullptr) return;
    // With children the whole branch below the item opens; without, only the item itself, and its
    // children stay as they were.
    if (children) {
        ExpandBranch(item);
    } else {
        Expand(item, pal::TVE_EXPAND);
    }
}

PropertyTable<buCTreeCtrl> buCTreeCtrl::PropertyRows() {
    using Row = prop::Rows<buCTreeCtrl>;
    // This row converts its text itself: the getter writes the text form of a bool, and both
    // functions answer 1 to say that the name was handled.
    static const PropertyRow<buCTreeCtrl> rows[] = {

        Row::Own(
            kTooltips,
            [](buCTreeCtrl& s, std::string* out) {
                *out = BoolToText(s.get_Tooltips() != 0);
                return 1;
            },
            [](buCTreeCtrl& s, std::string_view value) {
                s.put_Tooltips(EnumTextToValue(0, value, 1));
                return 1;
            }),
    };
    return rows;
}

int buCTreeCtrl::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCTreeCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    // An unknown name returns before the redraw, so only a property that was taken repaints the
    // tree.
    if (WriteProperty(PropertyRows(), *this, name, value) == 0) return 0;
    Redraw();
    return 1;
}

int buCTreeCtrl::OnTreeEvent(pal::WORD code, HTREEITEM item) {
    // A click on empty space has no item to report, so no event is fired.
    if (item == nullptr) return 0;
    int event = -1;
    // Translates the tree's notice codes into script event numbers, for example a right click into
    // 49. Each number fired here must also be in the event list of Binding.
    switch (code) {
        case CE_TREE_CLICK:
            event = 40;
            break;
        case CE_TREE_DBLCLICK:
            event = 41;
            break;
        case CE_TREE_RCLICK:
            event = 49;
            break;
        case CE_TREE_CHECK:
            event = 42;
            break;
        default:
            return 0;
    }
    EventArg ref;
    ref.kind = EventArg::HandleRef;
    // An item the script has not seen yet gets its number at this point, so the handler can use it
    // in further calls straight away.
    ref.handle = IdOf(item);
    if (event == 42) {
        // Only the check event has a second argument. Just the state 1 is reported as checked; any
        // other value is sent as false.
        const EventArg check{EventArg::Bool, GetCheckItem(item) == 1 ? 1 : 0};
        Fire(event, {ref, check});
    } else {
        Fire(event, {ref});
    }
    return 0;  // the result changes nothing
}

pal::LRESULT buCTreeCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The handles lose their meaning with the window, so the numbers are dropped and the tooltip
    // is released before the base class handles the message.
    if (message == pal::WM_DESTROY) {
        m_ids.clear();
        m_byId.clear();
        DropTipTool();
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

const ScriptTypeBinding& buCTreeCtrl::Binding() {
    static const ScriptMethodPtr methods[] = {
        {11014, FunctionPtr(&TreInsertItem)},
        {11015, FunctionPtr(&TreInsertItemImages)},
        {11016, FunctionPtr(&TreFindItem)},
        {11144, FunctionPtr(&TreGetItemText)},
        {11143, FunctionPtr(&TreSetItemText)},
        {11145, FunctionPtr(&TreNextOfNone<pal::TVGN_CARET>)},
        {11146, FunctionPtr(&TreNext<pal::TVGN_CHILD>)},
        {11147, FunctionPtr(&TreNext<pal::TVGN_PARENT>)},
        {11148, FunctionPtr(&TreNextOfNone<pal::TVGN_ROOT>)},
        {11149, FunctionPtr(&TreItemHasChildren)},
        {11034, FunctionPtr(&TreGetCount)},
        {11261, FunctionPtr(&TreSetItemImage)},
        {11017, FunctionPtr(&TreSelectItem)},
        {11018, FunctionPtr(&TreDeleteItem)},
        {11019, FunctionPtr(&TreDeleteAllItems)},
        {11020, FunctionPtr(&TreWalk<&ITreeCtrlEx::GetLastItem>)},
        {11021, FunctionPtr(&TreWalk<&ITreeCtrlEx::GetNextItem>)},
        {11022, FunctionPtr(&TreWalk<&ITreeCtrlEx::GetPrevItem>)},
        {11023, FunctionPtr(&TreSetItemTextColor)},
        {11024, FunctionPtr(&TreSetItemBold)},
        {11025, FunctionPtr(&TreCollapseBranch)},
        {11026, FunctionPtr(&TreExpandBranch)},
        {11027, FunctionPtr(&TreExpandBranchEx)},
        {11028, FunctionPtr(&TreExpandAll)},
        {11029, FunctionPtr(&TreCollapseAll)},
        {11030, FunctionPtr(&TreAddIcon)},
        {11031, FunctionPtr(&TreMakeImageList)},
        {11032, FunctionPtr(&TreDeleteImageList)},
        {11033, FunctionPtr(&TreUseCheckBox)},
        {11150, FunctionPtr(&TreSetCheckItem)},
        {11151, FunctionPtr(&TreGetCheckItem)},
        {11237, FunctionPtr(&TreSetItemTooltipText)},
        {1278, FunctionPtr(&TrePutTooltips)},
        {1279, FunctionPtr(&TreGetTooltips)},
        {11057, FunctionPtr(&TreSetRedraw)},
        {11263, FunctionPtr(&TreSetItemHighlight)},
    };
    static const ScriptPropertyDefault properties[] = {{kTooltips, "true"}};
    // The same four numbers that OnTreeEvent fires. Their count is the literal 4 in the binding
    // below and has to be changed along with this list.
    static const int events[] = {40, 41, 42, 49};
    static const ScriptTypeBinding binding{
        static_cast<int>(std::size(methods)), methods, 1, properties, 4, events, "TreeCtrl"};
    return binding;
}

bool buCTreeCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCTreeCtrl>(engine, name, Binding());
}

}  // namespace zelcontrol
