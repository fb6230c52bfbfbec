// Setting records: settings dialogs, first-use marks, trace files, forced sends and clearing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "folder_writes.h"
#include "pal/profile.h"
#include "pal/text.h"
#include "trace_fixture.h"
#include "zelutil/dailylog.h"

namespace {

namespace fs = std::filesystem;
using zelmng::CMngLog;
using zelmng_test::TraceTest;

// The name appears in the client log beside the value, while the records sent and the screen's
// trace file identify a setting by its id alone.
struct Entry {
    pal::WORD id;
    std::string name;
    std::string value;
};

// Each item is keyed by its id padded to four digits, so id 2 is reached as "k0002" and the map's
// order follows the ids up to 9999. Two entries with the same id would leave only the later one.
zelmng::CConfigDlg Dialog(int screen, pal::WORD dialog_id, const std::vector<Entry>& entries) {
    zelmng::CConfigDlg dialog;
    dialog.nScreen = screen;
    dialog.wDlgId = dialog_id;
    for (const Entry& e : entries) {
        char key[16];
        std::snprintf(key, sizeof key, "k%04d", e.id);
        dialog.mapItems[key] = {e.id, e.name, e.value, 0};
    }
    return dialog;
}

// The record texts of a setting report for a screen, in order.
std::vector<std::string> SettingTexts(const std::string& report, int screen) {
    // A record reads "T=", nine digits, ";S=", the screen in five digits, "|" and the text. From
    // "T=091500123;S=12345|0001=red;" the capture is "0001=red;". The lookahead stops at the next
    // record's head without consuming it, so that record can match in turn. The text may hold no
    // "|", which is why a value with an unescaped one would make its record drop out of the
    // result.
    char head[32];
    std::snprintf(head, sizeof head, ";S=%05d\\|", screen);
    const std::regex record(std::string("T=\\d{9}") + head + "([^|]*?)(?=T=\\d{9};S=|$)");
    std::vector<std::string> out;
    for (std::sregex_iterator it(report.begin(), report.end(), record), end; it != end; ++it)
        out.push_back((*it)[1]);
    return out;
}

class ConfigTest : public TraceTest {
protected:
    void SetUp() override {
        TraceTest::SetUp();
        // Only the user folder is created here. The paths below it are just computed, and the
        // trace folder itself appears when SetTraceFolder is given the user folder.
        user = qbtest::MakeTempSubdir(qbtest::PerTest("trade/User"));
        folder = user + "/trace";
        usertrace = folder + "/usertrace.ini";
    }
    void StartWithFolder() {
        StartTrace();
        trace.SetTraceFolder(user.c_str());
        ConnectConsole();
    }
    // An absent mark reads as an empty string, which keeps "never reported" apart from the "0"
    // that clearing writes.
    std::string Mark(const char* key) { return pal::Profile::Get("CONFIG", key, "", usertrace); }
    std::string LogFile() { return qbtest::ReadFile(zelutil::dailylog::TodayFileName(userlog.LogFolder())); }

    std::string user;
    std::string folder;
    std::string usertrace;
};

// Marks are named by the screen in five digits and the dialog id in three, so screen 12345 with
// dialog 7 gives "12345_007". While the mark is not set, an apply sends every entry; once it is
// "1", only entries flagged as changed go out.
TEST_F(ConfigTest, FirstApplyReportsEverythingThenOnlyChanges) {
    StartWithFolder();
    EXPECT_TRUE(fs::is_directory(folder));
    auto dialog = Dialog(12345, 7, {{1, "Color", "red"}, {2, "Size", "10"}, {3, "Mode", "a"}});

    trace.ConfigStart();
    EXPECT_TRUE(trace.IsDialogOpen());
    trace.ConfigApply(&dialog, true);
    EXPECT_EQ(Mark("12345_007"), "1");
    EXPECT_EQ(SettingTexts(SettingReport(), 12345), std::vector<std::string>{"0001=red;0002=10;0003=a;"});
    // The first report also goes to the client log, which is flushed to the daily log file.
    EXPECT_NE(LogFile().find("    1 \t Color \t red"), std::string::npos);
    EXPECT_NE(LogFile().find("    3 \t Mode \t a"), std::string::npos);
    // Init(1) tells of a first report: all three settings count as changed although the test has
    // flagged none of them.
    EXPECT_EQ(
        console.Matching(pal::ToCp949("Modal(1)_Init(1)_설정_총개수(3)_변경(3)_-_대화상자_Apply")).size(),
        1u);

    // Value and flag are set together, since after the first report the flag decides what is sent.
    // The apply clears it again, so the same change is not reported twice.
    dialog.mapItems["k0002"].strValue = "12";
    dialog.mapItems["k0002"].bChanged = 1;
    trace.ConfigApply(&dialog, true);
    EXPECT_EQ(SettingTexts(SettingReport(), 12345), std::vector<std::string>{"0002=12;"});
    EXPECT_EQ(dialog.mapItems["k0002"].bChanged, 0);

    // Without the dialog id the mark is another one.
    trace.ConfigApply(&dialog, false);
    // With the last argument false the dialog id counts as 0, giving a separate mark and with it a
    // first report of its own.
    EXPECT_EQ(Mark("12345_000"), "1");

    // The pending-write timer writes the entries to the screen's trace file, in one rewrite.
    qbtest::FolderWrites writes(folder);
    // The watch must be in place before the time is advanced, or the rewrite would go uncounted.
    // Three applies have queued entries by now, yet one replacement of the file is expected,
    // holding the latest value 12 for id 2.
    ASSERT_TRUE(writes.Watching());
    Advance(165000);
    EXPECT_EQ(writes.Replacements("12345.ini"), 1);
    const std::string screen_file = folder + "/12345.ini";
    EXPECT_EQ(pal::Profile::Get("CONFIG", "0001", "", screen_file), "red");
    EXPECT_EQ(pal::Profile::Get("CONFIG", "0002", "", screen_file), "12");
    EXPECT_EQ(pal::Profile::Get("CONFIG", "0003", "", screen_file), "a");
}

// Each entry takes 26 bytes: "0001=", twenty letters and ";". A record is closed once it has
// passed 512 bytes, so 19 entries (494) are too few and 20 (520) close it. The 110 entries
// therefore give five records of 20 and a sixth with the last 10, or 260 bytes.
TEST_F(ConfigTest, ManyEntriesSplitIntoRecordsJustOver512) {
    StartWithFolder();
    std::vector<Entry> entries;
    for (pal::WORD id = 1; id <= 110; ++id)
        entries.push_back({id, "n", std::string(20, 'v')});
    auto dialog = Dialog(12345, 1, entries);
    trace.ConfigStart();
    trace.ConfigApply(&dialog, true);
    const auto texts = SettingTexts(SettingReport(), 12345);
    ASSERT_EQ(texts.size(), 6u);
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The last record holds whatever is left and may be short, so the bounds apply to the
        // others. A record passes 512 by less than one entry, hence the upper limit of 512 + 26.
        if (i + 1 < texts.size()) {
            EXPECT_GT(texts[i].size(), 512u);
            EXPECT_LE(texts[i].size(), 512u + 26u);
        }
        joined += texts[i];
    }
    std::string expected;
    for (const Entry& e : entries) {
        char piece[64];
        std::snprintf(piece, sizeof piece, "%04d=%s;", e.id, e.value.c_str());
        expected += piece;
    }
    // Joining the records must give back every entry in id order, which shows that no entry is
    // lost, repeated or moved at a record boundary.
    EXPECT_EQ(joined, expected);
}

TEST_F(ConfigTest, CancelledEndOnlyClosesTheDialog) {
    StartWithFolder();
    auto dialog = Dialog(12345, 7, {{1, "Color", "red"}});
    // Applying needs an open dialog.
    trace.ConfigApply(&dialog, true);
    EXPECT_EQ(trace.WaitingSettings(), 0u);

    trace.ConfigStart();
    // A first argument of 0 means the dialog was cancelled: nothing waits to be sent and no
    // first-use mark is set.
    trace.ConfigEnd(0, &dialog, 0, true);
    EXPECT_FALSE(trace.IsDialogOpen());
    EXPECT_EQ(trace.WaitingSettings(), 0u);
    EXPECT_EQ(Mark("12345_007"), "");
    EXPECT_EQ(console.Matching(pal::ToCp949("대화상자_종료_Modal(FALSE)")).size(), 1u);
    // The time is moved past the pending write, so the missing file shows that nothing was queued
    // and not merely that the write was still to come.
    Advance(165000);
    EXPECT_FALSE(fs::exists(folder + "/12345.ini"));

    // An accepted end reports and closes.
    trace.ConfigStart();
    // The cancelled end left no mark, so this accepted end is still the first report of the dialog
    // and sends its entry without a changed flag.
    trace.ConfigEnd(1, &dialog, 0, true);
    EXPECT_FALSE(trace.IsDialogOpen());
    EXPECT_EQ(trace.WaitingSettings(), 1u);
    EXPECT_EQ(
        console.Matching(pal::ToCp949("Modal(0)_Init(1)_설정_총개수(1)_변경(1)_-_대화상자_종료")).size(), 1u);
}

TEST_F(ConfigTest, ClearingResetsMarksAndDeletesFiles) {
    StartWithFolder();
    // The files are written straight into the trace folder, which exists only after
    // StartWithFolder. Two dialogs of one screen and one of another let the test tell the scopes
    // of clearing apart.
    qbtest::WriteFile(usertrace, "[CONFIG]\r\n12345_001=1\r\n12345_007=1\r\n54321_001=1\r\n");
    qbtest::WriteFile(folder + "/12345.ini", "[CONFIG]\r\n0001=red\r\n");
    qbtest::WriteFile(folder + "/54321.ini", "[CONFIG]\r\n0001=blue\r\n");

    // The id 9998 covers all dialogs of the given screen: both of its marks become "0" and its
    // trace file goes, while the other screen keeps both mark and file.
    trace.Config_Clear(12345, 9998);
    EXPECT_EQ(Mark("12345_001"), "0");
    EXPECT_EQ(Mark("12345_007"), "0");
    EXPECT_EQ(Mark("54321_001"), "1");
    EXPECT_FALSE(fs::exists(folder + "/12345.ini"));
    EXPECT_TRUE(fs::exists(folder + "/54321.ini"));

    // An ordinary id resets the mark of that one dialog.
    trace.Config_Clear(54321, 1);
    EXPECT_EQ(Mark("54321_001"), "0");

    // Screen 0 with 9999 empties the whole folder, including usertrace.ini, so the marks go with
    // it.
    trace.Config_Clear(0, 9999);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(ConfigTest, ForcedSendResendsTheStoredSettings) {
    StartWithFolder();
    // Screen 0 arms no timer.
    trace.SetForcedSend(0, 0);
    EXPECT_FALSE(trace.Timer(CMngLog::kForcedSendTimer).IsRunning());

    qbtest::WriteFile(folder + "/12345.ini", "[CONFIG]\r\n0001=red\r\n0002=10\r\n0003=a|b\r\n");
    struct Case {
        int id;
        std::vector<std::string> texts;
        int count;
    };
    // Id 0 sends all stored entries as id and value pairs, with the "|" inside a value turned into
    // "*". Another id sends the bare value of that key, as "10" for id 2.
    const Case cases[] = {
        {0, {"0001=red;0002=10;0003=a*b;"}, 1},
        {2, {"10"}, 1},
        {9, {}, 1},  // a missing key: an empty record that counts but adds no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        trace.SetForcedSend(12345, c.id);
        EXPECT_TRUE(trace.Timer(CMngLog::kForcedSendTimer).IsRunning());
        // Stopping one step short of 180000 pins the delay exactly. The timer must also have
        // stopped after firing, because the next case arms it afresh.
        Advance(179999);
        EXPECT_EQ(trace.WaitingSettings(), 0u);
        Advance(1);
        EXPECT_FALSE(trace.Timer(CMngLog::kForcedSendTimer).IsRunning());
        int count = 0;
        EXPECT_EQ(SettingTexts(SettingReport(61440, &count), 12345), c.texts);
        EXPECT_EQ(count, c.count);
    }
    EXPECT_EQ(console.Matching("TRCODE(12345)_EVENT(0002)").size(), 1u);
}

// In a value "|" becomes "*" and ";" becomes "!", since those characters separate records and
// entries: "a|b;c" is sent as "a*b!c". Values whose name marks a secret are replaced by "****"
// whatever their length.
TEST_F(ConfigTest, SettingValuesAreEscapedAndSecretsMasked) {
    StartWithFolder();
    auto dialog = Dialog(12345, 7,
                         {{1, "Note", "a|b;c"},
                          {2, "AccountPIN", "9173"},
                          {3, pal::ToCp949("계좌비밀번호"), "8642"},
                          {4, "Spin", "7"},
                          {5, "UserPassword", "pw"},
                          // Names that hold a secret's letters but no secret: sent as they are.
                          {6, "Pinned", "1"},
                          {7, "Spinner", "2"},
                          {8, "Happiness", "3"},
                          {9, "SPIN_SPEED", "4"},
                          {10, "SHIPPING", "5"},
                          {11, "OPINION", "6"},
                          {12, "pin", "1357"},
                          {13, "NewPassword", "2468"}});
    trace.ConfigStart();
    trace.ConfigApply(&dialog, true);
    const std::string report = SettingReport();
    const auto texts = SettingTexts(report, 12345);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "0001=a*b!c;0002=****;0003=****;0004=7;0005=****;0006=1;0007=2;0008=3;0009=4;0010=5;0011=6;"
              "0012=****;0013=****;");
    // The batch parses back: every piece between ';' is an id and a value.
    const std::string body = report.substr(report.find('|') + 1);
    for (std::size_t start = 0, end; (end = body.find(';', start)) != std::string::npos; start = end + 1) {
        EXPECT_TRUE(std::regex_match(body.substr(start, end - start), std::regex("\\d{4}=[^|;=]*")));
    }
    // The trace file is written by the pending-write timer, so the time has to pass before the
    // file can be searched.
    Advance(165000);
    for (const std::string& text : {LogFile(), qbtest::ReadFile(folder + "/12345.ini")}) {
        EXPECT_EQ(text.find("9173"), std::string::npos);
        EXPECT_EQ(text.find("8642"), std::string::npos);
        EXPECT_EQ(text.find("=pw"), std::string::npos);
        EXPECT_EQ(text.find("1357"), std::string::npos);
        EXPECT_EQ(text.find("2468"), std::string::npos);
        // The mask must be present, which shows that the secret entries were written in masked
        // form and not simply left out.
        EXPECT_NE(text.find("****"), std::string::npos);
    }
    EXPECT_NE(LogFile().find("OPINION \t 6"), std::string::npos);
    for (const std::string& line : console.Lines()) {
        EXPECT_EQ(line.find("9173"), std::string::npos);
        EXPECT_EQ(line.find("8642"), std::string::npos);
    }
}

// A secret is known by the words of its name, however the name is written: split at "_", digits,
// blanks and changes of case. Ordinary names that only hold a secret's letters stay plain.
TEST(SecretSettingNames, AreFoundByTheWordsOfTheName) {
    // Setting names arrive in code page 949, so the Korean ones are converted before the test
    // passes them on.
    const std::string korean_account_password = pal::ToCp949("계좌비밀번호");
    const std::string korean_cert_code = pal::ToCp949("인증서암호");
    // "AccountPIN" falls apart into "Account" and "PIN", but "PINNO", "USERPASSWORD" and
    // "SECRETKEY" offer no place to split. They are here because comparing whole words with "PIN"
    // or "PASSWORD" alone would miss them.
    for (const std::string& name : {std::string("PIN"),
                                    std::string("pin"),
                                    std::string("PIN_NO"),
                                    std::string("PINNO"),
                                    std::string("AccountPIN"),
                                    std::string("ACCOUNT_PIN"),
                                    std::string("PASSWORD"),
                                    std::string("passwd"),
                                    std::string("USERPASSWORD"),
                                    std::string("CERT_PASSWORD"),
                                    std::string("SECRETKEY"),
                                    std::string("NewPassword"),
                                    std::string("UserCommPassword"),
                                    std::string("AutoStart_PWD"),
                                    std::string("TradePIN"),
                                    std::string("OrderPwd"),
                                    std::string("PIN2"),
                                    std::string("Password2"),
                                    std::string("PinNumber"),
                                    std::string("PINNumber"),
                                    std::string("my pin"),
                                    std::string("2ndPin"),
                                    korean_account_password,
                                    korean_cert_code}) {
        EXPECT_TRUE(zelmng::IsSecretSettingName(name)) << name;
    }
    // "PINNED_ROWS" and "SPIN_SPEED" do split, yet none of their words is a secret's. An empty
    // name counts as no secret.
    for (const char* name : {"Pinned", "SPIN_SPEED", "SHIPPING", "OPINION", "Spin", "Spinner", "Happiness",
                             "TypingSpeed", "PINNED_ROWS", "Color", "Opinion2", ""}) {
        EXPECT_FALSE(zelmng::IsSecretSettingName(name)) << name;
    }
}

TEST_F(ConfigTest, WithoutATraceFolderEveryReportIsCompleteAndNoFileIsWritten) {
    const std::string cwd = qbtest::MakeTempSubdir(qbtest::PerTest("cwd"));
    const zelmng_test::ScopedCwd restore_cwd;
    // The working folder is a fresh empty one, so a file written by a relative path would show up
    // in it.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    StartTrace();
    // A null and an empty folder are both accepted and leave the trace without one.
    trace.SetTraceFolder(nullptr);
    trace.SetTraceFolder("");
    EXPECT_EQ(trace.TraceFolder(), "");
    auto dialog = Dialog(12345, 7, {{1, "Color", "red"}, {2, "Size", "10"}});
    trace.ConfigStart();
    trace.ConfigApply(&dialog, true);
    trace.ConfigApply(&dialog, true);
    const auto texts = SettingTexts(SettingReport(), 12345);
    // With no folder there is nowhere to keep a first-use mark, so the second apply is again a
    // first report and repeats both entries unflagged.
    EXPECT_EQ(texts, (std::vector<std::string>{"0001=red;0002=10;", "0001=red;0002=10;"}));
    // Clearing and a forced send must also do nothing here. The report above has already taken the
    // waiting records, so the count of 0 after the full delay shows that the forced send added
    // none.
    trace.Config_Clear(12345, 9999);
    trace.SetForcedSend(12345, 0);
    Advance(180000);
    EXPECT_EQ(trace.WaitingSettings(), 0u);
    EXPECT_TRUE(fs::is_empty(cwd));
    // This is the path that joining an empty root with the usual file name would give.
    EXPECT_FALSE(fs::exists("/trace/usertrace.ini"));
}

}  // namespace
