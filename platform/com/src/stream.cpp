// The memory stream and the class id at the head of a saved state.

#include "pal/com/stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace pal {
namespace {

// A memory stream holds at most what a global block of 32-bit size could.
constexpr ULONGLONG kMaxStreamSize = 0xFFFFFFFFull;

// The bytes and one position shared by reading and writing. The position may lie past the end:
// Read then finds nothing, and Write fills the gap with zeros.
class MemoryStream final : public com::ComObject<IStream> {
public:
    explicit MemoryStream(std::string_view bytes) : data_(bytes) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object != nullptr && iid == ISequentialStream::kIid) {
            *object = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(iid, object);
    }

    // Reaching the end is not an error: the call returns S_OK with a smaller *read. With 10 bytes
    // and the position at 8, a read of 4 gives 2, and the next one gives 0.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read != nullptr) *read = 0;
        if (buffer == nullptr && count != 0) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        // The comparison comes first because the subtraction is unsigned and would wrap to a huge
        // count with the position past the end.
        if (pos_ < data_.size()) n = static_cast<ULONG>(std::min<ULONGLONG>(count, data_.size() - pos_));
        if (n != 0) std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += n;
        if (read != nullptr) *read = n;
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
        if (written != nullptr) *written = 0;
        if (buffer == nullptr && count != 0) return STG_E_INVALIDPOINTER;
        if (count == 0) return S_OK;
        // Cannot wrap: Seek keeps the position within a signed 64-bit range, and count has only 32
        // bits.
        const ULONGLONG end = pos_ + count;
        if (end > kMaxStreamSize) return STG_E_MEDIUMFULL;
        try {
            // Grows only when the write passes the end; a write in the middle keeps the bytes
            // after it. With 4 bytes and the position at 10, writing 2 gives 12 bytes, of which 4
            // to 9 are zero. If memory runs out, data and position are unchanged.
            if (end > data_.size()) data_.resize(static_cast<std::size_t>(end), '\0');
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        std::memcpy(data_.data() + pos_, buffer, count);
        pos_ = end;
        if (written != nullptr) *written = count;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        LONGLONG base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<LONGLONG>(pos_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<LONGLONG>(data_.size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        // Both values are far from the limits of 64 bits except for a hostile move.
        LONGLONG target = 0;
        // A move before the start or beyond 64 bits is refused and leaves the position alone. From
        // the end of 10 bytes, a move of -4 gives 6. A target past the end is accepted and changes
        // no data.
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        pos_ = static_cast<ULONGLONG>(target);
        if (position != nullptr) position->QuadPart = pos_;
        return S_OK;
    }

    // Cuts the data or extends it with zeros. The position does not move, so after a cut it may
    // lie past the end.
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (size.QuadPart > kMaxStreamSize) return STG_E_MEDIUMFULL;
        try {
            data_.resize(static_cast<std::size_t>(size.QuadPart), '\0');
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        // Both flags give the same answer, since the stream has no name to return.
        if (flags != STATFLAG_DEFAULT && flags != STATFLAG_NONAME) return STG_E_INVALIDFLAG;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = data_.size();
        return S_OK;
    }

private:
    std::string data_;
    ULONGLONG pos_ = 0;
};

// Lowest byte first, whatever the byte order of the machine: 0x1234 in 2 bytes is written as 34
// 12.
void PutLe(unsigned char* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t GetLe(const unsigned char* in, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint32_t{in[i]} << (8 * i);
    return value;
}

}  // namespace

// Writes 16 bytes at the current position: the three numeric fields in little-endian order, then
// Data4 as it stands. ReadClassStm relies on exactly this layout.
HRESULT WriteClassStm(IStream* stream, REFCLSID clsid) {
    if (stream == nullptr) return E_INVALIDARG;
    unsigned char bytes[16];
    PutLe(bytes, clsid.Data1, 4);
    PutLe(bytes + 4, clsid.Data2, 2);
    PutLe(bytes + 6, clsid.Data3, 2);
    std::memcpy(bytes + 8, clsid.Data4, 8);
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes, sizeof bytes, &written);
    if (FAILED(hr)) return hr;
    // A stream may report success after taking only part of the data; a partial class id counts as
    // a full medium.
    return written == sizeof bytes ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT ReadClassStm(IStream* stream, CLSID* clsid, const CLSID* expected) {
    if (clsid != nullptr) *clsid = GUID_NULL;
    if (stream == nullptr || clsid == nullptr) return E_INVALIDARG;
    ULARGE_INTEGER start;
    // A move of 0 from the current position only asks where the stream stands, so that a mismatch
    // can return there.
    HRESULT hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &start);
    if (FAILED(hr)) return hr;
    unsigned char bytes[16];
    ULONG read = 0;
    hr = stream->Read(bytes, sizeof bytes, &read);
    if (FAILED(hr)) return hr;
    if (read != sizeof bytes) return STG_E_READFAULT;
    CLSID found;
    found.Data1 = GetLe(bytes, 4);
    found.Data2 = static_cast<std::uint16_t>(GetLe(bytes + 4, 2));
    found.Data3 = static_cast<std::uint16_t>(GetLe(bytes + 6, 2));
    std::memcpy(found.Data4, bytes + 8, 8);
    *clsid = found;
    // On a mismatch the position goes back to before the class id, so the caller can read it
    // again. *clsid still holds the id that was found.
    if (expected != nullptr && found != *expected) {
        LARGE_INTEGER back;
        back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
        stream->Seek(back, STREAM_SEEK_SET, nullptr);
        return STG_E_INVALIDHEADER;
    }
    return S_OK;
}

namespace com {

// The stream keeps its own copy of the bytes and starts at position 0. The caller receives the
// only reference.
HRESULT CreateMemoryStream(IStream** stream, std::string_view bytes) {
    if (stream == nullptr) return E_POINTER;
    *stream = nullptr;
    if (bytes.size() > kMaxStreamSize) return E_OUTOFMEMORY;
    try {
        *stream = MakeObject<MemoryStream>(bytes).Detach();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Returns the whole content from the start, wherever the position is, and then puts the position
// back. On any failure after the argument check *bytes is left empty.
HRESULT GetStreamBytes(IStream* stream, std::string* bytes) {
    if (stream == nullptr || bytes == nullptr) return E_POINTER;
    bytes->clear();
    STATSTG stat;
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // Besides limiting the allocation, this keeps the size within the 32-bit count that Read
    // takes.
    if (stat.cbSize.QuadPart > kMaxStreamSize) return E_OUTOFMEMORY;
    ULARGE_INTEGER here;
    hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &here);
    if (FAILED(hr)) return hr;
    hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    std::string out;
    try {
        out.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    ULONG read = 0;
    hr = stream->Read(out.data(), static_cast<ULONG>(out.size()), &read);
    LARGE_INTEGER back;
    back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
    // Done before hr from Read is looked at, so the position is put back after a failed read too.
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    // Drops the unused tail if the stream delivered fewer bytes than Stat announced.
    out.resize(read);
    *bytes = std::move(out);
    return S_OK;
}

}  // namespace com
}  // namespace pal
