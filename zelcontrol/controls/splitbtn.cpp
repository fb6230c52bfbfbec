// The split button: a skinned push button with a drop-down strip and a menu of its own.

#include "splitbtn.h"

#include "pal/message.h"
#include "zelManage/preference.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"

// Implements a push button split into a main face and a drop-down strip at its right, or a
// whole-button menu mode. DropRect is the shared geometry: hit tests, hover tracking and painting
// take the boundary from it. Mouse messages in WindowProc set the hot and pressed flags, which
// DrawItem and DrawFace turn into drawing states. The click itself comes back through
// OnChildNotify to OnSplitClicked, which uses the flags left by the press and the last hover to
// choose between a main click and the menu. Events go to the parent through Notify.
template <>
zelcore::IZelUnknown* zelcontrol::NewControl<CSplitButtonEx>() {
    return static_cast<zelcontrol::IZelUnknownImpl<CButtonEx>*>(new CSplitButtonEx);
}
ZELCONTROL_DEFINE_CREATOR(zelCreateSplitButton, 519, zelcontrol::ISplitButtonEx)

using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {
constexpr int kDropWidth = 13;
}

CSplitButtonEx::~CSplitButtonEx() {
    // Destroying the window here, while the object is still a CSplitButtonEx, lets messages sent
    // during destruction reach this class's handlers with its members alive.
    if (IsWindow()) DestroyWindow();
}

pal::HRESULT CSplitButtonEx::QueryInterface(int id, void** out) {
    if (id == zelcontrol::IID_Main) {
        if (out == nullptr) return pal::E_FAIL;
        *out = static_cast<zelcontrol::ISplitButtonEx*>(this);
        return pal::S_OK;
    }
    return CButtonEx::QueryInterface(id, out);
}

int CSplitButtonEx::RemoveAllMenuItems() {
    // With one-shot set the reset deletes every record.
    m_menu.SetOneShot(1);
    return m_menu.ResetTarget();
}

// Changes how clicks are routed as well as the look: with the mode on, DropRect is empty and
// OnSplitClicked takes the menu path for every click.
void CSplitButtonEx::SetMenuButton(int on) {
    m_bMenuButton = on;
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CSplitButtonEx::SetText(const char* text) {
    if (IsWindow()) SetWindowText(text);
}

int CSplitButtonEx::GetText(std::string* text) {
    if (IsWindow() && text != nullptr) *text = GetWindowText();
    return 0;
}

void CSplitButtonEx::SetSplitLook(int look) {
    m_nSplitLook = look;
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CSplitButtonEx::SetColorSet(int colorset) {
    // The menu takes no colour set of its own: its look always comes from colour set 0.
    m_nSplitColorSet = colorset;
    if (IsWindow()) Invalidate(pal::TRUE);
}

// Client coordinates. A 100 pixel wide button gives a strip from 87 to 100, and one narrower than
// 13 is all strip.
RECT CSplitButtonEx::DropRect() const {
    RECT rc;
    GetClientRect(&rc);
    // No point can hit this rectangle, since its top and bottom are equal, but left stays
    // meaningful: painting uses left + 1 as the main part's right edge, so width 100 gives 99 + 1
    // = 100, the full width.
    if (m_bMenuButton) return RECT{rc.right - 1, 0, 0, 0};
    RECT drop{rc.right - kDropWidth, 0, rc.right, rc.bottom};
    if (rc.right < kDropWidth) drop.left = 0;
    return drop;
}

LRESULT CSplitButtonEx::Notify(int code, LPARAM lParam) {
    return SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), lParam);
}

LRESULT CSplitButtonEx::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

void CSplitButtonEx::ClearHover() {
    if (!m_bHotMain && !m_bHotDrop) return;
    m_bHotMain = m_bHotDrop = 0;
    if (IsWindow()) Invalidate(pal::TRUE);
}

void CSplitButtonEx::TrackSplitHover(LPARAM lParam) {
    pal::POINT p{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)};
    pal::POINT screen = p;
    ClientToScreen(&screen);
    // While the button holds the mouse capture, moves arrive from outside it too, so the window
    // really under the cursor is checked before anything is lit.
    if (pal::CWnd::WindowFromPoint(screen) != this) {
        ClearHover();
        return;
    }
    const RECT drop = DropRect();
    const bool in_drop = p.x >= drop.left && p.x < drop.right && p.y >= drop.top && p.y < drop.bottom;
    bool changed = false;
    if (in_drop && !m_bHotDrop) {
        m_bHotMain = 0;
        m_bHotDrop = 1;
        changed = true;
    } else if (!in_drop && !m_bHotMain) {
        m_bHotDrop = 0;
        m_bHotMain = 1;
        changed = true;
    }
    if (changed) {
        Invalidate(pal::TRUE);
        // A leave request is used up once WM_MOUSELEAVE is delivered, so it is made again when a
        // part becomes hot.
        pal::TRACKMOUSEEVENT tme;
        tme.dwFlags = pal::TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        pal::TrackMouseEvent(&tme);
    }
}

// Returns true only if the menu was shown, even when it was dismissed without a choice; false lets
// the parent handle the click as usual.
bool CSplitButtonEx::OnSplitClicked() {
    SetFocus();
    // Both flags are needed: a press on the strip that is dragged to the main part clears
    // m_bHotDrop and ends as a main click.
    if ((m_bHotDrop && m_bMenuRequested) || m_bMenuButton) {
        // A nonzero answer from the parent cancels the built-in menu.
        if (Notify(zelcontrol::CE_SPLIT_DROPCLICK, static_cast<LPARAM>(m_hWnd)) != 0) return false;
        if (m_menu.GetItemCount() == 0) return false;
        RECT rc;
        GetWindowRect(&rc);
        const int id = m_menu.TrackPopup(rc.left, rc.bottom, this, 0, 0);
        // The lParam here is the chosen item's id, not the window handle as in the click events;
        // ids 0 and -1 are not reported.
        if (id != 0 && id != -1) Notify(zelcontrol::CE_SPLIT_MENUCOMMAND, id);
        return true;
    }
    Notify(zelcontrol::CE_SPLIT_MAINCLICK, static_cast<LPARAM>(m_hWnd));
    m_bMenuRequested = 0;
    return false;
}

pal::BOOL CSplitButtonEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == pal::WM_COMMAND && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        // The parent's own handling of the click is skipped when the menu was shown.
        if (OnSplitClicked()) {
            if (result != nullptr) *result = 0;
            return pal::TRUE;
        }
        return pal::FALSE;
    }
    return CButtonEx::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CSplitButtonEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_REFLECT_COMMAND:
            return 0;  // the click is handled in OnChildNotify
        case pal::WM_LBUTTONDOWN: {
            const RECT drop = DropRect();
            const int x = pal::GET_X_LPARAM(lParam), y = pal::GET_Y_LPARAM(lParam);
            if (x >= drop.left && x < drop.right && y >= drop.top && y < drop.bottom) {
                m_bPressedMain = 0;
                m_bDropPressed = 1;
                // Outlives the button-up, which clears m_bDropPressed, so OnSplitClicked can still
                // tell that the press began on the strip. Only a main click resets it.
                m_bMenuRequested = 1;
                m_bHotDrop = 1;  // the press is where the mouse is
                m_bHotMain = 0;
            } else {
                m_bDropPressed = 0;
                m_bPressedMain = 1;
            }
            break;
        }
        case pal::WM_LBUTTONUP:
            // Cleared before the base class handles the release, so drawing it causes no longer
            // shows a pressed part.
            m_bPressedMain = 0;
            m_bDropPressed = 0;
            break;
        case pal::WM_MOUSEMOVE: {
            // The base class runs first, and its result is kept, so the split hover state is
            // settled last.
            const LRESULT r = CButtonEx::WindowProc(message, wParam, lParam);
            TrackSplitHover(lParam);
            return r;
        }
        case pal::WM_MOUSELEAVE:
        case pal::WM_KILLFOCUS:
        case pal::WM_CANCELMODE: {
            const LRESULT r = CButtonEx::WindowProc(message, wParam, lParam);
            ClearHover();
            return r;
        }
        case pal::WM_ACTIVATE: {
            const LRESULT r = CButtonEx::WindowProc(message, wParam, lParam);
            if (pal::LOWORD(wParam) == pal::WA_INACTIVE) ClearHover();
            return r;
        }
        case pal::WM_ENABLE: {
            const LRESULT r = CButtonEx::WindowProc(message, wParam, lParam);
            if (wParam == 0) ClearHover();
            return r;
        }
        default:
            break;
    }
    return CButtonEx::WindowProc(message, wParam, lParam);
}

void CSplitButtonEx::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    ReloadThemeColors(m_nSplitColorSet);
    UINT state = dis->itemState;
    // Replaces the whole state, so the focus and disabled bits are dropped along with the rest.
    if (GetAlwaysPressed()) state = pal::ODS_SELECTED;
    m_bPressedState = (state & pal::ODS_SELECTED) != 0;
    m_bFocused = (state & pal::ODS_FOCUS) != 0;
    // A press on the strip selects the whole button; this keeps the main face from looking pressed
    // or focused, unless it is set to be always pressed.
    if (m_bDropPressed) {
        if (!GetAlwaysPressed()) m_bPressedState = 0;
        m_bFocused = 0;
    }
    m_bDisabledState = (state & pal::ODS_DISABLED) != 0;
    const int saved = dc->SaveDC();
    dc->SetBkMode(pal::TRANSPARENT);
    RECT item = dis->rcItem;
    DrawFace(dc, &item);
    RECT content = dis->rcItem;
    // Ends the icon and caption where the main face ends, clear of the strip.
    content.right = DropRect().left + 1;
    const std::string caption = GetWindowText();
    if (GetIcon() != 0) DrawImage(dc, !caption.empty(), content, &content, m_bPressedState, m_bDisabledState);
    if (!caption.empty()) DrawButtonText(dc, caption, content, &content, m_bPressedState, m_bDisabledState);
    dc->RestoreDC(saved);
}

int CSplitButtonEx::DrawFace(pal::CDC* dc, RECT* rc) {
    const RECT item = *rc;
    RECT main = item;
    const RECT drop = DropRect();
    // The main face overlaps the strip by one pixel column: at width 100 it ends at 88 while the
    // strip starts at 87. In look 2 it spans the full item and the strip is painted over it.
    if (m_nSplitLook != 2) main.right = drop.left + 1;
    int main_state = 1;
    // The first match wins: disabled, pressed, hot, then focused. A strip press dragged outside
    // the button also gets the focused state.
    if (m_bDisabledState)
        main_state = 8;
    else if ((m_bHotMain && m_bPressedMain) || m_bPressedState)
        main_state = 4;
    else if (m_bHotMain)
        main_state = 2;
    else if (m_bFocused || (m_bDropPressed && !m_bHotDrop))
        main_state = 0x10;
    const pal::COLORREF face = PimColorGetColor(GetBackColor(), 0.0f, 0.0f);
    zeldrawing::IDrawHelper* helper = GetIDrawHelper();
    if (m_nSplitLook == 2) {
        const bool enabled = IsWindowEnabled() != pal::FALSE;
        zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
        painter->FillSolidRect(dc, zelGetColor2(enabled ? 17 : 29, 0), item);
        RECT frame{main.left - 1, main.top - 1, main.right + 1, main.bottom + 1};
        painter->DrawEditFrame(dc, frame, zelGetColor2(enabled ? 22 : 31, 0),
                               enabled ? pal::TRUE : pal::FALSE, pal::FALSE, 0);
    } else if (helper != nullptr) {
        helper->DrawButtonFace(dc, main, face, main_state, 5, m_nSplitColorSet, pal::FALSE);
    }
    if (m_bMenuButton) {
        const int r = main.right, b = main.bottom;
        // Six pixels form a small triangle in the lower right corner, in rows of one, two and
        // three. With r = 100 and b = 30 the top one is at (96, 24) and the bottom row runs from
        // 94 to 96 at y = 26.
        const pal::POINT dots[6] = {{r - 4, b - 6}, {r - 5, b - 5}, {r - 4, b - 5},
                                    {r - 6, b - 4}, {r - 5, b - 4}, {r - 4, b - 4}};
        for (const pal::POINT& p : dots)
            dc->SetPixel(p.x, p.y, 0x323232);
    } else if (helper != nullptr) {
        // The strip looks pressed only while the mouse is over it; dragging off shows it normal
        // again, though m_bDropPressed stays set until the release.
        int drop_state = 1;
        if (m_bDisabledState)
            drop_state = 8;
        else if (m_bHotDrop && m_bDropPressed)
            drop_state = 4;
        else if (m_bHotDrop)
            drop_state = 2;
        helper->DrawDropDownButton(dc, drop, face, drop_state, 15, m_nSplitColorSet);
    }
    return 1;
}
