// doContract: the orders of an account with their fills, kept live from fill notices.

#include <algorithm>

#include "orderlist.h"
#include "zelLang/zelLang.h"

namespace zelCoreCom::detail {

namespace {

// The market kinds that pass for a close type and inquiry kind (first characters, 0 if empty).
bool FillListGate(char close, const std::string& job, int m) {
    // A job that is empty or longer than one character becomes 0, which falls to the default case
    // and passes whatever the market kind.
    const char j = job.size() == 1 ? job[0] : 0;
    if (close != 0 && close != '1' && close != '2' && close != '4' && close != '5') return true;
    switch (j) {
        case '8':
            // For job '8' the close type picks the pair: with '2', market 3 passes and market 1
            // does not. Close '5' reaches the last line and takes kinds 1 to 4.
            if (close == 0 || close == '1') return In(m, {1, 2});
            if (close == '2') return In(m, {3, 4});
            if (close == '4') return In(m, {11, 12});
            return In(m, {1, 2, 3, 4});
        case '9':
            return close == '5' ? In(m, {1, 2, 3, 4, 5}) : In(m, {1, 2, 5});
        case '4':
            return m == 7;
        case '5':
            return m == 5;
        case 'G':
            return close == 0 || close == '1' ? m == 16 : true;
        default:
            return true;
    }
}

// Keeps the listed orders in m_result.rows: OnReply appends each page and then subscribes, and
// OnPublish changes the same rows. An order filled in parts may take several rows; its first row
// carries the order and unfilled quantities, so FirstOf must find that one and no row of the order
// may be put before it.
class CContract final : public COrderListBase {
public:
    int Request(const char* text, pal::HWND wnd) override {
        const Params params(text);
        if (!BeginBlock(params)) {
            ResetKeys();
            return RQ_E_FAIL;
        }
        CopyField(m_block + 97, 15, params.Get("start_num"));
        m_strCode = params.Get("sCode");
        CopyField(m_block + 85, 12, m_strCode);
        std::memcpy(m_block + 72, "11", 2);
        m_strClose = params.Get("orgOrderCloseType");
        // Close type 5 is not written into the block; OnReply picks those rows itself by byte 626
        // of the slot.
        if (!m_strClose.empty() && m_strClose != "5") m_block[128] = static_cast<std::uint8_t>(m_strClose[0]);
        m_strJob = params.Get("jobgb");
        if (m_strJob.empty()) m_strJob = "0";
        // Jobs 8 and 9 go out as '0' and are narrowed in OnReply by byte 63. m_strJob keeps the
        // job as asked, because OnReply and FillListGate test it later.
        m_block[82] = static_cast<std::uint8_t>(m_strJob == "8" || m_strJob == "9" ? '0'
                                                : m_strJob == "G"                  ? '8'
                                                                                   : m_strJob[0]);
        // The first row of a new inquiry must not pass for a further fill of the previous one's
        // last order. RequestNext leaves this number alone, so an order split over two pages is
        // still recognised.
        m_nLastOrderNo = 0;
        m_hWnd = wnd;
        return Send(wnd, false);
    }

    int RequestNext(pal::HWND wnd) override {
        if (!m_bBlockSent) return 0;
        PutBE64(m_block + 112, m_nNextNumber);
        return COrderListBase::RequestNext(wnd);
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!ReadPage(wnd, mapId, reply, message)) return false;
        const std::uint8_t* h = reply.bytes.data();
        m_result.strAccount = FieldTrim(h + 4, 9);
        m_result.strAccKind = FieldTrim(h + 13, 2);
        m_result.cNextFlag = static_cast<char>(h[87]);
        m_result.strNextKey = FieldTrim(h + 88, 15);
        m_result.strHeaderText = FieldTrim(h + 15, 50);
        const int n = SlotCount(reply);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* s = Slot(reply, i);
            if (SlotTrim(s, 0, 8).empty()) continue;
            const char b1 = SlotByte(s, 626), kind = SlotByte(s, 63);
            if (!m_strClose.empty() && m_strClose[0] == '5' && b1 != '1' && b1 != '2' && b1 != '3') continue;
            if (m_strJob == "8" && kind != '1' && kind != '3') continue;
            if (m_strJob == "9" && kind != '1' && kind != '3' && kind != '5') continue;
            CONTRACT_ROW row = FromSlot(s);
            // A row with the order number of the kept row before it is a further fill, so its
            // order-level numbers are zeroed and sums count them once: an order of 10 filled as 4
            // and 6 gives quantities 10 and 0. This needs the fills of an order to arrive next to
            // each other.
            if (row.nOrderNo == m_nLastOrderNo) row.nOrderQty = row.nOrderPrice = row.nUnfilledQty = 0;
            m_nLastOrderNo = row.nOrderNo;
            m_result.rows.push_back(std::move(row));
        }
        // The rows are stored before fills are subscribed to. If that fails, the reply counts as
        // failed with an empty message, though the rows stay in m_result.
        if (!SubscribeFills(wnd)) {
            message.clear();
            return false;
        }
        return true;
    }

    bool GetResult(void** result) override {
        *result = &m_result;
        return true;
    }

    bool OnPublish(int id, pal::LPARAM record) override {
        STOCK_CONTRACT_PB n;
        if (!ReadNotice(id, record, n)) return false;
        if (m_strAccount != n.szAccount || m_strAccKind != n.szAccKind) return false;
        if (!m_strCode.empty() && m_strCode != n.strCode) return false;
        if (!FillListGate(m_strClose.empty() ? 0 : m_strClose[0], m_strJob, n.nMarket)) return false;
        const bool correction = n.nCorrection == '1' || n.nCorrection == '2' || n.nCorrection == '3';
        if (n.nEvent == '1') {
            ApplyFill(n);
            return false;
        }
        // Event 2 needs a state other than '0' but no correction; events 3 and 4 need a correction
        // from '1' to '3'.
        if ((n.nEvent == '2' && n.nState2 != '0') || ((n.nEvent == '3' || n.nEvent == '4') && correction)) {
            ApplyNotice(n);
            return true;
        }
        return false;
    }

    void Reset() override {
        ResetBase();
        ResetKeys();
        m_items.clear();
        m_result = {};
    }

private:
    void ResetKeys() { m_nRqId = 0; }

    // Quantities come as big-endian integers and prices as big-endian doubles, which the cast to
    // int cuts towards zero: 1234.9 becomes 1234.
    CONTRACT_ROW FromSlot(const std::uint8_t* s) const {
        CONTRACT_ROW r;
        r.strAccKind = LeadingZerosOff(SlotText(s, 238, 2));
        r.nOrderNo = static_cast<int>(SlotNumber(s, 164, 15));
        r.nOrgOrderNo = static_cast<int>(SlotNumber(s, 520, 15));
        r.strCode = SlotText(s, 240, 12);
        r.strName = NameOf(r.strCode, s);
        const char side = SlotByte(s, 734);
        r.strSide = SideText(side, " ");
        r.strText188 = SlotText(s, 188, 50);
        r.nOrderQty = static_cast<int>(GetBE64(s + 405));
        r.nOrderPrice = static_cast<int>(GetBEDouble(s + 413));
        r.nFilledQty = static_cast<int>(GetBE64(s + 1210));
        r.nFilledPrice = static_cast<int>(GetBEDouble(s + 1218));
        r.strStatus = SlotTrim(s, 628, 50);
        r.strState =
            r.strStatus.find(EXLC("Reject")) != std::string::npos ? EXLC("Reject") : SlotText(s, 303, 50);
        r.strConfirm = SlotText(s, 682, 50);
        // For an all-blank text the search gives npos, which min turns into the text's length, so
        // the whole text goes.
        r.strConfirm.erase(0, std::min(r.strConfirm.size(), r.strConfirm.find_first_not_of(' ')));
        r.strOrderNoText = LeadingZerosOff(SlotText(s, 0, 8));
        r.strText422 = SlotText(s, 422, 50);
        r.strText1006 = SlotText(s, 1006, 50);
        r.strText954 = SlotText(s, 954, 50);
        r.strText179 = SlotText(s, 179, 9);
        r.nUnfilledQty = static_cast<int>(GetBE64(s + 472));
        r.cByte302 = SlotByte(s, 302);
        r.nSideCode = side;
        r.nN1 = static_cast<int>(SlotNumber(s, 574, 2));
        r.strTextE = LeadingZerosOff(SlotText(s, 945, 8));
        r.nCreditNo = static_cast<int>(SlotNumber(s, 836, 2));
        return r;
    }

    int FirstOf(int orderNo) const {
        for (std::size_t i = 0; i < m_result.rows.size(); ++i)
            if (m_result.rows[i].nOrderNo == orderNo) return static_cast<int>(i);
        return -1;
    }

    // Books one fill of quantity v1 at price v2. It goes to the first row when it covers the whole
    // order or no row has a price yet, else to the row with an equal price, else to a new row.
    // Fills of unlisted orders are ignored.
    void ApplyFill(const STOCK_CONTRACT_PB& n) {
        auto& rows = m_result.rows;
        const int f = FirstOf(n.nOrderNo);
        if (f < 0) return;
        const int v1 = n.nValue1, v2 = n.nValue2;
        const bool mark14 = n.nNumber2 == 14;
        const std::string s = std::to_string(n.nOrderNo);
        const auto changeFirst = [&](bool filledIsValue) {
            CONTRACT_ROW& r = rows[static_cast<std::size_t>(f)];
            // With number 14 and a price, v1 replaces the filled quantity or is ignored, and the
            // unfilled quantity stays. Otherwise v1 moves from unfilled to filled.
            if (mark14 && v2 != 0) {
                if (filledIsValue) r.nFilledQty = v1;
                r.nFilledPrice = v2;
            } else {
                r.nUnfilledQty -= v1;
                r.nFilledQty += v1;
                r.nFilledPrice = mark14 ? 0 : v2;
            }
            Tell(1, s);
        };
        if (v1 == rows[static_cast<std::size_t>(f)].nOrderQty) {
            changeFirst(false);
            return;
        }
        int samePrice = -1;
        bool anyPrice = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].nOrderNo != n.nOrderNo) continue;
            if (samePrice < 0 && rows[i].nFilledPrice == v2) samePrice = static_cast<int>(i);
            anyPrice = anyPrice || rows[i].nFilledPrice != 0;
        }
        if (samePrice >= 0) {
            if (!(mark14 && v2 != 0)) {
                // The unfilled quantity sits in the first row even if another row takes the fill.
                // With order 7 at index 0, unfilled 6 and filled 4 at 100, a fill of 3 at 100
                // sends "7U0" and then "7@100@7@3".
                rows[static_cast<std::size_t>(f)].nUnfilledQty -= v1;
                Tell(1, s + "U" + std::to_string(f));
            }
            CONTRACT_ROW& p = rows[static_cast<std::size_t>(samePrice)];
            p.nFilledQty += v1;
            p.nFilledPrice = v2;
            Tell(1, s + "@" + std::to_string(v2) + "@" + std::to_string(p.nFilledQty) + "@" +
                        std::to_string(p.nUnfilledQty));
            return;
        }
        if (!anyPrice) {
            changeFirst(true);
            return;
        }
        if (!mark14) {
            rows[static_cast<std::size_t>(f)].nUnfilledQty -= v1;
            Tell(1, s + "U" + std::to_string(f));
        }
        // A new price gets its own row right after the first, so FirstOf still finds the row with
        // the order's quantities. For order 7 at index 0 the new row has index 1 and "7|1" is
        // sent.
        CONTRACT_ROW r;
        r.nOrderNo = n.nOrderNo;
        r.nOrgOrderNo = n.nOrgOrderNo;
        r.strCode = n.strCode;
        r.strName = NameOf(n.strCode, nullptr);
        r.strSide = SideText(n.nSide, "");
        r.nN1 = n.nNumber2;
        r.nFilledQty = v1;
        r.nFilledPrice = v2;
        rows.insert(rows.begin() + f + 1, std::move(r));
        Tell(1, s + "|" + std::to_string(f + 1));
    }

    // Here nValue1 and nValue2 are the order's quantity and price, whereas ApplyFill takes them as
    // those of the fill.
    CONTRACT_ROW FromNotice(const STOCK_CONTRACT_PB& n) const {
        CONTRACT_ROW r;
        r.nOrderNo = n.nOrderNo;
        r.nOrgOrderNo = n.nOrgOrderNo;
        r.strCode = n.strCode;
        r.strName = NameOf(n.strCode, nullptr);
        r.strSide = SideText(n.nSide, "");
        r.nOrderQty = n.nValue1;
        r.nOrderPrice = n.nValue2;
        r.nN1 = n.nNumber2;
        std::string e = n.szTextD;
        // For an all-blank text npos + 1 wraps to 0, so the erase empties it.
        e.erase(e.find_last_not_of(' ') + 1);
        r.strTextE = LeadingZerosOff(e);
        r.nCreditNo = n.nNumber1;
        return r;
    }

    void Reduce(int orderNo, int v1, const char* state) {
        const int i = FirstOf(orderNo);
        if (i < 0) return;
        CONTRACT_ROW& r = m_result.rows[static_cast<std::size_t>(i)];
        r.nUnfilledQty -= v1;
        if (state != nullptr) r.strState = EXLC(state);
        Tell(1, std::to_string(orderNo));
    }

    void Append(CONTRACT_ROW r) {
        m_result.rows.push_back(std::move(r));
        Tell(1, "");
    }

    void ApplyNotice(const STOCK_CONTRACT_PB& n) {
        const int e = n.nEvent, c = n.nCorrection;
        const int org = FirstOf(n.nOrgOrderNo);
        // Append may move the rows and leave this pointer stale, so each branch reads it before
        // that call.
        const CONTRACT_ROW* orgRow = org >= 0 ? &m_result.rows[static_cast<std::size_t>(org)] : nullptr;
        CONTRACT_ROW r = FromNotice(n);
        if (e == '4' && c == '1') {
            r.strState = EXLC("Orginal order no.");
            r.strConfirm = EXLC("OK");
            r.nUnfilledQty = r.nOrderQty;
            if (In(n.nNumber2, {1, 3, 5, 12, 13})) r.nOrderPrice = 0;
            Append(std::move(r));
        } else if (e == '2' && c == '3') {
            // Without an original number the notice is about the order itself, which also gets the
            // state text; otherwise the original loses the quantity and keeps its state.
            if (n.nOrgOrderNo == 0)
                Reduce(n.nOrderNo, n.nValue1, "Confirm Cancel");
            else
                Reduce(n.nOrgOrderNo, n.nValue1, nullptr);
        } else if (e == '4' && c == '3') {
            r.strState = EXLC("Cancel unmatched");
            r.strConfirm = EXLC("Confirm Cancel");
            r.nUnfilledQty = 0;
            r.nOrderPrice = orgRow != nullptr ? orgRow->nOrderPrice : 0;
            // Reduce runs before Append: the number may be this order's own, and the search must
            // not hit the row about to be added.
            Reduce(n.nState2 != '0' && n.nOrgOrderNo == 0 ? n.nOrderNo : n.nOrgOrderNo, n.nValue1, nullptr);
            Append(std::move(r));
        } else if (e == '4' && c == '2') {
            // An unlisted original counts as -1, so the change reads as partial. With an original
            // of 10, a change to 4 is partial: the original's unfilled quantity drops by 4 and the
            // new row starts with 4 unfilled.
            const int orgQty = orgRow != nullptr ? orgRow->nOrderQty : -1;
            r.strState = EXLC(n.nValue1 != orgQty ? "Change partly" : "Change unmatched");
            r.strConfirm = EXLC("Confirm Change");
            r.nUnfilledQty = n.nValue1;
            Reduce(n.nOrgOrderNo, n.nValue1, nullptr);
            Append(std::move(r));
        } else if (e == '3') {
            // A rejection appends nothing; it marks the order's listed row and gives it the
            // original's price, or 0 when the original is not listed.
            const int i = FirstOf(n.nOrderNo);
            if (i < 0) return;
            CONTRACT_ROW& row = m_result.rows[static_cast<std::size_t>(i)];
            row.nOrderPrice = orgRow != nullptr ? orgRow->nOrderPrice : 0;
            row.nFilledQty = 0;
            row.strState = EXLC("Reject");
            row.strConfirm.clear();
            Tell(1, std::to_string(n.nOrderNo));
        } else if (e == '2') {
            Append(std::move(r));
        }
    }

    CONTRACT_RESULT m_result;
    int m_nLastOrderNo = 0;
};

}  // namespace

ICoreComm* NewContract() {
    return new CContract;
}

}  // namespace zelCoreCom::detail
