#pragma once

// The fill publication plug-in of the PC server: turns the replies of the order services into
// local fill publications (the records that screens subscribe to as fill notices).
//
// Calling order for one reply: IsRegistService with the reply's subject; when it answers 1,
// GetFRevadorPbCounter once, then CopyFRevadorRp2Pb for index 0, 1, ... below the count,
// stopping at the first 0. Main thread only.

#include <cstdint>

#include "qb/export.h"

// Keys the plug-in's SEED-CBC contexts with the first 16 bytes of `key`. A length below 16
// gives 0 and changes nothing; otherwise 1 when both contexts are ready, else 0.
QB_EXPORT_C int SetInsidePrivateKey(const unsigned char* key, int len);

// Stores a copy of the employee number used in publication subjects; null removes it (the
// customer form with the caller's key text).
QB_EXPORT_C void SetEmpNo(const char* empNo);

// 1 when the subject is one of the converted order services, else 0.
QB_EXPORT_C int IsRegistService(const char* subject);

// The number of publications the reply yields; 0 for an unknown subject or a reply of the
// wrong size. `reserved` is not used.
QB_EXPORT_C int GetFRevadorPbCounter(const char* subject, const char* reply, int len, void* reserved);

// Writes publication number `index` (from 0) of the reply: its data into `pb`, its length
// into *pbLen and its subject (at most 32 characters and a terminating zero) into
// `pbSubject`. `key` is the customer-form key text. 1 when written, else 0.
QB_EXPORT_C int CopyFRevadorRp2Pb(int index, const char* subject, const char* key, const char* reply, int len,
                                  char* pb, std::int32_t* pbLen, char* pbSubject);
