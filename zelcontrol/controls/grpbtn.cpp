// The group button's selection window, its item text painter and its tooltip holder.

#include "grpbtn.h"

#include <algorithm>
#include <cstring>

#include "memdc.h"
#include "pal/message.h"
#include "pal/resources.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/resource.h"

using pal::BOOL;
using pal::RECT;
using pal::UINT;

// --- tooltip holder ---

int CGrpBtnToolTip::Create(pal::CWnd* owner, pal::HINSTANCE) {
    if (owner == nullptr) return 0;
    // A second call keeps the tip that exists. A new one is stored only after its window was
    // created, so a set m_tip means creation worked once, and a failure returns 0 with nothing
    // kept.
    if (!m_tip) {
        auto tip = std::make_unique<pal::CToolTipCtrl>();
        // TTS_ALWAYSTIP shows the tip even when the owner's window is inactive, and TTS_NOPREFIX
        // keeps an '&' in the text as it is.
        if (!tip->Create(owner, pal::TTS_ALWAYSTIP | pal::TTS_NOPREFIX)) return 0;
        m_tip = std::move(tip);
    }
    m_pOwner = owner;
    m_tip->AddTool(owner, "");
    m_tip->SetDelayTime(500);
    m_tip->SetMaxTipWidth(32767);
    return 1;
}

void CGrpBtnToolTip::SetTextIfChanged(const char* text) {
    // Spares the tip an update on each move of the pointer within the same item. A null text
    // counts as an empty one.
    if (std::strcmp(text ? text : "", m_szText) != 0) SetText(text);
}

void CGrpBtnToolTip::SetText(const char* text) {
    std::strncpy(m_szText, text ? text : "", sizeof m_szText - 1);
    // strncpy writes no end mark when the text fills the buffer, so the last byte is set by hand.
    m_szText[sizeof m_szText - 1] = 0;
    if (m_tip && m_tip->IsWindow() && m_pOwner != nullptr) {
        m_tip->UpdateTipText(m_szText, m_pOwner);
        // An empty text also hides a tip that is showing now. Without a tip window the text is
        // just kept in the buffer.
        if (m_szText[0] == 0) m_tip->Pop();
    }
}

void CGrpBtnToolTip::Destroy() {
    if (m_tip && m_tip->IsWindow()) m_tip->DestroyWindow();
    // With the pointer reset, a second call does nothing, and a later SetText just fills the
    // buffer.
    m_tip.reset();
}

// --- item text ---

void GroupButtonDrawItemText(pal::CWnd* owner, pal::CDC* dc, RECT rc, const std::string& text, BOOL selected,
                             BOOL disabled, pal::CFont* font) {
    // Without a font from the caller the owner's window font is used; without either, the one
    // already selected in the DC stays.
    if (font == nullptr && owner != nullptr && owner->IsWindow()) font = owner->GetFont();
    pal::CFont* old = font ? dc->SelectObject(font) : nullptr;
    if (selected) {
        // A pressed item moves its text one pixel right and down. rc is a copy, so the caller's
        // cell does not move.
        rc.left += 1;
        rc.right += 1;
        rc.top += 1;
        rc.bottom += 1;
    }
    RECT m = rc;
    // DrawText centres wrapped lines sideways but not as a block in height, so the text is
    // measured first. A text of 40 by 12 in a cell of 60 by 20 gives dx 10 and dy 4.
    dc->DrawText(text, &m, pal::DT_CALCRECT | pal::DT_WORDBREAK | pal::DT_CENTER);
    const int dx = ((rc.right - rc.left) - (m.right - m.left)) / 2;
    const int dy = ((rc.bottom - rc.top) - (m.bottom - m.top)) / 2;
    RECT out{rc.left + dx, rc.top + dy, rc.left + dx + (m.right - m.left), rc.top + dy + (m.bottom - m.top)};
    const int old_mode = dc->SetBkMode(pal::TRANSPARENT);
    const pal::COLORREF old_color = dc->SetTextColor(zelGetColor2(disabled ? 30 : 2, 0));
    dc->DrawText(text, &out, pal::DT_CENTER | pal::DT_WORDBREAK);
    // Colour, mode and font go back to what they were, since the caller draws further items with
    // the same DC.
    dc->SetTextColor(old_color);
    dc->SetBkMode(old_mode);
    if (old) dc->SelectObject(old);
}

// --- selection window ---

CGrpBtnSelectWnd::CGrpBtnSelectWnd() : m_crBack(RgbMakePimColor(zelGetColor2(1, 0))) {
    m_ownFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, pal::DEFAULT_CHARSET, 0, 0, 2, 1, "Kib Text");
    // m_pFont is what measuring and painting use; it points to the window's own font until SetFont
    // lends another.
    m_pFont = &m_ownFont;
}

CGrpBtnSelectWnd::~CGrpBtnSelectWnd() {
    m_tip.Destroy();
    if (IsWindow()) DestroyWindow();
}

void CGrpBtnSelectWnd::SetItems(pal::COLORREF back, int gap, const std::list<CGrpBtnItem*>& items) {
    // The records are copied, hidden ones left out. The window can then change flags freely and
    // does not depend on the button's list while its loop runs.
    m_items.clear();
    for (const CGrpBtnItem* item : items)
        if (item != nullptr && !item->bHidden) m_items.push_back(std::make_unique<CGrpBtnItem>(*item));
    m_crBack = RgbMakePimColor(back);
    m_nGap = gap;
}

void CGrpBtnSelectWnd::SetFont(pal::CFont* font) {
    if (font == nullptr) return;
    // The window's own font is given up for the lent one, which is not copied: it has to live as
    // long as the window measures or paints. A null font keeps the own one.
    m_ownFont.DeleteObject();
    m_pFont = font;
    m_bFontBorrowed = 1;
}

BOOL CGrpBtnSelectWnd::CreatePopup(pal::CWnd* group_button) {
    const char* cls = pal::AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    // The size is provisional, as ShowAt computes the real one from the items before the window is
    // shown.
    return CreateEx(0, cls, "", pal::WS_POPUP | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                    RECT{0, 0, 100, 250}, group_button, 0);
}

int CGrpBtnSelectWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    // -1 stops the creation, so CreatePopup fails and the selection ends without a choice.
    if (CTrackCtrl<pal::CWnd>::OnCreate(cs) == -1) return -1;
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    m_tip.Create(this, zelcontrol::ModuleHandle());
    return 0;
}

int CGrpBtnSelectWnd::TextWidth(const std::string& text) const {
    pal::CClientDC dc(nullptr);
    pal::CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    // Four pixels more than the bare text, so it does not touch the button's border.
    const int width = dc.GetTextExtent(text).cx + 4;
    if (old) dc.SelectObject(old);
    return width;
}

RECT CGrpBtnSelectWnd::ItemRect(const CGrpBtnItem& item, int y) const {
    // Each item gets its own width, not that of the widest one, so a click to the right of a short
    // item hits nothing. Icon items are squares of the row height.
    const int w = item.bHasIcon ? m_nRowHeight : TextWidth(item.strText);
    return RECT{4, y, 4 + w, y + m_nRowHeight};
}

void CGrpBtnSelectWnd::ShowAt(int x, int y, int row_height) {
    m_nRowHeight = row_height;
    int n = 0, s = 0;
    m_nWidest = 0;
    for (const auto& item : m_items) {
        if (item->nKind == 1) {
            // Separators add their own space and are not counted as rows, just as OnPaint and
            // HitTrack step over them.
            s += 2 + 2 * m_nGap;
        } else {
            m_nWidest = std::max(m_nWidest, item->bHasIcon ? row_height : TextWidth(item->strText));
            ++n;
        }
    }
    // Without any item row there is no gap between rows to count (not one gap less).
    const int height = n * row_height + 8 + (n > 0 ? (n - 1) * m_nGap : 0) + s;
    const int width = m_nWidest + 8;
    RECT desktop{0, 0, pal::GetSystemMetrics(0 /*SM_CXSCREEN*/), pal::GetSystemMetrics(1 /*SM_CYSCREEN*/)};
    // When the list would come within one row height of the screen's bottom, it opens upwards
    // instead. With a screen height of 1000, rows of 20, height 78 and y 910, 980 is less than
    // 988, so y becomes 812 and the window ends at 890, above the button's row.
    if (desktop.bottom - row_height < y + height) y -= row_height + height;
    SetWindowPos(nullptr, x, y, width, height, pal::SWP_NOZORDER);
    ShowWindow(pal::SW_SHOW);
}

void CGrpBtnSelectWnd::DrawItemIcon(pal::CDC* dc, int icon_id, BOOL has_text, RECT rc, RECT* text_rc,
                                    BOOL pressed, BOOL disabled) {
    void* icon =
        GetImageResource(nullptr, zeldrawing::MakeIntResource(static_cast<UINT>(icon_id & 0xFFFF)), 1, 0, 0);
    // Without the image nothing is drawn and text_rc stays as it was, so a text would use the
    // whole cell.
    if (icon == nullptr) return;
    const pal::SIZE size = pal::GetIconSize(static_cast<pal::HICON>(icon));
    // Odd sizes are rounded down to even ones, 17 to 16, before they are used for centring.
    const int iw = 2 * (size.cx / 2), ih = 2 * (size.cy / 2);
    RECT r = rc;
    if (!has_text) {
        r.left += ((r.right - r.left) - iw) / 2;
    } else {
        r.left += 3;
        // The text starts behind the icon: with an icon 16 wide its area begins 19 pixels into the
        // cell.
        if (text_rc) text_rc->left += iw + 3;
    }
    r.top += ((r.bottom - r.top) - ih) / 2;
    if (pressed) {
        // The same one pixel shift as for pressed text, so icon and text move together.
        r.left += 1;
        r.top += 1;
    }
    dc->DrawState(pal::POINT{r.left, r.top}, pal::SIZE{r.right - r.left, r.bottom - r.top},
                  static_cast<pal::HICON>(icon),
                  pal::DST_ICON | (disabled ? pal::DSS_DISABLED : pal::DSS_NORMAL));
    // Pairs with GetImageResource above; the early return had nothing to release.
    ReleaseResource(icon);
}

void CGrpBtnSelectWnd::OnPaint() {
    pal::CPaintDC paint(this);
    zelcontrol::CMemDC dc(&paint);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, PimColorGetColor(m_crBack, 0.0f, 0.0f));
    dc.Draw3dRect(&client, zelGetColor2(22, 0), zelGetColor2(22, 0));
    // The start at 4 and the steps per row and separator have to match HitTrack and the height in
    // ShowAt, or clicks would land on the wrong item.
    int y = 4;
    for (const auto& item : m_items) {
        if (item->nKind == 1) {
            RECT sep{4, y + m_nGap, client.right - 4, y + m_nGap + 2};
            dc.Draw3dRect(&sep, 0x707070, 0xFFFFFF);
            y += 2 + 2 * m_nGap;
            continue;
        }
        RECT rc = ItemRect(*item, y);
        // A checked item looks pressed while it stays checked; disabled still goes before it
        // below.
        const bool selected = item->bPressed || (item->bCheckable && item->bChecked);
        int state = 1;
        if (item->bDisabled) {
            state = 8;
        } else if (selected || (item->bHot && item->bCaptured)) {
            state = 4;
        } else if (item->bHot) {
            state = 2;
        } else if (item->bFocus && m_bFocused) {
            state = 0x10;
        }
        GetIDrawHelper()->DrawButtonFace(&dc, rc, zelGetColor2(17, 0), state, 15, 0, pal::FALSE);
        RECT text_rc = rc;
        if (item->bHasIcon)
            DrawItemIcon(&dc, item->nIcon, !item->strText.empty(), rc, &text_rc,
                         selected ? pal::TRUE : pal::FALSE, item->bDisabled);
        if (!item->strText.empty())
            GroupButtonDrawItemText(this, &dc, text_rc, item->strText, selected ? pal::TRUE : pal::FALSE,
                                    item->bDisabled, m_pFont);
        y += m_nRowHeight + m_nGap;
    }
}

// Item states: bPressed is "selected" (drawn pressed), bCaptured "pressed" (the button went
// down on the item and is held).
std::optional<int> CGrpBtnSelectWnd::HitTrack(Hit mode, pal::CPoint point) {
    std::optional<int> result;
    m_strTip.clear();
    int y = 4;
    for (const auto& item_ptr : m_items) {
        CGrpBtnItem& item = *item_ptr;
        if (item.nKind == 1) {
            y += 2 + 2 * m_nGap;
            continue;
        }
        const RECT rc = ItemRect(item, y);
        y += m_nRowHeight + m_nGap;
        const bool inside =
            point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom;
        if (!inside) {
            if (mode == Hit::kClear) {
                item.bHot = pal::FALSE;
            } else if (mode == Hit::kRelease) {
                // A release elsewhere ends the hold, so dragging off an item and letting go
                // cancels the press.
                item.bCaptured = pal::FALSE;
                item.bPressed = pal::FALSE;
            } else {
                item.bHot = pal::FALSE;
                // A plain item loses its pressed look when the pointer leaves; bCaptured stays, so
                // coming back shows it pressed again.
                if (!item.bCheckable) item.bPressed = pal::FALSE;
            }
        } else if (mode == Hit::kMove) {
            item.bHot = pal::TRUE;
            m_strTip = item.strTooltip;
            for (const auto& other : m_items)
                if (other.get() != &item && other->bCaptured) item.bHot = pal::FALSE;
        } else if (mode == Hit::kPress) {
            for (const auto& other : m_items)
                other->bFocus = pal::FALSE;
            item.bPressed = pal::TRUE;
            item.bFocus = pal::TRUE;
            item.bCaptured = pal::TRUE;
        } else if (mode == Hit::kRelease) {
            // The press must have started on this same item: going down on one and up on another
            // chooses nothing.
            if (item.bCaptured && !item.bDisabled) {
                result = item.nId;
                // This is the copy held by the window. ShowMoreWindow makes the same change on the
                // button's own record.
                if (item.bCheckable) item.bChecked = item.bChecked ? pal::FALSE : pal::TRUE;
            }
            item.bPressed = pal::FALSE;
            item.bCaptured = pal::FALSE;
        }
        // Takes back whatever the branches set on a disabled item, so a press never captures it
        // and a release cannot choose it.
        if (item.bDisabled) item.bCaptured = item.bFocus = item.bHot = item.bPressed = pal::FALSE;
    }
    if (IsWindow()) Invalidate(pal::TRUE);
    // Every move hands the text on, also an unchanged one: the tip shows the same text in place
    // again, and an empty text keeps a hidden tip hidden, so nothing shows differently.
    if (mode == Hit::kMove) m_tip.SetText(m_strTip.c_str());
    return result;
}

void CGrpBtnSelectWnd::Close() {
    // Hidden first, then the loop is told to end. The window object still exists afterwards;
    // RunGroupButtonSelection destroys it after the loop.
    if (IsWindow()) ShowWindow(pal::SW_HIDE);
    zelcontrol::EndPopupLoop(this, &m_bRunning);
}

void CGrpBtnSelectWnd::OnMouseMove(UINT flags, pal::CPoint point) {
    HitTrack(Hit::kMove, point);
    CTrackCtrl<pal::CWnd>::OnMouseMove(flags, point);
}

void CGrpBtnSelectWnd::OnLButtonDown(UINT flags, pal::CPoint point) {
    HitTrack(Hit::kPress, point);
    CTrackCtrl<pal::CWnd>::OnLButtonDown(flags, point);
}

void CGrpBtnSelectWnd::OnLButtonUp(UINT flags, pal::CPoint point) {
    const std::optional<int> r = HitTrack(Hit::kRelease, point);
    CTrackCtrl<pal::CWnd>::OnLButtonUp(flags, point);
    if (r) {
        // The choice is stored before Close, because it is read as soon as the loop has ended.
        m_nChosenId = *r;
        m_bChosen = 1;
        Close();
    }
}

void CGrpBtnSelectWnd::OnSetFocus(pal::CWnd* old) {
    CTrackCtrl<pal::CWnd>::OnSetFocus(old);
    m_bFocused = 1;
}

void CGrpBtnSelectWnd::OnKillFocus(pal::CWnd* next) {
    CTrackCtrl<pal::CWnd>::OnKillFocus(next);
    m_bFocused = 0;
    // No item keeps the focus mark once the window has lost the focus, and the hot mark goes too,
    // since (-1, -1) is outside the items.
    for (const auto& item : m_items)
        item->bFocus = pal::FALSE;
    HitTrack(Hit::kClear, pal::CPoint(-1, -1));
}

void CGrpBtnSelectWnd::OnEnable(BOOL enable) {
    CTrackCtrl<pal::CWnd>::OnEnable(enable);
    if (!enable) HitTrack(Hit::kClear, pal::CPoint(-1, -1));
}

void CGrpBtnSelectWnd::OnMouseLeave() {
    HitTrack(Hit::kClear, pal::CPoint(-1, -1));
}

void CGrpBtnSelectWnd::OnActivate(UINT state, pal::CWnd* other, BOOL minimized) {
    CTrackCtrl<pal::CWnd>::OnActivate(state, other, minimized);
    // A click into another window of the program deactivates this one, which closes the list
    // without a choice.
    if (state == pal::WA_INACTIVE) Close();
}

pal::LRESULT CGrpBtnSelectWnd::WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    const pal::LRESULT result = CTrackCtrl<pal::CWnd>::WindowProc(message, wParam, lParam);
    if (message == pal::WM_CANCELMODE) HitTrack(Hit::kClear, pal::CPoint(-1, -1));
    // A wParam of 0 means that another application became active; the list does not stay open over
    // it.
    if (message == pal::WM_ACTIVATEAPP && wParam == 0) Close();
    return result;
}

BOOL CGrpBtnSelectWnd::PreTranslateMessage(pal::MSG* msg) {
    // A double click counts as a second press.
    if (msg->message == pal::WM_LBUTTONDBLCLK) msg->message = pal::WM_LBUTTONDOWN;
    return CTrackCtrl<pal::CWnd>::PreTranslateMessage(msg);
}

std::optional<int> RunGroupButtonSelection(pal::CWnd* button, pal::COLORREF back, int gap,
                                           const std::list<CGrpBtnItem*>& items, pal::CFont* font,
                                           QPointer<CGrpBtnSelectWnd>* open) {
    if (button == nullptr || !button->IsWindow()) return std::nullopt;
    auto wnd = std::make_unique<CGrpBtnSelectWnd>();
    // Items and font go in before the window is shown, since ShowAt measures them to find its
    // size.
    wnd->SetItems(back, gap, items);
    if (font != nullptr) wnd->SetFont(font);
    if (!wnd->CreatePopup(button)) return std::nullopt;
    // Set before the window is shown and activated, so a Close that comes during those steps is
    // not overwritten.
    wnd->m_bRunning = 1;
    RECT rc;
    button->GetWindowRect(&rc);
    // In screen coordinates the list starts a square's width from the button's right edge, under
    // the more button of the separate style, and one pixel below it. The button's height serves as
    // the row height.
    wnd->ShowAt(rc.right - (rc.bottom - rc.top), rc.bottom + 1, rc.bottom - rc.top);
    wnd->SetActiveWindow();
    if (open != nullptr) *open = wnd.get();  // cleared by itself when the window object goes
    // Returns when Close has ended the loop. The button may be gone by then, so the lines after it
    // use just the window and not the button, the items or open.
    zelcontrol::RunPopupLoop(wnd.get(), &wnd->m_bRunning);
    // Empty when the list was closed without a choice, the same answer as when it could not be
    // opened.
    const std::optional<int> chosen = wnd->m_bChosen ? std::optional<int>(wnd->m_nChosenId) : std::nullopt;
    if (wnd->IsWindow()) wnd->DestroyWindow();
    return chosen;
}
