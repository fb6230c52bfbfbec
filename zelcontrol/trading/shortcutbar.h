/*
 * Splits the control into state and drawing: the bar and its panes hold items, rectangles and
 * mouse state, and a replaceable paint manager turns these into pixels. The bar owns its items and
 * one paint manager, and a pane owns its own item records. The links back from an item to its bar
 * or pane, and the links to client windows, are raw pointers that keep nothing alive. The paint
 * manager stores no bar or item; it gets them as arguments and can read the hot, pressed and
 * selected items and the rectangles through the bar's getters. Two small context wrappers undo
 * their selections when their scope ends, so their lifetime has to lie inside that of the target
 * context.
 */
#pragma once

// The shortcut bar: a vertical navigation control with a client area on top (the window of the
// selected item), a gripper that trades client space for buttons, a stack of full-width item
// buttons and a strip of small buttons at the bottom for the items that do not fit. Panes are
// captioned host windows an item can show in the client area. A paint manager draws it all;
// the dialog theme uses the system face colours with orange highlights.

#include <memory>
#include <string>
#include <vector>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "qb/export.h"

inline constexpr pal::UINT WM_SHORTCUTBAR_NOTIFY = 0x27E7;
// These codes travel as the WPARAM of WM_SHORTCUTBAR_NOTIFY. Their numeric order is not an order
// of events, since the right-button code lies between the two selection codes.
inline constexpr pal::WPARAM SCBN_SELCHANGING = 1;
inline constexpr pal::WPARAM SCBN_RBUTTONDOWN = 2;
inline constexpr pal::WPARAM SCBN_SELCHANGED = 3;
inline constexpr pal::UINT ID_SHORTCUTBAR_SHOWMORE = 0x21CB;
inline constexpr pal::UINT ID_SHORTCUTBAR_SHOWFEWER = 0x21CC;
inline constexpr const char* kShortCutBarClass = "ZelShortCutBar";

class CZelShortCutBar;
class CZelShortCutBarPane;

class QB_EXPORT CZelShortCutBarItem {
public:
    CZelShortCutBarItem(CZelShortCutBar* bar, int id, const char* caption, pal::CWnd* client);
    void SetCaption(const char* caption);

    std::string m_strCaption;
    std::string m_strToolTip;
    int m_nID = -1;
    pal::RECT m_rcItem{0, 0, 0, 0};
    int m_bVisible = 1;
    int m_bLarge = 0;
    int m_bHidden = 0;
    // Destroying the item does not destroy this window, so its owner must keep it alive while the
    // item refers to it.
    pal::CWnd* m_pClient = nullptr;
    int m_bExpandButton = 0;
    int m_bSelected = 0;
    CZelShortCutBar* m_pShortcutBar = nullptr;
    int m_nIconIndex = -1;
};

class QB_EXPORT CZelShortCutBarPaneItem {
public:
    std::string m_strCaption;
    pal::RECT m_rcCaption{0, 0, 0, 0};
    pal::RECT m_rcClient{0, 0, 0, 0};
    pal::CWnd* m_pWndClient = nullptr;
    int m_nHeight = 20;
    int m_bShowCaption = 1;
    CZelShortCutBarPane* m_pPane = nullptr;
};

class QB_EXPORT CZelShortCutBarPaintManager {
public:
    CZelShortCutBarPaintManager();
    // Must stay virtual, because the bar deletes the theme through a pointer to this base class.
    virtual ~CZelShortCutBarPaintManager();

    // A call made from the base constructor reaches only the base version, as the derived part
    // does not exist yet. A theme with colours of its own has to load them once its own
    // construction is under way.
    virtual void RefreshMetrics();
    virtual void DrawItem(pal::CDC* dc, CZelShortCutBarItem* item);
    virtual void FillShortcutBar(pal::CDC* dc, CZelShortCutBar* bar) = 0;
    virtual void DrawFrame(pal::CDC* dc, CZelShortCutBar* bar) = 0;
    virtual void FillItem(pal::CDC* dc, CZelShortCutBarItem* item) = 0;
    virtual int DrawGripper(pal::CDC* dc, CZelShortCutBar* bar, pal::BOOL draw) = 0;
    virtual int DrawPaneCaption(pal::CDC* dc, CZelShortCutBarPane* pane, pal::BOOL draw);
    virtual int DrawPaneItemCaption(pal::CDC* dc, CZelShortCutBarPaneItem* item, pal::BOOL draw);

    pal::CFont m_fntCaption, m_fntPaneCaption, m_fntText;
    pal::COLORREF m_clrText = 0, m_clrTextSelected = 0, m_clrTextHot = 0, m_clrPaneCaptionText = 0;
    int m_nIconSize = 16;
    int m_bBoldCaption = 1;
    int m_bBoldItem = 0;
    int m_nPaneItemCaptionHeight = 0;
    pal::COLORREF m_clrFace = 0;  // the face colour the base drawing uses
};

namespace ZelShortcutBarPaintThemes {

class QB_EXPORT CZelShortCutBarDialogTheme : public CZelShortCutBarPaintManager {
public:
    CZelShortCutBarDialogTheme();
    void RefreshMetrics() override;
    void FillShortcutBar(pal::CDC* dc, CZelShortCutBar* bar) override;
    void DrawFrame(pal::CDC* dc, CZelShortCutBar* bar) override;
    void FillItem(pal::CDC* dc, CZelShortCutBarItem* item) override;
    int DrawGripper(pal::CDC* dc, CZelShortCutBar* bar, pal::BOOL draw) override;

    // These start at 0, which is black as a COLORREF, until real colours are loaded.
    pal::COLORREF m_clrSelectedTop = 0;
    pal::COLORREF m_clrHotTop = 0, m_clrHotBottom = 0;
    pal::COLORREF m_clrPressedTop = 0, m_clrPressedBottom = 0;
    pal::COLORREF m_clrNormalTop = 0;
    pal::COLORREF m_clrBorder = 0;
};

}  // namespace ZelShortcutBarPaintThemes

class QB_EXPORT CZelShortCutBar : public pal::CWnd {
public:
    CZelShortCutBar();
    ~CZelShortCutBar() override;

    CZelShortCutBarItem* AddItem(int id, const char* caption, pal::CWnd* client);
    void SetExpandedLinesCount(int lines);
    void SelectItem(CZelShortCutBarItem* item);
    CZelShortCutBarItem* GetItem(int index) const;
    // Counts the whole vector, so items with m_bVisible at 0 are included.
    int GetItemCount() const { return static_cast<int>(m_arrItems.size()); }
    int GetVisibleItemCount() const;
    int GetExpandedLinesCount() const { return m_nExpandedLines; }
    // This and the next two getters return null when there is no such item, as on a new bar.
    CZelShortCutBarItem* GetSelectedItem() const { return m_pSelected; }
    CZelShortCutBarItem* GetHotItem() const { return m_pHot; }
    CZelShortCutBarItem* GetPressedItem() const { return m_pPressed; }
    // Returns a reference to the live member, so a caller that needs the old rectangle after a new
    // layout must copy it first.
    const pal::RECT& GetClientPaneRect() const { return m_rcClient; }
    const pal::RECT& GetGripperRect() const { return m_rcGripper; }
    pal::CWnd* GetClientWindow() const { return m_pClientWnd; }
    CZelShortCutBarPaintManager* GetPaintManager() const { return m_pPaintManager.get(); }
    bool IsDragging() const { return m_bTracking; }

    void Reposition();

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    static constexpr int kLineHeight = 20;
    static constexpr int kStripWidth = 22;
    static constexpr int kMinClientHeight = 150;

protected:
    void PreSubclassWindow() override;
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnNcPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnRButtonDown(pal::UINT flags, pal::CPoint point) override;
    // Capture can pass to another window without a button-up, so a drag or press can end here and
    // never reach OnLButtonUp.
    void OnCaptureChanged(pal::CWnd* wnd) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    // The result can only name an item, so a point on the gripper has to be tested separately
    // against m_rcGripper.
    CZelShortCutBarItem* HitTest(pal::POINT p) const;
    void UpdateHot(pal::POINT p);
    pal::LRESULT Notify(pal::WPARAM code, pal::LPARAM lParam);

    std::unique_ptr<CZelShortCutBarPaintManager> m_pPaintManager;
    int m_nExpandedLines = 0;
    int m_nDesiredExpandedHeight = 0;
    // Starts at 150 but can differ for one bar, so layout code that reads the constant instead
    // would miss a changed value.
    int m_nMinClientHeight = kMinClientHeight;
    // Holding items by unique_ptr keeps their addresses fixed when the vector grows, which the raw
    // item pointers below rely on.
    std::vector<std::unique_ptr<CZelShortCutBarItem>> m_arrItems;
    pal::RECT m_rcClient{0, 0, 0, 0};
    pal::RECT m_rcGripper{0, 0, 0, 0};
    pal::CWnd* m_pClientWnd = nullptr;
    pal::HCURSOR m_hSizeCursor = nullptr;
    pal::HCURSOR m_hHandCursor = nullptr;
    bool m_bTracking = false;
    // These three point into m_arrItems and are not cleared by themselves; code that removes an
    // item must first reset those that refer to it.
    CZelShortCutBarItem* m_pHot = nullptr;
    CZelShortCutBarItem* m_pSelected = nullptr;
    CZelShortCutBarItem* m_pPressed = nullptr;
};

class QB_EXPORT CZelShortCutBarPane : public pal::CWnd {
public:
    CZelShortCutBarPane();
    ~CZelShortCutBarPane() override;

    using pal::CWnd::Create;
    // Without the using-declaration above, this overload would hide the Create functions of the
    // base class.
    pal::BOOL Create(CZelShortCutBar* bar, const char* caption);
    void AddItem(const char* caption, pal::CWnd* child);
    // Callers should ask this method and not read m_nMinimumHeight, because a derived pane may
    // compute its height.
    virtual int GetMinimumHeight() { return m_nMinimumHeight; }
    const std::string& GetCaption() const { return m_strCaption; }
    CZelShortCutBarPaneItem* GetItem(int index) const;
    CZelShortCutBar* GetBar() const { return m_pShortcutBar; }

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    // Four distances in the order left, top, right, bottom, not a rectangle: 0, 5, 0, 5 leaves the
    // width alone and takes 10 pixels from the height, so 200 becomes 190.
    pal::RECT m_rcMargins{0, 5, 0, 5};
    int m_bShowCaption = 1;
    int m_nMinimumHeight = 0;

protected:
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    // TRUE reports the background as already erased, so OnPaint has to cover the whole client area
    // or old pixels remain.
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }

private:
    void Layout();

    CZelShortCutBar* m_pShortcutBar = nullptr;
    std::string m_strCaption;
    std::vector<std::unique_ptr<CZelShortCutBarPaneItem>> m_arrItems;
};

// Double buffer: drawing goes to a memory bitmap of rect.right x rect.bottom pixels, copied to
// the target when the object ends.
class QB_EXPORT CZelBufferDC : public pal::CDC {
public:
    CZelBufferDC(pal::HDC target, const pal::RECT& rect);
    ~CZelBufferDC() override;
    // A copy would hold the same target and old bitmap, and both destructors would then act on
    // them.
    CZelBufferDC(const CZelBufferDC&) = delete;
    CZelBufferDC& operator=(const CZelBufferDC&) = delete;

private:
    pal::CDC* m_pTarget = nullptr;
    pal::CBitmap m_bitmap;
    pal::RECT m_rect;
    // Has to be selected back before m_bitmap is destroyed, since GDI does not delete a bitmap
    // that is still selected in a context.
    pal::CBitmap* m_pOldBitmap = nullptr;
};

// Selects fonts into a context and puts the first replaced font back at the end.
class QB_EXPORT CZelFontDC {
public:
    explicit CZelFontDC(pal::CDC* dc) : m_pDC(dc) {}
    ~CZelFontDC();
    CZelFontDC(const CZelFontDC&) = delete;
    CZelFontDC& operator=(const CZelFontDC&) = delete;
    // If the context starts with font F and A and then B are set, F is the one to restore, so
    // m_pOldFont must not be overwritten by the second call.
    void SetFont(pal::CFont* font);

private:
    pal::CDC* m_pDC = nullptr;
    pal::CFont* m_pOldFont = nullptr;
    int m_nSavedDC = -1;
};
