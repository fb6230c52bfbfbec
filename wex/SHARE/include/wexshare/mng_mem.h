#pragma once

// The request mappings "_MAP_VIZOZI_RQ_0" to "_MAP_VIZOZI_RQ_9": machine-wide (per user and
// session) slots through which client processes hand request and publication bodies to the
// PC server. Clients claim, fill and (on a failed hand-over) release slots; the server reads
// and frees them. A slot id means the same slot in every process, since every process numbers
// the slots of the mappings it opens in mapping order.

#include <array>
#include <cstdint>
#include <map>

#include "pal/shared_memory.h"
#include "wexshare/records.h"

namespace wexshare {

class CMngMem {
public:
    CMngMem() = default;
    virtual ~CMngMem();
    CMngMem(const CMngMem&) = delete;
    CMngMem& operator=(const CMngMem&) = delete;

    // ---- Both sides ----
    // Opens, or creates, the mapping numbered (known slots / 50) and enters its 50 slots.
    // The mapping, or null (creation failed, or all ten are open already).
    const pal::SharedMemory* OpenRqMap();
    // Empties the slot table and closes every opened mapping.
    void CloseMaps();

    // ---- Client side ----
    // Stores a body in a free slot: its id (0 to 499), or -1 once every slot of the ten
    // mappings is claimed (the mappings not yet known are opened, in order, as needed).
    int AddRQ(const void* pBody, std::int32_t lLength);
    // Claims the first free known slot with an interlocked compare-exchange; null when none.
    MEM_SENDRQ* ClaimSlot();
    // Frees a slot whose command never reached the server. Once the server has the command the
    // slot is the server's, whatever it answers: it frees the slot on every road.
    void ReleaseSlot(int nID);

    // ---- Server side ----
    // Copies a slot's body into pBuffer (capacity *plLength, at most SIZE_DATA is ever
    // copied) and frees the slot. The length copied, also in *plLength; -1 on failure (a slot
    // whose stored length cannot be read is freed too).
    std::int32_t ReadRQ(int nID, std::int32_t* plLength, void* pBuffer);
    // Frees the slot of a command the server refuses before reading it.
    void DiscardRQ(int nID);
    // Opens the existing mappings this process does not know yet, in order; creates none.
    int OpenRqMapByIndex();
    // Empties and frees every known slot.
    void ClearAllSlots();

    // Number of slots this process knows (a multiple of 50).
    int GetSlotCount() const { return static_cast<int>(m_mapSlots.size()); }

private:
    void IndexSlots(MEM_SENDRQ* pView);
    MEM_SENDRQ* FindSlot(int nID) const;
    // A slot of the server's side by id, opening the mappings it does not know yet; null (logged)
    // for an id outside them.
    MEM_SENDRQ* ServerSlot(int nID);
    // Clears the body's bytes and the length, then the in-use word.
    static void FreeSlot(MEM_SENDRQ* pSlot);
    // The same for a slot whose length cannot be trusted: the whole data field.
    static void FreeWholeSlot(MEM_SENDRQ* pSlot);

    std::array<pal::SharedMemory, RQ_MAX_MAPS> m_maps;
    std::map<int, MEM_SENDRQ*> m_mapSlots;
};

}  // namespace wexshare
