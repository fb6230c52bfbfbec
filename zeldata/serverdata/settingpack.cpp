// Setting packs: the "User" folder packed into one zip archive, uploaded and downloaded in
// chunks, restored from a downloaded pack; the listed-file removal and the settings-reset marker.

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "datamgr.h"
#include "internal.h"
#include "pal/file_util.h"
#include "pal/profile.h"
#include "ticommwnd.h"
#include "wire.h"
#include "zelLang/zelLang.h"
#include "zeldata/transferdlg.h"
#include "zelutil/userfiles.h"

namespace fs = std::filesystem;

namespace zeldata {

using namespace serverdata;

// Progress of one upload, kept between replies. The body survives from chunk to chunk, so kind,
// key and the continuation bytes are carried forward while offset, length, total and data are
// rewritten for each request.
struct CTiCommWnd::SaveState {
    TiSaveBody body{};
    char reply[kSaveReplyLen] = {};
    std::int32_t offset = 0;
    std::int32_t length = 0;
    std::int32_t total = 0;
};

// Progress of one download. `next` is the offset the last accepted reply gave for the following
// chunk; `total` stays 0 until a reply has been accepted, which is how RequestSettingPack tells
// that nothing has arrived yet.
struct CTiCommWnd::LoadState {
    TiLoadBody body{};
    std::vector<char> reply = std::vector<char>(kLoadReplyLen, 0);
    std::int32_t next = 0;
    std::int32_t total = 0;
};

// The customer key is computed once here; it names the pack files and goes into the body of both
// the save and the load requests.
CTiCommWnd::CTiCommWnd(IRequestRoad& road, Services services)
    : m_road(road),
      m_svc(std::move(services)),
      m_save(std::make_unique<SaveState>()),
      m_load(std::make_unique<LoadState>()) {
    m_userKey = detail::CustomerKey(m_svc.customerNo());
}

// Defined in this file because SaveState and LoadState are complete types only here, and
// destroying their owners needs the complete types.
CTiCommWnd::~CTiCommWnd() {
    DestroyWnd();
}

namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The path of a folder entry named by the server, below the folder that holds "User", when it
// stays inside the "User" folder; nothing otherwise.
std::optional<fs::path> EntryBelowUser(std::string name, const std::string& userName) {
    // PackUserSettings writes entry names with backslashes. Without this step "User\a.ini" would
    // be a single path component here and fail the comparison with the folder name.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos) return std::nullopt;
    // Normalising folds inner ".." parts before the check: "User/a/../b.ini" becomes "User/b.ini"
    // and passes, while "User/../x" becomes "x" and is refused because its first part is no longer
    // the user folder.
    const fs::path path = fs::path(name).lexically_normal();
    auto part = path.begin();
    if (part == path.end() || Lower(part->string()) != Lower(userName)) return std::nullopt;
    for (const fs::path& p : path)
        if (p == "..") return std::nullopt;
    // The result starts with the local spelling of the folder, not the archive's: "USER/Sub/a.ini"
    // with userName "User" gives "User/Sub/a.ini". RestoreSettingPack relies on this when it looks
    // for the staged folder under userName. The empty last part left by a trailing slash is
    // dropped.
    fs::path below = userName;
    for (++part; part != path.end(); ++part)
        if (!part->empty()) below /= *part;
    return below;
}

// Whether `path` lies inside `folder` once both are resolved (links followed as far as they exist).
bool InsideFolder(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path rel = full.lexically_relative(base);
    // With the folder at /p, /p/a/b gives "a/b" and is inside, /q gives "../q" and is not. The
    // folder itself gives "." and also counts as outside, so a caller cannot take it for one of
    // its entries.
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// Adds the bytes of one file under its entry name; false when the archive could not take them.
bool AddToZip(zipFile zip, const std::string& entry, const std::string& bytes) {
    zip_fileinfo info{};
    if (zipOpenNewFileInZip64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1) != ZIP_OK)
        return false;
    bool ok = true;
    constexpr std::size_t kBlock = 16384;
    // 40000 bytes go in as blocks of 16384, 16384 and 7232. An empty file writes no block but
    // still gets its entry.
    for (std::size_t at = 0; ok && at < bytes.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, bytes.size() - at);
        ok = zipWriteInFileInZip(zip, bytes.data() + at, static_cast<unsigned>(n)) == ZIP_OK;
    }
    // The entry is closed even after a failed write, and a failing close counts as a failed entry
    // too.
    if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
    return ok;
}

// Extracts the archive's current entry to `dest`; false on a read or CRC error.
bool ExtractCurrent(unzFile zip, const fs::path& dest) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    std::FILE* out = std::fopen(dest.c_str(), "wb");
    bool ok = out != nullptr;
    char block[16384];
    while (ok) {
        const int got = unzReadCurrentFile(zip, block, sizeof block);
        // A negative count is a read error and spoils the result; zero is the normal end of the
        // entry and leaves `ok` as it is.
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (std::fwrite(block, 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got))
            ok = false;
    }
    // Buffered bytes may reach the disk only on close, so a full disk can show up here first.
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    // minizip reports a CRC mismatch when the entry is closed, not while it is read, so dropping
    // this result would let damaged data through.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    return ok;
}

}  // namespace

// Decides both the request kind ('1' or '3') and the pack's file name ending, so the two stay in
// step.
bool CTiCommWnd::CustomerSignOn() const {
    return m_svc.userCategory() == NC_USERTYPE_CUSTOMER;
}

// Uploads and downloads use separate folders, because each transfer removes its whole folder when
// it has finished. For the key "K1", a customer's upload pack is temp_save/K1.hts.zip; for other
// users it is temp_save/K1.pim.zip.
std::string CTiCommWnd::PackPath(bool load) const {
    const fs::path folder = fs::path(detail::SysPath(1)) / (load ? "temp_load" : "temp_save");
    return (folder / (m_userKey + (CustomerSignOn() ? ".hts.zip" : ".pim.zip"))).string();
}

// ---- maintenance rules ----

int CTiCommWnd::CheckSettingReset(bool record) {
    // Both files use the same section and key: CommonSetting.ini holds the wanted reset number,
    // ResetDate.ini the number last recorded on this installation.
    const std::string common = SystemData("CommonSetting.ini");
    const std::string done = SystemData("ResetDate.ini");
    const int wanted = static_cast<int>(pal::Profile::GetInt("RESET_SETTING", "VALUE", 0, common.c_str()));
    if (record) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", wanted);
        pal::Profile::WriteString("RESET_SETTING", "VALUE", text, done.c_str());
        return 1;
    }
    const int last = static_cast<int>(pal::Profile::GetInt("RESET_SETTING", "VALUE", 0, done.c_str()));
    // Wanted 5 with 3 recorded asks for a reset; once 5 is recorded the answer is 0 until the
    // wanted number rises again. A missing or zero wanted value asks for none.
    return wanted > 0 && wanted > last ? 1 : 0;
}

// Goes through the keys "1" to Count. Gaps in the numbering are skipped, refused names are logged,
// and the result is 1 whatever was removed.
int CTiCommWnd::RemoveListedFiles() {
    const std::string ini = SystemData("CommonSetting.ini");
    const int count = static_cast<int>(pal::Profile::GetInt("REMOVE_FILE", "Count", 0, ini.c_str()));
    const fs::path program = detail::SysPath(1);
    for (int n = 1; n <= count; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", n);
        char value[261] = {};
        pal::Profile::GetString("REMOVE_FILE", key, "", value, sizeof value, ini.c_str());
        std::string name = value;
        if (name.empty()) continue;
        std::replace(name.begin(), name.end(), '\\', '/');
        // An absolute `name` replaces `program` in this join, and ".." parts are folded, so the
        // check below sees the place the name really leads to.
        const fs::path target = (program / name).lexically_normal();
        std::error_code ec;
        // Names are taken relative to the program folder; only single files inside it are removed:
        // a name that leads elsewhere ("..", an absolute path, a link out of the folder) or names
        // a folder would delete what the installation does not own.
        if (!InsideFolder(target, program) || !fs::is_regular_file(fs::symlink_status(target, ec))) {
            char line[320];
            std::snprintf(line, sizeof line, "RemoveListedFiles - not removed: %s", value);
            Log(line);
            continue;
        }
        fs::remove(target, ec);
    }
    return 1;
}

// ---- packing and restoring ----

int CTiCommWnd::PackUserSettings() {
    const fs::path user = detail::SysPath(5);
    if (user.empty()) return 0;
    // Compared in lower case against folder names at any depth; a match keeps the whole subtree
    // out of the pack. RequestSettingPack creates the three port folders again after a download.
    static const char* const kSkipped[] = {"trace", "backup", "log", "port", "_port", "_cport"};
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(user, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) {
            const std::string name = Lower(it->path().filename().string());
            if (std::find(std::begin(kSkipped), std::end(kSkipped), name) != std::end(kSkipped))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    if (files.empty()) return 0;

    const fs::path pack = PackPath(false);
    // Every folder along the path is made, whatever its name holds: a folder name with a "."
    // (an installation below "~/.local", say) would otherwise leave the pack nowhere to go.
    fs::create_directories(pack.parent_path(), ec);
    // The archive is built under a temporary name and renamed only when complete, so
    // SendSettingPack never picks up a half-written pack at the final path.
    const std::string temp = pack.string() + ".tmp";
    zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) return 0;
    bool ok = true;
    int added = 0;
    const std::string userName = user.filename().string();
    for (const fs::path& file : files) {
        // The list was gathered beforehand, so a file may have disappeared since; it is passed
        // over without a message.
        if (!fs::exists(file, ec)) continue;
        // For the folder /p/User, the file /p/User/a/b.ini becomes the entry "User\a\b.ini".
        // EntryBelowUser expects this leading folder name.
        std::string entry = userName + "\\" + file.lexically_relative(user).string();
        std::replace(entry.begin(), entry.end(), '/', '\\');
        // A file that cannot be read is left out, named in the day's log and told to the user;
        // the others still go.
        const auto bytes = pal::ReadWholeFile(file.string());
        if (!bytes) {
            zelutil::UserFileNotRead(file.string(), errno,
                                     "A file of your settings could not be read and was left out of the "
                                     "settings sent to the server; the others were sent.");
            continue;
        }
        // Unlike an unreadable file, a failed write to the archive spoils the whole pack, and the
        // temporary file is removed below.
        if (!AddToZip(zip, entry, *bytes)) ok = false;
        ++added;
    }
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    // A pack that holds nothing would replace the server's copy with no settings at all.
    if (added == 0) ok = false;
    if (ok) fs::rename(temp, pack, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return 0;
    }
    return 1;
}

// Replaces the "User" folder in two renames: the current folder moves to "previous", then the
// staged one takes its place. If the second rename fails, the first is undone. Until the first
// rename the current settings are untouched, so a bad pack costs nothing.
bool CTiCommWnd::RestoreSettingPack() {
    const fs::path user = detail::SysPath(5);
    const fs::path work = fs::path(detail::SysPath(1)) / "temp_load";
    const fs::path stage = work / "restore";
    const std::string userName = user.filename().string();
    std::error_code ec;
    // Files left by an interrupted restore would otherwise be mixed into this one.
    fs::remove_all(stage, ec);
    fs::create_directories(stage, ec);

    // Everything is extracted and checked beside the "User" folder before it is replaced.
    unzFile zip = unzOpen64(PackPath(true).c_str());
    if (zip == nullptr) {
        Log("RestoreSettingPack - the pack is not an archive");
        fs::remove_all(stage, ec);
        return false;
    }
    bool ok = true;
    int extracted = 0;
    int r = unzGoToFirstFile(zip);
    for (; ok && r == UNZ_OK; r = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        // The size passed is one less than the buffer, since minizip does not terminate a name
        // that fills it; the zeroed last byte then ends the string.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        // A refused entry is only skipped and logged; the remaining entries are still restored.
        const std::optional<fs::path> below = EntryBelowUser(name, userName);
        if (!below) {
            char line[1100];
            std::snprintf(line, sizeof line, "RestoreSettingPack - entry skipped: %s", name);
            Log(line);
            continue;
        }
        const fs::path dest = stage / *below;
        const std::string text = name;
        if (!text.empty() && (text.back() == '/' || text.back() == '\\')) {
            fs::create_directories(dest, ec);
            continue;
        }
        // Packs made by PackUserSettings hold files but no folder entries, so the folders have to
        // come from the file paths.
        fs::create_directories(dest.parent_path(), ec);
        if (!ExtractCurrent(zip, dest)) ok = false;
        ++extracted;
    }
    // The walk ends normally with the end-of-list code; another code means the archive's directory
    // could not be read through.
    if (r != UNZ_OK && r != UNZ_END_OF_LIST_OF_FILE) ok = false;
    unzClose(zip);
    const fs::path staged = stage / userName;
    // A pack without a single extracted file would replace the user's settings with an empty
    // folder.
    if (!ok || extracted == 0 || !fs::is_directory(staged, ec)) {
        Log("RestoreSettingPack - the pack was not restored");
        fs::remove_all(stage, ec);
        return false;
    }

    const fs::path old = work / "previous";
    fs::remove_all(old, ec);
    if (fs::exists(user, ec)) {
        fs::rename(user, old, ec);
        if (ec) {
            fs::remove_all(stage, ec);
            return false;
        }
    }
    fs::rename(staged, user, ec);
    if (ec) {
        std::error_code back;
        fs::rename(old, user, back);
        fs::remove_all(stage, back);
        return false;
    }
    fs::remove_all(old, ec);
    return true;
}

// ---- upload ----

int CTiCommWnd::Upload(pal::HWND owner) {
    // Ticks, timer and owner are set before the first send, because that call may already end the
    // transfer through EndSettingsSave, which stops the timer and notifies the owner.
    m_nTicks = 0;
    StartTimer();
    m_owner = owner;
    return SendSettingPack(true);
}

// Common end of an upload. The state is set before the owner is told, so an owner that looks at it
// while handling the notice finds the transfer done.
void CTiCommWnd::EndSettingsSave(bool completed) {
    StopTimer();
    m_nState = TI_STATE_DONE;
    NotifyOwner(TI_STATE_DONE, completed ? 0 : TI_TRANSFER_INCOMPLETE);
    m_nSaveRq = 0;
}

// Sends one chunk per call; OnSaveReply calls again for the next. With a chunk limit C and a pack
// of 2C + 10 bytes, the requests carry offsets 0, C and 2C with lengths C, C and 10; the fourth
// call finds the offset at the total and finishes.
int CTiCommWnd::SendSettingPack(bool first) {
    SaveState& s = *m_save;
    const std::string pack = PackPath(false);
    if (first) {
        if (PackUserSettings() == 0) {
            EndSettingsSave(false);
            return 0;
        }
        std::memset(&s.body, 0, sizeof s.body);
        s.body.kind = CustomerSignOn() ? '1' : '3';
        std::memcpy(s.body.key, m_userKey.data(), std::min(m_userKey.size(), sizeof s.body.key));
        std::error_code ec;
        const auto size = fs::file_size(pack, ec);
        if (ec) {
            Log(EXLC("No packed file for User Settings exists. \n\nPlease try again later"));
            EndSettingsSave(false);
            return 0;
        }
        s.total = static_cast<std::int32_t>(size);
        s.length = std::min(s.total, kPackChunkMax);
        s.offset = 0;
    } else {
        s.offset += s.length;
        // Reached only after the last chunk has been answered, so the pack stays on disk as long
        // as chunks are still read from it.
        if (s.offset >= s.total) {
            std::error_code ec;
            fs::remove_all(fs::path(pack).parent_path(), ec);
            EndSettingsSave(true);
            if (m_svc.resetAllSetting()) m_svc.closeMainWindow();
            return 1;
        }
        s.length = std::min(s.total - s.offset, kPackChunkMax);
    }
    // The full body is sent whatever the chunk length, so a short last chunk must not carry bytes
    // of the one before it.
    std::memset(s.body.data, 0, sizeof s.body.data);
    std::FILE* file = std::fopen(pack.c_str(), "rb");
    if (file == nullptr) return 0;
    const bool read = std::fseek(file, s.offset, SEEK_SET) == 0 &&
                      std::fread(s.body.data, 1, static_cast<std::size_t>(s.length), file) ==
                          static_cast<std::size_t>(s.length);
    std::fclose(file);
    if (!read) return 0;
    PutBE32(s.body.offset, s.offset);
    PutBE32(s.body.length, s.length);
    PutBE32(s.body.total, s.total);
    char session[kSessionLen];
    MakeSession75000(session);
    m_nSaveRq =
        m_road.Rq(GetSafeHwnd(), "jxiis.cld.ucf.save", &s.body, sizeof s.body, first ? 0 : 64, 10, session);
    if (m_nSaveRq < 10) {
        EndSettingsSave(false);
        return 0;
    }
    return 1;
}

void CTiCommWnd::OnSaveReply(pal::LPARAM mapId) {
    SaveState& s = *m_save;
    std::memset(s.reply, 0, sizeof s.reply);
    unsigned flags = 0;
    std::string message;
    const int n =
        m_road.GetRp(GetSafeHwnd(), static_cast<int>(mapId), s.reply, sizeof s.reply, flags, message);
    if (n == kRpNotStarted || (flags & kRpErr) != 0) {
        Log(message.c_str());
        EndSettingsSave(false);
        return;
    }
    // The server's continuation bytes go into the next request; they must be in place before
    // SendSettingPack sends the body.
    std::memcpy(s.body.cont, s.reply + 50, sizeof s.body.cont);
    SendSettingPack(false);
}

// ---- download ----

int CTiCommWnd::Download(int checkAfterLoad, pal::HWND owner) {
    m_nTicks = 0;
    StartTimer();
    // Set before the request, since a request that cannot be sent ends the phase within this call.
    m_bCheckAfterLoad = checkAfterLoad;
    m_owner = owner;
    return RequestSettingPack(true);
}

// Asks for one chunk per call; OnLoadReply stores it and calls again. Once the stored offset
// reaches the total, the same call restores the pack and ends the phase instead of sending.
int CTiCommWnd::RequestSettingPack(bool first) {
    LoadState& l = *m_load;
    if (first) {
        m_nState = TI_STATE_LOADING;
        std::memset(&l.body, 0, sizeof l.body);
        std::fill(l.reply.begin(), l.reply.begin() + 150, 0);
        l.body.kind = CustomerSignOn() ? '1' : '3';
        std::memcpy(l.body.key, m_userKey.data(), std::min(m_userKey.size(), sizeof l.body.key));
        l.next = 0;
        l.total = 0;
        std::error_code ec;
        // OnLoadReply appends to this file, so bytes of an earlier download would end up in front
        // of the new pack.
        fs::remove(PackPath(true), ec);
    } else if (l.total != 0 && l.next >= l.total) {
        const bool restored = RestoreSettingPack();
        std::error_code ec;
        fs::remove_all(fs::path(PackPath(true)).parent_path(), ec);
        // These folders are never packed, so a freshly restored "User" folder lacks them.
        for (const char* folder : {"Port", "_PORT", "_CPORT"})
            fs::create_directories(fs::path(detail::SysPath(5)) / folder, ec);
        // Runs after the restore so that listed files inside the program folder which the pack
        // brought back are removed again.
        RemoveListedFiles();
        EndSettingsPhase(restored);
        return 1;
    }
    PutBE32(l.body.offset, l.next);
    char session[kSessionLen];
    MakeSession75000(session);
    m_nLoadRq =
        m_road.Rq(GetSafeHwnd(), "jxiis.cld.ucf.load", &l.body, sizeof l.body, first ? 0 : 64, 10, session);
    if (m_nLoadRq < 10) {
        EndSettingsPhase(false);
        return 0;
    }
    return 1;
}

void CTiCommWnd::OnLoadReply(pal::LPARAM mapId) {
    LoadState& l = *m_load;
    std::fill(l.reply.begin(), l.reply.end(), 0);
    unsigned flags = 0;
    std::string message;
    const int n =
        m_road.GetRp(GetSafeHwnd(), static_cast<int>(mapId), l.reply.data(), kLoadReplyLen, flags, message);
    if (n == kRpNotStarted || (flags & kRpErr) != 0) {
        Log(message.c_str());
        EndSettingsPhase(false);
        return;
    }
    // The chunk's bytes follow the fixed head. A reply of kHead + 100 bytes that claims a length
    // of 200 is refused below, before anything is read past what arrived.
    constexpr int kHead = static_cast<int>(sizeof(TiLoadReplyHead));
    const auto* head = reinterpret_cast<const TiLoadReplyHead*>(l.reply.data());
    const std::int32_t next = GetBE32(head->next);
    const std::int32_t length = GetBE32(head->length);
    const std::int32_t total = GetBE32(head->total);
    // A reply that does not hold its chunk, a pack of no length or an offset that does not move
    // on would never complete.
    if (n < kHead || length < 0 || length > kPackChunkMax || length > n - kHead || total <= 0 ||
        next <= l.next) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "RequestSettingPack - unusable reply (%d bytes, next %d, length %d, total %d)", n, next,
                      length, total);
        Log(line);
        EndSettingsPhase(false);
        return;
    }
    const fs::path pack = PackPath(true);
    std::error_code ec;
    fs::create_directories(pack.parent_path(), ec);
    // Chunks are appended in the order they arrive; `next` serves only for the following request
    // and the end test, not as a position in the file.
    std::FILE* file = std::fopen(pack.c_str(), "a+b");
    if (file == nullptr) {
        EndSettingsPhase(false);
        return;
    }
    const bool written = std::fwrite(l.reply.data() + kHead, 1, static_cast<std::size_t>(length), file) ==
                         static_cast<std::size_t>(length);
    if (std::fclose(file) != 0 || !written) {
        EndSettingsPhase(false);
        return;
    }
    // The progress moves on only after the chunk has been written and the file closed without
    // error.
    l.next = next;
    l.total = total;
    std::memcpy(l.body.cont, head->cont, sizeof l.body.cont);
    RequestSettingPack(false);
}

}  // namespace zeldata
