// Script contexts: a handle per context, preparing and running calls of module functions.

#include <map>
#include <memory>
#include <string>

#include "engine.h"
#include "pal/com/bstr.h"
#include "pal/com/variant.h"
#include "pal/text.h"

namespace vdprte::detail {

using namespace AngelScript;

namespace {

class Context {
public:
    Context(Engine& engine, asIScriptContext* ctx) : engine_(&engine), ctx_(ctx) { engine_->AddRef(); }
    ~Context() {
        ctx_->Release();
        engine_->Release();
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    asIScriptContext* ctx() const { return ctx_; }
    Engine& engine() const { return *engine_; }
    int AddRef() { return ++refs_; }
    int Release() { return --refs_; }
    int refs() const { return refs_; }

    // What the caller set for the call.
    int func_type = 0;
    bool auto_release = false;
    bool looping = false;
    pal::VARIANT* return_var = nullptr;
    int return_type = -1;
    // The engine holds the suspended call and finishes it itself (execute answered 4).
    bool kept = false;
    // The call suspended itself asking the engine to keep it.
    bool suspend_kept = false;
    // Execute or Resume is running on this context (possibly nested).
    int running = 0;

private:
    Engine* engine_;
    asIScriptContext* ctx_;
    int refs_ = 1;
};

struct ContextTable {
    std::map<HVDPRTECTX, std::unique_ptr<Context>> contexts;
    // Contexts released to 0 while their call still runs; freed when it returns.
    std::map<HVDPRTECTX, std::unique_ptr<Context>> dying;
    HVDPRTECTX next = 0x10000;

    // Contexts still alive when the process ends are left to it, as their engines are.
    ~ContextTable() {
        for (auto& entry : contexts)
            static_cast<void>(entry.second.release());
        for (auto& entry : dying)
            static_cast<void>(entry.second.release());
    }
};

ContextTable& Table() {
    static ContextTable table;
    return table;
}

Context* Find(HVDPRTECTX handle) {
    auto& contexts = Table().contexts;
    auto it = contexts.find(handle);
    return it == contexts.end() ? nullptr : it->second.get();
}

asIScriptContext* Ctx(HVDPRTECTX handle) {
    Context* c = Find(handle);
    return c ? c->ctx() : nullptr;
}

// The handle of a context, 0 for one not in the table.
HVDPRTECTX HandleOf(const asIScriptContext* ctx) {
    for (const auto& [handle, c] : Table().contexts) {
        if (c->ctx() == ctx) return handle;
    }
    return 0;
}

int StateCode(asEContextState state) {
    switch (state) {
        case asEXECUTION_FINISHED:
            return VDPRTE_EXEC_FINISHED;
        case asEXECUTION_SUSPENDED:
            return VDPRTE_EXEC_SUSPENDED;
        case asEXECUTION_ABORTED:
            return VDPRTE_EXEC_ABORTED;
        case asEXECUTION_PREPARED:
            return VDPRTE_STATE_PREPARED;
        case asEXECUTION_UNINITIALIZED:
            return VDPRTE_STATE_UNINITIALIZED;
        case asEXECUTION_ACTIVE:
            return VDPRTE_STATE_ACTIVE;
        case asEXECUTION_EXCEPTION:
        case asEXECUTION_ERROR:
            break;
    }
    return VDPRTE_STATE_FAILED;
}

void LogException(asIScriptContext* ctx) {
    const asIScriptFunction* fn = ctx->GetExceptionFunction();
    std::string where =
        fn ? std::string(fn->GetModuleName() ? fn->GetModuleName() : "") + ": " + fn->GetDeclaration()
           : std::string("?");
    Log("script exception in " + where + " line " + std::to_string(ctx->GetExceptionLineNumber()) + ": " +
        pal::FromCp949(ctx->GetExceptionString() ? ctx->GetExceptionString() : ""));
}

// Writes the finished call's result into the caller's VARIANT by the return type's code.
void StoreReturn(Context& c) {
    pal::VARIANT* v = c.return_var;
    if (v == nullptr) return;
    asIScriptContext* ctx = c.ctx();
    pal::VariantClear(v);
    switch (c.return_type) {
        case VDPRTE_TYPE_BOOL:
            v->vt = pal::VT_BOOL;
            v->boolVal = ctx->GetReturnByte() != 0 ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
            return;
        case VDPRTE_TYPE_INT8:
            v->vt = pal::VT_I1;
            v->cVal = static_cast<char>(ctx->GetReturnByte());
            return;
        case VDPRTE_TYPE_UINT8:
            v->vt = pal::VT_UI1;
            v->bVal = ctx->GetReturnByte();
            return;
        case VDPRTE_TYPE_INT16:
            v->vt = pal::VT_I2;
            v->iVal = static_cast<pal::SHORT>(ctx->GetReturnWord());
            return;
        case VDPRTE_TYPE_UINT16:
            v->vt = pal::VT_UI2;
            v->uiVal = ctx->GetReturnWord();
            return;
        case VDPRTE_TYPE_INT:
            v->vt = pal::VT_I4;
            v->lVal = static_cast<pal::LONG>(ctx->GetReturnDWord());
            return;
        case VDPRTE_TYPE_UINT:
            v->vt = pal::VT_UI4;
            v->ulVal = ctx->GetReturnDWord();
            return;
        case VDPRTE_TYPE_INT64:
            v->vt = pal::VT_I8;
            v->llVal = static_cast<pal::LONGLONG>(ctx->GetReturnQWord());
            return;
        case VDPRTE_TYPE_UINT64:
            v->vt = pal::VT_UI8;
            v->ullVal = ctx->GetReturnQWord();
            return;
        case VDPRTE_TYPE_FLOAT:
            v->vt = pal::VT_R4;
            v->fltVal = ctx->GetReturnFloat();
            return;
        case VDPRTE_TYPE_DOUBLE:
            v->vt = pal::VT_R8;
            v->dblVal = ctx->GetReturnDouble();
            return;
        case VDPRTE_TYPE_VOID:
        case -1:
            return;
        default:
            break;
    }
    // An object result: a String becomes a BSTR; other objects are not handed out.
    const asITypeInfo* type = c.engine().script()->GetTypeInfoById(c.return_type);
    if (type != nullptr && std::string_view(type->GetName()) == "String") {
        const auto* text = static_cast<const String*>(ctx->GetReturnObject());
        v->vt = pal::VT_BSTR;
        v->bstrVal = pal::com::BstrFromCp949(text ? std::string_view(text->text()) : std::string_view());
    }
}

void ReleaseHandle(HVDPRTECTX handle);

// After Execute or Resume returned from AngelScript: the result code for the caller, the
// return variable, and the references the engine drops when the call is over.
int Finish(HVDPRTECTX handle, Context& c, int r) {
    if (r < 0) return r;
    if (r == asEXECUTION_SUSPENDED) {
        if (!c.suspend_kept) return VDPRTE_EXEC_SUSPENDED;
        // The engine takes the context over until the call ends (caller's reference included).
        c.suspend_kept = false;
        c.kept = true;
        return VDPRTE_EXEC_KEPT;
    }
    int code = StateCode(static_cast<asEContextState>(r));
    if (r == asEXECUTION_EXCEPTION) {
        LogException(c.ctx());
        code = VDPRTE_EXEC_EXCEPTION;
    } else if (r == asEXECUTION_FINISHED) {
        StoreReturn(c);
    }
    // A kept call gives back the reference the engine took over; auto-release drops the
    // caller's.
    const bool drop = c.auto_release || c.kept;
    c.kept = false;
    if (drop) ReleaseHandle(handle);
    return code;
}

void ReleaseHandle(HVDPRTECTX handle) {
    ContextTable& table = Table();
    auto it = table.contexts.find(handle);
    if (it == table.contexts.end() || it->second->Release() > 0) return;
    std::unique_ptr<Context> gone = std::move(it->second);
    table.contexts.erase(it);
    if (gone->running > 0) table.dying.emplace(handle, std::move(gone));
}

// Runs AngelScript's Execute on a context of the table; keeps the context object alive
// across a release inside the call.
int RunExecute(HVDPRTECTX handle, Context& c) {
    ++c.running;
    const int r = c.ctx()->Execute();
    --c.running;
    ContextTable& table = Table();
    auto dying = table.dying.find(handle);
    if (dying != table.dying.end()) {
        if (c.running == 0) table.dying.erase(dying);
        return r < 0 ? r : StateCode(static_cast<asEContextState>(r));
    }
    return Finish(handle, c, r);
}

}  // namespace

HVDPRTECTX CreateContext(HVDPRTE engine) {
    Engine* e = Engine::Find(engine);
    if (e == nullptr) return 0;
    asIScriptContext* ctx = e->script()->CreateContext();
    if (ctx == nullptr) return 0;
    ContextTable& table = Table();
    const HVDPRTECTX handle = table.next++;
    table.contexts.emplace(handle, std::make_unique<Context>(*e, ctx));
    return handle;
}

int ContextAddRef(HVDPRTECTX context) {
    Context* c = Find(context);
    return c ? c->AddRef() : 0;
}

int ContextRelease(HVDPRTECTX context) {
    Context* c = Find(context);
    if (c == nullptr) return 0;
    const int left = c->refs() - 1;
    ReleaseHandle(context);
    return left;
}

int ContextPrepare(HVDPRTECTX context, int function, void* object) {
    Context* c = Find(context);
    if (c == nullptr) return asINVALID_ARG;
    if (c->running > 0 || c->kept) return asCONTEXT_ACTIVE;
    asIScriptFunction* fn = c->engine().script()->GetFunctionById(function);
    if (fn == nullptr || fn->GetFuncType() != asFUNC_SCRIPT) return asNO_FUNCTION;
    int r = c->ctx()->Prepare(fn);
    if (r >= 0 && object != nullptr) r = c->ctx()->SetObject(object);
    return r;
}

int ContextExecute(HVDPRTECTX context) {
    Context* c = Find(context);
    if (c == nullptr) return asINVALID_ARG;
    if (c->ctx()->GetState() != asEXECUTION_PREPARED) return asCONTEXT_NOT_PREPARED;
    return RunExecute(context, *c);
}

int ContextResume(HVDPRTECTX context) {
    Context* c = Find(context);
    if (c == nullptr) return asINVALID_ARG;
    if (c->running > 0 || c->ctx()->GetState() != asEXECUTION_SUSPENDED) return asCONTEXT_ACTIVE;
    return RunExecute(context, *c);
}

int ContextState(HVDPRTECTX context) {
    asIScriptContext* ctx = Ctx(context);
    return ctx ? StateCode(ctx->GetState()) : VDPRTE_STATE_UNINITIALIZED;
}

int ContextSuspendActive(bool engine_keeps) {
    asIScriptContext* ctx = asGetActiveContext();
    const HVDPRTECTX handle = ctx ? HandleOf(ctx) : 0;
    Context* c = Find(handle);
    if (c == nullptr) return 0;
    c->suspend_kept = engine_keeps;
    ctx->Suspend();
    return static_cast<int>(handle);
}

void ContextSetFuncType(HVDPRTECTX context, int type) {
    if (Context* c = Find(context)) {
        c->func_type = type;
        // Server replies and publications end their contexts themselves.
        c->auto_release = type == 1 || type == 2;
    }
}

int ContextFuncType(HVDPRTECTX context) {
    Context* c = Find(context);
    return c ? c->func_type : 0;
}

int ActiveFuncType() {
    asIScriptContext* ctx = asGetActiveContext();
    return ctx ? ContextFuncType(HandleOf(ctx)) : 0;
}

void ContextSetAutoRelease(HVDPRTECTX context, bool on) {
    if (Context* c = Find(context)) c->auto_release = on;
}

void ContextSetLooping(HVDPRTECTX context, bool on) {
    if (Context* c = Find(context)) c->looping = on;
}

bool ContextLooping(HVDPRTECTX context) {
    Context* c = Find(context);
    return c != nullptr && c->looping;
}

void ContextSetReturnVar(HVDPRTECTX context, int type, pal::VARIANT* variant) {
    if (Context* c = Find(context)) {
        c->return_type = type;
        c->return_var = variant;
    }
}

asIScriptContext* ContextOf(HVDPRTECTX context) {
    return Ctx(context);
}

}  // namespace vdprte::detail
