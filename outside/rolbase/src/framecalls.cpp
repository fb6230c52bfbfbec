// Frame functions and look-ups that the main program uses.

#include <map>

#include "pal/wnd.h"
#include "rolbase/rolbase.h"

namespace {

// Holds positive counts alone, because SetWaitCursorCount erases an entry at zero or below.
std::map<pal::HWND, int>& WaitCounts() {
    static std::map<pal::HWND, int> counts;
    return counts;
}

bool IsFrame(pal::HWND wnd) {
    const HTBI h = tbi_GetHTBI(wnd);
    return h != 0 && (tbi_GetTBIType(h, 0) & TBITYPE_FRAME) != 0;
}

void SendScreenCommand(pal::HWND wnd, pal::WPARAM code, pal::LPARAM lParam) {
    if (pal::CWnd* target = pal::CWnd::FromHandle(wnd))
        target->SendMessage(ROLBASE_UM_SCREENCOMMAND, code, lParam);
}

}  // namespace

// A frame answers itself. For other windows the search starts at the parent, and 0 means that no
// ancestor carries a frame block.
pal::HWND tbc_GetFrameHwnd(pal::HWND wnd) {
    if (wnd == 0) return 0;
    if (IsFrame(wnd)) return wnd;
    return rolbase::tbc_GetTrFrameDynamic(wnd);
}

// Answers 0 when the frame has no window object, 3 when it is hidden or minimised, 2 when it
// floats and 1 in any other mode. Visibility is tested first, so a hidden floating frame gives 3.
int tbc_FrameStatus(pal::HWND wnd) {
    const pal::HWND frame = tbc_GetFrameHwnd(wnd);
    pal::CWnd* w = pal::CWnd::FromHandle(frame);
    if (w == nullptr) return 0;
    if (!w->IsWindowVisible() || w->IsIconic()) return 3;
    return tbi_GetFrameMode(tbi_GetHTBI(frame)) == PFMODE_FLOATING ? 2 : 1;
}

void tbc_InitGlobalCodeFrom(pal::HWND screen_wnd) {
    SendScreenCommand(screen_wnd, 3, 0);
}

void tbc_ApplyGlobalCodeTo(pal::HWND screen_wnd) {
    SendScreenCommand(screen_wnd, 2, 0);
}

void tbc_ActivateSubTr2(pal::HWND wnd, int screen, int origin, int /*flag*/) {
    ScreenActivate record;
    record.screen = screen;
    record.origin = origin;
    // The record lives on this stack. SendMessage returns after the target has handled it, so a
    // handler has to copy what it wants to keep.
    SendScreenCommand(wnd, 1, reinterpret_cast<pal::LPARAM>(&record));
}

pal::BOOL tbc_GetWaitCursorState(pal::HWND wnd) {
    // Uses find, as operator[] would add an entry for each window asked about.
    const auto it = WaitCounts().find(wnd);
    return it != WaitCounts().end() && it->second > 0 ? pal::TRUE : pal::FALSE;
}

int tbc_PrintOut(pal::HWND wnd, int /*flags*/) {
    pal::HWND screen = 0;
    if (!Quillbarrow_GetScreenFromChild(wnd, nullptr, &screen)) return 0;
    SendScreenCommand(screen, 4, 0);
    return 1;
}

pal::BOOL Quillbarrow_GetScreenFromChild(pal::HWND wnd, HTBI* htbi, pal::HWND* screen_wnd) {
    // Clears the outs before any test, whereas rolbase::GetScreenFromChild leaves them untouched
    // on failure.
    if (htbi != nullptr) *htbi = 0;
    if (screen_wnd != nullptr) *screen_wnd = 0;
    if (wnd == 0) return pal::FALSE;
    return rolbase::GetScreenFromChild(wnd, htbi, screen_wnd) == 0 ? pal::TRUE : pal::FALSE;
}

int Quillbarrow_GetScreenNumFromChild(pal::HWND wnd) {
    HTBI h = 0;
    if (!Quillbarrow_GetScreenFromChild(wnd, &h, nullptr)) return 0;
    return tbi_GetSubTrCode(h);
}

namespace rolbase {

void SetWaitCursorCount(pal::HWND wnd, int count) {
    if (count <= 0)
        WaitCounts().erase(wnd);
    else
        WaitCounts()[wnd] = count;
}

}  // namespace rolbase
