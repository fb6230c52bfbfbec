// Code properties ("CodeProp.dat"), with the one-time take-over of "tr7059.dat", and the
// colour setup ("uvdset.ini").

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "datamgr.h"
#include "internal.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "zelutil/userfiles.h"

namespace zeldata {

namespace {

struct CodePropEntry {
    pal::LONG colour = 0;
    pal::LONG value2 = 0;
    int value3 = 0;
};

// Where long has 64 bits the cast keeps the low 32, so "4294967295" becomes -1 and is not clamped.
// Text without leading digits gives 0.
std::int32_t ToIntWrapped(const std::string& text) {
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Holds the table in memory, with m_bChanged telling whether the file is behind. Set and Remove
// write at once, while RemoveAll and AddIfAbsent only raise the flag and leave the writing to a
// later Save or to Delete.
class CVDCodeProperty final : public IVDCodeProperty {
public:
    CVDCodeProperty() {
        m_settings = detail::SettingsFolder();
        m_data = detail::DataFolder();
        // Both folders or neither: if one is missing, both are emptied, so Load and Save each
        // return 0 before building a path from half a setup.
        if (m_settings.empty() || m_data.empty()) m_settings.clear(), m_data.clear();
        Load();
    }
    virtual ~CVDCodeProperty() = default;

    // VERSION in the option file picks the source. Non-zero reads CodeProp.dat; 0 or absent takes
    // over the old file, saves it in the new form and then sets VERSION to 1, so the take-over
    // does not run again.
    int Load() override {
        if (m_settings.empty() || m_data.empty()) return 0;
        const std::string option = OptionFile();
        if (pal::Profile::GetInt("CODE_PROP", "VERSION", 0, option.c_str()) != 0) {
            CTextLineReader reader;
            // Leaves before the table is cleared, so a failed reload keeps the entries already in
            // memory.
            if (!reader.Load(FilePath().c_str())) return 0;
            // Parse does not overwrite codes that are present, so without this the old values
            // would win over those in the file.
            m_table.clear();
            Parse(reader);
            m_bChanged = false;
            m_bLoaded = true;
            return 1;
        }
        m_table.clear();
        CTextLineReader reader;
        const std::string old = pal::ResolvePath(m_settings + "/user/tr7059.dat");
        if (reader.Load(old.c_str())) {
            Parse(reader);
            // Save does nothing while this flag is down, so it must be raised before the call.
            m_bChanged = true;
            Save();
            m_bLoaded = true;
        }
        // Written also when there was no old file, so a new user goes through this branch once.
        pal::Profile::WriteString("CODE_PROP", "VERSION", "1", option.c_str());
        return 1;
    }

    // Having nothing to write counts as success. When the write fails the flag stays up, and the
    // next Save tries again.
    int Save() override {
        if (!m_bChanged) return 1;
        if (m_data.empty()) return 0;
        std::string text = "BEGIN_CODE_PROP\n";
        for (const auto& [code, e] : m_table) {
            // Code A1 with 255, 0 and 1 gives "ITEM;A1;255;0;1;". The closing semicolon ends the
            // last value just as the others end theirs.
            text += "ITEM;" + code + ";" + std::to_string(e.colour) + ";" + std::to_string(e.value2) + ";" +
                    std::to_string(e.value3) + ";\n";
        }
        text += "END_CODE_PROP\n";
        if (!detail::WriteFileAtomic(FilePath(), text)) return 0;
        m_bChanged = false;
        return 1;
    }

    int Remove(const char* code) override {
        // Removing an unknown code is no error and does not touch the file.
        if (code != nullptr && m_table.erase(code) != 0) {
            m_bChanged = true;
            Save();
        }
        return 1;
    }

    // Empties the table in memory; the file keeps its old entries until the next Save.
    int RemoveAll() override {
        m_table.clear();
        m_bChanged = true;
        return 1;
    }

    // The outputs are optional, and on false they are left untouched, so a caller can preset its
    // defaults.
    bool Get(const char* code, pal::LONG* colour, pal::LONG* value2, int* value3) override {
        if (code == nullptr) return false;
        const auto it = m_table.find(code);
        if (it == m_table.end()) return false;
        if (colour) *colour = it->second.colour;
        if (value2) *value2 = it->second.value2;
        if (value3) *value3 = it->second.value3;
        return true;
    }

    int Set(const char* code, pal::LONG colour, pal::LONG value2, int value3) override {
        if (code != nullptr && *code != '\0') m_table[code] = {colour, value2, value3};
        m_bChanged = true;
        Save();
        return 1;
    }

    // An existing entry keeps its values, unlike with Set. Nothing is written here, so a caller
    // can add many codes and pay for one Save.
    int AddIfAbsent(const char* code, pal::LONG colour, pal::LONG value2, int value3) override {
        if (code == nullptr || *code == '\0') return 1;
        if (m_table.try_emplace(code, CodePropEntry{colour, value2, value3}).second) m_bChanged = true;
        return 1;
    }

    // The five lists run in parallel, in ascending order of code as the map keeps them. No text is
    // stored, so an empty one is added per code to keep the lengths equal.
    int GetList(TextList& codes, std::vector<pal::LONG>& colours, std::vector<pal::LONG>& values2,
                std::vector<int>& values3, TextList& texts) override {
        codes.clear(), colours.clear(), values2.clear(), values3.clear(), texts.clear();
        for (const auto& [code, e] : m_table) {
            codes.push_back(code);
            colours.push_back(e.colour);
            values2.push_back(e.value2);
            values3.push_back(e.value3);
            texts.emplace_back();
        }
        return static_cast<int>(codes.size());
    }

    void Delete(unsigned flags) override {
        // Pending changes are written even when the flags say that the object is to live on.
        Save();
        if (flags & 1u) delete this;
    }

private:
    std::string FilePath() const { return pal::ResolvePath(m_data + "/user/port/CodeProp.dat"); }
    std::string OptionFile() const { return pal::ResolvePath(m_settings + "/user/scr2004_option.ini"); }

    // Only ITEM rows between the BEGIN and END marks count. Both the old and the new file go
    // through here, so a change to the row form affects the take-over as well.
    void Parse(CTextLineReader& reader) {
        bool inside = false;
        std::string line;
        while (reader.NextLine(line)) {
            detail::TrimBoth(line);
            if (line.empty() || line.rfind("//", 0) == 0) continue;
            std::string first;
            CutField(line, first, ';');
            if (first == "BEGIN_CODE_PROP") {
                inside = true;
            } else if (first == "END_CODE_PROP") {
                inside = false;
            } else if (inside && first == "ITEM") {
                std::string code, colour, value2, value3;
                CutField(line, code, ';');
                CutField(line, colour, ';');
                CutField(line, value2, ';');
                CutField(line, value3, ';');
                // A row lacking one of the three values is dropped whole: "ITEM;A1;255;0;" has no
                // third value and adds nothing.
                if (colour.empty() || value2.empty() || value3.empty()) continue;
                // The first row of a code wins; later rows with the same code are ignored.
                m_table.try_emplace(
                    code, CodePropEntry{ToIntWrapped(colour), ToIntWrapped(value2), ToIntWrapped(value3)});
            }
        }
    }

    std::map<std::string, CodePropEntry> m_table;
    bool m_bLoaded = false;
    bool m_bChanged = false;
    std::string m_settings;
    std::string m_data;
};

}  // namespace

// Keeps the numbered colours and the apply flag in memory. The setters change memory only, and
// Delete does not save, so a change is lost unless Save is called.
class CVDSetupMgr final : public IVDSetupMgr {
public:
    CVDSetupMgr() : m_settings(detail::SettingsFolder()) { Load(); }
    virtual ~CVDSetupMgr() = default;

    int Load() override {
        // Without a settings folder no colours are set, so GetColorCount gives 0 and GetColor
        // gives 0 for each index.
        if (m_settings.empty()) return 1;
        const std::string file = IniFile();
        for (int i = 0; i < 8; ++i) {
            const std::string text =
                pal::Profile::Get("VADRO MKCOLOR", Key(i), std::to_string(kDefaults[i]), file);
            SetColor(i, static_cast<pal::LONG>(std::strtol(text.c_str(), nullptr, 10)));
        }
        m_nApplyCodeProp =
            static_cast<int>(pal::Profile::GetInt("VADRO MKCOLOR", "APPLY_CODE_PROP", 1, file.c_str()));
        return 1;
    }

    int Save() override {
        if (m_settings.empty()) return 0;
        const int count = GetColorCount();
        std::vector<pal::Profile::Entry> entries;
        for (int i = 0; i < count; ++i) {
            const auto it = m_colours.find(i);
            if (it == m_colours.end()) continue;
            entries.push_back({"VADRO MKCOLOR", Key(i), std::to_string(it->second)});
        }
        entries.push_back({"VADRO MKCOLOR", "APPLY_CODE_PROP", std::to_string(m_nApplyCodeProp)});
        // A failed write is reported through UserFileNotWritten and not through the result; a 0
        // from Save means that there is no settings folder.
        if (!pal::Profile::WriteEntries(entries, IniFile())) zelutil::UserFileNotWritten(IniFile(), errno);
        return 1;
    }

    pal::COLORREF GetCodeColor(const char*) override { return detail::ThemeColor(2); }
    int GetColorCount() override { return static_cast<int>(m_colours.size()); }
    // An unknown index gives 0, which is also a valid stored value; compare with GetColorCount to
    // tell them apart.
    pal::LONG GetColor(int index) override {
        const auto it = m_colours.find(index);
        return it == m_colours.end() ? 0 : it->second;
    }
    int SetColor(int index, pal::LONG value) override {
        m_colours[index] = value;
        return 1;
    }
    int GetApplyCodeProp() override { return m_nApplyCodeProp; }
    void SetApplyCodeProp(int flag) override { m_nApplyCodeProp = flag; }
    void Delete(unsigned flags) override {
        if (flags & 1u) delete this;
    }

private:
    static constexpr pal::LONG kDefaults[8] = {0, 128, 32768, 16711680, 8084221, 0, 0, 35722};
    // Indexes start at 0 but the keys in the file at 1, so index 0 is MKCOLOR_VALUE1 and index 7
    // is MKCOLOR_VALUE8.
    static std::string Key(int index) { return "MKCOLOR_VALUE" + std::to_string(index + 1); }
    std::string IniFile() const { return pal::ResolvePath(m_settings + "/user/uvdset.ini"); }

    std::string m_settings;
    std::map<int, pal::LONG> m_colours;
    int m_nApplyCodeProp = 1;
};

IVDCodeProperty* CreateCodeProperty() {
    return new CVDCodeProperty;
}
IVDSetupMgr* CreateSetupMgr() {
    return new CVDSetupMgr;
}

IVDCodeProperty* zelGetIVDCodeProperty() {
    CZelDataMgr& mgr = DataMgr();
    // Built, and with that loaded, on first request; afterwards the data manager holds the one
    // object that callers share.
    if (mgr.m_pCodeProperty == nullptr) mgr.m_pCodeProperty = CreateCodeProperty();
    return mgr.m_pCodeProperty;
}

IVDSetupMgr* zelGetIVDSetupMgr() {
    CZelDataMgr& mgr = DataMgr();
    if (mgr.m_pSetupMgr == nullptr) mgr.m_pSetupMgr = CreateSetupMgr();
    return mgr.m_pSetupMgr;
}

}  // namespace zeldata
