#pragma once

// The interpreter of the test peers (internal to pal_net_testsupport).

namespace paltest {

// Debian's interpreter, which has the packaged pyftpdlib (not whatever python3 PATH finds first).
inline constexpr char kPython[] = "/usr/bin/python3";

}  // namespace paltest
