// The order status cell: its toolbar row, the row display with its buttons and check boxes,
// the two-pass sort of the list and the batch cancel selection.

#include "orderstatus.h"

#include <string>

#include "editcell.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/buttonex.h"
#include "zeldrawing/color.h"

// Shows stock orders in a grid with action buttons and check boxes on each row, on top of the list
// handling of COrderListWnd. The base requests, stores and sorts the records and calls back here
// to collect the rows, give the sort keys and write the cells. m_nChecked follows the check flags
// of the listed orders: this code ticks a box through SetCheck, and the grid's kAccGridCheck
// notice then sets the flag and the count. The edit cell's window sits inside the grid, so it is
// made again with the toolbar row and taken down before the base destroys the grid.
COrderStatusSubWnd::COrderStatusSubWnd(COrderListWnd* owner)
    : COrderListSubWnd(
          owner, Setup{kAccKindOrderStatus, kOrderStatusGridId, kOrderStatusRefreshId, true, {5, 6, 7}}) {}

COrderStatusWnd::COrderStatusWnd() : m_pEditCell(std::make_unique<zeltab::CEditCell>()) {
    // Field 4 is the order time and direction 0 makes SortAndShow reverse the ascending order, so
    // the list opens with the latest time on top.
    m_nSortField = 4;
    m_nSortDirection = 0;
}

COrderStatusWnd::~COrderStatusWnd() {
    DestroyOrderChild(m_pEditCell);
    // Called here while the object is still a COrderStatusWnd: from a base destructor the virtual
    // OnDestroy would no longer reach the override of this class.
    DestroyWindow();
}

std::unique_ptr<COrderListSubWnd> COrderStatusWnd::MakeSubWnd() {
    return std::make_unique<COrderStatusSubWnd>(this);
}

void COrderStatusWnd::OnToolbarRowMade() {
    if (m_pGrid == nullptr || !m_pGrid->IsWindow() || !m_pEditCell) return;
    // The edit cell lives in the grid's cell area (the kit's data-area window, which keeps the
    // windows of cells inside it, as in the overnight view and the detail popup): a grid made
    // again takes a new one.
    if (m_pEditCell->IsWindow()) m_pEditCell->DestroyWindow();
    // Made with an empty rectangle and hidden at once, as it has nothing to edit yet. Its parent
    // is the grid's cell area, but its notices go to this view, which handles the order actions.
    m_pEditCell->Create(nullptr, nullptr, 0x56010000, pal::RECT{0, 0, 0, 0}, m_pGrid->GetGridWnd(),
                        kOrderStatusEditCellId);
    m_pEditCell->SetNotifyWindow(m_hWnd);
    m_pEditCell->ShowWindow(pal::SW_HIDE);
}

void COrderStatusWnd::OnDestroy() {
    // The batch orders' replies go with the window: the waits they hold on the tab screen end now.
    DropBatchOrders();
    CloseDetailPopup();
    // The edit cell's window has the grid area as its parent, so it goes before the base's
    // OnDestroy takes the toolbar row and its grid.
    if (m_pEditCell && m_pEditCell->IsWindow()) m_pEditCell->DestroyWindow();
    COrderListWnd::OnDestroy();
}

void COrderStatusWnd::ApplyFonts() {
    COrderListWnd::ApplyFonts();
    if (m_hWnd != 0)
        RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_ALLCHILDREN);
}

void COrderStatusWnd::CollectRows(std::vector<OrderRow*>& rows) {
    // Every slot is given up first. A record that is filtered out, or replaced by a newer one of
    // its order, would otherwise keep its old displayIndex and a later notice would draw into a
    // row that is no longer its own. SortAndShow numbers the collected rows again.
    for (auto& [key, entry] : m_store.orders)
        if (entry) entry->displayIndex = -1;
    // Orders without an order number first, then the record that stands for each order.
    for (auto& [key, entry] : m_store.orders)
        if (entry && entry->record.orderNo == 0 && PassesFilter(*entry)) rows.push_back(entry.get());
    for (auto& [number, entry] : m_store.chains)
        if (entry != nullptr && PassesFilter(*entry)) rows.push_back(entry);
}

double COrderStatusWnd::SortNumber(const OrderRow& row, int field) const {
    const OrderStatusRecord& r = row.record;
    switch (field) {
        case 3:
            return r.orderNo;
        case 8:
            return r.price;
        case 9:
            return r.volume;
        case 10:
            return r.matchedVolume;
        case 11:
            return r.openVolume;
        case 12:
            return r.cancelVolume;
        default:
            return 0;
    }
}

// The keys are the stored fields, not the texts shown: times compare as their plain digits and the
// side by its letter, whatever words the cells carry. A field not listed gives each row the same
// empty key, so the sort leaves the collected order alone.
std::string COrderStatusWnd::SortText(const OrderRow& row, int field) const {
    const OrderStatusRecord& r = row.record;
    switch (field) {
        case 4:
            return FieldText(r.orderTime);
        case 5:
            return FieldText(r.accountNo);
        case 6:
            return FieldText(r.symbol);
        case 7:
            return std::string(1, r.side);
        case 13:
            return FieldText(r.cancelTime);
        case 14:
            return std::string(1, r.autoOrder);
        case 15:
            return FieldText(r.reason);
        default:
            return {};
    }
}

void COrderStatusWnd::FillGrid(bool reset) {
    if (m_pGrid == nullptr) return;
    m_pGrid->EnableUpdate(pal::FALSE);
    if (reset) {
        m_pGrid->DeleteAll();
        m_pGrid->SetNumberRows(static_cast<long>(m_store.shown.size()), pal::FALSE);
    }
    // Counted anew over the listed rows only, so a checked order that a filter hides keeps its
    // flag but is not part of the button's number.
    m_nChecked = 0;
    for (std::size_t r = 0; r < m_store.shown.size(); ++r) {
        OrderRow* entry = m_store.shown[r];
        if (reset) {
            m_pGrid->SetRowStyle(static_cast<long>(r));
            ShowRow(static_cast<int>(r), entry, false);
        }
        if (entry->checked) ++m_nChecked;
    }
    // The caption is set before RecalcLayout because the toolbar row measures it for the button's
    // width; the columns are refitted before it because the filter boxes are placed by the column
    // widths.
    UpdateBatchButton();
    m_pGrid->EnableUpdate(pal::TRUE);
    m_pGrid->RefitColumns();
    RecalcLayout();
}

void COrderStatusWnd::ShowRow(int row, OrderRow* entry, bool redraw) {
    if (m_pGrid == nullptr || entry == nullptr || row < 0 || row >= m_pGrid->GetNumberRows()) return;
    const OrderStatusRecord& r = entry->record;
    ShowRowActions(row, entry);
    const auto text = [&](int field, const std::string& value) {
        // A field without a column in the present grid gives -1 and is passed over, so the calls
        // below need not know which columns are shown.
        if (const int c = ColumnOf(field); c >= 0) m_pGrid->QuickSetText(c, row, value.c_str());
    };
    text(3, std::to_string(r.orderNo));
    text(4, OrderTimeText(r.orderTime));
    text(5, FieldText(r.accountNo));
    text(6, FieldText(r.symbol) + (r.trustee == '2' ? "-R" : ""));
    text(7, r.side == 'B' ? EXLC("Buy") : EXLC("Sell"));
    if (const int c = ColumnOf(7); c >= 0)
        m_pGrid->QuickSetTextColor(c, row, zelGetColor2(r.side == 'B' ? 50 : 51, 0));
    // A price condition with a text of its own takes the place of the number; the price is written
    // only when there is no such text and it is above zero.
    const std::string type = GetOrderConditionText(r.priceType);
    if (!type.empty())
        text(8, type);
    else if (r.price > 0)
        text(8, OrderPriceText(r.price));
    text(9, OrderVolumeText(r.volume));
    text(10, OrderVolumeText(r.matchedVolume));
    text(11, OrderVolumeText(r.openVolume));
    text(12, OrderVolumeText(r.cancelVolume));
    if (const std::string cancel = OrderTimeText(r.cancelTime); !cancel.empty()) text(13, cancel);
    text(14, OrderLinkText(r));
    if (r.status == '9') {
        text(15, EXLC("Approve"));
    } else {
        text(15, std::string(GetOrderStatusText(r.status)) + " (" + FieldText(r.reason) + ")");
    }
    if (const int c = ColumnOf(15); c >= 0)
        m_pGrid->QuickSetParam(c, row, static_cast<unsigned char>(r.status));
    if (redraw) {
        m_pGrid->RedrawRow(row);
        // A notice that finished a checked order changed the count.
        UpdateBatchButton();
    }
}

void COrderStatusWnd::ShowRowActions(int row, OrderRow* entry) {
    if (m_pGrid == nullptr || entry == nullptr) return;
    if (OrderFinished(entry->record.status)) {
        m_pGrid->SetRowActions(row, false, false, false);
        if (entry->checked) {
            entry->checked = false;
            if (m_nChecked > 0) --m_nChecked;
        }
        return;
    }
    // The row's actions come back with an empty check box.
    m_pGrid->SetRowActions(row, true, true, true);
    if (entry->checked) {
        // Checked again through the grid, whose notice sets the flag and the count back.
        entry->checked = false;
        // Not tested against zero, because the count may pass below it for a moment: FillGrid
        // restarts at 0, a checked row takes it to -1 here, the grid's notice brings it back to 0,
        // and FillGrid then counts the row to 1.
        --m_nChecked;
        m_pGrid->SetCheck(m_pGrid->ColumnOfField(0), row, 1);
    }
}

void COrderStatusWnd::UpdateBatchButton() {
    if (!m_pSubWnd || m_pSubWnd->GetBatchButton() == nullptr) return;
    std::string text = EXLC("Cancel (%d)");
    // The number is put in by replacing the mark, not by formatting, so a translated caption
    // without "%d" is shown as it stands.
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(m_nChecked));
    if (pal::CWnd* w = m_pSubWnd->GetBatchButton()->GetWnd(); w != nullptr && w->IsWindow())
        w->SetWindowText(text);
}

void COrderStatusWnd::SelectAll(int state) {
    // Starts from zero and lets the check notices count up again. When the boxes are cleared, the
    // notices find the count at zero and OnGridNotice does not take it lower.
    m_nChecked = 0;
    if (m_pGrid != nullptr) {
        const int checkCol = m_pGrid->ColumnOfField(0);
        for (std::size_t r = 0; r < m_store.shown.size(); ++r)
            if (!OrderFinished(m_store.shown[r]->record.status))
                m_pGrid->SetCheck(checkCol, static_cast<long>(r), state);
    }
    UpdateBatchButton();
}

void COrderStatusWnd::OnDataCleared() {
    if (m_pGrid != nullptr) m_pGrid->SetCheck(m_pGrid->ColumnOfField(0), -1, 0);
    m_nChecked = 0;
    UpdateBatchButton();
}

void COrderStatusWnd::OnFiltersChanged() {
    // Only the heading's box is cleared, since it no longer speaks for the rows now listed; the
    // orders keep their own check flags.
    if (m_pGrid != nullptr) m_pGrid->SetCheck(m_pGrid->ColumnOfField(0), -1, 0);
}

void COrderStatusWnd::OnHeading(int field, int value) {
    // Field 0 is the check box column: its heading selects or clears the rows and leaves the sort
    // field and direction alone.
    if (field == 0) {
        SelectAll(value);
        return;
    }
    COrderListWnd::OnHeading(field, value);
}

int COrderStatusWnd::FirstExportColumn() const {
    return m_pGrid != nullptr ? m_pGrid->ColumnOfField(3) : 0;
}

pal::LRESULT COrderStatusWnd::OnGridNotice(int code, pal::LPARAM lParam) {
    switch (code) {
        case kAccGridCheck: {
            const int row = static_cast<int>(lParam & 0xFFFF);
            const bool on = ((lParam >> 16) & 0xFFFF) != 0;
            if (row < 0 || row >= static_cast<int>(m_store.shown.size())) return 0;
            m_store.shown[static_cast<std::size_t>(row)]->checked = on;
            if (on)
                ++m_nChecked;
            else if (m_nChecked > 0)
                --m_nChecked;
            UpdateBatchButton();
            return 0;
        }
        case kAccGridBottom:
        case kAccGridHeading:
        case kAccGridPopup:
            return COrderListWnd::OnGridNotice(code, lParam);
        default:
            return OnOrderActionNotice(code, lParam);
    }
}

pal::BOOL COrderStatusWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (static_cast<int>(wParam & 0xFFFF)) {
        case 20036:
            return pal::TRUE;
        case kOrderStatusRefreshId:
            RequestOrders(false);
            return pal::TRUE;
        // Arrives from the toolbar row, whose batch cancel button sends this id on to the view as
        // WM_COMMAND.
        case kOrderStatusBatchCancelId:
            OnBatchCancel();
            return pal::TRUE;
        default:
            return COrderListWnd::OnCommand(wParam, lParam);
    }
}

pal::RECT COrderStatusWnd::GetParentRect() {
    pal::RECT r{};
    if (m_hWnd != 0) GetWindowRect(&r);
    return r;
}

void COrderStatusWnd::BeginWait() {
    if (m_pTrWnd != nullptr) m_pTrWnd->BeginWaitCursor(32, 0);
}

void COrderStatusWnd::EndWait() {
    if (m_pTrWnd != nullptr) m_pTrWnd->EndWaitCursor();
}
