// The memory stream (growth, short reads, seeking, size), the class id at the head of a saved
// state, and an object saved and restored through IPersistStreamInit.

#include <gtest/gtest.h>

#include <string>

#include "pal/com/persist.h"
#include "pal/com/stream.h"

namespace {

using pal::com::ComPtr;

constexpr pal::CLSID kGauge = pal::com::MakeGuid("{8FB38656-E624-40BC-A48E-4E738632430B}");
constexpr pal::CLSID kOther = pal::com::MakeGuid("{11111111-2222-3333-4455-66778899AABB}");

ComPtr<pal::IStream> NewStream(std::string_view bytes = {}) {
    ComPtr<pal::IStream> s;
    EXPECT_EQ(pal::com::CreateMemoryStream(s.put(), bytes), pal::S_OK);
    return s;
}

// Returns the position after the seek. With a move of 0 from STREAM_SEEK_CUR it just reads the
// current position, as the tests below often do.
pal::ULONGLONG SeekTo(pal::IStream* s, long long move, pal::DWORD origin, pal::HRESULT want = pal::S_OK) {
    pal::ULARGE_INTEGER pos;
    EXPECT_EQ(s->Seek(pal::LARGE_INTEGER{move}, origin, &pos), want);
    return pos.QuadPart;
}

// Gives the whole content wherever the position stands, so it can be called between reads and
// writes.
std::string Bytes(pal::IStream* s) {
    std::string out;
    EXPECT_EQ(pal::com::GetStreamBytes(s, &out), pal::S_OK);
    return out;
}

TEST(MemoryStream, WritesGrowReadsStopAtTheEndAndSizeIsWhatWasWritten) {
    ComPtr<pal::IStream> s = NewStream();
    pal::ULONG n = 0;
    ASSERT_EQ(s->Write("hello", 5, &n), pal::S_OK);
    EXPECT_EQ(n, 5u);
    // A seek past the end leaves a gap that reads as zero bytes once written beyond it.
    EXPECT_EQ(SeekTo(s.get(), 3, pal::STREAM_SEEK_END), 8u);
    // The write lands at offset 8, so the size becomes 9 and offsets 5 to 7 are the gap.
    ASSERT_EQ(s->Write("!", 1, &n), pal::S_OK);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(Bytes(s.get()), std::string("hello\0\0\0!", 9));

    pal::STATSTG st;
    ASSERT_EQ(s->Stat(&st, pal::STATFLAG_NONAME), pal::S_OK);
    EXPECT_EQ(st.type, pal::STGTY_STREAM);
    EXPECT_EQ(st.cbSize.QuadPart, 9u);
    EXPECT_EQ(st.pwcsName, nullptr);

    // A read past the end gives what is there, S_OK with the shorter count, then nothing.
    EXPECT_EQ(SeekTo(s.get(), -2, pal::STREAM_SEEK_CUR), 7u);
    // The position is 7 of 9, so only 2 of the 8 bytes asked for can come back.
    char buf[8] = {};
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), pal::S_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(buf, 2), std::string("\0!", 2));
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), pal::S_OK);
    EXPECT_EQ(n, 0u);
    // GetStreamBytes left the position alone.
    EXPECT_EQ(SeekTo(s.get(), 0, pal::STREAM_SEEK_CUR), 9u);
}

TEST(MemoryStream, RefusesBadSeeksAndArgumentsWithoutMoving) {
    ComPtr<pal::IStream> s = NewStream("abcdef");
    EXPECT_EQ(SeekTo(s.get(), 2, pal::STREAM_SEEK_SET), 2u);
    pal::ULARGE_INTEGER pos{77};
    // From position 2 a move of -3 would end at -1, before the start.
    EXPECT_EQ(s->Seek(pal::LARGE_INTEGER{-3}, pal::STREAM_SEEK_CUR, &pos), pal::STG_E_INVALIDFUNCTION);
    // 7 is none of the three origins.
    EXPECT_EQ(s->Seek(pal::LARGE_INTEGER{0}, 7, &pos), pal::STG_E_INVALIDFUNCTION);
    // The end is at 6, and adding INT64_MAX to that overflows a signed 64-bit position.
    EXPECT_EQ(s->Seek(pal::LARGE_INTEGER{INT64_MAX}, pal::STREAM_SEEK_END, &pos), pal::STG_E_INVALIDFUNCTION);
    EXPECT_EQ(SeekTo(s.get(), 0, pal::STREAM_SEEK_CUR), 2u);

    pal::ULONG n = 5;
    EXPECT_EQ(s->Read(nullptr, 1, &n), pal::STG_E_INVALIDPOINTER);
    // The count is reset from 5 even though the read failed, so a caller never sees an old value.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->Write(nullptr, 1, nullptr), pal::STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->Stat(nullptr, 0), pal::STG_E_INVALIDPOINTER);
    // Far past the 32-bit size a memory stream can hold.
    EXPECT_EQ(SeekTo(s.get(), 0x1'0000'0000LL, pal::STREAM_SEEK_SET), 0x1'0000'0000ull);
    // Seeking that far is allowed; only the write is refused, and it leaves the contents as they
    // were.
    EXPECT_EQ(s->Write("x", 1, &n), pal::STG_E_MEDIUMFULL);
    EXPECT_EQ(Bytes(s.get()), "abcdef");
}

TEST(MemoryStream, SetSizeCutsOrExtendsAndKeepsThePosition) {
    ComPtr<pal::IStream> s = NewStream("abcdef");
    SeekTo(s.get(), 4, pal::STREAM_SEEK_SET);
    // The size drops below the position, which stays at 4. The read below therefore finds nothing,
    // yet still returns S_OK.
    ASSERT_EQ(s->SetSize(pal::ULARGE_INTEGER{2}), pal::S_OK);
    EXPECT_EQ(Bytes(s.get()), "ab");
    char c = 'z';
    pal::ULONG n = 9;
    ASSERT_EQ(s->Read(&c, 1, &n), pal::S_OK);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(s->SetSize(pal::ULARGE_INTEGER{4}), pal::S_OK);
    // Growing again fills with zero bytes and does not bring back the old "cd".
    EXPECT_EQ(Bytes(s.get()), std::string("ab\0\0", 4));
    EXPECT_EQ(SeekTo(s.get(), 0, pal::STREAM_SEEK_CUR), 4u);

    // Both stream interfaces are answered, the sequential one being the same object.
    ComPtr<pal::ISequentialStream> seq;
    ASSERT_EQ(s.As(&seq), pal::S_OK);
    // Both interfaces share one position, so this byte lands at offset 4 and the size becomes 5.
    EXPECT_EQ(seq->Write("q", 1, nullptr), pal::S_OK);
    EXPECT_EQ(Bytes(s.get()), std::string("ab\0\0q", 5));
}

TEST(ClassStm, WritesTheWindowsByteOrderAndRefusesAnotherClassesState) {
    ComPtr<pal::IStream> s = NewStream();
    ASSERT_EQ(pal::WriteClassStm(s.get(), kGauge), pal::S_OK);
    ASSERT_EQ(s->Write("state", 5, nullptr), pal::S_OK);
    const std::string head = Bytes(s.get()).substr(0, 16);
    // The first three fields are stored with the low byte first: 8FB38656 becomes 56 86 B3 8F,
    // E624 becomes 24 E6 and 40BC becomes BC 40. The last eight bytes keep their written order.
    EXPECT_EQ(head, std::string("\x56\x86\xB3\x8F\x24\xE6\xBC\x40\xA4\x8E\x4E\x73\x86\x32\x43\x0B", 16));

    pal::CLSID got;
    SeekTo(s.get(), 0, pal::STREAM_SEEK_SET);
    EXPECT_EQ(pal::ReadClassStm(s.get(), &got, &kOther), pal::STG_E_INVALIDHEADER);
    // The id that was found is reported even on a mismatch, so a caller can see whose state it is.
    EXPECT_EQ(got, kGauge);
    EXPECT_EQ(SeekTo(s.get(), 0, pal::STREAM_SEEK_CUR), 0u);  // nothing consumed

    EXPECT_EQ(pal::ReadClassStm(s.get(), &got, &kGauge), pal::S_OK);
    EXPECT_EQ(SeekTo(s.get(), 0, pal::STREAM_SEEK_CUR), 16u);
    SeekTo(s.get(), 0, pal::STREAM_SEEK_SET);
    EXPECT_EQ(pal::ReadClassStm(s.get(), &got), pal::S_OK);  // no expectation: any class
    EXPECT_EQ(got, kGauge);

    // Ten bytes are fewer than the 16 of a class id. The output is then cleared, so the kGauge
    // left from the call before does not survive.
    ComPtr<pal::IStream> short_one = NewStream("0123456789");
    EXPECT_EQ(pal::ReadClassStm(short_one.get(), &got), pal::STG_E_READFAULT);
    EXPECT_EQ(got, pal::GUID_NULL);
    EXPECT_EQ(pal::WriteClassStm(nullptr, kGauge), pal::E_INVALIDARG);
    EXPECT_EQ(pal::ReadClassStm(nullptr, &got), pal::E_INVALIDARG);
}

// An object that keeps one text and saves it after its class id, as a hosted control does.
class Note final : public pal::com::ComObject<pal::IPersistStreamInit> {
public:
    explicit Note(pal::CLSID clsid) : clsid_(clsid) {}
    pal::HRESULT GetClassID(pal::CLSID* clsid) override {
        *clsid = clsid_;
        return pal::S_OK;
    }
    // Says "unchanged" at all times. RoundTrip saves without asking.
    pal::HRESULT IsDirty() override { return pal::S_FALSE; }
    pal::HRESULT Load(pal::IStream* s) override {
        // Reads from the current position, so the class id must have been consumed before. One
        // read of up to 64 bytes is enough for the short texts used here.
        char buf[64];
        pal::ULONG n = 0;
        const pal::HRESULT hr = s->Read(buf, sizeof buf, &n);
        // The bytes carry no terminator, so the count from Read sets the length.
        text.assign(buf, n);
        return hr;
    }
    pal::HRESULT Save(pal::IStream* s, pal::BOOL) override {
        // No length is written with the text. It runs to the end of the stream, so it has to be
        // the last thing saved.
        return s->Write(text.data(), static_cast<pal::ULONG>(text.size()), nullptr);
    }
    pal::HRESULT GetSizeMax(pal::ULARGE_INTEGER* size) override {
        // Counts the text only, without the 16 bytes of class id that RoundTrip puts before it.
        size->QuadPart = text.size();
        return pal::S_OK;
    }
    pal::HRESULT InitNew() override {
        text.clear();
        return pal::S_OK;
    }
    std::string text;

private:
    pal::CLSID clsid_;
};

// Saves with the class id first; restores into `into` only when the state is its class's.
pal::HRESULT RoundTrip(Note* from, Note* into) {
    // Plays the part of a container, which writes and checks the class id itself, while the object
    // handles only its own text.
    ComPtr<pal::IStream> s = NewStream();
    pal::CLSID id;
    from->GetClassID(&id);
    pal::WriteClassStm(s.get(), id);
    from->Save(s.get(), pal::TRUE);
    const std::string saved = Bytes(s.get());

    // A second stream made from the saved bytes, so that nothing but those bytes passes from one
    // object to the other.
    ComPtr<pal::IStream> back = NewStream(saved);
    pal::CLSID mine;
    into->GetClassID(&mine);
    pal::CLSID found;
    const pal::HRESULT hr = pal::ReadClassStm(back.get(), &found, &mine);
    // Returning before Load is what leaves the text of `into` untouched when the class differs.
    if (pal::FAILED(hr)) return hr;
    return into->Load(back.get());
}

TEST(ClassStm, AnObjectRestoresOnlyItsOwnClassesState) {
    ComPtr<Note> a = pal::com::MakeObject<Note>(kGauge);
    a->text = "가격 100";
    ComPtr<Note> same = pal::com::MakeObject<Note>(kGauge);
    ComPtr<Note> other = pal::com::MakeObject<Note>(kOther);
    other->text = "kept";
    EXPECT_EQ(RoundTrip(a.get(), same.get()), pal::S_OK);
    EXPECT_EQ(same->text, "가격 100");
    // The saved id is kGauge and the object expects kOther, so Load is never reached and "kept"
    // stays.
    EXPECT_EQ(RoundTrip(a.get(), other.get()), pal::STG_E_INVALIDHEADER);
    EXPECT_EQ(other->text, "kept");
}

}  // namespace
