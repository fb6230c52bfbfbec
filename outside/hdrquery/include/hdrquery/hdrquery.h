#pragma once

// Header-version library of the PC server: answers chosen subjects on the machine instead of
// the host. What it takes and answers comes from the table "System/hdrquery.ini" beside the
// library: one section per subject with
//
//     [subject]
//     Version=134          header version of the subject (required to take it)
//     Reply=answer.dat     optional: data of the local answer, a file in "System Data"
//
// An empty or missing table takes no subject. The PC server binds the two calls by ordinal.

#include "qb/export.h"

inline constexpr int HDRQUERY_VERSION_TEXT = 260;
inline constexpr int HDRQUERY_ANSWER_MAX = 64000;
inline constexpr int HDRQUERY_ERROR_TEXT = 256;

// Ordinal 2: non-zero when the library takes the subject; its header version is then written
// into `version` (HDRQUERY_VERSION_TEXT bytes, zeroed by the caller).
QB_EXPORT_C int HDRQUERY_ORD2(const char* subject, char* version);

// Ordinal 1: answers a request of a taken subject with a service message (220-byte service
// header, then the reply file's bytes) written into `answer` (HDRQUERY_ANSWER_MAX bytes) and
// returns its length; -1 when the library does not answer (the request goes to the host).
// `text` (HDRQUERY_ERROR_TEXT bytes) is not written.
QB_EXPORT_C int HDRQUERY_ORD1(const char* subject, const char* version, const char* body, int bodyLen,
                              char* answer, char* text);
