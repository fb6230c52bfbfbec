#pragma once

// Log lines of the PC server: communication-layer lines of the server module. Texts marked as
// display texts go through EXLC first.

#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

#define WEXSVR_LOG0(flag, text) zellog_wexwrite0(ZELWEXLOG_SERVER, flag, __FILE_NAME__, __LINE__, text)
#define WEXSVR_LOG(flag, ...) zellog_wexwrite(ZELWEXLOG_SERVER, flag, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define WEXSVR_ERR0(text) WEXSVR_LOG0(ZELWEXLOG_ERROR, text)
#define WEXSVR_ERR(...) WEXSVR_LOG(ZELWEXLOG_ERROR, __VA_ARGS__)
#define WEXSVR_TRACE0(text) WEXSVR_LOG0(ZELWEXLOG_TRACE, text)
#define WEXSVR_TRACE(...) WEXSVR_LOG(ZELWEXLOG_TRACE, __VA_ARGS__)
