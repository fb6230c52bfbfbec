// The financial tabs' symbol header over the real road: hostsim answers "jxiis.stk.curr" with
// records the reply builder writes and publishes "stcr." on command.

#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "fin/symbolinfo.h"
#include "road.h"
#include "zelcontrol/labelex.h"
#include "zeldrawing/color.h"

using namespace zcc_test;

namespace {

// Writes the bits of the float as a 32-bit integer, so the value is not converted: the receiver
// gets the same bit pattern back. It returns the layout so that calls can be chained.
Layout& FinF32(Layout& l, std::size_t at, float v) {
    return l.I32(at, std::bit_cast<std::int32_t>(v));
}

// Builds one inquiry record. The three figures lie back to back, four bytes each from 710, and the
// sign byte follows directly at 722.
std::string FinCurrReply(const char* name, float last, float change, float rate, char sign) {
    Layout l(1872);
    l.Text(22, name);
    FinF32(l, 710, last), FinF32(l, 714, change), FinF32(l, 718, rate);
    l.Byte(722, sign);
    return l.Bytes();
}

// Builds one publication record. Here the sign at 75 comes before the change and the rate, the
// reverse of the inquiry record, so the offsets of the two cannot be shared.
std::string FinStcr(const char* code, float last, float change, float rate, char sign) {
    Layout l(188);
    l.Text(0, code);
    FinF32(l, 47, last);
    l.Byte(75, sign);
    FinF32(l, 76, change), FinF32(l, 80, rate);
    return l.Bytes();
}

class FinRoadTest : public RoadTest {
protected:
    // Writes one script with a reply for each code, keyed by the code in hex, and if asked an
    // error reply for one more. They share a file because the host looks replies up by service, so
    // all codes of a test go into one call.
    void WriteCurr(const std::vector<std::pair<std::string, std::string>>& replies,
                   const std::string& error_code = "") const {
        std::string text;
        for (const auto& [code, data] : replies)
            text += "reply 0 " + Hex(code) + "\nhexdata " + Hex(data) + "\n";
        if (!error_code.empty()) text += "reply 0 " + Hex(error_code) + "\nerror 90001 no data\n";
        qbtest::WriteFile(fixtures + "/rq/jxiis.stk.curr", text);
    }
    // The file is named after the subject, so a second call for that subject replaces what the
    // next publish sends.
    void WritePb(const std::string& subject, const std::string& bytes) const {
        qbtest::WriteFile(fixtures + "/pb/" + subject, "hexdata " + Hex(bytes) + "\n");
    }
    static std::string Text(zelcontrol::ILabelEx* label) { return label->GetText(); }
};

TEST_F(FinRoadTest, SymbolHeaderTakesTheLastInquiryFollowsItsSymbolAndResetsOnAnError) {
    WriteCurr({{"12345", FinCurrReply("First Co", 10.0f, 0.5f, 5.0f, '2')},
               {"ABC", FinCurrReply("Second Co", 12.5f, -1.25f, -9.09f, '5')}},
              "BAD");
    Connect();
    paltest::HostWindow parent(900, 100);
    CSymbolInfoWnd header;
    ASSERT_TRUE(
        header.Create(nullptr, nullptr, 0x56010000, pal::RECT{}, &parent, CSymbolInfoWnd::kControlId));
    header.MoveWindow(0, 0, 800, 30);
    // The width stays 629 although the window was made 800 wide.
    EXPECT_EQ(header.GetWidth(), 629);
    EXPECT_EQ(Text(header.GetPriceLabel()), "0.00");
    EXPECT_EQ(Text(header.GetChangeLabel()), "0.00 (0.00%)");

    // Blanks alone change nothing; two codes in a row: only the second reply is taken.
    EXPECT_FALSE(header.SetCode("   "));
    EXPECT_TRUE(header.SetCode("12345"));
    EXPECT_TRUE(header.SetCode(" ABC "));
    EXPECT_EQ(header.GetCode(), "ABC");
    // The subscription is made after the reply has been taken, so an id other than 0 means that
    // the labels are filled and can be read.
    ASSERT_TRUE(PumpUntil([&] { return header.GetSubscriptionId() != 0; }, kLong)) << host->Out();
    EXPECT_TRUE(host->WaitFor("subject=stcr.*.*.ABC ", kLong));
    EXPECT_EQ(Text(header.GetNameLabel()), "Second Co");
    EXPECT_EQ(Text(header.GetPriceLabel()), "12.50");
    EXPECT_EQ(Text(header.GetChangeLabel()), "-1.25 (-9.09%) ");
    EXPECT_EQ(header.GetPriceLabel()->GetForeColor(), zelGetColor2(34, 0));

    // A publication of the symbol updates the labels; one naming another code does not.
    WritePb("stcr.X.X.ABC", FinStcr("12345", 99.0f, 1.0f, 1.0f, '2'));
    host->Command("publish stcr.X.X.ABC");
    WritePb("stcr.X.X.ABC", FinStcr("ABC", 13.0f, -0.75f, -5.45f, '3'));
    host->Command("publish stcr.X.X.ABC");
    // This waits for any change of the price, not for 13.00. Had the record naming 12345 been
    // taken, the price would turn to 99.00 and the next line would fail.
    ASSERT_TRUE(PumpUntil([&] { return Text(header.GetPriceLabel()) != "12.50"; }, kLong)) << host->Out();
    EXPECT_EQ(Text(header.GetPriceLabel()), "13.00");
    EXPECT_EQ(Text(header.GetChangeLabel()), "-0.75 (-5.45%) ");
    // The change is negative, but the record's sign is '3', and the colour follows the sign.
    EXPECT_EQ(header.GetChangeLabel()->GetForeColor(), zelGetColor2(47, 0));
    EXPECT_EQ(Text(header.GetNameLabel()), "Second Co");
    // By now both replies have come: the first one's was not taken, so nothing renewed the
    // subscription.
    EXPECT_EQ(host->Out().find("SBC "), std::string::npos) << host->Out();
    paltest::SaveScreenshot(paltest::Grab(header), "fin_symbol_header");

    // A host error resets the labels and keeps the subscription it had.
    const int subscription = header.GetSubscriptionId();
    EXPECT_TRUE(header.SetCode("BAD"));
    // The request id goes back to 0 when the request is over, also when it ends in an error.
    ASSERT_TRUE(PumpUntil([&] { return header.GetRequestId() == 0; }, kLong)) << host->Out();
    EXPECT_EQ(Text(header.GetPriceLabel()), "0.00");
    EXPECT_EQ(Text(header.GetChangeLabel()), "0.00 (0.00%)");
    EXPECT_EQ(Text(header.GetNameLabel()), "");
    EXPECT_EQ(header.GetPriceLabel()->GetForeColor(), zelGetColor2(2, 0));
    EXPECT_EQ(header.GetSubscriptionId(), subscription);

    header.DestroyWindow();
    // Only closing the window ends the subscription: the host reports it now, for the symbol that
    // was kept through the error.
    EXPECT_TRUE(host->WaitForCount({"SBC ", "subject=stcr.*.*.ABC "}, 1, kLong)) << host->Out();
}

}  // namespace
