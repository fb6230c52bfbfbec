// Script contexts: a handle per context, preparing and running calls of module functions.

#include <map>
#include <memory>
#include <string>

#include "engine.h"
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

private:
    Engine* engine_;
    asIScriptContext* ctx_;
    int refs_ = 1;
};

struct ContextTable {
    std::map<HVDPRTECTX, std::unique_ptr<Context>> contexts;
    HVDPRTECTX next = 0x10000;

    // Contexts still alive when the process ends are left to it, as their engines are.
    ~ContextTable() {
        for (auto& entry : contexts)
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
    const int left = c->Release();
    if (left == 0) Table().contexts.erase(context);
    return left;
}

int ContextPrepare(HVDPRTECTX context, int function, void* object) {
    Context* c = Find(context);
    if (c == nullptr) return asINVALID_ARG;
    asIScriptFunction* fn = c->engine().script()->GetFunctionById(function);
    if (fn == nullptr || fn->GetFuncType() != asFUNC_SCRIPT) return asNO_FUNCTION;
    int r = c->ctx()->Prepare(fn);
    if (r >= 0 && object != nullptr) r = c->ctx()->SetObject(object);
    return r;
}

int ContextExecute(HVDPRTECTX context) {
    asIScriptContext* ctx = Ctx(context);
    if (ctx == nullptr) return asINVALID_ARG;
    const int r = ctx->Execute();
    if (r < 0) return r;
    if (r == asEXECUTION_EXCEPTION) {
        LogException(ctx);
        return VDPRTE_EXEC_EXCEPTION;
    }
    return StateCode(static_cast<asEContextState>(r));
}

int ContextState(HVDPRTECTX context) {
    asIScriptContext* ctx = Ctx(context);
    return ctx ? StateCode(ctx->GetState()) : VDPRTE_STATE_UNINITIALIZED;
}

asIScriptContext* ContextOf(HVDPRTECTX context) {
    return Ctx(context);
}

}  // namespace vdprte::detail
