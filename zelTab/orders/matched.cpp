// The matched cell: its toolbar row, the row display and the sort of the matched orders.

#include "matched.h"

#include "accinfownd.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/buttonex.h"
#include "zeldrawing/color.h"

// 2, 3 and 4 are the field numbers under which ShowRow writes the account, symbol and side.
CMatchedSubWnd::CMatchedSubWnd(COrderListWnd* owner)
    : COrderListSubWnd(owner, Setup{kAccKindMatched, kMatchedGridId, kMatchedRefreshId, false, {2, 3, 4}}) {}

CMatchedSubWnd::~CMatchedSubWnd() {
    ReleaseOrderControl(m_pMore);
}

int CMatchedSubWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    // The base window comes first; if it fails, no button is made and m_pMore stays null.
    if (COrderListSubWnd::OnCreate(cs) == -1) return -1;
    m_pMore = MakeOrderButton(this, kOrderNextPageCommand, EXLC("More"), 0);
    if (m_pMore != nullptr && m_pMore->GetWnd() != nullptr) m_pMore->GetWnd()->EnableWindow(pal::FALSE);
    return 0;
}

CMatchedWnd::CMatchedWnd() {
    // Field 0 is the order number, which SortNumber supplies.
    m_nSortField = 0;
    m_nSortDirection = 0;
}

CMatchedWnd::~CMatchedWnd() {
    // Destroyed here, while the object is still a CMatchedWnd; once this body ends, virtual calls
    // no longer reach its overrides.
    DestroyWindow();
}

std::unique_ptr<COrderListSubWnd> CMatchedWnd::MakeSubWnd() {
    return std::make_unique<CMatchedSubWnd>(this);
}

void CMatchedWnd::OnRefreshCommand() {
    RequestOrders(false);
    if (m_pAccInfo) m_pAccInfo->RequestAccountInfo();
}

void CMatchedWnd::CollectRows(std::vector<OrderRow*>& rows) {
    // Every index is cleared first, so an order the filter now leaves out does not keep the row of
    // an earlier fill.
    for (auto& [key, entry] : m_store.orders)
        if (entry) entry->displayIndex = -1;
    // Orders without an order number are never shown.
    for (auto& [number, entry] : m_store.chains)
        if (entry != nullptr && number != 0 && PassesFilter(*entry)) rows.push_back(entry);
}

// Serves the numeric fields 0 and 5 to 8, while SortText serves 1 to 4 and 9. Prices compare as
// stored hundredths, so a row showing a condition text in place of a price still sorts by its
// number.
double CMatchedWnd::SortNumber(const OrderRow& row, int field) const {
    const OrderStatusRecord& r = row.record;
    switch (field) {
        case 0:
            return r.orderNo;
        case 5:
            return r.price;
        case 6:
            return r.volume;
        case 7:
            return r.matchedPrice;
        case 8:
            return r.matchedVolume;
        default:
            return 0;
    }
}

// Sort keys differ from the shown texts in places: the symbol has no "-R", the side is its raw
// letter, and field 9 compares the reason without the status text before it.
std::string CMatchedWnd::SortText(const OrderRow& row, int field) const {
    const OrderStatusRecord& r = row.record;
    switch (field) {
        case 1:
            return FieldText(r.orderTime);
        case 2:
            return FieldText(r.accountNo);
        case 3:
            return FieldText(r.symbol);
        case 4:
            return std::string(1, r.side);
        case 9:
            return FieldText(r.reason);
        default:
            return {};
    }
}

// With `reset` the rows are remade to match the shown list. Without it the row count stays, and
// ShowRow ignores entries beyond the grid's last row. Updating is off during the loop, and the
// columns are refitted once the new texts are in.
void CMatchedWnd::FillGrid(bool reset) {
    if (m_pGrid == nullptr) return;
    m_pGrid->EnableUpdate(pal::FALSE);
    if (reset) {
        m_pGrid->DeleteAll();
        m_pGrid->SetNumberRows(static_cast<long>(m_store.shown.size()), pal::FALSE);
    }
    for (std::size_t r = 0; r < m_store.shown.size(); ++r) {
        m_pGrid->SetRowStyle(static_cast<long>(r));
        ShowRow(static_cast<int>(r), m_store.shown[r], false);
    }
    m_pGrid->EnableUpdate(pal::TRUE);
    m_pGrid->RefitColumns();
    RecalcLayout();
}

void CMatchedWnd::ShowRow(int row, OrderRow* entry, bool redraw) {
    if (m_pGrid == nullptr || entry == nullptr || row < 0 || row >= m_pGrid->GetNumberRows()) return;
    const OrderStatusRecord& r = entry->record;
    // A field whose column is negative is skipped, so callers need not check which fields have a
    // column.
    const auto text = [&](int field, const std::string& value) {
        if (const int c = ColumnOf(field); c >= 0) m_pGrid->QuickSetText(c, row, value.c_str());
    };
    // A price of zero or less shows the order's condition text, or "0.00" when it has none. The
    // matched price follows the same rule.
    const auto price = [&](std::int32_t hundredths) {
        if (hundredths > 0) return OrderPriceText(hundredths);
        const std::string type = GetOrderConditionText(r.priceType);
        return type.empty() ? std::string("0.00") : type;
    };
    text(0, std::to_string(r.orderNo));
    text(1, OrderTimeText(r.orderTime));
    text(2, FieldText(r.accountNo));
    text(3, FieldText(r.symbol) + (r.trustee == '2' ? "-R" : ""));
    text(4, r.side == 'B' ? EXLC("Buy") : EXLC("Sell"));
    if (const int c = ColumnOf(4); c >= 0)
        m_pGrid->QuickSetTextColor(c, row, zelGetColor2(r.side == 'B' ? 50 : 51, 0));
    text(5, price(r.price));
    text(6, OrderVolumeText(r.volume));
    text(7, price(r.matchedPrice));
    text(8, OrderVolumeText(r.matchedVolume));
    text(9, std::string(GetOrderStatusText(r.status)) + " (" + FieldText(r.reason) + ")");
    // FillGrid passes false, as it turns updating back on for the whole grid after its loop.
    if (redraw) m_pGrid->RedrawRow(row);
}

pal::LRESULT CMatchedWnd::OnGridNotice(int code, pal::LPARAM lParam) {
    if (code == kAccGridClick) {
        // The row is in the upper 16 bits and the column in the lower: 0x00050002 is row 5, column
        // 2.
        const long row = static_cast<long>((lParam >> 16) & 0xFFFF);
        LinkRow(row);
        return 0;
    }
    // Other notices, a double click among them, end here with 0 and do not reach the base class.
    if (code == kAccGridBottom || code == kAccGridHeading || code == kAccGridPopup)
        return COrderListWnd::OnGridNotice(code, lParam);
    return 0;
}

pal::BOOL CMatchedWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The low word holds the command id. This path asks for the orders alone, whereas
    // OnRefreshCommand also renews the account data.
    if (static_cast<int>(wParam & 0xFFFF) == static_cast<int>(kMatchedRefreshId)) {
        RequestOrders(false);
        return pal::TRUE;
    }
    return COrderListWnd::OnCommand(wParam, lParam);
}
