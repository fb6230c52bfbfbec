#pragma once

// The group button's shared pieces and its drop-down selection window: the item record, the
// tooltip holder, the item text painter, and the popup that lists items as a column of skinned
// buttons, reports the clicked one and closes without a choice when it loses activation.

#include <QPointer>

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "pal/controls/tooltip.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "tooltip.h"
#include "zeldrawing/colorset.h"

// One item of a group button.
struct QB_EXPORT CGrpBtnItem {
    int nId = -1;
    int nKind = 0;  // 0 item, 1 separator
    pal::BOOL bHasIcon = pal::FALSE;
    int nWidth = 0;
    int nIcon = -1;
    pal::BOOL bHot = pal::FALSE;
    pal::BOOL bPressed = pal::FALSE;
    pal::BOOL bCaptured = pal::FALSE;
    pal::BOOL bFocus = pal::FALSE;
    pal::BOOL bDisabled = pal::FALSE;
    std::string strText;
    std::string strTooltip;
    pal::BOOL bCheckable = pal::FALSE;
    pal::BOOL bChecked = pal::FALSE;
    pal::BOOL bHidden = pal::FALSE;  // left out of the drop-down window
};

// A tooltip window bound to one owner window, with a text of at most 255 characters.
class QB_EXPORT CGrpBtnToolTip {
public:
    CGrpBtnToolTip() = default;
    ~CGrpBtnToolTip() { Destroy(); }
    CGrpBtnToolTip(const CGrpBtnToolTip&) = delete;
    CGrpBtnToolTip& operator=(const CGrpBtnToolTip&) = delete;

    // Creates the tip window on first use and registers the owner as its tool; 0 on failure.
    int Create(pal::CWnd* owner, pal::HINSTANCE instance);
    void SetTextIfChanged(const char* text);
    void SetText(const char* text);
    void Destroy();
    const char* GetText() const { return m_szText; }
    pal::CToolTipCtrl* Window() { return m_tip.get(); }

private:
    std::unique_ptr<pal::CToolTipCtrl> m_tip;
    pal::CWnd* m_pOwner = nullptr;
    char m_szText[256] = {};
};

// The group button's item text: centred as a word-wrapped block, pressed one pixel down-right.
QB_EXPORT void GroupButtonDrawItemText(pal::CWnd* owner, pal::CDC* dc, pal::RECT rc, const std::string& text,
                                       pal::BOOL selected, pal::BOOL disabled, pal::CFont* font = nullptr);

class QB_EXPORT CGrpBtnSelectWnd : public CTrackCtrl<pal::CWnd> {
public:
    enum class Hit { kMove, kPress, kRelease, kClear };

    CGrpBtnSelectWnd();
    ~CGrpBtnSelectWnd() override;

    void SetItems(pal::COLORREF back, int gap, const std::list<CGrpBtnItem*>& items);
    // Uses the group button's font instead of its own (not deleted here).
    void SetFont(pal::CFont* font);
    // Creates the popup owned by the group button's window.
    pal::BOOL CreatePopup(pal::CWnd* group_button);
    void ShowAt(int x, int y, int row_height);
    static void DrawItemIcon(pal::CDC* dc, int icon_id, pal::BOOL has_text, pal::RECT rc, pal::RECT* text_rc,
                             pal::BOOL pressed, pal::BOOL disabled);
    // The id of the item a release chooses (any int); nothing for every other case.
    std::optional<int> HitTrack(Hit mode, pal::CPoint point);
    // Hides the window and ends its loop without a choice.
    void Close();

    void OnMouseEnter(int, int) override {}
    void OnMouseLeave() override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    int m_bRunning = 0;
    int m_bChosen = 0;
    int m_nChosenId = -1;
    std::list<std::unique_ptr<CGrpBtnItem>>& Items() { return m_items; }
    const std::string& TipText() const { return m_strTip; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnSetFocus(pal::CWnd* old) override;
    void OnKillFocus(pal::CWnd* next) override;
    void OnEnable(pal::BOOL enable) override;
    void OnActivate(pal::UINT state, pal::CWnd* other, pal::BOOL minimized) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    int TextWidth(const std::string& text) const;
    pal::RECT ItemRect(const CGrpBtnItem& item, int y) const;

    pal::CFont m_ownFont;
    pal::CFont* m_pFont = nullptr;
    int m_bFontBorrowed = 0;
    int m_nRowHeight = 0;
    int m_nWidest = 0;
    PimColor m_crBack;
    int m_nGap = 2;
    std::list<std::unique_ptr<CGrpBtnItem>> m_items;
    int m_bFocused = 0;
    std::string m_strTip;
    CGrpBtnToolTip m_tip;
};

// The group button's way of running the selection window: creates it under `button`, shows it
// below the button's right end, runs the popup loop while it is open and returns the chosen id
// (nothing without a choice; any int is an id). WM_QUIT leaves the loop and is posted again. `open`, when
// given, watches the window while it is open: the window is owned by the screen, and a button that goes while
// the loop runs ends the loop through it (Close).
QB_EXPORT std::optional<int> RunGroupButtonSelection(pal::CWnd* button, pal::COLORREF back, int gap,
                                                     const std::list<CGrpBtnItem*>& items, pal::CFont* font,
                                                     QPointer<CGrpBtnSelectWnd>* open = nullptr);
