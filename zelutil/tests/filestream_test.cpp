// The byte stream over a file: reading and writing through the descriptor, seeking, the size,
// the operations it does not have, and the Windows errors of failed opens.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "pal/com/unknown.h"
#include "qbtest.h"
#include "zelutil/filestream.h"

namespace {

using zelutil::CFileStream;
using StreamHolder = pal::com::ComPtr<pal::IStream>;

// Checks CFileStream through the pal::IStream interface against files in temporary folders.
// OpenStream passes the HRESULT out and puts the raw pointer into a holder, so a test need not
// release the stream itself. One test writes ten bytes, reopens the file and walks through
// reading, seeking and the refused operations; the other runs a table of opens that must fail with
// a given code and no stream.
StreamHolder OpenStream(const std::string& path, CFileStream::Mode mode, pal::HRESULT* hr) {
    pal::IStream* raw = nullptr;
    *hr = CFileStream::Open(path, mode, &raw);
    return StreamHolder::Attach(raw);
}

TEST(FileStream, WritesReadsSeeksAndReportsTheSize) {
    const std::string path = qbtest::MakeTempSubdir("fs_rw") + "/data.bin";
    pal::HRESULT hr = 0;
    {
        // out goes away with this block, so the writing stream is let go before the file is opened
        // again for reading.
        StreamHolder out = OpenStream(path, CFileStream::Mode::WriteAlways, &hr);
        ASSERT_EQ(hr, pal::S_OK);
        pal::ULONG written = 0;
        ASSERT_EQ(out->Write("0123456789", 10, &written), pal::S_OK);
        EXPECT_EQ(written, 10u);
    }
    StreamHolder in = OpenStream(path, CFileStream::Mode::ReadExisting, &hr);
    ASSERT_EQ(hr, pal::S_OK);
    pal::STATSTG stat;
    ASSERT_EQ(in->Stat(&stat, pal::STATFLAG_NONAME), pal::S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);

    struct SeekCase {
        long long move;
        pal::DWORD origin;
        unsigned long long position;
        const char* next_two;
    };
    // The rows depend on their order, since each read moves the position: the two bytes read at 3
    // leave it at 5, and 5 + 2 is 7. The last row starts one byte before the end, so its read
    // returns one byte and still S_OK.
    const SeekCase cases[] = {
        {3, pal::STREAM_SEEK_SET, 3, "34"},
        {2, pal::STREAM_SEEK_CUR, 7, "78"},  // after the two bytes read at 3
        {-1, pal::STREAM_SEEK_END, 9, "9"},
    };
    for (const SeekCase& c : cases) {
        pal::ULARGE_INTEGER at;
        ASSERT_EQ(in->Seek(pal::LARGE_INTEGER{c.move}, c.origin, &at), pal::S_OK) << c.move;
        EXPECT_EQ(at.QuadPart, c.position);
        char buffer[2] = {};
        pal::ULONG read = 0;
        ASSERT_EQ(in->Read(buffer, 2, &read), pal::S_OK);
        EXPECT_EQ(std::string(buffer, read), c.next_two);
    }
    // A read at the end is a short one, not a failure.
    char rest[4];
    // Starts at 7 so that the 0 below can only come from the call.
    pal::ULONG read = 7;
    EXPECT_EQ(in->Read(rest, 4, &read), pal::S_OK);
    EXPECT_EQ(read, 0u);

    EXPECT_EQ(in->Seek(pal::LARGE_INTEGER{0}, 3, nullptr), pal::STG_E_INVALIDFUNCTION);
    EXPECT_EQ(in->SetSize(pal::ULARGE_INTEGER{0}), pal::E_NOTIMPL);
    // Writing through a stream opened for reading fails with the error of the descriptor.
    EXPECT_EQ(in->Write("x", 1, nullptr), CFileStream::HresultFromErrno(EBADF));

    void* as_unknown = nullptr;
    ASSERT_EQ(in->QueryInterface(pal::IID_IUnknown, &as_unknown), pal::S_OK);
    static_cast<pal::IUnknown*>(as_unknown)->Release();
    // Not null beforehand, so the check for nullptr shows that a failed query clears it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(in->QueryInterface(pal::IID_IClassFactory, &other), pal::E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(FileStream, FailedOpensAnswerTheWindowsError) {
    const std::string dir = qbtest::MakeTempSubdir("fs_err");
    struct OpenCase {
        std::string path;
        CFileStream::Mode mode;
        pal::HRESULT expected;
    };
    // A missing file and a missing folder share one code, while opening the folder itself as a
    // file has its own.
    const OpenCase cases[] = {
        {dir + "/missing.xml", CFileStream::Mode::ReadExisting, static_cast<pal::HRESULT>(0x80070002u)},
        {dir + "/no/such/folder.xml", CFileStream::Mode::WriteAlways, static_cast<pal::HRESULT>(0x80070002u)},
        {dir, CFileStream::Mode::ReadExisting, static_cast<pal::HRESULT>(0x80070005u)},
    };
    for (const OpenCase& c : cases) {
        pal::HRESULT hr = 0;
        StreamHolder stream = OpenStream(c.path, c.mode, &hr);
        EXPECT_EQ(hr, c.expected) << c.path;
        EXPECT_FALSE(stream) << c.path;
    }
}

}  // namespace
