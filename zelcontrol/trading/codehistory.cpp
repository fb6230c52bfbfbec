// The code history store: recent and pinned codes in order, "SGHISTORYCODE.DAT" and the two
// older history files, and the change notices.

#include "codehistory.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pal/message.h"
#include "tradingdata.h"
#include "zelcontrol/codeitem.h"
#include "zeldata/codetable.h"

namespace zelcontrol::trading {

namespace {

namespace fs = std::filesystem;

// Insert drops the last item when a new one takes the list past this count.
constexpr std::size_t kLimit = 200;
// Size of one record in "HISTORY2.DAT", with the code at its start. A file of 210 bytes holds
// records at 0, 70 and 140.
constexpr std::size_t kOldRecord = 70;

// Accepts the ids from CT_TI_STOCK to CT_TI_INDEX, both included, so it depends on the numeric
// order of these constants.
bool KeyOfTable(int tableId) {
    return tableId >= static_cast<int>(zeldata::CT_TI_STOCK) &&
           tableId <= static_cast<int>(zeldata::CT_TI_INDEX);
}

// Only the low 32 bits of the selection are looked at, and one of the three flags is enough.
bool KeyOfSelection(std::uint64_t sel) {
    return (static_cast<std::uint32_t>(sel) & (CCES_STOCK | CCES_INDEX | CCES_ELW)) != 0;
}

bool InList(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The older files hold codes without a table id, so it is found by searching. The first hit wins:
// a code in both the stock and the index table counts as a stock. -1 means no table has it.
int FirstTableHolding(const std::string& code) {
    for (unsigned id : {zeldata::CT_TI_STOCK, zeldata::CT_TI_ELW, zeldata::CT_TI_INDEX})
        if (Tables().Find(id, code.c_str()) != nullptr) return static_cast<int>(id);
    return -1;
}

std::string File(const char* name) {
    return UserFolder() + "/" + name;
}

// An older history file that cannot be read is moved aside (its bytes kept for the user, never
// over a file of that name) and counts as absent: left in place it would stop every later run
// from reading the current history, and each save would overwrite that history.
void SetAsideUnreadable(const std::string& path, const char* asideName) {
    std::error_code ec;
    const std::string aside = File(asideName);
    // symlink_status does not follow links, so even a link to nothing counts as a taken name. A
    // failed rename is ignored and the file stays where it is.
    if (!fs::exists(fs::symlink_status(aside, ec))) fs::rename(path, aside, ec);
}

}  // namespace

// Looks without loading: null until Ensure has created the record.
const CexHistoryRecord* CCexCodeHistory::History() const {
    return m_histories.empty() ? nullptr : m_histories.front().get();
}

// The entry point for every method that needs the list. It creates the single record on first use
// and has Load fill it; once loaded, later calls cost almost nothing.
CexHistoryRecord& CCexCodeHistory::Ensure() {
    if (m_histories.empty()) {
        m_histories.push_back(std::make_unique<CexHistoryRecord>());
        m_histories.back()->key = 1;
    }
    CexHistoryRecord& h = *m_histories.front();
    Load(h);
    return h;
}

// Takes over the two older files if they are there, otherwise reads the current one. loaded
// becomes 1 only when a source was read or none exists, so a current file that could not be read
// is tried again at the next Ensure.
void CCexCodeHistory::Load(CexHistoryRecord& h) {
    if (h.loaded == 1) return;
    auto append = [&](int table, const std::string& code, int pinned) {
        h.items.push_back(CexHistoryItem{table, code, pinned, {}});
    };
    bool older = false;
    const std::string h3 = File("HISTORY3.DAT");
    if (FileExists(h3)) {
        std::string whole;
        if (!ReadWholeFile(h3, whole)) {
            SetAsideUnreadable(h3, "__HISTORY3.DAT__");
        } else {
            older = true;
            std::size_t start = 0;
            while (start < whole.size()) {
                std::size_t end = whole.find('\n', start);
                // The last line may lack its line break; it then runs to the end of the data.
                if (end == std::string::npos) end = whole.size();
                std::string line = whole.substr(start, end - start);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (const int table = FirstTableHolding(line); table != -1 && !line.empty())
                    append(table, line, 0);
                start = end + 1;
            }
            std::error_code ec;
            fs::rename(h3, File("__HISTORY3.DAT__"), ec);
            h.loaded = h.dirty = 1;
            // With no usable code, nothing is written, so an existing current history is not
            // replaced by an empty one.
            if (!h.items.empty()) Save(h);
        }
    }
    const std::string h2 = File("HISTORY2.DAT");
    if (FileExists(h2)) {
        std::string whole;
        if (!ReadWholeFile(h2, whole)) {
            SetAsideUnreadable(h2, "__HISTORY2.DAT__");
        } else {
            older = true;
            for (std::size_t at = 0; at < whole.size(); at += kOldRecord) {
                const std::size_t n = std::min(kOldRecord, whole.size() - at);
                // strnlen stops at the end of the record, so a code that fills it without a
                // terminating zero is still read correctly. A short last record is limited by n in
                // the same way.
                const std::string code(whole.data() + at, strnlen(whole.data() + at, n));
                if (const int table = FirstTableHolding(code); table != -1 && !code.empty())
                    append(table, code, 0);
            }
            // dirty is raised again because the save after "HISTORY3.DAT" may have cleared it.
            // Otherwise Save would return true without writing, and the file would be removed with
            // its codes unsaved.
            h.loaded = h.dirty = 1;
            // Deleted only once its codes are kept.
            if (h.items.empty() || Save(h)) {
                std::error_code ec;
                fs::remove(h2, ec);
            }
        }
    }
    // Codes taken from an older file stand in place of the current history, which is not added to
    // them.
    if (older) return;
    const std::string path = File("SGHISTORYCODE.DAT");
    if (!FileExists(path)) {
        h.loaded = 1;
        return;
    }
    std::string whole;
    if (!ReadWholeFile(path, whole)) return;
    bool dropped = false;
    std::size_t start = 0;
    while (start < whole.size()) {
        std::size_t end = whole.find('\n', start);
        if (end == std::string::npos) end = whole.size();
        std::string line = whole.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line without "|" is skipped (not the end of the file: the lines after it are kept).
        // Ending the load there would lose them for good: the next save writes the history
        // without them.
        if (line.find('|') == std::string::npos) {
            if (!line.empty()) dropped = true;
            continue;
        }
        std::vector<std::string> fields;
        std::size_t p = 0;
        while (p <= line.size()) {
            std::size_t q = line.find('|', p);
            if (q == std::string::npos) q = line.size();
            // Empty parts make no field, so later ones move forward: "1|ABC|Static" gives three
            // fields, while "1||Static" gives two and "Static" is then read as the code.
            if (q > p) fields.push_back(line.substr(p, q - p));
            p = q + 1;
        }
        const int table = fields.empty() ? 0 : std::atoi(fields[0].c_str());
        const std::string code = fields.size() > 1 ? fields[1] : std::string();
        const int pinned = fields.size() > 2 && fields[2] == "Static" ? 1 : 0;
        // An entry is kept only if its table is available and still holds the code. The tables
        // must therefore be filled before the first Ensure, or the entries are dropped here and
        // the save below removes them from the file.
        if (Tables().Available(static_cast<unsigned>(table)) &&
            Tables().Find(static_cast<unsigned>(table), code.c_str()) != nullptr)
            append(table, code, pinned);
        else
            dropped = true;
    }
    h.loaded = 1;
    if (dropped) {
        h.dirty = 1;
        Save(h);
    }
}

// Returns true when the file is up to date, also when there was nothing to write. After a failed
// write dirty stays set, so a later call tries again. The lines have the form that Load reads,
// such as "1|ABC|NonStatic".
bool CCexCodeHistory::Save(CexHistoryRecord& h) {
    if (h.key != 1 || h.dirty == 0) return true;
    std::string bytes;
    for (const CexHistoryItem& item : h.items)
        bytes += std::to_string(item.tableId) + "|" + item.code + "|" +
                 (item.pinned ? "Static" : "NonStatic") + "\r\n";
    if (!ReplaceFile(File("SGHISTORYCODE.DAT"), bytes)) return false;
    h.dirty = 0;
    return true;
}

void CCexCodeHistory::SaveAll() {
    for (auto& h : m_histories)
        Save(*h);
}

void CCexCodeHistory::Notify(pal::WPARAM kind, pal::LPARAM lParam) {
    // A copy is walked because a window may register or unregister while it handles the message,
    // which would invalidate iterators of m_windows.
    const std::vector<pal::HWND> windows = m_windows;
    for (pal::HWND w : windows)
        pal::SendMessage(w, WM_CEXHISTORY_CHANGED, kind, lParam);
}

// Shared by all the adding methods. An equal entry, same table and same code, is taken out first,
// so a code moves instead of appearing twice. Returns the new number of items, or 0 for a bad
// table id or a null text.
int CCexCodeHistory::Insert(int tableId, const char* codeText, int position, int notify, int pinned,
                            bool keepPinned) {
    if (!KeyOfTable(tableId) || codeText == nullptr) return 0;
    // The caller's text may be the store's own (the latest code, an entry of the list), which the
    // erase below frees: the new item and the notice take a copy made first.
    const std::string code = codeText;
    CexHistoryRecord& h = Ensure();
    auto& items = h.items;
    const auto same = std::find_if(items.begin(), items.end(), [&](const CexHistoryItem& i) {
        return i.tableId == tableId && i.code == code;
    });
    if (same != items.end()) {
        // A pinned entry that is only used again keeps its place and its mark. Windows are still
        // told, but nothing changed, so dirty is left alone.
        if (keepPinned && same->pinned) {
            if (notify) Notify(CEXHISTORY_ADD, reinterpret_cast<pal::LPARAM>(code.c_str()));
            return static_cast<int>(items.size());
        }
        items.erase(same);
    }
    auto at = items.end();
    // A negative position means right behind the leading pinned entries: adding C to P1, P2, A
    // gives P1, P2, C, A. The search runs after the erase, so the old entry no longer counts. If
    // all are pinned, or the position is past the end, the item goes last.
    if (position < 0) {
        at = std::find_if(items.begin(), items.end(), [](const CexHistoryItem& i) { return i.pinned == 0; });
    } else if (static_cast<std::size_t>(position) < items.size()) {
        at = std::next(items.begin(), position);
    }
    items.insert(at, CexHistoryItem{tableId, code, pinned, {}});
    h.dirty = 1;
    if (items.size() > kLimit) items.pop_back();
    if (notify) Notify(CEXHISTORY_ADD, reinterpret_cast<pal::LPARAM>(code.c_str()));
    return static_cast<int>(items.size());
}

int CCexCodeHistory::AddCode(int tableId, const char* code, int notify) {
    return Insert(tableId, code, -1, notify, 0, true);
}

int CCexCodeHistory::AddCodeEx(int tableId, const char* code, std::uint64_t, int notify) {
    return AddCode(tableId, code, notify);
}

// Unlike AddCode, this replaces an existing pinned entry, so it can also change or remove the
// pinned mark.
int CCexCodeHistory::AddCodePinned(int tableId, const char* code, int notify, int pinned) {
    return Insert(tableId, code, -1, notify, pinned, false);
}

// Negative positions become 0, since Insert would read them as "behind the pinned entries".
int CCexCodeHistory::InsertCodeAt(int tableId, const char* code, int position, int notify, int pinned) {
    return Insert(tableId, code, std::max(position, 0), notify, pinned, false);
}

int CCexCodeHistory::RemoveCode(const char* code, int tableId) {
    if (code == nullptr) return 0;
    if (tableId != -1 && !KeyOfTable(tableId)) return 0;
    // Any table (-1) too: as the first call of a run it finds the code only in the history read.
    Ensure();
    for (auto& h : m_histories) {
        auto it = std::find_if(h->items.begin(), h->items.end(),
                               [&](const CexHistoryItem& i) { return i.code == code; });
        if (it == h->items.end()) continue;
        // Sent before the erase because the text passed along belongs to the item. A window that
        // reads the list during this notice still finds the code in it.
        Notify(CEXHISTORY_REMOVE, reinterpret_cast<pal::LPARAM>(it->code.c_str()));
        h->items.erase(it);
        h->dirty = 1;
        return static_cast<int>(h->items.size());
    }
    return 0;
}

// Pinned entries are removed like the others, as their mark is not looked at. The second argument
// has no effect.
void CCexCodeHistory::ClearCodes(std::uint64_t sel, std::uint64_t) {
    if (!KeyOfSelection(sel)) return;
    CexHistoryRecord& h = Ensure();
    const std::vector<int> ids = TableIdsOfSelection(sel);
    if (ids.size() == 1)
        h.items.clear();
    else
        h.items.remove_if([&](const CexHistoryItem& i) { return InList(ids, i.tableId); });
    Notify(CEXHISTORY_RESET, 0);
    // Cleared in memory and marked changed; the file is not read again (it would bring the
    // cleared codes back and double the others).
    h.dirty = 1;
}

void CCexCodeHistory::GetCodeList(std::uint64_t sel, std::vector<CexHistoryEntry*>* out) {
    GetCodeListEx(sel, 0, out);
}

// Appends to out without clearing it. The entries live inside the store's items and are not owned
// by the caller; they must not be used once their item is removed. Each call fills them anew, so
// the name is the table's present one.
void CCexCodeHistory::GetCodeListEx(std::uint64_t sel, std::uint64_t, std::vector<CexHistoryEntry*>* out) {
    if (!KeyOfSelection(sel) || out == nullptr) return;
    CexHistoryRecord& h = Ensure();
    const std::vector<int> ids = TableIdsOfSelection(sel);
    for (CexHistoryItem& item : h.items) {
        if (!InList(ids, item.tableId) || !Tables().Available(static_cast<unsigned>(item.tableId))) continue;
        item.entry = {item.code.c_str(),
                      Tables().Name(static_cast<unsigned>(item.tableId), item.code.c_str()),
                      item.pinned ? "Static" : "NonStatic"};
        out->push_back(&item.entry);
    }
}

// Returns the first entry in list order that fits the selection, so a pinned entry at the front
// comes before a code used later. The text belongs to the store and lasts as long as its item;
// without a match it is "", not null.
const char* CCexCodeHistory::GetRecentCode(std::uint64_t sel, std::uint64_t option, int* outTableId) {
    if (outTableId != nullptr && *outTableId > 0) *outTableId = 0;
    if (!KeyOfSelection(sel)) return "";
    CexHistoryRecord& h = Ensure();
    const std::vector<int> ids = TableIdsOfSelection(sel);
    for (const CexHistoryItem& item : h.items) {
        if (!InList(ids, item.tableId)) continue;
        if (option != 0) {
            // With an option given, entries of unavailable tables are passed over, and the table
            // id is not reported through outTableId.
            if (!Tables().Available(static_cast<unsigned>(item.tableId))) continue;
            return item.code.c_str();
        }
        if (outTableId != nullptr) *outTableId = item.tableId;
        return item.code.c_str();
    }
    return "";
}

const char* CCexCodeHistory::GetLatestCode(std::uint64_t sel, int* outTableId) {
    int local = 0;
    return GetRecentCode(sel, 0, outTableId != nullptr ? outTableId : &local);
}

// The same window is not filtered out: registered twice, it gets each notice twice, and
// UnregisterWindow takes away one registration at a time.
int CCexCodeHistory::RegisterWindow(pal::HWND window) {
    m_windows.push_back(window);
    return static_cast<int>(m_windows.size());
}

void CCexCodeHistory::UnregisterWindow(pal::HWND window) {
    const auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (it != m_windows.end()) m_windows.erase(it);
}

// Searches the code tables of the selection, not the history, so nothing is loaded here.
int CCexCodeHistory::FindCodeTable(const char* code, std::uint64_t sel) {
    return FindTableOfCode(TableIdsOfSelection(sel), code);
}

// Once the history is loaded, the file is not read again; the windows are only told to fetch the
// list anew. The result is 0 in every case.
int CCexCodeHistory::ReloadHistory(std::uint64_t sel) {
    if (!KeyOfSelection(sel)) return 0;
    Ensure();
    Notify(CEXHISTORY_RESET, 0);
    return 0;
}

}  // namespace zelcontrol::trading

// The process-wide store: saved when the application quits (while zeldata and the user folder
// are there), freed at unload without further work.
ICexCodeHistoryMgr* zelGetCodeHistoryMgr() {
    using zelcontrol::trading::CCexCodeHistory;
    static std::unique_ptr<CCexCodeHistory> store;
    if (!store) {
        store = std::make_unique<CCexCodeHistory>();
        // The save is connected only if the application object exists at the first call. The
        // lambda needs no capture because store is static.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { store->SaveAll(); });
    }
    return store.get();
}
