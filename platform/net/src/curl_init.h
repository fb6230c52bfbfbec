#pragma once

// One initialisation of libcurl for the process (internal to pal_net).

#include <curl/curl.h>

#include <mutex>

namespace pal {

inline void CurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace pal
