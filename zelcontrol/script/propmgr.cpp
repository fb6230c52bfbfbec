// The property-list reader of CreateS.

#include <algorithm>
#include <cstdlib>

#include "scriptprops.h"

namespace zelcontrol {

namespace {

// The next token delimited by "|" from `pos` on, skipping runs of "|"; false at the end.
bool NextToken(std::string_view s, std::size_t* pos, std::string_view* token) {
    std::size_t start = s.find_first_not_of('|', *pos);
    if (start == std::string_view::npos) return false;
    std::size_t end = s.find('|', start);
    if (end == std::string_view::npos) end = s.size();
    *token = s.substr(start, end - start);
    *pos = end;
    return true;
}

// The leading decimal number of a text as the C library reads it (0 when none).
long LeadingNumber(std::string_view text) {
    return std::strtol(std::string(text).c_str(), nullptr, 10);
}

}  // namespace

int CScriptPropertyManager::Parse(std::string_view text) {
    entries_.clear();
    by_name_.clear();
    std::size_t pos = 0;
    // Records follow each other until the text ends. An empty value (an empty caption, say)
    // does not end the list: ending there would silently drop every later property of the
    // control, its position and size among them. A text that ends inside a value gives the
    // shorter value and ends the list.
    while (pos < text.size()) {
        std::string_view name;
        std::string_view length_text;
        if (!NextToken(text, &pos, &name) || !NextToken(text, &pos, &length_text)) break;
        const long length = std::max(LeadingNumber(length_text), 0L);
        const std::size_t value_start = std::min(pos + 1, text.size());  // after the length's separator
        const std::size_t left = text.size() - value_start;
        const bool short_text = static_cast<std::size_t>(length) > left;
        const std::size_t taken = short_text ? left : static_cast<std::size_t>(length);
        Entry entry;
        entry.name = std::string(name);
        entry.value = std::string(text.substr(value_start, taken));
        pos = value_start + taken + 1;  // the value's separator
        by_name_.try_emplace(entry.name, entries_.size());
        entries_.push_back(std::move(entry));
        if (short_text) break;
    }
    return 1;
}

CScriptPropertyManager::Entry* CScriptPropertyManager::Find(std::string_view name) {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &entries_[it->second];
}

bool CScriptPropertyManager::ReadInt(std::string_view name, pal::LONG* out) {
    const Entry* e = Find(name);
    if (e == nullptr) return false;
    *out = static_cast<pal::LONG>(LeadingNumber(e->value));
    return true;
}

void CScriptPropertyManager::GetRect(pal::RECT* rect) {
    *rect = pal::RECT{0, 0, 0, 0};
    pal::LONG v = 0;
    if (ReadInt("PosLeft", &v)) {
        rect->right += v - rect->left;
        rect->left = v;
    }
    if (ReadInt("PosTop", &v)) {
        rect->bottom += v - rect->top;
        rect->top = v;
    }
    if (ReadInt("Width", &v)) rect->right = rect->left + v;
    if (ReadInt("Height", &v)) rect->bottom = rect->top + v;
}

void CScriptPropertyManager::PutRect(const pal::RECT& rect) {
    const std::pair<std::string_view, pal::LONG> values[] = {{"PosLeft", rect.left},
                                                             {"PosTop", rect.top},
                                                             {"Width", rect.right - rect.left},
                                                             {"Height", rect.bottom - rect.top}};
    for (const auto& [name, value] : values) {
        if (Entry* e = Find(name)) e->value = std::to_string(value);
    }
}

void CScriptPropertyManager::GetIndentRect(pal::RECT* rect) {
    *rect = pal::RECT{0, 0, 0, 0};
    ReadInt("IndentLeft", &rect->left);
    ReadInt("IndentTop", &rect->top);
    ReadInt("IndentRight", &rect->right);
    ReadInt("IndentBottom", &rect->bottom);
}

int CScriptPropertyManager::HasProperty(std::string_view name) {
    return Find(name) != nullptr ? 1 : 0;
}

std::string CScriptPropertyManager::GetValue(std::string_view name, pal::BYTE consumed) {
    Entry* e = Find(name);
    if (e == nullptr) return {};
    e->consumed = consumed;
    return e->value;
}

int CScriptPropertyManager::GetCount() {
    return static_cast<int>(entries_.size());
}

int CScriptPropertyManager::GetAt(int index, std::string* name, std::string* value) {
    const Entry& e = entries_.at(static_cast<std::size_t>(index));
    *name = e.name;
    *value = e.value;
    return e.consumed == 0 && !e.name.empty() ? 1 : 0;
}

IScriptPropertyManager* GetScriptPropertyManager() {
    static CScriptPropertyManager manager;
    return &manager;
}

}  // namespace zelcontrol
