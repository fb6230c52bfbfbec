#include <cstdio>
#include <cstring>

#include "link_text.h"
#include "wexserver/hostlink/link_security.h"

namespace wexsvr {

namespace {}  // namespace

void CipherServiceList::Load(const std::string& strPath) {
    Clear();
    std::FILE* f = std::fopen(strPath.c_str(), "rb");
    if (f == nullptr) return;
    char line[64];
    // Lines are read 63 characters at a time; each piece counts as a line.
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        std::string text(line);
        const auto start = text.find_first_not_of(" \r\n");
        if (start == std::string::npos) continue;
        const auto end = text.find_first_of(" \r\n", start);
        const std::string entry =
            Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (entry.empty()) continue;
        if (const auto star = entry.find(".*"); star != std::string::npos)
            m_families.insert(entry.substr(0, star));
        else
            m_subjects.insert(entry);
    }
    std::fclose(f);
}

void CipherServiceList::Clear() {
    m_subjects.clear();
    m_families.clear();
}

int CipherServiceList::Matches(const std::string& strSubject) const {
    if (m_subjects.count(strSubject) != 0) return 1;
    // A family covers the subjects that begin with its whole prefix followed by a '.'. Comparing
    // only the text before a subject's first '.' would leave a family of two or more parts
    // matching nothing, and its services would go out in clear.
    for (std::size_t dot = strSubject.find('.'); dot != std::string::npos;
         dot = strSubject.find('.', dot + 1)) {
        if (m_families.count(strSubject.substr(0, dot)) != 0) return 1;
    }
    return 0;
}

}  // namespace wexsvr
