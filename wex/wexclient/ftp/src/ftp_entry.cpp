/*
 * Uploads or downloads one file on the caller's thread, with a fresh FTP session for each call.
 * Both calls share the opening steps: check the settings, connect and switch to binary. An upload
 * checks its local file and host path first and sets the file's mode afterwards; a download clears
 * old cached copies before it receives. Failures are logged where they occur and reach the caller
 * as a plain E_FAIL.
 */
#include "wexclient/ftp/ftp_entry.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "fmt.h"
#include "pal/ftp_client.h"
#include "pal/text.h"
#include "zelLang/zelLang.h"

namespace wexcli::ftp {
namespace fs = std::filesystem;

namespace {

// The length of 3 is needed to get the NUL into the set; built from the bare literal, the string
// would end before it.
bool HasLineBreak(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Steps shared by both calls: project, host, connect, binary type. false after logging the
// failure (the connection closed).
bool OpenSession(const FtpSettings& settings, const std::string& login, const std::string& password,
                 pal::FtpClient& ftp) {
    if (settings.strProject.empty()) {
        ClientLog(LogKind::Error, Fmt(EXLC("Project Name Not Set -%s"), settings.strProject.c_str()));
        return false;
    }
    if (settings.strHost.empty()) {
        ClientLog(LogKind::Error, EXLC("HostName is NULL"));
        return false;
    }
    std::string host;
    int port = 0;
    const int rc = SplitServerAddress(settings.strHost, &host, &port)
                       ? ftp.Connect(host, port, login, password)
                       : static_cast<int>(pal::FtpClient::kBadHostname);
    // The address is logged as configured, with its port if it has one. The login and password
    // stay out of the message.
    if (rc != 0) {
        ClientLog(LogKind::Error, Fmt("%s (%s)", FtpConnectErrorText(rc), settings.strHost.c_str()));
        ftp.Close();
        return false;
    }
    const int type = ftp.SetTransferType(pal::FtpClient::kImage);
    if (type != 0) {
        ftp.Close();
        ClientLog(LogKind::Error, Fmt(EXLC("SetTransferType Fail (%d)"), type));
        return false;
    }
    ftp.TakeResponseLines();
    return true;
}

}  // namespace

pal::HRESULT FtpUpLoadFile(const FtpSettings& settings, const std::string& strLoginName,
                           const std::string& strPassword, const std::string& strHostFile,
                           const std::string& strLocalFile, std::int16_t sMode) {
    std::error_code ec;
    const fs::path local = fs::absolute(strLocalFile, ec);
    // The order counts: ec still holds the result of fs::absolute when it is tested, and
    // is_regular_file then overwrites it.
    if (strLocalFile.empty() || ec || !fs::is_regular_file(local, ec)) {
        ClientLog(LogKind::Error, Fmt(EXLC("UpLoad file does not exist -%s"), strLocalFile.c_str()));
        return pal::E_FAIL;
    }
    // The host path goes into a command line of its own below: no line breaks.
    if (HasLineBreak(strHostFile)) {
        // Reported as code 3, the number that the send texts of RunFtpDd give to a failed STOR
        // command. No connection has been opened yet.
        ClientLog(LogKind::Error, Fmt(EXLC("Send File Failed!(%d) (%s)"), 3, settings.strHost.c_str()));
        return pal::E_FAIL;
    }
    pal::FtpClient ftp;
    if (!OpenSession(settings, strLoginName, strPassword, ftp)) return pal::E_FAIL;
    const int rc = ftp.SendFile(local.string(), strHostFile);
    if (rc != 0) {
        ClientLog(LogKind::Error, Fmt(EXLC("Send File Failed!(%d) (%s)"), rc, settings.strHost.c_str()));
        ftp.Close();
        return pal::E_FAIL;
    }
    // The session is the logged-in user's: only the mode is set, its answer is not needed.
    ftp.SendCommand(Fmt("SITE CHMOD %d %s", static_cast<int>(sMode), strHostFile.c_str()));
    ftp.Close();
    ClientLog(LogKind::Trace, EXLC("Ftp File Upload Succeed!"));
    // Success means that the file was sent; a server that refuses the mode change does not alter
    // the result.
    return pal::S_OK;
}

pal::HRESULT FtpDownLoadFile(const FtpSettings& settings, const std::string& strLoginName,
                             const std::string& strPassword, const std::string& strHostFile,
                             const std::string& strLocalFile) {
    pal::FtpClient ftp;
    if (!OpenSession(settings, strLoginName, strPassword, ftp)) return pal::E_FAIL;
    // Runs after the session is open, so a failed login leaves the cached copies alone. A receive
    // that fails later does not bring them back.
    ClearCachedCopies(WindowsFolder(settings), strLocalFile);
    const int rc = ftp.ReceiveFile(strLocalFile, strHostFile);
    ftp.Close();
    if (rc != 0) {
        ClientLog(LogKind::Error, Fmt(EXLC("Receive File Failed!(%d) (%s)"), rc, settings.strHost.c_str()));
        return pal::E_FAIL;
    }
    ClientLog(LogKind::Trace, EXLC("Ftp File Download Succeed"));
    return pal::S_OK;
}

void ClearCachedCopies(const std::string& strWindowsDir, const std::string& strLocalFile) {
    const fs::path file = fs::path(strLocalFile).filename();
    // A path that ends in a separator has no file name. Its empty stem and extension would match
    // every file in the cache folders.
    if (file.empty() || file == "." || file == "..") return;
    // The browser keeps its copies as the name, a number in brackets and the extension
    // ("list[1].txt"): every file of the name, anything, then the extension goes, compared
    // without regard to case as the Windows folder does.
    const std::string stem = file.stem().string(), ext = file.extension().string();
    const auto matches = [&](const std::string& name) {
        // The length test comes first because the subtraction below would wrap for a name shorter
        // than the extension. It also keeps stem and extension from sharing characters. For
        // "list.txt" both "list[1].txt" and "LIST.TXT" match.
        return name.size() >= stem.size() + ext.size() &&
               pal::EqualsNoCase(std::string_view(name).substr(0, stem.size()), stem) &&
               pal::EqualsNoCase(std::string_view(name).substr(name.size() - ext.size()), ext);
    };
    const fs::path cache = fs::path(strWindowsDir) / "Temporary Internet Files";
    std::vector<fs::path> folders = {cache};
    for (int i = 1; i <= 4; ++i)
        folders.push_back(cache / Fmt("Cache%d", i));
    for (const auto& folder : folders) {
        std::error_code ec;
        // Matches are collected first and removed after the walk, because deleting entries while a
        // directory_iterator runs leaves open what it still reports.
        std::vector<fs::path> copies;
        // A missing cache folder sets ec, so the loop does not start and the next folder is tried.
        // is_regular_file follows links, hence the separate is_symlink test.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec) && matches(it->path().filename().string()))
                copies.push_back(it->path());
        for (const auto& copy : copies)
            fs::remove(copy, ec);
    }
}

}  // namespace wexcli::ftp
