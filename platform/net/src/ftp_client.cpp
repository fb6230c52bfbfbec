/*
 * Runs FTP sessions on one libcurl easy handle that is kept from Connect to Close, so its control
 * connection can be reused. Each operation checks its arguments and the connected flag, calls
 * Prepare to rebuild the handle's options, adds its own, and runs Perform. Meanwhile OnDebug
 * watches the control connection and collects reply lines, the last reply code and the last
 * command verb. The operations then translate libcurl's error code into the class's own results,
 * and Connect also uses the verb to tell which login step failed.
 */
#include "pal/ftp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "curl_init.h"

namespace pal {
namespace {

bool HasLineBreak(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    // A line break inside an argument would end the FTP command early and start another one.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Host names, IPv4 addresses and bracketed IPv6 addresses; nothing that could change the URL.
bool ValidHost(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[') {
        // At least one character must stand between the brackets: "[::1]" passes with "::1"
        // checked, "[]" does not.
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2)) {
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        }
        return true;
    }
    for (char c : host) {
        // A colon is refused here, so "host:21" fails and the port can only come from the port
        // argument.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
    }
    return true;
}

// A host path as the path of an ftp URL: every byte but the unreserved ones and inner '/'
// percent-encoded; a leading '/' as %2F so that it reaches the server.
std::string EncodePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // "/pub/a b" becomes "%2Fpub/a%20b": the first slash is encoded, the inner one stays, and
        // the blank (0x20) gives the digits 2 and 0.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (c == '/' && i != 0)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string CommandVerb(std::string_view line) {
    // Without a blank or line end the result is npos, and substr then takes the whole line.
    const auto end = line.find_first_of(" \r\n");
    std::string verb(line.substr(0, end));
    for (char& c : verb)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return verb;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Holds the session state that outlives a single request. Its address is given to libcurl as the
// debug callback's data, so it must stay in place while the handle exists.
struct FtpClient::Impl {
    Options options;
    CURL* curl = nullptr;
    std::string baseUrl;  // "ftp://host:port"
    std::string user;
    std::string password;
    bool connected = false;
    std::vector<std::string> lines;
    std::string partial;  // a reply line not yet ended
    // Cleared by Perform, so after a request it is empty or names a command sent during that
    // request.
    std::string lastVerb;
    int lastCode = 0;

    // Runs before the members are destroyed, so a callback made during curl_easy_cleanup still
    // finds them alive.
    ~Impl() { Reset(); }

    // Drops the handle and the login but keeps lines and lastCode, so the server's replies can
    // still be read after a failed Connect or a Close. Calling it again without a handle does no
    // harm.
    void Reset() {
        if (curl) curl_easy_cleanup(curl);
        curl = nullptr;
        connected = false;
        // Wipe the credentials rather than leave them in freed memory.
        std::fill(password.begin(), password.end(), '\0');
        password.clear();
        user.clear();
    }

    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* impl = static_cast<Impl*>(self);
        const std::string_view text(data, size);
        if (type == CURLINFO_HEADER_OUT) {
            // Only the verb is stored: "PASS x" leaves "PASS", and the argument is not kept.
            impl->lastVerb = CommandVerb(text);
        } else if (type == CURLINFO_HEADER_IN) {
            // A reply can arrive in pieces: "331 Ne" waits in partial until "ed password\r\n"
            // completes the line.
            impl->partial.append(text);
            std::size_t pos;
            while ((pos = impl->partial.find('\n')) != std::string::npos) {
                std::string line = impl->partial.substr(0, pos);
                impl->partial.erase(0, pos + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // Only a bare code or a code followed by a blank sets lastCode. In a multi-line
                // reply "230-Welcome" is just collected, and "230 Done" sets 230.
                if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                    (line.size() == 3 || line[3] == ' ')) {
                    impl->lastCode = std::atoi(line.substr(0, 3).c_str());
                }
                impl->lines.push_back(std::move(line));
            }
        }
        return 0;
    }

    // Sets the options every request shares and the URL; resets the per-request ones.
    void Prepare(const std::string& url) {
        // Drops options left by the previous request, such as NOBODY or a QUOTE list that has
        // since been freed, but keeps live connections, so the control connection survives.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        // The reset removed the login as well, and libcurl reuses an FTP connection only for the
        // same credentials, so they are set for every request.
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSec);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, options.responseTimeoutSec);
        // Keeps libcurl from using signals for its time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // The whole path goes into the RETR or STOR command, with no CWD steps before it.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds OnDebug; nothing is printed
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Impl::OnDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, type == kAscii ? 1L : 0L);
    }

    CURLcode Perform() {
        lastVerb.clear();
        return curl_easy_perform(curl);
    }

    // Lives here because the reset in Prepare forgets it; Prepare applies it again to each
    // request.
    int type = kImage;
};

FtpClient::FtpClient() : FtpClient(Options{}) {}

FtpClient::FtpClient(Options options) : m_impl(std::make_unique<Impl>()) {
    // Must come before the first curl_easy_init, which Connect makes.
    CurlGlobalInit();
    m_impl->options = options;
}

FtpClient::~FtpClient() = default;

int FtpClient::Connect(const std::string& host, int port, const std::string& user,
                       const std::string& password) {
    // Comes before the argument checks, so even a refused call ends the previous session.
    Close();
    if (!ValidHost(host) || port <= 0 || port > 65535) return kBadHostname;
    if (HasLineBreak(user)) return kUserNotAccepted;
    if (HasLineBreak(password)) return kPassNotAccepted;
    Impl& d = *m_impl;
    d.curl = curl_easy_init();
    if (d.curl == nullptr) return kConnectionFailed;
    d.baseUrl = "ftp://" + host + ":" + std::to_string(port);
    d.user = user;
    d.password = password;
    d.type = kImage;
    d.lines.clear();
    d.partial.clear();
    d.lastCode = 0;

    d.Prepare(d.baseUrl + "/");
    // With no body wanted, the request serves only to connect and log in.
    curl_easy_setopt(d.curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = d.Perform();
    if (rc == CURLE_OK) {
        d.connected = true;
        return kConnectOk;
    }
    // Taken before Reset, because closing the connection may send a further command that OnDebug
    // would record.
    const std::string verb = d.lastVerb;
    d.Reset();
    const bool inLogin = verb == "USER" || verb == "PASS" || verb == "ACCT";
    // The same libcurl error means different things at different steps. A time-out after PASS
    // gives kPassNoResponse, while one before any command, when the greeting never came, gives
    // kNoResponse.
    switch (rc) {
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kBadHostname;
        case CURLE_COULDNT_CONNECT:
            return kConnectionFailed;
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
            if (verb == "USER") return kUserNoResponse;
            if (verb == "PASS") return kPassNoResponse;
            if (verb == "ACCT") return kAcctNoResponse;
            return kNoResponse;
        case CURLE_LOGIN_DENIED:
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_WEIRD_SERVER_REPLY:
            if (verb == "USER") return kUserNotAccepted;
            if (verb == "PASS") return kPassNotAccepted;
            if (verb == "ACCT") return kAcctNotAccepted;
            return inLogin ? kUserNotAccepted : kConnectionRejected;
        default:
            return kConnectionFailed;
    }
}

bool FtpClient::IsConnected() const {
    return m_impl->connected;
}

std::vector<std::string> FtpClient::TakeResponseLines() {
    std::vector<std::string> out;
    out.swap(m_impl->lines);
    return out;
}

int FtpClient::GetLastReplyCode() const {
    return m_impl->lastCode;
}

int FtpClient::SetTransferType(int type) {
    if (type != kAscii && type != kImage) return kTypeInvalid;
    Impl& d = *m_impl;
    if (!d.connected) return kTypeNoResponse;
    // Set before Prepare, which reads it to choose text or binary transfer.
    d.type = type;
    d.Prepare(d.baseUrl + "/");
    curl_easy_setopt(d.curl, CURLOPT_NOBODY, 1L);
    curl_slist* cmds = curl_slist_append(nullptr, type == kAscii ? "TYPE A" : "TYPE I");
    curl_easy_setopt(d.curl, CURLOPT_QUOTE, cmds);
    const CURLcode rc = d.Perform();
    // Freed only after Perform, since libcurl keeps the pointer to the list and does not copy it.
    curl_slist_free_all(cmds);
    if (rc == CURLE_OK) return kTypeOk;
    // A quote error means the server answered with a refusal; other failures are reported as no
    // response.
    return rc == CURLE_QUOTE_ERROR ? kTypeDenied : kTypeNoResponse;
}

namespace {

// Maps the errors that ReceiveFile and SendFile have in common. Both require a logged-in session,
// so a failed connect is taken to concern the data connection. Anything not listed, including a
// failed local write during a download, becomes kTerminated.
int CommonTransferResult(CURLcode rc) {
    switch (rc) {
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_COULDNT_CONNECT:
            return FtpClient::kDataPortFailed;
        case CURLE_FTP_PORT_FAILED:
            return FtpClient::kPortCommandFailed;
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_UPLOAD_FAILED:
            return FtpClient::kCommandFailed;
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return FtpClient::kServerConnectFailed;
        default:
            return FtpClient::kTerminated;
    }
}

// Opens the local file only when the first data arrives, so a refused RETR does not truncate an
// existing file.
struct Download {
    std::string path;
    FilePtr file;
    bool failed = false;

    static size_t Write(char* data, size_t size, size_t count, void* self) {
        auto* d = static_cast<Download*>(self);
        // Returning fewer bytes than were offered makes libcurl abort the transfer with a write
        // error.
        if (!d->Open()) return 0;
        return std::fwrite(data, size, count, d->file.get()) * size;
    }
    bool Open() {
        // The failed flag stops a second attempt after fopen has failed once.
        if (!file && !failed) {
            file.reset(std::fopen(path.c_str(), "wb"));
            failed = !file;
        }
        return file != nullptr;
    }
};

}  // namespace

int FtpClient::ReceiveFile(const std::string& localPath, const std::string& hostPath) {
    Impl& d = *m_impl;
    if (!d.connected) return kTerminated;
    if (hostPath.empty() || HasLineBreak(hostPath) || localPath.empty()) return kCommandFailed;
    Download sink{localPath, nullptr};
    d.Prepare(d.baseUrl + "/" + EncodePath(hostPath));
    curl_easy_setopt(d.curl, CURLOPT_WRITEFUNCTION, &Download::Write);
    curl_easy_setopt(d.curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = d.Perform();
    if (rc == CURLE_OK) {
        // An empty file brings no data: create it now.
        if (!sink.Open()) return kTerminated;
        // Brings out write errors still hidden in the stdio buffer, such as a full disk, before
        // success is reported.
        if (std::fflush(sink.file.get()) != 0) return kTerminated;
        return kTransferOk;
    }
    return CommonTransferResult(rc);
}

int FtpClient::SendFile(const std::string& localPath, const std::string& hostPath) {
    Impl& d = *m_impl;
    if (!d.connected) return kTerminated;
    if (hostPath.empty() || HasLineBreak(hostPath)) return kCommandFailed;
    std::error_code ec;
    // Checked first because fopen can succeed on a directory in read mode. With ec passed, a
    // missing path gives false instead of an exception.
    if (!std::filesystem::is_regular_file(localPath, ec)) return kLocalFileFailed;
    FilePtr file(std::fopen(localPath.c_str(), "rb"));
    if (!file) return kLocalFileFailed;
    const auto size = std::filesystem::file_size(localPath, ec);
    if (ec) return kLocalFileFailed;
    d.Prepare(d.baseUrl + "/" + EncodePath(hostPath));
    curl_easy_setopt(d.curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d.curl, CURLOPT_READDATA, file.get());  // default reader: fread
    curl_easy_setopt(d.curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    const CURLcode rc = d.Perform();
    // The two accept errors are handled here because sending tells them apart, whereas
    // CommonTransferResult gives kServerConnectFailed for both.
    switch (rc) {
        case CURLE_OK:
            return kTransferOk;
        case CURLE_READ_ERROR:
        case CURLE_ABORTED_BY_CALLBACK:
            return kLocalFileFailed;
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return kServerConnectFailed;
        case CURLE_FTP_ACCEPT_FAILED:
            return kAcceptFailed;
        default:
            return CommonTransferResult(rc);
    }
}

bool FtpClient::SendCommand(const std::string& line) {
    Impl& d = *m_impl;
    if (!d.connected || line.empty() || HasLineBreak(line)) return false;
    d.Prepare(d.baseUrl + "/");
    curl_easy_setopt(d.curl, CURLOPT_NOBODY, 1L);
    curl_slist* cmds = curl_slist_append(nullptr, line.c_str());
    // The command travels as a quote on a request without a body, so no data connection is needed;
    // a reply of 400 or above makes Perform fail.
    curl_easy_setopt(d.curl, CURLOPT_QUOTE, cmds);
    const CURLcode rc = d.Perform();
    curl_slist_free_all(cmds);
    return rc == CURLE_OK;
}

void FtpClient::Close() {
    m_impl->Reset();
}

}  // namespace pal
