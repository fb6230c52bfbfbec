/*
 * Checks reading and writing of INI files through Profile, byte for byte. The read tests load a
 * file holding awkward forms and compare the caller's buffer, the returned count and, for some
 * failures, the last error. The write tests put known bytes in a file, write a key, a section or a
 * batch, and compare the file afterwards, or its inode when nothing should have changed. Names and
 * values cross the interface as CP949 bytes whatever the file's encoding, which the later tests
 * cover together with damaged files and two processes writing at once.
 */
#include "pal/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "folder_writes.h"
#include "pal/error.h"
#include "pal/file_util.h"
#include "pal/paths.h"
#include "qbtest.h"

namespace {

using pal::DWORD;
using pal::Profile;

// A write into a file that held `before`, and the whole file afterwards.
struct WriteCase {
    const char* what;
    // Held as std::string, not const char*, so that UTF-16 contents with NUL bytes keep their full
    // length.
    std::string before;
    const char* section;
    const char* key;
    // Null deletes the key, or the whole section when key is null too, while an empty string
    // writes the key with nothing after its '='.
    const char* value;
    std::string after;
};

// N comes from the array itself, so a case can be added without a count to update. Each case has
// its own numbered file, so a failed one leaves the next with its proper starting contents.
template <std::size_t N>
void RunWriteCases(const char* folder, const WriteCase (&cases)[N]) {
    const std::string dir = qbtest::MakeTempSubdir(folder);
    int i = 0;
    for (const auto& c : cases) {
        const std::string file = dir + "/case" + std::to_string(i++) + ".ini";
        qbtest::WriteFile(file, c.before);
        EXPECT_TRUE(Profile::WriteString(c.section, c.key, c.value, file.c_str())) << c.what;
        EXPECT_EQ(qbtest::ReadFile(file), c.after) << c.what;
    }
}

// The tests below depend on the exact contents: General comes twice in different case, with Name
// twice in the first of them, and "[Broken" lacks its bracket, so C=3 still belongs to Other.
// Adding, renaming or removing a named section changes the expected name list, which now takes 8 +
// 7 + 8 + 6 + 5 = 34 bytes with a NUL after each name.
const char kIni[] =
    "; leading comment\r\n"
    "top=outside any section\r\n"
    "[General]\r\n"
    "Name = Value with spaces  \r\n"
    "Quoted=\"  in quotes  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "OnlyQuote=\"\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    ";comment=not a key\r\n"
    "name=second spelling, ignored\r\n"
    "\t Indented = yes\r\n"
    "\r\n"
    "[ Spaced ]  ; trailing text\r\n"
    "k=v\r\n"
    "[general]\r\n"
    "Name=from a repeated section\r\n"
    "[Other]\r\n"
    "A=1\r\n"
    "B = 2\r\n"
    "[Broken\r\n"
    "C=3\r\n"
    "[Nums]\r\n"
    "pos=42\r\n"
    "neg=-7\r\n"
    "plus=+5\r\n"
    "junk=abc\r\n"
    "mixed=12abc\r\n"
    "big=4294967297\r\n"
    "quoted=\"17\"\r\n"
    "blank=\r\n";

class ProfileTest : public testing::Test {
protected:
    // Written anew for each test, so the test that changes B in Other does not disturb the ones
    // that read it.
    void SetUp() override {
        dir_ = qbtest::MakeTempSubdir("ini");
        file_ = dir_ + "/Settings.ini";
        qbtest::WriteFile(file_, kIni);
    }
    std::string dir_;
    std::string file_;
};

// Calls GetString on a buffer filled with '#' and returns the bytes the call owns
// (the first `size` ones) with the count.
std::pair<std::string, DWORD> Call(const char* section, const char* key, const char* def, DWORD size,
                                   const std::string& file) {
    std::vector<char> buf(size + 8, '#');
    DWORD n = Profile::GetString(section, key, def, buf.data(), size, file.c_str());
    // Built with a length, so the NULs inside a name list and the untouched '#' bytes after them
    // take part in the comparison.
    return {std::string(buf.data(), size), n};
}

// Fills an expected text up to the buffer's size with the '#' that Call puts there: "dflt" and its
// NUL at size 8 become eight bytes ending in "###". The literals passed need the s suffix to keep
// their NUL.
std::string Pad(std::string s, std::size_t size) {
    s.resize(size, '#');
    return s;
}

TEST_F(ProfileTest, GetStringFollowsTheWindowsRules) {
    using namespace std::string_literals;
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        DWORD size;
        std::string expect;  // the whole buffer; '#' marks untouched bytes
        // Bytes copied without the final NUL. In a list each name's own NUL counts, so A, B and C
        // give 6, not 3.
        DWORD ret;
    };
    // A value of single-byte characters that does not fit is cut to size - 1 bytes, a list to size
    // - 2, since a list ends in two NULs. The five section names take 34 bytes and one more NUL:
    // size 35 holds them whole and returns 34, while size 34 cuts "Nums" to "Num" and returns 32.
    // At sizes 2 and 1 no name fits and the count is 0.
    const Case cases[] = {
        // Lookup: case, blanks around names, the first match, the quotes.
        {"General", "Name", "d", 20, Pad("Value with spaces\0"s, 20), 17},
        {"GENERAL", "nAmE", "d", 20, Pad("Value with spaces\0"s, 20), 17},
        {"  general ", " name\t", "d", 20, Pad("Value with spaces\0"s, 20), 17},
        {"General", "Quoted", "d", 20, Pad("  in quotes  \0"s, 20), 13},
        {"General", "Single", "d", 4, "x\0##"s, 1},
        {"General", "Mismatch", "d", 8, Pad("\"abc'\0"s, 8), 5},
        {"General", "OnlyQuote", "d", 4, "\"\0##"s, 1},
        {"General", "Empty", "d", 4, "\0###"s, 0},     // present and empty: not the default
        {"General", "NoEquals", "d", 4, "d\0##"s, 1},  // a line without '=' has no value
        {"General", ";comment", "d", 4, "d\0##"s, 1},  // comments are not keys
        {"General", "Indented", "d", 4, "yes\0"s, 3},
        {"Spaced", "k", "d", 4, "v\0##"s, 1},
        {"Other", "B", "d", 4, "2\0##"s, 1},
        {"Other", "C", "d", 4, "3\0##"s, 1},  // "[Broken" opens no section
        {"", "top", "d", 4, "d\0##"s, 1},     // lines before any section are unreachable
        // Defaults: trailing spaces and quotes go, null is "".
        {"General", "Missing", "dflt   ", 8, Pad("dflt\0"s, 8), 4},
        {"General", "Missing", "  'q' ", 8, Pad("  'q'\0"s, 8), 5},
        {"General", "Missing", "'q'", 8, Pad("q\0"s, 8), 1},
        {"General", "Missing", nullptr, 4, "\0###"s, 0},
        {"Nowhere", "Name", "d", 4, "d\0##"s, 1},
        {"General", "", "d", 4, "d\0##"s, 1},
        // Truncation of a value: size - 1 characters and the terminator.
        {"General", "Name", "d", 18, "Value with spaces\0"s, 17},
        {"General", "Name", "d", 17, "Value with space\0"s, 16},
        {"General", "Name", "d", 6, "Value\0"s, 5},
        {"General", "Name", "d", 1, "\0"s, 0},
        {"General", "Quoted", "d", 5, "  in\0"s, 4},
        {"General", "Missing", "default", 4, "def\0"s, 3},
        {"General", "Name", "d", 0, ""s, 0},
        // Section names (section null): every named section, repeats included.
        {nullptr, "ignored", "d", 64, Pad("General\0Spaced\0general\0Other\0Nums\0\0"s, 64), 34},
        {nullptr, nullptr, "d", 35, "General\0Spaced\0general\0Other\0Nums\0\0"s, 34},
        {nullptr, nullptr, "d", 34, "General\0Spaced\0general\0Other\0Num\0\0"s, 32},
        {nullptr, nullptr, "d", 10, "General\0\0\0"s, 8},
        {nullptr, nullptr, "d", 12, "General\0Sp\0\0"s, 10},
        {nullptr, nullptr, "d", 2, "\0\0"s, 0},
        {nullptr, nullptr, "d", 1, "\0"s, 0},
        // Key names (key null): keys with '=', first section only; the default when none.
        {"other", nullptr, "d", 16, Pad("A\0B\0C\0\0"s, 16), 6},
        {"other", nullptr, "d", 7, "A\0B\0C\0\0"s, 6},
        {"other", nullptr, "d", 6, "A\0B\0\0\0"s, 4},
        {"other", nullptr, "d", 4, "A\0\0\0"s, 2},
        {"General", nullptr, "d", 80,
         Pad("Name\0Quoted\0Single\0Mismatch\0OnlyQuote\0Empty\0name\0Indented\0\0"s, 80), 58},
        {"Nowhere", nullptr, "dflt", 8, Pad("dflt\0"s, 8), 4},
        {"", nullptr, "dflt", 8, Pad("\0"s, 8), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.section ? c.section : "(null)") << " / "
                                        << (c.key ? c.key : "(null)") << " / size " << c.size);
        auto [buf, n] = Call(c.section, c.key, c.def, c.size, file_);
        EXPECT_EQ(buf, c.expect);
        EXPECT_EQ(n, c.ret);
    }
}

// The lines come trimmed and rejoined: "B = 2" as "B=2", "[Broken" as a line of its own. Each
// carries its NUL, so 4 + 4 + 8 + 4 gives 20, and n + 1 bytes take in the NUL that ends the list.
TEST_F(ProfileTest, GetSectionListsLinesOfTheFirstSection) {
    using namespace std::string_literals;
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    DWORD n = Profile::GetSection("OTHER", buf, sizeof buf, file_.c_str());
    EXPECT_EQ(std::string(buf, n + 1), "A=1\0B=2\0[Broken\0C=3\0\0"s);
    EXPECT_EQ(n, 20u);
    n = Profile::GetSection("general", buf, sizeof buf, file_.c_str());
    EXPECT_EQ(std::string(buf, 24), "Name=Value with spaces\0Q"s);
    // Filled again so that the tenth byte, still '#', shows that a size of 9 was respected.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(Profile::GetSection("Other", buf, 9, file_.c_str()), 7u);
    EXPECT_EQ(std::string(buf, 10), "A=1\0B=2\0\0#"s);
    EXPECT_EQ(Profile::GetSection("Nowhere", buf, 8, file_.c_str()), 0u);
    EXPECT_EQ(std::string(buf, 2), "\0\0"s);
    // Cleared first, so the error read below must come from this call. A null section is refused
    // here, whereas GetString takes it as a request for the section names.
    pal::SetLastError(0);
    EXPECT_EQ(Profile::GetSection(nullptr, buf, 8, file_.c_str()), 0u);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_PARAMETER);
}

// A value that is present but no number reads as 0, and an empty or missing one as the default.
// The result is unsigned, so a negative number or default comes back modulo 2^32: -7 as
// 4294967289. The value of big is 2^32 + 1, which leaves 1.
TEST_F(ProfileTest, GetIntReadsAsTheWindowsIntegerParser) {
    struct Case {
        const char* key;
        int def;
        pal::UINT expect;
    };
    const Case cases[] = {
        {"pos", 9, 42u},
        {"neg", 9, static_cast<pal::UINT>(-7)},
        {"plus", 9, 5u},
        {"junk", 9, 0u},
        {"mixed", 9, 12u},
        {"big", 9, 1u},  // wraps at 2^32
        {"quoted", 9, 17u},
        {"blank", 9, 9u},
        {"missing", -3, static_cast<pal::UINT>(-3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Profile::GetInt("Nums", c.key, c.def, file_.c_str()), c.expect) << c.key;
    EXPECT_EQ(Profile::GetInt("Nums", "pos", 9, (dir_ + "/none.ini").c_str()), 9u);

    // Prefixes for other bases (lower case only), with a sign; digits stop at the first
    // character that is not one of the base.
    const std::pair<const char*, pal::UINT> values[] = {
        {"0x1F", 31u},       {"0xff", 255u}, {"-0x10", static_cast<pal::UINT>(-16)},
        {"+0o17", 15u},      {"0b101", 5u},  {"0b102", 2u},
        {"0o9", 0u},         {"0x", 0u},     {"0x1g", 1u},
        {"0X1F", 0u},        {"077", 77u},   {"0", 0u},
        {"\"  42\"", 42u},  // blanks inside the quotes are skipped
        {"- 5", 0u},         {"+-5", 0u},    {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"0x100000001", 1u},
    };
    std::string ints = dir_ + "/ints.ini";
    // Parsing ends at the first character that is no digit of the base: "0b102" stops at the 2 and
    // gives binary 10, which is 2, and "0x" has no digit and gives 0. A leading zero alone selects
    // no base, so "077" is 77. The default of 9 is not among the expected results, so falling back
    // to it would show.
    for (const auto& [text, expect] : values) {
        qbtest::WriteFile(ints, std::string("[N]\r\nv=") + text + "\r\n");
        EXPECT_EQ(Profile::GetInt("N", "v", 9, ints.c_str()), expect) << text;
    }
}

TEST_F(ProfileTest, StringFormsAndCaseInsensitiveFileNames) {
    std::string other_case = dir_ + "/SETTINGS.INI";
    EXPECT_EQ(Profile::Get("general", "name", "d", other_case), "Value with spaces");
    EXPECT_EQ(Profile::Get("General", "Quoted", "d", file_), "  in quotes  ");
    EXPECT_EQ(Profile::Get("General", "Missing", "'d' ", file_), "d");
    EXPECT_EQ(Profile::Get("General", "Missing", "d", dir_ + "/none.ini"), "d");
    EXPECT_EQ(Profile::Sections(other_case),
              (std::vector<std::string>{"General", "Spaced", "general", "Other", "Nums"}));
    EXPECT_EQ(Profile::Keys("OTHER", file_), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Profile::Keys("Nowhere", file_), std::vector<std::string>{});
    // Writes through another spelling change the existing file.
    ASSERT_TRUE(Profile::WriteString("Other", "B", "3", other_case.c_str()));
    EXPECT_EQ(Profile::Get("Other", "B", "", file_), "3");
    struct stat st {};
    // No second file may appear under the other spelling; the write has to go to Settings.ini.
    EXPECT_NE(::stat(other_case.c_str(), &st), 0);
}

TEST(ProfileWriteTest, WritesKeepTheRestOfTheFile) {
    const std::string crlf =
        "; head\r\n[A]\r\nx=1\r\n; note on x\r\ny = 2\r\n\r\n; about B\r\n[B]\r\nz=3\r\n";
    // A new key goes straight after the section's last key, before the blank line and comment that
    // lead to the next section: w=9 lands between "y = 2" and the blank line. Deleting a section
    // takes all lines up to the next header, so deleting A also removes "; about B", though
    // deleting key x leaves the note under it. A value loses its leading blanks and keeps its
    // trailing ones. A section added to existing contents is set off by a blank line, after a
    // missing line end has been supplied.
    const WriteCase cases[] = {
        {"replace keeps the name's spelling", crlf, "a", "Y", "20",
         "; head\r\n[A]\r\nx=1\r\n; note on x\r\ny=20\r\n\r\n; about B\r\n[B]\r\nz=3\r\n"},
        {"leading blanks of a value go", crlf, "A", "x", "  v ",
         "; head\r\n[A]\r\nx=v \r\n; note on x\r\ny = 2\r\n\r\n; about B\r\n[B]\r\nz=3\r\n"},
        {"new key after the section's last key", crlf, "A", "w", "9",
         "; head\r\n[A]\r\nx=1\r\n; note on x\r\ny = 2\r\nw=9\r\n\r\n; about B\r\n[B]\r\nz=3\r\n"},
        {"new key in the last section", crlf, "B", "n", "",
         "; head\r\n[A]\r\nx=1\r\n; note on x\r\ny = 2\r\n\r\n; about B\r\n[B]\r\nz=3\r\nn=\r\n"},
        {"new section at the end", crlf, " C ", "k", "v", crlf + "\r\n[C]\r\nk=v\r\n"},
        {"delete a key", crlf, "A", "X", nullptr,
         "; head\r\n[A]\r\n; note on x\r\ny = 2\r\n\r\n; about B\r\n[B]\r\nz=3\r\n"},
        {"delete a section", crlf, "a", nullptr, nullptr, "; head\r\n[B]\r\nz=3\r\n"},
        {"delete the last section", crlf, "B", nullptr, "ignored",
         "; head\r\n[A]\r\nx=1\r\n; note on x\r\ny = 2\r\n\r\n; about B\r\n"},
        {"LF file stays LF", "[A]\nx=1\n", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"LF file, new section", "[A]\nx=1\n", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
        {"no line end at the end", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"no line end, new section", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
        {"only the first of repeated sections", "[A]\nx=1\n[a]\nx=2\n", "A", "x", "3",
         "[A]\nx=3\n[a]\nx=2\n"},
        {"delete only the first repeated section", "[A]\nx=1\n[a]\nx=2\n", "A", nullptr, nullptr,
         "[a]\nx=2\n"},
        {"a key line without '=' gets a value", "[A]\nflag\n", "A", "FLAG", "on", "[A]\nflag=on\n"},
        {"empty file", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        {"CP949 bytes are bytes", "[\xC7\xD1]\r\n", "\xC7\xD1", "\xB1\xDB", "\xC7\xD1\xB1\xDB",
         "[\xC7\xD1]\r\n\xB1\xDB=\xC7\xD1\xB1\xDB\r\n"},
    };
    RunWriteCases("write", cases);
}

TEST(ProfileWriteTest, FileCreationAndNoOpWrites) {
    std::string dir = qbtest::MakeTempSubdir("create");
    std::string file = dir + "/new.ini";
    ASSERT_TRUE(Profile::WriteString("S", "k", "v", file.c_str()));
    EXPECT_EQ(qbtest::ReadFile(file), "[S]\r\nk=v\r\n");

    // Writes that change nothing leave the file alone (it is never replaced).
    struct stat before {};
    // A changed file is replaced by a new one with another inode, so an equal st_ino afterwards
    // shows that none of the three calls rewrote it.
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_TRUE(Profile::WriteString("s", "K", "v", file.c_str()));
    EXPECT_TRUE(Profile::WriteString("S", "gone", nullptr, file.c_str()));
    EXPECT_TRUE(Profile::WriteString("Gone", nullptr, nullptr, file.c_str()));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    // Deleting from a missing file does not create it.
    std::string absent = dir + "/absent.ini";
    EXPECT_TRUE(Profile::WriteString("S", nullptr, nullptr, absent.c_str()));
    EXPECT_NE(::stat(absent.c_str(), &after), 0);

    // The folder is not created.
    pal::SetLastError(0);
    EXPECT_FALSE(Profile::WriteString("S", "k", "v", (dir + "/no/such/x.ini").c_str()));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(Profile::WriteString(nullptr, "k", "v", file.c_str()));
    EXPECT_FALSE(Profile::WriteString("S", "k", "v", nullptr));
    // A folder in the way of the file.
    ASSERT_TRUE(pal::MakeDirs(dir + "/adir.ini"));
    EXPECT_FALSE(Profile::WriteString("S", "k", "v", (dir + "/adir.ini").c_str()));
    EXPECT_EQ(Profile::Get("S", "k", "d", dir + "/adir.ini"), "d");
}

TEST(ProfileWriteTest, SeveralKeysAtOnceReplaceTheFileOnceOrNotAtAll) {
    const std::string file = qbtest::MakeTempSubdir("keys") + "/keys.ini";
    qbtest::WriteFile(file, "[A]\r\nx=1\r\n[S]\r\nk=old\r\n");
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_TRUE(Profile::WriteKeys("s", {{"K", "old"}}, file));
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);  // unchanged: not replaced

    // The later of two writes of one key wins; new keys follow the section's last key.
    EXPECT_TRUE(Profile::WriteKeys("S", {{"k", "new"}, {"n", "1"}, {"n", "2"}, {"x", ""}}, file));
    EXPECT_EQ(qbtest::ReadFile(file), "[A]\r\nx=1\r\n[S]\r\nk=new\r\nn=2\r\nx=\r\n");
    EXPECT_FALSE(Profile::WriteKeys("S", {{"k", "v"}}, file + ".d/none.ini"));
}

// Many keys of many sections written together leave the file as the same writes one by one do
// (existing sections found without regard to case and first match, new keys after a section's
// last key, new sections at the end, the file's own line ends, a value that holds a line end and
// a section header), and the file is replaced once; not at all when nothing changes.
TEST(ProfileWriteTest, EntriesWriteAsOneByOneWritesDoAndReplaceTheFileOnce) {
    using namespace std::string_literals;
    const std::string dir = qbtest::MakeTempSubdir("entries");
    // The starting forms: no contents, CRLF, LF with a repeated and a nameless section, mixed line
    // ends without a final one, blanks around names with a 0x1A at the end, and a UTF-8 byte-order
    // mark.
    const std::string files[] = {
        ""s,
        "[A]\r\nx=1\r\n"s,
        "k0=before any section\n[sig-1]\nKeyCode=5\n; note\n\n[SIG-1]\nKeyCode=second\n[]\nKeyCode=no name\n"s,
        "[b]\rk=1\n[c]\r\nk=2"s,
        "  [Sig-2]  \r\n  KeyCode = 7 \r\n\x1A"s,
        "\xEF\xBB\xBF[sig-0]\r\nColor=RED\r\n"s,
    };
    std::vector<Profile::Entry> entries;
    entries.push_back({"SignalCountInfo", "SignalCount", "3"});
    for (int i = 0; i < 3; ++i) {
        const std::string section = "Sig-" + std::to_string(i);
        entries.push_back({section, "KeyCode", std::to_string(10 + i)});
        entries.push_back({section, "Color", "  BLUE"});
        // The second write of the same key must win: Sig-1 ends with KeyCode 21, not 11.
        entries.push_back({section, "KeyCode", std::to_string(20 + i)});
    }
    entries.push_back({"b", "k", "1"});
    // The value carries text that looks like another sig-0 section. The Sig-0 written in the loop
    // stands before it, so the CYAN entry that follows belongs to that first one.
    entries.push_back({"late", "v", "a\n[sig-0]\nColor=GREEN"});
    entries.push_back({"sig-0", "Color", "CYAN"});
    int i = 0;
    for (const std::string& content : files) {
        const std::string one = dir + "/one" + std::to_string(i) + ".ini";
        const std::string all = dir + "/all" + std::to_string(i) + ".ini";
        ++i;
        qbtest::WriteFile(one, content);
        qbtest::WriteFile(all, content);
        for (const auto& e : entries)
            ASSERT_TRUE(Profile::WriteString(e.section.c_str(), e.key.c_str(), e.value.c_str(), one.c_str()));
        // Made only after the reference file is finished and just before WriteEntries, so that the
        // count holds nothing from setting up.
        qbtest::FolderWrites writes(dir);
        ASSERT_TRUE(writes.Watching());
        ASSERT_TRUE(Profile::WriteEntries(entries, all));
        EXPECT_EQ(qbtest::ReadFile(all), qbtest::ReadFile(one)) << content;
        EXPECT_EQ(writes.Replacements(pal::detail::BaseName(all)), 1) << content;
        // Keys that already hold their values: nothing is replaced.
        ASSERT_TRUE(Profile::WriteEntries({{"SignalCountInfo", "SignalCount", "3"}, {"B", "k", "1"}}, all));
        // The same watcher expects 1 above and 0 here, so each call counts what came since the
        // previous one.
        EXPECT_EQ(writes.Replacements(pal::detail::BaseName(all)), 0) << content;
    }
    EXPECT_FALSE(Profile::WriteEntries(entries, dir + "/no/such/x.ini"));
}

TEST(ProfileWriteTest, DamagedFilesNeverCrash) {
    using namespace std::string_literals;
    std::string dir = qbtest::MakeTempSubdir("damaged");
    // Just over a million bytes, used as a bare line, a value and an unclosed header, far beyond
    // the 16-byte buffer below.
    std::string long_line(1 << 20, 'x');
    const std::string files[] = {
        "[A]\nk=a\0b\nnul\0key=1\n"s,
        "[A\n[B\nk=1"s,
        "["s,
        "]"s,
        "="s,
        "\r\r\r\n\n\x1A"s,
        "[A]\n" + long_line + "\nk=" + long_line,
        "[" + long_line,
        std::string(300, '\0'),
        "\xFF\xFE"s,
        "\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8\n\0x"s,  // a lone surrogate, an odd last byte
        "\xEF\xBB\xBF\xFF\xFE\x81"s,
        "\r\r\n\n\r[A\r]\rk\r=1"s,
    };
    int i = 0;
    for (const auto& content : files) {
        std::string file = dir + "/d" + std::to_string(i++) + ".ini";
        qbtest::WriteFile(file, content);
        char buf[16];
        Profile::GetString("A", "k", "d", buf, sizeof buf, file.c_str());
        Profile::GetString(nullptr, nullptr, "d", buf, sizeof buf, file.c_str());
        Profile::GetString("A", nullptr, "d", buf, sizeof buf, file.c_str());
        Profile::GetSection("A", buf, sizeof buf, file.c_str());
        // A damaged file must still take writes: first a section it lacks, then a key in A, which
        // some of the files already hold. Both must read back.
        EXPECT_TRUE(Profile::WriteString("Z", "k", "v", file.c_str()));
        EXPECT_EQ(Profile::Get("Z", "k", "", file), "v");
        EXPECT_TRUE(Profile::WriteString("A", "k", "new", file.c_str()));
        EXPECT_EQ(Profile::Get("A", "k", "", file), "new");
    }
}

// The forms of files that older installations and users hold, read through GetString.
TEST(ProfileFileFormTest, LineEndsCaseEncodingsCutsAndNuls) {
    using namespace std::string_literals;
    // A byte-order mark, then two bytes per character, low byte first. The value's three
    // characters come back as six CP949 bytes.
    const std::string utf16_body =  // "[한]\r\n키=값한글\r\n" in UTF-16LE
        "\xFF\xFE[\0\x5C\xD5]\0\r\0\n\0\xA4\xD0=\0\x12\xAC\x5C\xD5\x00\xAE\r\0\n\0"s;
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        const char* key;
        DWORD size;
        std::string expect;  // the whole buffer; '#' marks untouched bytes
        DWORD ret;
    };
    // Folding and cutting go by whole characters. 0x41 after 0x81 is the second half of one
    // character, not the letter A, so it must not match 0x61. With size 4 there is room for three
    // bytes, but the second character would be split, so only two are returned; in the list of
    // size 5 the split byte becomes NUL and the count is still 5 - 2 = 3. "Ab" is a literal of its
    // own because "\xD1Ab" would read as one long hex escape.
    const Case cases[] = {
        {"CR line ends", "[A]\rk=1\rj=2\r", "A", "j", 4, "2\0##"s, 1},
        {"mixed line ends", "[A]\r\nk=1\rj=2\n[B]\rx=3", "B", "x", 4, "3\0##"s, 1},
        {"mixed line ends, middle", "[A]\r\nk=1\rj=2\n[B]\rx=3", "A", "j", 4, "2\0##"s, 1},
        {"LF CR is two line ends", "[A]\n\rk=1\n\r", "A", "k", 4, "1\0##"s, 1},
        {"trail byte of a section is not folded", "[\x81\x41]\r\nk=1\r\n", "\x81\x61", "k", 4, "d\0##"s, 1},
        {"trail byte of a key is not folded", "[A]\r\n\x81\x41=1\r\n", "a", "\x81\x61", 4, "d\0##"s, 1},
        {"same double-byte key matches", "[A]\r\n\x81\x61=1\r\n\x81\x41=2\r\n", "a", "\x81\x41", 4, "2\0##"s,
         1},
        {"letters after a double-byte character fold",
         "[\xC7\xD1"
         "Ab]\r\nk=1\r\n",
         "\xC7\xD1"
         "aB",
         "K", 4, "1\0##"s, 1},
        {"UTF-16LE file", utf16_body, "\xC7\xD1", "\xC5\xB0", 8, "\xB0\xAA\xC7\xD1\xB1\xDB\0#"s, 6},
        {"UTF-16LE section list", utf16_body, nullptr, nullptr, 6, "\xC7\xD1\0\0##"s, 3},
        {"UTF-8 file", "\xEF\xBB\xBF[\xED\x95\x9C]\n\xED\x82\xA4=\xEA\xB0\x92\n", "\xC7\xD1", "\xC5\xB0", 4,
         "\xB0\xAA\0#"s, 2},
        {"UTF-8 file, letters fold", "\xEF\xBB\xBF[\xED\x95\x9Cx]\nK=1\n", "\xC7\xD1X", "k", 4, "1\0##"s, 1},
        {"cut before a double-byte character", "[A]\nk=\xC7\xD1\xB1\xDB\n", "A", "k", 4, "\xC7\xD1\0#"s, 2},
        {"cut keeps whole characters", "[A]\nk=\xC7\xD1\xB1\xDB\n", "A", "k", 3, "\xC7\xD1\0"s, 2},
        {"cut after a single byte", "[A]\nk=a\xC7\xD1\n", "A", "k", 3, "a\0#"s, 1},
        {"cut list", "[\xC7\xD1\xC7\xD1]\n", nullptr, nullptr, 5, "\xC7\xD1\0\0\0"s, 3},
        {"NUL ends a value", "[A]\nk=a\0b\n"s, "A", "k", 6, "a\0####"s, 1},
        {"NUL ends a quoted value", "[A]\nk=\"a\0b\"\n"s, "A", "k", 6, "\"a\0###"s, 2},
        {"NUL ends a key", "[A]\nk\0x=1\n"s, "A", "k", 4, "1\0##"s, 1},
    };
    std::string dir = qbtest::MakeTempSubdir("forms");
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = dir + "/f" + std::to_string(i++) + ".ini";
        qbtest::WriteFile(file, c.file);
        std::vector<char> buf(c.size + 8, '#');
        DWORD n = Profile::GetString(c.section, c.key, "d", buf.data(), c.size, file.c_str());
        EXPECT_EQ(std::string(buf.data(), c.expect.size()), c.expect);
        EXPECT_EQ(n, c.ret);
    }
}

TEST(ProfileFileFormTest, SectionsOfOtherFormsAndLinesWithoutKey) {
    using namespace std::string_literals;
    std::string dir = qbtest::MakeTempSubdir("sections");
    std::string file = dir + "/s.ini";
    char buf[64];
    // A line "=value" is a line of the section as it stands; CR line ends.
    qbtest::WriteFile(file, "[A]\r=v\r k = w \rflag\r;c\r[B]\rz=1\r");
    // Blanks around key and value go, a line without '=' stays, and the comment line is left out:
    // 3 + 4 + 5 = 12 bytes are counted, up to the header of B.
    DWORD n = Profile::GetSection("a", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n + 1), "=v\0k=w\0flag\0\0"s);
    // A UTF-16LE section comes in CP949: "[한]\r\n키=값\r\n".
    qbtest::WriteFile(file, "\xFF\xFE[\0\x5C\xD5]\0\r\0\n\0\xA4\xD0=\0\x12\xAC\r\0\n\0"s);
    n = Profile::GetSection("\xC7\xD1", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n + 1), "\xC5\xB0=\xB0\xAA\0\0"s);
    EXPECT_EQ(Profile::Keys("\xC7\xD1", file), std::vector<std::string>{"\xC5\xB0"});
    EXPECT_EQ(Profile::Get("\xC7\xD1", "\xC5\xB0", "", file), "\xB0\xAA");
}

TEST(ProfileFileFormTest, WritesKeepTheFilesFormAndLineEnds) {
    using namespace std::string_literals;
    // Lines that are not changed keep their bytes, so a character without a CP949 form survives a
    // write elsewhere in the file. The text "\0001" in an expected value is a NUL followed by the
    // digit 1, because an octal escape takes at most three digits; "\01" would be a single byte.
    const WriteCase cases[] = {
        {"CR file stays CR", "[A]\rk=1\r", "A", "j", "2", "[A]\rk=1\rj=2\r"},
        {"CR file, new section", "[A]\rk=1", "B", "j", "2", "[A]\rk=1\r\r[B]\rj=2\r"},
        {"mixed: the changed line keeps its end", "[A]\rk=1\nj=2\r\n", "a", "K", "3", "[A]\rk=3\nj=2\r\n"},
        {"a trail byte is not folded", "[A]\r\n\x81\x41=1\r\n", "A", "\x81\x61", "2",
         "[A]\r\n\x81\x41=1\r\n\x81\x61=2\r\n"},
        // "[한]\r\n키=값\r\n" in UTF-16LE; the new key "한=한글" is written in UTF-16LE too.
        {"UTF-16LE file", "\xFF\xFE[\0\x5C\xD5]\0\r\0\n\0\xA4\xD0=\0\x12\xAC\r\0\n\0"s, "\xC7\xD1",
         "\xC7\xD1", "\xC7\xD1\xB1\xDB",
         "\xFF\xFE[\0\x5C\xD5]\0\r\0\n\0\xA4\xD0=\0\x12\xAC\r\0\n\0\x5C\xD5=\0\x5C\xD5\x00\xAE\r\0\n\0"s},
        {"UTF-16LE file, replace", "\xFF\xFE[\0A\0]\0\n\0k\0=\0\x12\xAC\n\0"s, "a", "K", "x",
         "\xFF\xFE[\0A\0]\0\n\0k\0=\0x\0\n\0"s},
        {"UTF-16LE characters without a CP949 form survive",
         "\xFF\xFE[\0A\0]\0\n\0e\0=\0\x3D\xD8\x00\xDE\n\0"s, "A", "k", "1",
         "\xFF\xFE[\0A\0]\0\n\0e\0=\0\x3D\xD8\x00\xDE\n\0k\0=\0001\0\n\0"s},
        {"UTF-8 file", "\xEF\xBB\xBF[A]\nk=1\n", "A", "\xC5\xB0", "\xB0\xAA",
         "\xEF\xBB\xBF[A]\nk=1\n\xED\x82\xA4=\xEA\xB0\x92\n"},
    };
    RunWriteCases("forms-write", cases);
}

TEST(ProfileFileFormTest, ReadsOfMissingFilesSetTheLastError) {
    std::string dir = qbtest::MakeTempSubdir("missing");
    qbtest::WriteFile(dir + "/plain", "x");
    char buf[8];
    const std::pair<std::string, DWORD> cases[] = {
        {dir + "/none.ini", pal::ERROR_FILE_NOT_FOUND},
        {dir + "/no/none.ini", pal::ERROR_PATH_NOT_FOUND},
        {dir + "/plain/none.ini", pal::ERROR_PATH_NOT_FOUND},  // a file where the folder should be
    };
    for (const auto& [path, error] : cases) {
        // Reset before each call so that an error left by the previous one cannot pass for its
        // own.
        pal::SetLastError(0);
        EXPECT_EQ(Profile::GetString("A", "k", "dd", buf, sizeof buf, path.c_str()), 2u) << path;
        EXPECT_EQ(pal::GetLastError(), error) << path;
        pal::SetLastError(0);
        EXPECT_EQ(Profile::GetInt("A", "k", 7, path.c_str()), 7u) << path;
        EXPECT_EQ(pal::GetLastError(), error) << path;
        pal::SetLastError(0);
        EXPECT_EQ(Profile::GetSection("A", buf, sizeof buf, path.c_str()), 0u) << path;
        EXPECT_EQ(pal::GetLastError(), error) << path;
    }
}

// Writers in two processes each add their own keys to one file; none is lost.
TEST(ProfileWriteTest, ConcurrentWritersLoseNothing) {
    constexpr int kPerWriter = 100;
    std::string file = qbtest::MakeTempSubdir("race") + "/shared.ini";
    // The name prefix keeps the two writers' keys apart, so they compete for the file and not for
    // a key. A write replaces the whole file; without exclusion between processes, one writer
    // could put back a copy that lacks the other's newest key.
    auto write_all = [&file](const char* who) {
        for (int i = 0; i < kPerWriter; ++i) {
            std::string key = std::string(who) + std::to_string(i);
            if (!Profile::WriteString("Race", key.c_str(), std::to_string(i).c_str(), file.c_str()))
                return false;
        }
        return true;
    };
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child at once, without running the rest of the tests or the parent's exit
    // handlers a second time; its exit code carries the result.
    if (pid == 0) ::_exit(write_all("child") ? 0 : 1);
    // An EXPECT, so that a failure here still goes on to waitpid and leaves no child behind.
    EXPECT_TRUE(write_all("parent"));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Counted after waitpid, when both writers are done: 100 keys from the child and 100 from the
    // parent.
    EXPECT_EQ(Profile::Keys("Race", file).size(), 2u * kPerWriter);
    for (const char* who : {"child", "parent"}) {
        for (int i = 0; i < kPerWriter; ++i) {
            EXPECT_EQ(Profile::Get("Race", who + std::to_string(i), "", file), std::to_string(i));
        }
    }
}

}  // namespace
