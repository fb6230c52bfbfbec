// Parameter strings: "KEY=value;KEY2=value2".

#include "zelutil/stringvalues.h"

#include "internal.h"
#include "pal/text.h"
#include "zelutil/coreutil.h"

namespace {

// ASCII letters upper-cased; the trail byte of a two-byte CP949 character stays as it is.
std::string UpperKey(std::string_view key) {
    std::string out(key);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (pal::IsCp949LeadByte(c) && i + 1 < out.size()) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string Trimmed(std::string text) {
    trimStringA(text, zelutil::detail::kBlanks);
    return text;
}

}  // namespace

CStringValues::CStringValues() = default;
CStringValues::~CStringValues() = default;

void CStringValues::Store(const std::string& key, const std::string& value) {
    auto it = m_table.find(key);
    if (it == m_table.end()) {
        m_table.emplace(key, StringList{value});
        m_names.push_back(key);
    } else {
        it->second.push_back(value);
    }
    m_entries.emplace_back(key, value);
}

int CStringValues::SetString(const char* text) {
    const std::string input = Trimmed(text != nullptr ? text : "");
    std::string key;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t semi = input.find(';', pos);
        const std::string entry =
            input.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        // Parsing ends at the first empty entry ("A=1;" and "A=1;;B=2" both end after A).
        if (entry.empty()) return 1;
        std::string value;
        if (const std::size_t eq = entry.find('='); eq != std::string::npos) {
            key = UpperKey(Trimmed(entry.substr(0, eq)));
            value = entry.substr(eq + 1);
        } else {
            value = entry;  // a further value of the previous key
        }
        if (key.empty()) {
            // An entry without a key refuses the text: the lookups find nothing any more, while
            // the key list and the entry list keep what was stored before it.
            m_table.clear();
            return 0;
        }
        Store(key, Trimmed(value));
        if (semi == std::string::npos) return 1;
        pos = semi + 1;
    }
}

void CStringValues::SetValue(const char* key, const char* value) {
    Store(UpperKey(Trimmed(key != nullptr ? key : "")), Trimmed(value != nullptr ? value : ""));
}

const std::string& CStringValues::GetValue(const char* key) const {
    static const std::string empty;
    const StringList& values = GetValues(key);
    return values.empty() ? empty : values.front();
}

const CStringValues::StringList& CStringValues::GetValues(const char* key) const {
    if (key == nullptr) return m_empty;
    const auto it = m_table.find(UpperKey(key));
    return it == m_table.end() ? m_empty : it->second;
}

const CStringValues::StringList& CStringValues::GetNames() const {
    return m_names;
}

namespace {

void AppendEntry(std::string& out, const std::string& key, const CStringValues::StringList& values) {
    out += key;
    out += '=';
    out += values.front();
    // Further values as entries without a key, which SetString reads back as values of the key.
    for (std::size_t i = 1; i < values.size(); ++i) {
        out += ';';
        out += values[i];
    }
}

}  // namespace

std::string CStringValues::GetString() const {
    std::string out;
    for (const auto& [key, values] : m_table) {
        if (values.empty()) continue;
        AppendEntry(out, key, values);
        out += ';';
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::string CStringValues::GetString(const char* key) const {
    if (key == nullptr) return {};
    const std::string upper = UpperKey(key);
    const auto it = m_table.find(upper);
    if (it == m_table.end() || it->second.empty()) return {};
    std::string out;
    AppendEntry(out, upper, it->second);
    return out;
}

void CStringValues::SetFirst() {
    m_pos = 0;
}

unsigned CStringValues::Count() const {
    return static_cast<unsigned>(m_entries.size());
}

const char* CStringValues::GetNext(const char** key) {
    if (m_pos >= m_entries.size()) {
        if (key != nullptr) *key = nullptr;
        return nullptr;
    }
    const auto& entry = m_entries[m_pos++];
    if (key != nullptr) *key = entry.first.c_str();
    return entry.second.c_str();
}

void CStringValues::Clear() {
    m_names.clear();
    m_table.clear();
    m_entries.clear();
    m_pos = 0;
}
