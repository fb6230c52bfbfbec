/*
 * Takes replies from the shared queue, puts split ones together, decrypts, checks and unpacks
 * them, and hands each to the requester that waits for it. A request is entered by AddClientRQ
 * under its sequence; TakeQueuedRP drains the queue into OnReceive, which finds the request by
 * that sequence, gathers continued parts in CMngContMem and passes the bytes through FinishReply
 * to StoreAndNotifyRP. Replies for windows and asynchronous events then rest in m_mapRP under a
 * map id until RecvRP or OnClientRP takes them out. CMngContMem locks its own items, while the
 * CMngRQ methods take no lock, so they need calls from one thread at a time.
 */
#include "wexclient/mng_rq.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "pal/clock.h"
#include "wexclient/smart_client.h"
#include "wexclient/wexclient_defs.h"
#include "wexlink/records.h"
#include "zelLang/zelLang.h"
#include "zelutil/coreutil.h"
#include "zelutil/zellog.h"

namespace wexcli {

namespace {

constexpr std::uint32_t kTimeoutFlags = 0x22;  // Err | MsgFlag
constexpr char kSyntheticText[] =
    "00000 There is a problem with the received data. \n\nPlease check and try again.";
constexpr char kSyntheticCallbackText[] =
    "00000 There is a problem with the received data. \n\nPlease check and try again(";

// Where a reply's service header keeps its lengths and its flag word (read whole, 32 bits).
static_assert(sizeof(wexlink::WexServiceHeader) == RP_HEADER_LEN);
constexpr std::size_t kReplyTotalAt = offsetof(wexlink::WexServiceHeader, nTotalLen);
constexpr std::size_t kReplyHeadAt = offsetof(wexlink::WexServiceHeader, nHeadLen);
constexpr std::size_t kReplyMsgAt = offsetof(wexlink::WexServiceHeader, nMsgLen);
constexpr std::size_t kReplyDataAt = offsetof(wexlink::WexServiceHeader, nDataLen);
constexpr std::size_t kReplyFlagsAt = offsetof(wexlink::WexServiceHeader, wSvcFlags);

// Goes through memcpy because the offsets point into a byte buffer with no promised alignment. The
// value is read in host byte order, so a reply from the peer must pass ConvertReplyHeader first.
std::int32_t ReadI32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void WriteI32(std::uint8_t* p, std::int32_t v) {
    std::memcpy(p, &v, 4);
}

// Stops at the first NUL or at the field's width, so a field filled to its last byte without a
// terminator is still read within its bounds.
std::string Field(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

// Text longer than the destination is cut, and the result is terminated as long as size is not 0.
void CopyText(char* dst, std::size_t size, const std::string& text) {
    std::snprintf(dst, size, "%s", text.c_str());
}

// The message text of a reply: its message part when it is 1 to 256 bytes.
std::string MessageOf(const std::vector<std::uint8_t>& reply, const RP_LENGTHS& len) {
    // Lengths still at zero, as after a failed ReadReplyLengths, give an empty text here. An
    // oversized message also gives an empty text; RecvRP reports that case to the requester by its
    // size.
    if (len.lMessage <= 0 || len.lMessage > RP_MSG_MAX) return {};
    const char* text = reinterpret_cast<const char*>(reply.data() + len.lHeader);
    return Field(text, static_cast<std::size_t>(len.lMessage));
}

// The names of the set bits of a reply's flag word, as the trace shows them.
std::string FlagNames(std::uint32_t flags) {
    // A bit without an entry in this table leaves no mark in the trace. The names come out in
    // table order, parted by single blanks.
    static constexpr std::pair<std::uint32_t, const char*> kNames[] = {
        {HF_COMP, "Comp"},     {HF_MSGFLAG, "MsgFlag"},   {HF_PKI_SIGN, "PKI_sign"},
        {HF_CIPHER, "Cipher"}, {HF_FILEMODE, "FileMode"}, {HF_ERR, "Err"},
        {HF_CONT, "Cont"},     {HF_HOTTR, "HotTR"},       {0x8000, "SenderEndian"}};
    std::string text;
    for (const auto& [bit, name] : kNames) {
        if ((flags & bit) == 0) continue;
        if (!text.empty()) text += ' ';
        text += name;
    }
    return text;
}

}  // namespace

// Builds the flag word that callbacks and events receive. HF_COMP has no line here, since
// FinishReply has already unpacked the body by the time a requester sees the flags.
std::uint32_t ToUserFlag(std::uint32_t dwFlags) {
    std::uint32_t f = 0;
    if (dwFlags & HF_CONT) f |= UF_CONT;
    if (dwFlags & HF_ERR) f |= UF_ERR;
    if (dwFlags & HF_CIPHER) f |= UF_CIPHER;
    if (dwFlags & HF_PKI_SIGN) f |= UF_PKI_SIGN;
    if (dwFlags & HF_MSGFLAG) f |= UF_MSGFLAG;
    if (dwFlags & HF_FILEMODE) f |= UF_FILEMODE;
    if (dwFlags & 0x2000) f |= 0x00008000u;
    return f;
}

// Accepts the four lengths when they are not negative, add up exactly and fit the bytes at hand.
// Header 100, message 20 and body 30 need a total of 150: with 160 bytes received that passes,
// with 140 it is refused. On failure *pOut is left untouched, so callers start from a zeroed
// RP_LENGTHS.
bool ReadReplyLengths(const std::uint8_t* pReply, std::int32_t lLength, RP_LENGTHS* pOut) {
    if (pReply == nullptr || lLength < 16) return false;
    RP_LENGTHS len{ReadI32(pReply + kReplyTotalAt), ReadI32(pReply + kReplyHeadAt),
                   ReadI32(pReply + kReplyMsgAt), ReadI32(pReply + kReplyDataAt)};
    if (len.lTotal < 0 || len.lHeader < 0 || len.lMessage < 0 || len.lUserBody < 0) return false;
    // Added in 64 bits, because three lengths near the 32-bit limit would overflow and might then
    // seem to match the total.
    const std::int64_t sum = std::int64_t{len.lHeader} + len.lMessage + len.lUserBody;
    if (sum != len.lTotal || len.lTotal > lLength) return false;
    *pOut = len;
    return true;
}

// Works in place on a full header. FinishReply calls it once for each reply, after decryption and
// before the first length is read.
void ConvertReplyHeader(std::uint8_t* h) {
    wexlink::SwapServiceHeader(h);
}

// ---- CMngContMem ----

int CMngContMem::FindLocked(std::uint32_t dwSeq) const {
    // The caller holds m_cs. Items are keyed by index and not by sequence, so this is a linear
    // search; -1 cannot be mistaken for an item, as Add hands out indexes from 1.
    for (const auto& [index, item] : m_items)
        if (item.dwSeq == dwSeq) return index;
    return -1;
}

// Opens an item with the first part of a continued reply and returns its index, or -1 when nothing
// was stored. The flags and texts given here stay those of the whole reply, as Append adds data
// only.
int CMngContMem::Add(std::uint32_t dwSeq, const void* pData, std::int32_t lLength, std::uint32_t dwFlags,
                     const char* pszSubject, const char* pszMsg1, const char* pszMsg2) {
    pal::MutexLock lock(m_cs);
    // A sequence that is already collecting means the parts can no longer be trusted to belong
    // together: the old item is dropped and the new part is not stored either.
    if (const int old = FindLocked(dwSeq); old >= 0) {
        m_items.erase(static_cast<std::uint16_t>(old));
        ZLOG_ERR(ZELLOG_TAG_CLND, "LookUp Fail! - Key(%ld) Subject(%s) Seq(%ld)", static_cast<long>(old),
                 pszSubject, static_cast<long>(dwSeq));
        return -1;
    }
    // The limit on the number of items also makes the search below end: with fewer than kMaxItems
    // in use, one index from 1 to kMaxItems is free.
    if (lLength < 0 || lLength > RP_MAX_REPLY || static_cast<int>(m_items.size()) >= kMaxItems) return -1;
    // The next index not in use, so that a long-lived item is never overwritten.
    std::uint16_t index = m_nCounter;
    // Goes on from the last index given out and wraps from kMaxItems to 1, so 0 is not used. With
    // m_nCounter at 5 and index 6 still held, the new item gets 7.
    do {
        index = index >= kMaxItems ? 1 : static_cast<std::uint16_t>(index + 1);
    } while (m_items.contains(index));
    m_nCounter = index;
    Item item;
    item.dwSeq = dwSeq;
    item.dwFlags = dwFlags;
    std::snprintf(item.szSubject, sizeof item.szSubject, "%s", pszSubject ? pszSubject : "");
    std::snprintf(item.szMsg1, sizeof item.szMsg1, "%s", pszMsg1 ? pszMsg1 : "");
    std::snprintf(item.szMsg2, sizeof item.szMsg2, "%s", pszMsg2 ? pszMsg2 : "");
    const auto* p = static_cast<const std::uint8_t*>(pData);
    // Each part is kept as a block of its own and joined once in Take, so a long reply is not
    // copied again with every part that arrives.
    item.parts.emplace_back(p, p + lLength);
    item.lTotal = lLength;
    m_items.emplace(index, std::move(item));
    return index;
}

// Adds a later part to the item that Add opened and returns the same index. On -1 the item, if
// there is one, stays as it was; the caller has to remove it, which OnReceive does through
// FailAndForget.
int CMngContMem::Append(std::uint32_t dwSeq, const void* pData, std::int32_t lLength,
                        const char* pszSubject) {
    pal::MutexLock lock(m_cs);
    const int index = FindLocked(dwSeq);
    if (index < 0) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "LookUp Fail! - Key(%ld) Subject(%s) Seq(%ld)", static_cast<long>(index),
                 pszSubject, static_cast<long>(dwSeq));
        return -1;
    }
    Item& item = m_items.at(static_cast<std::uint16_t>(index));
    // The limit holds for the running total and not just for this part. The sum is made in 64 bits
    // so that it cannot wrap before it is compared.
    if (lLength < 0 || std::int64_t{item.lTotal} + lLength > RP_MAX_REPLY) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Reply too long! - Seq(%ld) Subject(%s) Size(%ld)",
                 static_cast<long>(dwSeq), pszSubject, static_cast<long>(item.lTotal) + lLength);
        return -1;
    }
    const auto* p = static_cast<const std::uint8_t*>(pData);
    item.parts.emplace_back(p, p + lLength);
    item.lTotal += lLength;
    return index;
}

int CMngContMem::FindByKey(std::uint32_t dwSeq) {
    pal::MutexLock lock(m_cs);
    return FindLocked(dwSeq);
}

// Does nothing when the sequence has no item, so FailAndForget and the timeout path may call it
// for replies that never came in parts.
void CMngContMem::RemoveByKey(std::uint32_t dwSeq) {
    pal::MutexLock lock(m_cs);
    if (const int index = FindLocked(dwSeq); index >= 0) m_items.erase(static_cast<std::uint16_t>(index));
}

std::int32_t CMngContMem::GetTotalLength(int nIndex) {
    pal::MutexLock lock(m_cs);
    auto it = m_items.find(static_cast<std::uint16_t>(nIndex));
    // The sign is tested as well because the lookup narrows the index to 16 bits: -1 would
    // otherwise search for 65535.
    if (nIndex < 0 || it == m_items.end()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "LookUp Fail! - Key(%ld)", static_cast<long>(nIndex));
        return -1;
    }
    return it->second.lTotal;
}

// Joins the parts in order of arrival into pData, removes the item and returns the byte count. The
// checks come before the first write, so a call that returns -1 has changed neither the caller's
// buffers nor the item.
std::int32_t CMngContMem::Take(int nIndex, char* pszSubject, void* pData, std::int32_t lSize,
                               std::uint32_t* pdwFlags, char* pszMsg1, char* pszMsg2) {
    pal::MutexLock lock(m_cs);
    auto it = m_items.find(static_cast<std::uint16_t>(nIndex));
    if (nIndex < 0 || it == m_items.end()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "LookUp Fail! - Key(%ld)", static_cast<long>(nIndex));
        return -1;
    }
    Item& item = it->second;
    if (pData == nullptr || lSize < item.lTotal) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Continued data buffer too small! - Key(%ld) Size(%ld) Total(%ld)",
                 static_cast<long>(nIndex), static_cast<long>(lSize), static_cast<long>(item.lTotal));
        return -1;
    }
    if (pdwFlags) *pdwFlags = item.dwFlags;
    // The whole array is copied, not just the text, so a buffer passed for the subject or a
    // message must be at least as large as the item's field. Null skips that field.
    if (pszSubject) std::memcpy(pszSubject, item.szSubject, sizeof item.szSubject);
    if (pszMsg1) std::memcpy(pszMsg1, item.szMsg1, sizeof item.szMsg1);
    if (pszMsg2) std::memcpy(pszMsg2, item.szMsg2, sizeof item.szMsg2);
    auto* out = static_cast<std::uint8_t*>(pData);
    for (const auto& part : item.parts) {
        std::copy(part.begin(), part.end(), out);
        out += part.size();
    }
    // Read before the erase, since item refers into the map and ends with the entry.
    const std::int32_t total = item.lTotal;
    m_items.erase(it);
    return total;
}

void CMngContMem::RemoveAll() {
    pal::MutexLock lock(m_cs);
    m_items.clear();
}

std::size_t CMngContMem::GetCount() {
    pal::MutexLock lock(m_cs);
    return m_items.size();
}

// ---- CMngRQ ----

CMngRQ::CMngRQ(IClientOwner* pOwner, wexshare::CMngQItem* pQueue) : m_pOwner(pOwner), m_pQueue(pQueue) {}

CMngRQ::~CMngRQ() = default;

std::int32_t CMngRQ::NextMapID() {
    // Ids begin at 10, so 0 is not an id; NotifyFailedRP relies on that when it posts a notice
    // with both arguments 0. From 0x7FFFFFFD the next id is 0x7FFFFFFE, and the one after it is 10
    // again.
    static std::uint32_t counter = 9;  // process-wide, never reset
    // Map ids travel as signed 32-bit values (lParam of WM_WEX_RP, RecvWexRP's argument), so
    // the counter starts again at 10 before it would turn negative, not only at 0xFFFFFFFF.
    counter = counter + 1 >= 0x7FFFFFFFu ? 10 : counter + 1;
    return static_cast<std::int32_t>(counter);
}

std::uint32_t CMngRQ::NextRequestSequence(std::intptr_t target) {
    // The sequence is (counter << 16) | low 16 bits of the target. After 65536 sends the same
    // value comes round again, so values still waiting for their reply are skipped.
    const auto low = static_cast<std::uint32_t>(target) & 0xFFFFu;
    std::uint32_t seq = 0;
    // The loop makes more tries than the 65536 values the upper half can take. Should it still
    // find none free, the last candidate is returned although it is in use, and AddClientRQ
    // refuses it with 0.
    for (int tries = 0; tries <= 0x10000; ++tries) {
        m_dwSeqCounter = m_dwSeqCounter + 1 >= 0xFFFFFFFFu ? 10 : m_dwSeqCounter + 1;
        // With the counter going from 9 to 10 and a target of 0x12345, the low half is 0x2345 and
        // the sequence 0x000A2345.
        seq = ((m_dwSeqCounter & 0xFFFFu) << 16) | low;
        if (!m_mapClient.contains(seq)) break;
    }
    return seq;
}

// Enters a request as waiting; OnReceive drops a reply whose sequence is not entered here. The
// meaning of target follows usRecvType: a window handle, a WexCallback pointer or an event cookie.
// Returns 1, or 0 when the sequence is still waiting, in which case the earlier request is kept.
int CMngRQ::AddClientRQ(const char* pszSubject, std::intptr_t target, std::uint16_t usRecvType,
                        std::uint32_t dwSeq, std::uint32_t dwRqID, std::uint32_t dwSendTime,
                        std::int32_t lRQFlag) {
    if (m_mapClient.contains(dwSeq)) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Already registered Key! - Key(%ld) Seq(%d)", static_cast<long>(dwSeq),
                 static_cast<int>(dwRqID));
        return 0;
    }
    tagMEM_CLIENT rec;
    rec.dwSeq = dwSeq;
    rec.target = target;
    rec.usRecvType = usRecvType;
    rec.dwRqID = dwRqID;
    std::snprintf(rec.szSubject, sizeof rec.szSubject, "%s", pszSubject ? pszSubject : "");
    rec.dwSendTime = dwSendTime;
    m_mapClient.emplace(dwSeq, rec);
    // A request flagged with 1 is noted as synchronous under its request id. The id is listed once
    // at most, so a single removal in IsSynchronous clears it.
    if (lRQFlag == 1 && std::find(m_syncRqIDs.begin(), m_syncRqIDs.end(), dwRqID) == m_syncRqIDs.end())
        m_syncRqIDs.push_back(dwRqID);
    return 1;
}

// Works in two passes: the waiting slots are first copied into private buffers in m_queue, then
// handled one by one. No requester code runs between two takes, and the order of arrival is kept.
void CMngRQ::TakeQueuedRP(int nSlot) {
    if (m_pQueue == nullptr || m_pQueue->IsRpSlotFree(nSlot) != 0) return;
    const std::int32_t count = m_pQueue->GetQueueCount();
    if (count > wexshare::RP_SLOTS)
        ZLOG_ERR(ZELLOG_TAG_CLND, "Share Mem Count = %ld", static_cast<long>(count));
    // The count is read once, before the loop; a take that fails ends the pass early, and what was
    // copied until then is still handled.
    for (std::int32_t i = 0; i < count; ++i) {
        RpBuffer buffer = SpareRpBuffer();
        if (m_pQueue->TakeRP(buffer.slot.get(), buffer.used) < 0) {  // the buffer is as it was
            m_spare.push_back(std::move(buffer));
            break;
        }
        // Remembers how many data bytes the buffer now holds, for the TakeRP call that reuses it.
        // The length in the slot is not trusted here: -5 counts as 0 and a value above SIZE_DATA
        // as SIZE_DATA. The slot keeps its raw value, which OnReceive judges.
        buffer.used =
            static_cast<std::size_t>(std::clamp<std::int32_t>(buffer.slot->lDataLen, 0, wexshare::SIZE_DATA));
        m_queue.push_back(std::move(buffer));
    }
    // A window that handles WM_WEX_RP synchronously may let a further notice in; that nested
    // call drains the same queue, so the order holds.
    while (!m_queue.empty()) {
        // Moved out and popped before it is handled, so a nested call goes on with the next reply
        // and does not handle this one twice.
        RpBuffer buffer = std::move(m_queue.front());
        m_queue.pop_front();
        // The handling changes the texts and the flags, not the data.
        OnReceive(buffer.slot.get());
        // At most kSpareRpBuffers are kept here for reuse; after a burst the rest are freed as
        // they go out of scope.
        if (m_spare.size() < kSpareRpBuffers) m_spare.push_back(std::move(buffer));
    }
}

CMngRQ::RpBuffer CMngRQ::SpareRpBuffer() {
    if (m_spare.empty())  // TakeRP fills a new one whole
        return {std::make_unique_for_overwrite<wexshare::MEM_RP_SLOT>(), wexshare::SIZE_DATA};
    RpBuffer buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

void CMngRQ::FailAndForget(const tagMEM_CLIENT& waiting) {
    // After the failure notice the request is over: later parts of its reply find no waiting
    // request and are dropped instead of reaching the requester after the failure.
    const tagMEM_CLIENT copy = waiting;
    // The copy is needed when waiting refers into m_mapClient, as the erase below would end it.
    // Both removals come before the notice, because the requester may run at once and send a new
    // request.
    m_contMem.RemoveByKey(copy.dwSeq);
    m_mapClient.erase(copy.dwSeq);
    NotifyFailedRP(&copy);
}

void CMngRQ::FailAllWaiting() {
    // A notified window may send a new request at once; it is not among these.
    std::vector<tagMEM_CLIENT> open;
    open.reserve(m_mapClient.size());
    for (const auto& [seq, waiting] : m_mapClient)
        open.push_back(waiting);
    // Walks the copy, since FailAndForget erases from the map. The lookup skips requests that an
    // earlier notice in this loop has brought to an end, for instance by a Reset, so they get no
    // second notice.
    for (const tagMEM_CLIENT& waiting : open)
        if (m_mapClient.contains(waiting.dwSeq)) FailAndForget(waiting);
}

// Sorts one slot in a fixed order: connection notices, unknown sequences, timeouts, bad lengths,
// file transfers, and then the kind of part. Each test relies on those before it, so a new case
// has to be placed with care.
void CMngRQ::OnReceive(wexshare::MEM_RP_SLOT* pSlot) {
    if (pSlot == nullptr) return;
    const std::int32_t code = pSlot->lPartCode;
    // Notices about the connection carry the same negative code in both fields and belong to no
    // request, so they are handled before the lookup. -2 ends the connection; -3 and -4 are passed
    // to the owner's RefreshSignOn as they are.
    if (code == pSlot->lFlags && (code == -2 || code == -3 || code == -4)) {
        if (code == -2) {
            ZLOG_ERR0(ZELLOG_TAG_CLND, "The connection is broken.");
            if (m_pOwner) m_pOwner->DisconnectProcess();
        } else if (m_pOwner) {
            m_pOwner->RefreshSignOn(code);
        }
        return;
    }
    const std::string subject = Field(pSlot->szSubject, sizeof pSlot->szSubject);
    // The slot's index id is the sequence given to AddClientRQ. A reply that comes after its
    // request failed, or after Reset, finds no entry and is dropped.
    auto it = m_mapClient.find(static_cast<std::uint32_t>(pSlot->lIndexID));
    if (it == m_mapClient.end()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Unregistered RP Key! - this(%X) Key(%ld) Seq(%ld) Subject(%s)",
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)),
                 static_cast<long>(pSlot->lIndexID), static_cast<long>(pSlot->lRqID), subject.c_str());
        return;
    }
    // A copy, because the entry is erased before the delivery below, which still needs the target
    // and the ids.
    const tagMEM_CLIENT waiting = it->second;

    // A timeout is delivered as a reply and not as a failure: the flags and the text are written
    // into the slot, and the empty data makes StoreAndNotifyRP build a reply from them. Parts
    // collected so far are thrown away.
    if (code == -1 && pSlot->lFlags == -1) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "TimeOut! - Seq(%ld) Subject(%s)", static_cast<long>(waiting.dwSeq),
                 subject.c_str());
        pSlot->lFlags = static_cast<std::int32_t>(kTimeoutFlags);
        std::snprintf(pSlot->szMsg1, sizeof pSlot->szMsg1,
                      EXLC("Service is Timeout - Please try again later. (%s) QBWex"), subject.c_str());
        m_contMem.RemoveByKey(waiting.dwSeq);
        StoreAndNotifyRP(waiting, {}, *pSlot);
        // Erased by key once the notice is out; until then NextRequestSequence passes over this
        // sequence.
        m_mapClient.erase(waiting.dwSeq);
        return;
    }
    if (subject == "multi.sbr" || subject == "multi.sbc") {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Service ID for Multi SB/SBC, Unprocessed(%s)", subject.c_str());
        return;
    }
    // Tested before the length is used for pointer arithmetic on szData or handed to CMngContMem,
    // since it comes from the slot as it was received.
    if (pSlot->lDataLen < 0 || pSlot->lDataLen > wexshare::SIZE_DATA) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Invalid reply length! - Seq(%ld) Subject(%s) DataSize(%ld)",
                 static_cast<long>(waiting.dwSeq), subject.c_str(), static_cast<long>(pSlot->lDataLen));
        FailAndForget(waiting);
        return;
    }
    // A file-mode reply starts a transfer when none is running. During a transfer such a reply
    // falls through and is treated like other data.
    if (ftp::IsFileModeReply(*pSlot) && !m_ftp.IsInFlight()) {
        m_ftp.StartFtpDd(*pSlot, m_sFtpUserType, m_sFtpProtocol, m_hFtpNotify);
        return;
    }
    // The texts go into the reply's trace lines only: not taken while those are off.
    const bool traced = zellog_TagEnabled(ZELLOG_TAG_CLND, ZELWEXLOG_RP);
    const std::string msg1 = traced ? Field(pSlot->szMsg1, sizeof pSlot->szMsg1) : std::string();
    const std::string msg2 = traced ? Field(pSlot->szMsg2, sizeof pSlot->szMsg2) : std::string();
    // The kind of part is in the low 16 bits, so the upper half of the code has no effect from
    // here on: 0x00010002 is read as 2.
    const auto part = static_cast<std::int16_t>(code & 0xFFFF);

    if (part == NC_CF_SINGLE) {
        // A copy, since decryption and unpacking change the bytes and their number, while the
        // slot's data must stay as TakeRP left it for the buffer's reuse.
        std::vector<std::uint8_t> data(pSlot->szData, pSlot->szData + pSlot->lDataLen);
        // False means that FinishReply has already failed and removed the request, so there is
        // nothing left to deliver or erase.
        if (!FinishReply(waiting, static_cast<std::uint32_t>(pSlot->lFlags), data, false, 0)) return;
        // Taken out before the delivery, which may run requester code that sends or resets.
        m_mapClient.erase(waiting.dwSeq);
        ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RP,
             "NC_CF_SINGLE Succeed! - Seq(%ld) Subject(%s) dwInxID(%ld) Msg1(%s) Msg2(%s)",
             static_cast<long>(waiting.dwRqID), subject.c_str(), static_cast<long>(waiting.dwSeq),
             msg1.c_str(), msg2.c_str());
        StoreAndNotifyRP(waiting, std::move(data), *pSlot);
        return;
    }
    if (part == NC_CF_CONT) {
        // Whether this is the first part is told by the missing item, not by the slot. The request
        // stays in m_mapClient until the last part, because each part is matched through it.
        const bool first = m_contMem.FindByKey(waiting.dwSeq) < 0;
        const int index =
            first ? m_contMem.Add(waiting.dwSeq, pSlot->szData, pSlot->lDataLen,
                                  static_cast<std::uint32_t>(pSlot->lFlags), pSlot->szSubject, pSlot->szMsg1,
                                  pSlot->szMsg2)
                  : m_contMem.Append(waiting.dwSeq, pSlot->szData, pSlot->lDataLen, subject.c_str());
        if (index < 0) {
            ZLOG_ERR(ZELLOG_TAG_CLND,
                     first ? "NC_CF_CONT MngCont Add Fail! - InxID(%ld) Subject(%s) Seq(%ld)"
                           : "NC_CF_CONT MngCont SetData Fail! - InxID(%ld) Subject(%s) Seq(%ld)",
                     static_cast<long>(waiting.dwSeq), subject.c_str(), static_cast<long>(waiting.dwRqID));
            FailAndForget(waiting);
            return;
        }
        ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RP,
             "NC_CF_CONT Succeed! - Seq(%ld) Subject(%s) InxID(%ld) Msg1(%s) Msg2(%s)",
             static_cast<long>(waiting.dwRqID), subject.c_str(), static_cast<long>(index), msg1.c_str(),
             msg2.c_str());
        return;
    }
    if (part != NC_CF_LAST) return;

    // Append and not Add: a last part needs at least one continued part before it. One that comes
    // alone finds no item and fails the request.
    const int index = m_contMem.Append(waiting.dwSeq, pSlot->szData, pSlot->lDataLen, subject.c_str());
    if (index < 0) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "NC_CF_LAST MmngCont SetData Fail! - InxID(%ld) Subject(%s) Seq(%ld)",
                 static_cast<long>(waiting.dwSeq), subject.c_str(), static_cast<long>(waiting.dwRqID));
        FailAndForget(waiting);
        return;
    }
    const std::int32_t total = m_contMem.GetTotalLength(index);
    // The max keeps the vector's size valid when the length lookup gave -1; that failure is caught
    // by the condition that follows.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max(total, 0)));
    std::uint32_t flags = 0;
    // Puts the subject and texts of the first part back into the slot, whose own belong to the
    // last part. Any result other than the full total counts as failure.
    if (total < 0 || m_contMem.Take(index, pSlot->szSubject, data.data(), total, &flags, pSlot->szMsg1,
                                    pSlot->szMsg2) != total) {
        ZLOG_ERR(ZELLOG_TAG_CLND,
                 "NC_CF_LAST  MmngCont GetDataRP Fail! - ContDataIndex(%ld) Seq(%ld) Subject(%s)",
                 static_cast<long>(index), static_cast<long>(waiting.dwRqID), subject.c_str());
        FailAndForget(waiting);
        return;
    }
    pSlot->lFlags = static_cast<std::int32_t>(flags);
    // Decryption and unpacking work on the joined bytes and not part by part: parts of 1000, 1000
    // and 200 bytes go in as one block of 2200, under the flags of the first part.
    if (!FinishReply(waiting, flags, data, true, index)) return;
    m_mapClient.erase(waiting.dwSeq);
    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RP,
         "NC_CF_LAST Succeed! - Seq(%ld) Subject(%s) DataSize(%ld) Msg1(%s) Msg2(%s)",
         static_cast<long>(waiting.dwRqID), Field(pSlot->szSubject, sizeof pSlot->szSubject).c_str(),
         static_cast<long>(data.size()), Field(pSlot->szMsg1, sizeof pSlot->szMsg1).c_str(),
         Field(pSlot->szMsg2, sizeof pSlot->szMsg2).c_str());
    StoreAndNotifyRP(waiting, std::move(data), *pSlot);
}

// Turns received bytes into a plain reply in place. The order is fixed: the header can be read
// only once decrypted and converted, and its checked lengths are needed to find the compressed
// body. On false the request has already been failed, so the caller just returns.
bool CMngRQ::FinishReply(const tagMEM_CLIENT& waiting, std::uint32_t dwSlotFlags,
                         std::vector<std::uint8_t>& data, bool bLast, int nContIndex) {
    const char* subject = waiting.szSubject;
    // The slot's flags decide on decryption, as the header's own flag word may itself still be
    // encrypted. Without an owner nothing can decrypt, and the request fails.
    if ((dwSlotFlags & HF_CIPHER) != 0 && !data.empty()) {
        if (m_pOwner == nullptr ||
            !m_pOwner->DecryptInPlace(data.data(), static_cast<std::int32_t>(data.size()))) {
            ZLOG_ERR(ZELLOG_TAG_CLND,
                     bLast ? "NC_CF_LAST Decrypt Fail! - Subject(%s) DataSize(%ld)"
                           : "NC_CF_SINGLE Decrypt Fail! - Subject(%s) DataSize(%ld)",
                     subject, static_cast<long>(data.size()));
            FailAndForget(waiting);
            return false;
        }
    }
    // The header's lengths come from the peer: they must describe the bytes received.
    RP_LENGTHS len{};
    // Converted only when a full header is there; a shorter reply is left alone and refused by the
    // test that follows.
    if (data.size() >= static_cast<std::size_t>(RP_HEADER_LEN)) ConvertReplyHeader(data.data());
    if (data.size() < static_cast<std::size_t>(RP_HEADER_LEN) ||
        !ReadReplyLengths(data.data(), static_cast<std::int32_t>(data.size()), &len)) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "Invalid reply header! - Subject(%s) Seq(%ld) DataSize(%ld)", subject,
                 static_cast<long>(waiting.dwRqID), static_cast<long>(data.size()));
        FailAndForget(waiting);
        return false;
    }
    // Cuts off bytes beyond the stated total: 160 received with a total of 150 become 150. From
    // here on the user body ends exactly at the end of the data, which the offsets below and in
    // RecvRP build on.
    data.resize(static_cast<std::size_t>(len.lTotal));
    std::uint32_t flags = 0;
    std::memcpy(&flags, data.data() + kReplyFlagsAt, 4);
    if (zellog_TagEnabled(ZELLOG_TAG_CLND, ZELWEXLOG_RP))
        ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RP, "Total(%ld) Header(%ld) Message(%ld) UserBody(%ld) Flags(%s)",
             static_cast<long>(len.lTotal), static_cast<long>(len.lHeader), static_cast<long>(len.lMessage),
             static_cast<long>(len.lUserBody), FlagNames(flags).c_str());
    if ((flags & HF_COMP) == 0) return true;

    // Counted back from the end, so the header and message in front of the body are skipped
    // together.
    const std::int32_t bodyAt = len.lTotal - len.lUserBody;
    std::int32_t original = -1;
    // A compressed body starts with four bytes giving its unpacked size. A body too short for them
    // leaves original at -1, which the range test refuses.
    if (len.lUserBody >= 4) {
        std::memcpy(&original, data.data() + bodyAt, 4);
        nhioconv_i4(&original);
    }
    // The uncompressed size is the peer's word: it is capped and must be met exactly.
    std::vector<std::uint8_t> body;
    // Checked before memory is taken for it. Subtracting bodyAt keeps header, message and unpacked
    // body together within RP_MAX_REPLY.
    bool ok = original >= 0 && original <= RP_MAX_REPLY - bodyAt;
    if (ok) {
        body.resize(static_cast<std::size_t>(original));
        // Reached only with a size that is not negative, which implies a body of at least four
        // bytes, so the source length cannot drop below 0.
        ok = Decompress(data.data() + bodyAt + 4, len.lUserBody - 4, body.data(), original) == original;
    }
    if (!ok) {
        if (bLast)
            ZLOG_ERR(ZELLOG_TAG_CLND,
                     "NC_CF_LAST DeCompression Fail! - ContDataIndex(%ld) Seq(%ld) Subject(%s) SrcSize(%ld) "
                     "TrgSize(%ld)",
                     static_cast<long>(nContIndex), static_cast<long>(waiting.dwRqID), subject,
                     static_cast<long>(len.lUserBody), static_cast<long>(original));
        else
            ZLOG_ERR(ZELLOG_TAG_CLND, "NC_NC_CF_SINGLE DeCompression Fail! - Subject(%s) Seq(%ld)", subject,
                     static_cast<long>(waiting.dwRqID));
        FailAndForget(waiting);
        return false;
    }
    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RP,
         bLast ? "[CF_LAST] Compressed data received, data size(%ld)=>Original size(%ld)"
               : "[CF_SINGLE] Compressed data received, data size(%ld)=>Original size(%ld)",
         static_cast<long>(len.lUserBody), static_cast<long>(original));
    // Puts the unpacked body in place of the packed one and corrects both lengths, or later
    // ReadReplyLengths calls would refuse the reply. With bodyAt 120 and a packed body of 54 that
    // unpacks to 200, the total goes from 174 to 320.
    data.resize(static_cast<std::size_t>(bodyAt));
    data.insert(data.end(), body.begin(), body.end());
    WriteI32(data.data() + kReplyTotalAt, bodyAt + original);
    WriteI32(data.data() + kReplyDataAt, original);
    return true;
}

// Asking uses the mark up: a second call for the same request gives false. Callers have to keep
// the answer, as StoreAndNotifyRP does.
bool CMngRQ::IsSynchronous(std::uint32_t dwRqID) {
    auto it = std::find(m_syncRqIDs.begin(), m_syncRqIDs.end(), dwRqID);
    if (it == m_syncRqIDs.end()) return false;
    m_syncRqIDs.erase(it);
    return true;
}

// Delivers a finished reply in the way the request asked for. An empty reply stands for a timeout:
// one is built from the slot's first message. The slot is used for nothing else, so its contents
// do not matter when there is data.
void CMngRQ::StoreAndNotifyRP(const tagMEM_CLIENT& waiting, std::vector<std::uint8_t> reply,
                              const wexshare::MEM_RP_SLOT& slot) {
    const std::string subject = Field(waiting.szSubject, 32);
    const bool synthetic = reply.empty();
    if (synthetic) {
        const std::string text = Field(slot.szMsg1, sizeof slot.szMsg1);
        const auto n = static_cast<std::int32_t>(text.size());
        // Lays out a zeroed header followed by the text and no body, with lengths in host order as
        // FinishReply leaves them. A text of 40 bytes gives a total of RP_HEADER_LEN + 40.
        reply.assign(static_cast<std::size_t>(RP_HEADER_LEN + n), 0);
        WriteI32(reply.data() + kReplyTotalAt, RP_HEADER_LEN + n);
        WriteI32(reply.data() + kReplyHeadAt, RP_HEADER_LEN);
        WriteI32(reply.data() + kReplyMsgAt, n);
        WriteI32(reply.data() + kReplyDataAt, 0);
        std::memcpy(reply.data() + RP_HEADER_LEN, text.data(), text.size());
    }
    RP_LENGTHS len{};
    ReadReplyLengths(reply.data(), static_cast<std::int32_t>(reply.size()), &len);
    // Asked before the switch so that the mark is used up on every path, even when the window is
    // gone; a later request with the same id would otherwise be taken for a synchronous one.
    const bool sync = IsSynchronous(waiting.dwRqID);
    // A built reply has a zero flag word in its header, so its flags come from the slot, where
    // OnReceive wrote the timeout flags.
    const auto flags =
        static_cast<std::uint32_t>(synthetic ? slot.lFlags : ReadI32(reply.data() + kReplyFlagsAt));
    std::string text = MessageOf(reply, len);

    switch (waiting.usRecvType) {
        case RECV_WINDOW: {
            const auto hwnd = static_cast<pal::HWND>(waiting.target);
            if (!pal::IsWindow(hwnd)) {
                ZLOG_ERR(ZELLOG_TAG_CLND, "Window does not exist - Seq(%ld) Subject(%s) HWND(%ld)",
                         static_cast<long>(waiting.dwRqID), subject.c_str(), static_cast<long>(hwnd));
                break;
            }
            // The window gets just the request id and a map id and fetches the reply with RecvRP.
            // The reply must be in m_mapRP before the message goes out, because SendMessage runs
            // the window procedure before it returns.
            const std::int32_t mapId = NextMapID();
            StoredRP rec;
            rec.dwSeq = waiting.dwSeq;
            rec.dwRqID = waiting.dwRqID;
            rec.dwFlags = flags;
            rec.strSubject = subject;
            rec.strMsg = text.empty() && synthetic ? EXLC(kSyntheticText) : text;
            rec.data = std::move(reply);
            m_mapRP[mapId] = std::move(rec);
            if (sync)
                pal::SendMessage(hwnd, WM_WEX_RP, waiting.dwRqID, mapId);
            else
                pal::PostMessage(hwnd, WM_WEX_RP, waiting.dwRqID, mapId);
            break;
        }
        case RECV_CALLBACK: {
            // Nothing is stored for a callback: cb and the reply it points to are local, so the
            // function must copy what it wants to keep. It gets the whole reply with its header,
            // where an event gets the user body alone.
            RP_CALLBACK cb{};
            cb.lRqID = static_cast<std::int32_t>(waiting.dwRqID);
            cb.dwUserFlag = ToUserFlag(flags);
            cb.lOne = 1;
            CopyText(cb.szSubject, sizeof cb.szSubject, subject);
            // The subject is added in parentheses: the text "Done" for the subject "abc" gives
            // "Done(abc)". The substitute text already ends in an opening parenthesis, so it takes
            // just the subject and the closing one.
            const std::string msg = text.empty() && synthetic
                                        ? std::string(EXLC(kSyntheticCallbackText)) + subject + ")"
                                        : text + "(" + subject + ")";
            CopyText(cb.szMsg, sizeof cb.szMsg, msg);
            cb.lReplySize = static_cast<std::int32_t>(reply.size());
            cb.pReply = reply.data();
            if (auto fn = reinterpret_cast<WexCallback>(waiting.target))
                fn(WM_WEX_RP, waiting.dwRqID, reinterpret_cast<pal::LPARAM>(&cb));
            break;
        }
        case RECV_EVENT: {
            const std::string msg = text.empty() && synthetic
                                        ? std::string(EXLC(kSyntheticCallbackText)) + subject + ")"
                                        : text + "(" + subject + ")";
            const auto cookie = static_cast<std::uint32_t>(waiting.target);
            const std::uint8_t* body =
                len.lUserBody > 0 ? reply.data() + (len.lTotal - len.lUserBody) : nullptr;
            // A synchronous request has its event fired right here, and body points into the local
            // reply, which is valid for the length of the call.
            if (sync) {
                const bool err = (flags & HF_ERR) != 0;
                if (err)
                    ZLOG_ERR(ZELLOG_TAG_CLND,
                             "RP Error! - (EvtReceiveRP) Seq(%ld) , Subject(%s) , DataSize(%ld) , Msg(%s)",
                             static_cast<long>(waiting.dwRqID), subject.c_str(),
                             static_cast<long>(len.lUserBody), msg.c_str());
                // The second and third arguments change roles with the error flag. For request 57
                // a good reply passes 57 and the user flags, a failed one passes 3 and then 57.
                // OnClientRP and NotifyFailedRP keep the same scheme.
                const std::int32_t hr =
                    m_pOwner
                        ? m_pOwner->FireReceiveRP(cookie, err ? 3 : static_cast<std::int32_t>(waiting.dwRqID),
                                                  err ? static_cast<std::int32_t>(waiting.dwRqID)
                                                      : static_cast<std::int32_t>(ToUserFlag(flags)),
                                                  len.lUserBody, msg, {}, body)
                        : -1;
                if (hr < 0)
                    ZLOG_ERR(ZELLOG_TAG_CLND,
                             "RP Fail! - (EvtReceiveRP) Cookie(%ld) Seq(%ld) Subject(%s) DataSize(%ld)",
                             static_cast<long>(cookie), static_cast<long>(waiting.dwRqID), subject.c_str(),
                             static_cast<long>(len.lUserBody));
                break;
            }
            // An asynchronous event is fired in a later turn: the body is copied into m_mapRP and
            // the own window gets the cookie and map id, which lead to OnClientRP.
            const std::int32_t mapId = NextMapID();
            StoredRP rec;
            rec.dwSeq = waiting.dwSeq;
            rec.dwRqID = waiting.dwRqID;
            rec.dwFlags = flags;
            rec.strSubject = subject;
            rec.strMsg = msg;
            if (body != nullptr) rec.data.assign(body, body + len.lUserBody);
            // Marks data that has no header in front. RecvRP refuses such an entry, and RecvRPSize
            // takes the size of the data as it stands.
            rec.bBodyOnly = true;
            m_mapRP[mapId] = std::move(rec);
            if (m_wnd.GetSafeHwnd() != 0 &&
                pal::PostMessage(m_wnd.GetSafeHwnd(), ClientRpMessage(), cookie, mapId))
                ZLOG_TRACE(ZELLOG_TAG_CLND, "PostMessage Succeeded! - Cookie(%ld) MapID(%ld)",
                           static_cast<long>(cookie), static_cast<long>(mapId));
            else
                ZLOG_ERR(ZELLOG_TAG_CLND, "PostMessage Fail! - Cookie(%ld) MapID(%ld)",
                         static_cast<long>(cookie), static_cast<long>(mapId));
            break;
        }
        default:
            ZLOG_ERR(ZELLOG_TAG_CLND, "RP RecvType Error - %d", static_cast<int>(waiting.usRecvType));
            break;
    }
    ZLOG(ZELLOG_TAG_CLND, ZELWEXLOG_RP, "RPTime=%ld,Seq=%ld,Subject=%s",
         static_cast<long>(pal::GetTickCount() - waiting.dwSendTime), static_cast<long>(waiting.dwRqID),
         subject.c_str());
}

// Second half of an asynchronous event delivery, run from the own window's message. An id may no
// longer be known, for instance when Reset emptied the map while the message was still queued.
void CMngRQ::OnClientRP(std::uint32_t dwCookie, std::int32_t lMapID) {
    auto it = m_mapRP.find(lMapID);
    if (it == m_mapRP.end()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "mapRP Lookup Fail! - MapID(%ld)", static_cast<long>(lMapID));
        return;
    }
    // Moved out of the map before the event is fired, so the data stays alive even if the handler
    // sends, fetches or resets.
    StoredRP rec = std::move(it->second);
    m_mapRP.erase(it);
    const bool err = (rec.dwFlags & HF_ERR) != 0;
    // Holds what goes beyond RP_MSG_MAX, which can happen because the subject was added to the
    // text: with a limit of 256, a text of 266 leaves its last 10 characters here. The first text
    // is still passed whole.
    const std::string msg2 = rec.strMsg.size() > RP_MSG_MAX ? rec.strMsg.substr(RP_MSG_MAX) : std::string();
    const auto size = static_cast<std::int32_t>(rec.data.size());
    const std::int32_t hr =
        m_pOwner
            ? m_pOwner->FireReceiveRP(dwCookie, err ? 3 : static_cast<std::int32_t>(rec.dwRqID),
                                      err ? static_cast<std::int32_t>(rec.dwRqID)
                                          : static_cast<std::int32_t>(ToUserFlag(rec.dwFlags)),
                                      size, rec.strMsg, msg2, rec.data.empty() ? nullptr : rec.data.data())
            : -1;
    if (hr < 0)
        ZLOG_ERR(ZELLOG_TAG_CLND, "RP Fail! - (EvtReceiveRP) Cookie(%ld) Seq(%ld) Subject(%s) DataSize(%ld)",
                 static_cast<long>(dwCookie), static_cast<long>(rec.dwRqID), rec.strSubject.c_str(),
                 static_cast<long>(size));
}

// Tells a requester that no reply will come. A window and a callback get zeros for both arguments
// and so do not learn which request failed; an event gets code 3 with the request id and no body.
void CMngRQ::NotifyFailedRP(const tagMEM_CLIENT* pWaiting) {
    if (pWaiting == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "MEM_CLIENT* can not be NULL");
        return;
    }
    // IsSynchronous is not asked on this path, so the mark has to go here, or a later request that
    // reuses the id would count as synchronous.
    m_syncRqIDs.remove(pWaiting->dwRqID);
    switch (pWaiting->usRecvType) {
        case RECV_WINDOW: {
            const auto hwnd = static_cast<pal::HWND>(pWaiting->target);
            if (!pal::IsWindow(hwnd))
                ZLOG_ERR(ZELLOG_TAG_CLND, "Window does not exist - Seq(%ld) Subject(%s)",
                         static_cast<long>(pWaiting->dwRqID), pWaiting->szSubject);
            else if (!pal::PostMessage(hwnd, WM_WEX_RP, 0, 0))
                ZLOG_ERR0(ZELLOG_TAG_CLND, "PostMessage Fail!");
            break;
        }
        case RECV_CALLBACK:
            if (auto fn = reinterpret_cast<WexCallback>(pWaiting->target)) fn(WM_WEX_RP, 0, 0);
            break;
        case RECV_EVENT:
            if (m_pOwner == nullptr ||
                m_pOwner->FireReceiveRP(static_cast<std::uint32_t>(pWaiting->target), 3,
                                        static_cast<std::int32_t>(pWaiting->dwRqID), 0, {}, {}, nullptr) < 0)
                ZLOG_ERR(ZELLOG_TAG_CLND, "Fire_EvtReceiveRP Fail! - SeqID(%ld)",
                         static_cast<long>(pWaiting->dwRqID));
            break;
        default:
            ZLOG_ERR(ZELLOG_TAG_CLND, "Failed RecvType Error - %d", static_cast<int>(pWaiting->usRecvType));
            break;
    }
}

// The pointer leads into m_mapRP and must not be used after the entry is taken out by RecvRP,
// OnClientRP or Reset.
const CMngRQ::StoredRP* CMngRQ::FindStored(std::int32_t lMapID) const {
    auto it = m_mapRP.find(lMapID);
    return it == m_mapRP.end() ? nullptr : &it->second;
}

// Copies a stored window reply into the caller's buffers and returns the size of its user body.
// The size pointers carry the capacities in and the lengths out. -1 means no usable reply, -2 a
// message or body that does not fit; the entry is then kept, so the call can be repeated with
// larger buffers.
std::int32_t CMngRQ::RecvRP(std::int32_t lMapID, char* pszSubject, std::uint32_t* pdwFlags,
                            std::int32_t* plByteOrder, char* pszMsg, std::int32_t* plMsgSize, void* pData,
                            std::int32_t* plDataSize) {
    auto it = m_mapRP.find(lMapID);
    if (it == m_mapRP.end() || it->second.bBodyOnly) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "mapRP Lookup Fail! - MapID(%ld)", static_cast<long>(lMapID));
        return -1;
    }
    StoredRP& rec = it->second;
    // Read before anything is written back. A missing size pointer counts as a capacity of 0, so a
    // buffer passed without its size is refused for a part that is not empty.
    const std::int32_t msgCap = plMsgSize ? *plMsgSize : 0;
    const std::int32_t dataCap = plDataSize ? *plDataSize : 0;
    // Every refusal after the lookup sets the error flags and writes -2 over the data size. A
    // caller that tries again must put its capacity back first.
    auto refuse = [&](std::int32_t result) {
        if (pdwFlags) *pdwFlags = kTimeoutFlags;
        if (plDataSize) *plDataSize = -2;
        return result;
    };
    RP_LENGTHS len{};
    if (rec.data.empty() ||
        !ReadReplyLengths(rec.data.data(), static_cast<std::int32_t>(rec.data.size()), &len)) {
        if (pszMsg && msgCap > 0)
            std::snprintf(pszMsg, static_cast<std::size_t>(msgCap),
                          EXLC("00000 Communication error! No data received(%s)"), rec.strSubject.c_str());
        ZLOG_ERR0(ZELLOG_TAG_CLND, "Communication error! No data received.");
        return refuse(-1);
    }
    // The subject buffer needs 33 bytes. It is filled before the size checks, so it is set even
    // when the call ends in -2.
    if (pszSubject) CopyText(pszSubject, 33, rec.strSubject);
    const char* subject = rec.strSubject.c_str();
    if (len.lMessage > RP_MSG_MAX) {
        if (pszMsg && msgCap > 0)
            std::snprintf(pszMsg, static_cast<std::size_t>(msgCap),
                          EXLC("00000 Need to check the size of received message %d(DOWN_SIZE=%d)(%s)"),
                          RP_MSG_MAX, static_cast<int>(len.lMessage), subject);
        ZLOG_ERR(ZELLOG_TAG_CLND, "I need to check the size of the received message %d(DOWN_SIZE=%d)",
                 RP_MSG_MAX, static_cast<int>(len.lMessage));
        return refuse(-2);
    }
    if (pszMsg && len.lMessage > msgCap) {
        if (msgCap > 0)
            std::snprintf(
                pszMsg, static_cast<std::size_t>(msgCap),
                EXLC("00000 Message buffer size is different! - Source(%ld)>Target(%ld) Subject(%s)"),
                static_cast<long>(len.lMessage), static_cast<long>(msgCap), subject);
        ZLOG_ERR(ZELLOG_TAG_CLND, "Message buffer size is different! - Subject(%s) Source(%ld) >Target(%ld)",
                 subject, static_cast<long>(len.lMessage), static_cast<long>(msgCap));
        return refuse(-2);
    }
    // With pData null the body is not checked and not copied, yet the call goes on to succeed and
    // removes the reply. RecvRPSize is the way to learn the size beforehand.
    if (pData && len.lUserBody > dataCap) {
        if (pszMsg && msgCap > 0)
            std::snprintf(pszMsg, static_cast<std::size_t>(msgCap),
                          EXLC("00000 Data buffer size is too small!(%s), Src(%d)>Trg(%d)"), subject,
                          static_cast<int>(len.lUserBody), static_cast<int>(dataCap));
        ZLOG_ERR(ZELLOG_TAG_CLND, "Data buffer size is different! - Subject(%s) Source(%ld)>Target(%ld)",
                 subject, static_cast<long>(len.lUserBody), static_cast<long>(dataCap));
        return refuse(-2);
    }
    if (pdwFlags) *pdwFlags = rec.dwFlags;
    if (plByteOrder) *plByteOrder = 1;
    // The subject is added to the text, and snprintf cuts the two together to the buffer's size.
    // The length given back is that of the message alone.
    if (pszMsg && msgCap > 0 && len.lMessage > 0) {
        std::snprintf(pszMsg, static_cast<std::size_t>(msgCap), "%s(%s)", rec.strMsg.c_str(), subject);
        if (plMsgSize) *plMsgSize = len.lMessage;
    }
    if (pData) {
        std::memcpy(pData, rec.data.data() + (len.lTotal - len.lUserBody),
                    static_cast<std::size_t>(len.lUserBody));
        if (plDataSize) *plDataSize = len.lUserBody;
    }
    const std::int32_t size = len.lUserBody;
    // A reply can be fetched once; a second call with the same id gets -1. The entry goes last
    // because rec and subject point into it.
    m_mapRP.erase(it);
    return size;
}

// Gives the size of the user body without the header and leaves the entry in place, so a caller
// can get a buffer ready and then call RecvRP.
std::int32_t CMngRQ::RecvRPSize(std::int32_t lMapID) {
    auto it = m_mapRP.find(lMapID);
    if (it == m_mapRP.end()) {
        ZLOG_ERR(ZELLOG_TAG_CLND, "mapRP Lookup Fail! - MapID(%ld)", static_cast<long>(lMapID));
        return -1;
    }
    RP_LENGTHS len{};
    if (it->second.data.empty() ||
        (!it->second.bBodyOnly &&
         !ReadReplyLengths(it->second.data.data(), static_cast<std::int32_t>(it->second.data.size()),
                           &len))) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "Communication error: No data received.");
        return -1;
    }
    return it->second.bBodyOnly ? static_cast<std::int32_t>(it->second.data.size()) : len.lUserBody;
}

// Returns to an empty state and makes sure the window exists. Waiting requests are dropped without
// notice; FailAllWaiting is the call that tells them.
int CMngRQ::Reset() {
    m_contMem.RemoveAll();
    m_mapClient.clear();
    m_mapRP.clear();
    m_syncRqIDs.clear();
    // The first request after this uses counter 10 again. Map ids do not start over, so a message
    // posted before the reset finds no entry instead of some newer reply.
    m_dwSeqCounter = 9;
    // The window outlives a reset and is created only when there is none; without it asynchronous
    // events could not be delivered, hence the 0.
    if (m_wnd.GetSafeHwnd() == 0 && !CreateWindow()) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "MngRQ Window Create Fail!");
        return 0;
    }
    return 1;
}

bool CMngRQ::CreateWindow() {
    if (m_wnd.GetSafeHwnd() != 0) return true;
    return m_wnd.CreateHandle("MngRQ Class", "") != 0;
}

pal::LRESULT CMngRQ::RqWindow::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (msg == ClientRpMessage()) {
        // The event may end the manager that owns this window: only once it has returned.
        const CSmartClient::DeliveryScope scope;
        // The arguments are the cookie and the map id, in the order in which StoreAndNotifyRP
        // posts them.
        m_owner.OnClientRP(static_cast<std::uint32_t>(wParam), static_cast<std::int32_t>(lParam));
        return 0;
    }
    return 0;
}

// Returns the number of bytes written, or -1. The size given is a capacity, and zlib may succeed
// with fewer bytes, which is why FinishReply compares the result with the size it expects.
std::int32_t CMngRQ::Decompress(const void* pSrc, std::int32_t lSrcLen, void* pDst, std::int32_t lDstSize) {
    if (pSrc == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "The source to be decompressed is NULL");
        return -1;
    }
    if (pDst == nullptr && lDstSize > 0) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "The buffer to be decompressed is NULL");
        return -1;
    }
    if (lSrcLen < 0 || lDstSize < 0) return -1;
    // Stands in for a null target of size 0, such as the data pointer of an empty vector, so that
    // zlib is still given a real address.
    std::uint8_t dummy = 0;
    uLongf out = static_cast<uLongf>(lDstSize);
    if (uncompress(pDst ? static_cast<Bytef*>(pDst) : &dummy, &out, static_cast<const Bytef*>(pSrc),
                   static_cast<uLong>(lSrcLen)) != Z_OK) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "Decompression Fail!");
        return -1;
    }
    return static_cast<std::int32_t>(out);
}

// Returns 0 on success, not a byte count as Decompress does; the packed size comes back through
// plDstLen.
std::int32_t CMngRQ::Compress(const void* pSrc, std::int32_t lSrcLen, void* pDst, std::int32_t* plDstLen) {
    if (pSrc == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "The source to be compressed is NULL");
        return -1;
    }
    if (pDst == nullptr || plDstLen == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "The buffer to be compressed is NULL");
        return -1;
    }
    // On entry *plDstLen is the room in pDst. zlib's compress fails when the result does not fit,
    // so a caller that wants to be sure sizes the buffer with compressBound; on failure the value
    // is left unchanged.
    uLongf out = static_cast<uLongf>(*plDstLen);
    if (lSrcLen < 0 || compress(static_cast<Bytef*>(pDst), &out, static_cast<const Bytef*>(pSrc),
                                static_cast<uLong>(lSrcLen)) != Z_OK) {
        ZLOG_ERR0(ZELLOG_TAG_CLND, "Compression Fail!");
        return -1;
    }
    *plDstLen = static_cast<std::int32_t>(out);
    return 0;
}

}  // namespace wexcli
