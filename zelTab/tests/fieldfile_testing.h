#pragma once

// The grid field file that the installation ships, for tests and benchmarks that run the order
// views: read from the System folder beside the field manager's library (the build's installation
// folder, or an installation root's copy of it), and written into another System folder, with
// sets of a test's own in front of the shipped ones where the test needs a layout on purpose.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pal/paths.h"
#include "zeldata/fieldmgr.h"

namespace fieldtest {

// The field file of the installation this program loaded its libraries from.
inline std::string ShippedFieldFilePath() {
    const std::filesystem::path library =
        pal::ModulePathOf(reinterpret_cast<const void*>(&zeldata::zelGetIFieldMgr));
    return (library.parent_path() / "System" / "sys_field.xml").string();
}

// Its bytes; empty when the installation has none.
inline std::string ShippedFieldFile() {
    std::ifstream in(ShippedFieldFilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped file with `sets` (whole <TR> elements) at the top of its index. The field manager
// takes the first set of a key, so these stand in place of the shipped sets of their keys; an
// empty text gives the shipped file unchanged.
inline std::string ShippedFieldFileWith(const std::string& sets) {
    std::string xml = ShippedFieldFile();
    static constexpr char kIndex[] = "<INDEX>\n";
    const std::size_t at = xml.find(kIndex);
    if (at == std::string::npos) return xml;
    return xml.insert(at + sizeof kIndex - 1, sets);
}

// Writes that file as "sys_field.xml" into a System folder, through a rename so that a reader in
// another process never sees half a file.
inline void PlaceFieldFile(const std::string& systemFolder, const std::string& sets = {}) {
    namespace fs = std::filesystem;
    fs::create_directories(systemFolder);
    const fs::path target = fs::path(systemFolder) / "sys_field.xml";
    const fs::path temp = fs::path(systemFolder) / ("sys_field.xml." + std::to_string(getpid()));
    std::ofstream(temp, std::ios::binary) << ShippedFieldFileWith(sets);
    fs::rename(temp, target);
}

}  // namespace fieldtest
