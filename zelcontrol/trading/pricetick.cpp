// Order-price rules: code kinds, band ticks, steps, the walk of the selection list and the
// overseas tick spread.

#include "pricetick.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../controls/numedittext.h"
#include "pal/profile.h"
#include "pal/text.h"
#include "zeldata/codetable.h"
#include "zeldata/userdata.h"
#include "zelutil/syspath.h"

namespace zelcontrol::price {

namespace {

std::int64_t Hundredths(double price) {
    return std::llround(price * 100.0);
}

std::int64_t TickHundredths(std::int64_t p, bool up, const CodeInfo& info) {
    if (info.table != kStockTable && info.table != kElwTable) return 0;
    if (info.kind2 || info.kind910) return 1;
    // The band table is zeldata's; without a code it gives the plain bands.
    return Hundredths(Get_StkHogaUnitByUpDown("", static_cast<double>(p) / 100.0, up ? 1 : 0));
}

// The hundredths that lie in the same band as the price, in the band table's up column (a band
// holds p < limit) or down column (p <= limit); band limits are whole hundredths. A price on the
// hundredths grid is its own; a finer one (4.9951) takes the hundredth below it for the up column
// and the one above it for the down column, so that it is not rounded into the next band.
std::int64_t BandHundredths(double price, bool up) {
    const double h = price * 100.0;
    if (!(std::fabs(h) < 1e15)) return Hundredths(price > 0 ? 1e13 : -1e13);  // past every band
    const double grid = std::nearbyint(h);
    // What converting a decimal text to a double leaves off the grid.
    if (std::fabs(h - grid) <= std::max(1e-6, std::fabs(h) * 1e-12)) return static_cast<std::int64_t>(grid);
    return static_cast<std::int64_t>(up ? std::floor(h) : std::ceil(h));
}

// A decimal text ("-151.50") rounded half away from zero to `places` decimals.
std::string RoundHalfAway(const std::string& text, int places) {
    const bool negative = !text.empty() && text[0] == '-';
    std::string magnitude = negative ? text.substr(1) : text;
    const std::size_t point = magnitude.find('.');
    std::string fraction = point == std::string::npos ? std::string() : magnitude.substr(point + 1);
    std::string integer = magnitude.substr(0, point);
    const bool carry = fraction.size() > static_cast<std::size_t>(places) &&
                       fraction[static_cast<std::size_t>(places)] >= '5';
    fraction.resize(static_cast<std::size_t>(places), '0');
    std::string rounded = places > 0 ? integer + "." + fraction : integer;
    if (carry) zelcontrol::NumericText::StepValueText(rounded, places, '+', std::pow(10.0, -places));
    const bool zero = rounded.find_first_not_of("0.") == std::string::npos;
    return negative && !zero ? "-" + rounded : rounded;
}

}  // namespace

CodeInfo LookUpCode(const std::string& code) {
    CodeInfo info;
    if (code.empty()) return info;
    if (zeldata::IZelCodeTable* stocks = zeldata::zelGetCodeTable(zeldata::CT_TI_STOCK)) {
        if (zeldata::ZELCTPOS pos = stocks->Find(code.c_str())) {
            info.found = true;
            void* out = nullptr;
            zelcore::IZelUnknown* unknown = stocks->GetUnknown();
            if (unknown != nullptr && unknown->QueryInterface(zeldata::CCT_IID_TISTOCK, &out) == pal::S_OK &&
                out != nullptr) {
                const int kind = static_cast<zeldata::ICTTiStock*>(out)->GetStockKind(pos);
                info.kind2 = kind == 2 ? 1 : 0;
                info.kind910 = kind == 9 || kind == 10 ? 1 : 0;
            }
            return info;
        }
    }
    if (zeldata::IZelCodeTable* elws = zeldata::zelGetCodeTable(zeldata::CT_TI_ELW)) {
        if (elws->Find(code.c_str()) != nullptr) {
            info.found = true;
            info.table = kElwTable;
        }
    }
    return info;
}

double Tick(double price, bool up, const CodeInfo& info) {
    if (std::isnan(price)) return 0.0;
    return static_cast<double>(TickHundredths(BandHundredths(price, up), up, info)) / 100.0;
}

std::string Step(const std::string& price, bool up, const CodeInfo& info, int decimals) {
    decimals = std::max(decimals, 0);
    const double tick = Tick(pal::AtofC(price.c_str()), up, info);
    // The price moves in decimal digits, never through a double: every digit it has stays, and
    // without a tick it stays as it is. Ticks are whole hundredths: a field with fewer places
    // gets the moved price rounded to its own.
    const int places = std::max(decimals, 2);
    std::string moved = price;
    zelcontrol::NumericText::StepValueText(moved, places, up ? '+' : '-', tick);
    return places > decimals ? RoundHalfAway(moved, decimals) : moved;
}

std::string Text2(double price) {
    char text[64];
    pal::SnprintfC(text, sizeof text, "%.2f", price);
    return text;
}

std::vector<std::string> WalkDown(double upper, double lower, const CodeInfo& info) {
    std::vector<std::string> rows;
    const std::int64_t low = Hundredths(lower);
    const std::string low_text = Text2(lower);
    std::int64_t p = Hundredths(upper);
    while (p > low) {
        const std::int64_t tick = TickHundredths(p, false, info);
        if (tick <= 0) break;
        const std::int64_t q = p - tick;
        if (q <= low) break;
        p = q;
        std::string text = Text2(static_cast<double>(p) / 100.0);
        if (text != low_text) rows.push_back(std::move(text));
    }
    return rows;
}

std::string IniPath() {
    return zelutil::GetRawSystemPathString(zelutil::ESP_USER, true) + "priceeditor.ini";
}

int ReadOverseasTick() {
    return static_cast<int>(pal::Profile::GetInt("OVERSEAS", "TICK", 1, IniPath().c_str()));
}

bool WriteOverseasTick(const std::string& text) {
    return pal::Profile::WriteString("OVERSEAS", "TICK", text.c_str(), IniPath().c_str()) != 0;
}

}  // namespace zelcontrol::price
