// The demo's market: code master rows and the host's big-endian replies and publications.

#include "market_fixtures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

#include "pal/text.h"
#include "wexe2e/local_host.h"
#include "wexe2e/signon.h"

namespace qbdemo {

namespace {

// A record of fixed size with big-endian numbers, as the host writes them.
class Record {
public:
    explicit Record(std::size_t size) : bytes_(size, '\0') {}
    Record& Text(std::size_t at, const std::string& text) {
        std::memcpy(&bytes_[at], text.data(), std::min(text.size(), bytes_.size() - at));
        return *this;
    }
    Record& Byte(std::size_t at, char c) {
        bytes_[at] = c;
        return *this;
    }
    Record& I32(std::size_t at, std::int32_t v) { return Be(at, static_cast<std::uint32_t>(v), 4); }
    Record& F32(std::size_t at, float v) { return Be(at, std::bit_cast<std::uint32_t>(v), 4); }
    Record& I64(std::size_t at, std::int64_t v) { return Be(at, static_cast<std::uint64_t>(v), 8); }
    Record& F64(std::size_t at, double v) { return Be(at, std::bit_cast<std::uint64_t>(v), 8); }
    const std::string& Bytes() const { return bytes_; }

private:
    Record& Be(std::size_t at, std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (width - 1 - i)));
        return *this;
    }
    std::string bytes_;
};

// Whole or not at all: the host reads a fixture as each request comes, and the order desk writes
// the books again while the host runs.
void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string part = path + ".part";
    std::ofstream(part, std::ios::binary) << text;
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
}

std::string Bytes(const DemoStock& s) {
    return s.thai ? pal::ToCp874(s.name) : pal::ToCp949(s.name);
}

// The price step of the market's band (a Korean stock by the won, a Thai one by the satang).
float Step(const DemoStock& s) {
    if (s.thai) return s.last < 25 ? 0.05f : s.last < 100 ? 0.25f : s.last < 200 ? 0.5f : 1.0f;
    return s.last < 50000 ? 50.0f : s.last < 200000 ? 100.0f : 500.0f;
}

// The day's open, high and low: the day opened a step over the previous close, and its high and
// low take in the open, the morning's ticks (the last price three steps either way) and every
// trade of the round the host plays (two steps either way), so that the current-price reply, the
// ticks and each trade tell one market.
struct DayRange {
    float open, high, low;
};
DayRange DayOf(const DemoStock& s) {
    const float step = Step(s), open = s.prev_close + step;
    return {open, std::max(open, s.last + 3 * step), std::min(open, s.last - 3 * step)};
}

// The current-price reply (1,872 bytes).
std::string CurrReply(const DemoStock& s) {
    const float change = s.last - s.prev_close, step = Step(s);
    const DayRange day = DayOf(s);
    Record r(1872);
    r.Text(22, Bytes(s));
    r.F32(642, s.prev_close)
        .F32(646, s.prev_close * 1.3f)
        .F32(650, s.prev_close * 0.7f)
        .F32(654, s.prev_close);
    r.F32(666, day.open).F32(670, day.open).F32(674, day.high);
    r.F32(678, day.low).F32(682, s.last).I64(686, s.volume / 50);
    r.F32(710, s.last).F32(714, change).F32(718, 100.0f * change / s.prev_close);
    r.Byte(722, change > 0 ? '2' : change < 0 ? '5' : '3');
    r.I64(731, s.volume).F64(739, static_cast<double>(s.volume) * s.last / 1000.0);
    r.I64(771, s.volume * 11 / 20).F64(779, static_cast<double>(s.volume) * s.last * 0.55 / 1000.0);
    r.I64(795, s.volume * 9 / 20).F64(803, static_cast<double>(s.volume) * s.last * 0.45 / 1000.0);
    r.F64(1019, 12.4).F64(1027, 1.3).F64(1051, 2.1);
    r.F32(1079, s.last - step).F32(1083, s.last).F32(1111, s.last * 1.25f);
    r.F64(1736, static_cast<double>(s.last) * 5.9e6);
    r.F32(1753, 1.2f).F32(1757, -2.4f).F32(1761, 6.8f).F32(1765, s.last * 0.72f);
    r.F64(1783, static_cast<double>(s.volume) * s.prev_close * 0.9 / 1000.0);
    return r.Bytes();
}

// Trades by price: the rows around the last price (582-byte head, 141-byte rows).
std::string TradeReply(const DemoStock& s) {
    constexpr int kRows = 11;
    Record r(582 + 141 * 200);
    r.Text(0, s.code).I32(29, kRows).I32(65, 93005).F32(69, s.prev_close);
    r.I64(73, s.volume).I64(81, s.volume * 11 / 20).I64(89, s.volume * 9 / 20);
    r.Byte(109, 'A').I64(110, 5000000).I64(118, 2800000).I64(126, 2200000);
    r.I64(146, 700000).I64(154, 380000).I64(162, 320000);
    r.Text(186, s.thai ? "Energy" : "Electronics").Text(454, s.thai ? "  ENERG " : "  ELEC  ");
    const float step = Step(s);
    for (int i = 0; i < kRows; ++i) {
        const std::size_t at = 582 + 141 * static_cast<std::size_t>(i);
        const float price = s.last + static_cast<float>(5 - i) * step;
        r.F32(at, price).I64(at + 4, 1000 + 730LL * ((i * 7) % 11)).Byte(at + 12, i % 3 == 0 ? '1' : '2');
    }
    return r.Bytes();
}

// Ticks: a 90-byte head with the count and 251-byte records (time stamp, price, volume, side).
std::string TickReply(const DemoStock& s) {
    constexpr int kTicks = 40;
    Record r(90 + 251 * kTicks);
    r.I32(38, kTicks);
    const float step = Step(s);
    for (int k = 0; k < kTicks; ++k) {
        const std::size_t at = 90 + 251 * static_cast<std::size_t>(k);
        const int seconds = 9 * 3600 + 5 * 60 + 17 * k;
        const std::int32_t stamp =
            (seconds / 3600) * 1000000 + (seconds / 60 % 60) * 10000 + (seconds % 60) * 100;
        const float price = s.last + static_cast<float>((k * 5) % 7 - 3) * step;
        r.I32(at + 4, stamp)
            .F32(at + 16, price)
            .I64(at + 29, 10 + (k * 37) % 400)
            .Byte(at + 85, k % 2 ? 1 : 2);
    }
    return r.Bytes();
}

// A trade publication (188 bytes), the ticker's name first.
std::string Trade(const DemoStock& s, int n) {
    const float step = Step(s), last = s.last + static_cast<float>(n % 5 - 2) * step,
                change = last - s.prev_close;
    Record r(188);
    r.Text(0, s.latin);
    const int seconds = 9 * 3600 + 30 * 60 + n;
    r.I32(31, (seconds / 3600) * 10000 + (seconds / 60 % 60) * 100 + seconds % 60);
    const DayRange day = DayOf(s);
    r.F32(35, day.open).F32(39, day.high).F32(43, day.low).F32(47, last);
    r.F32(51, last - step).F32(55, last).Byte(75, change > 0 ? '2' : change < 0 ? '5' : '3').F32(76, change);
    r.F32(80, 100.0f * change / s.prev_close).I64(84, 10 + n % 90).I64(92, s.volume + n * 10);
    r.F64(108, static_cast<double>(s.volume) * last / 1000.0).Byte(116, n % 2 ? '1' : '2');
    return r.Bytes();
}

constexpr double kMillion = 1e6;

// A stock's books as the demo makes them up from its price and volume: shares, and equity, assets
// and revenue of a year `back` years before the last (each year 6% below the next).
struct Books {
    double shares, equity, assets, revenue, profit;
};
Books BooksOf(const DemoStock& s, int back) {
    const double shares = static_cast<double>(s.volume) * 40, scale = std::pow(1.06, -back);
    const double equity = shares * s.last * 0.6 * scale, revenue = equity * 0.8;
    return {shares, equity, equity * 1.8, revenue, revenue * 0.09};
}

// The financial figures: five years of books (block A: assets, liabilities, equity, revenue, net
// profit, shares, EPS, book value) and the market ratios at five dates (block B: close, market
// cap in millions, P/E, P/BV, dividend yield, ROA, ROE, profit margin), 1,460 bytes.
std::string FinReply(const DemoStock& s) {
    constexpr int kYears = 5;
    Record r(1460);
    r.I32(20, kYears).I32(24, kYears);
    for (int k = 0; k < kYears; ++k) {
        const Books b = BooksOf(s, kYears - 1 - k);
        const std::size_t a = 28 + 91 * static_cast<std::size_t>(k);
        r.I32(a, 20211231 + 10000 * k);
        // The money figures in millions, the unit the financial screens show them in.
        const double year[] = {b.assets / kMillion, (b.assets - b.equity) / kMillion,
                               b.equity / kMillion, b.revenue / kMillion,
                               b.profit / kMillion, b.shares,
                               b.profit / b.shares, b.equity / b.shares};
        for (std::size_t v = 0; v < 8; ++v)
            r.F64(a + 4 + 8 * v, year[v]);
        const std::int32_t dates[kYears] = {20251231, 20260331, 20260630, 20260930, 20261214};
        const double close = s.prev_close + (s.last - s.prev_close) * k / (kYears - 1);
        const Books now = BooksOf(s, 0);
        const std::size_t d = 756 + 88 * static_cast<std::size_t>(k);
        r.I32(d, dates[k]);
        const double ratios[] = {close,
                                 close * now.shares / 1e6,
                                 close * now.shares / now.profit,
                                 close * now.shares / now.equity,
                                 2.1,
                                 100 * now.profit / now.assets,
                                 100 * now.profit / now.equity,
                                 100 * now.profit / now.revenue};
        for (std::size_t v = 0; v < 8; ++v)
            r.F64(d + 4 + 8 * v, ratios[v]);
    }
    return r.Bytes();
}

// The financial summary: eight quarters (yyyymm) of eleven items, each its last value and its
// changes year on year and quarter on quarter in percent, 2,188 bytes.
std::string FinSummaryReply(const DemoStock& s) {
    constexpr int kQuarters = 8;
    Record r(2188);
    r.I32(20, kQuarters);
    for (int q = 0; q < kQuarters; ++q) {
        const std::size_t at = 24 + 268 * static_cast<std::size_t>(q);
        const int month = 3 * ((q + 3) % 4) + 3, year = 2024 + (q + 3) / 4;
        r.I32(at, year * 100 + month);
        const Books b = BooksOf(s, 0);
        const double growth = 1 + 0.015 * (q - kQuarters + 1);
        // Revenues, liabilities, net profit, EBITDA and EBIT in millions, as the screen's unit says.
        const double items[] = {b.revenue / 4 * growth / kMillion,
                                (b.assets - b.equity) * growth / kMillion,
                                31.5,
                                b.profit / 4 * growth / kMillion,
                                b.profit / 4 / b.shares * growth,
                                100 * b.profit / b.assets,
                                100 * b.profit / b.equity,
                                b.profit / 4 * 1.9 * growth / kMillion,
                                b.profit / 4 * 1.3 * growth / kMillion,
                                100 * b.profit / b.revenue,
                                (b.assets - b.equity) / b.equity};
        for (std::size_t k = 0; k < 11; ++k)
            r.F64(at + 4 + 24 * k, items[k])
                .F64(at + 12 + 24 * k, 6.0 + q % 3)
                .F64(at + 20 + 24 * k, 1.5 - q % 2);
    }
    return r.Bytes();
}

// The major shareholders: the last price, the date of the list and five holders (rank, name,
// shares, percent), 22,211 bytes.
std::string ShareholderReply(const DemoStock& s) {
    static const char* const holders[] = {"National Pension Service", "Founders Holding Co., Ltd.",
                                          "Thai NVDR Co., Ltd.", "Overseas Index Fund",
                                          "Employees' Savings Fund"};
    const double shares = BooksOf(s, 0).shares;
    const float percent[] = {12.4f, 9.8f, 6.1f, 4.7f, 2.3f};
    Record r(22211);
    r.F32(20, s.last).I32(24, 20261130).I32(28, 5);
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t at = 51 + 554 * i;
        r.Byte(at + 1, static_cast<char>(i + 1)).Text(at + 2, holders[i]);
        r.I64(at + 542, static_cast<std::int64_t>(shares * percent[i] / 100)).F32(at + 550, percent[i]);
    }
    return r.Bytes();
}

}  // namespace

const std::vector<DemoStock>& DemoStocks() {
    static const std::vector<DemoStock> stocks = {
        {"005930", "삼성전자", "SAMSUNG ELEC", false, 71200, 72300, 11842031},
        {"000660", "SK하이닉스", "SK HYNIX", false, 131500, 129800, 3120442},
        {"035420", "NAVER", "NAVER", false, 214000, 216500, 612004},
        {"035720", "카카오", "KAKAO", false, 53800, 54200, 1840201},
        {"005380", "현대차", "HYUNDAI MTR", false, 187400, 189900, 702311},
        {"051910", "LG화학", "LG CHEM", false, 452000, 447500, 221903},
        {"005490", "POSCO홀딩스", "POSCO HLDGS", false, 389000, 391500, 301877},
        {"105560", "KB금융", "KB FINANCIAL", false, 57600, 58100, 1022950},
        {"068270", "셀트리온", "CELLTRION", false, 176300, 174900, 512083},
        {"207940", "삼성바이오로직스", "SAMSUNG BIO", false, 781000, 786000, 60213},
        {"000270", "기아", "KIA", false, 88700, 89600, 1290381},
        {"012330", "현대모비스", "HYUNDAI MOBIS", false, 231000, 229500, 190442},
        {"055550", "신한지주", "SHINHAN FIN", false, 38950, 39200, 1502934},
        {"066570", "LG전자", "LG ELEC", false, 97800, 98400, 720114},
        {"028260", "삼성물산", "SAMSUNG C&T", false, 118200, 117600, 301229},
        {"096770", "SK이노베이션", "SK INNOVATION", false, 134700, 136100, 402981},
        {"017670", "SK텔레콤", "SK TELECOM", false, 51200, 51300, 390112},
        {"030200", "KT", "KT", false, 33850, 34100, 820331},
        {"PTT", "ปตท.", "PTT", true, 34.25f, 34.50f, 40211300},
        {"AOT", "ท่าอากาศยานไทย", "AOT", true, 66.75f, 66.25f, 18203400},
        {"CPALL", "ซีพี ออลล์", "CPALL", true, 61.50f, 62.00f, 22014100},
        {"KBANK", "ธนาคารกสิกรไทย", "KBANK", true, 128.50f, 130.00f, 9120300},
        {"SCB", "เอสซีบี เอกซ์", "SCB", true, 104.00f, 103.50f, 7310200},
        {"ADVANC", "แอดวานซ์ อินโฟร์ เซอร์วิส", "ADVANC", true, 212.00f, 214.00f, 5021900},
        {"BDMS", "กรุงเทพดุสิตเวชการ", "BDMS", true, 28.75f, 29.00f, 51230200},
        {"GULF", "กัลฟ์ เอ็นเนอร์จี", "GULF", true, 46.50f, 46.25f, 30122100},
        {"BBL", "ธนาคารกรุงเทพ", "BBL", true, 146.00f, 147.50f, 4120800},
        {"DELTA", "เดลต้า อีเลคโทรนิคส์", "DELTA", true, 82.25f, 84.50f, 26018200},
    };
    return stocks;
}

void WriteCodeMaster(const std::string& system_data) {
    // Stocks: code | flag | name | kind | market.
    std::string smast;
    for (const DemoStock& s : DemoStocks())
        smast += std::string(s.code) + "|1|" + Bytes(s) + "|F|" + (s.thai ? "S" : "A") + "\n";
    WriteText(system_data + "/smast.dat", smast);
    // Indices: a leading field | market | group | group kind | name | code.
    struct Index {
        const char* name;
        bool thai;
        const char* market;
        const char* code;
    };
    const Index indices[] = {
        {"코스피", false, "A", "0001"},   {"코스닥", false, "A", "1001"}, {"코스피200", false, "A", "2001"},
        {"SET", true, "S", "SET"},        {"SET50", true, "S", "SET50"},  {"ดัชนีพลังงาน", true, "S", "ENERG"},
        {"ดัชนีธนาคาร", true, "S", "BANK"},
    };
    std::string imast;
    for (const Index& i : indices)
        imast += std::string("I|") + i.market + "|" + i.code + "|I|" +
                 (i.thai ? pal::ToCp874(i.name) : pal::ToCp949(i.name)) + "|" + i.code + "\n";
    WriteText(system_data + "/imast.dat", imast);
}

void WriteCustomer(const std::string& fixtures) {
    // The demo user's sign-on answer comes first, before the shipped answers for other users.
    const std::string path = fixtures + "/rq/jxots.customer.login.prc";
    std::string shipped;
    {
        std::ifstream in(path, std::ios::binary);
        shipped.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string record =
        wexe2e::SignOnRecord(1, kDemoUser, "C0012345", "Demo Customer", DemoAccounts());
    WriteText(path, "# The demo customer: signed on, with two accounts.\nreply 0 " + wexe2e::Hex(kDemoUser) +
                        "\nhexdata 30" + wexe2e::Hex(record) + "\n" + shipped);
}

const std::vector<std::string>& DemoAccounts() {
    static const std::vector<std::string> accounts = {"1234567", "7654321"};
    return accounts;
}

namespace {

const std::vector<DemoOrder>& DemoOrders() {
    static const std::vector<DemoOrder> orders = {
        {1, 5001, "1234567", "090512", "005930", 'B', 10, 7220000, 10, 0, '2'},
        {2, 5002, "1234567", "091044", "PTT", 'S', 500, 3450, 0, 500, '0'},
        {3, 5003, "1234567", "092310", "000660", 'B', 5, 12950000, 2, 3, '1'},
        {4, 5004, "7654321", "093001", "KBANK", 'B', 100, 13000, 0, 100, '0'},
        {5, 5005, "7654321", "093512", "035420", 'S', 3, 21650000, 3, 0, '2'},
    };
    return orders;
}

std::string OrderRow(const DemoOrder& o) {
    Record r(170);
    r.Text(0, kDemoUser).I32(45, 1).Text(49, o.account).Byte(59, o.action).I32(60, o.key).I32(72, o.orderNo);
    r.Text(80, o.time).Text(86, o.symbol).Byte(106, ' ').Byte(107, o.side).I32(108, o.volume);
    r.I32(116, o.price).I32(120, o.matched).I32(124, o.matched > 0 ? o.price : 0).Byte(128, o.status);
    r.Text(129, "000").Byte(132, ' ').Byte(133, ' ').Byte(134, ' ').I32(162, o.open);
    if (!o.cancelTime.empty()) r.I32(152, o.volume - o.matched).Text(156, o.cancelTime);
    return r.Bytes();
}

// A reply page of the orders that pass `keep`, the last page (no continuation keys).
template <class Keep>
std::string OrderPage(const std::vector<DemoOrder>& orders, Keep keep) {
    std::string rows;
    std::int32_t count = 0;
    for (const DemoOrder& o : orders)
        if (keep(o)) {
            rows += OrderRow(o);
            ++count;
        }
    Record head(20);
    head.I32(16, count);
    return head.Bytes() + rows;
}

std::string Notice(const DemoOrder& o, char type) {
    Record n(430);
    n.Text(2, kDemoUser).I32(67, 1).Text(71, o.account).Byte(81, type).I32(82, o.key).I32(94, o.orderNo);
    n.Text(98, o.symbol).Byte(118, ' ').Byte(119, o.side).I32(120, o.volume).I32(128, o.price);
    // The time: the order's (its change's) for a record the account has not heard of, the
    // cancel's for a cancel.
    n.Byte(132, ' ').Byte(133, ' ').Byte(134, ' ').Text(156, o.cancelTime.empty() ? o.time : o.cancelTime);
    n.I32(166, o.matched).I32(170, o.matched > 0 ? o.price : 0).I32(182, o.open).Byte(190, o.status);
    n.Text(191, "000");
    char text[64] = "Order accepted";
    if (o.status == '2')
        std::snprintf(text, sizeof text, "Matched %d shares at %.2f", o.matched, o.price / 100.0);
    else if (o.status == '4')
        std::snprintf(text, sizeof text, "Cancelled %d shares", o.volume - o.matched);
    else if (o.status == '5')
        std::snprintf(text, sizeof text, "Changed to %.2f", o.price / 100.0);
    n.Text(204, text);
    return n.Bytes();
}

// The order detail popup's answer of an order: its details (one record of 320 bytes).
std::string DetailsReply(const DemoOrder& o) {
    Record head(20);
    head.I32(16, 1);
    Record r(320);
    r.Text(49, o.account).I32(60, o.key).I32(72, o.orderNo).I32(76, 20261214).Text(80, o.time);
    r.Text(86, "T001").Text(90, o.symbol).Byte(110, ' ').Byte(111, o.side).I32(112, o.volume);
    r.I32(120, o.price).I32(124, o.matched).Byte(132, o.status).Text(133, "000").Byte(136, ' ');
    r.Byte(137, ' ').Byte(138, ' ');
    if (!o.cancelTime.empty()) r.Text(143, o.cancelTime).I32(149, o.volume - o.matched);
    return head.Bytes() + r.Bytes();
}

std::string FieldText(const std::string& block, std::size_t at, std::size_t size) {
    std::string text = block.substr(at, size);
    text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
    return text;
}

std::int32_t BeInt(const std::string& block, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(block[at + i]);
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::optional<OrderAmendment> ReadAmendmentBlock(const std::string& block) {
    // The kind at 124, the order number at 137, volume and price as for a new order.
    if (block.size() != 230 || (block[124] != 'G' && block[124] != 'F')) return std::nullopt;
    return OrderAmendment{block[124], BeInt(block, 137), BeInt(block, 163), BeInt(block, 171)};
}

std::int32_t PlacedOrderNo() {
    return DemoOrders().back().orderNo + 1;
}

std::optional<PlacedOrder> ReadOrderBlock(const std::string& block) {
    // The block: account at 101 (10), kind at 124, symbol at 141 (20), side at 162, volume at
    // 163 and price at 171 (big-endian).
    if (block.size() != 230 || block[124] != 'D') return std::nullopt;
    PlacedOrder o;
    o.account = FieldText(block, 101, 10);
    o.symbol = FieldText(block, 141, 20);
    o.side = block[162];
    o.volume = BeInt(block, 163);
    o.price = BeInt(block, 171);
    if (o.account.empty() || o.symbol.empty() || (o.side != 'B' && o.side != 'S') || o.volume <= 0 ||
        o.price <= 0)
        return std::nullopt;
    return o;
}

namespace {

// The customer's orders of the day: `earlier` filled buys of the demo's stocks, on both accounts in
// turn, a minute apart from 08:00 on (their order numbers below the customer's orders), then the
// customer's orders.
std::vector<DemoOrder> Morning(int earlier) {
    std::vector<DemoOrder> orders;
    const std::vector<std::string>& accounts = DemoAccounts();
    for (int i = 0; i < earlier; ++i) {
        const DemoStock& stock = DemoStocks()[static_cast<std::size_t>(i) % DemoStocks().size()];
        char time[8];
        std::snprintf(time, sizeof time, "08%02d00", i % 60);
        DemoOrder o;
        o.key = 101 + i;
        o.orderNo = 4001 + i;
        o.account = accounts[static_cast<std::size_t>(i) % accounts.size()];
        o.time = time;
        o.symbol = stock.code;
        o.volume = o.matched = 10 + i;
        o.price = static_cast<std::int32_t>(stock.last * 100);
        o.status = '2';
        orders.push_back(o);
    }
    orders.insert(orders.end(), DemoOrders().begin(), DemoOrders().end());
    return orders;
}

// The orders as the inquiries list them: each order once, by its current (last) record.
std::vector<DemoOrder> Current(const std::vector<DemoOrder>& book) {
    std::vector<DemoOrder> orders;
    for (const DemoOrder& o : book) {
        const auto same = std::find_if(orders.begin(), orders.end(),
                                       [&](const DemoOrder& listed) { return listed.orderNo == o.orderNo; });
        if (same == orders.end())
            orders.push_back(o);
        else
            *same = o;
    }
    return orders;
}

const DemoStock* StockOf(const std::string& code) {
    for (const DemoStock& s : DemoStocks())
        if (code == s.code) return &s;
    return nullptr;
}

// A holding of an account: what its matched buys bought less what its matched sells sold, and
// what the shares still held cost at the buys' average price.
struct Holding {
    std::string account, symbol;
    std::int64_t bought = 0, sold = 0, paid = 0;  // paid in hundredths
    std::int64_t Held() const { return bought - sold; }
    std::int64_t Cost() const { return bought == 0 ? 0 : paid * Held() / bought; }
};

// The holdings of an account ("" every account) in the order their first matched order came.
std::vector<Holding> Holdings(const std::vector<DemoOrder>& orders, const std::string& account) {
    std::vector<Holding> holdings;
    for (const DemoOrder& o : orders) {
        if (o.matched <= 0 || (!account.empty() && o.account != account)) continue;
        auto h = std::find_if(holdings.begin(), holdings.end(), [&](const Holding& x) {
            return x.account == o.account && x.symbol == o.symbol;
        });
        if (h == holdings.end()) h = holdings.insert(holdings.end(), Holding{o.account, o.symbol});
        if (o.side == 'B') {
            h->bought += o.matched;
            h->paid += static_cast<std::int64_t>(o.matched) * o.price;
        } else {
            h->sold += o.matched;
        }
    }
    std::erase_if(holdings, [](const Holding& h) { return h.Held() <= 0; });
    return holdings;
}

// A page of the portfolio inquiry (a 30-byte head with the count at 26, 130-byte rows), the
// last page.
std::string PortfolioPage(const std::vector<Holding>& holdings) {
    Record head(30);
    head.I32(26, static_cast<std::int32_t>(holdings.size()));
    std::string page = head.Bytes();
    for (const Holding& h : holdings) {
        const std::int64_t held = h.Held(), cost = h.Cost();
        // Account, symbol, quantity, held and orderable shares, the average price and the cost.
        Record r(130);
        r.Text(0, h.account).Text(10, h.symbol).I64(34, held).I64(42, held).I64(50, held);
        r.I64(58, cost / held).I64(66, cost).Byte(82, ' ').Byte(107, ' ');
        page += r.Bytes();
    }
    return page;
}

// The current data of codes as "jxiis.inter" answers it for the items 0x88031D (code, sign,
// change, last price, two more prices, 13 bytes, base price: 55 bytes a code), after the head
// of the request's block (4,435 bytes).
constexpr std::int64_t kInterItems = 0x88031D;
std::string InterReply(const std::vector<const DemoStock*>& stocks) {
    Record head(4435);
    const auto count = static_cast<std::int32_t>(stocks.size());
    head.I64(0, kInterItems)
        .Byte(8, '1')
        .Byte(9, static_cast<char>(count >> 8))
        .Byte(10, static_cast<char>(count));
    head.Byte(12, 8);
    std::string reply = head.Bytes();
    for (const DemoStock* s : stocks) {
        const float change = s->last - s->prev_close;
        Record r(55);
        r.Text(0, s->code).Byte(21, change > 0 ? '2' : change < 0 ? '5' : '3').F32(22, std::abs(change));
        r.F32(26, s->last).F32(51, s->prev_close);
        reply += r.Bytes();
    }
    return reply;
}

// The entries of "jxiis.inter" that ask for codes: '1' and the code in 21 bytes each, from 35.
std::string InterEntries(const std::vector<const DemoStock*>& stocks) {
    std::string entries;
    for (const DemoStock* s : stocks)
        entries += Record(22).Byte(0, '1').Text(1, s->code).Bytes();
    return entries;
}

// The deals of the day by account, side and symbol (a 20-byte head with the count at 16,
// 110-byte rows: account, side, symbol, quantity and amount in hundredths).
std::string DealPage(const std::vector<DemoOrder>& orders, const std::string& account) {
    struct Deal {
        std::string account, symbol;
        char side;
        std::int64_t quantity = 0, amount = 0;
    };
    std::vector<Deal> deals;
    for (const DemoOrder& o : orders) {
        if (o.matched <= 0 || (!account.empty() && o.account != account)) continue;
        auto d = std::find_if(deals.begin(), deals.end(), [&](const Deal& x) {
            return x.account == o.account && x.symbol == o.symbol && x.side == o.side;
        });
        if (d == deals.end()) d = deals.insert(deals.end(), Deal{o.account, o.symbol, o.side});
        d->quantity += o.matched;
        d->amount += static_cast<std::int64_t>(o.matched) * o.price;
    }
    Record head(20);
    head.I32(16, static_cast<std::int32_t>(deals.size()));
    std::string page = head.Bytes();
    for (const Deal& d : deals)
        page += Record(110)
                    .Text(0, d.account)
                    .Byte(10, d.side)
                    .Text(11, d.symbol)
                    .I64(33, d.quantity)
                    .I64(41, d.amount)
                    .Bytes();
    return page;
}

// The order history (a 30-byte head with the count at 26, 70-byte records): each order of the
// day with what was matched of it.
std::string HistoryPage(const std::vector<DemoOrder>& orders, const std::string& account) {
    std::string rows;
    std::int32_t count = 0;
    for (const DemoOrder& o : orders) {
        if (!account.empty() && o.account != account) continue;
        Record r(70);
        r.I32(0, 20261214).Text(4, o.account).Text(14, o.symbol).Byte(34, o.side).I32(35, o.volume);
        r.I32(39, o.price)
            .I32(43, o.matched)
            .I32(47, o.matched > 0 ? o.price : 0)
            .Byte(51, ' ')
            .Byte(52, ' ');
        rows += r.Bytes();
        ++count;
    }
    Record head(30);
    head.I32(26, count);
    return head.Bytes() + rows;
}

// The account views' inquiries of the book: the portfolio of the accounts' matched orders and
// its prices, the deal summary, the order history and no overnight orders. Each is asked for one
// account (its number at the request's offset, zero-ended) or for all.
void WriteAccountViews(const std::string& fixtures, const std::vector<DemoOrder>& orders) {
    using wexe2e::Hex;
    std::string portfolio, inter, deals, history;
    std::vector<std::string> accounts = DemoAccounts();
    accounts.emplace_back();
    for (const std::string& account : accounts) {
        const auto when = [&](int at) {
            return account.empty()
                       ? std::string("reply\n")
                       : "reply " + std::to_string(at) + " " + Hex(account + std::string(1, '\0')) + "\n";
        };
        const std::vector<Holding> holdings = Holdings(orders, account);
        portfolio += when(49) + "hexdata " + Hex(PortfolioPage(holdings)) + "\n";
        deals += when(49) + "hexdata " + Hex(DealPage(orders, account)) + "\n";
        history += when(57) + "hexdata " + Hex(HistoryPage(orders, account)) + "\n";
        // The portfolio prices its codes in the order it holds them, and reads the reply's rows in
        // that order: the reply to exactly those codes.
        std::vector<const DemoStock*> held;
        for (const Holding& h : holdings)
            if (const DemoStock* s = StockOf(h.symbol);
                s != nullptr && std::find(held.begin(), held.end(), s) == held.end())
                held.push_back(s);
        if (held.empty()) continue;
        const auto count = static_cast<char>(held.size());
        inter += "reply 9 " + Hex(std::string{'\0', count}) + " 35 " + Hex(InterEntries(held)) +
                 "\nhexdata " + Hex(InterReply(held)) + "\n";
    }
    // Any other codes (the deal summary's, which takes the rows by their codes): every stock.
    std::vector<const DemoStock*> every;
    for (const DemoStock& s : DemoStocks())
        every.push_back(&s);
    inter += "reply\nhexdata " + Hex(InterReply(every)) + "\n";
    WriteText(fixtures + "/rq/jxvds.portfolio.info.inq", portfolio);
    WriteText(fixtures + "/rq/jxiis.inter", inter);
    WriteText(fixtures + "/rq/jxvds.deal.summary.inq", deals);
    WriteText(fixtures + "/rq/jxvds.order.history.inq", history);
    WriteText(fixtures + "/rq/jxvds.offorder.status.inq", "hexdata " + Hex(Record(30).Bytes()) + "\n");
}

void WriteBook(const std::string& fixtures, const std::vector<DemoOrder>& book) {
    using wexe2e::Hex;
    const std::vector<DemoOrder> orders = Current(book);
    WriteAccountViews(fixtures, orders);
    // The query kind at offset 49: '0' all orders, '1' matched, '2' unmatched; the account at 50
    // (31 bytes, zero-padded), empty for every account of the customer. An inquiry of one account
    // lists that account's orders.
    std::string inquiry;
    const auto pages = [&](const std::string& account, const std::string& condition) {
        const auto of = [&](const DemoOrder& o) { return account.empty() || o.account == account; };
        inquiry += "reply 49 31" + condition + "\nhexdata " +
                   Hex(OrderPage(orders, [&](const DemoOrder& o) { return of(o) && o.matched > 0; })) +
                   "\nreply 49 32" + condition + "\nhexdata " +
                   Hex(OrderPage(orders, [&](const DemoOrder& o) { return of(o) && o.open > 0; })) +
                   "\nreply" + condition + "\nhexdata " + Hex(OrderPage(orders, of)) + "\n";
    };
    for (const std::string& account : DemoAccounts())
        pages(account, " 50 " + Hex(account + std::string(1, '\0')));
    pages("", "");
    WriteText(fixtures + "/rq/jxvds.order.status.inq", inquiry);
    // The detail popup: an order's details by its number (at offset 0); no deals and no changes
    // to list.
    std::string details;
    for (const DemoOrder& o : orders)
        details += "reply 0 " + Hex(Record(4).I32(0, o.orderNo).Bytes()) + "\nhexdata " +
                   Hex(DetailsReply(o)) + "\n";
    WriteText(fixtures + "/rq/jxvds.order.details.inq", details);
}

}  // namespace

void WriteOrderFixtures(const std::string& fixtures, int earlier) {
    using wexe2e::Hex;
    WriteBook(fixtures, Morning(earlier));
    // The host takes every order: its answer is the order block itself.
    WriteText(fixtures + "/rq/jxvds.stkord.prc", "echo\n");
    const std::string empty = "hexdata " + Hex(Record(20).Bytes()) + "\n";
    WriteText(fixtures + "/rq/jxvds.deal.details.inq", empty);
    WriteText(fixtures + "/rq/jxvds.change.history.inq", empty);
    // The PIN check (of a batch of orders) takes the customer's PIN only.
    WriteText(fixtures + "/rq/jxvds.chkpin.prc",
              "reply 77 " + Hex(kPin) + "\nhexdata 31\nreply\nerror 00001 Invalid PIN.\n");
    // The money of an account chosen in a view's account box (the account at offset 49): the
    // account, its kind (a cash account) and six amounts (credit limit, line available, cash
    // balance, cash available, and two more).
    std::string money;
    std::int64_t amount = 5000000;
    for (const std::string& account : DemoAccounts()) {
        Record r(80);
        r.Text(0, account).Byte(10, 'A');
        for (int i = 0; i < 6; ++i)
            r.I64(11 + 8 * static_cast<std::size_t>(i), amount - 400000 * i);
        money += "reply 49 " + Hex(account) + "\nhexdata " + Hex(r.Bytes()) + "\n";
        amount *= 2;
    }
    WriteText(fixtures + "/rq/jxvds.account.info.inq", money);
}

std::string OrderNoticeSubject(const std::string& host_lines, const std::string& account) {
    const auto at = host_lines.find("subject=kibtcns.");
    if (at == std::string::npos) return {};
    const std::string subject = host_lines.substr(at + 8, host_lines.find_first_of(" \n", at + 8) - at - 8);
    const auto dot = subject.rfind('.');
    return dot == std::string::npos ? std::string() : subject.substr(0, dot + 1) + account;
}

OrderDesk::OrderDesk(hostsim::HostProcess& host, std::string fixtures, std::string requests, bool forget)
    : host_(host),
      fixtures_(std::move(fixtures)),
      requests_(std::move(requests)),
      forget_(forget),
      book_(Morning(0)) {
    WriteOrderFixtures(fixtures_);
}

DemoOrder* OrderDesk::Current(std::int32_t orderNo) {
    for (auto it = book_.rbegin(); it != book_.rend(); ++it)
        if (it->orderNo == orderNo) return &*it;
    return nullptr;
}

// The desk's clock: the demo's morning goes on from 09:40:15, a second a second.
std::string OrderDesk::Now() const {
    const auto since =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - opened_);
    const unsigned seconds = static_cast<unsigned>(
        std::clamp<long>(9 * 3600 + 40 * 60 + 15 + static_cast<long>(since.count()), 0, 15 * 3600));
    char time[16];
    std::snprintf(time, sizeof time, "%02u%02u%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return time;
}

void OrderDesk::Poll() {
    host_.Read();
    const std::string& out = host_.Out();
    for (auto end = out.find('\n', scanned_); end != std::string::npos; end = out.find('\n', scanned_)) {
        const std::string line = out.substr(scanned_, end - scanned_);
        scanned_ = end + 1;
        if (line.rfind("CMD publish kibtcns.", 0) == 0 && publishing_ > 0) --publishing_;
        if (line.rfind("RECORD subject=", 0) != 0) continue;
        // "RECORD subject=<subject> n=<n> len=<len>": the request's data in <requests>/<subject>.<n>.
        std::istringstream fields(line.substr(15));
        std::string subject, n;
        fields >> subject >> n;
        if (n.rfind("n=", 0) != 0) continue;
        const std::string file = requests_ + "/" + subject + "." + n.substr(2);
        if (subject == "jxvds.stkord.prc") {
            std::ifstream in(file, std::ios::binary);
            Take(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        if (forget_) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    }
    // The notices go out one publication at a time: the notice file of a subject is written again
    // only once the host has taken the command that published it before.
    if (publishing_ > 0 || notices_.empty()) return;
    const auto [account, notice] = notices_.front();
    const std::string subject = OrderNoticeSubject(out, account);
    notices_.erase(notices_.begin());
    if (subject.empty()) return;  // nobody listens to the account yet: the inquiries tell it
    WriteText(fixtures_ + "/pb/" + subject, "hexdata " + wexe2e::Hex(notice) + "\n");
    ++publishing_;
    host_.Command("publish " + subject);
}

void OrderDesk::Take(const std::string& block) {
    if (const std::optional<PlacedOrder> placed = ReadOrderBlock(block)) {
        DemoOrder o;
        for (const DemoOrder& b : book_) {
            o.key = std::max(o.key, b.key + 1);
            o.orderNo = std::max(o.orderNo, b.orderNo + 1);
        }
        o.account = placed->account;
        o.time = Now();
        o.symbol = placed->symbol;
        o.side = placed->side;
        o.volume = o.open = placed->volume;
        o.price = placed->price;
        book_.push_back(o);
        placed_.push_back(o.orderNo);
        Tell(o, o.action);
        return;
    }
    const std::optional<OrderAmendment> amendment = ReadAmendmentBlock(block);
    DemoOrder* order = amendment ? Current(amendment->orderNo) : nullptr;
    if (order == nullptr || order->open <= 0) return;  // nothing left to change or cancel
    if (amendment->kind == 'F') {
        // The order ends: its current record (the change's, for a changed order) is cancelled and
        // told as an order notice of that record, type 'D' with status '4', which is how the
        // order views learn of an order's end (the unmatched orders drop it). A notice typed 'F'
        // or 'f' is a fill's: it would only update the row.
        order->status = '4';
        order->open = 0;
        order->cancelTime = Now();
        Tell(*order, 'D');
        return;
    }
    // A change: the order's open volume moves to a new record of the order (a new key) at the
    // new price; the volume asked for counts what was matched before.
    const std::int32_t volume = amendment->volume - order->matched;
    if (volume <= 0 || amendment->price <= 0) return;
    DemoOrder changed = *order;
    order->open = 0;
    for (const DemoOrder& b : book_)
        changed.key = std::max(changed.key, b.key + 1);
    changed.action = 'G';
    changed.time = Now();
    changed.volume = changed.open = volume;
    changed.matched = 0;
    changed.price = amendment->price;
    changed.status = '5';
    book_.push_back(changed);
    Tell(changed, changed.action);
}

bool OrderDesk::Fill(std::int32_t orderNo) {
    DemoOrder* order = Current(orderNo);
    if (order == nullptr || order->open <= 0) return false;
    order->matched += order->open;
    order->open = 0;
    order->status = '2';
    Tell(*order, order->action);
    return true;
}

void OrderDesk::Tell(const DemoOrder& record, char type) {
    WriteBook(fixtures_, book_);
    notices_.emplace_back(record.account, Notice(record, type));
}

std::string TradeSubject(const DemoStock& stock) {
    return std::string("stcr.KRX.T.") + stock.code;
}

void WriteMarketFixtures(const std::string& fixtures) {
    using wexe2e::Hex;
    std::string curr, trades, ticks, fin, summary, holders;
    for (const DemoStock& s : DemoStocks()) {
        const std::string code = Hex(s.code);
        curr += "reply 0 " + code + "\nhexdata " + Hex(CurrReply(s)) + "\n";
        fin += "reply 0 " + code + "\nhexdata " + Hex(FinReply(s)) + "\n";
        summary += "reply 0 " + code + "\nhexdata " + Hex(FinSummaryReply(s)) + "\n";
        holders += "reply 0 " + code + "\nhexdata " + Hex(ShareholderReply(s)) + "\n";
        trades += "reply 0 " + code + "\nhexdata " + Hex(TradeReply(s)) + "\n";
        ticks += "reply 0 " + code + "\nhexdata " + Hex(TickReply(s)) + "\n";
        // A short round of trades that the host plays again for as long as it runs, each trade
        // stamped with the host's time of day as it goes out.
        std::string stream = "interval " + std::to_string(kTradeIntervalMs) + "\nrepeat\ntime 31\n";
        for (int n = 0; n < kTradesInARound; ++n)
            stream += "hexdata " + Hex(Trade(s, n)) + "\n";
        WriteText(fixtures + "/pb/" + TradeSubject(s), stream);
    }
    WriteText(fixtures + "/rq/jxiis.stk.curr", curr);
    WriteText(fixtures + "/rq/jxiis.stk.cntg.rlim", trades);
    WriteText(fixtures + "/rq/jxiis.stk.tick", ticks);
    WriteText(fixtures + "/rq/jxiis.fin.new", fin);
    WriteText(fixtures + "/rq/jxiis.fin.summ.new", summary);
    WriteText(fixtures + "/rq/jxiis.stk.share.holder", holders);
}

}  // namespace qbdemo
