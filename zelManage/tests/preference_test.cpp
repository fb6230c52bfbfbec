// The preference record: registry values, the user file, the common settings file and the
// preference-changed notice.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes.h"
#include "folder_writes.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "preference_impl.h"
#include "qbtest.h"

namespace {

namespace fs = std::filesystem;
using zelmng_test::FakeChannel;

// Checks how the preference record is filled, saved and reset, using an emulated registry and an
// install folder made for each test. Creating a CPreference takes the root path and the PIN flag
// from the registry, so the registry must be ready before that. GetPreferenceData then loads the
// user file and the common file found under that root, and SetPreferenceData writes the user file
// alone. A second object on the same files shows what was really stored, as opposed to what the
// first still has in memory.
constexpr const char* kTradeKey = "Software\\Quillbarrow\\trade";

class PreferenceTest : public ::testing::Test {
protected:
    // The registry is cleared first so that no value from an earlier test is seen. Both file paths
    // are only worked out here; a test that needs a file writes it itself.
    void SetUp() override {
        qbtest::ResetRegistry();
        trade = qbtest::MakeInstallRoot(qbtest::PerTest("root")) + "/trade";
        ASSERT_TRUE(pal::Registry::SetString(pal::HKEY_CURRENT_USER, kTradeKey, "Path", trade));
        user_file = trade + "/User/Quillbarrow.ini";
        common_file = trade + "/System Data/CommonSetting.ini";
    }
    std::string trade;
    std::string user_file;
    std::string common_file;
    FakeChannel channel;
};

TEST_F(PreferenceTest, RegistryGivesRootPathAndResetPinFlag) {
    // Nothing is loaded here, so both values must come from the constructor. Deleting the trade
    // key takes its OPTIONS subkey with it, and a new object then has an empty root path and no
    // PIN flag.
    ASSERT_TRUE(pal::Registry::SetDword(pal::HKEY_CURRENT_USER, std::string(kTradeKey) + "\\OPTIONS",
                                        "isNeedToResetPIN", 1));
    jxcfg::CPreference preference(&channel);
    EXPECT_EQ(preference.Data().m_strRootPath, trade);
    EXPECT_EQ(preference.IsResetPin(), 1);

    ASSERT_TRUE(pal::Registry::DeleteTree(pal::HKEY_CURRENT_USER, kTradeKey));
    jxcfg::CPreference without(&channel);
    EXPECT_EQ(without.Data().m_strRootPath, "");
    EXPECT_EQ(without.IsResetPin(), 0);
}

TEST_F(PreferenceTest, LoadWithoutFilesGivesDefaults) {
    jxcfg::CPreference preference(&channel);
    // These values differ from the defaults on purpose: loading must replace what is in memory
    // even if there is no file to read.
    preference.SetColorTheme(5);
    preference.SetMaxOrderValue(3);
    preference.GetPreferenceData();
    EXPECT_EQ(preference.GetContentFont(), 0);
    EXPECT_EQ(preference.GetUiFont(), 0);
    EXPECT_EQ(preference.GetColorTheme(), 1);
    EXPECT_EQ(preference.IsMultiScreenPin(), 1);
    EXPECT_EQ(preference.IsConfirmPopupOrder(), 1);
    EXPECT_EQ(preference.IsDealConfirmPopup(), 1);
    EXPECT_EQ(preference.GetDefaultOrderValue(), 50000);
    EXPECT_STREQ(preference.GetDefaultMainAccount(), "");
    EXPECT_EQ(preference.IsAlwaysOnTop(), 0);
    EXPECT_EQ(preference.IsAutoSaveSetting(), 1);
    EXPECT_EQ(preference.IsNVDR(), 0);
    EXPECT_EQ(preference.IsNoticeMessage(), 1);
    EXPECT_EQ(preference.GetMaxOrderValue(), 10000000);
    EXPECT_EQ(preference.GetMinimumOrderValue(), 50000);
}

// A settings file that is there and cannot be read (a folder in its place: root reads a file of
// mode 000) gives the defaults, is named once in the day's log, and is never written over.
TEST_F(PreferenceTest, AnUnreadableUserFileIsLoggedAndKept) {
    fs::create_directories(user_file);
    jxcfg::CPreference preference(&channel);
    preference.GetPreferenceData();
    // The second load fails in the same way but must not add a second line to the log.
    preference.GetPreferenceData();
    EXPECT_EQ(preference.GetColorTheme(), 1);
    preference.SetContentFont(3);
    // Saving is tried with a changed font, so there is something to write. The folder must still
    // be there afterwards, not replaced by a new file.
    preference.Data().Save();
    EXPECT_TRUE(fs::is_directory(user_file));
    std::string log;
    if (fs::is_directory(trade + "/System/log"))
        for (const auto& entry : fs::directory_iterator(trade + "/System/log"))
            log += qbtest::ReadFile(entry.path());
    const std::string line =
        ",zelManage,ERROR,The user settings file " + user_file +
        " could not be read: the settings are the defaults, and the file is not written over";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The first and the last place of the line are the same only if it occurs once.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "told once: " << log;
}

TEST_F(PreferenceTest, SaveWritesTheUserFileAndLoadReadsItBackWithTheTheme) {
    jxcfg::CPreference preference(&channel);
    // Each value that goes into the user file differs from its default, for example theme 2
    // instead of 1. If a setting were not saved or not read, the second object would show the
    // default and the check would fail.
    preference.Data().m_nLanguage = 2;
    preference.SetContentFont(3);
    preference.SetUiFont(4);
    preference.SetColorTheme(2);
    preference.Data().m_bMultiScreenPin = 0;
    preference.SetConfirmPopupOrder(0);
    preference.SetDealConfirmPopup(0);
    preference.SetDefaultOrderValue(70000);
    preference.SetDefaultMainAccount("12345678-01");
    preference.SetAlwaysOnTop(1);
    preference.SetAutoSaveSetting(0);
    preference.SetNVDR(1);
    preference.SetNoticeMessage(0);
    preference.SetAccountPINSave(1, "4321");
    // The maximum belongs to the common file, which a save doesn't touch. The 99 is therefore
    // lost, and the second object has the default of 10000000.
    preference.SetMaxOrderValue(99);
    preference.SetPreferenceData();

    const std::vector<std::string> keys = {
        "Language",           "FontSize",          "UiFontSize",       "Theme",
        "MultiScreen",        "ConfirmPopupOrder", "DealConfirmPopup", "Defaultordervalue",
        "DefaultMainAccount", "AlwaysOnTop",       "AutoSaveSetting",  "NVDR",
        "NoticeMessage"};
    // The keys are compared in the order they are written, so this also shows that neither the PIN
    // nor the order limits are among them.
    EXPECT_EQ(pal::Profile::Keys("MAIN", user_file), keys);
    EXPECT_EQ(pal::Profile::Get("MAIN", "Theme", "", user_file), "2");
    // The PIN lives in memory only.
    EXPECT_EQ(qbtest::ReadFile(user_file).find("4321"), std::string::npos);
    EXPECT_FALSE(fs::exists(common_file));

    jxcfg::CPreference loaded(&channel);
    loaded.GetPreferenceData();
    EXPECT_EQ(loaded.Data().m_nLanguage, 2);
    EXPECT_EQ(loaded.GetContentFont(), 3);
    EXPECT_EQ(loaded.GetUiFont(), 4);
    EXPECT_EQ(loaded.GetColorTheme(), 2);
    EXPECT_EQ(loaded.IsMultiScreenPin(), 0);
    EXPECT_EQ(loaded.IsConfirmPopupOrder(), 0);
    EXPECT_EQ(loaded.IsDealConfirmPopup(), 0);
    EXPECT_EQ(loaded.GetDefaultOrderValue(), 70000);
    EXPECT_STREQ(loaded.GetDefaultMainAccount(), "12345678-01");
    EXPECT_EQ(loaded.IsAlwaysOnTop(), 1);
    EXPECT_EQ(loaded.IsAutoSaveSetting(), 0);
    EXPECT_EQ(loaded.IsNVDR(), 1);
    EXPECT_EQ(loaded.IsNoticeMessage(), 0);
    // The choice to keep the PIN isn't stored either, so a new object starts without it.
    EXPECT_EQ(loaded.IsAccountPINSave(), 0);
    EXPECT_STREQ(loaded.GetAccountPIN(), "");
    EXPECT_EQ(loaded.GetMaxOrderValue(), 10000000);
}

TEST_F(PreferenceTest, SavingReplacesTheFileOnceAndOnlyWhenSomethingChanged) {
    fs::create_directories(trade + "/User");
    // The file has a comment and a key that the record doesn't know. Both must survive a save,
    // with the new settings added behind them.
    qbtest::WriteFile(user_file, "; the user's own note\r\n[MAIN]\r\nOther=kept\r\n");
    // The watch begins after the file is made, so that write isn't among the events.
    qbtest::FolderWrites writes(trade + "/User");
    ASSERT_TRUE(writes.Take().empty());

    // The first save writes every setting in one new file put in place by a rename.
    jxcfg::CPreference preference(&channel);
    preference.GetPreferenceData();
    preference.SetPreferenceData();
    auto seen = writes.Take();
    ASSERT_EQ(std::count(seen.begin(), seen.end(), "moved Quillbarrow.ini"), 1) << seen.size();
    // A rename puts a complete file in place, so a reader finds either the old or the new content.
    // A write into the file itself would show up as "written".
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "written Quillbarrow.ini"), 0);
    const std::string first = qbtest::ReadFile(user_file);
    // Searching backwards from position 0 can match only at the start, so this tests that the file
    // begins with the old text, followed by the first new setting.
    EXPECT_EQ(first.rfind("; the user's own note\r\n[MAIN]\r\nOther=kept\r\nLanguage=0\r\n", 0), 0u) << first;

    // Loading and saving again changes nothing, so nothing is written.
    jxcfg::CPreference again(&channel);
    again.GetPreferenceData();
    again.SetPreferenceData();
    EXPECT_TRUE(writes.Take().empty());
    EXPECT_EQ(qbtest::ReadFile(user_file), first);

    // Two changes: one replacement, with those two lines new and the rest as it was.
    again.SetColorTheme(3);
    again.SetNVDR(1);
    again.SetPreferenceData();
    seen = writes.Take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "moved Quillbarrow.ini"), 1) << seen.size();
    std::string expected = first;
    // The replaced lengths are those of the old texts, 7 for Theme=1 and 6 for NVDR=0. The
    // expected file is built from the first save, so a change in line order or line ends would
    // fail as well.
    expected.replace(expected.find("Theme=1"), 7, "Theme=3");
    expected.replace(expected.find("NVDR=0"), 6, "NVDR=1");
    EXPECT_EQ(qbtest::ReadFile(user_file), expected);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(trade + "/User"), fs::directory_iterator()), 1);
}

// The account is limited to 260 characters: of the 300 in the file the first 260 are kept. The two
// order limits come from the common file instead of the defaults.
TEST_F(PreferenceTest, LongAccountIsCutAndCommonLimitsAreRead) {
    qbtest::WriteFile(user_file, "[MAIN]\r\nDefaultMainAccount=" + std::string(300, '7') + "\r\n");
    qbtest::WriteFile(common_file, "[MAIN]\r\nMaxOrderValue=2000000\r\nMinimumOrdervalue=1000\r\n");
    jxcfg::CPreference preference(&channel);
    preference.GetPreferenceData();
    EXPECT_EQ(std::string(preference.GetDefaultMainAccount()), std::string(260, '7'));
    EXPECT_EQ(preference.GetMaxOrderValue(), 2000000);
    EXPECT_EQ(preference.GetMinimumOrderValue(), 1000);
}

TEST_F(PreferenceTest, ResetKeepsMaximumAndRereadsMinimum) {
    qbtest::WriteFile(common_file, "[MAIN]\r\nMaxOrderValue=2000000\r\nMinimumOrdervalue=1000\r\n");
    jxcfg::CPreference preference(&channel);
    preference.GetPreferenceData();
    preference.SetColorTheme(2);
    preference.SetContentFont(3);
    preference.SetDefaultMainAccount("1");
    preference.SetAccountPINSave(1, "9999");
    preference.SetResetPin(1);
    preference.SetResetAllSetting(1);
    // The 5 is in memory only. The file is then rewritten with new limits, so the checks can tell
    // a value that was kept from one that was read again.
    preference.SetMinimumOrderValue(5);
    qbtest::WriteFile(common_file, "[MAIN]\r\nMaxOrderValue=3\r\nMinimumOrdervalue=2000\r\n");

    EXPECT_EQ(preference.ResetAllSetting(), 1);
    EXPECT_EQ(preference.GetColorTheme(), 1);
    EXPECT_EQ(preference.GetContentFont(), 0);
    EXPECT_STREQ(preference.GetDefaultMainAccount(), "");
    EXPECT_EQ(preference.IsAccountPINSave(), 0);
    EXPECT_STREQ(preference.GetAccountPIN(), "");
    // The reset leaves the loaded maximum of 2000000 alone although the file now says 3, while the
    // minimum of 5 gives way to the 2000 in the file.
    EXPECT_EQ(preference.GetMaxOrderValue(), 2000000);
    EXPECT_EQ(preference.GetMinimumOrderValue(), 2000);
    // Both reset flags outlive the reset, unlike the ordinary settings and the PIN.
    EXPECT_EQ(preference.IsResetPin(), 1);
    EXPECT_EQ(preference.IsResetAllSetting(), 1);
    // Nothing is written.
    EXPECT_FALSE(fs::exists(user_file));
}

TEST_F(PreferenceTest, WithoutRootPathNoFileIsReadOrWritten) {
    ASSERT_TRUE(pal::Registry::DeleteTree(pal::HKEY_CURRENT_USER, kTradeKey));
    // With an empty root a path could end up in the working directory or at the top of the disk.
    // The test moves to an empty folder, where a stray file would be seen, and the ScopedCwd
    // object goes back at the end.
    const std::string cwd = qbtest::MakeTempSubdir(qbtest::PerTest("cwd"));
    const zelmng_test::ScopedCwd restore_cwd;
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    // Such a file may already be on the machine, so the test compares before and after instead of
    // requiring that there is none.
    const bool existed_before = fs::exists("/user/Quillbarrow.ini");

    jxcfg::CPreference preference(&channel);
    preference.SetColorTheme(2);
    preference.SetPreferenceData();
    preference.GetPreferenceData();
    // The saved theme 2 went nowhere, so the load that follows brings back the default 1.
    EXPECT_EQ(preference.GetColorTheme(), 1);
    EXPECT_EQ(fs::exists("/user/Quillbarrow.ini"), existed_before);
    EXPECT_TRUE(fs::is_empty(cwd));
}

TEST_F(PreferenceTest, KeptPinPostsTheChangeNoticeToTheMainWindow) {
    channel.main_window = 55;
    jxcfg::CPreference preference(&channel);
    // A null PIN is stored as an empty text, and the call returns the flag it was given. The
    // notice is posted even so.
    EXPECT_EQ(preference.SetAccountPINSave(1, nullptr), 1);
    EXPECT_EQ(preference.IsAccountPINSave(), 1);
    EXPECT_STREQ(preference.GetAccountPIN(), "");
    ASSERT_EQ(channel.posted.size(), 1u);
    EXPECT_EQ(channel.posted[0].window, 55u);
    EXPECT_EQ(channel.posted[0].message, 0x7E01u);
    EXPECT_EQ(channel.posted[0].wparam, 0u);
    EXPECT_EQ(channel.posted[0].lparam, 2);

    // No main window: nothing is posted.
    channel.main_window = 0;
    EXPECT_EQ(preference.SetAccountPINSave(0, "1"), 0);
    // The count includes the notice from the first call, so 1 means that the second call added
    // none.
    EXPECT_EQ(channel.posted.size(), 1u);
}

}  // namespace
