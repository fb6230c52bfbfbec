#pragma once

// The candle scroll bar: a scroll bar control whose track can show a price candle (open, high,
// low and current price on a scale from a bottom to a top price), with the thumb framed over it.
// It is a container window with an embedded owner-drawn bar; scrolling changes the bar's position
// and tells the parent with event 110.

#include "ownerscroll.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

class CCandleScroll;

namespace zelcontrol {

class ICandleScroll {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetVertical(int vertical) = 0;
    virtual int GetVertical() = 0;
    virtual void SetRangeMax(int value) = 0;
    virtual int GetRangeMax() = 0;
    virtual void SetRangeMin(int value) = 0;
    virtual int GetRangeMin() = 0;
    virtual void SetPageSize(int value) = 0;
    virtual int GetPageSize() = 0;
    virtual void SetPos(int pos) = 0;
    virtual int GetPos() = 0;
    virtual void SetCandleVisible(int visible) = 0;
    virtual int GetCandleVisible() = 0;
    virtual void SetPriceScale(double base, double top, double bottom) = 0;
    virtual void SetCandle(double open, double high, double low, double current) = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetShowBorder(int show) = 0;
    virtual void SetContextMenu(int on) = 0;
    virtual void SetOptionFlag(int flag) = 0;
    virtual void ForwardMouseWheel(pal::WPARAM wParam, pal::LPARAM lParam) = 0;

protected:
    ~ICandleScroll() = default;
};

}  // namespace zelcontrol

// The bar the candle control embeds: the base's behaviour with the candle control's drawing.
class QB_EXPORT CXeScrollBar : public CXeScrollBarBase {
public:
    void SetOwner(CCandleScroll* owner);
    void DrawScrollBar(pal::CDC* dc) override;
    bool HasShortcutMenu() const override;

private:
    void DrawArrow(pal::CDC* dc, int part, pal::CRect r, bool active, int state, pal::COLORREF face,
                   pal::COLORREF line, pal::COLORREF button);
    CCandleScroll* m_pCandle = nullptr;
    bool m_bFirstPaint = true;  // the background is filled once
};

class QB_EXPORT CCandleScroll : public pal::CWnd,
                                public zelcontrol::IZelUnknownImpl<CCandleScroll>,
                                public zelcontrol::ICandleScroll {
public:
    CCandleScroll();
    ~CCandleScroll() override;
    void* MainInterface() { return static_cast<zelcontrol::ICandleScroll*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CCandleScroll)

    void SetVertical(int vertical) override;
    int GetVertical() override { return m_bVertical; }
    void SetRangeMax(int value) override;
    int GetRangeMax() override { return m_nMax; }
    void SetRangeMin(int value) override;
    int GetRangeMin() override { return m_nMin; }
    void SetPageSize(int value) override;
    int GetPageSize() override { return m_nPage; }
    void SetPos(int pos) override;
    int GetPos() override;
    void SetCandleVisible(int visible) override;
    int GetCandleVisible() override { return m_bCandle; }
    void SetPriceScale(double base, double top, double bottom) override;
    void SetCandle(double open, double high, double low, double current) override;
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crFore; }
    void SetShowBorder(int show) override;
    void SetContextMenu(int on) override { m_bContextMenu = on; }
    void SetOptionFlag(int flag) override;
    void ForwardMouseWheel(pal::WPARAM wParam, pal::LPARAM lParam) override;
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    CXeScrollBar& Bar() { return m_bar; }
    // The candle's colour: red (0x0000FF) for a rise, blue (0xFF0000) for a fall.
    pal::COLORREF CandleColor() const;
    // Draws the candle in the track rectangle (nothing without a scale).
    void DrawCandle(pal::CDC* dc, const pal::CRect& track) const;
    // The height in pixels above the track's bottom of a price for a track `height` pixels high.
    int PriceOffset(double price, int height) const;

private:
    friend class CXeScrollBar;
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void ApplyScrollInfo();
    void Redraw();

    CXeScrollBar m_bar;
    int m_bVertical = 1;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nPage = 10;
    int m_bOption = 1;
    PimColor m_crBack;
    PimColor m_crButton;
    PimColor m_crFore;  // a plain RGB value by default
    int m_bBorder = 1;
    int m_bContextMenu = 1;
    int m_bCandle = 1;
    double m_dBase = 0, m_dTop = 0, m_dBottom = 0;
    double m_dOpen = 0, m_dHigh = 0, m_dLow = 0, m_dCurrent = 0;
};
