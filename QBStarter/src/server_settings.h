#pragma once

// Server lists and connection settings of the launcher: "server_config.ini",
// "server_list.ini", "Quillbarrow.ini" and "version.ini" under the launcher folder, and the
// SVRINFO values they become for the PC client.

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pal/types.h"

namespace qbstarter {

inline constexpr char kDefaultBaseLink[] = "https://www.quillbarrow.com/link?page=";

struct OptionRegion {
    bool present = false;
    pal::RECT rect{};
};

struct ServerSettings {
    std::string launcher_folder;

    // Display and link settings (LoadSettings).
    int user_type = 1;      // 1 customer, 3 staff
    int server_choice = 0;  // 0 product, 1 development
    bool dns_off = false;   // name resolution off
    bool download_off = false;
    bool location_flag = false;
    bool show_announcement = true;
    std::array<std::string, 5> customer_ids;
    std::array<std::string, 5> staff_ids;
    std::string base_link;
    std::string version_text;

    // Options bar: groups switched on and the 23 click regions.
    std::map<int, int> groups;
    std::array<OptionRegion, 23> regions;

    // Connection (LoadConnection).
    std::string server_section;
    std::string connect_domain, connect_address;
    std::string download_domain, download_address;
    int connect_port = 0;
    int download_port = 0;

    std::string ConfigPath() const;   // system data/server_config.ini
    std::string ListPath() const;     // system data/server_list.ini
    std::string LinkPath() const;     // system/Quillbarrow.ini
    std::string VersionPath() const;  // system/version.ini

    void LoadSettings();
    void BuildOptionsBar();
    bool OptionsBarShown() const { return !groups.empty(); }
    // Reads the connection settings, writes SVRINFO; returns the log line.
    std::string LoadConnection(bool test_mode);
    // The address of a web page, empty for an unknown page number.
    std::string MakePageAddress(int page) const;
    void WriteConfig(const char* key, const std::string& value) const;
};

// One name lookup on a worker thread; the reply is posted to `hwnd` as `message` with the
// error code in the high word of lParam (0: resolved), and the dotted address is kept for the
// handler. A lookup whose window has gone posts to nobody.
class NameLookup {
public:
    // False when the lookup could not be started (empty name).
    bool Start(const std::string& host, pal::HWND hwnd, pal::UINT message);
    // The address of the last reply (empty when none or failed).
    std::string Address() const;
    void Clear();

private:
    struct Shared {
        std::mutex mutex;
        std::string address;
        unsigned generation = 0;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace qbstarter
