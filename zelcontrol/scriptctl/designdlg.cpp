// The design-time pickers of script control properties.

#include "designdlg.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "../controls/dlgunits.h"
#include "pal/dc.h"
#include "pal/resources.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/resource.h"

namespace zelcontrol {

namespace {

// Runs two modal pickers for design-time property values and keeps one guide address for the whole
// process. PickIcon preselects a row, runs the icon dialog and turns the row left by OnOK back
// into an icon id; rows count from 0 and ids from 1. The flag dialog needs Setup and m_nValue
// before DoModal: OnInitDialog turns the bits into check marks, and OnOK builds the bits again
// from the marks. Both steps use the same FlagItems list, whose order links tree rows to flags.
std::string& GuideAddress() {
    static std::string address;
    return address;
}

// Width and height are dialog units, which scale with the font, so another face or point size
// resizes the whole dialog.
void SetTemplate(pal::DialogTemplate& t, const char* caption, int width, int height) {
    t.style = pal::WS_POPUP | pal::WS_CAPTION | pal::WS_SYSMENU;
    t.caption = caption;
    t.font_face = "Arial";
    t.font_points = 8;
    t.dialog_units = true;
    t.rect = pal::RECT{0, 0, width, height};
}

struct FlagItem {
    const char* text;
    std::uint32_t flag;
};

// The flags offered per control type and property; null for a combination without a list.
const std::vector<FlagItem>* FlagItems(int control_type, const std::string& property) {
    // The lists are static because callers receive a pointer to them. Their order is also the
    // order of the tree rows, which OnOK relies on.
    static const std::vector<FlagItem> code_style = {{"Stock", 0x1}, {"Index", 0x2}, {"ELW", 0x4}};
    static const std::vector<FlagItem> code_sect = {{"Function Button", 0x4}, {"Code Detail Button", 0x8}};
    static const std::vector<FlagItem> account_field = {
        {"Account Title", 0x1}, {"Account", 0x2}, {"Account Name", 0x4}};
    if (control_type == 531 && property == "EditorStyle") return &code_style;
    if (control_type == 531 && property == "EditorSect") return &code_sect;
    if (control_type == 522 && property == "Field") return &account_field;
    return nullptr;
}

// These properties have no flag list, yet confirming the dialog sets their value to 0. Other
// properties without a list keep their value.
bool ClearsToZero(int control_type, const std::string& property) {
    return (control_type == 531 && property == "EditorStyleEx") ||
           (control_type == 522 && property == "AccountType");
}

pal::HICON StoreIcon(int icon_id) {
    return pal::LoadIcon(GetResourceInstance(), static_cast<pal::UINT>(icon_id));
}

}  // namespace

// The picker reads the address in OnInitDialog, so it has to be set before the dialog opens.
void SetIconGuideAddress(std::string address) {
    GuideAddress() = std::move(address);
}

// The reference is to the one stored string, so a later SetIconGuideAddress changes what it shows.
const std::string& IconGuideAddress() {
    return GuideAddress();
}

// ---- CPropertySelectIconDlg ---------------------------------------------------------------

CPropertySelectIconDlg::CPropertySelectIconDlg(pal::CWnd* parent) {
    m_pParentWnd = parent;
    m_nIDHelp = 6007;
    SetTemplate(m_template, "Select Icon", 233, 197);
}

CPropertySelectIconDlg::~CPropertySelectIconDlg() = default;

int CPropertySelectIconDlg::IconCount() {
    // The probing runs once and its result is kept for the rest of the process. It loads ids from
    // 1 upward until one fails: with ids 1, 2, 3 and 5 the count is 3.
    static const int count = [] {
        int n = 0;
        while (StoreIcon(n + 1) != nullptr)
            ++n;
        return n;
    }();
    return count;
}

// Id 3 selects row 2, and id 0 gives -1, no row. An id above the count returns false and leaves
// the earlier selection as it was.
bool CPropertySelectIconDlg::SetIconSource(int icon_id) {
    if (icon_id > IconCount()) return false;
    m_nSelected = icon_id - 1;
    return true;
}

pal::BOOL CPropertySelectIconDlg::OnInitDialog() {
    pal::CDialog::OnInitDialog();
    // Icons in columns of 32 pixels, scrolled sideways.
    constexpr pal::DWORD kListStyle = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::WS_BORDER |
                                      pal::WS_VSCROLL | pal::WS_HSCROLL | pal::LBS_NOTIFY |
                                      pal::LBS_OWNERDRAWFIXED | pal::LBS_MULTICOLUMN |
                                      pal::LBS_NOINTEGRALHEIGHT | pal::LBS_DISABLENOSCROLL;
    m_list.Create(kListStyle, DialogUnitRect(*this, 7, 7, 219, 149), this, kIconListId);
    // A column of 32 pixels leaves 8 on either side of the 16-pixel icon that DrawIconItem places
    // at offset 8.
    m_list.SetColumnWidth(32);
    const int count = IconCount();
    // An empty store only brings up a message; the dialog still opens, with an empty list.
    if (count == 0) {
        char text[300];
        // The icons are the drawing library's own store, not a file's icon resources: the
        // message names the library.
        std::snprintf(text, sizeof(text), "The file '%s' contains no icons.", "zeldrawing");
        pal::MessageBox(m_hWnd, text, m_template.caption.c_str(), pal::MB_ICONWARNING);
    }
    for (int i = 0; i < count; ++i) {
        const int row = m_list.InsertString(i, "");
        m_list.SetItemData(row, static_cast<pal::DWORD_PTR>(i + 1));
    }
    // The icon covers pixels 8 to 24 of a row and its number gets the remaining 18, from 24 to 42.
    m_list.SetItemHeight(0, 42);
    if (count > 0) m_list.SetCurSel(0);
    // This call decides the selection: an index of -1 takes away the row 0 chosen just before.
    m_list.SetCurSel(m_nSelected);

    m_hint.Create("Static", pal::WS_CHILD | pal::WS_VISIBLE | 0x00020000,
                  DialogUnitRect(*this, 7, 161, 219, 8), this, kIconHintId);
    m_hint.SetText(std::string("Please refer to the UI Guide document."));
    m_hint.SetUnderline(1);
    // The system colour is a COLORREF and is converted to the PimColor the label takes, so that
    // the hint blends into the dialog face.
    m_hint.SetBackColor(RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNFACE)));
    m_hint.SetUrl(IconGuideAddress());

    m_ok.Create("OK", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
                DialogUnitRect(*this, 64, 176, 50, 14), this, pal::IDOK);
    m_cancel.Create("Cancel", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                    DialogUnitRect(*this, 118, 176, 50, 14), this, pal::IDCANCEL);
    return pal::TRUE;
}

// The row is read before the base class closes the dialog, because SelectedIndex is asked after
// DoModal, when the list window is gone. With no selection it is -1.
void CPropertySelectIconDlg::OnOK() {
    m_nSelected = m_list.GetCurSel();
    pal::CDialog::OnOK();
}

void CPropertySelectIconDlg::DrawIconItem(const pal::DRAWITEMSTRUCT* dis) {
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    // An itemID of -1 is how an owner-drawn list box asks for drawing while it has no items.
    if (dc == nullptr || dis->itemID == static_cast<pal::UINT>(-1)) return;
    const pal::RECT rc = dis->rcItem;
    const bool selected = (dis->itemState & pal::ODS_SELECTED) != 0;
    // The list repaints rows whole (no selection-only draw), so every row is filled: the
    // highlight when selected, white as a row losing the selection is.
    dc->FillSolidRect(&rc, selected ? pal::GetSysColor(pal::COLOR_HIGHLIGHT) : pal::COLORREF{0xFFFFFF});
    const int icon_id = static_cast<int>(dis->itemID) + 1;
    if (pal::HICON icon = StoreIcon(icon_id)) dc->DrawIconEx(rc.left + 8, rc.top + 8, icon, 16, 16);
    char text[16];
    std::snprintf(text, sizeof(text), "%d", icon_id);
    pal::RECT label{rc.left, rc.top + 24, rc.right, rc.bottom};
    // Transparent text lets the highlight or white fill show behind the number.
    dc->SetBkMode(pal::TRANSPARENT);
    dc->DrawText(text, &label, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
}

// An owner-drawn list sends WM_DRAWITEM to its parent, so the rows are painted here; TRUE reports
// the message as handled.
pal::LRESULT CPropertySelectIconDlg::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_DRAWITEM && wParam == kIconListId) {
        DrawIconItem(reinterpret_cast<const pal::DRAWITEMSTRUCT*>(lParam));
        return pal::TRUE;
    }
    // LBN_DBLCLK arrives because the list has LBS_NOTIFY. IDOK is posted, not sent, so the list
    // finishes its own click handling before OnOK runs.
    if (message == pal::WM_COMMAND && pal::LOWORD(wParam) == kIconListId &&
        pal::HIWORD(wParam) == pal::LBN_DBLCLK) {
        // A double click chooses the icon.
        PostMessage(pal::WM_COMMAND, pal::IDOK, 0);
        return 0;
    }
    return pal::CDialog::WindowProc(message, wParam, lParam);
}

bool PickIcon(pal::CWnd* parent, int current, int* chosen) {
    CPropertySelectIconDlg dlg(parent);
    // The result is not needed: for an id the store lacks, the dialog keeps its initial row 0, the
    // first icon.
    dlg.SetIconSource(current);
    if (dlg.DoModal() != pal::IDOK) return false;
    const int icon_id = dlg.SelectedIndex() + 1;
    // OK without a selected row gives index -1 and so id 0, which counts as no choice. *chosen is
    // written only on success.
    if (icon_id <= 0) return false;
    if (chosen != nullptr) *chosen = icon_id;
    return true;
}

// ---- CPropertySelectItemsDlg --------------------------------------------------------------

CPropertySelectItemsDlg::CPropertySelectItemsDlg(pal::CWnd* parent) {
    m_pParentWnd = parent;
    m_nIDHelp = 6000;
    SetTemplate(m_template, "Dialog", 174, 212);
}

CPropertySelectItemsDlg::~CPropertySelectItemsDlg() = default;

// Call this before DoModal: OnInitDialog takes the title from here and picks the flag list by
// control type and property.
void CPropertySelectItemsDlg::Setup(int control_type, const std::string& title, const std::string& property,
                                    std::uint64_t extra) {
    m_nControlType = control_type;
    m_strTitle = title;
    m_strProperty = property;
    m_nExtra = extra;
}

pal::BOOL CPropertySelectItemsDlg::OnInitDialog() {
    pal::CDialog::OnInitDialog();
    SetWindowText(m_strTitle);
    constexpr pal::DWORD kTreeStyle = 0x50110007;  // buttons, lines, lines at root, h-scroll, tab stop
    m_tree.Create(kTreeStyle, DialogUnitRect(*this, 7, 7, 157, 177), this, kFlagTreeId);
    m_tree.ModifyStyleEx(0, 0x00020000);  // static edge
    // Without a list for this type and property the tree stays empty, and only the buttons are of
    // use.
    if (const auto* items = FlagItems(m_nControlType, m_strProperty)) {
        // Every offered flag lies in the low half of the value.
        const auto low = static_cast<std::uint32_t>(m_nValue);
        // With EditorStyle and a value of 0x5, Stock (0x1) and ELW (0x4) start checked and Index
        // (0x2) does not.
        for (const FlagItem& item : *items)
            m_tree.InsertCheckItem(item.text, (item.flag & low) != 0 ? 1 : 0, 1);
    }
    m_ok.Create("OK", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
                DialogUnitRect(*this, 34, 191, 50, 14), this, pal::IDOK);
    m_cancel.Create("Cancel", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                    DialogUnitRect(*this, 88, 191, 50, 14), this, pal::IDCANCEL);
    return pal::TRUE;
}

void CPropertySelectItemsDlg::OnOK() {
    if (const auto* items = FlagItems(m_nControlType, m_strProperty)) {
        // The value is rebuilt from the check marks alone, so bits outside the list are lost: 0x15
        // with Stock and ELW checked comes back as 0x5.
        m_nValue = 0;
        std::size_t n = 0;
        // Root items and list entries advance together, so the nth root must be the nth flag.
        // Sorting the tree or adding other root items would give marks to the wrong flags.
        for (pal::HTREEITEM root = m_tree.GetRootItem(); root != nullptr && n < items->size();
             root = m_tree.GetNextSiblingItem(root), ++n) {
            pal::BOOL checked = 0;
            if (m_tree.IsChecked(root, &checked) && checked) m_nValue |= (*items)[n].flag;
        }
    } else if (ClearsToZero(m_nControlType, m_strProperty)) {
        m_nValue = 0;
    }
    pal::CDialog::OnOK();
}

}  // namespace zelcontrol
