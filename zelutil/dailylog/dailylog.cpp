/*
 * Formats log lines and appends batches of them to one file per day. FormatLine puts time, module
 * and level before the text. AppendLines picks the file by the local date when it writes, so a
 * line stamped before midnight may land in the next day's file. It holds an exclusive lock for the
 * whole write, which keeps batches from several processes using it apart.
 */
#include "zelutil/dailylog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pal/clock.h"

namespace zelutil::dailylog {

std::string FormatLine(std::string_view module, int level, std::string_view text) {
    const pal::SYSTEMTIME now = pal::GetLocalTime();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d:%03d,", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    std::string line;
    line.reserve(text.size() + module.size() + 32);
    line += stamp;
    line += module;
    // Level 1 alone is an error; 0, 2 or any other value is written as DEBUG.
    line += level == 1 ? ",ERROR," : ",DEBUG,";
    line += text;
    line += "\r\n";
    return line;
}

std::string TodayFileName(const std::string& folder) {
    const pal::SYSTEMTIME now = pal::GetLocalTime();
    char name[32];
    std::snprintf(name, sizeof name, "/%04d%02d%02d.log", now.wYear, now.wMonth, now.wDay);
    return folder + name;
}

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool AppendLines(const std::string& folder, const std::vector<std::string>& lines) {
    if (lines.empty()) return true;
    const std::string path = TodayFileName(folder);
    // The folder is looked after only when today's file is missing. EEXIST is fine, as another
    // process may have just made it.
    if (::access(path.c_str(), F_OK) != 0) {
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Another process's flush holds the file: give up for now, as an unshared open would.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Joined first, so that the batch normally goes out in one write.
    std::string all;
    for (const auto& line : lines) all += line;
    const bool ok = WriteAll(fd, all);
    ::close(fd);
    return ok;
}

}  // namespace zelutil::dailylog
