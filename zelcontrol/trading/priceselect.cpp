// The price selection window and its list.

#include "priceselect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../controls/controls.h"
#include "../controls/skinbutton.h"
#include "combo.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/resources.h"
#include "pal/text.h"
#include "pricetick.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"
#include "zodori.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// The first five values are child window ids. The last two are event codes the list sends to its
// parent, packed with the list's id into wParam: kRowClicked carries the row index in lParam,
// kListKey the virtual key code.
constexpr int kUpperId = 101;
constexpr int kLowerId = 102;
constexpr int kListId = 103;
constexpr int kTickSpreadId = 104;
constexpr int kTickLabelId = 105;
constexpr int kRowClicked = 144;
constexpr int kListKey = 145;

}  // namespace

// ---- the list ------------------------------------------------------------------------------

CPriceSelectListCtrl::CPriceSelectListCtrl() : m_hFont(zelGetFont(4)) {}

CPriceSelectListCtrl::~CPriceSelectListCtrl() {
    // The window has to go while this object is still a whole CPriceSelectListCtrl; left to the
    // base destructor, messages sent during destruction would no longer reach the overrides of
    // this class.
    if (IsWindow()) DestroyWindow();
}

BOOL CPriceSelectListCtrl::Create(pal::DWORD style, const RECT& rect, pal::CWnd* parent, UINT id) {
    // The class is registered without a background brush, so nothing is erased beforehand and
    // OnPaint has to fill the whole client area itself.
    const char* cls = pal::AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return CreateEx(0, cls, "", style | pal::WS_CHILD | pal::WS_VSCROLL, rect, parent, id);
}

void CPriceSelectListCtrl::SetRows(std::vector<std::string> rows) {
    m_rows = std::move(rows);
    // Selection and scroll position are indexes into the old rows and could lie past the end of
    // the new ones, so both are reset. Callers therefore have to select and scroll after SetRows,
    // as BuildRows does.
    m_nSelected = -1;
    m_nTop = 0;
    UpdateScrollBar();
    if (IsWindow()) Invalidate();
}

void CPriceSelectListCtrl::DeleteAllItems() {
    SetRows({});
}

// Counts whole rows only: a client height of 280 at row height 25 gives 11, and the 5 pixels left
// over do not count. With a window the answer is at least 1, without one it is 0.
int CPriceSelectListCtrl::VisibleRows() const {
    if (!IsWindow()) return 0;
    RECT rc;
    GetClientRect(&rc);
    return std::max(1, (rc.bottom - rc.top) / std::max(1, m_nRowHeight));
}

void CPriceSelectListCtrl::SelectRow(int row) {
    // An index outside the list clears the selection instead of being clamped, so -1 can be passed
    // on purpose.
    m_nSelected = row >= 0 && row < GetItemCount() ? row : -1;
    if (IsWindow()) Invalidate();
}

void CPriceSelectListCtrl::SetTop(int top) {
    // The largest top that still fills the view: 40 rows with 11 visible give 29. A list shorter
    // than the view gives 0 and so cannot scroll.
    const int last_top = std::max(0, GetItemCount() - VisibleRows());
    m_nTop = std::clamp(top, 0, last_top);
    if (IsWindow()) {
        SetScrollPos(pal::SB_VERT, m_nTop);
        Invalidate();
    }
}

// Scrolls by the least amount that brings the row into view and does nothing if it is there
// already. With top 0 and 11 visible rows, row 15 moves the top to 5, making it the last whole
// row.
void CPriceSelectListCtrl::EnsureVisible(int row) {
    if (row < 0 || row >= GetItemCount()) return;
    const int visible = VisibleRows();
    if (row < m_nTop) {
        SetTop(row);
    } else if (row >= m_nTop + visible) {
        SetTop(row - visible + 1);
    }
}

void CPriceSelectListCtrl::UpdateScrollBar() {
    if (!IsWindow()) return;
    pal::SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS;
    si.nMin = 0;
    // The range is inclusive and counted in rows. With 40 rows and a page of 11 the thumb stops at
    // 39 - 11 + 1 = 29, the same limit SetTop clamps to; the two have to stay in step.
    si.nMax = std::max(0, GetItemCount() - 1);
    si.nPage = static_cast<UINT>(VisibleRows());
    si.nPos = m_nTop;
    SetScrollInfo(pal::SB_VERT, &si);
}

void CPriceSelectListCtrl::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    UpdateScrollBar();
    // A taller window shows more rows and lowers the last permitted top, so the old position is
    // clamped again.
    SetTop(m_nTop);
}

// Turns a client point into a row index, or -1 beside the list, above it or below its last row.
// With top 5 and row height 25, y = 60 lands on row 5 + 2 = 7.
int CPriceSelectListCtrl::RowAt(pal::CPoint point) const {
    RECT rc;
    GetClientRect(&rc);
    if (point.x < rc.left || point.x >= rc.right || point.y < 0) return -1;
    const int row = m_nTop + point.y / std::max(1, m_nRowHeight);
    return row < GetItemCount() ? row : -1;
}

void CPriceSelectListCtrl::OnMouseMove(UINT flags, pal::CPoint point) {
    // Tracking selection: the row under the mouse is selected at once.
    const int row = RowAt(point);
    // Over empty space the last selection stays. Comparing with the current row spares a repaint
    // for each small movement inside the same row.
    if (row >= 0 && row != m_nSelected) SelectRow(row);
    pal::CWnd::OnMouseMove(flags, point);
}

void CPriceSelectListCtrl::OnLButtonUp(UINT flags, pal::CPoint point) {
    pal::CWnd::OnLButtonUp(flags, point);
    const int row = RowAt(point);
    // The list only reports the row; reading its text and closing the window is up to
    // CPriceSelectWnd::WindowProc.
    if (row >= 0)
        zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT,
                                 zelcontrol::MakeEventWParam(GetDlgCtrlID(), kRowClicked), row);
}

void CPriceSelectListCtrl::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    // The parent hears of the key before the list acts on it, which is how Escape closes the
    // window from here. Its handler might also destroy the list, hence the window check that
    // follows.
    zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT,
                             zelcontrol::MakeEventWParam(GetDlgCtrlID(), kListKey), static_cast<LPARAM>(ch));
    if (!IsWindow()) return;
    const int count = GetItemCount();
    if (count == 0) return pal::CWnd::OnKeyDown(ch, repeat, flags);
    // With nothing selected the row is -1, and both arrows then lead to row 0: Up through max(0,
    // -2), Down through min(count - 1, 0).
    int row = m_nSelected;
    switch (ch) {
        case pal::VK_UP:
            row = std::max(0, row - 1);
            break;
        case pal::VK_DOWN:
            row = std::min(count - 1, row + 1);
            break;
        default:
            return pal::CWnd::OnKeyDown(ch, repeat, flags);
    }
    SelectRow(row);
    EnsureVisible(row);
}

void CPriceSelectListCtrl::OnVScroll(UINT code, UINT pos, pal::CWnd* bar) {
    switch (code) {
        case pal::SB_LINEUP:
            SetTop(m_nTop - 1);
            break;
        case pal::SB_LINEDOWN:
            SetTop(m_nTop + 1);
            break;
        case pal::SB_PAGEUP:
            SetTop(m_nTop - VisibleRows());
            break;
        case pal::SB_PAGEDOWN:
            SetTop(m_nTop + VisibleRows());
            break;
        case pal::SB_THUMBTRACK:
        case pal::SB_THUMBPOSITION:
            // The scroll range is set in rows, so the thumb position is itself the new top row.
            SetTop(static_cast<int>(pos));
            break;
        default:
            pal::CWnd::OnVScroll(code, pos, bar);
            break;
    }
}

BOOL CPriceSelectListCtrl::OnMouseWheel(UINT, short delta, pal::CPoint) {
    // One wheel notch is a delta of 120 and so moves three rows; a positive delta scrolls towards
    // the top.
    SetTop(m_nTop - delta / 40);
    return pal::TRUE;
}

void CPriceSelectListCtrl::OnNcPaint() {
    pal::CWnd::OnNcPaint();
    pal::CWindowDC dc(this);
    RECT rc;
    GetWindowRect(&rc);
    // A window DC has its origin at the window's own corner, so the screen rectangle is reduced to
    // its size before the frame is drawn.
    const RECT frame{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    zelcontrol::DrawFrameRect(&dc, 0xA0A0A0, frame);
}

void CPriceSelectListCtrl::OnPaint() {
    pal::CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    const pal::COLORREF back = zelGetColor2(4, 1);
    dc.FillSolidRect(&client, back);
    // RestoreDC at the end puts the old pen back, so the local grid pen is no longer selected when
    // it is destroyed.
    const int saved = dc.SaveDC();
    if (m_hFont != nullptr) dc.SelectObject(pal::CFont::FromHandle(m_hFont));
    dc.SetBkMode(pal::TRANSPARENT);
    pal::CPen grid(pal::PS_SOLID, 1, zelGetColor2(22, 1));
    dc.SelectObject(&grid);
    // The base price is formatted once so that equality is decided on the displayed text, ahead of
    // the numeric comparisons. A tiny difference between doubles then cannot colour an unchanged
    // price as higher or lower.
    const std::string base = zelcontrol::price::Text2(m_dBasePrice);
    const int count = GetItemCount();
    // Runs until y passes the client area, so a last row that is only partly visible is painted
    // too, although VisibleRows does not count it.
    for (int row = m_nTop, y = 0; row < count && y < client.bottom; ++row, y += m_nRowHeight) {
        const std::string& text = m_rows[static_cast<std::size_t>(row)];
        const double price = pal::AtofC(text.c_str());
        pal::COLORREF fore = ColorsetGetColor(11, 0, 0, 0);
        if (text == base) {
            fore = zelGetColor2(47, 0);
        } else if (price > m_dBasePrice) {
            fore = zelGetColor2(32, 0);
        } else if (price < m_dBasePrice) {
            fore = zelGetColor2(34, 0);
        }
        pal::COLORREF fill = back;
        // Selection comes last because it replaces both the fill and the colour picked from the
        // price.
        if (row == m_nSelected) {
            fill = zelGetColor2(10, 1);
            fore = zelGetColor2(2, 1);
        }
        const RECT rc{client.left, y, client.right, y + m_nRowHeight};
        dc.FillSolidRect(&rc, fill);
        // Each row draws only its right and top lines; the top line of the next row closes it
        // below. The last row has no successor and draws its own bottom line.
        dc.MoveTo(rc.right - 1, rc.top);
        dc.LineTo(rc.right - 1, rc.bottom);
        dc.MoveTo(rc.left, rc.top);
        dc.LineTo(rc.right, rc.top);
        if (row == count - 1) {
            dc.MoveTo(rc.left, rc.bottom - 1);
            dc.LineTo(rc.right, rc.bottom - 1);
        }
        dc.SetTextColor(fore);
        const RECT text_rc{rc.left, rc.top, rc.right - 8, rc.bottom};
        zelcontrol::GetControlDraw()->DrawClippedText(&dc, 0, text_rc, text.c_str(), 2 | 4);
    }
    dc.RestoreDC(saved);
}

LRESULT CPriceSelectListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_SETFONT:
            m_hFont = zelGetFont(4);  // the list keeps its own font
            return 0;
        case pal::WM_GETDLGCODE:
            // Claims the arrows and all other keys, so that dialog navigation does not swallow
            // them before OnKeyDown sees them.
            return pal::DLGC_WANTARROWS | pal::DLGC_WANTALLKEYS;
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

// ---- the window ----------------------------------------------------------------------------

CPriceSelectWnd::CPriceSelectWnd() : m_hFont(zelGetFont(4)) {}

CPriceSelectWnd::~CPriceSelectWnd() {
    if (IsWindow()) DestroyWindow();
    // The icon goes after the window, which uses it until then.
    if (m_hSmallIcon != nullptr) pal::DestroyIcon(m_hSmallIcon);
}

// Fills in the price limits of an ELW, but only if the caller gave neither; one non-zero limit is
// enough to leave both alone. It reads the code table and the current and last prices, so those
// have to be stored before the call. The prices are passed on as whole numbers.
void CPriceSelectWnd::AskElwLimits() {
    if (m_nCodeTable != zelcontrol::price::kElwTable || m_dUpper != 0 || m_dLower != 0) return;
    int upper = 0, lower = 0;
    vdd_GetElwCodeUpDownPrice(static_cast<int>(m_dCurrent), static_cast<int>(m_dLast), &upper, &lower);
    m_dUpper = upper;
    m_dLower = lower;
}

void CPriceSelectWnd::SetTargetData(const std::string& code, double current, double upper, double lower,
                                    double last, int kind2, int kind910, int code_table) {
    // Here the caller already knows the table and kind of the code, so nothing is looked up.
    // Unlike SetBasicData this leaves m_nStyle alone, so the style has to come through CreatePopup
    // or be set already.
    m_strCode = code;
    m_dCurrent = current;
    m_dUpper = upper;
    m_dLower = lower;
    m_dLast = last;
    m_bKind2 = kind2;
    m_bKind910 = kind910;
    m_nCodeTable = code_table;
    AskElwLimits();
}

int CPriceSelectWnd::SetBasicData(const std::string& code, double current, double upper, double lower,
                                  double last) {
    m_strCode = code;
    m_dCurrent = current;
    m_dUpper = upper;
    m_dLower = lower;
    m_dLast = last;
    // Defaults come first so that an unknown code does not keep the table and kinds of the
    // previous one. In that case 0 is returned with the prices already stored.
    m_nCodeTable = zelcontrol::price::kStockTable;
    m_bKind2 = m_bKind910 = 0;
    const zelcontrol::price::CodeInfo info = zelcontrol::price::LookUpCode(code);
    if (!info.found) return 0;
    m_nCodeTable = info.table;
    m_bKind2 = info.kind2;
    m_bKind910 = info.kind910;
    // Style 1 is the one for which OnCreate measures the list width and ShowAt builds the rows.
    // Setting it here lets the caller pass style 0 to CreatePopup.
    m_nStyle = 1;
    AskElwLimits();
    return 1;
}

BOOL CPriceSelectWnd::CreatePopup(pal::CWnd* owner, BOOL reload_font, int style) {
    // Zero keeps the style already set. This has to precede CreateEx, because OnCreate runs inside
    // that call and reads both the style and the font.
    if (style != 0) m_nStyle = style;
    if (reload_font) m_hFont = zelGetFont(4);
    const char* cls = pal::AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    if (!CreateEx(0, cls, "Select Price", 0x86C80000u, RECT{0, 0, 1000, 350}, owner, 0)) return pal::FALSE;
    // Raised only once the window exists. This is the flag the popup loop is given and Close
    // passes on to end it.
    m_bRunning = 1;
    return pal::TRUE;
}

int CPriceSelectWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CTitleFrameWnd::OnCreate(cs) == -1) return -1;
    // Loaded once per object, so creating the window again reuses the handle; the destructor frees
    // it.
    if (m_hSmallIcon == nullptr) {
        m_hSmallIcon = static_cast<pal::HICON>(pal::LoadImage(GetResourceInstance(), 1408, pal::IMAGE_ICON,
                                                              pal::GetSystemMetrics(pal::SM_CXSMICON),
                                                              pal::GetSystemMetrics(pal::SM_CYSMICON), 0));
    }
    if (m_hSmallIcon != nullptr) SetIcon(m_hSmallIcon, pal::FALSE);
    m_nRowHeight = 25;
    if (m_nStyle == 1) {
        pal::CClientDC dc(this);
        if (m_hFont != nullptr) dc.SelectObject(pal::CFont::FromHandle(m_hFont));
        pal::TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        // Room for nine average characters, so a width of 7 pixels gives 63. ShowAt adds the
        // scroll bar and the borders to this.
        m_nListWidth = 9 * std::max<int>(1, tm.tmAveCharWidth);
    }
    // The same colour numbers the list uses for prices above and below the base, so the limit
    // buttons match the rows.
    const int colors[2] = {32, 34};
    for (int i = 0; i < 2; ++i) {
        auto& button = i == 0 ? m_upper : m_lower;
        button = std::make_unique<CButtonEx>();
        // The children start with empty rectangles and get their places in OnSize. Returning -1
        // from here makes the creation fail, and CreatePopup then returns FALSE.
        if (!button->Create("", 0x56010000u, RECT{0, 0, 0, 0}, this, i == 0 ? kUpperId : kLowerId)) return -1;
        button->SetKeepCustomColors(pal::TRUE);
        button->SetBackColor(RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNFACE)));
        button->SetTextColor(RgbMakePimColor(zelGetColor2(static_cast<UINT>(colors[i]), 0)));
        button->SetColorSet(1, pal::TRUE);
        button->SetFaceStyle(15);
    }
    if (!m_list.Create(0x5681540Du, RECT{0, 0, 0, 0}, this, kListId)) return -1;
    m_list.SetRowHeight(m_nRowHeight);
    // The overseas tick spread only travels between the settings file and its (hidden) box.
    m_tickBox = std::make_unique<CComboEx>();
    if (!m_tickBox->Create(0x46210253u, RECT{0, 0, 0, 0}, this, kTickSpreadId)) return -1;
    m_tickBox->SetFont(pal::CFont::FromHandle(m_hFont), pal::FALSE);
    for (const char* item : {"1", "5", "10"})
        m_tickBox->AddItem(item);
    m_nTickSpread = zelcontrol::price::ReadOverseasTick();
    m_tickBox->SetText(std::to_string(m_nTickSpread).c_str());
    m_tickLabel = std::make_unique<CLabelEx>();
    if (!m_tickLabel->Create(EXLC("Tick Spread:    Tick"), 0x46010000u, RECT{0, 0, 0, 0}, this, kTickLabelId))
        return -1;
    m_tickLabel->SetFont(pal::CFont::FromHandle(m_hFont), pal::FALSE);
    m_tickLabel->SetIndent(0);
    m_tickLabel->SetBorderStyle(0);
    m_tickLabel->SetBackColor(RgbMakePimColor(zelGetColor2(1, 1)));
    m_tickLabel->SetTextAlignment(2);
    return 0;
}

// Takes the corner in screen coordinates, just below the field the window belongs to. If it does
// not fit there, it moves above that field, whose height is anchor_height. With a screen bottom of
// 1080, height 400, anchor 20 and y = 700, 1100 exceeds 1060, so y becomes 280 and the window ends
// at 680, the top of the field.
void CPriceSelectWnd::ShowAt(int x, int y, int anchor_height) {
    const int width =
        m_nListWidth + pal::GetSystemMetrics(pal::SM_CXVSCROLL) +
        2 * (pal::GetSystemMetrics(pal::SM_CXFRAME) + pal::GetSystemMetrics(pal::SM_CXFIXEDFRAME)) + 7;
    const int height = 13 * m_nRowHeight + pal::GetSystemMetrics(pal::SM_CYCAPTION) +
                       2 * pal::GetSystemMetrics(pal::SM_CYFIXEDFRAME) + 29;
    // The virtual screen spans all monitors, so its left and top can be negative and the right and
    // bottom edges are computed from them.
    const int left = pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN);
    const int top = pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN);
    const int right = left + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int bottom = top + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    m_bPlacedAbove = 0;
    if (y + height > bottom - anchor_height) {
        y = y - height - anchor_height;
        m_bPlacedAbove = 1;
    }
    if (x + width > right) x = right - width;
    SetWindowPos(nullptr, x, y, width, height, pal::SWP_NOZORDER);
    ShowWindow(pal::SW_SHOW);
    // Comes after sizing because BuildRows scrolls by the number of visible rows, which depends on
    // the list's final height.
    if (m_nStyle == 1) BuildRows();
}

void CPriceSelectWnd::OnSize(UINT type, int cx, int cy) {
    CTitleFrameWnd::OnSize(type, cx, cy);
    const int button_height = 25;
    // Size messages can arrive while the window is still being created, before the children exist,
    // hence the checks. At a client height of 400 the upper button covers 5 to 30, the list 35 to
    // 365 and the lower button 370 to 395.
    if (m_upper && m_upper->IsWindow()) m_upper->MoveWindow(0, 5, cx, button_height);
    if (m_lower && m_lower->IsWindow()) m_lower->MoveWindow(0, cy - m_nRowHeight - 5, cx, button_height);
    if (m_list.IsWindow()) m_list.MoveWindow(0, 35, cx, std::max(0, cy - 70));
}

// Fills the buttons and the list from the stored prices, then decides which row to select and
// where to scroll. The code table and kinds are handed to WalkDown, which steps from the upper
// limit down to the lower one.
void CPriceSelectWnd::BuildRows() {
    using namespace zelcontrol::price;
    CodeInfo info;
    info.table = m_nCodeTable;
    info.kind2 = m_bKind2;
    info.kind910 = m_bKind910;
    const std::string upper = Text2(m_dUpper), lower = Text2(m_dLower);
    if (m_upper) m_upper->SetWindowText(upper);
    if (m_lower) m_lower->SetWindowText(lower);
    // The last price is the base against which the list colours its rows, so it is set before the
    // rows are.
    m_list.SetBasePrice(m_dLast);
    std::vector<std::string> rows = WalkDown(m_dUpper, m_dLower, info);
    const int count = static_cast<int>(rows.size());
    const std::string preselect = Text2(m_dPreselect);
    const std::string current = Text2(m_dCurrent);
    int pre_row = -1, cur_row = -1;
    for (int i = 0; i < count; ++i) {
        const double value = pal::AtofC(rows[static_cast<std::size_t>(i)].c_str());
        // Compared in whole hundredths because a double rarely holds a decimal exactly: 1.15 * 100
        // comes out just below 115, and rounding brings it back. The first match is kept.
        if (pre_row < 0 && std::llround(value * 100) == std::llround(m_dPreselect * 100)) pre_row = i;
        if (cur_row < 0 && rows[static_cast<std::size_t>(i)] == current) cur_row = i;
    }
    // A preselect price equal to a limit counts as found even if it is not among the rows, since
    // the buttons offer it.
    const bool pre_found = pre_row >= 0 || preselect == lower || preselect == upper;
    // The strings are moved away here, so the count and both searches have to be finished before
    // this line.
    m_list.SetRows(std::move(rows));

    // The chosen row (the preselect price, else the current price) is selected itself and shown
    // with five rows above and below it where the list allows: near the ends too, where moving the
    // selection five rows on would mark a price that was not asked for. When neither price is a
    // row (no quote yet), no row is selected.
    auto select_and_centre = [&](int row) {
        m_list.SelectRow(row);
        // SetRows left the top at 0. For row 20 of 40 with 11 visible, asking for row 25 moves the
        // top to 15; row 15 is then already in view, and row 20 sits in the middle.
        m_list.EnsureVisible(std::min(row + 5, count - 1));
        m_list.EnsureVisible(std::max(row - 5, 0));
    };
    if (count == 0) return;
    if (!pre_found) {
        if (std::llround(m_dLower * 100) == std::llround(m_dCurrent * 100)) {
            m_list.EnsureVisible(count - 1);
            m_list.SelectRow(std::max(count - 6, 0));
        } else if (cur_row >= 0) {
            select_and_centre(cur_row);
        }
        return;
    }
    if (preselect == lower) {
        m_list.EnsureVisible(count - 1);
    } else if (preselect == upper) {
        m_list.EnsureVisible(std::min(5, count - 1));
    } else {
        select_and_centre(pre_row);
    }
}

// Hides the window without destroying it, so the code that ran the loop can still read the choice.
// Hiding an active window deactivates it, and OnActivate may then call Close again from within
// this call, so anything added here has to bear running twice.
void CPriceSelectWnd::Close() {
    if (IsWindow()) ShowWindow(pal::SW_HIDE);
    zelcontrol::EndPopupLoop(this, &m_bRunning);
}

void CPriceSelectWnd::Pick(const std::string& price) {
    std::string text = price;
    // The result is plain digits without thousands separators: "1,250" becomes "1250".
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    m_strChosenPrice = text;
    // The price and the flag are stored before Close, because ending the loop hands control back
    // to the caller that reads them.
    m_bChosen = 1;
    Close();
}

BOOL CPriceSelectWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = static_cast<int>(pal::LOWORD(wParam));
    if ((id == kUpperId || id == kLowerId) && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        CButtonEx* button = id == kUpperId ? m_upper.get() : m_lower.get();
        // The button's text is the price itself, put there by BuildRows.
        Pick(button != nullptr ? button->GetWindowText() : "");
        return pal::TRUE;
    }
    return CTitleFrameWnd::OnCommand(wParam, lParam);
}

void CPriceSelectWnd::OnActivate(UINT state, pal::CWnd* other, BOOL minimized) {
    CTitleFrameWnd::OnActivate(state, other, minimized);
    // A click elsewhere dismisses the window. This does not touch m_bChosen, so the caller sees no
    // choice unless Pick has already made one.
    if (state == pal::WA_INACTIVE) Close();
}

BOOL CPriceSelectWnd::PreTranslateMessage(pal::MSG* msg) {
    // Escape is taken before dispatch for the window and its children alike, since the focus is
    // often on a button or the list.
    if (msg->message == pal::WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(pal::VK_ESCAPE) &&
        (msg->hwnd == m_hWnd || IsChild(pal::CWnd::FromHandle(msg->hwnd)))) {
        Close();
        return pal::TRUE;
    }
    return CTitleFrameWnd::PreTranslateMessage(msg);
}

void CPriceSelectWnd::OnPaint() {
    pal::CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    rc.left += 2, rc.top += 2, rc.right -= 2, rc.bottom -= 2;
    dc.FillSolidRect(&rc, pal::GetSysColor(pal::COLOR_BTNFACE));
}

void CPriceSelectWnd::OnDestroy() {
    CTitleFrameWnd::OnDestroy();
    // The checks matter because OnCreate can stop halfway and leave the later children uncreated.
    // Only the windows go here; the control objects live on until this object is destroyed.
    if (m_upper && m_upper->IsWindow()) m_upper->DestroyWindow();
    if (m_lower && m_lower->IsWindow()) m_lower->DestroyWindow();
    if (m_list.IsWindow()) m_list.DestroyWindow();
    if (m_tickBox && m_tickBox->IsWindow()) m_tickBox->DestroyWindow();
    if (m_tickLabel && m_tickLabel->IsWindow()) m_tickLabel->DestroyWindow();
}

LRESULT CPriceSelectWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case zelcontrol::WM_ZELCTRL_EVENT: {
            const int id = static_cast<int>(pal::LOWORD(wParam));
            const int code = static_cast<int>(pal::HIWORD(wParam));
            if (id == kListId && code == kRowClicked) {
                const auto row = static_cast<std::size_t>(lParam);
                // A row index that no longer fits the list is ignored, and the event still counts
                // as handled.
                if (lParam >= 0 && row < m_list.Rows().size()) Pick(m_list.Rows()[row]);
                return 0;
            }
            if (id == kListId && code == kListKey) {
                if (lParam == pal::VK_ESCAPE) Close();
                return 0;
            }
            // The new tick spread is written to the settings as text and kept here as a number,
            // which is 0 if the text does not begin with one. The rows are dropped; BuildRows
            // fills them again on the next ShowAt.
            if (id == kTickSpreadId && (code == 100 || code == 101 || code == 116)) {
                if (pal::CWnd* box = GetDlgItem(kTickSpreadId)) {
                    const std::string text = box->GetWindowText();
                    zelcontrol::price::WriteOverseasTick(text);
                    m_nTickSpread = std::atoi(text.c_str());
                }
                m_list.DeleteAllItems();
                m_list.Invalidate();
                return 0;
            }
            break;
        }
        case pal::WM_KEYDOWN:
            if (wParam == static_cast<WPARAM>(pal::VK_ESCAPE)) {
                Close();
                return 0;
            }
            break;
        case pal::WM_ACTIVATEAPP: {
            const LRESULT r = CTitleFrameWnd::WindowProc(message, wParam, lParam);
            // A wParam of 0 means another application is taking over. The base class handles the
            // message first and its result is kept, because Close may end the loop.
            if (wParam == 0) Close();
            return r;
        }
        default:
            break;
    }
    return CTitleFrameWnd::WindowProc(message, wParam, lParam);
}

// ---- the export ----------------------------------------------------------------------------

QB_EXPORT_C BOOL zelInvokeSelectPriceDlg(const char* code, double current, double upper, double lower,
                                         double last, int x, int y, pal::HWND parent, std::string* result) {
    CPriceSelectWnd wnd;
    // A null code is looked up as an empty one. If the lookup fails, the function returns before
    // any window is created.
    if (!wnd.SetBasicData(code != nullptr ? code : "", current, upper, lower, last)) return pal::FALSE;
    if (!wnd.CreatePopup(pal::CWnd::FromHandle(parent), pal::FALSE, 0)) return pal::FALSE;
    pal::POINT point{x, y};
    // With a parent, x and y are relative to its client area; without one they are taken as screen
    // coordinates.
    if (parent != 0) pal::ClientToScreen(parent, &point);
    wnd.ShowAt(point.x, point.y, 0);
    // The window closes when it loses activation, so it has to be active first for a click outside
    // to dismiss it.
    wnd.SetActiveWindow();
    // Blocks here until Close ends the loop, by a choice, Escape or loss of activation.
    zelcontrol::RunPopupLoop(&wnd, &wnd.m_bRunning);
    // Without a choice the caller's result string stays untouched, and the destructor of wnd
    // removes the hidden window.
    if (!wnd.m_bChosen) return pal::FALSE;
    if (result != nullptr) *result = wnd.m_strChosenPrice;
    if (wnd.IsWindow()) wnd.DestroyWindow();
    return pal::TRUE;
}
