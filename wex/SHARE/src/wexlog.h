#pragma once

// Log lines of the queue layer go to the framework log of zelutil: errors as general lines of
// the module "WEX", traces and warnings of the server's queues as communication-layer lines.

#include "zelutil/zellog.h"

#define WEXSHARE_ERROR0(text) zellog_write0(ZELLT_ERROR, "WEX", __FILE_NAME__, __LINE__, text)
#define WEXSHARE_ERROR(...) zellog_write(ZELLT_ERROR, "WEX", __FILE_NAME__, __LINE__, __VA_ARGS__)
#define WEXSHARE_SVR0(flag, text) zellog_wexwrite0(ZELWEXLOG_SERVER, flag, __FILE_NAME__, __LINE__, text)
#define WEXSHARE_SVR(flag, ...) zellog_wexwrite(ZELWEXLOG_SERVER, flag, __FILE_NAME__, __LINE__, __VA_ARGS__)
