// The price editor.

#include "zelcontrol/priceeditor.h"

#include <algorithm>
#include <cstdlib>

#include "pal/controls/spin.h"
#include "pal/message.h"
#include "pricetick.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/bars.h"
#include "zelcontrol/buttons.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/priceselect.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zodori.h"

// Builds one price entry control from a number field, one or two spin buttons and an icon button
// that opens the price selection window. The children report to this window through WindowProc,
// OnCommand and OnNotify, which turn their messages into events for the parent under the editor's
// own control id. Before a step or the opening of the selection window, the parent is asked first
// and a non-zero answer stops it. SetBasicData supplies the code and prices that stepping and the
// selection window work from. Styles may be set before the window exists: they are stored, and
// OnCreate applies them.
ZELCONTROL_DEFINE_CLASS(CPriceEditor)
ZELCONTROL_DEFINE_CREATOR(zelCreatePriceEditor, 518, zelcontrol::IPriceEditor)

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// WindowProc, OnCommand and OnNotify tell the children apart by these ids, so they must stay
// distinct.
constexpr int kFieldId = 100, kSpinId = 101, kButtonId = 102, kSpin2Id = 103;
constexpr pal::DWORD kChildStyle = 0x56010000u;
constexpr pal::DWORD kSpinStyle = 0x56000000u;

// The result holds the colour as it is at the time of the call. A later theme change doesn't reach
// it, which is why OnPaint fetches the roles again.
PimColor Role(int role) {
    return RgbMakePimColor(zelGetColor2(static_cast<UINT>(role), 0));
}

pal::COLORREF Resolve(PimColor color) {
    return PimColorGetColor(color, 0.0f, 0.0f);
}

}  // namespace

// The button and first spin objects exist from here on, but have no windows until OnCreate. Other
// methods therefore test IsWindow() on them without a null check, while m_spin2 may be null and
// needs both tests.
CPriceEditor::CPriceEditor()
    : m_button(std::make_unique<CButtonEx>()),
      m_spin(std::make_unique<CSpinButtonEx>()),
      m_hFont(zelGetFont(4)),
      m_crBack(Role(1)),
      m_crEditBack(Role(19)),
      m_crText(Role(2)) {}

// The window must go while this object is still whole: once this destructor has run, a virtual
// call no longer reaches this class's OnDestroy, and the child members are gone.
CPriceEditor::~CPriceEditor() {
    if (IsWindow()) DestroyWindow();
}

// Returns the parent's answer, which StepWithEvents and OnCommand read as a veto when it isn't
// zero.
LRESULT CPriceEditor::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

// Carries codes 126 and 127, with which focus is handed on to the parent from the field or the
// button.
LRESULT CPriceEditor::SendCtrlEvent2(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2, wParam, lParam);
}

// For events whose answer doesn't matter. The window test lets it be called after a step in which
// the parent may have closed the editor.
void CPriceEditor::Event(int code, LPARAM lParam) {
    if (IsWindow()) SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), lParam);
}

void CPriceEditor::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
}

// ---- creation and layout -------------------------------------------------------------------

bool CPriceEditor::CreateSpin() {
    // CSS_VERTHORZ pairs a horizontal main spin with the vertical second one, so it counts as
    // horizontal here. A spin is made for CSS_NONE too; Layout hides it.
    const bool horizontal = m_nSpinStyle == CSS_HORIZONTAL || m_nSpinStyle == CSS_VERTHORZ;
    if (!m_spin->Create(kSpinStyle | (horizontal ? 0x40u : 0u), RECT{0, 0, 0, 0}, this, kSpinId))
        return false;
    m_spin->SetRoundedFace(0);
    m_spin->SetVertical(m_nSpinStyle == CSS_VERTICAL || m_nSpinStyle == CSS_VERTICAL2 ? 1 : 0);
    return true;
}

// Replaces an earlier second spin. If creation fails, the object stays behind without a window, so
// a non-null m_spin2 doesn't prove that there is a spin to move or enable.
void CPriceEditor::CreateSecondSpin() {
    if (m_spin2 && m_spin2->IsWindow()) m_spin2->DestroyWindow();
    m_spin2 = std::make_unique<CSpinButtonEx>();
    if (!m_spin2->Create(kSpinStyle, RECT{0, 0, 0, 0}, this, kSpin2Id)) return;
    m_spin2->SetVertical(1);
    m_spin2->SetRoundedFace(0);
}

// Returning -1 makes window creation fail, so the field, button and main spin are all required; a
// second spin that can't be created is tolerated.
int CPriceEditor::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    // Lets dialog keyboard navigation step into the child windows instead of treating the editor
    // as a single stop.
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
    m_edit.InstallMask("9,999,999");
    m_edit.SetDecimalPlaces(2);
    m_edit.SetTextAlign(m_nAlign);
    if (!CreateSpin()) return -1;
    if (m_nSpinStyle == CSS_VERTICAL2 || m_nSpinStyle == CSS_VERTHORZ) CreateSecondSpin();
    // The children were created with empty rectangles. This call sets the button's icon and ends
    // in Layout, which gives them their places.
    SetEditorStyle(m_nEditorStyle);
    return 0;
}

// Places the children from the right edge inwards. With a width of 120, the button shown and
// CSS_VERTICAL2, the button takes 100 to 120, the main spin starts at 120-13-2-20-2 = 83, the
// field runs from 15 for 120-2-26-2-20-4 = 66 pixels to 81, and the second spin fills 2 to 15.
// Children that don't exist yet are passed over, so it may run at any stage of creation.
void CPriceEditor::Layout() {
    if (!IsWindow()) return;
    RECT rc;
    GetClientRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const bool button_on = m_nEditorStyle != CES_NONE && m_bPopupButton;
    const int button_w = button_on ? 20 : 0, button_gap = button_on ? 2 : 0;
    if (m_button->IsWindow()) {
        m_button->MoveWindow(w - 20, 0, 20, h);
        m_button->ShowWindow(button_on ? pal::SW_SHOW : pal::SW_HIDE);
    }
    // Total width of the spins by style, both spins together: 39 is a 26 pixel horizontal one plus
    // a 13 pixel vertical one. The clamp below keeps an unknown style inside the table.
    static constexpr int kSpinWidths[] = {0, 13, 26, 26, 39};
    const int style = std::clamp(m_nSpinStyle, 0, 4);
    const int spin_w = kSpinWidths[style];
    const int spin_gap = style == CSS_NONE ? 0 : 2;
    const int left = style == CSS_VERTICAL2 || style == CSS_VERTHORZ ? 15 : 2;
    if (m_edit.IsWindow())
        m_edit.MoveWindow(left, 2, std::max(0, w - spin_gap - spin_w - button_gap - button_w - 4),
                          std::max(0, h - 4));
    if (!m_spin->IsWindow()) return;
    if (style == CSS_VERTICAL2 || style == CSS_VERTHORZ) {
        const int first_w = style == CSS_VERTICAL2 ? 13 : 26;
        if (m_spin2 && m_spin2->IsWindow()) m_spin2->MoveWindow(2, 2, 13, h - 4);
        m_spin->MoveWindow(w - first_w - button_gap - button_w - 2, 2, first_w, h - 4);
    } else {
        m_spin->MoveWindow(w - spin_w - button_gap - button_w - 2, 2, spin_w, h - 4);
    }
    m_spin->ShowWindow(style == CSS_NONE ? pal::SW_HIDE : pal::SW_SHOW);
}

void CPriceEditor::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout();
}

// ---- styles and colours --------------------------------------------------------------------

void CPriceEditor::SetSpinStyle(int style) {
    // An unchanged style returns here, so the spins aren't destroyed and rebuilt for nothing.
    if (style == m_nSpinStyle) return;
    m_nSpinStyle = style;
    if (!IsWindow()) return;
    // The direction is part of the creation style, so the window is made anew; the m_spin object
    // itself is reused.
    if (m_spin->IsWindow()) m_spin->DestroyWindow();
    CreateSpin();
    if (style == CSS_VERTICAL2 || style == CSS_VERTHORZ) {
        // Removes an old second spin by itself, so changing between the two styles with two spins
        // needs no other clean-up.
        CreateSecondSpin();
    } else if (m_spin2) {
        if (m_spin2->IsWindow()) m_spin2->DestroyWindow();
        m_spin2.reset();
    }
    Layout();
}

// Has no early return for an unchanged style, because OnCreate passes in the stored value to have
// it applied.
void CPriceEditor::SetEditorStyle(int style) {
    m_nEditorStyle = style;
    if (m_button->IsWindow()) {
        // Plain mode is cleared first and set again for CES_OVERSEAFUTURE below, so leaving that
        // style brings the normal field back. Styles that match no branch, CES_JAPAN among them,
        // end with icon 0.
        m_edit.SetPlainMode(0);
        int icon = 0;
        if (style == CES_STOCK || style == 12 || style == 13) {
            icon = 412;
        } else if (style == CES_OVERSEAFUTURE) {
            icon = 43;
            m_edit.SetPlainMode(1);  // fractional prices are typed as they are
        } else if (style >= 2 && style <= 11 && style != CES_JAPAN) {
            icon = 43;
        }
        m_button->SetIcon(icon);
        m_button->pal::CWnd::SetWindowText("");
    }
    Layout();
}

void CPriceEditor::SetTextAlign(int align) {
    m_nAlign = align;
    if (HasField()) m_edit.SetTextAlign(align);
    Redraw();
}

// The colour lasts until OnPaint finds a theme number other than m_nTheme while m_bKeepColors is
// off; the theme's colour then replaces it. The same goes for the edit background and text colours
// kept below.
void CPriceEditor::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}

void CPriceEditor::SetEditBackColor(PimColor color) {
    m_crEditBack = color;
    if (HasField()) m_edit.SetBackColor(color);
    Redraw();
}

void CPriceEditor::SetForeColor(PimColor color) {
    m_crText = color;
    if (HasField()) m_edit.SetForeColor(color);
    if (m_button->IsWindow()) m_button->SetTextColor(color);
    Redraw();
}

// Layout gives the button's 22 pixels to the field when it is hidden, and OnPaint widens the frame
// by the same amount.
void CPriceEditor::SetPopupButton(int on) {
    m_bPopupButton = on;
    Layout();
}

void CPriceEditor::SetFrameStyle(int style) {
    m_nFrameStyle = style;
    Redraw();
}

// The qualified calls go straight to the base class and pass by any override in the child classes.
// The WM_ENABLE branch of WindowProc does the same for the children when the state is changed by
// another route.
void CPriceEditor::EnableWindow(BOOL enable) {
    if (HasField()) m_edit.pal::CWnd::EnableWindow(enable);
    if (m_spin->IsWindow()) m_spin->pal::CWnd::EnableWindow(enable);
    if (m_spin2 && m_spin2->IsWindow()) m_spin2->pal::CWnd::EnableWindow(enable);
    if (m_button->IsWindow()) m_button->pal::CWnd::EnableWindow(enable);
    if (IsWindow()) pal::CWnd::EnableWindow(enable);
}

// 0 asks for the button; other values, and 0 in a style without a button, go to the field.
void CPriceEditor::SetFocusCtrl(int field) {
    if (field == 0 && m_nEditorStyle != CES_NONE && m_button->IsWindow()) {
        m_button->SetFocus();
    } else if (HasField()) {
        m_edit.SetFocus();
    }
}

// ---- code and stepping ---------------------------------------------------------------------

void CPriceEditor::LoadCodeInfo() {
    // Keeps the tick table and the two kind flags of the current code, so that a step needs no
    // lookup.
    m_nCodeTable = zelcontrol::price::kStockTable;
    m_bKind2 = m_bKind910 = 0;
    const zelcontrol::price::CodeInfo info = zelcontrol::price::LookUpCode(m_strCode);
    m_nCodeTable = info.table;
    m_bKind2 = info.kind2;
    m_bKind910 = info.kind910;
}

// A null code counts as empty. The comparison ignores case, so going from "abc1" to "ABC1" stores
// the new text but keeps the looked-up data; an empty stored code leads to a new lookup.
void CPriceEditor::SetBasicData(const char* code, double current, double upper, double lower, double last) {
    const std::string text = code != nullptr ? code : "";
    const bool same = !m_strCode.empty() && m_strCode.size() == text.size() &&
                      std::equal(text.begin(), text.end(), m_strCode.begin(),
                                 [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    m_strCode = text;
    if (!same) LoadCodeInfo();
    m_dCurrent = current;
    m_dUpper = upper;
    m_dLower = lower;
    m_dLast = last;
}

// Reads the field's text, works out the neighbouring price and writes it back. CES_NONE moves by
// m_dIncrement, the market styles by the price's tick. In CES_OVERSEAFUTURE the text is written
// back as it was, and only the events of StepWithEvents tell the parent of the step.
void CPriceEditor::Step(bool up) {
    if (!HasField() || m_edit.GetReadOnly()) return;
    std::string text;
    m_edit.GetPlainText(text);
    // Focus and selection are noted before SetText replaces the text. Afterwards a field that had
    // any selection gets its whole text selected, so typing replaces the new price.
    const bool had_focus = GetFocus() == &m_edit;
    int start = 0, end = 0;
    m_edit.GetSel(&start, &end);
    const int decimals = m_edit.GetDecimalPlaces();
    if (m_nEditorStyle == CES_NONE) {
        zelcontrol::NumericText::StepValueText(text, decimals, up ? '+' : '-', m_dIncrement);
    } else if (m_nEditorStyle != CES_OVERSEAFUTURE) {
        zelcontrol::price::CodeInfo info;
        info.table = m_nEditorStyle == CES_STOCK ? m_nCodeTable : 0;  // other markets: no tick
        info.kind2 = m_bKind2;
        info.kind910 = m_bKind910;
        text = zelcontrol::price::Step(std::atof(text.c_str()), up, info, decimals);
    }
    m_edit.SetText(text.c_str());
    if (had_focus) {
        m_edit.SetFocus();
        if (end > start) m_edit.SetSel(0, -1);
    }
}

// Asks with 103 (up) or 104 (down); a non-zero answer ends it before the text is touched. Then it
// steps and reports 142 or 143, which comes even if the field is read-only and kept its text.
void CPriceEditor::StepWithEvents(bool up, LPARAM lParam) {
    if (!IsWindow()) return;
    const WPARAM before = zelcontrol::MakeEventWParam(GetDlgCtrlID(), up ? 103 : 104);
    if (SendCtrlEvent(before, lParam) != 0) return;
    Step(up);
    Event(up ? 142 : 143, lParam);
}

// ---- the selection window ------------------------------------------------------------------

void CPriceEditor::ShowPriceSelectWnd(const char* code, double current, double upper, double lower,
                                      double last) {
    // The pair -1, -1 stands for a place just under the button.
    ShowPriceSelectWndAt(code, current, upper, lower, last, -1, -1);
}

// Runs the selection window in a nested message loop and returns when it has closed. A choice goes
// into the field and is reported with event 116; without one, just the focus returns to the field.
void CPriceEditor::ShowPriceSelectWndAt(const char* code, double current, double upper, double lower,
                                        double last, int x, int y) {
    if (!IsWindow() || m_pPopup != nullptr) return;  // one window at a time
    SetBasicData(code, current, upper, lower, last);
    RECT button{0, 0, 0, 0};
    if (m_button->IsWindow()) m_button->GetWindowRect(&button);
    // Only both values together mean the default place, so x = -1 with a real y is used as given.
    // For a button with left 300 and bottom 220 the window opens at 301, 221.
    if (x == -1 && y == -1) {
        x = button.left + 1;
        y = button.bottom + 1;
    }
    auto wnd = std::make_unique<CPriceSelectWnd>();
    wnd->SetTargetData(m_strCode, m_dCurrent, m_dUpper, m_dLower, m_dLast, m_bKind2, m_bKind910,
                       m_nCodeTable);
    wnd->SetPreselectPrice(m_dPreselect);
    if (!wnd->CreatePopup(this, pal::TRUE, m_nEditorStyle)) return;
    // Set before the window is shown: OnFieldEvent reads it and doesn't report the focus loss that
    // the popup causes as leaving the editor.
    m_pPopup = wnd.get();
    wnd->ShowAt(x, y, button.bottom - button.top);
    wnd->SetActiveWindow();
    // Switched off for the length of the loop. The matching call must stay directly after the
    // loop, ahead of the return for a destroyed editor, or the key would remain off.
    vdd_SetESCKeyEnable(0);
    // The core's popup loop: a quit request ends it and is posted again for the outer loop.
    zelcontrol::RunPopupLoop(wnd.get(), &wnd->m_bRunning);
    vdd_SetESCKeyEnable(1);
    m_pPopup = nullptr;
    // The loop handles other messages too, and one of them may have destroyed the editor's window.
    // Then no price is written and no event sent.
    if (!IsWindow()) return;
    if (wnd->m_bChosen) {
        SetText(wnd->m_strChosenPrice.c_str());
        if (HasField()) m_edit.SetFocus();
        Event(116, static_cast<LPARAM>(m_hWnd));
    } else if (HasField()) {
        m_edit.SetFocus();
    }
    if (wnd->IsWindow()) wnd->DestroyWindow();
}

// ---- messages ------------------------------------------------------------------------------

LRESULT CPriceEditor::OnFieldEvent(int code, LPARAM lParam) {
    switch (code) {
        // Entering is reported once: while m_bFocusInside is set, coming back to the field from
        // the button or the popup sends no second 120.
        case 120:
            if (!m_bFocusInside) {
                m_bFocusInside = true;
                Event(120, lParam);
            }
            return 0;
        case 121: {
            // lParam is the window that gets the focus. If it is the editor or one of its
            // children, or the selection window is open, the focus counts as still inside.
            pal::CWnd* next = pal::CWnd::FromHandle(static_cast<pal::HWND>(lParam));
            if ((next != nullptr && (next == this || IsChild(next))) || m_pPopup != nullptr) return 0;
            m_bFocusInside = false;
            Event(121, lParam);
            return 0;
        }
        // The field's text is written to the trace before the parent hears of the event, as the
        // parent's handler may change it.
        case 100:
        case 101: {
            const std::string text = FieldGetPlainTextString();
            zelmng_ContorlTrace(m_hWnd, code == 100 ? 199 : 200, GetDlgCtrlID(), text.c_str(), 0);
            Event(code, lParam);
            return 0;
        }
        // 105 and 106 from the field take the same path as the spins, including the parent's veto.
        case 105:
            StepWithEvents(true, static_cast<LPARAM>(m_hWnd));
            return 0;
        case 106:
            StepWithEvents(false, static_cast<LPARAM>(m_hWnd));
            return 0;
        // Other field codes go on unchanged, but under the editor's id, so the parent doesn't see
        // the inner field.
        default:
            Event(code, lParam);
            return 0;
    }
}

// A non-zero answer to event 102 keeps the selection window closed, so a parent can put its own
// action in its place. Otherwise it opens with the values of the last SetBasicData.
BOOL CPriceEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (pal::LOWORD(wParam) == kButtonId && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        if (SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 102), static_cast<LPARAM>(m_hWnd)) == 0)
            ShowPriceSelectWnd(m_strCode.c_str(), m_dCurrent, m_dUpper, m_dLower, m_dLast);
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

BOOL CPriceEditor::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const pal::NMUPDOWN*>(lParam);
    if (nm != nullptr && nm->hdr.code == pal::UDN_DELTAPOS &&
        (nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpinId) ||
         nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpin2Id))) {
        // A delta of zero or less means up on a vertical spin, and a horizontal main spin is
        // reversed: -1 is up on the first kind and down on the second. The second spin is vertical
        // in both styles that have one, so it isn't reversed. Its events carry 3 in place of the
        // window handle, which lets the parent tell the spins apart.
        const bool second = nm->hdr.idFrom == static_cast<pal::UINT_PTR>(kSpin2Id);
        bool up = nm->iDelta <= 0;
        if (!second && (m_nSpinStyle == CSS_HORIZONTAL || m_nSpinStyle == CSS_VERTHORZ)) up = !up;
        StepWithEvents(up, second ? 3 : static_cast<LPARAM>(m_hWnd));
        if (result != nullptr) *result = 0;
        return pal::TRUE;
    }
    return pal::CWnd::OnNotify(wParam, lParam, result);
}

void CPriceEditor::OnPaint() {
    pal::CPaintDC paint(this);
    const int theme = mcfg_GetColorTheme();
    // Reloads the three colours when the theme has changed, unless m_bKeepColors protects colours
    // set by the caller.
    if (theme != m_nTheme && !m_bKeepColors) {
        m_nTheme = theme;
        m_crText = Role(2);
        m_crBack = Role(1);
        m_crEditBack = Role(19);
    }
    RECT client;
    GetClientRect(&client);
    paint.FillSolidRect(&client, Resolve(m_crBack));
    RECT frame = client;
    // The button's 20 pixels and its gap of 2, as in Layout; the two must change together.
    if (m_nEditorStyle != CES_NONE && m_bPopupButton) frame.right -= 22;
    const BOOL enabled = IsWindowEnabled();
    const BOOL read_only = HasField() && m_edit.GetReadOnly() ? pal::TRUE : pal::FALSE;
    // This frame style uses fixed colours and ignores m_crEditBack: grey when disabled or
    // read-only, white otherwise.
    if (m_nFrameStyle == 2) {
        DrawBorder(&paint, frame.left, frame.top, frame.right, frame.bottom, 0x878787, 0);
        const RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        paint.FillSolidRect(&inner, !enabled || read_only ? 0xCACCCC : 0xFFFFFF);
    } else {
        const pal::COLORREF inner = enabled ? Resolve(m_crEditBack) : zelGetColor2(29, 0);
        paint.FillSolidRect(&frame, inner);
        zelcontrol::GetControlDraw()->DrawEditFrame(&paint, frame, inner, enabled, read_only, 0);
    }
}

// The editor itself takes no typing, so focus given to it moves on to the field.
void CPriceEditor::OnSetFocus(pal::CWnd* old_focus) {
    pal::CWnd::OnSetFocus(old_focus);
    if (HasField()) m_edit.SetFocus();
}

// Children go before the base class handles the message. The button and main spin objects are
// kept, since other methods call IsWindow() on them without a null check.
void CPriceEditor::OnDestroy() {
    if (m_edit.IsWindow()) m_edit.DestroyWindow();
    if (m_spin->IsWindow()) m_spin->DestroyWindow();
    if (m_button->IsWindow()) m_button->DestroyWindow();
    if (m_spin2) {
        if (m_spin2->IsWindow()) m_spin2->DestroyWindow();
        m_spin2.reset();
    }
    pal::CWnd::OnDestroy();
}

LRESULT CPriceEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case zelcontrol::WM_ZELCTRL_EVENT:
        case zelcontrol::WM_ZELCTRL_EVENT2: {
            const int id = static_cast<int>(pal::LOWORD(wParam));
            const int code = static_cast<int>(pal::HIWORD(wParam));
            if (id == kFieldId) {
                // 126 moves on from field to button to parent, and 127 goes back the same way. The
                // field offers 126 to the button only with m_bTabToButton set and a style that has
                // one; otherwise the parent gets it at once.
                if (code == 126) {
                    if (m_bTabToButton && m_nEditorStyle != CES_NONE)
                        SetFocusCtrl(0);
                    else
                        SendCtrlEvent2(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 126),
                                       static_cast<LPARAM>(m_hWnd));
                    return 0;
                }
                if (code == 127) {
                    SendCtrlEvent2(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 127),
                                   static_cast<LPARAM>(m_hWnd));
                    return 0;
                }
                return OnFieldEvent(code, lParam);
            }
            if (id == kButtonId) {
                if (code == 126) {
                    SendCtrlEvent2(zelcontrol::MakeEventWParam(GetDlgCtrlID(), 126),
                                   static_cast<LPARAM>(m_hWnd));
                } else if (code == 127) {
                    // Going back from the button ends in the field and isn't reported to the
                    // parent.
                    SetFocusCtrl(1);
                }
                // Other codes from the button stop here; its click arrives separately through
                // OnCommand.
                return 0;
            }
            break;
        }
        case pal::WM_ENABLE: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            const BOOL enable = wParam != 0 ? pal::TRUE : pal::FALSE;
            if (HasField()) {
                m_edit.pal::CWnd::EnableWindow(enable);
                // Moves and resizes nothing; SWP_FRAMECHANGED makes the field work out its frame
                // again for the new state.
                m_edit.SetWindowPos(
                    nullptr, 0, 0, 0, 0,
                    pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED);
            }
            if (m_spin->IsWindow()) m_spin->pal::CWnd::EnableWindow(enable);
            if (m_spin2 && m_spin2->IsWindow()) m_spin2->pal::CWnd::EnableWindow(enable);
            if (m_button->IsWindow()) m_button->pal::CWnd::EnableWindow(enable);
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
