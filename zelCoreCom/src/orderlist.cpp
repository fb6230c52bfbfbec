// The frame of the live order lists.

#include "orderlist.h"

#include <algorithm>
#include <cstdio>

#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"

namespace zelCoreCom::detail {

// Carries the part that the live order lists share: filling and sending the input block, reading a
// page's continuation data, and holding the subscription for fills. BeginBlock has to succeed
// before Send; ReadPage then keeps the flag and key that RequestNext writes into the same block
// for the following page. SubscribeFills uses the account that BeginBlock stored, and ReadNotice
// accepts notices of that subscription only. The free functions at the end filter by number and
// make display texts.
COrderListBase::COrderListBase() : m_pCodes(zeldata::zelGetITiCodeMgr()) {}

// The old inquiry is dropped before the checks: after a refusal m_bBlockSent is false, so
// RequestNext sends nothing until a new Send.
bool COrderListBase::BeginBlock(const Params& params) {
    std::memset(m_block, 0, sizeof m_block);
    m_bBlockSent = false;
    m_session = {};
    CopyField(m_session.szScreen, sizeof m_session.szScreen, params.Get("SCREEN_ID"));
    m_strAccount = params.Get("acc");
    if (m_strAccount.size() != 9) return false;
    CopyField(m_block + 9, 9, m_strAccount);
    m_strAccKind = params.Get("accFlag");
    CopyField(m_block + 18, 2, m_strAccKind);
    // Only the password's length is looked at; it is not kept, copied or sent.
    if (!params.E2E() && params.Get("accPwd").size() < 4) return false;
    return true;
}

int COrderListBase::Send(pal::HWND wnd, bool next) {
    PutBE32(m_block, 20);
    m_nRqId = SendNgi(wnd, ORDER_LIST_SERVICE, m_block, ORDER_LIST_INPUT_LEN,
                      next ? RQ_USERFLAG_NEXT : RQ_USERFLAG, 30, m_session);
    m_bBlockSent = true;
    return m_nRqId;
}

// After a Reset the block is empty: there is no inquiry to continue, and nothing is sent (an
// emptied block would ask the host for the orders of no account).
int COrderListBase::RequestNext(pal::HWND wnd) {
    if (!m_bBlockSent) return 0;
    m_block[83] = static_cast<std::uint8_t>(m_cNextFlag);
    // Cleared first, so that a shorter key leaves no bytes of the previous page's key behind it.
    std::memset(m_block + 97, 0, 15);
    CopyField(m_block + 97, 15, m_strNextKey);
    return Send(wnd, true);
}

bool COrderListBase::ReadPage(pal::HWND wnd, int mapId, Reply& reply, std::string& message) {
    if (!GetReply(wnd, mapId, ORDER_LIST_REPLY_LEN, reply, message)) return false;
    m_bReplied = true;
    m_cNextFlag = static_cast<char>(reply.bytes[87]);
    m_strNextKey = FieldText(&reply.bytes[88], 15);
    m_nNextNumber = GetBE64(&reply.bytes[103]);
    m_bContinues = reply.Continues();
    return true;
}

int COrderListBase::SlotCount(const Reply& reply) {
    return RowsIn(reply, GetBE32(reply.bytes.data()), ORDER_LIST_HEADER_LEN, ORDER_LIST_ROW_LEN, 20);
}

// A held subscription is not compared with m_strAccount, so Unsubscribe has to come before a
// change of account.
bool COrderListBase::SubscribeFills(pal::HWND wnd) {
    // The subject is only needed for a new subscription: with one held (a further page) the
    // client's keys are not read again, so a page that came cannot be reported as failed for them.
    if (m_nSubscription != 0) return true;
    std::string subject;
    if (!AccountFillSubject(m_strAccount, subject)) return false;
    // A result of 0 counts as nothing held: the next call tries again, and ReadNotice refuses each
    // notice meanwhile.
    m_nSubscription = WexSbExt(wnd, subject.c_str(), 3, 0);
    return true;
}

void COrderListBase::Unsubscribe(pal::HWND wnd) {
    if (m_nSubscription == 0) return;
    WexSbc(wnd, m_nSubscription);
    m_nSubscription = 0;
}

bool COrderListBase::ReadNotice(int id, pal::LPARAM record, STOCK_CONTRACT_PB& notice) const {
    // Zero is refused by itself, because it would otherwise match m_nSubscription while nothing is
    // subscribed.
    if (id == 0 || id != m_nSubscription) return false;
    return ReadFillNotice(record, notice);
}

// The code manager's name wins; the 50 bytes at 252 of the slot serve only when that name is null
// or empty. The slot may be null.
std::string COrderListBase::NameOf(const std::string& code, const std::uint8_t* slot) const {
    std::string name;
    if (m_pCodes != nullptr) {
        if (const char* known = m_pCodes->GetName(code.c_str())) name = known;
        if (name.empty() && slot != nullptr) name = SlotText(slot, 252, 50);
    }
    return name;
}

void COrderListBase::ResetBase() {
    // Comes first, as Unsubscribe needs the window that the next line clears.
    Unsubscribe(m_hWnd);
    m_hWnd = 0;
    m_nRqId = 0;
    m_bReplied = false;
    m_bContinues = false;
    m_strAccount.clear();
    m_strAccKind.clear();
    m_strNextKey.clear();
    m_strJob.clear();
    m_strCode.clear();
    std::memset(m_block, 0, sizeof m_block);
    m_bBlockSent = false;
    m_session = {};
}

// "000120" becomes "120"; a text of zeros alone becomes empty, since nothing else is found and the
// whole of it is erased.
std::string LeadingZerosOff(std::string text) {
    const std::size_t n = text.find_first_not_of('0');
    text.erase(0, n == std::string::npos ? text.size() : n);
    return text;
}

// Tells whether number m passes for a job and close choice, where close 0 means no choice.
// Combinations without a rule pass. For job '8' and close '4', 11 passes and 3 does not; with
// close '3' both pass, as '3' is not listed.
bool GateAccepts(char job, char close, int m, bool firstForm) {
    const bool none = close == 0;
    if (firstForm && close == '5') {
        switch (job) {
            case '8':
                return In(m, {1, 2, 3, 4});
            case '9':
                return In(m, {1, 2, 3, 4, 5});
            case '4':
                return m == 7;
            case '5':
                return m == 5;
            default:
                return true;
        }
    }
    const bool listed = none || close == '1' || close == '2' || close == '4';
    if (!listed) return true;
    switch (job) {
        case '8':
            if (none) return In(m, {1, 2, 3, 4, 11, 12});
            if (close == '1') return In(m, {1, 2});
            if (close == '2') return In(m, {3, 4});
            // Only '4' can get here: no choice, '1' and '2' have returned above.
            return In(m, {11, 12});
        case '9':
            if (none) return In(m, {1, 2, 3, 4, 5, 11, 12});
            return In(m, {1, 2, 5});
        case '4':
            return m == 7;
        case '5':
            return m == 5;
        case 'G':
            return none || close == '1' ? m == 16 : true;
        case '2':
            if (!firstForm) return true;
            return none || close == '1' ? m == 8 : true;
        default:
            return true;
    }
}

std::string CreditTextNew(int n) {
    if (n == 0) return EXLC("Cash");
    for (int k : {1, 2, 5, 6, 7, 8, 13, 15, 33, 66})
        if (n == k) return EXLC("Loan");
    for (int k : {3, 4, 55})
        if (n == k) return EXLC("Borrowing");
    // A number in neither list, such as 9, gives an empty text.
    return {};
}

std::string CreditTextFirst(int n) {
    if (n == 0) return EXLC("Cash");
    char text[16];
    // Two digits are the least, not the most: 5 gives "05" and 120 gives "120". Sixteen bytes hold
    // any 32-bit int with its sign and end mark.
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace zelCoreCom::detail
