/*
 * Sends window messages through the pal calls and remembers the one window that last let a
 * copy-data send time out. While that mark is fresh, further sends to the window return false at
 * once, so a hung receiver costs the caller one time-out instead of one per record. Posting and
 * the window queries pass straight through and ignore the mark.
 */
#include "window_channel.h"

#include <chrono>
#include <mutex>
#include <string>

#include "pal/error.h"
#include "pal/message.h"

namespace zelmng {

namespace {

class MessageChannel final : public WindowChannel {
public:
    pal::HWND FindWindow(std::string_view title) override {
        const std::string text(title);
        return pal::FindWindow(nullptr, text.c_str());
    }

    bool SendCopyData(pal::HWND window, pal::ULONG_PTR data_id, std::span<const std::byte> data,
                      pal::DWORD timeout_ms) override {
        // A window that let a send run into its time-out counts as hung for a while and is
        // skipped at once meanwhile, as SMTO_ABORTIFHUNG treats a hung window.
        {
            // The lock covers the check alone and is released before the send, which can block for
            // the whole time-out; other threads can go on sending meanwhile.
            std::lock_guard<std::mutex> guard(m_lock);
            if (window == m_hHung && Clock::now() < m_hungUntil) return false;
        }
        pal::COPYDATASTRUCT record;
        record.dwData = data_id;
        record.cbData = static_cast<pal::DWORD>(data.size());
        record.lpData = const_cast<std::byte*>(data.data());
        pal::DWORD_PTR result = 0;
        const pal::LRESULT sent =
            pal::SendMessageTimeout(window, pal::WM_COPYDATA, 0, reinterpret_cast<pal::LPARAM>(&record),
                                    pal::SMTO_ABORTIFHUNG, timeout_ms, &result);
        // Only a time-out marks the window; other failures just return false. There is a single
        // slot, so a second window that times out replaces the first.
        if (sent == 0 && pal::GetLastError() == pal::ERROR_TIMEOUT) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_hHung = window;
            m_hungUntil = Clock::now() + kHungPause;
        }
        return sent != 0;
    }

    bool PostMessage(pal::HWND window, pal::UINT message, pal::WPARAM wparam, pal::LPARAM lparam) override {
        return pal::PostMessage(window, message, wparam, lparam) != 0;
    }

    pal::HWND GetMainWindow() override { return pal::GetMainWindow(); }
    bool IsChild(pal::HWND parent, pal::HWND window) override { return pal::IsChildHandle(parent, window); }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kHungPause{5};

    std::mutex m_lock;
    pal::HWND m_hHung = 0;
    Clock::time_point m_hungUntil{};
};

}  // namespace

WindowChannel& ProcessWindowChannel() {
    static MessageChannel channel;
    return channel;
}

}  // namespace zelmng
