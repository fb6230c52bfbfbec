// GUID text, BSTR and VARIANT value rules, byte arrays, and the values of calls.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "test_objects.h"

namespace {

using namespace pal;
using com::Bstr;
using comtest::TestCounter;

// Checks the value types that COM calls are built from, then the buffer that carries them. GUIDs,
// BSTRs, VARIANTs and byte arrays are tested first for format, ownership and failure results.
// EveryKind() then writes a fixed sequence of values with a CallWriter, and a CallReader must take
// them back in exactly that order. The same sequence, cut short at every length, and a few altered
// buffers show that a failed read is reported and, for strings and variants, leaves an empty
// result.
constexpr GUID kSample = com::MakeGuid("{8FB38656-E624-40BC-A48E-4E738632430B}");

// ParseGuid takes the text with both braces or with neither, while CLSIDFromString needs the
// braces, because it treats other text as a ProgID.
TEST(Guid, ParsesAndFormatsTheTextForm) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"{8FB38656-E624-40BC-A48E-4E738632430B}", true},
        {"8fb38656-e624-40bc-a48e-4e738632430b", true},  // bare, lower case
        {"{8FB38656-E624-40BC-A48E-4E738632430B", false},
        {"(8FB38656-E624-40BC-A48E-4E738632430B)", false},
        {"{8FB38656E-624-40BC-A48E-4E738632430B}", false},  // dash moved
        {"{8FB38656-E624-40BC-A48E-4E738632430G}", false},  // not hex
        {"{8FB38656-E624-40BC-A48E-4E738632430B0}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto g = com::ParseGuid(c.text);
        // Must be an ASSERT: the dereference below is valid only if the result has a value.
        ASSERT_EQ(g.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*g, kSample);
        }
    }
    // The first three groups are read as numbers. The last two fill Data4 byte by byte in text
    // order, so it starts with A4 and ends with 0B.
    EXPECT_EQ(kSample.Data1, 0x8FB38656u);
    EXPECT_EQ(kSample.Data2, 0xE624);
    EXPECT_EQ(kSample.Data3, 0x40BC);
    EXPECT_EQ(kSample.Data4[0], 0xA4);
    EXPECT_EQ(kSample.Data4[7], 0x0B);
    EXPECT_EQ(StringFromCLSID(kSample), "{8FB38656-E624-40BC-A48E-4E738632430B}");

    CLSID clsid;
    EXPECT_EQ(CLSIDFromString("{8fb38656-e624-40bc-a48e-4e738632430b}", &clsid), S_OK);
    EXPECT_EQ(clsid, kSample);
    EXPECT_EQ(CLSIDFromString("8FB38656-E624-40BC-A48E-4E738632430B", &clsid),
              CO_E_CLASSSTRING);  // no braces, no ProgID
    // A failed conversion overwrites the output with GUID_NULL; the value from the successful call
    // above does not survive.
    EXPECT_EQ(clsid, GUID_NULL);
}

TEST(Guid, NewGuidsAreVersionFourAndDistinct) {
    std::set<GUID> seen;
    for (int i = 0; i < 64; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The version is the top four bits of Data3, and the variant is the top two bits of
        // Data4[0], which must be binary 10.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        const std::string text = StringFromGUID(g);
        // 32 hex digits, 4 dashes and 2 braces make 38 characters.
        EXPECT_EQ(text.size(), 38u);
        EXPECT_EQ(com::ParseGuid(text), g);
        seen.insert(g);
    }
    // The set drops duplicates, so a full count means that no two GUIDs were equal.
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Bstr, LengthsTerminatorsAndNull) {
    // A null BSTR counts as an empty string: its lengths are zero and freeing it does nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    Bstr text = Bstr::Attach(SysAllocString(u"abc"));
    EXPECT_EQ(text.Length(), 3u);
    // Characters are UTF-16 units of two bytes, so 3 characters make 6 bytes. The terminator is
    // not counted.
    EXPECT_EQ(SysStringByteLen(text.get()), 6u);
    EXPECT_EQ(text.get()[3], 0);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(text.get())[-1], 6u);  // the count before the text

    // Characters after a zero stay part of the string.
    Bstr embedded = Bstr::Attach(SysAllocStringLen(u"a\0b", 3));
    EXPECT_EQ(embedded.Length(), 3u);
    EXPECT_EQ(embedded.get()[2], u'b');
    // A null source with a length still allocates: the string has 2 characters, not none.
    Bstr zeroed = Bstr::Attach(SysAllocStringLen(nullptr, 2));
    EXPECT_EQ(zeroed.get()[0], 0);
    EXPECT_EQ(zeroed.Length(), 2u);

    // A byte BSTR keeps an odd count and is zero-terminated after it.
    Bstr bytes = Bstr::Attach(SysAllocStringByteLen("\x01\x02\x03", 3));
    EXPECT_EQ(SysStringByteLen(bytes.get()), 3u);
    // The character length is the byte count halved and rounded down: 3 / 2 = 1. Code that needs
    // the odd byte must use the byte length.
    EXPECT_EQ(SysStringLen(bytes.get()), 1u);
    EXPECT_EQ(com::BstrBytes(bytes.get()), std::string_view("\x01\x02\x03", 3));
    // The terminator is a whole two-byte character that starts right after the odd byte, at
    // offsets 3 and 4.
    EXPECT_EQ(reinterpret_cast<const char*>(bytes.get())[3], 0);
    EXPECT_EQ(reinterpret_cast<const char*>(bytes.get())[4], 0);
}

TEST(Bstr, Cp949ConversionsRoundTrip) {
    const std::string korean = "\xC7\xD1\xB1\xDB abc";  // "한글 abc" in CP949
    Bstr text(korean);
    // The 8 bytes of CP949 text become 6 characters, as each Hangul syllable takes two bytes there
    // but one UTF-16 unit.
    EXPECT_EQ(text.Length(), 6u);  // two Hangul syllables, a space and three letters
    EXPECT_EQ(text.get()[0], u'\uD55C');
    EXPECT_EQ(text.ToCp949(), korean);
    EXPECT_EQ(com::BstrToCp949(nullptr), "");
    Bstr empty("");
    // An empty text is an allocated string of length 0, distinct from a null BSTR.
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty.Length(), 0u);
    // The conversion reads up to the first zero character, whatever the length says.
    Bstr cut = Bstr::Attach(SysAllocStringLen(u"ab\0cd", 5));
    EXPECT_EQ(cut.ToCp949(), "ab");

    Bstr moved = std::move(text);
    // The move leaves the source null, so the string has one owner and is freed once.
    EXPECT_EQ(text.get(), nullptr);
    EXPECT_EQ(moved.ToCp949(), korean);
}

// An object that counts its references, to watch what VARIANTs do with them.
class Counted final : public com::ComObject<comtest::ITestEvents> {
public:
    HRESULT OnValue(LONG, BSTR) override { return S_OK; }
    // Release returns the count that remains, which after the extra AddRef is the count before the
    // call. The caller must hold a reference, or this Release would destroy the object.
    ULONG Count() {
        AddRef();
        return Release();
    }
};

// Copies and clears one variant of each listed kind, and watches the reference count of one shared
// object to see that references are balanced.
TEST(Variant, CopyAndClearFollowTheValueRules) {
    auto object = com::MakeObject<Counted>();
    struct Case {
        const char* name;
        VARIANT value;
    };
    auto make = [](VARTYPE vt, auto fill) {
        VARIANT v;
        v.vt = vt;
        fill(v);
        return v;
    };
    Case cases[] = {
        {"empty", make(VT_EMPTY, [](VARIANT&) {})},
        {"i2", make(VT_I2, [](VARIANT& v) { v.iVal = -2; })},
        {"i4", make(VT_I4, [](VARIANT& v) { v.lVal = -123456; })},
        {"bool", make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; })},
        {"i8", make(VT_I8, [](VARIANT& v) { v.llVal = -(1LL << 40); })},
        {"r8", make(VT_R8, [](VARIANT& v) { v.dblVal = 2.5; })},
        {"bstr", make(VT_BSTR, [](VARIANT& v) { v.bstrVal = com::BstrFromCp949("text"); })},
        {"byte bstr", make(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocStringByteLen("odd", 3); })},
        {"null bstr", make(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; })},
        {"bytes",
         make(VT_ARRAY | VT_UI1, [](VARIANT& v) { com::MakeByteArrayVariant("\x00\x01\xFF", 3, &v); })},
        {"unknown",
         make(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = com::ComPtr<IUnknown>(object.get()).Detach(); })},
        {"byref", make(VT_BYREF | VT_I4,
                       [](VARIANT& v) {
                           // Static because the variant keeps the address after the lambda has
                           // returned, and the loop below still copies it.
                           static LONG target = 7;
                           v.byref = &target;
                       })},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew in each pass, because the VT_UNKNOWN entry holds a reference of its own until
        // its pass ends. The count is 2 up to that pass, 3 while the copy exists, and 1
        // afterwards.
        const ULONG refs_before = object->Count();
        VARIANT copy;
        copy.vt = VT_I4;  // a destination that holds a value is cleared first
        ASSERT_EQ(VariantCopy(&copy, &c.value), S_OK);
        ASSERT_EQ(copy.vt, c.value.vt);
        switch (c.value.vt) {
            case VT_BSTR:
                if (c.value.bstrVal == nullptr) {
                    EXPECT_EQ(copy.bstrVal, nullptr);
                } else {
                    EXPECT_NE(copy.bstrVal, c.value.bstrVal);  // a new string with the same bytes
                    EXPECT_EQ(com::BstrBytes(copy.bstrVal), com::BstrBytes(c.value.bstrVal));
                }
                break;
            case VT_ARRAY | VT_UI1: {
                // The array is duplicated, not shared, so each variant can destroy its own.
                ASSERT_NE(copy.parray, c.value.parray);
                EXPECT_EQ(copy.parray->rgsabound[0].cElements, 3u);
                EXPECT_EQ(std::memcmp(copy.parray->pvData, "\x00\x01\xFF", 3), 0);
                break;
            }
            case VT_UNKNOWN:
                // An interface is the opposite case: the pointer stays the same and the copy adds
                // one reference.
                EXPECT_EQ(copy.punkVal, c.value.punkVal);
                EXPECT_EQ(object->Count(), refs_before + 1);
                break;
            default:
                // llVal overlaps the other plain value members, so one comparison serves for
                // numbers, bools, doubles and the by-reference address.
                EXPECT_EQ(copy.llVal, c.value.llVal);  // bit for bit, VT_BYREF too
        }
        // Copying onto itself changes nothing.
        ASSERT_EQ(VariantCopy(&copy, &copy), S_OK);
        EXPECT_EQ(copy.vt, c.value.vt);
        EXPECT_EQ(VariantClear(&copy), S_OK);
        EXPECT_EQ(copy.vt, VT_EMPTY);
        EXPECT_EQ(object->Count(), refs_before);
        // Frees the string, array or reference that the table entry itself owns.
        EXPECT_EQ(VariantClear(&c.value), S_OK);
    }
    EXPECT_EQ(object->Count(), 1u);  // the VT_UNKNOWN case gave its reference back
}

// A refused operation must leave its operand as it was, so that the caller can still see and
// handle the value.
TEST(Variant, InvalidTypesAndLockedArraysAreLeftAlone) {
    for (VARTYPE vt : {VARTYPE{VT_PTR}, VARTYPE{15}, VARTYPE{VT_EMPTY | VT_BYREF},
                       VARTYPE{VT_NULL | VT_ARRAY}, VARTYPE{0x1000 | VT_I4}}) {
        SCOPED_TRACE(vt);
        VARIANT v;
        v.vt = vt;
        v.lVal = 9;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
        EXPECT_EQ(v.vt, vt);
        VARIANT copy;
        EXPECT_EQ(VariantCopy(&copy, &v), DISP_E_BADVARTYPE);
        // The destination of a refused copy is empty, so it does not claim a value it never
        // received.
        EXPECT_EQ(copy.vt, VT_EMPTY);
    }
    VARIANT v;
    ASSERT_TRUE(com::MakeByteArrayVariant("ab", 2, &v));
    void* data = nullptr;
    // Access to the data locks the array until the matching SafeArrayUnaccessData.
    ASSERT_EQ(SafeArrayAccessData(v.parray, &data), S_OK);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    // The variant keeps its type and array after the refusal, which is why the second clear, after
    // unlocking, can still free it.
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
    ASSERT_EQ(SafeArrayUnaccessData(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), S_OK);

    VARIANT init;
    init.vt = VT_I4;
    init.lVal = 5;
    // VariantInit only resets the type and releases nothing, so it suits a variant that owns
    // nothing, such as this VT_I4.
    VariantInit(&init);
    EXPECT_EQ(init.vt, VT_EMPTY);
}

TEST(SafeArray, ByteVectorsOnly) {
    // Lower bound 5 with 4 elements gives the upper bound 5 + 4 - 1 = 8.
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 5, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(a), 1u);
    LONG lower = 0;
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(upper, 8);
    // Dimensions count from 1, so 2 is out of range for a vector.
    EXPECT_EQ(SafeArrayGetUBound(a, 2, &upper), DISP_E_BADINDEX);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    std::memcpy(data, "wxyz", 4);
    // Destroying is refused while the data is accessed, and the array stays usable for the steps
    // that follow.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    // Every unlock needs a lock before it; one too many is an error.
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    EXPECT_EQ(std::memcmp(copy->pvData, "wxyz", 4), 0);
    // The copy has its own data, so the original can go first.
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SafeArrayGetUBound(empty, 1, &upper), S_OK);
    // No elements from lower bound 0 give 0 + 0 - 1 = -1, so a loop up to the upper bound runs
    // zero times.
    EXPECT_EQ(upper, -1);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);

    // Another element type or a second dimension yields null instead of an array.
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 4), nullptr);
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, bounds), nullptr);
    // With one dimension only bounds[0] counts: 2 elements from index 0.
    SAFEARRAY* made = SafeArrayCreate(VT_UI1, 1, bounds);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->rgsabound[0].cElements, 2u);
    EXPECT_EQ(SafeArrayDestroy(made), S_OK);
}

// A buffer holding one value of every kind.
com::CallWriter EveryKind(IUnknown* object) {
    // The order of these writes is a contract with both tests below, which read the values in the
    // same sequence. A kind added or moved here must change there too.
    com::CallWriter w;
    w.PutInt16(-2);
    w.PutUInt16(0xFFFE);
    w.PutInt32(-70000);
    w.PutUInt32(0xFFFFFFF0u);
    w.PutInt64(-(1LL << 50));
    w.PutDouble(0.25);
    w.PutBool(VARIANT_TRUE);
    w.PutGuid(kSample);
    // The explicit length keeps the leading zero byte, which would otherwise end the text at once.
    w.PutBytes(std::string("\0raw\xFF", 5));
    w.PutBstr(nullptr);
    Bstr text("\xC7\xD1");
    w.PutBstr(text.get());
    VARIANT bytes;
    com::MakeByteArrayVariant("\x10\x20", 2, &bytes);
    w.PutVariant(bytes);
    // The writer has its own copy of the bytes by now, so the array can go before the buffer is
    // read.
    VariantClear(&bytes);
    VARIANT i8;
    i8.vt = VT_I8;
    i8.llVal = 1LL << 40;
    w.PutVariant(i8);
    // An interface is not written into the bytes as a pointer: the reference goes into the list
    // that interfaces() returns, and the reader is given that list beside the bytes.
    w.PutInterface(object);
    w.PutInterface(nullptr);
    return w;
}

TEST(CallValues, EveryKindReadsBackAsWritten) {
    auto object = com::MakeObject<TestCounter>();
    const com::CallWriter w = EveryKind(object->GetUnknown());
    ASSERT_TRUE(w.ok());
    // Two interfaces were written, but the null one takes no entry in the list.
    ASSERT_EQ(w.interfaces().size(), 1u);
    com::CallReader r(w.bytes(), w.interfaces());
    SHORT i16 = 0;
    USHORT u16 = 0;
    LONG i32 = 0;
    ULONG u32 = 0;
    LONGLONG i64 = 0;
    double d = 0;
    VARIANT_BOOL b = 0;
    GUID g;
    std::string raw;
    OLECHAR sentinel[] = u"x";
    BSTR null_text = sentinel;  // an [out] slot: overwritten, not freed
    Bstr text;
    VARIANT bytes;
    VARIANT i8;
    com::ComPtr<comtest::ITestCounter> counter;
    // Starts out non-null, so finding it null later proves that the reader wrote the null.
    com::ComPtr<IUnknown> none(object->GetUnknown());
    EXPECT_TRUE(r.GetInt16(&i16));
    EXPECT_TRUE(r.GetUInt16(&u16));
    EXPECT_TRUE(r.GetInt32(&i32));
    EXPECT_TRUE(r.GetUInt32(&u32));
    EXPECT_TRUE(r.GetInt64(&i64));
    EXPECT_TRUE(r.GetDouble(&d));
    EXPECT_TRUE(r.GetBool(&b));
    EXPECT_TRUE(r.GetGuid(&g));
    EXPECT_TRUE(r.GetBytes(&raw));
    EXPECT_TRUE(r.GetBstr(&null_text));
    EXPECT_TRUE(r.GetBstr(text.Out()));
    EXPECT_TRUE(r.GetVariant(&bytes));
    EXPECT_TRUE(r.GetVariant(&i8));
    EXPECT_TRUE(r.GetInterface(comtest::ITestCounter::kIid, counter.put_void()));
    EXPECT_TRUE(r.GetInterface(IID_IUnknown, none.put_void()));
    // Reading every value must use up the buffer exactly, with nothing left over.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.ok());

    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0xFFFE);
    EXPECT_EQ(i32, -70000);
    EXPECT_EQ(u32, 0xFFFFFFF0u);
    EXPECT_EQ(i64, -(1LL << 50));
    EXPECT_EQ(d, 0.25);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(g, kSample);
    EXPECT_EQ(raw, std::string("\0raw\xFF", 5));
    EXPECT_EQ(null_text, nullptr);
    EXPECT_EQ(text.ToCp949(), "\xC7\xD1");
    ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(std::memcmp(bytes.parray->pvData, "\x10\x20", 2), 0);
    EXPECT_EQ(i8.vt, VT_I8);
    EXPECT_EQ(i8.llVal, 1LL << 40);
    // Inside one process the reader hands back the very object that was written. The casts bring
    // both sides to the same base for the comparison.
    EXPECT_EQ(static_cast<IUnknown*>(counter.get()),
              static_cast<IUnknown*>(static_cast<comtest::ITestCounter*>(object.get())));
    EXPECT_EQ(none.get(), nullptr);
    VariantClear(&bytes);
}

TEST(CallValues, ShortOrMismatchedBuffersFailWithoutReadingPast) {
    auto object = com::MakeObject<TestCounter>();
    const com::CallWriter w = EveryKind(object->GetUnknown());
    const std::vector<char>& all = w.bytes();
    // Every cut of the buffer fails somewhere and stays failed.
    for (std::size_t cut = 0; cut < all.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The reader gets the full interface list with the shortened bytes, so the missing bytes
        // alone cause the failure. The uncut buffer is left out of the loop since it would
        // succeed.
        com::CallReader r(std::vector<char>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut)),
                          w.interfaces());
        SHORT i16;
        USHORT u16;
        LONG i32;
        ULONG u32;
        LONGLONG i64;
        double d;
        VARIANT_BOOL b;
        GUID g;
        std::string raw;
        Bstr t1;
        Bstr t2;
        VARIANT v1;
        VARIANT v2;
        com::ComPtr<IUnknown> p1;
        com::ComPtr<IUnknown> p2;
        // The chain stops at the first failed read, so later variables may stay unset; none of
        // them is looked at.
        const bool read_all =
            r.GetInt16(&i16) && r.GetUInt16(&u16) && r.GetInt32(&i32) && r.GetUInt32(&u32) &&
            r.GetInt64(&i64) && r.GetDouble(&d) && r.GetBool(&b) && r.GetGuid(&g) && r.GetBytes(&raw) &&
            r.GetBstr(t1.Out()) && r.GetBstr(t2.Out()) && r.GetVariant(&v1) && r.GetVariant(&v2) &&
            r.GetInterface(IID_IUnknown, p1.put_void()) && r.GetInterface(IID_IUnknown, p2.put_void());
        EXPECT_FALSE(read_all);
        EXPECT_FALSE(r.ok());
        LONG after = 0;
        // A failure is permanent: later reads fail too, even if the remaining bytes would be
        // enough for them.
        EXPECT_FALSE(r.GetInt32(&after));
        // A long enough cut has already produced the byte array in v1, which must be freed.
        VariantClear(&v1);
        VariantClear(&v2);
    }

    // A count that claims more than the buffer holds.
    com::CallWriter bstr;
    bstr.PutBstr(Bstr("abcd").get());
    std::vector<char> lying = bstr.bytes();
    // The count starts at byte 1, after one leading byte, and is stored low byte first. Four
    // characters take 8 bytes, so a count of 127 runs past the end.
    lying[1] = 0x7F;  // the byte count's low byte: 127 bytes, 8 there
    com::CallReader r1(lying);
    BSTR out = nullptr;
    EXPECT_FALSE(r1.GetBstr(&out));
    EXPECT_EQ(out, nullptr);

    // A value of another kind than the reader expects.
    com::CallWriter i32;
    i32.PutInt32(5);
    com::CallReader r2(i32.bytes());
    SHORT s = 0;
    // The buffer holds enough bytes for a SHORT; it is the kind that does not match.
    EXPECT_FALSE(r2.GetInt16(&s));

    // An interface index that the frame does not carry.
    com::CallWriter iface;
    iface.PutInterface(object->GetUnknown());
    com::CallReader r3(iface.bytes());  // no references given
    com::ComPtr<IUnknown> p;
    EXPECT_FALSE(r3.GetInterface(IID_IUnknown, p.put_void()));

    // An unknown VARIANT type in the buffer.
    com::CallWriter var;
    VARIANT i4;
    i4.vt = VT_I4;
    i4.lVal = 1;
    var.PutVariant(i4);
    std::vector<char> bad = var.bytes();
    // Overwrites the low byte of the stored type, so VT_I4 turns into a type that a buffer may not
    // carry.
    bad[1] = static_cast<char>(VT_UNKNOWN);
    com::CallReader r4(bad);
    VARIANT v;
    EXPECT_FALSE(r4.GetVariant(&v));
    EXPECT_EQ(v.vt, VT_EMPTY);
}

// An address or a bare interface pointer in a variant is refused when written, and so is
// VT_DECIMAL. PutVariant reports this through the writer's ok() state.
TEST(CallValues, PointersDoNotTravelInVariants) {
    LONG target = 1;
    auto object = com::MakeObject<TestCounter>();
    VARIANT byref;
    byref.vt = VT_BYREF | VT_I4;
    byref.byref = &target;
    VARIANT unknown;
    unknown.vt = VT_UNKNOWN;
    // The variant only borrows this pointer: no reference is added here, and the variant is not
    // cleared later.
    unknown.punkVal = object->GetUnknown();
    VARIANT decimal;
    decimal.vt = VT_DECIMAL;
    for (const VARIANT* v : {&byref, &unknown, &decimal}) {
        com::CallWriter w;
        w.PutVariant(*v);
        EXPECT_FALSE(w.ok()) << v->vt;
    }
}

}  // namespace
