#pragma once

// CCPUView: the load bar window behind mng_GetICPUStateView.

#include <string>

#include "pal/controls/tooltip.h"
#include "vdsysmng/vdsysmng.h"

namespace vdsysmng {

class CCPUView final : public ICPUState {
public:
    // Samples `manager`, which must outlive the view.
    explicit CCPUView(IDeskManager* manager);
    ~CCPUView() override;

    void SetShowMemory(bool show) override;
    void SetInterval(pal::UINT interval_ms) override;

    // The tooltip's text (CP949), empty until the first sample.
    const std::string& TipText() const { return m_strTip; }

    static constexpr pal::UINT_PTR kTimerId = 1;
    static constexpr pal::UINT_PTR kToolId = 1;  // the tool of the tooltip: the client area
    static constexpr int kTipWidth = 400;        // the tip breaks its lines within this width
    static constexpr pal::COLORREF kBorder = pal::RGB(189, 186, 189);
    static constexpr pal::COLORREF kDot = pal::RGB(0, 130, 0);
    static constexpr pal::COLORREF kBar = pal::RGB(0, 255, 0);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnTimer(pal::UINT_PTR id) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;

private:
    void Sample();
    void Draw(pal::CDC& dc);
    void UpdateTip();

    IDeskManager* m_pManager;
    // The system's tooltip control, owned by this window; made with the window, inactive until
    // the first figures are in it.
    pal::CToolTipCtrl m_tooltip;
    bool m_bToolAdded = false;
    bool m_bShowMemory = false;
    pal::UINT m_nInterval = 2000;
    double m_dCpuLoad = 0;  // percent
    double m_dMemLoad = 0;  // percent
    double m_dTotalMB = 0;
    double m_dAvailMB = 0;
    std::string m_strTip;
};

}  // namespace vdsysmng
