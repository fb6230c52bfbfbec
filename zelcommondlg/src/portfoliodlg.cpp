// The watch-list group dialog.

#include "portfoliodlg.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "editlist.h"
#include "groupnamedlg.h"
#include "internal.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/controls/edit.h"
#include "pal/controls/header.h"
#include "pal/controls/listctrl.h"
#include "pal/controls/notify.h"
#include "pal/controls/treectrl.h"
#include "pal/gdi.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "smlistctrl.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/porttree.h"
#include "zelcore/zelcore.h"
#include "zeldata/userdata.h"
#include "zeldrawing/font.h"

namespace {

// Runs the dialog in which a user fills watch-list groups from a list of candidate stocks. The
// left list shows m_portIn, loaded from a named array or from the group tree; the right list shows
// one group of m_portOut. Adding and removing change m_portOut and the right list together, while
// dragging and sorting change the rows alone, so SyncGroupOrder must copy the row order back
// before the group changes or is saved. RunPortfolioDlg sets the parameters, runs the dialog and
// returns the chosen group.
constexpr int kFirstWatchGroup = 700;
constexpr const char* kPortfolioCaption = "Watchlist registration dialog";
constexpr const char* kPortfolioFull = "The maximum number of stock registration exceeded.";

// The controls of the dialog that the layout does not place, with their pixel rectangles.
struct PortfolioStatic {
    int id;
    const char* text;
    // When false the control is still created and placed, but without WS_VISIBLE.
    bool visible;
    // Also tells the two sorts of row apart: BS_GROUPBOX makes a frame, a button created after
    // everything else, and any other style makes a static label.
    pal::DWORD style;
};

constexpr PortfolioStatic kPortfolioStatics[] = {
    {1034, "", true, pal::BS_GROUPBOX},
    {1035, "Select Watchlist", true, pal::SS_LEFT},
    {1038, "Search Symbol:", false, pal::SS_LEFT},
    {1040, "Select Symbol", true, pal::SS_LEFT},
    {CPortfolioDlg::IDC_COUNT, "Selected Symbol", true, pal::SS_LEFT},
    {1036, "", false, pal::BS_GROUPBOX},
    {1037, "", true, pal::BS_GROUPBOX},
    {1039, "Register Symbol", false, pal::SS_LEFT},
    {1030, "", true, pal::SS_SUNKEN},  // the vertical line
    {1041, "", true, pal::BS_GROUPBOX},
    {1042, "Selected", true, pal::SS_LEFT},
    {1031, "<Target Symbol>", true, pal::SS_LEFT},
    {1032, "Static", false, pal::SS_LEFT},
};

struct PortfolioColumn {
    const char* title;
    int width;     // in every mode
    bool holding;  // 60 pixels wide in modes 1 and 2
};

// Both lists use these columns. The name and the key have width 0 but are filled all the same: the
// name search reads column 1, and RowKey finds a row's item through column 4.
constexpr PortfolioColumn kPortfolioColumns[] = {
    {"Symbol", 175, false},     {"Stock name", 0, false}, {"Holding volume", 0, true},
    {"Holding price", 0, true}, {"Key", 0, false},
};

// A code that starts with '%' is shown as an empty cell. Such a row can still be added, moved and
// removed, because those steps go by its key and not by this text.
std::string PortfolioCodeCell(const std::string& code) {
    return !code.empty() && code[0] == '%' ? std::string() : code;
}

std::string PortfolioUpper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

CPortfolioDlg::CPortfolioDlg(pal::CWnd* parent)
    : CTitleDialog(IDD, parent),
      m_pCombo(std::make_unique<CJComboBox>()),
      m_pCandidates(std::make_unique<CSMListCtrl>()),
      m_pGroupList(std::make_unique<CEditListCtrl>()) {
    m_template = pal::DialogUnitTemplate("Add Watchlist", "Kib", 8, 564, 247);
    // A negative maximum becomes 0 before the cast, which would otherwise turn it into a huge
    // limit. SetParams may replace the value.
    m_nMaxItems = static_cast<unsigned>(std::max(0, m_portOut.GetMaxItemCount()));
    // Only the button objects are made here; CreateControls gives them their windows. A null
    // button is stored too, and is tested for at each use.
    for (int id : {pal::IDOK, pal::IDCANCEL, IDC_ADDALL, IDC_ADD, IDC_REMOVE, IDC_REMOVEALL, IDC_RENAME})
        m_buttons.emplace_back(id, zelCreateButton());
}

CPortfolioDlg::~CPortfolioDlg() {
    // The window is destroyed before the button objects are released and the tree is reset, since
    // its child windows belong to them.
    if (IsWindow()) DestroyWindow();
    for (auto& [id, button] : m_buttons)
        if (button != nullptr) button->GetUnknown()->Release();
    m_buttons.clear();
    m_pTree.reset();
}

// Has to be called before the dialog opens, because OnInitDialog builds the columns, the tree and
// the lists from these values. A kind outside 0 to 2 is treated as mode 0.
void CPortfolioDlg::SetParams(int kind, int group, const char* array_name, unsigned max_items) {
    m_nMode = kind >= 0 && kind <= 2 ? kind : 0;
    m_nGroupNo = group;
    m_strInputName = array_name != nullptr ? array_name : "";
    if (!m_strInputName.empty()) m_portIn.LoadFromArray(m_strInputName.c_str());
    // A maximum of 0 asks for the group manager's own limit. If there is no manager, the limit
    // taken in the constructor stays.
    if (max_items != 0) {
        m_nMaxItems = max_items;
    } else if (zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr()) {
        m_nMaxItems = static_cast<unsigned>(port->GetMaxItemCount());
    }
}

// Creates the controls with empty rectangles, or for the combo a provisional one; Layout gives
// them their places afterwards.
void CPortfolioDlg::CreateControls() {
    const pal::RECT none{0, 0, 0, 0};
    pal::CFont* font = GetFont();
    // Takes ownership in m_controls, which keeps the window object alive after this method. It is
    // called after Create, because setting the font needs an existing window.
    auto keep = [this, font](std::unique_ptr<pal::CWnd> wnd) {
        if (font != nullptr) wnd->SetFont(font, pal::FALSE);
        m_controls.push_back(std::move(wnd));
    };
    for (const PortfolioStatic& s : kPortfolioStatics) {
        if (s.style == pal::BS_GROUPBOX) continue;
        auto label = std::make_unique<pal::CStatic>();
        label->Create(EXLC(s.text), pal::WS_CHILD | (s.visible ? pal::WS_VISIBLE : 0) | s.style, none, this,
                      static_cast<pal::UINT>(s.id));
        keep(std::move(label));
    }
    struct PortfolioEdit {
        int id;
        pal::DWORD style;
    };
    // Only the tree group edit is created visible; the search and code edits lack WS_VISIBLE.
    for (const PortfolioEdit& e :
         {PortfolioEdit{IDC_SEARCH, pal::ES_AUTOHSCROLL},
          PortfolioEdit{IDC_CODE, pal::ES_AUTOHSCROLL | pal::ES_NUMBER | pal::ES_UPPERCASE},
          PortfolioEdit{IDC_TREEGROUP, pal::ES_AUTOHSCROLL | pal::ES_READONLY | pal::WS_VISIBLE}}) {
        auto edit = std::make_unique<pal::CEdit>();
        edit->Create(pal::WS_CHILD | pal::WS_BORDER | pal::WS_TABSTOP | e.style, none, this,
                     static_cast<pal::UINT>(e.id));
        keep(std::move(edit));
    }
    m_pCombo->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_VSCROLL | pal::WS_TABSTOP |
                         pal::CBS_DROPDOWNLIST | pal::CBS_OWNERDRAWFIXED | pal::CBS_HASSTRINGS,
                     pal::RECT{0, 0, 160, 300}, this, IDC_GROUPCOMBO);
    const pal::DWORD list_style = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP |
                                  pal::LVS_REPORT | pal::LVS_SHOWSELALWAYS;
    m_pCandidates->CreateAsItem(list_style, none, this, IDC_CANDIDATES);
    m_pGroupList->Create(list_style, none, this, IDC_GROUPLIST);
    for (pal::CListCtrl* list : {static_cast<pal::CListCtrl*>(m_pCandidates.get()),
                                 static_cast<pal::CListCtrl*>(m_pGroupList.get())})
        if (font != nullptr) list->SetFont(font, pal::FALSE);

    struct PortfolioButton {
        int id;
        const char* text;
        int icon;
    };
    const PortfolioButton buttons[] = {{pal::IDOK, "Confirm", 0},
                                       {pal::IDCANCEL, "Cancel", 0},
                                       {IDC_ADDALL, "", 127},
                                       {IDC_ADD, "", 128},
                                       {IDC_REMOVE, "", 129},
                                       {IDC_REMOVEALL, "", 130},
                                       {IDC_RENAME, "Rename Watchlist", 0}};
    for (const PortfolioButton& item : buttons) {
        auto it = std::find_if(m_buttons.begin(), m_buttons.end(),
                               [&](const auto& b) { return b.first == item.id; });
        zelcontrol::IButtonEx* button = it != m_buttons.end() ? it->second : nullptr;
        auto* window = button != nullptr ? dynamic_cast<pal::CButton*>(button->GetWnd()) : nullptr;
        // Skips a button that could not be made or that has no usable window; the dialog goes on
        // without it.
        if (window == nullptr) continue;
        window->Create(EXLC(item.text),
                       pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP |
                           (item.id == pal::IDOK ? pal::BS_DEFPUSHBUTTON : pal::BS_PUSHBUTTON),
                       none, this, static_cast<pal::UINT>(item.id));
        if (font != nullptr) window->SetFont(font, pal::FALSE);
        button->SetFaceStyle(15);
        button->SetColorSet(1, 0);
        // The icon after the colour set, which decides the icon's variant.
        if (item.icon != 0) {
            // Set before the icon, so that the icon number is looked up in this library's own
            // module.
            button->SetImageSource(zelcommondlg::LibraryInstance());
            button->SetIcon(item.icon);
        }
    }
    // The frames last: below the controls they frame.
    for (const PortfolioStatic& s : kPortfolioStatics) {
        if (s.style != pal::BS_GROUPBOX) continue;
        auto frame = std::make_unique<pal::CButton>();
        frame->Create("", pal::WS_CHILD | (s.visible ? pal::WS_VISIBLE : 0) | pal::BS_GROUPBOX, none, this,
                      static_cast<pal::UINT>(s.id));
        keep(std::move(frame));
    }
}

// Builds the window in dependent steps: the controls, then the tree, then the columns, and only
// then the contents, since rows need their columns. Layout comes last, when all the controls it
// moves exist.
pal::BOOL CPortfolioDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    CreateControls();
    if (pal::CWnd* edit = GetDlgItem(IDC_TREEGROUP)) edit->SetWindowText("");

    // Only mode 2 has the tree, and the null test keeps a second initialisation from creating
    // another.
    if (m_nMode == 2 && m_pTree == nullptr) {
        m_pTree.reset(zelGetIPortTree());
        if (m_pTree != nullptr) {
            m_pTree->GetWnd()->Create(0x50800002, pal::RECT{2, 58, 192, 334}, this, IDC_TREE);
            m_pTree->SetDefaultGroupMask();
            m_pTree->SetColorScheme(1);
        }
    }

    for (pal::CListCtrl* list : {static_cast<pal::CListCtrl*>(m_pCandidates.get()),
                                 static_cast<pal::CListCtrl*>(m_pGroupList.get())}) {
        for (int c = 0; c < 5; ++c) {
            const PortfolioColumn& col = kPortfolioColumns[c];
            // Modes 1 and 2 open the two holding columns at 60 pixels; in mode 0 they keep width
            // 0, so both lists have the same five columns in every mode.
            const int width = col.holding && m_nMode != 0 ? 60 : col.width;
            list->InsertColumn(c, EXLC(col.title), pal::LVCFMT_LEFT, width);
        }
        list->SetExtendedStyle(pal::LVS_EX_FULLROWSELECT | pal::LVS_EX_HEADERDRAGDROP);
    }
    m_pCandidates->m_bVertGridLines = pal::FALSE;
    // Only the modes that show the holding columns let the user edit them, and only in the right
    // list.
    if (m_nMode == 1 || m_nMode == 2) {
        m_pGroupList->SetEditableColumn(2, 12);
        m_pGroupList->SetEditableColumn(3, 14);
    }

    FillGroupCombo();
    // Candidates loaded from the caller's array come first; the tree gives its first selection
    // only when there are none.
    if (!m_portIn.Items().empty())
        FillCandidateList();
    else if (m_pTree != nullptr)
        // SelectGroup rather than SelectGroupByKey: the reason is the code selection's
        // (codeselect.cpp, where it fills its candidates).
        m_pTree->SelectGroup("");
    Layout();
    return pal::TRUE;
}

// Lists the groups, selects the wanted one and fills the right list with it. This is also where
// m_nGroupNo is corrected when the caller named a group that does not exist.
void CPortfolioDlg::FillGroupCombo() {
    CJComboBox& combo = *m_pCombo;
    combo.m_nAlign = pal::DT_LEFT;
    combo.m_nLook = CJComboBox::kFramedLook;
    combo.m_nColumns = 2;
    combo.m_nKeyColumn = 0;
    combo.m_nCurSel = -1;
    combo.ResetColumns();
    std::vector<std::string> numbers, names;
    m_portOut.GetGroupList(numbers, names);
    int select = -1;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int number = std::atoi(numbers[i].c_str());
        char shown[16];
        // The user sees the number without its base: group 703 appears as "03". OnGroupChange and
        // OnRename read this text back and add 700 again, so all three must change together.
        std::snprintf(shown, sizeof shown, "%02d", number - kFirstWatchGroup);
        const int row = static_cast<int>(i);
        combo.AddColumnString(row, shown, 0);
        combo.AddColumnString(row, names[i], 1);
        if (number == m_nGroupNo) select = row;
    }
    // Without any group nothing is selected, and the right list stays empty.
    if (combo.GetCount() <= 0) return;
    // The wanted group was not found, so the first one takes its place, and its number becomes the
    // one the dialog works on and returns.
    if (select < 0) {
        select = 0;
        m_nGroupNo = std::atoi(numbers[0].c_str());
    }
    combo.SetCurSel(select);
    FillGroupList(m_nGroupNo);
    m_portOut.MarkGroupUsed(m_nGroupNo);
}

// Computes every place from the mode. X0 and X1 bound the main area, and H is the width of each
// list, with a strip of 36 pixels between them. In mode 0 W is 428 and H is 196: the lists cover x
// = 2 to 198 and 234 to 430.
void CPortfolioDlg::Layout() {
    const int W = m_nMode == 0 ? 428 : 668;
    // In mode 2 the main area starts at 198, to the right of the tree panel and its line.
    const int X0 = m_nMode == 2 ? 198 : 2;
    const int X1 = X0 + W;
    const int H = (W - 36) / 2;
    auto place = [this](int id, pal::RECT rc) {
        // A control that does not exist is passed over, such as the tree in modes 0 and 1.
        if (pal::CWnd* wnd = GetDlgItem(id)) wnd->MoveWindow(&rc);
    };
    const bool tree_panel = m_nMode == 2;
    // Outside mode 2 the parts of the tree panel are shrunk to nothing instead of being hidden.
    const pal::RECT none{0, 0, 0, 0};
    place(1041, tree_panel ? pal::RECT{2, -2, 192, 36} : none);
    place(1042, tree_panel ? pal::RECT{6, 14, 54, 34} : none);
    place(IDC_TREEGROUP, tree_panel ? pal::RECT{56, 10, 188, 30} : none);
    place(1031, tree_panel ? pal::RECT{2, 40, 192, 58} : none);
    place(1032, tree_panel ? pal::RECT{2, 58, 192, 334} : none);
    place(IDC_TREE, tree_panel ? pal::RECT{2, 58, 192, 334} : none);
    place(1030, tree_panel ? pal::RECT{194, -2, 196, 336} : none);
    place(1034, {X0, -2, X1, 36});
    place(1035, {X0 + 4, 14, X0 + 94, 34});
    place(IDC_GROUPCOMBO, {X0 + 96, 8, X0 + 256, 30});
    place(IDC_RENAME, {X0 + 258, 9, X0 + 408, 31});
    place(IDC_CODE, {X0 + 410, 9, X0 + 462, 31});
    place(1040, {X0, 37, X0 + H, 61});
    place(IDC_CANDIDATES, {X0, 63, X0 + H, 336});
    const int arrows[] = {IDC_ADDALL, IDC_ADD, IDC_REMOVE, IDC_REMOVEALL};
    // Four buttons of 20 by 20 pixels in the strip between the lists, 28 pixels apart: their tops
    // lie at 137, 165, 193 and 221.
    for (int i = 0; i < 4; ++i)
        place(arrows[i], {X0 + H + 8, 137 + 28 * i, X0 + H + 28, 157 + 28 * i});
    place(IDC_COUNT, {X0 + H + 36, 37, X1, 61});
    place(IDC_GROUPLIST, {X0 + H + 36, 63, X1, 336});
    place(pal::IDCANCEL, {X1 - 64, 340, X1, 360});
    place(pal::IDOK, {X1 - 132, 340, X1 - 68, 360});
    // The bottom bar and the hidden search and code labels (template places).
    place(1037, {X0, 336, X1, 364});
    place(1036, {X0, 336, X1, 364});
    place(IDC_SEARCH, {X0 + 100, 342, X0 + 200, 360});
    place(1038, {X0 + 4, 344, X0 + 98, 360});
    place(1039, {X0 + 204, 344, X0 + 300, 360});

    // Leaves a small margin right of X1, which is 430, 670 or 866 in modes 0, 1 and 2. It has to
    // follow when W or X0 changes.
    const int width = m_nMode == 0 ? 438 : m_nMode == 1 ? 678 : 876;
    const int height = pal::GetSystemMetrics(pal::SM_CYCAPTION) + 370;
    SetWindowPos(nullptr, 0, 0, width, height, pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
}

// Rebuilds the left list from m_portIn. The item's key goes into the hidden column 4, which ties
// the row to its item however the list is sorted later.
void CPortfolioDlg::FillCandidateList() {
    CSMListCtrl& list = *m_pCandidates;
    list.DeleteAllItems();
    for (const auto& [key, item] : m_portIn.Items()) {
        const int row = list.InsertItem(list.GetItemCount(), PortfolioCodeCell(item.strCode).c_str());
        list.SetItemText(row, 1, item.strName.c_str());
        list.SetItemText(row, 4, std::to_string(key).c_str());
    }
}

// Shows the stored order of the group, so row changes that SyncGroupOrder has not yet copied back
// are lost here.
void CPortfolioDlg::FillGroupList(int group) {
    m_pGroupList->DeleteAllItems();
    std::vector<PORTITEM> items;
    m_portOut.GetGroupItems(group, items);
    for (const PORTITEM& item : items)
        InsertRow(item, -1);
    UpdateCountLabel();
}

// Changes the list only: the caller must already have the item in m_portOut. A negative position
// appends.
void CPortfolioDlg::InsertRow(const PORTITEM& item, int position) {
    CEditListCtrl& list = *m_pGroupList;
    if (position < 0) position = list.GetItemCount();
    pal::LVITEM lv;
    lv.mask = pal::LVIF_TEXT | pal::LVIF_STATE;
    lv.iItem = position;
    // With the selected bit in the mask and a state of 0, the new row starts unselected.
    // MoveSelected relies on this to come to an end.
    lv.state = 0;
    lv.stateMask = pal::LVIS_SELECTED;
    // Held in a named string because lv.pszText points into it until InsertItem has returned.
    const std::string code = PortfolioCodeCell(item.strCode);
    lv.pszText = const_cast<char*>(code.c_str());
    const int row = list.InsertItem(&lv);
    if (row < 0) return;
    list.SetItemText(row, 1, item.strName.c_str());
    list.SetItemText(row, 4, std::to_string(item.nKey).c_str());
    ScrollToTop(list, row);
}

void CPortfolioDlg::ScrollToTop(pal::CListCtrl& list, int row) {
    pal::RECT rc{};
    // The height of row 0 stands for all rows. An empty list has no such rectangle, so nothing is
    // scrolled.
    if (!list.GetItemRect(0, &rc, pal::LVIR_BOUNDS)) return;
    // The distance is in pixels: to bring row 12 up from top index 5 with rows of 18 pixels, the
    // list scrolls by 7 * 18 = 126. A row above the top gives a negative distance and scrolls
    // back.
    list.Scroll(pal::SIZE{0, (row - list.GetTopIndex()) * (rc.bottom - rc.top)});
}

// Row numbers change with every sort, insertion and removal, while the key moves along with its
// row, so items are looked up by key.
int CPortfolioDlg::RowKey(const pal::CListCtrl& list, int row) {
    return std::atoi(list.GetItemText(row, 4).c_str());
}

void CPortfolioDlg::UpdateCountLabel() {
    char text[64];
    // The number is padded to three places, so 7 appears as "(  7)".
    std::snprintf(text, sizeof text, " Registered Symbol     (%3d)", m_pGroupList->GetItemCount());
    if (pal::CWnd* label = GetDlgItem(IDC_COUNT)) label->SetWindowText(text);
}

bool CPortfolioDlg::IsFull() const {
    // The rows of the right list are what is counted, so they must match the group in m_portOut.
    // With a maximum of 0 the group counts as full from the start.
    return static_cast<unsigned>(m_pGroupList->GetItemCount()) >= m_nMaxItems;
}

void CPortfolioDlg::Tell(const std::string& text) {
    pal::MessageBox(m_hWnd, text.c_str(), EXLC(kPortfolioCaption), pal::MB_OK);
}

// Copies one candidate into the group, first in m_portOut and then in the list, so a refused item
// never gets a row. The caller's position moves on only after a successful insertion.
bool CPortfolioDlg::AddCandidateOfRow(int row, int& position) {
    PORTITEM item;
    if (!m_portIn.GetItem(RowKey(*m_pCandidates, row), &item)) return false;
    // A duplicate is an item whose code and name are both found in the group; it is passed over
    // without a message.
    if (m_portOut.ContainsItem(m_nGroupNo, item.strCode.c_str(), item.strName.c_str()) != 0) return false;
    if (m_portOut.AddItem(m_nGroupNo, item) == 0) return false;
    InsertRow(item, position++);
    return true;
}

// Serves the add button and the double click, which append, as well as a drop, which inserts at
// the pointer.
void CPortfolioDlg::AddSelected(int position) {
    if (IsFull()) {
        Tell(EXLC(kPortfolioFull));
        return;
    }
    CSMListCtrl& left = *m_pCandidates;
    // The search can go on from the current row because the left list is not changed. The limit is
    // tested again before each row, so a large selection stops when the group is full. Starting at
    // position 2 with a duplicate and two new stocks, the new ones land at 2 and 3.
    for (int row = left.GetNextItem(-1, pal::LVNI_SELECTED); row != -1 && !IsFull();
         row = left.GetNextItem(row, pal::LVNI_SELECTED))
        AddCandidateOfRow(row, position);
    UpdateCountLabel();
}

void CPortfolioDlg::AddAll() {
    if (IsFull()) {
        Tell(EXLC(kPortfolioFull));
        return;
    }
    CSMListCtrl& left = *m_pCandidates;
    const int free_places = static_cast<int>(m_nMaxItems) - m_pGroupList->GetItemCount();
    // Warns before adding when not all candidates can fit. With a maximum of 10, 7 registered and
    // 5 candidates, the message names 5 and 3, and the loop below then adds in list order until
    // the group is full.
    if (left.GetItemCount() > free_places) {
        char text[256];
        std::snprintf(text, sizeof text,
                      EXLC("There are [%d] stocks to register and [%d] registrable stocks.\r\n"),
                      left.GetItemCount(), free_places);
        Tell(std::string(text) + EXLC("Registering sequentially, first."));
    }
    for (int row = 0; row < left.GetItemCount() && !IsFull(); ++row) {
        // Taken anew for each candidate, so every row is appended at the current end.
        int position = m_pGroupList->GetItemCount();
        AddCandidateOfRow(row, position);
    }
    UpdateCountLabel();
}

void CPortfolioDlg::RemoveSelected() {
    CEditListCtrl& right = *m_pGroupList;
    if (right.GetItemCount() == 0) return;
    bool removed = false;
    // Starts again from the top after each deletion, because the rows below move up. With rows 1
    // and 2 selected, deleting row 1 turns row 2 into row 1, and a search going on after row 1
    // would miss it.
    for (int row = right.GetNextItem(-1, pal::LVNI_SELECTED); row != -1;
         row = right.GetNextItem(-1, pal::LVNI_SELECTED)) {
        // The key has to be read before the row is deleted.
        m_portOut.RemoveItem(m_nGroupNo, RowKey(right, row));
        right.DeleteItem(row);
        removed = true;
    }
    if (removed) UpdateCountLabel();
}

void CPortfolioDlg::RemoveAll() {
    CEditListCtrl& right = *m_pGroupList;
    if (right.GetItemCount() == 0) return;
    m_portOut.ClearGroup(m_nGroupNo);
    right.DeleteAllItems();
    UpdateCountLabel();
}

// Moves the selected rows to a drop position and keeps their order. Only the list changes;
// m_portOut gets the new order from SyncGroupOrder.
void CPortfolioDlg::MoveSelected(int position) {
    CEditListCtrl& right = *m_pGroupList;
    for (int row = right.GetNextItem(-1, pal::LVNI_SELECTED); row != -1;
         row = right.GetNextItem(-1, pal::LVNI_SELECTED)) {
        PORTITEM item;
        // Stops instead of skipping: the row would stay selected, and the search from the top
        // would find it again without end.
        if (!m_portOut.GetItem(m_nGroupNo, RowKey(right, row), &item)) break;
        right.DeleteItem(row);
        // Removing a row above the target shifts the target up by one. In A B C D E with B and D
        // selected and position 4, B leaves row 1, the target drops to 3 and B goes in there; then
        // D leaves row 2 and follows B, which gives A C B D E.
        if (position > row) --position;
        InsertRow(item, position++);
    }
}

// Copies the order of the rows into the group by their keys. The right list must still show this
// very group when it is called.
void CPortfolioDlg::SyncGroupOrder(int group) {
    if (!m_portOut.HasGroup(group)) return;
    std::vector<int> keys;
    for (int row = 0; row < m_pGroupList->GetItemCount(); ++row)
        keys.push_back(RowKey(*m_pGroupList, row));
    m_portOut.Reorder(group, keys);
}

void CPortfolioDlg::SortGroupList(int column) {
    if (column < 0 || column > 4) return;
    {
        zelcommondlg::CSortClass sorter(m_pGroupList.get(), column);
        sorter.Sort(m_bAscending[column], 2);
    }
    const int flipped = m_bAscending[column] ? 0 : 1;
    // Every other column is set back to ascending and the sorted one is reversed for its next
    // click, so two clicks in a row on one header sort in opposite directions.
    std::fill(std::begin(m_bAscending), std::end(m_bAscending), 1);
    m_bAscending[column] = flipped;
}

void CPortfolioDlg::OnGroupChange() {
    const int sel = m_pCombo->GetCurSel();
    if (sel < 0) return;
    // The user's moves and sorts exist only in the rows, so they are saved to the old group before
    // m_nGroupNo changes and the list is refilled.
    SyncGroupOrder(m_nGroupNo);
    std::string shown;
    m_pCombo->GetItemColumnText(0, sel, shown);
    const int group = std::atoi(shown.c_str()) + kFirstWatchGroup;
    // Choosing the current group again does not reload the list.
    if (!m_portOut.HasGroup(group) || group == m_nGroupNo) return;
    m_nGroupNo = group;
    m_portOut.MarkGroupUsed(group);
    FillGroupList(group);
}

// Offers the current name for editing and, on OK, changes both the combo's text and the group in
// m_portOut.
void CPortfolioDlg::OnRename() {
    const int sel = m_pCombo->GetCurSel();
    if (sel < 0) return;
    CGroupNameEditDlg dlg(this);
    m_pCombo->GetItemColumnText(1, sel, dlg.m_strName);
    if (dlg.DoModal() != pal::IDOK) return;
    m_pCombo->SetItemColumnText(sel, dlg.m_strName);
    m_pCombo->Invalidate();
    std::string shown;
    m_pCombo->GetItemColumnText(0, sel, shown);
    m_portOut.RenameGroup(std::atoi(shown.c_str()) + kFirstWatchGroup, dlg.m_strName.c_str());
}

// Runs at each change of the code edit and adds the first candidate with that code to the group.
void CPortfolioDlg::OnRegisterCode() {
    auto* edit = dynamic_cast<pal::CEdit*>(GetDlgItem(IDC_CODE));
    if (edit == nullptr) return;
    m_strCode = edit->GetWindowText();
    // Waits until six characters are there, so partly typed codes do not raise a message.
    if (m_strCode.size() < 6) return;
    // Selects the whole entry, so the next code typed replaces it.
    edit->SetSel(0, -1);
    edit->SendMessage(pal::EM_SCROLLCARET, 0, 0);
    if (IsFull()) {
        Tell(EXLC(kPortfolioFull));
        return;
    }
    // The candidates' codes carry a leading "A" that the user does not type: "123456" is sought as
    // "A123456".
    m_strCode = "A" + m_strCode;
    CSMListCtrl& left = *m_pCandidates;
    PORTITEM found;
    bool matched = false;
    for (int row = 0; row < left.GetItemCount() && !matched; ++row) {
        PORTITEM item;
        if (!m_portIn.GetItem(RowKey(left, row), &item)) continue;
        // Compares only the length of the sought code, so a longer code that begins with it
        // matches too.
        if (item.strCode.compare(0, m_strCode.size(), m_strCode) != 0) continue;
        ScrollToTop(left, row);
        found = item;
        matched = true;
    }
    if (!matched) {
        Tell(EXLC("This Symbol is not allowed to register."));
        return;
    }
    if (m_portOut.ContainsItem(m_nGroupNo, found.strCode.c_str(), found.strName.c_str()) != 0) return;
    if (m_portOut.AddItem(m_nGroupNo, found) != 0) InsertRow(found, -1);
    UpdateCountLabel();
}

// Scrolls the left list to the typed text at each change. An entry that begins with a digit is
// sought among the codes, with the leading "A" added, and any other among the names.
void CPortfolioDlg::OnSearch() {
    pal::CWnd* edit = GetDlgItem(IDC_SEARCH);
    if (edit == nullptr) return;
    m_strSearch = edit->GetWindowText();
    if (m_strSearch.empty()) return;
    std::string wanted = PortfolioUpper(m_strSearch);
    const bool digits = std::isdigit(static_cast<unsigned char>(wanted[0])) != 0;
    const int column = digits ? 0 : 1;
    if (digits) wanted = "A" + wanted;
    CSMListCtrl& left = *m_pCandidates;
    // The loop below stops at the first row that is not smaller than the text, which is the
    // nearest one only in ascending rows. So the list is sorted on the searched column first,
    // unless that is already its sort column.
    if (left.m_nSortColumn != column) {
        left.m_nSortColumn = column;
        left.m_bSortAscending = pal::TRUE;
        zelcommondlg::CSortClass sorter(&left, column);
        sorter.Sort(pal::TRUE, 2);
    }
    for (int row = 0; row < left.GetItemCount(); ++row) {
        std::string text = left.GetItemText(row, column);
        // For a text of blanks only, find_last_not_of gives npos, and adding 1 makes 0, so the
        // whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        // Only as many characters as were typed are compared. "BA" passes "ALPHA" and stops at
        // "BANK"; if no name begins with "BA", the next greater one is shown.
        if (strncasecmp(text.c_str(), wanted.c_str(), wanted.size()) >= 0) {
            ScrollToTop(left, row);
            break;
        }
    }
}

// Answers the tree's message by loading the chosen group's stocks as the new candidates.
pal::LRESULT CPortfolioDlg::OnPortTree(pal::WPARAM wParam, pal::LPARAM lParam) {
    if (m_pTree == nullptr) return 0;
    if (!((wParam == 0 && lParam == 0) || wParam == 1)) return 1;
    const std::string key = m_pTree->GetSelectedKey();
    if (pal::CWnd* edit = GetDlgItem(IDC_TREEGROUP)) edit->SetWindowText(m_pTree->GetSelectedText());
    const int kind = m_pTree->GetGroupKind(key.c_str());
    m_pTree->SetFetchAllPages(1);
    zelcontrol::PortTextList codes, names, values;
    // Starts at 1, so a call that leaves it untouched counts as unfinished.
    int pending = 1;
    m_pTree->GetGroupCodes(key.c_str(), &codes, &names, &values, &pending);
    // The old candidates stay on show until the codes are complete; clearing before this test
    // would empty the list while waiting.
    if (pending != 0) return 0;
    m_portIn.Clear();
    // For kind 8 the codes are taken only when there is a value for each of them; otherwise the
    // candidate list ends up empty.
    if (kind != 8 || values.size() == codes.size()) {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            PORTITEM item;
            item.strCode = codes[i];
            item.strName = i < names.size() ? names[i] : "";
            m_portIn.AddItem(item);
        }
    }
    FillCandidateList();
    return 1;
}

void CPortfolioDlg::OnCellEdited(pal::LPARAM lParam) {
    // The holding columns are not stored anywhere: the item is read and written back as it is.
    const int row = pal::LOWORD(static_cast<pal::DWORD>(lParam));
    PORTITEM item;
    const int key = RowKey(*m_pGroupList, row);
    if (m_portOut.GetItem(m_nGroupNo, key, &item)) m_portOut.SetItem(m_nGroupNo, key, &item);
}

// Sends each control's notification to its method: the low word is the control and the high word
// the event. Confirm, Cancel and whatever else is not handled go on to the base class.
pal::BOOL CPortfolioDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = pal::LOWORD(wParam);
    const int code = pal::HIWORD(wParam);
    if (code == pal::CBN_SELCHANGE && id == IDC_GROUPCOMBO) {
        OnGroupChange();
        return pal::TRUE;
    }
    if (code == pal::EN_CHANGE && id == IDC_SEARCH) {
        OnSearch();
        return pal::TRUE;
    }
    if (code == pal::EN_CHANGE && id == IDC_CODE) {
        OnRegisterCode();
        return pal::TRUE;
    }
    if (code == pal::BN_CLICKED) {
        switch (id) {
            case IDC_RENAME:
                OnRename();
                return pal::TRUE;
            case IDC_ADD:
                AddSelected(m_pGroupList->GetItemCount());
                return pal::TRUE;
            case IDC_ADDALL:
                AddAll();
                return pal::TRUE;
            case IDC_REMOVE:
                RemoveSelected();
                return pal::TRUE;
            case IDC_REMOVEALL:
                RemoveAll();
                return pal::TRUE;
            default:
                break;
        }
    }
    return CTitleDialog::OnCommand(wParam, lParam);
}

// Handles double clicks, drags and header clicks of the two lists. A double click moves a stock
// across: the left list adds its selection and the right list removes its own.
pal::BOOL CPortfolioDlg::OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    const auto* hdr = reinterpret_cast<const pal::NMHDR*>(lParam);
    if (hdr != nullptr) {
        const auto from = static_cast<int>(hdr->idFrom);
        if (hdr->code == pal::NM_DBLCLK && from == IDC_CANDIDATES) {
            AddSelected(m_pGroupList->GetItemCount());
            return pal::TRUE;
        }
        if (hdr->code == pal::NM_DBLCLK && from == IDC_GROUPLIST) {
            RemoveSelected();
            return pal::TRUE;
        }
        if (hdr->code == pal::LVN_BEGINDRAG && (from == IDC_CANDIDATES || from == IDC_GROUPLIST)) {
            const auto* nm = reinterpret_cast<const pal::NMLISTVIEW*>(lParam);
            pal::CListCtrl* list = from == IDC_CANDIDATES ? static_cast<pal::CListCtrl*>(m_pCandidates.get())
                                                          : static_cast<pal::CListCtrl*>(m_pGroupList.get());
            BeginDrag(list, nm->iItem, nm->ptAction);
            return pal::TRUE;
        }
        // A header click of the right list sorts it on that column. Both lists' headers have id
        // 0, but the left list sorts itself on its own header clicks (CSMListCtrl), so only the
        // right list's column click is taken here: a click on the left header never reorders
        // the group.
        if (hdr->code == pal::LVN_COLUMNCLICK && from == IDC_GROUPLIST) {
            SortGroupList(reinterpret_cast<const pal::NMLISTVIEW*>(lParam)->iSubItem);
            if (result != nullptr) *result = 0;
            return pal::TRUE;
        }
    }
    return CTitleDialog::OnNotify(wParam, lParam, result);
}

// Starts a drag with a small picture of the row's first cell. A drag that begins on no row is
// ignored.
void CPortfolioDlg::BeginDrag(pal::CListCtrl* list, int row, pal::POINT point) {
    if (list == nullptr || row < 0) return;
    m_nDragRow = row;
    const std::string text = list->GetItemText(row, 0);
    pal::RECT rc{};
    list->GetItemRect(row, &rc, pal::LVIR_LABEL);
    m_dragImage.SetPicture(
        this, pal::SIZE{std::max<int>(rc.right - rc.left, 40), std::max<int>(rc.bottom - rc.top, 16)},
        pal::POINT{8, 8}, [text](pal::CDC& dc, const pal::RECT& client) {
            pal::RECT r = client;
            dc.FillSolidRect(&r, pal::GetSysColor(pal::COLOR_HIGHLIGHT));
            dc.SetTextColor(pal::GetSysColor(pal::COLOR_HIGHLIGHTTEXT));
            dc.SetBkMode(pal::TRANSPARENT);
            dc.SelectObject(zelGetCFont(4));
            dc.DrawText(text, &r, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
        });
    pal::POINT screen = point;
    // The list reports the point in its own coordinates; the drag works in screen coordinates,
    // since it crosses windows.
    list->ClientToScreen(&screen);
    m_dragImage.Move(screen);
    m_bDragging = true;
    m_pDragSource = list;
    m_pDropTarget = list;
    m_ptLast = screen;
    // With the capture, this dialog gets the mouse moves and the button release even over the
    // lists. OnLButtonUp gives it back, or OnDestroy if the dialog ends during a drag.
    SetCapture();
}

void CPortfolioDlg::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    if (m_bDragging) {
        pal::POINT screen = point;
        ClientToScreen(&screen);
        m_ptLast = screen;
        m_dragImage.Move(screen);
        // The picture lies under the pointer, so it has to be out of the way before
        // WindowFromPoint looks for the list beneath it.
        m_dragImage.Hide();
        m_pDropTarget = pal::CWnd::WindowFromPoint(screen);
        if (auto* list = dynamic_cast<pal::CListCtrl*>(m_pDropTarget)) {
            pal::POINT local = screen;
            list->ScreenToClient(&local);
            const int row = list->HitTest(local);
            if (row >= 0) {
                const int top = list->GetTopIndex();
                const int last_visible = top + list->GetCountPerPage() - 1;
                // Scrolls by one row when the pointer is on the first or last visible row. With
                // top index 5 and 10 rows per page, the pointer on row 5 brings row 4 into view,
                // and on row 14 it brings row 15.
                if (row == top && row != 0) list->EnsureVisible(row - 1, pal::FALSE);
                if (row == last_visible && row != list->GetItemCount() - 1)
                    list->EnsureVisible(row + 1, pal::FALSE);
            }
        }
        m_dragImage.Move(screen);
    }
    CTitleDialog::OnMouseMove(flags, point);
}

// Ends the drag and acts on source and target: left to right adds, right to right moves, right to
// left removes. Any other pair changes nothing.
void CPortfolioDlg::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    if (m_bDragging) {
        pal::CWnd::ReleaseCapture();
        m_bDragging = false;
        // Hidden before the lookup, so that the picture itself is not found as the target.
        m_dragImage.Hide();
        pal::POINT screen = point;
        ClientToScreen(&screen);
        pal::CWnd* target = pal::CWnd::WindowFromPoint(screen);
        pal::CListCtrl* right = m_pGroupList.get();
        pal::CListCtrl* left = m_pCandidates.get();
        if (target == right) {
            pal::POINT local{0, screen.y + 10};
            pal::POINT origin = screen;
            right->ScreenToClient(&origin);
            // Tests 10 pixels below the pointer, so a drop on the lower part of a row inserts
            // after it: with rows of 16 pixels, a drop 8 pixels into row 3 hits row 4.
            local.y = origin.y + 10;
            int position = right->HitTest(local);
            // A drop below the last row appends.
            if (position < 0) position = right->GetItemCount();
            if (m_pDragSource == left) {
                AddSelected(position);
                UpdateCountLabel();
            } else if (m_pDragSource == right) {
                MoveSelected(position);
            }
        } else if (target == left && m_pDragSource == right) {
            RemoveSelected();
            UpdateCountLabel();
        }
        m_pDragSource = nullptr;
        m_pDropTarget = nullptr;
    }
    CTitleDialog::OnLButtonUp(flags, point);
}

pal::BOOL CPortfolioDlg::PreTranslateMessage(pal::MSG* msg) {
    // Enter in the search edit stays there: it never presses Confirm.
    if (msg->message == pal::WM_KEYDOWN && msg->wParam == static_cast<pal::WPARAM>(pal::VK_RETURN)) {
        if (pal::CWnd* search = GetDlgItem(IDC_SEARCH); search != nullptr && msg->hwnd == search->m_hWnd)
            return pal::FALSE;
    }
    return CTitleDialog::PreTranslateMessage(msg);
}

pal::LRESULT CPortfolioDlg::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case WM_PORTTREE:
            return OnPortTree(wParam, lParam);
        case WM_CELLEDITED:
            OnCellEdited(lParam);
            return 0;
        default:
            return CTitleDialog::WindowProc(message, wParam, lParam);
    }
}

void CPortfolioDlg::OnOK() {
    // Comes first, because both the array and the saved groups below must have the order the user
    // sees.
    SyncGroupOrder(m_nGroupNo);
    zelcore::IZelFacility* facility = GetZelFacility();
    if (!m_strInputName.empty() && facility != nullptr) {
        // The caller's array is emptied before the group's codes are added, so it ends up with
        // exactly the items of the current group. Without an array name only the groups are saved.
        facility->RemoveAllGSA(m_strInputName.c_str());
        std::vector<PORTITEM> items;
        m_portOut.GetGroupItems(m_nGroupNo, items);
        for (const PORTITEM& item : items)
            facility->AddGSA(m_strInputName.c_str(), item.strCode.c_str());
    }
    m_portOut.Save();
    CTitleDialog::OnOK();
}

void CPortfolioDlg::OnDestroy() {
    // Gives the mouse back if the dialog is closed in the middle of a drag.
    if (m_bDragging) pal::CWnd::ReleaseCapture();
    m_bDragging = false;
    if (m_pTree != nullptr && m_pTree->GetWnd()->IsWindow()) m_pTree->GetWnd()->DestroyWindow();
    CTitleDialog::OnDestroy();
}

int RunPortfolioDlg(pal::HWND parent, int kind, int group, const char* array_name, int max_items) {
    CPortfolioDlg dlg(pal::CWnd::FromHandle(parent));
    // A negative maximum counts as 0, which takes the group manager's own maximum: as an
    // unsigned number it would allow every count.
    dlg.SetParams(kind, group, array_name, static_cast<unsigned>(std::max(0, max_items)));
    // The group returned is the one selected at Confirm, which may differ from the one passed in;
    // every other way out gives -1.
    return dlg.DoModal() == pal::IDOK ? dlg.m_nGroupNo : -1;
}
