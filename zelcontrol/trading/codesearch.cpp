// The symbol search dialog around the code select view, and the stock-name colour dialog.

#include "codesearch.h"

#include "pal/keys.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/codeitem.h"
#include "zelcontrol/codeselect.h"
#include "zelcontrol/porttree.h"
#include "zeldrawing/colorset.h"

namespace {

// Sizes are in dialog units, which scale with the dialog's font, so the font and the rectangle
// belong together: another font changes the pixel size of the dialog.
void DialogTemplateOf(pal::DialogTemplate& t, const char* caption, int cx, int cy) {
    t.caption = EXLC(caption);
    t.font_face = "Arial";
    t.font_points = 8;
    t.rect = pal::RECT{0, 0, cx, cy};
    t.dialog_units = true;
}

}  // namespace

CCexCodeSelectContainerDlg::CCexCodeSelectContainerDlg(pal::CWnd* parent, std::uint32_t lo, std::uint32_t hi,
                                                       std::uint32_t exLo, std::uint32_t exHi, int flag)
    : CNoBlockMainframeDialog(IDD, flag, parent), selLo(lo), selHi(hi), extLo(exLo), extHi(exHi) {
    // The template has to be filled before the window is created from it, so this is done in the
    // constructor.
    DialogTemplateOf(m_template, "Code selection dialog box", 316, 184);
}

CCexCodeSelectContainerDlg::~CCexCodeSelectContainerDlg() {
    zelmng_Dialog_End();
    // The child windows are destroyed before the objects behind them go away, the view first and
    // then the two buttons.
    if (view && view->IsWindow()) view->DestroyWindow();
    view.reset();
    if (cancelButton.IsWindow()) cancelButton.DestroyWindow();
    if (okButton.IsWindow()) okButton.DestroyWindow();
}

// Null when no view was made, which is the case before OnInitDialog or with no table bit selected.
// The view lives until this object's destructor, so the choice can still be asked for after the
// dialog has closed.
const char* CCexCodeSelectContainerDlg::GetSelectedCode() const {
    return view ? view->GetChosenCode() : nullptr;
}

const char* CCexCodeSelectContainerDlg::GetSelectedName() const {
    return view ? view->GetChosenName() : nullptr;
}

pal::BOOL CCexCodeSelectContainerDlg::OnInitDialog() {
    CNoBlockMainframeDialog::OnInitDialog();
    zelmng_Dialog_Start();
    // The buttons of the template (dialog units).
    pal::RECT ok{226, 163, 266, 177}, cancel{269, 163, 309, 177};
    // Converts dialog units to pixels. Only the width and height matter in the end, as both
    // buttons are moved at the end of this method.
    MapDialogRect(&ok);
    MapDialogRect(&cancel);
    okButton.Create(EXLC("Confirm"), pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, ok, this, pal::IDOK);
    cancelButton.Create(EXLC(" Cancel"), pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, cancel, this,
                        pal::IDCANCEL);

    // Without one of these bits no view is made, and the dialog keeps its template size with just
    // the two buttons.
    if (selLo & (CCES_STOCK | CCES_INDEX | CCES_ELW)) {
        SetWindowText(EXLC("Symbol Search"));
        view = std::make_unique<CCexSEICodeSelectView>();
        // The types and style are set before Create so that they are in place while the view
        // builds itself.
        view->m_codeTypes = (static_cast<std::uint64_t>(selHi) << 32) | selLo;
        view->m_extStyle = (static_cast<std::uint64_t>(extHi) << 32) | extLo;
        view->Create(nullptr, "", 0x52800000, pal::RECT{0, 0, 0, 0}, this, 0x4000);
        if (searchMode == 2) {
            view->m_nMode = 2;
            if (view->m_pPortTree != nullptr) view->m_pPortTree->SetWatchCodesOff(2);
        }
        // Read after Create, which was given an empty rectangle; the view's preferred size then
        // determines the size of the whole dialog.
        const pal::RECT& pref = view->m_rcPreferred;
        const int vw = pref.right - pref.left, vh = pref.bottom - pref.top;
        view->MoveWindow(5, 5, vw, vh);
        pal::RECT window, client;
        GetWindowRect(&window);
        GetClientRect(&client);
        const int frameW = (window.right - window.left) - client.right;
        const int frameH = (window.bottom - window.top) - client.bottom;
        // GetWindowRect gives screen coordinates, but MoveWindow on a child window expects those
        // of its parent, so they are converted only in that case.
        pal::RECT inParent = window;
        if (pal::CWnd* parent = GetParent(); parent != nullptr && (GetStyle() & pal::WS_CHILD))
            parent->ScreenToClient(&inParent);
        // Adds 5 pixels on each side of the view, 5 above and 35 below for the buttons, then the
        // frame. A 400 by 300 view gives a client area of 410 by 340.
        MoveWindow(inParent.left, inParent.top, vw + 10 + frameW, vh + 40 + frameH);
    }

    for (CButtonEx* button : {&okButton, &cancelButton}) {
        button->SetColorSet(1, pal::FALSE);
        button->SetBackColor(RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNFACE)));
        button->SetTextColor(RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNTEXT)));
        button->SetFaceStyle(0xF);
        button->SetFont(GetFont());
    }
    pal::RECT client, b;
    // Read again because the dialog may just have been resized.
    GetClientRect(&client);
    cancelButton.GetWindowRect(&b);
    const int bw = b.right - b.left, bh = b.bottom - b.top;
    // Places both buttons from the lower right corner with 5 pixel gaps. With a client width of
    // 410 and buttons 80 wide, Cancel starts at 325 and Confirm at 240, ending at 320.
    cancelButton.MoveWindow(client.right - bw - 5, client.bottom - bh - 5, bw, bh);
    okButton.MoveWindow(client.right - 2 * bw - 10, client.bottom - bh - 5, bw, bh);

    if (view) {
        view->SetFocus();
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to the first control.
        return pal::FALSE;
    }
    return pal::TRUE;
}

pal::BOOL CCexCodeSelectContainerDlg::PreTranslateMessage(pal::MSG* msg) {
    // Enter typed into a child (the search field, the list) goes to that child.
    if (msg != nullptr && msg->message == pal::WM_KEYDOWN && msg->wParam == pal::VK_RETURN &&
        msg->hwnd != okButton.m_hWnd && msg->hwnd != m_hWnd && IsChild(pal::CWnd::FromHandle(msg->hwnd)))
        return pal::FALSE;
    return CNoBlockMainframeDialog::PreTranslateMessage(msg);
}

pal::LRESULT CCexCodeSelectContainerDlg::WindowProc(pal::UINT message, pal::WPARAM wParam,
                                                    pal::LPARAM lParam) {
    // Only the chosen notice closes the dialog with OK. Other notices from the view end here too
    // and do not reach the base class.
    if (message == WM_CEXSELECTVIEW_NOTIFY) {
        zelmng_Dialog_End();
        if (wParam == CEXSELECTVIEW_CHOSEN) OnOK();
        return 0;
    }
    return CNoBlockMainframeDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- name colour

CCexCodeNameColorDlg::CCexCodeNameColorDlg(pal::CWnd* parent) : pal::CDialog(IDD, parent) {
    DialogTemplateOf(m_template, "Change stock name color", 168, 104);
}

CCexCodeNameColorDlg::~CCexCodeNameColorDlg() = default;

pal::BOOL CCexCodeNameColorDlg::OnInitDialog() {
    pal::CDialog::OnInitDialog();
    // Takes the rectangle by value, so each control's dialog units can be written in place and
    // come back as pixels.
    auto make = [this](pal::RECT rc) {
        MapDialogRect(&rc);
        return rc;
    };
    m_group = std::make_unique<pal::CButton>();
    m_group->Create("", pal::WS_CHILD | pal::WS_VISIBLE | pal::BS_GROUPBOX, make({7, 7, 161, 74}), this,
                    0xFFFF);
    m_label = std::make_unique<pal::CStatic>();
    m_label->Create(EXLC("Company name color"), pal::WS_CHILD | pal::WS_VISIBLE, make({15, 23, 50, 31}),
                    this);
    m_colourPicker.Create("", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, make({61, 21, 143, 35}),
                          this, 1007);
    // The picker and the check box start from the members, so the caller sets colour and boldness
    // before the dialog opens.
    m_colourPicker.SetSelectedColour(m_crColour);
    m_check = std::make_unique<pal::CButton>();
    m_check->Create(EXLC("Bold Font Attributes"),
                    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_AUTOCHECKBOX,
                    make({34, 50, 118, 60}), this, 1006);
    m_check->SetCheck(m_nBold ? pal::BST_CHECKED : pal::BST_UNCHECKED);
    m_ok = std::make_unique<pal::CButton>();
    m_ok->Create(EXLC("Confirm"), pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON,
                 make({32, 79, 82, 93}), this, pal::IDOK);
    m_cancel = std::make_unique<pal::CButton>();
    m_cancel->Create(EXLC("Cancel"), pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                     make({85, 79, 135, 93}), this, pal::IDCANCEL);
    return pal::TRUE;
}

// Copies the controls' state into the members before the base class ends the dialog. Cancel does
// not come this way, so the members then keep their earlier values.
void CCexCodeNameColorDlg::OnOK() {
    m_nBold = m_check && m_check->GetCheck() == pal::BST_CHECKED ? 1 : 0;
    m_crColour = m_colourPicker.GetSelectedColour();
    pal::CDialog::OnOK();
}
