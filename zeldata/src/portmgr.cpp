// The watch lists: ten groups of codes with bookmark rows and item colours, their files in the
// port folder, the dated backups, the version files and the change notices.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cloudsync.h"
#include "datamgr.h"
#include "internal.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/text.h"
#include "pal/thread_check.h"
#include "zelutil/userfiles.h"

namespace zeldata {

namespace {

namespace fs = std::filesystem;

// Keeps the user's watch lists in memory and mirrors them to text files in the port folder and,
// through the cloud window, to the server. A load parses bookmarks and colours into pending tables
// first, then reads the groups, and an item found there moves its own entry into the live tables.
// Edits change memory and set marks; a save writes what is marked and clears a mark once its file
// is written. Cloud and memo requests are passed to g_cloud and are skipped while it is null.
// Teardown saves only while m_bLoaded is set, so an emptied manager cannot overwrite the files.
CCloudSyncWnd* g_cloud = nullptr;
// Held for others: SetMemoSource swaps it and MemoSource hands it out, and nothing here deletes
// it.
IMemoSource* g_memo_source = nullptr;
// While empty, Today reads the clock; any other text is returned as today's date unchanged.
std::string g_today_for_test;

// Groups are numbered from here, while the files count from 0: group 703 is written as
// "GroupInfo-3" and "Items-3".
constexpr int kFirstGroup = 700;
constexpr int kGroupCount = 10;
// The most items a group holds. The editing operations refuse an item beyond it (false, the
// group unmarked) rather than take it: a 26th item would be written and uploaded, and then
// silently dropped by the next load, which keeps the first 25 of a group.
constexpr std::size_t kMaxItems = 25;
// PORTBACKUP.dat is written with exactly this many fields, the unused ones empty.
constexpr std::size_t kMaxBackups = 5;
// The last number NewBookmark tries; with "%1" to "%99999" all taken it returns an empty text.
constexpr int kMaxBookmarkKey = 99999;
// Copied together with the group and bookmark files, both at each load and by BackupToFolder.
const char* const kMemoFiles[] = {"PimMemo3.mno", "fomemo.mno", "glmemo.mno", "glfmemo.mno"};

// A code beginning with '%' is a bookmark row: its caption and colours are kept in m_bookmarks
// under that code, not in the item.
struct PortItem {
    std::string code;
    std::string name;
};

// `items` keeps the shown order and may hold a code twice; `codes` answers membership without a
// search. The two must change together, so items are added and removed only through the three
// methods below.
struct PortGroup {
    int number = 0;
    std::string name;
    // Decides whether SaveGroups writes the group file at all and which groups it uploads. The
    // file itself holds every group, marked or not.
    bool changed = false;
    std::vector<PortItem> items;
    std::map<std::string, int> codes;  // code -> number of items holding it

    // A negative `at` appends; otherwise it must lie between 0 and the item count, which the
    // caller has to check.
    void Append(PortItem item, std::ptrdiff_t at = -1) {
        // Counted before the move below, which may leave item.code empty.
        ++codes[item.code];
        if (at < 0)
            items.push_back(std::move(item));
        else
            items.insert(items.begin() + at, std::move(item));
    }
    // `i` must be a valid position, as nothing here checks it. With a code held twice its count
    // falls from 2 to 1 and the code stays known; at 0 the entry goes, so that codes.count answers
    // no.
    void EraseAt(std::size_t i) {
        // Looked up before the item is erased, since the item supplies the code.
        auto it = codes.find(items[i].code);
        if (it != codes.end() && --it->second <= 0) codes.erase(it);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    }
    void Clear() {
        items.clear();
        codes.clear();
    }
};

// The defaults are black text on white, the same values the colour getters answer for an unknown
// key.
struct PortBookmark {
    std::string caption;
    pal::LONG textColour = 0;
    pal::LONG backColour = 0xFFFFFF;
    int bold = 0;
    int align = 0;
};

// Kept under a key made of the three-digit group number and the code, so the same code can be
// coloured differently in two groups.
struct PortItemColor {
    std::int32_t colour = 0;
    std::int16_t flag = 0;
};

// Takes the index from 0, so group 700 is "Watchlist 00". UploadAllGroups compares names with this
// text to recognise an untouched group.
std::string DefaultName(int index) {
    char text[32];
    std::snprintf(text, sizeof text, "Watchlist %02d", index);
    return text;
}

// Null becomes an empty text, so callers catch null, empty and blank keys with one empty() test.
// Blanks in front are kept.
std::string Trimmed(const char* text) {
    std::string t = text ? text : "";
    detail::TrimRight(t);
    return t;
}

// Names and captions are stored with ':' and '%' escaped, so that a ':' in them cannot shift
// the fields of their line.
std::string Escape(const std::string& text) {
    // '%' has to be escaped as well, or a name that really contains "%3A" would come back as ':'.
    // It is stored as "%253A", which Unescape turns back into "%3A"; "A:B" is stored as "A%3AB".
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == ':')
            out += "%3A";
        else
            out += c;
    }
    return out;
}
// Knows just the two sequences Escape writes. Any other '%' is copied as it stands, so "50%" reads
// as "50%".
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 &&
            (text.compare(i, 3, "%25") == 0 || text.compare(i, 3, "%3A") == 0)) {
            // The character after '%' tells the two apart: '2' for "%25", '3' for "%3A".
            out += text[i + 1] == '2' ? '%' : ':';
            // With the loop's own step this passes all three characters, so the '%' just produced
            // is not read again as the start of a sequence.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The folder `sub` under `base`, an existing one found without regard to case, created when missing.
std::string EnsureDir(const std::string& base, const std::string& sub) {
    // Each call resolves one level, so nested calls find "USER" and "user" alike when one of them
    // exists.
    const std::string path = pal::ResolvePath(base + "/" + sub);
    pal::MakeDirs(path);
    return path;
}

// Gives the local date as eight digits, year first, which BackupToCPort uses as a folder name and
// compares for equality.
std::string Today() {
    if (!g_today_for_test.empty()) return g_today_for_test;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[48];
    // tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

// Changes one character at most. It puts ';' for the ':' of a code in the files, where ':' ends
// the code, and ReadItemToken turns it back.
std::string ReplaceFirst(std::string text, char from, char to) {
    if (const auto at = text.find(from); at != std::string::npos) text[at] = to;
    return text;
}

}  // namespace

CCloudSyncWnd* CloudWnd() {
    return g_cloud;
}
// Null is allowed and switches the cloud calls off; the window is not owned here.
void SetCloudWnd(CCloudSyncWnd* wnd) {
    g_cloud = wnd;
}
IMemoSource* MemoSource() {
    return g_memo_source;
}
namespace detail {
// An empty text gives the date back to the clock.
void SetTodayForTest(const std::string& today) {
    g_today_for_test = today;
}
}  // namespace detail

// The watch lists are kept for the user interface thread: the manager is used on the thread
// that made it.
#define ZD_UI_THREAD() \
    PAL_ASSERT_OWNER(m_owner, "the watch-list manager is used on its user interface thread only")

namespace {

// Every public method checks the owner thread first; the private helpers rely on that check and do
// not repeat it.
class CVDPortMgr final : public IVDPortMgr {
public:
    // Start reaches virtual methods during construction, which works as expected because the class
    // is final and its members are already initialised.
    CVDPortMgr() { Start(); }
    // After an earlier Delete(0) the manager is no longer loaded, so this writes nothing a second
    // time.
    virtual ~CVDPortMgr() { Teardown(); }
    CVDPortMgr(const CVDPortMgr&) = delete;
    CVDPortMgr& operator=(const CVDPortMgr&) = delete;

    int Init() override {
        ZD_UI_THREAD();
        return 1;
    }
    void Reserved1() override { ZD_UI_THREAD(); }

    // Replaces all tables with what the files hold. Returns 0 with empty tables when there is no
    // code manager to check codes against, otherwise 1.
    int LoadGroups() override {
        ZD_UI_THREAD();
        // The files are copied to "_PORT" before they are parsed, so this copy holds what the
        // previous session left, whatever later saves write.
        const std::string last = EnsureDir(EnsureDir(detail::SysPath(1), "USER"), "_PORT");
        detail::CopyFileOver(PortFile("USERPORT0.dat"), last + "/USERPORT0.dat");
        detail::CopyFileOver(PortFile("USERPORTB.dat"), last + "/USERPORTB.dat");
        for (const char* memo : kMemoFiles)
            detail::CopyFileOver(UserFile(memo), last + "/" + memo);
        m_groups.clear();
        m_bookmarks.clear();
        m_colours.clear();
        if (m_pCodeMgr == nullptr) return 0;
        // Bookmarks and colours come before the groups: ReadItemToken takes each item's entry out
        // of the pending tables, which must be filled by then.
        LoadBookmarks();
        LoadColors();
        ReadGroupFile();
        // Fills only the numbers the file did not give, so it has to follow the reading.
        CreateDefaultGroups();
        // Reading marks a group for each item it appends; loading is not an edit, so the marks go.
        for (auto& [n, g] : m_groups)
            g.changed = false;
        // What is still pending belongs to no item in any group. It is dropped, and the mark makes
        // the next save write the file without it.
        if (!m_pendingBookmarks.empty()) m_bBookmarksChanged = true;
        if (!m_pendingColours.empty()) m_bColoursChanged = true;
        m_pendingBookmarks.clear();
        m_pendingColours.clear();
        return 1;
    }

    // One changed group causes the whole group file to be written, but only the changed groups are
    // uploaded. The answer is 1 even when a write fails; the marks then stay and the next save
    // tries again.
    int SaveGroups() override {
        ZD_UI_THREAD();
        const bool any =
            std::any_of(m_groups.begin(), m_groups.end(), [](const auto& g) { return g.second.changed; });
        if (any && WriteGroupFile()) {
            TextList numbers, names, items;
            // Without a user key the lists stay empty and nothing is uploaded, yet the file is
            // written and the marks are cleared.
            if (!m_userKey.empty()) {
                for (const auto& [n, g] : m_groups) {
                    if (!g.changed) continue;
                    numbers.push_back(std::to_string(n));
                    names.push_back(g.name);
                    items.push_back(ItemText(g, true));
                }
            }
            if (!numbers.empty() && g_cloud) g_cloud->UploadGroups(m_userKey, numbers, names, items);
            // Cleared after the upload lists are built, since those are chosen by the marks.
            for (auto& [n, g] : m_groups)
                g.changed = false;
        }
        // The bookmark upload follows only a successful write. Colours, next, are written but not
        // uploaded.
        if (m_bBookmarksChanged && WriteBookmarkFile()) {
            m_bBookmarksChanged = false;
            UploadBookmarks();
        }
        if (m_bColoursChanged && WriteColourFile()) m_bColoursChanged = false;
        return 1;
    }

    // Saves before posting, so that the files are already written when another window handles the
    // message.
    int SaveAndNotify(pal::HWND sender, pal::WPARAM wParam) override {
        ZD_UI_THREAD();
        SaveGroups();
        PostToOthers(sender, wParam);
        return 1;
    }

    // These windows get both the data-changed message and NotifyAll1675. A window added twice is
    // told twice, and the list is emptied only in Teardown.
    int AddNotifyWindow(pal::HWND window) override {
        ZD_UI_THREAD();
        m_notify1.push_back(window);
        return 1;
    }

    // The three lists run in parallel, in ascending group number; numbers and counts are decimal
    // text.
    int GetGroupList(TextList& numbers, TextList& names, TextList& counts) override {
        ZD_UI_THREAD();
        numbers.clear(), names.clear(), counts.clear();
        for (const auto& [n, g] : m_groups) {
            numbers.push_back(std::to_string(n));
            names.push_back(g.name);
            counts.push_back(std::to_string(g.items.size()));
        }
        return static_cast<int>(numbers.size());
    }

    // Repeated codes are listed each time they occur, unlike in GetGroupCodeList. An unknown group
    // leaves both lists empty.
    int GetGroupItemList(int group, TextList& codes, TextList& names) override {
        ZD_UI_THREAD();
        codes.clear(), names.clear();
        const PortGroup* g = Find(group);
        if (g == nullptr) return 0;
        for (const auto& item : g->items) {
            codes.push_back(item.code);
            names.push_back(item.name);
        }
        return static_cast<int>(g->items.size());
    }

    // Asks the count table, so the length of the group does not matter.
    bool IsValidCodeByGroup(int group, const char* code) override {
        ZD_UI_THREAD();
        const PortGroup* g = Find(group);
        const std::string c = Trimmed(code);
        return g != nullptr && !c.empty() && g->codes.count(c) != 0;
    }

    int GetGroupItemCount(int group) override {
        ZD_UI_THREAD();
        const PortGroup* g = Find(group);
        return g ? static_cast<int>(g->items.size()) : 0;
    }

    int GetMaxItemCount() override {
        ZD_UI_THREAD();
        return static_cast<int>(kMaxItems);
    }

    // The name comes from the code manager, unlike in AddItemToGroup, where the caller supplies
    // it.
    bool AddCodeToGroup(int group, const char* code) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        const std::string c = Trimmed(code);
        if (g == nullptr || c.empty() || m_pCodeMgr == nullptr || g->items.size() >= kMaxItems) return false;
        // A '%' code is a bookmark row the code manager does not have to know. The bookmark itself
        // is not created here.
        if (c[0] != '%' && m_pCodeMgr->GetCodeKind(c.c_str()) == 0) return false;
        g->Append({c, m_pCodeMgr->GetName(c.c_str())});
        g->changed = true;
        return true;
    }

    // Removes the first item with the code; a second one stays. The group is marked and the answer
    // is true even when no item matched.
    bool DeleteCodeFromGroup(int group, const char* code) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        const std::string c = Trimmed(code);
        if (g == nullptr || c.empty()) return false;
        for (std::size_t i = 0; i < g->items.size(); ++i) {
            if (g->items[i].code == c) {
                g->EraseAt(i);
                break;
            }
        }
        g->changed = true;
        return true;
    }

    // Marks the group, so the emptying is saved and uploaded; ResetGroup does the same without the
    // mark.
    bool DeleteAllItems(int group) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        if (g == nullptr) return false;
        g->Clear();
        g->changed = true;
        return true;
    }

    // `changed` replaces the group's mark rather than adding to it: 0 also clears the mark of an
    // earlier edit, and SaveGroups then does not upload that edit.
    bool AddItemNoMark(int group, const char* code, const char* name, std::uint8_t changed) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        const std::string c = Trimmed(code);
        if (g == nullptr || c.empty() || g->items.size() >= kMaxItems) return false;
        g->Append({c, name ? name : ""});
        g->changed = changed != 0;
        return true;
    }

    // The code is taken without asking the code manager. The name lasts until the next load,
    // because the file holds codes only and ReadItemToken looks the names up again.
    bool AddItemToGroup(int group, const char* code, const char* name) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        const std::string c = Trimmed(code);
        if (g == nullptr || c.empty() || g->items.size() >= kMaxItems) return false;
        g->Append({c, name ? name : ""});
        g->changed = true;
        return true;
    }

    // A negative index or one above the count inserts nothing, and so answers false and leaves
    // the group unmarked: answering true would report an insertion that never happened.
    bool InsertItemToGroup(int group, int index, const char* code, const char* name) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        const std::string c = Trimmed(code);
        // The index may equal the count: with 3 items, 0 to 3 are accepted and 3 adds at the end.
        if (g == nullptr || c.empty() || index < 0 || static_cast<std::size_t>(index) > g->items.size() ||
            g->items.size() >= kMaxItems)
            return false;
        g->Append({c, name ? name : ""}, index);
        g->changed = true;
        return true;
    }

    // Null gives an empty name, which the next load replaces with the default name.
    bool SetGroupName(int group, const char* name) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        if (g == nullptr) return false;
        g->name = name ? name : "";
        g->changed = true;
        return true;
    }

    // Marks are kept per group, so the code only has to be non-blank; whether the group holds it
    // is not checked.
    bool MarkItemChanged(int group, const char* code) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        if (g == nullptr || Trimmed(code).empty()) return false;
        g->changed = true;
        return true;
    }

    // On false, `code` and `name` keep what the caller had in them.
    bool GetGroupItem(int group, int index, std::string& code, std::string& name) override {
        ZD_UI_THREAD();
        const PortGroup* g = Find(group);
        if (g == nullptr || index < 0 || static_cast<std::size_t>(index) >= g->items.size()) return false;
        code = g->items[static_cast<std::size_t>(index)].code;
        name = g->items[static_cast<std::size_t>(index)].name;
        return true;
    }

    // Takes the lowest free number: with "%1" and "%3" present it creates "%2". The pointer leads
    // into m_scratch and holds until the next call of this method or GetGroupName.
    const char* NewBookmark() override {
        ZD_UI_THREAD();
        m_scratch.clear();
        for (int n = 1; n <= kMaxBookmarkKey; ++n) {
            std::string key = "%" + std::to_string(n);
            if (m_bookmarks.count(key) == 0) {
                // Created before the key is moved away on the next line.
                CreateBookmark(key.c_str());
                m_scratch = std::move(key);
                break;
            }
        }
        return m_scratch.c_str();
    }

    // Clearing an empty table sets no mark, so it causes no needless write and upload.
    void ClearBookmarks() override {
        ZD_UI_THREAD();
        if (!m_bookmarks.empty()) m_bBookmarksChanged = true;
        m_bookmarks.clear();
    }

    // A key that exists already is left as it is and still answers true. A new bookmark outlasts
    // the next load only if its key starts with '%' and some group holds an item with it.
    bool CreateBookmark(const char* key) override {
        ZD_UI_THREAD();
        const std::string k = Trimmed(key);
        if (k.empty()) return false;
        if (m_bookmarks.count(k) == 0) {
            // The user's settings for new rows are read at each creation, so a changed option
            // applies to the next bookmark. Missing entries give black on white (16777215 is
            // 0xFFFFFF).
            const std::string ini = pal::ResolvePath(detail::SysPath(1) + "/USER/scr2004_OPTION.INI");
            PortBookmark b;
            b.textColour = std::atol(pal::Profile::Get("BLANK_SETUP", "TEXT_COLOR", "0", ini).c_str());
            b.backColour = std::atol(pal::Profile::Get("BLANK_SETUP", "BACK_COLOR", "16777215", ini).c_str());
            b.bold = static_cast<int>(pal::Profile::GetInt("BLANK_SETUP", "TEXT_BOLD", 0, ini.c_str()));
            b.align = static_cast<int>(pal::Profile::GetInt("BLANK_SETUP", "TEXT_ALIGN", 0, ini.c_str()));
            m_bookmarks[k] = b;
            m_bBookmarksChanged = true;
        }
        return true;
    }

    // Replaces an existing bookmark completely, its alignment going back to 0; UpdateBookmark
    // keeps the alignment.
    bool AddBookmark(const char* key, const char* caption, pal::LONG text, pal::LONG back,
                     int bold) override {
        ZD_UI_THREAD();
        return AddBookmarkEx(key, caption, text, back, bold, 0);
    }

    // The keys come in text order, so "%10" stands before "%2".
    int GetBookmarkList(TextList& keys) override {
        ZD_UI_THREAD();
        keys.clear();
        for (const auto& [k, b] : m_bookmarks)
            keys.push_back(k);
        return static_cast<int>(keys.size());
    }

    // Refuses an unknown key and leaves `align` untouched.
    bool UpdateBookmark(const char* key, const char* caption, pal::LONG text, pal::LONG back,
                        int bold) override {
        ZD_UI_THREAD();
        PortBookmark* b = Bookmark(key);
        if (b == nullptr) return false;
        b->caption = caption ? caption : "", b->textColour = text, b->backColour = back, b->bold = bold;
        m_bBookmarksChanged = true;
        return true;
    }

    // Drops the alignment; on false the outputs are unchanged.
    bool GetBookmark(const char* key, std::string& caption, pal::LONG& text, pal::LONG& back,
                     int& bold) override {
        ZD_UI_THREAD();
        int align = 0;
        return GetBookmarkEx(key, caption, text, back, bold, align);
    }

    bool SetBookmarkText(const char* key, const char* caption) override {
        ZD_UI_THREAD();
        return EditBookmark(key, [&](PortBookmark& b) { b.caption = caption ? caption : ""; });
    }
    // The pointer leads into the bookmark itself, so it lasts only until the caption is changed or
    // the bookmark is removed.
    const char* GetBookmarkText(const char* key) override {
        ZD_UI_THREAD();
        const PortBookmark* b = Bookmark(key);
        return b ? b->caption.c_str() : "";
    }
    bool SetBookmarkTextColor(const char* key, pal::LONG v) override {
        ZD_UI_THREAD();
        return EditBookmark(key, [&](PortBookmark& b) { b.textColour = v; });
    }
    pal::LONG GetBookmarkTextColor(const char* key) override {
        ZD_UI_THREAD();
        const PortBookmark* b = Bookmark(key);
        return b ? b->textColour : 0;
    }
    bool SetBookmarkBackColor(const char* key, pal::LONG v) override {
        ZD_UI_THREAD();
        return EditBookmark(key, [&](PortBookmark& b) { b.backColour = v; });
    }
    pal::LONG GetBookmarkBackColor(const char* key) override {
        ZD_UI_THREAD();
        const PortBookmark* b = Bookmark(key);
        return b ? b->backColour : 0xFFFFFF;
    }
    bool SetBookmarkBold(const char* key, int v) override {
        ZD_UI_THREAD();
        return EditBookmark(key, [&](PortBookmark& b) { b.bold = v; });
    }
    int GetBookmarkBold(const char* key) override {
        ZD_UI_THREAD();
        const PortBookmark* b = Bookmark(key);
        return b ? b->bold : 0;
    }
    int Reserved35() override {
        ZD_UI_THREAD();
        return 0;
    }
    bool IsValidGroup(int group) override {
        ZD_UI_THREAD();
        return Find(group) != nullptr;
    }
    // Answers an empty text for an unknown group. The text is copied into m_scratch, so the next
    // GetGroupName or NewBookmark replaces it.
    const char* GetGroupName(int group) override {
        ZD_UI_THREAD();
        const PortGroup* g = Find(group);
        m_scratch = g ? g->name : "";
        return m_scratch.c_str();
    }

    // Creates or replaces; UpdateBookmarkEx, in contrast, answers false for a key that does not
    // exist.
    bool AddBookmarkEx(const char* key, const char* caption, pal::LONG text, pal::LONG back, int bold,
                       int align) override {
        ZD_UI_THREAD();
        const std::string k = Trimmed(key);
        if (k.empty()) return false;
        m_bookmarks[k] = {caption ? caption : "", text, back, bold, align};
        m_bBookmarksChanged = true;
        return true;
    }

    bool UpdateBookmarkEx(const char* key, const char* caption, pal::LONG text, pal::LONG back, int bold,
                          int align) override {
        ZD_UI_THREAD();
        PortBookmark* b = Bookmark(key);
        if (b == nullptr) return false;
        *b = {caption ? caption : "", text, back, bold, align};
        m_bBookmarksChanged = true;
        return true;
    }

    bool GetBookmarkEx(const char* key, std::string& caption, pal::LONG& text, pal::LONG& back, int& bold,
                       int& align) override {
        ZD_UI_THREAD();
        const PortBookmark* b = Bookmark(key);
        if (b == nullptr) return false;
        caption = b->caption, text = b->textColour, back = b->backColour, bold = b->bold, align = b->align;
        return true;
    }

    bool SetBookmarkAlign(const char* key, int v) override {
        ZD_UI_THREAD();
        return EditBookmark(key, [&](PortBookmark& b) { b.align = v; });
    }
    int GetBookmarkAlign(const char* key) override {
        ZD_UI_THREAD();
        const PortBookmark* b = Bookmark(key);
        return b ? b->align : 0;
    }

    void ClearItemColors() override {
        ZD_UI_THREAD();
        if (!m_colours.empty()) m_bColoursChanged = true;
        m_colours.clear();
    }

    // To be found again after a load the key must be the group number in three digits followed by
    // the code, as ReadItemToken builds it: "705" and then the code.
    bool SetItemColor(const char* key, pal::LONG colour, int flag) override {
        ZD_UI_THREAD();
        const std::string k = Trimmed(key);
        if (k.empty()) return false;
        m_colours[k] = {colour, static_cast<std::int16_t>(flag)};
        m_bColoursChanged = true;
        return true;
    }

    // False leaves both outputs unchanged, so a caller can set its own defaults first.
    bool GetItemColor(const char* key, std::int32_t& colour, std::int16_t& flag) override {
        ZD_UI_THREAD();
        const auto it = m_colours.find(Trimmed(key));
        if (it == m_colours.end()) return false;
        colour = it->second.colour, flag = it->second.flag;
        return true;
    }

    bool DeleteItemColor(const char* key) override {
        ZD_UI_THREAD();
        if (m_colours.erase(Trimmed(key)) == 0) return false;
        m_bColoursChanged = true;
        return true;
    }

    int GetPairListEmpty(TextList& a, TextList& b) override {
        ZD_UI_THREAD();
        a.clear(), b.clear();
        return 0;
    }

    // Replaces a whole group with the server's version; its items go through the same checks as
    // those of the file. Numbers outside 700 to 709 are ignored.
    void ApplyServerGroup(int group, std::string name, std::string, std::string items) override {
        ZD_UI_THREAD();
        if (group < kFirstGroup || group >= kFirstGroup + kGroupCount) return;
        // Erased first so that the next line makes a fresh group, with no items, no counts and no
        // mark.
        m_groups.erase(group);
        PortGroup& g = m_groups[group];
        g.number = group;
        detail::TrimBoth(name);
        g.name = name.empty() ? DefaultName(group - kFirstGroup) : name;
        std::string field;
        // The size is tested before a token is cut, so a 26th item is not even looked at. The
        // group is marked only if some item was accepted.
        while (g.items.size() < kMaxItems && CutField(items, field, '$')) {
            if (ReadItemToken(g, field)) g.changed = true;
        }
        // Groups dropped before a download are missing until now; this puts defaults in their
        // place, and the server's version replaces them when it arrives.
        CreateDefaultGroups();
    }

    // Sends the groups regardless of their marks and leaves the marks alone. Codes keep their ':'
    // here, whereas SaveGroups sends ';' in its place.
    int UploadAllGroups() override {
        ZD_UI_THREAD();
        TextList numbers, names, items;
        for (const auto& [n, g] : m_groups) {
            // An empty group 702 still named "Watchlist 02" is left out; an empty one with a name
            // of its own is sent.
            if (g.items.empty() && g.name == DefaultName(n - kFirstGroup)) continue;
            numbers.push_back(std::to_string(n));
            names.push_back(g.name);
            items.push_back(ItemText(g, false));
        }
        if (g_cloud) g_cloud->UploadGroups(m_userKey, numbers, names, items);
        return 1;
    }

    // Text that is no number becomes 0, which is no group, so it drops nothing.
    int DropGroupsAndDownload(TextList requestKeys, TextList dropKeys) override {
        ZD_UI_THREAD();
        for (const auto& k : dropKeys)
            m_groups.erase(std::atoi(k.c_str()));
        if (g_cloud) g_cloud->RequestGroupDownload(m_userKey, requestKeys);
        return 0;
    }

    // ClearGroups also empties the bookmarks and item colours, not just the groups; then all ten
    // groups are asked for.
    int DownloadAllGroups() override {
        ZD_UI_THREAD();
        ClearGroups();
        TextList keys;
        for (int i = 0; i < kGroupCount; ++i)
            keys.push_back(std::to_string(kFirstGroup + i));
        if (g_cloud) g_cloud->RequestGroupDownload(m_userKey, keys);
        return 0;
    }

    int UploadBookmarks() override {
        ZD_UI_THREAD();
        if (g_cloud) g_cloud->UploadBookmarks();
        return 0;
    }

    int RequestBookmarks() override {
        ZD_UI_THREAD();
        if (g_cloud) g_cloud->RequestBookmarks(m_userKey);
        return 0;
    }

    // An empty key stands for the current user.
    int RequestGroupVersionCheck(std::string key) override {
        ZD_UI_THREAD();
        if (g_cloud) g_cloud->CheckVersions(key.empty() ? m_userKey : key);
        return 1;
    }

    // Returns the group number when the version is new, and -1 when it is the same or the group is
    // out of range.
    int ApplyGroupVersion(int group, std::string, std::string version) override {
        ZD_UI_THREAD();
        const int i = group - kFirstGroup;
        if (i < 0 || i >= kGroupCount) return -1;
        // Compared as numbers, so "3" and "3.0" count as the same version.
        if (pal::AtofC(m_versions[static_cast<std::size_t>(i)].c_str()) == pal::AtofC(version.c_str()))
            return -1;
        SetGroupVersion(group, version);
        return group;
    }

    void SetGroupVersion(int group, std::string version) override {
        ZD_UI_THREAD();
        const int i = group - kFirstGroup;
        if (i >= 0 && i < kGroupCount) m_versions[static_cast<std::size_t>(i)] = std::move(version);
    }

    // Writes the ten versions in group order, each ended by '$', as in "0$3$0$" and so on.
    int SaveGroupVersion() override {
        ZD_UI_THREAD();
        std::string text;
        for (const auto& v : m_versions)
            text += v + "$";
        detail::WriteFileAtomic(PortFile("USERPORTVER.dat"), text);
        return 1;
    }

    // Without a readable file all versions go back to "0" and the answer is false.
    bool LoadGroupVersion() override {
        ZD_UI_THREAD();
        CTextLineReader reader;
        if (!reader.Load(PortFile("USERPORTVER.dat").c_str())) {
            ResetGroupVersions();
            return false;
        }
        // Only the first ten fields are versions; more are ignored.
        std::size_t i = 0;
        // The position runs on across lines, so the fields need not share one line. Versions
        // beyond the last field read keep their value.
        std::string line, field;
        while (reader.NextLine(line))
            while (CutField(line, field, '$'))
                if (i < m_versions.size()) m_versions[i++] = field;
        return true;
    }

    // Changes to another user without saving: edits still in memory are discarded and the files
    // are read again. An empty key keeps the present user.
    void ResetForUser(std::string key) override {
        ZD_UI_THREAD();
        // Cleared first, so that an ending before Start has finished would not save the emptied
        // tables.
        m_bLoaded = false;
        ClearGroups();
        // Must precede Start, which works out a key of its own only when this one is empty.
        if (!key.empty()) m_userKey = key;
        Start();
        // Back to "0", so that any other version reported for a group counts as new in
        // ApplyGroupVersion.
        m_versions.fill("0");
        m_bookmarkVersion.clear();
        RequestGroupVersionCheck(key);
    }

    // Writes the group file whether or not a group is marked, and uploads nothing. Bookmarks are
    // left to SaveBookmarks.
    int SaveGroupFiles() override {
        ZD_UI_THREAD();
        // Clearing the marks also means that a later SaveGroups does not upload these groups.
        if (WriteGroupFile())
            for (auto& [n, g] : m_groups)
                g.changed = false;
        if (m_bColoursChanged && WriteColourFile()) m_bColoursChanged = false;
        return 1;
    }

    // Leaves the mark as it was, so emptying a group this way does not by itself cause a save or
    // an upload.
    bool ResetGroup(int group) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        if (g == nullptr) return false;
        g->Clear();
        return true;
    }

    bool SetGroupNameNoMark(int group, const char* name) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        if (g == nullptr) return false;
        g->name = name ? name : "";
        return true;
    }

    // Lets a caller set the mark itself after the methods that leave it alone, such as ResetGroup
    // and SetGroupNameNoMark.
    bool SetGroupChanged(int group, std::uint8_t changed) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        if (g == nullptr) return false;
        g->changed = changed != 0;
        return true;
    }

    // Only kept for callers; nothing in this class acts on it.
    int GetLoadState() override {
        ZD_UI_THREAD();
        return m_nLoadState;
    }
    void SetLoadState(int value) override {
        ZD_UI_THREAD();
        m_nLoadState = value;
    }
    std::string GetUserKey() override {
        ZD_UI_THREAD();
        return m_userKey;
    }

    CCloudSyncWnd* SetCloudNotifyWindow(pal::HWND window) override {
        ZD_UI_THREAD();
        if (g_cloud) g_cloud->SetNotifyWindow(window);
        return g_cloud;
    }
    CCloudSyncWnd* SetCloudOption(int value) override {
        ZD_UI_THREAD();
        if (g_cloud) g_cloud->SetOption(value);
        return g_cloud;
    }

    // Fills just the pending table; a colour becomes live when ReadItemToken meets its item. Lines
    // read "key:colour:flag", for instance "700ABC:255:1".
    void LoadColors() override {
        ZD_UI_THREAD();
        // Normally nothing is pending here and the mark is cleared; entries left from an earlier
        // read are dropped, and the mark records that.
        m_bColoursChanged = !m_pendingColours.empty();
        m_pendingColours.clear();
        CTextLineReader reader;
        if (!reader.Load(PortFile("USERPORTC.dat").c_str())) return;
        std::string line, key, colour, flag;
        while (reader.NextLine(line)) {
            CutField(line, key, ':');
            if (key.empty()) continue;
            CutField(line, colour, ':');
            CutField(line, flag, ':');
            // The first line for a key wins; a repeated key is ignored.
            m_pendingColours.try_emplace(key,
                                         PortItemColor{static_cast<std::int32_t>(std::atol(colour.c_str())),
                                                       static_cast<std::int16_t>(std::atoi(flag.c_str()))});
        }
    }

    // Works like LoadColors, with lines of key, caption, text colour, back colour, bold and
    // alignment.
    void LoadBookmarks() override {
        ZD_UI_THREAD();
        m_bBookmarksChanged = !m_pendingBookmarks.empty();
        m_pendingBookmarks.clear();
        CTextLineReader reader;
        if (!reader.Load(PortFile("USERPORTB.dat").c_str())) return;
        std::string line, key, caption, text, back, bold, align;
        while (reader.NextLine(line)) {
            CutField(line, key, ':');
            if (key.empty()) continue;
            CutField(line, caption, ':');
            caption = Unescape(caption);
            // Cut after unescaping, so the limit counts the caption's own bytes and not the longer
            // escaped form.
            if (caption.size() > 256) caption.resize(256);
            CutField(line, text, ':');
            CutField(line, back, ':');
            CutField(line, bold, ':');
            // A line may end after the bold field; its alignment is then 0.
            const bool has_align = CutField(line, align, ':');
            m_pendingBookmarks.try_emplace(
                key, PortBookmark{caption, static_cast<pal::LONG>(std::atol(text.c_str())),
                                  static_cast<pal::LONG>(std::atol(back.c_str())), std::atoi(bold.c_str()),
                                  has_align ? std::atoi(align.c_str()) : 0});
        }
    }

    // Goes further than ClearGroups by emptying the pending tables too.
    void ClearAll() override {
        ZD_UI_THREAD();
        ClearGroups();
        if (!m_pendingBookmarks.empty()) m_bBookmarksChanged = true;
        if (!m_pendingColours.empty()) m_bColoursChanged = true;
        m_pendingBookmarks.clear();
        m_pendingColours.clear();
    }

    int CheckVersionsAndUpload(std::string key) override {
        ZD_UI_THREAD();
        if (g_cloud) g_cloud->CheckVersionsAndUpload(key.empty() ? m_userKey : key);
        return 1;
    }

    // Forgets the version in memory but leaves a readable file as it is; only one that cannot be
    // loaded is replaced by an empty file.
    int ResetBookmarkVersion() override {
        ZD_UI_THREAD();
        m_bookmarkVersion.clear();
        CTextLineReader reader;
        if (!reader.Load(PortFile("USERPORTBLANKVER.dat").c_str()))
            detail::WriteFileAtomic(PortFile("USERPORTBLANKVER.dat"), "");
        return 1;
    }

    bool LoadBookmarkVersion() override {
        ZD_UI_THREAD();
        CTextLineReader reader;
        if (!reader.Load(PortFile("USERPORTBLANKVER.dat").c_str())) {
            m_bookmarkVersion.clear();
            detail::WriteFileAtomic(PortFile("USERPORTBLANKVER.dat"), "");
            return false;
        }
        // The last field wins: "3$4$" gives "4".
        std::string line, field;
        while (reader.NextLine(line))
            while (CutField(line, field, '$'))
                m_bookmarkVersion = field;
        return true;
    }

    int SaveBookmarkVersion() override {
        ZD_UI_THREAD();
        detail::WriteFileAtomic(PortFile("USERPORTBLANKVER.dat"), m_bookmarkVersion + "$");
        return 1;
    }

    // Returns -1 for an equal version and 0 for one it has stored. An empty text counts as 0, so
    // "0" is no news to a cleared version.
    int UpdateBookmarkVersion(std::string version) override {
        ZD_UI_THREAD();
        if (pal::AtofC(version.c_str()) == pal::AtofC(m_bookmarkVersion.c_str())) return -1;
        m_bookmarkVersion = std::move(version);
        return 0;
    }

    void StoreBookmarkVersion(std::string version) override {
        ZD_UI_THREAD();
        m_bookmarkVersion = std::move(version);
    }

    // Writes the file only; SaveGroups also uploads.
    void SaveBookmarks() override {
        ZD_UI_THREAD();
        if (m_bBookmarksChanged && WriteBookmarkFile()) m_bBookmarksChanged = false;
    }

    int CheckVersionsAndUploadForUser() override {
        ZD_UI_THREAD();
        return CheckVersionsAndUpload({});
    }

    // The versions are reset before the check is requested, so the answers are compared with the
    // cleared values.
    int ResetVersionsAndCheck() override {
        ZD_UI_THREAD();
        ResetGroupVersions();
        ResetBookmarkVersion();
        RequestGroupVersionCheck({});
        return 1;
    }

    void SetBookmarksChanged(std::uint8_t flag) override {
        ZD_UI_THREAD();
        m_bBookmarksChanged = flag != 0;
    }

    // Leaves existing groups alone and the new ones unmarked, so defaults alone do not cause a
    // save.
    void CreateDefaultGroups() override {
        ZD_UI_THREAD();
        for (int i = 0; i < kGroupCount; ++i) {
            if (m_groups.count(kFirstGroup + i)) continue;
            PortGroup& g = m_groups[kFirstGroup + i];
            g.number = kFirstGroup + i;
            g.name = DefaultName(i);
        }
    }

    // Copies the groups, bookmarks and memos; the colour and version files are not part of a
    // backup.
    void BackupToFolder(std::string folder) override {
        ZD_UI_THREAD();
        pal::MakeDirs(folder);
        detail::CopyFileOver(PortFile("USERPORT0.dat"), folder + "/USERPORT0.dat");
        detail::CopyFileOver(PortFile("USERPORTB.dat"), folder + "/USERPORTB.dat");
        for (const char* memo : kMemoFiles)
            detail::CopyFileOver(UserFile(memo), folder + "/" + memo);
    }

    // Goes to all windows of the first list, with no sender left out; zero handles are skipped.
    int NotifyAll1675(pal::LPARAM lParam) override {
        ZD_UI_THREAD();
        for (pal::HWND w : m_notify1)
            if (w != 0) pal::PostMessage(w, WM_PORT_SYNC_1675, static_cast<pal::WPARAM>(-1), lParam);
        return 1;
    }

    bool HasBookmarkFile() override {
        ZD_UI_THREAD();
        return pal::FindFileNoCase(detail::SysPath(5) + "/PORT/USERPORTB.dat").has_value();
    }

    // Like SaveAndNotify, but through SaveGroupFiles, so no group is uploaded.
    int SaveFilesAndNotify(pal::HWND sender, pal::WPARAM wParam) override {
        ZD_UI_THREAD();
        SaveGroupFiles();
        PostToOthers(sender, wParam);
        return 1;
    }

    int GetOption() override {
        ZD_UI_THREAD();
        return m_nOption;
    }
    // Separate from SetCloudOption: this value is only stored and given back.
    void SetOption(int value) override {
        ZD_UI_THREAD();
        m_nOption = value;
    }

    // Keeps up to five dated copies. PORTBACKUP.dat lists their folders, oldest first, and a
    // second run on the same day refreshes that day's folder.
    void BackupToCPort() override {
        ZD_UI_THREAD();
        const std::string cport = EnsureDir(detail::SysPath(5), "_CPORT");
        const std::string today = Today();
        const std::string list = pal::ResolvePath(cport + "/PORTBACKUP.dat");
        std::vector<std::string> names;
        CTextLineReader reader;
        if (reader.Load(list.c_str())) {
            std::string line, field;
            // Empty fields must be skipped: the list is filled up with them, and an empty oldest
            // name would make the removal below act on the "_CPORT" folder itself.
            while (reader.NextLine(line))
                while (CutField(line, field, '$'))
                    if (!field.empty() && names.size() < kMaxBackups) names.push_back(field);
        } else if (!detail::FileExists(list)) {
            detail::WriteFileAtomic(list, "");
        }
        if (names.empty()) {
            names.push_back(today);
        } else if (names.size() < kMaxBackups) {
            // Room is left, so today is added unless it is already the newest entry.
            if (names.back() != today) names.push_back(today);
        } else if (names.back() != today) {
            // With five names and a new day, the oldest folder is removed and its name makes room
            // for today. The error code keeps a failing removal from throwing.
            std::error_code ec;
            const std::string oldest = cport + "/" + names.front();
            if (fs::is_directory(oldest, ec)) {
                fs::remove_all(oldest, ec);
                names.erase(names.begin());
                names.push_back(today);
            }
        }
        BackupToFolder(cport + "/" + today);
        std::string text;
        // Two names a and b are written as "a$b$$$$": always five fields, each ended by '$'.
        for (std::size_t i = 0; i < kMaxBackups; ++i)
            text += (i < names.size() ? names[i] : std::string()) + "$";
        detail::WriteFileAtomic(list, text);
    }

    // One fixed folder, overwritten at each call. It is not in PORTBACKUP.dat, so the daily
    // rotation does not remove it.
    void BackupBeforeCloud() override {
        ZD_UI_THREAD();
        const std::string cport = EnsureDir(detail::SysPath(5), "_CPORT");
        BackupToFolder(cport + "/_CLOUDBEFORE");
    }

    // The index picks among repeated codes. With items A, B, A, deleting A at 2 takes the last
    // one; at 1 the code does not match, so the first A goes instead.
    bool DeleteCodeAt(int group, const char* code, int index) override {
        ZD_UI_THREAD();
        PortGroup* g = Find(group);
        const std::string c = Trimmed(code);
        if (g == nullptr || c.empty()) return false;
        if (index >= 0 && static_cast<std::size_t>(index) < g->items.size() &&
            g->items[static_cast<std::size_t>(index)].code == c) {
            g->EraseAt(static_cast<std::size_t>(index));
        } else {
            for (std::size_t i = 0; i < g->items.size(); ++i)
                if (g->items[i].code == c) {
                    g->EraseAt(i);
                    break;
                }
        }
        g->changed = true;
        return true;
    }

    // Lists each code once, at its first position. Numbers outside 700 to 799 are passed to the
    // short-group list; one such as 750, which no group has, gives empty lists and 0.
    int GetGroupCodeList(const char* group, TextList& codes, TextList& names) override {
        ZD_UI_THREAD();
        const int n = group ? std::atoi(group) : 0;
        if (n < 700 || n > 799) {
            IStockShortGroup* sg = zelGetIStockShortGroup();
            return sg ? sg->GetCodeListByShortGroup(group, codes, names) : 0;
        }
        codes.clear(), names.clear();
        const PortGroup* g = Find(n);
        if (g == nullptr) return 0;
        // Remembers the codes already listed; emplace fails for a repeated one, which is then
        // skipped.
        std::map<std::string, bool> seen;
        for (const auto& item : g->items) {
            if (!seen.emplace(item.code, true).second) continue;
            codes.push_back(item.code);
            names.push_back(item.name);
        }
        return static_cast<int>(codes.size());
    }

    // The memo methods only pass their arguments on; without a cloud window those that return a
    // number answer 0.
    int RequestMemoCheck(std::string a, std::string b, std::string c, std::string d, std::string e) override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->RequestMemoCheck(a, b, c, d, e) : 0;
    }
    // The count passed in is ignored; the length of the first list is used.
    int UploadMemos(int, TextList a, TextList b, TextList c, TextList d, TextList e) override {
        ZD_UI_THREAD();
        const int count = static_cast<int>(a.size());
        return g_cloud ? g_cloud->UploadMemos(count, a, b, c, d, e) : 0;
    }
    int DeleteServerMemos(int number, TextList a, TextList b) override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->DeleteServerMemos(number, a, b) : 0;
    }
    int UploadAllMemos() override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->UploadAllMemos() : 0;
    }
    int DownloadAllMemos() override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->DownloadAllMemos() : 0;
    }
    int MemoVersionState() override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->MemoVersionState() : 0;
    }
    CCloudSyncWnd* GetCloudWnd() override {
        ZD_UI_THREAD();
        return g_cloud;
    }
    int GetMemoState() override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->GetMemoState() : 0;
    }
    CCloudSyncWnd* SetMemoState(int value) override {
        ZD_UI_THREAD();
        if (g_cloud) g_cloud->SetMemoState(value);
        return g_cloud;
    }
    CCloudSyncWnd* SetServerHasMemos(int value) override {
        ZD_UI_THREAD();
        if (g_cloud) g_cloud->SetServerHasMemos(value);
        return g_cloud;
    }
    int BackupMemoBeforeCloud() override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->BackupMemoBeforeCloud() : 0;
    }
    int BackupMemoDaily() override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->BackupMemoDaily() : 0;
    }

    // A separate list: these windows get only the memo message of NotifyAll1676.
    int AddNotifyWindow1676(pal::HWND window) override {
        ZD_UI_THREAD();
        m_notify2.push_back(window);
        return 1;
    }
    int NotifyAll1676(pal::LPARAM lParam) override {
        ZD_UI_THREAD();
        for (pal::HWND w : m_notify2)
            if (w != 0) pal::PostMessage(w, WM_PORT_MEMO_1676, static_cast<pal::WPARAM>(-1), lParam);
        return 1;
    }
    int DeleteAllServerMemos(std::string key) override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->DeleteAllServerMemos(key) : 0;
    }
    // The empty key goes to the cloud window as it is; m_userKey is not put in its place here.
    int DeleteAllServerMemosForUser() override {
        ZD_UI_THREAD();
        return DeleteAllServerMemos({});
    }
    int UploadAllMemos2() override {
        ZD_UI_THREAD();
        return UploadAllMemos();
    }

    // Empties the live tables only. Removed groups leave no mark, so they cause no write, while
    // cleared bookmarks and colours set theirs.
    int ClearGroups() override {
        ZD_UI_THREAD();
        m_groups.clear();
        ClearBookmarks();
        ClearItemColors();
        return 1;
    }

    int ResyncMemos() override {
        ZD_UI_THREAD();
        return g_cloud ? g_cloud->ResyncMemos() : 0;
    }

    int AddNotifyWindow1677(pal::HWND window) override {
        ZD_UI_THREAD();
        m_notify3.push_back(window);
        return 1;
    }
    int NotifyOthers1677(pal::HWND sender, const std::string& text) override {
        ZD_UI_THREAD();
        for (pal::HWND w : m_notify3)
            if (w != sender)
                pal::PostMessage(w, WM_PORT_TEXT_1677, 0, reinterpret_cast<pal::LPARAM>(text.c_str()));
        return 1;
    }
    // Removes one entry; a window added twice stays registered once.
    bool RemoveNotifyWindow1677(pal::HWND window) override {
        ZD_UI_THREAD();
        const auto it = std::find(m_notify3.begin(), m_notify3.end(), window);
        if (it == m_notify3.end()) return false;
        m_notify3.erase(it);
        return true;
    }

    // Ending the manager saves the lists whatever the flag; bit 0 also frees it.
    void Delete(unsigned flags) override {
        ZD_UI_THREAD();
        // Deleting runs the destructor, which calls Teardown as the other branch does. Nothing may
        // touch the object afterwards.
        if (flags & 1u)
            delete this;
        else
            Teardown();
    }

    IMemoSource* SetMemoSource(IMemoSource* source) override {
        ZD_UI_THREAD();
        // The former source is returned so that the caller can put it back or release it.
        return std::exchange(g_memo_source, source);
    }

private:
    // Saves the lists (not pending bookmark edits) and empties every table. The manager is then no
    // longer loaded, so that ending it again (the data manager still holds it) does not save the
    // emptied tables over the user's files.
    void Teardown() {
        if (m_bLoaded) {
            m_bBookmarksChanged = false;
            SaveGroups();
        }
        m_bLoaded = false;
        ClearTables();
        m_notify1.clear(), m_notify2.clear(), m_notify3.clear();
    }

    // The code manager and the port folder must be set before LoadGroups, which uses both. An
    // existing user key is kept, so the one given to ResetForUser stands.
    void Start() {
        m_pCodeMgr = zelGetITiCodeMgr();
        m_portFolder = EnsureDir(EnsureDir(detail::SysPath(1), "user"), "port");
        if (m_userKey.empty()) {
            std::string customer;
            if (GetIAccInfo()->GetCustomerNo(customer)) m_userKey = detail::CustomerKey(customer);
        }
        LoadGroups();
        // Set last, so that Teardown saves only tables that have been through a load.
        m_bLoaded = true;
    }

    std::string PortFile(const char* name) const { return detail::JoinPath(m_portFolder, name); }
    // The memo files lie in the SysPath(5) folder, not in the port folder.
    static std::string UserFile(const char* name) { return detail::JoinPath(detail::SysPath(5), name); }

    // Null for an unknown group. The pointer stays good while other groups come and go, but not
    // once this one is erased or the table is cleared.
    PortGroup* Find(int group) {
        const auto it = m_groups.find(group);
        return it == m_groups.end() ? nullptr : &it->second;
    }

    PortBookmark* Bookmark(const char* key) {
        const auto it = m_bookmarks.find(Trimmed(key));
        return it == m_bookmarks.end() ? nullptr : &it->second;
    }

    // Runs one change on a bookmark and sets the mark; an unknown key changes nothing and gives
    // false.
    template <class Fn>
    bool EditBookmark(const char* key, Fn fn) {
        PortBookmark* b = Bookmark(key);
        if (b == nullptr) return false;
        fn(*b);
        m_bBookmarksChanged = true;
        return true;
    }

    // Sets no marks, unlike ClearGroups, since it is meant for the end, after the save.
    void ClearTables() {
        m_groups.clear();
        m_bookmarks.clear(), m_pendingBookmarks.clear();
        m_colours.clear(), m_pendingColours.clear();
    }

    // Resets the versions in memory. A readable version file keeps its content until
    // SaveGroupVersion writes over it.
    void ResetGroupVersions() {
        m_versions.fill("0");
        CTextLineReader reader;
        if (!reader.Load(PortFile("USERPORTVER.dat").c_str()))
            detail::WriteFileAtomic(PortFile("USERPORTVER.dat"), "");
    }

    // Builds the upload form, each code followed by '$', as in "ABC$DEF$"; the group file puts
    // "::$" after each code instead.
    static std::string ItemText(const PortGroup& g, bool replace_colon) {
        std::string text;
        for (const auto& item : g.items)
            text += (replace_colon ? ReplaceFirst(item.code, ':', ';') : item.code) + "$";
        return text;
    }

    // One item token of a group file or a server group; true when an item was appended.
    bool ReadItemToken(PortGroup& g, std::string token) {
        // The code is what stands before the first ':', so "ABC::" from the file and plain "ABC"
        // from the server read alike.
        std::string code;
        CutField(token, code, ':');
        detail::TrimRight(code);
        if (code.empty()) return false;
        // Group 703 with code ABC gives "703ABC", the key under which the colour file holds it.
        const std::string colour_key = [&] {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%03d", g.number);
            return prefix + code;
        }();
        // Moved, not copied, so that LoadGroups can tell from the rest which colours no item uses.
        if (auto it = m_pendingColours.find(colour_key); it != m_pendingColours.end()) {
            m_colours[colour_key] = it->second;
            m_bColoursChanged = true;
            m_pendingColours.erase(it);
        }
        // A bookmark row is not looked up with the code manager, and its name stays empty because
        // its caption is in m_bookmarks.
        if (code[0] == '%') {
            g.Append({code, ""});
            g.changed = true;
            if (auto it = m_pendingBookmarks.find(code); it != m_pendingBookmarks.end()) {
                m_bookmarks[code] = it->second;
                m_pendingBookmarks.erase(it);
            } else {
                m_bookmarks[code] = PortBookmark{};
            }
            m_bBookmarksChanged = true;
            return true;
        }
        if (m_pCodeMgr == nullptr) return false;
        // The ':' comes back before the lookup, as the code manager is asked for the real code.
        code = ReplaceFirst(code, ';', ':');
        // A code without a kind or a name is left out of the group, and the next write of the file
        // no longer contains it.
        if (m_pCodeMgr->GetCodeKind(code.c_str()) == 0) return false;
        std::string name = m_pCodeMgr->GetName(code.c_str());
        if (name.empty()) return false;
        g.Append({code, std::move(name)});
        g.changed = true;
        return true;
    }

    // Reads pairs of lines such as "GroupInfo-3:703:2:Name:" and "Items-3$ABC::$DEF::$". An items
    // line counts only after its group line, since the group must exist by then.
    void ReadGroupFile() {
        CTextLineReader reader;
        const std::string path = PortFile("USERPORT0.dat");
        // Reset at each load, so a file that can be read again may also be written again.
        m_bGroupFileUnreadable = false;
        if (!reader.Load(path.c_str())) {
            // A file that is there but cannot be read: the lists start as the defaults, the user
            // is told, and the file is kept for them (no save writes over it).
            const int error = errno;
            // errno was saved first, as the file system calls may change it. symlink_status does
            // not follow a link, so a link with a missing target also counts as a file that is
            // there.
            std::error_code ec;
            if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
                m_bGroupFileUnreadable = true;
                zelutil::UserFileNotRead(path, error != 0 ? error : EIO);
            }
            return;
        }
        std::string line;
        while (reader.NextLine(line)) {
            if (line.size() < 5) continue;
            if (line.compare(0, 5, "Group") == 0) {
                std::string first, number, count, name;
                // The number and count fields are only stepped over; the group number is worked
                // out from the index.
                CutField(line, first, ':');
                CutField(line, number, ':');
                CutField(line, count, ':');
                CutField(line, name, ':');
                // "GroupInfo-" is ten characters long; a shorter field would put the index text
                // beyond its end.
                if (first.size() < 10) continue;
                const int index = std::atoi(first.c_str() + 10);
                if (index < 0 || index >= kGroupCount) continue;
                detail::TrimRight(name);
                name = Unescape(name);
                const int n = kFirstGroup + index;
                // The first line for a group wins.
                if (m_groups.count(n)) continue;
                PortGroup& g = m_groups[n];
                g.number = n;
                g.name = name.empty() ? DefaultName(index) : name;
            } else if (line.compare(0, 5, "Items") == 0) {
                std::string first;
                CutField(line, first, '$');
                if (first.find("Items-") == std::string::npos || first.size() < 6) continue;
                // The index needs no range check here: one outside 0 to 9 finds no group.
                PortGroup* g = Find(std::atoi(first.c_str() + 6) + kFirstGroup);
                if (g == nullptr) continue;
                std::string token;
                // Size first, then the cut: items beyond the 25th are left unread.
                while (g->items.size() < kMaxItems && CutField(line, token, '$'))
                    ReadItemToken(*g, token);
            }
        }
    }

    bool WriteGroupFile() const {
        // False makes the callers keep their marks, so the edits are not taken for saved.
        if (m_bGroupFileUnreadable) return false;
        std::string text;
        for (const auto& [n, g] : m_groups) {
            const int index = n - kFirstGroup;
            // The name is escaped and the code's ':' replaced below, because ':' ends both fields
            // in this format.
            text += "GroupInfo-" + std::to_string(index) + ":" + std::to_string(n) + ":" +
                    std::to_string(g.items.size()) + ":" + Escape(g.name) + ":\n";
            text += "Items-" + std::to_string(index) + "$";
            for (const auto& item : g.items)
                text += ReplaceFirst(item.code, ':', ';') + "::$";
            text += "\n";
        }
        return detail::WriteFileAtomic(PortFile("USERPORT0.dat"), text);
    }

    // One line per bookmark, such as "%1:Title:0:16777215:1:0". The mark is left to the caller,
    // who clears it only on success.
    bool WriteBookmarkFile() const {
        std::string text;
        for (const auto& [k, b] : m_bookmarks)
            text += k + ":" + Escape(b.caption) + ":" + std::to_string(b.textColour) + ":" +
                    std::to_string(b.backColour) + ":" + std::to_string(b.bold) + ":" +
                    std::to_string(b.align) + "\n";
        return detail::WriteFileAtomic(PortFile("USERPORTB.dat"), text);
    }

    bool WriteColourFile() const {
        std::string text;
        for (const auto& [k, c] : m_colours)
            text += k + ":" + std::to_string(c.colour) + ":" + std::to_string(c.flag) + "\n";
        return detail::WriteFileAtomic(PortFile("USERPORTC.dat"), text);
    }

    // Posted rather than sent, so no window's handler runs during the loop and the list cannot
    // change under it.
    void PostToOthers(pal::HWND sender, pal::WPARAM wParam) {
        const pal::UINT msg = detail::MsgPortDataChanged();
        for (pal::HWND w : m_notify1)
            if (w != sender) pal::PostMessage(w, msg, wParam, 0);
    }

    // Ordered by number, which sets the order of the lists handed out and of the file.
    std::map<int, PortGroup> m_groups;
    // The pending tables here and below hold entries read from a file that no item has claimed
    // yet.
    std::map<std::string, PortBookmark> m_bookmarks, m_pendingBookmarks;
    std::map<std::string, PortItemColor> m_colours, m_pendingColours;
    bool m_bBookmarksChanged = false;
    bool m_bColoursChanged = false;
    // The group file is there but could not be read: it is not written over.
    bool m_bGroupFileUnreadable = false;
    std::string m_portFolder;
    // True from the end of Start until Teardown or ResetForUser; it alone decides whether ending
    // the manager saves.
    bool m_bLoaded = false;
    pal::ThreadOwner m_owner;
    IZelTiCodeMgr* m_pCodeMgr = nullptr;
    // From the customer number or from ResetForUser; while it is empty SaveGroups uploads no
    // groups.
    std::string m_userKey;
    std::array<std::string, kGroupCount> m_versions{"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
    std::string m_bookmarkVersion;
    int m_nLoadState = 0;
    int m_nOption = 0;
    std::vector<pal::HWND> m_notify1, m_notify2, m_notify3;
    // Backs the pointers returned by NewBookmark and GetGroupName, which therefore replace each
    // other's text.
    std::string m_scratch;
};

}  // namespace

// The caller gets ownership; Delete with bit 0 set frees the object.
IVDPortMgr* CreatePortMgr() {
    return new CVDPortMgr;
}

// Created at the first call, which reads all the files and fixes the owner thread, so that call
// has to come from the user interface thread.
IVDPortMgr* zelGetIVDPortMgr() {
    CZelDataMgr& mgr = DataMgr();
    if (mgr.m_pPortMgr == nullptr) mgr.m_pPortMgr = CreatePortMgr();
    return mgr.m_pPortMgr;
}

}  // namespace zeldata
