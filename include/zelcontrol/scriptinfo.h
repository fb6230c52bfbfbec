#pragma once

// The binding record of each script type (its own methods, the defaults of its own properties,
// its events) and the control information the screen builder reads, built from a binding
// record once per type name and kept in one process-wide cache.

#include <memory>
#include <string>
#include <vector>

#include "qb/export.h"
#include "zelcontrol/scriptfactory.h"

namespace zelcontrol {

struct ScriptPropertyDefault {
    int property_id;
    std::string text;
};

struct ScriptTypeBinding {
    int method_count;
    const ScriptMethodPtr* methods;
    int property_count;
    const ScriptPropertyDefault* properties;
    int event_count;
    const int* events;
    std::string type_name;
};

struct PropertyInfoEntry {
    std::string type_name;  // "String", "int", "uint", "uint64", "bool", "double", "PIMCOLOR" or ""
    std::string name;
    int data_type = 0;
    int category = 0;  // 0 for the 14 common properties, 3 for the others
    std::string default_value;
};

struct tagSVDPControlInfo {
    int nMethodCount = 0;
    std::vector<std::string> methods;  // declarations
    int nPropertyCount = 0;
    std::vector<PropertyInfoEntry> properties;
    int nEventCount = 0;
    std::vector<std::string> events;  // declarations, "" for an event without one
};

// The record of the key, built on first use: with `common_methods` the twelve common methods
// (10001 to 10012) first, then the own methods above 10000 in binding order; with
// `common_properties` the fourteen common properties first, then the own properties.
QB_EXPORT const tagSVDPControlInfo& BuildControlInfo(const std::string& key, const ScriptTypeBinding& binding,
                                                     bool common_properties, bool common_methods);
// The cached record of a name, null when there is none.
QB_EXPORT tagSVDPControlInfo* FindControlInfo(const std::string& name);
// Puts a record under a name, replacing what was there (module and ActiveX descriptions).
QB_EXPORT tagSVDPControlInfo* PutControlInfo(const std::string& name,
                                             std::unique_ptr<tagSVDPControlInfo> info);
// The record every name without a description gets.
QB_EXPORT const tagSVDPControlInfo& EmptyControlInfo();
QB_EXPORT void FreeControlInfoCache();

}  // namespace zelcontrol
