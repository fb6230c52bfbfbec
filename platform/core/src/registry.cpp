/*
 * Keeps a Windows-style registry in text files, one file per root key. A call on a key or value
 * splits its path, then runs a callback on the parsed tree inside ReadStore or WriteStore. Both
 * take the store's mutex and bring the cached tree up to date with the file first; WriteStore also
 * holds a lock file and writes the whole tree back if the callback reports a change. Callbacks
 * must copy out what they need, because a later load can replace the tree. Failures are reported
 * through SetLastError along with a false or empty result.
 */
#include "pal/registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "pal/error.h"
#include "pal/file_util.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "pal/thread_annotations.h"

// Store file format (text, one item a line, '\n' line ends; CR before LF is tolerated):
//
//   # quillbarrow registry 1
//   []                          values of the root itself, when it has any
//   [Software\Trade]            a key by its full path
//   Name=s:text                 String
//   Count=d:0000002A            Dword (hex)
//   Blob=b:00ff10               Binary (hex bytes)
//
// Names and texts escape '%', '\', '=', '[', ']' and every byte outside printable ASCII as
// %HH, so any bytes round-trip and each item stays on its line. A key line creates its
// parents. Lines that cannot be read are skipped, so a damaged store loses only them.

namespace pal {

// Stores the number lowest byte first whatever the host's byte order, so 0x12345678 becomes the
// bytes 78 56 34 12. AsDword reads the same layout back.
RegValue RegValue::FromDword(DWORD v) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return {RegType::Dword, std::move(data)};
}

std::optional<std::string> RegValue::AsString() const {
    if (type != RegType::String) return std::nullopt;
    return data;
}

std::optional<DWORD> RegValue::AsDword() const {
    if (type != RegType::Dword || data.size() != 4) return std::nullopt;
    DWORD v = 0;
    // Starts at the highest byte and shifts it up. The cast to unsigned char matters: a signed
    // byte such as 0xFF would sign-extend and set all the higher bits of the result.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
    return v;
}

namespace {

// One named entry of a key. The name is held unescaped and may be empty; such a value is written
// as a line that starts with '='.
struct Value {
    std::string name;
    RegValue value;
};

// A node of the tree, which owns its subkeys. Both vectors keep insertion order, which is also the
// order in the file and in enumerations. Subkeys sit behind unique_ptr, so a Key pointer survives
// growth of the vector; a Value pointer does not survive a push_back or erase.
struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> subkeys;

    // Linear search that ignores case, so "Trade" and "TRADE" are the same key.
    Key* FindSub(std::string_view n) const {
        for (const auto& k : subkeys) {
            if (EqualsNoCase(k->name, n)) return k.get();
        }
        return nullptr;
    }
    // Returns the existing subkey when the name differs only in case, and then keeps its first
    // spelling. This holds names unique among siblings.
    Key* AddSub(std::string_view n) {
        if (Key* k = FindSub(n)) return k;
        auto k = std::make_unique<Key>();
        k->name = std::string(n);
        subkeys.push_back(std::move(k));
        return subkeys.back().get();
    }
    const Value* FindValue(std::string_view n) const {
        for (const auto& v : values) {
            if (EqualsNoCase(v.name, n)) return &v;
        }
        return nullptr;
    }
    // The const_cast is sound because the object is not const here; it saves a second copy of the
    // search.
    Value* FindValue(std::string_view n) { return const_cast<Value*>(std::as_const(*this).FindValue(n)); }
};

using Path = std::vector<std::string>;

// How deep keys nest, as on Windows. The stores are files that may come damaged: this keeps their
// trees, which are written and freed by recursion on their depth, within a bound.
constexpr std::size_t kMaxKeyDepth = 512;

// "A\B\C" -> {A, B, C}; "" is the root. One trailing '\' is accepted; a leading '\', an empty
// component or more than kMaxKeyDepth components is a bad name.
std::optional<Path> SplitKeyPath(std::string_view path) {
    Path out;
    // Drops one trailing '\' only, so "A\B\" gives {A, B} and a lone "\" means the root. With two
    // at the end, one remains and the loop meets an empty last component, which is refused.
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (path.empty()) return out;
    std::size_t i = 0;
    for (;;) {
        std::size_t next = path.find('\\', i);
        std::string_view part =
            path.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
        // The size is tested before the component is added, so 512 components pass and a 513th is
        // refused.
        if (part.empty() || out.size() == kMaxKeyDepth) return std::nullopt;
        out.emplace_back(part);
        if (next == std::string_view::npos) break;
        i = next + 1;
    }
    return out;
}

// An empty path returns the root itself; a missing component gives nullptr.
const Key* Walk(const Key& root, const Path& path) {
    const Key* k = &root;
    for (const auto& part : path) {
        k = k->FindSub(part);
        if (k == nullptr) return nullptr;
    }
    return k;
}
Key* Walk(Key& root, const Path& path) {
    return const_cast<Key*>(Walk(std::as_const(root), path));
}

// Sets *created to true when it adds a key and otherwise leaves it alone, so the caller must start
// it at false. With A present, "A\B\C" adds B and C.
Key* WalkCreate(Key& root, const Path& path, bool* created) {
    Key* k = &root;
    for (const auto& part : path) {
        Key* sub = k->FindSub(part);
        if (sub == nullptr) {
            sub = k->AddSub(part);
            *created = true;
        }
        k = sub;
    }
    return k;
}

// --- the text format ---

constexpr char kHex[] = "0123456789ABCDEF";

// These bytes carry the structure of a line: '=' ends a name, '\' separates key components,
// brackets enclose a key path and '%' starts an escape. Control bytes include CR and LF, which
// would break the line.
bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c >= 0x7F || c == '%' || c == '\\' || c == '=' || c == '[' || c == ']';
}

// For example "a=b" becomes "a%3Db" and "50%" becomes "50%25". The unsigned copy of the byte keeps
// the shift and the table index within 0 to 15.
void AppendEscaped(std::string& out, std::string_view s) {
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.push_back(ch);
        }
    }
}

// Takes both cases, though the writer emits upper case, so hand-edited files read as well. Returns
// -1 for a character that is no hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes AppendEscaped. A malformed escape fails the whole text rather than being kept literally,
// and the caller then skips the line.
std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        // Both digits must lie inside the text: "%41" has size 3 and passes, "%4" has size 2 and
        // is refused.
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = HexDigit(s[i + 1]);
        int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

// Two digits make one byte, so an odd length is refused. Empty input is a valid blob of no bytes.
std::optional<std::string> HexBytes(std::string_view s) {
    if (s.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        int hi = HexDigit(s[i]);
        int lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Reads the part after '=' : a type letter, a colon and the body. An empty body is fine for 's'
// and 'b' but not for 'd'.
std::optional<RegValue> ParseData(std::string_view s) {
    if (s.size() < 2 || s[1] != ':') return std::nullopt;
    std::string_view body = s.substr(2);
    switch (s[0]) {
        case 's': {
            auto text = Unescape(body);
            if (!text) return std::nullopt;
            return RegValue::FromString(*text);
        }
        case 'd': {
            // Eight hex digits fill 32 bits, so the limit keeps the shifts below from losing high
            // digits. Fewer are accepted: "2A" goes 0x2, then 0x2A, which is 42.
            if (body.empty() || body.size() > 8) return std::nullopt;
            DWORD v = 0;
            for (char c : body) {
                int d = HexDigit(c);
                if (d < 0) return std::nullopt;
                v = (v << 4) | static_cast<DWORD>(d);
            }
            return RegValue::FromDword(v);
        }
        case 'b': {
            auto bytes = HexBytes(body);
            if (!bytes) return std::nullopt;
            return RegValue::FromBinary(*bytes);
        }
        default:
            return std::nullopt;
    }
}

// Reads line by line with `current` as the key that receives the values. It always returns a tree,
// so empty text gives a bare root.
std::unique_ptr<Key> Parse(std::string_view text) {
    auto root = std::make_unique<Key>();
    Key* current = nullptr;  // values before the first key line belong nowhere
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without '\n' this lands past the end of the text, which ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Cleared before the line is checked, so values under an unreadable key line are
            // dropped instead of landing in the key before it.
            current = nullptr;
            // Also turns away a lone "[", so the line has at least two characters when the
            // brackets are cut off below.
            if (line.back() != ']') continue;
            std::string_view body = line.substr(1, line.size() - 2);
            Key* k = root.get();
            bool ok = true;
            if (!body.empty()) {
                // The path is split before it is unescaped, so a "%5C" inside a component becomes
                // part of that name and not a separator.
                auto parts = SplitKeyPath(body);
                // SplitKeyPath tolerates one trailing '\' from callers; in the file such a key
                // line counts as unreadable.
                if (!parts || (!body.empty() && body.back() == '\\')) ok = false;
                for (std::size_t i = 0; ok && i < parts->size(); ++i) {
                    auto name = Unescape((*parts)[i]);
                    if (!name || name->empty()) {
                        ok = false;
                        break;
                    }
                    // AddSub reuses an existing key, so a key line that appears twice adds to the
                    // same key.
                    k = k->AddSub(*name);
                }
            }
            if (ok) current = k;
            continue;
        }
        if (current == nullptr) continue;
        // Names have their own '=' escaped, so the first raw one is the separator.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto name = Unescape(line.substr(0, eq));
        auto value = ParseData(line.substr(eq + 1));
        if (!name || !value) continue;
        if (current->FindValue(*name) != nullptr) continue;  // the first one counts
        current->values.push_back({std::move(*name), std::move(*value)});
    }
    return root;
}

void AppendValueLine(std::string& out, const Value& v) {
    AppendEscaped(out, v.name);
    out.push_back('=');
    switch (v.value.type) {
        case RegType::String:
            out += "s:";
            AppendEscaped(out, v.value.data);
            break;
        case RegType::Dword: {
            out += "d:";
            DWORD d = v.value.AsDword().value_or(0);
            // Writes eight digits from the highest nibble down, zeros included: 42 becomes
            // "0000002A".
            for (int shift = 28; shift >= 0; shift -= 4)
                out.push_back(kHex[(d >> shift) & 0xF]);
            break;
        }
        case RegType::Binary:
            out += "b:";
            for (char ch : v.value.data) {
                auto c = static_cast<unsigned char>(ch);
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            }
            break;
    }
    out.push_back('\n');
}

// Writes a key before its subkeys, depth first. The key line is written even without values, since
// otherwise an empty key would vanish on the next load.
void AppendKey(std::string& out, const Key& k, const std::string& escaped_path) {
    out.push_back('[');
    out += escaped_path;
    out += "]\n";
    for (const auto& v : k.values)
        AppendValueLine(out, v);
    for (const auto& sub : k.subkeys) {
        // Each child extends its own copy of the path, and only the name is escaped. The joining
        // '\' must stay raw, because the parser splits on it.
        std::string child = escaped_path;
        child.push_back('\\');
        AppendEscaped(child, sub->name);
        AppendKey(out, *sub, child);
    }
}

// The root needs a line only when it has values, because Parse creates it in any case.
std::string Serialize(const Key& root) {
    std::string out = "# quillbarrow registry 1\n";
    if (!root.values.empty()) {
        out += "[]\n";
        for (const auto& v : root.values)
            AppendValueLine(out, v);
    }
    for (const auto& sub : root.subkeys) {
        std::string path;
        AppendEscaped(path, sub->name);
        AppendKey(out, *sub, path);
    }
    return out;
}

// --- the stores ---

// The last contents read of one store file and its parsed tree; a changed file (compared
// byte for byte, which no timestamp granularity can fool) is parsed again.
struct Store {
    // Held from the load through the callback and, for writers, until the file is replaced, so
    // threads never see a half-changed tree.
    pal::Mutex mutex;
    std::string bytes PAL_GUARDED_BY(mutex);
    // Null means the tree must be parsed before use, whatever `bytes` holds.
    std::unique_ptr<Key> root PAL_GUARDED_BY(mutex);
};

// Entries are not removed from the map and each Store has its own allocation, so the returned
// reference stays valid after map_mutex is released. That lock covers the lookup alone, so slow
// file work on one store does not hold up the others.
Store& StoreFor(const std::string& path) {
    static pal::Mutex map_mutex;
    static std::map<std::string, std::unique_ptr<Store>> stores PAL_GUARDED_BY(map_mutex);
    pal::MutexLock lock(map_mutex);
    auto& slot = stores[path];
    if (!slot) slot = std::make_unique<Store>();
    return *slot;
}

// Brings `store` up to date with the file. false (last error set) when it cannot be read.
bool Load(Store& store, const std::string& path) PAL_REQUIRES(store.mutex) {
    auto data = ReadWholeFile(path);
    if (!data) {
        // A missing file or folder counts as an empty store, so reads work before the first write.
        // This relies on errno as ReadWholeFile left it, so no other call may come between.
        if (errno != ENOENT && errno != ENOTDIR) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        data.emplace();
    }
    // The null test is needed for a new Store: its `bytes` are empty and would match a missing or
    // empty file, leaving no tree.
    if (!store.root || *data != store.bytes) {
        store.root = Parse(*data);
        store.bytes = std::move(*data);
    }
    return true;
}

// Tries XDG_CONFIG_HOME, then HOME, then the password database. A relative XDG_CONFIG_HOME is
// ignored, as it would depend on the working directory. Empty means that no home was found.
std::string ConfigHome() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && x[0] == '/') return x;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0') return std::string(h) + "/.config";
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return std::string(pw->pw_dir) + "/.config";
    }
    return {};
}

bool IsUserStore(HKEY root) {
    return root == HKEY_CURRENT_USER;
}

// Creates the folder of a store; the per-user one is private to its owner.
bool EnsureStoreDir(HKEY root, const std::string& dir) {
    struct stat st {};
    // An existing folder is taken as it is, with its permissions unchanged.
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!IsUserStore(root) || std::getenv("QB_REGISTRY_DIR") != nullptr) return MakeDirs(dir);
    if (!MakeDirs(detail::DirName(dir))) return false;
    // Only the last folder gets mode 0700; its parents come from MakeDirs. EEXIST is accepted
    // because another process may have created the folder since the stat above.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// What a WriteStore callback reports. It must set `changed` for any edit and must leave the tree
// untouched when it returns an error, because the tree stays cached in both cases.
struct Outcome {
    DWORD error = ERROR_SUCCESS;
    bool changed = false;
};

// Runs `f` on the current tree under the store's mutex and turns a returned error code into the
// last error. Pointers into the tree must not leave `f`.
template <typename F>
bool ReadStore(HKEY root, F&& f) {
    std::string path = Registry::StorePath(root);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Store& store = StoreFor(path);
    pal::MutexLock lock(store.mutex);
    // Writers replace the file by rename, so a read without the file lock sees one whole version.
    if (!Load(store, path)) return false;
    // The const view keeps readers from altering the cached tree, which has to go on matching
    // `bytes`.
    DWORD error = f(static_cast<const Key&>(*store.root));
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
    }
    return true;
}

// A read, change and write cycle: `f` edits the cached tree and the result replaces the file. An
// error or an unchanged tree ends it before anything is written to the store file.
template <typename F>
bool WriteStore(HKEY root, F&& f) {
    std::string path = Registry::StorePath(root);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Store& store = StoreFor(path);
    pal::MutexLock lock(store.mutex);
    if (!EnsureStoreDir(root, detail::DirName(path))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    detail::FileLock file_lock;
    // The lock is taken on a separate file since the store itself is replaced by rename, and a
    // lock on it would stay with the old file. It must come before Load; otherwise a change
    // another process makes between the load and the write would be overwritten.
    if (!file_lock.Lock(path + ".lock", true)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (!Load(store, path)) return false;
    Outcome outcome = f(*store.root);
    if (outcome.error != ERROR_SUCCESS) {
        SetLastError(outcome.error);
        return false;
    }
    if (!outcome.changed) return true;
    std::string data = Serialize(*store.root);
    bool user = IsUserStore(root);
    if (!AtomicWriteFile(path, data, user ? 0600 : 0644, user)) {
        // After a failed write `bytes` can still equal the file, so it is the null root that makes
        // the next Load parse again and discard the edit.
        store.root.reset();  // the tree no longer matches the file
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Remembering what was just written lets the next Load find the file equal and keep this tree.
    store.bytes = std::move(data);
    return true;
}

// Returns false so that bool methods can return it directly; methods with optional results call it
// for the last error alone.
bool BadName() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

}  // namespace

// An empty result means that no location could be worked out, which ReadStore and WriteStore
// report as ERROR_INVALID_HANDLE. A non-empty QB_REGISTRY_DIR takes precedence for all roots.
std::string Registry::StorePath(HKEY root) {
    const char* file = nullptr;
    switch (root) {
        case HKEY::CurrentUser:
            file = "user.reg";
            break;
        case HKEY::LocalMachine:
            file = "machine.reg";
            break;
        case HKEY::ClassesRoot:
            file = "classes.reg";
            break;
    }
    // Reached with null when `root` holds a value outside the enumerators above.
    if (file == nullptr) return {};
    if (const char* dir = std::getenv("QB_REGISTRY_DIR"); dir != nullptr && dir[0] != '\0') {
        return std::string(dir) + "/" + file;
    }
    if (root == HKEY_CURRENT_USER) {
        std::string home = ConfigHome();
        if (home.empty()) return {};
        return home + "/quillbarrow/" + file;
    }
    // <root>/trade/libpal_core.so -> <root>/registry/machine.reg
    std::string module = ModulePathOf(reinterpret_cast<const void*>(&Registry::StorePath));
    if (module.empty()) return {};
    return detail::DirName(detail::DirName(module)) + "/registry/" + file;
}

// False covers both a missing key and a failure; the last error tells ERROR_FILE_NOT_FOUND from
// the rest. The root exists whenever its store can be loaded, even with no file yet.
bool Registry::KeyExists(HKEY root, std::string_view path) {
    auto parts = SplitKeyPath(path);
    if (!parts) return BadName();
    return ReadStore(root, [&](const Key& r) {
        return Walk(r, *parts) != nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// Creates missing parents too. An existing key is a success and does not rewrite the file.
bool Registry::CreateKey(HKEY root, std::string_view path) {
    auto parts = SplitKeyPath(path);
    if (!parts) return BadName();
    return WriteStore(root, [&](Key& r) {
        Outcome o;
        WalkCreate(r, *parts, &o.changed);
        return o;
    });
}

std::optional<RegValue> Registry::GetValue(HKEY root, std::string_view path, std::string_view name) {
    auto parts = SplitKeyPath(path);
    if (!parts) {
        BadName();
        return std::nullopt;
    }
    std::optional<RegValue> out;
    // The result can be ignored: on failure `out` is still empty and the last error is already
    // set.
    ReadStore(root, [&](const Key& r) {
        const Key* k = Walk(r, *parts);
        if (k == nullptr) return ERROR_FILE_NOT_FOUND;
        const Value* v = k->FindValue(name);
        if (v == nullptr) return ERROR_FILE_NOT_FOUND;
        out = v->value;
        return ERROR_SUCCESS;
    });
    return out;
}

// Creates the key and its parents if needed. A name that matches except for case updates the
// existing value and keeps its old spelling.
bool Registry::SetValue(HKEY root, std::string_view path, std::string_view name, const RegValue& value) {
    auto parts = SplitKeyPath(path);
    if (!parts) return BadName();
    // An enum can hold values outside its list, and AppendValueLine would write such a type as a
    // name with no data, which cannot be read back.
    if (value.type != RegType::String && value.type != RegType::Dword && value.type != RegType::Binary) {
        return BadName();
    }
    if (value.type == RegType::Dword && value.data.size() != 4) return BadName();
    return WriteStore(root, [&](Key& r) {
        Outcome o;
        Key* k = WalkCreate(r, *parts, &o.changed);
        if (Value* v = k->FindValue(name)) {
            // Setting the same type and data again leaves `changed` false, so the file is not
            // rewritten.
            if (v->value.type != value.type || v->value.data != value.data) {
                v->value = value;
                o.changed = true;
            }
        } else {
            k->values.push_back({std::string(name), value});
            o.changed = true;
        }
        return o;
    });
}

bool Registry::DeleteValue(HKEY root, std::string_view path, std::string_view name) {
    auto parts = SplitKeyPath(path);
    if (!parts) return BadName();
    return WriteStore(root, [&](Key& r) {
        Outcome o;
        Key* k = Walk(r, *parts);
        Value* v = k != nullptr ? k->FindValue(name) : nullptr;
        if (v == nullptr) {
            o.error = ERROR_FILE_NOT_FOUND;
            return o;
        }
        // Turns the pointer into an index: for the third value v - data() is 2. The erase
        // invalidates `v`.
        k->values.erase(k->values.begin() + (v - k->values.data()));
        o.changed = true;
        return o;
    });
}

namespace {

// Removes the key at `parts` (not the root); `only_if_leaf` refuses a key with subkeys.
bool RemoveKey(HKEY root, std::string_view path, bool only_if_leaf) {
    auto parts = SplitKeyPath(path);
    if (!parts || parts->empty()) return BadName();  // the root itself cannot be deleted
    return WriteStore(root, [&](Key& r) {
        Outcome o;
        // The parent owns the key, so the walk stops one short: "A\B\C" gives {A, B}, and "A"
        // gives an empty path, which is the root.
        Path parent_path(parts->begin(), parts->end() - 1);
        Key* parent = Walk(r, parent_path);
        Key* k = parent != nullptr ? parent->FindSub(parts->back()) : nullptr;
        if (k == nullptr) {
            o.error = ERROR_FILE_NOT_FOUND;
            return o;
        }
        // Checked before anything is changed, so a refusal leaves the cached tree as it was.
        if (only_if_leaf && !k->subkeys.empty()) {
            o.error = ERROR_ACCESS_DENIED;
            return o;
        }
        // Finds the owning slot by address. Erasing it frees the key with its whole subtree, so
        // `k` dangles afterwards, and the loop must stop because `it` is invalid too.
        for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
            if (it->get() == k) {
                parent->subkeys.erase(it);
                break;
            }
        }
        o.changed = true;
        return o;
    });
}

}  // namespace

// A key that has subkeys is refused with ERROR_ACCESS_DENIED; its own values do not prevent
// deletion.
bool Registry::DeleteKey(HKEY root, std::string_view path) {
    return RemoveKey(root, path, true);
}

bool Registry::DeleteTree(HKEY root, std::string_view path) {
    return RemoveKey(root, path, false);
}

std::optional<std::vector<std::string>> Registry::EnumKeys(HKEY root, std::string_view path) {
    auto parts = SplitKeyPath(path);
    if (!parts) {
        BadName();
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> out;
    ReadStore(root, [&](const Key& r) {
        const Key* k = Walk(r, *parts);
        if (k == nullptr) return ERROR_FILE_NOT_FOUND;
        // Set once the key is found, so a key without subkeys gives an empty list while a missing
        // key gives nullopt.
        out.emplace();
        for (const auto& sub : k->subkeys)
            out->push_back(sub->name);
        return ERROR_SUCCESS;
    });
    return out;
}

// Returns names only, in stored order; an unnamed value shows up as an empty string.
std::optional<std::vector<std::string>> Registry::EnumValues(HKEY root, std::string_view path) {
    auto parts = SplitKeyPath(path);
    if (!parts) {
        BadName();
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> out;
    ReadStore(root, [&](const Key& r) {
        const Key* k = Walk(r, *parts);
        if (k == nullptr) return ERROR_FILE_NOT_FOUND;
        out.emplace();
        for (const auto& v : k->values)
            out->push_back(v.name);
        return ERROR_SUCCESS;
    });
    return out;
}

// Does not convert between types: a value that is not a String gives nullopt with
// ERROR_INVALID_DATA, while a missing one keeps the error from GetValue.
std::optional<std::string> Registry::GetString(HKEY root, std::string_view path, std::string_view name) {
    auto v = GetValue(root, path, name);
    if (!v) return std::nullopt;
    auto s = v->AsString();
    if (!s) SetLastError(ERROR_INVALID_DATA);
    return s;
}

// A String "42" is not parsed as a number; it fails with ERROR_INVALID_DATA like any other type
// mismatch.
std::optional<DWORD> Registry::GetDword(HKEY root, std::string_view path, std::string_view name) {
    auto v = GetValue(root, path, name);
    if (!v) return std::nullopt;
    auto d = v->AsDword();
    if (!d) SetLastError(ERROR_INVALID_DATA);
    return d;
}

// Replaces a value of another type under the same name, since SetValue compares the type as well
// as the data.
bool Registry::SetString(HKEY root, std::string_view path, std::string_view name, std::string_view value) {
    return SetValue(root, path, name, RegValue::FromString(value));
}

bool Registry::SetDword(HKEY root, std::string_view path, std::string_view name, DWORD value) {
    return SetValue(root, path, name, RegValue::FromDword(value));
}

}  // namespace pal
