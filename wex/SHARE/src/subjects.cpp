/*
 * Reads service ids from a text file and opens the shared subject map on first use.
 */
#include "wexshare/subjects.h"

#include <fstream>

namespace wexshare {

namespace {

std::string TrimBlanks(const std::string& text) {
    static constexpr char kBlanks[] = " \t\v\n\r";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    // For " ab " first is 1 and the last non-blank is 2, giving length 2.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::vector<std::string> ReadPbServiceIds(const std::string& path) {
    std::vector<std::string> ids;
    if (path.empty()) return ids;
    // An unopenable file gives an empty list; TrimBlanks drops the CR of CRLF lines.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A line is read 63 characters at a time; each piece counts as a line of its own.
        for (std::size_t pos = 0; pos < line.size(); pos += 63) {
            std::string id = TrimBlanks(line.substr(pos, 63));
            if (!id.empty()) ids.push_back(std::move(id));
        }
    }
    return ids;
}

SBJ_MAP* OpenSubjectStringMap(pal::SharedMemory& map) {
    // The returned pointer is good only while map stays open.
    if (!map.IsOpen() && !map.Open(SUBJECT_MAP_NAME, sizeof(SBJ_MAP), pal::SharedMemory::Mode::CreateOrOpen))
        return nullptr;
    return static_cast<SBJ_MAP*>(map.data());
}

}  // namespace wexshare
