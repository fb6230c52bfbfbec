// The memo text field and the memo manager's settings dialog.

#include "memoedit.h"

#include "../controls/menu.h"
#include "pal/clipboard.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/slider.h"
#include "zelLang/zelLang.h"

using namespace zelcontrol::trading;

// Provides a rich edit field for memo text and a dialog for the memo settings. The field turns
// shortcuts and context menu choices into edit messages, or into notifications to its parent when
// they concern colour, transparency or defaults; focus changes are reported the same way.
// Notifications pass through Report and NotifyParent, and acting on them is left to the parent.
// The dialog shows the values its fields hold when it opens and writes them back on confirmation,
// so the caller fills them beforehand and reads them after IDOK.
CCexRichEditCtrl::CCexRichEditCtrl() = default;
CCexRichEditCtrl::~CCexRichEditCtrl() {
    // Destroying the window here lets this class's message overrides still run; in the base
    // destructor they would no longer be reached.
    if (IsWindow()) DestroyWindow();
}

void CCexRichEditCtrl::SetBackColor(PimColor color) {
    backColor = color;
    // Before the window exists the colour is just remembered in backColor.
    if (!IsWindow()) return;
    // FALSE makes the control use the given colour instead of the system's window colour.
    SetBackgroundColor(pal::FALSE, PimColorGetColor(color, 0.0F, 0.0F));
    RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
}

pal::LRESULT CCexRichEditCtrl::NotifyParent(pal::WPARAM wParam, pal::LPARAM lParam) {
    pal::CWnd* parent = GetParent();
    // Without a live parent the event is dropped and 0 returned. Otherwise SendMessage waits, so
    // the parent has handled the event before the caller goes on.
    if (parent == nullptr || !parent->IsWindow()) return 0;
    return parent->SendMessage(WM_MEMOEDIT_NOTIFY, wParam, lParam);
}

void CCexRichEditCtrl::Report(int event, pal::LPARAM value) {
    // The mask keeps the id inside the low word, so that an id of -1 becomes 0xFFFF and can't
    // spill into the event number. Event 3 from control 1005 (0x3ED) travels as 0x000303ED.
    const auto id = static_cast<pal::WPARAM>(GetDlgCtrlID()) & 0xFFFF;
    NotifyParent((static_cast<pal::WPARAM>(event) << 16) | id, value);
}

// Tells WindowProc whether the key was used. Letter key codes equal the upper-case characters,
// whatever the state of Shift or Caps Lock.
bool CCexRichEditCtrl::HandleCtrlKey(pal::UINT key) {
    switch (key) {
        case 'A':
            SetSel(0, -1);
            return true;
        case 'C':
            SendMessage(pal::WM_COPY);
            return true;
        case 'V':
            // The clipboard's plain text only: formatting never comes in.
            SendMessage(pal::WM_PASTE);
            return true;
        case 'X':
            SendMessage(pal::WM_CUT);
            return true;
        case 'Y':
            SendMessage(pal::EM_REDO);
            return true;
        case 'Z':
            SendMessage(pal::EM_UNDO);
            return true;
        default:
            return false;
    }
}

pal::LRESULT CCexRichEditCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The high bit of the key state means the key is down.
    const bool ctrl = (pal::GetKeyState(pal::VK_CONTROL) & 0x8000) != 0;
    switch (message) {
        case pal::WM_MOUSEWHEEL:
            if (ctrl) return 0;  // no zoom
            break;
        case pal::WM_KEYDOWN:
            // A handled key must not reach the base class as well, or the control's built-in
            // shortcut could carry out the action a second time.
            if (ctrl && HandleCtrlKey(static_cast<pal::UINT>(wParam))) return 0;
            break;
        case pal::WM_CONTEXTMENU: {
            pal::CWnd* owner = pal::CWnd::FromHandle(static_cast<pal::HWND>(wParam));
            // The coordinates are signed screen positions: on a monitor left of the main one the
            // low word may be 0xFF38, which the cast to short turns into -200. Without the cast it
            // would read as 65336.
            ShowContextMenu(owner != nullptr ? owner : this, 1, static_cast<short>(pal::LOWORD(lParam)),
                            static_cast<short>(pal::HIWORD(lParam)));
            return 0;
        }
        case pal::WM_SETCURSOR:
            // The low word of lParam tells which part of the window the mouse is over. Outside the
            // text area the arrow is set, and TRUE stops further cursor handling; inside it the
            // base class chooses.
            if (pal::LOWORD(static_cast<pal::DWORD>(lParam)) != pal::HTCLIENT) {
                pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_ARROW));
                return pal::TRUE;
            }
            break;
        default:
            break;
    }
    return pal::CRichEditCtrl::WindowProc(message, wParam, lParam);
}

pal::BOOL CCexRichEditCtrl::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                          pal::LRESULT* result) {
    // These are the control's own notifications, handed back by the parent. The handle check makes
    // sure the message came from this window.
    if (message == pal::WM_COMMAND && static_cast<pal::HWND>(lParam) == m_hWnd) {
        const pal::UINT code = pal::HIWORD(static_cast<pal::DWORD>(wParam));
        if (code == pal::EN_SETFOCUS || code == pal::EN_KILLFOCUS) {
            Report(code == pal::EN_SETFOCUS ? kMemoEditFocusGained : kMemoEditFocusLost, 0);
            *result = 0;
            // TRUE marks the focus change as handled, so the parent hears of it through Report and
            // not as a plain command.
            return pal::TRUE;
        }
    }
    return pal::CRichEditCtrl::OnChildNotify(message, wParam, lParam, result);
}

// Fills two menus owned by the caller, because sub must still exist while menu is being shown.
void CCexRichEditCtrl::BuildContextMenu(CMenuEx& menu, CMenuEx& sub, int withClipboardItems) {
    menu.CreatePopupMenu();
    sub.CreatePopupMenu();
    long start = 0, end = 0;
    if (IsWindow()) GetSel(start, end);
    // Equal ends mean a bare caret with nothing selected; without a window both stay 0.
    const bool selection = start != end;
    const bool readOnly = (GetStyle() & pal::ES_READONLY) != 0;
    if (withClipboardItems) {
        menu.AppendItem(EXLC("Cut"), selection ? 0 : pal::MF_GRAYED, kCut);
        menu.AppendItem(EXLC("Copy"), 0, kCopy);
        // Paste is offered when the clipboard holds plain text and the field can be edited.
        const bool canPaste = pal::IsClipboardFormatAvailable(pal::CF_TEXT) != 0;
        menu.AppendItem(EXLC("Paste"), canPaste && !readOnly ? 0 : pal::MF_GRAYED, kPaste);
        menu.AppendItem(EXLC("Select All"), 0, kSelectAll);
        menu.AppendItem(EXLC("Delete"), selection && !readOnly ? 0 : pal::MF_GRAYED, kDelete);
        menu.AppendSeparator(0);
    }
    const char* transparencyTexts[] = {"Opacity",         "Transparent 15%", "Transparent 30%",
                                       "Transparent 45%", "Transparent 60%", "Transparent 80%"};
    for (int i = 0; i < 6; ++i) {
        // The first five ids run on from kOpaque, while the sixth has an id of its own. RunCommand
        // reverses this mapping, so the two must change together.
        const pal::UINT id = i < 5 ? kOpaque + static_cast<pal::UINT>(i) : kTransparent80;
        // The tick compares values, not positions, so a transparency outside the table leaves the
        // six entries unticked.
        sub.AppendItem(EXLC(transparencyTexts[i]),
                       kMemoTransparencies[i] == transparency ? pal::MF_CHECKED : 0, id);
    }
    menu.AppendSubMenu(EXLC("transparency"), &sub);
    menu.AppendSeparator(0);
    // The order matters: a name's position is added to kBlue for its id and later becomes
    // colorIndex, so "Pink" is 2 and "Yellow" 5.
    const char* colours[] = {"Blue", "Green", "Pink", "Often", "White", "Yellow"};
    for (int i = 0; i < 6; ++i)
        menu.AppendItemEx(EXLC(colours[i]), kBlue + static_cast<pal::UINT>(i), 1023 + i);
    menu.AppendSeparator(0);
    menu.AppendItem(EXLC("Save as default"), 0, kSaveDefault);
    menu.AppendSeparator(0);
    menu.AppendItem(EXLC("Change to default settings"), 0, kLoadDefault);
}

void CCexRichEditCtrl::ShowContextMenu(pal::CWnd* owner, int withClipboardItems, int x, int y) {
    CMenuEx menu, sub;
    BuildContextMenu(menu, sub, withClipboardItems);
    // TPM_RETURNCMD makes the call return the chosen id, or 0 if the menu is dismissed, and
    // TPM_NONOTIFY keeps menu messages from the owner. The choice is then carried out by
    // RunCommand alone.
    const auto command = static_cast<pal::UINT>(
        menu.TrackPopupMenu(pal::TPM_RETURNCMD | pal::TPM_NONOTIFY, x, y, owner != nullptr ? owner : this));
    menu.Destroy();
    sub.Destroy();
    // Messages are still dispatched while the menu is open, so the window may have gone by the
    // time a choice comes back.
    if (IsWindow()) RunCommand(command);
}

void CCexRichEditCtrl::RunCommand(pal::UINT command) {
    switch (command) {
        case kCut:
            SendMessage(pal::WM_CUT);
            return;
        case kCopy:
            SendMessage(pal::WM_COPY);
            return;
        case kPaste:
            SendMessage(pal::WM_PASTE);
            return;
        case kSelectAll:
            SetSel(0, -1);
            return;
        case kDelete:
            SendMessage(pal::WM_CLEAR);
            return;
        case kSaveDefault:
            // Both default commands send the current colour index, which tells the parent which
            // colour they concern.
            Report(kMemoEditSaveDefault, colorIndex);
            return;
        case kLoadDefault:
            Report(kMemoEditLoadDefault, colorIndex);
            return;
        default:
            break;
    }
    if ((command >= kOpaque && command < kOpaque + 5) || command == kTransparent80) {
        // Turns the id back into a table index: kOpaque + 3 gives 3 and kTransparent80 gives 5.
        // The field is updated before the report, so the parent finds the new value there too.
        transparency = kMemoTransparencies[command == kTransparent80 ? 5 : command - kOpaque];
        Report(kMemoEditTransparency, transparency);
    } else if (command >= kBlue && command < kBlue + 6) {
        // Records and reports the index without repainting or touching backColor; showing the new
        // colour is up to the parent.
        colorIndex = static_cast<int>(command - kBlue);
        Report(kMemoEditColour, colorIndex);
    }
}

// ---- settings dialog ----

CCexMWMGRDlg::CCexMWMGRDlg(pal::CWnd* parent) : pal::CDialog(1019, parent) {
    // Size is in dialog units; the template starts without controls, which OnInitDialog adds.
    m_template = pal::DialogUnitTemplate(EXLC("Memo Manager Settings"), "Arial", 8, 162, 131);
}

CCexMWMGRDlg::~CCexMWMGRDlg() {
    // The window goes first, while the control objects in m_controls still exist.
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CCexMWMGRDlg::OnInitDialog() {
    // Converts a position and size in dialog units to a pixel rectangle, so the layout follows the
    // dialog's font.
    auto place = [this](int x, int y, int cx, int cy) {
        pal::RECT rc{x, y, x + cx, y + cy};
        MapDialogRect(&rc);
        return rc;
    };
    // Takes over ownership and returns a plain pointer. The control's window must already exist,
    // since the font is sent to it.
    auto add = [this](std::unique_ptr<pal::CWnd> wnd) -> pal::CWnd* {
        if (GetFont()) wnd->SetFont(GetFont(), pal::FALSE);
        m_controls.push_back(std::move(wnd));
        return m_controls.back().get();
    };
    const pal::DWORD child = pal::WS_CHILD | pal::WS_VISIBLE;
    struct Push {
        pal::UINT id;
        const char* text;
        int x;
        pal::DWORD style;
    };
    // Controls are created in tab order: Confirm, Cancel, the slider, then the two check boxes.
    // The standard ids route the buttons to OnOK and OnCancel.
    for (const Push& p : {Push{pal::IDOK, "Confirm", 51, pal::BS_DEFPUSHBUTTON},
                          Push{pal::IDCANCEL, "Cancel", 103, pal::BS_PUSHBUTTON}}) {
        auto b = std::make_unique<pal::CButton>();
        b->Create(EXLC(p.text), child | pal::WS_TABSTOP | p.style, place(p.x, 104, 50, 16), this, p.id);
        add(std::move(b));
    }
    auto group = std::make_unique<pal::CButton>();
    // The box has no tab stop, so the keyboard passes over it.
    group->Create(EXLC("transparency"), child | pal::BS_GROUPBOX, place(7, 7, 145, 60), this, 0xFFFF);
    add(std::move(group));
    auto slider = std::make_unique<pal::CSliderCtrl>();
    slider->Create(child | pal::WS_TABSTOP | pal::TBS_BOTH | pal::TBS_TOOLTIPS, place(11, 19, 134, 25), this,
                   kSlider);
    // Range comes before position, because a slider limits its position to the range in force.
    slider->SetRange(0, 100);
    slider->SetPos(transparency);
    for (int tick : {0, 25, 50, 75, 100})
        slider->SetTic(tick);
    add(std::move(slider));
    struct Check {
        pal::UINT id;
        const char* text;
        int y, cx, value;
    };
    // Each row gives id, text, y, width and starting value, the last taken from the dialog's
    // fields.
    for (const Check& c : {Check{kConfirmDelete, "Confirm when deleting memo", 71, 80, confirmDelete},
                           Check{kConfirmChange, "Confirm when changing memo", 85, 98, confirmChange}}) {
        auto b = std::make_unique<pal::CButton>();
        b->Create(EXLC(c.text), child | pal::WS_TABSTOP | pal::BS_AUTOCHECKBOX, place(12, c.y, c.cx, 10),
                  this, c.id);
        b->SetCheck(c.value != 0 ? 1 : 0);
        add(std::move(b));
    }
    struct Label {
        const char* text;
        int x, y, cx;
    };
    // The percentages are shown as they stand, without the EXLC step used for the other texts.
    for (const Label& l : {Label{"0%", 15, 53, 9}, Label{"50%", 75, 52, 13}, Label{"100%", 130, 52, 17}}) {
        auto s = std::make_unique<pal::CStatic>();
        s->Create(l.text, child, place(l.x, l.y, l.cx, 8), this);
        add(std::move(s));
    }
    CenterWindow();
    return pal::TRUE;
}

// Copies the controls into the fields before closing, while they can still be read. Cancelling
// skips this and leaves the fields as they were.
void CCexMWMGRDlg::OnOK() {
    // A control that isn't found, or is of another type, gives null and leaves its field
    // unchanged.
    if (auto* slider = dynamic_cast<pal::CSliderCtrl*>(GetDlgItem(kSlider))) {
        const int pos = slider->GetPos();
        // The slider reaches 100 but the stored value stops at 99: 45 stays 45, 100 becomes 99.
        transparency = pos >= 100 ? 99 : pos;
    }
    if (auto* b = dynamic_cast<pal::CButton*>(GetDlgItem(kConfirmDelete))) confirmDelete = b->GetCheck() != 0;
    if (auto* b = dynamic_cast<pal::CButton*>(GetDlgItem(kConfirmChange))) confirmChange = b->GetCheck() != 0;
    EndDialog(pal::IDOK);
}
