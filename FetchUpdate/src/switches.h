#pragma once

// The command line of FetchUpdate: switches found anywhere in the line by a case-sensitive
// search; a value in "(...)", "{...}" or "[...]" may hold blanks, any other ends at a blank.

#include <string>

#include "update/dn_client.h"

namespace fetchupdate {

// Longest value a switch may carry.
inline constexpr std::size_t kMaxSwitchValue = 260;

struct Switches {
    update::DnSettings settings;
    bool hasProxyUser = false, hasProxyPassword = false;
    std::string proxyUser, proxyPassword;
};

// The value that starts at `pos`: 1 and the value, or 0 when it is longer than kMaxSwitchValue.
int ReadSwitchValue(const std::string& line, std::size_t pos, std::string& value);
// Fills `out`; false when a value is too long or a required switch is missing.
bool ParseSwitches(const std::string& line, Switches& out);
// The line with the values of the proxy switches blanked out, for the debugger output.
std::string MaskSecrets(const std::string& line);

}  // namespace fetchupdate
