/*
 * Turns the joined command line into Switches and makes a copy of that line fit for the debugger
 * output. Every switch is looked up by its own text search, so their order does not matter and
 * unknown words are ignored. ParseSwitches reads through Find and ReadSwitchValue, while
 * MaskSecrets uses the same ValueBounds, so both agree on where a value begins and ends.
 */
#include "switches.h"

#include <cstdlib>

namespace fetchupdate {

namespace {

// The end (exclusive) of the value that starts at `pos`, and where its text starts.
void ValueBounds(const std::string& line, std::size_t pos, std::size_t& begin, std::size_t& end) {
    begin = pos;
    end = line.size();
    if (pos >= line.size()) return;
    const char open = line[pos];
    const char close = open == '(' ? ')' : open == '{' ? '}' : open == '[' ? ']' : '\0';
    if (close != '\0') {
        begin = pos + 1;
        // A bracket that is never closed takes the rest of the line as its value.
        const auto at = line.find(close, begin);
        end = at == std::string::npos ? line.size() : at;
    } else {
        // A blank right at `pos` gives an empty value: in "/subsystem: /hwndnotify:1" the first
        // switch is present but empty.
        const auto at = line.find(' ', pos);
        end = at == std::string::npos ? line.size() : at;
    }
}

// 1 found, 0 absent, -1 found but too long.
int Find(const std::string& line, const char* name, std::string& value) {
    // The first occurrence wins. `value` is written only when the result is 1.
    const auto at = line.find(name);
    if (at == std::string::npos) return 0;
    return ReadSwitchValue(line, at + std::char_traits<char>::length(name), value) == 1 ? 1 : -1;
}

}  // namespace

int ReadSwitchValue(const std::string& line, std::size_t pos, std::string& value) {
    std::size_t begin = 0, end = 0;
    ValueBounds(line, pos, begin, end);
    if (end - begin > kMaxSwitchValue) return 0;
    value = line.substr(begin, end - begin);
    return 1;
}

bool ParseSwitches(const std::string& line, Switches& out) {
    std::string value;
    int found = 0;
    auto& s = out.settings;
    if ((found = Find(line, "/proxyuserid:", value)) < 0) return false;
    out.hasProxyUser = found == 1;
    out.proxyUser = value;
    // Find leaves `value` alone for an absent switch, so the previous switch's text must be
    // cleared before the next search.
    value.clear();
    if ((found = Find(line, "/proxyuserpw:", value)) < 0) return false;
    out.hasProxyPassword = found == 1;
    out.proxyPassword = value;
    value.clear();
    const int server = Find(line, "/serverip:", s.server);
    if (server < 0) return false;
    const int port = Find(line, "/serverport:", value);
    if (port < 0) return false;
    s.port = port == 1 ? std::atoi(value.c_str()) : 0;
    value.clear();
    const int dnpath = Find(line, "/dnpath:", s.downPath);
    const int subsystem = Find(line, "/subsystem:", s.subsystem);
    const int notify = Find(line, "/hwndnotify:", value);
    if (dnpath < 0 || subsystem < 0 || notify < 0) return false;
    s.notifyWnd = static_cast<pal::HWND>(std::strtoul(value.c_str(), nullptr, 10));
    if (Find(line, "/filetypeext:", s.mode) < 0 || Find(line, "/files:", s.files) < 0) return false;
    // Presence counts here, not content: "/serverport:" without a number still satisfies the
    // server-or-port rule.
    return (server == 1 || port == 1) && dnpath == 1 && subsystem == 1 && notify == 1;
}

std::string MaskSecrets(const std::string& line) {
    std::string masked = line;
    for (const char* name : {"/proxyuserid:", "/proxyuserpw:"}) {
        // Searched anew in the masked text, because an earlier replacement shifts the positions.
        const auto at = masked.find(name);
        if (at == std::string::npos) continue;
        std::size_t begin = 0, end = 0;
        ValueBounds(masked, at + std::char_traits<char>::length(name), begin, end);
        masked.replace(begin, end - begin, "***");
    }
    return masked;
}

}  // namespace fetchupdate
