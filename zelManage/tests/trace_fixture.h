#pragma once

// A recorder on a manual-clock timer queue, with its own client log, a fake window channel,
// a recording sink and a recording console.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "fakes.h"
#include "mnglog.h"
#include "pal/timer_queue.h"
#include "qbtest.h"
#include "userlog.h"

namespace zelmng_test {

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        userlog.SetLogFolder(qbtest::MakeTempSubdir(qbtest::PerTest("trade/System/log")));
    }

    // Base time now (or at `seconds`), sink set, started.
    void StartTrace(bool with_sink = true, std::int64_t seconds = std::time(nullptr)) {
        if (with_sink) trace.SetSink(&sink);
        SetBase(seconds);
        trace.Start();
    }
    void SetBase(std::int64_t seconds) {
        const BaseTime base = MakeBaseTime(seconds);
        trace.SetBaseTime(base.time_low, base.time_high, base.counter_low, base.counter_high);
    }
    void ConnectConsole() { trace.LoadVocabulary(&console); }
    void Advance(long long ms) { queue.Advance(std::chrono::milliseconds(ms)); }

    std::string Report(unsigned int max_bytes = 61440, int* count = nullptr) {
        int ignored = -1;
        return trace.GetEventReport(max_bytes, count != nullptr ? count : &ignored);
    }
    std::string SettingReport(unsigned int max_bytes = 61440, int* count = nullptr) {
        int ignored = -1;
        return trace.GetSettingReport(max_bytes, count != nullptr ? count : &ignored);
    }
    // The records of a report, each without its closing "|".
    static std::vector<std::string> Records(const std::string& report) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t bar = report.find('|'); bar != std::string::npos; bar = report.find('|', start)) {
            out.push_back(report.substr(start, bar - start));
            start = bar + 1;
        }
        return out;
    }
    // A record without its "T=hhmmssmmm;" piece.
    static std::string WithoutTime(const std::string& record) {
        return record.size() > 12 && record.compare(0, 2, "T=") == 0 ? record.substr(12) : record;
    }

    pal::TimerQueue queue{pal::TimerQueue::ManualClock{}};
    FakeChannel channel;
    RecordingSink sink;
    RecordingConsole console;
    zelmng::CUserLog userlog{&queue};
    zelmng::CMngLog trace{&queue, &userlog, &channel};
};

}  // namespace zelmng_test
