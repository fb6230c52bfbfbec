#pragma once

// The frame of the live order lists: the block of "ord.stk.ordcns.selaccordcns", its pages,
// the fill-notice subscription of the account, and the reading of notices.

#include <cstdint>
#include <string>
#include <vector>

#include "fills.h"
#include "internal.h"
#include "zelCoreCom/orderlists.h"
#include "zeldata/ticodemgr.h"

namespace zelCoreCom::detail {

class COrderListBase : public CCoreCommBase {
public:
    int RequestNext(pal::HWND wnd) override;
    bool HasNext() override { return m_bContinues; }
    bool GetItemList(std::vector<ItemListEntry>& list) override {
        list = m_items;
        return true;
    }
    void Unsubscribe(pal::HWND wnd) override;
    void SetUserValue(IOrderListSink* listener) override { m_pListener = listener; }

protected:
    COrderListBase();

    // Parameters shared by every form: the screen number, the account (exactly 9 characters) and
    // its kind, and the password's length unless "E2E_AUTO" is "1" (the password itself is
    // neither kept nor sent). False: the request is refused.
    bool BeginBlock(const Params& params);
    // Sends the block (user flag 0x2000 or 0x2040); keeps and answers the id.
    int Send(pal::HWND wnd, bool next);
    // Reads a page into `reply`; keeps the continuation keys and flag.
    bool ReadPage(pal::HWND wnd, int mapId, Reply& reply, std::string& message);
    // The slots of a page that hold rows (the count, at most 20, never past the bytes received).
    static int SlotCount(const Reply& reply);
    static const std::uint8_t* Slot(const Reply& reply, int i) {
        return reply.bytes.data() + ORDER_LIST_HEADER_LEN + ORDER_LIST_ROW_LEN * i;
    }
    // Subscribes `wnd` to the account's fill notices when no subscription is held; false when
    // the client's data could not be read.
    bool SubscribeFills(pal::HWND wnd);
    // Reads the notice of the list's subscription; false when it is not the list's or nothing
    // was read.
    bool ReadNotice(int id, pal::LPARAM record, STOCK_CONTRACT_PB& notice) const;
    void Tell(int code, const std::string& text) const {
        if (m_pListener != nullptr) m_pListener->OnListChanged(code, text);
    }
    std::string NameOf(const std::string& code, const std::uint8_t* slot) const;
    // Clears what every form's Reset clears: the subscription (with the kept window), the
    // window, the id, the flags, the kept texts, the block and the session record. A next page
    // is then asked of nobody until a new Request.
    void ResetBase();

    pal::HWND m_hWnd = 0;
    int m_nSubscription = 0;
    bool m_bReplied = false;
    bool m_bContinues = false;
    std::vector<ItemListEntry> m_items;
    zeldata::IZelTiCodeMgr* m_pCodes = nullptr;
    IOrderListSink* m_pListener = nullptr;
    std::string m_strAccount, m_strAccKind, m_strNextKey, m_strJob, m_strClose, m_strCode;
    char m_cNextFlag = 0;
    std::int64_t m_nNextNumber = 0;
    USER_SESSION_RECORD m_session{};
    std::uint8_t m_block[ORDER_LIST_INPUT_LEN] = {};
    // The block holds an inquiry that was sent, so that a next page can follow it.
    bool m_bBlockSent = false;
};

// A slot's row kind, B1 and so on.
inline char SlotByte(const std::uint8_t* slot, int at) {
    return static_cast<char>(slot[at]);
}
inline std::string SlotText(const std::uint8_t* slot, int at, int width) {
    return FieldText(slot + at, static_cast<std::size_t>(width));
}
inline std::string SlotTrim(const std::uint8_t* slot, int at, int width) {
    return FieldTrim(slot + at, static_cast<std::size_t>(width));
}
inline long SlotNumber(const std::uint8_t* slot, int at, int width) {
    return std::atol(SlotTrim(slot, at, width).c_str());
}
std::string LeadingZerosOff(std::string text);

// The market kinds a notice may have for an inquiry kind and close type (first characters;
// 0 for an empty text), by the gate of the unfilled-order lists; `bond` adds the '2' row and
// `closeFive` the '5' column of the first form.
bool GateAccepts(char job, char close, int market, bool firstForm);

// Credit texts: of the newer form and of the first form.
std::string CreditTextNew(int n);
std::string CreditTextFirst(int n);

}  // namespace zelCoreCom::detail
