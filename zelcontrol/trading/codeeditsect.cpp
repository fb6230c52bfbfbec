// The code editor's input section: the code field and its buttons.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "../controls/keystate.h"
#include "../controls/skinbutton.h"
#include "pal/dc.h"
#include "pal/imm.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/codeedit.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

constexpr pal::DWORD kCodeEditStyle = 0x56010080u;
constexpr pal::DWORD kButtonStyle = 0x56000000u;

// A negative value means the high bit of the key state is set, which is how GetKeyState reports a
// key that is held down.
bool CtrlDown() {
    return pal::GetKeyState(pal::VK_CONTROL) < 0;
}

// Puts the input method of the window into alphanumeric mode, so that letters and digits arrive as
// typed instead of starting a composition. A window without an input context is left alone, and a
// context that was obtained is released again.
void SetAlphanumeric(pal::HWND wnd) {
    if (pal::HIMC imc = pal::ImmGetContext(wnd)) {
        pal::ImmSetConversionStatus(imc, pal::IME_CMODE_ALPHANUMERIC, 0);
        pal::ImmReleaseContext(wnd, imc);
    }
}

}  // namespace

// ---- the field -----------------------------------------------------------------------------

CCexEdit::CCexEdit()
    : textColor(zelGetColor2(2, 0)),
      backColor(zelGetColor2(19, 0)),
      groupMgr(GetGroupCodeMgr()),
      m_stepTimer([this] {
          // Ends the pause that OnKeyDown starts after an accepted Up or Down. stepState 2 means
          // the next arrow press is taken, 1 means one was just taken. Only a 1 is changed here,
          // since releasing the key may already have set 2. stepTimer merely mirrors the timer: 1
          // while it runs, -1 once it has stopped.
          if (stepState == 1) stepState = 2;
          m_stepTimer.Stop();
          stepTimer = -1;
      }) {}

// The window is destroyed here because virtual calls made from a base class destructor no longer
// reach this class, so OnDestroy would not run. The brush goes last: OnChildNotify hands it out
// for painting, so it has to outlive the window.
CCexEdit::~CCexEdit() {
    if (IsWindow()) DestroyWindow();
    if (backBrush != nullptr) pal::DeleteObject(backBrush);
}

// Sends synchronously, so the parent has finished its work when this returns and may even have
// destroyed this field meanwhile. Callers that go on using the window therefore test IsWindow()
// afterwards. Without a window or a living parent the result is 0.
LRESULT CCexEdit::NotifyParent(WPARAM code, LPARAM value) {
    pal::CWnd* parent = IsWindow() ? GetParent() : nullptr;
    if (parent == nullptr || !parent->IsWindow()) return 0;
    return parent->SendMessage(WM_CEXEDITOR_NOTIFY, code, value);
}

// Packs the low 16 bits of the window handle below the control id. For example, handle 0x51234
// with id 7 gives 0x00071234.
LPARAM CCexEdit::IdWord() const {
    const auto low = static_cast<pal::UINT>(m_hWnd) & 0xFFFFu;
    return static_cast<LPARAM>(low | (static_cast<pal::UINT>(GetDlgCtrlID()) << 16));
}

// foundTableId is cleared first, so a table found for an earlier code is not taken for the result
// of this search. Callers that need only a yes or no pass null for outCode.
BOOL CCexEdit::LookupCode(const char* text, const char** outCode) {
    foundTableId = -1;
    return FindCodeInTables(text, Selection(), outCode, &foundTableId);
}

bool CCexEdit::HasReadOnlyStyle() const {
    return (GetStyle() & pal::ES_READONLY) != 0;
}

// Collapses the selection at the start before stretching it over the whole text, so the next typed
// character replaces the old code.
void CCexEdit::SelectAllFromStart() {
    SetSel(0, 0);
    SetSel(0, -1);
}

// Filters the character, lets the edit insert it, then judges the whole resulting text. A text
// found in the tables is reported at once; any other is reported as no code only when it has
// reached codeLength. With a codeLength of 6, five characters that match nothing stay silent and
// the sixth brings CEN_NOTCODE.
void CCexEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (HasReadOnlyStyle()) return;
    // With Ctrl held, shortcuts arrive as control characters, such as 3 for Ctrl+C. They must pass
    // to the edit before the filter below, which would swallow them.
    if (CtrlDown()) {
        pal::CEdit::OnChar(ch, repeat, flags);
        return;
    }
    // Values outside 1 to 125 skip this test and go to the edit as they are. The 8 let through is
    // Backspace.
    if (ch >= 1 && ch <= 125) {
        const bool allowed = std::isalnum(static_cast<int>(ch)) != 0 || ch == 8 || ch == '&' || ch == '-' ||
                             ch == '.' || ch == ':' || ch == '#' || ch == '/';
        if (!allowed) return;
    }
    // The character counts only while the edit handles it (its text change comes from inside):
    // a Backspace sent as a character, without its key held down, still empties as one, and
    // no later change (a cut, a text set by the program) is taken for it.
    m_lastChar = static_cast<int>(ch);
    pal::CEdit::OnChar(ch, repeat, flags);
    m_lastChar = 0;
    // Read after the base call, so it already contains the new character. The upper-case copy
    // serves the lookup only; the field keeps what was typed until ResolveEnter or a paste writes
    // it back.
    std::string text = GetWindowText();
    MakeUpperAscii(text);
    if (LookupCode(text.c_str(), nullptr)) {
        NotifyParent(CEN_TEXTCHANGED, 1);
    } else {
        if (static_cast<int>(text.size()) >= codeLength && ch != '\r') NotifyParent(CEN_NOTCODE, 1);
        if (text.empty()) NotifyParent(CEN_EMPTIED, 0);
        // Marks the text as the user's, which OnTextChanged requires before it reports anything.
        // SetText switches the mark off while it works.
        typed = 1;
    }
}

// Tries the text as a code, then as a group, then as empty, and sends one CEN_ENTER that carries
// the outcome. The order matters: a text that is both a code and a group name counts as a code.
// For an unknown text, bit 0x80 of options decides between CENTER_NEWCODE and CENTER_SEARCHCODE.
void CCexEdit::ResolveEnter() {
    std::string text = GetWindowText();
    MakeUpperAscii(text);
    if (LookupCode(text.c_str(), nullptr)) {
        SetWindowText(text.c_str());
        NotifyParent(CEN_ENTER, CENTER_CODE);
        // The parent may have closed the field while it handled the notice, so the window is
        // tested before it is touched again.
        if (IsWindow()) SelectAllFromStart();
    } else if (ClassifyGroupText(groupMgr, text.c_str(), Selection(), &groupKind)) {
        SetWindowText(text.c_str());
        NotifyParent(CEN_ENTER, CENTER_GROUP);
        if (IsWindow()) SelectAllFromStart();
    } else if (text.empty()) {
        NotifyParent(CEN_ENTER, CENTER_EMPTY);
    } else {
        NotifyParent(CEN_ENTER, (options & 0x80) ? CENTER_NEWCODE : CENTER_SEARCHCODE);
    }
}

void CCexEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    const bool ro = ReadOnlyEditor();
    // Slows down a held arrow key, so that the parent is not flooded with steps. Ctrl with an
    // arrow goes round this and is ended in the switch below.
    if ((ch == static_cast<UINT>(pal::VK_UP) || ch == static_cast<UINT>(pal::VK_DOWN)) && !CtrlDown() &&
        !ro) {
        const std::uint32_t now = pal::TimerTickCount();
        if (stepState != 2) {
            // A press that comes while stepState is not 2 is swallowed, even when it opens the
            // gate again. If a step was taken at tick 1000, a repeat at 1200 is dropped, one at
            // 1260 is dropped but sets 2, and the one after that steps. The 400 ms timer and
            // OnKeyUp open the gate too.
            if (now - stepTick > 249) stepState = 2;
            return;
        }
        stepState = 1;
        stepTick = now;
        // Stopped before it is started, so the 400 ms count from this step and not from an earlier
        // one.
        m_stepTimer.Stop();
        m_stepTimer.Start(400, true);
        stepTimer = 1;
    }
    switch (ch) {
        case pal::VK_RETURN:
            if (ro) return;
            ResolveEnter();
            // ResolveEnter may have led the parent to destroy this window; the base handler at the
            // end must not run on it then.
            if (!IsWindow()) return;
            break;
        case pal::VK_SPACE:
            if (ro) return;
            NotifyParent(CEN_SPACE, IdWord());
            if (!IsWindow()) return;
            break;
        case pal::VK_UP:
        case pal::VK_DOWN:
            // Up and Down return in every case without reaching the edit, so they never move the
            // caret. Plain arrows ask the parent for a step; with Ctrl or Shift they do nothing.
            if (ro || CtrlDown() || ShiftDown()) return;
            NotifyParent(ch == static_cast<UINT>(pal::VK_UP) ? CEN_UP : CEN_DOWN, IdWord());
            if (IsWindow()) SelectAllFromStart();
            return;
        case pal::VK_DELETE:
            if (ro) return;
            break;
        default:
            break;
    }
    pal::CEdit::OnKeyDown(ch, repeat, flags);
}

// Releasing an arrow opens the gate at once, so separate quick presses each make a step while a
// held key is slowed down. The text is selected again, ready to be typed over.
void CCexEdit::OnKeyUp(UINT ch, UINT repeat, UINT flags) {
    if ((ch == static_cast<UINT>(pal::VK_UP) || ch == static_cast<UINT>(pal::VK_DOWN)) && !ReadOnlyEditor()) {
        SelectAllFromStart();
        stepState = 2;
        return;
    }
    pal::CEdit::OnKeyUp(ch, repeat, flags);
}

BOOL CCexEdit::PreTranslateMessage(pal::MSG* msg) {
    if (msg->hwnd == m_hWnd && msg->message == pal::WM_KEYDOWN) {
        // With bit 0x200 of options set, Enter is resolved before the message is dispatched. This
        // may destroy the window, hence the IsWindow() test in the next condition.
        if ((options & 0x200) && msg->wParam == static_cast<WPARAM>(pal::VK_RETURN) && !ReadOnlyEditor())
            ResolveEnter();
        if (autoSearchActive == 1 && IsWindow()) {
            if (msg->wParam == static_cast<WPARAM>(pal::VK_ESCAPE)) NotifyParent(CEN_ESCAPE, IdWord());
            // VK_PROCESSKEY stands for a key the input method has taken. Switching to alphanumeric
            // mode lets the following keys arrive as plain characters.
            if (msg->wParam == static_cast<WPARAM>(pal::VK_PROCESSKEY)) SetAlphanumeric(m_hWnd);
        }
    }
    return pal::CEdit::PreTranslateMessage(msg);
}

// Reports changes to the parent only while automatic search is active and the text counts as
// typed. The value sent with CEN_TEXTCHANGED is 1 for a filled field and 0 for an emptied one.
void CCexEdit::OnTextChanged() {
    pal::CEdit::OnTextChanged();
    if (typed != 1 || autoSearchActive != 1) return;
    const std::string text = GetWindowText();
    int start = 0, end = 0;
    GetSel(start, end);
    // A filled field with the caret at the very start and nothing selected is not reported: typing
    // leaves the caret behind the new character.
    if (!text.empty() && !(start == 0 && end == 0)) {
        // An empty text counts only when Backspace or Delete emptied it. A text cleared by the
        // program, with neither key involved, ends here without a notice.
        NotifyParent(CEN_TEXTCHANGED, 1);
    } else if (text.empty() && (pal::GetKeyState(pal::VK_BACK) < 0 || pal::GetKeyState(pal::VK_DELETE) < 0 ||
                                m_lastChar == 8)) {
        NotifyParent(CEN_TEXTCHANGED, 0);
    }
}

void CCexEdit::OnSetFocus(pal::CWnd* old_focus) {
    pal::CEdit::OnSetFocus(old_focus);
    // A read-only field keeps its selection and input mode. An editable one is selected whole, so
    // typing replaces the old code.
    if (ReadOnlyEditor()) return;
    SetSel(0, -1);
    SetAlphanumeric(m_hWnd);
}

// Remembers where the press began for OnMouseMove. The base call places the caret at the click, so
// selecting everything must come after it.
void CCexEdit::OnLButtonDown(UINT flags, pal::CPoint point) {
    pressX = point.x;
    pressY = point.y;
    tracking = 1;
    pal::CEdit::OnLButtonDown(flags, point);
    if (!ReadOnlyEditor()) SetSel(0, -1);
}

void CCexEdit::OnLButtonUp(UINT flags, pal::CPoint point) {
    tracking = 0;
    pal::CEdit::OnLButtonUp(flags, point);
}

// While the button is held after a press, a drag either stays near the field and selects from the
// pressed character to the end, or leaves it and is handed to the parent.
void CCexEdit::OnMouseMove(UINT flags, pal::CPoint point) {
    if (tracking != 1) {
        pal::CEdit::OnMouseMove(flags, point);
        return;
    }
    RECT rc;
    GetClientRect(&rc);
    // The field is widened by 20 pixels at the sides and 10 above and below. A client area 60 wide
    // keeps the drag for x from -20 to 79.
    if (point.x < rc.left - 20 || point.x >= rc.right + 20 || point.y < rc.top - 10 ||
        point.y >= rc.bottom + 10) {
        pal::POINT at = point;
        ClientToScreen(&at);
        if (pal::CWnd* parent = GetParent()) {
            parent->ScreenToClient(&at);
            // The point is converted through screen coordinates, because the parent expects its
            // own client coordinates. Tracking ends right after, so one press is handed over no
            // more than once.
            parent->PostMessage(pal::WM_LBUTTONDOWN, flags, pal::MAKELPARAM(at.x, at.y));
        }
        tracking = 0;
        return;
    }
    const pal::CPoint p0 = PosFromChar(0), p1 = PosFromChar(1);
    // Two thirds of the distance between the first two characters, rounded: 7 pixels give 5.
    // Smaller moves return early, so a slightly shaky click keeps the whole text selected.
    const int tolerance = static_cast<int>(std::abs(p1.x - p0.x) * 2.0 / 3.0 + 0.5);
    if (std::abs(point.x - pressX) < tolerance) return;
    const int from = CharFromPos(pal::CPoint(pressX, pressY));
    SetSel(from, -1);
    pal::CEdit::OnMouseMove(flags, point);
}

// The timer is stopped before the window goes, so its callback does not run for a destroyed field.
void CCexEdit::OnDestroy() {
    m_stepTimer.Stop();
    stepTimer = -1;
    pal::CEdit::OnDestroy();
}

// Also refreshes both cached colours when the theme number has changed. A colour given through
// SetEditBackColor therefore lasts until the next refresh.
pal::COLORREF CCexEdit::CurrentTextColor() {
    if (mcfg_GetColorTheme() != colorTheme) {
        colorTheme = mcfg_GetColorTheme();
        textColor = zelGetColor2(2, static_cast<UINT>(colorSet));
        backColor = zelGetColor2(19, static_cast<UINT>(colorSet));
    }
    return ReadOnlyEditor() ? zelGetColor2(30, static_cast<UINT>(colorSet)) : textColor;
}

pal::COLORREF CCexEdit::CurrentBackColor() {
    // Called for its refresh of backColor; the returned text colour is not needed. A disabled
    // window takes precedence over a read-only one in the choice below.
    CurrentTextColor();
    if (!IsWindowEnabled()) return zelGetColor2(1, static_cast<UINT>(colorSet));
    return ReadOnlyEditor() ? zelGetColor2(29, static_cast<UINT>(colorSet)) : backColor;
}

// Answers the request for the edit's colours. The returned brush stays owned by this object and is
// freed at the next request or in the destructor, so a caller must not delete it or keep it.
BOOL CCexEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != pal::WM_CTLCOLOREDIT) return pal::CEdit::OnChildNotify(message, wParam, lParam, result);
    const pal::COLORREF text = CurrentTextColor();
    const pal::COLORREF back = CurrentBackColor();
    if (backBrush != nullptr) pal::DeleteObject(backBrush);
    backBrush = pal::CreateSolidBrush(back);
    if (pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam))) {
        dc->SetTextColor(text);
        dc->SetBkColor(back);
    }
    if (result != nullptr) *result = reinterpret_cast<LRESULT>(backBrush);
    return pal::TRUE;
}

LRESULT CCexEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_SETFONT: {
            // The base class takes the font first, then one "0" is measured with it. The sizes
            // stored here are what CCexEditSect::RecalcLayout works from.
            const LRESULT r = pal::CEdit::WindowProc(message, wParam, lParam);
            font = reinterpret_cast<pal::HFONT>(wParam);
            pal::CClientDC dc(this);
            pal::CFont* old = font != nullptr ? dc.SelectObject(pal::CFont::FromHandle(font)) : nullptr;
            const pal::CSize size = dc.GetTextExtent("0");
            if (old != nullptr) dc.SelectObject(old);
            charWidth = size.cx;
            charHeight = size.cy;
            textHeight = charHeight;
            // Room for one character more than a full code: with codeLength 6 and a digit 7 wide
            // this is 49.
            fittedWidth = codeLength * charWidth + charWidth;
            return r;
        }
        case pal::WM_CUT:
        case pal::WM_CLEAR: {
            if (HasReadOnlyStyle()) return pal::CEdit::WindowProc(message, wParam, lParam);
            // The base runs first, so a cut still puts the selected part on the clipboard before
            // the field is emptied.
            pal::CEdit::WindowProc(message, wParam, lParam);
            SetWindowText("");  // the field never keeps part of a code
            return 0;
        }
        case pal::WM_PASTE: {
            pal::CEdit::WindowProc(message, wParam, lParam);
            std::string text = GetWindowText();
            MakeUpperAscii(text);
            const bool longEnough = static_cast<int>(text.size()) >= codeLength;
            // The lookup stands first in the condition, so foundTableId is renewed even for a
            // short text. A pasted text shorter than codeLength stays in the field and sends
            // nothing from here.
            if (LookupCode(text.c_str(), nullptr) && longEnough) {
                SetWindowText(text.c_str());
                SetSel(0, -1);
                NotifyParent(CEN_TEXTCHANGED, 1);
            } else if (longEnough) {
                NotifyParent(CEN_NOTCODE, 1);
            }
            return 0;
        }
        default:
            break;
    }
    return pal::CEdit::WindowProc(message, wParam, lParam);
}

// ---- the section ---------------------------------------------------------------------------

CCexEditSect::CCexEditSect() = default;

// The edit is a member, so its window is closed explicitly while the section is still whole; the
// buttons are owned through pointers and go first.
CCexEditSect::~CCexEditSect() {
    dropButton.reset();
    prevButton.reset();
    nextButton.reset();
    if (edit.IsWindow()) edit.DestroyWindow();
}

// Does nothing when the button already exists. It is created with an empty rectangle and gets its
// place from RecalcLayout. After a failed Create the pointer is cleared, so a set pointer means a
// created button.
bool CCexEditSect::MakeDrop(pal::CWnd* parent, bool faceStyle, bool disable) {
    if (dropButton) return true;
    dropButton = std::make_unique<CButtonEx>();
    if (!dropButton->Create("", kButtonStyle, RECT{0, 0, 0, 0}, parent, CEX_DROP_ID)) {
        dropButton.reset();
        return false;
    }
    if (faceStyle) dropButton->SetFaceStyle(0x2000);
    dropButton->SetIcon(0x109);
    // The qualified name calls the CWnd version directly, whatever CButtonEx itself declares.
    if (disable) dropButton->pal::CWnd::EnableWindow(pal::FALSE);
    return true;
}

bool CCexEditSect::MakePair(pal::CWnd* parent, bool disable) {
    const int ids[2] = {CEX_PREV_ID, CEX_NEXT_ID};
    const int icons[2] = {2, 3};
    const char* tips[2] = {"Prev. stock(Up)", "Next Stock(Down)"};
    for (int i = 0; i < 2; ++i) {
        auto& button = i == 0 ? prevButton : nextButton;
        // An existing button is kept, so a second call after a partial failure creates only the
        // one still lacking.
        if (button) continue;
        button = std::make_unique<CButtonEx>();
        if (!button->Create("", kButtonStyle, RECT{0, 0, 0, 0}, parent, static_cast<UINT>(ids[i]))) {
            button.reset();
            return false;
        }
        button->SetIcon(icons[i]);
        button->SetTooltip(EXLC(tips[i]), pal::TRUE);
        button->SetEdgeMode(1);
        if (disable) button->pal::CWnd::EnableWindow(pal::FALSE);
    }
    return true;
}

BOOL CCexEditSect::Create(std::uint32_t selLo, std::uint32_t selHi, pal::CWnd* parent, std::uint32_t extLo,
                          std::uint32_t extHi, std::uint32_t options) {
    rect = RECT{0, 0, 0, 0};
    // Bits are added rather than assigned, so a casing chosen with SetCharacterCasing before
    // creation is kept.
    editStyle |= kCodeEditStyle;
    if (options & 0x20)
        editStyle |= pal::ES_READONLY;
    else
        editStyle &= ~pal::ES_READONLY;
    if (!edit.Create(editStyle, RECT{0, 0, 0, 0}, parent, CEX_EDIT_ID)) return pal::FALSE;
    // These are set only after the window exists, so messages handled during its creation still
    // see the previous values.
    edit.selFlagsLo = selLo;
    edit.selFlagsHi = selHi;
    edit.extLo = extLo;
    edit.extHi = extHi;
    edit.options = options;
    const bool disable = (options & 0x20) != 0;
    // buttonMode 1 means one drop button, any other value the previous and next pair. Bit 0x20 of
    // options makes the edit read-only and its buttons disabled.
    if (buttonMode == 1) return MakeDrop(parent, true, disable) ? pal::TRUE : pal::FALSE;
    return MakePair(parent, disable) ? pal::TRUE : pal::FALSE;
}

// The right edge is not given: RecalcLayout derives it from width, where 0 asks for the width that
// fits the font and codeLength.
void CCexEditSect::MoveTo(int x, int y, int bottom, int width) {
    rect.left = x;
    rect.top = y;
    rect.bottom = bottom;
    RecalcLayout(width);
}

void CCexEditSect::RecalcLayout(int width) {
    if (!edit.IsWindow()) return;
    const int L = rect.left, T = rect.top, B = rect.bottom;
    // The 16 holds the button column and the borders. With a fittedWidth of 49, W is 65: the edit
    // covers L+2 to L+49, the button L+51 to L+63, and 2 pixels remain for the frame.
    const int W = width != 0 ? width : edit.fittedWidth + 16;
    rect.right = L + W;
    const int offset = std::max(2, (B - edit.textHeight) / 2);
    const int height = std::min(edit.textHeight, B - 4);
    edit.MoveWindow(L + 2, T + offset, W - 18, height, pal::FALSE);
    if (dropButton && dropButton->IsWindow()) dropButton->MoveWindow(rect.right - 14, T + 2, 12, B - T - 4);
    // The pair shares the height inside the frame. For a section 21 high, H is 17 and each button
    // gets 8; the odd pixel stays free below the second one.
    const int H = B - T - 4;
    if (prevButton && prevButton->IsWindow()) prevButton->MoveWindow(rect.right - 14, T + 2, 12, H / 2);
    if (nextButton && nextButton->IsWindow())
        nextButton->MoveWindow(rect.right - 14, T + 2 + H / 2, 12, H / 2);
}

// The message must come before the layout, since its handler measures the font and sets the sizes
// used there. The 0 returns the section to its fitted width, even if MoveTo had set another.
void CCexEditSect::SetFont(pal::HFONT font, BOOL redraw, int bottom) {
    if (!edit.IsWindow()) return;
    edit.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), font != nullptr ? 1 : redraw);
    rect.bottom = bottom;
    RecalcLayout(0);
}

void CCexEditSect::SetText(const char* text) {
    if (!edit.IsWindow()) return;
    // Clearing typed keeps OnTextChanged from reporting a text set by the program as input. It is
    // set again at the end, so the user's next change is reported. A null text empties the field.
    edit.typed = 0;
    edit.SetWindowText(text != nullptr ? text : "");
    edit.SetSel(0, -1);
    edit.Invalidate();
    edit.typed = 1;
}

void CCexEditSect::SetFocus() {
    if (edit.IsWindow()) edit.pal::CWnd::SetFocus();
}

// Null until the window exists and again after it is destroyed. The section keeps ownership of the
// edit.
CCexEdit* CCexEditSect::GetEdit() {
    return edit.IsWindow() ? &edit : nullptr;
}

void CCexEditSect::DestroyWindows() {
    if (edit.IsWindow()) edit.DestroyWindow();
    // The list holds addresses because a unique_ptr cannot be copied into it; through them reset()
    // reaches the real members. The same loop form is used in the methods below.
    for (auto* button : {&dropButton, &prevButton, &nextButton}) {
        if (*button && (*button)->IsWindow()) (*button)->DestroyWindow();
        button->reset();
    }
}

// Draws the background and frame, then invalidates the children, because the fill covers the area
// they lie in. A buttonLook of 2 gives a plain border instead of the shared edit frame.
void CCexEditSect::Paint(pal::CDC* dc) {
    if (!edit.IsWindow()) return;
    const bool ro = (edit.options & 0x20) != 0;
    const pal::COLORREF fill = ro ? zelGetColor2(29, static_cast<UINT>(colorSet)) : edit.backColor;
    dc->FillSolidRect(&rect, fill);
    if (buttonLook == 2) {
        DrawBorder(dc, rect.left, rect.top, rect.right, rect.bottom, 0x878787, 0);
    } else {
        zelcontrol::GetControlDraw()->DrawEditFrame(dc, rect, fill, edit.IsWindowEnabled(),
                                                    ro ? pal::TRUE : pal::FALSE, 0);
    }
    edit.Invalidate(pal::TRUE);
    for (auto* button : {&dropButton, &prevButton, &nextButton}) {
        if (*button && (*button)->IsWindow()) (*button)->Invalidate(pal::TRUE);
    }
}

void CCexEditSect::ToggleButtonMode() {
    if (buttonMode == 1) {
        // The parent is read before the old button is destroyed, as it cannot be asked afterwards;
        // the edit's parent stands in when there is no button. The new buttons start with an empty
        // rectangle and take their place at the next MoveTo or SetFont.
        pal::CWnd* parent = dropButton && dropButton->IsWindow() ? dropButton->GetParent() : edit.GetParent();
        if (dropButton) {
            if (dropButton->IsWindow()) dropButton->DestroyWindow();
            dropButton.reset();
        }
        buttonMode = 2;
        MakePair(parent, false);
    } else {
        pal::CWnd* parent = prevButton && prevButton->IsWindow() ? prevButton->GetParent() : edit.GetParent();
        for (auto* button : {&prevButton, &nextButton}) {
            if (*button && (*button)->IsWindow()) (*button)->DestroyWindow();
            button->reset();
        }
        buttonMode = 1;
        MakeDrop(parent, false, false);
    }
}

// Only look 2 changes the buttons, and only those that exist at this moment. Paint reads the
// stored value for the border.
void CCexEditSect::SetButtonLook(int look) {
    buttonLook = look;
    if (look != 2) return;
    for (auto* button : {&dropButton, &prevButton, &nextButton}) {
        if (*button) {
            (*button)->SetBackColor(RgbMakePimColor(0xFFFFFF));
            (*button)->SetFaceStyle(0x100);
        }
    }
}

// The index is kept twice: Paint uses the section's copy, the edit's own colour methods use the
// other, so both must change together.
void CCexEditSect::SetColorSet(int index) {
    colorSet = index;
    edit.colorSet = index;
    if (edit.IsWindow()) edit.Invalidate();
    if (dropButton) dropButton->SetColorSet(index, pal::FALSE);
}

// The colour is stored even without a window, so it can be set before Create.
void CCexEditSect::SetEditBackColor(pal::COLORREF color) {
    edit.backColor = color;
    if (!edit.IsWindow()) return;
    edit.RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
    // Nothing is moved or resized here; SWP_FRAMECHANGED makes a single-line edit work out its
    // frame again.
    if (!(edit.GetStyle() & pal::ES_MULTILINE))
        edit.SetWindowPos(nullptr, 0, 0, 0, 0,
                          pal::SWP_NOSIZE | pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED |
                              pal::SWP_NOACTIVATE);
}

void CCexEditSect::SetRedraw(BOOL on) {
    if (edit.IsWindow()) edit.SendMessage(pal::WM_SETREDRAW, on, 0);
    for (auto* button : {&dropButton, &prevButton, &nextButton}) {
        if (*button && (*button)->IsWindow()) (*button)->SendMessage(pal::WM_SETREDRAW, on, 0);
    }
}

// The two casing bits exclude each other, so setting one removes the other. The result goes into
// editStyle for a later Create and into the window if there is one; an unknown value changes
// nothing.
void CCexEditSect::SetCharacterCasing(int casing) {
    std::uint32_t add = 0, remove = 0;
    if (casing == CCC_NORMAL) {
        remove = pal::ES_UPPERCASE | pal::ES_LOWERCASE;
    } else if (casing == CCC_UPPER) {
        add = pal::ES_UPPERCASE;
        remove = pal::ES_LOWERCASE;
    } else if (casing == CCC_LOWER) {
        add = pal::ES_LOWERCASE;
        remove = pal::ES_UPPERCASE;
    } else {
        return;
    }
    editStyle = (editStyle & ~remove) | add;
    if (edit.IsWindow()) edit.ModifyStyle(remove, add);
}
