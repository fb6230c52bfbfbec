// The engine's text mask.

#include "vdprte/dsformat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace vdprte {

namespace {

struct Number {
    bool negative = false;
    std::string integer;   // digits, no separators
    std::string fraction;  // digits after the point
};

// Accepts blanks around the number, one sign, commas before the point and at most one point. At
// least one digit is required, so "-" and "." fail. On failure the output may be partly filled and
// must not be used.
bool ParseNumber(const std::string& text, Number* number) {
    std::size_t i = 0, n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1])))
        --n;
    if (i < n && (text[i] == '-' || text[i] == '+')) number->negative = text[i++] == '-';
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            (point ? number->fraction : number->integer) += c;
            digits = true;
        } else if (c == ',' && !point) {
            continue;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

bool IsDigitPlace(char c) {
    return c == 'Z' || c == '9';
}

// Fills the mask outward from the point. With "ZZ,ZZ9.99", 1234.5 gives " 1,234.50" and -7 gives "
// -7.00".
std::string FormatNumber(const std::string& mask, const Number& number) {
    std::string result = mask;
    const std::size_t point = mask.find('.');
    const std::size_t int_end = point == std::string::npos ? mask.size() : point;
    // Integer digits from the right.
    int d = static_cast<int>(number.integer.size()) - 1;
    // Leading zeros give no digit where a blank is allowed.
    std::size_t first_nonzero = number.integer.find_first_not_of('0');
    // For an all-zero integer part this lies past the last digit, so no digit is placed and the
    // mask alone decides: '9' shows 0, 'Z' a blank.
    const int lowest = first_nonzero == std::string::npos ? static_cast<int>(number.integer.size())
                                                          : static_cast<int>(first_nonzero);
    int pos = static_cast<int>(int_end) - 1;
    for (; pos >= 0 && d >= lowest; --pos) {
        if (IsDigitPlace(result[static_cast<std::size_t>(pos)]))
            result[static_cast<std::size_t>(pos)] = number.integer[static_cast<std::size_t>(d--)];
    }
    // Starts where the digits stopped; going over placed digits again would turn a real 9 into 0.
    for (int i = pos; i >= 0; --i) {
        char& c = result[static_cast<std::size_t>(i)];
        if (c == '9')
            c = '0';
        else if (c == 'Z')
            c = ' ';
    }
    // A separator with a blank on its left or right stands among blanks.
    for (int i = static_cast<int>(int_end) - 1; i >= 0; --i) {
        char& c = result[static_cast<std::size_t>(i)];
        if (c != ',') continue;
        const bool blank_left = i == 0 || result[static_cast<std::size_t>(i) - 1] == ' ';
        const bool blank_right =
            static_cast<std::size_t>(i) + 1 >= int_end || result[static_cast<std::size_t>(i) + 1] == ' ';
        if (blank_left || blank_right) c = ' ';
    }
    if (point != std::string::npos) {
        std::size_t f = 0;
        // Fraction digits fill from the left, and those without a place are cut, not rounded:
        // 1.999 in "9.99" gives "1.99".
        for (std::size_t i = point + 1; i < result.size(); ++i) {
            char& c = result[i];
            if (!IsDigitPlace(c)) continue;
            if (f < number.fraction.size())
                c = number.fraction[f++];
            else
                c = c == '9' ? '0' : ' ';
        }
    }
    if (number.negative) {
        // The sign takes the blank just before the first visible character; without such a blank
        // the result grows by one.
        const std::size_t first = result.find_first_not_of(' ');
        if (first == std::string::npos || first == 0)
            result = std::string(1, '-') + result;
        else
            result[first - 1] = '-';
    }
    return result;
}

std::string FormatText(const std::string& mask, const std::string& text) {
    std::string result;
    std::size_t t = 0, filled = 0;
    for (const char c : mask) {
        if (c == 'Z' || c == '9' || c == '#') {
            if (t >= text.size()) break;
            result += text[t++];
            // Remembers the end of the last placed character, so the resize drops literals after
            // it: "###-####" turns "12345" into "123-45" and "123" into "123".
            filled = result.size();
        } else {
            result += c;
        }
    }
    result.resize(filled);
    return result;
}

}  // namespace

// On entry *length is the size of out including the terminator; on success it becomes the count
// written without it. A failure returns -1 and leaves both untouched.
int ds_format(const char* mask, const char* text, char* out, int* length) {
    if (mask == nullptr || text == nullptr || out == nullptr || length == nullptr || *length <= 0) return -1;
    Number number;
    const std::string m = mask, t = text;
    // A '#' anywhere in the mask forces plain text, even for numeric input; text that does not
    // parse as a number also goes that way.
    const std::string result = m.find('#') == std::string::npos && ParseNumber(t, &number)
                                   ? FormatNumber(m, number)
                                   : FormatText(m, t);
    // Longer results are cut to leave room for the terminator.
    const std::size_t n = std::min(result.size(), static_cast<std::size_t>(*length - 1));
    std::memcpy(out, result.data(), n);
    out[n] = '\0';
    *length = static_cast<int>(n);
    return 0;
}

}  // namespace vdprte
