#pragma once

// Log lines of the host links: communication-layer lines of the server module.

#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

#define HL_LOG0(flag, text) zellog_wexwrite0(ZELWEXLOG_SERVER, flag, __FILE_NAME__, __LINE__, text)
#define HL_LOG(flag, ...) zellog_wexwrite(ZELWEXLOG_SERVER, flag, __FILE_NAME__, __LINE__, __VA_ARGS__)
#define HL_ERR0(text) HL_LOG0(ZELWEXLOG_ERROR, text)
#define HL_ERR(...) HL_LOG(ZELWEXLOG_ERROR, __VA_ARGS__)
#define HL_WARN(...) HL_LOG(ZELWEXLOG_WARNING, __VA_ARGS__)
#define HL_TRACE0(text) HL_LOG0(ZELWEXLOG_TRACE, text)
#define HL_TRACE(...) HL_LOG(ZELWEXLOG_TRACE, __VA_ARGS__)
