// Builder modules: "<vdx folder>/<name>.vdx" files, built into module instances.

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "pal/paths.h"
#include "pal/text.h"

namespace vdprte::detail {

using namespace AngelScript;

namespace {

// One piece of script text as LoadModule hands it to AddScriptSection. The line offset is added to
// the lines AngelScript reports, so compiler messages count lines of the .vdx file and not of the
// section.
struct Section {
    std::string name;
    std::string text;
    int line_offset = 0;  // lines of the file before the section's first line
};

// Result of ParseVdx. The style is 1, 2 or 3 after a successful parse, and the sections keep file
// order, with those holding only blanks left out.
struct VdxFile {
    int style = 0;
    std::vector<Section> sections;
    // The header's "//import <kind> <module>" lines as "<kind>.<module>".
    std::vector<std::string> imports;
};

// Drops one trailing carriage return, so files with CRLF and with LF line ends parse alike.
std::string_view StripLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The header line "//vdx style=<1|2|3>" and the sections after "//section <name>" lines.
// Text before the first section line forms a section named after the module.
std::optional<VdxFile> ParseVdx(std::string_view bytes, const std::string& module) {
    // A byte order mark would stand before "//vdx" and make the header test fail, so it goes
    // first.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());

    // The lines are views into the caller's bytes. The loop leaves through the branch without a
    // newline, so even empty input gives one (empty) line and lines.front() is valid; text ending
    // in a newline gives an empty last line.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(StripLineEnd(bytes.substr(start)));
            break;
        }
        lines.push_back(StripLineEnd(bytes.substr(start, end - start)));
        start = end + 1;
    }

    constexpr std::string_view kHeader = "//vdx style=";
    const std::string_view header = TrimSpaces(lines.front());
    // The prefix is 12 characters, so the trimmed header must be exactly 13: "//vdx style=2"
    // passes, while "//vdx style=12" fails on its length and "//vdx style=4" on the digit range
    // below.
    if (!header.starts_with(kHeader) || header.size() != kHeader.size() + 1) return std::nullopt;
    const char style = header.back();
    if (style < '1' || style > '3') return std::nullopt;

    VdxFile file;
    file.style = style - '0';
    constexpr std::string_view kSection = "//section ";
    constexpr std::string_view kImport = "//import ";
    bool in_header = true;
    // Text without a section line starts on the second line of the file, hence the offset of 1 for
    // the header.
    Section current{module, {}, 1};
    auto flush = [&](Section& s) {
        if (s.text.find_first_not_of(" \t\n") != std::string::npos) file.sections.push_back(std::move(s));
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Imports count only before the first section line. The line also stays in the section's
        // text, where it is a script comment, so the line numbers after it do not shift.
        if (in_header && lines[i].starts_with(kImport)) {
            // "//import CustomCtrl stock.view": the kind and the module, separated by blanks.
            const std::string_view rest = TrimSpaces(lines[i].substr(kImport.size()));
            const std::size_t blank = rest.find_first_of(" \t");
            if (blank != std::string_view::npos) {
                const std::string_view name = TrimSpaces(rest.substr(blank));
                // A line with a further word after the module name is not taken as an import.
                // "CustomCtrl stock.view" is stored as "CustomCtrl.stock.view".
                if (!name.empty() && name.find_first_of(" \t") == std::string_view::npos)
                    file.imports.push_back(std::string(rest.substr(0, blank)) + "." + std::string(name));
            }
        }
        if (lines[i].starts_with(kSection)) {
            in_header = false;
            flush(current);
            current = Section{
                std::string(TrimSpaces(lines[i].substr(kSection.size()))), {}, static_cast<int>(i + 1)};
            continue;
        }
        current.text.append(lines[i]);
        current.text.push_back('\n');
    }
    flush(current);
    return file;
}

// A module name names a file in the module folder and nothing else.
bool IsPlainModuleName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// An empty file gives an empty string, not nullopt, so LoadModule reports it as a bad header
// rather than as a missing module.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::string Engine::VdxFolder() const {
    if (!vdx_path_.empty()) return vdx_path_;
    return DirectoryOf(pal::ModulePathOf(reinterpret_cast<const void*>(&IsPlainModuleName))) + "/Screen";
}

// The first instance takes the module's own name and later ones get "#" and a number. The loop
// tests each candidate because a module name may itself contain "#".
std::string Engine::NewInstanceName(const std::string& module) {
    if (FindInstance(module.c_str()) == nullptr) return module;
    std::string name;
    do {
        name = module + "#" + std::to_string(instance_index_++);
    } while (FindInstance(name.c_str()) != nullptr);
    return name;
}

// Returns 0 or a negative AngelScript code. The instance name is written, and the record added,
// only after the build has succeeded. The module name is kept as passed in and converted from
// CP949 just for the path and the log.
int Engine::LoadModule(const char* name, std::string* instance) {
    if (name == nullptr || *name == '\0') return asINVALID_ARG;
    const std::string module = name;
    if (!IsPlainModuleName(module)) {
        Log("module name refused: " + pal::FromCp949(module));
        return asINVALID_NAME;
    }
    const std::string wanted = VdxFolder() + "/" + pal::FromCp949(module) + ".vdx";
    const auto path = pal::FindFileNoCase(wanted);
    const auto bytes = path ? ReadFile(*path) : std::nullopt;
    if (!bytes) {
        Log("no module file " + wanted);
        return asNO_MODULE;
    }
    const auto file = ParseVdx(*bytes, module);
    if (!file) {
        Log("not a module file (first line \"//vdx style=<1|2|3>\"): " + *path);
        return asERROR;
    }

    CompleteTypes();
    const std::string instance_name = NewInstanceName(module);
    // This flag replaces a module of the same name, so the name has to be one that no live
    // instance uses.
    asIScriptModule* m = script_->GetModule(instance_name.c_str(), asGM_ALWAYS_CREATE);
    if (m == nullptr) return asERROR;
    // The types of the modules it imports are registered while it is the module being built.
    if (!file->imports.empty()) {
        RegisterImports(*this, m, file->imports);
        CompleteTypes();
    }
    int r = asSUCCESS;
    for (const Section& s : file->sections) {
        r = m->AddScriptSection(s.name.c_str(), s.text.data(), s.text.size(), s.line_offset);
        if (r < 0) break;
    }
    // Building also constructs the module's global objects.
    if (r >= 0) r = m->Build();
    if (r < 0) {
        Log("module " + pal::FromCp949(module) + " could not be built (" + std::to_string(r) + ")");
        m->Discard();
        return r;
    }
    KeepInterfaceText(*this, module, m);
    std::vector<std::pair<std::string, std::string>> kept;
    for (const Section& s : file->sections)
        kept.emplace_back(s.name, s.text);
    KeepSections(*this, module, file->style, kept);
    auto rec = std::make_unique<Instance>();
    rec->name = instance_name;
    rec->module = module;
    rec->style = file->style;
    rec->module_ptr = m;
    instances_.push_back(std::move(rec));
    if (instance != nullptr) *instance = instance_name;
    return 0;
}

int Engine::UnloadModule(const char* instance) {
    for (auto it = instances_.begin(); it != instances_.end(); ++it) {
        if (instance != nullptr && (*it)->name == instance) {
            asIScriptModule* m = (*it)->module_ptr;
            // Erasing destroys the record, which is why the module pointer is copied out before.
            instances_.erase(it);
            m->Discard();
            return 0;
        }
    }
    return asNO_MODULE;
}

// A name without "#" matches an instance or the module of an instance. With only "stock#3" left,
// "stock" still counts as loaded here, though FindInstance("stock") gives null.
bool Engine::IsLoaded(const char* name) const {
    if (name == nullptr) return false;
    const std::string_view wanted(name);
    const bool is_instance_name = wanted.find('#') != std::string_view::npos;
    for (const auto& i : instances_) {
        if (i->name == wanted || (!is_instance_name && i->module == wanted)) return true;
    }
    return false;
}

// The records are held by unique_ptr, so the pointer survives growth of the list and ends when
// UnloadModule erases the instance.
const Instance* Engine::FindInstance(const char* instance) const {
    if (instance == nullptr) return nullptr;
    for (const auto& i : instances_) {
        if (i->name == instance) return i.get();
    }
    return nullptr;
}

}  // namespace vdprte::detail
