/*
 * Splits a command line into switches once, in the constructor, and answers lookups from the
 * resulting map. A switch starts at '-' or '/', and its name runs to the next space or colon.
 */
#include "cmd_line_parser.h"

#include "pal/text.h"

CCmdLineParser::CCmdLineParser(const char* command_line, int case_sensitive)
    : m_strCmdLine(command_line ? command_line : ""), m_bCaseSensitive(case_sensitive) {
    if (command_line) Parse();
}

// Storing and lookup both go through here, so names match regardless of ASCII case unless
// m_bCaseSensitive is set.
std::string CCmdLineParser::Key(std::string name) const {
    return m_bCaseSensitive ? name : pal::AsciiUpper(name);
}

void CCmdLineParser::Store(std::string name, std::string value) {
    if (name.empty()) return;
    m_mapSwitches.emplace(Key(std::move(name)), std::move(value));  // the first value stays
}

// Null means the switch is absent, an empty string that it has no value. The pointer belongs to
// the map entry, so it must not outlive this object.
const char* CCmdLineParser::GetValue(const char* name) const {
    if (!name) return nullptr;
    const auto it = m_mapSwitches.find(Key(name));
    return it == m_mapSwitches.end() ? nullptr : it->second.c_str();
}

void CCmdLineParser::Parse() {
    m_mapSwitches.clear();
    const std::string& text = m_strCmdLine;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t mark = text.find_first_of("-/", pos);
        if (mark == std::string::npos || mark + 1 >= text.size()) return;
        const std::size_t name_start = mark + 1;
        const std::size_t sep = text.find_first_of(" :", name_start);
        if (sep == std::string::npos) {
            Store(text.substr(name_start), "");
            return;
        }
        std::string name = text.substr(name_start, sep - name_start);
        // The length test also keeps text[value_start] below in range when the line ends in a
        // colon.
        if (text[sep] == ' ' || sep + 1 >= text.size()) {
            Store(std::move(name), "");
            pos = sep + 1;
            continue;
        }
        std::size_t value_start = sep + 1;
        char end_char = ' ';
        // For /a:"b c" -d the value runs to the closing quote, giving b c, and scanning resumes
        // after it.
        if (text[value_start] == '"') {
            end_char = '"';
            ++value_start;
        }
        const std::size_t end = text.find(end_char, value_start);
        if (end == std::string::npos) {
            Store(std::move(name), text.substr(value_start));
            return;
        }
        Store(std::move(name), text.substr(value_start, end - value_start));
        pos = end + 1;
    }
}
