// The code select view: the body of the symbol search dialog.

#include "zelcontrol/codeselect.h"

#include <algorithm>
#include <cstring>

#include "../controls/controls.h"
#include "../controls/skinbutton.h"
#include "pal/controls/header.h"
#include "pal/controls/imagelist.h"
#include "pal/controls/listctrl.h"
#include "pal/keys.h"
#include "shortcutbar.h"
#include "tradingdata.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/editex.h"
#include "zelcontrol/porttree.h"
#include "zeldata/codetable.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"

namespace {

// Puts together a search window for instrument codes: an edit for a typed prefix, a bar of panes
// that share one group tree, and a list of code and name rows. Choosing a pane sets m_nTable and
// the tree's group; a tree notification then loads that group into m_shown and keeps a copy in
// m_group. Typing replaces m_shown with prefix matches from the whole current table, and emptying
// the edit brings m_group back. The list asks for its text from m_shown while it paints, so
// m_shown has to be filled before SetListCount runs. A picked row is copied into the chosen
// strings, and Enter or a double click also posts a notification to the parent.
constexpr pal::UINT kLabelId = 0x4002, kCodeEditId = 0x4003, kClearId = 0x4005, kCodeListId = 0x4009,
                    kShortCutBarId = 0x4011, kSplitterId = 0x4012, kTreeId = 0x4030;
constexpr pal::UINT kEnUpdate = 0x0400;

// A byte comparison that keeps double-byte characters whole (lead bytes above 0x80 compare as
// the unsigned bytes they are, so a pair sorts by its lead byte first, then its trail byte).
int CompareMultiByte(const char* a, const char* b) {
    // Plain char may be signed, which would put lead bytes before ASCII. As unsigned values 0xB0
    // against 'Z' gives 176 - 90 = 86, so the double-byte text comes after. Neither pointer may be
    // null.
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (; *x != 0 && *x == *y; ++x, ++y) {
    }
    // The loop stops at the first difference or at the end of a. When one text is the start of the
    // other, the shorter comes first: "AB" against "ABC" gives 0 - 67.
    return static_cast<int>(*x) - static_cast<int>(*y);
}

// One pane of the bar. The caption is the title and also the key by which SelectPane finds the
// entry again; type is the bit tested in m_codeTypes, mask and group go to the tree, and table
// becomes m_nTable.
struct TableSpec {
    const char* caption;
    std::uint64_t type;
    int mask;
    const char* group;
    int table;
};

// The order here is the order of the panes in the bar. Captions have to differ, since SelectPane
// stops at the first match.
constexpr TableSpec kPanes[] = {{"Stock", CCES_STOCK, 0x40B, "stock_all", 80000130},
                                {"Index", CCES_INDEX, 0x40, "index_all", 80000132},
                                {"DW", CCES_ELW, 0x4, "elw_all", 80000131}};

}  // namespace

CCexSEICodeSelectView::CCexSEICodeSelectView() = default;

// The tree's window has been moved into a pane by SelectPane, so it is destroyed before the panes
// are cleared. The tree object belongs to this view and is deleted after its window; it may be
// null.
CCexSEICodeSelectView::~CCexSEICodeSelectView() {
    if (m_pPortTree != nullptr && m_pPortTree->GetWnd()->IsWindow()) m_pPortTree->GetWnd()->DestroyWindow();
    m_panes.clear();
    delete m_pPortTree;
    m_pPortTree = nullptr;
    if (IsWindow()) DestroyWindow();
}

int CCexSEICodeSelectView::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    pal::CFont* font = zelGetCFont(4);

    m_label = std::make_unique<CLabelEx>();
    m_label->Create(EXLC("Search"), 0x56000000, pal::RECT{215, 10, 265, 30}, this, kLabelId);
    m_label->SetFont(font);
    m_label->SetBackColor(RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNFACE)));
    m_label->SetForeColor(RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNTEXT)));
    m_edit = std::make_unique<CEditEx>();
    m_edit->Create(0x50010000, pal::RECT{270, 10, 370, 30}, this, kCodeEditId);
    m_edit->SetFont(font);
    m_clear = std::make_unique<CButtonEx>();
    m_clear->Create(EXLC("Clear"), 0x50010000, pal::RECT{375, 10, 435, 30}, this, kClearId);
    m_clear->SetColorSet(1, pal::FALSE);
    m_clear->SetFaceStyle(0xF);

    m_bar = std::make_unique<CZelShortCutBar>();
    m_bar->CreateEx(pal::WS_EX_STATICEDGE, kShortCutBarClass, "", 0x56000000, pal::RECT{10, 35, 210, 391},
                    this, kShortCutBarId);
    // The tree can be null. The bar, the list and the text search still work then, and the other
    // methods test the pointer before use.
    m_pPortTree = zelGetIPortTree();
    if (m_pPortTree != nullptr) {
        // The size is empty and this view is the parent for now; SelectPane moves the window into
        // the chosen pane.
        m_pPortTree->GetWnd()->Create(0x50000022, pal::RECT{0, 0, 0, 0}, this, kTreeId);
        m_pPortTree->SetWatchNumbering(1);
        m_pPortTree->SetColorScheme(1);
    }
    int id = 0x3F2;
    for (const TableSpec& spec : kPanes) {
        // The low 32 bits of m_codeTypes choose the panes. A value of 5 has bits 1 and 4, so Stock
        // gets id 0x3F2, Index is skipped and DW gets 0x3F3.
        if (!(static_cast<std::uint32_t>(m_codeTypes) & spec.type)) continue;
        auto pane = std::make_unique<CZelShortCutBarPane>();
        pane->Create(m_bar.get(), spec.caption);
        if (m_pPortTree != nullptr) pane->AddItem(spec.caption, m_pPortTree->GetWnd());
        m_bar->AddItem(id++, spec.caption, pane.get());
        // The bar was handed a bare pointer; m_panes owns the pane and has to keep it for as long
        // as the bar uses it.
        m_panes.push_back(std::move(pane));
    }
    m_bar->SetExpandedLinesCount(static_cast<int>(m_panes.size()) + 1);

    m_list = std::make_unique<pal::CListCtrl>();
    m_list->Create(0x5081100D, pal::RECT{215, 35, 615, 391}, this, kCodeListId);
    m_list->SetFont(font);
    // The image list holds no picture. Report rows are at least as high as the small images, so a
    // 1 by 20 image size gives rows of 20 pixels.
    m_rowImages = std::make_unique<pal::CImageList>();
    if (m_rowImages->Create(1, 20, pal::ILC_COLOR, 0, 1))
        m_list->SetImageList(m_rowImages.get(), pal::LVSIL_SMALL);
    m_list->SetExtendedStyle(pal::LVS_EX_GRIDLINES | pal::LVS_EX_FULLROWSELECT);
    m_list->InsertColumn(0, EXLC("Symbol"), pal::LVCFMT_LEFT, 135);
    m_list->InsertColumn(1, EXLC("Name"), pal::LVCFMT_LEFT, 245);
    m_splitter = std::make_unique<CSplitterEx>();
    // Fills the gap between the bar, which ends at 210, and the list, which starts at 215.
    m_splitter->Create(pal::AfxRegisterWndClass(0), "", 0x50000000, pal::RECT{210, 35, 215, 391}, this,
                       kSplitterId);
    m_splitter->SetDirection(1);

    // The stock pane first; without it the first pane there is, so that a table is current.
    if (CZelShortCutBarItem* first = m_bar->GetItem(0); first != nullptr && !first->m_bExpandButton)
        m_bar->SelectItem(first);
    m_edit->SetFocus();
    // Encloses the children with a margin: the list ends at 615 and 391, which leaves 8 pixels on
    // the right and 10 below.
    m_rcPreferred = pal::RECT{0, 0, 623, 401};
    m_splitter->SetPane(m_hWnd, m_bar->m_hWnd, m_list->m_hWnd);
    return 0;
}

void CCexSEICodeSelectView::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, pal::GetSysColor(pal::COLOR_BTNFACE));
}

void CCexSEICodeSelectView::OnSetFocus(pal::CWnd*) {
    if (m_edit) m_edit->SetFocus();
}

// Moves the one shared tree into the chosen pane and points it at that pane's group; "Index" gives
// mask 0x40, "index_all" and table 80000132. An unknown caption changes nothing. No rows are
// loaded here: they come through LoadGroupCodes when the tree notifies the view.
void CCexSEICodeSelectView::SelectPane(const std::string& caption, CZelShortCutBarPane* pane) {
    for (const TableSpec& spec : kPanes) {
        if (caption != spec.caption) continue;
        if (m_pPortTree != nullptr) {
            if (pane != nullptr) m_pPortTree->GetWnd()->SetParent(pane);
            m_pPortTree->SetGroupMask(spec.mask);
            m_pPortTree->SelectGroup(spec.group);
        }
        m_nTable = spec.table;
        return;
    }
}

void CCexSEICodeSelectView::LoadGroupCodes() {
    if (m_pPortTree == nullptr) return;
    const std::string key = m_pPortTree->GetSelectedKey();
    zelcontrol::PortTextList codes, names, values;
    int pending = 0;
    m_pPortTree->GetGroupCodes(key.c_str(), &codes, &names, &values, &pending);
    // The group's codes are not there yet, so the rows on screen stay until a later tree
    // notification calls this again.
    if (pending) return;
    m_shown.clear();
    for (std::size_t i = 0; i < codes.size(); ++i)
        m_shown.emplace_back(0, codes[i].c_str(), i < names.size() ? names[i].c_str() : "");
    SetListCount(static_cast<int>(m_shown.size()));
    // The copy that RunSearch puts back when the search text is emptied. Searches overwrite
    // m_shown, not this.
    m_group = m_shown;
}

// The fallback for an empty search text when no group has been loaded: the whole current table
// becomes the group. The caller still has to pass the new size to SetListCount.
void CCexSEICodeSelectView::FillAllCodes() {
    m_shown.clear();
    m_group.clear();
    if (zeldata::IZelCodeTable* table = zeldata::zelGetCodeTable(static_cast<unsigned>(m_nTable));
        table != nullptr && m_nTable != -1) {
        for (int i = 0; i < table->GetCount(); ++i) {
            zeldata::ZELCTPOS pos = table->GetItemPos(i);
            if (pos == nullptr) continue;
            m_shown.emplace_back(0, table->GetCode(pos), table->GetName(pos));
        }
    }
    m_group = m_shown;
}

// Searches the whole table rather than the loaded group, by the start of the code and without
// regard to ASCII case: "ab" finds "ABC1" but not "XAB". Matches stay in table order. With no
// current table the list becomes empty.
void CCexSEICodeSelectView::RunSearch() {
    const std::string text = m_edit ? m_edit->GetWindowText() : "";
    if (text.empty()) {
        if (m_group.empty())
            FillAllCodes();
        else
            m_shown = m_group;
        SetListCount(static_cast<int>(m_shown.size()));
        return;
    }
    m_shown.clear();
    zeldata::IZelCodeTable* table =
        m_nTable != -1 ? zeldata::zelGetCodeTable(static_cast<unsigned>(m_nTable)) : nullptr;
    if (table != nullptr) {
        for (int i = 0; i < table->GetCount(); ++i) {
            zeldata::ZELCTPOS pos = table->GetItemPos(i);
            if (pos == nullptr) continue;
            const char* code = table->GetCode(pos);
            std::string upper = code != nullptr ? code : "";
            MakeUpperAscii(upper);
            if (upper.size() >= text.size() && strncasecmp(upper.c_str(), text.c_str(), text.size()) == 0)
                m_shown.emplace_back(0, code, table->GetName(pos));
        }
    }
    SetListCount(static_cast<int>(m_shown.size()));
}

// Expects m_shown to hold the n rows already. The first row is selected and also taken as the
// choice, so a caller that reads the code without a click gets the top match. With n = 0 the
// earlier choice stays. The parent is not notified.
void CCexSEICodeSelectView::SetListCount(int n) {
    if (!m_list) return;
    m_list->SetItemCount(n);
    m_list->SetItemState(0, pal::LVIS_SELECTED | pal::LVIS_FOCUSED, pal::LVIS_SELECTED | pal::LVIS_FOCUSED);
    m_list->SetSelectionMark(0);
    m_list->EnsureVisible(0, pal::FALSE);
    if (n > 0) TakeRow(0);
    m_list->Invalidate();
}

bool CCexSEICodeSelectView::TakeRow(int row) {
    // GetSelectionMark gives -1 when nothing is marked, which ends here and leaves the last choice
    // as it was.
    if (row < 0 || row >= static_cast<int>(m_shown.size())) return false;
    m_strTyped = m_edit ? m_edit->GetWindowText() : "";
    // Copies: the shown list is refilled by the next search.
    m_strChosenCode = m_shown[static_cast<std::size_t>(row)].GetCode();
    m_strChosenName = m_shown[static_cast<std::size_t>(row)].GetName();
    m_hasChoice = true;
    return true;
}

// Returns 0 when a row was taken and -1 when there was none. The notification is posted, not sent,
// so the parent acts on it after the current list or key message has been finished and may then
// close the window.
pal::LRESULT CCexSEICodeSelectView::TakeSelection(bool notify) {
    if (!m_list || !TakeRow(m_list->GetSelectionMark())) return -1;
    if (notify)
        if (pal::CWnd* parent = GetParent(); parent != nullptr)
            parent->PostMessage(WM_CEXSELECTVIEW_NOTIFY, CEXSELECTVIEW_CHOSEN, 0);
    return 0;
}

// A click on the sorted column turns the direction round; another column starts ascending. Only
// m_shown is reordered, so emptying the search text returns to the order in which the group was
// loaded.
void CCexSEICodeSelectView::SortBy(int column) {
    if (m_shown.empty()) return;
    if (column == m_nSortColumn) {
        m_bSortAscending = !m_bSortAscending;
    } else {
        m_nSortColumn = column;
        m_bSortAscending = true;
    }
    std::stable_sort(m_shown.begin(), m_shown.end(), [this](const CexCodeItem& a, const CexCodeItem& b) {
        const int c = m_nSortColumn == 0 ? CompareMultiByte(a.GetCode(), b.GetCode())
                                         : CompareMultiByte(a.GetName(), b.GetName());
        // Descending tests c > 0 instead of negating the ascending result: equal rows then compare
        // false both ways, as std::stable_sort requires, and keep their order.
        return m_bSortAscending ? c < 0 : c > 0;
    });
    if (m_list) m_list->Invalidate();
}

pal::BOOL CCexSEICodeSelectView::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const pal::UINT id = pal::LOWORD(wParam), code = pal::HIWORD(wParam);
    if (id == kCodeEditId && (code == kEnUpdate || code == pal::EN_CHANGE)) {
        RunSearch();
        return pal::TRUE;
    }
    if (id == kClearId && code == pal::BN_CLICKED) {
        m_edit->SetWindowText("");
        m_edit->SetFocus();
        RunSearch();
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

pal::BOOL CCexSEICodeSelectView::OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    const auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
    if (nm == nullptr) return pal::CWnd::OnNotify(wParam, lParam, result);
    // Both the id and the window handle have to match before the message is read as one from the
    // list.
    if (nm->idFrom == kCodeListId && m_list && nm->hwndFrom == m_list->m_hWnd) {
        switch (nm->code) {
            case pal::NM_CLICK:
                *result = TakeSelection(false);
                return pal::TRUE;
            case pal::NM_DBLCLK:
                *result = TakeSelection(true);
                return pal::TRUE;
            case pal::LVN_GETDISPINFOA: {
                auto* di = reinterpret_cast<pal::NMLVDISPINFO*>(lParam);
                const int row = di->item.iItem;
                if (row >= 0 && row < static_cast<int>(m_shown.size()) && di->item.pszText != nullptr &&
                    di->item.cchTextMax > 0) {
                    const CexCodeItem& item = m_shown[static_cast<std::size_t>(row)];
                    const char* text = di->item.iSubItem == 0 ? item.GetCode() : item.GetName();
                    // strncpy writes no terminator when the text fills the space, so the last byte
                    // is set by hand. With cchTextMax 4, "ABCDE" arrives as "ABC".
                    std::strncpy(di->item.pszText, text, static_cast<std::size_t>(di->item.cchTextMax) - 1);
                    di->item.pszText[di->item.cchTextMax - 1] = '\0';
                }
                *result = 0;
                return pal::TRUE;
            }
            case pal::LVN_ENDSCROLL:
                m_list->Invalidate();
                *result = 0;
                return pal::TRUE;
            case pal::LVN_COLUMNCLICK:
                // The header's left-button click, passed on by the list.
                SortBy(reinterpret_cast<const pal::NMLISTVIEW*>(lParam)->iSubItem);
                *result = 0;
                return pal::TRUE;
            default:
                break;
        }
    }
    return pal::CWnd::OnNotify(wParam, lParam, result);
}

// Sees the keys before the controls and the dialog's own key handling. Enter is consumed in the
// edit and the list even without rows, so it does not go on to a default button. Down in the edit
// moves to the list, where further Down keys take their normal way.
pal::BOOL CCexSEICodeSelectView::PreTranslateMessage(pal::MSG* msg) {
    if (msg != nullptr && msg->message == pal::WM_KEYDOWN && m_edit && m_list) {
        const bool inEdit = msg->hwnd == m_edit->m_hWnd, inList = msg->hwnd == m_list->m_hWnd;
        if (msg->wParam == pal::VK_RETURN && (inEdit || inList)) {
            if (!m_shown.empty() && m_list->GetSelectionMark() != -1) TakeSelection(true);
            return pal::TRUE;
        }
        if (msg->wParam == pal::VK_DOWN && inEdit) {
            m_list->SetFocus();
            return pal::TRUE;
        }
    }
    return pal::CWnd::PreTranslateMessage(msg);
}

pal::LRESULT CCexSEICodeSelectView::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == WM_SHORTCUTBAR_NOTIFY && wParam == SCBN_SELCHANGING) {
        // A pane change during OnCreate is ignored until the list exists; this is why OnCreate
        // selects the first pane after making the list.
        if (!m_list) return 0;
        auto* item = reinterpret_cast<CZelShortCutBarItem*>(lParam);
        if (item != nullptr)
            SelectPane(item->m_strCaption, dynamic_cast<CZelShortCutBarPane*>(item->m_pClient));
        return 0;
    }
    if (message == WM_PORTTREE_NOTIFY && (wParam == 0 || wParam == 1)) {
        LoadGroupCodes();
        return 1;
    }
    if (message == 0xBD1 && pal::HIWORD(wParam) == 0x70) {
        if (m_list) m_list->Invalidate();
        return 0;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
