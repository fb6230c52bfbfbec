// The group-name dialog of the watch lists.

#include "groupnamedlg.h"

#include "internal.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/controls/tooltip.h"
#include "pal/msgbox.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/buttonex.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"

namespace {

struct GroupNameItem {
    int id;
    const char* text;
    int x, y, cx, cy;
};

constexpr GroupNameItem kGroupNameStatics[] = {{0xFFFF, "Please enter a new list name.", 2, 5, 136, 10},
                                               {0xFFFF, "New Name :", 2, 21, 43, 10}};
constexpr GroupNameItem kGroupNameButtons[] = {{pal::IDOK, "Confirm", 143, 3, 30, 13},
                                               {pal::IDCANCEL, "Cancel", 143, 19, 30, 13}};

// Strips blanks, tabs and line ends from both ends. For " ab " the first kept index is 1 and the
// last is 2, so 2 - 1 + 1 = 2 characters are copied. Text of blanks alone returns early, because
// substr would throw when given npos as its start.
std::string GroupNameTrimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

CGroupNameEditDlg::CGroupNameEditDlg(pal::CWnd* parent) : pal::CDialog(IDD, parent) {
    m_template = pal::DialogUnitTemplate("Rename Watchlist", "Kib", 8, 190, 35);
}

// Destroyed here, while OnDestroy still resolves to this class, so that the buttons get released.
CGroupNameEditDlg::~CGroupNameEditDlg() {
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CGroupNameEditDlg::OnInitDialog() {
    pal::CDialog::OnInitDialog();
    auto place = [this](const GroupNameItem& item) {
        pal::RECT rc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&rc);
        return rc;
    };
    auto edit = std::make_unique<pal::CEdit>();
    edit->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP | pal::ES_AUTOHSCROLL,
                 place({IDC_NAME, "", 51, 19, 88, 13}), this, IDC_NAME);
    // Ownership moves into m_controls on the next line, so this plain pointer is kept for the
    // steps below. It stays valid until OnDestroy clears the list.
    pal::CEdit* name_edit = edit.get();
    m_controls.push_back(std::move(edit));
    for (const GroupNameItem& item : kGroupNameStatics) {
        auto label = std::make_unique<pal::CStatic>();
        label->Create(EXLC(item.text), pal::WS_CHILD | pal::WS_VISIBLE | pal::SS_LEFT, place(item), this,
                      static_cast<pal::UINT>(item.id));
        if (GetFont() != nullptr) label->SetFont(GetFont(), pal::FALSE);
        m_controls.push_back(std::move(label));
    }
    for (const GroupNameItem& item : kGroupNameButtons) {
        const auto [button, window] = zelcommondlg::CreateNewButton();
        if (window == nullptr) continue;
        const bool ok = item.id == pal::IDOK;
        window->Create(EXLC(item.text),
                       pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP |
                           (ok ? pal::BS_DEFPUSHBUTTON : pal::BS_PUSHBUTTON),
                       place(item), this, static_cast<pal::UINT>(item.id));
        if (GetFont() != nullptr) window->SetFont(GetFont(), pal::FALSE);
        button->SetFaceStyle(15);
        button->SetColorSet(1, 0);
        (ok ? m_pOk : m_pCancel) = button;
    }
    name_edit->SetWindowText(m_strName.c_str());
    // Selects the whole name, so that typing replaces it at once. The text must be set first, or
    // there would be nothing to select.
    name_edit->SetSel(0, -1);
    name_edit->SendMessage(pal::EM_SCROLLCARET, 0, 0);
    name_edit->SetFont(zelGetCFont(4), pal::FALSE);
    name_edit->SetFocus();
    m_tooltip = std::make_unique<pal::CToolTipCtrl>();
    if (m_tooltip->Create(this)) m_tooltip->Activate(pal::TRUE);
    CenterWindow();
    return pal::FALSE;  // the focus is set
}

pal::BOOL CGroupNameEditDlg::PreTranslateMessage(pal::MSG* msg) {
    // The tooltip sees each message before the dialog handles it, as it follows the mouse through
    // relayed events. The test covers messages that arrive before the tooltip is made or after
    // OnDestroy has dropped it.
    if (m_tooltip != nullptr && m_tooltip->IsWindow()) m_tooltip->RelayEvent(msg);
    return pal::CDialog::PreTranslateMessage(msg);
}

// Shows the reason and puts the focus back in the name field. The dialog stays open because OnOK
// returns after this without calling EndDialog.
void CGroupNameEditDlg::Refuse(const char* text) {
    pal::MessageBox(m_hWnd, EXLC(text), zelGetProductName(), pal::MB_OK);
    if (pal::CWnd* edit = GetDlgItem(IDC_NAME)) edit->SetFocus();
}

void CGroupNameEditDlg::OnOK() {
    // The member is overwritten before the checks, so after a refusal followed by Cancel it holds
    // the refused text, not the caller's name. It is meaningful only after IDOK.
    if (pal::CWnd* edit = GetDlgItem(IDC_NAME)) m_strName = edit->GetWindowText();
    m_strName = GroupNameTrimmed(m_strName);
    // The length is taken after trimming and in bytes: 50 pass and 51 do not, so 17 characters of
    // three bytes each are already too long.
    if (m_strName.empty() || m_strName.size() > kMaxName) {
        Refuse("Up to 50 character are allowed in file name.");
        return;
    }
    if (m_strName.find(':') != std::string::npos) {
        Refuse("Special character \":\" is not allowed in name.");
        return;
    }
    EndDialog(pal::IDOK);
}

void CGroupNameEditDlg::OnDestroy() {
    for (zelcontrol::IButtonEx** button : {&m_pOk, &m_pCancel}) {
        if (*button != nullptr) (*button)->GetUnknown()->Release();
        *button = nullptr;
    }
    // The tooltip's window is destroyed explicitly before its object is freed, and the controls go
    // before the base class finishes.
    if (m_tooltip != nullptr && m_tooltip->IsWindow()) m_tooltip->DestroyWindow();
    m_tooltip.reset();
    m_controls.clear();
    pal::CDialog::OnDestroy();
}
