// Values between the interface's VARIANTs and the server's ShareVar.

#include <gtest/gtest.h>

#include <cstring>

#include "wexserver/wex_socket_object.h"

using namespace wexsvr;

namespace {

// Each value goes out to a VARIANT and back and must compare equal. The list holds values that a
// wrong width, sign or length would change: 0xFFFFFFFE unsigned, -(1LL << 60), and bytes that
// start with 0x00.
TEST(ComValues, VariantsAndShareVarsConvertBothWays) {
    const ShareVar cases[] = {
        ShareVar::Empty(),
        ShareVar::I4(-7),
        ShareVar::UI4(0xFFFFFFFEu),
        ShareVar::I8(-(1LL << 60)),
        ShareVar::Bool(true),
        ShareVar::Text("\xC7\xD1\xB1\xDB text"),
        ShareVar::Bytes({0x00, 0xFF, 0x7F}),
    };
    for (const ShareVar& value : cases) {
        SCOPED_TRACE(value.type);
        pal::VARIANT v;
        ASSERT_EQ(ShareVarToVariant(value, &v), pal::S_OK);
        // Both sides use the same type numbers, so the type must carry over unchanged.
        EXPECT_EQ(v.vt, value.type);
        ShareVar back;
        ASSERT_TRUE(VariantToShareVar(v, &back));
        EXPECT_EQ(back, value);
        pal::VariantClear(&v);
    }
    // Values that hold an address do not cross.
    pal::VARIANT byref;
    byref.vt = pal::VT_BYREF | pal::VT_I4;
    // Preset to I4(1), so the check after the refusal shows that a failed conversion leaves its
    // output alone.
    ShareVar out = ShareVar::I4(1);
    EXPECT_FALSE(VariantToShareVar(byref, &out));
    EXPECT_EQ(out, ShareVar::I4(1));
    pal::VARIANT null;
    null.vt = pal::VT_NULL;
    EXPECT_FALSE(VariantToShareVar(null, &out));
}

}  // namespace
