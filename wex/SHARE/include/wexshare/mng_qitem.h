#pragma once

// One client process's receive queue in shared memory: the queue mapping (500 reply slots and
// the head MEM_Q_HEAD) and two publication mappings that take turns, all guarded by one
// metered section. The server side writes replies and publications and posts
// "_NCMSG_WEX_RP_PB_" to the client's notify window; the client side takes them out and
// watches that the server process lives. Both sides share this class; the side is chosen at
// construction.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pal/shared_memory.h"
#include "pal/thread_check.h"
#include "pal/types.h"
#include "wexshare/base_object.h"
#include "wexshare/metered_section.h"
#include "wexshare/records.h"

namespace wexshare {

enum class QueueSide { Server, Client };

inline constexpr int QUEUE_NAME_LEN = 128;
inline constexpr const char* QUEUE_MAP_PREFIX = "VIZOZIQ/SHAREMAP/";
inline constexpr const char* QUEUE_METERED_PREFIX = "VIZOZIQ/METERED/";

// The registered messages of the queue notices (same number in every process of the session).
pal::UINT WexRpPbMessage();        // "_NCMSG_WEX_RP_PB_"
pal::UINT DisconnectTcpMessage();  // "DISCONNECT_TCPMSG"

class CMngQItem {
public:
    static constexpr pal::UINT kCheckTimerMs = 10000;
    static constexpr pal::UINT kAliveTimerMs = 2000;

    explicit CMngQItem(QueueSide side = QueueSide::Server);
    virtual ~CMngQItem();
    CMngQItem(const CMngQItem&) = delete;
    CMngQItem& operator=(const CMngQItem&) = delete;

    // ---- Both sides ----
    // The link-up flag (0 while no queue is open).
    virtual std::int32_t GetHeadValue();
    virtual void SetHeadValue(std::int32_t lValue);
    // This process's view of the MEM_SHAREDATA area (also stored in *ppShareData when given),
    // or null while no queue is open.
    virtual MEM_SHAREDATA* GetShareDataPtr(MEM_SHAREDATA** ppShareData);
    // 0 when reply slot nSlot holds a reply, 1 otherwise (also on failure).
    virtual int IsRpSlotFree(int nSlot);
    virtual int Reserved5(int nSelect);
    // Record count of publication mapping k.
    virtual std::int32_t GetPbCount(int k);
    // Opens or creates publication mapping k and resets its descriptor: 1, or 0.
    virtual int OpenPbMap(int k);
    // The queued reply count, or -1 while no queue is open.
    virtual std::int32_t GetQueueCount();
    virtual void Close();
    virtual void CloseMaps();
    // Opens the queue: with both names null the server's own names are made. The queue
    // mapping, or null.
    virtual const pal::SharedMemory* OpenQueueMap(const char* pszQueueMapName, const char* pszMeteredName);
    // Copy the name into a buffer of at least QUEUE_NAME_LEN bytes.
    virtual void GetQueueMapName(char* pszBuffer);
    virtual void GetMeteredName(char* pszBuffer);
    virtual std::int32_t GetStatus();
    virtual void SetStatus(std::int32_t lValue);
    virtual void SetOwner(CBaseObject* pOwner);
    virtual void StartCheckTimer();
    // The larger of the two publication record counts (0 while no queue is open).
    virtual std::int32_t GetMaxPbCount();
    // Publication records written and not yet taken, in both mappings (read without the section,
    // as a hint; 0 while no queue is open).
    std::int32_t QueuedPbCount();

    // ---- Server side ----
    // Queues a publication record (its bIsUsed set by the caller): 0; -1 no client window;
    // -2 no queue or a bad publication select; -3 publication mapping full; -4 lock failed.
    // The client is told ("_NCMSG_WEX_RP_PB_", wParam 0, lParam the mapping) only when its
    // publications were all taken before: it takes them until none is left.
    virtual int AddPB(const MEM_PB_HEAD* pRecord, std::int32_t* plCount);
    // Queues records in order, kPbRecordsPerHold at most under one hold of the section (a
    // client waiting to take gets the section between two holds), with at most one notice,
    // after the last: 0 when all went in, else AddPB's code for the first that did not.
    // *plCount is the count of the mapping written last, *pnAdded (when given) the records queued.
    // Without bWait, a section that is held (or awaited) at the first hold queues nothing and
    // answers kPbSectionBusy; once the first part is in, the rest waits for the section as usual.
    static constexpr int kPbRecordsPerHold = 64;
    static constexpr int kPbSectionBusy = 1;
    int AddPBs(const MEM_PB_HEAD* const* ppRecords, int nRecords, std::int32_t* plCount, int* pnAdded,
               bool bWait = true);
    // Whether a full publication mapping is to be reported now: true once, then false until
    // the client has drained its publications (AddPB then finds both mappings empty).
    bool ClaimPbFullReport();
    // Queues a reply: the slot written (0 to 499); -1 no client window, no queue or lock
    // failed; -2 queue full (the client is reported to the owner). Of the record's data field
    // only the first lDataLen bytes are carried; the slot holds zero behind them.
    virtual int AddRP(MEM_RP_SLOT* pRecord);
    virtual void GetProjectName(char* pszBuffer, std::size_t nSize);
    virtual void SetProjectName(const char* pszName);
    virtual void SetClientWnd(pal::HWND hWnd);
    virtual void SetCookie(pal::DWORD dwCookie);
    virtual void SetClientPid(pal::DWORD dwPid);

    // ---- Client side ----
    // 1 while the server process lives; otherwise closes the queue, tells the owner, 0.
    virtual int CheckServerAlive();
    // Takes one record of publication mapping k: 1 when one was taken, else 0.
    virtual int TakePB(int k, MEM_PB_HEAD* pBuffer);
    // Takes up to nMax records of publication mapping k in order under one hold of the
    // section: the number taken (a record not marked used ends the take). Each buffer gets
    // the record's used bytes (PbUsedBytes); its data past lDataLen is left as it was.
    int TakePBs(int k, MEM_PB_HEAD* pBuffers, int nMax);
    // The mapping whose records come first: the one not selected while it holds any.
    int OlderPbMap();
    // Takes the next reply into all of *pBuffer: the slot taken, or -1. The buffer's data is zero
    // from byte `dataZeroFrom` on (a buffer kept for replies clears only what an earlier, longer
    // one left there); behind the reply's data it is zero afterwards.
    virtual int TakeRP(MEM_RP_SLOT* pBuffer, std::size_t dataZeroFrom = SIZE_DATA);

    pal::HWND GetClientWnd() const { return m_hClientWnd; }
    bool IsDead() const { return m_bDead; }

protected:
    MEM_Q_HEAD* Head() const { return m_pHead; }
    MEM_RP_SLOT* RpSlot(int nSlot) const;
    MEM_PB_HEAD* PbRecord(int k, int nRecord) const;
    int RecommitPbMap(int k);
    // Gives publication mapping k's records nFrom to nTo - 1 their memory in this process's view
    // (a commit step), those that have it already aside.
    void BackPbRecords(int k, int nFrom, int nTo);
    // Server side, outside the section: backs the next commit step of the selected mapping when
    // the next nRecords may reach it, so that a client's take does not wait while its pages are
    // made. The counts are read without the section, as a hint; the commit itself is made under
    // it (RecommitPbMap).
    void BackNextStep(int nRecords);
    void KillCheckTimer();
    void KillAliveTimer();
    void StartAliveTimer();

    static void TimerProc(pal::HWND hWnd, pal::UINT uMsg, pal::UINT_PTR nIDEvent, pal::DWORD dwTime);

    QueueSide m_side;
    char m_szMeteredName[QUEUE_NAME_LEN] = {};
    char m_szMapName[QUEUE_NAME_LEN] = {};
    pal::UINT_PTR m_nCheckTimer = 0;
    pal::ThreadOwner m_thread;  // the queue's timers run on the thread that made it
    CBaseObject* m_pOwner = nullptr;
    MSECT* m_pMSect = nullptr;
    pal::SharedMemory m_queueMap;
    MEM_Q_HEAD* m_pHead = nullptr;
    pal::SharedMemory m_pbMap[2];
    std::int32_t m_lBacked[2] = {};  // records of each publication mapping backed in this view

    // Server side.
    pal::DWORD m_dwCookie = 0;
    pal::DWORD m_dwClientPid = 0;
    pal::HWND m_hClientWnd = 0;
    std::string m_strProjectName;
    std::int32_t m_lMaxPbCount = 0;
    std::int32_t m_lMaxQCount = 0;
    bool m_bPbFullReported = false;

    // Client side.
    bool m_bDead = false;
    pal::UINT_PTR m_nAliveTimer = 0;
    std::int32_t m_lClientNo = 0;  // passed with the server-dead report
};

}  // namespace wexshare
