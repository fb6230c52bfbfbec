// doElwMarketeye: the current values of up to 200 codes from "market.eye", kept live from
// four bulk subscriptions (traded prices, quotes, ELW values and indexes).

#include <cmath>
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "multisb.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/sisecomm.h"
#include "zelLang/zelLang.h"
#include "zeldata/ticodemgr.h"

namespace zelCoreCom::detail {

namespace {

// Turns a comma-separated code list into one fixed-size request, fills an item per recognised code
// from the reply, and then keeps the items current from bulk subscriptions. Request classifies the
// codes, builds the field mask and sends; OnReply walks the rows by the mask the reply carries and
// then subscribes; OnPublish finds the record kind by subscription id and the item by code. The
// field table drives the request count, the row width and the row offsets alike. A new Request or
// a Reset cancels the subscriptions and frees the items, so results must be read before then. The
// request length is a 35-byte head plus 200 slots of 13 bytes, 2635.
constexpr int kInputLen = 2635;
// The echoed request (2635 bytes) comes first and leaves 77000 bytes for rows, 385 for each of 200
// items.
constexpr int kReplyLen = 79635;
constexpr int kMaxItems = 200;
// Picks ten of the known fields, 39 bytes a row, including both sets of price, change and quantity
// that ApplyRow chooses between. A request can add bits to it but not take them away.
constexpr std::uint64_t kDefaultMask = 0x7800141d;

// The known field bits of the first mask in row order, with their widths.
struct Field {
    std::uint64_t bit;
    int width;
};
// Offsets inside a row come from adding these widths in this order, so moving an entry or changing
// a width shifts the fields behind it.
constexpr Field kFields[] = {{0x1, 12},      {0x4, 1},        {0x8, 4},        {0x10, 4},      {0x20, 4},
                             {0x40, 4},      {0x80, 4},       {0x100, 4},      {0x200, 4},     {0x400, 4},
                             {0x800, 4},     {0x1000, 1},     {0x100000, 4},   {0x400000, 4},  {0x800000, 4},
                             {0x8000000, 4}, {0x10000000, 4}, {0x20000000, 1}, {0x40000000, 4}};

// The values index m_records, kPrefixes and the record sizes in OnPublish, so the three must keep
// this order.
enum Record { kCur, kElw, kPbid, kIndex, kRecords };
constexpr const char* kPrefixes[kRecords] = {"stock.cur.", "elw.", "stock.pbid.*.", "stock.indexi"};

// The change against the earlier price (price - change) in hundredths of a percent, rounded half
// away from zero. Price 308 with change 8 gives 80000 / 300 = 266.67, plus 0.5, cut to 267, or
// 2.67%; price 292 with change -8 gives -267.
int ChangeRate(int price, int change) {
    // Here the earlier price would be 0 and the division below has no meaning.
    if (price == change) return 0;
    double rate = change * 10000.0 / (static_cast<double>(price) - change);
    if (change > 0) rate += 0.5;
    if (change < 0) rate -= 0.5;
    return static_cast<int>(std::trunc(rate));
}

// Building a std::string from a null pointer is undefined, so lookups that may find nothing go
// through here.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

class CMarketEye final : public ISiseComm {
public:
    CMarketEye() {
        for (MULTI_SB_BLOCK& r : m_records)
            std::memset(&r, 0, sizeof r);
        // The block counts are 0 at this point, so the cancel inside Reset sends nothing; what
        // remains is fetching the code manager.
        Reset();
    }
    ~CMarketEye() override { DeleteItems(); }
    // The object owns its items through raw pointers; a copy would delete them a second time.
    CMarketEye(const CMarketEye&) = delete;
    CMarketEye& operator=(const CMarketEye&) = delete;

    // Returns the request id, or 0 when nothing was sent or the send failed.
    int Request(const char* text, pal::HWND wnd) override {
        m_hWnd = wnd;
        // Empties the item list first, so that positions start at 0 and the limit of 200 counts
        // this request's codes alone.
        Unsubscribe(wnd);
        const Params params(text);
        const std::string codes = params.Get("MCODE");
        // Without the code manager no code can be classified; the list then stays empty and the
        // request ends with 0 further down.
        if (m_pCodes != nullptr) {
            std::size_t start = 0;
            // The test is <= so that a last code without a comma is still read. For "A,,B" start
            // goes 0, 2, 3 and then 5, past the size of 4; the empty middle part is skipped. Codes
            // AddItem turns down do not use up the limit.
            while (start <= codes.size() && m_result.items.size() < kMaxItems) {
                const std::size_t comma = codes.find(',', start);
                const std::string code =
                    codes.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                start = comma == std::string::npos ? codes.size() + 1 : comma + 1;
                if (code.empty()) continue;
                AddItem(code);
            }
        }
        // emplace keeps the first entry, so for a code listed twice the rows and notices go to the
        // item with the lower position.
        for (const MarketEyeItem* item : m_result.items)
            m_result.codeIndex.emplace(item->strCode, item->nPosition);
        m_nMask = kDefaultMask;
        const std::string item1 = params.Get("REQUEST_ITEM");
        if (!item1.empty()) m_nMask |= static_cast<std::uint64_t>(std::strtoll(item1.c_str(), nullptr, 10));
        // A missing parameter reads as empty text, which strtoll turns into 0, so no bit is asked
        // for.
        m_nMask2 = static_cast<std::uint64_t>(std::strtoll(params.Get("REQUEST_ITEM2").c_str(), nullptr, 10));
        m_nMask3 = static_cast<std::uint64_t>(std::strtoll(params.Get("REQUEST_ITEM3").c_str(), nullptr, 10));
        // 0x300 joins the two quote bits, 0x100 and 0x200. Unless one of them is asked for,
        // Subscribe leaves out the quote record.
        m_bPbid = (m_nMask & 0x300) != 0;
        m_strScreen = params.Get("SCREEN_ID");
        if (m_strScreen.empty()) m_strScreen = "0000";
        if (m_result.items.empty() || m_pCodes == nullptr) return 0;

        // The buffer is a member and still holds the previous request; a shorter list would
        // otherwise send old codes in its tail.
        std::memset(m_input, 0, sizeof m_input);
        PutBE64(m_input, static_cast<std::int64_t>(m_nMask));
        m_input[8] = '1';
        // Writes the high byte first: 200 items become the bytes 0x00 0xC8.
        const auto put16 = [this](int at, int v) {
            m_input[at] = static_cast<std::uint8_t>(v >> 8);
            m_input[at + 1] = static_cast<std::uint8_t>(v);
        };
        put16(9, static_cast<int>(m_result.items.size()));
        // Counts bits found in the field table alone; other bits stay in the mask that is sent but
        // not in this number. The default mask gives 10.
        int known = 0;
        for (const Field& f : kFields)
            known += (m_nMask & f.bit) != 0 ? 1 : 0;
        put16(11, known);
        PutBE64(m_input + 15, static_cast<std::int64_t>(m_nMask2));
        PutBE64(m_input + 25, static_cast<std::int64_t>(m_nMask3));
        // Slot i is a kind byte at 35 + 13 * i and 12 bytes of code behind it. The last slot, i =
        // 199, starts at 2622 and ends exactly at the request length.
        for (std::size_t i = 0; i < m_result.items.size(); ++i) {
            const MarketEyeItem& item = *m_result.items[i];
            m_input[35 + 13 * i] = item.nKind == 3 ? '5' : '1';
            CopyField(m_input + 36 + 13 * i, 12, item.strCode);
        }
        USER_SESSION_RECORD session{};
        CopyField(session.szScreen, 5, m_strScreen);
        std::memset(session.szAccount, '0', sizeof session.szAccount);
        const int id =
            WexRqNgi(wnd, "market.eye", m_input, kInputLen, 0, 30, reinterpret_cast<char*>(&session), 1, 0);
        // Values below 10 are taken as a failed send and stored as 0, so GetRequestId does not
        // report them as an id.
        m_nRqId = id >= 10 ? id : 0;
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!GetReply(wnd, mapId, kReplyLen, reply, message)) return false;
        const std::uint8_t* p = reply.bytes.data();
        const std::uint64_t mask = static_cast<std::uint64_t>(GetBE64(p));
        // Taken from the mask in the reply, as ApplyRow does, so both agree on the layout. The
        // 12-byte first field is counted even when its bit is clear, which keeps the width above 0
        // for the division below. The default mask gives 39.
        int width = 0;
        for (const Field& f : kFields)
            if (f.bit == 0x1 || (mask & f.bit) != 0) width += f.width;
        // At most the items asked for, and never past the bytes received.
        int rows = std::min<int>((p[9] << 8) | p[10], static_cast<int>(m_result.items.size()));
        // A reply of 2713 bytes has 78 behind the head, room for two rows of 39, whatever count it
        // states. The max turns a reply shorter than the head into no rows.
        rows = std::min(rows, std::max(0, (reply.size - kInputLen) / width));
        for (int i = 0; i < rows; ++i) {
            // The code is read from the echoed request slot, not from the row itself; slot i and
            // row i belong together.
            const std::string code = FieldTrim(p + 36 + 13 * i, 12);
            const std::uint8_t* row =
                p + kInputLen + static_cast<std::size_t>(width) * static_cast<std::size_t>(i);
            const auto it = m_result.codeIndex.find(code);
            // Skipping is harmless to later rows, since their address is computed from i and not
            // from the rows applied.
            if (it == m_result.codeIndex.end()) continue;
            ApplyRow(*m_result.items[static_cast<std::size_t>(it->second)], mask, row);
        }
        // Comes after the rows are in, so that live values are laid over the reply and not the
        // other way round.
        Subscribe();
        return true;
    }

    // Hands out the object's own result, which later notices change in place and the next Request
    // empties.
    bool GetResult(void** result) override {
        *result = &m_result;
        return true;
    }
    int RequestNext(pal::HWND) override { return 0; }
    int GetRequestId() override { return m_nRqId; }
    bool HasNext() override { return false; }
    bool IsCompleted() override { return true; }

    // False means the id is not ours or the record could not be read; true with an empty item list
    // means it was ours but touched no item.
    bool OnPublish(int id, pal::LPARAM record) override {
        // Cleared before the checks, so a notice that is dropped does not leave the previous one's
        // entry for GetItemList.
        m_items.clear();
        const auto it = m_subscriptions.find(id);
        if (it == m_subscriptions.end()) return false;
        const int kind = it->second;
        // Sizes by record kind. The buffer below has the largest of them, 148, and must grow if
        // one of these does.
        static constexpr int kSizes[kRecords] = {148, 131, 30, 49};
        std::uint8_t pb[148] = {};
        if (WexGetPb(record, pb, kSizes[kind]) <= 0) return false;
        const std::string code = FieldTrim(pb, 12);
        const auto found = m_result.codeIndex.find(code);
        if (code.empty() || found == m_result.codeIndex.end()) return true;
        MarketEyeItem& item = *m_result.items[static_cast<std::size_t>(found->second)];
        const auto i32 = [&](int at) { return GetBE32(pb + at); };
        // Goes through the unsigned type so that amounts above 2147483647 stay positive: the bytes
        // B2 D0 5E 00 read as 3000000000.
        const auto u32 = [&](int at) {
            return static_cast<std::int64_t>(static_cast<std::uint32_t>(GetBE32(pb + at)));
        };
        switch (kind) {
            case kCur:
                // The record holds the size of the change and, in a separate byte, its direction;
                // '5' makes it negative.
                item.nChange = pb[25] == '5' ? -i32(21) : i32(21);
                item.nPrice = i32(26);
                item.nOpen = i32(30);
                item.nHigh = i32(34);
                item.nLow = i32(38);
                item.nQuote1 = i32(42);
                item.nQuote2 = i32(46);
                item.nQuantity = i32(50);
                item.nAmount = u32(54);
                item.bExpected = m_result.bExpectedSwitch && (pb[105] == '1' || pb[105] == '5');
                item.nLastAmount = u32(112);
                item.nLastNumber = i32(124);
                // Needs the price and the signed change of this same record, so it stays behind
                // both.
                item.nChangeRate = ChangeRate(item.nPrice, item.nChange);
                break;
            case kPbid:
                item.nQuote1 = i32(12);
                item.nQuote2 = i32(16);
                break;
            case kElw: {
                item.nElw1 = i32(73);
                item.nElw3 = i32(32);
                item.nElw4 = i32(28);
                item.nElw5 = i32(36);
                item.nElw7 = i32(40);
                item.nElw8 = i32(44);
                item.nElw9 = i32(48);
                item.cInTheMoney = static_cast<char>(pb[52]);
                item.nElw10 = i32(53);
                item.nElw11 = i32(57);
                item.nElw12 = i32(61);
                item.nElw13 = i32(65);
                item.nElw14 = i32(77);
                // Multiplied as doubles because two large ints could overflow. With 1500 and 2500
                // the result is 3.75, stored as 4.
                const double product = static_cast<double>(item.nElw5) * item.nElw10 / 1000000.0;
                item.nElw6 = product == 0 ? 0 : static_cast<int>(std::round(product));
                // For 1234 the text is "12.34% ITM" or "12.34% OTM". A value of 0 leaves the
                // earlier text in place.
                if (item.nElw9 != 0) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%.2f%% %s", item.nElw9 / 100.0,
                                  pb[52] == '1' ? "ITM" : "OTM");
                    item.strMoneyness = text;
                }
                break;
            }
            default:
                item.bExpected = false;
                item.nPrice = i32(16);
                // The index record marks a fall with '-', unlike the '5' of the traded price
                // record.
                item.nChange = pb[20] == '-' ? -i32(21) : i32(21);
                item.nChangeRate = ChangeRate(item.nPrice, item.nChange);
                item.nQuantity = i32(25);
                item.nAmount = u32(29);
                // With no opening value held yet, the first price received takes its place; later
                // notices leave it alone.
                if (item.nOpen == 0) item.nOpen = item.nPrice;
                break;
        }
        // Names the changed item by its position in the result; callers fetch it with GetItemList
        // after OnPublish.
        m_items.push_back({1, std::to_string(item.nPosition)});
        return true;
    }

    bool GetItemList(std::vector<ItemListEntry>& list) override {
        list = m_items;
        return true;
    }

    // Frees the items as well, so item pointers taken from GetResult are dead afterwards.
    void Unsubscribe(pal::HWND) override {
        CancelSubscriptions();
        DeleteItems();
    }

    // The object must come from new, as GetISiseComm makes it, and must not be touched after this
    // call.
    void Release() override { delete this; }

    void Reset() override {
        Unsubscribe(m_hWnd);
        // A manager that was not available is asked for again at the next Reset; one already held
        // is kept.
        if (m_pCodes == nullptr) m_pCodes = zeldata::zelGetITiCodeMgr();
    }

    void SetUserValue(IOrderListSink*) override {}
    bool DoCommand(const char*, int, int) override { return false; }

private:
    // Sorts the code into kind 1 (manager kinds 1 and 2), kind 2 (manager kind 1 without 2) or
    // kind 3. Subscribe chooses the records by this kind.
    void AddItem(const std::string& code) {
        const char* c = code.c_str();
        int kind = 0;
        if (m_pCodes->IsCodeOfKind(c, 1) != 0)
            kind = m_pCodes->IsCodeOfKind(c, 2) != 0 ? 1 : 2;
        else if (m_pCodes->IsCodeOfKind(c, 3) != 0)
            kind = 3;
        // A code of no known kind gets no item, so the result can be shorter than the list asked
        // for.
        if (kind == 0) return;
        auto* item = new MarketEyeItem;
        // The position equals the index in the list. codeIndex and the published entries depend on
        // that, so items may be appended but not reordered or removed singly.
        item->nPosition = static_cast<int>(m_result.items.size());
        item->strCode = code;
        item->nKind = kind;
        item->strName = Text(m_pCodes->GetName(c));
        item->strIssuer = Text(m_pCodes->GetElwIssuerCode(c));
        item->strElwText9 = Text(m_pCodes->GetElwText9(c));
        const int callPut = m_pCodes->GetElwCallPut(c);
        // Values other than 0 and 1 leave the text empty.
        item->strCallPut = callPut == 0 ? EXLC("Call") : callPut == 1 ? EXLC("Put") : "";
        // Null, empty or non-numeric text ends up as 0.
        item->nMaster1 = static_cast<int>(std::atol(Text(m_pCodes->GetSubText(c)).c_str()));
        item->nMaster2 = static_cast<int>(std::atol(Text(m_pCodes->GetElwText19(c)).c_str()));
        item->nMaster3 = static_cast<int>(std::atol(Text(m_pCodes->GetElwText18(c)).c_str()));
        item->nMaster4 = m_pCodes->GetElwNum20(c);
        item->nMaster5 = static_cast<int>(m_pCodes->GetElwReal10(c));
        item->nMasterAmount = static_cast<std::int64_t>(m_pCodes->GetElwReal13(c));
        item->dMasterReal = m_pCodes->GetElwReal21(c);
        item->strUnderlying = Text(m_pCodes->GetElwUnderlyingCode(c));
        m_result.items.push_back(item);
    }

    void ApplyRow(MarketEyeItem& item, std::uint64_t mask, const std::uint8_t* row) {
        // Remembers where each field present in this row starts. Absent fields take no bytes, so
        // the same field can lie at different offsets under different masks.
        std::map<std::uint64_t, const std::uint8_t*> at;
        for (const Field& f : kFields) {
            if (f.bit != 0x1 && (mask & f.bit) == 0) continue;
            at[f.bit] = row;
            row += f.width;
        }
        // A field the mask leaves out reads as 0 and overwrites what the item held.
        const auto num = [&](std::uint64_t bit) { return at.count(bit) != 0 ? GetBE32(at[bit]) : 0; };
        const auto chr = [&](std::uint64_t bit) {
            return at.count(bit) != 0 ? static_cast<char>(*at[bit]) : '\0';
        };
        const char state = chr(0x1000);
        item.bExpected = m_result.bExpectedSwitch && (state == '1' || state == '5');
        // With the switch on and state '1' or '5', price, change and quantity come from the second
        // set of fields: the price from 0x8000000 instead of 0x10.
        if (item.bExpected) {
            item.nPrice = num(0x8000000);
            item.nChange = chr(0x20000000) == '5' ? -num(0x10000000) : num(0x10000000);
            item.nQuantity = num(0x40000000);
        } else {
            item.nPrice = num(0x10);
            item.nChange = chr(0x4) == '5' ? -num(0x8) : num(0x8);
            item.nQuantity = num(0x400);
        }
        item.nChangeRate = ChangeRate(item.nPrice, item.nChange);
        item.nOpen = num(0x20);
        item.nHigh = num(0x40);
        item.nLow = num(0x80);
        item.nQuote1 = num(0x100);
        item.nQuote2 = num(0x200);
        item.nValue800000 = num(0x800000);
        item.nValue400000 = num(0x400000);
        item.nAmount = num(0x800);
    }

    void Subscribe() {
        // A later reply cancels the earlier subscriptions and subscribes the items again. The
        // items are kept, not emptied with the cancel: they hold the rows this very reply has just
        // filled, and an emptied result would throw its answer away.
        if (!m_subscriptions.empty()) CancelSubscriptions();
        if (m_result.items.empty()) return;
        const int total = static_cast<int>(m_result.items.size());
        for (int r : {kCur, kElw, kPbid, kIndex}) {
            // Its block was zeroed by the cancel, so a skipped record has nothing left to cancel
            // later.
            if (r == kPbid && !m_bPbid) continue;
            MULTI_SB_BLOCK& block = m_records[r];
            // The prefix and suffixes are copied without a terminator, so the bytes behind them
            // must already be zero.
            std::memset(&block, 0, sizeof block);
            const std::string prefix = r == kCur     ? "stock.cur.*."
                                       : r == kIndex ? "stock.indexi."
                                                     : kPrefixes[r];
            std::memcpy(block.szPrefix, prefix.data(), prefix.size());
            int n = 0;
            for (const MarketEyeItem* item : m_result.items) {
                if (r == kIndex) {
                    if (item->nKind != 3) continue;
                    const std::string& c = item->strCode;
                    // The subject carries the code without a leading 'U': "U001" is subscribed as
                    // "001".
                    MultiPut(block, n++, !c.empty() && c[0] == 'U' ? c.substr(1) : c);
                } else if (r == kElw) {
                    // The ELW record is asked for kind 1 alone, and its subjects end in ".*".
                    if (item->nKind == 1) MultiPut(block, n++, item->strCode + ".*");
                } else if (item->nKind == 1 || item->nKind == 2) {
                    MultiPut(block, n++, item->strCode);
                }
            }
            // n is the number of slots filled, while the length covers one slot per item; slots
            // not filled are sent as zeros.
            MultiSubscribe(m_hWnd, block, n, MultiLength(total));
            // Remembers which record an id belongs to, so that OnPublish knows the layout to read.
            for (int k = 0; k < n; ++k)
                m_subscriptions.emplace(block.nIds[k], r);
        }
    }

    // Blocks with a count of 0 are passed over, so calling this twice does no harm. The items
    // stay.
    void CancelSubscriptions() {
        for (MULTI_SB_BLOCK& block : m_records)
            MultiCancel(m_hWnd, block);
        m_subscriptions.clear();
    }

    void DeleteItems() {
        for (MarketEyeItem* item : m_result.items)
            delete item;
        m_result.items.clear();
        // The index holds positions in the list just emptied, so the two are cleared together.
        m_result.codeIndex.clear();
    }

    pal::HWND m_hWnd = 0;
    int m_nRqId = 0;
    std::uint64_t m_nMask = kDefaultMask, m_nMask2 = 0, m_nMask3 = 0;
    std::uint8_t m_input[kInputLen] = {};
    bool m_bPbid = false;
    MULTI_SB_BLOCK m_records[kRecords]{};
    std::map<int, int> m_subscriptions;  // id -> record
    std::vector<ItemListEntry> m_items;
    std::string m_strScreen;
    // Not deleted here. While it is null, Request sends nothing.
    zeldata::IZelTiCodeMgr* m_pCodes = nullptr;
    MarketEyeResult m_result;
};

}  // namespace

}  // namespace zelCoreCom::detail

namespace zelCoreCom {

// Gives null for an unknown name and also when memory runs out. The caller ends the object's life
// with Release.
ISiseComm* GetISiseComm(const char* pszClassName) {
    if (pszClassName == nullptr || std::strcmp(pszClassName, "doElwMarketeye") != 0) return nullptr;
    try {
        return new detail::CMarketEye;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace zelCoreCom
