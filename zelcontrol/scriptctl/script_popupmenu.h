#pragma once

// The script-bound popup menu (PopupMenu): a menu of its own that the script fills and shows;
// the chosen command is the result of ShowMenu. Its window only marks its place on a screen:
// it is not registered with the container.

#include "../controls/popupmenu.h"
#include "../script/frame.h"

namespace zelcontrol {

class QB_EXPORT buCPopupMenu : public scriptctl::ScriptBound<buCPopupMenu, scriptctl::CScriptWnd> {
public:
    buCPopupMenu() = default;
    // The window ends here, while its end still tells the container nothing.
    ~buCPopupMenu() override;
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;

    IGlobalPopupMenu* Menu() { return &m_menu; }
    CPopupMenuEx& MenuObject() { return m_menu; }
    // Shows the menu for `owner` at (x, y) of its client area, or at the cursor; the chosen
    // command id, 0 when none was chosen or the owner is no live window.
    pal::UINT ShowMenu(pal::HWND owner, int x, int y);
    pal::UINT ShowMenuAtCursor(pal::HWND owner);
    // The script's ClearMenu.
    bool ClearMenu();

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    pal::UINT Track(pal::HWND owner, pal::POINT screen);

    CPopupMenuEx m_menu;
};

}  // namespace zelcontrol
