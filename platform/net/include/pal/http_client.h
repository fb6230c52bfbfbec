#pragma once

// An HTTP/1.1 GET client on libcurl, in place of the platform's internet session calls: a GET
// of one object from one server, directly or through an HTTP proxy or a SOCKS4 proxy, with an
// agent text, "no cache" request headers and no redirects followed. The body is handed to the
// caller in blocks of at most 1024 bytes; a cancel test is polled at least every
// `pollInterval` while the transfer runs, also while the server sends nothing, and a transfer
// that receives nothing for `stallTimeoutSec` fails.
//
// Proxy credentials go to the proxy only (Proxy-Authorization, or the SOCKS4 user id); they are
// never sent to the server itself. Paths with control characters, blanks or anything but
// printable ASCII are refused before anything is sent: callers percent-encode their segments.

#include <chrono>
#include <functional>
#include <string>

#include "qb/export.h"

namespace pal {

class QB_EXPORT HttpClient {
public:
    enum ProxyType { kNoProxy = 0, kHttpProxy = 1, kSocks4Proxy = 2 };
    struct Proxy {
        ProxyType type = kNoProxy;
        std::string host;
        int port = 0;
        std::string user;      // empty: no proxy credentials
        std::string password;  // HTTP proxies only (SOCKS4 carries a user id alone)
    };
    struct Options {
        std::string agent;
        Proxy proxy;
        long connectTimeoutSec = 30;
        long stallTimeoutSec = 60;
        std::chrono::milliseconds pollInterval{100};
        // GET over TLS (https): the server's certificate and name are checked against the
        // system's certificate authorities, or against those in `caFile` when it is given.
        bool https = false;
        std::string caFile;
    };

    // Results of Get.
    enum Result {
        kOk = 0,             // the whole body was received (or the status was refused, see below)
        kBadRequest = 1,     // the request could not be made (bad host or path)
        kSendFailed = 2,     // no connection to the server or proxy, or no answer
        kStatusRefused = 3,  // the status check refused the answer; no body byte was handed over
        kCancelled = 4,      // the cancel test answered true
        kReadFailed = 5,     // the connection broke or stalled while the body was read
        kSinkStopped = 6,    // the sink refused a block
    };
    struct Response {
        Result result = kBadRequest;
        long status = 0;  // the HTTP status, 0 when none arrived
    };

    // Called once with the status before the first body block (or at the end of a transfer
    // without a body): false refuses the answer.
    using StatusCheck = std::function<bool(long status)>;
    // One block of the body (1 to 1024 bytes): false stops the transfer.
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    // Polled while the transfer runs: true cancels it.
    using CancelTest = std::function<bool()>;

    explicit HttpClient(Options options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const Options& options() const { return options_; }

    // GET http://host[:port]path (https with Options::https); port 0 is the scheme's default
    // port. `path` starts with '/'.
    Response Get(const std::string& host, int port, const std::string& path, const StatusCheck& status,
                 const Sink& sink, const CancelTest& cancel) const;

    // Percent-encodes one path segment (everything but unreserved characters).
    static std::string EncodeSegment(const std::string& segment);

private:
    Options options_;
};

}  // namespace pal
