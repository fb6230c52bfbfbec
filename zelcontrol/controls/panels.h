/*
 * Declares two static-based panels and a load display, each paired with an abstract interface that
 * callers hold in place of the class. MainInterface hands out the interface part of an object, and
 * the create functions return that same interface type. The group box and comment panel keep their
 * look in plain fields that setters change and painting reads. The group box can also be drawn by
 * a derived windowless form, through Paint and the RedrawWindowless hook. The load display
 * measures nothing itself and shows the figures given to it.
 */
#pragma once

// The group box (type 512), the comment panel (type 530) and the system-monitor panel (type 540).

#include <memory>
#include <string>

#include "pal/controls.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "tooltip.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

class IGroupBoxEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    // Gives the colour now in use, which may be the theme's rather than the last one set, since a
    // repaint after a theme change replaces it unless custom colours are kept.
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    // 3 centres the title and 6 puts it at the right; other values leave it at the left.
    virtual void SetTitleAlign(int placement) = 0;
    virtual int GetTitleAlign() = 0;
    virtual void SetKeepCustomColors(pal::BOOL keep) = 0;
    // Does not repaint. The frame colour follows at the next paint, but the back and text colours
    // wait until a theme change reloads them.
    virtual void SetColorSet(int colorset) = 0;

protected:
    // Protected and not virtual, so code holding only the interface cannot delete the object
    // through it.
    ~IGroupBoxEx() = default;
};

class ICommentCtrl {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetBorderColor(PimColor color) = 0;
    virtual PimColor GetBorderColor() = 0;
    virtual void SetBorderStyle(int style) = 0;
    virtual int GetBorderStyle() = 0;
    virtual void SetTextAlign(int placement) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetIndent(int indent) = 0;
    virtual int GetIndent() = 0;
    // 0 removes the close mark and any other value shows it.
    virtual void SetMarkMode(int mode) = 0;
    virtual int GetMarkMode() = 0;

protected:
    ~ICommentCtrl() = default;
};

// Event codes of the comment panel.
inline constexpr int CE_COMMENT_CLICKED = 0x72;
// Sent for a click on the mark. Answer nonzero to keep the panel visible; with 0 it hides itself.
inline constexpr int CE_COMMENT_CLOSE = 0x73;

}  // namespace zelcontrol

class QB_EXPORT CGroupBoxEx : public pal::CStatic,
                              public zelcontrol::IZelUnknownImpl<CGroupBoxEx>,
                              public zelcontrol::IGroupBoxEx {
public:
    CGroupBoxEx();
    ~CGroupBoxEx() override;
    // The cast matters: with several bases the interface part can lie at another address than the
    // object, and a void pointer loses the type needed to adjust it later.
    void* MainInterface() { return static_cast<zelcontrol::IGroupBoxEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CGroupBoxEx)

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetTitleAlign(int placement) override;
    int GetTitleAlign() override { return m_nTitleAlign; }
    // Takes effect at the next paint, as no redraw is asked for here.
    void SetKeepCustomColors(pal::BOOL keep) override { m_bKeepCustomColors = keep; }
    void SetColorSet(int colorset) override { m_nColorSet = colorset; }

    // Called when a look setter runs and there is no window to repaint, or m_bWindowless is set. A
    // windowless form overrides it to refresh its host.
    virtual void RedrawWindowless() {}
    // Draws into the given rectangle of any device context, so it also works without a window; the
    // box then counts as enabled and has no caption or font of its own.
    void Paint(pal::CDC* dc, pal::RECT rc);
    pal::BOOL m_bWindowless = pal::FALSE;

protected:
    void OnPaint() override;
    // Loads the theme's back and text colours when the theme changed since they were last loaded
    // and custom colours are not kept. A painter that stands in for the box's own paint (the
    // windowless form) passes `first` on its first drawing: the colours as they stand are then
    // taken as the current theme's, so that colours set before it are kept.
    void ReloadThemeColors(bool first = false);

private:
    void ApplyLook();

    PimColor m_crBack;
    PimColor m_crText;
    int m_nTitleAlign = 0;
    // Theme for which the colours were last loaded. Starting at 2 means that under theme 2 the
    // first paint keeps the colours as they are, while under theme 3, say, it reloads them unless
    // custom colours are kept.
    int m_nTheme = 2;
    pal::BOOL m_bKeepCustomColors = pal::FALSE;
    int m_nColorSet = 0;
};

class QB_EXPORT CCommentCtrl : public CTrackCtrl<pal::CStatic>,
                               public zelcontrol::IZelUnknownImpl<CCommentCtrl>,
                               public zelcontrol::ICommentCtrl {
public:
    CCommentCtrl();
    ~CCommentCtrl() override;
    void* MainInterface() { return static_cast<zelcontrol::ICommentCtrl*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CCommentCtrl)

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetBorderColor(PimColor color) override;
    PimColor GetBorderColor() override { return m_crBorder; }
    void SetBorderStyle(int style) override;
    int GetBorderStyle() override { return m_nBorderStyle; }
    void SetTextAlign(int placement) override;
    int GetTextAlign() override { return m_nTextAlign; }
    void SetIndent(int indent) override;
    int GetIndent() override { return m_nIndent; }
    void SetMarkMode(int mode) override;
    int GetMarkMode() override { return m_nMarkMode; }

    void OnMouseEnter(int x, int y) override;
    void OnMouseLeave() override;
    // Virtual so that a derived class can route events elsewhere. The result counts: for the close
    // event, 0 hides the panel.
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    // In client coordinates, as of the last paint; empty before the first one and after mark mode
    // 0.
    const pal::RECT& MarkRect() const { return m_rcMark; }
    pal::BOOL IsMarkHot() const { return m_bMarkHot; }
    // Besides drawing, this sets the mark's rectangle for hit testing. It measures the client area
    // itself, so it needs a live window.
    void Paint(pal::CDC* dc);

    void PreSubclassWindow() override;
    // Catches the panel's own STN_CLICKED and turns it into a control event; other notices go on
    // to the base class.
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnPaint() override;

private:
    void Redraw();
    void OnClicked();

    PimColor m_crBack;
    PimColor m_crText;
    PimColor m_crBorder;
    int m_nBorderStyle = 1;
    int m_nTextAlign = 1;
    int m_nIndent = 2;
    int m_nMarkMode = 1;
    pal::RECT m_rcMark{};
    // Set by mouse moves and cleared on leave. A click reads it instead of testing the position
    // again, so it must be current before the click arrives.
    pal::BOOL m_bMarkHot = pal::FALSE;
};

QB_EXPORT_C zelcontrol::IGroupBoxEx* zelCreateGroupBox();
QB_EXPORT_C zelcontrol::ICommentCtrl* zelCreateCommentCtrl();

namespace pal {
class Timer;
}

namespace zelcontrol {

class IGraphSysMon {
public:
    // The interface adds no setters of its own; the figures are set through the CGraphSysMon
    // class.
    ZELCONTROL_INTERFACE_HEAD;

protected:
    ~IGraphSysMon() = default;
};

// The event code of a double click on the system-monitor panel.
inline constexpr int CE_SYSMON_DBLCLK = 0x92;

}  // namespace zelcontrol

// The system-monitor panel (type 540): a title strip, a lamp and bars for processor, memory and
// sessions; values are set from outside.
class QB_EXPORT CGraphSysMon : public pal::CWnd,
                               public zelcontrol::IZelUnknownImpl<CGraphSysMon>,
                               public zelcontrol::IGraphSysMon {
public:
    CGraphSysMon();
    // Must be defined where pal::Timer is a complete type, because destroying m_timer deletes the
    // timer; here the type is only forward declared.
    ~CGraphSysMon() override;
    void* MainInterface() { return static_cast<zelcontrol::IGraphSysMon*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CGraphSysMon)

    void SetLogEvtGrp(int flag);
    int GetLogEvtGrp() const { return m_bLogEvtGrp; }
    // Comparing with 0 keeps a flag such as 256 from being cut to 0 in the BYTE field, and the
    // getter returns just 0 or 1. Nothing is repainted here.
    void SetAgentOn(int flag) { m_bAgentOn = flag != 0; }
    int GetAgentOn() const { return m_bAgentOn; }
    void SetCpuSys(int value);
    void SetCpuUsr(int value);
    void SetCpuLow(int value);
    int GetCpuSys() const { return m_nCpuSys; }
    int GetCpuUsr() const { return m_nCpuUsr; }
    int GetCpuLow() const { return m_nCpuLow; }
    void SetMemoryFreeRate(int value);
    int GetMemoryFreeRate() const { return m_nMemoryFreeRate; }
    void SetSessionConnCount(int value);
    void SetMaxSession(int value);
    int GetSessionConnCount() const { return m_nSessionConnCount; }
    int GetMaxSession() const { return m_nMaxSession; }
    void SetUserPaint(int flag) { m_bUserPaint = flag != 0; }
    int GetUserPaint() const { return m_bUserPaint; }
    void SetText(const char* text);
    // A null pointer counts as empty text, since a std::string must not be assigned from null.
    void SetTooltipText(const char* text) { m_strTooltip = text ? text : ""; }

    const pal::RECT& CpuRect() const { return m_rcCpu; }
    const pal::RECT& MemoryRect() const { return m_rcMemory; }
    const pal::RECT& SessionRect() const { return m_rcSession; }
    const pal::RECT& GraphRect() const { return m_rcGraph; }
    const pal::RECT& LampRect() const { return m_rcLamp; }
    bool FlashRunning() const;
    int PaintCount() const { return m_nPaints; }

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Draw(pal::CDC* dc);
    void InvalidateArea(const pal::RECT& rc);
    void DrawBar(pal::CDC* dc, const pal::RECT& bar, const int* values, const pal::COLORREF* colors,
                 int parts);

    pal::HFONT m_hFont = nullptr;
    std::unique_ptr<pal::Timer> m_timer;
    pal::BYTE m_bUserPaint = 0;
    pal::BYTE m_bAgentOn = 0;
    pal::BYTE m_bLogEvtGrp = 0;
    std::string m_strText;
    int m_nCpuSys = 0, m_nCpuUsr = 0, m_nCpuLow = 0;
    int m_nMemoryFreeRate = 0;
    int m_nSessionConnCount = 0, m_nMaxSession = 0;
    std::string m_strTooltip;
    pal::RECT m_rcClient{}, m_rcTitle{}, m_rcLamp{}, m_rcGraph{}, m_rcCpu{}, m_rcMemory{}, m_rcSession{};
    int m_nPaints = 0;

public:
    // The line of text and the tooltip text as set.
    const std::string& GetText() const { return m_strText; }
    // Returns a reference to the field, so it shows later changes and must not outlive the panel.
    const std::string& GetTooltipText() const { return m_strTooltip; }
};

QB_EXPORT_C zelcontrol::IGraphSysMon* zelCreateGraphSysMon();
