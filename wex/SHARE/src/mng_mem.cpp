#include "wexshare/mng_mem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "zelutil/zellog.h"

#include "shared_word.h"

namespace wexshare {

namespace {

std::string RqMapName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "_MAP_VIZOZI_RQ_%d", number);
    return name;
}

}  // namespace

CMngMem::~CMngMem() {
    CloseMaps();
}

const pal::SharedMemory* CMngMem::OpenRqMap() {
    const int number = GetSlotCount() / RQ_SLOTS_PER_MAP;
    if (number >= RQ_MAX_MAPS) return nullptr;
    const std::string name = RqMapName(number);
    pal::SharedMemory& map = m_maps[static_cast<std::size_t>(number)];
    // A new mapping is created zero-filled; an existing one is opened as it is.
    if (!map.Open(name, RQ_MAP_BYTES, pal::SharedMemory::Mode::CreateOrOpen)) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "Failed to allocate file map for RQ %s", name.c_str());
        return nullptr;
    }
    IndexSlots(static_cast<MEM_SENDRQ*>(map.data()));
    return &map;
}

void CMngMem::IndexSlots(MEM_SENDRQ* pView) {
    if (pView == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_SENDRQ* can not be NULL");
        return;
    }
    for (int i = 0; i < RQ_SLOTS_PER_MAP; ++i) {
        const int id = GetSlotCount();
        // Every process that opens the mapping writes the same id here.
        Word(pView[i].head.lID).store(id, std::memory_order_relaxed);
        m_mapSlots.emplace(id, &pView[i]);
    }
}

void CMngMem::CloseMaps() {
    m_mapSlots.clear();
    for (pal::SharedMemory& map : m_maps)
        map.Close();
}

MEM_SENDRQ* CMngMem::FindSlot(int nID) const {
    auto it = m_mapSlots.find(nID);
    return it != m_mapSlots.end() ? it->second : nullptr;
}

void CMngMem::FreeSlot(MEM_SENDRQ* pSlot) {
    // Data behind the stored length is zero (a new mapping is zero-filled, a claimer writes only
    // its body, and every free clears what was written), so only the body's bytes are cleared.
    const std::int32_t used = std::clamp<std::int32_t>(+pSlot->head.lDataSize, 0, SIZE_DATA);
    pSlot->head.lDataSize = 0;
    std::memset(pSlot->szData, 0, static_cast<std::size_t>(used));
    // The in-use word is cleared last: once it reads 0 another process may claim the slot.
    Word(pSlot->head.lInUse).store(0, std::memory_order_release);
}

int CMngMem::AddRQ(const void* pBody, std::int32_t lLength) {
    if (lLength > RQ_MAX_BODY || lLength < 0) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "RQ Size too large! Size(%ld)>SIZE_DATA(%ld)", static_cast<long>(lLength),
                 static_cast<long>(SIZE_DATA));
        return -1;
    }
    if (pBody == nullptr && lLength > 0) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Buffer* can not be NULL");
        return -1;
    }
    // Other processes claim slots of the same mappings meanwhile: a mapping opened here may be
    // full already, so the claim goes on through the next ones until all ten are known.
    MEM_SENDRQ* slot = ClaimSlot();
    while (slot == nullptr && OpenRqMap() != nullptr)
        slot = ClaimSlot();
    if (slot == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Failed to allocate file map for SEND RQ!");
        return -1;
    }
    // A free slot's data field is zero (FreeSlot clears what a body used, ClearAllSlots the
    // whole field, a new mapping is zero-filled), so the body is copied over zeros as it is.
    slot->head.lDataSize = lLength;
    if (lLength > 0) std::memcpy(slot->szData, pBody, static_cast<std::size_t>(lLength));
    return Word(slot->head.lID).load(std::memory_order_relaxed);
}

MEM_SENDRQ* CMngMem::ClaimSlot() {
    for (auto& [id, slot] : m_mapSlots) {
        if (slot == nullptr) {
            ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_SENDRQ* can not be NULL");
            return nullptr;
        }
        std::int32_t expected = 0;
        if (Word(slot->head.lInUse).compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            return slot;
    }
    return nullptr;
}

void CMngMem::ReleaseSlot(int nID) {
    if (nID < 0 || nID >= GetSlotCount()) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "Out of range 0 <ID(%ld) <=%ld", static_cast<long>(nID),
                 static_cast<long>(GetSlotCount()));
        return;
    }
    MEM_SENDRQ* slot = FindSlot(nID);
    if (slot == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_SENDRQ_HEAD* can not be NULL");
        return;
    }
    FreeSlot(slot);
}

MEM_SENDRQ* CMngMem::ServerSlot(int nID) {
    if (nID >= GetSlotCount()) OpenRqMapByIndex();
    if (nID < 0 || nID >= GetSlotCount()) {
        ZLOG_ERR(ZELLOG_TAG_WEX, "Out of range 0 < MapID(%ld) <= %ld", static_cast<long>(nID),
                 static_cast<long>(GetSlotCount()));
        return nullptr;
    }
    MEM_SENDRQ* slot = FindSlot(nID);
    if (slot == nullptr) ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_SENDRQ_HEAD* can not be NULL");
    return slot;
}

void CMngMem::FreeWholeSlot(MEM_SENDRQ* pSlot) {
    pSlot->head.lDataSize = 0;
    std::memset(pSlot->szData, 0, sizeof pSlot->szData);
    Word(pSlot->head.lInUse).store(0, std::memory_order_release);
}

std::int32_t CMngMem::ReadRQ(int nID, std::int32_t* plLength, void* pBuffer) {
    if (pBuffer == nullptr || plLength == nullptr) {
        ZLOG_ERR0(ZELLOG_TAG_WEX, "Buffer* can not be NULL");
        // The slot is the server's all the same: the command that named it has reached it.
        DiscardRQ(nID);
        return -1;
    }
    MEM_SENDRQ* slot = ServerSlot(nID);
    if (slot == nullptr) {
        *plLength = -1;
        return -1;
    }
    // The stored length is read once and must fit the data field before anything is copied.
    // A slot refused here is freed whole all the same: once its command has reached the server
    // the slot is the server's, and its client never frees it (another process may have claimed
    // it again by then), so a slot the server kept would stay claimed for good.
    const std::int32_t capacity = *plLength;
    const std::int32_t stored = Word(slot->head.lDataSize).load(std::memory_order_acquire);
    if (stored < 0 || stored > SIZE_DATA) {
        *plLength = -1;
        ZLOG_ERR(ZELLOG_TAG_WEX, "Out of range 0 <DataSize(%ld) <=%ld", static_cast<long>(stored),
                 static_cast<long>(SIZE_DATA));
        FreeWholeSlot(slot);
        return -1;
    }
    if (stored > capacity) {
        *plLength = -1;
        ZLOG_ERR(ZELLOG_TAG_WEX, "Out of range DataSize(%ld)>%ld", static_cast<long>(stored),
                 static_cast<long>(capacity));
        FreeSlot(slot);
        return -1;
    }
    if (stored > 0) std::memcpy(pBuffer, slot->szData, static_cast<std::size_t>(stored));
    *plLength = stored;
    FreeSlot(slot);
    return stored;
}

void CMngMem::DiscardRQ(int nID) {
    if (MEM_SENDRQ* slot = ServerSlot(nID)) FreeSlot(slot);
}

int CMngMem::OpenRqMapByIndex() {
    for (int number = GetSlotCount() / RQ_SLOTS_PER_MAP; number < RQ_MAX_MAPS; ++number) {
        pal::SharedMemory& map = m_maps[static_cast<std::size_t>(number)];
        if (!map.Open(RqMapName(number), RQ_MAP_BYTES, pal::SharedMemory::Mode::OpenExisting)) break;
        IndexSlots(static_cast<MEM_SENDRQ*>(map.data()));
    }
    return 1;
}

void CMngMem::ClearAllSlots() {
    for (auto& [id, slot] : m_mapSlots) {
        if (slot == nullptr) {
            ZLOG_ERR0(ZELLOG_TAG_WEX, "MEM_SENDRQ_HEAD* can not be NULL");
            return;
        }
        // Whole data fields: a slot may have been left half written by a client that ended.
        FreeWholeSlot(slot);
    }
}

}  // namespace wexshare
