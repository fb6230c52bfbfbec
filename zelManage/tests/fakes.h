/*
 * Replaces the recorder's collaborators with objects that store each notification or message under
 * a mutex, because calls may come from threads other than the test's. Tests prepare the answers
 * first, such as window handles, parents and screen numbers, then run the recorder and read back
 * what was stored. The sink and the console can also run a test's callback from inside a
 * notification, after their lock is released. Two small helpers restore the working folder and
 * build the arguments for SetBaseTime.
 */
#pragma once

// Test doubles for the recorder's surroundings: the window channel, the main program's sink
// and a console object. Each records what it was given, with the calling thread.

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pal/clock.h"
#include "window_channel.h"
#include "zelManage/usertrace.h"

namespace zelmng_test {

// The field separator of log lines, as the tests expect to read it.
inline const std::string kSep = "\xA1\xCF";

// Puts the process's working folder back when a test that moves it ends.
class ScopedCwd {
public:
    // Remembers the folder at construction, so the object has to exist before the test changes it.
    ScopedCwd() : m_before(std::filesystem::current_path()) {}
    // Uses the error_code overload because an exception leaving a destructor would end the
    // process, for instance when the old folder is gone.
    ~ScopedCwd() {
        std::error_code ec;
        std::filesystem::current_path(m_before, ec);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path m_before;
};

// The fields are public for tests to set and read directly. A test that does so while other
// threads may still call in has to hold the lock itself.
class FakeChannel final : public zelmng::WindowChannel {
public:
    struct Post {
        pal::HWND window;
        pal::UINT message;
        pal::WPARAM wparam;
        pal::LPARAM lparam;
    };
    struct CopyData {
        pal::HWND window;
        pal::ULONG_PTR id;
        std::string bytes;
    };

    // Answers 0, meaning no console window, until a test sets the console handle.
    pal::HWND FindWindow(std::string_view title) override {
        std::lock_guard<std::mutex> guard(lock);
        ++find_calls;
        last_title = std::string(title);
        return console;
    }
    bool SendCopyData(pal::HWND window, pal::ULONG_PTR id, std::span<const std::byte> data,
                      pal::DWORD /*timeout_ms*/) override {
        std::lock_guard<std::mutex> guard(lock);
        // Copies the bytes, since the span only borrows the caller's buffer.
        sent.push_back({window, id, std::string(reinterpret_cast<const char*>(data.data()), data.size())});
        return true;
    }
    bool PostMessage(pal::HWND window, pal::UINT message, pal::WPARAM wparam, pal::LPARAM lparam) override {
        std::lock_guard<std::mutex> guard(lock);
        posted.push_back({window, message, wparam, lparam});
        return true;
    }
    pal::HWND GetMainWindow() override { return main_window; }
    bool IsChild(pal::HWND parent, pal::HWND window) override {
        std::lock_guard<std::mutex> guard(lock);
        // Climbs from the window through its ancestors. With parents {3: 2, 2: 1}, IsChild(1, 3)
        // passes 2 and then finds 1. A window is not its own child, and the map must not contain a
        // cycle or the walk would not end.
        for (auto it = parents.find(window); it != parents.end(); it = parents.find(it->second)) {
            if (it->second == parent) return true;
        }
        return false;
    }

    // The line of a console record: the text after the leading 32-bit 1.
    static std::string RecordLine(const CopyData& record) { return std::string(record.bytes.c_str() + 4); }

    std::mutex lock;
    pal::HWND console = 0;
    pal::HWND main_window = 0;
    std::map<pal::HWND, pal::HWND> parents;  // window -> parent
    int find_calls = 0;
    std::string last_title;
    std::vector<CopyData> sent;
    std::vector<Post> posted;
};

class RecordingSink final : public zelmng::IUserTraceSink {
public:
    struct Call {
        std::string what;
        int code;
        std::thread::id thread;
    };

    // Add releases the lock before the callback runs, so the callback may call Calls() without
    // blocking on the non-recursive mutex.
    void OnBufferFull(int code) override {
        Add("full", code);
        if (on_buffer_full) on_buffer_full(code);
    }
    void OnSendTimer(int code) override {
        Add("timer", code);
        if (on_send_timer) on_send_timer(code);
    }
    int GetScreenNumber(pal::HWND window) override {
        std::lock_guard<std::mutex> guard(lock);
        auto it = screens.find(window);
        // A window no test has registered gets screen 0.
        return it == screens.end() ? 0 : it->second;
    }
    pal::HWND GetTrWindow(pal::HWND window) override { return window; }
    void OnClientTrLog(int screen, const char* a, const char* b, const char* code, const char* c) override {
        std::lock_guard<std::mutex> guard(lock);
        // The texts are joined as std::string, so none of the pointers may be null.
        client_logs.push_back(std::to_string(screen) + "|" + a + "|" + b + "|" + code + "|" + c);
    }

    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    void SetScreen(pal::HWND window, int screen) {
        std::lock_guard<std::mutex> guard(lock);
        screens[window] = screen;
    }

    // Read without the lock, so set the callbacks before the recorder can call in.
    std::function<void(int)> on_buffer_full;
    std::function<void(int)> on_send_timer;
    std::vector<std::string> client_logs;

private:
    void Add(const char* what, int code) {
        std::lock_guard<std::mutex> guard(lock);
        // Stores the calling thread, letting a test check where a notification ran.
        calls.push_back({what, code, std::this_thread::get_id()});
    }
    std::mutex lock;
    std::map<pal::HWND, int> screens;
    std::vector<Call> calls;
};

class RecordingConsole final : public zelmng::IConsoleSink {
public:
    // The inner block ends the lock before on_line runs, so the callback can safely read Lines().
    void OnConsoleLine(const char* line) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            lines.emplace_back(line);
        }
        if (on_line) on_line();
    }
    void OnConsoleTick() override {
        std::lock_guard<std::mutex> guard(lock);
        ++ticks;
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
    int Ticks() {
        std::lock_guard<std::mutex> guard(lock);
        return ticks;
    }
    // Lines that hold `part`.
    std::vector<std::string> Matching(const std::string& part) {
        std::vector<std::string> out;
        // Works on the copy from Lines(), which takes the lock itself. Locking here as well would
        // deadlock.
        for (const std::string& line : Lines()) {
            if (line.find(part) != std::string::npos) out.push_back(line);
        }
        return out;
    }

    std::function<void()> on_line;

private:
    std::mutex lock;
    std::vector<std::string> lines;
    int ticks = 0;
};

// The four 32-bit halves of SetBaseTime for calendar seconds and the performance counter now.
struct BaseTime {
    pal::DWORD time_low;
    pal::DWORD time_high;
    pal::DWORD counter_low;
    pal::DWORD counter_high;
};

// For 5000 seconds the product is 5000000000, which splits into high 1 and low 705032704. The
// counter is always the present one, so a test can pair any calendar time with it.
inline BaseTime MakeBaseTime(std::int64_t seconds) {
    const auto micro = static_cast<std::uint64_t>(seconds) * 1000000ull;
    const auto counter = static_cast<std::uint64_t>(pal::QueryPerformanceCounter());
    // Filled by position, so the order must follow the members of BaseTime.
    return {static_cast<pal::DWORD>(micro), static_cast<pal::DWORD>(micro >> 32),
            static_cast<pal::DWORD>(counter), static_cast<pal::DWORD>(counter >> 32)};
}

}  // namespace zelmng_test
