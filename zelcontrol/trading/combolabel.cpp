// The combo label: the inner combo, the label text built from its rows, and the painting.

#include "combolabel.h"

#include "../controls/colors.h"
#include "pal/message.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

ZELCONTROL_DEFINE_CLASS(CComboLabel)
ZELCONTROL_DEFINE_CREATOR(zelCreateComboLabel, 532, zelcontrol::IComboLabel)

using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// Child id of the inner combo box only. The parent does not meet it in events, because WindowProc
// resends them under the label's own control id.
constexpr int kComboId = 100;

}  // namespace

// Reads the same colour slots and font numbers that Paint and WM_SETFONT read again later; a
// change here has to be made there too, or the look changes at the first refresh.
CComboLabel::CComboLabel()
    : m_crBack(RgbMakePimColor(zelGetColor2(1, 0))),
      m_crText(RgbMakePimColor(zelGetColor2(2, 0))),
      m_hFont(zelGetFont(4)),
      m_hBold(zelGetFont(3)) {}

CComboLabel::~CComboLabel() {
    // Destroyed here, while the object is still a whole CComboLabel, so that WM_DESTROY reaches
    // this class's WindowProc and takes the inner combo's window down first. From a base
    // destructor the virtual call would no longer arrive here.
    if (IsWindow()) DestroyWindow();
}

LRESULT CComboLabel::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

void CComboLabel::Redraw() {
    // RDW_UPDATENOW paints before the call returns, whereas RefreshLabel only invalidates and
    // leaves the painting to the next WM_PAINT.
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CComboLabel::SetText(const char* text) {
    if (!Live()) return;
    m_combo.SetText(text);
    RefreshLabel(-1);
}

void CComboLabel::SetEditMaskedText(const char* mask) {
    if (!Live()) return;
    m_combo.SetEditMaskedText(mask);
    Redraw();
}

// The type becomes part of the inner combo's window style in WM_CREATE, so it has to be chosen
// before the window exists; later calls are ignored. Type 3 sets both low bits, type 2 clears bit
// 0 and keeps bit 1, and other values change nothing.
void CComboLabel::SetComboType(int type) {
    if (IsWindow()) return;
    if (type == 3) m_nComboType |= 3;
    if (type == 2) m_nComboType = (m_nComboType & ~1) | 2;
}

int CComboLabel::AddItem(const char* text) {
    if (!Live()) return 0;
    const int at = m_combo.AddItem(text);
    RefreshLabel(-1);
    return at;
}

int CComboLabel::SetCurSel(int index) {
    const int result =
        Live() ? static_cast<int>(m_combo.SendMessage(pal::CB_SETCURSEL, static_cast<WPARAM>(index))) : 0;
    // The row is passed on directly, which saves the lookup by edit text. An index of -1 means
    // "look it up" to RefreshLabel.
    RefreshLabel(index);
    return result;
}

int CComboLabel::GetCurSel() {
    // Without a window the answer is 0, which is also the index of the first row; check GetCount
    // before relying on it.
    return Live() ? static_cast<int>(m_combo.SendMessage(pal::CB_GETCURSEL)) : 0;
}

int CComboLabel::GetCount() {
    return Live() ? static_cast<int>(m_combo.SendMessage(pal::CB_GETCOUNT)) : 0;
}

void CComboLabel::ShowDropDown(pal::BOOL show) {
    if (Live()) m_combo.SendMessage(pal::CB_SHOWDROPDOWN, show ? 1 : 0);
}

std::string CComboLabel::GetLBText(int index) {
    std::string text;
    if (Live()) m_combo.GetLBText(index, text);
    return text;
}

void CComboLabel::SetItemText(int row, int column, const char* text) {
    if (!Live()) return;
    m_combo.SetItemText(row, column, text);
    RefreshLabel(-1);
}

std::string CComboLabel::GetItemText(int row, int column) {
    std::string text;
    if (Live()) m_combo.GetItemTextAlias(row, column, text);
    return text;
}

void CComboLabel::SetBackColor(PimColor color) {
    // Kept even without a window. Unless the colours are fixed, Paint replaces it when it next
    // finds a changed colour theme.
    m_crBack = color;
    Redraw();
}

void CComboLabel::SetForeColor(PimColor color) {
    m_crText = color;
    if (Live()) m_combo.SetForeColor(color);
    Redraw();
}

void CComboLabel::ResetContent() {
    if (!Live()) return;
    m_combo.ResetContent();
    // No RefreshLabel is needed: with no rows left the label text is empty in each style.
    m_strLabel.clear();
    Redraw();
}

void CComboLabel::SetItemsText(const char* text) {
    if (!Live()) return;
    m_combo.SetItemsText(text);
    Redraw();
    RefreshLabel(-1);
}

void CComboLabel::SetLabelTextStyle(int style) {
    if (style == m_nStyle) return;
    m_nStyle = style;
    RefreshLabel(-1);
}

void CComboLabel::SetLabelTextAlign(int align) {
    // Combined with the DrawText flags as it is, so 0 is left, 1 centred and 2 right. Only the
    // single-value drawing uses it; the full-value styles place their pieces from the left.
    m_nAlign = align;
    Redraw();
}

void CComboLabel::SetCodeTableKey(const char* key) {
    if (!Live()) return;
    m_combo.SetCodeTableKey(key);
    Redraw();
    RefreshLabel(-1);
}

int CComboLabel::DeleteItem(int index) {
    if (!Live()) return -1;
    // CB_DELETESTRING answers with the number of rows left, or -1 on a bad index, the same value
    // given above when there is no window.
    const int result =
        static_cast<int>(m_combo.SendMessage(pal::CB_DELETESTRING, static_cast<WPARAM>(index)));
    RefreshLabel(-1);
    return result;
}

void CComboLabel::SortItems(int column, int mode) {
    if (!Live()) return;
    m_combo.SortItems(column, mode);
    RefreshLabel(-1);
}

void CComboLabel::RefreshInnerFrames() {
    // Nothing moves or resizes; SWP_FRAMECHANGED alone makes the combo work out its non-client
    // area again.
    const UINT flags = pal::SWP_FRAMECHANGED | pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER;
    if (Live()) {
        m_combo.SetWindowPos(nullptr, 0, 0, 0, 0, flags);
        m_combo.RefreshInnerFrame();
    }
}

// Rebuilds m_strLabel from the combo's rows. An index of -1 asks for the row whose column 0
// matches the edit text; if none matches, the current-value style shows nothing and the full-value
// styles mark no row.
void CComboLabel::RefreshLabel(int index) {
    if (!Live()) return;
    const int count = GetCount();
    if (count == 0) {
        m_strLabel.clear();
        Invalidate(pal::TRUE);
        return;
    }
    // The value shown is column 1 when there are several columns, else column 0.
    const int v = m_combo.GetColumnCount() > 1 ? 1 : 0;
    if (index == -1) index = m_combo.FindItem(0, 0, m_combo.GetEditText().c_str(), pal::FALSE);
    if (m_nStyle == zelcontrol::CCLS_CURVALUE) {
        m_strLabel = index >= 0 ? GetItemText(index, v) : std::string();
    } else if (m_nStyle == zelcontrol::CCLS_FULLVALUE || m_nStyle == zelcontrol::CCLS_NBFULLVALUE) {
        // The current row is enclosed in '@' marks, which Paint turns into bold. With rows
        // "1|Limit" and "2|Market" and index 1 the text becomes "(1:Limit @2:Market@)"; with a
        // single column the "1:" prefixes are left out.
        std::string text = "(";
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ' ';
            if (i == index) text += '@';
            if (v == 1) text += GetItemText(i, 0) + ":";
            text += GetItemText(i, v);
            if (i == index) text += '@';
        }
        m_strLabel = text + ")";
    }
    Invalidate(pal::TRUE);
}

void CComboLabel::Paint() {
    pal::CPaintDC dc(this);
    // The theme is compared at each paint, so a theme change needs no message of its own. Fixed
    // colours skip this and keep what the setters stored.
    if (mcfg_GetColorTheme() != m_nTheme && !m_nFixedColors) {
        m_nTheme = mcfg_GetColorTheme();
        m_crBack = RgbMakePimColor(zelGetColor2(1, 0));
        m_crText = RgbMakePimColor(zelGetColor2(2, 0));
    }
    RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, Rgb(m_crBack));
    if (!m_nDrawLabel) return;
    RECT label = rc;
    if (Live()) {
        RECT combo{};
        m_combo.GetWindowRect(&combo);
        // The combo sits at the left edge, so its width plus the gap is where the label starts: a
        // width of 76 and a gap of 2 put it at 78.
        label.left += (combo.right - combo.left) + m_nGap;
    }
    pal::COLORREF text_colour = Rgb(m_crText);
    if (!IsWindowEnabled()) {
        text_colour = zelGetColor2(21, 0);
        dc.FillSolidRect(&label, zelGetColor2(1, 0));
        dc.Draw3dRect(&label, zelGetColor2(21, 0), zelGetColor2(21, 0));
    } else if (m_nStyle != zelcontrol::CCLS_NBFULLVALUE) {
        dc.FillSolidRect(&label, ColorsetGetColor(7, 0.13f, -0.05f, 0));
        const pal::COLORREF frame = ColorsetGetColor(7, -0.3f, -0.15f, 0);
        dc.Draw3dRect(&label, frame, frame);
    }
    dc.SetBkMode(pal::TRANSPARENT);
    dc.SetTextColor(text_colour);
    RECT text{label.left + 3, label.top + 2, label.right - 3, label.bottom - 2};
    pal::HGDIOBJ old = dc.SelectObject(m_hFont);
    if (m_nStyle != zelcontrol::CCLS_FULLVALUE && m_nStyle != zelcontrol::CCLS_NBFULLVALUE) {
        dc.DrawText(m_strLabel, &text, static_cast<UINT>(m_nAlign) | pal::DT_VCENTER | pal::DT_SINGLELINE);
    } else {
        int part = 0;
        std::size_t start = 0;
        // Cuts the text at the '@' marks and draws the pieces side by side, moving text.left by
        // each width. The opening "(" is always piece 0 of a built text, so the marked row is
        // piece 1, the bold one: "(1:Limit ", "2:Market", ")".
        while (start <= m_strLabel.size()) {
            std::size_t at = m_strLabel.find('@', start);
            if (at == std::string::npos) at = m_strLabel.size();
            const std::string piece = m_strLabel.substr(start, at - start);
            if (!piece.empty()) {
                dc.SelectObject(part == 1 ? m_hBold : m_hFont);
                dc.DrawText(piece, &text, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
                text.left += dc.GetTextExtent(piece).cx;
                ++part;
            }
            // Steps over the mark. After the last piece this is size + 1, which ends the loop.
            start = at + 1;
        }
    }
    dc.SelectObject(old);
}

LRESULT CComboLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            // The base class goes first; the inner combo is created only once it has accepted the
            // window.
            if (CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam) == -1) return -1;
            ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
            const pal::DWORD style = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS |
                                     pal::WS_CLIPCHILDREN | pal::WS_VSCROLL | pal::WS_TABSTOP |
                                     pal::CBS_HASSTRINGS | pal::CBS_AUTOHSCROLL | pal::CBS_OWNERDRAWFIXED |
                                     static_cast<pal::DWORD>(m_nComboType);
            // Created with an empty rectangle; WM_SIZE gives it a place and a height.
            if (!m_combo.Create(style, RECT{0, 0, 0, 0}, this, kComboId)) return -1;
            m_combo.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
            m_combo.SetAutoFitWidth(1);
            return 0;
        }
        case pal::WM_SIZE: {
            const LRESULT result = CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
            if (Live()) {
                RECT combo{};
                m_combo.GetWindowRect(&combo);
                const int width = combo.right - combo.left;
                // Keeps the width the combo already has and uses 76 only while it has none. The
                // height follows the client area.
                m_combo.MoveWindow(0, 0, width == 0 ? 76 : width,
                                   pal::HIWORD(static_cast<pal::DWORD>(lParam)));
            }
            return result;
        }
        case pal::WM_SETFONT:
            // The font in wParam is not used: the control takes its own normal and bold fonts
            // again, so the two stay a pair.
            m_hFont = zelGetFont(4);
            m_hBold = zelGetFont(3);
            if (Live()) m_combo.SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 1);
            return 0;
        case pal::WM_ENABLE:
            if (Live()) m_combo.EnableWindow(wParam != 0);
            break;
        case pal::WM_SETFOCUS:
            if (Live()) {
                m_combo.SetFocus();
                return 0;
            }
            break;
        case pal::WM_DESTROY:
            if (Live()) m_combo.DestroyWindow();
            break;
        case pal::WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing first would only add flicker.
            return 1;
        case pal::WM_PAINT:
            Paint();
            return 0;
        case zelcontrol::WM_ZELCTRL_EVENT:
        case zelcontrol::WM_ZELCTRL_EVENT2: {
            const int code = static_cast<int>(pal::HIWORD(static_cast<pal::DWORD>(wParam)));
            if (code == 100 || code == 101) {
                RefreshLabel(-1);
            } else if (code == 116) {
                // Takes the row from the list selection instead of matching the edit text. If
                // nothing is selected, -1 makes RefreshLabel fall back to the text.
                RefreshLabel(GetCurSel());
            } else if (code == 121) {
                if ((m_combo.GetTextRequired() != 0 && m_combo.GetEditText().empty()) ||
                    (m_combo.GetDataVerifyFlag() && m_combo.GetDataVerifyFlagClearText()))
                    RefreshLabel(-1);
            }
            // Each event goes on with its code and lParam unchanged but with this control's id,
            // and after the label is refreshed, so a parent that reads LabelText in its handler
            // gets the new text. Both incoming messages leave as WM_ZELCTRL_EVENT.
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), code), lParam);
            return 0;
        }
        default:
            break;
    }
    return CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
}
