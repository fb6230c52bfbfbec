// FetchUpdate's command line.

#include <gtest/gtest.h>

#include "switches.h"

namespace {

using fetchupdate::ParseSwitches;
using fetchupdate::Switches;

// Ends with a blank so that a test can append further switches directly.
const std::string kRequired =
    "/serverip:10.1.2.3 /serverport:8080 /dnpath:(C:/a b/c) /subsystem: /hwndnotify:77 ";

TEST(FetchUpdateSwitches, TheLaunchersLineAndValueSyntax) {
    Switches s;
    ASSERT_TRUE(ParseSwitches(kRequired + "/filetypeext:M /files:", s));
    EXPECT_EQ(s.settings.server, "10.1.2.3");
    EXPECT_EQ(s.settings.port, 8080);
    EXPECT_EQ(s.settings.downPath, "C:/a b/c");  // parentheses keep the blanks
    EXPECT_EQ(s.settings.subsystem, "");
    EXPECT_EQ(s.settings.notifyWnd, 77u);
    EXPECT_EQ(s.settings.mode, "M");
    EXPECT_FALSE(s.hasProxyUser);

    // Fills the same object again. A text switch missing from this line, such as /filetypeext:,
    // leaves its field from the first parse in place.
    ASSERT_TRUE(
        ParseSwitches("/dnpath:C:/a b/c /serverip:h /subsystem:x /hwndnotify:0 /files:{a.scr;b c.scr}", s));
    EXPECT_EQ(s.settings.downPath, "C:/a");  // without parentheses the value ends at the blank
    EXPECT_EQ(s.settings.files, "a.scr;b c.scr");
    // No ']' follows, so the value runs to the end of the line. The other switches are still
    // found, because each search covers the whole line, even the text inside another value.
    ASSERT_TRUE(ParseSwitches("/dnpath:[unclosed path /serverip:h /subsystem: /hwndnotify:0", s));
    EXPECT_EQ(s.settings.downPath, "unclosed path /serverip:h /subsystem: /hwndnotify:0");
}

TEST(FetchUpdateSwitches, RequiredSwitchesAndLengths) {
    struct Case {
        std::string line;
        bool valid;
    };
    // Exactly kMaxSwitchValue characters, the longest value accepted; one more 'v' makes 261 and
    // the parse fails. Enclosing parentheses are not counted.
    const std::string v260(260, 'v');
    // The last case has all the required switches and still fails: an overlong value stops the
    // parse even for an optional switch.
    const Case cases[] = {
        {"/serverport:81 /dnpath:d /subsystem: /hwndnotify:1", true},  // only the port: valid
        {"/serverip:h /dnpath:d /hwndnotify:1", false},                // no /subsystem:
        {"/serverip:h /subsystem: /hwndnotify:1", false},              // no /dnpath:
        {"/serverip:h /dnpath:d /subsystem:", false},                  // no /hwndnotify:
        {"/dnpath:d /subsystem: /hwndnotify:1", false},                // neither server nor port
        {"/serverip:h /dnpath:" + v260 + " /subsystem: /hwndnotify:1", true},
        {"/serverip:h /dnpath:" + v260 + "v /subsystem: /hwndnotify:1", false},
        {"/serverip:h /dnpath:(" + v260 + ") /subsystem: /hwndnotify:1", true},
        {"/proxyuserpw:" + v260 + "v " + kRequired, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        // A new object for each case, so no field carries over from an earlier line.
        Switches s;
        EXPECT_EQ(ParseSwitches(c.line, s), c.valid);
    }
    Switches s;
    // The empty port value reads as 0, yet the switch counts as present and no server is needed.
    ASSERT_TRUE(ParseSwitches("/serverport: /dnpath:d /subsystem: /hwndnotify:1", s));
    EXPECT_EQ(s.settings.port, 0);
    EXPECT_EQ(s.settings.server, "");
}

TEST(FetchUpdateSwitches, ProxySwitchesAreKeptButNeverShown) {
    Switches s;
    ASSERT_TRUE(ParseSwitches(kRequired + "/proxyuserid:bob", s));
    // Each proxy switch sets its own flag; main hands the credentials on only when both are set.
    EXPECT_TRUE(s.hasProxyUser);
    EXPECT_FALSE(s.hasProxyPassword);
    ASSERT_TRUE(ParseSwitches(kRequired + "/proxyuserid:bob /proxyuserpw:(se cret)", s));
    EXPECT_EQ(s.proxyPassword, "se cret");
    const std::string masked =
        fetchupdate::MaskSecrets(kRequired + "/proxyuserid:bob /proxyuserpw:(se cret)");
    EXPECT_EQ(masked.find("se cret"), std::string::npos);
    EXPECT_EQ(masked.find("bob"), std::string::npos);
    // The parentheses survive because the replaced range lies between them.
    EXPECT_NE(masked.find("/proxyuserpw:(***)"), std::string::npos);
}

}  // namespace
