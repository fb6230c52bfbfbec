// The ActiveX host's property bag: its text form, reading by name, refused values and names,
// and texts that do not parse.

#include <gtest/gtest.h>

#include <string>

#include "../script/propertybag.h"
#include "pal/com/bstr.h"
#include "pal/com/variant.h"

namespace {

using zelcontrol::CPropertyBag;

// Owns a bag for one test.
struct Bag {
    CPropertyBag* bag = nullptr;
    Bag() { EXPECT_EQ(zelcontrol::CreatePropertyBag(&bag), pal::S_OK); }
    // Gives back the one reference that CreatePropertyBag handed out.
    ~Bag() { bag->Release(); }
    CPropertyBag* operator->() const { return bag; }
};

// The result owns no memory, so unlike that of Text it needs no VariantClear.
pal::VARIANT I4(int v) {
    pal::VARIANT out{};
    out.vt = pal::VT_I4;
    out.lVal = v;
    return out;
}

// A VT_BSTR variant of CP949 text; the caller clears it.
pal::VARIANT Text(std::string_view cp949) {
    pal::VARIANT out{};
    out.vt = pal::VT_BSTR;
    out.bstrVal = pal::com::BstrFromCp949(cp949);
    return out;
}

// Reads `name` into a variant of type `vt` that holds 77 (or a BSTR "default"); returns the
// result and leaves the variant in `out`.
pal::HRESULT ReadAs(CPropertyBag* bag, const char16_t* name, pal::VARTYPE vt, pal::VARIANT* out) {
    *out = pal::VARIANT{};
    // The vt passed in is the type asked for: the tests expect Read to refuse an item stored under
    // another one.
    out->vt = vt;
    // A BSTR request needs a real BSTR as its default, because callers pass the variant to
    // VariantClear, which would take the number 77 for a pointer and free it.
    if (vt == pal::VT_BSTR)
        out->bstrVal = pal::com::BstrFromCp949("default");
    else
        out->llVal = 77;
    return bag->Read(name, out, nullptr);
}

TEST(PropertyBag, WritesTheTextFormAndReadsByNameInAnyOrderLeavingTheTextAlone) {
    Bag bag;
    pal::VARIANT caption = Text("Buy");
    pal::VARIANT width = I4(100);
    ASSERT_EQ(bag->Write(u"Caption", &caption), pal::S_OK);
    ASSERT_EQ(bag->Write(u"Width", &width), pal::S_OK);
    // Cleared before any read, so what comes back later can only be the bag's own copy.
    pal::VariantClear(&caption);
    // An item is name, type number, value length and value, closed by a bar. Type 8 is VT_BSTR and
    // 3 is VT_I4; "Buy" and "100" are both 3 bytes long.
    const std::string saved = "Caption,8,3,Buy|Width,3,3,100|";
    EXPECT_EQ(bag->Text(), saved);

    // Read back in the other order, and twice.
    pal::VARIANT v;
    // The second pass would fail if a read used up its item or only searched forward from the last
    // one found.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(ReadAs(bag.bag, u"Width", pal::VT_I4, &v), pal::S_OK);
        EXPECT_EQ(v.lVal, 100);
        ASSERT_EQ(ReadAs(bag.bag, u"Caption", pal::VT_BSTR, &v), pal::S_OK);
        EXPECT_EQ(pal::com::BstrToCp949(v.bstrVal), "Buy");
        pal::VariantClear(&v);
    }
    EXPECT_EQ(bag->Text(), saved);
}

TEST(PropertyBag, AMissingPropertyOrAnotherTypeIsRefusedAndTheDefaultKept) {
    Bag bag;
    pal::VARIANT v;
    // An empty bag.
    EXPECT_EQ(ReadAs(bag.bag, u"Width", pal::VT_I4, &v), pal::E_INVALIDARG);
    // Callers preset a default and read over it, so a refused read must leave both the type and
    // the value alone.
    EXPECT_EQ(v.vt, pal::VT_I4);
    EXPECT_EQ(v.lVal, 77);

    pal::VARIANT width = I4(100);
    ASSERT_EQ(bag->Write(u"Width", &width), pal::S_OK);
    // VT_EMPTY does not mean "whatever is stored", and VT_I2 gets no conversion although 100 would
    // fit.
    for (pal::VARTYPE vt : {pal::VT_EMPTY, pal::VT_I2, pal::VT_BSTR}) {
        EXPECT_EQ(ReadAs(bag.bag, u"Width", vt, &v), pal::E_INVALIDARG) << vt;
        EXPECT_EQ(v.vt, vt);
        if (vt == pal::VT_BSTR) {
            EXPECT_EQ(pal::com::BstrToCp949(v.bstrVal), "default");
        }
        pal::VariantClear(&v);
    }
    // Names compare exactly.
    EXPECT_EQ(ReadAs(bag.bag, u"width", pal::VT_I4, &v), pal::E_INVALIDARG);
    // A null argument gives E_POINTER, which keeps it apart from the E_INVALIDARG of a name that
    // is not found.
    EXPECT_EQ(bag->Read(nullptr, &v, nullptr), pal::E_POINTER);
    EXPECT_EQ(bag->Read(u"Width", nullptr, nullptr), pal::E_POINTER);
}

TEST(PropertyBag, ValuesHoldingTheSeparatorsAndKoreanTextComeBackWhole) {
    Bag bag;
    const std::string korean = "\xB8\xC5\xBC\xF6,|\xB8\xC5\xB5\xB5";  // 매수,|매도 in CP949
    // The value contains what looks like the end of an item, so only the stored length can tell
    // where it really stops.
    pal::VARIANT a = Text("a,b|c,,|");
    pal::VARIANT k = Text(korean);
    pal::VARIANT empty = Text("");
    ASSERT_EQ(bag->Write(u"A", &a), pal::S_OK);
    ASSERT_EQ(bag->Write(u"\xD55C\xAE00", &k), pal::S_OK);  // 한글 as the name
    ASSERT_EQ(bag->Write(u"E", &empty), pal::S_OK);
    for (pal::VARIANT* p : {&a, &k, &empty})
        pal::VariantClear(p);
    // Lengths count CP949 bytes, not characters: four Korean letters of two bytes each plus the
    // comma and the bar make 10. The name is converted to CP949 as well. An empty string is still
    // written, with length 0, so it differs from a missing property.
    EXPECT_EQ(bag->Text(), "A,8,8,a,b|c,,||\xC7\xD1\xB1\xDB,8,10," + korean + "|E,8,0,|");

    pal::VARIANT v;
    // E is the last item, so finding it means stepping over both earlier values by their lengths;
    // splitting at commas or bars would land inside them.
    ASSERT_EQ(ReadAs(bag.bag, u"E", pal::VT_BSTR, &v), pal::S_OK);
    EXPECT_EQ(pal::com::BstrToCp949(v.bstrVal), "");
    pal::VariantClear(&v);
    ASSERT_EQ(ReadAs(bag.bag, u"\xD55C\xAE00", pal::VT_BSTR, &v), pal::S_OK);
    EXPECT_EQ(pal::com::BstrToCp949(v.bstrVal), korean);
    pal::VariantClear(&v);
    ASSERT_EQ(ReadAs(bag.bag, u"A", pal::VT_BSTR, &v), pal::S_OK);
    EXPECT_EQ(pal::com::BstrToCp949(v.bstrVal), "a,b|c,,|");
    pal::VariantClear(&v);
}

TEST(PropertyBag, ScalarTypesRoundTripThroughTheirText) {
    struct Case {
        pal::VARTYPE vt;
        long long bits;  // the value's bytes
        // VT_CY counts ten-thousandths, so -15000 is written as -1.5 and 1234567 as 123.4567.
        const char* text;
    } cases[] = {
        {pal::VT_I2, -12, "-12"},
        {pal::VT_UI1, 255, "255"},
        {pal::VT_I4, -2147483647 - 1, "-2147483648"},
        {pal::VT_UI4, 4294967295LL, "4294967295"},
        {pal::VT_I8, -9223372036854775807LL - 1, "-9223372036854775808"},
        {pal::VT_BOOL, pal::VARIANT_TRUE, "-1"},
        {pal::VT_BOOL, pal::VARIANT_FALSE, "0"},
        {pal::VT_CY, -15000, "-1.5"},
        {pal::VT_CY, 1234567, "123.4567"},
        {pal::VT_EMPTY, 0, ""},
    };
    for (const Case& c : cases) {
        Bag bag;
        pal::VARIANT in{};
        in.vt = c.vt;
        in.llVal = c.bits;
        // The last check compares all eight bytes. -12 stored through llVal would fill the upper
        // bytes with sign bits, while a two-byte value written over the preset 77 leaves them
        // zero. Signed narrow types therefore go through their own member over a zeroed value.
        if (c.vt == pal::VT_I2 || c.vt == pal::VT_BOOL) {
            in.llVal = 0;
            in.iVal = static_cast<short>(c.bits);
        } else if (c.vt == pal::VT_I4) {
            in.llVal = 0;
            in.lVal = static_cast<int>(c.bits);
        }
        ASSERT_EQ(bag->Write(u"P", &in), pal::S_OK) << c.text;
        const std::string text = c.text;
        // For example VT_I2 with -12 gives "P,2,3,-12|", and VT_EMPTY gives "P,0,0,|".
        EXPECT_EQ(bag->Text(),
                  "P," + std::to_string(c.vt) + "," + std::to_string(text.size()) + "," + text + "|");
        pal::VARIANT out;
        ASSERT_EQ(ReadAs(bag.bag, u"P", c.vt, &out), pal::S_OK) << c.text;
        EXPECT_EQ(out.vt, c.vt);
        // For VT_EMPTY this means that the preset 77 is gone: a successful read zeroes the value.
        EXPECT_EQ(out.llVal, in.llVal) << c.text;
    }

    Bag bag;
    pal::VARIANT r8{};
    r8.vt = pal::VT_R8;
    r8.dblVal = 0.1;
    pal::VARIANT r4{};
    r4.vt = pal::VT_R4;
    r4.fltVal = 2.5f;
    ASSERT_EQ(bag->Write(u"R8", &r8), pal::S_OK);
    ASSERT_EQ(bag->Write(u"R4", &r4), pal::S_OK);
    // 0.1 has no exact binary form, so the text has to be the short one and still give back the
    // identical double below.
    EXPECT_EQ(bag->Text(), "R8,5,3,0.1|R4,4,3,2.5|");
    pal::VARIANT out;
    ASSERT_EQ(ReadAs(bag.bag, u"R4", pal::VT_R4, &out), pal::S_OK);
    EXPECT_EQ(out.fltVal, 2.5f);
    ASSERT_EQ(ReadAs(bag.bag, u"R8", pal::VT_R8, &out), pal::S_OK);
    EXPECT_EQ(out.dblVal, 0.1);
}

TEST(PropertyBag, RefusedValuesAndNamesLeaveTheTextAsItWas) {
    Bag bag;
    pal::VARIANT width = I4(1);
    ASSERT_EQ(bag->Write(u"W", &width), pal::S_OK);
    const std::string before = bag->Text();

    pal::VARIANT array{};
    ASSERT_TRUE(pal::com::MakeByteArrayVariant("ab", 2, &array));
    pal::VARIANT unknown{};
    // Only the type is set and the pointer stays null, so the refusal has to come from vt alone.
    unknown.vt = pal::VT_UNKNOWN;
    pal::VARIANT dispatch{};
    dispatch.vt = pal::VT_DISPATCH;
    pal::VARIANT record{};
    record.vt = pal::VT_RECORD;
    for (pal::VARIANT* v : {&array, &unknown, &dispatch, &record})
        EXPECT_EQ(bag->Write(u"X", v), pal::E_NOTIMPL) << v->vt;
    // The array is the only one of the four that owns memory.
    pal::VariantClear(&array);

    // Values without a text form are not written.
    pal::VARIANT null{};
    null.vt = pal::VT_NULL;
    pal::VARIANT error{};
    error.vt = pal::VT_ERROR;
    EXPECT_TRUE(pal::FAILED(bag->Write(u"X", &null)));
    EXPECT_TRUE(pal::FAILED(bag->Write(u"X", &error)));

    // A name has no length in front of it, so a separator inside would shift the fields: "a,b"
    // would be written as "a,b,3,1,1|" and read as an item "a" of type "b".
    for (const char16_t* name : {u"a,b", u"a|b", u","})
        EXPECT_EQ(bag->Write(name, &width), pal::E_INVALIDARG);
    EXPECT_EQ(bag->Write(u"X", nullptr), pal::E_POINTER);
    EXPECT_EQ(bag->Write(nullptr, &width), pal::E_POINTER);
    EXPECT_EQ(bag->Text(), before);
}

TEST(PropertyBag, TextsThatDoNotParseAreReadUpToTheirFirstBrokenItemAndNoFurther) {
    struct Case {
        const char* text;
        bool a_readable;  // the item A,3,1,5| before the broken part
    } cases[] = {
        {"A,3,1,5|W,3,99,100|", true},  // the length runs past the end of the text
        {"A,3,1,5|W,3,4,100|", true},   // the length takes the bar: no bar after the value
        {"A,3,1,5|W,3,-1,|", true},
        {"A,3,1,5|W,3", true},
        {"A,3,1,5|W,3,3,100", true},  // the last bar missing
        {"W,3,3,100|A,3,1,5", false},
        {"A,3,99999999999999999999,5|", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Bag bag;
        // Text() returns a reference to the bag's own string, so this loads a text without any
        // check; errors show only when Read walks through it.
        bag->Text() = c.text;
        pal::VARIANT v;
        EXPECT_EQ(ReadAs(bag.bag, u"A", pal::VT_I4, &v), c.a_readable ? pal::S_OK : pal::E_INVALIDARG)
            << c.text;
        // A refused read keeps the 77 that ReadAs put in.
        EXPECT_EQ(v.lVal, c.a_readable ? 5 : 77) << c.text;
        // True for one case only, where W is complete and A after it lacks its bar: W is readable
        // there and A is not.
        const bool w_whole = std::string_view(c.text).starts_with("W,3,3,100|");
        EXPECT_EQ(ReadAs(bag.bag, u"W", pal::VT_I4, &v), w_whole ? pal::S_OK : pal::E_INVALIDARG) << c.text;
        EXPECT_EQ(bag->Text(), c.text);
    }
}

TEST(PropertyBag, AnswersItsTwoInterfacesAndCountsReferences) {
    CPropertyBag* bag = nullptr;
    ASSERT_EQ(zelcontrol::CreatePropertyBag(&bag), pal::S_OK);
    EXPECT_EQ(bag->Text(), "");
    void* unknown = nullptr;
    void* property_bag = nullptr;
    ASSERT_EQ(bag->QueryInterface(pal::IID_IUnknown, &unknown), pal::S_OK);
    ASSERT_EQ(bag->QueryInterface(pal::IID_IPropertyBag, &property_bag), pal::S_OK);
    EXPECT_EQ(unknown, property_bag);
    // Starts non-null, so the check below proves that a refused query clears the pointer.
    void* other = &other;
    EXPECT_EQ(bag->QueryInterface(pal::IID_IPersistPropertyBag, &other), pal::E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Creation gave one reference and each successful query added one, so the first release goes
    // from 3 to 2.
    EXPECT_EQ(bag->Release(), 2u);
    EXPECT_EQ(bag->Release(), 1u);
    EXPECT_EQ(bag->AddRef(), 2u);
    EXPECT_EQ(bag->Release(), 1u);
    // The last reference: bag must not be used after this line.
    EXPECT_EQ(bag->Release(), 0u);
    EXPECT_EQ(zelcontrol::CreatePropertyBag(nullptr), pal::E_POINTER);
}

}  // namespace
