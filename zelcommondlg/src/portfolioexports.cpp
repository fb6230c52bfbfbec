// The export of the watch-list group dialogs.

#include <dlfcn.h>

#include <string>

#include "pal/paths.h"
#include "portfoliodlg.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelutil/zellog.h"

namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_PORTFOLIO{"ZELCOMMONDLG", -1, nullptr};

using ElwPortfolioDlgFn = int(pal::HWND, int, const char*);

// Kind 4: the ELW portfolio dialog of the utility library in the program folder, loaded for the
// call and freed after it.
int RunElwPortfolioDlg(pal::HWND parent, int group, const char* array_name) {
    // The program folder in full: the installation's path table keeps at most 260 bytes.
    std::string path = pal::ProgramFilePath();
    path.erase(path.rfind('/') + 1);
    path += "rolutility.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_PORTFOLIO, "utility library not loaded: %s", dlerror());
        return -1;
    }
    int result = 0;
    if (auto* invoke =
            reinterpret_cast<ElwPortfolioDlgFn*>(dlsym(library, "rolutility_InvokeELWPortfolioDlg")))
        result = invoke(parent, group, array_name);
    dlclose(library);
    return result;
}

}  // namespace

int InvokePortfolioDlg(pal::HWND parent, int kind, int group, const char* array_name, int max_items) {
    if (kind < 0 || kind > 4) return -1;
    if (kind == 4) return RunElwPortfolioDlg(parent, group, array_name);
    return RunPortfolioDlg(parent, kind, group, array_name, max_items);
}
