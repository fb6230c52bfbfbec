// The thread's caret.

#include "pal/dc.h"
#include "pal/wnd.h"

namespace pal {

namespace {

struct Caret {
    HWND owner = 0;
    int width = 0;
    int height = 0;
    POINT pos{0, 0};
    int shows = 0;  // shown while above 0
    bool drawn = false;
};

thread_local Caret t_caret;

// Draws and erases alike, as inverting the same rectangle twice restores the pixels. A caret of 2
// by 16 at (10, 5) covers (10, 5) to (12, 21). If the window is gone, drawn stays as it was.
void Invert(Caret& caret) {
    CWnd* wnd = CWnd::FromHandle(caret.owner);
    if (wnd == nullptr || !wnd->IsWindow()) return;
    CClientDC dc(wnd);
    const RECT rc = {caret.pos.x, caret.pos.y, caret.pos.x + caret.width, caret.pos.y + caret.height};
    dc.InvertRect(&rc);
    caret.drawn = !caret.drawn;
}

void Sync(Caret& caret) {
    const bool want = caret.shows > 0;
    if (want != caret.drawn) Invert(caret);
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP /*bitmap*/, int width, int height) {
    if (CWnd::FromHandle(hwnd) == nullptr) return FALSE;
    // The old caret must be erased while its position and size are still known. The new one starts
    // with a count of 0, so it stays hidden until ShowCaret.
    DestroyCaret();
    t_caret = Caret{};
    t_caret.owner = hwnd;
    t_caret.width = width > 0 ? width : 1;
    t_caret.height = height > 0 ? height : 1;
    return TRUE;
}

BOOL DestroyCaret() {
    if (t_caret.owner == 0) return FALSE;
    if (t_caret.drawn) Invert(t_caret);
    t_caret = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (t_caret.owner == 0 || (hwnd != 0 && hwnd != t_caret.owner)) return FALSE;
    ++t_caret.shows;
    Sync(t_caret);
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (t_caret.owner == 0 || (hwnd != 0 && hwnd != t_caret.owner)) return FALSE;
    // The count may go below zero: after one HideCaret on a new caret, two ShowCaret calls are
    // needed before it appears.
    --t_caret.shows;
    Sync(t_caret);
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (t_caret.owner == 0) return FALSE;
    // Remembered because Invert flips the flag. The caret is erased at the old position before pos
    // changes, then drawn at the new one.
    const bool drawn = t_caret.drawn;
    if (drawn) Invert(t_caret);
    t_caret.pos = POINT{x, y};
    if (drawn) Invert(t_caret);
    return TRUE;
}

BOOL GetCaretPos(POINT* point) {
    if (t_caret.owner == 0 || point == nullptr) return FALSE;
    *point = t_caret.pos;
    return TRUE;
}

BOOL IsCaretShown() {
    return t_caret.owner != 0 && t_caret.drawn ? TRUE : FALSE;
}

}  // namespace pal
