#pragma once

// The requests a host link has sent and whose replies have not all come back: each is found
// again by its key (index id and request id) when a reply part arrives, and each part is
// written into the requesting client's reply queue. A request the host leaves unanswered
// beyond its time-out, or that is still pending when the link loses its connection, is
// answered by the link itself.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pal/thread_annotations.h"
#include "pal/types.h"
#include "wexlink/records.h"
#include "wexshare/mng_recvq.h"
#include "wexshare/records.h"

class CSocketEx;

namespace wexsvr {

inline constexpr char TIMEOUT_TEXT[] =
    "00000 Please check the contents of the transaction and re-trade (service request timeout)";
inline constexpr char DISCONNECT_ANSWER_TEXT[] =
    "00000 Disconnected to server. Please reconnect after a while.";
inline constexpr std::int32_t ERROR_REPLY_FLAGS = 34;

class CMngRQ {
public:
    struct CMngRQItem {
        virtual ~CMngRQItem() = default;
        pal::DWORD dwInxID = 0;
        pal::DWORD dwCookie = 0;
        pal::DWORD dwHandle = 0;
        std::uint16_t wSeq = 0;
        std::uint32_t dwKey = 0;
        std::int32_t lTimeOut = 0;
        pal::DWORD dwTick = 0;
        std::int16_t sRecvType = 0;
        std::uint16_t wLastReply = 0;
        std::string strSubject;
        std::int32_t lUserFlag = 0;
    };

    CMngRQ() = default;
    virtual ~CMngRQ() = default;
    CMngRQ(const CMngRQ&) = delete;
    CMngRQ& operator=(const CMngRQ&) = delete;

    void SetOwner(CSocketEx* pOwner) { m_pOwner = pOwner; }
    void SetRecvQ(wexshare::CMngRecvQ* pRecvQ) { m_pRecvQ = pRecvQ; }

    // The next request id (10 to 32766), entering a pending request when a reply is wanted;
    // -1 when the key is pending already.
    std::int32_t Add(pal::DWORD dwCookie, pal::DWORD dwInxID, pal::DWORD dwHandle, std::int16_t sRecvType,
                     const std::string& strSubject, std::int32_t lUserFlag, std::int32_t lTimeOut,
                     bool bReplyWanted, std::uint16_t* pwOut);
    static std::uint32_t MakeKey(pal::DWORD dwInxID, std::uint32_t dwSeq) {
        return ((dwInxID & 0xFFFF) << 16) | (dwSeq & 0xFFFF);
    }
    // One reply part in queue-header form (222-byte header, then the body).
    void OnReceiveRP(const std::uint8_t* pReply, pal::DWORD* pdwRegTick);
    void Remove(std::uint32_t dwKey);
    void RemoveByCookie(pal::DWORD dwCookie);
    // The time-out scan (one tick of the link's timer), with `now` the tick count.
    void OnTimer(pal::DWORD now);
    // Answers every pending request with an error text (the link has lost its connection)
    // and empties the table; answers that cannot be queued are lost. The keys of the answered
    // requests are added to *pKeys when given.
    void FailAll(const char* pszText, std::vector<std::uint32_t>* pKeys = nullptr);
    // Empties the table. The request sequence runs on: other links' requests may hold its ids.
    void Clear();

    std::size_t GetCount() const;
    bool IsPending(std::uint32_t dwKey) const;

    // Writes an error answer with `text` into the slot (flags 34).
    static void MakeErrorData(wexshare::MEM_RP_SLOT* pSlot, const char* pszText);
    // The process-wide request sequence (for tests).
    static std::uint16_t CurrentSequence();
    static void SetSequenceForTest(std::uint16_t wSeq);

private:
    void StoreRP(const std::uint8_t* pReply, const CMngRQItem& item);
    void StoreContRP(const std::uint8_t* pReply, const CMngRQItem& item);
    void FillSlot(wexshare::MEM_RP_SLOT* pSlot, const std::uint8_t* pReply, const CMngRQItem& item) const;
    void ReportFull();

    CSocketEx* m_pOwner = nullptr;
    wexshare::CMngRecvQ* m_pRecvQ = nullptr;
    std::map<std::uint32_t, CMngRQItem> m_mapPending PAL_GUARDED_BY(m_cs);
    mutable pal::RecursiveMutex m_cs;
};

}  // namespace wexsvr
