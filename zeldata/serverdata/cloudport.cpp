// Watch lists and the bookmark file on the server: version check, group download and upload,
// bookmark download and upload.

#include <zlib.h>

#include "cloudwire.h"
#include "cloudwnd.h"
#include "internal.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "zelLang/zelLang.h"

namespace zeldata {

namespace {

using namespace serverdata;

// Keeps the user's watch-list groups and bookmark file in step with the server. A request method
// fills a fixed record, sends it and remembers the returned id; the window's dispatcher later
// passes the matching reply to the handler here. The version reply steers the rest: it starts an
// upload of all groups, or compares versions and asks for what has to be fetched. Download
// handlers hand the data to the port manager, set m_bGroupsDone or m_bBookmarksDone and call
// FinishWatchListSync. Those flags and the id lists are shared with the dispatcher.
constexpr uLongf kBookmarkPlainMax = 300000;

// Used for uploads; OnBookmarkDownloadReply builds the same path itself, so a new folder or file
// name has to be changed in both places.
std::string BookmarkFile() {
    const std::string port = pal::ResolvePath(detail::SysPath(5) + "/Port");
    return detail::JoinPath(port, "USERPORTB.dat");
}

}  // namespace

// ---- version check ----

int CCTCommWnd::SendVersionCheck(const std::string& key, char kind) {
    CncrCheckBody body{};
    std::memset(&body, 0, sizeof body);
    // OnVersionReply reads this byte back from the start of the reply to choose between comparing
    // and uploading.
    body.kind = kind;
    PutText(body.key, sizeof body.key, key);
    body.a = 'A';
    body.channel = Channel();
    const int id =
        Send("jxiis.cld.cncr.vnchk", std::string(reinterpret_cast<const char*>(&body), sizeof body));
    // Ids below 10 count as a failed send. m_nVersionRq then keeps its old value, so a check
    // already under way can still be matched.
    if (id < 10) return -1;
    m_nVersionRq = id;
    return 1;
}

int CCTCommWnd::CheckVersions(const std::string& key) {
    return SendVersionCheck(key, '1');
}

// Kind '3' makes the reply handler upload all groups and return before it looks at bookmarks or
// group versions.
int CCTCommWnd::CheckVersionsAndUpload(const std::string& key) {
    return SendVersionCheck(key, '3');
}

void CCTCommWnd::OnVersionReply(const std::vector<char>& reply, int size) {
    IVDPortMgr* port = Port();
    if (port == nullptr) return;
    const char kind = reply[0];
    // The reply header has the layout of CncrCheckBody: the kind at 0, the key at 1, the bookmark
    // version at 46, the count at 60 and the records from 176.
    const int count = GetBE16(reply.data() + 60);
    port->SetLoadState(0);
    if (count > 0) {
        port->SetLoadState(1);
    } else {
        // The server holding no groups is no reason to drop the user's own: the local watch
        // lists stay as they are.
        if (m_svc.log) m_svc.log("CheckVersions - the server holds no watch lists; the local ones are kept");
    }
    if (kind == '3') {
        // Takes back the state 1 that a positive count has just set, before the upload starts.
        port->SetLoadState(0);
        port->UploadAllGroups();
        return;
    }
    const std::string bookmarkVersion = FieldText(reply.data() + 46, 14);
    if (!bookmarkVersion.empty()) {
        // A result of -1 means there is nothing to fetch, so the bookmarks count as done at once;
        // otherwise the flag waits for the download.
        if (port->UpdateBookmarkVersion(bookmarkVersion) != -1)
            port->RequestBookmarks();
        else
            m_bBookmarksDone = true;
    }
    if (port->GetLoadState() == 0) return;
    TextList fetch, unversioned;
    // Cuts the server's count to the records that really came. With 700 bytes received, (700 -
    // 176) / 166 gives 3, even if the count says 10.
    const int n = RecordsIn(count, kGroups, size, kVersionRecordsAt, sizeof(CncrVersionRecord));
    for (int i = 0; i < n; ++i) {
        const auto* r = RecordAt<CncrVersionRecord>(reply, kVersionRecordsAt, i);
        const int group = GetBE16(r->group);
        const std::string version = FieldText(r->version, sizeof r->version);
        const int result = port->ApplyGroupVersion(group, FieldText(r->name, sizeof r->name), version);
        // The number fetched is the one ApplyGroupVersion returns, while the unversioned list
        // takes the server's own group number. A group can land in both lists.
        if (result != -1) fetch.push_back(std::to_string(result));
        if (version.empty()) unversioned.push_back(std::to_string(group));
    }
    if (!fetch.empty())
        port->DropGroupsAndDownload(fetch, unversioned);
    else
        m_bGroupsDone = true;
}

// ---- group download ----

int CCTCommWnd::RequestGroupDownload(const std::string& key, const TextList&) {
    CncrDownBody body{};
    std::memset(&body, 0, sizeof body);
    PutText(body.key, sizeof body.key, key);
    // Each flag is '1', so a call asks for all ten groups whatever list the caller passes.
    std::memset(body.flags, '1', sizeof body.flags);
    PutBE16(body.count, kGroups);
    body.channel = Channel();
    const int id =
        Send("jxiis.cld.cncr.down", std::string(reinterpret_cast<const char*>(&body), sizeof body));
    if (id < 10) return -1;
    m_groupDownloads.push_back(id);
    // Reopens the group part, so an earlier completion is not taken for this download's.
    m_bGroupsDone = false;
    return 1;
}

void CCTCommWnd::OnGroupDownloadReply(const std::vector<char>& reply, int size, unsigned flags) {
    IVDPortMgr* port = Port();
    if (port == nullptr) return;
    // The header mirrors CncrDownBody: the key takes 45 bytes and the flags 10, which puts the
    // count at byte 55 and the records at 67.
    const int n =
        RecordsIn(GetBE16(reply.data() + 55), kGroups, size, kGroupRecordsAt, sizeof(CncrGroupRecord));
    for (int i = 0; i < n; ++i) {
        const auto* r = RecordAt<CncrGroupRecord>(reply, kGroupRecordsAt, i);
        const int group = GetBE16(r->group);
        const std::string version = FieldText(r->version, sizeof r->version);
        // The data ends at its length or its first zero byte, never beyond its field.
        const std::int32_t length = std::clamp<std::int32_t>(GetBE32(r->length), 0, kGroupDataMax);
        const std::string data(r->data, strnlen(r->data, static_cast<std::size_t>(length)));
        port->ApplyServerGroup(group, FieldText(r->name, sizeof r->name), version, data);
        port->SetGroupVersion(group, version);
    }
    // While kRpCont is set, another request goes out and the handler returns. Saving and the done
    // flag wait for a reply without it.
    if ((flags & kRpCont) != 0) {
        TextList more;
        for (int i = 0; i < kGroups; ++i)
            if (reply[45 + static_cast<std::size_t>(i)] == '1') more.push_back(std::to_string(700 + i));
        RequestGroupDownload(std::string(reply.data(), strnlen(reply.data(), 45)), more);
        return;
    }
    // The groups and their versions are saved before FinishWatchListSync has the port manager load
    // the groups again.
    port->CreateDefaultGroups();
    port->SaveGroupFiles();
    port->SaveGroupVersion();
    m_bGroupsDone = true;
    FinishWatchListSync();
}

// ---- group upload ----

int CCTCommWnd::UploadGroups(const std::string& key, const TextList& numbers, const TextList& names,
                             const TextList& items) {
    const std::size_t count = numbers.size();
    // Sends at most ten groups per request: 23 numbers go out as 10, 10 and 3. The three lists are
    // matched by index, and an empty number list sends nothing and returns 1.
    for (std::size_t first = 0; first < count; first += kGroups) {
        const std::size_t n = std::min<std::size_t>(kGroups, count - first);
        std::string body(57 + n * sizeof(CncrSaveRecord), '\0');
        PutText(body.data(), 45, key);
        PutBE16(body.data() + 45, static_cast<int>(n));
        body[47] = Channel();
        for (std::size_t i = 0; i < n; ++i) {
            auto* r = reinterpret_cast<CncrSaveRecord*>(body.data() + 57 + i * sizeof(CncrSaveRecord));
            PutBE16(r->group, std::atoi(numbers[first + i].c_str()));
            // With no names at all, a record carries just its group number and the rest stays
            // zero.
            if (names.empty()) continue;
            const std::string name = first + i < names.size() ? names[first + i] : std::string();
            const std::string data = first + i < items.size() ? items[first + i] : std::string();
            // Exactly 6000 bytes is refused too, so at least one zero byte follows the data in its
            // field. The return drops the current batch, but batches before it have already been
            // sent: a too large twelfth group leaves the first ten uploaded.
            if (data.size() >= static_cast<std::size_t>(kGroupDataMax)) {
                pal::MessageBox(GetSafeHwnd(),
                                EXLC("The data size of Favorite is too large.\r\nPlease try again after "
                                     "deleting some 'Volume & Price' data."),
                                EXLC("MORVATH Vadro"), pal::MB_OK);
                return -1;
            }
            PutText(r->name, sizeof r->name, name);
            PutBE32(r->length, static_cast<std::int32_t>(data.size()));
            PutText(r->data, sizeof r->data, data);
        }
        const int id = Send("jxiis.cld.cncr.save", body);
        if (id < 10) return -1;
        m_groupUploads.push_back(id);
    }
    return 1;
}

void CCTCommWnd::OnGroupUploadReply(const std::vector<char>& reply, int size) {
    IVDPortMgr* port = Port();
    if (port == nullptr) return;
    const int n =
        RecordsIn(GetBE16(reply.data() + 45), kGroups, size, kSavedRecordsAt, sizeof(CncrSavedRecord));
    for (int i = 0; i < n; ++i) {
        const auto* r = RecordAt<CncrSavedRecord>(reply, kSavedRecordsAt, i);
        // Groups with another status keep their recorded version. The versions are written to disk
        // once, after the loop.
        if (r->status == 'S')
            port->SetGroupVersion(GetBE16(r->group), FieldText(r->version, sizeof r->version));
    }
    port->SaveGroupVersion();
}

// ---- bookmarks ----

int CCTCommWnd::RequestBookmarks(const std::string& key) {
    CncrBookmarkHead head{};
    std::memset(&head, 0, sizeof head);
    // Download and upload share one subject; '1' asks for the file and '2' sends it.
    head.kind = '1';
    PutText(head.key, sizeof head.key, key);
    head.channel = Channel();
    const int id =
        Send("jxiis.cld.cncr.bookmark", std::string(reinterpret_cast<const char*>(&head), sizeof head));
    if (id < 10) return -1;
    m_bookmarkDownloads.push_back(id);
    m_bBookmarksDone = false;
    return 1;
}

int CCTCommWnd::UploadBookmarks() {
    const std::string path = BookmarkFile();
    // Without a bookmark file there is nothing to send, and the bookmark part counts as done.
    if (!pal::FindFileNoCase(path).has_value()) {
        m_bBookmarksDone = true;
        return 0;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    std::string plain;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        plain.append(block, got);
    std::fclose(file);

    std::string packed(kBookmarkDataMax, '\0');
    // zlib reads packedLen as the room available and writes back the size used; data that does not
    // fit gives an error instead of Z_OK.
    uLongf packedLen = kBookmarkDataMax;
    const int z = compress(reinterpret_cast<Bytef*>(packed.data()), &packedLen,
                           reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()));
    // Packed data may take 5999 bytes at most. With the 94-byte head and the closing zero the body
    // then reaches 6094, the size of the reply buffer.
    if (z != Z_OK || packedLen >= static_cast<uLongf>(kBookmarkDataMax)) {
        m_bBookmarksDone = true;
        pal::MessageBox(GetSafeHwnd(),
                        EXLC("There are too many bookmarks to save. Please try again after deleting some."),
                        "Quillbarrow", pal::MB_OK);
        return 0;
    }
    CncrBookmarkHead head{};
    std::memset(&head, 0, sizeof head);
    head.kind = '2';
    IVDPortMgr* port = Port();
    PutText(head.key, sizeof head.key, port != nullptr ? port->GetUserKey() : std::string());
    PutBE32(head.length, static_cast<std::int32_t>(packedLen));
    head.channel = Channel();
    std::string body(reinterpret_cast<const char*>(&head), sizeof head);
    body.append(packed.data(), packedLen);
    // The closing zero is not counted in head.length.
    body.push_back('\0');
    const int id = Send("jxiis.cld.cncr.bookmark", body);
    if (id < 10) return -1;
    m_bookmarkUploads.push_back(id);
    return 0;
}

void CCTCommWnd::OnBookmarkDownloadReply(const std::vector<char>& reply, int size) {
    const auto* head = reinterpret_cast<const CncrBookmarkHead*>(reply.data());
    const std::int32_t packedLen = GetBE32(head->length);
    std::string plain(kBookmarkPlainMax, '\0');
    uLongf plainLen = kBookmarkPlainMax;
    // The compressed length must lie inside the data that came.
    const bool inside = packedLen > 0 && packedLen <= kBookmarkDataMax &&
                        packedLen <= size - static_cast<int>(sizeof(CncrBookmarkHead));
    // The length test comes first, so uncompress never sees a length beyond the reply: of 1094
    // bytes received, at most 1000 can be packed data. Content that unpacks to more than 300000
    // bytes fails as well. Either way the old file stays and the synchronisation still ends.
    if (!inside || uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainLen,
                              reinterpret_cast<const Bytef*>(reply.data() + sizeof(CncrBookmarkHead)),
                              static_cast<uLong>(packedLen)) != Z_OK) {
        m_bBookmarksDone = true;
        FinishWatchListSync();
        return;
    }
    const std::string port = pal::ResolvePath(detail::SysPath(5) + "/Port");
    pal::MakeDirs(port);
    // The new version is recorded only after the file has been written, so a failed write does not
    // leave the version ahead of the file.
    if (detail::WriteFileAtomic(detail::JoinPath(port, "USERPORTB.dat"),
                                std::string_view(plain.data(), plainLen))) {
        if (IVDPortMgr* mgr = Port()) {
            mgr->StoreBookmarkVersion(
                std::string(head->version, strnlen(head->version, sizeof head->version)));
            mgr->SaveBookmarkVersion();
        }
    }
    m_bBookmarksDone = true;
    FinishWatchListSync();
}

void CCTCommWnd::OnBookmarkUploadReply(const std::vector<char>& reply) {
    const auto* head = reinterpret_cast<const CncrBookmarkHead*>(reply.data());
    if (IVDPortMgr* mgr = Port()) {
        // The version may fill all 14 bytes without a terminator, so its length is limited by the
        // field.
        mgr->StoreBookmarkVersion(std::string(head->version, strnlen(head->version, sizeof head->version)));
        mgr->SaveBookmarkVersion();
    }
}

}  // namespace zeldata
