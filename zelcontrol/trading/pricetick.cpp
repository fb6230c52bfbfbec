// Order-price rules: code kinds, band ticks, steps, the walk of the selection list and the
// overseas tick spread.

#include "pricetick.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "pal/profile.h"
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
    return static_cast<double>(TickHundredths(Hundredths(price), up, info)) / 100.0;
}

std::string Step(double price, bool up, const CodeInfo& info, int decimals) {
    const std::int64_t p = Hundredths(price);
    const std::int64_t tick = TickHundredths(p, up, info);
    const double moved = static_cast<double>(up ? p + tick : p - tick) / 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals > 20 ? 20 : decimals, moved);
    return text;
}

std::string Text2(double price) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", price);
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
