// A property put from its text: numbers beyond a property's range reach the control as the
// range's limits, never as the text's low 32 bits; an unsigned or 64-bit property's own value
// comes back whole.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "../script/activex.h"
#include "pal/com/unknown.h"

namespace {

using namespace zelcontrol;

// A control that keeps the first argument of the last call.
class Recorder final : public pal::com::ComObject<pal::IDispatch> {
public:
    pal::HRESULT GetTypeInfoCount(pal::UINT* count) override {
        *count = 0;
        return pal::S_OK;
    }
    pal::HRESULT GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetIDsOfNames(pal::REFIID, pal::LPOLESTR*, pal::UINT, pal::LCID, pal::DISPID*) override {
        return pal::E_NOTIMPL;
    }
    // The put is expected to reach the control here with the member's own id, so the name and type
    // lookups above can refuse.
    pal::HRESULT Invoke(pal::DISPID, pal::REFIID, pal::LCID, pal::WORD, pal::DISPPARAMS* params,
                        pal::VARIANT*, pal::EXCEPINFO*, pal::UINT*) override {
        // Arguments arrive last first, so the highest index holds the first one.
        if (params != nullptr && params->cArgs > 0) last = params->rgvarg[params->cArgs - 1];
        return pal::S_OK;
    }
    pal::VARIANT last;
};

TEST(ActiveXTextPut, NumbersHoldAtTheLimitsOfTheirPropertysRange) {
    struct Case {
        pal::VARTYPE vt;
        const char* text;
        std::int64_t expected;
    };
    // Taking the low 32 bits would turn 3000000000 into -1294967296 and 5000000000 into 705032704.
    // Reading skips leading blanks and stops at the first character that is no digit, so " -12abc"
    // gives -12.
    const Case cases[] = {
        {pal::VT_I4, "3000000000", INT32_MAX},
        {pal::VT_I4, "-3000000000", INT32_MIN},
        {pal::VT_I4, "2147483647", INT32_MAX},
        {pal::VT_I4, " -12abc", -12},
        {pal::VT_UI4, "4294967295", UINT32_MAX},
        {pal::VT_UI4, "5000000000", UINT32_MAX},
        {pal::VT_UI4, "-1", UINT32_MAX},
        {pal::VT_UINT, "3000000000", 3000000000},
        {pal::VT_I8, "5000000000", 5000000000},
        {pal::VT_I8, "-5000000000", -5000000000},
        {pal::VT_I8, "99999999999999999999", INT64_MAX},
        {pal::VT_I8, "-7", -7},
    };
    ActiveXTypeInfo info;
    for (const Case& c : cases) {
        pal::com::ComPtr<Recorder> control = pal::com::MakeObject<Recorder>();
        ActiveXMemberInfo member;
        // Kind 4 is a property put. With one parameter, its type is followed by the 0 that ends
        // the list.
        member.invoke_kind = 4;
        member.param_count = 1;
        member.param_types = {c.vt, 0};
        ASSERT_EQ(InvokeWithText(&info, control.get(), &member, c.text), pal::S_OK) << c.text;
        // The type is asserted first because it decides which member of the union may be read
        // below.
        ASSERT_EQ(control->last.vt, c.vt) << c.text;
        // The unsigned value is widened without a sign, so 4294967295 stays positive and can be
        // compared with UINT32_MAX.
        const std::int64_t got = c.vt == pal::VT_I8   ? control->last.llVal
                                 : c.vt == pal::VT_I4 ? std::int64_t{control->last.lVal}
                                                      : std::int64_t{control->last.ulVal};
        EXPECT_EQ(got, c.expected) << c.vt << " " << c.text;
    }
}

}  // namespace
