#pragma once

// CPropertyBag: the in-memory property bag through which the ActiveX host saves and restores a
// control that persists itself property by property. The bag keeps the properties as one line
// of text, which the host stores as the control's "PropertyPage":
//
//   name "," vt "," length "," value "|"   for every property, e.g. Caption,8,3,Buy|Width,3,3,100|
//
// vt is the VARTYPE the control wrote (decimal, flags included), length the number of bytes of
// the value text (CP949), so a value may hold "," and "|". A name may hold neither.

#include <atomic>
#include <string>

#include "pal/com/persist.h"

namespace zelcontrol {

class CPropertyBag final : public pal::IPropertyBag {
public:
    CPropertyBag() = default;
    CPropertyBag(const CPropertyBag&) = delete;
    CPropertyBag& operator=(const CPropertyBag&) = delete;

    // IID_IUnknown and IID_IPropertyBag; E_NOINTERFACE for anything else.
    pal::HRESULT QueryInterface(pal::REFIID iid, void** object) override;
    pal::ULONG AddRef() override;
    pal::ULONG Release() override;
    // Finds the property by name, wherever it stands in the text, stored with the VARTYPE the
    // caller has set in `value`; converts its text back into `value`. The text is not changed.
    // E_INVALIDARG (the VARIANT untouched) when the bag holds no such property, E_POINTER for
    // null arguments. The error log is not used. A bag read only from its front would give a
    // control that reads its properties in another order than it wrote them none of them back,
    // and a missing property reported as S_OK hides it from a control that tells a stored value
    // from its own default by the result; so items are found by name and kept.
    pal::HRESULT Read(pal::LPCOLESTR name, pal::VARIANT* value, pal::IErrorLog* log) override;
    // Appends the property as text. E_NOTIMPL for arrays, interfaces and records, E_INVALIDARG
    // for a name that holds "," or "|", the conversion's error for a value that has no text
    // form (a null or error value); nothing is appended then.
    pal::HRESULT Write(pal::LPCOLESTR name, pal::VARIANT* value) override;

    // The saved properties; the host empties it before a save and replaces it before a load.
    std::string& Text() { return m_strText; }

private:
    ~CPropertyBag() override = default;

    std::atomic<pal::LONG> m_cRef{1};
    std::string m_strText;
};

// A new bag (count 1, no text) through `bag`; S_OK, E_POINTER for a null out parameter.
pal::HRESULT CreatePropertyBag(CPropertyBag** bag);

}  // namespace zelcontrol
