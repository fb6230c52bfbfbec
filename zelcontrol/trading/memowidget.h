#pragma once

// CCexMemoWidget: the sticky memo of one code and day, an always-on-top pop-up without a frame
// of its own: the memo text in place, title buttons for a new memo and closing, "Confirm" and
// "Cancel", the code field and the date, shown while the mouse is over the widget or its text
// has the focus. The memo service makes and removes widgets (its registry keeps one record per
// widget); a widget saves its text through the service when its window ends, unless cancelled.

#include <memory>
#include <string>

#include "memoedit.h"
#include "memomgr_iface.h"
#include "pal/wnd.h"

class CButtonEx;
class CLabelEx;
class CComboPopupEx;
namespace zelcontrol {
class IZelCodeEditor;
}

class CCexMemoWidget : public pal::CWnd {
public:
    enum : pal::UINT {
        kText = 8880,
        kNewMemo = 8881,
        kClose = 8882,
        kCode = 8888,
        kDate = 8889,
        kConfirm = 8890,
        kCancel = 8891,
    };
    static constexpr int kTitleHeight = 30;
    static constexpr int kMinWidth = 150;
    static constexpr int kMinHeight = 100;
    static constexpr const char* kNoCode = "A999990";

    // The service the widget talks to (null: the process's memo service).
    explicit CCexMemoWidget(ICexMemoMgr* service = nullptr);
    ~CCexMemoWidget() override;

    pal::BOOL CreateWidget(const char* code, int x, int y, int width, int height, std::uint8_t transparency,
                           int colorIndex);
    pal::BOOL CreateWidgetForDate(const char* code, const char* date, int x, int y, int width, int height,
                                  std::uint8_t transparency, int colorIndex);

    // The label form of a memo date (YYYY/MM/DD; "0000/00/00" for none or a bad one).
    static std::string LabelDate(const std::string& date);
    // Frame and body colours of a colour index (RGB as COLORREF).
    static pal::COLORREF FrameColor(int index);
    static pal::COLORREF BodyColor(int index);
    // The answer of the frameless move and resize for a client point (HTCLIENT inside).
    int HitTestClient(pal::POINT p) const;

    void ApplyTransparency(int percent);
    void SetHovered(bool hovered);
    bool Hovered() const { return hovered; }
    int HoverTimer() const { return hoverTimer; }
    // The memo text as the store keeps it (CP949, lines joined with "\n").
    std::string MemoText() const;
    void SetMemoText(const std::string& cp949);

    CCexRichEditCtrl& TextField() { return m_text; }
    zelcontrol::IZelCodeEditor* CodeField() const { return m_code; }
    CButtonEx* Button(pal::UINT id) const;
    CLabelEx& DateLabel() const { return *m_label; }

    std::string memoCode;
    std::string codeName;
    std::string memoDate;
    std::string openedDate;
    pal::COLORREF titleColor = 0;
    bool hovered = true;
    int hoverLock = 0;
    int hoverTimer = 0;
    pal::RECT gripRect{};
    int saveOnClose = 1;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    void OnKillFocus(pal::CWnd* new_focus) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnRButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnNcMouseMove(pal::UINT hit, pal::CPoint screen_point) override;
    void OnTimer(pal::UINT_PTR id) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    ICexMemoMgr& Service() const;
    pal::BOOL Make(const char* code, int x, int y, int width, int height, std::uint8_t transparency,
                   int colorIndex);
    void LookUpName();
    void LoadMemo();
    void SaveMemo(const std::string& target);
    void TakeDateFromField();
    void ShowDate(const std::string& labelText);
    void ApplyColour();
    void RestartHover(pal::UINT_PTR id);
    bool HoverTest(pal::UINT_PTR id) const;
    void OnTextNotice(int event, pal::LPARAM value);
    void OnCodeChanged();
    std::string FieldCode() const;

    ICexMemoMgr* m_service;
    CCexRichEditCtrl m_text;
    std::unique_ptr<CButtonEx> m_buttons[4];
    std::unique_ptr<CLabelEx> m_label;
    std::unique_ptr<CComboPopupEx> m_date;
    zelcontrol::IZelCodeEditor* m_code = nullptr;
};
