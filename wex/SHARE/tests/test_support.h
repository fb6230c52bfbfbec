#pragma once

// Shared helpers of the queue layer's tests: a log capture, an owner that records its reports
// and a reply record maker.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pal/debug.h"
#include "pal/shared_memory.h"
#include "wexshare/base_object.h"
#include "wexshare/records.h"

namespace wexshare_test {

// Switches the framework log on for this session (every switch but the route to the log
// console) and collects the lines written to the debugger output.
class LogCapture {
public:
    LogCapture() {
        if (block_.Open("ZELLOG_SHAREMEM_6AC94225_E1D7_4B5C_BFEF_2FAC474A8FDA", 13 * 4)) {
            auto* sw = static_cast<std::int32_t*>(block_.data());
            std::fill(sw, sw + 12, 1);
            sw[12] = 0;
        }
        pal::SetDebugOutputSink([this](std::string_view line) { lines_->emplace_back(line); });
    }
    ~LogCapture() {
        pal::SetDebugOutputSink({});
        if (block_.IsOpen()) std::fill_n(static_cast<std::int32_t*>(block_.data()), 13, 0);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return *lines_; }
    bool Contains(std::string_view text) const {
        return std::any_of(lines_->begin(), lines_->end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    void Clear() { lines_->clear(); }

private:
    pal::SharedMemory block_;
    std::shared_ptr<std::vector<std::string>> lines_ = std::make_shared<std::vector<std::string>>();
};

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
