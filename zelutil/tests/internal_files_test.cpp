// File readers and writers with the install folders pointed at a temporary installation: the
// daily log file and its viewer feed, the INI helper and the message tables.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../src/internal.h"
#include "pal/debug.h"
#include "pal/profile.h"
#include "qbtest.h"
#include "zelutil/helpers.h"
#include "zelutil/zellog.h"

namespace fs = std::filesystem;

// Kinds 1, 3, 6 and 7 point into a fresh installation of the test's own. The objects that keep
// what they read from there (the log file's lines, the INI helper's folder, the message tables)
// go with the test.
class InstallFiles : public ::testing::Test {
protected:
    void SetUp() override {
        zelutil::detail::ResetSystemPathsForTests();
        trade_ = qbtest::MakeInstallRoot(qbtest::PerTest("root")) + "/trade";
        ASSERT_TRUE(zelutil::detail::PresetSystemPath(1, trade_));
        ASSERT_TRUE(zelutil::detail::PresetSystemPath(3, trade_ + "/System"));
        ASSERT_TRUE(zelutil::detail::PresetSystemPath(6, trade_ + "/System Data"));
        ASSERT_TRUE(zelutil::detail::PresetSystemPath(7, trade_ + "/System"));
    }
    void TearDown() override {
        zelutil::detail::DestroyLogFile();
        zelutil::detail::DestroyIniHelper();
        zelutil::detail::FreeMessageTables();
        zelutil::detail::ResetSystemPathsForTests();
    }

    std::string TodayLog() const {
        const std::time_t now = std::time(nullptr);
        char name[32];
        std::strftime(name, sizeof name, "%Y%m%d.log", std::localtime(&now));
        return trade_ + "/System/log/" + name;
    }

    std::string trade_;
};

// --- daily log file --------------------------------------------------------------------------

TEST_F(InstallFiles, DailyLogAppendsStampedLinesToTodaysFile) {
    ILogFile* log = zel_GetILogFile();
    ASSERT_EQ(log, zel_GetILogFile());
    ASSERT_TRUE(log->Write("WexMain32", 0, "connected"));
    ASSERT_TRUE(log->Write("Debug", 1, "failed"));
    EXPECT_FALSE(fs::exists(TodayLog()));  // buffered until the flush
    ASSERT_TRUE(log->Flush());
    ASSERT_TRUE(log->WriteFlush("WexMain32", 2, "third"));
    const std::regex form(
        "\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d,WexMain32,DEBUG,connected\r\n"
        "\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d,Debug,ERROR,failed\r\n"
        "\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d,WexMain32,DEBUG,third\r\n");
    EXPECT_TRUE(std::regex_match(qbtest::ReadFile(TodayLog()), form)) << qbtest::ReadFile(TodayLog());
}

// A text of 4000 characters is kept whole with its stamp and module; 4001 is refused.
TEST_F(InstallFiles, DailyLogTakesFourThousandCharactersWholeAndRefusesMore) {
    ILogFile* log = zel_GetILogFile();
    const std::string longest(4000, 'x');
    const std::string module(300, 'm');
    EXPECT_FALSE(log->Write("M", 0, std::string(4001, 'y').c_str()));
    EXPECT_FALSE(log->WriteFlush("M", 0, std::string(4001, 'y').c_str()));
    ASSERT_TRUE(log->WriteFlush(module.c_str(), 1, longest.c_str()));
    const std::string content = qbtest::ReadFile(TodayLog());
    EXPECT_EQ(content.size(), 13 + module.size() + 7 + longest.size() + 2);
    EXPECT_EQ(content.substr(13), module + ",ERROR," + longest + "\r\n");
    EXPECT_EQ(content.find('y'), std::string::npos);
}

TEST_F(InstallFiles, DailyLogKeepsLinesWhenTheFileCannotBeOpened) {
    ILogFile* log = zel_GetILogFile();
    // A file where the "log" folder belongs: nothing can be opened below it.
    qbtest::WriteFile(trade_ + "/System/log", "not a folder");
    ASSERT_TRUE(log->Write("M", 0, "kept"));
    EXPECT_FALSE(log->Flush());
    fs::remove(trade_ + "/System/log");
    ASSERT_TRUE(log->Flush());
    EXPECT_NE(qbtest::ReadFile(TodayLog()).find(",M,DEBUG,kept\r\n"), std::string::npos);
}

// --- viewer feed -----------------------------------------------------------------------------

namespace {

using LastCall = int (*)(int*, int*, const char**);

}  // namespace

TEST_F(InstallFiles, ViewerFeedFollowsTheUseSwitchAndSkipsAMissingViewer) {
    using zelutil::detail::ViewerWriteIn;
    const std::string folder = qbtest::MakeTempSubdir(qbtest::PerTest("program"));
    EXPECT_FALSE(ViewerWriteIn(folder, 1, 2, "no ini"));
    pal::Profile::WriteString("MH_LOGVIEW", "USE", "0", (folder + "/wex2k.ini").c_str());
    EXPECT_FALSE(ViewerWriteIn(folder, 1, 2, "switched off"));
    pal::Profile::WriteString("MH_LOGVIEW", "USE", "1", (folder + "/wex2k.ini").c_str());
    EXPECT_TRUE(ViewerWriteIn(folder, 1, 2, "no viewer library"));

    // The viewer library is found whatever the case of its file name.
    const std::string viewer = folder + "/RolUtility.so";
    fs::copy_file(ZELUTIL_FIXTURE_ROLUTILITY, viewer);
    EXPECT_TRUE(ViewerWriteIn(folder, 7, 9, "line one"));
    void* handle = ::dlopen(viewer.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << "the feed did not load the viewer";
    auto last = reinterpret_cast<LastCall>(::dlsym(handle, "fixture_last_call"));
    ASSERT_NE(last, nullptr);
    int a = 0, b = 0;
    const char* text = nullptr;
    EXPECT_EQ(last(&a, &b, &text), 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    EXPECT_STREQ(text, "line one");
    ::dlclose(handle);
}

TEST_F(InstallFiles, ViewerWritefUsesTheProgramFolderAndRefusesLongTexts) {
    pal::Profile::WriteString("MH_LOGVIEW", "USE", "1", (trade_ + "/wex2k.ini").c_str());
    fs::copy_file(ZELUTIL_FIXTURE_ROLUTILITY, trade_ + "/rolutility.so");
    ILogFile* log = zel_GetILogFile();
    EXPECT_FALSE(log->ViewerWritef(1, 1, "%s", std::string(1024, 'z').c_str()));
    EXPECT_TRUE(log->ViewerWritef(3, 4, "n=%d", 5));
    void* handle = ::dlopen((trade_ + "/rolutility.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto last = reinterpret_cast<LastCall>(::dlsym(handle, "fixture_last_call"));
    int a = 0, b = 0;
    const char* text = nullptr;
    EXPECT_EQ(last(&a, &b, &text), 1);
    EXPECT_STREQ(text, "n=5");
    ::dlclose(handle);
}

// --- INI helper ------------------------------------------------------------------------------

TEST_F(InstallFiles, IniHelperReadsAndWritesInTheFolderOfTheKind) {
    zelutil::ini::IHelperINI* ini = zel_IniHelp();
    EXPECT_EQ(ini->GetInt(3, "S", "K", 7, "a.ini"), 7);
    EXPECT_EQ(ini->WriteInt(3, "S", "K", 42, "a.ini"), 1);
    EXPECT_EQ(ini->GetInt(3, "S", "K", 7, "a.ini"), 42);
    EXPECT_EQ(pal::Profile::Get("S", "K", "", trade_ + "/System/a.ini"), "42");

    EXPECT_EQ(ini->WriteString(6, "Sec", "Name", "value", "b.ini"), 1);
    EXPECT_STREQ(ini->GetString(6, "Sec", "Name", "def", "b.ini"), "value");
    EXPECT_TRUE(fs::exists(trade_ + "/System Data/b.ini"));
    EXPECT_EQ(ini->WriteString(6, "Sec", "Name", nullptr, "b.ini"), 1);  // removes the key
    EXPECT_STREQ(ini->GetString(6, "Sec", "Name", "def", "b.ini"), "def");
    // Back to the first kind: the cached folder follows.
    EXPECT_EQ(ini->GetInt(3, "S", "K", 7, "a.ini"), 42);
}

TEST_F(InstallFiles, IniHelperRefusesNullNamesAndUnknownKindsWithoutTouchingFiles) {
    zelutil::ini::IHelperINI* ini = zel_IniHelp();
    const char* def = "the default";
    EXPECT_EQ(ini->GetString(3, "S", "K", def, nullptr), def);
    EXPECT_EQ(ini->GetString(3, nullptr, "K", def, "a.ini"), def);
    EXPECT_EQ(ini->GetString(3, "S", nullptr, def, "a.ini"), def);
    EXPECT_EQ(ini->GetInt(3, nullptr, "K", 5, "a.ini"), 5);
    EXPECT_EQ(ini->WriteString(3, "S", "K", "v", nullptr), 0);
    EXPECT_EQ(ini->WriteInt(3, nullptr, "K", 1, "a.ini"), 0);
    EXPECT_EQ(ini->WriteString(9, "S", "K", "v", "a.ini"), 0);
    EXPECT_EQ(ini->GetInt(-1, "S", "K", 5, "a.ini"), 5);
    EXPECT_TRUE(fs::is_empty(trade_ + "/System"));
    // A write that cannot reach its file reports it.
    EXPECT_EQ(ini->WriteString(3, "S", "K", "v", "missing/folder/c.ini"), 0);
}

TEST_F(InstallFiles, IniHelperReadsDamagedFilesAndCutsLongValues) {
    zelutil::ini::IHelperINI* ini = zel_IniHelp();
    std::string garbage = "[S]\nK=";
    garbage += std::string(5000, 'v');
    garbage += "\n\x01\xff\0[[=]\n=x\n[S";
    garbage += std::string(3, '\0');
    qbtest::WriteFile(trade_ + "/System/d.ini", garbage);
    EXPECT_EQ(std::strlen(ini->GetString(3, "S", "K", "", "d.ini")), 2047u);
    EXPECT_EQ(ini->GetInt(3, "S", "missing", 3, "d.ini"), 3);
}

// --- message tables --------------------------------------------------------------------------

namespace {

std::string Le32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

struct Record {
    std::uint32_t id;
    std::uint32_t offset;
};

std::string MlsFile(std::uint32_t count, const std::vector<Record>& records, const std::string& texts) {
    std::string out = Le32(count);
    for (const Record& r : records)
        out += Le32(r.id) + Le32(r.offset);
    return out + texts;
}

}  // namespace

// The framework log lines of this process, with the error switch on.
class MessageTables : public InstallFiles {
protected:
    void SetUp() override {
        InstallFiles::SetUp();
        block_ = zelutil::detail::LogSwitchBlock();
        ASSERT_NE(block_, nullptr);
        std::memcpy(saved_, block_, sizeof saved_);
        block_[0] = block_[1] = 1;
        pal::SetDebugOutputSink([this](std::string_view line) { lines_.emplace_back(line); });
    }
    void TearDown() override {
        pal::SetDebugOutputSink({});
        if (block_ != nullptr) std::memcpy(block_, saved_, sizeof saved_);
        InstallFiles::TearDown();
    }
    std::string Path(const char* name) const { return trade_ + "/System Data/" + name; }

    std::vector<std::string> lines_;
    std::int32_t* block_ = nullptr;
    std::int32_t saved_[2] = {};
};

TEST_F(MessageTables, TextsAndNamesByRecord) {
    const std::string texts = std::string("hello\0world\0", 12);
    qbtest::WriteFile(Path("mlsko.dat"), MlsFile(4, {{100, 0}, {200, 6}, {100, 6}, {300, 12}}, texts));
    qbtest::WriteFile(Path("mlssidko.dat"), std::string("MSG_HELLO\0MSG_WORLD\0MSG_AGAIN\0MSG_FAR\0", 38));
    EXPECT_STREQ(mls_gets(100), "hello");  // the first record of an id counts
    EXPECT_STREQ(mls_gets(200), "world");
    EXPECT_STREQ(mls_gets(300), "");  // offset at the end of the text block
    EXPECT_STREQ(mls_gets(999), "");
    EXPECT_EQ(mls_getid("MSG_WORLD"), 200);
    EXPECT_EQ(mls_getid("MSG_FAR"), 300);
    EXPECT_EQ(mls_getid("msg_world"), -1);  // exact comparison
    EXPECT_EQ(mls_getid("NOPE"), -1);
    EXPECT_TRUE(lines_.empty());
}

// Damaged files are refused or read only as far as they go; nothing is read past the data.
TEST_F(MessageTables, DamagedFilesGiveEmptyResults) {
    // More records claimed than the file holds.
    qbtest::WriteFile(Path("mlsko.dat"), MlsFile(0x7FFFFFFF, {{1, 0}}, std::string("a\0", 2)));
    EXPECT_STREQ(mls_gets(1), "");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].rfind("[MV10]E[zelutil][", 0), 0u) << lines_[0];
    EXPECT_NE(lines_[0].find(")]FILE READ ERROR - " + Path("mlsko.dat")), std::string::npos) << lines_[0];
    zelutil::detail::FreeMessageTables();

    // Shorter than its count field.
    qbtest::WriteFile(Path("mlsko.dat"), std::string("\x01\x00", 2));
    EXPECT_STREQ(mls_gets(1), "");
    zelutil::detail::FreeMessageTables();

    // The last text lacks its terminator: it ends with the block.
    qbtest::WriteFile(Path("mlsko.dat"), MlsFile(2, {{1, 0}, {2, 4}}, std::string("abc\0tail", 8)));
    EXPECT_STREQ(mls_gets(1), "abc");
    EXPECT_STREQ(mls_gets(2), "tail");
    // Names for fewer records than the table holds, the last without its terminator.
    qbtest::WriteFile(Path("mlssidko.dat"), "ONE");
    EXPECT_EQ(mls_getid("ONE"), 1);
    EXPECT_EQ(mls_getid("TWO"), -1);
}

TEST_F(MessageTables, MissingFilesAreLoggedAndTheNameFileIsNotTriedAgain) {
    EXPECT_STREQ(mls_gets(1), "");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("]MLS FILE OPEN FAIL - " + Path("mlsko.dat")), std::string::npos) << lines_[0];
    lines_.clear();

    qbtest::WriteFile(Path("mlsko.dat"), MlsFile(1, {{5, 0}}, std::string("five\0", 5)));
    EXPECT_STREQ(mls_gets(5), "five");  // an empty text block is tried again
    EXPECT_EQ(mls_getid("FIVE"), -1);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("]FILE OPEN FAIL - " + Path("mlssidko.dat")), std::string::npos) << lines_[0];
    qbtest::WriteFile(Path("mlssidko.dat"), std::string("FIVE\0", 5));
    EXPECT_EQ(mls_getid("FIVE"), -1);
    EXPECT_EQ(lines_.size(), 1u);
}
