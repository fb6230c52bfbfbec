#pragma once

#include <cstddef>
#include <cstdint>

namespace wexlink {

// Feeds arbitrary bytes through the frame cutter in pieces and parses the headers of every
// frame cut. Answers false when an invariant of the cutter or of the parsing is broken.
bool FuzzFrameInput(const std::uint8_t* data, std::size_t size);

}  // namespace wexlink
