// The numeric edit control.

#include "numedit.h"

#include <algorithm>
#include <cstdlib>

#include "colors.h"
#include "keystate.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/text.h"
#include "trim.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/resource.h"

// Makes an edit window into a numeric field in which typed characters go to m_model, which is
// built with this control as its text host, and not straight into the edit. In the model's plain
// mode the edit does its own editing and WM_CHAR merely filters the characters. Keys, focus
// changes and text changes are reported to the parent as coded events, with the limits applied
// before Enter and focus loss are reported. WM_NCCALCSIZE works out the top inset that centres the
// line, and PaintFrame later fills that band, so whatever alters font, size or border must go
// through RecalcFrame.
ZELCONTROL_DEFINE_CLASS(CNumericEditEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateNumericEdit, 503, zelcontrol::INumericEditEx)

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// kTab and kShiftTab travel in WM_ZELCTRL_EVENT2, the other codes in WM_ZELCTRL_EVENT. The lParam
// is this control's handle, except for the two focus codes, which pass on the wParam of the focus
// message, the other window's handle.
constexpr int kEnter = 100, kFull = 101, kUp = 105, kDown = 106, kFocusIn = 120, kFocusOut = 121;
constexpr int kTab = 126, kShiftTab = 127, kChanged = 130;

}  // namespace

// The brush taken here is held until the first WM_CTLCOLOREDIT exchanges it or the destructor
// releases it.
CNumericEditEx::CNumericEditEx() : m_model(this), m_crBack(Role(19, 0)), m_crText(Role(2, 0)) {
    m_hBrush = GetSolidBrushResource(Rgb(m_crBack));
}

CNumericEditEx::~CNumericEditEx() {
    // The window has to go while this is still a complete CNumericEditEx: messages sent during
    // destruction, such as WM_KILLFOCUS, still reach this WindowProc and use m_model.
    if (IsWindow()) DestroyWindow();
    if (m_hBrush != nullptr) ReleaseResource(m_hBrush);
}

// ---- text host -----------------------------------------------------------------------------

std::string CNumericEditEx::Text() const {
    return IsWindow() ? GetWindowText() : std::string();
}

void CNumericEditEx::Selection(int* start, int* end) const {
    *start = *end = 0;
    if (IsWindow()) pal::CEdit::GetSel(*start, *end);
}

// Clearing m_bChangeArmed first makes OnChildNotify swallow the EN_CHANGE this replacement raises,
// so the parent gets no kChanged for it. The edit sends that notice during ReplaceSel, so clearing
// the flag afterwards would be too late.
void CNumericEditEx::ReplaceAll(const std::string& text) {
    if (!IsWindow()) return;
    m_bChangeArmed = false;
    pal::CEdit::SetSel(0, -1);
    ReplaceSel(text.c_str(), pal::TRUE);
}

// Unlike ReplaceAll this leaves m_bChangeArmed alone, so a change notice raised by the new text
// can reach the parent as kChanged.
void CNumericEditEx::SetTextAndCaret(const std::string& text, int caret) {
    if (!IsWindow()) return;
    SetWindowText(text);
    pal::CEdit::SetSel(caret, caret);
}

void CNumericEditEx::FieldFull() {
    Event(kFull, static_cast<LPARAM>(m_hWnd));
}

// ---- interface -----------------------------------------------------------------------------

LRESULT CNumericEditEx::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

LRESULT CNumericEditEx::SendCtrlEvent2(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2, wParam, lParam);
}

// The control id is part of the wParam, so without a window there is nothing to identify the
// sender and no event goes out.
void CNumericEditEx::Event(int code, LPARAM lParam) {
    if (IsWindow()) SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), lParam);
}

// Position, size and order stay as they are; SWP_FRAMECHANGED alone makes the system send
// WM_NCCALCSIZE again, which recomputes m_nTopInset.
void CNumericEditEx::RecalcFrame() {
    if (IsWindow())
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED);
}

// The brush is not renewed here; the repaint asks for it through WM_CTLCOLOREDIT. The colour lasts
// until ReloadColors meets a different theme number, unless m_bKeepColors is set.
void CNumericEditEx::SetBackColor(PimColor color) {
    m_crBack = color;
    if (IsWindow()) {
        Invalidate();
        RecalcFrame();
    }
}

void CNumericEditEx::SetForeColor(PimColor color) {
    m_crText = color;
    if (IsWindow()) {
        Invalidate();
        RecalcFrame();
    }
}

std::string CNumericEditEx::GetPlainTextString() {
    std::string text;
    GetPlainText(text);
    return text;
}

// With an empty field or no window the caller's string is left untouched, so pass in an empty one,
// as GetPlainTextString and OnEnter do, or an old value will look like the field's content.
void CNumericEditEx::GetPlainText(std::string& text) {
    const std::string shown = Text();
    if (shown.empty()) return;
    text = m_model.PlainText(shown);
}

void CNumericEditEx::SetText(const char* text) {
    m_model.SetText(text != nullptr ? text : "");
}

// Gives the text as displayed, without the model's conversion that GetPlainText applies, and
// returns its length in bytes.
int CNumericEditEx::GetText(std::string& text) {
    if (!IsWindow()) return 0;
    text = GetWindowText();
    return static_cast<int>(text.size());
}

void CNumericEditEx::SetTextSelectAll(const char* text) {
    SetText(text);
    SetSel(0, -1);
}

// 0 is left, 1 centred, 2 right; another value is stored but changes no style. Each case removes
// the opposing style bits as well, since centre and right must not be set together. A value set
// before the window exists is applied by WM_CREATE.
void CNumericEditEx::SetTextAlign(int align) {
    m_nAlign = align;
    if (!IsWindow()) return;
    if (align == 0) {
        ModifyStyle(pal::ES_CENTER | pal::ES_RIGHT, 0);
    } else if (align == 1) {
        ModifyStyle(pal::ES_RIGHT, pal::ES_CENTER);
    } else if (align == 2) {
        ModifyStyle(pal::ES_CENTER, pal::ES_RIGHT);
    }
    RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
}

void CNumericEditEx::SetSel(int start, int end) {
    if (!IsWindow()) return;
    SendMessage(pal::EM_SETSEL, static_cast<WPARAM>(start), end);
    SendMessage(pal::EM_SCROLLCARET);
}

void CNumericEditEx::GetSel(int* start, int* end) {
    // Both positions are read before they are written: -2/-2 switches select-all-on-click on and
    // -3/-3 switches it off, and neither call returns a selection. Callers who want the selection
    // must therefore initialise both variables to something else, such as 0.
    if (start != nullptr && end != nullptr && *start == -2 && *end == -2) {
        SetSelectAllOnClick(1);
        return;
    }
    if (start != nullptr && end != nullptr && *start == -3 && *end == -3) {
        SetSelectAllOnClick(0);
        return;
    }
    int s = 0, e = 0;
    if (IsWindow()) pal::CEdit::GetSel(s, e);
    if (start != nullptr) *start = s;
    if (end != nullptr) *end = e;
}

void CNumericEditEx::SetReadOnly(int read_only) {
    m_bReadOnly = read_only;
    if (IsWindow()) SendMessage(pal::EM_SETREADONLY, read_only ? 1 : 0);
}

void CNumericEditEx::SetInitialValueType(int type) {
    m_model.SetInitialValueType(type);
    const std::string plain = m_model.PlainText();
    // A field that already holds a non-zero number keeps it; the new initial text replaces only a
    // value that reads as 0.
    if (pal::AtofC(plain.c_str()) != 0.0) return;
    if (type == CNEIT_ZERO) {
        SetText("0");
    } else if (type == CNEIT_DOTZERO) {
        SetText(m_model.LeastText().c_str());
    } else if (type == CNEIT_BLANK) {
        SetText("");
    }
}

void CNumericEditEx::SetFrameStyle(int style) {
    m_nFrameStyle = style;
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
}

void CNumericEditEx::SetColorSet(int colorset) {
    m_nColorSet = colorset;
    if (IsWindow()) Invalidate();
}

// ---- keys ----------------------------------------------------------------------------------

void CNumericEditEx::OnEnter() {
    // Clamping comes before the text is read, so the checks below, the trace and a parent that
    // reads the field on kEnter all see the limited value.
    if (!m_model.PlainMode()) m_model.Clamp();
    std::string text;
    GetPlainText(text);
    text = Trim(text);
    // With m_bTextRequired a zero counts as no entry, so "0.00" is refused just like a blank. The
    // length test below applies to the trimmed plain text: with m_nLeastText at 3, "12" sends no
    // kEnter.
    const bool refused = m_bTextRequired && (text.empty() || pal::AtofC(text.c_str()) == 0.0);
    if (!refused && static_cast<int>(text.size()) >= m_nLeastText) {
        // Disarmed before the event, so that the next change notice, for instance from a text the
        // parent sets in reply, is not reported as kChanged.
        m_bChangeArmed = false;
        Event(kEnter, static_cast<LPARAM>(m_hWnd));
    }
    // A refused Enter is traced too. The window is checked again because the parent may have
    // destroyed it while handling kEnter.
    if (m_bTrace && IsWindow()) zelmng_ContorlTrace(m_hWnd, 190, GetDlgCtrlID(), text.c_str(), 0);
}

void CNumericEditEx::OnKey(UINT key, LPARAM lParam, LRESULT* result, bool* handled) {
    *handled = true;
    *result = 0;
    // A return inside the switch swallows the key; a break reaches the end, where handled is
    // cleared and WindowProc gives the key to the edit.
    const bool dotzero = m_model.InitialValueType() == CNEIT_DOTZERO && !m_model.PlainMode();
    switch (key) {
        case pal::VK_UP:
            Event(kUp, static_cast<LPARAM>(m_hWnd));
            return;
        case pal::VK_DOWN:
            Event(kDown, static_cast<LPARAM>(m_hWnd));
            return;
        case pal::VK_TAB:
            // The key is consumed and the focus is not moved here; that is left to the parent that
            // receives the event.
            SendCtrlEvent2(zelcontrol::MakeEventWParam(GetDlgCtrlID(), ShiftDown() ? kShiftTab : kTab),
                           static_cast<LPARAM>(m_hWnd));
            return;
        case pal::VK_RETURN:
            OnEnter();
            return;
        case pal::VK_DELETE:
            // A read-only field swallows Delete. Plain mode leaves it to the edit, and otherwise
            // the model receives it as character 0x7F, the same way as typed characters.
            if (m_bReadOnly) return;
            if (m_model.PlainMode()) break;
            m_model.Type(0x7F);
            return;
        case pal::VK_HOME:
        case pal::VK_END:
        case pal::VK_LEFT:
        case pal::VK_RIGHT: {
            // In a CNEIT_DOTZERO field the caret keys are swallowed, so the user can't move the
            // caret away from where the model put it. Shift+Home still passes, and a fully
            // selected text is handled separately below.
            if (!dotzero) break;
            int start = 0, end = 0;
            pal::CEdit::GetSel(start, end);
            const int length = GetWindowTextLength();
            // With everything selected the key may drop the selection, but the caret then goes to
            // the end whichever key it was: "0.00" selected from 0 to 4 ends with the caret at 4,
            // even after Home.
            if (length > 0 && start == 0 && end == length) {
                *result = pal::CEdit::WindowProc(pal::WM_KEYDOWN, key, lParam);
                pal::CEdit::SetSel(end, end);
                return;
            }
            if (key == pal::VK_HOME && ShiftDown()) break;
            return;
        }
        default:
            break;
    }
    *handled = false;
}

// ---- frame and painting --------------------------------------------------------------------

void CNumericEditEx::ReloadColors() {
    const int theme = mcfg_GetColorTheme();
    // This runs on every enabled or disabled WM_PAINT, so the roles are looked up again only when
    // the theme number has changed. m_bKeepColors protects colours the theme must not replace.
    if (theme == m_nTheme || m_bKeepColors) return;
    m_nTheme = theme;
    m_crText = Role(2, m_nColorSet);
    m_crBack = Role(19, m_nColorSet);
}

void CNumericEditEx::PaintFrame() {
    pal::CWindowDC dc(this);
    RECT win;
    GetWindowRect(&win);
    RECT rc{0, 0, win.right - win.left, win.bottom - win.top};
    const BOOL enabled = IsWindowEnabled();
    const int b = m_bBorder ? 1 : 0;
    pal::COLORREF strip = zelGetColor2(1, m_nColorSet);
    if (m_nFrameStyle == 2) {
        // The same fill as WM_CTLCOLOREDIT uses for this style, so the band above the text merges
        // with the client area.
        const pal::COLORREF fill = !enabled || m_bReadOnly ? 0xCACCCC : 0xFFFFFF;
        if (b) DrawBorder(&dc, rc.left, rc.top, rc.right, rc.bottom, 0x878787, 0);
        strip = fill;
    } else if (!enabled || m_bReadOnly) {
        strip = zelGetColor2(29, m_nColorSet);
        if (b)
            zelcontrol::GetControlDraw()->DrawEditFrame(&dc, rc, strip, enabled,
                                                        m_bReadOnly ? pal::TRUE : pal::FALSE, m_nColorSet);
    } else if (m_nFrameStyle == 3) {
        if (b) dc.Draw3dRect(&rc, zelGetColor2(6, m_nColorSet), zelGetColor2(6, m_nColorSet));
    } else if (b) {
        zelcontrol::GetControlDraw()->DrawEditFrame(&dc, rc, Rgb(m_crBack), pal::TRUE, pal::FALSE,
                                                    m_nColorSet);
    }
    // WM_NCCALCSIZE moved the client area down by m_nTopInset, so the edit doesn't paint this
    // band. With a border of 1 and an inset of 5, rows 1 to 4 are filled; when the inset equals
    // the border the rectangle is empty and skipped.
    const RECT top{rc.left + b, rc.top + b, rc.right - b, rc.top + m_nTopInset};
    if (top.bottom > top.top) dc.FillSolidRect(&top, strip);
}

void CNumericEditEx::PaintDisabled() {
    // This replaces the edit's own painting, so a CPaintDC is needed to validate the update
    // region; otherwise WM_PAINT would keep coming.
    pal::CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_nFrameStyle == 2 ? 0xCACCCC : zelGetColor2(29, m_nColorSet));
    // RestoreDC puts the previous font back, so the control's font is no longer selected when the
    // device context is released.
    const int saved = dc.SaveDC();
    dc.SelectObject(GetFont());
    dc.SetBkMode(pal::TRANSPARENT);
    RECT text_rc;
    GetRect(&text_rc);
    const pal::DWORD style = GetStyle();
    const int placement = style & pal::ES_CENTER ? 4 : style & pal::ES_RIGHT ? 7 : 1;
    zelcontrol::GetControlDraw()->DrawMultiLineText(
        &dc, 0, placement, m_nFrameStyle == 2 ? 0xCACCCC : zelGetColor2(21, m_nColorSet),
        GetWindowText().c_str(), 0, text_rc);
    dc.RestoreDC(saved);
}

BOOL CNumericEditEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == pal::WM_COMMAND && pal::HIWORD(wParam) == pal::EN_CHANGE) {
        // A disarmed flag suppresses a single notice, because it is armed again right after. Code
        // that changes the text silently must clear it before each change.
        if (m_bChangeArmed && m_bNotifyChange) Event(kChanged, static_cast<LPARAM>(m_hWnd));
        m_bChangeArmed = true;
        *result = 0;
        return pal::TRUE;
    }
    if (message == pal::WM_CTLCOLOREDIT) {
        pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam));
        const BOOL enabled = IsWindowEnabled();
        pal::COLORREF text, back;
        if (m_nFrameStyle == 2) {
            text = enabled ? 0x1E1E1E : 0xA8A8A8;
            back = !enabled || m_bReadOnly ? 0xCACCCC : 0xFFFFFF;
        } else {
            text = Rgb(m_crText);
            back = !enabled || m_bReadOnly ? zelGetColor2(29, m_nColorSet) : Rgb(m_crBack);
        }
        if (dc != nullptr) {
            dc->SetTextColor(text);
            dc->SetBkColor(back);
        }
        // The control holds one brush at a time: the old one is released before the next is
        // fetched, and the new one stays in m_hBrush because the window goes on using it after
        // this returns.
        if (m_hBrush != nullptr) ReleaseResource(m_hBrush);
        m_hBrush = GetSolidBrushResource(back);
        *result = reinterpret_cast<LRESULT>(m_hBrush);
        return pal::TRUE;
    }
    return pal::CEdit::OnChildNotify(message, wParam, lParam, result);
}

BOOL CNumericEditEx::PreTranslateMessage(pal::MSG* msg) {
    if (m_bWheelAsArrows && msg->message == pal::WM_MOUSEWHEEL && msg->hwnd == m_hWnd) {
        // The high word must be read as signed to tell the directions apart. Just a single notch
        // of 120 or -120 becomes an arrow key, which OnKey reports as kUp or kDown; a delta of 240
        // posts nothing.
        const short delta = static_cast<short>(pal::HIWORD(static_cast<pal::DWORD>(msg->wParam)));
        if (delta == 120) PostMessage(pal::WM_KEYDOWN, pal::VK_UP, 0);
        if (delta == -120) PostMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 0);
    }
    return pal::CEdit::PreTranslateMessage(msg);
}

LRESULT CNumericEditEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool dotzero = m_model.InitialValueType() == CNEIT_DOTZERO;
    switch (message) {
        case pal::WM_CREATE: {
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            if (r == -1) return r;
            // The left margin is kept and the right one grows by 3 pixels.
            const auto margins = static_cast<pal::DWORD>(SendMessage(pal::EM_GETMARGINS));
            SendMessage(pal::EM_SETMARGINS, pal::EC_LEFTMARGIN | pal::EC_RIGHTMARGIN,
                        pal::MAKELONG(pal::LOWORD(margins), pal::HIWORD(margins) + 3));
            // From here on, settings made before the window existed are applied. The mask is
            // installed again because the host methods do nothing without a window, and the change
            // flag is armed last, so a disarm during this setup doesn't hide the user's first
            // change.
            SetTextAlign(m_nAlign);
            if (m_bReadOnly) SendMessage(pal::EM_SETREADONLY, 1);
            m_model.InstallMask(m_model.Mask());
            m_bChangeArmed = true;
            return r;
        }
        case pal::WM_SETFONT: {
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            // EC_RIGHTMARGIN makes the edit ignore the low word, so the left margin stays. The
            // frame is recalculated because the top inset depends on the font's height.
            SendMessage(pal::EM_SETMARGINS, pal::EC_RIGHTMARGIN, pal::MAKELONG(0, 3));
            RecalcFrame();
            return r;
        }
        case pal::WM_SIZE:
        case pal::WM_ENABLE: {
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            if (message == pal::WM_ENABLE) Invalidate();
            RecalcFrame();
            return r;
        }
        case pal::WM_NCCALCSIZE: {
            // With wParam 0 the lParam points to a plain RECT and not to NCCALCSIZE_PARAMS, so
            // that form goes to the base class.
            if (wParam == 0 || lParam == 0) break;
            RECT& rc = reinterpret_cast<pal::NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
            const int b = m_bBorder ? 1 : 0;
            // A single-line edit's formatting rectangle is one line of its font high; pal's
            // EM_GETRECT answers the whole client area, so that line is measured from the font.
            int text_height = 0;
            {
                pal::CClientDC dc(this);
                dc.SelectObject(GetFont());
                pal::TEXTMETRIC tm{};
                dc.GetTextMetrics(&tm);
                text_height = tm.tmHeight;
            }
            // For a window 24 high with a border of 1 and a font 14 high, 22 rows are available
            // and the inset is (22 - 14) / 2 + 1 = 5. The client area then starts at row 5 and is
            // 18 high. A font that doesn't fit leaves the inset at the border alone.
            const int available = (rc.bottom - rc.top) - 2 * b;
            m_nTopInset = b;
            if (text_height < available) m_nTopInset = (available - text_height) / 2 + b;
            rc.left += b;
            // The limits here and on the top edge keep the rectangle from turning inside out when
            // the window is smaller than its border and inset.
            rc.right = std::max(rc.left, rc.right - b);
            rc.bottom -= b;
            rc.top = std::min(rc.bottom, rc.top + m_nTopInset);
            return 0;
        }
        case pal::WM_NCPAINT: {
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            // Drawn after the base class, so that its frame doesn't cover this one.
            PaintFrame();
            return r;
        }
        case pal::WM_PAINT:
            ReloadColors();
            if (!IsWindowEnabled()) {
                PaintDisabled();
                return 0;
            }
            break;
        case pal::WM_CHAR: {
            const UINT ch = static_cast<UINT>(wParam);
            // Tab and Enter were already dealt with as WM_KEYDOWN in OnKey, so their characters
            // are dropped here.
            if (ch == '\t' || ch == '\r' || ch == '\n' || m_bReadOnly) return 0;
            if (m_model.PlainMode()) {
                const bool allowed =
                    (ch >= '0' && ch <= '9') || ch == 8 || ch == 0x7F || ch == '.' || ch == '\'' || ch == '-';
                return allowed ? pal::CEdit::WindowProc(message, wParam, lParam) : 0;
            }
            m_model.Type(ch);
            return 0;
        }
        case pal::WM_KEYDOWN: {
            LRESULT result = 0;
            bool handled = false;
            OnKey(static_cast<UINT>(wParam), lParam, &result, &handled);
            if (handled) return result;
            break;
        }
        case pal::WM_IME_COMPOSITION:
            if (wParam >= 0x2A && wParam <= 0x39) break;
            return 0;
        case pal::WM_LBUTTONDOWN:
            // On a click into an unfocused field this clears the flag first, then the base class
            // takes the focus and WM_SETFOCUS sets it again, so the button's release selects
            // everything. In a field that already has the focus it stays cleared, and the release
            // keeps the caret. Clearing it after the base call would break the first case.
            m_bSelectOnFocusClick = false;
            // Swallowed so that the edit can't move the caret in a focused CNEIT_DOTZERO field.
            if (GetFocus() == this && dotzero) return 0;
            break;
        case pal::WM_NCLBUTTONDOWN:
            m_bSelectOnFocusClick = false;
            break;
        case pal::WM_LBUTTONDBLCLK: {
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            if (dotzero) SelectAll();
            return r;
        }
        case pal::WM_LBUTTONUP: {
            if (m_bSelectOnFocusClick) {
                // The click that gave the focus selects everything; the next one places the caret.
                m_bSelectOnFocusClick = false;
                m_bFocusJustGained = false;
                SelectAll();
                return pal::CEdit::WindowProc(message, wParam, lParam);
            }
            int start = 0, end = 0;
            pal::CEdit::GetSel(start, end);
            // Still set when the focus came without a click, for example from the keyboard, and
            // this is the first click since. A selection dragged with the mouse is kept unless the
            // field is CNEIT_DOTZERO.
            if (m_bFocusJustGained) {
                if (dotzero) {
                    m_bFocusJustGained = false;
                    SelectAll();
                } else if (m_bFullSelection && !m_bOneCharSelect) {
                    m_bFocusJustGained = false;
                    if (start == end) SelectAll();
                }
            }
            if (m_bSelectAllOnClick) SelectAll();
            pal::CEdit::GetSel(start, end);
            // Selects the character after the caret, stepping over a thousands comma: in "1,234" a
            // caret at 1 stands before the comma, so 2 to 3, the "2", is selected. At the end of
            // the text nothing is selected.
            if (m_bOneCharSelect && !dotzero && start == end) {
                const std::string text = GetWindowText().substr(0, zelcontrol::NumericText::kMaxText);
                const int c = start;
                if (c >= 0 && c < static_cast<int>(text.size())) {
                    if (c > 0 && text[static_cast<std::size_t>(c)] == ',' &&
                        c + 1 < static_cast<int>(text.size()))
                        pal::CEdit::SetSel(c + 1, c + 2);
                    else
                        pal::CEdit::SetSel(c, c + 1);
                }
            }
            break;
        }
        case pal::WM_SETFOCUS: {
            m_bFocusJustGained = true;
            m_bSelectOnFocusClick = true;
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            if (m_bFullSelection) SelectAll();
            Event(kFocusIn, static_cast<LPARAM>(wParam));
            return r;
        }
        case pal::WM_KILLFOCUS: {
            // The limits are applied before kFocusOut goes out, so a parent that reads the field
            // in reply gets the clamped value.
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            m_bSelectOnFocusClick = false;
            // As on Enter, a plain-mode text (a fractional price such as 112'16) is not clamped:
            // it is no decimal number the limits could be held against.
            if (!m_model.PlainMode()) m_model.Clamp();
            Event(kFocusOut, static_cast<LPARAM>(wParam));
            return r;
        }
        case pal::WM_CUT:
        // Both would remove characters without the model taking part, so they are swallowed, in
        // plain mode too.
        case pal::WM_CLEAR:
            return 0;
        case pal::WM_PASTE: {
            if (m_bReadOnly || (GetStyle() & pal::ES_READONLY)) break;
            // The edit pastes first and the model then judges the whole resulting text; if SetText
            // refuses it, the text from before the paste is put back. Plain mode keeps whatever
            // was pasted.
            const std::string before = GetWindowText();
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            if (!m_model.PlainMode() && !m_model.SetText(GetWindowText())) m_model.SetText(before);
            return r;
        }
        default:
            break;
    }
    return pal::CEdit::WindowProc(message, wParam, lParam);
}
