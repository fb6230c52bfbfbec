// The property bag of the ActiveX host: properties as one line of text.

#include "propertybag.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "pal/com/bstr.h"
#include "pal/com/variant.h"
#include "pal/com/variantconv.h"
#include "pal/text.h"

namespace zelcontrol {

namespace {

using pal::VARIANT;
using pal::VARTYPE;

// The text of a value (CP949), as the OLE variant conversion gives it; its error when it has none.
pal::HRESULT ValueToText(const VARIANT& value, std::string* text) {
    VARIANT converted{};
    const pal::HRESULT hr = pal::VariantChangeType(&converted, &value, 0, pal::VT_BSTR);
    if (pal::FAILED(hr)) return hr;
    *text = pal::com::BstrToCp949(converted.bstrVal);
    pal::VariantClear(&converted);
    return pal::S_OK;
}

// ---- The text ----

// One item of the text: its name, VARTYPE and value text.
struct BagField {
    std::string_view name;
    long vt = 0;
    std::string_view value;
};

// The decimal number of a field, read like atoi; nullopt when it is out of range.
std::optional<long> Number(std::string_view field) {
    const std::string s(field);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(s.c_str(), &end, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

// The item at the front of `text`, taking it off; nullopt when the text there is no whole item
// (a missing comma or bar, a length that is negative or runs past the end of the text).
std::optional<BagField> TakeItem(std::string_view& text) {
    BagField item;
    std::string_view rest = text;
    auto field = [&rest](std::string_view* out) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return false;
        *out = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
        return true;
    };
    std::string_view vt, length;
    if (!field(&item.name) || !field(&vt) || !field(&length)) return std::nullopt;
    const std::optional<long> type = Number(vt);
    const std::optional<long> size = Number(length);
    if (!type || !size || *size < 0 || static_cast<unsigned long>(*size) >= rest.size()) return std::nullopt;
    item.vt = *type;
    item.value = rest.substr(0, static_cast<std::size_t>(*size));
    if (rest[static_cast<std::size_t>(*size)] != '|') return std::nullopt;
    text = rest.substr(static_cast<std::size_t>(*size) + 1);
    return item;
}

std::string NameText(pal::LPCOLESTR name) {
    return pal::Utf16ToCp949(std::u16string_view(name));
}

}  // namespace

pal::HRESULT CPropertyBag::QueryInterface(pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    if (iid == pal::IID_IUnknown || iid == pal::IID_IPropertyBag) {
        *object = static_cast<pal::IPropertyBag*>(this);
        AddRef();
        return pal::S_OK;
    }
    *object = nullptr;
    return pal::E_NOINTERFACE;
}

pal::ULONG CPropertyBag::AddRef() {
    return static_cast<pal::ULONG>(++m_cRef);
}

pal::ULONG CPropertyBag::Release() {
    const pal::LONG left = --m_cRef;
    if (left == 0) delete this;
    return static_cast<pal::ULONG>(left);
}

pal::HRESULT CPropertyBag::Read(pal::LPCOLESTR name, pal::VARIANT* value, pal::IErrorLog*) {
    if (name == nullptr || value == nullptr) return pal::E_POINTER;
    const std::string wanted = NameText(name);
    std::string_view text = m_strText;
    while (const std::optional<BagField> item = TakeItem(text)) {
        if (item->name != wanted || item->vt != value->vt) continue;
        VARIANT text{};
        text.vt = pal::VT_BSTR;
        text.bstrVal = pal::com::BstrFromCp949(item->value);
        if (text.bstrVal == nullptr) return pal::E_OUTOFMEMORY;
        const VARTYPE vt = value->vt;
        pal::VariantClear(value);
        // Without a conversion the caller receives the text.
        if (pal::FAILED(pal::VariantChangeType(value, &text, 0, vt))) {
            *value = text;
            return pal::S_OK;
        }
        pal::VariantClear(&text);
        return pal::S_OK;
    }
    return pal::E_INVALIDARG;
}

pal::HRESULT CPropertyBag::Write(pal::LPCOLESTR name, pal::VARIANT* value) {
    if (name == nullptr || value == nullptr) return pal::E_POINTER;
    const VARTYPE base = value->vt & pal::VT_TYPEMASK;
    if ((value->vt & pal::VT_ARRAY) != 0 || base == pal::VT_DISPATCH || base == pal::VT_UNKNOWN ||
        base == pal::VT_RECORD)
        return pal::E_NOTIMPL;
    const std::string key = NameText(name);
    if (key.find_first_of(",|") != std::string::npos) return pal::E_INVALIDARG;
    std::string text;
    const pal::HRESULT hr = ValueToText(*value, &text);
    if (pal::FAILED(hr)) return hr;
    try {
        m_strText +=
            key + "," + std::to_string(value->vt) + "," + std::to_string(text.size()) + "," + text + "|";
    } catch (const std::bad_alloc&) {
        return pal::E_OUTOFMEMORY;
    }
    return pal::S_OK;
}

pal::HRESULT CreatePropertyBag(CPropertyBag** bag) {
    if (bag == nullptr) return pal::E_POINTER;
    *bag = new (std::nothrow) CPropertyBag();
    return *bag != nullptr ? pal::S_OK : pal::E_OUTOFMEMORY;
}

}  // namespace zelcontrol
