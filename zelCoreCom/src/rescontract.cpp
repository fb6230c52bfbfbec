// doResContract: the reserved orders of an account, twenty rows a page.

#include <cstdlib>

#include "internal.h"
#include "layouts.h"
#include "zeldata/ticodemgr.h"

namespace zelCoreCom::detail {

namespace {

// Requests an account's reserved orders and gathers the decoded rows in m_result. Request checks
// the parameters, builds the input block and sends it. OnReply appends the rows, keeps the two
// continuation keys from the reply header and notes whether more follows. RequestNext sends the
// same block again with those keys written in, so block, session record and keys live in the
// object between calls. It sends nothing until a Request has passed its checks. Rows pile up page
// after page until Reset clears them.
constexpr char kResContractService[] = "ord.stk.bkgord.selaccprst";

int Number(const std::uint8_t* field, std::size_t width) {
    return static_cast<int>(std::atol(FieldTrim(field, width).c_str()));
}

class doResContract final : public CCoreCommResult<ReservedOrderResult> {
public:
    int Request(const char* params, pal::HWND wnd) override {
        const Params p(params);
        // The fill is the character '0', not zero bytes, so positions that nothing below writes go
        // out as digit zeros.
        std::memset(m_block, '0', sizeof m_block);
        // Until this request is sent there is nothing to go on from: a refusal below must not
        // leave the next page to be asked for with the block it began to fill.
        m_bHasBlock = false;
        m_session = {};
        CopyField(m_session.szScreen, 5, p.Get("SCREEN_ID"));
        const std::string account = p.Get("acc");
        if (account.size() != 9) return RQ_E_FAIL;
        CopyField(m_block + 1, 9, account);
        CopyField(m_block + 10, 2, p.Get("accFlag"));
        // With E2E set the password length is not checked here; otherwise fewer than four
        // characters refuse the request before anything is sent.
        if (!p.E2E() && p.Get("accPwd").size() < 4) return RQ_E_FAIL;
        m_block[0] = '1';
        PutBE32(m_block + 82, 20);
        m_bHasBlock = true;
        m_nRqId = SendNgi(wnd, kResContractService, m_block, sizeof m_block, RQ_USERFLAG, 30, m_session);
        m_wnd = wnd;
        return m_nRqId;
    }

    int RequestNext(pal::HWND wnd) override {
        if (!m_bHasBlock) return 0;
        // The keys take bytes 64 to 71 and 72 to 81, ending just before the row count at 82, which
        // keeps the 20 set by Request.
        CopyField(m_block + 64, 8, m_key1);
        std::memset(m_block + 72, ' ', 10);
        CopyField(m_block + 72, 10, m_key2);
        m_nRqId = SendNgi(wnd, kResContractService, m_block, sizeof m_block, RQ_USERFLAG_NEXT, 30, m_session);
        m_wnd = wnd;
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        // A failed reply returns before any member changes, so the rows and keys of earlier pages
        // stay.
        if (!GetReply(wnd, mapId, RESCONTRACT_REPLY_LEN, reply, message)) return false;
        m_bReceived = true;
        const std::uint8_t* h = reply.bytes.data();
        m_key1 = FieldTrim(h, 8);
        m_key2 = FieldTrim(h + 8, 10);
        // The count follows the two keys: 8 + 10 bytes put it at offset 18.
        const int rows = RowsIn(reply, GetBE32(h + 18), RESCONTRACT_HEADER_LEN, RESCONTRACT_ROW_LEN);
        zeldata::IZelTiCodeMgr* codes = zeldata::zelGetITiCodeMgr();
        for (int i = 0; i < rows; ++i) {
            const std::uint8_t* r = h + RESCONTRACT_HEADER_LEN + i * RESCONTRACT_ROW_LEN;
            // A row whose first number is blank is skipped, so a page may add fewer rows than it
            // counts.
            if (FieldTrim(r + 8, 10).empty()) continue;
            ReservedOrderRow row;
            row.nNumber1 = Number(r + 8, 10);
            row.nNumber2 = Number(r + 18, 15);
            row.strText50 = FieldTrim(r + 585, 50);
            row.strCode = FieldTrim(r + 144, 12);
            const char* name = codes != nullptr ? codes->GetName(row.strCode.c_str()) : nullptr;
            row.strName = name != nullptr ? name : "";
            row.strText8 = FieldTrim(r + 360, 8);
            row.nValue1 = static_cast<int>(GetBE64(r + 420));
            row.nValue2 = static_cast<int>(GetBE64(r + 428));
            // Read as signed: a byte of 0xFF gives -1, not 255.
            row.nMark = static_cast<signed char>(r[206]);
            row.nNumber3 = Number(r + 368, 2);
            row.nNumber4 = Number(r + 308, 2);
            m_result.rows.push_back(std::move(row));
        }
        m_bNext = reply.Continues();
        return true;
    }

    bool HasNext() override { return m_bNext; }

    void Reset() override {
        m_wnd = 0;
        m_nRqId = 0;
        m_bReceived = false;
        m_bNext = false;
        m_bHasBlock = false;
        std::memset(m_block, 0, sizeof m_block);
        m_session = {};
        m_result.rows.clear();
    }

private:
    pal::HWND m_wnd = 0;
    bool m_bReceived = false;
    bool m_bNext = false;
    bool m_bHasBlock = false;
    std::uint8_t m_block[sizeof(RESCONTRACT_INPUT)] = {};
    USER_SESSION_RECORD m_session{};
    std::string m_key1, m_key2;
};

}  // namespace

ICoreComm* NewResContract() {
    return new doResContract;
}

}  // namespace zelCoreCom::detail
