/*
 * Checks how paths in Windows spelling are brought to files on a case-sensitive disk. Separators
 * become single forward slashes, then each component is matched against the real folder without
 * regard to case. Looking up a file gives nothing when a component is missing, while resolving
 * keeps the missing rest as given, so that a new file can be named. The last test follows a file's
 * stamp through a rewrite and a replacement.
 */
#include "pal/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "qbtest.h"

namespace {

TEST(PathsTest, NativePathConvertsSeparators) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"\\user\\a.ini", "/user/a.ini"},
        {"C:\\A\\\\B\\", "C:/A/B/"},
        {"/a//b///c", "/a/b/c"},
        {"a\\/b", "a/b"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pal::NativePath(c.in), c.out) << c.in;
}

TEST(PathsTest, ProgramAndModulePaths) {
    std::string exe = pal::ProgramFilePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    struct stat st {};
    EXPECT_EQ(::stat(exe.c_str(), &st), 0);
    // This test is linked into the program itself, so its code lies in the program.
    EXPECT_EQ(pal::ModulePathOf(reinterpret_cast<const void*>(&pal::ProgramFilePath)), exe);
}

TEST(PathsTest, FindFileNoCaseMatchesEachComponent) {
    std::string root = qbtest::MakeTempSubdir("find");
    qbtest::WriteFile(root + "/Screen/Sub Dir/Data.INI", "x");

    EXPECT_EQ(pal::FindFileNoCase(root + "/Screen/Sub Dir/Data.INI"), root + "/Screen/Sub Dir/Data.INI");
    EXPECT_EQ(pal::FindFileNoCase(root + "/screen/SUB DIR/data.ini"), root + "/Screen/Sub Dir/Data.INI");
    EXPECT_EQ(pal::FindFileNoCase(root + "\\SCREEN\\sub dir\\DATA.ini"), root + "/Screen/Sub Dir/Data.INI");
    EXPECT_EQ(pal::FindFileNoCase(root + "/screen"), root + "/Screen");
    EXPECT_EQ(pal::FindFileNoCase(root + "/screen/missing.ini"), std::nullopt);
    EXPECT_EQ(pal::FindFileNoCase(root + "/nope/data.ini"), std::nullopt);
    EXPECT_EQ(pal::FindFileNoCase(""), std::nullopt);
}

TEST(PathsTest, FindFileNoCasePrefersExactSpelling) {
    std::string root = qbtest::MakeTempSubdir("exact");
    // The two files can stand side by side only on a case-sensitive file system; on another the
    // second write would land in the first file.
    qbtest::WriteFile(root + "/a.txt", "lower");
    qbtest::WriteFile(root + "/A.txt", "upper");
    EXPECT_EQ(pal::FindFileNoCase(root + "/A.txt"), root + "/A.txt");
    EXPECT_EQ(pal::FindFileNoCase(root + "/a.txt"), root + "/a.txt");
    // Neither spelling given: a stable choice among the matches.
    EXPECT_EQ(pal::FindFileNoCase(root + "/a.TXT"), root + "/A.txt");
}

TEST(PathsTest, ResolvePathKeepsNewComponents) {
    std::string root = qbtest::MakeTempSubdir("resolve");
    pal::MakeDirs(root + "/User");
    qbtest::WriteFile(root + "/User/Old.ini", "x");

    EXPECT_EQ(pal::ResolvePath(root + "/user/old.INI"), root + "/User/Old.ini");
    // The existing folder is found in its own case; the new file keeps the given name.
    EXPECT_EQ(pal::ResolvePath(root + "\\USER\\New.ini"), root + "/User/New.ini");
    // No folder here matches the first new component, so it and all after it stay as given.
    EXPECT_EQ(pal::ResolvePath(root + "/nothing/here.ini"), root + "/nothing/here.ini");
}

TEST(PathsTest, MakeDirsCreatesParents) {
    std::string root = qbtest::MakeTempSubdir("mk");
    EXPECT_TRUE(pal::MakeDirs(root + "/a/b/c"));
    struct stat st {};
    ASSERT_EQ(::stat((root + "/a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(pal::MakeDirs(root + "/a/b/c"));  // already there
    qbtest::WriteFile(root + "/file", "x");
    // A plain file in the way is a failure, unlike a folder that already exists.
    EXPECT_FALSE(pal::MakeDirs(root + "/file"));
    EXPECT_FALSE(pal::MakeDirs(root + "/file/sub"));
    EXPECT_FALSE(pal::MakeDirs(""));
}

}  // namespace

TEST(FileStampTest, TellsAFileThatMayHaveChanged) {
    namespace fs = std::filesystem;
    const std::string path = qbtest::TempDir() + "/stamped.txt";
    EXPECT_FALSE(pal::FileStamp::Of(path).has_value());
    qbtest::WriteFile(path, "one");
    // Just written: not trusted to stay the same within its clock tick.
    const auto fresh = pal::FileStamp::Of(path);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(fresh->Unchanged(*pal::FileStamp::Of(path)));

    // Moving the time an hour back takes the file out of the doubtful period after a write, so
    // equal stamps now count as unchanged.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto settled = pal::FileStamp::Of(path);
    EXPECT_TRUE(settled->Unchanged(*pal::FileStamp::Of(path)));
    qbtest::WriteFile(path, "two");  // same size, new time
    EXPECT_FALSE(settled->Unchanged(*pal::FileStamp::Of(path)));

    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = pal::FileStamp::Of(path);
    const std::string other = qbtest::TempDir() + "/other.txt";
    // Both texts are three bytes long and the time is copied below, so size and modification time
    // cannot tell the files apart; the stamp has to notice the replacement by something else.
    qbtest::WriteFile(other, "two");
    fs::last_write_time(other, fs::last_write_time(path));
    fs::rename(other, path);  // another file in its place, same size and time
    EXPECT_FALSE(before->Unchanged(*pal::FileStamp::Of(path)));
}
