// The code editor's files at their edges: the settings file under a long user folder, and the
// code history when an older history file is there but cannot be read.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "codehistory.h"
#include "datafile.h"
#include "qbtest.h"
#include "trading_env.h"
#include "zelcontrol/codeitem.h"

using namespace tradingtest;
using zelcontrol::trading::CCexCodeHistory;

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

using CodeEditorFilesTest = TradingTest;

// Whatever the length of the user folder, the settings are read from and written to
// "<folder>/CodeEditor.ini" or not at all: never a file of a cut name.
TEST_F(CodeEditorFilesTest, TheSettingsFileIsNeverACutName) {
    struct Case {
        std::size_t folderLength;  // the length of the user folder's path
    };
    for (const Case& c : {Case{200}, Case{245}}) {
        SCOPED_TRACE(c.folderLength);
        ASSERT_LT(user.size() + 2, c.folderLength) << "the test's own folder is too long already";
        const std::string folder = user + "/" + std::string(c.folderLength - user.size() - 1, 'd');
        ASSERT_TRUE(fs::create_directories(folder));
        zelcontrol::trading::SetUserFolderForTest(folder);
        const std::string ini = folder + "/CodeEditor.ini";
        qbtest::WriteFile(ini, "[STOCKEDIT]\r\nDefBtnNDMoney=16\r\n");

        char path[256] = "";
        const int named = GetCodeEditorIniPath(CCES_STOCK, path);
        EXPECT_TRUE(named == 0 || ini == path) << "path given: " << path;
        WriteCodeEditorAutoList(CCES_STOCK, 0, 1);
        EXPECT_EQ(Names(folder), std::set<std::string>{"CodeEditor.ini"});
        zelcontrol::trading::SetUserFolderForTest(user);
    }
}

// An older history file that cannot be read costs the history once at most: it is set aside
// under another name, its bytes kept, and the runs after it read the current file again.
TEST_F(CodeEditorFilesTest, AnUnreadableOlderHistoryFileDoesNotHideTheLaterRuns) {
    struct Case {
        const char* file;
        const char* aside;
        bool noPermission;  // mode 000; otherwise a link to a file whose reading fails
    };
    const Case cases[] = {
        {"HISTORY2.DAT", "__HISTORY2.DAT__", true},
        {"HISTORY2.DAT", "__HISTORY2.DAT__", false},
        {"HISTORY3.DAT", "__HISTORY3.DAT__", true},
        {"HISTORY3.DAT", "__HISTORY3.DAT__", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) +
                     (c.noPermission ? " without read permission" : " failing to read"));
        const std::string path = Path(c.file);
        if (c.noPermission) {
            qbtest::WriteFile(path, "A000007\r\n");
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            if (::access(path.c_str(), R_OK) ==
                0) {  // a user who reads every file: the next row stands for it
                std::error_code ec;
                fs::remove(path, ec);
                continue;
            }
        } else {
            fs::create_symlink("/proc/self/mem", path);  // opens, but reading its start fails
        }
        struct Run {
            const char* added;        // the code the run adds, then saved at its end
            const char* historyThen;  // the history the run starts with
        };
        const Run runs[] = {{"A000005", ""}, {"A000006", "A000005"}, {nullptr, "A000006 A000005"}};
        for (const Run& r : runs) {
            CCexCodeHistory h;
            std::vector<CexHistoryEntry*> list;
            h.GetCodeList(CCES_STOCK, &list);
            std::string codes;
            for (const CexHistoryEntry* e : list)
                codes += (codes.empty() ? "" : " ") + std::string(e->code);
            EXPECT_EQ(codes, r.historyThen);
            if (r.added != nullptr) h.AddCode(80000130, r.added, 0);
            h.SaveAll();
        }
        // Set aside, not deleted: the user may still want what it holds.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        const fs::path aside = Path(c.aside);
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
        if (c.noPermission) {
            ::chmod(aside.c_str(), 0644);
            EXPECT_EQ(qbtest::ReadFile(aside.string()), "A000007\r\n");
        }
        std::error_code ec;
        fs::remove(aside, ec);
        fs::remove(path, ec);
        fs::remove(Path("SGHISTORYCODE.DAT"), ec);
    }
}

}  // namespace
