/*
 * Loads a complete table of fixed-length digit keys from a text file, one per line, or returns
 * nothing.
 */
#include "wexshare/key_table.h"

#include <fstream>

#include "zelutil/syspath.h"

namespace wexsvr {

std::optional<FixedKeyTable> LoadFixedKeyTable(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    if (!in) return std::nullopt;
    FixedKeyTable table;
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        // Binary mode keeps the CR of CRLF line endings, which would otherwise fail the checks
        // below.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty()) continue;
        // Testing the count first keeps the store below in bounds; one surplus non-blank line
        // rejects the whole file.
        if (count == FIXED_KEY_COUNT || line.size() != FIXED_KEY_LEN ||
            line.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        table[static_cast<std::size_t>(count++)] = line;
    }
    if (count != FIXED_KEY_COUNT) return std::nullopt;
    return table;
}

std::string DefaultFixedKeyTablePath() {
    return zelutil::GetRawSystemPathString(7, true) + "WexKeyTable.dat";
}

}  // namespace wexsvr
