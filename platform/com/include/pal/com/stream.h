#pragma once

// Byte streams: IStream (the calls objects make to save and load their state), a memory stream
// over a growable byte buffer, and the class id that heads a saved object's state
// (WriteClassStm / ReadClassStm).
//
// The memory stream behaves as the Windows one over a global block: writing past the end grows
// it (a gap left by a seek past the end reads as zero bytes), reading past the end reads what
// is there and reports the count, and its size is what was written or set, never the size of
// the buffer behind it.

#include <cstdint>
#include <string>
#include <string_view>

#include "pal/com/bstr.h"
#include "pal/com/guid.h"
#include "pal/com/hresult.h"
#include "pal/com/unknown.h"
#include "pal/types.h"
#include "qb/export.h"

namespace pal {

struct LARGE_INTEGER {
    LONGLONG QuadPart = 0;
};
struct ULARGE_INTEGER {
    ULONGLONG QuadPart = 0;
};
static_assert(sizeof(LARGE_INTEGER) == 8 && sizeof(ULARGE_INTEGER) == 8);

// Storage errors.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = MakeHresult(0x80030009u);
inline constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001Eu);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070u);
inline constexpr HRESULT STG_E_INVALIDFLAG = MakeHresult(0x800300FFu);
// The stream holds the state of another class than the reader expects.
inline constexpr HRESULT STG_E_INVALIDHEADER = MakeHresult(0x800300FBu);

// Seek origins.
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

// Stat flags and the storage type of a stream.
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STGTY_STREAM = 2;

struct STATSTG {
    LPOLESTR pwcsName = nullptr;  // a memory stream has no name: always null
    DWORD type = 0;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode = 0;
    DWORD grfLocksSupported = 0;
    CLSID clsid;
    DWORD grfStateBits = 0;
    DWORD reserved = 0;
};

class ISequentialStream : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");

    // Reads up to `count` bytes from the position; `*read` (when given) is the number read,
    // fewer at the end of the stream. S_OK also for a short read.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    // Writes `count` bytes at the position, growing the stream as needed.
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

class IStream : public ISequentialStream {
public:
    static constexpr IID kIid = com::MakeGuid("{0000000C-0000-0000-C000-000000000046}");

    // Moves the position; `*position` (when given) is the new one. A position before the start
    // or an unknown origin is refused (STG_E_INVALIDFUNCTION) and the position stays.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    // Cuts or extends (with zero bytes) the stream; the position stays where it is.
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

inline constexpr IID IID_ISequentialStream = ISequentialStream::kIid;
inline constexpr IID IID_IStream = IStream::kIid;

// Writes the class id as 16 bytes in the Windows order (Data1 to Data3 little-endian, then
// Data4). E_INVALIDARG for a null stream.
QB_EXPORT HRESULT WriteClassStm(IStream* stream, REFCLSID clsid);
// Reads the 16 bytes of a class id into `*clsid` (GUID_NULL when they are not all there:
// STG_E_READFAULT). With `expected`, a stream that holds another class id is refused with
// STG_E_INVALIDHEADER and left at the position it had, so that no object loads a state that
// another class wrote; `*clsid` then holds the id that was found.
QB_EXPORT HRESULT ReadClassStm(IStream* stream, CLSID* clsid, const CLSID* expected = nullptr);

namespace com {

// A new memory stream, positioned at its start, holding a copy of `bytes` (empty by default).
// It frees its buffer with its last Release.
QB_EXPORT HRESULT CreateMemoryStream(IStream** stream, std::string_view bytes = {});
// Every byte of a stream (its Stat size, read from the start), the position left as it was:
// what was written into a memory stream, not the buffer it grew.
QB_EXPORT HRESULT GetStreamBytes(IStream* stream, std::string* bytes);

}  // namespace com

}  // namespace pal
