// The libraries that register script types with every new engine.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine.h"
#include "pal/paths.h"

namespace vdprte::detail {

namespace {

// The library folder (where this library lies) and the program folder, once each.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders{
        DirectoryOf(pal::ModulePathOf(reinterpret_cast<const void*>(&CallRegistrationExports)))};
    const std::string program = DirectoryOf(pal::ProgramFilePath());
    if (program != folders.front()) folders.push_back(program);
    return folders;
}

// The dialog library is linked by none of the engine's hosts (the script runtime, the main
// program and the libraries it links), yet every engine has its registration: the engine opens it
// from the program folder, where the installation has it beside the program, and keeps it loaded.
// The others are registered only once their host has them.
bool OpenedWhenFound(const std::string& name) {
    static const std::string kOpened[] = {"zelcommondlg"};
    return std::find(std::begin(kOpened), std::end(kOpened), name) != std::end(kOpened);
}

// The listed library `name` of the folder, loaded already or opened here; null when absent.
void* OpenListedLibrary(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/lib" + name + ".so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library != nullptr || !OpenedWhenFound(name) || folder != DirectoryOf(pal::ProgramFilePath()))
        return library;
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr && ::access(path.c_str(), F_OK) == 0) {
        const char* error = dlerror();
        Log("lib" + name + ".so does not load: " + (error != nullptr ? error : ""));
    }
    return library;
}

}  // namespace

std::vector<std::string>& RegistrationLibraries() {
    static std::vector<std::string> names{"zeldrawing", "zeldata",      "zelcontrol",
                                          "zelapp",     "zelcommondlg", "zelcomposite"};
    return names;
}

int CallRegistrationExports(HVDPRTE engine) {
    const std::vector<std::string> folders = SearchFolders();
    int failures = 0;
    for (const std::string& name : RegistrationLibraries()) {
        for (const std::string& folder : folders) {
            // A library that is loaded already (or the dialog library); several export the
            // same name, so the export is looked up in that library alone.
            void* library = OpenListedLibrary(folder, name);
            if (library == nullptr) continue;
            if (auto fn = reinterpret_cast<PFN_RegisterTypeToScriptEngine>(
                    dlsym(library, "RegisterTypeToScriptEngine"))) {
                const int r = fn(engine, name.c_str());
                if (r != 0 && r != AngelScript::asALREADY_REGISTERED) {
                    Log("RegisterTypeToScriptEngine of " + name + " failed (" + std::to_string(r) + ")");
                    ++failures;
                }
            }
            dlclose(library);
            break;
        }
    }
    return failures;
}

void CallImportRegistrations(HVDPRTE engine, const std::string& module_text) {
    Engine* e = Engine::Find(engine);
    if (e == nullptr) return;
    std::vector<PFN_RegisterTypeToScriptEngine> called;
    const std::vector<std::string> folders = SearchFolders();
    for (const std::string& name : RegistrationLibraries()) {
        for (const std::string& folder : folders) {
            void* library = OpenListedLibrary(folder, name);
            if (library == nullptr) continue;
            if (auto fn = reinterpret_cast<PFN_RegisterTypeToScriptEngine>(
                    dlsym(library, "RegisterTypeToScriptEngine"))) {
                fn(engine, module_text.c_str());
                called.push_back(fn);
            }
            dlclose(library);
            break;
        }
    }
    // A copy: a registrar may add registrars.
    const std::vector<PFN_RegisterTypeToScriptEngine> own = e->links().registrars;
    for (PFN_RegisterTypeToScriptEngine fn : own) {
        if (std::find(called.begin(), called.end(), fn) != called.end()) continue;
        fn(engine, module_text.c_str());
        called.push_back(fn);
    }
}

}  // namespace vdprte::detail
