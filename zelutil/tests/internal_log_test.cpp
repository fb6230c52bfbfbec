// The framework log: gating by the switch block, line forms and delivery.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../src/internal.h"
#include "pal/debug.h"
#include "zelutil/zellog.h"

namespace {

// Global rather than a fixture member because the log route is set as a plain function pointer,
// which cannot carry a capture. SetUp empties it, so lines routed in one test do not count in the
// next.
std::vector<std::string> g_routed;
void Route(const char* line) {
    // Builds a string from the line, so the record does not depend on how long the caller's
    // pointer stays valid.
    g_routed.emplace_back(line);
}

}  // namespace

// Tests drive the log through the raw switch block. As the cases below show, slot 0 is the master,
// 1 error, 2 warning, 3 trace and debug, 4 server requests, 5 server replies, 8 client requests,
// 11 client publications and 12 the route to the console feed. Adding or moving a slot means
// changing the index lists in these tests.
class FrameworkLog : public ::testing::Test {
protected:
    void SetUp() override {
        block_ = zelutil::detail::LogSwitchBlock();
        ASSERT_NE(block_, nullptr);
        // The sink captures this, so TearDown has to replace it before the fixture is destroyed.
        pal::SetDebugOutputSink([this](std::string_view line) { debug_.emplace_back(line); });
        zelutil::detail::SetWexLogRoute(&Route);
        g_routed.clear();
    }
    void TearDown() override {
        pal::SetDebugOutputSink({});
        // SetUp does not clear the block, and the first test expects it to be all off without
        // calling Switches, so each test must leave zeros behind.
        std::memset(block_, 0, zelutil::detail::kLogSwitchBytes);
    }
    // Replaces the whole set instead of adding to it: Switches({0, 2}) after Switches({0, 1})
    // leaves slot 1 off. Indexes are not checked and must stay below kLogSwitchBytes / 4.
    void Switches(std::initializer_list<int> on) {
        std::memset(block_, 0, zelutil::detail::kLogSwitchBytes);
        for (int i : on)
            block_[i] = 1;
    }
    // What the debugger output received since the last call.
    std::vector<std::string> Take() { return std::exchange(debug_, {}); }

    std::int32_t* block_ = nullptr;
    std::vector<std::string> debug_;
};

namespace {

using V = std::vector<std::string>;

}  // namespace

TEST_F(FrameworkLog, NothingIsWrittenWhileTheBlockIsAllOff) {
    EXPECT_EQ(zellog_IsEnableLog(), 0);
    for (int level = 0; level < 4; ++level)
        zellog_write0(ZELLT(level), "mod", "f.cpp", 1, "x");
    zellog_wexwrite0(ZELWEXLOG_SERVER, ZELWEXLOG_RQ, "f.cpp", 1, "x");
    EXPECT_TRUE(Take().empty());
    // Every switch but the master one: still nothing.
    Switches({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The enabled query follows slot 0 alone, so eleven other switches still give 0.
    EXPECT_EQ(zellog_IsEnableLog(), 0);
    zellog_write0(ZELLT_ERROR, "mod", "f.cpp", 1, "x");
    EXPECT_TRUE(Take().empty());
}

TEST_F(FrameworkLog, GeneralLinesFollowTheirLevelSwitch) {
    Switches({0, 1});
    EXPECT_EQ(zellog_IsEnableLog(), 1);
    zellog_write0(ZELLT_ERROR, "mod", "file", 12, "text");
    zellog_write0(ZELLT_TRACE, "mod", "file", 12, "text");
    zellog_write0(ZELLT(7), "mod", "file", 12, "text");
    // Three writes give one line: the trace line needs slot 3, and level 7 has no switch that
    // could let it through.
    EXPECT_EQ(Take(), V{"[MV10]E[mod][file(12)]text"});

    Switches({0, 2});
    zellog_write0(ZELLT_WARNING, "m", "f", 3, "w");
    EXPECT_EQ(Take(), V{"[MV10]W[m][f(3)]w"});

    // Levels 2 and 3 share the trace switch; a debug line shows neither module nor file.
    Switches({0, 3});
    zellog_write0(ZELLT_TRACE, "m", "f", 4, "t");
    zellog_write0(ZELLT_DEBUG, "m", "f", 4, "d");
    // Switches are not thresholds: the more severe error line is dropped here because slot 1 is
    // off.
    zellog_write0(ZELLT_ERROR, "m", "f", 4, "e");
    EXPECT_EQ(Take(), (V{"[MV10]T[m][f(4)]t", "[MV10]D d"}));
}

TEST_F(FrameworkLog, DataInterfaceLinesFollowModuleAndFlagSwitches) {
    Switches({0, 5});  // server replies
    zellog_wexwrite0(ZELWEXLOG_SERVER, ZELWEXLOG_RP, "w.cpp", 7, "rp");
    zellog_wexwrite0(ZELWEXLOG_CLIENT, ZELWEXLOG_RP, "w.cpp", 7, "rp");
    zellog_wexwrite0(ZELWEXLOG_SERVER, ZELWEXLOG_RQ, "w.cpp", 7, "rq");
    // The two dropped lines each differ from the first in one respect, the module or the flag, so
    // both must match the switch.
    EXPECT_EQ(Take(), V{"[MV10]T[SVRD_RP][w.cpp(7)]rp"});

    Switches({0, 8, 11});  // client requests and publications
    zellog_wexwrite0(ZELWEXLOG_CLIENT, ZELWEXLOG_RQ, "c", 1, "a");
    zellog_wexwrite0(ZELWEXLOG_CLIENT, ZELWEXLOG_PB, "c", 2, "b");
    // Dropped although two other client switches are on: SB lines are not covered by slot 8 or 11.
    zellog_wexwrite0(ZELWEXLOG_CLIENT, ZELWEXLOG_SB, "c", 3, "c");
    EXPECT_EQ(Take(), (V{"[MV10]T[CLND_RQ][c(1)]a", "[MV10]T[CLND_PB][c(2)]b"}));

    // Flags 4 to 6 use the shared error, warning and trace switches and the bare module tag.
    Switches({0, 1, 2, 3});
    zellog_wexwrite0(ZELWEXLOG_CLIENT, ZELWEXLOG_ERROR, "c", 1, "e");
    zellog_wexwrite0(ZELWEXLOG_SERVER, ZELWEXLOG_WARNING, "s", 2, "w");
    zellog_wexwrite0(ZELWEXLOG_SERVER, ZELWEXLOG_TRACE, "s", 3, "t");
    // Module 2 and flag 7 are unknown values. They yield no line even though error, warning and
    // trace are all on.
    zellog_wexwrite0(ZELWEXLOG_MODULE(2), ZELWEXLOG_ERROR, "s", 3, "t");
    zellog_wexwrite0(ZELWEXLOG_SERVER, ZELWEXLOG_FLAG(7), "s", 3, "t");
    EXPECT_EQ(Take(), (V{"[MV10]E[CLND][c(1)]e", "[MV10]W[SVRD][s(2)]w", "[MV10]T[SVRD][s(3)]t"}));
}

TEST_F(FrameworkLog, FormattedMessagesOfTwoThousandFortyEightCharactersAreDropped) {
    Switches({0, 1, 4});
    zellog_write(ZELLT_ERROR, "m", "f", 1, "%s=%d", "n", 5);
    zellog_wexwrite(ZELWEXLOG_SERVER, ZELWEXLOG_RQ, "f", 2, "%05d", 42);
    EXPECT_EQ(Take(), (V{"[MV10]E[m][f(1)]n=5", "[MV10]T[SVRD_RQ][f(2)]00042"}));

    // The longest message that passes: 2047 characters and the terminator make 2048 bytes. One
    // character more and the message is dropped whole, not cut.
    const std::string fits(2047, 'a');
    const std::string too_long(2048, 'b');
    zellog_write(ZELLT_ERROR, "m", "f", 1, "%s", too_long.c_str());
    zellog_wexwrite(ZELWEXLOG_SERVER, ZELWEXLOG_RQ, "f", 1, "%s", too_long.c_str());
    EXPECT_TRUE(Take().empty());
    // A message that fits is delivered whole, even though prefix and message pass 2048.
    zellog_write(ZELLT_ERROR, "m", "f", 1, "%s", fits.c_str());
    // The prefix has 16 characters, so the delivered line is 2063 long. The limit applies to the
    // formatted message before the prefix is added.
    EXPECT_EQ(Take(), V{"[MV10]E[m][f(1)]" + fits});
}

TEST_F(FrameworkLog, RouteSwitchSendsLinesToTheConsoleFeedInsteadOfTheDebugger) {
    Switches({0, 1, 12});
    zellog_write0(ZELLT_ERROR, "m", "f", 9, "to console");
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(g_routed, V{"[MV10]E[m][f(9)]to console"});
    // Clears the one slot directly, which leaves master and error on. The next line therefore
    // differs from the first in its destination alone.
    block_[12] = 0;
    zellog_write0(ZELLT_ERROR, "m", "f", 9, "to debugger");
    EXPECT_EQ(Take(), V{"[MV10]E[m][f(9)]to debugger"});
    // Still one entry: the second line went to the debugger and not to both places.
    EXPECT_EQ(g_routed.size(), 1u);
}

namespace {

// Holds copies of what a tag's own log receives. The defaulted comparison lets a test check whole
// vectors, order included.
struct SunkLine {
    ZELWEXLOG_FLAG kind;
    std::string file;
    unsigned line;
    std::string text;
    bool operator==(const SunkLine&) const = default;
};
std::vector<SunkLine> g_sunk;
void SinkLine(ZELWEXLOG_FLAG kind, const char* file, unsigned line, const char* text) {
    g_sunk.push_back({kind, file, line, text});
}
// Receives the format before the arguments are filled in, hence the comparison with "n=%d". The
// translation keeps %d, so 7 still lands in the text as "N=7"; other texts become "SHOUT".
const char* Shout(const char* text) {
    return std::strcmp(text, "n=%d") == 0 ? "N=%d" : "SHOUT";
}

}  // namespace

TEST_F(FrameworkLog, TagsWriteGeneralOrDataInterfaceLinesOrHandThemToTheirOwnLog) {
    // Module -1 marks a tag that writes general lines under its own name. The client tag has a
    // module and needs no name. A fourth member, when given, takes the lines instead of the
    // framework log.
    constexpr ZELLOG_TAG general{"gen", -1, &Shout};
    constexpr ZELLOG_TAG client{nullptr, ZELWEXLOG_CLIENT, nullptr};
    constexpr ZELLOG_TAG own{"own", -1, &Shout, &SinkLine};
    g_sunk.clear();

    // With every switch off only the tag with a log of its own writes, through its translation.
    ZLOG0_AT(general, ZELWEXLOG_ERROR, "g.cpp", 3, "x");
    ZLOG0_AT(own, ZELWEXLOG_ERROR, "o.cpp", 4, "x");
    zellog_tagwrite(own, ZELWEXLOG_TRACE, "o.cpp", 5, "n=%d", 7);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(g_sunk, (std::vector<SunkLine>{{ZELWEXLOG_ERROR, "o.cpp", 4, "SHOUT"},
                                             {ZELWEXLOG_TRACE, "o.cpp", 5, "N=7"}}));

    // Its formatted texts have no length limit; the framework log's do.
    constexpr ZELLOG_TAG own_plain{"own", -1, nullptr, &SinkLine};
    Switches({0, 1});
    const std::string long_text(5000, 'L');
    zellog_tagwrite(own_plain, ZELWEXLOG_ERROR, "o.cpp", 6, "%s", long_text.c_str());
    // Two lines from above plus this one. The assertion stops the test before back() could read
    // the wrong entry.
    ASSERT_EQ(g_sunk.size(), 3u);
    EXPECT_EQ(g_sunk.back().text.size(), long_text.size());
    EXPECT_TRUE(g_sunk.back().text == long_text);
    EXPECT_TRUE(Take().empty());

    // General tags map error, warning and trace onto the levels; data-interface tags onto flags.
    Switches({0, 1, 3, 8});
    ZLOG0_AT(general, ZELWEXLOG_ERROR, "g.cpp", 3, "x");
    ZLOG0_AT(general, ZELWEXLOG_WARNING, "g.cpp", 3, "x");
    zellog_tagwrite(general, ZELWEXLOG_TRACE, "g.cpp", 4, "n=%d", 2);
    ZLOG0_AT(client, ZELWEXLOG_RQ, "c.cpp", 5, "rq");
    ZLOG0_AT(client, ZELWEXLOG_RP, "c.cpp", 5, "rp");
    // Five writes give three lines: the warning needs slot 2 and the client reply its own switch,
    // both off. The client tag has no translation, so "rq" stays as written.
    EXPECT_EQ(Take(), (V{"[MV10]E[gen][g.cpp(3)]SHOUT", "[MV10]T[gen][g.cpp(4)]N=2",
                         "[MV10]T[CLND_RQ][c.cpp(5)]rq"}));
}
