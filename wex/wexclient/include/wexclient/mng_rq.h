#pragma once

// Reply assembly and delivery: the requests of this process that wait for a reply, the store
// of replies that arrive in several parts, and the store of finished replies that requesters
// copy out by map id. Replies reach a window as WM_WEX_RP, a callback by a direct call or an
// event sink through the owner.

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/message.h"
#include "pal/thread_annotations.h"
#include "wexclient/ftp/ftp_dd.h"
#include "wexclient/wexclient_defs.h"
#include "wexshare/mng_qitem.h"
#include "wexshare/records.h"

namespace wexcli {

inline constexpr int RP_HEADER_LEN = 220;
inline constexpr int RP_MSG_MAX = 256;
// The largest reply the client assembles or uncompresses (a full queue's worth of parts).
inline constexpr std::int32_t RP_MAX_REPLY = wexshare::SIZE_DATA * wexshare::RP_SLOTS;

// Part codes of a reply slot.
inline constexpr std::int32_t NC_CF_SINGLE = 0;
inline constexpr std::int32_t NC_CF_CONT = 1;
inline constexpr std::int32_t NC_CF_LAST = 2;

// The four lengths at the head of a reply message (host order once converted).
struct RP_LENGTHS {
    std::int32_t lTotal;
    std::int32_t lHeader;
    std::int32_t lMessage;
    std::int32_t lUserBody;
};
// The lengths of a converted reply of `lLength` bytes; false when the header does not fit
// the bytes: every length non-negative, header + message + user body = total <= lLength.
bool ReadReplyLengths(const std::uint8_t* pReply, std::int32_t lLength, RP_LENGTHS* pOut);
// Puts the big-endian fields of a received reply header into host order.
void ConvertReplyHeader(std::uint8_t* pHeader);

// One request waiting for its reply.
struct tagMEM_CLIENT {
    std::uint32_t dwSeq = 0;
    std::intptr_t target = 0;  // window handle, callback address or event cookie
    std::uint16_t usRecvType = 0;
    std::uint32_t dwRqID = 0;
    char szSubject[33] = {};
    std::uint32_t dwSendTime = 0;
};

// Parts of replies that arrive in several slots, by a 16-bit index (1 to 255).
class CMngContMem {
public:
    static constexpr int kMaxItems = 255;

    // Starts an item: its index, or -1 (an item of the sequence existed and was dropped, or
    // every index is in use, or the part is too long).
    int Add(std::uint32_t dwSeq, const void* pData, std::int32_t lLength, std::uint32_t dwFlags,
            const char* pszSubject, const char* pszMsg1, const char* pszMsg2);
    // Appends a part: the item's index, or -1 (no item, or the reply would grow past
    // RP_MAX_REPLY).
    int Append(std::uint32_t dwSeq, const void* pData, std::int32_t lLength, const char* pszSubject);
    // The index of the first item of the sequence, or -1.
    int FindByKey(std::uint32_t dwSeq);
    void RemoveByKey(std::uint32_t dwSeq);
    std::int32_t GetTotalLength(int nIndex);
    // Copies the joined parts out and frees the item: the total, or -1 (no item, buffer too
    // small; the item then stays).
    std::int32_t Take(int nIndex, char* pszSubject, void* pData, std::int32_t lSize, std::uint32_t* pdwFlags,
                      char* pszMsg1, char* pszMsg2);
    void RemoveAll();
    std::size_t GetCount();

private:
    struct Item {
        std::vector<std::vector<std::uint8_t>> parts;
        std::uint32_t dwSeq = 0;
        std::uint32_t dwFlags = 0;
        std::int32_t lTotal = 0;
        char szSubject[33] = {};
        char szMsg1[RP_MSG_MAX] = {};
        char szMsg2[RP_MSG_MAX] = {};
    };
    int FindLocked(std::uint32_t dwSeq) const PAL_REQUIRES(m_cs);

    pal::Mutex m_cs;
    std::map<std::uint16_t, Item> m_items PAL_GUARDED_BY(m_cs);
    std::uint16_t m_nCounter PAL_GUARDED_BY(m_cs) = 0;
};

class CMngRQ {
public:
    // A finished reply kept for its requester.
    struct StoredRP {
        std::uint32_t dwSeq = 0;
        std::uint32_t dwRqID = 0;
        std::uint32_t dwFlags = 0;
        std::int32_t lOne = 1;
        std::string strSubject;
        std::string strMsg;
        std::vector<std::uint8_t> data;  // the whole reply, or the user body only (bBodyOnly)
        bool bBodyOnly = false;
    };

    CMngRQ(IClientOwner* pOwner, wexshare::CMngQItem* pQueue);
    ~CMngRQ();
    CMngRQ(const CMngRQ&) = delete;
    CMngRQ& operator=(const CMngRQ&) = delete;

    // The next request sequence for a target, unique among the waiting requests.
    std::uint32_t NextRequestSequence(std::intptr_t target);
    int AddClientRQ(const char* pszSubject, std::intptr_t target, std::uint16_t usRecvType,
                    std::uint32_t dwSeq, std::uint32_t dwRqID, std::uint32_t dwSendTime,
                    std::int32_t lRQFlag);

    void TakeQueuedRP(int nSlot);
    void OnReceive(wexshare::MEM_RP_SLOT* pSlot);
    void StoreAndNotifyRP(const tagMEM_CLIENT& waiting, std::vector<std::uint8_t> reply,
                          const wexshare::MEM_RP_SLOT& slot);
    void NotifyFailedRP(const tagMEM_CLIENT* pWaiting);
    // Ends every open request with its failure notice (the PC server is gone: no reply comes).
    void FailAllWaiting();
    void OnClientRP(std::uint32_t dwCookie, std::int32_t lMapID);

    // Copies a stored reply out. *plMsgSize and *plDataSize give the buffers' sizes and come
    // back with the sizes written. The data size, -1 (no reply) or -2 (a buffer too small;
    // the reply stays).
    std::int32_t RecvRP(std::int32_t lMapID, char* pszSubject, std::uint32_t* pdwFlags,
                        std::int32_t* plByteOrder, char* pszMsg, std::int32_t* plMsgSize, void* pData,
                        std::int32_t* plDataSize);
    std::int32_t RecvRPSize(std::int32_t lMapID);

    // Empties every store and makes the window: 1, or 0 when the window cannot be made.
    int Reset();
    bool CreateWindow();
    pal::HWND GetWnd() const { return m_wnd.GetSafeHwnd(); }

    static std::int32_t Decompress(const void* pSrc, std::int32_t lSrcLen, void* pDst, std::int32_t lDstSize);
    static std::int32_t Compress(const void* pSrc, std::int32_t lSrcLen, void* pDst, std::int32_t* plDstLen);

    // State, for the connection manager and for inspection.
    bool IsWaiting(std::uint32_t dwSeq) const { return m_mapClient.contains(dwSeq); }
    std::size_t GetWaitingCount() const { return m_mapClient.size(); }
    const StoredRP* FindStored(std::int32_t lMapID) const;
    std::size_t GetStoredCount() const { return m_mapRP.size(); }
    CMngContMem& ContMem() { return m_contMem; }

    // File transfers asked for by file-mode replies, and what they need to know of the link.
    ftp::CFtpDd& Ftp() { return m_ftp; }
    void SetFtpContext(std::int16_t sUserType, std::int16_t sProtocol, pal::HWND hNotify) {
        m_sFtpUserType = sUserType;
        m_sFtpProtocol = sProtocol;
        m_hFtpNotify = hNotify;
    }

private:
    class RqWindow : public pal::MessageTarget {
    public:
        explicit RqWindow(CMngRQ& owner) : m_owner(owner) {}
        ~RqWindow() override { DestroyHandle(); }
        pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

    private:
        CMngRQ& m_owner;
    };

    // Builds the finished reply of a single or joined part; false after a failure notice.
    bool FinishReply(const tagMEM_CLIENT& waiting, std::uint32_t dwSlotFlags, std::vector<std::uint8_t>& data,
                     bool bLast, int nContIndex);
    void FailAndForget(const tagMEM_CLIENT& waiting);
    std::int32_t NextMapID();
    bool IsSynchronous(std::uint32_t dwRqID);

    IClientOwner* m_pOwner;
    wexshare::CMngQItem* m_pQueue;
    std::map<std::uint32_t, tagMEM_CLIENT> m_mapClient;
    std::map<std::int32_t, StoredRP> m_mapRP;
    CMngContMem m_contMem;
    std::list<std::uint32_t> m_syncRqIDs;
    // A reply buffer and how far its data reached (zero behind that).
    struct RpBuffer {
        std::unique_ptr<wexshare::MEM_RP_SLOT> slot;
        std::size_t used = 0;
    };
    // A buffer handled is kept for the next reply (a few of them, for the replies a nested
    // delivery takes), so that a reply costs neither an allocation nor a clear of a whole slot.
    static constexpr std::size_t kSpareRpBuffers = 2;
    RpBuffer SpareRpBuffer();
    std::deque<RpBuffer> m_queue;  // replies taken, not yet handled
    std::vector<RpBuffer> m_spare;
    RqWindow m_wnd{*this};
    std::uint32_t m_dwSeqCounter = 9;
    ftp::CFtpDd m_ftp;
    std::int16_t m_sFtpUserType = 1, m_sFtpProtocol = 1;
    pal::HWND m_hFtpNotify = 0;
};

}  // namespace wexcli
