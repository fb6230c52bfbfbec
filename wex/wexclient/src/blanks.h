#pragma once

// The characters trimmed from subjects, channels and list lines (internal to wexclient).

namespace wexcli {

inline constexpr char kBlanks[] = " \t\v\n\r";

}  // namespace wexcli
