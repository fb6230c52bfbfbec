// Private temporary files and folders: unique names, the user's modes, no way in through a link,
// and nothing left once they are done with.

#include "pal/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "pal/session.h"
#include "qbtest.h"

namespace fs = std::filesystem;

namespace {

mode_t TempEntryMode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(PrivateTemp, FilesAreUniqueTheUsersAloneAndGoWithTheirObject) {
    const std::string dir = pal::PrivateTempDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir, pal::RuntimeDir() + "/tmp");
    EXPECT_EQ(TempEntryMode(dir), 0700u);

    const mode_t old_mask = ::umask(0);  // a careless mask must not widen the file
    std::set<std::string> names;
    {
        pal::PrivateTempFile a, b;
        ASSERT_TRUE(a.Create("export-", ".xls"));
        ASSERT_TRUE(b.Create("export-", ".xls"));
        ::umask(old_mask);
        for (const auto* f : {&a, &b}) {
            names.insert(f->Path());
            EXPECT_EQ(fs::path(f->Path()).parent_path().string(), dir);
            EXPECT_EQ(fs::path(f->Path()).extension().string(), ".xls");
            EXPECT_EQ(fs::path(f->Path()).filename().string().rfind("export-", 0), 0u);
            EXPECT_EQ(TempEntryMode(f->Path()), 0600u);
        }
        EXPECT_EQ(names.size(), 2u);
        ASSERT_TRUE(a.WriteAndClose("cells"));
        EXPECT_EQ(qbtest::ReadFile(a.Path()), "cells");
        EXPECT_FALSE(a.WriteAndClose("again"));  // closed once written

        // A move hands the file on; only the last holder removes it.
        pal::PrivateTempFile c(std::move(a));
        EXPECT_TRUE(a.Path().empty());
        EXPECT_TRUE(fs::exists(c.Path()));
        // Creating again replaces the object's earlier file.
        const std::string first = b.Path();
        ASSERT_TRUE(b.Create("other-"));
        EXPECT_FALSE(fs::exists(first));
        names.insert(b.Path());
    }
    ::umask(old_mask);
    for (const std::string& name : names)
        EXPECT_FALSE(fs::exists(name)) << name;
}

TEST(PrivateTemp, WiderFoldersAreNarrowedAndMissingOnesFail) {
    const std::string dir = pal::RuntimeDir() + "/tmp";
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(pal::PrivateTempDir(), dir);
    EXPECT_EQ(TempEntryMode(dir), 0700u);

    std::string made_path;
    {
        pal::PrivateTempFolder made("demo-", qbtest::TempDir());
        pal::PrivateTempFolder other("demo-", qbtest::TempDir());
        made_path = made.Path();
        ASSERT_FALSE(made_path.empty());
        EXPECT_NE(made_path, other.Path());
        EXPECT_EQ(TempEntryMode(made_path), 0700u);
        EXPECT_EQ(fs::path(made_path).filename().string().rfind("demo-", 0), 0u);
        qbtest::WriteFile(made_path + "/inner/file", "x");
    }
    EXPECT_FALSE(fs::exists(made_path));  // gone with everything in it

    pal::PrivateTempFile f;
    EXPECT_FALSE(f.Create("x", "", qbtest::TempDir() + "/no-such-folder"));
    EXPECT_TRUE(f.Path().empty());
    EXPECT_TRUE(pal::PrivateTempFolder("x", qbtest::TempDir() + "/no-such-folder").Path().empty());
}

}  // namespace
