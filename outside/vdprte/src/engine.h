#pragma once

// One VDPRTE engine: an AngelScript engine with the engine-provided types, the types the
// libraries register (translated from the older engine's numbers), and the loaded module
// instances. Engines live in a process-local handle table.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "translate.h"
#include "vdprte/vdprte.h"

namespace vdprte::detail {

class Engine;
class StringFactory;

// A function of a behaviour as the library gave it.
struct BehaviourFn {
    asUPtr fn;
    Convention conv = Convention::Method;
};

// A type registered through the engine (the engine's own types included).
struct TypeRec {
    Engine* engine = nullptr;
    std::string name;
    int size = 0;
    int flags = 0;
    int kind = 0;  // the last registration value; kept for the module-bound types
    TypeForm form = TypeForm::Class;
    int type_id = 0;
    bool library_add_ref = false;  // behaviours 35 and 36 registered by the library
    bool library_release = false;
    bool completed = false;  // the lifetime behaviours are settled
    std::optional<BehaviourFn> destruct;

    // The engine counts the references of objects of a class whose library does not.
    bool EngineCounted() const { return !(library_add_ref && library_release); }
};

// The data behind one factory: the library's constructor and how to reach it.
struct FactoryEntry {
    TypeRec* type = nullptr;
    BehaviourFn construct;
    asIScriptFunction* hidden = nullptr;  // a native constructor, registered as a hidden method
};

// The data behind a global comparison registered as a method of one operand.
struct ComparisonEntry {
    BehaviourFn fn;
    int object_index = 0;  // the operand that is the object of the method
    int object_type_id = 0;
    std::string object_param;  // that operand's parameter as declared
};

struct Instance {
    std::string name;    // "name" or "name#n"
    std::string module;  // "name"
    int style = 0;
    asIScriptModule* module_ptr = nullptr;
};

// What the engine keeps for the builder's links: the modules being built (innermost last), the
// interface text of every module built, the type names that stand for modules, the user-control
// templates, the libraries that register the types a module imports, the instance counter and
// the last modal dialog (builder.cpp).
struct UserCtrlTemplate {
    std::string base;
    std::string decl;
    asUPtr fn;
    int behaviour = -1;
};

// The script sections of a module as it was built, and its style.
struct ModuleSections {
    int style = 0;
    std::map<std::string, std::string> sections;
};

struct BuilderLinks {
    std::vector<asIScriptModule*> building;
    std::map<std::string, ModuleSections> sections;
    // Instances being put together section by section (br_RTEseAddScriptSection).
    std::map<std::string, ModuleSections> pending;
    std::map<std::string, std::string> interface_texts;
    std::map<std::string, std::string> type_modules;
    std::vector<UserCtrlTemplate> templates;
    std::vector<PFN_RegisterTypeToScriptEngine> registrars;
    int instance_index = 1;
    pal::HWND last_modal_dialog = 0;
};

// Registered entities that scripts must not see carry this access bit (modules have mask 1).
inline constexpr AngelScript::asDWORD kHiddenAccess = 0x80000000u;

class Engine {
public:
    // The handle table.
    static HVDPRTE Create(int mode, pal::HWND window, bool shared);
    static Engine* Find(HVDPRTE handle);

    Engine(HVDPRTE handle, int mode, pal::HWND window);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int AddRef() { return ++refs_; }
    int Release();  // at 0 the engine leaves the table and is destroyed

    HVDPRTE handle() const { return handle_; }
    int mode() const { return mode_; }
    pal::HWND window() const { return window_; }  // the window given at creation
    asIScriptEngine* script() const { return script_; }
    void SetVdxPath(const char* folder) { vdx_path_ = folder ? folder : ""; }

    // Registration (registration.cpp).
    int RegisterObjectType(const char* name, int size, int flags, int kind);
    int RegisterObjectBehaviour(const char* type, int behaviour, const char* decl, const asUPtr& fn,
                                int conv);
    int RegisterObjectMethod(const char* type, const char* decl, const asUPtr& fn, int conv);
    int RegisterObjectProperty(const char* type, const char* decl, int offset);
    int RegisterGlobalProperty(const char* decl, void* address);
    int RegisterGlobalBehaviour(int behaviour, const char* decl, const asUPtr& fn, int conv);
    // Gives every class without library counting the engine's add-ref and release. Runs
    // before a module is built and before the script engine is handed out.
    void CompleteTypes();
    // While the libraries register, a method whose declaration AngelScript refuses may name a
    // type that a later library registers: it is kept and tried again once all have run, and
    // left out (with a log line) when it still fails.
    void BeginLibraryRegistration() { registering_ = true; }
    void EndLibraryRegistration();

    // Engine-counted objects.
    void CountNewObject(void* object) { counts_[object] = 1; }
    void AddRefObject(void* object);
    void ReleaseObject(const TypeRec& type, void* object);
    // Runs a behaviour that takes no arguments (a destructor) on an object.
    void CallNoArgs(const BehaviourFn& fn, int type_id, void* object);

    // Modules (modules.cpp).
    int LoadModule(const char* name, std::string* instance);
    int UnloadModule(const char* instance);
    bool IsLoaded(const char* name) const;
    const Instance* FindInstance(const char* instance) const;

    TypeRec* FindType(const std::string& name);
    TypeRec& AddType(TypeRec rec);

    BuilderLinks& links() { return links_; }
    // Builds an instance from sections (builder.cpp): 0, or the AngelScript result.
    int BuildInstance(const std::string& instance, const std::string& module, const ModuleSections& sections);

private:
    bool Init();
    int RegisterFactory(TypeRec& type, const char* decl, const BehaviourFn& construct);
    int RegisterComparison(int behaviour_code, const char* decl, const asUPtr& fn, int conv);
    std::string VdxFolder() const;
    bool NamesKnownTypes(const char* decl) const;
    std::string NewInstanceName(const std::string& module);

    HVDPRTE handle_;
    int mode_;
    pal::HWND window_;
    int refs_ = 1;
    asIScriptEngine* script_ = nullptr;
    std::unique_ptr<StringFactory> strings_;
    std::string vdx_path_;
    std::map<std::string, std::unique_ptr<TypeRec>> types_;
    std::vector<std::unique_ptr<FactoryEntry>> factories_;
    std::vector<std::unique_ptr<ComparisonEntry>> comparisons_;
    std::vector<std::unique_ptr<Instance>> instances_;
    int instance_index_ = 1;
    std::unordered_map<void*, int> counts_;
    int hidden_serial_ = 0;
    struct PendingMethod {
        std::string type;
        std::string decl;
        asUPtr fn;
        int conv;
    };
    bool registering_ = false;
    std::vector<PendingMethod> pending_methods_;
    BuilderLinks links_;
};

// Registers the engine-provided types (builtin_types.cpp). Returns the String constant factory
// that the script engine uses (it must outlive the script engine), or null when AngelScript
// refuses a registration.
std::unique_ptr<StringFactory> RegisterBuiltinTypes(Engine& engine);
// The one object of every empty type (the factory of each): its methods ignore it.
void* EmptyTypeInstance();

// The libraries whose RegisterTypeToScriptEngine a new engine calls, in order
// (registration_list.cpp), and the walk over them: each is looked up among the libraries
// already loaded from the library folder or the program folder; the dialog library, which no
// host links, is opened from the program folder when it is not loaded. Returns the number of
// libraries whose registration failed (a result other than 0 and -13).
std::vector<std::string>& RegistrationLibraries();
int CallRegistrationExports(HVDPRTE engine);
// The same exports called with `module_text` (what a module imports, "CustomCtrl.stock.view"),
// then the registrars a host gave the engine itself (br_RTEseAddImportRegistrar).
void CallImportRegistrations(HVDPRTE engine, const std::string& module_text);
// Registers what a module's header imports while the module is the one being built, and keeps
// the interface text of a module that was built (builder.cpp).
void RegisterImports(Engine& engine, asIScriptModule* module, const std::vector<std::string>& imports);
void KeepInterfaceText(Engine& engine, const std::string& module_name, asIScriptModule* module);
void KeepSections(Engine& engine, const std::string& module_name, int style,
                  const std::vector<std::pair<std::string, std::string>>& sections);

// Log lines of the engine.
void Log(std::string_view text);

// The folder part of a file path ("." when it has none).
inline std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace vdprte::detail
