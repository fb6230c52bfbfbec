// The code-master window: start-up, message dispatch, the time-out, and the code-master update
// (version check, chunk-by-chunk download, expansion and reload).

#include "ticommwnd.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cloudsync.h"
#include "datamgr.h"
#include "internal.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "wire.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelcore/zelcore.h"
#include "zeldata/codetable.h"
#include "zeldata/transferdlg.h"
#include "zeldata/userdata.h"

namespace fs = std::filesystem;

namespace zeldata {

namespace {

using namespace serverdata;

constexpr pal::UINT_PTR kTimerId = 10;
// The timer that StartTimer sets fires every 1000 ms, so the window gives up after about 30
// seconds.
constexpr int kTimeoutTicks = 30;
constexpr pal::UINT WM_TIMER_ = 0x0113;

// One row holds what a code table needs on its way from server to memory: the id that DataMgr and
// the reload use, the kind byte sent in the file request, the key in the version file, and the
// names of the compressed download and of the master expanded from it.
struct MasterTable {
    unsigned id;
    char kind;
    const char* key;
    const char* download;
    const char* master;
};

// The row order is part of the protocol. OnStatusReply takes the version of row i from the eight
// bytes at 8 * i, so the Index version is read from bytes 16 to 23. The loop there runs to four
// over a 32-byte buffer, and both must change with the number of rows.
constexpr MasterTable kTables[] = {
    {CT_TI_STOCK, '0', "Stock", "smast.zip", "smast.dat"},
    {CT_TI_ELW, '1', "ELW", "emast.zip", "emast.dat"},
    {CT_TI_INDEX, '2', "Index", "imast.zip", "imast.dat"},
    {CT_TI_INDEX_COMP, '3', "IndexComp", "imemb.zip", "imemb.dat"},
};

// The pointer leads into the constant table and stays valid. An unknown id gives null, which
// RequestMasterFile and OnChunkReply take as nothing to do.
const MasterTable* TableOf(unsigned id) {
    for (const MasterTable& t : kTables)
        if (t.id == id) return &t;
    return nullptr;
}

std::string VersionFile() {
    return SystemData("CodeMasterVersion.ini");
}

void RemoveIfExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a missing or locked file from throwing. The result is dropped,
    // so a caller cannot tell whether the file is gone.
    fs::remove(path, ec);
}

}  // namespace

// ---- services ----

serverdata::Services serverdata::DefaultServices() {
    Services s;
    // The preference object is looked up at each call instead of being captured here, so the
    // bindings follow its current state, and a missing object reads as false.
    s.hasPreference = [] { return mcfg_GetIPreference() != nullptr; };
    s.autoSaveSetting = [] {
        jxcfg::IPreference* p = mcfg_GetIPreference();
        return p != nullptr && p->IsAutoSaveSetting() != 0;
    };
    s.resetAllSetting = [] {
        jxcfg::IPreference* p = mcfg_GetIPreference();
        return p != nullptr && p->IsResetAllSetting() != 0;
    };
    s.savePreferences = [] { mcfg_SetPreferenceData(); };
    s.closeMainWindow = [] {
        if (zelcore::IZelFacility* f = GetZelFacility()) f->RunTrCommand(99999, "", 0, 0);
    };
    s.startCloudSync = [] {
        if (CCloudSyncWnd* cloud = CloudWnd()) cloud->StartSync();
    };
    s.resetPortsForUser = [](const std::string& customer) {
        if (IVDPortMgr* mgr = zelGetIVDPortMgr()) mgr->ResetForUser(customer);
    };
    s.resyncMemos = [] {
        if (CCloudSyncWnd* cloud = CloudWnd()) cloud->ResyncMemos();
    };
    s.reloadTable = [](unsigned id) { return zelReloadCodeTable(id); };
    s.showError = [](pal::HWND wnd, const std::string& text) {
        pal::MessageBox(wnd, text.c_str(), "Quill Barrow", pal::MB_OK);
    };
    s.userCategory = [] { return GetIAccInfo()->GetUserCategory(); };
    s.customerNo = [] {
        std::string out;
        GetIAccInfo()->GetCustomerNo(out);
        return out;
    };
    s.customerNoShort = [] {
        std::string out;
        GetIAccInfo()->GetCustomerNoShort(out);
        return out;
    };
    s.userIdShort = [] {
        std::string out;
        GetIAccInfo()->GetUserIdShort(out);
        return out;
    };
    s.accountOfUser = [](const std::string& account, ZelAccountRecord& out) {
        return GetIAccInfo()->GetAccountOfUser(&out, account.c_str()) != nullptr;
    };
    return s;
}

CMasterMonitorWnd* serverdata::MakeTiCommWnd() {
    return new CTiCommWnd(WexMainRoad(), DefaultServices());
}

// ---- window ----

void CTiCommWnd::Log(const char* text) {
    CodeTableLog(text);
}

bool CTiCommWnd::CreateWnd(pal::CWnd* owner) {
    return Create(owner != nullptr ? owner->GetSafeHwnd() : 0);
}

int CTiCommWnd::UploadUserSettingSaveToServer(pal::CWnd* owner) {
    return Upload(owner != nullptr ? owner->GetSafeHwnd() : 0);
}

int CTiCommWnd::DownloadUserSettingFromServer(int mode, pal::CWnd* owner) {
    return Download(mode, owner != nullptr ? owner->GetSafeHwnd() : 0);
}

bool CTiCommWnd::Create(pal::HWND owner) {
    // The owner is replaced even when the window already exists, so a second call redirects the
    // progress notices without running the start-up again.
    m_owner = owner;
    if (HasWindow()) return true;
    if (CreateHandle("CTiCommWnd", "TI_CODETABLE_COMMWND") == 0) return false;
    if (pal::SendMessage(GetSafeHwnd(), pal::WM_CREATE) == static_cast<pal::LRESULT>(-1)) {
        DestroyHandle();
        return false;
    }
    return true;
}

void CTiCommWnd::DestroyWnd() {
    if (!HasWindow()) return;
    // The timer and the subscriptions are released by window handle, so this has to come before
    // DestroyHandle. OnDestroy zeroes the ids it releases, which makes a second run through
    // WM_DESTROY harmless.
    OnDestroy();
    DestroyHandle();
}

pal::LRESULT CTiCommWnd::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (msg) {
        case pal::WM_CREATE:
            return OnCreate();
        case pal::WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_TIMER_:
            OnTimer(static_cast<pal::UINT_PTR>(wParam));
            return 0;
        case WM_WEX_RP:
            return OnWexRp(wParam, lParam);
        case WM_WEX_PB:
            OnWexPb(wParam, lParam);
            return 0;
        default:
            return 0;
    }
}

int CTiCommWnd::OnCreate() {
    m_nTicks = 0;
    // The timer has to start before the branches below, because EndSettingsPhase stops it again.
    // Started after them, it would run on past a phase that had already ended. The branch that
    // requests a setting pack is the one that can leave the phase open for a reply.
    StartTimer();
    if (m_svc.hasPreference()) {
        if (CheckSettingReset(false)) {
            std::error_code ec;
            // A pending reset empties the folder and skips the download, so the server's old pack
            // cannot bring the settings back. The reset stays pending until FinishMasterUpdate
            // records it and uploads.
            fs::remove_all(detail::SysPath(5), ec);
            RemoveListedFiles();
            EndSettingsPhase(false);
        } else if (m_svc.autoSaveSetting()) {
            RequestSettingPack(true);
        } else {
            RemoveListedFiles();
            EndSettingsPhase(false);
        }
    } else {
        RemoveListedFiles();
        EndSettingsPhase(false);
    }
    RequestAccountInfoSB();
    return 0;
}

void CTiCommWnd::OnDestroy() {
    StopTimer();
    for (int* id : {&m_nVersionSb, &m_nConcernSb, &m_nAccountSb}) {
        if (*id > 0) m_road.Sbc(GetSafeHwnd(), *id);
        *id = 0;
    }
    m_accounts.clear();
}

void CTiCommWnd::StartTimer() {
    m_nTimer = pal::SetTimer(GetSafeHwnd(), kTimerId, 1000);
}

void CTiCommWnd::StopTimer() {
    if (m_nTimer != 0) pal::KillTimer(GetSafeHwnd(), kTimerId);
    m_nTimer = 0;
}

bool CTiCommWnd::OwnerHasWindow() const {
    return m_owner != 0 && pal::IsWindow(m_owner);
}

// The state is widened through a signed type, so TI_STATE_FAILED arrives as -1 when the owner
// casts wParam back to int. Without a living owner window the notice is dropped.
void CTiCommWnd::NotifyOwner(int state, pal::LPARAM outcome) {
    if (OwnerHasWindow())
        pal::SendMessage(m_owner, WM_TI_PROGRESS, static_cast<pal::WPARAM>(static_cast<pal::LONG>(state)),
                         outcome);
}

// With the count reset in OnCreate, ticks 1 to 29 pass quietly and tick 30 turns the state to
// failed and tells the owner. A finished state stops the timer on the next tick instead.
void CTiCommWnd::OnTimer(pal::UINT_PTR id) {
    ++m_nTicks;
    if (id != kTimerId) return;
    if (m_nState == TI_STATE_DONE) {
        StopTimer();
    } else if (m_nTicks >= kTimeoutTicks) {
        StopTimer();
        m_nState = TI_STATE_FAILED;
        NotifyOwner(TI_STATE_FAILED);
    }
}

pal::LRESULT CTiCommWnd::OnWexRp(pal::WPARAM wParam, pal::LPARAM mapId) {
    const int id = static_cast<int>(wParam);
    // Ids below 10 are failures, not requests; the senders apply the same limit to what Rq
    // returns. Since 0 also means "no request" in the id members, this branch must come before the
    // comparisons below, where an id of 0 would match an idle member.
    if (id < 10) {
        if (m_nSaveRq != 0) {
            EndSettingsSave(false);
            return -1;
        }
        if (m_nLoadRq != 0) {
            EndSettingsPhase(false);
            return -1;
        }
        if (id == 0) OtherRequestFailed();
        return 0;
    }
    if (id == m_nStatusRq) {
        OnStatusReply(mapId);
    } else if (id == m_nSaveRq) {
        OnSaveReply(mapId);
    } else if (id == m_nLoadRq) {
        OnLoadReply(mapId);
    } else if (id == m_nAccountRq) {
        OnAccountReply(mapId);
    } else if (const auto it = m_pendingFiles.find(id); it != m_pendingFiles.end()) {
        const unsigned table = it->second;
        // The finished request is removed before the chunk is handled, because OnChunkReply may
        // add the request for the next chunk to the same map. The table id is copied first, as the
        // erase ends the iterator.
        m_pendingFiles.erase(it);
        OnChunkReply(table, mapId);
    }
    return 0;
}

void CTiCommWnd::OnWexPb(pal::WPARAM wParam, pal::LPARAM record) {
    const int id = static_cast<int>(wParam);
    if (id <= 0) return;
    if (id == m_nVersionSb) {
        // Notices that arrive between two deliveries come as one array, each of the same length:
        // each is judged, and any "Y" starts one check.
        std::vector<char> data(10 * kNoticeArrayMax, 0);
        const int n = m_road.GetPb(record, data.data(), static_cast<int>(data.size()));
        if (n <= 0) return;
        int count = m_road.PbCount(record);
        // A length that does not divide evenly is treated as a single notice. With n = 30 and
        // count = 3 each notice has 10 bytes, and the loop looks at bytes 0, 10 and 20; with n =
        // 31 it looks at byte 0 alone.
        if (count < 1 || n % count != 0) count = 1;
        const int each = n / count;
        for (int i = 0; i < count; ++i) {
            if (data[static_cast<std::size_t>(i * each)] == 'Y') {
                RequestMasterStatus();
                break;
            }
        }
    } else if (id == m_nConcernSb) {
        OnConcernNotice(record);
    } else if (id == m_nAccountSb) {
        OnFillNotice(record);
    }
}

// ---- settings phase and code masters ----

void CTiCommWnd::EndSettingsPhase(bool restored) {
    // The time-out covers the settings phase up to here. Without an owner window neither the cloud
    // synchronisation nor the version check starts, and the state stays as it was.
    StopTimer();
    if (OwnerHasWindow()) {
        m_svc.startCloudSync();
        if (m_bCheckAfterLoad != 0) {
            m_svc.savePreferences();
            // The owner hears of the check before the check can finish.
            m_nState = TI_STATE_CHECKING;
            NotifyOwner(m_nState);
            RequestMasterStatus();
            RequestSB();
            RequestCnCrSB();
        } else {
            m_nState = TI_STATE_DONE;
            NotifyOwner(m_nState, restored ? 0 : TI_TRANSFER_INCOMPLETE);
        }
    }
    m_nLoadRq = 0;
}

void CTiCommWnd::RequestMasterStatus() {
    char session[kSessionLen];
    MakeSession75000(session);
    const char body[1] = {0};
    m_nStatusRq = m_road.Rq(GetSafeHwnd(), "jxiis.mst.change.status", body, 1, 0, 10, session);
    // A check that could not be sent ends the update as done, and the master files on disk stay in
    // use. This happens inside the call, so the state set by the caller must already be in place.
    if (m_nStatusRq < 10) {
        m_nStatusRq = 0;
        FinishMasterUpdate();
        return;
    }
    for (const MasterTable& t : kTables)
        DataMgr().SetLoaded(t.id, 1);
}

// The request API tells of a request that failed without its reply (the link to the host was
// lost) with id 0, so the window cannot tell which one it was: an account inquiry no longer
// blocks the next one, and a running code-master update ends as a failed reply would end it,
// rather than leaving the owner waiting with no time-out running.
void CTiCommWnd::OtherRequestFailed() {
    m_nAccountRq = 0;
    if (!m_pendingFiles.empty()) {
        // The map is emptied before the loop, so nothing that runs during a notice can disturb the
        // iteration. With two tables pending, both are logged and both lose their noted version,
        // but the owner is told once, since the first call already sets the failed state.
        const auto pending = std::exchange(m_pendingFiles, {});
        m_nStatusRq = 0;
        for (const auto& [rq, table] : pending)
            MasterTransferFailed(table, "request failed");
    } else if (m_nStatusRq != 0) {
        m_nStatusRq = 0;
        FinishMasterUpdate();
    }
}

void CTiCommWnd::OnStatusReply(pal::LPARAM mapId) {
    m_nStatusRq = 0;
    char data[32] = {};
    unsigned flags = 0;
    std::string message;
    const int n = m_road.GetRp(GetSafeHwnd(), static_cast<int>(mapId), data, sizeof data, flags, message);
    if (n < 1 && (flags & kRpErr) != 0) {
        FinishMasterUpdate();
        return;
    }
    const std::string ini = VersionFile();
    for (int i = 0; i < 4; ++i) {
        char server[32];
        // Versions are compared as decimal text: the bytes 00 00 00 00 00 00 01 00 become "256",
        // which must equal the stored string exactly. An empty stored value means that no version
        // was recorded, and the table is downloaded.
        std::snprintf(server, sizeof server, "%lld", static_cast<long long>(GetBE64(data + 8 * i)));
        const MasterTable& t = kTables[i];
        char stored[255] = {};
        pal::Profile::GetString("CodeMasterVersion", t.key, "", stored, sizeof stored, ini.c_str());
        if (stored[0] != 0 && std::string(stored) == server) continue;
        // The version is recorded once the new master file is in place.
        m_newVersion[t.id] = server;
        DataMgr().SetLoaded(t.id, 0);
        RequestMasterFile(t.id, false, 0);
    }
    // When no version differs, no chunk reply will follow, so the update has to end here. A table
    // whose request failed above is still marked as not loaded, which keeps this from reporting
    // success over the failure.
    if (AllTablesLoaded()) FinishMasterUpdate();
}

void CTiCommWnd::RequestMasterFile(unsigned tableId, bool next, std::int32_t offset) {
    const MasterTable* t = TableOf(tableId);
    if (t == nullptr) return;
    const std::string download = detail::JoinPath(detail::SysPath(6), t->download);
    if (!next) {
        offset = 0;
        // A chain still running for this table is dropped: its chunks would land in the new file.
        std::erase_if(m_pendingFiles, [&](const auto& entry) { return entry.second == tableId; });
        // Chunks are appended, so a leftover download would end up in front of the new data.
        // Follow-up requests skip this step and keep the partial file.
        RemoveIfExists(download);
    }
    char body[5];
    body[0] = t->kind;
    // The offset is sent in big-endian order. For ELW at offset 59500 the body is '1' followed by
    // 00 00 E8 6C.
    PutBE32(body + 1, offset);
    char session[kSessionLen];
    MakeSession75000(session);
    const int id = m_road.Rq(GetSafeHwnd(), "jxiis.mst.file", body, sizeof body, next ? 64 : 0, 10, session);
    if (id < 10) {
        MasterTransferFailed(tableId, "request not sent");
        return;
    }
    m_pendingFiles[id] = tableId;
}

void CTiCommWnd::OnChunkReply(unsigned tableId, pal::LPARAM mapId) {
    const MasterTable* t = TableOf(tableId);
    if (t == nullptr) return;
    std::vector<char> buffer(kFileChunkLen, 0);
    unsigned flags = 0;
    std::string message;
    const int n =
        m_road.GetRp(GetSafeHwnd(), static_cast<int>(mapId), buffer.data(), kFileChunkLen, flags, message);
    if (n == kRpNotStarted || (flags & kRpErr) != 0) {
        Log(message.c_str());
        MasterTransferFailed(tableId, "failed reply");
        return;
    }
    if (n < static_cast<int>(sizeof(TiFileChunkHead))) {
        MasterTransferFailed(tableId, "short reply");
        return;
    }
    const auto* head = reinterpret_cast<const TiFileChunkHead*>(buffer.data());
    const std::int32_t offset = GetBE32(head->offset);
    const std::int32_t length = GetBE32(head->length);
    // The length comes from the server and decides how much is written from the buffer, so it is
    // held to the bytes that arrived. A reply of 1009 bytes has a 9-byte head and may claim at
    // most 1000.
    if (length < 0 || length > kFileChunkMax || length > n - static_cast<int>(sizeof(TiFileChunkHead))) {
        MasterTransferFailed(tableId, "chunk length outside the reply");
        return;
    }
    const std::string download = detail::JoinPath(detail::SysPath(6), t->download);
    std::FILE* file = std::fopen(download.c_str(), "a+b");
    if (file == nullptr) {
        MasterTransferFailed(tableId, "download file not opened");
        return;
    }
    const bool written =
        std::fwrite(buffer.data() + sizeof(TiFileChunkHead), 1, static_cast<std::size_t>(length), file) ==
        static_cast<std::size_t>(length);
    // Closing comes first in the condition, so the file is closed even after a short write. Its
    // result counts too, because buffered data may fail only when it is flushed.
    if (std::fclose(file) != 0 || !written) {
        MasterTransferFailed(tableId, "download file not written");
        return;
    }
    // Offset -1 marks the last chunk. Any other value is where the next request starts, so a table
    // has one request under way at a time and its chunks are appended in order.
    if (offset != -1) {
        RequestMasterFile(tableId, true, offset);
        return;
    }
    if (!ExpandMasterFile(tableId)) {
        MasterTransferFailed(tableId, "download not expanded");
        return;
    }
    // The reload needs the expanded master in place, so it follows ExpandMasterFile. Nothing else
    // on this path marks the table as loaded again, so the AllTablesLoaded test below depends on
    // the reload having done so.
    m_svc.reloadTable(tableId);
    if (const auto it = m_newVersion.find(tableId); it != m_newVersion.end()) {
        pal::Profile::WriteString("CodeMasterVersion", t->key, it->second.c_str(), VersionFile().c_str());
        m_newVersion.erase(it);
    }
    RemoveIfExists(download);
    if (AllTablesLoaded()) FinishMasterUpdate();
}

// The download is expanded into a temporary file beside the master and renamed over it only when
// every step succeeded. A damaged download therefore leaves the previous master untouched.
bool CTiCommWnd::ExpandMasterFile(unsigned tableId) {
    const MasterTable* t = TableOf(tableId);
    const std::string folder = detail::SysPath(6);
    const std::string download = detail::JoinPath(folder, t->download);
    const std::string master = detail::JoinPath(folder, t->master);
    gzFile in = gzopen(download.c_str(), "rb");
    if (in == nullptr) return false;
    const std::string temp = master + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) {
        gzclose(in);
        return false;
    }
    bool ok = true;
    char block[1024];
    for (;;) {
        const int got = gzread(in, block, sizeof block);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (std::fwrite(block, 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got)) {
            ok = false;
            break;
        }
    }
    // A stream cut short ends without a read error; zlib keeps it as Z_BUF_ERROR.
    int error = Z_OK;
    // The error has to be read before gzclose, which frees the stream's state.
    gzerror(in, &error);
    if (error != Z_OK) ok = false;
    if (gzclose(in) != Z_OK) ok = false;
    if (std::fclose(out) != 0) ok = false;
    std::error_code ec;
    if (ok) fs::rename(temp, master, ec);
    if (!ok || ec) {
        RemoveIfExists(temp);
        return false;
    }
    return true;
}

// Dropping the noted version leaves the old one in the version file, so the next check finds a
// difference and fetches the table again. Several tables can fail in one update, and the state
// test keeps the owner from being told more than once.
void CTiCommWnd::MasterTransferFailed(unsigned tableId, const char* why) {
    const MasterTable* t = TableOf(tableId);
    char line[160];
    std::snprintf(line, sizeof line, "RequestMasterFile(%s) - %s", t != nullptr ? t->key : "?", why);
    Log(line);
    m_newVersion.erase(tableId);
    // The update cannot finish now: tell the owner rather than leave it waiting.
    StopTimer();
    if (m_nState != TI_STATE_FAILED) {
        m_nState = TI_STATE_FAILED;
        NotifyOwner(TI_STATE_FAILED);
    }
}

bool CTiCommWnd::AllTablesLoaded() const {
    for (const MasterTable& t : kTables)
        if (DataMgr().IsLoaded(t.id) == 0) return false;
    return true;
}

// Both outcomes that need no further download end here: all tables are loaded, or the check itself
// failed. The state is set before the notices, so a receiver that asks ProgressState already sees
// it as done.
void CTiCommWnd::FinishMasterUpdate() {
    StopTimer();
    m_nState = TI_STATE_DONE;
    NotifyOwner(TI_STATE_DONE);
    if (const pal::HWND main = pal::GetMainWindow(); main != 0)
        pal::SendMessage(main, WM_TI_UPDATE_DONE, 0, 0);
    if (CheckSettingReset(false)) {
        // The reset is recorded before the upload, which sends the settings as they are after the
        // reset. This window names itself as the owner of that upload.
        CheckSettingReset(true);
        Upload(GetSafeHwnd());
    }
}

void CTiCommWnd::RequestSB() {
    // An earlier subscription is given up first; otherwise its id would be overwritten and
    // OnDestroy could no longer release it.
    if (m_nVersionSb != 0) {
        m_road.Sbc(GetSafeHwnd(), m_nVersionSb);
        m_nVersionSb = 0;
        Log(EXLC(pal::ToCp949("RequestSB() - 통신 해지").c_str()));
    }
    char subject[33] = {};
    std::strncpy(subject, "jxiis.mst.upver", 32);
    m_nVersionSb = m_road.Sb(GetSafeHwnd(), subject, 2);
    char line[64];
    std::snprintf(line, sizeof line, "%s(%ld)", pal::ToCp949("RequestSB() - 통신 요청").c_str(),
                  static_cast<long>(m_nVersionSb));
    Log(line);
}

}  // namespace zeldata
