// ITypeLib and ITypeInfo served from a library's description tables, and their registration.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>

#include "pal/com/typelib.h"
#include "pal/paths.h"
#include "pal/registry.h"
#include "pal/text.h"
#include "pal/thread_annotations.h"
#include "registration_store.h"

namespace pal {
namespace com {
namespace {

// Serves ITypeLib and ITypeInfo from a TypeLibDescription, which the objects keep by reference, so
// it has to outlive them. A library object builds a new type info object for each request, and
// that object holds a counted reference back to the library object. The type info constructor
// turns the description's specs into the structures its getters then hand out by pointer.
// Registration writes the library's name, path and coclass links to the registry. LoadRegTypeLib
// goes the other way: it picks a registered version, loads the file at its path, asks it for the
// description and wraps that in a library object.
constexpr HREFTYPE kNoRef = 0xFFFFFFFFu;

// Registration and removal both build their key here, so the two agree on the spelling. The
// numbers are hexadecimal without leading zeros: version 1.10 in decimal becomes "1.a".
std::string VersionKey(WORD major, WORD minor) {
    char text[32];
    std::snprintf(text, sizeof text, "%x.%x", static_cast<unsigned>(major), static_cast<unsigned>(minor));
    return text;
}

// "<major>.<minor>" in hexadecimal; nullopt for any other form.
std::optional<std::pair<WORD, WORD>> ParseVersionKey(std::string_view key) {
    const auto dot = key.find('.');
    // Both sides of the dot need at least one character, so "1." and ".1" are refused.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size()) return std::nullopt;
    auto parse = [](std::string_view part) -> std::optional<WORD> {
        unsigned value = 0;
        for (char c : part) {
            const int digit = detail::HexValue(c);
            // The limit is tested before the next digit is added. A value of at most 0xFFF grows
            // to at most 0xFFFF, which fits a WORD; for "10000" the value is 0x1000 when the fifth
            // digit arrives, and the key is refused.
            if (digit < 0 || value > 0xFFFu) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return static_cast<WORD>(value);
    };
    const auto major = parse(key.substr(0, dot));
    const auto minor = parse(key.substr(dot + 1));
    if (!major || !minor) return std::nullopt;
    return std::make_pair(*major, *minor);
}

// A zero-terminated wide text (not necessarily a BSTR).
std::string OleText(LPCOLESTR text) {
    // The view ends at the first zero character, and a null pointer reads as an empty text.
    return text == nullptr ? std::string() : Utf16ToCp949(std::u16string_view(text));
}

// The caller owns the returned string and releases it with SysFreeString.
BSTR NewBstr(const std::string& text) {
    return BstrFromCp949(text);
}

// TypeInfoObject holds a pointer to this class, and this class creates TypeInfoObjects. The
// TypeInfoObject members that need the complete library class are therefore defined after it.
class TypeLibObject;

// One type of the library. Its descriptors are built once in the constructor and point into
// containers of the same object, so a pointer obtained from a getter is valid only while the
// caller keeps a reference to the type info.
class TypeInfoObject final : public ComObject<ITypeInfo> {
public:
    TypeInfoObject(ComPtr<TypeLibObject> lib, const TypeLibDescription& d, UINT index);

    HRESULT GetTypeAttr(TYPEATTR** attr) override {
        if (attr == nullptr) return E_INVALIDARG;
        *attr = &attr_;
        return S_OK;
    }
    // Nothing is freed here, because the structure is a member of this object and not a copy made
    // for the caller. The same holds for the other two release methods.
    void ReleaseTypeAttr(TYPEATTR*) override {}
    HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
        if (desc == nullptr) return E_INVALIDARG;
        *desc = nullptr;
        // The index is the position in the description's function table, not a member id.
        if (index >= funcs_.size()) return TYPE_E_ELEMENTNOTFOUND;
        *desc = &funcs_[index];
        return S_OK;
    }
    void ReleaseFuncDesc(FUNCDESC*) override {}
    HRESULT GetVarDesc(UINT index, VARDESC** desc) override {
        if (desc == nullptr) return E_INVALIDARG;
        *desc = nullptr;
        if (index >= vars_.size()) return TYPE_E_ELEMENTNOTFOUND;
        *desc = &vars_[index];
        return S_OK;
    }
    void ReleaseVarDesc(VARDESC*) override {}
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override {
        if (ref == nullptr) return E_INVALIDARG;
        // A base type that is not described in this library still succeeds, with kNoRef as its
        // reference; GetRefTypeInfo then refuses that reference.
        if (index >= type().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
        *ref = RefOf(type().impls[index].type);
        return S_OK;
    }
    HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
        if (flags == nullptr) return E_INVALIDARG;
        if (index >= type().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
        *flags = type().impls[index].flags;
        return S_OK;
    }
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context,
                             BSTR* help_file) override;
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;
    HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override;

private:
    // There is no range check here: GetTypeInfo checks the index before it constructs the object.
    const TypeDescription& type() const { return d_.types[index_]; }
    // A reference is simply the index of the type in the description, which is why GetRefTypeInfo
    // can pass it on to GetTypeInfo. Names are compared exactly, unlike the lookups that serve
    // callers, which ignore case.
    HREFTYPE RefOf(const std::string& name) const {
        for (std::size_t i = 0; i < d_.types.size(); ++i)
            if (d_.types[i].name == name) return static_cast<HREFTYPE>(i);
        return kNoRef;
    }
    // Translates a type spec recursively. A pointer to a user type becomes a VT_PTR descriptor
    // whose lptdesc leads to a second descriptor with VT_USERDEFINED and the reference of that
    // type.
    void Fill(const TypeSpec& spec, TYPEDESC& out) {
        out.vt = spec.vt;
        if ((spec.vt == VT_PTR || spec.vt == VT_SAFEARRAY) && !spec.item.empty()) {
            // The reference to inner is used again after the recursive call, which may add more
            // descriptors. That works because a deque does not move its elements when it grows at
            // the end; a vector could.
            TYPEDESC& inner = nested_.emplace_back();
            Fill(spec.item.front(), inner);
            out.lptdesc = &inner;
        } else if (spec.vt == VT_USERDEFINED) {
            out.hreftype = RefOf(spec.user_type);
        }
    }

    // Keeps the library object alive for as long as any of its type infos is in use, even when the
    // caller has released the library.
    ComPtr<TypeLibObject> lib_;
    const TypeLibDescription& d_;
    UINT index_;
    TYPEATTR attr_;
    std::vector<FUNCDESC> funcs_;
    // One parameter array for each function, in the same order as funcs_. The FUNCDESCs point at
    // the arrays' data, so an array must not be resized after the constructor.
    std::deque<std::vector<ELEMDESC>> params_;
    std::vector<VARDESC> vars_;
    // Holds the constants of an enum; the VARDESCs point at these elements, so they need fixed
    // addresses, as nested_ does.
    std::deque<VARIANT> values_;
    std::deque<TYPEDESC> nested_;
};

// The library as a whole. It keeps no list of the type infos it hands out, so no reference cycle
// arises, and two requests for the same index give two different objects.
class TypeLibObject final : public ComObject<ITypeLib> {
public:
    explicit TypeLibObject(const TypeLibDescription& d) : d_(d) {
        attr_.guid = d.libid;
        attr_.wMajorVerNum = d.major;
        attr_.wMinorVerNum = d.minor;
    }

    UINT GetTypeInfoCount() override { return static_cast<UINT>(d_.types.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
        if (info == nullptr) return E_INVALIDARG;
        *info = nullptr;
        // This check is what lets TypeInfoObject use its index unchecked.
        if (index >= d_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *info = new TypeInfoObject(ComPtr<TypeLibObject>(this), d_, index);
        (*info)->AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
        if (kind == nullptr) return E_INVALIDARG;
        if (index >= d_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *kind = d_.types[index].kind;
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
        if (info == nullptr) return E_INVALIDARG;
        *info = nullptr;
        // GUID_NULL matches nothing, so types described without a GUID cannot be found by asking
        // for the null one.
        for (std::size_t i = 0; i < d_.types.size(); ++i)
            if (d_.types[i].guid == guid && guid != GUID_NULL) return GetTypeInfo(static_cast<UINT>(i), info);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** attr) override {
        if (attr == nullptr) return E_INVALIDARG;
        *attr = &attr_;
        return S_OK;
    }
    void ReleaseTLibAttr(TLIBATTR*) override {}
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context,
                             BSTR* help_file) override {
        // MEMBERID_NIL is -1 and means the library itself, so it has to be let through before
        // negative indexes are refused.
        if (index != MEMBERID_NIL && (index < 0 || static_cast<std::size_t>(index) >= d_.types.size()))
            return TYPE_E_ELEMENTNOTFOUND;
        if (name != nullptr) *name = NewBstr(index == MEMBERID_NIL ? d_.name : d_.types[index].name);
        // Only names are served; the other outputs are set to empty values so that callers do not
        // read leftovers. Each output is optional.
        if (doc != nullptr) *doc = nullptr;
        if (help_context != nullptr) *help_context = 0;
        if (help_file != nullptr) *help_file = nullptr;
        return S_OK;
    }
    // On entry *found is the capacity of both arrays, on return the number of entries filled. Type
    // names come first, with MEMBERID_NIL as id, then members. With room for one entry and both a
    // type and a member matching, only the type is reported. The caller releases each type info
    // received.
    HRESULT FindName(LPOLESTR name, ULONG, ITypeInfo** infos, MEMBERID* ids, USHORT* found) override {
        if (name == nullptr || infos == nullptr || ids == nullptr || found == nullptr) return E_INVALIDARG;
        const std::string wanted = OleText(name);
        const USHORT room = *found;
        USHORT n = 0;
        auto add = [&](std::size_t type, MEMBERID id) {
            // Matches beyond the capacity are dropped without an error.
            if (n >= room) return;
            GetTypeInfo(static_cast<UINT>(type), &infos[n]);
            ids[n++] = id;
        };
        for (std::size_t i = 0; i < d_.types.size(); ++i)
            if (EqualsNoCase(d_.types[i].name, wanted)) add(i, MEMBERID_NIL);
        for (std::size_t i = 0; i < d_.types.size(); ++i) {
            for (const FuncSpec& f : d_.types[i].funcs)
                if (EqualsNoCase(f.name, wanted)) {
                    // Functions of one type may share a name, as the accessors of a property do.
                    // Stopping at the first one reports the type once for its functions.
                    add(i, f.id);
                    break;
                }
            for (const VarSpec& v : d_.types[i].vars)
                if (EqualsNoCase(v.name, wanted)) {
                    add(i, v.id);
                    break;
                }
        }
        *found = n;
        return S_OK;
    }

private:
    const TypeLibDescription& d_;
    TLIBATTR attr_;
};

TypeInfoObject::TypeInfoObject(ComPtr<TypeLibObject> lib, const TypeLibDescription& d, UINT index)
    : lib_(std::move(lib)), d_(d), index_(index) {
    // type() reads d_ and index_, which the initialiser list has already set.
    const TypeDescription& t = type();
    attr_.guid = t.guid;
    attr_.typekind = t.kind;
    attr_.cFuncs = static_cast<WORD>(t.funcs.size());
    attr_.cVars = static_cast<WORD>(t.vars.size());
    attr_.cImplTypes = static_cast<WORD>(t.impls.size());
    attr_.wTypeFlags = t.type_flags;
    attr_.wMajorVerNum = d.major;
    attr_.wMinorVerNum = d.minor;
    // Only an alias has a target type to describe; for other kinds tdescAlias keeps its initial
    // value.
    if (t.kind == TKIND_ALIAS) Fill(t.alias, attr_.tdescAlias);
    // All elements are added in this constructor and none later, so the addresses GetFuncDesc
    // returns do not change.
    funcs_.reserve(t.funcs.size());
    for (const FuncSpec& f : t.funcs) {
        FUNCDESC& fd = funcs_.emplace_back();
        fd.memid = f.id;
        fd.funckind = t.kind == TKIND_DISPATCH ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
        fd.invkind = f.kind;
        fd.callconv = f.callconv;
        fd.cParams = static_cast<SHORT>(f.params.size());
        fd.oVft = f.vtable_offset;
        Fill(f.result, fd.elemdescFunc.tdesc);
        // The array gets its final size at once, so the data pointer stored below remains valid
        // while further functions are added to the deque.
        std::vector<ELEMDESC>& params = params_.emplace_back(f.params.size());
        for (std::size_t j = 0; j < f.params.size(); ++j) {
            Fill(f.params[j].type, params[j].tdesc);
            params[j].paramdesc.wParamFlags = f.params[j].flags;
            // cParams counts the optional parameters too: three parameters with one flagged
            // PARAMFLAG_FOPT give cParams 3 and cParamsOpt 1.
            if ((f.params[j].flags & PARAMFLAG_FOPT) != 0) ++fd.cParamsOpt;
        }
        fd.lprgelemdescParam = params.empty() ? nullptr : params.data();
    }
    vars_.reserve(t.vars.size());
    for (const VarSpec& v : t.vars) {
        VARDESC& vd = vars_.emplace_back();
        vd.memid = v.id;
        Fill(v.type, vd.elemdescVar.tdesc);
        // Members of an enum are constants, so each needs a VARIANT holding its value for
        // lpvarValue to point at. Variables of other kinds carry no value.
        if (t.kind == TKIND_ENUM) {
            VARIANT& value = values_.emplace_back();
            value.vt = VT_I4;
            value.lVal = v.value;
            vd.lpvarValue = &value;
            vd.varkind = VAR_CONST;
        } else {
            vd.varkind = t.kind == TKIND_DISPATCH ? VAR_DISPATCH : VAR_PERINSTANCE;
        }
    }
}

// The first name is that of the member, followed by its parameter names in order. For a function
// with two parameters and max 2, the result is the function name and the first parameter, with
// *count 2. The caller frees the strings.
HRESULT TypeInfoObject::GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) {
    if (names == nullptr || count == nullptr) return E_INVALIDARG;
    *count = 0;
    for (const FuncSpec& f : type().funcs) {
        // Functions sharing an id, such as property accessors, are answered by the first one in
        // the table.
        if (f.id != id) continue;
        if (max > 0) names[(*count)++] = NewBstr(f.name);
        for (const ParamSpec& p : f.params) {
            if (*count >= max) break;
            names[(*count)++] = NewBstr(p.name);
        }
        return S_OK;
    }
    for (const VarSpec& v : type().vars) {
        if (v.id != id) continue;
        if (max > 0) names[(*count)++] = NewBstr(v.name);
        return S_OK;
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

// names[0] is a member, and the remaining names are its parameters. The member yields its id, a
// parameter its position from zero: for Move(x, y), the names "Move" and "y" give the id of Move
// and 1.
HRESULT TypeInfoObject::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
    if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
    // Presetting the ids means that any name left unresolved reads as DISPID_UNKNOWN, also when
    // the call fails.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    const std::string wanted = OleText(names[0]);
    for (const FuncSpec& f : type().funcs) {
        if (!EqualsNoCase(f.name, wanted)) continue;
        ids[0] = f.id;
        bool all = true;
        for (UINT i = 1; i < count; ++i) {
            const std::string param = OleText(names[i]);
            auto it = std::find_if(f.params.begin(), f.params.end(),
                                   [&](const ParamSpec& p) { return EqualsNoCase(p.name, param); });
            if (it == f.params.end()) {
                all = false;
                // The search goes on after an unknown parameter, so the caller gets the ids of all
                // names that do exist together with DISP_E_UNKNOWNNAME.
                continue;
            }
            ids[i] = static_cast<MEMBERID>(it - f.params.begin());
        }
        // The first function with the wanted name decides the result; later ones of the same name
        // are not tried.
        return all ? S_OK : DISP_E_UNKNOWNNAME;
    }
    for (const VarSpec& v : type().vars) {
        if (!EqualsNoCase(v.name, wanted)) continue;
        ids[0] = v.id;
        // A variable has no parameters, so additional names can only be unknown.
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT TypeInfoObject::GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context,
                                         BSTR* help_file) {
    // An optional tells a member that was not found from one whose name is empty.
    std::optional<std::string> found;
    if (id == MEMBERID_NIL) {
        found = type().name;
    } else {
        for (const FuncSpec& f : type().funcs)
            if (f.id == id) {
                found = f.name;
                break;
            }
        if (!found)
            for (const VarSpec& v : type().vars)
                if (v.id == id) {
                    found = v.name;
                    break;
                }
    }
    if (!found) return TYPE_E_ELEMENTNOTFOUND;
    if (name != nullptr) *name = NewBstr(*found);
    if (doc != nullptr) *doc = nullptr;
    if (help_context != nullptr) *help_context = 0;
    if (help_file != nullptr) *help_file = nullptr;
    return S_OK;
}

HRESULT TypeInfoObject::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    if (ref == kNoRef || ref >= d_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    // Going through lib_ ties the new type info to the same library object as this one.
    return lib_->GetTypeInfo(ref, info);
}

// The caller receives its own reference to the library and has to release it; the index is
// optional.
HRESULT TypeInfoObject::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
    if (lib == nullptr) return E_INVALIDARG;
    *lib = lib_.get();
    (*lib)->AddRef();
    if (index != nullptr) *index = index_;
    return S_OK;
}

// Libraries loaded for their descriptions stay loaded: the descriptions live in them.
pal::Mutex g_libraries_mutex;
// A static inside the function is built on first use, so it does not depend on the order in which
// globals are initialised. The returned reference may be used only while the mutex is held.
std::map<std::string, const TypeLibDescription*>& LoadedLibraries() PAL_REQUIRES(g_libraries_mutex) {
    static std::map<std::string, const TypeLibDescription*> libraries;
    return libraries;
}

// Returns the description a library exports, or null when it cannot be loaded or has none. The
// lock is held across the load, so two threads asking for the same path load it once. Failures are
// not remembered, and a later call tries again.
const TypeLibDescription* DescriptionOfLibrary(const std::string& path) {
    pal::MutexLock lock(g_libraries_mutex);
    auto& libraries = LoadedLibraries();
    if (auto it = libraries.find(path); it != libraries.end()) return it->second;
    // Registered paths may differ in case from the file on disk. Without a match the path goes to
    // dlopen unchanged.
    const std::string file = FindFileNoCase(path).value_or(path);
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols from serving libraries loaded afterwards.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    auto entry = reinterpret_cast<DllGetTypeLibDescriptionFn>(::dlsym(library, kTypeLibDescriptionExport));
    const TypeLibDescription* d = entry != nullptr ? entry() : nullptr;
    if (d != nullptr) libraries.emplace(path, d);
    return d;
}

}  // namespace

// The description is not copied and must stay valid until the library object and its type infos
// are gone.
HRESULT CreateTypeLib(const TypeLibDescription& description, ITypeLib** lib) {
    if (lib == nullptr) return E_INVALIDARG;
    *lib = new TypeLibObject(description);
    (*lib)->AddRef();
    return S_OK;
}

// Version 1.10 in decimal is stored under TypeLib\{libid}\1.a, with the path in the subkey
// 0\win32, where LoadRegTypeLib looks for it. Each coclass also gets a TypeLib key naming the
// library.
HRESULT RegisterTypeLibDescription(const TypeLibDescription& d, const std::string& path,
                                   RegistrationScope scope) {
    const Store s = StoreOf(scope);
    const std::string lib_key = "TypeLib\\" + StringFromGUID(d.libid) + "\\" + VersionKey(d.major, d.minor);
    bool ok = Registry::SetString(s.root, s.Path(lib_key), "", d.name);
    // Once a write has failed, the short circuit skips all later ones.
    ok = ok && Registry::SetString(s.root, s.Path(lib_key + "\\0\\win32"), "", path);
    for (const TypeDescription& t : d.types)
        if (t.kind == TKIND_COCLASS)
            ok = ok && Registry::SetString(s.root, s.Path("CLSID\\" + StringFromCLSID(t.guid) + "\\TypeLib"),
                                           "", StringFromGUID(d.libid));
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterTypeLibDescription(const TypeLibDescription& d, RegistrationScope scope) {
    const Store s = StoreOf(scope);
    const std::string lib = "TypeLib\\" + StringFromGUID(d.libid);
    Registry::DeleteTree(s.root, s.Path(lib + "\\" + VersionKey(d.major, d.minor)));
    const auto left = Registry::EnumKeys(s.root, s.Path(lib));
    // The key of the library goes only when no other version is left under it. If its subkeys
    // cannot be listed, it stays.
    if (left && left->empty()) Registry::DeleteKey(s.root, s.Path(lib));
    for (const TypeDescription& t : d.types)
        if (t.kind == TKIND_COCLASS)
            Registry::DeleteTree(s.root, s.Path("CLSID\\" + StringFromCLSID(t.guid) + "\\TypeLib"));
    return S_OK;
}

// Takes ownership of the string: it is freed here, and the caller must not use it again.
std::string TakeBstrText(BSTR text) {
    std::string out = BstrToCp949(text);
    SysFreeString(text);
    return out;
}

}  // namespace com

// Finds the highest registered minor version that is at least the requested one, with the same
// major. A request for 1.2 with 1.1, 1.9, 1.10 and 2.0 registered gives 1.10, since the
// hexadecimal 10 is 16. Stores are tried in lookup order, and the first with a match decides, even
// if a later one has a higher minor.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID, ITypeLib** lib) {
    if (lib == nullptr) return E_INVALIDARG;
    *lib = nullptr;
    const std::string key = "TypeLib\\" + StringFromGUID(libid);
    for (const com::Store& s : com::kLookupOrder) {
        const auto versions = Registry::EnumKeys(s.root, s.Path(key));
        if (!versions) continue;
        std::optional<std::pair<WORD, WORD>> best;
        std::string best_key;
        for (const std::string& v : *versions) {
            const auto parsed = com::ParseVersionKey(v);
            if (!parsed || parsed->first != major || parsed->second < minor) continue;
            if (!best || parsed->second > best->second) {
                best = parsed;
                // The key is kept as spelled in the registry, because formatting the numbers again
                // could give another spelling, for example for a key with leading zeros.
                best_key = v;
            }
        }
        if (!best) continue;
        const auto path = Registry::GetString(s.root, s.Path(key + "\\" + best_key + "\\0\\win32"), "");
        // Once a version is chosen, a missing path or a failed load ends the search; the next
        // store is not tried.
        if (!path) return TYPE_E_CANTLOADLIBRARY;
        const com::TypeLibDescription* d = com::DescriptionOfLibrary(*path);
        if (d == nullptr) return TYPE_E_CANTLOADLIBRARY;
        return com::CreateTypeLib(*d, lib);
    }
    return TYPE_E_LIBNOTREGISTERED;
}

}  // namespace pal
