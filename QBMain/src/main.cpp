// QBMain: the main program.

#include <QApplication>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "main_frame.h"
#include "pal/crash_report.h"
#include "pal/debug.h"
#include "pal/end_signals.h"
#include "pal/file_util.h"
#include "pal/message.h"
#include "pal/text.h"
#include "pim_app.h"
#include "startup.h"

namespace {

// A crash ends the process with a failure code of its own (never 0), without a report box: the
// crash report (the reason, a backtrace) goes to the program's log folder, and the next start
// tells the user.
void InstallHandlers() {
    pal::InstallCrashReport(qbmain::CrashReportFolder(), "QBMain");
    std::set_new_handler([] {
        pal::SetCrashReason("out of memory");
        std::abort();
    });
}

}  // namespace

int main(int argc, char** argv) {
    pal::TraceStep("QBMain main");
    pal::KeepNewFilesPrivate();
    InstallHandlers();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "Usage: QBMain [/PRJ:PROJECT] [CUST]\nStarted by QBStarter once the user has signed on.\n");
            return 0;
        }
    QApplication app(argc, argv);
    pal::TraceStep("QBMain application");
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? " " : "") + std::string(argv[i]);
        // What the program does not take is named in its log and otherwise ignored.
        if (pal::AsciiUpper(argv[i]).rfind("/PRJ:", 0) != 0 && std::strcmp(argv[i], "CUST") != 0)
            pal::OutputDebugString(std::string("Quillbarrow unknown option ") + argv[i]);
    }
    qbmain::CPimApp pim(line);
    int code = 0;
    if (pim.InitInstance()) {
        // The end of the desktop session: Qt's session signal or an ending signal (SIGTERM, SIGINT,
        // SIGHUP) take the session-end road. The quit message ends any modal loop that runs (a
        // dialog open at the time) as well as the program's own.
        auto end_session = [&pim] {
            if (qbmain::CMainFrame* frame = pim.MainFrame())
                frame->SendMessage(0x0011);  // WM_QUERYENDSESSION
            pal::PostQuitMessage(0);
            QApplication::quit();
        };
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                         [&](QSessionManager&) { end_session(); });
        pal::CloseOnEndSignals([&](int) { end_session(); });
        QApplication::exec();
    } else {
        code = 1;
    }
    const int exit_code = pim.ExitInstance();
    return code != 0 ? code : exit_code;
}
