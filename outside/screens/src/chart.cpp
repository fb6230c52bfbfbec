// A sample chart screen module, demo infrastructure and no product screen: it stands in for the
// outside chart screens the frame hosts. Its screen is the chart window of the chart library: a
// price pane and a volume pane of one-minute bars of the symbol (global code 0), built from the
// symbol's ticks ("jxiis.stk.tick") and kept going by its trades ("stcr.*.*.<code>"): a trade of
// the newest bar's minute moves that bar, a trade of another minute starts a new one.
//
// For those who drive it from outside, the debug output tells its start ("Chart screen N started
// in window W with symbol S"), the bars the ticks gave ("Chart screen N shows B bars of S") and
// its end ("Chart screen N ends").

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GraphPane_MFC/GraphPane_MFC.h"
#include "pal/debug.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "rolbase/rolbase.h"
#include "wexmain32/wexmain32.h"
#include "zelcore/zelcore.h"
#include "zodori.h"

namespace {

constexpr pal::UINT kWexReply = 2025;    // WM_WEX_RP
constexpr pal::UINT kWexPublish = 2031;  // WM_WEX_PB
constexpr char kTickSubject[] = "jxiis.stk.tick";
// The tick reply: a header of 90 bytes with the count at 38, then records of 251 bytes: the time
// (HHMMSS and hundredths) at 4, the price at 16, the volume at 29.
constexpr int kTickHeader = 90, kTickRecord = 251, kTickMax = 230;
// The trade publication: 188 bytes; its time (HHMMSS) at 31, the last price at 47, the trade's
// volume at 84.
constexpr int kTradeSize = 188;
constexpr int kShownBars = 60;  // an hour of bars at most

std::uint32_t Be32(const unsigned char* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}
float BeFloat(const unsigned char* at) {
    return std::bit_cast<float>(Be32(at));
}
std::int64_t Be64(const unsigned char* at) {
    return static_cast<std::int64_t>((std::uint64_t{Be32(at)} << 32) | Be32(at + 4));
}

std::string GlobalSymbol() {
    std::string code;
    if (IGlobal* global = vdd_GetIGlobal()) global->GetGlobalCode(0, code);
    return code;
}

// A one-minute bar; `minute` counts from midnight.
struct Bar {
    int minute = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
    void Take(double price, double traded) {
        if (volume == 0 && open == 0) open = high = low = price;
        high = std::max(high, price);
        low = std::min(low, price);
        close = price;
        volume += traded;
    }
};

graphpane::COleDateTime DateOf(int minute) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    return graphpane::COleDateTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, minute / 60 % 24,
                                   minute % 60, 0);
}

class CChartScreenWnd : public CTChart {
public:
    explicit CChartScreenWnd(int number) : number_(number) {}
    ~CChartScreenWnd() override { DestroyWindow(); }

    // Asks for the ticks of `code` and follows its trades; the bars of another symbol go.
    void Follow(const std::string& code) {
        Drop();
        code_ = code;
        bars_.clear();
        ClearData();
        ReDrawAll();
        if (code_.empty() || m_hWnd == 0) return;
        std::vector<unsigned char> input(61, 0);
        std::memcpy(input.data(), code_.data(), std::min<std::size_t>(code_.size(), 20));
        input[20] = '0';
        input[21] = '1';
        input[41] = static_cast<unsigned char>(kTickMax);
        request_ =
            WexRq(m_hWnd, kTickSubject, input.data(), static_cast<int>(input.size()), 0x1000000, 20, 1, 0, 0);
        if (request_ < 10) request_ = 0;
        const std::string subject = "stcr.*.*." + code_;
        if (subject.size() < 32) subscription_ = WexSbExt(m_hWnd, subject.c_str(), 1, 0);
    }
    const std::string& Code() const { return code_; }

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_DESTROY) Drop();
        if (message == kWexReply) {
            Reply(static_cast<int>(wParam), static_cast<int>(lParam));
            return 1;
        }
        if (message == kWexPublish) {
            Trade(static_cast<int>(wParam), lParam);
            return 0;
        }
        return CTChart::WindowProc(message, wParam, lParam);
    }

private:
    void Drop() {
        if (subscription_ != 0 && m_hWnd != 0) WexSbc(m_hWnd, subscription_);
        subscription_ = 0;
        request_ = 0;
    }

    void Reply(int id, int map) {
        if (request_ == 0 || id != request_) return;
        request_ = 0;
        std::vector<unsigned char> reply(kTickHeader + kTickRecord * kTickMax, 0);
        const int read = WexGetRp(m_hWnd, map, nullptr, reply.data(), static_cast<int>(reply.size()), nullptr,
                                  nullptr, 0, nullptr);
        if (read < kTickHeader) return;
        const int held = (read - kTickHeader) / kTickRecord;
        const int count = std::min<int>({static_cast<int>(Be32(&reply[38])), kTickMax, held});
        // The ticks in the order of their times, whatever order the reply lists them in.
        std::map<int, Bar> minutes;
        std::vector<std::pair<int, int>> order;  // (time, index)
        for (int k = 0; k < count; ++k) {
            const unsigned char* r = &reply[static_cast<std::size_t>(kTickHeader + kTickRecord * k)];
            order.emplace_back(static_cast<int>(Be32(r + 4)) / 100, k);
        }
        std::stable_sort(order.begin(), order.end());
        for (const auto& [time, k] : order) {
            const unsigned char* r = &reply[static_cast<std::size_t>(kTickHeader + kTickRecord * k)];
            const int minute = time / 10000 * 60 + time / 100 % 100;
            Bar& bar = minutes[minute];
            bar.minute = minute;
            bar.Take(BeFloat(r + 16), static_cast<double>(Be64(r + 29)));
        }
        // Trades that came before the ticks stay the newest bars.
        std::vector<Bar> live = std::move(bars_);
        bars_.clear();
        for (const auto& [minute, bar] : minutes)
            bars_.push_back(bar);
        for (const Bar& bar : live)
            bars_.push_back(bar);
        ClearData();
        for (const Bar& bar : bars_)
            AppendData(DateOf(bar.minute), bar.open, bar.high, bar.low, bar.close, bar.volume);
        ShowNewest();
        pal::OutputDebugString("Chart screen " + std::to_string(number_) + " shows " +
                               std::to_string(bars_.size()) + " bars of " + code_);
    }

    void Trade(int id, pal::LPARAM record) {
        if (subscription_ == 0 || (id & 0xFFFF) != (subscription_ & 0xFFFF)) return;
        unsigned char r[kTradeSize] = {};
        if (WexGetPb(record, r, kTradeSize) <= 0) return;
        const double price = BeFloat(r + 47);
        if (!(price > 0)) return;
        const int time = static_cast<int>(Be32(r + 31));
        const int minute = time / 10000 * 60 + time / 100 % 100;
        const double traded = static_cast<double>(Be64(r + 84));
        if (!bars_.empty() && bars_.back().minute == minute) {
            Bar& bar = bars_.back();
            bar.Take(price, traded);
            ModifyLastData(DateOf(bar.minute), bar.open, bar.high, bar.low, bar.close, bar.volume);
            return;
        }
        Bar bar;
        bar.minute = minute;
        bar.Take(price, traded);
        bars_.push_back(bar);
        AppendData(DateOf(bar.minute), bar.open, bar.high, bar.low, bar.close, bar.volume);
        ShowNewest();
    }

    // The newest bars, as many as the panes show, the newest at the right end.
    void ShowNewest() {
        SetDisplayCount(kShownBars, true);
        SetEndPos(GetDataCount());
        ReDrawAll();
    }

    int number_;
    std::string code_;
    std::vector<Bar> bars_;
    int request_ = 0;
    int subscription_ = 0;
};

class CChartScreen : public zelcore::CZelScreen, public zelcore::IZelUnknown {
public:
    explicit CChartScreen(int number) : number_(number) { m_hTBI = tbi_MakeTBI(); }
    ~CChartScreen() override {
        pal::OutputDebugString("Chart screen " + std::to_string(number_) + " ends");
        chart_.reset();
        tbi_RemoveTBI(m_hTBI);
    }

    pal::HRESULT QueryInterface(int id, void** out) override {
        if (out == nullptr) return pal::E_FAIL;
        if (id == zelcore::IID_IZelUnknown) {
            *out = static_cast<zelcore::IZelUnknown*>(this);
            return 0;
        }
        if (id == zelcore::IID_IZelScreen) {
            *out = static_cast<zelcore::IZelScreen*>(this);
            return 0;
        }
        return pal::E_FAIL;
    }
    int AddRef() override { return ++refs_; }
    int Release() override {
        const int left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    zelcore::IZelUnknown* GetUnknown() override { return this; }
    pal::BOOL StartScreen(pal::HWND parent, int screen, pal::DWORD, int x, int y, int cx, int cy) override {
        chart_ = std::make_unique<CChartScreenWnd>(screen);
        chart_->AppendSubChart(SUBCHART_PRICE, 70);
        chart_->AppendSubChart(SUBCHART_VOLUME, 30);
        if (!chart_->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{x, y, x + cx, y + cy},
                            pal::CWnd::FromHandle(parent), static_cast<pal::UINT>(number_))) {
            chart_.reset();
            return pal::FALSE;
        }
        tbi_SetHwnd(m_hTBI, chart_->m_hWnd, 0);
        // Without a size from its host the screen asks for one that shows a morning's bars.
        if (const pal::SIZE given = tbi_GetBasicSize(m_hTBI); given.cx <= 0 || given.cy <= 0)
            tbi_SetBasicSize(m_hTBI, pal::SIZE{640, 420});
        const std::string code = GlobalSymbol();
        pal::OutputDebugString("Chart screen " + std::to_string(screen) + " started in window " +
                               std::to_string(chart_->m_hWnd) + " with symbol " + code);
        chart_->Follow(code);
        return pal::TRUE;
    }
    pal::HWND GetHwnd() override { return chart_ ? chart_->m_hWnd : 0; }
    int OnFrameNotify8(int) override { return 1; }
    int OnFrameNotify9(int) override { return 1; }
    int OnFrameNotify10(int) override {
        FollowSymbol();
        return 1;
    }
    int OnFrameNotify11(int a, int b, int) override {
        // The symbol changed (0x40004).
        if (a == 2 && b == 0x40004) FollowSymbol();
        return 1;
    }

private:
    void FollowSymbol() {
        if (!chart_) return;
        const std::string code = GlobalSymbol();
        if (code != chart_->Code()) chart_->Follow(code);
    }

    int refs_ = 1;
    int number_;
    std::unique_ptr<CChartScreenWnd> chart_;
};

}  // namespace

QB_EXPORT_C zelcore::IZelUnknown* zelCreateScreen(int screen, const char*, zelcore::IZelSite*) {
    return new CChartScreen(screen);
}
