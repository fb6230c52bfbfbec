// The financial chart cell.

#include "fnchart.h"

#include <dlfcn.h>

#include <cstring>

#include "zodori.h"

namespace {
constexpr int kFnChartScreen = 6002;
}

// Covers a cell deleted without OnDestroy having run. After OnDestroy the screen and its window
// are already cleared and there is nothing left to destroy.
CFnChartWnd::~CFnChartWnd() {
    EndScreen();
}

int CFnChartWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    // A screen that cannot be loaded does not fail the cell: screen_ stays null and the other
    // methods test for it.
    LoadScreenModule();
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    return 0;
}

void CFnChartWnd::LoadScreenModule() {
    module_ = OpenScreenModule(kFnChartScreen);
    if (module_ == nullptr) return;
    auto create = reinterpret_cast<ZelCreateScreenFn>(dlsym(module_, kZelCreateScreenExport));
    if (create == nullptr) {
        CloseScreenModule(module_);
        module_ = nullptr;
        return;
    }
    zelcore::IZelUnknown* unknown = create(kFnChartScreen, "", nullptr);
    if (unknown == nullptr) return;
    void* answer = nullptr;
    if (unknown->QueryInterface(zelcore::IID_IZelScreen, &answer) != 0 || answer == nullptr) {
        unknown->Release();
        return;
    }
    auto* screen = static_cast<zelcore::IZelScreen*>(answer);
    // The hosted screen gets the cell-side site, as the other host cells give it.
    screen->SetSite(&site_);
    if (!screen->StartScreen(m_hWnd, kFnChartScreen, 0, 0, 0, 0, 0)) {
        if (zelcore::IZelUnknown* own = screen->GetUnknown()) own->Release();
        return;
    }
    screen_wnd_ = screen->GetHwnd();
    if (pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd_)) w->ShowWindow(pal::SW_SHOW);
    // Stored only once the screen has started, so SetCode, ApplyFonts and OnCellNotify never reach
    // a half-started one.
    screen_ = screen;
    screen_->OnFrameNotify11(2, 0x40003, 0);
}

void CFnChartWnd::EndScreen() {
    // The members are emptied before the window is destroyed, so a call that comes back during the
    // teardown finds no screen.
    zelcore::IZelScreen* screen = std::exchange(screen_, nullptr);
    if (pal::CWnd* w = pal::CWnd::FromHandle(std::exchange(screen_wnd_, 0))) w->DestroyWindow();
    EndHostedScreen(screen);
    // The module stays loaded for the life of the process.
    module_ = nullptr;
}

void CFnChartWnd::OnDestroy() {
    EndScreen();
    ICellCommon::OnDestroy();
}

// The global code is set before the screen is notified, because the hosted chart takes its symbol
// from global code 0. A null code is passed on as an empty one.
void CFnChartWnd::SetCode(const char* code) {
    if (IGlobal* global = vdd_GetIGlobal()) {
        global->ClearGlobalCode();
        global->SetGlobalCode(0, code != nullptr ? code : "");
    }
    if (screen_ != nullptr) screen_->OnFrameNotify11(2, 0x40004, 0);
}

void CFnChartWnd::ApplyFonts() {
    if (screen_ != nullptr) screen_->OnFrameNotify8(5);
}

void CFnChartWnd::OnCellNotify(void*, int code) {
    if (screen_ == nullptr) return;
    if (code == kCellNoticeColors) screen_->OnFrameNotify8(5);
    if (code == 6) screen_->OnFrameNotify10(0);
}

void CFnChartWnd::OnSize(pal::UINT type, int cx, int cy) {
    ICellCommon::OnSize(type, cx, cy);
    if (cx <= 0 || cy <= 0) return;
    // Leaves 5 pixels free at the top and takes them off the height: a cell of 300 by 200 gives
    // the screen 300 by 195.
    if (pal::CWnd* w = pal::CWnd::FromHandle(screen_wnd_)) w->MoveWindow(0, 5, cx, cy - 5);
}

pal::LRESULT CFnChartWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message != WM_ZELTAB_SCREENSYMBOL) return ICellCommon::WindowProc(message, wParam, lParam);
    const auto* text = reinterpret_cast<const char*>(lParam);
    // Only a wParam of 0x20004 with a non-empty text changes the symbol. lParam is used as a
    // pointer to that text, so it must be valid in this process during the call. Other forms of
    // the message are swallowed with 0.
    if (((wParam >> 16) & 0xFFFF) == 2 && (wParam & 0xFFFF) == 4 && text != nullptr && *text != '\0' &&
        m_pTrWnd != nullptr) {
        CodeEditItem item;
        item.code = text;
        m_pTrWnd->OnGlobalCode(&item, 2);
    }
    return 0;
}
