/*
 * Builds wave files in memory as byte strings: numbers are written low byte first, chunks get a
 * name and length in front, and the RIFF header's length counts everything after itself.
 */
#include "wave_file.h"

namespace zelutil_test {

namespace {

std::string Le32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

std::string Le16(std::uint16_t v) {
    return Le32(v).substr(0, 2);
}

}  // namespace

std::string Chunk(const std::string& name, const std::string& bytes) {
    return name + Le32(static_cast<std::uint32_t>(bytes.size())) + bytes;
}

std::string MakeWave(const std::string& samples, std::uint32_t rate, const std::string& extra_chunk,
                     std::uint32_t data_length_claim) {
    const std::string fmt = Le16(1) + Le16(1) + Le32(rate) + Le32(rate * 2) + Le16(2) + Le16(16);
    std::string data = Chunk("data", samples);
    // Bytes 4 to 7 hold the chunk's length. Only this claim changes; the samples and the outer
    // RIFF length stay true to the real bytes.
    if (data_length_claim != 0) data.replace(4, 4, Le32(data_length_claim));
    const std::string body = "WAVE" + Chunk("fmt ", fmt) + extra_chunk + data;
    return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

}  // namespace zelutil_test
