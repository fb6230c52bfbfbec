// The stock-code editor's entry, search and navigation: typed codes, searches, the auto-search
// list, the history and group popup, stepping, keys, the history menu and dragging a code.

#include <dlfcn.h>

#include <QPointer>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "../controls/menu.h"
#include "../controls/skinbutton.h"
#include "codeeditor.h"
#include "codehistorydlg.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "rolbase/rolbase.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/autosearch.h"
#include "zelcontrol/codehistorymgr.h"
#include "zelcore/zelcore.h"
#include "zeldata/codetable.h"
#include "zelutil/syspath.h"
#include "zodori.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// One runner serves the whole process, not one editor. It is null until SetSearchRunner is called,
// and OnSearchButton then takes the result as 2, which puts the focus back and changes no code.
CCexContainer::SearchRunner g_searchRunner = nullptr;

// The string lives inside the function, so it is built on first use and does not depend on the
// order in which statics are initialised. While it is empty, DropCode builds the default library
// path itself.
std::string& MiniOrderBookOverride() {
    static std::string path;
    return path;
}

// Takes ownership of the heap items the Fill functions hand out: copies each one, deletes it and
// empties the vector, so the caller can pass the same vector to the next Fill call. A mark other
// than 0 overwrites itemMark before the copy; 0 leaves the item's own mark. The pointers must not
// be null.
std::vector<CexCodeItem> TakeItems(std::vector<CexCodeItem*>& ptrs, int mark = 0) {
    std::vector<CexCodeItem> out;
    for (CexCodeItem* p : ptrs) {
        if (mark != 0) p->itemMark = mark;
        out.push_back(*p);
        delete p;
    }
    ptrs.clear();
    return out;
}

// The comparison is case sensitive, so a caller that wants to ignore case must upper-case both
// strings first. An empty needle is found in every text.
bool ContainsText(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}

}  // namespace

void CCexContainer::SetSearchRunner(SearchRunner runner) {
    g_searchRunner = runner;
}

void CCexContainer::SetMiniOrderBookLibraryForTest(const std::string& path) {
    MiniOrderBookOverride() = path;
}

void CCexContainer::Trace(const char* text) {
    zelmng_ContorlTrace(m_hParent != 0 ? m_hParent : m_hWnd, 0x134, GetDlgCtrlID(), EXLC(text), 0);
}

// ---- lists ---------------------------------------------------------------------------------

std::vector<CexCodeItem> CCexContainer::AllRows() {
    // Rows come in the order of m_tables and then in table order. A code held by two of the tables
    // gives two rows, and an id without a table is skipped.
    std::vector<CexCodeItem> rows;
    for (int id : m_tables) {
        zeldata::IZelCodeTable* table = zeldata::zelGetCodeTable(static_cast<unsigned>(id));
        if (table == nullptr) continue;
        const int count = table->GetCount();
        // The max with 0 matters: a negative count cast to size_t would ask for a huge reservation
        // and throw.
        rows.reserve(rows.size() + static_cast<size_t>(std::max(0, count)));
        for (int i = 0; i < count; ++i) {
            zeldata::ZELCTPOS pos = table->GetItemPos(i);
            rows.emplace_back(1, table->GetCode(pos), table->GetName(pos));
        }
    }
    return rows;
}

std::vector<CexCodeItem> CCexContainer::HistoryList() {
    // The entries are merely read here and not deleted, unlike the item pointers that go through
    // TakeItems. The result is a copy, so it stays usable when the history changes later.
    std::vector<CexHistoryEntry*> entries;
    zelGetCodeHistoryMgr()->GetCodeListEx(m_style, m_styleEx, &entries);
    std::vector<CexCodeItem> items;
    for (const CexHistoryEntry* e : entries) {
        CexCodeItem item(0, e->code, e->name);
        item.thirdText = e->pinText != nullptr ? e->pinText : "";
        items.push_back(item);
    }
    return items;
}

void CCexContainer::LoadGroupList(int kind, const std::string& key, std::vector<CexCodeItem>& out) {
    // The output is emptied first, so kinds other than 1 (history) and 3 (a group looked up by its
    // key) come back empty. Callers take an empty list as "no group to step through".
    out.clear();
    if (kind == 1) {
        out = HistoryList();
    } else if (kind == 3) {
        std::vector<CexCodeItem*> ptrs;
        FillGroupCodesByType(key.c_str(), 3, m_style, &ptrs);
        out = TakeItems(ptrs);
    }
}

// ---- notices -------------------------------------------------------------------------------

LRESULT CCexContainer::OnEditorNotify(WPARAM code, LPARAM value) {
    // Read once before the switch, because the Up, Down and Escape notices mean different things
    // while the list is on screen: the arrows then move its selection instead of stepping to
    // another code.
    const bool listShown = m_autoList && m_autoList->IsWindow() && m_autoList->IsWindowVisible();
    switch (code) {
        case CEN_NOTCODE:
        case CEN_ENTER:
            OnCodeEntered(code, static_cast<int>(value));
            break;
        case CEN_UP:
        case CEN_DOWN:
            if (listShown) {
                const int count = m_autoList->GetCount();
                int row = m_autoList->GetCurSel();
                // The row is kept inside the list. With 5 rows and row 4 selected, Down gives
                // min(4, 5) = 4 and stays. With nothing selected (-1), Up gives max(0, -2) = 0 and
                // Down gives 0, so both start at the first row.
                row = code == CEN_UP ? std::max(0, row - 1) : std::min(count - 1, row + 1);
                m_autoList->SetCurSel(row);
                // From here on the keyboard belongs to the list box, whose own key handler picks
                // the selected row on Return.
                m_autoList->SetFocus();
            } else if (code == CEN_UP) {
                StepPrev();
            } else {
                StepNext();
            }
            break;
        case CEN_PREV:
            StepPrev();
            break;
        case CEN_NEXT:
            StepNext();
            break;
        case CEN_HISTORY:
            ShowHistoryPopup(true);
            break;
        case CEN_CODELIST:
            ShowCodeListPopup();
            break;
        case CEN_SPACE:
            OnSpaceKey();
            break;
        case CEN_TEXTCHANGED:
            // Typing does not wait for the timer: if the list is still pending it is made now,
            // otherwise this call does nothing. The list is then shown just for styles with one of
            // the three lowest bits set, and the notice's value decides between showing (non-zero)
            // and hiding (0).
            BuildAutoSearchList(true);
            if (static_cast<std::uint32_t>(m_style) & 7u) ShowAutoSearchList(static_cast<int>(value));
            break;
        case CEN_LISTPICK:
            // Pick posts this notice and then hides the list, so the list is normally hidden
            // already. GetPickedCode needs just the window and its selection, not visibility.
            if (m_autoList) {
                const char* picked = m_autoList->GetPickedCode();
                if (picked != nullptr && *picked != '\0') {
                    // A row picked from the list is a code the user confirmed.
                    const std::string chosen = picked;
                    // SetCode gets the copy, since the picked pointer points into the list's own
                    // map, which a rebuild clears.
                    SetCode(chosen.c_str(), CCEOP_ALL, -1, 1);
                }
            }
            break;
        case CEN_ESCAPE:
            if (listShown) m_autoList->Show(0);
            break;
        default:
            break;
    }
    return 0;
}

void CCexContainer::OnCodeEntered(WPARAM code, int result) {
    // A visible list decides first, whatever result the edit reported. After it come whole codes,
    // and then the special results such as new code, empty field, search and group.
    const bool listShown = m_autoList && m_autoList->IsWindow() && m_autoList->IsWindowVisible();
    const std::string typed = m_sect.GetEdit() != nullptr ? m_sect.edit.GetWindowText() : std::string();
    if (listShown) {
        const char* picked = m_autoList->GetPickedCode();
        std::string chosen = picked != nullptr ? picked : "";
        // The list's code is confirmed as a whole code typed is: the change is reported as the
        // user's (a screen then goes on to its next field). A typing that matches no row is undone
        // and the focus stays.
        int confirmed = 1;
        // The selected row counts if it starts with the typed text, ignoring case. Typed "ab"
        // accepts "ABCD"; typed "abx" does not, so the saved code comes back with confirmed 0. An
        // empty typed text compares zero characters and accepts the selected row.
        if (chosen.size() < typed.size() || strncasecmp(chosen.c_str(), typed.c_str(), typed.size()) != 0) {
            chosen = m_strSavedCode;
            confirmed = 0;
        }
        m_autoList->Show(0);
        SetCode(chosen.c_str(), CCEOP_ALL, -1, confirmed);
        return;
    }
    // A CEN_NOTCODE notice goes to the switch below just when its result is 1 and that is not
    // CENTER_CODE; with other results the text is handled as a code. The table the edit found goes
    // along, where the other branches of this method pass -1.
    if ((code == CEN_NOTCODE && result != 1) || result == CENTER_CODE) {
        SetCode(typed.c_str(), CCEOP_ALL, m_sect.edit.foundTableId, 1);
        return;
    }
    switch (result) {
        case CENTER_NEWCODE:
            // An unknown code is kept and reported just when the editor has this option, and it
            // then bypasses SetCode. Without the option the saved code is put back.
            if (m_options & CCEA_INPUTNEWCODE) {
                m_sect.SetText(typed.c_str());
                m_sect.SetFocus();
                NotifyCodeChanged(1);
            } else {
                SetCode(m_strSavedCode.c_str(), CCEOP_SETFOCUS, -1, 0);
            }
            break;
        case CENTER_EMPTY:
            // With the option, an empty field is a valid entry: the saved code is dropped and the
            // change is reported. Otherwise Enter in an empty field opens the history without a
            // preselected row.
            if (m_options & CCEA_BLANKENTER) {
                m_strSavedCode.clear();
                NotifyCodeChanged(1);
            } else {
                ShowHistoryPopup(false);
            }
            break;
        case CENTER_SEARCHCODE:
        case CENTER_SEARCHNAME:
            m_strSearchText = typed;
            SearchText(typed, result);
            break;
        case CENTER_GROUP: {
            std::string key = typed;
            MakeUpperAscii(key);
            EnterGroup(m_sect.edit.groupKind, key);
            break;
        }
        default:
            break;
    }
}

bool CCexContainer::EnterGroup(int kind, const std::string& key) {
    // The old list and position are dropped before the new group is known to have codes. When it
    // has none, false is returned with m_nGroupKind and m_strGroupKey unchanged, so a later step
    // loads the earlier group again.
    m_groupList.clear();
    m_bGroupPosValid = false;
    m_strOutsideCode.clear();
    std::vector<CexCodeItem> list;
    LoadGroupList(kind, key, list);
    if (list.empty()) return false;
    m_nGroupKind = kind;
    m_strGroupKey = key;
    m_groupList = list;
    if (m_sect.buttonMode == 1) {
        SwitchButtonMode(2);
        RecalcLayout();
    }
    // Copied out of the list, so the text stays valid even if m_groupList changes while SetCode
    // runs.
    const std::string first = m_groupList.front().GetCode();
    SetCode(first.c_str(), 0x2B, -1, 0);
    return true;
}

void CCexContainer::SearchText(const std::string& text, int how) {
    // A code search compares the text exactly as typed. A name search upper-cases both sides, so
    // "sam" finds "Samart" through "SAM" in "SAMART". No hit restores the saved code, one hit is
    // taken at once, and several go to the popup.
    std::string needle = text;
    if (how == CENTER_SEARCHNAME) MakeUpperAscii(needle);
    std::vector<CexCodeItem> results;
    for (const CexCodeItem& row : AllRows()) {
        if (how == CENTER_SEARCHCODE) {
            if (ContainsText(row.GetCode(), text)) results.push_back(row);
        } else {
            std::string name = row.GetName();
            MakeUpperAscii(name);
            if (ContainsText(name, needle)) results.push_back(row);
        }
    }
    // Stock editors outside search mode 2 also search the groups. The marks set here let the
    // single-hit branch below, and OnPopupChoice after a popup, tell a group from a stock and
    // enter it instead of setting its key as a code.
    if ((m_style & CCES_STOCK) && m_nSearchMode != 2) {
        std::vector<CexCodeItem*> ptrs;
        FillWatchGroups(&ptrs);
        for (CexCodeItem& g : TakeItems(ptrs, CEXGROUP_WATCH)) {
            std::string hay = how == CENTER_SEARCHCODE ? g.GetCode() : g.GetName();
            if (how == CENTER_SEARCHNAME) MakeUpperAscii(hay);
            if (ContainsText(hay, how == CENTER_SEARCHCODE ? text : needle)) results.push_back(g);
        }
        // Short groups are matched by code alone, so a name search does not offer them. The vector
        // can be filled again because TakeItems has emptied it.
        if (how == CENTER_SEARCHCODE) {
            FillShortGroups(nullptr, &ptrs);
            for (CexCodeItem& g : TakeItems(ptrs, CEXGROUP_SHORT))
                if (ContainsText(g.GetCode(), text)) results.push_back(g);
        }
    }
    if (results.empty()) {
        SetCode(m_strSavedCode.c_str(), CCEOP_SETFOCUS, -1, 0);
    } else if (results.size() == 1) {
        const CexCodeItem& only = results.front();
        if (only.itemMark == CEXGROUP_WATCH || only.itemMark == CEXGROUP_SHORT) {
            EnterGroup(only.itemMark, only.GetCode());
        } else {
            const std::string code = only.GetCode();
            SetCode(code.c_str(), CCEOP_ALL, -1, 0);
        }
    } else {
        ShowSelectPopup(results, -1, false);
    }
}

// ---- the auto-search list ------------------------------------------------------------------

bool CCexContainer::MakeAutoSearchList() {
    // Assigning the new object destroys a previous list along with its window. If Create fails,
    // the object stays without a window, which is why the other methods test IsWindow and not just
    // the pointer.
    m_autoList = std::make_unique<CCexListBoxAutoSearch>();
    if (!m_autoList->Create(this, GetTopLevelParent(), SelLo(), SelHi(), ExtLo(), ExtHi(), m_hFont))
        return false;
    // SetItems just posts a rebuild message to the list, so the rows are not in the list box yet
    // when this returns; they appear once that message is handled.
    m_autoList->SetItems(AllRows());
    return true;
}

void CCexContainer::BuildAutoSearchList(bool on) {
    // Runs once per pending request. Whoever comes first, the timer or the first typed character,
    // does the work; the flag is cleared and the timer stopped so the other finds nothing left to
    // do.
    if (!m_bAutoListPending) return;
    m_bAutoListPending = false;
    m_autoTimer.Stop();
    if (!on) {
        if (m_autoList && m_autoList->IsWindow()) m_autoList->DestroyWindow();
        m_autoList.reset();
    } else if (!m_autoList) {
        MakeAutoSearchList();
    }
    m_sect.autoList = on ? 1 : 0;
    m_sect.edit.autoSearchActive = m_autoList ? 1 : 0;
}

void CCexContainer::ShowAutoSearchList(int show) {
    if (!m_autoList || !m_autoList->IsWindow()) return;
    if (show == 0) {
        m_autoList->Show(0);
        return;
    }
    const std::string typed = m_sect.GetEdit() != nullptr ? m_sect.edit.GetWindowText() : std::string();
    pal::CWnd* frame = GetTopLevelParent();
    // The list remembers the top-level window it was made under. When the editor has since moved
    // to another one, the list is destroyed and made again for the new frame before it is shown.
    if (m_autoList->parentFrame != frame) {
        m_autoList->DestroyWindow();
        if (!MakeAutoSearchList()) return;
        m_autoList->Show(0);
    }
    // Size and place are worked out just when the list opens. While it is up, further typing moves
    // the selection and leaves the window where it is.
    if (!m_autoList->IsWindowVisible()) {
        pal::CClientDC dc(this);
        pal::CFont* font = m_hFont != nullptr ? pal::CFont::FromHandle(m_hFont) : nullptr;
        const pal::CSize probe = MeasureProbeText(&dc, font);
        // The size follows the font: a probe text of 7 by 16 pixels gives a list 210 wide and 800
        // high. The fixed values serve when the measurement yields nothing.
        const int width = probe.cx > 0 ? 30 * probe.cx : 150;
        int height = probe.cy > 0 ? 50 * probe.cy : 600;
        RECT editor;
        GetWindowRect(&editor);
        const int deskBottom =
            pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
        const int unclamped = height;
        // Below the editor, the list is shortened to end 30 pixels above the desktop's lower edge.
        // With the editor's bottom at 700, a height of 800 and a desktop ending at 1080, it
        // becomes 350. With the bottom at 960 it would be 90, not above 100, and the list goes
        // above the editor instead.
        if (editor.bottom + height > deskBottom) height = deskBottom - editor.bottom - 30;
        if (height > 100) {
            m_autoList->SetWindowPos(nullptr, editor.left, editor.bottom, width, height,
                                     pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
        } else {
            height = unclamped;
            // Above the editor the full height is used again, and the list's lower edge lies at
            // the middle of the editor. An editor from 936 to 960 and a height of 800 give 948 -
            // 800 = 148 as the top.
            int top = editor.top + (editor.bottom - editor.top) / 2 - height;
            if (top <= 0) {
                height -= 30;
                top = (editor.bottom - editor.top) / 2 + 30;
            }
            m_autoList->SetWindowPos(nullptr, editor.left, top, width, height,
                                     pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
        }
        // Shown without being activated, so the keyboard stays with the edit while the user goes
        // on typing.
        m_autoList->Show(pal::SW_SHOWNA);
    }
    // The first row that starts with the typed text is selected. Failing that it is the saved
    // code's row, and failing that the first row.
    m_autoList->SelectMatch(m_strSavedCode.c_str(), typed.c_str());
}

// ---- stepping ------------------------------------------------------------------------------

void CCexContainer::StepPrev(int kind) {
    if (!(m_sections & CCEC_EDIT)) return;
    // Kinds 0 and 2 step through the code tables from the text in the field; other kinds step
    // through m_groupList from a remembered position.
    if (kind == 0 || kind == 2) {
        const std::string text = m_sect.GetEdit() != nullptr ? m_sect.edit.GetWindowText() : std::string();
        if (m_tables.empty()) return;
        // A typed text that no table holds gives nothing to step from: the field keeps it.
        int id = text.empty() ? m_tables.front() : GetCodeKind(text.c_str());
        if (id == -1) return;
        zeldata::IZelCodeTable* table = zeldata::zelGetCodeTable(static_cast<unsigned>(id));
        if (table == nullptr) return;
        int index = text.empty() ? -1 : table->FindIndex(text.c_str());
        // Covers the first row (0) as well as "no row" (-1). The step then goes to the previous
        // table, wrapping around, and index becomes that table's count so that index - 1 is its
        // last row. Adding the size first keeps the unsigned sum from going below zero: table 0 of
        // 3 gives (0 + 3 - 1) % 3 = 2. With a single table it wraps to that table's own end.
        if (index <= 0) {
            if (m_tables.size() > 1) {
                auto it = std::find(m_tables.begin(), m_tables.end(), id);
                const size_t at = it == m_tables.end() ? 0 : static_cast<size_t>(it - m_tables.begin());
                id = m_tables[(at + m_tables.size() - 1) % m_tables.size()];
                table = zeldata::zelGetCodeTable(static_cast<unsigned>(id));
                if (table == nullptr) return;
            }
            index = table->GetCount();
        }
        // An empty table gives index 0 here, so there is no row to step to and the field stays as
        // it is.
        if (index - 1 < 0) return;
        const std::string code = table->GetCode(table->GetItemPos(index - 1));
        SetCode(code.c_str(), 0x3B, id, 0);
        return;
    }
    // A code noted in m_strOutsideCode takes precedence over the text in the field as the starting
    // point. It is cleared further down, once the position in the group is known.
    const std::string start = !m_strOutsideCode.empty() ? m_strOutsideCode : GetCodeText();
    if (m_groupList.empty()) LoadGroupList(kind, m_strGroupKey, m_groupList);
    if (m_groupList.size() < 2) return;
    if (!m_bGroupPosValid) {
        // A start code that is not in the group gives the position one past the end. With 5
        // entries that is 5, and the step back then lands on entry 4, the last one.
        auto it = std::find_if(m_groupList.begin(), m_groupList.end(),
                               [&](const CexCodeItem& i) { return start == i.GetCode(); });
        m_nGroupPos = static_cast<int>(it - m_groupList.begin());
        m_bGroupPosValid = true;
    }
    m_strOutsideCode.clear();
    if (m_nGroupPos <= 0) {
        // Wrapping past the start is the moment the list is read again, so codes added or removed
        // meanwhile are picked up. The last position is therefore counted from the new size.
        LoadGroupList(kind, m_strGroupKey, m_groupList);
        if (m_groupList.empty()) return;
        m_nGroupPos = static_cast<int>(m_groupList.size()) - 1;
    } else {
        // The min guards against a position beyond the end of a list that has become shorter.
        m_nGroupPos = std::min(m_nGroupPos, static_cast<int>(m_groupList.size())) - 1;
    }
    const std::string code = m_groupList[static_cast<size_t>(m_nGroupPos)].GetCode();
    // List, position and flag are saved before SetCode and put back after it, so the next step
    // goes on from this entry whatever SetCode does to the group state.
    const bool valid = m_bGroupPosValid;
    const int pos = m_nGroupPos;
    std::vector<CexCodeItem> keep = m_groupList;
    SetCode(code.c_str(), 0x3B, GetCodeKind(code.c_str()), 0);
    m_groupList = keep;  // stepping inside the group keeps the group
    m_nGroupPos = pos;
    m_bGroupPosValid = valid;
}

void CCexContainer::StepNext(int kind) {
    if (!(m_sections & CCEC_EDIT)) return;
    if (kind == 0 || kind == 2) {
        const std::string text = m_sect.GetEdit() != nullptr ? m_sect.edit.GetWindowText() : std::string();
        if (m_tables.empty()) return;
        // A typed text that no table holds gives nothing to step from: the field keeps it.
        int id = text.empty() ? m_tables.front() : GetCodeKind(text.c_str());
        if (id == -1) return;
        zeldata::IZelCodeTable* table = zeldata::zelGetCodeTable(static_cast<unsigned>(id));
        if (table == nullptr) return;
        // An empty field gives -1, so the first step lands on row 0 of the first table.
        int index = text.empty() ? -1 : table->FindIndex(text.c_str());
        // With 3 rows, index 1 moves on to 2. Index 2 goes to row 0 of the following table, and
        // the last table is followed by the first. With a single table the step returns to its own
        // first row.
        if (index + 1 < table->GetCount()) {
            index += 1;
        } else {
            if (m_tables.size() > 1) {
                auto it = std::find(m_tables.begin(), m_tables.end(), id);
                const size_t at = it == m_tables.end() ? 0 : static_cast<size_t>(it - m_tables.begin());
                id = m_tables[(at + 1) % m_tables.size()];
                table = zeldata::zelGetCodeTable(static_cast<unsigned>(id));
                if (table == nullptr) return;
            }
            index = 0;
        }
        if (index >= table->GetCount()) return;
        const std::string code = table->GetCode(table->GetItemPos(index));
        SetCode(code.c_str(), 0x3B, id, 0);
        return;
    }
    const std::string start = !m_strOutsideCode.empty() ? m_strOutsideCode : GetCodeText();
    if (m_groupList.empty()) LoadGroupList(kind, m_strGroupKey, m_groupList);
    if (m_groupList.size() < 2) return;
    if (!m_bGroupPosValid) {
        auto it = std::find_if(m_groupList.begin(), m_groupList.end(),
                               [&](const CexCodeItem& i) { return start == i.GetCode(); });
        m_nGroupPos = static_cast<int>(it - m_groupList.begin());
        m_bGroupPosValid = true;
    }
    m_strOutsideCode.clear();
    // In a group of 5, position 4 becomes 5, which reloads the list and starts again at 0. A start
    // code outside the group has position 5, becomes 6 and ends at 0 as well.
    m_nGroupPos += 1;
    if (m_nGroupPos >= static_cast<int>(m_groupList.size())) {
        LoadGroupList(kind, m_strGroupKey, m_groupList);
        if (m_groupList.empty()) return;
        m_nGroupPos = 0;
    }
    const std::string code = m_groupList[static_cast<size_t>(m_nGroupPos)].GetCode();
    const int pos = m_nGroupPos;
    std::vector<CexCodeItem> keep = m_groupList;
    SetCode(code.c_str(), 0x3B, GetCodeKind(code.c_str()), 0);
    m_groupList = keep;
    m_nGroupPos = pos;
    m_bGroupPosValid = true;
}

// ---- group kinds and buttons ---------------------------------------------------------------

void CCexContainer::OnSpaceKey() {
    // The space key flips between the two button modes. Leaving mode 2 goes to the most recent
    // history code; entering it selects the editor's own kind, or kind 2 when it has none.
    if (m_sect.buttonMode == 2) {
        SwitchButtonMode(1);
        SelectGroupKind(1, "");
    } else {
        SwitchButtonMode(2);
        SelectGroupKind(m_nOwnKind != 0 ? m_nOwnKind : 2, "");
    }
}

int CCexContainer::SelectGroupKind(int kind, const std::string& key) {
    // Returns 1 when the requested kind stays selected and 0 when the editor falls back to its own
    // kind. Kind 1 is a one-time jump to the most recent code and so returns 0. Kind 3 sets the
    // group's first code but does not store the list in m_groupList; the next step loads it from
    // the key.
    m_groupList.clear();
    m_bGroupPosValid = false;
    m_strOutsideCode.clear();
    m_nGroupKind = kind;
    m_strGroupKey = key;
    int result = 1;
    if (kind == 1) {
        m_nGroupKind = m_nOwnKind;
        int tableId = -1;
        const char* code = zelGetCodeHistoryMgr()->GetRecentCode(m_style, m_styleEx, &tableId);
        if (code != nullptr && *code != '\0') {
            // Copied because the text behind the returned pointer is not owned here, and SetCode
            // should not depend on it staying unchanged.
            const std::string recent = code;
            SetCode(recent.c_str(), 0x3B, tableId, 0);
        }
        result = 0;
    } else if (kind == 3) {
        std::vector<CexCodeItem> list;
        LoadGroupList(3, key, list);
        if (list.empty()) {
            result = 0;
        } else {
            const std::string first = list.front().GetCode();
            SetCode(first.c_str(), 0x3B, -1, 0);
        }
    }
    if (result == 0) {
        m_nGroupKind = m_nOwnKind;
        m_strGroupKey.clear();
    }
    return result;
}

void CCexContainer::SwitchButtonMode(int mode) {
    // This test must precede the toggle, which takes no target mode: toggling while already in the
    // wanted mode would leave it. A read-only editor keeps its mode.
    if (m_sect.buttonMode == mode || (m_options & CCEA_READONLY)) return;
    m_sect.ToggleButtonMode();
    RecalcLayout();
    if (m_autoList && m_autoList->IsWindow() && m_autoList->IsWindowVisible()) m_autoList->Show(0);
    m_nFuncMode = static_cast<std::uint16_t>(m_sect.buttonMode == 2 ? 0x20 : 8);
}

// ---- popups --------------------------------------------------------------------------------

void CCexContainer::ShowSelectPopup(const std::vector<CexCodeItem>& list, int index, bool watchMode) {
    // The popup object is made on first use and kept. Its window is created again when it has
    // gone, and a failed creation shows nothing.
    if (!m_popup) m_popup = std::make_unique<CCexHistoryDlg>();
    if (!m_popup->IsWindow() && !m_popup->Create(SelLo(), SelHi(), ExtLo(), ExtHi(), this)) return;
    m_popup->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
    // Must be set on every showing, since the popup is shared: OnPopupChoice reads it back to
    // decide whether the chosen row is a group that receives the current code or a code to set.
    m_popup->watchListMode = watchMode ? 1 : 0;
    m_popup->colorSet = m_bSystemColors ? 1 : 0;
    RECT rc;
    GetWindowRect(&rc);
    m_popup->ShowList(list, index, pal::POINT{rc.left, rc.bottom});
}

void CCexContainer::ShowHistoryPopup(bool atCurrent) {
    const std::vector<CexCodeItem> list = HistoryList();
    if (list.empty()) return;
    int index = -1;
    if (atCurrent) {
        const std::string current = GetCodeText();
        // The loop does not stop at a hit, so the last of several equal codes is preselected.
        // Without a hit the index stays -1.
        for (size_t i = 0; i < list.size(); ++i)
            if (current == list[i].GetCode()) index = static_cast<int>(i);
    }
    ShowSelectPopup(list, index, false);
}

void CCexContainer::ShowCodeListPopup() {
    const std::string current = GetCodeText();
    std::vector<CexCodeItem> list;
    // Kinds 0 to 2 list the codes of the editor's tables. Other kinds take their group key from
    // the popup, so without a popup there is nothing to list.
    if (m_nGroupKind == 0 || m_nGroupKind == 1 || m_nGroupKind == 2) {
        list = AllRows();
    } else if (m_popup) {
        std::vector<CexCodeItem*> ptrs;
        FillGroupCodesByType(m_popup->keyText.c_str(), m_nGroupKind, m_style, &ptrs);
        list = TakeItems(ptrs);
    } else {
        return;
    }
    int index = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (current == list[i].GetCode()) index = static_cast<int>(i);
    ShowSelectPopup(list, index, false);
}

void CCexContainer::RecreateHistoryPopup() {
    if (m_popup && m_popup->IsWindow()) m_popup->DestroyWindow();
    if (!m_popup) m_popup = std::make_unique<CCexHistoryDlg>();
    if (m_popup->Create(SelLo(), SelHi(), ExtLo(), ExtHi(), this))
        m_popup->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
}

void CCexContainer::ShowGroupListPopup() {
    std::vector<CexCodeItem*> ptrs;
    FillWatchGroups(&ptrs);
    const std::vector<CexCodeItem> groups = TakeItems(ptrs, CEXGROUP_WATCH);
    // In watch mode the rows are groups, and choosing one adds the editor's current code to it
    // instead of changing the code.
    ShowSelectPopup(groups, -1, true);
}

void CCexContainer::OnPopupChoice() {
    if (!m_popup || m_popup->chosenCode == nullptr) return;
    // Copied first, because the calls below can lead back to the popup that holds the text.
    const std::string chosen = m_popup->chosenCode;
    const int mark = m_popup->chosenUserValue;
    if (m_popup->watchListMode) {
        // The code of a watch group row is read as the group's number; text that does not start
        // with a number gives 0.
        AddCodeToWatchGroup(std::atoi(chosen.c_str()), GetCodeText().c_str());
        m_sect.SetFocus();
        return;
    }
    if (mark == CEXGROUP_WATCH || mark == CEXGROUP_SHORT) {
        EnterGroup(mark, chosen);
        return;
    }
    zelmng_NormalTrace2(m_hParent != 0 ? m_hParent : m_hWnd, 0, 0x134, "CodeEditor Hostory(%s)",
                        chosen.c_str());
    SetCode(chosen.c_str(), CCEOP_ALL, -1, 0);
}

void CCexContainer::OnSearchButton() {
    std::string code, name, searchText;
    int tableId = -1;
    // Esc closing is switched off for the dialog and back on afterwards just when it was on
    // before. If something else had already switched it off, it stays off.
    const int escWas = vdd_GetESCKeyEnable();
    if (escWas) vdd_SetESCKeyEnable(0);
    // The screen may release the editor while the dialog runs: nothing of it is touched then.
    const QPointer<CCexContainer> self(this);
    const int result =
        g_searchRunner != nullptr ? g_searchRunner(this, &code, &name, &searchText, &tableId) : 2;
    // Done before the check on the editor, because the switch belongs to the process and must be
    // restored even when the editor has gone. The check itself must come before a member is
    // touched; a QPointer turns null when its object is destroyed.
    if (escWas) vdd_SetESCKeyEnable(1);
    if (!self || !IsWindow()) return;
    if (result == pal::IDOK && !code.empty()) {
        m_strSearchText = searchText;
        Trace("Select a dialog stock");
        SetCode(code.c_str(), CCEOP_ALL, tableId, 0);
    } else {
        m_sect.SetFocus();
    }
}

BOOL CCexContainer::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (pal::HIWORD(wParam) == pal::BN_CLICKED) {
        switch (pal::LOWORD(wParam)) {
            case CEX_SEARCH_ID:
                OnSearchButton();
                return pal::TRUE;
            case CEX_DROP_ID:
                Trace("Stock History Dropdown");
                ShowHistoryPopup(false);
                return pal::TRUE;
            case CEX_PREV_ID:
                Trace("Previous stock");
                StepPrev();
                return pal::TRUE;
            case CEX_NEXT_ID:
                Trace("Next stock");
                StepNext();
                return pal::TRUE;
            case CEX_DETAIL_ID:
                return pal::TRUE;
            default:
                break;
        }
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

// ---- keys ----------------------------------------------------------------------------------

void CCexContainer::HistoryMenu() {
    CMenuEx menu;
    menu.CreatePopupMenu();
    menu.AppendItem(EXLC("Delete this item (history)"), 0, 1);
    menu.AppendItem(EXLC("Delete all (history)"), 0, 2);
    pal::POINT at{0, 0};
    pal::GetCursorPos(&at);
    // With TPM_RETURNCMD the chosen item's id comes back as the return value and no command
    // message is sent. Closing the menu without a choice gives 0, which matches neither branch.
    const UINT chosen = menu.TrackPopupMenu(pal::TPM_NONOTIFY | pal::TPM_RETURNCMD, at.x, at.y, this);
    menu.Destroy();
    if (chosen == 1) {
        Trace("Delete stock (History)");
        // The saved code is removed, not the text in the field, which may be half typed.
        zelGetCodeHistoryMgr()->RemoveCode(m_strSavedCode.c_str(), -1);
    } else if (chosen == 2) {
        // The question the history popup asks too, in the program's own box (a null caption
        // reads "Error").
        if (pal::MessageBox(m_hWnd, EXLC("Are you sure you want to delete the entire history?"),
                            zelGetProductName(), pal::MB_OKCANCEL) == pal::IDOK) {
            Trace("Delete all (history)");
            zelGetCodeHistoryMgr()->ClearCodes(m_style, m_styleEx);
        }
    }
    // m_groupList may hold history rows, so it is dropped and the next step loads it again. This
    // also happens when the question was answered with Cancel, which costs no more than a reload.
    if (chosen == 1 || chosen == 2) {
        m_groupList.clear();
        m_bGroupPosValid = false;
    }
}

BOOL CCexContainer::PreTranslateMessage(pal::MSG* msg) {
    // With this creation flag the editor leaves its keys and clicks to the base class, as it does
    // below with messages for windows that are neither itself nor its children.
    if (m_nCreateFlags & 0x8) return pal::CWnd::PreTranslateMessage(msg);
    pal::CWnd* target = pal::CWnd::FromHandle(msg->hwnd);
    const bool mine = msg->hwnd == m_hWnd || (target != nullptr && IsChild(target));
    if (!mine) return pal::CWnd::PreTranslateMessage(msg);
    if (msg->message == pal::WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(pal::VK_TAB) &&
        (m_nCreateFlags & 0x1) && msg->hwnd != m_hWnd && (GetExStyle() & pal::WS_EX_CONTROLPARENT)) {
        pal::CWnd* focus = pal::CWnd::GetFocus();
        if (focus != nullptr && IsChild(focus) && (focus->GetStyle() & pal::WS_TABSTOP) &&
            !m_tabStops.empty()) {
            const bool shift = pal::GetKeyState(pal::VK_SHIFT) < 0;
            const bool atFirst = focus->m_hWnd == m_tabStops.front();
            const bool atLast = focus->m_hWnd == m_tabStops.back();
            // Since Tab runs backwards through the stops, Tab leaves the editor at the front stop
            // and Shift+Tab at the back one. The parent is asked first; a non-zero answer means it
            // has dealt with the key, otherwise the editor looks for a neighbour itself.
            if ((!shift && atFirst) || (shift && atLast)) {
                // The control id goes in the low 16 bits and the direction above them: id 0x3E9
                // with Tab gives 0x7E03E9, with Shift+Tab 0x7F03E9.
                const WPARAM wParam = (static_cast<UINT>(GetDlgCtrlID()) & 0xFFFFu) |
                                      (static_cast<WPARAM>(shift ? 0x7F : 0x7E) << 16);
                if (m_hParent != 0 && pal::SendMessage(m_hParent, zelcontrol::WM_ZELCTRL_EVENT, wParam,
                                                       static_cast<LPARAM>(m_hWnd)) != 0)
                    return pal::TRUE;
            }
            // Tab goes backwards through the window order of the editor's tab-stop children,
            // Shift+Tab forwards: past the code edit to the detail button, and back from it.
            std::vector<pal::CWnd*> stops;
            for (pal::CWnd* w = GetWindow(pal::GW_CHILD); w != nullptr; w = w->GetWindow(pal::GW_HWNDNEXT))
                if (w->GetStyle() & pal::WS_TABSTOP) stops.push_back(w);
            auto it = std::find_if(stops.begin(), stops.end(),
                                   [focus](const pal::CWnd* w) { return w->m_hWnd == focus->m_hWnd; });
            if (it != stops.end()) {
                // Without a neighbour on that side the focus stays where it is, and the key is
                // still consumed below.
                if (!shift && it != stops.begin()) (*std::prev(it))->SetFocus();
                if (shift && std::next(it) != stops.end()) (*std::next(it))->SetFocus();
            }
            return pal::TRUE;
        }
    }
    if ((m_sections & CCEC_EDIT) && msg->message == pal::WM_KEYDOWN) {
        const auto key = static_cast<int>(msg->wParam);
        // The function keys have consecutive codes, so these are F5 (search), F6 (new history
        // popup) and F7 (watch groups). They are consumed even in search mode 2 or with a style
        // that gives them nothing to do.
        if (key == pal::VK_F1 + 4 || key == pal::VK_F1 + 5 || key == pal::VK_F1 + 6) {
            if (m_nSearchMode != 2) {
                if (key == pal::VK_F1 + 4) {
                    OnSearchButton();
                } else if (key == pal::VK_F1 + 5) {
                    if (m_style & CCES_STOCK) RecreateHistoryPopup();
                } else if (m_style & (CCES_STOCK | CCES_ELW)) {
                    ShowGroupListPopup();
                }
            }
            return pal::TRUE;
        }
    }
    // Releasing the right button on the editor or its buttons opens the history menu; over the
    // code edit itself the message goes on to the base class.
    if ((m_sections & CCEC_EDIT) && msg->message == pal::WM_RBUTTONUP && msg->hwnd != m_sect.edit.m_hWnd) {
        HistoryMenu();
        return pal::TRUE;
    }
    return pal::CWnd::PreTranslateMessage(msg);
}

// ---- dragging the code ---------------------------------------------------------------------

void CCexContainer::OnLButtonDown(UINT flags, pal::CPoint point) {
    if (m_style & (CCES_STOCK | CCES_ELW)) {
        // The start is kept in screen coordinates, the same ones OnMouseMove compares with and the
        // drag picture is moved by.
        pal::POINT screen = point;
        ClientToScreen(&screen);
        m_ptDragStart = screen;
        m_bDragStartValid = true;
        m_bDragging = true;
        // The drag picture: the first image of the drag bitmap, in a small frameless window
        // that follows the pointer, hidden until the pointer has left the start.
        if (!m_dragImage) m_dragImage = std::make_unique<pal::CDragImage>();
        int cx = 27, cy = 16;
        m_dragImages.GetIconSize(&cx, &cy);
        m_dragImage->SetPicture(this, pal::SIZE{cx, cy}, pal::POINT{15, 5},
                                [this](pal::CDC& dc, const RECT&) {
                                    m_dragImages.Draw(&dc, 0, pal::POINT{0, 0}, pal::ILD_TRANSPARENT);
                                });
        m_dragImage->Hide();
        // With the mouse captured, moves and the button release still arrive here when the pointer
        // is outside the editor, which is where a drop happens.
        SetCapture();
    }
    pal::CWnd::OnLButtonDown(flags, point);
}

void CCexContainer::OnMouseMove(UINT flags, pal::CPoint point) {
    if (m_bDragging) {
        pal::POINT screen = point;
        ClientToScreen(&screen);
        // The picture stays hidden while both distances are under 16 pixels. From a start at (100,
        // 100), (110, 115) hides it and (116, 100) shows it. Once the pointer has left, the start
        // is invalid, so coming back close to it does not hide the picture again.
        if (m_bDragStartValid && std::abs(screen.x - m_ptDragStart.x) < 16 &&
            std::abs(screen.y - m_ptDragStart.y) < 16) {
            if (m_dragImage) m_dragImage->Hide();
        } else {
            m_bDragStartValid = false;
            if (m_dragImage) m_dragImage->Move(screen);
        }
    }
    pal::CWnd::OnMouseMove(flags, point);
}

void CCexContainer::OnLButtonUp(UINT flags, pal::CPoint point) {
    pal::CWnd::OnLButtonUp(flags, point);
    if (!m_bDragging) return;
    // Cleared before the capture is released and the focus moves, so a mouse move handled in
    // between no longer moves the picture.
    m_bDragging = false;
    if (m_dragImage) m_dragImage->Hide();
    ReleaseCapture();
    m_sect.SetFocus();
    RECT client;
    GetClientRect(&client);
    // A release on the editor, or within 20 pixels beside it and 10 above or below, is no drop, so
    // a plain click ends here. For a client area of 120 by 22 that means x from -20 to 139 and y
    // from -10 to 31.
    if (point.x >= client.left - 20 && point.x < client.right + 20 && point.y >= client.top - 10 &&
        point.y < client.bottom + 10)
        return;
    pal::POINT screen = point;
    ClientToScreen(&screen);
    DropCode(screen);
}

void CCexContainer::DropCode(pal::POINT screenPoint) {
    const std::string code = m_sect.GetEdit() != nullptr ? m_sect.edit.GetWindowText() : std::string();
    // Just a text of the full code length is dropped; a partly typed one ends here without a
    // message.
    if (static_cast<int>(code.size()) != m_sect.edit.codeLength) return;
    pal::CWnd* under = pal::CWnd::WindowFromPoint(screenPoint);
    pal::HWND screen = 0;
    HTBI htbi = 0;
    pal::HWND frame = 0;
    // GetScreenFromChild reports success as 0. If there is no window or no screen under the
    // pointer, frame stays 0 and the drop goes to the order book below.
    if (under != nullptr && rolbase::GetScreenFromChild(under->m_hWnd, &htbi, &screen) == 0)
        frame = rolbase::tbc_GetTrFrameDynamic(screen);
    if (frame == 0) {
        // No screen there: the mini order book of the utility library, when it is installed.
        std::string path = MiniOrderBookOverride();
        if (path.empty()) path = std::string(GetRawSystemPath(1)) + "/rolutility.so";
        // When the library or its entry point is not there, the drop simply has no effect. Loading
        // it again on a later drop returns the same library.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // stays loaded
        if (library == nullptr) return;
        using ShowMiniOrderBook = void (*)(const char*, int, int);
        auto show = reinterpret_cast<ShowMiniOrderBook>(dlsym(library, "ROLUTIL_SHOW_MINIHOGA"));
        if (show != nullptr) show(code.c_str(), screenPoint.x, screenPoint.y);
        return;
    }
    IGlobal* global = vdd_GetIGlobal();
    if (vdd_GetDropCodeInterLock() == 0) {
        // The code is stored before the message is posted, because the message carries no data
        // itself and is handled later.
        if (global != nullptr) global->SetGlobalCode(0, code.c_str());
        pal::PostMessage(frame, 0x464, 0, 0);
        return;
    }
    if (global != nullptr) {
        global->ClearGlobalCode();
        global->SetGlobalCode(0, code.c_str());
    }
    const int group = tbi_GetGroupId(tbi_GetHTBI(frame));
    // With the interlock on, a frame in groups 4 to 9 gets the code by group broadcasting, started
    // from this editor's window. A frame in another group, such as 3 or 10, gets the global code
    // and the same posted message as without the interlock.
    if (group >= 4 && group <= 9) {
        vdd_SetGroupBroadcastingData(static_cast<std::uint32_t>(m_hWnd), static_cast<std::uint32_t>(frame));
        if (zelcore::IZelFacility* facility = GetZelFacility()) facility->NotifyScreenKeyLink(m_hWnd);
    } else {
        if (global != nullptr) global->SetGlobalCode(0, code.c_str());
        pal::PostMessage(frame, 0x464, 0, 0);
    }
}
