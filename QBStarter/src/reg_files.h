#pragma once

// COM registration of the installation: the list "system data/regfile.dat" of the project
// folder, the registration run, its record "regupdate.dat" and its log "regfile2.log".

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace qbstarter {

struct RegEntry {
    std::string path;  // resolved, native separators
    int tolerant = 0;  // a failure still counts as registered
};

// The log of a registration run: every line goes to starter.log and, while it is open, to
// "system/log/regfile2.log" of the project folder. One writer at a time.
class RegTraceLog {
public:
    static RegTraceLog& Instance();
    void Open(const std::string& project_folder);  // created empty
    void Close();
    bool IsOpen();
    void Write(const std::string& text);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

// Reads regfile.dat of `project_folder` (false when it cannot be opened, with the log line).
bool ReadRegFile(const std::string& project_folder, std::vector<RegEntry>* entries);
// Turns a list entry's path into a file path under the project folder.
std::string ExpandRegPath(const std::string& field, const std::string& project_folder);
// Registers the entries in order until the first failure: 0 all registered, 1 stopped.
// Only files under the installation root (the parent of the project folder) are registered.
int RegThreadProc(const std::vector<RegEntry>& entries, const std::string& project_folder,
                  unsigned program_timeout_ms = 30000);
// The registration of a new project folder (switch PATHNCF): the "$SYS" lines of its list,
// libraries registered, programs started without waiting.
int RegisterNewFolder(const std::string& folder);
// Registers WexClient of the project folder again when the registry names another copy.
void CheckWexClientRegistration(const std::string& project_folder);
// The file name of WexClient's library.
inline constexpr char kWexClientLibrary[] = "libWexClient.so";

}  // namespace qbstarter
