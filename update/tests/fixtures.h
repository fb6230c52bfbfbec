#pragma once

// Fixtures of the update tests: bzip2 data, hand-made "BSDIFF40" patches, fabricated PE files
// and the installation's key table.

#include <bzlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qbtest.h"

namespace updatetest {

inline std::string Bz2(const std::string& data) {
    std::vector<char> out(data.size() + data.size() / 100 + 1024);
    auto length = static_cast<unsigned>(out.size());
    std::string copy = data;
    BZ2_bzBuffToBuffCompress(out.data(), &length, copy.data(), static_cast<unsigned>(copy.size()), 9, 0, 0);
    return std::string(out.data(), length);
}

// An 8-byte number of the patch format (sign in the top bit of the last byte).
inline std::string Offt(std::int64_t value) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
    std::string b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<char>((magnitude >> (8 * i)) & 0xFF);
    if (value < 0) b[7] = static_cast<char>(b[7] | 0x80);
    return b;
}

struct Control {
    std::int64_t add, copy, seek;
};

inline std::string Patch(const std::vector<Control>& controls, const std::string& diff,
                         const std::string& extra, std::int64_t newLength) {
    std::string ctrl;
    for (const auto& c : controls)
        ctrl += Offt(c.add) + Offt(c.copy) + Offt(c.seek);
    const std::string c = Bz2(ctrl), d = Bz2(diff), e = Bz2(extra);
    return "BSDIFF40" + Offt(static_cast<std::int64_t>(c.size())) +
           Offt(static_cast<std::int64_t>(d.size())) + Offt(newLength) + c + d + e;
}

inline void PutLe32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A file with a DOS header, a PE signature at 128, the time stamp and the check sum.
inline std::string PeFile(std::uint32_t stamp, std::uint32_t checkSum, std::size_t size = 1024) {
    std::string b(size, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    PutLe32(b, 60, 128);
    b.replace(128, 4, std::string("PE\0\0", 4));
    PutLe32(b, 128 + 8, stamp);
    PutLe32(b, 128 + 88, checkSum);
    return b;
}

// A key table of 50 lines of 16 digits; entry i is "1000000000000000" + i.
inline std::string KeyTableText() {
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += std::to_string(1000000000000000LL + i * 1111) + "\r\n";
    return text;
}

inline std::string KeyEntry(int index) {
    return std::to_string(1000000000000000LL + index * 1111);
}

}  // namespace updatetest
