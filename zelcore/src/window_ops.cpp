// The window operations of the screen objects, through the platform's handle-level window
// calls, and the message box.

#include "window_ops.h"

#include <QCoreApplication>
#include <QString>

#include "diag.h"
#include "pal/debug.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "pal/wnd.h"

namespace zelcore::detail {

namespace {

// Brings the window to the top and, for a child window, the top-level window that holds it,
// unless the show command leaves the window inactive.
void BringToTop(pal::CWnd& wnd, int show_cmd) {
    if (show_cmd == pal::SW_SHOWNOACTIVATE || show_cmd == pal::SW_MINIMIZE ||
        show_cmd == pal::SW_SHOWMINNOACTIVE || show_cmd == pal::SW_SHOWNA)
        return;
    wnd.BringWindowToTop();
    pal::CWnd* top = wnd.GetTopLevelParent();
    if (top != nullptr && top != &wnd) top->BringWindowToTop();
}

}  // namespace

bool WindowExists(pal::HWND wnd) {
    return wnd != 0 && pal::IsWindow(wnd) != pal::FALSE;
}

pal::HWND ParentOf(pal::HWND wnd) {
    return wnd != 0 ? pal::GetParent(wnd) : 0;
}

void HideWindow(pal::HWND wnd) {
    pal::ShowWindow(wnd, pal::SW_HIDE);
}

std::string WindowText(pal::HWND wnd, std::size_t buffer_size) {
    pal::CWnd* w = pal::CWnd::FromHandle(wnd);
    if (w == nullptr || buffer_size == 0) return {};
    std::string text = w->GetWindowText();
    if (text.size() >= buffer_size) text.resize(buffer_size - 1);
    return text;
}

void SetWindowText(pal::HWND wnd, const std::string& text) {
    if (pal::CWnd* w = pal::CWnd::FromHandle(wnd)) w->SetWindowText(text);
}

void ShowHostWindow(pal::HWND wnd) {
    pal::CWnd* w = pal::CWnd::FromHandle(wnd);
    if (w == nullptr) return;
    int cmd = -1;
    if (!w->IsWindowVisible())
        cmd = pal::SW_SHOWNORMAL;
    else if (w->IsIconic())
        cmd = pal::SW_RESTORE;
    BringToTop(*w, cmd);
    if (cmd != -1) {
        w->ShowWindow(cmd);
        BringToTop(*w, cmd);
    }
}

pal::RECT ClientRect(pal::HWND wnd) {
    pal::RECT rc{};
    if (!pal::GetClientRect(wnd, &rc)) return {};
    return rc;
}

void FillClientAndFocus(pal::HWND wnd, pal::HWND host) {
    if (pal::CWnd::FromHandle(wnd) == nullptr) return;
    pal::RECT rc{};
    if (pal::GetClientRect(host, &rc))
        pal::MoveWindow(wnd, 0, 0, rc.right - rc.left, rc.bottom - rc.top, pal::TRUE);
    pal::SetFocus(wnd);
}

void ShowMessage(const std::string& text) {
    const std::string caption = pal::ToCp949(QCoreApplication::applicationName().toStdString());
    // Without a widget application there is nobody to show a box to; the text still reaches
    // the debugger output.
    if (pal::MessageBox(pal::GetMainWindow(), text.c_str(), caption.c_str(), pal::MB_OK) == 0)
        pal::OutputDebugString(text);
}

}  // namespace zelcore::detail
