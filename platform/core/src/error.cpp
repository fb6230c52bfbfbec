/*
 * Keeps one last-error code per thread, starting as ERROR_SUCCESS.
 */
#include "pal/error.h"

namespace pal {

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD code) { t_last_error = code; }

}  // namespace pal
