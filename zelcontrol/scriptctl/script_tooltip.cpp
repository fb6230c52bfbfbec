// The script-bound tooltip.

#include "script_tooltip.h"

#include <iterator>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "propids.h"
#include "proptable.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Runs one control in two forms: Create places it on a screen as a marker, while RelayEvent makes
// a pop-up tip on demand, and m_nMarkerMode tells WM_PAINT which to draw. RelayEvent stores the
// cursor position in m_ptLast; ShowTip measures the text, places the window next to that point and
// starts the timer. The timer calls OnHideCheck, which compares the cursor with m_ptLast and calls
// Hide once it has moved far enough.
constexpr pal::UINT kTipMarkerIcon = 0x90;
// In milliseconds. Only the timer looks at the cursor again, so a shown tip stays at least this
// long unless the script hides or destroys it.
constexpr std::uint32_t kHideCheckMs = 1000;

void TipPutText(buCToolTip* self, const String& text) {
    self->SetText(text.text());
}
String TipGetText(buCToolTip* self) {
    return String(self->GetText());
}
// The script's Create and CreateS make no window: the tip appears through RelayEvent.
int TipCreate(buCToolTip*, pal::HWND, int, int, int, int, pal::UINT) {
    return 0;
}
int TipCreateS(buCToolTip*, pal::HWND, const String&) {
    return 0;
}
void TipRelayEvent(buCToolTip* self) {
    self->RelayEvent();
}
void TipHide(buCToolTip* self) {
    self->Hide();
}
void TipDestroy(buCToolTip* self) {
    // The cast selects the Destroy of the control interface.
    static_cast<IVDPUIC*>(self)->Destroy();
}

}  // namespace

// Font and text colour are fetched once, here. The timer's callback captures this, so the timer
// must not run on after the object.
buCToolTip::buCToolTip()
    : m_hFont(zelGetFont(4)), m_timer([this] { OnHideCheck(); }), m_crText(zelGetColor2(2, 0)) {}

buCToolTip::~buCToolTip() {
    m_timer.Stop();
}

int buCToolTip::Create(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // Set before the window is made, so that its first WM_PAINT already draws the marker. A tip
    // made by RelayEvent leaves it at 0.
    m_nMarkerMode = 1;
    return CreateFramed(parent, flags, kStyleNoTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

void buCToolTip::SetText(std::string text) {
    m_strText = std::move(text);
    // Repaints a visible tip with the new text but does not resize it; the size is worked out
    // again in the next ShowTip.
    Redraw();
}

PropertyTable<buCToolTip> buCToolTip::PropertyRows() {
    using Row = prop::Rows<buCToolTip>;
    static const PropertyRow<buCToolTip> rows[] = {

        Row::Text(
            kText, [](buCToolTip& s) { return s.m_strText; },
            [](buCToolTip& s, std::string_view v) { s.SetText(std::string(v)); }),
    };
    return rows;
}

int buCToolTip::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCToolTip::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    return WriteProperty(PropertyRows(), *this, name, value);
}

void buCToolTip::RelayEvent() {
    // The window is made on the first call and then reused. It starts with no size, since ShowTip
    // sets place and size, and if it cannot be made the call ends without effect.
    if (m_hWnd == 0) {
        // A top-level tool window of its own, above the others.
        if (CreateEx(pal::WS_EX_TOPMOST | pal::WS_EX_TOOLWINDOW, nullptr, "",
                     pal::WS_POPUP | pal::WS_CLIPSIBLINGS, 0, 0, 0, 0, 0, 0) == 0)
            return;
    }
    pal::POINT p{};
    pal::GetCursorPos(&p);
    // A repeated call at the same point does nothing, so it neither restarts the timer nor brings
    // back a tip that was hidden there.
    if (p.x == m_ptLast.x && p.y == m_ptLast.y) return;
    if (pal::WindowFromPoint(p) == 0) return;
    // Stored only once a tip is really to be shown: it is both the anchor for placing the window
    // and the point OnHideCheck measures from.
    m_ptLast = p;
    ShowTip();
}

void buCToolTip::ShowTip() {
    // Stops the running check so the full interval starts afresh at the end, with the new
    // position.
    m_timer.Stop();
    pal::RECT text{0, 0, 0, 0};
    {
        pal::CClientDC dc(this);
        pal::HGDIOBJ old = dc.SelectObject(static_cast<pal::HGDIOBJ>(m_hFont));
        // DT_CALCRECT only grows the rectangle to fit the text and draws nothing. The font must be
        // the one PaintTip uses, or the text would not fit the window.
        dc.DrawText(m_strText, &text, pal::DT_CALCRECT);
        dc.SelectObject(old);
    }
    // Adds 3 pixels left and right and 2 above and below, the same margins PaintTip takes off
    // again. A text of 80 by 14 gives a window of 86 by 18.
    const int width = text.right - text.left + 6;
    const int height = text.bottom - text.top + 4;
    // The virtual screen covers all monitors, so left and top can be negative when a monitor lies
    // left of or above the main one.
    const int left = pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN);
    const int top = pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN);
    const int right = left + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int bottom = top + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    int x = m_ptLast.x;
    int y = m_ptLast.y + 20;
    // Pushes the tip back inside: with a right edge of 1920, a cursor at 1900 and a width of 86, x
    // becomes 1834.
    if (x + width > right) x = right - width;
    if (y + height > bottom) y = bottom - height;
    // Comes after the right and bottom checks, so a tip larger than the screen still shows the
    // beginning of its text.
    if (x < left) x = left;
    if (y < top) y = top;
    // Neither this call nor the next activates the window, so the keyboard focus stays where the
    // user is working.
    ShowWindow(pal::SW_SHOWNOACTIVATE);
    SetWindowPos(pal::wndTopMost, x, y, width, height, pal::SWP_NOACTIVATE);
    Invalidate(pal::TRUE);
    m_timer.Start(kHideCheckMs);
}

// Both coordinates must differ. From 100,100 a move to 300,100 keeps the tip, while 101,101 hides
// it.
void buCToolTip::OnHideCheck() {
    pal::POINT p{};
    pal::GetCursorPos(&p);
    // A move along one axis only keeps the tip.
    if (p.x != m_ptLast.x && p.y != m_ptLast.y) Hide();
}

void buCToolTip::Hide() {
    m_timer.Stop();
    // The handle may be set while its window is already gone, so both are checked before the call.
    if (m_hWnd != 0 && IsWindow()) ShowWindow(pal::SW_HIDE);
}

void buCToolTip::PaintTip() {
    // The paint context also marks the window as painted; without it WM_PAINT would keep coming.
    pal::CPaintDC dc(this);
    pal::RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, m_crBack);
    dc.Draw3dRect(&rc, 0, 0);
    pal::HGDIOBJ old = dc.SelectObject(static_cast<pal::HGDIOBJ>(m_hFont));
    dc.SetTextColor(m_crText);
    dc.SetBkMode(pal::TRANSPARENT);
    pal::RECT inner{rc.left + 3, rc.top + 2, rc.right - 3, rc.bottom - 2};
    dc.DrawText(m_strText, &inner, 0);
    // Puts the earlier font back, so that m_hFont is no longer selected when the context is
    // released.
    dc.SelectObject(old);
}

pal::LRESULT buCToolTip::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_PAINT:
            if (m_nMarkerMode == 1) {
                PaintPlacedMarker(this, kTipMarkerIcon);
            } else {
                PaintTip();
            }
            // Painting is complete in both forms, so the base class is not asked.
            return 0;
        case pal::WM_DESTROY:
            // No check may come in for a window that is being destroyed; the message then goes on
            // to the base class.
            m_timer.Stop();
            break;
        default:
            break;
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

const ScriptTypeBinding& buCToolTip::Binding() {
    static const ScriptMethodPtr methods[] = {
        {10001, FunctionPtr(&ScriptSetProperty<buCToolTip>)},
        {10008, FunctionPtr(&TipDestroy)},
        {10012, FunctionPtr(&ScriptSetName<buCToolTip>)},
        {1042, FunctionPtr(&ScriptPutEnable<buCToolTip>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCToolTip>)},
        {1000, FunctionPtr(&TipPutText)},
        {1001, FunctionPtr(&TipGetText)},
        {10011, FunctionPtr(&TipCreateS)},
        {10009, FunctionPtr(&TipCreate)},
        {11097, FunctionPtr(&TipRelayEvent)},
        {11119, FunctionPtr(&TipHide)},
    };
    static const ScriptPropertyDefault properties[] = {{kText, ""}};
    // The tip raises no script events, hence the count 0 with a null table.
    static const ScriptTypeBinding binding{
        static_cast<int>(std::size(methods)), methods, 1, properties, 0, nullptr, "ToolTip"};
    return binding;
}

bool buCToolTip::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCToolTip>(engine, name, Binding(), false);
}

}  // namespace zelcontrol
