// Patches, bzip2 files, file identities, folders and the update log.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixtures.h"
#include "update/update_files.h"

namespace {

namespace fs = std::filesystem;
using namespace update;
using namespace updatetest;

// Checks the file side of the updater: identities, binary patches, bzip2 unpacking, folder
// creation and the log. Each test works in a temporary folder obtained here, and the table-driven
// ones write a row's bytes to a file, call the function and compare its result code with what is
// on disk. On failure the absence of the output file matters as much as the code. The patch tests
// share a fixture that holds the three paths bspatch takes, while the log test relies on the order
// of its open, write and close calls, since the log is state of the process.
std::string Dir(const std::string& name) {
    return qbtest::MakeTempSubdir(name);
}

TEST(FileIdentity, SystemCrcPeIdentityAndMissingFiles) {
    EXPECT_EQ(SystemCrc("abc", 3), 0xD9D5C2DBu);
    EXPECT_EQ(SystemCrc("", 0), 0u);

    const std::string dir = Dir("ids");
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        const char* text;
    };
    // A PE file is identified by its check sum, or by its time stamp when the check sum is 0;
    // other files fall back to the CRC. In mz-only.exe the header offset at byte 60 reads as
    // 0x78787878, far beyond its 102 bytes, so no PE signature can be found. Its null text means
    // that only the kind is compared.
    const Case cases[] = {
        {"abc.txt", "abc", kCrcFileId, "D9D5C2DB"},
        {"empty.txt", "", kCrcFileId, "00000000"},
        {"sum.dll", PeFile(0x5F5E1000, 0x0001A2B3), kPeFileId, "0001A2B3"},
        {"stamp.dll", PeFile(0x5F5E1000, 0), kPeFileId, "5F5E1000"},
        {"mz-only.exe", std::string("MZ") + std::string(100, 'x'), kCrcFileId, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::WriteFile(dir + "/" + c.name, c.bytes);
        FileId id;
        EXPECT_EQ(GetFileId(dir + "/" + c.name, id), c.kind);
        EXPECT_EQ(id.kind, c.kind);
        if (c.text != nullptr) {
            EXPECT_EQ(FileIdText(id), c.text);
        }
        if (c.kind == kPeFileId) {
            // The PE identity also carries the file size, 1024 for both DLL rows.
            EXPECT_EQ(id.size, static_cast<std::int32_t>(c.bytes.size()));
        }
    }
    FileId pe;
    // Uses files the loop above has written. The codes tell the cases apart: -2 for a file without
    // the MZ start, -3 for MZ without a PE signature, -1 for a file that can't be opened.
    EXPECT_EQ(ReadPeFileId(dir + "/abc.txt", pe), -2);
    EXPECT_EQ(ReadPeFileId(dir + "/mz-only.exe", pe), -3);
    EXPECT_EQ(ReadPeFileId(dir + "/none", pe), -1);

    FileId missing;
    EXPECT_EQ(GetFileId(dir + "/none", missing), 0);
    EXPECT_EQ(missing.kind, kNoFileId);
    EXPECT_EQ(FileIdText(missing), "");
    // Starts at 1 so that the 0 checked below must have been set by the failing call.
    std::uint32_t value = 1;
    std::uint64_t time = 0;
    EXPECT_NE(ComputeFileCrc(value, time, dir + "/none"), 0);
    EXPECT_EQ(value, 0u);
}

// Keeps an 8-byte old file and the paths of the new file and the patch; a test may overwrite the
// old file before it applies anything.
class PatchTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = Dir("patch");
        old_ = dir_ + "/old.bin";
        new_ = dir_ + "/new.bin";
        patch_ = dir_ + "/p.dif";
        qbtest::WriteFile(old_, "ABCDEFGH");
    }
    // Writes the patch bytes and returns bspatch's own result. It doesn't remove an earlier new
    // file, so a test that checks for absence must do that first.
    int Apply(const std::string& patchBytes) {
        qbtest::WriteFile(patch_, patchBytes);
        return bspatch(old_, new_, patch_);
    }
    std::string dir_, old_, new_, patch_;
};

TEST_F(PatchTest, PatchesMadeByBsdiffApply) {
    std::string oldBytes, newBytes;
    for (int i = 0; i < 20000; ++i)
        oldBytes += static_cast<char>((i * 31) % 251);
    // Drops 2000 old bytes and inserts 13, giving 7000 + 13 + 11000 = 18013 bytes. The patch must
    // therefore add from one old position, copy new bytes and then seek forward.
    newBytes = oldBytes.substr(0, 7000) + "inserted text" + oldBytes.substr(9000);
    newBytes[12000] = 'Z';
    qbtest::WriteFile(old_, oldBytes);
    // The reference has its own name, so new_ exists only if bspatch writes it.
    qbtest::WriteFile(new_ + ".ref", newBytes);
    const std::string cmd = "/usr/bin/bsdiff '" + old_ + "' '" + new_ + ".ref' '" + patch_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(bspatch(old_, new_, patch_), 0);
    EXPECT_EQ(qbtest::ReadFile(new_), newBytes);
}

TEST_F(PatchTest, OldPositionsOutsideTheOldFileKeepTheDifferenceBytes) {
    // Add 4 from old position -2: the first two bytes lie before the old file, the last two are
    // 'A'+1 and 'B'+1; then seek past the end and add 2 more: both outside.
    const std::string diff = std::string("\x10\x11\x01\x01", 4) + "xy";
    // A seek takes effect after its entry's add and copy, so the first entry does nothing but move
    // to -2. The second reads positions -2 to 1 and ends at 2; its seek leads to 102, far beyond
    // the 8 old bytes.
    EXPECT_EQ(Apply(Patch({{0, 0, -2}, {4, 0, 100}, {2, 0, 0}}, diff, "", 6)), 0);
    // The literal is split because a hex escape takes in every hex digit that follows, and B and C
    // would count as such.
    EXPECT_EQ(qbtest::ReadFile(new_), std::string("\x10\x11") + "BCxy");

    // An empty control block with length 0 is a valid patch: it must succeed and create an empty
    // file.
    EXPECT_EQ(Apply(Patch({}, "", "", 0)), 0);
    EXPECT_TRUE(fs::exists(new_));
    EXPECT_EQ(qbtest::ReadFile(new_), "");
}

TEST_F(PatchTest, MalformedPatchesFailAndWriteNothing) {
    // Applied to ABCDEFGH this would give ABCDzz: four old bytes plus zero differences, then two
    // extra bytes. The rows below each break one part of it.
    const std::string good = Patch({{4, 2, 0}}, std::string(4, '\0'), "zz", 6);
    std::string badMagic = good;
    badMagic[7] = '1';
    std::string negativeLength = good;
    // The header holds the magic at 0 and three 8-byte numbers at 8, 16 and 24, so byte 31 is the
    // top byte of the new length. Its sign bit turns 6 into -6.
    negativeLength[31] = static_cast<char>(0x80);
    struct Case {
        const char* what;
        std::string patch;
    };
    // The add and copy rows overrun by one byte: 7 against 6, and 4 + 3 against 6. The large
    // values guard against narrowing: cut to a signed 32-bit number, 4 GB - 1 would become -1,
    // which is an acceptable seek.
    const Case cases[] = {
        {"short header", good.substr(0, 20)},
        {"wrong magic", badMagic},
        {"negative new length", negativeLength},
        {"negative add", Patch({{-4, 2, 0}}, std::string(4, '\0'), "zz", 6)},
        {"negative copy", Patch({{4, -2, 0}}, std::string(4, '\0'), "zz", 6)},
        {"add past the end", Patch({{7, 0, 0}}, std::string(7, '\0'), "", 6)},
        {"copy past the end", Patch({{4, 3, 0}}, std::string(4, '\0'), "zzz", 6)},
        {"control runs out", Patch({{2, 0, 0}}, std::string(2, '\0'), "", 6)},
        {"difference runs out", Patch({{4, 2, 0}}, std::string(2, '\0'), "zz", 6)},
        {"extra runs out", Patch({{4, 2, 0}}, std::string(4, '\0'), "z", 6)},
        {"not bzip2", good.substr(0, 32) + std::string(good.size() - 32, 'q')},
        {"blocks past the file", good.substr(0, 40)},
        // Every number of the format is below 2 GB: a magnitude of 2 GB or more is out of range,
        // whatever field holds it.
        {"seek of 2 GB", Patch({{0, 0, 0x80000000LL}, {2, 0, 0}}, "xy", "", 2)},
        {"seek of 4 GB - 1", Patch({{0, 0, 0xFFFFFFFFLL}, {2, 0, 0}}, "xy", "", 2)},
        {"new length of 2 GB", good.substr(0, 24) + Offt(0x80000000LL) + good.substr(32)},
        {"new length of 4 GB - 1", good.substr(0, 24) + Offt(0xFFFFFFFFLL) + good.substr(32)},
        {"block length of 2 GB", good.substr(0, 16) + Offt(0x80000000LL) + good.substr(24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes any output of an earlier row, so the check below speaks for this row alone.
        fs::remove(new_);
        EXPECT_EQ(Apply(c.patch), kPatchFailed);
        EXPECT_FALSE(fs::exists(new_));
    }
    // From here the patch itself is sound, and the failure comes from a missing old file, then
    // from a missing patch file.
    fs::remove(old_);
    EXPECT_EQ(Apply(good), kPatchFailed);
    EXPECT_EQ(bspatch(old_, new_, dir_ + "/missing.dif"), kPatchFailed);
    EXPECT_FALSE(fs::exists(new_));
}

TEST(Bz2File, UnpacksStreamsAndRefusesWhatIsNotBzip2) {
    const std::string dir = Dir("bz2");
    std::string big;
    for (int i = 0; i < 30000; ++i)
        big += static_cast<char>('a' + i % 26);
    qbtest::WriteFile(dir + "/one.bz2", Bz2(big));
    // Two complete streams back to back must unpack as one file, joined without a gap.
    qbtest::WriteFile(dir + "/two.bz2", Bz2("first,") + Bz2("second"));
    qbtest::WriteFile(dir + "/plain.bz2", "this is not bzip2 data");
    qbtest::WriteFile(dir + "/cut.bz2", Bz2(big).substr(0, 40));

    EXPECT_EQ(DecompressBz2File(dir + "/one.bz2", dir + "/one"), 0);
    EXPECT_EQ(qbtest::ReadFile(dir + "/one"), big);
    EXPECT_EQ(DecompressBz2File(dir + "/two.bz2", dir + "/two"), 0);
    EXPECT_EQ(qbtest::ReadFile(dir + "/two"), "first,second");
    // Both kinds of bad data give 3 and leave no output: one never starts a stream, the other
    // starts one and is cut after 40 bytes.
    for (const char* bad : {"plain", "cut"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DecompressBz2File(dir + "/" + bad + ".bz2", dir + "/" + bad), 3);
        EXPECT_FALSE(fs::exists(dir + "/" + bad));
    }
    // 1 stands for a source that can't be opened, 2 for a target that can't be created.
    EXPECT_EQ(DecompressBz2File(dir + "/missing.bz2", dir + "/missing"), 1);
    EXPECT_EQ(DecompressBz2File(dir + "/one.bz2", dir + "/no/such/folder/one"), 2);
}

// What follows the last stream and is not another stream (a line end added in transfer, zero
// padding to a block size, any other bytes) ends the file: the streams before it are the file.
// A further stream that begins and breaks is damage.
TEST(Bz2File, BytesAfterTheLastStreamAreNotPartOfTheFile) {
    const std::string dir = Dir("bz2tail");
    std::string big;
    for (int i = 0; i < 30000; ++i)
        big += static_cast<char>('a' + i % 26);
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        std::string unpacked;
    };
    // The text in "other bytes" is longer than a stream header, so it must be turned down for its
    // content and not for being short. In the last row the first stream is whole, yet its output
    // must not remain either.
    const Case cases[] = {
        {"line end", Bz2(big) + "\r\n", 0, big},
        {"zero padding", Bz2(big) + std::string(4096, '\0'), 0, big},
        {"one byte", Bz2("small") + "x", 0, "small"},
        {"other bytes", Bz2("small") + "not a stream, but text that is longer than a header", 0, "small"},
        {"two streams and a line end", Bz2("first,") + Bz2("second") + "\n", 0, "first,second"},
        {"a further stream cut short", Bz2("first,") + Bz2(big).substr(0, 40), 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir + "/" + c.name;
        qbtest::WriteFile(out + ".bz2", c.bytes);
        EXPECT_EQ(DecompressBz2File(out + ".bz2", out), c.result);
        if (c.result == 0) {
            // Compares inside EXPECT_TRUE so that a failure prints a size and not 30000 bytes of
            // data.
            EXPECT_TRUE(qbtest::ReadFile(out) == c.unpacked)
                << "unpacked " << qbtest::ReadFile(out).size() << " bytes";
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(PathFolders, EveryFolderButTheFileIsMade) {
    const std::string dir = Dir("folders");
    // The backslash counts as a separator too, so b\c becomes two nested folders; the part after
    // the last separator is taken as the file name.
    MakePathFolders(dir + "/a/b\\c/file.txt");
    EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
    EXPECT_FALSE(fs::exists(dir + "/a/b/c/file.txt"));
}

TEST(UpdateLog, EntriesAndRotationPast500000Bytes) {
    const std::string base = Dir("logbase");
    const std::string down = base + "/Quillbarrow/down";
    WriteUpdateLog("dropped while closed");
    ASSERT_EQ(OpenUpdateLog(base), 1);
    // Opening a log that is already open succeeds as well.
    EXPECT_EQ(OpenUpdateLog(base), 1);
    WriteUpdateLogEntry("MASTER:m1.dat");
    ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: %s", "bad");
    // A long entry must arrive whole; the size check below would fail if it were cut to a fixed
    // buffer.
    WriteUpdateLog("%s", std::string(30000, 'L').c_str());
    CloseUpdateLog();
    WriteUpdateLog("dropped again");
    const std::string text = qbtest::ReadFile(down + "/dnlog.txt");
    ASSERT_GT(text.size(), 30000u);
    // An entry starts with a line break and ">", then three two-character time fields with colons
    // at 5 and 8, then a space at 11 and the text. The fixed positions hold because the MASTER
    // entry is the first in the file.
    EXPECT_EQ(text.substr(0, 3), "\r\n>");
    EXPECT_EQ(text[5], ':');
    EXPECT_EQ(text[8], ':');
    EXPECT_EQ(text.substr(11, 12), " MASTER:m1.d");
    // ZLOG_ERR puts the calling source file's name in front of its message, which the plain entry
    // above doesn't need.
    EXPECT_NE(text.find("update_files_test.cpp("), std::string::npos);
    EXPECT_NE(text.find("): ERROR: bad"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);

    // Exactly 500000 bytes stay; 500001 bytes move to dnlog.bak, replacing an earlier one.
    qbtest::WriteFile(down + "/dnlog.txt", std::string(500000, 'x'));
    // Nothing is written between open and close, so the size seen afterwards results from the
    // rotation check alone.
    ASSERT_EQ(OpenUpdateLog(base), 1);
    CloseUpdateLog();
    EXPECT_EQ(fs::file_size(down + "/dnlog.txt"), 500000u);
    EXPECT_FALSE(fs::exists(down + "/dnlog.bak"));
    qbtest::WriteFile(down + "/dnlog.bak", "old backup");
    qbtest::WriteFile(down + "/dnlog.txt", std::string(500001, 'y'));
    ASSERT_EQ(OpenUpdateLog(base), 1);
    CloseUpdateLog();
    // Rotation leaves a new, empty log behind, and the backup's size shows that the 10-byte
    // earlier one was replaced, not extended.
    EXPECT_EQ(fs::file_size(down + "/dnlog.txt"), 0u);
    EXPECT_EQ(fs::file_size(down + "/dnlog.bak"), 500001u);
}

}  // namespace
