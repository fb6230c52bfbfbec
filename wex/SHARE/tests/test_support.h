#pragma once

// Shared helpers of the queue layer's tests: the log capture of log_capture.h, an owner that
// records its reports, reply and publication record makers and a wait on another thread.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "wexshare/base_object.h"
#include "wexshare/records.h"

namespace wexshare_test {

// Runs until `done` holds; the other thread's progress is what is awaited, not time.
template <class F>
void SpinUntil(F done) {
    while (!done())
        std::this_thread::yield();
}

// An owner that records what the queue layer reports.
class RecordingOwner : public wexshare::CBaseObject {
public:
    std::int32_t GetServerPid() override { return server_pid; }
    void OnServerKill(std::int32_t lCookie) override { killed.push_back(lCookie); }
    void OnServerDead(std::int32_t lValue) override { dead.push_back(lValue); }

    std::int32_t server_pid = 0;
    std::vector<std::int32_t> killed;
    std::vector<std::int32_t> dead;
};

// A reply record on the heap, zeroed, with an index id, a subject and a text body.
inline std::unique_ptr<wexshare::MEM_RP_SLOT> MakeReply(std::int32_t index, const std::string& body = {}) {
    auto rp = std::make_unique<wexshare::MEM_RP_SLOT>();
    rp->lIndexID = index;
    rp->lRqID = 10 + index;
    std::strcpy(rp->szSubject, "jxots.test.reply");
    rp->lDataLen = static_cast<std::int32_t>(body.size());
    std::memcpy(rp->szData, body.data(), body.size());
    return rp;
}

inline wexshare::MEM_PB_HEAD MakePublication(const std::string& body) {
    wexshare::MEM_PB_HEAD pb{};
    pb.bIsUsed = 1;
    std::strcpy(pb.szSubject, "jxpb.test.quote");
    pb.lDataLen = static_cast<std::int32_t>(body.size());
    std::memcpy(pb.szData, body.data(), body.size());
    return pb;
}

}  // namespace wexshare_test
