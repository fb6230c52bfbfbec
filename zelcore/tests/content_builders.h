#pragma once

// Builders of screen table and role table files for tests.

#include <cstdint>
#include <string>
#include <vector>

namespace zctest {

inline void PutU16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void PutU32(std::string& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

struct ScreenEntry {
    std::uint32_t screen = 0;
    std::uint8_t type = 1;
    std::vector<std::string> texts;  // up to six; missing ones are empty
};

// "uicontent.dat": header 0, 16, 16, C; the index; each entry's 14-byte fixed part (type in
// byte 4) and six NUL-ended texts.
inline std::string BuildUiContent(const std::vector<ScreenEntry>& entries) {
    std::string head;
    PutU32(head, 0);
    PutU32(head, 16);
    PutU32(head, 16);
    PutU32(head, static_cast<std::uint32_t>(entries.size()));
    std::string body;
    const std::size_t body_start = 16 + 8 * entries.size();
    for (const ScreenEntry& e : entries) {
        PutU32(head, e.screen);
        PutU32(head, static_cast<std::uint32_t>(body_start + body.size()));
        std::string fixed(14, '\0');
        fixed[4] = static_cast<char>(e.type);
        body += fixed;
        for (std::size_t k = 0; k < 6; ++k) {
            if (k < e.texts.size()) body += e.texts[k];
            body.push_back('\0');
        }
    }
    return head + body;
}

// "AccessControl.dat": `roles[r - 1]` holds the 4-bit code of every listed screen for role r.
inline std::string BuildAccessControl(std::uint32_t version, const std::vector<std::uint32_t>& screens,
                                      const std::vector<std::vector<std::uint8_t>>& roles) {
    std::string out;
    PutU16(out, 0x0FF0);
    PutU32(out, version);
    PutU16(out, static_cast<std::uint32_t>(screens.size()));
    for (std::uint32_t s : screens) {
        if (version == 17)
            PutU32(out, s);
        else
            PutU16(out, s);
    }
    PutU16(out, 0);  // not used
    const std::size_t record_size = (screens.size() + 1) / 2;
    for (const auto& codes : roles) {
        std::string record(record_size, '\0');
        for (std::size_t j = 0; j < codes.size() && j < screens.size(); ++j) {
            auto& byte = reinterpret_cast<std::uint8_t&>(record[j / 2]);
            byte |= static_cast<std::uint8_t>(j % 2 == 0 ? (codes[j] & 0x0F) << 4 : (codes[j] & 0x0F));
        }
        out += record;
    }
    return out;
}

// Role or personal list: 8-byte items, each a number as text padded with NUL bytes.
inline std::string ListItems(const std::vector<std::string>& numbers) {
    std::string out;
    for (const std::string& n : numbers) {
        std::string item = n.substr(0, 8);
        item.resize(8, '\0');
        out += item;
    }
    return out;
}

}  // namespace zctest
