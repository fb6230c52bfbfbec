#pragma once

// The file and colour choosers that scripts use ("FileDialog", "ColorDialog").

#include <string>

#include "qb/export.h"
#include "vdprte/vdprte.h"

namespace zelcontrol {

QB_EXPORT bool RegisterFileDialogType(HVDPRTE engine, const char* name);
QB_EXPORT bool RegisterColorDialogType(HVDPRTE engine, const char* name);
// The folder of a chosen file's path: the path without its last component.
QB_EXPORT std::string FolderOfPath(const std::string& path);

}  // namespace zelcontrol
