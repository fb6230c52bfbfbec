#pragma once

// Helper of the message tests: a worker thread that owns a recorder and runs a message loop.
// (app_env.cpp gives every test its QCoreApplication.)

#include <QThread>

#include <future>
#include <memory>

#include "pal/message.h"
#include "pal/tsan.h"
#include "paltest/recorder.h"

namespace paltest {

// A QThread that creates a RecorderTarget, runs pal::RunMessageLoop and keeps its exit code.
class LoopThread {
public:
    explicit LoopThread(std::string_view title = {}) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_.reset(QThread::create([this, &ready, name = std::string(title)] {
            {
                RecorderTarget target("PalWorker", name);
                target_ = &target;
                tid_ = pal::GetCurrentThreadId();
                ready.set_value();
                exit_code_ = pal::RunMessageLoop();
                target_ = nullptr;
            }
            pal::TsanRelease(this);  // QThread::wait's hand-off is not visible to the sanitizer
        }));
        thread_->start();
        started.wait();
    }
    ~LoopThread() { Stop(); }
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    RecorderTarget& target() { return *target_; }
    pal::HWND hwnd() const { return target_->hwnd(); }
    pal::DWORD tid() const { return tid_; }

    // Ends the loop with WM_QUIT and waits for the thread; returns the loop's exit code.
    int Stop(pal::WPARAM code = 0) {
        if (thread_->isRunning()) {
            pal::PostThreadMessage(tid_, pal::WM_QUIT, code, 0);
            thread_->wait();
            pal::TsanAcquire(this);
        }
        return exit_code_;
    }

private:
    std::unique_ptr<QThread> thread_;
    RecorderTarget* target_ = nullptr;
    pal::DWORD tid_ = 0;
    int exit_code_ = -1;
};

}  // namespace paltest
