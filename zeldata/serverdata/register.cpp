// The code-master window and the cloud synchronisation window are the library's two monitor
// windows: the library's start creates them through these makers. Compiled only into the zeldata
// library, so tests of the library's internals keep choosing their own makers.

#include "cloudwnd.h"
#include "ticommwnd.h"

namespace {

[[maybe_unused]] const bool g_registered = [] {
    zeldata::SetMonitorWindowMakers(&zeldata::serverdata::MakeTiCommWnd, &zeldata::serverdata::MakeCloudWnd);
    return true;
}();

}  // namespace
