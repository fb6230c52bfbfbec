// "stcr." price publications a second through the Current table and the Details panel's three
// live cells (contrast, item statistics, trade bar), each delivery followed by the cells' paint
// offscreen, beside a bare read and byte swap of the same records. This program defines the
// request API functions the cells call: replies and publications come from memory, requests and
// subscriptions get made-up ids, so only the cells' own work is measured.

#include <benchmark/benchmark.h>
#include <array>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_wexapi.h"
#include "extendwnd.h"
#include "market/contrast.h"
#include "market/infownd.h"
#include "market/iteminfo.h"
#include "market/records.h"
#include "market/stdtable.h"
#include "market/tradebar.h"
#include "tabwnd.h"
#include "wexmain32/wexmain32.h"

namespace {

using zeltabbench::g_reply;
using zeltabbench::PutBE;

void PutFloat(std::string& s, std::size_t at, float v) {
    PutBE(s, at, std::bit_cast<std::uint32_t>(v), 4);
}

std::string CurrReply() {
    std::string r(kCurrReplySize, '\0');
    for (const auto& [at, v] : {std::pair{642, 1000.0f}, std::pair{654, 1000.0f}, std::pair{666, 995.0f},
                                std::pair{674, 1010.0f}, std::pair{678, 990.0f}, std::pair{710, 1000.0f}})
        PutFloat(r, static_cast<std::size_t>(at), v);
    PutBE(r, 731, 100000, 8);
    return r;
}

std::string TradeReply() {
    std::string r(kTradeReplySize, '\0');
    std::memcpy(r.data(), "12345", 5);
    PutBE(r, 29, 40, 4);
    PutBE(r, 65, 93000, 4);
    r[109] = 'A';
    std::memcpy(&r[454], "BANK", 4);
    for (int i = 0; i < 40; ++i) {
        const std::size_t at = 582 + 141 * static_cast<std::size_t>(i);
        PutFloat(r, at, 980.0f + static_cast<float>(i));
        PutBE(r, at + 4, 1000 + static_cast<std::uint64_t>(i), 8);
        r[at + 12] = i % 2 == 0 ? '2' : '1';
    }
    return r;
}

// Publications that move the last price, the volume and the value at every step.
std::vector<std::string> Publications() {
    std::vector<std::string> out;
    for (int i = 0; i < 64; ++i) {
        std::string pb(kStcrSize, '\0');
        std::memcpy(pb.data(), "12345", 5);
        PutBE(pb, 31, 93000 + static_cast<std::uint64_t>(i), 4);
        PutFloat(pb, 47, 990.0f + static_cast<float>(i % 20));
        PutBE(pb, 84, 100 + static_cast<std::uint64_t>(i), 8);
        PutBE(pb, 92, 200000 + static_cast<std::uint64_t>(i) * 100, 8);
        PutBE(pb, 108, std::bit_cast<std::uint64_t>(1.0e8 + i * 1000.0), 8);
        pb[116] = i % 2 == 0 ? '2' : '1';
        PutBE(pb, 117, 100000 + static_cast<std::uint64_t>(i) * 60, 8);
        PutBE(pb, 125, 90000 + static_cast<std::uint64_t>(i) * 40, 8);
        out.push_back(pb);
    }
    return out;
}

void Reply(pal::CWnd* wnd, int id, const std::string& reply) {
    g_reply = reply;
    wnd->SendMessage(kTabWexReply, static_cast<pal::WPARAM>(id), 1);
}

struct Screens {
    Screens() {
        host.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP | pal::WS_VISIBLE,
                      pal::RECT{0, 0, 900, 700}, nullptr, 0);
        tab = new CTabWnd();
        tab->Create(5, 0, 0, 880, 680, host.m_hWnd, 7000, kTabScreenDefaultWindowId);
        tab->SetCode("12345");
        for (int id : {3016, 3017}) {
            tab->ShowCell(id, pal::FALSE);
            const auto& ids = tab->GetContainer()->GetTabIds();
            tab->GetContainer()->SelectTab(
                static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin()), pal::TRUE);
        }
        table = dynamic_cast<CStdTableWnd*>(tab->GetContainer()->GetCellOf(3016));
        panel = dynamic_cast<CInfoWnd*>(tab->GetContainer()->GetCellOf(3017));
        if (table == nullptr || panel == nullptr) return;
        Reply(table, table->GetRequestId(), CurrReply());
        Reply(panel->GetItemInfo(), panel->GetItemInfo()->GetRequestId(), CurrReply());
        Reply(panel->GetContrast(), panel->GetContrast()->GetRequestId(), TradeReply());
        Reply(panel->GetTradeBar(), panel->GetTradeBar()->GetRequestId(), TradeReply());
        // The current table is shown beside the panel, so that both paint.
        table->ShowWindow(pal::SW_SHOW);
        table->MoveWindow(0, 0, 880, 160);
        panel->MoveWindow(0, 160, 880, 520);
    }
    ~Screens() {
        if (tab != nullptr) tab->Destroy();
    }
    bool Ready() const {
        return table != nullptr && panel != nullptr && table->GetSubscriptionId() != 0 &&
               panel->GetContrast()->GetSymbolSubscription() != 0 &&
               panel->GetItemInfo()->GetPriceSubscription() != 0 &&
               panel->GetTradeBar()->GetSubscriptionId() != 0;
    }
    pal::CWnd host;
    CTabWnd* tab = nullptr;
    CStdTableWnd* table = nullptr;
    CInfoWnd* panel = nullptr;
};

// The four live cells of the current-price screen and the subscription each one publishes to.
struct LiveTarget {
    pal::CWnd* wnd;
    int id;
};
std::array<LiveTarget, 4> LiveTargets(Screens& s) {
    return {{{s.table, s.table->GetSubscriptionId()},
             {s.panel->GetContrast(), s.panel->GetContrast()->GetSymbolSubscription()},
             {s.panel->GetItemInfo(), s.panel->GetItemInfo()->GetPriceSubscription()},
             {s.panel->GetTradeBar(), s.panel->GetTradeBar()->GetSubscriptionId()}}};
}

void BM_PublicationsThroughTheLiveCells(benchmark::State& state) {
    Screens s;
    if (!s.Ready()) {
        state.SkipWithError("the cells did not subscribe");
        return;
    }
    const std::array<LiveTarget, 4> targets = LiveTargets(s);
    const std::vector<std::string> records = Publications();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto record = reinterpret_cast<pal::LPARAM>(&records[i]);
        for (const LiveTarget& t : targets) {
            t.wnd->SendMessage(kTabWexPublish, static_cast<pal::WPARAM>(t.id & 0xFFFF), record);
            t.wnd->UpdateWindow();
        }
        i = (i + 1) % records.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PublicationsThroughTheLiveCells);

// The floor: the four cells' copies of the record and their byte swaps, nothing else.
void BM_BareReadAndSwap(benchmark::State& state) {
    const std::vector<std::string> records = Publications();
    std::size_t i = 0;
    char copy[kStcrSize];
    for (auto _ : state) {
        for (int cell = 0; cell < 4; ++cell) {
            WexGetPb(reinterpret_cast<pal::LPARAM>(&records[i]), copy, kStcrSize);
            SwapStcr(copy);
            benchmark::DoNotOptimize(copy);
        }
        i = (i + 1) % records.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareReadAndSwap);

// The current-price screen at 1,000 publications a second: one iteration is one frame of 60 a
// second, that is 17 publications delivered to the Current table and the Details panel's three
// cells, then one paint of what changed (the event loop paints once per frame, not once per
// publication). The figure is the time one frame costs.
void BM_CurrentPriceFrameAt1000PerSecond(benchmark::State& state) {
    Screens s;
    if (!s.Ready()) {
        state.SkipWithError("the cells did not subscribe");
        return;
    }
    const std::array<LiveTarget, 4> targets = LiveTargets(s);
    const std::vector<std::string> records = Publications();
    std::size_t i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 17; ++n) {
            const auto record = reinterpret_cast<pal::LPARAM>(&records[i]);
            for (const LiveTarget& t : targets)
                t.wnd->SendMessage(kTabWexPublish, static_cast<pal::WPARAM>(t.id & 0xFFFF), record);
            i = (i + 1) % records.size();
        }
        for (const LiveTarget& t : targets)
            t.wnd->UpdateWindow();
    }
    state.SetItemsProcessed(state.iterations() * 17);
}
BENCHMARK(BM_CurrentPriceFrameAt1000PerSecond)->Unit(benchmark::kMicrosecond);

// Its baseline: a plain Qt widget of the same size that reads the same 17 records and paints a
// table of the same texts (18 labelled figures) once per frame.
class PlainTableWidget : public QWidget {
public:
    std::vector<std::string> texts = std::vector<std::string>(18);

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1c, 0x1e, 0x26));
        p.setPen(QColor(0xe0, 0xe0, 0xe0));
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const QRect cell(static_cast<int>(k % 3) * 290, static_cast<int>(k / 3) * 25, 285, 24);
            p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(texts[k]));
        }
    }
};

void BM_PlainWidgetFrameBaseline(benchmark::State& state) {
    PlainTableWidget widget;
    widget.resize(880, 680);
    widget.show();
    const std::vector<std::string> records = Publications();
    std::size_t i = 0;
    char copy[kStcrSize];
    for (auto _ : state) {
        for (int n = 0; n < 17; ++n) {
            WexGetPb(reinterpret_cast<pal::LPARAM>(&records[i]), copy, kStcrSize);
            SwapStcr(copy);
            float last = 0;
            std::memcpy(&last, copy + 47, 4);
            for (std::size_t k = 0; k < widget.texts.size(); ++k)
                widget.texts[k] = std::to_string(last + static_cast<float>(k));
            i = (i + 1) % records.size();
        }
        widget.repaint();
    }
    state.SetItemsProcessed(state.iterations() * 17);
}
BENCHMARK(BM_PlainWidgetFrameBaseline)->Unit(benchmark::kMicrosecond);

// A tab screen from its opening to its first paint: the tab screen window made, the current-price
// cells shown and their replies taken, then the first paint.
void BM_TabScreenOpenToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        Screens s;
        if (s.table == nullptr) {
            state.SkipWithError("the tab screen made no cells");
            return;
        }
        s.tab->UpdateWindow();
        s.table->UpdateWindow();
        s.panel->UpdateWindow();
    }
}
BENCHMARK(BM_TabScreenOpenToFirstPaint)->Unit(benchmark::kMillisecond);

// Its baseline: a plain Qt window of the same size made, shown and painted once.
void BM_PlainWindowOpenToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        PlainTableWidget widget;
        widget.resize(880, 680);
        widget.show();
        widget.repaint();
    }
}
BENCHMARK(BM_PlainWindowOpenToFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zeltabbench::BenchMain(argc, argv);
}
