// The portfolio tree: groups of securities as a tree whose leaves are groups, built from the code
// manager, the code history and (themes and strategies) the portfolio data object.

#include "porttree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pal/com/activation.h"
#include "pal/com/bstr.h"
#include "pal/com/class_registry.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/codehistorymgr.h"
#include "zelcontrol/codeitem.h"
#include "zeldata/accinfo.h"
#include "zeldata/ticodemgr.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/zellog.h"

namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_PORTTREE{"ZELCONTROL", -1, nullptr};
// A key that no tree item carries. AnswerReady puts it into m_strSelectedKey once a host answer is
// complete, and Rebuild maps it to PORTTREE_BINDRESULT, so GetGroupCodes called with it hands out
// the codes that have arrived.
constexpr const char* kBindResult = "bind_result";
// Posted to the tree itself: start the theme and strategy requests that a rebuild owes.
constexpr pal::UINT kWmResumeChain = pal::WM_APP + 1;

// The captions of the watch, theme and strategy branches, translated once.
struct BranchCaptions {
    const char* watch = EXLC("Watchlist");
    const char* theme = EXLC("Theme List");
    const char* strategy = EXLC("Strategy");
    const char* myStrategy = EXLC("My Strategy");
    const char* favorites = EXLC("Favorites Strategy");
    const char* received = EXLC("Received Strategy");
    const char* group = EXLC("Strategy Group");
    const char* house = EXLC("Kib Strategy");
};

const BranchCaptions& Captions() {
    // Built on the first call and kept, so FindRoot later compares with the very text that was
    // used to insert a branch.
    static const BranchCaptions captions;
    return captions;
}

// Null gives an empty string. Blanks at the left stay, so " AB  " becomes " AB".
std::string TrimRight(const char* text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && std::strchr(" \t\v\n\r", s.back()) != nullptr)
        s.pop_back();
    return s;
}

// Page Up, Page Down, End, Home and the arrows.
bool IsSwallowedKey(pal::WPARAM vk) {
    return vk >= 0x21 && vk <= 0x28;
}

// The kinds whose selection waits for host answers: SelectPendingWhenAllowed leaves a pending key
// of such a kind alone, because right after a rebuild its item may not be in the tree yet.
bool AsyncKind(int kind) {
    return kind == PORTTREE_STRATEGY || kind == PORTTREE_THEME || kind == PORTTREE_ACCOUNT;
}

// A next key that reads as 0 or -1, or is no number, ends the pages.
bool HasNextKey(const std::string& text, long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // Without digits end stays at the start, and trailing text stops it before the terminator:
    // "25" is taken as 25, while "x" and "25x" both end the pages.
    if (end == text.c_str() || *end != '\0') return false;
    *value = n;
    return n != 0 && n != -1;
}

// A host text that goes into a parameter string or a key must not add keys of its own.
bool SafeParameterText(const std::string& text) {
    return text.find_first_of(";=") == std::string::npos;
}

// The result is cut at 1023 bytes. The arguments go through C varargs, so a std::string must be
// passed with c_str().
std::string Format(const char* format, auto... args) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The sort callback gets the items' lParam values, which Append sets to the items' own handles;
// that is how it can read the texts back. An item inserted without that data could not be sorted
// here.
int CompareText(pal::LPARAM a, pal::LPARAM b, pal::LPARAM sort) {
    auto* tree = reinterpret_cast<CPortTree*>(sort);
    const std::string ta = tree->GetItemText(reinterpret_cast<pal::HTREEITEM>(a));
    const std::string tb = tree->GetItemText(reinterpret_cast<pal::HTREEITEM>(b));
    const int c = std::memcmp(ta.data(), tb.data(), std::min(ta.size(), tb.size()));
    // With an equal common part the shorter text comes first: "AB" before "ABC". Sort order 2
    // turns the sign round.
    const int r = c != 0 ? c : (ta.size() < tb.size() ? -1 : ta.size() > tb.size() ? 1 : 0);
    return tree->GetSortOrderForCompare() == 2 ? -r : r;
}

}  // namespace

// Gives null when there is no memory, since the nothrow form of new is used; the caller has to
// check for it.
QB_EXPORT zelcontrol::IPortTree* zelGetIPortTree() {
    return new (std::nothrow) CPortTree();
}

// The code manager may be null: the branches built from it are then left out or left empty, and
// GetGroupCodes returns 0.
CPortTree::CPortTree() : m_pCodeMgr(zeldata::zelGetITiCodeMgr()) {}

CPortTree::~CPortTree() {
    // Goes first because the data object holds this tree as its event sink and must stop calling
    // it before the members below are emptied.
    EndConnection();
    m_pDataObject.reset();
    m_themes.clear();
    m_strategyCodes.clear();
    m_strategies.clear();
    m_mapPathKey.clear();
    m_mapKeyKind.clear();
    // Done here, while the object is still a CPortTree; in a base class destructor the overrides
    // of this class would no longer be called.
    if (IsWindow()) DestroyWindow();
}

pal::HRESULT CPortTree::QueryInterface(pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    // Both ids give the same interface pointer, because the event interface stands for the tree's
    // COM identity.
    if (iid == pal::IID_IUnknown || iid == jxdata::IJXDataObjectEvents::kIid) {
        *object = static_cast<jxdata::IJXDataObjectEvents*>(this);
        return pal::S_OK;
    }
    *object = nullptr;
    return pal::E_NOINTERFACE;
}

pal::BOOL CPortTree::PreCreateWindow(pal::CREATESTRUCT& cs) {
    cs.style |= 0x27;  // lines, buttons, lines at root, selection always shown
    return pal::CTreeCtrl::PreCreateWindow(cs);
}

int CPortTree::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CTreeCtrl::OnCreate(cs) == -1) return -1;
    // The colours need a window, so a scheme set before creation takes effect here.
    ApplyColors();
    return 0;
}

pal::BOOL CPortTree::PreTranslateMessage(pal::MSG* msg) {
    // TRUE ends the key here, before the message loop dispatches it. WindowProc repeats the test
    // for key messages that are sent straight to the window and do not pass this way.
    if (msg != nullptr && msg->message == pal::WM_KEYDOWN && IsSwallowedKey(msg->wParam)) return pal::TRUE;
    return pal::CTreeCtrl::PreTranslateMessage(msg);
}

pal::LRESULT CPortTree::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The selection moves only with the mouse or through the interface.
    if (message == pal::WM_KEYDOWN && IsSwallowedKey(wParam)) return 0;
    if (message == kWmResumeChain) {
        StartOwedChain();
        return 0;
    }
    return pal::CTreeCtrl::WindowProc(message, wParam, lParam);
}

pal::BOOL CPortTree::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                   pal::LRESULT* result) {
    if (message != pal::WM_NOTIFY || lParam == 0)
        return pal::CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
    const auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
    // Notifications that come from another window than the tree itself are left to the base class.
    if (nm->hwndFrom != m_hWnd) return pal::CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
    if (nm->code == pal::NM_CLICK) {
        // A click drops the old choice at once; the selection change or double-click that follows
        // sets it anew.
        m_strSelectedKey.clear();
        m_strSelectedText.clear();
    } else if (nm->code == pal::TVN_SELCHANGEDA) {
        OnSelChanged(reinterpret_cast<const pal::NMTREEVIEW*>(lParam));
    } else if (nm->code == pal::NM_DBLCLK) {
        OnDblClk();
    } else {
        return pal::CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
    }
    if (result != nullptr) *result = 0;
    return pal::TRUE;
}

void CPortTree::OnSelChanged(const pal::NMTREEVIEW* nm) {
    m_strSelectedKey.clear();
    m_strSelectedText.clear();
    // Inserting and deleting items can move the selection too. While the building flag stands,
    // such changes are not the user's choice and must not reach the owner.
    if (m_bBuilding) return;
    pal::HTREEITEM item = nm->itemNew.hItem;
    // Kept for folders as well: a double-click acts on the item remembered here, so it must be the
    // latest one even when it has no codes.
    m_hLastSelected = item;
    // A folder leaves the selected key and text empty and sends no notice.
    if (item == nullptr || ItemHasChildren(item)) return;
    m_strSelectedKey = KeyOf(item);
    m_strSelectedText = GetItemText(item);
    // A selection made through the interface is announced to the owner like a click but is not
    // entered in the user trace.
    if (nm->action == pal::TVC_BYMOUSE)
        zelmng_ContorlTrace(m_hWnd, 320, GetDlgCtrlID(), m_strSelectedText.c_str(), 0);
    if (!m_strSelectedKey.empty()) PostNotice(0, 0);
}

void CPortTree::OnDblClk() {
    m_strSelectedKey.clear();
    m_strSelectedText.clear();
    if (m_bBuilding || m_hLastSelected == nullptr || ItemHasChildren(m_hLastSelected)) return;
    m_strSelectedKey = KeyOf(m_hLastSelected);
    m_strSelectedText = GetItemText(m_hLastSelected);
    // One selection serves one double-click: a further one does nothing until a selection change
    // sets the handle again.
    m_hLastSelected = nullptr;
    zelmng_ContorlTrace(m_hWnd, 321, GetDlgCtrlID(), m_strSelectedText.c_str(), 0);
    if (!m_strSelectedKey.empty()) PostNotice(0, 1);
}

// wParam 0 reports a choice, with lParam 0 for a selection and 1 for a double-click; wParam 1
// reports that the codes asked for have arrived.
void CPortTree::PostNotice(pal::WPARAM wParam, pal::LPARAM lParam) {
    pal::CWnd* target = m_pNotifyWnd ? m_pNotifyWnd.data() : GetParent();
    // Posted, not sent: the owner reacts after the tree's handler has returned, so it may rebuild
    // the tree or ask for codes without running inside that handler.
    if (target != nullptr) target->PostMessage(WM_PORTTREE_NOTIFY, wParam, lParam);
}

// ---------------------------------------------------------------- items, paths and keys

pal::HTREEITEM CPortTree::Append(const char* text, pal::HTREEITEM parent, pal::HTREEITEM after) {
    pal::HTREEITEM item = InsertItem(text, parent, after);
    // The item's own handle as its data is what CompareText needs to find the text.
    if (item != nullptr) SetItemData(item, reinterpret_cast<pal::DWORD_PTR>(item));
    return item;
}

// Joins the texts from the item up to its root, with ";" after each one. With untranslated
// captions the "SET" item under "Industry" gives "SET;Industry;Index Symbol;". The path is the
// search key of m_mapPathKey, so a changed text or parent changes what KeyOf finds.
std::string CPortTree::PathOf(pal::HTREEITEM item) const {
    std::string path;
    for (; item != nullptr; item = GetParentItem(item)) {
        std::string text = GetItemText(item);
        // Registering and looking up both come through here, so a text cut at 255 bytes still
        // matches itself.
        if (text.size() > 255) text.resize(255);
        path += text + ";";
    }
    return path;
}

void CPortTree::Register(pal::HTREEITEM item, const std::string& key, int kind) {
    if (item == nullptr) return;
    // emplace keeps an entry that is already there: the first key registered for a path, and the
    // first kind registered for a key, stay until Rebuild clears the maps.
    m_mapPathKey.emplace(PathOf(item), key);
    m_mapKeyKind.emplace(key, kind);
}

// An item that was not registered, such as a plain folder, gives an empty key, which callers take
// as "no group".
std::string CPortTree::KeyOf(pal::HTREEITEM item) const {
    const auto it = m_mapPathKey.find(PathOf(item));
    return it != m_mapPathKey.end() ? it->second : std::string();
}

// Deletes the items under root and forgets every handle kept of them: a later item often gets
// a deleted one's handle, and a double-click would then name an item the user never chose.
void CPortTree::DeleteChildren(pal::HTREEITEM root) {
    while (pal::HTREEITEM child = GetChildItem(root)) {
        // Must run before DeleteItem, since it walks the children of an item that still exists.
        ForgetBranch(child);
        DeleteItem(child);
    }
}

void CPortTree::ForgetBranch(pal::HTREEITEM item) {
    for (pal::HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child))
        ForgetBranch(child);
    if (m_hLastSelected == item) m_hLastSelected = nullptr;
    m_mapFolderId.erase(item);
    // This map holds the handle as its value, not as its key, so its entries have to be searched.
    std::erase_if(m_mapStrategyFolder, [item](const auto& entry) { return entry.second == item; });
}

// Looks at the top level alone; a deeper item with the same caption is not found.
pal::HTREEITEM CPortTree::FindRoot(const char* caption) const {
    for (pal::HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextSiblingItem(item))
        if (GetItemText(item) == caption) return item;
    return nullptr;
}

pal::HTREEITEM CPortTree::InsertGroupItem(const char* key, const char* text, pal::HTREEITEM parent,
                                          pal::HTREEITEM after) {
    pal::HTREEITEM item = Append(text != nullptr ? text : "", parent != nullptr ? parent : pal::TVI_ROOT,
                                 after != nullptr ? after : pal::TVI_LAST);
    // Enters the path but no kind, so GetGroupKind gives 0 for a key not otherwise known and
    // GetGroupCodes returns no codes for it.
    if (item != nullptr) m_mapPathKey.emplace(PathOf(item), key != nullptr ? key : "");
    return item;
}

int CPortTree::GetGroupKind(const char* key) {
    const auto it = m_mapKeyKind.find(key != nullptr ? key : "");
    return it != m_mapKeyKind.end() ? it->second : 0;
}

// Depth first from start through its following siblings, each with the items below it; null means
// the whole tree. When several items share a key the first in tree order wins, which is why
// "master_gr" finds the folder and not a group inside it.
pal::HTREEITEM CPortTree::FindItemByKey(const char* key, pal::HTREEITEM start) {
    const std::string wanted = key != nullptr ? key : "";
    if (start == nullptr) start = GetRootItem();
    for (pal::HTREEITEM item = start; item != nullptr; item = GetNextSiblingItem(item)) {
        // Items without a key read as empty, so an empty key would match the first such folder.
        // SelectGroup and SelectGroupByKey deal with an empty key before they search.
        if (KeyOf(item) == wanted) return item;
        if (pal::HTREEITEM child = GetChildItem(item); child != nullptr)
            if (pal::HTREEITEM found = FindItemByKey(key, child); found != nullptr) return found;
    }
    return nullptr;
}

const char* CPortTree::GetItemPathByKey(const char* key) {
    pal::HTREEITEM item = FindItemByKey(key, nullptr);
    // The text lives in a member so that the returned pointer outlasts the call; it holds until
    // the next call of this method. The two getters below do the same with buffers of their own.
    m_strPathBuffer = item != nullptr ? PathOf(item) : "";
    return m_strPathBuffer.c_str();
}

// The path must have the form PathOf builds: the item first, its root last, and ";" after every
// text.
const char* CPortTree::GetKeyByPath(const char* path) {
    const auto it = m_mapPathKey.find(path != nullptr ? path : "");
    m_strKeyBuffer = it != m_mapPathKey.end() ? it->second : "";
    return m_strKeyBuffer.c_str();
}

const char* CPortTree::GetItemTextByKey(const char* key) {
    pal::HTREEITEM item = FindItemByKey(key, nullptr);
    m_strTextBuffer = item != nullptr ? GetItemText(item) : "";
    return m_strTextBuffer.c_str();
}

void CPortTree::SetItemTextByKey(const char* key, const char* text) {
    pal::HTREEITEM item = FindItemByKey(key, nullptr);
    if (item == nullptr) return;
    SetItemText(item, text != nullptr ? text : "");
    // The item's path has changed with its text, so the key is entered under the new path; without
    // this KeyOf would not find it.
    m_mapPathKey.emplace(PathOf(item), key != nullptr ? key : "");
}

// ---------------------------------------------------------------- selection

void CPortTree::SelectGroup(const char* key) {
    // Remembered before anything else: when the tree is busy or the item does not exist yet, the
    // key stays pending and is tried again as answers come in.
    m_strPendingKey = TrimRight(key);
    if (m_bBusy) return;
    pal::HTREEITEM target = nullptr;
    if (m_strPendingKey.empty()) {
        // An empty key asks for the first leaf: from the first root item down through first
        // children until an item has none.
        target = GetRootItem();
        while (target != nullptr && GetChildItem(target) != nullptr)
            target = GetChildItem(target);
    } else {
        target = FindItemByKey(key, nullptr);
    }
    if (target != nullptr) {
        SelectItem(target);
        m_strPendingKey.clear();
    }
}

int CPortTree::SelectGroupByKey(const char* key) {
    if (TrimRight(key).empty() || m_bBusy) return 0;
    pal::HTREEITEM item = FindItemByKey(key, nullptr);
    if (item == nullptr) return 0;
    // The control reports no change when the selected item is selected again. Clearing the
    // selection first makes the owner hear of this group in that case too.
    SelectItem(nullptr);
    SelectItem(item);
    return 1;
}

void CPortTree::SelectParent() {
    pal::HTREEITEM item = GetSelectedItem();
    if (item == nullptr) return;
    // A parent has children, so OnSelChanged sends no notice for it.
    if (pal::HTREEITEM parent = GetParentItem(item); parent != nullptr) SelectItem(parent);
}

// Tries the pending key unless its group is of a kind that comes from the host. A key not
// registered yet has kind 0 and is tried as well; if it is not found it stays pending.
void CPortTree::SelectPendingWhenAllowed() {
    // A copy is passed because SelectGroup assigns to m_strPendingKey and still reads its argument
    // afterwards.
    if (!m_strPendingKey.empty() && !AsyncKind(GetGroupKind(m_strPendingKey.c_str())))
        SelectGroup(std::string(m_strPendingKey).c_str());
}

int CPortTree::ToggleSortOrder() {
    // The first call sorts ascending (1), the next descending (2), and so on in turn.
    m_nSortOrder = m_nSortOrder == 1 ? 2 : 1;
    pal::TVSORTCB sort{pal::TVI_ROOT, &CompareText, reinterpret_cast<pal::LPARAM>(this)};
    SortChildrenCB(&sort);
    std::vector<pal::HTREEITEM> stack;
    for (pal::HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextSiblingItem(item))
        stack.push_back(item);
    // One sort call orders only the direct children of one parent, so every item is visited with a
    // stack and its children are sorted in their turn.
    while (!stack.empty()) {
        pal::HTREEITEM item = stack.back();
        stack.pop_back();
        sort.hParent = item;
        SortChildrenCB(&sort);
        for (pal::HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child))
            stack.push_back(child);
    }
    return m_nSortOrder;
}

void CPortTree::ApplyColors() {
    // Without a window the scheme is just kept in m_nColorScheme until OnCreate applies it.
    if (!IsWindow()) return;
    SetBkColor(zelGetColor2(17, m_nColorScheme));
    SetTextColor(zelGetColor2(2, m_nColorScheme));
    SetLineColor(zelGetColor2(22, m_nColorScheme));
}

void CPortTree::SetColorScheme(int scheme) {
    m_nColorScheme = scheme;
    ApplyColors();
}

// ---------------------------------------------------------------- masks and rebuild

void CPortTree::SetGroupMask(int mask) {
    // 0 stands for all groups here. RemoveGroupMask does not go through this rule, so taking away
    // the last bit there leaves an empty tree.
    m_nGroupMask = mask == 0 ? PORTTREE_FULLMASK : mask;
    Rebuild();
}

void CPortTree::RemoveGroupMask(int bits) {
    m_nGroupMask &= ~bits;
    Rebuild();
}

void CPortTree::SetDefaultGroupMask() {
    m_nGroupMask = PORTTREE_DEFAULTMASK;
    Rebuild();
}

void CPortTree::SetWatchNumbering(int on) {
    m_nWatchNumbering = on;
    Rebuild();
}

void CPortTree::SetWatchCodesOff(int off) {
    m_nWatchCodesOff = off;
    Rebuild();
}

void CPortTree::Rebuild() {
    // Dropped because the theme and strategy builders below decide afresh whether a chain is owed
    // for the new items.
    m_bChainOwed = false;
    // Deleting items can move the selection; the flag keeps those changes from being announced as
    // choices.
    m_bBuilding = 1;
    DeleteAllItems();
    m_bBuilding = 0;
    SetFont(zelGetCFont(4), pal::TRUE);
    // These maps hold paths and handles of the deleted items. A new item may get an old handle, so
    // they must be empty before the first branch is built.
    m_mapPathKey.clear();
    m_mapKeyKind.clear();
    m_mapStrategyFolder.clear();
    m_mapFolderId.clear();
    m_hLastSelected = nullptr;
    if (m_nGroupMask & PORTTREE_STOCK) BuildStockTypes();
    if (m_nGroupMask & PORTTREE_INDEXGROUP) BuildIndexGroup();
    if (m_nGroupMask & PORTTREE_ELW) BuildWarrants();
    if (m_nGroupMask & PORTTREE_WATCH) BuildWatchLists();
    // Must come before the strategies: BuildStrategies reads m_bThemeListAsked, which is set here,
    // to tell whether the theme answer will start its requests.
    if (m_nGroupMask & PORTTREE_THEME) BuildThemes();
    if (m_nGroupMask & PORTTREE_STRATEGY) BuildStrategies();
    if (m_nGroupMask & PORTTREE_INDEX) BuildIndexSymbols();
    if (m_nGroupMask & PORTTREE_HISTORY) BuildHistory();
    // Kind 128 (bit of the full mask) has no branch: no caption or key names such a group, and
    // nothing maps a key to it, so none is offered here. Kind 256 is the root "Portfolio" alone,
    // without a key: nothing maps a key to 256, and its codes would come only after an account
    // password through a request object the communication layer does not offer, so no account
    // group is built and the user is never asked a password for nothing.
    if ((m_nGroupMask & PORTTREE_ACCOUNT) && !zeldata::UsertypeIs(zeldata::NC_USERTYPE_STAFF)) {
        const int building = m_bBuilding;
        m_bBuilding = 1;
        Append(EXLC("Portfolio"), pal::TVI_ROOT);
        m_bBuilding = building;
    }
    // Entered on every rebuild because the kinds were cleared above; without it GetGroupCodes
    // would not know the answer key.
    m_mapKeyKind.emplace(kBindResult, PORTTREE_BINDRESULT);
    SelectPendingWhenAllowed();
}

void CPortTree::BuildStockTypes() {
    m_bBuilding = 1;
    pal::HTREEITEM root = Append(EXLC("Stock Type"), pal::TVI_ROOT);
    Register(Append(EXLC("All"), root), "stock_all", PORTTREE_STOCK);
    // The untranslated caption is also the key, and GetGroupCodes compares it with its own table,
    // so a caption changed here must be changed there too.
    for (const char* caption : {"Common Stock", "Foreign Stock", "ETFs", "Unit Trust", "Preferred Stock",
                                "Preferred Foreign Stock", "TSR", "DR"})
        Register(Append(caption, root), caption, PORTTREE_STOCK);
    m_bBuilding = 0;
}

void CPortTree::BuildIndexGroup() {
    if (m_pCodeMgr == nullptr) return;
    m_bBuilding = 1;
    pal::HTREEITEM root = Append(EXLC("Index Group"), pal::TVI_ROOT);
    auto withoutDots = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
        return text;
    };
    zeldata::TextList codes, names, keys;
    m_pCodeMgr->GetIndexListByType(0, codes, names, keys);
    // The lists run in parallel; a shorter key list ends the loop rather than being read past its
    // end.
    for (std::size_t i = 0; i < codes.size() && i < keys.size(); ++i) {
        // Two indexes get fixed keys, which GetGroupCodes answers with a whole market; the others
        // keep the manager's key and are answered with the members of that index.
        if (keys[i] == "001")
            Register(Append(withoutDots(codes[i]).c_str(), root), "stock_index_set", PORTTREE_INDEXGROUP);
        else if (keys[i] == "101")
            Register(Append("mai", root), "stock_index_mai", PORTTREE_INDEXGROUP);
        else
            Register(Append(withoutDots(codes[i]).c_str(), root), keys[i], PORTTREE_INDEXGROUP);
    }
    // The numbers are the list types handed to GetIndexListByType, the same 3 and 4 that
    // GetGroupCodes uses for "Sector_SET" and "Sector_MAI".
    for (const auto& [caption, type] : {std::pair{"SET Sector", 3}, std::pair{"mai Sector", 4}}) {
        pal::HTREEITEM folder = Append(EXLC(caption), root);
        zeldata::TextList c, n, k;
        m_pCodeMgr->GetIndexListByType(type, c, n, k);
        for (std::size_t i = 0; i < c.size() && i < k.size(); ++i)
            Register(Append(withoutDots(c[i]).c_str(), folder), k[i], PORTTREE_INDEXGROUP);
    }
    m_bBuilding = 0;
}

void CPortTree::BuildWarrants() {
    if (m_pCodeMgr == nullptr) return;
    m_bBuilding = 1;
    pal::HTREEITEM root = Append(EXLC("Warrants"), pal::TVI_ROOT);
    Register(Append(EXLC("All"), root), "elw_all", PORTTREE_ELW);
    pal::HTREEITEM issuers = Append(EXLC("By Issuer"), root);
    zeldata::TextList codes, names, values;
    m_pCodeMgr->GetElwIssuerList(codes, names, values);
    // The caption shows the issuer's name while the key carries the code: for code "07" it is
    // "elw_issuer_07". WarrantCodes takes the prefix off again.
    for (std::size_t i = 0; i < codes.size() && i < names.size(); ++i)
        Register(Append(names[i].c_str(), issuers), "elw_issuer_" + codes[i], PORTTREE_ELW);
    pal::HTREEITEM underlying = Append(EXLC("By Underlying"), root);
    zeldata::TextList bases, baseNames, baseValues;
    m_pCodeMgr->GetElwUnderlyingList(bases, baseNames, baseValues);
    for (const auto& [caption, callPut, prefix] :
         {std::tuple{"Call", 0, "elw_base_call_"}, std::tuple{"Put", 1, "elw_base_put_"}}) {
        pal::HTREEITEM folder = Append(EXLC(caption), underlying);
        // The same underlying may stand under both Call and Put. The folder makes the paths differ
        // and the prefix makes the keys differ. One without warrants on that side is left out.
        for (const std::string& base : bases) {
            zeldata::TextList c, n, v;
            if (m_pCodeMgr->GetElwListByUnderlyingCallPut(callPut, base.c_str(), c, n, v) >= 1)
                Register(Append(base.c_str(), folder), prefix + base, PORTTREE_ELW);
        }
    }
    pal::HTREEITEM rights = Append(EXLC("Rights Form"), root);
    Register(Append(EXLC("Europe"), rights), "elw_right_0", PORTTREE_ELW);
    Register(Append(EXLC("America"), rights), "elw_right_1", PORTTREE_ELW);
    Register(Append(EXLC("Psudo"), rights), "elw_right_2", PORTTREE_ELW);
    m_bBuilding = 0;
}

// The building flag is cleared on every way out, the early ones too: left set, it would make the
// tree ignore every later selection (the flag stands only while items are inserted).
void CPortTree::BuildWatchLists() {
    m_bBuilding = 1;
    pal::HTREEITEM root = FindRoot(Captions().watch);
    // A refresh reuses the root already there, so the branch keeps its place in the tree.
    if (root == nullptr) root = Append(Captions().watch, pal::TVI_ROOT);
    if (m_pCodeMgr == nullptr) {
        m_bBuilding = 0;
        return;
    }
    DeleteChildren(root);
    // With watch codes off the root stays, but without groups below it.
    if (!m_nWatchCodesOff) {
        zeldata::TextList groups, names, counts;
        m_pCodeMgr->GetWatchGroupList(groups, names, counts);
        for (std::size_t i = 0; i < groups.size() && i < names.size() && i < counts.size(); ++i) {
            // Groups without codes are not shown; a count that is no number reads as 0 and is
            // skipped too.
            if (std::atoi(counts[i].c_str()) <= 0) continue;
            // With numbering on, group "703" named "Banks" shows as "03 Banks". The key stays
            // "703" in both cases.
            const std::string text =
                m_nWatchNumbering ? Format("%02d %s", std::atoi(groups[i].c_str()) - 700, names[i].c_str())
                                  : names[i];
            Register(Append(text.c_str(), root), groups[i], PORTTREE_WATCH);
        }
    }
    m_bBuilding = 0;
}

void CPortTree::RefreshWatchLists() {
    BuildWatchLists();
}

void CPortTree::BuildIndexSymbols() {
    m_bBuilding = 1;
    pal::HTREEITEM root = Append(EXLC("Index Symbol"), pal::TVI_ROOT);
    Register(Append("All", root), "index_all", PORTTREE_INDEX);
    Register(Append("SET", root), "index_set", PORTTREE_INDEX);
    for (const char* folderKey : {"Industry", "Sector"}) {
        pal::HTREEITEM folder = Append(folderKey, root);
        // The folder has a key of its own, but the type table in GetGroupCodes has no entry for
        // it, so it yields no codes; its two children do.
        Register(folder, folderKey, PORTTREE_INDEX);
        Register(Append("SET", folder), std::string(folderKey) + "_SET", PORTTREE_INDEX);
        Register(Append("mai", folder), std::string(folderKey) + "_MAI", PORTTREE_INDEX);
    }
    m_bBuilding = 0;
}

void CPortTree::BuildHistory() {
    m_bBuilding = 1;
    // Here the root itself is the group: it has no children, so selecting it is announced.
    Register(Append(EXLC("Stock History"), pal::TVI_ROOT), "stock_history", PORTTREE_HISTORY);
    m_bBuilding = 0;
}

// ---------------------------------------------------------------- group codes

int CPortTree::WarrantCodes(const std::string& key, zelcontrol::PortTextList& codes,
                            zelcontrol::PortTextList& names, zelcontrol::PortTextList& values) {
    if (key == "elw_all") return m_pCodeMgr->GetElwList(codes, names, values);
    std::string rest = key;
    // Removes the prefix wherever it occurs in rest and reports whether it was there; the answer
    // is what tells a call from a put.
    auto strip = [&rest](const std::string& prefix) {
        bool found = false;
        for (std::size_t at; (at = rest.find(prefix)) != std::string::npos; found = true)
            rest.erase(at, prefix.size());
        return found;
    };
    strip("elw_issuer_");
    const bool call = strip("elw_base_call_");
    const bool put = strip("elw_base_put_");
    if (m_pCodeMgr->IsElwIssuer(rest.c_str()))
        return m_pCodeMgr->GetElwListByIssuer(rest.c_str(), codes, names, values);
    if (m_pCodeMgr->IsElwUnderlying(rest.c_str())) {
        if (call) return m_pCodeMgr->GetElwListByUnderlyingCallPut(0, rest.c_str(), codes, names, values);
        if (put) return m_pCodeMgr->GetElwListByUnderlyingCallPut(1, rest.c_str(), codes, names, values);
        return 0;
    }
    // The prefix has 10 characters, so "elw_right_2" is read from its last digit and asks for form
    // 2.
    if (const auto at = key.find("elw_right_"); at != std::string::npos)
        return m_pCodeMgr->GetElwListByRightForm(std::atoi(key.c_str() + at + 10), codes, names, values);
    return 0;
}

int CPortTree::GetGroupCodes(const char* keyText, zelcontrol::PortTextList* codesOut,
                             zelcontrol::PortTextList* namesOut, zelcontrol::PortTextList* valuesOut,
                             int* pending) {
    // Lets a caller pass null for pending without a test at each place that sets it.
    int unused = 0;
    if (pending == nullptr) pending = &unused;
    *pending = 0;
    if (m_pCodeMgr == nullptr || codesOut == nullptr || namesOut == nullptr || valuesOut == nullptr) return 0;
    auto& codes = *codesOut;
    auto& names = *namesOut;
    auto& values = *valuesOut;
    // Cleared before the key is looked at, so every answer of 0 from here on leaves empty lists
    // and not those of an earlier group.
    codes.clear();
    names.clear();
    values.clear();
    const std::string key = keyText != nullptr ? keyText : "";
    const int kind = GetGroupKind(key.c_str());
    switch (kind) {
        case PORTTREE_STOCK: {
            static const std::pair<const char*, int> kKinds[] = {
                {"Common Stock", 8},    {"Foreign Stock", 0},           {"ETFs", 2}, {"Unit Trust", 10},
                {"Preferred Stock", 5}, {"Preferred Foreign Stock", 6}, {"TSR", 7},  {"DR", 13}};
            if (key == "stock_all") return m_pCodeMgr->GetStockList(codes, names, values);
            for (const auto& [caption, stockKind] : kKinds)
                if (key == caption) return m_pCodeMgr->GetStockListByKind(stockKind, codes, names, values);
            return 0;
        }
        case PORTTREE_INDEXGROUP:
            if (key == "stock_index_set") return m_pCodeMgr->GetStockListByMarket(1, codes, names, values);
            if (key == "stock_index_mai") return m_pCodeMgr->GetStockListByMarket(2, codes, names, values);
            // This call fills codes and names only, so values stays empty, as it does for the
            // watch groups below.
            return m_pCodeMgr->GetIndexMemberList(key.c_str(), codes, names);
        case PORTTREE_INDEX: {
            static const std::pair<const char*, int> kTypes[] = {{"index_set", 0},
                                                                 {"Industry_SET", 1},
                                                                 {"Industry_MAI", 2},
                                                                 {"Sector_SET", 3},
                                                                 {"Sector_MAI", 4}};
            if (key == "index_all") return m_pCodeMgr->GetIndexListByMarket(3, codes, names, values);
            for (const auto& [k, type] : kTypes)
                if (key == k) return m_pCodeMgr->GetIndexListByType(type, codes, names, values);
            return 0;
        }
        case PORTTREE_HISTORY: {
            std::vector<CexHistoryEntry*> list;
            zelGetCodeHistoryMgr()->GetCodeList(CCES_STOCK, &list);
            for (const CexHistoryEntry* entry : list) {
                if (entry == nullptr) continue;
                codes.emplace_back(entry->code != nullptr ? entry->code : "");
                names.emplace_back(entry->name != nullptr ? entry->name : "");
                // An empty value for each entry keeps the three lists the same length.
                values.emplace_back();
            }
            return static_cast<int>(codes.size());
        }
        case PORTTREE_WATCH:
            if (m_nWatchCodesOff) return 0;
            return m_pCodeMgr->GetCodeListByShortGroup(key.c_str(), codes, names);
        case PORTTREE_ELW:
            return WarrantCodes(key, codes, names, values);
        case PORTTREE_THEME:
            // A theme's key is already the parameter string of its request, for example
            // "BIND_TYPE=2;THEME_CODE=12". The codes come later: the caller sees pending 1 and
            // asks again with "bind_result" after the notice.
            m_nPendingKind = PORTTREE_THEME;
            *pending = SendBindRequest(key);
            return 0;
        case PORTTREE_STRATEGY:
            // The pages of the new answer are appended to this list, so the codes of the strategy
            // asked before must go first.
            m_strategyCodes.clear();
            m_nPendingKind = PORTTREE_STRATEGY;
            // These keys name the folders and the strategy groups, which hold strategies but no
            // codes of their own.
            if (key == "master_fv" || key == "master_pr" || key == "master_gr" || key == "master_ex")
                return 0;
            {
                jxdata::JXContinuation first;
                first.strategyId = key;
                first.cnt1 = 200;
                first.time = " ";
                // Refused while another request runs, nothing of ours is on its way: the flag
                // stays as that request left it, or no selection would be answered again.
                const bool refused = m_bBusy != 0;
                const int building = m_bBuilding;
                // Stands until OnStrategyCodes has the last page, so selections made meanwhile are
                // not announced.
                m_bBuilding = 1;
                *pending = AskStrategyCodes(first);
                // Nothing was sent, so no answer would come to clear the flag.
                if (*pending == 0)
                    m_bBuilding = 0;
                else if (refused)
                    m_bBuilding = building;
            }
            return 0;
        case PORTTREE_BINDRESULT:
            // Serves the answer announced last. Theme rows are read from the data object's result,
            // while strategy codes come from the tree's own list, which may have been gathered
            // over several pages.
            if (m_nPendingKind == PORTTREE_THEME && m_pResult != nullptr) {
                for (const jxdata::JXRow& row : m_pResult->rows) {
                    codes.push_back(row.text1);
                    names.push_back(row.text2);
                    values.emplace_back();
                }
            } else if (m_nPendingKind == PORTTREE_STRATEGY) {
                for (const StrategyCode& c : m_strategyCodes) {
                    codes.push_back(c.code);
                    names.push_back(c.name);
                    values.emplace_back();
                }
            }
            return static_cast<int>(codes.size());
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- data object binding

std::string CPortTree::UserId() const {
    std::string id;
    // Without account information the id stays empty and the requests carry an empty USER_ID.
    if (zeldata::IAccInfo* info = zeldata::GetIAccInfo(); info != nullptr) info->GetCustomerNo(id);
    return id;
}

// Takes the tree off the data object's events, then closes it. Each step runs only if the one
// before succeeded, and the object, the cookie and the result pointer are given up only at the
// end.
void CPortTree::EndConnection() {
    if (!m_pDataObject) return;
    pal::com::ComPtr<pal::IConnectionPointContainer> container;
    pal::com::ComPtr<pal::IConnectionPoint> point;
    pal::HRESULT hr = m_pDataObject->QueryInterface(pal::IID_IConnectionPointContainer, container.put_void());
    if (pal::SUCCEEDED(hr))
        hr = container->FindConnectionPoint(jxdata::IJXDataObjectEvents::kIid, point.put());
    if (pal::SUCCEEDED(hr)) hr = point->Unadvise(m_dwCookie);
    if (pal::SUCCEEDED(hr)) hr = m_pDataObject->Close();
    if (pal::SUCCEEDED(hr)) {
        m_pDataObject.reset();
        m_dwCookie = 0;
        // The result set was read from this object, so the pointer must not be kept once the
        // object is given up.
        m_pResult = nullptr;
    }
}

// Returns 1 when an answer is to be waited for, also if that is the answer of a request already
// running, and 0 when nothing could be sent.
int CPortTree::SendBindRequest(const std::string& parameters) {
    // One request at a time: the caller waits for the notice of the running one.
    if (m_bBusy) return 1;
    // The ended object is let go only once its successor exists, so that the data object
    // library keeps its link to the host between two requests.
    const pal::com::ComPtr<jxdata::IJXDataObject> previous = m_pDataObject;
    EndConnection();
    if (!m_pDataObject) {
        pal::CLSID clsid{};
        if (pal::FAILED(pal::CLSIDFromProgID(jxdata::kProgId, &clsid))) return 0;
        if (pal::FAILED(pal::CoCreateInstance(clsid, nullptr, pal::CLSCTX_INPROC_SERVER,
                                              jxdata::IJXDataObject::kIid, m_pDataObject.put_void())))
            return 0;
        pal::com::ComPtr<pal::IConnectionPointContainer> container;
        pal::com::ComPtr<pal::IConnectionPoint> point;
        pal::HRESULT hr =
            m_pDataObject->QueryInterface(pal::IID_IConnectionPointContainer, container.put_void());
        if (pal::SUCCEEDED(hr))
            hr = container->FindConnectionPoint(jxdata::IJXDataObjectEvents::kIid, point.put());
        if (pal::SUCCEEDED(hr))
            hr = point->Advise(static_cast<jxdata::IJXDataObjectEvents*>(this), &m_dwCookie);
        if (pal::FAILED(hr)) {
            m_pDataObject.reset();
            return 0;
        }
    }
    // From here until the answer comes "bind_result" finds no theme rows, so rows of the earlier
    // request are not handed out as the new ones.
    m_pResult = nullptr;
    pal::com::Bstr object(jxdata::kObjectName), params(parameters);
    if (pal::SUCCEEDED(m_pDataObject->Request(object.get(), params.get(), 0))) {
        m_bBusy = 1;
        // Kept so that SendChainRequest can see whether a rebuild asks for exactly what is already
        // on its way.
        m_strRunning = parameters;
        return 1;
    }
    m_bBusy = 0;
    return 0;
}

// A request of the theme and strategy chain. Asked by a rebuild while another request runs, it
// is not sent; unless the running request is this very one (whose answers then serve the new
// items), the chain is owed and starts again from its first request once the running one ends:
// the answers of an older chain went with the items they were meant for.
int CPortTree::SendChainRequest(const std::string& parameters) {
    // If the theme list "BIND_TYPE=1" is running and a rebuild asks for it again, the texts match
    // and nothing is owed. If the codes of a theme are being fetched instead, they differ and the
    // chain is owed.
    if (m_bBusy && parameters != m_strRunning) m_bChainOwed = true;
    return SendBindRequest(parameters);
}

// Called when an answer has been handled. The owed chain goes out from the tree's own message
// queue, after the owner has read the codes of the answer just announced.
void CPortTree::ResumeOwedChain() {
    if (m_bChainOwed && !m_bBusy && IsWindow()) PostMessage(kWmResumeChain);
}

void CPortTree::StartOwedChain() {
    // Tested again because the message was posted: a rebuild or a new request may have come in
    // between.
    if (!m_bChainOwed || m_bBusy) return;
    m_bChainOwed = false;
    // Pages gathered by the broken-off chain would otherwise be added a second time.
    m_strategies.clear();
    m_bThemeListAsked = false;
    if ((m_nGroupMask & PORTTREE_THEME) && m_themes.empty()) {
        AskThemeList();
        // OnThemeList goes on with the strategy groups, so they must not be asked for here as
        // well. If the theme list could not be sent, the strategies start at once.
        if (m_bThemeListAsked) return;
    }
    if (m_nGroupMask & PORTTREE_STRATEGY) {
        m_nStrategyGroupIndex = 0;
        AskStrategyGroups(0, 0);
    } else {
        // With nothing left to ask for, no answer will clear the flag, and the tree would go on
        // ignoring selections.
        m_bBuilding = 0;
    }
}

void CPortTree::AnswerReady() {
    m_strSelectedKey = kBindResult;
    PostNotice(1, 0);
}

void CPortTree::AskThemeList() {
    // Stays set while the list is on its way; FillThemeBranch clears it, or HandleAnswer on an
    // error.
    m_bBuilding = 1;
    m_nPendingKind = PORTTREE_THEME;
    m_bThemeListAsked = SendChainRequest(Format("BIND_TYPE=%d", 1)) != 0;
    if (!m_bThemeListAsked) m_bBuilding = 0;
}

void CPortTree::BuildThemes() {
    m_bBuilding = 1;
    Append(Captions().theme, pal::TVI_ROOT);
    m_nPendingKind = PORTTREE_THEME;
    m_bThemeListAsked = false;
    // The theme list is kept over rebuilds, so the host is asked only while none is held.
    if (m_themes.empty())
        AskThemeList();
    else
        FillThemeBranch();
}

void CPortTree::FillThemeBranch() {
    pal::HTREEITEM root = FindRoot(Captions().theme);
    // The tree may have been rebuilt without the theme branch while the list was on its way. The
    // themes stay held for a later rebuild.
    if (root == nullptr) {
        m_bBuilding = 0;
        Invalidate();
        return;
    }
    m_bBuilding = 1;
    DeleteChildren(root);
    // The key is made as a complete request, so GetGroupCodes can send it unchanged.
    for (const Theme& theme : m_themes)
        Register(Append(theme.name.c_str(), root),
                 Format("BIND_TYPE=%d;THEME_CODE=%s", 2, theme.code.c_str()), PORTTREE_THEME);
    m_bBuilding = 0;
}

void CPortTree::BuildStrategies() {
    m_bBuilding = 1;
    const BranchCaptions& c = Captions();
    pal::HTREEITEM root = Append(c.strategy, pal::TVI_ROOT);
    pal::HTREEITEM mine = Append(c.myStrategy, root);
    pal::HTREEITEM favorites = Append(c.favorites, mine);
    pal::HTREEITEM groups = Append(c.group, mine);
    pal::HTREEITEM received = Append(c.received, mine);
    pal::HTREEITEM house = Append(c.house, root);
    Register(favorites, "master_fv", PORTTREE_STRATEGY);
    Register(groups, "master_gr", PORTTREE_STRATEGY);
    Register(received, "master_pr", PORTTREE_STRATEGY);
    Register(house, "master_ex", PORTTREE_STRATEGY);
    // The index is that of the group request: answers to index 0 go under the user's own groups,
    // those to index 1 under the house branch.
    m_mapStrategyFolder[0] = groups;
    m_mapStrategyFolder[1] = house;
    // FillStrategies walks m_mapFolderId, so a folder has to be entered here to receive
    // strategies. The favorites are matched by their key, the received ones by the id "99999999".
    m_mapFolderId[favorites] = "-1";
    m_mapFolderId[received] = "99999999";
    m_bBuilding = 0;
    // The strategy groups wait for the theme list only when that is on its way: a theme list
    // already held (or one that could not be asked for) never arrives to start them.
    if (!(m_nGroupMask & PORTTREE_THEME) || !m_bThemeListAsked) {
        m_nStrategyGroupIndex = 0;
        AskStrategyGroups(0, 0);
    }
}

void CPortTree::AskStrategyGroups(int index, long nextKey) {
    // With the strategies masked out the chain ends here, so OnThemeList can call this without a
    // test of its own.
    if (!(m_nGroupMask & PORTTREE_STRATEGY)) return;
    m_bBuilding = 1;
    m_nPendingKind = PORTTREE_STRATEGY;
    // Next key 0 asks for the first page. A failed send clears the building flag, since no answer
    // would do it.
    if (SendChainRequest(Format("BIND_TYPE=%d;INDEX=%d;SRV_CODE=%s;USER_ID=%s;NEXT_KEY=%ld", 3, index, "0004",
                                UserId().c_str(), nextKey)) == 0)
        m_bBuilding = 0;
}

// The index picks one of three lists, 0 to 2, which OnStrategies works through in turn. The
// building flag is handled as in AskStrategyGroups.
void CPortTree::AskStrategies(int index, long nextKey) {
    if (!(m_nGroupMask & PORTTREE_STRATEGY)) return;
    m_bBuilding = 1;
    m_nPendingKind = PORTTREE_STRATEGY;
    if (SendChainRequest(Format("BIND_TYPE=%d;INDEX=%d;SRV_CODE=%s;USER_ID=%s;NEXT_KEY=%ld", 4, index, "0004",
                                UserId().c_str(), nextKey)) == 0)
        m_bBuilding = 0;
}

// Goes out without SendChainRequest: this is a request for one group's codes and not part of the
// chain, so nothing is owed when another one is running.
int CPortTree::AskStrategyCodes(const jxdata::JXContinuation& page) {
    return SendBindRequest(
        Format("BIND_TYPE=%d;STG_ID=%s;SRV_CODE=%s;NEXT_KEY=%s;CNT1=%d;CNT2=%d;TIME=%s;"
               "NEXT_DSCD=%s;USER_ID=%s",
               5, page.strategyId.c_str(), "0004", page.nextKey.c_str(), page.cnt1, page.cnt2,
               page.time.c_str(), page.nextDivision.c_str(), UserId().c_str()));
}

void CPortTree::OnThemeList(const jxdata::JXResultSet& result) {
    for (const jxdata::JXRow& row : result.rows) {
        // The code becomes part of the item's key, which is sent as a parameter string:
        // "1;INDEX=2" would bring a parameter of its own.
        if (!SafeParameterText(row.text1)) {
            ZLOG_WARN(ZELLOG_TAG_PORTTREE, "portfolio tree: theme code \"%s\" dropped (holds ';' or '=')",
                      row.text1.c_str());
            continue;
        }
        m_themes.push_back({row.text1, row.text2});
    }
    FillThemeBranch();
    // Before the next request goes out, because SelectGroup does nothing but remember the key
    // while the tree is busy.
    SelectPendingWhenAllowed();
    m_nStrategyGroupIndex = 0;
    AskStrategyGroups(0, 0);
}

void CPortTree::OnStrategyGroups(const jxdata::JXResultSet& result) {
    const char* folderKey = m_nStrategyGroupIndex == 0 ? "master_gr" : "master_ex";
    pal::HTREEITEM folder = nullptr;
    // The folder is found by its key. If it is not there, the rows are passed over but the chain
    // still goes on.
    for (const auto& [index, item] : m_mapStrategyFolder)
        if (KeyOf(item) == folderKey) folder = item;
    if (folder != nullptr) {
        m_bBuilding = 1;
        for (const jxdata::JXRow& row : result.rows) {
            pal::HTREEITEM item = Append(row.text2.c_str(), folder, pal::TVI_SORT);
            // FillStrategies puts a strategy into the folder whose id equals its group id, so the
            // host's id is kept for each group item.
            m_mapFolderId[item] = row.text1;
            // The group takes its folder's key: FillStrategies tells by it whether the group
            // belongs to the user or to the house, and GetGroupCodes gives no codes for it.
            Register(item, folderKey, PORTTREE_STRATEGY);
        }
        m_bBuilding = 0;
    }
    long next = 0;
    // The order is all pages of index 0, all pages of index 1, then the strategies. Groups must
    // all stand before the strategies are placed, or these would find no folder.
    if (HasNextKey(result.nextKey, &next)) {
        AskStrategyGroups(m_nStrategyGroupIndex, next);
    } else if (m_nStrategyGroupIndex == 0) {
        m_nStrategyGroupIndex = 1;
        AskStrategyGroups(1, 0);
    } else {
        m_nStrategyListIndex = 0;
        AskStrategies(0, 0);
    }
}

void CPortTree::OnStrategies(const jxdata::JXResultSet& result) {
    std::vector<Strategy> page;
    for (const jxdata::JXRow& row : result.rows) {
        // The id becomes the item's key and later the STG_ID parameter, so it must not hold a
        // separator.
        if (!SafeParameterText(row.text1)) {
            ZLOG_WARN(ZELLOG_TAG_PORTTREE, "portfolio tree: strategy id \"%s\" dropped (holds ';' or '=')",
                      row.text1.c_str());
            continue;
        }
        page.push_back({row.text1, row.text2, row.text3, row.number});
    }
    // Only the first list is ordered by its number, page by page; equal numbers keep the host's
    // order. It shows in the received folder, where items are appended at the end and not sorted
    // by name.
    if (m_nStrategyListIndex == 0)
        std::stable_sort(page.begin(), page.end(),
                         [](const Strategy& a, const Strategy& b) { return a.order < b.order; });
    // Pages are gathered until the list is complete; FillStrategies then places them together and
    // empties the store for the next list.
    m_strategies.insert(m_strategies.end(), page.begin(), page.end());
    long next = 0;
    if (HasNextKey(result.nextKey, &next)) {
        AskStrategies(m_nStrategyListIndex, next);
        return;
    }
    FillStrategies();
    // The third list ends the chain, so the theme and strategy items exist now and a pending key
    // of any kind can be tried.
    if (m_nStrategyListIndex == 2) {
        if (!m_strPendingKey.empty()) SelectGroup(std::string(m_strPendingKey).c_str());
        return;
    }
    ++m_nStrategyListIndex;
    AskStrategies(m_nStrategyListIndex, 0);
}

// Puts the gathered strategies into their folders by the rules of the current list. List 0 fills
// the user's groups and the received folder, list 1 the favorites, list 2 the house groups and
// again the received folder.
void CPortTree::FillStrategies() {
    m_bBuilding = 1;
    for (const Strategy& s : m_strategies) {
        for (const auto& [folder, id] : m_mapFolderId) {
            const std::string key = KeyOf(folder);
            bool match = false;
            pal::HTREEITEM after = pal::TVI_SORT;
            if (m_nStrategyListIndex == 0) {
                // A strategy with group id "12" goes into the folder with id "12" if that one lies
                // under the user's groups; group id "99999999" goes to the received folder.
                match = s.groupId == id && (key == "master_gr" || id == "99999999");
                if (id == "99999999") after = pal::TVI_LAST;
            } else if (m_nStrategyListIndex == 1) {
                // The group id plays no part here: whatever the second list holds is a favorite.
                match = key == "master_fv";
            } else {
                match = s.groupId == id && (key == "master_ex" || id == "99999999");
            }
            if (match) Register(Append(s.name.c_str(), folder, after), s.id, PORTTREE_STRATEGY);
        }
    }
    m_bBuilding = 0;
    m_strategies.clear();
}

void CPortTree::OnStrategyCodes(const jxdata::JXResultSet& result) {
    for (const jxdata::JXRow& row : result.rows)
        m_strategyCodes.push_back({row.text1, row.text2});
    const jxdata::JXContinuation& cont = result.continuation;
    // A further page is fetched only when the owner wants all codes. The four texts go back into a
    // parameter string, so each is tested first; if one fails, or the request is not sent, the
    // codes gathered so far are announced.
    if (!cont.nextDivision.empty() && m_bFetchAll && SafeParameterText(cont.strategyId) &&
        SafeParameterText(cont.nextKey) && SafeParameterText(cont.nextDivision) &&
        SafeParameterText(cont.time)) {
        if (AskStrategyCodes(cont) != 0) return;
    }
    m_bBuilding = 0;
    // Holds for one fetch: the next strategy gives its first page only, unless the flag is set
    // again.
    m_bFetchAll = 0;
    AnswerReady();
}

pal::HRESULT CPortTree::OnDataReceived(pal::LONG error) {
    // Cleared before the answer is handled, because the handlers send the next request of the
    // chain and SendBindRequest sends nothing while the tree is busy.
    m_bBusy = 0;
    const pal::HRESULT hr = HandleAnswer(error);
    // Comes after the handling, so a request the handler has just sent keeps the owed chain
    // waiting.
    ResumeOwedChain();
    return hr;
}

pal::HRESULT CPortTree::HandleAnswer(pal::LONG error) {
    if (error != 0) {
        m_bBuilding = 0;
        // After an error local groups can still be selected; they do not depend on the host.
        SelectPendingWhenAllowed();
        return pal::E_FAIL;
    }
    pal::VARIANT v;
    const pal::HRESULT hr = m_pDataObject ? m_pDataObject->GetResult(&v) : pal::E_FAIL;
    if (pal::FAILED(hr)) {
        m_bBuilding = 0;
        return hr;
    }
    const jxdata::JXResultSet* result = jxdata::ResultOf(v);
    if (m_nPendingKind == PORTTREE_THEME || m_nPendingKind == PORTTREE_STRATEGY) {
        // Kept for GetGroupCodes, which reads theme rows from it when "bind_result" is asked for.
        m_pResult = result;
        if (result == nullptr) {
            m_bBuilding = 0;
            return pal::E_FAIL;
        }
        // The theme list, the strategy lists and the strategy codes have handlers of their own
        // that ask for further pages. A result of another type goes on to the completeness test
        // below.
        switch (result->type) {
            case 1:
                // The theme list is kept apart from the items, and what follows it is the chain
                // from its first strategy request: it serves a tree rebuilt meanwhile too.
                m_bChainOwed = false;
                OnThemeList(*result);
                return pal::S_OK;
            case 3:
            case 4:
                // Meant for items a rebuild has removed: the owed chain asks again.
                if (m_bChainOwed) return pal::S_OK;
                if (result->type == 3)
                    OnStrategyGroups(*result);
                else
                    OnStrategies(*result);
                return pal::S_OK;
            case 5:
                OnStrategyCodes(*result);
                return pal::S_OK;
            default:
                break;
        }
    }
    pal::VARIANT_BOOL complete = pal::VARIANT_FALSE;
    // A missing object or a failed query counts as complete, so the owner is told rather than left
    // waiting.
    if (!m_pDataObject || pal::FAILED(m_pDataObject->IsComplete(&complete)) ||
        complete == pal::VARIANT_TRUE) {
        m_bContinuation = 0;
        AnswerReady();
    } else {
        // Tells OnPartReceived that the parts now arriving belong to a fetch that goes on until
        // the object is complete.
        m_bContinuation = 1;
        if (pal::SUCCEEDED(m_pDataObject->RequestNext(0))) m_bBusy = 1;
    }
    return pal::S_OK;
}

pal::HRESULT CPortTree::OnPartReceived(pal::LONG) {
    // Starts as complete, so each case in which the object is not asked ends the fetch.
    pal::VARIANT_BOOL complete = pal::VARIANT_TRUE;
    pal::LONG rows = 0;
    if (m_pDataObject) m_pDataObject->GetRowCount(&rows);
    // A negative limit means no limit. With a limit of 100 and 100 rows received, IsComplete is
    // not asked, the fetch counts as complete and the owner is told.
    if (m_pDataObject && (m_nRowLimit < 0 || rows < m_nRowLimit))
        if (pal::FAILED(m_pDataObject->IsComplete(&complete))) complete = pal::VARIANT_TRUE;
    if (complete == pal::VARIANT_FALSE && m_bContinuation) {
        if (pal::SUCCEEDED(m_pDataObject->RequestNext(0))) {
            m_bBusy = 1;
            return pal::S_OK;
        }
    }
    m_bContinuation = 0;
    // Cleared before the notice and the owed chain, since ResumeOwedChain posts nothing while the
    // tree is busy.
    m_bBusy = 0;
    if (complete == pal::VARIANT_TRUE) AnswerReady();
    ResumeOwedChain();
    return pal::S_OK;
}
