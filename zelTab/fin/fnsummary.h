#pragma once

// The Fin. Summary tab (cell 3061): eleven financial items of a symbol with their last value,
// year-on-year and quarter-on-quarter changes in up to eight quarterly columns of the ratio
// grid's summary layout, from "jxiis.fin.summ.new". A standalone cell shows its code editor and
// the symbol header in the toolbar row.

#include <memory>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "finrecords.h"
#include "symbolinfo.h"
#include "xgrid.h"
#include "xradio.h"

namespace zelcontrol {
class IZelCodeEditor;
class IButtonEx;
class ILabelEx;
}  // namespace zelcontrol

class CFnSummaryWnd : public ICellCommon {
public:
    static constexpr pal::UINT kViewButtonId = 2005;
    static constexpr pal::UINT kPeriodSwitchId = 2007;
    static constexpr pal::UINT kGridId = 2020;
    static constexpr pal::UINT kUnitLabelId = 204;
    static constexpr int kReplySize = finsumm::kReplySize;
    static constexpr int kInputSize = finsumm::kInputSize;
    // Below this width the seventh and eighth period columns are hidden.
    static constexpr int kWideWidth = 1270;

    explicit CFnSummaryWnd(int mode = 0);
    ~CFnSummaryWnd() override;

    void ResetContent() override {}
    void RecalcLayout() override {}
    void SetCode(const char* code) override;
    void ApplyFonts() override;
    void ApplyColors() override;
    void OnCellNotify(void* data, int code) override;
    void SetRefresh(bool on) override { m_bStandalone = on; }

    // The heading of a period yyyymm: "1Q ".."4Q " and the year's last two digits, or the month
    // text itself for a month below 1.
    static std::string PeriodHeading(std::int32_t period);

    zelcontrol::IZelCodeEditor* GetCodeEditor() const { return m_pCodeEditor; }
    CXGrid* GetGrid() const { return m_pGrid.get(); }
    CXRadioButton* GetPeriodSwitch() const { return m_pPeriod.get(); }
    CSymbolInfoWnd* GetSymbolHeader() const { return m_pHeader.get(); }
    zelcontrol::IButtonEx* GetRefreshButton() const { return m_pRefresh; }
    zelcontrol::IButtonEx* GetExcelButton() const { return m_pExcel; }
    zelcontrol::IButtonEx* GetViewButton() const { return m_pView; }
    zelcontrol::ILabelEx* GetUnitLabel() const { return m_pUnit; }
    int GetRequestId() const { return m_nRequest; }
    bool IsStandalone() const { return m_bStandalone; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Layout(int cx, int cy);
    void ClearAndInquire();
    void OnReply(pal::LPARAM map_id);
    void ShowValue(int row, int column, double value, bool sign_color);
    void OnCodeEntered();

    int m_nMode = 0;
    int m_nRequest = 0;
    std::vector<char> m_reply;  // allocated on the first reply
    zelcontrol::IZelCodeEditor* m_pCodeEditor = nullptr;
    zelcontrol::IButtonEx* m_pView = nullptr;
    zelcontrol::IButtonEx* m_pExcel = nullptr;
    std::unique_ptr<CXGrid> m_pGrid;
    std::unique_ptr<CXRadioButton> m_pPeriod;
    zelcontrol::ILabelEx* m_pUnit = nullptr;
    zelcontrol::IButtonEx* m_pRefresh = nullptr;
    std::unique_ptr<CSymbolInfoWnd> m_pHeader;
    bool m_bStandalone = false;
};
