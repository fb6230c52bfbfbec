/*
 * Brings an installation up to date from an update server by comparing file identities against a
 * downloaded master list. Start copies the settings and runs UpdateWorker, in the caller's thread
 * for mode 'M' and on m_worker for 'S' and 'D'. The pass opens an HTTP session, lets one
 * LoadMaster step fill m_files, has UpdateFiles stage new contents in the cache folder, and has
 * PlaceFiles verify the staged files and move them over the installed ones. Each record's state
 * field carries its progress between these steps. Cancellation is polled through IsCancelled, and
 * results go to the notify window as WM_COPYDATA messages.
 */
#include "update/dn_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "pal/com.h"
#include "pal/com/class_registry.h"
#include "pal/com/guid.h"
#include "pal/file_util.h"
#include "pal/http_client.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/sync.h"
#include "update/proxy_settings.h"
#include "update/update_files.h"

namespace update {

namespace {

constexpr char kTrimSet[] = " \t\v\n\r";

// Strips characters of the set from both ends only. A text made up wholly of such characters gives
// an empty string, which callers use to recognise blank lines and names.
std::string Trim(const std::string& text, const char* set = kTrimSet) {
    const auto first = text.find_first_not_of(set);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Letter case is ignored, but an empty identity matches nothing, not even another empty one, so a
// file without an identity can't pass as current.
bool SameId(const std::string& a, const std::string& b) {
    return !a.empty() && Upper(a) == Upper(b);
}

// Exactly eight hex digits are accepted. The identity is later built into cache file names and
// server paths, so it must not contain separators or other characters.
bool IsHexId(const std::string& text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
           });
}

// The next field up to `delimiter`; `pos` moves behind it, or to npos at the end.
std::string NextToken(char delimiter, const std::string& text, std::size_t& pos) {
    // With pos at npos the result is empty, so loops test pos before each call. A delimiter at the
    // very end yields one more empty token: "a;" gives "a" and then "".
    if (pos == std::string::npos) return {};
    const auto at = text.find(delimiter, pos);
    std::string token = text.substr(pos, at == std::string::npos ? std::string::npos : at - pos);
    pos = at == std::string::npos ? std::string::npos : at + 1;
    return token;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // The arguments are walked twice, first to measure and then to write, and a va_list can't be
    // reused after vsnprintf has consumed it; hence the copy. An output of 3 characters resizes
    // the string to 4 for the terminating zero and then back to 3. A failed or zero measurement
    // returns an empty string.
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        text.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(needed));
    }
    va_end(args);
    return text;
}

void LogEntry(const std::string& text) {
    WriteUpdateLogEntry(text);
}

void LogMore(const std::string& text) {
    WriteUpdateLog("%s", text.c_str());
}

// The number that makes each request of "master_e.dat" a new address for the caches between
// here and the server. Seeded, so that it differs from one run to the next: a sequence that
// started alike in every run would ask for addresses a cache has already seen.
std::string MasterNumber() {
    // One generator serves the whole process. The mask clears the top bit, so the number lies
    // between 0 and 2147483647.
    static std::mt19937 generator{std::random_device{}()};
    return std::to_string(static_cast<unsigned>(generator() & 0x7FFFFFFFu));
}

}  // namespace

// Decides whether a path taken from the server may be joined to a local folder. An empty path is
// accepted as a folder, meaning the root of the installation, but refused as a single component,
// which must name a file.
bool IsSafeRelativePath(const std::string& path, bool singleComponent) {
    if (path.empty()) return !singleComponent;
    if (path.find('\0') != std::string::npos) return false;
    // Refuses absolute paths in either slash style, and drive forms such as "C:x" through the
    // colon in second place.
    if (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':')) return false;
    if (singleComponent && path.find_first_of("/\\") != std::string::npos) return false;
    // Both slash styles separate parts, so "bin\..\x" is caught as well as "bin/../x". Empty parts
    // are refused too, which rules out "a//b" and a trailing slash as in "a/".
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        const auto at = path.find_first_of("/\\", pos);
        const std::string part = path.substr(pos, at == std::string::npos ? std::string::npos : at - pos);
        if (part.empty() || part == "." || part == ".." || Trim(part).empty()) return false;
        if (std::any_of(part.begin(), part.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return false;
        pos = at == std::string::npos ? std::string::npos : at + 1;
    }
    return true;
}

// Builds the lookup key for master records: folder "Bin\Sub" and name "a.dll" become
// "BIN/SUB/A.DLL". Parsing and lookup must both go through here, or spellings that differ in case
// or slashes would miss each other.
std::string MasterKey(const std::string& folder, const std::string& name) {
    return Upper(Slashes(folder.empty() ? name : folder + "/" + name));
}

// Reads one record per line as category,kind,name,folder,identity,size[,classId]. Blank lines and
// lines starting with '/' are skipped, and so are lines starting with 'S' when skipScreens is set.
// Records keep the order in which their keys first appear.
std::vector<DnFileRecord> ParseMaster(const std::string& text, bool skipScreens) {
    std::vector<DnFileRecord> records;
    std::map<std::string, std::size_t> index;
    std::size_t linePos = 0;
    while (linePos != std::string::npos) {
        const std::string line = Trim(NextToken('\n', text, linePos));
        if (line.empty() || line[0] == '/') continue;
        if (skipScreens && line[0] == 'S') continue;
        std::vector<std::string> fields;
        std::size_t pos = 0;
        // Collecting stops at seven fields, so further columns are ignored. Six are required; the
        // class id in the seventh is optional.
        while (pos != std::string::npos && fields.size() < 7)
            fields.push_back(NextToken(',', line, pos));
        if (fields.size() < 6) continue;
        DnFileRecord record;
        // Going through unsigned char keeps bytes above 0x7F positive. An empty field gives 0.
        record.category = fields[0].empty() ? 0 : static_cast<unsigned char>(fields[0][0]);
        record.kind = fields[1].empty() ? 0 : static_cast<unsigned char>(fields[1][0]);
        record.name = fields[2];
        record.folder = fields[3];
        record.expected = Trim(fields[4]);
        record.size = std::atoi(fields[5].c_str());
        if (fields.size() > 6) record.classId = Trim(fields[6]);
        // Name, folder and identity end up in local paths and server addresses, so a line that
        // fails these checks is dropped before anything uses it. It is logged and parsing goes on
        // with the next line.
        if (!IsSafeRelativePath(record.name, true) || !IsSafeRelativePath(record.folder, false) ||
            !IsHexId(record.expected) || record.size < 0) {
            LogEntry(Format("ERROR: master line refused.(%s)", line.c_str()));
            continue;
        }
        const std::string key = MasterKey(record.folder, record.name);
        // When a file is listed twice, the later line replaces the earlier one in its old
        // position, so the file is processed once and its size counted once.
        if (auto it = index.find(key); it != index.end()) {
            records[it->second] = record;
        } else {
            index.emplace(key, records.size());
            records.push_back(record);
        }
    }
    return records;
}

CDnClient::CDnClient() : CDnClient(Environment{}) {}

CDnClient::CDnClient(Environment environment) : m_env(std::move(environment)) {
    if (m_env.proxyRoot.empty()) m_env.proxyRoot = kFetchUpdateProxyRoot;
}

CDnClient::~CDnClient() {
    // The worker uses this object's members, and destroying a joinable std::thread ends the
    // process. This join sends no cancel; it waits until the running pass has finished.
    if (m_worker.joinable()) m_worker.join();
}

// ---- Reports ----

void CDnClient::SendInt(pal::ULONG_PTR code, std::int32_t value) {
    // Without a notify window nothing is sent, which is how CheckForUpdate runs silently.
    if (m_hNotifyWnd == 0) return;
    pal::COPYDATASTRUCT cds;
    cds.dwData = code;
    cds.cbData = sizeof value;
    // Points at this call's own parameter, so the data is gone once SendInt returns.
    cds.lpData = &value;
    pal::SendMessage(m_hNotifyWnd, pal::WM_COPYDATA, 0, reinterpret_cast<pal::LPARAM>(&cds));
}

void CDnClient::SendText(pal::ULONG_PTR code, const std::string& text) {
    // The record holds 260 bytes: a longer text keeps its end, marked by "...".
    m_szProgress =
        text.size() < kProgressTextSize ? text : "..." + text.substr(text.size() - (kProgressTextSize - 4));
    if (m_hNotifyWnd == 0) return;
    // The shortened text is at most "..." plus 256 characters, 259 in all, so the zeroed 260-byte
    // buffer keeps a terminating zero. The full buffer is sent whatever the length of the text.
    char buffer[kProgressTextSize] = {};
    std::memcpy(buffer, m_szProgress.data(), m_szProgress.size());
    pal::COPYDATASTRUCT cds;
    cds.dwData = code;
    cds.cbData = sizeof buffer;
    cds.lpData = buffer;
    pal::SendMessage(m_hNotifyWnd, pal::WM_COPYDATA, 0, reinterpret_cast<pal::LPARAM>(&cds));
}

void CDnClient::NotifyTotalSize() {
    SendInt(UPD_TOTAL_SIZE, m_nTotalSize);
}

void CDnClient::NotifyDoneSize() {
    // Sizes of finished records plus the bytes received so far for the running download, to be
    // read against m_nTotalSize.
    SendInt(UPD_DONE_SIZE, m_nDoneSize + m_nCurSize);
}

void CDnClient::NotifyResult(std::int32_t result) {
    SendInt(UPD_RESULT, result);
}

bool CDnClient::IsCancelled() {
    // Once a cancel has been seen it stays seen for the rest of the run, even if the event is
    // reset in between. Later steps can therefore ask again and get the same answer. Without an
    // event the wait is skipped.
    if (m_bCancelSeen) return true;
    if (m_cancelEvent && m_cancelEvent->Wait(0) == pal::WAIT_OBJECT_0) m_bCancelSeen = true;
    return m_bCancelSeen;
}

// ---- Start ----

int CDnClient::Start(const DnSettings& settings, const char* proxyUser, const char* proxyPassword) {
    // Returns -1 while a pass is running and -2 if the cancel event of mode 'M' can't be opened.
    // Otherwise the value comes from StartPass, or is 0 for an unknown or empty mode, in which
    // case nothing runs.
    if (m_bBusy != 0) return -1;
    // UpdateWorker clears m_bBusy before it closes the log, so an earlier worker may still be
    // finishing here. It must also be joined before m_worker is assigned again, since assigning
    // over a joinable std::thread terminates the process.
    if (m_worker.joinable()) m_worker.join();
    m_szServer = settings.server;
    m_nPort = settings.port;
    m_szBasePath = kUpdateBasePath;
    m_szDownPath = settings.downPath;
    m_szSubSystem = settings.subsystem;
    m_hNotifyWnd = settings.notifyWnd;
    m_szMode = settings.mode;
    m_szFiles = settings.files;
    m_strProxyUser = proxyUser != nullptr ? proxyUser : "";
    m_strProxyPassword = proxyPassword != nullptr ? proxyPassword : "";
    m_bStopped = 0;
    // Clears the latch of IsCancelled; without this, one cancelled run would make the next ones
    // stop at once.
    m_bCancelSeen = false;
    const char mode = m_szMode.empty() ? '\0' : m_szMode[0];
    switch (mode) {
        case 'D':
            ClearMaster();
            return StartPass();
        case 'S':
            return StartPass();
        case 'M': {
            // The event has to exist already, as it is opened and not created. Mode 'M' runs to
            // its end inside StartPass, so the event can be released as soon as that returns.
            m_cancelEvent = std::make_unique<pal::NamedEvent>();
            if (!m_cancelEvent->OpenExisting(m_env.cancelEventName)) {
                m_cancelEvent.reset();
                return -2;
            }
            const int result = StartPass();
            m_cancelEvent.reset();
            return result;
        }
        default:
            return 0;
    }
}

// Mode 'M' returns the result of the whole pass. For the other modes 0 only means that the worker
// was started, and its result is collected with WaitForWorker.
int CDnClient::StartPass() {
    if (m_bBusy != 0) return 1;
    m_bBusy = 1;
    m_nDoneSize = 0;
    if (!m_szMode.empty() && m_szMode[0] == 'M') return UpdateWorker();
    try {
        // Set before the thread starts, so that this zero can't overwrite the result the worker
        // stores.
        m_nWorkerResult = 0;
        m_worker = std::thread([this] { m_nWorkerResult = UpdateWorker(); });
    } catch (const std::system_error&) {
        // No worker exists to clear the flag, and leaving it set would make Start refuse each
        // later call.
        m_bBusy = 0;
        return -3;
    }
    return 0;
}

int CDnClient::WaitForWorker() {
    // Blocks until the worker is done. With no worker to join, the last stored result is returned
    // at once.
    if (m_worker.joinable()) m_worker.join();
    return m_nWorkerResult;
}

void CDnClient::ClearMaster() {
    // The map and its flag change together: a flag left at 1 over an empty map would keep
    // LoadMasterScreen from loading it again.
    m_master.clear();
    m_bMasterLoaded = 0;
}

// ---- Session and downloads ----

int CDnClient::OpenSession() {
    pal::HttpClient::Options options;
    options.agent = m_env.agent;
    // The proxy setting is read for each session, so a change takes effect with the next pass
    // without a new client object.
    options.proxy = ReadProxyConfig(m_env.proxyRoot).proxy;
    options.pollInterval = m_env.pollInterval;
    options.stallTimeoutSec = m_env.stallTimeoutSec;
    options.connectTimeoutSec = m_env.connectTimeoutSec;
    m_http = std::make_unique<pal::HttpClient>(std::move(options));
    if (m_szServer.empty() || m_nPort < 0 || m_nPort > 65535) {
        // Dropping the client makes the download methods return -3 should they be called without a
        // usable server and port.
        m_http.reset();
        return -2;
    }
    return 0;
}

void CDnClient::CloseSession() {
    m_http.reset();
}

int CDnClient::DownloadToFile(const std::string& objectPath, const std::string& localPath) {
    // Returns 0 on success but also after a cancel, so callers must ask IsCancelled before using
    // the file. Failures are -10 for the local file, -3 for no session or a bad request, -4 for a
    // failed send, -6 for a refused status, and -7 for broken reading, writing or closing.
    if (!m_http) return -3;
    // Opened afresh: nothing of an earlier, interrupted run stays in the file.
    const int fd = ::open(localPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: %s file open fail.", localPath.c_str());
        return -10;
    }
    m_nCurSize = 0;
    m_lastDoneReport = std::chrono::steady_clock::now();
    bool writeFailed = false;
    const auto response = m_http->Get(
        m_szServer, m_nPort, objectPath, [](long status) { return status == 200 || status == 206; },
        [&](const char* data, std::size_t size) {
            if (IsCancelled()) return false;
            std::size_t done = 0;
            // write may take less than it was given: if 4096 of 8192 bytes are accepted, the loop
            // goes on with the rest. An interrupted call is simply repeated.
            while (done < size) {
                const ssize_t n = ::write(fd, data + done, size - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    writeFailed = true;
                    return false;
                }
                done += static_cast<std::size_t>(n);
            }
            m_nCurSize += static_cast<int>(size);
            const auto now = std::chrono::steady_clock::now();
            // Progress is reported at most about twice a second, so that small chunks don't flood
            // the notify window. The final amount is sent by FinishRecord.
            if (now - m_lastDoneReport > std::chrono::milliseconds(500)) {
                m_lastDoneReport = now;
                NotifyDoneSize();
            }
            return true;
        },
        [this] { return IsCancelled(); });
    // Some write errors only show up when the file is closed, so a failed close turns a completed
    // download into -7.
    const bool closed = ::close(fd) == 0;
    int result = 0;
    switch (response.result) {
        case pal::HttpClient::kOk:
            result = closed ? 0 : -7;
            break;
        case pal::HttpClient::kBadRequest:
            ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: HttpOpenRequest %s", objectPath.c_str());
            result = -3;
            break;
        case pal::HttpClient::kSendFailed:
            ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: HttpSendRequest fail. (%s)", objectPath.c_str());
            result = -4;
            break;
        case pal::HttpClient::kStatusRefused:
            WriteUpdateLog("err StatusCode=%ld. ", response.status);
            result = -6;
            break;
        case pal::HttpClient::kCancelled:
            result = 0;
            break;
        case pal::HttpClient::kSinkStopped:
            // The sink stops for two reasons, a cancel or a failed write. Only the second is an
            // error, and it shares the handling of a broken read.
            if (IsCancelled()) {
                result = 0;
                break;
            }
            [[fallthrough]];
        case pal::HttpClient::kReadFailed:
            ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: %s (%s)",
                     writeFailed ? "file write fail." : "download broken off.", objectPath.c_str());
            result = -7;
            break;
    }
    // A failed or cancelled download leaves no partial file behind.
    if (result != 0 || IsCancelled()) std::remove(localPath.c_str());
    return result;
}

int CDnClient::DownloadToText(const std::string& objectPath, std::string& text) {
    if (!m_http) return -3;
    const auto response = m_http->Get(
        m_szServer, m_nPort, objectPath,
        [&](long status) {
            if (status != 200 && status != 206) return false;
            // Earlier content is dropped only once the status has been accepted; after a refusal
            // the caller's text is unchanged.
            text.clear();
            return true;
        },
        [&](const char* data, std::size_t size) {
            // strnlen cuts a chunk at its first zero byte, so what follows it in that chunk is not
            // taken over.
            text.append(data, strnlen(data, size));
            // Stops once the text reaches 67108864 bytes (1 << 26), which ends in the default
            // branch as -7. This bounds the memory a reply can take.
            return text.size() < (1u << 26);
        },
        [this] { return IsCancelled(); });
    switch (response.result) {
        case pal::HttpClient::kOk:
        // As in DownloadToFile, a cancel counts as 0. The text may then be incomplete, and callers
        // find out through IsCancelled.
        case pal::HttpClient::kCancelled:
            return 0;
        case pal::HttpClient::kBadRequest:
            return -3;
        case pal::HttpClient::kSendFailed:
            return -4;
        case pal::HttpClient::kStatusRefused:
            return -6;
        default:
            return -7;
    }
}

int CDnClient::FetchMasterName(std::string& name) {
    // The master is found in two steps: "master_e.dat" holds only the name of the current master
    // file, which the caller then requests. Trimming removes a line end, so "m.crc\r\n" becomes
    // "m.crc".
    std::string text;
    const int result = DownloadToText(m_szBasePath + "/master_e.dat?" + MasterNumber(), text);
    if (result != 0) return result;
    name = Trim(text);
    // The name becomes a local file name and a server path: one plain component only.
    if (!IsSafeRelativePath(name, true) || name.empty()) {
        ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: master file name refused.");
        return -11;
    }
    return 0;
}

std::string CDnClient::InstalledPath(const DnFileRecord& record) const {
    // If FindFileNoCase finds a match, its path is used, so an installed file is replaced under
    // the name it already has. Otherwise the composed path is returned, which gives a file not yet
    // installed its target.
    std::string path = m_szDownPath;
    if (!record.folder.empty()) path += "/" + Slashes(record.folder);
    path += "/" + record.name;
    return pal::FindFileNoCase(path).value_or(path);
}

std::string CDnClient::CachePath(const std::string& fileName) const {
    return m_szDownPath + "/" + kProductFolder + "/down/" + fileName;
}

// ---- Master steps ----

int CDnClient::LoadMasterMain() {
    std::string name;
    int result = FetchMasterName(name);
    if (result != 0) return result;
    LogEntry(Format("MASTER:%s", name.c_str()));
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow", "ClientVersion", name);

    const std::string downloaded = CachePath(name);
    MakePathFolders(downloaded);
    result = DownloadToFile(m_szBasePath + "/" + pal::HttpClient::EncodeSegment(name), downloaded);
    if (result != 0) return result;
    // DownloadToFile reports a cancel as 0 and has removed the file by then, so this check must
    // come before the rename.
    if (IsCancelled()) {
        m_bStopped = 1;
        return -1;
    }
    LogEntry(Format("get master file(%s). ", name.c_str()));
    // The master is kept as main.crc in the product folder, where LoadMasterScreen reads it in a
    // later 'S' run.
    const std::string mainCrc = m_szDownPath + "/" + kProductFolder + "/main.crc";
    MakePathFolders(mainCrc);
    if (std::rename(downloaded.c_str(), mainCrc.c_str()) == 0) {
        LogMore(" OK");
    } else {
        ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: File move fail.");
    }

    m_nTotalSize = 0;
    std::ifstream in(mainCrc, std::ios::binary);
    if (!in) {
        LogEntry("ERROR: master file processing fail.(for main file)");
        return -1;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Records are queued here without looking at the installed files; UpdateFiles does that
    // comparison. The total thus includes files that are already current, and FinishRecord counts
    // those as done too, so the progress still adds up. Records are appended, so m_files must be
    // empty beforehand.
    for (auto& record : ParseMaster(text.str(), true)) {
        m_nTotalSize += record.size;
        m_files.push_back(std::move(record));
    }
    LogEntry(Format(" Total file size : %d", m_nTotalSize));
    NotifyTotalSize();
    m_bMasterLoaded = 1;
    if (IsCancelled()) {
        m_bStopped = 1;
        return -1;
    }
    return 0;
}

// Queues only the requested files that are missing or differ from the master, and adds up just
// their sizes. Keys the master doesn't know are passed over without an error.
void CDnClient::SelectFromMaster(const std::vector<std::string>& keys) {
    m_nTotalSize = 0;
    for (const auto& key : keys) {
        const auto it = m_master.find(key);
        if (it == m_master.end()) continue;
        FileId id;
        GetFileId(InstalledPath(it->second), id);
        if (id.kind == kNoFileId || !SameId(FileIdText(id), it->second.expected)) {
            m_files.push_back(it->second);
            m_nTotalSize += it->second.size;
        }
    }
    NotifyTotalSize();
}

namespace {

std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Blank entries are dropped, so "a; b;;" gives the two names "a" and "b".
        std::string name = Trim(NextToken(';', list, pos));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

int CDnClient::LoadMasterScreen() {
    // A master loaded earlier is reused, so a further request for screens goes straight to the
    // selection.
    if (m_bMasterLoaded == 0) {
        std::string name;
        const int result = FetchMasterName(name);
        if (result != 0) return result;
        std::ifstream in(m_szDownPath + "/" + kProductFolder + "/main.crc", std::ios::binary);
        if (!in) {
            LogEntry("ERROR: master file processing fail.(for screen file)");
            return -1;
        }
        std::stringstream text;
        text << in.rdbuf();
        m_master.clear();
        // Screen lines are kept this time. std::move is only a cast, so the key is still built
        // from intact fields before the assignment takes them over.
        for (auto& record : ParseMaster(text.str(), false))
            m_master[MasterKey(record.folder, record.name)] = std::move(record);
        m_bMasterLoaded = 1;
        if (IsCancelled()) {
            m_bStopped = 1;
            return -1;
        }
    }
    std::vector<std::string> keys;
    // Screen names come without a folder, so the product's Screen folder is put in front before
    // the lookup.
    for (const auto& name : SplitNames(m_szFiles))
        keys.push_back(MasterKey(std::string(kProductFolder) + "/Screen", name));
    SelectFromMaster(keys);
    return 0;
}

int CDnClient::LoadMasterData() {
    std::string name;
    int result = FetchMasterName(name);
    if (result != 0) return result;
    LogEntry(Format("MASTER:%s", name.c_str()));
    pal::PrivateTempFile temp;
    // Creates the file empty and closes it, because DownloadToFile opens it again by its path. The
    // contents are then read into memory, so the file can be removed before parsing.
    if (!temp.Create("main_crc_") || !temp.WriteAndClose({})) {
        LogEntry("ERROR: master file deconding fail.(for data file)");
        return -1;
    }
    const std::string objectPath = m_szBasePath + "/" + pal::HttpClient::EncodeSegment(name);
    std::string text;
    if (DownloadToFile(objectPath, temp.Path()) == 0) text = pal::ReadWholeFile(temp.Path()).value_or("");
    temp.Remove();
    LogEntry("Requests a master file again from server.(Update data file.)");
    LogEntry(objectPath);
    m_master.clear();
    for (auto& record : ParseMaster(text, false))
        m_master[MasterKey(record.folder, record.name)] = std::move(record);
    if (IsCancelled()) {
        m_bStopped = 1;
        return -1;
    }
    std::vector<std::string> keys;
    // Here the entries carry their own folder: "Data\x.dat" is looked up as "DATA/X.DAT".
    for (const auto& entry : SplitNames(m_szFiles))
        keys.push_back(MasterKey({}, entry));
    SelectFromMaster(keys);
    // m_files holds copies of the selected records, so the map can go. A later 'S' run then loads
    // its own master.
    ClearMaster();
    return 0;
}

// ---- File step ----

void CDnClient::FinishRecord(DnFileRecord& record, bool notify) {
    // The full record size replaces the bytes counted during the download. A 1000-byte file
    // updated by a 100-byte patch first shows 100 and then 1000, in step with m_nTotalSize, which
    // is built from record sizes.
    m_nDoneSize += record.size;
    m_nCurSize = 0;
    if (notify) NotifyDoneSize();
}

bool CDnClient::IsRegisteredCurrent(DnFileRecord& record) {
    pal::CLSID clsid;
    // The master lists class ids without braces, while CLSIDFromString expects them. A missing or
    // malformed id only means that this shortcut doesn't apply, and UpdateFiles goes on to compare
    // the installed path.
    if (record.classId.empty() || pal::CLSIDFromString("{" + record.classId + "}", &clsid) != pal::S_OK)
        return false;
    const auto registered = pal::com::FindRegisteredClass(clsid);
    if (!registered || registered->inproc_server.empty()) return false;
    // Compares the library the class is registered with, which may lie elsewhere than
    // InstalledPath. The identity found is left in record.local.
    FileId id;
    GetFileId(registered->inproc_server, id);
    record.local = FileIdText(id);
    return id.kind != kNoFileId && SameId(record.local, record.expected);
}

void CDnClient::UpdateFiles() {
    // Takes each record along one of three routes: already current, patched from the installed
    // file, or fetched whole. Nothing installed is changed here; results are only staged in the
    // cache folder for PlaceFiles.
    for (auto& record : m_files) {
        if (IsCancelled()) {
            m_bStopped = 1;
            return;
        }
        if (record.kind == 'A' && IsRegisteredCurrent(record)) {
            record.state = kStateCurrent;
            FinishRecord(record, false);
            continue;
        }
        const std::string installed = InstalledPath(record);
        FileId id;
        GetFileId(installed, id);
        record.local = FileIdText(id);
        if (id.kind != kNoFileId && SameId(record.local, record.expected)) {
            record.state = kStateCurrent;
            FinishRecord(record, true);
            continue;
        }
        WriteUpdateLog("\r\n>");
        WriteUpdateLogTime();
        WriteUpdateLog(" (%c)%s : ", record.kind > 0 ? record.kind : ' ', record.name.c_str());
        // If fetching fails the record stays in this state. PlaceFiles still examines such a
        // record, so a missing file stops the placing instead of being passed over.
        record.state = kStateToUpdate;
        // The wanted identity is part of the staged name, for example "a.dll.1A2B3C4D.org", so
        // contents for different releases don't overwrite each other in the cache.
        const std::string staged = CachePath(record.name + "." + record.expected + ".org");
        const std::string encodedName = pal::HttpClient::EncodeSegment(record.name);
        // Kind 'S' (a copy from the Windows system folder) has no counterpart here: such a file
        // is fetched from the server like any other.

        if (id.kind != kNoFileId) {
            // A patch fits one pair of versions, so its name holds the wanted identity first and
            // the installed one second, as in "a.dll.1A2B3C4D.00FF00FF.dif".
            const std::string patch =
                CachePath(record.name + "." + record.expected + "." + record.local + ".dif");
            MakePathFolders(patch);
            LogMore(Format("get dif(%s=>%s). ", record.local.c_str(), record.expected.c_str()));
            const int result = DownloadToFile(m_szBasePath + "/_data/" + encodedName + "/" + encodedName +
                                                  "." + record.expected + "." + record.local + ".dif",
                                              patch);
            // Must precede the test of result, since a cancelled download also returns 0 but
            // leaves no patch file to apply.
            if (IsCancelled()) {
                m_bStopped = 1;
                return;
            }
            // If the server has no patch for this pair, or its download fails, control falls
            // through to the complete archive below.
            if (result == 0) {
                record.state = kStatePatchFetched;
                // The outcome is only logged. Whether the staged file is right is decided in
                // PlaceFiles, by identity and size.
                const int patched = bspatch(installed, staged, patch);
                LogMore(patched == 0 ? std::string("patch from diff. ok. ")
                                     : Format("patch from diff. FAIL(%d). ", patched));
                std::remove(patch.c_str());
                record.state = kStateStaged;
                FinishRecord(record, true);
                continue;
            }
        }

        SendText(UPD_FETCH_FILE,
                 Format("%s/%s[%d]", record.folder.c_str(), record.name.c_str(), record.size));
        const std::string bz2 = CachePath(record.name + "." + record.expected + ".bz2");
        MakePathFolders(bz2);
        const int result = DownloadToFile(
            m_szBasePath + "/_data/" + encodedName + "/" + encodedName + "." + record.expected + ".bz2", bz2);
        if (IsCancelled()) {
            m_bStopped = 1;
            return;
        }
        // Goes on with the remaining files without counting this one as done; its state keeps it
        // in the check made by PlaceFiles.
        if (result != 0) continue;
        LogMore("get org file. ");
        record.state = kStateBz2Fetched;
        MakePathFolders(staged);
        // As with patches, an unpacking error is logged and the staged file is left for PlaceFiles
        // to judge.
        const int unpacked = DecompressBz2File(bz2, staged);
        LogMore(unpacked == 0 ? std::string("unzip. ok. ") : Format("unzip. FAIL(%d)", unpacked));
        std::remove(bz2.c_str());
        record.state = kStateStaged;
        FinishRecord(record, true);
    }
}

// ---- Placing step ----

void CDnClient::RegisterServer(const std::string& path) {
    SendText(UPD_REGISTER_FILE, path);
    pal::com::RegisterServerLibrary(path);
}

int CDnClient::PlaceFiles() {
    // Returns the number of files that have to wait because their target is in use, or -3 if the
    // check of the staged files fails.
    int pending = 0;
    // Asked once, so that the checking loop and the placing loop select the same records even if a
    // cancel arrives between them.
    const bool cancelled = IsCancelled();
    // A cancelled run places what it staged and leaves the rest alone without a message: a file
    // the user's cancel kept from being fetched is no failed verification to warn of.
    const auto taken = [cancelled](const DnFileRecord& record) {
        if (record.state == kStateParsed || record.state == kStateCurrent) return false;
        return !cancelled || record.state == kStateStaged;
    };
    // Every staged file is checked before the first one is put in place: a release with one file
    // that does not match the master (an archive cut short, a patch that did not apply, a link
    // that leads out of the installation) changes nothing, so that a failed pass leaves the
    // installation as it was and never half of a release in place.
    for (const auto& record : m_files) {
        if (!taken(record)) continue;
        const std::string staged = CachePath(record.name + "." + record.expected + ".org");
        const std::string target = InstalledPath(record);
        // Every staged file must match the master's identity and size, empty ones included.
        FileId id;
        GetFileId(staged, id);
        struct stat st {};
        // The size must match as well as the identity, and a staged file that can't be examined
        // counts as not matching.
        const bool sized = ::stat(staged.c_str(), &st) == 0 && st.st_size == record.size;
        if (id.kind == kNoFileId || !SameId(FileIdText(id), record.expected) || !sized) {
            const char* text = "ERROR: Downloaded file is not verified.";
            LogEntry(Format(" FileMove %s", record.name.c_str()));
            LogMore(text);
            // The rejected file is removed so that a later pass doesn't meet it again. The message
            // box is left out after a cancel.
            std::remove(staged.c_str());
            if (!cancelled && m_env.messageBox) m_env.messageBox(text, "Info");
            return -3;
        }
        // Links inside the installation may not lead the new file out of it.
        if (!pal::PathInsideFolder(target, m_szDownPath)) {
            ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: %s lies outside the installation.", target.c_str());
            std::remove(staged.c_str());
            return -3;
        }
    }

    for (auto& record : m_files) {
        if (!taken(record)) continue;
        const std::string staged = CachePath(record.name + "." + record.expected + ".org");
        const std::string target = InstalledPath(record);
        MakePathFolders(target);
        SendText(UPD_PLACE_FILE, Format("%s/%s", record.folder.c_str(), record.name.c_str()));
        LogEntry(Format(" FileMove %s", record.name.c_str()));
        struct stat targetStat {};
        const bool targetExists = ::stat(target.c_str(), &targetStat) == 0;
        // A target some process still holds is not replaced. The new contents stay in the cache,
        // and WritePendUpdate lists the pair.
        if (targetExists && !pal::Process::FindHolders(target).empty()) {
            record.state = kStatePending;
            ++pending;
            LogMore(" PENDUPDATE");
            continue;
        }
        // The mode is set before the rename, so the file appears with its final permissions. Owner
        // write is added: an installed 0555 becomes 0755.
        if (targetExists) {
            // The new file keeps the installed file's permissions (program files stay executable).
            ::chmod(staged.c_str(), (targetStat.st_mode & 07777) | S_IWUSR);
        }
        // One atomic step: the target is either the old file or the new one, never missing.
        if (std::rename(staged.c_str(), target.c_str()) == 0) {
            LogMore(" OK");
        } else if (errno == EACCES || errno == EPERM || errno == EBUSY || errno == ETXTBSY) {
            // These errors mean the target is busy or may not be changed now, so the file waits
            // like one that is held.
            record.state = kStatePending;
            ++pending;
            LogMore(" PENDUPDATE");
            continue;
        } else {
            ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: File move fail.");
            continue;
        }
        // Registration comes after the rename because it works on the library at its final path.
        // Pending files skip it, as they are not in place yet.
        if (record.kind == 'A') {
            RegisterServer(target);
            LogMore(" REGIST ActiveX");
        }
    }
    return pending;
}

int CDnClient::WritePendUpdate() {
    LogEntry(" write PendUpdate.dat");
    const std::string path = CachePath("PendUpdate.dat");
    MakePathFolders(path);
    // Each waiting file gives one line, "target,staged". The list is built from the current
    // records and replaces an earlier PendUpdate.dat.
    std::string text;
    for (const auto& record : m_files) {
        if (record.state != kStatePending) continue;
        text += InstalledPath(record) + "," + CachePath(record.name + "." + record.expected + ".org") + "\n";
    }
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (f == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: PendUpdate.dat File open fail");
        return -1;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the condition so that the file is closed even after a short write,
    // and buffered data that can't be written out is noticed.
    if (std::fclose(f) != 0 || !ok) {
        ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR: PendUpdate.dat File open fail");
        return -1;
    }
    return 0;
}

// ---- The pass ----

int CDnClient::UpdateWorker() {
    // The loaders append to m_files, so records of an earlier pass must go first.
    m_files.clear();
    OpenUpdateLog(m_szDownPath);
    const bool modeM = !m_szMode.empty() && m_szMode[0] == 'M';
    if (modeM) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char date[16];
        std::strftime(date, sizeof date, "%m/%d/%y", &tm);
        LogEntry("****************");
        LogEntry("Quillbarrow Upload Start");
        LogEntry(Format(" DATE %s (Upload Prog Ver 1.01)", date));
        LogEntry(Format(" SVR %s", m_szServer.c_str()));
        LogEntry(Format(" DNPATH %s", m_szDownPath.c_str()));
    }
    if (OpenSession() != 0) {
        ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR:Internet session init fail");
        // Each way out of the pass has to clear the flag, or Start and CheckForUpdate would keep
        // answering -1.
        m_bBusy = 0;
        if (modeM) LogEntry("Quillbarrow Upload End");
        CloseUpdateLog();
        return -1;
    }

    int result = 0;
    const char mode = m_szMode.empty() ? 'M' : m_szMode[0];
    const int master = mode == 'S' ? LoadMasterScreen() : mode == 'D' ? LoadMasterData() : LoadMasterMain();
    if (master != 0) {
        ZLOG_ERR(ZELLOG_TAG_DNLOG, "ERROR:Master file download fail");
        result = -2;
    } else if (!IsCancelled()) {
        UpdateFiles();
        // Runs after a cancel too, so files that were already staged still reach their place. The
        // pass is nevertheless reported as UPD_RESULT_FAILED, because m_bStopped is set.
        const int placed = PlaceFiles();
        const bool cancelled = IsCancelled();
        const bool anyPending = std::any_of(m_files.begin(), m_files.end(),
                                            [](const DnFileRecord& r) { return r.state == kStatePending; });
        // Staged files whose target is in use are listed whatever else happened, so none is lost.
        if (anyPending) WritePendUpdate();
        if (placed == -3) {
            m_bStopped = 1;
        } else if (placed > 0) {
            if (!cancelled && m_bStopped == 0) {
                NotifyResult(UPD_RESULT_PENDING);
                LogEntry(" PENDINGUPDATE RESUEST");
            } else {
                m_bStopped = 1;
            }
        } else if (!cancelled && m_bStopped == 0) {
            NotifyResult(UPD_RESULT_DONE);
        } else {
            m_bStopped = 1;
        }
        // The pass returns what PlaceFiles returned: 0 with nothing waiting, 2 with two files
        // waiting for their targets, -3 after a failed check.
        result = placed;
    } else {
        m_bStopped = 1;
    }
    if (m_bStopped != 0) NotifyResult(UPD_RESULT_FAILED);
    CloseSession();
    m_bBusy = 0;
    if (modeM) LogEntry("Quillbarrow Upload End");
    CloseUpdateLog();
    return result;
}

int CDnClient::CheckForUpdate(const std::string& server, const std::string& portText,
                              const std::string& downPath) {
    // Compares without installing and runs in the caller's thread. Returns 0 if an update is
    // needed, 3 if the files match, 2 if the master can't be loaded, 1 if no session can be opened
    // and -1 while a pass is running. LoadMasterMain still stores main.crc and the ClientVersion
    // value on the way.
    if (m_bBusy != 0) return -1;
    m_szServer = server;
    m_nPort = std::atoi(portText.c_str());
    m_szDownPath = downPath;
    m_szBasePath = kUpdateBasePath;
    m_szMode = "M";
    m_hNotifyWnd = 0;
    m_szSubSystem.clear();
    m_files.clear();
    m_bCancelSeen = false;
    if (OpenSession() != 0) return 1;
    int result = 3;
    if (LoadMasterMain() != 0) {
        result = 2;
    } else {
        for (auto& record : m_files) {
            FileId id;
            GetFileId(InstalledPath(record), id);
            record.local = FileIdText(id);
            // One missing or differing file is enough for the answer, so the loop ends there.
            if (id.kind == kNoFileId || !SameId(record.local, record.expected)) {
                result = 0;
                break;
            }
        }
    }
    CloseSession();
    return result;
}

}  // namespace update
