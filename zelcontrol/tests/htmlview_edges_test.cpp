// Edges of the browser control's text services.

#include <gtest/gtest.h>

#include <string>

#include "zelcontrol/htmlview_external.h"

using namespace zelcontrol;

namespace {

// The decoded text is a C text: an escape that decodes to a NUL byte ends it, as the text
// stops there for every reader of the result.
TEST(BrowserUnescape, TheDecodedTextEndsAtADecodedNul) {
    struct Case {
        const char* in;
        std::string out;
    };
    const Case cases[] = {
        {"ab%00cd", "ab"}, {"%00rest", ""}, {"%41%42", "AB"}, {"x%4", "x"}, {"x%zz1", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string out = UnescapeUrl(c.in);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
