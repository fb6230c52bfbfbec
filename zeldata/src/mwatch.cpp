// The market-watch signal list: "VW8092.INI" in the user folder, the shipped default list
// "SIGLIST8092.DAT", and the windows told of a new list with "WM_MKTWATCHINFO_CHANGED".

#include "zeldata/mwatch.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datamgr.h"
#include "internal.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/text.h"
#include "zelutil/userfiles.h"

namespace zeldata {

namespace {

constexpr const char* kIniName = "VW8092.INI";
constexpr const char* kListName = "SIGLIST8092.DAT";
constexpr const char* kCountSection = "SignalCountInfo";
constexpr const char* kCountKey = "SignalCount";
constexpr std::size_t kColorChars = sizeof(MWatchSignal::colorName) - 1;
constexpr std::size_t kNameChars = sizeof(MWatchSignal::signalName) - 1;
constexpr std::int32_t kDefaultLinkCode = 7400;
// A count in the INI file above this is damage, not a list: no screen shows so many signals,
// and reading each section costs a pass over the file.
constexpr int kMaxIniSignals = 1000;

struct ColorEntry {
    const char* name;
    pal::COLORREF value;
};

// Searched in this order, so that "DKBLUE" is found before the "BLUE" inside it.
constexpr ColorEntry kColors[] = {
    {"BLACK", 0},       {"WHITE", 16777215}, {"RED", 255},          {"GREEN", 65280},   {"DKBLUE", 10485760},
    {"BLUE", 16711680}, {"YELLOW", 65535},   {"MAGENTA", 16711935}, {"CYAN", 16776960}, {"GRAY", 8421504},
};

std::int32_t ColorOfName(std::string_view name) {
    for (const ColorEntry& c : kColors)
        if (name.find(c.name) != std::string_view::npos) return static_cast<std::int32_t>(c.value);
    return 0;
}

// The first `max` bytes of a text, without cutting a double-byte character in two.
std::string CutText(std::string_view text, std::size_t max) {
    std::size_t len = 0;
    while (len < text.size()) {
        const std::size_t step = pal::IsCp949LeadByte(static_cast<unsigned char>(text[len])) ? 2 : 1;
        if (len + step > max || len + step > text.size()) break;
        len += step;
    }
    return std::string(text.substr(0, len));
}

// The leading decimal number of a text (blanks and a sign allowed before it), 0 without one;
// values beyond the 32-bit range are held at its ends.
std::int32_t ReadDecimal(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

void SetText(char* field, std::size_t size, std::string_view text) {
    std::memset(field, 0, size);
    const std::string cut = CutText(text, size - 1);
    std::memcpy(field, cut.data(), cut.size());
}

std::string_view TextOf(const char* field, std::size_t size) {
    return std::string_view(field, strnlen(field, size));
}

MWatchSignal MakeSignal(std::int32_t key, std::int32_t link, std::string_view color, std::string_view name) {
    MWatchSignal s{};
    s.keyCode = key;
    s.linkCode = link;
    SetText(s.colorName, sizeof s.colorName, color);
    s.colorValue = ColorOfName(TextOf(s.colorName, sizeof s.colorName));
    SetText(s.signalName, sizeof s.signalName, name);
    return s;
}

// One line of the shipped list: "--name//key//colour//link"; false when it is no signal line.
bool ParseListLine(std::string line, MWatchSignal& out) {
    detail::TrimBoth(line);
    if (line.size() < 3 || line.compare(0, 2, "--") != 0) return false;
    const std::size_t sep1 = line.find("//", 2);
    if (sep1 == std::string::npos) return false;
    const std::size_t sep2 = line.find("//", sep1 + 2);
    if (sep2 == std::string::npos) return false;
    const std::size_t sep3 = line.find("//", sep2 + 2);
    if (sep3 == std::string::npos) return false;

    std::string name = line.substr(2, sep1 - 2);
    detail::TrimBoth(name);
    const std::string key = line.substr(sep1 + 2, sep2 - sep1 - 2);
    const std::string color = line.substr(sep2 + 2, sep3 - sep2 - 2);
    std::string link = line.substr(sep3 + 2);
    for (std::size_t at = link.find("//"); at != std::string::npos; at = link.find("//", at))
        link.erase(at, 2);
    detail::TrimBoth(link);
    out = MakeSignal(ReadDecimal(key), ReadDecimal(link), color, name);
    return true;
}

}  // namespace

class CMWatchMgr final : public IZelMWatchMgr {
public:
    CMWatchMgr() {
        const std::string program = detail::SysPath(1);
        m_userFolder = pal::ResolvePath(program + "/USER");
        m_iniPath = detail::JoinPath(m_userFolder, kIniName);
        m_listPath = detail::JoinPath(program, kListName);
        Load();
    }
    virtual ~CMWatchMgr() { Save(); }
    CMWatchMgr(const CMWatchMgr&) = delete;
    CMWatchMgr& operator=(const CMWatchMgr&) = delete;

    bool Reload() override {
        Load();
        Notify();
        return true;
    }

    bool SetSignals(int count, const MWatchSignalBlock* block) override {
        if (count <= 0) return true;
        if (block == nullptr || block->records == nullptr) return false;
        std::vector<MWatchSignal> list;
        list.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const MWatchSignal* s = block->records[i];
            if (s == nullptr) return false;
            list.push_back(*s);
            // The caller's texts may fill their fields; ours are always terminated.
            list.back().colorName[kColorChars] = '\0';
            list.back().signalName[kNameChars] = '\0';
        }
        m_signals = std::move(list);
        Notify();
        return true;
    }

    bool GetSignals(int count, const MWatchSignalBlock* block) override {
        if (count <= 0) return true;
        if (block == nullptr || block->records == nullptr) return false;
        const std::size_t n = std::min(static_cast<std::size_t>(count), m_signals.size());
        for (std::size_t i = 0; i < n; ++i)
            if (block->records[i] != nullptr) *block->records[i] = m_signals[i];
        return true;
    }

    bool UnregisterWindow(pal::HWND window) override {
        const auto at = std::find(m_windows.begin(), m_windows.end(), window);
        if (at != m_windows.end()) m_windows.erase(at);
        return true;
    }

    bool RegisterWindow(pal::HWND window) override {
        if (window == 0 || !pal::IsWindow(window)) return true;
        if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
            m_windows.push_back(window);
        return true;
    }

    bool GetCount(int* count) override {
        if (count == nullptr) return false;
        *count = static_cast<int>(m_signals.size());
        return true;
    }

    bool Reserved() override { return false; }

    // The list is written whichever the flag, as the code properties' manager does; the flag
    // only says whether the object goes.
    void Delete(unsigned flags) override {
        if (flags & 1u)
            delete this;
        else
            Save();
    }

private:
    void Load() {
        m_signals.clear();
        const int count =
            static_cast<int>(pal::Profile::GetInt(kCountSection, kCountKey, 0, m_iniPath.c_str()));
        if (count > 0)
            LoadIni(std::min(count, kMaxIniSignals));
        else if (detail::FileExists(m_listPath))
            LoadList();
    }

    void LoadIni(int count) {
        const char* ini = m_iniPath.c_str();
        for (int i = 0; i < count; ++i) {
            const std::string section = "SignalInfo-" + std::to_string(i);
            const auto key =
                static_cast<std::int32_t>(pal::Profile::GetInt(section.c_str(), "KeyCode", 0, ini));
            auto link = static_cast<std::int32_t>(
                pal::Profile::GetInt(section.c_str(), "LinkCode", kDefaultLinkCode, ini));
            const std::string color = pal::Profile::Get(section, "Color", "BLACK", m_iniPath);
            const std::string name = pal::Profile::Get(section, "SignalName", "", m_iniPath);
            // The user's lists still name link 7026 for the key codes 12 and 13; it is 7254 now.
            if ((key == 12 || key == 13) && link == 7026) link = 7254;
            m_signals.push_back(MakeSignal(key, link, color, name));
        }
    }

    void LoadList() {
        CTextLineReader reader;
        if (!reader.Load(m_listPath.c_str())) return;
        std::string line;
        MWatchSignal signal{};
        while (reader.NextLine(line))
            if (ParseListLine(line, signal)) m_signals.push_back(signal);
    }

    // The whole list in one rewrite of the file: a long list would otherwise replace the file
    // once per key.
    void Save() const {
        pal::MakeDirs(m_userFolder);
        std::vector<pal::Profile::Entry> entries;
        entries.reserve(1 + 5 * m_signals.size());
        entries.push_back({kCountSection, kCountKey, std::to_string(m_signals.size())});
        for (std::size_t i = 0; i < m_signals.size(); ++i) {
            const MWatchSignal& s = m_signals[i];
            const std::string section = "SignalInfo-" + std::to_string(i);
            entries.push_back({section, "KeyCode", std::to_string(s.keyCode)});
            entries.push_back({section, "LinkCode", std::to_string(s.linkCode)});
            entries.push_back({section, "RealColor", std::to_string(s.colorValue)});
            entries.push_back({section, "Color", std::string(TextOf(s.colorName, sizeof s.colorName))});
            entries.push_back(
                {section, "SignalName", std::string(TextOf(s.signalName, sizeof s.signalName))});
        }
        if (!pal::Profile::WriteEntries(entries, m_iniPath)) zelutil::UserFileNotWritten(m_iniPath, errno);
    }

    // From the last registered window to the first; windows that are gone are dropped. A window
    // may unregister others (or itself) while it handles its notice: those are not told.
    void Notify() {
        const pal::UINT msg = detail::MsgMktWatchChanged();
        const std::vector<pal::HWND> windows = m_windows;
        for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
            const auto at = std::find(m_windows.begin(), m_windows.end(), *w);
            if (at == m_windows.end()) continue;
            if (!pal::IsWindow(*w)) {
                m_windows.erase(at);
                continue;
            }
            if (*w != static_cast<pal::HWND>(-1)) pal::SendMessage(*w, msg, 0, 0);
        }
    }

    std::string m_userFolder;
    std::string m_iniPath;
    std::string m_listPath;
    std::vector<MWatchSignal> m_signals;
    std::vector<pal::HWND> m_windows;
};

IZelMWatchMgr* CreateMWatchMgr() {
    return new CMWatchMgr;
}

IZelMWatchMgr* zelGetIMWatchMgr() {
    CZelDataMgr& mgr = DataMgr();
    if (mgr.m_pMWatchMgr == nullptr) mgr.m_pMWatchMgr = CreateMWatchMgr();
    return mgr.m_pMWatchMgr;
}

}  // namespace zeldata
