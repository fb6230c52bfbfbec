#pragma once

// Exports of zelManage: preferences, the client log, the usage trace and its console.

#include "pal/types.h"
#include "qb/export.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"

// Client log: numbered lines stamped with a clock that follows the server's base time,
// flushed to the daily log file every 12 minutes, on save and with every request line.
QB_EXPORT_C void zelmng_basetime(pal::DWORD time_low, pal::DWORD time_high, pal::DWORD counter_low,
                                 pal::DWORD counter_high);
QB_EXPORT_C int zelmng_loginstance();
QB_EXPORT_C void zelmng_logerase(int days);
QB_EXPORT_C int zelmng_log_onoff(int on);
QB_EXPORT_C void zelmng_nlog(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
QB_EXPORT_C void zelmng_clog(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
QB_EXPORT_C int zelmng_logrq(int unused, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
QB_EXPORT_C void zelmng_logsave();
QB_EXPORT_C int zelmng_mnglog_encrypt(int on);
QB_EXPORT_C int zelmng_logclear(int days);

// Shows a framework log line in the log console (spaces shown as '_'); dropped while no
// trace recorder runs with a console.
QB_EXPORT_C void zelmng_WexLog(const char* text);
