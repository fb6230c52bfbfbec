// doOnlyContract: the fills of an account, as a list or as a summary, paged twenty rows at a time.

#include "internal.h"
#include "layouts.h"
#include "zeldata/ticodemgr.h"
#include "zelutil/coreutil.h"

namespace zelCoreCom::detail {

namespace {

// Asks the host for an account's fills in one of two forms and turns each reply into display
// texts. Request checks the parameters, records the form in m_bSummary and fills that form's input
// block. OnReply reads header and rows in the same form and keeps the continuation keys, which
// RequestNext writes over the same block before sending it again. The form therefore has to stay
// unchanged from a request until its reply is read. Rows of further pages are added to those
// already held, until Reset clears them.
constexpr char kListService[] = "ord.stk.ordcns.selacccns";
constexpr char kSumService[] = "ord.stk.ordcns.selacccnssum";
// The 8-byte numbers of a row slot.
constexpr int kRowNumbers[] = {174, 182, 190, 198, 206, 222, 230, 289, 297, 305, 365};

// Copies the 8 bytes into a double, since an offset such as 190 gives no alignment for a direct
// read. They must be in host order by then, so nhioconv_i8 has to run on that offset first.
std::string ValueText(const std::uint8_t* row, int at) {
    double v;
    std::memcpy(&v, row + at, 8);
    return FormattedDouble(v, 0, 0);
}

// Gives an empty text when there is no code manager or it returns null, as a std::string must not
// be built from a null pointer.
std::string CodeName(const std::string& code) {
    zeldata::IZelTiCodeMgr* codes = zeldata::zelGetITiCodeMgr();
    const char* name = codes != nullptr ? codes->GetName(code.c_str()) : nullptr;
    return name != nullptr ? name : "";
}

class doOnlyContract final : public CCoreCommResult<ONLYCONTRACT_RESULT> {
public:
    int Request(const char* params, pal::HWND wnd) override {
        // The checks come first, so that a refused request changes nothing, its form included: a
        // reply still pending for the last request is then read in the form it was asked in.
        const Params p(params);
        // With E2E() true the password's length is not looked at; otherwise fewer than four
        // characters refuse the request. The password itself is not copied into the block.
        const bool check = !p.E2E();
        const bool summary = p.Get("Query_Gb") == "2";
        const std::string account = p.Get("acc");
        if (account.size() != 9) return RQ_E_FAIL;
        if (check && p.Get("accPwd").size() < 4) return RQ_E_FAIL;

        // Has to be set before Block() and Send, which both choose by it. Both blocks are then
        // emptied, so that no continuation key of an earlier inquiry goes out with this one.
        m_bSummary = summary;
        std::memset(m_list, 0, sizeof m_list);
        std::memset(m_sum, 0, sizeof m_sum);
        m_session = {};
        CopyField(m_session.szScreen, 5, p.Get("SCREEN_ID"));
        std::uint8_t* block = Block();
        CopyField(block + 12, 9, account);
        const std::string kind = p.Get("accFlag");
        CopyField(block + 21, 2, kind);
        // OnReply takes no account or kind from a summary reply, so RequestNext needs them kept
        // here; the list form gets both from its reply header. The kind is cut to the two bytes of
        // its field.
        if (summary) {
            m_keys[0] = account;
            m_keys[1] = kind.substr(0, 2);
        }
        const std::string day = p.Get("day_gb");
        block[4] = static_cast<std::uint8_t>(day.empty() ? '1' : day[0]);
        const std::string code = p.Get("sCode");
        if (!code.empty()) CopyField(block + 75, 12, code);
        PutBE32(block, 20);
        // The list form's 8-byte key at 118 is zero on a first request: in wire order as it is.
        m_bHasBlock = true;
        m_nRqId = Send(wnd, RQ_USERFLAG);
        m_account = account;
        m_accountKind = kind;
        m_wnd = wnd;
        return m_nRqId;
    }

    int RequestNext(pal::HWND wnd) override {
        // Nothing to continue before a first request or after Reset: the emptied block would go
        // out without its row count.
        if (!m_bHasBlock) return 0;
        // The block still holds the row count and sCode of the first request, so only the
        // continuation fields are rewritten. Offsets from 105 on are written in the list form
        // alone.
        std::uint8_t* b = Block();
        CopyField(b + 4, 8, m_keys[2]);
        CopyField(b + 12, 9, m_keys[0]);
        CopyField(b + 21, 2, m_keys[1]);
        CopyField(b + 89, 12, m_keys[3]);
        CopyField(b + 101, 4, m_keys[4]);
        b[87] = m_c[0];
        b[88] = m_c[1];
        if (!m_bSummary) {
            CopyField(b + 106, 2, m_keys[5]);
            CopyField(b + 108, 2, m_keys[6]);
            CopyField(b + 110, 8, m_keys[7]);
            // OnReply turned this key to host order before keeping it, so it has to go back to
            // wire order here.
            PutBE64(b + 118, m_k8);
            b[105] = m_c[2];
            b[126] = m_c[3];
            b[127] = m_c[4];
        }
        m_nRqId = Send(wnd, RQ_USERFLAG_NEXT);
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        const int headerLen = m_bSummary ? ONLYCONTRACT_SUM_HEADER_LEN : ONLYCONTRACT_LIST_HEADER_LEN;
        const int rowLen = m_bSummary ? ONLYCONTRACT_SUM_ROW_LEN : ONLYCONTRACT_LIST_ROW_LEN;
        Reply reply;
        // A failed reply returns before any key, header text or row is touched, so what earlier
        // pages left stays.
        if (!GetReply(wnd, mapId, m_bSummary ? ONLYCONTRACT_SUM_REPLY_LEN : ONLYCONTRACT_LIST_REPLY_LEN,
                      reply, message))
            return false;
        m_bReplied = true;
        std::uint8_t* h = reply.bytes.data();
        const std::int32_t count = GetBE32(h);
        for (int at : {70, 78, 86})
            nhioconv_i8(h + at);
        if (m_bSummary) {
            m_keys[2] = FieldText(h + 54, 8);
            m_c[0] = h[94];
            m_c[1] = h[95];
            m_keys[3] = FieldText(h + 96, 12);
            m_keys[4] = FieldText(h + 108, 4);
        } else {
            nhioconv_i8(h + 144);
            m_keys[0] = FieldText(h + 94, 9);
            m_keys[1] = FieldText(h + 103, 2);
            m_keys[2] = FieldText(h + 105, 8);
            m_c[0] = h[113];
            m_c[1] = h[114];
            m_keys[3] = FieldText(h + 115, 12);
            m_keys[4] = FieldText(h + 127, 4);
            m_c[2] = h[131];
            m_keys[5] = FieldText(h + 132, 2);
            m_keys[6] = FieldText(h + 134, 2);
            m_keys[7] = FieldText(h + 136, 8);
            std::memcpy(&m_k8, h + 144, 8);
            m_c[3] = h[152];
            m_c[4] = h[153];
            m_result.strHeader[1] = FieldTrim(h + 103, 2);
            m_result.strHeader[4] = FieldTrim(h + 62, 8);
            m_result.strHeader[5] = FieldTrim(h + 54, 8);
        }
        m_result.strHeader[6] = ValueText(h, 70);
        m_result.strHeader[7] = ValueText(h, 78);
        m_result.strHeader[8] = ValueText(h, 86);

        const int rows = RowsIn(reply, count, headerLen, rowLen);
        for (int i = 0; i < rows; ++i) {
            std::uint8_t* r = h + headerLen + i * rowLen;
            // Swaps in place, so it must run before the row's numbers are read and just once per
            // row: a second swap would undo the first.
            for (int at : kRowNumbers)
                nhioconv_i8(r + at);
            ONLYCONTRACT_ROW row;
            row.strCode = FieldTrim(r, 12);
            row.strName = CodeName(row.strCode);
            row.strTextA = FieldTrim(r + 73, 50);
            // The number at 174 is an integer, unlike the doubles that ValueText reads, so it is
            // copied as 64 bits and then narrowed to the row's 32-bit field.
            std::int64_t number;
            std::memcpy(&number, r + 174, 8);
            row.nNumber = static_cast<std::int32_t>(number);
            row.strValue190 = ValueText(r, 190);
            row.strValue206 = ValueText(r, 206);
            row.strValue297 = ValueText(r, 297);
            row.strTextD = FieldTrim(r + 315, 50);
            row.strTextB = FieldTrim(r + 124, 50);
            row.strValue182 = ValueText(r, 182);
            row.strValue198 = ValueText(r, 198);
            row.strTextE = FieldTrim(r + 214, 8);
            row.strTextC = FieldTrim(r + 239, 50);
            row.strValue305 = ValueText(r, 305);
            row.strValue365 = ValueText(r, 365);
            m_result.rows.push_back(std::move(row));
        }
        m_bNext = reply.Continues();
        return true;
    }

    bool HasNext() override { return m_bNext; }

    // Header texts and continuation keys stay until the next reply overwrites them.
    void Reset() override {
        m_wnd = 0;
        m_nRqId = 0;
        m_bReplied = false;
        m_bNext = false;
        m_bSummary = false;
        m_bHasBlock = false;
        std::memset(m_list, 0, sizeof m_list);
        std::memset(m_sum, 0, sizeof m_sum);
        m_session = {};
        m_result.rows.clear();
        m_account.clear();
        m_accountKind.clear();
    }

private:
    std::uint8_t* Block() { return m_bSummary ? m_sum : m_list; }

    int Send(pal::HWND wnd, int userFlag) {
        return SendNgi(wnd, m_bSummary ? kSumService : kListService, Block(),
                       m_bSummary ? ONLYCONTRACT_SUM_INPUT_LEN : ONLYCONTRACT_LIST_INPUT_LEN, userFlag, 30,
                       m_session);
    }

    pal::HWND m_wnd = 0;
    bool m_bReplied = false;
    bool m_bNext = false;
    bool m_bSummary = false;
    bool m_bHasBlock = false;
    std::uint8_t m_list[sizeof(ONLYCONTRACT_LIST_INPUT)] = {};
    std::uint8_t m_sum[sizeof(ONLYCONTRACT_SUM_INPUT)] = {};
    USER_SESSION_RECORD m_session{};
    // In the list form all eight come from the last reply. In the summary form 0 and 1 come from
    // the request, 2 to 4 from the reply, and 5 to 7 are not sent.
    std::string m_keys[8];  // K0 to K7
    std::uint8_t m_c[5] = {};
    std::int64_t m_k8 = 0;  // host order
    std::string m_account, m_accountKind;
};

}  // namespace

ICoreComm* NewOnlyContract() {
    return new doOnlyContract;
}

}  // namespace zelCoreCom::detail
