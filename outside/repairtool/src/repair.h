#pragma once

// The repair tool: started after the launcher ended abnormally. It checks the installation's
// programs and the launcher's registry values, writes what it found into "system/log/repair.log"
// and offers to start the launcher again.

#include <string>
#include <vector>

namespace repairtool {

struct Finding {
    std::string item;
    bool ok = false;
};

// The checks, in order, for the installation folder `trade`.
std::vector<Finding> CheckInstallation(const std::string& trade);
// Writes the report; returns its text.
std::string WriteReport(const std::string& trade, const std::vector<Finding>& findings);
// The whole run: check, report, ask; starts the launcher when the answer is Yes. Returns 0.
int Run(const std::string& trade);

}  // namespace repairtool
