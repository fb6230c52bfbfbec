#pragma once

// The script-bound tab control (TabCtrl): the tab strip with captions only, and a container on
// which the builder places other script controls. All children stay visible whatever tab is
// selected; the screen's OnSelectedItem shows and hides them. Script calls of its children go
// on to its own parent unchanged.

#include <string>
#include <vector>

#include "../script/frame.h"
#include "zelcontrol/scriptwindowless.h"
#include "zelcontrol/tab.h"

namespace zelcontrol {

class QB_EXPORT buCTabCtrl : public scriptctl::ScriptBound<buCTabCtrl, CTabCtrlEx>, public ncsCContainerBase {
public:
    buCTabCtrl();

    int IsContainer() override { return 1; }
    IVDPContainer* GetContainerInterface() override { return static_cast<ncsCContainerBase*>(this); }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    void LoadProperties(IScriptPropertyManager* properties) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCTabCtrl> PropertyRows();

    int SetCurSel(int index) { return CTabCtrlEx::SetCurSel(index); }
    int InsertItem(int index, const std::string& text);
    void SetItemText(int index, const std::string& text);
    void PutItems(const std::string& items);
    const std::string& GetItems() const { return m_strItems; }
    const CWindowlessChildren& Windowless() const { return m_windowless; }

    void OnPaintDone(pal::CDC* dc) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    bool m_bItemsReplaced = false;
    std::string m_strItems;
    CWindowlessChildren m_windowless;
    std::vector<IVDPUIC*> m_floating;
};

}  // namespace zelcontrol
