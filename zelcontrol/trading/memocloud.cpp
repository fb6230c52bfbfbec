// The memo cloud dialogs.

#include "memocloud.h"

#include <string>

#include "pal/controls.h"
#include "pal/controls/button.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldata/userdata.h"

namespace zelcontrol {

namespace {

// "※" in the system's code page (the templates' reference mark).
#define REFMARK "\xA1\xD8"
// The list bullet of the longer boards ("·"). The boards' text came with the pair A1 61 before
// these lines, which the system's code page reads as a meaningless syllable: a damaged bullet,
// written here as the middle dot.
#define BULLET "\xA1\xA4"

// Builds the memo cloud dialogs from tables of texts and positions held in code. The constructor
// looks up a template by id to get the caption and size, and OnInitDialog looks it up again to
// create the labels and buttons. Button ids then lead to OnOK or OnCancel, where a board passes
// the user's choice to the port manager before closing. The port manager pointer is fetched when a
// board is constructed, and a null one skips the request but still lets the dialog close.
struct Line {
    const char* text;
    int y;
    bool centred;
};
// Position and size are in dialog units. The id doubles as the command: 1 and 2 are the standard
// IDOK and IDCANCEL, which the base dialog routes to OnOK and OnCancel.
struct Button {
    int id;
    const char* text;
    int x, y, cx, cy;
    bool is_default;
};
// Texts are string literals, so the pointers stay valid; they go through EXLC when the dialog and
// its controls are made.
struct Template {
    pal::UINT id;
    const char* caption;
    int cx, cy;
    std::vector<Line> lines;
    std::vector<Button> buttons;
};

// The two long boards differ in their first line, which the caller supplies. texts and ys run in
// parallel, so a line added to one needs its partner in the other and a new count in the loop.
std::vector<Line> LongBoardLines(const char* first) {
    const int ys[11] = {20, 35, 60, 80, 95, 110, 125, 140, 155, 170, 185};
    const char* texts[11] = {first,
                             "allow you to use memo data equally on other PCs?",
                             REFMARK " Precautions",
                             BULLET " The memo data stored in the cloud server applies to",
                             " other PCs equally which use the cloud server sync function.",
                             BULLET " To save (back up) memos before using the cloud server sync function,",
                             " Please select Save to file or Save to server ",
                             " in Settings > User Setting Management.",
                             BULLET " In Stock code editor or Favorite, ",
                             " you can edit only the recent memo.",
                             "(If there is no memo for that stock, it will be added as the date.)"};
    std::vector<Line> lines;
    for (int i = 0; i < 11; ++i)
        lines.push_back({texts[i], ys[i], true});
    return lines;
}

const Template* FindTemplate(pal::UINT id) {
    // Built once on first use and kept until the program ends, so the returned pointers stay
    // valid. An unknown id gives null, which both callers check.
    static const std::vector<Template> templates = {
        {1031,
         "Turn on Memo Cloud",
         295,
         157,
         {{"Do you want to use the memo data stored in the cloud server?", 11, true},
          {REFMARK " Precautions", 35, true},
          {"\"Use\", If you select this, the memo data of your current PC ", 58, false},
          {"will be changed to the memo data of the cloud server.", 73, false},
          {"The memo data that is newly stored in the cloud server is ", 88, false},
          {"applied to the memos of other PCs as well.", 103, false}},
         {{1, "Use", 89, 138, 47, 14, false}, {2, "Cancel", 160, 138, 47, 14, true}}},
        {1032,
         "Turn off Memo Cloud",
         289,
         159,
         {{"Disables the function to synchronize memos with the cloud server.", 11, true},
          {REFMARK "Guidance", 33, true},
          {"Memos that are changed after disabling the synchronization", 58, false},
          {"with the server will be saved only to the PC which make ", 73, false},
          {"the change and not to other PCs.", 88, false},
          {"(If you want to backup, you can use Save to server, Save to file and etc.).", 103, false}},
         {{1, "Confirm", 79, 138, 47, 14, false}, {2, "Cancel", 161, 138, 47, 14, true}}},
        {1033,
         "Turn on Memo Cloud",
         350,
         279,
         LongBoardLines("which allow you to use memo data on other PCs and mobile devices."),
         {{1, "Use", 118, 250, 47, 14, false}, {2, "Cancel", 189, 250, 45, 14, false}}},
        {1034,
         "Memo Cloud User Agreement",
         349,
         293,
         LongBoardLines("Would you like to enable the cloud server sync funtion which will"),
         {{1, "Use", 118, 250, 47, 14, false}, {1036, "Cancel", 189, 250, 45, 14, false}}},
    };
    for (const Template& t : templates)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace

CMemoCloudDialog::CMemoCloudDialog(pal::UINT template_id, pal::CWnd* parent)
    : pal::CDialog(template_id, parent) {
    m_pParentWnd = parent;
    // Keeps the id for OnInitDialog, which uses it to find the same template again.
    m_nIDHelp = template_id;
    if (const Template* t = FindTemplate(template_id)) {
        m_template = pal::DialogUnitTemplate(EXLC(t->caption), "Arial", 8, t->cx, t->cy);
    }
}

CMemoCloudDialog::~CMemoCloudDialog() {
    // Closes the window while the control objects in m_controls still exist; they are freed after
    // this body has run.
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CMemoCloudDialog::OnInitDialog() {
    const Template* t = FindTemplate(m_nIDHelp);
    if (t == nullptr) return pal::TRUE;
    for (const Line& line : t->lines) {
        // A label spans the dialog's width less 7 units on each side and is 10 units high. In
        // template 1031, 295 units wide, the first line covers x 7 to 288 and y 11 to 21 before
        // MapDialogRect turns units into pixels.
        pal::RECT rc{7, line.y, t->cx - 7, line.y + 10};
        MapDialogRect(&rc);
        auto label = std::make_unique<pal::CStatic>();
        label->Create(EXLC(line.text),
                      pal::WS_CHILD | pal::WS_VISIBLE | (line.centred ? pal::SS_CENTERIMAGE : 0), rc, this);
        if (GetFont()) label->SetFont(GetFont(), pal::FALSE);
        // The dialog owns the control object from here on; label is empty after the move.
        m_controls.push_back(std::move(label));
    }
    for (const Button& b : t->buttons) {
        // The table holds width and height, the rectangle needs edges: x 89 with width 47 ends at
        // 136.
        pal::RECT rc{b.x, b.y, b.x + b.cx, b.y + b.cy};
        MapDialogRect(&rc);
        auto button = std::make_unique<pal::CButton>();
        button->Create(EXLC(b.text),
                       pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP |
                           (b.is_default ? pal::BS_DEFPUSHBUTTON : pal::BS_PUSHBUTTON),
                       rc, this, static_cast<pal::UINT>(b.id));
        m_controls.push_back(std::move(button));
    }
    CenterWindow();
    return pal::TRUE;
}

pal::BOOL CMemoCloudDialog::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The agreement's "Cancel" (1036) is its cancel.
    if ((wParam & 0xFFFF) == 1036) {
        OnCancel();
        return pal::TRUE;
    }
    return pal::CDialog::OnCommand(wParam, lParam);
}

}  // namespace zelcontrol

CloudAgreeBoard::CloudAgreeBoard(pal::CWnd* parent)
    : CMemoCloudDialog(1034, parent), m_pPortMgr(zeldata::zelGetIVDPortMgr()) {}

// Agreeing sets no state here, unlike OnCancel; it sends the check first and then asks for the
// backup.
void CloudAgreeBoard::OnOK() {
    if (m_pPortMgr != nullptr) {
        // The server's answer to the check decides the state.
        m_pPortMgr->RequestMemoCheck("", "0", "", "", "");
        m_pPortMgr->BackupMemoBeforeCloud();
    }
    EndDialog(pal::IDOK);
}

void CloudAgreeBoard::OnCancel() {
    if (m_pPortMgr != nullptr) m_pPortMgr->SetMemoState(1);
    EndDialog(pal::IDCANCEL);
}

CloudTransBoard::CloudTransBoard(pal::CWnd* parent)
    : CMemoCloudDialog(1031, parent), m_pPortMgr(zeldata::zelGetIVDPortMgr()) {}

// Accepting fetches the server's memos to this PC, the opposite direction to
// CloudTransUploadBoard.
void CloudTransBoard::OnOK() {
    if (m_pPortMgr != nullptr) m_pPortMgr->DownloadAllMemos();
    EndDialog(pal::IDOK);
}

// Declining sets the same memo state, 1, as in the other two boards that have a port manager, so a
// change to that value concerns all three.
void CloudTransBoard::OnCancel() {
    if (m_pPortMgr != nullptr) m_pPortMgr->SetMemoState(1);
    EndDialog(pal::IDCANCEL);
}

CloudTransUploadBoard::CloudTransUploadBoard(pal::CWnd* parent)
    : CMemoCloudDialog(1033, parent), m_pPortMgr(zeldata::zelGetIVDPortMgr()) {}

// The upload is requested before EndDialog, so the call has been made by the time the caller sees
// IDOK.
void CloudTransUploadBoard::OnOK() {
    if (m_pPortMgr != nullptr) m_pPortMgr->UploadAllMemos();
    EndDialog(pal::IDOK);
}

void CloudTransUploadBoard::OnCancel() {
    if (m_pPortMgr != nullptr) m_pPortMgr->SetMemoState(1);
    EndDialog(pal::IDCANCEL);
}

// Has no handlers of its own: the base dialog closes it, and the caller must act on the result to
// switch synchronization off.
CloudOffDlg::CloudOffDlg(pal::CWnd* parent) : CMemoCloudDialog(1032, parent) {}
