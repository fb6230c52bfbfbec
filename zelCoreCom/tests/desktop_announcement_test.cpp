// The service announcement of the server automation window on a real X server with a window
// manager (Xvfb and openbox), met the way a user meets it: its three buttons clicked with the real
// pointer (XTest) leave it open, and the Escape key or the window manager's close (Alt+F4) ends
// it without agreeing. The user acts from a thread of the test while the dialog's modal loop runs
// on the user-interface thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "../src/serverauto.h"
#include "paltest/guitest.h"
#include "program_desktop.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);

constexpr char kTitle[] = "Announcement for service";
constexpr int kButtons[] = {1102, 1105, 1106};
constexpr std::chrono::seconds kLong(30);  // generous, for a loaded machine

// The shown announcement dialog, null when none shows.
pal::CWnd* ShownDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        pal::CWnd* wnd = pal::CWnd::FromWidget(top);
        if (wnd != nullptr && top->isVisible() && wnd->GetWindowText() == kTitle) return wnd;
    }
    return nullptr;
}

// Watches the dialog from the user-interface thread (its modal loop runs the timer and the
// filter): where its buttons are on the screen, and whether it was still open once the release
// of a click on one of them had been handled.
class DialogWatch : public QObject {
public:
    DialogWatch() {
        QApplication::instance()->installEventFilter(this);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            pal::CWnd* dlg = ShownDialog();
            if (dlg == nullptr) return;
            std::lock_guard lock(mutex_);
            for (int id : kButtons)
                if (pal::CWnd* button = dlg->GetDlgItem(id)) {
                    pal::RECT rc{};
                    button->GetWindowRect(&rc);
                    centres_[id] = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
                }
        });
        timer_.start(50);
    }
    ~DialogWatch() override { QApplication::instance()->removeEventFilter(this); }

    // The screen point of a button's middle, once known (any thread).
    bool Centre(int id, pal::POINT& at) {
        std::lock_guard lock(mutex_);
        const auto it = centres_.find(id);
        if (it == centres_.end()) return false;
        at = it->second;
        return true;
    }
    void Forget() {
        std::lock_guard lock(mutex_);
        centres_.clear();
        clicks = 0;
        openAfterClick = 0;
    }

    std::atomic<int> clicks{0};          // button releases handled
    std::atomic<int> openAfterClick{0};  // of those, how many left the dialog shown

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease || !target->isWidgetType()) return false;
        pal::CWnd* wnd = pal::CWnd::FromWidget(static_cast<QWidget*>(target));
        pal::CWnd* dlg = ShownDialog();
        if (wnd == nullptr || dlg == nullptr || wnd->parentWidget() != dlg) return false;
        // Looked at after everything the release starts, including what it posts, has run.
        QPointer<QWidget> shown(dlg);
        QTimer::singleShot(0, this, [this, shown] {
            QTimer::singleShot(0, this, [this, shown] {
                if (shown && shown->isVisible()) ++openAfterClick;
                ++clicks;
            });
        });
        return false;
    }

private:
    QTimer timer_;
    std::mutex mutex_;  // guards centres_: written by the timer, read by the user's thread
    std::map<int, pal::POINT> centres_;
};

bool Poll(const std::function<bool()>& done) {
    return qbdesktop::WaitFor(done, kLong);
}

// The user: waits for the announcement to have the keyboard focus, clicks its three buttons,
// then types `keys` and sees whether it goes; what went wrong is returned. A dialog the keys left
// open is closed with Escape.
std::string Walk(DialogWatch& watch, const std::string& keys) {
    qbdesktop::DesktopSession& desk = qbdesktop::Desk();
    const auto dialog = desk.WaitWindow(std::string("^") + kTitle + "$", kLong, ::getpid());
    if (!dialog) return "the announcement did not show";
    const std::string id = std::to_string(*dialog);
    if (!Poll([&] { return desk.Xdotool("getactivewindow").find(id) == 0; }))
        return "the announcement did not get the keyboard focus";
    for (int button : kButtons) {
        pal::POINT at{};
        if (!Poll([&] { return watch.Centre(button, at); }))
            return "button " + std::to_string(button) + " unseen";
        desk.Click(at.x, at.y);
    }
    if (!Poll([&] { return watch.clicks == 3; })) return "the clicks were not handled";
    desk.Key(keys);
    if (Poll([&] { return desk.Windows(std::string("^") + kTitle + "$", ::getpid()).empty(); })) return "";
    desk.Key("Escape");
    return "the keys left the announcement open";
}

}  // namespace

TEST(AnnouncementOnADesktop, ButtonsLeaveItOpenAndEscapeOrCloseEndItUnagreed) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    std::unique_ptr<IServerAuto> owner(zelCoreCom_IServerAuto());
    ASSERT_NE(owner, nullptr);
    auto* w = static_cast<zelCoreCom::CServerAutoWnd*>(owner.get());
    ASSERT_TRUE(w->CreateEx(0, nullptr, "Server automation", pal::WS_POPUP, 0, 0, 0, 0, 0, 0));
    DialogWatch watch;
    for (const char* keys : {"Escape", "alt+F4"}) {
        SCOPED_TRACE(keys);
        watch.Forget();
        std::string trouble;
        std::atomic<bool> walked{false};
        std::thread user([&] {
            trouble = Walk(watch, keys);
            walked = true;
        });
        EXPECT_EQ(w->CheckService("svc", 1), 1);
        paltest::WaitUntil([&] { return walked.load(); }, 60000);
        user.join();
        EXPECT_EQ(trouble, "");
        EXPECT_EQ(watch.openAfterClick, 3);
        EXPECT_EQ(w->m_nAgreed, 0);
    }
}
