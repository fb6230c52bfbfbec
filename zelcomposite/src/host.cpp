// The composite screen host.

#include "host.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "pal/controls/tabctrl.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "pal/resources.h"
#include "script.h"
#include "zelcontrol/scriptuic.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace zelcomposite {

namespace {

// Runs one window that shows several child screens, placed by a layout file as a tree of tab nodes
// and screen nodes. StartScreen creates the window, loads the tree and walks it; a screen inside a
// tab is created when its tab is first selected, one outside a tab at once. Tab clicks, script
// activation and the first opening meet in OnTabSelChange, while children report back through
// OnChildRecord. A node's state tells how far its child has come (0 not made, 3 being made, 1
// live, 2 failed or closed), and tabs_ and slots_ map nodes to their windows. Teardown must remove
// the children before the tab controls that hold them.
constexpr ZELLOG_TAG kCompositeLog{"ZELCOMPOSITE", -1, nullptr};
constexpr const char* kCompositeResources = "zelcomposite";
// Posted by OnTabSelChange to its own window, so the script's activated event runs after the tab
// change has returned to its caller.
constexpr pal::UINT kMsgTabActivated = pal::WM_USER + 1;
constexpr pal::UINT kMsgScreenPath = zelcontrol::UM_GETSCREENPATH;
constexpr pal::UINT kMsgFontChange = zelcontrol::UM_SCREENEVENT;
constexpr int kHostCtrlId = 1000;
// Caption of a tab whose screen has no long name.
constexpr const char* kNoLongName = "\xB1\xE4 \xC8\xAD\xB8\xE9\xB8\xED \xC8\xB9\xB5\xE6 \xBD\xC7\xC6\xD0";

std::string LoadCompositeString(int id) {
    // A string that cannot be loaded becomes empty text, so callers have no failure path of their
    // own.
    return pal::Resources::LoadString(kCompositeResources, static_cast<pal::UINT>(id)).value_or("");
}

// Gives an empty rectangle for a null pointer or a wrapper without a window, so sizing code can
// run before or after a window's life.
pal::RECT ClientRectOf(const pal::CWnd* wnd) {
    pal::RECT rc{};
    if (wnd != nullptr && wnd->m_hWnd != 0) wnd->GetClientRect(&rc);
    return rc;
}

// Reads back the node pointer that CreateChildren stored as the item's parameter. An index outside
// the items gives null, including the -1 a tab control reports when nothing is selected.
STRNODE* TrOfItem(pal::CTabCtrl* tab, int index) {
    if (tab == nullptr || index < 0 || index >= tab->GetItemCount()) return nullptr;
    pal::TCITEM item;
    item.mask = pal::TCIF_PARAM;
    if (!tab->GetItem(index, &item)) return nullptr;
    auto* node = reinterpret_cast<SLAYOUTNODE*>(item.lParam);
    // The type is tested before the downcast, because the parameter is stored as a plain node
    // pointer.
    return node != nullptr && node->type == kNodeTr ? static_cast<STRNODE*>(node) : nullptr;
}

// A node answers to its own number and to the numbers of its aliases, so one tab can stand for
// several screens. Callers that match on an alias then write it into node->number.
bool HasNumber(const STRNODE* node, int screen) {
    if (node->number == screen) return true;
    for (const auto& [number, name] : node->aliases)
        if (number == screen) return true;
    return false;
}

}  // namespace

// ---- the placeholder ----------------------------------------------------------------------

std::string CDummyWnd::GetText() const {
    // Kind 0 picks string 12003 and other kinds 12004; ShowPlaceholder passes 1 and so gets 12004.
    return LoadCompositeString(kind_ == 0 ? 12003 : 12004);
}

void CDummyWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc = ClientRectOf(this);
    dc.FillSolidRect(rc, pal::GetSysColor(pal::COLOR_BTNFACE));
    dc.SetBkMode(pal::TRANSPARENT);
    // Windows colours are laid out as 0x00BBGGRR, so 0x000080 is red at 128: dark red, not dark
    // blue.
    dc.SetTextColor(0x000080);
    dc.DrawText(GetText(), &rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
}

void CDummyWnd::PostNcDestroy() {
    // The window frees its own object, so it must come from new, and a holder must clear its
    // pointer before destroying the window, as DestroyChild does.
    delete this;
}

// ---- the host -----------------------------------------------------------------------------

CZelScreenHost::CZelScreenHost(std::string layout_file) : layout_file_(std::move(layout_file)) {
    m_hTBI = QTrWnd::GetHTBI();
    record_.host = this;
}

CZelScreenHost::~CZelScreenHost() {
    // Destroying the window runs OnDestroy, which already calls DestroyNodes. The call after it
    // covers a host that never had a window; a repeat finds tabs_ and slots_ empty and does
    // nothing.
    DestroyWindow();
    DestroyNodes();
    m_hTBI = 0;
}

// Hands out the pointer without raising refs_, so a caller gains no reference to release. Each
// interface needs its own cast because base classes of one object can lie at different addresses.
// An unknown id leaves *out untouched.
pal::HRESULT CZelScreenHost::QueryInterface(int id, void** out) {
    if (out == nullptr) return pal::E_POINTER;
    switch (id) {
        case 16:
            *out = this;
            return pal::S_OK;
        case zelcore::IID_IZelUnknown:
            *out = static_cast<zelcore::IZelUnknown*>(this);
            return pal::S_OK;
        case zelcore::IID_IZelScreen:
            *out = static_cast<zelcore::IZelScreen*>(this);
            return pal::S_OK;
        case zelcore::IID_IZelEventFrameMediator:
            *out = static_cast<zelcore::IZelEventFrameMediator*>(this);
            return pal::S_OK;
        case zelcore::IID_IZelEventGlobalCode:
            *out = static_cast<zelcore::IZelEventGlobalCode*>(this);
            return pal::S_OK;
        default:
            return pal::E_FAIL;
    }
}

int CZelScreenHost::Release() {
    const int left = --refs_;
    if (left > 0) return left;
    if (zelcore::IZelSite* site = GetSite()) {
        // The site is told and its own reference released while this object still exists, since
        // GetSite is a member call; delete has to come last.
        site->Notify8(reinterpret_cast<pal::LPARAM>(this));
        if (zelcore::IZelUnknown* unknown = site->GetUnknown()) unknown->Release();
    }
    delete this;
    return 0;
}

// Falls back to kNoLongName when the facility, the table entry or its second text is missing or
// empty, so a caption or title is never blank for lack of a name.
std::string CZelScreenHost::LongName(int screen) const {
    zelcore::IZelFacility* facility = GetZelFacility();
    zelcore::STUICONTENTINFO* info = nullptr;
    if (facility != nullptr && facility->FindUIContentInfo(screen, info) && info != nullptr &&
        info->pszText[1] != nullptr && info->pszText[1][0] != '\0')
        return info->pszText[1];
    return kNoLongName;
}

// A named alias whose number equals the node's current number wins over the content table. The
// node's number must therefore be settled before the caption is asked for, as CreateChildren does.
std::string CZelScreenHost::CaptionOf(const STRNODE* node) const {
    for (const auto& [number, name] : node->aliases)
        if (number == node->number && !name.empty()) return name;
    return LongName(node->number);
}

void CZelScreenHost::ReportError(int id, int value) {
    char text[1024];
    // The loaded string is itself the format and value its one argument. Text beyond 1023
    // characters is cut by the buffer size.
    std::snprintf(text, sizeof text, LoadCompositeString(id).c_str(), value);
    ZLOG_ERR(kCompositeLog, "composite %d: %s", record_.main_screen, text);
    const std::string ini = std::string(GetRawSystemPath(zelutil::ESP_PROGRAM)) + "/wex2k.ini";
    // A nonzero TRTEST suppresses the message box; the log entry above has been written by then
    // either way.
    if (pal::Profile::GetInt("MAIN", "TRTEST", 0, ini.c_str()) != 0) return;
    pal::MessageBox(m_hWnd, text, zelGetProductName(), pal::MB_OK);
}

// Needs a content table entry with a fixed part before it does anything. The order is main code,
// window, layout, children, and each step relies on the one before. After a failure in the layout
// or the children it returns FALSE and leaves the window to its owner.
pal::BOOL CZelScreenHost::StartScreen(pal::HWND parent, int screen, pal::DWORD create_org, int x, int y,
                                      int cx, int cy) {
    zelcore::IZelFacility* facility = GetZelFacility();
    zelcore::STUICONTENTINFO* info = nullptr;
    if (facility == nullptr || !facility->FindUIContentInfo(screen, info) || info == nullptr ||
        info->pFixed == nullptr) {
        ReportError(12002, 0);
        return pal::FALSE;
    }
    int main_screen = 0;
    // Takes the main screen number from the first bytes of the fixed part; memcpy asks nothing of
    // that block's alignment.
    std::memcpy(&main_screen, info->pFixed, sizeof main_screen);
    // Set before the layout and the children are made, because LoadLayout, CreateChildren and
    // CreateChildScreen read the main code back from this handle.
    tbi_SetMainTrCode(m_hTBI, main_screen);
    if (create_org > 0) flags_ |= kOpenFlag;
    // A call on a host that already has its window updates the main code and the open flag, then
    // stops; layout and children stay as they are.
    if (m_hWnd != 0) return pal::TRUE;

    // The rectangle holds edges, not sizes: x 10 with cx 300 gives a right edge of 310.
    const pal::RECT rect{x, y, x + cx, y + cy};
    if (!CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPCHILDREN, rect,
                  pal::CWnd::FromHandle(parent), kHostCtrlId))
        return pal::FALSE;

    if (const pal::HRESULT hr = LoadLayout(); hr != pal::S_OK) {
        ReportError(12000, hr);
        return pal::FALSE;
    }
    tbi_SetTRMessageUI(m_hTBI, options_.message_ui);
    // From here OnSize acts on sizes. The ones that arrive while CreateEx runs come before there
    // is a tree to lay out.
    flags_ |= kLoaded;

    const pal::HRESULT hr = CreateChildren(screen);
    // These two codes come from MakeChild, for a child that was not made or that closed itself
    // during creation, and end the start without a message from here. Other failures, such as 82
    // for a tab control, are reported.
    if (hr == pal::E_ABORT || hr == pal::E_FAIL) return pal::FALSE;
    if (hr != pal::S_OK) {
        ReportError(12001, hr);
        return pal::FALSE;
    }
    // At size 9 the tabs change from font kind 3, given in CreateChildren, to kind 4, the same
    // kind ResizeToBasic uses on its unscaled path.
    if (tbi_GetFontSize(m_hTBI) == 9)
        for (auto& [node, tab] : tabs_)
            tab->GetWnd()->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(zelGetFont(4)), 1);
    // From now on a child that fails to open under on_tr_close 1 is passed to the site by
    // OnTabSelChange; until now the error travelled back to this method instead.
    flags_ |= kChildrenCreated;
    return pal::TRUE;
}

pal::HRESULT CZelScreenHost::LoadLayout() {
    // The name comes from the content table: only a plain file of the Screen folder is read.
    if (!IsPlainFileName(layout_file_)) {
        ZLOG_ERR(kCompositeLog, "layout name refused: %s", layout_file_.c_str());
        return static_cast<pal::HRESULT>(0x80070057u);  // E_INVALIDARG
    }
    const std::string path = std::string(GetRawSystemPath(zelutil::ESP_SCREEN)) + "/" + layout_file_;
    const std::string user_path = std::string(GetRawSystemPath(zelutil::ESP_USER)) + "/" + kUserDataFileName;
    // Options, tree and user data are filled by this one call, with the main code as key. On
    // failure the error is returned before the flags below are touched.
    const pal::HRESULT hr =
        LoadLayoutFile(path, tbi_GetMainTrCode(m_hTBI), user_path, &options_, &nodes_, &record_.user_data);
    if (hr != pal::S_OK) return hr;
    if (options_.resize_to_basic) flags_ |= kResizeToBasic;
    if (options_.persist_user_data) flags_ |= kPersistUserData;
    if (options_.sp_visible) flags_ |= kSpVisible;
    record_.modified = false;
    return pal::S_OK;
}

// Gives the window that a node's children are created in: the control of a tab node, or the host
// itself for null and for a node without a control.
pal::CWnd* CZelScreenHost::NodeWindow(const SLAYOUTNODE* node) {
    if (node == nullptr) return this;
    if (auto it = tabs_.find(node); it != tabs_.end()) return it->second->GetWnd();
    return this;
}

pal::CTabCtrl* CZelScreenHost::TabWindow(const SLAYOUTNODE* node) const {
    auto it = tabs_.find(node);
    return it != tabs_.end() ? static_cast<CTabCtrlEx*>(it->second) : nullptr;
}

STRNODE* CZelScreenHost::TrOfTab(const SLAYOUTNODE* tab, int index) const {
    return TrOfItem(TabWindow(tab), index);
}

// An entry may exist with nothing in it, for instance after a failed creation, so callers test the
// screen pointer as well as the result.
const ChildSlot* CZelScreenHost::Slot(const SLAYOUTNODE* node) const {
    auto it = slots_.find(node);
    return it != slots_.end() ? &it->second : nullptr;
}

// The real screen wins over a placeholder, and 0 means neither is there. A null node also gives 0,
// because no slot is stored under null; the show and hide loop in OnTabSelChange relies on that.
pal::HWND CZelScreenHost::ChildWindow(const STRNODE* node) const {
    const ChildSlot* slot = Slot(node);
    if (slot == nullptr) return 0;
    if (slot->screen != nullptr) return slot->screen->GetHwnd();
    return slot->placeholder != nullptr ? slot->placeholder->m_hWnd : 0;
}

// Splits an activation value: the low byte is the kind, the next byte a global code flag. 0x0103
// gives 256 + 1 = 257, 0x0104 gives 1, and kind 2 gives 257 when tab_change is 0, else 256.
// CreateChildScreen passes the lowest bit on as the code apply setting.
pal::DWORD CZelScreenHost::OriginOf(int kind) const {
    const int gcode = (kind >> 8) & 0xFF;
    switch (kind & 0xFF) {
        case 1:
            return (flags_ & kOpenFlag) != 0 ? 1 : 0;
        case 2:
            return 256u + (options_.tab_change == 0 ? 1u : 0u);
        case 3:
            return 256u + static_cast<pal::DWORD>(gcode);
        case 4:
            return static_cast<pal::DWORD>(gcode);
        default:
            return 0;
    }
}

// Visits parents before their children, so a tab control exists by the time its items are added.
// Screens in tabs are merely listed here; OnTabSelChange creates the one that opens. An empty tree
// counts as success.
pal::HRESULT CZelScreenHost::CreateChildren(int screen) {
    if (nodes_.empty()) return pal::S_OK;
    record_.main_screen = tbi_GetMainTrCode(m_hTBI);
    record_.node_count = static_cast<int>(nodes_.size());
    STRNODE* to_select = nullptr;
    SLAYOUTNODE* node = nodes_.front().get();
    while (node != nullptr) {
        if (node->type == kNodeTab) {
            zelcontrol::ITabCtrlEx* tab = zelCreateTabCtrl();
            pal::CWnd* parent = NodeWindow(node->parent);
            if (tab == nullptr || !tab->Create(ClientRectOf(parent), parent, kTabCtrlId)) return 82;
            tabs_[node] = tab;
            // Lets OnTabSelChange get from a control to its node without a search. The node must
            // outlive the control.
            tab->GetWnd()->SetWindowLongPtr(pal::GWLP_USERDATA, reinterpret_cast<pal::LONG_PTR>(node));
            // The caption font before any child is made: a child's own first size asks the frame
            // for the tab window around it, which must come out as the later resizes will.
            SetTabFont(node, 3);
        } else if (node->type == kNodeTr) {
            auto* tr = static_cast<STRNODE*>(node);
            pal::CTabCtrl* tab = node->parent != nullptr ? TabWindow(node->parent) : nullptr;
            if (tab != nullptr) {
                auto* tab_node = static_cast<STABNODE*>(node->parent);
                const int index = tab->GetItemCount();
                // The requested number may be an alias; it becomes the node's number before the
                // caption is read, so the tab shows that alias's name. If several tabs match, the
                // last one is selected.
                if (HasNumber(tr, screen)) {
                    tr->number = screen;
                    to_select = tr;
                    tab_node->active = index;
                }
                tab->InsertItem(index, CaptionOf(tr).c_str());
                pal::TCITEM item;
                // The node pointer is attached in a second step, after the item exists; TrOfItem
                // reads it from there.
                item.mask = pal::TCIF_PARAM;
                item.lParam = reinterpret_cast<pal::LPARAM>(tr);
                tab->SendMessage(pal::TCM_SETITEMA, static_cast<pal::WPARAM>(index),
                                 reinterpret_cast<pal::LPARAM>(&item));
                // The last sibling marks the row of tabs as complete, so the selection and the
                // first sizing see the full row.
                if (node->next == nullptr) {
                    if (to_select != nullptr) {
                        // The first child opens at its basic size whether or not the layout asks
                        // for it. The layout's own choice is kept here and put back before the
                        // result is tested, so a failure does not leave the flag on.
                        const int keep = flags_ & kResizeToBasic;
                        flags_ |= kResizeToBasic;
                        // Activation 1 marks the first opening; afterwards 2 is left in place, the
                        // kind a later click on the tab is handled as.
                        to_select->activation = 1;
                        // Windows sends no change notice when the selection is set by program, so
                        // the handler is called directly, after the selection it reads is in
                        // place.
                        tab->SetCurSel(tab_node->active);
                        const pal::HRESULT hr = OnTabSelChange(tab);
                        to_select->activation = 2;
                        flags_ = (flags_ & ~kResizeToBasic) | keep;
                        if (hr != pal::S_OK) return hr;
                    } else {
                        ReportError(12005, screen);
                    }
                }
            } else {
                pal::CWnd* parent = NodeWindow(node->parent);
                if (const pal::HRESULT made = MakeChild(1, tr, parent); made != pal::S_OK) {
                    // With on_tr_close 1 a single failed child ends the whole start; with other
                    // values a placeholder takes its place and the walk goes on.
                    if (options_.on_tr_close == 1) return made;
                    // Needed even after a failure: a child that closed itself during creation
                    // still has its screen in the slot, which would otherwise hide the placeholder
                    // from ChildWindow.
                    DestroyChild(tr);
                    tr->state = 2;
                    ShowPlaceholder(tr, parent);
                }
            }
        }
        // Depth first: the first child, else the next sibling, else the next of an ancestor.
        if (node->first_child != nullptr) {
            node = node->first_child;
        } else {
            // Climbs until an ancestor has a sibling left. Running out at the top makes node null,
            // which ends the walk.
            while (node != nullptr && node->next == nullptr)
                node = node->parent;
            if (node != nullptr) node = node->next;
        }
    }
    return pal::S_OK;
}

// State 3 covers the time when the child can already send notices but its window is not yet in a
// slot; OnChildRecord finds the node by it. E_ABORT means no screen came back, E_FAIL that it
// closed itself meanwhile.
pal::HRESULT CZelScreenHost::MakeChild(int kind, STRNODE* node, pal::CWnd* parent) {
    node->state = 3;
    if (CreateChildScreen(kind, node, parent) == nullptr) return pal::E_ABORT;
    // A child that asked to close while it was being created was marked failed meanwhile.
    if (node->state == 2) return pal::E_FAIL;
    node->state = 1;
    return pal::S_OK;
}

zelcore::IZelScreen* CZelScreenHost::CreateChildScreen(int kind, STRNODE* node, pal::CWnd* parent) {
    zelcore::IZelFacility* facility = GetZelFacility();
    if (facility == nullptr) return nullptr;
    // Stays set until the child is made and the host resized, so OnChildRecord can hold back size
    // requests sent in between. Both ways out below clear it.
    flags_ |= kCreatingChild;
    const pal::DWORD origin = OriginOf(kind);
    zelcore::CTBCX_CREATECONTEXT holder(tbcx_MakeTRCREATECONTEXT());
    const HCRECTX ctx = holder.m_hCtx;
    tbcx_SetMainTrCode(ctx, tbi_GetMainTrCode(m_hTBI));
    tbcx_SetSubTrCode(ctx, node->number);
    tbcx_SetCreateOrg(ctx, origin);
    // Takes the lowest bit of the origin: 257 gives 1, 256 gives 0.
    tbcx_SetGCodeApply(ctx, static_cast<int>(origin & 1u));
    tbcx_SetInitPos(ctx, nullptr);
    if (zelcore::IZelSite* site = GetSite())
        tbcx_SetVersionCheck(ctx, tbcx_GetVersionCheck(static_cast<HCRECTX>(site->GetUserValue())));
    tbcx_SetHoldPin(ctx, -1);
    tbcx_SetGroupId(ctx, -1);
    tbcx_SetUserData(ctx, parent);
    tbcx_SetCallerFrameType(ctx, tbi_GetFrameMode(m_hTBI));
    tbcx_SetVectored(ctx, tbi_GetVectored(m_hTBI));
    tbcx_SetFontSize(ctx, tbi_GetFontSize(m_hTBI));
    tbcx_SetBold(ctx, tbi_GetBold(m_hTBI));
    tbcx_SetCmpScreen(ctx, static_cast<zelcore::IZelCompositeScreen*>(this));

    ChildSlot& slot = slots_[node];
    // The mediator is made first because the facility takes it as an argument, and the slot owns
    // it. It has to last as long as the screen attached to it.
    slot.mediator = std::make_unique<pwctl::QFrameMediator>(2, ctx, this);
    zelcore::IZelScreen* child = facility->CreateUIContent(ctx, slot.mediator.get(), true);
    // The slot entry remains without a screen or mediator, which the other methods treat as no
    // child.
    if (child == nullptr) {
        slot.mediator.reset();
        flags_ &= ~kCreatingChild;
        return nullptr;
    }
    slot.screen = child;
    slot.mediator->Attach(child->GetUnknown());
    tbi_SetCREATECONTEXT(child->GetHTBI(), ctx);
    tbi_SetHtbiHost(child->GetHTBI(), m_hTBI);
    void* events = nullptr;
    // The interface is optional: a child that does not offer it is simply not notified.
    if (child->GetUnknown()->QueryInterface(zelcore::IID_IZelEventFrameMediator, &events) == pal::S_OK)
        static_cast<zelcore::IZelEventFrameMediator*>(events)->OnFrameNotify();
    // The host takes the client area of the window that holds the child's parent (for a child
    // of the host itself: the frame's).
    if (pal::CWnd* outer = parent != nullptr ? parent->GetParent() : nullptr) {
        pal::RECT client{};
        outer->GetClientRect(&client);
        SetWindowPos(nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                     pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
    }
    flags_ &= ~kCreatingChild;
    return child;
}

// Empties the slot but keeps its entry, so ShowPlaceholder can fill it again. A node without a
// slot, or one already emptied, passes through unharmed.
void CZelScreenHost::DestroyChild(STRNODE* node) {
    auto it = slots_.find(node);
    if (it == slots_.end()) return;
    ChildSlot& slot = it->second;
    if (slot.screen != nullptr) {
        // The pointer is cleared before the window goes, so a call that comes back into the host
        // during the teardown no longer finds this screen. The window is destroyed before the
        // reference is released.
        zelcore::IZelScreen* screen = std::exchange(slot.screen, nullptr);
        if (pal::CWnd* wnd = pal::CWnd::FromHandle(screen->GetHwnd())) wnd->DestroyWindow();
        if (zelcore::IZelUnknown* unknown = screen->GetUnknown()) unknown->Release();
    }
    // No delete here: the placeholder frees itself when its window is gone.
    if (slot.placeholder != nullptr) std::exchange(slot.placeholder, nullptr)->DestroyWindow();
    // Goes last, after the screen that was attached to it.
    slot.mediator.reset();
}

void CZelScreenHost::ShowPlaceholder(STRNODE* node, pal::CWnd* parent) {
    auto* placeholder = new CDummyWnd(1);
    const pal::RECT rect{0, 0, 100, 100};
    // Counting down gives successive placeholders different control ids.
    const int id = next_placeholder_id_--;
    if (!placeholder->CreateEx(
            0, nullptr, "",
            pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
            rect, parent, static_cast<pal::UINT>(id))) {
        delete placeholder;
        return;
    }
    slots_[node].placeholder = placeholder;
    // The 100 by 100 above is a starting size; this call fits the window to its real area, and
    // needs the slot filled first to find it.
    PlaceChild(node);
}

// Fits the child, real or placeholder, into its tab's display area, or into the host's client area
// when its parent is not a tab. Does nothing when the node has no window yet.
void CZelScreenHost::PlaceChild(STRNODE* node) {
    const pal::HWND child = ChildWindow(node);
    pal::CWnd* wnd = pal::CWnd::FromHandle(child);
    if (wnd == nullptr) return;
    auto it = tabs_.find(node->parent);
    pal::RECT rc{};
    if (it != tabs_.end()) {
        rc = ClientRectOf(it->second->GetWnd());
        // Works in place: the control's client rectangle goes in and the part inside the tab row
        // and borders comes out.
        it->second->GetDisplayRect(&rc);
    } else {
        rc = ClientRectOf(NodeWindow(node->parent));
    }
    wnd->MoveWindow(&rc);
}

// True when the root is a tab and the remaining nodes are screens. In that shape the frame can
// follow the size of one child; nested layouts have no single child to follow.
bool CZelScreenHost::IsSingleTabLayout() const {
    if (nodes_.empty() || nodes_.front()->type != kNodeTab) return false;
    for (std::size_t i = 1; i < nodes_.size(); ++i)
        if (nodes_[i]->type != kNodeTr) return false;
    return true;
}

// Bits in which choose the sizes to copy: 1 minimum, 2 maximum, 4 basic. A child speaks of its own
// area, so the tab row and borders are added: if they take 8 by 28, a child of 400 by 300 gives
// the host 408 by 328.
void CZelScreenHost::ApplyChildSizes(STRNODE* node, int which) {
    const ChildSlot* slot = Slot(node);
    auto it = tabs_.find(node->parent);
    if (slot == nullptr || slot->screen == nullptr || it == tabs_.end()) return;
    const HTBI child = slot->screen->GetHTBI();
    auto convert = [&](pal::SIZE size) {
        // A size with a negative side is passed on unchanged, since adding the tab's borders could
        // turn it into an ordinary number.
        if (size.cx < 0 || size.cy < 0) return size;
        pal::RECT rc{0, 0, size.cx, size.cy};
        it->second->GetWindowRectFromDisplay(&rc);
        return pal::SIZE{rc.right - rc.left, rc.bottom - rc.top};
    };
    if ((which & 1) != 0) tbi_SetMinSize(m_hTBI, convert(tbi_GetMinSize(child)));
    if ((which & 2) != 0) tbi_SetMaxSize(m_hTBI, convert(tbi_GetMaxSize(child)));
    if ((which & 4) != 0) tbi_SetBasicSize(m_hTBI, convert(tbi_GetBasicSize(child)));
}

void CZelScreenHost::SizeShownChild(STRNODE* node) {
    if (IsSingleTabLayout()) ApplyChildSizes(node, 1 | 2 | 4);
    pal::CWnd* base = GetParent();
    // A maximised parent keeps its size, so the child is fitted to the space there is instead.
    if ((flags_ & kResizeToBasic) != 0 && (base == nullptr || !base->IsZoomed()))
        ResizeToBasic(node);
    else
        PlaceChild(node);
}

// Answers for live children alone: a null node, a placeholder or a child still being made gives
// null. A non-null result therefore also proves that the node has a slot with a screen, which
// callers use.
zelcontrol::IScreenScaling* CZelScreenHost::ScalingOf(const STRNODE* node) const {
    const ChildSlot* slot = node != nullptr && node->state == 1 ? Slot(node) : nullptr;
    void* part = nullptr;
    if (slot == nullptr || slot->screen == nullptr ||
        slot->screen->GetUnknown()->QueryInterface(zelcontrol::kScalingPartId, &part) != pal::S_OK)
        return nullptr;
    return static_cast<zelcontrol::IScreenScaling*>(part);
}

STRNODE* CZelScreenHost::SelectedOfFirstTab() const {
    if (nodes_.empty()) return nullptr;
    pal::CTabCtrl* tab = TabWindow(nodes_.front().get());
    return tab != nullptr ? TrOfItem(tab, tab->GetCurSel()) : nullptr;
}

void CZelScreenHost::SetTabFont(const SLAYOUTNODE* tab, int kind) {
    if (auto it = tabs_.find(tab); it != tabs_.end())
        it->second->GetWnd()->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(zelGetFont(kind)),
                                          1);
}

// Sizes the frame around the child's basic size. Scaling is set to none before the basic size is
// read and comes back once the child is in place, with zoom or ratio chosen by the child's own
// vectored setting. Font sizes other than 9 take the scaled path.
void CZelScreenHost::ResizeToBasic(STRNODE* node) {
    const int font_size = tbi_GetFontSize(m_hTBI);
    if (font_size != 9) {
        ResizeToScaledBasic(node, font_size);
        return;
    }
    const ChildSlot* slot = Slot(node);
    auto it = tabs_.find(node->parent);
    // A node outside a tab, or inside a nested one, is only fitted. The tabs_ test has to stand
    // before node->parent->parent, because it stops a node that has no parent.
    if (slot == nullptr || slot->screen == nullptr || it == tabs_.end() || node->parent->parent != nullptr) {
        PlaceChild(node);
        return;
    }
    const HTBI child = slot->screen->GetHTBI();
    zelcontrol::IScreenScaling* scaling = ScalingOf(node);
    if (scaling != nullptr) scaling->SetScalingMode(zelcontrol::kLayoutNone);
    const pal::SIZE basic = tbi_GetBasicSize(child);
    // The tab font affects the height of the tab row, so it is set before the window size is
    // worked out from the display size.
    SetTabFont(node->parent, 4);
    pal::RECT rc{0, 0, basic.cx, basic.cy};
    it->second->GetWindowRectFromDisplay(&rc);
    // Without a positive basic size the frame is left alone and the child is fitted to it.
    if (zelcore::IZelSite* site = GetSite(); site != nullptr && basic.cx > 0 && basic.cy > 0)
        site->ResizeClient(rc.right - rc.left, rc.bottom - rc.top);
    PlaceChild(node);
    if (scaling != nullptr)
        scaling->SetScalingMode(tbi_GetVectored(child) ? zelcontrol::kLayoutZoom : zelcontrol::kLayoutRatio);
}

void CZelScreenHost::ResizeToScaledBasic(STRNODE* node, int font_size) {
    const ChildSlot* slot = Slot(node);
    auto it = tabs_.find(node->parent);
    zelcontrol::IScreenScaling* scaling = ScalingOf(node);
    if (scaling == nullptr || it == tabs_.end() || node->parent->parent != nullptr) {
        PlaceChild(node);
        return;
    }
    const HTBI child = slot->screen->GetHTBI();
    // The font size is applied before the factors are fetched, so they are the ones for this size.
    scaling->ApplyFontSize(font_size);
    const double* scale = scaling->GetScaleFactors();
    scaling->SetScalingMode(zelcontrol::kLayoutNone);
    const pal::SIZE basic = tbi_GetBasicSize(child);
    // Width and height have separate factors, and fractions are dropped: a basic size of 333 by
    // 200 with factors 1.1 and 1.25 gives 366 by 250.
    const int cx = static_cast<int>(basic.cx * scale[0]);
    const int cy = static_cast<int>(basic.cy * scale[1]);
    SetTabFont(node->parent, 3);
    pal::RECT rc{0, 0, cx, cy};
    it->second->GetWindowRectFromDisplay(&rc);
    if (zelcore::IZelSite* site = GetSite(); site != nullptr && cx > 0 && cy > 0)
        site->ResizeClient(rc.right - rc.left, rc.bottom - rc.top);
    PlaceChild(node);
    scaling->SetScalingMode(tbi_GetVectored(child) ? zelcontrol::kLayoutZoom : zelcontrol::kLayoutRatio);
}

void CZelScreenHost::ScreenCommand(pal::WPARAM code, pal::LPARAM lParam) {
    switch (code) {
        case 17: {
            // Vectored mode changed: every created child follows the host.
            const bool vectored = tbi_GetVectored(m_hTBI);
            for (auto& owned : nodes_) {
                if (owned->type != kNodeTr || owned->parent == nullptr || owned->parent->type != kNodeTab)
                    continue;
                auto* tr = static_cast<STRNODE*>(owned.get());
                zelcontrol::IScreenScaling* scaling = ScalingOf(tr);
                if (scaling == nullptr) continue;
                // The slot needs no test here, since a scaling part was found through it just
                // above.
                tbi_SetVectored(Slot(tr)->screen->GetHTBI(), vectored);
                scaling->SetScalingMode(vectored ? zelcontrol::kLayoutZoom : zelcontrol::kLayoutRatio);
            }
            break;
        }
        case 18:
            // Back to the basic size of the shown child (single-tab layouts).
            if (STRNODE* tr = SelectedOfFirstTab(); tr != nullptr && tr->state == 1 && IsSingleTabLayout())
                ResizeToBasic(tr);
            break;
        case 19: {
            // Font size: the shown child laid out for it, or back to its design without one.
            STRNODE* tr = SelectedOfFirstTab();
            if (tr == nullptr || tr->state != 1) break;
            // A nonzero lParam is the font size itself; zero asks for the reset.
            if (lParam != 0) {
                ResizeToScaledBasic(tr, static_cast<int>(lParam));
            } else {
                if (zelcontrol::IScreenScaling* scaling = ScalingOf(tr)) scaling->ResetFontSize();
                SetTabFont(tr->parent, 3);
            }
            break;
        }
        case 20: {
            const int kind = tbi_GetBold(m_hTBI) ? 3 : 2;
            // Goes through live screens wherever they sit in the tree, where the vectored command
            // is limited to those directly inside a tab.
            for (auto& owned : nodes_)
                if (owned->type == kNodeTr)
                    if (zelcontrol::IScreenScaling* scaling = ScalingOf(static_cast<STRNODE*>(owned.get())))
                        scaling->SetBoldKind(kind);
            break;
        }
        default:
            break;
    }
}

// Compares the tab recorded as active with the control's current selection, so the control must
// already show the new tab when this is called. In order: tell the old script, take the global
// code, create or re-activate the new child, size it, show it, then post the activated event. A
// null control or an empty selection counts as success.
pal::HRESULT CZelScreenHost::OnTabSelChange(pal::CTabCtrl* tab) {
    if (tab == nullptr) return pal::S_OK;
    auto* tab_node = reinterpret_cast<STABNODE*>(tab->GetWindowLongPtr(pal::GWLP_USERDATA));
    if (tab_node == nullptr) return pal::S_OK;
    STRNODE* old_node = TrOfItem(tab, tab_node->active);
    STRNODE* new_node = TrOfItem(tab, tab->GetCurSel());
    if (new_node == nullptr) return pal::S_OK;

    char title[512];
    // The number is padded to four digits: screen 42 appears as [0042] and its name.
    std::snprintf(title, sizeof title, "[%04d] %s", new_node->number, LongName(new_node->number).c_str());
    SetWindowTextA(title);
    if (zelcore::IZelSite* site = GetSite())
        site->OnScreenEvent(reinterpret_cast<pal::LPARAM>(""), reinterpret_cast<pal::LPARAM>(""));

    const int kind = new_node->activation & 0xFF;
    const bool gcode = ((new_node->activation >> 8) & 0xFF) != 0;
    // The code moves along on a tab click when tab_change is 0, and on kind 3 when its flag byte
    // is set: 0x0103 moves it, 0x0003 does not.
    const bool moves_code = (kind == 2 && options_.tab_change == 0) || (kind == 3 && gcode);
    const bool changed = old_node != new_node;
    if (changed && old_node != nullptr && old_node->state == 1) {
        if (old_node->script) {
            // Sent directly and before active is updated, so the handler runs while the old tab
            // still counts as the active one.
            FireTabEvent(static_cast<CmpTRRecord*>(old_node->script.get()), false, old_node->number,
                         new_node->number, nullptr);
            // The handler may have changed the tab itself (its script activating a tab, the one
            // being left for one): that change has run to its end, and it stands. This one
            // would show a tab that is no longer selected.
            if (TrOfItem(tab, tab->GetCurSel()) != new_node) return pal::S_OK;
        }
        // The first half of the move: taken from the old child here and applied to the new one
        // below, once that is live and shown.
        if (moves_code) tbc_InitGlobalCodeFrom(ChildWindow(old_node));
    }
    tab_node->active = tab->GetCurSel();

    auto size_child = [&](STRNODE* node) { SizeShownChild(node); };
    // A child is made on its tab's first selection. One that failed has state 2 and is not tried
    // again; its placeholder is just fitted.
    if (new_node->state == 0) {
        if (const pal::HRESULT made = MakeChild(new_node->activation, new_node, tab); made == pal::S_OK) {
            size_child(new_node);
        } else {
            // After the start is complete no caller reports the failure, so the site is called;
            // during the start the returned code alone takes it back to StartScreen.
            if (options_.on_tr_close == 1 && (flags_ & kChildrenCreated) != 0) {
                if (zelcore::IZelSite* site = GetSite()) site->Query16();
                return made;
            }
            if (options_.on_tr_close == 1) return made;
            DestroyChild(new_node);
            new_node->state = 2;
            ShowPlaceholder(new_node, tab);
        }
    } else if (new_node->state == 1) {
        if (kind == 2 || kind == 3 || kind == 4) {
            // A live child is told the current number and origin again, as the node may have been
            // switched to another alias since it was created.
            tbc_ActivateSubTr2(ChildWindow(new_node), new_node->number,
                               static_cast<int>(OriginOf(new_node->activation)), 1);
        }
        size_child(new_node);
    } else if (new_node->state == 2) {
        PlaceChild(new_node);
    }
    // Only the selected tab's child shows.
    for (int i = 0; i < tab->GetItemCount(); ++i) {
        if (pal::CWnd* child = pal::CWnd::FromHandle(ChildWindow(TrOfItem(tab, i))))
            child->ShowWindow(i == tab_node->active ? pal::SW_SHOW : pal::SW_HIDE);
    }
    // The same tab selected again tells its script nothing.
    if (new_node->state == 1 && (changed || kind == 1)) {
        if (moves_code) tbc_ApplyGlobalCodeTo(ChildWindow(new_node));
        // The first opening passes no old node, which OnTabActivated turns into number 0.
        PostMessage(kMsgTabActivated, reinterpret_cast<pal::WPARAM>(kind == 1 ? nullptr : old_node),
                    reinterpret_cast<pal::LPARAM>(new_node));
    }
    tbi_SetSubTrCode(m_hTBI, new_node->number);
    return pal::S_OK;
}

void CZelScreenHost::OnTabActivated(STRNODE* old_node, STRNODE* new_node) {
    // The nodes live as long as the window that got the message.
    if (new_node == nullptr || !new_node->script) return;
    FireTabEvent(static_cast<CmpTRRecord*>(new_node->script.get()), true,
                 old_node != nullptr ? old_node->number : 0, new_node->number, nullptr);
}

// The first tab found to hold the number wins, and an unknown number changes nothing. The flag
// goes into the second byte, so flag 1 makes the activation 0x0104, from which OriginOf gives 1.
// Afterwards 2 is put back so that the next click is handled as a click.
void CZelScreenHost::ActivateSubScreen(int screen, int flag) {
    for (const auto& [node, ctrl] : tabs_) {
        auto* tab = static_cast<CTabCtrlEx*>(ctrl);
        for (int i = 0; i < tab->GetItemCount(); ++i) {
            STRNODE* tr = TrOfItem(tab, i);
            if (tr == nullptr || !HasNumber(tr, screen)) continue;
            tab->SetCurSel(i);
            tr->number = screen;
            tr->activation = 4 | ((flag & 0xFF) << 8);
            OnTabSelChange(tab);
            tr->activation = 2;
            return;
        }
    }
}

void CZelScreenHost::OnModalState(bool begin) {
    // Windows gives no mouse or keyboard input to children of a disabled window, so this one call
    // blocks the child screens too.
    EnableWindow(begin ? pal::FALSE : pal::TRUE);
}

// Reaches the selected child of each tab control, not the hidden ones, and skips children that do
// not offer the interface.
void CZelScreenHost::GlobalCodeNotifyOn() {
    for (const auto& [node, ctrl] : tabs_) {
        STRNODE* tr = TrOfItem(static_cast<CTabCtrlEx*>(ctrl), static_cast<CTabCtrlEx*>(ctrl)->GetCurSel());
        const ChildSlot* slot = tr != nullptr ? Slot(tr) : nullptr;
        void* events = nullptr;
        if (slot != nullptr && slot->screen != nullptr &&
            slot->screen->GetUnknown()->QueryInterface(zelcore::IID_IZelEventGlobalCode, &events) ==
                pal::S_OK)
            static_cast<zelcore::IZelEventGlobalCode*>(events)->GlobalCodeNotifyOn();
    }
}

// Looks the child up afresh, so the notice goes to the tab selected at the time of this call.
void CZelScreenHost::GlobalCodeNotifyOff() {
    for (const auto& [node, ctrl] : tabs_) {
        STRNODE* tr = TrOfItem(static_cast<CTabCtrlEx*>(ctrl), static_cast<CTabCtrlEx*>(ctrl)->GetCurSel());
        const ChildSlot* slot = tr != nullptr ? Slot(tr) : nullptr;
        void* events = nullptr;
        if (slot != nullptr && slot->screen != nullptr &&
            slot->screen->GetUnknown()->QueryInterface(zelcore::IID_IZelEventGlobalCode, &events) ==
                pal::S_OK)
            static_cast<zelcore::IZelEventGlobalCode*>(events)->GlobalCodeNotifyOff();
    }
}

// Hidden children are asked as well as shown ones, and the first to answer 0 decides. Without a
// child that objects the answer is 1.
int CZelScreenHost::CanChangeParentMode(PFMODE mode) {
    for (const auto& [node, slot] : slots_) {
        void* events = nullptr;
        if (slot.screen != nullptr &&
            slot.screen->GetUnknown()->QueryInterface(zelcore::IID_IZelEventFrameMediator, &events) ==
                pal::S_OK &&
            static_cast<zelcore::IZelEventFrameMediator*>(events)->CanChangeParentMode(mode) == 0)
            return 0;
    }
    return 1;
}

void CZelScreenHost::OnParentModeChanged(PFMODE mode) {
    for (auto& [node, slot] : slots_) {
        void* events = nullptr;
        if (slot.screen == nullptr || slot.screen->GetUnknown()->QueryInterface(
                                          zelcore::IID_IZelEventFrameMediator, &events) != pal::S_OK)
            continue;
        // The hosting frame and the frame mode are updated before the child is told, so its
        // handler already reads the new values.
        if (slot.mediator) slot.mediator->SetHostingFrame(this);
        tbi_SetFrameMode(slot.screen->GetHTBI(), tbi_GetFrameMode(m_hTBI));
        static_cast<zelcore::IZelEventFrameMediator*>(events)->OnParentModeChanged(mode);
    }
}

void CZelScreenHost::OnFrameNotify() {
    for (auto& [node, slot] : slots_) {
        void* events = nullptr;
        if (slot.screen != nullptr && slot.screen->GetUnknown()->QueryInterface(
                                          zelcore::IID_IZelEventFrameMediator, &events) == pal::S_OK)
            static_cast<zelcore::IZelEventFrameMediator*>(events)->OnFrameNotify();
    }
}

void* CZelScreenHost::GetActiveChild() {
    zelcontrol::IScreenScaling* scaling = ScalingOf(SelectedOfFirstTab());
    return scaling != nullptr ? scaling->GetActiveChild() : nullptr;
}

void CZelScreenHost::OnChildRecord(const pwctl::ChildNotify& record) {
    STRNODE* node = nullptr;
    for (auto& owned : nodes_) {
        if (owned->type != kNodeTr) continue;
        auto* tr = static_cast<STRNODE*>(owned.get());
        // During creation the slot has no screen yet, so a window match can fail; state 3
        // identifies the sender instead.
        if ((record.child != 0 && ChildWindow(tr) == record.child) || tr->state == 3) {
            node = tr;
            break;
        }
    }
    if (node == nullptr) return;
    switch (record.kind) {
        case pwctl::CHILDNOTIFY_CLOSED: {
            const bool was_created = node->state == 1;
            // The old state is kept first, then the failure marked. For a child still being made
            // the mark is enough: MakeChild sees it and returns E_FAIL, and its caller cleans up.
            node->state = 2;
            if (!was_created) break;
            if (options_.on_tr_close == 1) {
                if (zelcore::IZelSite* site = GetSite()) site->Query16();
                break;
            }
            DestroyChild(node);
            ShowPlaceholder(node, NodeWindow(node->parent));
            break;
        }
        case pwctl::CHILDNOTIFY_RESIZE: {
            // A child's size request during its own creation is dropped unless the host is meant
            // to take the basic size.
            if ((flags_ & kCreatingChild) != 0 && (flags_ & kResizeToBasic) == 0) break;
            auto it = tabs_.find(node->parent);
            if (!IsSingleTabLayout() || it == tabs_.end()) break;
            pal::RECT rc{0, 0, record.cx, record.cy};
            it->second->GetWindowRectFromDisplay(&rc);
            if (zelcore::IZelSite* site = GetSite())
                site->ResizeClient(rc.right - rc.left, rc.bottom - rc.top);
            break;
        }
        case pwctl::CHILDNOTIFY_MINCHANGED:
            // Has no effect while the child is still being made, as its slot has no screen;
            // SizeShownChild copies the sizes once it is ready.
            ApplyChildSizes(node, 1);
            break;
        case pwctl::CHILDNOTIFY_MAXCHANGED:
            ApplyChildSizes(node, 2);
            break;
        default:
            break;
    }
}

pal::LRESULT CZelScreenHost::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_NOTIFY: {
            const auto* header = reinterpret_cast<const pal::NMHDR*>(lParam);
            if (header != nullptr && header->code == pal::TCN_SELCHANGE && header->idFrom == kTabCtrlId) {
                // A sender that is not a tab control becomes null in the cast, which
                // OnTabSelChange accepts.
                OnTabSelChange(dynamic_cast<pal::CTabCtrl*>(pal::CWnd::FromHandle(header->hwndFrom)));
                return 0;
            }
            break;
        }
        case pwctl::UM_CHILDNOTIFY:
            if (lParam != 0) OnChildRecord(*reinterpret_cast<const pwctl::ChildNotify*>(lParam));
            return 0;
        case kMsgScreenPath:
            if (wParam != 0) {
                char* buffer = reinterpret_cast<char*>(wParam);
                // The caller's buffer must hold kScreenPathSize characters; the answer is the main
                // screen number as decimal text.
                std::snprintf(buffer, zelcontrol::kScreenPathSize, "%d", record_.main_screen);
            }
            return 0;
        case ROLBASE_UM_SCREENCOMMAND:
            // Codes outside 17 to 20 go on to the base class.
            if (wParam >= 17 && wParam <= 20) {
                ScreenCommand(wParam, lParam);
                return 0;
            }
            break;
        case kMsgTabActivated:
            OnTabActivated(reinterpret_cast<STRNODE*>(wParam), reinterpret_cast<STRNODE*>(lParam));
            return 0;
        // wParam is passed straight on as the font, to the first tab control, and is ignored while
        // the parent is maximised.
        case kMsgFontChange: {
            pal::CWnd* parent = GetParent();
            if ((parent == nullptr || !parent->IsZoomed()) && !nodes_.empty())
                if (auto it = tabs_.find(nodes_.front().get()); it != tabs_.end())
                    it->second->GetWnd()->SendMessage(pal::WM_SETFONT, wParam, 1);
            return 0;
        }
        default:
            break;
    }
    return QTrWnd::WindowProc(message, wParam, lParam);
}

void CZelScreenHost::OnSize(pal::UINT type, int cx, int cy) {
    QTrWnd::OnSize(type, cx, cy);
    // Sizes are ignored until the layout is loaded, which covers those sent during window
    // creation.
    if ((flags_ & kLoaded) == 0 || nodes_.empty()) return;
    SLAYOUTNODE* first = nodes_.front().get();
    const pal::RECT rc = ClientRectOf(this);
    if (auto it = tabs_.find(first); it != tabs_.end()) {
        it->second->GetWnd()->MoveWindow(&rc);
        STRNODE* tr = SelectedOfFirstTab();
        if (tbi_GetVectored(m_hTBI)) {
            // A vectored child lays its fonts out again when the frame is maximised and once
            // more when it comes back from that; minimising forgets it.
            const pal::CWnd* frame = GetParent();
            const bool minimised = type == pal::SIZE_MINIMIZED || (frame != nullptr && frame->IsIconic());
            const bool maximised = type == pal::SIZE_MAXIMIZED || (frame != nullptr && frame->IsZoomed());
            if (minimised) {
                flags_ &= ~kMaximised;
            } else if (maximised || (flags_ & kMaximised) != 0) {
                if (zelcontrol::IScreenScaling* scaling = ScalingOf(tr)) scaling->RecalcFonts();
                flags_ = maximised ? (flags_ | kMaximised) : (flags_ & ~kMaximised);
            }
        }
        // Runs after the tab control has moved, because the display area is measured from its new
        // size. Hidden children are fitted when their tab is selected.
        if (tr != nullptr) PlaceChild(tr);
    } else if (first->type == kNodeTr) {
        if (pal::CWnd* child = pal::CWnd::FromHandle(ChildWindow(static_cast<STRNODE*>(first))))
            child->MoveWindow(&rc);
    }
}

void CZelScreenHost::OnPaint() {
    // Constructed even when nothing is drawn: it marks the window as painted, and without it
    // Windows would keep sending paint messages.
    pal::CPaintDC dc(this);
    if ((flags_ & kFirstPaint) == 0) return;
    // Cleared before the moves below, so paint messages they cause do not start them again.
    flags_ &= ~kFirstPaint;
    if (nodes_.empty()) return;
    if (auto it = tabs_.find(nodes_.front().get()); it != tabs_.end()) {
        pal::CWnd* wnd = it->second->GetWnd();
        pal::RECT rc = ClientRectOf(wnd);
        pal::RECT wider = rc;
        // Moving a window to the size it already has sends no size message. One pixel wider and
        // back, say 800 to 801 to 800, makes the tab control lay itself out.
        ++wider.right;
        wnd->MoveWindow(&wider);
        wnd->MoveWindow(&rc);
    }
}

// Children go first because their windows sit inside the tab controls. The nodes themselves are
// kept, and a second call finds nothing left to do.
void CZelScreenHost::DestroyNodes() {
    for (auto& owned : nodes_)
        if (owned->type == kNodeTr) DestroyChild(static_cast<STRNODE*>(owned.get()));
    for (auto& [node, tab] : tabs_) {
        if (pal::CWnd* wnd = tab->GetWnd(); wnd != nullptr && wnd->m_hWnd != 0) wnd->DestroyWindow();
        if (zelcore::IZelUnknown* unknown = tab->GetUnknown()) unknown->Release();
    }
    tabs_.clear();
    slots_.clear();
}

void CZelScreenHost::OnDestroy() {
    // Comes before the save, so a change to the user data made while the children close is still
    // written.
    DestroyNodes();
    // Kept user data is written only when a script changed it: what was read is on file already.
    if ((flags_ & kPersistUserData) != 0 && record_.modified) {
        const std::string path = std::string(GetRawSystemPath(zelutil::ESP_USER)) + "/" + kUserDataFileName;
        // The mark is cleared only after a successful write; a failure is logged and does not stop
        // the window from closing.
        if (const pal::HRESULT hr = SaveUserDataFile(path, tbi_GetMainTrCode(m_hTBI), record_.user_data);
            hr < 0)
            ZLOG_ERR(kCompositeLog, "user data of %d not saved: 0x%08X", tbi_GetMainTrCode(m_hTBI),
                     static_cast<unsigned>(hr));
        else
            record_.modified = false;
    }
    QTrWnd::OnDestroy();
}

}  // namespace zelcomposite
