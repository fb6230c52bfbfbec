// The library's exports. Nothing thrown inside leaves through them.

#include <new>
#include <string>

#include "contexts.h"
#include "engine.h"
#include "pal/text.h"

using namespace AngelScript;
using vdprte::detail::Engine;

namespace {

// Runs an export's body; an exception becomes the fallback result.
template <class R, class F>
R Guarded(R fallback, F&& body) {
    // The fallback also fixes the return type, so callers whose fallback is an enum or a literal
    // of another type name R themselves, as in Guarded<int>(asERROR, ...). The body's own result
    // is converted to R on the way out.
    try {
        return body();
    } catch (const std::exception& e) {
        vdprte::detail::Log(std::string("internal error: ") + e.what());
    } catch (...) {
        vdprte::detail::Log("internal error");
    }
    // Reached only after one of the handlers has logged; a body that finishes returns directly
    // from the try block.
    return fallback;
}

// Guarded has to return something, so the body is wrapped in a lambda that yields a dummy 0 which
// is then dropped.
template <class F>
void GuardedVoid(F&& body) {
    Guarded(0, [&] {
        body();
        return 0;
    });
}

// The id of one script function of an instance and its return type's code.
int FunctionResult(asIScriptFunction* fn, int* type) {
    // The type code is written only here, once a function has been found. On a failed lookup the
    // caller's variable keeps the value it had.
    if (type != nullptr) *type = vdprte::detail::TypeCodeOf(fn->GetReturnTypeId());
    return fn->GetId();
}

// Gives null both for an unknown engine handle and for an unknown instance. Callers that report
// these as different errors test Engine::Find first.
asIScriptModule* ModuleOf(HVDPRTE engine, const char* instance) {
    Engine* e = Engine::Find(engine);
    const vdprte::detail::Instance* i = e ? e->FindInstance(instance) : nullptr;
    return i ? i->module_ptr : nullptr;
}

// The text arrives in code page 949. The log gets a converted copy, while the script exception
// keeps the original bytes. With no script running on this thread, the message is only logged.
void RaiseScriptException(const char* function, const char* text) {
    const std::string message = text ? text : "";
    vdprte::detail::Log(std::string(function ? function : "") + ": " + pal::FromCp949(message));
    if (asIScriptContext* ctx = asGetActiveContext()) ctx->SetException(message.c_str());
}

}  // namespace

// ---- String ------------------------------------------------------------------------------

String* String::Create(std::string_view cp949) {
    // The memory comes from AngelScript's allocator because Release returns it through
    // asCallUserFree, which ends in asFreeMem. Using plain new here would pair two different
    // allocators.
    void* memory = asAllocMem(sizeof(String));
    if (memory == nullptr) return nullptr;
    try {
        return new (memory) String(cp949);
    } catch (...) {
        // The constructor threw, so no String exists and only the raw memory is given back. The
        // caller sees null, the same answer as when the allocation itself fails.
        asFreeMem(memory);
        return nullptr;
    }
}

int String::Release() {
    // The new count is kept in a local because the object may be gone by the return statement,
    // where reading ref_count would touch freed memory.
    const int left = --ref_count;
    if (left == 0) {
        // The object was built with placement new, so destruction and freeing are two steps. The
        // destructor has to run first, while the memory is still owned.
        this->~String();
        asCallUserFree(this);
    }
    return left;
}

// ---- engine ------------------------------------------------------------------------------

HVDPRTE br_RTECreate(int mode, pal::HWND window, bool shared) {
    // HVDPRTE is named explicitly because the literal 0 would make Guarded deduce int. A result of
    // 0 means that no engine was created.
    return Guarded<HVDPRTE>(0, [&] { return Engine::Create(mode, window, shared); });
}

int br_RTEseAddRef(HVDPRTE engine) {
    Engine* e = Engine::Find(engine);
    return e ? e->AddRef() : 0;
}

// A result of 0 means either that the last reference went, and the engine with it, or that the
// handle was not in the table. In both cases the handle must not be used again.
int br_RTEseRelease(HVDPRTE engine) {
    return Guarded(0, [&] {
        Engine* e = Engine::Find(engine);
        return e ? e->Release() : 0;
    });
}

int br_RTEseGetRTEMode(HVDPRTE engine) {
    Engine* e = Engine::Find(engine);
    return e ? e->mode() : 0;
}

void br_RTEseSetVdxPath(HVDPRTE engine, const char* folder) {
    GuardedVoid([&] {
        if (Engine* e = Engine::Find(engine)) e->SetVdxPath(folder);
    });
}

asIScriptEngine* br_RTEseGetASEngine(HVDPRTE engine) {
    return Guarded<asIScriptEngine*>(nullptr, [&]() -> asIScriptEngine* {
        Engine* e = Engine::Find(engine);
        if (e == nullptr) return nullptr;
        // The types must be completed before the script engine leaves this library. Until then,
        // classes whose library does not count references lack the engine's add-ref and release
        // behaviours.
        e->CompleteTypes();
        return e->script();
    });
}

// ---- registration ------------------------------------------------------------------------

void br_RTEseBeginTypeRegistration(HVDPRTE engine) {
    Guarded<int>(0, [&] {
        // From here until the matching end call, a method that AngelScript refuses may be held
        // back because it can name a type that a later library registers. The two calls therefore
        // have to enclose the whole run of registrations.
        if (Engine* e = Engine::Find(engine)) e->BeginLibraryRegistration();
        return 0;
    });
}

void br_RTEseEndTypeRegistration(HVDPRTE engine) {
    Guarded<int>(0, [&] {
        // Methods that were held back are tried again here, so this has to come after the last
        // library has registered its types.
        if (Engine* e = Engine::Find(engine)) e->EndLibraryRegistration();
        return 0;
    });
}

int br_RTEseRegisterObjectType(HVDPRTE engine, const char* name, int size, int flags, int kind) {
    // Two failures stay apart, here and in the other registration exports: asINVALID_ARG means the
    // engine handle is unknown, asERROR means something threw. Other results come from the
    // engine's own registration method.
    return Guarded<int>(asERROR, [&] {
        Engine* e = Engine::Find(engine);
        return e ? e->RegisterObjectType(name, size, flags, kind) : asINVALID_ARG;
    });
}

int br_RTEseRegisterObjectBehaviour(HVDPRTE engine, const char* type, int behaviour, const char* declaration,
                                    const asUPtr& function, int convention) {
    return Guarded<int>(asERROR, [&] {
        Engine* e = Engine::Find(engine);
        // Behaviour and convention are passed on as the library's own numbers. Translating them is
        // the engine's work, so no caller should convert them beforehand.
        return e ? e->RegisterObjectBehaviour(type, behaviour, declaration, function, convention)
                 : asINVALID_ARG;
    });
}

int br_RTEseRegisterObjectMethod(HVDPRTE engine, const char* type, const char* declaration,
                                 const asUPtr& function, int convention) {
    return Guarded<int>(asERROR, [&] {
        Engine* e = Engine::Find(engine);
        return e ? e->RegisterObjectMethod(type, declaration, function, convention) : asINVALID_ARG;
    });
}

int br_RTEseRegisterObjectProperty(HVDPRTE engine, const char* type, const char* declaration, int offset) {
    return Guarded<int>(asERROR, [&] {
        Engine* e = Engine::Find(engine);
        return e ? e->RegisterObjectProperty(type, declaration, offset) : asINVALID_ARG;
    });
}

int br_RTEseRegisterGlobalProperty(HVDPRTE engine, const char* declaration, void* address) {
    return Guarded<int>(asERROR, [&] {
        Engine* e = Engine::Find(engine);
        return e ? e->RegisterGlobalProperty(declaration, address) : asINVALID_ARG;
    });
}

int br_RTEseRegisterGlobalBehaviour(HVDPRTE engine, int behaviour, const char* declaration,
                                    const asUPtr& function, int convention) {
    return Guarded<int>(asERROR, [&] {
        Engine* e = Engine::Find(engine);
        return e ? e->RegisterGlobalBehaviour(behaviour, declaration, function, convention) : asINVALID_ARG;
    });
}

// ---- modules -----------------------------------------------------------------------------

int br_RTEseLoadModule(HVDPRTE engine, const char* name, std::string* instance) {
    return Guarded<int>(asERROR, [&] {
        Engine* e = Engine::Find(engine);
        // The caller passes a plain module name and gets the instance name through the pointer.
        // The exports that take an instance expect that second name, which can carry a suffix such
        // as "name#2".
        return e ? e->LoadModule(name, instance) : asINVALID_ARG;
    });
}

int br_RTEseUnloadModule(HVDPRTE engine, const char* instance) {
    return Guarded<int>(asERROR, [&] {
        Engine* e = Engine::Find(engine);
        return e ? e->UnloadModule(instance) : asINVALID_ARG;
    });
}

// Takes the module name, not an instance name. An unknown engine handle simply counts as not
// loaded.
bool br_RTEseIsLoadedModule(HVDPRTE engine, const char* name) {
    Engine* e = Engine::Find(engine);
    return e != nullptr && e->IsLoaded(name);
}

int br_RTEseGetModuleStyle(HVDPRTE engine, const char* instance) {
    Engine* e = Engine::Find(engine);
    const vdprte::detail::Instance* i = e ? e->FindInstance(instance) : nullptr;
    // A style of 0 is ambiguous: it is the answer for an unknown engine or instance, and also the
    // default style of an instance.
    return i ? i->style : 0;
}

// Runs the module's _OnInitialize with the host window and returns the script's own int. A failed
// lookup returns its negative code unchanged, and later failures give asERROR, so a script that
// itself returns a negative number looks the same as a failure to the caller.
int br_RTEseInitModule(HVDPRTE engine, const char* instance, pal::HWND host) {
    int type = -1;
    const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, instance, "int _OnInitialize(Hwnd h)", &type);
    if (fn < 0) return fn;
    const HVDPRTECTX ctx = br_RTEseCreateContext(engine);
    if (ctx == 0) return asERROR;
    // Hwnd is a value object: the handle is passed as one.
    pal::DWORD handle = host;
    // The order matters: the argument slots exist only once the function is prepared, and the
    // short circuit skips the argument when preparing fails. From here on, each way out has to
    // release the context created above.
    if (br_RTEscPrepare_NEW(ctx, fn, nullptr, 0) < 0 || br_RTEscSetArgObject(ctx, 0, &handle) < 0) {
        br_RTEscRelease(ctx);
        return asERROR;
    }
    const int r = br_RTEscExecute(ctx);
    // The return value lives in the context, so it is read before the release. The cast keeps the
    // bits: a script returning -1 is read as 0xFFFFFFFF and becomes -1 again. A run that ends in
    // any state other than finished has no usable result and gives asERROR.
    const int result = r == VDPRTE_EXEC_FINISHED ? static_cast<int>(br_RTEscGetReturnDWord(ctx)) : asERROR;
    br_RTEscRelease(ctx);
    return result;
}

// The pointer refers to the instance's own string, so a caller that may unload the instance has to
// copy the name first. An unknown instance gives an empty string, never null.
const char* br_RTEseGetModuleName(HVDPRTE engine, const char* instance) {
    Engine* e = Engine::Find(engine);
    const vdprte::detail::Instance* i = e ? e->FindInstance(instance) : nullptr;
    return i ? i->module.c_str() : "";
}

void* br_RTEseGetScreenGlovalVariable(HVDPRTE engine, const char* instance) {
    return Guarded<void*>(nullptr, [&]() -> void* {
        Engine* e = Engine::Find(engine);
        asIScriptModule* m = ModuleOf(engine, instance);
        if (e == nullptr || m == nullptr) return nullptr;
        // The first global variable whose type is named Screen wins, in the module's own order;
        // later ones are not looked at.
        for (asUINT i = 0; i < m->GetGlobalVarCount(); ++i) {
            int type_id = 0;
            if (m->GetGlobalVar(i, nullptr, nullptr, &type_id) < 0) continue;
            // Primitive types have no type info, hence the null test. A handle's type id leads to
            // the type it refers to, so Screen and Screen@ both match the name and are told apart
            // below by the handle bit.
            const asITypeInfo* type = e->script()->GetTypeInfoById(type_id);
            if (type == nullptr || std::string_view(type->GetName()) != "Screen") continue;
            void* address = m->GetAddressOfGlobalVar(i);
            // A reference type's variable gives the object; a handle gives where it is kept.
            if ((type_id & asTYPEID_OBJHANDLE) != 0) return address ? *static_cast<void**>(address) : nullptr;
            return address;
        }
        return nullptr;
    });
}

int br_RTEseGetScriptFunctionIDByDecl(HVDPRTE engine, const char* instance, const char* declaration,
                                      int* type) {
    return Guarded<int>(asERROR, [&] {
        // The checks run from the outside in, so the code tells what was missing: asINVALID_ARG
        // for the engine, asNO_MODULE for the instance, asNO_FUNCTION for the function. The casts
        // give the lambda's returns one common type, which its deduced return type requires.
        if (Engine::Find(engine) == nullptr) return static_cast<int>(asINVALID_ARG);
        asIScriptModule* m = ModuleOf(engine, instance);
        if (m == nullptr) return static_cast<int>(asNO_MODULE);
        asIScriptFunction* fn = declaration ? m->GetFunctionByDecl(declaration) : nullptr;
        return fn ? FunctionResult(fn, type) : static_cast<int>(asNO_FUNCTION);
    });
}

int br_RTEseGetScriptFunctionIDByName(HVDPRTE engine, const char* instance, const char* name, int* type) {
    return Guarded<int>(asERROR, [&] {
        if (Engine::Find(engine) == nullptr) return static_cast<int>(asINVALID_ARG);
        asIScriptModule* m = ModuleOf(engine, instance);
        if (m == nullptr) return static_cast<int>(asNO_MODULE);
        if (name == nullptr) return static_cast<int>(asNO_FUNCTION);
        asIScriptFunction* found = nullptr;
        // The loop continues after a match so that overloads are noticed. With run() and run(int)
        // in the module, asking for "run" gives asMULTIPLE_FUNCTIONS rather than whichever came
        // first; such functions have to be looked up by declaration.
        for (asUINT i = 0; i < m->GetFunctionCount(); ++i) {
            asIScriptFunction* fn = m->GetFunctionByIndex(i);
            if (std::string_view(fn->GetName()) != name) continue;
            if (found != nullptr) return static_cast<int>(asMULTIPLE_FUNCTIONS);
            found = fn;
        }
        return found ? FunctionResult(found, type) : static_cast<int>(asNO_FUNCTION);
    });
}

// ---- contexts ----------------------------------------------------------------------------

HVDPRTECTX br_RTEseCreateContext(HVDPRTE engine) {
    return Guarded<HVDPRTECTX>(0, [&] { return vdprte::detail::CreateContext(engine); });
}

int br_RTEscAddRef(HVDPRTECTX context) {
    return vdprte::detail::ContextAddRef(context);
}

int br_RTEscRelease(HVDPRTECTX context) {
    return Guarded(0, [&] { return vdprte::detail::ContextRelease(context); });
}

// The last parameter is unnamed and has no effect. The object is for methods; br_RTEseInitModule
// passes null because it calls a global function.
int br_RTEscPrepare_NEW(HVDPRTECTX context, int function, void* object, int /*flag*/) {
    return Guarded<int>(asERROR, [&] { return vdprte::detail::ContextPrepare(context, function, object); });
}

namespace {

// Resolves the handle anew on each call, so an unknown context gives asINVALID_ARG and the body
// can rely on a non-null pointer.
template <class F>
int WithContext(HVDPRTECTX context, F&& body) {
    asIScriptContext* ctx = vdprte::detail::ContextOf(context);
    return ctx ? body(ctx) : asINVALID_ARG;
}

// An unknown context gives a zero value or null, which a script may also return. A caller that
// needs to know the difference has to check the execution result first.
template <class R, class F>
R ReturnOf(HVDPRTECTX context, F&& getter) {
    asIScriptContext* ctx = vdprte::detail::ContextOf(context);
    return ctx ? getter(ctx) : R{};
}

}  // namespace

// Positions count from 0. The setter has to fit the declared parameter's size, as AngelScript
// refuses a mismatch; its result code is passed back unchanged, here and in the setters below.
int br_RTEscSetArgByte(HVDPRTECTX context, pal::UINT arg, pal::BYTE value) {
    return WithContext(context, [&](asIScriptContext* c) { return c->SetArgByte(arg, value); });
}
int br_RTEscSetArgWord(HVDPRTECTX context, pal::UINT arg, pal::WORD value) {
    return WithContext(context, [&](asIScriptContext* c) { return c->SetArgWord(arg, value); });
}
int br_RTEscSetArgDWord(HVDPRTECTX context, pal::UINT arg, pal::DWORD value) {
    return WithContext(context, [&](asIScriptContext* c) { return c->SetArgDWord(arg, value); });
}
int br_RTEscSetArgQWord(HVDPRTECTX context, pal::UINT arg, pal::ULONGLONG value) {
    return WithContext(context, [&](asIScriptContext* c) { return c->SetArgQWord(arg, value); });
}
int br_RTEscSetArgFloat(HVDPRTECTX context, pal::UINT arg, float value) {
    return WithContext(context, [&](asIScriptContext* c) { return c->SetArgFloat(arg, value); });
}
int br_RTEscSetArgDouble(HVDPRTECTX context, pal::UINT arg, double value) {
    return WithContext(context, [&](asIScriptContext* c) { return c->SetArgDouble(arg, value); });
}
// Only the address is stored, so what it points to has to stay alive until the execution is over.
int br_RTEscSetArgAddress(HVDPRTECTX context, pal::UINT arg, void* address) {
    return WithContext(context, [&](asIScriptContext* c) { return c->SetArgAddress(arg, address); });
}
int br_RTEscSetArgObject(HVDPRTECTX context, pal::UINT arg, void* object) {
    // Guarded because AngelScript copies an object passed by value through the type's registered
    // behaviours, and that native code may throw.
    return Guarded<int>(asERROR, [&] {
        return WithContext(context, [&](asIScriptContext* c) { return c->SetArgObject(arg, object); });
    });
}

int br_RTEscExecute(HVDPRTECTX context) {
    return Guarded<int>(asERROR, [&] { return vdprte::detail::ContextExecute(context); });
}

void br_RTEscSetFuncType(HVDPRTECTX context, int type) {
    vdprte::detail::ContextSetFuncType(context, type);
}

int br_RTEscGetFuncType(HVDPRTECTX context) {
    return vdprte::detail::ContextFuncType(context);
}

// Takes no handle: it answers for the active context, so code called from a script can ask without
// knowing which context runs it.
int br_RTEGetActiveFuncType() {
    return vdprte::detail::ActiveFuncType();
}

void br_RTEscSetAutoRelease(HVDPRTECTX context, bool on) {
    vdprte::detail::ContextSetAutoRelease(context, on);
}

void br_RTEscSetLooping(HVDPRTECTX context, bool on) {
    vdprte::detail::ContextSetLooping(context, on);
}

bool br_RTEscIsLooping(HVDPRTECTX context) {
    return vdprte::detail::ContextLooping(context);
}

void br_RTEscSetReturnVar(HVDPRTECTX context, int type, pal::VARIANT* variant) {
    vdprte::detail::ContextSetReturnVar(context, type, variant);
}

HVDPRTECTX br_RTEscSuspendActive(bool engine_keeps) {
    // An exception gives 0, which is not a context handle, so the result has to be tested before
    // it is used.
    return Guarded<HVDPRTECTX>(
        0, [&] { return static_cast<HVDPRTECTX>(vdprte::detail::ContextSuspendActive(engine_keeps)); });
}

int br_RTEscResume(HVDPRTECTX context) {
    return Guarded<int>(asERROR, [&] { return vdprte::detail::ContextResume(context); });
}

int br_RTEscGetState(HVDPRTECTX context) {
    return vdprte::detail::ContextState(context);
}

// The context keeps its hold on the returned object. A caller that needs it beyond the next
// prepare or the context's release has to copy it or add a reference first.
void* br_RTEscGetReturn(HVDPRTECTX context) {
    return ReturnOf<void*>(context, [](asIScriptContext* c) { return c->GetReturnObject(); });
}
pal::BYTE br_RTEscGetReturnByte(HVDPRTECTX context) {
    return ReturnOf<pal::BYTE>(context, [](asIScriptContext* c) { return c->GetReturnByte(); });
}
pal::WORD br_RTEscGetReturnWord(HVDPRTECTX context) {
    return ReturnOf<pal::WORD>(context, [](asIScriptContext* c) { return c->GetReturnWord(); });
}
pal::DWORD br_RTEscGetReturnDWord(HVDPRTECTX context) {
    return ReturnOf<pal::DWORD>(context, [](asIScriptContext* c) { return c->GetReturnDWord(); });
}
pal::ULONGLONG br_RTEscGetReturnQWord(HVDPRTECTX context) {
    return ReturnOf<pal::ULONGLONG>(context, [](asIScriptContext* c) { return c->GetReturnQWord(); });
}
float br_RTEscGetReturnFloat(HVDPRTECTX context) {
    return ReturnOf<float>(context, [](asIScriptContext* c) { return c->GetReturnFloat(); });
}
double br_RTEscGetReturnDouble(HVDPRTECTX context) {
    return ReturnOf<double>(context, [](asIScriptContext* c) { return c->GetReturnDouble(); });
}

// ---- exceptions and memory ---------------------------------------------------------------

void br_RTESetException(const char* function, const char* text) {
    GuardedVoid([&] { RaiseScriptException(function, text); });
}

// Same work as br_RTESetException under a second exported name. Changes belong in
// RaiseScriptException so that the two stay alike.
void asSetException(const char* function, const char* text) {
    GuardedVoid([&] { RaiseScriptException(function, text); });
}

// Frees memory only and runs no destructor, so an object has to be destroyed first, as
// String::Release does. The memory must come from asAllocMem.
void asCallUserFree(void* memory) {
    if (memory != nullptr) asFreeMem(memory);
}
