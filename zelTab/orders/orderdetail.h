#pragma once

// The order detail popup: a free-floating window that shows one stock order of the signed-on
// user (the order form, its deals and its change history, read with the three "4004" inquiries)
// and lets the user change or cancel it. There is at most one popup in the process
// (OpenDetailPopup()); the view that opened it hears of it through IOrderDetlParent.
//
// Modes: 0 view, 1 change (the trustee flag, price, volume and price type can be edited),
// 2 cancel. "Submit" sends a change or cancel order through the order confirmation or, when the
// confirmation is off and a PIN was typed, straight through the order sender; the order's reply
// returns the popup to view mode and reloads the order about a second later.
//
// Life: the opening view makes it with `new`, calls SetOrderKeys and Open, and gives it up with
// Dispose, which destroys the window and frees the popup once the window is gone (also when the
// window is being destroyed at that moment).

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "orderdetailrecords.h"
#include "pal/types.h"
#include "zeldrawing/titlewnd.h"

namespace zelcontrol {
class IButtonEx;
class ILabelEx;
class IPINPassword;
}  // namespace zelcontrol
namespace zelCoreCom {
struct STOCK_ORDER_RECORD;
}
namespace zeltab {
class CEditCell;
}
class COrdDetailGrid;
class IOrderDetlParent;

// Gives the focus to an edit cell's editor. The editor may still hold the focus from an edit that
// ended (its cell hidden): focusing the cell itself would take it away for a moment, and the
// editor's focus-lost event would end the edit that is just beginning.
void FocusEditCell(zeltab::CEditCell& cell);

class COrderDetailWndPopup : public CWndFrameWnd {
public:
    // Control ids.
    static constexpr int IDC_ORDER_GRID = 20049;
    static constexpr int IDC_DEAL_GRID = 20050;
    static constexpr int IDC_HISTORY_GRID = 20051;
    static constexpr int IDC_EDIT_CELL = 20037;
    static constexpr int IDC_CHANGE = 20063;
    static constexpr int IDC_CANCEL = 20054;
    static constexpr int IDC_HEADING = 20073;
    static constexpr int IDC_PIN_LABEL = 20060;
    static constexpr int IDC_PIN = 20059;
    static constexpr int IDC_SUBMIT = 20056;
    static constexpr int IDC_BACK = 20057;
    static constexpr int IDC_RESET = 20058;
    static constexpr int IDC_CLOSE = 20072;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 690;

    explicit COrderDetailWndPopup(IOrderDetlParent* parent = nullptr);
    ~COrderDetailWndPopup() override;
    COrderDetailWndPopup(const COrderDetailWndPopup&) = delete;
    COrderDetailWndPopup& operator=(const COrderDetailWndPopup&) = delete;

    // The keys of the order to show (the order row's order number and order key).
    void SetOrderKeys(std::int32_t orderNo, std::int32_t orderKey);
    // Creates and shows the window (800 x 690, centred on the screen, owned by the parent's
    // window) and sends the three inquiries; FALSE (nothing sent) without a parent or a window.
    pal::BOOL Open();
    // Points the open popup at another order: new keys, the three inquiries again.
    void Reload(std::int32_t orderNo, std::int32_t orderKey);
    // The PIN entry takes the saved PIN again.
    void ReloadSavedPin();
    // Gives the popup up: its window is destroyed and the popup freed once the window is gone.
    // The parent is not called.
    void Dispose();

    // State, for the opening view and the tests.
    int GetMode() const { return m_nMode; }
    std::int32_t GetOrderNo() const { return m_nOrderNo; }
    std::int32_t GetOrderKey() const { return m_nOrderKey; }
    int GetDetailsRequest() const { return m_nDetailsRequest; }
    int GetDealRequest() const { return m_nDealRequest; }
    int GetHistoryRequest() const { return m_nHistoryRequest; }
    int GetChangeRequest() const { return m_nChangeRequest; }
    int GetCancelRequest() const { return m_nCancelRequest; }
    COrdDetailGrid* OrderGrid() const { return m_pOrderGrid.get(); }
    COrdDetailGrid* DealGrid() const { return m_pDealGrid.get(); }
    COrdDetailGrid* HistoryGrid() const { return m_pHistoryGrid.get(); }
    zeltab::CEditCell* EditCell() const { return m_pEditCell.get(); }
    zelcontrol::IPINPassword* PinEntry() const { return m_pPin; }
    const ZEVU_JXVDSORDERDETAILSINQ_RQ_OUTPUT1& Order() const { return m_details.records[0]; }

    // The change cells follow the order's status (on) or are all plain (off).
    void SetEditableCells(pal::BOOL on);
    // The edit cell goes onto the price (column 1) or volume (column 3) cell of row 4.
    void BeginCellEdit(int col, long row);
    // The trustee (row 3) or price-type (row 5) menu under the cell.
    void ShowChoiceMenu(int col, long row);
    // Builds and sends the change (cancel FALSE) or cancel order; the request id, or -1 when
    // nothing was sent.
    int SubmitOrder(pal::BOOL cancel);
    // Lays the controls out for a mode and makes it current.
    void LayoutControls(int mode);

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    // The mark of the log lines written before a direct send.
    static constexpr char kPinLogLabel[] =
        "OrderDetail => \xC7\xC9\xB9\xF8\xC8\xA3 : ";  // "핀번호" (PIN number)

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnNcPaint() override;
    pal::BOOL OnNcActivate(pal::BOOL active) override;
    void OnNcLButtonDown(pal::UINT hit, pal::CPoint screen_point) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnTimer(pal::UINT_PTR id) override;

private:
    static constexpr pal::UINT_PTR kReloadTimer = 1;

    void CreateControls();
    void PaintClient(pal::CDC& dc);
    void SendInquiries();
    void RequestDetails();
    void RequestDeals(bool next);
    void RequestChangeHistory(bool next);
    // A request sent: the id is kept, and a wait level begun when it went out.
    int Sent(int id);
    void EndAllWaits();
    // The request layer's failure notice: one request still out is given up.
    void TakeFailureNotice();
    pal::LRESULT OnReply(int id, pal::LPARAM map);
    pal::LRESULT OnGridNotice(int code, pal::LPARAM lParam);
    pal::LRESULT CommitEdit();
    void OnOrderReply(int id, pal::LPARAM map);
    void ShowOrderDetails(const OrderDetailsReply& reply);
    void UpdateOrderButtons();
    void AppendDeals(const DealDetailsReply& reply, int rows);
    void AppendChangeHistory(const ChangeHistoryReply& reply, int rows);
    void ShowMessage(const char* text);
    bool IsFinished() const;
    bool IsCustomer() const;
    int CaptionWidth(pal::CDC& dc, pal::CWnd* wnd) const;
    std::string PinText() const;

    int m_nMode = 0;
    IOrderDetlParent* m_pParent = nullptr;
    std::unique_ptr<COrdDetailGrid> m_pOrderGrid;
    std::unique_ptr<COrdDetailGrid> m_pDealGrid;
    std::unique_ptr<COrdDetailGrid> m_pHistoryGrid;
    std::unique_ptr<zeltab::CEditCell> m_pEditCell;
    zelcontrol::IButtonEx* m_pChange = nullptr;
    zelcontrol::IButtonEx* m_pCancel = nullptr;
    zelcontrol::ILabelEx* m_pHeading = nullptr;
    zelcontrol::ILabelEx* m_pPinLabel = nullptr;
    zelcontrol::IPINPassword* m_pPin = nullptr;
    zelcontrol::IButtonEx* m_pSubmit = nullptr;
    zelcontrol::IButtonEx* m_pBack = nullptr;
    zelcontrol::IButtonEx* m_pReset = nullptr;
    zelcontrol::IButtonEx* m_pClose = nullptr;
    std::int32_t m_nOrderNo = 0;
    std::int32_t m_nOrderKey = 0;
    int m_nDetailsRequest = 0;
    int m_nDealRequest = 0;
    int m_nHistoryRequest = 0;
    int m_nCancelRequest = 0;
    int m_nChangeRequest = 0;
    bool m_bDealsNext = false;
    bool m_bHistoryNext = false;
    std::int32_t m_nDealNextKey = 0;
    std::int32_t m_nHistoryNextKey = 0;
    OrderDetailsReply m_details{};
    bool m_bFramePress = false;
    // The requests that began a wait level of the parent and whose reply has not come.
    std::set<int> m_waits;
    bool m_bDestroying = false;
    bool m_bDisposed = false;
};
