// The global-code store and the screen menu.

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "zodori.h"

namespace {

class CGlobal final : public IGlobal {
public:
    void ClearGlobalCode() override {
        std::lock_guard<std::mutex> guard(mutex_);
        codes_.clear();
    }
    void SetGlobalCode(int index, const char* text) override {
        if (index < 0 || index > 63) return;
        std::lock_guard<std::mutex> guard(mutex_);
        codes_[index] = text != nullptr ? text : "";
    }
    int GetGlobalCode(int index, std::string& text) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = codes_.find(index);
        text = it != codes_.end() ? it->second : std::string();
        return it != codes_.end() ? 1 : 0;
    }
    int GetGSACount(const char* key) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = arrays_.find(key != nullptr ? key : "");
        return it != arrays_.end() ? static_cast<int>(it->second.size()) : 0;
    }
    std::string GetGSAAt(const char* key, int at) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = arrays_.find(key != nullptr ? key : "");
        if (it == arrays_.end() || at < 0 || at >= static_cast<int>(it->second.size())) return {};
        return it->second[static_cast<std::size_t>(at)];
    }
    void AddGSA(const char* key, const char* text) override {
        std::lock_guard<std::mutex> guard(mutex_);
        arrays_[key != nullptr ? key : ""].push_back(text != nullptr ? text : "");
    }
    void RemoveGSA(const char* key, int at) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = arrays_.find(key != nullptr ? key : "");
        if (it == arrays_.end() || at < 0 || at >= static_cast<int>(it->second.size())) return;
        it->second.erase(it->second.begin() + at);
    }
    void RemoveAllGSA(const char* key) override {
        std::lock_guard<std::mutex> guard(mutex_);
        arrays_.erase(key != nullptr ? key : "");
    }
    int GetGlobalKey(const char* name, int* value) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = keys_.find(name != nullptr ? name : "");
        if (value != nullptr) *value = it != keys_.end() ? it->second : 0;
        return it != keys_.end() ? 1 : 0;
    }
    void SetGlobalKey(const char* name, int value) override {
        std::lock_guard<std::mutex> guard(mutex_);
        keys_[name != nullptr ? name : ""] = value;
    }

private:
    std::mutex mutex_;
    std::map<int, std::string> codes_;
    std::map<std::string, std::vector<std::string>> arrays_;
    std::map<std::string, int> keys_;
};

class CScreenMgr final : public IScreenMgr {
public:
    void GetScreenMenu(std::vector<ScreenMenuEntry>& entries) override {
        std::lock_guard<std::mutex> guard(mutex_);
        entries.insert(entries.end(), menu_.begin(), menu_.end());
    }
    void Set(std::vector<ScreenMenuEntry> entries) {
        std::lock_guard<std::mutex> guard(mutex_);
        menu_ = std::move(entries);
    }

private:
    std::mutex mutex_;
    std::vector<ScreenMenuEntry> menu_;
};

CScreenMgr& ScreenMgr() {
    static CScreenMgr mgr;
    return mgr;
}

}  // namespace

QB_EXPORT_C IGlobal* vdd_GetIGlobal() {
    static CGlobal global;
    return &global;
}

QB_EXPORT_C IScreenMgr* vdd_GetIScreenMgr() {
    return &ScreenMgr();
}

namespace zodori {

void SetScreenMenu(std::vector<ScreenMenuEntry> entries) {
    ScreenMgr().Set(std::move(entries));
}

bool LoadScreenMenu(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::vector<ScreenMenuEntry> menu;
    std::map<int, std::size_t> groups;  // group number -> index in menu
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '|'))
            fields.push_back(field);
        if (fields.size() < 5) continue;
        ScreenMenuEntry entry;
        int parent = 0;
        try {
            parent = std::stoi(fields[0]);
            entry.number = std::stoi(fields[1]);
            entry.screen_class = std::stoi(fields[2]);
        } catch (...) {
            continue;
        }
        entry.access = fields[3];
        entry.title = fields[4];
        if (parent == 0) {
            entry.children = std::make_shared<std::vector<ScreenMenuEntry>>();
            groups[entry.number] = menu.size();
            menu.push_back(std::move(entry));
        } else if (const auto it = groups.find(parent); it != groups.end()) {
            menu[it->second].children->push_back(std::move(entry));
        }
    }
    SetScreenMenu(std::move(menu));
    return true;
}

}  // namespace zodori
