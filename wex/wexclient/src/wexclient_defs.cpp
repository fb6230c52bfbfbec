#include "wexclient/wexclient_defs.h"

#include "pal/message.h"

namespace wexcli {

pal::UINT GetSubjectMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("_NCMSG_WEX_GETSUBJECT_");
    return message;
}

pal::UINT RecvFtpMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("_NCMSG_WEX_RECV_FTP_");
    return message;
}

pal::UINT ClientRpMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("_NCMSG_WEX_CLIENT_RP_");
    return message;
}

pal::UINT ReconnectTcpMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("RECONNECT_TCPMSG");
    return message;
}

pal::UINT WexServerKillMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("MSG_WEXSERVERKILL");
    return message;
}

}  // namespace wexcli
