#pragma once

// Client processes of a link as the tests stand them in: each with a notify window and its queue
// opened by the names the link gives, as the client side opens it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "paltest/recorder.h"
#include "wexshare/mng_qitem.h"
#include "wexshare/mng_recvq.h"

namespace hostlink_test {

struct QueueClient {
    paltest::RecorderTarget window{"WexClientNotify"};
    wexshare::CMngQItem queue{wexshare::QueueSide::Client};
    pal::DWORD cookie = 0;
};

// Attaches `count` clients to `recvq`, in cookie order; a client that cannot be attached fails
// the test and is left out.
inline std::vector<std::unique_ptr<QueueClient>> AttachClients(wexshare::CMngRecvQ& recvq, int count) {
    std::vector<std::unique_ptr<QueueClient>> clients;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<QueueClient>();
        std::string mapName, meteredName;
        c->cookie = recvq.AddClient("QBMain", 4242, c->window.hwnd(), &mapName, &meteredName);
        if (c->cookie == 0 || c->queue.OpenQueueMap(mapName.c_str(), meteredName.c_str()) == nullptr) {
            ADD_FAILURE() << "client " << i << " not attached";
            continue;
        }
        clients.push_back(std::move(c));
    }
    std::sort(clients.begin(), clients.end(),
              [](const auto& a, const auto& b) { return a->cookie < b->cookie; });
    return clients;
}

}  // namespace hostlink_test
