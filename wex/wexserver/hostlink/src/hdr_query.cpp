/*
 * Binds two calls of a shared library at run time and passes subjects to them. Until a Load has
 * succeeded, Takes answers false and Answer -1, so callers need no check of their own. Takes asks
 * the library about a subject and hands back a version text, which Answer accepts together with
 * the request's body.
 */
#include "wexserver/hostlink/hdr_query.h"

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "hdrquery/hdrquery.h"
#include "zelutil/zellog.h"

static_assert(wexsvr::CHdrQuery::VERSION_TEXT == HDRQUERY_VERSION_TEXT);
static_assert(wexsvr::CHdrQuery::ANSWER_MAX == HDRQUERY_ANSWER_MAX);
static_assert(wexsvr::CHdrQuery::ERROR_TEXT == HDRQUERY_ERROR_TEXT);

namespace wexsvr {

CHdrQuery::~CHdrQuery() {
    if (m_hLib != nullptr) dlclose(m_hLib);
}

bool CHdrQuery::Load(const std::string& strPath) {
    void* lib = dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        ZLOG_TRACE(ZELLOG_TAG_SVRD, "Hdrquery not loaded (%s): no subject is answered locally",
                   strPath.c_str());
        return false;
    }
    auto* ord1 = reinterpret_cast<Ord1>(dlsym(lib, "HDRQUERY_ORD1"));
    auto* ord2 = reinterpret_cast<Ord2>(dlsym(lib, "HDRQUERY_ORD2"));
    if (ord1 == nullptr || ord2 == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Hdrquery (%s) lacks its calls: no subject is answered locally",
                 strPath.c_str());
        dlclose(lib);
        return false;
    }
    // The earlier library is closed only once both new symbols are found: a failed reload leaves
    // it and its pointers in use.
    if (m_hLib != nullptr) dlclose(m_hLib);
    m_hLib = lib;
    m_pOrd1 = ord1;
    m_pOrd2 = ord2;
    return true;
}

bool CHdrQuery::Takes(const std::string& strSubject, char* pszVersion) const {
    std::memset(pszVersion, 0, VERSION_TEXT);
    if (!IsLoaded()) return false;
    const int taken = m_pOrd2(strSubject.c_str(), pszVersion);
    // Ends the text even when the library has filled all VERSION_TEXT bytes.
    pszVersion[VERSION_TEXT - 1] = '\0';
    return taken != 0;
}

int CHdrQuery::Answer(const std::string& strSubject, const char* pszVersion, const std::uint8_t* pBody,
                      int nLen, char* pAnswer) const {
    std::memset(pAnswer, 0, ANSWER_MAX);
    if (!IsLoaded()) return -1;
    // Scratch room for the library's error text, dropped on return; callers see only the code.
    std::vector<char> text(ERROR_TEXT, 0);
    return m_pOrd1(strSubject.c_str(), pszVersion, reinterpret_cast<const char*>(pBody), nLen, pAnswer,
                   text.data());
}

}  // namespace wexsvr
