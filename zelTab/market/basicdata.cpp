// The figures of the basic-information cell.

#include "basicdata.h"

#include <cstdio>
#include <cstring>

#include "zelLang/zelLang.h"
#include "zelutil/coreutil.h"

namespace {

// Adapts the block's unsigned bytes to the char-based record readers. Size is deduced from the
// field, so a call names only the value type, and that type decides whether a high top bit reads
// as a large number or a negative one.
template <class T, int Size>
T BasicField(const unsigned char* record, RecordField<Size> field) {
    return RecValue<T>(reinterpret_cast<const char*>(record), field);
}
template <int Size>
char BasicChar(const unsigned char* record, RecordField<Size> field) {
    return RecChar(reinterpret_cast<const char*>(record), field);
}

// An unknown code gives 0, not 1. Both foreign quantities are multiplied by the unit, so they then
// load as 0, and a later foreign publication also scales to 0 and is dropped as unchanged.
std::int32_t BasicUnit(std::int32_t code) {
    switch (code) {
        case 0:
            return 1;
        case 1:
            return 10;
        case 2:
            return 100;
        case 3:
            return 1000;
        default:
            return 0;
    }
}

std::string BasicNumber(double value) {
    return FormattedDouble(value, 0, FMT_COMMA | FMT_ZEROEMPTY);
}

// Roles 36 and 38 also mark a reached high and a reached low in FormatBasicValue; 2 is the default
// role of BasicValue.
int BasicSignRole(std::int64_t value) {
    return value > 0 ? 36 : (value < 0 ? 38 : 2);
}

}  // namespace

// LoadBasicRecord expects host order, so this has to run before it, and once per fetched block:
// where the conversion swaps bytes, a second pass would turn the numbers back. The offsets are
// byte positions in a packed block, many of them unaligned. A numeric field added to the load
// needs its offset here, in the list of its width.
void SwapBasicBlock(unsigned char* b) {
    static constexpr int kBlock32[] = {46,  50,  63,  67,  88,  96,  105, 117, 133, 137, 160,
                                       168, 213, 221, 229, 361, 395, 402, 407, 411, 419};
    static constexpr int kBlock16[] = {172, 399, 415};
    for (const int at : kBlock32)
        nhioconv_i4(b + at);
    for (const int at : kBlock16)
        nhioconv_i2(b + at);
}

// Price 50000 over 3000 is 5000000 / 3000 = 1666.67, plus 0.5 and cut to 1667, shown later as
// 16.67. The cast cuts toward zero, so a negative divisor needs 0.5 taken off instead: over -3000
// the result is -1667. Testing the divisor alone is enough as long as the price is not negative.
std::int32_t BasicRatio(std::int32_t price, std::int32_t divisor, std::int32_t keep) {
    if (divisor == 0) return keep;
    // The price x 100 in 64 bits: a 32-bit product overflows for prices above 21 million.
    const double x = static_cast<double>(static_cast<std::int64_t>(price) * 100) / divisor;
    return static_cast<std::int32_t>(divisor > 0 ? x + 0.5 : x - 0.5);
}

// Reads the limit quantity, limit rate, holding and listed shares, so these must be set before the
// call; the load and the foreign publication both end up here.
void ComputeForeignRoom(BasicRecord& r, int screen) {
    double divisor = 0;
    double scale = 10000.0;
    // A limit rate of 10000 is 100.00%, so the room is taken as a share of the limit on every
    // screen.
    if (r.foreign_limit_rate == 10000) {
        divisor = static_cast<double>(r.foreign_limit_qty);
    } else if (screen != 2 && screen != 5) {
        // The share of the limit is scaled by the limit rate, which turns it into a share of all
        // stock. With limit 490, rate 4900 and holding 196 the room is 294, and 294 / 490 x 4900 =
        // 2940, or 29.40%.
        divisor = static_cast<double>(r.foreign_limit_qty);
        scale = r.foreign_limit_rate;
    } else {
        // Screens 2 and 5 divide by the listed shares directly: with 1000 listed, 294 / 1000 x
        // 10000 gives the same 2940. The two ways differ when the limit quantity is not exactly
        // the limit rate's share of the listed stock.
        divisor = r.listed_shares;
    }
    // Avoids a division by zero; the room itself is not recalculated here, and after a load it is
    // still the 0 of the reset record.
    if (divisor == 0) {
        r.foreign_room_rate = 0;
        return;
    }
    r.foreign_room = r.foreign_limit_qty - r.foreign_holding;
    r.foreign_room_rate = static_cast<double>(r.foreign_room) / divisor * scale;
}

void LoadBasicRecord(BasicRecord& r, const unsigned char* b, int screen,
                     double (*first_non_zero)(double a, double b, double c)) {
    // The full reset drops everything of the previous symbol, including the ratios that BasicRatio
    // would otherwise keep. The order below matters: the unit before the quantities it scales,
    // those before the foreign room, and price, EPS and BPS before the ratios.
    r = BasicRecord{};
    using namespace basicblock;
    r.unit = BasicUnit(BasicField<std::int32_t>(b, kUnit));
    r.foreign_limit_rate = BasicField<std::uint16_t>(b, kForeignRate);
    r.listed_shares = BasicField<std::uint32_t>(b, kListed);
    // Widened before the multiplication: an unsigned 32-bit count times a unit of 1000 does not
    // fit in 32 bits.
    r.foreign_limit_qty = static_cast<std::int64_t>(BasicField<std::uint32_t>(b, kForeignLimit)) * r.unit;
    r.foreign_holding = static_cast<std::int64_t>(BasicField<std::int32_t>(b, kForeignHolding)) * r.unit;
    ComputeForeignRoom(r, screen);
    r.net_foreign_final = BasicChar(b, kForeignFinal) == '1';
    r.net_foreign = BasicField<std::int32_t>(b, kNetForeign);
    r.net_institution_final = BasicChar(b, kInstFinal) == '1';
    r.net_institution = BasicField<std::int32_t>(b, kNetInstitution);
    r.program = BasicField<std::int32_t>(b, kProgram);
    r.short_date = BasicField<std::uint16_t>(b, kShortDate);
    r.short_sell = BasicField<std::int32_t>(b, kShortSell);
    // A double holds any 32-bit value exactly, so passing the prices through the picker loses
    // nothing. Without a picker the last price is used, even if it is 0.
    const double last = BasicField<std::uint32_t>(b, kLast);
    const double second = BasicField<std::uint32_t>(b, kSecondPrice);
    const double third = BasicField<std::uint32_t>(b, kThirdPrice);
    r.price =
        static_cast<std::int32_t>(first_non_zero != nullptr ? first_non_zero(last, second, third) : last);
    r.day_high = BasicField<std::int32_t>(b, kDayHigh);
    r.day_low = BasicField<std::int32_t>(b, kDayLow);
    r.year_high = BasicField<std::int32_t>(b, kYearHigh);
    r.year_low = BasicField<std::int32_t>(b, kYearLow);
    r.high52 = BasicField<std::int32_t>(b, kHigh52);
    r.low52 = BasicField<std::int32_t>(b, kLow52);
    r.eps = BasicField<std::int32_t>(b, kEps);
    r.bps = BasicField<std::int32_t>(b, kBps);
    r.weighted_average = BasicField<std::int32_t>(b, kWeightedAverage);
    // The number counts only with its flag at '1'. Otherwise it becomes 0, which also keeps row 53
    // out of BasicRightItems.
    r.self_application = BasicChar(b, kSelfValid) == '1' ? BasicField<std::int32_t>(b, kSelfApplication) : 0;
    r.credit_rate = BasicField<std::uint16_t>(b, kCreditRate);
    r.sub_price = 0;
    // The kept values are 0 here because of the reset, so a symbol without BPS or EPS starts with
    // ratios of 0.
    r.pbr = BasicRatio(r.price, r.bps, r.pbr);
    r.per = BasicRatio(r.price, r.eps, r.per);
    r.market_cap = static_cast<std::int64_t>(r.price) * r.listed_shares;
}

// Value items have odd numbers, and the even number just below is the caption in BasicLabel: 17
// goes with 16, 25 with 24. The order of the list is the order of the rows. High and low take the
// same two places in both modes, so switching replaces them without moving other rows.
std::vector<int> BasicRightItems(int screen, bool weeks52, std::int32_t self_application) {
    const int high = weeks52 ? 25 : 33;
    const int low = weeks52 ? 29 : 37;
    std::vector<int> items;
    switch (screen) {
        case 1:
        case 2:
        case 5:
            items = {17, 19, 21, 23, 51, high, low, 41, 43, 45, 47};
            break;
        case 3:
            items = {19, 23, 51, 49, high, low, 41, 43, 45, 47};
            break;
        case 4:
        case 6:
            // Returns directly, so these screens do not get the self-application row, whatever its
            // value.
            return {17, 19, 23, high, low, 55};
        default:
            return {};
    }
    if (self_application > 0) items.push_back(53);
    return items;
}

// Items 2 and 12 share a caption but head different figures: 3 is the rate and 13 the quantity of
// the foreign room. An item without a caption gives an empty string.
std::string BasicLabel(int item) {
    switch (item) {
        case 2:
            return EXLC("Foreign weight");
        case 4:
            return EXLC("Net foreign");
        case 6:
            return EXLC("Net institution");
        case 8:
            return EXLC("Program");
        case 10:
            return EXLC("Foreign limit");
        case 12:
            return EXLC("Foreign weight");
        case 14:
            return EXLC("Short sell");
        case 16:
            return EXLC("Market cap");
        case 18:
            return EXLC("Listed stock");
        case 20:
            return EXLC("Capital");
        case 22:
            return EXLC("Sub. Price");
        case 24:
            return EXLC("52 weeks high");
        case 28:
            return EXLC("52 weeks low");
        case 32:
            return EXLC("Year high");
        case 36:
            return EXLC("Year low");
        case 40:
            return EXLC("Credit Market");
        case 42:
            return "P  B  R";
        case 44:
            return "P  E  R";
        case 46:
            return "E  P  S";
        case 48:
            return EXLC("Weighted average");
        case 50:
            return EXLC("Face value");
        case 52:
            return EXLC("Self-application");
        case 54:
            return "L     P";
        default:
            return {};
    }
}

BasicValue FormatBasicValue(const BasicRecord& r, int item) {
    BasicValue v;
    // A figure that is not final yet is marked, so 1200 becomes 1,200(*). A zero that formats to
    // empty text gets no mark, as the mark would otherwise stand alone in the cell.
    auto net = [&](std::int32_t value, bool final) {
        v.text = BasicNumber(value);
        if (!v.text.empty() && !final) v.text += "(*)";
        v.color_role = BasicSignRole(value);
    };
    char buffer[96];
    switch (item) {
        case 3:
            // Rates are held in hundredths of a percent, so 2940 is shown as 29.40.
            v.text = gGetFormattedString(r.foreign_room_rate / 100.0, 2, "%");
            break;
        case 5:
            net(r.net_foreign, r.net_foreign_final);
            break;
        case 7:
            net(r.net_institution, r.net_institution_final);
            break;
        case 9:
            v.text = BasicNumber(r.program);
            v.color_role = BasicSignRole(r.program);
            break;
        case 11:
            v.text = gGetFormattedString(r.foreign_limit_rate / 100.0, 2, "%");
            break;
        case 13:
            v.text = BasicNumber(static_cast<double>(r.foreign_room));
            break;
        case 15:
            v.text = BasicNumber(r.short_sell);
            break;
        case 17:
            // Leaving here keeps the text empty instead of showing a unit without a number.
            if (r.market_cap == 0) break;
            // Half the unit is added before the integer division, to round: 12,345,678 + 5,000
            // over 10,000 gives 1,235, and 250,000,000 + 50,000,000 over 100,000,000 gives 3.
            // Exactly 100,000,000 still takes the smaller unit. The display text serves as the
            // format, so a translation must keep its single %s.
            if (r.market_cap <= 100000000) {
                std::snprintf(buffer, sizeof buffer, EXLC("%s 10K Baht"),
                              BasicNumber(static_cast<double>((r.market_cap + 5000) / 10000)).c_str());
            } else {
                std::snprintf(
                    buffer, sizeof buffer, EXLC("%s 100M Baht"),
                    BasicNumber(static_cast<double>((r.market_cap + 50000000) / 100000000)).c_str());
            }
            v.text = buffer;
            break;
        case 19:
            if (r.listed_shares == 0) break;
            // Integer division drops the rest: 1,999,500 shares show as 1,999K.
            std::snprintf(buffer, sizeof buffer, EXLC("%sK"), BasicNumber(r.listed_shares / 1000).c_str());
            v.text = buffer;
            break;
        case 25:
        case 33: {
            const std::int32_t high = item == 25 ? r.high52 : r.year_high;
            v.text = BasicNumber(high);
            // Coloured when today's high has reached the period's high. A price of 0 keeps the
            // default role, since a record without figures would otherwise pass the test with 0 <=
            // 0.
            if (high <= r.day_high && r.price != 0) v.color_role = 36;
            break;
        }
        case 29:
        case 37: {
            const std::int32_t low = item == 29 ? r.low52 : r.year_low;
            v.text = BasicNumber(low);
            // The day's low must be above 0, because an unset 0 would lie below every real low and
            // colour the row.
            if (r.day_low > 0 && r.day_low <= low && r.price != 0) v.color_role = 38;
            break;
        }
        case 41:
            if (r.credit_rate != 0) v.text = gGetFormattedString(r.credit_rate / 100.0, 2, "%");
            break;
        case 43:
            v.text = FormattedDouble(r.pbr / 100.0, 2, FMT_COMMA | FMT_ZEROEMPTY);
            break;
        case 45:
            v.text = FormattedDouble(r.per / 100.0, 2, FMT_COMMA | FMT_ZEROEMPTY);
            break;
        case 47:
            v.text = BasicNumber(r.eps);
            break;
        case 49:
            v.text = BasicNumber(r.weighted_average);
            break;
        case 53:
            if (r.self_application > 0) v.text = BasicNumber(r.self_application);
            break;
        case 55:
            v.text = r.lp_text;
            break;
        default:
            break;
    }
    return v;
}

// Swaps the caller's buffer in place, so a publication can be applied only once per buffer. The
// swap comes before the kind test, which leaves the buffer in host order even when the publication
// is then ignored.
std::vector<int> ApplyBasicCur(BasicRecord& r, unsigned char* pub, bool weeks52) {
    static constexpr int kCur32[] = {12, 16, 21, 26,  30,  34,  38,  42,  46,  50,  54,  58,  62, 83,
                                     87, 91, 96, 100, 106, 112, 116, 120, 124, 129, 134, 138, 142};
    for (int at : kCur32)
        nhioconv_i4(pub + at);
    const char kind = BasicChar(pub, basiccur::kKind);
    // These two kinds leave the record untouched and repaint nothing.
    if (kind == '1' || kind == '5') return {};
    std::vector<int> changed;
    const std::int32_t p = BasicField<std::int32_t>(pub, basiccur::kPrice);
    if (p != r.price) {
        r.price = p;
        // The market cap and ratios depend on the price and are renewed together with it, as are
        // their rows. With EPS or BPS at 0 the previous ratio stays.
        r.market_cap = static_cast<std::int64_t>(r.listed_shares) * p;
        r.per = BasicRatio(r.price, r.eps, r.per);
        r.pbr = BasicRatio(r.price, r.bps, r.pbr);
        changed.insert(changed.end(), {17, 43, 45});
    }
    r.day_high = BasicField<std::int32_t>(pub, basiccur::kDayHigh);
    r.day_low = BasicField<std::int32_t>(pub, basiccur::kDayLow);
    // Both periods are kept current in either mode, but only the row on show is reported. In
    // yearly mode a price of 61,000 over a 52-week high of 60,000 is stored silently, and the
    // figure is right when the user switches back. An equal price changes nothing.
    if (r.high52 < p) {
        r.high52 = p;
        if (weeks52) changed.push_back(25);
    }
    if (r.low52 > p) {
        r.low52 = p;
        if (weeks52) changed.push_back(29);
    }
    if (r.year_high < p) {
        r.year_high = p;
        if (!weeks52) changed.push_back(33);
    }
    if (r.year_low > p) {
        r.year_low = p;
        if (!weeks52) changed.push_back(37);
    }
    return changed;
}

std::vector<int> ApplyBasicFrnord(BasicRecord& r, unsigned char* pub, int screen) {
    nhioconv_i2(pub + 12);
    nhioconv_i4(pub + 15);
    nhioconv_i2(pub + 19);
    // Scaled by the unit from the last load, so it compares like with like against the stored
    // holding; the record must have been loaded first.
    const std::int64_t holding =
        static_cast<std::int64_t>(BasicField<std::uint32_t>(pub, frnord::kHolding)) * r.unit;
    if (holding == r.foreign_holding) return {};
    r.foreign_holding = holding;
    ComputeForeignRoom(r, screen);
    return {3};
}

std::vector<int> ApplyBasicPgm(BasicRecord& r, unsigned char* pub) {
    static constexpr int kPgm32[] = {12, 16, 21, 25, 29, 33, 37, 41, 45, 49, 53};
    for (int at : kPgm32)
        nhioconv_i4(pub + at);
    const std::int32_t program = BasicField<std::int32_t>(pub, pgmbid::kProgram);
    if (program == r.program) return {};
    r.program = program;
    return {9};
}

// Type 9000 updates the foreign figure and type 1 the institution's; other types are ignored.
// There is no test for an equal value, so a figure that turns final without changing is still
// reported and loses its mark.
std::vector<int> ApplyBasicInvt(BasicRecord& r, unsigned char* pub) {
    nhioconv_i2(pub + 13);
    nhioconv_i4(pub + 15);
    nhioconv_i4(pub + 19);
    const std::int16_t type = BasicField<std::int16_t>(pub, invtpure::kType);
    const std::int32_t value = BasicField<std::int32_t>(pub, invtpure::kNet);
    const bool final = BasicChar(pub, invtpure::kFinal) == '1';
    if (type == 9000) {
        r.net_foreign = value;
        r.net_foreign_final = final;
        return {5};
    }
    if (type == 1) {
        r.net_institution = value;
        r.net_institution_final = final;
        return {7};
    }
    return {};
}
