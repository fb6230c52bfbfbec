#include "wexclient/wexclient_defs.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The records handed out on this thread. Live records nest (a window may pump messages
// inside a delivery), so they are few and kept in a short list; posted records wait for
// their window in a hash set, whose entries are kept for the next ones when fetched (a
// burst of posted records then allocates nothing).
struct ThreadDeliveries {
    std::vector<const void*> live;
    std::unordered_set<const void*> posted;
    std::vector<std::unordered_set<const void*>::node_type> spare;
};
thread_local ThreadDeliveries t_deliveries;

// Records handed to a window of another thread: rare, so one lock serves them all, and the
// count lets every other lookup pass by without it.
pal::Mutex g_foreignLock;
std::atomic<int> g_foreignCount{0};
std::unordered_map<const void*, DeliveryKind>& ForeignDeliveries() PAL_REQUIRES(g_foreignLock) {
    static std::unordered_map<const void*, DeliveryKind> records;
    return records;
}

}  // namespace

DeliveryKind FindDelivery(const void* record) {
    if (record == nullptr) return DeliveryKind::None;
    ThreadDeliveries& own = t_deliveries;
    if (std::find(own.live.rbegin(), own.live.rend(), record) != own.live.rend()) return DeliveryKind::Live;
    if (own.posted.contains(record)) return DeliveryKind::Posted;
    if (g_foreignCount.load(std::memory_order_acquire) == 0) return DeliveryKind::None;
    pal::MutexLock lock(g_foreignLock);
    const auto it = ForeignDeliveries().find(record);
    return it == ForeignDeliveries().end() ? DeliveryKind::None : it->second;
}

void AddDelivery(const void* record, DeliveryKind kind, pal::DWORD reader) {
    if (record == nullptr || kind == DeliveryKind::None) return;
    if (reader != 0 && reader != pal::GetCurrentThreadId()) {
        pal::MutexLock lock(g_foreignLock);
        if (ForeignDeliveries().insert_or_assign(record, kind).second)
            g_foreignCount.fetch_add(1, std::memory_order_release);
        return;
    }
    ThreadDeliveries& own = t_deliveries;
    if (kind == DeliveryKind::Live) {
        own.live.push_back(record);
    } else if (own.spare.empty()) {
        own.posted.insert(record);
    } else {
        std::unordered_set<const void*>::node_type entry = std::move(own.spare.back());
        own.spare.pop_back();
        entry.value() = record;
        own.posted.insert(std::move(entry));
    }
}

void RemoveDelivery(const void* record) {
    ThreadDeliveries& own = t_deliveries;
    if (!own.live.empty() && own.live.back() == record) {
        own.live.pop_back();
        return;
    }
    if (const auto it = std::find(own.live.begin(), own.live.end(), record); it != own.live.end()) {
        own.live.erase(it);
        return;
    }
    if (auto entry = own.posted.extract(record); !entry.empty()) {
        if (own.spare.size() < 256) own.spare.push_back(std::move(entry));
        return;
    }
    if (g_foreignCount.load(std::memory_order_acquire) == 0) return;
    pal::MutexLock lock(g_foreignLock);
    if (ForeignDeliveries().erase(record) != 0) g_foreignCount.fetch_sub(1, std::memory_order_release);
}

}  // namespace wexcli
