#pragma once

// The script-bound group box (GroupBox): windowless by default like the label; it paints its
// caption on its top edge and takes the container's clicks without an event.

#include <string>

#include "../controls/panels.h"
#include "../script/frame.h"
#include "zelcontrol/scriptwindowless.h"

namespace zelcontrol {

class QB_EXPORT buCGroupBox : public scriptctl::ScriptBound<buCGroupBox, CGroupBoxEx>,
                              public IWindowlessCtrl {
public:
    using ncsCUICFoundation::GetRect;
    using pal::CWnd::OnContextMenu;

    buCGroupBox();

    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCGroupBox> PropertyRows();
    void LoadProperties(IScriptPropertyManager* properties) override;
    int IsWindowless() override { return m_bWindowless ? 1 : 0; }
    pal::LRESULT SendMessage(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::HRESULT QueryInterface(int id, void** out) override;

    // IWindowlessCtrl
    void GetRect(pal::RECT* out) override;
    void Draw(pal::CDC* dc, int left, int top, int right, int bottom) override;
    void OnClick() override {}
    void OnDblClick() override {}
    void OnContextMenu(pal::UINT, int, int) override {}

    void RedrawWindowless() override;

    void put_Text(const std::string& text);
    std::string get_Text();
    // The caption's rectangle of the last windowless painting.
    const pal::RECT& CaptionRect() const { return m_rcCaption; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    std::string m_strCaption;
    pal::HFONT m_hFont;
    pal::HWND m_hParent = 0;
    pal::RECT m_rcCaption{};
    bool m_bDrawn = false;  // the container has drawn the windowless box once
};

}  // namespace zelcontrol
