// Display formatting of numbers, shortened amounts, dates, times, picture masks and
// fractional prices.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "pal/text.h"
#include "zelutil/coreutil.h"

namespace {

// 1e-8 as a single-precision number, used as a double: the nudge away from zero.
constexpr double kNudge = static_cast<double>(1e-8f);

// A double's whole part as a 64-bit integer, clamped instead of overflowing.
std::int64_t Truncate(double value) {
    // Converting NaN to an integer is undefined in C++, so it becomes 0 before the cast is
    // reached.
    if (std::isnan(value)) return 0;
    // The limit lies a little below 2^63 (about 9.223e18), so every double that gets past both
    // checks fits the cast.
    if (value >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// The result holds at most 1023 characters. snprintf returns the length it wanted to write, not
// the length it wrote, so the count is capped before it is used to read the buffer.
std::string Printf(const char* format, auto... args) {
    char buffer[1024];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    return std::string(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

}  // namespace

// Groups the integer part in place, working from right to left so that an insertion never shifts a
// position still to be visited. "-1234567.89" has its dot at 8: commas go in at 5 and then at 2,
// giving "-1,234,567.89".
void SetComma(std::string& text) {
    const std::size_t dot = text.rfind('.');
    const std::size_t end = dot == std::string::npos ? text.size() : dot;
    const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Besides skipping short numbers, this keeps the unsigned end - 3 below from wrapping around.
    if (end <= 3) return;
    // From the right end of the integer part, every three digits; never behind a sign.
    for (std::size_t at = end - 3; at > start; at = at > 3 ? at - 3 : 0)
        text.insert(at, 1, ',');
}

// Builds the digits from the magnitude and puts the sign in front afterwards. The nudge makes
// exact halves round away from zero: 0.125 with two decimals becomes 0.12500001 and prints "0.13",
// where the bare value could print "0.12".
std::string FormattedDouble(double value, unsigned decimals, int flags) {
    std::string sign;
    double magnitude = value;
    if (value > 0) {
        magnitude = value + kNudge;
        if (flags & FMT_PLUS) sign = "+";
    } else if (value < 0) {
        magnitude = -(value - kNudge);
        if (!(flags & FMT_NOMINUS)) sign = "-";
    }
    // The cap keeps the conversion to int from turning negative, which printf would treat as no
    // precision given and print six decimals.
    const std::string digits = Printf("%.*f", static_cast<int>(std::min(decimals, 1000u)), magnitude);
    // The test looks at the rounded digits, not at the value, so 0.004 with two decimals counts as
    // zero and gives an empty text.
    if ((flags & FMT_ZEROEMPTY) && pal::AtofC(digits.c_str()) == 0) return {};
    std::string text = sign + digits;
    if (flags & FMT_COMMA) SetComma(text);
    return text;
}

std::string IntegerToString(std::int64_t value, int flags) {
    if (value == 0 && (flags & FMT_ZEROEMPTY)) return {};
    std::string text;
    if (value < 0 && (flags & FMT_NOMINUS)) {
        // The magnitude in unsigned form, so that the smallest value has one too.
        text = std::to_string(0 - static_cast<std::uint64_t>(value));
    } else {
        text = std::to_string(value);
        // The sign goes in before the grouping, which is fine because SetComma never places a
        // comma directly behind a sign.
        if (value > 0 && (flags & FMT_PLUS)) text.insert(0, 1, '+');
    }
    if (flags & FMT_COMMA) SetComma(text);
    return text;
}

// A null suffix counts as empty. 1234.5 with two decimals and "%" gives "1,234.50%".
std::string gGetFormattedString(double value, unsigned decimals, const char* suffix) {
    return FormattedDouble(value, decimals, FMT_COMMA) + (suffix != nullptr ? suffix : "");
}

// Only values above zero get the plus; zero is shown without a sign.
std::string gGetFormattedStringWithSign(double value, unsigned decimals, const char* suffix) {
    return FormattedDouble(value, decimals, FMT_COMMA | FMT_PLUS) + (suffix != nullptr ? suffix : "");
}

// Divides by 1000 until fewer than six integer digits remain, then drops the fraction: 12345678
// becomes 12345.678 after one step and shows as "12,345K". Negative amounts never enter the loop
// and are shown in full.
std::string GetTradingValue(double value, const std::string& suffix) {
    // After four divisions the amount is in trillions, and says so.
    static constexpr const char* kUnit[] = {"", "K", "M", "B", "T"};
    int divisions = 0;
    // The limit on divisions also keeps the index inside kUnit; larger amounts simply keep more
    // digits before the "T".
    while (value >= 100000 && divisions < 4) {
        value /= 1000;
        ++divisions;
    }
    return IntegerToString(Truncate(value), FMT_COMMA) + kUnit[divisions] + suffix;
}

// Amounts from one million up get two decimals and a unit: 2500000 gives "2.50M", and 2500000000
// passes through 2500 to "2.50B". Smaller ones are cut to whole numbers without a unit. A zero
// empties only the number, so the suffix is still returned.
std::string GetRestValue(double value, const std::string& suffix) {
    const char* unit = "";
    if (value >= 1000000) {
        value /= 1000000;
        unit = "M";
        if (value >= 1000) {
            value /= 1000;
            unit = "B";
        }
        return FormattedDouble(value, 2, FMT_COMMA | FMT_ZEROEMPTY) + unit + suffix;
    }
    return IntegerToString(Truncate(value), FMT_COMMA | FMT_ZEROEMPTY) + unit + suffix;
}

// With 'K' or 'M' the caller fixes the scale and no letter is added; only 'A' picks a scale itself
// and names it. Any other unit leaves the value as it is.
std::string GetShortValue(double value, char unit, float threshold) {
    const char* unit_text = "";
    switch (unit) {
        case 'K':
            if (value > 0) value /= 1000;
            break;
        case 'M':
            if (value > 0) value /= 1000000;
            break;
        case 'A':
            // A caller can raise the starting point of the shortening but not lower it below
            // 100000.
            if (threshold < 100000) threshold = 100000;
            if (value >= threshold) {
                value /= 1000;
                unit_text = "K";
                // The value is in thousands here, so the step to "M" comes at ten million: 250000
                // gives "250.00K", 25000000 gives "25.00M".
                if (value >= 10000) {
                    value /= 1000;
                    unit_text = "M";
                }
            }
            break;
        default:
            break;
    }
    return FormattedDouble(value, 2, FMT_COMMA) + unit_text;
}

// Unlike GetShortValue, this adds the letter for fixed units too. The integer division drops the
// remainder, so 1999 with 'K' shows "1K".
std::string GetShortVolume(std::int64_t value, char unit, int threshold) {
    const char* unit_text = "";
    switch (unit) {
        case 'K':
            if (value >= 1000) {
                value /= 1000;
                unit_text = "K";
            }
            break;
        case 'M':
            // Shortened only from one million, so that no amount shows as "0M".
            if (value >= 1000000) {
                value /= 1000000;
                unit_text = "M";
            }
            break;
        case 'A':
            // One million is the lowest starting point for automatic shortening: 1500000 gives
            // "1,500K", and 12345678 goes through 12345 to "12M".
            if (threshold < 1000000) threshold = 1000000;
            if (value >= threshold) {
                value /= 1000;
                unit_text = "K";
                if (value >= 10000) {
                    value /= 1000;
                    unit_text = "M";
                }
            }
            break;
        default:
            break;
    }
    return IntegerToString(value, FMT_COMMA) + unit_text;
}

// The size of the number decides its layout. Below 10000 it is read as HHMM and `seconds` has no
// effect: 930 gives "09:30". Up to six digits it is HHMMSS: 93015 gives "09:30:15", or "09:30"
// without seconds.
std::string time2string(unsigned time, bool seconds) {
    if (time < 10000) return Printf("%.2d:%.2d", time / 100, time % 100);
    if (time < 1000000) {
        const unsigned h = time / 10000, m = time / 100 % 100, s = time % 100;
        return seconds ? Printf("%.2d:%.2d:%.2d", h, m, s) : Printf("%.2d:%.2d", h, m);
    }
    // Of a longer number only the part above the lowest six digits is shown, so 12093015 gives
    // "12".
    return Printf("%d", time / 1000000);
}

// Differs from time2string in reading short numbers as HHMMSS as well: 930 with seconds is
// "00:09:30" here, not "09:30".
std::string glb_time2string(unsigned time, bool seconds) {
    if (time < 1000000) {
        const unsigned h = time / 10000, m = time / 100 % 100, s = time % 100;
        return seconds ? Printf("%.2d:%.2d:%.2d", h, m, s) : Printf("%.2d:%.2d", h, m);
    }
    return Printf("%d", time / 1000000);
}

// More than four digits are read as YYYYMMDD: 20240315 gives "15/03/2024", or "15/03" without the
// year. Four or fewer are MMDD, so 315 gives "15/03" whatever `year` says.
std::string date2string(unsigned date, bool year) {
    if (date > 9999) {
        const unsigned d = date % 100, m = date / 100 % 100, y = date / 10000;
        return year ? Printf("%.2d/%.2d/%.4d", d, m, y) : Printf("%.2d/%.2d", d, m);
    }
    return Printf("%.2d/%.2d", date % 100, date / 100);
}

// Turns the texts of date2string back into numbers: "15/03/2024" becomes 20240315, and "15/03"
// becomes "0315" and so 315. An empty text gives 0.
pal::LONG string2date(const std::string& text) {
    std::string rest;
    for (char c : text) {
        if (c != '/') rest += c;
    }
    std::string packed;
    if (rest.size() == 4) {
        packed = rest.substr(2, 2) + rest.substr(0, 2);
    } else {
        // DDMMYYYY: last four, middle two, first two; a short text gives what is there.
        const std::size_t n = rest.size();
        // The start positions are limited to the text's length because substr throws when it
        // starts beyond the end.
        packed =
            rest.substr(n >= 4 ? n - 4 : 0) + rest.substr(std::min<std::size_t>(2, n), 2) + rest.substr(0, 2);
    }
    return static_cast<pal::LONG>(std::atol(packed.c_str()));
}

// Fills the mask from the right with the digits of the value. 'Z' turns blank and '9' turns into 0
// once the digits run out; other characters stay, except commas among the blanks. 1234 in
// "ZZZ,ZZ9" gives "  1,234". Digits that find no place are dropped from the left.
const char* FormatString(const char* mask, pal::LONG value, char sign, int tail) {
    // The returned pointer leads into this buffer, which the next call from any thread overwrites,
    // so callers must copy the text before formatting again.
    static char result[56];
    static char digits[24];
    constexpr std::size_t kMaskMax = 54;
    if (mask == nullptr) mask = "";
    const std::size_t len = std::min(std::strlen(mask), kMaskMax);
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));

    // A zero shows as blanks of the mask's width unless the mask has a '9' to force a digit.
    if (value == 0 && std::memchr(mask, '9', len) == nullptr) {
        std::memset(result, ' ', len);
        result[len] = '\0';
    } else {
        // One leading position in front of the mask that only a sign can take.
        char work[kMaskMax + 2];
        work[0] = ' ';
        std::memcpy(work + 1, mask, len);
        work[len + 1] = '\0';
        std::size_t left = std::strlen(digits);
        for (std::size_t i = len; i >= 1; --i) {
            char& c = work[i];
            if (c == 'Z' || c == '9') {
                if (left > 0) {
                    c = digits[--left];
                } else {
                    c = c == '9' ? '0' : ' ';
                }
            } else if (left == 0 && c == ',' && (work[i + 1] == ' ' || work[i - 1] == 'Z')) {
                c = ' ';
            }
        }
        if (sign != 0) {
            std::size_t first = 0;
            // The loop ends even on an all-blank text, because the closing NUL is not a blank.
            while (work[first] == ' ')
                ++first;
            if (first > 0) work[first - 1] = sign;
        }
        // Copying from the second position keeps the result exactly as wide as the mask; a sign
        // that landed in the extra position is left out.
        std::memcpy(result, work + 1, len + 1);
    }
    // A positive tail shorter than the mask selects its last characters: "  1,234" with tail 5
    // returns "1,234".
    if (tail > 0 && static_cast<std::size_t>(tail) < len)
        return result + (len - static_cast<std::size_t>(tail));
    return result;
}

// Writes a price as whole'fraction for the denominators 8, 32, 64 and 128, and as a plain decimal
// otherwise. 2.375 in eighths is "2'3"; 110.5 in thirty-seconds is "110'16". The sign is kept as
// text so that -0.25 can show as "-0'2".
std::string ffFormatString(double price, int denominator, int decimals, bool separators) {
    if (!std::isfinite(price)) return {};
    const std::string sign = price < 0 ? "-" : "";
    const double magnitude = std::fabs(price);
    const double whole_part = std::floor(magnitude);
    const long long whole = static_cast<long long>(std::min(whole_part, 9.2e18));
    const double fraction = magnitude - whole_part;
    switch (denominator) {
        case 8:
            return sign + Printf("%lld'%d", whole, static_cast<int>(fraction * 8));
        case 32:
            return sign + Printf("%lld'%02d", whole, static_cast<int>(fraction * 32));
        case 64:
        case 128: {
            // Thirty-seconds and their tenths (64) or hundredths (128).
            std::string t = Printf("%03.0f", std::floor(fraction * 320 + 0.001));
            if (denominator == 64)
                return sign + Printf("%lld'%s.%s", whole, t.substr(0, 2).c_str(), t.substr(2).c_str());
            // Quarters of a thirty-second end in .25 or .75, whose last digit was cut off above:
            // 110.5078125 gives "162", then "1625", and shows as "110'16.25".
            t += (t.back() == '2' || t.back() == '7') ? "5" : "0";
            return sign + Printf("%lld'%s.%s", whole, t.substr(0, 2).c_str(), t.substr(2).c_str());
        }
        default: {
            std::string text = sign + Printf("%.*f", std::clamp(decimals, 0, 16), magnitude);
            if (separators) SetComma(text);
            return text;
        }
    }
}

// Reverses ffFormatString. The digits behind the quote are read as a decimal fraction and
// rescaled: "2'3" in eighths is 0.3 * 1.25 = 0.375, so 2.375; "110'16" in thirty-seconds is 0.16 *
// 3.125 = 0.5, so 110.5. Without a quote the whole text is taken as the fraction.
double ffFormatDecimalD(const char* text, int denominator) {
    const std::string input = text != nullptr ? text : "";
    if (input.empty() || denominator <= 0 || denominator == 10) return pal::AtofC(input.c_str());
    std::string whole;
    std::string fraction = input;
    if (const auto quote = input.find('\''); quote != std::string::npos) {
        whole = input.substr(0, quote);
        fraction = input.substr(quote + 1);
    }
    if (const auto dot = fraction.find('.'); dot != std::string::npos) fraction.erase(dot, 1);
    // A single digit 2 or 7 behind the dot stands for a cut-off 25 or 75: "110'16.2" is completed
    // to 0.1625, which gives 110.5078125.
    if (denominator == 128) {
        const auto dot = input.find('.');
        if (dot != std::string::npos && input.size() - dot - 1 == 1 && !fraction.empty() &&
            (fraction.back() == '7' || fraction.back() == '2')) {
            fraction += '5';
        }
    }
    const double r = pal::AtofC(("0." + fraction).c_str());
    double part;
    switch (denominator) {
        case 8:
            part = r * 1.25;
            break;
        case 32:
        case 64:
        case 128:
            part = r * 3.125;
            break;
        default:
            return 0;
    }
    // The fraction belongs to the magnitude: "-2'3" is -(2 + 3/8).
    const bool negative = whole.find('-') != std::string::npos;
    const double base = pal::AtofC(whole.c_str());
    return negative ? base - part : base + part;
}

// Seven decimals show even a 128th in full, as 1/128 is 0.0078125.
std::string ffFormatDecimalS(const char* text, int denominator) {
    return Printf("%.7f", ffFormatDecimalD(text, denominator));
}

// Returns 1 for equal and 0 for different, not an ordering. The tolerance grows with the larger
// operand, so against zero only zero itself matches, and NaN matches nothing.
int IsFloatCompare(float a, float b) {
    return std::fabs(a - b) <= FLT_EPSILON * std::max(std::fabs(a), std::fabs(b)) ? 1 : 0;
}

// The double counterpart: 0.1 + 0.2 and 0.3 count as equal here although == tells them apart.
int IsDoubleCompare(double a, double b) {
    return std::fabs(a - b) <= DBL_EPSILON * std::max(std::fabs(a), std::fabs(b)) ? 1 : 0;
}
