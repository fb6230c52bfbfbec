// OLE fonts: made from a description, read and changed through IFont and by name through
// IFontDisp, and refused for bad descriptions.

#include <gtest/gtest.h>

#include "pal/com/olefont.h"
#include "pal/com/variant.h"

namespace {

using pal::com::ComPtr;

// Builds OLE fonts from descriptions and checks that the typed IFont view and the IFontDisp
// properties stay in step. MakeFont supplies the font, while IdOf, GetProp and PutProp wrap the
// dispatch calls, so a test can write through one view and read through the other. Sizes are
// currency values in ten-thousandths of a point, so 90000 means 9 points. The face name is copied
// into a local string because the description takes a writable pointer, which has to stay valid
// during the call.
ComPtr<pal::IFontDisp> MakeFont(const char16_t* face, long long points10000, short weight) {
    pal::FONTDESC desc;
    std::u16string name = face;
    desc.lpstrName = name.data();
    desc.cySize.int64 = points10000;
    desc.sWeight = weight;
    desc.sCharset = 129;
    desc.fUnderline = pal::TRUE;
    ComPtr<pal::IFontDisp> font;
    EXPECT_EQ(pal::OleCreateFontIndirect(&desc, pal::IID_IFontDisp, font.put_void()), pal::S_OK);
    return font;
}

// Copies the name for a writable LPOLESTR. A failed lookup is reported here but still returns
// whatever id holds.
pal::DISPID IdOf(pal::IDispatch* d, const char16_t* name) {
    std::u16string n = name;
    pal::LPOLESTR names[] = {n.data()};
    pal::DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(pal::GUID_NULL, names, 1, 0, &id), pal::S_OK) << "name";
    return id;
}

// The caller owns the result: a string property must be released with VariantClear, as the tests
// do for the name.
pal::VARIANT GetProp(pal::IDispatch* d, pal::DISPID id) {
    pal::DISPPARAMS none;
    pal::VARIANT out{};
    EXPECT_EQ(d->Invoke(id, pal::GUID_NULL, 0, pal::DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr),
              pal::S_OK);
    return out;
}

// Hands back the HRESULT unchecked so that refusals can be tested too. The parameters point at the
// local copy of value, which lives just for this call.
pal::HRESULT PutProp(pal::IDispatch* d, pal::DISPID id, pal::VARIANT value) {
    pal::DISPPARAMS params;
    params.rgvarg = &value;
    params.cArgs = 1;
    return d->Invoke(id, pal::GUID_NULL, 0, pal::DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

TEST(OleFont, KeepsItsDescriptionAndAnswersItThroughBothInterfaces) {
    ComPtr<pal::IFontDisp> disp = MakeFont(u"Kib Text", 90000, 700);
    ASSERT_TRUE(disp);
    ComPtr<pal::IFont> font = disp.As<pal::IFont>();
    ASSERT_TRUE(font);
    EXPECT_TRUE(disp.As<pal::IDispatch>());

    pal::com::Bstr name;
    ASSERT_EQ(font->get_Name(name.Out()), pal::S_OK);
    EXPECT_EQ(name.ToCp949(), "Kib Text");
    pal::CY size;
    font->get_Size(&size);
    EXPECT_EQ(size.int64, 90000);
    pal::BOOL flag = pal::FALSE;
    font->get_Bold(&flag);
    // No bold flag was set in the description; the weight of 700 is what makes the font bold.
    EXPECT_TRUE(flag);
    font->get_Underline(&flag);
    EXPECT_TRUE(flag);
    font->get_Italic(&flag);
    EXPECT_FALSE(flag);
    pal::SHORT charset = 0;
    font->get_Charset(&charset);
    EXPECT_EQ(charset, 129);

    // By name, without regard to case; the same values as the typed calls.
    pal::VARIANT v = GetProp(disp.get(), IdOf(disp.get(), u"SIZE"));
    EXPECT_EQ(v.vt, pal::VT_CY);
    EXPECT_EQ(v.llVal, 90000);
    v = GetProp(disp.get(), IdOf(disp.get(), u"bold"));
    EXPECT_EQ(v.vt, pal::VT_BOOL);
    EXPECT_EQ(v.boolVal, pal::VARIANT_TRUE);
    v = GetProp(disp.get(), IdOf(disp.get(), u"Name"));
    ASSERT_EQ(v.vt, pal::VT_BSTR);
    EXPECT_EQ(pal::com::BstrToCp949(v.bstrVal), "Kib Text");
    pal::VariantClear(&v);

    // Puts by DISPID reach the typed view.
    pal::VARIANT in{};
    in.vt = pal::VT_BOOL;
    in.boolVal = pal::VARIANT_FALSE;
    EXPECT_EQ(PutProp(disp.get(), pal::DISPID_FONT_BOLD, in), pal::S_OK);
    pal::SHORT weight = 0;
    font->get_Weight(&weight);
    // Bold has no storage apart from the weight: switching it off turned 700 into 400.
    EXPECT_EQ(weight, 400);
    in.vt = pal::VT_I4;
    in.lVal = 12;  // whole points
    EXPECT_EQ(PutProp(disp.get(), pal::DISPID_FONT_SIZE, in), pal::S_OK);
    font->get_Size(&size);
    // An integer size is scaled to currency, 12 * 10000 = 120000.
    EXPECT_EQ(size.int64, 120000);
    in.lVal = 5000;
    // VT_I4 is an acceptable type, so it is the value 5000 that is refused as a weight.
    EXPECT_EQ(PutProp(disp.get(), pal::DISPID_FONT_WEIGHT, in), pal::E_INVALIDARG);
    in.vt = pal::VT_BSTR;
    in.bstrVal = nullptr;
    // Here the type is at fault, so the error differs from the one for the weight.
    EXPECT_EQ(PutProp(disp.get(), pal::DISPID_FONT_SIZE, in), pal::DISP_E_TYPEMISMATCH);

    // A clone is equal until one of the two changes.
    ComPtr<pal::IFont> copy;
    ASSERT_EQ(font->Clone(copy.put()), pal::S_OK);
    EXPECT_EQ(font->IsEqual(copy.get()), pal::S_OK);
    // The change goes to the copy; the result shows that the clone has its own state.
    copy->put_Italic(pal::TRUE);
    EXPECT_EQ(font->IsEqual(copy.get()), pal::S_FALSE);
}

TEST(OleFont, RefusesBadDescriptionsNamesAndCalls) {
    pal::FONTDESC desc;
    // A non-null dummy, not to be dereferenced, which shows that a failed call clears the output.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(pal::OleCreateFontIndirect(nullptr, pal::IID_IFont, &out), pal::E_POINTER);
    EXPECT_EQ(out, nullptr);
    desc.cySize.int64 = -1;
    EXPECT_EQ(pal::OleCreateFontIndirect(&desc, pal::IID_IFont, &out), pal::E_INVALIDARG);
    // Back to a valid size, so the next refusal is due to the structure size alone.
    desc.cySize.int64 = 0;
    desc.cbSizeofstruct = 32;
    EXPECT_EQ(pal::OleCreateFontIndirect(&desc, pal::IID_IFont, &out), pal::E_INVALIDARG);
    desc.cbSizeofstruct = sizeof(pal::FONTDESC);
    EXPECT_EQ(pal::OleCreateFontIndirect(&desc, pal::IDispatch::kIid, &out),
              pal::S_OK);  // null face: empty name
    // Attach takes over the reference returned through out without adding one, so disp releases
    // it. The cast is valid because IDispatch was the interface asked for.
    ComPtr<pal::IDispatch> disp = ComPtr<pal::IDispatch>::Attach(static_cast<pal::IDispatch*>(out));
    pal::VARIANT v = GetProp(disp.get(), pal::DISPID_FONT_NAME);
    EXPECT_EQ(pal::com::BstrToCp949(v.bstrVal), "");
    pal::VariantClear(&v);

    std::u16string bad = u"Colour";
    pal::LPOLESTR names[] = {bad.data()};
    pal::DISPID id = 0;
    EXPECT_EQ(disp->GetIDsOfNames(pal::GUID_NULL, names, 1, 0, &id), pal::DISP_E_UNKNOWNNAME);
    // The id starts at 0, so the failed lookup itself must have written DISPID_UNKNOWN.
    EXPECT_EQ(id, pal::DISPID_UNKNOWN);
    pal::DISPPARAMS none;
    EXPECT_EQ(
        disp->Invoke(99, pal::GUID_NULL, 0, pal::DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
        pal::DISP_E_MEMBERNOTFOUND);
    // The property exists, but a put needs a value and none carries no arguments.
    EXPECT_EQ(disp->Invoke(pal::DISPID_FONT_BOLD, pal::GUID_NULL, 0, pal::DISPATCH_PROPERTYPUT, &none,
                           nullptr, nullptr, nullptr),
              pal::DISP_E_BADPARAMCOUNT);
}

}  // namespace
