#pragma once

// The script canvas (Canvas): a plain window that holds script controls of its own, lays them
// out, paints and routes the mouse to its windowless children, passes its children's script
// calls on to its parent, and can create its children through the script function
// "<name>_CreateCavasChilds" the first time it is shown.

#include <map>
#include <string>
#include <vector>

#include "../script/frame.h"
#include "zelcontrol/scriptwindowless.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

class QB_EXPORT buCCanvas : public scriptctl::ScriptBound<buCCanvas, scriptctl::CScriptWnd>,
                            public ncsCContainerBase {
public:
    using ScriptBound::Show;

    buCCanvas();

    int IsContainer() override { return 1; }
    IVDPContainer* GetContainerInterface() override { return static_cast<ncsCContainerBase*>(this); }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    void LoadProperties(IScriptPropertyManager* properties) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCCanvas> PropertyRows();
    // Creates the children on the first true Show when CreateChildsOnShow is set.
    void Show(int show) override;

    void SetCreateChildsOnShow(bool on) {
        m_nFlags = on ? (m_nFlags | kCreateOnShow) : (m_nFlags & ~kCreateOnShow);
    }
    bool GetCreateChildsOnShow() const { return (m_nFlags & kCreateOnShow) != 0; }
    bool ChildrenCreated() const { return (m_nFlags & kChildrenCreated) != 0; }
    void SetBorderStyle(pal::UINT style) { m_nBorderStyle = style; }
    pal::UINT GetBorderStyle() const { return m_nBorderStyle; }
    void SetBackColor(PimColor color) { m_crBack = color; }
    PimColor GetBackColor() const { return m_crBack; }
    void SetBorderColor(PimColor color) { m_crBorder = color; }
    PimColor GetBorderColor() const { return m_crBorder; }
    const std::string& ModuleName() const { return m_strModule; }
    const CWindowlessChildren& Windowless() const { return m_windowless; }
    // Paints the canvas as WM_PAINT does, into `dc`.
    void PaintTo(pal::CDC* dc);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    // Runs the script function that makes the children (once); false when the module has no
    // such function, and the Show that asked for it then shows nothing.
    bool RunChildCreation();

    static constexpr pal::BYTE kCreateOnShow = 1;
    static constexpr pal::BYTE kChildrenCreated = 2;

    pal::BYTE m_nFlags = 0;
    pal::UINT m_nBorderStyle = 1;
    PimColor m_crBack;
    PimColor m_crBorder;
    std::string m_strModule;
    CWindowlessChildren m_windowless;
    std::vector<IVDPUIC*> m_floating;
};

}  // namespace zelcontrol
