// The control information cache: one record per type name, built from a binding record.

#include <map>

#include "zelcontrol/scriptbind.h"
#include "zelcontrol/scriptinfo.h"

namespace zelcontrol {

namespace {

// Every record lives in this one map, which is created on first use. BuildControlInfo asks it
// before it builds and fills it afterwards, and FreeControlInfoCache empties it. The unique_ptr
// keeps a record at its address while other names are added, so references handed out earlier stay
// valid.
std::map<std::string, std::unique_ptr<tagSVDPControlInfo>>& Cache() {
    static std::map<std::string, std::unique_ptr<tagSVDPControlInfo>> cache;
    return cache;
}

// An id without a definition gives a default-constructed entry, and its default text is dropped
// too. The entry still takes its place in the list and in the property count.
PropertyInfoEntry Entry(int property_id, std::string default_value) {
    PropertyInfoEntry entry;
    if (const ScriptPropertyRecord* def = GetPropertyDef(property_id)) {
        entry.type_name = def->type;
        entry.name = def->name;
        entry.data_type = def->data_type;
        entry.category = def->category;
        entry.default_value = std::move(default_value);
    }
    return entry;
}

}  // namespace

const tagSVDPControlInfo& BuildControlInfo(const std::string& key, const ScriptTypeBinding& binding,
                                           bool common_properties, bool common_methods) {
    // The key alone decides a hit: a second call with the same key but other flags gets the record
    // of the first call.
    if (tagSVDPControlInfo* cached = FindControlInfo(key)) return *cached;
    auto info = std::make_unique<tagSVDPControlInfo>();
    if (common_methods) {
        for (int id = 10001; id <= 10012; ++id)
            info->methods.push_back(GetMethodDecl(id));
    }
    for (int i = 0; i < binding.method_count; ++i) {
        // Ids of 10000 and below get no declaration in the list, so nMethodCount can be smaller
        // than binding.method_count.
        if (binding.methods[i].id > 10000) info->methods.push_back(GetMethodDecl(binding.methods[i].id));
    }
    info->nMethodCount = static_cast<int>(info->methods.size());
    if (common_properties) {
        for (int id = 0; id <= 13; ++id) {
            const char* text = GetCommonPropertyDefault(id);
            info->properties.push_back(Entry(id, text != nullptr ? text : ""));
        }
    }
    for (int i = 0; i < binding.property_count; ++i)
        info->properties.push_back(Entry(binding.properties[i].property_id, binding.properties[i].text));
    info->nPropertyCount = static_cast<int>(info->properties.size());
    for (int i = 0; i < binding.event_count; ++i)
        info->events.push_back(GetEventDecl(binding.events[i]));
    info->nEventCount = static_cast<int>(info->events.size());
    return *PutControlInfo(key, std::move(info));
}

tagSVDPControlInfo* FindControlInfo(const std::string& name) {
    const auto it = Cache().find(name);
    return it != Cache().end() ? it->second.get() : nullptr;
}

tagSVDPControlInfo* PutControlInfo(const std::string& name, std::unique_ptr<tagSVDPControlInfo> info) {
    auto& slot = Cache()[name];
    // Storing under a name already in use frees the old record, so pointers to it end here.
    slot = std::move(info);
    return slot.get();
}

const tagSVDPControlInfo& EmptyControlInfo() {
    static const tagSVDPControlInfo empty;
    return empty;
}

void FreeControlInfoCache() {
    Cache().clear();
}

}  // namespace zelcontrol
