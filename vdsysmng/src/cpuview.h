#pragma once

// CCPUView: the load bar window behind mng_GetICPUStateView.

#include <string>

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
    bool m_bShowMemory = false;
    pal::UINT m_nInterval = 2000;
    double m_dCpuLoad = 0;  // percent
    double m_dMemLoad = 0;  // percent
    double m_dTotalMB = 0;
    double m_dAvailMB = 0;
    std::string m_strTip;
};

}  // namespace vdsysmng
