// The radio button group.

#include "radio.h"

#include <algorithm>
#include <cctype>

#include "colors.h"
#include "memdc.h"
#include "rects.h"
#include "trim.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"

// A row or column of mutually exclusive choices, drawn either as round radio marks or as a strip
// of buttons. The choices live in one list of item records; setters, mouse and keyboard only
// change flags in those records and ask for a repaint, and painting reads the flags back. Mouse
// input goes through the hit test, which maps a point to an item cell and moves the hot, pressed
// and selected flags. The arrow keys move the selection directly. User choices are reported to the
// parent window as an event carrying the item index, while selection through the setters is
// silent.
ZELCONTROL_DEFINE_CLASS(CRadioEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateRadioButton, 504, zelcontrol::IRadioButtonEx)

// The radio group in title mode: a caption strip that never takes the focus.
QB_EXPORT_C zelcontrol::IRadioButtonEx* zelCreateTitleCtrl() {
    zelcontrol::IRadioButtonEx* radio = zelCreateRadioButton();
    if (radio != nullptr) radio->SetTitleMode(1);
    return radio;
}

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;
using zelcontrol::RadioItem;

namespace {

// The non-empty pieces of a text split at ";".
std::vector<std::string> Pieces(const std::string& text) {
    // Appending one more ";" makes the loop flush the last piece too. Empty pieces vanish and
    // later ones move up: "A;;B" gives A at index 0 and B at index 1.
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text + ";") {
        if (c != ';') {
            piece += c;
            continue;
        }
        if (!piece.empty()) pieces.push_back(piece);
        piece.clear();
    }
    return pieces;
}

}  // namespace

// A new item gets the same theme colour that the control starts with as its foreground, so unset
// items match it.
zelcontrol::RadioItem::RadioItem() : text_color(RgbMakePimColor(zelGetColor2(2, 0))) {}

CRadioEx::CRadioEx()
    : m_crBack(RgbMakePimColor(zelGetColor2(1, 0))),
      m_crFore(RgbMakePimColor(zelGetColor2(2, 0))),
      m_crBorder(ColorsetMakePimColor(18, 0.0f, 0.0f)),
      m_hFont(zelGetFont(4)),
      m_hBoldFont(zelGetFont(3)) {
    // InvalidateAll tests for a window first, so this call is fine before one exists.
    SetItemCount(1);
}

CRadioEx::~CRadioEx() {
    // The items go first, so handlers that run during DestroyWindow loop over an empty list. The
    // window has to be destroyed in this body: here the object is still a CRadioEx and its own
    // WindowProc receives WM_DESTROY, which would no longer be so in a base destructor.
    m_items.clear();
    if (IsWindow()) DestroyWindow();  // its tool goes with the window
}

// RDW_UPDATENOW paints before the call returns. InvalidateAll only marks the area, so several
// changes in a row are merged into one later WM_PAINT.
void CRadioEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CRadioEx::InvalidateAll() {
    if (IsWindow()) InvalidateRect(nullptr, pal::TRUE);
}

// --- items ---

void CRadioEx::SetItemCount(int count) {
    m_items.clear();
    // A negative count is taken as none: the count always matches the item records.
    m_nItemCount = std::max(0, count);
    for (int i = 0; i < m_nItemCount; ++i)
        m_items.push_back(std::make_unique<RadioItem>());
    InvalidateAll();
}

void CRadioEx::SetVertical(int on) {
    m_bVertical = on;
    InvalidateAll();
}

void CRadioEx::SetCellAutoWidth(int on) {
    m_bCellAutoWidth = on;
    InvalidateAll();
}

// Selects one item without notifying the parent. Index -1 clears the selection; an invalid or
// disabled index leaves the current selection as it was.
void CRadioEx::SetCurSel(int index) {
    if (index == -1) {
        for (auto& item : m_items)
            item->selected = 0;
        InvalidateAll();
        return;
    }
    if (!Valid(index) || m_items[static_cast<std::size_t>(index)]->disabled) return;
    for (auto& item : m_items) {
        item->selected = 0;
        // PaintButtons draws a pressed item as held down even when it is not selected, so the old
        // button must lose this flag as well.
        if (m_bButtonLook) item->pressed = 0;
    }
    m_items[static_cast<std::size_t>(index)]->selected = 1;
    InvalidateAll();
}

int CRadioEx::GetCurSel() {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->selected) return static_cast<int>(i);
    return -1;
}

void CRadioEx::SetItemText(int index, const char* text) {
    if (!Valid(index)) return;
    m_items[static_cast<std::size_t>(index)]->text = text != nullptr ? text : "";
    InvalidateAll();
}

std::string CRadioEx::GetItemText(int index) {
    return Valid(index) ? m_items[static_cast<std::size_t>(index)]->text : std::string();
}

void CRadioEx::SetItemTooltip(int index, const char* text) {
    if (!Valid(index)) return;
    // This flag turns on the tooltip work in PreTranslateMessage and the tool removal in
    // WM_DESTROY.
    m_bHasTooltips = 1;
    m_items[static_cast<std::size_t>(index)]->tooltip = text != nullptr ? text : "";
    // Only a window can be a tool: before the window exists the item keeps the text, but no tip
    // is registered for it.
    if (IsWindow()) zelcontrol::GetGlobalToolTipCtrl()->SetTooltip(this, text != nullptr ? text : "", 1);
}

// Disabling the selected item does not deselect it; GetCurSel still returns it.
void CRadioEx::SetItemDisabled(int index, int disabled) {
    if (!Valid(index)) return;
    m_items[static_cast<std::size_t>(index)]->disabled = disabled;
    InvalidateAll();
}

void CRadioEx::SetItemTextColor(int index, PimColor color) {
    if (!Valid(index)) return;
    m_items[static_cast<std::size_t>(index)]->text_color = color;
    InvalidateAll();
}

PimColor CRadioEx::GetItemTextColor(int index) {
    return Valid(index) ? m_items[static_cast<std::size_t>(index)]->text_color : m_crFore;
}

void CRadioEx::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}

void CRadioEx::SetForeColor(PimColor color) {
    m_crFore = color;
    // With a window, the colour also replaces every item's own colour, including those from
    // SetItemTextColor. Without one, only the control's foreground changes.
    if (!IsWindow()) return;
    for (auto& item : m_items)
        item->text_color = color;
    Redraw();
}

void CRadioEx::SetBorderColor(PimColor color) {
    m_crBorder = color;
    Redraw();
}

void CRadioEx::SetBorderStyle(int style) {
    m_nBorderStyle = style;
    Redraw();
}

void CRadioEx::SetTextAlign(int align) {
    m_nTextAlign = align;
    Redraw();
}

void CRadioEx::SetBoldSelected(int on) {
    m_bBoldSelected = on;
    Redraw();
}

void CRadioEx::SetLookStyle(int style) {
    m_nLookStyle = style;
    RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CRadioEx::SetColorSet(int colorset) {
    m_nColorSet = colorset;
    InvalidateAll();
}

// Takes a ";"-separated list, replaces all items and selects the first one, without an event. Null
// or an empty list leaves zero items and no selection.
void CRadioEx::SetItems(const char* text) {
    m_strItems = text != nullptr ? text : "";
    const std::vector<std::string> pieces = Pieces(m_strItems);
    SetItemCount(static_cast<int>(pieces.size()));
    for (std::size_t i = 0; i < pieces.size(); ++i)
        SetItemText(static_cast<int>(i), pieces[i].c_str());
    if (m_nItemCount != 0) SetCurSel(0);
}

// --- geometry, hit testing, input ---

int CRadioEx::ItemWidth(int index) {
    std::string text = GetItemText(index);
    // Texts may hold the line break spelled out as the four characters \r\n; these are turned into
    // a real break first, so both forms are measured alike.
    for (std::size_t at = text.find("\\r\\n"); at != std::string::npos; at = text.find("\\r\\n"))
        text.replace(at, 4, "\r\n");
    if (text.find("\r\n") != std::string::npos) {
        // Every line break becomes ";", and the first of the longest ";"-separated pieces counts.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n"))
            text.replace(at, 2, ";");
        std::string longest;
        // Longest means most bytes, not most pixels. For a text of "Buy", a break and "Limit
        // order", only "Limit order" is measured.
        for (const std::string& piece : Pieces(text))
            if (piece.size() > longest.size()) longest = piece;
        text = longest;
    }
    // A screen DC is enough for measuring, so this works before the control has a window. The old
    // font goes back in before the DC is released, as GDI expects.
    pal::CClientDC dc(nullptr);
    pal::HGDIOBJ old = dc.SelectObject(static_cast<pal::HGDIOBJ>(m_hFont));
    const int width = static_cast<int>(dc.GetTextExtent(text).cx);
    dc.SelectObject(old);
    return width + 4 + (m_bTitleMode ? 0 : 14);
}

// The button look is tested first, so it is always laid out side by side, whatever the vertical
// and auto-width settings say.
RECT CRadioEx::HitCell(int index) {
    RECT client;
    GetClientRect(&client);
    // At least 1, so an empty group does not divide by zero.
    const int n = std::max(1, m_nItemCount);
    const int W = client.right, H = client.bottom;
    if (m_bButtonLook || !m_bVertical) {
        if (!m_bButtonLook && m_bCellAutoWidth) {
            int left = 0;
            for (int i = 0; i < index; ++i)
                left += ItemWidth(i);
            return RECT{left, 0, left + ItemWidth(index), H};
        }
        // Integer division drops the remainder: a width of 100 with 3 items gives cells 0-33,
        // 33-66 and 66-99.
        return RECT{index * (W / n), 0, index * (W / n) + W / n, H};
    }
    return RECT{0, index * (H / n), W, index * (H / n) + H / n};
}

// Updates the item flags for one mouse action and returns the enabled item under the point, or -1.
// With item 0 selected, pressing item 1 sets its pressed flag and clears that of item 0; releasing
// there selects item 1, deselects item 0 and returns 1.
int CRadioEx::HitTest(Action action, pal::POINT p) {
    int hit = -1, previous = -1;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        RadioItem& item = *m_items[static_cast<std::size_t>(i)];
        if (Inside(HitCell(i), p) && !item.disabled) {
            hit = i;
            if (action == Action::kMove) item.hot = 1;
            if (action == Action::kDown) item.pressed = 1;
            if (action == Action::kUp) {
                // A release counts only on an item that was pressed before. Pressing one item and
                // releasing on another gives -1, and the selection stays.
                if (item.pressed)
                    item.selected = 1;
                else
                    hit = -1;
            }
        } else {
            item.hot = 0;
            if (action == Action::kUp && m_bButtonLook && !item.selected) item.pressed = 0;
            // Remembers the item that has to give way. On a press this may be one that is merely
            // pressed; otherwise only the selected item counts.
            if (action == Action::kDown ? (item.pressed || item.selected) : item.selected) previous = i;
        }
    }
    // The old item loses its state only when a new one was really hit, so a click beside the cells
    // never leaves the group without a selection.
    if (hit != -1 && previous != -1) {
        RadioItem& prev = *m_items[static_cast<std::size_t>(previous)];
        if (action == Action::kMove) prev.hot = 0;
        if (action == Action::kDown) prev.pressed = 0;
        if (action == Action::kUp) prev.pressed = prev.selected = 0;
    }
    return hit;
}

LRESULT CRadioEx::SendCtrlEvent(int index) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT,
                                    zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_RADIO_SELECT),
                                    static_cast<LPARAM>(index));
}

// Keyboard selection: walks from index in the direction of step past disabled items. With item 1
// disabled and item 0 selected, the right arrow starts at 1 and lands on 2. There is no
// wrap-around: running off either end changes nothing.
void CRadioEx::SelectFrom(int index, int step) {
    while (Valid(index) && m_items[static_cast<std::size_t>(index)]->disabled)
        index += step;
    if (!Valid(index)) return;
    const int last = GetCurSel();
    for (auto& item : m_items)
        item->selected = 0;
    m_items[static_cast<std::size_t>(index)]->selected = 1;
    InvalidateAll();
    // The parent hears only of a change from one item to another. The first selection made from an
    // empty state is silent.
    if (index != last && last != -1) SendCtrlEvent(index);
}

void CRadioEx::OnMouseEnter(int x, int y) {
    HitTest(Action::kMove, pal::POINT{x, y});
    Redraw();
}

void CRadioEx::OnMouseLeave() {
    for (auto& item : m_items) {
        item->hot = 0;
        // A button left while held down is let go, so a later release over it selects nothing.
        if (m_bButtonLook && !item->selected) item->pressed = 0;
    }
    Redraw();
}

BOOL CRadioEx::PreTranslateMessage(pal::MSG* msg) {
    if (msg != nullptr && msg->hwnd == m_hWnd) {
        if (msg->message == pal::WM_MOUSEMOVE && m_bHasTooltips) {
            const pal::POINT p{static_cast<int>(pal::LOWORD(static_cast<std::uintptr_t>(msg->lParam))),
                               static_cast<int>(pal::HIWORD(static_cast<std::uintptr_t>(msg->lParam)))};
            // The whole control is a single tool, so the tip text is swapped for that of the item
            // under the pointer before the message is relayed. Disabled items and items without a
            // text show no tip.
            for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
                const RadioItem& item = *m_items[static_cast<std::size_t>(i)];
                RECT cell{};
                {
                    const int saved = m_bButtonLook;
                    m_bButtonLook = 0;  // the classic cells, also in the button look
                    cell = HitCell(i);
                    m_bButtonLook = saved;
                }
                if (Inside(cell, p) && !item.tooltip.empty() && !item.disabled) {
                    zelcontrol::GetGlobalToolTipCtrl()->UpdateTipText(this, item.tooltip.c_str());
                    zelcontrol::GetGlobalToolTipCtrl()->RelayEvent(msg);
                    break;
                }
            }
        } else if (msg->message == pal::WM_KEYDOWN) {
            switch (static_cast<int>(msg->wParam)) {
                case pal::VK_LEFT:
                case pal::VK_UP:
                    // At item 0 there is nothing before it. With no selection the start would be
                    // -2, which SelectFrom rejects, while the right arrow starts at 0 and picks
                    // the first enabled item.
                    if (GetCurSel() - 1 != -1) SelectFrom(GetCurSel() - 1, -1);
                    break;
                case pal::VK_RIGHT:
                case pal::VK_DOWN:
                    SelectFrom(GetCurSel() + 1, 1);
                    break;
                default:
                    break;
            }
        }
    }
    // Mouse moves and arrow keys handled above are not swallowed; the base class still decides on
    // them.
    return CTrackCtrl<pal::CWnd>::PreTranslateMessage(msg);
}

LRESULT CRadioEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_PAINT: {
            // The order matters: mem is destroyed first, while the paint DC it was made from still
            // exists.
            pal::CPaintDC dc(this);
            zelcontrol::CMemDC mem(&dc);
            Paint(&mem);
            return 0;
        }
        case pal::WM_ERASEBKGND:
            // Reports the background as erased. Both painters fill the whole client area
            // themselves, so a separate erase would only cause flicker.
            return pal::TRUE;
        case pal::WM_LBUTTONDOWN:
            HitTest(Action::kDown, pal::POINT{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)});
            InvalidateAll();
            break;
        case pal::WM_LBUTTONUP: {
            // The parent may destroy this control while handling the event. The handle is kept in
            // a local so that it can be checked afterwards without touching a member.
            const pal::HWND self = m_hWnd;
            const int hit =
                HitTest(Action::kUp, pal::POINT{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)});
            InvalidateAll();
            if (hit != -1) {
                if (!m_bTitleMode) SetFocus();
                // Sent for every completed click, also on the item that was already selected,
                // unlike the keyboard path.
                SendCtrlEvent(hit);
                // If the handle no longer maps to this object, the object may be gone, so the code
                // leaves without using members or the base class.
                if (pal::CWnd::FromHandle(self) != this) return 0;
                zelmng_ContorlTrace(m_hWnd, 210, GetDlgCtrlID(), GetItemText(hit).c_str(), 0);
            }
            break;
        }
        case pal::WM_MOUSEMOVE:
            OnMouseEnter(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
            break;
        case pal::WM_SETFONT: {
            const LRESULT r = CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
            // The font handed in goes to the base class only; drawing uses the same two theme
            // fonts as the constructor, fetched anew.
            m_hFont = zelGetFont(4);
            m_hBoldFont = zelGetFont(3);
            Redraw();
            return r;
        }
        case pal::WM_SETFOCUS:
        case pal::WM_KILLFOCUS: {
            const LRESULT r = CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
            // With m_bShowFocus off, the flag keeps its value and painting shows no change of
            // focus.
            if (m_bShowFocus) m_bHasFocus = message == pal::WM_SETFOCUS ? 1 : 0;
            InvalidateRect(nullptr, pal::FALSE);
            return r;
        }
        case pal::WM_ENABLE: {
            const LRESULT r = CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
            Redraw();
            return r;
        }
        case pal::WM_DESTROY:
            // Whichever goes first, the window (with its screen) or the object, the shared tooltip
            // keeps no tool of a window that is gone.
            if (m_bHasTooltips) zelcontrol::GetGlobalToolTipCtrl()->RemoveTool(this);
            break;
        default:
            break;
    }
    return CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
}

// --- painting ---

void CRadioEx::Paint(pal::CDC* dc) {
    const int theme = mcfg_GetColorTheme();
    // On a theme change all colours are taken from the theme again, replacing any set through the
    // setters. m_nTheme is updated only in here, so while m_bKeepColors is on the change stays
    // pending and is applied by the first paint after it is turned off.
    if (theme != m_nTheme && !m_bKeepColors) {
        m_nTheme = theme;
        for (auto& item : m_items)
            item->text_color = RgbMakePimColor(zelGetColor2(2, m_nColorSet));
        m_crBack = RgbMakePimColor(m_nColorSet == 0 ? zelGetColor2(1, 0) : pal::GetSysColor(15));
        m_crFore = RgbMakePimColor(zelGetColor2(2, m_nColorSet));
        m_crBorder = RgbMakePimColor(zelGetColor2(22, m_nColorSet));
    }
    // Look style 2 draws nothing, but the theme colours above are still brought up to date.
    if (m_nLookStyle == 2) return;
    if (m_bButtonLook)
        PaintButtons(dc);
    else
        PaintClassic(dc);
}

void CRadioEx::PaintClassic(pal::CDC* dc) {
    zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
    RECT rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, Rgb(m_crBack));
    if (m_nBorderStyle != 0) {
        // Only border styles 1 and 2 have a separate colour for a disabled window; other styles
        // keep the border colour.
        const bool disabled_color = !IsWindowEnabled() && (m_nBorderStyle == 1 || m_nBorderStyle == 2);
        painter->DrawBorder(dc, m_nBorderStyle, &rc,
                            disabled_color ? zelGetColor2(21, m_nColorSet) : Rgb(m_crBorder));
    }
    if (m_nItemCount <= 0) return;
    if (m_nBorderStyle != 0) rc.left += 5;
    const int n = m_nItemCount;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    int next_left = rc.left;
    const bool has_focus = m_bHasFocus != 0;
    for (int i = 0; i < n && i < static_cast<int>(m_items.size()); ++i) {
        const RadioItem& item = *m_items[static_cast<std::size_t>(i)];
        RECT cell;
        if (m_bVertical) {
            cell = RECT{rc.left, rc.top + i * (H / n), rc.right, rc.top + i * (H / n) + H / n};
        } else if (m_bCellAutoWidth) {
            cell = RECT{next_left, rc.top, next_left + ItemWidth(i), rc.bottom};
            next_left = cell.right + 10;
        } else {
            cell = RECT{rc.left + i * (W / n), rc.top, rc.left + i * (W / n) + W / n, rc.bottom};
        }
        // Pressed wins over hot, and the disabled bit is added on top: a hot item in a disabled
        // window gives 2 | 4 = 6.
        int state = item.pressed ? 1 : item.hot ? 2 : 0;
        if (!IsWindowEnabled() || item.disabled) state |= 4;
        int accent = 0;
        // Look style 3 draws only items whose text is BUY or SELL in any letter case, each with
        // its own accent. Other items are skipped, though in auto-width mode their space has
        // already been used up.
        if (m_nLookStyle == 3) {
            std::string word = TrimSpaces(item.text);
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which char may hold for non-ASCII text.
            for (char& c : word)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (word == "BUY")
                accent = 50;
            else if (word == "SELL")
                accent = 51;
            else
                continue;
        }
        pal::HFONT font = m_bBoldSelected && item.selected ? m_hBoldFont : m_hFont;
        pal::HGDIOBJ old = font != nullptr ? dc->SelectObject(static_cast<pal::HGDIOBJ>(font)) : nullptr;
        const BOOL focused = item.selected && !item.disabled && has_focus;
        painter->DrawRoundRadio(dc, cell, state, focused, item.selected, Rgb(m_crBack), Rgb(item.text_color),
                                item.text.c_str(), m_nTextAlign, m_bTitleMode, accent);
        if (old != nullptr) dc->SelectObject(old);
    }
}

void CRadioEx::PaintButtons(pal::CDC* dc) {
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, Rgb(m_crBack));
    if (m_nItemCount <= 0) return;
    const int n = m_nItemCount;
    const int gap = zelGetControlHGap();
    // The gaps are taken off before dividing. A width of 101 with 3 buttons and a gap of 2 gives
    // (101 - 4) / 3 = 32, so the buttons start at 0, 34 and 68.
    const int w = (client.right - client.left - (n - 1) * gap) / n;
    RECT r{client.left, client.top, client.left + w, client.bottom};
    zeldrawing::IDrawHelper* helper = GetIDrawHelper();
    for (int i = 0; i < n && i < static_cast<int>(m_items.size()); ++i) {
        const RadioItem& item = *m_items[static_cast<std::size_t>(i)];
        // A selected button looks the same as a pressed one. The disabled bit is added below, so a
        // selected disabled button has state 4 | 8 = 12.
        int state = item.pressed || item.selected ? 4 : item.hot ? 2 : 1;
        const bool disabled = !IsWindowEnabled() || item.disabled;
        if (disabled) state |= 8;
        RECT face = r;
        int style = 5;
        if (i > 0) {
            face.left -= 1;
            style = i == n - 1 ? 10 : 0;
            // The last button takes the pixels lost in the division: in a width of 101 it ends at
            // 101 instead of 100. A single button already has the full width.
            if (i == n - 1) face.right = client.right;
        }
        if (helper != nullptr)
            helper->DrawButtonFace(dc, face, zelGetColor2(17, m_nColorSet), state, style, 0, 0);
        pal::HFONT font = m_bBoldSelected && item.selected ? m_hBoldFont : m_hFont;
        pal::HGDIOBJ old = font != nullptr ? dc->SelectObject(static_cast<pal::HGDIOBJ>(font)) : nullptr;
        RECT text_area = face;
        // The text of a pressed button moves one pixel right and down, without changing size.
        if (item.pressed) {
            text_area.left += 1;
            text_area.top += 1;
            text_area.right += 1;
            text_area.bottom += 1;
        }
        RECT measured = text_area;
        // DT_CALCRECT only measures and draws nothing. DrawText centres vertically for single
        // lines only, so the height of the wrapped text is needed to place it by hand. The font
        // must already be selected, or the size would be that of another font.
        dc->DrawText(item.text, &measured, pal::DT_CALCRECT | pal::DT_WORDBREAK | pal::DT_CENTER);
        const int tw = measured.right - measured.left, th = measured.bottom - measured.top;
        // In an area from 0 to 32, a text 20 wide starts at (0 + 32 - 20) / 2 = 6 and ends at 26.
        RECT centred{(text_area.left + text_area.right - tw) / 2, (text_area.top + text_area.bottom - th) / 2,
                     0, 0};
        centred.right = centred.left + tw;
        centred.bottom = centred.top + th;
        dc->SetBkMode(pal::TRANSPARENT);
        if (disabled) {
            dc->SetTextColor(zelGetColor2(30, m_nColorSet));
            dc->SetBkColor(zelGetColor2(29, m_nColorSet));
        } else {
            dc->SetTextColor(zelGetColor2(2, m_nColorSet));
            dc->SetBkColor(item.pressed ? 0xCDCDCD : zelGetColor2(17, m_nColorSet));
        }
        dc->DrawText(item.text, &centred, pal::DT_WORDBREAK | pal::DT_CENTER);
        if (old != nullptr) dc->SelectObject(old);
        // Advances the plain slot r, not face, so the widening of a single face does not shift the
        // buttons after it.
        r.left += w + gap;
        r.right += w + gap;
    }
}
