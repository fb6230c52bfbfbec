/*
 * Moves staged files over their targets in repeated passes, skipping a target for as long as a
 * process holds it. Run() parses the list once and keeps it with a done mark per file, so a later
 * Run() on the same object carries on with the files that are left. PlaceOne() handles one file
 * per pass, and what remains after the last pass is searched for holders. Run() is meant for a
 * worker thread with Cancel() called from another; only the cancel flag is atomic, so read the
 * holders after Run() has ended.
 */
#include "pend_worker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pal/paths.h"
#include "pal/process.h"
#include "update/update_files.h"

namespace fetchpendupdate {

namespace {

constexpr char kTrimSet[] = " \t\v\n\r";

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(kTrimSet);
    if (first == std::string::npos) return {};
    // A first character outside the set exists here, so the search for the last one cannot fail.
    return text.substr(first, text.find_last_not_of(kTrimSet) - first + 1);
}

void LogEntry(const std::string& text) {
    update::WriteUpdateLogEntry(text);
}

}  // namespace

bool IsInside(const std::string& path, const std::string& folder) {
    // A trailing slash names a folder, not a file that could be replaced.
    if (path.empty() || path[0] != '/' || folder.empty() || path.back() == '/') return false;
    std::stringstream parts(path.substr(1));
    std::string part;
    // Whole components are compared: "/a/../b" is refused here, while a name like "..b" passes.
    while (std::getline(parts, part, '/'))
        if (part == "." || part == "..") return false;
    // Compared with links resolved, so that a link cannot lead out of the folder.
    return pal::PathInsideFolder(path, folder);
}

std::vector<PendingFile> ParsePendUpdate(const std::string& text, const std::string& root,
                                         const std::string& cacheFolder) {
    std::vector<PendingFile> files;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        const auto comma = line.find(',');
        if (line.empty() || comma == std::string::npos) continue;
        PendingFile file;
        file.target = line.substr(0, comma);
        // Text after a second comma is ignored. "/r/x.so , /r/c/x.org,1" gives the staged path
        // "/r/c/x.org", but the target "/r/x.so " keeps its blank, as only the ends of the line
        // and the staged part are trimmed.
        const auto next = line.find(',', comma + 1);
        file.staged =
            Trim(line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
        if (!IsInside(file.target, root) || !IsInside(file.staged, cacheFolder)) {
            LogEntry(" ERROR: entry refused.(" + line + ")");
            continue;
        }
        files.push_back(std::move(file));
    }
    return files;
}

CPendUpdater::CPendUpdater(std::string base, Callbacks callbacks)
    : m_base(std::move(base)), m_callbacks(std::move(callbacks)) {
    // Only callbacks left empty get a default. The default isHeld goes through findHolders when
    // called, so a replaced findHolders serves both.
    if (!m_callbacks.findHolders)
        m_callbacks.findHolders = [](const std::string& path, const std::function<bool()>& stop) {
            std::vector<unsigned> holders;
            for (const pal::DWORD pid : pal::Process::FindHolders(path, false, stop))
                holders.push_back(pid);
            return holders;
        };
    // A search over every process can take seconds on a busy machine: a cancel ends it.
    if (!m_callbacks.isHeld)
        m_callbacks.isHeld = [this](const std::string& path) {
            return !m_callbacks.findHolders(path, [this] { return m_cancel.load(); }).empty();
        };
    if (!m_callbacks.pause)
        m_callbacks.pause = [this] {
            // Ten slices of 50 ms make the 500 ms pause, so a cancel is noticed after about one
            // slice.
            for (int i = 0; i < 10 && !m_cancel; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        };
}

std::string CPendUpdater::CacheFolder() const {
    return m_base + "/" + update::kProductFolder + "/down";
}

std::string CPendUpdater::PendUpdatePath() const {
    return CacheFolder() + "/PendUpdate.dat";
}

int CPendUpdater::Remaining() const {
    return static_cast<int>(
        std::count_if(m_files.begin(), m_files.end(), [](const auto& f) { return f.done == 0; }));
}

// Returns true once the file is settled. Run() goes by file.done instead, so each path that
// returns true must set it.
bool CPendUpdater::PlaceOne(PendingFile& file, int attempt) {
    LogEntry(" update '" + file.target + "'(" + std::to_string(attempt) + ")");
    struct stat staged {};
    if (::stat(file.staged.c_str(), &staged) != 0) {
        ZLOG_ERR(ZELLOG_TAG_DNLOG, " ERROR: File not found.(%s)", file.staged.c_str());
        // Nothing is left to move, so the entry counts as settled. This also covers a list kept
        // from an incomplete run, whose placed files no longer have a staged copy.
        file.done = 1;
        return true;
    }
    const std::string text = "update '" + file.target + "' (" + std::to_string(attempt) + ")";
    const int total = static_cast<int>(m_files.size());
    // Counts the files settled before this one: with two files the reports are 0 of 2, then 1 of
    // 2.
    const int done = total - Remaining();
    if (m_callbacks.report) {
        m_callbacks.report(kPendText, done, total, text);
        m_callbacks.report(kPendProgress, done, total, text);
    }
    struct stat target {};
    const bool exists = ::stat(file.target.c_str(), &target) == 0;
    if (exists && m_callbacks.isHeld(file.target)) return false;
    // A search that a cancel ended says nothing about the target.
    if (m_cancel) return false;
    // Set on the staged file before the rename, so the target has its final mode from the moment
    // it appears. An installed 0555 becomes 0755.
    if (exists) {
        // The new file keeps the installed file's permissions, made writable for the owner.
        ::chmod(file.staged.c_str(), (target.st_mode & 07777) | S_IWUSR);
    }
    // rename() does not create missing folders, and a new target may lie in one.
    update::MakePathFolders(file.target);
    // Renamed over the target in one step: the target is never missing.
    if (std::rename(file.staged.c_str(), file.target.c_str()) == 0) {
        update::WriteUpdateLog(" %s : ok", text.c_str());
        file.done = 1;
        return true;
    }
    // The done mark stays 0, so the next attempt tries this file again.
    update::WriteUpdateLog(" %s : ERROR: rename Fail.", text.c_str());
    return false;
}

bool CPendUpdater::Run() {
    // A list that could not be opened leaves m_loaded false, so a later run looks for it again; a
    // list once read is not read again, even if the file changes.
    if (!m_loaded) {
        std::ifstream in(PendUpdatePath(), std::ios::binary);
        if (!in) {
            LogEntry("ERROR: PendUpdate.dat file not found.");
            if (m_callbacks.report) m_callbacks.report(kPendAllDone, 0, 0, {});
            return true;
        }
        std::stringstream text;
        text << in.rdbuf();
        m_files = ParsePendUpdate(text.str(), m_base, CacheFolder());
        m_loaded = true;
    }
    for (int attempt = 0; attempt < kMaxAttempts && Remaining() > 0 && !m_cancel; ++attempt) {
        for (auto& file : m_files) {
            if (m_cancel) break;
            if (file.done == 0) PlaceOne(file, attempt);
        }
        // No pause follows the last attempt: six attempts have at most five pauses between them.
        if (Remaining() > 0 && !m_cancel && attempt + 1 < kMaxAttempts) m_callbacks.pause();
    }
    const int total = static_cast<int>(m_files.size());
    if (Remaining() > 0) {
        // The holders are found here, on the worker, so that the dialog answers a cancel while
        // the search runs; the dialog of holders shows them.
        m_holders = m_cancel ? std::map<unsigned, std::string>{} : FindHolders();
        LogEntry(" Update Failed. " + std::to_string(Remaining()) + " file remained. Retry?");
        LogEntry("Quillbarrow Pending Upload End. (not complete)");
        if (m_callbacks.report)
            m_callbacks.report(kPendFilesLeft, total - Remaining(), total, "Update Fail. Retry?");
        return false;
    }
    // The list is removed only when no file remains; otherwise it stays for a later start of the
    // program. A list without any accepted line also ends here, with 0 of 0.
    std::remove(PendUpdatePath().c_str());
    if (m_callbacks.report) {
        m_callbacks.report(kPendProgress, total, total, {});
        m_callbacks.report(kPendAllDone, total, total, {});
    }
    return true;
}

// Keyed by pid, so a process that holds several targets appears once. After a cancel the result
// may be incomplete.
std::map<unsigned, std::string> CPendUpdater::FindHolders() const {
    std::map<unsigned, std::string> holders;
    const auto stop = [this] { return m_cancel.load(); };
    for (const auto& file : m_files) {
        if (file.done != 0 || m_cancel) continue;
        for (const auto pid : m_callbacks.findHolders(file.target, stop)) {
            const auto info = pal::Process::Info(pid);
            // A process may end between the search and this lookup; it is kept with an empty path.
            holders[pid] = info ? info->exe_path : std::string();
        }
    }
    return holders;
}

std::vector<unsigned> CPendUpdater::TerminateHolders(const std::map<unsigned, std::string>& holders) {
    std::vector<unsigned> failed;
    for (const auto& [pid, path] : holders) {
        // To the POSIX kill(), pid 0 means the caller's whole process group, which would include
        // this program.
        if (pid == 0) continue;
        if (!pal::Process::Kill(pid, 9)) failed.push_back(pid);
    }
    return failed;
}

}  // namespace fetchpendupdate
