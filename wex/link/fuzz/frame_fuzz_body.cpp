/*
 * Turns one fuzz input into a checked run of the frame cutter. The first byte picks a piece size,
 * the rest goes into a FrameCutter piece by piece, and Next is drained after each piece. Each
 * frame cut goes through CheckFrame, which holds the header helpers against the raw bytes, and the
 * byte counts are balanced after each drain. An input with nothing behind its first byte passes.
 */
#include "frame_fuzz.h"

#include "wexlink/frame_cutter.h"
#include "wexlink/records.h"

#include <cstring>

namespace wexlink {

namespace {

bool CheckFrame(std::span<const std::uint8_t> f) {
    if (f.size() < static_cast<std::size_t>(FRAME_MIN_RECV) ||
        f.size() > static_cast<std::size_t>(FRAME_MAX_RECV))
        return false;
    if (static_cast<std::size_t>(ReceivedFrameLength(f.data())) != f.size()) return false;
    const std::uint8_t type = f[4];
    if (f.size() >= sizeof(WexPbHeader)) {
        WexPbHeader h;
        std::memcpy(&h, f.data(), sizeof h);
        SwapPbHeader(&h);
        SwapPbHeader(&h);
        if (std::memcmp(&h, f.data(), sizeof h) != 0) return false;  // the swap is its own inverse
        // A subject that fills its field without a terminator must still measure no more than
        // SUBJECT_LEN.
        if (SubjectLength(h.hdr.szSubject) > SUBJECT_LEN) return false;
    }
    if (f.size() >= sizeof(WexRqHeader) + sizeof(WexServiceHeader)) {
        WexServiceHeader s;
        std::memcpy(&s, f.data() + sizeof(WexRqHeader), sizeof s);
        SwapServiceHeader(&s);
        if (s.nHeadLen != GetBE32(f.data() + sizeof(WexRqHeader) + 4)) return false;
    }
    if (type == FRAME_REPLY && f.size() >= 26) {
        if ((ReplyFlagsFromWire(f[24], f[25]) & ~0x7F) != 0) return false;
    }
    if (type == FRAME_LIST) {
        const int n = ListFrameCount(f);
        // -1 is a proper answer for a malformed list; only an accepted count has to fit the
        // frame's size.
        if (n != -1 &&
            (n < 1 || n > LIST_MAX_ITEMS || static_cast<std::size_t>(ListFrameSize(n)) != f.size()))
            return false;
    }
    if (type == FRAME_CONTROL && f.size() >= sizeof(WexCtrlHeader)) {
        (void)GetBE32(f.data() + 62);
    }
    return true;
}

}  // namespace

bool FuzzFrameInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return true;
    // The first byte chooses the piece size in which the rest arrives (1 to 256 bytes).
    const std::size_t piece = std::size_t{data[0]} + 1;
    ++data;
    --size;
    FrameCutter cutter;
    std::size_t fed = 0;
    std::size_t cutBytes = 0;
    while (fed < size) {
        const std::size_t n = std::min(piece, size - fed);
        cutter.Append(data + fed, n);
        fed += n;
        for (;;) {
            const CutResult r = cutter.Next();
            if (r.status == CutStatus::NeedMore) break;
            if (r.status == CutStatus::BadLength) {
                if (r.length >= FRAME_MIN_RECV && r.length <= FRAME_MAX_RECV) return false;
                if (cutter.Buffered() != 0) return false;
                // The buffer is empty here, so the following Next answers NeedMore and ends the
                // loop.
                continue;
            }
            // The frame is a view into the cutter's buffer, so it is checked before the cutter is
            // called again.
            if (static_cast<int>(r.frame.size()) != r.length || !CheckFrame(r.frame)) return false;
            cutBytes += r.frame.size();
        }
        // Nothing is invented or lost: what is buffered plus what was cut never exceeds what came in.
        if (cutter.Buffered() + cutBytes > fed) return false;
        if (cutter.Buffered() >= static_cast<std::size_t>(FRAME_MAX_RECV) + piece) return false;
    }
    return true;
}

}  // namespace wexlink
