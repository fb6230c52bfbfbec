#pragma once

// Wave files for the sound tests.

#include <cstdint>
#include <string>

namespace zelutil_test {

// A RIFF/WAVE file: "fmt " (16-bit PCM) first, then the extra chunk when given, then "data"
// holding `samples`. `data_length_claim` (when not 0) replaces the data chunk's stated length.
std::string MakeWave(const std::string& samples, std::uint32_t rate = 8000,
                     const std::string& extra_chunk = {}, std::uint32_t data_length_claim = 0);
// A chunk: four-character name, 32-bit little-endian length, bytes.
std::string Chunk(const std::string& name, const std::string& bytes);

}  // namespace zelutil_test
