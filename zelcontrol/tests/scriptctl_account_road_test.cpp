// The script-bound account editor over the real request road: on a staff screen it asks the host
// for the name of the account entered; on the builder's design surface (flag 8) it asks nothing,
// and a customer's account combo there is editable.

#include <string>

#include "../controls/controls.h"
#include "../scriptctl/script_accounteditor.h"
#include "../trading/accountdata.h"
#include "../trading/combo.h"
#include "account_road_env.h"
#include "paltest/guitest.h"
#include "scriptctl_fixture.h"

namespace {

using namespace std::string_literals;
using namespace zelcontrol;
using accountroad::Escape;
using accountroad::kThaiTis620;
using accountroad::kThaiUtf8;

using accountroad::kInquiry;

using accountroad::Padded;

using wexe2e::Hex;

class ScriptAccountRoadTest : public accountroad::RoadTest {
protected:
    void SetUp() override {
        source.records = {accountroad::MakeSignOn("staff01", 11, "Officer", {})};
        zelGetAccountInfo()->RemoveAll();
        const std::string info = Padded("1234567", 10) + std::string(45, '\0') + Padded("REF0001", 20) +
                                 Padded("Somchai Jaidee", 200) + Padded(kThaiUtf8, 1200);
        StartRoad({{kInquiry, "reply 0 " + Hex("1234567") + "\ndata " + Escape(info) + "\n"}});
    }
    void TearDown() override {
        zelGetAccountInfo()->RemoveAll();
        accountroad::RoadTest::TearDown();
    }
};

TEST_F(ScriptAccountRoadTest, AsksTheHostForTheNameOnlyOutsideTheDesignSurface) {
    scriptctl_test::Container screen;
    // The design surface first: had it asked, its request would be the first one recorded.
    buCAccountEditor design;
    ASSERT_GT(static_cast<IVDPUIC&>(design).Create(screen.m_hWnd, 0, 0, 380, 24, 8), 0);
    EXPECT_FALSE(design.IsCustomerMode());
    design.SetAccount("1234567");
    EXPECT_EQ(design.PendingRequest(), 0);
    EXPECT_FALSE(design.IsWaiting());

    buCAccountEditor live;
    ASSERT_GT(static_cast<IVDPUIC&>(live).Create(screen.m_hWnd, 0, 30, 380, 24, 0), 0);
    live.SetAccount("1234567");
    EXPECT_GE(live.PendingRequest(), 10);
    ASSERT_TRUE(Pump([&] { return live.NameLabel()->GetWindowText() == kThaiTis620; })) << host->Out();
    ASSERT_TRUE(WaitRequests(kInquiry, 1));
    EXPECT_EQ(Requests(kInquiry), 1);
    EXPECT_EQ(Recorded(kInquiry, 1), "1234567\0\0\0"s);
    std::string name;
    live.GetAccountName(name);
    EXPECT_EQ(name, kThaiTis620);
    EXPECT_TRUE(design.NameLabel()->GetWindowText().empty());
}

TEST_F(ScriptAccountRoadTest, ACustomersComboIsEditableOnTheDesignSurface) {
    source.records = {accountroad::MakeSignOn("cust01", 0, "Somchai", {"1234567A", "7654321T"})};
    scriptctl_test::Container screen;
    buCAccountEditor design, live;
    ASSERT_GT(static_cast<IVDPUIC&>(design).Create(screen.m_hWnd, 0, 0, 380, 24, 8), 0);
    ASSERT_GT(static_cast<IVDPUIC&>(live).Create(screen.m_hWnd, 0, 30, 380, 24, 0), 0);
    ASSERT_TRUE(design.IsCustomerMode());
    EXPECT_EQ(design.Combo()->GetStyle() & 3u, 2u);  // a drop-down with an edit
    EXPECT_EQ(live.Combo()->GetStyle() & 3u, 3u);    // a drop-down list
    EXPECT_EQ(design.GetCount(CAEF_ACCOUNT), 0);     // nothing filled in
    EXPECT_EQ(live.GetCount(CAEF_ACCOUNT), 2);
}

}  // namespace
