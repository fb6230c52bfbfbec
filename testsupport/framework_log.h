#pragma once

// The framework log's general lines switched on for a test (master, error, warning and trace),
// so that they reach the debug output the test reads, and the master switch off again at its end.

#include <cstdint>

#include "pal/shared_memory.h"

namespace qbtest {

class FrameworkLogOn {
public:
    // False when the switches' shared block could not be opened.
    bool Open() {
        if (!block_.Open("ZELLOG_SHAREMEM_6AC94225_E1D7_4B5C_BFEF_2FAC474A8FDA", 52)) return false;
        auto* switches = static_cast<std::int32_t*>(block_.data());
        for (int i = 0; i < 4; ++i)
            switches[i] = 1;
        return true;
    }
    // Only the communication client's subscription lines (subject and subscription type), no
    // general lines. False when the switches' shared block could not be opened.
    bool OpenClientSubscriptions() {
        if (!block_.Open("ZELLOG_SHAREMEM_6AC94225_E1D7_4B5C_BFEF_2FAC474A8FDA", 52)) return false;
        auto* switches = static_cast<std::int32_t*>(block_.data());
        for (int i = 1; i < 4; ++i)
            switches[i] = 0;
        switches[kClientSubscriptions] = 1;
        switches[0] = 1;
        return true;
    }
    void Close() {
        if (!block_.IsOpen()) return;
        static_cast<std::int32_t*>(block_.data())[0] = 0;
        static_cast<std::int32_t*>(block_.data())[kClientSubscriptions] = 0;
    }
    ~FrameworkLogOn() { Close(); }

private:
    static constexpr int kClientSubscriptions = 10;  // after master, 3 levels, 4 server kinds, RQ, RP
    pal::SharedMemory block_;
};

}  // namespace qbtest
