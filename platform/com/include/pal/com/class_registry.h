#pragma once

// The class registry: which library or program serves a class, and the ProgIDs that name it.
//
// Kept in pal::Registry with the Windows key layout: per machine under HKEY_CLASSES_ROOT, per
// user under HKEY_CURRENT_USER "Software\Classes"; a per-user entry wins over a machine one.
//
//   CLSID\{clsid}                      "" = description, "AppID" = {appid}
//   CLSID\{clsid}\InprocServer32       "" = library path, "ThreadingModel"
//   CLSID\{clsid}\LocalServer32        "" = command line of the program
//   CLSID\{clsid}\ProgID               "" = versioned ProgID
//   CLSID\{clsid}\VersionIndependentProgID
//   <ProgID>                           "" = description; <ProgID>\CLSID "" = {clsid}
//   <version-independent ProgID>\CurVer "" = versioned ProgID
//   AppID\{appid}                      "" = name;  AppID\<program file name> "AppID" = {appid}

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pal/com/guid.h"
#include "pal/com/hresult.h"
#include "qb/export.h"

namespace pal {

// ProgID (versioned or not) -> class id. CO_E_CLASSSTRING when no class has that ProgID.
QB_EXPORT HRESULT CLSIDFromProgID(std::string_view prog_id, CLSID* clsid);

namespace com {

enum class RegistrationScope { Machine, User };

struct ClassInfo {
    CLSID clsid;
    std::string description;
    std::string prog_id;                      // "Maker.Thing.1"; empty: none
    std::string version_independent_prog_id;  // "Maker.Thing"; empty: none
    std::string inproc_server;                // path of the library (in-process class)
    std::string threading_model;              // of the library's class ("Apartment")
    std::string local_server;                 // program path (local-server class), stored quoted
    std::optional<GUID> app_id;
    std::string app_name;     // AppID\{appid} ""
    std::string app_program;  // file name keyed under AppID ("Thing.EXE"); empty: none
};

// Writes the keys of one class. REGDB_E_WRITEREGDB when the store cannot be written.
QB_EXPORT HRESULT RegisterClassInfo(const ClassInfo& info, RegistrationScope scope);
// Removes the class key, its ProgID keys (only where they still name this class) and its AppID
// keys. S_OK also when nothing was there.
QB_EXPORT HRESULT UnregisterClassInfo(const ClassInfo& info, RegistrationScope scope);

// An application id alone, as a library without classes registers it: AppID\{appid} "" = name
// and, with a program file name, AppID\<program> "AppID" = {appid}. The key "AppID" itself is
// never removed. REGDB_E_WRITEREGDB when the store cannot be written; unregistering answers S_OK
// also when nothing was there.
QB_EXPORT HRESULT RegisterAppId(REFGUID app_id, std::string_view name, std::string_view program,
                                RegistrationScope scope);
QB_EXPORT HRESULT UnregisterAppId(REFGUID app_id, std::string_view program, RegistrationScope scope);

// Where a registered class is served (the per-user entry first). The program of a local server
// is the command line as registered. nullopt when the class is not registered.
struct RegisteredClass {
    std::string description;
    std::string inproc_server;
    std::string threading_model;
    std::string local_server;
};
QB_EXPORT std::optional<RegisteredClass> FindRegisteredClass(REFCLSID clsid);

// The registration switches of a server program: "RegServer", "UnregServer",
// "RegServerPerUser", "UnregServerPerUser" after '/' or '-', without regard to case.
enum class ServerSwitch { None, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser };
QB_EXPORT ServerSwitch ParseServerSwitch(const std::vector<std::string>& args);
// Registers or unregisters `classes` as the switch says (S_OK for None).
QB_EXPORT HRESULT ApplyServerSwitch(ServerSwitch which, const std::vector<ClassInfo>& classes);

// An in-process library's own registration, as regsvr32 runs it: loads the library and calls
// its export DllRegisterServer (or DllUnregisterServer). CO_E_DLLNOTFOUND when it does not
// load, CO_E_ERRORINDLL without the export, else the export's result.
QB_EXPORT HRESULT RegisterServerLibrary(const std::string& path, bool unregister = false);

}  // namespace com
}  // namespace pal
