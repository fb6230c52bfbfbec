#pragma once

// Type information: read-only ITypeLib and ITypeInfo, the records they hand out (TYPEATTR,
// FUNCDESC, VARDESC, TYPEDESC) and IProvideClassInfo.
//
// The descriptions handed out by GetTypeAttr, GetFuncDesc and GetVarDesc belong to the type
// information object and stay valid as long as it lives; the Release calls free nothing, and
// are kept so that callers pair them as on Windows.

#include "pal/com/bstr.h"
#include "pal/com/dispatch.h"
#include "pal/com/guid.h"
#include "pal/com/hresult.h"
#include "pal/com/unknown.h"
#include "pal/com/variant.h"
#include "pal/types.h"

namespace pal {

using MEMBERID = DISPID;
using HREFTYPE = DWORD;

inline constexpr MEMBERID MEMBERID_NIL = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeHresult(0x8002801Du);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = MakeHresult(0x80029C4Au);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);

enum TYPEKIND : int {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

enum INVOKEKIND : int {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};

enum CALLCONV : int {
    CC_FASTCALL = 0,
    CC_CDECL = 1,
    CC_PASCAL = 2,
    CC_STDCALL = 4,
};

enum FUNCKIND : int {
    FUNC_VIRTUAL = 0,
    FUNC_PUREVIRTUAL = 1,
    FUNC_NONVIRTUAL = 2,
    FUNC_STATIC = 3,
    FUNC_DISPATCH = 4
};
enum VARKIND : int { VAR_PERINSTANCE = 0, VAR_STATIC = 1, VAR_CONST = 2, VAR_DISPATCH = 3 };

inline constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;

inline constexpr USHORT PARAMFLAG_FIN = 0x1;
inline constexpr USHORT PARAMFLAG_FOUT = 0x2;
inline constexpr USHORT PARAMFLAG_FOPT = 0x10;

struct TYPEDESC {
    union {
        TYPEDESC* lptdesc = nullptr;  // VT_PTR, VT_SAFEARRAY: the element type
        HREFTYPE hreftype;            // VT_USERDEFINED: for GetRefTypeInfo
    };
    VARTYPE vt = VT_EMPTY;
};

struct PARAMDESC {
    void* pparamdescex = nullptr;
    USHORT wParamFlags = 0;
};

struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid = 0;
    DWORD dwReserved = 0;
    MEMBERID memidConstructor = MEMBERID_NIL;
    MEMBERID memidDestructor = MEMBERID_NIL;
    LPOLESTR lpstrSchema = nullptr;
    ULONG cbSizeInstance = 0;
    TYPEKIND typekind = TKIND_DISPATCH;
    WORD cFuncs = 0;
    WORD cVars = 0;
    WORD cImplTypes = 0;
    WORD cbSizeVft = 0;
    WORD cbAlignment = 0;
    WORD wTypeFlags = 0;
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
    TYPEDESC tdescAlias;  // TKIND_ALIAS: the aliased type
};

struct FUNCDESC {
    MEMBERID memid = 0;
    SCODE* lprgscode = nullptr;
    ELEMDESC* lprgelemdescParam = nullptr;
    FUNCKIND funckind = FUNC_DISPATCH;
    INVOKEKIND invkind = INVOKE_FUNC;
    CALLCONV callconv = CC_STDCALL;
    SHORT cParams = 0;
    SHORT cParamsOpt = 0;
    SHORT oVft = 0;
    SHORT cScodes = 0;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags = 0;
};

struct VARDESC {
    MEMBERID memid = 0;
    LPOLESTR lpstrSchema = nullptr;
    VARIANT* lpvarValue = nullptr;  // VAR_CONST: the constant's value
    ELEMDESC elemdescVar;
    WORD wVarFlags = 0;
    VARKIND varkind = VAR_CONST;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid = 0;
    int syskind = 1;
    WORD wMajorVerNum = 0;
    WORD wMinorVerNum = 0;
    WORD wLibFlags = 0;
};

class ITypeLib;

class ITypeInfo : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{00020401-0000-0000-C000-000000000046}");

    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** desc) = 0;
    virtual void ReleaseVarDesc(VARDESC* desc) = 0;
    // The member's name, then its parameters' names; at most `max` names.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    // MEMBERID_NIL: the type's own name. Any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context,
                                     BSTR* help_file) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
};

class ITypeLib : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{00020402-0000-0000-C000-000000000046}");

    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;
    // MEMBERID_NIL (-1): the library's own name.
    virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context,
                                     BSTR* help_file) = 0;
    // Types, then members, whose name equals `name` without regard to case. On entry `*found`
    // is the room in `infos` and `ids`; on return the number filled (a type gives
    // MEMBERID_NIL, a member its id and its type).
    virtual HRESULT FindName(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* ids, USHORT* found) = 0;
};

class IProvideClassInfo : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{B196B283-BAB4-101A-B69C-00AA00341D07}");

    // The class's coclass type information.
    virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;
};

inline constexpr IID IID_ITypeInfo = ITypeInfo::kIid;
inline constexpr IID IID_ITypeLib = ITypeLib::kIid;
inline constexpr IID IID_IProvideClassInfo = IProvideClassInfo::kIid;

}  // namespace pal
