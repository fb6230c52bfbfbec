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
    void Close() {
        if (block_.IsOpen()) static_cast<std::int32_t*>(block_.data())[0] = 0;
    }
    ~FrameworkLogOn() { Close(); }

private:
    pal::SharedMemory block_;
};

}  // namespace qbtest
