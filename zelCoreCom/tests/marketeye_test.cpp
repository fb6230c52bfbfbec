// The market eye over the real road, with code tables written for the test: its "market.eye"
// block and reply, its multi-subscriptions, publications keeping the items live, and the cancels.

#include <filesystem>

#include "../../zeldata/src/internal.h"
#include "../../zeldata/tests/master_gen.h"
#include "live.h"
#include "zelCoreCom/sisecomm.h"
#include "zeldata/ticodemgr.h"

using namespace zcc_test;
using zelCoreCom::ISiseComm;
using zelCoreCom::MarketEyeResult;

namespace {

struct EyePtr {
    explicit EyePtr(const char* name) : p(zelCoreCom::GetISiseComm(name)) {}
    ~EyePtr() {
        if (p != nullptr) p->Release();
    }
    EyePtr(const EyePtr&) = delete;
    EyePtr& operator=(const EyePtr&) = delete;
    ISiseComm* operator->() const { return p; }
    ISiseComm* p;
};

// A reply row: the code, then the fields of mask 0x7800151d in bit order.
struct Row {
    std::string code;
    char sign = '2';
    int change = 0, price = 0, quote1 = 0, quantity = 0;
    char state = '0';
    int expectedPrice = 0, expectedChange = 0;
    char expectedSign = '2';
    int expectedQuantity = 0;
};
constexpr int kRowLen = 12 + 1 + 4 + 4 + 4 + 4 + 1 + 4 + 4 + 1 + 4;

Layout RowOf(const Row& r) {
    Layout l(kRowLen);
    l.Text(0, r.code)
        .Byte(12, r.sign)
        .I32(13, r.change)
        .I32(17, r.price)
        .I32(21, r.quote1)
        .I32(25, r.quantity);
    l.Byte(29, r.state).I32(30, r.expectedPrice).I32(34, r.expectedChange).Byte(38, r.expectedSign);
    l.I32(39, r.expectedQuantity);
    return l;
}

}  // namespace

class MarketEyeTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        static const std::string masters = [] {
            const std::string dir = qbtest::MakeTempSubdir("masters");
            zdtest::WriteMasters(dir, {300, 10});
            zeldata::detail::SetSysPathForTest(6, dir);
            return dir;
        }();
        zeldata::zelGetITiCodeMgr()->BindTables();
    }
};

TEST_F(MarketEyeTest, OneReplyThenBulkSubscriptionsKeepItemsLive) {
    EXPECT_EQ(zelCoreCom::GetISiseComm("doelwmarketeye"), nullptr);
    const std::vector<std::string> codes = {"A000001", "A000002", "I01", "A000001"};
    Layout reply(2635 + kRowLen * codes.size());
    reply.I64(0, 0x7800151d).Byte(8, '1').Byte(10, 9);  // says 9 rows; 4 were asked for
    for (std::size_t i = 0; i < codes.size(); ++i)
        reply.Byte(35 + 13 * i, codes[i][0] == 'I' ? '5' : '1').Text(36 + 13 * i, codes[i]);
    const Row rows[] = {{"A000001", '2', 500, 10500, 10400, 77},
                        {"A000002", '2', 1, 2, 0, 0, '1', 9000, 100, '5', 5},
                        {"I01", '5', 20, 2500, 0, 1000},
                        {"A000001", '2', 500, 10500, 10400, 77}};
    for (std::size_t i = 0; i < 4; ++i)
        reply.Put(2635 + kRowLen * i, RowOf(rows[i]));
    WriteReplies("market.eye", {{reply.Bytes()}});
    Connect();
    SignOnCustomer();
    // hostsim takes bulk subscriptions as "multi.sbr" requests; a window of the test subscribed
    // on its own makes the link carry these subjects' publications.
    paltest::RecorderTarget helper{"Helper", "helper"};
    for (const char* subject : {"stock.cur.*.A000001", "stock.indexi.I01"}) {
        ASSERT_GE(WexSbExt(helper.hwnd(), subject, 3, 0), 10);
        ASSERT_TRUE(Subscribed(subject));
    }

    EyePtr eye("doElwMarketeye");
    ASSERT_NE(eye.p, nullptr);
    const int id =
        eye->Request("MCODE=A000001,,A000002,XYZ,I01,A000001;REQUEST_ITEM=258;SCREEN_ID=0909", wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Recorded("market.eye", 1));
    const std::string block = Received("market.eye", 1);
    ASSERT_EQ(block.size(), 2635u);
    EXPECT_EQ(BE64(block, 0), 0x7800151f);
    EXPECT_EQ(block[10], 4);   // items
    EXPECT_EQ(block[12], 11);  // known fields: the default ten and 0x100, not 0x2
    EXPECT_EQ(block.substr(35, 8), std::string("1A000001"));
    EXPECT_EQ(block.substr(61, 4), std::string("5I01"));

    pal::LPARAM mapId = 0;
    ASSERT_TRUE(WaitReply(id, &mapId));
    EXPECT_NE(RqLine("market.eye", 1).find(" screen=00909"), std::string::npos) << RqLine("market.eye", 1);
    std::string message;
    ASSERT_TRUE(eye->OnReply(wnd.hwnd(), static_cast<int>(mapId), message)) << message;
    void* out = nullptr;
    ASSERT_TRUE(eye->GetResult(&out));
    auto* r = static_cast<MarketEyeResult*>(out);
    ASSERT_EQ(r->items.size(), 4u);
    EXPECT_EQ(r->items[0]->nKind, 2);
    EXPECT_EQ(r->items[2]->nKind, 3);
    EXPECT_EQ(r->items[0]->nPrice, 10500);
    EXPECT_EQ(r->items[0]->nChange, 500);
    EXPECT_EQ(r->items[0]->nChangeRate, 500);
    EXPECT_EQ(r->items[0]->nQuote1, 10400);
    EXPECT_FALSE(r->items[0]->strName.empty());
    EXPECT_TRUE(r->items[1]->bExpected);
    EXPECT_EQ(r->items[1]->nPrice, 9000);
    EXPECT_EQ(r->items[1]->nChange, -100);
    EXPECT_EQ(r->items[1]->nQuantity, 5);
    EXPECT_EQ(r->items[2]->nChange, -20);
    EXPECT_EQ(r->items[3]->nPrice, 0);  // a code given twice: updates go to the first
    EXPECT_EQ(r->codeIndex.at("A000001"), 0);

    // The bulk subscriptions of prices and quotes reach the host with the codes it does not carry
    // yet (the helper holds A000001's prices and the index); no ELW is listed.
    ASSERT_TRUE(Recorded("multi.sbr", 2));
    const std::string cur = Received("multi.sbr", 1), pbid = Received("multi.sbr", 2);
    EXPECT_EQ(cur.substr(2, 13), std::string("stock.cur.*.") + '\0');
    ASSERT_EQ(cur.size(), 1034u + 21);
    EXPECT_EQ(cur.substr(1034, 7), "A000002");
    EXPECT_EQ(pbid.substr(2, 14), std::string("stock.pbid.*.") + '\0');
    ASSERT_EQ(pbid.size(), 1034u + 42);
    EXPECT_EQ(pbid.substr(1034, 7), "A000001");

    // Publications keep the items live and name the changed item.
    Layout quote(148);
    quote.Text(0, "A000001").I32(21, 600).Byte(25, '2').I32(26, 10600).I32(30, 10000).I32(50, 80).I32(54, -1);
    quote.Byte(105, '0').I32(124, 3);
    EXPECT_TRUE(Deliver(eye.p, "stock.cur.*.A000001", quote.Bytes()));
    EXPECT_EQ(r->items[0]->nPrice, 10600);
    EXPECT_EQ(r->items[0]->nOpen, 10000);
    EXPECT_EQ(r->items[0]->nAmount, 0xFFFFFFFFll);  // zero-extended
    EXPECT_EQ(r->items[0]->nLastNumber, 3);
    std::vector<zelCoreCom::ItemListEntry> items;
    EXPECT_TRUE(eye->GetItemList(items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].strText, "0");
    Layout idx(49);
    idx.Text(0, "I01").I32(16, 2600).Byte(20, '-').I32(21, 30).I32(25, 9).I32(29, 1234);
    EXPECT_TRUE(Deliver(eye.p, "stock.indexi.I01", idx.Bytes()));
    EXPECT_EQ(r->items[2]->nPrice, 2600);
    EXPECT_EQ(r->items[2]->nChange, -30);
    EXPECT_EQ(r->items[2]->nOpen, 2600);
    EXPECT_TRUE(eye->GetItemList(items));
    EXPECT_EQ(items[0].strText, "2");

    // A second reply cancels the bulk subscriptions and subscribes again; the items stay.
    const int cancels = Requests("multi.sbc"), subscriptions = Requests("multi.sbr");
    zelCoreCom::USER_SESSION_RECORD session{};
    const int again = WexRqNgi(wnd.hwnd(), "market.eye", block.data(), static_cast<int>(block.size()), 0, 30,
                               reinterpret_cast<char*>(&session), 1, 0);
    ASSERT_GE(again, 10);
    ASSERT_TRUE(WaitReply(again, &mapId));
    ASSERT_TRUE(eye->OnReply(wnd.hwnd(), static_cast<int>(mapId), message)) << message;
    ASSERT_EQ(r->items.size(), 4u);
    EXPECT_EQ(r->items[0]->nPrice, 10500);
    EXPECT_TRUE(host->WaitForCount({"RQ", "subject=multi.sbc "}, cancels + 1));
    EXPECT_TRUE(host->WaitForCount({"RQ", "subject=multi.sbr "}, subscriptions + 1));
    EXPECT_TRUE(Deliver(eye.p, "stock.cur.*.A000001", quote.Bytes()));
    EXPECT_EQ(r->items[0]->nPrice, 10600);

    // Unsubscribe cancels every bulk subscription and empties the result.
    const int before = Requests("multi.sbc");
    eye->Unsubscribe(wnd.hwnd());
    EXPECT_TRUE(r->items.empty());
    EXPECT_TRUE(host->WaitForCount({"RQ", "subject=multi.sbc "}, before + 1));
}
