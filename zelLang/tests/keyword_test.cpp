/*
 * Checks the keyword table against real files in an install root made for the test. The fixture
 * points the registry value at that root; each test then writes its keyword files, builds a
 * CKeyWord and compares what Lookup returns. The order matters: the constructor reads the
 * registry, the screen list and the preloaded numbers once, while other files can still be added
 * before their first successful load. Later tests cover several threads loading at once and files
 * of random bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../src/keyword.h"
#include "pal/registry.h"
#include "qbtest.h"

namespace {

using zellang::CKeyWord;
using namespace std::string_literals;

const std::string kSep = "\xA2\xB4";

// Builds one line of a keyword file from its fields. An empty last field leaves a separator at the
// end: {"5", "a", ""} becomes 5, separator, a, separator, CR LF.
std::string Line(std::initializer_list<std::string> fields) {
    std::string line;
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) line += kSep;
        line += f;
        first = false;
    }
    return line + "\r\n";
}

class KeyWordTest : public testing::Test {
protected:
    // Runs before the test body, so the registry value is in place before a CKeyWord is built.
    // lang_ ends with a slash because Write and Remove append the bare file name.
    void SetUp() override {
        root_ =
            qbtest::MakeInstallRoot(testing::UnitTest::GetInstance()->current_test_info()->name()) + "/trade";
        lang_ = root_ + "/lang/";
        ASSERT_TRUE(
            pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", root_));
    }
    void Write(const std::string& name, const std::string& bytes) { qbtest::WriteFile(lang_ + name, bytes); }
    void Remove(const std::string& name) { std::filesystem::remove(lang_ + name); }

    std::string root_;
    std::string lang_;
};

// The second column is the default; the first is chosen just when the first entry for 0 is "KO".
// In ko_later "EN" comes first, so the later "KO" has no effect.
TEST_F(KeyWordTest, LanguageColumnFollowsEntryZeroOfTheScreenList) {
    struct Case {
        const char* screenlist;  // null: no file
        const char* expected;
    };
    const std::string ko = Line({"0", "KO"});
    const std::string en = Line({"0", "EN"});
    const std::string ko_later = Line({"0", "EN"}) + Line({"0", "KO"});
    const Case cases[] = {
        {ko.c_str(), "first"}, {en.c_str(), "second"}, {ko_later.c_str(), "second"},
        {"", "second"},        {nullptr, "second"},
    };
    Write("tr1234.scn", Line({"12", "first", "second"}));
    for (const Case& c : cases) {
        if (c.screenlist != nullptr) {
            Write("screenlist.scn", c.screenlist);
        } else {
            Remove("screenlist.scn");
        }
        // The column is decided in the constructor, so every case needs a new table.
        CKeyWord table;
        EXPECT_STREQ(table.Lookup(1234, 12), c.expected) << (c.screenlist ? c.screenlist : "(none)");
    }
}

// Covers the miss text, its shared buffer and the rule that a number is loaded once.
TEST_F(KeyWordTest, MissTextAndReadOncePerNumber) {
    Write("tr1234.scn", Line({"12", "first", "second"}));
    CKeyWord table;
    EXPECT_STREQ(table.Lookup(1234, 12), "second");
    EXPECT_STREQ(table.Lookup(1234, 7), "!01234,7");
    // -1 becomes file number 65535, while the index is printed with its sign.
    EXPECT_STREQ(table.Lookup(-1, -1), "!65535,-1");
    // 70000 - 65536 = 4464, printed with five digits.
    EXPECT_STREQ(table.Lookup(70000, -32768), "!04464,-32768");

    // Every miss answers from the one shared string, which the next miss rewrites.
    const char* miss = table.Lookup(1234, 7);
    // Compares the pointers, not the texts.
    EXPECT_EQ(table.Lookup(42, 3), miss);
    EXPECT_STREQ(miss, "!00042,3");

    // The file of a number that was read is never read again.
    Write("tr1234.scn", Line({"12", "first", "second"}) + Line({"7", "a", "b"}));
    EXPECT_STREQ(table.Lookup(1234, 7), "!01234,7");

    // Found texts keep their address.
    const char* found = table.Lookup(1234, 12);
    table.Lookup(1234, 99);
    EXPECT_EQ(table.Lookup(1234, 12), found);
}

// One table is used throughout: neither a missing file nor one without usable lines marks the
// number as read, so the third lookup still loads it.
TEST_F(KeyWordTest, MissingOrEmptyFileIsTriedAgain) {
    CKeyWord table;
    EXPECT_STREQ(table.Lookup(1234, 12), "!01234,12");
    Write("tr1234.scn", "# only a comment\r\n   \r\n");
    EXPECT_STREQ(table.Lookup(1234, 12), "!01234,12");
    Write("TR1234.SCN", Line({"12", "first", "second"}));  // name in another case
    // With the lower-case file gone, only TR1234.SCN can answer, which shows that the name is
    // matched without regard to case.
    Remove("tr1234.scn");
    EXPECT_STREQ(table.Lookup(1234, 12), "second");
}

TEST_F(KeyWordTest, LineRulesAndDamagedInput) {
    struct Case {
        std::string content;
        short index;
        const char* expected;  // null: miss
    };
    // Two MiB, far more than the 64 KiB read buffer, so the content has to be joined from several
    // reads.
    const std::string big(2 * 1024 * 1024, 'x');
    // In the overflow case the index is clamped to INT_MAX, whose low 16 bits are 65535, the same
    // value that index -1 becomes in Lookup.
    const Case cases[] = {
        {Line({"5", "a", "b"}), 5, "b"},
        {"5" + kSep + "a\n", 5, nullptr},                                         // two fields only
        {Line({"5", "a", ""}), 5, nullptr},                                       // empty third field
        {Line({"", "a", "b"}), 0, nullptr},                                       // empty index
        {"  \t# 5" + kSep + "a" + kSep + "b\n", 5, nullptr},                      // comment after blanks
        {" \t5" + kSep + " a " + kSep + " b \t\v\r\n", 5, " b"},                  // line trimmed, fields not
        {"5" + kSep + "a" + kSep + "b" + kSep + "c\n", 5, "b"},                   // extra fields ignored
        {Line({"5", "a", "b"}) + Line({"5", "c", "d"}), 5, "b"},                  // first line counts
        {"5" + kSep + "a" + kSep + "b\xA2", 5, "b\xA2"},                          // lone lead byte at the end
        {"5" + kSep + "a" + kSep + "\xC6\xA2\xB4\xC2\n", 5, "\xC6\xA2\xB4\xC2"},  // A2 B4 across characters
        {Line({"65541", "a", "b"}), 5, "b"},                                      // index taken as 16 bits
        {Line({"99999999999999999999", "a", "b"}), -1, "b"},  // overflow clamps, then 16 bits
        {Line({"-1", "a", "b"}), -1, "b"},
        {std::string("\0\x01\xFF\xA2\n", 5) + Line({"5", "a", "b"}), 5, "b"},  // binary bytes
        {big + "\n" + big + kSep + "\n" + Line({"5", "a", "b"}), 5, "b"},      // huge lines
        {"5" + kSep + "a" + kSep + "b\r" + "6" + kSep + "c" + kSep + "d", 6,
         "d"},  // CR alone, no final break
    };
    int case_no = 0;
    for (const Case& c : cases) {
        // Each case has its own file number from 1000 up, so files of earlier cases play no part.
        int number = 1000 + case_no++;
        char name[32];
        std::snprintf(name, sizeof name, "tr%04d.scn", number);
        Write(name, c.content);
        CKeyWord table;
        const char* got = table.Lookup(number, c.index);
        if (c.expected != nullptr) {
            EXPECT_STREQ(got, c.expected) << "case " << case_no - 1;
        } else {
            // For a miss only the leading '!' is checked; no expected text in the cases starts
            // with it.
            EXPECT_EQ(got[0], '!') << "case " << case_no - 1 << ": " << got;
        }
    }
}

TEST_F(KeyWordTest, RedirectionBySearchIni) {
    // 1234 is sent to another file. "0" and "abc" both read as 0, which keeps 1000 and 1001 on
    // their own files.
    Write("trsearch.ini", "[SCREEN]\n1234=5678\n1000=0\n1001=abc\n");
    Write("tr1234.scn", Line({"1", "own", "own"}));
    Write("tr5678.scn", Line({"1", "other", "other"}));
    Write("tr1000.scn", Line({"1", "own", "own1000"}));
    Write("tr1001.scn", Line({"1", "own", "own1001"}));
    CKeyWord table;
    EXPECT_STREQ(table.Lookup(1234, 1), "other");
    // The miss text names the number that was asked for, not the 5678 it was redirected to.
    EXPECT_STREQ(table.Lookup(1234, 2), "!01234,2");
    // 5678 has no entry of its own and loads the same file again under its own number.
    EXPECT_STREQ(table.Lookup(5678, 1), "other");
    EXPECT_STREQ(table.Lookup(1000, 1), "own1000");
    EXPECT_STREQ(table.Lookup(1001, 1), "own1001");
}

// Here the file name comes from the screen list: the first of two entries for 10001 wins, 10004 is
// dropped for its empty name and 10002 is not listed at all.
TEST_F(KeyWordTest, NumbersFromTenThousandUseTheScreenList) {
    Write("screenlist.scn", Line({"10001", "MyScreen"}) + Line({"10001", "Other"}) +
                                Line({"75539", "Wrapped"}) + Line({"10004", ""}) +
                                Line({"32550", "kw32550"}) + Line({"32700", "kw32700"}));
    Write("myscreen.SCN", Line({"3", "a", "my"}));
    Write("Other.scn", Line({"3", "a", "other"}));
    Write("Wrapped.scn", Line({"3", "a", "wrapped"}));  // 75539 is number 10003
    Write("kw32550.scn", Line({"1", "a", "preloaded"}));
    Write("kw32700.scn", Line({"1", "a", "lazy"}));
    CKeyWord table;
    // 32500 to 32699 are read while the table is built; later numbers on demand.
    Remove("kw32550.scn");
    Remove("kw32700.scn");
    EXPECT_STREQ(table.Lookup(32550, 1), "preloaded");
    // 32700 lies just past the preloaded range, so its file was not read before it was removed.
    EXPECT_STREQ(table.Lookup(32700, 1), "!32700,1");
    EXPECT_STREQ(table.Lookup(10001, 3), "my");
    EXPECT_STREQ(table.Lookup(10003, 3), "wrapped");
    EXPECT_STREQ(table.Lookup(10002, 3), "!10002,3");
    EXPECT_STREQ(table.Lookup(10004, 3), "!10004,3");
}

// The keyword file exists in the test's folder, but without the registry value the table has no
// path to it.
TEST_F(KeyWordTest, WithoutRegistryValueEverythingMisses) {
    ASSERT_TRUE(pal::Registry::DeleteValue(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path"));
    Write("tr1234.scn", Line({"12", "first", "second"}));
    CKeyWord table;
    EXPECT_EQ(table.InstallFolder(), "");
    EXPECT_STREQ(table.Lookup(1234, 12), "!01234,12");
}

// Lookups that load files from several threads at once all find their texts.
TEST_F(KeyWordTest, LookupsFromSeveralThreads) {
    // Eight files of 50 items. The text n * 1000 + i is unique to its file and item: item 7 of
    // file 3 is "3007".
    for (int n = 1; n <= 8; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "tr%04d.scn", n);
        std::string content;
        for (int i = 0; i < 50; ++i)
            content += Line({std::to_string(i), "k", std::to_string(n * 1000 + i)});
        Write(name, content);
    }
    CKeyWord table;
    std::vector<std::thread> threads;
    // One counter per thread, so the threads need no lock for counting; they are read after the
    // joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 400; ++round) {
                // Shifts the threads against each other: in round 0 thread 0 asks for file 1 and
                // thread 7 for file 8, so different files are loaded at the same time.
                int n = (t + round) % 8 + 1;
                int i = round % 50;
                if (table.Lookup(n, static_cast<short>(i)) != std::to_string(n * 1000 + i)) ++failures[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// Keyword files of random bytes (separators, line breaks, digits, comment marks, lead bytes
// and NULs mixed): every lookup answers either a miss text or a text that the file holds.
TEST_F(KeyWordTest, RandomBytesNeverLeaveTheFile) {
    // The s suffix keeps the NUL at the end, which a plain C string would lose.
    const std::string alphabet = "0123456789#- \t\v\r\na\xA2\xB4\xC6\xFE\0"s;
    // The fixed seed gives the same files on each run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::string screenlist;
    std::vector<std::string> contents;
    for (int f = 0; f < 40; ++f) {
        std::string content;
        const std::size_t length = rng() % 3000;
        for (std::size_t k = 0; k < length; ++k) {
            // Separators and line breaks often enough that many lines have three fields.
            switch (rng() % 8) {
                case 0:
                    content += kSep;
                    break;
                case 1:
                    content += '\n';
                    break;
                default:
                    content += alphabet[rng() % alphabet.size()];
            }
        }
        contents.push_back(content);
        char name[32];
        std::snprintf(name, sizeof name, "tr%04d.scn", 2000 + f);
        Write(name, content);
        // The same bytes under a second name, so that the screen list path to a file is tested as
        // well as the numbered one.
        Write("fz" + std::to_string(f) + ".scn", content);
        screenlist += Line({std::to_string(20000 + f), "fz" + std::to_string(f)});
    }
    Write("screenlist.scn", screenlist);
    CKeyWord table;
    int found = 0;
    for (int f = 0; f < 40; ++f) {
        for (int number : {2000 + f, 20000 + f}) {
            for (int i = -1; i < 30; ++i) {
                // Copied at once, since the next miss rewrites the shared buffer. A text with a
                // NUL inside is cut there, and the shorter part still occurs in the file.
                const std::string got = table.Lookup(number, static_cast<short>(i));
                char miss[32];
                std::snprintf(miss, sizeof miss, "!%05d,%d", number, i);
                // '!' is not in the alphabet, so a text from a file cannot be mistaken for a miss.
                if (got == miss) continue;
                ++found;
                EXPECT_NE(contents[static_cast<std::size_t>(f)].find(got), std::string::npos)
                    << "number " << number << " index " << i;
            }
        }
    }
    EXPECT_GT(found, 0);  // the inputs do reach the item tables
}

}  // namespace
