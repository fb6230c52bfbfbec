#pragma once

// The installation's key table "WexKeyTable.dat", read by the PC server and by the programs
// that keep a stored proxy password.

#include <array>
#include <optional>
#include <string>

namespace wexsvr {

inline constexpr int FIXED_KEY_COUNT = 50;
inline constexpr int FIXED_KEY_LEN = 16;
using FixedKeyTable = std::array<std::string, FIXED_KEY_COUNT>;
// The installation's key table: 50 lines of 16 decimal digits. nullopt when the file is
// missing or any line is malformed.
std::optional<FixedKeyTable> LoadFixedKeyTable(const std::string& strPath);
// Its place: "WexKeyTable.dat" in the System folder of the installation (path kind 7).
std::string DefaultFixedKeyTablePath();

}  // namespace wexsvr
