#pragma once

// The script-bound tooltip (ToolTip). Placed on a screen by the runtime it is a small marker;
// RelayEvent makes it a top-most tip window that shows the Text near the cursor, kept on the
// screen, and hides itself once the cursor moved away along both axes.

#include <memory>
#include <string>

#include "../script/frame.h"
#include "pal/timer.h"

namespace zelcontrol {

class QB_EXPORT buCToolTip : public scriptctl::ScriptBound<buCToolTip, scriptctl::CScriptWnd> {
public:
    buCToolTip();
    ~buCToolTip() override;

    // The runtime's creation: the placed marker, a child of the screen.
    using pal::CWnd::Create;
    int Create(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCToolTip> PropertyRows();

    void SetText(std::string text);
    const std::string& GetText() const { return m_strText; }
    void RelayEvent();
    void Hide();
    bool IsMarker() const { return m_nMarkerMode == 1; }
    bool IsHideCheckRunning() const { return m_timer.IsActive(); }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void ShowTip();
    void OnHideCheck();
    void PaintTip();

    int m_nMarkerMode = 0;
    pal::POINT m_ptLast{0, 0};
    pal::HFONT m_hFont;
    std::string m_strText;
    pal::Timer m_timer;
    pal::COLORREF m_crBack = 0xC9FFFF;
    pal::COLORREF m_crText;
};

}  // namespace zelcontrol
