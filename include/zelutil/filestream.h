#pragma once

// A byte stream (pal::IStream) over a file descriptor that the stream owns: the reading and
// writing end of the XML files of the system. Failures answer the Windows error that matches
// errno, as an HRESULT of facility 7.

#include <atomic>
#include <string>

#include "pal/com/stream.h"
#include "qb/export.h"

namespace zelutil {

class QB_EXPORT CFileStream final : public pal::IStream {
public:
    enum class Mode {
        ReadExisting,  // open an existing file for reading
        WriteAlways,   // create or truncate a file for writing
    };

    // Opens `path`; on success `*stream` holds a stream with one reference. On failure
    // `*stream` is null and the answer is the error of the open.
    static pal::HRESULT Open(const std::string& path, Mode mode, pal::IStream** stream);
    // The Windows error of an errno value, as an HRESULT (facility 7).
    static pal::HRESULT HresultFromErrno(int error);

    // IUnknown
    pal::HRESULT QueryInterface(pal::REFIID iid, void** object) override;
    pal::ULONG AddRef() override;
    pal::ULONG Release() override;
    // ISequentialStream
    pal::HRESULT Read(void* buffer, pal::ULONG count, pal::ULONG* read) override;
    pal::HRESULT Write(const void* buffer, pal::ULONG count, pal::ULONG* written) override;
    // IStream: Seek with origins 0 to 2 (others STG_E_INVALIDFUNCTION); Stat fills the size
    // only; SetSize is not supported (E_NOTIMPL).
    pal::HRESULT Seek(pal::LARGE_INTEGER move, pal::DWORD origin, pal::ULARGE_INTEGER* position) override;
    pal::HRESULT SetSize(pal::ULARGE_INTEGER size) override;
    pal::HRESULT Stat(pal::STATSTG* stat, pal::DWORD flags) override;

private:
    explicit CFileStream(int fd) : fd_(fd) {}
    ~CFileStream() override;

    int fd_;
    std::atomic<pal::ULONG> refs_{1};
};

}  // namespace zelutil
