// The INI helper bound to the install folders, and the staff memory.

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "internal.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "zelutil/helpers.h"
#include "zelutil/syspath.h"

namespace zelutil::detail {

namespace {

// Turns a folder kind and a file name into a path and hands each call to pal::Profile. Values are
// not cached; only the folder of the last kind is remembered.
class CINI final : public ini::IHelperINI {
public:
    int GetInt(int kind, const char* section, const char* key, int def, const char* file) override {
        if (section == nullptr || key == nullptr || file == nullptr) return def;
        const auto path = PathOf(kind, file);
        if (!path) return def;
        return static_cast<int>(pal::Profile::GetInt(section, key, def, path->c_str()));
    }

    // The text found is kept in m_result, so the pointer holds only until the next successful read
    // through this object. When an argument is null or the kind is unknown, the caller's own `def`
    // pointer comes back instead.
    const char* GetString(int kind, const char* section, const char* key, const char* def,
                          const char* file) override {
        if (section == nullptr || key == nullptr || file == nullptr) return def;
        const auto path = PathOf(kind, file);
        if (!path) return def;
        char value[2048];
        const pal::DWORD n = pal::Profile::GetString(section, key, def, value, sizeof value, path->c_str());
        // The count is limited to the buffer less its terminator, so the copy cannot run past
        // `value`.
        m_result.assign(value, std::min<std::size_t>(n, sizeof value - 1));
        return m_result.c_str();
    }

    // Null arguments and unknown kinds are caught in WriteString, which returns 0 for them.
    int WriteInt(int kind, const char* section, const char* key, int value, const char* file) override {
        return WriteString(kind, section, key, std::to_string(value).c_str(), file);
    }

    int WriteString(int kind, const char* section, const char* key, const char* value,
                    const char* file) override {
        if (section == nullptr || key == nullptr || file == nullptr) return 0;
        const auto path = PathOf(kind, file);
        if (!path) return 0;
        return pal::Profile::WriteString(section, key, value, path->c_str()) ? 1 : 0;
    }

private:
    // "<folder of kind>/<file>"; nullopt for a kind outside the path table.
    std::optional<std::string> PathOf(int kind, const char* file) {
        if (kind < 0 || kind >= kSysPathKinds) return std::nullopt;
        // An empty folder is asked for again even for the same kind, so one failed lookup does not
        // stick.
        if (kind != m_kind || m_folder.empty()) {
            m_kind = kind;
            m_folder = GetRawSystemPath(kind);
        }
        return m_folder + "/" + pal::NativePath(file);
    }

    // Must match the folder loaded below, since PathOf compares only the kind before reusing it.
    int m_kind = 3;
    std::string m_folder = GetRawSystemPath(3);
    std::string m_result;
};

// One entry of the table in CStaffMemory; it cannot be changed through its interface once built.
class CStaff {
public:
    CStaff(std::string key, std::string value) : m_key(std::move(key)), m_value(std::move(value)) {}
    virtual ~CStaff() = default;
    const std::string& Value() const { return m_value; }

private:
    std::string m_key;
    std::string m_value;
};

// A locked table of texts by key, consulted only after a mode other than 0 has been set.
class CStaffMemory final : public staff::IStaffMemory {
public:
    // The mode survives; only the entries go.
    void Clear() override {
        std::lock_guard lock(m_mutex);
        m_table.clear();
    }
    void SetMode(int mode) override {
        std::lock_guard lock(m_mutex);
        // The first mode other than 0 stays for the object's lifetime, and later calls change
        // nothing.
        if (m_mode == 0) m_mode = mode;
    }
    int GetMode() override {
        std::lock_guard lock(m_mutex);
        return m_mode;
    }
    void Add(const char* key, const char* value) override {
        if (key == nullptr) return;
        std::lock_guard lock(m_mutex);
        // The first value for a key wins, as try_emplace leaves an existing entry alone. Entries
        // are stored in mode 0 too.
        m_table.try_emplace(key, key, value != nullptr ? value : "");
    }
    // Falls back to the key itself when the mode is 0 or the key is absent, so the result is never
    // null. It points into m_result, which the next Find from any thread replaces.
    const char* Find(const char* key) override {
        std::lock_guard lock(m_mutex);
        const std::string wanted = key != nullptr ? key : "";
        m_result = wanted;
        if (m_mode != 0) {
            if (const auto it = m_table.find(wanted); it != m_table.end()) m_result = it->second.Value();
        }
        return m_result.c_str();
    }

private:
    int m_mode = 0;
    std::map<std::string, CStaff> m_table;
    std::string m_result;
    std::mutex m_mutex;
};

// Guards the making and destroying of both objects below, not the calls made on them.
std::mutex g_mutex;
Retained<std::unique_ptr<CINI>> g_ini;
Retained<std::unique_ptr<CStaffMemory>> g_staff;

}  // namespace

// Pointers handed out earlier dangle after this; a later zel_IniHelp makes a new object.
void DestroyIniHelper() {
    std::lock_guard lock(g_mutex);
    g_ini->reset();
}

void DestroyStaffMemory() {
    std::lock_guard lock(g_mutex);
    g_staff->reset();
}

}  // namespace zelutil::detail

// The library keeps ownership, so callers must not delete the result. Creating it under the lock
// lets simultaneous first calls share one object.
zelutil::ini::IHelperINI* zel_IniHelp() {
    using namespace zelutil::detail;
    std::lock_guard lock(g_mutex);
    if (!*g_ini) *g_ini = std::make_unique<CINI>();
    return g_ini->get();
}

// Follows the same pattern as zel_IniHelp; an object made after DestroyStaffMemory starts empty
// and in mode 0.
zelutil::staff::IStaffMemory* zelutil_StaffMemory() {
    using namespace zelutil::detail;
    std::lock_guard lock(g_mutex);
    if (!*g_staff) *g_staff = std::make_unique<CStaffMemory>();
    return g_staff->get();
}
