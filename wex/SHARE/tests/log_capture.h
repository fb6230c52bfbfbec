#pragma once

// A log capture for the tests of the queue layer and of the server.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pal/debug.h"
#include "pal/shared_memory.h"

namespace wexshare_test {

// Switches the framework log on for this session (every switch but the route to the log
// console) and collects the lines written to the debugger output, from any thread.
class LogCapture {
public:
    LogCapture() {
        if (block_.Open("ZELLOG_SHAREMEM_6AC94225_E1D7_4B5C_BFEF_2FAC474A8FDA", 13 * 4)) {
            auto* sw = static_cast<std::int32_t*>(block_.data());
            std::fill(sw, sw + 12, 1);
            sw[12] = 0;
        }
        pal::SetDebugOutputSink([lines = lines_](std::string_view line) {
            std::lock_guard lock(*lines.first);
            lines.second->emplace_back(line);
        });
    }
    ~LogCapture() {
        pal::SetDebugOutputSink({});
        if (block_.IsOpen()) std::fill_n(static_cast<std::int32_t*>(block_.data()), 13, 0);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int Count(std::string_view text) const {
        std::lock_guard lock(*lines_.first);
        return static_cast<int>(
            std::count_if(lines_.second->begin(), lines_.second->end(),
                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    std::string All() const {
        std::lock_guard lock(*lines_.first);
        std::string all;
        for (const auto& l : *lines_.second)
            all += l + "\n";
        return all;
    }
    void Clear() {
        std::lock_guard lock(*lines_.first);
        lines_.second->clear();
    }

private:
    pal::SharedMemory block_;
    std::pair<std::shared_ptr<std::mutex>, std::shared_ptr<std::vector<std::string>>> lines_{
        std::make_shared<std::mutex>(), std::make_shared<std::vector<std::string>>()};
};

}  // namespace wexshare_test
