#include "wexshare/mng_recvq.h"

#include <openssl/rand.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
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

// The fill threads of one CMngRecvQ. Run hands out jobs 0 to n - 1: the calling thread (the
// queues' thread) and the pool's threads each take the next job until none is left, and Run
// returns when every job taken has finished; a thread woken too late to find a job does not
// hold it up. A job is one client's batch, so each client's queue has exactly one writer at a
// time (the thread that took its job), its records go in in order, and whatever the caller
// does after Run (a reply, the next batch) comes after them.
class CMngRecvQ::FillPool {
public:
    // Threads besides the caller: one for every two processors this process may run on past the
    // first two, at most three. The clients that take the records need processors too, and on
    // a small machine the extra threads would only wait for one.
    static int ThreadCount() {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        return std::clamp(processors / 2 - 1, 0, 3);
    }

    explicit FillPool(int nThreads) {
        for (int i = 0; i < nThreads; ++i)
            m_threads.emplace_back([this] { Work(); });
    }
    int Threads() const { return static_cast<int>(m_threads.size()); }
    ~FillPool() {
        {
            pal::MutexLock lock(m_mutex);
            m_bStop = true;
        }
        m_wake.NotifyAll();
        for (std::thread& t : m_threads)
            t.join();
    }
    FillPool(const FillPool&) = delete;
    FillPool& operator=(const FillPool&) = delete;

    // Runs job(i) for every i below n, spread over the pool and the calling thread.
    void Run(int n, const std::function<void(int)>& job) {
        pal::MutexLock lock(m_mutex);
        m_pJob = &job;
        m_nJobs = n;
        m_nNext = 0;
        m_nDone = 0;
        lock.Unlock();
        m_wake.NotifyAll();
        lock.Lock();
        while (m_nNext < m_nJobs) {
            const int i = m_nNext++;
            lock.Unlock();
            job(i);
            lock.Lock();
            ++m_nDone;
        }
        while (m_nDone < m_nJobs)
            m_done.Wait(lock);
        m_pJob = nullptr;
        m_nJobs = 0;
    }

private:
    void Work() {
        pal::MutexLock lock(m_mutex);
        for (;;) {
            while (!m_bStop && m_nNext >= m_nJobs)
                m_wake.Wait(lock);
            if (m_bStop) return;
            const int i = m_nNext++;
            const std::function<void(int)>* job = m_pJob;
            lock.Unlock();
            (*job)(i);
            lock.Lock();
            if (++m_nDone == m_nJobs) m_done.NotifyOne();
        }
    }

    pal::Mutex m_mutex;
    pal::CondVar m_wake;  // jobs to take, or the end: the pool's threads wait on it
    pal::CondVar m_done;  // the last job taken has finished: Run waits on it
    // The round: its jobs, their number, the next one to take and how many have finished.
    const std::function<void(int)>* m_pJob PAL_GUARDED_BY(m_mutex) = nullptr;
    int m_nJobs PAL_GUARDED_BY(m_mutex) = 0;
    int m_nNext PAL_GUARDED_BY(m_mutex) = 0;
    int m_nDone PAL_GUARDED_BY(m_mutex) = 0;
    bool m_bStop PAL_GUARDED_BY(m_mutex) = false;
    std::vector<std::thread> m_threads;  // made and joined by the owner of the pool
};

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
    // Looked up and marked here, on the queues' thread: the records may be shared by several
    // batches, and the fill threads only read them.
    std::vector<std::pair<CMngQItem*, PbBatch*>> jobs;
    std::size_t copies = 0;
    for (PbBatch& batch : batches) {
        batch.nAdded = 0;
        auto it = m_mapClients.find(batch.dwCookie);
        if (it == m_mapClients.end()) {
            ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_ERROR, "Nonexistent Cookie(%ld)",
                 static_cast<long>(batch.dwCookie));
            batch.nResult = -5;
            continue;
        }
        for (MEM_PB_HEAD* record : batch.records)
            if (record != nullptr) record->bIsUsed = 1;
        jobs.emplace_back(it->second.get(), &batch);
        copies += batch.records.size();
    }
    const std::function<void(int)> fill = [&jobs](int i) {
        auto [item, batch] = jobs[static_cast<std::size_t>(i)];
        batch->nResult = item->AddPBs(batch->records.data(), static_cast<int>(batch->records.size()),
                                      &batch->lCount, &batch->nAdded);
    };
    if (jobs.size() >= 2 && copies >= kParallelFillRecords) {
        if (!m_pFillPool) m_pFillPool = std::make_unique<FillPool>(FillPool::ThreadCount());
        if (m_pFillPool->Threads() > 0) {
            m_pFillPool->Run(static_cast<int>(jobs.size()), fill);
            return;
        }
    }
    for (std::size_t i = 0; i < jobs.size(); ++i)
        fill(static_cast<int>(i));
}

void CMngRecvQ::SetFillThreadsForTest(int nThreads) {
    PAL_ASSERT_OWNER(m_thread, "a link's client queues are used on the thread that made them");
    m_pFillPool = std::make_unique<FillPool>(nThreads);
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
