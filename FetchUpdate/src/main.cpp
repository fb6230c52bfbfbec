// FetchUpdate: runs one update pass from its command line and ends with the pass's result.
//
// QB_FETCHUPDATE_UNATTENDED=1 in the environment answers the verification message without a
// person: the box is shown, its text goes to the debugger output, and it is answered with OK at
// once (tests and unattended runs of the launcher). Without it the box waits for the user.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pal/debug.h"
#include "pal/file_util.h"
#include "pal/msgbox.h"
#include "switches.h"
#include "update/dn_client.h"

namespace {

bool FetchUpdateUnattended() {
    const char* value = std::getenv("QB_FETCHUPDATE_UNATTENDED");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

int main(int argc, char** argv) {
    pal::KeepNewFilesPrivate();
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    fetchupdate::Switches switches;
    if (!fetchupdate::ParseSwitches(line, switches)) return 10;
    pal::OutputDebugString("FetchUpdate - " + fetchupdate::MaskSecrets(line) + "\n");

    // The program has no window; a QApplication is made only when the verification message is
    // shown. It belongs to main and ends before the client and before the exit handlers run.
    int appArgc = 1;
    char appName[] = "FetchUpdate";
    char* appArgv[] = {appName, nullptr};
    std::unique_ptr<QApplication> app;
    const bool unattended = FetchUpdateUnattended();

    update::CDnClient::Environment environment;
    environment.messageBox = [&](const std::string& text, const std::string& caption) {
        if (QCoreApplication::instance() == nullptr) app = std::make_unique<QApplication>(appArgc, appArgv);
        QTimer answer;
        if (unattended) {
            pal::OutputDebugString("FetchUpdate - " + caption + ": " + text + "\n");
            // OK, as soon as the box is up.
            QObject::connect(&answer, &QTimer::timeout, [&answer] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    answer.stop();
                    box->close();
                }
            });
            answer.start(10);
        }
        pal::MessageBox(0, text.c_str(), caption.c_str(), pal::MB_OK | pal::MB_ICONWARNING);
    };
    int result = 0;
    {
        update::CDnClient client(environment);
        const bool both = switches.hasProxyUser && switches.hasProxyPassword;
        result = client.Start(switches.settings, both ? switches.proxyUser.c_str() : nullptr,
                              both ? switches.proxyPassword.c_str() : nullptr);
        // Modes S and D run on a worker thread: the program waits for it before it ends.
        if (result == 0) client.WaitForWorker();
    }
    app.reset();
    return result;
}
