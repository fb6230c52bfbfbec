// The cells that host outside screen modules.

#include "screenhost.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "pal/paths.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"
#include "zodori.h"

namespace {

// Embeds screens drawn by separately loaded modules in cells of the tab container. A cell's load
// step opens the module, gets a screen object from it, hands that object the cell's site, fills in
// its settings block, starts it with the cell as parent and then fits its window to the client
// area. Later symbol changes reach the News and signals screens through the global code store
// followed by a frame notice, while the Watchlist cell just remembers the code. Teardown goes
// window, object, module, because the object's code lives in the module.
constexpr pal::UINT kHostCellIgnored = 0x805;

// Slot 0 of the global code store holds the symbol. With clear_first the other slots, such as the
// account in slot 1, are emptied as well; without it they keep their values.
void SetGlobalSymbol(const char* code, bool clear_first) {
    IGlobal* global = vdd_GetIGlobal();
    if (global == nullptr) return;
    if (clear_first) global->ClearGlobalCode();
    global->SetGlobalCode(0, code);
}

}  // namespace

// Number 2004 gives ".../scr2004.so"; the lookup returns the name as it is spelled on disk, and
// that one is opened. A file that is not there yields null silently, while one that fails to load
// is also logged.
void* OpenScreenModule(int number) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/scr%d.so", GetRawSystemPath(zelutil::ESP_SCREEN), number);
    const auto found = pal::FindFileNoCase(path);
    if (!found) return nullptr;
    // RTLD_NOW makes a module with unresolved symbols fail here and not in a later call.
    // RTLD_LOCAL keeps the modules apart, since each is asked for an export of the same name.
    void* module = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // dlerror clears its message when read and may return null, so it is called once and its
        // result tested.
        const char* why = dlerror();
        ZLOG_ERR(kZelTabLog, "screen module %s: %s", found->c_str(), why != nullptr ? why : "not loaded");
    }
    return module;
}

void CloseScreenModule(void* module) {
    if (module != nullptr) dlclose(module);
}

void EndHostedScreen(zelcore::IZelScreen* screen) {
    if (screen == nullptr) return;
    // The window handle comes from the screen object, so the window has to be destroyed before the
    // object is released.
    if (pal::CWnd* w = pal::CWnd::FromHandle(screen->GetHwnd())) w->DestroyWindow();
    if (zelcore::IZelUnknown* unknown = screen->GetUnknown()) unknown->Release();
}

// ---- the site -----------------------------------------------------------------------------

void IZelSiteImpl::SetTitle(const char* text) {
    if (cell_ != nullptr && cell_->m_hWnd != 0) cell_->SetWindowText(text);
}

void IZelSiteImpl::EndWaitCursor() {
    if (cell_ != nullptr) pwctl_QEndWaitCursor(cell_->m_hWnd);
}

void IZelSiteImpl::BeginWaitCursor() {
    if (cell_ != nullptr) pwctl_QBeginWaitCursor(cell_->m_hWnd, 32, 0);
}

// ---- the shared host ----------------------------------------------------------------------

CScreenHostCell::~CScreenHostCell() {
    // Covers a cell deleted without its OnDestroy having run. After an earlier unload the fields
    // are empty and this does nothing. site_ is still alive here, so the ending screen can call
    // its host.
    UnloadScreen();
}

zelcore::IZelScreen* CScreenHostCell::MakeScreen(bool screen_flags, pal::SIZE basic) {
    // The handle stays in module_ even when a later step fails, and a repeated call reuses it, so
    // one CloseScreenModule in UnloadScreen balances the one open.
    if (module_ == nullptr) module_ = OpenScreenModule(number_);
    if (module_ == nullptr) return nullptr;
    auto create = reinterpret_cast<ZelCreateScreenFn>(dlsym(module_, kZelCreateScreenExport));
    if (create == nullptr) return nullptr;
    zelcore::IZelUnknown* unknown = create(number_, "", nullptr);
    if (unknown == nullptr) return nullptr;
    void* answer = nullptr;
    if (unknown->QueryInterface(zelcore::IID_IZelScreen, &answer) != 0 || answer == nullptr) {
        // An object that is no screen is not kept.
        unknown->Release();
        return nullptr;
    }
    auto* screen = static_cast<zelcore::IZelScreen*>(answer);
    // The site is set before the screen starts, so the screen can reach its host during the start.
    // It is a member of the cell, hence the screen must end before the cell does.
    screen->SetSite(&site_);
    const HTBI h = screen->GetHTBI();
    tbi_SetTBIType(h, 33, 1);
    if (screen_flags) {
        tbi_SetUseTrToolbarFlag(h, 0);
        tbi_SetTrMsgVisibleFlag(h, 0);
    }
    tbi_SetSubTrCode(h, number_);
    tbi_SetVectored(h, false);
    tbi_SetFontSize(h, 9);
    tbi_SetBasicSize(h, basic);
    return screen;
}

bool CScreenHostCell::StartHostedScreen(zelcore::IZelScreen* screen) {
    if (!screen->StartScreen(m_hWnd, number_, 0, 0, 0, 0, 0)) {
        // Watchlist and signals store screen_ before the start and News after it, so the field is
        // cleared only if it holds this screen. The caller must not use the pointer after a false
        // result.
        if (screen_ == screen) screen_ = nullptr;
        if (zelcore::IZelUnknown* unknown = screen->GetUnknown()) unknown->Release();
        return false;
    }
    screen_wnd_ = screen->GetHwnd();
    tbc_ResizeToBasic(screen_wnd_);
    return true;
}

void CScreenHostCell::UnloadScreen() {
    // The fields are emptied before anything is destroyed, so a notice or a second unload arriving
    // meanwhile finds no screen. The window handle is handled on its own because it can be set
    // while screen_ is still null, as in the News start.
    zelcore::IZelScreen* screen = std::exchange(screen_, nullptr);
    const pal::HWND wnd = std::exchange(screen_wnd_, 0);
    if (pal::CWnd* w = pal::CWnd::FromHandle(wnd)) w->DestroyWindow();
    // The screen object is released before its module goes.
    EndHostedScreen(screen);
    CloseScreenModule(std::exchange(module_, nullptr));
}

void CScreenHostCell::OnDestroy() {
    // The hosted screen ends first, while the cell's own window handle is still there for its site
    // to answer with.
    UnloadScreen();
    ICellCommon::OnDestroy();
}

pal::LRESULT CScreenHostCell::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kHostCellIgnored) return 0;
    return ICellCommon::WindowProc(message, wParam, lParam);
}

// ---- Watchlist ----------------------------------------------------------------------------

int CDllLoaderWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    // The tab screen must be set before the window is created; -1 makes the creation fail. Linking
    // comes last, so a cell whose creation failed here is not sent symbols or font changes.
    if (m_pTrWnd == nullptr) return -1;
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    if (zelcontrol::IGlbScrFontMgr* global = zel_GetIGlbScrFontMgr())
        font_mgr_ = global->GetWindowFontMgr(this);
    m_pTrWnd->LinkCell(this);
    return 0;
}

void CDllLoaderWnd::OnDestroy() {
    // The unload clears screen_wnd_, after which RecalcLayout returns early, so the font manager
    // can be let go afterwards.
    CScreenHostCell::OnDestroy();
    if (font_mgr_ != nullptr) font_mgr_->DetachWindow(this);
    font_mgr_ = nullptr;
}

pal::BOOL CDllLoaderWnd::LoadScreenDll() {
    pal::RECT rc;
    GetClientRect(&rc);
    zelcore::IZelScreen* screen = MakeScreen(true, pal::SIZE{rc.right - rc.left, rc.bottom - rc.top});
    if (screen == nullptr) return pal::TRUE;
    // Stored before the start so that colour and font notices are already forwarded while the
    // screen starts; StartHostedScreen clears it again on failure. The result is TRUE even then,
    // and the tab shows an empty cell.
    screen_ = screen;
    screen->OnFrameNotify8(999);
    if (!StartHostedScreen(screen)) return pal::TRUE;
    if (pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd_)) w->ShowWindow(pal::SW_SHOW);
    RecalcLayout();
    return pal::TRUE;
}

// The hosted screen takes the rectangle the cell's font manager gives for the client area, under
// the manager's own scaling mode, stretched to all four sides.
void CDllLoaderWnd::RecalcLayout() {
    pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd_);
    if (w == nullptr) return;
    pal::RECT rc;
    GetClientRect(&rc);
    // Starts as the whole client area, which is what the screen gets when there is no font
    // manager.
    pal::RECT place = rc;
    if (font_mgr_ != nullptr)
        font_mgr_->MapRect(&place, rc, rc.right - rc.left, rc.bottom - rc.top,
                           zelcontrol::SCRFONT_ANCHORS{0.0, 0.0, 1.0, 1.0}, 0);
    w->MoveWindow(&place);
}

void CDllLoaderWnd::ApplyFonts() {
    if (screen_ != nullptr) screen_->OnFrameNotify8(0);
}

void CDllLoaderWnd::OnCellNotify(void* data, int code) {
    // The same code with data attached is not a colour notice for the hosted screen and is
    // dropped.
    if (data == nullptr && code == kCellNoticeColors && screen_ != nullptr) screen_->OnFrameNotify8(5);
}

// ---- News ---------------------------------------------------------------------------------

int CNewsWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    LoadScreenDll();
    m_pTrWnd->LinkCell(this);
    return 0;
}

pal::BOOL CNewsWnd::LoadScreenDll() {
    if (m_hWnd == 0) return pal::FALSE;
    // One attempt per cell: once the module has been opened, a further call makes no second
    // screen.
    if (module_ != nullptr) return pal::TRUE;
    // 100 by 100 is just a starting size; RecalcLayout below stretches the window over the client
    // area.
    zelcore::IZelScreen* screen = MakeScreen(true, pal::SIZE{100, 100});
    if (screen == nullptr) return pal::TRUE;
    screen->OnFrameNotify11(1, 1, 2);
    if (!StartHostedScreen(screen)) return pal::TRUE;
    if (pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd_)) w->ShowWindow(pal::SW_SHOW);
    screen_ = screen;
    const char* symbol = m_pTrWnd != nullptr ? m_pTrWnd->GetSymbol() : nullptr;
    // SetCode brings later changes only, so the current symbol is fetched here. It is stored
    // before the notice below, so a screen that reads the store on that notice finds it.
    if (symbol != nullptr && *symbol != '\0') SetGlobalSymbol(symbol, false);
    screen->OnFrameNotify10(0);
    RecalcLayout();
    return pal::TRUE;
}

void CNewsWnd::RecalcLayout() {
    pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd_);
    if (w == nullptr) return;
    pal::RECT rc;
    GetClientRect(&rc);
    w->MoveWindow(&rc);
}

void CNewsWnd::SetCode(const char* code) {
    if (screen_ == nullptr) return;
    // A symbol replaces the store and is announced with 1. An empty or null code leaves the store
    // alone and is announced with 0.
    if (code != nullptr && *code != '\0') {
        SetGlobalSymbol(code, true);
        screen_->OnFrameNotify10(1);
    } else {
        screen_->OnFrameNotify10(0);
    }
}

void CNewsWnd::OnCellNotify(void* data, int code) {
    if (data == nullptr && code == kCellNoticeColors && screen_ != nullptr) screen_->OnFrameNotify8(5);
}

// ---- signals pane -------------------------------------------------------------------------

int CSignalWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (m_pTrWnd == nullptr) return -1;
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    LoadScreenDll();
    m_pTrWnd->LinkCell(this);
    return 0;
}

pal::BOOL CSignalWnd::LoadScreenDll() {
    pal::RECT rc;
    GetClientRect(&rc);
    zelcore::IZelScreen* screen = MakeScreen(false, pal::SIZE{rc.right - rc.left, rc.bottom - rc.top});
    if (screen == nullptr) return pal::TRUE;
    screen_ = screen;
    // The tab screen's number picks the second argument: 4 on screen 4002, 2 on others. Both
    // notices go out before the start.
    const bool automatic = m_pTrWnd != nullptr && m_pTrWnd->GetScreenNumber() == 4002;
    screen->OnFrameNotify11(1, automatic ? 4 : 2, 0);
    screen->OnFrameNotify11(2, 1, 0);
    if (!StartHostedScreen(screen)) return pal::TRUE;
    screen->OnFrameNotify10(0);
    if (pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd_)) w->ShowWindow(pal::SW_SHOW);
    RecalcLayout();
    return pal::TRUE;
}

void CSignalWnd::RecalcLayout() {
    pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd_);
    if (w == nullptr) return;
    pal::RECT rc;
    GetClientRect(&rc);
    w->MoveWindow(&rc);
}

void CSignalWnd::SetCode(const char* code) {
    // The code is kept and published even when no screen is loaded. Unlike the News cell, an empty
    // code also clears the store and writes an empty slot 0.
    code_ = code != nullptr ? code : "";
    SetGlobalSymbol(code_.c_str(), true);
    if (screen_ != nullptr) screen_->OnFrameNotify10(1);
}

void CSignalWnd::ApplyFonts() {
    if (screen_ != nullptr) screen_->OnFrameNotify8(0);
}

void CSignalWnd::OnCellNotify(void* data, int code) {
    if (data == nullptr && code == kCellNoticeColors && screen_ != nullptr) screen_->OnFrameNotify8(5);
}
