/*
 * Implements a one-line text box whose text is CP949 bytes kept as the window text. Positions are
 * byte offsets: sel_start_ is the anchor and sel_end_ the caret, so either may be the larger, and
 * GetSel sorts them. Typing, deleting and pasting meet in ReplaceSelection, which applies the
 * length limit, stores the text, moves the caret and tells the parent. The helpers at the top find
 * character boundaries and convert offsets to the character indices that Qt's input method uses.
 * Drawing and hit testing work on the shown text, which for a password is stars.
 */
#include "pal/controls/edit.h"

#include <algorithm>
#include <cstring>

#include "pal/clipboard.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/dc.h"
#include "pal/global_memory.h"
#include "pal/imm.h"
#include "pal/keys.h"
#include "pal/text.h"

namespace pal {

// --- CP949 offsets -------------------------------------------------------------------------

namespace {

// A lead byte at the very end has no partner and counts as one byte, so a walk by these widths
// cannot run past the text.
int CharWidthAt(std::string_view text, std::size_t i) {
    return IsCp949LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// If hi is below lo, the result is lo.
int Clamp(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

}  // namespace

// Counts the whole characters that end at or before offset. For A, a double-byte character and B,
// four bytes in all, offset 3 gives index 2, while offset 2, inside the character, gives 1. The
// count serves as a QString index because a CP949 character takes one UTF-16 unit.
int Cp949OffsetToQtIndex(std::string_view cp949, int offset) {
    int index = 0;
    std::size_t i = 0;
    while (i < cp949.size()) {
        const int w = CharWidthAt(cp949, i);
        if (static_cast<int>(i) + w > offset) break;
        i += static_cast<std::size_t>(w);
        ++index;
    }
    return index;
}

// The reverse walk: in the same four bytes, index 2 gives offset 3. An index past the end gives
// the length, and a negative one gives 0.
int QtIndexToCp949Offset(std::string_view cp949, int index) {
    std::size_t i = 0;
    for (int n = 0; n < index && i < cp949.size(); ++n)
        i += static_cast<std::size_t>(CharWidthAt(cp949, i));
    return static_cast<int>(i);
}

// Rounds down to a character boundary; offset 2 in that text gives 1. It walks from the beginning
// because a trail byte can have the value of a lead byte, so looking at the bytes near the offset
// is not enough.
int Cp949CharStart(std::string_view cp949, int offset) {
    offset = Clamp(offset, 0, static_cast<int>(cp949.size()));
    std::size_t i = 0;
    while (i < cp949.size()) {
        const int w = CharWidthAt(cp949, i);
        if (static_cast<int>(i) + w > offset) break;
        i += static_cast<std::size_t>(w);
    }
    return static_cast<int>(i);
}

// The end of the character that contains or starts at offset: 1 and 2 both give 3. At the end of
// the text the length comes back.
int Cp949CharEnd(std::string_view cp949, int offset) {
    const int start = Cp949CharStart(cp949, offset);
    if (start >= static_cast<int>(cp949.size())) return static_cast<int>(cp949.size());
    return start + CharWidthAt(cp949, static_cast<std::size_t>(start));
}

// True only for a Return key message in an edit with both multiline and want-return styles. A null
// msg, as in a general WM_GETDLGCODE query, gives false.
bool EditKeepsReturn(DWORD style, LPARAM msg) {
    const auto* m = reinterpret_cast<const MSG*>(msg);
    return m != nullptr && (m->message == WM_KEYDOWN || m->message == WM_CHAR) &&
           m->wParam == static_cast<WPARAM>(VK_RETURN) && (style & ES_MULTILINE) && (style & ES_WANTRETURN);
}

// --- CEdit ---------------------------------------------------------------------------------

CEdit::~CEdit() = default;

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Edit", "", style | WS_CHILD, rect, parent, id);
}

// Sent synchronously, so the parent's handler runs before the caller goes on. Callers therefore
// finish updating the text and caret first.
void CEdit::Notify(UINT code) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), m_hWnd);
}

// Sets the anchor and the caret. A negative or too large end means the end of the text, so 0 and
// -1 select everything with the caret last. Offsets are limited to the length but not moved to
// character boundaries.
void CEdit::SetSel(int start, int end, BOOL /*no_scroll*/) {
    const int length = GetWindowTextLength();
    if (start < 0) {  // no selection: the caret stays where it is
        sel_start_ = sel_end_ = Clamp(sel_end_, 0, length);
    } else {
        if (end < 0 || end > length) end = length;
        sel_start_ = std::min(start, length);
        sel_end_ = end;
    }
    // A lead byte still waiting for its trail byte is dropped, since the character would otherwise
    // appear at the new place.
    pending_lead_ = -1;
    Invalidate(FALSE);
}

void CEdit::GetSel(int& start, int& end) const {
    start = std::min(sel_start_, sel_end_);
    end = std::max(sel_start_, sel_end_);
}

DWORD CEdit::GetSel() const {
    int start = 0, end = 0;
    GetSel(start, end);
    // Each offset is cut to 16 bits here; EM_GETSEL also writes the full values through its
    // pointers.
    return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
}

void CEdit::ReplaceSel(const char* text, BOOL /*can_undo*/) {
    SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
}

BOOL CEdit::SetReadOnly(BOOL read_only) {
    return SendMessage(EM_SETREADONLY, read_only ? 1 : 0, 0) != 0;
}

RECT CEdit::TextRect() const {
    RECT client{};
    GetClientRect(&client);
    return RECT{client.left + margins_.left, client.top + margins_.top, client.right - margins_.right,
                client.bottom - margins_.bottom};
}

void CEdit::GetRect(RECT* rect) const {
    if (rect != nullptr) *rect = TextRect();
}

std::string CEdit::ShownText() const {
    const std::string text = GetWindowText();
    if (!(GetStyle() & ES_PASSWORD)) return text;
    // The index of the end of the text is its number of characters, so a double-byte character
    // shows as one star.
    return std::string(static_cast<std::size_t>(Cp949OffsetToQtIndex(text, static_cast<int>(text.size()))),
                       '*');
}

// Where the shown text starts (ES_CENTER / ES_RIGHT place it inside the text rectangle).
int CEdit::TextLeft(CDC& dc, const std::string& shown, const RECT& text_rect) const {
    // Text as wide as the room or wider starts at the left edge whatever the alignment. With room
    // 100 and width 40, centred text starts 30 pixels in and right-aligned text 60.
    const int width = dc.GetTextExtent(shown).cx;
    const int room = text_rect.right - text_rect.left;
    if ((GetStyle() & ES_RIGHT) && width < room) return text_rect.right - width;
    if ((GetStyle() & ES_CENTER) && width < room) return text_rect.left + (room - width) / 2;
    return text_rect.left;
}

// Offsets into the shown text: a password shows one star per character.
namespace {

// For A followed by a double-byte character, text offset 3 is star offset 2; TextOffset turns 2
// back into 3. Without the password style both return the offset unchanged.
int ShownOffset(const std::string& text, bool password, int offset) {
    return password ? Cp949OffsetToQtIndex(text, offset) : offset;
}

int TextOffset(const std::string& text, bool password, int shown_offset) {
    return password ? QtIndexToCp949Offset(text, shown_offset) : shown_offset;
}

}  // namespace

// Finds the character boundary nearest to the point, using only x. Text before each boundary is
// measured as a whole, not by adding up widths. On a tie the earlier boundary stays, because a
// later one has to be strictly closer.
int CEdit::CharFromPos(CPoint point) const {
    const std::string text = GetWindowText();
    const bool password = (GetStyle() & ES_PASSWORD) != 0;
    const std::string shown = ShownText();
    CClientDC dc(const_cast<CEdit*>(this));
    CFont* old_font = dc.SelectObject(GetFont());
    const RECT text_rect = TextRect();
    const int left = TextLeft(dc, shown, text_rect);
    int best = 0;
    int best_distance = std::abs(point.x - left);
    for (std::size_t i = 0; i < shown.size();) {
        // Steps by whole characters, so a click cannot put the caret between the two bytes of one.
        i += static_cast<std::size_t>(CharWidthAt(shown, i));
        const int x = left + dc.GetTextExtent(std::string_view(shown).substr(0, i)).cx;
        const int distance = std::abs(point.x - x);
        if (distance < best_distance) {
            best = static_cast<int>(i);
            best_distance = distance;
        }
    }
    dc.SelectObject(old_font);
    return TextOffset(text, password, best);
}

CPoint CEdit::PosFromChar(UINT offset) const {
    const std::string text = GetWindowText();
    const bool password = (GetStyle() & ES_PASSWORD) != 0;
    const std::string shown = ShownText();
    CClientDC dc(const_cast<CEdit*>(this));
    CFont* old_font = dc.SelectObject(GetFont());
    const RECT text_rect = TextRect();
    const int left = TextLeft(dc, shown, text_rect);
    // An offset past the end gives the position after the last character.
    const int at =
        Clamp(ShownOffset(text, password, static_cast<int>(offset)), 0, static_cast<int>(shown.size()));
    const int x = left + dc.GetTextExtent(std::string_view(shown).substr(0, static_cast<std::size_t>(at))).cx;
    const int height = dc.GetTextExtent("0").cy;
    dc.SelectObject(old_font);
    // The y is the top of the line centred in the text rectangle: a rectangle 20 high and a line
    // of 14 put it 3 pixels down. A line taller than the rectangle starts at its top.
    return CPoint(x, text_rect.top + std::max(0, (text_rect.bottom - text_rect.top - height) / 2));
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
            // New text puts the caret at its end and counts as unmodified. The flag is cleared
            // before EN_CHANGE goes out, which is how a combo box parent tells this from typing.
            sel_start_ = sel_end_ = GetWindowTextLength();
            modified_ = false;
            pending_lead_ = -1;
            Invalidate(FALSE);
            OnTextChanged();
            Notify(EN_CHANGE);
            return result;
        }
        case EM_SETSEL:
            SetSel(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
            return 0;
        case EM_GETSEL: {
            int start = 0, end = 0;
            GetSel(start, end);
            if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case EM_REPLACESEL:
            // A null pointer replaces the selection with nothing. As this is not user input, it
            // does not set the modify flag.
            ReplaceSelection(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "", false);
            return 0;
        case EM_LIMITTEXT:
            // Zero asks for the largest limit. The limit is applied in ReplaceSelection;
            // WM_SETTEXT does not look at it.
            limit_ = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
            return 0;
        case EM_GETLIMITTEXT:
            return limit_;
        case EM_SETREADONLY:
            // The first argument removes style bits and the second adds them, so one of the two is
            // zero.
            ModifyStyle(wParam ? 0 : ES_READONLY, wParam ? ES_READONLY : 0);
            Invalidate(FALSE);
            return TRUE;
        case EM_GETMODIFY:
            return modified_ ? TRUE : FALSE;
        case EM_SETMODIFY:
            modified_ = wParam != 0;
            return 0;
        case EM_GETRECT:
            GetRect(reinterpret_cast<RECT*>(lParam));
            return 0;
        case EM_SETMARGINS:
            if (wParam & EC_LEFTMARGIN) margins_.left = LOWORD(static_cast<DWORD>(lParam));
            if (wParam & EC_RIGHTMARGIN) margins_.right = HIWORD(static_cast<DWORD>(lParam));
            Invalidate(FALSE);
            return 0;
        case EM_GETMARGINS:
            return MAKELONG(static_cast<WORD>(margins_.left), static_cast<WORD>(margins_.right));
        case EM_GETLINECOUNT:
            return 1;
        case EM_SCROLLCARET:
            return TRUE;
        case EM_CHARFROMPOS: {
            const int offset = CharFromPos(CPoint(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                                                  static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))));
            return MAKELONG(static_cast<WORD>(offset), 0);
        }
        case EM_POSFROMCHAR: {
            const CPoint p = PosFromChar(static_cast<UINT>(wParam));
            return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
        }
        case WM_COPY:
        case WM_CUT: {
            int start = 0, end = 0;
            GetSel(start, end);
            // Password text is neither copied nor cut, and an empty selection leaves the clipboard
            // as it was.
            if (start == end || (GetStyle() & ES_PASSWORD)) return 0;
            const std::string text = GetWindowText().substr(static_cast<std::size_t>(start),
                                                            static_cast<std::size_t>(end - start));
            if (OpenClipboard()) {
                EmptyClipboard();
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
                if (block != nullptr) {
                    if (void* p = GlobalLock(block)) {
                        std::memcpy(p, text.c_str(), text.size() + 1);
                        GlobalUnlock(block);
                        // Once SetClipboardData succeeds the block belongs to the clipboard and
                        // must not be freed here; after a failure it is still ours.
                        if (SetClipboardData(CF_TEXT, block) == nullptr) GlobalFree(block);
                    } else {
                        GlobalFree(block);
                    }
                }
                CloseClipboard();
            }
            // On a read-only edit, cutting only copies.
            if (message == WM_CUT && !(GetStyle() & ES_READONLY)) ReplaceSelection("", true);
            return 0;
        }
        case WM_CLEAR:
            if (!(GetStyle() & ES_READONLY)) {
                int start = 0, end = 0;
                GetSel(start, end);
                if (start != end) ReplaceSelection("", true);
            }
            return 0;
        case WM_PASTE: {
            if (GetStyle() & ES_READONLY) return 0;
            std::string text;
            if (OpenClipboard()) {
                if (auto block = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
                    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
                        // The text has to be copied while the block is locked. It ends at the
                        // first zero byte.
                        text = p;
                        GlobalUnlock(block);
                    }
                }
                CloseClipboard();
            }
            // The rest of the clipboard text from the first line break on is dropped. If that
            // leaves nothing, the selection is not replaced.
            const std::size_t line_end = text.find_first_of("\r\n");  // one line
            if (line_end != std::string::npos) text.resize(line_end);
            if (!text.empty()) ReplaceSelection(text, true);
            return 0;
        }
        case WM_GETDLGCODE:
            // Asks a dialog to leave characters and arrow keys to the edit, and Return as well
            // when EditKeepsReturn says so.
            return DLGC_WANTCHARS | DLGC_WANTARROWS |
                   (EditKeepsReturn(GetStyle(), lParam) ? DLGC_WANTALLKEYS : 0);
        case WM_IME_COMPOSITION:
            if (lParam & GCS_COMPSTR) Invalidate(FALSE);
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_IME_ENDCOMPOSITION:
            Invalidate(FALSE);
            return CWnd::DefWindowProc(message, wParam, lParam);
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// Answers the input method in character indices and UTF-16 text, so the byte offsets are converted
// first. It is switched off for read-only, password and disabled edits.
QVariant CEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    const std::string text = GetWindowText();
    switch (query) {
        case Qt::ImEnabled:
            return !(GetStyle() & (ES_READONLY | ES_PASSWORD)) && IsWindowEnabled();
        case Qt::ImCursorPosition:
            // The caret and the anchor are given unsorted, which keeps the direction of the
            // selection.
            return Cp949OffsetToQtIndex(text, sel_end_);
        case Qt::ImAnchorPosition:
            return Cp949OffsetToQtIndex(text, sel_start_);
        case Qt::ImSurroundingText:
            return QString::fromStdU16String(Cp949ToUtf16(text));
        case Qt::ImCurrentSelection: {
            int start = 0, end = 0;
            GetSel(start, end);
            return QString::fromStdU16String(Cp949ToUtf16(std::string_view(text).substr(
                static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))));
        }
        case Qt::ImMaximumTextLength:
            return limit_;
        case Qt::ImCursorRectangle: {
            const CPoint p = PosFromChar(static_cast<UINT>(sel_end_));
            const RECT r = TextRect();
            // Client coordinates to widget coordinates: the client area's place in the window.
            RECT window{};
            GetWindowRect(&window);
            POINT origin{0, 0};
            ClientToScreen(&origin);
            // Adds the distance from the window's corner to the client area's. With a client area
            // 2 pixels in, a caret at client x 10 is reported at 12.
            return QRect(p.x + origin.x - window.left, r.top + origin.y - window.top, 1, r.bottom - r.top);
        }
        default:
            return CWnd::inputMethodQuery(query);
    }
}

// Replaces the selected bytes, or inserts at the caret when nothing is selected. by_user marks the
// text as modified and lets a full edit answer with EN_MAXTEXT.
void CEdit::ReplaceSelection(const std::string& with, bool by_user) {
    std::string text = GetWindowText();
    int start = 0, end = 0;
    GetSel(start, end);
    std::string insert = with;
    // The bytes being replaced count as free. With a limit of 10, a text of 8 and 2 selected there
    // is room for 4. It is negative if the text was already set longer than the limit.
    const int room = limit_ - (static_cast<int>(text.size()) - (end - start));
    if (static_cast<int>(insert.size()) > room) {
        // Cut at a character boundary: never half of a double-byte character.
        insert.resize(static_cast<std::size_t>(Cp949CharStart(insert, std::max(room, 0))));
        // With a selection the edit continues even if nothing fits, and the selected text is
        // removed.
        if (by_user && insert.empty() && start == end) {
            Notify(EN_MAXTEXT);
            return;
        }
    }
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), insert);
    // Calls the base class and not this class's WM_SETTEXT case, which would move the caret to the
    // end and clear the modify flag.
    CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    sel_start_ = sel_end_ = start + static_cast<int>(insert.size());
    if (by_user) modified_ = true;
    Invalidate(FALSE);
    OnTextChanged();
    // Last, so a handler that reads the text or the selection finds the finished state.
    Notify(EN_CHANGE);
}

// Takes CP949 text one byte at a time: a lead byte waits in pending_lead_ and goes in together
// with the next byte.
void CEdit::OnChar(UINT ch, UINT /*repeat*/, UINT /*flags*/) {
    if (!IsWindowEnabled()) return;
    const DWORD style = GetStyle();
    // Comes before the tests below because a trail byte may have the value of an ASCII letter,
    // which the upper-case and lower-case styles would otherwise change.
    if (pending_lead_ >= 0) {  // the trail byte of a double-byte character
        std::string both{static_cast<char>(pending_lead_), static_cast<char>(ch)};
        pending_lead_ = -1;
        if (!(style & (ES_READONLY | ES_NUMBER))) ReplaceSelection(both, true);
        return;
    }
    switch (ch) {
        case 0x03:  // Ctrl+C
            SendMessage(WM_COPY);
            return;
        case 0x16:  // Ctrl+V
            SendMessage(WM_PASTE);
            return;
        case 0x18:  // Ctrl+X
            SendMessage(WM_CUT);
            return;
        case 0x01:  // Ctrl+A
            SetSel(0, -1);
            return;
        default:
            break;
    }
    // The shortcuts above come first so that a read-only edit still offers copy and select all;
    // paste and cut check the style themselves.
    if (style & ES_READONLY) return;
    if (ch == '\b') {
        int start = 0, end = 0;
        GetSel(start, end);
        if (start == end) {
            if (start == 0) return;
            // Selects the character before the caret and lets ReplaceSelection delete it. With the
            // caret at 3 after a double-byte character, 3 - 1 = 2 rounds down to 1, so both bytes
            // go.
            sel_start_ = Cp949CharStart(GetWindowText(), start - 1);
            sel_end_ = end;
        }
        ReplaceSelection("", true);
        return;
    }
    if (ch < 0x20 || ch == 0x7F || ch > 0xFF) return;  // Enter, Tab, Escape and other controls type nothing
    if (IsCp949LeadByte(static_cast<unsigned char>(ch))) {
        pending_lead_ = static_cast<int>(ch);
        return;
    }
    if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) return;
    char c = static_cast<char>(ch);
    // Only ASCII letters are converted, since double-byte characters have already been handled
    // above.
    if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    ReplaceSelection(std::string(1, c), true);
}

// Moving with extend leaves the anchor in place, so the selection grows or shrinks from there. The
// target must already be a valid character boundary.
void CEdit::MoveCaret(int to, bool extend) {
    sel_end_ = to;
    if (!extend) sel_start_ = to;
    Invalidate(FALSE);
}

void CEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    const std::string text = GetWindowText();
    const int length = static_cast<int>(text.size());
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    int start = 0, end = 0;
    GetSel(start, end);
    // A key press between the two bytes of a character abandons the first.
    pending_lead_ = -1;
    // The edit part of a combo box leaves the list keys to the combo.
    if (auto* combo = dynamic_cast<CComboBox*>(GetParent());
        combo != nullptr && combo->TakesEditKey(this, ch)) {
        combo->SendMessage(
            WM_KEYDOWN, ch,
            static_cast<LPARAM>(MAKELONG(static_cast<WORD>(repeat), static_cast<WORD>(flags))));
        return;
    }
    switch (ch) {
        case VK_LEFT:
            // Without Shift, an arrow key collapses a selection to the edge on its side instead of
            // moving one character. With Shift, the caret end moves and the anchor stays.
            if (!shift && start != end) {
                MoveCaret(start, false);
            } else {
                MoveCaret(sel_end_ > 0 ? Cp949CharStart(text, sel_end_ - 1) : 0, shift);
            }
            return;
        case VK_RIGHT:
            if (!shift && start != end) {
                MoveCaret(end, false);
            } else {
                MoveCaret(sel_end_ < length ? Cp949CharEnd(text, sel_end_) : length, shift);
            }
            return;
        case VK_HOME:
            MoveCaret(0, shift);
            return;
        case VK_END:
            MoveCaret(length, shift);
            return;
        case VK_INSERT:
            if (shift) {
                SendMessage(WM_PASTE);
            } else if (control) {
                SendMessage(WM_COPY);
            }
            return;
        case VK_DELETE:
            if (!IsWindowEnabled() || (GetStyle() & ES_READONLY)) return;
            if (shift) {
                SendMessage(WM_CUT);
                return;
            }
            // With nothing selected, the character after the caret is selected first so that both
            // of its bytes are removed. At the end of the text there is nothing to delete.
            if (start == end) {
                if (end >= length) return;
                sel_start_ = start;
                sel_end_ = Cp949CharEnd(text, end);
            }
            ReplaceSelection("", true);
            return;
        default:
            CWnd::OnKeyDown(ch, repeat, flags);
            return;
    }
}

void CEdit::OnSysKeyDown(UINT ch, UINT repeat, UINT flags) {
    // Lets Alt with an up or down arrow open and close the combo's list although the edit part has
    // the focus.
    if (auto* combo = dynamic_cast<CComboBox*>(GetParent());
        combo != nullptr && (ch == VK_DOWN || ch == VK_UP) && combo->TakesEditKey(this, ch)) {
        combo->SendMessage(
            WM_SYSKEYDOWN, ch,
            static_cast<LPARAM>(MAKELONG(static_cast<WORD>(repeat), static_cast<WORD>(flags))));
        return;
    }
    CWnd::OnSysKeyDown(ch, repeat, flags);
}

void CEdit::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    // After the focus change the press sets the caret and, without Shift, the anchor. The capture
    // keeps the drag going when the pointer leaves the edit.
    MoveCaret(CharFromPos(point), (flags & MK_SHIFT) != 0);
    dragging_ = true;
    SetCapture();
    CWnd::OnLButtonDown(flags, point);
}

void CEdit::OnMouseMove(UINT flags, CPoint point) {
    // The button state is checked as well, so a drag whose release did not arrive here stops
    // extending the selection.
    if (dragging_ && (flags & MK_LBUTTON)) MoveCaret(CharFromPos(point), true);
    CWnd::OnMouseMove(flags, point);
}

void CEdit::OnLButtonUp(UINT flags, CPoint point) {
    if (dragging_) {
        dragging_ = false;
        if (GetCapture() == this) ReleaseCapture();
    }
    CWnd::OnLButtonUp(flags, point);
}

void CEdit::OnLButtonDblClk(UINT flags, CPoint point) {
    SetSel(0, -1);
    CWnd::OnLButtonDblClk(flags, point);
}

// Negative widths become 0, and OnPaint still draws at least one pixel. An unchanged width causes
// no repaint, nor does a change without the focus.
void CEdit::SetCaretWidth(int width) {
    width = std::max(0, width);
    if (width == caret_width_) return;
    caret_width_ = width;
    if (focused_ && m_hWnd != 0) Invalidate(FALSE);
}

void CEdit::OnSetFocus(CWnd* old_focus) {
    focused_ = true;
    // A width set earlier does not carry over to a new focus; the caret starts again at one pixel.
    caret_width_ = 0;
    CWnd::OnSetFocus(old_focus);
    Invalidate(FALSE);
    Notify(EN_SETFOCUS);
}

void CEdit::OnKillFocus(CWnd* new_focus) {
    // The selection offsets are kept. OnPaint merely stops showing the selection and the caret
    // until the focus returns.
    focused_ = false;
    pending_lead_ = -1;
    CWnd::OnKillFocus(new_focus);
    Invalidate(FALSE);
    Notify(EN_KILLFOCUS);
}

void CEdit::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = nullptr;
    // Default colours are set before the parent is asked, so that its WM_CTLCOLOREDIT handler can
    // override them on this device context. Without a brush from it, the background is the window
    // colour.
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    dc.SetBkColor(GetSysColor(COLOR_WINDOW));
    if (CWnd* parent = GetParent())
        brush = reinterpret_cast<HBRUSH>(
            parent->SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.m_hDC), m_hWnd));
    if (brush != nullptr) {
        dc.FillRect(&client, brush);
    } else {
        dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    }
    CFont* old_font = dc.SelectObject(GetFont());
    dc.SetBkMode(TRANSPARENT);
    const RECT text_rect = TextRect();
    const std::string text = GetWindowText();
    const bool password = (GetStyle() & ES_PASSWORD) != 0;
    std::string shown = ShownText();
    int caret = ShownOffset(text, password, sel_end_);
    // The input method's composition goes in at the caret, underlined.
    const std::string composing = focused_ ? ImmCompositionText(m_hWnd, static_cast<DWORD>(GCS_COMPSTR)) : "";
    // Added to the shown copy only; the window text stays as it is. This comes before TextLeft,
    // because the added width affects where centred or right-aligned text starts.
    if (!composing.empty() && !password) shown.insert(static_cast<std::size_t>(caret), composing);
    const int left = TextLeft(dc, shown, text_rect);
    RECT draw_rect{left, text_rect.top, text_rect.right, text_rect.bottom};
    dc.DrawText(shown, &draw_rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const int line_height = dc.GetTextExtent("0").cy;
    const int line_top = text_rect.top + std::max(0, (text_rect.bottom - text_rect.top - line_height) / 2);
    // Measures the shown text, so the offsets given to it must be shown offsets and not byte
    // offsets of a password.
    auto x_of = [&](int shown_offset) {
        return left +
               dc.GetTextExtent(std::string_view(shown).substr(0, static_cast<std::size_t>(shown_offset))).cx;
    };
    if (!composing.empty() && !password) {
        const int x0 = x_of(caret);
        // Moves the drawn caret behind the composition; sel_end_ itself does not change.
        caret += static_cast<int>(composing.size());
        RECT underline{x0, line_top + line_height - 1, x_of(caret), line_top + line_height};
        dc.InvertRect(&underline);
    }
    if (focused_) {
        int start = 0, end = 0;
        GetSel(start, end);
        if (start != end) {
            RECT sel{x_of(ShownOffset(text, password, start)), text_rect.top + 2,
                     x_of(ShownOffset(text, password, end)), text_rect.bottom - 2};
            // Inverting the pixels marks the selection without drawing the text a second time. The
            // caret is inverted as well, so it stays visible on a background chosen by the parent.
            dc.InvertRect(&sel);
        }
        const int x = x_of(caret);
        RECT caret_rect{x, text_rect.top + 3, x + std::max(1, caret_width_), text_rect.bottom - 3};
        dc.InvertRect(&caret_rect);
    }
    dc.SelectObject(old_font);
}

}  // namespace pal
