#pragma once

// The script-bound label (Label). It starts without a window of its own: its container paints
// it and routes the mouse to it through IWindowlessCtrl (id 528). A label made in design mode or
// with "Windowless" false in its property list gets a window.

#include <string>

#include "../controls/controls.h"
#include "../script/frame.h"
#include "zelcontrol/scriptwindowless.h"

namespace zelcontrol {

class QB_EXPORT buCLabel : public scriptctl::ScriptBound<buCLabel, CLabelEx>, public IWindowlessCtrl {
public:
    using ncsCUICFoundation::GetRect;
    using pal::CWnd::OnContextMenu;

    buCLabel();

    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCLabel> PropertyRows();
    void LoadProperties(IScriptPropertyManager* properties) override;
    int IsWindowless() override { return m_bWindowless ? 1 : 0; }
    pal::LRESULT SendMessage(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::HRESULT QueryInterface(int id, void** out) override;

    // IWindowlessCtrl
    void GetRect(pal::RECT* out) override;
    void Draw(pal::CDC* dc, int left, int top, int right, int bottom) override;
    void OnClick() override;
    void OnDblClick() override;
    void OnContextMenu(pal::UINT flags, int x, int y) override;

    // Runs OnDraw with the DC's handle (code 0x86 in the high word); the script's answer.
    pal::LRESULT OnOwnerDraw(pal::WPARAM wParam, pal::HDC hdc) override;
    void RedrawWindowless() override;

    void put_NoPrefix(bool on);
    bool get_NoPrefix() const { return (m_dwExtraStyle & kNoPrefixStyle) != 0; }
    void UseCodingFont();
    bool IsDesign() const { return m_bDesign != 0; }
    pal::HFONT Font() const { return m_hFont; }

    static constexpr pal::DWORD kNoPrefixStyle = 0x80;  // SS_NOPREFIX

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

private:
    int FireEvent(int event_id, std::initializer_list<scriptctl::EventArg> args = {});

    pal::HFONT m_hFont;
    pal::HWND m_hParent = 0;
    pal::BYTE m_bDesign = 0;
    pal::DWORD m_dwExtraStyle = 0;
    bool m_bDrawn = false;  // the container has drawn the windowless label once
};

}  // namespace zelcontrol
