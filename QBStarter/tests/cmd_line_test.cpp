/*
 * Checks the switch parser from outside: one test compares the full set of switches read from a
 * line, the other looks up single names. Each line gets a parser of its own, so no case depends on
 * another.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cmd_line_parser.h"

namespace {

struct Case {
    const char* line;
    std::map<std::string, std::string> expected;
};

TEST(CmdLineParser, ReadsSwitchesAsTheLauncherGetsThem) {
    // A space ends an unquoted value, so (C:\a b) gives "(C:\a" and drops the rest; an unclosed
    // quote runs to the end of the line. Of two equal names the first wins.
    const Case cases[] = {
        {"/id:abc /pwd:x-y /autostart /skipdownload",
         {{"ID", "abc"}, {"PWD", "x-y"}, {"AUTOSTART", ""}, {"SKIPDOWNLOAD", ""}}},
        {"-Test", {{"TEST", ""}}},
        {"/TEST:1", {{"TEST", "1"}}},
        {"/dnpath:(C:\\a b) /x", {{"DNPATH", "(C:\\a"}, {"X", ""}}},
        {"/dnpath:\"C:\\a b\" /x", {{"DNPATH", "C:\\a b"}, {"X", ""}}},
        {"/id:one /id:two", {{"ID", "one"}}},
        {"/files:", {{"FILES", ""}}},
        {"/id: /pwd: ", {{"ID", ""}, {"PWD", ""}}},
        {"/path:\"/opt/q b/trade", {{"PATH", "/opt/q b/trade"}}},
        {"/", {}},
        {"", {}},
        {"plain text", {}},
    };
    for (const auto& c : cases) {
        const CCmdLineParser parser(c.line);
        // Whole maps are compared, so a surplus switch fails too.
        std::map<std::string, std::string> got(parser.Switches().begin(), parser.Switches().end());
        EXPECT_EQ(got, c.expected) << c.line;
    }
}

TEST(CmdLineParser, LooksNamesUpWithoutRegardToCaseAndTellsPresenceFromAbsence) {
    const CCmdLineParser parser("/AutoStart /id:Abc");
    ASSERT_NE(parser.GetValue("autostart"), nullptr);
    EXPECT_STREQ(parser.GetValue("autostart"), "");
    EXPECT_STREQ(parser.GetValue("ID"), "Abc");  // values keep their case
    EXPECT_EQ(parser.GetValue("HIDE"), nullptr);

    const CCmdLineParser none(nullptr);
    EXPECT_TRUE(none.Switches().empty());
    // With 1 as second argument, lookups must match the name's case.
    const CCmdLineParser exact("/Id:x", 1);
    EXPECT_EQ(exact.GetValue("ID"), nullptr);
    EXPECT_STREQ(exact.GetValue("Id"), "x");
}

}  // namespace
