// The order and account views (cells 3052 to 3058) with their list request still out when they
// move on, over the real road: the request layer's failure notice (a reply with id 0), an account
// that sends nothing, the view closing and the PC server's end each end the wait level the request
// holds on the tab screen and forget the request, so that its reply, when it comes late, is
// nobody's.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "orders/acctab.h"
#include "orders/dealsummary.h"
#include "orders/historder.h"
#include "orders/orderstatuslist.h"
#include "orders/overnight.h"
#include "orders/portfolio.h"
#include "orders/unmatched.h"
#include "orders_dealhist_road.h"
#include "pal/process.h"
#include "pwctl/pwctl.h"
#include "zelCoreCom/corecomm.h"

namespace {

using namespace dealhist_test;
using namespace std::chrono_literals;

struct View {
    int id;
    const char* subject;
    std::function<int(ICellCommon*)> pending;  // the id of the list request still out, 0 for none
};

const std::vector<View>& Views() {
    static const std::vector<View> views{
        {3052, "jxvds.portfolio.info.inq",
         [](ICellCommon* c) {
             zelCoreCom::ICoreComm* rq = dynamic_cast<CPortfolioWnd*>(c)->GetRequestObject();
             return rq != nullptr ? rq->GetRequestId() : 0;
         }},
        {3053, "jxvds.order.status.inq",
         [](ICellCommon* c) { return dynamic_cast<COrderListWnd*>(c)->GetListRequestId(); }},
        {3054, "jxvds.order.status.inq",
         [](ICellCommon* c) { return dynamic_cast<COrderListWnd*>(c)->GetListRequestId(); }},
        {3055, "jxvds.order.status.inq",
         [](ICellCommon* c) { return dynamic_cast<CUnmatchedWnd*>(c)->GetRequestId(); }},
        {3056, kDealSummarySubject,
         [](ICellCommon* c) { return dynamic_cast<CDealSummaryWnd*>(c)->GetRequestId(); }},
        {3057, kOvernightService,
         [](ICellCommon* c) { return dynamic_cast<COvernightWnd*>(c)->GetListRequest(); }},
        {3058, kHistOrderSubject,
         [](ICellCommon* c) { return dynamic_cast<CHistOrderWnd*>(c)->GetPendingRequest(); }},
    };
    return views;
}

class PendingRoad : public OrderViewRoad {
protected:
    int Waits() const { return pwctl::CQBWaitCursor::GetWaitCursorCount(tab->m_hWnd); }
    // The view asks for the account's list, which the host holds.
    void Ask(const View& v, int sent) {
        host->Command(std::string("hold ") + v.subject);
        dynamic_cast<IAccTab*>(cell)->SetAccount("1234567");
        ASSERT_TRUE(
            host->WaitForCount({"RQ ", std::string("subject=") + v.subject + " "}, sent, zcc_test::kLong))
            << host->Out();
        ASSERT_GE(v.pending(cell), 10);
        ASSERT_EQ(Waits(), 1);
    }
    // The held reply goes out (the host has no fixture: it is an error reply), and is read by nobody.
    void Release(const View& v, int replied) {
        host->Command(std::string("release ") + v.subject);
        ASSERT_TRUE(
            host->WaitForCount({"RP ", std::string("subject=") + v.subject + " "}, replied, zcc_test::kLong))
            << host->Out();
        PumpUntil([] { return false; }, 300ms);
    }
};

// Each view, each way of moving on: the wait level ends at once, the request is forgotten, and its
// late reply shows nothing (an error reply read as the list's would show its text in a box).
TEST_F(PendingRoad, EveryOrderViewDropsItsRequestAndItsWaitWhenItMovesOn) {
    if (RanInRoot()) return;
    Connect();
    SignOnStaff();
    struct Way {
        const char* what;
        std::function<void()> move_on;
    };
    const Way ways[] = {
        {"the failure notice", [&] { cell->SendMessage(2025, 0, 0); }},
        {"an account that sends nothing", [&] { dynamic_cast<IAccTab*>(cell)->SetAccount(""); }},
        {"the view closes",
         [&] {
             tab->UnlinkCell(cell, 0);
             cell->DestroyWindow();
             delete cell;
             cell = nullptr;
         }},
    };
    std::map<std::string, int> sent;
    for (const View& v : Views()) {
        for (const Way& w : ways) {
            SCOPED_TRACE(std::to_string(v.id) + ": " + w.what);
            ASSERT_NE(Make(v.id), nullptr);
            const int n = ++sent[v.subject];
            Ask(v, n);
            w.move_on();
            EXPECT_EQ(Waits(), 0) << "the tab screen still holds the request's wait";
            if (cell != nullptr) {
                EXPECT_EQ(v.pending(cell), 0);
            }
            Release(v, n);
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            EXPECT_EQ(Waits(), 0);
            boxes.clear();
            DropCell();
        }
    }
}

// The PC server ends with every view's list request out: each request fails, and each view ends
// its wait level and forgets its request, well before the wait's own end after 32 seconds.
TEST_F(PendingRoad, TheServerGoingEndsEveryOrderViewsWait) {
    if (RanInRoot()) return;
    Connect();
    SignOnStaff();
    ASSERT_NE(Make(Views().front().id), nullptr);
    std::vector<ICellCommon*> cells{cell};
    for (std::size_t i = 1; i < Views().size(); ++i) {
        ICellCommon* made = tab->GetCell(Views()[i].id, &frame, nullptr);
        ASSERT_NE(made, nullptr);
        cells.push_back(made);
    }
    std::map<std::string, int> sent;
    for (std::size_t i = 0; i < Views().size(); ++i) {
        const View& v = Views()[i];
        host->Command(std::string("hold ") + v.subject);
        dynamic_cast<IAccTab*>(cells[i])->SetAccount("1234567");
        ASSERT_TRUE(host->WaitForCount({"RQ ", std::string("subject=") + v.subject + " "}, ++sent[v.subject],
                                       zcc_test::kLong))
            << host->Out();
        ASSERT_GE(v.pending(cells[i]), 10) << v.id;
    }
    ASSERT_EQ(Waits(), static_cast<int>(Views().size()));
    pal::Process::Kill(serverPid);
    pal::Process::Wait(serverPid, 5000);
    EXPECT_TRUE(PumpUntil([&] { return Waits() == 0; }, zcc_test::kLong)) << Waits() << " waits left";
    for (std::size_t i = 0; i < Views().size(); ++i)
        EXPECT_EQ(Views()[i].pending(cells[i]), 0) << Views()[i].id;
    for (std::size_t i = 1; i < cells.size(); ++i) {
        tab->UnlinkCell(cells[i], 0);
        cells[i]->DestroyWindow();
        delete cells[i];
    }
}

}  // namespace
