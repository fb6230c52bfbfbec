// The cloud window: creation, the start sequence, reply dispatch, the end of a watch-list
// synchronisation, and the closing dates and signal strategies it keeps for lookups.

#include "cloudwnd.h"

#include <ctime>

#include "cloudwire.h"
#include "internal.h"
#include "pal/message.h"
#include "zeldata/accinfo.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace zeldata {

namespace {

using namespace serverdata;

// Owns the message window through which cloud data is requested and received. StartSync sends the
// opening requests; each reply arrives as a window message, and OnWexReply finds its kind by
// comparing the id with the remembered ones, reads it into a buffer of fixed size and calls the
// handler. The ids and the two done flags are the state that requests, dispatch and
// FinishWatchListSync share. Closing dates and signal names end up in maps that the lookup methods
// read. The window must exist before requests are sent, since its handle goes with them.
constexpr int kUserFlag = 0x1000000;
constexpr int kTimeout = 10;

}  // namespace

std::string serverdata::FieldText(const char* at, std::size_t width) {
    // A full field has no terminator, so strnlen keeps the read from running into the next field.
    std::string text(at, strnlen(at, width));
    detail::TrimBoth(text);
    return text;
}

// Binds the window to the running program through replaceable functions. Each looks up its source
// when called, not when the window is built.
serverdata::CloudServices serverdata::DefaultCloudServices() {
    CloudServices s;
    s.portMgr = [] { return zelGetIVDPortMgr(); };
    s.userCategory = [] { return GetIAccInfo()->GetUserCategory(); };
    s.customerNo = [] {
        std::string out;
        GetIAccInfo()->GetCustomerNo(out);
        return out;
    };
    s.installPath = [] {
        char path[261] = {};
        ReadRegString(pal::HKEY_CURRENT_USER, zelGetRegistryRoot(1), "Path", "", path, sizeof path);
        return std::string(path);
    };
    s.today = [] {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char text[32];
        // tm_year counts from 1900 and tm_mon from 0: the values 99, 0 and 5 give "19990105".
        std::snprintf(text, sizeof text, "%d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        return std::string(text);
    };
    s.log = [](const std::string& text) {
        if (ILogFile* log = zel_GetILogFile()) log->WriteFlush("Debug", 0, text.c_str());
    };
    return s;
}

CCloudMonitorWnd* serverdata::MakeCloudWnd() {
    return new CCTCommWnd(WexMainRoad(), DefaultCloudServices());
}

CCTCommWnd::CCTCommWnd(serverdata::IRequestRoad& road, serverdata::CloudServices services)
    : m_road(road), m_svc(std::move(services)) {
    // Registers the window as the current one; the destructor takes this back.
    SetCloudWnd(this);
}

CCTCommWnd::~CCTCommWnd() {
    DestroyWnd();
    // Another window may have registered since, and its entry must survive this one's end.
    if (CloudWnd() == this) SetCloudWnd(nullptr);
}

// ---- window ----

bool CCTCommWnd::CreateWnd(pal::CWnd*) {
    return CreateSyncWindow();
}

bool CCTCommWnd::CreateSyncWindow() {
    // A second call keeps the existing window and its pending requests.
    if (HasWindow()) return true;
    if (CreateHandle("CCTCommWnd", "TRADE_CODETABLECOMMWND") == 0) return false;
    // WM_CREATE is sent by hand, and as usual for that message an answer of -1 cancels the
    // creation.
    if (pal::SendMessage(GetSafeHwnd(), pal::WM_CREATE) == static_cast<pal::LRESULT>(-1)) {
        DestroyHandle();
        return false;
    }
    return true;
}

void CCTCommWnd::DestroyWnd() {
    if (!HasWindow()) return;
    // Must run before the handle goes, because closing the requests needs it.
    OnDestroy();
    DestroyHandle();
}

pal::LRESULT CCTCommWnd::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (msg) {
        case pal::WM_CREATE:
            return 0;
        case pal::WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_WEX_RP:
            // wParam carries the request id, lParam the number under which ReadReply fetches the
            // data.
            return OnWexReply(wParam, lParam);
        default:
            // Publications included: the window subscribes to nothing.
            return 0;
    }
}

void CCTCommWnd::OnDestroy() {
    m_road.Close(GetSafeHwnd());
    // With the ids forgotten, a late reply to an old request no longer finds its handler.
    for (auto* list : {&m_groupUploads, &m_groupDownloads, &m_bookmarkUploads, &m_bookmarkDownloads,
                       &m_memoUploads, &m_memoDownloads, &m_memoDeletes})
        list->clear();
    m_nVersionRq = m_nMemoCheckRq = m_nClosingRq = m_nSignalRq = 0;
    m_closing.clear();
    m_signals.clear();
}

IVDPortMgr* CCTCommWnd::Port() {
    // Looked up on first use and then kept. A null result is not kept as an answer: the next call
    // asks again.
    if (m_pPort == nullptr && m_svc.portMgr) m_pPort = m_svc.portMgr();
    return m_pPort;
}

int CCTCommWnd::Send(const char* subject, const std::string& body) {
    // The length is passed along because bodies hold zero bytes and cannot be measured as strings.
    // Callers treat a result below 10 as a failure.
    return m_road.RqPlain(GetSafeHwnd(), subject, body.data(), static_cast<int>(body.size()), kUserFlag,
                          kTimeout);
}

bool CCTCommWnd::ReadReply(pal::LPARAM mapId, std::vector<char>& buffer, int capacity, unsigned& flags,
                           int& size) {
    // The buffer always has its full capacity and starts as zeros, so handlers can read header
    // fields at fixed offsets even when the reply is short.
    buffer.assign(static_cast<std::size_t>(capacity), '\0');
    std::string message;
    flags = 0;
    size = m_road.GetRp(GetSafeHwnd(), static_cast<int>(mapId), buffer.data(), capacity, flags, message);
    // Keeps record counts derived from the size inside the buffer.
    if (size > capacity) size = capacity;
    // Fails only when no data came and the error flag is set. An empty reply without that flag
    // reaches its handler, where the zeroed counts mean no records.
    return !(size <= 0 && (flags & kRpErr) != 0);
}

char CCTCommWnd::Channel() const {
    // Without a category service the answer is 'E', as for users who are not customers.
    return m_svc.userCategory && m_svc.userCategory() == NC_USERTYPE_CUSTOMER ? 'H' : 'E';
}

void CCTCommWnd::FillUserKey() {
    // The key is worked out once; while it is still empty, later calls try again.
    if (!m_userKey.empty() || !m_svc.customerNo) return;
    m_userKey = detail::CustomerKey(m_svc.customerNo());
}

// ---- start ----

int CCTCommWnd::StartSync() {
    // Forces a fresh lookup, so a port manager kept from an earlier start is not used again.
    m_pPort = nullptr;
    if (IVDPortMgr* port = Port()) {
        port->SetOption(1);
        port->BackupToCPort();
        port->RequestGroupVersionCheck({});
        port->LoadGroupVersion();
        port->LoadBookmarkVersion();
    }
    m_nOption = 0;
    m_notifyWnd = 0;
    m_nMemoState = 1;
    ResyncMemos();
    RequestClosingInfo();
    // The result tells only whether the signal list request went out. The other parts start even
    // if there is no port manager.
    return RequestSignalList();
}

int CCTCommWnd::ResyncMemos() {
    ReadUserFolder();
    FillUserKey();
    const int state = MemoVersionState();
    RequestMemoCheck({}, "0", {}, {}, {});
    m_bMemoMapBuilt = false;
    // The state was taken before the check was requested and is written after it, replacing
    // whatever the request left there.
    m_nMemoState = state;
    BuildMemoMap();
    MergeMemoVersionFile();
    return 1;
}

// ---- dispatch ----

pal::LRESULT CCTCommWnd::OnWexReply(pal::WPARAM wParam, pal::LPARAM mapId) {
    const int id = static_cast<int>(wParam);
    // Kinds that can have several requests under way keep a list of ids; the others hold a single
    // id, with 0 for none.
    auto in = [id](const std::vector<int>& list) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    std::vector<char> reply;
    unsigned flags = 0;
    int size = 0;
    if (in(m_bookmarkDownloads)) {
        if (id == 0 || !ReadReply(mapId, reply, kBookmarkReplyLen, flags, size)) {
            // A failed download still counts as finished, so those waiting for the end of the
            // synchronisation are told.
            m_bBookmarksDone = true;
            FinishWatchListSync();
            return -1;
        }
        OnBookmarkDownloadReply(reply, size);
    } else if (in(m_bookmarkUploads)) {
        if (id == 0 || !ReadReply(mapId, reply, kBookmarkReplyLen, flags, size)) return -1;
        OnBookmarkUploadReply(reply);
    } else if (in(m_groupDownloads)) {
        if (id == 0 || !ReadReply(mapId, reply, kGroupDownReplyLen, flags, size)) {
            m_bGroupsDone = true;
            FinishWatchListSync();
            return -1;
        }
        OnGroupDownloadReply(reply, size, flags);
    } else if (in(m_groupUploads)) {
        if (id == 0 || !ReadReply(mapId, reply, kGroupSaveReplyLen, flags, size)) return -1;
        OnGroupUploadReply(reply, size);
    } else if (id == m_nVersionRq) {
        // Cleared before the handler runs, so an id stored by a new request during handling is not
        // wiped. The other single ids follow the same order.
        m_nVersionRq = 0;
        // An id of 0 also lands here while no check is pending, as it equals the idle
        // m_nVersionRq; it is turned away without reading a reply.
        if (id == 0 || !ReadReply(mapId, reply, kVersionReplyLen, flags, size)) {
            if (IVDPortMgr* port = Port()) port->NotifyAll1675(0);
            return -1;
        }
        OnVersionReply(reply, size);
    } else if (id == m_nMemoCheckRq) {
        m_nMemoCheckRq = 0;
        if (id == 0 || !ReadReply(mapId, reply, kMemoCheckReplyLen, flags, size)) return -1;
        OnMemoCheckReply(reply, size, flags);
    } else if (in(m_memoUploads)) {
        if (id == 0 || !ReadReply(mapId, reply, kMemoUploadReplyLen, flags, size)) return -1;
        OnMemoUploadReply(reply, size);
    } else if (in(m_memoDownloads)) {
        if (id == 0 || !ReadReply(mapId, reply, kMemoDownloadReplyLen, flags, size)) return -1;
        OnMemoDownloadReply(reply, size, flags);
    } else if (in(m_memoDeletes)) {
        if (id == 0 || !ReadReply(mapId, reply, kMemoDeleteReplyLen, flags, size)) return -1;
        OnMemoDeleteReply(reply, size);
    } else if (id == m_nClosingRq) {
        m_nClosingRq = 0;
        if (id == 0 || !ReadReply(mapId, reply, kClosingReplyLen, flags, size)) return -1;
        OnClosingReply(reply, size);
    } else if (id == m_nSignalRq) {
        // Also cleared when the reply fails, which lets GetSignalStgyName ask for the list again.
        m_nSignalRq = 0;
        if (id == 0 || !ReadReply(mapId, reply, kSignalReplyLen, flags, size)) return -1;
        OnSignalReply(reply, size);
    }
    return 0;
}

void CCTCommWnd::FinishWatchListSync() {
    // One finished part is enough to go on.
    if (!m_bGroupsDone && !m_bBookmarksDone) return;
    IVDPortMgr* port = Port();
    // The groups are reloaded before anyone is notified, so listeners find the new ones.
    // NotifyAll1675 gets 1 here and 0 after a failed version check.
    if (port != nullptr) port->LoadGroups();
    if (m_notifyWnd != 0) pal::PostMessage(m_notifyWnd, WM_CLOUD_SYNC_DONE, 0, 0);
    if (port != nullptr) port->NotifyAll1675(1);
    // Both flags start the next round unset.
    m_bGroupsDone = m_bBookmarksDone = false;
}

// ---- closing dates ----

int CCTCommWnd::RequestClosingInfo() {
    std::string body(27, '\0');
    // The request is as long as the reply's header, 27 bytes, and both carry the count at byte 4.
    PutBE32(body.data() + 4, kClosingMax);
    const int id = Send("jxiis.mkt.closing.info", body);
    if (id < 10) return -1;
    m_nClosingRq = id;
    return 1;
}

void CCTCommWnd::OnClosingReply(const std::vector<char>& reply, int size) {
    const int n =
        RecordsIn(GetBE32(reply.data() + 4), kClosingMax, size, kClosingRecordsAt, sizeof(ClosingRecord));
    for (int i = 0; i < n; ++i) {
        const auto* r = reinterpret_cast<const ClosingRecord*>(
            reply.data() + kClosingRecordsAt + static_cast<std::size_t>(i) * sizeof(ClosingRecord));
        // try_emplace keeps the text already held for a date, and the map is not emptied first, so
        // earlier entries win over later ones. At most 128 of the field's 145 bytes are used.
        m_closing.try_emplace(GetBE32(r->date), std::string(r->text, strnlen(r->text, 128)));
    }
}

int CCTCommWnd::IsClosingDate(pal::LONG date, std::string& out) {
    const auto it = m_closing.find(static_cast<std::int32_t>(date));
    // An unknown date empties the text, so the caller does not see one left from an earlier
    // lookup.
    if (it == m_closing.end()) {
        out.clear();
        return 0;
    }
    out = it->second;
    return 1;
}

// ---- signal strategies ----

int CCTCommWnd::RequestSignalList() {
    std::string body(138, '\0');
    body[0] = '1';
    // Asks for up to 300 records, stored high byte first as 1 and 44 (256 + 44).
    PutBE16(body.data() + 1, kSignalMax);
    std::memcpy(body.data() + 3, "0004", 4);
    PutText(body.data() + 7, 45, "Tech. Signal Strategy");
    body[88] = '2';
    const int id = Send("jxxfs.stg.cncrtree.stgylist", body);
    if (id < 10) return -1;
    m_nSignalRq = id;
    if (m_svc.log) m_svc.log("Techical Signal > Signal list Request ");
    return 1;
}

void CCTCommWnd::OnSignalReply(const std::vector<char>& reply, int size) {
    // The new list replaces the old one completely, unlike the closing dates, which add up.
    m_signals.clear();
    const int n =
        RecordsIn(GetBE16(reply.data() + 1), kSignalMax, size, kSignalRecordsAt, sizeof(SignalRecord));
    for (int i = 0; i < n; ++i) {
        const auto* r = reinterpret_cast<const SignalRecord*>(
            reply.data() + kSignalRecordsAt + static_cast<std::size_t>(i) * sizeof(SignalRecord));
        m_signals.try_emplace(FieldText(r->key, sizeof r->key), FieldText(r->name, sizeof r->name));
    }
    if (m_svc.log) {
        char line[64];
        // Counts the map, so records that share a key are counted once.
        std::snprintf(line, sizeof line, "Techical Signal > Signal list Count[%d]",
                      static_cast<int>(m_signals.size()));
        m_svc.log(line);
    }
}

int CCTCommWnd::GetSignalStgyName(const std::string& key, std::string& out) {
    const auto it = m_signals.find(key);
    if (it == m_signals.end()) {
        // A miss asks for the list again unless a request is already pending, so a series of
        // misses does not send one each. The reply comes later as a message; this call still
        // returns -1.
        if (m_nSignalRq == 0) {
            char line[129];  // at most 128 characters
            std::snprintf(line, sizeof line,
                          "Techical Signal > Refresh > Signal list Request - not found signal (%s)",
                          key.c_str());
            if (m_svc.log) m_svc.log(line);
            RequestSignalList();
        }
        out.clear();
        return -1;
    }
    // Works on a copy, so the stored name keeps its prefix. Each occurrence is removed: "[BUY]
    // [BUY] Gap" becomes "Gap".
    auto strip = [](std::string name, const std::string& prefix) {
        for (auto at = name.find(prefix); at != std::string::npos; at = name.find(prefix))
            name.erase(at, prefix.size());
        return name;
    };
    const std::string& name = it->second;
    // With position 0, rfind tests just the beginning of the name. "[BUY] Gap" gives "Gap" and 1,
    // "[SELL] Gap" gives "Gap" and 2.
    if (name.rfind("[BUY] ", 0) == 0) {
        out = strip(name, "[BUY] ");
        return 1;
    }
    if (name.rfind("[SELL] ", 0) == 0) {
        out = strip(name, "[SELL] ");
        return 2;
    }
    // A listed name with neither prefix has no direction to report; out is left as the caller
    // passed it.
    return -1;
}

}  // namespace zeldata
