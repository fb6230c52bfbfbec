/*
 * Cuts a byte stream into length-prefixed frames: Append adds bytes at the back and Next hands out
 * views from the front by moving start_ past them, so a view must be used before the next call of
 * Append, Next or Clear.
 */
#include "wexlink/frame_cutter.h"

#include "wexlink/records.h"

namespace wexlink {

void FrameCutter::Append(const void* data, std::size_t size) {
    if (size == 0) return;
    // Compact once the consumed front outweighs what is left, so the buffer stays small.
    if (start_ > 0 && start_ >= buf_.size() - start_) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    const auto* b = static_cast<const std::uint8_t*>(data);
    buf_.insert(buf_.end(), b, b + size);
}

CutResult FrameCutter::Next() {
    CutResult r;
    if (Buffered() <= 4) {
        if (Buffered() == 0) Clear();
        return r;
    }
    const std::uint8_t* p = buf_.data() + start_;
    const int n = ReceivedFrameLength(p);
    if (n < FRAME_MIN_RECV || n > FRAME_MAX_RECV) {
        // After a bad length the next frame boundary is unknown, so everything buffered goes.
        Clear();
        r.status = CutStatus::BadLength;
        r.length = n;
        return r;
    }
    // A partial frame leaves start_ unmoved; a later call reads the same length again.
    if (static_cast<std::size_t>(n) > Buffered()) return r;
    r.status = CutStatus::Frame;
    r.length = n;
    r.frame = std::span<const std::uint8_t>(p, static_cast<std::size_t>(n));
    start_ += static_cast<std::size_t>(n);
    return r;
}

void FrameCutter::Clear() {
    buf_.clear();
    start_ = 0;
}

}  // namespace wexlink
