#pragma once

// Exports of zelManage.

#include "qb/export.h"

// Shows a framework log line in the log console (spaces shown as '_'); dropped while no
// trace recorder runs with a console.
QB_EXPORT_C void zelmng_WexLog(const char* text);
