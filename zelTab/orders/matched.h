#pragma once

// The matched cell (3054): the user's matched orders for one account or all accounts, the
// order list of the order status view asked with query kind '1' and kept current by the fill
// notices that report a full match, with the same filters, sorting, export, symbol link and
// linked screens, and no selection or order actions.

#include <memory>
#include <string>

#include "orderstatuslist.h"

inline constexpr pal::UINT kMatchedSubWndId = 20103;
inline constexpr pal::UINT kMatchedGridId = 20029;
inline constexpr pal::UINT kMatchedRefreshId = 20044;

class CMatchedSubWnd : public COrderListSubWnd {
public:
    explicit CMatchedSubWnd(COrderListWnd* owner);
    ~CMatchedSubWnd() override;
    // The "More" button (20071): made, disabled and never placed.
    zelcontrol::IButtonEx* GetMoreButton() const { return m_pMore; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;

private:
    zelcontrol::IButtonEx* m_pMore = nullptr;
};

class CMatchedWnd : public COrderListWnd {
public:
    CMatchedWnd();
    ~CMatchedWnd() override;

    void FillGrid(bool reset) override;
    // Writes an entry into the fields 0 to 9 of a grid row.
    void ShowRow(int row, OrderRow* entry, bool redraw) override;
    // Refresh: a first page, and the account bar refreshes its account's data.
    void OnRefreshCommand() override;

protected:
    char QueryKind() const override { return '1'; }
    int GridKind() const override { return kAccKindMatched; }
    std::unique_ptr<COrderListSubWnd> MakeSubWnd() override;
    pal::UINT SubWndId() const override { return kMatchedSubWndId; }
    int CellId() const override { return 3054; }
    // Only notices of a full match are applied.
    bool TakesNotice(const OrderNotice& notice) const override { return notice.status == '2'; }
    void CollectRows(std::vector<OrderRow*>& rows) override;
    double SortNumber(const OrderRow& row, int field) const override;
    std::string SortText(const OrderRow& row, int field) const override;
    pal::LRESULT OnGridNotice(int code, pal::LPARAM lParam) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
};
