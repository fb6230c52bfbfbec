// The code selection dialog and its export.

#include "codeselect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "pal/controls/button.h"
#include "pal/controls/notify.h"
#include "pal/keys.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "zelLang/zelLang.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/editex.h"
#include "zelcontrol/porttree.h"
#include "zelcore/zelcore.h"
#include "zeldata/ticodemgr.h"

namespace {

constexpr pal::DWORD kCodeSelectBsCenter = 0x0300;  // a group box's centred caption

// One row of the template table. An id of -1 marks an item that the code never looks up, and
// MakeControls gives it the id 0xFFFF. The style is added to the common child styles for edits,
// statics, frames and groups; lists and buttons get a fixed set of styles and ignore it.
struct CodeSelectItem {
    int id;
    enum Kind { kEdit, kStatic, kGroup, kList, kButton, kFrame } kind;
    const char* text;
    int x, y, cx, cy;
    pal::DWORD style;
};

// Template 103, in dialog units (x, y, width, height), in the order of its items.
constexpr CodeSelectItem kCodeSelectItems[] = {
    {CCodeSelectDlg::IDC_EDIT_SEARCH, CodeSelectItem::kEdit, "", 200, 7, 61, 13, pal::ES_AUTOHSCROLL},
    {CCodeSelectDlg::IDC_EDIT_ADDCODE, CodeSelectItem::kEdit, "", 331, 7, 30, 13,
     pal::ES_UPPERCASE | pal::ES_AUTOHSCROLL},
    {CCodeSelectDlg::IDC_TREE_FRAME, CodeSelectItem::kFrame, "", 3, 38, 127, 177, pal::SS_SUNKEN},
    {CCodeSelectDlg::IDC_LIST_CANDIDATES, CodeSelectItem::kList, "List2", 138, 37, 113, 178, 0},
    {CCodeSelectDlg::IDC_LIST_SELECTED, CodeSelectItem::kList, "List1", 284, 37, 113, 178, 0},
    {CCodeSelectDlg::IDC_BTN_ADDALL, CodeSelectItem::kButton, "", 262, 94, 13, 13, 0},
    {CCodeSelectDlg::IDC_BTN_ADD, CodeSelectItem::kButton, "", 262, 113, 13, 13, 0},
    {CCodeSelectDlg::IDC_BTN_REMOVE, CodeSelectItem::kButton, "", 262, 132, 13, 13, 0},
    {CCodeSelectDlg::IDC_BTN_REMOVEALL, CodeSelectItem::kButton, "", 262, 151, 13, 13, 0},
    {CCodeSelectDlg::IDC_EDIT_GROUPNAME, CodeSelectItem::kEdit, "", 41, 7, 87, 13,
     pal::ES_READONLY | pal::ES_AUTOHSCROLL},
    {-1, CodeSelectItem::kGroup, "", 3, 0, 129, 23, kCodeSelectBsCenter},
    {-1, CodeSelectItem::kStatic, "Search Symbol :", 141, 10, 57, 9, pal::SS_LEFT},
    {CCodeSelectDlg::IDC_DIVIDER, CodeSelectItem::kStatic, "", 133, 2, 1, 216, pal::SS_SUNKEN},
    {-1, CodeSelectItem::kStatic, "Selected", 7, 9, 33, 8, pal::SS_LEFT},
    {CCodeSelectDlg::IDC_TREE_HEADER, CodeSelectItem::kStatic, "<Target Symbol>", 6, 26, 124, 8,
     pal::SS_LEFT},
    {-1, CodeSelectItem::kStatic, "<Select Symbol>", 138, 26, 66, 8, pal::SS_LEFT},
    {-1, CodeSelectItem::kStatic, "<Selected>", 281, 26, 111, 8, pal::SS_LEFT},
    {-1, CodeSelectItem::kGroup, "", 136, 0, 129, 23, 0},
    {-1, CodeSelectItem::kGroup, "", 270, 0, 129, 23, 0},
    {-1, CodeSelectItem::kStatic, "Add Symbol :", 273, 10, 55, 9, pal::SS_LEFT},
    {CCodeSelectDlg::IDC_SELECTED_COUNT, CodeSelectItem::kStatic, "", 353, 25, 42, 11,
     pal::SS_RIGHT | pal::SS_CENTERIMAGE},
    {CCodeSelectDlg::IDC_CANDIDATE_COUNT, CodeSelectItem::kStatic, "", 206, 25, 42, 11, pal::SS_RIGHT},
    {pal::IDOK, CodeSelectItem::kButton, "Confirm", 335, 220, 31, 14, 0},
    {pal::IDCANCEL, CodeSelectItem::kButton, "Cancel", 367, 220, 32, 14, 0},
};

// The six skinned buttons in the order the dialog keeps them, with their icons (0: none).
constexpr std::array<std::pair<int, int>, 6> kCodeSelectButtons = {
    {{pal::IDOK, 0},
     {pal::IDCANCEL, 0},
     {CCodeSelectDlg::IDC_BTN_ADDALL, 127},
     {CCodeSelectDlg::IDC_BTN_ADD, 128},
     {CCodeSelectDlg::IDC_BTN_REMOVE, 129},
     {CCodeSelectDlg::IDC_BTN_REMOVEALL, 130}}};

constexpr std::size_t kCodeSelectCodeBuffer = 64;  // a code longer than 63 bytes is cut

// Cuts blanks, tabs and line ends from both sides; text made only of these gives an empty string.
// For " A12 " the first kept position is 1 and the last is 3, so 3 - 1 + 1 = 3 characters remain.
std::string CodeSelectTrim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string CodeSelectTrimRight(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// Reads a named array into trimmed codes, in the array's order. A null facility or an empty name
// gives an empty list. Blank entries are dropped, so the result can be shorter than the array;
// duplicates stay in and are left for FillList to skip.
std::vector<std::string> CodeSelectReadArray(zelcore::IZelFacility* facility, const std::string& name) {
    std::vector<std::string> codes;
    if (facility == nullptr || name.empty()) return codes;
    const int count = facility->GetGSACount(name.c_str());
    for (int i = 0; i < count; ++i) {
        std::string code = CodeSelectTrim(facility->GetGSAAt(name.c_str(), i));
        if (!code.empty()) codes.push_back(std::move(code));
    }
    return codes;
}

// A group box: an etched frame with its caption, the inside left to the dialog (made after the
// other items, so that they lie above it).
class CodeSelectFrame : public pal::CWnd {
protected:
    // Reports the background as erased, because OnPaint fills the whole client area itself;
    // erasing first would only add flicker.
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnPaint() override {
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::GetSysColor(pal::COLOR_3DFACE));
        dc.SelectObject(GetFont());
        pal::TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        // The frame's top line starts half a text line down, as on a native group box: a text
        // height of 16 moves it by 8 pixels. The height belongs to the selected font, so the font
        // has to be selected before the metrics are read.
        rc.top += tm.tmHeight / 2;
        dc.DrawEdge(&rc, pal::EDGE_ETCHED, pal::BF_RECT);
    }
};

// The order in which the items are made: the lower, the higher in z-order.
int CodeSelectLayer(const CodeSelectItem& item) {
    // MakeControls walks the layers 0 to 2 only, so an item given a higher number here would never
    // be made. The text is read without a null check: each table row needs a string, even an empty
    // one.
    if (item.kind == CodeSelectItem::kGroup) return 2;
    if (item.kind == CodeSelectItem::kStatic && item.text[0] == '<') return 1;  // the column headers
    return 0;
}

std::string CodeSelectCount(int count) {
    char text[64];
    std::snprintf(text, sizeof text, EXLC("( %d )"), count);
    return text;
}

}  // namespace

// The window is destroyed while its object still exists, so messages sent during the destruction
// still find a living object. Deleting first would leave the window pointing at freed memory.
void CCodeSelectDlg::TreeDeleter::operator()(zelcontrol::IPortTree* tree) const {
    if (tree == nullptr) return;
    if (tree->GetWnd() != nullptr && tree->GetWnd()->IsWindow()) tree->GetWnd()->DestroyWindow();
    delete tree;  // the tree's deleting destructor, as its maker asks
}

// The template carries the caption, the font and the size, but no items: MakeControls makes those
// from the table. The items reach 399 units to the right and 234 down, so the size of 402 by 237
// leaves a margin of 3 units on both sides.
CCodeSelectDlg::CCodeSelectDlg(pal::CWnd* parent)
    : CTitleDialog(IDD, parent), m_hParent(parent != nullptr ? parent->m_hWnd : 0) {
    m_template = pal::DialogUnitTemplate("Edit Target Symbols", "Kib", 8, 402, 237);
}

// The window has to go here, while the object is still a CCodeSelectDlg: from a base destructor
// the virtual calls would no longer reach this class's OnDestroy. The loop then releases only
// buttons that OnDestroy has not already released and set to null.
CCodeSelectDlg::~CCodeSelectDlg() {
    if (IsWindow()) DestroyWindow();
    for (zelcontrol::IButtonEx*& button : m_pButtons) {
        if (button != nullptr) button->GetUnknown()->Release();
        button = nullptr;
    }
}

// Must run before DoModal, because OnInitDialog takes the group mask and both code lists from
// here. Null names become empty strings. The input arrays are read at once while the output array
// is touched only in OnOK, so input and output may share a name: the old codes are loaded before
// they are replaced.
void CCodeSelectDlg::SetUp(std::uint64_t item_mask, std::uint64_t selected_mask, std::uint64_t excluded_mask,
                           pal::DWORD option, int max_count, const char* input1, const char* input2,
                           const char* output) {
    m_nItemMask = item_mask;
    m_nSelectedMask = selected_mask;
    m_nExcludedMask = excluded_mask;
    m_dwOption = option;
    m_nMaxCount = max_count;
    m_strInput1 = input1 != nullptr ? input1 : "";
    m_strInput2 = input2 != nullptr ? input2 : "";
    m_strOutput = output != nullptr ? output : "";
    zelcore::IZelFacility* facility = GetZelFacility();
    m_vecInput1 = CodeSelectReadArray(facility, m_strInput1);
    m_vecInput2 = CodeSelectReadArray(facility, m_strInput2);
}

// --- making the window ------------------------------------------------------------------------

void CCodeSelectDlg::MakeControls() {
    pal::CFont* font = GetFont();
    std::vector<const CodeSelectItem*> items;
    // One pass over the table for each layer, so that the table order is kept inside a layer. The
    // edits, lists and buttons are all in layer 0, so the layering does not change their order
    // among themselves.
    for (int layer = 0; layer <= 2; ++layer) {
        for (const CodeSelectItem& item : kCodeSelectItems)
            if (CodeSelectLayer(item) == layer) items.push_back(&item);
    }
    for (const CodeSelectItem* entry : items) {
        const CodeSelectItem& item = *entry;
        // The table holds a position and a size, while the rectangle needs edges: the Confirm
        // button at 335, 220 with 31 by 14 becomes 335, 220, 366, 234. MapDialogRect then turns
        // these dialog units into pixels.
        pal::RECT rc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&rc);
        const auto id = static_cast<pal::UINT>(item.id == -1 ? 0xFFFF : item.id);
        const pal::DWORD visible = pal::WS_CHILD | pal::WS_VISIBLE;
        pal::CWnd* made = nullptr;
        switch (item.kind) {
            case CodeSelectItem::kEdit: {
                // An edit with an id other than the two tested here lands on m_editGroupName. A
                // new edit in the table therefore needs its own member and its own case, or that
                // control would be created twice. The same holds for the two lists below.
                pal::CEdit& edit = item.id == IDC_EDIT_SEARCH    ? m_editSearch
                                   : item.id == IDC_EDIT_ADDCODE ? m_editAddCode
                                                                 : m_editGroupName;
                edit.Create(visible | pal::WS_TABSTOP | pal::WS_BORDER | item.style, rc, this, id);
                made = &edit;
                break;
            }
            case CodeSelectItem::kList: {
                CSMListCtrl& list = item.id == IDC_LIST_CANDIDATES ? m_listCandidates : m_listSelected;
                list.CreateAsItem(
                    visible | pal::WS_TABSTOP | pal::WS_BORDER | pal::LVS_REPORT | pal::LVS_SHOWSELALWAYS, rc,
                    this, id);
                made = &list;
                break;
            }
            case CodeSelectItem::kButton: {
                // A button that could not be made leaves its slot in m_pButtons null, and the
                // later loops skip null slots. The slot index is the one in kCodeSelectButtons,
                // which lets OnInitDialog find the matching icon; both arrays must keep the same
                // order and length.
                const auto [button, window] = zelcommondlg::CreateNewButton();
                if (window == nullptr) break;
                window->Create(EXLC(item.text), visible | pal::WS_TABSTOP | pal::BS_PUSHBUTTON, rc, this, id);
                made = window;
                for (std::size_t i = 0; i < kCodeSelectButtons.size(); ++i) {
                    if (kCodeSelectButtons[i].first == item.id) m_pButtons[i] = button;
                }
                break;
            }
            case CodeSelectItem::kStatic:
            case CodeSelectItem::kFrame: {
                pal::CStatic* label = item.id == IDC_SELECTED_COUNT    ? &m_stSelectedCount
                                      : item.id == IDC_CANDIDATE_COUNT ? &m_stCandidateCount
                                      : item.id == IDC_TREE_HEADER     ? &m_stTreeHeader
                                                                       : nullptr;
                if (label == nullptr) {
                    // Labels without a member of their own are owned by m_otherItems, which keeps
                    // their objects alive as long as the dialog object needs them. The group
                    // frames are kept there too.
                    m_otherItems.push_back(std::make_unique<pal::CStatic>());
                    label = static_cast<pal::CStatic*>(m_otherItems.back().get());
                }
                // The tree's place is an item of its own, never shown.
                label->Create(EXLC(item.text),
                              (item.kind == CodeSelectItem::kFrame ? pal::WS_CHILD : visible) | item.style,
                              rc, this, id);
                made = label;
                break;
            }
            case CodeSelectItem::kGroup: {
                m_otherItems.push_back(std::make_unique<CodeSelectFrame>());
                pal::CWnd* group = m_otherItems.back().get();
                group->Create(nullptr, EXLC(item.text), visible | pal::BS_GROUPBOX | item.style, rc, this,
                              id);
                made = group;
                break;
            }
        }
        // A window made this way does not take over the dialog's font by itself. The null test
        // covers a button that was not made, and FALSE asks for no redraw at this point.
        if (made != nullptr && made->IsWindow() && font != nullptr) made->SetFont(font, pal::FALSE);
    }
}

// The order of the steps matters: the controls must exist before the buttons are styled and before
// the tree can take its place from the frame item, and the lists need their columns before rows
// with names go in. The counts come last, when both lists may have been filled.
pal::BOOL CCodeSelectDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    MakeControls();

    // 1. The buttons: the arrows' icons, the face style and the colour set.
    for (std::size_t i = 0; i < m_pButtons.size(); ++i) {
        zelcontrol::IButtonEx* button = m_pButtons[i];
        if (button == nullptr) continue;
        if (kCodeSelectButtons[i].second != 0) button->SetIcon(kCodeSelectButtons[i].second);
        button->SetFaceStyle(15);
        button->SetColorSet(1, pal::FALSE);
    }

    // 2. The tree, once, over the frame item.
    if (!m_pTree) {
        m_pTree.reset(zelGetIPortTree());
        if (m_pTree) {
            pal::RECT place{};
            // The hidden frame item only marks the place. Its rectangle comes in screen
            // coordinates, while a child window is created in the client coordinates of its
            // parent, hence the conversion.
            if (pal::CWnd* frame = GetDlgItem(IDC_TREE_FRAME)) {
                frame->GetWindowRect(&place);
                ScreenToClient(&place);
            }
            // The group mask is set only once the tree's window exists, and it takes the low 32
            // bits of the item mask: 0x100000004 would arrive as 4.
            if (m_pTree->GetWnd()->Create(
                    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::TVS_HASLINES, place, this,
                    IDC_TREE))
                m_pTree->SetGroupMask(static_cast<int>(static_cast<std::uint32_t>(m_nItemMask)));
            m_pTree->SetColorScheme(1);
        }
    }

    // 3. The lists' columns, then their rows.
    m_listCandidates.InsertColumn(0, EXLC("Symbol"), pal::LVCFMT_LEFT, 175);
    // Width 0 keeps the names out of sight, but the column is needed: FillList stores the names in
    // it, and the search box, Enter and AddRows read them from there.
    m_listCandidates.InsertColumn(1, EXLC("Name"), pal::LVCFMT_LEFT, 0, 1);
    m_listCandidates.InsertColumn(2, EXLC("Exercise Price"), pal::LVCFMT_RIGHT, 0, 1);
    m_listSelected.InsertColumn(0, EXLC("Symbol"), pal::LVCFMT_LEFT, 175);
    m_listSelected.InsertColumn(1, EXLC("Name"), pal::LVCFMT_LEFT, 0);
    m_listCandidates.SetExtendedStyle(pal::LVS_EX_FULLROWSELECT | pal::LVS_EX_HEADERDRAGDROP);
    m_listSelected.SetExtendedStyle(pal::LVS_EX_FULLROWSELECT | pal::LVS_EX_HEADERDRAGDROP);
    if (!m_vecInput1.empty()) {
        FillList(m_listCandidates, m_vecInput1);
    } else if (m_pTree) {
        // The group of the current key, through SelectGroup: the key is empty at start, for which
        // SelectGroupByKey selects nothing, while SelectGroup takes the first group, whose notice
        // then fills the candidates as the dialog means it to.
        m_pTree->SelectGroup(m_strGroupKey.c_str());
    }
    if (!m_vecInput2.empty()) FillList(m_listSelected, m_vecInput2);

    // 4. The counts; typing in the search box starts in native input.
    UpdateCounts();
    ImeSwitchToNative(&m_editSearch);
    UpdateData(false);
    return pal::TRUE;
}

// Writes to an edit only when its text differs. Setting the text of an edit control raises a
// change notice, which would come back through OnCommand into the search or add-code handler, and
// it would also move the caret.
void CCodeSelectDlg::UpdateData(bool from_controls) {
    if (from_controls) {
        m_strSearch = m_editSearch.GetWindowText();
        m_strAddCode = m_editAddCode.GetWindowText();
        return;
    }
    if (m_editSearch.GetWindowText() != m_strSearch) m_editSearch.SetWindowText(m_strSearch);
    if (m_editAddCode.GetWindowText() != m_strAddCode) m_editAddCode.SetWindowText(m_strAddCode);
}

void CCodeSelectDlg::OnDestroy() {
    // Each slot is set to null after its release, so the destructor, which runs the same loop,
    // cannot release a button a second time.
    for (zelcontrol::IButtonEx*& button : m_pButtons) {
        if (button != nullptr) button->GetUnknown()->Release();
        button = nullptr;
    }
    CTitleDialog::OnDestroy();
}

// --- lists ------------------------------------------------------------------------------------

int CCodeSelectDlg::FillList(CSMListCtrl& list, const std::vector<std::string>& codes) {
    // Without the code manager the function returns before clearing, so the list keeps its rows.
    // Otherwise the rows are replaced, and a code goes in only if its kind is not 0, it has a name
    // and it is not in the list yet. With the codes A1, A1 and X, where X has kind 0, one row is
    // added and 1 is returned.
    zeldata::IZelTiCodeMgr* codes_mgr = zeldata::zelGetITiCodeMgr();
    if (codes_mgr == nullptr) return 0;
    list.DeleteAllItems();
    int added = 0;
    for (const std::string& code : codes) {
        if (codes_mgr->GetCodeKind(code.c_str()) == 0) continue;
        const char* name = codes_mgr->GetName(code.c_str());
        if (name == nullptr || *name == '\0') continue;
        if (list.FindItemByText(code) >= 0) continue;
        const int at = list.InsertItem(list.GetItemCount(), code.c_str());
        list.SetItemText(at, 1, name);
        ++added;
    }
    return added;
}

// The counts are read from the controls and not kept anywhere else, so any code that adds or
// removes rows has to call this afterwards.
void CCodeSelectDlg::UpdateCounts() {
    m_stSelectedCount.SetWindowText(CodeSelectCount(m_listSelected.GetItemCount()));
    m_stCandidateCount.SetWindowText(CodeSelectCount(m_listCandidates.GetItemCount()));
}

void CCodeSelectDlg::Message(const std::string& text) {
    pal::MessageBox(m_hWnd, text.c_str(), EXLC("Stock Selection Dialog"), pal::MB_OK);
}

// Not a plain query: it shows a message box when the list is full, so call it once for each user
// action. The rows set at start are not checked against the limit, and the comparison also covers
// a list that begins above it. A limit of 0 makes the list full from the start.
bool CCodeSelectDlg::IsFull() {
    if (m_listSelected.GetItemCount() < m_nMaxCount) return false;
    Message(EXLC("You have exceeded the number of stocks you can register."));
    return true;
}

// A hit also changes the view: the found row becomes the only selected one and is scrolled into
// sight, so the user sees why nothing was added. This replaces the selection that OnRemoveSelected
// works on. A blank code counts as not selected.
bool CCodeSelectDlg::IsAlreadySelected(const std::string& code) {
    const std::string trimmed = CodeSelectTrim(code);
    if (trimmed.empty()) return false;
    const int at = m_listSelected.FindItemByText(trimmed);
    if (at < 0) return false;
    m_listSelected.UnselectAll();
    m_listSelected.SetItemState(at, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
    m_listSelected.EnsureVisible(at, pal::FALSE);
    return true;
}

// Returns the row count after the insertion, which AddRows compares with the limit. A negative
// position means the end of the list, and an empty code adds nothing. The code is cut by bytes,
// here to at most 63.
int CCodeSelectDlg::AppendSelected(int position, const std::string& code, const std::string& name) {
    const std::string cut = code.substr(0, std::min(code.size(), kCodeSelectCodeBuffer - 1));
    if (cut.empty()) return m_listSelected.GetItemCount();
    if (position < 0) position = m_listSelected.GetItemCount();
    const int at = m_listSelected.InsertItem(position, cut.c_str());
    m_listSelected.SetItemText(at, 1, name.c_str());
    // The new row comes to the top of the view.
    pal::RECT row{};
    if (m_listSelected.GetItemRect(at, &row, pal::LVIR_BOUNDS)) {
        const int height = row.bottom - row.top;
        // The scroll distance is in pixels, relative to the present top row: for row 12 with row 5
        // on top and rows 18 pixels high, it is 7 * 18 = 126.
        m_listSelected.Scroll(pal::SIZE{0, (at - m_listSelected.GetTopIndex()) * height});
    }
    return m_listSelected.GetItemCount();
}

void CCodeSelectDlg::AddRows(const std::vector<int>& rows) {
    // Codes already selected are skipped without using up a position. The limit is tested after
    // each insertion, so the caller must have passed IsFull first, or one row too many would go
    // in. With a limit of 10, 8 rows present and 5 new ones, the second insertion returns 10 and
    // the other 3 are left out.
    int next = m_listSelected.GetItemCount();
    for (int row : rows) {
        const std::string code = m_listCandidates.GetItemText(row, 0);
        const std::string name = m_listCandidates.GetItemText(row, 1) + m_listCandidates.GetItemText(row, 2);
        if (IsAlreadySelected(code)) continue;
        if (AppendSelected(next++, code, name) >= m_nMaxCount) break;
    }
    UpdateCounts();
}

void CCodeSelectDlg::OnAddSelected() {
    if (IsFull()) return;
    // The row numbers can be collected first because AddRows changes only the selected list; the
    // candidate rows keep their numbers meanwhile.
    std::vector<int> rows;
    for (int i = m_listCandidates.GetNextItem(-1, pal::LVNI_SELECTED); i >= 0;
         i = m_listCandidates.GetNextItem(i, pal::LVNI_SELECTED))
        rows.push_back(i);
    AddRows(rows);
}

void CCodeSelectDlg::OnAddAll() {
    if (IsFull()) return;
    const int candidates = m_listCandidates.GetItemCount();
    // At least 1 here, since IsFull has returned false. With 30 candidates and 20 free places the
    // user gets the message, and the rows are then still all handed over: AddRows itself stops at
    // the limit.
    const int free_places = m_nMaxCount - m_listSelected.GetItemCount();
    if (candidates > free_places) {
        char text[256];
        std::snprintf(text, sizeof text,
                      EXLC("There are [%d] stocks to register and [%d] registrable stocks.\r\n"), candidates,
                      free_places);
        Message(std::string(text) + EXLC("Registering sequentially, first."));
    }
    std::vector<int> rows(static_cast<std::size_t>(candidates));
    for (int i = 0; i < candidates; ++i)
        rows[static_cast<std::size_t>(i)] = i;
    AddRows(rows);
}

void CCodeSelectDlg::OnRemoveSelected() {
    if (m_listSelected.GetItemCount() == 0 || m_listSelected.GetSelectedCount() == 0) return;
    // The search starts again from the top after each deletion, because the rows below move up.
    // With rows 2 and 3 selected, deleting row 2 turns row 3 into row 2; going on from 2 would
    // look only at later rows and miss it.
    for (int i = m_listSelected.GetNextItem(-1, pal::LVNI_SELECTED); i >= 0;
         i = m_listSelected.GetNextItem(-1, pal::LVNI_SELECTED))
        m_listSelected.DeleteItem(i);
    UpdateCounts();
}

void CCodeSelectDlg::OnRemoveAll() {
    // The count is taken once, and row 0 is deleted that many times: each deletion brings the next
    // row to the top.
    for (int n = m_listSelected.GetItemCount(); n > 0; --n)
        m_listSelected.DeleteItem(0);
    UpdateCounts();
}

// --- typing -----------------------------------------------------------------------------------

void CCodeSelectDlg::OnSearchChanged() {
    UpdateData(true);
    if (m_strSearch.empty()) return;
    std::string search = pal::AsciiUpper(m_strSearch);
    int column = 1;
    // A leading digit means a code, anything else a name: "12" becomes "A12" and is looked up in
    // column 0, while "kib" becomes "KIB" for column 1. The cast is needed because isdigit is
    // undefined for negative values, which bytes of non-ASCII text can have in a plain char.
    if (std::isdigit(static_cast<unsigned char>(search[0]))) {
        search = "A" + search;
        column = 0;
    }
    // The scan below stops at the first row that is not smaller than the search text, which needs
    // ascending rows. Sorting happens only when the column changes, not at each keystroke;
    // OnTreeNotice sets the column to -1 after new codes arrive, which forces a fresh sort.
    if (m_listCandidates.m_nSortColumn != column) {
        m_listCandidates.m_nSortColumn = column;
        m_listCandidates.m_bSortAscending = pal::TRUE;
        zelcommondlg::CSortClass sort(&m_listCandidates, column);
        sort.Sort(pal::TRUE, zelcommondlg::CSortClass::kText);
    }
    const int count = m_listCandidates.GetItemCount();
    for (int i = 0; i < count; ++i) {
        const std::string text = CodeSelectTrimRight(m_listCandidates.GetItemText(i, column));
        // Only as many characters as were typed are compared, and no exact match is needed. For
        // the rows ABC, KLM and SDI, the text "KO" passes over the first two and brings SDI to the
        // top. If every row is smaller, the view stays where it is.
        if (pal::CompareNoCase(text, search, search.size()) < 0) continue;
        pal::RECT row{};
        if (m_listCandidates.GetItemRect(i, &row, pal::LVIR_BOUNDS))
            m_listCandidates.Scroll(
                pal::SIZE{0, (i - m_listCandidates.GetTopIndex()) * (row.bottom - row.top)});
        break;
    }
}

bool CCodeSelectDlg::EnterInSearch() {
    UpdateData(true);
    const std::string search = pal::AsciiUpper(CodeSelectTrim(m_strSearch));
    if (search.empty()) return false;
    const int count = m_listCandidates.GetItemCount();
    const int top = m_listCandidates.GetTopIndex();
    // Only the rows on the visible page are searched, which OnSearchChanged has just scrolled into
    // place. On the last page the row count sets the end: with 45 rows, row 40 on top and 10 rows
    // to a page, the scan covers 40 to 44.
    const int end = std::min(count, top + m_listCandidates.GetCountPerPage());
    for (int i = top; i < end; ++i) {
        const std::string name = pal::AsciiUpper(CodeSelectTrim(m_listCandidates.GetItemText(i, 1)));
        const std::string code = m_listCandidates.GetItemText(i, 0);
        if (name.find(search) == std::string::npos && code.find(search) == std::string::npos) continue;
        // OnAddSelected adds each selected candidate, so the earlier selection has to be cleared
        // or it would be added as well. Afterwards the search text is marked, so that the next
        // typing replaces it.
        m_listCandidates.UnselectAll();
        m_listCandidates.SetItemState(i, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
        OnAddSelected();
        m_editSearch.SetSel(0, -1);
        m_editSearch.SendMessage(pal::EM_SCROLLCARET);
        return true;
    }
    return false;
}

void CCodeSelectDlg::OnAddCodeChanged() {
    if (IsFull()) return;
    UpdateData(true);
    const std::string text = CodeSelectTrim(m_strAddCode);
    // This handler runs at each change of the box, so shorter text is simply left until more is
    // typed. From 6 characters on the code is looked up, and the text is marked first so that the
    // next code typed replaces it.
    if (text.size() < 6) return;
    m_editAddCode.SetSel(0, -1);
    m_editAddCode.SendMessage(pal::EM_SCROLLCARET);
    // The code may be listed with or without a leading "A", so both forms are tried: "123456" is
    // looked for as "A123456" and then as typed. The candidates below are searched in the same
    // order.
    if (IsAlreadySelected("A" + text) || IsAlreadySelected(text)) return;
    int at = m_listCandidates.FindItemByText("A" + text);
    if (at < 0) at = m_listCandidates.FindItemByText(text);
    if (at < 0) {
        Message(EXLC("This Symbol is not allowed to register."));
        m_editAddCode.SetFocus();
        return;
    }
    m_listCandidates.UnselectAll();
    m_listCandidates.EnsureVisible(at, pal::FALSE);
    m_listCandidates.SetItemState(at, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
    // Added directly at the end and not through OnAddSelected. IsFull was passed at the top and
    // just one row goes in, so the limit holds.
    AppendSelected(-1, m_listCandidates.GetItemText(at, 0),
                   m_listCandidates.GetItemText(at, 1) + m_listCandidates.GetItemText(at, 2));
    UpdateCounts();
}

// --- the tree ---------------------------------------------------------------------------------

void CCodeSelectDlg::OnTreeNotice(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Two notices are acted on: both parameters 0, or wParam 1 with any lParam. The others are
    // dropped.
    if (!m_pTree || !((wParam == 0 && lParam == 0) || wParam == 1)) return;
    const char* key = m_pTree->GetSelectedKey();
    const char* name = m_pTree->GetSelectedText();
    m_strGroupKey = key != nullptr ? key : "";
    m_editGroupName.SetWindowText(name != nullptr ? name : "");
    // The tree forgets this option after a strategy's pages: set it for every query.
    m_pTree->SetFetchAllPages(1);
    zelcontrol::PortTextList codes, names, values;
    // Starts as 1, so the result counts as pending unless the call clears it. While it is pending
    // the old candidates stay in the list, though the group name is already the new one; the next
    // notice runs the whole query again.
    int pending = 1;
    m_pTree->GetGroupCodes(m_strGroupKey.c_str(), &codes, &names, &values, &pending);
    if (pending != 0) return;  // the codes follow with the tree's next notice
    m_listCandidates.m_nSortColumn = -1;
    m_listCandidates.m_bSortAscending = pal::TRUE;
    FillList(m_listCandidates, codes);
    UpdateCounts();
}

// --- messages ---------------------------------------------------------------------------------

pal::BOOL CCodeSelectDlg::PreTranslateMessage(pal::MSG* msg) {
    // Enter in the search box adds the first matching row on the page; it never confirms.
    if (msg->message == pal::WM_KEYDOWN && msg->wParam == static_cast<pal::WPARAM>(pal::VK_RETURN) &&
        msg->hwnd == m_editSearch.m_hWnd && m_editSearch.IsWindow()) {
        // Returning here keeps the key from the base class, whose dialog handling would otherwise
        // turn Enter into a press of the default button.
        EnterInSearch();
        return pal::FALSE;
    }
    return CTitleDialog::PreTranslateMessage(msg);
}

pal::LRESULT CCodeSelectDlg::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kMsgTreeNotice) {
        OnTreeNotice(wParam, lParam);
        return 0;
    }
    return CTitleDialog::WindowProc(message, wParam, lParam);
}

pal::BOOL CCodeSelectDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = pal::LOWORD(static_cast<pal::DWORD>(wParam));
    const pal::UINT code = pal::HIWORD(static_cast<pal::DWORD>(wParam));
    // Confirm and Cancel are not in the switch: they fall through to the base class at the end,
    // which is how OnOK gets called.
    if (code == pal::BN_CLICKED) {
        switch (id) {
            case IDC_BTN_ADDALL:
                OnAddAll();
                return pal::TRUE;
            case IDC_BTN_ADD:
                OnAddSelected();
                return pal::TRUE;
            case IDC_BTN_REMOVE:
                OnRemoveSelected();
                return pal::TRUE;
            case IDC_BTN_REMOVEALL:
                OnRemoveAll();
                return pal::TRUE;
            default:
                break;
        }
    }
    if (code == pal::EN_CHANGE && id == IDC_EDIT_SEARCH) {
        OnSearchChanged();
        return pal::TRUE;
    }
    if (code == pal::EN_CHANGE && id == IDC_EDIT_ADDCODE) {
        OnAddCodeChanged();
        return pal::TRUE;
    }
    return CTitleDialog::OnCommand(wParam, lParam);
}

pal::BOOL CCodeSelectDlg::OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
    // The row is not taken from the notice. The double click has already selected it, and both
    // handlers work on the selection, with the same limit check and count update as the arrow
    // buttons.
    if (nm != nullptr && nm->code == pal::NM_DBLCLK) {
        if (nm->idFrom == IDC_LIST_CANDIDATES) {
            OnAddSelected();
            return pal::TRUE;
        }
        if (nm->idFrom == IDC_LIST_SELECTED) {
            OnRemoveSelected();
            return pal::TRUE;
        }
    }
    return CTitleDialog::OnNotify(wParam, lParam, result);
}

void CCodeSelectDlg::OnOK() {
    UpdateData(true);
    zelcore::IZelFacility* facility = GetZelFacility();
    // The old array is emptied first, so that codes removed in the dialog do not survive in it;
    // with nothing selected it ends up empty. Only the codes are written, in list order, not the
    // names. This is the one place that writes the array, so Cancel leaves it as it was.
    if (facility != nullptr && !m_strOutput.empty()) {
        facility->RemoveAllGSA(m_strOutput.c_str());
        for (int i = 0; i < m_listSelected.GetItemCount(); ++i)
            facility->AddGSA(m_strOutput.c_str(), m_listSelected.GetItemText(i, 0).c_str());
    }
    EndDialog(pal::IDOK);
}

// --- the export -------------------------------------------------------------------------------

int InvokeCodeSelectDlg(pal::HWND parent, std::uint64_t item_mask, std::uint64_t selected_mask,
                        std::uint64_t excluded_mask, pal::DWORD option, int max_count, const char* input1,
                        const char* input2, const char* output) {
    // The output array is the only way the chosen codes get back to the caller, so without a name
    // for it the dialog is not opened and the call ends as if cancelled. On IDOK the caller reads
    // the codes from that array.
    if (output == nullptr || *output == '\0') return pal::IDCANCEL;
    CCodeSelectDlg dlg(pal::CWnd::FromHandle(parent));
    dlg.SetUp(item_mask, selected_mask, excluded_mask, option, max_count, input1, input2, output);
    return static_cast<int>(dlg.DoModal());
}
