// Child process for the cross-process tests of pal_core: one subcommand per run.
// It inherits the test's session (QB_SESSION, XDG_RUNTIME_DIR) from the environment.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "pal/shared_memory.h"
#include "pal/sync.h"
#include "pal/timer_queue.h"

namespace {

using namespace std::chrono_literals;

[[noreturn]] void SleepForever() {
    for (;;)
        std::this_thread::sleep_for(1h);
}

void Touch(const std::string& path) {
    std::ofstream(path) << "ready";
}

int Usage() {
    std::fprintf(stderr, "pal_core_child: unknown or incomplete subcommand\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string cmd = argv[1];
    auto arg = [&](int i) { return std::string(i + 2 < argc ? argv[i + 2] : ""); };
    int nargs = argc - 2;

    if (cmd == "exit" && nargs == 1) return std::stoi(arg(0));
    if (cmd == "sleep" && nargs == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg(0))));
        return 0;
    }
    // cwd-env FILE VAR: writes the working folder and $VAR, one a line.
    if (cmd == "cwd-env" && nargs == 2) {
        const char* value = std::getenv(arg(1).c_str());
        std::ofstream(arg(0)) << std::filesystem::current_path().string() << "\n"
                              << (value ? value : "<unset>") << "\n";
        return 0;
    }

    // shm-write NAME EXPECT TEXT: opens an existing mapping, checks its text, writes TEXT.
    if (cmd == "shm-write" && nargs == 3) {
        pal::SharedMemory m;
        if (!m.Open(arg(0), 4096) || !m.AlreadyExisted()) return 3;
        if (std::string(static_cast<char*>(m.data())) != arg(1)) return 4;
        std::strcpy(static_cast<char*>(m.data()), arg(2).c_str());
        return 0;
    }
    // shm-hold NAME TEXT READYFILE: creates a mapping, writes TEXT, touches READYFILE, waits.
    if (cmd == "shm-hold" && nargs == 3) {
        pal::SharedMemory m;
        if (!m.Open(arg(0), 4096) || m.AlreadyExisted()) return 3;
        std::strcpy(static_cast<char*>(m.data()), arg(1).c_str());
        Touch(arg(2));
        SleepForever();
    }
    // shm-race NAME N: opens, counts itself in, waits until N have; 10 created, 11 opened.
    if (cmd == "shm-race" && nargs == 2) {
        pal::SharedMemory m;
        if (!m.Open(arg(0), 4096)) return 3;
        std::atomic_ref<std::uint32_t> count(*static_cast<std::uint32_t*>(m.data()));
        count.fetch_add(1);
        auto limit = std::chrono::steady_clock::now() + 20s;
        while (count.load() < static_cast<std::uint32_t>(std::stoi(arg(1)))) {
            if (std::chrono::steady_clock::now() > limit) return 4;
            std::this_thread::sleep_for(1ms);
        }
        return m.AlreadyExisted() ? 11 : 10;
    }

    // event-set NAME: sets an existing event.
    if (cmd == "event-set" && nargs == 1) {
        pal::NamedEvent e;
        if (!e.OpenExisting(arg(0))) return 3;
        return e.Set() ? 0 : 4;
    }
    // event-wait NAME READY MS: sets event READY, then waits on NAME; 0 signalled, 1 timeout.
    if (cmd == "event-wait" && nargs == 3) {
        pal::NamedEvent e;
        pal::NamedEvent ready;
        if (!e.OpenExisting(arg(0)) || !ready.OpenExisting(arg(1))) return 3;
        ready.Set();
        pal::DWORD r = e.Wait(static_cast<pal::DWORD>(std::stoul(arg(2))));
        return r == pal::WAIT_OBJECT_0 ? 0 : r == pal::WAIT_TIMEOUT ? 1 : 5;
    }
    // mutex-hold NAME READY: takes the mutex, sets event READY, waits to be killed.
    if (cmd == "mutex-hold" && nargs == 2) {
        pal::NamedMutex mutex;
        pal::NamedEvent ready;
        if (!mutex.Open(arg(0)) || !ready.OpenExisting(arg(1))) return 3;
        if (mutex.Wait(pal::INFINITE) != pal::WAIT_OBJECT_0) return 4;
        ready.Set();
        SleepForever();
    }

    // timer-exit: returns from main while a timer callback of the process-wide queue is
    // running and another keeps firing; the process must end normally.
    if (cmd == "timer-exit" && nargs == 0) {
        std::atomic<bool> running{false};
        static std::atomic<int> ticks{0};
        pal::TimerQueue::Instance().Add([] { ticks.fetch_add(1); }, 0ms, 1ms);
        pal::TimerQueue::Instance().Add(
            [&running] {
                running = true;
                for (;;)
                    std::this_thread::sleep_for(10ms);
            },
            0ms);
        while (!running || ticks.load() < 1)
            std::this_thread::sleep_for(1ms);
        return 0;
    }
    return Usage();
}
