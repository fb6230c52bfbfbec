#pragma once

// Test support for message users: a target that records every message it gets and answers as
// told, and helpers that run the calling thread's event loop until something happened.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pal/message.h"
#include "pal/thread_annotations.h"

namespace paltest {

struct RecordedMessage {
    pal::HWND hwnd = 0;
    pal::UINT msg = 0;
    pal::WPARAM wParam = 0;
    pal::LPARAM lParam = 0;
    pal::DWORD thread = 0;  // thread that ran WindowProc
    bool in_send = false;   // InSendMessage() during the call
    // WM_COPYDATA: the record's dwData and a copy of its bytes.
    pal::ULONG_PTR dwData = 0;
    std::string bytes;
};

class RecorderTarget : public pal::MessageTarget {
public:
    using Answerer = std::function<pal::LRESULT(const RecordedMessage&)>;

    // Creates its handle on the calling thread.
    explicit RecorderTarget(std::string_view class_name = "PalRecorder", std::string_view title = {});
    ~RecorderTarget() override;

    pal::HWND hwnd() const { return GetSafeHwnd(); }

    // Answers: a fixed result or a function per message number, else the default (0).
    void Answer(pal::UINT msg, pal::LRESULT result);
    void Answer(pal::UINT msg, Answerer answerer);
    void SetDefaultAnswer(pal::LRESULT result);

    std::vector<RecordedMessage> Messages() const;
    std::vector<RecordedMessage> MessagesOf(pal::UINT msg) const;
    std::size_t Count(pal::UINT msg) const;
    void Clear();

    // Runs the calling thread's events until `count` messages `msg` were recorded; false on time-out.
    bool WaitFor(pal::UINT msg, std::size_t count = 1,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    mutable pal::Mutex mutex_;
    std::vector<RecordedMessage> messages_ PAL_GUARDED_BY(mutex_);
    std::map<pal::UINT, Answerer> answers_ PAL_GUARDED_BY(mutex_);
    pal::LRESULT default_answer_ PAL_GUARDED_BY(mutex_) = 0;
};

// Runs the calling thread's Qt events until `done()` is true; false on time-out.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// Runs the calling thread's Qt events for `duration`.
void PumpFor(std::chrono::milliseconds duration);

}  // namespace paltest
