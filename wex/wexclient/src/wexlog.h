/*
 * Macros that pass log text to zellog under the client channel, with a severity flag and the
 * caller's file and line. Names ending in 0 take fixed text; the others take a format and
 * arguments.
 */
#pragma once

// Log lines of the PC client: communication-layer lines of the client module.

#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

#define WEXCLI_LOG0(flag, text) zellog_wexwrite0(ZELWEXLOG_CLIENT, flag, __FILE_NAME__, __LINE__, EXLC(text))
// __VA_OPT__ drops the comma when a format comes without arguments.
#define WEXCLI_LOG(flag, fmt, ...) \
    zellog_wexwrite(ZELWEXLOG_CLIENT, flag, __FILE_NAME__, __LINE__, EXLC(fmt) __VA_OPT__(, ) __VA_ARGS__)
#define WEXCLI_ERR0(text) WEXCLI_LOG0(ZELWEXLOG_ERROR, text)
#define WEXCLI_ERR(fmt, ...) WEXCLI_LOG(ZELWEXLOG_ERROR, fmt __VA_OPT__(, ) __VA_ARGS__)
#define WEXCLI_WARN(fmt, ...) WEXCLI_LOG(ZELWEXLOG_WARNING, fmt __VA_OPT__(, ) __VA_ARGS__)
#define WEXCLI_TRACE0(text) WEXCLI_LOG0(ZELWEXLOG_TRACE, text)
#define WEXCLI_TRACE(fmt, ...) WEXCLI_LOG(ZELWEXLOG_TRACE, fmt __VA_OPT__(, ) __VA_ARGS__)
