#pragma once

// The console's names for screen parts, event ids and image numbers.

#include <map>
#include <string>

namespace zelmng {

void FillScreenParts(std::map<int, std::string>& names);
void FillEventNames(std::map<int, std::string>& names);
// Image names in code page 949.
void FillImageNames(std::map<int, std::string>& names);

}  // namespace zelmng
