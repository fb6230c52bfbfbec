// The process-wide cache of GDI objects: one object per key, reference counted.

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>

#include "internal.h"
#include "pal/error.h"
#include "zeldrawing/resource.h"

namespace zeldrawing::detail {
namespace {

// Shares images, pens and brushes across the process by building a text key from their properties
// and creating an object only when the key is new. The Get functions go through CachedResource,
// which adds one reference per call, so each needs a matching ReleaseResource. Releasing and
// adding references start from the handle, which leads to the key and then to the entry. The two
// maps must change together, and the last release destroys the object.
struct Entry {
    void* handle = nullptr;
    int type = 0;
    int count = 0;
};

// Two maps: key -> entry, and handle -> key of its entry (pointing at the key held by the
// first map). Used from the user-interface thread only, as the callers are.
struct Cache {
    std::map<std::string, Entry> by_key;
    // The pointers stay good because map nodes do not move, but each must be erased before the key
    // it points at.
    std::map<std::uintptr_t, const std::string*> by_handle;
};

Cache& cache() {
    // Created on first use. Its own destruction frees the maps but no GDI objects; those need
    // ReleaseResource or FreeAllResources.
    static Cache c;
    return c;
}

std::uintptr_t HandleValue(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

void Destroy(const Entry& entry) {
    switch (entry.type) {
        case kTypeBitmap:
        case kTypeFont:
        case kTypePen:
        case kTypeBrush:
            pal::DeleteObject(entry.handle);
            break;
        case kTypeIcon:
        case kTypeCursor:
            pal::DestroyIcon(static_cast<pal::HICON>(entry.handle));
            break;
        default:
            break;  // unknown types are not destroyed
    }
}

// The entry of a cached handle; null (last error 87) when it is not cached.
Entry* Lookup(void* handle) {
    Cache& c = cache();
    auto by_handle = c.by_handle.find(HandleValue(handle));
    if (by_handle != c.by_handle.end()) {
        auto by_key = c.by_key.find(*by_handle->second);
        if (by_key != c.by_key.end()) return &by_key->second;
    }
    pal::SetLastError(pal::ERROR_INVALID_PARAMETER);
    return nullptr;
}

std::string Format(const char* format, auto... args) {
    // The first pass only measures, the second writes into a string of that size. The extra one is
    // for the terminator, which falls on the string's own. A formatting error gives an empty text.
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<std::size_t>(n < 0 ? 0 : n), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

}  // namespace

void* CachedResource(const std::string& key, int type, const std::function<void*()>& create) {
    Cache& c = cache();
    if (auto it = c.by_key.find(key); it != c.by_key.end()) {
        ++it->second.count;
        return it->second.handle;
    }
    void* handle = create();
    if (handle == nullptr) return nullptr;
    if (c.by_handle.contains(HandleValue(handle))) {
        // The platform never hands out a live handle twice; keep the cache consistent anyway.
        Destroy(Entry{handle, type, 0});
        pal::SetLastError(pal::ERROR_INVALID_DATA);
        return nullptr;
    }
    auto [it, inserted] = c.by_key.emplace(key, Entry{handle, type, 0});
    // Takes the address of the key inside the map node, since the parameter may be gone after the
    // call.
    c.by_handle.emplace(HandleValue(handle), &it->first);
    ++it->second.count;
    return handle;
}

pal::HINSTANCE OwnModule() {
    return pal::Resources::ModuleHandle(kModuleName);
}

}  // namespace zeldrawing::detail

using namespace zeldrawing::detail;

void* GetImageResource(pal::HINSTANCE module, const char* name, pal::UINT type, int cx, int cy) {
    const auto name_value = reinterpret_cast<std::uintptr_t>(name);
    // A value below 0x10000 is a resource number passed in place of a pointer, as Windows does,
    // and must not be read as text.
    const bool numeric = (name_value >> 16) == 0;
    // Keys are kept whole: two long paths that share their first characters are two images.
    const std::string key =
        numeric ? Format("image|%08" PRIXPTR "|%08" PRIXPTR "|%d|%d|%d",
                         reinterpret_cast<std::uintptr_t>(module), name_value, static_cast<int>(type), cx, cy)
                : Format("image|%08" PRIXPTR "|%s|%d|%d|%d", reinterpret_cast<std::uintptr_t>(module), name,
                         static_cast<int>(type), cx, cy);
    // Runs only on a miss and before CachedResource returns, so capturing locals by reference is
    // fine. Without a module, a number is looked up in the library's own resources and a text is
    // taken as a file path.
    return CachedResource(key, static_cast<int>(type), [&]() -> void* {
        if (module != nullptr) {
            return numeric ? pal::LoadImage(module, static_cast<pal::UINT>(name_value), type, cx, cy,
                                            pal::LR_DEFAULTCOLOR)
                           : pal::LoadImage(module, name, type, cx, cy, pal::LR_DEFAULTCOLOR);
        }
        if (numeric) {
            return pal::LoadImage(OwnModule(), static_cast<pal::UINT>(name_value), type, cx, cy,
                                  pal::LR_DEFAULTCOLOR);
        }
        return pal::LoadImage(nullptr, name, type, cx, cy, pal::LR_LOADFROMFILE);
    });
}

pal::HPEN GetPenResource(int style, int width, pal::COLORREF color) {
    // The prefix keeps pens apart from brushes and images in the shared map; any difference in
    // style, width or colour makes another pen.
    const std::string key = Format("pen|%d|%d|%d", style, width, static_cast<int>(color));
    return static_cast<pal::HPEN>(
        CachedResource(key, kTypePen, [&]() -> void* { return pal::CreatePen(style, width, color); }));
}

pal::HBRUSH GetSolidBrushResource(pal::COLORREF color) {
    const std::string key = Format("brush|%d", static_cast<int>(color));
    return static_cast<pal::HBRUSH>(
        CachedResource(key, kTypeBrush, [&]() -> void* { return pal::CreateSolidBrush(color); }));
}

// Returns the new count, or -1 for a handle that is not cached.
int AddRefResource(void* handle) {
    Entry* entry = Lookup(handle);
    return entry == nullptr ? -1 : ++entry->count;
}

int ReleaseResource(void* handle) {
    Entry* entry = Lookup(handle);
    if (entry == nullptr) return -1;
    if (--entry->count != 0) return entry->count;
    Cache& c = cache();
    // The entry and its key are copied because both erasures below destroy the originals, and
    // Destroy still needs the handle and type.
    const Entry doomed = *entry;
    auto by_handle = c.by_handle.find(HandleValue(handle));
    const std::string key = *by_handle->second;
    c.by_handle.erase(by_handle);
    c.by_key.erase(key);
    Destroy(doomed);
    return 0;
}

// Ignores the reference counts: handles still held by callers are dead afterwards, and releasing
// them returns -1 unless the same value has been cached anew.
void FreeAllResources() {
    Cache& c = cache();
    if (c.by_key.empty()) return;
    for (const auto& [key, entry] : c.by_key)
        Destroy(entry);
    c.by_handle.clear();
    c.by_key.clear();
}

pal::HINSTANCE GetResourceInstance() {
    return OwnModule();
}
