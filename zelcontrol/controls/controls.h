#pragma once

// Controls of the basic set built on the object model: the label and the link label, and the
// splitter bar. Each derives, in order, from its window class, IZelUnknownImpl of itself and its
// own interface.

#include <functional>
#include <string>

#include "pal/controls.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "zelcontrol/labelex.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

class ILinkLabelEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual std::string* GetText(std::string* text) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string* GetUrl(std::string* url) = 0;
    virtual void SetUrl(const std::string& url) = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetLinkColor(PimColor color) = 0;
    virtual PimColor GetLinkColor() = 0;
    virtual void SetHoverColor(PimColor color) = 0;
    virtual PimColor GetHoverColor() = 0;
    virtual void SetVisitedColor(PimColor color) = 0;
    virtual PimColor GetVisitedColor() = 0;
    virtual void SetUnderline(pal::BOOL underline) = 0;
    virtual pal::BOOL GetUnderline() = 0;
    virtual void SetVisited(pal::BOOL visited) = 0;
    virtual pal::BOOL GetVisited() = 0;
    virtual void SetTextAlign(int align) = 0;
    virtual int GetTextAlign() = 0;

protected:
    ~ILinkLabelEx() = default;
};

class ISplitterEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetDirection(int direction) = 0;
    virtual int GetDirection() = 0;
    virtual void SetPane(pal::HWND parent, pal::HWND pane_a, pal::HWND pane_b) = 0;
    virtual void SetMinMaxValue(int minimum, int maximum) = 0;
    virtual void SetValue(int percent) = 0;
    virtual int GetValue() = 0;

protected:
    ~ISplitterEx() = default;
};

// Opens a link in the desktop's browser: http and https only; anything else is refused (and
// logged). Tests replace the opener; it answers whether the link was opened.
using LinkOpener = std::function<bool(const std::string& url)>;
QB_EXPORT LinkOpener SetLinkOpener(LinkOpener opener);
QB_EXPORT bool OpenLink(const std::string& url);

}  // namespace zelcontrol

// The skinned label (type 501).
class QB_EXPORT CLabelEx : public pal::CStatic,
                           public zelcontrol::IZelUnknownImpl<CLabelEx>,
                           public zelcontrol::ILabelEx {
public:
    CLabelEx();
    ~CLabelEx() override;
    void* MainInterface() { return static_cast<zelcontrol::ILabelEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CLabelEx)

    void SetBackColor(PimColor color) override {
        m_crBack = color;
        RefreshLook();
    }
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override {
        m_crText = color;
        RefreshLook();
    }
    PimColor GetForeColor() override { return m_crText; }
    void SetBorderColorLeft(PimColor color) override {
        m_crBorder[0] = color;
        RefreshLook();
    }
    PimColor GetBorderColorLeft() override { return m_crBorder[0]; }
    void SetBorderColorTop(PimColor color) override {
        m_crBorder[1] = color;
        RefreshLook();
    }
    PimColor GetBorderColorTop() override { return m_crBorder[1]; }
    void SetBorderColorRight(PimColor color) override {
        m_crBorder[2] = color;
        RefreshLook();
    }
    PimColor GetBorderColorRight() override { return m_crBorder[2]; }
    void SetBorderColorBottom(PimColor color) override {
        m_crBorder[3] = color;
        RefreshLook();
    }
    PimColor GetBorderColorBottom() override { return m_crBorder[3]; }
    void SetBorderStyle(int style) override {
        m_nBorderStyle = style;
        RefreshLook();
    }
    int GetBorderStyle() override { return m_nBorderStyle; }
    void SetTextAlignment(int placement) override {
        m_nPlacement = placement;
        RefreshLook();
    }
    int GetTextAlign() override { return m_nPlacement; }
    void SetIndent(int indent) override {
        m_nIndent = indent;
        RefreshLook();
    }
    int GetIndent() override { return m_nIndent; }
    void SetText(const char* text) override;
    const char* GetText() override;
    void SetTooltip(const char* text, int flag) override;
    void GetTooltip(std::string* text) override;
    void SetBorderColor(PimColor color) override;
    void SetCopyMenu(pal::BOOL on) override { m_bCopyMenu = on; }
    pal::BOOL GetCopyMenu() override { return m_bCopyMenu; }
    void SetKeepCustomColors(pal::BOOL keep) override { m_bKeepColors = keep; }
    void SetColorSet(int colorset) override { m_nColorSet = colorset; }

    void SetOwnerDraw(pal::BOOL on) {
        m_bOwnerDraw = on;
        RefreshLook();
    }
    pal::BOOL GetOwnerDraw() const { return m_bOwnerDraw; }
    void SetWindowless(pal::BOOL on) { m_bWindowless = on; }
    pal::BOOL GetWindowless() const { return m_bWindowless; }

    // Paints the label into `rc` of `dc` (the window's picture, or a windowless form's).
    void Paint(pal::CDC* dc, pal::RECT rc);
    // Hooks of the script form: non-zero when it painted the label itself; a windowless redraw.
    virtual pal::LRESULT OnOwnerDraw(pal::WPARAM wParam, pal::HDC hdc);
    virtual void RedrawWindowless() {}
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    void PreSubclassWindow() override;

    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;

protected:
    void OnRButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnDestroy() override;
    // Loads the theme's colours when the theme changed since they were last loaded and custom
    // colours are not kept. A painter that stands in for the label's own paint (the windowless
    // form) passes `first` on its first drawing: the colours as they stand are then taken as the
    // current theme's, so that colours set before it are kept.
    void ReloadThemeColors(bool first = false);
    void RefreshLook();
    // Shows the copy menu at a client point; 100 copies the text. Returns the command chosen.
    virtual int TrackCopyMenu(pal::CPoint client_point);
    // Puts the text on the clipboard as CF_TEXT, the clipboard opened with `owner` (the label's
    // own window when 0; a windowless label names its container's).
    void CopyTextToClipboard(pal::HWND owner = 0);

    PimColor m_crBack;
    PimColor m_crText;
    PimColor m_crBorder[4];
    int m_nBorderStyle = 1;
    int m_nPlacement = 1;
    int m_nIndent = 2;
    std::string m_strText;
    std::string m_strTooltip;
    pal::BOOL m_bOwnerDraw = pal::FALSE;
    pal::BOOL m_bWindowless = pal::FALSE;
    pal::BOOL m_bCopyMenu = pal::FALSE;
    int m_nLastTheme = 2;
    pal::BOOL m_bKeepColors = pal::FALSE;
    int m_nColorSet = 0;
};

// The link label (type 529).
class QB_EXPORT CLinkLabelEx : public pal::CStatic,
                               public zelcontrol::IZelUnknownImpl<CLinkLabelEx>,
                               public zelcontrol::ILinkLabelEx {
public:
    CLinkLabelEx();
    ~CLinkLabelEx() override;
    void* MainInterface() { return static_cast<zelcontrol::ILinkLabelEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CLinkLabelEx)

    std::string* GetText(std::string* text) override;
    void SetText(const std::string& text) override;
    std::string* GetUrl(std::string* url) override;
    void SetUrl(const std::string& url) override { m_strUrl = url; }
    void SetBackColor(PimColor color) override { m_crBack = color; }
    PimColor GetBackColor() override { return m_crBack; }
    void SetLinkColor(PimColor color) override { m_crLink = color; }
    PimColor GetLinkColor() override { return m_crLink; }
    void SetHoverColor(PimColor color) override { m_crHover = color; }
    PimColor GetHoverColor() override { return m_crHover; }
    void SetVisitedColor(PimColor color) override { m_crVisited = color; }
    PimColor GetVisitedColor() override { return m_crVisited; }
    void SetUnderline(pal::BOOL underline) override;
    pal::BOOL GetUnderline() override { return m_bUnderline; }
    void SetVisited(pal::BOOL visited) override { m_bVisited = visited; }
    pal::BOOL GetVisited() override { return m_bVisited; }
    void SetTextAlign(int align) override;
    int GetTextAlign() override { return m_nAlign; }

    virtual void CreateLinkFont(pal::CFont* font, pal::BYTE underline);
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void PreSubclassWindow() override;
    pal::BOOL IsOverText() const { return m_bOverText; }
    // Whether the cursor lies over the text (the hot area).
    bool CursorOverText() const;
    pal::CFont& LinkFont() { return m_font; }

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnTimer(pal::UINT_PTR id) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    void OnClicked();
    void ApplyLinkFont();

    pal::HCURSOR m_hHand = nullptr;
    pal::CFont m_font;
    std::string m_strText;
    std::string m_strUrl;
    PimColor m_crBack;
    PimColor m_crLink;
    PimColor m_crVisited;
    PimColor m_crHover;
    pal::BOOL m_bUnderline = pal::TRUE;
    pal::BOOL m_bVisited = pal::FALSE;
    int m_nAlign = 0;
    pal::BOOL m_bOverText = pal::FALSE;
    pal::BOOL m_bFontGuard = pal::TRUE;
};

// The splitter bar (type 528).
class QB_EXPORT CSplitterEx : public pal::CWnd,
                              public zelcontrol::IZelUnknownImpl<CSplitterEx>,
                              public zelcontrol::ISplitterEx {
public:
    CSplitterEx();
    ~CSplitterEx() override;
    void* MainInterface() { return static_cast<zelcontrol::ISplitterEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CSplitterEx)

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetDirection(int direction) override;
    int GetDirection() override { return m_nDirection; }
    void SetPane(pal::HWND parent, pal::HWND pane_a, pal::HWND pane_b) override;
    void SetMinMaxValue(int minimum, int maximum) override;
    void SetValue(int percent) override;
    int GetValue() override;

    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    virtual void MovePanes(int distance);

    pal::HCURSOR GetCursor() const { return m_hCursor; }
    // Whether the process's drag bar is shown now, and where (screen coordinates).
    static bool IsDragBarVisible();
    static pal::RECT DragBarRect();

protected:
    void OnPaint() override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnCaptureChanged(pal::CWnd* wnd) override;
    void OnDestroy() override;

private:
    bool IsReady() const;
    void AbandonDrag();
    pal::RECT RectInParent(pal::HWND hwnd) const;
    int Lead(const pal::RECT& rc) const { return m_nDirection == 1 ? rc.left : rc.top; }
    int Trail(const pal::RECT& rc) const { return m_nDirection == 1 ? rc.right : rc.bottom; }
    int Size(const pal::RECT& rc) const { return Trail(rc) - Lead(rc); }
    int Offset(int percent, int total) const;
    int ParentCoord(pal::CPoint client_point) const;
    bool TooLow(int q) const;
    bool TooHigh(int q) const;
    void ShowDragBar();
    static void HideDragBar();

    PimColor m_crBack;
    pal::HWND m_hParent = 0;
    pal::HWND m_hPaneA = 0;
    pal::HWND m_hPaneB = 0;
    pal::BYTE m_bDragging = 0;
    int m_nCenter = 0;
    int m_nGrabOffset = 0;
    int m_nDragCenter = 0;
    int m_nMin = 0;
    int m_nMax = 100;
    pal::HCURSOR m_hCursor = nullptr;
    int m_nDirection = 0;
};
