/*
 * Keeps which clients, known by cookie, subscribe to which subject and how often, and delivers the
 * host's publications to them. A subject gets its key with its first client and loses it with its
 * last, so the subject map and the key map have to change together. FanOutPB checks and deciphers
 * a publication, matches its clients and either queues it at once or collects it until the
 * outermost block ends. Matches are cached, so each change of subscriptions first calls
 * ForgetMatches. No method here takes a lock, so callers must keep their calls from overlapping.
 */
#include "wexserver/hostlink/mng_sb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>

#include "pal/clock.h"
#include "wexlink/records.h"
#include "zelutil/zellog.h"

namespace wexsvr {

namespace {

// Shared by all registries. AllocSbKey looks at it only when a subject is first registered, so a
// list loaded later does not change subjects already there.
std::vector<std::string> g_pbServices;

constexpr char kIndexSubject[] = "stock.indexi.180";
// A client's publication count from which every thousandth is reported to the host.
constexpr std::int32_t kPbCountReport = 4000;

}  // namespace

// The first list that is not empty stays for good. If reading yields nothing, a later call may try
// again.
void LoadPbServiceList(const std::string& strPath) {
    if (!g_pbServices.empty() || strPath.empty()) return;
    g_pbServices = wexshare::ReadPbServiceIds(strPath);
}

const std::vector<std::string>& PbServiceList() {
    return g_pbServices;
}

CMngSB::CMngSB(const std::string& strPbServiceListPath) {
    wexshare::OpenSubjectStringMap(m_DumpMap);
    LoadPbServiceList(strPbServiceListPath);
}

CMngSB::~CMngSB() = default;

// Counts one more subscription of the client. A non-zero return is the key of a subject that is
// new here; 0 means that it was already registered or that no key is free. pwCount gets the
// client's new count only when it repeats a subscription: its first call gives 0, its second 2.
std::uint16_t CMngSB::AllocSbKey(pal::DWORD dwCookie, const std::string& strSubject, std::uint16_t* pwCount) {
    if (pwCount != nullptr) *pwCount = 0;
    ForgetMatches();
    if (auto it = m_mapSubjects.find(strSubject); it != m_mapSubjects.end()) {
        // try_emplace leaves an existing count alone and starts a new client at 0, so the
        // increment is right for both.
        auto [client, added] = it->second.clients.try_emplace(dwCookie, 0);
        ++client->second;
        if (!added && pwCount != nullptr) *pwCount = client->second;
        return 0;
    }
    // Keys run from 10 to 32767, which makes 32758 of them. Refusing here also guarantees that the
    // search below finds a free key and ends.
    if (m_mapKeys.size() >= 32758) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, "There is no SB SEQ available");
        return 0;
    }
    // The key given last is not stepped over in advance. The next search moves past it only while
    // it is in use, so a key released in between can be given again.
    while (m_mapKeys.count(m_wNextKey) != 0)
        m_wNextKey = m_wNextKey >= 32767 ? 10 : static_cast<std::uint16_t>(m_wNextKey + 1);
    SubjectEntry entry;
    entry.clients[dwCookie] = 1;
    entry.wKey = m_wNextKey;
    for (const std::string& id : g_pbServices) {
        // A listed service matches as a prefix: the subject has to begin with the id.
        if (strSubject.compare(0, id.size(), id) == 0) {
            entry.bListed = true;
            break;
        }
    }
    m_mapSubjects.emplace(strSubject, entry);
    m_mapKeys.emplace(entry.wKey, strSubject);
    return entry.wKey;
}

// Takes back one subscription and returns the key only when the subject has no client left. With
// client A at 2 and B at 1, both releases by A return 0, and the one by B then returns the key.
// pwCount gets the client's remaining count and is not written when the subject or client is
// unknown.
std::uint16_t CMngSB::ReleaseSbKey(pal::DWORD dwCookie, const std::string& strSubject,
                                   std::uint16_t* pwCount) {
    ForgetMatches();
    auto it = m_mapSubjects.find(strSubject);
    if (it == m_mapSubjects.end()) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Unregistered Subject(%s)", strSubject.c_str());
        return 0;
    }
    auto client = it->second.clients.find(dwCookie);
    if (client == it->second.clients.end()) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Unregistered Cookie(%d), Subject(%s)", static_cast<int>(dwCookie),
                 strSubject.c_str());
        return 0;
    }
    --client->second;
    if (pwCount != nullptr) *pwCount = client->second;
    if (client->second > 0) return 0;
    it->second.clients.erase(client);
    if (!it->second.clients.empty()) return 0;
    // Copied first, as erasing the subject destroys the entry that holds the key.
    const std::uint16_t key = it->second.wKey;
    m_mapKeys.erase(key);
    m_mapSubjects.erase(it);
    return key;
}

bool CMngSB::IsListed(const std::string& strSubject) const {
    auto it = m_mapSubjects.find(strSubject);
    return it != m_mapSubjects.end() && it->second.bListed;
}

// Builds a cancel message that is a header alone, with the subject's key in dwInxID. pMessage must
// have room for a WexRqHeader; it needs no alignment, since the header is built locally and copied
// over.
void CMngSB::BuildCancelHeader(std::uint16_t wKey, std::uint16_t wMid, const std::string& strSubject,
                               std::uint8_t* pMessage) {
    wexlink::WexRqHeader h{};
    h.nLen = sizeof(h);
    h.cType = wexlink::DM_SBC_ID;
    h.wMid = wMid;
    h.dwInxID = wKey;
    wexlink::SetSubject(h.szSubject, strSubject.c_str());
    std::memcpy(pMessage, &h, sizeof(h));
}

// Takes the client out of every subject it holds. For each subject left without clients, the entry
// goes first and then a cancel is sent to the host.
void CMngSB::RemoveClient(pal::DWORD dwCookie) {
    ForgetMatches();
    for (auto it = m_mapSubjects.begin(); it != m_mapSubjects.end();) {
        auto client = it->second.clients.find(dwCookie);
        if (client == it->second.clients.end()) {
            ++it;
            continue;
        }
        // The client leaves whatever its count: a count left behind would keep the subject
        // registered for a client that is gone, publications routed to nobody and the host's
        // subscription never cancelled.
        it->second.clients.erase(client);
        if (!it->second.clients.empty()) {
            ++it;
            continue;
        }
        // Subject and key are needed for the cancel message after the entry is gone, so they are
        // copied before the erase.
        const std::string subject = it->first;
        const std::uint16_t key = it->second.wKey;
        m_mapKeys.erase(key);
        it = m_mapSubjects.erase(it);
        std::uint8_t message[sizeof(wexlink::WexRqHeader)];
        BuildCancelHeader(key, m_Owner.mid ? m_Owner.mid() : 0, subject, message);
        if (m_Owner.sendFrame && m_Owner.sendFrame(message) == 0) {
            ZLOG_ERR(ZELLOG_TAG_SVRD, "SendRQSBData Fail! Subject(%s)", subject.c_str());
            return;
        }
    }
}

// Collects the clients of each registered pattern the subject fits. The set gives a client that
// subscribes through several patterns one copy only, and puts the cookies in ascending order.
void CMngSB::MatchClients(const std::string& strSubject, std::set<pal::DWORD>* pCookies) const {
    for (const std::string& pattern : wexlink::SubjectPatterns(strSubject))
        if (auto it = m_mapSubjects.find(pattern); it != m_mapSubjects.end())
            for (const auto& [cookie, count] : it->second.clients)
                pCookies->insert(cookie);
}

// The reference points into the cache and holds only until the matches are forgotten, so a caller
// that may change subscriptions has to copy it. A subject without clients is cached too, as an
// empty list.
const std::vector<pal::DWORD>& CMngSB::MatchedClients(std::string_view strSubject) {
    // Publications of one subject come in runs: the last answer serves the run without a hash.
    if (m_pLastMatch != nullptr && strSubject == m_strLastMatch) return *m_pLastMatch;
    if (auto it = m_matchCache.find(strSubject); it != m_matchCache.end()) {
        m_strLastMatch.assign(strSubject);
        m_pLastMatch = &it->second;
        return it->second;
    }
    // Subjects are few; a host that sends many different ones only costs a fresh match.
    if (m_matchCache.size() >= 4096) ForgetMatches();
    std::string subject(strSubject);
    std::set<pal::DWORD> cookies;
    MatchClients(subject, &cookies);
    // Has to come before the emplace below, which moves `subject` away.
    m_strLastMatch = subject;
    m_pLastMatch =
        &m_matchCache.emplace(std::move(subject), std::vector<pal::DWORD>(cookies.begin(), cookies.end()))
             .first->second;
    return *m_pLastMatch;
}

// Reports to the host when publications of the index subject come too far apart. A tick of 0 means
// none has been seen yet, so the first one only starts the measurement.
void CMngSB::WatchIndex(const wexshare::MEM_PB_HEAD& record) {
    if (std::strncmp(record.szSubject, kIndexSubject, sizeof(record.szSubject)) != 0) return;
    const pal::DWORD now = pal::GetTickCount();
    // The two values are read only from a publication that carries them (offset 25 and its four
    // bytes): the bytes behind a shorter one are not its own.
    if (m_dwIndexTick != 0 && now - m_dwIndexTick > 5000 && record.lDataLen >= 29) {
        const std::uint32_t hhmmss = wexlink::GetBE32(record.szData + 12);
        const std::uint32_t value = wexlink::GetBE32(record.szData + 25);
        // The time is a decimal number, hhmmss: only 09:01:01 to 16:00:00 is reported. 101530
        // splits into 101530 / 10000 = 10, 1015 % 100 = 15 and 101530 % 100 = 30.
        if (hhmmss >= 90101 && hhmmss <= 160000 && m_Owner.reportError) {
            const pal::DWORD gap = now - m_dwIndexTick;
            const std::time_t t = std::time(nullptr);
            std::tm local{};
            localtime_r(&t, &local);
            char clock[16];
            std::strftime(clock, sizeof(clock), "%H:%M:%S", &local);
            char text[256];
            // The delay is given as the gap less 2000 ms, so a gap of 7500 reads 5500. It cannot
            // wrap below zero, because only gaps above 5000 get here.
            std::snprintf(text, sizeof(text), "Delayed reception(%ums)`%u`%02d:%02d:%02d`%s`%u ", gap - 2000,
                          gap - 2000, static_cast<int>(hhmmss / 10000), static_cast<int>(hhmmss / 100 % 100),
                          static_cast<int>(hhmmss % 100), clock, value);
            m_Owner.reportError(text);
        }
    }
    // Set for each index publication, reported or not, so the next gap is measured from this one.
    m_dwIndexTick = now;
}

// Logs and reports the outcome of queueing one record for one client. False tells a caller that
// delivers client by client to stop; FlushBlock ignores the result, as its queues are already
// filled. pEntry serves only the trace and may be null.
bool CMngSB::HandleAddResult(int result, pal::DWORD dwCookie, const wexshare::MEM_PB_HEAD& record,
                             std::int32_t lCount, std::string_view strSubject, const SubjectEntry* pEntry) {
    const int subjectLen = static_cast<int>(strSubject.size());
    switch (result) {
        case -1:
            ZLOG_ERR(ZELLOG_TAG_SVRD,
                     "WexClient is dead! AddPB Fail - Subject(%.*s), DataSize(%ld), Cookie(%ld)", subjectLen,
                     strSubject.data(), static_cast<long>(record.lDataLen), static_cast<long>(dwCookie));
            return false;
        // The callers here also use this code when there is no receive queue at all.
        case -2:
            ZLOG_ERR0(ZELLOG_TAG_SVRD, "PB File Map NULL!");
            return false;
        case -3:
            // The client does not take its publications: it is reported as hung, and the
            // clients after it still get theirs (a stuck client must not hold them up). Each
            // client is reported once for each time its queue runs full.
            if (m_Owner.pObject != nullptr && m_pRecvQ != nullptr && m_pRecvQ->ClaimPbFullReport(dwCookie)) {
                m_bFullReported = true;
                m_Owner.pObject->OnServerKill(static_cast<std::int32_t>(dwCookie));
            }
            return true;
        default:
            break;
    }
    if (result < 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "AddPB Fail - Subject(%.*s),DataSize(%ld),Cookie(%ld)", subjectLen,
                 strSubject.data(), static_cast<long>(record.lDataLen), static_cast<long>(dwCookie));
        return true;
    }
    if (pEntry != nullptr)
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_PB,
             "PB Succeed(%.*s)! - Seq(%d) , Cookie(%d) , Ref(%d) , DataSize(%ld) , QSize(%d)", subjectLen,
             strSubject.data(), pEntry->wKey, static_cast<int>(dwCookie),
             static_cast<int>(pEntry->clients.count(dwCookie) ? pEntry->clients.at(dwCookie) : 0),
             static_cast<long>(record.lDataLen), lCount);
    else
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_PB, "PB Succeed(%.*s)! - Cookie(%d) , DataSize(%ld) , QSize(%d)",
             subjectLen, strSubject.data(), static_cast<int>(dwCookie), static_cast<long>(record.lDataLen),
             lCount);
    // Counts 4000, 5000, 6000 and so on are reported; 3000 and 4500 are not.
    if (lCount >= kPbCountReport && lCount % 1000 == 0 && m_Owner.reportError) {
        char project[64] = {};
        if (m_pRecvQ != nullptr) m_pRecvQ->GetProjectName(dwCookie, project, sizeof(project));
        char text[160];
        std::snprintf(text, sizeof(text), "OnReceive PRJ(%s): PB FileMap PB Count %d , SB(%d)", project,
                      lCount, static_cast<int>(m_mapSubjects.size()));
        m_Owner.reportError(text);
        ZLOG_ERR(ZELLOG_TAG_SVRD, "%s", text);
    }
    return true;
}

// Takes one publication from the host and changes the record in place: fill mark, deciphered data,
// flags. Within a block it only stores the record, otherwise it queues it for each matching client
// straight away.
void CMngSB::FanOutPB(wexshare::MEM_PB_HEAD* pRecord) {
    // This check has to come first, since the length decides how many bytes of szData are
    // deciphered and copied later.
    if (pRecord->lDataLen > wexshare::PB_DATA || pRecord->lDataLen < 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "PB buffer is abnormally large -%d (max %d)", pRecord->lDataLen,
                 wexshare::PB_DATA);
        return;
    }
    WatchIndex(*pRecord);
    const std::string_view subject(pRecord->szSubject,
                                   strnlen(pRecord->szSubject, sizeof(pRecord->szSubject)));
    if (subject.find("stkcns") != std::string_view::npos ||
        subject.find("dvtvcns") != std::string_view::npos ||
        subject.find("prchegyul.") != std::string_view::npos)
        pRecord->lFillMark = 1;
    // Flag 0x08 marks enciphered data. It is deciphered once, ahead of the fan-out, so all clients
    // share the plain result; if that fails, nobody gets the record.
    if ((pRecord->lFlags & 0x08) != 0) {
        if (pRecord->lDataLen >= 1) {
            if (m_pCipher == nullptr ||
                wexshare::SessionCipherCrypt(m_pCipher->decCtx, nullptr,
                                             reinterpret_cast<unsigned char*>(pRecord->szData),
                                             pRecord->lDataLen) < 0) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, "Decrypt Fail(%.*s)!", static_cast<int>(subject.size()),
                         subject.data());
                return;
            }
        }
        // Cleared even for an empty body, so that plain data is never marked as enciphered.
        pRecord->lFlags &= ~0x08;
    }
    const std::vector<pal::DWORD>& cookies = MatchedClients(subject);
    if (cookies.empty()) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Unregistered Subject -%.*s", static_cast<int>(subject.size()),
                 subject.data());
        return;
    }
    if (m_nBlockDepth > 0) {
        // Only the used bytes are kept: the queues copy no more (wexshare::PbUsedBytes).
        wexshare::MEM_PB_HEAD* kept = m_block.Append();
        // The caller's record may be reused before the block ends, hence the copy. One copy serves
        // all clients: their batches hold pointers to it.
        std::memcpy(kept, pRecord, wexshare::PbUsedBytes(*pRecord));
        kept->bIsUsed = 1;  // once, for every client's queue (CMngRecvQ::AddPBsToEach)
        for (std::size_t batch : m_block.BatchesOf(cookies, m_nMatchGeneration))
            m_block.batches[batch].records.push_back(kept);
        return;
    }
    // Deliveries may report a client hung, which may change the subscriptions.
    const std::vector<pal::DWORD> targets = cookies;
    for (pal::DWORD cookie : targets) {
        std::int32_t count = 0;
        const int result = m_pRecvQ != nullptr ? m_pRecvQ->AddPB(cookie, pRecord, &count) : -2;
        if (!HandleAddResult(result, cookie, *pRecord, count, subject, nullptr)) return;
    }
}

// Blocks may be nested, and only the end of the outermost one delivers. A call without an open
// block does nothing.
void CMngSB::EndBlock() {
    if (m_nBlockDepth > 0 && --m_nBlockDepth == 0) FlushBlock();
}

// Returns room for one more record, uninitialised. Records live in chunks of fixed size that never
// move, so pointers in the batches stay good while the store grows; in one vector, growth would
// invalidate them.
wexshare::MEM_PB_HEAD* CMngSB::BlockStore::Append() {
    const std::size_t chunk = nRecords / kChunkRecords;
    if (chunk == chunks.size())
        chunks.push_back(std::make_unique_for_overwrite<wexshare::MEM_PB_HEAD[]>(kChunkRecords));
    return &chunks[chunk][nRecords++ % kChunkRecords];
}

// Gives the positions of the clients' batches, adding missing ones so that `batches` stays sorted
// by cookie. Positions are returned rather than pointers, because an insertion may move the
// batches.
const std::vector<std::size_t>& CMngSB::BlockStore::BatchesOf(const std::vector<pal::DWORD>& cookies,
                                                              unsigned generation) {
    // A run of one subject reuses the last answer. The address alone would not do, as a new match
    // list may lie where a dropped one was, so the generation is compared too. The batch count
    // shows whether batches were added or dropped, which shifts positions.
    if (&cookies == pLastCookies && generation == nLastGeneration && batches.size() == nLastBatchCount)
        return lastBatches;
    const auto before = [](const wexshare::PbBatch& batch, pal::DWORD cookie) {
        return batch.dwCookie < cookie;
    };
    for (pal::DWORD cookie : cookies) {
        auto it = std::lower_bound(batches.begin(), batches.end(), cookie, before);
        if (it == batches.end() || it->dwCookie != cookie) batches.emplace(it)->dwCookie = cookie;
    }
    lastBatches.clear();
    // Looked up only after all insertions. With batches for 3 and 9 and cookies 5 and 9, the list
    // becomes 3, 5, 9 and the answer is 1 and 2; before the insertion, 9 was still at position 1.
    for (pal::DWORD cookie : cookies)
        lastBatches.push_back(static_cast<std::size_t>(
            std::lower_bound(batches.begin(), batches.end(), cookie, before) - batches.begin()));
    pLastCookies = &cookies;
    nLastGeneration = generation;
    nLastBatchCount = batches.size();
    return lastBatches;
}

void CMngSB::BlockStore::Clear() {
    // Chunks and batches stay allocated for the next block. The batches also keep their cookies
    // and places, so the positions remembered by BatchesOf still fit.
    nRecords = 0;
    for (wexshare::PbBatch& batch : batches) {
        batch.records.clear();
        batch.nResult = 0;
        batch.lCount = 0;
        batch.nAdded = 0;
    }
}

void CMngSB::FlushBlock() {
    if (m_block.nRecords == 0) return;
    // Taken out first: a report made while delivering may reach this registry again.
    BlockStore block = std::exchange(m_block, BlockStore{});
    // A client kept from an earlier block that has no part in this one is dropped: it may be gone.
    std::erase_if(block.batches, [](const wexshare::PbBatch& batch) { return batch.records.empty(); });
    if (m_pRecvQ != nullptr) {
        m_pRecvQ->AddPBsToEach(block.batches);
    } else {
        // Without a queue, each client gets the same outcome as in the direct path of FanOutPB.
        for (wexshare::PbBatch& batch : block.batches)
            batch.nResult = -2;
    }
    // The queues are all filled first, so a client whose queue fails (no window, no queue, a
    // damaged head) no longer holds the block back from the clients after it: each outcome is
    // handled, in cookie order.
    const auto subjectOf = [](const wexshare::MEM_PB_HEAD& record) {
        // The length is bounded by the field, so a subject that fills it without a closing zero is
        // read correctly.
        return std::string_view(record.szSubject, strnlen(record.szSubject, sizeof(record.szSubject)));
    };
    // Each record queued is traced when the publication trace is on; otherwise only the counts
    // the host is told of need a look: every thousandth from kPbCountReport on.
    const bool traced = zellog_TagEnabled(ZELLOG_TAG_SVRD, ZELWEXLOG_PB);
    for (const wexshare::PbBatch& batch : block.batches) {
        // The client's queue count before this block. Record i of the batch brought the count to
        // first + i + 1, which the index below turns round.
        const std::int32_t first = batch.lCount - batch.nAdded;
        // With lCount 5200 and nAdded 1500, first is 3700. Untraced, the loop starts at max(4000,
        // 4000) and visits 4000 and 5000, where 4000 belongs to record 4000 - 3700 - 1 = 299.
        // Traced, it runs from 3701 to 5200.
        const std::int32_t from = traced ? first + 1 : std::max(kPbCountReport, (first / 1000 + 1) * 1000);
        for (std::int32_t count = from; count <= batch.lCount; count += traced ? 1 : 1000) {
            const wexshare::MEM_PB_HEAD& r = *batch.records[static_cast<std::size_t>(count - first - 1)];
            HandleAddResult(0, batch.dwCookie, r, count, subjectOf(r), nullptr);
        }
        if (batch.nResult != 0) {
            // Names the first record that was not queued: with 3 of 5 added, that is records[3].
            // The index is held to the last record, and one exists because empty batches were
            // removed above.
            const wexshare::MEM_PB_HEAD& r = *batch.records[std::min<std::size_t>(
                static_cast<std::size_t>(batch.nAdded), batch.records.size() - 1)];
            HandleAddResult(batch.nResult, batch.dwCookie, r, batch.lCount, subjectOf(r), nullptr);
        }
    }
    // The store is kept for the next block, unless a report made a new block meanwhile.
    block.Clear();
    if (m_block.nRecords == 0) m_block = std::move(block);
}

// Sends a value made by the server itself to the clients registered under exactly this subject;
// patterns are not tried.
void CMngSB::PublishLocalValue(const std::string& strSubject, std::int32_t lValue) {
    // The value is queued directly, so what the open block has collected goes out first. Otherwise
    // the value would overtake publications that came before it.
    FlushBlock();
    // After a reconnect the time without a link would look like a delayed index, so the
    // measurement starts afresh. This happens even when nobody subscribes to the subject.
    if (strSubject == "pclocal.reconnect" && lValue == 1) m_dwIndexTick = 0;
    auto it = m_mapSubjects.find(strSubject);
    if (it == m_mapSubjects.end()) return;
    // The cookies are copied because a delivery may report a client as hung, which can change the
    // client map during the loop.
    const std::vector<pal::DWORD> cookies = [&] {
        std::vector<pal::DWORD> v;
        for (const auto& [cookie, count] : it->second.clients)
            v.push_back(cookie);
        return v;
    }();
    for (pal::DWORD cookie : cookies) {
        wexshare::MEM_PB_HEAD record{};
        record.lDataLen = 4;
        std::strncpy(record.szSubject, strSubject.c_str(), wexlink::SUBJECT_LEN);
        // The four bytes are stored in host order, as they lie in lValue.
        std::memcpy(record.szData, &lValue, sizeof(lValue));
        std::int32_t count = 0;
        const int result = m_pRecvQ != nullptr ? m_pRecvQ->AddPB(cookie, &record, &count) : -2;
        if (!HandleAddResult(result, cookie, record, count, strSubject, &it->second)) return;
    }
}

// Writes the registered subjects to the shared table, up to SUBJECT_MAP_MAX of them. Does nothing
// if the map could not be opened.
void CMngSB::DumpSubjects() {
    if (!m_DumpMap.IsOpen()) return;
    auto* table = static_cast<wexshare::SBJ_MAP*>(m_DumpMap.data());
    std::uint16_t n = 0;
    for (const auto& [subject, entry] : m_mapSubjects) {
        if (n >= wexshare::SUBJECT_MAP_MAX) break;
        char* text = table->entries[n].szSubject;
        // Longer subjects are cut to 32 characters, and the closing zero takes one byte more.
        const std::size_t len = std::min<std::size_t>(subject.size(), 32);
        std::memcpy(text, subject.data(), len);
        text[len] = '\0';
        ++n;
    }
    // Only the first n entries belong to this dump. Those behind them are not cleared and may be
    // left from a longer one, so a reader has to go by the count.
    table->usCount = n;
}

// Forgets all subscriptions without sending cancels to the host. The next key is not reset, and
// records already collected in a block remain for its flush.
void CMngSB::Clear() {
    ForgetMatches();
    m_mapSubjects.clear();
    m_mapKeys.clear();
}

}  // namespace wexsvr
