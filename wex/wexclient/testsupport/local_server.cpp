#include "wexclient_test/local_server.h"

#include <cstring>

#include "zelutil/coreutil.h"

namespace wexcli_test {

namespace {

CWexSocket* g_socket = nullptr;

}  // namespace

void SetServerSocket(CWexSocket* socket) {
    g_socket = socket;
}

std::unique_ptr<wexcli::IServerObject> MakeServer(pal::HRESULT* hr) {
    *hr = pal::S_OK;
    return std::make_unique<LocalServer>(*g_socket);
}

std::vector<std::uint8_t> MakeReply(const std::string& body, const std::string& msg, std::uint32_t flags) {
    std::vector<std::uint8_t> r(220 + msg.size() + body.size(), 0);
    std::int32_t lens[4] = {static_cast<std::int32_t>(r.size()), 220, static_cast<std::int32_t>(msg.size()),
                            static_cast<std::int32_t>(body.size())};
    for (auto& l : lens)
        nhioconv_i4(&l);
    std::memcpy(r.data(), lens, sizeof lens);
    std::memcpy(r.data() + 212, &flags, 4);
    std::memcpy(r.data() + 220, msg.data(), msg.size());
    std::memcpy(r.data() + 220 + msg.size(), body.data(), body.size());
    return r;
}

}  // namespace wexcli_test
