// Ordinal 2 of vdCommonDlg: the screen that a link key opens for a customer login.

#include <string>

#include "pal/paths.h"
#include "pal/profile.h"
#include "qb/export.h"

namespace {

std::string LinkScreenIniFile() {
    const std::string program = pal::ProgramFilePath();
    const auto slash = program.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
    return folder + "/System/vdcommondlg.ini";
}

}  // namespace

// The screen number (as text) of key "1" or "2": the key of section [LINK] of
// "System/vdcommondlg.ini" in the program folder, "395" when the file or the key is missing.
// The text stays valid until the next call.
QB_EXPORT_C const char* VDCOMMONDLG_ORD2(const char* key) {
    static std::string answer;
    answer = pal::Profile::Get("LINK", key != nullptr ? key : "", "395", LinkScreenIniFile());
    if (answer.empty()) answer = "395";
    return answer.c_str();
}
