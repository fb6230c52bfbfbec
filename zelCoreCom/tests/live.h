#pragma once

// What the tests of the live objects share: fill notices, order-list pages, publications sent by
// hostsim on the test's command and handed to an object, and a listener that records its calls.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "road.h"

namespace zcc_test {

// A fill notice on the wire (142 bytes, numbers big-endian).
struct NoticeSpec {
    int orderNo = 0;
    int orgOrderNo = 0;
    std::string account = "123456789";
    std::string kind = "01";
    std::string code = "A000001";
    int value1 = 0;
    int value2 = 0;
    char event = '1';
    char correction = '1';
    std::string number1 = "00";
    char side = '2';
    std::string number2 = "00";
    char state2 = '1';
    std::string textD;
    std::string market = "01";
    char state5 = '1';
    std::string textB;
};

inline std::string Notice(const NoticeSpec& n) {
    Layout l(142, ' ');
    l.I32(0, n.orderNo).I32(4, n.orgOrderNo).Text(8, n.account).Text(37, n.kind).Text(39, n.code);
    l.Text(51, n.textB).I32(71, n.value1).I32(75, n.value2).Byte(79, n.event).Byte(80, '1');
    l.Text(81, n.number1).Byte(83, n.side).Byte(84, n.correction).Text(85, n.number2).Byte(87, n.state2);
    l.Text(90, n.textD)
        .Text(99, n.market)
        .I64(101, 0)
        .I32(109, 0)
        .I32(113, 0)
        .I32(117, 0)
        .Byte(140, n.state5);
    return l.Bytes();
}

// One row slot of "ord.stk.ordcns.selaccordcns" (1235 bytes).
struct SlotSpec {
    int orderNo = 0;
    std::string code = "A000001";
    char kind = '1';
    char side = '2';
    std::int64_t qty = 0;
    double price = 0;
    std::int64_t unfilled = 0;
    std::int64_t filled = 0;
    double filledPrice = 0;
    int orgOrderNo = 0;
    std::string credit = "00";
    char b1 = '1';
    std::string text576;
    std::string hostName = "HOST NAME";
};

inline Layout OrderSlot(const SlotSpec& s) {
    Layout l(1235);
    const std::string no = std::to_string(s.orderNo);
    if (s.orderNo != 0) l.Text(0, std::string(8 - no.size(), '0') + no);
    l.Byte(63, s.kind).Text(64, "TEXT A").Text(164, no);
    l.Text(238, "01").Text(240, s.code).Text(252, s.hostName).Text(303, "STATE").I64(405, s.qty);
    l.Double(413, s.price).I64(472, s.unfilled).Text(520, std::to_string(s.orgOrderNo)).Text(574, "01");
    l.Text(576, s.text576).Byte(626, s.b1).Text(628, "STATUS").Byte(734, s.side).Text(836, s.credit);
    l.Byte(894, '0').Text(945, "00000E").I64(1210, s.filled).Double(1218, s.filledPrice);
    return l;
}

inline std::string OrderPage(const std::vector<SlotSpec>& rows, const std::string& nextKey = "NEXTKEY") {
    Layout p(111 + 20 * 1235);
    p.I32(0, static_cast<std::int32_t>(rows.size())).Text(4, "123456789").Text(13, "01").Text(15, "HEADER");
    p.Byte(87, 'N').Text(88, nextKey).I64(103, 77);
    for (std::size_t i = 0; i < rows.size(); ++i)
        p.Put(111 + 1235 * i, OrderSlot(rows[i]));
    return p.Bytes();
}

// The screen's listener.
struct ListSink : zelCoreCom::IOrderListSink {
    virtual ~ListSink() = default;
    void OnListChanged(int code, std::string text) override { calls.emplace_back(code, std::move(text)); }
    std::vector<std::pair<int, std::string>> calls;
};
using Calls = std::vector<std::pair<int, std::string>>;

class LiveTest : public RoadTest {
protected:
    // hostsim publishes `data` under `subject`; `handle` runs while the screen window handles the
    // WM_WEX_PB, the only time its delivery record can be read.
    bool Publish(const std::string& subject, const std::string& data,
                 const std::function<void(const paltest::RecordedMessage&)>& handle) {
        bool handled = false;
        wnd.Answer(wexe2e::kWmWexPb, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
            if (!handled) handle(m);
            handled = true;
            return 0;
        });
        qbtest::WriteFile(fixtures + "/pb/" + subject, "hexdata " + Hex(data) + "\n");
        host->Command("publish " + subject);
        const bool got = PumpUntil([&] { return handled; }, kLong);
        wnd.Answer(wexe2e::kWmWexPb, pal::LRESULT{0});
        if (!got) {
            host->Read();
            ADD_FAILURE() << "no publication of " << subject << "\n" << host->Out();
        }
        return got;
    }
    // Publishes and hands the delivery to `object`; its answer.
    template <class Object>
    bool Deliver(Object* object, const std::string& subject, const std::string& data) {
        bool answer = false;
        Publish(subject, data, [&](const paltest::RecordedMessage& m) {
            answer = object->OnPublish(static_cast<int>(m.wParam), m.lParam);
        });
        return answer;
    }
    // hostsim saw `n` subscriptions (cancels) of the subject.
    bool Subscribed(const std::string& subject, int n = 1) {
        return host->WaitForCount({"SB conn", "subject=" + subject + " "}, n);
    }
    // hostsim has written the data of the n-th request of a subject (its RECORD line follows the file).
    bool Recorded(const std::string& subject, int n) {
        return host->WaitFor("RECORD subject=" + subject + " n=" + std::to_string(n) + " ");
    }
    bool Cancelled(const std::string& subject, int n = 1) {
        return host->WaitForCount({"SBC conn", "subject=" + subject + " "}, n);
    }
};

}  // namespace zcc_test
