#pragma once

// The header-version library as the main host link uses it: loaded from its file when the link
// is made and bound by its two calls. When it cannot be loaded no subject is taken and every
// request goes to the host.

#include <cstdint>
#include <string>

namespace wexsvr {

class CHdrQuery {
public:
    CHdrQuery() = default;
    ~CHdrQuery();
    CHdrQuery(const CHdrQuery&) = delete;
    CHdrQuery& operator=(const CHdrQuery&) = delete;

    // Loads the library and binds both calls; false (and nothing bound) when either is missing.
    bool Load(const std::string& strPath);
    bool IsLoaded() const { return m_pOrd1 != nullptr && m_pOrd2 != nullptr; }

    // True when the library takes the subject; its header version text is then in `pszVersion`
    // (VERSION_TEXT bytes, zeroed here first).
    bool Takes(const std::string& strSubject, char* pszVersion) const;
    // The library's local answer (a service message) into `pAnswer` (ANSWER_MAX bytes, zeroed
    // here first): its length, or -1 when the library does not answer.
    int Answer(const std::string& strSubject, const char* pszVersion, const std::uint8_t* pBody, int nLen,
               char* pAnswer) const;

    static constexpr int VERSION_TEXT = 260;
    static constexpr int ANSWER_MAX = 64000;
    static constexpr int ERROR_TEXT = 256;

private:
    using Ord1 = int (*)(const char*, const char*, const char*, int, char*, char*);
    using Ord2 = int (*)(const char*, char*);

    void* m_hLib = nullptr;
    Ord1 m_pOrd1 = nullptr;
    Ord2 m_pOrd2 = nullptr;
};

}  // namespace wexsvr
