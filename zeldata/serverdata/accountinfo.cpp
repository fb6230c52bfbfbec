// Account notices: the per-account amounts from the account inquiry and the fill notices, the
// windows told of every change, and the concern notice about watch lists and memos.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datamgr.h"
#include "internal.h"
#include "pal/text.h"
#include "ticommwnd.h"
#include "wire.h"
#include "zelLang/zelLang.h"

namespace zeldata {

using namespace serverdata;

namespace {

constexpr int kInquiryLen = 80;
// Ten bytes of account number, one of kind and six 8-byte amounts: 10 + 1 + 48 = 59.
// OnAccountReply drops anything shorter.
constexpr int kInquiryReplyRead = 59;  // account, kind and six amounts
constexpr int kFillLen = 430;
// Seven 8-byte amounts start at byte 332, so the last one ends at 332 + 56 = 388.
constexpr int kFillRead = 388;  // up to the seventh amount
constexpr int kConcernLen = 22;

// The strnlen bound matters because a field that fills its whole width carries no terminating
// zero.
std::string Trimmed(const char* field, std::size_t width) {
    std::string text(field, strnlen(field, width));
    detail::TrimBoth(text);
    return text;
}

}  // namespace

// An existing subscription is cancelled first, so the window holds at most one and is not sent the
// same notice twice. The subject is built on the customer number for a customer and on the user id
// for other categories, and snprintf cuts it to 32 characters.
void CTiCommWnd::RequestAccountInfoSB() {
    if (m_nAccountSb != 0) {
        m_road.Sbc(GetSafeHwnd(), m_nAccountSb);
        m_nAccountSb = 0;
        Log(EXLC(pal::ToCp949("RequestAccountInfoSB() - 통신 해지").c_str()));
    }
    const std::string key =
        m_svc.userCategory() == NC_USERTYPE_CUSTOMER ? m_svc.customerNoShort() : m_svc.userIdShort();
    char subject[33] = {};
    std::snprintf(subject, sizeof subject, "%s%s.*", "kibtcns.", key.c_str());
    m_nAccountSb = m_road.Sb(GetSafeHwnd(), subject, 3);
    char line[64];
    std::snprintf(line, sizeof line, "%s(%ld)", pal::ToCp949("RequestAccountInfoSB() - 통신 요청").c_str(),
                  static_cast<long>(m_nAccountSb));
    Log(line);
}

// Follows the same cancel-then-subscribe order as RequestAccountInfoSB, but the subject names one
// customer exactly, with no wildcard at the end.
void CTiCommWnd::RequestCnCrSB() {
    if (m_nConcernSb != 0) {
        m_road.Sbc(GetSafeHwnd(), m_nConcernSb);
        m_nConcernSb = 0;
        Log(EXLC(pal::ToCp949("RequestCnCrSB() - 통신 해지").c_str()));
    }
    const std::string customer = m_svc.customerNo();
    char subject[33] = {};
    std::snprintf(subject, sizeof subject, "%s%s", "kibcncr.", customer.c_str());
    m_nConcernSb = m_road.Sb(GetSafeHwnd(), subject, 2);
    char line[64];
    std::snprintf(line, sizeof line, "%s(%ld)", pal::ToCp949("RequestCnCrSB() - 통신 요청").c_str(),
                  static_cast<long>(m_nConcernSb));
    Log(line);
}

// Duplicates are not filtered: a window added twice is posted to twice and has to be removed
// twice.
int CTiCommWnd::AddAccountInfoNotify(pal::LONG window) {
    m_notify.push_back(static_cast<pal::HWND>(window));
    return 1;
}

// Takes out the first match only and returns 0 when the window was not registered.
int CTiCommWnd::RemoveAccountInfoNotify(pal::LONG window) {
    const auto it = std::find(m_notify.begin(), m_notify.end(), static_cast<pal::HWND>(window));
    if (it == m_notify.end()) return 0;
    m_notify.erase(it);
    return 1;
}

// One inquiry runs at a time: while m_nAccountRq is positive a further call returns 0, and
// OnAccountReply clears it. Otherwise the result is the request id, or 0 when nothing was sent.
int CTiCommWnd::UpdateAccountInfo(const std::string& account) {
    if (m_nAccountRq > 0) return 0;
    ZelAccountRecord entry{};
    if (!m_svc.accountOfUser(account, entry)) std::memset(&entry, 0, sizeof entry);
    // An account that is not found leaves a zeroed record and so an empty number. That stops a
    // customer here, while other user categories go on and send a kind of 0.
    if (Trimmed(entry.accountNo, sizeof entry.accountNo).empty() &&
        m_svc.userCategory() == NC_USERTYPE_CUSTOMER)
        return 0;
    const std::string line = "UpdateAccountInfo - " + account;
    Log(line.c_str());

    char body[kInquiryLen] = {};
    PutBE32(body + 45, 0);
    // The field is ten bytes, 49 to 58, directly before the kind at 59. A longer account is cut so
    // that it cannot run into the kind; a shorter one stays padded with zeros.
    std::memcpy(body + 49, account.data(), std::min<std::size_t>(account.size(), 10));
    body[59] = entry.accountKind;
    PutBE32(body + 60, 0);
    char session[kSessionLen] = {};
    std::memcpy(session + 16, account.data(), std::min<std::size_t>(account.size(), 10));
    const int id = m_road.Rq(GetSafeHwnd(), "jxvds.account.info.inq", body, sizeof body, 0, 20, session);
    // An id below 10 counts as not sent and is stored as 0, so that the next call is not held up
    // waiting for a reply.
    m_nAccountRq = id < 10 ? 0 : id;
    return m_nAccountRq;
}

// Each record sits behind its own pointer, so its address stays the same while the map grows.
// NotifyAccountInfo posts that address to the windows and depends on this.
tagTIACCINFO& CTiCommWnd::AccountRecord(const std::string& account) {
    auto& slot = m_accounts[account];
    if (!slot) slot = std::make_unique<tagTIACCINFO>();
    return *slot;
}

// Looks up without creating a record, unlike AccountRecord; null means none has been made for this
// account.
const tagTIACCINFO* CTiCommWnd::FindAccount(const std::string& account) const {
    const auto it = m_accounts.find(account);
    return it == m_accounts.end() ? nullptr : it->second.get();
}

// The pending id is cleared before anything else, so an error or a short reply does not block the
// next UpdateAccountInfo.
void CTiCommWnd::OnAccountReply(pal::LPARAM mapId) {
    m_nAccountRq = 0;
    char data[kInquiryLen] = {};
    unsigned flags = 0;
    std::string message;
    const int n = m_road.GetRp(GetSafeHwnd(), static_cast<int>(mapId), data, sizeof data, flags, message);
    if (n == kRpNotStarted || (flags & kRpErr) != 0) {
        Log(message.c_str());
        m_svc.showError(GetSafeHwnd(), message);
        return;
    }
    // A reply too short for its fields would file zeros under an empty account number.
    if (n < kInquiryReplyRead) {
        Log("UpdateAccountInfo - short reply");
        return;
    }
    const std::string account = Trimmed(data, 10);
    tagTIACCINFO& info = AccountRecord(account);
    info.accountNo = account;
    info.kind = data[10];
    for (int i = 0; i < 5; ++i)
        info.amount[i] = GetBE64(data + 11 + 8 * i);
    // The sixth amount, at byte 51, goes to slot 6. Slot 5 is left as it was, because the reply
    // has no value for it; OnFillNotice sets it.
    info.amount[6] = GetBE64(data + 11 + 8 * 5);
    NotifyAccountInfo(account);
}

void CTiCommWnd::OnFillNotice(pal::LPARAM record) {
    char data[kFillLen] = {};
    const int n = m_road.GetPb(record, data, sizeof data);
    if (n <= 0) return;
    // The same for a notice too short to hold the seventh amount.
    if (n < kFillRead) {
        Log("RequestAccountInfoSB() - short notice");
        return;
    }
    const std::string account = Trimmed(data + 71, 10);
    std::int64_t p[7];
    for (int i = 0; i < 7; ++i)
        p[i] = GetBE64(data + 332 + 8 * i);
    tagTIACCINFO& info = AccountRecord(account);
    info.accountNo = account;
    // The notice orders its amounts differently from the record: the fourth, read at byte 356,
    // belongs in slot 5, and the fifth and sixth move down to slots 3 and 4. A plain copy by index
    // would misplace three of them.
    info.amount[0] = p[0];
    info.amount[1] = p[1];
    info.amount[2] = p[2];
    info.amount[3] = p[4];
    info.amount[4] = p[5];
    info.amount[5] = p[3];
    info.amount[6] = p[6];
    NotifyAccountInfo(account);
}

// The windows get a pointer to the stored record, not a copy. The message is handled later, so a
// window may already see newer amounts, and the record must still exist by then.
int CTiCommWnd::NotifyAccountInfo(const std::string& account) {
    const auto it = m_accounts.find(account);
    if (it == m_accounts.end()) return 0;
    const auto record = reinterpret_cast<pal::LPARAM>(it->second.get());
    for (const pal::HWND wnd : m_notify)
        pal::PostMessage(wnd, WM_TI_ACCINFO, 0, record);
    return 1;
}

void CTiCommWnd::OnConcernNotice(pal::LPARAM record) {
    // The subscription gathers the notices that arrive between two deliveries into one array of
    // 22-byte records: each of them counts, and each restart is made once.
    std::vector<char> data(static_cast<std::size_t>(kConcernLen) * kNoticeArrayMax, 0);
    const int n = m_road.GetPb(record, data.data(), static_cast<int>(data.size()));
    // A length that is not a whole number of records is dropped entirely: 66 bytes are three
    // notices, 50 bytes are refused.
    if (n <= 0 || n % kConcernLen != 0) return;
    bool ports = false, memos = false;
    for (int at = 0; at < n; at += kConcernLen) {
        const char* notice = data.data() + at;
        // Byte 21 is looked at only under an 'M' in byte 20; '1' and '3' lead to the port restart,
        // '2' to the memo check.
        if (notice[20] != 'M') continue;
        ports = ports || notice[21] == '1' || notice[21] == '3';
        memos = memos || notice[21] == '2';
    }
    if (ports) m_svc.resetPortsForUser(detail::CustomerKey(m_svc.customerNo()));
    if (memos) m_svc.resyncMemos();
}

}  // namespace zeldata
