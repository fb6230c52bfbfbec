/*
 * Performs one blocking HTTP or HTTPS GET with libcurl and streams the body to the caller's sink.
 * Get checks its arguments, builds the URL, configures an easy handle and drives it through a
 * multi handle, so that it can test for cancellation between rounds. During that loop curl calls
 * OnWrite, which has the status approved before the first byte is passed on. A Transfer on Get's
 * stack carries the outcome of those callbacks back to Get, which turns it, the curl result and
 * the HTTP status into one result code.
 */
#include "pal/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "curl_init.h"

namespace pal {

namespace {

// Blanks, control characters, DEL and bytes from 0x80 up all fail. Empty text passes, so callers
// test for emptiness themselves.
bool PrintableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F;
    });
}

// State shared between Get and OnWrite for one request. The pointers are borrowed from Get's
// arguments and handle, so it must not outlive that call.
struct Transfer {
    const HttpClient::StatusCheck* status = nullptr;
    const HttpClient::Sink* sink = nullptr;
    CURL* curl = nullptr;
    bool statusSeen = false;
    bool refused = false;
    bool sinkStopped = false;
    long code = 0;

    // Asks the caller's status test once and remembers the verdict; later calls only repeat it. An
    // empty test accepts each code.
    bool CheckStatus() {
        if (statusSeen) return !refused;
        statusSeen = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        refused = *status && !(*status)(code);
        return !refused;
    }
};

// Any return value other than the full size makes curl abort the transfer with a write error. The
// flags in Transfer let Get tell a refused status from a sink that stopped.
size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t total = size * count;
    if (!t->CheckStatus()) return 0;
    for (size_t done = 0; done < total;) {
        // The sink gets at most 1024 bytes per call, whatever curl delivers: 2500 bytes arrive as
        // 1024, 1024 and 452.
        const size_t block = std::min<size_t>(1024, total - done);
        if (*t->sink && !(*t->sink)(data + done, block)) {
            t->sinkStopped = true;
            return 0;
        }
        done += block;
    }
    return total;
}

struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

HttpClient::HttpClient(Options options) : options_(std::move(options)) {
    CurlGlobalInit();
}

HttpClient::~HttpClient() = default;

// Percent-encodes bytes outside the URL unreserved set. A blank is 0x20, so the two hex digits are
// 2 and 0, giving "%20". A slash is encoded too, so pass single segments, not whole paths.
std::string HttpClient::EncodeSegment(const std::string& segment) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : segment) {
        // Without the unsigned value, a byte from 0x80 up could be negative and index outside the
        // hex table.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
            u == '.' || u == '_' || u == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

HttpClient::Response HttpClient::Get(const std::string& host, int port, const std::string& path,
                                     const StatusCheck& status, const Sink& sink,
                                     const CancelTest& cancel) const {
    Response response;
    // These characters would move the borders between the URL's parts; in "a@b", for instance, "a"
    // would be read as a user name. A failed check returns the untouched response, which the tests
    // expect to be kBadRequest.
    if (host.empty() || !PrintableAscii(host) || host.find_first_of("/?#@") != std::string::npos ||
        path.empty() || path[0] != '/' || !PrintableAscii(path) || port < 0 || port > 65535)
        return response;

    std::string url = options_.https ? "https://" : "http://";
    // An IPv6 address needs brackets to keep its colons apart from the port: "::1" with port 8080
    // becomes "[::1]:8080". Port 0 leaves the scheme's default port.
    url += host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
    if (port != 0) url += ":" + std::to_string(port);
    url += path;

    std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
    std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    if (!curl || !multi) return response;
    CURL* c = curl.get();

    Transfer transfer;
    transfer.status = &status;
    transfer.sink = &sink;
    transfer.curl = c;

    std::unique_ptr<curl_slist, ListFree> headers;
    // Append returns the list head, which stays the same after the first entry. Ownership is
    // released first, as reset would otherwise free the list it is about to hold. Curl keeps only
    // the pointer, so the list must last as long as the transfer.
    for (const char* h : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"})
        headers.reset(curl_slist_append(headers.release(), h));

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, options_.https ? "https" : "http");
    if (options_.https) {
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.caFile.c_str());
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // A redirect is not followed; its 3xx code goes to the status test like other codes.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, options_.agent.c_str());
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 1024L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSec);
    // Fewer than 1 byte per second for stallTimeoutSec seconds ends the transfer with a timeout
    // error.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options_.stallTimeoutSec);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

    const Proxy& proxy = options_.proxy;
    std::string proxyUrl;
    if (proxy.type == kHttpProxy || proxy.type == kSocks4Proxy) {
        if (proxy.host.empty() || !PrintableAscii(proxy.host)) return response;
        proxyUrl = proxy.host + ":" + std::to_string(proxy.port);
        curl_easy_setopt(c, CURLOPT_PROXY, proxyUrl.c_str());
        // The option is read as a long through variable arguments, hence the casts from the enum.
        curl_easy_setopt(c, CURLOPT_PROXYTYPE,
                         proxy.type == kHttpProxy ? static_cast<long>(CURLPROXY_HTTP)
                                                  : static_cast<long>(CURLPROXY_SOCKS4));
        // SOCKS4 carries a user id but has no password field, so the password is set for HTTP
        // proxies only.
        if (!proxy.user.empty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
            if (proxy.type == kHttpProxy) {
                curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
                curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            }
        }
    } else {
        // Never a proxy from the environment.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    }

    curl_multi_add_handle(multi.get(), c);
    // At least 1 ms, so that an interval of 0 does not turn the loop into a busy wait.
    const int pollMs = static_cast<int>(std::max<long long>(1, options_.pollInterval.count()));
    CURLcode done = CURLE_OK;
    bool finished = false;
    bool cancelled = false;
    while (!finished) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            done = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                done = msg->data.result;
                finished = true;
            }
        }
        // Tested before cancellation, so a transfer that has just completed keeps its own result.
        if (finished) break;
        if (cancel && cancel()) {
            cancelled = true;
            break;
        }
        // Returns early on socket activity; otherwise pollMs limits how long a cancel request goes
        // unnoticed.
        curl_multi_poll(multi.get(), nullptr, 0, pollMs, nullptr);
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    curl_multi_remove_handle(multi.get(), c);

    // The flags come before the curl code, because a refusal or a stopped sink also shows up there
    // as a write error and would end as kReadFailed.
    if (cancelled) {
        response.result = kCancelled;
    } else if (transfer.refused) {
        response.result = kStatusRefused;
    } else if (transfer.sinkStopped) {
        response.result = kSinkStopped;
    } else if (done == CURLE_OK) {
        // A response without a body may never reach OnWrite, so the status test may run here for
        // the first time.
        response.result = transfer.CheckStatus() ? kOk : kStatusRefused;
    } else if (response.status == 0) {
        // Status 0 means that no HTTP response was received at all.
        response.result = done == CURLE_URL_MALFORMAT ? kBadRequest : kSendFailed;
    } else {
        response.result = kReadFailed;
    }
    return response;
}

}  // namespace pal
