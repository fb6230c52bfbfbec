// The shared home of the order views' toolbar rows: painting, sideways scrolling, the notices
// passed on to the owner view, and the placing and making of the row's controls; and of the
// account notices and requests the views handle alike.

#include "ordersubwnd.h"

#include <algorithm>
#include <utility>

#include "accgrid.h"
#include "accinfownd.h"
#include "orderrecords.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "ugrid/ugctrl.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelTab/codeitem.h"
#include "zelTab/zeltab.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/labelex.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

namespace {

// Request ids below this are no sent request.
constexpr int kFirstOrderViewRequestId = 10;

// Shared release for the three control types. The caller's pointer is nulled before anything is
// torn down, so code that runs while the window is being destroyed finds no half-dead control in
// it, and a second call does nothing.
template <class Control>
void ReleaseOrderObject(Control*& control) {
    Control* c = std::exchange(control, nullptr);
    if (c == nullptr) return;
    // The window goes first and the reference second, because the window is reached through the
    // control object, which the release may end.
    if (pal::CWnd* w = c->GetWnd(); w != nullptr && w->IsWindow()) w->DestroyWindow();
    if (zelcore::IZelUnknown* unknown = c->GetUnknown()) unknown->Release();
}

// GetWindowRect gives screen coordinates, so the result is turned into the parent's client
// coordinates, the ones the parent paints in.
pal::RECT OrderChildRect(const pal::CWnd* parent, const pal::CWnd* child) {
    pal::RECT r{};
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

// LineTo leaves out its end point, but each line starts where the last one ended, so the four
// together close the outline. Unlike a RECT, r and b are themselves drawn on. The pen is whatever
// the caller has selected.
void DrawOrderFrame(pal::CDC& dc, int l, int t, int r, int b) {
    dc.MoveTo(l, t);
    dc.LineTo(r, t);
    dc.LineTo(r, b);
    dc.LineTo(l, b);
    dc.LineTo(l, t);
}

int OrderCaptionWidth(pal::CWnd* wnd, pal::CDC* dc, pal::CFont* font) {
    const std::string caption = wnd->GetWindowText();
    const pal::SIZE size = zelGetFontStringSize2(
        dc->GetSafeHdc(), font != nullptr ? static_cast<pal::HFONT>(*font) : 0, caption.c_str(), 1);
    return size.cx;
}

}  // namespace

// Starts the bar over at its left end. That end is 1, not 0, which matches the lower bound in
// OrderViewScrollPos, while m_nScrollPos restarts at 0.
void COrderSubWnd::SetScrollRange(int page) {
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_ALL;
    si.nMin = 1;
    si.nMax = GetGridFullWidth();
    // A negative page would turn into a huge value in the unsigned field, so it is raised to 0
    // first.
    si.nPage = static_cast<pal::UINT>(std::max(page, 0));
    si.nPos = 1;
    SetScrollInfo(pal::SB_HORZ, &si, pal::FALSE);
    SetScrollPos(pal::SB_HORZ, 1, pal::TRUE);
    m_nScrollPos = 0;
}

void COrderSubWnd::FitHorzScroll(int right, int page) {
    // Up to 120 pixels of the grid may stay out of view before a bar appears: with a full width of
    // 900, a right edge of 779 brings the bar and 780 does not.
    if (right < GetGridFullWidth() - 120) {
        ModifyStyle(0, pal::WS_HSCROLL, pal::SWP_FRAMECHANGED);
        SetUpScrollBar(page);
        ShowScrollBar(pal::SB_HORZ, pal::TRUE);
    } else {
        ModifyStyle(pal::WS_HSCROLL, 0, pal::SWP_FRAMECHANGED);
        ShowScrollBar(pal::SB_HORZ, pal::FALSE);
    }
}

void COrderSubWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
    pal::CPen pen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    pal::CPen* old = dc.SelectObject(&pen);
    // With FramesClient the outline runs round the whole client area and the child frames are
    // skipped. The null brush keeps Rectangle from painting over the background just filled. The
    // old pen is put back on both paths, since the local pen must not be destroyed while selected.
    if (FramesClient()) {
        dc.SelectStockObject(pal::NULL_BRUSH);
        dc.Rectangle(&rc);
        dc.SelectObject(old);
        return;
    }
    if (CUGCtrl* grid = GetFramedGrid(); grid != nullptr && grid->IsWindow()) {
        const pal::RECT r = OrderChildRect(this, grid);
        DrawOrderFrame(dc, r.left - 1, r.top + 24, r.right, r.bottom);
    }
    if (CUGCtrl* totals = GetFramedTotals(); totals != nullptr && totals->IsWindow()) {
        const pal::RECT r = OrderChildRect(this, totals);
        // A RECT's right and bottom already lie one pixel past the child, so only left and top
        // need the -1 for the line to run just outside the window.
        DrawOrderFrame(dc, r.left - 1, r.top - 1, r.right, r.bottom);
    }
    dc.SelectObject(old);
}

void COrderSubWnd::OnHScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) {
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_ALL;
    GetScrollInfo(pal::SB_HORZ, &si);
    const int now = GetScrollPos(pal::SB_HORZ);
    const int next = OrderViewScrollPos(static_cast<int>(code), now, static_cast<int>(pos), si.nMax,
                                        static_cast<int>(si.nPage));
    if (next != now) {
        // The content moves against the bar: going from 1 to 61 shifts the children and the
        // picture by -60. UpdateWindow then paints the uncovered strip at once instead of leaving
        // it for later.
        SetScrollPos(pal::SB_HORZ, next, pal::TRUE);
        ScrollWindow(now - next, 0);
        UpdateWindow();
        m_nScrollPos = next;
    }
    pal::CWnd::OnHScroll(code, pos, bar);
}

pal::LRESULT COrderSubWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // Sent rather than posted, so the owner has dealt with the notice before the grid goes on. The
    // owner's own result is dropped and the grid gets 0.
    if (message == WM_ACCGRID_NOTIFY) {
        if (m_pOwner != nullptr && m_pOwner->IsWindow()) m_pOwner->SendMessage(message, wParam, lParam);
        return 0;
    }
    // The owner answers a changed layout by making this row again: the message is posted, so
    // that the row is not destroyed while it is still passing the message on.
    if (message == WM_ACCGRID_COLUMNS) {
        if (m_pOwner != nullptr && m_pOwner->IsWindow()) m_pOwner->PostMessage(message, wParam, lParam);
        return 0;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

// Returns false and leaves rc untouched while the grid has no width, so the caller must check the
// result before using rc.
bool COrderSubWnd::LayoutRect(pal::RECT* rc) const {
    const int width = GetGridFullWidth();
    if (width <= 0) return false;
    GetClientRect(rc);
    // The row is laid out at the grid's full width once the client is more than 100 pixels short.
    // With a width of 900, a client of 799 is widened to 900 and one of 800 stays as it is; the
    // one-pixel inset comes after that.
    if (rc->right < width - 100) rc->right = width;
    rc->left += 1;
    rc->top += 1;
    rc->right -= 1;
    rc->bottom -= 1;
    return true;
}

// Works from the right edge inwards and returns the left edge of the last button placed, the space
// left for the other controls. With rc.right 500, h 20 and hgap 2, the menu button starts at 480
// and a button with a 40-pixel caption is 48 wide and starts at 430. A missing menu button still
// keeps its square, and a missing other button its gap.
int COrderSubWnd::PlaceRightButtons(pal::RECT rc, int h, int hgap,
                                    const std::vector<zelcontrol::IButtonEx*>& leftwards,
                                    zelcontrol::IButtonEx* menu) {
    int left = rc.right - h;
    if (menu != nullptr && menu->GetWnd() != nullptr && menu->GetWnd()->IsWindow())
        menu->GetWnd()->MoveWindow(left, rc.top, h, h, pal::TRUE);
    pal::CClientDC dc(const_cast<COrderSubWnd*>(this));
    pal::CFont* font = zelGetCFont(4);
    for (zelcontrol::IButtonEx* button : leftwards) {
        pal::CWnd* w = button != nullptr ? button->GetWnd() : nullptr;
        const int width = w != nullptr ? OrderCaptionWidth(w, &dc, font) + 8 : 0;
        left -= hgap + width;
        if (w != nullptr && w->IsWindow()) w->MoveWindow(left, rc.top, width, h, pal::TRUE);
    }
    return left;
}

void COrderSubWnd::PlaceFilterCombos(pal::RECT rc, int h, zelcontrol::IComboBoxEx* const (&combos)[3],
                                     int firstLeft, const int (&columnWidths)[3], int limit) {
    // The limit is compared with finished x positions, so it must be a client coordinate like
    // rc.left, not a distance from it.
    const FilterBoxSpans spans = PlaceFilterBoxes(rc.left + firstLeft, columnWidths, limit);
    for (int i = 0; i < 3; ++i) {
        pal::CWnd* w = combos[i] != nullptr ? combos[i]->GetWnd() : nullptr;
        if (w != nullptr && w->IsWindow())
            w->MoveWindow(spans.left[i], rc.top, spans.right[i] - spans.left[i], h, pal::TRUE);
    }
}

// Neighbouring boxes overlap by one pixel so that their borders fall together, while the right
// edges stay on the column ends. With x 10, widths 50, 60, 70 and limit 200 the boxes span 10-60,
// 59-120 and 119-190. Only the third is cut by the limit: 150 ends it at 150, and 100 leaves it
// with zero width at 119.
FilterBoxSpans PlaceFilterBoxes(int x, const int (&w)[3], int limit) {
    FilterBoxSpans s{};
    s.left[0] = x, s.right[0] = x + w[0];
    s.left[1] = s.right[0] - 1, s.right[1] = s.left[1] + w[1] + 1;
    s.left[2] = s.right[1] - 1, s.right[2] = std::max(std::min(s.left[2] + w[2] + 1, limit), s.left[2]);
    return s;
}

// Steps are fractions of the scrollable range, not fixed pixels. With max 1000 and page 400 the
// range is 600, a line step 30 and a page step 60. Codes not listed keep the position, though it
// is still clamped.
int OrderViewScrollPos(int code, int pos, int thumb, int max, int page) {
    const int range = max - page;
    int next = pos;
    switch (code) {
        case pal::SB_LINELEFT:
            next = pos - range / 20;
            break;
        case pal::SB_LINERIGHT:
            next = pos + range / 20;
            break;
        case pal::SB_PAGELEFT:
            next = pos - range / 10;
            break;
        case pal::SB_PAGERIGHT:
            next = pos + range / 10;
            break;
        case pal::SB_THUMBPOSITION:
        case pal::SB_THUMBTRACK:
            next = thumb;
            break;
        default:
            break;
    }
    // The lower bound is applied last, so a page as large as max or larger gives 1 and not a zero
    // or negative position.
    return std::max(std::min(next, range), 1);
}

zelcontrol::IComboBoxEx* MakeOrderFilterCombo(pal::CWnd* parent, pal::UINT id) {
    zelcontrol::IComboBoxEx* combo = zelCreateComboBox();
    if (combo == nullptr) return nullptr;
    auto* wnd = dynamic_cast<pal::CComboBox*>(combo->GetWnd());
    // Created with an empty rectangle; the box has no size until the row's layout moves it. If
    // creation fails, the control is released and the caller gets null.
    if (wnd == nullptr || !wnd->Create(0x56210253, pal::RECT{0, 0, 0, 0}, parent, id)) {
        ReleaseOrderControl(combo);
        return nullptr;
    }
    SetOrderControlFont(wnd, 4);
    combo->AddItem(EXLC("All"));
    wnd->SetCurSel(0);
    return combo;
}

zelcontrol::IButtonEx* MakeOrderButton(pal::CWnd* parent, pal::UINT id, const char* caption, int icon) {
    zelcontrol::IButtonEx* button = zelCreateButton();
    if (button == nullptr) return nullptr;
    auto* wnd = dynamic_cast<pal::CButton*>(button->GetWnd());
    if (wnd == nullptr || !wnd->Create(caption, 0x56010000, pal::RECT{0, 0, 0, 0}, parent, id)) {
        ReleaseOrderControl(button);
        return nullptr;
    }
    SetOrderControlFont(wnd, 4);
    SetOrderControlFont(wnd, 3);
    button->SetIcon(icon);
    return button;
}

zelcontrol::ILabelEx* MakeOrderFilterLabel(pal::CWnd* parent, int alignment) {
    zelcontrol::ILabelEx* label = zelCreateLabel();
    if (label == nullptr) return nullptr;
    auto* wnd = dynamic_cast<pal::CStatic*>(label->GetWnd());
    if (wnd == nullptr ||
        !wnd->Create(EXLC("Filter By"), 0x56010000, pal::RECT{0, 0, 0, 0}, parent, kOrderFilterLabelId)) {
        ReleaseOrderControl(label);
        return nullptr;
    }
    SetOrderControlFont(wnd, 3);
    label->SetTextAlignment(alignment);
    label->SetBorderStyle(0);
    return label;
}

// These overloads give other files access to the release template, which is local to this file.
void ReleaseOrderControl(zelcontrol::IComboBoxEx*& combo) {
    ReleaseOrderObject(combo);
}
void ReleaseOrderControl(zelcontrol::IButtonEx*& button) {
    ReleaseOrderObject(button);
}
void ReleaseOrderControl(zelcontrol::ILabelEx*& label) {
    ReleaseOrderObject(label);
}

void SetOrderControlFont(pal::CWnd* wnd, int kind) {
    if (wnd == nullptr || !wnd->IsWindow()) return;
    pal::CFont* font = zelGetCFont(kind);
    wnd->SendMessage(pal::WM_SETFONT,
                     font != nullptr ? reinterpret_cast<pal::WPARAM>(font->GetSafeHandle()) : 0, 1);
}

// An empty result stands for no control, no window or no selection alike; CB_GETCURSEL answers a
// negative value when nothing is selected.
std::string SelectedComboText(zelcontrol::IComboBoxEx* combo) {
    if (combo == nullptr || combo->GetWnd() == nullptr || !combo->GetWnd()->IsWindow()) return {};
    const int sel = static_cast<int>(combo->GetWnd()->SendMessage(pal::CB_GETCURSEL));
    if (sel < 0) return {};
    std::string text;
    combo->GetLBText(sel, text);
    return text;
}

void FillSideFilterBox(zelcontrol::IComboBoxEx* box, const std::string& filter) {
    if (box == nullptr) return;
    box->ResetContent();
    int sel = 0;
    for (int i = 0; const char* text : {"All", "Buy", "Sell"}) {
        box->AddItem(EXLC(text));
        // The filter is compared with the text as EXLC returns it, so it has to hold the displayed
        // wording. A filter that matches none of the three selects the first entry but is not
        // itself changed.
        if (filter == EXLC(text)) sel = i;
        ++i;
    }
    if (box->GetWnd() != nullptr && box->GetWnd()->IsWindow())
        box->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(sel), 0);
}

// Code 2 only stores the account, with "0" stored as empty. Code 3 stores it unchanged, hands it
// to the panel and returns true. Without an item, code 3 still gives the panel the account already
// held. Code 6 returns true and changes nothing.
bool TakeOrderViewAccount(const CodeEditItem* item, int code, std::string& account, CAccInfoWnd* panel) {
    switch (code) {
        case 2:
            if (item != nullptr) account = item->account == "0" ? std::string() : item->account;
            return false;
        case 3:
            if (item != nullptr) account = item->account;
            if (panel != nullptr) panel->SetAccount(account);
            return true;
        case 6:
            return true;
        default:
            return false;
    }
}

void ShareOrderViewAccount(ITrWnd* host, const std::string& account) {
    if (host == nullptr) return;
    CodeEditItem item;
    item.account = account;
    host->OnGlobalCode(&item, 10);
}

int SendOrderViewRequest(pal::HWND wnd, ITrWnd* host, const char* subject, const void* data, int size,
                         bool next) {
    char session[45];
    MakeOrderSessionHeader(session);
    const int id = WexRqNgi(wnd, subject, data, size, next ? 0x40 : 0, 10, session, 1, 0);
    // The wait cursor begins only for a request that was really sent, because only then will a
    // reply come to end it. The id is returned either way, so the caller has to tell a failed send
    // by its low value.
    if (id >= kFirstOrderViewRequestId && host != nullptr) host->BeginWaitCursor(32, 0);
    return id;
}
