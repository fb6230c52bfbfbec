// Running a script function for a UM_SCRIPTEVENT record, and the wait while a call is
// suspended.

#include <QCoreApplication>
#include <QEventLoop>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pal/com/bstr.h"
#include "zelcontrol/scriptscreen.h"

namespace zelcontrol {

using namespace AngelScript;

namespace {

constexpr std::size_t kMaxDeclaration = 260;

std::int64_t IntOf(const pal::VARIANT& v) {
    switch (v.vt & pal::VT_TYPEMASK) {
        case pal::VT_I1:
            return v.cVal;
        case pal::VT_UI1:
            return v.bVal;
        case pal::VT_I2:
            return v.iVal;
        case pal::VT_UI2:
            return v.uiVal;
        case pal::VT_I4:
        case pal::VT_INT:
        case pal::VT_ERROR:
        case pal::VT_HRESULT:
            return v.lVal;
        case pal::VT_UI4:
        case pal::VT_UINT:
            return v.ulVal;
        case pal::VT_I8:
            return v.llVal;
        case pal::VT_UI8:
            return static_cast<std::int64_t>(v.ullVal);
        case pal::VT_BOOL:
            return v.boolVal != 0 ? 1 : 0;
        case pal::VT_R4:
            return static_cast<std::int64_t>(v.fltVal);
        case pal::VT_R8:
        case pal::VT_DATE:
            return static_cast<std::int64_t>(v.dblVal);
        default:
            return 0;
    }
}

double RealOf(const pal::VARIANT& v) {
    switch (v.vt) {
        case pal::VT_R4:
            return v.fltVal;
        case pal::VT_R8:
        case pal::VT_DATE:
            return v.dblVal;
        default:
            return static_cast<double>(IntOf(v));
    }
}

bool Failed(int state) {
    return state == VDPRTE_STATE_FAILED || state == VDPRTE_STATE_UNINITIALIZED ||
           state == VDPRTE_EXEC_ABORTED;
}

// What one call owns until it is over: the Strings made for arguments and the bytes of
// by-reference bools.
struct CallArgs {
    std::vector<String*> strings;
    std::vector<std::pair<pal::VARIANT_BOOL*, std::unique_ptr<std::uint8_t>>> bools;

    void WriteBack() {
        for (auto it = bools.rbegin(); it != bools.rend(); ++it)
            *it->first = *it->second != 0 ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
    }
    void ReleaseStrings() {
        for (String* s : strings)
            s->Release();
        strings.clear();
    }
};

// Sets script argument `arg` from a VARIANT by the script parameter's type.
void SetArgument(HVDPRTECTX ctx, asIScriptEngine* as, pal::UINT arg, int type_id, asDWORD flags,
                 pal::VARIANT& v, CallArgs& owned) {
    const pal::VARTYPE vt = v.vt;
    const bool byref = (vt & pal::VT_BYREF) != 0;
    const pal::VARTYPE base = vt & pal::VT_TYPEMASK;
    if (base == pal::VT_BSTR) {
        pal::BSTR text = byref ? *static_cast<pal::BSTR*>(v.byref) : v.bstrVal;
        String* s = String::Create(pal::com::BstrToCp949(text));
        if (s == nullptr) return;
        owned.strings.push_back(s);
        br_RTEscSetArgObject(ctx, arg, s);
        return;
    }
    if (byref && base == pal::VT_BOOL) {
        auto* target = static_cast<pal::VARIANT_BOOL*>(v.byref);
        auto byte = std::make_unique<std::uint8_t>(*target != 0 ? 1 : 0);
        br_RTEscSetArgAddress(ctx, arg, byte.get());
        owned.bools.emplace_back(target, std::move(byte));
        return;
    }
    if (byref) {
        // A reference to a value goes in as its address; a reference to a currency, a VARIANT,
        // type 15, VT_VOID or any other type sets nothing.
        switch (base) {
            case pal::VT_I2:
            case pal::VT_I4:
            case pal::VT_R4:
            case pal::VT_R8:
            case pal::VT_DATE:
            case pal::VT_DISPATCH:
            case pal::VT_ERROR:
            case pal::VT_UNKNOWN:
            case pal::VT_DECIMAL:
            case pal::VT_I1:
            case pal::VT_UI1:
            case pal::VT_UI2:
            case pal::VT_UI4:
            case pal::VT_I8:
            case pal::VT_UI8:
            case pal::VT_INT:
            case pal::VT_UINT:
            case pal::VT_HRESULT:
                br_RTEscSetArgAddress(ctx, arg, v.byref);
                return;
            default:
                return;
        }
    }
    // Pointer values, a plain VT_VARIANT among them, go in as the pointer.
    if (base == pal::VT_DISPATCH || base == pal::VT_VARIANT || base == pal::VT_UNKNOWN ||
        base == pal::VT_PTR) {
        br_RTEscSetArgAddress(ctx, arg, v.byref);
        return;
    }
    switch (base) {
        case pal::VT_I2:
        case pal::VT_I4:
        case pal::VT_ERROR:
        case pal::VT_UI4:
        case pal::VT_INT:
        case pal::VT_UINT:
        case pal::VT_HRESULT:
        case pal::VT_UI2:
        case pal::VT_R4:
        case pal::VT_R8:
        case pal::VT_DATE:
        case pal::VT_BOOL:
        case pal::VT_I1:
        case pal::VT_UI1:
        case pal::VT_I8:
        case pal::VT_UI8:
            break;
        default:  // empty, null, currency, decimal, type 15, void and any other: nothing is set
            return;
    }
    static_cast<void>(as);
    static_cast<void>(flags);
    // Values go in by the width of the script's parameter, not of the VARIANT's type: the engine
    // refuses an argument of another width (a VT_I2 for an int parameter would set nothing), so
    // each value is converted to the parameter's type.
    switch (type_id) {
        case asTYPEID_BOOL:
            br_RTEscSetArgByte(ctx, arg, IntOf(v) != 0 ? 1 : 0);
            return;
        case asTYPEID_INT8:
        case asTYPEID_UINT8:
            br_RTEscSetArgByte(ctx, arg, static_cast<pal::BYTE>(IntOf(v)));
            return;
        case asTYPEID_INT16:
        case asTYPEID_UINT16:
            br_RTEscSetArgWord(ctx, arg, static_cast<pal::WORD>(IntOf(v)));
            return;
        case asTYPEID_INT64:
        case asTYPEID_UINT64:
            br_RTEscSetArgQWord(ctx, arg, static_cast<pal::ULONGLONG>(IntOf(v)));
            return;
        case asTYPEID_FLOAT:
            br_RTEscSetArgFloat(ctx, arg, static_cast<float>(RealOf(v)));
            return;
        case asTYPEID_DOUBLE:
            br_RTEscSetArgDouble(ctx, arg, RealOf(v));
            return;
        default:
            br_RTEscSetArgDWord(ctx, arg, static_cast<pal::DWORD>(IntOf(v)));
            return;
    }
}

}  // namespace

// The application's events run in place of a message pump with idle processing (the platform
// has no idle phase). A quit request made meanwhile is not taken here: it is held by the loop
// that runs the application, which ends once this call has returned; only an application that
// is already closing down ends the wait (-1).
int RunWhileSuspended(HVDPRTECTX context) {
    if (QCoreApplication::instance() == nullptr) return -1;
    br_RTEscAddRef(context);
    br_RTEscSetLooping(context, true);
    while (br_RTEscGetState(context) == VDPRTE_EXEC_SUSPENDED) {
        if (QCoreApplication::closingDown()) {
            br_RTEscSetLooping(context, false);
            br_RTEscRelease(context);
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    const int state = br_RTEscGetState(context);
    br_RTEscSetLooping(context, false);
    br_RTEscRelease(context);
    return state;
}

CScriptDispatcher::Found CScriptDispatcher::Lookup(ScriptCallInfo* call, bool* activate_bool) {
    const std::string text(call->szFunction, strnlen(call->szFunction, sizeof(call->szFunction)));
    auto cached = m_cache.find(text);
    if (cached != m_cache.end() && cached->second.id != -1) return cached->second;
    const char* module = m_strModule.c_str();
    Found f;
    if (call->nByName == 1) {
        f.id = br_RTEseGetScriptFunctionIDByName(m_hEngine, module, text.c_str(), &f.type);
    } else if (call->nArrayElement != 0) {
        const std::size_t paren = text.find('(');
        const std::string head = text.substr(0, paren);
        std::string decl;
        if (call->args.cArgs == 0 || paren == std::string::npos) {
            decl = head + "(uint unArrayIndex)";
        } else {
            decl = head + "(uint unArrayIndex, " + text.substr(paren + 1);
        }
        // The name part and the text after its "(" each hold up to 260 characters; a longer
        // one is refused rather than cut, as a cut text would name another function.
        const std::size_t tail = paren == std::string::npos ? 0 : text.size() - paren - 1;
        if (head.size() > kMaxDeclaration || tail > kMaxDeclaration) return Found{};
        f.id = br_RTEseGetScriptFunctionIDByDecl(m_hEngine, module, decl.c_str(), &f.type);
    } else {
        f.id = br_RTEseGetScriptFunctionIDByDecl(m_hEngine, module, text.c_str(), &f.type);
    }
    if (f.id >= 0) {
        m_cache[text] = f;
        return f;
    }
    f = Found{};
    const std::size_t activate = m_bControlCalls ? std::string::npos : text.find("OnActivate");
    if (activate != std::string::npos && activate > 0) {
        std::string decl = text;
        bool replaced = false;
        for (std::size_t at = decl.find("uint"); at != std::string::npos; at = decl.find("uint", at + 4)) {
            decl.replace(at, 4, "bool");
            replaced = true;
        }
        if (!replaced) return Found{};
        f.id = br_RTEseGetScriptFunctionIDByDecl(m_hEngine, module, decl.c_str(), &f.type);
        if (f.id >= 0) *activate_bool = true;
        return f.id >= 0 ? f : Found{};
    }
    const std::size_t user = text.find("_UserEvent");
    if (user != std::string::npos && user > 0) {
        const std::size_t blank = text.find(' ');
        const std::size_t start = blank == std::string::npos ? 0 : text.find_first_not_of(' ', blank);
        const std::size_t paren = text.find('(');
        if (start == std::string::npos || paren == std::string::npos || paren <= start) return Found{};
        const std::string name = text.substr(start, paren - start);
        f.id = br_RTEseGetScriptFunctionIDByName(m_hEngine, module, name.c_str(), &f.type);
        return f.id >= 0 ? f : Found{};
    }
    return Found{};
}

bool CScriptDispatcher::Dispatch(ScriptCallInfo* call) {
    m_bKept = false;
    if (m_hEngine == 0 || m_strModule.empty() || call == nullptr) return false;
    bool activate_bool = false;
    const Found f = Lookup(call, &activate_bool);
    if (f.id < 0) return false;
    const HVDPRTECTX ctx = br_RTEseCreateContext(m_hEngine);
    if (ctx == 0) return false;
    br_RTEscPrepare_NEW(ctx, f.id, nullptr, 1);

    asIScriptEngine* as = br_RTEseGetASEngine(m_hEngine);
    asIScriptFunction* fn = as ? as->GetFunctionById(f.id) : nullptr;
    const pal::UINT params = fn ? fn->GetParamCount() : 0;
    CallArgs owned;
    pal::UINT offset = 0;
    if (call->nArrayElement != 0) {
        br_RTEscSetArgDWord(ctx, 0, static_cast<pal::DWORD>(call->nArrayIndex));
        offset = 1;
    }
    for (pal::UINT i = 0; i < call->args.cArgs && i + offset < params; ++i) {
        int type_id = 0;
        asDWORD flags = 0;
        fn->GetParam(i + offset, &type_id, &flags);
        SetArgument(ctx, as, i + offset, type_id, flags, call->args.rgvarg[i], owned);
    }
    br_RTEscSetFuncType(ctx, call->wCallKind);
    if (m_bControlCalls && (call->wCallKind == 1 || call->wCallKind == 2)) {
        // A Control's server reply or publication: the engine ends the context itself, so a
        // function that waits is carried by the engine and the handler returns at once. Only a
        // call given objects of ours (Strings, the bytes of by-reference bools) is waited for,
        // as they must outlive it.
        const bool holds = !owned.strings.empty() || !owned.bools.empty();
        if (holds) br_RTEscAddRef(ctx);
        br_RTEscExecute(ctx);
        if (holds) {
            RunWhileSuspended(ctx);
            br_RTEscRelease(ctx);
        }
        owned.WriteBack();
        owned.ReleaseStrings();
        return true;
    }

    const bool no_result = f.type == -1 || f.type == VDPRTE_TYPE_VOID;
    auto result = no_result ? nullptr : std::make_unique<pal::VARIANT>();
    if (result) br_RTEscSetReturnVar(ctx, f.type, result.get());
    br_RTEscSetAutoRelease(ctx, false);
    const int r = br_RTEscExecute(ctx);
    if (r == VDPRTE_EXEC_KEPT) {
        // The engine keeps the call and ends the context itself; what it needs it copied.
        if (result) br_RTEscSetReturnVar(ctx, f.type, nullptr);
        br_RTEscSetAutoRelease(ctx, true);
        owned.ReleaseStrings();
        m_bKept = true;
        return true;
    }
    bool ran = false;
    if (r >= 0 && r != VDPRTE_EXEC_ABORTED) {
        const int state = RunWhileSuspended(ctx);
        ran = !Failed(state) && state != -1;
    }
    if (result) br_RTEscSetReturnVar(ctx, f.type, nullptr);
    br_RTEscRelease(ctx);
    if (ran) {
        owned.WriteBack();
        if (result) call->pResult = result.release();
    }
    owned.ReleaseStrings();
    return ran;
}

}  // namespace zelcontrol
