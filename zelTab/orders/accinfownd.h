#pragma once

// CAccInfoWnd: the one-row account panel at the top of every order and position view: an account
// editor and the money figures of zeldata's account-information record of that account (line
// available, cash balance or EE, credit limit, cash available). The panel asks zeldata to refresh
// an account (RequestAccountInfo) and shows the record whenever zeldata posts it (0x7EF3). For a
// credit-balance account its "See More" button opens CAccInfoMoreDlg, which sends
// "jxvds.account.info.cb.inq" and shows the 22-row margin table in CAccInfoMoreGrid.
//
// How a view uses it:
//   auto panel = std::make_unique<CAccInfoWnd>();
//   panel->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
//                 WS_TABSTOP, {}, view, 3051);
//   panel->SetHost(view's IAccTab);      // the panel calls SetAccount / SetDisplayMode on it
//   panel->SetAccount(account);          // selects, applies the type, refreshes
//   layout: one control height tall (plus GetDetailsHeight and a gap while that is above 0)
//   ApplyFonts from the view's ApplyFonts; RequestAccountInfo on Refresh.

#include <cstdint>
#include <memory>
#include <string>

#include "acctab.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "ugrid/ugctrl.h"
#include "zeldrawing/titlewnd.h"

namespace zeldata {
struct tagTIACCINFO;
}
namespace zelcontrol {
class IAccountEditor;
class IButtonEx;
class IEditEx;
class ILabelEx;
}  // namespace zelcontrol

#pragma pack(push, 1)
// Input of "jxvds.account.info.cb.inq", 80 bytes, zero-filled.
struct ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_INPUT0 {
    char userId[45];        // 0: at most 45 characters
    std::int32_t userType;  // 45: big-endian
    char accountNo[10];     // 49
    char kind;              // 59: 'B' for a customer sign-on, 0 for staff
    std::int32_t zero60;    // 60
    char filler64[16];      // 64
};
static_assert(sizeof(ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_INPUT0) == 80);

// Reply, 370 bytes; every amount is a big-endian 64-bit number (hundredths, or 1/10000 for the
// four Call/Force ratios).
struct ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_OUTPUT0 {
    char head[15];               // 0
    std::int64_t creditLine;     // 15
    std::int64_t buyCr;          // 23
    std::int64_t assets;         // 31
    std::int64_t liabilities;    // 39
    std::int64_t equity;         // 47
    std::int64_t cashBalance;    // 55
    std::int64_t lmv;            // 63
    std::int64_t collateral;     // 71
    std::int64_t debt;           // 79
    std::int64_t smv;            // 87
    std::int64_t mr;             // 95
    std::int64_t buyMr;          // 103
    std::int64_t sellMr;         // 111
    std::int64_t excessEquity;   // 119
    std::int64_t pp;             // 127
    std::int64_t callMargin;     // 135
    std::int64_t callForceSell;  // 143
    std::int64_t callLmv;        // 151: 1/10000
    std::int64_t callSmv;        // 159: 1/10000
    std::int64_t forceLmv;       // 167: 1/10000
    std::int64_t forceSmv;       // 175: 1/10000
    char action[20];             // 183
    std::int64_t more203[9];     // 203: not shown
    std::int64_t lmvHaircut;     // 275
    std::int64_t equityHaircut;  // 283
    std::int64_t accEe;          // 291
    std::int64_t accBuyCr50;     // 299
    std::int64_t accBuyCr60;     // 307
    std::int64_t accBuyCr70;     // 315
    std::int64_t mtmEe;          // 323
    std::int64_t mtmBuyCr50;     // 331
    std::int64_t mtmBuyCr60;     // 339
    std::int64_t mtmBuyCr70;     // 347
    char tail[15];               // 355
};
static_assert(sizeof(ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_OUTPUT0) == 370);
#pragma pack(pop)

// Turns the reply's 40 amounts to machine order in place.
void ConvertAccountInfoCbReply(ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_OUTPUT0& reply);
// The money format of the order views: value / 100 with two decimals and thousands separators.
std::string FormatMoney(std::int64_t hundredths);

// Lines of the panel's details area for an account name `width` pixels wide (padding included):
// one per 1000 pixels, one more for a rest; 0 for an empty name.
int AccInfoDetailLines(int width, bool emptyName);

// Control ids of the panel.
inline constexpr int kAccInfoPanelId = 3051;
inline constexpr int kAccInfoEditorId = 20040;
inline constexpr int kAccInfoSeeMoreId = 20041;
inline constexpr int kAccInfoToggleId = 20074;
inline constexpr int kAccInfoNameBoxId = 20075;

class CAccInfoWnd : public pal::CWnd {
public:
    CAccInfoWnd();
    ~CAccInfoWnd() override;
    CAccInfoWnd(const CAccInfoWnd&) = delete;
    CAccInfoWnd& operator=(const CAccInfoWnd&) = delete;

    void SetHost(IAccTab* host) { m_pHost = host; }
    IAccTab* GetHost() const { return m_pHost; }

    void SetAccount(const std::string& account);
    int RequestAccountInfo();
    void ApplyFonts();
    int GetDetailsHeight();
    std::string GetAccount() const;
    void RecalcLayout();
    void ApplyAccountType();

    int GetDetailsShown() const { return m_bDetailsShown; }
    zelcontrol::IAccountEditor* GetAccountEditor() const { return m_pAccountEditor; }
    // A label by control id (20011 .. 20022), null for others.
    zelcontrol::ILabelEx* GetLabel(int id) const;
    zelcontrol::IButtonEx* GetSeeMoreButton() const { return m_pSeeMore; }
    zelcontrol::IButtonEx* GetToggleButton() const { return m_pToggle; }
    const zeldata::tagTIACCINFO* GetCurrentRecord() const { return m_pRecord; }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

    pal::LRESULT OnAccountInfoChanged(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnWexReply(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    void OnSeeMore();
    void OnToggleDetails();
    void ShowValues();

private:
    void CreateControls();
    void ReleaseControls();
    int MeasureText(const std::string& text);

    IAccTab* m_pHost = nullptr;
    zelcontrol::IAccountEditor* m_pAccountEditor = nullptr;
    zelcontrol::IButtonEx* m_pToggle = nullptr;
    zelcontrol::IEditEx* m_pNameBox = nullptr;
    zelcontrol::IButtonEx* m_pSeeMore = nullptr;
    // Labels 20011 .. 20022 and 20061, in creation order.
    zelcontrol::ILabelEx* m_pLabels[13] = {};
    int m_bDetailsShown = 0;
    std::string m_strAccountName;
    const zeldata::tagTIACCINFO* m_pRecord = nullptr;
};

class CAccInfoMoreGrid;

// The credit-balance dialog of "See More" (template 3000): a 22 x 4 margin grid and a Close
// button; one inquiry when it starts, the grid filled from its reply.
class CAccInfoMoreDlg : public CTitleDialog {
public:
    explicit CAccInfoMoreDlg(pal::CWnd* parent);
    ~CAccInfoMoreDlg() override;

    void SetAccount(const std::string& account) { m_strAccount = account; }
    int GetRequestId() const { return m_nRequestId; }
    CAccInfoMoreGrid* GetGrid() const { return m_pGrid.get(); }

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::BOOL OnInitDialog() override;
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;
    // Fills the grid from a converted reply.
    void ShowReply(const ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_OUTPUT0& reply);

protected:
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    pal::LRESULT OnWexReply(pal::WPARAM wParam, pal::LPARAM lParam);

private:
    void CreateControls();
    void SendInquiry();
    // The wait cursor while the inquiry is out.
    void BeginWait();
    void EndWait();

    std::unique_ptr<CAccInfoMoreGrid> m_pGrid;
    int m_nRequestId = 0;
    std::string m_strAccount;
    zelcontrol::IButtonEx* m_pClose = nullptr;
    bool m_bWaiting = false;
};

// The margin grid of the credit-balance dialog: 22 rows x 4 columns, captions in columns 0 and 2,
// values in 1 and 3; clicks do nothing.
class CAccInfoMoreGrid : public CUGCtrl {
public:
    explicit CAccInfoMoreGrid(pal::CWnd* parent);
    ~CAccInfoMoreGrid() override;

    void OnSetup() override;
    void OnGetCell(int col, long row, CUGCell* cell) override;
    void OnLClicked(int, long, int, pal::RECT*, pal::POINT*, int) override {}
    void OnRClicked(int, long, int, pal::RECT*, pal::POINT*, int) override {}
    void OnDClicked(int, long, pal::RECT*, pal::POINT*, int) override {}
    void BuildRows();
    void FitColumns();

protected:
    void OnSize(pal::UINT type, int cx, int cy) override;

private:
    pal::CWnd* m_pParent;
    pal::CPen m_gridPen;
};
