// Script calls of ActiveX members: arguments to VARIANTs, IDispatch::Invoke, the result back
// to the script, failures as script exceptions; a property set from its text; the behaviours
// of the script objects that stand for controls.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "activex.h"
#include "pal/com/dispcall.h"
#include "pal/com/variantconv.h"
#include "pal/text.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/scripthandles.h"

namespace zelcontrol {

using pal::FAILED;
using pal::SUCCEEDED;

namespace {

// A number of a property's text as atol reads it (leading blanks, a sign, digits; 0 without),
// held at the limits of 64 bits.
std::int64_t TextNumber(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);  // saturates at the 64-bit limits
}

using AngelScript::asDWORD;
using pal::com::ComPtr;

using DeferredFillIn = pal::HRESULT (*)(pal::EXCEPINFO*);

// The messages of the direct path are handed on as they stand (`translate` false).
void RaiseFor(asIScriptGeneric* gen, const char* format, const std::string& type_name,
              bool translate = true) {
    char text[260];
    std::snprintf(text, sizeof text, translate ? EXLC(format) : format, type_name.c_str());
    const char* function =
        gen != nullptr && gen->GetFunction() != nullptr ? gen->GetFunction()->GetName() : "";
    br_RTESetException(function, text);
}

void ClearExcepInfo(pal::EXCEPINFO& e) {
    pal::SysFreeString(e.bstrSource);
    pal::SysFreeString(e.bstrDescription);
    pal::SysFreeString(e.bstrHelpFile);
    e = pal::EXCEPINFO();
}

// The address of script argument i: the value itself or, for a reference, what it refers to.
void* ArgAddress(asIScriptGeneric* gen, int i) {
    asDWORD flags = 0;
    gen->GetArgTypeId(static_cast<AngelScript::asUINT>(i), &flags);
    if ((flags & (AngelScript::asTM_INREF | AngelScript::asTM_OUTREF)) != 0)
        return gen->GetArgAddress(static_cast<AngelScript::asUINT>(i));
    const int type_id = gen->GetArgTypeId(static_cast<AngelScript::asUINT>(i));
    if ((type_id & AngelScript::asTYPEID_MASK_OBJECT) != 0)
        return gen->GetArgObject(static_cast<AngelScript::asUINT>(i));
    return gen->GetAddressOfArg(static_cast<AngelScript::asUINT>(i));
}

template <class V>
V Read(const void* p) {
    V v{};
    if (p != nullptr) std::memcpy(&v, p, sizeof v);
    return v;
}

// Fills `out` from script argument i by the declared type; false after a script exception.
bool ArgToVariant(asIScriptGeneric* gen, int i, pal::VARTYPE declared, const std::string& type_name,
                  pal::VARIANT* out) {
    *out = pal::VARIANT();
    const void* p = ArgAddress(gen, i);
    const pal::VARTYPE base = static_cast<pal::VARTYPE>(declared & ~pal::VT_BYREF);
    if ((declared & pal::VT_BYREF) != 0) {
        switch (base) {
            case pal::VT_CY:
                RaiseFor(gen, "%s does not support VT_CY|VT_BYREF type", type_name);
                return false;
            case pal::VT_DECIMAL:
                RaiseFor(gen, "%s does not support VT_DECIMAL|VT_BYREF type", type_name);
                return false;
            case pal::VT_ARRAY:
                RaiseFor(gen, "%s does not support VT_ARRAY|VT_BYREF type", type_name);
                return false;
            case pal::VT_DISPATCH: {
                // A script object of an ActiveX type: its control, with a reference of its own.
                const auto* object = static_cast<const buActiveX*>(p);
                out->vt = pal::VT_DISPATCH;
                out->pdispVal = object != nullptr ? object->m_spControl.get() : nullptr;
                if (out->pdispVal != nullptr) out->pdispVal->AddRef();
                return true;
            }
            case pal::VT_VARIANT: {
                const int type_id = gen->GetArgTypeId(static_cast<AngelScript::asUINT>(i));
                const char* name = gen->GetEngine()->GetTypeDeclaration(type_id);
                ScriptArgToVariant(name != nullptr ? name : "", p, out);
                return true;
            }
            case pal::VT_BOOL:
            case pal::VT_EMPTY:
            case pal::VT_NULL:
                return true;
            case pal::VT_BSTR: {
                // The text goes as a BSTR of its own (a script String is no BSTR).
                const auto* s = static_cast<const String*>(p);
                out->vt = pal::VT_BSTR;
                out->bstrVal = s != nullptr ? pal::com::BstrFromCp949(s->text()) : nullptr;
                return true;
            }
            case pal::VT_UNKNOWN:
                // A script int is no interface.
                out->vt = pal::VT_I4;
                out->lVal = Read<std::int32_t>(p);
                return true;
            default:
                out->vt = declared;
                out->byref = const_cast<void*>(p);
                return true;
        }
    }
    switch (declared) {
        case pal::VT_I1:
            out->vt = declared;
            out->cVal = Read<char>(p);
            return true;
        case pal::VT_UI1:
            out->vt = declared;
            out->bVal = Read<std::uint8_t>(p);
            return true;
        case pal::VT_I2:
        case pal::VT_UI2:
            out->vt = declared;
            out->uiVal = Read<std::uint16_t>(p);
            return true;
        case pal::VT_I4:
        case pal::VT_INT:
        case pal::VT_ERROR:
        case pal::VT_UI4:
        case pal::VT_UINT:
        case pal::VT_R4:
            out->vt = declared;
            out->ulVal = Read<std::uint32_t>(p);
            return true;
        case pal::VT_I8:
        case pal::VT_UI8:
        case pal::VT_R8:
        case pal::VT_DATE:
            out->vt = declared;
            out->ullVal = Read<std::uint64_t>(p);
            return true;
        case pal::VT_BSTR: {
            const auto* s = static_cast<const String*>(p);
            out->vt = pal::VT_BSTR;
            out->bstrVal = s != nullptr ? pal::com::BstrFromCp949(s->text()) : nullptr;
            return true;
        }
        case pal::VT_BOOL:
            out->vt = pal::VT_BOOL;
            out->boolVal = Read<std::uint8_t>(p) != 0 ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
            return true;
        case pal::VT_DISPATCH: {
            const auto* object = static_cast<const buActiveX*>(p);
            out->vt = pal::VT_DISPATCH;
            out->pdispVal = object != nullptr ? object->m_spControl.get() : nullptr;
            if (out->pdispVal != nullptr) out->pdispVal->AddRef();
            return true;
        }
        case pal::VT_UNKNOWN:
            out->vt = pal::VT_I4;
            out->lVal = Read<std::int32_t>(p);
            return true;
        case pal::VT_VARIANT: {
            const int type_id = gen->GetArgTypeId(static_cast<AngelScript::asUINT>(i));
            const char* name = gen->GetEngine()->GetTypeDeclaration(type_id);
            ScriptArgToVariant(name != nullptr ? name : "", p, out);
            return true;
        }
        case pal::VT_DECIMAL:
            RaiseFor(gen, "%s does not support VT_DECIMAL type.", type_name);
            return false;
        case pal::VT_ARRAY:
            RaiseFor(gen, "%s does not support VT_ARRAY type", type_name);
            return false;
        default:
            return true;  // nothing is taken from the script
    }
}

// A zero (or empty) result for a call that did not reach the control.
void ZeroResult(asIScriptGeneric* gen) {
    asDWORD flags = 0;
    const int type_id = gen->GetReturnTypeId(&flags);
    if (type_id == AngelScript::asTYPEID_VOID) return;
    if ((flags & AngelScript::asTM_INOUTREF) != 0 || (type_id & AngelScript::asTYPEID_OBJHANDLE) != 0) {
        gen->SetReturnAddress(nullptr);
        return;
    }
    if ((type_id & AngelScript::asTYPEID_MASK_OBJECT) != 0) {
        if (gen->GetEngine()->GetTypeInfoById(type_id) != nullptr &&
            std::strcmp(gen->GetEngine()->GetTypeInfoById(type_id)->GetName(), "String") == 0) {
            String empty;
            gen->SetReturnObject(&empty);
        }
        return;
    }
    switch (gen->GetEngine()->GetSizeOfPrimitiveType(type_id)) {
        case 1:
            gen->SetReturnByte(0);
            break;
        case 2:
            gen->SetReturnWord(0);
            break;
        case 8:
            gen->SetReturnQWord(0);
            break;
        default:
            gen->SetReturnDWord(0);
            break;
    }
}

// A returned interface as a new script object of the member's return type (a windowless host
// that keeps its own reference); the script exceptions of either path when there is none.
void ReturnWrapper(asIScriptGeneric* gen, const ActiveXMemberInfo& member, pal::IUnknown* returned,
                   const std::string& type_name, bool direct) {
    if (returned == nullptr) {
        RaiseFor(gen,
                 direct ? "Can not get Idispatch pointer from %s." : "Failed to get IDispatch pointer in %s.",
                 type_name, !direct);
        return;
    }
    ComPtr<pal::IDispatch> dispatch;
    returned->QueryInterface(pal::IID_IDispatch, dispatch.put_void());
    asIScriptEngine* engine = gen->GetEngine();
    asITypeInfo* type = engine->GetTypeInfoByName(member.return_type_name.c_str());
    void* object = type != nullptr && dispatch ? engine->CreateScriptObject(type) : nullptr;
    if (object == nullptr) {
        RaiseFor(gen,
                 direct ? "Can not creat script object from %s." : "Could not create script object from %s.",
                 type_name, !direct);
        return;
    }
    auto* wrapper = static_cast<buActiveX*>(object);
    wrapper->m_pTypeInfo = FindActiveXTypeInfo(member.return_type_name);
    wrapper->m_spControl = dispatch;
    gen->SetReturnObject(object);
    engine->ReleaseScriptObject(object, type);
}

// A number of the member's return type to the script from the VARIANT's value; false for a type
// that is no number.
bool ReturnNumber(asIScriptGeneric* gen, pal::VARTYPE type, const pal::VARIANT& value) {
    switch (type) {
        case pal::VT_I1:
        case pal::VT_UI1:
            gen->SetReturnByte(value.bVal);
            return true;
        case pal::VT_I2:
        case pal::VT_UI2:
            gen->SetReturnWord(value.uiVal);
            return true;
        case pal::VT_I4:
        case pal::VT_ERROR:
        case pal::VT_UI4:
        case pal::VT_INT:
        case pal::VT_UINT:
            gen->SetReturnDWord(value.ulVal);
            return true;
        case pal::VT_I8:
        case pal::VT_UI8:
            gen->SetReturnQWord(value.ullVal);
            return true;
        case pal::VT_R4:
            gen->SetReturnFloat(value.fltVal);
            return true;
        case pal::VT_R8:
        case pal::VT_DATE:
            gen->SetReturnDouble(value.dblVal);
            return true;
        default:
            return false;
    }
}

// The result VARIANT to the script by the member's return type.
void ResultToScript(asIScriptGeneric* gen, const ActiveXMemberInfo& member, pal::VARIANT& result,
                    const std::string& type_name) {
    const pal::VARTYPE rt = member.return_type;
    if (rt == 0) return;
    if ((rt & pal::VT_BYREF) != 0) {
        const pal::VARTYPE base = static_cast<pal::VARTYPE>(rt & ~pal::VT_BYREF);
        if (base == pal::VT_BOOL && result.byref != nullptr) {
            auto* b = static_cast<pal::VARIANT_BOOL*>(result.byref);
            *b = *b == pal::VARIANT_TRUE ? 1 : 0;
        }
        gen->SetReturnAddress(result.byref);
        return;
    }
    // A control may answer in a neighbouring type (an unsigned colour for a signed one).
    const bool scalar = rt != pal::VT_DISPATCH && rt != pal::VT_VARIANT && rt != pal::VT_UNKNOWN &&
                        rt != pal::VT_BSTR && rt != pal::VT_BOOL;
    if (scalar && result.vt != rt && (result.vt & (pal::VT_BYREF | pal::VT_ARRAY)) == 0)
        pal::VariantChangeType(&result, &result, 0, rt);
    if (ReturnNumber(gen, rt, result)) return;
    switch (rt) {
        case pal::VT_BSTR: {
            String text(result.vt == pal::VT_BSTR ? pal::com::BstrToCp949(result.bstrVal) : std::string());
            gen->SetReturnObject(&text);
            return;
        }
        case pal::VT_BOOL:
            gen->SetReturnByte(result.vt == pal::VT_BOOL && result.boolVal == pal::VARIANT_TRUE ? 1 : 0);
            return;
        case pal::VT_DISPATCH:
            ReturnWrapper(gen, member, result.vt == pal::VT_DISPATCH ? result.pdispVal : nullptr, type_name,
                          false);
            return;
        case pal::VT_VARIANT: {
            vdprte::ScriptVariant* v = br_RTEVariantCreate(&result);
            gen->SetReturnObject(v);
            br_RTEVariantRelease(v);
            return;
        }
        case pal::VT_UNKNOWN:
            // Only the pointer's value reaches the script; no reference is kept for it.
            gen->SetReturnDWord(static_cast<asDWORD>(reinterpret_cast<std::uintptr_t>(result.punkVal)));
            return;
        case pal::VT_DECIMAL:
            RaiseFor(gen, "%s does not support VT_DECIMAL type.", type_name);
            return;
        default:
            return;
    }
}

// One call through Invoke; the HRESULT, or 1 when the member is not called.
pal::HRESULT InvokeByDispatch(asIScriptGeneric* gen, const ActiveXMemberInfo& member, ActiveXTypeInfo& info,
                              pal::IDispatch* control, const std::string& type_name) {
    if (member.invoke_kind == 0) return 1;
    const int count = member.param_count;
    std::vector<pal::VARIANT> args(static_cast<std::size_t>(count));
    pal::DISPID named = pal::DISPID_PROPERTYPUT;
    pal::DISPPARAMS params;
    params.cArgs = static_cast<pal::UINT>(count);
    params.rgvarg = args.empty() ? nullptr : args.data();
    if (member.invoke_kind == 4 || member.invoke_kind == 8) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &named;
    }
    const int given = std::min(count, gen->GetArgCount());
    bool ok = true;
    for (int i = 0; i < given && ok; ++i)
        ok = ArgToVariant(gen, i, member.param_types[static_cast<std::size_t>(i)], type_name,
                          &args[static_cast<std::size_t>(count - 1 - i)]);
    if (!ok) {
        // A parameter type that cannot be passed: the call is not made.
        for (pal::VARIANT& v : args)
            pal::VariantClear(&v);
        return 1;
    }
    ClearExcepInfo(info.last_exception);
    pal::VARIANT result;
    pal::UINT arg_err = static_cast<pal::UINT>(-1);
    const pal::HRESULT hr =
        control->Invoke(member.dispid, pal::GUID_NULL, 0x0800, static_cast<pal::WORD>(member.invoke_kind),
                        &params, &result, &info.last_exception, &arg_err);
    info.last_result = hr;
    for (pal::VARIANT& v : args)
        pal::VariantClear(&v);
    if (FAILED(hr)) {
        RaiseFor(gen, "An exception occurred in %s.", type_name);
        pal::VariantClear(&result);
        if (hr == pal::DISP_E_EXCEPTION && info.last_exception.pfnDeferredFillIn != nullptr)
            reinterpret_cast<DeferredFillIn>(info.last_exception.pfnDeferredFillIn)(&info.last_exception);
        return hr;
    }
    ResultToScript(gen, member, result, type_name);
    pal::VariantClear(&result);
    return hr;
}

// The result slot of a direct call to the script by the member's return type.
void DirectResultToScript(asIScriptGeneric* gen, const ActiveXMemberInfo& member, pal::VARIANT& slot,
                          const std::string& type_name) {
    if (ReturnNumber(gen, member.return_type, slot)) return;
    switch (member.return_type) {
        case 0:
        case pal::VT_CY:
        case pal::VT_UNKNOWN:
            return;
        case pal::VT_BSTR: {
            String text(pal::com::BstrToCp949(slot.bstrVal));
            pal::SysFreeString(slot.bstrVal);
            slot.bstrVal = nullptr;
            gen->SetReturnObject(&text);
            return;
        }
        case pal::VT_DISPATCH: {
            // The wrapper takes over the returned interface.
            ComPtr<pal::IUnknown> returned = ComPtr<pal::IUnknown>::Attach(slot.punkVal);
            slot.punkVal = nullptr;
            ReturnWrapper(gen, member, returned.get(), type_name, true);
            return;
        }
        case pal::VT_BOOL:
            gen->SetReturnByte(slot.boolVal == pal::VARIANT_TRUE ? 1 : 0);
            return;
        case pal::VT_VARIANT: {
            vdprte::ScriptVariant* v = br_RTEVariantCreate(&slot);
            gen->SetReturnObject(v);
            br_RTEVariantRelease(v);
            pal::VariantClear(&slot);
            return;
        }
        default:
            RaiseFor(gen, "%s does not provide this output data type", type_name, false);
            return;
    }
}

// One call through the interface's function table: the arguments by their declared types, the
// result slot last. 1 when the call was not made or failed, else 0. This platform passes each
// argument by its own type (the convention's registers and stack) rather than as a row of
// 32-bit words, so each parameter takes one script argument whatever its size.
int InvokeByVtable(asIScriptGeneric* gen, const ActiveXMemberInfo& member, pal::IDispatch* control,
                   const std::string& type_name) {
    const int count = member.param_count;
    std::vector<pal::VARIANT> args(static_cast<std::size_t>(count) + 1);
    std::vector<pal::VARTYPE> types;
    std::vector<pal::VARIANTARG*> values;
    auto clear = [&args] {
        for (pal::VARIANT& v : args)
            if ((v.vt & pal::VT_BYREF) == 0) pal::VariantClear(&v);
    };
    for (int j = 0; j < count; ++j) {
        const pal::VARTYPE declared = member.param_types[static_cast<std::size_t>(j)];
        pal::VARIANT& v = args[static_cast<std::size_t>(j)];
        if (declared == pal::VT_DECIMAL || declared == pal::VT_ARRAY) {
            RaiseFor(gen, "%s does not provide this data type.", type_name, false);
            clear();
            return 1;
        }
        if (j < gen->GetArgCount()) {
            if ((declared & pal::VT_BYREF) != 0) {
                const auto base = static_cast<pal::VARTYPE>(declared & ~pal::VT_BYREF);
                if (base == pal::VT_BSTR || base == pal::VT_DISPATCH || base == pal::VT_VARIANT ||
                    base == pal::VT_UNKNOWN) {
                    // A script String, object or Variant is no BSTR, interface or VARIANT: the
                    // control would take the script's object for one, so the call is not made.
                    RaiseFor(gen, "%s does not provide this data type.", type_name, false);
                    clear();
                    return 1;
                }
                // The script's variable itself: the control reads and writes it.
                v.vt = declared;
                v.byref = ArgAddress(gen, j);
            } else if (declared == pal::VT_UNKNOWN) {
                v.vt = pal::VT_UNKNOWN;  // a script int is no interface: none is passed
            } else {
                ArgToVariant(gen, j, declared, type_name, &v);
            }
        }
        types.push_back(declared);
        values.push_back(&v);
    }
    // The result slot, passed by its address: a whole VARIANT for VT_VARIANT, else the eight
    // bytes of its value (a BSTR, an interface, a VARIANT_BOOL or a number).
    pal::VARIANT& slot = args.back();
    pal::VARIANT slot_pointer;
    if (member.return_type != 0) {
        slot_pointer.byref = member.return_type == pal::VT_VARIANT ? static_cast<void*>(&slot)
                                                                   : static_cast<void*>(&slot.llVal);
        types.push_back(pal::VT_PTR);
        values.push_back(&slot_pointer);
    }
    if (member.callconv != pal::CC_STDCALL && member.callconv != pal::CC_CDECL) {
        RaiseFor(gen, "This call convention is not provided.", type_name, false);
        clear();
        return 1;
    }
    pal::VARIANT returned;
    const pal::HRESULT called =
        pal::DispCallFunc(control, static_cast<pal::ULONG_PTR>(member.vtable_offset),
                          static_cast<pal::CALLCONV>(member.callconv), pal::VT_HRESULT,
                          static_cast<pal::UINT>(types.size()), types.data(), values.data(), &returned);
    if (FAILED(called)) {
        RaiseFor(gen, "%s does not provide this data type.", type_name, false);
        clear();
        return 1;
    }
    const pal::HRESULT hr = returned.lVal;
    if (hr != pal::S_OK) {
        const char* message =
            hr == pal::E_NOTIMPL        ? "Not implemented."
            : hr == pal::E_NOINTERFACE  ? "No object interface is available."
            : hr == pal::E_ACCESSDENIED ? "General access denied error."
            : hr == pal::E_OUTOFMEMORY  ? "Ran out of memory"
            : hr == pal::E_INVALIDARG
                ? "An invalid parameter was passed to the returning function."
                : "An Unhandled Exception has occurred in a component in your application.(%s)";
        RaiseFor(gen, message, type_name, false);
        clear();
        return 1;
    }
    DirectResultToScript(gen, member, slot, type_name);
    clear();
    return 0;
}

void CallEntry(asIScriptGeneric* gen, int kind, bool direct = false) {
    auto* self = static_cast<buActiveX*>(gen->GetObject());
    ComPtr<pal::IDispatch> control = self != nullptr ? self->m_spControl : nullptr;
    ActiveXTypeInfo* info = self != nullptr ? self->m_pTypeInfo : nullptr;
    const std::string called = gen->GetFunction() != nullptr ? gen->GetFunction()->GetName() : "";
    const ActiveXMemberInfo* member = nullptr;
    if (control && info != nullptr) {
        if (kind == 1)
            member = FindMemberByKey(info, called, 1);
        else if (called.size() > 4)
            member = FindMemberByKey(info, std::string_view(called).substr(4), kind);
    }
    if (member == nullptr) {
        // Not called: the script still gets a defined (zero) result.
        ZeroResult(gen);
        return;
    }
    if (direct)
        InvokeByVtable(gen, *member, control.get(), self->m_strTypeName);
    else
        InvokeByDispatch(gen, *member, *info, control.get(), self->m_strTypeName);
}

}  // namespace

void ActiveXCallMethod(asIScriptGeneric* gen) {
    CallEntry(gen, 1);
}

void ActiveXGetProperty(asIScriptGeneric* gen) {
    CallEntry(gen, 2);
}

void ActiveXPutProperty(asIScriptGeneric* gen) {
    CallEntry(gen, 4);
}

void ActiveXCallMethodDirect(asIScriptGeneric* gen) {
    CallEntry(gen, 1, true);
}

void ActiveXGetPropertyDirect(asIScriptGeneric* gen) {
    CallEntry(gen, 2, true);
}

void ActiveXPutPropertyDirect(asIScriptGeneric* gen) {
    CallEntry(gen, 4, true);
}

pal::HRESULT InvokeWithText(ActiveXTypeInfo* info, pal::IDispatch* control, const ActiveXMemberInfo* member,
                            std::string_view text) {
    if (info == nullptr || control == nullptr || member == nullptr) return pal::E_POINTER;
    if (member->invoke_kind == 0) return 1;
    const int count = member->param_count;
    std::vector<pal::VARIANT> args(static_cast<std::size_t>(count));
    if (count > 0) {
        const std::string s(text);
        pal::VARIANT& v = args[static_cast<std::size_t>(count - 1)];
        const pal::VARTYPE vt = member->param_types[0];
        switch (vt) {
            case pal::VT_I2:
            case pal::VT_UI2:
                v.iVal = static_cast<pal::SHORT>(std::atoi(s.c_str()));
                break;
            case pal::VT_I4:
                // atol of a 32-bit long: held at its limits, never wrapped.
                v.lVal =
                    static_cast<pal::LONG>(std::clamp<std::int64_t>(TextNumber(s), INT32_MIN, INT32_MAX));
                break;
            case pal::VT_UI4:
            case pal::VT_UINT:
                // An unsigned property takes its whole range (a negative text keeps its 32-bit
                // pattern, as atol's result did): held at the 32-bit limits rather than at the
                // signed ones, so that the text of its own value puts that value back.
                v.ulVal =
                    static_cast<pal::ULONG>(std::clamp<std::int64_t>(TextNumber(s), INT32_MIN, UINT32_MAX));
                break;
            case pal::VT_INT:
                v.intVal = std::atoi(s.c_str());
                break;
            case pal::VT_UI1:
                v.bVal = static_cast<pal::BYTE>(std::atoi(s.c_str()));
                break;
            case pal::VT_I8:
            case pal::VT_UI8:
                // Read whole: a 64-bit property's text of its own value puts that value back
                // (a 32-bit read would cut it at 2^31).
                v.llVal = TextNumber(s);
                break;
            case pal::VT_R4:
                v.fltVal = static_cast<float>(pal::AtofC(s.c_str()));
                break;
            case pal::VT_R8:
                v.dblVal = pal::AtofC(s.c_str());
                break;
            case pal::VT_BSTR:
                v.bstrVal = pal::com::BstrFromCp949(s);
                break;
            case pal::VT_BOOL:
                v.boolVal = s == "true" ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
                break;
            default:
                // No value can be made from the text: no call, and a failure of this call
                // rather than the previous call's result, which could report a put that did
                // nothing as done.
                return pal::DISP_E_TYPEMISMATCH;
        }
        v.vt = vt;
    }
    pal::DISPID named = pal::DISPID_PROPERTYPUT;
    pal::DISPPARAMS params;
    params.cArgs = static_cast<pal::UINT>(count);
    params.rgvarg = args.empty() ? nullptr : args.data();
    if (member->invoke_kind == 4 || member->invoke_kind == 8) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &named;
    }
    ClearExcepInfo(info->last_exception);
    pal::VARIANT result;
    pal::UINT arg_err = static_cast<pal::UINT>(-1);
    const pal::HRESULT hr =
        control->Invoke(member->dispid, pal::GUID_NULL, 0x0800, static_cast<pal::WORD>(member->invoke_kind),
                        &params, &result, &info->last_exception, &arg_err);
    info->last_result = hr;
    for (pal::VARIANT& v : args)
        pal::VariantClear(&v);
    pal::VariantClear(&result);
    if (hr == pal::DISP_E_EXCEPTION && info->last_exception.pfnDeferredFillIn != nullptr)
        reinterpret_cast<DeferredFillIn>(info->last_exception.pfnDeferredFillIn)(&info->last_exception);
    return hr;
}

// ---- behaviours -------------------------------------------------------------------------------

void ActiveXConstruct(asIScriptGeneric* gen) {
    void* memory = gen->GetObject();
    asITypeInfo* type = gen->GetEngine()->GetTypeInfoById(gen->GetObjectTypeId());
    auto* control = new (memory) buActiveX(1, type != nullptr ? type->GetName() : "");
    control->m_bEngineMemory = true;
    RegisterScriptObject(memory, control);
}

void ActiveXDestruct(buActiveX* self) {
    self->~buActiveX();
}

pal::DWORD ActiveXAddRef(buActiveX* self) {
    return static_cast<pal::DWORD>(self->UnknownPart()->AddRef());
}

pal::DWORD ActiveXRelease(buActiveX* self) {
    return static_cast<pal::DWORD>(self->UnknownPart()->Release());
}

buActiveX* ActiveXAssign(buActiveX* self, const buActiveX& other) {
    if (self == &other) return self;
    self->m_spControl.reset();
    self->m_strTypeName = other.m_strTypeName;
    self->m_pTypeInfo = other.m_pTypeInfo;
    self->m_spControl = other.m_spControl;
    return self;
}

}  // namespace zelcontrol
