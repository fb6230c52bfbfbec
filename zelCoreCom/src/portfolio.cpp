// doPortfolio: the positions of an account page by page, a price snapshot of their codes in
// batches, and the price and fill publications that keep positions and totals live.

#include "zelCoreCom/portfolio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "internal.h"
#include "multisb.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/stockcont.h"
#include "zeldata/accinfo.h"
#include "zeldata/ticodemgr.h"
#include "zelutil/helpers.h"
#include "zelutil/zellog.h"

namespace zelCoreCom {

// ---- PORTFOLIO_RESULT ----

PORTFOLIO_RESULT::~PORTFOLIO_RESULT() {
    ClearPositions();
}

// Takes ownership of `p`; ClearPositions deletes it later. Answers the row's index, or -1 for
// null. It leaves codeSet and codeList alone, so a caller that wants the code priced must call
// AddCode as well.
int PORTFOLIO_RESULT::AddPosition(PORTFOLIO_POSITION* p, bool atTop) {
    if (p == nullptr) return -1;
    if (!atTop) {
        p->index = static_cast<std::int32_t>(positions.size());
        p->replyOrder = p->index;
        positions.push_back(p);
        // The key names the first row that has it.
        keyIndex.emplace(p->key, p->index);
    } else {
        // Inserting at the top moves the existing rows down by one, so their own indexes and both
        // lookup maps are shifted first. The new row's entries are added after the shift;
        // otherwise they would be moved to 1 as well.
        for (PORTFOLIO_POSITION* q : positions) {
            ++q->index;
            ++q->replyOrder;
        }
        for (auto& [code, i] : codeIndex)
            ++i;
        for (auto& [key, i] : keyIndex)
            ++i;
        p->index = 0;
        p->replyOrder = 0;
        positions.insert(positions.begin(), p);
        // The new row at 0 is now the first with its key, so it replaces an older entry. The
        // branch above uses emplace for the opposite reason: a row added at the end must not
        // displace an earlier one.
        keyIndex.insert_or_assign(p->key, p->index);
    }
    codeIndex.emplace(p->code, p->index);
    return p->index;
}

// Answers -1 for an unknown key. Where several rows share a key, the answer is the first of them,
// so a fill reaches that row and not the others.
int PORTFOLIO_RESULT::FindByKey(const std::string& key) const {
    const auto it = keyIndex.find(key);
    return it == keyIndex.end() ? -1 : it->second;
}

// One code can have several rows, for example under different accounts or kindB values. `indexes`
// is emptied first, so a reused vector holds nothing of an earlier search; the answer is the
// number found.
int PORTFOLIO_RESULT::FindByCode(const std::string& code, std::vector<int>& indexes) const {
    indexes.clear();
    const auto [from, to] = codeIndex.equal_range(code);
    for (auto it = from; it != to; ++it)
        indexes.push_back(it->second);
    return static_cast<int>(indexes.size());
}

// Answers 1 when the code is new and 0 when it is empty or known. codeSet rejects duplicates while
// codeList keeps the order of arrival, which decides the snapshot batches and which codes get live
// prices first.
int PORTFOLIO_RESULT::AddCode(const std::string& code) {
    if (code.empty() || !codeSet.insert(code).second) return 0;
    codeList.push_back(code);
    return 1;
}

// Deletes the rows, so any position pointer a caller took from the result dies here. `busy` is 1
// while this runs. codeSet and codeList stay, which lets ApplyCodeOrder rebuild the rows without
// losing the codes to price.
void PORTFOLIO_RESULT::ClearPositions() {
    busy = 1;
    for (PORTFOLIO_POSITION* p : positions)
        delete p;
    positions.clear();
    codeIndex.clear();
    keyIndex.clear();
    busy = 0;
}

// Renumbers the rows by their place in `positions` and builds both maps again. replyOrder is not
// touched.
void PORTFOLIO_RESULT::RebuildIndexes() {
    codeIndex.clear();
    keyIndex.clear();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i]->index = static_cast<std::int32_t>(i);
        codeIndex.emplace(positions[i]->code, static_cast<int>(i));
        keyIndex.emplace(positions[i]->key, static_cast<int>(i));  // the first row of the key
    }
}

void PORTFOLIO_RESULT::ClearTotals() {
    count = 0;
    totalCost = totalValuation = totalAmountC = 0;
    std::fill(std::begin(reservedW1), std::end(reservedW1), 0);
    reservedD2 = 0;
    std::fill(std::begin(reservedW2), std::end(reservedW2), 0);
    reservedD3 = 0;
    std::fill(std::begin(reservedW3), std::end(reservedW3), 0);
}

// Returns the result to its starting values, rows and codes included. reservedLast is the one
// plain number that starts at 1 and not at 0.
void PORTFOLIO_RESULT::Clear() {
    account.clear();
    accountKind.clear();
    reserved1.clear(), reserved2.clear(), reserved3.clear(), reserved4.clear(), reserved5.clear();
    reservedS1.clear(), reservedS2.clear();
    reservedD1 = 0;
    reservedN1 = reservedN2 = reservedN3 = reservedN4 = reservedN5 = reservedN6 = reservedN7 = reservedN8 = 0;
    std::fill(std::begin(reservedW4), std::end(reservedW4), 0);
    reservedLast = 1;
    eventKind = 0;
    optionBits = 0;
    busy = 0;
    ClearTotals();
    ClearPositions();
    codeSet.clear();
    codeList.clear();
}

namespace detail {

namespace {

constexpr char kInquiry[] = "jxvds.portfolio.info.inq";
constexpr char kSnapshot[] = "jxiis.inter";
constexpr int kPageLen = 58530;
// Page arithmetic: a 30-byte header and 450 rows of 130 bytes make 30 + 58500 = 58530, which is
// kPageLen. Change these values together with the offsets in AddReplyRows.
constexpr int kPageRows = 450;
constexpr int kInterLen = 4435;
constexpr int kInterReplyLen = 81435;
// Request arithmetic: 35 bytes of header and 200 entries of 22 bytes make 4435, which is
// kInterLen. A larger batch would run past m_inter.
constexpr int kBatch = 200;
constexpr int kFirstPrices = 300;

std::string Trim(std::string text) {
    _ttrimString(text, kBlanks);
    return text;
}

std::string RightTrim(std::string text) {
    // For a text of blanks alone, find_last_not_of answers npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    text.erase(text.find_last_not_of(kBlanks) + 1);
    return text;
}

float GetBEFloat(const void* p) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(GetBE32(p)));
}

// The valuation at a price p: held quantity × p cut to hundredths (with 0.00001 in single
// precision added first), the product of the two integers divided in double.
double ValueAt(std::int64_t held, float p) {
    const double e = static_cast<double>(0.00001f);
    // The small addition rescues prices that single precision stores slightly low. 123.45 is held
    // as about 123.449997, which would cut to 12344; with the addition it cuts to 12345, and 10
    // held give 123450 / 100 = 1234.5.
    const auto cents = static_cast<std::int64_t>(std::trunc((static_cast<double>(p) + e) * 100.0));
    return static_cast<double>(held * cents) / 100.0;
}

// Values one position at the first price above zero, in the order item200, price, item800000. With
// none, the old valuation and profit stay. Call it after the price items and the held quantity and
// cost are set, and before RecalcTotals where the totals must agree.
void Revalue(PORTFOLIO_POSITION& p) {
    float price = 0;
    for (float v : {p.item200, p.price, p.item800000})
        if (v > 0) {
            price = v;
            break;
        }
    if (price <= 0) return;
    p.valuation = ValueAt(p.heldQty, price);
    // For kindA "S" the profit runs the other way: cost 1000 and valuation 1100 give -100 and a
    // rate of -10, where another kind gives +100 and +10. A cost of zero gives a rate of 0 instead
    // of a division by zero.
    p.profit = p.kindA == "S" ? p.cost - p.valuation : p.valuation - p.cost;
    p.profitRate = p.cost == 0 ? 0 : p.profit / p.cost * 100;
}

// Sums from zero on each call, so it can be repeated after any change without counting a row
// twice. It works the valuation out again from the prices and does not add up the rows'
// `valuation`.
void RecalcTotals(PORTFOLIO_RESULT& r) {
    r.ClearTotals();
    for (const PORTFOLIO_POSITION* p : r.positions) {
        ++r.count;
        r.totalCost += p->cost;
        r.totalAmountC += p->amountC;
        float price = 0;
        // The test here is for nonzero, where Revalue asks for a price above zero. A row without
        // any price adds its cost and amountC but nothing to the valuation.
        for (float v : {p->item200, p->price, p->item800000})
            if (v != 0) {
                price = v;
                break;
            }
        r.totalValuation += ValueAt(p->heldQty, price);
    }
}

void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteLog(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A text that does not fit the 1024 bytes, or that fails to format, is dropped and not written
    // cut short.
    if (n >= 0 && n < static_cast<int>(sizeof text)) zel_GetILogFile()->WriteFlush("doPortfolio", 0, text);
}

// Widths of the snapshot row items, in row order.
struct Item {
    std::uint64_t bit;
    int width;
};
// The order matters: ApplyPriceBatch walks a row by this table, adding the width of each item
// whose bit is set. An item missing here would shift the reading of those after it. The mask 29 (1
// + 4 + 8 + 16) gives rows of 21 + 1 + 4 + 4 = 30 bytes.
constexpr Item kItems[] = {{0x1, 21},  {0x4, 1},   {0x8, 4},      {0x10, 4},
                           {0x100, 4}, {0x200, 4}, {0x80000, 13}, {0x800000, 4}};

// A machine driven by replies: a request moves state 0 to 1, each further page stays in 1, the
// snapshot batches run in 2, and 4 means complete. Publications are told apart by subscription id
// and not by state, so a fill can arrive while the snapshot is still pending and add rows and
// codes in between.
class CPortfolio final : public CCoreCommBase {
public:
    CPortfolio() {
        m_result.Clear();
        Reset();
    }

    int Request(const char* text, pal::HWND wnd) override {
        // A request is taken in the idle state alone. After a completed or failed round, Reset
        // must come first, or this answers 0 and changes nothing.
        if (m_nState != 0) return 0;
        m_hWnd = wnd;
        const Params params(text);
        CancelAllSubscriptions();
        m_result.Clear();
        m_strScreen = params.Get("SCREEN_ID");
        const std::string ctrl = params.Get("CTRL_ID");
        m_nCtrlId = ctrl.empty() ? 0 : static_cast<int>(std::atol(ctrl.c_str()));
        m_bOnlyRq = params.Get("ONLY_RQ") == "1";
        m_strAccount = params.Get("acc");
        m_strAccKind = params.Get("accFlag");
        const std::string mask = params.Get("REQUEST_ITEM");
        // The mask is read as a decimal number. Without one, 29 asks for the items 0x1, 0x4, 0x8
        // and 0x10.
        m_nMask = mask.empty() ? 29 : static_cast<std::uint64_t>(std::strtoll(mask.c_str(), nullptr, 10));
        if (!m_bCustomer) {
            if (m_strAccount.size() >= 9 && params.Get("MELTA_DPCH_FLAG") == "2") m_result.optionBits |= 1u;
        } else {
            // The saved order is kept under account and kind joined. ApplyCodeOrder writes it back
            // under the same joined key, so the two must be built alike.
            const std::string key = m_strAccount + m_strAccKind;
            const char* saved = zel_IniHelp()->GetString(5, "CODE_ARRAY", key.c_str(), "", "vw6033.ini");
            std::string value = RightTrim(saved != nullptr ? saved : "");
            m_codeOrder.clear();
            std::size_t start = 0;
            // Splits at the commas. "A,B," gives A and B: the closing comma, which ApplyCodeOrder
            // writes, leaves no empty last code because of the length test after the loop.
            for (std::size_t comma; (comma = value.find(',', start)) != std::string::npos; start = comma + 1)
                m_codeOrder.push_back(value.substr(start, comma - start));
            if (start < value.size()) m_codeOrder.push_back(value.substr(start));
        }
        return SendInquiry(false);
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        return ReadReply(wnd, 0, mapId, message);
    }

    bool ReadReply(pal::HWND wnd, int, int mapId, std::string& message) override {
        message.clear();
        // Pages are gathered until one does not continue; only then are the rows ordered, totalled
        // and priced. When a page cannot be read, the answer is false and the state stays 1.
        if (m_nState == 1) {
            Reply page;
            if (!GetReply(wnd, mapId, kPageLen, page, message)) return false;
            AddReplyRows(page);
            if (page.Continues()) {
                m_bFollowUp = true;
                // The continuation key, its flag and the count come from the page header and go
                // back in the next inquiry, where SendInquiry puts them into the kept block.
                std::memcpy(m_followKey, &page.bytes[0], 10);
                m_cFollowFlag = page.bytes[10];
                m_nFollowCount = GetBE32(&page.bytes[11]);
                SendInquiry(true);
                return true;
            }
            // The order is applied once the last page is in, since a code not yet received would
            // count as missing and be taken out of the saved list.
            if (m_bCustomer) ApplyCodeOrder();
            RecalcTotals(m_result);
            if (m_bOnlyRq) {
                m_nState = 4;
            } else {
                // Fills are subscribed before the snapshot is sent, so a fill that comes during
                // the batches is not missed. With ONLY_RQ set, neither step runs and the result is
                // complete without prices.
                SubscribeFills();
                SendPriceBatch();
            }
            m_bFollowUp = false;
            return true;
        }
        if (m_nState == 2) {
            Reply reply;
            if (!GetReply(wnd, mapId, kInterReplyLen, reply, message)) return false;
            ApplyPriceBatch(reply);
            // The size is read anew after each reply. A code that a fill appended during the
            // snapshot therefore gets a further batch before the round ends.
            if (m_nNextBatch >= static_cast<int>(m_result.codeList.size())) {
                RecalcTotals(m_result);
                SubscribePrices();
                m_nState = 4;
            } else {
                SendPriceBatch();
            }
            return true;
        }
        return true;
    }

    // Hands out the object's own result, not a copy. The pointer ends with Release, and the rows
    // behind it change with later replies, publications and requests.
    bool GetResult(void** result) override {
        *result = &m_result;
        return true;
    }

    int GetRequestId() override { return m_nState == 1 ? m_nInquiryId : m_nState == 2 ? m_nSnapshotId : 0; }
    bool HasNext() override { return m_bFollowUp; }
    bool IsCompleted() override { return m_nState == 4; }
    // The id must belong to the step now pending, so a late reply to an earlier step is not
    // claimed.
    bool IsMyRequest(int id) override {
        return (m_nState == 1 && id == m_nInquiryId) || (m_nState == 2 && id == m_nSnapshotId);
    }
    int GetState() override { return m_nState; }
    // Only the low 16 bits count: the value 1 there puts positions created by later fills at the
    // top. Rows from reply pages go to the end regardless.
    void SetFlag(int flag) override { m_bInsertTop = (flag & 0xFFFF) == 1; }

    bool GetItemList(std::vector<ItemListEntry>& list) override {
        list = m_items;
        return true;
    }

    void Unsubscribe(pal::HWND) override { CancelAllSubscriptions(); }

    // Destroys the object itself, and with it the result that GetResult handed out. Nothing may
    // use either afterwards.
    void Release() override {
        m_result.Clear();
        delete this;
    }

    // Brings the object back to state 0 so that Request is accepted. The rows stay readable until
    // the next Request clears them. The user's category and account list are read again here, not
    // per request.
    void Reset() override {
        CancelAllSubscriptions();
        m_nState = 0;
        m_nNextBatch = 0;
        m_bFollowUp = false;
        zeldata::IAccInfo* info = zeldata::GetIAccInfo();
        m_bCustomer = info != nullptr && info->GetUserCategory() == 1;
        if (m_pCodes == nullptr) m_pCodes = zeldata::zelGetITiCodeMgr();
        m_accounts.clear();
        if (info != nullptr) info->GetAccountNoList(m_accounts);
        // Trimmed because OnPublish compares these with the trimmed account field of a fill;
        // padded numbers would not match.
        for (std::string& a : m_accounts)
            a = Trim(a);
    }

    bool OnPublish(int id, pal::LPARAM record) override {
        // The list holds the changes of one publication, so it must be fetched with GetItemList
        // before the next one arrives. A publication that changes nothing leaves it empty.
        m_items.clear();
        if (const auto it = m_prices.find(id); it != m_prices.end()) {
            if (it->second != "stcr.") return false;
            std::uint8_t pb[188] = {};
            if (WexGetPb(record, pb, sizeof pb) <= 0) return false;
            ApplyPricePublication(pb);
            return true;
        }
        if (id != 0 && id == m_nFillId) {
            WriteLog("1. Revador CorePb (%d)", m_result.busy != 0 ? 1 : 0);
            std::uint8_t pb[200] = {};
            if (WexGetPb(record, pb, sizeof pb) < 1) {
                WriteLog("Revador CorePb - WexGetPb Failed");
                return false;
            }
            const std::string account = FieldTrim(pb + 69, 10);
            // A customer's subscription may be for "*", so fills of accounts outside the user's
            // own list are dropped here. For other user types the list is not enforced.
            if (std::find(m_accounts.begin(), m_accounts.end(), account) == m_accounts.end() &&
                zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) != 0)
                return false;
            ApplyFillPublication(pb);
            return true;
        }
        return false;
    }

private:
    // Sends the first inquiry or a following one and answers its id. The block and session are
    // filled for the first page and kept; a following page replaces just the key, the flag and the
    // count. Request must therefore have set the parameters before the first call.
    int SendInquiry(bool followUp) {
        if (!followUp) {
            // Only a customer may ask without an account. For others this answers 0 before the
            // state changes, so a new Request is possible at once.
            if (zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) == 0 && m_strAccount.empty()) return 0;
            m_nNextBatch = 0;
            m_result.account = m_strAccount;
            m_result.accountKind = m_strAccKind;
            std::memset(m_block, 0, sizeof m_block);
            zeldata::IAccInfo* info = zeldata::GetIAccInfo();
            std::string id;
            if (info != nullptr) info->GetUserId(id);
            CopyField(m_block, 45, id);
            m_nUserType = info != nullptr ? info->GetUserType() : 0;
            CopyField(m_block + 49, 10, m_strAccount);
            zeldata::ZelAccountRecord record{};
            if (info != nullptr) info->GetAccountOfUser(&record, m_strAccount.c_str());
            m_block[59] = static_cast<std::uint8_t>(record.accountKind);
            m_nFollowCount = 0;
            m_session = {};
            CopyField(m_session.szScreen, 5, m_strScreen);
            m_session.nValue = m_nCtrlId;
            CopyField(m_session.szAccount, 9, m_strAccount);
        } else {
            std::memcpy(m_block + 64, m_followKey, 10);
            m_block[74] = m_cFollowFlag;
        }
        PutBE32(m_block + 45, m_nUserType);
        // The count is 0 on the first page and the server's own value on the later ones, so it is
        // written in both cases. The block reads: user id at 0, user type at 45, account at 49,
        // account kind at 59, count at 60, key at 64, flag at 74.
        PutBE32(m_block + 60, m_nFollowCount);
        m_nInquiryId = SendNgi(m_hWnd, kInquiry, m_block, sizeof m_block,
                               followUp ? RQ_USERFLAG_NEXT : RQ_USERFLAG, 30, m_session);
        m_nState = 1;
        return m_nInquiryId;
    }

    void AddReplyRows(const Reply& page) {
        // At most the page's 450 slots, and never past the bytes received.
        const int n = RowsIn(page, GetBE32(&page.bytes[26]), 30, 130, kPageRows);
        for (int i = 0; i < n; ++i) {
            // Row 2, for example, starts at 30 + 260 = 290.
            const std::uint8_t* r = &page.bytes[30 + 130 * static_cast<std::size_t>(i)];
            const std::string code = FieldTrim(r + 10, 20);
            // A blank code ends the page even when the header counts more rows.
            if (code.empty()) break;
            auto* p = new PORTFOLIO_POSITION;
            p->account = FieldTrim(r, 10);
            p->code = code;
            p->name = NameOf(code);
            p->kindA = FieldTrim(r + 30, 2);
            p->kindB = FieldTrim(r + 32, 2);
            p->number1 = GetBE64(r + 34);
            p->number2 = GetBE64(r + 42);
            p->heldQty = GetBE64(r + 50);
            // These amounts arrive as whole hundredths: 123456 becomes 1234.56. amountE is the
            // exception and is taken undivided.
            p->amountA = GetBE64(r + 58) / 100.0;
            p->cost = GetBE64(r + 66) / 100.0;
            p->amountC = GetBE64(r + 74) / 100.0;
            p->flag1 = static_cast<char>(r[82]);
            p->amountD = GetBE64(r + 83) / 100.0;
            p->amountE = static_cast<double>(GetBE64(r + 91));
            p->amountF = GetBE64(r + 99) / 100.0;
            p->flag2 = static_cast<char>(r[107]);
            // ApplyFillPublication builds its key from the same three parts in the same way. If
            // one side changes alone, fills stop finding their rows and add new ones.
            p->key = RightTrim(p->account + p->code + p->kindB);
            Revalue(*p);
            m_result.AddPosition(p, false);
            // Two rows of one code give one entry in codeList, so the code is asked for once and
            // ApplyPriceBatch spreads the answer over both rows.
            m_result.AddCode(code);
        }
    }

    std::string NameOf(const std::string& code) const {
        const char* name = m_pCodes != nullptr ? m_pCodes->GetName(code.c_str()) : nullptr;
        return name != nullptr ? name : "";
    }

    // Puts the rows of the saved codes first, in the saved order, and the others behind them in
    // reply order. With "A,B,C" saved and rows C, A, D received, the result is A, C, D and the
    // saved text becomes "A,C,". D is not added to it. codeList keeps the reply order.
    void ApplyCodeOrder() {
        if (m_codeOrder.empty()) return;
        std::vector<PORTFOLIO_POSITION*> order;
        std::set<std::string> placed, missing;
        bool changed = false;
        std::vector<int> found;
        for (const std::string& code : m_codeOrder) {
            if (m_result.FindByCode(code, found) == 0) {
                missing.insert(code);
                changed = true;
                continue;
            }
            // Copies are needed because ClearPositions deletes the originals before the new order
            // is put in.
            for (int i : found)
                order.push_back(new PORTFOLIO_POSITION(*m_result.positions[static_cast<std::size_t>(i)]));
            placed.insert(code);
        }
        for (const PORTFOLIO_POSITION* p : m_result.positions)
            if (placed.count(p->code) == 0) order.push_back(new PORTFOLIO_POSITION(*p));
        m_result.ClearPositions();
        for (PORTFOLIO_POSITION* p : order)
            m_result.AddPosition(p, false);
        m_result.RebuildIndexes();
        if (changed) {
            std::string text;
            for (const std::string& code : m_codeOrder)
                if (missing.count(code) == 0) text += code + ",";
            const std::string key = m_result.account + m_result.accountKind;
            zel_IniHelp()->WriteString(5, "CODE_ARRAY", key.c_str(), text.c_str(), "vw6033.ini");
        }
    }

    // Drops a held fill subscription before making a new one. "*" covers every account and is used
    // for users who are not customers and for a customer who named no account.
    void SubscribeFills() {
        if (m_nFillId != 0) {
            WexSbc(m_hWnd, m_nFillId);
            m_nFillId = 0;
        }
        const std::string key =
            zeldata::UsertypeIs(zeldata::NC_USERTYPE_CUSTOMER) == 0 || m_result.account.empty()
                ? std::string("*")
                : m_result.account;
        m_nFillId = WexSbExt(m_hWnd, MakeStkPortSubject(key.c_str()), 3, 0);
    }

    // Asks for the prices of the next codes from m_nNextBatch on and moves that mark: 450 codes go
    // out as 200, 200 and 50. With no positions or no code manager there is nothing to ask, and
    // the round is complete at once.
    int SendPriceBatch() {
        if (m_result.positions.empty() || m_pCodes == nullptr) {
            m_nState = 4;
            return 0;
        }
        std::memset(m_inter, 0, sizeof m_inter);
        PutBE64(m_inter, static_cast<std::int64_t>(m_nMask));
        m_inter[8] = '1';
        // The header carries the number of requested items beside the mask, counted over the bits
        // that kItems knows; 29 gives 4.
        int groups = 0;
        for (std::uint64_t bit :
             {0x1ull, 0x4ull, 0x8ull, 0x10ull, 0x100ull, 0x200ull, 0x80000ull, 0x800000ull})
            groups += (m_nMask & bit) != 0 ? 1 : 0;
        const int left = static_cast<int>(m_result.codeList.size()) - m_nNextBatch;
        m_nBatchSize = std::min(kBatch, left);
        for (int i = 0; i < m_nBatchSize; ++i) {
            std::string code = m_result.codeList[static_cast<std::size_t>(m_nNextBatch)];
            code.erase(std::remove(code.begin(), code.end(), ':'), code.end());
            std::uint8_t* entry = m_inter + 35 + 22 * i;
            entry[0] = '1';
            CopyField(entry + 1, 21, code);
            ++m_nNextBatch;
        }
        // Two bytes, high byte first: 200 is written as 0 and 200.
        const auto put16 = [&](int at, int v) {
            m_inter[at] = static_cast<std::uint8_t>(v >> 8);
            m_inter[at + 1] = static_cast<std::uint8_t>(v);
        };
        put16(9, m_nBatchSize);
        put16(11, groups);
        put16(13, 0);
        USER_SESSION_RECORD session{};
        std::memset(session.szAccount, '0', sizeof session.szAccount);
        CopyField(session.szScreen, 5, m_strScreen);
        m_nSnapshotId = SendNgi(m_hWnd, kSnapshot, m_inter, kInterLen, 0, 30, session);
        m_nState = 2;
        return m_nSnapshotId;
    }

    void ApplyPriceBatch(const Reply& reply) {
        // The row layout follows the mask in the reply, not the one requested.
        const std::uint64_t mask = static_cast<std::uint64_t>(GetBE64(&reply.bytes[0]));
        int width = 0;
        for (const Item& item : kItems)
            if ((mask & item.bit) != 0) width += item.width;
        const int count = (reply.bytes[9] << 8) | reply.bytes[10];
        // At most the codes of the batch, and never past the bytes received.
        int rows = std::min(count, m_nBatchSize);
        // Guards the reads below against a count larger than the data. With 30-byte rows and 95
        // bytes after the header, 3 rows are read. A width of zero skips the division; such rows
        // read nothing and match no position.
        if (width > 0) rows = std::min(rows, std::max(0, (reply.size - kInterLen) / width));
        const std::uint8_t* p = &reply.bytes[kInterLen];
        std::vector<int> found;
        for (int i = 0; i < rows; ++i) {
            std::string code;
            char sign = 0;
            // Set to zero for each row, so an item that the mask leaves out is stored as zero and
            // not carried over from the row before.
            float change = 0, price = 0, v100 = 0, v200 = 0, v800000 = 0;
            for (const Item& item : kItems) {
                if ((mask & item.bit) == 0) continue;
                switch (item.bit) {
                    case 0x1:
                        code = RightTrim(FieldText(p, 21));
                        break;
                    case 0x4:
                        sign = static_cast<char>(*p);
                        break;
                    case 0x8:
                        change = GetBEFloat(p);
                        break;
                    case 0x10:
                        price = GetBEFloat(p);
                        break;
                    case 0x100:
                        v100 = GetBEFloat(p);
                        break;
                    case 0x200:
                        v200 = GetBEFloat(p);
                        break;
                    case 0x800000:
                        v800000 = GetBEFloat(p);
                        break;
                    default:
                        break;
                }
                p += item.width;
            }
            m_result.FindByCode(code, found);
            for (int index : found) {
                PORTFOLIO_POSITION& pos = *m_result.positions[static_cast<std::size_t>(index)];
                pos.price = price;
                pos.sign = sign;
                // The snapshot sends the change without its direction; signs '4' and '5' make it
                // negative. A publication's change is taken as it comes.
                pos.change = sign == '4' || sign == '5' ? -change : change;
                // The rate is measured against price minus change. At 90 with sign '5' and change
                // 10 that is -10 * 100 / (90 + 10) = -10. When change equals price the divisor
                // would be zero, so the old rate stays.
                if (pos.change != pos.price)
                    pos.changeRate = static_cast<float>(static_cast<double>(pos.change) * 100 /
                                                        (static_cast<double>(pos.price) - pos.change));
                pos.item100 = v100;
                pos.item200 = v200;
                pos.item800000 = v800000;
                Revalue(pos);
            }
        }
    }

    // Subscribes the first 300 codes in one block; later ones keep their snapshot price without
    // live updates from here. The ids filled into the block are entered in m_prices, which is how
    // OnPublish knows them.
    void SubscribePrices() {
        // A fill during the snapshot may already have subscribed its code singly. That code is in
        // codeList too, so without this cancel it would be subscribed twice.
        if (!m_prices.empty()) CancelPriceSubscriptions();
        if (m_result.positions.empty()) return;
        const int n = std::min(kFirstPrices, static_cast<int>(m_result.codeList.size()));
        std::memset(&m_multi, 0, sizeof m_multi);
        std::memcpy(m_multi.szPrefix, "stcr.*.*.", 9);
        for (int i = 0; i < n; ++i)
            MultiPut(m_multi, i, m_result.codeList[static_cast<std::size_t>(i)]);
        MultiSubscribe(m_hWnd, m_multi, n, MultiLength(n));
        for (int i = 0; i < n; ++i)
            m_prices[m_multi.nIds[i]] = "stcr.";
    }

    void SubscribePrice(const std::string& code) {
        const std::string topic = "stcr.*.*." + code;
        const int id = WexSbExt(m_hWnd, topic.c_str(), 1, 0);
        if (m_multi.nCount < kMultiMax) {
            // The cancel names each subject by the block's prefix and its code, and the request
            // API drops its own entry by the id in the code's slot: both are written here too,
            // for a block that no subscription of all codes has filled (no positions before the
            // fill, or a fill while the snapshot is pending); else the subscription outlives the
            // portfolio.
            std::memcpy(m_multi.szPrefix, "stcr.*.*.", 9);
            m_multi.nIds[m_multi.nCount] = static_cast<std::uint16_t>(id);
            MultiPut(m_multi, m_multi.nCount, code);
            ++m_multi.nCount;
        } else if (id != 0) {
            m_singles.push_back(id);  // beyond the block: cancelled on its own
        }
        m_prices[id] = "stcr.";
    }

    // Cancels the block and the single subscriptions beyond it, then forgets the ids, so a
    // publication still under way is no longer taken as a price.
    void CancelPriceSubscriptions() {
        MultiCancel(m_hWnd, m_multi);
        for (int id : m_singles)
            WexSbc(m_hWnd, id);
        m_singles.clear();
        m_prices.clear();
    }

    void CancelAllSubscriptions() {
        CancelPriceSubscriptions();
        if (m_nFillId != 0) {
            WexSbc(m_hWnd, m_nFillId);
            m_nFillId = 0;
        }
    }

    void ApplyPricePublication(const std::uint8_t* pb) {
        const std::string code = FieldTrim(pb, 20);
        if (code.empty()) return;
        const float price = GetBEFloat(pb + 47);
        std::vector<int> found;
        m_result.FindByCode(code, found);
        for (int index : found) {
            PORTFOLIO_POSITION& p = *m_result.positions[static_cast<std::size_t>(index)];
            // An unchanged price skips the row entirely: no revaluation, no event and no entry in
            // the list, even if other items of the publication differ.
            if (price == p.price) continue;
            p.price = price;
            p.sign = static_cast<char>(pb[75]);
            p.change = GetBEFloat(pb + 76);
            if (p.change != p.price)
                p.changeRate = static_cast<float>(static_cast<double>(p.change) * 100 /
                                                  (static_cast<double>(p.price) - p.change));
            p.item100 = GetBEFloat(pb + 55);
            p.item200 = GetBEFloat(pb + 51);
            // Must follow the new item200, which comes before `price` in the choice of the valuing
            // price. item800000 is not in this reading and keeps its snapshot value.
            Revalue(p);
            RecalcTotals(m_result);
            m_result.eventKind = 1;
            m_items.push_back({1, std::to_string(p.index)});
        }
    }

    void ApplyFillPublication(const std::uint8_t* pb) {
        if (m_pCodes == nullptr) return;
        const std::string account = FieldTrim(pb + 69, 10), code = FieldTrim(pb + 80, 20);
        const std::string kindB = FieldTrim(pb + 102, 2);
        const std::string key = RightTrim(account + code + kindB);
        // The values replace the row's figures and are not added to them, so the same fill applied
        // twice gives the same position. A held quantity of zero leaves the row in place.
        const auto fill = [&](PORTFOLIO_POSITION& p) {
            p.kindB = kindB;
            p.number1 = GetBE64(pb + 104);
            p.number2 = GetBE64(pb + 112);
            p.heldQty = GetBE64(pb + 120);
            p.amountA = GetBE64(pb + 128) / 100.0;
            p.cost = GetBE64(pb + 136) / 100.0;
            p.amountC = GetBE64(pb + 144) / 100.0;
            p.flag1 = static_cast<char>(pb[152]);
            p.amountD = GetBE64(pb + 153) / 100.0;
            p.amountE = static_cast<double>(GetBE64(pb + 161));
            p.amountF = GetBE64(pb + 169) / 100.0;
            p.flag2 = static_cast<char>(pb[79]);
        };
        int index = m_result.FindByKey(key);
        if (index < 0) {
            auto* p = new PORTFOLIO_POSITION;
            p->account = account;
            p->code = code;
            p->kindA = FieldTrim(pb + 100, 2);
            fill(*p);
            p->name = NameOf(code);
            p->key = key;
            // When inserting at the top the answer is 0 and the other rows move down by one, so
            // indexes reported earlier no longer fit.
            index = m_result.AddPosition(p, m_bInsertTop);
            if (index < 0) return;
            // AddCode answers 1 only for a code not seen before, which keeps a second row of a
            // code from subscribing it again.
            if (m_result.AddCode(code) == 1) SubscribePrice(code);
            m_items.push_back({1, std::to_string(index)});
            // 6 marks a row that was added and 5 a row that was updated; price changes set 1.
            m_result.eventKind = 6;
        } else {
            fill(*m_result.positions[static_cast<std::size_t>(index)]);
            m_items.push_back({1, std::to_string(index)});
            m_result.eventKind = 5;
        }
        Revalue(*m_result.positions[static_cast<std::size_t>(index)]);
        RecalcTotals(m_result);
    }

    pal::HWND m_hWnd = 0;
    // 0 idle, 1 inquiry pending, 2 snapshot pending, 4 complete.
    int m_nState = 0;
    int m_nInquiryId = 0;
    int m_nSnapshotId = 0;
    bool m_bFollowUp = false;
    bool m_bCustomer = false;
    std::string m_strScreen, m_strAccount, m_strAccKind;
    int m_nCtrlId = 0;
    bool m_bOnlyRq = false;
    std::uint64_t m_nMask = 29;
    bool m_bInsertTop = false;
    std::vector<std::string> m_codeOrder;
    std::vector<std::string> m_accounts;
    zeldata::IZelTiCodeMgr* m_pCodes = nullptr;
    std::uint8_t m_block[80] = {};
    int m_nUserType = 0;
    char m_followKey[10] = {};
    std::uint8_t m_cFollowFlag = 0;
    std::int32_t m_nFollowCount = 0;
    USER_SESSION_RECORD m_session{};
    // Index in codeList of the first code not yet asked for; it passes the end when the last batch
    // is sent.
    int m_nNextBatch = 0;
    int m_nBatchSize = 0;
    std::uint8_t m_inter[kInterLen] = {};
    MULTI_SB_BLOCK m_multi{};
    // Subscription id to topic head, for block and single subscriptions alike.
    std::map<int, std::string> m_prices;
    std::vector<int> m_singles;
    int m_nFillId = 0;
    std::vector<ItemListEntry> m_items;
    PORTFOLIO_RESULT m_result;
};

}  // namespace

// The caller owns the object and ends it with Release, which deletes it.
ICoreComm* NewPortfolio() {
    return new CPortfolio;
}

}  // namespace detail
}  // namespace zelCoreCom
