// doBuyEnable, doSellEnable, doOrigin and doResOrigin: what an order screen asks before it
// sends an order.

#include <array>
#include <cstddef>
#include <cstdlib>

#include "internal.h"
#include "layouts.h"
#include "wexmain32/wexmain32.h"
#include "zelutil/coreutil.h"

namespace zelCoreCom::detail {

namespace {

// ---- doBuyEnable ----

class doBuyEnable final : public CCoreCommResult<BUYENABLE_REPLY> {
public:
    // Asks how much can be bought, for one code at a price or for the account alone. Without
    // E2E_AUTO an empty password ends the call with 0 before anything is sent, and m_nRqId keeps
    // its earlier value.
    int Request(const char* params, pal::HWND wnd) override {
        const Params p(params);
        char block[sizeof(BUYENABLE_INPUT)] = {};
        USER_SESSION_RECORD session{};
        const std::string account = p.Get("acc");
        CopyField(session.szScreen, 5, p.Get("SCREEN_ID"));
        CopyField(session.szAccount, 9, account);
        CopyField(block, 9, account);
        CopyField(block + 9, 2, p.Get("accFlag"));
        if (!p.E2E() && p.Get("accPwd").empty()) return 0;
        const std::string code = p.Get("sCode");
        double price = 0.0;
        if (!code.empty()) {
            CopyField(block + 63, 12, code);
            CopyField(block + 75, 2, p.Get("tradeType"));
            // The price counts only together with a code and stays 0.0 without one. atol stops at
            // the first character that is not a digit, so "1200.5" gives 1200.
            price = static_cast<double>(std::atol(p.Get("ordPrice").c_str()));
        }
        PutBEDouble(block + 77, price);
        block[85] = p.Get("jobgb") == "9" ? 'Y' : 'N';
        block[86] = code.empty() ? '1' : '2';
        m_nRqId =
            SendNgi(wnd, "ord.stk.dpmyinqr.selpsblqtyamt", block, sizeof block, RQ_USERFLAG, 30, session);
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        // The record holds 51 numbers in a row from nValues on, so their offsets are computed: the
        // last lies 400 bytes after the first. ReadResult needs them to turn each to host order.
        std::array<std::size_t, 51> wide{};
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = offsetof(BUYENABLE_REPLY, nValues) + 8 * i;
        return ReadResult(wnd, mapId, message, wide);
    }
};

// ---- doSellEnable ----

constexpr char kSellService[] = "ord.stk.dpmyinqr.selsllpsblqty";
// The int64 fields of a row.
constexpr int kSellRowValues[] = {113, 122, 130, 138, 146, 154, 162, 170, 178, 186};
// Continuation keys: (reply header offset, input block offset, width).
struct KeyCopy {
    int from, to, width;
};
// The two layouts order the keys differently: the 8 bytes at 30 of the header go last, to 104,
// while those at 38 go to 94. The offsets must follow both structs in layouts.h.
constexpr KeyCopy kSellKeys[] = {{15, 79, 12}, {27, 91, 1},  {28, 92, 2},
                                 {38, 94, 8},  {46, 102, 2}, {30, 104, 8}};

// Pages through the sellable holdings. Request builds and keeps the block, OnReply appends the
// rows and saves the header, and RequestNext copies the header's keys into the kept block and
// sends it again, so a reply has to be read between two sends. GetResult hands out the growing
// list itself, which the next Request or Reset empties.
class doSellEnable final : public CCoreCommBase {
public:
    int Request(const char* params, pal::HWND wnd) override {
        m_rows.clear();
        const Params p(params);
        std::memset(m_block, 0, sizeof m_block);
        m_session = {};
        // Stays false until the block is complete, so that after a request given up for its
        // password RequestNext has nothing to send.
        m_bKept = false;
        const std::string account = p.Get("acc");
        CopyField(m_session.szScreen, 5, p.Get("SCREEN_ID"));
        CopyField(m_session.szAccount, 9, account);
        CopyField(m_block + 4, 9, account);
        CopyField(m_block + 13, 2, p.Get("accFlag"));
        if (!p.E2E() && p.Get("accPwd").empty()) return 0;
        CopyField(m_block + 67, 12, p.Get("sCode"));
        const std::string job = p.Get("jobgb");
        // The job byte is sent as given. Job 1 also sets the byte before it, and only job 2 adds
        // the loan date and credit kind.
        if (!job.empty()) m_block[113] = job[0];
        if (job == "1") m_block[112] = '1';
        if (job == "2") {
            CopyField(m_block + 114, 8, p.Get("daechulil"));
            CopyField(m_block + 122, 2, p.Get("sinyong"));
        }
        // Asks for 20 rows a page, which is also the most that RowsIn accepts by default; a larger
        // page would be cut there.
        PutBE32(m_block, 20);
        m_bKept = true;
        m_nRqId = SendNgi(wnd, kSellService, m_block, sizeof m_block, RQ_USERFLAG, 30, m_session);
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!GetReply(wnd, mapId, SELLENABLE_REPLY_LEN, reply, message)) return false;
        // The header is kept as it came, in wire order, because RequestNext returns its keys to
        // the host byte for byte.
        std::memcpy(m_header, reply.bytes.data(), sizeof m_header);
        const int rows = RowsIn(reply, GetBE32(m_header), SELLENABLE_HEADER_LEN, sizeof(SELLENABLE_ROW));
        for (int i = 0; i < rows; ++i) {
            SELLENABLE_ROW row;
            std::memcpy(row.data, reply.bytes.data() + SELLENABLE_HEADER_LEN + i * sizeof(SELLENABLE_ROW),
                        sizeof row.data);
            for (int at : kSellRowValues)
                nhioconv_i8(row.data + at);
            m_rows.push_back(row);
        }
        m_bNext = reply.Continues();
        return true;
    }

    int RequestNext(pal::HWND wnd) override {
        if (!m_bKept) return 0;
        for (const KeyCopy& k : kSellKeys)
            std::memcpy(m_block + k.to, m_header + k.from, static_cast<std::size_t>(k.width));
        m_nRqId = SendNgi(wnd, kSellService, m_block, sizeof m_block, RQ_USERFLAG_NEXT, 30, m_session);
        return m_nRqId;
    }

    bool HasNext() override { return m_bNext; }

    bool GetResult(void** result) override {
        *result = &m_rows;
        return true;
    }

    void Reset() override {
        m_nRqId = 0;
        m_rows.clear();
        m_bNext = false;
        m_bKept = false;  // nothing left to continue
    }

private:
    std::vector<SELLENABLE_ROW> m_rows;
    char m_block[sizeof(SELLENABLE_INPUT)] = {};
    USER_SESSION_RECORD m_session{};
    char m_header[sizeof(SELLENABLE_HEADER)] = {};
    bool m_bKept = false;
    bool m_bNext = false;
};

// ---- doOrigin ----

class doOrigin final : public CCoreCommResult<ORIGIN_REPLY> {
public:
    // Finds original orders in two ways. With orgRecentflag "1" it filters by code, market or
    // close type; with another flag it names one order by department and number. Both flags must
    // be exactly one character long.
    int Request(const char* params, pal::HWND wnd) override {
        const Params p(params);
        const std::string account = p.Get("acc");
        if (account.size() < 3) return RQ_E_FAIL;
        const std::string recent = p.Get("orgRecentflag");
        const std::string codeRecent = p.Get("orgCodeRecentFlag");
        if (recent.size() != 1 || codeRecent.size() != 1) return RQ_E_FAIL;
        char block[sizeof(ORIGIN_INPUT)] = {};
        const std::string orderType = p.Get("orgOrderType");
        const std::string closeType = p.Get("orgOrderCloseType");
        if (recent != "1") {
            CopyField(block, 5, p.Get("RstDptCode"));
            CopyField(block + 6, 15, p.Get("oriJumunNumber"));
        }
        if (!orderType.empty()) block[5] = orderType[0];
        CopyField(block + 21, 9, account);
        CopyField(block + 30, 2, p.Get("accFlag"));
        if (recent == "1") {
            if (codeRecent == "1") {
                CopyField(block + 32, 12, p.Get("sCode"));
            } else if (p.Get("ELW_QUERY") == "1") {
                // The market is a filter only when no code filter is asked for; if both queries
                // are set, ELW wins.
                CopyField(block + 44, 2, "14");
            } else if (p.Get("KONEX_QUERY") == "1") {
                CopyField(block + 44, 2, "15");
            }
            if (!closeType.empty()) block[46] = closeType[0];
        }
        const int id =
            WexRq(wnd, "ord.stk.ordcns.selorgnordr", block, sizeof block, RQ_USERFLAG_PLAIN, 30, 1, 0, 0);
        // WexRq is called directly here, so ids below 10 are turned into 0 as SendNgi does for the
        // other requests.
        m_nRqId = id >= 10 ? id : 0;
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        return ReadResult(wnd, mapId, message, std::array<std::size_t, 3>{556, 564, 572});
    }
};

// ---- doResOrigin ----

class doResOrigin final : public CCoreCommResult<RESORIGIN_REPLY> {
public:
    int Request(const char* params, pal::HWND wnd) override {
        const Params p(params);
        const std::string account = p.Get("acc");
        if (account.size() < 3) return RQ_E_FAIL;
        char block[sizeof(RESORIGIN_INPUT)];
        // Fields that are not filled below go out as blanks. The binary numbers must therefore be
        // set to 0 one by one, since eight blanks would read as a huge integer.
        std::memset(block, ' ', sizeof block);
        CopyField(block + 9, 10, p.Get("oriJumunNumber"));
        CopyField(block + 19, 9, account);
        CopyField(block + 28, 2, p.Get("accFlag"));
        PutBE64(block + 108, 0);
        PutBE64(block + 116, 0);
        block[124] = '0';
        PutBE64(block + 141, 0);
        // The password must have at least four characters unless E2E_AUTO is "1"; this failure
        // gives RQ_E_FAIL, not 0 as in the two enable requests.
        if (!p.E2E() && p.Get("accPwd").size() < 4) return RQ_E_FAIL;
        USER_SESSION_RECORD session{};
        CopyField(session.szScreen, 5, p.Get("SCREEN_ID"));
        m_nRqId = SendNgi(wnd, "ord.stk.bkgord.selorgn", block, sizeof block, RQ_USERFLAG, 30, session);
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        return ReadResult(wnd, mapId, message, std::array<std::size_t, 3>{407, 415, 490});
    }
};

}  // namespace

// The caller owns the new object and ends it with Release, which deletes it; the same holds for
// the three functions below.
ICoreComm* NewBuyEnable() {
    return new doBuyEnable;
}
ICoreComm* NewSellEnable() {
    return new doSellEnable;
}
ICoreComm* NewOrigin() {
    return new doOrigin;
}
ICoreComm* NewResOrigin() {
    return new doResOrigin;
}

}  // namespace zelCoreCom::detail
