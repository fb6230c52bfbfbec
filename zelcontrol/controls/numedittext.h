#pragma once

// The numeric edit's text model. The field keeps no number of its own: its value is the window
// text, and every change of that text passes through a format mask derived from the maximum and
// minimum texts, the decimal places and the thousands switch. The model holds that format state
// and works on the text through a host (the window, or a plain record in tests): typed keys,
// the cash-register entry, programmatic and pasted texts, clamping to the limits with
// arbitrary-length integers, and the decimal stepping of the price and volume editors.

#include <string>

#include "qb/export.h"

// How a zero value is shown.
inline constexpr int CNEIT_BLANK = 0;    // empty
inline constexpr int CNEIT_ZERO = 1;     // "0"
inline constexpr int CNEIT_DOTZERO = 2;  // the least text ("0.00"); typed keys use the cash-register entry

namespace zelcontrol {

// Where the model reads and writes the text.
class NumericTextHost {
public:
    // The text as shown (the model uses at most 99 characters of it).
    virtual std::string Text() const = 0;
    virtual void Selection(int* start, int* end) const = 0;
    // The programmatic set: select everything and replace it (undoable), with the change
    // notification disarmed.
    virtual void ReplaceAll(const std::string& text) = 0;
    // The typed set: the whole text, then the caret.
    virtual void SetTextAndCaret(const std::string& text, int caret) = 0;
    // The field is full after a typed character (event 101).
    virtual void FieldFull() = 0;

protected:
    ~NumericTextHost() = default;
};

class QB_EXPORT NumericText {
public:
    static constexpr int kMaxText = 99;

    explicit NumericText(NumericTextHost* host = nullptr) : host_(host) {}
    void SetHost(NumericTextHost* host) { host_ = host; }

    // Format state. The setters of the limits, the decimal places and the thousands switch
    // rebuild the mask.
    void SetMaximumText(const std::string& text);
    const std::string& MaximumText() const { return maximum_; }
    void SetMinimumText(const std::string& text);
    const std::string& MinimumText() const { return minimum_; }
    void SetDecimalPlaces(int places);
    int DecimalPlaces() const { return decimal_places_; }
    void SetThousandsSeparator(int on);
    int ThousandsSeparator() const { return thousands_; }
    void SetAllowNegative(int allow) { allow_negative_ = allow; }
    int AllowNegative() const { return allow_negative_; }
    void SetInitialValueType(int type) { initial_type_ = type; }
    int InitialValueType() const { return initial_type_; }
    void SetPlainMode(int plain) { plain_mode_ = plain; }
    int PlainMode() const { return plain_mode_; }
    const std::string& Mask() const { return mask_; }
    int MaskDecimals() const { return mask_decimals_; }
    bool MaskSet() const { return mask_set_; }

    // Stores the mask and formats the current text again under it.
    void InstallMask(const std::string& mask);
    // Builds the mask from the limits, the decimal places and the thousands switch, installs
    // it and takes allow-negative from the minimum text.
    void RebuildMask();
    // "0", plus "." and a '0' for every '9' after the mask's point.
    std::string LeastText() const;

    // The text reduced to letters, digits, '.' and (negatives allowed) '-'; in plain mode the
    // text unchanged.
    std::string PlainText(const std::string& text) const;
    std::string PlainText() const;
    // Formats a text under the mask; false when it does not fit.
    bool Match(const std::string& text, std::string* formatted) const;
    // The programmatic set (plain mode: the text as it is): false, with the text untouched,
    // when it does not fit; otherwise sets it and clamps it to the limits.
    bool SetText(const std::string& text);
    // Puts a value above the maximum or below the minimum back to that limit (a zero or empty
    // value is left alone).
    void Clamp();
    // A typed character (8 Backspace, 0x7F Delete); the cash-register entry for CNEIT_DOTZERO.
    void Type(unsigned ch);

    // Steps a value text without separators by `step` with `decimals` places ('+' or '-'),
    // exactly.
    static void StepValueText(std::string& value, int decimals, char op, double step);

private:
    std::string Normalise(const std::string& text) const;
    void TypeCharacter(unsigned ch);
    void TypeCashRegister(unsigned ch);
    std::string HostText() const;

    NumericTextHost* host_ = nullptr;
    std::string mask_ = "9,999,999";
    int mask_decimals_ = 0;
    std::string maximum_ = "9999999";
    std::string minimum_ = "0";
    int decimal_places_ = 0;
    int thousands_ = 1;
    int allow_negative_ = 0;
    int initial_type_ = CNEIT_ZERO;
    int plain_mode_ = 0;
    bool mask_set_ = false;
    bool clamping_ = false;
};

}  // namespace zelcontrol
