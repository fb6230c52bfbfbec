// Tick sizes. Prices are compared with the band limits in hundredths, so that a two-decimal
// price on a limit compares exactly; a price on the hundredth grid is moved in whole hundredths
// and comes back as the grid's own value, any other price keeps its fraction and moves by the
// sum of the ticks, never rounded.

#include <cmath>
#include <cstdint>

#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"

namespace {

struct Band {
    std::int64_t limit;  // hundredths
    std::int64_t tick;   // hundredths
};
// Read from the top; the last band takes every greater price.
constexpr Band kBands[] = {{200, 1}, {500, 2}, {1000, 5}, {2500, 10}, {10000, 25}, {20000, 50}, {40000, 100}};
constexpr std::int64_t kTopTick = 200;
constexpr std::int64_t kFlatTick = 1;

// Hundredths are exact in a double up to 2^53; a price beyond this (or an infinite one) lies past
// every band and is moved in plain double steps of the top band's tick.
constexpr double kGridLimit = 1e13;
constexpr std::int64_t kBeyondBands = 1'000'000'000'000'000;

bool OffGrid(double price) {
    return !(std::fabs(price) < kGridLimit);
}

// The price in hundredths: a whole number for a price on the hundredth grid (1.23 is 123, not
// 123.00000000000001), else the exact product, fraction and all.
double ToHundredths(double price) {
    if (OffGrid(price)) return price > 0 ? kBeyondBands : -kBeyondBands;
    const double h = price * 100.0;
    const double whole = std::nearbyint(h);
    return std::fabs(h - whole) < 1e-6 ? whole : h;
}

// Up column (and plain tick): p < limit. Down column: p <= limit.
std::int64_t BandTick(double p, bool up) {
    for (const Band& b : kBands)
        if (up ? p < b.limit : p <= b.limit) return b.tick;
    return kTopTick;
}

bool IsEmpty(const char* code) {
    return code == nullptr || *code == '\0';
}

bool HasFlatTick(const char* code) {
    if (IsEmpty(code)) return false;
    zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
    if (mgr == nullptr) return false;
    const int kind = mgr->GetSecurityKind(code);
    return kind == 2 || kind == 9 || kind == 10;
}

// The tick in hundredths at price p (hundredths); up selects the column.
std::int64_t TickOf(bool flat, double p, bool up) {
    return flat ? kFlatTick : BandTick(p, up);
}

// The price `price` (`start` hundredths) moved to `p` hundredths; nothing below zero.
double Moved(double price, double start, double p) {
    if (p <= 0) return 0.0;
    return start == std::nearbyint(start) ? p / 100.0 : price + (p - start) / 100.0;
}

double Unit(const char* code, double price, bool up) {
    if (std::isnan(price)) return 0.0;
    return static_cast<double>(TickOf(HasFlatTick(code), ToHundredths(price), up)) / 100.0;
}

}  // namespace

double Get_StkHogaUnit(const char* code, double price) {
    return Unit(code, price, true);
}

double Get_StkHogaUnitByUpDown(const char* code, double price, int flag) {
    return Unit(code, price, flag == 1);
}

double Get_StkHogaCalcTick(const char* code, double price, int count) {
    if (IsEmpty(code) || count == 0 || std::isnan(price)) return price;
    const bool up = count > 0;
    const bool flat = HasFlatTick(code);
    if (OffGrid(price)) {
        const double tick = static_cast<double>(TickOf(flat, ToHundredths(price), up)) / 100.0;
        double moved = price;
        for (long long i = 0; i < std::llabs(count); ++i)
            moved += up ? tick : -tick;
        return moved <= 0 ? 0.0 : moved;
    }
    const double start = ToHundredths(price);
    double p = start;
    for (long long i = 0; i < std::llabs(count); ++i) {
        const std::int64_t tick = TickOf(flat, p, up);
        p += static_cast<double>(up ? tick : -tick);
    }
    return Moved(price, start, p);
}

double Get_StkHogaCalc(const char* code, double price, int flag) {
    if (IsEmpty(code) || std::isnan(price)) return price;
    if (OffGrid(price)) return Get_StkHogaCalcTick(code, price, flag != 0 ? 1 : -1);
    const double start = ToHundredths(price);
    const std::int64_t tick = TickOf(HasFlatTick(code), start, flag == 1);
    return Moved(price, start, start + static_cast<double>(flag != 0 ? tick : -tick));
}

double Get_StkHogaUnitByFlag(double price, int, int flag) {
    if (std::isnan(price)) return 0.0;
    return static_cast<double>(flag != 0 ? kFlatTick : BandTick(ToHundredths(price), true)) / 100.0;
}
