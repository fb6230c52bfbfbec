#pragma once

// CDnClient: one update pass over HTTP. Fetches the name of the current master file, loads the
// master (every installable file with its identity and size), patches or downloads the files
// whose local copy differs, stages them in the cache folder, verifies them against the master
// and puts them in place; a file that a running process holds is left staged and listed in
// "PendUpdate.dat" for FetchPendUpdate. Progress and the result go to a window by WM_COPYDATA.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pal/types.h"

namespace pal {
class HttpClient;
class NamedEvent;
}  // namespace pal

namespace update {

// WM_COPYDATA codes (dwData) of the reports.
inline constexpr pal::ULONG_PTR UPD_TOTAL_SIZE = 1001;
inline constexpr pal::ULONG_PTR UPD_DONE_SIZE = 1002;
inline constexpr pal::ULONG_PTR UPD_FETCH_FILE = 1004;
inline constexpr pal::ULONG_PTR UPD_PLACE_FILE = 1008;
inline constexpr pal::ULONG_PTR UPD_REGISTER_FILE = 1010;
inline constexpr pal::ULONG_PTR UPD_RESULT = 4000;
// UPD_RESULT values.
inline constexpr std::int32_t UPD_RESULT_DONE = 0;
inline constexpr std::int32_t UPD_RESULT_FAILED = 1;
inline constexpr std::int32_t UPD_RESULT_PENDING = 2;
// Bytes of the text reports (UPD_FETCH_FILE, UPD_PLACE_FILE, UPD_REGISTER_FILE).
inline constexpr std::size_t kProgressTextSize = 260;

// The cancel event the launcher creates (mode M).
inline constexpr char kUpdateCancelEvent[] =
    "Local\\Update_Cancel_Event_{78E0EBC5-2C14-4930-8DFD-93FB0B67C15C}";
// The server path of every update resource.
inline constexpr char kUpdateBasePath[] = "/ltdown/quillbarrow";
// The agent text of the update session.
inline constexpr char kUpdateAgent[] = "VOZiVazade";

// States of a file record.
enum DnFileState {
    kStateParsed = 0,
    kStateCurrent = 1,
    kStateToUpdate = 2,
    kStatePatchFetched = 3,
    kStateBz2Fetched = 4,
    kStateStaged = 5,
    kStatePending = 10,
};

// One master line.
struct DnFileRecord {
    int kind = 0;  // 'A' in-process COM server, 'S' system file, else ordinary
    std::string name;
    std::string folder;
    std::string expected;  // identity of the current release
    std::string local;     // identity of the local copy, filled during the pass
    std::string reserved;
    int size = 0;
    std::string classId;  // kind 'A': the class id without braces
    int category = 0;
    int state = kStateParsed;
};

// Parses one master text: lines cut of " \t\v\n\r", comment lines ('/'), lines of fewer than six
// fields and lines whose folder or name is not a safe relative path or whose identity is not
// hexadecimal are skipped. `skipScreens`: mode M leaves category 'S' to mode S. Each file is taken
// once: a later line for the same folder and name replaces the earlier one in its place (two
// records of one file would stage it twice into one cache file, and the second, whose staged copy
// the first had already put in place, would fail verification).
std::vector<DnFileRecord> ParseMaster(const std::string& text, bool skipScreens);
// The master map key of a folder and name: upper-cased, joined by '/', with '\' read as '/'.
std::string MasterKey(const std::string& folder, const std::string& name);
// True for a relative path of plain components ("a/b\\c"): no "..", ".", empty component,
// absolute path or drive; `singleComponent` also refuses separators.
bool IsSafeRelativePath(const std::string& path, bool singleComponent);

struct DnSettings {
    std::string server;
    int port = 80;
    std::string downPath;  // the download folder (above the product folder)
    std::string subsystem;
    pal::HWND notifyWnd = 0;
    std::string mode;   // first character 'M', 'S' or 'D'
    std::string files;  // ";"-separated names (modes S and D)
};

class CDnClient {
public:
    // What the caller may change (tests, the launcher's build).
    struct Environment {
        std::string proxyRoot;  // default: FetchUpdate's settings root
        std::string agent = kUpdateAgent;
        std::string cancelEventName = kUpdateCancelEvent;
        // Shown for the verification failure (text, caption); none: the log alone.
        std::function<void(const std::string&, const std::string&)> messageBox;
        std::chrono::milliseconds pollInterval{100};
        long stallTimeoutSec = 60;
        long connectTimeoutSec = 30;
    };

    CDnClient();
    explicit CDnClient(Environment environment);
    virtual ~CDnClient();
    CDnClient(const CDnClient&) = delete;
    CDnClient& operator=(const CDnClient&) = delete;

    // Copies the settings and runs a pass as the mode says: -1 while a pass runs, -2 (mode M)
    // when the cancel event does not exist, 0 without a known mode, else StartPass's result.
    // The proxy texts are kept and never used for a connection.
    int Start(const DnSettings& settings, const char* proxyUser, const char* proxyPassword);
    // 1 when a pass runs; mode M: the pass's result; modes S and D: 0 (worker started) or -3.
    int StartPass();
    // One pass: 0 nothing pending, -1 session failed, -2 master step failed, -3 a staged file
    // failed verification, more than 0 the number of pending files.
    int UpdateWorker();
    // Waits for the worker of modes S and D; its result (0 when none ran).
    int WaitForWorker();
    // The launcher's check: -1 busy, 1 session failed, 2 master step failed, 0 an update is
    // needed, 3 every file is current.
    int CheckForUpdate(const std::string& server, const std::string& portText, const std::string& downPath);
    void ClearMaster();

    void NotifyTotalSize();
    void NotifyDoneSize();
    void NotifyResult(std::int32_t result);

    const std::vector<DnFileRecord>& files() const { return m_files; }
    int totalSize() const { return m_nTotalSize; }
    bool stopped() const { return m_bStopped != 0; }

    // Fields.
    int m_bBusy = 0;
    int m_bStopped = 0;
    int m_bMasterLoaded = 0;
    std::string m_strProxyUser;
    std::string m_strProxyPassword;
    std::string m_szServer;
    int m_nPort = 80;
    std::string m_szBasePath;
    std::string m_szDownPath;
    std::string m_szSubSystem;
    std::string m_szMode;
    std::string m_szFiles;
    std::string m_szProgress;
    pal::HWND m_hNotifyWnd = 0;
    int m_nTotalSize = 0;
    int m_nDoneSize = 0;
    int m_nCurSize = 0;

private:
    int OpenSession();
    void CloseSession();
    int DownloadToFile(const std::string& objectPath, const std::string& localPath);
    int DownloadToText(const std::string& objectPath, std::string& text);
    int FetchMasterName(std::string& name);
    int LoadMasterMain();
    int LoadMasterScreen();
    int LoadMasterData();
    void SelectFromMaster(const std::vector<std::string>& keys);
    void UpdateFiles();
    int PlaceFiles();
    int WritePendUpdate();
    bool IsRegisteredCurrent(DnFileRecord& record);
    void RegisterServer(const std::string& path);
    bool IsCancelled();
    void SendText(pal::ULONG_PTR code, const std::string& text);
    void SendInt(pal::ULONG_PTR code, std::int32_t value);
    std::string InstalledPath(const DnFileRecord& record) const;
    std::string CachePath(const std::string& fileName) const;
    void FinishRecord(DnFileRecord& record, bool notify);

    Environment m_env;
    std::unique_ptr<pal::HttpClient> m_http;
    std::unique_ptr<pal::NamedEvent> m_cancelEvent;
    bool m_bCancelSeen = false;
    std::vector<DnFileRecord> m_files;
    std::map<std::string, DnFileRecord> m_master;
    std::thread m_worker;
    int m_nWorkerResult = 0;
    std::chrono::steady_clock::time_point m_lastDoneReport;
};

}  // namespace update
