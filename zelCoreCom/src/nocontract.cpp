// The unfilled-order lists: doNewNoContract (display order, positions, sorting), doNoContract
// (a plain sequence, order numbers) and doBondNoContract (small-sum bond orders with side
// totals), each kept live from the account's fill notices.

#include <algorithm>
#include <cstdio>

#include "orderlist.h"
#include "pal/text.h"
#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

namespace zelCoreCom {

// ---- CUnfilledOrderStore ----

const NEWNOCONTRACT_ROW* CUnfilledOrderStore::At(int position) const {
    // A position outside the list gives null. The pointer is good until the next insert, removal
    // or sort, which move the rows underneath it.
    return position >= 0 && position < Count() ? &m_display[static_cast<std::size_t>(position)].row : nullptr;
}

NEWNOCONTRACT_ROW* CUnfilledOrderStore::At(int position) {
    return position >= 0 && position < Count() ? &m_display[static_cast<std::size_t>(position)].row : nullptr;
}

// Works in two steps: the order number gives the storage number, and a walk over the display list
// gives its current position. Storage numbers do not change when the list is sorted, so the lookup
// survives a sort; the position does not.
int CUnfilledOrderStore::Find(std::int32_t orderNo) const {
    const auto it = m_lookup.find(orderNo);
    if (it == m_lookup.end()) return -1;
    for (std::size_t i = 0; i < m_display.size(); ++i)
        if (m_display[i].storage == it->second) return static_cast<int>(i);
    return -1;
}

// The storage counters run on, so rows added later still get numbers of their own.
void CUnfilledOrderStore::Clear() {
    m_display.clear();
    m_lookup.clear();
}

void CUnfilledOrderStore::AppendFromReply(const NEWNOCONTRACT_ROW& row) {
    // Reply rows take falling storage numbers and rows put on top take rising ones. The row's
    // nIndex is not set here; the caller runs Renumber once after the last row.
    m_display.push_back({row, --m_front});
    // emplace keeps the first row under an order number; a second one is shown but Find does not
    // reach it.
    m_lookup.emplace(row.nOrderNo, m_display.back().storage);
}

int CUnfilledOrderStore::AddOnTop(const NEWNOCONTRACT_ROW& row) {
    m_display.insert(m_display.begin(), Entry{row, ++m_back});
    m_lookup.emplace(row.nOrderNo, m_display.front().storage);
    Renumber();
    // This is 0 for a new order number. If the number was already listed, the lookup still leads
    // to the older row and its position is returned.
    return Find(row.nOrderNo);
}

void CUnfilledOrderStore::Remove(int position) {
    if (position < 0 || position >= Count()) return;
    const Entry& e = m_display[static_cast<std::size_t>(position)];
    // With a repeated order number the lookup may belong to another row; it is erased only when it
    // points to the very row being removed.
    if (auto it = m_lookup.find(e.row.nOrderNo); it != m_lookup.end() && it->second == e.storage)
        m_lookup.erase(it);
    m_display.erase(m_display.begin() + position);
    Renumber();
}

// Counts down from the top: three rows get 2, 1, 0, so the bottom row is 0. Insertions, removals
// and sorts change these numbers and have to end with this call.
void CUnfilledOrderStore::Renumber() {
    const int n = Count();
    for (int i = 0; i < n; ++i)
        m_display[static_cast<std::size_t>(i)].row.nIndex = n - 1 - i;
}

void CUnfilledOrderStore::Sort(int column, bool ascending) {
    // An unknown column leaves the order as it is; the default branch below therefore stands for
    // column 8 alone.
    if (column < 0 || column > 8) return;
    const auto compare = [column](const NEWNOCONTRACT_ROW& a, const NEWNOCONTRACT_ROW& b) -> int {
        // Compares instead of subtracting, because the difference of two 32-bit numbers can
        // overflow and turn the order round.
        const auto num = [](std::int32_t x, std::int32_t y) { return x < y ? -1 : x > y ? 1 : 0; };
        const auto text = [](const std::string& x, const std::string& y) {
            const int c = x.compare(y);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        };
        switch (column) {
            case 0:
                return num(a.nOrderNo, b.nOrderNo);
            case 1:
                return text(a.strName, b.strName);
            case 2:
                return num(a.nN1, b.nN1);
            case 3:
                return text(a.strSide, b.strSide);
            case 4:
                return num(a.nOrderQty, b.nOrderQty);
            case 5:
                return num(a.nPrice, b.nPrice);
            case 6:
                return num(a.nUnfilledQty, b.nUnfilledQty);
            case 7:
                return text(a.strCredit, b.strCredit);
            default:
                return num(a.nFilledQty, b.nFilledQty);
        }
    };
    // Ascending with ties in storage order; descending is its mirror image.
    std::sort(m_display.begin(), m_display.end(), [&](const Entry& a, const Entry& b) {
        // Storage numbers are unique, so no two rows compare as equal and the outcome does not
        // depend on how std::sort treats ties.
        const int c = compare(a.row, b.row);
        return c != 0 ? c < 0 : a.storage < b.storage;
    });
    if (!ascending) std::reverse(m_display.begin(), m_display.end());
    Renumber();
}

namespace detail {

namespace {

// The lines name the position their readers know them by.
void Unmatched(const char* file, unsigned line, const char* text) {
    const ZELLOG_TAG tag{EXLC("Unmatch DO"), -1, nullptr};
    ZLOG0_AT(tag, ZELWEXLOG_TRACE, file, line, text);
}

// Gives 0 for empty text, which matches none of the character codes it is compared with.
char First(const std::string& text) {
    return text.empty() ? 0 : text[0];
}

// Derives the mark for rows made from notices; reply rows read theirs from the slot. Market 3
// gives '2', and an unlisted market gives '0'.
char ClassMark(int market) {
    switch (market) {
        case 1:
        case 2:
            return '1';
        case 3:
        case 4:
            return '2';
        case 11:
        case 12:
            return '4';
        default:
            return '0';
    }
}

// Takes the text by value, so the trimming works on a copy and the caller's string is unchanged.
std::string Trimmed(std::string text) {
    _ttrimString(text, kBlanks);
    return text;
}

// ---- doNewNoContract ----

class CNewNoContract final : public COrderListBase {
public:
    int Request(const char* text, pal::HWND wnd) override {
        // Emptied before the parameters are checked, so a failed request leaves no old rows
        // behind.
        m_store.Clear();
        const Params params(text);
        // On failure the method leaves before its own block fields are written and before anything
        // is sent.
        if (!BeginBlock(params)) return RQ_E_FAIL;
        m_strClose = params.Get("orgOrderCloseType");
        if (!m_strClose.empty()) m_block[128] = static_cast<std::uint8_t>(m_strClose[0]);
        m_strJob = params.Get("jobgb");
        if (m_strJob.empty()) m_strJob = "0";
        // Jobs "8" and "9" are sent as '0' and narrowed in OnReply, and "G" is sent as '8'. Other
        // jobs send their first character, which is there because empty text became "0" above.
        m_block[82] = static_cast<std::uint8_t>(m_strJob == "8" || m_strJob == "9" ? '0'
                                                : m_strJob == "G"                  ? '8'
                                                                                   : m_strJob[0]);
        const std::string side = params.Get("sellbuyType");
        m_block[84] = static_cast<std::uint8_t>(side.empty() ? '0' : side[0]);
        m_block[72] = '1';
        m_block[73] = '3';
        PutBE64(m_block + 120, 1);
        // Kept for OnPublish, which drops notices for other codes; left empty, it lets notices for
        // all codes through.
        m_strCode = params.Get("sCode");
        CopyField(m_block + 85, 12, m_strCode);
        m_hWnd = wnd;
        return Send(wnd, false);
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!ReadPage(wnd, mapId, reply, message)) return false;
        const char job = First(m_strJob);
        const int n = SlotCount(reply);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* s = Slot(reply, i);
            NEWNOCONTRACT_ROW r;
            r.strCode = SlotTrim(s, 240, 12);
            // A slot without a code holds no order and is passed over.
            if (r.strCode.empty()) continue;
            const char kind = SlotByte(s, 63);
            // The part of jobs "8" and "9" that the request did not express: "8" keeps kinds '1'
            // and '3', "9" keeps '5' as well.
            if (job == '8' && kind != '1' && kind != '3') continue;
            if (job == '9' && kind != '1' && kind != '3' && kind != '5') continue;
            r.nOrderNo = static_cast<std::int32_t>(SlotNumber(s, 164, 15));
            r.nOrgOrderNo = static_cast<std::int32_t>(SlotNumber(s, 520, 15));
            r.nOrderQty = static_cast<std::int32_t>(GetBE64(s + 405));
            // The slot holds a double; the cast drops decimals, as this row keeps a whole price.
            r.nPrice = static_cast<std::int32_t>(GetBEDouble(s + 413));
            r.nFilledQty = static_cast<std::int32_t>(GetBE64(s + 1210));
            r.nUnfilledQty = static_cast<std::int32_t>(GetBE64(s + 472));
            r.strAccKind = SlotTrim(s, 238, 2);
            r.strName = Trimmed(NameOf(r.strCode, s));
            r.strTextA = SlotTrim(s, 64, 50);
            r.strCreditCode = SlotTrim(s, 836, 2);
            r.strSide = SideText(SlotByte(s, 734), "");
            r.nCreditNo = static_cast<std::int32_t>(SlotNumber(s, 836, 2));
            r.strCredit = CreditTextNew(r.nCreditNo);
            r.strTextE = SlotTrim(s, 945, 8);
            r.cClassMark = SlotByte(s, 626);
            r.nSide = SlotByte(s, 734);
            r.nN1 = static_cast<std::int32_t>(SlotNumber(s, 574, 2));
            r.nB2 = SlotByte(s, 894);
            m_store.AppendFromReply(r);
        }
        // Each appended row changes the numbers of those above it, so they are set once, after the
        // loop.
        m_store.Renumber();
        // Without the fill notices the list could not be kept live, so the whole reply counts as
        // failed, with an empty message.
        if (!SubscribeFills(wnd)) {
            message.clear();
            return false;
        }
        return true;
    }

    bool GetResult(void** result) override {
        *result = &m_store;
        return true;
    }

    // False means the notice is not for this list; true means it passed the filters, even if no
    // row changed. Changes are told by display position: 1 for changed, 2 for added, 3 for
    // removed.
    bool OnPublish(int id, pal::LPARAM record) override {
        STOCK_CONTRACT_PB n;
        if (!ReadNotice(id, record, n)) return false;
        if (m_strAccount != n.szAccount) {
            Unmatched("doNewNoContract", 432, "m_sAcc != szBuf");
            return false;
        }
        if (m_strAccKind != n.szAccKind) {
            Unmatched("doNewNoContract", 440, "m_sAccFlag != szBuf");
            return false;
        }
        if (!m_strCode.empty() && m_strCode != n.strCode) return false;
        if (!GateAccepts(First(m_strJob), First(m_strClose), n.nMarket, false)) return false;
        const int v1 = n.nValue1;
        if (n.nEvent == '1') {
            const int pos = m_store.Find(n.nOrderNo);
            // Both cases leave the list untouched and still return true: an order not listed, and
            // number 14 with a positive second value.
            if (pos < 0 || (n.nNumber2 == 14 && n.nValue2 > 0)) return true;
            NEWNOCONTRACT_ROW* r = m_store.At(pos);
            // A fill moves quantity from unfilled to filled. With 100 open, a fill of 30 leaves 70
            // and tells 1; a further 70 leaves 0, tells 3 and removes the row.
            r->nUnfilledQty -= v1;
            r->nFilledQty += v1;
            if (r->nUnfilledQty == 0) {
                // Told before the row goes, while the position still belongs to it.
                Tell(3, std::to_string(pos));
                m_store.Remove(pos);
            } else {
                Tell(1, std::to_string(pos));
            }
        } else if (n.nEvent == '2' && (n.nCorrection == '2' || n.nCorrection == '3')) {
            const bool cancel = n.nCorrection == '3';
            unsigned line = 656;
            // A change looks for the original order in either state. A cancel does so in state '0'
            // and otherwise uses the notice's own order number. A change numbered 120 to order 100
            // thus finds 100.
            std::int32_t key = n.nOrgOrderNo;
            if (n.nState2 != '0') {
                line = cancel ? 667 : 676;
                key = cancel ? n.nOrderNo : n.nOrgOrderNo;
            }
            const int pos = m_store.Find(key);
            if (pos < 0) {
                Unmatched("doNewNoContract", line,
                          EXLC("Failed to get the same order no on Change/Cancel confirm"));
                return true;
            }
            NEWNOCONTRACT_ROW* r = m_store.At(pos);
            // A confirmation covering all that is open removes the row; a smaller one reduces it.
            // The filled quantity is left alone, since nothing was traded.
            if (r->nUnfilledQty == v1) {
                Tell(3, std::to_string(pos));
                m_store.Remove(pos);
            } else {
                r->nUnfilledQty -= v1;
                Tell(1, std::to_string(pos));
            }
            // A change leaves its quantity as a new order: from 100 open, changing 40 keeps 60 on
            // the old row and adds a row of 40 on top. The insert may move the rows, so r must not
            // be used after it.
            if (!cancel) AddNotice(n);
        } else if (n.nEvent == '3' && n.nCorrection == '1') {
            const int pos = m_store.Find(n.nOrderNo);
            if (pos < 0) {
                Unmatched("doNewNoContract", 749, EXLC("Failed to get the same order no on Reject"));
                return true;
            }
            Tell(3, std::to_string(pos));
            // The rejected order leaves the list whole, whatever quantity the notice names.
            m_store.Remove(pos);
        } else if (n.nEvent == '4' && n.nCorrection == '1') {
            AddNotice(n);
        }
        return true;
    }

    bool DoCommand(const char* command, int a, int b) override {
        // Column a, ascending when b is 1 and descending otherwise. Other commands, and a null
        // one, do nothing and still return true.
        if (command != nullptr && std::strcmp(command, "Sort") == 0) m_store.Sort(a, b == 1);
        return true;
    }

    void Reset() override {
        ResetBase();
        m_store.Clear();
    }

private:
    void AddNotice(const STOCK_CONTRACT_PB& n) {
        NEWNOCONTRACT_ROW r;
        r.nOrderNo = n.nOrderNo;
        r.nOrgOrderNo = n.nOrgOrderNo;
        r.nOrderQty = n.nValue1;
        // Market 8 sends its price in hundredths. The integer division drops the rest: 10250
        // becomes 102.
        r.nPrice = n.nMarket == 8 ? n.nValue2 / 100 : n.nValue2;
        // A new order starts with its full quantity open.
        r.nUnfilledQty = n.nValue1;
        r.strAccKind = Trimmed(n.szAccKind);
        r.strCode = n.strCode;
        // A notice has no reply slot to take a name from, hence the null.
        r.strName = Trimmed(NameOf(n.strCode, nullptr));
        r.strSide = SideText(n.nSide, "");
        r.strCredit = CreditTextFirst(n.nNumber1);
        r.strTextE = Trimmed(n.szTextD);
        r.cClassMark = ClassMark(n.nMarket);
        r.nSide = n.nSide;
        r.nN1 = n.nNumber2;
        r.nB2 = n.nState2;
        r.nCreditNo = n.nNumber1;
        // The row is inserted while the argument is worked out, so the position told is the one
        // after the insert.
        Tell(2, std::to_string(m_store.AddOnTop(r)));
    }

    CUnfilledOrderStore m_store;
};

// ---- doNoContract and doBondNoContract ----

// The plain sequence of rows both first-form lists keep.
class CNoContractBase : public COrderListBase {
protected:
    // Builds a row from a reply slot for both first-form lists; filtering is left to the callers,
    // and the bond list then overrides some fields.
    NOCONTRACT_ROW FromSlot(const std::uint8_t* s) const {
        NOCONTRACT_ROW r;
        r.strAccKind = SlotTrim(s, 238, 2);
        r.nOrderNo = static_cast<std::int32_t>(SlotNumber(s, 164, 15));
        r.nOrgOrderNo = static_cast<std::int32_t>(SlotNumber(s, 520, 15));
        r.strCode = SlotTrim(s, 240, 12);
        r.strName = Trimmed(NameOf(r.strCode, s));
        r.strTextA = SlotTrim(s, 64, 50);
        r.nOrderQty = GetBE64(s + 405);
        // Kept as a double, so decimals of a price survive here.
        r.dPrice = GetBEDouble(s + 413);
        r.cRowKind = SlotByte(s, 63);
        r.bClass8 = r.cRowKind == '2' ? 1 : 0;
        r.nFilledQty = GetBE64(s + 1210);
        r.strCreditCode = SlotTrim(s, 836, 2);
        r.nUnfilledQty = GetBE64(s + 472);
        r.cB3 = SlotByte(s, 302);
        r.nSide = SlotByte(s, 734);
        r.strSide = SideText(r.nSide, "");
        r.nN1 = static_cast<std::int32_t>(SlotNumber(s, 574, 2));
        r.nCreditNo = static_cast<std::int32_t>(SlotNumber(s, 836, 2));
        r.strCredit = CreditTextFirst(r.nCreditNo);
        r.nB2 = SlotByte(s, 894);
        r.nCreditNo2 = r.nCreditNo;
        r.strTextE = SlotTrim(s, 945, 8);
        r.cClassMark = SlotByte(s, 626);
        return r;
    }

    NOCONTRACT_ROW FromNotice(const STOCK_CONTRACT_PB& n) const {
        NOCONTRACT_ROW r;
        r.strAccKind = Trimmed(n.szAccKind);
        r.nOrderNo = n.nOrderNo;
        r.nOrgOrderNo = n.nOrgOrderNo;
        r.strCode = n.strCode;
        r.strName = Trimmed(NameOf(n.strCode, nullptr));
        // When the name lookup gives nothing, the name text in the notice is used.
        if (r.strName.empty()) r.strName = Trimmed(n.strTextB);
        r.nOrderQty = Quantity(n);
        // Dividing by 100.0 keeps the decimals: 10250 becomes 102.5.
        r.dPrice = n.nMarket == 8 ? n.nValue2 / 100.0 : static_cast<double>(n.nValue2);
        r.bClass8 = n.nMarket == 8 ? 1 : 0;
        r.nUnfilledQty = r.nOrderQty;
        r.nSide = n.nSide;
        r.strSide = SideText(n.nSide, "");
        r.nN1 = n.nNumber2;
        r.strCredit = CreditTextFirst(n.nNumber1);
        r.nB2 = n.nState2;
        r.nCreditNo2 = n.nNumber1;
        r.strTextE = Trimmed(n.szTextD);
        r.cClassMark = ClassMark(n.nMarket);
        return r;
    }

    // The notice quantity: value 1, in thousands for market kind 8. A bond's acceptance notice
    // adds its row in the same unit as its fills and confirmations (both in thousands), so that
    // the fills can take the row down to 0.
    static std::int64_t Quantity(const STOCK_CONTRACT_PB& n) {
        // Widened before the multiplication: 3,000,000 becomes 3,000,000,000, which 32 bits could
        // not hold.
        return n.nMarket == 8 ? static_cast<std::int64_t>(n.nValue1) * 1000 : n.nValue1;
    }

    // Walks from the top and returns the first match. Notice rows are inserted at the front, so
    // the newest row wins if an order number appears twice.
    int FindRow(std::int32_t orderNo) const {
        for (std::size_t i = 0; i < Rows().size(); ++i)
            if (Rows()[i].nOrderNo == orderNo) return static_cast<int>(i);
        return -1;
    }

    // Checks account and account kind (with the log lines of `file`); false drops the notice.
    bool SameAccount(const STOCK_CONTRACT_PB& n, const char* file, unsigned lineAcc,
                     unsigned lineKind) const {
        if (m_strAccount != n.szAccount) {
            Unmatched(file, lineAcc, "m_sAcc != szBuf");
            return false;
        }
        if (m_strAccKind != n.szAccKind) {
            Unmatched(file, lineKind, "m_sAccFlag != szBuf");
            return false;
        }
        return true;
    }

    // The row handling of both first forms; `file` and the lines name the log lines.
    struct Lines {
        const char* file;
        unsigned confirm, reject, remove;
    };
    // Applies one notice that has already passed the filters. Unlike doNewNoContract, the changes
    // are told by order number and not by position, so listeners need no knowledge of the row
    // order.
    void ApplyEvent(const STOCK_CONTRACT_PB& n, const Lines& lines) {
        const std::int64_t q = Quantity(n);
        if (n.nEvent == '1') {
            const int i = FindRow(n.nOrderNo);
            if (i < 0 || (n.nNumber2 == 14 && n.nValue2 > 0)) return;
            NOCONTRACT_ROW& r = Rows()[static_cast<std::size_t>(i)];
            r.nUnfilledQty -= q;
            r.nFilledQty += q;
            // Takes the fill off the side's total. If the row is then removed, RemoveAt deducts
            // what is still open, which is 0, so the fill is not counted twice. A fill of 2000 on
            // a row of 5000 lowers the total by 2000 and leaves 3000.
            OnTotal(r.nSide, -q);
            if (r.nUnfilledQty == 0)
                RemoveAt(i, lines);
            else
                Tell(1, std::to_string(r.nOrderNo));
        } else if (n.nEvent == '2' && (n.nCorrection == '2' || n.nCorrection == '3')) {
            const bool cancel = n.nCorrection == '3';
            // A cancel in a state other than '0' is found by the notice's own order number; the
            // rest go by the original number.
            const std::int32_t key = n.nState2 == '0' || !cancel ? n.nOrgOrderNo : n.nOrderNo;
            const int i = FindRow(key);
            if (i < 0) {
                Unmatched(lines.file, lines.confirm,
                          EXLC("Failed to get the same order no on Change/Cancel confirm"));
                return;
            }
            NOCONTRACT_ROW& r = Rows()[static_cast<std::size_t>(i)];
            // The quantity is not reduced first: RemoveAt takes the open amount, here equal to q,
            // off the total itself.
            if (r.nUnfilledQty == q) {
                RemoveAt(i, lines);
            } else if (!cancel) {
                r.nUnfilledQty -= q;
                OnTotal(r.nSide, -q);
                Tell(1, std::to_string(r.nOrderNo));
            } else {
                OnTotal(n.nSide, -q);
                r.nUnfilledQty -= q;
                // A partly cancelled row takes over the notice's original order number, and the
                // message below names the row by that number.
                r.nOrgOrderNo = n.nOrgOrderNo;
                r.nN1 = n.nNumber2;
                r.nB2 = n.nState2;
                // In states '1' and '2' an original number of 0 names no order, so nothing is told
                // although the row has changed.
                if (!((n.nState2 == '1' || n.nState2 == '2') && r.nOrgOrderNo == 0))
                    Tell(1, std::to_string(r.nOrgOrderNo));
            }
            // Virtual, so the bond list also raises its totals here. r may already be erased or
            // moved and must not be used from this point.
            if (!cancel) AddNotice(n);
        } else if (n.nEvent == '3' && n.nCorrection == '1') {
            const int i = FindRow(n.nOrderNo);
            if (i < 0) {
                Unmatched(lines.file, lines.reject, EXLC("Failed to get the same order no on Reject"));
                return;
            }
            // The open quantity of the rejected order also leaves the side's total.
            RemoveAt(i, lines);
        } else if (n.nEvent == '4' && n.nCorrection == '1') {
            AddNotice(n);
        }
    }

    void RemoveAt(int i, const Lines& lines) {
        if (i < 0 || i >= static_cast<int>(Rows().size())) {
            Unmatched(lines.file, lines.remove, EXLC(pal::ToCp949("sWonJumunno == E 삭제를 못했음").c_str()));
            return;
        }
        const NOCONTRACT_ROW& r = Rows()[static_cast<std::size_t>(i)];
        // r points into the vector, so the total and the text are taken from it before the erase
        // makes it invalid.
        OnTotal(r.nSide, -r.nUnfilledQty);
        const std::string text = std::to_string(r.nOrderNo);
        Rows().erase(Rows().begin() + i);
        // Told after the erase: a listener that reads the result at once no longer sees the row.
        Tell(3, text);
    }

    virtual void AddNotice(const STOCK_CONTRACT_PB& n) {
        NOCONTRACT_ROW r = FromNotice(n);
        const std::string text = std::to_string(r.nOrderNo);
        Rows().insert(Rows().begin(), std::move(r));
        // An added row is told with code 1, the same as a changed one; the order number is what
        // tells them apart.
        Tell(1, text);
    }

    // The rows live in the derived class's result structure, so GetResult can hand them out
    // without a copy.
    virtual std::vector<NOCONTRACT_ROW>& Rows() = 0;
    virtual const std::vector<NOCONTRACT_ROW>& Rows() const = 0;
    // A change of a side's total (the bond list keeps them).
    virtual void OnTotal(int, std::int64_t) {}
};

class CNoContract final : public CNoContractBase {
public:
    int Request(const char* text, pal::HWND wnd) override {
        const Params params(text);
        if (!BeginBlock(params)) return RQ_E_FAIL;
        m_strClose = params.Get("orgOrderCloseType");
        // "5" is not sent but applied in OnReply, which then keeps class marks '1' to '3'.
        if (!m_strClose.empty() && m_strClose != "5") m_block[128] = static_cast<std::uint8_t>(m_strClose[0]);
        m_strJob = params.Get("jobgb");
        if (m_strJob.empty()) m_strJob = "0";
        m_block[82] = static_cast<std::uint8_t>(m_strJob == "8" || m_strJob == "9" ? '0'
                                                : m_strJob == "G"                  ? '8'
                                                                                   : m_strJob[0]);
        const std::string side = params.Get("sellbuyType");
        m_block[84] = static_cast<std::uint8_t>(side.empty() ? '0' : side[0]);
        m_block[72] = '1';
        m_block[73] = '3';
        PutBE64(m_block + 120, 1);
        m_strCode = params.Get("sCode");
        // The bond code is looked at only when no stock code is given.
        if (m_strCode.empty()) m_strCode = params.Get("BondCode");
        CopyField(m_block + 85, 12, m_strCode);
        m_hWnd = wnd;
        return Send(wnd, false);
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!ReadPage(wnd, mapId, reply, message)) return false;
        m_result.strText[1] = FieldTrim(&reply.bytes[13], 2);
        const char job = First(m_strJob);
        const int n = SlotCount(reply);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* s = Slot(reply, i);
            if (SlotTrim(s, 240, 12).empty()) continue;
            const char b1 = SlotByte(s, 626), kind = SlotByte(s, 63);
            // The other half of close type "5", which Request kept out of the block. It works
            // together with the job filters below: a row must pass all that apply.
            if (First(m_strClose) == '5' && b1 != '1' && b1 != '2' && b1 != '3') continue;
            if (job == '8' && kind != '1' && kind != '3') continue;
            if (job == '9' && kind != '1' && kind != '3' && kind != '5') continue;
            // Appended behind the rows already held; Reset is what empties the list.
            m_result.rows.push_back(FromSlot(s));
        }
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
        // The account is checked first, then code and job, so the log lines appear for foreign
        // accounts but not for notices the other filters drop.
        if (!SameAccount(n, "DoNoContract", 432, 440)) return false;
        if (!m_strCode.empty() && m_strCode != n.strCode) return false;
        if (!GateAccepts(First(m_strJob), First(m_strClose), n.nMarket, true)) return false;
        // The numbers are the positions printed in the log lines, not places in this source.
        ApplyEvent(n, {"DoNoContract", 730, 813, 1075});
        return true;
    }

    void Reset() override {
        ResetBase();
        m_result.rows.clear();
    }

private:
    std::vector<NOCONTRACT_ROW>& Rows() override { return m_result.rows; }
    const std::vector<NOCONTRACT_ROW>& Rows() const override { return m_result.rows; }

    NOCONTRACT_RESULT m_result;
};

class CBondNoContract final : public CNoContractBase {
public:
    int Request(const char* text, pal::HWND wnd) override {
        const Params params(text);
        if (!BeginBlock(params)) return RQ_E_FAIL;
        m_strClose = params.Get("orgOrderCloseType");
        if (!m_strClose.empty()) m_block[128] = static_cast<std::uint8_t>(m_strClose[0]);
        // The job is fixed for bonds; a "jobgb" parameter is not read.
        m_strJob = "2";
        m_block[82] = '2';
        m_strSide = params.Get("sellbuyType");
        // Without a side the byte stays as BeginBlock left it, and OnPublish then accepts both
        // sides.
        if (!m_strSide.empty()) m_block[84] = static_cast<std::uint8_t>(m_strSide[0]);
        m_block[72] = '1';
        m_block[73] = '3';
        PutBE64(m_block + 120, 1);
        m_strCode = params.Get("BondCode");
        CopyField(m_block + 85, 12, m_strCode);
        m_hWnd = wnd;
        return Send(wnd, false);
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!ReadPage(wnd, mapId, reply, message)) return false;
        m_result.strText[1] = FieldTrim(&reply.bytes[13], 2);
        // Sums of this page alone, added to the running totals after the loop, so several pages
        // add up.
        std::int64_t sell = 0, buy = 0;
        const std::string phrase = EXLC("Small sum");
        const int n = SlotCount(reply);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* s = Slot(reply, i);
            if (SlotTrim(s, 240, 12).empty()) continue;
            NOCONTRACT_ROW r = FromSlot(s);
            // FromSlot sets this for row kind '2'; the bond list keeps it at 0, in its notice rows
            // too.
            r.bClass8 = 0;
            const char side = SlotByte(s, 734);
            if (side == '1' || side == '2') {
                // Rows of side '1' or '2' are kept and counted only when their text contains the
                // phrase. Rows of another side are kept without that test, with an empty side text
                // and no part in the totals.
                if (SlotTrim(s, 576, 50).find(phrase) == std::string::npos) continue;
                (side == '1' ? sell : buy) += r.nUnfilledQty;
                r.strSide = SideText(side, "");
            } else {
                r.strSide.clear();
            }
            m_result.rows.push_back(std::move(r));
        }
        m_result.nSellTotal += sell;
        m_result.nBuyTotal += buy;
        // Further pages are fetched straight away, and the subscription waits for the last one.
        // The return value then says whether the next request went out.
        if (m_bContinues) {
            message.clear();
            return RequestNext(m_hWnd) != 0;
        }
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

    // False while pages remain, so a caller can tell a partial list from the whole.
    bool IsCompleted() override { return !m_bContinues; }

    bool OnPublish(int id, pal::LPARAM record) override {
        STOCK_CONTRACT_PB n;
        if (!ReadNotice(id, record, n)) return false;
        if (!SameAccount(n, "doBondNoContract", 438, 446)) return false;
        const char side = First(m_strSide);
        // With a side requested, notices of the other side are dropped; any other value lets both
        // through.
        if ((side == '1' || side == '2') && n.nSide != side) return false;
        if (!m_strCode.empty() && m_strCode != n.strCode) return false;
        const char close = First(m_strClose);
        // With no close type, or with '1', '2' or '4', a notice must be of market 8 and have state
        // '2' in nState5. Other close types skip this test.
        if ((close == 0 || close == '1' || close == '2' || close == '4') &&
            !(n.nMarket == 8 && n.nState5 == '2'))
            return false;
        ApplyEvent(n, {"doBondNoContract", 657, 748, 1016});
        return true;
    }

    void Reset() override {
        ResetBase();
        m_result.rows.clear();
        // The totals start again with the next inquiry: kept through a reset, a second inquiry
        // would add its rows to the totals of the first, which no longer lists them.
        m_result.nSellTotal = m_result.nBuyTotal = 0;
    }

private:
    // Replaces the base version in order to take the name from the notice and to count the new
    // order in its side's total.
    void AddNotice(const STOCK_CONTRACT_PB& n) override {
        NOCONTRACT_ROW r = FromNotice(n);
        r.strName = Trimmed(n.strTextB);
        r.cClassMark = n.nMarket == 8 ? '1' : '0';
        r.bClass8 = 0;
        // Fills, cancels and removals subtract from this total later, so the order must be added
        // in the same unit: a notice value of 5 adds 5000.
        OnTotal(n.nSide, r.nOrderQty);
        const std::string text = std::to_string(r.nOrderNo);
        m_result.rows.insert(m_result.rows.begin(), std::move(r));
        Tell(1, text);
    }

    // The base class calls this with negative amounts as orders shrink. A side other than '1' and
    // '2' changes neither total.
    void OnTotal(int side, std::int64_t delta) override {
        if (side == '1') m_result.nSellTotal += delta;
        if (side == '2') m_result.nBuyTotal += delta;
    }

    std::vector<NOCONTRACT_ROW>& Rows() override { return m_result.rows; }
    const std::vector<NOCONTRACT_ROW>& Rows() const override { return m_result.rows; }

    std::string m_strSide;
    BondNoContractResult m_result;
};

}  // namespace

// The caller owns the object. A failed allocation throws here, and GetICoreComm turns it into
// null; it also runs Reset before handing the object out.
ICoreComm* NewNewNoContract() {
    return new CNewNoContract;
}
ICoreComm* NewNoContract() {
    return new CNoContract;
}
ICoreComm* NewBondNoContract() {
    return new CBondNoContract;
}

}  // namespace detail
}  // namespace zelCoreCom
