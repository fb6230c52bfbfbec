// The masked edit: colours, frame, keys, characters, clipboard and focus.

#include <QPointer>

#include <algorithm>
#include <array>

#include "colors.h"
#include "pal/controls/combobox.h"
#include "pal/imm.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "trim.h"
#include "zelManage/preference.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/editex.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

// Puts a mask model between the user and a system edit control. WindowProc routes keys, characters
// and clipboard messages to their handlers, which convert the selection to mask entries, change
// the model and write the outcome back through UpdateWindowText or move the caret. Events are sent
// synchronously to a notify window or the parent, and since the receiver may destroy the edit,
// handlers that go on afterwards hold a QPointer and ask Lives first. OnNcCalcSize computes the
// top inset that centres a single line, and OnNcPaint fills the band this leaves.
ZELCONTROL_DEFINE_CLASS(CEditEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateEdit, 502, zelcontrol::IEditEx)

using pal::BOOL;
using pal::COLORREF;
using pal::FALSE;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::TRUE;
using pal::UINT;
using pal::WPARAM;

namespace {

std::string TrimRight(const std::string& s) {
    // Removes blanks at the end only: " ab  " becomes " ab", and a string made up of blanks
    // becomes empty.
    const std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// An event or a notice sent from the edit may end it, window and object, in its receiver's
// handler (a screen that closes on Enter): only a guard taken before the sending says whether
// anything of the edit may still be touched.
bool Lives(const QPointer<CEditEx>& self) {
    // QPointer turns null when the object is deleted; the IsWindow test covers an object that has
    // outlived its window.
    return self && self->IsWindow();
}

bool ShiftHeld() {
    return pal::GetAsyncKeyState(pal::VK_SHIFT) != 0;
}

// Look 2 paints with these fixed colours in place of the colour set: grey when disabled or
// read-only, white otherwise.
constexpr COLORREF kFlatFrame = 0x878787;
constexpr COLORREF kFlatGrey = 0xCACCCC;
constexpr COLORREF kFlatWhite = 0xFFFFFF;

}  // namespace

void ImeSwitchToNative(pal::CWnd* control) {
    if (control == nullptr || !control->IsWindow()) return;
    pal::HIMC context = pal::ImmGetContext(control->m_hWnd);
    pal::DWORD conversion = 0, sentence = 0;
    // The status is written only when the native bit is missing, and the sentence mode is handed
    // back as read. The context is released below even if the status could not be read.
    if (context != nullptr && pal::ImmGetConversionStatus(context, &conversion, &sentence) &&
        !(conversion & pal::IME_CMODE_NATIVE)) {
        pal::ImmSetConversionStatus(context, (conversion | pal::IME_CMODE_NATIVE) & ~pal::IME_CMODE_KATAKANA,
                                    sentence);
    }
    if (context != nullptr) pal::ImmReleaseContext(control->m_hWnd, context);
}

void ImeSwitchToAlpha(pal::CWnd* control) {
    if (control == nullptr || !control->IsWindow()) return;
    pal::HIMC context = pal::ImmGetContext(control->m_hWnd);
    pal::DWORD conversion = 0, sentence = 0;
    // The reverse of ImeSwitchToNative: it acts only while the native bit is set, and clears the
    // katakana bit along with it.
    if (context != nullptr && pal::ImmGetConversionStatus(context, &conversion, &sentence) &&
        (conversion & pal::IME_CMODE_NATIVE)) {
        pal::ImmSetConversionStatus(context, conversion & ~(pal::IME_CMODE_NATIVE | pal::IME_CMODE_KATAKANA),
                                    sentence);
    }
    if (context != nullptr) pal::ImmReleaseContext(control->m_hWnd, context);
}

void ImeSwitchToMode(pal::CWnd* control, int mode) {
    // A mode other than these two leaves the input method as the user has it.
    if (mode == zelcontrol::CIME_KOREAN) {
        ImeSwitchToNative(control);
    } else if (mode == zelcontrol::CIME_ENGLISH) {
        ImeSwitchToAlpha(control);
    }
}

CEditEx::CEditEx()
    : m_crBack(RgbMakePimColor(zelGetColor2(19, 0))),
      m_crText(RgbMakePimColor(zelGetColor2(2, 0))),
      m_hFixedFont(zelGetFont(4)),
      m_crBorder(RgbMakePimColor(zelGetColor2(22, 0))) {
    m_brBack.CreateSolidBrush(Rgb(m_crBack));
    SetMaskText("");
}

CEditEx::~CEditEx() {
    // Destroying the window here, before the members go, lets the messages of its destruction
    // still find a complete CEditEx.
    if (IsWindow()) DestroyWindow();
    m_mask.clear();
}

// --- events ------------------------------------------------------------------------------------

LRESULT CEditEx::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    // A living parent is required even when a notify window is set; without one nothing is sent
    // and the answer is 0. SendMessage waits for the receiver, so its answer can steer the caller:
    // HandleKeyDown looks for -2, HandleChar for a non-zero value.
    pal::CWnd* parent = IsWindow() ? GetParent() : nullptr;
    if (parent == nullptr || !parent->IsWindow()) return 0;
    pal::CWnd* notify = m_pNotifyWnd;
    pal::CWnd* to = notify != nullptr && notify->IsWindow() ? notify : parent;
    return to->SendMessage(zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

LRESULT CEditEx::SendCtrlEvent2(WPARAM wParam, LPARAM lParam) {
    // Takes the same route as SendCtrlEvent under a second message number; the Tab key reports
    // through it.
    pal::CWnd* parent = IsWindow() ? GetParent() : nullptr;
    if (parent == nullptr || !parent->IsWindow()) return 0;
    pal::CWnd* notify = m_pNotifyWnd;
    pal::CWnd* to = notify != nullptr && notify->IsWindow() ? notify : parent;
    return to->SendMessage(zelcontrol::WM_ZELCTRL_EVENT2, wParam, lParam);
}

LRESULT CEditEx::Event(int code, LPARAM lParam) {
    return SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), lParam);
}

LRESULT CEditEx::Event2(int code, LPARAM lParam) {
    return SendCtrlEvent2(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), lParam);
}

// --- setters -----------------------------------------------------------------------------------

void CEditEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CEditEx::RecalcFrame() {
    // SWP_FRAMECHANGED makes the system ask for the client area again, which runs OnNcCalcSize and
    // renews m_nTopInset. The other flags keep position, size, order and activation as they are.
    if (IsWindow())
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     pal::SWP_FRAMECHANGED | pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER |
                         pal::SWP_NOACTIVATE);
}

void CEditEx::SetBackColor(PimColor color) {
    // Stored before the window test, so a colour set early is in place once the window exists.
    // RefreshTheme overwrites it at a theme change unless m_bFixedColors is set.
    m_crBack = color;
    if (!IsWindow()) return;
    Redraw();
    if (SingleLine()) RecalcFrame();
}

void CEditEx::SetForeColor(PimColor color) {
    m_crText = color;
    if (!IsWindow()) return;
    Redraw();
    if (SingleLine()) RecalcFrame();
}

void CEditEx::SetLimitText(int limit) {
    // The member keeps the given value, while the control gets at least 0. HandleChar compares
    // against the member to tell when the input is full.
    m_nLimit = limit;
    if (IsWindow()) SendMessage(pal::EM_LIMITTEXT, static_cast<WPARAM>(std::max(limit, 0)), 0);
}

// The mask's text is written once the window is made. An existing edit is never subclassed here
// (windows are made in code), so there is no subclassing step that writes it.
BOOL CEditEx::Create(pal::DWORD style, const RECT& rect, pal::CWnd* parent, UINT id) {
    if (!pal::CEdit::Create(style, rect, parent, id)) return FALSE;
    // A limit set before the window existed was only stored, so it is handed to the control here.
    SendMessage(pal::EM_LIMITTEXT, static_cast<WPARAM>(std::max(m_nLimit, 0)), 0);
    if (!m_mask.empty()) UpdateWindowText(0);
    return TRUE;
}

int CEditEx::GetText(std::string& out) {
    out.clear();
    if (!IsWindow()) return 0;
    out = GetInputText();
    // Trailing blanks may be unfilled mask positions, so they are cut unless m_bIncludePrompt is
    // set. The returned length is that of the cut text, in bytes.
    if (!m_bIncludePrompt) out = TrimRight(out);
    return static_cast<int>(out.size());
}

std::string CEditEx::GetTextString() {
    std::string text;
    GetText(text);
    return text;
}

int CEditEx::GetRawText(std::string& out) {
    // Gives the window text as shown, with the mask's literals and prompts, where GetText gives
    // the input alone.
    out = IsWindow() ? CWnd::GetWindowText() : std::string();
    return static_cast<int>(out.size());
}

void CEditEx::SetText(const char* text) {
    // The text reaches WindowProc as WM_SETTEXT, where a masked edit strips the literals and
    // passes the rest to the model.
    if (IsWindow()) CWnd::SetWindowText(text != nullptr ? text : "");
}

void CEditEx::SetSel(int start, int end) {
    if (!IsWindow()) return;
    SendMessage(pal::EM_SETSEL, static_cast<WPARAM>(start), end);
    SendMessage(pal::EM_SCROLLCARET, 0, 0);
}

void CEditEx::GetSel(int& start, int& end) {
    start = end = 0;
    if (!IsWindow()) return;
    pal::DWORD s = 0, e = 0;
    SendMessage(pal::EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

void CEditEx::SetImeMode(int mode) {
    // The mode is remembered because WM_SETFOCUS applies it again whenever the edit gets the
    // focus; without a window the call below does nothing.
    m_nImeMode = mode;
    ImeSwitchToMode(this, mode);
}

void CEditEx::SetLook(int look) {
    m_nLook = look;
    Redraw();
}

void CEditEx::SetColorSet(int set) {
    m_nColorSet = set;
    if (IsWindow()) Invalidate();
}

// The window's selection counts characters on screen, while the mask model counts entries.
// Handlers that change the model take their range from here and go back by UpdateWindowText or
// OffsetFromEntry.
void CEditEx::EntrySel(int& start, int& end) const {
    int s = 0, e = 0;
    pal::CEdit::GetSel(s, e);
    start = EntryFromOffset(s);
    end = EntryFromOffset(e, true);
}

std::string CEditEx::TrimmedText() {
    return Trim(GetTextString());
}

// --- painting ----------------------------------------------------------------------------------

void CEditEx::RefreshTheme() {
    const int theme = mcfg_GetColorTheme();
    // Fixed colours stop the reload altogether. Otherwise a new theme replaces colours given
    // through SetBackColor and SetForeColor as well.
    if (theme == m_nTheme || m_bFixedColors) return;
    m_nTheme = theme;
    m_crText = RgbMakePimColor(zelGetColor2(2, m_nColorSet));
    m_crBack = RgbMakePimColor(zelGetColor2(19, m_nColorSet));
}

bool CEditEx::ReadOnlyLook() const {
    return (GetStyle() & pal::ES_READONLY) && !m_bReadOnlyNormalLook;
}

BOOL CEditEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The parent's colour request comes back to the edit here. A disabled or read-only edit asks
    // with the static message, so both are answered.
    if (message != pal::WM_CTLCOLOREDIT && message != pal::WM_CTLCOLORSTATIC)
        return pal::CEdit::OnChildNotify(message, wParam, lParam, result);
    pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam));
    COLORREF text = 0, back = 0;
    const bool enabled = IsWindowEnabled() != 0;
    if (m_nLook == 2) {
        text = enabled ? 0x1E1E1E : 0xA8A8A8;
        back = !enabled || ReadOnlyLook() ? kFlatGrey : kFlatWhite;
    } else {
        text = Rgb(m_crText);
        // Being disabled ranks before read-only: a disabled field keeps its own text colour on
        // background 29, while the read-only look changes text and background together.
        if (!enabled) {
            back = zelGetColor2(29, m_nColorSet);
        } else if (ReadOnlyLook()) {
            back = zelGetColor2(29, m_nColorSet);
            text = zelGetColor2(30, m_nColorSet);
        } else {
            back = Rgb(m_crBack);
        }
    }
    // The old brush is deleted before its successor is made, so repeated painting does not pile up
    // brushes. It stays a member because the control uses the returned handle after this call has
    // ended.
    m_brBack.DeleteObject();
    m_brBack.CreateSolidBrush(back);
    if (dc != nullptr) {
        dc->SetTextColor(text);
        dc->SetBkColor(back);
    }
    if (result != nullptr) *result = reinterpret_cast<LRESULT>(static_cast<pal::HBRUSH>(m_brBack));
    return TRUE;
}

// The frame: the two-pixel border and the top band that centres the line.
void CEditEx::OnNcCalcSize(BOOL calc_valid_rects, pal::NCCALCSIZE_PARAMS* params) {
    if (calc_valid_rects && params != nullptr) {
        const int inset = m_bBorder ? 2 : 0;
        // The first rectangle comes in as the window and goes out as the client area, so whatever
        // is taken off here becomes frame.
        RECT& r = params->rgrc[0];
        if (SingleLine()) {
            m_nTopInset = inset;
            // The line's height is that of the font: the formatting rectangle here is the client
            // area less its margins, which this very computation decides.
            pal::CClientDC dc(this);
            pal::CFont* old = dc.SelectObject(GetFont());
            const int text_height = dc.GetTextExtent("0").cy;
            dc.SelectObject(old);
            const int available = (r.bottom - r.top) - 2 * inset;
            // With a window 24 high, an inset of 2 and text 14 high, 20 pixels are available and
            // the top inset becomes 2 + (20 - 14) / 2 = 5. Text that does not fit leaves just the
            // border inset.
            if (text_height < available) m_nTopInset = inset + (available - text_height) / 2;
        }
        r.left += inset;
        r.right -= inset;
        r.bottom -= inset;
        r.top += m_nTopInset;
        // A window smaller than its frame would turn the rectangle inside out; this makes it empty
        // instead.
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
    }
    pal::CEdit::OnNcCalcSize(calc_valid_rects, params);
}

void CEditEx::OnNcPaint() {
    // The base class paints first, so the frame and the corner drawn below end up on top.
    pal::CEdit::OnNcPaint();
    pal::CWindowDC dc(this);
    RECT window{};
    GetWindowRect(&window);
    // A window context has its origin at the window's top-left corner, hence a rectangle from 0,0
    // and not screen coordinates.
    RECT rc{0, 0, window.right - window.left, window.bottom - window.top};
    const bool enabled = IsWindowEnabled() != 0;
    const int inset = m_bBorder ? 2 : 0;
    zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
    // With both scroll bars, the square between them (from the client area's bottom-right corner
    // to the window's) takes the field's colour; the frame goes over its outer edge.
    RECT corner{};
    if ((GetStyle() & (pal::WS_HSCROLL | pal::WS_VSCROLL)) == (pal::WS_HSCROLL | pal::WS_VSCROLL)) {
        RECT client{};
        GetClientRect(&client);
        pal::POINT origin{0, 0};
        ClientToScreen(&origin);
        // The client origin is on the screen; subtracting the window's position and adding the
        // client size gives the corner in window coordinates.
        corner = {origin.x - window.left + client.right, origin.y - window.top + client.bottom, rc.right,
                  rc.bottom};
    }
    if (m_nLook == 2) {
        const COLORREF fill = !enabled || ReadOnlyLook() ? kFlatGrey : kFlatWhite;
        if (corner.right > corner.left) dc.FillSolidRect(&corner, fill);
        if (m_bBorder) {
            RECT frame = rc;
            painter->DrawBorder(&dc, zelcontrol::CBS_THINCOLOR, &frame, kFlatFrame);
            RECT inner = frame;
            // Four strips one pixel wide line the rectangle as DrawBorder has left it, so the
            // inside of the border takes the field's colour.
            RECT sides[4] = {{inner.left, inner.top, inner.right, inner.top + 1},
                             {inner.left, inner.bottom - 1, inner.right, inner.bottom},
                             {inner.left, inner.top, inner.left + 1, inner.bottom},
                             {inner.right - 1, inner.top, inner.right, inner.bottom}};
            for (RECT& side : sides)
                dc.FillSolidRect(&side, fill);
        }
        // These rows lie above the client area, and client painting does not reach them. With
        // inset 2 and m_nTopInset 5 the band is three rows high; with equal values it is empty and
        // skipped.
        RECT band{inset, inset, rc.right - inset, m_nTopInset};
        if (band.bottom > band.top) dc.FillSolidRect(&band, fill);
        return;
    }
    if (corner.right > corner.left) {
        const COLORREF fill = !enabled         ? zelGetColor2(1, m_nColorSet)
                              : ReadOnlyLook() ? zelGetColor2(29, m_nColorSet)
                                               : Rgb(m_crBack);
        dc.FillSolidRect(&corner, fill);
    }
    if (m_bBorder) {
        COLORREF inner = zelGetColor2(19, m_nColorSet);
        BOOL read_only = FALSE;
        if (!enabled) {
            inner = zelGetColor2(1, m_nColorSet);
        } else if (GetStyle() & pal::ES_READONLY) {
            read_only = TRUE;
            inner = m_bReadOnlyNormalLook ? Rgb(m_crBack) : zelGetColor2(29, m_nColorSet);
        }
        painter->DrawEditFrame(&dc, rc, inner, enabled ? TRUE : FALSE, read_only, m_nColorSet);
        // The own border colour is drawn over the frame just for an enabled, writable field with
        // fixed colours, and only if it differs from the default of role 22.
        if (enabled && !read_only && m_bFixedColors && m_crBorder != RgbMakePimColor(zelGetColor2(22, 0))) {
            dc.Draw3dRect(&rc, Rgb(m_crBorder), Rgb(m_crBorder));
        }
    }
    RECT band{inset, inset, rc.right - inset, m_nTopInset};
    if (band.bottom > band.top)
        dc.FillSolidRect(&band, zelGetColor2(!enabled || ReadOnlyLook() ? 29 : 1, m_nColorSet));
}

void CEditEx::PaintDisabled() {
    // Making the paint context validates the area, so WM_PAINT can return without calling the base
    // class.
    pal::CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, m_nLook == 2 ? kFlatGrey : zelGetColor2(1, m_nColorSet));
    int placement = zelcontrol::CTA_MIDDLELEFT;
    if (GetStyle() & pal::ES_CENTER) placement = zelcontrol::CTA_MIDDLECENTER;
    if (GetStyle() & pal::ES_RIGHT) placement = zelcontrol::CTA_MIDDLERIGHT;
    // CTA_MIDDLELEFT in m_nDisabledAlign means that the window style decides; another value
    // overrides the style.
    if (m_nDisabledAlign != zelcontrol::CTA_MIDDLELEFT) placement = m_nDisabledAlign;
    RECT text_rect{};
    GetRect(&text_rect);
    pal::CFont* old = dc.SelectObject(GetFont());
    dc.SetBkMode(pal::TRANSPARENT);
    const std::string text = CWnd::GetWindowText();
    zelcontrol::GetControlDraw()->DrawMultiLineText(&dc, 0, placement,
                                                    m_nLook == 2 ? 0xA8A8A8 : zelGetColor2(21, m_nColorSet),
                                                    text.c_str(), 0, text_rect);
    dc.SelectObject(old);
}

// The caret of a masked line: as wide as a digit in overwrite mode, the system's thin caret in
// insert mode. The edit here draws the caret itself, so only its width is given; its height
// stays the line's.
void CEditEx::ShapeCaret() {
    // The caret belongs to the window with the focus, so an edit without it has nothing to shape.
    if (!SingleLine() || GetMaskText().empty() || GetFocus() != this) return;
    int width = 0;
    if (!m_bInsertMode) {
        pal::CClientDC dc(this);
        pal::CFont* old = dc.SelectObject(GetFont());
        width = dc.GetTextExtent("0").cx;
        dc.SelectObject(old);
    }
    SetCaretWidth(width);
}

// Keys and clicks come by the message loop; the focus and a new font, which are sent, shape it
// at the end of their own handling (WindowProc), as the focus may arrive after the click here.
BOOL CEditEx::PreTranslateMessage(pal::MSG* msg) {
    const BOOL result = pal::CEdit::PreTranslateMessage(msg);
    if (msg->hwnd == m_hWnd) {
        switch (msg->message) {
            case pal::WM_KEYDOWN:
            // At this point the message has not been dispatched yet: pressing Insert switches the
            // mode afterwards in HandleKeyDown, and the key's release shows the new width.
            case pal::WM_KEYUP:
            case pal::WM_LBUTTONDOWN:
            case pal::WM_LBUTTONUP:
                ShapeCaret();
                break;
            default:
                break;
        }
    }
    return result;
}

// --- keys --------------------------------------------------------------------------------------

LRESULT CEditEx::HandleKeyDown(WPARAM wParam, LPARAM lParam) {
    const UINT vk = static_cast<UINT>(wParam);
    // Taken before the first event leaves, since the object itself cannot be asked once it has
    // been deleted.
    const QPointer<CEditEx> self(this);
    if (Masked()) {
        int start = 0, end = 0;
        switch (vk) {
            case pal::VK_DELETE: {
                EntrySel(start, end);
                if (start >= MaskCount()) return 0;
                // Without a selection the range covers one entry. If nothing in it can be removed,
                // it slides to the right: where entry 2 is a literal, 2 to 3 gives 0 and 3 to 4 is
                // tried next, until the end of the mask.
                if (start == end) end = start + 1;
                int removed = DeleteRange(start, end);
                while (removed == 0 && end < MaskCount()) {
                    ++start;
                    ++end;
                    removed = DeleteRange(start, end);
                }
                if (removed > 0) UpdateWindowText(start);
                return 0;
            }
            case pal::VK_HOME:
            case pal::VK_RIGHT:
                // The control moves the caret by its own rules first, then the caret is pushed on
                // to an input position. With Shift held that push is left out, as it would undo
                // the selection being extended.
                pal::CEdit::WindowProc(pal::WM_KEYDOWN, wParam, lParam);
                if (!ShiftHeld()) {
                    EntrySel(start, end);
                    MoveCaretToNextInput(start);
                }
                return 0;
            case pal::VK_LEFT:
                pal::CEdit::WindowProc(pal::WM_KEYDOWN, wParam, lParam);
                if (!ShiftHeld()) {
                    EntrySel(start, end);
                    // Moving left looks backwards for the input position; a search forwards would
                    // bring the caret back to where it came from.
                    MoveCaretToPrevInput(start);
                }
                return 0;
            case pal::VK_UP:
            case pal::VK_DOWN: {
                const bool up = vk == pal::VK_UP;
                const LRESULT answer = Event(up ? 105 : 106, static_cast<LPARAM>(m_hWnd));
                if (!Lives(self)) return 0;
                // An answer of -2 keeps the key from the control, though the caret is still
                // brought to an input position below. The second Lives test is needed because the
                // control's own handling may notify others too.
                if (answer != -2) pal::CEdit::WindowProc(pal::WM_KEYDOWN, wParam, lParam);
                if (!Lives(self)) return 0;
                if (!ShiftHeld()) {
                    EntrySel(start, end);
                    if (up) {
                        MoveCaretToPrevInput(start);
                    } else {
                        MoveCaretToNextInput(start);
                    }
                }
                return 0;
            }
            case pal::VK_INSERT:
                m_bInsertMode = !m_bInsertMode;
                return 0;
            case pal::VK_RETURN: {
                const std::string text = TrimmedText();
                // Enter is reported only if the trimmed input meets both conditions: with m_nLeast
                // at 4, "123" sends nothing.
                if ((!m_bTextRequired || !text.empty()) && static_cast<int>(text.size()) >= m_nLeast)
                    Event(100, static_cast<LPARAM>(m_hWnd));
                return 0;
            }
            case pal::VK_TAB:
                Event2(ShiftHeld() ? 127 : 126, static_cast<LPARAM>(m_hWnd));
                return 0;
            default:
                return pal::CEdit::WindowProc(pal::WM_KEYDOWN, wParam, lParam);
        }
    }
    if (SingleLine()) {
        switch (vk) {
            case pal::VK_RETURN: {
                const bool password = (GetStyle() & pal::ES_PASSWORD) != 0;
                // A password field created read-only reports Enter without a look at its content.
                if (m_bPasswordReadOnly && password) {
                    Event(100, static_cast<LPARAM>(m_hWnd));
                } else {
                    std::string text;
                    // A password is measured as it stands, so its blanks count towards m_nLeast;
                    // other text is trimmed first.
                    if (password) {
                        GetRawText(text);
                    } else {
                        text = TrimmedText();
                    }
                    if ((!m_bTextRequired || !text.empty()) && static_cast<int>(text.size()) >= m_nLeast)
                        Event(100, static_cast<LPARAM>(m_hWnd));
                }
                if (!Lives(self)) return 0;
                return pal::CEdit::WindowProc(pal::WM_KEYDOWN, wParam, lParam);
            }
            case pal::VK_UP:
            case pal::VK_DOWN:
                // Unlike in the masked branch, -2 ends the handling at once and the control does
                // not see the key.
                if (Event(vk == pal::VK_UP ? 105 : 106, static_cast<LPARAM>(m_hWnd)) == -2 || !Lives(self))
                    return 0;
                return pal::CEdit::WindowProc(pal::WM_KEYDOWN, wParam, lParam);
            case pal::VK_TAB:
                Event2(ShiftHeld() ? 127 : 126, static_cast<LPARAM>(m_hWnd));
                if (!Lives(self)) return 0;
                return pal::CEdit::WindowProc(pal::WM_KEYDOWN, wParam, lParam);
            default:
                break;
        }
    }
    return pal::CEdit::WindowProc(pal::WM_KEYDOWN, wParam, lParam);
}

// --- characters --------------------------------------------------------------------------------

LRESULT CEditEx::HandleChar(WPARAM wParam, LPARAM lParam) {
    const UINT ch = static_cast<UINT>(wParam);
    const bool enter_tab_escape = ch == '\r' || ch == '\t' || ch == 0x1B;
    // This kind of field bypasses the filter and the events and leaves the character to the
    // control.
    if (m_bPasswordReadOnly && (GetStyle() & pal::ES_PASSWORD))
        return pal::CEdit::WindowProc(pal::WM_CHAR, wParam, lParam);
    const QPointer<CEditEx> self(this);
    if (m_bCharFilter) {
        // The receiver gets a pointer to the character and the two halves of lParam. The array
        // lives on this stack frame, so the pointer holds for the duration of the event only; a
        // non-zero answer drops the character.
        std::array<std::uint32_t, 3> values{ch, static_cast<std::uint32_t>(lParam & 0xFFFF),
                                            static_cast<std::uint32_t>((lParam >> 16) & 0xFFFF)};
        if (Event(141, reinterpret_cast<LPARAM>(values.data())) != 0 || !Lives(self)) return 0;
    }
    auto owner_dropped = [this] {
        return m_pOwnerCombo != nullptr && m_pOwnerCombo->IsWindow() &&
               m_pOwnerCombo->SendMessage(pal::CB_GETDROPPEDSTATE) != 0;
    };
    if (!Masked()) {
        // Enter in a single line is swallowed, except while the owning combo box has its list
        // open; then the control gets it.
        if (ch == '\r' && SingleLine()) {
            if (owner_dropped()) pal::CEdit::WindowProc(pal::WM_CHAR, wParam, lParam);
        } else if ((GetStyle() & pal::ES_PASSWORD) && CWnd::GetWindowTextLength() > m_nLimit) {
            // a password already over the limit takes nothing more
        } else {
            pal::CEdit::WindowProc(pal::WM_CHAR, wParam, lParam);
        }
        if (!Lives(self)) return 0;
        // Reports a full field after the character has been handled: with a limit of 6, the sixth
        // character sends event 101. Enter, Tab and Escape do not count as filling it.
        if (static_cast<int>(TrimmedText().size()) >= m_nLimit && !enter_tab_escape)
            Event(101, static_cast<LPARAM>(m_hWnd));
        return 0;
    }
    if (ch >= 0x80) return 0;  // a masked edit takes single-byte characters only
    // The completion check follows every character that reaches the mask, a refused one and a
    // control character as well: a full input reports itself again however the key ended.
    auto completion_check = [&]() -> LRESULT {
        if (!Lives(self)) return 0;
        int s = 0, e = 0;
        pal::CEdit::GetSel(s, e);
        const std::string mask_text = GetMaskText();
        // In overwrite mode the input may look full from the start, so a caret standing before the
        // end of the mask means that the user is still typing.
        if (!m_bInsertMode && !mask_text.empty() && s == e && EntryFromOffset(s) < MaskCount()) return 0;
        if (enter_tab_escape) return 0;
        if (static_cast<int>(TrimmedText().size()) >= m_nLimit) {
            Event(101, static_cast<LPARAM>(m_hWnd));
            return 0;
        }
        // A second test for an input below the limit: the window text must be at least as long as
        // the mask text and hold no blank. For a mask text of five characters, "12-34" passes and
        // "12-3 " does not.
        std::string raw;
        GetRawText(raw);
        raw = Trim(raw);
        if (!mask_text.empty() && raw.size() >= mask_text.size() && raw.find(' ') == std::string::npos &&
            pal::GetAsyncKeyState(pal::VK_CONTROL) == 0)
            Event(101, static_cast<LPARAM>(m_hWnd));
        return 0;
    };
    int start = 0, end = 0;
    EntrySel(start, end);
    // With spaces not allowed the bound is 33, so a space (32) takes the control character branch
    // and does not reach SetCharAt or InsertChar.
    const UINT control_below = m_bAllowSpace ? 32 : 33;
    if (ch < control_below) {
        if (ch == '\b') {
            if (start != end) {
                // If the selection holds nothing that can be removed, control falls through to the
                // step below, which takes the entry before it.
                if (DeleteRange(start, end) > 0) {
                    UpdateWindowText(start);
                    return completion_check();
                }
            }
            if (start > 0) {
                int s = start - 1;
                // Both cases give the one entry before start. The range then slides left over what
                // cannot be removed: from 3, if 2 to 3 gives 0, then 1 to 2 is tried, and the
                // caret ends at 1.
                int e = start == end ? end : start;
                int removed = DeleteRange(s, e);
                while (removed == 0 && s > 0) {
                    --s;
                    --e;
                    removed = DeleteRange(s, e);
                }
                if (removed > 0) UpdateWindowText(s);
            }
            return completion_check();
        }
        if (ch == '\r' && SingleLine()) {
            if (owner_dropped()) pal::CEdit::WindowProc(pal::WM_CHAR, wParam, lParam);
            return completion_check();
        }
        pal::CEdit::WindowProc(pal::WM_CHAR, wParam, lParam);
        return completion_check();
    }
    const char c = static_cast<char>(ch);
    int result = 0;
    if (start == end) {
        // A character typed at a literal is refused, but the caret moves on to the next input
        // position, so the next key can land.
        if (!IsInputPosition(start)) {
            OnInvalidChar(ch);
            MoveCaretToNextInput(start);
            return completion_check();
        }
        result = m_bInsertMode ? InsertChar(start, c) : SetCharAt(start, c);
    } else {
        // A selection without any removable input refuses the character and leaves the text as it
        // was.
        if (DeleteRange(start, end) == 0) {
            OnInvalidChar(ch);
            MoveCaretToNextInput(start);
            return completion_check();
        }
        result = InsertChar(start, c);
        // The selection has already gone from the model even though the new character was refused,
        // so the window must be brought up to date.
        if (result < 0) UpdateWindowText(start);
    }
    if (result < 0) {
        OnInvalidChar(ch);
    } else {
        // A non-negative result is taken as the entry that received the character: a result of 4
        // sends the caret to 5 or to the next input position after it.
        const int position = result + 1;
        if (!m_bInsertMode) {
            UpdateWindowText(position);
        } else {
            MoveCaretToNextInput(position);
        }
    }
    return completion_check();
}

// --- clipboard ---------------------------------------------------------------------------------

LRESULT CEditEx::HandleClipboard(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool masked = Masked();
    int start = 0, end = 0;
    // Read before the control acts, because cutting or pasting moves the selection.
    EntrySel(start, end);
    const QPointer<CEditEx> self(this);
    switch (message) {
        case pal::WM_CUT:
            if (masked) {
                // Copy only: the mask model removes the characters.
                pal::CEdit::WindowProc(pal::WM_COPY, wParam, lParam);
                DeleteRange(start, end);
                UpdateWindowText(start);
            } else {
                pal::CEdit::WindowProc(message, wParam, lParam);
            }
            if (Lives(self)) Event(149, static_cast<LPARAM>(m_hWnd));
            return 0;
        case pal::WM_COPY:
            pal::CEdit::WindowProc(message, wParam, lParam);
            if (Lives(self)) Event(147, static_cast<LPARAM>(m_hWnd));
            return 0;
        case pal::WM_PASTE: {
            if (!masked) {
                pal::CEdit::WindowProc(message, wParam, lParam);
                if (Lives(self)) Event(148, static_cast<LPARAM>(m_hWnd));
                return 0;
            }
            // The window text holds the mask's literals and prompts besides the input, and the
            // length limit counts input characters only: under it the edit would cut a pasted
            // text that carries its literals (a date copied from another date field). The edit
            // takes the clipboard text whole, and the mask model places what fits its positions.
            pal::CEdit::WindowProc(pal::EM_LIMITTEXT, 0, 0);
            pal::CEdit::WindowProc(message, wParam, lParam);
            // The paste may have notified others, so the object is tested before m_nLimit is read,
            // and the window after the limit has been put back.
            if (!self) return 0;
            pal::CEdit::WindowProc(pal::EM_LIMITTEXT, static_cast<WPARAM>(std::max(m_nLimit, 0)), 0);
            if (!IsWindow()) return 0;
            std::string text;
            GetRawText(text);
            // The control has merged the clipboard into the whole window text; the model now reads
            // that text from entry 0 and drops or places its characters. UpdateWindowText then
            // shows the model's version.
            SetInputText(text.c_str(), 0, FALSE);
            UpdateWindowText(-1);
            // The caret goes to the first empty position, searched from where the selection began
            // before the paste.
            const int at = OffsetFromEntry(FirstEmptyPosition(start));
            pal::CEdit::SetSel(at, at);
            const std::string mask_text = GetMaskText();
            std::string raw;
            GetRawText(raw);
            if (!mask_text.empty() && Trim(raw).size() >= mask_text.size())
                Event(101, static_cast<LPARAM>(m_hWnd));
            // Event 101 may have closed the edit, so Lives is asked again before the paste itself
            // is reported.
            if (Lives(self)) Event(148, static_cast<LPARAM>(m_hWnd));
            return 0;
        }
        default:  // WM_CLEAR
            if (!masked) return pal::CEdit::WindowProc(message, wParam, lParam);
            // Clearing a masked edit goes through the model and, unlike cut, copy and paste, sends
            // no event.
            DeleteRange(start, end);
            UpdateWindowText(start);
            return 0;
    }
}

// --- messages ----------------------------------------------------------------------------------

LRESULT CEditEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const LRESULT result = pal::CEdit::WindowProc(message, wParam, lParam);
            // The styles are read once, at creation; HandleKeyDown and HandleChar rely on this
            // flag together with the password style.
            if (result != -1 && (GetStyle() & pal::ES_PASSWORD) && (GetStyle() & pal::ES_READONLY))
                m_bPasswordReadOnly = 1;
            return result;
        }
        case pal::WM_PAINT:
            // Comes before the painting, so that the colour request answered in OnChildNotify
            // already uses the new theme.
            RefreshTheme();
            // A disabled password field is left to the control, because PaintDisabled would draw
            // its text in the clear.
            if (!IsWindowEnabled() && SingleLine() && !(GetStyle() & pal::ES_PASSWORD)) {
                PaintDisabled();
                return 0;
            }
            return pal::CEdit::WindowProc(message, wParam, lParam);
        case pal::WM_SIZE: {
            const LRESULT result = pal::CEdit::WindowProc(message, wParam, lParam);
            // A new height changes where the line is centred, so the frame is computed again.
            RecalcFrame();
            return result;
        }
        case pal::WM_ENABLE: {
            const LRESULT result = pal::CEdit::WindowProc(message, wParam, lParam);
            if (SingleLine()) RecalcFrame();
            return result;
        }
        case pal::WM_SETFONT: {
            LRESULT result = 0;
            // With the fixed font switched on, the font asked for by the caller is replaced. The
            // frame and the caret follow afterwards, as both are measured from the font now in
            // use.
            if (m_bUseFixedFont) {
                m_hFixedFont = zelGetFont(4);
                result = pal::CEdit::WindowProc(message, reinterpret_cast<WPARAM>(m_hFixedFont), lParam);
            } else {
                result = pal::CEdit::WindowProc(message, wParam, lParam);
            }
            RecalcFrame();
            ShapeCaret();
            return result;
        }
        case pal::WM_KEYDOWN:
            return HandleKeyDown(wParam, lParam);
        case pal::WM_CHAR:
            return HandleChar(wParam, lParam);
        case pal::WM_IME_COMPOSITION:
            // A masked edit lets only values from 42 to 57 through, a range that holds the digits
            // (the character 7 is 55).
            if (Masked() && (wParam < 42 || wParam >= 58)) return 0;
            return pal::CEdit::WindowProc(message, wParam, lParam);
        case pal::WM_CUT:
        case pal::WM_COPY:
        case pal::WM_PASTE:
        case pal::WM_CLEAR:
            return HandleClipboard(message, wParam, lParam);
        case pal::WM_SETTEXT:
            // While m_nSettingText is not 0 the text goes straight to the control. Otherwise a
            // text from outside is reduced to its input and handed to the model, and an unchanged
            // input is not set again.
            if (!m_mask.empty() && m_nSettingText == 0) {
                const std::string t = StripLiterals(reinterpret_cast<const char*>(lParam));
                if (t != GetInputText()) SetInputText(t.c_str(), 0, TRUE);
                return 1;
            }
            return pal::CEdit::WindowProc(message, wParam, lParam);
        case pal::WM_LBUTTONUP: {
            int s = 0, e = 0;
            pal::CEdit::GetSel(s, e);
            if (m_bFocusArrived) {
                if (m_bFullSelection) {
                    m_bFocusArrived = 0;
                    // A click that brought the focus selects the input, unless the user dragged
                    // out a selection of their own before releasing the button.
                    if (s == e) SelectInput();
                }
            } else if (!m_mask.empty() && s == e) {
                std::string raw;
                GetRawText(raw);
                // In a masked edit that already had the focus, a plain click sends the caret to
                // the first blank in the window text; with no blank left it stays where the click
                // put it.
                const std::size_t space = raw.find(' ');
                if (space != std::string::npos)
                    pal::CEdit::SetSel(static_cast<int>(space), static_cast<int>(space));
            }
            return pal::CEdit::WindowProc(message, wParam, lParam);
        }
        case pal::WM_LBUTTONDBLCLK: {
            const LRESULT result = pal::CEdit::WindowProc(message, wParam, lParam);
            // Follows the base class, so its word selection is replaced by the whole input.
            SelectInput();
            return result;
        }
        case pal::WM_SETFOCUS: {
            m_bFocusArrived = 1;
            const QPointer<CEditEx> self(this);
            pal::CEdit::WindowProc(message, wParam, lParam);
            if (!Lives(self)) return 0;
            if (m_bFullSelection) {
                SelectInput();
            } else {
                int s = 0, e = 0;
                pal::CEdit::GetSel(s, e);
                // The caret goes to the first input position only when it stands at the start or
                // the whole text is selected; another caret or selection is kept.
                if (s == 0 && (s == e || e == CWnd::GetWindowTextLength())) MoveCaretToNextInput(0);
            }
            Event(120, static_cast<LPARAM>(wParam));
            // The input mode and the caret are set after event 120, whose receiver may have
            // changed or closed the edit; each step therefore asks Lives again.
            if (Lives(self)) SetImeMode(m_nImeMode);
            if (Lives(self)) ShapeCaret();
            return 0;
        }
        case pal::WM_KILLFOCUS: {
            const QPointer<CEditEx> self(this);
            pal::CEdit::WindowProc(message, wParam, lParam);
            // The window receiving the focus travels in lParam. Nothing of the edit is touched
            // after the event, so no further test follows.
            if (Lives(self)) Event(121, static_cast<LPARAM>(wParam));
            return 0;
        }
        default:
            return pal::CEdit::WindowProc(message, wParam, lParam);
    }
}
