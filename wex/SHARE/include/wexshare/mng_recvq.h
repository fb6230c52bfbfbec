#pragma once

// The client processes attached to one host link of the PC server, each with its receive
// queue. A client names itself by its cookie in every command; replies and publications are
// routed to its queue by that cookie.
//
// The cookie crosses to the client process, so it is a random 32-bit number, never 0 and
// unique among the live clients of this process, not an address.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pal/thread_check.h"
#include "pal/types.h"
#include "wexshare/base_object.h"
#include "wexshare/mng_qitem.h"
#include "wexshare/records.h"

namespace wexshare {

// One client's share of a publication batch for CMngRecvQ::AddPBsToEach: its records in
// order, and what came of them.
struct PbBatch {
    pal::DWORD dwCookie = 0;
    std::vector<MEM_PB_HEAD*> records;
    int nResult = 0;          // CMngQItem::AddPBs's result, or -5 for an unknown cookie
    std::int32_t lCount = 0;  // the client's publication count afterwards
    int nAdded = 0;           // records queued
};

class CMngRecvQ {
public:
    explicit CMngRecvQ(CBaseObject* pOwner = nullptr);
    virtual ~CMngRecvQ();
    CMngRecvQ(const CMngRecvQ&) = delete;
    CMngRecvQ& operator=(const CMngRecvQ&) = delete;

    void SetOwner(CBaseObject* pOwner) { m_pOwner = pOwner; }

    // Creates the client's queue: the cookie, or 0. The queue-mapping and metered-section
    // names for the client are copied out when the pointers are given.
    pal::DWORD AddClient(const char* pszProjectName, pal::DWORD dwClientPid, pal::HWND hClientWnd,
                         std::string* pstrQueueMapName, std::string* pstrMeteredName);
    // Removes a client and deletes its queue: the number of clients left, or -1 for an
    // unknown cookie. Its project name is copied out when the pointer is given.
    int RemoveClient(pal::DWORD dwCookie, std::string* pstrProjectName);
    // Result of CMngQItem::AddRP, or -1 for an unknown cookie.
    int AddRP(pal::DWORD dwCookie, MEM_RP_SLOT* pRecord);
    // Result of CMngQItem::AddPB, or -5 for an unknown cookie.
    int AddPB(pal::DWORD dwCookie, MEM_PB_HEAD* pRecord, std::int32_t* plCount);
    // CMngQItem::AddPBs of each batch's client, or -5 for an unknown cookie; a failing queue
    // keeps its batch from no other client. The records come marked in use (bIsUsed 1): a record
    // shared by many clients' batches is marked once, by the one who made it.
    void AddPBsToEach(std::span<PbBatch> batches);
    // CMngQItem::ClaimPbFullReport of the client; false for an unknown cookie.
    bool ClaimPbFullReport(pal::DWORD dwCookie);
    // Posts "DISCONNECT_TCPMSG" to one client (lParam 0), or with cookie 0 to every client,
    // and clears their link-up flags.
    void OnDisconnect(pal::DWORD dwCookie, pal::WPARAM wParam, pal::LPARAM lParam);
    // The client's MEM_SHAREDATA area; *ppShareData is left alone for an unknown cookie.
    void GetShareDataPtr(pal::DWORD dwCookie, MEM_SHAREDATA** ppShareData);
    void SetLinkUpAll(std::int32_t lValue);
    // Puts a notice record (part code and flags = lCode) into every client's reply queue,
    // in cookie order; a full queue is reported and skipped.
    void NotifyAll(std::int32_t lCode);
    // The lowest cookie whose project name equals the given one, or 0.
    pal::DWORD FindByProject(const char* pszProjectName);
    void GetProjectName(pal::DWORD dwCookie, char* pszBuffer, std::size_t nSize);
    void RemoveAll();

    // The number of attached clients.
    int GetCount() const { return static_cast<int>(m_mapClients.size()); }

private:
    std::map<pal::DWORD, std::unique_ptr<CMngQItem>> m_mapClients;
    std::vector<std::pair<PbBatch*, CMngQItem*>> m_busyBatches;  // AddPBsToEach's second round
    CBaseObject* m_pOwner = nullptr;
    pal::ThreadOwner m_thread;  // the clients' queues are served on the thread that made this
};

}  // namespace wexshare
