// Skin scroll bars: the skinned scroll bar control and the frame that puts two of them around a
// window in place of its own bars.

#include "skinscroll.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <new>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "zelManage/preference.h"
#include "zelcontrol/zelcontrol.h"

using pal::CPoint;
using pal::CRect;
using pal::LPARAM;
using pal::LRESULT;
using pal::UINT;
using pal::WPARAM;

namespace {

// Both bar timers serve a held button: the first delay runs once, then gives way to the repeat
// timer.
constexpr UINT kRepeatTimerId = 100;
constexpr UINT kFirstDelayTimerId = 200;
// Equal to the bar's repeat id without a clash, because timer ids count per window and this timer
// belongs to the frame.
constexpr UINT kTimerSync = 100;
// Length of the thumb's two fixed ends. Measure's smallest thumb of 6 is exactly two of them.
constexpr int kCapLength = 3;

// Each call loads a bitmap that its caller has to delete.
pal::HBITMAP LoadSkin() {
    return pal::LoadBitmap(zelcontrol::ModuleHandle(), CSkinScrollBar::kSkinId);
}

// The sheet is nine cells wide: four for a vertical bar, four for a horizontal one and one for the
// corner. A width of 144 gives cells of 16; a missing sheet or one narrower than 9 also counts as
// 16, so the cell size is never 0.
int CellOf(pal::HBITMAP skin) {
    if (skin == nullptr) return 16;
    const int width = pal::QImageOf(skin).width();
    return width >= 9 ? width / 9 : 16;
}

// Without preferences the answer is dark, even with the light flag set. With them, theme 0 is
// light, and any other theme is dark unless the flag asks for light.
bool DarkSkin(int light_flag) {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    if (pref == nullptr) return true;
    return pref->GetColorTheme() != 0 && light_flag == 0;
}

}  // namespace

// --- the bar ---

CSkinScrollBar::CSkinScrollBar() {
    // -1 marks that no drag is going on; Measure then places the thumb by nPos.
    m_si.nTrackPos = -1;
}

CSkinScrollBar::~CSkinScrollBar() {
    // The window has to go while this class's WindowProc is still in force, so that WM_DESTROY
    // stops the timers. The skin is deleted only after that.
    if (IsWindow()) DestroyWindow();
    // A skin set through UseSkin belongs to someone else and is left alone.
    if (m_bOwnSkin && m_hSkin != nullptr) pal::DeleteObject(m_hSkin);
}

// Gives the position the owner has set. During a drag the thumb's place is in nTrackPos and does
// not show here.
int CSkinScrollBar::GetScrollPos() {
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_ALL;
    GetScrollInfo(&si, pal::SIF_ALL);
    return si.nPos;
}

// Replaces the skin and records who deletes it. An owned predecessor is deleted first, except when
// the same handle comes in again, which would otherwise be destroyed just as it is taken into use.
void CSkinScrollBar::Adopt(pal::HBITMAP skin, bool own) {
    if (m_bOwnSkin && m_hSkin != nullptr && m_hSkin != skin) pal::DeleteObject(m_hSkin);
    m_hSkin = skin;
    m_bOwnSkin = own;
    m_nCell = CellOf(skin);
    if (!IsWindow()) return;
    // The bar's thickness is the cell size; its place stays.
    CRect rc;
    GetWindowRect(&rc);
    // GetWindowRect answers in screen coordinates, while MoveWindow wants the parent's.
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&rc);
    if (IsVertical())
        rc.right = rc.left + m_nCell;
    else
        rc.bottom = rc.top + m_nCell;
    MoveWindow(&rc, pal::TRUE);
}

// The skin is only borrowed: the caller keeps it alive as long as the bar may paint. Call this
// after the window is created, because WM_CREATE loads an own skin and would replace this one.
void CSkinScrollBar::UseSkin(pal::HBITMAP skin) {
    Adopt(skin, false);
}

// Rows 0 to 2 are the dark skin and 3 to 5 the light one, each in the order rest, hot, pressed. A
// pressed part in the light skin is row 5.
int CSkinScrollBar::SkinRow(int state) const {
    return (DarkSkin(m_bLightSkin) ? 0 : 3) + state;
}

int CSkinScrollBar::Highest() const {
    // The last position a page can start at; ranges need not start at 0. Worked out in 64 bits:
    // a maximum near INT_MAX with a small page, or a page above INT_MAX, would overflow an int.
    const long long last = static_cast<long long>(m_si.nMax) - static_cast<long long>(m_si.nPage) + 1;
    // For a range of 0 to 99 with a page of 10 this is 90. A page larger than the range would give
    // less than the minimum and is raised to it.
    return static_cast<int>(std::clamp<long long>(last, m_si.nMin, INT_MAX));
}

// Works out the layout along the bar, for painting and hit testing alike. Length 200, cell 16,
// range 0 to 99, page 10 and position 45 give a track of 168, a thumb of 10 * 168 / 100 = 16, a
// rest of 152 and an offset of 152 * 45 / 90 = 76.
CSkinScrollBar::Geometry CSkinScrollBar::Measure() const {
    Geometry g;
    const int length = m_nLength;
    const int c = m_nCell;
    g.track = std::max(0, length - 2 * c);
    const long long range = static_cast<long long>(m_si.nMax) - m_si.nMin + 1;
    if (g.track >= 6) {
        // An empty or reversed range counts as fully in view and gets a thumb as long as the
        // track, which also avoids dividing by zero.
        const long long share = range > 0 ? static_cast<long long>(m_si.nPage) * g.track / range : g.track;
        g.thumb = static_cast<int>(std::clamp<long long>(share, 6, std::max(6, g.track)));
    }
    const long long span = range - static_cast<long long>(m_si.nPage);  // positions beyond the first
    g.thumb_drawn = g.thumb > 0 && span != 0;
    // When nothing is left between the arrows they share the bar: a length of 20 with cells of 16
    // gives each arrow 10.
    g.arrow = g.track == 0 ? length / 2 : c;
    g.rest = g.track - g.thumb;
    // A drag's position goes first, so the thumb follows the mouse even when the owner has not
    // moved nPos.
    const int pos = m_si.nTrackPos != -1 ? m_si.nTrackPos : m_si.nPos;
    // Nothing to scroll. This branch also keeps a span of 0 out of the division below.
    if (span <= 0) {
        g.offset = g.rest / 2;
    } else {
        const long long from_min = static_cast<long long>(pos) - m_si.nMin;
        // Positions at or past the last one pin the thumb to the end, and those below the minimum
        // to the start. The product is formed in 64 bits.
        g.offset = from_min >= span ? g.rest : static_cast<int>(g.rest * std::max(0LL, from_min) / span);
    }
    g.offset = std::clamp(g.offset, 0, std::max(0, g.rest));
    return g;
}

// Ranges are half open and meet without gaps. In Measure's example they are 0-16, 16-92, 92-108,
// 108-184 and 184-200.
void CSkinScrollBar::PartRange(int part, int* start, int* end) const {
    const Geometry g = Measure();
    const int length = m_nLength;
    const int thumb_start = g.arrow + g.offset;
    const int thumb_end = thumb_start + g.thumb;
    switch (part) {
        case kArrow1:
            *start = 0, *end = g.arrow;
            break;
        case kPageUp:
            *start = g.arrow, *end = thumb_start;
            break;
        case kThumb:
            *start = thumb_start, *end = thumb_end;
            break;
        // The maximum keeps the range from turning negative. With an odd length and no track, the
        // middle pixel falls here: a length of 21 gives arrows 0-10 and 11-21 and leaves 10-11.
        case kPageDown:
            *start = thumb_end, *end = std::max(thumb_end, length - g.arrow);
            break;
        case kArrow2:
            *start = length - g.arrow, *end = length;
            break;
        default:
            *start = *end = 0;
            break;
    }
}

// Looks only at the coordinate along the bar, so a point beside it still hits a part. Empty parts
// cannot be hit, because their start equals their end.
int CSkinScrollBar::HitTest(CPoint point) const {
    const int a = Along(point);
    if (a < 0) return kNone;
    for (int part : {kArrow1, kPageUp, kThumb, kPageDown, kArrow2}) {
        int start = 0, end = 0;
        PartRange(part, &start, &end);
        if (a >= start && a < end) return part;
    }
    return kNone;
}

// Only asks the parent to scroll; nPos changes when the parent answers with SBM_SETSCROLLINFO. The
// message has 16 bits for the position, so 70000 arrives as 4464, and a parent with a longer range
// has to read nTrackPos through SBM_GETSCROLLINFO.
void CSkinScrollBar::Notify(UINT code, int pos) {
    CWnd* parent = GetParent();
    if (parent == nullptr || !parent->IsWindow()) return;
    parent->SendMessage(IsVertical() ? pal::WM_VSCROLL : pal::WM_HSCROLL,
                        pal::MAKEWPARAM(static_cast<int>(code), pos & 0xFFFF), static_cast<LPARAM>(m_hWnd));
}

void CSkinScrollBar::DrawPart(pal::CDC* dc, pal::CDC* skin, int part, int row) {
    int start = 0, end = 0;
    PartRange(part, &start, &end);
    if (end <= start) return;
    const Geometry g = Measure();
    // Only the picture changes: start and end stay the thumb's, so its place is filled with track.
    if (part == kThumb && !g.thumb_drawn) {
        // The whole range is in view: the thumb's place shows the track.
        part = kPageUp;
    }
    const int c = m_nCell;
    const bool vertical = IsVertical();
    const int shift = vertical ? 0 : 4;
    // Within each group of four the columns are first arrow, second arrow, thumb and track. A
    // horizontal thumb is column 6, at x = 96 with cells of 16.
    const int column = (part == kArrow1 ? 0 : part == kArrow2 ? 1 : part == kThumb ? 2 : 3) + shift;
    const int sx = column * c, sy = row * c;
    // Copies a piece of the cell (from `from`, `n` long along the bar) to `at` along the bar.
    auto copy = [&](int at, int from, int n) {
        if (vertical)
            dc->BitBlt(0, at, c, n, skin, sx, sy + from, pal::SRCCOPY);
        else
            dc->BitBlt(at, 0, n, c, skin, sx + from, sy, pal::SRCCOPY);
    };
    // Repeats a piece of the cell and cuts the last copy short so that it does not run into the
    // next part: 40 pixels with cells of 16 become 16, 16 and 8.
    auto tile = [&](int from_cell, int cell_n, int a, int b) {
        for (int at = a; at < b; at += cell_n)
            copy(at, from_cell, std::min(cell_n, b - at));
    };
    const int n = end - start;
    if (part == kArrow1 || part == kArrow2) {
        // A full-size arrow is copied pixel for pixel; one shortened by a small bar is squeezed so
        // that its whole picture still shows.
        if (n == c) {
            copy(start, 0, c);
        } else if (vertical) {
            dc->StretchBlt(0, start, c, n, skin, sx, sy, c, c, pal::SRCCOPY);
        } else {
            dc->StretchBlt(start, 0, n, c, skin, sx, sy, c, c, pal::SRCCOPY);
        }
    } else if (part == kThumb) {
        // The ends are copied once and only the middle repeats, so the thumb's edges keep their
        // shape at any length. With cells of 16, a thumb of 30 is 3, then 10, 10 and 4, then 3.
        copy(start, 0, kCapLength);
        tile(kCapLength, c - 2 * kCapLength, start + kCapLength, end - kCapLength);
        copy(end - kCapLength, c - kCapLength, kCapLength);
    } else {
        tile(0, c, start, end);
    }
}

void CSkinScrollBar::Paint(pal::CDC* dc) {
    if (m_hSkin == nullptr) return;
    pal::CDC mem;
    if (!mem.CreateCompatibleDC(dc)) return;
    pal::CBitmap* old = mem.SelectObject(pal::CBitmap::FromHandle(m_hSkin));
    for (int part : {kPageUp, kPageDown, kArrow1, kArrow2, kThumb}) {
        // Pressed wins over hot. A held arrow looks pressed only while the pointer is on it, hot
        // shows only when nothing is held, and the page areas always look at rest.
        int state = 0;
        if (part == kThumb && m_bDragging)
            state = 2;
        else if (part == m_nPressed && part != kPageUp && part != kPageDown && !m_bPaused)
            state = 2;
        else if (part == m_nHot && m_nPressed == kNone &&
                 (part == kThumb || part == kArrow1 || part == kArrow2))
            state = 1;
        DrawPart(dc, &mem, part, SkinRow(state));
    }
    // The skin has to leave the memory DC before that DC goes, since a bitmap still selected
    // cannot be deleted later.
    mem.SelectObject(old);
}

void CSkinScrollBar::ButtonDown(CPoint point) {
    // Capture brings the moves and the release here even when the pointer has left the bar.
    SetCapture();
    const int hit = HitTest(point);
    if (hit == kThumb) {
        m_bDragging = true;
        m_ptDrag = point;
        // m_nDragPos stays fixed as the starting point of the drag, while nTrackPos moves with the
        // mouse.
        m_nDragPos = m_si.nTrackPos = m_si.nPos;
    } else if (hit != kNone) {
        m_nPressed = hit;
        m_bRepeatStarted = false;
        m_bPaused = false;
        // The part's number is sent as the scroll code, so the part values have to equal the SB_
        // codes for line and page steps. This first step comes at once, before any timer.
        Notify(static_cast<UINT>(hit));
        SetTimer(kFirstDelayTimerId, 500);
    } else {
        ReleaseCapture();
    }
    Invalidate(pal::FALSE);
}

void CSkinScrollBar::MouseMove(CPoint point) {
    // Leave tracking is used up by each WM_MOUSELEAVE, so it is requested again on the next move.
    if (!m_bLeaveTracking) {
        pal::TRACKMOUSEEVENT tme;
        tme.dwFlags = pal::TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        m_bLeaveTracking = pal::TrackMouseEvent(&tme) != pal::FALSE;
    }
    if (m_bDragging) {
        const Geometry g = Measure();
        const long long span = static_cast<long long>(m_si.nMax) - m_si.nMin - m_si.nPage + 1;
        // Measured from where the drag began, not from the last move, so rounding does not add up.
        // With a span of 90 and a rest of 152, a move of 38 pixels is 90 * 38 / 152 = 22
        // positions.
        const int d = Along(point) - Along(m_ptDrag);
        long long next = m_nDragPos;
        if (g.rest != 0) next += span * d / g.rest;
        next = std::clamp<long long>(next, m_si.nMin, Highest());
        // Moves within one position send nothing. The new value is stored before the parent is
        // told, so a parent that asks for nTrackPos gets it.
        if (next != m_si.nTrackPos) {
            m_si.nTrackPos = static_cast<int>(next);
            Invalidate(pal::FALSE);
            Notify(pal::SB_THUMBTRACK, m_si.nTrackPos);
        }
        return;
    }
    if (m_nPressed != kNone) {
        int start = 0, end = 0;
        PartRange(m_nPressed, &start, &end);
        CRect rc;
        GetClientRect(&rc);
        // The client rectangle is tested as well, because the range says nothing about the
        // direction across the bar.
        const bool inside = rc.PtInRect(point) && Along(point) >= start && Along(point) < end;
        // The two are equal only when the flag is out of date, so the bar repaints just on
        // crossing the edge. The timer keeps running meanwhile and OnRepeat skips its ticks.
        if (m_bPaused == inside) {
            m_bPaused = !inside;
            Invalidate(pal::FALSE);
        }
        return;
    }
    const int hot = HitTest(point);
    if (hot != m_nHot) {
        m_nHot = hot;
        Invalidate(pal::FALSE);
    }
}

void CSkinScrollBar::ButtonUp(CPoint point) {
    if (GetCapture() == this) ReleaseCapture();
    if (m_bDragging) {
        // Every drag ends with the position it reached and the thumb back at the bar's position,
        // at the end of the range as anywhere else.
        m_bDragging = false;
        // Sent before nTrackPos is cleared, so the parent can still read the full position. If the
        // parent does not take it over, the thumb goes back to nPos.
        Notify(pal::SB_THUMBPOSITION, m_si.nTrackPos);
        m_si.nTrackPos = -1;
        m_nHot = HitTest(point) == kThumb ? kThumb : kNone;
        Invalidate(pal::FALSE);
        return;
    }
    if (m_nPressed != kNone) {
        // Just one of the two timers runs at a time, and m_bRepeatStarted tells which.
        KillTimer(m_bRepeatStarted ? kRepeatTimerId : kFirstDelayTimerId);
        m_nPressed = kNone;
        m_bPaused = false;
        Invalidate(pal::FALSE);
    }
}

void CSkinScrollBar::OnRepeat() {
    if (m_bPaused) return;
    switch (m_nPressed) {
        case kArrow1:
            // At the start of the range there is nothing left to ask for, so the repeat ends even
            // though the button is still down.
            if (m_si.nPos == m_si.nMin)
                KillTimer(kRepeatTimerId);
            else
                Notify(pal::SB_LINEUP);
            break;
        case kArrow2:
            if (m_si.nPos == m_si.nMax)
                KillTimer(kRepeatTimerId);
            else
                Notify(pal::SB_LINEDOWN);
            break;
        case kPageUp:
        case kPageDown: {
            // A timer tick carries no point, so the cursor is asked for. Paging ends once the
            // thumb has come under it; otherwise the bar would page past the place held.
            pal::POINT cursor{};
            pal::GetCursorPos(&cursor);
            ScreenToClient(&cursor);
            if (HitTest(cursor) == kThumb)
                KillTimer(kRepeatTimerId);
            else
                Notify(static_cast<UINT>(m_nPressed));
            break;
        }
        default:
            KillTimer(kRepeatTimerId);
            break;
    }
}

LRESULT CSkinScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const CPoint point(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
    switch (message) {
        case pal::WM_CREATE: {
            const LRESULT r = pal::CScrollBar::WindowProc(message, wParam, lParam);
            // The base has to succeed first, as -1 means that no window comes about. The skin
            // loaded here is the bar's own until UseSkin replaces it.
            if (r != -1) Adopt(LoadSkin(), true);
            return r;
        }
        case pal::WM_SIZE:
            // WM_SIZE packs the width into the low word and the height into the high one. This
            // length is the base of every layout and hit test.
            m_nLength = IsVertical() ? pal::HIWORD(static_cast<pal::DWORD>(lParam))
                                     : pal::LOWORD(static_cast<pal::DWORD>(lParam));
            return pal::CScrollBar::WindowProc(message, wParam, lParam);
        case pal::WM_PAINT: {
            pal::CPaintDC dc(this);
            Paint(&dc);
            return 0;
        }
        case pal::WM_ERASEBKGND:
            // Claims the background as erased, so that no blank fill flickers before the parts are
            // painted.
            return 1;
        case pal::WM_LBUTTONDOWN:
            ButtonDown(point);
            return 0;
        case pal::WM_LBUTTONDBLCLK:
            // The second press of a double click starts neither a step nor a drag.
            return 1;
        case pal::WM_MOUSEMOVE:
            MouseMove(point);
            return 0;
        case pal::WM_LBUTTONUP:
            ButtonUp(point);
            return 0;
        case pal::WM_MOUSELEAVE:
            m_bLeaveTracking = false;
            if (m_nHot != kNone) {
                m_nHot = kNone;
                Invalidate(pal::FALSE);
            }
            return 0;
        case pal::WM_TIMER:
            if (wParam == kFirstDelayTimerId) {
                // Hands over from the delay of 500 ms to ticks of 100 ms. This tick does not
                // scroll, so a held arrow steps at once, then after about 600 ms, then every 100
                // ms.
                m_bRepeatStarted = true;
                KillTimer(kFirstDelayTimerId);
                SetTimer(kRepeatTimerId, 100);
            } else if (wParam == kRepeatTimerId) {
                OnRepeat();
            }
            return 0;
        case pal::SBM_SETSCROLLINFO: {
            auto* info = reinterpret_cast<const pal::SCROLLINFO*>(lParam);
            if (info == nullptr) return 0;
            // Fields not named in the mask keep their values. Nothing is clamped on the way in;
            // Measure and Highest deal with odd ranges when they are used.
            if (info->fMask & pal::SIF_RANGE) m_si.nMin = info->nMin, m_si.nMax = info->nMax;
            if (info->fMask & pal::SIF_PAGE) m_si.nPage = info->nPage;
            if (info->fMask & pal::SIF_POS) m_si.nPos = info->nPos;
            if (wParam != 0) Invalidate(pal::FALSE);
            return 1;
        }
        case pal::SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<pal::SCROLLINFO*>(lParam);
            if (info == nullptr) return 0;
            if (info->fMask & pal::SIF_RANGE) info->nMin = m_si.nMin, info->nMax = m_si.nMax;
            if (info->fMask & pal::SIF_PAGE) info->nPage = m_si.nPage;
            if (info->fMask & pal::SIF_POS) info->nPos = m_si.nPos;
            // Gives -1 when no drag is going on.
            if (info->fMask & pal::SIF_TRACKPOS) info->nTrackPos = m_si.nTrackPos;
            return 1;
        }
        case pal::WM_DESTROY:
            // Stops both timers whichever is running, and drops the drag and the held part so that
            // a window created later starts at rest.
            KillTimer(kRepeatTimerId);
            KillTimer(kFirstDelayTimerId);
            m_bDragging = false;
            m_nPressed = kNone;
            return pal::CScrollBar::WindowProc(message, wParam, lParam);
        default:
            return pal::CScrollBar::WindowProc(message, wParam, lParam);
    }
}

// --- the frame ---

// Frames by their target window. The target's user-data slot is left alone: the target is any
// window of the caller's, which may keep its own value there.
std::map<pal::HWND, CSkinScrollWnd*>& CSkinScrollWnd::Frames() {
    // Built on first use, so it is ready whenever the first frame attaches.
    static std::map<pal::HWND, CSkinScrollWnd*> frames;
    return frames;
}

CSkinScrollWnd* CSkinScrollWnd::FromTarget(pal::HWND target) {
    // Uses find, because the index operator would add an empty entry for every window asked about.
    auto it = Frames().find(target);
    return it != Frames().end() ? it->second : nullptr;
}

CSkinScrollWnd::CSkinScrollWnd() = default;

CSkinScrollWnd::~CSkinScrollWnd() {
    // DestroyWindow below leads to PostNcDestroy, which would otherwise delete the object a second
    // time.
    m_bDeleteOnNcDestroy = false;  // being deleted already
    // A target still inside goes back to its parent: deleting the frame does not end the window
    // it was put around.
    if (m_pTarget != nullptr) Detach();
    if (IsWindow()) DestroyWindow();
    // The bars borrow the frame's skin, so their windows go before the bitmap is deleted.
    m_sbHorz.DestroyWindow();
    m_sbVert.DestroyWindow();
    if (m_hSkin != nullptr) pal::DeleteObject(m_hSkin);
}

// The frame keeps the flag too, as it paints the corner between the bars itself.
void CSkinScrollWnd::SetLightSkin(int light) {
    m_bLightSkin = light;
    m_sbHorz.SetLightSkin(light);
    m_sbVert.SetLightSkin(light);
}

bool CSkinScrollWnd::Attach(pal::CWnd* target) {
    // A frame serves one target at a time; a second call is refused until the first target has
    // left.
    if (target == nullptr || !target->IsWindow() || m_pTarget != nullptr) return false;
    pal::CWnd* parent = target->GetParent();
    // Owned by the frame from here on. If a later step fails, the frame's destructor deletes it.
    m_hSkin = LoadSkin();
    m_nCell = CellOf(m_hSkin);
    CRect frame;
    target->GetWindowRect(&frame);
    if (parent != nullptr) parent->ScreenToClient(&frame);
    CRect inner(0, 0, frame.Width(), frame.Height());
    // The frame takes over the target's control id, so a parent looking up that id finds the frame
    // in its place.
    const UINT id = static_cast<UINT>(target->GetDlgCtrlID());
    const pal::DWORD target_style = target->GetStyle();
    const pal::DWORD target_ex = target->GetExStyle();
    pal::DWORD style = pal::WS_CHILD | 0x0100 | (target->IsWindowVisible() ? pal::WS_VISIBLE : 0);
    pal::DWORD ex = (target_ex & pal::WS_EX_TOOLWINDOW) ? (pal::WS_EX_TOOLWINDOW | pal::WS_EX_TOPMOST) : 0;
    // The border moves from the target to the frame, so it encloses the skin bars too. The target
    // shrinks by both sides: with borders of 1, a width of 200 becomes 198.
    if (target_style & pal::WS_BORDER) {
        style |= pal::WS_BORDER;
        target->ModifyStyle(pal::WS_BORDER, 0, pal::SWP_FRAMECHANGED);
        inner.right -= 2 * pal::GetSystemMetrics(pal::SM_CXBORDER);
        inner.bottom -= 2 * pal::GetSystemMetrics(pal::SM_CXBORDER);
    }
    if (target_ex & pal::WS_EX_CLIENTEDGE) {
        ex |= pal::WS_EX_CLIENTEDGE;
        target->ModifyStyleEx(pal::WS_EX_CLIENTEDGE, 0, pal::SWP_FRAMECHANGED);
        inner.right -= 2 * pal::GetSystemMetrics(pal::SM_CXEDGE);
        inner.bottom -= 2 * pal::GetSystemMetrics(pal::SM_CXEDGE);
    }
    if (!CreateEx(ex, pal::AfxRegisterWndClass(0), "SkinScrollBarFrame", style, frame, parent, id))
        return false;
    // Remembered in the parent's coordinates, so that Detach can put the target back there.
    m_rcFrame = frame;
    // This window clips the target. Layout sizes it to the area left free by the bars.
    m_wndLimit.CreateEx(0, nullptr, "LIMIT", pal::WS_CHILD | pal::WS_VISIBLE, CRect(), this, 200);
    // Created without size and hidden; Layout places and shows the bars once it is known which are
    // needed.
    m_sbHorz.Create(pal::WS_CHILD, CRect(), this, 100);
    m_sbVert.Create(pal::WS_CHILD | pal::SBS_VERT, CRect(), this, 101);
    // Has to follow Create, whose WM_CREATE gives each bar a skin of its own; that one is deleted
    // here in favour of the shared one.
    m_sbHorz.UseSkin(m_hSkin);
    m_sbVert.UseSkin(m_hSkin);
    SetLightSkin(m_bLightSkin);

    m_pTarget = target;
    m_hTarget = target->m_hWnd;
    target->SetParent(&m_wndLimit);
    Frames()[m_hTarget] = this;
    // The frame's address serves as the subclass id, and removal has to pass the same value. The
    // handler holds `this`, so it must be removed before the frame is gone.
    target->SetWindowSubclass(reinterpret_cast<pal::UINT_PTR>(this),
                              [this](UINT m, WPARAM w, LPARAM l, const pal::CWnd::SubclassNext& next) {
                                  return TargetProc(m, w, l, next);
                              });
    // The frame-changed flag makes the target recalculate its client area, which runs through
    // TargetProc and posts the first layout.
    target->SetWindowPos(nullptr, inner.left, inner.top, inner.Width(), inner.Height(),
                         pal::SWP_NOZORDER | pal::SWP_NOACTIVATE | pal::SWP_FRAMECHANGED);
    // Catches scroll changes the target makes without a message that the frame reacts to.
    SetTimer(kTimerSync, 500);
    return true;
}

void CSkinScrollWnd::Detach() {
    pal::CWnd* target = m_pTarget;
    // Cleared first, so that messages caused by the steps below find no target to lay out or sync.
    m_pTarget = nullptr;
    Frames().erase(m_hTarget);
    // The handle must still lead to the same object; otherwise the target is not touched.
    if (target != nullptr && pal::CWnd::FromHandle(m_hTarget) == target) {
        target->RemoveWindowSubclass(reinterpret_cast<pal::UINT_PTR>(this));
        // Without a frame window there is no parent to return to, and the target is left with
        // none.
        pal::CWnd* parent = IsWindow() ? GetParent() : nullptr;
        target->SetParent(parent);
        target->SetWindowPos(nullptr, m_rcFrame.left, m_rcFrame.top, m_rcFrame.Width(), m_rcFrame.Height(),
                             pal::SWP_NOZORDER | pal::SWP_NOACTIVATE | pal::SWP_FRAMECHANGED);
    }
    m_hTarget = 0;
    if (IsWindow()) KillTimer(kTimerSync);
}

// The frame made by zelGetISkinScrollWnd ends with its target. It is freed once its own window
// has gone (PostNcDestroy), never inside the target's end: that end may come from above, in the
// walk that is ending the frame's windows (its screen closing, or the frame's window destroyed),
// which still reaches the frame and its bars; and a handler of the frame's may be on the stack
// (a scroll relayed to the target), in which case the frame's window goes when it returns.
void CSkinScrollWnd::EndWithTarget() {
    if (m_bEnding) {
        // Ending from above: the target ends where it is, with the frame's windows.
        m_pTarget->RemoveWindowSubclass(reinterpret_cast<pal::UINT_PTR>(this));
        // No SetParent in this branch: moving the target would change the windows being walked.
        Frames().erase(m_hTarget);
        m_pTarget = nullptr;
        m_hTarget = 0;
    } else {
        Detach();
    }
    if (!IsWindow()) {
        delete this;  // NOLINT: no window of the frame's is left to walk
        return;
    }
    // Set before the call, because PostNcDestroy can run inside DestroyWindow.
    m_bDeleteOnNcDestroy = true;
    DestroyWindow();
}

void CSkinScrollWnd::PostNcDestroy() {
    m_bEnding = false;
    // Has to stay the last statement, as no member may be touched after it.
    if (m_bDeleteOnNcDestroy) delete this;  // NOLINT: the frame's window is gone, and its target
}

LRESULT CSkinScrollWnd::TargetProc(UINT message, WPARAM wParam, LPARAM lParam,
                                   const pal::CWnd::SubclassNext& next) {
    // The end of the target is handled before its own procedure runs; other messages go to the
    // target first and its result is passed on.
    if (message == pal::WM_DESTROY) {
        if (!m_bKeepOnDestroy) {
            EndWithTarget();
        } else {
            // The caller keeps and deletes the frame; the dying target leaves it.
            m_pTarget->RemoveWindowSubclass(reinterpret_cast<pal::UINT_PTR>(this));
            Frames().erase(m_hTarget);
            m_pTarget = nullptr;
            m_hTarget = 0;
        }
        // EndWithTarget may have deleted the frame, so only the arguments may be used from here
        // on.
        return next(message, wParam, lParam);
    }
    const LRESULT result = next(message, wParam, lParam);
    // Only with a nonzero wParam does lParam point to the parameter block whose first rectangle is
    // now the client area.
    if (message == pal::WM_NCCALCSIZE && wParam != 0 && m_pTarget != nullptr) {
        // The target's own bars are hidden: their room goes back to its client area, and the
        // frame shows its skin bars beside the target instead.
        auto* params = reinterpret_cast<pal::NCCALCSIZE_PARAMS*>(lParam);
        const pal::DWORD style = m_pTarget->GetStyle();
        if (style & pal::WS_VSCROLL) params->rgrc[0].right += pal::GetSystemMetrics(pal::SM_CXVSCROLL);
        if (style & pal::WS_HSCROLL) params->rgrc[0].bottom += pal::GetSystemMetrics(pal::SM_CYHSCROLL);
        // Layout resizes the target with this flag set. Without the return here, that resize would
        // post another layout, and so on without end.
        if (m_bRelaying) return result;
        const bool left = (m_pTarget->GetExStyle() & pal::WS_EX_LEFTSCROLLBAR) != 0;
        m_bVertShown = (style & pal::WS_VSCROLL) != 0;
        m_bHorzShown = (style & pal::WS_HSCROLL) != 0;
        m_bLeft = left;
        // 0 means no corner, 1 one at the bottom left and 2 one at the bottom right. It exists
        // only when both bars show.
        m_nCorner = m_bVertShown && m_bHorzShown ? (left ? 1 : 2) : 0;
        // Posted, not sent, because the layout resizes the target, which is still in the middle of
        // working out its size here.
        PostMessage(zelcontrol::WM_SKINSCROLL_LAYOUT, style & pal::WS_VSCROLL,
                    m_pTarget->GetExStyle() & pal::WS_EX_LEFTSCROLLBAR);
        return result;
    }
    if (m_bRelaying || m_pTarget == nullptr) return result;
    // A background erase suggests that the content has changed, so the bars are brought up to date
    // right away instead of at the next timer tick.
    if (message == pal::WM_ERASEBKGND) {
        if (m_pTarget->GetStyle() & pal::WS_VSCROLL) Sync(m_sbVert, pal::SB_VERT, true);
        if (m_pTarget->GetStyle() & pal::WS_HSCROLL) Sync(m_sbHorz, pal::SB_HORZ, true);
    }
    return result;
}

// Copies one way, from the target's hidden bar to the skin bar, and only when a value differs, so
// that the timer does not cause steady repainting.
void CSkinScrollWnd::Sync(CSkinScrollBar& bar, int which, bool enable) {
    if (m_pTarget == nullptr || !bar.IsWindow()) return;
    pal::SCROLLINFO si;
    if (!m_pTarget->GetScrollInfo(which, &si, pal::SIF_ALL)) return;
    pal::SCROLLINFO mine;
    mine.fMask = pal::SIF_ALL;
    bar.SendMessage(pal::SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&mine));
    if (mine.nMin != si.nMin || mine.nMax != si.nMax || mine.nPage != si.nPage || mine.nPos != si.nPos) {
        si.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS;
        bar.SendMessage(pal::SBM_SETSCROLLINFO, pal::TRUE, reinterpret_cast<LPARAM>(&si));
    }
    // A bar with nothing to scroll is disabled: for a maximum of 99, a page of 100 disables it and
    // a page of 99 does not.
    if (enable) bar.EnableWindow(static_cast<UINT>(si.nMax) >= si.nPage ? pal::TRUE : pal::FALSE);
}

// With a client area of 300 x 200, cells of 16 and both bars, the target gets 284 x 184, the
// vertical bar x 284-300 and the horizontal one y 184-200. The square of 16 left over is the
// corner.
void CSkinScrollWnd::Layout() {
    if (m_pTarget == nullptr) return;
    const int c = m_nCell;
    CRect client;
    GetClientRect(&client);
    CRect clip = client;
    if (m_bHorzShown) clip.bottom -= c;
    if (m_bVertShown && !m_bLeft) clip.right -= c;
    if (m_bVertShown && m_bLeft) clip.left += c;
    // In a frame smaller than its bars the area becomes empty instead of negative.
    clip.right = std::max(clip.right, clip.left);
    clip.bottom = std::max(clip.bottom, clip.top);
    // Saved and put back, not simply cleared, because a layout can run inside a relayed scroll
    // that still needs the flag.
    const bool relaying = m_bRelaying;
    m_bRelaying = true;
    m_wndLimit.MoveWindow(&clip, pal::TRUE);
    m_pTarget->SetWindowPos(nullptr, 0, 0, clip.Width(), clip.Height(),
                            pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
    m_bRelaying = relaying;
    if (m_bVertShown) {
        const CRect rc = m_bLeft ? CRect(clip.left - c, clip.top, clip.left, clip.bottom)
                                 : CRect(clip.right, clip.top, clip.right + c, clip.bottom);
        m_sbVert.MoveWindow(&rc, pal::TRUE);
        m_sbVert.ShowWindow(pal::SW_SHOWNA);
    } else {
        m_sbVert.ShowWindow(pal::SW_HIDE);
    }
    if (m_bHorzShown) {
        const CRect rc(clip.left, clip.bottom, clip.right, clip.bottom + c);
        m_sbHorz.MoveWindow(&rc, pal::TRUE);
        m_sbHorz.ShowWindow(pal::SW_SHOWNA);
    } else {
        m_sbHorz.ShowWindow(pal::SW_HIDE);
    }
    // The corner belongs to no child window and is painted by the frame, so the frame has to be
    // redrawn.
    Invalidate(pal::FALSE);
}

LRESULT CSkinScrollWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_DESTROY:
            // The children's end follows: a target still inside ends with them (EndWithTarget).
            m_bEnding = true;
            KillTimer(kTimerSync);
            break;
        case pal::WM_SIZE:
            // A size of 0 by 0 gives nothing to lay out.
            if (lParam != 0) Layout();
            return 0;
        case zelcontrol::WM_SKINSCROLL_LAYOUT:
            // Read again from the target, because it may have changed its bars or gone since the
            // message was posted.
            m_bVertShown = m_pTarget != nullptr && (m_pTarget->GetStyle() & pal::WS_VSCROLL) != 0;
            m_bHorzShown = m_pTarget != nullptr && (m_pTarget->GetStyle() & pal::WS_HSCROLL) != 0;
            // The two parameters carry the vertical bar's style and the left-side style, so a
            // left-hand bar needs both.
            m_bLeft = wParam != 0 && lParam != 0;
            m_nCorner = m_bVertShown && m_bHorzShown ? (m_bLeft ? 1 : 2) : 0;
            Layout();
            if (m_bVertShown) Sync(m_sbVert, pal::SB_VERT, true);
            if (m_bHorzShown) Sync(m_sbHorz, pal::SB_HORZ, true);
            return 0;
        case pal::WM_VSCROLL:
        case pal::WM_HSCROLL: {
            CSkinScrollBar& bar = message == pal::WM_VSCROLL ? m_sbVert : m_sbHorz;
            // Only the frame's own bar is relayed; a scroll message from another sender goes to
            // the base.
            if (static_cast<pal::HWND>(lParam) != bar.m_hWnd || m_pTarget == nullptr) break;
            // While the target scrolls, TargetProc leaves the bars alone. A zero lParam makes the
            // request look like one from the target's own bar.
            m_bRelaying = true;
            m_pTarget->SendMessage(message, wParam, 0);
            m_bRelaying = false;
            // While the thumb is being dragged it is placed by nTrackPos, so the target's position
            // is taken over only for the other requests.
            if ((wParam & 0xFFFF) != pal::SB_THUMBTRACK)
                Sync(bar, message == pal::WM_VSCROLL ? pal::SB_VERT : pal::SB_HORZ, false);
            return 0;
        }
        case pal::WM_TIMER:
            if (wParam == kTimerSync) {
                // A hidden bar needs no values, and one being dragged is left to the mouse.
                if (m_sbVert.IsWindowVisible() && !m_sbVert.IsDragging()) Sync(m_sbVert, pal::SB_VERT, false);
                if (m_sbHorz.IsWindowVisible() && !m_sbHorz.IsDragging()) Sync(m_sbHorz, pal::SB_HORZ, false);
                return 0;
            }
            break;
        case pal::WM_PAINT: {
            // Made before the early returns, since it marks the window as painted; without it
            // WM_PAINT would keep coming.
            pal::CPaintDC dc(this);
            if (m_nCorner == 0 || m_hSkin == nullptr) return 0;
            CRect client;
            GetClientRect(&client);
            const int c = m_nCell;
            const bool dark = DarkSkin(m_bLightSkin);
            // The corner pictures stand in the ninth column: rows 0 and 1 are dark for right and
            // left, rows 3 and 4 the same in light.
            const int row = m_nCorner == 1 ? (dark ? 1 : 4) : (dark ? 0 : 3);
            const int x = m_nCorner == 1 ? client.left : client.right - c;
            pal::CDC mem;
            if (!mem.CreateCompatibleDC(&dc)) return 0;
            pal::CBitmap* old = mem.SelectObject(pal::CBitmap::FromHandle(m_hSkin));
            dc.BitBlt(x, client.bottom - c, c, c, &mem, 8 * c, row * c, pal::SRCCOPY);
            mem.SelectObject(old);
            return 0;
        }
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

// --- exports ---

QB_EXPORT_C zelcontrol::ISkinScroll* zelGetISkinScroll() {
    // Gives an object without a window, which the caller has to create, or null when memory runs
    // out.
    return new (std::nothrow) CSkinScrollBar;
}

QB_EXPORT_C zelcontrol::ISkinScrollWnd* zelGetISkinScrollWnd(pal::CWnd* target) {
    auto* frame = new (std::nothrow) CSkinScrollWnd;
    if (frame == nullptr) return nullptr;
    // Attach also refuses a null target. The unused frame is deleted, which frees its skin, and
    // the caller gets null.
    if (!frame->Attach(target)) {
        delete frame;
        return nullptr;
    }
    return frame;
}
