// The numeric edit's text model without a window: masks, typed keys, cash-register entry,
// programmatic sets, clamping and stepping.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../controls/numedittext.h"
#include "qbtest.h"

using zelcontrol::NumericText;

namespace {

// Runs NumericText against Host, a plain record of text, selection and counters that stands where
// an edit window would be. The model reads the text and selection from it and writes back through
// ReplaceAll, which leaves the caret at the end, or SetTextAndCaret, which puts it where the model
// says. Tests set limits, decimals or mask first, because these decide what is accepted, then type
// keys or set text and compare what Host holds. The stepping tests need no Host, since
// StepValueText works on a string alone.
struct Host final : zelcontrol::NumericTextHost {
    std::string text;
    int start = 0, end = 0;
    int full = 0;
    int sets = 0;
    std::string Text() const override { return text; }
    void Selection(int* s, int* e) const override {
        *s = start;
        *e = end;
    }
    void ReplaceAll(const std::string& t) override {
        text = t;
        start = end = static_cast<int>(t.size());
        ++sets;
    }
    void SetTextAndCaret(const std::string& t, int caret) override {
        text = t;
        start = end = caret;
        ++sets;
    }
    void FieldFull() override { ++full; }
};

// The host is declared before the model that points to it, so it is constructed first and
// destroyed last.
struct ModelField {
    Host host;
    NumericText model{&host};
    // Writes straight into the host, past the model, so the text is neither formatted nor clamped.
    // A negative end means a bare caret at start.
    void Put(const std::string& text, int start, int end = -1) {
        host.text = text;
        host.start = start;
        host.end = end < 0 ? start : end;
    }
};

using Config = std::function<void(NumericText&)>;

void Decimals2(NumericText& m) {
    m.SetDecimalPlaces(2);
}

}  // namespace

TEST(NumericText, MasksAndLeastText) {
    ModelField f;
    EXPECT_EQ(f.model.Mask(), "9,999,999");
    EXPECT_EQ(f.model.LeastText(), "0");
    f.model.SetMinimumText("-9999999");
    f.model.SetDecimalPlaces(2);
    // The seven digits of the limits give 9,999,999; the negative minimum adds one position for
    // the sign, and the two decimals add ".99".
    EXPECT_EQ(f.model.Mask(), "99,999,999.99");
    EXPECT_EQ(f.model.MaskDecimals(), 2);
    EXPECT_EQ(f.model.AllowNegative(), 1);
    EXPECT_EQ(f.model.LeastText(), "0.00");
    f.model.SetThousandsSeparator(0);
    EXPECT_EQ(f.model.Mask(), "99999999.99");
    // A limit as long as the maximum makes room for the sign.
    ModelField g;
    g.model.SetMaximumText("100");
    g.model.SetMinimumText("-100");
    // Three digits and one position for the sign make four, which is why a separator appears in
    // the mask.
    EXPECT_EQ(g.model.Mask(), "9,999");
    // Installing a mask formats the text shown.
    ModelField h;
    h.host.text = "1234567";
    h.model.SetDecimalPlaces(2);
    EXPECT_EQ(h.host.text, "1,234,567");  // no point typed: no decimals shown
    h.host.text = "1234567.5";
    h.model.InstallMask(h.model.Mask());
    // A typed point brings the fraction up to the full mask: ".5" becomes ".50".
    EXPECT_EQ(h.host.text, "1,234,567.50");
}

// Each case: a set-up, the text and selection before, the keys (8 Backspace, 0x7F Delete),
// the text after each key ('|' between them), the caret at the end and the field-full count.
TEST(NumericText, TypedKeys) {
    // When start equals end the case begins with a bare caret, otherwise with a selection. The
    // caret and the field-full count are compared once, after the last key.
    struct Case {
        const char* name;
        Config setup;
        std::string text;
        int start, end;
        std::string keys;
        std::string after;  // one text per key
        int caret;
        int full;
    };
    const Config none = [](NumericText&) {};
    // Negative numbers become enterable through the negative minimum alone, without a call to
    // SetAllowNegative.
    const Config sign = [](NumericText& m) {
        m.SetMaximumText("100");
        m.SetMinimumText("-100");
    };
    const Config zero_blank = [](NumericText& m) { m.SetInitialValueType(CNEIT_BLANK); };
    // It takes both settings to get cash-register entry; the cases with Decimals2 alone have two
    // decimals and still edit at the caret.
    const Config cash = [](NumericText& m) {
        m.SetDecimalPlaces(2);
        m.SetInitialValueType(CNEIT_DOTZERO);
    };
    // The count of full fields rises just when a digit takes the last free place: "123,456" with 7
    // gives "1,234,567" and a count of 1, and a further 8 is refused with a count of 0. With two
    // decimals that 8 goes behind the point instead, giving "1,234,567.80" with the caret at 11,
    // behind the digit. In cash-register entry a point turns the digits of "12.34" into the
    // integer part, "1,234.00", with the caret at 6, just behind the point.
    const std::vector<Case> cases = {
        {"digits group by three", none, "", 0, 0, "1234", "1|12|123|1,234", 5, 0},
        {"a leading zero goes", none, "0", 1, 1, "5", "5", 1, 0},
        {"zeros stay one zero", none, "", 0, 0, "000", "0|0|0", 1, 0},
        {"point, comma and space change nothing", none, "1,234", 5, 5, ". ,", "1,234|1,234|1,234", 5, 0},
        {"the seventh digit fills the field", none, "123,456", 7, 7, "7", "1,234,567", 9, 1},
        {"an eighth digit does not fit", none, "1,234,567", 9, 9, "8", "1,234,567", 9, 0},
        {"the eighth digit spills into the fraction", Decimals2, "1,234,567", 9, 9, "8", "1,234,567.80", 11,
         0},
        {"a point and decimals", Decimals2, "12", 2, 2, ".57", "12.00|12.50|12.57", 5, 0},
        {"the caret steps over an existing point", Decimals2, "12.50", 2, 2, ".7", "12.50|12.75", 4, 0},
        {"decimals beyond the mask are cut", Decimals2, "12.50", 5, 5, "7", "12.50", 5, 0},
        {"backspace behind the point moves only the caret", Decimals2, "12.50", 3, 3, "\b", "12.50", 2, 0},
        {"delete before the point takes the first decimal", Decimals2, "12.50", 2, 2, "\x7f", "12.00", 4, 0},
        {"backspace in the integer part", none, "1,234", 5, 5, "\b\b", "123|12", 2, 0},
        {"a selection is replaced", none, "1,234", 0, 5, "9", "9", 1, 0},
        {"a selection is removed", none, "1,234", 2, 5, "\b", "1", 1, 0},
        {"removing everything shows the empty text (blank)", zero_blank, "5", 0, 1, "\b", "", 0, 0},
        {"minus at the start", sign, "", 0, 0, "-5", "-|-5", 2, 0},
        {"minus over a lone zero", sign, "0", 1, 1, "-", "-", 1, 0},
        {"minus elsewhere changes nothing", sign, "12", 1, 1, "-", "12", 1, 0},
        {"minus without negatives changes nothing", none, "", 0, 0, "-", "", 0, 0},
        {"letters are refused by a digit mask", none, "12", 2, 2, "a", "12", 2, 0},
        {"cash register: digits shift in from the right", cash, "0.00", 4, 4, "123\b", "0.01|0.12|1.23|0.12",
         4, 0},
        {"cash register: the point makes the digits the integer part", cash, "12.34", 5, 5, ".", "1,234.00",
         6, 0},
        {"cash register: a selected text starts again", cash, "1.23", 0, 4, "7", "0.07", 4, 0},
        {"cash register: delete needs all selected", cash, "1.23", 4, 4, "\x7f", "1.23", 4, 0},
        {"cash register: delete of all shows the least text", cash, "1.23", 0, 4, "\x7f", "0.00", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelField f;
        c.setup(f.model);
        // Comes after the set-up, because settings such as the decimal places can reformat the
        // host's text; the case's own text and selection have to be the last thing written.
        f.Put(c.text, c.start, c.end);
        std::string seen;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            // The cast keeps a byte above 0x7F from turning into a negative key code.
            f.model.Type(static_cast<unsigned char>(c.keys[i]));
            if (i > 0) seen += '|';
            seen += f.host.text;
        }
        EXPECT_EQ(seen, c.after);
        EXPECT_EQ(f.host.start, c.caret);
        EXPECT_EQ(f.host.end, c.caret);
        EXPECT_EQ(f.host.full, c.full);
    }
}

TEST(NumericText, ProgrammaticSetsAndZeroShapes) {
    struct Case {
        int type;
        Config setup;
        std::string in;
        bool ok;
        std::string shown;
    };
    const Config none = [](NumericText&) {};
    // Surplus decimals are cut, not rounded: 1234.567 shows as "1,234.56" and 12.9 as "12". A
    // negative number where none is allowed is accepted but shows "0", not its digits without the
    // sign.
    for (const Case& c : std::vector<Case>{
             {CNEIT_BLANK, none, "", true, ""},
             {CNEIT_ZERO, none, "", true, "0"},
             {CNEIT_DOTZERO, Decimals2, "", true, "0.00"},
             {CNEIT_BLANK, none, "000", true, ""},
             {CNEIT_ZERO, none, "1234", true, "1,234"},
             {CNEIT_ZERO, none, "0012", true, "12"},
             {CNEIT_ZERO, none, "12ab", false, "before"},
             {CNEIT_ZERO, none, "-5", true, "0"},  // negatives not allowed
             {CNEIT_ZERO, Decimals2, ".5", true, "0.50"},
             {CNEIT_ZERO, Decimals2, "1234.567", true, "1,234.56"},
             {CNEIT_ZERO, none, "12.9", true, "12"},
         }) {
        SCOPED_TRACE(c.in + " type " + std::to_string(c.type));
        ModelField f;
        c.setup(f.model);
        f.model.SetInitialValueType(c.type);
        // A marker that no case produces, so a refused text can be seen to have left the field
        // untouched.
        f.host.text = "before";
        EXPECT_EQ(f.model.SetText(c.in), c.ok);
        EXPECT_EQ(f.host.text, c.shown);
    }
    // Plain mode takes the text as it is.
    ModelField p;
    p.model.SetPlainMode(1);
    EXPECT_TRUE(p.model.SetText("101'16"));
    EXPECT_EQ(p.host.text, "101'16");
    EXPECT_EQ(p.model.PlainText(), "101'16");
}

// A negative minimum takes a sign position in front of the longer limit's shape, so that a
// minimum shorter than the maximum leaves every digit of the maximum enterable.
TEST(NumericText, ANegativeMinimumLeavesTheMaximumEnterable) {
    struct Case {
        std::string minimum;
        std::string mask;
        std::string in;
        bool ok;
        std::string shown;
    };
    // The longer limit sets the digits: for -100 against 9999999 that is seven, plus one for the
    // sign, so the mask has eight positions. The extra position takes no digit, which is why
    // 12345678 is refused there. With -12345678 the minimum is the longer one, and eight digits
    // plus the sign make nine positions.
    for (const Case& c : std::vector<Case>{
             {"-100", "99,999,999", "1234567", true, "1,234,567"},
             {"-100", "99,999,999", "-5", true, "-5"},
             {"-100", "99,999,999", "12345678", false, "before"},
             {"-9999999", "99,999,999", "1234567", true, "1,234,567"},
             {"-9999999", "99,999,999", "-1234567", true, "-1,234,567"},
             {"-12345678", "999,999,999", "-12345678", true, "-12,345,678"},
         }) {
        SCOPED_TRACE("minimum " + c.minimum + " text " + c.in);
        ModelField f;
        f.model.SetMinimumText(c.minimum);  // the maximum stays "9999999"
        EXPECT_EQ(f.model.Mask(), c.mask);
        f.host.text = "before";
        EXPECT_EQ(f.model.SetText(c.in), c.ok);
        EXPECT_EQ(f.host.text, c.shown);
    }
}

TEST(NumericText, PlainText) {
    ModelField f;
    // The separators go in either case, but the sign stays only once negatives are allowed.
    EXPECT_EQ(f.model.PlainText("-1,234.50"), "1234.50");
    f.model.SetAllowNegative(1);
    EXPECT_EQ(f.model.PlainText("-1,234.50"), "-1234.50");
    // Longer texts are cut: of 120 digits 99 remain.
    EXPECT_EQ(f.model.PlainText(std::string(120, '7')).size(), 99u);
}

TEST(NumericText, ClampToTheLimits) {
    // A wider mask than the maximum lets a larger value in; the clamp puts it back.
    ModelField f;
    f.model.InstallMask("99,999,999");
    // Here the mask was installed directly, with no sign position, so all eight digits fit. The
    // set succeeds, and the clamp then replaces the value with the maximum of seven nines.
    EXPECT_TRUE(f.model.SetText("12345678"));
    EXPECT_EQ(f.host.text, "9,999,999");

    // Zero is never clamped, even above a minimum of 5; a small value is.
    ModelField g;
    g.model.SetMinimumText("5");
    EXPECT_TRUE(g.model.SetText("0"));
    EXPECT_EQ(g.host.text, "0");
    EXPECT_TRUE(g.model.SetText("3"));
    EXPECT_EQ(g.host.text, "5");

    // Twenty nines and beyond 2^63, exactly.
    ModelField h;
    const std::string nines(20, '9');
    h.model.SetMaximumText(nines);
    EXPECT_TRUE(h.model.SetText(nines));
    EXPECT_EQ(h.model.PlainText(), nines);
    // Differs from the value in the last of twenty digits. A double holds about seventeen and a
    // 64-bit integer ends below this size, so a comparison through either would not tell the two
    // apart reliably.
    h.model.SetMaximumText("99999999999999999998");
    h.model.SetText(nines);
    EXPECT_EQ(h.model.PlainText(), "99999999999999999998");

    ModelField d;
    d.model.SetMaximumText("100");
    d.model.SetDecimalPlaces(2);
    EXPECT_TRUE(d.model.SetText("100.01"));
    EXPECT_EQ(d.host.text, "100");  // the maximum as it is written

    // Fractions, and the fraction of a negative number counts negative.
    ModelField n;
    n.model.SetMaximumText("100");
    n.model.SetMinimumText("-1.50");
    n.model.SetDecimalPlaces(2);
    n.model.SetText("-1.75");
    EXPECT_EQ(n.host.text, "-1.50");
    n.model.SetMinimumText("-0.25");
    // The integer part is zero, so the sign has to be carried apart from it. Read as +0.5 the
    // value would lie above the minimum and stay; as -0.5 it is below -0.25 and gets clamped.
    n.model.SetText("-0.5");
    EXPECT_EQ(n.host.text, "-0.25");
    n.model.SetText("-0.10");
    EXPECT_EQ(n.host.text, "-0.10");
}

namespace {

struct StepCase {
    std::string value;
    int decimals;
    char op;
    double step;
    std::string result;
};

// Steps a copy, because StepValueText changes its string in place and the table is shared by two
// tests that must start from the same values.
void ExpectSteps(const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
        std::string v = c.value;
        NumericText::StepValueText(v, c.decimals, c.op, c.step);
        EXPECT_EQ(v, c.result) << c.value << c.op << c.step << " d=" << c.decimals;
    }
}

const std::vector<StepCase> kSteps = {
    {"1234.50", 2, '+', 0.25, "1234.75"},
    {"0.05", 2, '-', 0.10, "-0.05"},
    {"0.00", 2, '-', 0.01, "-0.01"},
    {"9.99", 2, '+', 0.01, "10.00"},
    {"0.10", 2, '+', 0.05, "0.15"},
    {"-0.05", 2, '+', 0.10, "0.05"},
    {"", 2, '+', 0.1, "0.10"},
    {"5", 0, '+', 0.5, "5"},
    {"0", 0, '-', 3, "-3"},
    {"-0", 0, '+', 2.9, "2"},
    {"99999999999999999999", 0, '+', 1, "100000000000000000000"},
    {"12345678901234567890.12", 2, '+', 0.88, "12345678901234567891.00"},
};

}  // namespace

TEST(NumericText, StepValueTextIsExact) {
    ExpectSteps(kSteps);
}

// A session whose numeric locale writes ',' as its point (as a desktop of such a language sets
// it) steps the same.
TEST(NumericText, StepValueTextKeepsItsPointUnderACommaDecimalLocale) {
    qbtest::CommaDecimalNumbers comma;
    // Without such a locale the steps would run under the same point as in the test above and
    // prove nothing new, so the test is skipped with the reason.
    if (!comma.switched()) GTEST_SKIP() << "no comma-decimal locale here: " << comma.why();
    ExpectSteps(kSteps);
}
