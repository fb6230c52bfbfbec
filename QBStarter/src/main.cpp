// QBStarter: the launcher.

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "pal/dialog.h"
#include "pal/end_signals.h"
#include "pal/file_util.h"
#include "pal/process.h"
#include "starter_app.h"
#include "starter_services.h"

int main(int argc, char** argv) {
    pal::KeepNewFilesPrivate();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "Usage: QBStarter [/id:USER] [/pwdfile:FILE] [/autostart] [/skipdownload] [/hide] "
                "[/path:FOLDER] [/pathncf:FOLDER] [/test] [/starter]\n");
            return 0;
        }
    qbstarter::InstallCrashFilter();
    QApplication app(argc, argv);
    // An ending signal closes the open dialogs as the user's Close would: the login window's close
    // road then ends the launcher and its objects go with it.
    pal::CloseOnEndSignals([](int) {
        bool closing = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<pal::CDialog*>(top); dialog != nullptr && dialog->isVisible()) {
                dialog->PostMessage(pal::WM_CLOSE);
                closing = true;
            }
        if (!closing) QCoreApplication::quit();
    });
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        const std::string arg = argv[i];
        // A value with blanks travels quoted, as the switch parser reads it.
        const auto colon = arg.find(':');
        if (arg.find(' ') != std::string::npos && colon != std::string::npos && arg[colon + 1] != '"') {
            line += arg.substr(0, colon + 1) + "\"" + arg.substr(colon + 1) + "\"";
        } else {
            line += arg;
        }
    }
    qbstarter::CduDaduvuvApp launcher(line, pal::Process::ProgramPath());
    const int code = launcher.InitInstance();
    launcher.ExitInstance();
    return code;
}
