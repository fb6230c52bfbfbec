// The web token's address and request records.

#include <gtest/gtest.h>

#include <string>

#include "../src/webtoken.h"

namespace {

// Covers the separator choice: a bare address takes "?", one with a query takes "&", and one
// already ending in "?" or "&" takes no second separator. A "?" after "#" belongs to the fragment,
// so in "?id=3#part?x" the token goes in before "#part?x".
TEST(WebToken, TheTokenJoinsTheQueryAndTheFragmentStaysLast) {
    const std::string token = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case {
        const char* url;
        std::string expected;
    };
    const Case cases[] = {
        {"https://broker.example/news", "https://broker.example/news?token=" + token},
        {"https://broker.example/news?id=3", "https://broker.example/news?id=3&token=" + token},
        {"https://broker.example/news?", "https://broker.example/news?token=" + token},
        {"https://broker.example/news?id=3&", "https://broker.example/news?id=3&token=" + token},
        {"https://broker.example/news#top", "https://broker.example/news?token=" + token + "#top"},
        {"https://broker.example/news?id=3#part?x",
         "https://broker.example/news?id=3&token=" + token + "#part?x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zelcommondlg::AddressWithToken(c.url, token), c.expected) << c.url;
}

TEST(WebToken, TheMakersGlobalSiteIsRecognisedAnywhereInTheAddress) {
    // Built from the library's own constant, so the test follows a change of the host name. The
    // two addresses differ in scheme and in having a path, and both must match.
    const std::string host(zelcommondlg::kMakersGlobalWebHost);
    EXPECT_TRUE(zelcommondlg::IsMakersGlobalAddress("https://" + host + "/event"));
    EXPECT_TRUE(zelcommondlg::IsMakersGlobalAddress("http://" + host));
    EXPECT_FALSE(zelcommondlg::IsMakersGlobalAddress("https://broker.example/event"));
}

}  // namespace
