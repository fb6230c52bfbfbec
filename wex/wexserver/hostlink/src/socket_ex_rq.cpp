// The request and reply path of the main host link, the frame sender and the deferred frames.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "link_text.h"
#include "pal/clock.h"
#include "wexserver/hostlink/ms_socket.h"
#include "wexserver/hostlink/socket_ex.h"
#include "zelutil/zellog.h"

using namespace wexlink;
using wexsvr::ShareVar;

namespace {

// Subject fields are not zero-terminated when full, so the length comes from SubjectLength rather
// than from a search for the terminator.
std::string SubjectText(const char* field) {
    return std::string(field, SubjectLength(field));
}

// Fills the whole field with the pad first and then copies as much text as fits, so stale bytes
// never remain. With size 2 and a zero pad, "A" becomes "A" and a zero, while "ABC" is cut to "AB"
// and has no terminator; readers must go by the field's size.
void PadField(char* field, std::size_t size, const std::string& text, char pad) {
    std::memset(field, pad, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

}  // namespace

// The two tests differ: "pclocal." counts only at the start, "pclocalpb." anywhere in the subject.
// Subscriptions to such subjects are kept within this program: SendFrame drops them and SendSB
// builds no list item for them.
bool CSocketEx::IsLocalSubject(const std::string& s) {
    return s.compare(0, 8, "pclocal.") == 0 || s.find("pclocalpb.") != std::string::npos;
}

// Returns lLength for a frame that had to wait, so a caller cannot tell from the result whether
// the frame has gone to the socket or sits in m_SendQ.
std::int32_t CSocketEx::QueueSend(const void* pBlock, std::int32_t lLength) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    // Until the host has set the session up, frames wait behind the handshake.
    if (m_lLinkState != 1 || !HasSocket()) {
        const auto* bytes = static_cast<const std::uint8_t*>(pBlock);
        // The bytes are copied because the caller's buffer, such as the one SendRQ allocates, is
        // gone long before the waiting frames are sent.
        m_SendQ.emplace_back(bytes, bytes + lLength);
        return lLength;
    }
    return QueueBlock(pBlock, lLength);
}

// Takes a frame whose header is still in host byte order, gives it a message id, picks the main or
// the second link and queues it. The header is turned to wire order inside the caller's buffer, so
// the same buffer must not be passed twice. Returns 0 only when the length is out of range; 1
// means accepted, which includes frames that merely wait and local subjects that are dropped.
std::int32_t CSocketEx::SendFrame(std::uint8_t* pMessage) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    auto* h = reinterpret_cast<WexRqHeader*>(pMessage);
    const auto len = static_cast<std::int32_t>(h->nLen);
    if (len < 1 || len > DM_MSG2) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "iSendLen(%ld) < 1 || iSendLen(%ld) > sizeof(DM_MSG2)(%ld)",
                 static_cast<long>(len), static_cast<long>(len), static_cast<long>(DM_MSG2));
        return 0;
    }
    // Subject, length and type are taken out before HeaderToWire rewrites the header; everything
    // below must use these copies and not the fields of h.
    const std::string subject = SubjectText(h->szSubject);
    const bool msEnabled = m_pMS && m_pMS->IsEnabled();
    const std::uint8_t type = h->cType;
    // Types 22 and 23 are other forms of subscribe and cancel and are folded into DM_SB_ID and
    // DM_SBC_ID before the frame leaves.
    if (type == DM_SB_ID || type == 22 || type == DM_SBC_ID || type == 23) {
        const bool cancel = type == DM_SBC_ID || type == 23;
        h->cType = cancel ? DM_SBC_ID : DM_SB_ID;
        h->wMid = GetMid();
        h->wTimeOut = 0;
        // Reported as success although nothing is sent: the host has no part in a local subject.
        if (IsLocalSubject(subject)) return 1;
        // With the second link enabled, every cancel goes there, and so does a subscription whose
        // subject m_SB does not list. A listed subject is subscribed on the main link, and without
        // the second link everything takes the main one.
        const bool toSecond = msEnabled && (cancel || !m_SB.IsListed(subject));
        HeaderToWire(pMessage);
        if (toSecond) {
            m_pMS->QueueSend(pMessage, len);
            ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_SB,
                 cancel ? "[MS] SBC Send - sbj(%s) size(%d)" : "[MS] SB Send - sbj(%s) size(%d)",
                 subject.c_str(), len - 62);
        } else {
            QueueSend(pMessage, len);
            ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_SB,
                 cancel ? "SBC Send - sbj(%s) size(%d)" : "SB Send - sbj(%s) size(%d)", subject.c_str(),
                 len - 62);
        }
        return 1;
    }
    // Whatever timeout the caller put in the header, such as the 20 of a list frame, goes out as
    // 0. The time a request may wait is given to m_RQ.Add instead.
    h->wTimeOut = 0;
    h->wMid = GetMid();
    HeaderToWire(pMessage);
    // Only the list frame under MSLIST_SUBJECT belongs to the second link. When that link is off,
    // the same frame goes to the main host, so the subscriptions in it are not lost.
    if ((type == FRAME_LIST || type == 7) && msEnabled && subject == MSLIST_SUBJECT)
        m_pMS->QueueSend(pMessage, len);
    else
        QueueSend(pMessage, len);
    ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RQ, "Socket Send Succeed. - sbj(%s) size(%d)", subject.c_str(), len - 62);
    return 1;
}

// Fills in the parts of a client's service header that the server knows better, from the sign-on
// state in m_Store. The body must hold a whole header in host byte order, which EncryptRequest
// checks before the call and swaps after it. Channel, customer number and szNum203 respect what
// the client wrote; most other fields are overwritten.
void CSocketEx::CompleteServiceHeader(WexServiceHeader* svc, std::uint32_t dwRqID, pal::DWORD dwInxID,
                                      const std::string& strSubject) {
    ShareVar channel, language;
    m_Store.GetData(wexsvr::INFO_LANGUAGE, &language, nullptr);
    const bool k75 = m_Store.GetKey75() != 0;
    const std::uint16_t userType = m_Store.GetUserType();
    // The sign-on reply is read at fixed offsets, up to byte 297 for user type 1, so the stored
    // block must be at least that long even before a sign-on.
    const std::uint8_t* rp = m_Store.GetSignOnRp().data();

    svc->cKind = 'Q';
    SetSubject(svc->szSubject, strSubject.c_str());
    std::memcpy(svc->szVersion, SERVICE_HEADER_VERSION, 3);
    // A channel set by the client wins; only an empty one is taken from the store.
    if (svc->szChannel[0] == 0) {
        m_Store.GetData(wexsvr::INFO_MAECHEGB, &channel, nullptr);
        PadField(svc->szChannel, 2, channel.text, '\0');
    }
    svc->dwRqID = dwRqID;
    // Only the low 32 bits are replaced; the client's high half stays. For example
    // 0x0000000500000001 with dwInxID 0x20 becomes 0x0000000500000020.
    svc->llInxID = (svc->llInxID & 0xFFFFFFFF00000000ull) | dwInxID;
    if (k75) {
        ShareVar ip;
        m_Store.GetData(wexsvr::INFO_LOCAL_IP, &ip, nullptr);
        PadField(svc->szClientIp, sizeof(svc->szClientIp), ip.text, '\0');
    }
    std::memcpy(svc->szMacAddr, m_szMac, 12);
    svc->cGrade = k75 ? static_cast<char>(rp[55]) : ' ';
    std::memcpy(svc->szCode146, k75 ? "001" : "000", 3);
    std::memcpy(svc->szCode149, k75 ? "99999" : "00000", 5);
    std::memcpy(svc->szCode154, "00000", 5);
    std::memcpy(svc->szCode159, "00000", 5);
    std::memcpy(svc->szCode164, "00", 2);
    if (userType == 3)
        std::memcpy(svc->szEmpId, rp, 6);
    else
        std::memset(svc->szEmpId, ' ', 6);
    // Without key 75 the sign key is blanked, except for a "presign" subject, where the bytes the
    // client supplied are left as they are.
    if (k75)
        std::memcpy(svc->acSignKey, rp + 61, 16);
    else if (strSubject.find("presign") == std::string::npos)
        std::memset(svc->acSignKey, ' ', 16);
    // For user type 1 the number always comes from the sign-on reply: from offset 285 if something
    // is there, otherwise from its first 13 bytes. For other types a number set by the client is
    // kept, and an empty field turns into blanks rather than zeros.
    if (userType == 1) {
        std::memset(svc->szCustNo, ' ', 13);
        std::memcpy(svc->szCustNo, rp[285] != 0 ? rp + 285 : rp, 13);
    } else if (svc->szCustNo[0] == 0) {
        std::memset(svc->szCustNo, ' ', 13);
    }
    PadField(svc->szLang, 2, language.text, '\0');
    // The field may fill all 5 bytes without a terminator, hence the bounded length. The trimmed
    // text is then padded on the left with zeros: "42" becomes "00042" and an empty field "00000".
    const std::string num = wexsvr::Trim(std::string(svc->szNum203, strnlen(svc->szNum203, 5)));
    const std::string padded = std::string(num.size() < 5 ? 5 - num.size() : 0, '0') + num;
    std::memcpy(svc->szNum203, padded.data(), 5);
}

// Finishes a request body in an order that matters: fields first, then byte order, then the cipher
// over the wire bytes. After this call the header in pBody can no longer be read or changed as
// plain fields. Returns 0 only when the cipher fails, and 1 also when nothing had to be
// enciphered. The flags are only read here.
int CSocketEx::EncryptRequest(std::uint8_t* pBody, std::int32_t lLen, std::uint32_t* pdwFlags,
                              pal::DWORD dwInxID, std::uint32_t dwRqID, const std::string& strSubject) {
    // A body shorter than a service header has none to complete: its fields would be written
    // past the bytes that are sent. Such a body is still enciphered when its subject asks for it.
    if (lLen >= static_cast<std::int32_t>(sizeof(WexServiceHeader))) {
        auto* svc = reinterpret_cast<WexServiceHeader*>(pBody);
        CompleteServiceHeader(svc, dwRqID, dwInxID, strSubject);
        SwapServiceHeader(svc);
    }
    // An empty body has nothing to encipher and passes with its cipher flag still set.
    if ((*pdwFlags & RQ_FLAG_CIPHER) != 0 && lLen >= 1) {
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RQ, "Before Encrypt : %x %x %x %x %x", pBody[0], pBody[1], pBody[2],
             pBody[3], pBody[4]);
        if (wexshare::SessionCipherCrypt(m_Cipher.encCtx, pBody, pBody, lLen) < 0) {
            ZLOG_ERR(ZELLOG_TAG_SVRD, "Encrypt Fail - Subject(%s)", strSubject.c_str());
            return 0;
        }
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RQ, "After Encrypt : %x %x %x %x %x", pBody[0], pBody[1], pBody[2],
             pBody[3], pBody[4]);
    }
    return 1;
}

// Sends the request that a client left in memory slot lMapID. It enters the request in m_RQ,
// settles whether it is enciphered, completes the body, and then either answers it here or hands
// the frame to SendFrame. Returns the request id, which is at least 10, or a smaller value when
// the request was refused.
std::int32_t CSocketEx::SendRQ(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType,
                               std::int32_t lMapID, pal::DWORD dwInxID, const std::string& strSubject,
                               std::int32_t lUserFlag, std::int32_t lTimeOut, std::int32_t lReplyWanted) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    pal::RecursiveMutexLock lock(m_csLink);
    // The slot is the server's from here on: a refusal before it is read frees it too.
    if (strSubject.empty()) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, "Subject can not be NULL!");
        m_Mem.DiscardRQ(lMapID);
        return -1;
    }
    if (GetSafeHwnd() == 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Socket window NULL - Subject(%s)", strSubject.c_str());
        m_Mem.DiscardRQ(lMapID);
        return -1;
    }
    // The frame is sent up to the body's length, so only the header needs clearing.
    const auto frame = std::make_unique_for_overwrite<std::uint8_t[]>(sizeof(WexRqHeader) + MAX_BODY);
    std::memset(frame.get(), 0, sizeof(WexRqHeader));
    std::uint8_t* const message = frame.get();
    std::uint8_t* body = message + sizeof(WexRqHeader);
    std::int32_t len = MAX_BODY;
    // len goes in as the room in the buffer and comes back as the size of the request, which is
    // why it is checked against MAX_BODY once more below.
    if (m_Mem.ReadRQ(lMapID, &len, body) < 0) return -1;
    if (len > MAX_BODY) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Too large send buffer, BufLen(%ld)> MAX_LEN(%ld), Subject(%s)",
                 static_cast<long>(len), static_cast<long>(MAX_BODY), strSubject.c_str());
        return -1;
    }
    const bool replyWanted = lReplyWanted != 0;
    // The entry must exist before the frame is built: its id goes into both headers, and a local
    // answer is delivered through m_RQ within this same call.
    const std::int32_t rqId = m_RQ.Add(dwCookie, dwInxID, dwHandle, sRecvType, strSubject, lUserFlag,
                                       lTimeOut, replyWanted, nullptr);
    // Ids start at 10, so any smaller result is a failure code and is passed on to the caller as
    // it is.
    if (rqId < 10) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "MngRQ SetAt Fail! - Subject(%s)", strSubject.c_str());
        return rqId;
    }
    auto flags = static_cast<std::uint32_t>(lUserFlag);
    // The list can only add the cipher: a client that set RQ_FLAG_CIPHER itself gets it without a
    // match. The flag is mirrored in the service header now, because EncryptRequest swaps and
    // enciphers that header.
    if (m_CipherList.Matches(strSubject) == 1) {
        flags |= RQ_FLAG_CIPHER;
        if (len >= static_cast<std::int32_t>(sizeof(WexServiceHeader)))
            reinterpret_cast<WexServiceHeader*>(body)->wSvcFlags |= SVC_FLAG_CIPHER;
    }
    // A subject that the header-version library takes is never enciphered.
    char version[wexsvr::CHdrQuery::VERSION_TEXT];
    const bool taken = m_HdrQuery.Takes(strSubject, version);
    if (taken) {
        // Besides the cipher bit this clears the upper 16 bits of the client's flags, so
        // 0x00050000 becomes 0. It has to come after the list match, which may just have set the
        // bit.
        flags &= 0xFFFFu & ~RQ_FLAG_CIPHER;
        if (len >= static_cast<std::int32_t>(sizeof(WexServiceHeader)))
            reinterpret_cast<WexServiceHeader*>(body)->wSvcFlags &=
                static_cast<std::uint16_t>(~SVC_FLAG_CIPHER);
    }
    if (EncryptRequest(body, len, &flags, dwInxID, static_cast<std::uint32_t>(rqId), strSubject) == 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Encryption failed, Subject(%s)", strSubject.c_str());
        return -1;
    }
    if (!replyWanted) flags |= RQ_FLAG_NO_REPLY;
    auto* h = reinterpret_cast<WexRqHeader*>(message);
    h->nLen = static_cast<std::uint32_t>(len + sizeof(WexRqHeader));
    h->cType = DM_RQ_ID;
    h->dwInxID = dwInxID;
    h->dwRqID = static_cast<std::uint32_t>(rqId);
    h->wTimeOut = static_cast<std::uint16_t>(lTimeOut);
    h->dwFlags = flags;
    SetSubject(h->szSubject, strSubject.c_str());
    // The header is still in host order and the body plain at this point, as AnswerLocally needs
    // them. If it declines, the request goes to the host like any other.
    if (taken && AnswerLocally(message, version)) {
        lock.Unlock();
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RQ, "SendRQ answered locally - Subject(%s) Size(%ld) RQSeqID(%ld)",
             strSubject.c_str(), static_cast<long>(len), static_cast<long>(rqId));
        return rqId;
    }
    if (SendFrame(message) == 0) {
        // Takes back the entry made by Add, since no reply can come for a frame that was not sent.
        m_RQ.Remove(wexsvr::CMngRQ::MakeKey(dwInxID, static_cast<std::uint32_t>(rqId)));
        ZLOG_ERR(ZELLOG_TAG_SVRD, "SendRQSBData Fail! - Subject(%s) CsmPid(%ld)", strSubject.c_str(),
                 static_cast<long>(dwInxID));
    }
    // The link state is no longer touched from here on; only local copies are used, so the lock
    // need not cover the logging.
    lock.Unlock();
    ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RQ, "SendRQ Succeed! - Subject(%s) Size(%ld) RQSeqID(%ld) TimeOut(%ld)",
         strSubject.c_str(), static_cast<long>(len), static_cast<long>(rqId), static_cast<long>(lTimeOut));
    constexpr int kChannelAt = offsetof(WexServiceHeader, szChannel);
    if (len > kChannelAt + 1)
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_RQ, "SendRQ ChannelID(%c%c)", body[kChannelAt], body[kChannelAt + 1]);
    return rqId;
}

int CSocketEx::DeleteRQ(pal::DWORD, pal::DWORD, std::int16_t) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    // The host look-up list of the request table is never filled, so no request drop is made.
    return 1;
}

// Builds a whole service header for messages the server itself originates, and puts the data
// behind it. pOut needs room for the header plus nLen bytes, and pData must not overlap it,
// because both parts are copied with memcpy. Returns the total size written. Unlike
// CompleteServiceHeader there is no client input to respect, so fields not set here stay zero.
int CSocketEx::BuildServiceHeader(const void* pData, int nLen, std::uint8_t* pOut,
                                  const std::string& strSubject) {
    WexServiceHeader svc{};
    svc.nTotalLen = static_cast<std::uint32_t>(sizeof(svc) + nLen);
    svc.nHeadLen = sizeof(svc);
    svc.nDataLen = static_cast<std::uint32_t>(nLen);
    svc.cKind = 'Q';
    SetSubject(svc.szSubject, strSubject.c_str());
    std::memcpy(svc.szVersion, SERVICE_HEADER_VERSION, 3);
    ShareVar channel;
    m_Store.GetData(wexsvr::INFO_MAECHEGB, &channel, nullptr);
    const bool k75 = m_Store.GetKey75() != 0;
    const std::uint8_t* rp = m_Store.GetSignOnRp().data();
    PadField(svc.szChannel, 2, channel.text, '\0');
    svc.llTime = static_cast<std::uint64_t>(pal::GetLocalTime().wMilliseconds);
    if (k75) {
        ShareVar ip;
        m_Store.GetData(wexsvr::INFO_LOCAL_IP, &ip, nullptr);
        PadField(svc.szClientIp, sizeof(svc.szClientIp), ip.text, '\0');
    }
    std::memcpy(svc.szCode146, k75 ? "001" : "000", 3);
    std::memcpy(svc.szCode149, k75 ? "99999" : "00000", 5);
    std::memcpy(svc.szCode154, "00000", 5);
    std::memcpy(svc.szCode159, "00000", 5);
    std::memcpy(svc.szCode164, "00", 2);
    const std::uint16_t userType = m_Store.GetUserType();
    if (userType == 3)
        std::memcpy(svc.szEmpId, rp, 6);
    else
        std::memset(svc.szEmpId, ' ', 6);
    if (k75)
        std::memcpy(svc.acSignKey, rp + 61, 16);
    else if (strSubject.find("presign") == std::string::npos)
        std::memset(svc.acSignKey, ' ', 16);
    if (userType == 1)
        std::memcpy(svc.szCustNo, rp, 13);
    else
        std::memset(svc.szCustNo, ' ', 13);
    // Swapped last, because all lengths and numbers above are written in host order.
    SwapServiceHeader(&svc);
    std::memcpy(pOut, &svc, sizeof(svc));
    if (nLen > 0) std::memcpy(pOut + sizeof(svc), pData, static_cast<std::size_t>(nLen));
    return static_cast<int>(sizeof(svc)) + nLen;
}

// Keeps a copy of a frame and posts its key to the socket window, so that ResendStoredData sends
// it from the message loop and not from within the current call. The header must still be in host
// byte order; SendFrame converts it when the time comes. nLen decides how much is copied, so the
// caller's buffer must be at least that long.
void CSocketEx::StoreDeferred(const std::uint8_t* pMessage) {
    std::uint32_t key = m_dwDeferredKey + 1;
    // Skips keys whose frames are still waiting. If the last key was 4 and 5 is in use, the frame
    // gets 6; after the largest value the count goes on from 0.
    while (m_mapDeferred.count(key) != 0)
        ++key;
    m_dwDeferredKey = key;
    const auto len =
        std::min<std::uint32_t>(reinterpret_cast<const WexRqHeader*>(pMessage)->nLen, 62 + MAX_BODY);
    m_mapDeferred[key].assign(pMessage, pMessage + len);
    pal::PostMessage(GetSafeHwnd(), UWM_SOCKET_RESEND, key, 0);
}

void CSocketEx::ResendStoredData(std::uint32_t dwKey) {
    auto it = m_mapDeferred.find(dwKey);
    if (it == m_mapDeferred.end()) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "There is no stored data. map id=%d", static_cast<int>(dwKey));
        return;
    }
    // The block is moved out and its entry erased before sending, so each stored frame is sent at
    // most once and frames stored meanwhile cannot disturb it.
    std::vector<std::uint8_t> block = std::move(it->second);
    m_mapDeferred.erase(it);
    auto* h = reinterpret_cast<WexRqHeader*>(block.data());
    const bool request = h->cType == DM_RQ_ID;
    // Read now, because SendFrame may leave the header in wire order, and the key for m_RQ needs
    // host order.
    const pal::DWORD inx = h->dwInxID;
    const std::uint32_t rq = h->dwRqID;
    const std::string subject = SubjectText(h->szSubject);
    if (request) {
        char version[wexsvr::CHdrQuery::VERSION_TEXT];
        if (m_HdrQuery.Takes(subject, version) && AnswerLocally(block.data(), version)) return;
    }
    // Only requests have an entry in m_RQ; a subject list that fails has nothing to take back.
    if (SendFrame(block.data()) == 0 && request) {
        m_RQ.Remove(wexsvr::CMngRQ::MakeKey(inx, rq));
        ZLOG_ERR(ZELLOG_TAG_SVRD, "SendRQSBData Fail! - Subject(%s) CsmPid(%ld)", subject.c_str(),
                 static_cast<long>(inx));
    }
}

// Lets the header-version library answer a request and feeds the result to m_RQ as if the host had
// replied. True means the request is finished, even if with an error text; false means the caller
// must still send it to the host. The message must have its header in host order and its body not
// enciphered.
bool CSocketEx::AnswerLocally(const std::uint8_t* pMessage, const char* pszVersion) {
    const auto* h = reinterpret_cast<const WexRqHeader*>(pMessage);
    const std::string subject = SubjectText(h->szSubject);
    // A length shorter than the header gives an empty body instead of a negative size.
    const int bodyLen =
        std::clamp(static_cast<int>(h->nLen) - static_cast<int>(sizeof(WexRqHeader)), 0, MAX_BODY);
    std::vector<char> answer(wexsvr::CHdrQuery::ANSWER_MAX);
    const int n =
        m_HdrQuery.Answer(subject, pszVersion, pMessage + sizeof(WexRqHeader), bodyLen, answer.data());
    // -1 is the library's way of declining and is not logged; any other length out of range is an
    // error, but it too falls back to the host.
    if (n == -1) return false;
    if (n < 0 || n > wexsvr::CHdrQuery::ANSWER_MAX) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Hdrquery answer length(%d) out of range - Subject(%s)", n,
                 subject.c_str());
        return false;
    }

    // The reply in queue-header form: the request's header, then the answer as its body.
    std::vector<std::uint8_t> reply(sizeof(WexQueueHeader) + MAX_BODY + 512, 0);
    // The request's own header is reused so that the reply carries the same dwInxID and dwRqID as
    // the entry in m_RQ.
    std::memcpy(reply.data(), pMessage, sizeof(WexRqHeader));
    auto* q = reinterpret_cast<WexQueueHeader*>(reply.data());
    q->hdr.cCont = 0;
    std::uint8_t* body = reply.data() + sizeof(WexQueueHeader);
    constexpr int kSvc = static_cast<int>(sizeof(WexServiceHeader));
    constexpr int kVersionAt = offsetof(WexServiceHeader, szVersion);
    // An answer is passed on unchanged only if it holds a full service header of the expected
    // version. Anything else is replaced below by an error reply that names both versions.
    if (n >= kSvc && std::memcmp(answer.data() + kVersionAt, SERVICE_HEADER_VERSION, 3) == 0) {
        q->hdr.nLen = static_cast<std::uint32_t>(n) + sizeof(WexQueueHeader);
        std::memcpy(&q->hdr.dwFlags, answer.data() + offsetof(WexServiceHeader, wSvcFlags), 4);
        std::memcpy(body, answer.data(), static_cast<std::size_t>(n));
    } else {
        // The version text in a bad answer may lack a terminator, so the search stops at the end
        // of the answer; an answer too short to reach the field gives an empty version. The
        // 64-character cut keeps the message short.
        const std::size_t verLen =
            n > kVersionAt ? strnlen(answer.data() + kVersionAt, static_cast<std::size_t>(n - kVersionAt))
                           : 0;
        const std::string got(n > kVersionAt ? answer.data() + kVersionAt : "",
                              std::min<std::size_t>(verLen, 64));
        char text[256];
        std::snprintf(text, sizeof(text),
                      "00000 message header version error - sbj(%s), original VER(%s), error VER(%s)",
                      subject.c_str(), SERVICE_HEADER_VERSION, got.c_str());
        const auto t = static_cast<std::uint32_t>(std::strlen(text));
        // These lengths are written big-endian because a reply body is in wire order, as
        // ConvertFillRp reads it. The text counts as message, not data, so the data length stays
        // 0.
        PutBE32(body + offsetof(WexServiceHeader, nTotalLen), kSvc + t);
        PutBE32(body + offsetof(WexServiceHeader, nHeadLen), kSvc);
        PutBE32(body + offsetof(WexServiceHeader, nMsgLen), t);
        auto* svc = reinterpret_cast<WexServiceHeader*>(body);
        SetSubject(svc->szSubject, subject.c_str());
        svc->wSvcFlags = wexsvr::ERROR_REPLY_FLAGS;
        // The terminator is copied along but is not part of any length: a text of 90 characters
        // gives a total of kSvc + 90.
        std::memcpy(body + kSvc, text, t + 1);
        q->hdr.dwFlags = wexsvr::ERROR_REPLY_FLAGS;
        q->hdr.nLen = kSvc + t + sizeof(WexQueueHeader);
        ZLOG_ERR(ZELLOG_TAG_SVRD, "%s", text);
    }
    m_RQ.OnReceiveRP(reply.data(), nullptr);
    return true;
}

// Reports an error of this PC to the host as a request that expects no entry in m_RQ, with the
// fixed id 10. A text longer than MAX_BODY is dropped without a log line. With bSendNow the frame
// goes straight to SendFrame; otherwise it takes the deferred path.
void CSocketEx::ReportPcError(const char* pszText, std::int32_t lLength, bool bSendNow) {
    if (lLength > MAX_BODY) return;
    char line[1024];
    const std::string user = m_Store.GetUserId();
    // The precision limits the read to lLength characters, so pszText needs no terminator. The
    // finished line is cut at 1023 characters.
    std::snprintf(line, sizeof(line), "WEXSVR|%s|%s|%s|%.*s", m_strVersion.c_str(), user.c_str(),
                  m_strAdapter.c_str(), std::max(lLength, 0), pszText != nullptr ? pszText : "");
    std::vector<std::uint8_t> message(sizeof(WexRqHeader) + MAX_BODY, 0);
    auto* h = reinterpret_cast<WexRqHeader*>(message.data());
    h->cType = DM_RQ_ID;
    h->dwRqID = 10;
    h->wTimeOut = 10;
    SetSubject(h->szSubject, "vamon.pcerror.save");
    int bodyLen = 0;
    if (lLength > 0) {
        // Four zero bytes come before the text and one after it, so a line of 100 characters makes
        // 105 bytes of data.
        std::vector<std::uint8_t> data(4 + std::strlen(line) + 1, 0);
        std::memcpy(data.data() + 4, line, std::strlen(line));
        bodyLen = BuildServiceHeader(data.data(), static_cast<int>(data.size()),
                                     message.data() + sizeof(WexRqHeader), "vamon.pcerror.save");
    }
    h->nLen = static_cast<std::uint32_t>(sizeof(WexRqHeader) + bodyLen);
    ZLOG_TRACE(ZELLOG_TAG_SVRD, "vamon.pc.error - %s", line);
    if (bSendNow)
        SendFrame(message.data());
    else
        StoreDeferred(message.data());
}

// Handles one reply from the host: notes a sign-on, converts the flags, offers the host's time to
// the store, completes the request in m_RQ and finally derives publications. The header's length
// is already in host order on entry, but the flags are still raw wire bytes. Returns 0 only when
// the length is smaller than the queue header.
std::int32_t CSocketEx::OnRecvRP(std::uint8_t* pReply) {
    auto* h = reinterpret_cast<WexQueueHeader*>(pReply);
    const std::int32_t bodyLen =
        static_cast<std::int32_t>(h->hdr.nLen) - static_cast<std::int32_t>(sizeof(WexQueueHeader));
    if (bodyLen < 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "UserDataLen(%ld) < 0", static_cast<long>(bodyLen));
        return 0;
    }
    const std::string subject = SubjectText(h->hdr.szSubject);
    auto* flagBytes = reinterpret_cast<std::uint8_t*>(&h->hdr.dwFlags);
    // Tested on the raw first byte, because the flags are converted only further down. An error
    // reply to a login must not mark the user as signed on.
    if ((flagBytes[0] & WIRE_FLAG_ERROR) != 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "PIM_ERROR - Subject=[%s], Size=[%d]", subject.c_str(), bodyLen);
    } else if (subject == "jxots.customer.login.prc" || subject == "jxots.staff.login.prc") {
        m_Store.SetData(wexsvr::INFO_ISSIGNON, ShareVar::Text("1"), {});
    }
    const std::uint16_t word = ReplyFlagsFromWire(flagBytes[0], flagBytes[1]);
    // Written back in place so that m_RQ and ConvertFillRp both see the converted flags.
    h->hdr.dwFlags = word;
    constexpr int kStampAt = offsetof(WexServiceHeader, llTime);
    // The stamp takes 8 bytes, so a body that ends before them offers no time. The counter is read
    // at the same moment to tie the host's time to the local clock.
    if (bodyLen >= kStampAt + 8) {
        const auto stamp = static_cast<std::int64_t>(GetBE64(pReply + sizeof(WexQueueHeader) + kStampAt));
        m_Store.OfferBaseTime(stamp, pal::QueryPerformanceCounter());
    }
    m_RQ.OnReceiveRP(pReply, nullptr);
    // This happens whether or not the presign reply carries an error.
    if (subject.find("presign") != std::string::npos && m_lReconnectCount > 0) m_lReconnectCount = 0;
    if ((word & RP_FLAG_ERROR) == 0) ConvertFillRp(pReply);
    return 1;
}

// Turns a reply into publications for local subscribers through the fill plugin, and does nothing
// unless all three plugin functions are present. It works on a copy of the body, so the reply is
// left as it was given to m_RQ. The caller has already ensured that the body length is not
// negative.
void CSocketEx::ConvertFillRp(const std::uint8_t* pReply) {
    const wexsvr::FillPlugin& fill = m_Opt.fill;
    if (!fill.isRegistService || !fill.getPbCounter || !fill.copyRp2Pb) return;
    const auto* h = reinterpret_cast<const WexQueueHeader*>(pReply);
    const std::string subject = SubjectText(h->hdr.szSubject);
    if (fill.isRegistService(subject.c_str()) == 0) return;
    // One key serves all records made from this reply.
    const std::string key = std::to_string(GetMid());
    const int bodyLen = static_cast<int>(h->hdr.nLen) - static_cast<int>(sizeof(WexQueueHeader));
    std::vector<std::uint8_t> body(pReply + sizeof(WexQueueHeader),
                                   pReply + sizeof(WexQueueHeader) + std::min(bodyLen, MAX_BODY));
    std::int32_t flags = static_cast<std::int32_t>(h->hdr.dwFlags);
    if ((flags & RP_FLAG_CIPHER) != 0) {
        // A reply that cannot be deciphered makes no publication.
        if (!body.empty() && wexshare::SessionCipherCrypt(m_Cipher.decCtx, nullptr, body.data(),
                                                          static_cast<std::int32_t>(body.size())) < 0) {
            ZLOG_ERR(ZELLOG_TAG_SVRD, "Decrypt Fail, no fill publication - Subject(%s)", subject.c_str());
            return;
        }
        flags &= ~RP_FLAG_CIPHER;
    }
    if (body.size() < sizeof(WexServiceHeader)) return;
    // The total length is at offset 0 and the data length at offset 12. The data is the last part
    // of the total: with total 500 and dataLen 120 it starts at byte 380.
    const std::uint32_t total = GetBE32(body.data());
    const std::uint32_t dataLen = GetBE32(body.data() + 12);
    // Lengths that place the data outside the received body are not trusted.
    if (dataLen > static_cast<std::uint32_t>(MAX_BODY) || total > body.size() || dataLen > total) return;
    std::vector<char> data(MAX_BODY, 0);
    std::memcpy(data.data(), body.data() + (total - dataLen), dataLen);
    const int count = fill.getPbCounter(subject.c_str(), data.data(), static_cast<int>(dataLen), &flags);
    for (int i = 0; i < count; ++i) {
        wexshare::MEM_PB_HEAD record{};
        // Goes in as the room in szData and comes back as the length the plugin wrote.
        record.lDataLen = wexshare::PB_DATA;
        // A result of 0 ends the loop; records already fanned out stay delivered.
        if (fill.copyRp2Pb(i, subject.c_str(), key.c_str(), data.data(), static_cast<int>(dataLen),
                           record.szData, &record.lDataLen, record.szSubject) == 0)
            break;
        record.lFillMark = 1;
        m_SB.FanOutPB(&record);
    }
}
