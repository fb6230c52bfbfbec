/*
 * Runs uploads and downloads through the client's FTP entry calls against a loopback server and
 * checks the files, the return codes and the captured client log. The first two tests take server
 * root, settings and log from the fixture, and both end by searching the whole log for the
 * password. The last test needs no server: it writes registry values and checks how they turn into
 * settings and into a list of permitted servers.
 */
#include <sys/stat.h>

#include <filesystem>

#include "ftp_fixture.h"
#include "wexclient/ftp/ftp_entry.h"
#include "zelutil/syspath.h"

namespace {

namespace fs = std::filesystem;
using namespace wexcli::ftp;

using FtpEntryTest = FtpFixture;

TEST_F(FtpEntryTest, UploadSetsTheModeAndDownloadBringsTheFile) {
    const std::string local = qbtest::MakeTempSubdir(qbtest::PerTest("local"));
    qbtest::WriteFile(local + "/up.dat", "upload");
    ASSERT_EQ(FtpUpLoadFile(settings, "tester", "s3cret", "up.dat", local + "/up.dat", 600), pal::S_OK);
    EXPECT_EQ(qbtest::ReadFile(root + "/up.dat"), "upload");
    // The stat call reads the server's copy, and the 0777 mask drops the file type bits, so that
    // just the permissions are compared.
    struct stat st {};
    ASSERT_EQ(::stat((root + "/up.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the decimal digits are read as octal by the server

    // The cached copies of the downloaded name go: name, anything, extension ("list[1].txt"),
    // in the cache folder and its Cache1 to Cache4; other names, Cache5 and folders stay.
    const std::string cache = settings.strTransferDir + "/Windows/Temporary Internet Files";
    for (const char* f :
         {"/list.txt", "/list[1].txt", "/LIST[2].TXT", "/Cache1/list.txt", "/Cache3/list[3].txt",
          "/Cache4/list.txt", "/Cache5/list.txt", "/list.dat", "/alist.txt", "/list.txt.bak"})
        qbtest::WriteFile(cache + f, "old");
    // A folder whose name fits the deletion pattern, in a cache subfolder that is searched: it
    // shows that a name match alone does not get an entry removed.
    fs::create_directories(cache + "/Cache2/list[1].txt");
    qbtest::WriteFile(root + "/list.txt", "fresh");
    ASSERT_EQ(FtpDownLoadFile(settings, "tester", "s3cret", "list.txt", local + "/list.txt"), pal::S_OK);
    EXPECT_EQ(qbtest::ReadFile(local + "/list.txt"), "fresh");
    // The upper-case name is on this list because the match ignores case.
    for (const char* gone : {"/list.txt", "/list[1].txt", "/LIST[2].TXT", "/Cache1/list.txt",
                             "/Cache3/list[3].txt", "/Cache4/list.txt"})
        EXPECT_FALSE(fs::exists(cache + gone)) << gone;
    // Each name misses the pattern in one way: folder number, extension, start of the name, or a
    // further extension behind ".txt".
    for (const char* kept : {"/Cache5/list.txt", "/list.dat", "/alist.txt", "/list.txt.bak"})
        EXPECT_TRUE(fs::exists(cache + kept)) << kept;
    EXPECT_TRUE(fs::is_directory(cache + "/Cache2/list[1].txt"));
    EXPECT_EQ(AllClientLog().find("s3cret"), std::string::npos);
}

TEST_F(FtpEntryTest, Failures) {
    const std::string local = qbtest::MakeTempSubdir(qbtest::PerTest("local"));
    qbtest::WriteFile(local + "/up.dat", "upload");
    // A missing local file fails before any network activity (no host is needed).
    FtpSettings noHost = settings;
    // With the host empty, the error text shows which check comes first: the upload reports the
    // missing file, while the download, which has no source file to look for, gets as far as the
    // host.
    noHost.strHost.clear();
    EXPECT_EQ(FtpUpLoadFile(noHost, "tester", "s3cret", "a.dat", local + "/none.dat", 644), pal::E_FAIL);
    EXPECT_TRUE(ErrorLogged("UpLoad file does not exist -" + local + "/none.dat"));
    EXPECT_EQ(FtpDownLoadFile(noHost, "tester", "s3cret", "a.dat", local + "/a.dat"), pal::E_FAIL);
    EXPECT_TRUE(ErrorLogged("HostName is NULL"));

    FtpSettings noProject = settings;
    noProject.strProject.clear();
    // The local file exists here, so the upload passes the file check and fails for the empty
    // project name.
    EXPECT_EQ(FtpUpLoadFile(noProject, "tester", "s3cret", "a.dat", local + "/up.dat", 644), pal::E_FAIL);
    EXPECT_EQ(FtpDownLoadFile(noProject, "tester", "s3cret", "a.dat", local + "/a.dat"), pal::E_FAIL);
    EXPECT_TRUE(ErrorLogged("Project Name Not Set -"));

    EXPECT_EQ(FtpDownLoadFile(settings, "tester", "wrong", "a.dat", local + "/a.dat"), pal::E_FAIL);
    EXPECT_TRUE(ErrorLogged("ERROR 8 - PASS command not accepted (" + address + ")"));
    EXPECT_EQ(FtpDownLoadFile(settings, "tester", "s3cret", "missing.dat", local + "/a.dat"), pal::E_FAIL);
    EXPECT_TRUE(ErrorLogged("Receive File Failed!(3) (" + address + ")"));
    EXPECT_EQ(FtpUpLoadFile(settings, "tester", "s3cret", "ro/up.dat", local + "/up.dat", 644), pal::E_FAIL);
    EXPECT_TRUE(ErrorLogged("Send File Failed!(3) (" + address + ")"));
    // The refused upload must not leave even an empty file behind.
    EXPECT_FALSE(fs::exists(root + "/ro/up.dat"));
    // A host path cannot carry a second command.
    EXPECT_EQ(FtpUpLoadFile(settings, "tester", "s3cret", "x.dat\r\nDELE keep", local + "/up.dat", 644),
              pal::E_FAIL);
    EXPECT_EQ(AllClientLog().find("s3cret"), std::string::npos);
}

TEST(FtpSettingsTest, ReadFromTheProjectSettings) {
    const std::string key = std::string(zelGetRegistryRoot(0)) + "Trade\\SVRINFO\\TCP";
    ASSERT_TRUE(WriteRegString(pal::HKEY_CURRENT_USER, key.c_str(), "MYSERVER", " ftp.example.net "));
    // Both separators, stray blanks, mixed case and a trailing comma in one value: it must give
    // two entries, trimmed, with their case kept and no empty third one.
    ASSERT_TRUE(
        WriteRegString(pal::HKEY_CURRENT_USER, key.c_str(), "FTPSERVERS", "a.example:2121; B.example ,"));
    ASSERT_TRUE(WriteRegString(pal::HKEY_CURRENT_USER, key.c_str(), "FTPDEFPASS", "guest"));
    const FtpSettings s = ReadFtpSettings("Trade");
    EXPECT_EQ(s.strHost, "ftp.example.net");
    EXPECT_EQ(s.servers, (std::vector<std::string>{"a.example:2121", "B.example"}));
    EXPECT_EQ(s.strDefaultPassword, "guest");
    EXPECT_TRUE(IsAllowedServer(s, "A.EXAMPLE:2121"));
    // An entry without a port stands for port 21, so "B.example" admits "b.example:21", again
    // without regard to case.
    EXPECT_TRUE(IsAllowedServer(s, "b.example:21"));
    // A missing port means 21 on the asking side too, which does not match the listed 2121.
    EXPECT_FALSE(IsAllowedServer(s, "a.example"));
    EXPECT_FALSE(IsAllowedServer(s, "b.example:x"));
    // No transfer folder was written above, so this one is a default.
    EXPECT_FALSE(s.strTransferDir.empty());
    // Nothing built in.
    const FtpSettings none = ReadFtpSettings("Other");
    EXPECT_TRUE(none.strHost.empty());
    EXPECT_TRUE(none.servers.empty());
    EXPECT_TRUE(none.strDefaultPassword.empty());
}

}  // namespace
