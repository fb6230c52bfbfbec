// DispCallFunc: arguments of every width and class reach the member in order, results come back
// by their type, and a convention other than the platform's is refused without a call.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "pal/com/dispcall.h"

namespace {

using namespace pal;

// Calls virtual methods through DispCallFunc by vtable offset and checks what arrives and what
// comes back. ISample fixes the slot order, Sample computes results that depend on each argument,
// and SlotOf turns a member pointer into the offset to call. The second test seeds the result
// beforehand, so a call that was wrongly made would show.
class ISample {
public:
    virtual ~ISample() = default;
    virtual HRESULT Mix(signed char a, double b, SHORT c, float d, LONGLONG e, VARIANT f, LONGLONG* out) = 0;
    virtual float Half(float x) = 0;
    virtual signed char Negate(signed char x) = 0;
    virtual USHORT Wide(USHORT x) = 0;
};

class Sample final : public ISample {
public:
    HRESULT Mix(signed char a, double b, SHORT c, float d, LONGLONG e, VARIANT f, LONGLONG* out) override {
        *out = static_cast<LONGLONG>(a + b + c + d + static_cast<double>(e) + f.lVal);
        return f.vt == VT_I4 ? S_OK : E_INVALIDARG;
    }
    float Half(float x) override { return x / 2; }
    signed char Negate(signed char x) override { return static_cast<signed char>(-x); }
    USHORT Wide(USHORT x) override { return static_cast<USHORT>(x + 1); }
};

// Relies on the Itanium C++ ABI as used on x86-64, where a pointer to a virtual member holds its
// vtable byte offset plus one. The virtual destructor takes two slots, so Mix sits at offset 16:
// ptr is 17 and the function returns 16.
template <class M>
ULONG_PTR SlotOf(M member) {
    struct Rep {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    // The language has no cast from a member pointer to an integer, so the bytes are copied; Rep
    // must match the ABI's two-word layout.
    std::memcpy(&rep, &member, sizeof rep);
    return rep.ptr - 1;
}

TEST(DispCallFunc, ArgumentsAndResultsByTheirTypes) {
    Sample sample;
    ISample* instance = &sample;
    VARIANT a, b, c, d, e, f, out;
    a.cVal = -3;
    b.dblVal = 1.5;
    c.iVal = 20;
    d.fltVal = 0.5f;
    e.llVal = 4000000000000LL;
    f.vt = VT_I4;
    f.lVal = 7;
    LONGLONG sum = 0;
    out.byref = &sum;
    // Parallel to args and in the order of Mix's parameters. The last entry passes the address in
    // byref itself, through which Mix writes sum.
    const VARTYPE types[] = {VT_I1, VT_R8, VT_I2, VT_R4, VT_I8, VT_VARIANT, VT_I8 | VT_BYREF};
    VARIANTARG* args[] = {&a, &b, &c, &d, &e, &f, &out};
    VARIANT result;
    ASSERT_EQ(DispCallFunc(instance, SlotOf(&ISample::Mix), CC_STDCALL, VT_HRESULT, 7, types, args, &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_HRESULT);
    EXPECT_EQ(result.lVal, S_OK);
    // -3 + 1.5 + 20 + 0.5 gives 19, then 4000000000000 and 7 are added; a misplaced argument would
    // change the total.
    EXPECT_EQ(sum, 4000000000026LL);

    VARIANT x;
    x.fltVal = 5.0f;
    VARIANTARG* one[] = {&x};
    const VARTYPE r4[] = {VT_R4};
    ASSERT_EQ(DispCallFunc(instance, SlotOf(&ISample::Half), CC_CDECL, VT_R4, 1, r4, one, &result), S_OK);
    EXPECT_EQ(result.fltVal, 2.5f);
    x.cVal = 5;
    const VARTYPE i1[] = {VT_I1};
    ASSERT_EQ(DispCallFunc(instance, SlotOf(&ISample::Negate), CC_STDCALL, VT_I1, 1, i1, one, &result), S_OK);
    EXPECT_EQ(result.cVal, -5);
    EXPECT_EQ(result.llVal, 0xFB);  // only the value's own byte
    x.uiVal = 0xFFFE;
    const VARTYPE ui2[] = {VT_UI2};
    ASSERT_EQ(DispCallFunc(instance, SlotOf(&ISample::Wide), CC_STDCALL, VT_UI2, 1, ui2, one, &result), S_OK);
    // 0xFFFE + 1 is 0xFFFF, and the upper bytes stay zero because the type is unsigned and 16 bits
    // wide.
    EXPECT_EQ(result.llVal, 0xFFFF);
}

TEST(DispCallFunc, OtherConventionsAndTypesAreRefusedWithoutACall) {
    Sample sample;
    ISample* instance = &sample;
    VARIANT x, result;
    x.cVal = 5;
    VARIANTARG* one[] = {&x};
    const VARTYPE i1[] = {VT_I1};
    result.vt = VT_I4;
    result.lVal = 99;
    for (CALLCONV cc : {CC_FASTCALL, CC_PASCAL})
        EXPECT_EQ(DispCallFunc(instance, SlotOf(&ISample::Negate), cc, VT_I1, 1, i1, one, &result),
                  DISP_E_BADCALLEE);
    // The convention is an accepted one here, so the argument type alone causes the refusal.
    const VARTYPE decimal[] = {VT_DECIMAL};
    EXPECT_EQ(DispCallFunc(instance, SlotOf(&ISample::Negate), CC_STDCALL, VT_I1, 1, decimal, one, &result),
              E_INVALIDARG);
    EXPECT_EQ(result.lVal, 99);  // untouched: nothing was called
}

}  // namespace
