// The rich edits of screens.

#include "richedit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "menu.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

ZELCONTROL_DEFINE_CLASS(CRichEditEx)
ZELCONTROL_DEFINE_CLASS(CZelRichEditCtrl)
ZELCONTROL_DEFINE_CREATOR(zelCreateRichEdit, 526, zelcontrol::IRichEditEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateRichEditCtrl, 546, zelcontrol::IZelRichEditCtrl)

using pal::BOOL;
using pal::CRect;
using pal::LPARAM;
using pal::LRESULT;
using pal::UINT;
using pal::WPARAM;

namespace zelcontrol {

// Asks for the text length first, then fetches the text as UTF-8 into a buffer sized from it. An
// empty control, or a negative result, gives an empty string.
std::string RichEditGetUtf8(pal::CRichEditCtrl* edit) {
    pal::GETTEXTLENGTHEX gl;
    gl.flags = pal::GTL_DEFAULT;
    gl.codepage = pal::CP_UTF8;
    const long n =
        static_cast<long>(edit->SendMessage(pal::EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
    if (n <= 0) return {};
    // A character can take up to four bytes in UTF-8, and the extra ten leave room for the
    // terminator: a length of 3 gives 22 bytes.
    const std::size_t size = static_cast<std::size_t>(n) * 4 + 10;
    std::vector<char> buffer(size, '\0');
    pal::GETTEXTEX gt;
    gt.cb = static_cast<pal::DWORD>(size);
    gt.flags = pal::GT_DEFAULT;
    gt.codepage = pal::CP_UTF8;
    edit->SendMessage(pal::EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                      reinterpret_cast<LPARAM>(buffer.data()));
    // The copy ends at the first zero byte. The buffer was filled with zeros, so the string is
    // terminated even if nothing was written.
    return std::string(buffer.data());
}

// Replaces the whole text. The code page in the structure tells the control to read the bytes as
// UTF-8 instead of the system's code page.
void RichEditSetUtf8(pal::CRichEditCtrl* edit, const std::string& utf8) {
    pal::SETTEXTEX st;
    st.flags = pal::ST_DEFAULT;
    st.codepage = pal::CP_UTF8;
    edit->SendMessage(pal::EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st),
                      reinterpret_cast<LPARAM>(utf8.c_str()));
}

// Moves the top of the formatting rectangle down so that one line of font 4 stands in the middle
// of the height. The font is measured here directly, so the result does not depend on the font the
// control has at the moment.
void RichEditCentreFirstLine(pal::CRichEditCtrl* edit) {
    int h = 0;
    if (pal::CDC* dc = edit->GetDC()) {
        pal::CFont* old = dc->SelectObject(zelGetCFont(4));
        h = dc->GetTextExtent("AA").cy;
        // The old font must be back in the device context before it is released.
        dc->SelectObject(old);
        edit->ReleaseDC(dc);
    }
    pal::RECT rc{};
    edit->GetRect(&rc);
    const int height = rc.bottom - rc.top;
    // With a height of 30 and a line of 16, the top moves down by 14 / 2 + 1 = 8. If the line is
    // as tall as the area or taller, the rectangle stays as it is.
    if (h < height) rc.top += (height - h) / 2 + 1;
    edit->SetRect(&rc);
}

}  // namespace zelcontrol

namespace {

// Feeds StreamIn from the FILE pointer carried in the cookie. The count stored in pcb may be less
// than asked for, and a count of 0 at the end of the file ends the stream.
pal::DWORD ReadFileCallback(pal::DWORD_PTR cookie, pal::BYTE* buffer, pal::LONG cb, pal::LONG* pcb) {
    *pcb = static_cast<pal::LONG>(
        std::fread(buffer, 1, static_cast<std::size_t>(cb), reinterpret_cast<std::FILE*>(cookie)));
    return 0;
}

// Counterpart of ReadFileCallback for StreamOut: the cookie is again the open FILE, which SaveFile
// closes only after the stream has ended.
pal::DWORD WriteFileCallback(pal::DWORD_PTR cookie, pal::BYTE* buffer, pal::LONG cb, pal::LONG* pcb) {
    std::fwrite(buffer, 1, static_cast<std::size_t>(cb), reinterpret_cast<std::FILE*>(cookie));
    *pcb = cb;
    return 0;
}

}  // namespace

// --- CRichEditEx ---

CRichEditEx::CRichEditEx() : m_crBack(zelGetColor2(19, 0)), m_crFore(zelGetColor2(2, 0)) {}

CRichEditEx::~CRichEditEx() {
    // The window is destroyed here, while the object is still a CRichEditEx, so messages sent
    // during destruction still reach this class's overrides.
    if (IsWindow()) DestroyWindow();
}

// RDW_UPDATENOW makes the window paint before the call returns, instead of waiting for the next
// paint message.
void CRichEditEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

// Tries the file as RTF first and as plain text if that reads nothing. An empty file therefore
// gives FALSE, just like a missing one.
BOOL CRichEditEx::LoadFile(const char* path) {
    if (path == nullptr) return pal::FALSE;
    // Binary mode keeps the bytes as they are, with no translation of line ends.
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return pal::FALSE;
    pal::EDITSTREAM es;
    es.dwCookie = reinterpret_cast<pal::DWORD_PTR>(file);
    es.pfnCallback = &ReadFileCallback;
    BOOL ok = StreamIn(pal::SF_RTF, es) > 0 ? pal::TRUE : pal::FALSE;
    if (!ok) {
        // The RTF attempt has moved the file position and may have left an error in the structure;
        // both are reset, or the second attempt would start in the middle of the file.
        std::rewind(file);
        es.dwError = 0;
        ok = StreamIn(pal::SF_TEXT, es) > 0 ? pal::TRUE : pal::FALSE;
    }
    std::fclose(file);
    return ok;
}

// Writes plain text only, so formatting loaded from an RTF file is not kept. The file is emptied
// on opening, and a control without text returns FALSE.
BOOL CRichEditEx::SaveFile(const char* path) {
    if (path == nullptr) return pal::FALSE;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return pal::FALSE;
    pal::EDITSTREAM es;
    es.dwCookie = reinterpret_cast<pal::DWORD_PTR>(file);
    es.pfnCallback = &WriteFileCallback;
    const long written = StreamOut(pal::SF_TEXT, es);
    std::fclose(file);
    return written > 0 ? pal::TRUE : pal::FALSE;
}

// Imitates a drag of the scroll thumb to the end of the range. WM_VSCROLL takes the scroll code in
// the low word and the position in the high word, so a maximum of 300 is sent as 300 shifted left
// by 16.
void CRichEditEx::ScrollEnd() {
    int min = 0, max = 0;
    GetScrollRange(pal::SB_VERT, &min, &max);
    SendMessage(pal::WM_VSCROLL, pal::SB_THUMBPOSITION | (static_cast<WPARAM>(max) << 16), 0);
}

void CRichEditEx::SetBackColor(PimColor color) {
    m_crBack = color;
    // Without a window only the field changes, as there is no control to send the colour to.
    if (!IsWindow()) return;
    SendMessage(pal::EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(PimColorGetColor(color, 0, 0)));
    Redraw();
}

void CRichEditEx::SetForeColor(PimColor color) {
    m_crFore = color;
    if (!IsWindow()) return;
    pal::CHARFORMAT cf;
    GetDefaultCharFormat(cf);
    // The format was read in full, but the mask limits the write to the colour, so the default
    // face and size stay.
    cf.dwMask = pal::CFM_COLOR;
    cf.crTextColor = PimColorGetColor(color, 0, 0);
    // The colour shows only once the automatic text colour is off.
    cf.dwEffects &= ~pal::CFE_AUTOCOLOR;
    SetDefaultCharFormat(cf);
    Redraw();
}

// The argument is ignored and font 4 is used. The WM_SETFONT message comes back through WindowProc
// below, which turns the font into a default character format if TakesFont accepts it.
void CRichEditEx::SetFont(int) {
    if (!IsWindow()) return;
    zelcontrol::RichEditCentreFirstLine(this);
    m_hFont = zelGetFont(4);
    SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
    Invalidate(pal::TRUE);
}

std::string CRichEditEx::GetText(int) {
    return IsWindow() ? zelcontrol::RichEditGetUtf8(this) : std::string();
}

// Text set before the window exists is dropped, not kept for later; GetText likewise returns an
// empty string then.
void CRichEditEx::SetText(const std::string& utf8, int) {
    if (IsWindow()) zelcontrol::RichEditSetUtf8(this, utf8);
}

void CRichEditEx::SetImeMode(int mode) {
    // Kept because OnChildNotify applies the mode again each time the control gets the focus.
    m_nImeMode = mode;
    ImeSwitchToMode(this, mode);
}

// Sends nothing here and returns 0. OnChildNotify calls it with the control id in the low word and
// the notice code in the high word.
LRESULT CRichEditEx::SendCtrlEvent(WPARAM, LPARAM) {
    return 0;
}

void CRichEditEx::OnMenuCommand(UINT command) {
    switch (command) {
        case kCmdCopy:
            SendMessage(pal::WM_COPY);
            break;
        case kCmdPaste:
            SendMessage(pal::WM_PASTE);
            break;
        case kCmdCut:
            SendMessage(pal::WM_CUT);
            break;
        case kCmdSelectAll:
            // The range from 0 to -1 selects the whole text.
            SetSel(0, -1);
            break;
        default:
            break;
    }
}

// Shows the edit menu at a point in screen coordinates and carries out the choice itself:
// TPM_RETURNCMD makes the call return the chosen command instead of sending it to the owner.
void CRichEditEx::ContextMenu(pal::CWnd* owner, int x, int y) {
    CMenuEx menu;
    if (!menu.CreatePopupMenu()) return;
    menu.AppendItem(EXLC("Copy"), 0, kCmdCopy);
    menu.AppendItem(EXLC("Cut"), 0, kCmdCut);
    menu.AppendItem(EXLC("Paste"), 0, kCmdPaste);
    menu.AppendItem(EXLC("Select All"), 0, kCmdSelectAll);
    // Read-only text can still be copied and selected, so only the two commands that change it are
    // greyed.
    if (GetStyle() & pal::ES_READONLY) {
        menu.EnableMenuItem(kCmdPaste, pal::MF_BYCOMMAND | pal::MF_GRAYED);
        menu.EnableMenuItem(kCmdCut, pal::MF_BYCOMMAND | pal::MF_GRAYED);
    }
    // Menus need an owner window: without one given, the control owns it.
    const UINT command = static_cast<UINT>(
        menu.TrackPopupMenu(pal::TPM_RETURNCMD | pal::TPM_NONOTIFY, x, y, owner != nullptr ? owner : this));
    menu.Destroy();
    // The menu runs its own message loop, in which the window may be destroyed, so it is checked
    // again before the command is carried out.
    if (IsWindow()) OnMenuCommand(command);
}

// Handles the Ctrl shortcuts before the key reaches the control. Returning TRUE stops the message
// there, so the control does not act on the same key a second time; other keys go on to the base
// class.
BOOL CRichEditEx::PreTranslateMessage(pal::MSG* msg) {
    if (msg->message == pal::WM_KEYDOWN && msg->hwnd == m_hWnd &&
        (pal::GetKeyState(pal::VK_CONTROL) & 0x8000) != 0) {
        // Virtual key codes of letters equal the capital letters, so these cases match whatever
        // the state of Shift or Caps Lock.
        switch (static_cast<int>(msg->wParam)) {
            case 'A':
                SetSel(0, -1);
                return pal::TRUE;
            case 'C':
                SendMessage(pal::WM_COPY);
                return pal::TRUE;
            case 'V':
                SendMessage(pal::WM_PASTE);
                return pal::TRUE;
            case 'X':
                SendMessage(pal::WM_CUT);
                return pal::TRUE;
            case 'Y':
                SendMessage(pal::EM_REDO);
                return pal::TRUE;
            case 'Z':
                SendMessage(pal::EM_UNDO);
                return pal::TRUE;
            default:
                break;
        }
    }
    return pal::CRichEditCtrl::PreTranslateMessage(msg);
}

BOOL CRichEditEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Only this control's own WM_COMMAND notices are taken; lParam holds the window that sent
    // them.
    if (message == pal::WM_COMMAND && static_cast<pal::HWND>(lParam) == m_hWnd) {
        const UINT code = pal::HIWORD(static_cast<pal::DWORD>(wParam));
        const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID()) & 0xFFFF;
        if (code == pal::EN_SETFOCUS) {
            // Focus notices are packed like WM_COMMAND: for id 5 the value is 120 * 65536 + 5 =
            // 7864325. Losing the focus uses 121 in the same way.
            SendCtrlEvent(id | (120u << 16), 0);
            SetImeMode(m_nImeMode);
            *result = 0;
            return pal::TRUE;
        }
        if (code == pal::EN_KILLFOCUS) {
            SendCtrlEvent(id | (121u << 16), 0);
            *result = 0;
            return pal::TRUE;
        }
    }
    return pal::CRichEditCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CRichEditEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // A rich edit keeps its font as a character format, so the face and size of the font are
        // carried over into one. The base class does not see the message in this case.
        case pal::WM_SETFONT: {
            if (!TakesFont(lParam)) break;
            m_hFont = reinterpret_cast<pal::HFONT>(wParam);
            pal::LOGFONT lf;
            pal::CFont* font = pal::CFont::FromHandle(m_hFont);
            if (font == nullptr || !font->GetLogFont(&lf)) return 0;
            pal::CHARFORMAT cf;
            cf.dwMask = pal::CFM_SIZE | pal::CFM_FACE;
            std::memcpy(cf.szFaceName, lf.lfFaceName, sizeof(cf.szFaceName));
            // Ends the copied name in the last of its 32 places, so it is terminated whatever was
            // copied.
            cf.szFaceName[31] = '\0';
            int dpi = 96;
            if (pal::CDC* dc = GetDC()) {
                dpi = dc->GetDeviceCaps(pal::LOGPIXELSY);
                ReleaseDC(dc);
            }
            // Character heights are in twips, 1440 to the inch. A font height of -16 at 96 dpi
            // gives 16 * 1440 / 96 = 240 twips, or 12 points; the sign is dropped because a
            // negative height is the usual form for a character height.
            cf.yHeight = std::abs(lf.lfHeight) * 1440 / (dpi > 0 ? dpi : 96);
            SetDefaultCharFormat(cf);
            return 0;
        }
        case pal::WM_PAINT: {
            const int theme = mcfg_GetColorTheme();
            // The theme is compared at each paint, so a change is picked up without a notice.
            // While m_bKeepColors is set the new theme is not recorded either, so clearing the
            // flag later lets the next paint catch up.
            if (theme != m_nTheme && !m_bKeepColors) {
                m_nTheme = theme;
                m_crBack = zelGetColor2(19, 0);
                SendMessage(pal::EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(PimColorGetColor(m_crBack, 0, 0)));
            }
            break;
        }
        case pal::WM_NCPAINT: {
            // The base class draws its own border and scroll bars first; the frame goes on
            // afterwards, or it would be painted over.
            const LRESULT r = pal::CRichEditCtrl::WindowProc(message, wParam, lParam);
            if (pal::CDC* dc = GetWindowDC()) {
                CRect rc;
                GetWindowRect(&rc);
                // A window device context starts at the window's own corner, so the screen
                // rectangle is moved to 0, 0: from (200, 100)-(500, 300) to (0, 0)-(300, 200).
                rc.OffsetRect(-rc.left, -rc.top);
                zelcontrol::GetControlDraw()->DrawTripleFrame(dc, rc, zelGetColor2(22, 0));
                ReleaseDC(dc);
            }
            return r;
        }
        case pal::WM_RBUTTONDOWN: {
            pal::POINT p{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)};
            // Mouse messages carry client coordinates, but the menu is placed in screen
            // coordinates. WM_CONTEXTMENU below already carries screen coordinates and needs no
            // conversion.
            ClientToScreen(&p);
            ContextMenu(nullptr, p.x, p.y);
            return 0;
        }
        case pal::WM_CONTEXTMENU:
            ContextMenu(pal::CWnd::FromHandle(static_cast<pal::HWND>(wParam)), pal::GET_X_LPARAM(lParam),
                        pal::GET_Y_LPARAM(lParam));
            return 0;
        default:
            break;
    }
    return pal::CRichEditCtrl::WindowProc(message, wParam, lParam);
}

// --- CZelRichEditCtrl ---

CZelRichEditCtrl::CZelRichEditCtrl()
    : m_crBack(zelGetColor2(1, 0)),
      m_crFore(zelGetColor2(2, 0)),
      m_crLeft(zelGetColor2(22, 0)),
      m_crTop(zelGetColor2(22, 0)),
      m_crRight(zelGetColor2(22, 0)),
      m_crBottom(zelGetColor2(22, 0)) {}

CZelRichEditCtrl::~CZelRichEditCtrl() {
    // Destroyed here for the same reason as in CRichEditEx: this class's overrides still work.
    if (IsWindow()) DestroyWindow();
}

// The caller's style is added to a fixed set and cannot take any of it away: the control is always
// a visible, multi-line child with a vertical scroll bar.
BOOL CZelRichEditCtrl::Create(pal::CWnd* parent, const pal::RECT& rect, UINT id, pal::DWORD style) {
    return pal::CRichEditCtrl::Create(style | pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS |
                                          pal::WS_CLIPCHILDREN | pal::WS_VSCROLL | pal::WS_TABSTOP |
                                          pal::ES_MULTILINE | pal::ES_AUTOVSCROLL,
                                      rect, parent, id);
}

// Shared body for setting one colour. The reference must name a field of this object, as it is
// this window that is invalidated.
void CZelRichEditCtrl::Store(pal::COLORREF& field, pal::COLORREF value) {
    field = value;
    if (IsWindow()) Invalidate(pal::TRUE);
}

void CZelRichEditCtrl::SetBorderColor(pal::COLORREF color) {
    m_crLeft = m_crTop = m_crRight = m_crBottom = color;
    if (IsWindow()) Invalidate(pal::TRUE);
}

std::string CZelRichEditCtrl::GetText(int) {
    return IsWindow() ? zelcontrol::RichEditGetUtf8(this) : std::string();
}

void CZelRichEditCtrl::SetText(const std::string& utf8, int) {
    if (IsWindow()) zelcontrol::RichEditSetUtf8(this, utf8);
}

void CZelRichEditCtrl::SetFont(int) {
    if (!IsWindow()) return;
    zelcontrol::RichEditCentreFirstLine(this);
    SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(zelGetFont(4)), 1);
    Invalidate(pal::TRUE);
}

// Puts the colours back to those of the current colour table and, if there is a window, recolours
// the text already there as well as the default for new text. The face of font 4 is applied too,
// but not its size.
void CZelRichEditCtrl::ResetColors() {
    m_crBack = zelGetColor2(1, 0);
    m_crFore = zelGetColor2(2, 0);
    m_crLeft = m_crTop = m_crRight = m_crBottom = zelGetColor2(22, 0);
    if (!IsWindow()) return;
    SendMessage(pal::EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(m_crBack));
    pal::LOGFONT lf;
    pal::CFont* font = zelGetCFont(4);
    if (font == nullptr || !font->GetLogFont(&lf)) lf = pal::LOGFONT();
    // The selection format reaches only selected text, so everything is selected first. The user's
    // own selection is lost by this.
    SetSel(0, -1);
    pal::CHARFORMAT2 cf;
    cf.dwMask = pal::CFM_COLOR | pal::CFM_FACE | pal::CFM_BACKCOLOR;
    SendMessage(pal::EM_GETCHARFORMAT, pal::SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // Reading the format overwrites the mask with what is uniform in the selection, so it is set
    // again; otherwise mixed text could leave out a colour or the face.
    cf.dwMask = pal::CFM_COLOR | pal::CFM_FACE | pal::CFM_BACKCOLOR;
    // With the automatic flags left on, the control would use the system colours and ignore the
    // two set below.
    cf.dwEffects &= ~(pal::CFE_AUTOCOLOR | pal::CFE_AUTOBACKCOLOR);
    cf.crTextColor = m_crFore;
    cf.crBackColor = m_crBack;
    std::memcpy(cf.szFaceName, lf.lfFaceName, sizeof(cf.szFaceName));
    cf.szFaceName[31] = '\0';
    SendMessage(pal::EM_SETCHARFORMAT, pal::SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // The second write covers text entered later, which the selection format does not reach.
    SendMessage(pal::EM_SETCHARFORMAT, pal::SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    Invalidate(pal::TRUE);
    SetSel(-1, -1);
}

// Tells the owner about the Return key with a WM_NOTIFY of code 0x300, then passes the key on to
// the base class. Without an owner no notice is sent.
BOOL CZelRichEditCtrl::PreTranslateMessage(pal::MSG* msg) {
    if (msg->message == pal::WM_KEYDOWN && msg->hwnd == m_hWnd &&
        msg->wParam == static_cast<WPARAM>(pal::VK_RETURN)) {
        if (pal::CWnd* owner = GetOwner()) {
            pal::NMHDR hdr;
            hdr.hwndFrom = m_hWnd;
            hdr.idFrom = static_cast<pal::UINT_PTR>(GetDlgCtrlID());
            hdr.code = 0x300;
            // The header lives on the stack, so the notice has to be sent, not posted: SendMessage
            // returns only after the owner has handled it.
            owner->SendMessage(pal::WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                               reinterpret_cast<LPARAM>(&hdr));
        }
    }
    return pal::CRichEditCtrl::PreTranslateMessage(msg);
}

// Draws into the ring that WM_NCCALCSIZE keeps free. Where two sides meet, the later one wins: the
// right side has the top right corner, the bottom the bottom right one, and the left side both
// corners on the left.
void CZelRichEditCtrl::PaintFrame() {
    pal::CDC* dc = GetWindowDC();
    if (dc == nullptr) return;
    CRect r;
    GetWindowRect(&r);
    const int w = r.Width(), h = r.Height();
    // The one-pixel ring outside the text area: top, right, bottom and left in their colours. No
    // fill of the whole window in the back colour first: the four sides cover the ring, and the
    // text area inside is painted again by the control anyway.
    dc->FillSolidRect(0, 0, w, 1, m_crTop);
    // The last column is w - 1: in a window 100 wide the right side is drawn at x = 99.
    dc->FillSolidRect(w - 1, 0, 1, h, m_crRight);
    dc->FillSolidRect(0, h - 1, w, 1, m_crBottom);
    dc->FillSolidRect(0, 0, 1, h, m_crLeft);
    ReleaseDC(dc);
}

LRESULT CZelRichEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_NCCALCSIZE:
            // Only with a nonzero wParam does lParam point to NCCALCSIZE_PARAMS; otherwise it is a
            // plain rectangle, and the cast would be wrong.
            if (wParam != 0 && lParam != 0) {
                pal::RECT& r = reinterpret_cast<pal::NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
                // Takes one pixel from each side before the base class works out its own areas: a
                // window of 100 by 50 leaves 98 by 48 for it.
                r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
            }
            break;
        case pal::WM_NCPAINT: {
            const LRESULT result = pal::CRichEditCtrl::WindowProc(message, wParam, lParam);
            PaintFrame();
            return result;
        }
        case pal::WM_SIZE: {
            // The base class goes first so that it can fit its formatting rectangle to the new
            // size; the centring then starts from that rectangle. A width or height of 0 is
            // skipped, as there is no area to centre in.
            const LRESULT result = pal::CRichEditCtrl::WindowProc(message, wParam, lParam);
            if (pal::LOWORD(static_cast<pal::DWORD>(lParam)) >= 1 &&
                pal::HIWORD(static_cast<pal::DWORD>(lParam)) >= 1)
                zelcontrol::RichEditCentreFirstLine(this);
            return result;
        }
        default:
            break;
    }
    return pal::CRichEditCtrl::WindowProc(message, wParam, lParam);
}
