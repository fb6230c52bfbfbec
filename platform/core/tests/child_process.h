#pragma once

// The helper child of the process and IPC tests: started with arguments, and ended by a guard
// when a failed assertion left it running.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/process.h"
#include "qbtest.h"

namespace paltest {

inline pal::DWORD SpawnChild(const std::vector<std::string>& args) {
    pal::DWORD pid = pal::Process::Spawn(qbtest::HelperPath("pal_core_child"), args);
    EXPECT_NE(pid, 0u);
    return pid;
}

// Ends a child that a failed assertion left running, so that it does not outlive the test.
struct ChildGuard {
    pal::DWORD pid = 0;
    ~ChildGuard() {
        if (pid != 0 && pal::Process::IsAlive(pid)) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 30000);
        }
    }
};

}  // namespace paltest
