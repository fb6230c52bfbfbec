#pragma once

// Where registrations of classes and type libraries live in pal::Registry: per user under
// HKEY_CURRENT_USER\Software\Classes, per machine under HKEY_CLASSES_ROOT (internal to pal_com).

#include <string>
#include <string_view>

#include "pal/com/class_registry.h"
#include "pal/registry.h"

namespace pal::com {

struct Store {
    HKEY root;
    std::string prefix;  // "" or "Software\Classes\"
    std::string Path(std::string_view key) const { return prefix + std::string(key); }
};

inline Store StoreOf(RegistrationScope scope) {
    if (scope == RegistrationScope::User) return {HKEY_CURRENT_USER, "Software\\Classes\\"};
    return {HKEY_CLASSES_ROOT, ""};
}

// Per user first, as Windows' merged view of the classes.
inline const Store kLookupOrder[] = {StoreOf(RegistrationScope::User), StoreOf(RegistrationScope::Machine)};

}  // namespace pal::com
