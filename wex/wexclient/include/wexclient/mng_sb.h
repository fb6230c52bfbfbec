#pragma once

// The subscription registry of the process: subscription ids by subject and target, matching
// of arriving publications (subjects with "*" segments included) and their delivery to
// windows, callbacks and event sinks, at once or through two delivery queues pumped every
// 50 ms.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "pal/shared_memory.h"
#include "pal/types.h"
#include "qb/export.h"
#include "wexclient/wexclient_defs.h"
#include "wexshare/mng_qitem.h"
#include "wexshare/records.h"

namespace wexcli {

inline constexpr int SB_SUBJECT_MAX = 32;
inline constexpr int SB_MAX_IDS = 32757;

// Publication records the pump timer has taken in place of their notice (CMngSB::TakeLeftPBs),
// over every client object of the process: none, while every notice reaches its client.
QB_EXPORT std::uint64_t PbRecordsTakenByTimer();

// Trims " \t\v\n\r" at both ends and cuts to 32 characters (subscription and publication
// subjects); *pbCut tells whether it was cut.
std::string NormalizeSubject(std::string_view subject, bool* pbCut = nullptr);

class CMngSB {
public:
    struct SB_INFO {
        std::intptr_t target = 0;
        std::int16_t sRecvType = 0;
        std::int16_t sType = 0;
        std::int32_t lPriority = 0;
    };
    struct SB_ITEM {
        std::vector<wexshare::MEM_PB_HEAD> list;  // gathered records (SB_ARRAY)
        int bPending = 1;
        std::uint32_t dwTime = 0;
        std::int32_t lSbID = 0;
        std::int16_t sType = 0;
        std::intptr_t target = 0;
        std::int16_t sRecvType = 0;
        wexshare::MEM_PB_HEAD record{};
    };
    // Sends one cancel (dwData 3) of a subject to the server: the server's answer.
    using CancelSender = std::function<pal::LRESULT(const std::string& subject)>;

    // pszPriorityFile: the list of priority service ids; null for "data/JxPbSvcId.dat" in the
    // program folder, which in the installation is the client library's folder too (the PC
    // server reads the same file the same way).
    CMngSB(IClientOwner* pOwner, wexshare::CMngQItem* pQueue, const char* pszPriorityFile = nullptr);
    ~CMngSB();
    CMngSB(const CMngSB&) = delete;
    CMngSB& operator=(const CMngSB&) = delete;

    std::int32_t AllocSbSeq(const std::string& subject, std::intptr_t target, std::int16_t sRecvType,
                            std::int16_t sType);
    int RemoveSb(std::int32_t lSbID, std::string* pSubject);
    int CheckOwner(std::intptr_t target, std::int32_t lSbID, std::intptr_t* pOwner, std::string* pSubject);
    // Cancels every subscription of a target, sending each cancel with `send` while the server
    // window exists. false when a cancel was refused (the rest then stays registered).
    bool ClearWindow(pal::HWND hServerWnd, const CancelSender& send, std::intptr_t target);

    // Takes queued publications, the older mapping's first, until none is left or
    // kPbTurnRecords have been taken in this turn: the mapping to go on with in a later turn,
    // or -1 when none is left (the server tells of the next one). nMap is the mapping a notice
    // names (0 or 1; any other takes nothing); the queue's head, not the notice, tells which
    // mapping holds the older records.
    int TakeQueuedPB(int nMap);
    // The pump timer's safety net, called at each tick: takes the publications a notice left
    // behind, those queued at the last tick already with nothing taken off the queue since (at
    // a single tick a queued record may have its notice on the way). As TakeQueuedPB: the mapping
    // to go on with in a later turn, or -1. The records it found count as the timer's
    // (GetTimerTakenCount), whichever turn takes them.
    int TakeLeftPBs();
    // Records the pump timer found queued and took in place of their notice, in this object's
    // life; PbRecordsTakenByTimer() sums them over the process.
    std::uint64_t GetTimerTakenCount() const { return m_nTimerTaken; }
    static constexpr int kPbTurnRecords = 256;
    static constexpr int kPbBatchRecords = 32;  // taken under one hold of the queue's section
    void OnPublication(const wexshare::MEM_PB_HEAD& record);
    void DispatchToSubject(const wexshare::MEM_PB_HEAD& record);
    void PumpQueues();
    void DeliverOne(std::intptr_t target, std::int16_t sRecvType, std::int32_t lSbID, std::int16_t sType,
                    const wexshare::MEM_PB_HEAD& record);
    void DeliverArray(SB_ITEM& item);
    int TakeStoredPB(const void* pAddress, void* pDest, std::int32_t* plByteOrder);
    // Copies the data of a posted record straight into the caller's buffer and releases the
    // record: the data length (0 when it is larger than nSize; the record is released all
    // the same), or -1 when the address is no posted record. *plLength gets the length.
    int TakeStoredData(const void* pAddress, void* pDest, std::int32_t nSize, std::int32_t* plLength);
    void DumpTable();
    void RemoveAll();

    // Queue figures of GetDelayTimeFmQ / GetDelayQSize.
    std::int32_t GetDelayTime() const;
    std::int32_t GetDelayQSize() const;

    bool IsPriority(const std::string& subject) const;
    std::size_t GetIdCount() const { return m_mapIds.size(); }
    const SB_INFO* FindInfo(std::int32_t lSbID) const;

    // The registered subjects that a publication of `subject` (normalised) reaches, in the
    // order of delivery: the exact subject first, then each registered pattern with "*"
    // segments after the first, fewer stars in the later segments first.
    std::vector<std::string> MatchingSubjects(const std::string& subject) const;

private:
    using SubjectMap = std::map<std::string, std::map<std::int32_t, SB_INFO>>;
    struct Match {
        std::string subject;
        SubjectMap::iterator it;
    };
    using MatchList = std::shared_ptr<const std::vector<Match>>;

    void Enqueue(const SB_ITEM& item, bool bPriority);
    static void LoadPriorityList(const std::string& path);
    // Matches of a publication subject, worked out once per subject and kept until the
    // subscriptions change.
    MatchList Matches(const std::string& subject);
    void SubjectsChanged();
    void Dispatch(const std::string& subject, SubjectMap::iterator subj, const wexshare::MEM_PB_HEAD& record);
    using PostedMap = std::unordered_map<const void*, std::unique_ptr<PB_POSTED>>;
    // Enters a posted record into m_posted, filled with `size` bytes of `data` and zero
    // behind them, and answers its address: a fetched one kept for reuse (its entry with it,
    // so a burst allocates nothing once as many have been fetched), or a new one.
    const void* NewPosted(const char* data, std::int32_t size);
    // Takes a fetched record's entry out of m_posted and keeps it for reuse.
    void ReleasePosted(PostedMap::iterator it);

    IClientOwner* m_pOwner;
    wexshare::CMngQItem* m_pQueue;
    std::vector<wexshare::MEM_PB_HEAD> m_pbBatch;  // records taken, not yet delivered from m_nPbNext
    int m_nPbNext = 0;
    int m_nPbFilled = 0;
    SubjectMap m_mapSubjects;
    std::map<std::int32_t, std::string> m_mapIds;
    std::map<std::int32_t, SB_ITEM> m_arrayStore;
    std::map<std::int32_t, SB_ITEM> m_latestStore;
    std::deque<SB_ITEM> m_queue2;
    PostedMap m_posted;
    std::deque<SB_ITEM> m_queue1;
    pal::SharedMemory m_subjectTable;

    // Registered subjects with a "*" segment after the first, and the matches worked out
    // from them and the exact subjects; any change of the subscriptions raises the
    // generation and forgets the matches.
    std::set<std::string> m_wildSubjects;
    std::unordered_map<std::string, MatchList> m_matchCache;
    std::uint64_t m_nGeneration = 0;
    std::string m_subjectKey;           // the subject of the publication in hand
    int m_nTakeDepth = 0;               // TakeQueuedPB calls in progress
    std::uint64_t m_nTakenRecords = 0;  // taken off the queue in this object's life
    std::int32_t m_nQueuedAtTick = 0;   // queued at the pump timer's last tick
    std::uint64_t m_nTakenAtTick = 0;   // m_nTakenRecords then
    std::int32_t m_nTimerOwed = 0;      // queued records the timer found, not yet taken
    std::uint64_t m_nTimerTaken = 0;
    std::vector<PostedMap::node_type> m_spare;  // fetched posted records for reuse
};

}  // namespace wexcli
