/*
 * Numbers the requests sent to the host and pairs each reply with the request that asked for it.
 * Add hands out a number and, if a reply is wanted, keeps a pending entry; OnReceiveRP looks that
 * entry up by index and number, builds a reply record and puts it on the client's receive queue.
 * Entries that get no final reply end in OnTimer or FailAll, which queue an error record in the
 * reply's place. The pending map is guarded by m_cs, which stays held during calls to the queue
 * and the owner; the sequence has its own lock because all instances share it.
 */
#include "wexserver/hostlink/mng_rq.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "pal/timer.h"
#include "wexserver/hostlink/socket_ex.h"
#include "zelutil/zellog.h"

namespace wexsvr {

namespace {

// One counter for the whole server: 9 after start.
pal::Mutex g_seqLock;
// Holds the number given last, not the next one, so the first request after start gets 10.
std::uint16_t g_wSeq PAL_GUARDED_BY(g_seqLock) = 9;

// Numbers run from 10 to 32766 and then start again at 10: after 32765 comes 32766, after that 10.
// Add calls this while holding m_cs, so nothing that takes m_cs may be called under g_seqLock.
std::uint16_t NextSequence() {
    pal::MutexLock lock(g_seqLock);
    g_wSeq = g_wSeq >= 32766 ? 10 : static_cast<std::uint16_t>(g_wSeq + 1);
    return g_wSeq;
}

using wexlink::WexQueueHeader;

const WexQueueHeader& Header(const std::uint8_t* p) {
    return *reinterpret_cast<const WexQueueHeader*>(p);
}

std::string SubjectOf(const std::uint8_t* p) {
    const char* s = Header(p).hdr.szSubject;
    return std::string(s, wexlink::SubjectLength(s));
}

// nLen counts the queue header as well as the body. The subtraction is signed, so a length shorter
// than the header comes out negative instead of as a huge size, and FillSlot then copies nothing.
std::int32_t BodyLength(const std::uint8_t* p) {
    return static_cast<std::int32_t>(Header(p).hdr.nLen) - static_cast<std::int32_t>(sizeof(WexQueueHeader));
}

// The server's own answer: a 220-byte service header, then the text. The header travels as
// the host's do: its numbers in wire order (the client turns them back), the service flags
// in host order.
void WriteErrorData(wexshare::MEM_RP_SLOT* pSlot, const char* pszText) {
    // The data field is cleared before the text is measured, so pszText must not point into
    // szData. The clearing also leaves a zero after the text, for which the limit below keeps one
    // byte free.
    std::memset(pSlot->szData, 0, sizeof(pSlot->szData));
    const auto textLen = static_cast<std::uint32_t>(std::min<std::size_t>(
        std::strlen(pszText), sizeof(pSlot->szData) - sizeof(wexlink::WexServiceHeader) - 1));
    wexlink::WexServiceHeader svc{};
    // The total counts header and text: a 20-character text after the 220-byte header gives 240,
    // the same value that lDataLen gets at the end.
    svc.nTotalLen = static_cast<std::uint32_t>(sizeof(svc)) + textLen;
    svc.nHeadLen = sizeof(svc);
    svc.nMsgLen = textLen;
    // The subject comes from the slot, so the caller has to set it before asking for the error
    // data. lFlags is left to the caller, since a timeout and other errors mark it differently.
    std::memcpy(svc.szSubject, pSlot->szSubject, strnlen(pSlot->szSubject, sizeof(svc.szSubject) - 1));
    svc.wSvcFlags = static_cast<std::uint16_t>(ERROR_REPLY_FLAGS);
    wexlink::SwapServiceHeader(&svc);
    std::memcpy(pSlot->szData, &svc, sizeof(svc));
    std::memcpy(pSlot->szData + sizeof(svc), pszText, textLen);
    pSlot->lDataLen = static_cast<std::int32_t>(sizeof(svc) + textLen);
}

// A reply record for the queue: every field zero but the data field, of which the queue
// carries only the lDataLen bytes that get written.
std::unique_ptr<wexshare::MEM_RP_SLOT> NewReplyRecord() {
    // The record is allocated without clearing, which spares zeroing the large data field for each
    // reply. The two memsets cover what lies before szData and what follows from szMsg1 on; a
    // field added between those two would stay uninitialised.
    auto slot = std::make_unique_for_overwrite<wexshare::MEM_RP_SLOT>();
    std::memset(slot.get(), 0, offsetof(wexshare::MEM_RP_SLOT, szData));
    std::memset(slot->szMsg1, 0, sizeof(*slot) - offsetof(wexshare::MEM_RP_SLOT, szMsg1));
    return slot;
}

// A subject longer than SUBJECT_LEN is cut; for a shorter one the clearing leaves no remains of an
// earlier subject behind it.
void SetSlotSubject(wexshare::MEM_RP_SLOT* pSlot, const std::string& subject) {
    std::memset(pSlot->szSubject, 0, sizeof(pSlot->szSubject));
    std::memcpy(pSlot->szSubject, subject.data(),
                std::min<std::size_t>(subject.size(), wexlink::SUBJECT_LEN));
}

}  // namespace

// Gives the number handed out last, by whichever link asked for it; before the first request that
// is 9.
std::uint16_t CMngRQ::CurrentSequence() {
    pal::MutexLock lock(g_seqLock);
    return g_wSeq;
}

// Sets the last number given, so the next request gets the one after it: 32766 here makes the next
// one 10.
void CMngRQ::SetSequenceForTest(std::uint16_t wSeq) {
    pal::MutexLock lock(g_seqLock);
    g_wSeq = wSeq;
}

// Returns the request's number, or -1 if its key is still pending; the wide signed return type
// keeps -1 apart from every 16-bit number. A request that wants no reply uses up a number but
// leaves no entry, so it can neither time out nor be matched. pwOut is written only when an entry
// was made.
std::int32_t CMngRQ::Add(pal::DWORD dwCookie, pal::DWORD dwInxID, pal::DWORD dwHandle, std::int16_t sRecvType,
                         const std::string& strSubject, std::int32_t lUserFlag, std::int32_t lTimeOut,
                         bool bReplyWanted, std::uint16_t* pwOut) {
    pal::RecursiveMutexLock lock(m_cs);
    const std::uint16_t seq = NextSequence();
    if (!bReplyWanted) return seq;
    const std::uint32_t key = MakeKey(dwInxID, seq);
    // After 32757 numbers the sequence repeats, so a request that has waited that long can still
    // hold the key. The older entry is kept and the new request refused, as overwriting it would
    // hand the old reply to the wrong request.
    if (m_mapPending.count(key) != 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Existing - dwPID(%ld) InxID(%ld) CookWin(%ld) Subject(%s)",
                 static_cast<long>(key), static_cast<long>(dwInxID), static_cast<long>(dwHandle),
                 strSubject.c_str());
        return -1;
    }
    CMngRQItem& item = m_mapPending[key];
    item.dwInxID = dwInxID;
    item.dwCookie = dwCookie;
    item.dwHandle = dwHandle;
    item.wSeq = seq;
    item.dwKey = key;
    item.lTimeOut = lTimeOut;
    // The timeout and the reply times in the trace are both measured from this moment.
    item.dwTick = pal::TimerTickCount();
    item.sRecvType = sRecvType;
    item.wLastReply = 0;
    item.strSubject = strSubject.substr(0, wexlink::SUBJECT_LEN);
    item.lUserFlag = lUserFlag;
    if (pwOut != nullptr) *pwOut = 0;
    return seq;
}

// Turns a host reply into a queue record. Index and number come from the pending entry, the rest
// from the frame. The buffer must hold the whole queue header and the body its nLen announces.
void CMngRQ::FillSlot(wexshare::MEM_RP_SLOT* pSlot, const std::uint8_t* pReply,
                      const CMngRQItem& item) const {
    const WexQueueHeader& h = Header(pReply);
    pSlot->lIndexID = static_cast<std::int32_t>(item.dwInxID);
    pSlot->lRqID = item.wSeq;
    pSlot->lPartCode = h.hdr.cCont;
    std::memcpy(&pSlot->lFlags, &h.hdr.dwFlags, sizeof(pSlot->lFlags));
    pSlot->lDataLen = BodyLength(pReply);
    std::memcpy(pSlot->szSubject, h.hdr.szSubject, wexlink::SUBJECT_LEN);
    std::memcpy(pSlot->szMsg1, h.szMsg1, sizeof(h.szMsg1));
    std::memcpy(pSlot->szMsg2, h.szMsg2, sizeof(h.szMsg2));
    // A body beyond MAX_BODY is not copied, yet lDataLen still carries its announced size and
    // szData is uninitialised. StoreRP and StoreContRP therefore have to replace that length
    // before the record is queued.
    if (pSlot->lDataLen > 0 && pSlot->lDataLen <= wexlink::MAX_BODY)
        std::memcpy(pSlot->szData, pReply + sizeof(WexQueueHeader),
                    static_cast<std::size_t>(pSlot->lDataLen));
}

void CMngRQ::ReportFull() {
    if (m_pOwner == nullptr) return;
    char text[64];
    std::snprintf(text, sizeof(text), "OnReceive : RP FileMap Full MAX %d", wexshare::RP_SLOTS);
    m_pOwner->ReportPcError(text, static_cast<std::int32_t>(std::strlen(text)), false);
}

// Matches one reply frame to its request. Part codes 0 (single) and 2 (last) finish the request,
// while 1 (continued) leaves it pending for the parts to come. A frame with another code or an
// unknown key is dropped and changes no entry. pdwRegTick is written only when the request is
// found.
void CMngRQ::OnReceiveRP(const std::uint8_t* pReply, pal::DWORD* pdwRegTick) {
    const std::string subject = SubjectOf(pReply);
    ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RP, "Socket Receive sbj(%s) size(%d)", subject.c_str(),
         BodyLength(pReply));
    pal::RecursiveMutexLock lock(m_cs);
    if (m_mapPending.empty()) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "RQ count is zero! - Subject(%s)", subject.c_str());
        return;
    }
    const WexQueueHeader& h = Header(pReply);
    const std::uint8_t part = h.hdr.cCont;
    if (part != 0 && part != 1 && part != 2) return;
    const std::uint32_t key = MakeKey(h.hdr.dwInxID, h.hdr.dwRqID);
    auto it = m_mapPending.find(key);
    if (it == m_mapPending.end()) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "CMngRQ Key Find Fail! - Key(%ld) Subject(%s)", static_cast<long>(key),
                 subject.c_str());
        return;
    }
    if (pdwRegTick != nullptr) *pdwRegTick = it->second.dwTick;
    std::uint16_t word = 0;
    // Takes the first two bytes of dwFlags as they lie in memory. They are kept as the entry's
    // last reply word and, when not zero, traced as the part's sequence.
    std::memcpy(&word, &h.hdr.dwFlags, sizeof(word));
    it->second.wLastReply = word;
    if (part == 1) {
        if (word != 0)
            ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RP, "RP (CONT) LU SEQ(%d) SBJ(%s)", word,
                 it->second.strSubject.c_str());
        // The entry keeps its original tick, so the timeout runs from the request and not from the
        // latest part.
        StoreContRP(pReply, it->second);
        return;
    }
    if (word != 0)
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RP, "RP (LAST or SINGLE) LU SEQ(%d) SBJ(%s)", word,
             it->second.strSubject.c_str());
    // Copied because erasing the entry ends the life of what the iterator refers to, while StoreRP
    // still needs the cookie, number and tick. The request is finished even if the queue then
    // refuses the record.
    const CMngRQItem item = it->second;
    m_mapPending.erase(it);
    StoreRP(pReply, item);
}

// Queues the reply that ends a request. A body that is too large is replaced by an error text, so
// the client still gets an answer and does not wait for one that was dropped.
void CMngRQ::StoreRP(const std::uint8_t* pReply, const CMngRQItem& item) {
    auto slot = NewReplyRecord();
    FillSlot(slot.get(), pReply, item);
    const std::int32_t bodyLen = BodyLength(pReply);
    if (bodyLen > wexlink::MAX_BODY) {
        std::snprintf(slot->szMsg1, 80, "00000 Problem with receiving data size up to %d (DOWN_SIZE=%d)",
                      wexlink::MAX_BODY, bodyLen);
        MakeErrorData(slot.get(), slot->szMsg1);
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Received data size problem max %d (DOWN_SIZE=%d)", wexlink::MAX_BODY,
                 bodyLen);
    }
    // The unsigned difference stays right when the tick counter wraps between request and reply.
    const pal::DWORD elapsed = pal::TimerTickCount() - item.dwTick;
    // A missing queue is treated like the queue's own -1. Only -2, the full queue, is also
    // reported through the owner.
    const int result = m_pRecvQ != nullptr ? m_pRecvQ->AddRP(item.dwCookie, slot.get()) : -1;
    if (result == -1) {
        ZLOG_ERR(ZELLOG_TAG_SVRD,
                 "CMngRecvQ Add Fail - NC_CF_LAST NC_CF_SINGLE RPTime(%d) Seq(%ld) Subject(%s) DataSize(%ld) "
                 "dwInxID(%ld)",
                 static_cast<int>(elapsed), static_cast<long>(item.wSeq), item.strSubject.c_str(),
                 static_cast<long>(slot->lDataLen), static_cast<long>(item.dwInxID));
    } else if (result == -2) {
        ReportFull();
        ZLOG_ERR(
            ZELLOG_TAG_SVRD,
            "WexClient HANG! CMngRecvQ Add Fail - NC_CF_LAST NC_CF_SINGLE RPTime(%d) Seq(%ld) Subject(%s) "
            "DataSize(%ld) dwInxID(%ld)",
            static_cast<int>(elapsed), static_cast<long>(item.wSeq), item.strSubject.c_str(),
            static_cast<long>(slot->lDataLen), static_cast<long>(item.dwInxID));
    } else {
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RP,
             "%s RPTime(%d) Seq(%ld) Subject(%s) DataSize(%ld) Msg1(%s) Msg2(%s)",
             slot->lPartCode == 2 ? "NC_CF_LAST" : "NC_CF_SINGLE", static_cast<int>(elapsed),
             static_cast<long>(item.wSeq), item.strSubject.c_str(), static_cast<long>(slot->lDataLen),
             slot->szMsg1, slot->szMsg2);
    }
}

// Queues one part of a longer reply; the request stays pending. An oversized part goes out without
// data, carrying only the error flags and a message.
void CMngRQ::StoreContRP(const std::uint8_t* pReply, const CMngRQItem& item) {
    auto slot = NewReplyRecord();
    FillSlot(slot.get(), pReply, item);
    const std::int32_t bodyLen = BodyLength(pReply);
    if (bodyLen > wexlink::MAX_BODY) {
        slot->lFlags = ERROR_REPLY_FLAGS;
        // Zero length keeps the uninitialised data field from being taken for a body.
        slot->lDataLen = 0;
        std::snprintf(slot->szMsg1, 80, "00000 RP Data Size Exceeded -%d(max %d)", bodyLen,
                      wexlink::MAX_BODY);
        ZLOG_ERR(ZELLOG_TAG_SVRD, "RP Data Size exceeded -%d(max %d)", bodyLen, wexlink::MAX_BODY);
    }
    const int result = m_pRecvQ != nullptr ? m_pRecvQ->AddRP(item.dwCookie, slot.get()) : -1;
    if (result == -1) {
        ZLOG_ERR(ZELLOG_TAG_SVRD,
                 "MngRecvQ Add Fail - NC_CF_CONT Seq(%ld) Subject(%s) DataSize(%ld) dwInxID(%ld)",
                 static_cast<long>(item.wSeq), item.strSubject.c_str(), static_cast<long>(slot->lDataLen),
                 static_cast<long>(item.dwInxID));
    } else if (result == -2) {
        ReportFull();
        ZLOG_ERR(ZELLOG_TAG_SVRD,
                 "WexClient HANG! Data Add Fail - NC_CF_CONT Seq(%ld) Subject(%s) DataSize(%ld) dwInxID(%ld)",
                 static_cast<long>(item.wSeq), item.strSubject.c_str(), static_cast<long>(slot->lDataLen),
                 static_cast<long>(item.dwInxID));
    } else {
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RP, "NC_CF_CONT Seq(%ld) Subject(%s) DataSize(%ld) Msg1(%s)",
             static_cast<long>(item.wSeq), item.strSubject.c_str(), static_cast<long>(slot->lDataLen),
             slot->szMsg1);
    }
}

// StoreRP passes the slot's own szMsg1, and a text in szData would be wiped before it was read,
// hence the copy. The slot's subject must already be set, because it goes into the service header.
void CMngRQ::MakeErrorData(wexshare::MEM_RP_SLOT* pSlot, const char* pszText) {
    const std::string text = pszText;  // the text may lie in the slot itself
    WriteErrorData(pSlot, text.c_str());
    pSlot->lFlags = ERROR_REPLY_FLAGS;
}

void CMngRQ::Remove(std::uint32_t dwKey) {
    pal::RecursiveMutexLock lock(m_cs);
    if (m_mapPending.erase(dwKey) == 0)
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Key(%ld) not present in CMngRQ", static_cast<long>(dwKey));
}

// Drops the client's requests without an answer. A reply that still arrives for one of them finds
// no key and is only logged.
void CMngRQ::RemoveByCookie(pal::DWORD dwCookie) {
    pal::RecursiveMutexLock lock(m_cs);
    std::erase_if(m_mapPending, [dwCookie](const auto& e) { return e.second.dwCookie == dwCookie; });
}

// Answers requests whose time is up with a timeout record. `now` must come from the same clock as
// dwTick and not lie before it, since the unsigned difference would wrap and count as expired.
void CMngRQ::OnTimer(pal::DWORD now) {
    pal::RecursiveMutexLock lock(m_cs);
    for (auto it = m_mapPending.begin(); it != m_mapPending.end();) {
        const CMngRQItem& item = it->second;
        // lTimeOut is in seconds: with 30, a request is left alone at 29999 ms and expires at
        // 30000. With 0 it expires on the first pass.
        if (now - item.dwTick < static_cast<pal::DWORD>(item.lTimeOut) * 1000u) {
            ++it;
            continue;
        }
        auto slot = std::make_unique<wexshare::MEM_RP_SLOT>();  // zero-filled
        slot->lIndexID = static_cast<std::int32_t>(item.dwInxID);
        slot->lRqID = item.wSeq;
        SetSlotSubject(slot.get(), item.strSubject);
        slot->lPartCode = -1;
        WriteErrorData(slot.get(), TIMEOUT_TEXT);
        // Timeouts carry -1 in the flags and the part code, which is why WriteErrorData is called
        // directly: MakeErrorData would set ERROR_REPLY_FLAGS.
        slot->lFlags = -1;
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Timer Out! - Seq(%ld) Subject(%s) Time(%ld)", static_cast<long>(item.wSeq),
                 item.strSubject.c_str(), static_cast<long>(item.lTimeOut));
        const int result = m_pRecvQ != nullptr ? m_pRecvQ->AddRP(item.dwCookie, slot.get()) : -1;
        if (result == -1 || result == -2) {
            ZLOG_ERR(ZELLOG_TAG_SVRD,
                     result == -1 ? "MngRecvQ Add Fail -  Seq(%ld) Subject(%s) Time(%ld)"
                                  : "MngRecvQ Add Hang -  Seq(%ld) Subject(%s) Time(%ld)",
                     static_cast<long>(item.wSeq), item.strSubject.c_str(), static_cast<long>(item.lTimeOut));
            // The entry is still in the map, so a later pass tries to deliver the timeout again.
            return;
        }
        // `item` refers into the map, so what DeleteRQ needs is copied before the erase. DeleteRQ
        // runs with `it` already on the next entry and must not remove that one.
        const pal::DWORD cookie = item.dwCookie;
        const pal::DWORD handle = item.dwHandle;
        const std::int16_t recvType = item.sRecvType;
        it = m_mapPending.erase(it);
        if (m_pOwner != nullptr) m_pOwner->DeleteRQ(cookie, handle, recvType);
    }
}

// Answers every pending request with the same error text as a single reply (part code 0) and
// empties the map, even where the queue took no record. The keys are appended to pKeys for the
// caller, as the owner's DeleteRQ is not called here.
void CMngRQ::FailAll(const char* pszText, std::vector<std::uint32_t>* pKeys) {
    pal::RecursiveMutexLock lock(m_cs);
    for (const auto& [key, item] : m_mapPending) {
        if (pKeys != nullptr) pKeys->push_back(key);
        auto slot = std::make_unique<wexshare::MEM_RP_SLOT>();  // zero-filled
        slot->lIndexID = static_cast<std::int32_t>(item.dwInxID);
        slot->lRqID = item.wSeq;
        SetSlotSubject(slot.get(), item.strSubject);
        slot->lPartCode = 0;
        MakeErrorData(slot.get(), pszText);
        if (m_pRecvQ == nullptr || m_pRecvQ->AddRP(item.dwCookie, slot.get()) < 0)
            ZLOG_ERR(ZELLOG_TAG_SVRD, "MngRecvQ Add Fail -  Seq(%ld) Subject(%s) Time(%ld)",
                     static_cast<long>(item.wSeq), item.strSubject.c_str(), static_cast<long>(item.lTimeOut));
    }
    m_mapPending.clear();
}

// Forgets the pending requests without answering them; FailAll is the way to end them with a
// reply.
void CMngRQ::Clear() {
    pal::RecursiveMutexLock lock(m_cs);
    // The sequence is shared by every link of the server: rewinding it here would hand out ids
    // that another link's pending requests still hold.
    m_mapPending.clear();
}

std::size_t CMngRQ::GetCount() const {
    pal::RecursiveMutexLock lock(m_cs);
    return m_mapPending.size();
}

bool CMngRQ::IsPending(std::uint32_t dwKey) const {
    pal::RecursiveMutexLock lock(m_cs);
    return m_mapPending.count(dwKey) != 0;
}

}  // namespace wexsvr
