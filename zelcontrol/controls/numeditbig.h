#pragma once

// The arbitrary-length integer of the numeric edit: built from a decimal text or a long, added,
// subtracted, compared and written back as a decimal text. Nothing else is offered.

#include <gmpxx.h>

#include <string>

namespace zelcontrol::detail {

class BigNumber {
public:
    BigNumber() = default;
    explicit BigNumber(long value) : value_(value) {}
    // A text that is not a decimal integer (an optional '-' and digits) reads as 0.
    explicit BigNumber(const std::string& text) {
        if (value_.set_str(text, 10) != 0) value_ = 0;
    }

    friend BigNumber operator+(const BigNumber& a, const BigNumber& b) {
        return BigNumber(mpz_class(a.value_ + b.value_));
    }
    friend BigNumber operator-(const BigNumber& a, const BigNumber& b) {
        return BigNumber(mpz_class(a.value_ - b.value_));
    }
    friend bool operator<(const BigNumber& a, const BigNumber& b) { return a.value_ < b.value_; }
    friend bool operator==(const BigNumber& a, const BigNumber& b) { return a.value_ == b.value_; }

    std::string ToText() const { return value_.get_str(10); }

private:
    explicit BigNumber(mpz_class value) : value_(std::move(value)) {}
    mpz_class value_;
};

}  // namespace zelcontrol::detail
