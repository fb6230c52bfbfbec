// Engines: the handle table, creation with the engine-provided types and the libraries'
// registrations, and the lifetime of engine-counted objects.

#include "engine.h"

#include <cstdint>
#include <string>

#include "builtin_types.h"
#include "generic_call.h"
#include "pal/debug.h"

namespace vdprte::detail {

using namespace AngelScript;

namespace {

// Engines of the process. Calls come from one thread, so there are no locks.
struct EngineTable {
    std::map<HVDPRTE, std::unique_ptr<Engine>> engines;
    HVDPRTE next = 0x10000;
    HVDPRTE process_engine = 0;

    // Engines still alive when the process ends are left to it: their objects belong to
    // libraries whose own state may already be finalised.
    ~EngineTable() {
        for (auto& entry : engines)
            static_cast<void>(entry.second.release());
    }
};

EngineTable& Engines() {
    static EngineTable table;
    return table;
}

void MessageCallback(const asSMessageInfo* msg, void* /*param*/) {
    const char* kind = msg->type == asMSGTYPE_ERROR     ? "error"
                       : msg->type == asMSGTYPE_WARNING ? "warning"
                                                        : "info";
    Log(std::string(msg->section ? msg->section : "") + " (" + std::to_string(msg->row) + ", " +
        std::to_string(msg->col) + ") " + kind + ": " + (msg->message ? msg->message : ""));
}

void EngineAddRef(asIScriptGeneric* gen) {
    static_cast<TypeRec*>(gen->GetAuxiliary())->engine->AddRefObject(gen->GetObject());
}

void EngineRelease(asIScriptGeneric* gen) {
    auto* type = static_cast<TypeRec*>(gen->GetAuxiliary());
    type->engine->ReleaseObject(*type, gen->GetObject());
}

}  // namespace

void Log(std::string_view text) {
    pal::OutputDebugString("vdprte: " + std::string(text));
}

HVDPRTE Engine::Create(int mode, pal::HWND window, bool shared) {
    EngineTable& table = Engines();
    if (shared && table.process_engine != 0) {
        if (Engine* e = Find(table.process_engine)) {
            e->AddRef();
            return table.process_engine;
        }
    }
    const HVDPRTE handle = table.next++;
    auto engine = std::make_unique<Engine>(handle, mode, window);
    if (!engine->Init()) return 0;
    Engine& e = *engine;
    table.engines.emplace(handle, std::move(engine));
    if (shared) table.process_engine = handle;
    // The libraries register their types before anything is built; the handle is valid now.
    e.BeginLibraryRegistration();
    CallRegistrationExports(handle);
    e.EndLibraryRegistration();
    e.CompleteTypes();
    return handle;
}

Engine* Engine::Find(HVDPRTE handle) {
    auto& engines = Engines().engines;
    auto it = engines.find(handle);
    return it == engines.end() ? nullptr : it->second.get();
}

Engine::Engine(HVDPRTE handle, int mode, pal::HWND window) : handle_(handle), mode_(mode), window_(window) {}

Engine::~Engine() {
    // Modules, global objects and contexts go first: their releases reach this engine's
    // types and counts, and the String constants stay valid until the script engine is gone.
    if (script_ != nullptr) script_->ShutDownAndRelease();
    script_ = nullptr;
}

bool Engine::Init() {
    script_ = asCreateScriptEngine();
    if (script_ == nullptr) return false;
    script_->SetMessageCallback(asFUNCTION(MessageCallback), nullptr, asCALL_CDECL);
    // Declarations such as "String &inout" and "?&inout" pass references to values.
    script_->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);
    script_->SetUserData(reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle_)));
    strings_ = RegisterBuiltinTypes(*this);
    if (!strings_) Log("the engine-provided types could not be registered");
    return strings_ != nullptr;
}

int Engine::Release() {
    const int left = --refs_;
    if (left > 0) return left;
    EngineTable& table = Engines();
    if (table.process_engine == handle_) table.process_engine = 0;
    auto it = table.engines.find(handle_);
    if (it != table.engines.end()) {
        std::unique_ptr<Engine> self = std::move(it->second);
        table.engines.erase(it);
    }
    return 0;
}

TypeRec* Engine::FindType(const std::string& name) {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

TypeRec& Engine::AddType(TypeRec rec) {
    rec.engine = this;
    auto owned = std::make_unique<TypeRec>(std::move(rec));
    TypeRec& ref = *owned;
    types_[ref.name] = std::move(owned);
    return ref;
}

void Engine::CompleteTypes() {
    for (auto& entry : types_) {
        TypeRec& t = *entry.second;
        if (t.form != TypeForm::Class || t.completed) continue;
        t.completed = true;
        if (t.library_add_ref && t.library_release) continue;
        if (t.library_add_ref || t.library_release) {
            Log("type " + t.name + " has only one of add-reference and release; it cannot be used");
            continue;
        }
        script_->RegisterObjectBehaviour(t.name.c_str(), asBEHAVE_ADDREF, "void f()",
                                         asFUNCTION(EngineAddRef), asCALL_GENERIC, &t);
        script_->RegisterObjectBehaviour(t.name.c_str(), asBEHAVE_RELEASE, "void f()",
                                         asFUNCTION(EngineRelease), asCALL_GENERIC, &t);
    }
}

// Objects the engine did not make (a library's own objects handed to scripts) are not
// counted: the library owns them.
void Engine::AddRefObject(void* object) {
    auto it = counts_.find(object);
    if (it != counts_.end()) ++it->second;
}

void Engine::ReleaseObject(const TypeRec& type, void* object) {
    auto it = counts_.find(object);
    if (it == counts_.end() || --it->second > 0) return;
    counts_.erase(it);
    if (type.destruct) CallNoArgs(*type.destruct, type.type_id, object);
    asFreeMem(object);
}

void Engine::CallNoArgs(const BehaviourFn& fn, int type_id, void* object) {
    if (fn.conv == Convention::Generic) {
        RemappedGeneric call(script_, nullptr, object, type_id, true, {}, false);
        call.Invoke(fn.fn.entry);
        return;
    }
    // Without arguments a method and a function with the object last are both entry(object);
    // a virtual method's entry is 1 + its offset in the object's table.
    const void* entry = fn.fn.entry;
    if (fn.conv == Convention::Method && IsVirtualEntry(entry)) {
        const char* vtable = *static_cast<char* const*>(object);
        entry = *reinterpret_cast<const void* const*>(vtable + (reinterpret_cast<std::uintptr_t>(entry) - 1));
    }
    reinterpret_cast<void (*)(void*)>(const_cast<void*>(entry))(object);
}

}  // namespace vdprte::detail
