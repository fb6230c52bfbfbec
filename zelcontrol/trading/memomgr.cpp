// The memo store and the memo service: memos per code and day with their indexes, the memo file
// and its older and backup copies, the editing operations with their questions, the notices to
// registered windows and the hand-over of changes to the server copy of memos.

#include "memomgr.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "datafile.h"
#include "memomgrwnd.h"
#include "memowidget.h"
#include "msgboxx.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "rolbase/rolbase.h"
#include "tradingdata.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/codeitem.h"
#include "zeldata/codetable.h"
#include "zeldata/userdata.h"
#include "zelutil/syspath.h"
#include "zelutil/userfiles.h"

namespace zelcontrol::trading {

namespace {

namespace fs = std::filesystem;

const std::string kSeparator(61, '=');
constexpr const char* kMemo3 = "PimMemo3.mno";
constexpr const char* kMemo2 = "PimMemo2.mno";
constexpr std::size_t kMemo2Record = 529;
// "*수정중*" (being edited) in CP949: the name of a code that no table names.
constexpr const char* kEditingMark = "*\xBC\xF6\xC1\xA4\xC1\xDF*";
constexpr std::size_t kUploadLimit = 0x1400;
// "Don’t show this again" in CP949 (its apostrophe is A1 AF), as every text shown here is.
constexpr const char* kDontShowAgain = "Don\xA1\xAFt show this again";

constexpr unsigned kKindIds[] = {zeldata::CT_TI_STOCK, zeldata::CT_TI_INDEX, zeldata::CT_TI_ELW,
                                 zeldata::CT_TI_INDEX_COMP};

bool MemoMode(std::uint64_t sel) {
    return (static_cast<std::uint32_t>(sel) & (CCES_STOCK | CCES_INDEX | CCES_ELW)) != 0;
}

bool KindAccepted(std::uint64_t kind) {
    const auto low = static_cast<std::uint32_t>(kind);
    return std::any_of(std::begin(kKindIds), std::end(kKindIds),
                       [low](unsigned id) { return (low & id) == id; });
}

std::uint64_t KindOrStock(std::uint64_t kind) {
    return kind == 0 ? zeldata::CT_TI_STOCK : kind;
}

std::string Str(const char* text) {
    return text != nullptr ? text : "";
}

void TrimRight(std::string& text) {
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
}

bool Belongs(const std::string& code, std::initializer_list<unsigned> ids) {
    std::vector<int> list;
    for (unsigned id : ids)
        list.push_back(static_cast<int>(id));
    return FindTableOfCode(list, code.c_str()) != -1;
}

bool IsStock(const std::string& code) {
    return Belongs(code, {zeldata::CT_TI_STOCK});
}

bool AllTables(const std::string& code) {
    return Belongs(
        code, {zeldata::CT_TI_STOCK, zeldata::CT_TI_ELW, zeldata::CT_TI_INDEX, zeldata::CT_TI_INDEX_COMP});
}

// Adds the record to the group of `key`, or replaces the text of the group's record that `same`
// picks.
template <class Same>
void IndexPut(std::map<std::string, MemoGroup>& index, const std::string& key, const MemoRecord& r,
              Same same) {
    auto it = index.find(key);
    if (it == index.end()) {
        index.emplace(key, MemoGroup{key, r.name, {r}});
        return;
    }
    for (MemoRecord& have : it->second.records)
        if (same(have)) {
            have.text = r.text;
            return;
        }
    it->second.records.push_back(r);
}

template <class Same>
void IndexRemove(std::map<std::string, MemoGroup>& index, const std::string& key, Same same) {
    auto it = index.find(key);
    if (it == index.end()) return;
    // Only the matching record goes: a group holding one other memo stays whole.
    auto& records = it->second.records;
    records.erase(std::remove_if(records.begin(), records.end(), same), records.end());
    if (records.empty()) index.erase(it);
}

// A widget or manager window the service makes with new. The object goes with its window: the
// platform destroys a window only once no handler of it (a question it asks, the close button it
// handles) is still running, so the object outlives every handler of its own. `gone` tells the
// service first; it is set once the window exists (a window that could not be made is deleted by
// its maker).
template <class Window>
class ServiceOwned final : public Window {
public:
    using Window::Window;
    std::function<void(pal::CWnd*)> gone;

private:
    void PostNcDestroy() override {
        Window::PostNcDestroy();
        if (!gone) return;
        gone(this);
        delete this;
    }
};

// The day as the modify question shows it: "DD/MM/YYYY" from its eight digits; a day of 7
// characters or fewer shows none (the question then names no day).
std::string ShownDay(const std::string& day) {
    if (day.size() <= 7) return {};
    return day.substr(6, 2) + "/" + day.substr(4, 2) + "/" + day.substr(0, 4);
}

}  // namespace

MemoServer DefaultMemoServer() {
    MemoServer s;
    auto port = [] { return zeldata::zelGetIVDPortMgr(); };
    s.upload = [port](const std::string& code, const std::string& day, const std::string& text) {
        if (zeldata::IVDPortMgr* p = port()) p->UploadMemos(1, {code}, {day}, {}, {}, {text});
    };
    s.remove = [port](const std::string& code, const std::string& day) {
        if (zeldata::IVDPortMgr* p = port()) p->DeleteServerMemos(1, {code}, {day});
    };
    s.cloudFlag = [port] { return port() != nullptr ? port()->GetMemoState() : 0; };
    s.notify1676 = [port](pal::LPARAM code) {
        if (zeldata::IVDPortMgr* p = port()) p->NotifyAll1676(code);
    };
    s.requestCheck = [port](const std::string& key) {
        return port() != nullptr ? port()->RequestMemoCheck(key, "0", "", "", "") : 0;
    };
    s.isBusy = [port] { return port() != nullptr ? port()->MemoVersionState() : 0; };
    s.runOperation = [port] { return port() != nullptr ? port()->BackupMemoDaily() : 0; };
    s.cloudWindow = [port]() -> void* { return port() != nullptr ? port()->GetCloudWnd() : nullptr; };
    s.registerSource = [port](zeldata::IMemoSource* source) {
        if (zeldata::IVDPortMgr* p = port()) p->SetMemoSource(source);
    };
    return s;
}

CCexMemoMgr::CCexMemoMgr(MemoServer server) : m_server(std::move(server)), m_currentDate(Today()) {
    m_defaultWidget.width = 260;
    m_defaultWidget.height = 200;
    BackupMemoFile(1);
    if (m_server.registerSource) m_server.registerSource(this);
}

// Frees the maps: the end (End) belongs to the application's quit, not to static teardown.
CCexMemoMgr::~CCexMemoMgr() {
    *m_alive = false;
}

void CCexMemoMgr::End() {
    if (m_ended) return;
    m_ended = true;
    // Memos a save could not write are tried once more before the program ends.
    if (m_unsaved) SaveMemoFile(1);
    // The widget file records the widgets that are open, so it is written before they close.
    if (m_managerWnd != nullptr) WriteWidgetFile();
    CloseAllWidgets();
    CloseMemoMgrWnd(0, 0);
    if (m_server.registerSource) m_server.registerSource(nullptr);
}

std::string CCexMemoMgr::FilePath(const char* name) const {
    return UserFolder() + "/" + name;
}

// ---- store ----

int CCexMemoMgr::LookupCodeName(const std::string& code, std::string& name) const {
    name = code + kEditingMark;
    for (unsigned id :
         {zeldata::CT_TI_STOCK, zeldata::CT_TI_ELW, zeldata::CT_TI_INDEX, zeldata::CT_TI_INDEX_COMP}) {
        if (Tables().Find(id, code.c_str()) == nullptr) continue;
        const char* found = Tables().Name(id, code.c_str());
        if (found == nullptr || *found == '\0') return 0;
        name = found;
        return 1;
    }
    return 0;
}

void CCexMemoMgr::PutMemo(const std::string& code, const std::string& day0, const std::string& text) {
    MemoRecord r;
    LookupCodeName(code, r.name);
    r.date = day0 == "0" ? Today() : day0;
    r.code = code;
    r.key = code + r.date;
    r.text = text;
    m_memos.insert_or_assign(r.key, r);
    IndexPut(m_byCode, code, r, [&](const MemoRecord& h) { return h.date == r.date; });
    IndexPut(m_byDay, r.date, r, [&](const MemoRecord& h) { return h.code == code; });
    IndexPut(m_byMonth, r.date.substr(0, 6), r,
             [&](const MemoRecord& h) { return h.code == code && h.date == r.date; });
}

void CCexMemoMgr::RemoveMemo(const std::string& code, const std::string& day) {
    m_memos.erase(code + day);
    IndexRemove(m_byCode, code, [&](const MemoRecord& h) { return h.date == day; });
    IndexRemove(m_byDay, day, [&](const MemoRecord& h) { return h.code == code; });
    IndexRemove(m_byMonth, day.substr(0, 6),
                [&](const MemoRecord& h) { return h.code == code && h.date == day; });
}

bool CCexMemoMgr::IsMemoStoreEmpty(std::uint64_t sel) {
    return !MemoMode(sel) || m_memos.empty();
}

int CCexMemoMgr::ClearMemos(std::uint64_t sel) {
    if (!MemoMode(sel)) return 1;
    m_memos.clear();
    m_byCode.clear();
    m_byDay.clear();
    m_byMonth.clear();
    m_loaded = 0;
    return 1;
}

namespace {

// One memo of the store's text: its code, day and text, as the file holds them.
struct StoredMemo {
    std::string code, day, text;
};

struct StoreText {
    std::vector<StoredMemo> memos;  // in file order
    int undated = -1;               // the last memo line's mark; -1 when no line started a memo
    const char* damage = nullptr;   // how the store is damaged, or null when it is whole
};

// A byte of a memo's code: printable ASCII other than the day and code separators.
bool CodeByte(char c) {
    return c > 0x20 && c < 0x7F && c != '/' && c != '@';
}

// The memos of "PimMemo3.mno"'s bytes, days of "00000000" or none taken as today. Only whole
// memos are taken: a first line of an eight-digit day (or none), '@', a code of 1 to 12
// printable characters, '/' and the text, then the text's lines up to the separator line. A
// line where a memo should start that is none, or a last memo the file ends inside, makes the
// store damaged (`damage` says how); the whole memos around them are still taken.
StoreText ParseMemo3(const std::string& whole, const std::string& today) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < whole.size()) {
        std::size_t end = whole.find('\n', start);
        if (end == std::string::npos) end = whole.size();
        std::string line = whole.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    StoreText store;
    for (std::size_t i = 0; i < lines.size();) {
        std::string line = lines[i++];
        if (line.empty()) continue;
        std::string day = today;
        int undated = 1;
        const std::size_t at = line.find('@');
        if (at != std::string::npos && at <= 8) {
            day = line.substr(0, at);
            line.erase(0, at + 1);
            const bool digits = day.size() == 8 && std::all_of(day.begin(), day.end(),
                                                               [](char c) { return c >= '0' && c <= '9'; });
            if (!digits) {
                store.damage = "it holds lines that are no memos";
                continue;
            }
            undated = day == "00000000" ? 1 : 0;
            if (undated != 0) day = today;
        }
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos || slash == 0 || slash > 12 ||
            !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(slash), CodeByte)) {
            store.damage = "it holds lines that are no memos";
            continue;
        }
        StoredMemo memo{line.substr(0, slash), day, line.substr(slash + 1)};
        bool ended = false;
        while (i < lines.size()) {
            const std::string& more = lines[i++];
            if (more == kSeparator) {
                ended = true;
                break;
            }
            memo.text += "\n" + more;
        }
        if (!ended) {
            store.damage = "it ends inside a memo (the file was cut short)";
            break;
        }
        store.undated = undated;
        store.memos.push_back(std::move(memo));
    }
    return store;
}

// Whether `newer` holds every memo of `older`: the same code on the same day, or the same code
// with the same text (a memo without a day reads as today's).
bool HoldsEvery(const StoreText& newer, const StoreText& older) {
    return std::all_of(older.memos.begin(), older.memos.end(), [&](const StoredMemo& o) {
        return std::any_of(newer.memos.begin(), newer.memos.end(), [&](const StoredMemo& n) {
            return n.code == o.code && (n.day == o.day || n.text == o.text);
        });
    });
}

}  // namespace

bool CCexMemoMgr::ReadMemo3(const std::string& path, bool& setAside) {
    std::string whole;
    if (!ReadWholeFile(path, whole)) {
        TellUnreadable(path, std::strerror(errno));
        return false;
    }
    const StoreText store = ParseMemo3(whole, Today());
    if (store.damage != nullptr) {
        // A damaged store is kept aside under a name of its own, so that neither a save nor the
        // day's backup replaces what it still holds; its whole memos are taken and saved as the
        // new store. Where it cannot be moved it stays as it is, unloaded, like one that cannot be
        // read.
        std::string aside = FilePath((Today() + "_PimMemo3.damaged").c_str());
        for (int n = 1; fs::exists(fs::symlink_status(aside)); ++n)
            aside = FilePath((Today() + "_PimMemo3.damaged." + std::to_string(n)).c_str());
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            TellUnreadable(path, store.damage);
            return false;
        }
        setAside = true;
        zelutil::UserFileNotRead(
            path, store.damage,
            EXLC(
                "The memo file was damaged. It is kept as it was in the file named below, beside it; the "
                "memos that could be read from it are kept, and the earlier backups of the memo file stay.") +
                std::string("\n") + aside);
    }
    if (store.undated != -1) m_undated = store.undated;
    // A memo whose code no loaded table holds is kept (its name marks it); the lists that
    // filter by table leave it out.
    for (const StoredMemo& m : store.memos)
        if (m_memos.count(m.code + m.day) == 0) PutMemo(m.code, m.day, m.text);
    return true;
}

void CCexMemoMgr::ConvertMemo2(const std::string& path) {
    std::string whole;
    if (!ReadWholeFile(path, whole)) return;
    const std::string today = Today();
    for (std::size_t at = 0; at + kMemo2Record <= whole.size(); at += kMemo2Record) {
        std::string code(whole.data() + at, strnlen(whole.data() + at, 16));
        TrimRight(code);
        std::string text(whole.data() + at + 16, strnlen(whole.data() + at + 16, kMemo2Record - 16));
        TrimRight(text);
        if (text.size() > 512) text.resize(512);
        std::string marker = code;
        marker.erase(0, marker.find_first_not_of(' '));
        // Kept whatever table holds the code, as the newer file's memos are: the next save deletes
        // this file, so a memo left out here would be gone for good; the lists that filter by table
        // leave out what they do not show.
        if (code.empty() || text.empty() || marker == "VER0317") continue;
        if (m_memos.count(code + today) != 0) continue;  // the newer file's memo of the day wins
        PutMemo(code, today, text);
    }
}

namespace {

// The older file is pending when it has records and its last one is not the marker.
bool Memo2Pending(const std::string& path) {
    std::string whole;
    if (!ReadWholeFile(path, whole) || whole.empty()) return false;
    if (whole.size() >= kMemo2Record) {
        std::string last(whole.data() + whole.size() - kMemo2Record,
                         strnlen(whole.data() + whole.size() - kMemo2Record, kMemo2Record));
        last.erase(0, last.find_first_not_of(' '));
        TrimRight(last);
        if (last == "VER0317") return false;
    }
    return true;
}

}  // namespace

int CCexMemoMgr::LoadMemoFile(std::uint64_t sel) {
    if (!MemoMode(sel)) return 1;
    const std::string memo3 = FilePath(kMemo3), memo2 = FilePath(kMemo2);
    // Once loaded, memory holds every change (each edit saves), so a second load keeps it. Memos
    // written before the first load are kept too: the file's memos join them (on the same code and
    // day the text written here wins) and the whole is saved, since their own saves found nothing
    // loaded and wrote nothing.
    if (m_loaded != 0 && !m_memos.empty()) return 1;
    const bool keptMemos = !m_memos.empty();
    std::error_code ec;
    if (fs::is_regular_file(memo2, ec) && fs::file_size(memo2, ec) == 0) {
        fs::permissions(memo2, fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(memo2, ec);
    }
    const bool pending = Memo2Pending(memo2);
    // Anything at the store's place counts as the store: a file (or a folder) there that cannot
    // be read leaves the store unloaded, so that no save replaces what it may hold; the next load
    // tries it again. The memos written meanwhile stay in memory.
    const bool have3 = fs::exists(fs::symlink_status(memo3, ec));
    bool setAside = false;
    if (have3 && !ReadMemo3(memo3, setAside)) return 1;
    m_unreadable = false;
    // Both are read when the older file waits beside an existing newer one: the newer file's
    // memos would otherwise be lost at the next save.
    if (pending || !have3) {
        m_undated = 1;
        ConvertMemo2(memo2);
    }
    m_loaded = 1;
    if (keptMemos || setAside) SaveMemoFile(sel);
    return 1;
}

void CCexMemoMgr::TellUnreadable(const std::string& path, const char* reason) {
    m_unreadable = true;
    zelutil::UserFileNotRead(
        path, reason,
        EXLC("The memo file could not be read. It is kept as it is: memos changed now are not "
             "saved until it can be read."));
}

int CCexMemoMgr::SaveMemoFile(std::uint64_t sel) {
    if (!MemoMode(sel) || m_loaded == 0 || m_unreadable) return 0;
    std::string bytes;
    int written = 0;
    for (const auto& [key, r] : m_memos) {
        if (r.text.empty()) continue;
        std::string day = r.date, code = r.code, text = r.text;
        TrimRight(day);
        TrimRight(code);
        TrimRight(text);
        std::string body;
        for (char c : text)
            body += c == '\n' ? std::string("\r\n") : std::string(1, c);
        bytes += day + "@" + code + "/" + body + "\r\n" + kSeparator + "\r\n";
        ++written;
    }
    const std::string path = FilePath(kMemo3);
    if (!ReplaceFile(path, bytes)) {
        // The memos stay in memory and go with the next save that can write the file (the next
        // change, a code editor's end, the service's end); the user is told once until then.
        const int error = errno;
        m_unsaved = true;
        zelutil::UserFileNotWritten(
            path, error,
            EXLC("The memo could not be saved. It stays in memory and is saved once the "
                 "memo file can be written."));
        return 0;
    }
    if (std::exchange(m_unsaved, false)) zelutil::UserFileWritten(path);
    // The conversion is complete only once the new file is in place.
    if (written > 0 && FileExists(FilePath(kMemo2))) {
        std::error_code ec;
        fs::remove(FilePath(kMemo2), ec);
    }
    return 1;
}

int CCexMemoMgr::BackupMemoFile(std::uint64_t sel) {
    if (!MemoMode(sel)) return 1;
    const std::string memo3 = FilePath(kMemo3);
    const std::string name = Today() + "_PimMemo3.bak";
    const std::string backup = FilePath(name.c_str());
    if (!FileExists(memo3) || FileExists(backup)) return 1;
    std::string bytes;
    // Only a whole store that holds memos is copied: the copy of a store that cannot be read, or
    // is empty or damaged, is worth nothing. The day's copy is made first; an older copy goes only
    // once the day's copy holds every memo the older one holds, so that no memo is left in no
    // file (a store cut short, or a memo deleted since, keeps the older copy beside it).
    if (!ReadWholeFile(memo3, bytes)) return 1;
    const StoreText store = ParseMemo3(bytes, Today());
    if (store.damage != nullptr || store.memos.empty()) return 1;
    if (!ReplaceFile(backup, bytes)) {
        zelutil::UserFileNotWritten(backup, errno);
        return 1;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(UserFolder(), ec)) {
        const std::string file = entry.path().filename().string();
        if (file == name || file.size() < 12 || file.compare(file.size() - 12, 12, "PimMemo3.bak") != 0)
            continue;
        std::string older;
        if (!ReadWholeFile(entry.path().string(), older)) continue;
        if (HoldsEvery(store, ParseMemo3(older, Today()))) fs::remove(entry.path(), ec);
    }
    return 1;
}

void CCexMemoMgr::EnsureMemoFolders() {
    const std::string cmemo = FilePath("_CMEMO");
    pal::MakeDirs(cmemo);
    char path[261] = {};
    ReadRegString(pal::HKEY_CURRENT_USER, zelGetRegistryRoot(1), "Path", "", path, sizeof path);
    if (path[0] == '\0') return;
    const std::string renew = cmemo + "/_RENEWMEMO";
    pal::MakeDirs(renew);
    for (const char* name : {kMemo3, kMemo2}) {
        std::string bytes;
        if (ReadWholeFile(pal::ResolvePath(std::string(path) + "/user/" + name), bytes))
            ReplaceFile(renew + "/" + name, bytes);
    }
}

// ---- queries ----

int CCexMemoMgr::GetMemo(std::uint64_t sel, const char* code, std::string* text) {
    if (!MemoMode(sel)) return 1;
    if (m_loaded == 0) LoadMemoFile(sel);
    const auto it = m_memos.find(Str(code) + m_currentDate);
    if (it == m_memos.end()) {
        if (text != nullptr) text->clear();
        return 0;
    }
    if (text != nullptr) *text = it->second.text;
    return 1;
}

int CCexMemoMgr::GetMemoList(std::uint64_t sel, std::vector<MemoRecord>* out) {
    std::vector<int> ids;
    const auto low = static_cast<std::uint32_t>(sel);
    if (low & CCES_STOCK) ids.push_back(static_cast<int>(zeldata::CT_TI_STOCK));
    if (low & CCES_ELW) ids.push_back(static_cast<int>(zeldata::CT_TI_ELW));
    if (out == nullptr) return 0;
    for (const auto& [key, r] : m_memos) {
        if (r.text.empty()) continue;
        const int id = FindTableOfCode(ids, r.code.c_str());
        if (id == -1) continue;
        MemoRecord copy = r;
        copy.name = Tables().Name(static_cast<unsigned>(id), r.code.c_str());
        const MemoWidgetInfo* open = FindWidget(r.code, &r.date);
        copy.hwndWidget = open != nullptr && open->widget != nullptr ? open->widget->m_hWnd : 0;
        out->push_back(std::move(copy));
    }
    return 1;
}

void CCexMemoMgr::GetMemosByCode(std::string code, std::vector<MemoRecord>* out) {
    if (out == nullptr) return;
    out->clear();
    auto take = [&](const MemoGroup& g) {
        for (const MemoRecord& r : g.records)
            if (AllTables(r.code)) out->push_back(r);
    };
    if (!code.empty()) {
        if (auto it = m_byCode.find(code); it != m_byCode.end()) take(it->second);
        return;
    }
    for (const auto& [key, g] : m_byCode)
        take(g);
}

void CCexMemoMgr::GetMemosByCodeInRange(std::string code, const char* first, const char* last,
                                        std::vector<MemoRecord>* out) {
    GetMemosByCode(std::move(code), out);
    if (out == nullptr) return;
    const long lo = std::atol(Str(first).c_str()), hi = std::atol(Str(last).c_str());
    out->erase(std::remove_if(out->begin(), out->end(),
                              [&](const MemoRecord& r) {
                                  const long d = std::atol(r.date.c_str());
                                  return d < lo || d > hi;
                              }),
               out->end());
}

void CCexMemoMgr::GetMemosByDate(std::string day, std::vector<MemoRecord>* out) {
    if (out == nullptr) return;
    out->clear();
    if (auto it = m_byDay.find(day); it != m_byDay.end())
        for (const MemoRecord& r : it->second.records)
            if (IsStock(r.code)) out->push_back(r);
}

void CCexMemoMgr::GetMemosByMonth(std::string month, std::vector<MemoRecord>* out) {
    if (out == nullptr) return;
    out->clear();
    if (auto it = m_byMonth.find(month); it != m_byMonth.end())
        for (const MemoRecord& r : it->second.records)
            if (IsStock(r.code)) out->push_back(r);
}

void CCexMemoMgr::GetMemoGroupsByCode(std::vector<MemoGroup>* out) {
    if (out == nullptr) return;
    out->clear();
    for (const auto& [key, g] : m_byCode)
        if (IsStock(key)) out->push_back(g);
}

void CCexMemoMgr::SearchMemos(const char* text, std::vector<MemoRecord>* out) {
    if (out == nullptr) return;
    out->clear();
    const std::string needle = Str(text);
    for (const auto& [key, g] : m_byCode)
        for (const MemoRecord& r : g.records)
            if (IsStock(r.code) &&
                (r.text.find(needle) != std::string::npos || r.name.find(needle) != std::string::npos))
                out->push_back(r);
}

int CCexMemoMgr::GetLatestMemo(std::uint64_t sel, const char* code, std::string* text, std::string* day) {
    if (!MemoMode(sel)) return 1;
    if (m_loaded == 0) LoadMemoFile(sel);
    std::vector<MemoRecord> list;
    // A named code's memos are looked up by the code alone, as GetMemo looks one up: a code that
    // no loaded table holds (a memo note's stand-in code among them) keeps its memos, and a note
    // opened on it must show the memo its save would replace, not an empty text.
    if (const std::string named = Str(code); named.empty())
        GetMemosByCode(named, &list);
    else if (const auto it = m_byCode.find(named); it != m_byCode.end())
        list = it->second.records;
    const MemoRecord* best = nullptr;
    long bestDay = -1;
    for (const MemoRecord& r : list) {
        const long d = std::atol(r.date.c_str());
        if (d >= 0 && d >= bestDay) {
            bestDay = d;
            best = &r;
        }
    }
    if (best == nullptr) {
        if (text != nullptr) text->clear();
        return 0;
    }
    if (text != nullptr) *text = best->text;
    if (day != nullptr) *day = bestDay == 0 ? "00000000" : std::to_string(bestDay);
    return 1;
}

int CCexMemoMgr::GetMonthMemoDays(const char* day, const char* count, std::vector<MemoRecord>* out,
                                  std::map<std::string, std::string>* counts) {
    const long value = std::atol(Str(day).c_str());
    if (value < 19001231 || value > 21001231) return 0;
    const long year = value / 10000, month = value / 100 % 100;
    const int n = std::atoi(Str(count).c_str());
    if (out != nullptr) out->clear();
    for (int d = 1; d <= n; ++d) {
        char key[40];
        std::snprintf(key, sizeof key, "%04ld%02ld%02d", year, month, d);
        const auto it = m_byDay.find(key);
        if (it == m_byDay.end()) continue;
        if (counts != nullptr) (*counts)[key] = std::to_string(it->second.records.size());
        if (out != nullptr)
            for (const MemoRecord& r : it->second.records)
                if (IsStock(r.code)) out->push_back(r);
    }
    return 1;
}

// ---- notices ----

int CCexMemoMgr::RegisterWindow(pal::HWND window) {
    m_windows.push_back(window);
    return static_cast<int>(m_windows.size());
}

int CCexMemoMgr::UnregisterWindow(pal::HWND window) {
    const auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (it != m_windows.end()) m_windows.erase(it);
    return static_cast<int>(m_windows.size());
}

void CCexMemoMgr::NotifyAll(const std::string& code, const std::string& day) {
    const std::vector<pal::HWND> windows = m_windows;
    for (pal::HWND w : windows) {
        pal::SendMessage(w, WM_CEXMEMO_CHANGED, reinterpret_cast<pal::WPARAM>(code.c_str()),
                         reinterpret_cast<pal::LPARAM>(day.c_str()));
        pal::SendMessage(w, WM_CEXMEMO_REFRESH, 0, 0);
    }
}

void CCexMemoMgr::NotifyOthers(pal::HWND sender, const std::string& code, const std::string& day) {
    const std::vector<pal::HWND> windows = m_windows;
    for (pal::HWND w : windows) {
        if (w != sender)
            pal::SendMessage(w, WM_CEXMEMO_CHANGED, reinterpret_cast<pal::WPARAM>(code.c_str()),
                             reinterpret_cast<pal::LPARAM>(day.c_str()));
        pal::SendMessage(w, WM_CEXMEMO_REFRESH, 0, 0);
    }
}

// ---- editing ----

void CCexMemoMgr::StoreOrRemove(const std::string& code, const std::string& day, const std::string& text,
                                bool upload) {
    if (text.empty()) {
        // An emptied memo is deleted on the server too; otherwise a later check brings it back.
        const bool had = m_memos.count(code + day) != 0;
        RemoveMemo(code, day);
        if (had && m_server.remove) m_server.remove(code, day);
        return;
    }
    m_memos.erase(code + day);
    if (upload && m_server.upload) m_server.upload(code, day, text);
    PutMemo(code, day, text);
}

int CCexMemoMgr::SetMemo(std::uint64_t sel, const char* code, const std::string* text) {
    m_currentCode = Str(code);
    if (!MemoMode(sel)) return 0;
    const std::string day = m_currentDate;
    StoreOrRemove(m_currentCode, day, text != nullptr ? *text : std::string(), true);
    SaveMemoFile(sel);
    NotifyAll(m_currentCode, day);
    return MemoCount();
}

int CCexMemoMgr::SetMemoOfDate(std::uint64_t sel, const char* code, const char* day, std::string text) {
    m_currentCode = Str(code);
    if (!MemoMode(sel)) return 0;
    const std::string d = Str(day);
    bool upload = false;
    if (!text.empty() && m_server.cloudFlag && m_server.cloudFlag() == 2) {
        if (text.size() <= kUploadLimit)
            upload = true;
        else if (m_server.notify1676)
            m_server.notify1676(3);
    }
    StoreOrRemove(m_currentCode, d, text, upload);
    SaveMemoFile(sel);
    NotifyAll(m_currentCode, d);
    return MemoCount();
}

int CCexMemoMgr::DeleteMemo(std::uint64_t sel, const char* code) {
    m_currentCode = Str(code);
    if (!MemoMode(sel)) return 0;
    if (m_loaded == 0) LoadMemoFile(sel);
    const std::string day = m_currentDate;
    RemoveMemo(m_currentCode, day);
    if (m_server.remove) m_server.remove(m_currentCode, day);
    NotifyAll(m_currentCode, day);
    return MemoCount();
}

int CCexMemoMgr::Ask(const std::string& question, const char* caption, const char* checkText, pal::HWND hwnd,
                     int& skip) {
    CMessageBoxX box(question.c_str(), EXLC(caption), pal::MB_YESNO, hwnd);
    box.SetCheckBox(EXLC(checkText), skip);
    if (box.DoModal() != pal::IDYES) return 0;
    skip = box.checked;
    return 1;
}

int CCexMemoMgr::DeleteMemoConfirm(std::uint64_t sel, const char* code, const char* prefix, pal::HWND hwnd) {
    if (m_skipDelete == 0 && !Ask(Str(prefix) + EXLC(" Are you sure you want to delete the memo?"),
                                  "Delete memo", "Do not look again", hwnd, m_skipDelete))
        return 0;
    DeleteMemo(sel, code);
    // Deleted from the manager window's list: the widget showing that memo closes with it.
    if (m_managerWnd != nullptr && hwnd != 0 && m_managerWnd->m_hWnd == hwnd) {
        if (MemoWidgetInfo* open = FindWidget(m_currentCode, &m_currentDate); open != nullptr) {
            // The memo is gone: its widget closes without writing its text back.
            if (open->widget != nullptr) open->widget->saveOnClose = 0;
            RemoveWidget(open->widget);
        }
        pal::SendMessage(hwnd, WM_CEXMEMO_REFRESH, 0, 0);
    }
    return 1;
}

int CCexMemoMgr::ModifyMemo(std::uint64_t kind, const std::string& code, const std::string& day,
                            pal::HWND sender, const std::string& widgetCode, const std::string& text) {
    m_currentCode = code;
    m_currentDate = day;
    if (!KindAccepted(kind)) return 0;
    // The memo moves to the widget's new code: the widget's record follows it, with the day.
    if (widgetCode != code)
        if (MemoWidgetInfo* open = FindWidget(code, nullptr); open != nullptr) {
            open->code = widgetCode;
            open->date = m_currentDate;
        }
    StoreOrRemove(code, day, text, true);
    SaveMemoFile(kind);
    NotifyOthers(sender, code, day);
    return MemoCount();
}

int CCexMemoMgr::ModifyMemoConfirm(std::uint64_t kind, const char* code, const char* day, std::string* text,
                                   pal::HWND hwnd, const char* widgetCode, const char* prefix,
                                   int noQuestion) {
    // A refused kind fails before any question or change.
    if (!KindAccepted(kind)) return 0;
    const std::string t = text != nullptr ? *text : std::string();
    if (m_skipModify == 1) return ModifyMemo(kind, Str(code), Str(day), hwnd, Str(widgetCode), t) > 0 ? 1 : 0;
    if (noQuestion != 1) {
        const std::string shown = ShownDay(Str(day));
        std::string question = Str(prefix);
        if (shown.empty()) {
            question += EXLC(" Are you sure you want to Modify the memo?");
        } else {
            std::string line = EXLC(" Are you sure you want to Modify the memo (%s) ? ");
            if (const std::size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, shown);
            question += line;
        }
        if (!Ask(question, "Modify memo", kDontShowAgain, hwnd, m_skipModify)) return 0;
    }
    ModifyMemo(kind, Str(code), Str(day), hwnd, Str(widgetCode), t);
    if (hwnd != 0) pal::SendMessage(hwnd, WM_CEXMEMO_REFRESH, 0, 0);
    return 1;
}

int CCexMemoMgr::ChangeMemoDateConfirm(std::uint64_t kind, const char* code, const char* newDay,
                                       const char* oldDay, std::string* text, pal::HWND hwnd,
                                       const char* widgetCode, const char* prefix) {
    // A refused kind fails before any question or change: the days' memos are removed only for a
    // move that is then stored.
    if (!KindAccepted(kind)) return 0;
    const std::string c = Str(code), nd = Str(newDay), od = Str(oldDay);
    const std::string t = text != nullptr ? *text : std::string();
    if (nd == od) {
        if (m_skipModify == 0 && !Ask(Str(prefix) + EXLC(" Are you sure you want to Modify the memo?"),
                                      "Modify memo", kDontShowAgain, hwnd, m_skipModify))
            return 0;
    } else {
        if (m_skipModify == 0 &&
            !Ask(Str(prefix) +
                     EXLC("Do you want to change the date of the current memo and save it? (Note: If there "
                          "is an existing memo on that date, it will be deleted.)"),
                 "Change the date", "Do not look again", hwnd, m_skipModify))
            return 0;
        // Both days are deleted on the server too, whether or not this PC holds a memo there: a
        // memo another PC put on the new day would otherwise come back with the next check.
        for (const std::string& d : {nd, od}) {
            RemoveMemo(c, d);
            if (m_server.remove) m_server.remove(c, d);
        }
    }
    ModifyMemo(kind, c, nd, hwnd, Str(widgetCode), t);
    if (hwnd != 0) pal::SendMessage(hwnd, WM_CEXMEMO_REFRESH, 0, 0);
    return 1;
}

int CCexMemoMgr::AddMemoIfNew(pal::HWND hwnd, const char* code, const char* prefix, const char* day,
                              const char* text, std::uint64_t kind) {
    kind = KindOrStock(kind);
    if (!KindAccepted(kind)) return 0;
    SetCurrentMemo(code, day);
    if (GetMemo(kind, code, nullptr) == 1) return 0;
    std::string t = Str(text);
    return ModifyMemoConfirm(kind, code, day, &t, hwnd, code, prefix, 1) != 0 ? 1 : 0;
}

int CCexMemoMgr::DeleteMemoOfDate(pal::HWND hwnd, const char* code, const char* day, std::uint64_t kind) {
    kind = KindOrStock(kind);
    if (Str(code).empty() || Str(day).empty()) return 0;
    m_currentCode = Str(code);
    m_currentDate = Str(day);
    if (!KindAccepted(kind)) return 0;
    DeleteMemo(kind, code);
    SaveMemoFile(kind);
    NotifyOthers(hwnd, m_currentCode, m_currentDate);
    return 1;
}

int CCexMemoMgr::StoreMemoOfDate(pal::HWND hwnd, const char* code, const char* day, const char* text,
                                 std::uint64_t kind) {
    kind = KindOrStock(kind);
    return ModifyMemo(kind, Str(code), Str(day), hwnd, Str(code), Str(text)) > 0 ? 1 : 0;
}

void CCexMemoMgr::SetCurrentMemo(const char* code, const char* day) {
    m_currentCode = Str(code);
    m_currentDate = Str(day);
}

void CCexMemoMgr::SetCurrentDate(const char* day) {
    m_currentDate = Str(day);
}

void CCexMemoMgr::SetConfirmFlags(int skipDelete, int skipModify) {
    m_skipDelete = skipDelete;
    m_skipModify = skipModify;
}

void CCexMemoMgr::GetConfirmFlags(int* skipDelete, int* skipModify) {
    if (skipDelete != nullptr) *skipDelete = m_skipDelete;
    if (skipModify != nullptr) *skipModify = m_skipModify;
}

// ---- widget registry ----

MemoWidgetInfo* CCexMemoMgr::FindWidget(const std::string& code, const std::string* day) {
    for (MemoWidgetInfo& r : m_widgets)
        if (r.code == code && (day == nullptr || r.date == *day)) return &r;
    return nullptr;
}

bool CCexMemoMgr::FocusOpenWidget(const std::string& code, const std::string* day, pal::HWND* found) {
    const MemoWidgetInfo* r = FindWidget(code, day);
    if (r == nullptr) return false;
    *found = 0;
    if (r->widget != nullptr) {
        r->widget->SetFocus();
        *found = r->widget->m_hWnd;
    }
    return true;
}

bool CCexMemoMgr::AtWidgetLimit(pal::HWND parent) {
    if (m_widgets.size() < kMaxWidgets) return false;
    CMessageBoxX box(EXLC("Unable to create more memos."), EXLC("Notice"), 0, parent);
    box.DoModal();
    return true;
}

void CCexMemoMgr::PlaceNewWidget(int& x, int& y, int width, int height, pal::HWND reference) const {
    pal::RECT d{0, 0, 1920, 1080};
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        d = pal::RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
    if (m_widgets.empty()) {
        x = d.right - width - 150;
        y = d.top + 150;
        return;
    }
    if (reference != 0 &&
        std::none_of(m_widgets.begin(), m_widgets.end(), [reference](const MemoWidgetInfo& r) {
            return r.widget != nullptr && r.widget->m_hWnd == reference;
        }))
        return;
    const MemoWidgetInfo& last = m_widgets.back();
    x = last.x - width - 5;
    y = last.y;
    if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) return;
    if (x <= d.left) {
        x = d.right - width - 150;
        y += height + 5;
    }
    if (y <= d.top) {
        x = d.right - width - 150;
        y = d.top + 150;
    }
    if (y + height >= d.bottom) {
        x = d.right - width - 150;
        y = d.top + 150;
    }
}

pal::HWND CCexMemoMgr::AddWidget(MemoWidgetInfo record, const std::string* day) {
    auto* widget = new ServiceOwned<CCexMemoWidget>(this);
    record.widget = widget;
    m_widgets.push_back(record);
    const bool made =
        day != nullptr
            ? widget->CreateWidgetForDate(record.code.c_str(), day->c_str(), record.x, record.y, record.width,
                                          record.height, record.alpha, record.colorindex)
            : widget->CreateWidget(record.code.c_str(), record.x, record.y, record.width, record.height,
                                   record.alpha, record.colorindex);
    if (!made) {
        m_widgets.erase(std::remove_if(m_widgets.begin(), m_widgets.end(),
                                       [widget](const MemoWidgetInfo& r) { return r.widget == widget; }),
                        m_widgets.end());
        delete widget;
        return 0;
    }
    // A widget whose window goes by other hands than the registry's leaves the registry with it.
    const pal::HWND hwnd = widget->m_hWnd;
    widget->gone = [this, alive = m_alive, hwnd](pal::CWnd* gone) {
        if (!*alive) return;
        const auto it = std::find_if(m_widgets.begin(), m_widgets.end(),
                                     [gone](const MemoWidgetInfo& r) { return r.widget == gone; });
        if (it == m_widgets.end()) return;
        m_widgets.erase(it);
        apc_RegisterPopup(hwnd, 0, 0);
        UnregisterWindow(hwnd);
    };
    return hwnd;
}

// A new widget's record: the default widget at the given place, or placed by the cascade when any
// of the place's values is -1.
MemoWidgetInfo CCexMemoMgr::NewWidgetRecord(int x, int y, int width, int height) const {
    MemoWidgetInfo record = m_defaultWidget;
    record.widget = nullptr;
    if (x == -1 || y == -1 || width == -1 || height == -1) {
        PlaceNewWidget(record.x, record.y, record.width, record.height, 0);
    } else {
        record.x = x;
        record.y = y;
        record.width = width;
        record.height = height;
    }
    return record;
}

pal::HWND CCexMemoMgr::OpenMemoWidget(int forceNew, const char* code, pal::HWND parent, int x, int y,
                                      int width, int height) {
    pal::HWND found = 0;
    if (forceNew == 0 && FocusOpenWidget(Str(code), &m_currentDate, &found)) return found;
    if (AtWidgetLimit(parent)) return 0;
    MemoWidgetInfo record = NewWidgetRecord(x, y, width, height);
    record.code = Str(code);
    const pal::HWND made = AddWidget(record, nullptr);
    m_currentDate = Today();
    return made;
}

pal::HWND CCexMemoMgr::OpenMemoWidgetOfDate(int forceNew, const char* code, const char* day, pal::HWND parent,
                                            int x, int y, int width, int height) {
    m_currentCode = Str(code);
    m_currentDate = Str(day);
    const std::string d = m_currentDate;
    pal::HWND found = 0;
    if (forceNew == 0 && FocusOpenWidget(m_currentCode, &d, &found)) return found;
    if (AtWidgetLimit(parent)) return 0;
    MemoWidgetInfo record = NewWidgetRecord(x, y, width, height);
    record.code = m_currentCode;
    record.date = d;
    const pal::HWND made = AddWidget(record, &d);
    m_currentDate = d;
    return made;
}

pal::HWND CCexMemoMgr::OpenMemoWidgetFromInfo(MemoWidgetInfo info, int forceNew) {
    pal::HWND found = 0;
    if (forceNew == 0 && FocusOpenWidget(info.code, nullptr, &found)) return found;
    const pal::HWND reference = info.widget != nullptr ? info.widget->m_hWnd : 0;
    if (AtWidgetLimit(reference)) return 0;
    PlaceNewWidget(info.x, info.y, info.width, info.height, reference);
    info.widget = nullptr;
    return AddWidget(info, nullptr);
}

// The widget's window ends now, or, under a handler of the widget (its close button, a question
// it asks), once that handler has returned; the object goes with the window.
void CCexMemoMgr::EndWidget(CCexMemoWidget* widget) {
    if (widget == nullptr) return;
    const pal::HWND hwnd = widget->m_hWnd;
    apc_RegisterPopup(hwnd, 0, 0);
    UnregisterWindow(hwnd);
    widget->DestroyWindow();
}

int CCexMemoMgr::RemoveWidget(CCexMemoWidget* widget) {
    if (widget == nullptr) return GetWidgetCount();
    const auto it = std::find_if(m_widgets.begin(), m_widgets.end(), [widget](const MemoWidgetInfo& r) {
        return r.widget != nullptr && r.widget->m_hWnd == widget->m_hWnd;
    });
    if (it == m_widgets.end()) return GetWidgetCount();
    CCexMemoWidget* owned = it->widget;
    m_widgets.erase(it);
    EndWidget(owned);
    return GetWidgetCount();
}

void CCexMemoMgr::CloseAllWidgets() {
    std::vector<MemoWidgetInfo> widgets;
    widgets.swap(m_widgets);
    for (MemoWidgetInfo& r : widgets)
        EndWidget(r.widget);
}

int CCexMemoMgr::SetWidgetRect(CCexMemoWidget* widget, int x, int y, int width, int height) {
    for (MemoWidgetInfo& r : m_widgets)
        if (r.widget == widget && widget != nullptr) {
            r.x = x;
            r.y = y;
            r.width = width;
            r.height = height;
            return 1;
        }
    return 0;
}

int CCexMemoMgr::ShowAllWidgets(int nCmdShow) {
    for (MemoWidgetInfo& r : m_widgets)
        if (r.widget != nullptr) r.widget->ShowWindow(nCmdShow);
    return 0;
}

int CCexMemoMgr::ChangeWidgetCode(const char* oldCode, const char* newCode, pal::HWND widget) {
    const std::string o = Str(oldCode), n = Str(newCode);
    for (MemoWidgetInfo& r : m_widgets)
        if (r.widget != nullptr && r.widget->m_hWnd == widget && (r.code.empty() || r.code == o) &&
            r.code != n) {
            r.code = n;
            return 1;
        }
    return 0;
}

int CCexMemoMgr::SetWidgetInfo(const char* code, pal::HWND widget, std::uint8_t alpha, int colorindex) {
    for (MemoWidgetInfo& r : m_widgets)
        if (r.widget != nullptr && r.widget->m_hWnd == widget) {
            r.code = Str(code);
            r.alpha = alpha;
            r.colorindex = colorindex;
            return 1;
        }
    return 0;
}

void CCexMemoMgr::WriteWidgetFile() {
    CDataFile file(FilePath("MemoWidget.ini"));
    const char* def = "DefaultMemoWidgetInfo";
    file.DeleteSection(def);
    file.SetInt("alpha", m_defaultWidget.alpha, "", def);
    file.SetInt("colorindex", m_defaultWidget.colorindex, "", def);
    file.SetInt("width", m_defaultWidget.width, "", def);
    file.SetInt("height", m_defaultWidget.height, "", def);
    file.SetInt("MemoNum", GetWidgetCount(), "", "MemoWidgetCount");
    for (std::size_t i = 0; i < m_widgets.size(); ++i) {
        const MemoWidgetInfo& r = m_widgets[i];
        const std::string n = std::to_string(i) + "_";
        file.SetInt(n + "alpha", r.alpha, "", "MemoWidget");
        file.SetInt(n + "colorindex", r.colorindex, "", "MemoWidget");
        file.SetInt(n + "x", r.x, "", "MemoWidget");
        file.SetInt(n + "y", r.y, "", "MemoWidget");
        file.SetInt(n + "width", r.width, "", "MemoWidget");
        file.SetInt(n + "height", r.height, "", "MemoWidget");
        file.SetValue(n + "code", r.code, "", "MemoWidget");
        file.SetValue(n + "date", r.date, "", "MemoWidget");
    }
    file.Save();
}

int CCexMemoMgr::ShowMemoMgrWnd(int x, int y, int width, int height) {
    if (m_managerWnd != nullptr) return 0;
    auto* window = new ServiceOwned<CCexMemoMgrWnd>(this);
    m_managerWnd = window;
    if (!window->CreateManagerWindow(x, y, width, height)) {
        m_managerWnd = nullptr;
        delete window;
        return 0;
    }
    // A window that goes by other hands than CloseMemoMgrWnd's is forgotten with it.
    const pal::HWND hwnd = window->m_hWnd;
    window->gone = [this, alive = m_alive, hwnd](pal::CWnd* gone) {
        if (!*alive || m_managerWnd != gone) return;
        m_managerWnd = nullptr;
        apc_RegisterPopup(hwnd, 0, 0);
        UnregisterWindow(hwnd);
    };
    return 0;
}

int CCexMemoMgr::CloseMemoMgrWnd(int saveWidgetInfo, int) {
    if (m_managerWnd == nullptr) return 0;
    if (saveWidgetInfo == 1) WriteWidgetFile();
    CloseAllWidgets();
    pal::CWnd* window = m_managerWnd;
    m_managerWnd = nullptr;
    apc_RegisterPopup(window->m_hWnd, 0, 0);
    UnregisterWindow(window->m_hWnd);
    // The window saves the memos as it ends: at once, so that the application's quit keeps a
    // delete made in it, or, closing from a handler of its own (close button, Escape, notice 5),
    // once that handler has returned.
    window->DestroyWindow();
    return 0;
}

// ---- server copy ----

int CCexMemoMgr::GetCloudFlag() {
    return m_server.cloudFlag ? m_server.cloudFlag() : 0;
}
int CCexMemoMgr::IsCloudBusy() {
    return m_server.isBusy ? m_server.isBusy() : 0;
}
int CCexMemoMgr::RunCloudOperation() {
    return m_server.runOperation ? m_server.runOperation() : 0;
}
void* CCexMemoMgr::GetCloudWindow() {
    return m_server.cloudWindow ? m_server.cloudWindow() : nullptr;
}
int CCexMemoMgr::RequestServerMemos(std::string key) {
    if (key.empty()) key = m_defaultKey;
    if (m_server.requestCheck) m_server.requestCheck(key);
    return 1;
}

void CCexMemoMgr::GetMemos(std::vector<zeldata::MemoText>& out) {
    if (m_loaded == 0) LoadMemoFile(1);
    out.clear();
    for (const auto& [key, r] : m_memos)
        if (!r.text.empty()) out.push_back({r.code, r.date, r.text});
}

void CCexMemoMgr::ApplyServerMemos(const std::vector<zeldata::MemoText>& put,
                                   const std::vector<zeldata::MemoText>& removed, bool replaceAll) {
    if (m_loaded == 0) LoadMemoFile(1);
    if (replaceAll) {
        m_memos.clear();
        m_byCode.clear();
        m_byDay.clear();
        m_byMonth.clear();
    }
    for (const zeldata::MemoText& m : removed)
        RemoveMemo(m.code, m.date);
    for (const zeldata::MemoText& m : put) {
        m_memos.erase(m.code + m.date);
        PutMemo(m.code, m.date, m.text);
    }
    // A store that could not be read stays unloaded: it is read (and the two joined) once it can be.
    if (!m_unreadable) m_loaded = 1;
    SaveMemoFile(1);
    if (replaceAll) {
        NotifyAll({}, {});
        return;
    }
    for (const zeldata::MemoText& m : removed)
        NotifyAll(m.code, m.date);
    for (const zeldata::MemoText& m : put)
        NotifyAll(m.code, m.date);
}

}  // namespace zelcontrol::trading

// The process-wide manager: made on the first call; it ends when the application quits, while
// the application object and zeldata still exist, and is freed (without a save) at unload.
ICexMemoMgr* zelGetMemoMgr() {
    using zelcontrol::trading::CCexMemoMgr;
    static std::unique_ptr<CCexMemoMgr> mgr;
    if (!mgr) {
        mgr = std::make_unique<CCexMemoMgr>(zelcontrol::trading::DefaultMemoServer());
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { mgr->End(); });
    }
    return mgr.get();
}
