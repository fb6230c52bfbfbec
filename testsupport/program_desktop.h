// The desktop of a test program whose own application is an X client: a test environment starts
// it before the first test makes the application, and points the application at it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace qbdesktop

// The first line of a test that needs the program's desktop: without one it is skipped.
#define QBDESKTOP_SKIP_WITHOUT_DESKTOP()                                             \
    if (qbdesktop::ProgramDesktop::Get() == nullptr)                                 \
    GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing() \
                 << " (scripts/setup.sh installs the tools)"
