#include "wexshare/mng_qitem.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "pal/message.h"
#include "pal/process.h"
#include "pal/thread_annotations.h"
#include "zelutil/zellog.h"

#include "shared_word.h"

namespace wexshare {

namespace {

// The slot after `index`, from 499 (or any value a damaged head may hold) back to 0.
int NextSlot(std::int32_t index) {
    return (index < 0 || index >= RP_SLOTS - 1) ? 0 : index + 1;
}

// A reply record carries its fields, its subject, lDataLen bytes of data and its two message
// texts; the rest of the data field is zero in every free slot (a new queue is zeroed and a
// taken slot is cleared), so only these parts are copied and cleared.
constexpr std::size_t kRpDataAt = offsetof(MEM_RP_SLOT, szData);
constexpr std::size_t kRpTextAt = offsetof(MEM_RP_SLOT, szMsg1);

std::size_t UsedData(const MEM_RP_SLOT& record) {
    return static_cast<std::size_t>(std::clamp<std::int32_t>(+record.lDataLen, 0, SIZE_DATA));
}

// Copies the used parts of `from` into `to`, whose data behind them is zero already.
void CopyUsedParts(MEM_RP_SLOT* to, const MEM_RP_SLOT* from, std::size_t data) {
    auto* dst = reinterpret_cast<char*>(to);
    const auto* src = reinterpret_cast<const char*>(from);
    std::memcpy(dst, src, kRpDataAt + data);
    std::memcpy(dst + kRpTextAt, src + kRpTextAt, sizeof(MEM_RP_SLOT) - kRpTextAt);
}

bool IsPbSelect(int k) {
    return k == 0 || k == 1;
}

// Process-wide table of running queue timers: timer id -> the item that started it.
struct TimerTable {
    pal::Mutex mutex;
    std::map<pal::UINT_PTR, CMngQItem*> items PAL_GUARDED_BY(mutex);
};

TimerTable& Timers() {
    static TimerTable table;
    return table;
}

void EnterTimer(pal::UINT_PTR id, CMngQItem* item) {
    if (id == 0) return;
    pal::MutexLock lock(Timers().mutex);
    Timers().items[id] = item;
}

void RemoveTimer(pal::UINT_PTR id) {
    pal::MutexLock lock(Timers().mutex);
    Timers().items.erase(id);
}

// Holds the queue's metered section; Leave() gives it back before the scope ends. Without
// `wait`, the section is taken only when it is free at once.
class SectionHold {
public:
    explicit SectionHold(MSECT* section, bool wait = true)
        : section_(section),
          held_((wait ? EnterMeteredSection(section) : TryEnterMeteredSection(section)) == 0) {}
    ~SectionHold() { Leave(); }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;
    bool held() const { return held_; }
    void Leave() {
        if (held_) LeaveMeteredSection(section_);
        held_ = false;
    }

private:
    MSECT* section_;
    bool held_;
};

}  // namespace

pal::UINT WexRpPbMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("_NCMSG_WEX_RP_PB_");
    return message;
}

pal::UINT DisconnectTcpMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("DISCONNECT_TCPMSG");
    return message;
}

CMngQItem::CMngQItem(QueueSide side) : m_side(side) {}

CMngQItem::~CMngQItem() {
    KillCheckTimer();
    KillAliveTimer();
    CloseMaps();
}

MEM_RP_SLOT* CMngQItem::RpSlot(int nSlot) const {
    if (!m_queueMap.IsOpen() || nSlot < 0 || nSlot >= RP_SLOTS) return nullptr;
    return static_cast<MEM_RP_SLOT*>(m_queueMap.data()) + nSlot;
}

MEM_PB_HEAD* CMngQItem::PbRecord(int k, int nRecord) const {
    if (!IsPbSelect(k) || !m_pbMap[k].IsOpen() || nRecord < 0 || nRecord >= PB_RECORDS) return nullptr;
    return static_cast<MEM_PB_HEAD*>(m_pbMap[k].data()) + nRecord;
}

// ---- Opening and closing ----

const pal::SharedMemory* CMngQItem::OpenQueueMap(const char* pszQueueMapName, const char* pszMeteredName) {
    // The server names a queue after its own object, a number unique among its open queues.
    const long self = static_cast<long>(reinterpret_cast<std::intptr_t>(this));
    if (pszQueueMapName != nullptr) {
        std::snprintf(m_szMapName, sizeof m_szMapName, "%s", pszQueueMapName);
    } else {
        std::snprintf(m_szMapName, sizeof m_szMapName, "%s/%ld", QUEUE_MAP_PREFIX, self);
    }
    if (pszMeteredName != nullptr) {
        std::snprintf(m_szMeteredName, sizeof m_szMeteredName, "%s", pszMeteredName);
    } else {
        std::snprintf(m_szMeteredName, sizeof m_szMeteredName, "%s%ld", QUEUE_METERED_PREFIX, self);
    }

    if (m_pMSect != nullptr) {
        CloseMeteredSection(m_pMSect);
        m_pMSect = nullptr;
    }
    m_pMSect = CreateMeteredSection(1, m_szMeteredName);
    if (m_pMSect == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "CreateMeteredSection Fail! - Name(%s)", m_szMeteredName);
        return nullptr;
    }

    m_pHead = nullptr;
    if (!m_queueMap.Open(m_szMapName, Q_MAP_BYTES, pal::SharedMemory::Mode::CreateOrOpen)) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "Failed to allocate file map for RQ %s", m_szMapName);
        return nullptr;
    }
    m_pHead = reinterpret_cast<MEM_Q_HEAD*>(static_cast<char*>(m_queueMap.data()) + Q_HEAD_OFFSET);

    // The opener clears the queue and sets up its head. The other process may already be
    // using the mapping, so this runs under the section like every other change of it.
    {
        SectionHold hold(m_pMSect);
        if (!hold.held()) {
            ZLOG_ERR0(ZELLOG_TAG_WEX, "Enter Metered Section full");
            return nullptr;
        }
        if (m_queueMap.AlreadyExisted()) std::memset(m_queueMap.data(), 0, Q_MAP_BYTES);  // a new one is zero
        MEM_Q_HEAD* head = m_pHead;
        head->lReadIdx = -1;
        head->lWriteIdx = -1;
        head->lQCount = 0;
        for (MEM_PB_DESC& desc : head->pb)
            desc = MEM_PB_DESC{PB_COMMIT_STEP, 0, 0};
        head->lPBSelect = 0;
        head->lLinkUp = 0;
    }

    if (OpenPbMap(0) == 0 || OpenPbMap(1) == 0) return nullptr;
    return &m_queueMap;
}

int CMngQItem::OpenPbMap(int k) {
    if (!IsPbSelect(k) || m_pHead == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "Failed to allocate file map for PB NO.%d %s", k, m_szMapName);
        return 0;
    }
    pal::SharedMemory& map = m_pbMap[k];
    map.Close();
    char name[QUEUE_NAME_LEN + 16];
    std::snprintf(name, sizeof name, "%s/0x000%d_", m_szMapName, k);
    // The whole mapping is reserved; its records take memory only once written. A new one
    // is zero-filled.
    m_lBacked[k] = 0;
    if (!map.Open(name, PB_MAP_BYTES, pal::SharedMemory::Mode::CreateOrOpen)) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "Failed to allocate file map for PB NO.%d %s", k, name);
        return 0;
    }
    SectionHold hold(m_pMSect);
    if (!hold.held()) {
        map.Close();
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Enter Metered Section full");
        return 0;
    }
    m_pHead->pb[k] = MEM_PB_DESC{PB_COMMIT_STEP, 0, 0};
    BackPbRecords(k, 0, PB_COMMIT_STEP);
    return 1;
}

void CMngQItem::BackPbRecords(int k, int nFrom, int nTo) {
    // The committed records get their memory now, in one call, rather than a page fault for
    // every few records as the first publications are written (or read) there. The view keeps
    // its pages while it is open, so each record is backed once.
    nFrom = std::max(nFrom, m_lBacked[k]);
    nTo = std::min(nTo, PB_RECORDS);
    if (nFrom >= nTo) return;
    const std::size_t record = sizeof(MEM_PB_HEAD);
    // A system that cannot back pages ahead gives them on the first touch, as it must; it is
    // not asked again.
    m_pbMap[k].Populate(static_cast<std::size_t>(nFrom) * record,
                        static_cast<std::size_t>(nTo - nFrom) * record);
    m_lBacked[k] = std::max(m_lBacked[k], nTo);
}

void CMngQItem::BackNextStep(int nRecords) {
    const int k = Word(m_pHead->lPBSelect).load(std::memory_order_relaxed);
    if (!IsPbSelect(k) || !m_pbMap[k].IsOpen()) return;
    const std::int32_t count = Word(m_pHead->pb[k].lCount).load(std::memory_order_relaxed);
    const std::int32_t committed = Word(m_pHead->pb[k].lCommitted).load(std::memory_order_relaxed);
    if (count + nRecords > committed && committed >= 0 && committed + PB_COMMIT_STEP < PB_RECORDS)
        BackPbRecords(k, committed, committed + PB_COMMIT_STEP);
}

void CMngQItem::CloseMaps() {
    if (m_pMSect != nullptr) {
        CloseMeteredSection(m_pMSect);
        m_pMSect = nullptr;
    }
    std::memset(m_szMeteredName, 0, sizeof m_szMeteredName);
    std::memset(m_szMapName, 0, sizeof m_szMapName);
    m_pHead = nullptr;
    m_queueMap.Close();
    for (pal::SharedMemory& map : m_pbMap)
        map.Close();
    m_lBacked[0] = m_lBacked[1] = 0;
}

void CMngQItem::Close() {
    PAL_ASSERT_OWNER(m_thread, "a queue's timers and checks run on the thread that made it");
    CloseMaps();
}

// ---- Values read and written without the section ----

std::int32_t CMngQItem::GetHeadValue() {
    return m_pHead != nullptr ? Word(m_pHead->lLinkUp).load(std::memory_order_relaxed) : 0;
}

void CMngQItem::SetHeadValue(std::int32_t lValue) {
    if (m_pHead != nullptr) Word(m_pHead->lLinkUp).store(lValue, std::memory_order_relaxed);
}

MEM_SHAREDATA* CMngQItem::GetShareDataPtr(MEM_SHAREDATA** ppShareData) {
    MEM_SHAREDATA* area = m_pHead != nullptr ? &m_pHead->shareData : nullptr;
    if (ppShareData != nullptr) *ppShareData = area;
    return area;
}

int CMngQItem::Reserved5(int /*nSelect*/) {
    return 0;
}

std::int32_t CMngQItem::GetPbCount(int k) {
    if (m_pHead == nullptr || !IsPbSelect(k)) return 0;
    return Word(m_pHead->pb[k].lCount).load(std::memory_order_relaxed);
}

std::int32_t CMngQItem::GetMaxPbCount() {
    return std::max(GetPbCount(0), GetPbCount(1));
}

std::int32_t CMngQItem::QueuedPbCount() {
    if (m_pHead == nullptr) return 0;
    std::int32_t queued = 0;
    for (MEM_PB_DESC& desc : m_pHead->pb) {
        const std::int32_t count = Word(desc.lCount).load(std::memory_order_relaxed);
        const std::int32_t read = Word(desc.lReadPos).load(std::memory_order_relaxed);
        queued += std::max(count - read, 0);
    }
    return queued;
}

std::int32_t CMngQItem::GetQueueCount() {
    if (m_pHead == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MemStatus file map is NULL");
        return -1;
    }
    return Word(m_pHead->lQCount).load(std::memory_order_relaxed);
}

void CMngQItem::GetQueueMapName(char* pszBuffer) {
    if (pszBuffer != nullptr) std::memcpy(pszBuffer, m_szMapName, QUEUE_NAME_LEN);
}

void CMngQItem::GetMeteredName(char* pszBuffer) {
    if (pszBuffer != nullptr) std::memcpy(pszBuffer, m_szMeteredName, QUEUE_NAME_LEN);
}

std::int32_t CMngQItem::GetStatus() {
    if (m_pHead == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MemStatus file map is NULL");
        return 0;
    }
    return Word(m_pHead->lStatus).load(std::memory_order_relaxed);
}

// ---- Values under the section ----

void CMngQItem::SetStatus(std::int32_t lValue) {
    if (m_pHead == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MemStatus file map is NULL");
        return;
    }
    SectionHold hold(m_pMSect);
    if (!hold.held()) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Enter Metered Section full");
        return;
    }
    m_pHead->lStatus = lValue;
}

int CMngQItem::IsRpSlotFree(int nSlot) {
    if (m_pHead == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MemStatus file map is NULL");
        return 1;
    }
    MEM_RP_SLOT* slot = RpSlot(nSlot);
    if (slot == nullptr) return 1;
    SectionHold hold(m_pMSect);
    if (!hold.held()) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Enter Metered Section full");
        return 1;
    }
    return slot->lInUse != 0 ? 0 : 1;
}

void CMngQItem::SetOwner(CBaseObject* pOwner) {
    m_pOwner = pOwner;
}

// ---- Server side ----

void CMngQItem::GetProjectName(char* pszBuffer, std::size_t nSize) {
    if (pszBuffer != nullptr && nSize > 0) std::snprintf(pszBuffer, nSize, "%s", m_strProjectName.c_str());
}

void CMngQItem::SetProjectName(const char* pszName) {
    m_strProjectName = pszName != nullptr ? pszName : "";
}
void CMngQItem::SetClientWnd(pal::HWND hWnd) {
    m_hClientWnd = hWnd;
}
void CMngQItem::SetCookie(pal::DWORD dwCookie) {
    m_dwCookie = dwCookie;
}
void CMngQItem::SetClientPid(pal::DWORD dwPid) {
    m_dwClientPid = dwPid;
}

int CMngQItem::AddRP(MEM_RP_SLOT* pRecord) {
    if (pRecord == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_Q_HEAD* can not be NULL");
        return -1;
    }
    // The client's window is looked up as the reply's notice will find it: while the server holds
    // a message connection to the client, whose end it reads as it happens, that costs no look
    // at the system per reply. A client that ended before its end was read makes the notice fail,
    // which is checked below.
    if (m_hClientWnd == 0 || !pal::IsWindowReachable(m_hClientWnd)) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "WexClient window does not exist.");
        return -1;
    }
    if (m_pHead == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MemStatus file map is NULL");
        return -1;
    }
    SectionHold hold(m_pMSect);
    if (!hold.held()) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Enter Metered Section full");
        return -1;
    }
    MEM_Q_HEAD* head = m_pHead;
    if (head->lQCount >= RP_SLOTS) {
        m_lMaxQCount = RP_SLOTS;
        const long begin = head->lReadIdx, end = head->lWriteIdx, count = head->lQCount;
        hold.Leave();
        ZLOG_ERR(ZELLOG_TAG_WEX, "Q FULL Begin=%ld ~ End=%ld Count=%ld", begin, end, count);
        if (m_pOwner != nullptr) m_pOwner->OnServerKill(static_cast<std::int32_t>(m_dwCookie));
        return -2;
    }
    const int write = NextSlot(head->lWriteIdx);
    head->lWriteIdx = write;
    head->lQCount = std::max(head->lQCount, 0) + 1;
    if (head->lQCount > m_lMaxQCount) {
        m_lMaxQCount = head->lQCount;
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RP, "RP IN - Map Max Count=%ld", static_cast<long>(m_lMaxQCount));
    }
    pRecord->lInUse = 1;
    MEM_RP_SLOT* slot = RpSlot(write);
    const std::size_t data = UsedData(*pRecord);
    // A reply the client never took still has data behind the new record's.
    if (slot->lInUse != 0) std::memset(slot->szData + data, 0, sizeof slot->szData - data);
    CopyUsedParts(slot, pRecord, data);
    hold.Leave();
    if (!pal::PostMessage(m_hClientWnd, WexRpPbMessage(), 1, write) && !pal::IsWindow(m_hClientWnd)) {
        // The client ended after the look-up: the reply lies in a queue nobody reads.
        ZLOG_ERR0(ZELLOG_TAG_WEX, "WexClient window does not exist.");
        return -1;
    }
    return write;
}

int CMngQItem::RecommitPbMap(int k) {
    MEM_PB_DESC& desc = m_pHead->pb[k];
    // The mapping is reserved whole; committing a step only widens the part in use.
    if (desc.lCommitted + PB_COMMIT_STEP < PB_RECORDS) {
        BackPbRecords(k, desc.lCommitted, desc.lCommitted + PB_COMMIT_STEP);
        // Stored whole: read outside the section as a hint (BackNextStep).
        Word(desc.lCommitted).store(desc.lCommitted + PB_COMMIT_STEP, std::memory_order_relaxed);
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_WARNING, "---- PB NO.%d File map Recommit, total size%d ----", k,
             static_cast<int>(desc.lCommitted));
        return 1;
    }
    m_lMaxPbCount = PB_RECORDS;
    return 0;
}

int CMngQItem::AddPB(const MEM_PB_HEAD* pRecord, std::int32_t* plCount) {
    return AddPBs(&pRecord, 1, plCount, nullptr);
}

int CMngQItem::AddPBs(const MEM_PB_HEAD* const* ppRecords, int nRecords, std::int32_t* plCount, int* pnAdded,
                      bool bWait) {
    if (pnAdded != nullptr) *pnAdded = 0;
    if (ppRecords == nullptr || nRecords <= 0 || ppRecords[0] == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_Q_HEAD* can not be NULL");
        return -2;
    }
    if (m_hClientWnd == 0) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "WexClient window does not exist.");
        return -1;
    }
    if (m_pHead == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MemStatus file map is NULL");
        return -2;
    }
    int added = 0;
    int result = 0;
    int noticeMap = -1;  // the mapping the notice names, once a part found the client's queue empty
    bool nullRecord = false;
    int k = 0;
    int committed = 0;
    std::int32_t count = 0;
    // The records go in a part at a time, each under a hold of its own, and a client waiting to
    // take its records gets the section between two parts: held over a whole block (thousands of
    // records when the server catches up with the host), the section kept the client's take
    // waiting for milliseconds, the client fell behind the stream and its queue ran full.
    while (result == 0 && added < nRecords) {
        BackNextStep(kPbRecordsPerHold);
        if (added > 0) HandOverMeteredSection(m_pMSect);
        SectionHold hold(m_pMSect, bWait || added > 0);
        if (!hold.held() && !bWait && added == 0 && m_pMSect != nullptr) {
            result = kPbSectionBusy;
            break;
        }
        if (!hold.held()) {
            ZLOG_ERR0(ZELLOG_TAG_WEX, "Enter Metered Section full");
            result = -4;
            break;
        }
        k = m_pHead->lPBSelect;
        if (!IsPbSelect(k)) {
            hold.Leave();
            ZLOG_ERR(ZELLOG_TAG_WEX, "lPBSelect error -%d", k);
            result = -2;
            break;
        }
        MEM_PB_DESC& desc = m_pHead->pb[k];
        // Both mappings empty: the client has taken everything. It is told of the records that
        // follow, and drains both mappings to empty before it waits for the next notice; while
        // anything is queued it needs none. A later overflow is news again.
        const bool wasEmpty = desc.lCount == 0 && m_pHead->pb[1 - k].lCount == 0;
        if (wasEmpty) m_bPbFullReported = false;
        const int partEnd = std::min(nRecords, added + kPbRecordsPerHold);
        const int partStart = added;
        for (; added < partEnd; ++added) {
            const MEM_PB_HEAD* record = ppRecords[added];
            if (record == nullptr) {
                nullRecord = true;
                result = -2;
                break;
            }
            const std::int32_t at = desc.lCount;
            // A count beyond the mapping (a damaged head) is treated as a full mapping.
            if (at < 0 || at >= PB_RECORDS || (at >= desc.lCommitted && RecommitPbMap(k) == 0)) {
                result = -3;
                break;
            }
            // The slot is zero behind what it carried (the taker clears that much), so the
            // record's used bytes are all it needs.
            std::memcpy(PbRecord(k, at), record, PbUsedBytes(*record));
            // Stored whole: the taker reads the count outside the section to back its pages.
            Word(desc.lCount).store(at + 1, std::memory_order_relaxed);
        }
        count = desc.lCount;
        committed = desc.lCommitted;
        if (added > partStart && wasEmpty && noticeMap < 0) noticeMap = k;
        if (added > partStart && count > m_lMaxPbCount) {
            m_lMaxPbCount = count;
            ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_PB, "PB IN - Map Max Count=%ld",
                 static_cast<long>(m_lMaxPbCount));
        }
    }
    if (plCount != nullptr) *plCount = count;
    if (pnAdded != nullptr) *pnAdded = added;
    // One notice for the whole batch, after its last part: a client that had taken everything
    // sleeps until then, and does not contend with the parts for the section.
    if (noticeMap >= 0) pal::PostMessage(m_hClientWnd, WexRpPbMessage(), 0, noticeMap);
    if (result == -3) ZLOG_ERR(ZELLOG_TAG_WEX, "PB NO.%d FULL - MAX %d", k, committed);
    if (nullRecord) ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_Q_HEAD* can not be NULL");
    return result;
}

int CMngQItem::OlderPbMap() {
    if (m_pHead == nullptr) return 0;
    const int select = Word(m_pHead->lPBSelect).load(std::memory_order_relaxed);
    if (!IsPbSelect(select)) return 0;
    // The server writes into the selected mapping; the other one, while it holds records,
    // holds the older ones.
    return Word(m_pHead->pb[1 - select].lCount).load(std::memory_order_relaxed) > 0 ? 1 - select : select;
}

bool CMngQItem::ClaimPbFullReport() {
    return !std::exchange(m_bPbFullReported, true);
}

// ---- Client side ----

int CMngQItem::TakeRP(MEM_RP_SLOT* pBuffer, std::size_t dataZeroFrom) {
    if (pBuffer == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_Q_HEAD* can not be NULL");
        return -1;
    }
    if (m_pHead == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MemStatus file map is NULL");
        return -1;
    }
    SectionHold hold(m_pMSect);
    if (!hold.held()) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Enter Metered Section full");
        return -1;
    }
    MEM_Q_HEAD* head = m_pHead;
    // With nothing queued the read index stays: moving it would put it past the slot the
    // server writes next, and that reply would be skipped.
    if (head->lQCount <= 0) {
        head->lQCount = 0;
        return -1;
    }
    const int read = NextSlot(head->lReadIdx);
    head->lReadIdx = read;
    --head->lQCount;
    MEM_RP_SLOT* slot = RpSlot(read);
    if (slot->lInUse == 0) return -1;
    const std::size_t data = UsedData(*slot);
    CopyUsedParts(pBuffer, slot, data);
    const std::size_t dirty = std::min<std::size_t>(dataZeroFrom, sizeof pBuffer->szData);
    if (dirty > data) std::memset(pBuffer->szData + data, 0, dirty - data);
    std::memset(slot, 0, kRpDataAt + data);
    std::memset(slot->szMsg1, 0, sizeof(MEM_RP_SLOT) - kRpTextAt);
    return read;
}

int CMngQItem::TakePB(int k, MEM_PB_HEAD* pBuffer) {
    return TakePBs(k, pBuffer, 1) > 0 ? 1 : 0;
}

int CMngQItem::TakePBs(int k, MEM_PB_HEAD* pBuffers, int nMax) {
    if (pBuffers == nullptr || nMax <= 0) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_Q_HEAD* can not be NULL");
        return 0;
    }
    if (m_pHead == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MemStatus file map is NULL");
        return 0;
    }
    if (!IsPbSelect(k)) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "lPBSelect error -%d", k);
        return 0;
    }
    // The records the server has written get their pages in this view before the section is
    // taken: a page fault for every few records under the section would hold up the server.
    if (const std::int32_t written = Word(m_pHead->pb[k].lCount).load(std::memory_order_relaxed); written > 0)
        BackPbRecords(k, 0, (written + PB_COMMIT_STEP - 1) / PB_COMMIT_STEP * PB_COMMIT_STEP);
    SectionHold hold(m_pMSect);
    if (!hold.held()) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Enter Metered Section full");
        return 0;
    }
    MEM_PB_DESC& desc = m_pHead->pb[k];
    if (desc.lCount == 0) return 0;
    // The server writes the next publications into the other mapping while this one drains.
    if (m_pHead->lPBSelect == k)
        Word(m_pHead->lPBSelect).store(k + 1 > 1 ? 0 : k + 1, std::memory_order_relaxed);
    int taken = 0;
    bool unused = false;
    while (taken < nMax) {
        MEM_PB_HEAD* record = desc.lReadPos < desc.lCount ? PbRecord(k, desc.lReadPos) : nullptr;
        if (record == nullptr) {  // drained, or a position beyond the mapping
            Word(desc.lCount).store(0, std::memory_order_relaxed);
            desc.lReadPos = 0;
            break;
        }
        // The used bytes are taken and cleared; the rest of the slot is zero already, and
        // the rest of the buffer is left as it was (nothing reads past lDataLen).
        const std::size_t used = PbUsedBytes(*record);
        std::memcpy(&pBuffers[taken], record, used);
        std::memset(record, 0, used);
        ++desc.lReadPos;
        if (pBuffers[taken].bIsUsed == 0) {
            unused = true;
            break;
        }
        ++taken;
        if (desc.lReadPos >= desc.lCount) {
            Word(desc.lCount).store(0, std::memory_order_relaxed);
            desc.lReadPos = 0;
            break;
        }
    }
    hold.Leave();
    if (unused) ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_PB_HEAD bIsUsed=0.");
    return taken;
}

int CMngQItem::CheckServerAlive() {
    PAL_ASSERT_OWNER(m_thread, "a queue's timers and checks run on the thread that made it");
    if (m_pOwner == nullptr) {
        KillAliveTimer();
        m_bDead = true;
        CloseMaps();
        ZLOG_ERR0(ZELLOG_TAG_WEX, "CBaseObject* can not be NULL");
        return 0;
    }
    const std::int32_t pid = m_pOwner->GetServerPid();
    if (pid != 0 && pal::Process::IsAlive(static_cast<pal::DWORD>(pid))) return 1;
    ZLOG_ERR0(ZELLOG_TAG_WEX, "WexServer is dead.");
    KillAliveTimer();
    m_bDead = true;
    CloseMaps();
    m_pOwner->OnServerDead(m_lClientNo);
    return 0;
}

// ---- Timers ----

void CMngQItem::KillCheckTimer() {
    if (m_nCheckTimer == 0) return;
    pal::KillTimer(0, m_nCheckTimer);
    RemoveTimer(m_nCheckTimer);
    m_nCheckTimer = 0;
}

void CMngQItem::KillAliveTimer() {
    if (m_nAliveTimer == 0) return;
    pal::KillTimer(0, m_nAliveTimer);
    RemoveTimer(m_nAliveTimer);
    m_nAliveTimer = 0;
}

void CMngQItem::StartCheckTimer() {
    PAL_ASSERT_OWNER(m_thread, "a queue's timers and checks run on the thread that made it");
    KillCheckTimer();
    m_nCheckTimer = pal::SetTimer(0, 0, kCheckTimerMs, &CMngQItem::TimerProc);
    EnterTimer(m_nCheckTimer, this);
}

void CMngQItem::StartAliveTimer() {
    KillAliveTimer();
    m_nAliveTimer = pal::SetTimer(0, 0, kAliveTimerMs, &CMngQItem::TimerProc);
    EnterTimer(m_nAliveTimer, this);
}

void CMngQItem::TimerProc(pal::HWND /*hWnd*/, pal::UINT uMsg, pal::UINT_PTR nIDEvent, pal::DWORD /*dwTime*/) {
    if (uMsg != pal::WM_TIMER) return;
    CMngQItem* item = nullptr;
    {
        pal::MutexLock lock(Timers().mutex);
        auto it = Timers().items.find(nIDEvent);
        if (it == Timers().items.end()) return;
        item = it->second;
    }
    if (item == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "CMngQItem* can not be NULL");
        return;
    }
    if (nIDEvent == item->m_nCheckTimer) {
        // The check timer runs once; on the client side it hands over to the alive watch.
        item->KillCheckTimer();
        if (item->m_side == QueueSide::Client) item->StartAliveTimer();
    } else if (nIDEvent == item->m_nAliveTimer) {
        item->CheckServerAlive();
    }
}

}  // namespace wexshare
