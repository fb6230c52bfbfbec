// Install folders of the loaded library, the registry helpers and the host clock.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "pal/clock.h"
#include "pal/registry.h"
#include "zelutil/syspath.h"

namespace fs = std::filesystem;

// Kinds 0, 6 and 7 hang off the folder that holds libzelutil.so, kinds 1 to 5 off this program.
TEST(SystemPath, FoldersOfTheLoadedLibraryAndTheProgram) {
    // Library paths are compared in canonical form on both sides, so a symbolic link or a ".." in
    // the configured folder does not fail the test.
    const std::string library_dir = fs::canonical(ZELUTIL_LIBRARY_DIR).string();
    // The link target names the running executable itself, whatever the working directory or the
    // way it was started.
    const std::string program_dir = fs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(fs::canonical(GetRawSystemPath(0)).string(), fs::path(library_dir).parent_path().string());
    for (const auto& [kind, name] : {std::pair{6, "System Data"}, std::pair{7, "System"}}) {
        const fs::path folder = GetRawSystemPath(kind);
        // Canonicalises the parent and compares the last name separately, because fs::canonical
        // fails on a path that does not exist and the subfolder need not be there.
        EXPECT_EQ(fs::canonical(folder.parent_path()).string(), library_dir) << kind;
        EXPECT_EQ(folder.filename(), name);
    }
    EXPECT_EQ(GetRawSystemPath(1), program_dir);
    EXPECT_EQ(GetRawSystemPath(2), program_dir + "/Screen");
    EXPECT_EQ(GetRawSystemPath(5), program_dir + "/User");
    // Kinds run from 0 to 7. Outside that range the result is an empty string and not null, so
    // callers can use it without a null check.
    EXPECT_STREQ(GetRawSystemPath(8), "");
    EXPECT_STREQ(GetRawSystemPath(-1), "");
    // The same entry, never recomputed.
    const char* first = GetRawSystemPath(3);
    // Both sides are const char*, so this compares addresses and not text: the second call must
    // return the very same stored entry.
    EXPECT_EQ(GetRawSystemPath(3), first);
    EXPECT_EQ(zelutil::GetRawSystemPathString(3, false), first);
    EXPECT_EQ(zelutil::GetRawSystemPathString(3, true), std::string(first) + "/");
}

TEST(SystemPath, GetSystemPathCopiesWithinTheBufferAndReportsTheLength) {
    const std::string folder = GetRawSystemPath(3);
    const int length = static_cast<int>(folder.size());

    // The size is the capacity on the way in and the text length on the way out. With no buffer
    // the call just reports the length.
    int size = 0;
    EXPECT_EQ(GetSystemPath(3, nullptr, &size, true), 0);
    // The extra one is the trailing slash, not the terminator: without the slash, below, the
    // report is exactly length. A caller allocating from this value must add one more byte.
    EXPECT_EQ(size, length + 1);

    char buffer[512];
    size = sizeof buffer;
    EXPECT_EQ(GetSystemPath(3, buffer, &size, true), 0);
    EXPECT_EQ(std::string(buffer), folder + "/");
    EXPECT_EQ(size, length + 1);
    size = sizeof buffer;
    GetSystemPath(3, buffer, &size, false);
    EXPECT_EQ(std::string(buffer), folder);
    EXPECT_EQ(size, length);

    // Too small: cut and terminated, nothing past the buffer.
    std::memset(buffer, '#', sizeof buffer);
    // Five bytes hold four characters and the terminator, so index 5 is the first byte that must
    // stay untouched. The reported size is still the full length, which is how a caller can tell
    // that the text was cut.
    size = 5;
    GetSystemPath(3, buffer, &size, true);
    EXPECT_EQ(std::string(buffer), folder.substr(0, 4));
    EXPECT_EQ(buffer[5], '#');
    EXPECT_EQ(size, length + 1);

    // A null size copies nothing.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetSystemPath(3, buffer, nullptr, true), 0);
    EXPECT_EQ(buffer[0], '#');
}

TEST(RegistryRoot, RootsAndProductName) {
    // Root 0 ends in a backslash and root 1 does not, so code that appends a subkey to root 1 has
    // to supply the separator.
    EXPECT_STREQ(zelGetRegistryRoot(0), "Software\\Quillbarrow\\");
    EXPECT_STREQ(zelGetRegistryRoot(1), "Software\\Quillbarrow\\trade");
    EXPECT_STREQ(zelGetRegistryRoot(2), "");
    EXPECT_STREQ(zelGetRegistryRoot(-1), "");
    EXPECT_STREQ(zelGetProductName(), "Quillbarrow");
}

TEST(RegistryHelpers, WriteReadAndDefaults) {
    const pal::HKEY hkcu = pal::HKEY_CURRENT_USER;
    const char* key = "Software\\Quillbarrow\\trade\\Test";
    char buffer[16];
    // False means that the value was not read, yet the buffer is filled with the default. This
    // needs a registry without these values at the start.
    EXPECT_FALSE(ReadRegString(hkcu, key, "Name", "dflt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "dflt");
    pal::LONG number = 0;
    EXPECT_FALSE(ReadRegLong(hkcu, key, "Count", 77, number));
    EXPECT_EQ(number, 77);

    ASSERT_TRUE(WriteRegString(hkcu, key, "Name", "value"));
    ASSERT_TRUE(WriteRegLong(hkcu, key, "Count", -5));
    EXPECT_TRUE(ReadRegString(hkcu, key, "Name", "dflt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "value");
    EXPECT_TRUE(ReadRegLong(hkcu, key, "Count", 77, number));
    EXPECT_EQ(number, -5);
    // Key names compare without regard to case.
    EXPECT_TRUE(ReadRegString(hkcu, "software\\QUILLBARROW\\Trade\\test", "name", "", buffer, sizeof buffer));

    // A value that does not fit is not read; the default stays, never cut.
    ASSERT_TRUE(WriteRegString(hkcu, key, "Long", "0123456789abcdefXYZ"));
    EXPECT_FALSE(ReadRegString(hkcu, key, "Long", "d", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "d");
    // Wrong type: a number is not a text, a text not a number.
    EXPECT_FALSE(ReadRegString(hkcu, key, "Count", "d", buffer, sizeof buffer));
    EXPECT_FALSE(ReadRegLong(hkcu, key, "Name", 1, number));
    // The failed read replaces the -5 left from before with the default, so the output never keeps
    // a stale number.
    EXPECT_EQ(number, 1);
}

TEST(RegistryHelpers, DeleteRegKeyRemovesTheTree) {
    const pal::HKEY hkcu = pal::HKEY_CURRENT_USER;
    // A is given two branches, one of them nested two levels deep, so deleting it has to work
    // recursively. Keep is a sibling that must survive.
    ASSERT_TRUE(WriteRegString(hkcu, "Software\\Q\\A\\B\\C", "v", "1"));
    ASSERT_TRUE(WriteRegLong(hkcu, "Software\\Q\\A\\D", "n", 2));
    ASSERT_TRUE(WriteRegLong(hkcu, "Software\\Q\\Keep", "n", 3));
    EXPECT_TRUE(DeleteRegKey(hkcu, "Software\\Q\\A"));
    EXPECT_FALSE(pal::Registry::KeyExists(hkcu, "Software\\Q\\A"));
    EXPECT_FALSE(pal::Registry::KeyExists(hkcu, "Software\\Q\\A\\B\\C"));
    EXPECT_TRUE(pal::Registry::KeyExists(hkcu, "Software\\Q\\Keep"));
    // A key that is already gone counts as a failure, so a repeated delete returns false.
    EXPECT_FALSE(DeleteRegKey(hkcu, "Software\\Q\\A"));
    // An empty or null name is refused and does not stand for the root key itself. The last check
    // shows that the rest of the tree is still there.
    EXPECT_FALSE(DeleteRegKey(hkcu, ""));
    EXPECT_FALSE(DeleteRegKey(hkcu, nullptr));
    EXPECT_TRUE(pal::Registry::KeyExists(hkcu, "Software\\Q\\Keep"));
}

TEST(ServerTime, FollowsTheLastSync) {
    // Before any sync the host clock equals the local one, so this test expects no earlier sync in
    // the process. The tolerance of 2 seconds covers the time between the two readings.
    EXPECT_NEAR(static_cast<double>(zelGetServerTime()), static_cast<double>(std::time(nullptr)), 2);
    // The host two minutes ahead (across midnight when it happens to be near).
    pal::SYSTEMTIME now = pal::GetLocalTime();
    // Seconds since midnight, wrapped at the end of the day: at 23:59:00 this is 86340 + 120 =
    // 86460, which becomes 60 and is sent as 0:01:00. The offset must still come out as +120
    // seconds and not nearly a day back.
    const int ahead = (now.wHour * 3600 + now.wMinute * 60 + now.wSecond + 120) % 86400;
    // Passing on the current milliseconds keeps the offset close to a whole 120 seconds.
    zelSyncServerTime(ahead / 3600, ahead / 60 % 60, ahead % 60, now.wMilliseconds);
    EXPECT_NEAR(static_cast<double>(zelGetServerTime()), static_cast<double>(std::time(nullptr) + 120), 2);
    // Fields out of range change nothing.
    zelSyncServerTime(25, 0, 0, 0);
    EXPECT_NEAR(static_cast<double>(zelGetServerTime()), static_cast<double>(std::time(nullptr) + 120), 2);
}
