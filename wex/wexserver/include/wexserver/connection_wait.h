#pragma once

// The time-out of a host link's connection wait: how long a connect waits for the host to take
// the link before it gives up. The wait ends at the time-out itself (a deadline), not at the
// first tick of a 100 ms timer past it: the connect waits on the link's own socket rather than
// in a dialog that counts ticks, so the deadline is the time the setting names, with no part
// of a tick added to it.

#include <cstdint>

namespace wexsvr {

inline constexpr std::uint32_t CONNECT_TIMEOUT_DEFAULT_MS = 3000;

// "CONNECT_TIMEOUT" of section "MAIN" of "wex2k.ini" in the install folder (HKEY_CURRENT_USER
// "Software\Quillbarrow\trade", value "Path"), in milliseconds; CONNECT_TIMEOUT_DEFAULT_MS
// without the folder, the file or the key. A negative value would make the wait endless and
// counts as no value.
std::uint32_t ConnectionWaitTimeoutMs();

}  // namespace wexsvr
