#include "server_links.h"

#include <memory>

#include "wexserver/connection_wait.h"
#include "wexserver/hostlink/socket_ex.h"
#include "wexserver/system_tray.h"
#include "wexserver/wex_socket.h"

namespace wexsvr {

HostLinkFactory ServerHostLinkFactory(std::uint32_t reconnectMs) {
    return [reconnectMs] {
        // The link asks for the projects of the links other than itself.
        auto self = std::make_shared<const IHostLink*>(nullptr);
        HostLinkOptions options;
        if (reconnectMs != 0) options.reconnectShortMs = options.reconnectLongMs = reconnectMs;
        // The connection wait of the installation's setting. The link keeps it from its making:
        // its connect and every reconnection wait that long, and a changed file counts for the
        // links made after it.
        options.handshakeTimeoutMs = ConnectionWaitTimeoutMs();
        options.clientClosed = [](pal::DWORD cookie) {
            if (CWexSocket* socket = CWexSocket::Instance()) socket->PostClientCleanup(cookie);
        };
        options.trayRefresh = [] {
            if (CSystemTray* tray = CSystemTray::Instance()) tray->RefreshIcon();
        };
        options.otherProjects = [self] {
            CWexSocket* socket = CWexSocket::Instance();
            return socket != nullptr ? socket->OtherProjectNames(*self) : std::string();
        };
        std::unique_ptr<IHostLink> link = MakeHostLink(std::move(options));
        *self = link.get();
        return link;
    };
}

}  // namespace wexsvr
