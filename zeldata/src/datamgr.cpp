// The data manager, the table registry, the exports that reach the tables, and the registry
// of listener windows per table.

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "datamgr.h"
#include "internal.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

namespace zeldata {

namespace fs = std::filesystem;

// The code-table lines name the position their readers know them by.
void CodeTableLog(const char* text) {
    static constexpr ZELLOG_TAG kCodeTableLog{"ZEL_CODETABLE", -1, nullptr};
    ZLOG0_AT(kCodeTableLog, ZELWEXLOG_TRACE, "CodeTableCommonImpl", 79, text);
}

namespace {

// The code-table messages waiting for the event loop: a table is read inside a lookup, where a
// modal box could let a second lookup build the same table again.
std::vector<std::string>& PendingMessages() {
    static std::vector<std::string> pending;
    return pending;
}

// Runs as a timer callback. The timer is ended first, because the event loop inside a message box
// would otherwise fire it again. The list is emptied before the first box opens, so a failure that
// arrives while a box is open counts as a new batch and gets its own timer from CodeTableMessage.
void ShowPendingMessages(pal::HWND, pal::UINT, pal::UINT_PTR id, pal::DWORD) {
    pal::KillTimer(0, id);
    const std::vector<std::string> messages = std::exchange(PendingMessages(), {});
    for (const std::string& text : messages)
        pal::MessageBox(0, text.c_str(), "Code Table Manager", pal::MB_OK);
}

// Relies on the four table ids lying between CT_TI_STOCK and CT_TI_INDEX_COMP; a value in that
// range that is none of them passes here and is refused by the switch in CTiMgr::GetTable.
bool IsTableId(unsigned id) {
    return id >= CT_TI_STOCK && id <= CT_TI_INDEX_COMP;
}

// Moves staged data files from "data_tmp/data" into "data" when they are newer.
void UpdateDataFiles() {
    const std::string program = detail::SysPath(1);
    // Without a program folder the paths below would be relative to the working directory, so
    // nothing is moved.
    if (program.empty()) return;
    const fs::path staging = fs::path(program) / "data_tmp";
    const fs::path source = staging / "data";
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        CodeTableLog("update files - no files");
        return;
    }
    bool all_copied = true;
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        std::error_code e2;
        if (!entry.is_regular_file(e2)) continue;
        const fs::path target = fs::path(program) / "data" / entry.path().filename();
        bool due = !fs::exists(target, e2);
        if (!due) {
            // A present target is replaced only by a strictly newer file: equal times leave it
            // alone, and so does a time that cannot be read, as due needs both error codes clear.
            std::error_code t1, t2;
            const auto src_time = fs::last_write_time(entry.path(), t1);
            const auto dst_time = fs::last_write_time(target, t2);
            due = !t1 && !t2 && src_time > dst_time;
        }
        if (!due) continue;
        fs::create_directories(target.parent_path(), e2);
        const bool ok = detail::CopyFileOver(entry.path().string(), target.string());
        if (!ok) all_copied = false;
        const std::string line = std::string("update files - update(") + (ok ? "Y" : "N") + "), name(" +
                                 entry.path().filename().string() + ")";
        CodeTableLog(line.c_str());
    }
    // A failed copy keeps the staging folder, so the file is tried again at the next start.
    if (all_copied) fs::remove_all(staging, ec);
}

}  // namespace

void CodeTableMessage(int code, const char* text) {
    if (code != -1) return;
    char line[512];
    std::string message;
    std::snprintf(line, sizeof line, EXLC("[CT%04d]\r\n"), 1);
    message += line;
    std::snprintf(line, sizeof line, EXLC("1. Code table data file (%ss) can not be loaded. \r\n"),
                  text ? text : "");
    message += line;
    message += EXLC(
        "2. After shutdown the application, please reconnect (\"Settings>Check update files in detail\").");
    // Only the message that finds the list empty starts the timer. Three tables failing before the
    // event loop turns thus give one timer and three boxes, in the order of failure. The test must
    // come before the push, which makes the list non-empty.
    const bool first = PendingMessages().empty();
    PendingMessages().push_back(std::move(message));
    if (first) pal::SetTimer(0, 0, 0, ShowPendingMessages);
}

// ---- CTiMgr ----

CTiMgr::CTiMgr() = default;

CTiMgr::~CTiMgr() {
    for (ICTObject** p : {&m_pStock, &m_pElw, &m_pIndex, &m_pIndexComp}) {
        if (*p != nullptr) (*p)->Destroy();
        *p = nullptr;
    }
}

// Finds or builds the table for id and hands out its IZelUnknown. The result is 0 on success, -2
// for an unknown id, -1 when the table gives no unknown, and -5 when the table cannot be created,
// out is null or the query fails. *out is nulled first, so it stays null on each failure. With a
// null out the table is still built before -5 is returned.
int CTiMgr::GetTable(unsigned id, zelcore::IZelUnknown** out) {
    if (out != nullptr) *out = nullptr;
    ICTObject** slot = nullptr;
    ICTObject* (*create)() = nullptr;
    switch (id) {
        case CT_TI_STOCK:
            slot = &m_pStock, create = CreateStockTable;
            break;
        case CT_TI_ELW:
            slot = &m_pElw, create = CreateElwTable;
            break;
        case CT_TI_INDEX:
            slot = &m_pIndex, create = CreateIndexTable;
            break;
        case CT_TI_INDEX_COMP:
            slot = &m_pIndexComp, create = CreateIndexCompTable;
            break;
        default:
            return -2;
    }
    // A table is created at its first request and then kept; a failed creation leaves the slot
    // null, so the next request tries again.
    if (*slot == nullptr) *slot = create();
    if (*slot == nullptr || out == nullptr) return -5;
    zelcore::IZelUnknown* unknown = (*slot)->GetUnknown();
    if (unknown == nullptr) return -1;
    void* p = nullptr;
    if (unknown->QueryInterface(ZEL_IID_UNKNOWN, &p) != 0 || p == nullptr) return -5;
    *out = static_cast<zelcore::IZelUnknown*>(p);
    return 0;
}

void CTiMgr::Delete(unsigned flags) {
    if (flags & 1u) delete this;
}

// ---- CZelDataMgr ----

CZelDataMgr::CZelDataMgr() {
    m_names = {{"CT_TI_STOCK", CT_TI_STOCK},
               {"CT_TI_ELW", CT_TI_ELW},
               {"CT_TI_INDEX", CT_TI_INDEX},
               {"CT_TI_INDEX_COMP", CT_TI_INDEX_COMP}};
    // Done in the constructor so that newer data files are in place before a caller can reach the
    // registry and have a table read them.
    UpdateDataFiles();
}

CZelDataMgr::~CZelDataMgr() {
    ReleaseAll();
}

unsigned CZelDataMgr::IdOfName(const char* name) const {
    if (name == nullptr) return 0;
    const auto it = m_names.find(name);
    return it == m_names.end() ? 0 : it->second;
}

// Builds the registry on demand, also after ReleaseAll has dropped it, so a later lookup starts
// with fresh tables.
CTiMgr& CZelDataMgr::Registry() {
    if (m_pTiMgr == nullptr) m_pTiMgr = new CTiMgr;
    return *m_pTiMgr;
}

// Ends the managers first and the table registry last. Each slot is nulled before its object is
// deleted, so code run by a destructor sees an empty slot rather than a dying object, and a second
// call finds nothing to do. The loaded flags, names and load counts are kept.
void CZelDataMgr::ReleaseAll() {
    auto drop = [](auto*& slot) {
        if (slot != nullptr) {
            auto* p = slot;
            slot = nullptr;
            p->Delete(1);
        }
    };
    drop(m_pCodeFilter);
    drop(m_pPortMgr);
    drop(m_pSetupMgr);
    drop(m_pCodeProperty);
    if (m_pFieldMgr != nullptr) {
        IZelFieldMgr* p = m_pFieldMgr;
        m_pFieldMgr = nullptr;
        delete p;
    }
    drop(m_pMWatchMgr);
    drop(m_pShortGroup);
    if (m_pCodeMgr != nullptr) {
        CTiCodeMgr* p = m_pCodeMgr;
        m_pCodeMgr = nullptr;
        DeleteCodeMgr(p);
    }
    if (m_pTiMgr != nullptr) {
        CTiMgr* p = m_pTiMgr;
        m_pTiMgr = nullptr;
        p->Delete(1);
    }
}

int CZelDataMgr::IsLoaded(unsigned id) {
    return m_loaded.count(id) != 0 ? 1 : 0;
}

int CZelDataMgr::SetLoaded(unsigned id, int flag) {
    if (flag != 0)
        m_loaded.insert(id);
    else
        m_loaded.erase(id);
    return 1;
}

// Passes the rows to the table's update interface, building the table first if needed. The result
// is 0 whether or not the rows were taken, so a caller cannot learn the outcome from it.
int CZelDataMgr::UpdateTable(const ZelTableUpdate* record) {
    if (record == nullptr) return 0;
    zelcore::IZelUnknown* unknown = nullptr;
    if (Registry().GetTable(record->id, &unknown) != 0 || unknown == nullptr) return 0;
    void* p = nullptr;
    if (unknown->QueryInterface(CCT_IID_UPDATE, &p) == 0 && p != nullptr) {
        static_cast<ICTUpdate*>(p)->UpdateRows(&record->rows);
        const std::string ini = detail::JoinPath(detail::SysPath(5), "codetable.ini");
        if (static_cast<int>(pal::Profile::GetInt("SETUP", "CT_LOG_UPDATE", 0, ini.c_str())) > 0) {
            char head[512];
            std::snprintf(head, sizeof head, "ID:%08u, COUNT:%05d, COLUMN:%02d, CODELEN:%02d, ENG:%s, KR:%s",
                          record->id, record->rowCount, record->columnCount, record->codeLength,
                          record->englishName.c_str(), record->koreanName.c_str());
            CodeTableLog(head);
            for (std::size_t i = 0; i < record->rows.size(); ++i) {
                char prefix[32];
                // Row 3 of kind 'A' with columns x and y is logged as "[00003]A:x|y|"; the count
                // starts at 0.
                std::snprintf(prefix, sizeof prefix, "[%05zu]%c:", i, record->rows[i].kind);
                std::string line = prefix;
                for (const auto& column : record->rows[i].columns)
                    line += column + "|";
                CodeTableLog(line.c_str());
            }
        }
    }
    unknown->Release();
    return 0;
}

CZelDataMgr& DataMgr() {
    static CZelDataMgr mgr;
    return mgr;
}

// ---- exports ----

IZelCodeTable* zelGetCodeTable(unsigned id) {
    // The manager is fetched before the id is checked, so even a call with a bad id builds it and
    // runs its data file update the first time.
    CZelDataMgr& mgr = DataMgr();
    if (!IsTableId(id)) return nullptr;
    zelcore::IZelUnknown* unknown = nullptr;
    if (mgr.Registry().GetTable(id, &unknown) != 0 || unknown == nullptr) return nullptr;
    void* p = nullptr;
    if (unknown->QueryInterface(CCT_IID_CODETABLE, &p) != 0) return nullptr;
    return static_cast<IZelCodeTable*>(p);
}

IZelCodeTable* zelGetCodeTable(const char* name) {
    const unsigned id = DataMgr().IdOfName(name);
    return id == 0 ? nullptr : zelGetCodeTable(id);
}

// Builds the table if it was not there yet, then calls its Reload; 0 also stands for a bad id or a
// table without the update interface.
int zelReloadCodeTable(unsigned id) {
    CZelDataMgr& mgr = DataMgr();
    if (!IsTableId(id)) return 0;
    zelcore::IZelUnknown* unknown = nullptr;
    if (mgr.Registry().GetTable(id, &unknown) != 0 || unknown == nullptr) return 0;
    void* p = nullptr;
    if (unknown->QueryInterface(CCT_IID_UPDATE, &p) != 0 || p == nullptr) return 0;
    return static_cast<ICTUpdate*>(p)->Reload();
}

// Ends the managers and tables but not the CZelDataMgr itself, so a later lookup builds them anew;
// the argument is not used.
int ReleaseZelDataMgr(int) {
    DataMgr().ReleaseAll();
    return 1;
}

namespace {
// A set per table keeps one entry for a window however often it registers, so one Unregister call
// is enough.
std::map<unsigned, std::set<pal::HWND>>& Listeners() {
    static std::map<unsigned, std::set<pal::HWND>> listeners;
    return listeners;
}
}  // namespace

int RegisterCodeTableEventListener(unsigned id, pal::HWND window) {
    if (!pal::IsWindow(window)) return 0;
    Listeners()[id].insert(window);
    return 1;
}

void UnregisterCodeTableEventListener(unsigned id, pal::HWND window) {
    auto it = Listeners().find(id);
    if (it != Listeners().end()) it->second.erase(window);
}

}  // namespace zeldata
