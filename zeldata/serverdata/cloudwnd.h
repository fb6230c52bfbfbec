#pragma once

// CCTCommWnd: zeldata's hidden cloud synchronisation window. It keeps the user's watch lists,
// bookmark file and memos in step with the server's copy, and fetches the market closing dates
// and the technical-signal strategy list. Every request names the window as its reply target;
// replies are routed back to their flow by request id.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cloudsync.h"
#include "monitor.h"
#include "pal/message.h"
#include "road.h"
#include "zeldata/userdata.h"

namespace zeldata {

// Posted to the notify window when a watch-list synchronisation has ended (0 / 0).
inline constexpr pal::UINT WM_CLOUD_SYNC_DONE = 1674;

// Notice codes of 1676 (memo synchronisation).
inline constexpr pal::LPARAM MEMO_NOTICE_CHANGED = 1;
inline constexpr pal::LPARAM MEMO_NOTICE_TOO_LONG = 2;
inline constexpr pal::LPARAM MEMO_NOTICE_ALL_DELETED = 5;

namespace serverdata {

// What the cloud window uses of the rest of the system; DefaultCloudServices() binds the real
// ones, tests replace single entries.
struct CloudServices {
    std::function<IVDPortMgr*()> portMgr;
    std::function<int()> userCategory;
    std::function<std::string()> customerNo;
    // The product's install folder (registry "Path" under the trade key); "" when unknown.
    std::function<std::string()> installPath;
    // Today's local date, "YYYYMMDD".
    std::function<std::string()> today;
    // One line of the daily debug log.
    std::function<void(const std::string& text)> log;
};

CloudServices DefaultCloudServices();

}  // namespace serverdata

// One memo as the synchronisation knows it.
struct CloudMemoRecord {
    std::string key;  // code + date
    std::string code;
    std::string text;  // lines joined with "\n"
    std::string date;  // YYYYMMDD
    std::string stamp;
    std::string version;
};

class CCTCommWnd final : public pal::MessageTarget, public CCloudMonitorWnd, public CCloudSyncWnd {
public:
    CCTCommWnd(serverdata::IRequestRoad& road, serverdata::CloudServices services);
    ~CCTCommWnd() override;
    CCTCommWnd(const CCTCommWnd&) = delete;
    CCTCommWnd& operator=(const CCTCommWnd&) = delete;

    // ---- window ----
    bool HasWindow() override { return GetSafeHwnd() != 0; }
    bool CreateWnd(pal::CWnd* owner) override;
    bool CreateSyncWindow();
    void DestroyWnd() override;
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

    // ---- start and dispatch ----
    int StartSync() override;
    int ResyncMemos() override;
    pal::LRESULT OnWexReply(pal::WPARAM id, pal::LPARAM mapId);
    void FinishWatchListSync();
    void SetNotifyWindow(pal::HWND window) override { m_notifyWnd = window; }
    void SetOption(int value) override { m_nOption = value; }
    int Option() const { return m_nOption; }
    pal::HWND NotifyWindow() const { return m_notifyWnd; }

    // ---- watch lists and bookmarks ----
    int CheckVersions(const std::string& key) override;
    int CheckVersionsAndUpload(const std::string& key) override;
    int RequestGroupDownload(const std::string& key, const TextList& keys) override;
    int UploadGroups(const std::string& key, const TextList& numbers, const TextList& names,
                     const TextList& items) override;
    int RequestBookmarks(const std::string& key) override;
    int UploadBookmarks() override;
    bool GroupsDone() const { return m_bGroupsDone; }
    bool BookmarksDone() const { return m_bBookmarksDone; }

    // ---- memos ----
    int MemoVersionState() override;
    int RequestMemoCheck(std::string ignored, std::string count, std::string code, std::string date,
                         std::string version) override;
    int RequestMemoRemovalCheck();
    int UploadMemos(int count, TextList codes, TextList dates, TextList versions, TextList stamps,
                    TextList texts) override;
    int UploadAllMemos() override;
    int RequestMemoDownload(int count, const TextList& codes, const TextList& dates,
                            const TextList& versions);
    int DownloadAllMemos() override;
    int DeleteServerMemos(int count, TextList codes, TextList dates) override;
    int DeleteAllServerMemos(const std::string& ignored) override;
    int GetMemoState() override { return m_nMemoState; }
    void SetMemoState(int value) override { m_nMemoState = value; }
    void SetServerHasMemos(int value) override { m_bServerHasMemos = value != 0; }
    bool ServerHasMemos() const { return m_bServerHasMemos; }
    void BuildMemoMap();
    void MergeMemoVersionFile();
    void StampMemoVersions();
    bool SaveMemoVersionFile();
    bool WriteMemoFile();
    // With a memo service registered: takes its current texts into the map (memos it deleted
    // leave the map), and hands it what the replies since the last hand-over changed.
    void RefreshFromMemoSource();
    void HandMemosToSource();
    void ReadUserFolder();
    int BackupMemoDaily() override;
    int BackupMemoBeforeCloud() override;
    const std::map<std::string, CloudMemoRecord>& MemoMap() const { return m_memos; }
    std::size_t DownloadQueueSize() const { return m_queueCode.size(); }
    const std::string& UserKey() const { return m_userKey; }

    // ---- closing dates and signal strategies ----
    int RequestClosingInfo();
    int RequestSignalList();
    int IsClosingDate(pal::LONG date, std::string& out) override;
    int GetSignalStgyName(const std::string& key, std::string& out) override;

private:
    void OnDestroy();
    IVDPortMgr* Port();
    // Sends a request with the window as reply target; the request id, below 10 when not sent.
    int Send(const char* subject, const std::string& body);
    // Reads a reply into `buffer` (zero-filled first); false when the reply failed.
    bool ReadReply(pal::LPARAM mapId, std::vector<char>& buffer, int capacity, unsigned& flags, int& size);
    char Channel() const;
    void FillUserKey();
    int SendVersionCheck(const std::string& key, char kind);

    void OnVersionReply(const std::vector<char>& reply, int size);
    void OnGroupDownloadReply(const std::vector<char>& reply, int size, unsigned flags);
    void OnGroupUploadReply(const std::vector<char>& reply, int size);
    void OnBookmarkDownloadReply(const std::vector<char>& reply, int size);
    void OnBookmarkUploadReply(const std::vector<char>& reply);

    void OnMemoCheckReply(const std::vector<char>& reply, int size, unsigned flags);
    void OnMemoUploadReply(const std::vector<char>& reply, int size);
    void OnMemoDownloadReply(const std::vector<char>& reply, int size, unsigned flags);
    void OnMemoDeleteReply(const std::vector<char>& reply, int size);
    int SendMemoUpload(const std::vector<const CloudMemoRecord*>& records);
    int SendMemoDownload(int count, const TextList& codes, const TextList& dates, const TextList& versions,
                         bool everything);
    void SendMemoContinuation(const std::vector<char>& reply, bool download);
    void SendDownloadQueue();
    std::string MemoHeader(char kind, int count, char channel) const;
    void CopyMemoInto(const std::string& folder);

    void OnClosingReply(const std::vector<char>& reply, int size);
    void OnSignalReply(const std::vector<char>& reply, int size);

    serverdata::IRequestRoad& m_road;
    serverdata::CloudServices m_svc;
    IVDPortMgr* m_pPort = nullptr;

    // Pending request ids.
    std::vector<int> m_groupUploads, m_groupDownloads, m_bookmarkUploads, m_bookmarkDownloads;
    std::vector<int> m_memoUploads, m_memoDownloads, m_memoDeletes;
    int m_nVersionRq = 0;
    int m_nMemoCheckRq = 0;
    int m_nClosingRq = 0;
    int m_nSignalRq = 0;

    bool m_bGroupsDone = false;
    bool m_bBookmarksDone = false;
    pal::HWND m_notifyWnd = 0;
    int m_nOption = 0;
    std::string m_userKey;

    // Memos.
    int m_nMemoState = 0;
    bool m_bMemoMapBuilt = false;
    bool m_bServerHasMemos = false;
    std::map<std::string, CloudMemoRecord> m_memos;
    std::vector<std::string> m_queueCode, m_queueDate, m_queueVersion, m_queueStamp;
    // Changes of the replies not yet handed to the memo service: downloaded keys, removed memos,
    // and whether a download of everything is under way.
    std::vector<std::string> m_memoPut;
    std::vector<std::pair<std::string, std::string>> m_memoRemoved;
    bool m_bFullDownload = false;
    std::string m_installUser;

    // Closing dates and signal strategies.
    std::map<std::int32_t, std::string> m_closing;
    std::map<std::string, std::string> m_signals;
};

namespace serverdata {
// Maker of the window for the library start (SetMonitorWindowMakers).
CCloudMonitorWnd* MakeCloudWnd();
}  // namespace serverdata

}  // namespace zeldata
