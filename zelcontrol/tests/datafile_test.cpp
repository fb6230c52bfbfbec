// The INI data file: its reading rules, its writing, and the code editor's settings file.

#include <QCoreApplication>

#include "../trading/datafile.h"
#include "pal/debug.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "trading_env.h"
#include "zelcontrol/codeitem.h"

using namespace tradingtest;

namespace {

using DataFileTest = TradingTest;

// The constructor parses the whole text once and the expectations query that one object, so the
// order of the lines matters: a comment line belongs to the key or section that follows it.
TEST_F(DataFileTest, LinesAreReadByTheirRules) {
    const std::string path = Path("a.ini");
    qbtest::WriteFile(path,
                      "top=1\r\n;first\r\n;second\r\n[Colors]\r\nWidth = 12\r\nwidth=13\r\n"
                      "Key  =  value  \r\ntime=12:30\r\na:b=c\r\nname=\r\nlonely\r\n;note\r\nafter=1\r\n"
                      "[abc] x\r\n[abc\r\nk=" +
                          std::string(600, 'v') + "\r\n[Tail]\r\nlast=1");
    CDataFile f(path);
    // The five are the unnamed section for keys before the first header, then Colors, "abc x",
    // "abc" and Tail.
    ASSERT_EQ(f.SectionCount(), 5);
    EXPECT_EQ(f.m_Sections[0].name, "");
    EXPECT_EQ(f.GetKey("top", "")->value, "1");
    // A repeated key overwrites the value but keeps the first spelling: "Width = 12" followed by
    // "width=13" leaves one key named Width with the value 13.
    DataFileKey* w = f.GetKey("WIDTH", "colors");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->key, "Width");
    EXPECT_EQ(w->value, "13");
    EXPECT_EQ(f.GetKey("Key", "Colors")->value, "value");
    // The first '=' or ':' ends the name and the rest is value: "time=12:30" splits at '=',
    // "a:b=c" at ':'.
    EXPECT_EQ(f.GetKey("time", "Colors")->value, "12:30");
    EXPECT_EQ(f.GetKey("a", "Colors")->value, "b=c");
    // A key without a value is not kept, so the lookup gives null rather than an empty value.
    EXPECT_EQ(f.GetKey("name", "Colors"), nullptr);
    // Each comment line is stored with a line break in front, so two lines give
    // "\n;first\n;second".
    EXPECT_EQ(f.GetKey("after", "Colors")->comment, "\n;note");
    EXPECT_EQ(f.m_Sections[1].comment, "\n;first\n;second");
    // Text behind the closing bracket joins the name, and a header that lacks the bracket still
    // opens a section.
    EXPECT_NE(f.GetSection("abc x"), nullptr);
    EXPECT_EQ(f.GetKey("k", "abc")->value.size(), 600u);
    // Names compare without regard to the case of ASCII letters only, never of a CP949 trail byte.
    EXPECT_TRUE(f.CreateSection("\xB0\x61", ""));
    // 0xB0 0x61 is one two-byte character whose second byte equals 'a'. Folding byte by byte would
    // make it match 0xB0 0x41.
    EXPECT_EQ(f.GetSection("\xB0\x41"), nullptr);
    EXPECT_NE(f.GetSection("COLORS"), nullptr);
    // A long line does not end the reading.
    EXPECT_EQ(f.GetKey("last", "Tail")->value, "1");
}

TEST_F(DataFileTest, SaveWritesWhatReadsBack) {
    const std::string path = Path("b.ini");
    qbtest::WriteFile(path, "loose=1\r\n;first\r\n;second\r\nk=v\r\n[S]\r\nx=1\r\n");
    {
        CDataFile f(path);
        // The section New does not exist yet and is created on the way; with the flags cleared
        // below, the same kind of call for Nowhere is refused.
        EXPECT_TRUE(f.SetValue("n", "v2", "note", "New"));
        EXPECT_TRUE(f.SetValue("x", "", "", "S"));  // emptied: left out of the file
        EXPECT_FALSE(f.SetValue("missing", "", "", "S"));
        EXPECT_TRUE(f.SetInt("i", -5, "", "S"));
        f.m_Flags = 0;
        EXPECT_FALSE(f.SetValue("a", "b", "", "Nowhere"));
        EXPECT_TRUE(f.Save());
    }
    // The break that starts a stored comment becomes the blank line above it, and "note" gains its
    // semicolon. Reading back yields a single leading break again.
    EXPECT_EQ(
        qbtest::ReadFile(path),
        "loose=1\r\n\r\n;first\r\n;second\r\nk=v\r\n\r\n[S]\r\ni=-5\r\n\r\n[New]\r\n\r\n; note\r\nn=v2\r\n");
    CDataFile again(path);
    EXPECT_EQ(again.GetKey("n", "new")->comment, "\n; note");
    EXPECT_TRUE(again.DeleteSection("s"));
    EXPECT_FALSE(again.DeleteSection("S"));
    // The reports go to the standard output and the debug output alike.
    std::string debug;
    // The sink holds a reference to the local string, so the earlier sink must be back before the
    // test ends.
    const pal::DebugSink before = pal::SetDebugOutputSink([&debug](std::string_view text) { debug += text; });
    testing::internal::CaptureStdout();
    CDataFile none(Path("none.ini"));
    EXPECT_FALSE(none.Save());
    CDataFile lost(Path("no/such/folder/c.ini"));
    lost.SetValue("k", "v", "", "S");
    EXPECT_FALSE(lost.Save());
    // Each constructor reports its absent file. The first save then has no content to write, while
    // the second has a key but no folder to write it into.
    const std::string reports =
        "<info> [CDataFile::Load] Unable to open file. Does it exist?\n"
        "<info> [CDataFile::Save] Nothing to save.\n"
        "<info> [CDataFile::Load] Unable to open file. Does it exist?\n"
        "<error> [CDataFile::Save] Unable to save file.\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), reports);
    pal::SetDebugOutputSink(before);
    EXPECT_EQ(debug, reports);
}

TEST_F(DataFileTest, CodeEditorSettingsFile) {
    char path[256];
    EXPECT_EQ(GetCodeEditorIniPath(0x8, path), 0);
    EXPECT_STREQ(path, "");
    ASSERT_EQ(GetCodeEditorIniPath(CCES_INDEX, path), 1);
    EXPECT_EQ(std::string(path), Path("CodeEditor.ini"));
    pal::Profile::WriteString("STOCKEDIT", "AutoTime", "7", path);
    pal::Profile::WriteString("STOCKEDIT", "DefBtnNDMoney", "32", path);
    EXPECT_EQ(ReadCodeEditorSettings(CCES_STOCK).autoTime, 7);
    EXPECT_EQ(ReadCodeEditorSettings(CCES_STOCK).defButtonMode, 8);
    EXPECT_EQ(ReadCodeEditorSettings(CCES_INDEX).autoTime, 3);  // no [STOCKEDIT] read
    // With the style 0x200 nothing is written, which the fallback "none" proves; the same call
    // with style 0 stores 1.
    WriteCodeEditorAutoList(CCES_STOCK, 0x200, 1);
    EXPECT_EQ(pal::Profile::Get("STOCKEDIT", "AutoListBoxView", "none", path), "none");
    WriteCodeEditorAutoList(CCES_STOCK, 0, 1);
    EXPECT_EQ(pal::Profile::Get("STOCKEDIT", "AutoListBoxView", "none", path), "1");
    WriteHistoryPopupSize(CCES_STOCK, 80, 300, 200);
    EXPECT_EQ(pal::Profile::Get("LISTWINDOW", "CX", "", path), "300");
    EXPECT_EQ(ReadHistoryPopupVectored(CCES_STOCK), 0);
    // The user's locale never changes how numbers are read.
    SetUserDefaultLocale(0);
    // In a locale with a decimal comma, atof would stop at the point and return 1.
    EXPECT_EQ(std::atof("1.5"), 1.5);
}

// The code editor's settings that cannot be written (its folder cannot be made: a file is in the
// way) are told to the user once, with the folder, however many of them fail.
TEST_F(DataFileTest, CodeEditorSettingsThatCannotBeWrittenAreTold) {
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    // A plain file where a parent folder is needed makes creating the folder fail.
    qbtest::WriteFile(Path("in the way"), "a file");
    const std::string folder = Path("in the way/User");
    zelcontrol::trading::SetUserFolderForTest(folder);
    WriteCodeEditorAutoList(CCES_STOCK, 0, 1);
    WriteHistoryPopupSize(CCES_STOCK, 80, 300, 200);
    ASSERT_TRUE(paltest::WaitUntil([&] { return !boxes.empty(); }, 20000));
    // One more pass over the event queue gives a second box the chance to appear before the count
    // is checked.
    QCoreApplication::processEvents();
    // The folder and the hook are put back before the count is asserted, because a failing ASSERT
    // leaves the test at once.
    zelcontrol::trading::SetUserFolderForTest(user);
    pal::SetMessageBoxHook({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("settings could not be saved in " + folder), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(folder + "/CodeEditor.ini"), std::string::npos) << boxes[0];
}

}  // namespace
