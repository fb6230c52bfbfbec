// The resource store: files under resource roots, by module, type and id.

#include "pal/resources.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "pal/paths.h"
#include "pal/text.h"

namespace fs = std::filesystem;

namespace pal {
namespace {

// Serves resources from folders on disk and keeps what it finds in one process-wide store guarded
// by one mutex. A load asks the cache first, then walks the added roots in order and the default
// root last, and remembers a miss as well as a hit. The mutex is released while the disk is read,
// so the helpers take it in short scopes and must not be called with it held. Strings are cached
// as a parsed table per module; other resources are cached as raw bytes and decoded or parsed
// again on each load. The handle-based functions at the end turn a module handle back into its
// name and go through the same path.
struct Store {
    std::mutex mutex;
    std::vector<std::string> modules;  // handle i+1 <-> modules[i] (lower case)
    std::vector<std::string> roots;    // added roots, in search order
    // (module, type, key) -> file bytes; nullopt remembers a miss.
    std::map<std::string, std::optional<std::string>> data;
    std::map<std::string, std::map<UINT, std::string>> strings;  // module -> table
};

// Built on first use, so a call made during the start-up of another static object still finds a
// constructed store.
Store& store() {
    static Store s;
    return s;
}

// Distance between module handles: the first module gets 0x10000, the second 0x20000, and 0 stays
// free to mean no module.
constexpr std::uintptr_t kModuleStep = 0x10000;

std::string Lower(std::string_view s) {
    return AsciiLower(s);
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, just
// as an empty file does.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The child of `folder` whose name equals `name` without regard to case.
std::optional<fs::path> ChildNoCase(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    // An exact spelling wins and saves the scan; only otherwise is the folder listed. With the
    // error code passed in, a folder that cannot be opened gives an empty listing instead of an
    // exception.
    if (fs::exists(folder / std::string(name), ec)) return folder / std::string(name);
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (EqualsNoCase(entry.path().filename().string(), name)) return entry.path();
    }
    return std::nullopt;
}

// Returns a copy taken under the lock, so callers can search the disk without holding it. The
// default root goes last, which lets an added root override the built-in resources.
std::vector<std::string> Roots() {
    std::vector<std::string> roots;
    {
        std::lock_guard lock(store().mutex);
        roots = store().roots;
    }
    roots.push_back(Resources::DefaultRoot());
    return roots;
}

// The file of a resource: <root>/<module>/<type>/<key>.<ext> (the first such file by name).
std::optional<fs::path> FindResourceFile(std::string_view module, std::string_view type,
                                         std::string_view key) {
    // The first root with a matching file wins. A root that lacks the module or type folder is
    // passed over, so it may hold just a few overrides.
    for (const std::string& root : Roots()) {
        auto mod = ChildNoCase(root, module);
        if (!mod) continue;
        auto folder = ChildNoCase(*mod, type);
        if (!folder) continue;
        std::vector<fs::path> hits;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(*folder, ec)) {
            if (entry.is_regular_file(ec) && EqualsNoCase(entry.path().stem().string(), key)) {
                hits.push_back(entry.path());
            }
        }
        // Directory order is unspecified; taking the smallest path makes the choice repeatable,
        // for example 5.bmp before 5.png.
        if (!hits.empty()) return *std::min_element(hits.begin(), hits.end());
    }
    return std::nullopt;
}

std::optional<std::string> CachedData(std::string_view module, std::string_view type, std::string_view key) {
    // Lower case lets spellings that differ only in case share an entry: App, ICON, 7 becomes app,
    // icon, 7 joined by newlines. The separator keeps pairs such as ab + c and a + bc apart.
    const std::string cache_key = Lower(module) + '\n' + Lower(type) + '\n' + Lower(key);
    {
        std::lock_guard lock(store().mutex);
        auto it = store().data.find(cache_key);
        if (it != store().data.end()) return it->second;
    }
    std::optional<std::string> bytes;
    // Read without the lock, so two threads may load the same file at once and the later one
    // simply replaces the entry. A miss is stored too: a file added afterwards stays unseen until
    // ClearCache.
    if (auto file = FindResourceFile(module, type, key)) bytes = ReadAll(*file);
    std::lock_guard lock(store().mutex);
    store().data[cache_key] = bytes;
    return bytes;
}

// Picks the image of a (possibly multi-image) file closest to cx x cy (0: the largest) and
// scales it when its size differs.
QImage DecodeImage(const std::string& bytes, int cx, int cy) {
    QByteArray array(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&array);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage best;
    // imageCount() is 0 for formats that cannot tell their count, yet one image may still be
    // readable, hence at least one round.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        // The first image is read without a jump, because the reader already stands there and not
        // every format supports jumping.
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (image.isNull()) continue;
        // The lowest score wins. Without a wanted size it is the negative area, so the largest
        // image wins; otherwise it is the sum of both differences. For 32 x 32, images of 16 x 16
        // and 48 x 48 both score 32, and the greater colour depth decides; with equal depth the
        // earlier one stays.
        auto score = [&](const QImage& im) {
            if (cx <= 0 && cy <= 0) return -(im.width() * im.height());
            return std::abs(im.width() - cx) + std::abs(im.height() - cy);
        };
        if (best.isNull() || score(image) < score(best) ||
            (score(image) == score(best) && image.depth() > best.depth())) {
            best = image;
        }
    }
    if (best.isNull()) return best;
    // A side that was not asked for keeps the image's own length, and the proportions are not
    // preserved: 48 x 48 with cx 16 and cy 0 becomes 16 x 48.
    if ((cx > 0 && cx != best.width()) || (cy > 0 && cy != best.height())) {
        best = best.scaled(cx > 0 ? cx : best.width(), cy > 0 ? cy : best.height(), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    }
    return best;
}

// Turns \n, \t and \r into control characters. A backslash before any other character yields that
// character, so a doubled one gives a single backslash; one at the very end is kept.
std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The result points into the caller's text and lives no longer than it. The casts matter because
// isspace is undefined for negative char values, which non-ASCII bytes can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// "<number> <rest>": the number (decimal or 0x hex) and the rest; nullopt without a number.
std::optional<std::pair<UINT, std::string_view>> SplitId(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    std::string_view num = line.substr(0, end);
    int base = 10;
    // from_chars does not accept a 0x prefix, so it is cut off here: 0x1F is read as 1F in base
    // 16, giving 31. A bare 0x keeps its prefix and fails below as a decimal number.
    if (num.size() > 2 && num[0] == '0' && (num[1] == 'x' || num[1] == 'X')) num.remove_prefix(2), base = 16;
    UINT value = 0;
    auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), value, base);
    // The whole first word must be a number that fits: 12abc, -1 and an overflowing value are all
    // refused.
    if (ec != std::errc() || ptr != num.data() + num.size() || num.empty()) return std::nullopt;
    std::string_view rest = line.substr(end);
    // Further blanks belong to the text, so a string can begin with spaces.
    if (!rest.empty()) rest.remove_prefix(1);  // the one separating blank
    return std::make_pair(value, rest);
}

// Reads one string per line. Blank lines, lines starting with # and lines without a leading number
// are skipped, so one bad line does not cost the rest of the table.
std::map<UINT, std::string> ParseStrings(const std::string& file) {
    std::map<UINT, std::string> table;
    std::istringstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF file on the line; without this it would end
        // up in the string.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view view = line;
        while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
            view.remove_prefix(1);
        if (view.empty() || view.front() == '#') continue;
        // emplace keeps the first text when an id occurs twice.
        if (auto parsed = SplitId(view)) table.emplace(parsed->first, ToCp949(Unescape(parsed->second)));
    }
    return table;
}

// Builds the menu tree from indentation. Unlike in ParseStrings, a line that cannot be understood
// rejects the whole menu.
std::optional<std::vector<MenuTemplateItem>> ParseMenu(const std::string& file) {
    struct Level {
        int indent;
        std::vector<MenuTemplateItem>* items;
    };
    std::vector<MenuTemplateItem> root;
    // The open popups from the outside in; the root's indent of -1 lies below that of any line, so
    // it is never closed. The pointers into child lists stay valid because deeper levels are
    // popped before their parent's list grows and may move its items.
    std::vector<Level> stack{{-1, &root}};
    std::istringstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int indent = 0;
        std::size_t i = 0;
        // A tab counts as four columns wherever it stands, so a tab and a space make 5.
        for (; i < line.size() && (line[i] == ' ' || line[i] == '\t'); ++i)
            indent += line[i] == '\t' ? 4 : 1;
        std::string_view text = Trim(std::string_view(line).substr(i));
        if (text.empty() || text.front() == '#') continue;
        // Closes each popup that is not indented less than this line. After a popup at 0 and its
        // item at 4, a line at 0 closes the popup and lands beside it. Only popups open a level,
        // so a line indented below a plain item is still its sibling.
        while (stack.size() > 1 && indent <= stack.back().indent)
            stack.pop_back();
        if (stack.back().indent >= indent) return std::nullopt;
        MenuTemplateItem item;
        if (EqualsNoCase(text, "SEPARATOR")) {
            item.flags = MF_SEPARATOR;
        } else if (text.size() >= 5 && EqualsNoCase(text.substr(0, 5), "POPUP")) {
            item.flags = MF_POPUP;
            item.text = ToCp949(Unescape(Trim(text.substr(5))));
        } else if (auto parsed = SplitId(text)) {
            item.id = parsed->first;
            item.text = ToCp949(Unescape(parsed->second));
        } else {
            return std::nullopt;
        }
        auto* items = stack.back().items;
        items->push_back(std::move(item));
        // The address has to come from the stored element, since the local item has been moved
        // from.
        if (items->back().flags & MF_POPUP) stack.push_back({indent, &items->back().children});
    }
    return root;
}

}  // namespace

// Registers the name on first use, without checking that such a module exists on disk. Names are
// never removed or reordered, so a handle stays valid for the life of the process and the same
// name in any case gives the same handle.
HINSTANCE Resources::ModuleHandle(std::string_view module) {
    auto& s = store();
    const std::string name = Lower(module);
    std::lock_guard lock(s.mutex);
    auto it = std::find(s.modules.begin(), s.modules.end(), name);
    if (it == s.modules.end()) it = s.modules.insert(s.modules.end(), name);
    const auto index = static_cast<std::uintptr_t>(it - s.modules.begin());
    return reinterpret_cast<HINSTANCE>((index + 1) * kModuleStep);
}

// Reverses ModuleHandle by arithmetic alone: 0x20000 / 0x10000 - 1 is index 1. Null, a value
// between two steps or one beyond the list gives an empty name, which the callers treat as an
// unknown module.
std::string Resources::ModuleName(HINSTANCE module) {
    const auto value = reinterpret_cast<std::uintptr_t>(module);
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (value == 0 || value % kModuleStep != 0 || value / kModuleStep > s.modules.size()) return {};
    return s.modules[value / kModuleStep - 1];
}

// The inner scope ends the lock before ClearCache takes the same non-recursive mutex; holding it
// would deadlock. The caches must go because their hits and misses came from the old list of
// roots.
void Resources::AddRoot(const std::string& folder) {
    {
        std::lock_guard lock(store().mutex);
        store().roots.push_back(folder);
    }
    ClearCache();
}

// Removes every entry spelled exactly like `folder`, so a root added twice is gone after one call.
void Resources::RemoveRoot(const std::string& folder) {
    {
        std::lock_guard lock(store().mutex);
        std::erase(store().roots, folder);
    }
    ClearCache();
}

// Passes an address from its own code to ModulePathOf and takes the res folder next to the path it
// gets back. The result is computed once and does not touch the store, so no lock is needed.
std::string Resources::DefaultRoot() {
    static const std::string root = [] {
        const std::string lib = ModulePathOf(reinterpret_cast<const void*>(&Resources::DefaultRoot));
        return (fs::path(lib).parent_path() / "res").string();
    }();
    return root;
}

// Module names and roots are kept, so existing handles go on working; the next load reads the disk
// again.
void Resources::ClearCache() {
    std::lock_guard lock(store().mutex);
    store().data.clear();
    store().strings.clear();
}

// The id is matched as decimal text: 300 finds 300.png but not 0x12C.png.
std::optional<std::string> Resources::LoadData(std::string_view module, std::string_view type, UINT id) {
    return CachedData(module, type, std::to_string(id));
}

std::optional<std::string> Resources::LoadData(std::string_view module, std::string_view type,
                                               std::string_view name) {
    return CachedData(module, type, name);
}

// A null image means either that the resource is missing or that its bytes could not be decoded.
QImage Resources::LoadImage(std::string_view module, std::string_view type, UINT id, int cx, int cy) {
    auto bytes = LoadData(module, type, id);
    return bytes ? DecodeImage(*bytes, cx, cy) : QImage();
}

QImage Resources::LoadBitmap(std::string_view module, UINT id) {
    return LoadImage(module, "bitmap", id);
}

QImage Resources::LoadIcon(std::string_view module, UINT id, int cx, int cy) {
    return LoadImage(module, "icon", id, cx, cy);
}

QImage Resources::LoadPng(std::string_view module, UINT id) {
    return LoadImage(module, "png", id);
}

std::optional<std::string> Resources::LoadString(std::string_view module, UINT id) {
    const std::string name = Lower(module);
    {
        std::lock_guard lock(store().mutex);
        auto it = store().strings.find(name);
        // A cached table settles the question even when it lacks the id; the disk is not searched
        // again.
        if (it != store().strings.end()) {
            auto hit = it->second.find(id);
            return hit == it->second.end() ? std::nullopt : std::optional<std::string>(hit->second);
        }
    }
    std::map<UINT, std::string> table;
    for (const std::string& root : Roots()) {
        auto mod = ChildNoCase(root, module);
        if (!mod) continue;
        // Only the first root with a strings.txt counts. Tables are not merged, so an overriding
        // file has to carry all strings of the module.
        if (auto file = ChildNoCase(*mod, "strings.txt")) {
            table = ParseStrings(ReadAll(*file));
            break;
        }
    }
    std::lock_guard lock(store().mutex);
    // An empty table is stored as well, which remembers a module without strings. The reference is
    // used only while the lock is held, and the caller gets a copy.
    auto& cached = store().strings[name] = std::move(table);
    auto hit = cached.find(id);
    return hit == cached.end() ? std::nullopt : std::optional<std::string>(hit->second);
}

// nullopt stands for a missing menu and for a malformed one alike.
std::optional<std::vector<MenuTemplateItem>> Resources::LoadMenu(std::string_view module, UINT id) {
    auto bytes = LoadData(module, "menu", id);
    if (!bytes) return std::nullopt;
    return ParseMenu(*bytes);
}

HICON LoadIcon(HINSTANCE module, UINT id) {
    const std::string name = Resources::ModuleName(module);
    if (name.empty()) return nullptr;
    return CreateIconFromImage(
        Resources::LoadIcon(name, id, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
}

HBITMAP LoadBitmap(HINSTANCE module, UINT id) {
    const std::string name = Resources::ModuleName(module);
    return name.empty() ? nullptr : CreateBitmapFromImage(Resources::LoadBitmap(name, id));
}

// Returns the number of bytes copied, not counting the terminator; 0 also covers an unknown module
// or id.
int LoadString(HINSTANCE module, UINT id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Cleared up front so that every later failure leaves an empty string in the buffer.
    buffer[0] = '\0';
    const std::string name = Resources::ModuleName(module);
    if (name.empty()) return 0;
    auto text = Resources::LoadString(name, id);
    if (!text) return 0;
    // One byte is kept for the terminator: Hello into a buffer of 4 gives Hel and returns 3.
    const auto n = std::min<std::size_t>(text->size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text->data(), n, buffer);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

namespace {

// The untyped result is an HBITMAP for IMAGE_BITMAP and otherwise an HICON, for cursors too.
void* ImageHandle(const QImage& image, UINT type) {
    if (image.isNull()) return nullptr;
    if (type == IMAGE_BITMAP) return CreateBitmapFromImage(image);
    return CreateIconFromImage(image);
}

// Fills in only a side that is 0, and only for icons and cursors loaded with LR_DEFAULTSIZE.
// Otherwise a 0 passes through and DecodeImage falls back on the image's own size.
void DefaultSize(UINT type, UINT flags, int& cx, int& cy) {
    if (type == IMAGE_BITMAP || !(flags & LR_DEFAULTSIZE)) return;
    if (cx == 0) cx = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CXCURSOR : SM_CXICON);
    if (cy == 0) cy = GetSystemMetrics(type == IMAGE_CURSOR ? SM_CYCURSOR : SM_CYICON);
}

std::string_view TypeFolder(UINT type) {
    return type == IMAGE_BITMAP ? "bitmap" : type == IMAGE_CURSOR ? "cursor" : "icon";
}

}  // namespace

void* LoadImage(HINSTANCE module, const char* name, UINT type, int cx, int cy, UINT flags) {
    if (name == nullptr || type > IMAGE_CURSOR) return nullptr;
    DefaultSize(type, flags, cx, cy);
    // Here `name` is a path and the module is ignored. The file bypasses the cache, so a change to
    // it shows at the next call.
    if (flags & LR_LOADFROMFILE) {
        auto path = FindFileNoCase(NativePath(name));
        if (!path) return nullptr;
        return ImageHandle(DecodeImage(ReadAll(*path), cx, cy), type);
    }
    const std::string module_name = Resources::ModuleName(module);
    if (module_name.empty()) return nullptr;
    auto bytes = Resources::LoadData(module_name, TypeFolder(type), std::string_view(name));
    return bytes ? ImageHandle(DecodeImage(*bytes, cx, cy), type) : nullptr;
}

// An id always refers to the store, so LR_LOADFROMFILE has no effect here.
void* LoadImage(HINSTANCE module, UINT id, UINT type, int cx, int cy, UINT flags) {
    if (type > IMAGE_CURSOR) return nullptr;
    DefaultSize(type, flags & ~LR_LOADFROMFILE, cx, cy);
    const std::string module_name = Resources::ModuleName(module);
    if (module_name.empty()) return nullptr;
    return ImageHandle(Resources::LoadImage(module_name, TypeFolder(type), id, cx, cy), type);
}

SIZE GetIconSize(HICON icon) {
    const QImage image = QImageOfIcon(icon);
    return image.isNull() ? SIZE{} : SIZE{image.width(), image.height()};
}

}  // namespace pal
