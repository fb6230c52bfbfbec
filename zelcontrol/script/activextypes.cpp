// ActiveX script types from type information: finding the library, naming its types for
// scripts, the member and event tables, the declarations and the builder's property list.

#include <cstdio>
#include <map>
#include <memory>

#include "activex.h"
#include "pal/com/class_registry.h"
#include "pal/com/typelib.h"
#include "pal/msgbox.h"
#include "pal/registry.h"
#include "pal/text.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/scriptbind.h"
#include "zelcontrol/scriptfactory.h"
#include "zeldrawing/colorset.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace zelcontrol {

using pal::FAILED;
using pal::SUCCEEDED;

namespace {

inline constexpr ZELLOG_TAG ZELLOG_TAG_ACTIVEX{"vdp", -1, nullptr};

using pal::com::ComPtr;

// Owns the type records, keyed by script type name. The map is built on first use, and std::less<>
// lets FindActiveXTypeInfo search with a string_view without making a std::string. Code elsewhere
// only borrows pointers into it, and those end when FreeActiveXTypeInfos clears the map.
std::map<std::string, std::unique_ptr<ActiveXTypeInfo>, std::less<>>& TypeInfos() {
    static std::map<std::string, std::unique_ptr<ActiveXTypeInfo>, std::less<>> infos;
    return infos;
}

// The host methods of every ActiveX script type, after the common ones.
struct HostMethod {
    int id;
    asUPtr fn;
};

// Pairs each method id with its native function. The id is also the key for GetMethodDecl, so the
// text shown in the builder and the method declared to the engine come from the same row. A new
// host method needs a row here and a declaration under the same id.
const std::vector<HostMethod>& HostMethods() {
    static const std::vector<HostMethod> rows = {
        {10016, vdprte::MethodPtr(&buActiveX::D2RX)},
        {10017, vdprte::MethodPtr(&buActiveX::D2RY)},
        {10018, vdprte::MethodPtr(&buActiveX::R2DX)},
        {10019, vdprte::MethodPtr(&buActiveX::R2DY)},
        {1032, vdprte::MethodPtr(&buActiveX::put_OutBorderColor)},
        {1033, vdprte::MethodPtr(&buActiveX::get_OutBorderColor)},
        {1014, vdprte::MethodPtr(&buActiveX::put_OutBorderStyle)},
        {1015, vdprte::MethodPtr(&buActiveX::get_OutBorderStyle)},
    };
    return rows;
}

// The declarations of the 47 rows of the ActiveX method table.
std::vector<std::string> ActiveXMethodDecls() {
    // Takes the rows in the same order as the registration in RegisterActiveXScriptTypes, common
    // methods first and then the host's, so that the builder's list matches what scripts can call.
    std::vector<std::string> out;
    for (const ScriptMethodPtr& row : CommonScriptMethods<buActiveX>())
        out.push_back(GetMethodDecl(row.id));
    for (const HostMethod& row : HostMethods())
        out.push_back(GetMethodDecl(row.id));
    return out;
}

// With the default id, MEMBERID_NIL, the type info gives the name of the type itself; with a
// member's id it gives that member's name, as EnumDataType uses it for constants. A null type info
// or a failed call gives an empty string.
std::string NameOfType(pal::ITypeInfo* info, pal::MEMBERID id = pal::MEMBERID_NIL) {
    pal::BSTR name = nullptr;
    if (info == nullptr || FAILED(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr))) return {};
    return pal::com::TakeBstrText(name);
}

// The member's name, then its parameters' (at most 64).
std::vector<std::string> NamesOf(pal::ITypeInfo* info, pal::MEMBERID id) {
    pal::BSTR names[64] = {};
    pal::UINT count = 0;
    std::vector<std::string> out;
    // The result may be empty or hold fewer names than the function has parameters, so callers
    // must check the size before using entry j + 1 for parameter j. Entry 0 is the member itself.
    if (FAILED(info->GetNames(id, names, 64, &count))) return out;
    for (pal::UINT i = 0; i < count; ++i)
        out.push_back(pal::com::TakeBstrText(names[i]));
    return out;
}

// Holds a TYPEATTR for one scope and gives it back to the type info that supplied it. The info
// pointer is not reference counted here, so declare an Attr after the ComPtr it uses: locals are
// destroyed in reverse order, and the release then still has a live object. Users must test attr
// for null, which stands for both a null info and a failed call.
struct Attr {
    pal::ITypeInfo* info;
    pal::TYPEATTR* attr = nullptr;
    explicit Attr(pal::ITypeInfo* i) : info(i) {
        if (info != nullptr && FAILED(info->GetTypeAttr(&attr))) attr = nullptr;
    }
    ~Attr() {
        if (attr != nullptr) info->ReleaseTypeAttr(attr);
    }
    // A copy would release the same TYPEATTR twice.
    Attr(const Attr&) = delete;
    Attr& operator=(const Attr&) = delete;
};

// Two ranges of the VARTYPE numbering: VT_I2 to VT_R8 covers I2, I4, R4 and R8, and VT_I1 to
// VT_UINT covers the remaining integer types. What lies between them, such as VT_CY, VT_BSTR,
// VT_BOOL and VT_VARIANT, is refused.
bool IsSmallScalar(pal::VARTYPE vt) {
    return (vt >= pal::VT_I2 && vt <= pal::VT_R8) || (vt >= pal::VT_I1 && vt <= pal::VT_UINT);
}

// The user-defined type `ref` of `info`.
pal::HRESULT UserTypeToScriptType(pal::ITypeInfo* info, pal::HREFTYPE ref, ScriptTypeOf* out) {
    ComPtr<pal::ITypeInfo> user;
    // An unresolved reference is reported through vt = VT_ERROR and an empty name, while the
    // result stays S_OK. Callers that want to know whether the type was understood must look at
    // vt, not at the HRESULT.
    if (FAILED(info->GetRefTypeInfo(ref, user.put()))) {
        out->script_name.clear();
        out->vt = pal::VT_ERROR;
        return pal::S_OK;
    }
    Attr a(user.get());
    const std::string name = NameOfType(user.get());
    if (a.attr == nullptr) {
        out->vt = pal::VT_ERROR;
        return pal::S_OK;
    }
    switch (a.attr->typekind) {
        // Scripts see an enumeration as a plain int, but lib_name keeps its library name.
        // FillActiveXControlInfo needs that name to offer the constants in the property list.
        case pal::TKIND_ENUM:
            out->script_name = "int";
            out->lib_name = name;
            out->prefix = "n";
            out->vt = pal::VT_I4;
            return pal::S_OK;
        case pal::TKIND_ALIAS: {
            const pal::VARTYPE aliased = a.attr->tdescAlias.vt;
            // Tested before the general scalar case below: both aliases stand for integers, so
            // they would otherwise keep their library name as script name instead of becoming
            // uint. lib_name still tells them apart from an ordinary uint.
            if (name == "OLE_COLOR" || name == "OLE_HANDLE") {
                out->script_name = "uint";
                out->lib_name = name;
                out->prefix = "un";
                out->vt = IsSmallScalar(aliased) ? aliased : pal::VT_ERROR;
                return pal::S_OK;
            }
            if (IsSmallScalar(aliased)) {
                out->script_name = name;
                out->vt = aliased;
                return pal::S_OK;
            }
            // An alias of another user-defined type is followed until something concrete turns up.
            // The reference is resolved against the alias's own type info, because an HREFTYPE has
            // meaning only within the type info that holds it.
            if (aliased == pal::VT_USERDEFINED)
                return UserTypeToScriptType(user.get(), a.attr->tdescAlias.hreftype, out);
            out->script_name = name;
            out->vt = pal::VT_ERROR;
            return pal::S_OK;
        }
        // VT_DISPATCH is what makes the declaration builders add " @" to a return type, so a
        // coclass and a dispatch interface are both returned to scripts as handles. A plain
        // interface gets VT_UNKNOWN below and does not take that path.
        case pal::TKIND_DISPATCH:
        case pal::TKIND_COCLASS:
            out->script_name = name;
            out->vt = pal::VT_DISPATCH;
            return pal::S_OK;
        case pal::TKIND_INTERFACE:
            out->script_name = name;
            out->vt = pal::VT_UNKNOWN;
            return pal::S_OK;
        case pal::TKIND_RECORD:
            out->script_name = name;
            out->vt = pal::VT_RECORD;
            return pal::S_OK;
        default:
            out->script_name = name;
            out->vt = pal::VT_ERROR;
            return pal::S_OK;
    }
}

// One mapping from an automation type to script text. The prefix goes in front of a parameter's
// name, and reference makes the declaration builders add " &in" to a parameter. A VT_I4 parameter
// Index thus becomes "int nIndex", and a VT_BSTR parameter Text becomes "String &in strText".
struct VarTypeRow {
    pal::VARTYPE vt;
    const char* name;
    const char* prefix;
    bool reference;
};

// Searched from the top by TypeDescToScriptType. Two rows are adjusted there: "?" is kept for a
// VT_VARIANT parameter but becomes "Variant" for a return value, and the reference flag of VT_BSTR
// is replaced by whether a parameter is being described.
const VarTypeRow kVarTypes[] = {
    {pal::VT_I2, "int16", "s", false},      {pal::VT_I4, "int", "n", false},
    {pal::VT_R4, "float", "f", false},      {pal::VT_R8, "double", "d", false},
    {pal::VT_CY, "CY", "cy", false},        {pal::VT_DATE, "double", "d", false},
    {pal::VT_BSTR, "String", "str", false}, {pal::VT_DISPATCH, "IDispatch", "", true},
    {pal::VT_ERROR, "int", "n", false},     {pal::VT_BOOL, "bool", "b", false},
    {pal::VT_VARIANT, "?", "vt", true},     {pal::VT_UNKNOWN, "int", "n", false},
    {pal::VT_DECIMAL, "int", "n", false},   {pal::VT_I1, "int8", "c", true},
    {pal::VT_UI1, "uint8", "uc", false},    {pal::VT_UI2, "uint16", "us", false},
    {pal::VT_UI4, "uint", "un", false},     {pal::VT_I8, "int64", "ln", false},
    {pal::VT_UI8, "uint64", "uln", false},  {pal::VT_INT, "int", "n", false},
    {pal::VT_UINT, "uint", "un", false},    {pal::VT_VOID, "void", "", false},
    {pal::VT_HRESULT, "int", "n", false},
};

}  // namespace

// The record stays owned by the map, so the caller must neither delete it nor keep it beyond
// FreeActiveXTypeInfos. An unknown name gives null.
ActiveXTypeInfo* FindActiveXTypeInfo(std::string_view name) {
    auto& infos = TypeInfos();
    auto it = infos.find(name);
    return it == infos.end() ? nullptr : it->second.get();
}

// Rebuilds the key that RegisterActiveXScriptTypes stored. A method is filed under its bare name
// and a property accessor under the name plus its invoke kind, so get, put and putref of one
// property stay apart. For a property Count, kind 2 looks up "Count2" and kind 4 "Count4". Both
// places must change together. Any other kind gives null.
ActiveXMemberInfo* FindMemberByKey(ActiveXTypeInfo* info, std::string_view name, int invoke_kind) {
    if (info == nullptr) return nullptr;
    std::string key(name);
    switch (invoke_kind) {
        case 1:
            break;
        case 2:
        case 4:
        case 8:
            key += static_cast<char>('0' + invoke_kind);
            break;
        default:
            return nullptr;
    }
    auto it = info->member_map.find(key);
    return it == info->member_map.end() ? nullptr : it->second;
}

// The record owns the three strings of the last exception. SysFreeString accepts null, so a record
// that never saw an exception needs no test.
ActiveXTypeInfo::~ActiveXTypeInfo() {
    pal::SysFreeString(last_exception.bstrSource);
    pal::SysFreeString(last_exception.bstrDescription);
    pal::SysFreeString(last_exception.bstrHelpFile);
}

// Destroys the records together with their member and event tables, so pointers obtained from
// FindActiveXTypeInfo or FindMemberByKey must not be used afterwards.
void FreeActiveXTypeInfos() {
    TypeInfos().clear();
}

// Walks a type description down to its innermost type and writes the script's view of it to out.
// Pointers and arrays recurse, user-defined types go to UserTypeToScriptType, and the rest comes
// from kVarTypes. The parameter flag matters because strings and variants are written differently
// as arguments and as return values.
pal::HRESULT TypeDescToScriptType(pal::ITypeInfo* info, const pal::TYPEDESC& desc, bool parameter,
                                  ScriptTypeOf* out) {
    if (info == nullptr) return pal::E_FAIL;
    const pal::VARTYPE vt = static_cast<pal::VARTYPE>(desc.vt & ~pal::VT_BYREF);
    if (vt == pal::VT_PTR || vt == pal::VT_SAFEARRAY) {
        if (desc.lptdesc == nullptr) return pal::E_INVALIDARG;
        const pal::HRESULT hr = TypeDescToScriptType(info, *desc.lptdesc, parameter, out);
        // Applied after the recursion, since the inner call sets reference itself and would
        // overwrite an earlier value. out->vt stays that of the innermost type: a pointer to VT_I4
        // ends as "int", VT_I4 and reference true, and an array of VT_I4 as "SAFEARRAY(int)".
        if (vt == pal::VT_PTR) {
            out->reference = true;
        } else {
            out->script_name = "SAFEARRAY(" + out->script_name + ")";
        }
        return hr;
    }
    if (vt == pal::VT_USERDEFINED) {
        // Cleared here because UserTypeToScriptType sets no reference flag and sets a prefix only
        // for enumerations and the two OLE aliases. A pointer around the type turns the flag on
        // again when the recursion returns.
        out->reference = false;
        out->prefix.clear();
        return UserTypeToScriptType(info, desc.hreftype, out);
    }
    for (const VarTypeRow& row : kVarTypes) {
        if (row.vt != vt) continue;
        out->script_name = row.name;
        if (vt == pal::VT_VARIANT && !parameter) out->script_name = "Variant";
        out->prefix = row.prefix;
        // Strings are taken as "String &in" but returned by value, so the answer depends on the
        // position and not on the row.
        out->reference = vt == pal::VT_BSTR ? parameter : row.reference;
        out->vt = vt;
        return pal::S_OK;
    }
    // The error result comes with printable text in out. The declaration builders ignore the
    // HRESULT and go on with what out holds.
    out->script_name = "<unkown type>";
    out->prefix.clear();
    out->reference = false;
    out->vt = vt;
    return pal::E_INVALIDARG;
}

// Returns true with the highest version under the library's key, or false when neither store has a
// usable one, in which case major and minor are left as they were.
bool SelectTypeLibVersion(const std::string& libid, pal::WORD* major, pal::WORD* minor) {
    // Version keys are written in hexadecimal: read as decimal, "1.a" would ask for version 1.0,
    // which is not registered, and the first key by enumeration order need not be the newest
    // one, so the highest parsed version is taken and keys that are no version are passed over.
    // The merged view: per user first, then the machine's keys.
    const std::pair<pal::HKEY, std::string> stores[] = {{pal::HKEY_CURRENT_USER, "Software\\Classes\\"},
                                                        {pal::HKEY_CLASSES_ROOT, ""}};
    for (const auto& [root, prefix] : stores) {
        const auto keys = pal::Registry::EnumKeys(root, prefix + "TypeLib\\" + libid);
        if (!keys) continue;
        bool found = false;
        for (const std::string& key : *keys) {
            unsigned a = 0, b = 0;
            char tail = 0;
            // The trailing %c catches leftover text: exactly two conversions mean the whole key
            // was a version. "1.a" gives 1 and 10, "1.0x" converts three items and "1" only one,
            // so the last two are skipped. The limit keeps the later casts to WORD from cutting
            // off digits.
            if (std::sscanf(key.c_str(), "%x.%x%c", &a, &b, &tail) != 2 || a > 0xFFFF || b > 0xFFFF) continue;
            // The found test comes first so that the caller's initial values are never compared
            // with a key. Major decides, and minor only breaks a tie: 1.a replaces 1.9 because 10
            // is greater than 9, and 2.0 replaces both.
            if (!found || a > *major || (a == *major && b > *minor)) {
                *major = static_cast<pal::WORD>(a);
                *minor = static_cast<pal::WORD>(b);
                found = true;
            }
        }
        // The stores are not compared with each other. A valid per-user version wins even if the
        // machine's keys hold a higher one.
        if (found) return true;
    }
    return false;
}

// Follows the registry from the class to its library: the default value of the class's TypeLib key
// names the library, SelectTypeLibVersion picks the version, and LoadRegTypeLib loads it. Each
// step that fails gives a null pointer, which callers must test.
ComPtr<pal::ITypeLib> LoadTypeLibOfCLSID(const pal::CLSID& clsid) {
    const std::string clsid_text = pal::StringFromCLSID(clsid);
    std::optional<std::string> libid;
    for (const char* prefix : {"Software\\Classes\\", ""}) {
        // The per-user classes sit under a prefix in HKEY_CURRENT_USER, while HKEY_CLASSES_ROOT
        // needs none, so an empty prefix also selects the root. The first store that has the value
        // ends the search.
        const pal::HKEY root = *prefix != 0 ? pal::HKEY_CURRENT_USER : pal::HKEY_CLASSES_ROOT;
        libid =
            pal::Registry::GetString(root, std::string(prefix) + "CLSID\\" + clsid_text + "\\TypeLib", "");
        if (libid) break;
    }
    if (!libid) return nullptr;
    pal::WORD major = 0, minor = 0;
    if (!SelectTypeLibVersion(*libid, &major, &minor)) return nullptr;
    pal::GUID guid;
    if (FAILED(pal::CLSIDFromString(*libid, &guid))) return nullptr;
    ComPtr<pal::ITypeLib> lib;
    if (FAILED(pal::LoadRegTypeLib(guid, major, minor, 0, lib.put()))) return nullptr;
    return lib;
}

// Converts one script argument, given its script type name and the address of its value, to a
// VARIANT. The result is 2 for the eight-byte types int64, uint64 and double, and 1 otherwise,
// including a null value or an unknown name, both of which leave the VARIANT empty.
int ScriptArgToVariant(std::string_view type_name, const void* value, pal::VARIANT* out) {
    *out = pal::VARIANT();
    if (value == nullptr) return 1;
    // The sample argument only selects the type. Copying the bytes avoids any demand on the
    // alignment of value, which a cast and a direct read would have.
    auto read = [&](auto sample) {
        decltype(sample) v;
        std::memcpy(&v, value, sizeof v);
        return v;
    };
    if (type_name == "int") {
        out->vt = pal::VT_I4;
        out->lVal = read(std::int32_t());
    } else if (type_name == "int8") {
        out->vt = pal::VT_I1;
        out->cVal = read(char());
    } else if (type_name == "int16") {
        out->vt = pal::VT_I2;
        out->iVal = read(std::int16_t());
    } else if (type_name == "int64") {
        out->vt = pal::VT_I8;
        out->llVal = read(std::int64_t());
        return 2;
    } else if (type_name == "uint") {
        out->vt = pal::VT_UI4;
        out->ulVal = read(std::uint32_t());
    } else if (type_name == "uint8") {
        out->vt = pal::VT_UI1;
        out->bVal = read(std::uint8_t());
    } else if (type_name == "uint16") {
        out->vt = pal::VT_UI2;
        out->uiVal = read(std::uint16_t());
    } else if (type_name == "uint64") {
        out->vt = pal::VT_UI8;
        out->ullVal = read(std::uint64_t());
        return 2;
    } else if (type_name == "float") {
        out->vt = pal::VT_R4;
        out->fltVal = read(float());
    } else if (type_name == "double") {
        out->vt = pal::VT_R8;
        out->dblVal = read(double());
        return 2;
    } else if (type_name == "String") {
        out->vt = pal::VT_BSTR;
        out->bstrVal = pal::com::BstrFromCp949(static_cast<const String*>(value)->text());
    } else if (type_name == "bool") {
        out->vt = pal::VT_BOOL;
        // The script's bool is read as one byte and translated, not copied: VARIANT_TRUE is -1
        // with all bits set, so a plain 1 would fail a comparison with it.
        out->boolVal = read(std::uint8_t()) != 0 ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
    } else if (type_name == "EVDP_VARTYPE_DEFAULT") {
        // VT_ERROR with DISP_E_PARAMNOTFOUND is the automation convention for an optional argument
        // that was left out. The value itself is not read, though a null address would already
        // have returned above.
        out->vt = pal::VT_ERROR;
        out->scode = pal::DISP_E_PARAMNOTFOUND;
    }
    return 1;
}

namespace {

// Declares the five behaviours of an ActiveX script type.
void RegisterActiveXBehaviours(HVDPRTE engine, const std::string& name) {
    br_RTEseRegisterObjectBehaviour(engine, name.c_str(), 0, "void f()",
                                    vdprte::FunctionPtr(&ActiveXConstruct), 5);
    br_RTEseRegisterObjectBehaviour(engine, name.c_str(), 1, "void f()",
                                    vdprte::FunctionPtr(&ActiveXDestruct), 3);
    br_RTEseRegisterObjectBehaviour(engine, name.c_str(), 35, "uint f()", vdprte::FunctionPtr(&ActiveXAddRef),
                                    2);
    br_RTEseRegisterObjectBehaviour(engine, name.c_str(), 36, "uint f()",
                                    vdprte::FunctionPtr(&ActiveXRelease), 2);
    // The assignment takes and returns the type itself, so the text is built for each name: for
    // IFont it reads "IFont &f(IFont &in)".
    const std::string assign = name + " &f(" + name + " &in)";
    br_RTEseRegisterObjectBehaviour(engine, name.c_str(), 2, assign.c_str(),
                                    vdprte::FunctionPtr(&ActiveXAssign), 2);
}

// The seven fixed names are the IUnknown and IDispatch methods, which are plumbing and not members
// of the control. Mode 1 is the default interface of a coclass, which also receives the common and
// host methods, and there the three size and visibility names are left out as well. Skipping
// affects only the engine; the member still enters the tables.
bool SkippedName(const std::string& name, int mode) {
    static const char* const kAlways[] = {"QueryInterface", "AddRef",        "Release", "GetTypeInfoCount",
                                          "GetTypeInfo",    "GetIDsOfNames", "Invoke"};
    for (const char* n : kAlways)
        if (name == n) return true;
    return mode == 1 && (name == "Width" || name == "Height" || name == "Visible");
}

// Declares the type named by a script name found in the library, before it is used.
int DeclareFoundType(buActiveX* host, HVDPRTE engine, pal::ITypeLib* lib, const std::string& script_name) {
    if (engine == 0 || lib == nullptr || script_name.empty()) return 0;
    std::u16string wide = pal::Cp949ToUtf16(script_name);
    pal::ITypeInfo* found[1] = {};
    pal::MEMBERID ids[1] = {};
    pal::USHORT count = 1;
    // FindName may write to the name buffer, which is why a separate wide copy is passed and
    // script_name is used unchanged afterwards. Built-in names such as "int" come through here
    // too, and a name the library does not have just gives 0.
    if (FAILED(lib->FindName(wide.data(), 0, found, ids, &count)) || count == 0) return 0;
    // FindName hands over a counted reference, so it is attached without adding another. This also
    // releases it on the early return below.
    ComPtr<pal::ITypeInfo> info = ComPtr<pal::ITypeInfo>::Attach(found[0]);
    if (ids[0] != pal::MEMBERID_NIL) return 0;  // a member of that name, not a type
    return RegisterActiveXScriptTypes(host, engine, script_name, lib, info.get(), 0);
}

}  // namespace

// Declares one type to the engine and fills its record under name. Mode 0 is an ordinary type, 1
// the default interface of a coclass, and 2 an event source, which fills the event table and
// declares nothing. With engine 0 only the tables are made. A coclass recurses into its
// interfaces, and a dispatch interface pulls in the types its members mention. -13 from a type
// registration ends the call at once.
int RegisterActiveXScriptTypes(buActiveX* host, HVDPRTE engine, const std::string& name, pal::ITypeLib* lib,
                               pal::ITypeInfo* info, int mode) {
    if (info == nullptr) return 0;
    Attr a(info);
    if (a.attr == nullptr) return 0;
    int result = 0;
    switch (a.attr->typekind) {
        case pal::TKIND_COCLASS: {
            const std::string class_name = NameOfType(info);
            std::string default_name;
            for (pal::UINT i = 0; i < a.attr->cImplTypes; ++i) {
                pal::INT flags = 0;
                pal::HREFTYPE ref = 0;
                ComPtr<pal::ITypeInfo> iface;
                if (FAILED(info->GetImplTypeFlags(i, &flags)) ||
                    FAILED(info->GetRefTypeOfImplType(i, &ref)) ||
                    FAILED(info->GetRefTypeInfo(ref, iface.put())))
                    continue;
                const bool source = (flags & pal::IMPLTYPEFLAG_FSOURCE) != 0;
                const bool is_default = (flags & pal::IMPLTYPEFLAG_FDEFAULT) != 0;
                if (source && engine != 0) {
                    // Events are filed under the default interface's name, not the source's own,
                    // so members and events end up in one record. default_name therefore comes
                    // from an earlier turn of this loop.
                    result = RegisterActiveXScriptTypes(host, engine, default_name, lib, iface.get(), 2);
                } else if (source && !is_default) {
                    continue;
                } else if (is_default) {
                    default_name = NameOfType(iface.get());
                    result = RegisterActiveXScriptTypes(host, engine, default_name, lib, iface.get(), 1);
                    if (result == -13) return -13;
                    if (engine != 0) {
                        // The default interface is declared a second time under the coclass's
                        // name, in mode 0, so Width, Height and Visible are kept there. The common
                        // and host methods that follow go only to the interface's own name, and
                        // they need the type declared by the mode 1 call above.
                        result = RegisterActiveXScriptTypes(host, engine, class_name, lib, iface.get(), 0);
                        if (result == -13) return -13;
                        const auto methods = CommonScriptMethods<buActiveX>();
                        for (const ScriptMethodPtr& row : methods)
                            br_RTEseRegisterObjectMethod(engine, default_name.c_str(),
                                                         GetMethodDecl(row.id).c_str(), row.fn, 2);
                        for (const HostMethod& row : HostMethods())
                            br_RTEseRegisterObjectMethod(engine, default_name.c_str(),
                                                         GetMethodDecl(row.id).c_str(), row.fn, 2);
                    }
                }
                if (result == -13) return -13;
            }
            return result;
        }
        case pal::TKIND_DISPATCH:
            // The type and its behaviours must exist before the function loop, because the methods
            // are attached to the type by name.
            if (engine != 0 && mode != 2) {
                if (br_RTEseRegisterObjectType(engine, name.c_str(), static_cast<int>(sizeof(buActiveX)), 15,
                                               3) == -13)
                    return -13;
                RegisterActiveXBehaviours(engine, name);
            }
            break;
        case pal::TKIND_RECORD:
            if (engine != 0 && br_RTEseRegisterObjectType(engine, name.c_str(),
                                                          static_cast<int>(sizeof(buActiveX)), 1, 4) == -13)
                return -13;
            return 0;
        case pal::TKIND_ENUM:
            if (engine != 0 && br_RTEseRegisterObjectType(engine, name.c_str(), 4, 16, 4) == -13) return -13;
            return 0;
        default:
            return 0;
    }

    // The tables and the members.
    ActiveXTypeInfo* record = FindActiveXTypeInfo(name);
    std::unique_ptr<ActiveXTypeInfo> made;
    if (record == nullptr) {
        made = std::make_unique<ActiveXTypeInfo>();
        record = made.get();
    }
    const int funcs = a.attr->cFuncs;
    bool fill_members = false, fill_events = false;
    if (mode != 2 && !record->members_filled) {
        // Reserves one slot for each function and two for each variable: 10 functions and 3
        // variables give 16 slots. The loop below fills only the function slots.
        record->member_slots = funcs + 2 * a.attr->cVars;
        // The vector gets its final size before the loop, because member_map stores pointers to
        // its elements. Growing it later could move the elements and leave those pointers
        // dangling.
        record->members.resize(static_cast<std::size_t>(record->member_slots));
        record->var_count = a.attr->cVars;
        record->func_count = funcs;
        record->members_filled = true;
        fill_members = true;
    }
    if (mode == 2 && !record->events_filled) {
        record->events.resize(static_cast<std::size_t>(funcs));
        record->event_count = funcs;
        record->events_filled = true;
        fill_events = true;
    }
    for (int i = 0; i < funcs; ++i) {
        pal::FUNCDESC* fd = nullptr;
        // A function that cannot be described is skipped but keeps its slot, so the index in the
        // table remains the index in the type info.
        if (FAILED(info->GetFuncDesc(static_cast<pal::UINT>(i), &fd))) continue;
        const std::vector<std::string> names = NamesOf(info, fd->memid);
        const std::string member_name = names.empty() ? std::string() : names[0];
        ScriptTypeOf ret;
        TypeDescToScriptType(info, fd->elemdescFunc.tdesc, false, &ret);
        // Types in the signature are declared first, as the method's declaration text refers to
        // them by name. The same is done for each parameter below.
        if (engine != 0) DeclareFoundType(host, engine, lib, ret.script_name);
        std::string ret_name = ret.script_name;
        if (ret.vt == pal::VT_DISPATCH || ret.vt == pal::VT_VARIANT)
            ret_name += " @";
        else if (ret.reference)
            ret_name += " &";
        const int kind = fd->invkind;
        // Accessors become get_ and put_ methods: a VT_I4 property Count reads "int get_Count("
        // and its setter starts with "put_Count(". The closing bracket is added after the
        // parameters.
        const char* form = kind == pal::INVOKE_PROPERTYGET ? "%s get_%s("
                           : kind == pal::INVOKE_FUNC      ? "%s %s("
                                                           : "%s put_%s(";
        char head[512];
        std::snprintf(head, sizeof head, form, ret_name.c_str(), member_name.c_str());
        std::string decl = head;
        ActiveXMemberInfo* member = fill_members ? &record->members[static_cast<std::size_t>(i)] : nullptr;
        if (member != nullptr) {
            member->dispid = fd->memid;
            member->name = member_name;
            member->invoke_kind = static_cast<short>(kind);
            member->vtable_offset = fd->oVft;
            member->callconv = fd->callconv;
            member->return_type = (ret.vt == pal::VT_VOID || ret.vt == pal::VT_NULL) ? 0 : ret.vt;
            member->param_count = fd->cParams;
            member->return_type_name = ret.script_name;
            member->key = member_name;
            // Must stay in step with FindMemberByKey, which appends the same digit.
            if (kind != pal::INVOKE_FUNC) member->key += static_cast<char>('0' + kind);
            // One element more than there are parameters, so the list ends with a zero and can be
            // read without the count.
            member->param_types.assign(static_cast<std::size_t>(fd->cParams) + 1, 0);
        }
        for (int j = 0; j < fd->cParams; ++j) {
            const pal::TYPEDESC& pt = fd->lprgelemdescParam[j].tdesc;
            ScriptTypeOf p;
            TypeDescToScriptType(info, pt, true, &p);
            if (engine != 0) DeclareFoundType(host, engine, lib, p.script_name);
            if (j > 0) decl += ", ";
            decl += p.script_name;
            if (p.reference) decl += " &in";
            decl += " " + p.prefix;
            if (kind == pal::INVOKE_FUNC) {
                // The type info may supply fewer names than parameters; the declaration then has
                // only the prefix. Accessor parameters do not use the names at all and are
                // numbered Value1, Value2 and so on.
                if (static_cast<std::size_t>(j + 1) < names.size())
                    decl += names[static_cast<std::size_t>(j + 1)];
            } else {
                decl += "Value" + std::to_string(j + 1);
            }
            if (member != nullptr) {
                const pal::VARTYPE base = static_cast<pal::VARTYPE>(pt.vt & ~pal::VT_BYREF);
                // p.vt is the innermost type, so the outer pointer or array has to be put back as
                // VT_BYREF. A pointer to VT_I4 (3) is stored as 0x4003, a plain VT_I4 as 3.
                member->param_types[static_cast<std::size_t>(j)] = static_cast<pal::VARTYPE>(
                    p.vt | ((base == pal::VT_PTR || base == pal::VT_SAFEARRAY) ? pal::VT_BYREF : 0));
            }
        }
        decl += ")";
        // A putref accessor would get the same put_ name as the ordinary setter, so it is not
        // declared to the engine. It still has its own table entry, whose key ends in 8.
        if (engine != 0 && mode != 2 && kind != pal::INVOKE_PROPERTYPUTREF &&
            !SkippedName(member_name, mode)) {
            // The choice between direct and ordinary calls is made once, when the method is
            // declared, so m_bDirectCall must be set on the host before this point. A null host
            // means ordinary calls.
            const bool direct = host != nullptr && host->m_bDirectCall != 0;
            auto entry =
                kind == pal::INVOKE_PROPERTYGET ? (direct ? &ActiveXGetPropertyDirect : &ActiveXGetProperty)
                : kind == pal::INVOKE_FUNC      ? (direct ? &ActiveXCallMethodDirect : &ActiveXCallMethod)
                                                : (direct ? &ActiveXPutPropertyDirect : &ActiveXPutProperty);
            result = br_RTEseRegisterObjectMethod(engine, name.c_str(), decl.c_str(),
                                                  vdprte::FunctionPtr(entry), 5);
        }
        if (fill_events) {
            ActiveXEventInfo& ev = record->events[static_cast<std::size_t>(i)];
            ev.dispid = fd->memid;
            ev.name = member_name;
            std::string text = decl;
            // Event text is for people and handlers, so the engine's "?" is spelled out: "void
            // Change(? &in vtValue)" becomes "void Change(Variant &in vtValue)". The replacement
            // contains no "?", so the search moves on and ends.
            for (std::size_t q = text.find('?'); q != std::string::npos; q = text.find('?', q))
                text.replace(q, 1, "Variant");
            ev.declaration = text;
            // Splits at the first blank: "void Change(int nIndex)" gives return_text "void" and
            // rest "Change(int nIndex)".
            const std::size_t blank = text.find(' ');
            ev.return_text = text.substr(0, blank);
            ev.rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        }
        if (member != nullptr) record->member_map[member->key] = member;
        // Comes last in the turn, since pt and the parameter loop read memory that belongs to the
        // FUNCDESC.
        info->ReleaseFuncDesc(fd);
    }
    // Hands the new record to the map. Moving the unique_ptr does not move the record, so the
    // pointers in member_map remain valid.
    if (made) TypeInfos().emplace(name, std::move(made));
    return result;
}

namespace {

// RegisterActiveXControlType: the declarations of one list entry.
bool RegisterActiveXControlType(buActiveX* host, HVDPRTE engine) {
    pal::CLSID clsid;
    // A missing ProgID or one that is not registered counts as success, so the caller logs nothing
    // for a control that is simply not installed. False is kept for a class that resolves but has
    // no usable type information.
    if (host->m_pszProgID == nullptr || FAILED(pal::CLSIDFromProgID(host->m_pszProgID, &clsid))) return true;
    ComPtr<pal::ITypeLib> lib = LoadTypeLibOfCLSID(clsid);
    if (!lib) return false;
    ComPtr<pal::ITypeInfo> info;
    if (FAILED(lib->GetTypeInfoOfGuid(clsid, info.put()))) return false;
    // The name is left empty because a coclass takes its script names from the type information,
    // and the host supplies only the direct-call setting.
    RegisterActiveXScriptTypes(host, engine, "", lib.get(), info.get(), 0);
    if (FindControlInfo(host->m_pszProgID) == nullptr) GetActiveXControlInfo(host->m_pszProgID);
    return true;
}

}  // namespace

void RegisterListedActiveXTypes(HVDPRTE engine) {
    br_RTEseRegisterVariantTypes(engine);
    // These two are declared ahead of the controls because control methods can mention them;
    // kVarTypes maps VT_DISPATCH to "IDispatch", for example. The behaviours are added only if the
    // type registration did not return -13.
    for (const char* name : {"IPicture", "IDispatch"}) {
        if (br_RTEseRegisterObjectType(engine, name, static_cast<int>(sizeof(buActiveX)), 15, 4) != -13)
            RegisterActiveXBehaviours(engine, name);
    }
    for (const ActiveXListEntry* entry : ActiveXListEntries()) {
        // A temporary host carries the ProgID and the call style through registration and is gone
        // at the end of the turn. A control without type information is logged and the remaining
        // ones are still handled.
        buActiveX host(1, entry->type_name.c_str());
        host.SetProgID(entry->prog_id.c_str());
        host.m_bDirectCall = entry->flag ? 1 : 0;
        if (!RegisterActiveXControlType(&host, engine))
            ZLOG_TRACE(ZELLOG_TAG_ACTIVEX, "no type information for %s", entry->type_name.c_str());
    }
}

// ---- the builder's property list ------------------------------------------------------------

namespace {

// Enumeration types found in libraries get consecutive ids from here in the order they are first
// seen, so an id holds for the running process only and must not be stored.
int g_next_enum_type = 2000;
std::map<std::string, int>& EnumIds() {
    static std::map<std::string, int> ids;
    return ids;
}

// The range matches the loop over common properties in FillActiveXControlInfo. Both must change
// together, or a property would be listed twice or not at all.
bool IsCommonPropertyName(const std::string& name) {
    const int id = GetPropertyIndex(name);
    return id >= 0 && id <= 13;
}

// The data type of an enumeration property, registering the enumeration on first sight.
int EnumDataType(pal::ITypeLib* lib, const std::string& enum_name) {
    if (auto it = EnumIds().find(enum_name); it != EnumIds().end()) return it->second;
    std::u16string wide = pal::Cp949ToUtf16(enum_name);
    pal::ITypeInfo* found[1] = {};
    pal::MEMBERID ids[1] = {};
    pal::USHORT count = 1;
    // Data type 1 is the one used for String properties, so an enumeration that cannot be found is
    // still editable as text. Nothing is remembered in that case, and the next request tries
    // again.
    if (lib == nullptr || FAILED(lib->FindName(wide.data(), 0, found, ids, &count)) || count == 0) return 1;
    ComPtr<pal::ITypeInfo> info = ComPtr<pal::ITypeInfo>::Attach(found[0]);
    Attr a(info.get());
    std::vector<std::pair<std::string, int>> constants;
    for (int i = 0; a.attr != nullptr && i < a.attr->cVars; ++i) {
        pal::VARDESC* vd = nullptr;
        if (FAILED(info->GetVarDesc(static_cast<pal::UINT>(i), &vd))) continue;
        const std::string name = NameOfType(info.get(), vd->memid);
        // A constant without a value pointer is listed as 0.
        const int value = vd->lpvarValue != nullptr ? vd->lpvarValue->lVal : 0;
        constants.emplace_back(name, value);
        info->ReleaseVarDesc(vd);
    }
    const int id = g_next_enum_type++;
    RegisterEnumType(id, enum_name, constants);
    EnumIds()[enum_name] = id;
    return id;
}

// Adds one interface of a coclass to the control's record. A source interface contributes events,
// and the default one contributes methods and rebuilds the property list. The declarations
// resemble those made for the engine but are meant for reading, so "?" is written as "Variant" and
// nothing is registered.
void FillActiveXControlInfo(tagSVDPControlInfo& record, std::vector<PropertyInfoEntry>& collected,
                            pal::ITypeInfo* iface, pal::ITypeLib* lib, int flags) {
    Attr a(iface);
    if (a.attr == nullptr) return;
    const bool source = (flags & pal::IMPLTYPEFLAG_FSOURCE) != 0;
    if (!source && (flags & pal::IMPLTYPEFLAG_FDEFAULT) == 0) return;
    if (!source) record.methods = ActiveXMethodDecls();
    for (int i = 0; i < a.attr->cFuncs; ++i) {
        pal::FUNCDESC* fd = nullptr;
        if (FAILED(iface->GetFuncDesc(static_cast<pal::UINT>(i), &fd))) continue;
        const std::vector<std::string> names = NamesOf(iface, fd->memid);
        const std::string member_name = names.empty() ? std::string() : names[0];
        ScriptTypeOf ret;
        TypeDescToScriptType(iface, fd->elemdescFunc.tdesc, false, &ret);
        std::string ret_name = ret.script_name;
        if (ret.vt == pal::VT_DISPATCH || ret.vt == pal::VT_VARIANT)
            ret_name += " @";
        else if (ret.reference)
            ret_name += " &";
        const int kind = fd->invkind;
        // Getters of common properties are listed under the bare name without get_ and are kept
        // out of the collected properties, because the fixed common entries already cover them.
        const bool common_get = kind == pal::INVOKE_PROPERTYGET && IsCommonPropertyName(member_name);
        const char* form = kind == pal::INVOKE_FUNC || common_get ? "%s %s("
                           : kind == pal::INVOKE_PROPERTYGET      ? "%s get_%s("
                                                                  : "%s put_%s(";
        char head[512];
        std::snprintf(head, sizeof head, form, ret_name.c_str(), member_name.c_str());
        std::string decl = head;
        for (int j = 0; j < fd->cParams; ++j) {
            ScriptTypeOf p;
            TypeDescToScriptType(iface, fd->lprgelemdescParam[j].tdesc, true, &p);
            if (j > 0) decl += ", ";
            decl += (p.script_name == "?" ? std::string("Variant") : p.script_name) + " ";
            if (p.reference) decl += " &in ";
            decl += p.prefix;
            if (kind == pal::INVOKE_FUNC) {
                if (static_cast<std::size_t>(j + 1) < names.size())
                    decl += names[static_cast<std::size_t>(j + 1)];
            } else {
                decl += "Value" + std::to_string(j + 1);
            }
        }
        decl += ")";
        if (source)
            record.events.push_back(decl);
        else
            record.methods.push_back(decl);
        // Only a getter produces a property entry, so a property with both accessors appears once
        // and one that can only be written does not appear.
        if (!source && kind == pal::INVOKE_PROPERTYGET && !common_get) {
            PropertyInfoEntry entry;
            entry.name = member_name;
            entry.category = 3;
            const pal::TYPEDESC* t = &fd->elemdescFunc.tdesc;
            // The raw description is examined because ret no longer tells an enumeration from a
            // plain int: both arrive as VT_I4. Pointers are peeled off first so that a pointer to
            // a user-defined type counts as one.
            while ((t->vt == pal::VT_PTR) && t->lptdesc != nullptr)
                t = t->lptdesc;
            if (t->vt == pal::VT_USERDEFINED) {
                // lib_name is set only for enumerations and these two aliases. The aliases share
                // data type 4 with OutBorderColor below, while any other name is treated as an
                // enumeration and gets its own id from EnumDataType.
                if (!ret.lib_name.empty() && (ret.lib_name == "OLE_COLOR" || ret.lib_name == "OLE_HANDLE")) {
                    entry.type_name = "uint";
                    entry.data_type = 4;
                } else if (!ret.lib_name.empty()) {
                    entry.type_name = ret.lib_name;
                    entry.data_type = EnumDataType(lib, ret.lib_name);
                } else {
                    entry.data_type = 1;  // another user-defined type: edited as text
                }
            } else {
                switch (ret.vt) {
                    case pal::VT_BOOL:
                        entry.type_name = "bool";
                        entry.data_type = 0;
                        break;
                    case pal::VT_BSTR:
                        entry.type_name = "String";
                        entry.data_type = 1;
                        break;
                    case pal::VT_I2:
                    case pal::VT_I4:
                    case pal::VT_I1:
                    case pal::VT_UI1:
                    case pal::VT_UI2:
                    case pal::VT_UI4:
                    case pal::VT_INT:
                    case pal::VT_UINT:
                        entry.type_name = ret_name;
                        entry.data_type = 2;
                        break;
                    case pal::VT_R4:
                    case pal::VT_R8:
                        entry.type_name = ret.script_name;
                        entry.data_type = 3;
                        break;
                    default:
                        entry.type_name = ret_name;
                        entry.data_type = 1;
                        break;
                }
            }
            collected.push_back(std::move(entry));
        }
        iface->ReleaseFuncDesc(fd);
    }
    if (!source) {
        // The 14 common properties, the host's three, then the collected ones.
        record.properties.clear();
        const tagSVDPControlInfo& common = EmptyControlInfo();
        (void)common;
        for (int id = 0; id <= 13; ++id) {
            const ScriptPropertyRecord* def = GetPropertyDef(id);
            if (def == nullptr) continue;
            PropertyInfoEntry e;
            e.type_name = def->type;
            e.name = def->name;
            e.data_type = def->data_type;
            e.category = 0;
            if (const char* text = GetCommonPropertyDefault(id)) e.default_value = text;
            record.properties.push_back(e);
        }
        record.properties.push_back({"", "PropertyPage", 5, 3, ""});
        record.properties.push_back({"uint", "OutBorderStyle", kBorderStyleType, 3, "CBS_THINCOLOR"});
        record.properties.push_back({"uint", "OutBorderColor", 4, 3, MakeColorDefaultText(18, 0.0f, 0.0f)});
        for (const PropertyInfoEntry& e : collected)
            record.properties.push_back(e);
    }
    // The counts repeat the vector sizes and are refreshed after each interface, so code that
    // changes a vector later must update them too.
    record.nMethodCount = static_cast<int>(record.methods.size());
    record.nPropertyCount = static_cast<int>(record.properties.size());
    record.nEventCount = static_cast<int>(record.events.size());
}

}  // namespace

// Describes a control once for each ProgID and then answers from the cache. The result may be null
// for an unknown ProgID, and it may be an empty record when type information is missing, so
// callers must handle both.
tagSVDPControlInfo* GetActiveXControlInfo(const std::string& prog_id) {
    if (tagSVDPControlInfo* cached = FindControlInfo(prog_id)) return cached;
    pal::CLSID clsid;
    if (FAILED(pal::CLSIDFromProgID(prog_id, &clsid))) {
        ZLOG_TRACE(ZELLOG_TAG_ACTIVEX, "%s", pal::ToCp949("CLSIDFromProgID 실패").c_str());
        // No record is cached for an unknown ProgID (callers get the empty one), so that a
        // control registered later in the session is described when it is asked for again.
        return nullptr;
    }
    auto record = std::make_unique<tagSVDPControlInfo>();
    ComPtr<pal::ITypeLib> lib = LoadTypeLibOfCLSID(clsid);
    if (!lib) {
        char text[512];
        std::snprintf(text, sizeof text, "Type Library Load %s(%s)", pal::ToCp949("실패").c_str(),
                      prog_id.c_str());
        pal::MessageBox(0, text, zelGetProductName(), pal::MB_OK);
        // The empty record is cached, so the message box appears once for a ProgID and not on
        // every request.
        return PutControlInfo(prog_id, std::move(record));
    }
    ComPtr<pal::ITypeInfo> info;
    if (FAILED(lib->GetTypeInfoOfGuid(clsid, info.put()))) {
        // This record is shared and reset on each such failure, and it is not put in the cache.
        // Callers may read it but must not keep or fill it, and the next request looks for the
        // type information again.
        static tagSVDPControlInfo empty;
        empty = tagSVDPControlInfo();
        return &empty;
    }
    Attr a(info.get());
    std::vector<PropertyInfoEntry> collected;
    // Goes through the interfaces in library order and passes on only default and source ones. An
    // interface that cannot be resolved is skipped, so the record then describes the rest.
    for (pal::UINT i = 0; a.attr != nullptr && i < a.attr->cImplTypes; ++i) {
        pal::INT flags = 0;
        pal::HREFTYPE ref = 0;
        ComPtr<pal::ITypeInfo> iface;
        if (FAILED(info->GetImplTypeFlags(i, &flags)) || FAILED(info->GetRefTypeOfImplType(i, &ref)) ||
            FAILED(info->GetRefTypeInfo(ref, iface.put())))
            continue;
        if ((flags & (pal::IMPLTYPEFLAG_FDEFAULT | pal::IMPLTYPEFLAG_FSOURCE)) != 0)
            FillActiveXControlInfo(*record, collected, iface.get(), lib.get(), flags);
    }
    return PutControlInfo(prog_id, std::move(record));
}

// Maps each failure, whether a null name, an unlisted control or an unknown ProgID, to the shared
// empty record, so callers always get a valid reference and need no null test.
const tagSVDPControlInfo& ActiveXControlInfoOfName(const char* name) {
    const ActiveXListEntry* entry = name != nullptr ? GetActiveXListEntry(name) : nullptr;
    if (entry == nullptr) return EmptyControlInfo();
    const tagSVDPControlInfo* info = GetActiveXControlInfo(entry->prog_id);
    return info != nullptr ? *info : EmptyControlInfo();
}

IVDPUIC* CreateActiveXBuilderObject(const char* name) {
    const ActiveXListEntry* entry = name != nullptr ? GetActiveXListEntry(name) : nullptr;
    if (entry == nullptr) {
        char text[512];
        std::snprintf(text, sizeof text, EXLC("%s - This control type is not supported. !!"),
                      name != nullptr ? name : "");
        pal::MessageBox(0, text, zelGetProductName(), pal::MB_OK);
        return nullptr;
    }
    // Called for its side effect: the control's description is built and cached before the host
    // exists. A failure here does not stop the creation.
    ActiveXControlInfoOfName(name);
    // The caller receives the new object and has to dispose of it. Null is returned only for a
    // name that is not in the control list, after the message above.
    auto* host = new buActiveX(0, name);
    host->SetProgID(entry->prog_id.c_str());
    return host;
}

}  // namespace zelcontrol
