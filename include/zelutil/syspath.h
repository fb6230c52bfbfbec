#pragma once

// Installation folders by kind, the registry roots of the product, small registry helpers and
// the offset between the local clock and the host's clock.

#include <cstdint>
#include <string>

#include "pal/registry.h"
#include "pal/types.h"
#include "qb/export.h"

namespace zelutil {

// Folder kinds of GetRawSystemPath. Kinds 1 to 5 hang off the running program's folder, kinds
// 0, 6 and 7 off the folder that holds this library.
enum _ESYSPATHTYPE {
    ESP_ROOT = 0,        // parent of the library's folder: the install root
    ESP_PROGRAM = 1,     // folder of the running program
    ESP_SCREEN = 2,      // program folder "/Screen"
    ESP_SYSTEM = 3,      // program folder "/System"
    ESP_IMAGE = 4,       // program folder "/Image"
    ESP_USER = 5,        // program folder "/User"
    ESP_SYSTEMDATA = 6,  // library folder "/System Data"
    ESP_LIBSYSTEM = 7,   // library folder "/System" (holds the daily log folder)
};
inline constexpr int kSysPathKinds = 8;

// The folder of a kind as a copy, with a trailing '/' when `add_backslash` is set.
QB_EXPORT std::string GetRawSystemPathString(int kind, bool add_backslash);
// The file a screen names in the Screen folder ("logo.bmp", "img\\Logo.png": '\\' separators, any
// case), or "" when the name is too long for a path or leads out of the folder.
QB_EXPORT std::string GetScreenFile(const std::string& name);

}  // namespace zelutil

// The folder of a kind, without a trailing separator. Computed once per kind and process; the
// pointer stays valid while the library is loaded. A kind outside 0..7 gives "".
QB_EXPORT const char* GetRawSystemPath(int kind);
// Copies the folder (plus '/' with the flag) into `buffer` of *size bytes, never past it, and
// stores the folder's length (plus 1 with the flag) in *size. A null buffer only asks for the
// length; a null size copies nothing. Always 0.
QB_EXPORT int GetSystemPath(int kind, char* buffer, int* size, bool add_backslash);

// 0: "Software\Quillbarrow\", 1: "Software\Quillbarrow\trade", other: "".
QB_EXPORT const char* zelGetRegistryRoot(int index);
QB_EXPORT const char* zelGetProductName();

QB_EXPORT bool WriteRegString(pal::HKEY root, const char* subkey, const char* name, const char* text);
QB_EXPORT bool WriteRegLong(pal::HKEY root, const char* subkey, const char* name, pal::LONG value);
// The default is copied into the buffer first and stays there when the value cannot be read.
QB_EXPORT bool ReadRegString(pal::HKEY root, const char* subkey, const char* name, const char* def,
                             char* buffer, int size);
QB_EXPORT bool ReadRegLong(pal::HKEY root, const char* subkey, const char* name, pal::LONG def,
                           pal::LONG& out);
// Removes the key with everything under it; false when it is missing or cannot be removed.
QB_EXPORT bool DeleteRegKey(pal::HKEY root, const char* subkey);

// Records the host's time of day (the date of the nearer day is taken, so that a host time a
// little before or after midnight does not shift the clock by a day).
QB_EXPORT void zelSyncServerTime(int hour, int minute, int second, int millisecond);
// The host's time as 64-bit calendar seconds (local fields, as mktime reads them), or 0.
QB_EXPORT std::int64_t zelGetServerTime();
