// The portfolio cell: the view over zelCoreCom's portfolio object, its toolbar row, and the
// display of the holdings (fields, filters, totals, sorting, export).

#include "portfolio.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

#include "accgrid.h"
#include "accinfownd.h"
#include "accsumgrid.h"
#include "gridfont.h"
#include "pal/controls.h"
#include "pal/controls/combobox.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/corecomm.h"
#include "zelCoreCom/portfolio.h"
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

// WindowProc receives the request object's traffic under these two messages: replies go to
// OnPortfolioReply, published updates to OnPortfolioPublish.
constexpr pal::UINT kPortfolioWexReply = 2025;    // WM_WEX_RP
constexpr pal::UINT kPortfolioWexPublish = 2031;  // WM_WEX_PB
constexpr pal::DWORD kPortfolioChildStyle = 0x56010000;
constexpr int kPortfolioScreenId = 4004;
constexpr unsigned long long kPortfolioRequestItems = 8913693;  // 0x88031D

using zelCoreCom::PORTFOLIO_POSITION;
using zelCoreCom::PORTFOLIO_RESULT;

// The nudge added to some amounts before they are shown: the single-precision 1e-5 widened.
const double kPortfolioNudge = static_cast<double>(0.00001f);

std::string PortfolioMoney(double value, unsigned decimals) {
    return FormattedDouble(value, decimals, 1);
}

// Rise 32, fall 34, level `level`.
pal::COLORREF PortfolioSignColor(double value, pal::UINT level) {
    return zelGetColor2(value > 0 ? 32 : value < 0 ? 34 : level, 0);
}

// Takes the first positive price in the order item200, price, item800000. The last is returned
// unchecked, so the result can still be zero; ShowRow tests for that before it shows a profit.
float PortfolioShownPrice(const PORTFOLIO_POSITION& p) {
    if (p.item200 > 0) return p.item200;
    if (p.price > 0) return p.price;
    return p.item800000;
}

// This list and the cases of PortfolioTextOf must agree. A key named here without a case there
// would compare as empty text for every row, and the sort would change nothing.
bool PortfolioTextKey(int key) {
    return (key >= 1 && key <= 5) || key == 12 || key == 16;
}

// The two flags are single characters, made into one-letter strings so that all text keys share
// one comparison.
std::string PortfolioTextOf(const PORTFOLIO_POSITION& p, int key) {
    switch (key) {
        case 1:
            return p.account;
        case 2:
            return p.code;
        case 3:
            return p.name;
        case 4:
            return p.kindA;
        case 5:
            return p.kindB;
        case 12:
            return std::string(1, p.flag1);
        case 16:
            return std::string(1, p.flag2);
        default:
            return {};
    }
}

// Key 0 and any key without a case fall to replyOrder, which makes it the order used when no
// sortable field is chosen.
double PortfolioNumberOf(const PORTFOLIO_POSITION& p, int key) {
    switch (key) {
        case 6:
            return static_cast<double>(p.number1);
        case 7:
            return static_cast<double>(p.number2);
        case 8:
            return static_cast<double>(p.heldQty);
        case 9:
            return p.amountA;
        case 10:
            return p.cost;
        case 11:
            return p.amountC;
        case 13:
            return p.amountD;
        case 14:
            return p.amountE;
        case 15:
            return p.amountF;
        case 17:
            return p.valuation;
        case 18:
            return p.profit;
        case 19:
            return p.profitRate;
        case 20:
            return static_cast<double>(p.price);
        default:
            return static_cast<double>(p.replyOrder);
    }
}

// Gives the exporter's code: 0 for left, 2 for right, 1 for everything else. Both tests include
// the vertical centring flag, so a left-aligned cell with another vertical alignment also counts
// as 1.
int PortfolioAlignCode(short align) {
    if (align == (UG_ALIGNLEFT | UG_ALIGNVCENTER)) return 0;
    if (align == (UG_ALIGNRIGHT | UG_ALIGNVCENTER)) return 2;
    return 1;
}

std::string PortfolioWithoutDashes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

}  // namespace

// ---- sorting ----

int PortfolioSortKeyOfField(int field) {
    // Indexed by grid field, giving the sort key of the value ShowRow puts in that field. Field 5
    // shows heldQty and maps to key 8, which PortfolioNumberOf reads from heldQty. A new field
    // needs its entry here at the same position.
    static constexpr int kKeys[] = {0, 1, 2, 4, 6, 8, 7, 9, 20, 10, 17, 18, 19, 11, 12, 14, 15};
    // A negative or too large field, such as -1 for no column, sorts by key 0.
    if (field < 0 || field >= static_cast<int>(std::size(kKeys))) return 0;
    return kKeys[field];
}

void SortPortfolioRows(PORTFOLIO_RESULT& result, int key, int direction) {
    // busy stays set while the order of the rows and the indexes built from it disagree, and is
    // cleared after RebuildIndexes.
    result.busy = 1;
    // A reference to the result's own list: the pointers are reordered in place, while the
    // holdings themselves stay where they are.
    std::vector<PORTFOLIO_POSITION*>& rows = result.positions;
    if (PortfolioTextKey(key)) {
        // The stable sort keeps rows with equal keys in their former order, so sorting by code and
        // then by account leaves the codes ordered within each account.
        std::stable_sort(rows.begin(), rows.end(),
                         [key](const PORTFOLIO_POSITION* a, const PORTFOLIO_POSITION* b) {
                             return PortfolioTextOf(*a, key) < PortfolioTextOf(*b, key);
                         });
    } else {
        std::stable_sort(rows.begin(), rows.end(),
                         [key](const PORTFOLIO_POSITION* a, const PORTFOLIO_POSITION* b) {
                             return PortfolioNumberOf(*a, key) < PortfolioNumberOf(*b, key);
                         });
    }
    // Descending: the ascending order read from its end, equal keys in reverse.
    if (direction != 1) std::reverse(rows.begin(), rows.end());
    // Needed after any reordering, because a holding's position in the list has changed.
    result.RebuildIndexes();
    result.busy = 0;
}

// ---- the toolbar row ----

CPortfolioSubWnd::CPortfolioSubWnd(CPortfolioWnd* owner) : COrderSubWnd(owner), m_pView(owner) {}

// The row owns its controls and gives them back here. The grids come last, and may already be gone
// when OnDestroy ran first.
CPortfolioSubWnd::~CPortfolioSubWnd() {
    ReleaseOrderControl(m_pMenu);
    ReleaseOrderControl(m_pField);
    ReleaseOrderControl(m_pRefresh);
    ReleaseOrderControl(m_pTypeCombo);
    ReleaseOrderControl(m_pSymbolCombo);
    ReleaseOrderControl(m_pAccountCombo);
    ReleaseOrderControl(m_pLabel);
    DestroyGrids();
}

CUGCtrl* CPortfolioSubWnd::GetFramedGrid() const {
    return m_pGrid.get();
}
CUGCtrl* CPortfolioSubWnd::GetFramedTotals() const {
    return m_pTotals.get();
}
// -1 tells the caller that there is no grid to measure.
int CPortfolioSubWnd::GetGridFullWidth() const {
    return m_pGrid ? m_pGrid->GetTotalBaseWidth() : -1;
}

int CPortfolioSubWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    m_pLabel = MakeOrderFilterLabel(this, 7);
    m_pAccountCombo = MakeOrderFilterCombo(this, kOrderAccountComboId);
    m_pSymbolCombo = MakeOrderFilterCombo(this, kOrderSymbolComboId);
    m_pTypeCombo = MakeOrderFilterCombo(this, kPortfolioTypeComboId);
    m_pRefresh = MakeOrderButton(this, kPortfolioRefreshId, EXLC("Refresh"), 85);
    m_pField = MakeOrderButton(this, kOrderFieldButtonId, EXLC("Field"), 301);
    m_pMenu = MakeOrderButton(this, kOrderMenuButtonId, EXLC(""), 133);
    // The account is not known to the row yet, so it starts with kind 0; RebuildGrids later picks
    // the kind that fits the account.
    MakeGrids(0);
    return 0;
}

// Both grids get the same kind, because the totals are written by the holdings grid's column
// numbers. The kind is set before CreateGrid, so that it is known when the window is made. The
// rectangles are empty until Layout sizes them.
void CPortfolioSubWnd::MakeGrids(int kind) {
    m_nKind = kind;
    m_pGrid = std::make_unique<CAccGrid>(this);
    m_pGrid->SetViewKind(kind);
    m_pGrid->CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 0, 0}, this, kPortfolioGridId);
    m_pTotals = std::make_unique<CAccSumGrid>(this);
    m_pTotals->SetViewKind(kind);
    m_pTotals->CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 0, 0}, this, kPortfolioTotalsId);
}

void CPortfolioSubWnd::DestroyGrids() {
    DestroyOrderChild(m_pGrid);
    DestroyOrderChild(m_pTotals);
}

// Replaces both grids with empty ones. Pointers to the old grids are dead afterwards, so the view
// must call TakeGrids before it uses its own, and must fill the rows again.
void CPortfolioSubWnd::RebuildGrids(const char* account) {
    // Kind 1 needs an account whose record is found and has accountKind 'B'. A null, empty or
    // unknown account keeps kind 0.
    int kind = 0;
    if (account != nullptr && *account != '\0') {
        zeldata::ZelAccountRecord record{};
        if (zeldata::IAccInfo* info = zeldata::GetIAccInfo();
            info != nullptr && info->GetAccountOfUser(&record, account) != nullptr &&
            record.accountKind == 'B')
            kind = 1;
    }
    DestroyGrids();
    MakeGrids(kind);
    // New grids have no size, so they would stay invisible until the next resize without this.
    Layout();
}

void CPortfolioSubWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout();
}

void CPortfolioSubWnd::OnDestroy() {
    DestroyGrids();
    pal::CWnd::OnDestroy();
}

void CPortfolioSubWnd::Layout() {
    pal::RECT rc;
    // A resize can come while no grid exists, before MakeGrids or after DestroyGrids.
    if (!m_pGrid || !LayoutRect(&rc)) return;
    const int h = zelGetControlHeight(0), vg = zelGetControlVGap(), hg = zelGetControlHGap();
    const int th = m_pTotals ? m_pTotals->GetTH_Height() : 0;
    // The grid starts below the row of combos and ends above the totals. With top 0, gap 3, height
    // 20, bottom 300 and th 26, it covers 23 to 274, and the totals begin at 275 with height 25.
    const int gridTop = rc.top + vg + h;
    if (m_pGrid->IsWindow())
        m_pGrid->MoveWindow(rc.left, gridTop, rc.right - rc.left, (rc.bottom - th) - gridTop, pal::TRUE);
    if (m_pTotals && m_pTotals->IsWindow())
        m_pTotals->MoveWindow(rc.left, rc.bottom - th + 1, rc.right - rc.left, th - 1, pal::TRUE);
    // The buttons are placed first, because the left edge they leave is the limit for the combos.
    const int refreshLeft = PlaceRightButtons(rc, h, hg, {m_pField, m_pRefresh}, m_pMenu);
    // The three combos stand over the columns of fields 1 to 3. The widths are looked up through
    // ColumnOfField, since a field's column depends on the layout in use.
    int widths[3] = {};
    for (int i = 0; i < 3; ++i)
        widths[i] = m_pGrid->GetColWidth(m_pGrid->ColumnOfField(i + 1));
    PlaceFilterCombos(rc, h, {m_pAccountCombo, m_pSymbolCombo, m_pTypeCombo},
                      m_pGrid->GetLeadingColumnsWidth(m_pGrid->ColumnOfField(1)), widths, refreshLeft);
    CopyColumnWidths();
}

// Column c of the totals lies under column c of the holdings, so the widths are copied one to one.
// This has to follow every change of width, or the sums would stand under the wrong columns.
void CPortfolioSubWnd::CopyColumnWidths() {
    if (!m_pGrid || !m_pTotals || !m_pTotals->IsWindow()) return;
    for (int c = 0; c < m_pGrid->GetNumberCols(); ++c)
        m_pTotals->SetColWidth(c, m_pGrid->GetColWidth(c));
    m_pTotals->RedrawAll();
}

pal::BOOL CPortfolioSubWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (static_cast<int>(wParam & 0xFFFF)) {
        case kPortfolioRefreshId:
            // Goes through the view, which reloads the account panel along with the holdings.
            if (m_pView != nullptr) m_pView->OnRefreshAll();
            return pal::TRUE;
        case kOrderFieldButtonId:
            if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->EditColumns();
            return pal::TRUE;
        case kOrderMenuButtonId: {
            // The menu opens at the button's place on the screen, so it needs the button's window,
            // and the view that carries out the choice.
            if (m_pMenu == nullptr || m_pMenu->GetWnd() == nullptr || m_pView == nullptr) return pal::TRUE;
            pal::RECT r;
            m_pMenu->GetWnd()->GetWindowRect(&r);
            // RunExport ignores a command it does not know, so whatever the menu returns can be
            // passed straight on.
            m_pView->RunExport(ShowExportMenu(this, r));
            return pal::TRUE;
        }
        default:
            return pal::CWnd::OnCommand(wParam, lParam);
    }
}

pal::LRESULT CPortfolioSubWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The combos are children of this row, so their events arrive here and are handed to the view.
    // The false marks them as forwarded, which makes OnControlEvent leave out event 128.
    if (message == kOrderControlEvent) return m_pView != nullptr ? m_pView->OnControlEvent(wParam, false) : 0;
    return COrderSubWnd::WindowProc(message, wParam, lParam);
}

// ---- the view ----

CPortfolioWnd::CPortfolioWnd(int) {}

CPortfolioWnd::~CPortfolioWnd() {
    // The request object is released before the window goes. m_pResult points at what that object
    // handed out, so it is cleared together with it.
    if (m_pRequest != nullptr) m_pRequest->Release();
    m_pRequest = nullptr;
    m_pResult = nullptr;
    DestroyWindow();
}

int CPortfolioWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    // The view cannot work without its tab screen, which holds the wait cursor and passes on
    // account and code changes, so creation fails when there is none.
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    // A customer starts with the default main account; other users start with none until one is
    // chosen.
    if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0) {
        const char* main = mcfg_GetDefaultMainAccount();
        m_strAccount = main != nullptr ? main : "";
    }
    m_pAccInfo = std::make_unique<CAccInfoWnd>();
    m_pAccInfo->Create(nullptr, nullptr, kPortfolioChildStyle, pal::RECT{0, 0, 0, 0}, this, kAccInfoPanelId);
    m_pAccInfo->SetHost(this);
    // The filters start as the translated "All", the same text that heads the combos and that
    // ApplyFilter compares with.
    m_strAccountFilter = m_strSymbolFilter = m_strTypeFilter = EXLC("All");
    CreateToolbarRow();
    m_pTrWnd->LinkCell(this);
    return 0;
}

// Builds the row anew, also when one exists. The scroll frame belongs to the old row, so its
// pointer is dropped before the new row is asked for its own.
void CPortfolioWnd::CreateToolbarRow() {
    DestroyOrderChild(m_pSubWnd);
    m_pScrollFrame = nullptr;
    m_pSubWnd = std::make_unique<CPortfolioSubWnd>(this);
    m_pSubWnd->Create(nullptr, nullptr, kPortfolioChildStyle, pal::RECT{0, 0, 0, 0}, this,
                      kPortfolioSubWndId);
    m_pScrollFrame = zelGetISkinScrollWnd(m_pSubWnd.get());
    if (m_pScrollFrame != nullptr && m_pScrollFrame->GetWnd() != nullptr) {
        m_pScrollFrame->GetWnd()->ShowWindow(pal::SW_SHOW);
        // The frame becomes a child of the view; from then on RecalcLayout moves the frame and
        // lets the row lay out its contents.
        m_pScrollFrame->GetWnd()->SetParent(this);
    }
    TakeGrids();
}

// m_pGrid and m_pTotals are borrowed from the row, which owns the grids. This must run after each
// step that replaces them, or the view would use destroyed windows.
void CPortfolioWnd::TakeGrids() {
    m_pGrid = m_pSubWnd ? m_pSubWnd->GetGrid() : nullptr;
    m_pTotals = m_pSubWnd ? m_pSubWnd->GetTotals() : nullptr;
}

void CPortfolioWnd::OnDestroy() {
    // The window's connection is closed before the children go, so that no reply is handled
    // against grids that no longer exist.
    if (m_hWnd != 0) WexClose(m_hWnd, 0);
    // The dropped request's reply no longer comes: the wait it holds on the tab screen ends now.
    DropPendingRequest(m_nWaitRequest, [this] { EndWait(); });
    DestroyOrderChild(m_pAccInfo);
    DestroyOrderChild(m_pSubWnd);
    // These pointers led into the row just destroyed. Other methods test them for null, so a late
    // call does nothing.
    m_pScrollFrame = nullptr;
    m_pGrid = nullptr;
    m_pTotals = nullptr;
    ICellCommon::OnDestroy();
}

void CPortfolioWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CPortfolioWnd::RecalcLayout() {
    if (m_hWnd == 0) return;
    pal::RECT rc;
    GetClientRect(&rc);
    rc.top += 5, rc.left += 1, rc.right -= 1, rc.bottom -= 1;
    const int h = zelGetControlHeight(0), g = zelGetControlVGap();
    // The panel's strip is one control high. In another display mode its details are added: with
    // details of 60, gap 3 and control height 20, it is 60 + 3 + 20 = 83.
    int strip = h;
    if (m_nDisplayMode != 0 && m_pAccInfo) {
        const int n = m_pAccInfo->GetDetailsHeight();
        if (n > 0) strip = n + g + h;
    }
    if (m_pAccInfo && m_pAccInfo->IsWindow())
        m_pAccInfo->MoveWindow(rc.left, rc.top, rc.right - rc.left, strip, pal::TRUE);
    // The frame takes back the one-pixel margin at the sides and the bottom: in a client area 400
    // wide, rc runs from 1 to 399 and the frame from 0 to 400.
    const pal::RECT frame{rc.left - 1, rc.top + strip + g - 1, rc.right + 1, rc.bottom + 1};
    if (m_pSubWnd && m_pSubWnd->IsWindow()) {
        // The scroll range is fitted before the frame is moved, and the row is laid out last,
        // within its final size.
        m_pSubWnd->FitHorzScroll(rc.right, frame.right - frame.left);
        if (m_pScrollFrame != nullptr && m_pScrollFrame->GetWnd() != nullptr)
            m_pScrollFrame->GetWnd()->MoveWindow(&frame, pal::TRUE);
        m_pSubWnd->Layout();
    }
    if (m_pSubWnd) m_pSubWnd->CopyColumnWidths();
}

// Sets the fonts of the panel, the row's controls and both grids. The layout runs at the end, so
// that it measures heights and widths with the new fonts in place.
void CPortfolioWnd::ApplyFonts() {
    if (m_pAccInfo && m_pAccInfo->IsWindow()) m_pAccInfo->ApplyFonts();
    if (m_pSubWnd) {
        if (zelcontrol::ILabelEx* label = m_pSubWnd->GetLabel()) SetOrderControlFont(label->GetWnd(), 3);
        for (zelcontrol::IComboBoxEx* combo :
             {m_pSubWnd->GetAccountCombo(), m_pSubWnd->GetSymbolCombo(), m_pSubWnd->GetTypeCombo()})
            if (combo != nullptr) SetOrderControlFont(combo->GetWnd(), 4);
        for (pal::UINT id : {kPortfolioRefreshId, kOrderFieldButtonId, kOrderMenuButtonId})
            SetOrderControlFont(m_pSubWnd->GetDlgItem(static_cast<int>(id)), 3);
    }
    if (m_pGrid != nullptr) ResetGridFont(m_pGrid);
    if (m_pTotals != nullptr) ResetGridFont(m_pTotals);
    RecalcLayout();
}

void CPortfolioWnd::OnCellNotify(void* data, int code) {
    // The sender must pass a CodeEditItem or null, as the pointer is cast without a check of the
    // code.
    const auto* item = static_cast<const CodeEditItem*>(data);
    switch (code) {
        case 2:
            // An account of "0" or a missing item clears the account. RequestPortfolio then
            // empties the view and sends nothing.
            m_strAccount = item != nullptr && item->account != "0" ? item->account : std::string();
            if (m_pAccInfo) m_pAccInfo->SetAccount(m_strAccount);
            // The grids are replaced before the request, because RequestPortfolio resets whatever
            // grids the view then holds.
            SetAccountGrids(m_strAccount.c_str());
            RequestPortfolio();
            break;
        case 3:
            // Unlike code 2, a missing item keeps the present account and just loads it again.
            if (item != nullptr) m_strAccount = item->account;
            if (m_pAccInfo) m_pAccInfo->SetAccount(m_strAccount);
            SetAccountGrids(m_strAccount.c_str());
            RequestPortfolio();
            break;
        case 6:
            RequestPortfolio();
            break;
        case 7:
            // Acts when no item comes with the code. ApplyFilter follows the recolouring because
            // it sets the alternating backgrounds of the shown rows.
            if (item != nullptr) break;
            if (m_pGrid != nullptr) m_pGrid->ApplyColors();
            if (m_pTotals != nullptr) m_pTotals->ApplyColors();
            ApplyFilter();
            break;
        default:
            break;
    }
}

// Besides loading the account it passes it on to the tab screen's other order views, which
// OnCellNotify does not do.
void CPortfolioWnd::SetAccount(const char* account) {
    m_strAccount = account != nullptr ? account : "";
    SetAccountGrids(m_strAccount.c_str());
    RequestPortfolio();
    ShareOrderViewAccount(m_pTrWnd, m_strAccount);
}

void CPortfolioWnd::SetDisplayMode(int mode) {
    m_nDisplayMode = mode;
    RecalcLayout();
}

void CPortfolioWnd::SetAccountGrids(const char* account) {
    if (!m_pSubWnd) return;
    m_pSubWnd->RebuildGrids(account);
    // RebuildGrids has just destroyed the grids the view pointed at, so the pointers are taken
    // again before the layout uses them.
    TakeGrids();
    RecalcLayout();
}

void CPortfolioWnd::RequestPortfolio() {
    // The old holdings leave the screen at once, so an invalid account or a failed send leaves an
    // empty view instead of another account's rows.
    ClearData();
    // A request still out is dropped first, also for an account that sends none: its late reply
    // would be read as the holdings of the account now shown, and their prices and fills followed.
    DropRequest();
    // An empty or malformed account ends here, with the view cleared and nothing sent.
    if (!IsValidAccountText(m_strAccount)) return;
    char text[160];
    // With the parts added below, account 123 gives
    // "SCREEN_ID=4004;ACC=123;ACCFLAG=;BIND_TYPE=4004;REQUEST_ITEM=8913693". snprintf cuts at the
    // buffer's size, so a long account cannot overrun it.
    std::snprintf(text, sizeof text, "SCREEN_ID=%04d;ACC=%s;ACCFLAG=%s", kPortfolioScreenId,
                  m_strAccount.c_str(), "");
    std::string params = text;
    params += ";BIND_TYPE=4004";
    std::snprintf(text, sizeof text, ";REQUEST_ITEM=%llu", kPortfolioRequestItems);
    params += text;
    // The request object is made on first use and kept for later requests; Reset clears it before
    // each one.
    if (m_pRequest == nullptr) m_pRequest = zelCoreCom::GetICoreComm("doPortfolio");
    if (m_pRequest == nullptr) return;
    m_strParams = params;
    m_pRequest->Reset();
    // The window handle names the receiver: the reply comes back as a message to this view's
    // WindowProc.
    m_pRequest->Request(params.c_str(), m_hWnd);
    // A send that failed gives an id below 10, and no reply to end a wait.
    if (const int id = m_pRequest->GetRequestId(); id >= 10 && m_pTrWnd != nullptr) {
        m_pTrWnd->BeginWaitCursor(32, 0);
        // The id is kept so that this one BeginWaitCursor gets one EndWaitCursor, whether the
        // request is answered, dropped or cut off by the window's end.
        m_nWaitRequest = id;
    }
}

// Resets the request object and forgets the result together, so that no method reads holdings of a
// request that was given up, then ends the wait held for it.
void CPortfolioWnd::DropRequest() {
    if (m_pRequest != nullptr) m_pRequest->Reset();
    m_pResult = nullptr;
    DropPendingRequest(m_nWaitRequest, [this] { EndWait(); });
}

// Reloads the holdings and the account panel; OnCommand's own refresh case reloads the holdings
// alone.
void CPortfolioWnd::OnRefreshAll() {
    RequestPortfolio();
    if (m_pAccInfo) m_pAccInfo->RequestAccountInfo();
}

void CPortfolioWnd::EndWait() {
    if (m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
}

pal::LRESULT CPortfolioWnd::OnPortfolioReply(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = static_cast<int>(wParam);
    if (id == 0) {
        // The request layer's failure notice: the view's window carries only the request object's
        // requests, so while one is out the notice is its. The portfolio is dropped as a request
        // whose reply failed: no part of it follows.
        if (m_pRequest != nullptr && m_pRequest->GetRequestId() >= 10) DropRequest();
        return 0;
    }
    // A reply of no request of the view's ends no wait: the tab screen counts its waits.
    if (m_pRequest == nullptr || !m_pRequest->IsMyRequest(id)) return 0;
    // The first reply of the request ends the wait the view holds, an intermediate one too. The
    // request object's further requests (the next part, the prices) hold none, so their replies
    // end none: one end for each reply would end other views' waits on the same tab screen.
    DropPendingRequest(m_nWaitRequest, [this] { EndWait(); });
    std::string error;
    if (!m_pRequest->ReadReply(m_hWnd, id, static_cast<int>(lParam), error)) {
        // ReadReply fills the error text on failure, and it is shown as it stands. The grid stays
        // as ClearData left it.
        pal::MessageBox(m_hWnd, error.c_str(), zelGetProductName(), pal::MB_OK);
        return 0;
    }
    // More parts are still to come. Nothing is shown until the request object reports that it is
    // complete.
    if (!m_pRequest->IsCompleted()) return 1;
    // Cleared first, so that a failed GetResult leaves no pointer to an earlier result.
    m_pResult = nullptr;
    void* result = nullptr;
    if (m_pRequest->GetResult(&result)) m_pResult = static_cast<PORTFOLIO_RESULT*>(result);
    // The last chosen sort is applied again, so a refresh keeps the user's order. Without
    // holdings, SortAndShow leaves the grid as ClearData emptied it.
    if (m_pResult != nullptr) SortAndShow(m_nSortDirection, m_nSortField);
    return 0;
}

pal::LRESULT CPortfolioWnd::OnPortfolioPublish(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Updates that come before the result is complete have no rows to change.
    if (m_pResult == nullptr || m_pRequest == nullptr) return 0;
    // The request object takes the update into its holdings first; ApplyChanges then only brings
    // the changed rows to the grid.
    if (!m_pRequest->OnPublish(static_cast<int>(wParam), lParam)) return 0;
    ApplyChanges();
    return 1;
}

void CPortfolioWnd::ApplyChanges() {
    if (m_pGrid == nullptr || m_pResult == nullptr || m_pRequest == nullptr) return;
    std::vector<zelCoreCom::ItemListEntry> changes;
    m_pRequest->GetItemList(changes);
    if (changes.empty()) return;
    for (const zelCoreCom::ItemListEntry& change : changes) {
        if (change.nKind != 1) continue;
        char* end = nullptr;
        // The text of a change is a row index in decimal. It serves for the grid as well, because
        // grid row r shows positions[r].
        const long index = std::strtol(change.strText.c_str(), &end, 10);
        // An index that names no row of the result is skipped.
        if (end == change.strText.c_str() || index < 0 ||
            index >= static_cast<long>(m_pResult->positions.size()))
            continue;
        const PORTFOLIO_POSITION* item = m_pResult->positions[static_cast<std::size_t>(index)];
        const bool added = m_pResult->eventKind == 6;
        if (added) {
            // The grid can only grow at its end here, while the new holding may stand anywhere in
            // the list. With 3 rows and a new holding at index 0, a fourth row is appended and
            // rows 0 to 3 are written again.
            m_pGrid->AppendRow();
            m_pGrid->SetRowStyle(m_pGrid->GetNumberRows() - 1);
            // A row added on top moves the others down: the rows from there on are rewritten.
            for (long r = index;
                 r < m_pGrid->GetNumberRows() && r < static_cast<long>(m_pResult->positions.size()); ++r) {
                if (const int c0 = ColumnOf(0); c0 >= 0)
                    m_pGrid->QuickSetText(c0, r, std::to_string(r).c_str());
                ShowRow(false, static_cast<int>(r), m_pResult->positions[static_cast<std::size_t>(r)]);
            }
            // The new holding may bring an account, code or type not listed yet. Refilling the
            // combos also applies the filters, so the new row is hidden when it does not match.
            m_accountSet.insert(item->account);
            m_symbolSet.insert(item->code);
            m_typeSet.insert(item->kindA);
            FillFilterLists(true);
        } else {
            ShowRow(false, static_cast<int>(index), item);
        }
    }
    m_pGrid->RedrawAll();
    // A changed valuation moves the sums even when no row was added.
    ShowTotals();
}

int CPortfolioWnd::ColumnOf(int field) const {
    if (m_pGrid == nullptr) return -1;
    // ColumnOfField may name a column that does not carry the field, so the answer is checked
    // backwards through FieldOfColumn. Callers skip a field that gives -1, which is how one set of
    // writes serves both grid kinds.
    const int col = m_pGrid->ColumnOfField(field);
    return m_pGrid->FieldOfColumn(col) == field && col < m_pGrid->GetNumberCols() ? col : -1;
}

void CPortfolioWnd::SortAndShow(int direction, int field) {
    if (m_pResult == nullptr || m_pResult->positions.empty()) return;
    // The holdings are sorted first and the grid is then rebuilt from them, which keeps row r and
    // positions[r] the same holding.
    SortPortfolioRows(*m_pResult, PortfolioSortKeyOfField(field), direction);
    ResetGrids();
    FillGrid();
}

void CPortfolioWnd::ResetGrids() {
    if (m_pGrid != nullptr) {
        m_pGrid->EnableUpdate(pal::FALSE);
        // Deleting from the last row upwards leaves the numbers of the remaining rows unchanged.
        // Drawing is off meanwhile, so the grid is painted once at the end.
        for (long r = m_pGrid->GetNumberRows() - 1; r >= 0; --r)
            m_pGrid->DeleteRow(r);
        m_pGrid->EnableUpdate(pal::TRUE);
        m_pGrid->RedrawAll();
    }
    if (m_pTotals != nullptr) {
        for (int c = m_pTotals->GetNumberCols() - 1; c >= 0; --c) {
            m_pTotals->QuickSetTextColor(c, -1, zelGetColor2(2, 0));
            // The totals stand in row -1, the grid's heading row, so there is no data row to
            // delete and the cells are emptied one by one.
            m_pTotals->QuickSetText(c, -1, "");
        }
        // Columns are looked up in the holdings grid; the totals grid has the same layout.
        const auto put = [this](int field, const char* text) {
            if (const int c = ColumnOf(field); c >= 0) m_pTotals->QuickSetText(c, -1, text);
        };
        put(1, EXLC("Total"));
        put(2, "0");
        for (int field : {9, 10, 11, 12, 13})
            put(field, "0.00");
        m_pTotals->RedrawAll();
    }
}

// Appends one row for each holding and clears nothing, so the grid must be empty when this is
// called, after ResetGrids or on newly built grids.
void CPortfolioWnd::FillGrid() {
    if (m_pResult == nullptr || m_pGrid == nullptr) return;
    m_pGrid->EnableUpdate(pal::FALSE);
    const int c0 = ColumnOf(0);
    for (std::size_t r = 0; r < m_pResult->positions.size(); ++r) {
        const PORTFOLIO_POSITION* item = m_pResult->positions[r];
        m_pGrid->AppendRow();
        const long row = m_pGrid->GetNumberRows() - 1;
        m_pGrid->SetRowStyle(row);
        if (c0 >= 0) m_pGrid->QuickSetText(c0, row, std::to_string(r).c_str());
        ShowRow(false, static_cast<int>(row), item);
        // The sets gather each different account, code and type once, in sorted order, for the
        // filter combos.
        m_accountSet.insert(item->account);
        m_symbolSet.insert(item->code);
        m_typeSet.insert(item->kindA);
    }
    m_pGrid->EnableUpdate(pal::TRUE);
    // Done once all rows exist, because it ends in ApplyFilter, which sets row heights and shows
    // the totals.
    FillFilterLists(true);
}

// Writes the cells of one holding into an existing row. The two helpers drop fields that the
// present layout lacks. With `redraw` false the caller has to repaint, which spares a paint for
// each row when many are written.
void CPortfolioWnd::ShowRow(bool redraw, int row, const PORTFOLIO_POSITION* item) {
    if (m_pResult == nullptr || m_pGrid == nullptr || item == nullptr || row < 0 ||
        row >= m_pGrid->GetNumberRows())
        return;
    const auto text = [&](int field, const std::string& value) {
        if (const int c = ColumnOf(field); c >= 0) m_pGrid->QuickSetText(c, row, value.c_str());
    };
    const auto colour = [&](int field, pal::COLORREF value) {
        if (const int c = ColumnOf(field); c >= 0) m_pGrid->QuickSetTextColor(c, row, value);
    };
    text(1, item->account);
    // The suffix is added to the cell alone; filters, links and sorting use the plain code.
    text(2, item->kindB == "2" ? item->code + "-R" : item->code);
    text(3, item->kindA);
    text(4, PortfolioMoney(static_cast<double>(item->number1), 0));
    text(5, PortfolioMoney(static_cast<double>(item->heldQty), 0));
    text(6, PortfolioMoney(static_cast<double>(item->number2), 0));
    text(7, PortfolioMoney(item->amountA, 2));
    const float shown = PortfolioShownPrice(*item);
    text(8, PortfolioMoney(shown, 2));
    const float base = item->item800000;
    // Colours the price against item800000: with a base of 10.00, a price of 10.50 gets colour 32,
    // 9.50 gets 34 and 10.00 gets 47. When the price itself fell back to item800000, the two are
    // equal.
    colour(8, zelGetColor2(shown > base ? 32 : shown < base ? 34 : 47, 0));
    text(9, PortfolioMoney(item->cost, 2));
    text(10, PortfolioMoney(item->valuation, 2));
    // Without a price there is no profit to speak of, so both cells show zero whatever the holding
    // carries.
    if (shown > 0) {
        text(11, PortfolioMoney(item->profit, 2));
        colour(11, PortfolioSignColor(item->profit, 2));
        text(12, PortfolioMoney(item->profitRate, 2));
        // The rate takes its colour from the profit, so the two cells always agree.
        colour(12, PortfolioSignColor(item->profit, 2));
    } else {
        text(11, "0.00");
        text(12, "0.00");
    }
    // The nudge lifts an amount stored a hair under a rounding step: 1.0049999 goes to the
    // formatter as 1.0050099. The colour below uses the plain amount, so an exact zero keeps the
    // level colour and is not shown as a rise.
    text(13, PortfolioMoney(item->amountC + kPortfolioNudge, 2));
    colour(13, PortfolioSignColor(item->amountC, 2));
    // These three fields are written only for holdings whose flag2 is 'B'; for others the cells
    // are left alone.
    if (item->flag2 == 'B') {
        text(14, std::string(1, item->flag1));
        text(15, PortfolioMoney(item->amountE + kPortfolioNudge, 0));
        text(16, PortfolioMoney(item->amountF + kPortfolioNudge, 2));
    }
    if (redraw) m_pGrid->RedrawRow(row);
}

void CPortfolioWnd::ClearData() {
    m_accountSet.clear();
    m_symbolSet.clear();
    m_typeSet.clear();
    // With empty sets each combo holds just "All", so the filters fall back to it too. They are
    // not applied here, as the rows are removed a few lines below.
    FillFilterLists(false);
    if (m_pGrid != nullptr) m_pGrid->ClearSelection();
    // Stops the published updates of the old holdings for this window.
    if (m_pRequest != nullptr) m_pRequest->Unsubscribe(m_hWnd);
    ResetGrids();
}

void CPortfolioWnd::FillFilterLists(bool apply) {
    if (!m_pSubWnd) return;
    struct List {
        zelcontrol::IComboBoxEx* combo;
        const std::set<std::string>* values;
        std::string* filter;
        bool type;
    };
    const List lists[] = {{m_pSubWnd->GetAccountCombo(), &m_accountSet, &m_strAccountFilter, false},
                          {m_pSubWnd->GetSymbolCombo(), &m_symbolSet, &m_strSymbolFilter, false},
                          {m_pSubWnd->GetTypeCombo(), &m_typeSet, &m_strTypeFilter, true}};
    for (const List& list : lists) {
        if (list.combo == nullptr || list.combo->GetWnd() == nullptr) continue;
        list.combo->ResetContent();
        list.combo->AddItem(EXLC("All"));
        // Item 0 is "All", so the values count from 1.
        int selection = 0, defaultSelection = 0, position = 1;
        bool emptyType = false;
        for (const std::string& value : *list.values) {
            if (list.type && value.empty()) {
                // An empty type goes above "All", which moves every other item down by one. The
                // set is sorted, so the empty text is met first.
                list.combo->InsertItem(0, "");
                emptyType = true;
                defaultSelection = 1;
                continue;
            }
            list.combo->AddItem(value.c_str());
            if (value == *list.filter) selection = position;
            ++position;
        }
        // Types "", "01" and "02" give the list "", "All", "01", "02". A filter of "02" is counted
        // as 2 and raised to 3. A filter not found selects "All", which is then item 1.
        if (selection == 0)
            selection = defaultSelection;
        else if (emptyType)
            ++selection;
        // The filter is read back from the combo after the selection, so a value that is no longer
        // listed turns into "All" instead of hiding every row.
        list.combo->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(selection));
        *list.filter = SelectedComboText(list.combo);
        // OnControlEvent strips the dashes as well; without that, each event would look like a
        // change of account.
        if (list.combo == m_pSubWnd->GetAccountCombo()) *list.filter = PortfolioWithoutDashes(*list.filter);
    }
    if (apply) ApplyFilter();
}

pal::LRESULT CPortfolioWnd::OnControlEvent(pal::WPARAM wParam, bool own) {
    // The low word carries the control's id, the high word its event.
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int event = static_cast<int>((wParam >> 16) & 0xFFFF);
    if (id != static_cast<int>(kOrderAccountComboId) && id != static_cast<int>(kOrderSymbolComboId) &&
        id != static_cast<int>(kPortfolioTypeComboId))
        return 0;
    if (event != 100 && event != 101 && event != 116 && !(own && event == 128)) return 0;
    if (!m_pSubWnd) return 0;
    // All three choices are read before anything changes, because FillGrid below refills the
    // combos from the old symbol and type filters.
    const std::string account = PortfolioWithoutDashes(SelectedComboText(m_pSubWnd->GetAccountCombo()));
    const std::string symbol = SelectedComboText(m_pSubWnd->GetSymbolCombo());
    const std::string type = SelectedComboText(m_pSubWnd->GetTypeCombo());
    bool changed = false;
    if (account != m_strAccountFilter) {
        m_strAccountFilter = account;
        // Another account can need the other grid kind, so the grids are rebuilt; "All" passes an
        // empty account and gets kind 0. The new grids are empty, which is why FillGrid follows.
        SetAccountGrids(account == EXLC("All") ? "" : account.c_str());
        FillGrid();
        changed = true;
    }
    if (symbol != m_strSymbolFilter) m_strSymbolFilter = symbol, changed = true;
    if (type != m_strTypeFilter) m_strTypeFilter = type, changed = true;
    if (changed) ApplyFilter();
    return 0;
}

// Filters by row height: a hidden row gets height 0 and stays in the grid. Row numbers thus keep
// matching the list of holdings, which clicks, updates and totals depend on.
void CPortfolioWnd::ApplyFilter() {
    if (m_pGrid == nullptr) return;
    const std::string all = EXLC("All");
    m_pGrid->EnableUpdate(pal::FALSE);
    const int cols = m_pGrid->GetNumberCols();
    int shown = 0;
    for (long r = 0; r < m_pGrid->GetNumberRows(); ++r) {
        const PORTFOLIO_POSITION* item =
            m_pResult != nullptr && r < static_cast<long>(m_pResult->positions.size())
                ? m_pResult->positions[static_cast<std::size_t>(r)]
                : nullptr;
        // The type filter compares the holding's type code.
        const bool hidden = item == nullptr ||
                            (m_strAccountFilter != all && m_strAccountFilter != item->account) ||
                            (m_strSymbolFilter != all && m_strSymbolFilter != item->code) ||
                            (m_strTypeFilter != all && m_strTypeFilter != item->kindA);
        if (hidden) {
            m_pGrid->SetRowHeight(r, 0);
            continue;
        }
        m_pGrid->SetRowHeight(r, 25);
        ++shown;
        // The stripes count shown rows only. With row 1 hidden, rows 0, 2 and 3 get colours 8, 9
        // and 8, so neighbours on the screen still differ.
        const pal::COLORREF back = zelGetColor2(shown % 2 == 1 ? 8 : 9, 0);
        for (int c = 0; c < cols; ++c)
            m_pGrid->QuickSetBackColor(c, r, back);
    }
    m_pGrid->EnableUpdate(pal::TRUE);
    // The columns are fitted first, since RecalcLayout places the combos by their widths.
    m_pGrid->RefitColumns();
    RecalcLayout();
    if (m_pSubWnd) m_pSubWnd->CopyColumnWidths();
    ShowTotals();
}

void CPortfolioWnd::ShowTotals() {
    if (m_pResult == nullptr || m_pGrid == nullptr || m_pTotals == nullptr) return;
    int count = 0;
    double cost = 0, value = 0, sum = 0;
    for (long r = 0; r < m_pGrid->GetNumberRows() && r < static_cast<long>(m_pResult->positions.size());
         ++r) {
        // Height 0 is ApplyFilter's mark for a hidden row, so the sums cover just the rows on
        // show.
        if (m_pGrid->GetRowHeight(r) == 0) continue;
        const PORTFOLIO_POSITION* item = m_pResult->positions[static_cast<std::size_t>(r)];
        ++count;
        cost += item->cost;
        value += item->valuation;
        sum += item->amountC;
    }
    const auto put = [this](int field, const std::string& text) {
        if (const int c = ColumnOf(field); c >= 0) m_pTotals->QuickSetText(c, -1, text.c_str());
    };
    const auto colour = [this](int field, pal::COLORREF c) {
        if (const int col = ColumnOf(field); col >= 0) m_pTotals->QuickSetTextColor(col, -1, c);
    };
    // Taken from the two sums, so it fits the cost and value shown beside it.
    const double profit = value - cost;
    put(2, PortfolioMoney(count, 0));
    put(9, PortfolioMoney(cost, 2));
    put(10, PortfolioMoney(value, 2));
    put(11, PortfolioMoney(profit, 2));
    colour(11, PortfolioSignColor(profit, 2));
    // Cost 1,000 and value 1,100 give 100 / 1,000 x 100 = "10.00". A cost of zero, as with no rows
    // shown, would divide by zero and shows "0.00" instead.
    put(12, cost != 0 ? PortfolioMoney(profit / cost * 100, 2) : std::string("0.00"));
    colour(12, PortfolioSignColor(profit, 2));
    put(13, PortfolioMoney(sum, 2));
    colour(13, PortfolioSignColor(sum, 2));
    m_pTotals->RedrawAll();
}

void CPortfolioWnd::ExportGrid(IDataExport* exporter) {
    if (exporter == nullptr || m_pGrid == nullptr) return;
    const int cols = m_pGrid->GetNumberCols();
    // Starting at field 1 leaves out the row number column when it stands first.
    const int first = m_pGrid->ColumnOfField(1);
    // As many columns as the grid has less one, from the column of field 1, but never past the
    // last column; hidden columns are left out.
    std::vector<int> exported;
    // With 17 columns and field 1 in column 1, c runs from 1 to 16.
    for (int c = first; c < first + cols - 1 && c < cols; ++c)
        if (m_pGrid->GetColWidth(c) > 0) exported.push_back(c);
    const long rows = m_pGrid->GetNumberRows();
    // Two rows more than the grid: the headings in row 0, the data from row 1 and the totals in
    // the last one.
    exporter->SetSize(static_cast<int>(exported.size()), static_cast<int>(rows + 2));
    for (std::size_t k = 0; k < exported.size(); ++k) {
        exporter->SetColumnWidth(static_cast<int>(k), m_pGrid->GetColWidth(exported[k]));
        exporter->SetHeaderCell(static_cast<int>(k), 0, m_pGrid->QuickGetText(exported[k], -1), 1, 0x20000000,
                                0x20000000);
    }
    for (long r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k < exported.size(); ++k) {
            CUGCell cell;
            m_pGrid->GetCell(exported[k], r, &cell);
            // Grid row r lands in export row r + 1, below the headings.
            exporter->SetCell(static_cast<int>(k), static_cast<int>(r + 1), cell.GetText(),
                              PortfolioAlignCode(cell.GetAlignment()), ExportTextColour(cell), 0x20000000);
        }
    }
    if (m_pTotals != nullptr) {
        for (std::size_t k = 0; k < exported.size(); ++k) {
            CUGCell cell;
            m_pTotals->GetCell(exported[k], -1, &cell);
            // The totals follow the last data row: with 5 rows they go to export row 6.
            exporter->SetCell(static_cast<int>(k), static_cast<int>(rows + 1), cell.GetText(),
                              PortfolioAlignCode(cell.GetAlignment()), ExportTextColour(cell), 0x20000000);
        }
    }
}

void CPortfolioWnd::RunExport(int command) {
    // Anything but the export commands ends here, before an exporter is fetched. Toolbar menu and
    // grid popup have their own ids for the same actions.
    if (command != kExportToExcel && command != kExportSaveExcel && command != kExportSaveText &&
        command != kExportPrint && command != kPopupExportExcel && command != kPopupSaveExcel &&
        command != kPopupSaveText)
        return;
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr) return;
    // The exporter is filled first; the command then decides what becomes of its contents.
    ExportGrid(exporter);
    if (command == kExportToExcel || command == kPopupExportExcel)
        exporter->ExportToExcel();
    else if (command == kExportSaveExcel || command == kPopupSaveExcel)
        exporter->SaveAsExcel(0, 0, 0);
    else if (command == kExportSaveText || command == kPopupSaveText)
        exporter->SaveAsText(0, 0, 0);
    else
        exporter->Print();
}

pal::LRESULT CPortfolioWnd::OnGridNotice(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The meaning of the two halves depends on the notice: a click has its row in the high word, a
    // heading its column in the low and the direction in the high, a popup its row in the low and
    // the command in the high.
    const int low = static_cast<int>(lParam & 0xFFFF);
    const int high = static_cast<int>((lParam >> 16) & 0xFFFF);
    switch (static_cast<int>(wParam)) {
        case kAccGridClick: {
            // The row indexes the holdings directly, so it is checked against their number.
            if (m_pResult == nullptr || high >= static_cast<int>(m_pResult->positions.size()) ||
                m_pTrWnd == nullptr)
                break;
            const PORTFOLIO_POSITION* item = m_pResult->positions[static_cast<std::size_t>(high)];
            CodeEditItem link;
            link.code = item->code;
            link.account = item->account;
            link.source = 3052;
            // The plain code is sent, and the flag stands in for the "-R" seen in the cell.
            link.flag = item->kindB == "2" ? 1 : 0;
            // A quantity goes along only for a holding whose kindA is empty or a blank; the others
            // send 0.
            link.quantity =
                item->kindA.empty() || item->kindA == " " ? static_cast<std::int32_t>(item->number2) : 0;
            m_pTrWnd->OnGlobalCode(&link, 1);
            break;
        }
        case kAccGridHeading:
            // The field of the clicked column (through the grid's column -> field table).
            m_nSortField = m_pGrid != nullptr ? m_pGrid->FieldOfColumn(low) : 0;
            // 1 sorts ascending, any other value descending. Field and direction are kept, so the
            // next reply is sorted the same way.
            m_nSortDirection = high;
            SortAndShow(m_nSortDirection, m_nSortField);
            break;
        case kAccGridPopup:
            if (high == kPopupExportExcel || high == kPopupSaveExcel || high == kPopupSaveText) {
                RunExport(high);
            } else {
                // The popup's other commands are screen numbers raised by 43000: 43021 opens
                // screen 21. A lower command gives zero or less, which OpenLinkedScreen turns
                // away.
                OpenLinkedScreen(high - 43000, low);
            }
            break;
        default:
            break;
    }
    return 0;
}

void CPortfolioWnd::OpenLinkedScreen(int screen, int row) {
    // The row comes from a message and the result may have been dropped since the popup opened, so
    // both are checked again.
    if (screen <= 0 || m_pResult == nullptr || row < 0 ||
        row >= static_cast<int>(m_pResult->positions.size()))
        return;
    const PORTFOLIO_POSITION* item = m_pResult->positions[static_cast<std::size_t>(row)];
    ::OpenLinkedScreen(this, screen, item->account, item->code, item->kindB == "2",
                       std::to_string(item->number2));
}

pal::LRESULT CPortfolioWnd::OnGridLayoutChanged() {
    // Read before CreateToolbarRow, which replaces the grid and its rows.
    const bool hadRows = m_pGrid != nullptr && m_pGrid->GetNumberRows() > 0;
    CreateToolbarRow();
    // The new grids take the layout of the account's kind.
    if (m_pSubWnd) {
        m_pSubWnd->RebuildGrids(m_strAccount.c_str());
        // RebuildGrids has replaced the grids that CreateToolbarRow took, so the pointers are
        // taken a second time.
        TakeGrids();
    }
    ResetGrids();
    // The holdings are still in memory, so the new grid is filled without another request.
    // ResetGrids before it has put the zero texts into the new totals.
    if (hadRows) FillGrid();
    RecalcLayout();
    ShowTotals();
    if (m_pSubWnd) m_pSubWnd->CopyColumnWidths();
    return 0;
}

pal::BOOL CPortfolioWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (static_cast<int>(wParam & 0xFFFF)) {
        case kPortfolioRefreshId:
            RequestPortfolio();
            return pal::TRUE;
        case kOrderFieldButtonId:
            if (m_pGrid != nullptr && m_pGrid->IsWindow()) m_pGrid->EditColumns();
            return pal::TRUE;
        case kOrderMenuButtonId:
            // Sent on to the row, whose handler opens the menu at its own button.
            if (m_pSubWnd) m_pSubWnd->SendMessage(pal::WM_COMMAND, kOrderMenuButtonId, 0);
            return pal::TRUE;
        default:
            return ICellCommon::OnCommand(wParam, lParam);
    }
}

pal::LRESULT CPortfolioWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_SYSCOLORCHANGE:
            // Answered here, so the base class does not see a change of system colours; the view
            // recolours on code 7 of OnCellNotify.
            return 0;
        case kPortfolioWexReply:
            return OnPortfolioReply(wParam, lParam);
        case kPortfolioWexPublish:
            return OnPortfolioPublish(wParam, lParam);
        case kOrderControlEvent:
            // An event that reaches the view's own window counts as its own, which lets event 128
            // through.
            return OnControlEvent(wParam, true);
        case WM_ACCGRID_COLUMNS:
            return OnGridLayoutChanged();
        case WM_ACCGRID_NOTIFY:
            return OnGridNotice(wParam, lParam);
        default:
            return ICellCommon::WindowProc(message, wParam, lParam);
    }
}
