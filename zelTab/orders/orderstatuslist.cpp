// The order list shared by the order status and matched views: the page requests and replies,
// the fill notices, the filters, the sorting, and the toolbar row.

#include "orderstatuslist.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "accinfownd.h"
#include "gridfont.h"
#include "pal/controls.h"
#include "pal/controls/combobox.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/stockcont.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/labelex.h"
#include "zelcontrol/skinscroll.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

// Keeps an order list in step with the host and shows it in a grid held by a toolbar row.
// RequestOrders asks for a page, OnListReply stores it and SortAndShow rebuilds the listing, while
// ApplyNotice changes single rows as notices arrive. In m_store, orders owns the entries by record
// key, chains points to the record that stands for an order number, and shown lists the rows from
// the top. A displayIndex counts from the bottom instead, so RowOfSlot must turn it into a grid
// row. Derived views choose the rows and supply sort keys and cell texts.
constexpr pal::UINT kOrderListWexReply = 2025;    // WM_WEX_RP
constexpr pal::UINT kOrderListWexPublish = 2031;  // WM_WEX_PB
constexpr pal::DWORD kOrderListChildStyle = 0x56010000;
constexpr pal::UINT kOrderBatchCancelId = 20070;
constexpr char kOrderListService[] = "jxvds.order.status.inq";
constexpr std::uint32_t kOrderReplyFailed = 0x20000000u;
constexpr std::uint32_t kOrderReplyContinues = 0x80000000u;

std::string OrderListWithoutDashes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

}  // namespace

// ---- texts ----

std::string OrderTimeText(const char* field) {
    const std::string t = FieldText(field, 6);
    // A field that does not give exactly six characters yields an empty text, so an unset time
    // leaves no stray colons; "093015" becomes "09:30:15".
    if (t.size() != 6) return {};
    return t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
}

std::string OrderVolumeText(std::int32_t volume) {
    std::string text = std::to_string(volume);
    vdd_AddComma(text);
    return text;
}

std::string OrderLinkText(const OrderStatusRecord& record) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld-%ld", static_cast<long>(record.linkNo1),
                  static_cast<long>(record.linkNo2));
    // Only two zeros count as no link: 12 and 0 are still shown, as "12-0".
    return std::string(text) == "0-0" ? std::string() : std::string(text);
}

std::string OrderPriceText(std::int32_t hundredths) {
    // Divided by 100.0 and not 100, as a whole-number division would lose the last two digits:
    // 2575 has to give 25.75, not 25.
    return OrderPriceValueText(hundredths / 100.0);
}

std::string OrderPriceValueText(double price) {
    return FormattedDouble(price, 2, FMT_COMMA);
}

bool OrderFinished(char status) {
    // The status view relies on this test to take the buttons and the check box off a row and to
    // pass over it in SelectAll, so a status added or removed here changes which orders can be
    // selected.
    return status == '2' || status == '4' || status == '8';
}

// ---- the toolbar row ----

COrderListSubWnd::COrderListSubWnd(COrderListWnd* owner, const Setup& setup)
    : COrderSubWnd(owner), m_pView(owner), m_setup(setup) {}

COrderListSubWnd::~COrderListSubWnd() {
    ReleaseOrderControl(m_pMenu);
    ReleaseOrderControl(m_pField);
    ReleaseOrderControl(m_pRefresh);
    for (int i = 2; i >= 0; --i)
        ReleaseOrderControl(m_pCombos[i]);
    ReleaseOrderControl(m_pLabel);
    ReleaseOrderControl(m_pBatch);
    if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->DestroyWindow();
}

CUGCtrl* COrderListSubWnd::GetFramedGrid() const {
    return m_pGrid.get();
}
int COrderListSubWnd::GetGridFullWidth() const {
    return m_pGrid ? m_pGrid->GetTotalBaseWidth() : -1;
}

int COrderListSubWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    // Without batchCancel in the setup no button is made, so code that uses it must allow for a
    // null pointer, as Layout does.
    if (m_setup.batchCancel) {
        m_pBatch = MakeOrderButton(this, kOrderBatchCancelId, EXLC("Cancel (0)"), 47);
        if (m_pBatch != nullptr) {
            // The batch cancel button keeps font kind 4.
            SetOrderControlFont(m_pBatch->GetWnd(), 4);
            m_pBatch->SetTooltip(EXLC("Cancel All"), 1);
            m_pBatch->SetFaceStyle(0x1000);
        }
    }
    m_pLabel = MakeOrderFilterLabel(this, 1);
    m_pCombos[0] = MakeOrderFilterCombo(this, kOrderAccountComboId);
    m_pCombos[1] = MakeOrderFilterCombo(this, kOrderSymbolComboId);
    m_pCombos[2] = MakeOrderFilterCombo(this, kOrderSideComboId);
    m_pRefresh = MakeOrderButton(this, m_setup.refreshId, EXLC("Refresh"), 85);
    m_pField = MakeOrderButton(this, kOrderFieldButtonId, EXLC("Field"), 301);
    m_pMenu = MakeOrderButton(this, kOrderMenuButtonId, EXLC(""), 133);
    m_pGrid = std::make_unique<CAccGrid>(this);
    m_pGrid->SetViewKind(m_setup.kind);
    m_pGrid->CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 0, 0}, this, m_setup.gridId);
    return 0;
}

void COrderListSubWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Layout();
}

void COrderListSubWnd::OnDestroy() {
    DestroyOrderChild(m_pGrid);
    pal::CWnd::OnDestroy();
}

// The controls take a strip of height h at the top and the grid fills the rest: with rc.top 0, h
// 20 and a gap of 2 the grid starts at 22. The right-hand buttons are placed first because their
// left edge limits the filter boxes. Those are lined up with the grid columns of their fields, so
// this has to run again when the column widths change.
void COrderListSubWnd::Layout() {
    pal::RECT rc;
    if (!m_pGrid || !LayoutRect(&rc)) return;
    const int h = zelGetControlHeight(0), vg = zelGetControlVGap(), hg = zelGetControlHGap();
    if (m_pGrid->IsWindow())
        m_pGrid->MoveWindow(rc.left, rc.top + vg + h, rc.right - rc.left, rc.bottom - (rc.top + vg + h),
                            pal::TRUE);
    const int refreshLeft = PlaceRightButtons(rc, h, hg, {m_pField, m_pRefresh}, m_pMenu);
    if (m_pBatch != nullptr && m_pBatch->GetWnd() != nullptr && m_pBatch->GetWnd()->IsWindow()) {
        pal::CClientDC dc(this);
        pal::CFont* font = zelGetCFont(4);
        const std::string caption = m_pBatch->GetWnd()->GetWindowText();
        // Measured from the caption of the moment, so the button grows with the count, as from
        // "Cancel (5)" to "Cancel (12)", once the row is laid out again. The 18 is room beside the
        // text.
        m_nBatchWidth =
            zelGetFontStringSize2(dc.GetSafeHdc(), font != nullptr ? static_cast<pal::HFONT>(*font) : 0,
                                  caption.c_str(), 1)
                .cx +
            18;
        m_pBatch->GetWnd()->MoveWindow(hg, rc.top, m_nBatchWidth, h, pal::TRUE);
    }
    int widths[3] = {};
    for (int i = 0; i < 3; ++i)
        widths[i] = m_pGrid->GetColWidth(m_pGrid->ColumnOfField(m_setup.comboFields[i]));
    PlaceFilterCombos(rc, h, m_pCombos,
                      m_pGrid->GetLeadingColumnsWidth(m_pGrid->ColumnOfField(m_setup.comboFields[0])), widths,
                      refreshLeft);
}

pal::BOOL COrderListSubWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    if (id == static_cast<int>(m_setup.refreshId)) {
        if (m_pView != nullptr) m_pView->OnRefreshCommand();
        return pal::TRUE;
    }
    if (id == static_cast<int>(kOrderFieldButtonId)) {
        if (m_pGrid && m_pGrid->IsWindow()) m_pGrid->EditColumns();
        return pal::TRUE;
    }
    if (id == static_cast<int>(kOrderMenuButtonId)) {
        if (m_pMenu == nullptr || m_pMenu->GetWnd() == nullptr || m_pView == nullptr) return pal::TRUE;
        pal::RECT r;
        m_pMenu->GetWnd()->GetWindowRect(&r);
        m_pView->RunExport(ShowExportMenu(this, r));
        return pal::TRUE;
    }
    if (id == static_cast<int>(kOrderBatchCancelId) && m_setup.batchCancel) {
        // Sent as a command because the shared view has no batch cancel of its own; the derived
        // view takes the id in its OnCommand. SendMessage returns only after the view has handled
        // it.
        if (m_pView != nullptr) m_pView->SendMessage(pal::WM_COMMAND, kOrderBatchCancelId, 0);
        return pal::TRUE;
    }
    return pal::CWnd::OnCommand(wParam, lParam);
}

pal::LRESULT COrderListSubWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The false tells OnFilterEvent that the event came through the toolbar row; event 128 is
    // taken only when the view itself receives it.
    if (message == kOrderControlEvent) return m_pView != nullptr ? m_pView->OnFilterEvent(wParam, false) : 0;
    return COrderSubWnd::WindowProc(message, wParam, lParam);
}

std::string COrderListSubWnd::GetStatusHint(long row) {
    return m_pView != nullptr ? m_pView->NoticeTextOf(row) : std::string();
}
std::string COrderListSubWnd::GetField14Hint(long row) {
    return m_pView != nullptr ? m_pView->LinkTextOf(row) : std::string();
}
std::string COrderListSubWnd::GetRowHint(long row) {
    return m_pView != nullptr ? m_pView->NoticeTextOf(row) : std::string();
}

// ---- the view ----

COrderListWnd::COrderListWnd() = default;

COrderListWnd::~COrderListWnd() = default;

int COrderListWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1) return -1;
    // A customer starts with the default main account, or an empty one when none is set. For other
    // user types the account is not touched here.
    if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0) {
        const char* main = mcfg_GetDefaultMainAccount();
        m_strAccount = main != nullptr ? main : "";
    }
    m_accountList.clear();
    // OnNotice checks a customer's notices against this list, so it has to be filled before the
    // first subscription is made.
    if (zeldata::IAccInfo* info = zeldata::GetIAccInfo()) info->GetAccountNoList(m_accountList);
    m_pAccInfo = std::make_unique<CAccInfoWnd>();
    m_pAccInfo->Create(nullptr, nullptr, kOrderListChildStyle, pal::RECT{0, 0, 0, 0}, this, kAccInfoPanelId);
    m_pAccInfo->SetHost(this);
    // The filters hold the same translated word that PassesFilter and the combo boxes use for "no
    // filter"; another text here would be taken as a value to match.
    m_strAccountFilter = m_strSymbolFilter = m_strSideFilter = EXLC("All");
    CreateToolbarRow();
    if (m_pTrWnd != nullptr) m_pTrWnd->LinkCell(this);
    return 0;
}

void COrderListWnd::CreateToolbarRow() {
    DestroyOrderChild(m_pSubWnd);
    m_pScrollFrame = nullptr;
    m_pSubWnd = MakeSubWnd();
    m_pSubWnd->Create(nullptr, nullptr, kOrderListChildStyle, pal::RECT{0, 0, 0, 0}, this, SubWndId());
    // The grid belongs to the toolbar row and was destroyed with the old one, so this plain
    // pointer must be taken anew each time. OnToolbarRowMade comes last because an override may
    // build on the new grid, as the status view does with its edit cell.
    m_pGrid = m_pSubWnd->GetGrid();
    m_pScrollFrame = zelGetISkinScrollWnd(m_pSubWnd.get());
    if (m_pScrollFrame != nullptr && m_pScrollFrame->GetWnd() != nullptr) {
        m_pScrollFrame->GetWnd()->ShowWindow(pal::SW_SHOW);
        m_pScrollFrame->GetWnd()->SetParent(this);
    }
    OnToolbarRowMade();
}

void COrderListWnd::OnDestroy() {
    if (m_hWnd != 0) WexClose(m_hWnd, 0);
    m_nNoticeSubscription = 0;
    // The dropped request's reply no longer comes: the wait it holds on the tab screen ends now.
    DropPendingRequest(m_nListRequest, [this] { EndListWait(); });
    // Runs while the toolbar row and grid still exist, since it empties the filter boxes and the
    // grid selection and calls OnDataCleared, which may use the grid too. The plain pointers are
    // set to null only after their owner is gone.
    ClearData();
    DestroyOrderChild(m_pAccInfo);
    DestroyOrderChild(m_pSubWnd);
    m_pScrollFrame = nullptr;
    m_pGrid = nullptr;
    ICellCommon::OnDestroy();
}

void COrderListWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void COrderListWnd::RecalcLayout() {
    if (m_hWnd == 0) return;
    pal::RECT rc;
    GetClientRect(&rc);
    rc.top += 5, rc.left += 1, rc.right -= 1, rc.bottom -= 1;
    const int h = zelGetControlHeight(0), vgap = zelGetControlVGap();
    if (m_pAccInfo && m_pAccInfo->IsWindow())
        m_pAccInfo->MoveWindow(rc.left, rc.top, rc.right - rc.left, h, pal::TRUE);
    // The frame starts below the account panel: with the top at 5, a height of 20 and a gap of 3,
    // the panel covers 5 to 25 and the frame begins at 27.
    const pal::RECT frame{rc.left, rc.top + h + vgap - 1, rc.right, rc.bottom};
    if (m_pScrollFrame != nullptr && m_pScrollFrame->GetWnd() != nullptr)
        m_pScrollFrame->GetWnd()->MoveWindow(&frame, pal::TRUE);
    if (!m_pSubWnd || !m_pSubWnd->IsWindow()) return;
    m_pSubWnd->FitHorzScroll(rc.right, frame.right - frame.left);
    m_pSubWnd->Layout();
}

void COrderListWnd::ApplyFonts() {
    if (m_pAccInfo && m_pAccInfo->IsWindow()) m_pAccInfo->ApplyFonts();
    if (m_pSubWnd) {
        if (zelcontrol::ILabelEx* label = m_pSubWnd->GetLabel()) SetOrderControlFont(label->GetWnd(), 3);
        for (zelcontrol::IButtonEx* button : {m_pSubWnd->GetBatchButton(), m_pSubWnd->GetRefreshButton(),
                                              m_pSubWnd->GetFieldButton(), m_pSubWnd->GetMenuButton()})
            if (button != nullptr) SetOrderControlFont(button->GetWnd(), 3);
        for (int i = 0; i < 3; ++i)
            if (zelcontrol::IComboBoxEx* combo = m_pSubWnd->GetCombo(i))
                SetOrderControlFont(combo->GetWnd(), 4);
    }
    if (m_pGrid != nullptr) ResetGridFont(m_pGrid);
    RecalcLayout();
}

void COrderListWnd::OnCellNotify(void* data, int code) {
    const auto* item = static_cast<const CodeEditItem*>(data);
    // Code 7 without an item means that the looks changed: colours and font are applied again, and
    // FillGrid(false) keeps the rows as they are. With an item it is ignored. Other codes may
    // bring an account, and the list is loaded afresh only when TakeOrderViewAccount reports that
    // it took one.
    if (code == 7) {
        if (item != nullptr || m_pGrid == nullptr) return;
        m_pGrid->ApplyColors();
        ResetGridFont(m_pGrid);
        FillGrid(false);
    } else if (TakeOrderViewAccount(item, code, m_strAccount, m_pAccInfo.get())) {
        RequestOrders(false);
    }
}

void COrderListWnd::SetAccount(const char* account) {
    m_strAccount = account != nullptr ? account : "";
    RequestOrders(false);
    ShareOrderViewAccount(m_pTrWnd, m_strAccount);
}

void COrderListWnd::EndListWait() {
    if (m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
}

void COrderListWnd::RequestOrders(bool nextPage) {
    // A list request still out is replaced: its wait ends now and its reply will be ignored.
    DropPendingRequest(m_nListRequest, [this] { EndListWait(); });
    // A first page starts from an empty store and grid. A next page leaves both, so that its
    // records join those already held.
    if (!nextPage) {
        ClearData();
        if (m_pGrid != nullptr) m_pGrid->SetNumberRows(0);
    }
    // Tested after the clearing, so that an account that is not valid leaves an empty list and not
    // the orders of the account before it.
    if (!IsValidAccountText(m_strAccount)) return;
    OrderStatusRequest request;
    MakeOrderStatusRequest(request, QueryKind(), m_strAccount, nextPage ? m_nNextKey1 : kOrderFirstPageKey,
                           nextPage ? m_nNextKey2 : kOrderFirstPageKey);
    // The id is kept because OnListReply tells the list's own reply from others by it, and the
    // next request uses it to drop this one.
    m_nListRequest = SendOrderViewRequest(m_hWnd, m_pTrWnd, kOrderListService, &request,
                                          static_cast<int>(sizeof request), nextPage);
}

pal::LRESULT COrderListWnd::OnListReply(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Only the list request's own reply, or the failure notice while it is out, ends its wait
    // cursor: the tab screen counts its waits, and another request's reply would end one early.
    switch (TakePendingReply(static_cast<int>(wParam), m_nListRequest, [this] { EndListWait(); })) {
        case PendingReply::kOther:
            return OnOtherReply(wParam, lParam);
        case PendingReply::kFailure:
            return 0;
        case PendingReply::kOwn:
            break;
    }
    auto reply = std::make_unique<OrderStatusReply>();
    std::memset(reply.get(), 0, sizeof(OrderStatusReply));
    char subject[WEX_SUBJECT_BUF] = {}, message[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int received = WexGetRp(m_hWnd, static_cast<int>(lParam), subject, reply.get(),
                                  static_cast<int>(sizeof(OrderStatusReply)), &flags, message, 0, nullptr);
    // Taken as unsigned because kOrderReplyContinues is the top bit, which in a signed int is the
    // sign.
    const auto bits = static_cast<std::uint32_t>(flags);
    // A failed reply returns before anything is stored, so the rows, the subscription and the keys
    // of the next page stay as they were.
    if (received <= 0 || (bits & kOrderReplyFailed) != 0) {
        pal::MessageBox(m_hWnd, message, zelGetProductName(), pal::MB_OK);
        return 0;
    }
    ConvertOrderReply(reply.get());
    StoreOrderRecords(m_store, reply.get(), received);
    FillFilterCombos();
    // The whole store is sorted again for each page, as the new records may belong anywhere among
    // the rows already shown.
    SortAndShow(m_nSortDirection, m_nSortField);
    Subscribe();
    // The keys are taken over only when the host says that more follows. RequestOrders(true) sends
    // them back as the start of the next page, and m_bHasNext lets the grid's bottom notice ask
    // for it.
    if ((bits & kOrderReplyContinues) != 0) {
        m_nNextKey1 = reply->header.nextKey1;
        m_nNextKey2 = reply->header.nextKey2;
        m_bHasNext = true;
    } else {
        m_bHasNext = false;
    }
    return 0;
}

void COrderListWnd::Subscribe() {
    // Each successful page comes through here, so the earlier subscription is closed first;
    // otherwise one more would stay open with every page.
    if (m_nNoticeSubscription != 0) {
        WexSbc(m_hWnd, m_nNoticeSubscription);
        m_nNoticeSubscription = 0;
    }
    // A customer with an account listens to that account alone. Everyone else listens to "*", and
    // OnNotice and the filters then decide what is used.
    const bool own = zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0 && !m_strAccount.empty();
    m_nNoticeSubscription = WexSbExt(m_hWnd, MakeStkCnsSubject(own ? m_strAccount.c_str() : "*"), 3, 0);
}

pal::LRESULT COrderListWnd::OnNotice(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Zero means that nothing is subscribed, so a notice still on its way after a close is turned
    // away, as is one for a subscription since replaced.
    if (m_nNoticeSubscription == 0 || static_cast<int>(wParam) != m_nNoticeSubscription) return 0;
    OrderNotice notice;
    std::memset(&notice, 0, sizeof notice);
    if (WexGetPb(lParam, &notice, static_cast<int>(sizeof notice)) <= 0) return 0;
    const std::string account = FieldText(notice.accountNo);
    const bool mine = std::any_of(m_accountList.begin(), m_accountList.end(), [&](const std::string& a) {
        return FieldText(a.c_str(), a.size()) == account;
    });
    // The account list binds customers only: other user types go on with notices for accounts that
    // are not in it.
    if (!mine && zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0) return 0;
    ConvertOrderNotice(&notice);
    if (!TakesNotice(notice)) return 0;
    ApplyNotice(notice);
    return 1;
}

// Slots count from the bottom so that a row added on top does not renumber the others. With 3
// rows, slot 2 is row 3 - 2 - 1 = 0; after a fourth is put on top, the same slot gives 4 - 2 - 1 =
// 1. A slot of -1, or one past the end, gives -1, which callers take as "not shown".
long COrderListWnd::RowOfSlot(std::int32_t slot) const {
    const auto length = static_cast<long>(m_store.shown.size());
    if (slot < 0 || slot >= length) return -1;
    return length - slot - 1;
}

void COrderListWnd::ApplyNotice(const OrderNotice& notice) {
    // The notice's fields need not be aligned: the keys are copied out before the look-ups.
    const std::int32_t orderKey = notice.orderKey, orderNo = notice.orderNo;
    const auto known = m_store.orders.find(orderKey);
    const auto chain = m_store.chains.find(orderNo);
    // A record key not held yet, or held with an empty entry, makes a new entry; a known key has
    // its record updated in place further down. The order number is looked up apart from this,
    // since several records can belong to one order.
    if (known == m_store.orders.end() || !known->second) {
        auto entry = std::make_unique<OrderRow>();
        CopyNoticeFields(notice, entry->record, true);
        entry->notice = NoticeText(notice);
        // Stays good after the entry is moved into the table at the end: moving a unique_ptr hands
        // over the object without changing its address.
        OrderRow* row = entry.get();
        if (chain != m_store.chains.end() && row->record.orderAction != 'D') {
            // A new record of an order held: it takes the place of the record shown for it
            // (a cancelled or rejected record leaves the older one shown).
            row->displayIndex = chain->second->displayIndex;
            if (row->record.status != '4' && row->record.status != '8') {
                chain->second = row;
                const long r = RowOfSlot(row->displayIndex);
                if (r >= 0) {
                    // The new record takes over the row in its place. The listing is not sorted
                    // again for a notice, so the row does not jump.
                    m_store.shown[static_cast<std::size_t>(r)] = row;
                    ShowRow(static_cast<int>(r), row, true);
                }
            }
        } else {
            // Every new order enters the tables; the filters decide only whether it is shown.
            if (row->record.orderNo != 0) m_store.chains.emplace(row->record.orderNo, row);
            if (PassesFilter(*row)) {
                // The size is read before push_front, which makes it the next free slot: with 3
                // rows the new one gets slot 3, and RowOfSlot(3) among 4 rows is row 0.
                row->displayIndex = static_cast<std::int32_t>(m_store.shown.size());
                m_store.shown.push_front(row);
                if (m_pGrid != nullptr) {
                    // The grid gets its row at the same place as shown did. The two must stay in
                    // step, because the grid's notices name an order only by its row number.
                    m_pGrid->InsertRow(0);
                    m_pGrid->SetRowStyle(0);
                    ShowRow(0, row, false);
                    m_pGrid->RefitColumns();
                }
            } else {
                row->displayIndex = -1;
            }
            m_store.accounts.insert(FieldText(row->record.accountNo));
            m_store.symbols.insert(FieldText(row->record.symbol));
            FillFilterCombos();
        }
        m_store.orders[orderKey] = std::move(entry);
        return;
    }
    OrderRow* row = known->second.get();
    CopyNoticeFields(notice, row->record, false);
    row->notice = NoticeText(notice);
    const long r = RowOfSlot(row->displayIndex);
    // An order without a number yet (a pending new order) is listed from the order table; it
    // enters the table of numbers once it has one.
    const std::int32_t number = row->record.orderNo;
    if (number != 0 && m_store.chains.find(number) == m_store.chains.end())
        m_store.chains.emplace(number, row);
    const char action = row->record.orderAction;
    // A record with action 'F' or 'f' does not displace the one standing for its order: the number
    // table and the row keep the record they had.
    if (action != 'F' && action != 'f') {
        if (number != 0) m_store.chains[number] = row;
        if (r >= 0) m_store.shown[static_cast<std::size_t>(r)] = row;
    }
    if (action == 'F' || action == 'f' || row->record.status == '4') {
        std::memcpy(row->record.cancelTime, notice.time, sizeof row->record.cancelTime);
        // What was cancelled is the part not matched: a volume of 1000 with 300 matched gives 700.
        row->record.cancelVolume = notice.volume - notice.matchedVolume;
    }
    // Draws the record that now holds the row, which after action 'F' or 'f' can be another one
    // than the record just updated.
    if (r >= 0) ShowRow(static_cast<int>(r), m_store.shown[static_cast<std::size_t>(r)], true);
}

bool COrderListWnd::PassesFilter(const OrderRow& row) const {
    const std::string all = EXLC("All");
    if (m_strAccountFilter != all && m_strAccountFilter != FieldText(row.record.accountNo)) return false;
    if (m_strSymbolFilter != all && m_strSymbolFilter != FieldText(row.record.symbol)) return false;
    // The side is matched by the first character of the filter text, so "Buy" passes side 'B'. An
    // empty filter text lets no row through.
    if (m_strSideFilter != all && (m_strSideFilter.empty() || m_strSideFilter[0] != row.record.side))
        return false;
    return true;
}

void COrderListWnd::FillFilterCombos() {
    if (!m_pSubWnd) return;
    const auto refill = [](zelcontrol::IComboBoxEx* combo, const std::set<std::string>& values,
                           const std::string& filter) {
        if (combo == nullptr || combo->GetWnd() == nullptr) return;
        combo->ResetContent();
        combo->AddItem(EXLC("All"));
        // "All" stands at position 0, so the first value is at 1 and the second at 2. When no
        // value equals the filter, the selection stays at 0.
        int selection = 0, position = 1;
        for (const std::string& value : values) {
            combo->AddItem(value.c_str());
            if (value == filter) selection = position;
            ++position;
        }
        combo->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(selection));
    };
    refill(m_pSubWnd->GetCombo(0), m_store.accounts, m_strAccountFilter);
    refill(m_pSubWnd->GetCombo(1), m_store.symbols, m_strSymbolFilter);
    if (zelcontrol::IComboBoxEx* side = m_pSubWnd->GetCombo(2);
        side != nullptr && side->GetWnd() != nullptr) {
        // The three sides are fixed, so it is enough to keep the position. It has to be read
        // before ResetContent, which drops the selection together with the items.
        const auto selected = side->GetWnd()->SendMessage(pal::CB_GETCURSEL);
        side->ResetContent();
        side->AddItem(EXLC("All"));
        side->AddItem(EXLC("Buy"));
        side->AddItem(EXLC("Sell"));
        side->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(selected));
    }
}

pal::LRESULT COrderListWnd::OnFilterEvent(pal::WPARAM wParam, bool own) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int event = static_cast<int>((wParam >> 16) & 0xFFFF);
    if (id < static_cast<int>(kOrderAccountComboId) || id > static_cast<int>(kOrderSideComboId)) return 0;
    // Other events of the boxes are ignored; 128 counts only when it reached the view directly and
    // not through the toolbar row.
    if (event != 100 && event != 101 && event != 116 && !(own && event == 128)) return 0;
    if (!m_pSubWnd) return 0;
    // Dashes are taken out of the account because PassesFilter compares the text with the record's
    // account field.
    const std::string account = OrderListWithoutDashes(SelectedComboText(m_pSubWnd->GetCombo(0)));
    const std::string symbol = SelectedComboText(m_pSubWnd->GetCombo(1));
    const std::string side = SelectedComboText(m_pSubWnd->GetCombo(2));
    // An event that leaves all three choices as they were ends here, which saves sorting and
    // filling the whole grid again.
    if (account == m_strAccountFilter && symbol == m_strSymbolFilter && side == m_strSideFilter) return 0;
    m_strAccountFilter = account;
    m_strSymbolFilter = symbol;
    m_strSideFilter = side;
    SortAndShow(m_nSortDirection, m_nSortField);
    OnFiltersChanged();
    return 0;
}

void COrderListWnd::SortAndShow(int direction, int field) {
    if (field < 0) return;
    // Kind 1 sorts by number and kind 0 by text. Any other kind, or none found, leaves the listing
    // in its present order and only fills the grid from it.
    int kind = -1;
    GetSortKeyType(GridKind(), field, &kind);
    if (kind == 0 || kind == 1) {
        std::vector<OrderRow*> rows;
        CollectRows(rows);
        // Equal keys keep the order in which they were collected.
        std::vector<std::pair<double, std::string>> keys;
        keys.reserve(rows.size());
        // The half of the pair that is not used is the same in every key, so the comparison rests
        // on the other half alone. The keys are worked out once per row, before the sort, and not
        // in each comparison.
        for (OrderRow* row : rows)
            keys.push_back(kind == 1 ? std::pair<double, std::string>{SortNumber(*row, field), {}}
                                     : std::pair<double, std::string>{0.0, SortText(*row, field)});
        std::vector<std::size_t> order(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        // Descending: the ascending order read from its end.
        if (direction == 0) std::reverse(order.begin(), order.end());
        m_store.shown.clear();
        const auto count = static_cast<std::int32_t>(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            OrderRow* row = rows[order[i]];
            // Numbered from the bottom, as RowOfSlot expects: of 3 rows the top one gets 2 and the
            // last one 0.
            row->displayIndex = count - 1 - static_cast<std::int32_t>(i);
            m_store.shown.push_back(row);
        }
    }
    FillGrid(true);
    OnListShown();
}

void COrderListWnd::ClearData() {
    // The entries belong to the store, while chains and shown hold plain pointers to them, so no
    // row pointer may be kept across this call. The filter texts themselves are not reset.
    m_store.Clear();
    FillFilterCombos();
    if (m_pGrid != nullptr) m_pGrid->ClearSelection();
    OnDataCleared();
}

std::string COrderListWnd::NoticeTextOf(long row) const {
    // The grid may ask for a row that has no order behind it, such as a heading; the hint is then
    // empty.
    if (row < 0 || row >= static_cast<long>(m_store.shown.size())) return {};
    return m_store.shown[static_cast<std::size_t>(row)]->notice;
}

std::string COrderListWnd::LinkTextOf(long row) const {
    if (row < 0 || row >= static_cast<long>(m_store.shown.size())) return {};
    return OrderLinkText(m_store.shown[static_cast<std::size_t>(row)]->record);
}

int COrderListWnd::ColumnOf(int field) const {
    if (m_pGrid == nullptr) return -1;
    const int col = m_pGrid->ColumnOfField(field);
    // The column found is checked by asking for its field again, and against the number of
    // columns, so a field that the grid does not show gives -1 and not the column of some other
    // field.
    return m_pGrid->FieldOfColumn(col) == field && col < m_pGrid->GetNumberCols() ? col : -1;
}

void COrderListWnd::LinkRow(long row) {
    if (row < 0 || row >= static_cast<long>(m_store.shown.size()) || m_pTrWnd == nullptr) return;
    const OrderStatusRecord& r = m_store.shown[static_cast<std::size_t>(row)]->record;
    CodeEditItem item;
    item.code = FieldText(r.symbol);
    item.account = FieldText(r.accountNo);
    item.source = CellId();
    item.flag = r.trustee == '2' ? 1 : 0;
    m_pTrWnd->OnGlobalCode(&item, 1);
}

void COrderListWnd::OnHeading(int field, int value) {
    // Remembered and not just used once: the next page and a change of filter sort by the same
    // field and direction.
    m_nSortField = field;
    m_nSortDirection = value;
    SortAndShow(m_nSortDirection, m_nSortField);
}

void COrderListWnd::RunExport(int command) {
    RunGridExport(m_pGrid, command, FirstExportColumn());
}

pal::LRESULT COrderListWnd::OnGridNotice(int code, pal::LPARAM lParam) {
    const int low = static_cast<int>(lParam & 0xFFFF);
    const int high = static_cast<int>((lParam >> 16) & 0xFFFF);
    switch (code) {
        case kAccGridBottom:
            // Reaching the bottom asks for more only if the last reply said that more follows, and
            // not while m_nListRequest is 10 or above.
            if (m_bHasNext && m_nListRequest < 10) RequestOrders(true);
            break;
        case kAccGridHeading:
            // The field of the clicked column, through the grid's column -> field table.
            OnHeading(m_pGrid != nullptr ? m_pGrid->FieldOfColumn(low) : 0, high);
            break;
        case kAccGridPopup:
            // The export commands work on the whole grid and need no row, so they are told apart
            // before the row number is used.
            if (high == kPopupExportExcel || high == kPopupSaveExcel || high == kPopupSaveText) {
                RunExport(high);
            } else if (low < static_cast<int>(m_store.shown.size())) {
                const OrderStatusRecord& r = m_store.shown[static_cast<std::size_t>(low)]->record;
                // The popup's command numbers for linked screens start from 43000: command 43005
                // asks for entry 5, with the account and symbol of the clicked row.
                OpenLinkedScreen(this, high - 43000, FieldText(r.accountNo), FieldText(r.symbol),
                                 r.trustee == '2');
            }
            break;
        default:
            break;
    }
    return 0;
}

pal::BOOL COrderListWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    if (id == static_cast<int>(kOrderNextPageCommand)) {
        RequestOrders(true);
        return pal::TRUE;
    }
    // The same buttons are handled in the toolbar row; this serves the commands when they are sent
    // to the view itself.
    if (id == static_cast<int>(kOrderFieldButtonId)) {
        if (m_pGrid != nullptr && m_pGrid->IsWindow()) m_pGrid->EditColumns();
        return pal::TRUE;
    }
    if (id == static_cast<int>(kOrderMenuButtonId)) {
        if (m_pSubWnd && m_pSubWnd->GetMenuButton() != nullptr &&
            m_pSubWnd->GetMenuButton()->GetWnd() != nullptr) {
            pal::RECT r;
            m_pSubWnd->GetMenuButton()->GetWnd()->GetWindowRect(&r);
            RunExport(ShowExportMenu(this, r));
        }
        return pal::TRUE;
    }
    return ICellCommon::OnCommand(wParam, lParam);
}

pal::LRESULT COrderListWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_SYSCOLORCHANGE:
            return 0;
        case kOrderListWexReply:
            return OnListReply(wParam, lParam);
        case kOrderListWexPublish:
            return OnNotice(wParam, lParam);
        case WM_ACCGRID_COLUMNS:
            // A change of the columns makes a whole new toolbar row and grid. The stored orders
            // are not touched, so the FillGrid(true) below writes them back in the same order
            // without asking the host again.
            CreateToolbarRow();
            // The new row's filter boxes show the filters that still sort out the rows (made
            // anew they would read "All" over a filtered list).
            FillFilterCombos();
            if (zelcontrol::IComboBoxEx* side = m_pSubWnd ? m_pSubWnd->GetCombo(2) : nullptr;
                side != nullptr && side->GetWnd() != nullptr) {
                // Looked up by its text because the new box has no selection to keep. The -1
                // starts the search at the first item, and a text that is not found comes back
                // negative and selects "All".
                const pal::LRESULT at =
                    side->GetWnd()->SendMessage(pal::CB_FINDSTRINGEXACT, static_cast<pal::WPARAM>(-1),
                                                reinterpret_cast<pal::LPARAM>(m_strSideFilter.c_str()));
                side->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(at >= 0 ? at : 0));
            }
            RecalcLayout();
            FillGrid(true);
            return 0;
        case WM_ACCGRID_NOTIFY:
            return OnGridNotice(static_cast<int>(wParam), lParam);
        case kOrderControlEvent:
            return OnFilterEvent(wParam, true);
        default:
            return ICellCommon::WindowProc(message, wParam, lParam);
    }
}
