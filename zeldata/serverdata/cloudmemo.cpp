// Memo synchronisation: the memo map built from the memo file and its version file, the check,
// upload, download and delete exchanges with the server, and the dated backups of the memo file.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cloudsync.h"
#include "cloudwire.h"
#include "cloudwnd.h"
#include "internal.h"
#include "pal/file_util.h"
#include "pal/paths.h"
#include "zeldata/memosource.h"

namespace zeldata {

namespace {

using namespace serverdata;
namespace fs = std::filesystem;

// Ends each memo in the memo file. WriteMemoFile writes it and BuildMemoMap looks for a line
// exactly equal to it, so a change here makes existing files unreadable as separate memos.
const std::string kSeparator(61, '=');
// Twenty zeros, the version of a memo the server has not yet numbered. Versions are compared as
// text, so the full width keeps it in front of the numbered ones.
const char* const kZeroVersion = "00000000000000000000";
// StampValue turns this into 0, so a positive server stamp counts as newer.
const char* const kZeroStamp = "00000000000000";
constexpr const char* kMemoFile = "PimMemo3.mno";
constexpr const char* kVersionFile = "Memo_Version.dat";
constexpr std::size_t kBackups = 5;

std::string UserFile(const char* name) {
    return detail::JoinPath(detail::SysPath(5), name);
}

// A file has content when it can be read and yields at least one non-empty line.
bool HasContent(const std::string& path) {
    CTextLineReader reader;
    std::string line;
    return reader.Load(path.c_str()) && reader.NextLine(line);
}

// A missing, unreadable or empty file is left alone. The error code overload keeps a failed
// removal from throwing.
void RemoveWithContent(const std::string& path) {
    if (!HasContent(path)) return;
    std::error_code ec;
    fs::remove(path, ec);
}

// Leaves out unchanged on failure, so the return value is what tells an unreadable file from an
// empty one.
bool ReadWhole(const std::string& path, std::string& out) {
    std::optional<std::string> bytes = pal::ReadWholeFile(path);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

std::string RightTrimmed(std::string text) {
    detail::TrimRight(text);
    return text;
}

// An index past the end gives an empty string, so parallel lists of unequal length can be read
// with one loop.
std::string At(const TextList& list, std::size_t i) {
    return i < list.size() ? list[i] : std::string();
}

// A fourteen-digit stamp needs the 64-bit type. Text without leading digits becomes 0 and so ranks
// as oldest.
long long StampValue(const std::string& stamp) {
    return std::atoll(stamp.c_str());
}

// An empty name does not pass, which BackupMemoDaily relies on before it removes a folder.
bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- files and the map ----

int CCTCommWnd::MemoVersionState() {
    // State 0 means there are no stored versions, so the next check reply only decides between a
    // full download and a full upload. State 2 opens the ordinary exchanges; OnMemoCheckReply also
    // moves 0 to 2.
    m_nMemoState = HasContent(UserFile(kVersionFile)) ? 2 : 0;
    return m_nMemoState;
}

// Runs once: the flag is needed beside the empty test because a user may have no memos at all. To
// build again, both the map and the flag must be cleared, as OnMemoDeleteReply does. Where two
// memos share a code and date, the first one is kept.
void CCTCommWnd::BuildMemoMap() {
    if (!m_memos.empty() || m_bMemoMapBuilt) return;
    // The memo service, when there is one, holds the current memos; the file may lag behind it.
    if (IMemoSource* source = MemoSource()) {
        std::vector<MemoText> memos;
        source->GetMemos(memos);
        for (MemoText& m : memos) {
            const std::string key = m.code + m.date;
            m_memos.try_emplace(key, CloudMemoRecord{key, m.code, std::move(m.text), m.date, {}, {}});
        }
        m_bMemoMapBuilt = true;
        return;
    }
    std::string whole;
    if (ReadWhole(UserFile(kMemoFile), whole)) {
        std::vector<std::string> lines;
        std::istringstream in(whole);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
        }
        const std::string today = m_svc.today ? m_svc.today() : std::string();
        // A memo opens with a line of the form date@code/text, and its further lines run to the
        // separator or the end of the file. The index moves on inside the loop body, since one
        // memo can take several lines.
        for (std::size_t i = 0; i < lines.size();) {
            std::string line = lines[i++];
            std::string date = today;
            // An '@' counts as the end of the date only at index 8 or before, room for eight
            // characters. One further along belongs to the memo text, and the memo then gets
            // today's date.
            if (const auto at = line.find('@'); at != std::string::npos && at <= 8) {
                date = line.substr(0, at);
                line.erase(0, at + 1);
            }
            const auto slash = line.find('/');
            // Without a slash in the first thirteen characters this is not the head of a memo. The
            // line is skipped and the next one tried, so the scan finds its way back after stray
            // text.
            if (slash == std::string::npos || slash > 12) continue;
            CloudMemoRecord r;
            r.code = line.substr(0, slash);
            r.text = line.substr(slash + 1);
            r.date = date;
            while (i < lines.size()) {
                // Lines are joined with a bare newline in memory; WriteMemoFile turns each back
                // into a carriage return and newline.
                const std::string& more = lines[i++];
                if (more == kSeparator) break;
                r.text += "\n" + more;
            }
            r.key = r.code + r.date;
            m_memos.try_emplace(r.key, std::move(r));
        }
    }
    m_bMemoMapBuilt = true;
}

// Used when there is no version file to read: the memos then carry today's stamp and the zero
// version.
void CCTCommWnd::StampMemoVersions() {
    const std::string today = m_svc.today ? m_svc.today() : std::string();
    for (auto& [key, r] : m_memos) {
        r.stamp = today;
        r.version = kZeroVersion;
    }
}

// Call it after BuildMemoMap. Entries for unknown memos are added here without text, and
// BuildMemoMap does nothing once the map holds something, so in the other order the texts would
// not be loaded.
void CCTCommWnd::MergeMemoVersionFile() {
    CTextLineReader reader;
    std::string line;
    if (!reader.Load(UserFile(kVersionFile).c_str()) || !reader.NextLine(line)) {
        StampMemoVersions();
        return;
    }
    // The first line has already been read by the test above, so the loop handles a line before it
    // fetches the next.
    do {
        std::string fields[4];
        for (std::string& f : fields) {
            CutField(line, f, '/');
            detail::TrimBoth(f);
        }
        const std::string key = fields[0] + fields[1];
        if (auto it = m_memos.find(key); it != m_memos.end()) {
            it->second.stamp = fields[2];
            it->second.version = fields[3];
        } else {
            // A memo known only by its version gets an empty text, which the other methods take as
            // the sign that its text has still to come.
            m_memos.emplace(key, CloudMemoRecord{key, fields[0], {}, fields[1], fields[2], fields[3]});
        }
    } while (reader.NextLine(line));
}

// The order code, date, stamp, version is the one MergeMemoVersionFile reads back. An empty map
// writes an empty file, which MemoVersionState later reports as state 0.
bool CCTCommWnd::SaveMemoVersionFile() {
    std::string text;
    for (const auto& [key, r] : m_memos)
        text += RightTrimmed(r.code) + "/" + RightTrimmed(r.date) + "/" + RightTrimmed(r.stamp) + "/" +
                RightTrimmed(r.version) + "\r\n";
    return detail::WriteFileAtomic(UserFile(kVersionFile), text);
}

// Brings in what the memo service has changed since the map was built. Existing records keep their
// stamp and version and take only the text, so the comparison with the server still works on the
// stored values.
void CCTCommWnd::RefreshFromMemoSource() {
    IMemoSource* source = MemoSource();
    // While everything comes down, the server's memos replace the service's: nothing to take.
    if (source == nullptr || m_bFullDownload) return;
    std::vector<MemoText> memos;
    source->GetMemos(memos);
    // The map points into the memos vector, which must therefore stay unchanged to the end of the
    // method.
    std::map<std::string, const MemoText*> current;
    for (const MemoText& m : memos)
        current.emplace(m.code + m.date, &m);
    // Memos deleted here since the map was built go; those known only from the server (no text)
    // stay for the download, and downloaded texts not yet handed over stay too.
    const std::set<std::string> pending(m_memoPut.begin(), m_memoPut.end());
    for (auto it = m_memos.begin(); it != m_memos.end();) {
        if (!it->second.text.empty() && current.count(it->first) == 0 && pending.count(it->first) == 0)
            it = m_memos.erase(it);
        else
            ++it;
    }
    const std::string today = m_svc.today ? m_svc.today() : std::string();
    for (const auto& [key, m] : current) {
        // A pending key has a downloaded text that the service has not been given yet; copying the
        // service's text would put the older one back.
        if (pending.count(key) != 0) continue;
        // Only a memo new to the map gets today's stamp and the zero version; for a known key
        // try_emplace changes nothing.
        auto [it, inserted] =
            m_memos.try_emplace(key, CloudMemoRecord{key, m->code, {}, m->date, today, kZeroVersion});
        it->second.text = m->text;
    }
}

// Passes the changes collected over all pages of a reply to the memo service in one call. Without
// a service the lists are just emptied, and WriteMemoFile, which the callers run next, stores the
// memos.
void CCTCommWnd::HandMemosToSource() {
    IMemoSource* source = MemoSource();
    if (source == nullptr) {
        m_memoPut.clear();
        m_memoRemoved.clear();
        m_bFullDownload = false;
        return;
    }
    std::vector<MemoText> put, removed;
    // A full download hands over each memo that has text. Single removals are not listed, because
    // the last argument of ApplyServerMemos tells the service that this is the whole set.
    if (m_bFullDownload) {
        for (const auto& [key, r] : m_memos)
            if (!r.text.empty()) put.push_back({r.code, r.date, r.text});
    } else {
        for (const std::string& key : m_memoPut) {
            // The key may have left the map since the download, and a record without text has
            // nothing to hand over.
            const auto it = m_memos.find(key);
            if (it != m_memos.end() && !it->second.text.empty())
                put.push_back({it->second.code, it->second.date, it->second.text});
        }
        for (const auto& [code, date] : m_memoRemoved)
            removed.push_back({code, date, {}});
    }
    // The flag is copied and the shared lists are reset before the service is called, so a call
    // back into this object from there starts with empty lists.
    const bool all = m_bFullDownload;
    m_memoPut.clear();
    m_memoRemoved.clear();
    m_bFullDownload = false;
    // With no changes the service is not disturbed, but a full download is reported even when it
    // brought nothing.
    if (all || !put.empty() || !removed.empty()) source->ApplyServerMemos(put, removed, all);
}

bool CCTCommWnd::WriteMemoFile() {
    // The memo service writes the file itself while it is registered (HandMemosToSource).
    if (MemoSource() != nullptr) return true;
    std::vector<const CloudMemoRecord*> records;
    for (const auto& [key, r] : m_memos)
        records.push_back(&r);
    // Versions are compared as text, which matches their numeric order as long as they have equal
    // width. The stable sort keeps memos of equal version in key order, so the file does not
    // change from one save to the next without cause.
    std::stable_sort(records.begin(), records.end(), [](const CloudMemoRecord* a, const CloudMemoRecord* b) {
        return a->version < b->version;
    });
    std::string text;
    for (const CloudMemoRecord* r : records) {
        std::string body;
        for (char c : r->text) {
            if (c == '\n')
                body += "\r\n";
            else
                body += c;
        }
        // This is the layout BuildMemoMap parses, so the '@', the slash and the separator line
        // must change in both places together.
        text += r->date + "@" + r->code + "/" + body + "\r\n" + kSeparator + "\r\n";
    }
    return detail::WriteFileAtomic(UserFile(kMemoFile), text);
}

// Without an install path m_installUser is left as it was; while it is empty, CopyMemoInto creates
// folders but copies nothing.
void CCTCommWnd::ReadUserFolder() {
    const std::string path = m_svc.installPath ? m_svc.installPath() : std::string();
    if (path.empty()) return;
    m_installUser = pal::ResolvePath(path + "/user");
    pal::MakeDirs(m_installUser);
}

// ---- requests ----

std::string CCTCommWnd::MemoHeader(char kind, int count, char channel) const {
    // The structure goes out as raw bytes, so unset fields must be zero. Replies are read back by
    // position: byte 0 is the kind, byte 46 the channel and bytes 49 and 50 the count.
    MemoHead head{};
    std::memset(&head, 0, sizeof head);
    head.kind = kind;
    PutText(head.key, sizeof head.key, m_userKey);
    head.channel = channel;
    head.s = 'S';
    head.n = 'N';
    PutBE16(head.count, count);
    return std::string(reinterpret_cast<const char*>(&head), sizeof head);
}

namespace {
// Gives a key as fixed-size bytes ready to append to a request; the initialiser zeroes what the
// three texts do not fill.
std::string KeyRecord(const std::string& code, const std::string& date, const std::string& version) {
    MemoKeyRecord r{};
    PutText(r.code, sizeof r.code, code);
    PutText(r.date, sizeof r.date, date);
    PutText(r.version, sizeof r.version, version);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}
}  // namespace

// The count is reduced to a yes or no: with "37" one key record follows the header, with "0" or
// text that is no number the header goes alone. The first argument is not used. An id below 10
// means the request was not sent.
int CCTCommWnd::RequestMemoCheck(std::string, std::string count, std::string code, std::string date,
                                 std::string version) {
    const int n = std::atoi(count.c_str()) > 0 ? 1 : 0;
    std::string body = MemoHeader('0', n, Channel());
    if (n == 1) body += KeyRecord(code, date, version);
    const int id = Send("jxiis.cld.memo.vnchk", body);
    if (id < 10) return -1;
    m_nMemoCheckRq = id;
    return 1;
}

// Asks for memos removed on the server, starting from a key of zeros. The kind '1' branch of
// OnMemoCheckReply takes the answer. It shares m_nMemoCheckRq with the ordinary check, so the
// later of the two replaces the earlier id.
int CCTCommWnd::RequestMemoRemovalCheck() {
    const std::string body = MemoHeader('1', 1, 'H') + KeyRecord(kZeroVersion, "00000000", kZeroVersion);
    const int id = Send("jxiis.cld.memo.vnchk", body);
    if (id < 10) return -1;
    m_nMemoCheckRq = id;
    return 1;
}

// The callers must have left out texts above kMemoTextMax, since each record has a fixed text
// field. The bytes are copied into the request, so the pointers need to hold only until the call
// returns. An empty list sends a header with a count of 0.
int CCTCommWnd::SendMemoUpload(const std::vector<const CloudMemoRecord*>& records) {
    std::string body = MemoHeader('0', static_cast<int>(records.size()), Channel());
    for (const CloudMemoRecord* m : records) {
        MemoTextRecord r{};
        PutText(r.code, sizeof r.code, m->code);
        PutText(r.date, sizeof r.date, m->date);
        PutText(r.version, sizeof r.version, m->version);
        PutText(r.stamp, sizeof r.stamp, m->stamp);
        PutBE16(r.length, static_cast<int>(m->text.size()));
        PutText(r.text, sizeof r.text, m->text);
        body.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    const int id = Send("jxiis.cld.memo.upload", body);
    if (id < 10) return -1;
    m_memoUploads.push_back(id);
    return 1;
}

// Returns -1 when the state is not 2 or a request could not be sent, 0 when nothing went out
// because of overlong texts, and 1 otherwise. The map is not changed here; OnMemoUploadReply
// stores what the server sends back.
int CCTCommWnd::UploadMemos(int count, TextList codes, TextList dates, TextList versions, TextList stamps,
                            TextList texts) {
    if (m_nMemoState != 2) return -1;
    if (count == 1) {
        const std::string text = At(texts, 0);
        // An overlong text is refused whole rather than cut, and the windows are told.
        if (text.size() > static_cast<std::size_t>(kMemoTextMax)) {
            if (IVDPortMgr* port = Port()) port->NotifyAll1676(MEMO_NOTICE_TOO_LONG);
            return 0;
        }
        CloudMemoRecord r;
        const std::string key = At(codes, 0) + At(dates, 0);
        // A single memo known to the map goes with its stored version and stamp; an unknown one
        // starts from zeros. The versions and stamps passed in are used only by the path for
        // several memos.
        if (const auto it = m_memos.find(key); it != m_memos.end()) {
            r = it->second;
        } else {
            r.code = At(codes, 0);
            r.date = At(dates, 0);
            r.version = kZeroVersion;
            r.stamp = kZeroStamp;
        }
        r.text = text;
        return SendMemoUpload({&r});
    }
    // A text longer than its record is left out and reported; the others go in requests of at
    // most 50 records.
    std::vector<CloudMemoRecord> records;
    bool tooLong = false;
    // The lower bound of 0 matters: a negative count turned into an unsigned one would make the
    // loop run almost without end.
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(count, 0)); ++i) {
        if (At(texts, i).size() > static_cast<std::size_t>(kMemoTextMax)) {
            tooLong = true;
            continue;
        }
        records.push_back({{}, At(codes, i), At(texts, i), At(dates, i), At(stamps, i), At(versions, i)});
    }
    if (tooLong)
        if (IVDPortMgr* port = Port()) port->NotifyAll1676(MEMO_NOTICE_TOO_LONG);
    // With a positive count, an empty list here means that all texts were too long. A count of 0
    // still sends a request, made of the header alone.
    if (records.empty()) return count > 0 ? 0 : SendMemoUpload({});
    for (std::size_t first = 0; first < records.size(); first += kMemoBatch) {
        std::vector<const CloudMemoRecord*> batch;
        for (std::size_t i = first; i < records.size() && i < first + kMemoBatch; ++i)
            batch.push_back(&records[i]);
        // Stops at the first batch that fails; the batches before it have already gone to the
        // server.
        if (SendMemoUpload(batch) != 1) return -1;
    }
    return 1;
}

int CCTCommWnd::UploadAllMemos() {
    // The flag comes from the last check reply. Local memos are sent in bulk only to a server that
    // holds none.
    if (m_bServerHasMemos) return 0;
    RefreshFromMemoSource();
    TextList codes, dates, texts, stamps, versions;
    for (const auto& [key, r] : m_memos) {
        // Such a record is known by its version only and would reach the server as an empty memo.
        if (r.text.empty()) continue;
        codes.push_back(RightTrimmed(r.code));
        dates.push_back(RightTrimmed(r.date));
        texts.push_back(RightTrimmed(r.text));
        stamps.push_back(RightTrimmed(r.stamp));
        versions.push_back(RightTrimmed(r.version));
    }
    // The last slice may hold a single memo, which then takes UploadMemos' path for one: 51 memos
    // go as 50 and 1.
    for (std::size_t first = 0; first < codes.size(); first += kMemoBatch) {
        const auto end = static_cast<std::ptrdiff_t>(std::min(codes.size(), first + kMemoBatch));
        const auto begin = static_cast<std::ptrdiff_t>(first);
        auto slice = [&](const TextList& list) { return TextList(list.begin() + begin, list.begin() + end); };
        UploadMemos(static_cast<int>(end - begin), slice(codes), slice(dates), slice(versions), slice(stamps),
                    slice(texts));
    }
    return 1;
}

// Sends kind '0' with a list of keys, or kind '1' with none. The list is used only when stored
// versions exist; without them everything is asked for, whatever keys were passed.
int CCTCommWnd::SendMemoDownload(int count, const TextList& codes, const TextList& dates,
                                 const TextList& versions, bool everything) {
    const bool withRecords = !everything && HasContent(UserFile(kVersionFile));
    // The bound keeps the count in the header equal to the number of records appended below, even
    // for a negative or too large argument.
    const int n = withRecords ? std::clamp(count, 0, kMemoBatch) : count;
    std::string body = MemoHeader(withRecords ? '0' : '1', n, Channel());
    body.append(sizeof(MemoKeyRecord), '\0');  // no continuation
    if (withRecords)
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
            body += KeyRecord(At(codes, i), At(dates, i), At(versions, i));
    const int id = Send("jxiis.cld.memo.dnload", body);
    if (id < 10) return -1;
    // Several downloads can be under way at once, so the ids are kept in a list, unlike the single
    // id of a check.
    m_memoDownloads.push_back(id);
    return 1;
}

int CCTCommWnd::RequestMemoDownload(int count, const TextList& codes, const TextList& dates,
                                    const TextList& versions) {
    if (m_nMemoState != 2) return -1;
    return SendMemoDownload(count, codes, dates, versions, false);
}

// Returns 0 when no versions are known yet. OnMemoCheckReply therefore sets state 2 before it
// calls this.
int CCTCommWnd::DownloadAllMemos() {
    if (m_nMemoState == 0) return 0;
    if (m_nMemoState != 2) return 1;
    // The local files stay until the server's memos have arrived and replace them.
    m_memos.clear();
    m_memoPut.clear();
    m_memoRemoved.clear();
    // Until the last page is in, this flag keeps RefreshFromMemoSource from refilling the emptied
    // map with the service's memos, and it makes HandMemosToSource pass on the whole set.
    m_bFullDownload = true;
    SendMemoDownload(0, {}, {}, {}, true);
    return 1;
}

// The first memo named must be in the map, otherwise nothing is sent and the result is 0. The
// local copy stays until OnMemoDeleteReply confirms the deletion.
int CCTCommWnd::DeleteServerMemos(int count, TextList codes, TextList dates) {
    if (m_nMemoState != 2) return -1;
    const auto first = m_memos.find(At(codes, 0) + At(dates, 0));
    if (first == m_memos.end()) return 0;
    const int n = std::max(count, 0);
    std::string body = MemoHeader('0', n, Channel());
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        body += KeyRecord(At(codes, i), At(dates, i), first->second.version);
    const int id = Send("jxiis.cld.memo.del", body);
    if (id < 10) return -1;
    m_memoDeletes.push_back(id);
    return 1;
}

int CCTCommWnd::DeleteAllServerMemos(const std::string&) {
    if (m_nMemoState != 2) return -1;
    // Kind '1' with no records stands for all memos; a reply of the same kind takes the first
    // branch of OnMemoDeleteReply.
    const int id = Send("jxiis.cld.memo.del", MemoHeader('1', 0, Channel()));
    if (id < 10) return -1;
    m_memoDeletes.push_back(id);
    return 1;
}

// Asks for the next page by sending back the reply's own kind, bytes 46 to 48 and the key record
// behind its header. The reply must be at least that long. A download adds one empty record, which
// keeps the layout of SendMemoDownload: header, continuation key, then records.
void CCTCommWnd::SendMemoContinuation(const std::vector<char>& reply, bool download) {
    std::string body = MemoHeader(reply[0], 1, reply[46]);
    body[47] = reply[47];
    body[48] = reply[48];
    body.append(reply.data() + sizeof(MemoHead), sizeof(MemoKeyRecord));
    if (download) {
        body.append(sizeof(MemoKeyRecord), '\0');
        const int id = Send("jxiis.cld.memo.dnload", body);
        if (id >= 10) m_memoDownloads.push_back(id);
    } else {
        const int id = Send("jxiis.cld.memo.vnchk", body);
        if (id >= 10) m_nMemoCheckRq = id;
    }
}

void CCTCommWnd::SendDownloadQueue() {
    // Counts only entries whose batch was accepted. With 120 queued and the third batch failing it
    // stays at 100, and the last 20 remain. The four lists are cut by the same number, so they
    // must have equal length.
    std::size_t sent = 0;
    for (std::size_t first = 0; first < m_queueCode.size(); first += kMemoBatch) {
        const auto begin = static_cast<std::ptrdiff_t>(first);
        const auto end = static_cast<std::ptrdiff_t>(std::min(m_queueCode.size(), first + kMemoBatch));
        auto slice = [&](const TextList& list) { return TextList(list.begin() + begin, list.begin() + end); };
        if (RequestMemoDownload(static_cast<int>(end - begin), slice(m_queueCode), slice(m_queueDate),
                                slice(m_queueVersion)) != 1)
            break;
        sent = static_cast<std::size_t>(end);
    }
    // What has been asked for leaves the queue; what could not be sent waits for the next check.
    for (auto* list : {&m_queueCode, &m_queueDate, &m_queueVersion, &m_queueStamp})
        list->erase(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(sent));
}

// ---- replies ----

void CCTCommWnd::OnMemoCheckReply(const std::vector<char>& reply, int size, unsigned flags) {
    // Header bytes up to 50 are read before size is used, so the caller must pass a buffer that
    // covers the header.
    const char kind = reply[0];
    const int count = GetBE16(reply.data() + 49);
    m_bServerHasMemos = count > 0;
    if (count == 0 && kind != '1' && m_svc.log)
        // A server without memos does not empty the user's own: the local files stay.
        m_svc.log("Memo check - the server holds no memos; the local memos are kept");
    // The first exchange only settles the direction: download if the server has memos, upload if
    // it has none. The records in this reply are not used. The state has to become 2 first,
    // because the calls below do nothing useful without it.
    if (m_nMemoState == 0) {
        m_nMemoState = 2;
        if (m_bServerHasMemos)
            DownloadAllMemos();
        else
            UploadAllMemos();
        return;
    }
    if (m_nMemoState != 2) return;
    // The count is what the header states; the loops use n, which also takes account of the bytes
    // received and the limit for one reply.
    const int n = RecordsIn(count, kMemoCheckMax, size, kMemoCheckRecordsAt, sizeof(MemoCheckRecord));
    if (kind == '0') {
        if (!m_bServerHasMemos) return;
        // Without both files there is nothing to compare stamps with, so the whole set is fetched.
        if (!HasContent(UserFile(kVersionFile)) || !HasContent(UserFile(kMemoFile))) {
            m_memos.clear();
            DownloadAllMemos();
            return;
        }
        // Must come before the comparison, so that memos written or deleted through the service
        // since the last exchange are taken into account.
        RefreshFromMemoSource();
        for (int i = 0; i < n; ++i) {
            const auto* r = RecordAt<MemoCheckRecord>(reply, kMemoCheckRecordsAt, i);
            const std::string code = FieldText(r->code, sizeof r->code);
            const std::string date = FieldText(r->date, sizeof r->date);
            const std::string version = FieldText(r->version, sizeof r->version);
            const std::string stamp = FieldText(r->stamp, sizeof r->stamp);
            const std::string key = code + date;
            const auto it = m_memos.find(key);
            if (it != m_memos.end()) {
                // An equal or newer local stamp wins and the memo is not fetched.
                if (StampValue(it->second.stamp) >= StampValue(stamp)) continue;
                // The stamp stays old here. OnMemoDownloadReply raises it together with the text,
                // so if the text does not arrive, a later check still finds the server newer and
                // asks again.
                it->second.version = version;
            } else {
                // The placeholder has no text; RefreshFromMemoSource keeps such records although
                // the service does not know them.
                m_memos.emplace(key, CloudMemoRecord{key, code, {}, date, stamp, version});
            }
            m_queueCode.push_back(code);
            m_queueDate.push_back(date);
            m_queueVersion.push_back(version);
            m_queueStamp.push_back(stamp);
        }
        // The queue grows from page to page, and nothing is downloaded or saved until the last
        // one.
        if ((flags & kRpCont) != 0) {
            SendMemoContinuation(reply, false);
            return;
        }
        SendDownloadQueue();
        // Sent after the downloads were requested; its answer is processed later, by the branch
        // below, and not before this method has saved.
        RequestMemoRemovalCheck();
        HandMemosToSource();
        WriteMemoFile();
        SaveMemoVersionFile();
    } else if (kind == '1') {
        for (int i = 0; i < n; ++i) {
            const auto* r = RecordAt<MemoCheckRecord>(reply, kMemoCheckRecordsAt, i);
            const auto it =
                m_memos.find(FieldText(r->code, sizeof r->code) + FieldText(r->date, sizeof r->date));
            // The versions must agree: a memo that has another version here is not the one the
            // server removed, so it stays.
            if (it != m_memos.end() && it->second.version == FieldText(r->version, sizeof r->version)) {
                // Noted before the erase, which destroys the record these values are read from.
                m_memoRemoved.emplace_back(it->second.code, it->second.date);
                m_memos.erase(it);
            }
        }
        if ((flags & kRpCont) != 0) {
            SendMemoContinuation(reply, false);
            return;
        }
        HandMemosToSource();
        WriteMemoFile();
        SaveMemoVersionFile();
        if (IVDPortMgr* port = Port()) port->NotifyAll1676(MEMO_NOTICE_CHANGED);
    }
}

namespace {
// The text may fill its field without a terminating zero, hence strnlen. The key is code followed
// by date, as in the rest of the map.
CloudMemoRecord TextRecord(const MemoTextRecord& r) {
    CloudMemoRecord m;
    m.code = FieldText(r.code, sizeof r.code);
    m.date = FieldText(r.date, sizeof r.date);
    m.version = FieldText(r.version, sizeof r.version);
    m.stamp = FieldText(r.stamp, sizeof r.stamp);
    m.text.assign(r.text, strnlen(r.text, sizeof r.text));
    m.key = m.code + m.date;
    return m;
}
}  // namespace

// The server's copy replaces the local record whole, which brings in the version and stamp it
// assigned.
void CCTCommWnd::OnMemoUploadReply(const std::vector<char>& reply, int size) {
    const int n =
        RecordsIn(GetBE16(reply.data() + 49), kMemoBatch, size, sizeof(MemoHead), sizeof(MemoTextRecord));
    for (int i = 0; i < n; ++i) {
        CloudMemoRecord m = TextRecord(*RecordAt<MemoTextRecord>(reply, sizeof(MemoHead), i));
        // The old record must go first, because emplace leaves an existing key unchanged.
        m_memos.erase(m.key);
        m_memos.emplace(m.key, std::move(m));
    }
    SaveMemoVersionFile();
}

// Records start at kMemoCheckRecordsAt, not directly behind the header as in an upload reply.
// Pages add to the map and to m_memoPut; the service, the files and the windows are served once,
// after the last page.
void CCTCommWnd::OnMemoDownloadReply(const std::vector<char>& reply, int size, unsigned flags) {
    const int n =
        RecordsIn(GetBE16(reply.data() + 49), kMemoBatch, size, kMemoCheckRecordsAt, sizeof(MemoTextRecord));
    for (int i = 0; i < n; ++i) {
        CloudMemoRecord m = TextRecord(*RecordAt<MemoTextRecord>(reply, kMemoCheckRecordsAt, i));
        if (m.code.empty()) continue;
        // Marks the text as not yet handed over, which protects it in RefreshFromMemoSource. It
        // has to come before the move below, which empties the record.
        m_memoPut.push_back(m.key);
        if (auto it = m_memos.find(m.key); it != m_memos.end()) {
            it->second.text = m.text;
            it->second.stamp = m.stamp;
            it->second.version = m.version;
        } else {
            m_memos.emplace(m.key, std::move(m));
        }
    }
    if ((flags & kRpCont) != 0) {
        SendMemoContinuation(reply, true);
        return;
    }
    HandMemosToSource();
    WriteMemoFile();
    SaveMemoVersionFile();
    if (IVDPortMgr* port = Port()) port->NotifyAll1676(MEMO_NOTICE_CHANGED);
}

// Kind '1' confirms that the server has dropped everything; other replies name one memo, and only
// their first record is handled.
void CCTCommWnd::OnMemoDeleteReply(const std::vector<char>& reply, int) {
    if (reply[0] == '1') {
        m_memos.clear();
        // Without this reset BuildMemoMap would return at once and leave the map empty. The
        // rebuilt map holds the user's local memos, which survive the deletion on the server.
        m_bMemoMapBuilt = false;
        BuildMemoMap();
        if (IVDPortMgr* port = Port()) port->NotifyAll1676(MEMO_NOTICE_ALL_DELETED);
        // With the version file gone, the next MemoVersionState gives 0, and the following check
        // starts as a first exchange.
        RemoveWithContent(UserFile(kVersionFile));
        return;
    }
    const auto* r = RecordAt<MemoKeyRecord>(reply, sizeof(MemoHead), 0);
    const std::string code = FieldText(r->code, sizeof r->code), date = FieldText(r->date, sizeof r->date);
    m_memos.erase(code + date);
    // Recorded even if the map did not hold the memo, so that the service is still told to drop
    // it.
    m_memoRemoved.emplace_back(code, date);
    HandMemosToSource();
    WriteMemoFile();
    SaveMemoVersionFile();
}

// ---- backups ----

void CCTCommWnd::CopyMemoInto(const std::string& folder) {
    pal::MakeDirs(folder);
    if (m_installUser.empty()) return;
    std::string bytes;
    if (ReadWhole(detail::JoinPath(m_installUser, kMemoFile), bytes))
        detail::WriteFileAtomic(detail::JoinPath(folder, kMemoFile), bytes);
}

// Keeps copies for up to five different days, listed oldest first. A second call on the same day
// adds no name and only refreshes that day's copy.
int CCTCommWnd::BackupMemoDaily() {
    const std::string cmemo = pal::ResolvePath(detail::SysPath(5) + "/_CMEMO");
    pal::MakeDirs(cmemo);
    const std::string today = m_svc.today ? m_svc.today() : std::string();
    const std::string list = detail::JoinPath(cmemo, "BackupMemoVersion.dat");
    std::vector<std::string> names;
    CTextLineReader reader;
    std::string line;
    if (reader.Load(list.c_str()) && reader.NextLine(line)) {
        do {
            std::string field;
            // Empty fields are the padding written at the end of this method; names beyond the
            // fifth are ignored.
            while (CutField(line, field, '$'))
                if (!field.empty() && names.size() < kBackups) names.push_back(field);
        } while (reader.NextLine(line));
    } else {
        detail::WriteFileAtomic(list, "");
    }
    if (names.empty()) {
        names.push_back(today);
    } else if (names.size() < kBackups) {
        if (names.back() != today) names.push_back(today);
    } else if (names.back() != today) {
        // The oldest day's copy goes; its folder only when nothing else was put in it.
        const std::string oldest = detail::JoinPath(cmemo, names.front());
        std::error_code ec;
        // Only a name made of digits is accepted, so a damaged list cannot steer the removal to
        // another folder. Removing a folder that still holds files fails and leaves it in place,
        // with the error taken up by ec.
        if (AllDigits(names.front()) && fs::is_directory(oldest, ec)) {
            fs::remove(detail::JoinPath(oldest, kMemoFile), ec);
            fs::remove(oldest, ec);
            names.erase(names.begin());
            names.push_back(today);
        }
    }
    CopyMemoInto(detail::JoinPath(cmemo, today));
    std::string text;
    // Five fields are written whatever the number of names: two names A and B give A$B$$$$.
    for (std::size_t i = 0; i < kBackups; ++i)
        text += (i < names.size() ? names[i] : std::string()) + "$";
    detail::WriteFileAtomic(list, text);
    return 1;
}

// Keeps a single copy that each call overwrites. Its folder name is not in the dated list, so the
// daily rotation does not remove it.
int CCTCommWnd::BackupMemoBeforeCloud() {
    const std::string cmemo = pal::ResolvePath(detail::SysPath(5) + "/_CMEMO");
    pal::MakeDirs(cmemo);
    CopyMemoInto(detail::JoinPath(cmemo, "_CLOUDBEFORE"));
    return 1;
}

}  // namespace zeldata
