#pragma once

// Where zelManage reports its own user files (the preferences) that could not be read or written:
// the libraries above it install the report (zelutil's user-file notices) when they load; without
// one the failure goes to the day's log only.

#include "qb/export.h"

// `written`: 0 for a read, 1 for a write; `error`: the errno of the failure.
using ZelmngUserFileReport = void (*)(const char* path, int error, int written);
QB_EXPORT_C void zelmng_SetUserFileReport(ZelmngUserFileReport report);
