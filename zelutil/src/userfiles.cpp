// The user's files that could not be read or written: the day's log line of each failure and
// the session's notices to the user, handed to the program's teller.

#include "zelutil/userfiles.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pal/thread_annotations.h"
#include "zelManage/userfilereport.h"
#include "zelutil/zellog.h"

namespace zelutil {

namespace {

// Support reads these lines first when a user's settings did not stay: they go to the day's log
// whatever the framework log's switches say.
void UserFileDayLogLine(ZELWEXLOG_FLAG kind, const char*, unsigned, const char* text) {
    zel_GetILogFile()->WriteFlush("USERFILE", kind == ZELWEXLOG_ERROR ? 1 : 0, text);
}
constexpr ZELLOG_TAG ZELLOG_TAG_USERFILE{"USERFILE", -1, nullptr, &UserFileDayLogLine};

struct Notices {
    pal::Mutex mutex;
    // The keys told this session: "r:" and a file, "w:" and a folder, "f:" and a file.
    std::set<std::string> told PAL_GUARDED_BY(mutex);
    std::vector<std::string> waiting PAL_GUARDED_BY(mutex);
    UserFileTeller teller PAL_GUARDED_BY(mutex);
};

// Lives until the process ends: a library may report from its own static teardown.
Notices& State() {
    static auto* state = new Notices;
    return *state;
}

std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos || cut == 0 ? path : path.substr(0, cut);
}

// Tells `text` under `key` unless the key was told this session.
void Tell(const std::string& key, const std::string& text) {
    Notices& s = State();
    UserFileTeller teller;
    {
        pal::MutexLock lock(s.mutex);
        if (!s.told.insert(key).second) return;
        if (!s.teller) {
            s.waiting.push_back(text);
            return;
        }
        teller = s.teller;
    }
    teller(text);
}

std::string ErrorText(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

// zelManage's own user files (the preferences) are reported here.
void ReportFromManage(const char* path, int error, int written) {
    const std::string file = path != nullptr ? path : "";
    if (written != 0)
        UserFileNotWritten(file, error);
    else
        UserFileNotRead(file, error);
}

[[maybe_unused]] const bool kManageReportInstalled = [] {
    zelmng_SetUserFileReport(&ReportFromManage);
    return true;
}();

}  // namespace

void UserFileNotRead(const std::string& path, const std::string& reason, const std::string& notice) {
    ZLOG_ERR(ZELLOG_TAG_USERFILE,
             "The user file %s could not be read (%s): it is kept as it is, not written over", path.c_str(),
             reason.c_str());
    const std::string text =
        notice.empty() ? "Your file " + path + " could not be read (" + reason +
                             "). It is kept as it is and not written over; the program goes on with the "
                             "default settings in its place."
                       : notice + "\n\n" + path + ": " + reason;
    Tell("r:" + path, text);
}

void UserFileNotWritten(const std::string& path, const std::string& reason, const std::string& notice) {
    ZLOG_ERR(ZELLOG_TAG_USERFILE, "The user file %s could not be written (%s)", path.c_str(), reason.c_str());
    if (!notice.empty()) {
        Tell("f:" + path, notice + "\n\n" + path + ": " + reason);
        return;
    }
    const std::string folder = FolderOf(path);
    Tell("w:" + folder, "Your settings could not be saved in " + folder + " (" + reason + "): " + path +
                            " was not written. Please check the free disk space and that the folder can be "
                            "written; changes made now are not kept.");
}

void UserFileNotRead(const std::string& path, int error, const std::string& notice) {
    UserFileNotRead(path, ErrorText(error), notice);
}

void UserFileNotWritten(const std::string& path, int error, const std::string& notice) {
    UserFileNotWritten(path, ErrorText(error), notice);
}

void UserFileWritten(const std::string& path) {
    Notices& s = State();
    pal::MutexLock lock(s.mutex);
    s.told.erase("f:" + path);
}

UserFileTeller SetUserFileTeller(UserFileTeller teller) {
    Notices& s = State();
    std::vector<std::string> waiting;
    UserFileTeller previous;
    {
        pal::MutexLock lock(s.mutex);
        previous = std::exchange(s.teller, teller);
        if (teller) waiting = std::exchange(s.waiting, {});
    }
    for (const std::string& text : waiting)
        teller(text);
    return previous;
}

}  // namespace zelutil
