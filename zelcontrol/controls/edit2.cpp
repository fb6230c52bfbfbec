// The self-drawn edit.

#include "edit2.h"

#include <algorithm>
#include <cstring>

#include "colors.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zelManage/preference.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

// Draws and runs a one-line text field without a system edit control. WindowProc receives the
// messages: creation sizes the zero-terminated cell buffer, keys and characters change that buffer
// and the caret index, and Paint shows the result. Handlers change m_nCaret first, then call
// SetCaretIndex to move the system caret and Invalidate to queue the picture. The m_bAllSelected
// flag links focus, mouse and typing: while it is set, the next character replaces the whole text.
// Character width and height are measured when focus arrives, and caret placement depends on them.
ZELCONTROL_DEFINE_CLASS(CEditEx2)
ZELCONTROL_DEFINE_CREATOR(zelCreateEdit2, 538, zelcontrol::IEditEx2)

using pal::BOOL;
using pal::COLORREF;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

// Colours are held as palette roles and turned into RGB when painting. Paint assigns the same two
// roles, 19 and 2, again when the theme changes.
CEditEx2::CEditEx2() : m_crBack(Role(19)), m_crText(Role(2)), m_hFont(zelGetFont(4)) {}

CEditEx2::~CEditEx2() {
    // The window has to go while the object is still a whole CEditEx2, since the WM_DESTROY branch
    // of WindowProc writes to m_buffer.
    if (IsWindow()) DestroyWindow();
}

void CEditEx2::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CEditEx2::SetBackColor(PimColor color) {
    // The colour is kept even without a window and is used at the first painting. A theme change
    // seen in Paint puts role 19 back unless SetFixedColors was given a non-zero value.
    m_crBack = color;
    Redraw();
}

void CEditEx2::SetForeColor(PimColor color) {
    m_crText = color;
    Redraw();
}

LRESULT CEditEx2::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

LRESULT CEditEx2::SendCtrlEvent2(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2, wParam, lParam);
}

void CEditEx2::InitBuffer(int capacity) {
    // One byte more than the capacity keeps room for the terminator: capacity 100 gives 101 zero
    // bytes, and typing fills cells 0 to 99.
    m_buffer.assign(static_cast<std::size_t>(capacity) + 1, 0);
    m_nCapacity = capacity;
    m_strFormat.clear();
    m_nMinLength = 0;
    m_nMaxLength = capacity;
    m_nCaret = 0;
    m_nBufferSize = capacity;
    if (IsWindow()) Invalidate();
}

int CEditEx2::Length() const {
    return static_cast<int>(std::strlen(m_buffer.data()));
}

// Accepts 0 to m_nCapacity - 1 and returns the former index; an index outside that range changes
// nothing and returns the current one. With a character width of 7, index 3 puts the caret at x =
// 7 * 3 + 3 = 24. With field height 24 and character height 14, half is 3 and y is 5.
int CEditEx2::SetCaretIndex(int index) {
    if (index < 0 || index >= m_nCapacity) return m_nCaret;
    const bool focused = GetFocus() == this;
    if (focused) pal::HideCaret(m_hWnd);
    const int previous = m_nCaret;
    m_nCaret = index;
    const int half = (m_nHeight - m_nCharHeight - 4) / 2;
    const int y = half < 1 ? m_nCharHeight : 2 + half;
    pal::SetCaretPos(m_nCharWidth * index + 3, y);
    if (focused) pal::ShowCaret(m_hWnd);
    return previous;
}

// Turns a client x into a cell and holds it within the text: at width 7, x = 30 gives (30 - 4) / 7
// = 3, but a text of two characters brings it back to 2. It sets the index alone, so the caller
// follows with SetCaretIndex.
void CEditEx2::CaretFromPoint(int x) {
    const int cell = std::clamp((x - 4) / std::max(1, m_nCharWidth), 0, m_nCapacity - 1);
    m_nCaret = std::min(cell, Length());
}

int CEditEx2::IsLengthComplete() const {
    const int length = Length();
    // The condition covers the whole sum before the question mark, so an empty text counts as
    // complete whatever the minimum length is.
    return length == 0 || (length >= m_nMinLength && length <= m_nMaxLength) ? 1 : 0;
}

void CEditEx2::DeleteAtCaret() {
    char* text = m_buffer.data();
    const int length = Length();
    if (m_nCaret >= length) return;
    // The count takes in the terminator: for "abcd" with the caret at 1, three bytes (c, d and the
    // zero) move down and leave "acd". The ranges overlap, hence memmove.
    std::memmove(text + m_nCaret, text + m_nCaret + 1, static_cast<std::size_t>(length - m_nCaret));
}

void CEditEx2::Paint(pal::CDC* dc) {
    const int theme = mcfg_GetColorTheme();
    // The theme is compared at painting time, so a change is picked up by the next paint without a
    // message of its own.
    if (theme != m_nTheme && !m_bFixedColors) {
        m_nTheme = theme;
        m_crText = Role(2);
        m_crBack = Role(19);
    }
    RECT rc;
    GetWindowRect(&rc);
    ScreenToClient(&rc);
    dc->FillSolidRect(&rc, Rgb(m_crBack));
    const BOOL enabled = IsWindowEnabled();
    zelcontrol::GetControlDraw()->DrawEditFrame(dc, rc, enabled ? Rgb(m_crBack) : zelGetColor2(1, 0), enabled,
                                                pal::FALSE, 0);
    // The size is stored for SetCaretIndex, which centres the caret from m_nHeight.
    m_nWidth = rc.right - rc.left;
    m_nHeight = rc.bottom - rc.top;
    COLORREF color = Rgb(m_crText);
    if (m_bAllSelected) {
        RECT sel = {rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
        dc->FillSolidRect(&sel, 0xA00000);
        color = 0xFFFFFF;
    }
    // RestoreDC takes the font, text colour and background mode back out of the device context
    // together.
    const int saved = dc->SaveDC();
    if (m_hFont != nullptr) dc->SelectObject(pal::CFont::FromHandle(m_hFont));
    dc->SetBkMode(pal::TRANSPARENT);
    dc->SetTextColor(color);
    RECT text_rc = {rc.left + 2, rc.top + 2, rc.right - 1, rc.bottom};
    dc->DrawText(Text(), &text_rc, pal::DT_SINGLELINE | pal::DT_VCENTER | pal::DT_LEFT);
    dc->RestoreDC(saved);
}

LRESULT CEditEx2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            // A result of -1 refuses the window, so the buffer is made only after the base class
            // has accepted it.
            if (r == -1) return -1;
            InitBuffer(100);
            return r;
        }
        case pal::WM_DESTROY:
            // The caret goes with its own window only: another field may own the thread's caret
            // now (HideCaret succeeds for the owner alone).
            if (pal::HideCaret(m_hWnd)) pal::DestroyCaret();
            // A single zero byte remains, so Text and Length still find a terminated, empty string
            // after the window has gone.
            m_buffer.assign(1, 0);
            m_nCapacity = 0;
            break;
        case pal::WM_PAINT: {
            // The caret is taken off the picture while it is painted.
            const bool owns_caret = GetFocus() == this;
            if (owns_caret) pal::HideCaret(m_hWnd);
            {
                // The inner block ends the paint context before the caret is shown again.
                pal::CPaintDC dc(this);
                Paint(&dc);
            }
            if (owns_caret) pal::ShowCaret(m_hWnd);
            return 0;
        }
        case pal::WM_ERASEBKGND:
            // Answers that erasing is done, because Paint fills the whole field itself; a separate
            // erase would flicker.
            return 1;
        case pal::WM_SETFOCUS: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            {
                pal::CClientDC dc(this);
                if (m_hFont != nullptr) dc.SelectObject(pal::CFont::FromHandle(m_hFont));
                pal::TEXTMETRIC tm;
                // These metrics come before CreateCaret and SetCaretIndex, which use them for the
                // caret's height and place. If the query fails, the previous values stay, at first
                // 7 by 14.
                if (dc.GetTextMetrics(&tm)) {
                    m_nCharWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
                    m_nCharHeight = tm.tmHeight;
                }
            }
            RECT rc;
            GetWindowRect(&rc);
            m_nWidth = rc.right - rc.left;
            m_nHeight = rc.bottom - rc.top;
            pal::DestroyCaret();
            pal::CreateCaret(m_hWnd, nullptr, 2, m_nCharHeight);
            pal::ShowCaret(m_hWnd);
            SetCaretIndex(m_nCaret);
            m_bFocused = 1;
            // Arriving focus selects the whole text, so the first typed character starts afresh.
            m_bAllSelected = 1;
            Invalidate();
            return r;
        }
        case pal::WM_KILLFOCUS: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            pal::HideCaret(m_hWnd);
            pal::DestroyCaret();
            m_bFocused = 0;
            m_bAllSelected = 0;
            Invalidate();
            return r;
        }
        case pal::WM_LBUTTONDOWN:
            // The click that brings the focus places no caret: WM_SETFOCUS selects everything, and
            // a later click picks the cell.
            if (!m_bFocused) {
                SetFocus();
                break;
            }
            CaretFromPoint(pal::GET_X_LPARAM(lParam));
            SetCaretIndex(m_nCaret);
            // Invalidate only queues the painting, so the flag cleared on the next line is already
            // in force when Paint runs.
            Invalidate();
            m_bAllSelected = 0;
            break;
        case pal::WM_LBUTTONDBLCLK: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            m_bAllSelected = 1;
            Invalidate();
            return r;
        }
        case pal::WM_KEYDOWN: {
            // The low word of lParam is the repeat count; a message that carries 0 is still
            // handled once.
            const int repeat = std::max(1, static_cast<int>(lParam & 0xFFFF));
            if (m_nCaret < 0) m_nCaret = 0;
            for (int n = 0; n < repeat; ++n) {
                switch (static_cast<int>(wParam)) {
                    case pal::VK_DELETE:
                        // With a repeat count above 1, the first round empties the buffer and the
                        // later rounds find nothing at the caret to delete.
                        if (m_bAllSelected) {
                            m_bAllSelected = 0;
                            m_nCaret = 0;
                            std::fill(m_buffer.begin(), m_buffer.end(), 0);
                        } else {
                            DeleteAtCaret();
                        }
                        break;
                    case pal::VK_END:
                        m_bAllSelected = 0;
                        // The caret goes behind the last character, "abc" giving 3, but a full
                        // buffer of 100 holds it on cell 99.
                        m_nCaret = Length() >= m_nCapacity ? Length() - 1 : Length();
                        break;
                    case pal::VK_HOME:
                        m_nCaret = 0;
                        m_bAllSelected = 0;
                        break;
                    case pal::VK_LEFT:
                        m_bAllSelected = 0;
                        if (m_nCaret > 0) --m_nCaret;
                        break;
                    case pal::VK_RIGHT:
                        m_bAllSelected = 0;
                        // The terminator stops the caret, so it cannot step beyond the end of the
                        // text.
                        if (m_nCaret < m_nCapacity && m_buffer[static_cast<std::size_t>(m_nCaret)] != 0)
                            ++m_nCaret;
                        break;
                    case pal::VK_UP:
                    case pal::VK_DOWN:
                    case 'C':
                    case 'V':
                    case 'X':
                        m_bAllSelected = 0;
                        break;
                    default:
                        break;
                }
            }
            if (m_nCaret >= m_nCapacity) m_nCaret = m_nCapacity - 1;
            SetCaretIndex(m_nCaret);
            Invalidate();
            return 0;
        }
        case pal::WM_CHAR: {
            if (pal::GetKeyState(pal::VK_CONTROL) < 0) return 0;
            const int ch = static_cast<int>(wParam & 0xFF);
            // Backspace counts as a replacing key here: it empties the selected text and then
            // finds the caret at 0 with nothing left to remove. Tab and the line ends leave the
            // selection alone.
            if (m_bAllSelected && ch != '\t' && ch != '\n' && ch != '\r') {
                m_bAllSelected = 0;
                std::fill(m_buffer.begin(), m_buffer.end(), 0);
                m_nCaret = 0;
            }
            const int repeat = std::max(1, static_cast<int>(lParam & 0xFFFF));
            for (int n = 0; n < repeat; ++n) {
                if (ch == '\b') {
                    if (m_nCaret > 0) {
                        --m_nCaret;
                        DeleteAtCaret();
                    }
                } else if (ch == '\t') {
                } else if (ch == '\n' || ch == '\r') {
                    IsLengthComplete();
                } else {
                    // Typing overwrites the cell: "abc" with the caret at 1 and an x typed becomes
                    // "axc". On the last cell the caret stays, and the next character replaces
                    // that cell again.
                    m_buffer[static_cast<std::size_t>(m_nCaret)] = static_cast<char>(ch);
                    if (m_nCaret + 1 < m_nCapacity) {
                        ++m_nCaret;
                    } else if (!IsLengthComplete()) {
                        break;
                    }
                }
            }
            SetCaretIndex(m_nCaret);
            Invalidate();
            return 0;
        }
        case pal::WM_IME_COMPOSITION:
            return 0;
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
