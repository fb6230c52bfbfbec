/*
 * Exercises FtpClient against a real FTP server in a child process, comparing files on both sides
 * of the transfer. Each test gets its own server root and local folder from the fixture, logs in
 * over loopback, and then checks both the returned codes and what is on disk. Besides round trips,
 * the tests cover failed logins, refused transfers and arguments with line breaks in them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "pal/ftp_client.h"
#include "paltest/ftp_test_server.h"
#include "qbtest.h"

namespace {

using pal::FtpClient;

// The server's root is an ordinary local folder, so tests prepare and inspect the remote side
// directly through the file system.
class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = qbtest::MakeTempSubdir(qbtest::PerTest("ftproot"));
        local = qbtest::MakeTempSubdir(qbtest::PerTest("local"));
        // The folder must exist before the server starts, because pyftpdlib rejects a permission
        // override for a missing directory.
        std::filesystem::create_directories(root + "/ro");
        paltest::FtpTestServer::Config config;
        config.root = root;
        config.readOnlyDirs = {root + "/ro"};
        server = std::make_unique<paltest::FtpTestServer>(config);
        ASSERT_TRUE(server->Start());
    }
    // User and default password match the defaults in FtpTestServer::Config; pass another password
    // to provoke a refusal.
    int Login(FtpClient& ftp, const std::string& password = "s3cret") {
        return ftp.Connect("127.0.0.1", server->port(), "tester", password);
    }

    std::string root, local;
    std::unique_ptr<paltest::FtpTestServer> server;
};

TEST_F(FtpClientTest, BinaryUploadAndDownloadRoundTrip) {
    // The explicit length of 16 keeps the NUL and what follows it; without it the string would end
    // after the first 10 bytes. CR LF, NUL and 0xFF are the bytes a text conversion would be
    // likely to damage.
    const std::string bytes("line\r\nwith\0nul\n\xff", 16);
    qbtest::WriteFile(local + "/up.bin", bytes);
    FtpClient ftp;
    ASSERT_EQ(Login(ftp), FtpClient::kConnectOk);
    const auto greeting = ftp.TakeResponseLines();
    ASSERT_FALSE(greeting.empty());
    EXPECT_EQ(greeting.front().substr(0, 3), "220");
    // The response lines must not reveal the password used to log in.
    for (const auto& line : greeting)
        EXPECT_EQ(line.find("s3cret"), std::string::npos);

    ASSERT_EQ(ftp.SetTransferType(FtpClient::kImage), FtpClient::kTypeOk);
    ASSERT_EQ(ftp.SendFile(local + "/up.bin", "sub dir/up.bin"), FtpClient::kCommandFailed);  // no folder
    // Made directly on disk, so the same upload that just failed for want of the folder now
    // succeeds, on the same session.
    std::filesystem::create_directories(root + "/sub dir");
    ASSERT_EQ(ftp.SendFile(local + "/up.bin", "sub dir/up.bin"), FtpClient::kTransferOk);
    EXPECT_EQ(qbtest::ReadFile(root + "/sub dir/up.bin"), bytes);

    ASSERT_EQ(ftp.ReceiveFile(local + "/down.bin", "sub dir/up.bin"), FtpClient::kTransferOk);
    EXPECT_EQ(qbtest::ReadFile(local + "/down.bin"), bytes);

    // A raw command on the same session: the mode is read as octal by the server.
    EXPECT_TRUE(ftp.SendCommand("SITE CHMOD 600 sub dir/up.bin"));
    struct stat st {};
    ASSERT_EQ(::stat((root + "/sub dir/up.bin").c_str(), &st), 0);
    // Octal 600 gives owner read and write. Read as decimal, 600 would be octal 1130 and leave
    // 0130 under this mask.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(ftp.SendCommand("NOSUCHCMD"));
    ftp.Close();
    EXPECT_FALSE(ftp.IsConnected());
}

TEST_F(FtpClientTest, EmptyFileAndAsciiType) {
    qbtest::WriteFile(root + "/empty.dat", "");
    qbtest::WriteFile(root + "/text.txt", "a\nb\n");
    FtpClient ftp;
    ASSERT_EQ(Login(ftp), FtpClient::kConnectOk);
    ASSERT_EQ(ftp.ReceiveFile(local + "/empty.dat", "empty.dat"), FtpClient::kTransferOk);
    // A transfer without any data must still create the local file.
    EXPECT_TRUE(std::filesystem::exists(local + "/empty.dat"));
    EXPECT_EQ(qbtest::ReadFile(local + "/empty.dat"), "");
    // ASCII: the server is told, and local line ends stay local ones.
    ftp.TakeResponseLines();
    ASSERT_EQ(ftp.SetTransferType(FtpClient::kAscii), FtpClient::kTypeOk);
    const auto lines = ftp.TakeResponseLines();
    ASSERT_FALSE(lines.empty());
    // The newest reply must name the type, which shows that the command reached the server and was
    // not just noted locally.
    EXPECT_NE(lines.back().find("ASCII"), std::string::npos) << lines.back();
    EXPECT_EQ(ftp.GetLastReplyCode(), 200);
    ASSERT_EQ(ftp.ReceiveFile(local + "/a.txt", "text.txt"), FtpClient::kTransferOk);
    // ASCII transfers use CR LF on the wire, so this passes only if the client turns the line ends
    // back into plain LF.
    EXPECT_EQ(qbtest::ReadFile(local + "/a.txt"), "a\nb\n");
    ASSERT_EQ(ftp.SetTransferType(FtpClient::kImage), FtpClient::kTypeOk);
    // The leading slash names the same file, as the user's home is the server root.
    ASSERT_EQ(ftp.ReceiveFile(local + "/i.txt", "/text.txt"), FtpClient::kTransferOk);
    EXPECT_EQ(qbtest::ReadFile(local + "/i.txt"), "a\nb\n");
    EXPECT_EQ(ftp.SetTransferType(7), FtpClient::kTypeInvalid);
}

// One client object is used throughout, so each failed attempt must leave it fit for the next
// Connect.
TEST_F(FtpClientTest, ConnectFailures) {
    FtpClient ftp;
    EXPECT_EQ(Login(ftp, "wrong"), FtpClient::kPassNotAccepted);
    EXPECT_FALSE(ftp.IsConnected());
    // A blank or slash in the host and a port of 0 all count as a bad host name.
    EXPECT_EQ(ftp.Connect("bad host", server->port(), "tester", "s3cret"), FtpClient::kBadHostname);
    EXPECT_EQ(ftp.Connect("127.0.0.1/x", server->port(), "tester", "s3cret"), FtpClient::kBadHostname);
    EXPECT_EQ(ftp.Connect("127.0.0.1", 0, "tester", "s3cret"), FtpClient::kBadHostname);
    // Sent as it stands, this name would end the USER command early and put a DELE command after
    // it.
    EXPECT_EQ(ftp.Connect("127.0.0.1", server->port(), "tester\r\nDELE x", "s3cret"),
              FtpClient::kUserNotAccepted);
    const int port = server->port();
    // Stop returns only after the child has exited, so nothing listens on the port any more.
    server->Stop();
    EXPECT_EQ(ftp.Connect("127.0.0.1", port, "tester", "s3cret"), FtpClient::kConnectionFailed);
    // Nothing works without a session.
    EXPECT_EQ(ftp.ReceiveFile(local + "/x", "x"), FtpClient::kTerminated);
    EXPECT_FALSE(ftp.SendCommand("NOOP"));
}

TEST_F(FtpClientTest, RefusedTransfers) {
    // The old content shows whether the client touches the local file before the server has agreed
    // to send.
    qbtest::WriteFile(local + "/keep.txt", "mine");
    qbtest::WriteFile(local + "/up.txt", "data");
    FtpClient ftp;
    ASSERT_EQ(Login(ftp), FtpClient::kConnectOk);
    // A missing host file leaves the local file as it was.
    EXPECT_EQ(ftp.ReceiveFile(local + "/keep.txt", "missing.txt"), FtpClient::kCommandFailed);
    EXPECT_EQ(qbtest::ReadFile(local + "/keep.txt"), "mine");
    // A store into a read-only folder is refused; the session stays usable.
    EXPECT_EQ(ftp.SendFile(local + "/up.txt", "ro/up.txt"), FtpClient::kCommandFailed);
    EXPECT_FALSE(std::filesystem::exists(root + "/ro/up.txt"));
    EXPECT_EQ(ftp.SendFile(local + "/nothere.txt", "up.txt"), FtpClient::kLocalFileFailed);
    // Line breaks never reach the control connection.
    EXPECT_EQ(ftp.SendFile(local + "/up.txt", "a.txt\r\nDELE keep"), FtpClient::kCommandFailed);
    EXPECT_FALSE(ftp.SendCommand("NOOP\r\nDELE x"));
    // Five refused calls came before this one; the session must still carry a normal upload.
    EXPECT_EQ(ftp.SendFile(local + "/up.txt", "up.txt"), FtpClient::kTransferOk);
    EXPECT_EQ(qbtest::ReadFile(root + "/up.txt"), "data");
}

}  // namespace
