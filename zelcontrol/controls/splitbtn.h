#pragma once

// The split button (type 519): the skinned push button with a drop-down strip of 13 pixels at
// its right edge that opens a menu of its own (a CPopupMenuEx the button owns). A click on the
// main part tells the parent 107; a click on the strip (or anywhere in menu-button mode) asks
// the parent with 109 (non-zero: no menu) and reports a chosen command with 108.

#include <string>

#include "popupmenu.h"
#include "skinbutton.h"

namespace zelcontrol {

inline constexpr int CE_SPLIT_MAINCLICK = 107;
inline constexpr int CE_SPLIT_MENUCOMMAND = 108;
inline constexpr int CE_SPLIT_DROPCLICK = 109;

class ISplitButtonEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual int AddMenuItem(int id, const char* text, int parent) = 0;
    virtual int AddSubMenuItem(int id, const char* text, int parent) = 0;
    virtual int AddSystemMenuItem(int group, int parent, const char* text2) = 0;
    virtual int RemoveMenuItem(int id) = 0;
    virtual int RemoveAllMenuItems() = 0;
    virtual int AppendSeparator(int parent) = 0;
    virtual void CheckMenuItem(int id, int checked) = 0;
    virtual void Reserved(int a, int b) = 0;
    virtual void SetMenuButton(int on) = 0;
    virtual int GetMenuButton() = 0;
    virtual void SetText(const char* text) = 0;
    virtual int GetText(std::string* text) = 0;
    virtual void SetIcon(int icon_id) = 0;
    virtual int GetIcon() = 0;
    virtual void SetImageSource(pal::HINSTANCE module) = 0;
    virtual void SetTooltip(const char* text, pal::BOOL activate) = 0;
    virtual void SetTooltipById(pal::UINT string_id, pal::BOOL activate) = 0;
    virtual void GetTooltip(std::string* text) = 0;
    virtual void SetAlwaysPressed(pal::BOOL on) = 0;
    virtual pal::BOOL GetAlwaysPressed() = 0;
    virtual void SetSplitLook(int look) = 0;
    virtual void SetColorSet(int colorset) = 0;

protected:
    ~ISplitButtonEx() = default;
};

}  // namespace zelcontrol

class QB_EXPORT CSplitButtonEx : public CButtonEx, public zelcontrol::ISplitButtonEx {
public:
    CSplitButtonEx() = default;
    ~CSplitButtonEx() override;
    void* MainInterface() { return static_cast<zelcontrol::ISplitButtonEx*>(this); }
    zelcore::IZelUnknown* GetUnknown() override { return static_cast<IZelUnknownImpl<CButtonEx>*>(this); }
    pal::CWnd* GetWnd() override { return this; }
    // 512 answers the split button's own interface.
    pal::HRESULT QueryInterface(int id, void** out) override;

    int AddMenuItem(int id, const char* text, int parent) override {
        return m_menu.AddCommandItem(id, text, parent, 0);
    }
    int AddSubMenuItem(int id, const char* text, int parent) override {
        return m_menu.AddPopupItem(id, text, parent);
    }
    int AddSystemMenuItem(int group, int parent, const char* text2) override {
        return m_menu.AddStandardItems(group, parent, text2);
    }
    int RemoveMenuItem(int id) override { return m_menu.RemoveItem(id); }
    int RemoveAllMenuItems() override;
    int AppendSeparator(int parent) override {
        m_menu.AddSeparator(parent);
        return 1;
    }
    void CheckMenuItem(int id, int checked) override { m_menu.SetItemCheck(id, checked); }
    void Reserved(int, int) override {}
    void SetMenuButton(int on) override;
    int GetMenuButton() override { return m_bMenuButton; }
    void SetText(const char* text) override;
    int GetText(std::string* text) override;
    void SetIcon(int icon_id) override { CButtonEx::SetIcon(icon_id); }
    int GetIcon() override { return CButtonEx::GetIcon(); }
    void SetImageSource(pal::HINSTANCE module) override { CButtonEx::SetImageSource(module); }
    void SetTooltip(const char* text, pal::BOOL activate) override { CButtonEx::SetTooltip(text, activate); }
    void SetTooltipById(pal::UINT id, pal::BOOL activate) override {
        CButtonEx::SetTooltipById(id, activate);
    }
    void GetTooltip(std::string* text) override { CButtonEx::GetTooltip(text); }
    void SetAlwaysPressed(pal::BOOL on) override { CButtonEx::SetAlwaysPressed(on); }
    pal::BOOL GetAlwaysPressed() override { return CButtonEx::GetAlwaysPressed(); }
    void SetSplitLook(int look) override;
    void SetColorSet(int colorset) override;
    using CButtonEx::SetColorSet;

    // The event path of the button's notices (107 main click, 108 menu command with the item
    // id, 109 drop click: a nonzero answer keeps the menu closed); by default WM_USER+2001 to
    // the parent.
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    zelcontrol::CPopupMenuEx& Menu() { return m_menu; }
    // The drop-down part in client coordinates (empty in menu-button mode).
    pal::RECT DropRect() const;
    bool MenuRequested() const { return m_bMenuRequested != 0; }

    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    int DrawFace(pal::CDC* dc, pal::RECT* rc) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    // The click handling; true when the menu was shown.
    bool OnSplitClicked();
    void ClearHover();
    void TrackSplitHover(pal::LPARAM lParam);
    pal::LRESULT Notify(int code, pal::LPARAM lParam);

    int m_bHotMain = 0;
    int m_bPressedState = 0;
    int m_bFocused = 0;
    int m_bDisabledState = 0;
    int m_bPressedMain = 0;
    int m_bHotDrop = 0;
    int m_bDropPressed = 0;
    int m_bMenuRequested = 0;
    int m_bMenuButton = 0;
    zelcontrol::CPopupMenuEx m_menu;
    int m_nSplitLook = 1;
    int m_nSplitColorSet = 0;
};
