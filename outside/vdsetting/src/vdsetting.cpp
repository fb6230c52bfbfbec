// vdSetting: the main frame's settings library.

#include "vdsetting/vdsetting.h"

#include <QCursor>

#include <map>
#include <sstream>
#include <string>

#include "pal/controls/menu.h"
#include "pal/profile.h"
#include "pal/wnd.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "zodori.h"

namespace {

bool g_init = false;
pal::HMENU g_menu = nullptr;
std::map<int, pal::HWND> g_windows;

std::string LastStateFile() {
    return zodori::ProgramFolder() + "/User/laststate.ini";
}

}  // namespace

void vds_Init() {
    g_init = true;
}

void vds_End() {
    g_init = false;
    g_windows.clear();
}

void vds_Shutdown() {}

void vds_RegisterWindow(pal::HWND wnd, int /*flag*/, int kind) {
    g_windows[kind] = wnd;
}

void vds_Layout(int /*what*/) {}

void vds_ContextMenu(pal::HWND frame, int x, int y) {
    pal::CWnd* wnd = pal::CWnd::FromHandle(frame);
    if (wnd == nullptr) return;
    const pal::HMENU menu = g_menu;
    if (menu == nullptr) return;
    if (x == 0 && y == 0) {
        const QPoint at = QCursor::pos();
        x = at.x();
        y = at.y();
    }
    pal::TrackPopupMenu(menu, 0, x, y, 0, frame, nullptr);
}

void vds_PostCreate(pal::HWND frame) {
    if (vdd_GetIsLastScreenSaveMode() == 0) return;
    pal::CWnd* wnd = pal::CWnd::FromHandle(frame);
    if (wnd == nullptr) return;
    for (int screen : vdsetting::SavedScreens())
        wnd->PostMessage(1902, static_cast<pal::WPARAM>(screen), 0);
}

void vds_OnClose(int /*what*/) {}

void vds_SaveLastState(int /*what*/) {
    std::ostringstream list;
    pwctl::ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i) {
        const pwctl::TrEntry e = manager->GetAt(i);
        if (e.kind != pwctl::TRKIND_SCREEN) continue;
        const int number = Quillbarrow_GetScreenNumFromChild(e.window);
        if (number > 0) list << (list.tellp() > 0 ? "," : "") << number;
    }
    pal::Profile::WriteString("LASTSTATE", "SCREENS", list.str().c_str(), LastStateFile().c_str());
}

namespace vdsetting {

std::vector<int> SavedScreens() {
    std::vector<int> out;
    std::stringstream in(pal::Profile::Get("LASTSTATE", "SCREENS", "", LastStateFile()));
    std::string item;
    while (std::getline(in, item, ','))
        if (const int n = std::atoi(item.c_str()); n > 0) out.push_back(n);
    return out;
}

pal::HWND RegisteredWindow(int kind) {
    const auto it = g_windows.find(kind);
    return it == g_windows.end() ? 0 : it->second;
}

void SetFrameMenu(pal::HMENU menu) {
    g_menu = menu;
}

bool IsInitialised() {
    return g_init;
}

}  // namespace vdsetting
