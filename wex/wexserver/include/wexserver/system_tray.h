#pragma once

// The server's tray: an invisible tray window "_TH_WexServer_" (it also receives the client
// clean-up after a client process ended), a tray icon with a two-item menu where the desktop
// has a tray, and the status dialog that lists the host links.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pal/message.h"
#include "wexserver/wex_socket_object.h"

class QMenu;
class QSystemTrayIcon;
class QTreeWidget;

namespace wexsvr {

inline constexpr char TRAY_WINDOW_CLASS[] = "_TH_WexServer_";
inline constexpr pal::UINT UM_TRAY_NOTIFY = 0x10B6;  // WM_USER + 3254
inline constexpr pal::UINT TRAY_ICON_ID = 136;
inline constexpr pal::UINT ID_TRAY_INFORMATION = 57664;
inline constexpr pal::UINT ID_TRAY_CLOSE = 57665;
inline constexpr int ICON_STARTING = 210;
inline constexpr int ICON_RUNNING = 215;

// One row of the status list.
struct StatusRow {
    std::string strServerName;
    std::string strProjects;
    std::string strState;  // "Connecting" while the link is up, "End" otherwise
    std::string strAddress;
};
// One row per link, in server-key order (under the table lock).
std::vector<StatusRow> CollectStatusRows(CWexSocket& socket);

class CSystemTray final : public ITrayHost, public pal::MessageTarget {
public:
    // withIcon: show an icon (the desktop has a tray). quit ends the main loop (default: WM_QUIT
    // to the thread that made the tray).
    CSystemTray(CWexSocket& socket, bool withIcon, std::function<void()> quit = {});
    ~CSystemTray() override;

    // Makes the tray window (and hands it to the object) and the icon; nothing when they exist.
    void Create() override;
    // Replaces the icon while it is shown.
    void SetIcon(int resource);
    // A link has closed: unless another link is up, the running icon is shown again.
    void RefreshIcon();
    // The process's tray (set while one exists), for the links.
    static CSystemTray* Instance();
    // The icon's notification: another id is ignored; mouse messages as the tray sends them.
    void OnTrayNotification(pal::UINT id, pal::UINT mouseMsg);

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

    bool IconShown() const { return m_pIcon != nullptr; }
    int IconResource() const { return m_nIcon; }
    QMenu* Menu() const { return m_pMenu.get(); }
    QDialog* StatusDialog() const { return m_pStatusDlg; }
    QTreeWidget* StatusList() const { return m_pStatusList; }

private:
    void OpenStatusDialog();
    void CloseAllAndQuit();

    CWexSocket& m_socket;
    bool m_bWithIcon;
    std::function<void()> m_quit;
    pal::DWORD m_dwThread = 0;
    int m_nIcon = 0;
    std::unique_ptr<QMenu> m_pMenu;
    std::unique_ptr<QSystemTrayIcon> m_pIcon;
    QPointer<QDialog> m_pStatusDlg;
    QTreeWidget* m_pStatusList = nullptr;
};

}  // namespace wexsvr
