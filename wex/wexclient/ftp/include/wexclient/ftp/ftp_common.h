#pragma once

// What both kinds of file transfer of the PC client share: the settings they read, the FTP
// server address form, the connect error texts and the client log lines.

#include <functional>
#include <string>
#include <vector>

namespace wexcli::ftp {

// Settings of the transfers. Nothing is built in: hosts and passwords come from the settings
// of the project (registry, key root 0 + project + "\SVRINFO\TCP"):
//   "MYSERVER"   the host of the upload and download calls, "host" or "host:port" (no default)
//   "FTPSERVERS" the servers a file-mode reply may name, separated by ',' or ';' (none: every
//                such transfer is refused)
//   "FTPDEFPASS" the password used when a reply gives an empty one (default empty)
struct FtpSettings {
    std::string strProject;
    std::string strHost;
    std::vector<std::string> servers;
    std::string strDefaultPassword;
    // The one folder a file-mode reply may write to or send from: <program folder>/Download.
    // Its "Windows" subfolder stands for the system folder that host replies name as "Windows".
    std::string strTransferDir;
    // Folder of the daily transfer log: the folder of the client library.
    std::string strLogDir;
};

// Reads the settings of a project (an empty project gives empty host and server lists) and
// fills the folders from the installation.
FtpSettings ReadFtpSettings(const std::string& strProject);
// The stand-in of the Windows folder inside the transfer folder.
std::string WindowsFolder(const FtpSettings& settings);

// "host" or "host:port" (port 21 when none); false when the text is not of that form.
bool SplitServerAddress(const std::string& address, std::string* pHost, int* pPort);
// Whether the settings list the server (compared without regard to case, port 21 implied).
bool IsAllowedServer(const FtpSettings& settings, const std::string& address);

// "ERROR 1 - bad hostname format" ... "ERROR 10- ACCT command not accepted"; "" otherwise.
const char* FtpConnectErrorText(int result);

// Client log lines (module 1). A test may catch them; null restores the framework log.
enum class LogKind { Error, Trace };
using ClientLogSink = std::function<void(LogKind, const std::string&)>;
void SetClientLogSink(ClientLogSink sink);
void ClientLog(LogKind kind, const std::string& text);

// Trims blanks, tabs, vertical tabs, line feeds and carriage returns at both ends.
std::string TrimBlanks(const std::string& text);

}  // namespace wexcli::ftp
