// The window both order editors are built as.

#include "numericeditor.h"

#include <algorithm>
#include <functional>

#include "bars.h"
#include "colors.h"
#include "pal/controls/spin.h"
#include "pal/message.h"
#include "skinbutton.h"
#include "winconst.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace zelcontrol {

namespace {

// WindowProc tells the field's events from the button's by these ids, OnCommand picks out the
// button's click and OnNotify the two spins, so the four values must stay different from one
// another.
constexpr int kFieldId = 100, kSpinId = 101, kButtonId = 102, kSpin2Id = 103;
constexpr pal::DWORD kSpinWndStyle = 0x56000000u;
constexpr pal::DWORD kUdsHorz = 0x40u;

// Speaks of the first spin alone: in style 4 the first spin is horizontal while the second, at the
// left, is vertical.
bool HorizontalSpin(int style) {
    return style == 2 || style == 4;
}

bool TwoSpins(int style) {
    return style == 3 || style == 4;
}

// The popup button tells the editor of the focus coming to it and leaving it: the focus may leave
// the editor from the button as well as from the field.
class PopupButton final : public CButtonEx {
public:
    // The callback is kept for the button's whole life. The frame passes a lambda holding its own
    // pointer, which works because the frame owns the button.
    explicit PopupButton(std::function<void(bool came, pal::HWND other)> focus) : m_focus(std::move(focus)) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The base class handles the message first, so the button has finished its own focus work
        // before the callback, which may notify the parent. For both messages wParam is the other
        // window: the one losing the focus on WM_SETFOCUS, the one gaining it on WM_KILLFOCUS.
        const LRESULT r = CButtonEx::WindowProc(message, wParam, lParam);
        if (message == pal::WM_SETFOCUS || message == pal::WM_KILLFOCUS)
            m_focus(message == pal::WM_SETFOCUS, static_cast<pal::HWND>(wParam));
        return r;
    }

private:
    std::function<void(bool, pal::HWND)> m_focus;
};

}  // namespace

// Makes the C++ objects only; their windows come in OnCreate. Until then the Apply methods store
// their values, and OnCreate picks up the spin style, the alignment and the editor style from the
// members.
NumericEditorFrame::NumericEditorFrame()
    : m_button(std::make_unique<PopupButton>(
          [this](bool came, pal::HWND other) { FocusEvent(came, static_cast<LPARAM>(other)); })),
      m_spin(std::make_unique<CSpinButtonEx>()),
      m_hFont(zelGetFont(4)),
      m_crBack(Role(1)),
      m_crEditBack(Role(19)),
      m_crText(Role(2)) {}

// Defaulted here and not in the header, because the header only forward-declares the button and
// spin classes and unique_ptr needs the complete types to delete them.
NumericEditorFrame::~NumericEditorFrame() = default;

// The parent's answer is returned to the caller: StepWithEvents and OnCommand read a non-zero
// answer as a veto.
LRESULT NumericEditorFrame::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return SendToParent(this, WM_ZELCTRL_EVENT, wParam, lParam);
}

LRESULT NumericEditorFrame::SendCtrlEvent2(WPARAM wParam, LPARAM lParam) {
    return SendToParent(this, WM_ZELCTRL_EVENT2, wParam, lParam);
}

// For notices whose answer does not matter. The id sent is the editor's own, so the parent sees
// one control and not its children. Nothing is sent while there is no window.
void NumericEditorFrame::Event(int code, LPARAM lParam) {
    if (IsWindow()) SendCtrlEvent(MakeEventWParam(GetDlgCtrlID(), code), lParam);
}

void NumericEditorFrame::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
}

// ---- creation and layout -------------------------------------------------------------------

bool NumericEditorFrame::CreateSpin() {
    // Orientation is part of the window style given at creation, so a change of it needs a new
    // window; ApplySpinStyle destroys the old one before it calls this. The spin is made even for
    // style 0, where Layout hides it. The empty rectangle is filled in by Layout.
    const bool horizontal = HorizontalSpin(m_nSpinStyle);
    if (!m_spin->Create(kSpinWndStyle | (horizontal ? kUdsHorz : 0u), RECT{0, 0, 0, 0}, this, kSpinId))
        return false;
    m_spin->SetRoundedFace(0);
    m_spin->SetVertical(horizontal ? 0 : 1);
    return true;
}

bool NumericEditorFrame::CreateSecondSpin() {
    // The old window must go before the pointer is replaced, since the assignment deletes the
    // object that window belongs to.
    if (m_spin2 && m_spin2->IsWindow()) m_spin2->DestroyWindow();
    m_spin2 = std::make_unique<CSpinButtonEx>();
    if (!m_spin2->Create(kSpinWndStyle, RECT{0, 0, 0, 0}, this, kSpin2Id)) return false;
    m_spin2->SetVertical(1);
    m_spin2->SetRoundedFace(0);
    return true;
}

int NumericEditorFrame::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    // Lets dialog keyboard navigation go into the editor's children instead of stopping at the
    // frame.
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    if (!m_button->Create("", kChildStyle, RECT{0, 0, 0, 0}, this, kButtonId)) return -1;
    m_button->SetTabNotify(pal::TRUE);
    if (!m_edit.Create(kChildStyle, RECT{0, 0, 0, 0}, this, kFieldId)) return -1;
    m_edit.SetBorder(0);
    m_edit.SetTrace(0);
    m_edit.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
    m_button->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
    m_edit.SetWheelAsArrows(1);
    m_edit.SetNotifyChange(0);
    // Installed before PrepareField, so that an editor can put its own format in place of this one
    // there.
    m_edit.InstallMask("9,999,999");
    PrepareField();
    m_edit.SetTextAlign(m_nAlign);
    if (!CreateSpin()) return -1;
    if (TwoSpins(m_nSpinStyle) && !CreateSecondSpin()) return -1;
    // Last, because it lays the editor out again: by now all the children exist, and they still
    // have the empty rectangles they were created with.
    SetEditorStyle(m_nEditorStyle);
    return 0;
}

// Places the children from the right edge inwards. With a client area of 200 by 24, spin style 1
// and the button shown, the button takes 180 to 200, the spin 163 to 176 and the field 2 to 161.
// With style 3 the second spin takes 2 to 15 and the field 15 to 161.
void NumericEditorFrame::Layout() {
    if (!IsWindow()) return;
    RECT rc;
    GetClientRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const bool button_on = ButtonShown();
    const int button_w = button_on ? 20 : 0, button_gap = button_on ? 2 : 0;
    if (m_button->IsWindow()) {
        m_button->MoveWindow(w - 20, 0, 20, h);
        m_button->ShowWindow(button_on ? pal::SW_SHOW : pal::SW_HIDE);
    }
    // Total width of the spins by style, both spins together for styles 3 and 4: 26 is 13 + 13,
    // and 39 is 13 at the left plus 26 at the right.
    static constexpr int kSpinWidths[] = {0, 13, 26, 26, 39};
    // The style is an index into the table above, so a value outside 0 to 4 is brought to the
    // nearest entry before it is used.
    const int style = std::clamp(m_nSpinStyle, 0, 4);
    const int spin_w = kSpinWidths[style];
    const int spin_gap = style == 0 ? 0 : 2;
    const int left = TwoSpins(style) ? 15 : 2;
    // The final 4 is the margin of 2 on both sides. A window too small for its parts would give a
    // negative size, so width and height stop at zero.
    if (m_edit.IsWindow())
        m_edit.MoveWindow(left, 2, std::max(0, w - spin_gap - spin_w - button_gap - button_w - 4),
                          std::max(0, h - 4));
    if (!m_spin->IsWindow()) return;
    if (TwoSpins(style)) {
        // The second spin (13 wide) at the left; the first takes the rest at the right.
        const int first_w = spin_w - 13;
        if (m_spin2 && m_spin2->IsWindow()) m_spin2->MoveWindow(2, 2, 13, h - 4);
        m_spin->MoveWindow(w - first_w - button_gap - button_w - 2, 2, first_w, h - 4);
    } else {
        m_spin->MoveWindow(w - spin_w - button_gap - button_w - 2, 2, spin_w, h - 4);
    }
    // The second spin needs no hiding here: ApplySpinStyle destroys it when the new style has a
    // single spin.
    m_spin->ShowWindow(style == 0 ? pal::SW_HIDE : pal::SW_SHOW);
}

void NumericEditorFrame::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout();
}

// ---- styles and colours --------------------------------------------------------------------

void NumericEditorFrame::ApplySpinStyle(int style) {
    // The same style again returns early, which saves destroying and creating the spins. Without a
    // window the style is just stored, and OnCreate builds the spins from it.
    if (style == m_nSpinStyle) return;
    m_nSpinStyle = style;
    if (!IsWindow()) return;
    // The first spin is made anew on each change of style, as its orientation may differ. Going
    // from 1 to 3 adds the second spin, from 3 to 4 replaces both, and from 4 to 2 drops the
    // second.
    if (m_spin->IsWindow()) m_spin->DestroyWindow();
    CreateSpin();
    if (TwoSpins(style)) {
        CreateSecondSpin();
    } else if (m_spin2) {
        if (m_spin2->IsWindow()) m_spin2->DestroyWindow();
        m_spin2.reset();
    }
    Layout();
}

void NumericEditorFrame::ApplyTextAlign(int align) {
    m_nAlign = align;
    if (HasField()) m_edit.SetTextAlign(align);
    Redraw();
}

// Holds until OnPaint meets a changed colour theme, which puts the theme's own colour back; the
// same goes for the field's background and the text colour kept here.
void NumericEditorFrame::ApplyBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}

// The colour is used twice: by the field for itself and by OnPaint for the area around it. Both
// have to be redrawn, or the two would differ until the next paint.
void NumericEditorFrame::ApplyEditBackColor(PimColor color) {
    m_crEditBack = color;
    if (HasField()) m_edit.SetBackColor(color);
    RefreshEditFrame();
    Redraw();
}

void NumericEditorFrame::ApplyForeColor(PimColor color) {
    m_crText = color;
    if (HasField()) m_edit.SetForeColor(color);
    if (m_button->IsWindow()) m_button->SetTextColor(color);
    Redraw();
}

void NumericEditorFrame::ApplyFrameStyle(int style) {
    m_nFrameStyle = style;
    Redraw();
}

// SWP_FRAMECHANGED makes the system work out the field's non-client area again although neither
// its size nor its place changes.
void NumericEditorFrame::RefreshEditFrame() {
    if (HasField())
        m_edit.SetWindowPos(nullptr, 0, 0, 0, 0,
                            pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED);
}

// The qualified calls go straight to the CWnd version, past any override in the child's class.
void NumericEditorFrame::EnableParts(BOOL enable) {
    if (HasField()) m_edit.pal::CWnd::EnableWindow(enable);
    if (m_spin->IsWindow()) m_spin->pal::CWnd::EnableWindow(enable);
    if (m_spin2 && m_spin2->IsWindow()) m_spin2->pal::CWnd::EnableWindow(enable);
    if (m_button->IsWindow()) m_button->pal::CWnd::EnableWindow(enable);
}

// When the editor's own state changes, its WM_ENABLE makes WindowProc call EnableParts once more
// with the same value, which does no harm.
void NumericEditorFrame::EnableEditor(BOOL enable) {
    EnableParts(enable);
    if (IsWindow()) pal::CWnd::EnableWindow(enable);
}

// A hidden button never takes the focus: the field keeps it instead.
void NumericEditorFrame::FocusPart(bool to_edit) {
    if (!to_edit && ButtonShown() && m_button->IsWindow()) {
        m_button->SetFocus();
    } else if (HasField()) {
        m_edit.SetFocus();
    }
}

// ---- stepping ------------------------------------------------------------------------------

void NumericEditorFrame::Step(bool up) {
    // Takes the field's plain text, lets the editor's SteppedText change it and puts the result
    // back. Focus and selection are read before the text is set, since setting it may change them.
    if (!HasField() || m_edit.GetReadOnly()) return;
    std::string text;
    m_edit.GetPlainText(text);
    if (!SteppedText(text, up)) return;
    const bool had_focus = GetFocus() == &m_edit;
    int start = 0, end = 0;
    m_edit.GetSel(&start, &end);
    m_edit.SetText(text.c_str());
    if (had_focus) {
        m_edit.SetFocus();
        // A selection, even a partial one, becomes a selection of the whole new value, as the old
        // ends need not fit it: 999 may have become 1,000. A bare caret is left without a
        // selection.
        if (end > start) m_edit.SetSel(0, -1);
    }
}

void NumericEditorFrame::StepWithEvents(bool up, LPARAM lParam) {
    // The first event goes out directly and not through Event, which drops the answer. The closing
    // 142 or 143 follows even when Step changed nothing, for instance in a read-only field.
    if (!IsWindow()) return;
    if (SendCtrlEvent(MakeEventWParam(GetDlgCtrlID(), up ? 103 : 104), lParam) != 0) return;
    Step(up);
    Event(up ? 142 : 143, lParam);
}

// ---- messages ------------------------------------------------------------------------------

// The focus came to the field or the button (came), or left one of them for other: the parent
// hears 120 when it comes into the editor and 121 once when it leaves the editor as a whole.
void NumericEditorFrame::FocusEvent(bool came, LPARAM other) {
    // Going from the button to the field, the button first reports a loss to a child of this
    // window, which is ignored; the field then reports the focus coming, and the flag, still set,
    // stops a second 120.
    if (came) {
        if (m_bFocusInside) return;
        m_bFocusInside = true;
        Event(120, other);
        return;
    }
    // A null window, as when the focus goes to another program, counts as leaving. While the
    // selection popup is open the focus still counts as inside, so no 121 is sent.
    pal::CWnd* next = pal::CWnd::FromHandle(static_cast<pal::HWND>(other));
    if (!m_bFocusInside || (next != nullptr && (next == this || IsChild(next))) || PopupOpen()) return;
    m_bFocusInside = false;
    Event(121, other);
}

LRESULT NumericEditorFrame::OnFieldEvent(int code, LPARAM lParam) {
    switch (code) {
        case 120:
        case 121:
            FocusEvent(code == 120, lParam);
            return 0;
        case 100:
        case 101: {
            // The trace is written before the parent hears of the event, so it records the text as
            // entered even if the parent's handler then changes the field.
            const std::string text = FieldGetPlainTextString();
            zelmng_ContorlTrace(m_hWnd, EnterTraceCode(code == 101), GetDlgCtrlID(), text.c_str(), 0);
            Event(code, lParam);
            return 0;
        }
        // The field's 105 and 106 become a step up and a step down by the same path as the spins,
        // so the parent can veto these too.
        case 105:
            StepWithEvents(true, static_cast<LPARAM>(m_hWnd));
            return 0;
        case 106:
            StepWithEvents(false, static_cast<LPARAM>(m_hWnd));
            return 0;
        default:
            Event(code, lParam);
            return 0;
    }
}

BOOL NumericEditorFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (pal::LOWORD(wParam) == kButtonId && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        // A zero answer from the parent lets the click open the editor's popup. The click counts
        // as handled either way, so a veto does not pass it on to the base class.
        if (SendCtrlEvent(MakeEventWParam(GetDlgCtrlID(), 102), static_cast<LPARAM>(m_hWnd)) == 0)
            OnButtonClicked();
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

BOOL NumericEditorFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Only the common header is read until the code and the id show that this is a spin's notice,
    // because other notices carry other structures.
    const auto* nm = reinterpret_cast<const pal::NMUPDOWN*>(lParam);
    if (nm != nullptr && nm->hdr.code == pal::UDN_DELTAPOS &&
        (nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpinId) ||
         nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpin2Id))) {
        const bool second = nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpin2Id);
        if (result != nullptr) *result = 0;
        // Spin style 0 shows no spin: its spin's notices step nothing.
        if (!second && m_nSpinStyle == 0) return pal::TRUE;
        // Up is a negative delta on a vertical spin and a positive one on a horizontal spin.
        bool up = nm->iDelta <= 0;
        // The second spin is vertical in both styles that have it, so it keeps the first rule even
        // in style 4. The size of the delta plays no part: one notice makes one step.
        if (!second && HorizontalSpin(m_nSpinStyle)) up = nm->iDelta > 0;
        // The parent can tell the spins apart by lParam: 3 for the second, the editor's window
        // handle for the first.
        StepWithEvents(up, second ? 3 : static_cast<LPARAM>(m_hWnd));
        return pal::TRUE;
    }
    return pal::CWnd::OnNotify(wParam, lParam, result);
}

void NumericEditorFrame::OnPaint() {
    pal::CPaintDC paint(this);
    const int theme = mcfg_GetColorTheme();
    // The theme is compared at each paint, so a change needs no message of its own: the first
    // paint after it takes the new role colours.
    if (theme != m_nTheme) {
        m_nTheme = theme;
        m_crText = Role(2);
        m_crBack = Role(1);
        m_crEditBack = Role(19);
    }
    RECT client;
    GetClientRect(&client);
    paint.FillSolidRect(&client, Rgb(m_crBack));
    RECT frame = client;
    // 22 is the button's 20 plus the gap of 2 in Layout; the two places must change together. The
    // strip left out keeps the background colour filled in above.
    if (ButtonShown()) frame.right -= 22;
    const BOOL enabled = IsWindowEnabled();
    const BOOL read_only = HasField() && m_edit.GetReadOnly() ? pal::TRUE : pal::FALSE;
    // Style 2 draws a plain one-pixel border with fixed fill colours and leaves the edit
    // background colour unused. Other styles take that colour, or the editor's own one when
    // disabled, and leave the frame to the theme's drawing object.
    if (m_nFrameStyle == 2) {
        DrawBorder(&paint, frame.left, frame.top, frame.right, frame.bottom, 0x878787, 0);
        const RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        paint.FillSolidRect(&inner, !enabled || read_only ? 0xCACCCC : 0xFFFFFF);
    } else {
        const pal::COLORREF inner = enabled ? Rgb(m_crEditBack) : DisabledFieldColor();
        paint.FillSolidRect(&frame, inner);
        GetControlDraw()->DrawEditFrame(&paint, frame, inner, enabled, read_only, 0);
    }
}

void NumericEditorFrame::OnSetFocus(pal::CWnd* old_focus) {
    pal::CWnd::OnSetFocus(old_focus);
    // The frame hands the focus on to its field, so keys work at once when a parent sets the focus
    // on the editor.
    if (HasField()) m_edit.SetFocus();
}

// The objects of the field, the first spin and the button outlive their windows. The second spin's
// object goes too, and OnCreate makes a new one if the style needs it.
void NumericEditorFrame::OnDestroy() {
    if (m_edit.IsWindow()) m_edit.DestroyWindow();
    if (m_spin->IsWindow()) m_spin->DestroyWindow();
    if (m_button->IsWindow()) m_button->DestroyWindow();
    if (m_spin2) {
        if (m_spin2->IsWindow()) m_spin2->DestroyWindow();
        m_spin2.reset();
    }
    pal::CWnd::OnDestroy();
}

LRESULT NumericEditorFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ZELCTRL_EVENT:
        case WM_ZELCTRL_EVENT2: {
            // The child's events carry its id in the low word and the event code in the high word.
            const int id = static_cast<int>(pal::LOWORD(wParam));
            const int code = static_cast<int>(pal::HIWORD(wParam));
            const LPARAM self = static_cast<LPARAM>(m_hWnd);
            if (id == kFieldId) {
                // Tab goes on to the popup button only when it is shown; past a hidden one it
                // leaves the editor, as it does without the button.
                if (code == 126 && m_bTabToButton && ButtonShown()) {
                    FocusPart(false);
                } else if (code == 126 || code == 127) {
                    // Tab (126) and its reverse (127) go to the parent by the second message, with
                    // the editor's id, so that it can move the focus past the whole editor.
                    SendCtrlEvent2(MakeEventWParam(GetDlgCtrlID(), code), self);
                } else {
                    return OnFieldEvent(code, lParam);
                }
                return 0;
            }
            if (id == kButtonId) {
                // From the button, Tab leaves the editor and the reverse goes back to the field.
                if (code == 126)
                    SendCtrlEvent2(MakeEventWParam(GetDlgCtrlID(), 126), self);
                else if (code == 127)
                    FocusPart(true);
                return 0;
            }
            break;
        }
        case pal::WM_ENABLE: {
            // The base class goes first; then the children take the same state, and the field's
            // frame and the surround are redrawn, as both depend on it.
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            EnableParts(wParam != 0 ? pal::TRUE : pal::FALSE);
            RefreshEditFrame();
            Invalidate();
            return r;
        }
        case pal::WM_SETFONT: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            m_hFont = zelGetFont(4);  // the editor keeps its own font
            if (HasField()) m_edit.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
            if (m_button->IsWindow())
                m_button->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
            return r;
        }
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace zelcontrol
