// The unmatched orders view (cell 3055) and its body.

#include "unmatched.h"

#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gridfont.h"
#include "pal/controls/combobox.h"
#include "pal/dc.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/stockcont.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelTab/codeitem.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/skinscroll.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

// Shows orders in a grid, loaded page by page from an inquiry and then kept current by published
// notices. Request empties the store and sends the inquiry; OnWexReply stores the page, rebuilds
// the filter lists, sorts and subscribes; after that MergeNotice updates rows and RemoveChain
// takes out a finished order. In the shared store, orders owns the rows while chains (the row
// standing for an order number) and shown (rows in grid order) hold plain pointers, so a row must
// leave those two before orders erases it. The toolbar body owns the controls and the grid and
// forwards their events; the cell keeps data and filters, so it can replace the body without a new
// inquiry.
constexpr pal::UINT kUnmatchedWexReply = 2025;    // WM_WEX_RP
constexpr pal::UINT kUnmatchedWexPublish = 2031;  // WM_WEX_PB
constexpr pal::DWORD kUnmatchedChildStyle =
    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_TABSTOP;
// Flag bits of a reply, tested in OnWexReply: the first makes it show the message text and store
// nothing, the second says that a further page can be asked for with the keys in the reply header.
constexpr std::uint32_t kReplyRefused = 0x20000000u;
constexpr std::uint32_t kReplyMore = 0x80000000u;

// Customer logins are treated differently in three places: they start with their default account,
// subscribe by account instead of "*", and drop notices for accounts outside their own list.
bool UnmatchedCustomer() {
    return zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0;
}

// Refills a filter list from a sorted set without duplicates and selects the chosen text again.
// "All" takes place 0, so the set's texts count from 1: with {"ABC", "XYZ"} and "XYZ" chosen,
// place 2 is selected. A text that is not in the set leaves the selection at "All".
void FillUnmatchedList(zelcontrol::IComboBoxEx* list, const std::set<std::string>& texts,
                       const std::string& chosen) {
    if (list == nullptr) return;
    list->ResetContent();
    list->AddItem(EXLC("All"));
    int select = 0, index = 1;
    for (const std::string& text : texts) {
        list->AddItem(text.c_str());
        if (text == chosen) select = index;
        ++index;
    }
    // The items can be kept before the control has a window, but the selection goes by message and
    // needs one.
    if (list->GetWnd()->IsWindow())
        list->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(select), 0);
}

// A 64-bit long prints as at most 20 characters with its sign, so the 32-byte buffer holds any
// value. vdd_AddComma then changes the string in place.
std::string UnmatchedComma(long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    std::string out = text;
    vdd_AddComma(out);
    return out;
}

}  // namespace

// ---- CUnmatchedSubWnd ----

CUnmatchedSubWnd::CUnmatchedSubWnd(CUnmatchedWnd* cell) : COrderSubWnd(cell), m_pCell(cell) {}

// The six toolbar controls are held by plain interface pointers and have to be released by hand;
// the grid is held by a smart pointer and needs no line here.
CUnmatchedSubWnd::~CUnmatchedSubWnd() {
    ReleaseOrderControl(m_pAccountList);
    ReleaseOrderControl(m_pSymbolList);
    ReleaseOrderControl(m_pSideList);
    ReleaseOrderControl(m_pRefresh);
    ReleaseOrderControl(m_pField);
    ReleaseOrderControl(m_pExport);
}

zelcontrol::IComboBoxEx* CUnmatchedSubWnd::GetList(int id) const {
    switch (id) {
        case kUnmatchedAccountListId:
            return m_pAccountList;
        case kUnmatchedSymbolListId:
            return m_pSymbolList;
        case kUnmatchedSideListId:
            return m_pSideList;
        default:
            return nullptr;
    }
}

CUGCtrl* CUnmatchedSubWnd::GetFramedGrid() const {
    return m_pGrid.get();
}

// Gives -1 when there is no grid, which a caller can tell from a grid of width 0.
int CUnmatchedSubWnd::GetGridFullWidth() const {
    return m_pGrid ? m_pGrid->GetTotalBaseWidth() : -1;
}

int CUnmatchedSubWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    CreateControls();
    return 0;
}

// Runs from OnCreate, as the controls and the grid need this window as their parent. The cell
// fetches the grid pointer after Create has returned, so the grid must be made here and not later.
void CUnmatchedSubWnd::CreateControls() {
    m_pAccountList = MakeOrderFilterCombo(this, kUnmatchedAccountListId);
    m_pSymbolList = MakeOrderFilterCombo(this, kUnmatchedSymbolListId);
    m_pSideList = MakeOrderFilterCombo(this, kUnmatchedSideListId);
    m_pRefresh = MakeOrderButton(this, kUnmatchedRefreshId, EXLC("Refresh"), 85);
    m_pField = MakeOrderButton(this, kUnmatchedFieldId, EXLC("Field"), 301);
    m_pExport = MakeOrderButton(this, kUnmatchedExportId, EXLC(""), 133);
    m_pGrid = std::make_unique<CAccGrid>(this);
    m_pGrid->SetViewKind(kAccKindUnmatched);
    m_pGrid->CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 0, 0}, this, kUnmatchedGridId);
}

// Puts the row of lists and buttons at the top and gives the grid the rest. With r.top 0, a
// control height of 22 and a gap of 4, the grid starts at 26. It does nothing until the grid has a
// window, since OnSize can call it while the window is still being made.
void CUnmatchedSubWnd::RecalcLayout() {
    pal::RECT r;
    if (!IsWindow() || !m_pGrid || !m_pGrid->IsWindow() || !LayoutRect(&r)) return;
    const int h = zelGetControlHeight(0), gap = zelGetControlVGap(), hgap = zelGetControlHGap();
    m_pGrid->MoveWindow(r.left, r.top + h + gap, r.right - r.left, r.bottom - (r.top + h + gap), pal::TRUE);
    // The left edge of the right-hand buttons is kept as the limit for the side list below, so the
    // buttons must be placed first.
    const int refreshLeft = PlaceRightButtons(r, h, hgap, {m_pField, m_pRefresh}, m_pExport);
    // Each list sits over its own column, wherever the user has moved it.
    auto over = [&](zelcontrol::IComboBoxEx* list, int field, int before, int extra) {
        // `before` moves the left edge back and `extra` makes up the width. For a column starting
        // at 100 and 60 wide, (0, 0) gives 100 to 160, and (1, 1) gives 99 to 160: the list
        // overlaps the border of its left neighbour by one pixel and still ends with its column.
        if (list == nullptr || !list->GetWnd()->IsWindow()) return;
        const int col = m_pGrid->ColumnOfField(field);
        const int left = r.left + m_pGrid->GetLeadingColumnsWidth(col) - before;
        int right = left + m_pGrid->GetColWidth(col) + extra;
        if (field == 4) right = std::min(right, refreshLeft);
        // When the side column lies partly or wholly under the buttons, the limit can fall left of
        // the list's own left edge; the width is then held at 0 instead of going negative.
        list->GetWnd()->MoveWindow(left, r.top, std::max(0, right - left), h, pal::TRUE);
    };
    over(m_pAccountList, 2, 0, 0);
    over(m_pSymbolList, 3, 1, 1);
    over(m_pSideList, 4, 1, 1);
}

void CUnmatchedSubWnd::SetupHorzScroll(int page) {
    if (!m_pGrid) return;
    // Unlike the other rows, the bar stays (disabled) when the page holds the whole width.
    pal::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS | pal::SIF_DISABLENOSCROLL;
    info.nMin = 1;
    // The range starts at 1, so a grid without width still gets the valid range 1 to 1. Bar
    // position 1 is the unscrolled state, which m_nScrollPos counts as 0.
    info.nMax = std::max(1, m_pGrid->GetTotalBaseWidth());
    info.nPage = static_cast<pal::UINT>(std::max(0, page));
    info.nPos = 1;
    SetScrollInfo(pal::SB_HORZ, &info, pal::TRUE);
    m_nScrollPos = 0;
}

void CUnmatchedSubWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CUnmatchedSubWnd::OnDestroy() {
    DestroyOrderChild(m_pGrid);
    pal::CWnd::OnDestroy();
}

// Grid notices and filter events are taken out here before the shared toolbar row sees them;
// everything else goes on to it. A grid notice is sent, not posted, so the cell's answer is
// returned to the grid.
pal::LRESULT CUnmatchedSubWnd::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    // Both grid notices go to the cell at once (the shared row posts a changed layout): the cell
    // keeps a body it replaces inside the handler until the handler returns.
    if (msg == WM_ACCGRID_COLUMNS || msg == WM_ACCGRID_NOTIFY) {
        if (m_pCell != nullptr && m_pCell->IsWindow()) return m_pCell->SendMessage(msg, wParam, lParam);
        return 0;
    }
    if (msg == kOrderControlEvent) return OnCtrlEvent(wParam, lParam);
    return COrderSubWnd::WindowProc(msg, wParam, lParam);
}

pal::LRESULT CUnmatchedSubWnd::OnCtrlEvent(pal::WPARAM wParam, pal::LPARAM) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int event = static_cast<int>((wParam >> 16) & 0xFFFF);
    // The low word is the control id, the high word the event. The range test works only while the
    // three list ids lie together with the account list first and the side list last; an id added
    // between them would be taken for a filter.
    if (id < kUnmatchedAccountListId || id > kUnmatchedSideListId) return 0;
    if (event != 100 && event != 101 && event != 116) return 0;
    if (m_pCell != nullptr) m_pCell->ApplyFilterChoice();
    return 0;
}

// Refresh goes through the cell's Refresh, which also renews the account panel, while Field and
// the export act on this body's own grid.
pal::BOOL CUnmatchedSubWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (static_cast<int>(wParam & 0xFFFF)) {
        case kUnmatchedRefreshId:
            if (m_pCell != nullptr) m_pCell->Refresh();
            return pal::TRUE;
        case kUnmatchedFieldId:
            if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->EditColumns();
            return pal::TRUE;
        case kUnmatchedExportId:
            OnExportButton();
            return pal::TRUE;
        default:
            return pal::CWnd::OnCommand(wParam, lParam);
    }
}

void CUnmatchedSubWnd::OnExportButton() {
    pal::RECT rc{0, 0, 0, 0};
    if (m_pExport != nullptr && m_pExport->GetWnd()->IsWindow()) m_pExport->GetWnd()->GetWindowRect(&rc);
    // A result outside the export range, such as a menu closed without a choice, runs nothing.
    const int command = ShowExportMenu(this, rc);
    if (command >= kExportToExcel && command <= kExportPrint) RunGridExport(m_pGrid.get(), command);
}

// The hint is the text of the last notice merged into the row. It goes through the cell because
// only the cell's store knows which order stands at a grid row; a row outside the list gives an
// empty hint.
std::string CUnmatchedSubWnd::GetRowHint(long row) {
    const OrderRow* shown = m_pCell != nullptr ? m_pCell->ShownRow(row) : nullptr;
    return shown != nullptr ? shown->notice : std::string();
}

// ---- CUnmatchedWnd ----

CUnmatchedWnd::CUnmatchedWnd() = default;

// The window is destroyed here and not left to the base class: once this destructor has finished,
// a virtual call would no longer reach this class's OnDestroy. A retired body whose queued release
// has not run yet is freed here too.
CUnmatchedWnd::~CUnmatchedWnd() {
    if (IsWindow()) DestroyWindow();
    m_pRetiredBody.reset();
    m_pBody.reset();
    m_pPanel.reset();
}

// Replies, notices, filter events and grid notices are handled here. A system colour change is
// swallowed and does not reach the base class.
pal::LRESULT CUnmatchedWnd::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (msg) {
        case kUnmatchedWexReply:
            return OnWexReply(wParam, lParam);
        case kUnmatchedWexPublish:
            return OnWexPublish(wParam, lParam);
        case kOrderControlEvent:
            return OnCtrlEvent(wParam, lParam);
        case WM_ACCGRID_COLUMNS:
            return OnColumnsChanged(wParam, lParam);
        case WM_ACCGRID_NOTIFY:
            return OnGridNotify(wParam, lParam);
        case pal::WM_SYSCOLORCHANGE:
            return 0;
        default:
            return ICellCommon::WindowProc(msg, wParam, lParam);
    }
}

int CUnmatchedWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    if (UnmatchedCustomer()) m_strAccount = mcfg_GetDefaultMainAccount();
    m_accountList.clear();
    // The accounts are read once, at creation. IsOwnAccount checks the notices of a customer login
    // against this copy.
    if (zeldata::IAccInfo* info = zeldata::GetIAccInfo()) info->GetAccountNoList(m_accountList);
    CreateChildren();
    // The tab screen is linked last, when the panel and the body already exist.
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    return 0;
}

void CUnmatchedWnd::CreateChildren() {
    m_pPanel = std::make_unique<CAccInfoWnd>();
    if (m_pPanel->Create(nullptr, nullptr, kUnmatchedChildStyle, pal::RECT{0, 0, 0, 0}, this,
                         kAccInfoPanelId))
        m_pPanel->SetHost(this);
    // The filters hold the same text as the first item of each list. PassesFilter compares with
    // that text, so the two must stay equal.
    m_strAccountFilter = EXLC("All");
    m_strSymbolFilter = EXLC("All");
    m_strSideFilter = EXLC("All");
    CreateBody();
}

// Makes the toolbar body with its grid, at creation and again after a column change. The store and
// the filters are not touched, so the caller has to fill the lists and the grid of the new body.
// If the window cannot be made, m_pGrid stays null and the methods that draw rows do nothing.
void CUnmatchedWnd::CreateBody() {
    if (m_pBody) {
        // The old body may be the window whose handler is running (its WM_USER+104 forwarding):
        // it is hidden now and destroyed once that handler has returned.
        if (m_pSkinScroll != nullptr && m_pSkinScroll->GetWnd()->IsWindow())
            m_pSkinScroll->GetWnd()->ShowWindow(pal::SW_HIDE);
        m_pBody->ShowWindow(pal::SW_HIDE);
        m_pRetiredBody = std::move(m_pBody);
        // This pointer and m_pGrid belong to the old body and are cleared before the new one is
        // made, so that a layout or a redraw in between does not reach the retired windows.
        m_pSkinScroll = nullptr;
        // Queued on the cell, so it runs from the event loop after the current handler has
        // returned. Qt discards the call if the cell is destroyed first, and the destructor then
        // frees the body.
        QMetaObject::invokeMethod(
            this, [this] { m_pRetiredBody.reset(); }, Qt::QueuedConnection);
    }
    m_pGrid = nullptr;
    m_pBody = std::make_unique<CUnmatchedSubWnd>(this);
    if (!m_pBody->Create(nullptr, nullptr, kUnmatchedChildStyle, pal::RECT{0, 0, 0, 0}, this,
                         kUnmatchedBodyId))
        return;
    m_pGrid = m_pBody->GetGrid();
    m_pSkinScroll = zelGetISkinScrollWnd(m_pBody.get());
    if (m_pSkinScroll != nullptr) {
        pal::CWnd* frame = m_pSkinScroll->GetWnd();
        frame->ShowWindow(pal::SW_SHOW);
        // The scroll frame becomes the direct child of the cell. RecalcLayout therefore moves the
        // frame when there is one and the body itself only when there is none.
        frame->SetParent(this);
    }
}

// The connection is closed and the pending request dropped before the store is emptied, so that no
// reply or notice is merged while the windows go. m_pGrid is cleared before the body that owns the
// grid is destroyed.
void CUnmatchedWnd::OnDestroy() {
    WexClose(GetSafeHwnd(), 0);
    m_nSubscriptionId = 0;
    // The dropped request's reply no longer comes: the wait it holds on the tab screen ends now.
    DropPendingRequest(m_nRequestId, [this] { EndRequestWait(); });
    m_store.Clear();
    if (m_pPanel) {
        m_pPanel->DestroyWindow();
        m_pPanel.reset();
    }
    m_pGrid = nullptr;
    if (m_pBody) {
        m_pBody->DestroyWindow();
        m_pBody.reset();
    }
    m_pSkinScroll = nullptr;
    ICellCommon::OnDestroy();
}

// Places the account panel at the top and the body under it. In a 400 by 300 client area r becomes
// 1, 5, 399, 299; with a control height of 22 and a gap of 4 the body then covers 0, 30, 400, 300,
// because it takes back the one-pixel margin at its sides and bottom.
void CUnmatchedWnd::RecalcLayout() {
    if (!IsWindow()) return;
    const int h = zelGetControlHeight(0), gap = zelGetControlVGap();
    pal::RECT r;
    GetClientRect(&r);
    r.top += 5;
    r.left += 1;
    r.right -= 1;
    r.bottom -= 1;
    if (m_pPanel && m_pPanel->IsWindow()) m_pPanel->MoveWindow(r.left, r.top, r.right - r.left, h, pal::TRUE);
    const pal::RECT body{r.left - 1, r.top + h + gap - 1, r.right + 1, r.bottom + 1};
    if (m_pBody && m_pBody->IsWindow() && m_pGrid != nullptr)
        m_pBody->FitHorzScroll(r.right, body.right - body.left);
    if (m_pSkinScroll != nullptr && m_pSkinScroll->GetWnd()->IsWindow())
        m_pSkinScroll->GetWnd()->MoveWindow(body.left, body.top, body.right - body.left,
                                            body.bottom - body.top, pal::TRUE);
    else if (m_pBody && m_pBody->IsWindow())
        m_pBody->MoveWindow(body.left, body.top, body.right - body.left, body.bottom - body.top, pal::TRUE);
    // Called directly as well, since moving a window to the size it already has sends no size
    // message, and the lists must still follow columns that were moved or resized.
    if (m_pBody) m_pBody->RecalcLayout();
}

void CUnmatchedWnd::ApplyFonts() {
    if (m_pPanel) m_pPanel->ApplyFonts();
    if (CUnmatchedSubWnd* body = m_pBody.get()) {
        for (zelcontrol::IButtonEx* button : {body->m_pRefresh, body->m_pField, body->m_pExport})
            if (button != nullptr) SetOrderControlFont(button->GetWnd(), 3);
        for (zelcontrol::IComboBoxEx* list : {body->m_pAccountList, body->m_pSymbolList, body->m_pSideList})
            if (list != nullptr) SetOrderControlFont(list->GetWnd(), 4);
    }
    ResetGridFont(m_pGrid);
    // Laid out last, so that the controls are placed by the measures that hold after the font
    // change.
    RecalcLayout();
}

void CUnmatchedWnd::OnCellNotify(void* data, int code) {
    const auto* item = static_cast<const CodeEditItem*>(data);
    // Code 7 without data has the grid take its colours again. The rows are then written again
    // without a reset, because FillRow sets the buy and sell text colours cell by cell; the
    // selection stays.
    if (code == 7) {
        if (item != nullptr) return;
        if (m_pGrid != nullptr) m_pGrid->ApplyColors();
        ShowRows(false);
    } else if (TakeOrderViewAccount(item, code, m_strAccount, m_pPanel.get())) {
        Request(false);
    }
}

// Null counts as an empty account. The request runs before the account is shared with the other
// cells, and it clears the old account's rows even if nothing is sent.
void CUnmatchedWnd::SetAccount(const char* account) {
    m_strAccount = account != nullptr ? account : "";
    Request(false);
    ShareOrderViewAccount(m_pTrWnd, m_strAccount);
}

void CUnmatchedWnd::EndRequestWait() {
    if (m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
}

// Asks for the first page (`next` false) or the page after the last reply. A first page empties
// the store and the grid at once, so the old rows are gone while the reply is awaited; a further
// page keeps them, and its records are added to the store.
void CUnmatchedWnd::Request(bool next) {
    // A request still out is replaced, also by an account that sends none: its wait ends now and
    // its reply will be ignored.
    DropPendingRequest(m_nRequestId, [this] { EndRequestWait(); });
    if (!next) {
        ClearData();
        if (m_pGrid != nullptr) m_pGrid->DeleteAll();
        // A first page starts a new paging: an earlier reply's continuation is no longer valid.
        m_bMoreData = false;
    }
    // The check comes after the clearing on purpose: an account that cannot be asked for leaves an
    // empty view, not the rows of the account before it.
    if (!IsValidAccountText(m_strAccount)) return;
    OrderStatusRequest request;
    MakeOrderStatusRequest(request, '2', m_strAccount, next ? m_nNextKey1 : kOrderFirstPageKey,
                           next ? m_nNextKey2 : kOrderFirstPageKey);
    m_nRequestId = SendOrderViewRequest(GetSafeHwnd(), m_pTrWnd, "jxvds.order.status.inq", &request,
                                        sizeof request, next);
}

void CUnmatchedWnd::Refresh() {
    Request(false);
    if (m_pPanel) m_pPanel->RequestAccountInfo();
}

// Takes one page of the inquiry. The order matters: the records are stored first, the lists and
// the sort read the store, and the subscription follows once the rows that notices refer to are in
// place. On a failure the rows already held stay as they are.
pal::LRESULT CUnmatchedWnd::OnWexReply(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Only the request's own reply, or the failure notice while it is out, ends its wait cursor:
    // the tab screen counts its waits, and the reply of a replaced request was ended already.
    if (TakePendingReply(static_cast<int>(wParam), m_nRequestId, [this] { EndRequestWait(); }) !=
        PendingReply::kOwn)
        return 0;
    auto reply = std::make_unique<OrderStatusReply>();
    std::memset(reply.get(), 0, sizeof(OrderStatusReply));
    char subject[WEX_SUBJECT_BUF] = {};
    char message[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int length = WexGetRp(GetSafeHwnd(), static_cast<int>(lParam), subject, reply.get(),
                                static_cast<int>(sizeof(OrderStatusReply)), &flags, message, 0, nullptr);
    // The flags are tested as unsigned, because the highest bit, kReplyMore, does not fit a
    // positive 32-bit int.
    const auto bits = static_cast<std::uint32_t>(flags);
    if (length <= 0 || (bits & kReplyRefused) != 0) {
        pal::MessageBox(GetSafeHwnd(), message, zelGetProductName(), pal::MB_OK);
        return 0;
    }
    ConvertOrderReply(reply.get());
    StoreOrderRecords(m_store, reply.get(), length);
    RebuildFilterLists();
    SortRows(m_nSortDirection, m_nSortField);
    Subscribe();
    if ((bits & kReplyMore) != 0) {
        // The keys are copied out because the reply buffer is freed on return; Request(true) sends
        // them when the grid is scrolled to its end.
        m_nNextKey1 = reply->header.nextKey1;
        m_nNextKey2 = reply->header.nextKey2;
        m_bMoreData = true;
    } else {
        m_bMoreData = false;
    }
    return 0;
}

// Runs after every stored page, so the former subscription is dropped before a new one is made;
// otherwise a notice could arrive once per page. The id is kept to recognise the notices in
// OnWexPublish.
void CUnmatchedWnd::Subscribe() {
    WexSbc(GetSafeHwnd(), m_nSubscriptionId);
    m_nSubscriptionId = 0;
    const std::string key = UnmatchedCustomer() && !m_strAccount.empty() ? m_strAccount : std::string("*");
    m_nSubscriptionId = WexSbExt(GetSafeHwnd(), MakeStkCnsSubject(key.c_str()), 3, 0);
}

// Both sides pass through FieldText, so list entries and the notice's account are compared in the
// same form.
bool CUnmatchedWnd::IsOwnAccount(const std::string& account) const {
    for (const std::string& entry : m_accountList)
        if (FieldText(entry.data(), entry.size()) == account) return true;
    return false;
}

pal::LRESULT CUnmatchedWnd::OnWexPublish(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Id 0 means no subscription. The second test keeps a notice with id 0 from matching that
    // state.
    if (static_cast<int>(wParam) != m_nSubscriptionId || m_nSubscriptionId == 0) return 0;
    OrderNotice notice;
    std::memset(&notice, 0, sizeof notice);
    if (WexGetPb(lParam, &notice, static_cast<int>(sizeof notice)) <= 0) return 0;
    if (UnmatchedCustomer() && !IsOwnAccount(FieldText(notice.accountNo))) return 0;
    ConvertOrderNotice(&notice);
    MergeNotice(notice);
    return 0;
}

// displayIndex counts from the bottom of the list, so a row put in at the top changes no other
// index. Of 5 rows, the one at grid row 1 has index 3 (5 - 3 - 1 = 1); after an insert at the top
// the same index gives row 2 (6 - 3 - 1). A filtered row has -1 and gives -1.
long CUnmatchedWnd::DisplayRow(const OrderRow* row) const {
    if (row == nullptr || row->displayIndex < 0) return -1;
    return static_cast<long>(m_store.shown.size()) - row->displayIndex - 1;
}

// Reads shown directly, as its order is the grid's order. Callers must expect null: the grid may
// name a row after the store was emptied.
const OrderRow* CUnmatchedWnd::ShownRow(long gridRow) const {
    if (gridRow < 0 || gridRow >= static_cast<long>(m_store.shown.size())) return nullptr;
    return m_store.shown[static_cast<std::size_t>(gridRow)];
}

// Brings one notice into the store and the grid. A known order key updates its row; a new key
// either opens a line at the top or joins the chain of its order number, taking over that chain's
// place in the grid. At the end a finishing notice removes the whole chain.
void CUnmatchedWnd::MergeNotice(const OrderNotice& n) {
    const std::int32_t orderKey = n.orderKey;
    const std::int32_t orderNo = n.orderNo;
    const char type = n.orderAction;
    const bool fill = type == 'f' || type == 'F';
    auto known = m_store.orders.find(orderKey);
    if (known != m_store.orders.end() && known->second) {
        OrderRow* row = known->second.get();
        CopyNoticeFields(n, row->record, true);
        row->notice = NoticeText(n);
        const std::int32_t rowOrderNo = row->record.orderNo;
        // An order can be stored before it has a number. Once a notice brings the number, the
        // chain is made here, so that later notices and RemoveChain find the order.
        if (rowOrderNo != 0 && m_store.chains.find(rowOrderNo) == m_store.chains.end())
            m_store.chains.emplace(rowOrderNo, row);
        const auto chain = m_store.chains.find(rowOrderNo);
        const long shownAt = DisplayRow(row);
        if (chain == m_store.chains.end()) {
            // An order without a number yet is listed by its first notice alone: its row shows
            // each later notice.
            if (shownAt >= 0 && shownAt < static_cast<long>(m_store.shown.size())) FillRow(shownAt, row);
            return;
        }
        // A notice other than a fill makes its row the one that stands for the order number, in
        // the chain and in the list alike; a fill leaves the chain's row as it is.
        if (!fill) {
            chain->second = row;
            if (shownAt >= 0 && shownAt < static_cast<long>(m_store.shown.size()))
                m_store.shown[static_cast<std::size_t>(shownAt)] = row;
        }
        if (fill || row->record.status == '4') {
            std::memcpy(row->record.cancelTime, n.time, sizeof row->record.cancelTime);
            row->record.cancelVolume = n.volume;
        }
        if (shownAt >= 0) FillRow(shownAt, row);
    } else {
        auto fresh = std::make_unique<OrderRow>();
        OrderRow* row = fresh.get();
        CopyNoticeFields(n, row->record, true);
        row->notice = NoticeText(n);
        const auto chain = m_store.chains.find(orderNo);
        // Type 'D' opens a line of its own even when the number has a chain. emplace does not
        // overwrite, so the existing chain entry stays in that case.
        if (chain == m_store.chains.end() || type == 'D') {
            if (orderNo != 0) m_store.chains.emplace(orderNo, row);
            if (PassesFilter(row)) {
                // Takes the list size before the insert: with 5 rows shown the new row gets index
                // 5, and 6 - 5 - 1 gives grid row 0. The grid gets its row at the same place,
                // keeping it in step with shown.
                row->displayIndex = static_cast<std::int32_t>(m_store.shown.size());
                m_store.shown.push_front(row);
                if (m_pGrid != nullptr) {
                    m_pGrid->InsertRow(0);
                    m_pGrid->SetRowStyle(0);
                }
                FillRow(0, row);
                if (m_pGrid != nullptr) m_pGrid->RefitColumns();
            } else {
                row->displayIndex = -1;
            }
            // Added even when the row is filtered out, so that its account and symbol can be
            // chosen in the lists.
            m_store.accounts.insert(FieldText(row->record.accountNo));
            m_store.symbols.insert(FieldText(row->record.symbol));
            RebuildFilterLists();
        } else {
            OrderRow* chainRow = chain->second;
            // Nothing points to the new row yet, so it is simply freed on this return.
            if (chainRow == nullptr) return;
            row->displayIndex = chainRow->displayIndex;
            // A notice with status '4' or '8' is stored under its key, but the chain's present row
            // keeps standing for the order in the grid.
            if (row->record.status != '4' && row->record.status != '8') {
                chain->second = row;
                const long shownAt = DisplayRow(row);
                if (shownAt >= 0 && shownAt < static_cast<long>(m_store.shown.size())) {
                    m_store.shown[static_cast<std::size_t>(shownAt)] = row;
                    FillRow(shownAt, row);
                }
            }
        }
        // Moving the pointer passes on ownership and leaves the row at its address, so the
        // pointers already put into chains and shown stay valid.
        m_store.orders.emplace(orderKey, std::move(fresh));
    }
    // Must come last: it can free the very row handled above, and no row pointer is used after it.
    if (n.status == '2' || (type == 'D' && n.status == '4')) RemoveChain(orderNo);
}

// Removes an order number with every stored row that carries it. The pointers in shown and chains
// go first, as erasing from orders frees the rows.
void CUnmatchedWnd::RemoveChain(std::int32_t orderNo) {
    const auto chain = m_store.chains.find(orderNo);
    if (chain == m_store.chains.end()) return;
    const long shownAt = DisplayRow(chain->second);
    if (shownAt >= 0 && shownAt < static_cast<long>(m_store.shown.size()))
        m_store.shown.erase(m_store.shown.begin() + shownAt);
    m_store.chains.erase(chain);
    // The sets do not count how many rows use a text, so they are built again from the orders that
    // remain; an account or symbol without orders disappears from its list.
    m_store.accounts.clear();
    m_store.symbols.clear();
    for (auto it = m_store.orders.begin(); it != m_store.orders.end();) {
        if (it->second->record.orderNo == orderNo) {
            it = m_store.orders.erase(it);
            continue;
        }
        m_store.accounts.insert(FieldText(it->second->record.accountNo));
        m_store.symbols.insert(FieldText(it->second->record.symbol));
        ++it;
    }
    RebuildFilterLists();
    // The erase above left the other rows' indexes one too high for the shorter list; sorting
    // numbers them afresh.
    SortRows(m_nSortDirection, m_nSortField);
}

// A row must pass the three filters together. The side is compared by its first letter: "Sell"
// gives 'S', which is matched with the record's side code.
bool CUnmatchedWnd::PassesFilter(const OrderRow* row) const {
    if (row == nullptr) return false;
    const std::string all = EXLC("All");
    if (m_strAccountFilter != all && m_strAccountFilter != FieldText(row->record.accountNo)) return false;
    if (m_strSymbolFilter != all && m_strSymbolFilter != FieldText(row->record.symbol)) return false;
    if (m_strSideFilter != all && (m_strSideFilter.empty() || m_strSideFilter[0] != row->record.side))
        return false;
    return true;
}

void CUnmatchedWnd::RebuildFilterLists() {
    CUnmatchedSubWnd* body = m_pBody.get();
    if (body == nullptr) return;
    FillUnmatchedList(body->m_pAccountList, m_store.accounts, m_strAccountFilter);
    FillUnmatchedList(body->m_pSymbolList, m_store.symbols, m_strSymbolFilter);
    if (zelcontrol::IComboBoxEx* side = body->m_pSideList) {
        const bool made = side->GetWnd()->IsWindow();
        // The side list has fixed items, so its selection is carried over by place, unlike the two
        // lists above, which find their text again because the places change.
        const pal::LRESULT index = made ? side->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0) : 0;
        side->ResetContent();
        side->AddItem(EXLC("All"));
        side->AddItem(EXLC("Buy"));
        side->AddItem(EXLC("Sell"));
        if (made) side->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(index), 0);
    }
}

// Without a body the arguments keep their values, which is why the caller fills them with the
// present filters first. Dashes are taken out of the account, so "12-34" is compared as "1234".
void CUnmatchedWnd::ReadFilterChoice(std::string& account, std::string& symbol, std::string& side) const {
    CUnmatchedSubWnd* body = m_pBody.get();
    if (body == nullptr) return;
    account = SelectedComboText(body->m_pAccountList);
    account.erase(std::remove(account.begin(), account.end(), '-'), account.end());
    symbol = SelectedComboText(body->m_pSymbolList);
    side = SelectedComboText(body->m_pSideList);
}

void CUnmatchedWnd::ApplyFilterChoice() {
    std::string account = m_strAccountFilter, symbol = m_strSymbolFilter, side = m_strSideFilter;
    ReadFilterChoice(account, symbol, side);
    // One choice can reach this method more than once, from the body's handler or the cell's; an
    // unchanged choice ends here and spares the grid a rebuild and the loss of its selection.
    if (account == m_strAccountFilter && symbol == m_strSymbolFilter && side == m_strSideFilter) return;
    m_strAccountFilter = account;
    m_strSymbolFilter = symbol;
    m_strSideFilter = side;
    SortRows(m_nSortDirection, m_nSortField);
}

// The cell's own handler also takes event 128, which the body's handler ignores.
pal::LRESULT CUnmatchedWnd::OnCtrlEvent(pal::WPARAM wParam, pal::LPARAM) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int event = static_cast<int>((wParam >> 16) & 0xFFFF);
    if (id < kUnmatchedAccountListId || id > kUnmatchedSideListId) return 0;
    if (event != 100 && event != 101 && event != 116 && event != 128) return 0;
    ApplyFilterChoice();
    return 0;
}

// Rebuilds shown from the chains: one row for each order number that passes the filters, by
// ascending number. Indexes are first set to -1, so rows filtered out or standing behind another
// row of their chain count as not shown.
void CUnmatchedWnd::SortRows(int direction, int field) {
    // The view keeps field 0 ascending; nothing in it changes the stored order.
    static_cast<void>(direction), static_cast<void>(field);
    for (auto& [key, row] : m_store.orders)
        row->displayIndex = -1;
    std::vector<OrderRow*> rows;
    for (auto& [orderNo, row] : m_store.chains)
        if (row != nullptr && PassesFilter(row)) rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const OrderRow* a, const OrderRow* b) {
        return static_cast<double>(a->record.orderNo) < static_cast<double>(b->record.orderNo);
    });
    m_store.shown.assign(rows.begin(), rows.end());
    const auto count = static_cast<std::int32_t>(rows.size());
    // Numbered from the bottom, as DisplayRow expects: of 3 rows the first gets 2 and the last 0.
    for (std::int32_t i = 0; i < count; ++i)
        rows[static_cast<std::size_t>(i)]->displayIndex = count - 1 - i;
    ShowRows(true);
}

// Writes the rows of shown into the grid. With `reset` the grid rows are made anew, needed
// whenever their order or number changed; without it only texts and colours are renewed.
void CUnmatchedWnd::ShowRows(bool reset) {
    if (m_pGrid == nullptr) return;
    m_pGrid->EnableUpdate(pal::FALSE);
    const long count = static_cast<long>(m_store.shown.size());
    if (reset) {
        // The rows are made again: a selection would name another order.
        m_pGrid->ClearSelection();
        m_pGrid->DeleteAll();
        m_pGrid->SetNumberRows(count, pal::FALSE);
    }
    // Without a reset the grid may hold another number of rows than the list, so only rows present
    // in both are written.
    const long rows = std::min(count, m_pGrid->GetNumberRows());
    for (long r = 0; r < rows; ++r) {
        m_pGrid->SetRowStyle(r);
        FillRow(r, m_store.shown[static_cast<std::size_t>(r)]);
    }
    m_pGrid->EnableUpdate(pal::TRUE);
    m_pGrid->RefitColumns();
    // Comes after the refit, so that the filter lists are placed by the final column widths.
    RecalcLayout();
}

// Writes one order into its grid row. Cells are addressed by field and looked up with
// ColumnOfField, since the user can move the columns.
void CUnmatchedWnd::FillRow(long gridRow, const OrderRow* row) {
    if (m_pGrid == nullptr || row == nullptr) return;
    CAccGrid& g = *m_pGrid;
    const OrderStatusRecord& r = row->record;
    char text[64];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(r.orderNo));
    g.QuickSetText(g.ColumnOfField(0), gridRow, text);
    const std::string time = FieldText(r.orderTime);
    std::string shownTime;
    // Six digits are needed: "093015" becomes "09:30:15", and a text of another length leaves the
    // cell blank.
    if (time.size() == 6) shownTime = time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
    g.QuickSetText(g.ColumnOfField(1), gridRow, shownTime.c_str());
    g.QuickSetText(g.ColumnOfField(2), gridRow, FieldText(r.accountNo).c_str());
    std::string symbol = FieldText(r.symbol);
    if (r.trustee == '2') symbol += "-R";
    g.QuickSetText(g.ColumnOfField(3), gridRow, symbol.c_str());
    const bool buy = r.side == 'B';
    g.QuickSetText(g.ColumnOfField(4), gridRow, buy ? "Buy" : "Sell");
    g.QuickSetTextColor(g.ColumnOfField(4), gridRow, zelGetColor2(buy ? 50 : 51, 0));
    const std::int32_t price = r.price;
    std::string priceText;
    // Prices are whole hundredths: 2575 is shown as 25.75. A value below 1 means there is no price
    // to show, so the text of the order's price condition takes its place, or "0.00" when there is
    // none.
    if (price < 1) {
        priceText = GetOrderConditionText(r.priceType);
        if (priceText.empty()) priceText = "0.00";
    } else {
        priceText = FormattedDouble(price / 100.0, 2, 1);
    }
    g.QuickSetText(g.ColumnOfField(5), gridRow, priceText.c_str());
    g.QuickSetText(g.ColumnOfField(6), gridRow, UnmatchedComma(r.volume).c_str());
    g.QuickSetText(g.ColumnOfField(7), gridRow, FormattedDouble(r.matchedPrice / 100.0, 2, 1).c_str());
    g.QuickSetText(g.ColumnOfField(8), gridRow, UnmatchedComma(r.openVolume).c_str());
    std::string status;
    if (r.status == '9')
        status = "Approve";
    else
        status = std::string(GetOrderStatusText(r.status)) + " (" + FieldText(r.reason) + ")";
    g.QuickSetText(g.ColumnOfField(9), gridRow, status.c_str());
}

// The store still holds the orders, so the new body is filled from it and no request is sent. This
// may run inside a handler of the old body, which CreateBody keeps until later.
pal::LRESULT CUnmatchedWnd::OnColumnsChanged(pal::WPARAM, pal::LPARAM) {
    CreateBody();
    // The new body's lists offer what is held and show the filters that still apply.
    RebuildFilterLists();
    ShowRows(true);
    RecalcLayout();
    return 0;
}

// lParam carries two 16-bit values whose meaning depends on the code: a click has the row in the
// high word, while the popup menu has the command there and the row in the low word.
pal::LRESULT CUnmatchedWnd::OnGridNotify(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int code = static_cast<int>(wParam);
    const auto packed = static_cast<std::uint32_t>(lParam);
    const int high = static_cast<int>(packed >> 16);
    const int low = static_cast<int>(packed & 0xFFFF);
    switch (code) {
        case kAccGridClick: {
            const OrderRow* row = ShownRow(high);
            if (row == nullptr || m_pTrWnd == nullptr) break;
            CodeEditItem item;
            item.code = FieldText(row->record.symbol);
            item.account = FieldText(row->record.accountNo);
            item.source = 3055;
            item.flag = row->record.trustee == '2' ? 1 : 0;
            // Passes the clicked order's symbol and account to the tab screen, marked with this
            // cell's number as the source.
            m_pTrWnd->OnGlobalCode(&item, 1);
            break;
        }
        case kAccGridBottom:
            // Asks for the next page only when the last reply announced one; a held request id of
            // 10 or more also stops it, so reaching the end repeatedly does not replace the page
            // being fetched.
            if (m_bMoreData && m_nRequestId < 10) Request(true);
            break;
        case kAccGridPopup: {
            const int command = high;
            if (command == 0) break;
            // Exports take the whole grid and are handled before the row is looked up, so they
            // also work when the menu was opened outside a row.
            if (command == kPopupExportExcel || command == kPopupSaveExcel || command == kPopupSaveText) {
                RunGridExport(m_pGrid, command);
                break;
            }
            const OrderRow* row = ShownRow(low);
            if (row == nullptr) break;
            // The screen number is the command less 43000, so command 46055 would open screen
            // 3055.
            OpenLinkedScreen(this, command - 43000, FieldText(row->record.accountNo),
                             FieldText(row->record.symbol), row->record.trustee == '2');
            break;
        }
        default:
            break;
    }
    return 0;
}

void CUnmatchedWnd::LoadExportTable(IDataExport* exporter) {
    LoadGridExport(m_pGrid, exporter);
}

pal::BOOL CUnmatchedWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (static_cast<int>(wParam & 0xFFFF)) {
        case kUnmatchedRefreshId:
            // Sent to the cell itself, the command renews only the orders; the toolbar button goes
            // through Refresh and renews the account panel as well.
            Request(false);
            return pal::TRUE;
        case kUnmatchedFieldId:
            if (m_pGrid != nullptr && m_pGrid->IsWindow()) m_pGrid->EditColumns();
            return pal::TRUE;
        case kUnmatchedExportId: {
            pal::RECT rc{0, 0, 0, 0};
            if (m_pBody && m_pBody->GetExportButton() != nullptr &&
                m_pBody->GetExportButton()->GetWnd()->IsWindow())
                m_pBody->GetExportButton()->GetWnd()->GetWindowRect(&rc);
            const int command = ShowExportMenu(this, rc);
            if (command >= kExportToExcel && command <= kExportPrint) RunGridExport(m_pGrid, command);
            return pal::TRUE;
        }
        default:
            return ICellCommon::OnCommand(wParam, lParam);
    }
}

// Emptying the store frees the rows, and the lists fall back to "All" as their only account and
// symbol. The grid's texts are left to the caller, as Request does with DeleteAll.
void CUnmatchedWnd::ClearData() {
    m_store.Clear();
    RebuildFilterLists();
}
