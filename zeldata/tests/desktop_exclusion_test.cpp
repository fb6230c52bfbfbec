// The excluded-codes dialog, opened through the code filter as a screen opens it, with the real
// outside common-dialog library loaded from the program folder, on a real X server with a window
// manager (Xvfb and openbox): the user moves a proposed code to the list, takes one off, types a
// code of their own, and accepts with OK or leaves with Cancel, all with the real pointer and
// keys (XTest). The user acts from a thread of the test while the dialog's modal loop runs on
// the user-interface thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "pal/controls/listbox.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "zeldata/userdata.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);

constexpr char kTitle[] = "Excluded Codes";
constexpr std::chrono::seconds kLong(30);  // generous, for a loaded machine
enum { kCandidates = 1101, kCodes = 1102, kTyped = 1103, kAdd = 1104, kRemove = 1105, kOk = 1, kCancel = 2 };

pal::CWnd* ShownDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        pal::CWnd* wnd = pal::CWnd::FromWidget(top);
        if (wnd != nullptr && top->isVisible() && wnd->GetWindowText() == kTitle) return wnd;
    }
    return nullptr;
}

// Watches the dialog from the user-interface thread (its modal loop runs the timer): where its
// controls and the first row of each list are on the screen, and the rows of the excluded list.
class DialogWatch : public QObject {
public:
    DialogWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(50);
    }

    bool Centre(int id, pal::POINT& at) {
        std::lock_guard lock(mutex_);
        const auto it = centres_.find(id);
        if (it == centres_.end()) return false;
        at = it->second;
        return true;
    }
    // The first row of a list (-id for the row of list `id`).
    bool FirstRow(int id, pal::POINT& at) { return Centre(-id, at); }
    std::vector<std::string> Codes() {
        std::lock_guard lock(mutex_);
        return codes_;
    }
    void Forget() {
        std::lock_guard lock(mutex_);
        centres_.clear();
        codes_.clear();
    }

private:
    void Look() {
        pal::CWnd* dlg = ShownDialog();
        if (dlg == nullptr) return;
        std::lock_guard lock(mutex_);
        for (int id : {kCandidates, kCodes, kTyped, kAdd, kRemove, kOk, kCancel})
            if (pal::CWnd* c = dlg->GetDlgItem(id)) {
                pal::RECT rc{};
                c->GetWindowRect(&rc);
                centres_[id] = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
            }
        for (int id : {kCandidates, kCodes}) {
            auto* list = static_cast<pal::CListBox*>(dlg->GetDlgItem(id));
            pal::RECT row{};
            if (list != nullptr && list->GetCount() > 0 && list->GetItemRect(0, &row) != -1) {
                pal::POINT p{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
                list->ClientToScreen(&p);
                centres_[-id] = p;
            }
        }
        codes_.clear();
        if (auto* list = static_cast<pal::CListBox*>(dlg->GetDlgItem(kCodes)))
            for (int i = 0; i < list->GetCount(); ++i)
                codes_.push_back(list->GetText(i));
    }

    QTimer timer_;
    std::mutex mutex_;  // guards what the timer writes and the user's thread reads
    std::map<int, pal::POINT> centres_;
    std::vector<std::string> codes_;
};

bool Poll(const std::function<bool()>& done) {
    return qbdesktop::WaitFor(done, kLong);
}

using Codes = std::vector<std::string>;

// One step of the user: a click on a control or a list's first row, or text typed into the field
// (after a click on it), then the excluded list the dialog must show before the next step.
struct Step {
    int id;  // negative: the first row of list -id
    std::string text;
    Codes shows;  // empty: not waited for
};

std::string Walk(DialogWatch& watch, const std::vector<Step>& steps, int last) {
    qbdesktop::DesktopSession& desk = qbdesktop::Desk();
    const auto dialog = desk.WaitWindow(std::string("^") + kTitle + "$", kLong, ::getpid());
    if (!dialog) return "the dialog did not show";
    const std::string id = std::to_string(*dialog);
    if (!Poll([&] { return desk.Xdotool("getactivewindow").find(id) == 0; }))
        return "the dialog did not get the keyboard focus";
    for (const Step& s : steps) {
        pal::POINT at{};
        if (!Poll([&] { return s.id < 0 ? watch.FirstRow(-s.id, at) : watch.Centre(s.id, at); }))
            return "control " + std::to_string(s.id) + " unseen";
        desk.Click(at.x, at.y);
        if (!s.text.empty()) desk.Type(s.text);
        if (!s.shows.empty() && !Poll([&] { return watch.Codes() == s.shows; })) {
            std::string shown;
            for (const std::string& c : watch.Codes())
                shown += c + " ";
            return "after control " + std::to_string(s.id) + " the list shows " + shown;
        }
    }
    pal::POINT at{};
    if (!Poll([&] { return watch.Centre(last, at); })) return "the closing button unseen";
    desk.Click(at.x, at.y);
    if (!Poll([&] { return desk.Windows(std::string("^") + kTitle + "$", ::getpid()).empty(); })) {
        desk.Key("Escape");
        return "the dialog stayed open";
    }
    return "";
}

// Runs `open` on this thread while the user walks the dialog; what went wrong, "" when nothing.
std::string WalkWhile(DialogWatch& watch, const std::vector<Step>& steps, int last,
                      const std::function<void()>& open) {
    watch.Forget();
    std::string trouble;
    std::atomic<bool> walked{false}, returned{false};
    std::thread user([&] {
        trouble = Walk(watch, steps, last);
        // A walk that went wrong leaves the dialog to nobody: it is cancelled, so that its loop
        // ends and the test says what went wrong instead of waiting for ever.
        for (int i = 0; !trouble.empty() && !returned && i < 300; ++i) {
            if (const pal::HWND dialog = pal::FindWindow(nullptr, kTitle))
                pal::PostMessage(dialog, pal::WM_COMMAND, kCancel, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        walked = true;
    });
    open();
    returned = true;
    paltest::WaitUntil([&] { return walked.load(); }, 60000);
    user.join();
    return trouble;
}

Codes ListOf(zeldata::IVDCodeFilter* filter) {
    Codes out;
    for (unsigned i = 0; i < static_cast<unsigned>(filter->GetCount()); ++i)
        out.emplace_back(filter->GetCode(i));
    return out;
}

}  // namespace

TEST(ExclusionDialogOnADesktop, ProposedAndTypedCodesAreAddedAndRemovedAndOnlyOkKeepsThem) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    zdtest::Root root(false);
    std::filesystem::copy_file(VDCOMMONDLG_MODULE, root.trade + "/vdCommonDlg.so");
    qbtest::WriteFile(root.user + "/EXCLUSION/exclustionJong.dat", "HEAD:3:2:\nBODY$A000010$A000020$");
    zeldata::IVDCodeFilter* filter = zeldata::zelGetIVDCodeFilter();
    ASSERT_EQ(ListOf(filter), (Codes{"A000010", "A000020"}));
    ASSERT_TRUE(filter->AddCandidate("A005930"));
    ASSERT_TRUE(filter->AddCandidate("A000660"));
    DialogWatch watch;

    // The proposals' dialog: the first proposal goes to the list, the list's first code comes off.
    int result = -1;
    EXPECT_EQ(WalkWhile(watch,
                        {{-kCandidates, "", {}},
                         {kAdd, "", {"A000010", "A000020", "A005930"}},
                         {-kCodes, "", {}},
                         {kRemove, "", {"A000020", "A005930"}}},
                        kOk, [&] { result = filter->EditCandidatesWithDialog(0); }),
              "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ListOf(filter), (Codes{"A000020", "A005930"}));
    EXPECT_TRUE(filter->IsExcluded("A005930"));
    EXPECT_FALSE(filter->IsExcluded("A000010"));

    // A typed code added and then cancelled: the list stays.
    EXPECT_EQ(WalkWhile(watch, {{kTyped, "A999999", {}}, {kAdd, "", {"A000020", "A005930", "A999999"}}},
                        kCancel, [&] { result = filter->EditWithDialog(0, 0, nullptr); }),
              "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ListOf(filter), (Codes{"A000020", "A005930"}));

    // The same with OK: the typed code joins the list.
    EXPECT_EQ(WalkWhile(watch, {{kTyped, "A111111", {}}, {kAdd, "", {"A000020", "A005930", "A111111"}}}, kOk,
                        [&] { result = filter->EditWithDialog(0, 0, nullptr); }),
              "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ListOf(filter), (Codes{"A000020", "A005930", "A111111"}));
    EXPECT_TRUE(filter->IsExcluded("A111111"));
}
