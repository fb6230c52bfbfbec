// The user's linked-screen files and the browser zoom check.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pal/paths.h"
#include "pal/registry.h"
#include "zelapp/zelapp.h"
#include "zelcore/zelcore.h"
#include "zelutil/syspath.h"

namespace zelapp {

namespace {

// Pads the number to at least four digits: screen 52 gives "/0052.ltf", while 12345 keeps all
// five.
std::string LinkFilePath(int screen) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.ltf", screen);
    return std::string(GetRawSystemPath(5)) + name;
}

}  // namespace

// Returns false only when the file is missing or cannot be opened; an empty file gives true and no
// numbers. Blank lines and lines starting with a slash are skipped.
bool ReadLinkScreenFile(int screen, std::vector<int>& numbers) {
    numbers.clear();
    const auto path = pal::FindFileNoCase(LinkFilePath(screen));
    if (!path) return false;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return false;
    static constexpr const char* kBlanks = " \t\v\n\r";
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find_first_not_of(kBlanks);
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
        if (line[0] == '/') continue;
        // Reads the leading digits only, so "0101 text" gives 101. A line without a leading number
        // gives 0, which is kept; negative numbers are dropped.
        const int number = std::atoi(line.c_str());
        if (number >= 0) numbers.push_back(number);
    }
    return true;
}

unsigned int GetLinkScreenList(int screen, std::vector<int>& numbers, std::vector<std::string>& names) {
    if (!ReadLinkScreenFile(screen, numbers)) return 0;
    zelcore::IZelFacility* facility = GetZelFacility();
    for (int number : numbers) {
        zelcore::STUICONTENTINFO* info = nullptr;
        const bool found = facility != nullptr && facility->FindUIContentInfo(number, info) &&
                           info != nullptr && info->pszText[1] != nullptr;
        // A number without a known title still adds an empty name, which keeps both lists in step
        // by index. This list is only appended to, so callers pass it in empty.
        names.emplace_back(found ? info->pszText[1] : "");
    }
    return static_cast<unsigned int>(numbers.size());
}

}  // namespace zelapp

namespace nmZoom {

// Gives 1 from major version 7 on: "10.0" reads as 10 and passes, "6.0" does not. The first
// character must be a digit, which rules out an empty value and the leading blanks or signs that
// atoi would accept.
int IsUsableIEZoom() {
    char version[128] = {};
    if (!ReadRegString(pal::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", "Version", "",
                       version, static_cast<int>(sizeof version)))
        return 0;
    // The leading number decides: a text comparison would put "10.0" below "7".
    return version[0] >= '0' && version[0] <= '9' && std::atoi(version) >= 7 ? 1 : 0;
}

}  // namespace nmZoom
