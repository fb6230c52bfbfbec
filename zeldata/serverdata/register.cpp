// The code-master window is the library's master monitor window: the library's start creates it
// through this maker. Compiled only into the zeldata library, so tests of the library's
// internals keep choosing their own makers.

#include "ticommwnd.h"

namespace {

[[maybe_unused]] const bool g_registered = [] {
    zeldata::SetMonitorWindowMakers(&zeldata::serverdata::MakeTiCommWnd, nullptr);
    return true;
}();

}  // namespace
