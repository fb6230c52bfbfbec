// The wire form of data values: round trips, and damaged or address-carrying values refused.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "wexshare/share_value.h"

using namespace wexsvr;

namespace {

// Converts `v` into a record on the heap. The check is an EXPECT because gtest's ASSERT macros
// need a function returning void, so a failed conversion is reported and the test still gets the
// record.
std::unique_ptr<SHARE_VALUE> Wire(const ShareVar& v) {
    auto sv = std::make_unique<SHARE_VALUE>();
    EXPECT_TRUE(ConvertVar2ShData(v, sv.get()));
    return sv;
}

TEST(ShareValue, ValuesSurviveTheRoundTrip) {
    // Values that would show a loss: a zero inside a byte array (its length cannot come from a
    // terminator), a UI4 with the top bit set, an I8 beyond 32 bits, and a byte array that fills
    // the data field exactly.
    const ShareVar values[] = {ShareVar::Empty(),
                               ShareVar::I4(-7),
                               ShareVar::Bool(true),
                               ShareVar::UI1(200),
                               ShareVar::Text("jx.\xc7\xd1"),
                               ShareVar::Bytes({1, 0, 2}),
                               ShareVar::UI4(0x80001234u),
                               ShareVar::I8(1700000000123456LL),
                               ShareVar::Bytes(std::vector<std::uint8_t>(SHARE_VALUE_DATA, 9))};
    for (const ShareVar& v : values) {
        auto sv = Wire(v);
        ShareVar back;
        // An ASSERT, since comparing `back` after a refused conversion would tell nothing.
        ASSERT_TRUE(ConvertShData2Var(*sv, &back)) << v.type;
        EXPECT_EQ(back, v) << v.type;
    }
}

TEST(ShareValue, WireLayoutByType) {
    // The unary plus hands the macro a temporary copy of lSize; the macro takes its arguments by
    // reference and would otherwise bind to the record's own field.
    EXPECT_EQ(+Wire(ShareVar::I4(5))->lSize, 4);
    EXPECT_EQ(+Wire(ShareVar::Bool(false))->lSize, 2);
    EXPECT_EQ(+Wire(ShareVar::Bytes({1, 2, 3}))->lSize, 3);
    // Text: the size counts wide characters (one for a two-byte CP949 character), the data
    // holds the 8-bit text with its zero.
    auto text = Wire(ShareVar::Text("a\xc7\xd1"));
    EXPECT_EQ(+text->lSize, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(text->data), "a\xc7\xd1");
    // Other scalars: the raw form, size 2 and a 16-byte image with the type at 0, value at 8.
    auto raw = Wire(ShareVar::UI4(0x01020304));
    EXPECT_EQ(raw->vt, vt::UI4);
    EXPECT_EQ(+raw->lSize, RAW_VARIANT_MARK);
    std::uint16_t imageType = 0;
    std::uint32_t value = 0;
    std::memcpy(&imageType, raw->data, 2);
    std::memcpy(&value, raw->data + 8, 4);
    EXPECT_EQ(imageType, vt::UI4);
    EXPECT_EQ(value, 0x01020304u);
}

TEST(ShareValue, ValuesWithoutWireFormAreRefused) {
    SHARE_VALUE sv;
    // Types that carry an address: an interface, a reference, an array of other elements.
    for (std::uint16_t type : {std::uint16_t{9}, std::uint16_t{13}, std::uint16_t{0x4003},
                               std::uint16_t{0x2003}, std::uint16_t{12}})
        EXPECT_FALSE(ConvertVar2ShData(ShareVar::Scalar(type, 0x1234), &sv)) << type;
    // One byte more than the largest array of the round trip, so the two tests together fix the
    // limit.
    EXPECT_FALSE(ConvertVar2ShData(ShareVar::Bytes(std::vector<std::uint8_t>(SHARE_VALUE_DATA + 1)), &sv));
    // The characters alone would fit, but the terminating zero needs one byte more.
    EXPECT_FALSE(ConvertVar2ShData(ShareVar::Text(std::string(SHARE_VALUE_DATA, 'x')), &sv));
}

TEST(ShareValue, DamagedRecordsAreRefused) {
    struct Case {
        const char* what;
        std::uint16_t vt;
        std::int32_t size;
        bool unterminated = false;
        std::uint16_t imageVt = 0;
    };
    // Each raw case has one fault: a wrong size comes with a matching image type, and a wrong
    // image type with the right size. In the last three both agree, so the type itself must cause
    // the refusal.
    const Case cases[] = {
        {"int with size 8", vt::I4, 8},
        {"bool with size 4", vt::BOOL, 4},
        {"byte with size 0", vt::UI1, 0},
        {"byte array longer than the field", vt::BYTE_ARRAY, SHARE_VALUE_DATA + 1},
        {"byte array with negative size", vt::BYTE_ARRAY, -5},
        {"text without its zero", vt::BSTR, 3, true},
        {"raw image with a wrong size", vt::UI4, 16, false, vt::UI4},
        {"raw image of another type", vt::UI4, 2, false, vt::I8},
        {"interface pointer", 13, 2, false, 13},
        {"reference to an int", 0x4003, 2, false, 0x4003},
        {"safe array of ints", 0x2003, 2, false, 0x2003},
    };
    for (const Case& c : cases) {
        auto sv = std::make_unique<SHARE_VALUE>();
        std::memset(sv.get(), 0, sizeof *sv);
        sv->vt = c.vt;
        sv->lSize = c.size;
        // Fills the whole field, so that no zero is found anywhere in it.
        if (c.unterminated) std::memset(sv->data, 'x', sizeof sv->data);
        if (c.imageVt != 0) std::memcpy(sv->data, &c.imageVt, 2);
        // A refusal must leave the output as it was; this value would show a partial write.
        ShareVar out = ShareVar::Text("untouched");
        EXPECT_FALSE(ConvertShData2Var(*sv, &out)) << c.what;
        EXPECT_EQ(out, ShareVar::Text("untouched")) << c.what;
    }
}

}  // namespace
