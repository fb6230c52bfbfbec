// The notices of the user's files that could not be read or written: what the user is told, and
// how often, in one session.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "pal/registry.h"
#include "qbtest.h"
#include "zelManage/preference.h"
#include "zelutil/userfiles.h"

namespace {

bool Names(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One test: the teller and the notices told are the process's own.
TEST(UserFiles, EachFileOrFolderIsToldOnceASessionAndWaitsForTheTeller) {
    const std::string user = qbtest::MakeTempSubdir("User");
    // Before a teller is there the notices wait for it.
    zelutil::UserFileNotRead(user + "/USERPORT0.dat", EISDIR);
    std::vector<std::string> told;
    zelutil::SetUserFileTeller([&](const std::string& text) { told.push_back(text); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(Names(told[0], user + "/USERPORT0.dat")) << told[0];
    EXPECT_TRUE(Names(told[0], "could not be read")) << told[0];
    EXPECT_TRUE(Names(told[0], "not written over")) << told[0];

    // The same file again is not told; another file is.
    zelutil::UserFileNotRead(user + "/USERPORT0.dat", EIO);
    zelutil::UserFileNotRead(user + "/USERPORTB.dat", EIO);
    ASSERT_EQ(told.size(), 2u);

    // Writes: once for their folder, naming it and the reason.
    zelutil::UserFileNotWritten(user + "/CodeEditor.ini", ENOSPC);
    zelutil::UserFileNotWritten(user + "/zoDori.ini", ENOSPC);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(Names(told[2], "settings could not be saved in " + user + " (")) << told[2];
    EXPECT_TRUE(Names(told[2], "No space left on device")) << told[2];

    // A caller's own notice: told once until the file is written again.
    const std::string memos = user + "/PimMemo3.mno";
    for (int i = 0; i < 2; ++i)
        zelutil::UserFileNotWritten(memos, EROFS, "The memo could not be saved.");
    ASSERT_EQ(told.size(), 4u);
    EXPECT_TRUE(Names(told[3], "The memo could not be saved.")) << told[3];
    EXPECT_TRUE(Names(told[3], memos)) << told[3];
    zelutil::UserFileWritten(memos);
    zelutil::UserFileNotWritten(memos, EROFS, "The memo could not be saved.");
    EXPECT_EQ(told.size(), 5u);

    zelutil::SetUserFileTeller({});
}

// The preferences' own file, read by zelManage below this library, reaches the same notices. The
// preferences take their folder when first used, which loading this library does: a fresh
// process reads the folder set here.
TEST(UserFiles, AnUnreadablePreferencesFileIsToldLikeTheOthers) {
    const std::string root = qbtest::MakeTempSubdir("root");
    std::filesystem::create_directories(root + "/user/Quillbarrow.ini");  // a folder in its place
    pal::Registry::SetValue(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path",
                            pal::RegValue::FromString(root));
    qbtest::InFreshProcess([&] {
        std::vector<std::string> told;
        zelutil::SetUserFileTeller([&](const std::string& text) { told.push_back(text); });
        mcfg_GetIPreference()->GetPreferenceData();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(Names(told[0], root + "/user/Quillbarrow.ini could not be read")) << told[0];
        zelutil::SetUserFileTeller({});
    });
}

}  // namespace
