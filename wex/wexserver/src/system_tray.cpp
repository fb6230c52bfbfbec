/*
 * Puts the server in the system tray through a message window, an optional icon, a two-entry menu
 * and a status list. Icon events go through OnTrayNotification and menu choices arrive in
 * WindowProc as WM_COMMAND; from there the status dialog opens or the shutdown starts. The window
 * handle is also given to the CWexSocket, which posts its client clean-ups to it, so the handle
 * must be taken back before the window is destroyed.
 */
#include "wexserver/system_tray.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "wexserver/info_keys.h"
#include "wexshare/cmd_records.h"
#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

namespace wexsvr {

namespace {

CSystemTray* g_pTray = nullptr;

constexpr char kTip[] = "Quillbarrow PC Server";
constexpr char kTitle[] = "Quillbarrow PC Server Information";

// The result of GetData is not looked at: only the type left in v decides, so a value that is not
// text becomes an empty cell.
std::string LinkText(IHostLink& link, std::int32_t key) {
    ShareVar v;
    link.GetData(key, &v, nullptr);
    return v.type == vt::BSTR ? v.text : std::string();
}

// The icons are drawn here: a grey disc while the server starts, a blue one once it runs.
QIcon MakeIcon(int resource) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(resource == ICON_RUNNING ? QColor(0x1F, 0x5F, 0xBF) : QColor(0x80, 0x80, 0x80));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 14, 14);
    return QIcon(pixmap);
}

QString Local(const char* text) {
    return QString::fromUtf8(EXLC(text));
}

}  // namespace

std::vector<StatusRow> CollectStatusRows(CWexSocket& socket) {
    std::vector<StatusRow> rows;
    socket.ForEachLink([&](SOCKET_ENTRY& entry) {
        IHostLink& link = *entry.sockEx;
        rows.push_back({LinkText(link, INFO_ADDRESS_NAME), LinkText(link, INFO_PROJECT_NAME),
                        EXLC(link.IsConnected() ? "Connecting" : "End"), LinkText(link, INFO_ADDRESS)});
    });
    return rows;
}

// The constructor only stores its arguments and registers the instance; the window, menu and icon
// come from Create. The quit callback may be empty, in which case CloseAllAndQuit posts WM_QUIT
// instead.
CSystemTray::CSystemTray(CWexSocket& socket, bool withIcon, std::function<void()> quit)
    : m_socket(socket), m_bWithIcon(withIcon), m_quit(std::move(quit)) {
    g_pTray = this;
}

CSystemTray* CSystemTray::Instance() {
    return g_pTray;
}

// The order matters: the dialog goes while this object is still whole, because its destroyed
// handler writes m_pStatusList. The socket's handle is compared and cleared before DestroyHandle,
// and only if it is still this window's, so another tray's registration stays.
CSystemTray::~CSystemTray() {
    if (g_pTray == this) g_pTray = nullptr;
    if (m_pStatusDlg) delete m_pStatusDlg.data();
    m_pIcon.reset();
    if (m_socket.GetTrayWnd() == GetSafeHwnd()) m_socket.SetTrayWnd(0);
    DestroyHandle();
}

// A second call returns at once. If the window cannot be made, the socket gets no tray handle, and
// its clean-ups then go to its command window.
void CSystemTray::Create() {
    if (GetSafeHwnd() != 0) return;
    m_dwThread = pal::GetCurrentThreadId();
    if (CreateHandle(TRAY_WINDOW_CLASS, "") == 0) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("TrayIcon Create Fail!"));
        return;
    }
    m_socket.SetTrayWnd(GetSafeHwnd());

    m_pMenu = std::make_unique<QMenu>();
    QAction* info = m_pMenu->addAction(Local("&Quillbarrow PC Server Information"));
    QAction* close = m_pMenu->addAction(Local("Close (&x)"));
    m_pMenu->setDefaultAction(info);
    const pal::HWND self = GetSafeHwnd();
    QObject::connect(info, &QAction::triggered,
                     [self] { pal::SendMessage(self, pal::WM_COMMAND, ID_TRAY_INFORMATION, 0); });
    QObject::connect(close, &QAction::triggered,
                     [self] { pal::SendMessage(self, pal::WM_COMMAND, ID_TRAY_CLOSE, 0); });

    m_nIcon = ICON_STARTING;
    if (m_bWithIcon) {
        m_pIcon = std::make_unique<QSystemTrayIcon>(MakeIcon(ICON_STARTING));
        m_pIcon->setToolTip(QString::fromUtf8(kTip));
        QObject::connect(m_pIcon.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason r) {
                             // Qt's activation reasons are translated to mouse messages. A single
                             // click becomes WM_LBUTTONDOWN, which has an effect only while the
                             // status dialog is open.
                             switch (r) {
                                 case QSystemTrayIcon::DoubleClick:
                                     OnTrayNotification(TRAY_ICON_ID, pal::WM_LBUTTONDBLCLK);
                                     break;
                                 case QSystemTrayIcon::Context:
                                     OnTrayNotification(TRAY_ICON_ID, pal::WM_RBUTTONUP);
                                     break;
                                 case QSystemTrayIcon::Trigger:
                                     OnTrayNotification(TRAY_ICON_ID, pal::WM_LBUTTONDOWN);
                                     break;
                                 default:
                                     break;
                             }
                         });
        m_pIcon->show();
        // Without an icon the window and menu stay in use, and SetIcon merely records the number.
        if (!m_pIcon->isVisible()) {
            ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("TrayIcon Create Fail!"));
            m_pIcon.reset();
        }
    }
    SetIcon(ICON_RUNNING);
}

void CSystemTray::SetIcon(int resource) {
    m_nIcon = resource;
    if (m_pIcon) m_pIcon->setIcon(MakeIcon(resource));
}

// With at least one connected link the icon is left as it is; with no links at all anyUp stays
// false and the icon is set.
void CSystemTray::RefreshIcon() {
    bool anyUp = false;
    m_socket.ForEachLink([&](SOCKET_ENTRY& entry) { anyUp = anyUp || entry.sockEx->IsConnected(); });
    if (!anyUp) SetIcon(ICON_RUNNING);
}

void CSystemTray::OnTrayNotification(pal::UINT id, pal::UINT mouseMsg) {
    if (id != TRAY_ICON_ID) return;
    // While the status dialog is open, a click brings it to the front, so neither the menu nor a
    // second dialog appears.
    if (m_pStatusDlg) {
        switch (mouseMsg) {
            case pal::WM_RBUTTONDOWN:
            case pal::WM_RBUTTONUP:
            case pal::WM_RBUTTONDBLCLK:
            case pal::WM_LBUTTONDOWN:
            case pal::WM_LBUTTONDBLCLK:
                m_pStatusDlg->raise();
                m_pStatusDlg->activateWindow();
                return;
            default:
                return;
        }
    }
    if (mouseMsg == pal::WM_RBUTTONUP && m_pMenu) {
        m_pMenu->popup(QCursor::pos());
    } else if (mouseMsg == pal::WM_LBUTTONDBLCLK) {
        pal::SendMessage(GetSafeHwnd(), pal::WM_COMMAND, ID_TRAY_INFORMATION, 0);
    }
}

pal::LRESULT CSystemTray::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (msg) {
        case UM_TRAY_NOTIFY:
            OnTrayNotification(static_cast<pal::UINT>(wParam), static_cast<pal::UINT>(lParam));
            return 0;
        case pal::WM_COMMAND:
            // The command id is in the low 16 bits of wParam.
            if ((wParam & 0xFFFF) == ID_TRAY_INFORMATION) {
                OpenStatusDialog();
            } else if ((wParam & 0xFFFF) == ID_TRAY_CLOSE) {
                CloseAllAndQuit();
            }
            return 0;
        case UM_CLIENT_CLEANUP:
            // PostClientCleanup put the client's cookie in lParam.
            m_socket.ClientCleanup(static_cast<pal::DWORD>(lParam));
            return 0;
        default:
            return 0;
    }
}

// One dialog exists at a time, and its rows are a snapshot that does not follow later changes. It
// deletes itself when closed.
void CSystemTray::OpenStatusDialog() {
    if (m_pStatusDlg) return;
    auto* dlg = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QString::fromUtf8(kTitle));
    auto* list = new QTreeWidget(dlg);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSortingEnabled(false);
    list->setHeaderLabels(
        {Local("Server Name"), Local("Project"), Local("State"), Local("Connection address")});
    const int widths[] = {120, 50, 50, 120};
    for (int c = 0; c < 4; ++c)
        list->setColumnWidth(c, widths[c]);
    // The list is filled when the dialog opens.
    for (const StatusRow& row : CollectStatusRows(m_socket)) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::fromUtf8(row.strServerName));
        item->setText(1, QString::fromUtf8(row.strProjects));
        item->setText(2, QString::fromUtf8(row.strState));
        item->setText(3, QString::fromUtf8(row.strAddress));
    }
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(list);
    dlg->resize(380, 140);
    // Centres the dialog on the primary screen: at 1920 by 1080 with the origin at 0, the offset
    // is (1920 - 380) / 2 = 770 across and (1080 - 140) / 2 = 470 down.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        dlg->move(area.x() + (area.width() - dlg->width()) / 2,
                  area.y() + (area.height() - dlg->height()) / 2);
    }
    m_pStatusDlg = dlg;
    m_pStatusList = list;
    // The list is a child of the dialog and dies with it, so its pointer must be cleared at the
    // same time.
    QObject::connect(dlg, &QObject::destroyed, [this] { m_pStatusList = nullptr; });
    dlg->open();
}

void CSystemTray::CloseAllAndQuit() {
    // The links are closed before the quit request goes out. Without a callback the request is
    // posted to the thread that ran Create.
    m_socket.CloseAllLinks();
    SetIcon(ICON_RUNNING);
    if (m_quit) {
        m_quit();
    } else {
        pal::PostThreadMessage(m_dwThread, pal::WM_QUIT, 0, 0);
    }
}

}  // namespace wexsvr
