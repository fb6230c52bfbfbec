// The process tables of checked script handles and of script objects.

#include <iterator>
#include <map>

#include "zelcontrol/scripthandles.h"

namespace zelcontrol {

namespace {

// Handles of one kind: numbers from a base, never reused while the process runs.
template <class T>
class HandleTable {
public:
    explicit HandleTable(ScriptHandle base) : next_(base) {}
    // Asking again for the same object returns the same handle. Null gives 0, which is below both
    // tables' bases and so never names an object. The first site gets 0x51000001, the next new one
    // 0x51000002.
    ScriptHandle Get(T* object) {
        if (object == nullptr) return 0;
        auto it = by_object_.find(object);
        if (it != by_object_.end()) return it->second;
        const ScriptHandle h = next_++;
        by_object_[object] = h;
        by_handle_[h] = object;
        return h;
    }
    // A dropped or unknown number gives null, so a script holding an old handle gets no dangling
    // pointer from here.
    T* Find(ScriptHandle h) const {
        auto it = by_handle_.find(h);
        return it == by_handle_.end() ? nullptr : it->second;
    }
    void Drop(T* object) {
        auto it = by_object_.find(object);
        if (it == by_object_.end()) return;
        // The handle is read from the by_object_ entry, so that entry has to be erased last. The
        // counter is not wound back; the same address added later gets a new number.
        by_handle_.erase(it->second);
        by_object_.erase(it);
    }

private:
    ScriptHandle next_;
    std::map<T*, ScriptHandle> by_object_;
    std::map<ScriptHandle, T*> by_handle_;
};

HandleTable<zelcore::IZelSite>& Sites() {
    static HandleTable<zelcore::IZelSite> table(0x51000001u);
    return table;
}

HandleTable<IVDPUIC>& Controls() {
    // Starts at a different base from the sites, so a handle of one kind passed as the other is
    // not found.
    static HandleTable<IVDPUIC> table(0x43000001u);
    return table;
}

std::map<const void*, IVDPUIC*>& ScriptObjectControls() {
    static std::map<const void*, IVDPUIC*> objects;
    return objects;
}

}  // namespace

ScriptHandle SiteHandle(zelcore::IZelSite* site) {
    return Sites().Get(site);
}
zelcore::IZelSite* SiteFromHandle(ScriptHandle handle) {
    return Sites().Find(handle);
}
void DropSiteHandle(zelcore::IZelSite* site) {
    Sites().Drop(site);
}

ScriptHandle ControlHandle(IVDPUIC* control) {
    return Controls().Get(control);
}
IVDPUIC* ControlFromHandle(ScriptHandle handle) {
    return Controls().Find(handle);
}
void DropControlHandle(IVDPUIC* control) {
    Controls().Drop(control);
    // This map is keyed by script address and not by control, so it is searched from end to end,
    // and each address that leads to the control is removed.
    auto& objects = ScriptObjectControls();
    for (auto it = objects.begin(); it != objects.end();)
        it = it->second == control ? objects.erase(it) : std::next(it);
}

void RegisterScriptObject(const void* address, IVDPUIC* control) {
    // Registering an address again replaces its control, which matters when memory is used for a
    // new object.
    if (address != nullptr && control != nullptr) ScriptObjectControls()[address] = control;
}
void UnregisterScriptObject(const void* address) {
    ScriptObjectControls().erase(address);
}
IVDPUIC* ControlFromScriptObject(const void* address) {
    auto it = ScriptObjectControls().find(address);
    return it == ScriptObjectControls().end() ? nullptr : it->second;
}

}  // namespace zelcontrol
