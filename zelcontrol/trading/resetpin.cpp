// The PIN reset dialog.

#include "resetpin.h"

#include <memory>

#include "../controls/skinbutton.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/msgbox.h"
#include "zelLang/zelLang.h"
#include "zeldrawing/font.h"

namespace zelcontrol {

namespace {

// Builds a modal dialog from a dialog-unit template and the tables below, takes a PIN typed twice,
// and closes with OK when the two texts are the same. OnInitDialog creates the controls; OnOK
// copies both edits into member strings and compares them, and a mismatch keeps the dialog open
// with the confirmation selected for retyping. The edits, labels and group box belong to
// m_controls, while the two skinned buttons are interface objects that OnDestroy releases. The
// strings do not depend on the window, so they can still be read once the dialog has ended.
struct TemplateItem {
    int id;
    const char* text;
    int x, y, cx, cy;
};

// Static texts and the group box of template 621, in dialog units.
constexpr TemplateItem kStatics[] = {
    {390, "You need to reset PIN.\nEnter the below PIN and confirm that.", 22, 12, 160, 22},
    {392, "New PIN : ", 34, 58, 69, 12},
    {393, "Confirm new PIN : ", 29, 80, 73, 12},
};
constexpr TemplateItem kGroup = {391, "Reset PIN", 7, 41, 188, 61};
constexpr TemplateItem kEdits[] = {{CResetPINDlg::IDC_NEWPIN, "", 104, 55, 82, 15},
                                   {CResetPINDlg::IDC_CONFIRMPIN, "", 104, 79, 82, 15}};
constexpr TemplateItem kButtons[] = {{pal::IDOK, "OK", 26, 112, 69, 21},
                                     {pal::IDCANCEL, "Cancel", 106, 112, 69, 21}};

}  // namespace

CResetPINDlg::CResetPINDlg() : CTitleDialog(IDD, nullptr) {
    // The table coordinates share these dialog units: the buttons end at 112 + 21 = 133, inside
    // the height of 141.
    m_template = pal::DialogUnitTemplate("Quillbarrow(Reset PIN)", "MS Shell Dlg", 8, 204, 141);
}

CResetPINDlg::~CResetPINDlg() {
    // Destroying the window here, while the object is still a CResetPINDlg, lets its own OnDestroy
    // run; from a base destructor the call would no longer reach it.
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CResetPINDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    // Turns position and size into corners, then dialog units into pixels, which needs the dialog
    // window to exist.
    auto place = [this](const TemplateItem& item) {
        pal::RECT rc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&rc);
        return rc;
    };
    // The edits first: they lead the tab order.
    for (const TemplateItem& item : kEdits) {
        auto edit = std::make_unique<pal::CEdit>();
        edit->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP | pal::ES_PASSWORD |
                         pal::ES_AUTOHSCROLL,
                     place(item), this, static_cast<pal::UINT>(item.id));
        if (GetFont()) edit->SetFont(GetFont(), pal::FALSE);
        m_controls.push_back(std::move(edit));
    }
    // The field labels are right-aligned and end at 34 + 69 = 103 and 29 + 73 = 102, just before
    // the edits at 104.
    for (const TemplateItem& item : kStatics) {
        auto label = std::make_unique<pal::CStatic>();
        label->Create(EXLC(item.text),
                      pal::WS_CHILD | pal::WS_VISIBLE | (item.id == 390 ? pal::SS_LEFT : pal::SS_RIGHT),
                      place(item), this, static_cast<pal::UINT>(item.id));
        if (GetFont()) label->SetFont(GetFont(), pal::FALSE);
        m_controls.push_back(std::move(label));
    }
    auto group = std::make_unique<pal::CButton>();
    group->Create(EXLC(kGroup.text), pal::WS_CHILD | pal::WS_VISIBLE | pal::BS_GROUPBOX, place(kGroup), this,
                  static_cast<pal::UINT>(kGroup.id));
    if (GetFont()) group->SetFont(GetFont(), pal::FALSE);
    m_controls.push_back(std::move(group));

    // OK and Cancel are skinned buttons in the bold font.
    for (const TemplateItem& item : kButtons) {
        IButtonEx* button = zelCreateButton();
        // The window is created through pal::CButton, so the interface's window must really be one
        // before Create can be called.
        auto* window = button != nullptr ? dynamic_cast<pal::CButton*>(button->GetWnd()) : nullptr;
        if (window == nullptr) continue;
        window->Create(EXLC(item.text),
                       pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP |
                           (item.id == pal::IDOK ? pal::BS_DEFPUSHBUTTON : pal::BS_PUSHBUTTON),
                       place(item), this, static_cast<pal::UINT>(item.id));
        window->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(zelGetFont(3)), 1);
        (item.id == pal::IDOK ? m_pOk : m_pCancel) = button;
    }
    CenterWindow();
    FocusAndSelect(IDC_NEWPIN);
    return pal::FALSE;  // the focus is set
}

void CResetPINDlg::FocusAndSelect(int id) {
    // Selecting from 0 to -1 marks the whole text, so the next key typed replaces the old entry.
    if (pal::CWnd* edit = GetDlgItem(id)) {
        edit->SetFocus();
        edit->SendMessage(pal::EM_SETSEL, 0, static_cast<pal::LPARAM>(-1));
        edit->SendMessage(pal::EM_SCROLLCARET, 0, 0);
    }
}

void CResetPINDlg::TakeTexts() {
    if (pal::CWnd* edit = GetDlgItem(IDC_NEWPIN)) m_strNewPin = edit->GetWindowText();
    if (pal::CWnd* edit = GetDlgItem(IDC_CONFIRMPIN)) m_strConfirmPin = edit->GetWindowText();
}

void CResetPINDlg::OnOK() {
    // The comparison works on the member strings, so they must be refreshed from the edits first.
    TakeTexts();
    if (m_strNewPin == m_strConfirmPin) {
        EndDialog(pal::IDOK);
        return;
    }
    pal::MessageBox(m_hWnd, EXLC("Initial PIN and confirming PIN do not match."), "Quillbarrow", pal::MB_OK);
    FocusAndSelect(IDC_CONFIRMPIN);
}

void CResetPINDlg::OnDestroy() {
    // The loop goes over the addresses of the members, so that each can be set to null after its
    // release and a second pass finds nothing to release.
    for (IButtonEx** button : {&m_pOk, &m_pCancel}) {
        if (*button != nullptr) (*button)->GetUnknown()->Release();
        *button = nullptr;
    }
    m_controls.clear();
    CTitleDialog::OnDestroy();
}

}  // namespace zelcontrol
