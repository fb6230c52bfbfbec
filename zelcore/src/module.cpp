/*
 * Turns module paths from the screen table into shared library files and loads, searches and
 * closes them. Loading and the name shown to users go through the same candidate list, so a
 * message names the files that were really tried. A handle from LoadModule holds a loader
 * reference, which the caller gives back with UnloadModule.
 */
#include "module.h"

#include <dlfcn.h>

#include <vector>

#include "pal/paths.h"
#include "pal/text.h"

namespace zelcore::detail {

// Any ".." is refused, even inside a name such as "a..b.dll".
bool IsPlainModuleName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

namespace {
std::vector<std::string> ModuleFileCandidates(const std::string& path) {
    const std::string native = pal::NativePath(path);
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    // The folder is split off first, so that a dot in a folder name is not taken for an extension.
    std::string file = slash == std::string::npos ? native : native.substr(slash + 1);
    if (file.empty()) return {};

    std::vector<std::string> candidates;
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        // The order decides: "zelcontrol" is tried as zelcontrol.so, then as libzelcontrol.so.
        candidates.push_back(folder + file + ".so");
        candidates.push_back(folder + "lib" + file + ".so");
    } else if (pal::EqualsNoCase(file.substr(dot), ".dll")) {
        candidates.push_back(folder + file.substr(0, dot) + ".so");
    } else {
        // Other extensions, ".so" among them, are tried unchanged.
        candidates.push_back(native);
    }
    return candidates;
}
}  // namespace

std::string ResolveModuleFile(const std::string& path) {
    for (const std::string& c : ModuleFileCandidates(path)) {
        if (auto found = pal::FindFileNoCase(c)) return *found;
    }
    return {};
}

std::string ModuleFileLookedFor(const std::string& path) {
    if (std::string found = ResolveModuleFile(path); !found.empty()) return found;
    std::string names;
    for (const std::string& c : ModuleFileCandidates(path))
        names += (names.empty() ? "" : " or ") + c;
    return names;
}

void* LoadModule(const std::string& path, std::string& error) {
    const std::string file = ResolveModuleFile(path);
    if (file.empty()) {
        error = "no such module file";
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here, where the reason can be reported, and not at a
    // later call.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "dlopen failed";
    }
    return module;
}

void* FindExport(void* module, const char* name) {
    return module != nullptr ? dlsym(module, name) : nullptr;
}

void UnloadModule(void* module) {
    if (module != nullptr) dlclose(module);
}

}  // namespace zelcore::detail
