// libFuzzer entry for the frame cutter and header parsing.

#include "frame_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!wexlink::FuzzFrameInput(data, size)) __builtin_trap();
    return 0;
}
