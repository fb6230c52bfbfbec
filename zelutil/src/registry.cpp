// Small registry helpers over pal::Registry.

#include <algorithm>
#include <cstring>

#include "pal/registry.h"
#include "zelutil/syspath.h"

namespace {

// A null value name is the key's default value, as on Windows.
std::string_view NameOf(const char* name) {
    return name != nullptr ? std::string_view(name) : std::string_view{};
}

void CopyText(char* buffer, int size, std::string_view text) {
    if (buffer == nullptr || size <= 0) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

bool WriteRegString(pal::HKEY root, const char* subkey, const char* name, const char* text) {
    if (subkey == nullptr || text == nullptr) return false;
    return pal::Registry::SetString(root, subkey, NameOf(name), text);
}

bool WriteRegLong(pal::HKEY root, const char* subkey, const char* name, pal::LONG value) {
    if (subkey == nullptr) return false;
    return pal::Registry::SetDword(root, subkey, NameOf(name), static_cast<pal::DWORD>(value));
}

bool ReadRegString(pal::HKEY root, const char* subkey, const char* name, const char* def, char* buffer,
                   int size) {
    CopyText(buffer, size, def != nullptr ? std::string_view(def) : std::string_view{});
    if (subkey == nullptr || buffer == nullptr || size <= 0) return false;
    const auto value = pal::Registry::GetValue(root, subkey, NameOf(name));
    if (!value || value->type != pal::RegType::String) return false;
    // A value that does not fit with its terminator is not read (the default stays).
    if (value->data.size() + 1 > static_cast<std::size_t>(size)) return false;
    CopyText(buffer, size, value->data);
    return true;
}

bool ReadRegLong(pal::HKEY root, const char* subkey, const char* name, pal::LONG def, pal::LONG& out) {
    out = def;
    if (subkey == nullptr) return false;
    const auto value = pal::Registry::GetDword(root, subkey, NameOf(name));
    if (!value) return false;
    out = static_cast<pal::LONG>(*value);
    return true;
}

bool DeleteRegKey(pal::HKEY root, const char* subkey) {
    // An empty path would name the root itself; only a named key is ever removed.
    if (subkey == nullptr || *subkey == '\0') return false;
    if (!pal::Registry::KeyExists(root, subkey)) return false;
    return pal::Registry::DeleteTree(root, subkey);
}
