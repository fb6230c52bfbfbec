// The owner-drawn tab strip.

#include "zelcontrol/tab.h"

#include <algorithm>

#include "colors.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

// Paints a tab control completely by itself while the base control keeps the items, the selection
// and the tab rectangles. WM_PAINT leads to PaintAll, which fills the background and the page and
// then calls DrawItem for each tab. Layout decides between natural and squeezed tab widths.
// Changes to the tabs go through Relayout, which first forgets the remembered natural width,
// whereas a mere resize calls Layout directly and relies on that width.
ZELCONTROL_DEFINE_CLASS(CTabCtrlEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateTabCtrl, 505, zelcontrol::ITabCtrlEx)

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// A colour of the button colour table.
pal::COLORREF ButtonColor(int index) {
    return zelJXColor(static_cast<pal::WORD>(index), 0);
}

}  // namespace

CTabCtrlEx::CTabCtrlEx() : m_hFont(zelGetFont(3)) {
    LoadColors();
}

CTabCtrlEx::~CTabCtrlEx() {
    if (IsWindow()) DestroyWindow();
}

// Replaces the colours set through SetColorA to SetColorD as well. PaintAll calls it when the
// theme changes, unless m_bKeepColors is set.
void CTabCtrlEx::LoadColors() {
    m_crD = RgbMakePimColor(zelGetColor2(17, 0));
    m_crA = RgbMakePimColor(zelGetColor2(52, 0));
    m_crAccent = ButtonColor(29);
    m_crC = RgbMakePimColor(ButtonColor(29));
    m_crB = RgbMakePimColor(ButtonColor(5));
}

BOOL CTabCtrlEx::Create(const RECT& rect, pal::CWnd* parent, UINT id) {
    return pal::CTabCtrl::Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS |
                                     pal::WS_CLIPCHILDREN | pal::WS_TABSTOP | pal::TCS_OWNERDRAWFIXED,
                                 rect, parent, id);
}

void CTabCtrlEx::PreSubclassWindow() {
    // A control attached to an existing window did not pass through Create, so the owner-draw
    // style is added here too.
    ModifyStyle(0, pal::TCS_OWNERDRAWFIXED);
    pal::CTabCtrl::PreSubclassWindow();
}

void CTabCtrlEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_FRAME);
}

void CTabCtrlEx::SetColorA(PimColor color) {
    m_crA = color;
    Redraw();
}
void CTabCtrlEx::SetColorB(PimColor color) {
    m_crB = color;
    Redraw();
}
void CTabCtrlEx::SetColorC(PimColor color) {
    m_crC = color;
    Redraw();
}
void CTabCtrlEx::SetColorD(PimColor color) {
    m_crD = color;
    Redraw();
}

void CTabCtrlEx::SetWideAccent(int on) {
    m_bWideAccent = on;
    Redraw();
}

// Accepts a real line break or the four literal characters backslash, r, backslash, n, as captions
// may arrive with the escape unconverted.
bool CTabCtrlEx::IsTwoLine(const std::string& caption) {
    return caption.find("\r\n") != std::string::npos || caption.find("\\r\\n") != std::string::npos;
}

// In size mode 1 tabs are squeezed to fit the client width when their natural widths do not; in
// other modes they keep their natural widths, or at least the widest one if m_bEqualWidths is set.
void CTabCtrlEx::Layout() {
    if (!IsWindow()) return;
    if (m_nSizeMode != 1) {
        ModifyStyle(pal::TCS_FIXEDWIDTH, 0);
        // -1 restores the default minimum, so that the measuring below sees natural widths and not
        // the minimum of an earlier pass. Tabs of 40, 60 and 50 then get a minimum of 60.
        SetMinTabWidth(-1);
        if (m_bEqualWidths) {
            int widest = 0;
            for (int i = 0; i < GetItemCount(); ++i) {
                RECT rc{};
                GetItemRect(i, &rc);
                widest = std::max(widest, static_cast<int>(rc.right - rc.left));
            }
            SetMinTabWidth(widest);
        }
        Invalidate();
        return;
    }
    RECT client;
    GetClientRect(&client);
    const int available = client.right - client.left - 5;
    const int count = GetItemCount();
    if (count == 0 || available <= 0) return;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        RECT rc{};
        GetItemRect(i, &rc);
        total += rc.right - rc.left;
    }
    // Fixed equal widths: a client of 305 leaves 300 available, which gives four tabs 75 each. The
    // current height is passed back unchanged.
    auto squeeze = [&] {
        ModifyStyle(0, pal::TCS_FIXEDWIDTH);
        RECT first{};
        GetItemRect(0, &first);
        SetItemSize(pal::CSize(available / count, first.bottom - first.top));
    };
    if (total > available) {
        // Only the first overflow is recorded. Once squeezed, the tabs add up to no more than the
        // available width, so a later total no longer reveals what they need.
        if (m_nNaturalWidth == 0) m_nNaturalWidth = total;
        // For example, natural 400 in 300 is squeezed. Widened to 350, the total of 300 fits, but
        // 400 does not, so the tabs are squeezed again to the new width. At 450 the remembered 400
        // fits and natural widths return.
        squeeze();
    } else if (m_nNaturalWidth < available) {
        // Mode 0 sends the nested call into the first branch, which returns without recursing
        // further; the mode is then restored so that later resizes are still handled as mode 1.
        m_nSizeMode = 0;
        Layout();  // natural widths
        m_nSizeMode = 1;
    } else {
        squeeze();
    }
    Invalidate();
}

// For changes that alter the widths themselves, such as other tabs, font or padding, after which
// the remembered natural width would be stale.
void CTabCtrlEx::Relayout() {
    m_nNaturalWidth = 0;
    Layout();
}

// One two-line caption makes the whole strip taller, as the tabs share one height; all captions
// are therefore checked again after each insertion.
int CTabCtrlEx::InsertTab(int index, const char* caption) {
    const int at = static_cast<int>(pal::CTabCtrl::InsertItem(index, caption));
    bool two_line = false;
    for (int i = 0; i < GetItemCount(); ++i)
        two_line = two_line || IsTwoLine(GetItemText(i));
    if (GetItemCount() > 0) {
        RECT first{};
        GetItemRect(0, &first);
        const int height = first.bottom - first.top;
        // A nonzero m_nSingleLineHeight also serves as the mark that the strip is already
        // enlarged, which prevents a second enlargement. A height of 20 with a font height of 13
        // becomes 33, and 20 is restored once no caption has two lines.
        if (two_line && m_nSingleLineHeight == 0) {
            m_nSingleLineHeight = height;
            // A null window gives the screen's device context, enough for measuring the font. The
            // old font is selected back before the context is released.
            pal::CClientDC dc(nullptr);
            pal::HGDIOBJ old = dc.SelectObject(static_cast<pal::HGDIOBJ>(m_hFont));
            pal::TEXTMETRIC tm{};
            dc.GetTextMetrics(&tm);
            dc.SelectObject(old);
            SetItemSize(pal::CSize(first.right - first.left, m_nSingleLineHeight + tm.tmHeight));
        } else if (!two_line && m_nSingleLineHeight != 0) {
            SetItemSize(pal::CSize(first.right - first.left, m_nSingleLineHeight));
            m_nSingleLineHeight = 0;
        }
        // height was read before the enlargement above, so the first recorded value is the one
        // from before it.
        if (m_nTabHeight == 0) m_nTabHeight = height;
    }
    Relayout();
    return at;
}

BOOL CTabCtrlEx::DeleteTab(int index) {
    const BOOL result = pal::CTabCtrl::DeleteItem(index);
    Relayout();
    return result;
}

void CTabCtrlEx::put_ItemFixedWidth(int on) {
    m_bEqualWidths = on;
    if (!IsWindow()) return;
    Relayout();
    RECT rc;
    GetWindowRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const UINT flags = pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE;
    // Growing by one pixel and shrinking back delivers WM_SIZE although the final size is the
    // same, so Layout runs again with the new settings. The zero position is ignored because of
    // SWP_NOMOVE.
    SetWindowPos(nullptr, 0, 0, w + 1, h, flags);
    SetWindowPos(nullptr, 0, 0, w, h, flags);
}

void CTabCtrlEx::put_SizeMode(int mode) {
    m_nSizeMode = mode;
    // Passes the unchanged flag just to reuse the relayout and the forced resize there.
    put_ItemFixedWidth(m_bEqualWidths);
}

// Replaces all tabs by the pieces between semicolons; null clears them.
void CTabCtrlEx::put_Items(const char* text) {
    m_strItems = text != nullptr ? text : "";
    DeleteAllItems();
    int index = 0;
    std::string piece;
    // The added semicolon flushes the last piece. Empty pieces take no index: "A;;B" gives A at 0
    // and B at 1.
    for (char c : m_strItems + ";") {
        if (c != ';') {
            piece += c;
            continue;
        }
        if (!piece.empty()) InsertTab(index++, piece.c_str());
        piece.clear();
    }
}

// Turns the control's own rectangle into the page area in client coordinates, then widens it by 2
// pixels at the left, right and bottom.
LRESULT CTabCtrlEx::GetDisplayRect(RECT* rc) {
    if (rc == nullptr) return 0;
    GetWindowRect(rc);
    ScreenToClient(rc);
    const LRESULT r = SendMessage(pal::TCM_ADJUSTRECT, pal::FALSE, reinterpret_cast<LPARAM>(rc));
    rc->left -= 2;
    rc->right += 2;
    rc->bottom += 2;
    return r;
}

// The opposite direction, working on the caller's rectangle: the 2 pixels that GetDisplayRect adds
// are taken off again after the adjustment.
LRESULT CTabCtrlEx::GetWindowRectFromDisplay(RECT* rc) {
    if (rc == nullptr) return 0;
    const LRESULT r = SendMessage(pal::TCM_ADJUSTRECT, pal::TRUE, reinterpret_cast<LPARAM>(rc));
    rc->left += 2;
    rc->right -= 2;
    rc->bottom -= 2;
    return r;
}

// Empty here; PaintAll calls it after the last tab, with the same device context, so whatever it
// draws lies on top.
void CTabCtrlEx::OnPaintDone(pal::CDC* /*dc*/) {}

void CTabCtrlEx::PaintAll(pal::CDC* dc) {
    const int theme = mcfg_GetColorTheme();
    // The theme is compared at each paint, so a change takes effect with the next repaint and
    // needs no notice.
    if (theme != m_nColorTheme && !m_bKeepColors) {
        m_nColorTheme = theme;
        LoadColors();
    }
    zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
    RECT client;
    GetClientRect(&client);
    painter->FillRectOpaque(dc, client, Rgb(m_crA));
    RECT page{client.left - 4, client.top - 2, client.right + 3, client.bottom + 4};
    SendMessage(pal::TCM_ADJUSTRECT, pal::FALSE, reinterpret_cast<LPARAM>(&page));
    painter->FillRectOpaque(dc, RECT{page.left + 1, page.top + 1, page.right, page.bottom}, Rgb(m_crD));
    const int current = GetCurSel();
    // Runs from last to first because DrawItem fills 2 pixels to the left of its tab: the left
    // neighbour, drawn later, covers that overlap.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        pal::DRAWITEMSTRUCT dis;
        dis.CtlType = pal::ODT_TAB;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = pal::ODA_DRAWENTIRE;
        dis.itemState = i == current ? pal::ODS_SELECTED : 0;
        dis.hwndItem = m_hWnd;
        dis.hDC = dc->m_hDC;
        GetItemRect(i, &dis.rcItem);
        DrawItem(&dis);
    }
    OnPaintDone(dc);
}

void CTabCtrlEx::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
    const bool selected = static_cast<int>(dis->itemID) == GetCurSel();
    RECT r = dis->rcItem;
    r.top -= 2;
    // One row further down, so that the selected tab, filled in the page colour, merges with the
    // page below it.
    if (selected) r.bottom += 1;
    painter->FillRectOpaque(dc, RECT{r.left - 2, r.top + 3, r.right - 1, r.bottom + 1},
                            Rgb(selected ? m_crD : m_crA));
    const bool accent = selected && !m_bNoAccent;
    // The strip is 3 pixels high and starts at the item's top, since r.top was raised by 2 above.
    // The wide form reaches one pixel further on both sides.
    if (accent) {
        const RECT strip = m_bWideAccent ? RECT{r.left - 3, r.top + 2, r.right, r.top + 5}
                                         : RECT{r.left - 2, r.top + 2, r.right - 1, r.top + 5};
        painter->FillRectOpaque(dc, strip, m_crAccent);
    }
    std::string caption = GetItemText(static_cast<int>(dis->itemID));
    dc->SetBkMode(pal::TRANSPARENT);
    pal::HGDIOBJ old = dc->SelectObject(static_cast<pal::HGDIOBJ>(m_hFont));
    // Text starts from the item's own top again. With the shifts below it ends up 2 pixels down,
    // or 3 - 1 + 2 = 4 under an accent strip.
    r.top = dis->rcItem.top;
    pal::COLORREF color = Rgb(m_crB);
    if (accent) {
        r.top += 3;
        color = Rgb(m_crC);
    }
    const bool two_line = IsTwoLine(caption);
    // Only the first literal break is converted, four characters becoming two, which matches a
    // caption of two lines.
    if (caption.find("\\r\\n") != std::string::npos) caption.replace(caption.find("\\r\\n"), 4, "\r\n");
    RECT measured{0, 0, r.right - r.left, r.bottom - r.top};
    // DT_CALCRECT only measures. The single-line flag is left out for two-line captions, as it
    // would make the break count for nothing.
    dc->DrawText(caption, &measured,
                 pal::DT_CALCRECT | pal::DT_NOPREFIX | pal::DT_CENTER | pal::DT_VCENTER |
                     (two_line ? 0u : static_cast<UINT>(pal::DT_SINGLELINE)));
    int placement = 4;
    // A caption wider than its tab gets a margin of 2 pixels on each side and the other placement.
    // The focus rectangle is drawn only when the caption fits, as it is centred on the measured
    // text.
    if (measured.right - measured.left > r.right - r.left) {
        r.left += 2;
        r.right -= 2;
        placement = 1;
    } else if (m_bFocused && selected && m_bShowFocusRect) {
        const int w = measured.right - measured.left, h = measured.bottom - measured.top;
        const int x = (r.left + r.right - w) / 2, y = (r.top + r.bottom - h) / 2;
        const RECT focus{x, y, x + w, y + h};
        dc->DrawFocusRect(&focus);
    }
    if (accent) {
        r.top -= 1;
        r.bottom -= 1;
    }
    r.top += 2;
    painter->DrawMultiLineText(dc, 0, placement, color, caption.c_str(), 0, r);
    dc->SelectObject(old);
}

LRESULT CTabCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_ERASEBKGND:
            // PaintAll fills the whole client area, so a separate erase would only flicker.
            return pal::TRUE;
        case pal::WM_PAINT: {
            pal::CPaintDC dc(this);
            PaintAll(&dc);
            return 0;
        }
        case pal::WM_SETFONT: {
            const LRESULT r = pal::CTabCtrl::WindowProc(message, wParam, lParam);
            // The base control takes the font from the message, but drawing keeps to the control's
            // own. The padding changes the tab widths, hence Relayout.
            m_hFont = zelGetFont(3);
            SetPadding(pal::CSize(12, 5));
            Relayout();
            return r;
        }
        case pal::WM_SIZE: {
            const LRESULT r = pal::CTabCtrl::WindowProc(message, wParam, lParam);
            // Not Relayout: the natural width remembered before squeezing must survive a resize,
            // or widening the window could not bring the natural widths back.
            Layout();
            return r;
        }
        case pal::WM_SETFOCUS:
        case pal::WM_KILLFOCUS: {
            const LRESULT r = pal::CTabCtrl::WindowProc(message, wParam, lParam);
            m_bFocused = message == pal::WM_SETFOCUS ? 1 : 0;
            Invalidate(pal::FALSE);
            return r;
        }
        case pal::WM_CHAR: {
            const LRESULT r = pal::CTabCtrl::WindowProc(message, wParam, lParam);
            // Character 9 is the Tab key. GetKeyState is negative while a key is down, so
            // Shift+Tab reports 0x7F and Tab alone 0x7E to the parent.
            if (wParam == 9) {
                const int code = pal::GetKeyState(pal::VK_SHIFT) < 0 ? 0x7F : 0x7E;
                zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT2,
                                         zelcontrol::MakeEventWParam(GetDlgCtrlID(), code),
                                         static_cast<LPARAM>(m_hWnd));
            }
            return r;
        }
        case pal::WM_LBUTTONDOWN: {
            // The base class goes first so that GetCurSel names the tab just clicked. Its
            // selection notices run foreign code that may destroy the window, hence the check
            // before the trace.
            const LRESULT r = pal::CTabCtrl::WindowProc(message, wParam, lParam);
            if (IsWindow())
                zelmng_ContorlTrace(m_hWnd, 239, GetDlgCtrlID(), GetItemText(GetCurSel()).c_str(), 0);
            return r;
        }
        default:
            return pal::CTabCtrl::WindowProc(message, wParam, lParam);
    }
}
