#pragma once

// What the memo road tests share: the memo cloud's wire fields, hostsim's reply lines, a user
// folder without memo files, and the recording host the tests start.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "wexe2e/local_host.h"
#include "zelutil/syspath.h"

namespace memoroad {

inline std::string BE16(int v) {
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

// text in a field of width bytes, NUL-padded or cut.
inline std::string Field(const std::string& text, std::size_t width) {
    std::string s(width, '\0');
    s.replace(0, std::min(width, text.size()), text.substr(0, width));
    return s;
}

// The head of a memo cloud reply: its kind byte and the count of records.
inline std::string Head(char kind, int count) {
    return std::string(1, kind) + std::string(45, '\0') + "HSN" + BE16(count) + std::string(20, '\0');
}

// A hostsim fixture reply carrying data (condition: "<code> <kind>", or empty).
inline std::string Reply(const std::string& condition, const std::string& data) {
    return "reply" + (condition.empty() ? "" : " " + condition) + "\nhexdata " + wexe2e::Hex(data) + "\n";
}

// The user folder, as zeldata and the memo service find it, without memo files.
inline std::string ClearUserMemos() {
    const std::string user = GetRawSystemPath(zelutil::ESP_USER);
    std::filesystem::create_directories(user);
    for (const char* name : {"PimMemo3.mno", "PimMemo2.mno", "Memo_Version.dat"}) {
        std::error_code ec;
        std::filesystem::remove(user + "/" + name, ec);
    }
    return user;
}

// hostsim over the fixtures, writing every request it receives into record.
inline std::unique_ptr<wexe2e::HostSim> StartRecordingHost(const std::string& hostsim,
                                                           const std::string& fixtures,
                                                           const std::string& root,
                                                           const std::string& record) {
    return std::make_unique<wexe2e::HostSim>(
        hostsim, fixtures, root + "/trade/System Data/HostKey.pem",
        std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0", "--record-dir",
                                 record});
}

}  // namespace memoroad
