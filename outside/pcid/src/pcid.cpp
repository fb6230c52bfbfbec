// The machine's network card address from the kernel's interface folders.

#include "pcid/pcid.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Picks one network card address from a folder tree shaped like /sys/class/net and writes it into
// the caller's record. GetIdentityFrom gathers each usable interface, takes the one with the
// lowest index, and sets the valid bit only after the address is copied.
constexpr unsigned long kLoopbackFlag = 0x8;  // IFF_LOOPBACK

// A missing or unreadable file gives an empty string, which callers treat as "not there".
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// "aa:bb:cc:dd:ee:ff" as 12 upper-case digits; nullopt for another form or an all-zero address.
std::optional<std::string> MacDigits(const std::string& text) {
    if (text.size() != 17) return std::nullopt;
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Colons belong at positions 2, 5, 8, 11 and 14 of the 17 characters.
        if (i % 3 == 2) {
            if (c != ':') return std::nullopt;
        } else {
            if (std::isxdigit(c) == 0) return std::nullopt;
            digits += static_cast<char>(std::toupper(c));
        }
    }
    if (digits.find_first_not_of('0') == std::string::npos) return std::nullopt;
    return digits;
}

struct Interface {
    long index;
    std::string name;
    std::string digits;
};

}  // namespace

namespace pcid {

int GetIdentityFrom(const std::string& strNetDir, void* record, int option) {
    if (record == nullptr || option != 0) return -1;
    auto* rec = static_cast<PCID_RECORD*>(record);
    // Cleared before the search, so a failed search leaves no old address; the early return above
    // leaves the record untouched.
    std::memset(rec, 0, sizeof(PCID_RECORD));

    std::vector<Interface> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(strNetDir, ec)) {
        const fs::path dir = entry.path();
        const std::string flags = FirstLine(dir / "flags");
        // Base 0 accepts the "0x" prefix: "0x9" has bit 0x8 and is skipped, "0x1003" is kept.
        // Without flags an interface counts as no loopback.
        if (!flags.empty() && (std::strtoul(flags.c_str(), nullptr, 0) & kLoopbackFlag) != 0) continue;
        const auto digits = MacDigits(FirstLine(dir / "address"));
        if (!digits) continue;
        const std::string index = FirstLine(dir / "ifindex");
        // An interface without an index sorts last.
        found.push_back({index.empty() ? 0x7FFFFFFFL : std::strtol(index.c_str(), nullptr, 10),
                         dir.filename().string(), *digits});
    }
    if (found.empty()) return -1;
    const auto first =
        std::min_element(found.begin(), found.end(), [](const Interface& a, const Interface& b) {
            // The name settles equal indexes, since folder order is unspecified.
            return a.index != b.index ? a.index < b.index : a.name < b.name;
        });
    // Copies exactly 12 digits; the field has no terminator.
    std::memcpy(rec->szMacAddr, first->digits.data(), sizeof(rec->szMacAddr));
    rec->cValid |= PCID_MAC_VALID;
    return 0;
}

}  // namespace pcid

int pcid_GetIdentity(void* record, int option) {
    return pcid::GetIdentityFrom("/sys/class/net", record, option);
}
