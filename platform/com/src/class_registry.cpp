// The class registry in pal::Registry.

#include <dlfcn.h>

#include "pal/com/class_registry.h"
#include "pal/paths.h"
#include "pal/registry.h"
#include "pal/text.h"
#include "registration_store.h"

namespace pal {
namespace com {
namespace {

// Writes, removes and looks up COM class registrations in registry stores, each a root plus a path
// prefix applied by `Path`. Registration and removal work in the one store that the scope selects,
// while lookups by CLSID or ProgID walk `kLookupOrder` and stop at the first store that has an
// entry. A server program passes its arguments through `ParseServerSwitch` and hands the outcome
// to `ApplyServerSwitch`, which registers or unregisters its classes one by one. A server library
// is instead loaded and asked to do this through its own exported entry point.
std::string ClassKey(REFCLSID clsid) {
    return "CLSID\\" + StringFromCLSID(clsid);
}

// Gives `/opt/my app/srv` back inside double quotes, so that a space does not split the program
// path when the value is read as a command line. A path that already starts with a quote, or is
// empty, comes back unchanged.
std::string Quoted(const std::string& path) {
    if (path.empty() || path.front() == '"') return path;
    return "\"" + path + "\"";
}

bool SetDefault(const Store& s, std::string_view key, std::string_view value) {
    return Registry::SetString(s.root, s.Path(key), "", value);
}

// Removes a ProgID key when it still names `clsid`.
void RemoveProgId(const Store& s, const std::string& prog_id, REFCLSID clsid) {
    // With an empty name the delete below would be aimed at `s.Path("")` instead of a ProgID key.
    if (prog_id.empty()) return;
    const auto value = Registry::GetString(s.root, s.Path(prog_id + "\\CLSID"), "");
    // A missing or unparsable value leaves `named` empty, and the key is then kept. The comparison
    // is between GUIDs, not their text, so a ProgID since taken over by another class survives.
    const auto named = value ? ParseGuid(*value) : std::nullopt;
    if (named && *named == clsid) Registry::DeleteTree(s.root, s.Path(prog_id));
}

}  // namespace

// Each write is chained through `ok`, so the first failure skips all later ones and yields
// REGDB_E_WRITEREGDB. Keys written before the failure stay in place.
HRESULT RegisterClassInfo(const ClassInfo& info, RegistrationScope scope) {
    const Store s = StoreOf(scope);
    const std::string key = ClassKey(info.clsid);
    const std::string clsid_text = StringFromCLSID(info.clsid);
    bool ok = SetDefault(s, key, info.description);
    if (info.app_id)
        ok = ok && Registry::SetString(s.root, s.Path(key), "AppID", StringFromGUID(*info.app_id));
    if (!info.inproc_server.empty()) {
        ok = ok && SetDefault(s, key + "\\InprocServer32", info.inproc_server);
        if (!info.threading_model.empty())
            ok = ok && Registry::SetString(s.root, s.Path(key + "\\InprocServer32"), "ThreadingModel",
                                           info.threading_model);
    }
    if (!info.local_server.empty())
        ok = ok && SetDefault(s, key + "\\LocalServer32", Quoted(info.local_server));
    if (!info.prog_id.empty()) {
        // The link goes both ways: the class key names the ProgID, and the ProgID key's CLSID
        // subkey leads back to the class. `CLSIDFromProgID` and `RemoveProgId` both read that
        // second link.
        ok = ok && SetDefault(s, key + "\\ProgID", info.prog_id) &&
             SetDefault(s, info.prog_id, info.description) &&
             SetDefault(s, info.prog_id + "\\CLSID", clsid_text);
    }
    if (!info.version_independent_prog_id.empty()) {
        const std::string& vi = info.version_independent_prog_id;
        ok = ok && SetDefault(s, key + "\\VersionIndependentProgID", vi) &&
             SetDefault(s, vi, info.description) && SetDefault(s, vi + "\\CLSID", clsid_text);
        // CurVer points from the version-independent name to the versioned one, so it is written
        // only when both exist.
        if (!info.prog_id.empty()) ok = ok && SetDefault(s, vi + "\\CurVer", info.prog_id);
    }
    if (info.app_id) ok = ok && RegisterAppId(*info.app_id, info.app_name, info.app_program, scope) == S_OK;
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

// Works from the names in `info`, not from what the registry holds, so the caller must pass the
// same ProgIDs, AppID and program it registered with. Results of the deletions are not examined.
HRESULT UnregisterClassInfo(const ClassInfo& info, RegistrationScope scope) {
    const Store s = StoreOf(scope);
    RemoveProgId(s, info.prog_id, info.clsid);
    RemoveProgId(s, info.version_independent_prog_id, info.clsid);
    Registry::DeleteTree(s.root, s.Path(ClassKey(info.clsid)));
    if (info.app_id) UnregisterAppId(*info.app_id, info.app_program, scope);
    return S_OK;
}

HRESULT RegisterAppId(REFGUID app_id, std::string_view name, std::string_view program,
                      RegistrationScope scope) {
    const Store s = StoreOf(scope);
    const std::string app_text = StringFromGUID(app_id);
    bool ok = SetDefault(s, "AppID\\" + app_text, name);
    // A second key, named after the program, leads back to the AppID; it is left out when no
    // program is given.
    if (!program.empty())
        ok = ok && Registry::SetString(s.root, s.Path("AppID\\" + std::string(program)), "AppID", app_text);
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterAppId(REFGUID app_id, std::string_view program, RegistrationScope scope) {
    const Store s = StoreOf(scope);
    Registry::DeleteTree(s.root, s.Path("AppID\\" + StringFromGUID(app_id)));
    if (!program.empty()) Registry::DeleteTree(s.root, s.Path("AppID\\" + std::string(program)));
    return S_OK;
}

std::optional<RegisteredClass> FindRegisteredClass(REFCLSID clsid) {
    const std::string key = ClassKey(clsid);
    for (const Store& s : kLookupOrder) {
        // The class key alone decides which store answers. Values are never merged across stores:
        // one missing here is returned as an empty string even if a later store has it.
        if (!Registry::KeyExists(s.root, s.Path(key))) continue;
        RegisteredClass out;
        out.description = Registry::GetString(s.root, s.Path(key), "").value_or("");
        out.inproc_server = Registry::GetString(s.root, s.Path(key + "\\InprocServer32"), "").value_or("");
        out.threading_model =
            Registry::GetString(s.root, s.Path(key + "\\InprocServer32"), "ThreadingModel").value_or("");
        out.local_server = Registry::GetString(s.root, s.Path(key + "\\LocalServer32"), "").value_or("");
        return out;
    }
    return std::nullopt;
}

ServerSwitch ParseServerSwitch(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // Only one leading `/` or `-` is stripped, so `-regserver` matches but `--regserver` does
        // not. Unknown arguments are passed over and the first recognised switch wins.
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) continue;
        const std::string_view word = std::string_view(arg).substr(1);
        if (EqualsNoCase(word, "RegServer")) return ServerSwitch::RegServer;
        if (EqualsNoCase(word, "UnregServer")) return ServerSwitch::UnregServer;
        if (EqualsNoCase(word, "RegServerPerUser")) return ServerSwitch::RegServerPerUser;
        if (EqualsNoCase(word, "UnregServerPerUser")) return ServerSwitch::UnregServerPerUser;
    }
    return ServerSwitch::None;
}

HRESULT ApplyServerSwitch(ServerSwitch which, const std::vector<ClassInfo>& classes) {
    if (which == ServerSwitch::None) return S_OK;
    const bool per_user =
        which == ServerSwitch::RegServerPerUser || which == ServerSwitch::UnregServerPerUser;
    const bool remove = which == ServerSwitch::UnregServer || which == ServerSwitch::UnregServerPerUser;
    const RegistrationScope scope = per_user ? RegistrationScope::User : RegistrationScope::Machine;
    HRESULT result = S_OK;
    for (const ClassInfo& info : classes) {
        const HRESULT hr = remove ? UnregisterClassInfo(info, scope) : RegisterClassInfo(info, scope);
        // A failing class does not stop the rest; with several failures the last one is returned.
        if (FAILED(hr)) result = hr;
    }
    return result;
}

HRESULT RegisterServerLibrary(const std::string& path, bool unregister) {
    // When the lookup finds nothing, the path goes to `dlopen` as given.
    const std::string file = FindFileNoCase(path).value_or(path);
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return CO_E_DLLNOTFOUND;
    using Entry = HRESULT (*)();
    auto entry =
        reinterpret_cast<Entry>(::dlsym(library, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
    // Never unloaded, as libraries loaded for their classes: what it registered at load time
    // (marshalers, for one) keeps pointing into it.
    return entry != nullptr ? entry() : CO_E_ERRORINDLL;
}

}  // namespace com

HRESULT CLSIDFromProgID(std::string_view prog_id, CLSID* clsid) {
    if (clsid == nullptr) return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (prog_id.empty()) return CO_E_CLASSSTRING;
    for (const auto& s : com::kLookupOrder) {
        const auto value = Registry::GetString(s.root, s.Path(std::string(prog_id) + "\\CLSID"), "");
        if (!value) continue;
        const auto g = com::ParseGuid(*value);
        // A malformed CLSID ends the search here; later stores are consulted only when the value
        // is absent.
        if (!g) return CO_E_CLASSSTRING;
        *clsid = *g;
        return S_OK;
    }
    return CO_E_CLASSSTRING;
}

}  // namespace pal
