// The global-code store that links screens: codes by index, string arrays and keys by name.
// Screens of any thread may use it.

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "zodori.h"

namespace {

// Keeps three separate stores in one process-wide object: a fixed row of codes, named lists of
// strings and named numbers. Each public method takes the same mutex for its whole run, and texts
// are handed out as copies, so a caller holds nothing that another thread could change. Two calls
// in a row are not one step, so a count may be out of date by the time an entry is read.
constexpr int kCodeCount = 64;

class CGlobal final : public IGlobal {
public:
    void ClearGlobalCode() override {
        std::lock_guard lock(mutex_);
        // Only the indexed codes are emptied; the lists and the named numbers stay.
        for (auto& code : codes_)
            code.clear();
    }
    void SetGlobalCode(int index, const char* text) override {
        std::lock_guard lock(mutex_);
        if (index < 0 || index >= kCodeCount) return;
        codes_[static_cast<std::size_t>(index)] = text != nullptr ? text : "";
    }
    int GetGlobalCode(int index, std::string& text) override {
        std::lock_guard lock(mutex_);
        text.clear();
        if (index < 0 || index >= kCodeCount) return 0;
        // A valid index that was never set also returns 1, with empty text; 0 means the index is
        // out of range.
        text = codes_[static_cast<std::size_t>(index)];
        return 1;
    }
    int GetGSACount(const char* key) override {
        std::lock_guard lock(mutex_);
        const auto it = arrays_.find(Key(key));
        return it == arrays_.end() ? 0 : static_cast<int>(it->second.size());
    }
    std::string GetGSAAt(const char* key, int index) override {
        std::lock_guard lock(mutex_);
        const auto it = arrays_.find(Key(key));
        if (it == arrays_.end() || index < 0 || index >= static_cast<int>(it->second.size())) return {};
        return it->second[static_cast<std::size_t>(index)];
    }
    void AddGSA(const char* key, const char* text) override {
        std::lock_guard lock(mutex_);
        // The first entry creates the list.
        arrays_[Key(key)].emplace_back(text != nullptr ? text : "");
    }
    void RemoveGSA(const char* key, int index) override {
        std::lock_guard lock(mutex_);
        const auto it = arrays_.find(Key(key));
        if (it == arrays_.end() || index < 0 || index >= static_cast<int>(it->second.size())) return;
        // Later entries move down: after removing index 1 of three, the old index 2 is found at 1.
        it->second.erase(it->second.begin() + index);
    }
    void RemoveAllGSA(const char* key) override {
        std::lock_guard lock(mutex_);
        arrays_.erase(Key(key));
    }
    int GetGlobalKey(const char* name, int& value) override {
        std::lock_guard lock(mutex_);
        const auto it = keys_.find(Key(name));
        // A missing name gives 0, so only the return value tells it from a stored 0.
        value = it == keys_.end() ? 0 : it->second;
        return it == keys_.end() ? 0 : 1;
    }
    void SetGlobalKey(const char* name, int value) override {
        std::lock_guard lock(mutex_);
        keys_[Key(name)] = value;
    }

private:
    // Null and the empty string name the same entry.
    static std::string Key(const char* key) { return key != nullptr ? key : ""; }

    std::mutex mutex_;
    std::array<std::string, kCodeCount> codes_;
    std::map<std::string, std::vector<std::string>> arrays_;
    std::map<std::string, int> keys_;
};

}  // namespace

QB_EXPORT_C IGlobal* vdd_GetIGlobal() {
    static CGlobal global;
    return &global;
}
