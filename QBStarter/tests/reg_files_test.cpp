// COM registration of the installation: reading "regfile.dat", registering in order until the
// first failure, the record "regupdate.dat", the log "regfile2.log" and the files it refuses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "pal/profile.h"
#include "qbtest.h"
#include "reg_files.h"

namespace fs = std::filesystem;
using namespace qbstarter;

namespace {

// The trade folder is the installation itself. The root above it lets a test name a place that
// lies outside the installation but is still under the temporary folder.
struct Install {
    std::string root;
    std::string trade;
};

// Writes the list unchanged, so each test controls every line and separator the reader sees. The
// log folder is created up front for tests that open the registration log.
Install MakeInstall(const std::string& name, const std::string& list) {
    Install install;
    install.root = qbtest::MakeTempSubdir(qbtest::PerTest(name));
    install.trade = install.root + "/trade";
    fs::create_directories(install.trade + "/system/log");
    qbtest::WriteFile(install.trade + "/system data/regfile.dat", list);
    return install;
}

// A registration program: writes its switch into a marker file beside it.
void MakeProgram(const std::string& path, const std::string& body = "") {
    // The marker is written before the body runs, so it exists even when the body never ends. `$0`
    // is the path the program was started by: "bin/first" leaves "bin/first.ran".
    qbtest::WriteFile(path, "#!/bin/sh\necho \"$1\" > \"$0.ran\"\n" + body);
    ::chmod(path.c_str(), 0755);
}

TEST(RegFile, ReadsEntriesAndSkipsWhatTheListSaysToSkip) {
    // Of the nine lines, five yield no entry: the comment, the section, the blank line, the one
    // with an empty path and the one whose third field is "O".
    const Install in =
        MakeInstall("read",
                    "'comment\n[section]\n\n$SYS/lib/a b.so, 1\nplain.so\n , 1\n$SYS/skip.so, 0, O\n"
                    "$WINDOWS/system32/x.dll, 0\n$SYS\\bin\\prog,x\n");
    std::vector<RegEntry> entries;
    ASSERT_TRUE(ReadRegFile(in.trade, &entries));
    ASSERT_EQ(entries.size(), 4u);
    // `$SYS` becomes the trade folder, whose own case is kept, while the rest of the path is
    // upper-cased. The space inside the name survives.
    EXPECT_EQ(entries[0].path, in.trade + "/LIB/A B.SO");
    EXPECT_EQ(entries[0].tolerant, 1);
    // A bare name is taken relative to the trade folder, and a missing second field means not
    // tolerant.
    EXPECT_EQ(entries[1].path, in.trade + "/PLAIN.SO");
    EXPECT_EQ(entries[1].tolerant, 0);
    EXPECT_EQ(entries[2].path, "$WINDOWS/system32/x.dll");  // names nothing here; refused later
    // Backslashes become slashes, and a second field that is no number ("x") counts as 0.
    EXPECT_EQ(entries[3].path, in.trade + "/BIN/PROG");
    EXPECT_EQ(entries[3].tolerant, 0);

    std::vector<RegEntry> none;
    EXPECT_FALSE(ReadRegFile(in.root + "/elsewhere", &none));
    EXPECT_TRUE(none.empty());
}

TEST(RegFile, RegistersInOrderUntilTheFirstFailureAndLogsIt) {
    const Install in =
        MakeInstall("run", "$SYS/bin/first\n$SYS/missing.so, 1\n$SYS/gone.so\n$SYS/bin/never\n");
    fs::create_directories(in.trade + "/bin");
    MakeProgram(in.trade + "/bin/first");
    MakeProgram(in.trade + "/bin/never");
    std::vector<RegEntry> entries;
    ASSERT_TRUE(ReadRegFile(in.trade, &entries));
    RegTraceLog::Instance().Open(in.trade);
    // The entries carry upper-cased paths while the files on disk are lower-case, so "BIN/FIRST"
    // has to be matched to "bin/first" without regard to case. The result is 1 because of
    // "gone.so"; "missing.so" fails to load too, but is tolerant.
    EXPECT_EQ(RegThreadProc(entries, in.trade), 1);
    RegTraceLog::Instance().Close();

    EXPECT_EQ(qbtest::ReadFile(in.trade + "/bin/first.ran"), "/RegServer\n");
    EXPECT_FALSE(fs::exists(in.trade + "/bin/never.ran"));  // after the failure nothing runs
    const std::string log = qbtest::ReadFile(in.trade + "/system/log/regfile2.log");
    EXPECT_NE(log.find("Succeeded to register  ("), std::string::npos) << log;
    EXPECT_NE(log.find("LoadLibraryEx failed " + in.trade + "/MISSING.SO\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("LoadLibraryEx failed " + in.trade + "/GONE.SO\r\n"), std::string::npos) << log;
    // The tolerant entry counted as registered and is recorded; the failed one is not.
    const std::string record = in.trade + "/system data/regupdate.dat";
    // The default is empty, so a length of 15 can only come from a recorded value.
    EXPECT_EQ(pal::Profile::Get("UPDATE", in.trade + "/bin/first", "", record).size(), 15u);
    EXPECT_NE(pal::Profile::Get("UPDATE", in.trade + "/MISSING.SO", "", record), "");
    // The default "none" comes back only when the key is absent; an empty default could not tell
    // that from an empty value.
    EXPECT_EQ(pal::Profile::Get("UPDATE", in.trade + "/GONE.SO", "none", record), "none");
}

TEST(RegFile, AProgramThatDoesNotFinishStopsTheRunAndIsEnded) {
    const Install in = MakeInstall("slow", "$SYS/slow\n");
    // `exec` replaces the shell with `sleep`, so the started process is itself the one that has to
    // be ended, with no child left behind.
    MakeProgram(in.trade + "/slow", "exec sleep 100\n");
    std::vector<RegEntry> entries;
    ASSERT_TRUE(ReadRegFile(in.trade, &entries));
    RegTraceLog::Instance().Open(in.trade);
    // The third argument limits the wait. It must run out well before the 100 seconds of `sleep`,
    // or no timeout would be logged.
    EXPECT_EQ(RegThreadProc(entries, in.trade, 300), 1);
    RegTraceLog::Instance().Close();
    EXPECT_NE(qbtest::ReadFile(in.trade + "/system/log/regfile2.log").find("CreateProcess failed TIMEOUT"),
              std::string::npos);
}

TEST(RegFile, RegistersOnlyFilesOfTheInstallation) {
    const std::string outside = qbtest::MakeTempSubdir(qbtest::PerTest("outside"));
    MakeProgram(outside + "/evil");
    const Install in = MakeInstall("refuse", outside + "/evil\n$SYS/../../outside/evil\n");
    std::vector<RegEntry> entries;
    ASSERT_TRUE(ReadRegFile(in.trade, &entries));
    // Reading keeps both the absolute path and the one climbing out with "..", since the refusal
    // comes only at registration.
    ASSERT_EQ(entries.size(), 2u);
    // Each entry gets a run of its own, because the first refusal would end a shared run before
    // the second entry was tried.
    for (const auto& entry : entries) {
        RegTraceLog::Instance().Open(in.trade);
        EXPECT_EQ(RegThreadProc({entry}, in.trade), 1);
        RegTraceLog::Instance().Close();
        EXPECT_NE(
            qbtest::ReadFile(in.trade + "/system/log/regfile2.log").find("Not a file of the installation"),
            std::string::npos);
    }
    EXPECT_FALSE(fs::exists(outside + "/evil.ran"));

    // An empty list registers nothing and succeeds.
    EXPECT_EQ(RegThreadProc({}, in.trade), 0);
}

TEST(RegFile, ANewFolderRegistersOnlyItsSysLines) {
    // "bin/other" has no `$SYS`, so it is passed over here, although `ReadRegFile` would take such
    // a bare name as a file of the installation.
    const Install in = MakeInstall("pathncf", "[x]\n'$SYS/bin/quoted\n$SYS/bin/prog\nbin/other\n");
    fs::create_directories(in.trade + "/bin");
    // All three programs exist and can run, so a missing marker means the line was not used, not
    // that its program was absent.
    for (const char* name : {"quoted", "prog", "other"})
        MakeProgram(in.trade + "/bin/" + name);
    EXPECT_EQ(RegisterNewFolder(in.trade), 0);
    // The marker may appear only after the call has returned, so this polls for up to 500 × 10 ms,
    // about five seconds.
    for (int i = 0; i < 500 && !fs::exists(in.trade + "/bin/prog.ran"); ++i)
        ::usleep(10000);
    EXPECT_TRUE(fs::exists(in.trade + "/bin/prog.ran"));
    EXPECT_FALSE(fs::exists(in.trade + "/bin/quoted.ran"));
    EXPECT_FALSE(fs::exists(in.trade + "/bin/other.ran"));
}

// A tolerant entry that names nothing of the installation (a system control under "$WINSYSTEM" or
// "$WINDOWS", a file elsewhere) is refused as any such entry is, logged, and counts as registered:
// the run goes on to the next entry and succeeds.
TEST(RegFile, ATolerantEntryOutsideTheInstallationDoesNotStopTheRun) {
    struct Case {
        const char* line;
    };
    const Case cases[] = {
        {"$WINSYSTEM\\comctl.ocx, 1"}, {"$WINDOWS\\system32\\x.dll, 1"}, {"/elsewhere/lib/x.so, 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Install in = MakeInstall("tolerant", std::string(c.line) + "\n$SYS/bin/after\n");
        fs::create_directories(in.trade + "/bin");
        // Every case uses the same folder name, so a marker left by an earlier case could
        // otherwise pass for this one's.
        fs::remove(in.trade + "/bin/after.ran");
        MakeProgram(in.trade + "/bin/after");
        std::vector<RegEntry> entries;
        ASSERT_TRUE(ReadRegFile(in.trade, &entries));
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].tolerant, 1);
        RegTraceLog::Instance().Open(in.trade);
        // Without the ", 1" such an entry makes the run return 1; here the refusal is only logged.
        EXPECT_EQ(RegThreadProc(entries, in.trade), 0);
        RegTraceLog::Instance().Close();
        EXPECT_TRUE(fs::exists(in.trade + "/bin/after.ran"));
        EXPECT_NE(
            qbtest::ReadFile(in.trade + "/system/log/regfile2.log").find("Not a file of the installation"),
            std::string::npos);
    }
}

}  // namespace
