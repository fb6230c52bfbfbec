#pragma once

// The interfaces through which an object saves and restores its state: into a stream
// (IPersistStream, IPersistStreamInit) or property by property into a property bag
// (IPersistPropertyBag over IPropertyBag, with IErrorLog for the errors of a load).

#include "pal/com/dispatch.h"
#include "pal/com/guid.h"
#include "pal/com/stream.h"
#include "pal/com/unknown.h"
#include "pal/com/variant.h"
#include "pal/types.h"

namespace pal {

class IPersist : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{0000010C-0000-0000-C000-000000000046}");

    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

class IPersistStream : public IPersist {
public:
    static constexpr IID kIid = com::MakeGuid("{00000109-0000-0000-C000-000000000046}");

    // S_OK when the state changed since the last save, S_FALSE when not.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clear_dirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
};

// IPersistStream's calls (not derived from it) and InitNew, the state of a new object.
class IPersistStreamInit : public IPersist {
public:
    static constexpr IID kIid = com::MakeGuid("{7FD52380-4E07-101B-AE2D-08002B2EC713}");

    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clear_dirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
    virtual HRESULT InitNew() = 0;
};

// Where a property bag's reader reports the properties it could not load.
class IErrorLog : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{3127CA40-446E-11CE-8135-00AA004BB851}");

    virtual HRESULT AddError(LPCOLESTR property, EXCEPINFO* error) = 0;
};

class IPropertyBag : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{55272A00-42CB-11CE-8135-00AA004BB851}");

    // `value->vt` on entry is the type the reader wants.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;
};

class IPersistPropertyBag : public IPersist {
public:
    static constexpr IID kIid = com::MakeGuid("{37D84F60-42CB-11CE-8135-00AA004BB851}");

    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
    virtual HRESULT Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) = 0;
};

inline constexpr IID IID_IPersist = IPersist::kIid;
inline constexpr IID IID_IPersistStream = IPersistStream::kIid;
inline constexpr IID IID_IPersistStreamInit = IPersistStreamInit::kIid;
inline constexpr IID IID_IErrorLog = IErrorLog::kIid;
inline constexpr IID IID_IPropertyBag = IPropertyBag::kIid;
inline constexpr IID IID_IPersistPropertyBag = IPersistPropertyBag::kIid;
// The typed property-bag form of saving. Hosts only ask whether an object offers it (they do
// not save through it), so its calls are not declared here.
inline constexpr IID IID_IPersistPropertyBag2 = com::MakeGuid("{22F55881-280B-11D0-A8A9-00A0C90C2004}");

}  // namespace pal
