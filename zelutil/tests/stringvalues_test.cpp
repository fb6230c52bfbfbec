// Parameter strings.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zelutil/stringvalues.h"

using Names = std::vector<std::string>;

// Keys are trimmed and upper-cased when stored. Lookups upper-case their argument too, so "acc"
// finds ACC, but " acc" keeps its space and misses.
TEST(StringValues, ParsesTrimmedUpperCasedKeys) {
    CStringValues values;
    // The text after the last ";" is blank once trimmed, and such an ending still counts as
    // success.
    EXPECT_EQ(values.SetString("  acc = 123 ; flag=Y ; "), 1);
    EXPECT_EQ(values.GetValue("ACC"), "123");
    EXPECT_EQ(values.GetValue("acc"), "123");
    EXPECT_EQ(values.GetNames(), (Names{"ACC", "FLAG"}));
    EXPECT_EQ(values.GetValue(" acc"), "");  // lookups do not trim
    EXPECT_EQ(values.GetValue("missing"), "");
    EXPECT_TRUE(values.GetValues("missing").empty());
    EXPECT_EQ(values.GetValue(nullptr), "");
    // Values keep their case; a value may itself hold "=".
    values.SetString("Theme_Code=AbC=1");
    EXPECT_EQ(values.GetValue("THEME_CODE"), "AbC=1");
}

TEST(StringValues, EntriesWithoutKeyAddValuesAndEmptyEntriesEndTheText) {
    CStringValues values;
    EXPECT_EQ(values.SetString("A=1;2;B=3"), 1);
    // The entry "2" has no "=", so it becomes a further value of A, the key before it.
    EXPECT_EQ(values.GetValues("A"), (Names{"1", "2"}));
    EXPECT_EQ(values.GetValue("B"), "3");
    EXPECT_EQ(values.Count(), 3u);

    CStringValues cut;
    // Reading stops at the empty entry between the two semicolons, so B=2 is not stored. The
    // result is still 1, so success does not mean that the whole text was read.
    EXPECT_EQ(cut.SetString("A=1;;B=2"), 1);
    EXPECT_EQ(cut.GetNames(), Names{"A"});
    EXPECT_EQ(cut.Count(), 1u);
}

// An entry without a key refuses the text: the lookups find nothing any more, while the key
// list and the entry list keep what was stored before it, in this text or an earlier one.
TEST(StringValues, EmptyKeyEmptiesOnlyTheLookups) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // In each row the last text is the refused one and those before it must succeed. The row with
    // "x" shows that a key does not carry over from one SetString call to the next: A=1 came
    // earlier, yet "x" counts as keyless. In the last row C=4 is not reached, and X, stored by an
    // earlier call, loses its lookup too.
    const struct {
        std::vector<const char*> texts;
        Names names;
        Entries entries;
    } cases[] = {
        {{"=5"}, {}, {}},
        {{"value_without_key;A=1"}, {}, {}},
        {{"A=1;=5"}, {"A"}, {{"A", "1"}}},
        {{"A=1", "x"}, {"A"}, {{"A", "1"}}},
        {{"X=1", "A=1;B=2;=3;C=4"}, {"X", "A", "B"}, {{"X", "1"}, {"A", "1"}, {"B", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.back());
        CStringValues values;
        // Stops before the last text; a row with a single text skips this loop.
        for (std::size_t i = 0; i + 1 < c.texts.size(); ++i)
            EXPECT_EQ(values.SetString(c.texts[i]), 1);
        EXPECT_EQ(values.SetString(c.texts.back()), 0);
        EXPECT_EQ(values.GetNames(), c.names);
        EXPECT_EQ(values.Count(), c.entries.size());
        Entries walked;
        values.SetFirst();
        // Starts non-null, so the null check after the walk proves that GetNext clears the key at
        // the end.
        const char* key = "x";
        while (const char* value = values.GetNext(&key))
            walked.emplace_back(key, value);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(walked, c.entries);
        for (const std::string& name : c.names) {
            EXPECT_EQ(values.GetValue(name.c_str()), "") << name;
            EXPECT_TRUE(values.GetValues(name.c_str()).empty()) << name;
        }
        // The joined text is empty although entries may remain, so it cannot stand in for a walk
        // with GetNext.
        EXPECT_EQ(values.GetString(), "");
    }
}

TEST(StringValues, CallsAddUpAndClearEmpties) {
    CStringValues values;
    values.SetString("A=1");
    values.SetString("a=2;B=3");
    values.SetValue("  c ", " 4 ");
    EXPECT_EQ(values.GetValues("A"), (Names{"1", "2"}));
    EXPECT_EQ(values.GetValue("C"), "4");
    // Counts values rather than keys: A=1, A=2, B=3 and C=4 make four entries under three keys.
    EXPECT_EQ(values.Count(), 4u);
    values.Clear();
    EXPECT_EQ(values.Count(), 0u);
    EXPECT_TRUE(values.GetNames().empty());
    EXPECT_EQ(values.GetValue("A"), "");
}

TEST(StringValues, GetNextWalksEntriesInInsertionOrder) {
    CStringValues values;
    values.SetString("b=2;a=1;3");
    values.SetFirst();
    std::vector<std::pair<std::string, std::string>> seen;
    const char* key = nullptr;
    while (const char* value = values.GetNext(&key))
        seen.emplace_back(key, value);
    // Entries come in the order they were added, not sorted by key, and the keyless 3 is an entry
    // of its own with the key A.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"B", "2"}, {"A", "1"}, {"A", "3"}}));
    EXPECT_EQ(values.GetNext(&key), nullptr);
    EXPECT_EQ(key, nullptr);
    // A read position left from before a change stays inside the list.
    values.Clear();
    // SetFirst is not called again: the walk above ended after three entries and the new list has
    // one, so a position kept unchanged would point past its end.
    values.SetString("z=1");
    EXPECT_STREQ(values.GetNext(&key), "1");
}

TEST(StringValues, GetStringInKeyOrderReadsBack) {
    CStringValues values;
    values.SetString("b=2;a=1");
    EXPECT_EQ(values.GetString(), "A=1;B=2");
    EXPECT_EQ(values.GetString("b"), "B=2");
    EXPECT_EQ(values.GetString("none"), "");

    values.SetString("A=5");
    // The key is written once and its further values follow as keyless entries, the form SetString
    // reads back under the same key. The whole text here is "A=1;5;B=2", so values keep their
    // order within a key while the order between keys is lost.
    EXPECT_EQ(values.GetString("a"), "A=1;5");
    CStringValues copy;
    EXPECT_EQ(copy.SetString(values.GetString().c_str()), 1);
    EXPECT_EQ(copy.GetValues("A"), (Names{"1", "5"}));
    EXPECT_EQ(copy.GetValue("B"), "2");
}
