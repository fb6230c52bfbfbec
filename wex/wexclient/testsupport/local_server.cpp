/*
 * Keeps the one server socket that a test registers and wraps it for each client that asks, and
 * builds reply messages byte by byte for tests to queue.
 */
#include "wexclient_test/local_server.h"

#include <cstddef>
#include <cstring>

#include "pal/com/hresult.h"
#include "wexlink/records.h"

namespace wexcli_test {

namespace {

// Not owned: the test clears it before its socket goes, since each LocalServer made from it holds
// a plain reference.
CWexSocket* g_socket = nullptr;

}  // namespace

void SetServerSocket(CWexSocket* socket) {
    g_socket = socket;
}

std::unique_ptr<wexcli::IServerObject> MakeServer(pal::HRESULT* hr) {
    if (g_socket == nullptr) {
        *hr = pal::REGDB_E_CLASSNOTREG;
        return nullptr;
    }
    *hr = pal::S_OK;
    return std::make_unique<LocalServer>(*g_socket);
}

std::vector<std::uint8_t> MakeReply(const std::string& body, const std::string& msg, std::uint32_t flags) {
    using wexlink::WexServiceHeader;
    constexpr std::size_t kHead = sizeof(WexServiceHeader);
    // With body "BODY" and msg "ok" the total is 220 + 2 + 4 = 226, and the body starts at 222.
    std::vector<std::uint8_t> r(kHead + msg.size() + body.size(), 0);
    wexlink::PutBE32(r.data() + offsetof(WexServiceHeader, nTotalLen), static_cast<std::uint32_t>(r.size()));
    wexlink::PutBE32(r.data() + offsetof(WexServiceHeader, nHeadLen), static_cast<std::uint32_t>(kHead));
    wexlink::PutBE32(r.data() + offsetof(WexServiceHeader, nMsgLen), static_cast<std::uint32_t>(msg.size()));
    wexlink::PutBE32(r.data() + offsetof(WexServiceHeader, nDataLen),
                     static_cast<std::uint32_t>(body.size()));
    // Copied in host byte order, unlike the big-endian lengths above.
    std::memcpy(r.data() + offsetof(WexServiceHeader, wSvcFlags), &flags, 4);
    std::memcpy(r.data() + kHead, msg.data(), msg.size());
    std::memcpy(r.data() + kHead + msg.size(), body.data(), body.size());
    return r;
}

}  // namespace wexcli_test
