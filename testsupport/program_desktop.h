// The desktop of a test program whose own application is an X client: a test environment starts
// it before the first test makes the application, and points the application at it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_session.h"
#include "qbtest.h"

namespace qbdesktop {

class ProgramDesktop : public testing::Environment {
public:
    // The program's desktop; null when the desktop tools are missing or it did not start.
    static DesktopSession* Get() { return session_; }

    void SetUp() override {
        if (!DesktopSession::Missing().empty()) return;
        static DesktopSession desk;
        if (!desk.Start(qbtest::TempDir())) return;
        setenv("DISPLAY", desk.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        session_ = &desk;
    }

private:
    inline static DesktopSession* session_ = nullptr;
};

// The program's desktop, once a test has made sure there is one (QBDESKTOP_SKIP_WITHOUT_DESKTOP).
inline DesktopSession& Desk() {
    return *ProgramDesktop::Get();
}

// The user right-clicks a point of the screen; the menu of this program that opens there, read
// while it is up and then closed by Escape (nothing when none opened within the wait). The menu
// runs its own loop on this thread: the user's hand is another thread, and this one serves the
// program's events meanwhile.
inline std::optional<WindowGeometry> MenuOfARightClick(int x, int y) {
    using namespace std::chrono_literals;
    const auto pump_until = [](const auto& done, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(5ms);
        }
        return true;
    };
    const std::string program = QCoreApplication::applicationName().toStdString();
    std::atomic<bool> walked{false};
    std::optional<WindowGeometry> menu;
    std::thread user([&] {
        Desk().Click(x, y, 3);
        std::vector<unsigned long> shown;
        if (WaitFor(
                [&] {
                    shown = Desk().Popups(program);
                    return shown.size() == 1;
                },
                30s))
            menu = Desk().Geometry(shown.front());
        Desk().Key("Escape");
        walked = true;
    });
    const bool done = pump_until([&] { return walked.load() && Desk().Popups(program).empty(); }, 60s);
    user.join();
    pump_until([] { return false; }, 500ms);  // clicks apart
    return done ? menu : std::nullopt;
}

}  // namespace qbdesktop

// The first line of a test that needs the program's desktop: without one it is skipped.
#define QBDESKTOP_SKIP_WITHOUT_DESKTOP()                                             \
    if (qbdesktop::ProgramDesktop::Get() == nullptr)                                 \
    GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing() \
                 << " (scripts/setup.sh installs the tools)"
