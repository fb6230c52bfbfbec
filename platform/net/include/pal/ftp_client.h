#pragma once

// An FTP client (RFC 959) on libcurl with the result numbers of the transfer kit the system was
// written against: connect and log in, set the transfer type, receive or send one file, send a
// raw command on the control connection, close. Passive data connections; the control
// connection stays open between the calls until Close. Not thread-safe: one thread uses an
// object at a time.
//
// Texts (user name, password, paths, commands) with CR, LF or NUL are refused before anything
// is sent. The password is never kept in the response lines or anywhere else after Connect.

#include <memory>
#include <string>
#include <vector>

#include "qb/export.h"

namespace pal {

class QB_EXPORT FtpClient {
public:
    // Results of Connect.
    enum ConnectResult {
        kConnectOk = 0,
        kBadHostname = 1,
        kConnectionFailed = 2,
        kNoResponse = 3,
        kConnectionRejected = 4,
        kUserNoResponse = 5,
        kUserNotAccepted = 6,
        kPassNoResponse = 7,
        kPassNotAccepted = 8,
        kAcctNoResponse = 9,
        kAcctNotAccepted = 10,
    };
    // Transfer types of SetTransferType.
    enum TransferType { kAscii = 0, kImage = 1 };
    // Results of SetTransferType.
    enum TypeResult { kTypeOk = 0, kTypeInvalid = 1, kTypeNoResponse = 2, kTypeDenied = 3 };
    // Results of ReceiveFile and SendFile (0 is success).
    enum TransferResult {
        kTransferOk = 0,
        kDataPortFailed = 1,       // the data connection could not be opened
        kPortCommandFailed = 2,    // PORT/PASV refused
        kCommandFailed = 3,        // RETR or STOR refused (missing file, no permission)
        kServerConnectFailed = 4,  // the server did not connect on the data port (active mode)
        kTerminated = 5,           // the connection ended before the transfer completed
        kAcceptFailed = 6,         // send: accepting the server's data connection failed
        kLocalFileFailed = 7,      // send: the local file could not be read
    };

    struct Options {
        long connectTimeoutSec = 30;   // opening the control or data connection
        long responseTimeoutSec = 60;  // waiting for one server reply
    };

    FtpClient();
    explicit FtpClient(Options options);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Opens the control connection to host (name or IPv4 address, or an IPv6 address in
    // brackets) and port, and logs in. A ConnectResult.
    int Connect(const std::string& host, int port, const std::string& user, const std::string& password);
    bool IsConnected() const;

    // The server's reply lines received since the last call (the greeting after Connect), in
    // order; the list is emptied.
    std::vector<std::string> TakeResponseLines();
    // The last reply code the server sent (0 before any).
    int GetLastReplyCode() const;

    // Sends TYPE A or TYPE I. A TypeResult.
    int SetTransferType(int type);
    // RETR hostPath into localPath (created or replaced once data arrives; an empty host file
    // gives an empty local file). A TransferResult; a failure before the data leaves an
    // existing local file as it was.
    int ReceiveFile(const std::string& localPath, const std::string& hostPath);
    // STOR localPath as hostPath. A TransferResult.
    int SendFile(const std::string& localPath, const std::string& hostPath);
    // Sends one command line (without CR LF) and reads its reply: true for a 1xx to 3xx reply.
    bool SendCommand(const std::string& line);

    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pal
