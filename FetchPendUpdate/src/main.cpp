// FetchPendUpdate: puts the files that FetchUpdate staged in place once no process holds them,
// then starts the program named at the head of its command line.

#include <QApplication>

#include <ctime>
#include <string>
#include <vector>

#include "pal/file_util.h"
#include "pal/process.h"
#include "pend_dialogs.h"
#include "update/update_files.h"

namespace {

void LogEntry(const std::string& text) {
    update::WriteUpdateLogEntry(text);
}

// The folder two levels above the program file.
std::string BaseFolder() {
    std::string path = pal::Process::ProgramPath();
    for (int i = 0; i < 2; ++i) {
        const auto slash = path.rfind('/');
        path = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    pal::KeepNewFilesPrivate();
    QApplication app(argc, argv);
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    const std::string base = BaseFolder();
    update::OpenUpdateLog(base);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &tm);
    LogEntry("************************");
    LogEntry("Quillbarrow Pending Upload Start");
    LogEntry(std::string(" DATE ") + date);
    LogEntry(" DNPATH " + base);

    int result = 0;
    {
        fetchpendupdate::CProgressDialog dialog({}, base);
        result = dialog.exec();
        dialog.JoinWorker();
    }
    if (result == fetchpendupdate::IDOK) {
        // The program is the text up to the first quote after the first character.
        const auto quote = line.size() > 1 ? line.find('"', 1) : std::string::npos;
        if (quote != std::string::npos) {
            std::string program = line.substr(0, quote + 1);
            const std::vector<std::string> parameters =
                pal::Process::SplitCommandLine(line.substr(quote + 1));
            const auto args = pal::Process::SplitCommandLine(program);
            if (!args.empty()) {
                pal::SpawnOptions options;
                options.detached = true;
                pal::Process::Spawn(args[0], parameters, options);
            }
            LogEntry(" Execute : " + program);
        }
    } else {
        LogEntry(" DialogBox Ret = " + std::to_string(result) + ",(GetLastError=0)");
    }
    LogEntry("Quillbarrow Pending Upload End");
    update::CloseUpdateLog();
    return 0;
}
