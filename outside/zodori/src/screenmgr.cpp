// The screen menu.

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "zodori.h"

namespace {

// Holds the screen menu and fills it from a text file of fields separated by bars. LoadScreenMenu
// builds a complete menu first and hands it over through SetScreenMenu in one step, so readers see
// the old menu or the new one. The mutex guards that exchange and the copying out.
class CScreenMgr final : public IScreenMgr {
public:
    void GetScreenMenu(std::vector<ScreenMenuEntry>& entries) override {
        std::lock_guard<std::mutex> guard(mutex_);
        // Appends, so entries the caller already has stay in front.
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
    // Indexes stay valid while the menu vector grows, where pointers to its elements would not.
    std::map<int, std::size_t> groups;  // group number -> index in menu
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '|'))
            fields.push_back(field);
        // Parent, number, class, access and title are required; further fields are ignored.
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
        // Parent 0 opens a group. Other lines join a group already read, so a child standing
        // before its group is dropped.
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
