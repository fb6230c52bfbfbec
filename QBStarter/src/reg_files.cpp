/*
 * Turns the list regfile.dat into registrations of libraries and programs. ReadRegFile parses the
 * lines into entries whose paths come from ExpandRegPath; RegThreadProc then takes them in order,
 * registers a library through pal::com or starts a program with /RegServer, and stops at the first
 * entry that does not count as registered. RegisterNewFolder reads a list by itself and reports no
 * failures, and CheckWexClientRegistration deals with a single library. Trace lines go through one
 * shared RegTraceLog, whose mutex guards the file handle.
 */
#include "reg_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

#include "pal/com.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/profile.h"
#include "pal/sync.h"
#include "pal/text.h"
#include "starter_services.h"

namespace qbstarter {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The result has at least one field, so callers may read fields[0] without a size check. "a.dll,
// 1,O" gives "a.dll", "1" and "O"; "a.dll," gives "a.dll" and an empty field. There is no quoting,
// so a path cannot contain a comma.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (true) {
        const auto comma = line.find(',', pos);
        fields.push_back(
            Trim(line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return fields;
}

std::string ThreadId() {
    return std::to_string(static_cast<unsigned>(::gettid()));
}

// "/opt/qb/trade" gives "/opt/qb"; "/trade" or a name without a slash gives "/". The folder must
// come without a trailing slash, otherwise the result is the folder itself and not its parent.
std::string InstallRoot(const std::string& project_folder) {
    const auto slash = project_folder.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : project_folder.substr(0, slash);
}

// The name decides first: an ".EXE" ending means a program even if no such file exists, and ".SO"
// is searched for rather than expected at the end, so "libx.so.2" is still a library. The execute
// permission settles only the remaining names, because shared libraries often carry that
// permission too.
bool IsProgram(const std::string& path) {
    const std::string upper = pal::AsciiUpper(path);
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) return true;
    if (upper.find(".SO") != std::string::npos || upper.find(".DLL") != std::string::npos) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

// A program entry written for Windows names the file with ".EXE"; ours have no suffix.
std::string ProgramFile(const std::string& path) {
    // A file that matches the name as written wins. The suffix is cut only when there is none, so
    // "TOOL.EXE" is then looked for as "TOOL"; a name without the suffix is returned unchanged.
    if (pal::FindFileNoCase(path)) return *pal::FindFileNoCase(path);
    const std::string upper = pal::AsciiUpper(path);
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0)
        return pal::ResolvePath(path.substr(0, path.size() - 4));
    return path;
}

// The local modification time as "YYYYMMDD HHMMSS", or "__" when the file cannot be examined, so a
// missing file still yields a value to record.
std::string FileStampText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "__";
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d %02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string ErrorText(pal::HRESULT hr) {
    char text[64];
    std::snprintf(text, sizeof text, " Error 0x%08X ", static_cast<unsigned>(hr));
    return text;
}

void Trace(const std::string& text) {
    RegTraceLog::Instance().Write(text);
}

}  // namespace

RegTraceLog& RegTraceLog::Instance() {
    static RegTraceLog log;
    return log;
}

// Opening while a log is already open keeps the current file and its lines. If the file cannot be
// created, file_ stays null and Write serves starter.log alone.
void RegTraceLog::Open(const std::string& project_folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) return;
    file_ = std::fopen(pal::ResolvePath(project_folder + "/system/log/regfile2.log").c_str(), "wb");
}

void RegTraceLog::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool RegTraceLog::IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ != nullptr;
}

void RegTraceLog::Write(const std::string& text) {
    WriteStarterLog(0, "CQBStarter::WriteTraceLog", text);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::fputs((text + "\r\n").c_str(), file_);
    // Flushed line by line, so the lines written so far are in the file even if the process ends
    // in the middle of a registration.
    std::fflush(file_);
}

std::string ExpandRegPath(const std::string& field, const std::string& project_folder) {
    // Uppercasing comes before the folder is put in, so the markers match in any case while
    // project_folder keeps its own. With "/opt/qb/trade", "$SYS\bin\a.dll" becomes
    // "/opt/qb/trade/BIN/A.DLL" before ResolvePath gets it.
    std::string path = pal::AsciiUpper(field);
    if (const auto at = path.find("$SYS"); at != std::string::npos) {
        path.replace(at, 4, project_folder);
    } else if (path.find("$WINDOWS") != std::string::npos || path.find("$WINSYSTEM") != std::string::npos) {
        return {};  // no system folders here: such an entry names nothing of the installation
    } else if (!path.empty() && path[0] != '/' && path[0] != '\\') {
        path = project_folder + "/" + path;
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    return pal::ResolvePath(path);
}

bool ReadRegFile(const std::string& project_folder, std::vector<RegEntry>* entries) {
    WriteStarterLog(0, "CQBStarter::CheckRegFile", "Start CheckReg Files");
    entries->clear();
    const std::string list = pal::ResolvePath(project_folder + "/system data/regfile.dat");
    std::ifstream in(list);
    if (!in) {
        Trace("Failed to register: Failed to open file " + list);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the line feed; the carriage return of a Windows line end would
        // otherwise stay and make a blank line look filled.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '\'' || line[0] == '[') continue;
        const auto fields = SplitFields(line);
        if (fields[0].empty()) continue;
        RegEntry entry;
        // A missing, empty or non-numeric second field gives 0, which makes the entry strict.
        entry.tolerant = fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
        if (fields.size() > 2 && pal::AsciiUpper(fields[2]) == "O") continue;
        entry.path = ExpandRegPath(fields[0], project_folder);
        // The raw text is kept so that the trace can name the entry. Something like
        // "$WINDOWS\x.ocx" does not start with a slash, which is what makes RegThreadProc refuse
        // it.
        if (entry.path.empty()) entry.path = fields[0];  // refused at registration
        entries->push_back(entry);
    }
    return true;
}

int RegThreadProc(const std::vector<RegEntry>& entries, const std::string& project_folder,
                  unsigned program_timeout_ms) {
    pal::CoInitialize();
    const std::string root = InstallRoot(project_folder);
    bool failed = false;
    for (const auto& entry : entries) {
        if (failed) break;
        const auto start = std::chrono::steady_clock::now();
        const std::string& path = entry.path;
        bool ok = false;
        // A path must be absolute and under the root before anything is loaded or started. A
        // strict entry that is refused leaves this branch with ok still false and so ends the run.
        if (path.empty() || path[0] != '/' || !pal::PathInsideFolder(path, root)) {
            Trace("Failed to register (" + ThreadId() + "): Not a file of the installation " + path);
            // Nothing of it is loaded or started. A tolerant entry (a system control the list
            // names, say) counts as registered, as one whose library cannot be loaded does, and
            // the run goes on; there is no file of ours to record for it.
            if (entry.tolerant != 0) continue;
        } else if (!IsProgram(path)) {
            const pal::HRESULT hr = pal::com::RegisterServerLibrary(path);
            // Tested ahead of the general tolerance below, so a library that cannot be loaded is
            // traced even when its entry is tolerant.
            if (hr == pal::CO_E_DLLNOTFOUND) {
                Trace("Failed to register (" + ThreadId() + "): LoadLibraryEx failed " + path);
                ok = entry.tolerant != 0;
            } else if (hr == pal::CO_E_ERRORINDLL) {
                // Tolerance does not help here: a library without the entry point stops the run
                // for tolerant entries as well.
                Trace("Failed to register (" + ThreadId() + "): Failed to find DllRegisterServer entry " +
                      path);
            } else if (hr >= 0 || entry.tolerant) {
                // Positive results such as S_FALSE count as success too. A tolerant entry passes
                // with any remaining error, and that error is not traced.
                ok = true;
            } else if (hr == pal::E_ACCESSDENIED) {
                Trace("Failed to register (" + ThreadId() +
                      "): The user rights of the operating system must be changed to Administrator. " + path);
            } else {
                Trace("Failed to register (" + ThreadId() + "):" + ErrorText(hr) + path);
            }
        } else {
            const std::string program = ProgramFile(path);
            const pal::DWORD pid = pal::Process::Spawn(program, {"/RegServer"});
            char code[16];
            // errno is put into text right after the spawn, because the calls that follow may
            // overwrite it.
            std::snprintf(code, sizeof code, "%x", errno);
            if (pid == 0) {
                Trace("Failed to register (" + ThreadId() + "): CreateProcess failed (" + code + ") " + path);
            } else {
                // Programs get no tolerance: a failed start, a timeout or a failed wait stops the
                // run. One that ends in time counts as registered, since its exit code is not
                // looked at.
                const pal::DWORD wait = pal::Process::Wait(pid, program_timeout_ms);
                if (wait == pal::WAIT_TIMEOUT) {
                    Trace("Failed to register (" + ThreadId() + "): CreateProcess failed TIMEOUT " + path);
                    EndProcessRemotely(pid, 2000);
                } else if (wait != pal::WAIT_OBJECT_0) {
                    Trace("Failed to register (" + ThreadId() + "): CreateProcess failed 2 (" + code + ") " +
                          path);
                } else {
                    ok = true;
                }
            }
        }
        if (!ok) {
            failed = true;
            break;
        }
        // Each entry is recorded as soon as it passes, so the earlier ones stay in regupdate.dat
        // when a later one stops the run. The resolved path is the key and the stamp its value.
        const std::string stamp = FileStampText(path);
        pal::Profile::WriteString("UPDATE", path.c_str(), stamp.c_str(),
                                  pal::ResolvePath(project_folder + "/system data/regupdate.dat").c_str());
        const auto micro =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
        Trace("Succeeded to register  (" + ThreadId() + "):" + path + " (" + stamp + ") - (" +
              std::to_string(micro) + ") microsec");
    }
    // The loop is left with break and not with return, so that this call pairs with CoInitialize
    // on failure as well.
    pal::CoUninitialize();
    WriteStarterLog(0, "CQBStarter::RegThreadProc", "Finished Reg Com");
    return failed ? 1 : 0;
}

// Works through the whole list: a failure neither stops it nor shows in the result, which is 0
// even without a list. Only the path column is used, and nothing is written to regupdate.dat.
int RegisterNewFolder(const std::string& folder) {
    std::ifstream in(pal::ResolvePath(folder + "/system data/regfile.dat"));
    if (!in) return 0;
    const std::string root = InstallRoot(folder);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '\'' || line[0] == '[') continue;
        std::string field = pal::AsciiUpper(Trim(line.substr(0, line.find(','))));
        if (field.find("$SYS") == std::string::npos) continue;
        const std::string path = ExpandRegPath(field, folder);
        // The marker may stand anywhere in the field, so finding it does not prove that the
        // expanded path lies under the root.
        if (!pal::PathInsideFolder(path, root)) continue;
        if (IsProgram(path)) {
            pal::Process::Spawn(ProgramFile(path), {"/RegServer"});
        } else {
            pal::com::RegisterServerLibrary(path);
        }
    }
    return 0;
}

void CheckWexClientRegistration(const std::string& project_folder) {
    const auto registered =
        pal::com::FindRegisteredClass(pal::com::MakeGuid("{576E78EF-7DAE-4def-B277-5EFF4C2A73AA}"));
    // Only an existing registration is corrected. A class that is not registered, or has no
    // library path, is left as it is.
    if (!registered || registered->inproc_server.empty()) return;
    const std::string ours = project_folder + "/" + kWexClientLibrary;
    if (pal::EqualsNoCase(registered->inproc_server, ours)) return;
    pal::CoInitialize();
    // Failures are traced but not returned to the caller, and a library that cannot be loaded is
    // passed over without a trace line.
    const pal::HRESULT hr = pal::com::RegisterServerLibrary(ours);
    if (hr == pal::CO_E_ERRORINDLL) {
        Trace("Failed to register (" + ThreadId() + "): Failed to find DllRegisterServer entry " + ours);
    } else if (hr == pal::E_ACCESSDENIED) {
        Trace("Failed to register (" + ThreadId() +
              "): The user rights of the operating system must be changed to Administrator. " + ours);
    } else if (hr < 0 && hr != pal::CO_E_DLLNOTFOUND) {
        Trace("Failed to register (" + ThreadId() + "):" + ErrorText(hr) + ours);
    }
    pal::CoUninitialize();
}

}  // namespace qbstarter
