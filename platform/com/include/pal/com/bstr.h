#pragma once

// BSTR: a length-prefixed string as on Windows. The text is UTF-16 (char16_t); a 32-bit byte
// count sits just before the first character and two zero bytes follow the last byte. A null
// BSTR counts as empty.
//
// The system keeps its texts as CP949 bytes; BstrFromCp949 and BstrToCp949 convert between
// them and the UTF-16 text of a BSTR. A "byte BSTR" made with
// SysAllocStringByteLen carries raw bytes (any count, odd too): read it back with BstrBytes.

#include <string>
#include <string_view>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// Copy of a zero-terminated text; null for a null text.
QB_EXPORT BSTR SysAllocString(LPCOLESTR text);
// `length` characters of `text` (zero-filled when `text` is null).
QB_EXPORT BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// `length` bytes of `bytes` (zero-filled when `bytes` is null).
QB_EXPORT BSTR SysAllocStringByteLen(const char* bytes, UINT length);
QB_EXPORT void SysFreeString(BSTR text);
// Characters (bytes / 2, rounded down); 0 for null.
QB_EXPORT UINT SysStringLen(BSTR text);
QB_EXPORT UINT SysStringByteLen(BSTR text);

namespace com {

// CP949 text -> a new UTF-16 BSTR (never null; empty text gives an empty BSTR).
QB_EXPORT BSTR BstrFromCp949(std::string_view cp949);
// The UTF-16 text up to its first zero character (a BSTR's text ends there for its readers,
// whatever its length says) -> CP949 bytes. Empty for null.
QB_EXPORT std::string BstrToCp949(BSTR text);
// All SysStringByteLen bytes of a BSTR.
inline std::string_view BstrBytes(BSTR text) {
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text), SysStringByteLen(text));
}

// Owns one BSTR (null or not) and frees it.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view cp949) : b_(BstrFromCp949(cp949)) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : b_(other.Detach()) {}
    Bstr& operator=(Bstr&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }
    ~Bstr() { SysFreeString(b_); }

    static Bstr Attach(BSTR b) {
        Bstr out;
        out.b_ = b;
        return out;
    }
    BSTR Detach() {
        BSTR b = b_;
        b_ = nullptr;
        return b;
    }
    void Reset(BSTR b = nullptr) {
        SysFreeString(b_);
        b_ = b;
    }
    // For out parameters: frees what is held and returns the slot.
    BSTR* Out() {
        Reset();
        return &b_;
    }

    BSTR get() const { return b_; }
    UINT Length() const { return SysStringLen(b_); }
    std::string ToCp949() const { return BstrToCp949(b_); }

private:
    BSTR b_ = nullptr;
};

}  // namespace com
}  // namespace pal
