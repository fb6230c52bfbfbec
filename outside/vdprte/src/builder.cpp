// The builder's links: module imports, interface texts, module types, the type-to-module map,
// the user-control templates, function and type look-ups and the host kind of a running call.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine.h"
#include "pal/text.h"

using namespace AngelScript;
using vdprte::detail::Engine;

namespace vdprte::detail {

namespace {

// Type names that KeepInterfaceText looks up in a module. Their order here is also the order of
// the lines in the kept text.
constexpr const char* kSpKinds[] = {"SPProperty", "SPMethod", "SPEvent"};
}  // namespace

// Marks the module as the one being built while its import texts are handed to the registrars. The
// building list works as a stack: if registering for module A builds module B, it holds A, then A
// and B, and the pop uncovers A again. br_RTEseGetCurBuildModule and the ...ToModule functions
// look at the last entry, so each push needs its matching pop.
void RegisterImports(Engine& engine, asIScriptModule* module, const std::vector<std::string>& imports) {
    auto& building = engine.links().building;
    building.push_back(module);
    for (const std::string& text : imports)
        CallImportRegistrations(engine.handle(), text);
    // Registrars may have loaded and built other modules meanwhile; this one is still innermost.
    building.pop_back();
}

// Writes one line per kind found in the module, made of the kind, its method count, then a type
// code and a declaration for each method, all joined by semicolons. An SPMethod type with one
// method gives "SPMethod;1;", the return type code, ";" and the declaration. A kind without
// methods gives "SPEvent;0".
void KeepInterfaceText(Engine& engine, const std::string& module_name, asIScriptModule* module) {
    std::string text;
    for (const char* kind : kSpKinds) {
        const asITypeInfo* type = module->GetTypeInfoByName(kind);
        if (type == nullptr) continue;
        text += kind;
        text += ';' + std::to_string(type->GetMethodCount());
        for (asUINT i = 0; i < type->GetMethodCount(); ++i) {
            const asIScriptFunction* fn = type->GetMethodByIndex(i);
            text += ';' + std::to_string(TypeCodeOf(fn->GetReturnTypeId()));
            text += ';';
            // The flags leave out the object name and the namespace and keep the parameter names,
            // so the declaration reads the same whatever type holds the method.
            text += fn->GetDeclaration(false, false, true);
        }
        text += "\r\n";
    }
    // Stored even when none of the kinds exists, so br_RTEseGetModuleInterfaceInfo can answer with
    // an empty text for such a module and keep asNO_MODULE for one that was not recorded. A second
    // call for the same name replaces the text.
    engine.links().interface_texts[module_name] = text;
}

void KeepSections(Engine& engine, const std::string& module_name, int style,
                  const std::vector<std::pair<std::string, std::string>>& sections) {
    // Keyed by module name, not instance name. br_RTEseBuild strips the "#" suffix before it looks
    // up the style here. The old sections are cleared first, so ones dropped from a newer version
    // of the module do not linger.
    ModuleSections& kept = engine.links().sections[module_name];
    kept.style = style;
    kept.sections.clear();
    for (const auto& [name, text] : sections)
        kept.sections[name] = text;
}

// Compiles the sections into a script module that bears the instance name and records it in
// instances_. Returns 0 on success, else the negative engine code, in which case no record is
// added.
int Engine::BuildInstance(const std::string& instance, const std::string& module,
                          const ModuleSections& sections) {
    // Comes before the compile, because Build resolves names against the types the engine knows at
    // that moment.
    CompleteTypes();
    // asGM_ALWAYS_CREATE discards an existing module of the same name, so pointers to that earlier
    // module go stale. br_RTEseAddScriptSection avoids this by renaming an instance whose name is
    // already loaded.
    asIScriptModule* m = script_->GetModule(instance.c_str(), asGM_ALWAYS_CREATE);
    if (m == nullptr) return asERROR;
    int r = asSUCCESS;
    for (const auto& [name, text] : sections.sections) {
        r = m->AddScriptSection(name.c_str(), text.data(), text.size());
        if (r < 0) break;
    }
    if (r >= 0) r = m->Build();
    if (r < 0) {
        Log("instance " + instance + " could not be built (" + std::to_string(r) + ")");
        // Removes the half-built module from the engine. Its pointer must not be used after this,
        // which is why the log line and the return value rely on the name and r alone.
        m->Discard();
        return r;
    }
    auto rec = std::make_unique<Instance>();
    rec->name = instance;
    rec->module = module;
    rec->style = sections.style;
    rec->module_ptr = m;
    instances_.push_back(std::move(rec));
    return 0;
}

}  // namespace vdprte::detail

namespace {

// The context user data that carries the host kind.
constexpr asPWORD kHostKindData = 0x484B;

// One buffer per thread, so answers given on different threads do not overwrite each other.
std::string& TextBuffer() {
    thread_local std::string text;
    return text;
}

// Keeps the text alive after the caller's function returns. The pointer holds until the next
// Answer on the same thread, so a caller that needs two results at once must copy the first.
const char* Answer(std::string text) {
    TextBuffer() = std::move(text);
    return TextBuffer().c_str();
}

Engine* Find(HVDPRTE engine) {
    return Engine::Find(engine);
}

// An instance by its name, else the first instance of a module of that name.
asIScriptModule* ModuleByName(Engine* e, const char* name) {
    if (e == nullptr || name == nullptr) return nullptr;
    if (const auto* i = e->FindInstance(name)) return i->module_ptr;
    asIScriptEngine* as = e->script();
    // Reached when no instance has exactly this name. With only "Main#3" loaded from module
    // "Main", asking for "Main" yields "Main#3". Script modules without an instance record are
    // passed over.
    for (asUINT k = 0; k < as->GetModuleCount(); ++k) {
        asIScriptModule* m = as->GetModuleByIndex(k);
        const auto* i = e->FindInstance(m->GetName());
        if (i != nullptr && i->module == name) return i->module_ptr;
    }
    return nullptr;
}

// True just for the innermost module under construction. An outer module that waits for an import
// to finish building does not count.
bool IsBuilding(Engine* e, asIScriptModule* module) {
    return e != nullptr && module != nullptr && !e->links().building.empty() &&
           e->links().building.back() == module;
}

asIScriptFunction* FunctionOf(Engine* e, int function) {
    return e != nullptr && function >= 0 ? e->script()->GetFunctionById(function) : nullptr;
}

}  // namespace

asIScriptModule* br_RTEseGetCurBuildModule(HVDPRTE engine) {
    Engine* e = Find(engine);
    return e != nullptr && !e->links().building.empty() ? e->links().building.back() : nullptr;
}

// Adding the same function again has no effect, so a library may register itself repeatedly
// without being listed twice.
void br_RTEseAddImportRegistrar(HVDPRTE engine, PFN_RegisterTypeToScriptEngine registrar) {
    Engine* e = Find(engine);
    if (e == nullptr || registrar == nullptr) return;
    auto& list = e->links().registrars;
    for (auto fn : list)
        if (fn == registrar) return;
    list.push_back(registrar);
}

// A null text turns the call into a test of whether the module has a kept interface: 0 if so,
// asNO_MODULE if not.
int br_RTEseGetModuleInterfaceInfo(HVDPRTE engine, const char* module, std::string* text) {
    Engine* e = Find(engine);
    if (e == nullptr || module == nullptr) return asINVALID_ARG;
    const auto& texts = e->links().interface_texts;
    const auto it = texts.find(module);
    if (it == texts.end()) return asNO_MODULE;
    if (text != nullptr) *text = it->second;
    return 0;
}

void br_RTEseSetSCPTypeName(HVDPRTE engine, const char* type, const char* module) {
    Engine* e = Find(engine);
    if (e == nullptr || type == nullptr) return;
    // A null module is stored as an empty name, which br_RTEseGetSCPModuleName reports just as it
    // does a type that was not set.
    e->links().type_modules[type] = module ? module : "";
}

const char* br_RTEseGetSCPModuleName(HVDPRTE engine, const char* type) {
    Engine* e = Find(engine);
    if (e == nullptr || type == nullptr) return "";
    const auto& map = e->links().type_modules;
    const auto it = map.find(type);
    // Points into the map entry rather than the Answer buffer, so it stays valid until that type
    // is given another module.
    return it == map.end() ? "" : it->second.c_str();
}

void br_RTEseSetLastModalDlgHandle(HVDPRTE engine, pal::HWND window) {
    if (Engine* e = Find(engine)) e->links().last_modal_dialog = window;
}

void br_RTEseNullLastModalDlgHandle(HVDPRTE engine) {
    if (Engine* e = Find(engine)) e->links().last_modal_dialog = 0;
}

pal::HWND br_RTEseGetLastModalDlgHandle(HVDPRTE engine) {
    Engine* e = Find(engine);
    return e ? e->links().last_modal_dialog : 0;
}

int br_RTEseRegisterObjectTypeToModule(HVDPRTE engine, asIScriptModule* module, const char* type, int size,
                                       int flags, int kind) {
    Engine* e = Find(engine);
    // The module serves as a guard: the type goes to the engine as a whole, but the call is
    // accepted only while that module is the innermost one being built. The behaviour and method
    // variants follow the same rule.
    if (!IsBuilding(e, module)) return asINVALID_ARG;
    return e->RegisterObjectType(type, size, flags, kind);
}

int br_RTEseRegisterObjectBehaviourToModule(HVDPRTE engine, asIScriptModule* module, const char* /*base*/,
                                            const char* type, int behaviour, const char* declaration,
                                            const asUPtr& function, int convention) {
    Engine* e = Find(engine);
    if (!IsBuilding(e, module)) return asINVALID_ARG;
    return e->RegisterObjectBehaviour(type, behaviour, declaration, function, convention);
}

int br_RTEseRegisterObjectMethodToModule(HVDPRTE engine, asIScriptModule* module, const char* /*base*/,
                                         const char* type, const char* declaration, const asUPtr& function,
                                         int convention, bool /*module_member*/) {
    Engine* e = Find(engine);
    if (!IsBuilding(e, module)) return asINVALID_ARG;
    return e->RegisterObjectMethod(type, declaration, function, convention);
}

// Appends without looking for duplicates and returns the new number of entries for this base, so
// the third entry for a base returns 3. Bad arguments give a negative code instead.
int br_RTEseAddUserCtrlMapInfo(HVDPRTE engine, const char* base, const char* declaration,
                               const asUPtr& function, int behaviour) {
    Engine* e = Find(engine);
    if (e == nullptr || base == nullptr || declaration == nullptr) return asINVALID_ARG;
    e->links().templates.push_back({base, declaration, function, behaviour});
    return br_RTEseGetUserCtrlMapInfoCount(engine, base);
}

int br_RTEseGetUserCtrlMapInfoCount(HVDPRTE engine, const char* base) {
    Engine* e = Find(engine);
    if (e == nullptr || base == nullptr) return asINVALID_ARG;
    int n = 0;
    for (const auto& t : e->links().templates)
        if (t.base == base) ++n;
    return n;
}

int br_RTEseGetTypeIdByDecl(HVDPRTE engine, const char* module, const char* declaration) {
    Engine* e = Find(engine);
    if (e == nullptr || declaration == nullptr) return asINVALID_ARG;
    // A module's own declarations are searched when the name leads to an instance. With a null or
    // unknown name the search falls back to the types registered with the engine.
    if (asIScriptModule* m = ModuleByName(e, module)) return m->GetTypeIdByDecl(declaration);
    return e->script()->GetTypeIdByDecl(declaration);
}

int br_RTEseGetMethodCount(HVDPRTE engine, int type) {
    Engine* e = Find(engine);
    const asITypeInfo* info = e && type >= 0 ? e->script()->GetTypeInfoById(type) : nullptr;
    return info ? static_cast<int>(info->GetMethodCount()) : asINVALID_TYPE;
}

int br_RTEseGetMethodIDByIndex(HVDPRTE engine, int type, int index) {
    Engine* e = Find(engine);
    const asITypeInfo* info = e && type >= 0 ? e->script()->GetTypeInfoById(type) : nullptr;
    // A negative index is refused before the cast, since -1 would become 4294967295 as an unsigned
    // value.
    if (info == nullptr || index < 0) return asINVALID_ARG;
    const asIScriptFunction* fn = info->GetMethodByIndex(static_cast<asUINT>(index));
    return fn ? fn->GetId() : static_cast<int>(asINVALID_ARG);
}

const char* br_RTEseGetFunctionDeclaration(HVDPRTE engine, int function, int /*flags*/) {
    const asIScriptFunction* fn = FunctionOf(Find(engine), function);
    return Answer(fn ? fn->GetDeclaration(true, false, true) : "");
}

const char* br_RTEseGetFunctionNameNew(HVDPRTE engine, int function, int* type) {
    const asIScriptFunction* fn = FunctionOf(Find(engine), function);
    if (fn == nullptr) return Answer("");
    // Written only when the function exists. After an empty answer the caller's variable still has
    // its former value.
    if (type != nullptr) *type = vdprte::detail::TypeCodeOf(fn->GetReturnTypeId());
    return Answer(fn->GetName());
}

const char* br_RTEseGetFunctionReturnType(HVDPRTE engine, int function) {
    Engine* e = Find(engine);
    const asIScriptFunction* fn = FunctionOf(e, function);
    if (fn == nullptr) return Answer("");
    const char* decl = e->script()->GetTypeDeclaration(fn->GetReturnTypeId(), false);
    return Answer(decl ? decl : "");
}

int br_RTEseGetFunctionIDByDecl(HVDPRTE engine, const char* module, const char* declaration) {
    Engine* e = Find(engine);
    if (e == nullptr || declaration == nullptr) return asINVALID_ARG;
    asIScriptModule* m = ModuleByName(e, module);
    // Functions have no engine-wide fallback here, unlike types in br_RTEseGetTypeIdByDecl.
    if (m == nullptr) return asNO_MODULE;
    const asIScriptFunction* fn = m->GetFunctionByDecl(declaration);
    return fn ? fn->GetId() : static_cast<int>(asNO_FUNCTION);
}

// Stores the kind on the running context, with the number itself in the pointer, so there is
// nothing to free. Outside a script call there is no active context and the kind is dropped.
void br_RTESetActiveHostKind(int kind) {
    if (asIScriptContext* ctx = asGetActiveContext())
        ctx->SetUserData(reinterpret_cast<void*>(static_cast<std::intptr_t>(kind)), kHostKindData);
}

int br_RTEGetActiveHostKind() {
    asIScriptContext* ctx = asGetActiveContext();
    // Unset user data is null and reads as 0, so a stored kind of 0 looks the same as none set.
    return ctx ? static_cast<int>(reinterpret_cast<std::intptr_t>(ctx->GetUserData(kHostKindData))) : 0;
}

int br_RTEseGetScriptSections(HVDPRTE engine, const char* module,
                              std::map<std::string, std::string>* sections, int* style) {
    Engine* e = Find(engine);
    if (e == nullptr || module == nullptr) return asINVALID_ARG;
    const auto& kept = e->links().sections;
    const auto it = kept.find(module);
    if (it == kept.end()) return asNO_MODULE;
    if (sections != nullptr) *sections = it->second.sections;
    if (style != nullptr) *style = it->second.style;
    return 0;
}

// Collects source for a later br_RTEseBuild. The name written back is the one to use for further
// sections and for the build, because it may differ from the one passed in.
int br_RTEseAddScriptSection(HVDPRTE engine, const char* instance, std::string* name, const char* section,
                             const char* text, std::size_t length) {
    Engine* e = Find(engine);
    if (e == nullptr || instance == nullptr || *instance == '\0' || section == nullptr || text == nullptr)
        return asINVALID_ARG;
    auto& pending = e->links().pending;
    std::string wanted = instance;
    // A name already pending is kept, so several sections gather under one instance. If "Main" is
    // loaded and the index is 5, the first section opens "Main#5" and the index becomes 6. Passing
    // "Main" again would open yet another instance.
    if (!pending.contains(wanted)) {
        // A name already loaded gets the next free number.
        const std::string base = wanted.substr(0, wanted.find('#'));
        while (e->FindInstance(wanted.c_str()) != nullptr)
            wanted = base + "#" + std::to_string(e->links().instance_index++);
    }
    pending[wanted].sections[section] = std::string(text, length);
    if (name != nullptr) *name = wanted;
    return 0;
}

int br_RTEseBuild(HVDPRTE engine, const char* instance) {
    Engine* e = Find(engine);
    if (e == nullptr || instance == nullptr) return asINVALID_ARG;
    auto& pending = e->links().pending;
    auto it = pending.find(instance);
    if (it == pending.end()) return asNO_MODULE;
    vdprte::detail::ModuleSections sections = std::move(it->second);
    // Taken out before compiling, so a failed build leaves nothing pending and its sections must
    // be added again.
    pending.erase(it);
    const std::string name = instance;
    // "Main#5" belongs to module "Main". A name without "#" gives npos, and substr then returns it
    // whole.
    const std::string module = name.substr(0, name.find('#'));
    const auto kept = e->links().sections.find(module);
    sections.style = kept != e->links().sections.end() ? kept->second.style : 2;
    return e->BuildInstance(name, module, sections);
}

int br_RTEseLoadAndBindAllImportedFunctions(HVDPRTE engine, const char* instance) {
    Engine* e = Find(engine);
    const auto* i = e ? e->FindInstance(instance) : nullptr;
    return i ? i->module_ptr->BindAllImportedFunctions() : static_cast<int>(asNO_MODULE);
}

int br_RTEseGetInstanceModuleIdx(HVDPRTE engine) {
    Engine* e = Find(engine);
    return e ? e->links().instance_index : 0;
}

void br_RTEseSetInstanceModuleIdx(HVDPRTE engine, int index) {
    // The index may be set back to a lower number, as br_RTEseAddScriptSection steps past names
    // that are already loaded.
    if (Engine* e = Find(engine)) e->links().instance_index = index;
}
