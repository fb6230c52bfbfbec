/*
 * Records window messages and lets a test wait for them. WindowProc stores each message in
 * messages_ and then replies from answers_ or default_answer_, while the getters hand out copies
 * or counts of that record; mutex_ guards all three members. WaitFor polls Count through
 * PumpUntil, which runs the calling thread's Qt events between checks.
 */
#include "paltest/recorder.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <thread>

namespace paltest {

RecorderTarget::RecorderTarget(std::string_view class_name, std::string_view title) {
    CreateHandle(class_name, title);
}

RecorderTarget::~RecorderTarget() {
    // Done here rather than left to the base destructor, because the WindowProc override and the
    // members it uses still exist at this point.
    DestroyHandle();
}

void RecorderTarget::Answer(pal::UINT msg, pal::LRESULT result) {
    Answer(msg, [result](const RecordedMessage&) { return result; });
}

void RecorderTarget::Answer(pal::UINT msg, Answerer answerer) {
    pal::MutexLock lock(mutex_);
    answers_[msg] = std::move(answerer);
}

void RecorderTarget::SetDefaultAnswer(pal::LRESULT result) {
    pal::MutexLock lock(mutex_);
    default_answer_ = result;
}

std::vector<RecordedMessage> RecorderTarget::Messages() const {
    pal::MutexLock lock(mutex_);
    return messages_;
}

std::vector<RecordedMessage> RecorderTarget::MessagesOf(pal::UINT msg) const {
    pal::MutexLock lock(mutex_);
    std::vector<RecordedMessage> out;
    for (const auto& m : messages_) {
        if (m.msg == msg) out.push_back(m);
    }
    return out;
}

std::size_t RecorderTarget::Count(pal::UINT msg) const {
    pal::MutexLock lock(mutex_);
    std::size_t n = 0;
    for (const auto& m : messages_)
        n += m.msg == msg ? 1 : 0;
    return n;
}

void RecorderTarget::Clear() {
    pal::MutexLock lock(mutex_);
    messages_.clear();
}

bool RecorderTarget::WaitFor(pal::UINT msg, std::size_t count, std::chrono::milliseconds timeout) const {
    // Messages recorded before the call count too, so call Clear first to wait for a new one.
    return PumpUntil([&] { return Count(msg) >= count; }, timeout);
}

pal::LRESULT RecorderTarget::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    RecordedMessage m;
    m.hwnd = GetSafeHwnd();
    m.msg = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.thread = pal::GetCurrentThreadId();
    m.in_send = pal::InSendMessage() != pal::FALSE;
    if (msg == pal::WM_COPYDATA && lParam != 0) {
        const auto* cds = reinterpret_cast<const pal::COPYDATASTRUCT*>(lParam);
        m.dwData = cds->dwData;
        // Copied because the sender's buffer need only stay valid during the call.
        if (cds->lpData != nullptr) m.bytes.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    }
    Answerer answerer;
    pal::LRESULT result;
    {
        pal::MutexLock lock(mutex_);
        // Recorded before the answerer runs, so an answerer that calls Count sees the current
        // message included: on the third one it gets 3.
        messages_.push_back(m);
        // A copy, so the answerer may replace its own entry through Answer while it runs.
        if (auto it = answers_.find(msg); it != answers_.end()) answerer = it->second;
        result = default_answer_;
    }
    // Outside the lock: an answerer may send messages itself.
    return answerer ? answerer(m) : result;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (QAbstractEventDispatcher::instance() == nullptr) {
        // A thread without a Qt loop has nothing to pump; it only polls.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The ticking timer bounds each wait for events, so the condition and the deadline are
    // looked at often.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(2);
    while (!done()) {
        // One last look, so a condition met just before the deadline still counts.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration) {
    // The condition is never true, so the time-out is the normal end and the result is dropped.
    PumpUntil([] { return false; }, duration);
}

}  // namespace paltest
