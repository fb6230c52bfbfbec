// The overnight orders view (cell 3057) and its body: the list, the filters, the grid, and the
// change and cancel of an order from its row.

#include "overnight.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QPointer>

#include "accgrid.h"
#include "accinfownd.h"
#include "confirmsend.h"
#include "editcell.h"
#include "gridfont.h"
#include "orderrecords.h"
#include "ordersubwnd.h"
#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/dc.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/stockorder.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/labelex.h"
#include "zelcontrol/skinscroll.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

constexpr pal::DWORD kOvernightChildStyle = 0x56010000;
constexpr pal::DWORD kOvernightBoxStyle = 0x56210253;
constexpr pal::UINT kOvernightNotify = WM_ACCGRID_NOTIFY;    // grid and editor notifications
constexpr pal::UINT kOvernightColumns = WM_ACCGRID_COLUMNS;  // the grid's field set changed
constexpr pal::UINT kOvernightCtrlEvent = pal::WM_USER + 2001;
constexpr pal::UINT kOvernightWexReply = 2025;
constexpr pal::UINT kOvernightWexPublish = 2031;
// Posted to itself: a body that a field-set change replaced is freed once its handler returned.
constexpr pal::UINT kOvernightDropBody = pal::WM_USER + 3057;
constexpr int kOvernightReplySize = static_cast<int>(sizeof(OvernightOrderReply));
// Reply user-flag bits.
constexpr int kOvernightRefused = 0x20000000;
// Unsigned because bit 31 does not fit a positive int. OnListReply casts the reply's flags to
// unsigned before it tests this bit.
constexpr unsigned kOvernightMore = 0x80000000u;

// The grid's fields of this view.
enum OvernightField {
    // These are field ids, not column numbers. The field set can change while the view lives, so
    // code that touches a cell asks ColumnOfField for the column that holds the field now and must
    // not keep the answer across such a change.
    kOvernightFieldChange = 1,
    kOvernightFieldCancel = 2,
    kOvernightFieldOrderNo = 3,
    kOvernightFieldTime = 4,
    kOvernightFieldAccount = 5,
    kOvernightFieldSymbol = 6,
    kOvernightFieldSide = 7,
    kOvernightFieldPrice = 8,
    kOvernightFieldVolume = 9,
    kOvernightFieldStatus = 10,
};

// The cast to short keeps the sign: a half of 0xFFFF comes back as -1, the value OnGridNotify and
// GetShownRow treat as no row. A bare mask would give 65535 instead.
short OvernightLow(pal::LPARAM lParam) {
    return static_cast<short>(lParam & 0xFFFF);
}
short OvernightHigh(pal::LPARAM lParam) {
    return static_cast<short>((lParam >> 16) & 0xFFFF);
}

// Gives -1 for a missing box or one without a window, the same value CB_GETCURSEL gives when
// nothing is selected, so callers need a single test for sel >= 0.
int OvernightBoxSel(zelcontrol::IComboBoxEx* box) {
    if (box == nullptr || !box->GetWnd()->IsWindow()) return -1;
    return static_cast<int>(box->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0));
}

void SetOvernightBoxSel(zelcontrol::IComboBoxEx* box, int sel) {
    if (box != nullptr && box->GetWnd()->IsWindow())
        box->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(sel), 0);
}

// The text stays empty when nothing is selected. An empty text is not the same as "All" to
// PassesFilter.
std::string OvernightBoxText(zelcontrol::IComboBoxEx* box) {
    std::string text;
    const int sel = OvernightBoxSel(box);
    if (sel >= 0) box->GetLBText(sel, text);
    return text;
}

// Refills a filter box with "All" and the set; the box shows the filter, or "All" when the set
// does not hold it. With `fallBack` (the lists of a reply) such a filter becomes "All" too.
void RefillOvernightBox(zelcontrol::IComboBoxEx* box, const std::set<std::string>& values,
                        std::string& filter, bool fallBack) {
    // Item 0 is "All", so the values of the set count from 1. Both loops walk the sorted set in
    // the same order, which is what makes the index found here fit the box: with the values "A"
    // and "B" and the filter "B", selected becomes 2.
    const std::string all = EXLC("All");
    int selected = 0, index = 1;
    for (const std::string& v : values) {
        if (v == filter) selected = index;
        ++index;
    }
    // The filter is settled before the test for a box, so it falls back even while the view has no
    // body to show it in.
    if (selected == 0 && fallBack) filter = all;
    if (box == nullptr) return;
    box->ResetContent();
    box->AddItem(all.c_str());
    for (const std::string& v : values)
        box->AddItem(v.c_str());
    SetOvernightBoxSel(box, selected);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// COvernightSubWnd

COvernightSubWnd::COvernightSubWnd(COvernightWnd* owner) : m_pOwner(owner) {}

// The windows go first, while the control objects behind them still exist; the references are
// given back after that. Nulling each pointer keeps a control from being released a second time.
COvernightSubWnd::~COvernightSubWnd() {
    if (IsWindow()) DestroyWindow();
    auto release = [](auto*& control) {
        if (control != nullptr) control->GetUnknown()->Release();
        control = nullptr;
    };
    release(m_pFilterLabel);
    release(m_pAccountBox);
    release(m_pSymbolBox);
    release(m_pSideBox);
    release(m_pRefresh);
    release(m_pMore);
    release(m_pField);
    release(m_pExport);
}

int COvernightSubWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    // A result of -1 makes the window's creation fail, so the controls are made only once the base
    // class has accepted the window that becomes their parent.
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    CreateControls();
    return 0;
}

void COvernightSubWnd::CreateControls() {
    // Every control starts with an empty rectangle. RecalcLayout gives the places, since they
    // depend on the column widths and the font, which can change later.
    const pal::RECT none{0, 0, 0, 0};
    m_pFilterLabel = zelCreateLabel();
    if (m_pFilterLabel != nullptr) {
        if (auto* wnd = dynamic_cast<pal::CStatic*>(m_pFilterLabel->GetWnd()))
            wnd->Create(EXLC("Filter By"), kOvernightChildStyle, none, this, kOvernightFilterLabelId);
        m_pFilterLabel->GetWnd()->SetFont(zelGetCFont(3));
        m_pFilterLabel->SetTextAlignment(1);
        m_pFilterLabel->SetBorderStyle(0);
    }
    for (auto [box, id] :
         {std::pair{&m_pAccountBox, kOvernightAccountBoxId}, std::pair{&m_pSymbolBox, kOvernightSymbolBoxId},
          std::pair{&m_pSideBox, kOvernightSideBoxId}}) {
        *box = zelCreateComboBox();
        // When the factory gives nothing the member stays null. GetBox and GetControl hand that
        // null on, so their callers must test for it.
        if (*box == nullptr) continue;
        if (auto* wnd = dynamic_cast<pal::CComboBox*>((*box)->GetWnd()))
            wnd->Create(kOvernightBoxStyle, none, this, static_cast<pal::UINT>(id));
        (*box)->GetWnd()->SetFont(zelGetCFont(4));
        (*box)->AddItem(EXLC("All"));
        // A new box starts at "All" even if a filter is in force. OnColumnsChanged therefore calls
        // FillFilterBoxes after it has replaced the body, which selects the kept filter again.
        SetOvernightBoxSel(*box, 0);
    }
    struct ButtonSpec {
        zelcontrol::IButtonEx** button;
        int id;
        const char* text;
        int icon;
    };
    // An icon of 0 means that no icon is set. The export button has no caption, so RecalcLayout
    // makes it a square instead of measuring its text.
    const ButtonSpec buttons[] = {
        {&m_pRefresh, kOvernightRefreshId, EXLC("Refresh"), 85},
        {&m_pMore, kOvernightMoreId, EXLC("More"), 0},
        {&m_pField, kOvernightFieldId, EXLC("Field"), 301},
        {&m_pExport, kOvernightExportId, "", 133},
    };
    for (const ButtonSpec& b : buttons) {
        *b.button = zelCreateButton();
        if (*b.button == nullptr) continue;
        if (auto* wnd = dynamic_cast<pal::CButton*>((*b.button)->GetWnd()))
            wnd->Create(b.text, kOvernightChildStyle, none, this, static_cast<pal::UINT>(b.id));
        (*b.button)->GetWnd()->SetFont(zelGetCFont(3));
        if (b.icon != 0) (*b.button)->SetIcon(b.icon);
    }
    // "More" is made and never shown in a place: the next page comes with the grid's bottom.
    if (m_pMore != nullptr) m_pMore->GetWnd()->EnableWindow(pal::FALSE);

    // The row is the grid's parent and receives its notices in WindowProc, which hands them to the
    // view. The row owns the grid; the view keeps a plain pointer to it, fetched in CreateBody.
    m_pGrid = std::make_unique<CAccGrid>(this);
    m_pGrid->SetViewKind(6);
    m_pGrid->CreateGrid(pal::WS_VISIBLE, none, this, kOvernightGridId);
}

// Null has two meanings here: the id is no filter box's, or the box could not be made.
zelcontrol::IComboBoxEx* COvernightSubWnd::GetBox(int id) const {
    switch (id) {
        case kOvernightAccountBoxId:
            return m_pAccountBox;
        case kOvernightSymbolBoxId:
            return m_pSymbolBox;
        case kOvernightSideBoxId:
            return m_pSideBox;
        default:
            return nullptr;
    }
}

// Any id that is not listed is tried as a filter box, so one lookup serves the whole row. The
// result can be null, or a window object whose window does not exist; that is why callers test
// both.
pal::CWnd* COvernightSubWnd::GetControl(int id) const {
    switch (id) {
        case kOvernightFilterLabelId:
            return m_pFilterLabel != nullptr ? m_pFilterLabel->GetWnd() : nullptr;
        case kOvernightRefreshId:
            return m_pRefresh != nullptr ? m_pRefresh->GetWnd() : nullptr;
        case kOvernightMoreId:
            return m_pMore != nullptr ? m_pMore->GetWnd() : nullptr;
        case kOvernightFieldId:
            return m_pField != nullptr ? m_pField->GetWnd() : nullptr;
        case kOvernightExportId:
            return m_pExport != nullptr ? m_pExport->GetWnd() : nullptr;
        case kOvernightGridId:
            return m_pGrid.get();
        default: {
            zelcontrol::IComboBoxEx* box = GetBox(id);
            return box != nullptr ? box->GetWnd() : nullptr;
        }
    }
}

// The same font kinds as in CreateControls: 3 for the label and the buttons, 4 for the filter
// boxes. The "More" button is left out because it never gets a place. The layout is not redone
// here; the view does that after this call.
void COvernightSubWnd::ApplyFonts() {
    for (int id : {kOvernightFilterLabelId, kOvernightRefreshId, kOvernightFieldId, kOvernightExportId})
        SetOrderControlFont(GetControl(id), 3);
    for (int id : {kOvernightAccountBoxId, kOvernightSymbolBoxId, kOvernightSideBoxId})
        SetOrderControlFont(GetControl(id), 4);
    if (m_pGrid && m_pGrid->IsWindow()) ResetGridFont(m_pGrid.get());
}

void COvernightSubWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void COvernightSubWnd::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
    // The background is painted even when there is no grid; only the frame needs one.
    if (!m_pGrid || !m_pGrid->IsWindow()) return;
    pal::RECT g;
    m_pGrid->GetWindowRect(&g);
    // GetWindowRect gives screen coordinates, while the device context draws in client
    // coordinates.
    ScreenToClient(&g);
    pal::CPen pen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    pal::CPen* old = dc.SelectObject(&pen);
    // Rectangle also fills its inside with the current brush; the null brush leaves just the
    // outline.
    dc.SelectStockObject(pal::NULL_BRUSH);
    // The lines at the sides and the bottom lie one pixel outside the grid, since Rectangle leaves
    // out its right and bottom coordinates. For a grid from x = 1 to 301 the call gets 0 and 302
    // and draws at x = 0 and x = 301. The one-pixel inset in RecalcLayout leaves the room for
    // these lines.
    dc.Rectangle(g.left - 1, g.top + 24, g.right + 1, g.bottom + 1);
    // The pen is destroyed before the device context, so it has to be deselected first: GDI does
    // not delete an object that is still selected.
    dc.SelectObject(old);
}

void COvernightSubWnd::OnDestroy() {
    // The grid goes before the base class finishes. The view's plain pointer to it would dangle
    // from here on, so the view must clear its m_pGrid before it lets a body go.
    if (m_pGrid) {
        m_pGrid->DestroyWindow();
        m_pGrid.reset();
    }
    pal::CWnd::OnDestroy();
}

// Starts the scrolling afresh: the range runs from 1 to the grid's full width, a negative page
// counts as 0, and the kept offset returns to 0. SIF_DISABLENOSCROLL greys the bar instead of
// hiding it when the page holds everything.
void COvernightSubWnd::SetHScroll(int page) {
    pal::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS | pal::SIF_DISABLENOSCROLL;
    info.nMin = 1;
    info.nMax = m_pGrid ? m_pGrid->GetTotalBaseWidth() : 1;
    info.nPage = static_cast<pal::UINT>(std::max(page, 0));
    SetScrollInfo(pal::SB_HORZ, &info, pal::TRUE);
    // The structure leaves nPos at 0, below the range's minimum of 1, so the position is set on
    // its own.
    SetScrollPos(pal::SB_HORZ, 1, pal::TRUE);
    m_nScrollOffset = 0;
}

void COvernightSubWnd::OnHScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) {
    pal::SCROLLINFO info{};
    info.cbSize = sizeof info;
    GetScrollInfo(pal::SB_HORZ, &info, pal::SIF_ALL);
    // The furthest position is the full width less the page. With a width of 1000 and a page of
    // 600 that is 400: a line step moves 20 and a page step 40, so a page step right from 390
    // would reach 430 and is held at 400.
    const int range = info.nMax - static_cast<int>(info.nPage);
    const int current = GetScrollPos(pal::SB_HORZ);
    int next = current;
    switch (code) {
        case pal::SB_LINELEFT:
            next = current - range / 20;
            break;
        case pal::SB_LINERIGHT:
            next = current + range / 20;
            break;
        case pal::SB_PAGELEFT:
            next = current - range / 10;
            break;
        case pal::SB_PAGERIGHT:
            next = current + range / 10;
            break;
        case pal::SB_THUMBPOSITION:
        case pal::SB_THUMBTRACK:
            next = static_cast<int>(pos);
            break;
        default:
            break;
    }
    // The lower bound is applied last, so the position is 1 even when the page is wider than the
    // range and the upper bound is negative.
    next = std::max(1, std::min(next, range));
    if (next != current) {
        SetScrollPos(pal::SB_HORZ, next, pal::TRUE);
        // The children move against the scroll: going from 390 to 400 shifts them by -10, to the
        // left. Without the test above, a step at either end would still scroll by 0 and repaint.
        ScrollWindow(current - next, 0);
        UpdateWindow();
        m_nScrollOffset = next;
    }
    pal::CWnd::OnHScroll(code, pos, bar);
}

// Places the grid first, then the buttons from the right edge leftwards, then the filter boxes,
// whose last one has to know where the buttons begin. The view calls this directly too, since
// column widths can change without a WM_SIZE.
void COvernightSubWnd::RecalcLayout() {
    if (!m_pGrid || !m_pGrid->IsWindow()) return;
    const int h = zelGetControlHeight(0);
    const int vgap = zelGetControlVGap();
    const int hgap = zelGetControlHGap();
    pal::RECT r;
    GetClientRect(&r);
    const int total = m_pGrid->GetTotalBaseWidth();
    if (total <= 0) return;
    // A row much narrower than the grid is laid out at the grid's full width and reached by
    // scrolling. With a full width of 900, a client width of 750 is below 800 and becomes 900,
    // while 820 stays as it is.
    if (r.right < total - 100) r.right = total;
    const int left = r.left + 1, top = r.top + 1, right = r.right - 1, bottom = r.bottom - 1;
    auto textWidth = [this](pal::CWnd* w) {
        pal::CClientDC dc(this);
        pal::CFont* font = zelGetCFont(4);
        return static_cast<int>(
            zelGetFontStringSize2(dc.GetSafeHdc(), font != nullptr ? static_cast<pal::HFONT>(*font) : nullptr,
                                  w->GetWindowText().c_str(), 1)
                .cx);
    };
    // The grid takes all that lies below the toolbar line. For a client area of 800 x 400 with h =
    // 20 and vgap = 4 it stands at (1, 25) and measures 798 x 374.
    m_pGrid->MoveWindow(left, top + vgap + h, right - left, bottom - (top + vgap + h));
    // The left end of the buttons placed so far. A button without a window leaves it alone, so the
    // next one closes the gap. With right = 799, h = 20, hgap = 4 and a caption 30 wide, the
    // export square starts at 779 and "Field" at 779 - 4 - 38 = 737.
    int edge = right;
    if (pal::CWnd* w = GetControl(kOvernightExportId); w != nullptr && w->IsWindow()) {
        w->MoveWindow(right - h, top, h, h);
        edge = right - h;
    }
    if (pal::CWnd* w = GetControl(kOvernightFieldId); w != nullptr && w->IsWindow()) {
        const int width = textWidth(w) + 8;
        w->MoveWindow(edge - hgap - width, top, width, h);
        edge = edge - hgap - width;
    }
    if (pal::CWnd* w = GetControl(kOvernightRefreshId); w != nullptr && w->IsWindow()) {
        const int width = textWidth(w) + 8;
        w->MoveWindow(edge - hgap - width, top, width, h);
        edge = edge - hgap - width;
    }
    // Only the account box takes its position from its column. The symbol and side boxes take
    // their columns' widths and follow on from the box before, so they line up with the grid when
    // these columns stand side by side in that order.
    const int accountCol = m_pOwner->ColumnOfField(kOvernightFieldAccount);
    const int accountX = m_pGrid->GetLeadingColumnsWidth(accountCol);
    const int accountRight = accountX + m_pGrid->GetColWidth(accountCol);
    if (pal::CWnd* w = GetControl(kOvernightAccountBoxId); w != nullptr && w->IsWindow())
        w->MoveWindow(accountX, top, accountRight - accountX, h);
    // Neighbouring boxes share one pixel so that their borders fall together: an account box from
    // 200 to 280 puts the symbol box at 279.
    const int symbolX = accountRight - 1;
    const int symbolRight = symbolX + m_pGrid->GetColWidth(m_pOwner->ColumnOfField(kOvernightFieldSymbol));
    if (pal::CWnd* w = GetControl(kOvernightSymbolBoxId); w != nullptr && w->IsWindow())
        w->MoveWindow(symbolX, top, symbolRight - symbolX, h);
    const int sideX = symbolRight - 1;
    const int sideRight =
        std::min(sideX + m_pGrid->GetColWidth(m_pOwner->ColumnOfField(kOvernightFieldSide)), edge);
    if (pal::CWnd* w = GetControl(kOvernightSideBoxId); w != nullptr && w->IsWindow())
        w->MoveWindow(sideX, top, sideRight - sideX, h);
}

pal::BOOL COvernightSubWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (static_cast<int>(wParam & 0xFFFF)) {
        case kOvernightRefreshId:
            // The row's own Refresh also asks the panel for the account's figures. The same id
            // handled in the view's OnCommand reloads the orders alone.
            m_pOwner->RequestOrders(false);
            if (CAccInfoWnd* panel = m_pOwner->GetPanel()) panel->RequestAccountInfo();
            return pal::TRUE;
        case kOvernightFieldId:
            // A changed field set is reported by kOvernightColumns, on which the view replaces
            // this whole row. The old row is kept until later so that code still running in it can
            // return.
            if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->EditColumns();
            return pal::TRUE;
        case kOvernightExportId:
            OnExportButton();
            return pal::TRUE;
        default:
            return pal::CWnd::OnCommand(wParam, lParam);
    }
}

void COvernightSubWnd::OnExportButton() {
    pal::RECT rc{};
    if (pal::CWnd* w = GetControl(kOvernightExportId)) w->GetWindowRect(&rc);
    const int command = ::ShowExportMenu(this, rc);
    // Anything outside the four export commands, such as a menu closed without a choice, does
    // nothing.
    if (command >= 20066 && command <= 20069) m_pOwner->RunExport(command);
}

pal::LRESULT COvernightSubWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kOvernightNotify:
        case kOvernightColumns:
            // Sent, not posted, so the view has dealt with the notice before the grid goes on. The
            // view's result is dropped here; the cell editor gets its answer because it notifies
            // the view directly.
            m_pOwner->SendMessage(message, wParam, lParam);
            return 0;
        case kOvernightCtrlEvent:
            // With false, event 128 is ignored when it comes through the row.
            m_pOwner->OnFilterEvent(wParam, false);
            return 0;
        default:
            return pal::CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------------
// COvernightWnd

COvernightWnd::COvernightWnd() : m_pEditCell(std::make_unique<zeltab::CEditCell>()) {}

// The window is destroyed here, while the members that OnDestroy uses still exist. The editor
// object is the view's own and outlives the bodies, so its window is checked once more in case
// OnDestroy never ran.
COvernightWnd::~COvernightWnd() {
    if (IsWindow()) DestroyWindow();
    if (m_pEditCell && m_pEditCell->IsWindow()) m_pEditCell->DestroyWindow();
    m_pEditCell.reset();
}

int COvernightWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    // Only a customer starts with the default main account. For other user types the account keeps
    // its value until a notice or SetAccount brings one.
    if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER)) m_strAccount = mcfg_GetDefaultMainAccount();
    CreateChildren();
    // Linked last, when the panel and the grid that OnCellNotify works with have been made.
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    return 0;
}

void COvernightWnd::CreateChildren() {
    m_pAccInfo = std::make_unique<CAccInfoWnd>();
    if (m_pAccInfo->Create(nullptr, nullptr, kOvernightChildStyle, pal::RECT{0, 0, 0, 0}, this, 3051))
        m_pAccInfo->SetHost(this);
    // The filters have to hold the text "All" before any row is tested. An empty side filter, for
    // instance, would let no row through PassesFilter.
    m_strAccFilter = m_strSymFilter = m_strSideFilter = EXLC("All");
    CreateBody();
}

void COvernightWnd::CreateBody() {
    // The editor lives in the grid's cell area: it leaves with the old grid and comes back in the
    // new one.
    if (m_pEditCell && m_pEditCell->IsWindow()) {
        // With the cell at -1, -1 the editor counts as idle, so a late end-of-edit notice makes
        // EndCellEdit return at once instead of writing into a grid that is being replaced.
        m_pEditCell->SetCell(-1, -1);
        m_pEditCell->DestroyWindow();
    }
    if (m_pBody) {
        if (m_pSkinScroll != nullptr && m_pSkinScroll->GetWnd() != nullptr)
            m_pSkinScroll->GetWnd()->ShowWindow(pal::SW_HIDE);
        m_pBody->ShowWindow(pal::SW_HIDE);
        // The call may come from inside the old body's own WindowProc, by way of OnColumnsChanged,
        // so the body is hidden and parked here. Destroying it now would pull the object from
        // under the running handler.
        m_pRetiredBody = std::move(m_pBody);
        PostMessage(kOvernightDropBody, 0, 0);
    }
    // Both pointers lead into the old body. They are cleared before the new one is made, so if its
    // creation fails the other methods find null and leave the grid alone.
    m_pGrid = nullptr;
    m_pSkinScroll = nullptr;
    m_pBody = std::make_unique<COvernightSubWnd>(this);
    if (!m_pBody->Create(nullptr, nullptr, kOvernightChildStyle, pal::RECT{0, 0, 0, 0}, this,
                         kOvernightBodyId))
        return;
    m_pGrid = m_pBody->GetGrid();
    m_pSkinScroll = zelGetISkinScrollWnd(m_pBody.get());
    if (m_pSkinScroll != nullptr) {
        // Where there is a skin scroll frame, it becomes the view's child and is what RecalcLayout
        // moves; without one the body is moved itself.
        if (pal::CWnd* frame = m_pSkinScroll->GetWnd()) {
            frame->ShowWindow(pal::SW_SHOW);
            frame->SetParent(this);
        }
    }
    CreateEditWindow();
}

void COvernightWnd::CreateEditWindow() {
    if (!m_pEditCell || m_pGrid == nullptr || !m_pGrid->IsWindow()) return;
    // The editor is a child of the grid's inner window, so it has to be made again for every new
    // grid. It notifies the view's window directly, and its notices reach OnGridNotify without
    // passing through the row.
    if (m_pEditCell->Create(nullptr, nullptr, kOvernightChildStyle, pal::RECT{0, 0, 0, 0},
                            m_pGrid->GetGridWnd(), kOvernightEditCellId)) {
        m_pEditCell->SetNotifyWindow(m_hWnd);
        m_pEditCell->ShowWindow(pal::SW_HIDE);
    }
}

void COvernightWnd::OnDestroy() {
    WexClose(m_hWnd, 0);
    // The dropped list request's reply no longer comes: the wait it holds on the tab screen ends now.
    DropPendingRequest(m_nListRq, [this] { EndWait(); });
    // Done while the body still exists, since ClearRows also refills the filter boxes and clears
    // the grid's selection.
    ClearRows();
    if (m_pAccInfo) {
        m_pAccInfo->DestroyWindow();
        m_pAccInfo.reset();
    }
    // The editor's window sits inside the grid, so it goes before the body that owns the grid. The
    // plain pointers are cleared next, and only then are the bodies freed.
    if (m_pEditCell && m_pEditCell->IsWindow()) m_pEditCell->DestroyWindow();
    m_pGrid = nullptr;
    m_pSkinScroll = nullptr;
    m_pBody.reset();
    m_pRetiredBody.reset();
    CloseDetailPopup();
    ICellCommon::OnDestroy();
}

int COvernightWnd::ColumnOfField(int field) const {
    // Without a grid the answer is 0, which can be a real column, so callers that read or write
    // cells must check m_pGrid themselves.
    return m_pGrid != nullptr ? m_pGrid->ColumnOfField(field) : 0;
}

const OvernightOrderRow* COvernightWnd::GetShownRow(int row) const {
    // Row numbers of the grid are indexes into m_shown. The pointer belongs to m_rows and lasts
    // until the rows are cleared, so a caller that may run a dialog or start a request has to copy
    // what it needs first.
    if (row < 0 || static_cast<std::size_t>(row) >= m_shown.size()) return nullptr;
    return m_shown[static_cast<std::size_t>(row)];
}

// ---- layout and fonts ----

void COvernightWnd::RecalcLayout() {
    if (m_hWnd == 0) return;
    const int h = zelGetControlHeight(0);
    const int vgap = zelGetControlVGap();
    pal::RECT r;
    GetClientRect(&r);
    // For a client area of 800 x 500 with h = 20 and vgap = 4 this gives 1, 5, 799, 499. The panel
    // starts at y = 5; the body, which takes back the one-pixel margins, starts at (0, 28) and
    // measures 800 x 472.
    r.top += 5, r.left += 1, r.right -= 1, r.bottom -= 1;
    if (m_pAccInfo && m_pAccInfo->IsWindow()) m_pAccInfo->MoveWindow(r.left, r.top, r.right - r.left, h);
    if (!m_pBody || !m_pBody->IsWindow()) return;
    const int total = m_pGrid != nullptr ? m_pGrid->GetTotalBaseWidth() : 0;
    // With a full width of 1000 the bar comes when r.right is below 880. Each layout sets the bar
    // up from its start, which agrees with the body's RecalcLayout below: that places the children
    // unscrolled.
    if (r.right < total - 120) {
        m_pBody->ModifyStyle(0, pal::WS_HSCROLL);
        m_pBody->SetHScroll((r.right + 1) - (r.left - 1));
        m_pBody->ShowScrollBar(pal::SB_HORZ, pal::TRUE);
    } else {
        m_pBody->ModifyStyle(pal::WS_HSCROLL, 0);
        m_pBody->ShowScrollBar(pal::SB_HORZ, pal::FALSE);
    }
    const int x = r.left - 1, y = r.top + vgap + h - 1;
    pal::CWnd* frame = m_pSkinScroll != nullptr ? m_pSkinScroll->GetWnd() : nullptr;
    if (frame != nullptr)
        frame->MoveWindow(x, y, (r.right + 1) - x, (r.bottom + 1) - y);
    else
        m_pBody->MoveWindow(x, y, (r.right + 1) - x, (r.bottom + 1) - y);
    // Called even if the move changed nothing: a size that stays the same brings no WM_SIZE, yet
    // the column widths may have changed.
    m_pBody->RecalcLayout();
}

void COvernightWnd::ApplyFonts() {
    if (m_pAccInfo && m_pAccInfo->IsWindow()) m_pAccInfo->ApplyFonts();
    if (m_pBody) m_pBody->ApplyFonts();
    // The layout comes last, because control heights and caption widths depend on the fonts.
    RecalcLayout();
}

// ---- container notices and the account ----

void COvernightWnd::OnCellNotify(void* data, int code) {
    auto* item = static_cast<CodeEditItem*>(data);
    switch (code) {
        case 2:
            // Code 2 only stores the account; no request follows from it. Codes 3 and 6 are the
            // ones that load the list.
            if (item == nullptr) return;
            m_strAccount = item->account == "0" ? std::string() : item->account;
            return;
        case 3:
            // Without an item, code 3 keeps the account it has and still updates the panel and
            // reloads.
            if (item != nullptr) m_strAccount = item->account;
            if (m_pAccInfo) m_pAccInfo->SetAccount(m_strAccount.c_str());
            RequestOrders(false);
            return;
        case 6:
            RequestOrders(false);
            return;
        case 7:
            // Taken only when it comes without an item. The colours are set cell by cell, so the
            // rows are written again; false keeps the grid's rows and sends no request.
            if (item != nullptr) return;
            if (m_pGrid != nullptr) m_pGrid->ApplyColors();
            FillGrid(false);
            return;
        default:
            return;
    }
}

void COvernightWnd::SetAccount(const char* account) {
    // A null account becomes an empty one. RequestOrders then clears the list, and sends nothing
    // if the account text is not valid.
    m_strAccount = account != nullptr ? account : "";
    RequestOrders(false);
    if (m_pTrWnd != nullptr) {
        CodeEditItem item;
        item.account = m_strAccount;
        m_pTrWnd->OnGlobalCode(&item, 10);
    }
}

// ---- the order-detail slot ----

void COvernightWnd::CloseDetailPopup() {
    // The view never opens a popup: only the slot is cleared.
    ClearDetailPopupSlot();
}

pal::RECT COvernightWnd::GetParentRect() {
    pal::RECT rc{};
    if (m_hWnd != 0) GetWindowRect(&rc);
    return rc;
}

void COvernightWnd::BeginWait() {
    // Each BeginWait needs exactly one EndWait. RequestOrders begins the wait, and it ends where
    // the request is dropped or where its reply or failure is taken.
    if (m_pTrWnd != nullptr) m_pTrWnd->BeginWaitCursor(32, 0);
}

void COvernightWnd::EndWait() {
    if (m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
}

// ---- the list ----

void COvernightWnd::RequestOrders(bool nextPage) {
    // A list request still out is replaced, also by an account that sends none: its wait ends now
    // and its reply will be ignored.
    DropPendingRequest(m_nListRq, [this] { EndWait(); });
    // A first page empties the list before anything is asked. A next page leaves the rows in
    // place, and StoreRecords adds to them.
    if (!nextPage) {
        ClearRows();
        if (m_pGrid != nullptr) m_pGrid->DeleteAll();
        // A first page starts a new list: an earlier reply's continuation belongs to no page of it.
        m_bHasNext = false;
    }
    // With no valid account the list stays empty and no request or wait begins.
    if (!IsValidAccountText(m_strAccount)) return;
    zeldata::IAccInfo* acc = zeldata::GetIAccInfo();
    OvernightRequestFields fields;
    if (acc != nullptr) {
        acc->GetUserId(fields.userId);
        fields.userType = acc->GetUserType();
        // Zeroed first, so an account that the lookup does not fill in leaves the kind at 0 and
        // not at a random value.
        zeldata::ZelAccountRecord entry{};
        acc->GetAccountOfUser(&entry, m_strAccount.c_str());
        fields.accountKind = entry.accountKind;
    }
    fields.account = m_strAccount;
    // The continuation read from the last reply goes along only for a next page; a first page
    // passes null and starts from the beginning.
    const OvernightOrderRequest rq = BuildOvernightRequest(fields, nextPage ? &m_next : nullptr);
    char session[WEX_SESSION_HEADER_LEN];
    MakeOrderSessionHeader(session);
    m_nListRq = WexRqNgi(m_hWnd, kOvernightService, &rq, static_cast<int>(sizeof rq), nextPage ? 64 : 0, 10,
                         session, 1, 0);
    // Ids below 10 mean that no request is out, so no wait is begun that nothing would end. The
    // paging checks use the same bound.
    if (m_nListRq >= 10) BeginWait();
}

void COvernightWnd::ClearRows() {
    // m_shown holds plain pointers into m_rows and has to be emptied before the rows are freed.
    m_shown.clear();
    m_rows.clear();
    m_accounts.clear();
    m_symbols.clear();
    // With false the account and symbol filters survive. Their boxes show "All" while the lists
    // are empty, and the reply selects the old value again if the new lists still hold it.
    FillFilterBoxes(false);
    if (m_pGrid != nullptr) m_pGrid->ClearSelection();
}

void COvernightWnd::StoreRecords(const OvernightOrderReply& reply, std::size_t received) {
    for (const OvernightOrderRow& row : ReadOvernightRows(reply, received)) {
        // Rows are added, so pages build up one list. Each row is allocated by itself, so its
        // address, kept in m_shown, stays good when the vector grows. The sets keep one entry for
        // each account and symbol.
        m_rows.push_back(std::make_unique<OvernightOrderRow>(row));
        m_accounts.insert(OvernightAccountText(row));
        m_symbols.insert(OvernightSymbolCode(row));
    }
}

void COvernightWnd::FillFilterBoxes(bool fallBack) {
    zelcontrol::IComboBoxEx* side = m_pBody ? m_pBody->GetBox(kOvernightSideBoxId) : nullptr;
    RefillOvernightBox(m_pBody ? m_pBody->GetBox(kOvernightAccountBoxId) : nullptr, m_accounts,
                       m_strAccFilter, fallBack);
    RefillOvernightBox(m_pBody ? m_pBody->GetBox(kOvernightSymbolBoxId) : nullptr, m_symbols, m_strSymFilter,
                       fallBack);
    // The box shows the side filter that applies (a new body's box too).
    FillSideFilterBox(side, m_strSideFilter);
}

// A row has to pass all three filters. The side is compared by first letter: the filter "Buy"
// matches a row whose side is 'B'.
bool COvernightWnd::PassesFilter(const OvernightOrderRow& row) const {
    const std::string all = EXLC("All");
    if (m_strAccFilter != all && m_strAccFilter != OvernightAccountText(row)) return false;
    if (m_strSymFilter != all && m_strSymFilter != OvernightSymbolCode(row)) return false;
    if (m_strSideFilter != all && (m_strSideFilter.empty() || m_strSideFilter[0] != row.side)) return false;
    return true;
}

void COvernightWnd::ShowRows() {
    // Rebuilt from all the rows held, so a changed filter takes effect without a new request. The
    // order of arrival is kept.
    m_shown.clear();
    for (const auto& row : m_rows)
        if (PassesFilter(*row)) m_shown.push_back(row.get());
    FillGrid(true);
}

void COvernightWnd::FillGrid(bool reset) {
    if (m_pGrid == nullptr || !m_pGrid->IsWindow()) return;
    m_pGrid->EnableUpdate(pal::FALSE);
    // With reset the grid gets as many rows as m_shown has. Without it the existing rows are
    // written over, which is right only while m_shown has not changed since the last reset.
    if (reset) {
        m_pGrid->DeleteAll();
        m_pGrid->SetNumberRows(static_cast<long>(m_shown.size()), pal::TRUE);
    }
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        m_pGrid->SetRowStyle(static_cast<int>(i));
        ShowRow(static_cast<int>(i), *m_shown[i]);
    }
    m_pGrid->EnableUpdate(pal::TRUE);
    m_pGrid->RefitColumns();
    // Refitting can change the column widths, and the filter boxes and the scroll range depend on
    // them.
    RecalcLayout();
    // Row numbers may now mean other orders, so the next click counts as a first click: it
    // publishes the row and does not open the editor.
    m_nLastRow = -1;
}

void COvernightWnd::ShowRow(int i, const OvernightOrderRow& row) {
    // A locked row gets none of its three actions. OnGridNotify and BeginCellEdit test the lock
    // again themselves and do not rely on what the cells show.
    const int a = row.locked == 'Y' ? 0 : 1;
    m_pGrid->SetRowActions(i, a, a, a);
    char number[32];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(row.orderNo));
    m_pGrid->QuickSetText(ColumnOfField(kOvernightFieldOrderNo), i, number);
    m_pGrid->QuickSetText(ColumnOfField(kOvernightFieldTime), i, OvernightTimeText(row).c_str());
    m_pGrid->QuickSetText(ColumnOfField(kOvernightFieldAccount), i, OvernightAccountText(row).c_str());
    m_pGrid->QuickSetText(ColumnOfField(kOvernightFieldSymbol), i, OvernightSymbolText(row).c_str());
    const int sideCol = ColumnOfField(kOvernightFieldSide);
    const bool buy = OvernightIsBuy(row);
    m_pGrid->QuickSetText(sideCol, i, buy ? EXLC("Buy") : EXLC("Sell"));
    m_pGrid->QuickSetTextColor(sideCol, i, zelGetColor2(buy ? 50 : 51, 0));
    m_pGrid->QuickSetText(ColumnOfField(kOvernightFieldPrice), i, OvernightPriceText(row).c_str());
    m_pGrid->QuickSetText(ColumnOfField(kOvernightFieldVolume), i, OvernightVolumeText(row).c_str());
    // A status other than "O" and "X" shows nothing, never what the cell held before.
    m_pGrid->QuickSetText(ColumnOfField(kOvernightFieldStatus), i, OvernightStatusText(row).c_str());
}

// ---- replies ----

pal::LRESULT COvernightWnd::OnWexReply(pal::WPARAM requestId, pal::LPARAM mapId) {
    const int id = static_cast<int>(requestId);
    // Only the list request's own reply, or the failure notice while it is out, ends its wait: the
    // tab screen counts its waits, and a replaced request's wait was ended already.
    switch (TakePendingReply(id, m_nListRq, [this] { EndWait(); })) {
        case PendingReply::kOwn:
            OnListReply(static_cast<int>(mapId));
            return 0;
        case PendingReply::kFailure:
            return 0;
        case PendingReply::kOther:
            break;
    }
    // Ids below 10 are no requests: an id of 0 is no order's.
    if (id >= 10 && (id == m_nCancelRq || id == m_nChangeRq)) OnOrderReply(id, static_cast<int>(mapId));
    return 0;
}

void COvernightWnd::OnListReply(int mapId) {
    auto reply = std::make_unique<OvernightOrderReply>();
    // Zeroed because a reply may fill only part of the buffer.
    std::memset(reply.get(), 0, sizeof *reply);
    char subject[WEX_SUBJECT_BUF] = {};
    char message[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int read =
        WexGetRp(m_hWnd, mapId, subject, reply.get(), kOvernightReplySize, &flags, message, 0, nullptr);
    // On a failure or refusal the rows already shown stay, and so does m_bHasNext. After a refused
    // next page the grid can therefore ask for the same page again.
    if (read <= 0 || (flags & kOvernightRefused) != 0) {
        pal::MessageBox(m_hWnd, message, zelGetProductName(), pal::MB_OK);
        return;
    }
    // Must come before any field is read: the rows and the continuation are both taken from the
    // swapped record.
    reply->SwapByteOrder();
    StoreRecords(*reply, static_cast<std::size_t>(read));
    // A kept filter that the new lists no longer offer falls back to "All", as its box shows.
    FillFilterBoxes(true);
    ShowRows();
    if ((static_cast<unsigned>(flags) & kOvernightMore) != 0) {
        // The continuation is kept in the view because the reply buffer is freed when this method
        // returns.
        m_next = ReadOvernightContinuation(*reply);
        m_bHasNext = true;
    } else {
        m_bHasNext = false;
    }
}

void COvernightWnd::OnOrderReply(int requestId, int mapId) {
    zelCoreCom::IStockOrder* sender = Get_IStockOrder();
    if (sender == nullptr) return;
    zelCoreCom::STOCK_ORDER_REPLY reply;
    std::string message;
    // A result of 2 shows the message and leaves the list alone. Any other result reloads the
    // first page, so the list shows the order's new state.
    if (sender->OnReply(m_hWnd, requestId, mapId, reply, message) == 2) {
        pal::MessageBox(m_hWnd, message.c_str(), zelGetProductName(), pal::MB_OK);
        return;
    }
    RequestOrders(false);
}

// ---- grid, editor and filter events ----

pal::LRESULT COvernightWnd::OnGridNotify(pal::WPARAM code, pal::LPARAM lParam) {
    // For most codes the low half is the column and the high half the row. Code 2010 differs:
    // there the low half is the row and the high half the menu command.
    const int low = OvernightLow(lParam), high = OvernightHigh(lParam);
    switch (static_cast<int>(code)) {
        case 100:
        case 101:
        case 121:
            return EndCellEdit(low);
        case 2000:
        case 2001: {
            const OvernightOrderRow* row = GetShownRow(high);
            // Checked before the stored request id is reset, so a notice for a locked or missing
            // row leaves an order that is still out to be answered.
            if (row == nullptr || row->locked == 'Y') return 0;
            const bool change = code == 2000;
            (change ? m_nChangeRq : m_nCancelRq) = 0;
            // The tab screen may let the view go while the confirmation runs.
            const QPointer<COvernightWnd> self(this);
            const int id = SendChangeOrCancel(high, change);
            if (self) (change ? m_nChangeRq : m_nCancelRq) = id;
            return 0;
        }
        case 2002: {
            const OvernightOrderRow* row = GetShownRow(high);
            if (row == nullptr || low == ColumnOfField(kOvernightFieldChange) ||
                low == ColumnOfField(kOvernightFieldCancel))
                return 0;
            // The first click on a row publishes it; a further click on the same row opens the
            // editor. After a fill m_nLastRow is -1, so a click on row 3 publishes it and the next
            // click there edits.
            if (high == m_nLastRow) {
                BeginCellEdit(low, high);
            } else {
                PublishRow(*row);
                m_nLastRow = high;
            }
            return 0;
        }
        // A notice for the volume cell is sent on as code 2003 for the price cell of the same row.
        // Row 5 with the price in column 7 packs to 0x00050007.
        case 2004:
        case 2005:
        case 2006:
            if (low == ColumnOfField(kOvernightFieldVolume) && high != -1)
                SendMessage(kOvernightNotify, 2003,
                            static_cast<pal::LPARAM>(
                                (static_cast<unsigned>(high) & 0xFFFF) << 16 |
                                (static_cast<unsigned>(ColumnOfField(kOvernightFieldPrice)) & 0xFFFF)));
            return 0;
        case 2007:
            // The test for a request still out matters: RequestOrders drops the pending one, so
            // repeated notices would keep restarting the same page.
            if (m_bHasNext && m_nListRq < 10) RequestOrders(true);
            return 0;
        case 2010: {
            // Commands above 32767 came out of OvernightHigh as negative numbers. The cast
            // restores them: 43005 was read as -22531 and is 43005 again.
            const int command = static_cast<unsigned short>(high);
            if (command == 0) return 0;
            if (command == 40104 || command == 40105 || command == 40106) {
                // Maps 40104, 40105 and 40106 to 20066, 20067 and 20068, the commands that
                // RunExport knows.
                RunExport(command - 40104 + 20066);
                return 0;
            }
            if (const OvernightOrderRow* row = GetShownRow(low))
                OpenLinkedScreen(this, command - 43000, OvernightAccountText(*row), OvernightSymbolCode(*row),
                                 OvernightIsReal(*row));
            return 0;
        }
        default:
            // 2003 (a double click) and every other code: nothing.
            return 0;
    }
}

void COvernightWnd::PublishRow(const OvernightOrderRow& row) {
    if (m_pTrWnd == nullptr) return;
    CodeEditItem item;
    item.code = OvernightSymbolCode(row);
    item.account = OvernightAccountText(row);
    // The view's own cell number, which tells receivers where the item comes from.
    item.source = 3057;
    item.flag = OvernightIsReal(row) ? 1 : 0;
    m_pTrWnd->OnGlobalCode(&item, 1);
}

void COvernightWnd::OnFilterEvent(pal::WPARAM wParam, bool any) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int event = static_cast<int>((wParam >> 16) & 0xFFFF);
    // A range test, so the ids of the three boxes must stay one unbroken run, with the account box
    // first and the side box last.
    if (id < kOvernightAccountBoxId || id > kOvernightSideBoxId) return;
    if (event != 100 && event != 101 && event != 116 && !(any && event == 128)) return;
    if (!m_pBody) return;
    std::string account = OvernightBoxText(m_pBody->GetBox(kOvernightAccountBoxId));
    // The account filter is kept without dashes: "12-345" becomes "12345". This has to happen
    // before the comparison below, or such an account would look changed on every event.
    account.erase(std::remove(account.begin(), account.end(), '-'), account.end());
    const std::string symbol = OvernightBoxText(m_pBody->GetBox(kOvernightSymbolBoxId));
    const std::string side = OvernightBoxText(m_pBody->GetBox(kOvernightSideBoxId));
    // An event that leaves all three texts as they were does not refill the grid, which would also
    // forget the last clicked row.
    if (account == m_strAccFilter && symbol == m_strSymFilter && side == m_strSideFilter) return;
    m_strAccFilter = account;
    m_strSymFilter = symbol;
    m_strSideFilter = side;
    ShowRows();
}

void COvernightWnd::OnColumnsChanged() {
    // The new body starts with an empty grid and boxes at "All". The rows and filters live in the
    // view, so both are put back without a request, with false so that no filter is lost.
    CreateBody();
    FillFilterBoxes(false);
    FillGrid(true);
    // FillGrid lays the view out at its end but returns early when there is no grid, so the layout
    // is asked for here as well.
    RecalcLayout();
}

// ---- export ----

void COvernightWnd::ShowExportMenu() {
    if (!m_pBody) return;
    pal::RECT rc{};
    if (pal::CWnd* w = m_pBody->GetControl(kOvernightExportId)) w->GetWindowRect(&rc);
    // The leading :: is needed: the plain name would find this member function and not the free
    // one that takes the window and the rectangle.
    const int command = ::ShowExportMenu(m_pBody.get(), rc);
    if (command >= 20066 && command <= 20069) RunExport(command);
}

void COvernightWnd::RunExport(int command) {
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr || m_pGrid == nullptr) return;
    // The table is filled before the command is looked at, because every export command works from
    // the same loaded table.
    LoadExportTable(exporter);
    switch (command) {
        case 20066:
            exporter->ExportToExcel();
            break;
        case 20067:
            exporter->SaveAsExcel(0, 0, 0);
            break;
        case 20068:
            exporter->SaveAsText(0, 0, 0);
            break;
        case 20069:
            exporter->Print();
            break;
        default:
            break;
    }
}

void COvernightWnd::LoadExportTable(IDataExport* exporter) {
    // The export begins at the order number, not at column 0. With 10 columns and the order number
    // in column 3 the loop runs from 3 to 9, and columns of width 0 are left out.
    const int first = ColumnOfField(kOvernightFieldOrderNo);
    std::vector<int> columns;
    for (int c = first; c < first + m_pGrid->GetNumberCols() - 3 && c < m_pGrid->GetNumberCols(); ++c)
        if (m_pGrid->GetColWidth(c) > 0) columns.push_back(c);
    const long rows = m_pGrid->GetNumberRows();
    // One row more than the grid has: row 0 takes the headings, read from grid row -1, and grid
    // row r goes to row r + 1.
    exporter->SetSize(static_cast<int>(columns.size()), static_cast<int>(rows + 1));
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const int col = static_cast<int>(j);
        exporter->SetColumnWidth(col, m_pGrid->GetColWidth(columns[j]));
        CUGCell heading;
        m_pGrid->GetCell(columns[j], -1, &heading);
        exporter->SetHeaderCell(col, 0, heading.GetText(), 1, 0x20000000, 0x20000000);
    }
    for (long r = 0; r < rows; ++r)
        for (std::size_t j = 0; j < columns.size(); ++j) {
            CUGCell cell;
            // The cells are read, not the stored rows, so the export holds what the grid shows,
            // including a price or volume typed in but not sent.
            m_pGrid->GetCell(columns[j], r, &cell);
            const short align = cell.GetAlignment();
            const int where = align == 33 ? 0 : align == 34 ? 2 : 1;
            exporter->SetCell(static_cast<int>(j), static_cast<int>(r + 1), cell.GetText(), where,
                              ExportTextColour(cell), 0x20000000);
        }
}

// ---- the order road ----

void COvernightWnd::BeginCellEdit(int column, int row) {
    const OvernightOrderRow* r = GetShownRow(row);
    if (r == nullptr || r->locked == 'Y' || m_pGrid == nullptr || !m_pEditCell || !m_pEditCell->IsWindow())
        return;
    const int priceCol = ColumnOfField(kOvernightFieldPrice),
              volumeCol = ColumnOfField(kOvernightFieldVolume);
    if (column != priceCol && column != volumeCol) return;
    zeltab::CEditCell& edit = *m_pEditCell;
    // A click on the cell already being edited brings the editor back with the text typed so far;
    // setting it up again would lose that text.
    if (edit.GetCol() == column && edit.GetRow() == row) {
        edit.ShowWindow(pal::SW_SHOW);
        edit.SetFocus();
        return;
    }
    // Moving to another cell closes the old edit without taking its text. The cell is set to -1,
    // -1 before the window is hidden, so an end-of-edit notice raised by the hiding finds nothing
    // to finish.
    if (edit.GetCol() != -1 && edit.GetRow() != -1) {
        const int oldCol = edit.GetCol();
        const long oldRow = edit.GetRow();
        edit.SetCell(-1, -1);
        edit.ShowWindow(pal::SW_HIDE);
        m_pGrid->QuickSetCellType(oldCol, oldRow, 0);
        m_pGrid->RedrawCell(oldCol, oldRow);
    }
    edit.SetCell(column, row);
    m_pGrid->SetCellWindow(column, row, &edit);
    // The price of an order with a condition starts at "0.00" and not at the cell's text. If it is
    // left so, EndCellEdit finds a value that is not above 0 and puts the cell's text back.
    const std::string start = column == priceCol && r->condition != ' '
                                  ? std::string("0.00")
                                  : std::string(m_pGrid->QuickGetText(column, row));
    if (column == volumeCol) {
        edit.SetMinimumText("1");
        edit.SetMaximumText("99999999");
    } else {
        edit.SetMinimumText("0.00");
        edit.SetMaximumText("99999999.99");
    }
    edit.SetText(start);
    edit.ShowWindow(pal::SW_SHOW);
    edit.SetFocus();
    m_pGrid->RedrawRow(row);
}

// Returns 1 when there is no edit to end and 0 otherwise, also for a column that cannot be edited.
int COvernightWnd::EndCellEdit(int column) {
    if (m_pGrid == nullptr || !m_pEditCell) return 1;
    if (column != ColumnOfField(kOvernightFieldPrice) && column != ColumnOfField(kOvernightFieldVolume))
        return 0;
    zeltab::CEditCell& edit = *m_pEditCell;
    if (edit.GetCol() == -1 || edit.GetRow() == -1) return 1;
    // The editor's own cell decides where the text goes, not the notice's column. It has to be
    // read before SetCell clears it.
    const int col = edit.GetCol();
    const int row = static_cast<int>(edit.GetRow());
    edit.SetCell(-1, -1);
    edit.ShowWindow(pal::SW_HIDE);
    std::string text = edit.GetText();
    // A value of 0 or less (or no number) puts back what the cell showed.
    if (pal::AtofC(text.c_str()) <= 0.0) text = m_pGrid->QuickGetText(col, row);
    m_pGrid->QuickSetCellType(col, row, 0);
    m_pGrid->RedrawCell(col, row);
    // Only the grid's cell changes; the stored row keeps the order's own values.
    // SendChangeOrCancel later reads the cells and has both to compare.
    m_pGrid->QuickSetText(col, row, text.c_str());
    m_pGrid->RedrawRow(row);
    RefreshRowActions(row);
    return 0;
}

void COvernightWnd::RefreshRowActions(int row) {
    const OvernightOrderRow* r = GetShownRow(row);
    if (r == nullptr || m_pGrid == nullptr) return;
    const int a = r->locked == 'Y' ? 0 : 1;
    m_pGrid->SetRowActions(row, a, a, a);
}

int COvernightWnd::SendChangeOrCancel(int row, bool change) {
    const OvernightOrderRow* shown = GetShownRow(row);
    // The result of -1 means that nothing was sent. OnGridNotify stores it as the request id, and
    // being below 10 it can match no reply.
    if (m_pGrid == nullptr || shown == nullptr) return -1;
    // The row may be refilled while the confirmation runs: the order reads a copy.
    const OvernightOrderRow copy = *shown;
    const int priceCol = ColumnOfField(kOvernightFieldPrice);
    // Taken from the cells, so the values typed into the row are what the order uses.
    const std::string price = m_pGrid->QuickGetText(priceCol, row);
    const std::string volume = m_pGrid->QuickGetText(ColumnOfField(kOvernightFieldVolume), row);
    zelCoreCom::STOCK_ORDER_RECORD record;
    switch (BuildOvernightOrder(copy, change, price, volume, record)) {
        case OvernightOrderCheck::Unchanged:
            // A change that alters nothing opens the price cell for editing instead of sending an
            // order.
            BeginCellEdit(priceCol, row);
            return -1;
        case OvernightOrderCheck::NoVolume:
        case OvernightOrderCheck::TooLarge:
            return -1;
        case OvernightOrderCheck::Ready:
            break;
    }
    int id = -1;
    // The id counts only when the confirmation reports success; otherwise the caller gets -1,
    // whatever the id was set to.
    return ConfirmOrder(&record, &id) != 0 ? id : -1;
}

int COvernightWnd::ConfirmOrder(zelCoreCom::STOCK_ORDER_RECORD* record, int* requestId) {
    return ConfirmAndSendOrder(this, record, requestId) ? 1 : 0;
}

// ---- messages ----

pal::BOOL COvernightWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (static_cast<int>(wParam & 0xFFFF)) {
        case kOvernightRefreshId:
            RequestOrders(false);
            return pal::TRUE;
        case kOvernightMoreId:
            // The next page only as the grid's bottom asks for it: with more data and none on its way.
            if (m_bHasNext && m_nListRq < 10) RequestOrders(true);
            return pal::TRUE;
        case kOvernightFieldId:
            if (m_pGrid != nullptr && m_pGrid->IsWindow()) m_pGrid->EditColumns();
            return pal::TRUE;
        case kOvernightExportId:
            ShowExportMenu();
            return pal::TRUE;
        default:
            return ICellCommon::OnCommand(wParam, lParam);
    }
}

pal::LRESULT COvernightWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case kOvernightWexReply:
            return OnWexReply(wParam, lParam);
        case kOvernightWexPublish:
            return 0;
        case kOvernightNotify:
            return OnGridNotify(wParam, lParam);
        case kOvernightColumns:
            OnColumnsChanged();
            return 0;
        case kOvernightCtrlEvent:
            // With true, event 128 also counts when it is sent to the view itself, unlike an event
            // passed on by the row.
            OnFilterEvent(wParam, true);
            return 0;
        case kOvernightDropBody:
            m_pRetiredBody.reset();
            return 0;
        case pal::WM_SYSCOLORCHANGE:
            return 0;
        default:
            return ICellCommon::WindowProc(message, wParam, lParam);
    }
}
