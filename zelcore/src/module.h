#pragma once

// Screen modules: shared libraries opened privately (RTLD_LOCAL), because several of them
// export the same names, and bound by name on their own handle.

#include <string>

namespace zelcore::detail {

// True when a module name taken from the screen table may be used: a plain file name with
// no path separator and no "..".
bool IsPlainModuleName(const std::string& name);

// The file that a module path of the screen table names: "x.dll" is "x.so", a name without
// extension gets ".so" (or "lib<name>.so"), and the file is found without regard to case.
// Empty when there is no such file.
std::string ResolveModuleFile(const std::string& path);
// The file that a load of `path` opens, or when there is none the files it looked for
// ("a.so or liba.so"): the name a user is told.
std::string ModuleFileLookedFor(const std::string& path);

// dlopen of the resolved file; null on failure, with the loader's reason in `error`.
void* LoadModule(const std::string& path, std::string& error);
void* FindExport(void* module, const char* name);
void UnloadModule(void* module);

}  // namespace zelcore::detail
