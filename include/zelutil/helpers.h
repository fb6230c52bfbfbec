#pragma once

// Small services: the INI helper bound to the install folders, the staff memory, the
// stopwatch, Base64, SHA-256 and the message tables of "System Data".

#include <cstdint>
#include <string>

#include "qb/export.h"

namespace zelutil::ini {

// INI files in the folder of a path kind (see GetRawSystemPath); `file` is relative to it.
class IHelperINI {
public:
    virtual ~IHelperINI() = default;
    virtual int GetInt(int kind, const char* section, const char* key, int def, const char* file) = 0;
    // The value (at most 2047 characters), held by the helper until its next GetString; the
    // `def` pointer itself when section, key or file is null.
    virtual const char* GetString(int kind, const char* section, const char* key, const char* def,
                                  const char* file) = 0;
    // 1 when written; 0 when section, key or file is null or the file cannot be written.
    virtual int WriteInt(int kind, const char* section, const char* key, int value, const char* file) = 0;
    // A null value removes the key.
    virtual int WriteString(int kind, const char* section, const char* key, const char* value,
                            const char* file) = 0;
};

}  // namespace zelutil::ini

namespace zelutil::staff {

// Texts passed through Find are replaced by stored values while the mode is on (the signed-on
// user is a staff member).
class IStaffMemory {
public:
    virtual ~IStaffMemory() = default;
    virtual void Clear() = 0;
    // Only the first nonzero mode is kept.
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() = 0;
    // The first value of a key stays.
    virtual void Add(const char* key, const char* value) = 0;
    // Mode on: the stored value, or the key when there is none; mode 0: the key. The text is
    // held by the object until the next Find.
    virtual const char* Find(const char* key) = 0;
};

}  // namespace zelutil::staff

QB_EXPORT zelutil::ini::IHelperINI* zel_IniHelp();
QB_EXPORT zelutil::staff::IStaffMemory* zelutil_StaffMemory();

// Microsecond stopwatch on the high-resolution counter.
QB_EXPORT void Stopwatch_Start();
QB_EXPORT std::int64_t Stopwatch_GetTimeSpan();
QB_EXPORT int Stopwatch_GetClock(std::int64_t* reading);
QB_EXPORT std::int64_t Stopwatch_GetClockSpan(const std::int64_t* earlier);

// RFC 4648 Base64. encode: the text length (without terminator) or -1 when the output (text
// and terminator) does not fit; decode: the byte count or -1 when the output is full.
QB_EXPORT int base64_encode(const unsigned char* input, int length, char* output, int output_size);
QB_EXPORT int base64_decode(const char* text, unsigned char* output, int output_size);

// 64 lower-case hexadecimal digits of the SHA-256 digest of the bytes.
QB_EXPORT std::string hash_sha_256(std::string text);

// Message tables "mlsko.dat" / "mlssidko.dat" of the "System Data" folder.
QB_EXPORT const char* mls_gets(int id);     // "" when unknown
QB_EXPORT int mls_getid(const char* name);  // -1 when unknown
