#pragma once

// The subjects a host link's clients have subscribed to: per subject, how often each client
// subscribed, and the subject's subscription key. The registry tells the link when a subject
// gets its first client or loses its last one, and fans publications out to the clients whose
// subscriptions match, with "*" standing for any component after the first.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pal/shared_memory.h"
#include "pal/types.h"
#include "wexshare/base_object.h"
#include "wexshare/mng_recvq.h"
#include "wexshare/records.h"
#include "wexshare/session_cipher.h"
#include "wexshare/subjects.h"

namespace wexsvr {

// The service ids of "JxPbSvcId.dat": read once per process, from the first registry built
// while the list is empty.
void LoadPbServiceList(const std::string& strPath);
const std::vector<std::string>& PbServiceList();

class CMngSB {
public:
    // What the registry needs of its link.
    struct Owner {
        wexshare::CBaseObject* pObject = nullptr;              // told about a full publication mapping
        std::function<int(std::uint8_t* pMessage)> sendFrame;  // a 62-byte cancel message, host order
        std::function<void(const std::string&)> reportError;   // error report to the host's monitor
        std::function<std::uint16_t()> mid;                    // the link's session number
    };

    struct SubjectEntry {
        std::map<pal::DWORD, std::uint16_t> clients;
        std::uint16_t wKey = 0;
        bool bListed = false;
    };

    explicit CMngSB(const std::string& strPbServiceListPath = {});
    virtual ~CMngSB();
    CMngSB(const CMngSB&) = delete;
    CMngSB& operator=(const CMngSB&) = delete;

    void SetOwner(Owner owner) { m_Owner = std::move(owner); }
    void SetRecvQ(wexshare::CMngRecvQ* pRecvQ) { m_pRecvQ = pRecvQ; }
    void SetCipher(const wexshare::SessionCipher* pCipher) { m_pCipher = pCipher; }

    // The new subject's key (10 to 32767), or 0 when the subject was registered already or no
    // key is free.
    std::uint16_t AllocSbKey(pal::DWORD dwCookie, const std::string& strSubject, std::uint16_t* pwCount);
    // The subject's key when its last client has left, else 0.
    std::uint16_t ReleaseSbKey(pal::DWORD dwCookie, const std::string& strSubject, std::uint16_t* pwCount);
    bool IsListed(const std::string& strSubject) const;
    // Takes a closing client out of every subject, however often it subscribed; subjects left
    // without a client are cancelled at the host with single cancel messages.
    void RemoveClient(pal::DWORD dwCookie);
    // Delivers a publication (its flags bit 0x08: data enciphered). Within a block it is kept
    // for the block's end.
    void FanOutPB(wexshare::MEM_PB_HEAD* pRecord);
    // A block of host frames: publications fanned out between BeginBlock and EndBlock reach
    // each client's queue together at EndBlock (or an earlier FlushBlock), in order, with at
    // most one notice (CMngQItem::AddPBs). Blocks may nest; the outermost one counts.
    // Each client's outcome is its own (CMngRecvQ::AddPBsToEach): a failing queue keeps the
    // block from no other client.
    void BeginBlock() { ++m_nBlockDepth; }
    void EndBlock();
    // Delivers what the block holds so far (before anything else reaches the clients).
    void FlushBlock();
    // Publishes a 4-byte notice to the clients registered for exactly that subject.
    void PublishLocalValue(const std::string& strSubject, std::int32_t lValue);
    void MatchClients(const std::string& strSubject, std::set<pal::DWORD>* pCookies) const;
    void DumpSubjects();
    static void BuildCancelHeader(std::uint16_t wKey, std::uint16_t wMid, const std::string& strSubject,
                                  std::uint8_t* pMessage);
    // Forgets every subject and key.
    void Clear();

    std::size_t GetCount() const { return m_mapSubjects.size(); }
    // Whether any client of the link has been reported hung for a full publication mapping
    // (the link then reports its sessions when it closes); each client's own report is armed
    // by its queue (CMngQItem::ClaimPbFullReport).
    bool HasReportedFull() const { return m_bFullReported; }
    void SetNextKeyForTest(std::uint16_t wKey) { m_wNextKey = wKey; }

private:
    // false when the fan-out must stop.
    bool HandleAddResult(int result, pal::DWORD dwCookie, const wexshare::MEM_PB_HEAD& record,
                         std::int32_t lCount, std::string_view strSubject, const SubjectEntry* pEntry);
    void WatchIndex(const wexshare::MEM_PB_HEAD& record);
    // The clients whose subscriptions match the subject, in cookie order (kept per subject
    // until the subscriptions change).
    const std::vector<pal::DWORD>& MatchedClients(std::string_view strSubject);
    void ForgetMatches() {
        m_matchCache.clear();
        m_pLastMatch = nullptr;
        ++m_nMatchGeneration;
    }

    // Hashes a subject given as a string or a view alike, so that a look-up needs no string.
    struct SubjectHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    // A block's publications and, per client, the ones it gets. The records lie in chunks
    // that stay where they are while the block grows (the batches point into them), and the
    // chunks and the batches' lists are kept for the next block: a block allocates nothing per
    // record once the link has seen one as large.
    struct BlockStore {
        static constexpr std::size_t kChunkRecords = 64;
        std::vector<std::unique_ptr<wexshare::MEM_PB_HEAD[]>> chunks;
        std::size_t nRecords = 0;
        std::vector<wexshare::PbBatch> batches;  // in cookie order, one per client in the block
        // The last BatchesOf: for which clients' list and generation, its answer, and the batch
        // count it left (a batch made or dropped since moves the positions).
        const std::vector<pal::DWORD>* pLastCookies = nullptr;
        unsigned nLastGeneration = 0;
        std::size_t nLastBatchCount = 0;
        std::vector<std::size_t> lastBatches;

        // A slot for the next record (uninitialised).
        wexshare::MEM_PB_HEAD* Append();
        // The batches of the clients a subject matched (MatchedClients, of that generation of
        // the matches), made for those that have none: positions in `batches`. Publications of
        // one subject come in runs, so the positions are kept for the next record.
        const std::vector<std::size_t>& BatchesOf(const std::vector<pal::DWORD>& cookies,
                                                  unsigned generation);
        // Empties the block, keeping its chunks and its clients' lists.
        void Clear();
    };

    std::map<std::string, SubjectEntry> m_mapSubjects;
    std::map<std::uint16_t, std::string> m_mapKeys;
    std::uint16_t m_wNextKey = 10;
    Owner m_Owner;
    wexshare::CMngRecvQ* m_pRecvQ = nullptr;
    const wexshare::SessionCipher* m_pCipher = nullptr;
    bool m_bFullReported = false;
    pal::SharedMemory m_DumpMap;
    pal::DWORD m_dwIndexTick = 0;
    std::unordered_map<std::string, std::vector<pal::DWORD>, SubjectHash, std::equal_to<>> m_matchCache;
    unsigned m_nMatchGeneration = 0;  // raised whenever m_matchCache is emptied
    // The subject MatchedClients answered last and its entry of m_matchCache (null once the
    // cache is emptied).
    std::string m_strLastMatch;
    const std::vector<pal::DWORD>* m_pLastMatch = nullptr;
    int m_nBlockDepth = 0;
    BlockStore m_block;  // the open block's publications
};

// Holds a registry's block for a scope.
class CPbBlock {
public:
    explicit CPbBlock(CMngSB& sb) : m_sb(sb) { m_sb.BeginBlock(); }
    ~CPbBlock() { m_sb.EndBlock(); }
    CPbBlock(const CPbBlock&) = delete;
    CPbBlock& operator=(const CPbBlock&) = delete;

private:
    CMngSB& m_sb;
};

}  // namespace wexsvr
