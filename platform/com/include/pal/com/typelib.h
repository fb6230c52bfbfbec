#pragma once

// Type libraries from description tables.
//
// A class library describes its types in a TypeLibDescription and hands it out through the
// export DllGetTypeLibDescription. Registering the library writes the Windows key layout
// (per user under HKEY_CURRENT_USER "Software\Classes", per machine under HKEY_CLASSES_ROOT):
//
//   TypeLib\{libid}\<major>.<minor>     "" = library name   (version numbers in hexadecimal)
//   TypeLib\{libid}\<major>.<minor>\0\win32  "" = path of the library
//   CLSID\{clsid}\TypeLib               "" = {libid}         (one per coclass)
//
// LoadRegTypeLib finds the library through those keys, loads it and serves ITypeLib and
// ITypeInfo from its tables.

#include <memory>
#include <string>
#include <vector>

#include "pal/com/class_registry.h"
#include "pal/com/typeinfo.h"
#include "qb/export.h"

namespace pal {

// The library of `libid` registered with major version `major` and a minor version of at least
// `minor` (the highest such one). TYPE_E_LIBNOTREGISTERED when none is registered,
// TYPE_E_CANTLOADLIBRARY when its library does not load or lacks the export.
QB_EXPORT HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib);

namespace com {

// A type as a member, parameter, variable or alias uses it.
struct TypeSpec {
    VARTYPE vt = VT_EMPTY;
    std::string user_type;       // VT_USERDEFINED: the name of a type of the same library
    std::vector<TypeSpec> item;  // VT_PTR, VT_SAFEARRAY: the one element type

    static TypeSpec Of(VARTYPE vt) { return {vt, {}, {}}; }
    static TypeSpec User(std::string name) { return {VT_USERDEFINED, std::move(name), {}}; }
    static TypeSpec Ptr(TypeSpec to) { return {VT_PTR, {}, {std::move(to)}}; }
};

struct ParamSpec {
    std::string name;
    TypeSpec type;
    USHORT flags = PARAMFLAG_FIN;
};

struct FuncSpec {
    std::string name;
    DISPID id = 0;
    INVOKEKIND kind = INVOKE_FUNC;
    TypeSpec result = TypeSpec::Of(VT_VOID);
    std::vector<ParamSpec> params;
    SHORT vtable_offset = -1;
    CALLCONV callconv = CC_STDCALL;
};

// A variable; for an enumeration, a constant with its value.
struct VarSpec {
    std::string name;
    DISPID id = 0;
    TypeSpec type = TypeSpec::Of(VT_I4);
    LONG value = 0;
};

struct ImplSpec {
    std::string type;  // name of an interface of the same library
    INT flags = 0;     // IMPLTYPEFLAG_*
};

struct TypeDescription {
    std::string name;
    GUID guid;
    TYPEKIND kind = TKIND_DISPATCH;
    std::vector<FuncSpec> funcs;
    std::vector<VarSpec> vars;
    std::vector<ImplSpec> impls;  // TKIND_COCLASS
    TypeSpec alias;               // TKIND_ALIAS
    WORD type_flags = 0;
};

struct TypeLibDescription {
    GUID libid;
    WORD major = 1;
    WORD minor = 0;
    std::string name;
    std::vector<TypeDescription> types;
};

// The export of a class library that describes its types.
using DllGetTypeLibDescriptionFn = const TypeLibDescription* (*)();
inline constexpr const char* kTypeLibDescriptionExport = "DllGetTypeLibDescription";

// A library object over `description`, which must outlive it.
QB_EXPORT HRESULT CreateTypeLib(const TypeLibDescription& description, ITypeLib** lib);

// Writes the TypeLib keys of `description` served by the library at `path`, and the TypeLib
// value of each of its coclasses' CLSID keys. REGDB_E_WRITEREGDB when the store cannot be
// written.
QB_EXPORT HRESULT RegisterTypeLibDescription(const TypeLibDescription& description, const std::string& path,
                                             RegistrationScope scope);
// Removes the library's version key and the TypeLib values of its coclasses.
QB_EXPORT HRESULT UnregisterTypeLibDescription(const TypeLibDescription& description,
                                               RegistrationScope scope);

// A reading helper: the text of a BSTR that ITypeInfo handed out, freed afterwards.
QB_EXPORT std::string TakeBstrText(BSTR text);

}  // namespace com
}  // namespace pal
