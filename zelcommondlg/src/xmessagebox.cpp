// The library's message box: a template built from the style word and the option record, run as
// a dialog built in code.

#include "xmessagebox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QImage>
#include <QStyle>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "msgbox_captions.h"
#include "pal/clipboard.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/dc.h"
#include "pal/dialog.h"
#include "pal/global_memory.h"
#include "pal/keys.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/resources.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

namespace zelcommondlg {

namespace {

// Both timers belong to the box's window and run side by side. OnTimer tells them apart by these
// ids, so they must stay different.
constexpr pal::UINT kXmbTimerCountDown = 1;
constexpr pal::UINT kXmbTimerDisable = 2;
constexpr pal::UINT kXmbIconId = 1000;
constexpr pal::UINT kXmbMessageId = 1001;
constexpr pal::DWORD kXmbDsSysModal = 0x02;  // the template's system-modal dialog bit
// Ored onto the default button's id when the count-down runs out, so the caller can tell a
// timed-out answer from a pressed one: id 1 comes back as 0x80000001.
constexpr pal::DWORD kXmbTimedOutBit = 0x80000000u;
constexpr std::size_t kXmbTextMax = 65535;

pal::UINT g_xmbTickMs = 1000;

constexpr ZELLOG_TAG ZELLOG_TAG_XMB{"zelcommondlg", -1, nullptr};

// Scales by a ratio with a positive denominator and rounds to the nearest whole number, halves
// away from zero. The product is taken in 64 bits so it cannot overflow. 10 * 4 / 7 becomes (40 +
// 3) / 7 = 6, and -10 gives -6. A zero denominator gives 0 instead of a division fault.
int XmbMulDiv(int value, int numerator, int denominator) {
    if (denominator == 0) return 0;
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = (product >= 0 ? denominator : -denominator) / 2;
    return static_cast<int>((product + half) / denominator);
}

// A text of a record's array: at most the array, even without a terminating zero.
template <std::size_t N>
std::string XmbRecordText(const char (&text)[N], std::size_t max = N) {
    return std::string(text, strnlen(text, std::min(N, max)));
}

// A pointer whose value fits in 16 bits is a resource number, not an address. Null passes this
// test as number 0, so callers that treat null differently must check for it first.
bool XmbIsResourceNumber(const char* text) {
    return (reinterpret_cast<std::uintptr_t>(text) >> 16) == 0;
}

// The program's own resource module (the module named after the program file).
pal::HINSTANCE XmbProgramModule() {
    std::string name = pal::ProgramFilePath();
    if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    return pal::Resources::ModuleHandle(name);
}

// The platform's message font as a GDI font.
void XmbMakeMessageFont(pal::CFont& font) {
    const QFont qfont = QApplication::font("QMessageBox");
    pal::LOGFONT lf;
    // QFont reports a pixel size of -1 when the font was set in points. The points are then
    // converted at 96 dots per inch: 9 points become 9 * 96 / 72 = 12 pixels.
    const int pixels = qfont.pixelSize() > 0 ? qfont.pixelSize() : XmbMulDiv(qfont.pointSize(), 96, 72);
    // A negative height asks GDI for the character height rather than the cell height. The floor
    // of 8 pixels also catches a font that gives no usable size.
    lf.lfHeight = -std::max(pixels, 8);
    lf.lfWeight = qfont.bold() ? pal::FW_BOLD : pal::FW_NORMAL;
    lf.lfItalic = qfont.italic() ? 1 : 0;
    const std::string face = pal::ToCp949(qfont.family().toStdString());
    std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
    font.CreateFontIndirect(&lf);
}

// The platform's icon for the style's icon bits.
pal::HICON XmbSystemIcon(pal::UINT icon_bits) {
    // The warning picture is the starting value, so icon bits not listed in the switch end up with
    // it.
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxWarning;
    switch (icon_bits) {
        case pal::MB_ICONHAND:
            which = QStyle::SP_MessageBoxCritical;
            break;
        case pal::MB_ICONQUESTION:
            which = QStyle::SP_MessageBoxQuestion;
            break;
        case pal::MB_ICONASTERISK:
            which = QStyle::SP_MessageBoxInformation;
            break;
        default:
            break;
    }
    const int cx = pal::GetSystemMetrics(pal::SM_CXICON), cy = pal::GetSystemMetrics(pal::SM_CYICON);
    const QImage image = QApplication::style()->standardIcon(which).pixmap(cx, cy).toImage();
    // Null tells LoadIcon that the style has no picture to offer, and the box is then laid out
    // without an icon.
    return image.isNull() ? nullptr : pal::CreateIconFromImage(image.convertToFormat(QImage::Format_ARGB32));
}

// A check box of the box: the auto-check button, drawn as a box and its caption.
class XmbCheckBox : public pal::CButton {
public:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        // Painting alone is taken over. Toggling, focus and the check state stay with the base
        // button, and the paint code reads them back through GetCheck and GetFocus.
        if (message != pal::WM_PAINT) return pal::CButton::WindowProc(message, wParam, lParam);
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::GetSysColor(pal::COLOR_3DFACE));
        // The box is at most 13 pixels high and is centred vertically: in a control 20 pixels high
        // it runs from (20 - 13) / 2 = 3 to 16. A lower control shrinks it to its own height.
        const int side = std::min<int>(13, rc.bottom - rc.top);
        pal::RECT box{0, (rc.bottom - side) / 2, side, (rc.bottom - side) / 2 + side};
        dc.DrawFrameControl(&box, pal::DFC_BUTTON,
                            pal::DFCS_BUTTONCHECK | (GetCheck() == pal::BST_CHECKED ? pal::DFCS_CHECKED : 0) |
                                (IsWindowEnabled() ? 0 : pal::DFCS_INACTIVE));
        pal::RECT text = rc;
        text.left = side + 4;
        dc.SetBkMode(pal::TRANSPARENT);
        dc.SetTextColor(pal::GetSysColor(IsWindowEnabled() ? pal::COLOR_BTNTEXT : pal::COLOR_GRAYTEXT));
        // The old font goes back into the DC after the text is drawn, so the control's font is not
        // left selected when the DC goes away.
        pal::CFont* old = GetFont() != nullptr ? dc.SelectObject(GetFont()) : nullptr;
        dc.DrawText(GetWindowText(), &text, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
        if (old != nullptr) dc.SelectObject(old);
        if (GetFocus() == this) dc.DrawFocusRect(&text);
        return 0;
    }
};

// The icon item: paints the box's icon at its top-left corner over the band's background.
class XmbIconStatic : public pal::CStatic {
public:
    // Both handles are borrowed from the template, which outlives the dialog. This class must not
    // destroy them. OnInitDialog sets them before the window is created, so the first paint
    // already has them.
    pal::HICON icon = nullptr;
    pal::HBRUSH background = nullptr;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message != pal::WM_PAINT) return pal::CStatic::WindowProc(message, wParam, lParam);
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        // With a back colour in use, the icon's window has to show the same brush as the band
        // behind it, or it would stand out as a grey square.
        if (background != nullptr)
            dc.FillRect(&rc, background);
        else
            dc.FillSolidRect(&rc, pal::GetSysColor(pal::COLOR_3DFACE));
        if (icon != nullptr) dc.DrawIcon(0, 0, icon);
        return 0;
    }
};

// The mnemonic of a caption ("Yes(&Y)" -> 'y'), 0 without one.
char XmbMnemonic(const std::string& caption) {
    // Stopping one short of the end keeps caption[i + 1] in range and ignores a lone '&' at the
    // end. A doubled '&' is a literal one and is skipped as a pair, so "A && &B" yields 'b'.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(caption[i + 1]);
        // A byte from 0x80 up is part of a multi-byte character, not a key, and counts as no
        // mnemonic.
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : 0;
    }
    return 0;
}

}  // namespace

void SetMessageBoxTickForTesting(pal::UINT ms) {
    // Zero restores the normal second. The value is read when a box starts its timers, so a box
    // already open keeps its old pace.
    g_xmbTickMs = ms == 0 ? 1000 : ms;
}

// --- the box's window ------------------------------------------------------------------------

class XMessageBoxDialog : public pal::CDialog {
public:
    // The dialog has no resource template: Display fills m_template and OnInitDialog makes the
    // controls from the items. The template object is held by reference and also receives the
    // result, so it must outlive the dialog.
    XMessageBoxDialog(CXDialogTemplate& t, pal::CWnd* owner) : pal::CDialog(0u, owner), t_(t) {}
    ~XMessageBoxDialog() override = default;

    pal::BOOL OnInitDialog() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    bool quit_seen = false;

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnTimer(pal::UINT_PTR id) override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnClose() override;

private:
    void StopCountDown();
    void End(int result);
    void EnableButtons(bool enable);
    pal::DWORD CheckBit() const;
    void OpenHelp() const;

    CXDialogTemplate& t_;
    // Owns the control objects made in OnInitDialog, so they live as long as the dialog object.
    // The item records they were made from stay with the template.
    std::vector<std::unique_ptr<pal::CWnd>> controls_;
    // While true, both SC_CLOSE and WM_CLOSE are swallowed. It is set for the disable time and for
    // boxes where closing has no answer to give.
    bool close_greyed_ = false;
    // True from OnInitDialog until the count-down is stopped or runs out. It is never set again,
    // and a tick that arrives late finds it false and does nothing.
    bool counting_ = false;
    // True while the buttons are still held disabled. OnCommand reads it to hold back Escape as
    // well.
    bool disabling_ = false;
    int count_left_ = 0;
    int disable_left_ = 0;
    // Set at the first count-down tick, when the default button's caption is replaced. Before that
    // there is nothing to restore.
    bool caption_saved_ = false;
};

pal::BOOL XMessageBoxDialog::OnInitDialog() {
    pal::CFont* font = t_.message_font_.GetSafeHandle() != nullptr ? &t_.message_font_ : nullptr;
    for (const auto& item : t_.items_) {
        pal::RECT rc{item->x, item->y, item->x + item->cx, item->y + item->cy};
        // Items are stored in dialog units. This turns them back into pixels for the font the
        // dialog uses, undoing the division in CXDialogItem::Init.
        MapDialogRect(&rc);
        std::unique_ptr<pal::CWnd> control;
        if (item->class_atom == 0x80) {
            // The low bits of the style that Init gave the item tell a check box from a push
            // button. Both are kept as CButton, so the calls below serve either one.
            auto button = (item->style & pal::BS_TYPEMASK) == pal::BS_AUTOCHECKBOX
                              ? std::make_unique<XmbCheckBox>()
                              : std::make_unique<pal::CButton>();
            button->Create(item->text.c_str(), item->style, rc, this, item->id);
            if (item->id == static_cast<pal::UINT>(IDXMBCHECKBOX)) button->SetCheck(pal::BST_UNCHECKED);
            control = std::move(button);
        } else if (item->id == kXmbIconId) {
            auto icon = std::make_unique<XmbIconStatic>();
            icon->icon = t_.icon_;
            icon->background = static_cast<pal::HBRUSH>(t_.back_brush_.GetSafeHandle());
            icon->Create("", item->style, rc, this, item->id);
            control = std::move(icon);
        } else {
            auto text = std::make_unique<pal::CStatic>();
            text->Create(item->text.c_str(), item->style, rc, this, item->id);
            control = std::move(text);
        }
        // The second argument leaves out a redraw, as the box is still being set up. The icon item
        // shows no text and needs no font.
        if (font != nullptr && item->id != kXmbIconId) control->SetFont(font, pal::FALSE);
        controls_.push_back(std::move(control));
    }
    // This must come after the loop above, because EnableButtons walks the child windows that
    // already exist.
    if (t_.disable_ > 0) {
        EnableButtons(false);
        close_greyed_ = true;
    }
    if (pal::CWnd* def = GetDlgItem(static_cast<int>(t_.default_id_))) def->SetFocus();
    // With none of these flags OnCommand has no answer for a cancel, so Close is greyed from the
    // start rather than offered without effect.
    if ((t_.set_flags_ & (CXDialogTemplate::kSetHasCancel | CXDialogTemplate::kSetIsConfirm |
                          CXDialogTemplate::kEscCancels)) == 0)
        close_greyed_ = true;
    // A system-modal template (its dialog bit 2) makes a topmost box, as MB_TOPMOST does.
    if ((t_.box_style_ & pal::MB_TOPMOST) || (t_.style_ & kXmbDsSysModal))
        SetWindowPos(pal::wndTopMost, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    if (t_.box_style_ & pal::MB_SETFOREGROUND) SetForegroundWindow();
    // Position 0, 0 means that the caller gave none. The box is then centred over its owner if
    // there is one: for an owner from 100 to 500 and a box 200 wide, the left edge is (600 - 200)
    // / 2 = 200.
    if (t_.pos_x_ == 0 && t_.pos_y_ == 0) {
        pal::CWnd* parent = m_pParentWnd;
        if (parent != nullptr && parent->IsWindow()) {
            pal::RECT owner_rc, rc;
            parent->GetWindowRect(&owner_rc);
            GetWindowRect(&rc);
            const int w = rc.right - rc.left, h = rc.bottom - rc.top;
            MoveWindow((owner_rc.left + owner_rc.right - w) / 2, (owner_rc.top + owner_rc.bottom - h) / 2, w,
                       h, pal::FALSE);
        } else {
            CenterWindow();
        }
    } else {
        pal::RECT rc;
        GetWindowRect(&rc);
        // A given position is the top-left corner of the whole window. The size the dialog already
        // has is kept.
        MoveWindow(t_.pos_x_, t_.pos_y_, rc.right - rc.left, rc.bottom - rc.top, pal::FALSE);
    }
    if (t_.timeout_ > 0) {
        count_left_ = t_.timeout_;
        counting_ = true;
        // The first tick comes one interval after the box opens, so until then the default button
        // shows its plain caption.
        SetTimer(kXmbTimerCountDown, g_xmbTickMs);
    }
    if (t_.disable_ > 0) {
        disable_left_ = t_.disable_;
        disabling_ = true;
        SetTimer(kXmbTimerDisable, g_xmbTickMs);
    }
    SetForegroundWindow();
    // False tells the dialog code that the focus has been set here. True would let it move the
    // focus to the first control instead of the default button.
    return pal::FALSE;
}

void XMessageBoxDialog::EnableButtons(bool enable) {
    // Works on child buttons with ids 1 to 26. Statics, and buttons with other ids, keep their
    // state, so a new answer id outside that range would not be held by the disable time.
    for (pal::CWnd* child : ChildWindows()) {
        const int id = child->GetDlgCtrlID();
        if (id >= 1 && id <= 26 && child->GetClassName() == "Button")
            child->EnableWindow(enable ? pal::TRUE : pal::FALSE);
    }
}

// Gives the bit to add to an answer when the check box is ticked, or 0. The constructor sets at
// most one of these flags, and shifting it by 24 keeps it clear of the button id in the low bits:
// a flag of 1 would become 0x01000000.
pal::DWORD XMessageBoxDialog::CheckBit() const {
    const pal::DWORD present =
        t_.set_flags_ & (CXDialogTemplate::kHasCheckNoAskToday | CXDialogTemplate::kHasCheckNoNotify |
                         CXDialogTemplate::kHasCheckNoShow);
    if (present == 0) return 0;
    auto* check = dynamic_cast<pal::CButton*>(GetDlgItem(IDXMBCHECKBOX));
    return check != nullptr && check->GetCheck() == pal::BST_CHECKED ? present << 24 : 0;
}

void XMessageBoxDialog::StopCountDown() {
    // Calling this again is harmless. The caption is put back only if a tick has already changed
    // it.
    if (!counting_) return;
    counting_ = false;
    KillTimer(kXmbTimerCountDown);
    if (caption_saved_) {
        if (pal::CWnd* def = GetDlgItem(static_cast<int>(t_.default_id_)))
            def->SetWindowText(t_.saved_default_caption_);
    }
}

void XMessageBoxDialog::End(int result) {
    // Display returns this field, not the value DoModal gives, so the result must be stored before
    // the dialog is ended.
    t_.result_ = result;
    t_.ended_ = true;
    KillTimer(kXmbTimerDisable);
    EndDialog(result);
}

// Sees the messages for the box and its controls before they are dispatched. Clicks here only stop
// the count-down and go on to their target. Ctrl+C and matching mnemonics are consumed by
// returning true.
pal::BOOL XMessageBoxDialog::PreTranslateMessage(pal::MSG* msg) {
    switch (msg->message) {
        case pal::WM_LBUTTONDOWN:
        case pal::WM_NCLBUTTONDOWN:
            // A click anywhere in the box stops the count-down.
            StopCountDown();
            break;
        case pal::WM_KEYDOWN:
            if (pal::GetKeyState(pal::VK_CONTROL) < 0) {
                // The key message carries the virtual key, which for a letter is its capital
                // whatever the Shift state. The message is consumed even if the clipboard could
                // not be opened.
                if (msg->wParam == static_cast<pal::WPARAM>('C')) {
                    const std::string copy = MessageBoxClipboardText(m_hWnd);
                    if (pal::OpenClipboard(m_hWnd)) {
                        pal::EmptyClipboard();
                        // The extra byte is the terminating zero that CF_TEXT needs. GHND
                        // zero-fills the block, so copying the text alone is enough.
                        if (pal::HGLOBAL block = pal::GlobalAlloc(pal::GHND, copy.size() + 1)) {
                            if (void* p = pal::GlobalLock(block)) {
                                std::memcpy(p, copy.data(), copy.size());
                                pal::GlobalUnlock(block);
                                // After a successful SetClipboardData the clipboard owns the
                                // block, so it may be freed only when the call fails.
                                if (pal::SetClipboardData(pal::CF_TEXT, block) == nullptr)
                                    pal::GlobalFree(block);
                            } else {
                                pal::GlobalFree(block);
                            }
                        }
                        pal::CloseClipboard();
                    }
                    return pal::TRUE;
                }
                break;
            }
            break;
        case pal::WM_CHAR:
        case pal::WM_SYSCHAR: {
            // A button's mnemonic presses it, as in every dialog.
            const unsigned char c = static_cast<unsigned char>(msg->wParam);
            // Letters and digits alone can be mnemonics. Ctrl combinations arrive as control
            // characters and fail this test. WM_SYSCHAR brings the same key pressed with Alt.
            if (c < 0x80 && std::isalnum(c)) {
                const char key = static_cast<char>(std::tolower(c));
                for (pal::CWnd* child : ChildWindows()) {
                    // Skipping disabled buttons keeps the disable time in force for the keyboard
                    // too. The search stops at the first enabled button with a matching mnemonic.
                    if (child->GetClassName() != "Button" || !child->IsWindowEnabled()) continue;
                    if (XmbMnemonic(child->GetWindowText()) != key) continue;
                    if (auto* button = dynamic_cast<pal::CButton*>(child)) {
                        button->SetFocus();
                        // The click takes the button's normal route and reaches OnCommand as if
                        // the mouse had been used. On the check box it toggles the mark.
                        button->SendMessage(pal::BM_CLICK);
                    }
                    return pal::TRUE;
                }
            }
            break;
        }
        default:
            break;
    }
    return pal::CDialog::PreTranslateMessage(msg);
}

// All answers pass through here: button clicks, Escape, and the message that OnTimer sends on a
// time-out. Any of them stops the count-down first, so pressing help or ticking the check box also
// ends it.
pal::BOOL XMessageBoxDialog::OnCommand(pal::WPARAM wParam, pal::LPARAM /*lParam*/) {
    const pal::DWORD v = static_cast<pal::DWORD>(wParam);
    StopCountDown();
    // A timed-out answer does not enter this branch even if the default is Cancel, because its top
    // bit makes the value differ from IDCANCEL. It goes to the default case below and ends the
    // box.
    if (v == static_cast<pal::DWORD>(pal::IDCANCEL)) {
        // Escape (and the platform's other cancel roads) end the box no sooner than its buttons
        // and its Close may: the disable time holds every way out.
        if (disabling_) return pal::TRUE;
        // Escape means Cancel where the set has that button, and OK in a box with the plain OK
        // set. These two answers come without the check bit. With none of the three flags the key
        // is swallowed and the box stays open.
        if (t_.set_flags_ & CXDialogTemplate::kSetHasCancel)
            End(pal::IDCANCEL);
        else if (t_.set_flags_ & CXDialogTemplate::kSetIsConfirm)
            End(pal::IDOK);
        else if (t_.set_flags_ & CXDialogTemplate::kEscCancels)
            End(static_cast<int>(pal::IDCANCEL | CheckBit()));
        return pal::TRUE;
    }
    switch (v) {
        case 8:
        case static_cast<pal::DWORD>(IDXMBCHECKBOX):
            return pal::TRUE;
        case static_cast<pal::DWORD>(IDXMBHELP):
            OpenHelp();
            return pal::TRUE;
        case static_cast<pal::DWORD>(IDXMBREPORT):
            // The callback gets a pointer into the template's own message text, so it must copy
            // what it wants to keep after the box is gone. The box stays open afterwards.
            if (t_.report_ != nullptr) t_.report_(t_.message_.c_str(), t_.report_data_);
            return pal::TRUE;
        default:
            // The answer is the button id with the check bit added, and the time-out bit passes
            // through unchanged. A caller has to mask off the high bits before comparing ids.
            End(static_cast<int>(v | CheckBit()));
            return pal::TRUE;
    }
}

void XMessageBoxDialog::OpenHelp() const {
    // The program's help page beside it: "<program>.html", the context number as its anchor.
    std::string path = pal::ProgramFilePath();
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // The dot counts only if it lies in the file name: "/opt/app.d/tool" keeps its directory
    // intact and becomes "/opt/app.d/tool.html", while "/opt/app.d/tool.bin" gives the same page.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    path += ".html";
    const auto found = pal::FindFileNoCase(path);
    if (!found) {
        ZLOG_WARN(ZELLOG_TAG_XMB, "no help page %s", path.c_str());
        return;
    }
    // The path that was found is used, not the one that was built, since the two may differ in
    // letter case.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(*found));
    if (t_.help_id_ != 0) url.setFragment(QString::number(t_.help_id_));
    if (!QDesktopServices::openUrl(url))
        ZLOG_WARN(ZELLOG_TAG_XMB, "no handler for the help page %s", found->c_str());
}

void XMessageBoxDialog::OnTimer(pal::UINT_PTR id) {
    if (id == kXmbTimerCountDown) {
        if (!counting_) return;
        pal::CWnd* def = GetDlgItem(static_cast<int>(t_.default_id_));
        // A tick shows the current number and then lowers it. With a time-out of 3 the ticks show
        // 3, 2 and 1, and the fourth one answers, so the box stays for one interval more than the
        // number given.
        if (count_left_ < 1) {
            // The state is cleared before the command is sent, because that command ends the box.
            // StopCountDown in OnCommand then finds nothing left to do.
            counting_ = false;
            KillTimer(kXmbTimerCountDown);
            if (caption_saved_ && def != nullptr) def->SetWindowText(t_.saved_default_caption_);
            SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(t_.default_id_ | kXmbTimedOutBit), 0);
            return;
        }
        if (def != nullptr) {
            if (!caption_saved_) {
                // The original caption is saved once, before the first change, and later ticks
                // build on this copy. Otherwise the numbers would pile up as "OK = 3 = 2". The cut
                // at 99 bytes keeps the result within the 160-byte buffer below.
                t_.saved_default_caption_ = def->GetWindowText().substr(0, 99);
                caption_saved_ = true;
            }
            char text[160];
            std::snprintf(text, sizeof text, "%s = %d", t_.saved_default_caption_.c_str(), count_left_);
            def->SetWindowText(text);
        }
        --count_left_;
        return;
    }
    if (id == kXmbTimerDisable) {
        if (!disabling_) return;
        // Lowered first and tested afterwards, so a disable time of 2 ends on the second tick.
        if (disable_left_ > 0) --disable_left_;
        if (disable_left_ > 0) return;
        disabling_ = false;
        KillTimer(kXmbTimerDisable);
        EnableButtons(true);
        if (t_.set_flags_ & (CXDialogTemplate::kSetHasCancel | CXDialogTemplate::kSetIsConfirm))
            close_greyed_ = false;
        SetWindowText(t_.caption_);
        RedrawWindow();
        return;
    }
    pal::CDialog::OnTimer(id);
}

pal::BOOL XMessageBoxDialog::OnEraseBkgnd(pal::CDC* dc) {
    // Without a brush there is no coloured band and the dialog's normal background is enough.
    if (t_.back_brush_.GetSafeHandle() == nullptr) return pal::CDialog::OnEraseBkgnd(dc);
    pal::RECT rc;
    GetClientRect(&rc);
    // The whole client area gets the button face first. The brush then covers the part from the
    // top down to the bottom of the text block, which leaves the button row grey. text_rect_ is in
    // pixels, as is the client rectangle.
    dc->FillSolidRect(&rc, pal::GetSysColor(pal::COLOR_BTNFACE));
    rc.bottom = t_.text_rect_.bottom;
    dc->FillRect(&rc, static_cast<pal::HBRUSH>(t_.back_brush_.GetSafeHandle()));
    return pal::TRUE;
}

void XMessageBoxDialog::OnClose() {
    // The window menu's Close item is greyed while nothing may close the box.
    if (close_greyed_) return;
    pal::CDialog::OnClose();
}

pal::LRESULT XMessageBoxDialog::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The colours are set here for all statics of a box with a back brush. The brush itself is
    // returned just for the message item, and the others get what the base class answers.
    if (message == pal::WM_CTLCOLORSTATIC && t_.back_brush_.GetSafeHandle() != nullptr) {
        if (pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam))) {
            dc->SetBkColor(t_.back_color_ != pal::CLR_INVALID ? t_.back_color_
                                                              : pal::GetSysColor(pal::COLOR_WINDOW));
            dc->SetTextColor(t_.text_color_ != pal::CLR_INVALID ? t_.text_color_
                                                                : pal::GetSysColor(pal::COLOR_WINDOWTEXT));
        }
        const pal::CWnd* item = pal::CWnd::FromHandle(static_cast<pal::HWND>(lParam));
        if (item != nullptr && item->GetDlgCtrlID() == static_cast<int>(kXmbMessageId))
            return reinterpret_cast<pal::LRESULT>(t_.back_brush_.GetSafeHandle());
        return pal::CDialog::WindowProc(message, wParam, lParam);
    }
    // The low four bits of a system command are reserved for the system and must be masked before
    // comparing. Stopping the command here keeps it from turning into a WM_CLOSE. OnClose makes
    // the same test for a WM_CLOSE that arrives by itself.
    if (message == pal::WM_SYSCOMMAND && (wParam & 0xFFF0) == pal::SC_CLOSE && close_greyed_) return 0;
    return pal::CDialog::WindowProc(message, wParam, lParam);
}

// --- the template ------------------------------------------------------------------------------

CXDialogItem::~CXDialogItem() = default;

// Turns a pixel rectangle into dialog units, a quarter of the base width across and an eighth of
// the base height down: with bx 8, 16 pixels become 8 units. Rounding means that the pixels mapped
// back later can differ slightly from those laid out.
void CXDialogItem::Init(int bx, int by, Kind kind, pal::UINT item_id, const pal::RECT& pixels,
                        std::string_view item_text) {
    x = static_cast<short>(XmbMulDiv(pixels.left, 4, bx));
    y = static_cast<short>(XmbMulDiv(pixels.top, 8, by));
    cx = static_cast<short>(XmbMulDiv(pixels.right - pixels.left, 4, bx));
    cy = static_cast<short>(XmbMulDiv(pixels.bottom - pixels.top, 8, by));
    id = item_id;
    // The kind fixes the style and the class atom. OnInitDialog picks the control class from
    // these, so a new kind needs a matching branch there.
    switch (kind) {
        case kButton:
            style = 0x50010000;
            class_atom = 0x80;
            break;
        case kDefButton:
            style = 0x50010001;
            class_atom = 0x80;
            break;
        case kCheckBox:
            style = 0x50010003;
            class_atom = 0x80;
            break;
        case kStatic:
            style = 0x50000000;
            class_atom = 0x82;
            break;
    }
    text.assign(item_text);
}

// The module that string numbers refer to: the one named in the record, else the program's own.
pal::HINSTANCE CXDialogTemplate::StringModule() const {
    return string_inst_ != nullptr ? string_inst_ : XmbProgramModule();
}

std::string CXDialogTemplate::LoadText(const char* text_or_id) const {
    // Takes either a resource number or a real string and returns its own copy, so the caller's
    // text need not outlive the constructor. A number without a string gives an empty text. Both
    // roads are cut at the same length.
    if (XmbIsResourceNumber(text_or_id)) {
        const auto id = static_cast<pal::UINT>(reinterpret_cast<std::uintptr_t>(text_or_id));
        const auto text = pal::Resources::LoadString(pal::Resources::ModuleName(StringModule()), id);
        return text ? text->substr(0, kXmbTextMax) : std::string();
    }
    return std::string(text_or_id, strnlen(text_or_id, kXmbTextMax));
}

void CXDialogTemplate::LoadIcon(const XMSGBOXPARAMS& params) {
    const pal::HINSTANCE module = icon_inst_ != nullptr ? icon_inst_ : XmbProgramModule();
    const std::string name = XmbRecordText(params.szIconName);
    // The record's icon number wins over its icon name. The style's icon is tried last, and it
    // also steps in when the caller's own icon could not be loaded.
    if ((params.nIconId & 0xFFFF) != 0)
        icon_ = pal::LoadIcon(module, params.nIconId & 0xFFFF);
    else if (!name.empty())
        icon_ = static_cast<pal::HICON>(
            pal::LoadImage(module, name.c_str(), pal::IMAGE_ICON, 0, 0, pal::LR_DEFAULTSIZE));
    if (icon_ == nullptr && (box_style_ & pal::MB_ICONMASK) != 0)
        icon_ = XmbSystemIcon(box_style_ & pal::MB_ICONMASK);
    // Marks the icon for the destructor, which destroys it.
    own_icon_ = icon_ != nullptr;
}

// Width in pixels of a button for this caption. The caller must have selected the message font
// into the DC, and bx_, flags_ and timeout_ must already be set.
int CXDialogTemplate::CaptionWidth(pal::CDC& dc, const std::string& caption) const {
    // The least width is 38 units, or 44 with wide margins: with bx_ 8 that is 44 * 8 / 4 = 88
    // pixels. Longer captions get 20 pixels of padding around the text.
    const int min_width = XmbMulDiv(38 + ((flags_ & XMBF_WIDEMARGIN) ? 6 : 0), bx_, 4);
    int width = std::max(static_cast<int>(dc.GetTextExtent(caption).cx) + 20, min_width);
    // Leaves room for the " = 9" that the count-down adds to the default button. All buttons get
    // it, so they stay even.
    if (timeout_ != 0) width += XmbMulDiv(13, bx_, 4);
    return width;
}

void CXDialogTemplate::AddItem(CXDialogItem::Kind kind, pal::UINT id, const pal::RECT& pixels,
                               std::string_view text) {
    // Items beyond the limit are dropped without notice, so the order in which they are added
    // decides which ones survive.
    if (static_cast<int>(items_.size()) >= kMaxItems) return;
    auto item = std::make_unique<CXDialogItem>();
    item->Init(bx_, by_, kind, id, pixels, text);
    items_.push_back(std::move(item));
}

int CXDialogTemplate::AddStandardButton(pal::UINT id, int row, const std::string* own, int x, int y) {
    // The n-th button added is the default one (the first when there are fewer).
    const int n = static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                                 [](const auto& item) { return item->class_atom == 0x80; })) +
                  1;
    const bool is_default = n == default_index_;
    // The dialog finds the default button by this id for the focus, the count-down caption and the
    // timed-out answer.
    if (is_default) default_id_ = id;
    const std::string& caption = own != nullptr ? *own : captions_[static_cast<std::size_t>(row)];
    int width = 0;
    // The caller's own captions have row -1 and no measured width in the table, so they are
    // measured here with the same font and the same rule as the rest.
    if (own != nullptr) {
        QImage image(8, 8, QImage::Format_RGB32);
        pal::CDC dc;
        dc.AttachImage(&image);
        pal::CFont* old =
            message_font_.GetSafeHandle() != nullptr ? dc.SelectObject(&message_font_) : nullptr;
        width = CaptionWidth(dc, caption);
        if (old != nullptr) dc.SelectObject(old);
        dc.DeleteDC();
    } else {
        width = caption_widths_[static_cast<std::size_t>(row)];
    }
    const int height = XmbMulDiv(12 + ((flags_ & XMBF_WIDEMARGIN) ? 1 : 0), by_, 8);
    AddItem(is_default ? CXDialogItem::kDefButton : CXDialogItem::kButton, id,
            pal::RECT{x, y, x + width, y + height}, caption);
    // The step to the next button: this one's width and a gap of 6 pixels.
    return width + 6;
}

// Lays out the box in pixels. Each step needs the ones before it: base units, texts, captions,
// widths, text block, icon, buttons and check box, then the client size. AddItem turns each
// rectangle into dialog units as it is stored.
CXDialogTemplate::CXDialogTemplate(pal::HWND owner, const char* text, const char* caption, pal::UINT style,
                                   const XMSGBOXPARAMS& params)
    : owner_(owner),
      string_inst_(params.hStringInst),
      icon_inst_(params.hIconInst),
      report_(params.pfnReport),
      report_data_(params.dwReportData),
      help_id_(params.nHelpId),
      box_style_(style),
      flags_(params.dwFlags),
      timeout_(params.nTimeoutSecs),
      disable_(params.nDisableSecs),
      pos_x_(params.nPosX),
      pos_y_(params.nPosY),
      text_color_(params.crTextColor),
      back_color_(params.crBackColor) {
    const pal::SIZE base = pal::GetDialogBaseUnits(nullptr);
    // Both units are divisors in CXDialogItem::Init and in the final size, so they are kept at 1
    // or more.
    bx_ = std::max(1, static_cast<int>(base.cx));
    by_ = std::max(1, static_cast<int>(base.cy));
    // XMessageBox sets this flag on each record it passes on, so its boxes take the wide branches
    // below.
    const bool wide = (flags_ & XMBF_WIDEMARGIN) != 0;
    const bool right_aligned = wide || (flags_ & XMBF_RIGHTJUSTIFY) != 0;
    // The wide look needs a light band behind the text. If the caller gave no back colour the
    // window colour is used, which also means that a brush will exist.
    if (wide && back_color_ == pal::CLR_INVALID) back_color_ = pal::GetSysColor(pal::COLOR_WINDOW);
    if (back_color_ != pal::CLR_INVALID) back_brush_.CreateSolidBrush(back_color_);

    // Sizes.
    const int button_height = XmbMulDiv(12 + (wide ? 1 : 0), by_, 8);
    const int check_height = XmbMulDiv(10, by_, 8);

    // The default button's position in the row.
    const pal::UINT def = (style & pal::MB_DEFMASK) >> 8;
    // The style counts from 0 and the row from 1: the bits for the second button give def 1 and
    // index 2. Values above 5 fall back to the first button.
    default_index_ = def <= 5 ? static_cast<int>(def) + 1 : 1;

    // Texts.
    message_ = LoadText(text);
    caption_ = LoadText(caption);
    if (params.nButtonsId != 0) {
        if (const auto own =
                pal::Resources::LoadString(pal::Resources::ModuleName(StringModule()), params.nButtonsId))
            own_buttons_ = own->substr(0, 259);
    }
    // The record's text is used when there is no resource number, or when the number led to no
    // string or an empty one.
    if (own_buttons_.empty()) own_buttons_ = XmbRecordText(params.szButtons);
    std::string report_caption;
    if (params.nReportCaptionId != 0) {
        if (const auto rc = pal::Resources::LoadString(pal::Resources::ModuleName(StringModule()),
                                                       params.nReportCaptionId))
            report_caption = rc->substr(0, 99);
    }
    if (report_caption.empty()) report_caption = XmbRecordText(params.szReportCaption, 99);

    // Captions: the library's, then the caller's or the string resources'.
    const auto& table = MessageBoxCaptions();
    // Rows of the table, of captions_ and of the record's szCaptions are matched by position. The
    // kRow constants index the same order, so all of them must change together.
    for (std::size_t row = 0; row < captions_.size(); ++row)
        captions_[row] = table[row].caption;
    const bool report_set = !report_caption.empty();
    if (report_set) captions_[kRowReport] = report_caption;
    if (params.bOwnCaptions) {
        for (std::size_t row = 0; row < captions_.size(); ++row) {
            // An empty entry keeps the caption set before it, so the caller can replace just some
            // of them. A filled report entry here wins over the report caption set above.
            std::string own = XmbRecordText(params.szCaptions[row]);
            if (!own.empty()) captions_[row] = std::move(own);
        }
    } else if ((style & XMB_NORESOURCE) == 0) {
        const std::string module = pal::Resources::ModuleName(StringModule());
        for (std::size_t row = 0; row < captions_.size(); ++row) {
            // A report caption given by the caller must not be overwritten by the general string
            // resource.
            if (row == kRowReport && report_set) continue;
            if (auto loaded = pal::Resources::LoadString(module, table[row].id))
                captions_[row] = std::move(*loaded);
        }
    }
    for (auto& c : captions_)
        c = c.substr(0, 99);

    // Measures with the message font.
    XmbMakeMessageFont(message_font_);
    // The small image is never shown. It only gives the DC something to measure on, and its size
    // has no effect on the result.
    QImage image(8, 8, QImage::Format_RGB32);
    pal::CDC dc;
    dc.AttachImage(&image);
    pal::CFont* old_font =
        message_font_.GetSafeHandle() != nullptr ? dc.SelectObject(&message_font_) : nullptr;
    for (std::size_t row = 0; row < captions_.size(); ++row)
        caption_widths_[row] = CaptionWidth(dc, captions_[row]);

    // The text block.
    const int screen_width = pal::GetSystemMetrics(pal::SM_CXSCREEN);
    // On a screen 1920 pixels wide this gives 1920 / 2 - 10 = 950 for the wide look, or 640 with
    // the narrow flag. An icon 32 pixels wide then takes 48 away, which leaves 902.
    int max_width = wide ? screen_width / 2 - 10 : screen_width / 2 + 80;
    if (flags_ & XMBF_NARROW) max_width = screen_width / 3;
    if (style & pal::MB_ICONMASK) max_width -= 16 + pal::GetSystemMetrics(pal::SM_CXICON);
    max_width = std::max(max_width, 40);
    pal::RECT measured{0, 0, max_width, max_width};
    // Draws nothing: DT_CALCRECT shrinks the rectangle to the wrapped text. DT_NOPREFIX keeps '&'
    // as a plain character in messages.
    dc.DrawText(message_, &measured,
                pal::DT_CALCRECT | pal::DT_WORDBREAK | pal::DT_EXPANDTABS | pal::DT_NOPREFIX);
    pal::TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    if (old_font != nullptr) dc.SelectObject(old_font);
    dc.DeleteDC();
    const int text_w = measured.right - measured.left, text_h = measured.bottom - measured.top;
    // Adds margins to the measured text. With wide margins a text of 200 by 16 gives the rectangle
    // 16, 32, 228, 77, so the item is 12 pixels wider and 29 higher than its text.
    text_rect_ = pal::RECT{16, wide ? 32 : 16, text_w + 28, text_h + 29 + (wide ? 32 : 0)};
    pal::RECT client{0, 0, text_rect_.right + (wide ? 16 : 0), text_rect_.bottom - text_rect_.top + 16};
    client.bottom = std::max<pal::LONG>(client.bottom, 70);

    // The icon.
    LoadIcon(params);
    int icon_bottom = 0;
    if (icon_ != nullptr) {
        const int p = wide ? 24 : 8;
        const int cxicon = pal::GetSystemMetrics(pal::SM_CXICON),
                  cyicon = pal::GetSystemMetrics(pal::SM_CYICON);
        // Moves the text right to make room for the icon. With a 32-pixel icon and the wide margin
        // of 24, a left edge of 16 becomes 72. The client width has to be taken again from the new
        // right edge.
        text_rect_.left += p + cxicon;
        text_rect_.right += p + cxicon;
        client.right = text_rect_.right + (wide ? 24 : 8);
        const pal::RECT icon_rc{p, p, p + 2 + cxicon, p + 2 + cyicon};
        AddItem(CXDialogItem::kStatic, kXmbIconId, icon_rc, "");
        icon_bottom = icon_rc.bottom;
        // A text of several lines starts level with the top of the icon. A single line keeps its
        // lower place, nearer the icon's middle. The height stays the same either way.
        if (wide && text_h > tm.tmHeight) {
            const int height = text_rect_.bottom - text_rect_.top;
            text_rect_.top = p;
            text_rect_.bottom = p + height;
        }
    }
    AddItem(CXDialogItem::kStatic, next_static_id_++, text_rect_, message_);

    // The buttons: the caller's own, else the style's set; then help and report.
    struct PlannedButton {
        pal::UINT id;
        int row;
        std::string own;
    };
    std::vector<PlannedButton> buttons;
    if (!own_buttons_.empty()) {
        std::size_t start = 0;
        pal::UINT id = IDCUSTOM1;
        // A separator at the very end closes the last caption: no empty button follows it.
        while (start < own_buttons_.size() && id <= static_cast<pal::UINT>(IDCUSTOM4)) {
            // Without a further newline the end is the end of the string, and the step past it
            // stops the loop. "Save\r\nDrop\n" gives the two captions "Save" and "Drop". Captions
            // beyond IDCUSTOM4 are ignored.
            const std::size_t end = std::min(own_buttons_.find('\n', start), own_buttons_.size());
            std::string one = own_buttons_.substr(start, end - start);
            if (!one.empty() && one.back() == '\r') one.pop_back();
            buttons.push_back({id++, -1, one.substr(0, 99)});
            start = end + 1;
        }
    } else {
        const bool yes_all = (style & XMB_YESTOALL) != 0, no_all = (style & XMB_NOTOALL) != 0;
        switch (style & pal::MB_TYPEMASK) {
            case 0:
                buttons = {{pal::IDOK, kRowConfirm, {}}};
                // This flag lets Escape and Close answer OK in a box that has no Cancel button.
                set_flags_ |= kSetIsConfirm;
                break;
            case 1:
                buttons = {{pal::IDOK, kRowConfirm, {}}, {pal::IDCANCEL, kRowCancel, {}}};
                set_flags_ |= kSetHasCancel;
                break;
            // This set gets no cancel flag, so Escape does nothing and Close stays greyed unless
            // the style asks for Escape to cancel.
            case 2:
                buttons = {{pal::IDABORT, kRowAbort, {}},
                           {pal::IDRETRY, kRowRetry, {}},
                           {pal::IDIGNORE, kRowIgnore, {}}};
                break;
            case 3:
            case 4:
                buttons.push_back({pal::IDYES, kRowYes, {}});
                if (yes_all) buttons.push_back({IDYESTOALL, kRowYesToAll, {}});
                buttons.push_back({pal::IDNO, kRowNo, {}});
                if (no_all) buttons.push_back({IDNOTOALL, kRowNoToAll, {}});
                // Types 3 and 4 share the yes and no buttons. Type 3 alone adds Cancel, after the
                // optional "to all" buttons.
                if ((style & pal::MB_TYPEMASK) == 3) {
                    buttons.push_back({pal::IDCANCEL, kRowCancel, {}});
                    set_flags_ |= kSetHasCancel;
                }
                break;
            case 5:
                buttons = {{pal::IDRETRY, kRowRetry, {}}, {pal::IDCANCEL, kRowCancel, {}}};
                set_flags_ |= kSetHasCancel;
                break;
            case 6:
                buttons = {{pal::IDCANCEL, kRowCancel, {}}, {10, kRowTryAgain, {}}, {11, kRowContinue, {}}};
                set_flags_ |= kSetHasCancel;
                break;
            case 7:
                buttons = {{11, kRowContinue, {}}, {pal::IDABORT, kRowAbort, {}}};
                break;
            case 8:
                buttons = {{14, kRowSkip, {}}, {15, kRowSkipAll, {}}, {pal::IDCANCEL, kRowCancel, {}}};
                set_flags_ |= kSetHasCancel;
                break;
            case 9:
                buttons = {{pal::IDIGNORE, kRowIgnore, {}},
                           {16, kRowIgnoreAll, {}},
                           {pal::IDCANCEL, kRowCancel, {}}};
                set_flags_ |= kSetHasCancel;
                break;
            default:
                buttons = {{pal::IDOK, kRowConfirm, {}}};
                break;
        }
    }
    // Help and report come after the answers, so they do not shift the position that the style's
    // default bits refer to.
    if (style & MB_HELP) buttons.push_back({static_cast<pal::UINT>(IDXMBHELP), kRowHelp, {}});
    if (report_ != nullptr) buttons.push_back({static_cast<pal::UINT>(IDXMBREPORT), kRowReport, {}});
    if (style & XMB_ESCCANCELS) set_flags_ |= kEscCancels;
    // Has to come after the last button is planned and before any is added, or no button would
    // become the default.
    if (default_index_ > static_cast<int>(buttons.size())) default_index_ = 1;

    // The check box.
    int check_row = -1;
    // One check box at most: if several of these style bits are set, the first in this order wins.
    // CheckBit depends on a single flag being set here.
    if (style & XMB_NOASKTODAY) {
        check_row = kRowNoAskToday;
        set_flags_ |= kHasCheckNoAskToday;
    } else if (style & XMB_NONOTIFY) {
        check_row = kRowNoNotify;
        set_flags_ |= kHasCheckNoNotify;
    } else if (style & XMB_NOSHOW) {
        check_row = kRowNoShow;
        set_flags_ |= kHasCheckNoShow;
    }
    // A caption width of 100 and a check height of 20 give a window of 100 + 20 - 15 = 105 pixels.
    const int check_width =
        check_row >= 0 ? caption_widths_[static_cast<std::size_t>(check_row)] + check_height - 15 : 0;
    // The room the check box asks of the client: its caption and its box, wider than its window.
    const int check_room = check_row >= 0 ? check_width + 15 + 16 : 0;

    // The button row.
    std::vector<int> widths;
    int row_width = 0;
    {
        QImage measure_image(8, 8, QImage::Format_RGB32);
        pal::CDC mdc;
        mdc.AttachImage(&measure_image);
        pal::CFont* old =
            message_font_.GetSafeHandle() != nullptr ? mdc.SelectObject(&message_font_) : nullptr;
        for (const auto& b : buttons) {
            // Must follow the same rule as AddStandardButton, since the row is placed by this sum
            // but built from the widths used there.
            widths.push_back(b.row >= 0 ? caption_widths_[static_cast<std::size_t>(b.row)]
                                        : CaptionWidth(mdc, b.own));
            row_width += widths.back();
        }
        if (old != nullptr) mdc.SelectObject(old);
        mdc.DeleteDC();
    }
    // Gaps lie only between buttons: three of 88 pixels make 264 + 12 = 276.
    if (!widths.empty()) row_width += 6 * (static_cast<int>(widths.size()) - 1);
    pal::RECT row{};
    // The row starts below the lower of text and icon. For a text bottom of 77 and an icon bottom
    // of 58, with an icon present, that is 77 + 5 + 9 = 91.
    row.top = std::max<int>(text_rect_.bottom, icon_bottom) + 5 +
              ((icon_ != nullptr || back_brush_.GetSafeHandle()) ? 9 : 0);
    row.bottom = row.top + button_height;
    client.bottom = row.bottom + 12;
    client.right = std::max<pal::LONG>(client.right, row_width + 24);
    if (check_row >= 0) {
        client.right = std::max<pal::LONG>(client.right, check_room);
        // The check box sits left of the row: room for both.
        if (right_aligned)
            client.right = std::max<pal::LONG>(client.right, 11 + check_width + 12 + row_width + 8);
    }
    // The client width must have taken in the row and the check box by now, because the row is
    // placed from the right edge or from the middle. With 308 pixels and one button of 88, the
    // right-aligned row begins at 212.
    int x = right_aligned ? client.right - row_width - 8 : (client.right - row_width) / 2;
    row.left = x;
    for (const auto& b : buttons)
        x += AddStandardButton(b.id, b.row, b.row >= 0 ? nullptr : &b.own, x, row.top);
    // Computed from the row's width rather than from x, which has gone one gap past the last
    // button.
    row.right = row.left + row_width;

    if (check_row >= 0) {
        const pal::RECT check{11, row.top + 6, 11 + check_width, row.top + 6 + check_height};
        AddItem(CXDialogItem::kCheckBox, static_cast<pal::UINT>(IDXMBCHECKBOX), check,
                captions_[static_cast<std::size_t>(check_row)]);
        row.bottom = check.bottom;
        client.bottom = row.bottom + 10;
        client.right = std::max<pal::LONG>(client.right, std::max<int>(check.right + 8, check_room));
    }
    client.bottom = std::max<pal::LONG>(client.bottom, row.bottom + 16);
    client.right = std::max<pal::LONG>(client.right, row.right + 8);

    // The final size in dialog units, the form Display hands to the dialog: 308 by 133 pixels with
    // base units 8 and 16 become 154 by 67.
    cx_ = static_cast<short>(XmbMulDiv(client.right, 4, bx_));
    cy_ = static_cast<short>(XmbMulDiv(client.bottom, 8, by_));
    // The two halves go separate ways: Display passes the upper 16 bits on as window styles, while
    // OnInitDialog reads the system-modal bit from the lower ones.
    style_ = 0x90C80880 | ((style & pal::MB_SYSTEMMODAL) ? 2u : 0u);
}

CXDialogTemplate::~CXDialogTemplate() {
    // The dialog that borrowed this icon is local to Display, so it is gone by the time the
    // template is destroyed.
    if (own_icon_ && icon_ != nullptr) pal::DestroyIcon(icon_);
}

int CXDialogTemplate::Display() {
    // Widgets may be used only on the application's own thread. A call from another thread, or
    // without an application, gets -1 and shows nothing.
    if (QApplication::instance() == nullptr || QThread::currentThread() != QApplication::instance()->thread())
        return -1;
    XMessageBoxDialog box(*this, pal::CWnd::FromHandle(owner_));
    // The window styles of the template (its dialog bits are carried out by the box itself).
    box.m_template.style = style_ & 0xFFFF0000u;
    box.m_template.ex_style = pal::WS_EX_DLGMODALFRAME;
    // The size is in dialog units, and the flag below says so. Without the flag it would be taken
    // for pixels.
    box.m_template.rect = pal::RECT{0, 0, cx_, cy_};
    box.m_template.dialog_units = true;
    box.m_template.caption = caption_.substr(0, 1023);
    // The result stays -1 when the box cannot be made or a WM_QUIT ended it (DoModal posts the
    // WM_QUIT again for the caller's loop).
    box.DoModal();
    return result_;
}

// --- Ctrl+C ----------------------------------------------------------------------------------

std::string MessageBoxClipboardText(pal::HWND hwnd) {
    // Builds the text from the live window, not from the template, so it holds what is on screen,
    // including a running count such as "OK = 3". Title, message and buttons are set apart by
    // dashed lines.
    pal::CWnd* box = pal::CWnd::FromHandle(hwnd);
    if (box == nullptr) return {};
    const std::string dashes = std::string(27, '-') + "\r\n";
    std::string out = dashes;
    out += box->GetWindowText().substr(0, 999);
    out += "\r\n";
    out += dashes;
    if (pal::CWnd* text = box->GetDlgItem(static_cast<int>(kXmbMessageId)))
        out += text->GetWindowText().substr(0, 3999);
    out += "\r\n";
    out += dashes;
    for (pal::CWnd* child : box->ChildWindows()) {
        std::string cls = child->GetClassName();
        std::transform(cls.begin(), cls.end(), cls.begin(), [](unsigned char c) { return std::tolower(c); });
        // The check box has the button class too, so its caption is listed along with the others.
        if (cls != "button") continue;
        std::string caption = child->GetWindowText().substr(0, 198);
        // Removes all '&' characters, including doubled ones, so "Yes(&Y)" is copied as "Yes(Y)".
        caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
        out += caption + "   ";
    }
    out += "\r\n";
    out += dashes;
    if (out.size() > 8191) out.resize(8191);
    return out;
}

// --- the export --------------------------------------------------------------------------------

int XMessageBox(pal::HWND owner, const char* text, const char* caption, pal::UINT style,
                const XMSGBOXPARAMS* params) {
    // No C++ exception may leave this function: running out of memory returns 2, and anything else
    // thrown returns -1.
    try {
        if (owner == 0) {
            // The active window stands for its last active popup: here a popup that is active is
            // itself the active window, so the active window is its own last active popup.
            if (pal::CWnd* active = pal::CWnd::GetActiveWindow()) owner = active->m_hWnd;
        }
        // This road uses nothing of the record but its string module. Time-out, check box, own
        // buttons and position have no effect, and the answer is the platform box's own.
        if ((style & pal::MB_ICONHAND) && (style & pal::MB_SYSTEMMODAL)) {
            // The platform's plain box; a text given as a resource number is loaded first.
            std::string loaded_text, loaded_caption;
            // Returns a pointer into the string passed as out, so both strings are declared
            // outside the lambda and live until MessageBox returns. Null is passed through rather
            // than taken for resource number 0.
            auto resolve = [&](const char* value, std::string& out) -> const char* {
                if (value == nullptr || !XmbIsResourceNumber(value)) return value;
                pal::HINSTANCE module = params != nullptr && params->hStringInst != nullptr
                                            ? params->hStringInst
                                            : XmbProgramModule();
                const auto id = static_cast<pal::UINT>(reinterpret_cast<std::uintptr_t>(value));
                out = pal::Resources::LoadString(pal::Resources::ModuleName(module), id)
                          .value_or(std::string());
                return out.c_str();
            };
            const char* t = resolve(text, loaded_text);
            const char* c = resolve(caption, loaded_caption);
            return pal::MessageBox(owner, t != nullptr ? t : "", c, style);
        }
        // Null has to be replaced here, because LoadText would take it for resource number 0.
        if (caption == nullptr) caption = EXLC("Error");
        XMSGBOXPARAMS record;
        // Works on a copy, so the corrections below never reach the caller's record.
        if (params != nullptr) record = *params;
        // A time of 1000 or more counts as out of range and becomes 10, while 999 is still taken
        // as given.
        if (record.nTimeoutSecs >= 1000) record.nTimeoutSecs = 10;
        if (record.nDisableSecs >= 1000) record.nDisableSecs = 10;
        // The wide-margin look of the current desktops.
        record.dwFlags |= XMBF_WIDEMARGIN;
        // Tested before the template is built, because its constructor already asks the
        // application for the message font.
        if (QApplication::instance() == nullptr) return -1;
        CXDialogTemplate box(owner, text, caption, style, record);
        // The sound comes first because Display does not return until the box is closed.
        if ((style & XMB_NOSOUND) == 0) QApplication::beep();
        return box.Display();
    } catch (const std::bad_alloc&) {
        return 2;
    } catch (...) {
        return -1;
    }
}

}  // namespace zelcommondlg
