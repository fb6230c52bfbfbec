#include "wexshare/mng_recvq.h"

#include <openssl/rand.h>

#include <cstring>
#include <set>
#include <utility>

#include "pal/message.h"
#include "pal/thread_annotations.h"
#include "zelutil/zellog.h"

namespace wexshare {

namespace {

// Cookies name a client to every other process that talks to the server, so they are random
// (not guessable from the attach order) and unique among the live clients of all links.
pal::Mutex g_cookie_lock;
std::set<pal::DWORD> g_live_cookies PAL_GUARDED_BY(g_cookie_lock);

pal::DWORD NewCookie() {
    pal::MutexLock guard(g_cookie_lock);
    for (int attempt = 0; attempt < 64; ++attempt) {
        pal::DWORD cookie = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&cookie), sizeof cookie) != 1) return 0;
        if (cookie != 0 && g_live_cookies.insert(cookie).second) return cookie;
    }
    return 0;
}

void ReleaseCookie(pal::DWORD cookie) {
    pal::MutexLock guard(g_cookie_lock);
    g_live_cookies.erase(cookie);
}

}  // namespace

CMngRecvQ::CMngRecvQ(CBaseObject* pOwner) : m_pOwner(pOwner) {}

CMngRecvQ::~CMngRecvQ() {
    RemoveAll();
}

pal::DWORD CMngRecvQ::AddClient(const char* pszProjectName, pal::DWORD dwClientPid, pal::HWND hClientWnd,
                                std::string* pstrQueueMapName, std::string* pstrMeteredName) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    if (hClientWnd == 0) {
        ZLOG0(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "The HWND of WexClient can not be NULL.");
        return 0;
    }
    auto item = std::make_unique<CMngQItem>(QueueSide::Server);
    if (item->OpenQueueMap(nullptr, nullptr) == nullptr) {
        ZLOG0(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "CMngRecvQ CreateFileMap Fail");
        return 0;
    }
    const pal::DWORD cookie = NewCookie();
    if (cookie == 0) {
        ZLOG0(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "No random source for the client cookie");
        return 0;
    }
    item->SetProjectName(pszProjectName);
    item->SetClientWnd(hClientWnd);
    item->SetCookie(cookie);
    item->SetClientPid(dwClientPid);
    item->SetOwner(m_pOwner);
    char name[QUEUE_NAME_LEN] = {};
    if (pstrQueueMapName != nullptr) {
        item->GetQueueMapName(name);
        pstrQueueMapName->assign(name, strnlen(name, sizeof name));
    }
    if (pstrMeteredName != nullptr) {
        item->GetMeteredName(name);
        pstrMeteredName->assign(name, strnlen(name, sizeof name));
    }
    CMngQItem* entered = m_mapClients.emplace(cookie, std::move(item)).first->second.get();
    entered->StartCheckTimer();
    return cookie;
}

int CMngRecvQ::RemoveClient(pal::DWORD dwCookie, std::string* pstrProjectName) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    auto it = m_mapClients.find(dwCookie);
    if (it == m_mapClients.end()) {
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "Nonexistent Cookie(%ld)", static_cast<long>(dwCookie));
        return -1;
    }
    if (pstrProjectName != nullptr) {
        char name[256] = {};
        it->second->GetProjectName(name, sizeof name);
        *pstrProjectName = name;
    }
    m_mapClients.erase(it);  // deleting the item closes its mappings
    ReleaseCookie(dwCookie);
    return GetCount();
}

int CMngRecvQ::AddRP(pal::DWORD dwCookie, MEM_RP_SLOT* pRecord) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    auto it = m_mapClients.find(dwCookie);
    if (it == m_mapClients.end()) {
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "Nonexistent Cookie(%ld)", static_cast<long>(dwCookie));
        return -1;
    }
    if (pRecord != nullptr) pRecord->lInUse = 1;
    return it->second->AddRP(pRecord);
}

int CMngRecvQ::AddPB(pal::DWORD dwCookie, MEM_PB_HEAD* pRecord, std::int32_t* plCount) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    auto it = m_mapClients.find(dwCookie);
    if (it == m_mapClients.end()) {
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "Nonexistent Cookie(%ld)", static_cast<long>(dwCookie));
        return -5;
    }
    if (pRecord != nullptr) pRecord->bIsUsed = 1;
    return it->second->AddPB(pRecord, plCount);
}

void CMngRecvQ::AddPBsToEach(std::span<PbBatch> batches) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    // One queue after the other, on this thread: with the queues' memory there before the
    // records are written (CMngQItem::OpenPbMap), a queue is filled faster than other threads
    // can be woken to share the work, and the processors are left to the clients.
    // A client holds its queue's section while it takes its records, and one put off the
    // processor there holds it for as long: waited for in turn, it held up every client after it
    // in the batch, and their records with it. A queue whose section is held (or awaited) is left
    // for a second round, after the others; its own records keep their order.
    m_busyBatches.clear();
    for (PbBatch& batch : batches) {
        batch.nAdded = 0;
        auto it = m_mapClients.find(batch.dwCookie);
        if (it == m_mapClients.end()) {
            ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "Nonexistent Cookie(%ld)",
                 static_cast<long>(batch.dwCookie));
            batch.nResult = -5;
            continue;
        }
        batch.nResult = it->second->AddPBs(batch.records.data(), static_cast<int>(batch.records.size()),
                                           &batch.lCount, &batch.nAdded, /*bWait=*/false);
        if (batch.nResult == CMngQItem::kPbSectionBusy) m_busyBatches.emplace_back(&batch, it->second.get());
    }
    for (auto [batch, queue] : m_busyBatches)
        batch->nResult = queue->AddPBs(batch->records.data(), static_cast<int>(batch->records.size()),
                                       &batch->lCount, &batch->nAdded);
    m_busyBatches.clear();
}

bool CMngRecvQ::ClaimPbFullReport(pal::DWORD dwCookie) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    auto it = m_mapClients.find(dwCookie);
    return it != m_mapClients.end() && it->second->ClaimPbFullReport();
}

void CMngRecvQ::OnDisconnect(pal::DWORD dwCookie, pal::WPARAM wParam, pal::LPARAM lParam) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    if (dwCookie == 0) {
        for (auto& [cookie, item] : m_mapClients) {
            pal::PostMessage(item->GetClientWnd(), DisconnectTcpMessage(), wParam, lParam);
            item->SetHeadValue(0);
        }
        ZLOG0(ZELLOG_TAG_SVRD, ZELWEXLOG_TRACE, "OnDisconnect");
        return;
    }
    auto it = m_mapClients.find(dwCookie);
    if (it == m_mapClients.end()) return;
    pal::PostMessage(it->second->GetClientWnd(), DisconnectTcpMessage(), wParam, 0);
    it->second->SetHeadValue(0);
    ZLOG0(ZELLOG_TAG_SVRD, ZELWEXLOG_TRACE, "OnDisconnect");
}

void CMngRecvQ::GetShareDataPtr(pal::DWORD dwCookie, MEM_SHAREDATA** ppShareData) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    auto it = m_mapClients.find(dwCookie);
    if (it == m_mapClients.end()) {
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "Nonexistent Cookie(%ld)", static_cast<long>(dwCookie));
        return;
    }
    it->second->GetShareDataPtr(ppShareData);
}

void CMngRecvQ::SetLinkUpAll(std::int32_t lValue) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    for (auto& [cookie, item] : m_mapClients)
        item->SetHeadValue(lValue);
}

void CMngRecvQ::NotifyAll(std::int32_t lCode) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    auto record = std::make_unique<MEM_RP_SLOT>();  // zero-filled
    record->lInUse = 1;
    record->lPartCode = lCode;
    record->lFlags = lCode;
    for (auto& [cookie, item] : m_mapClients) {
        // A full queue is reported as hung by AddRP; the other clients still get the notice.
        item->AddRP(record.get());
    }
}

pal::DWORD CMngRecvQ::FindByProject(const char* pszProjectName) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    if (pszProjectName == nullptr) return 0;
    for (auto& [cookie, item] : m_mapClients) {
        char name[256] = {};
        item->GetProjectName(name, sizeof name);
        if (std::strcmp(name, pszProjectName) == 0) return cookie;
    }
    return 0;
}

void CMngRecvQ::GetProjectName(pal::DWORD dwCookie, char* pszBuffer, std::size_t nSize) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    auto it = m_mapClients.find(dwCookie);
    if (it != m_mapClients.end()) it->second->GetProjectName(pszBuffer, nSize);
}

void CMngRecvQ::RemoveAll() {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    for (const auto& [cookie, item] : m_mapClients)
        ReleaseCookie(cookie);
    m_mapClients.clear();
}

}  // namespace wexshare
