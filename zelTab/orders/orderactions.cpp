// The order actions of the order status view: the in-place edit of a row's price or volume, the
// row's Change and Cancel, the batch cancel of the checked rows, the row link and the detail
// popup of a row's order.

#include <QPointer>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "confirmsend.h"
#include "editcell.h"
#include "orderdetail.h"
#include "orderstatus.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "zelCoreCom/stockorder.h"
#include "zelLang/zelLang.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zeldata/accinfo.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace {

constexpr int kActionVolumeField = 9;
constexpr int kActionPriceField = 8;

// The mark of the log line written before each order of a batch cancel.
constexpr char kBatchPinLogLabel[] =
    "OrderStatus : \xC0\xFC\xC3\xBC\xC3\xEB\xBC\xD2 - \xB0\xA2 \xC7\xD7\xB8\xF1\xC3\xEB\xBC\xD2 "
    "\xC3\xB3\xB8\xAE => \xC7\xC9\xB9\xF8\xC8\xA3 : ";  // "전체취소 - 각 항목취소 처리 => 핀번호" (batch
                                                        // cancel, PIN)

std::string ActionNumberText(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

int ActionLow(pal::LPARAM lParam) {
    return static_cast<int>(lParam & 0xFFFF);
}
int ActionHigh(pal::LPARAM lParam) {
    return static_cast<int>((lParam >> 16) & 0xFFFF);
}

}  // namespace

// ---- grid notices ----

pal::LRESULT COrderStatusWnd::OnOrderActionNotice(int code, pal::LPARAM lParam) {
    if (m_pGrid == nullptr) return 0;
    const int volumeCol = ColumnOf(kActionVolumeField);
    const int priceCol = ColumnOf(kActionPriceField);
    const int low = ActionLow(lParam);
    const int high = ActionHigh(lParam);
    switch (code) {
        case zeltab::kEditCellEnter:
        case zeltab::kEditCellFull:
        case zeltab::kEditCellFocusLost:
            if (low == volumeCol || low == priceCol) return EndEdit(low);
            return 0;
        case zeltab::kEditCellCommit:
        case zeltab::kEditCellTab:
        case zeltab::kEditCellBackTab:
            // An edit of the volume moves on as a click on the price of the row, which the click
            // handling leaves alone.
            if (low == volumeCol && high != 0xFFFF)
                SendMessage(WM_ACCGRID_NOTIFY, kAccGridDblClick, pal::MAKELONG(priceCol, high));
            return 0;
        case kAccGridChange:
        case kAccGridCancel:
            ChangeOrCancel(high, code == kAccGridChange ? 0 : 1);
            return 0;
        case kAccGridClick: {
            const int row = high;
            const int col = low;
            if (row < 0 || row >= static_cast<int>(m_store.shown.size())) return 0;
            for (int field : {0, 1, 2})
                if (col == ColumnOf(field)) return 0;
            if (row != m_nLastLinkedRow) {
                LinkRow(row);
                m_nLastLinkedRow = row;
            } else {
                BeginEdit(col, row);
            }
            return 0;
        }
        case kAccGridDblClick: {
            const int row = high;
            const int col = low;
            if (row < 0 || row >= static_cast<int>(m_store.shown.size())) return 0;
            const bool open = !OrderFinished(m_store.shown[static_cast<std::size_t>(row)]->record.status);
            if (open && (col == volumeCol || col == priceCol)) return 0;
            for (int field : {1, 2, kActionPriceField, kActionVolumeField})
                if (col == ColumnOf(field)) return 0;
            ShowDetailPopup(row);
            return 0;
        }
        default:
            return 0;
    }
}

void COrderStatusWnd::ChangeOrCancel(int row, int action) {
    if (row < 0 || row >= static_cast<int>(m_store.shown.size())) return;
    const OrderStatusRecord& r = m_store.shown[static_cast<std::size_t>(row)]->record;
    if (OrderFinished(r.status)) return;
    // The view may go while the box or the confirmation runs (its screen closed); notices move
    // its rows meanwhile, so the order is found again once the box has returned.
    const QPointer<pal::CWnd> self(this);
    const OrderRef order = RefOfRow(row);
    if (r.autoOrder == 'V') {
        const int answer = pal::MessageBox(
            m_hWnd,
            EXLC("This order is running by Auto Order. \nYour change will be effect on the Auto Order. "
                 "\nDo you want to change this order?"),
            zelGetProductName(), pal::MB_OKCANCEL);
        if (answer == pal::IDCANCEL || self.isNull() || !IsWindow()) return;
        row = static_cast<int>(RowOfOrder(order));
        if (row < 0 || OrderFinished(m_store.shown[static_cast<std::size_t>(row)]->record.status)) return;
    }
    int& request = action == 0 ? m_nChangeRequest : m_nCancelRequest;
    request = 0;
    const int id = SendOrder(row, action, false);
    if (!self.isNull()) request = id;
}

pal::BOOL COrderStatusWnd::PreTranslateMessage(pal::MSG* msg) {
    // The wheel would scroll the grid from under an open edit.
    if (msg->message == pal::WM_MOUSEWHEEL && m_pEditCell && m_pEditCell->GetCol() != -1 &&
        m_pEditCell->GetRow() != -1) {
        pal::CWnd* focus = pal::CWnd::GetFocus();
        if (focus != nullptr && (focus == this || IsChild(focus))) return pal::TRUE;
    }
    return COrderListWnd::PreTranslateMessage(msg);
}

// ---- the in-place edit ----

void COrderStatusWnd::BeginEdit(int column, int row) {
    zeltab::CEditCell* edit = m_pEditCell.get();
    if (edit == nullptr || m_pGrid == nullptr || row < 0 || row >= static_cast<int>(m_store.shown.size()))
        return;
    const OrderStatusRecord& r = m_store.shown[static_cast<std::size_t>(row)]->record;
    const int volumeCol = ColumnOf(kActionVolumeField);
    const int priceCol = ColumnOf(kActionPriceField);
    if (OrderFinished(r.status) || (column != volumeCol && column != priceCol)) return;
    const long edited = EditedRow();
    if (edit->GetCol() == column && edited == row) {
        edit->ShowWindow(pal::SW_SHOW);
        FocusEditCell(*edit);
        return;
    }
    const long before = edited;
    if (edit->GetCol() != -1 && edit->GetRow() != -1) {
        const int oldCol = edit->GetCol();
        edit->SetCell(-1, -1);
        edit->ShowWindow(pal::SW_HIDE);
        if (edited >= 0) m_pGrid->QuickSetCellType(oldCol, edited, -1);
    }
    edit->SetCell(column, row);
    m_editOrder = RefOfRow(row);
    m_pGrid->SetCellWindow(column, row, edit);
    // A market-type order's price starts from nothing.
    const std::string text = column == priceCol && r.priceType != ' '
                                 ? std::string("0.00")
                                 : std::string(m_pGrid->QuickGetText(column, row));
    if (column == volumeCol) {
        edit->SetMinimumText("1");
        edit->SetMaximumText("99999999");
    } else {
        edit->SetMinimumText("0.00");
        edit->SetMaximumText("99999999.99");
    }
    edit->SetText(text);
    edit->ShowWindow(pal::SW_SHOW);
    FocusEditCell(*edit);
    if (before >= 0) m_pGrid->RedrawRow(before);
}

pal::LRESULT COrderStatusWnd::EndEdit(int) {
    zeltab::CEditCell* edit = m_pEditCell.get();
    if (edit == nullptr || m_pGrid == nullptr || edit->GetCol() == -1 || edit->GetRow() == -1) return 1;
    const int col = edit->GetCol();
    // The edit ends on the order it was opened on, wherever notices have moved its row.
    const long row = EditedRow();
    edit->SetCell(-1, -1);
    edit->ShowWindow(pal::SW_HIDE);
    if (row < 0) return 1;
    std::string text = edit->GetText();
    const double typed = pal::AtofC(ActionNumberText(text).c_str());
    // An empty or zero entry keeps what the cell showed; a price taken shows as the grid shows
    // prices ("131" typed reads "131.00").
    if (typed <= 0)
        text = m_pGrid->QuickGetText(col, row);
    else if (col == ColumnOf(kActionPriceField))
        text = OrderPriceValueText(typed);
    m_pGrid->QuickSetCellType(col, row, -1);
    m_pGrid->QuickSetText(col, row, text.c_str());
    m_pGrid->RedrawRow(row);
    if (row >= 0 && row < static_cast<long>(m_store.shown.size())) {
        // A checked row stays checked and counted.
        ShowRowActions(static_cast<int>(row), m_store.shown[static_cast<std::size_t>(row)]);
        UpdateBatchButton();
    }
    return 0;
}

// ---- orders ----

int COrderStatusWnd::SendOrder(int row, int action, bool batch) {
    if (m_pGrid == nullptr || row < 0 || row >= static_cast<int>(m_store.shown.size())) return -1;
    if (action != 0 && action != 1) return -1;
    const OrderStatusRecord& r = m_store.shown[static_cast<std::size_t>(row)]->record;
    zelCoreCom::STOCK_ORDER_RECORD record;
    record.nLetter177 = ' ';
    record.nTimedFlag = ' ';
    record.nOrderKind = action == 0 ? 'G' : 'F';
    const std::string priceTypes = " MACLK";
    record.nPriceType =
        priceTypes.find(r.priceType) != std::string::npos && r.priceType != '\0' ? r.priceType : ' ';
    const std::string validities = " IFO";
    record.nCondition =
        validities.find(r.validity) != std::string::npos && r.validity != '\0' ? r.validity : ' ';
    record.nLetter162 = r.side == 'B' ? 'B' : 'S';
    record.nLetter161 = r.trustee == '2' || r.trustee == '1' ? r.trustee : ' ';
    record.nPassFlag = 0;
    record.strAccount = FieldText(r.accountNo);
    record.strSymbol = FieldText(r.symbol);

    const double hundredths =
        (pal::AtofC(ActionNumberText(m_pGrid->QuickGetText(ColumnOf(kActionPriceField), row)).c_str()) +
         0.00001) *
        100.0;
    if (hundredths >= static_cast<double>(INT_MAX) + 1.0) {
        // A cancel carries no price; a change whose price does not fit the record is not sent.
        if (action == 0) {
            pal::MessageBox(m_hWnd, EXLC("The price is out of range."), zelGetProductName(), pal::MB_OK);
            return -1;
        }
        record.nPrice = 0;
    } else {
        record.nPrice = static_cast<int>(hundredths);
    }
    const long volume =
        std::atol(ActionNumberText(m_pGrid->QuickGetText(ColumnOf(kActionVolumeField), row)).c_str());
    record.nQuantity = volume > INT_MAX ? INT_MAX : static_cast<int>(volume);
    record.nOrigin1 = r.orderKey;
    record.nOrigin2 = r.refNo;
    record.nOrigin3 = r.orderNo;
    record.nScreenNo = 4004;

    if (action == 0 && record.nQuantity == r.volume && record.nPrice == r.price) {
        // Nothing changed: the price opens for editing instead.
        BeginEdit(ColumnOf(kActionPriceField), row);
        return -1;
    }
    if (volume <= 0) return -1;

    if (!batch) {
        int id = -1;
        return ConfirmAndSend(&record, &id) ? id : -1;
    }
    if (m_strBatchPin.empty() && zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER)) return -1;
    zel_GetILogFile()->WriteFlush("4004", 0, (std::string(kBatchPinLogLabel) + "******").c_str());
    record.strPin = m_strBatchPin;
    if (m_pTrWnd != nullptr) m_pTrWnd->BeginWaitCursor(32, 0);
    const int id = Get_IStockOrder()->SendOrder(m_hWnd, record);
    ClearOrderPin(record.strPin);
    if (id < 10) {
        if (m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
    } else {
        // Its reply ends the wait level and is read, so that a refusal is shown.
        m_batchOrders.insert(id);
    }
    return id;
}

bool COrderStatusWnd::ConfirmAndSend(zelCoreCom::STOCK_ORDER_RECORD* record, int* requestId) {
    pal::RECT rc{};
    GetWindowRect(&rc);
    const int x =
        rc.left + (m_pGrid != nullptr ? m_pGrid->GetLeadingColumnsWidth(m_pGrid->ColumnOfField(5)) : 0);
    return ConfirmAndSendOrder(this, record, requestId, x, rc.bottom - 200, EXLC("Communication error.")) !=
           0;
}

pal::LRESULT COrderStatusWnd::OnOtherReply(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = static_cast<int>(wParam);
    if (id == 0) {
        // The request layer's failure notice while no list request is out stands for one batch
        // order, not said which: each failed order gets one, and no reply after it. Its wait ends
        // once it is known whose.
        if (!m_batchOrders.empty()) ++m_nBatchFailures;
        EndFailedBatchOrders();
        return 0;
    }
    const bool batch = m_batchOrders.erase(id) != 0;
    if (batch && m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
    if (batch) EndFailedBatchOrders();
    if (id < 10 || (!batch && id != m_nChangeRequest && id != m_nCancelRequest)) return 0;
    zelCoreCom::STOCK_ORDER_REPLY result;
    std::string message;
    if (Get_IStockOrder()->OnReply(m_hWnd, id, static_cast<int>(lParam), result, message) == 2)
        pal::MessageBox(m_hWnd, message.c_str(), zelGetProductName(), pal::MB_OK);
    return 0;
}

// ---- the orders behind the rows ----

COrderStatusWnd::OrderRef COrderStatusWnd::RefOfRow(long row) const {
    if (row < 0 || row >= static_cast<long>(m_store.shown.size())) return {};
    const OrderStatusRecord& r = m_store.shown[static_cast<std::size_t>(row)]->record;
    return {r.orderNo, r.orderKey};
}

long COrderStatusWnd::RowOfOrder(const OrderRef& order) const {
    for (std::size_t i = 0; i < m_store.shown.size(); ++i) {
        const OrderRow* entry = m_store.shown[i];
        if (entry == nullptr) continue;
        const OrderStatusRecord& r = entry->record;
        if (order.orderNo != 0 ? r.orderNo == order.orderNo : r.orderKey == order.orderKey)
            return static_cast<long>(i);
    }
    return -1;
}

long COrderStatusWnd::EditedRow() const {
    if (!m_pEditCell || m_pEditCell->GetCol() == -1 || m_pEditCell->GetRow() == -1) return -1;
    return RowOfOrder(m_editOrder);
}

// ---- the batch cancel ----

void COrderStatusWnd::OnBatchCancel() {
    CancelChecked();
}

ORDERCONFIRM_BATCH_SUMMARY COrderStatusWnd::CheckedCancelSummary(std::vector<int>* rows) const {
    ORDERCONFIRM_BATCH_SUMMARY summary{};
    summary.kind = 'F';
    if (m_pGrid == nullptr) return summary;
    const int checkCol = m_pGrid->ColumnOfField(0);
    std::set<std::string> buyAccounts, buySymbols, sellAccounts, sellSymbols;
    long buyVolume = 0, sellVolume = 0;
    for (std::size_t i = 0; i < m_store.shown.size(); ++i) {
        const OrderRow* entry = m_store.shown[i];
        // Finished orders never go, checked or not.
        if (entry == nullptr || OrderFinished(entry->record.status)) continue;
        if (m_pGrid->GetCheck(checkCol, static_cast<long>(i)) == 0) continue;
        const OrderStatusRecord& r = entry->record;
        const bool buy = r.side == 'B';
        (buy ? buyAccounts : sellAccounts).insert(FieldText(r.accountNo));
        (buy ? buySymbols : sellSymbols).insert(FieldText(r.symbol));
        // What a cancel ends is the order's open volume; a part already matched stays matched,
        // so the confirmation's total counts the open volume, not the volume first ordered.
        (buy ? buyVolume : sellVolume) += r.openVolume;
        if (rows != nullptr) rows->push_back(static_cast<int>(i));
    }
    summary.buyAccounts = static_cast<std::int32_t>(buyAccounts.size());
    summary.buySymbols = static_cast<std::int32_t>(buySymbols.size());
    summary.buyVolume = static_cast<std::int32_t>(std::min<long>(buyVolume, INT_MAX));
    summary.sellAccounts = static_cast<std::int32_t>(sellAccounts.size());
    summary.sellSymbols = static_cast<std::int32_t>(sellSymbols.size());
    summary.sellVolume = static_cast<std::int32_t>(std::min<long>(sellVolume, INT_MAX));
    return summary;
}

void COrderStatusWnd::CancelChecked() {
    if (m_pGrid == nullptr) return;
    const int checkCol = m_pGrid->ColumnOfField(0);
    std::vector<int> rows;
    const ORDERCONFIRM_BATCH_SUMMARY summary = CheckedCancelSummary(&rows);
    if (rows.empty()) return;
    std::vector<OrderRef> orders;
    for (int row : rows)
        orders.push_back(RefOfRow(row));
    pal::RECT rc{};
    GetWindowRect(&rc);
    std::string pin;
    // The view may go while the confirmation runs, and notices move its rows meanwhile: the
    // checked orders are found again afterwards.
    const QPointer<pal::CWnd> self(this);
    const int confirmed = ConfirmOrderBatch(summary, &pin, this, rc.left, rc.bottom);
    if (confirmed == 0 || self.isNull() || !IsWindow() || m_pGrid == nullptr) {
        ClearOrderPin(pin);
        return;
    }

    m_strBatchPin = pin;
    ClearOrderPin(pin);
    for (const OrderRef& order : orders) {
        const long row = RowOfOrder(order);
        // An order that a notice finished meanwhile is not sent.
        if (row < 0 || OrderFinished(m_store.shown[static_cast<std::size_t>(row)]->record.status)) continue;
        SendOrder(static_cast<int>(row), 1, true);
        m_pGrid->SetCheck(checkCol, row, 0);
    }
    m_pGrid->SetCheck(checkCol, -1, 0);
    UpdateBatchButton();
    // The PIN is not kept once the batch is sent.
    ClearOrderPin(m_strBatchPin);
}

// ---- the detail popup ----

bool COrderStatusWnd::ShowDetailPopup(int row) {
    if (row < 0 || row >= static_cast<int>(m_store.shown.size())) return false;
    const OrderStatusRecord& r = m_store.shown[static_cast<std::size_t>(row)]->record;
    if (COrderDetailWndPopup* open = OpenDetailPopup()) {
        open->Reload(r.orderNo, r.orderKey);
        return true;
    }
    auto* popup = new COrderDetailWndPopup(this);
    m_pDetailPopup = popup;
    popup->SetOrderKeys(r.orderNo, r.orderKey);
    if (!popup->Open()) {
        // A popup that could not open is not kept.
        m_pDetailPopup = nullptr;
        popup->Dispose();
        return false;
    }
    OpenDetailPopup() = popup;
    return true;
}

void COrderStatusWnd::CloseDetailPopup() {
    COrderDetailWndPopup* popup = m_pDetailPopup;
    ClearDetailPopupSlot();
    if (popup != nullptr) popup->Dispose();
}

void COrderStatusWnd::OnCellNotify(void* data, int code) {
    // A changed PIN setting: the open popup takes the saved PIN again.
    if (code == 4) {
        if (COrderDetailWndPopup* open = OpenDetailPopup()) open->ReloadSavedPin();
    }
    COrderListWnd::OnCellNotify(data, code);
}

void COrderStatusWnd::EndFailedBatchOrders() {
    if (m_nBatchFailures != 0 && m_batchOrders.size() <= m_nBatchFailures) DropBatchOrders();
}

void COrderStatusWnd::DropBatchOrders() {
    m_nBatchFailures = 0;
    for (std::size_t n = std::exchange(m_batchOrders, {}).size(); n > 0; --n)
        EndWait();
}
