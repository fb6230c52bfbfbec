// qbdemo runs from the build's installation and shows the reply and the publications.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

TEST(QbDemo, ShowsAReplyAndPublicationsAndEndsCleanly) {
    FILE* out = popen("'" QBDEMO_PATH "' --count 3 2>&1", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
        text.append(buf, n);
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("reply demo.quote"), std::string::npos) << text;
    EXPECT_NE(text.find("quote part 1"), std::string::npos) << text;
    EXPECT_NE(text.find("publication demo.tick #1: \"tick 1\""), std::string::npos) << text;
    EXPECT_NE(text.find("done"), std::string::npos) << text;
}

}  // namespace
