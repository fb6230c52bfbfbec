// The screen title table: "System Data/screentitle.dat" of the installation, read at first use
// and again on Reload.

#include <fstream>
#include <string>
#include <vector>

#include "trim.h"
#include "zodori.h"

namespace {

// Parses the title file into entries and answers flag questions by searching them. GetList loads
// the file at first use, and the flag queries reach it through HasFlag, so no caller has to load
// first. Reload rebuilds the one shared list in place, so references to entries taken before it no
// longer hold.
class CTit final : public ITit {
public:
    const std::vector<TitleEntry>& GetList() override {
        if (!loaded_) Reload();
        return entries_;
    }
    bool GetFlag1(int screen) override { return HasFlag(screen, '1'); }
    bool GetFlag2(int screen) override { return HasFlag(screen, '2'); }
    bool IsHidden(int screen) override { return HasFlag(screen, 'H'); }
    void Reload() override {
        // Set before the file is opened: a missing file leaves an empty list that is not tried
        // again until the next Reload.
        loaded_ = true;
        entries_.clear();
        std::ifstream in(zodori::TitleTablePath());
        std::string line;
        while (std::getline(in, line)) {
            line = zodori_detail::Trim(line);
            if (line.empty() || line[0] == ';' || line.rfind("//", 0) == 0) continue;
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (;;) {
                const auto bar = line.find('|', start);
                fields.push_back(
                    zodori_detail::Trim(line.substr(start, bar == std::string::npos ? bar : bar - start)));
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            // Drops lines whose first field is not a single kind character, so "bad line" (eight
            // characters) is skipped.
            if (fields[0].size() != 1 || std::string("#{}~").find(fields[0][0]) == std::string::npos)
                continue;
            TitleEntry entry;
            entry.kind = fields[0][0];
            if (fields.size() > 1) entry.number = std::atoi(fields[1].c_str());
            if (fields.size() > 2) entry.title = fields[2];
            if (fields.size() > 3) entry.flags = fields[3];
            entries_.push_back(std::move(entry));
        }
    }

private:
    bool HasFlag(int screen, char flag) {
        // The first '#' entry with the number decides, even if a later duplicate has the flag.
        for (const auto& e : GetList())
            if (e.kind == '#' && e.number == screen) return e.flags.find(flag) != std::string::npos;
        return false;
    }

    bool loaded_ = false;
    std::vector<TitleEntry> entries_;
};

}  // namespace

namespace zodori {

std::string TitleTablePath() {
    return ProgramFolder() + "/System Data/screentitle.dat";
}

}  // namespace zodori

QB_EXPORT_C ITit* vdd_GetITit() {
    static CTit tit;
    return &tit;
}
