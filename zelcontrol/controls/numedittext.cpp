// The numeric edit's text model: mask, matching, typing, cash-register entry, clamping and
// stepping.

#include "numedittext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "numeditbig.h"
#include "pal/text.h"
#include "trim.h"

namespace zelcontrol {

namespace {

using detail::BigNumber;

// A range comparison depends on no locale and is defined for negative char values, which
// std::isdigit is not.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only ASCII letters and digits count.
bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Split {
    std::string integer;
    std::string fraction;
    bool point = false;
};

// Cuts at the first point, so further points stay in the fraction. The sign stays with the integer
// part: "-0.5" gives "-0" and "5".
Split SplitAtPoint(const std::string& text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) return {text, "", false};
    return {text.substr(0, dot), text.substr(dot + 1), true};
}

// Groups the integer digits by three with ','.
std::string Group(std::string mask) {
    const std::size_t dot = mask.rfind('.');
    const int p = static_cast<int>(dot == std::string::npos ? mask.size() : dot);
    if (p <= 3) return mask;
    // The leading group has one to three digits. Each later comma is four places on: three digits
    // plus the comma just inserted. For "9999999", p is 7, so commas go in at 1 and 5, giving
    // "9,999,999"; six digits start at 3 and give "999,999".
    int at = (p - 1) % 3 + 1;
    for (int n = 0; n < (p - 1) / 3; ++n, at += 4)
        mask.insert(static_cast<std::size_t>(at), 1, ',');
    return mask;
}

// A limit or value as (integer part, fraction scaled to `places` digits); the fraction of a
// negative number is negative too.
struct Scaled {
    BigNumber integer;
    BigNumber fraction;
};

Scaled ScaleForClamp(const std::string& text, int places) {
    const Split s = SplitAtPoint(text);
    const bool negative = !text.empty() && text[0] == '-';
    Scaled out;
    // These texts carry no whole part and leave the default 0. The sign of "-0" survives in
    // `negative`, so "-0.5" at 2 places becomes (0, -50) and still sorts below zero.
    if (s.integer != "0" && s.integer != "-0" && s.integer != "-" && !s.integer.empty())
        out.integer = BigNumber(s.integer);
    std::string fraction = s.fraction;
    if (static_cast<int>(fraction.size()) < places)
        fraction.append(static_cast<std::size_t>(places) - fraction.size(), '0');
    if (!fraction.empty()) {
        const BigNumber magnitude(fraction);
        out.fraction = negative ? BigNumber(0L) - magnitude : magnitude;
    }
    return out;
}

bool Greater(const Scaled& a, const Scaled& b) {
    // Comparing the whole part first works because the fraction carries the sign too: -1.25 is
    // (-1, -25) and -1.50 is (-1, -50), so -1.25 is correctly the greater.
    return b.integer < a.integer || (a.integer == b.integer && b.fraction < a.fraction);
}

bool Less(const Scaled& a, const Scaled& b) {
    return a.integer < b.integer || (a.integer == b.integer && a.fraction < b.fraction);
}

// A decimal text with `places` decimals as an integer of hundredths (or whatever the places
// give): the fraction padded or cut to `places` digits and joined to the integer part.
BigNumber ScaleForStep(const std::string& text, int places) {
    const Split s = SplitAtPoint(text);
    std::string fraction = s.fraction;
    // Needs a positive `places`. "12.5" at 2 places becomes 1250 and "12.345" becomes 1234, cut
    // and not rounded. An empty value comes out as 0.
    fraction.resize(static_cast<std::size_t>(places), '0');
    std::string integer = s.integer;
    const bool negative = !integer.empty() && integer[0] == '-';
    if (negative) integer.erase(0, 1);
    const BigNumber magnitude(integer + fraction);
    return negative ? BigNumber(0L) - magnitude : magnitude;
}

}  // namespace

// ---- mask ----------------------------------------------------------------------------------

void NumericText::SetMaximumText(const std::string& text) {
    // Each of these four setters rebuilds the mask and refits the current text at once, so a
    // series of calls passes through intermediate formats.
    maximum_ = text;
    RebuildMask();
}

void NumericText::SetMinimumText(const std::string& text) {
    minimum_ = text;
    RebuildMask();
}

void NumericText::SetDecimalPlaces(int places) {
    decimal_places_ = places;
    RebuildMask();
}

void NumericText::SetThousandsSeparator(int on) {
    thousands_ = on;
    RebuildMask();
}

void NumericText::RebuildMask() {
    auto shape = [this](const std::string& limit) {
        // The limit's own fraction is dropped for the configured number of places: "1000.5" at 2
        // places has the shape "1000.99". The mask thus fixes only lengths; the exact limit is
        // enforced by Clamp.
        std::string s = SplitAtPoint(limit).integer;
        if (decimal_places_ > 0) s += "." + std::string(static_cast<std::size_t>(decimal_places_), '9');
        return s;
    };
    const bool negative = minimum_.find('-') != std::string::npos;
    // A negative minimum takes the mask's first position for its sign, and a positive text is
    // matched without it: the maximum's shape gets that position in front, so that a minimum
    // shorter than the maximum does not cost the maximum its first digit.
    const std::string upper = (negative ? "9" : "") + shape(maximum_);
    const std::string lower = shape(minimum_);
    // Example: maximum "999" and minimum "-50" without decimals give "9999" and "-50", so the mask
    // is "9999": one place for the sign and three for digits.
    std::string mask = upper.size() > lower.size() ? upper : lower;
    for (char& c : mask)
        if (c != ',' && c != '.') c = '9';
    if (thousands_) mask = Group(mask);
    InstallMask(mask);
    // Set only after the text has been refitted, so a shown "-5" is still read as negative when
    // the minimum changes to "0" and is clamped to "0". Clearing the flag first would strip the
    // sign and leave "5".
    allow_negative_ = negative ? 1 : 0;
}

void NumericText::InstallMask(const std::string& mask) {
    mask_ = mask;
    mask_set_ = true;
    const std::size_t dot = mask_.find('.');
    mask_decimals_ = dot == std::string::npos ? 0 : static_cast<int>(mask_.size() - dot - 1);
    // Going through the plain text removes the old separators, so the new mask can place its own.
    // If the text does not fit the new mask, it stays as it was.
    SetText(PlainText());
}

std::string NumericText::LeastText() const {
    const std::size_t dot = mask_.find('.');
    if (dot == std::string::npos) return "0";
    // Counts the decimal places of the installed mask: "999.99" gives "0.00". This is the zero
    // that cash-register entry starts from.
    const auto nines = std::count(mask_.begin() + static_cast<std::ptrdiff_t>(dot), mask_.end(), '9');
    return "0." + std::string(static_cast<std::size_t>(nines), '0');
}

// ---- texts ---------------------------------------------------------------------------------

std::string NumericText::HostText() const {
    if (host_ == nullptr) return "";
    std::string text = host_->Text();
    // The cap bounds the work done on each keystroke. Positions reported by the window may lie
    // beyond it, which is why the typing methods clamp the selection.
    if (text.size() > static_cast<std::size_t>(kMaxText)) text.resize(kMaxText);
    return text;
}

std::string NumericText::PlainText(const std::string& text) const {
    std::string in = text.substr(0, std::min<std::size_t>(text.size(), kMaxText));
    if (plain_mode_) return in;
    // Letters are kept because 'X' mask places accept them; separators go, so "1,234.50" reads as
    // "1234.50". A '-' is dropped while negatives are not allowed.
    std::string out;
    for (char c : in)
        if (IsAlnum(c) || c == '.' || (allow_negative_ && c == '-')) out += c;
    return out;
}

std::string NumericText::PlainText() const {
    return PlainText(HostText());
}

std::string NumericText::Normalise(const std::string& text) const {
    // Leading zeros are removed only under a mask that starts with a digit place, since in a code
    // they can be significant.
    if (mask_.empty() || mask_[0] != '9') return text;
    const bool negative = allow_negative_ && !text.empty() && text[0] == '-';
    const std::string sign = negative ? "-" : "";
    const Split s = SplitAtPoint(text);
    // A lone '-' has to survive, or a negative number could not be started by typing its sign.
    // "-.5" becomes "-0.5".
    if (negative && s.integer == "-") return s.fraction.empty() ? text : "-0." + s.fraction;
    // The sign is in the skipped set too and is put back from `sign`: "-007.5" becomes "-7.5".
    const std::size_t first = s.integer.find_first_not_of("0-,");
    if (first == 0) return text;
    // There is no significant digit before the point. With a fraction, one zero stays in front
    // ("000.5" becomes "0.5"); without one, the initial value type decides how zero is shown, and
    // by default a single "0" stays while "00" becomes empty.
    if (first == std::string::npos) {
        if (!s.fraction.empty()) return sign + "0." + s.fraction;
        switch (initial_type_) {
            case CNEIT_ZERO:
                return "0";
            case CNEIT_DOTZERO:
                return LeastText();
            default:
                return s.integer == "0" ? text : "";
        }
    }
    std::string out = sign + s.integer.substr(first);
    if (!s.fraction.empty()) out += "." + s.fraction;
    return out;
}

// Fits the input to the mask and returns the result with separators. On failure it returns false
// and leaves *formatted unwritten, so callers can simply keep the old text.
bool NumericText::Match(const std::string& input, std::string* formatted) const {
    std::string mask = mask_;
    if (allow_negative_ && (input.empty() || input[0] != '-') && !mask.empty()) {
        mask.erase(0, 1);
        // A positive text may not use the sign's place. When that place formed a group of its own,
        // its comma goes as well: "9,999" becomes "999".
        if (!mask.empty() && mask[0] == ',') mask.erase(0, 1);
    }
    std::string text = input;
    const std::size_t dot = text.find('.');
    if (mask_decimals_ > 0 && dot != std::string::npos) {
        std::string fraction = text.substr(dot + 1);
        // Pads or cuts, without rounding: at 2 decimals "1.5" becomes "1.50" and "1.239" becomes
        // "1.23".
        fraction.resize(static_cast<std::size_t>(mask_decimals_), '0');
        text = text.substr(0, dot + 1) + fraction;
        if (text[0] == '.') text.insert(0, "0");
    } else if (mask_decimals_ == 0 && dot != std::string::npos) {
        text.resize(dot);
    }
    std::string kept;
    for (char c : text)
        if (IsAlnum(c) || (c == '.' && mask_decimals_ > 0) || (c == '-' && allow_negative_)) kept += c;
    text = Normalise(kept);
    // An early rejection only. The mask's length includes its separators, so a text that passes
    // here can still run out of places in the walk below.
    if (text.size() > mask.size()) return false;

    if (mask_decimals_ > 0 && text.find('.') == std::string::npos) {
        const std::string integer = mask.substr(0, mask.find('.'));
        const auto positions = static_cast<std::size_t>(
            std::count_if(integer.begin(), integer.end(), [](char c) { return c == '9' || c == 'X'; }));
        // Digits beyond the whole-number places spill into the decimals: under "999.99", "12345"
        // becomes "123.45" and "1234" becomes "123.40".
        if (text.size() > positions) {
            std::string fraction = text.substr(positions);
            if (fraction.size() < static_cast<std::size_t>(mask_decimals_))
                fraction.append(static_cast<std::size_t>(mask_decimals_) - fraction.size(), '0');
            text = text.substr(0, positions) + "." + fraction;
        } else {
            // Dropping the decimals from the mask keeps a whole number whole. Matched from the
            // right against all of "9999.99", "1234" would come out as "12.34".
            mask = integer;
        }
    }

    std::string out;
    // Walks from the right because grouping counts from there. "1234" under "9,999" takes 4, 3 and
    // 2, inserts the comma, then takes 1. The walk ends with the text, so a short number gets no
    // leading comma.
    int m = static_cast<int>(mask.size()) - 1;
    for (int t = static_cast<int>(text.size()) - 1; t >= 0; --m) {
        if (m < 0) return false;
        const char slot = mask[static_cast<std::size_t>(m)];
        const char c = text[static_cast<std::size_t>(t)];
        if (slot == '9') {
            if (!(IsDigit(c) || (allow_negative_ && c == '-' && t == 0))) return false;
            out.insert(out.begin(), c);
            --t;
        } else if (slot == 'X') {
            if (!IsAlnum(c)) return false;
            out.insert(out.begin(), c);
            --t;
        } else if (slot == '.') {
            out.insert(out.begin(), '.');
            if (c == '.') --t;
        } else if (allow_negative_ && c == '-') {
            // The sign replaces a separator that would otherwise stand before the first digit:
            // "-123" under "9,999" stays "-123" and does not become "-,123".
            out.insert(out.begin(), c);
            --t;
        } else {
            out.insert(out.begin(), slot);
        }
    }
    *formatted = out;
    return true;
}

bool NumericText::SetText(const std::string& input) {
    if (plain_mode_) {
        if (host_ != nullptr) host_->ReplaceAll(input);
        return true;
    }
    std::string text = input;
    // A negative text where none is allowed becomes zero as a whole; dropping only the sign would
    // turn "-5" into 5.
    if (!allow_negative_ && text.find('-') != std::string::npos) text = "0";
    std::string formatted;
    if (!Match(text, &formatted)) return false;
    if (host_ != nullptr) host_->ReplaceAll(formatted);
    // Clamp writes the limit through SetText, and the flag stops that inner call from clamping
    // again.
    if (!clamping_) Clamp();
    return true;
}

void NumericText::Clamp() {
    const std::string value = Trim(PlainText());
    // Blank and zero escape the limits, so a field with a minimum of 10 can still be emptied or
    // show 0.
    if (value.empty() || pal::AtofC(value.c_str()) == 0.0) return;
    clamping_ = true;
    // Measured once, before either limit is written, so both comparisons use the value that was
    // entered. A maximum of "1000" replaces 1500 and is formatted by the mask like other text.
    const Scaled v = ScaleForClamp(value, decimal_places_);
    const Scaled upper = ScaleForClamp(maximum_, decimal_places_);
    const Scaled lower = ScaleForClamp(minimum_, decimal_places_);
    if (Greater(v, upper)) SetText(maximum_);
    if (Less(v, lower)) SetText(minimum_);
    clamping_ = false;
}

// ---- typing --------------------------------------------------------------------------------

void NumericText::Type(unsigned ch) {
    if (host_ == nullptr) return;
    if (initial_type_ == CNEIT_DOTZERO) {
        TypeCashRegister(ch);
    } else {
        TypeCharacter(ch);
    }
}

// Builds the edited text first and writes it only if it matches the mask, so a rejected key
// changes nothing. Limits are not applied here: with a maximum of "1000", the mask "9999" lets a
// typed 5000 stand until SetText runs.
void NumericText::TypeCharacter(unsigned ch) {
    const std::string old = HostText();
    int start = 0, end = 0;
    host_->Selection(&start, &end);
    start = std::clamp(start, 0, static_cast<int>(old.size()));
    end = std::clamp(end, 0, static_cast<int>(old.size()));
    // Codes of 0x100 and above become '\0', so that a wide character cannot pass for an ASCII one
    // after the narrowing cast.
    const char c = ch < 0x100 ? static_cast<char>(ch) : '\0';
    const bool alnum = ch < 0x80 && IsAlnum(c);
    std::string text = old;
    int caret = start;

    if (end > start) {
        const auto s = static_cast<std::size_t>(start), n = static_cast<std::size_t>(end - start);
        if (ch == 8 || ch == 0x7F) {
            text.erase(s, n);
        } else if (c == '.' && mask_decimals_ > 0 && old.find('.') == std::string::npos) {
            text.replace(s, n, ".");
            caret = start + 1;
        } else if (alnum) {
            text.replace(s, n, 1, c);
            caret = start + 1;
        } else if (c == '-' && allow_negative_ && start == 0) {
            text.replace(0, static_cast<std::size_t>(end), "-");
            caret = 1;
        } else {
            return;
        }
    } else {
        std::string left = old.substr(0, static_cast<std::size_t>(start));
        std::string right = old.substr(static_cast<std::size_t>(start));
        if (ch == 8) {
            if (left.empty()) return;
            // Backspace steps over the point and leaves it standing; removing it would join the
            // whole part and the decimals.
            if (left.back() != '.') left.pop_back();
            caret = start - 1;
        } else if (ch == 0x7F) {
            if (right.empty()) return;
            if (right[0] == '.') {
                // Delete in front of the point removes the first decimal behind it: "12.50" loses
                // its 5 and is padded to "12.00".
                if (right.size() > 1) right.erase(1, 1);
                caret = start + 1;
            } else {
                right.erase(0, 1);
            }
        } else if (c == '.') {
            if (mask_decimals_ <= 0) return;
            if (left.find('.') == std::string::npos && right.find('.') == std::string::npos) {
                left += '.';
                caret = start + 1;
            } else if (!right.empty() && right[0] == '.') {
                // Typing a point where one already stands moves the caret past it.
                caret = start + 1;
            } else {
                return;
            }
        } else if (alnum) {
            left += c;
            caret = start + 1;
        } else if (c == '-' && allow_negative_) {
            // A sign typed after a lone zero replaces the zero; elsewhere it is accepted only at
            // the very start.
            if (left == "0") {
                left = "-";
                caret = 1;
            } else if (left.empty()) {
                left = "-";
                caret = 1;
            } else {
                return;
            }
        } else {
            return;
        }
        text = left + right;
        // A digit typed among full decimals pushes out the last one: 7 before the 5 of "1.50"
        // gives "1.75". Cutting here and not leaving it to Match keeps both lengths equal, so the
        // correction below does not pull the caret back.
        if (alnum && mask_decimals_ > 0) {
            const std::size_t dot = text.find('.');
            if (dot != std::string::npos && text.size() - dot - 1 > static_cast<std::size_t>(mask_decimals_))
                text.resize(dot + 1 + static_cast<std::size_t>(mask_decimals_));
        }
    }

    std::string formatted;
    if (!Match(text, &formatted)) return;
    // Follows a separator that appeared or vanished: "1234" becomes "1,234" and moves the caret
    // from 4 to 5, while "1,23" becomes "123" and moves it back to 3. In a text starting with "00"
    // the shrinkage is a dropped zero, so the caret stays.
    if (formatted.size() > text.size()) {
        ++caret;
    } else if (formatted.size() < text.size() && !(text.size() > 2 && text.compare(0, 2, "00") == 0)) {
        --caret;
    }
    // A typed point stands right before the caret, also when the mask padded the decimals
    // behind it (otherwise the next digit would land in the second decimal).
    if (c == '.' && end == start && caret > start) {
        const std::size_t dot = formatted.find('.');
        if (dot != std::string::npos) caret = static_cast<int>(dot) + 1;
    }
    caret = std::clamp(caret, 0, static_cast<int>(formatted.size()));
    host_->SetTextAndCaret(formatted, caret);

    // Under a signed mask a positive text has one place less: with "9999", the text "123" already
    // fills the field.
    const int s = allow_negative_ && !formatted.empty() && formatted[0] != '-' ? 1 : 0;
    const int full = static_cast<int>(mask_.size()) - s;
    if (static_cast<int>(formatted.size()) >= full && caret >= full) host_->FieldFull();
}

// Entry with fixed decimals: digits come in at the right and push earlier ones across the point.
// As with ordinary typing, nothing is written unless the result matches the mask.
void NumericText::TypeCashRegister(unsigned ch) {
    const std::string old = HostText();
    int start = 0, end = 0;
    host_->Selection(&start, &end);
    start = std::clamp(start, 0, static_cast<int>(old.size()));
    end = std::clamp(end, start, static_cast<int>(old.size()));
    const char c = ch < 0x100 ? static_cast<char>(ch) : '\0';
    const bool alnum = ch < 0x80 && IsAlnum(c);
    // Only the part up to the selection's end is edited and what follows is given up: 7 typed
    // right behind the point of "12.50" gives "12.70".
    std::string text = old.substr(0, static_cast<std::size_t>(end));
    // True whenever the selection starts at 0, also for a bare caret there; the entry then starts
    // afresh.
    const bool all = static_cast<int>(text.size()) == end - start;
    const std::string least = LeastText();
    const std::size_t old_dot = old.find('.');

    bool to_end = false;
    if (alnum) {
        if (all) text = least;
        text += c;
        // One decimal too many moves the point a place right. Typing 5, 7, 3 from "0.00" gives
        // "00.05", "00.57" and "05.73", which Match trims to "0.05", "0.57" and "5.73".
        const std::size_t dot = text.find('.');
        if (mask_decimals_ > 0 && dot != std::string::npos &&
            text.size() - dot - 1 > static_cast<std::size_t>(mask_decimals_))
            std::swap(text[dot], text[dot + 1]);
        to_end = all;
    } else if (c == '.') {
        if (mask_decimals_ <= 0) return;
        if (all) text = least;
        // A typed point turns the digits entered so far into the whole part: "0.12" becomes "012."
        // and is formatted as "12.00", with the caret behind the point.
        text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
        text += '.';
    } else if (ch == 8) {
        if (text.empty()) return;
        if (all) {
            text = least;
        } else if (text == "-" + least) {
            // At negative zero there is no digit left to remove, so backspace takes away the sign.
            text = least;
        } else {
            const std::size_t dot = text.find('.');
            // The reverse of digit entry: "5.73" becomes ".573", loses its last digit and is
            // formatted as "0.57".
            if (dot != std::string::npos && dot > 0) std::swap(text[dot - 1], text[dot]);
            text.pop_back();
        }
        to_end = all;
    } else if (ch == 0x7F) {
        if (!all) return;
        text = least;
        to_end = true;
    } else if (c == '-') {
        if (!allow_negative_) return;
        if (all) text = least;
        // The sign can be added only to the zero value, so it has to be typed before the digits.
        if (text == least) text = "-" + text;
        to_end = all;
    } else {
        return;
    }

    std::string formatted;
    if (!Match(text, &formatted)) return;
    const int length = static_cast<int>(formatted.size());
    int caret = end;
    if (formatted.size() > text.size()) {
        ++caret;
    } else if (formatted.size() < text.size() && !(text.size() > 2 && text.compare(0, 2, "00") == 0)) {
        --caret;
    }
    if (alnum) ++caret;
    if (c == '-') caret = length;
    if (c == '.') {
        const std::size_t dot = formatted.find('.');
        caret = dot == std::string::npos ? length : static_cast<int>(dot) + 1;
    }
    if (ch == 8 && end != static_cast<int>(old.size())) {
        --caret;
        const std::size_t dot = formatted.find('.');
        if (dot != std::string::npos && caret == static_cast<int>(dot)) caret = static_cast<int>(dot) + 1;
        // Backspace right behind the point shortens the whole part: "12.50" becomes "1.00". If a
        // value above zero remains, the caret goes to the end. Commas are removed first because
        // the number parser would stop at them.
        if (old_dot != std::string::npos && end == static_cast<int>(old_dot) + 1) {
            std::string magnitude = formatted;
            if (!magnitude.empty() && magnitude[0] == '-') magnitude.erase(0, 1);
            magnitude.erase(std::remove(magnitude.begin(), magnitude.end(), ','), magnitude.end());
            if (pal::AtofC(magnitude.c_str()) > 0) caret = length;
        }
    }
    if (to_end) caret = length;
    caret = std::clamp(caret, 0, length);
    host_->SetTextAndCaret(formatted, caret);

    const int s = allow_negative_ && !formatted.empty() && formatted[0] != '-' ? 1 : 0;
    const int full = static_cast<int>(mask_.size()) - s;
    if (end < static_cast<int>(old.size()) - 1 && caret == length) {
        host_->FieldFull();
    } else if (length >= full && caret >= full) {
        const std::string integer = mask_.substr(0, mask_.find('.'));
        // With one whole-number place, as in "9.99", the zero text "0.00" is already as long as
        // the mask. A value of zero therefore does not count as full.
        const bool single = std::count(integer.begin(), integer.end(), '9') == 1;
        std::string plain = formatted;
        plain.erase(std::remove(plain.begin(), plain.end(), ','), plain.end());
        if (!(single && pal::AtofC(plain.c_str()) <= 0)) host_->FieldFull();
    }
}

// ---- stepping ------------------------------------------------------------------------------

void NumericText::StepValueText(std::string& value, int decimals, char op, double step) {
    if (decimals <= 0) {
        // BigNumber reads an empty text as 0, so a blank field steps from zero. Other values must
        // come without separators, since a text such as "1,234" is no decimal integer and would
        // also read as 0.
        if (value == "0" || value == "-0") value.clear();
        const BigNumber v(value);
        // Truncated towards zero; a step beyond a long (or not a number) moves nothing.
        const bool fits = std::isfinite(step) && std::fabs(step) < 9.2e18;
        const BigNumber d(fits ? static_cast<long>(step) : 0L);
        value = (op == '-' ? v - d : v + d).ToText();
        return;
    }
    if (!std::isfinite(step)) step = 0.0;
    // Written with '.' whatever the process's numeric locale: the text is split at the point.
    std::string step_text(static_cast<std::size_t>(pal::SnprintfC(nullptr, 0, "%.*f", decimals, step)) + 1,
                          '\0');
    // The first call only measured the length; this one fills the buffer, which has one extra byte
    // for the terminating NUL that is removed next.
    pal::SnprintfC(step_text.data(), step_text.size(), "%.*f", decimals, step);
    step_text.pop_back();
    // Stepping on scaled integers avoids binary rounding: "1.95" plus 0.1 at 2 decimals is 195 +
    // 10 = 205, written back as "2.05". Limits are not applied here.
    const BigNumber a = ScaleForStep(value, decimals);
    const BigNumber b = ScaleForStep(step_text, decimals);
    const BigNumber sum = op == '-' ? a - b : a + b;
    const bool negative = sum < BigNumber(0L);
    std::string digits = (negative ? BigNumber(0L) - sum : sum).ToText();
    const auto d = static_cast<std::size_t>(decimals);
    // Padding works on the magnitude, so zeros land behind the sign: "0.05" minus 0.10 gives -5,
    // the digits "05" and the result "-0.05".
    if (digits.size() < d) digits.insert(0, d - digits.size(), '0');
    std::string integer = digits.size() > d ? digits.substr(0, digits.size() - d) : "0";
    value = (negative ? "-" : "") + integer + "." + digits.substr(digits.size() - d);
}

}  // namespace zelcontrol
