// The masked edit's mask model: parsing, the text forms and the editing primitives.

#include <cctype>

#include "pal/text.h"
#include "zelcontrol/editex.h"

using pal::BOOL;
using pal::FALSE;
using pal::TRUE;

// Keeps a masked edit as a row of entries in m_mask, where an entry is either an input position
// holding one byte or a fixed literal. SetMaskText builds the row from a mask string, and the
// input text is then read from and written to the input entries, with the literals staying in
// place. Insertion and deletion rebuild the whole input string and pour it back through
// SetInputText, which checks the characters again, since a shift can move them to entries of
// another type. UpdateWindowText then shows the joined entries in the window. Positions are entry
// indexes, while the window counts bytes, so caret moves go through OffsetFromEntry.
bool CMaskData::Accepts(unsigned char c) const {
    switch (m_eType) {
        case MASK_DIGIT:
            return std::isdigit(c) != 0;
        case MASK_ALNUM:
            return c < 0x80 && std::isalnum(c) != 0;
        case MASK_ALPHA:
        case MASK_UPPER:
        case MASK_LOWER:
            return c < 0x80 && std::isalpha(c) != 0;
        case MASK_ANY:
            return c >= 32 && c != 127;
        default:
            return false;
    }
}

// Bytes from 0x80 up pass unchanged, so toupper and tolower never see half of a double-byte
// character.
char CMaskData::ConvertCase(char c) const {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return c;
    if (m_eType == MASK_UPPER) return static_cast<char>(std::toupper(u));
    if (m_eType == MASK_LOWER) return static_cast<char>(std::tolower(u));
    return c;
}

// --- offsets and entries -----------------------------------------------------------------------

int CEditEx::OffsetFromEntry(int entry) const {
    if (m_mask.empty()) return entry;
    int offset = 0;
    const int count = MaskCount();
    for (int i = 0; i < entry && i < count; ++i)
        offset += m_mask[static_cast<std::size_t>(i)]->Width();
    // Entries beyond the mask count as one byte each. With widths 1, 2, 1, entry 2 gives offset 3
    // and entry 5 gives 4 + 2 = 6.
    if (entry > count) offset += entry - count;
    return offset;
}

int CEditEx::EntryFromOffset(int offset, bool round_up) const {
    if (m_mask.empty()) return offset;
    int at = 0;
    const int count = MaskCount();
    for (int i = 0; i < count; ++i) {
        const int width = m_mask[static_cast<std::size_t>(i)]->Width();
        // An offset inside a double-byte literal belongs to no entry start, so round_up picks the
        // side. With widths 1, 2, 1, offset 2 falls within entry 1 and yields 2 when rounding up,
        // otherwise 1.
        if (offset < at + width) return offset == at || !round_up ? i : i + 1;
        at += width;
    }
    return count + (offset - at);
}

// --- parsing -----------------------------------------------------------------------------------

void CEditEx::ClearMask() {
    // Without a mask the window text is the user's own plain text and is emptied here. With a mask
    // just the entries go, and the window keeps its old text until the next update.
    if (m_mask.empty()) {
        if (IsWindow()) CWnd::SetWindowText("");
        return;
    }
    m_mask.clear();
}

void CEditEx::SetMaskText(const char* mask) {
    std::string text = mask != nullptr ? mask : "";
    // A multiline control gets no mask: the emptied text leaves m_mask empty after ClearMask.
    if (IsWindow() && (GetStyle() & pal::ES_MULTILINE)) text.clear();
    ClearMask();
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto entry = std::make_unique<CMaskData>();
        CMaskData* e = entry.get();
        m_mask.push_back(std::move(entry));
        char c = text[i];
        // Tested before the switch, so the configurable digit character wins if it equals one of
        // the fixed mask characters.
        if (c == m_chDigitMask) {
            e->m_eType = CMaskData::MASK_DIGIT;
            e->m_chValue = m_chPrompt;
            m_bInsertMode = false;
            continue;
        }
        switch (c) {
            case '>':
                e->m_eType = CMaskData::MASK_UPPER;
                e->m_chValue = m_chPrompt;
                continue;
            case '?':
                e->m_eType = CMaskData::MASK_ALPHA;
                e->m_chValue = m_chPrompt;
                continue;
            case 'X':
                e->m_eType = CMaskData::MASK_ALNUM;
                e->m_chValue = m_chPrompt;
                continue;
            case '<':
                e->m_eType = CMaskData::MASK_LOWER;
                e->m_chValue = m_chPrompt;
                continue;
            case '&':
                e->m_eType = CMaskData::MASK_ANY;
                e->m_chValue = m_chPrompt;
                continue;
            case ',':
                e->m_eType = CMaskData::MASK_THOUSANDS;
                e->m_chValue = m_chThousands;
                continue;
            case '.':
                e->m_eType = CMaskData::MASK_DECIMAL;
                e->m_chValue = m_chDecimal;
                continue;
            case '/':
                e->m_eType = CMaskData::MASK_DATE;
                e->m_chValue = m_chDate;
                m_bInsertMode = false;
                continue;
            case ':':
                e->m_eType = CMaskData::MASK_TIME;
                e->m_chValue = m_chTime;
                m_bInsertMode = false;
                continue;
            case '\\':
                if (i + 1 >= text.size()) {  // a "\" that ends the mask ends it, adding nothing
                    m_mask.pop_back();
                    i = text.size();
                    continue;
                }
                // The character after the backslash is taken literally, so "\X" shows an X instead
                // of making an input entry. It then shares the literal path below, including the
                // double-byte check.
                c = text[++i];
                e->m_eType = CMaskData::MASK_ESCAPED;
                break;
            default:
                e->m_eType = CMaskData::MASK_LITERAL;
                break;
        }
        e->m_chValue = c;
        // The trail byte must be consumed together with its lead byte. A CP949 trail byte can have
        // the value of an ASCII letter such as 'X', which would otherwise be parsed as a mask
        // character.
        if (pal::IsCp949LeadByte(static_cast<unsigned char>(c))) {
            if (i + 1 >= text.size()) break;  // a lead byte that ends the mask shows alone
            e->m_strDoubleByte = text.substr(i, 2);
            e->m_bDoubleByte = 1;
            ++i;
        }
    }
    UpdateWindowText(0);
    // Must follow UpdateWindowText, which raises the modified flag; a freshly set mask counts as
    // unmodified.
    if (IsWindow()) SendMessage(pal::EM_SETMODIFY, 0, 0);
}

// Writes the mask characters, not the displayed ones: a decimal entry gives '.' whatever
// m_chDecimal is. Escaped entries get their backslash back, so that parsing the result does not
// turn them into input entries.
std::string CEditEx::GetMaskText() {
    std::string text;
    for (const auto& e : m_mask) {
        switch (e->m_eType) {
            case CMaskData::MASK_DECIMAL:
                text += '.';
                break;
            case CMaskData::MASK_THOUSANDS:
                text += ',';
                break;
            case CMaskData::MASK_TIME:
                text += ':';
                break;
            case CMaskData::MASK_DATE:
                text += '/';
                break;
            case CMaskData::MASK_DIGIT:
                text += m_chDigitMask;
                break;
            case CMaskData::MASK_ALNUM:
                text += 'X';
                break;
            case CMaskData::MASK_ALPHA:
                text += '?';
                break;
            case CMaskData::MASK_UPPER:
                text += '>';
                break;
            case CMaskData::MASK_LOWER:
                text += '<';
                break;
            case CMaskData::MASK_ANY:
                text += '&';
                break;
            case CMaskData::MASK_ESCAPED:
                text += '\\';
                text += e->Shown();
                break;
            default:
                text += e->Shown();
                break;
        }
    }
    return text;
}

// --- text forms --------------------------------------------------------------------------------

std::string CEditEx::GetDisplayText() {
    std::string text;
    for (const auto& e : m_mask)
        text += e->Shown();
    return text;
}

// Blank positions come out as the prompt character, so a byte's index in the result matches the
// order of its input entry.
std::string CEditEx::GetInputText() {
    if (m_mask.empty()) return IsWindow() ? CWnd::GetWindowText() : std::string();
    std::string text;
    for (const auto& e : m_mask)
        if (e->IsInput()) text += e->m_chValue;
    return text;
}

// Literal runs come out of the text where an input entry follows them. Entries stand at their
// byte offsets in the text (a double-byte literal covers two bytes), so a text holding
// double-byte literals is read at the right places.
std::string CEditEx::StripLiterals(const char* given) {
    std::string text = given != nullptr ? given : "";
    const std::size_t length = text.size();
    int removed = 0;
    int run_start = -1;
    std::string run;
    const int count = MaskCount();
    for (int i = 0; i < count; ++i) {
        const int offset = OffsetFromEntry(i);
        if (i > 0 && offset >= static_cast<int>(length)) break;
        const CMaskData& e = *m_mask[static_cast<std::size_t>(i)];
        if (!e.IsInput()) {
            if (run_start < 0) run_start = offset;
            run += e.Shown();
            continue;
        }
        if (run_start >= 0) {
            // run_start refers to the text as given, so the bytes already erased are subtracted.
            // For a mask of "(", two digits, ")", two digits and the text "(12)34", the first run
            // goes at 0, the second is found at 3 - 1 = 2, and "1234" remains.
            const std::size_t at = static_cast<std::size_t>(run_start - removed);
            // A run that does not match is left alone, so text given without its literals passes
            // through. The bound check comes first because compare throws when the start lies past
            // the end.
            if (at <= text.size() && text.compare(at, run.size(), run) == 0) {
                text.erase(at, run.size());
                removed += static_cast<int>(run.size());
            }
            run_start = -1;
            run.clear();
        }
    }
    return text;
}

// Refills the input entries from the first keep bytes of the present input followed by the given
// text. Prompt characters in the given text are dropped unless raw is set, in which case they hold
// blank positions. Returns 0 if a character was refused, otherwise 1; characters left over after
// the last input entry do not change the result.
int CEditEx::SetInputText(const char* given, int keep, BOOL raw) {
    const std::string text = given != nullptr ? given : "";
    std::string source = GetInputText().substr(0, static_cast<std::size_t>(std::max(keep, 0)));
    for (char c : text)
        if (raw || c != m_chPrompt) source += c;
    int result = 1;
    std::size_t cursor = 0;
    for (auto& e : m_mask) {
        if (!e->IsInput()) continue;
        // A refused character is skipped and the next one tried for the same entry: "1a2" into two
        // digit entries gives 1 and 2, with result 0.
        for (;;) {
            if (cursor >= source.size()) {
                e->m_chValue = m_chPrompt;
                break;
            }
            const char c = source[cursor++];
            if (c == m_chPrompt || e->Accepts(static_cast<unsigned char>(c))) {
                e->m_chValue = e->ConvertCase(c);
                break;
            }
            result = 0;
        }
    }
    UpdateWindowText(0);
    return result;
}

// --- primitives --------------------------------------------------------------------------------

bool CEditEx::IsInputPosition(int pos) const {
    if (m_mask.empty()) return true;
    if (pos < 0 || pos >= MaskCount()) return false;
    return m_mask[static_cast<std::size_t>(pos)]->IsInput();
}

// Removes the input in entries start up to but not including end, and later input moves left
// across the literals. Deleting entries 0 to 2 of "12/34" keeps "34", shows "34" before the slash
// and two prompts after it, and returns 2.
int CEditEx::DeleteRange(int start, int end) {
    std::string kept;
    int skipped = 0;
    for (int i = 0; i < MaskCount(); ++i) {
        const CMaskData& e = *m_mask[static_cast<std::size_t>(i)];
        if (!e.IsInput()) continue;
        if (i >= start && i < end) {
            ++skipped;
        } else {
            kept += e.m_chValue;
        }
    }
    if (skipped == 0) return 0;
    // Raw mode keeps the prompts in the kept text, so blanks between characters survive the shift.
    SetInputText(kept.c_str(), 0, TRUE);
    return skipped;
}

// Puts c at the first input entry at or after pos, shifts later input right and returns the entry
// used. Inserting '9' at the slash of "12/34" builds "12934", shows "12/93" and returns 3; the
// last byte falls off.
int CEditEx::InsertChar(int pos, char c) {
    const std::string copy = GetInputText();
    std::string built;
    int placed = -1;
    for (int i = 0; i < MaskCount(); ++i) {
        const CMaskData& e = *m_mask[static_cast<std::size_t>(i)];
        if (!e.IsInput()) continue;
        if (placed < 0 && i >= pos) {
            placed = i;
            built += c;
        }
        built += e.m_chValue;
    }
    if (placed < 0) return -1;
    // A refusal anywhere in the shifted input, not just of c, undoes the insertion by writing the
    // saved input back.
    if (SetInputText(built.c_str(), 0, TRUE) == 0) {
        SetInputText(copy.c_str(), 0, TRUE);
        return -1;
    }
    return placed;
}

// Overwrites one entry without shifting or redrawing, so the caller has to update the window. Only
// a refused character gives -1; a literal or an out-of-range position returns pos unchanged. The
// prompt character is let through on any input entry, which blanks it.
int CEditEx::SetCharAt(int pos, char c) {
    if (pos < 0 || pos >= MaskCount()) return pos;
    CMaskData& e = *m_mask[static_cast<std::size_t>(pos)];
    if (!e.IsInput()) return pos;
    if (c != m_chPrompt && !e.Accepts(static_cast<unsigned char>(c))) return -1;
    e.m_chValue = e.ConvertCase(c);
    return pos;
}

int CEditEx::NextInputPosition(int pos) const {
    for (int i = std::max(pos, 0); i < MaskCount(); ++i)
        if (m_mask[static_cast<std::size_t>(i)]->IsInput()) return i;
    return MaskCount();
}

// Blank means holding the prompt character; there is no separate flag. MaskCount() is returned
// when no blank is left.
int CEditEx::FirstEmptyPosition(int pos) const {
    for (int i = std::max(pos, 0); i < MaskCount(); ++i) {
        const CMaskData& e = *m_mask[static_cast<std::size_t>(i)];
        if (e.IsInput() && e.m_chValue == m_chPrompt) return i;
    }
    return MaskCount();
}

void CEditEx::UpdateWindowText(int caret) {
    if (!IsWindow()) return;
    // Above zero while the window text is being set, so code that runs during the call can tell
    // this change from typing. A counter stays correct if updates nest.
    ++m_nSettingText;
    CWnd::SetWindowText(GetDisplayText());
    --m_nSettingText;
    // Setting an edit control's text resets its modified flag, so the flag is raised afterwards. A
    // negative caret skips the caret move below.
    SendMessage(pal::EM_SETMODIFY, 1, 0);
    if (caret >= 0) MoveCaretToNextInput(caret);
}

void CEditEx::MoveCaretToNextInput(int pos) {
    const int at = OffsetFromEntry(NextInputPosition(pos));
    pal::CEdit::SetSel(at, at);
}

// Searches left from pos, including pos itself. If nothing but literals lie there, as at the start
// of a mask opening with "(", it falls back to the next input entry on the right.
void CEditEx::MoveCaretToPrevInput(int pos) {
    int p = pos >= MaskCount() ? pos - 1 : pos;
    p = std::max(p, 0);
    int found = -1;
    for (int i = std::min(p, MaskCount() - 1); i >= 0; --i) {
        if (m_mask[static_cast<std::size_t>(i)]->IsInput()) {
            found = i;
            break;
        }
    }
    if (found < 0) found = NextInputPosition(pos);
    const int at = OffsetFromEntry(found);
    pal::CEdit::SetSel(at, at);
}

void CEditEx::SelectInput() {
    if (pal::CWnd::GetFocus() != this) return;
    int offset = 0;
    for (const auto& e : m_mask) {
        if (e->IsInput()) break;
        if (e->m_eType == CMaskData::MASK_LITERAL) offset += e->Width();
    }
    // An end of -1 extends the selection to the end of the text.
    pal::CEdit::SetSel(offset, -1);
}
