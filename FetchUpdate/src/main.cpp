// FetchUpdate: runs one update pass from its command line and ends with the pass's result.

#include <QApplication>

#include <memory>
#include <string>

#include "pal/debug.h"
#include "pal/file_util.h"
#include "pal/msgbox.h"
#include "switches.h"
#include "update/dn_client.h"

namespace {

// The program has no window; a QApplication is made only when the verification message is shown.
void ShowMessage(const std::string& text, const std::string& caption) {
    static int argc = 1;
    static char name[] = "FetchUpdate";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app;
    if (QCoreApplication::instance() == nullptr) app = std::make_unique<QApplication>(argc, argv);
    pal::MessageBox(0, text.c_str(), caption.c_str(), pal::MB_OK | pal::MB_ICONWARNING);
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

    update::CDnClient::Environment environment;
    environment.messageBox = ShowMessage;
    update::CDnClient client(environment);
    const bool both = switches.hasProxyUser && switches.hasProxyPassword;
    int result = client.Start(switches.settings, both ? switches.proxyUser.c_str() : nullptr,
                              both ? switches.proxyPassword.c_str() : nullptr);
    // Modes S and D run on a worker thread: the program waits for it before it ends.
    if (result == 0) client.WaitForWorker();
    return result;
}
