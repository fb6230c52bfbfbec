/*
 * Declares the contract for late binding and implements none of it. A client passes the DISPID
 * from GetIDsOfNames to Invoke with a DISPATCH_ flag that selects call, read or write. The answer
 * comes back in a VARIANT, and failure details in an EXCEPINFO beside the HRESULT.
 */
#pragma once

// IDispatch: late-bound calls by member name. GetIDsOfNames turns names into DISPIDs; Invoke
// calls a member with its arguments in a DISPPARAMS, the last element of rgvarg being the
// first argument.

#include "pal/com/bstr.h"
#include "pal/com/guid.h"
#include "pal/com/hresult.h"
#include "pal/com/unknown.h"
#include "pal/com/variant.h"
#include "pal/types.h"

namespace pal {

using DISPID = LONG;
using LCID = DWORD;

inline constexpr DISPID DISPID_UNKNOWN = -1;
// Each kind is its own bit, so a caller can combine them: method or property read is 0x1 | 0x2 =
// 0x3.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);

// For f(a, b, c), cArgs is 3 and rgvarg[2] holds a. Named arguments come first in rgvarg, paired
// by index with rgdispidNamedArgs.
struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

// Meaningful when Invoke answers DISP_E_EXCEPTION; the struct has no destructor, so the caller
// must free its BSTRs.
struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    void* pvReserved = nullptr;
    void* pfnDeferredFillIn = nullptr;
    HRESULT scode = 0;
};

class ITypeInfo;

class IDispatch : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{00020400-0000-0000-C000-000000000046}");

    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excep, UINT* arg_err) = 0;
};

inline constexpr IID IID_IDispatch = IDispatch::kIid;

}  // namespace pal
