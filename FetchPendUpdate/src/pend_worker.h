#pragma once

// The pending-update worker of FetchPendUpdate: reads "PendUpdate.dat", replaces every target by
// its staged copy once no process holds the target, in up to six attempts, and reports its
// progress through callbacks.

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fetchpendupdate {

struct PendingFile {
    std::string staged;
    std::string target;
    int done = 0;
};

// Parses the text of "PendUpdate.dat": "target,staged" per line. Lines without a comma, and
// lines whose target lies outside `root` or whose staged file lies outside `cacheFolder`, are
// skipped (the refused ones are logged).
std::vector<PendingFile> ParsePendUpdate(const std::string& text, const std::string& root,
                                         const std::string& cacheFolder);
// True when `path` is an absolute path inside `folder` (no "." or ".." components).
bool IsInside(const std::string& path, const std::string& folder);

// Messages of the worker to the dialog (wParam of WM_PENDUPDATE_PROGRESS).
inline constexpr int kPendText = 200;
inline constexpr int kPendProgress = 201;
inline constexpr int kPendAllDone = 1000;
inline constexpr int kPendFilesLeft = 2000;
inline constexpr int kMaxAttempts = 6;

class CPendUpdater {
public:
    struct Callbacks {
        // (code, done, total, text)
        std::function<void(int, int, int, const std::string&)> report;
        // The processes that hold the target (default: the /proc search). The search asks
        // `stop` as it goes and ends early, with what it found, once that says true.
        std::function<std::vector<unsigned>(const std::string&, const std::function<bool()>& stop)>
            findHolders;
        // True when a running process holds the target (default: findHolders, stopped by a cancel).
        std::function<bool(const std::string&)> isHeld;
        // The pause between two attempts (default 500 ms; returns early on cancel).
        std::function<void()> pause;
    };

    // `base`: the download folder; "PendUpdate.dat" lies in base/Quillbarrow/down.
    CPendUpdater(std::string base, Callbacks callbacks);

    std::string PendUpdatePath() const;
    std::string CacheFolder() const;

    // One run over the list (read on the first run, kept for retries): true when every file is
    // in place. A cancel stops it between files and inside a search for holders. A run that
    // leaves files finds their holders (Holders()) before it reports so.
    bool Run();
    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel; }

    const std::vector<PendingFile>& files() const { return m_files; }
    int Remaining() const;

    // Holders of the targets not yet replaced: pid -> program path. A cancel ends the search.
    std::map<unsigned, std::string> FindHolders() const;
    // The holders the last run that left files found.
    const std::map<unsigned, std::string>& Holders() const { return m_holders; }
    // Ends every holder; the pids that could not be ended.
    static std::vector<unsigned> TerminateHolders(const std::map<unsigned, std::string>& holders);

private:
    bool PlaceOne(PendingFile& file, int attempt);

    std::string m_base;
    Callbacks m_callbacks;
    std::vector<PendingFile> m_files;
    std::map<unsigned, std::string> m_holders;
    bool m_loaded = false;
    std::atomic<bool> m_cancel{false};
};

}  // namespace fetchpendupdate
