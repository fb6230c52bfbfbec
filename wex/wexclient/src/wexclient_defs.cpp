#include "wexclient/wexclient_defs.h"

#include <map>

#include "pal/message.h"
#include "pal/thread_annotations.h"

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

namespace wexcli {

namespace {
pal::Mutex g_deliveryLock;
std::map<const void*, DeliveryKind>& Deliveries() PAL_REQUIRES(g_deliveryLock) {
    static std::map<const void*, DeliveryKind> records;
    return records;
}
}  // namespace

DeliveryKind FindDelivery(const void* record) {
    pal::MutexLock lock(g_deliveryLock);
    const auto it = Deliveries().find(record);
    return it == Deliveries().end() ? DeliveryKind::None : it->second;
}

void AddDelivery(const void* record, DeliveryKind kind) {
    pal::MutexLock lock(g_deliveryLock);
    Deliveries()[record] = kind;
}

void RemoveDelivery(const void* record) {
    pal::MutexLock lock(g_deliveryLock);
    Deliveries().erase(record);
}

}  // namespace wexcli
