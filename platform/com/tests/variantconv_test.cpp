// VariantChangeType: numbers, bools and texts in both directions, range and type failures.

#include <gtest/gtest.h>

#include "pal/com/variantconv.h"
#include "pal/text.h"

namespace {

using namespace pal;

// Converts variants between numbers, bools, texts and dates and checks both the results and the
// refusals. Small builders such as I4() and Text() make the inputs, and AsText() runs a conversion
// to text and frees both sides. The tables preset the output with a known value, so a failed
// conversion can be seen to leave it untouched.
VARIANT I4(LONG v) {
    VARIANT out;
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}
VARIANT R8(double v) {
    VARIANT out;
    out.vt = VT_R8;
    out.dblVal = v;
    return out;
}
VARIANT Bool(bool v) {
    VARIANT out;
    out.vt = VT_BOOL;
    out.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return out;
}
// The returned variant owns a new string, so whoever receives it has to clear it.
VARIANT Text(std::string_view s) {
    VARIANT out;
    out.vt = VT_BSTR;
    out.bstrVal = com::BstrFromCp949(s);
    return out;
}

// Clears its argument as well as the result, so a text can be passed straight from Text().
std::string AsText(VARIANT v, USHORT flags = 0) {
    VARIANT out;
    EXPECT_EQ(VariantChangeType(&out, &v, flags, VT_BSTR), S_OK);
    std::string s = com::BstrToCp949(out.bstrVal);
    VariantClear(&out);
    VariantClear(&v);
    return s;
}

TEST(VariantChangeType, ToText) {
    EXPECT_EQ(AsText(I4(-42)), "-42");
    EXPECT_EQ(AsText(R8(1.5)), "1.5");
    EXPECT_EQ(AsText(R8(0.1)), "0.1");
    // VARIANT_TRUE is -1, and without the flag a bool is written as that number.
    EXPECT_EQ(AsText(Bool(true)), "-1");
    EXPECT_EQ(AsText(Bool(false)), "0");
    EXPECT_EQ(AsText(Bool(true), VARIANT_ALPHABOOL), "True");
    EXPECT_EQ(AsText(Bool(false), VARIANT_ALPHABOOL), "False");
    EXPECT_EQ(AsText(VARIANT()), "");
    VARIANT ui;
    ui.vt = VT_UI4;
    // Above the largest signed 32-bit value, so the text shows that it is read as unsigned.
    ui.ulVal = 4000000000u;
    EXPECT_EQ(AsText(ui), "4000000000");
    VARIANT cy;
    cy.vt = VT_CY;
    // Currency is an integer in units of 1/10000: 125000 / 10000 = 12.5.
    cy.llVal = 125000;
    EXPECT_EQ(AsText(cy), "12.5");
    const std::string korean = ToCp949("한글");
    EXPECT_EQ(AsText(Text(korean)), korean);
}

TEST(VariantChangeType, FromTextAndBetweenNumbers) {
    struct Case {
        VARIANT in;
        VARTYPE vt;
        HRESULT hr;
        long long expect;
    };
    const Case cases[] = {
        {Text(" 123 "), VT_I4, S_OK, 123},
        {Text("12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {Text(""), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {Text("true"), VT_BOOL, S_OK, VARIANT_TRUE},
        {Text("FALSE"), VT_BOOL, S_OK, VARIANT_FALSE},
        {Text("2"), VT_BOOL, S_OK, VARIANT_TRUE},
        {Text("300"), VT_UI1, DISP_E_OVERFLOW, 0},
        {R8(2.5), VT_I4, S_OK, 2},  // half to even
        {R8(3.5), VT_I4, S_OK, 4},
        {I4(70000), VT_I2, DISP_E_OVERFLOW, 0},
        {I4(-1), VT_UI4, DISP_E_OVERFLOW, 0},
        {Bool(true), VT_I4, S_OK, -1},
        {VARIANT(), VT_I4, S_OK, 0},
    };
    for (const Case& c : cases) {
        VARIANT in = c.in;
        // The preset 99 must survive each failing row.
        VARIANT out = I4(99);
        EXPECT_EQ(VariantChangeType(&out, &in, 0, c.vt), c.hr) << static_cast<int>(c.vt);
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.vt);
            // The member has to fit the type: bools and VT_I2 fill 16 bits, and reading
            // VARIANT_TRUE through lVal would not reliably give -1. The unsigned types occur in
            // failing rows only.
            const long long got = c.vt == VT_BOOL ? out.boolVal : c.vt == VT_I2 ? out.iVal : out.lVal;
            EXPECT_EQ(got, c.expect);
        } else {
            EXPECT_EQ(out.vt, VT_I4);  // left as it was
            EXPECT_EQ(out.lVal, 99);
        }
        VariantClear(&in);
    }
}

TEST(VariantChangeType, InPlaceByReferenceAndRefusedTypes) {
    VARIANT v = Text("7");
    // Source and destination are the same variant, so the text must be read before the result
    // replaces it.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 7.0);

    LONG target = 31;
    VARIANT ref;
    ref.vt = VT_I4 | VT_BYREF;
    ref.byref = &target;
    VARIANT out;
    // A by-reference source is followed to its target, giving 31 rather than an address.
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrToCp949(out.bstrVal), "31");
    VariantClear(&out);

    VARIANT null;
    null.vt = VT_NULL;
    EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VARIANT disp;
    disp.vt = VT_DISPATCH;
    disp.pdispVal = nullptr;
    EXPECT_EQ(VariantChangeType(&out, &disp, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    VARIANT error;
    error.vt = VT_ERROR;
    error.scode = 5;
    EXPECT_EQ(VariantChangeType(&out, &error, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

// Dates count days from 1899-12-30, with the time as a fraction: noon is .5. Before day 0 the
// fraction is still a positive time of day, so 06:00 on day -1 is -(1 + 0.25) = -1.25. A time
// alone falls on day 0.
TEST(VarDateFromStr, DatesAndTimesOnTheOleScale) {
    struct Case {
        const char* text;
        HRESULT hr;
        DATE date;
    };
    const Case cases[] = {
        {"2000-01-01", S_OK, 36526.0},
        {" 2000/1/1 ", S_OK, 36526.0},
        {"2000.01.01", S_OK, 36526.0},
        {"20000101", S_OK, 36526.0},
        {"2000-01-01 12:00", S_OK, 36526.5},
        {"2000-01-01 18:00:00", S_OK, 36526.75},
        {"1899-12-30", S_OK, 0.0},
        {"1899-12-29 06:00", S_OK, -1.25},  // before day 0 the fraction counts from the day
        {"06:00", S_OK, 0.25},
        {"2000-02-30", DISP_E_TYPEMISMATCH, 7.0},
        {"1,200", DISP_E_TYPEMISMATCH, 7.0},
        {"", DISP_E_TYPEMISMATCH, 7.0},
        {"\xB0\xA1", DISP_E_TYPEMISMATCH, 7.0},
    };
    for (const Case& c : cases) {
        // The rows that fail expect this 7.0 back, which shows that a failure does not write the
        // output.
        DATE out = 7.0;
        EXPECT_EQ(VarDateFromStr(c.text, LOCALE_USER_DEFAULT, 0, &out), c.hr) << c.text;
        EXPECT_DOUBLE_EQ(out, c.date) << c.text;
    }
    EXPECT_EQ(VarDateFromStr(nullptr, LOCALE_USER_DEFAULT, 0, nullptr), E_INVALIDARG);
}

}  // namespace
