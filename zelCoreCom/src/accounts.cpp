// doAccInfo, doStockPortfolio and doStockOrderEst: account information and the holding of one
// stock kept live from publications, and an order estimate; the ownership check of accounts.

#include <cstdio>

#include "fills.h"
#include "internal.h"
#include "rolbase/rolbase.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/accounts.h"
#include "zelCoreCom/stockcont.h"
#include "zeldata/accinfo.h"
#include "zelutil/helpers.h"
#include "zelutil/zellog.h"

namespace zelCoreCom::detail {

namespace {

// The record starts zeroed, so without an account interface the caller gets an empty account
// number and kind 0.
zeldata::ZelAccountRecord AccountRecord(const std::string& account) {
    zeldata::ZelAccountRecord record{};
    if (zeldata::IAccInfo* info = zeldata::GetIAccInfo()) info->GetAccountOfUser(&record, account.c_str());
    return record;
}

// A customer may only ask about his own accounts; staff about any. With the switch `key` of
// section "CHECK" on, an account that is not the user's is logged.
bool OwnershipCheck(const std::string& account, pal::HWND wnd, const char* key, const char* format) {
    const zeldata::ZelAccountRecord record = AccountRecord(account);
    const std::string own = FieldTrim(record.accountNo, sizeof record.accountNo);
    // A filled account number in the looked-up record is what marks the account as the user's own.
    // Returning here comes before the switch is read, so questions about own accounts leave no log
    // line.
    if (!own.empty()) return true;
    zeldata::IAccInfo* info = zeldata::GetIAccInfo();
    const int category = info != nullptr ? info->GetUserCategory() : 0;
    // Logging does not affect the answer: with the switch on, a staff question that is allowed and
    // a customer question that is refused are both written.
    if (zel_IniHelp()->GetInt(3, "CHECK", key, 0, "Quillbarrow.ini") != 0) {
        std::string id;
        if (info != nullptr) info->GetUserId(id);
        char text[512];
        // The caller's format must take these five values in this order: account, own number,
        // screen key, user level, user id. Longer text is cut to fit the buffer.
        std::snprintf(text, sizeof text, format, account.c_str(), own.c_str(),
                      rolbase::ltscreen_get_screenkey(wnd), info != nullptr ? info->GetUserLevel() : 0,
                      id.c_str());
        zel_GetILogFile()->WriteFlush("0000", 0, text);
    }
    return category != zeldata::NC_USERTYPE_CUSTOMER;
}

// The account header of the holding and estimate blocks.
void AccountHeader(std::uint8_t* block, const std::string& account, const std::string& code) {
    // Fills the first 80 bytes: user id at 0, 32-bit user type at 45, account at 49, account kind
    // at 59, stock code at 60. The block must be at least that long, and a caller's own fields
    // start at 80.
    zeldata::IAccInfo* info = zeldata::GetIAccInfo();
    std::string id;
    if (info != nullptr) info->GetUserId(id);
    CopyField(block, 45, id);
    PutBE32(block + 45, info != nullptr ? info->GetUserType() : 0);
    CopyField(block + 49, 10, account);
    block[59] = static_cast<std::uint8_t>(AccountRecord(account).accountKind);
    CopyField(block + 60, 20, code);
}

// ---- doAccInfo ----

// An account inquiry kept live by one subscription of its window: the notices fill the item
// list; Unsubscribe cancels the subscription.
template <class Result>
class CLiveAccountResult : public CCoreCommResult<Result> {
public:
    // The subscription lasts until the object's end at the latest, unlike the order lists', which
    // Release leaves to the screen: it ends with the window of the last request.
    ~CLiveAccountResult() override { CLiveAccountResult::Unsubscribe(m_hWnd); }

    bool GetItemList(std::vector<ItemListEntry>& list) override {
        list = m_items;
        return false;
    }

    void Unsubscribe(pal::HWND wnd) override {
        // Id 0 stands for no subscription, which makes repeated calls harmless: Reset followed by
        // the destructor cancels once. Clearing the id also lets the next reply subscribe afresh.
        if (m_nSubscription == 0) return;
        WexSbc(wnd, m_nSubscription);
        m_nSubscription = 0;
    }

protected:
    // Window of the last request that passed its checks; Reset and the destructor cancel the
    // subscription through it.
    pal::HWND m_hWnd = 0;
    int m_nSubscription = 0;
    std::vector<ItemListEntry> m_items;
};

class CAccInfo final : public CLiveAccountResult<AccountInfoResult> {
public:
    int Request(const char* text, pal::HWND wnd) override {
        const Params params(text);
        const std::string account = params.Get("acc");
        if (account.empty()) return 0;
        // Checked before any member changes, so a refused request leaves the earlier account and
        // its subscription as they were.
        if (!OwnershipCheck(account, wnd, "ACCINFO", "AccInfo[%s >> %s] key(%s) user(%d, %s)")) return 0;
        m_hWnd = wnd;
        m_strAccount = account;
        std::uint8_t block[80] = {};
        // Account and kind sit where AccountHeader puts them, at 49 and 59; the rest of this block
        // stays zero.
        CopyField(block + 49, 10, account);
        block[59] = static_cast<std::uint8_t>(AccountRecord(account).accountKind);
        // The record's account field holds nine characters, all that the request API reads of it.
        USER_SESSION_RECORD session{};
        CopyField(session.szAccount, sizeof session.szAccount, account);
        const int id = WexRqNgi(wnd, "jxvds.account.info.inq", block, sizeof block, 0, 20,
                                reinterpret_cast<char*>(&session), 1, 0);
        // A result below 10 is no request id and is stored as 0: 3 gives 0, while 12 stays 12.
        m_nRqId = id >= 10 ? id : 0;
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!GetReply(wnd, mapId, 80, reply, message)) {
            // Falls back to the request's subject, so that a failure without text still gives the
            // caller something to show.
            if (message.empty()) message = "jxvds.account.info.inq";
            return false;
        }
        const std::uint8_t* p = reply.bytes.data();
        m_result.strAccount = FieldTrim(p, 10);
        m_result.cKind = static_cast<char>(p[10]);
        // Offsets of the 8-byte amounts. The -1 marks amount 5, which is not taken from the reply:
        // it keeps its value until a notice brings it from offset 356.
        static constexpr int kAt[] = {11, 19, 27, 35, 43, -1, 51};
        for (int i = 0; i < 7; ++i)
            if (kAt[i] >= 0) m_result.nAmount[i] = GetBE64(p + kAt[i]);
        // Subscribes at the first good reply and keeps that subscription for later ones. It is
        // tied to the account of that moment, so changing accounts takes an Unsubscribe or Reset
        // first.
        if (m_nSubscription == 0)
            m_nSubscription = WexSbExt(wnd, MakeStkCnsSubject(m_strAccount.c_str()), 3, 0);
        return true;
    }

    bool OnPublish(int id, pal::LPARAM record) override {
        // The test for 0 matters because an object without a subscription also holds 0 and would
        // otherwise match such a notice.
        if (id == 0 || id != m_nSubscription) return false;
        m_items.clear();
        std::uint8_t p[430] = {};
        if (WexGetPb(record, p, sizeof p) <= 0) return false;
        if (FieldTrim(p + 71, 10) != m_strAccount) return false;
        // The notice has its own order, not a rising one: amount 5 lies at 356, before amounts 3
        // and 4. The last field, at 380, ends at byte 387 of the 430 read.
        static constexpr int kAt[] = {332, 340, 348, 364, 372, 356, 380};
        for (int i = 0; i < 7; ++i)
            m_result.nAmount[i] = GetBE64(p + kAt[i]);
        return true;
    }

    void Reset() override {
        Unsubscribe(m_hWnd);
        m_nRqId = 0;
        m_result = {};
    }

private:
    std::string m_strAccount;
};

// ---- doStockPortfolio ----

class CStockPortfolio final : public CLiveAccountResult<StockHoldingResult> {
public:
    int Request(const char* text, pal::HWND wnd) override {
        const Params params(text);
        const std::string account = params.Get("acc"), code = params.Get("sCode");
        m_bNvdr = params.Get("NVDR") == "2";
        if (account.empty() || code.empty()) return 0;
        if (!OwnershipCheck(account, wnd, "PORT", "Port[%s >> %s] key(%s) user(%d, %s)")) return 0;
        m_hWnd = wnd;
        m_strAccount = account;
        m_strCode = code;
        std::uint8_t block[100] = {};
        AccountHeader(block, account, code);
        // The same mark that notices are matched on later: '2' for NVDR, a space for anything
        // else.
        block[80] = m_bNvdr ? '2' : ' ';
        USER_SESSION_RECORD session{};
        CopyField(session.szAccount, 9, account);
        const int id = WexRqNgi(wnd, "jxvds.portfolio.stock.inq", block, sizeof block, 0, 10,
                                reinterpret_cast<char*>(&session), 1, 0);
        m_nRqId = id >= 10 ? id : 0;
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!GetReply(wnd, mapId, 150, reply, message)) return false;
        const std::uint8_t* p = reply.bytes.data();
        m_result.strAccount = FieldTrim(p + 20, 10);
        m_result.nValue[0] = GetBE64(p + 62);
        m_result.nValue[1] = GetBE64(p + 70);
        m_result.nValue[2] = GetBE64(p + 78);
        m_result.nValue[3] = GetBE64(p + 103);
        m_result.cKind = static_cast<char>(p[127]);
        // The subject names just the account, not the stock, so OnPublish has to pick out the
        // notices for the stock asked about.
        if (m_nSubscription == 0)
            m_nSubscription = WexSbExt(wnd, MakeStkPortSubject(m_strAccount.c_str()), 3, 0);
        return true;
    }

    bool OnPublish(int id, pal::LPARAM record) override {
        if (id == 0 || id != m_nSubscription) return false;
        m_items.clear();
        std::uint8_t p[200] = {};
        if (WexGetPb(record, p, sizeof p) <= 0) return false;
        if (FieldTrim(p + 69, 10) != m_strAccount || FieldTrim(p + 80, 20) != m_strCode) return false;
        // Any mark other than "2" counts as not NVDR and must agree with the request. Notices with
        // something other than spaces at bytes 100 and 101 are passed over.
        if ((FieldTrim(p + 102, 2) == "2") != m_bNvdr || p[100] != ' ' || p[101] != ' ') return false;
        // A notice renews this one value; the other three and the kind stay as the last reply gave
        // them.
        m_result.nValue[0] = GetBE64(p + 112);
        return true;
    }

    void Reset() override {
        Unsubscribe(m_hWnd);
        m_nRqId = 0;
        m_strAccount.clear();
        m_strCode.clear();
        m_bNvdr = false;
        m_result = {};
    }

private:
    std::string m_strAccount, m_strCode;
    bool m_bNvdr = false;
};

// ---- doStockOrderEst ----

class CStockOrderEst final : public CCoreCommResult<OrderEstimateResult> {
public:
    int Request(const char* text, pal::HWND wnd) override {
        const Params params(text);
        std::uint8_t block[110] = {};
        // "acc" untrimmed; the parameter reader trims every value, so it is read as given.
        const std::string account = params.Get("acc");
        AccountHeader(block, account, params.Get("sCode"));
        // Anything but exactly "S" is sent as a buy, including a missing side.
        block[80] = params.Get("SIDE") == "S" ? 'S' : 'B';
        block[81] = params.Get("NVDR") == "2" ? '2' : ' ';
        // Missing or non-numeric text becomes 0 through atol. Volume takes bytes 82 to 85 and
        // price 86 to 89; the remaining 20 bytes stay zero.
        PutBE32(block + 82, static_cast<std::int32_t>(std::atol(params.Get("SEND_VOL").c_str())));
        PutBE32(block + 86, static_cast<std::int32_t>(std::atol(params.Get("SEND_PRICE").c_str())));
        USER_SESSION_RECORD session{};
        CopyField(session.szAccount, 9, account);
        const int id = WexRqNgi(wnd, "jxvds.order.est.inq", block, sizeof block, 0, 30,
                                reinterpret_cast<char*>(&session), 1, 0);
        m_nRqId = id >= 10 ? id : 0;
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!GetReply(wnd, mapId, 30, reply, message)) return false;
        // The estimate is complete with this one reply: a result character at byte 0, then the
        // amount in bytes 1 to 8. No subscription follows, so there is nothing to cancel
        // afterwards.
        m_result.cResult = static_cast<char>(reply.bytes[0]);
        m_result.nAmount = GetBE64(&reply.bytes[1]);
        return true;
    }
};

}  // namespace

// Each call makes a separate object with its own request id and subscription, so two screens
// asking about one account do not disturb each other.
ICoreComm* NewAccInfo() {
    return new CAccInfo;
}
ICoreComm* NewStockPortfolio() {
    return new CStockPortfolio;
}
ICoreComm* NewStockOrderEst() {
    return new CStockOrderEst;
}

}  // namespace zelCoreCom::detail
