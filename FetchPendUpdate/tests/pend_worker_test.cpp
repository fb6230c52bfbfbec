// The pending-update worker and its dialogs.

#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "pal/process.h"
#include "pal/sync.h"
#include "paltest/guitest.h"
#include "pend_dialogs.h"
#include "pend_worker.h"
#include "qbtest.h"
#include "update/update_files.h"

namespace {

namespace fs = std::filesystem;
using namespace fetchpendupdate;

struct Recorded {
    int code, done, total;
    std::string text;
};

class PendWorkerTest : public testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        base_ = qbtest::MakeTempSubdir(qbtest::PerTest("base"));
        cache_ = base_ + "/Quillbarrow/down";
        fs::create_directories(cache_);
    }
    // Stages `bytes` for target trade/<name>; returns the PendUpdate.dat line.
    std::string Stage(const std::string& name, const std::string& bytes) {
        qbtest::WriteFile(cache_ + "/" + name + ".org", bytes);
        return base_ + "/trade/" + name + "," + cache_ + "/" + name + ".org\n";
    }
    CPendUpdater::Callbacks Callbacks() {
        CPendUpdater::Callbacks c;
        c.report = [this](int code, int done, int total, const std::string& text) {
            std::lock_guard lock(mutex_);
            reports_.push_back({code, done, total, text});
        };
        c.isHeld = [this](const std::string& path) {
            return held_.count(path) != 0 && heldAttempts_[path]-- > 0;
        };
        c.pause = [this] { ++pauses_; };
        return c;
    }

    std::string base_, cache_;
    std::mutex mutex_;
    std::vector<Recorded> reports_;
    std::set<std::string> held_;
    std::map<std::string, int> heldAttempts_;
    int pauses_ = 0;
};

// The Escape key as the dialog receives it.
void Escape(QWidget& dialog) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
}

TEST_F(PendWorkerTest, LinesOfPendUpdateDat) {
    const std::string root = base_;
    const std::string text =
        "no comma here\n"
        "\n" +
        root + "/trade/a b.so ,  " + cache_ + "/a.org  \r\n" + root + "/trade/c.so," + cache_ +
        "/c.org,ignored\n" + root + "/../etc/passwd," + cache_ + "/x.org\n" + "/etc/passwd," + cache_ +
        "/x.org\n" + root + "/trade/d.so,/tmp/elsewhere.org\n" + "relative/e.so," + cache_ + "/e.org\n";
    const auto files = ParsePendUpdate(text, root, cache_);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].target, root + "/trade/a b.so ");  // blanks before the comma stay
    EXPECT_EQ(files[0].staged, cache_ + "/a.org");
    EXPECT_EQ(files[1].staged, cache_ + "/c.org");
    EXPECT_TRUE(IsInside("/a/b/c", "/a/"));
    EXPECT_FALSE(IsInside("/a", "/a"));
    EXPECT_FALSE(IsInside("/ab/c", "/a"));
    // A link inside the folder that leads out of it does not count as inside.
    fs::create_directories(base_ + "/trade");
    fs::create_directory_symlink("/etc", base_ + "/trade/out");
    EXPECT_FALSE(IsInside(base_ + "/trade/out/passwd", base_));
    EXPECT_TRUE(IsInside(base_ + "/trade/new/file", base_));
}

TEST_F(PendWorkerTest, ReplacesReadOnlyTargetsKeepsModesAndReportsProgress) {
    qbtest::WriteFile(base_ + "/trade/prog", "old program");
    ::chmod((base_ + "/trade/prog").c_str(), 0555);
    qbtest::WriteFile(cache_ + "/PendUpdate.dat", Stage("prog", "new program") + Stage("new.txt", "created"));
    CPendUpdater updater(base_, Callbacks());
    EXPECT_TRUE(updater.Run());
    EXPECT_EQ(qbtest::ReadFile(base_ + "/trade/prog"), "new program");
    EXPECT_EQ(qbtest::ReadFile(base_ + "/trade/new.txt"), "created");
    struct stat st {};
    ASSERT_EQ(::stat((base_ + "/trade/prog").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(fs::exists(cache_ + "/PendUpdate.dat"));
    // 0 of 2, then 1 of 2 (50 percent), then all done.
    std::vector<std::pair<int, int>> progress;
    for (const auto& r : reports_)
        if (r.code == kPendProgress) progress.emplace_back(r.done, r.total);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(reports_.back().code, kPendAllDone);
    EXPECT_EQ(reports_[0].text, "update '" + base_ + "/trade/prog' (0)");
}

TEST_F(PendWorkerTest, AHeldTargetIsRetriedAndAMissingStagedFileCountsAsDone) {
    const std::string target = base_ + "/trade/held.so";
    qbtest::WriteFile(target, "old");
    qbtest::WriteFile(cache_ + "/PendUpdate.dat",
                      Stage("held.so", "new") + base_ + "/trade/gone.so," + cache_ + "/gone.so.org\n");
    held_.insert(target);
    heldAttempts_[target] = 3;
    ASSERT_EQ(update::OpenUpdateLog(base_), 1);
    CPendUpdater updater(base_, Callbacks());
    EXPECT_TRUE(updater.Run());
    update::CloseUpdateLog();
    const std::string log = qbtest::ReadFile(cache_ + "/dnlog.txt");
    const auto first = log.find("ERROR: File not found.(" + cache_ + "/gone.so.org)");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("ERROR: File not found.", first + 1), std::string::npos);
    EXPECT_EQ(qbtest::ReadFile(target), "new");
    EXPECT_EQ(pauses_, 3);
    EXPECT_EQ(reports_.back().code, kPendAllDone);
    for (const auto& r : reports_)
        EXPECT_NE(r.code, kPendFilesLeft);
}

TEST_F(PendWorkerTest, FilesStillHeldAfterSixAttemptsAreLeftForARetry) {
    const std::string target = base_ + "/trade/held.so";
    qbtest::WriteFile(target, "old");
    qbtest::WriteFile(cache_ + "/PendUpdate.dat", Stage("held.so", "new"));
    held_.insert(target);
    heldAttempts_[target] = 100;
    CPendUpdater updater(base_, Callbacks());
    EXPECT_FALSE(updater.Run());
    EXPECT_EQ(pauses_, 5);
    EXPECT_EQ(reports_.back().code, kPendFilesLeft);
    EXPECT_EQ(reports_.back().text, "Update Fail. Retry?");
    EXPECT_TRUE(fs::exists(cache_ + "/PendUpdate.dat"));
    EXPECT_EQ(qbtest::ReadFile(target), "old");

    // The same list is used again once the holder is gone.
    heldAttempts_[target] = 0;
    qbtest::WriteFile(cache_ + "/PendUpdate.dat", "");
    EXPECT_TRUE(updater.Run());
    EXPECT_EQ(qbtest::ReadFile(target), "new");

    // No PendUpdate.dat: nothing to do, complete.
    CPendUpdater none(base_, Callbacks());
    EXPECT_TRUE(none.Run());
}

TEST_F(PendWorkerTest, HoldersAreFoundThroughProcAndCanBeEnded) {
    const std::string target = base_ + "/trade/lib.so";
    qbtest::WriteFile(target, "library");
    qbtest::WriteFile(cache_ + "/PendUpdate.dat", Stage("lib.so", "new library"));
    const std::string ready = base_ + "/ready";
    const pal::DWORD pid =
        pal::Process::Spawn(qbtest::HelperPath("update_test_helper"), {"hold", target, ready});
    ASSERT_NE(pid, 0u);
    for (int i = 0; i < 1500 && !fs::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(ready));

    CPendUpdater::Callbacks c = Callbacks();
    c.isHeld = {};  // the real /proc search
    CPendUpdater updater(base_, c);
    EXPECT_FALSE(updater.Run());
    const auto holders = updater.FindHolders();
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders.begin()->first, pid);
    EXPECT_EQ(fs::path(holders.begin()->second).filename(), "update_test_helper");

    // Dialog 129 lists the holder's program; Terminate and Retry ends it.
    CHoldersDialog dialog(holders, nullptr);
    ASSERT_EQ(dialog.list()->count(), 1);
    EXPECT_EQ(dialog.list()->item(0)->text().toStdString(), holders.begin()->second);
    dialog.findChild<QPushButton*>("terminate")->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(pal::Process::Wait(pid, 10000), pal::WAIT_OBJECT_0);
    EXPECT_TRUE(updater.Run());
    EXPECT_EQ(qbtest::ReadFile(target), "new library");
}

TEST_F(PendWorkerTest, TheProgressDialogEndsWithOneWhenDoneOrCancelledAndTwoOnEscape) {
    qbtest::WriteFile(base_ + "/trade/a.txt", "old");
    qbtest::WriteFile(cache_ + "/PendUpdate.dat", Stage("a.txt", "new"));
    {
        CProgressDialog dialog(Callbacks(), base_);
        EXPECT_EQ(dialog.exec(), IDOK);
        EXPECT_EQ(dialog.progressLabel()->text(), "Progress 100%");
    }
    EXPECT_EQ(qbtest::ReadFile(base_ + "/trade/a.txt"), "new");

    // A file that stays held. "Cancel" carries the identifier of OK: the worker stops and the
    // run ends like a completed one (the launcher starts again); Escape and the close box end
    // it with 2. Either way the held file stays as it was.
    const std::string target = base_ + "/trade/b.txt";
    qbtest::WriteFile(target, "old");
    qbtest::WriteFile(cache_ + "/PendUpdate.dat", Stage("b.txt", "new"));
    held_.insert(target);
    heldAttempts_[target] = 1000000;
    CPendUpdater::Callbacks c = Callbacks();
    c.pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    const struct {
        const char* how;
        std::function<void(CProgressDialog&)> end;
        int result;
    } cases[] = {
        {"Cancel", [](CProgressDialog& d) { d.findChild<QPushButton*>("cancel")->click(); }, IDOK},
        {"Escape", [](CProgressDialog& d) { Escape(d); }, IDCANCEL},
        {"close box", [](CProgressDialog& d) { d.close(); }, IDCANCEL},
    };
    for (const auto& one : cases) {
        CProgressDialog dialog(c, base_);
        dialog.runHolders = [](CHoldersDialog&) { return 0; };  // never answered: the dialog stays
        QTimer::singleShot(100, &dialog, [&] { one.end(dialog); });
        EXPECT_EQ(dialog.exec(), one.result) << one.how;
        EXPECT_TRUE(dialog.updater().Cancelled()) << one.how;
        dialog.JoinWorker();
        EXPECT_EQ(qbtest::ReadFile(target), "old") << one.how;
    }

    // Files left after six attempts open the holders dialog; giving up there (its Cancel, Escape
    // or close box, all 2) still ends with 1.
    const struct {
        const char* how;
        std::function<void(CHoldersDialog&)> end;
    } giveUps[] = {
        {"Cancel", [](CHoldersDialog& d) { d.findChild<QPushButton*>("cancel")->click(); }},
        {"Escape", [](CHoldersDialog& d) { Escape(d); }},
        {"close box", [](CHoldersDialog& d) { d.close(); }},
    };
    for (const auto& one : giveUps) {
        CProgressDialog left(c, base_);
        int shown = 0, answer = -1;
        left.runHolders = [&](CHoldersDialog& holders) {
            ++shown;
            QTimer::singleShot(50, &holders, [&] { one.end(holders); });
            answer = holders.exec();
            return answer;
        };
        QTimer::singleShot(30000, &left, [&] { left.done(-1); });  // a dialog left open fails, never hangs
        EXPECT_EQ(left.exec(), IDOK) << one.how;
        EXPECT_EQ(shown, 1) << one.how;
        EXPECT_EQ(answer, IDCANCEL) << one.how;
    }
}

// A search for holders can take long on a busy machine. A cancel given while one runs, in an
// attempt or for the dialog of holders, is answered at once: the dialog takes the click, the
// search ends, the worker ends, and the held file stays as it was.
TEST_F(PendWorkerTest, ACancelEndsASearchForHoldersThatIsUnderWay) {
    const std::string target = base_ + "/trade/c.txt";
    const struct {
        const char* where;
        bool heldByFake;  // the attempts find the file held without a search; the holders dialog searches
    } cases[] = {{"an attempt's search", false}, {"the search for the holders dialog", true}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.where);
        qbtest::WriteFile(target, "old");
        qbtest::WriteFile(cache_ + "/PendUpdate.dat", Stage("c.txt", "new"));
        held_.clear();
        if (one.heldByFake) {
            held_.insert(target);
            heldAttempts_[target] = 1000000;
        }
        CPendUpdater::Callbacks c = Callbacks();
        if (!one.heldByFake) c.isHeld = {};
        // A slow search: it ends when asked to stop, or after 30 s.
        std::atomic<bool> searching{false}, stopped{false};
        c.findHolders = [&](const std::string&, const std::function<bool()>& stop) {
            searching = true;
            for (int i = 0; i < 600 && !stopped; ++i) {
                if (stop && stop()) stopped = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return std::vector<unsigned>{};
        };
        CProgressDialog dialog(c, base_);
        int holdersShown = 0;
        dialog.runHolders = [&](CHoldersDialog&) {
            ++holdersShown;
            return 0;
        };
        // "Cancel" is clicked once the search is under way.
        QTimer click;
        QObject::connect(&click, &QTimer::timeout, &dialog, [&] {
            if (!searching) return;
            click.stop();
            dialog.findChild<QPushButton*>("cancel")->click();
        });
        click.start(20);
        QTimer::singleShot(60000, &dialog,
                           [&] { dialog.done(-1); });  // a dialog left open fails, never hangs
        EXPECT_EQ(dialog.exec(), IDOK);
        dialog.JoinWorker();
        EXPECT_TRUE(stopped);
        EXPECT_EQ(holdersShown, 0);
        EXPECT_EQ(qbtest::ReadFile(target), "old");
    }
}

}  // namespace
