// The tab screen window.

#include "tabwnd.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "catalog.h"
#include "extendwnd.h"
#include "pal/com/axhost.h"
#include "pal/com/olefont.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "rolbase/rolbase.h"
#include "rolutility/orderlink.h"
#include "wexmain32/wexmain32.h"
#include "zelcontrol/printscreen.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

// Runs one tab screen: a window whose client area is filled by a container holding the tabs and
// their cells. Creation reads the saved tab and size from an INI file, and closing writes them
// back. In between the screen is the hub for its cells: it hands a changed symbol to the linked
// ones, publishes a symbol the user picked, and counts requests to drive the wait cursor. Cells
// are held as plain pointers in three sets, so one that ends must be taken out of them. Destroy,
// Release and WM_DESTROY all reach CloseSteps, whose work is done once.
constexpr const char* kTabMainSection = "MAIN";
constexpr pal::UINT kCodeEditorNotice = 0x658;
constexpr pal::UINT kWexPublication = 0x7EF;
constexpr pal::UINT kControlEvent = 0xBD1;
constexpr int kLinkScreen = 395;
constexpr int kUserKeyCode = 23;

// One font step with the sizes that go with it. ApplyFontSize looks a row up by step; extra_width
// is what the wide mode adds to width.
struct SizeStepRow {
    int step;
    int points;
    int width;
    int height;
    int item_height;
    int extra_width;
};
// Step 13, for example, gives a 12 point font and a 980 by 634 screen, or 1154 wide in the wide
// mode (980 + 174).
constexpr SizeStepRow kSizeSteps[] = {
    {12, 11, 912, 608, 18, 152},
    {13, 12, 980, 634, 19, 174},
    {14, 13, 1050, 717, 21, 194},
};

std::string TrimmedIniPath() {
    std::string path = std::string(GetRawSystemPath(zelutil::ESP_USER)) + "/zelTab.ini";
    while (!path.empty() && std::strchr(" \t\v\n\r", path.back()) != nullptr)
        path.pop_back();
    return path;
}

// A key that is not in the file reads as 0, which callers take as the first tab or as no saved
// size.
int ProfileInt(const char* key, const std::string& file) {
    return static_cast<int>(pal::Profile::GetInt(kTabMainSection, key, 0, file.c_str()));
}

void WriteProfileInt(const char* key, int value, const std::string& file) {
    pal::Profile::WriteString(kTabMainSection, key, std::to_string(value).c_str(), file.c_str());
}

// Sends the message to every window under `wnd`, each window before the windows under it. The
// windows are listed first, so that a handler that makes or ends windows does not upset the walk.
void SendToDescendants(pal::CWnd* wnd, pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    std::vector<pal::HWND> children;
    for (pal::CWnd* child = wnd->GetWindow(pal::GW_CHILD); child != nullptr;
         child = child->GetWindow(pal::GW_HWNDNEXT))
        children.push_back(child->m_hWnd);
    for (const pal::HWND hwnd : children) {
        // The handle is looked up again because the handler of an earlier sibling may have ended
        // this window.
        pal::CWnd* child = pal::CWnd::FromHandle(hwnd);
        if (child == nullptr) continue;
        child->SendMessage(message, wParam, lParam);
        // Looked up once more after the send: the window's own handler may have destroyed it, and
        // then there is nothing below it to walk.
        if ((child = pal::CWnd::FromHandle(hwnd)) != nullptr)
            SendToDescendants(child, message, wParam, lParam);
    }
}

}  // namespace

CTabWnd::CTabWnd() {
    customer_ = zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0 ? pal::TRUE : pal::FALSE;
    // The block is made here, before StartScreen writes the screen codes, and is removed in the
    // destructor.
    m_hTBI = tbi_MakeTBI();
    ini_path_ = TrimmedIniPath();
    font_ = zelGetCFont(4);
    InitTRColor();
}

CTabWnd::~CTabWnd() {
    // Set before DestroyWindow so that CloseSteps, reached through OnDestroy, does nothing while
    // the object is being torn down. The layout is therefore saved only if the screen was closed
    // earlier by one of the normal ways.
    closed_ = true;
    DestroyWindow();
    if (container_) container_.release()->EndObject();
    // Cells the factory gave to other owners outlive the tab screen: they lose their host.
    for (ICellCommon* cell : std::exchange(hosted_, {}))
        cell->ForgetTrWnd(this);
    ReleaseOleFont();
    tbi_RemoveTBI(m_hTBI);
}

void CTabWnd::ReleaseOleFont() {
    // The pointer is emptied before the release, so a second call is harmless.
    if (pal::IFont* font = std::exchange(ole_font_, nullptr)) font->Release();
}

// ---- creation -----------------------------------------------------------------------------

void CTabWnd::ApplyDefaultTabs(int mode) {
    static const std::map<int, std::vector<int>> kDefaultTabs = {
        {0, {3011, 3014, 3027, 3036, 3021, 3026}},
        {1, {3014, 3060, 3061, 3037}},
        {2, {3052, 3053, 3054, 3055, 3056, 3057, 3058}},
        {3, {3052, 3053, 3054, 3055, 3056, 3057, 3058}},
        {4, {3011, 3014, 3036, 3021, 3026}},
    };
    // The defaults are appended to tabs_, not put in its place. A mode without a row, such as 5,
    // adds nothing; its tabs come one by one through ShowCell.
    if (const auto it = kDefaultTabs.find(mode); it != kDefaultTabs.end())
        tabs_.insert(tabs_.end(), it->second.begin(), it->second.end());
    mode_ = mode;
    if (container_) container_->SetTabSetMode(mode);
}

pal::BOOL CTabWnd::Create(int mode, int x, int y, int cx, int cy, pal::HWND parent, int screen,
                          int window_id) {
    // The tabs and the window id must be in place before StartScreen, because OnCreate runs inside
    // it and reads both: the tabs to fill the container, the id to build the INI key.
    ApplyDefaultTabs(mode);
    window_id_ = window_id;
    // The screen's own start answers for the whole creation: a screen whose window could not be
    // made is not reported to the screen manager as made.
    return StartScreen(parent, screen, 1, x, y, cx, cy);
}

pal::BOOL CTabWnd::StartScreen(pal::HWND parent, int screen, pal::DWORD flag, int x, int y, int cx, int cy) {
    start_flag_ = flag;
    const HTBI own = CZelScreen::GetHTBI();
    tbi_SetUseTrToolbarFlag(own, 0);
    tbi_SetTrMsgVisibleFlag(own, 0);
    // A second start of a living screen succeeds without making another window; its codes, parent
    // and position stay as they are.
    if (m_hWnd != 0) return pal::TRUE;
    const HTBI tr = QTrWnd::GetHTBI();
    // Written before the window is made, since OnCreate builds the INI key from the main code.
    tbi_SetSubTrCode(tr, screen);
    tbi_SetMainTrCode(tr, screen);
    screen_number_ = screen;
    parent_ = parent;
    if (!pal::CWnd::Create(nullptr, nullptr, pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPCHILDREN,
                           pal::RECT{x, y, x + cx, y + cy}, pal::CWnd::FromHandle(parent),
                           static_cast<pal::UINT>(window_id_)))
        return pal::FALSE;
    QTrWnd::SetWindowTextA("zelTab");
    return pal::TRUE;
}

// Main code 4002 and window id 7 give "4002_TAB7", so windows with different ids remember their
// tabs separately.
std::string CTabWnd::TabIndexKey() {
    char key[64];
    std::snprintf(key, sizeof key, "%d_TAB%d", tbi_GetMainTrCode(QTrWnd::GetHTBI()), window_id_);
    return key;
}

int CTabWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (QTrWndEx::OnCreate(cs) == -1) return -1;
    user_key_.clear();
    // The key is read once and kept, because the entry made in the next line has to be removed
    // under the same key.
    if (IGlobal* global = vdd_GetIGlobal()) global->GetGlobalCode(kUserKeyCode, user_key_);
    vdd_SetIMDIChild(user_key_.c_str(), m_hWnd, static_cast<IMDIChild*>(this));
    LoadTabLayout();
    // Registers the window class that hosts ActiveX controls, so it comes before the container can
    // make a cell.
    pal::AtlAxWinInit();
    if (!container_) {
        // Held locally until its window exists: on failure the object is deleted, container_ stays
        // null and -1 ends the screen's creation. Its host is set before any cell can be made. The
        // empty rectangle is replaced by RecalcLayout.
        auto container = std::make_unique<CExtendWnd>();
        container->SetTabReportCode(1);
        container->SetCellContext(this);
        container->SetTabSetMode(0);
        if (!container->Create(nullptr, nullptr,
                               pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                               pal::RECT{0, 0, 0, 0}, this, kTabContainerId))
            return -1;
        container_ = std::move(container);
        if (mode_ != 5) container_->SetTabs(tabs_);
    }
    // Selecting the saved tab waits until the container has its list; in mode 5 the list is still
    // empty and ShowCell selects later.
    if (mode_ != 5) container_->SelectTab(tab_index_, pal::TRUE);
    TraceTabs();
    const int width = ProfileInt("MAIN_WIDTH", ini_path_);
    const int height = ProfileInt("MAIN_HEIGHT", ini_path_);
    // Both values must be positive, so a missing key does not replace just one side of the size.
    if (width > 0 && height > 0) {
        basic_width_ = width;
        basic_height_ = height;
    }
    return 0;
}

void CTabWnd::LoadTabLayout() {
    section_ = kTabMainSection;
    tab_index_ = ProfileInt(TabIndexKey().c_str(), ini_path_);
}

void CTabWnd::SaveTabLayout() {
    WriteProfileInt(TabIndexKey().c_str(), tab_index_, ini_path_);
    // The walk goes over a copy because a cell may link or unlink itself during the call, which
    // would upset a loop over the set. The other loops over linked_ and notify_ copy for the same
    // reason.
    const std::vector<ICellCommon*> cells(linked_.begin(), linked_.end());
    for (ICellCommon* cell : cells)
        cell->SaveSettings(kTabMainSection);
}

// ---- closing ------------------------------------------------------------------------------

void CTabWnd::CloseSteps() {
    if (closed_) return;
    // Set before the work, because closing can lead back here: Destroy calls this, then EndObject
    // destroys the window, and OnDestroy calls it again.
    closed_ = true;
    // The key the window was registered under: the global code may have been cleared since.
    vdd_RemoveIMDIChild(user_key_.c_str(), m_hWnd);
    if (m_hWnd != 0) WexClose(m_hWnd, 0);
    // Must come before the sets are cleared, since the cells that save their settings are found
    // through linked_.
    SaveTabLayout();
    pal::CWnd* parent = pal::CWnd::FromHandle(parent_);
    // The size is saved only while the parent is neither minimised nor maximised, so the last
    // normal size stays in the file. OnCreate reads it back as the basic size.
    if (parent != nullptr && m_hWnd != 0 && !parent->IsIconic() && !parent->IsZoomed()) {
        pal::RECT rc;
        GetWindowRect(&rc);
        pal::Profile::WriteKeys(kTabMainSection,
                                {{"MAIN_WIDTH", std::to_string(rc.right - rc.left)},
                                 {"MAIN_HEIGHT", std::to_string(rc.bottom - rc.top)}},
                                ini_path_);
    }
    // Emptied before the container ends its cells, so that no later broadcast reaches them.
    // hosted_ is kept for the destructor, which tells cells with other owners that their host is
    // gone.
    linked_.clear();
    notify_.clear();
    // EndObject deletes the container itself, so the smart pointer gives up ownership first.
    if (container_) container_.release()->EndObject();
}

void CTabWnd::OnDestroy() {
    // Saves and closes a screen whose window is destroyed from outside, before the base class
    // handles the message.
    CloseSteps();
    QTrWndEx::OnDestroy();
}

void CTabWnd::EndObject() {
    if (m_hWnd != 0) DestroyWindow();
    // A handle still set means the destroy was put off, so PostNcDestroy deletes the object later.
    // Either way the caller must not use the object again.
    if (m_hWnd != 0) {
        delete_when_gone_ = true;
        return;
    }
    delete this;
}

void CTabWnd::PostNcDestroy() {
    QTrWndEx::PostNcDestroy();
    // Deletes only after a destroy that was put off. In the direct case EndObject is still running
    // and deletes the object itself, so deleting here as well would do it twice. The base class
    // goes first because nothing may touch the object afterwards.
    if (delete_when_gone_) delete this;
}

void CTabWnd::Destroy() {
    // Ends the screen whatever refs_ says, unlike Release, which waits for the count to reach
    // zero.
    CloseSteps();
    EndObject();
}

int CTabWnd::Release() {
    const int left = --refs_;
    // Only the last reference goes further. The site is then told and its object released once,
    // before EndObject, after which this object may no longer exist. A site without an object,
    // such as the one of a hosting cell, skips that release.
    if (left != 0) return left;
    void* answer = nullptr;
    if (QueryInterface(zelcore::IID_IZelScreen, &answer) == 0) {
        auto* screen = static_cast<zelcore::IZelScreen*>(answer);
        if (zelcore::IZelSite* site = screen->GetSite()) {
            site->Notify8(reinterpret_cast<pal::LPARAM>(static_cast<zelcore::IZelUnknown*>(this)));
            if (zelcore::IZelUnknown* unknown = site->GetUnknown()) unknown->Release();
        }
    }
    CloseSteps();
    EndObject();
    return 0;
}

pal::HRESULT CTabWnd::QueryInterface(int id, void** out) {
    if (out == nullptr) return pal::E_FAIL;
    // No reference is added, so an answer needs no Release of its own. Each case casts to its
    // interface before storing, because the bases of one object can lie at different addresses and
    // the caller gets a bare void pointer. On failure out is left untouched.
    switch (id) {
        case zelcore::IID_IZelUnknown:
            *out = static_cast<zelcore::IZelUnknown*>(this);
            return 0;
        case zelcore::IID_IZelScreen:
            *out = static_cast<zelcore::IZelScreen*>(this);
            return 0;
        case zelcore::IID_IZelEventGlobalCode:
            *out = static_cast<zelcore::IZelEventGlobalCode*>(this);
            return 0;
        default:
            return pal::E_FAIL;
    }
}

// ---- messages -----------------------------------------------------------------------------

void CTabWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
}

void CTabWnd::OnSize(pal::UINT type, int cx, int cy) {
    QTrWndEx::OnSize(type, cx, cy);
    RecalcLayout();
}

void CTabWnd::OnSize(int cx, int cy) {
    QTrWndEx::OnSize(1, cx, cy);
    RecalcLayout();
}

pal::BOOL CTabWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The command id is in the low word; the high word can carry a notification code. The first
    // group is answered here without any action, so the base class does not see it.
    switch (wParam & 0xFFFF) {
        case 201:
        case 206:
        case 210:
        case 211:
            return pal::TRUE;
        case 204:
            OnSizeSmaller();
            return pal::TRUE;
        case 205:
            OnSizeLarger();
            return pal::TRUE;
        case 207:
            OnLinkCommand(1);
            return pal::TRUE;
        case 208:
            OnLinkCommand(2);
            return pal::TRUE;
        default:
            return QTrWndEx::OnCommand(wParam, lParam);
    }
}

pal::LRESULT CTabWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kCodeEditorNotice:
        case kWexPublication:
        case kControlEvent:
            // These three messages end here and do not reach the base class.
            return 0;
        case ROLBASE_UM_SCREENCOMMAND:
            // The frame's Print (and the menus' delayed print) reach the screen as command 4: a
            // tab screen prints its frame as every screen does.
            if (wParam == 4) {
                zelcontrol::PrintScreenWindow(zelcontrol::EnclosingFrame(this));
                return 0;
            }
            // Apply the global codes: a symbol published by another screen (global code 0)
            // becomes this screen's. An empty code leaves the symbol as it is: a cleared code
            // publishes no symbol.
            if (wParam == 2) {
                IGlobal* global = vdd_GetIGlobal();
                if (global == nullptr) return 0;
                // The codes are the publisher's, and the screens told after this one read them
                // too: a cell that puts its new symbol into the store (the financial chart clears
                // it first) must not take the published account with it, so the store is put back
                // as it was read.
                std::vector<std::string> codes;
                for (std::string code; global->GetGlobalCode(static_cast<int>(codes.size()), code) != 0;)
                    codes.push_back(code);
                if (codes.empty() || codes[0].empty()) return 0;
                SetSymbol(codes[0].c_str());
                // Reads back no more slots than were read before, so the comparison looks at the
                // publisher's codes alone and ignores slots added after them.
                std::vector<std::string> now;
                for (std::string code; now.size() < codes.size() &&
                                       global->GetGlobalCode(static_cast<int>(now.size()), code) != 0;)
                    now.push_back(code);
                // Say the store held a symbol and an account, and a cell cleared it and wrote just
                // the symbol: now has one entry against two, so the store is cleared and both are
                // written again in their old slots.
                if (now != codes) {
                    global->ClearGlobalCode();
                    for (std::size_t i = 0; i < codes.size(); ++i)
                        global->SetGlobalCode(static_cast<int>(i), codes[i].c_str());
                }
                return 0;
            }
            break;
        case pal::WM_SYSCOLORCHANGE: {
            // The colours are reloaded first, so this window and those below it work with the new
            // ones when the message reaches them.
            InitTRColor();
            const pal::LRESULT result = QTrWndEx::WindowProc(message, wParam, lParam);
            // The frame hands a colour change to each screen window alone, where the framework's
            // top-level frame used to send it to every window it holds: the screen passes it on, so
            // that the container's strip and the cells hear of it.
            SendToDescendants(this, message, wParam, lParam);
            return result;
        }
        default:
            break;
    }
    return QTrWndEx::WindowProc(message, wParam, lParam);
}

// ---- IZelTab ------------------------------------------------------------------------------

void CTabWnd::SetCode(std::string code) {
    SetSymbol(code.c_str());
}

void CTabWnd::ShowCell(int id, pal::BOOL activate) {
    // Tabs can be added in mode 5 only, with ids from 3011 to 3063 inclusive; other calls are
    // ignored.
    if (mode_ != 5 || !container_ || id < 3011 || id > 3063) return;
    container_->AddTab(id);
    container_->SetTabSetMode(5);
    // Selects the list position in tab_index_, which starts as the saved one, and not the id just
    // added.
    if (activate) container_->SelectTab(tab_index_, pal::TRUE);
    TraceTabs();
}

void CTabWnd::TraceTabs() {
    std::string ids;
    // The container's list is preferred because tabs added by ShowCell are not in tabs_.
    for (const int id : container_ ? container_->GetTabIds() : tabs_)
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    ZLOG(kZelTabLog, ZELWEXLOG_TRACE, "tab screen %d mode %d tabs %s", screen_number_, mode_, ids.c_str());
}

// Each call makes a new cell that belongs to the caller. The answer is null before the container
// exists and after the screen has closed, as well as for an id out of range.
ICellCommon* CTabWnd::GetCell(int id, pal::CWnd* parent, void* context) {
    if (id < 3011 || id > 3063 || !container_) return nullptr;
    return container_->CreateCell(id, parent, context);
}

// Op 0 takes out one cell and op 1 all of them, whatever cell is. Only linked_ changes: an
// unlinked cell gets no more symbols but is still in hosted_ and still learns when the screen
// goes.
void CTabWnd::UnlinkCell(ICellCommon* cell, int op) {
    if (op == 0 && cell != nullptr) linked_.erase(cell);
    if (op == 1) linked_.clear();
}

void CTabWnd::SetWindowPos(int x, int y, int cx, int cy, pal::UINT flags) {
    pal::CWnd::SetWindowPos(nullptr, x, y, cx, cy, flags);
}

void CTabWnd::OnGlobalCodeChange(const void* record, int kind) {
    // A record counts only with kind 2: its account goes into slot 1 before the cells hear of it,
    // so they can already read it there. Without a record, kinds 4 to 7 are passed on as a bare
    // number and 8 raises the refresh flag.
    if (record != nullptr) {
        if (kind != 2) return;
        const auto* item = static_cast<const CodeEditItem*>(record);
        if (IGlobal* global = vdd_GetIGlobal()) global->SetGlobalCode(1, item->account.c_str());
        if (container_) container_->OnGlobalCode(item, 2);
        return;
    }
    if (kind >= 4 && kind <= 7) {
        if (container_) container_->OnGlobalCode(nullptr, kind);
    } else if (kind == 8) {
        if (container_) container_->SetRefreshFlag(1);
    }
}

void CTabWnd::RecalcSize() {
    // Cells and strip take their fonts before the screen is resized to its basic size.
    const std::vector<ICellCommon*> cells(linked_.begin(), linked_.end());
    for (ICellCommon* cell : cells)
        cell->ApplyFonts();
    if (container_ && container_->m_hWnd != 0) container_->ResetStripFont();
    const HTBI tr = QTrWnd::GetHTBI();
    tbi_SetBasicSize(tr, pal::SIZE{basic_width_, basic_height_});
    QSetSize(tbi_GetBasicSize(tr));
}

void CTabWnd::SelectTab(int index) {
    // Choosing the current tab again is ignored, so the container does not repeat the selection.
    if (container_ && index != GetTabIndex(1)) container_->SelectTab(index, pal::TRUE);
}

// ---- size step ----------------------------------------------------------------------------

void CTabWnd::ApplyFontSize(int step) {
    // Remembered even for a step without a row; the fonts and row sizes then stay as they were.
    size_step_ = step;
    const auto row = std::find_if(std::begin(kSizeSteps), std::end(kSizeSteps),
                                  [step](const SizeStepRow& r) { return r.step == step; });
    if (row != std::end(kSizeSteps)) {
        normal_font_ = zelGetCFont(4);
        bold_font_ = zelGetCFont(3);
        ReleaseOleFont();
        static const std::u16string kFace = u"Kib Text";
        // The descriptor takes a writable pointer, so the constant name is copied; the copy has to
        // live until the font is made.
        std::u16string face = kFace;
        pal::FONTDESC desc;
        desc.lpstrName = face.data();
        // The size is a fixed-point currency value with four decimals: 11 points become 110000.
        desc.cySize.int64 = static_cast<pal::LONGLONG>(row->points) * 10000;
        desc.sWeight = 400;
        desc.sCharset = 1;
        void* made = nullptr;
        // The old font is already released, so a failure here leaves ole_font_ null.
        if (pal::OleCreateFontIndirect(&desc, pal::IID_IFont, &made) == 0)
            ole_font_ = static_cast<pal::IFont*>(made);
        basic_width_ = row->width;
        basic_height_ = row->height;
        item_height_ = row->item_height;
        extra_width_ = row->extra_width;
    }
    if (container_)
        if (pal::CWnd* strip = container_->GetStripWnd())
            strip->SendMessage(
                pal::WM_SETFONT,
                bold_font_ != nullptr ? reinterpret_cast<pal::WPARAM>(bold_font_->GetSafeHandle()) : 0, 1);
    // The row has just reset the width, so a listed step gets the extra once: step 12 gives 912 +
    // 152 = 1064.
    if (wide_mode_ == 2) basic_width_ += extra_width_;
}

void CTabWnd::OnSizeSmaller() {
    // The else matters: as two separate tests, 14 would drop to 12 in one go. Step 12 is the end,
    // but the layout is still recalculated.
    if (size_step_ == 14)
        size_step_ = 13;
    else if (size_step_ == 13)
        size_step_ = 12;
    RecalcSize();
}

void CTabWnd::OnSizeLarger() {
    // Stops at 14, and a step outside the table is left unchanged.
    if (size_step_ == 12)
        size_step_ = 13;
    else if (size_step_ == 13)
        size_step_ = 14;
    RecalcSize();
}

// ---- layout -------------------------------------------------------------------------------

void CTabWnd::RecalcLayout() {
    // Size messages can arrive before the container is made and after CloseSteps has given it up,
    // so each part is checked.
    if (m_hWnd == 0 || !container_ || container_->m_hWnd == 0) return;
    pal::RECT rc;
    GetClientRect(&rc);
    container_->SetWindowPos(nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                             pal::SWP_NOZORDER);
}

void CTabWnd::Resize(int mode) {
    pal::RECT rc;
    GetClientRect(&rc);
    // With a client 980 wide and an extra of 174, mode 2 gives 1154, a second mode 2 keeps 1154,
    // and mode 0 returns to 980. Other modes leave the width alone, yet the basic size is still
    // set from the client area.
    pal::SIZE size{rc.right - rc.left, rc.bottom - rc.top};
    // The wide mode follows what was applied, so a second widening is not added again.
    if (wide_mode_ != 2 && mode == 2) {
        size.cx += extra_width_;
        wide_mode_ = 2;
    } else if (wide_mode_ == 2 && mode == 0) {
        size.cx -= extra_width_;
        wide_mode_ = 0;
    }
    const HTBI tr = QTrWnd::GetHTBI();
    tbi_SetBasicSize(tr, size);
    QSetSize(tbi_GetBasicSize(tr));
    RecalcLayout();
}

// ---- tab state ----------------------------------------------------------------------------

void CTabWnd::SetTabState(int what, int value) {
    if (what == 1) {
        // Stored before the range check, so an index is kept even when tabs_ lacks it, as in mode
        // 5; just symbol_tab_ and the layout are then left alone.
        tab_index_ = value;
        if (value >= 0 && value < static_cast<int>(tabs_.size())) {
            // Tab 3014 gives 0, any other tab 1.
            symbol_tab_ = tabs_[static_cast<std::size_t>(value)] == 3014 ? 0 : 1;
            RecalcLayout();
        }
    } else if (what == 2) {
        second_tab_ = value;
        symbol_tab_ = 1;
        RecalcLayout();
    }
}

int CTabWnd::GetTabIndex(int what) {
    if (what == 1) return tab_index_;
    if (what == 2) return second_tab_;
    return -1;
}

void CTabWnd::SelectTabByScreen(int screen, std::string params) {
    const int id = TabForScreen(screen);
    // A screen without a tab of its own maps to 0 and is ignored.
    if (id == 0 || !container_) return;
    // The tabs looked in are the container's, the ones the strip shows: in modes 0-4 they are the
    // screen's own list, and in mode 5 only the container holds the tabs ShowCell added.
    const std::vector<int>& tabs = container_->GetTabIds();
    const auto it = std::find(tabs.begin(), tabs.end(), id);
    if (it == tabs.end()) return;
    // The container wants a list position, not an id: with tabs 3011, 3014 and 3036, id 3036
    // becomes 2. A tab that is not in the list is not added.
    container_->SelectTabWithParams(static_cast<int>(it - tabs.begin()), params);
}

// A linked cell receives symbols and font changes and is asked to save its settings. The sets hold
// a cell once, so linking it twice does not double the calls.
void CTabWnd::LinkCell(ICellCommon* cell) {
    if (cell == nullptr) return;
    linked_.insert(cell);
    hosted_.insert(cell);
}

// These cells receive the codes of NotifyAllCells; for symbols a cell has to be linked as well.
void CTabWnd::AddNotifyCell(ICellCommon* cell) {
    if (cell == nullptr) return;
    notify_.insert(cell);
    hosted_.insert(cell);
}

// Takes the cell out of all three sets. A cell that ends while the screen lives must come through
// here, or the screen would go on calling a dead pointer.
void CTabWnd::ForgetCell(ICellCommon* cell) {
    linked_.erase(cell);
    notify_.erase(cell);
    hosted_.erase(cell);
}

// ---- requests and symbol ------------------------------------------------------------------

void CTabWnd::BeginRequest(int request) {
    // Only the first open request starts the cursor. Beginning 5, 5 and 7 gives a total of 3 with
    // counts 2 and 1, and the cursor stays until three ends have come in.
    if (outstanding_ == 0) BeginWaitCursor(32, 0);
    ++outstanding_;
    ++requests_[request];
}

void CTabWnd::EndRequest(int request) {
    // An end with nothing open is ignored, so the total cannot fall below zero.
    if (outstanding_ == 0) return;
    // An id that was never begun still lowers the count: that is how a count that lost its end
    // recovers.
    if (const auto it = requests_.find(request); it != requests_.end() && --it->second == 0)
        requests_.erase(it);
    if (--outstanding_ == 0) {
        // Ends with unknown ids can bring the total to zero while other ids still have counts;
        // these are dropped so that the next round starts empty.
        requests_.clear();
        EndWaitCursor();
    }
}

// Copies the data block of the given cell into buffer, which must have room for a whole block.
// FALSE means a null buffer, no container, or no cell that keeps such a block.
pal::BOOL CTabWnd::QueryEnabled(void* buffer, int cell) {
    return buffer != nullptr && container_ && container_->CopyDataBlock(cell, buffer) ? pal::TRUE
                                                                                      : pal::FALSE;
}

int CTabWnd::ShowMessage(const char* text) {
    return pal::MessageBox(m_hWnd, text != nullptr ? text : "", zelGetProductName(), pal::MB_OK);
}

void CTabWnd::NotifyAllCells(int code) {
    const std::vector<ICellCommon*> cells(notify_.begin(), notify_.end());
    for (ICellCommon* cell : cells)
        cell->OnCellCommand(code);
}

void CTabWnd::SetSymbol(const char* code) {
    // Copied first, because code may point into symbol_ itself, which is overwritten below.
    const std::string text = code != nullptr ? code : "";
    // An unchanged symbol stops here. As symbol_ is set before the cells are told, a cell that
    // hands the same symbol back ends at this test and does not start another round.
    if (text == symbol_) return;
    symbol_ = text;
    const std::vector<ICellCommon*> cells(linked_.begin(), linked_.end());
    for (ICellCommon* cell : cells)
        cell->SetCode(symbol_.c_str());
    QB_SetScreenSymbol(m_hWnd, symbol_.c_str());
    RecalcLayout();
    if (container_) container_->OnSymbolChanged();
}

void CTabWnd::OnGlobalCode(void* data, int kind) {
    if (data == nullptr) return;
    auto* item = static_cast<CodeEditItem*>(data);
    // Kind 1 hands the record itself to the parent. The send returns after the parent has handled
    // it, so the record need only live that long.
    if (kind == 1) {
        if (pal::CWnd* parent = pal::CWnd::FromHandle(parent_))
            parent->SendMessage(WM_ZELTAB_GLOBALCODE, 1, reinterpret_cast<pal::LPARAM>(item));
    } else if (kind == 2) {
        // A symbol the user chose in one of the screen's cells: the screen shows it, and it
        // becomes the global symbol that the other open screens are told to apply, as a code
        // dropped on a screen is.
        const std::string before = symbol_;
        SetSymbol(item->code.c_str());
        // Nothing is published when the symbol did not change or is empty, which keeps screens
        // from answering each other's announcements endlessly.
        if (symbol_ == before || symbol_.empty()) return;
        // Stored before the parent is told, because the screens fetch the symbol from the store
        // when they are asked to apply it.
        if (IGlobal* global = vdd_GetIGlobal()) global->SetGlobalCode(0, symbol_.c_str());
        if (pal::CWnd* parent = pal::CWnd::FromHandle(parent_)) parent->SendMessage(pwctl::UM_LINKCODE, 0, 0);
    } else if (kind == 10) {
        if (container_) container_->SetAccountText(item->account);
    }
}

// ---- links --------------------------------------------------------------------------------

void CTabWnd::OpenOrderMenu(int a, int b, long price) {
    void* module = pwctl_GetExternalModuleHandle("rolutility");
    if (module == nullptr) return;
    auto clear = reinterpret_cast<void (*)()>(dlsym(module, "g_ClearOrderLinkInfo"));
    auto get = reinterpret_cast<OrderLinkInfo* (*)()>(dlsym(module, "g_GetOrderLinkInfo"));
    auto set = reinterpret_cast<void (*)(OrderLinkInfo*)>(dlsym(module, "g_SetOrderLinkInfo"));
    auto menu = reinterpret_cast<void (*)(pal::HWND, int, int, int)>(dlsym(module, "g_CreateOrderMenu"));
    // All four functions must be found before any is called, so the link data is not left half
    // filled.
    if (clear == nullptr || get == nullptr || set == nullptr || menu == nullptr) return;
    clear();
    OrderLinkInfo* info = get();
    if (info == nullptr) return;
    // The symbol fills at most the bytes up to the price and always ends with a 0.
    const std::size_t room = static_cast<std::size_t>(kOrderLinkPrice - kOrderLinkSymbol - 1);
    const std::size_t length = std::min(symbol_.size(), room);
    std::memcpy(info->bytes + kOrderLinkSymbol, symbol_.data(), length);
    info->bytes[kOrderLinkSymbol + length] = 0;
    // The price goes in as decimal text, so 70500 becomes "70500", cut if needed at the end of the
    // array.
    std::snprintf(reinterpret_cast<char*>(info->bytes + kOrderLinkPrice),
                  sizeof info->bytes - kOrderLinkPrice, "%ld", price);
    // Copied bytewise because an offset in a byte array need not be aligned for an int.
    std::memcpy(info->bytes + kOrderLinkA, &a, sizeof a);
    std::memcpy(info->bytes + kOrderLinkB, &b, sizeof b);
    set(info);
    menu(m_hWnd, a, b, 1);
}

void CTabWnd::OnLinkCommand(int which) {
    int screen = kLinkScreen;
    // Staff use the fixed screen. For a customer the number comes as text from a module, looked up
    // by which; a missing module, export or text gives 0.
    if (customer_) {
        screen = 0;
        if (void* module = pwctl_GetExternalModuleHandle("vdcommondlg.dll"))
            if (auto lookup =
                    reinterpret_cast<const char* (*)(const char*)>(dlsym(module, "VDCOMMONDLG_ORD2"))) {
                const char* text = lookup(which == 1 ? "1" : "2");
                screen = text != nullptr ? std::atoi(text) : 0;
            }
    }
    if (IGlobal* global = vdd_GetIGlobal()) {
        // The symbol and the choice are put into an emptied store before the screen is opened, so
        // they are there for it to read from the start.
        global->ClearGlobalCode();
        global->SetGlobalCode(0, symbol_.c_str());
        global->SetGlobalCode(10, which == 1 ? "1" : "2");
    }
    if (zelcore::IZelFacility* facility = GetZelFacility()) facility->LT_InvokeScreen(m_hWnd, screen, 0, 0);
}
