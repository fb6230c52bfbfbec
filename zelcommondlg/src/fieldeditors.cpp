// The field editors: a script screen's column table and a field set of the field manager.

#include "fieldeditors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QPointer>

#include "internal.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/mdiframe.h"
#include "pal/dc.h"
#include "pal/msgbox.h"
#include "zelLang/zelLang.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelcontrol/buttonex.h"
#include "zeldata/fieldmgr.h"
#include "zeldata/script.h"
#include "zelutil/syspath.h"

namespace {

// The controls of the editors' template, in dialog units.
struct FieldDlgItem {
    // This is the id CreateControls gives the control and OnCommand later receives. Rectangles
    // built for the label and separator use -1 here.
    int id;
    const char* text;
    int x, y, cx, cy;
};

// Buttons in the order of the base's button table.
constexpr FieldDlgItem kFieldDlgButtons[] = {
    {pal::IDOK, "Confirm", 5, 271, 57, 17},
    {pal::IDCANCEL, "Cancel", 65, 271, 57, 17},
    {zelcommondlg::CFieldDialogBase::IDC_RESET, "Reset", 5, 34, 83, 16},
    {zelcommondlg::CFieldDialogBase::IDC_TOP, "", 127, 55, 17, 16},
    {zelcommondlg::CFieldDialogBase::IDC_UP, "", 127, 73, 17, 16},
    {zelcommondlg::CFieldDialogBase::IDC_DOWN, "", 127, 91, 17, 16},
    {zelcommondlg::CFieldDialogBase::IDC_BOTTOM, "", 127, 109, 17, 16},
};
// Indexed by button position minus 3, so the order must stay top, up, down, bottom, like the last
// four rows of the button table.
constexpr int kFieldDlgMoveIcons[] = {161, 162, 163, 164};
constexpr FieldDlgItem kFieldDlgList{zelcommondlg::CFieldDialogBase::IDC_LIST, "", 5, 55, 118, 210};

// Texts of the column-table editor (the library's string table).
constexpr pal::UINT kFieldTextNoneTicked = 14006;
constexpr pal::UINT kFieldTextFirst = 14007;
constexpr pal::UINT kFieldTextLast = 14008;
constexpr pal::UINT kFieldTextLoadFailed = 14009;
constexpr pal::UINT kFieldTextCaption = 14010;
constexpr pal::UINT kFieldTextName = 14011;
constexpr pal::UINT kFieldTextId = 14012;

// LayOut stops growing the list at this many rows; a longer set is reached by scrolling.
constexpr int kFieldListMaxRows = 16;

// Plain text replacement and not printf: only the first "%s" is filled, percent signs inside the
// value are harmless, and a format without "%s" comes back unchanged.
std::string FieldSetFormat(const char* format, const std::string& value) {
    std::string out = format;
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// The window a field dialog opens over: the active screen of a frame of screens (the screen
// whose Field button asked for it), else the owner itself.
pal::CWnd* FieldDialogOver(pal::CWnd* owner) {
    // A frame without an active screen falls through to the owner, as does a null or ordinary
    // window.
    if (auto* frame = dynamic_cast<pal::CMDIFrameWnd*>(owner))
        if (pal::CMDIChildWnd* screen = frame->MDIGetActive()) return screen;
    return owner;
}

// The owner of a field dialog. Callers open it without a window (the grids of the order views
// do): it then belongs to the program's active window. That window is disabled while the dialog
// runs and gets the activation, and its field the focus, back when it ends; without an owner the
// window system would activate whichever window it liked (another screen of the frame).
pal::CWnd* FieldDialogOwner(pal::HWND parent) {
    return pal::IsWindow(parent) ? pal::CWnd::FromHandle(parent) : pal::CWnd::GetActiveWindow();
}

// Runs a field dialog over its owner. The screen it opened over is the active one again when it
// ends: a saved set rebuilds the grids that show it while the dialog is up, the field that had
// the focus among them may go, and the window system would then hand the focus, and with it the
// activation, to another screen of the frame.
int RunFieldDialog(pal::CDialog& dlg, pal::CWnd* owner) {
    // The screen is looked up before the modal loop, while it is still the active one. QPointer
    // turns null if the screen is destroyed during the loop, which a raw pointer would not show.
    // It is also null when the dialog opens over something other than an MDI child.
    const QPointer<pal::CMDIChildWnd> screen = dynamic_cast<pal::CMDIChildWnd*>(FieldDialogOver(owner));
    const auto result = static_cast<int>(dlg.DoModal());
    if (screen != nullptr && screen->IsWindow()) {
        screen->MDIActivate();
        // Focus already inside the screen is left where it is, so the field that had it keeps it;
        // it moves to the screen itself only when it ended up elsewhere.
        if (pal::CWnd* focus = pal::CWnd::GetFocus(); focus != screen && !screen->IsChild(focus))
            screen->SetFocus();
    }
    return result;
}

}  // namespace

namespace zelcommondlg {

// The dialog's template is filled in here, in dialog units. Its height is provisional, because
// LayOut sizes the window again once the rows are known.
CFieldDialogBase::CFieldDialogBase(pal::CWnd* parent) : pal::CDialog(IDD, parent) {
    m_template.caption = EXLC("Edit Field");
    m_template.font_face = "Kib";
    m_template.font_points = 8;
    m_template.dialog_units = true;
    m_template.rect = pal::RECT{0, 0, 149, 293};
}

// The window has to go while this class is still alive: once the base destructor runs, virtual
// calls no longer reach this class's OnDestroy, and the button references would not be released.
CFieldDialogBase::~CFieldDialogBase() {
    if (IsWindow()) DestroyWindow();
}

// Needs an existing dialog window, since it is the parent of the controls and the base for
// MapDialogRect. Both editors therefore call it from OnInitDialog, after the base handler and
// before they add columns and rows.
void CFieldDialogBase::CreateControls(const std::array<std::string, 4>* tips) {
    auto place = [this](const FieldDlgItem& item) {
        // Turns position and size into corners before mapping to pixels: the Confirm entry 5, 271,
        // 57, 17 becomes the rectangle 5, 271, 62, 288 in dialog units.
        pal::RECT rc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&rc);
        return rc;
    };
    // The label is handed to m_controls, which keeps it alive after this method returns and frees
    // it in OnDestroy.
    auto label = std::make_unique<pal::CStatic>();
    label->Create(EXLC("You can change field order or show and hide each field."),
                  pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_GROUP | pal::SS_LEFT,
                  place({-1, "", 5, 5, 139, 20}), this, 0xFFFF);
    if (GetFont() != nullptr) label->SetFont(GetFont(), pal::FALSE);
    m_controls.push_back(std::move(label));
    // No control is made for the separator; OnPaint draws two one-pixel lines from this rectangle.
    m_separator = place({-1, "", 5, 28, 139, 1});

    m_list.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP | pal::LVS_REPORT |
                      pal::LVS_SINGLESEL | pal::LVS_SHOWSELALWAYS | pal::LVS_OWNERDRAWFIXED |
                      pal::LVS_NOCOLUMNHEADER | pal::LVS_NOSORTHEADER,
                  place(kFieldDlgList), this, IDC_LIST);
    if (GetFont() != nullptr) m_list.SetFont(GetFont(), pal::FALSE);
    // The platform's list has neither check boxes nor info tips of its own: the field list keeps
    // a row's check state as its state image and draws the box itself.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | pal::LVS_EX_GRIDLINES | pal::LVS_EX_FULLROWSELECT);

    // The same index serves m_buttons and the button table, so both must keep the same length and
    // the table its order.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const FieldDlgItem& item = kFieldDlgButtons[i];
        const auto [button, window] = zelcommondlg::CreateNewButton();
        // A button that could not be made leaves its slot null, which OnDestroy allows for.
        if (window == nullptr) continue;
        window->Create(*item.text != '\0' ? EXLC(item.text) : "",
                       pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP |
                           (item.id == pal::IDOK ? pal::BS_DEFPUSHBUTTON : pal::BS_PUSHBUTTON),
                       place(item), this, static_cast<pal::UINT>(item.id));
        if (GetFont() != nullptr) window->SetFont(GetFont(), pal::FALSE);
        button->SetFaceStyle(15);
        button->SetColorSet(1, 0);
        // The move buttons start at index 3. For i = 5, the down button, i - 3 = 2 picks icon 163
        // and the third tooltip.
        if (i >= 3) {
            button->SetImageSource(LibraryInstance());
            button->SetIcon(kFieldDlgMoveIcons[i - 3]);
            if (tips != nullptr) button->SetTooltip((*tips)[i - 3].c_str(), pal::TRUE);
        }
        // The slot keeps the button's interface until OnDestroy releases it.
        m_buttons[i] = button;
    }
}

// The second column has no width and works as a hidden store: the field-set editor writes the
// field id there as text, and reads it back when saving. The column-table editor leaves it empty
// and keeps ids as item data.
void CFieldDialogBase::AddColumns(const std::string& name_title, const std::string& id_title) {
    m_list.InsertColumn(0, name_title.c_str(), pal::LVCFMT_LEFT, 200);
    m_list.InsertColumn(1, id_title.c_str(), pal::LVCFMT_LEFT, 0);
}

// Call this after the list is filled, because the row height is measured on the first row.
void CFieldDialogBase::LayOut(int rows, int minimum) {
    rows = std::min(rows, kFieldListMaxRows);
    // Without a listed row there is no row height: the list takes its least height.
    int row_height = 0;
    pal::RECT first;
    if (m_list.GetItemCount() > 0 && m_list.GetItemRect(0, &first, pal::LVIR_BOUNDS))
        row_height = first.bottom - first.top;
    pal::RECT rc;
    m_list.GetWindowRect(&rc);
    ScreenToClient(&rc);
    // With 18-pixel rows, 10 rows need 10 * 18 + 4 = 184 pixels; a minimum of 270 would win over
    // that. Twenty rows are cut to 16 and give 292.
    rc.bottom = rc.top + std::max(row_height * rows + 4, minimum);
    m_list.MoveWindow(&rc);
    // These are pixels, not dialog units. The two buttons follow the list's new bottom edge and
    // lose the place the button table gave them.
    for (const auto& [id, x] : {std::pair{pal::IDOK, 9}, std::pair{pal::IDCANCEL, 93}})
        if (pal::CWnd* button = GetDlgItem(id)) button->MoveWindow(x, rc.bottom + 10, 80, 24);
    pal::RECT window;
    GetWindowRect(&window);
    // The 80 pixels hold the 10-pixel gap, the 24-pixel buttons, the margin below them and the
    // window's own caption and frame, since this height is that of the whole window.
    MoveWindow(window.left, window.top, window.right - window.left, rc.bottom + 80);
    // Its template gives no place: it opens over the screen that asked for it, not at the
    // screen's corner.
    PlaceOver(*this, FieldDialogOver(m_pParentWnd));
}

void CFieldDialogBase::OnPaint() {
    pal::CPaintDC dc(this);
    // The sunken separator under the explanation.
    dc.FillSolidRect(m_separator.left, m_separator.top, m_separator.right - m_separator.left, 1,
                     pal::GetSysColor(pal::COLOR_BTNSHADOW));
    dc.FillSolidRect(m_separator.left, m_separator.top + 1, m_separator.right - m_separator.left, 1,
                     pal::GetSysColor(pal::COLOR_BTNHIGHLIGHT));
}

// The -1 covers an empty selection; both MoveItem methods stop on it.
int CFieldDialogBase::SingleSelection() const {
    if (m_list.GetSelectedCount() != 1) return -1;
    return m_list.GetNextItem(-1, pal::LVNI_SELECTED);
}

// Callers check the list's ends and the fixed rows first, since this method shows no message.
void CFieldDialogBase::MoveSelected(int s, int direction) {
    const int count = m_list.GetItemCount();
    // MoveRow inserts before the target, counted while the row is still in its old place, so one
    // step down is s + 2. In a list of 5 with s = 1, up gives 0, down gives 3 and lands on row 2,
    // bottom gives 5 and lands on row 4.
    const int target = direction == 0 ? 0 : direction == 1 ? s - 1 : direction == 2 ? s + 2 : count;
    const int at = m_list.MoveRow(s, target);
    // MoveRow gives -1 for a target outside the list, for example moving row 0 up, and the
    // selection then stays as it is.
    if (at < 0) return;
    // The moved row stays selected, so pressing the same button again carries the same field
    // further.
    m_list.SetItemState(at, pal::LVIS_SELECTED | pal::LVIS_FOCUSED, pal::LVIS_SELECTED | pal::LVIS_FOCUSED);
    m_list.EnsureVisible(at, pal::FALSE);
}

pal::BOOL CFieldDialogBase::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = static_cast<int>(pal::LOWORD(wParam));
    if (pal::HIWORD(wParam) == pal::BN_CLICKED) {
        if (id == IDC_RESET) {
            OnReset();
            return pal::TRUE;
        }
        // The four ids must stay consecutive, because their distance from IDC_TOP is the
        // direction: IDC_DOWN is 13005 - 13003 = 2.
        if (id >= IDC_TOP && id <= IDC_BOTTOM) {
            MoveItem(id - IDC_TOP);
            return pal::TRUE;
        }
    }
    return pal::CDialog::OnCommand(wParam, lParam);
}

void CFieldDialogBase::OnDestroy() {
    // Each slot is cleared after its release, so a second pass would not release a button twice.
    for (zelcontrol::IButtonEx*& button : m_buttons) {
        if (button != nullptr) button->GetUnknown()->Release();
        button = nullptr;
    }
    m_controls.clear();
    pal::CDialog::OnDestroy();
}

// --- the column-table editor ---

CFieldEditorDialog::CFieldEditorDialog(pal::CWnd* parent) : CFieldDialogBase(parent) {}

pal::BOOL CFieldEditorDialog::OnInitDialog() {
    pal::CDialog::OnInitDialog();
    CreateControls(nullptr);
    AddColumns(FieldEditorText(kFieldTextName), FieldEditorText(kFieldTextId));
    FillList();
    // FillList has to run first: it collects m_hiddenIds as well as the rows. Of 12 fields with 2
    // hidden, 10 count towards the height.
    LayOut(static_cast<int>(m_table.fields.size() - m_hiddenIds.size()), 120);
    return pal::TRUE;
}

void CFieldEditorDialog::FillList() {
    m_list.DeleteAllItems();
    if (m_table.fields.empty()) return;
    m_hiddenIds.clear();
    for (const std::int16_t id : m_table.SortedByIdx()) {
        const auto it = m_table.fields.find(id);
        if (it == m_table.fields.end()) continue;
        // A hidden field gets no row, so the user can neither tick nor move it; SaveFieldList
        // leaves its entry untouched.
        if (it->second.hidden) {
            m_hiddenIds.push_back(id);
            continue;
        }
        const int row = m_list.InsertItem(m_list.GetItemCount(), it->second.name.c_str());
        // The id travels with the row as item data, which MoveRow copies. Casting back to 16 bits
        // in SaveFieldList restores negative ids too.
        m_list.SetItemData(row, static_cast<pal::DWORD_PTR>(id));
        m_list.SetCheck(row, it->second.visible);
    }
}

// Gives the listed fields new positions in row order while hidden fields keep theirs. A false
// result keeps the dialog open.
bool CFieldEditorDialog::SaveFieldList() {
    const int count = m_list.GetItemCount();
    bool any = false;
    for (int row = 0; row < count && !any; ++row)
        any = m_list.GetCheck(row);
    if (!any) {
        // Message and caption are loaded each into its own text.
        const std::string text = FieldEditorText(kFieldTextNoneTicked);
        const std::string caption = FieldEditorText(kFieldTextCaption);
        pal::MessageBox(m_hWnd, text.c_str(), caption.c_str(), pal::MB_OK);
        return false;
    }
    // Changes go into a copy, so the dialog's own table still holds the values it was opened with
    // or reset to.
    zeldata::tagSTABLEINFO10 copy = m_table;
    const std::vector<std::int16_t> order = m_table.SortedByIdx();
    std::size_t p = 0;
    for (int row = 0; row < count; ++row) {
        const auto id = static_cast<std::int16_t>(m_list.GetItemData(row));
        const auto field = copy.fields.find(id);
        if (field == copy.fields.end()) continue;
        // Skips the positions held by hidden fields. With A, H, B stored at 0, 1, 2, H hidden, and
        // the rows now B, A: B takes 0, position 1 is passed over for H, and A takes 2.
        while (p < order.size()) {
            const auto at = copy.fields.find(order[p]);
            if (at != copy.fields.end() && !at->second.hidden) break;
            ++p;
        }
        field->second.index = static_cast<std::int16_t>(p);
        field->second.visible = m_list.GetCheck(row);
        ++p;
    }
    if (zeldata::IFieldEditorHandler* handler = zeldata::GetModuleFieldEditorHandler())
        handler->RegisterTable(copy, 7);
    return true;
}

void CFieldEditorDialog::OnOK() {
    if (SaveFieldList()) EndDialog(pal::IDOK);
}

// Puts the default fields into the list only; nothing reaches the handler until the dialog is
// confirmed, so Cancel still drops the reset.
void CFieldEditorDialog::OnReset() {
    zeldata::IFieldEditorHandler* handler = zeldata::GetModuleFieldEditorHandler();
    // Loaded into a local map first, so a failed load leaves the table and the rows as they were.
    zeldata::FieldMap fields;
    if (handler == nullptr || !handler->GetTableFields(m_url.c_str(), fields, zeldata::kTableDefault)) {
        const std::string text = FieldEditorText(kFieldTextLoadFailed);
        // The framework's box over the dialog: its caption is the program's name (a null one
        // reads "Error").
        pal::MessageBox(m_hWnd, text.c_str(), zelGetProductName(), pal::MB_OK);
        return;
    }
    m_table.fields = std::move(fields);
    FillList();
}

void CFieldEditorDialog::MoveItem(int direction) {
    const int s = SingleSelection();
    if (s < 0) return;
    const int last = m_list.GetItemCount() - 1;
    // Zero means the move is allowed. Directions 0 and 1 are refused on the first row, 2 and 3 on
    // the last; in a list of one row each direction is refused.
    pal::UINT message = 0;
    if (direction <= 1 && s == 0) message = kFieldTextFirst;
    if (direction >= 2 && s == last) message = kFieldTextLast;
    if (message != 0) {
        const std::string text = FieldEditorText(message);
        const std::string caption = FieldEditorText(kFieldTextCaption);
        pal::MessageBox(m_hWnd, text.c_str(), caption.c_str(), pal::MB_OK);
        return;
    }
    MoveSelected(s, direction);
}

}  // namespace zelcommondlg

// --- the field-set editor ---

CFieldEditDlg2::CFieldEditDlg2(pal::CWnd* parent)
    : CFieldDialogBase(parent), m_pFieldMgr(zeldata::zelGetIFieldMgr()) {}

// Ends the dialog as cancelled after the message. A null path leaves the name in the message
// empty.
void CFieldEditDlg2::ShowCorrupt(const char* path) {
    const std::string text =
        FieldSetFormat(EXLC("%s file is corrupt or has been deleted."), path ? path : "");
    pal::MessageBox(m_hWnd, text.c_str(), EXLC("Edit Field"), pal::MB_OK);
    EndDialog(pal::IDCANCEL);
}

pal::BOOL CFieldEditDlg2::OnInitDialog() {
    pal::CDialog::OnInitDialog();
    // The manager and both sets are checked before a control is made, so a failed check leaves
    // nothing half built.
    if (m_pFieldMgr == nullptr) {
        EndDialog(pal::IDCANCEL);
        return pal::FALSE;
    }
    // The field manager keeps no default map: the system map alone decides.
    if (!m_pFieldMgr->HasSysSet(m_strKey.c_str())) {
        ShowCorrupt(m_pFieldMgr->GetSysFilePath2());
        return pal::FALSE;
    }
    if (!m_pFieldMgr->HasBaseSet(m_strKey.c_str())) {
        ShowCorrupt(m_pFieldMgr->GetSysFilePath());
        return pal::FALSE;
    }
    // In the order of the directions 0 to 3, which is also the order of the move buttons.
    const std::array<std::string, 4> tips{EXLC("Move to the top of the list"), EXLC("Move up"),
                                          EXLC("Move down"), EXLC("Move to the bottom of the list")};
    CreateControls(&tips);
    AddColumns(EXLC("Item name"), "ID");
    FillList(pal::FALSE);
    LayOut(m_pFieldMgr->GetBaseItemCount(m_strKey.c_str()), 270);
    return pal::TRUE;
}

// Reads either the current set or the system one through parallel getters and rebuilds the rows,
// the locked ids and the fixed count together, since the three must describe the same list.
pal::BOOL CFieldEditDlg2::FillList(pal::BOOL from_system) {
    m_list.DeleteAllItems();
    m_list.m_lockedIds.clear();
    m_nFixedCount = 0;
    const char* key = m_strKey.c_str();
    zeldata::IZelFieldMgr& mgr = *m_pFieldMgr;
    const int count = from_system ? mgr.GetSysItemCount(key) : mgr.GetItemCount(key);
    for (int i = 0; i < count; ++i) {
        const char* name = from_system ? mgr.GetSysItemName(key, i) : mgr.GetItemName(key, i);
        const int id = from_system ? mgr.GetSysItemId(key, i) : mgr.GetItemId(key, i);
        const bool visible = (from_system ? mgr.GetSysItemVisible(key, i) : mgr.GetItemVisible(key, i)) != 0;
        const bool hidden = (from_system ? mgr.GetSysItemHidden(key, i) : mgr.GetItemHidden(key, i)) != 0;
        const bool fixed = (from_system ? mgr.GetSysItemFix(key, i) : mgr.GetItemFix(key, i)) != 0;
        if (name == nullptr || *name == '\0' || id < 0) continue;
        // An entry that is hidden and not visible gets no row; SaveFieldList writes it back from
        // the system set. One that is hidden yet visible is listed, but locked, so a click cannot
        // change its tick.
        if (hidden && !visible) continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), name);
        m_list.SetItemText(row, 1, std::to_string(id).c_str());
        m_list.SetCheck(row, visible);
        if (hidden) m_list.m_lockedIds.insert(id);
        // Counts listed rows only. The move checks compare row numbers with this count, so they
        // rely on the fixed fields standing at the top.
        if (fixed) ++m_nFixedCount;
    }
    // The list needs its own copy to refuse drags that touch the fixed rows.
    m_list.m_nFixedCount = m_nFixedCount;
    return pal::TRUE;
}

void CFieldEditDlg2::OnReset() {
    if (!m_pFieldMgr->HasSysSet(m_strKey.c_str())) ShowCorrupt(m_pFieldMgr->GetSysFilePath2());
    FillList(pal::TRUE);
}

void CFieldEditDlg2::MoveItem(int direction) {
    const int s = SingleSelection();
    if (s < 0) return;
    const auto refuse = [this](const std::string& text) {
        pal::MessageBox(m_hWnd, text.c_str(), EXLC("Edit Field"), pal::MB_OK);
    };
    const auto fixed_text = [this](int row) {
        return FieldSetFormat(EXLC("Field [%s] can not be moved."), m_list.GetItemText(row, 0));
    };
    if (s < m_nFixedCount) return refuse(fixed_text(s));
    // With 2 fixed rows, row 2 cannot go up or to the top, and the message names row 1, the fixed
    // field directly above it.
    if (m_nFixedCount > 0 && direction <= 1 && s == m_nFixedCount) return refuse(fixed_text(s - 1));
    if (direction <= 1 && s == 0) return refuse(EXLC("This is the beginning of the list."));
    if (direction >= 2 && s == m_list.GetItemCount() - 1) return refuse(EXLC("This is the end of the list."));
    const int target = direction == 0   ? 0
                       : direction == 1 ? s - 1
                       : direction == 2 ? s + 2
                                        : m_list.GetItemCount();
    // Among the moves that get this far, only "to top" can still fail: with 2 fixed rows, row 4
    // may go up to 3, but a target of 0 is refused with the name of row 0.
    if (target < m_nFixedCount) return refuse(fixed_text(target));
    MoveSelected(s, direction);
}

pal::BOOL CFieldEditDlg2::SaveFieldList() {
    const int count = m_list.GetItemCount();
    bool any = false;
    for (int row = 0; row < count && !any; ++row)
        any = m_list.GetCheck(row);
    if (!any) {
        pal::MessageBox(m_hWnd, EXLC("At least one field should be selected."), EXLC("Edit Field"),
                        pal::MB_OK);
        return pal::FALSE;
    }
    if (m_pFieldMgr == nullptr) return pal::FALSE;
    const char* key = m_strKey.c_str();
    // The user set is built anew rather than patched, so the order of the insert calls below
    // follows the rows.
    m_pFieldMgr->ResetUserSet(key);
    const int sys_count = m_pFieldMgr->GetSysItemCount(key);
    // Entries without a row would be lost by the reset, so they are put back first, as not
    // visible.
    for (int i = 0; i < sys_count; ++i) {
        const int id = m_pFieldMgr->GetSysItemId(key, i);
        if (id >= 0 && m_pFieldMgr->GetSysItemHidden(key, i) != 0 &&
            m_pFieldMgr->GetSysItemVisible(key, i) == 0)
            m_pFieldMgr->InsertUserItem(key, id, 0);
    }
    // The id comes from the hidden second column, where FillList wrote it.
    for (int row = 0; row < count; ++row)
        m_pFieldMgr->InsertUserItem(key, std::atoi(m_list.GetItemText(row, 1).c_str()),
                                    m_list.GetCheck(row) ? 1 : 0);
    if (!m_pFieldMgr->SaveUserSet(key, 1)) {
        pal::MessageBox(m_hWnd, EXLC("Field list save failed."), EXLC("Edit Field"), pal::MB_OK);
        return pal::FALSE;
    }
    return pal::TRUE;
}

void CFieldEditDlg2::OnOK() {
    // A refused or failed save leaves the dialog open with the user's rows intact.
    if (SaveFieldList()) EndDialog(pal::IDOK);
}

// --- exports ---

int InvokeFieldEditorDlg(pal::HWND parent, const char* url) {
    pal::CWnd* const owner = FieldDialogOwner(parent);
    zelcommondlg::CFieldEditorDialog dlg(owner);
    // The address is kept because OnReset asks for the defaults with it.
    dlg.m_url = url != nullptr ? url : "";
    // The table has to be loaded before the dialog runs, as OnInitDialog fills the list from it.
    // Without a handler it stays empty and the list shows no rows.
    if (zeldata::IFieldEditorHandler* handler = zeldata::GetModuleFieldEditorHandler())
        handler->GetTable(dlg.m_url.c_str(), &dlg.m_table, zeldata::kTableEffective);
    return RunFieldDialog(dlg, owner);
}

int InvokeFieldEditorDlgByDll(pal::HWND parent, const char* key) {
    // A parent handle that is not a window of this process counts as none.
    pal::CWnd* const owner = FieldDialogOwner(parent);
    CFieldEditDlg2 dlg(owner);
    // Must be set before the dialog runs: OnInitDialog looks the set up by this key.
    dlg.m_strKey = key != nullptr ? key : "";
    return RunFieldDialog(dlg, owner);
}
