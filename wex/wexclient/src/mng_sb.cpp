#include "wexclient/mng_sb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "pal/clock.h"
#include "pal/message.h"
#include "wexclient/mng_qclient.h"
#include "wexclient/wexclient_defs.h"
#include "wexshare/subjects.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

#include "blanks.h"

namespace wexcli {

namespace {

std::vector<std::string>& PriorityList() {
    static std::vector<std::string> list;
    return list;
}

std::atomic<std::uint64_t> g_timerTaken{0};

std::int32_t& SbCounter() {
    static std::int32_t counter = 9;
    return counter;
}

std::string SubjectOf(const wexshare::MEM_PB_HEAD& record) {
    return std::string(record.szSubject, strnlen(record.szSubject, sizeof record.szSubject));
}

bool IsLocalSubject(const wexshare::MEM_PB_HEAD& record) {
    const std::string_view subject(record.szSubject, strnlen(record.szSubject, sizeof record.szSubject));
    return subject == "pclocal.system" || subject == "pclocal.line";
}

// The record's subject trimmed and cut as NormalizeSubject does, without a copy.
std::string_view NormalizedSubjectView(const wexshare::MEM_PB_HEAD& record) {
    std::string_view subject(record.szSubject, strnlen(record.szSubject, sizeof record.szSubject));
    const std::string_view blanks(kBlanks);
    const std::size_t first = subject.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    subject = subject.substr(first, subject.find_last_not_of(blanks) - first + 1);
    return subject.substr(0, static_cast<std::size_t>(SB_SUBJECT_MAX));
}

std::vector<std::string_view> SplitSegments(std::string_view subject) {
    std::vector<std::string_view> seg;
    for (std::size_t start = 0;;) {
        const std::size_t dot = subject.find('.', start);
        seg.push_back(
            subject.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return seg;
        start = dot + 1;
    }
}

// A registered subject that "*" segments after the first turn into a pattern.
bool IsWildSubject(const std::string& subject) {
    const std::vector<std::string_view> seg = SplitSegments(subject);
    return std::find(seg.begin() + 1, seg.end(), "*") != seg.end();
}

// Where `pattern` stands among the patterns of a publication's segments `pub`: bit k - j set
// for each segment j (1..k) that the pattern stars and the publication does not; -1 when the
// pattern does not match. The exact subject is 0 and the pattern with every segment starred
// the highest, which is the order of delivery.
std::int64_t PatternRank(const std::vector<std::string_view>& pub, const std::string& pattern) {
    const std::vector<std::string_view> seg = SplitSegments(pattern);
    if (seg.size() != pub.size() || seg[0] != pub[0]) return -1;
    const std::size_t k = pub.size() - 1;
    std::int64_t rank = 0;
    for (std::size_t j = 1; j <= k; ++j) {
        if (seg[j] == pub[j]) continue;
        if (seg[j] != "*") return -1;
        // Past 62 segments every further star counts as the last one; such subjects do not
        // fit 32 characters anyway.
        rank |= std::int64_t{1} << std::min<std::size_t>(k - j, 62);
    }
    return rank;
}

// Records are packed, so their fields are read by value (a reference to an unaligned field is
// not allowed).
std::int32_t LocalValue(const wexshare::MEM_PB_HEAD& record) {
    const std::int32_t length = record.lDataLen;
    std::int32_t value = 0;
    std::memcpy(&value, record.szData, static_cast<std::size_t>(std::clamp(length, 0, 4)));
    return value;
}

std::int32_t DataLength(const wexshare::MEM_PB_HEAD& record) {
    const std::int32_t length = record.lDataLen;
    return std::clamp(length, 0, static_cast<std::int32_t>(wexshare::PB_DATA));
}

}  // namespace

std::uint64_t PbRecordsTakenByTimer() {
    return g_timerTaken.load(std::memory_order_relaxed);
}

std::string NormalizeSubject(std::string_view subject, bool* pbCut) {
    std::string text(subject);
    _ttrimString(text, kBlanks);
    const bool cut = text.size() > static_cast<std::size_t>(SB_SUBJECT_MAX);
    if (cut) text.resize(SB_SUBJECT_MAX);
    if (pbCut) *pbCut = cut;
    return text;
}

void CMngSB::LoadPriorityList(const std::string& path) {
    PriorityList() = wexshare::ReadPbServiceIds(path);
}

CMngSB::CMngSB(IClientOwner* pOwner, wexshare::CMngQItem* pQueue, const char* pszPriorityFile)
    : m_pOwner(pOwner), m_pQueue(pQueue) {
    wexshare::OpenSubjectStringMap(m_subjectTable);
    if (PriorityList().empty()) {
        const std::string path =
            pszPriorityFile != nullptr
                ? std::string(pszPriorityFile)
                : zelutil::GetRawSystemPathString(zelutil::ESP_PROGRAM, true) + "data/JxPbSvcId.dat";
        LoadPriorityList(path);
    }
}

CMngSB::~CMngSB() {
    RemoveAll();
}

bool CMngSB::IsPriority(const std::string& subject) const {
    return std::any_of(PriorityList().begin(), PriorityList().end(),
                       [&](const std::string& id) { return subject.starts_with(id); });
}

const CMngSB::SB_INFO* CMngSB::FindInfo(std::int32_t lSbID) const {
    auto id = m_mapIds.find(lSbID);
    if (id == m_mapIds.end()) return nullptr;
    auto subj = m_mapSubjects.find(id->second);
    if (subj == m_mapSubjects.end()) return nullptr;
    auto info = subj->second.find(lSbID);
    return info == subj->second.end() ? nullptr : &info->second;
}

std::int32_t CMngSB::AllocSbSeq(const std::string& subject, std::intptr_t target, std::int16_t sRecvType,
                                std::int16_t sType) {
    if (static_cast<int>(m_mapIds.size()) >= SB_MAX_IDS) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "SB seq allocation number exceeded SIZE(%d)",
                 static_cast<int>(m_mapIds.size()));
        return 0;
    }
    SB_INFO info{target, sRecvType, sType, IsPriority(subject) ? 1 : 0};
    std::int32_t& counter = SbCounter();
    do {
        ++counter;
        if (counter >= 32767) counter = 10;
    } while (m_mapIds.contains(counter));
    const std::int32_t id = counter;
    m_mapIds[id] = subject;
    m_mapSubjects[subject][id] = info;
    if (IsWildSubject(subject)) m_wildSubjects.insert(subject);
    SubjectsChanged();
    if (sType == SB_LATEST || sType == SB_ARRAY) {
        auto& store = sType == SB_LATEST ? m_latestStore : m_arrayStore;
        if (!store.contains(id)) {
            SB_ITEM item;
            item.bPending = 1;
            item.dwTime = pal::GetTickCount();
            item.lSbID = id;
            item.sType = sType;
            item.target = target;
            item.sRecvType = sRecvType;
            store.emplace(id, std::move(item));
        }
    }
    return id;
}

int CMngSB::RemoveSb(std::int32_t lSbID, std::string* pSubject) {
    auto id = m_mapIds.find(lSbID);
    std::string subject;
    if (id != m_mapIds.end()) {
        subject = id->second;
        m_mapIds.erase(id);
    }
    auto subj = m_mapSubjects.find(subject);
    if (subj == m_mapSubjects.end() || !subj->second.contains(lSbID)) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "No search SB id - SB(%d)", static_cast<int>(lSbID));
        return 0;
    }
    if (pSubject) *pSubject = subject;
    subj->second.erase(lSbID);
    if (subj->second.empty()) {
        m_wildSubjects.erase(subject);
        m_mapSubjects.erase(subj);
    }
    SubjectsChanged();
    m_arrayStore.erase(lSbID);
    m_latestStore.erase(lSbID);
    return 1;
}

int CMngSB::CheckOwner(std::intptr_t target, std::int32_t lSbID, std::intptr_t* pOwner,
                       std::string* pSubject) {
    for (const auto& [subject, subs] : m_mapSubjects) {
        auto it = subs.find(lSbID);
        if (it == subs.end()) continue;
        if (pSubject) *pSubject = subject;
        if (pOwner) *pOwner = it->second.target;
        return it->second.target == target ? 1 : 0;
    }
    return 0;
}

bool CMngSB::ClearWindow(pal::HWND hServerWnd, const CancelSender& send, std::intptr_t target) {
    for (auto subj = m_mapSubjects.begin(); subj != m_mapSubjects.end();) {
        const std::string subject = subj->first;
        auto& subs = subj->second;
        for (auto it = subs.begin(); it != subs.end();) {
            if (it->second.target != target) {
                ++it;
                continue;
            }
            const std::int32_t id = it->first;
            if (pal::IsWindow(hServerWnd) && send) {
                const pal::LRESULT answer = send(subject);
                if (static_cast<std::int32_t>(answer) == static_cast<std::int32_t>(0x80004005)) {
                    ZLOG_ERR(ZELLOG_TAG_CLND, "WexServer SendWexSBClear Fail! - SBID(%ld) , SBJ(%s)",
                             static_cast<long>(id), subject.c_str());
                    return false;
                }
                if (static_cast<std::int16_t>(answer & 0xFFFF) == -1)
                    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_SB, "SBC Succeed! - dwHandle(%ld) , SEQ(%ld) , SBJ(%s)",
                         static_cast<long>(target), static_cast<long>(id), subject.c_str());
                else
                    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_SB,
                         "SB currently exists! - dwHandle(%ld), SEQ(%ld), SBJ(%s)", static_cast<long>(target),
                         static_cast<long>(id), subject.c_str());
            }
            m_arrayStore.erase(id);
            m_latestStore.erase(id);
            m_mapIds.erase(id);
            it = subs.erase(it);
            SubjectsChanged();
        }
        if (subs.empty()) m_wildSubjects.erase(subject);
        subj = subs.empty() ? m_mapSubjects.erase(subj) : std::next(subj);
    }
    return true;
}

int CMngSB::TakeQueuedPB(int nMap) {
    if (m_pQueue == nullptr || (nMap != 0 && nMap != 1)) return -1;
    // The server sends no notice while anything is queued, so both mappings are taken to
    // empty: a mapping found empty sends the taker to the other one, and both found empty in
    // turn mean the server has seen the queue empty and will tell of the next record.
    // Records are taken a batch at a time and delivered from the batch itself; a delivery
    // that lets a further notice in (a window that pumps messages) goes on with the same
    // batch, so the order holds, and leaves the next batch to a later turn, so that the
    // record in delivery stays as it is.
    // Each batch comes from the older mapping: the one the server does not write into while
    // it holds records. A notice names the mapping the server wrote into when it sent it, and
    // by the time it is read the client may have drained that one, gone on to the other (so
    // that the server writes into the first again) and left records there.
    if (m_pbBatch.empty()) m_pbBatch.resize(kPbBatchRecords);
    struct Depth {
        int& n;
        explicit Depth(int& depth) : n(++depth) {}
        ~Depth() { --n; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth(m_nTakeDepth);
    int k = nMap;
    for (int delivered = 0; delivered < kPbTurnRecords; ++delivered) {
        if (m_nPbNext >= m_nPbFilled) {
            if (m_nTakeDepth > 1) return k;
            m_nPbNext = m_nPbFilled = 0;
            k = m_pQueue->OlderPbMap();
            int n = m_pQueue->TakePBs(k, m_pbBatch.data(), kPbBatchRecords);
            if (n == 0) {
                n = m_pQueue->TakePBs(1 - k, m_pbBatch.data(), kPbBatchRecords);
                if (n == 0) return -1;
                k = 1 - k;
            }
            m_nPbFilled = n;
            m_nTakenRecords += static_cast<std::uint64_t>(n);
            // The queue is taken in order: the first records taken after the timer found some
            // queued are those it found.
            if (m_nTimerOwed > 0) {
                const std::int32_t timers = std::min(m_nTimerOwed, static_cast<std::int32_t>(n));
                m_nTimerOwed -= timers;
                m_nTimerTaken += static_cast<std::uint64_t>(timers);
                g_timerTaken.fetch_add(static_cast<std::uint64_t>(timers), std::memory_order_relaxed);
            }
        }
        OnPublication(m_pbBatch[static_cast<std::size_t>(m_nPbNext++)]);
    }
    return k;
}

int CMngSB::TakeLeftPBs() {
    if (m_pQueue == nullptr) return -1;
    const std::int32_t queued = m_pQueue->QueuedPbCount();
    // Records the server has queued are announced by a notice, which may still be on its way when
    // the timer comes: only records that were queued at the last tick already, with nothing taken
    // off the queue since, were left behind. A take under way on this thread (a delivery that
    // runs a loop) goes on with them itself.
    const bool left =
        queued > 0 && m_nTakeDepth == 0 && m_nQueuedAtTick > 0 && m_nTakenAtTick == m_nTakenRecords;
    m_nQueuedAtTick = queued;
    m_nTakenAtTick = m_nTakenRecords;
    if (!left) return -1;
    ZLOG_WARN(ZELLOG_TAG_CLND, "PB left in the queue without a notice - Count(%ld)",
              static_cast<long>(queued));
    m_nTimerOwed = queued;
    const int next = TakeQueuedPB(m_pQueue->OlderPbMap());
    // What the server queued after the records the timer found is not the timer's.
    if (next < 0) m_nTimerOwed = 0;
    return next;
}

void CMngSB::SubjectsChanged() {
    ++m_nGeneration;
    m_matchCache.clear();
}

std::vector<std::string> CMngSB::MatchingSubjects(const std::string& subject) const {
    // A publication of a.b.c reaches a.b.c, a.b.*, a.*.c and a.*.* in this order (the
    // patterns of every segment after the first, stars later first); a segment that is "*"
    // in the publication itself matches only a "*". The registered patterns are few, so each
    // is tried against the subject, not each of the subject's 2^k patterns against them.
    std::vector<std::pair<std::int64_t, std::string>> ranked;
    if (m_mapSubjects.contains(subject)) ranked.emplace_back(0, subject);
    const std::vector<std::string_view> pub = SplitSegments(subject);
    for (const std::string& pattern : m_wildSubjects) {
        if (pattern == subject) continue;
        const std::int64_t rank = PatternRank(pub, pattern);
        if (rank >= 0) ranked.emplace_back(rank, pattern);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(ranked.size());
    for (auto& [rank, text] : ranked)
        out.push_back(std::move(text));
    return out;
}

CMngSB::MatchList CMngSB::Matches(const std::string& subject) {
    if (auto it = m_matchCache.find(subject); it != m_matchCache.end()) return it->second;
    // A host that sends many different subjects only costs a fresh match now and then.
    if (m_matchCache.size() >= 4096) m_matchCache.clear();
    auto list = std::make_shared<std::vector<Match>>();
    for (std::string& text : MatchingSubjects(subject)) {
        const auto it = m_mapSubjects.find(text);
        if (it != m_mapSubjects.end()) list->push_back(Match{std::move(text), it});
    }
    return m_matchCache.emplace(subject, std::move(list)).first->second;
}

void CMngSB::OnPublication(const wexshare::MEM_PB_HEAD& record) {
    const std::string_view view = NormalizedSubjectView(record);
    m_subjectKey.assign(view.data(), view.size());
    const MatchList matches = Matches(m_subjectKey);
    if (matches->empty()) return;
    const std::uint64_t generation = m_nGeneration;
    for (const Match& match : *matches) {
        // A delivery that changed the subscriptions leaves the kept positions behind.
        SubjectMap::iterator subj = match.it;
        if (m_nGeneration != generation && (subj = m_mapSubjects.find(match.subject)) == m_mapSubjects.end())
            continue;
        if (match.subject == m_subjectKey) {
            Dispatch(match.subject, subj, record);
            continue;
        }
        // A pattern's subscribers get the publication as one of the pattern: a copy with the
        // pattern as its subject (so "pclocal.*" gets a delivery record, not the local notices'
        // bare value, and what is stored for it carries the pattern).
        wexshare::MEM_PB_HEAD copy = record;
        std::memset(copy.szSubject, 0, sizeof copy.szSubject);
        std::memcpy(copy.szSubject, match.subject.data(),
                    std::min(match.subject.size(), sizeof copy.szSubject - 1));
        Dispatch(match.subject, subj, copy);
    }
}

void CMngSB::Enqueue(const SB_ITEM& item, bool bPriority) {
    (bPriority ? m_queue1 : m_queue2).push_back(item);
}

void CMngSB::DispatchToSubject(const wexshare::MEM_PB_HEAD& record) {
    const std::string subject = NormalizeSubject(SubjectOf(record));
    auto subj = m_mapSubjects.find(subject);
    if (subj == m_mapSubjects.end()) return;
    Dispatch(subject, subj, record);
}

void CMngSB::Dispatch(const std::string& subject, SubjectMap::iterator subj,
                      const wexshare::MEM_PB_HEAD& record) {
    // The time a kind that keeps the record stamps it with, read once and only for such a kind:
    // a window's posted record needs none.
    std::optional<std::uint32_t> stamp;
    const auto now = [&] {
        if (!stamp) stamp = pal::GetTickCount();
        return *stamp;
    };
    // Deliveries may call out and change the subscriptions: then the subject is looked up
    // again and the delivery goes on after the id just served.
    std::uint64_t generation = m_nGeneration;
    auto* subs = &subj->second;
    for (auto cur = subs->begin(); cur != subs->end();) {
        const std::int32_t id = cur->first;
        const SB_INFO info = cur->second;
        switch (info.sType) {
            case SB_LATEST: {
                auto it = m_latestStore.find(id);
                if (it == m_latestStore.end()) {
                    ZLOG_ERR(ZELLOG_TAG_CLND, "SB_LATEST Add Unregistered data Seq(%d), Sbj(%s)",
                             static_cast<int>(id), subject.c_str());
                    break;
                }
                SB_ITEM& item = it->second;
                if (item.lSbID != id) {
                    ZLOG_ERR(ZELLOG_TAG_CLND, "Seq mismatch src(%d)-Tag(%d)", static_cast<int>(id),
                             static_cast<int>(item.lSbID));
                    break;
                }
                if (item.sType != SB_LATEST) {
                    ZLOG_ERR(ZELLOG_TAG_CLND, "PB Type mismatch src(%d)-Tag(%d)",
                             static_cast<int>(info.sType), static_cast<int>(item.sType));
                    break;
                }
                const int wasPending = item.bPending;
                item.dwTime = now();
                item.target = info.target;
                item.record = record;
                item.bPending = 0;
                if (wasPending == 1) Enqueue(item, info.lPriority != 0);
                break;
            }
            case SB_ARRAY: {
                auto it = m_arrayStore.find(id);
                if (it == m_arrayStore.end()) {
                    ZLOG_ERR(ZELLOG_TAG_CLND, "SB_ARRAY Add Unregistered data Seq(%d), Sbj(%s)",
                             static_cast<int>(id), subject.c_str());
                    break;
                }
                SB_ITEM& item = it->second;
                item.dwTime = now();
                const bool wasEmpty = item.list.empty();
                item.list.push_back(record);
                if (wasEmpty) {
                    SB_ITEM queued = item;
                    queued.list.clear();
                    Enqueue(queued, info.lPriority != 0);
                }
                break;
            }
            case SB_PRIORITY: {
                SB_ITEM item;
                item.dwTime = now();
                item.lSbID = id;
                item.sType = SB_PRIORITY;
                item.target = info.target;
                item.sRecvType = info.sRecvType;
                item.record = record;
                m_queue1.push_back(std::move(item));
                break;
            }
            case SB_POSTED:
            case SB_IMMEDIATE:
                DeliverOne(info.target, info.sRecvType, id, info.sType, record);
                break;
            default: {
                SB_ITEM item;
                item.dwTime = now();
                item.lSbID = id;
                item.sType = SB_PLAIN;
                item.target = info.target;
                item.sRecvType = info.sRecvType;
                item.record = record;
                Enqueue(item, info.lPriority != 0);
                break;
            }
        }
        if (m_nGeneration == generation) {
            ++cur;
            continue;
        }
        const auto again = m_mapSubjects.find(subject);
        if (again == m_mapSubjects.end()) return;
        generation = m_nGeneration;
        subs = &again->second;
        cur = subs->upper_bound(id);
    }
}

void CMngSB::PumpQueues() {
    using Clock = std::chrono::steady_clock;
    auto handle = [this](SB_ITEM entry) {
        if (entry.sType == SB_LATEST) {
            auto it = m_latestStore.find(entry.lSbID);
            if (it == m_latestStore.end()) {
                ZLOG_ERR(ZELLOG_TAG_CLND, "SB_LATEST Unregistered seq(%d), Subject(%s)",
                         static_cast<int>(entry.lSbID), SubjectOf(entry.record).c_str());
                return;
            }
            it->second.bPending = 1;
            const SB_ITEM item = it->second;
            DeliverOne(item.target, item.sRecvType, item.lSbID, item.sType, item.record);
        } else if (entry.sType == SB_ARRAY) {
            auto it = m_arrayStore.find(entry.lSbID);
            if (it == m_arrayStore.end()) {
                ZLOG_ERR(ZELLOG_TAG_CLND, "SB_ARRAY Unregistered seq(%d), Sbj(%s)",
                         static_cast<int>(entry.lSbID), SubjectOf(entry.record).c_str());
                return;
            }
            DeliverArray(it->second);
        } else {
            DeliverOne(entry.target, entry.sRecvType, entry.lSbID, entry.sType, entry.record);
        }
    };
    const auto start = Clock::now();
    while (!m_queue1.empty()) {
        SB_ITEM entry = std::move(m_queue1.front());
        m_queue1.pop_front();
        handle(std::move(entry));
        if (Clock::now() - start >= std::chrono::milliseconds(200)) break;
    }
    const auto second = Clock::now();
    while (!m_queue2.empty()) {
        SB_ITEM entry = std::move(m_queue2.front());
        m_queue2.pop_front();
        handle(std::move(entry));
        if (Clock::now() - second >= std::chrono::milliseconds(100)) break;
    }
}

void CMngSB::DeliverOne(std::intptr_t target, std::int16_t sRecvType, std::int32_t lSbID, std::int16_t sType,
                        const wexshare::MEM_PB_HEAD& record) {
    const std::int32_t size = DataLength(record);
    const bool local = IsLocalSubject(record);
    PB_DELIVERY delivery{};
    delivery.lKind =
        (sType == SB_LATEST || sType == SB_ARRAY || sType == SB_PRIORITY || sType == SB_IMMEDIATE) ? sType
                                                                                                   : 0;
    delivery.lCount = 1;
    delivery.lSize = size;
    delivery.pData = record.szData;
    delivery.lOne = 1;
    switch (sRecvType) {
        case RECV_WINDOW: {
            const auto hwnd = static_cast<pal::HWND>(target);
            // The thread that reads the record: 0 when the window is gone.
            const pal::DWORD reader = pal::GetWindowThreadProcessId(hwnd, nullptr);
            if (reader == 0) {
                ZLOG_ERR(ZELLOG_TAG_CLND,
                         "Window does not exist - HWND(%d) Seq(%ld) Subject(%s) DataSize(%ld)",
                         static_cast<int>(hwnd), static_cast<long>(lSbID), SubjectOf(record).c_str(),
                         static_cast<long>(size));
                return;
            }
            if (local) {
                pal::SendMessage(hwnd, WM_WEX_PB, static_cast<pal::WPARAM>(lSbID), LocalValue(record));
            } else if (sType == SB_POSTED) {
                const void* address = NewPosted(record.szData, size);
                AddDelivery(address, DeliveryKind::Posted, reader);
                pal::PostMessage(hwnd, WM_WEX_PB, static_cast<pal::WPARAM>(lSbID),
                                 reinterpret_cast<pal::LPARAM>(address));
            } else {
                const DeliveryScope scope(&delivery, reader);
                pal::SendMessage(hwnd, WM_WEX_PB, static_cast<pal::WPARAM>(lSbID),
                                 reinterpret_cast<pal::LPARAM>(&delivery));
            }
            return;
        }
        case RECV_CALLBACK:
            if (auto fn = reinterpret_cast<WexCallback>(target); fn != nullptr && !local) {
                const DeliveryScope scope(&delivery);
                fn(WM_WEX_PB, static_cast<pal::WPARAM>(lSbID), reinterpret_cast<pal::LPARAM>(&delivery));
            } else if (fn != nullptr) {
                fn(WM_WEX_PB, static_cast<pal::WPARAM>(lSbID), static_cast<pal::LPARAM>(LocalValue(record)));
            }
            return;
        case RECV_EVENT: {
            const std::int32_t hr = m_pOwner ? m_pOwner->FireReceivePB(static_cast<std::uint32_t>(target),
                                                                       lSbID, size, sType, 1, record.szData)
                                             : static_cast<std::int32_t>(0x80070006);
            if (hr < 0) {
                ZLOG_ERR(ZELLOG_TAG_CLND, "PB Fail! - (EvtReceivePB) Seq(%ld) Subject(%s) DataSize(%ld)",
                         static_cast<long>(lSbID), SubjectOf(record).c_str(), static_cast<long>(size));
                if (hr == static_cast<std::int32_t>(0x80070006))
                    ZLOG_ERR0(ZELLOG_TAG_CLND, "No receivers, so SBC");
            }
            return;
        }
        default:
            ZLOG_ERR(ZELLOG_TAG_CLND, "PB RecvType Error - %d", static_cast<int>(sRecvType));
            return;
    }
}

const void* CMngSB::NewPosted(const char* data, std::int32_t size) {
    PB_POSTED* posted = nullptr;
    // The data behind what a record carries is zero: a new record is cleared whole, a reused
    // one only as far as its last data reached.
    std::int32_t dirty = PB_POSTED_DATA;
    if (m_spare.empty()) {
        auto record = std::make_unique_for_overwrite<PB_POSTED>();
        posted = record.get();
        m_posted.emplace(posted, std::move(record));
    } else {
        PostedMap::node_type entry = std::move(m_spare.back());
        m_spare.pop_back();
        posted = entry.mapped().get();
        dirty = std::clamp(posted->lDataLen, 0, PB_POSTED_DATA);
        m_posted.insert(std::move(entry));
    }
    posted->lKind = 4;
    posted->lDataLen = size;
    std::memcpy(posted->szData, data, static_cast<std::size_t>(size));
    if (dirty > size) std::memset(posted->szData + size, 0, static_cast<std::size_t>(dirty - size));
    posted->lByteOrder = 1;
    return posted;
}

void CMngSB::ReleasePosted(PostedMap::iterator it) {
    RemoveDelivery(it->first);
    PostedMap::node_type entry = m_posted.extract(it);
    // A few are kept for the next ones; a burst's worth is given back.
    if (m_spare.size() < 256) m_spare.push_back(std::move(entry));
}

void CMngSB::DeliverArray(SB_ITEM& item) {
    const auto n = static_cast<std::int32_t>(item.list.size());
    if (n == 0) return;
    const std::int32_t len = DataLength(item.list.front());
    // Records sit at a stride of the first record's length; a longer record is cut to it, a
    // shorter one zero-filled, so that no record writes past its place.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(n) * static_cast<std::size_t>(len), 0);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t own = DataLength(item.list[static_cast<std::size_t>(i)]);
        if (own != len)
            ZLOG_WARN(ZELLOG_TAG_CLND, "SB_ARRAY record length differs - Seq(%ld) First(%ld) Record(%ld)",
                      static_cast<long>(item.lSbID), static_cast<long>(len), static_cast<long>(own));
        std::memcpy(data.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(len),
                    item.list[static_cast<std::size_t>(i)].szData,
                    static_cast<std::size_t>(std::min(own, len)));
    }
    const std::string subject = SubjectOf(item.list.front());
    item.list.clear();
    const std::int32_t total = n * len;
    PB_DELIVERY delivery{SB_ARRAY, n, total, data.data(), 1};
    switch (item.sRecvType) {
        case RECV_WINDOW:
            if (const pal::DWORD reader =
                    pal::GetWindowThreadProcessId(static_cast<pal::HWND>(item.target), nullptr);
                reader != 0) {
                const DeliveryScope scope(&delivery, reader);
                pal::SendMessage(static_cast<pal::HWND>(item.target), WM_WEX_PB,
                                 static_cast<pal::WPARAM>(item.lSbID),
                                 reinterpret_cast<pal::LPARAM>(&delivery));
            } else {
                ZLOG_ERR(ZELLOG_TAG_CLND, "Window does not exist - Seq(%ld) Subject(%s) DataSize(%ld)",
                         static_cast<long>(item.lSbID), subject.c_str(), static_cast<long>(total));
            }
            break;
        case RECV_CALLBACK:
            if (auto fn = reinterpret_cast<WexCallback>(item.target)) {
                const DeliveryScope scope(&delivery);
                fn(WM_WEX_PB, static_cast<pal::WPARAM>(item.lSbID), reinterpret_cast<pal::LPARAM>(&delivery));
            }
            break;
        case RECV_EVENT: {
            const std::int32_t hr =
                m_pOwner ? m_pOwner->FireReceivePB(static_cast<std::uint32_t>(item.target), item.lSbID, total,
                                                   SB_ARRAY, static_cast<std::int16_t>(n), data.data())
                         : static_cast<std::int32_t>(0x80070006);
            if (hr < 0) {
                ZLOG_ERR(ZELLOG_TAG_CLND,
                         "PB Fail! - (EvtReceivePB) Seq(%ld) Subject(%s) DataSize(%ld) Array(%ld)",
                         static_cast<long>(item.lSbID), subject.c_str(), static_cast<long>(total),
                         static_cast<long>(n));
                if (hr == static_cast<std::int32_t>(0x80070006))
                    ZLOG_ERR0(ZELLOG_TAG_CLND, "There is no pb receiving module, so SBC");
            }
            break;
        }
        default:
            ZLOG_ERR(ZELLOG_TAG_CLND, "PB array RecvType Error - %d", static_cast<int>(item.sRecvType));
            break;
    }
}

int CMngSB::TakeStoredPB(const void* pAddress, void* pDest, std::int32_t* plByteOrder) {
    auto it = m_posted.find(pAddress);
    if (it == m_posted.end() || pDest == nullptr) return 0;
    std::memcpy(pDest, it->second.get(), sizeof(PB_POSTED));
    if (plByteOrder) *plByteOrder = it->second->lByteOrder;
    ReleasePosted(it);
    return 1;
}

int CMngSB::TakeStoredData(const void* pAddress, void* pDest, std::int32_t nSize, std::int32_t* plLength) {
    auto it = m_posted.find(pAddress);
    if (it == m_posted.end()) return -1;
    const std::int32_t length = std::clamp(it->second->lDataLen, 0, PB_POSTED_DATA);
    if (plLength) *plLength = length;
    const bool fits = length <= nSize && (pDest != nullptr || length == 0);
    if (fits && length > 0) std::memcpy(pDest, it->second->szData, static_cast<std::size_t>(length));
    ReleasePosted(it);
    return fits ? length : 0;
}

void CMngSB::DumpTable() {
    auto* table = static_cast<wexshare::SBJ_MAP*>(m_subjectTable.data());
    if (table == nullptr) return;
    int n = 0;
    for (const auto& [subject, subs] : m_mapSubjects) {
        for (const auto& [id, info] : subs) {
            if (n >= wexshare::SUBJECT_MAP_MAX) break;
            wexshare::SBJ_MAP_ENTRY& e = table->entries[n++];
            e.lSbID = id;
            e.lTarget = static_cast<std::int32_t>(info.target);
            std::memset(e.szSubject, 0, sizeof e.szSubject);
            std::memcpy(e.szSubject, subject.data(), std::min<std::size_t>(subject.size(), 32));
        }
    }
    table->usCount = static_cast<std::uint16_t>(n);
}

void CMngSB::RemoveAll() {
    m_mapIds.clear();
    m_arrayStore.clear();
    m_latestStore.clear();
    m_queue1.clear();
    m_queue2.clear();
    for (const auto& [address, record] : m_posted)
        RemoveDelivery(address);
    m_posted.clear();
    m_mapSubjects.clear();
    m_wildSubjects.clear();
    SubjectsChanged();
}

std::int32_t CMngSB::GetDelayTime() const {
    if (m_queue2.empty()) return 0;
    std::int32_t delay = static_cast<std::int32_t>(m_queue2.back().dwTime - m_queue2.front().dwTime);
    if (!m_queue1.empty())
        delay += static_cast<std::int32_t>(m_queue1.back().dwTime - m_queue1.front().dwTime);
    return delay;
}

std::int32_t CMngSB::GetDelayQSize() const {
    return static_cast<std::int32_t>(m_queue1.size() + m_queue2.size());
}

}  // namespace wexcli
