#pragma once

// Cuts whole host-link frames out of a received byte stream. The length of a frame is read
// from its bytes 2 and 3 only; a length outside 5..65000 is a link error: everything
// buffered is dropped (never resynchronised byte by byte) and the stream starts again with
// the next bytes that arrive.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wexlink {

enum class CutStatus {
    Frame,      // a whole frame is ready
    NeedMore,   // the buffer holds no whole frame yet
    BadLength,  // a length outside 5..65000; the buffer has been emptied
};

struct CutResult {
    CutStatus status = CutStatus::NeedMore;
    std::span<const std::uint8_t> frame;  // the frame, valid until the next Append or Next
    int length = 0;                       // frame length, or the bad length that was read
};

class FrameCutter {
public:
    // Adds received bytes behind those already buffered.
    void Append(const void* data, std::size_t size);
    // Takes the next whole frame out of the buffer.
    CutResult Next();
    // Drops everything buffered.
    void Clear();
    std::size_t Buffered() const { return buf_.size() - start_; }

private:
    std::vector<std::uint8_t> buf_;
    std::size_t start_ = 0;  // first unread byte of buf_
};

}  // namespace wexlink
