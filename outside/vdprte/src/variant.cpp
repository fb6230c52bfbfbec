// The "Variant" and "EVDP_VARTYPE_DEFAULT" script types, and objects of script types made by
// name from native code.

#include <atomic>

#include "engine.h"
#include "pal/com/variant.h"
#include "vdprte/vdprte.h"

namespace vdprte {

// Wraps a VARIANT in a counted heap object, so that scripts can hold it by handle and native code
// through the br_RTEVariant functions. Both sides share one count, which starts at 1 for the
// creator, and the last release clears the value and frees the object. The remaining functions
// look up an engine by its handle, register the types with it, or create and release objects by
// type name.
struct ScriptVariant {
    pal::VARIANT value;
    std::atomic<int> refs{1};
};

}  // namespace vdprte

using vdprte::ScriptVariant;

namespace {

ScriptVariant* VariantFactory() {
    return br_RTEVariantCreate(nullptr);
}

void VariantAddRef(ScriptVariant* self) {
    br_RTEVariantAddRef(self);
}

void VariantRelease(ScriptVariant* self) {
    br_RTEVariantRelease(self);
}

// Gives null for a handle that Find does not know, which each caller turns into its own failure
// result.
asIScriptEngine* ScriptOf(HVDPRTE engine) {
    vdprte::detail::Engine* e = vdprte::detail::Engine::Find(engine);
    return e != nullptr ? e->script() : nullptr;
}

}  // namespace

// Each step runs only while the earlier ones succeeded, so the caller gets the first error. Types
// registered before that error stay in the engine.
int br_RTEseRegisterVariantTypes(HVDPRTE engine) {
    using namespace AngelScript;
    asIScriptEngine* script = ScriptOf(engine);
    if (script == nullptr) return asINVALID_ARG;
    // Asking by name first lets a repeated call return before it changes the engine.
    if (script->GetTypeInfoByName("Variant") != nullptr) return asALREADY_REGISTERED;
    int r = script->RegisterObjectType("Variant", 0, asOBJ_REF);
    if (r < 0) return r;
    r = script->RegisterObjectBehaviour("Variant", asBEHAVE_FACTORY, "Variant@ f()",
                                        asFUNCTION(VariantFactory), asCALL_CDECL);
    if (r >= 0)
        r = script->RegisterObjectBehaviour("Variant", asBEHAVE_ADDREF, "void f()", asFUNCTION(VariantAddRef),
                                            asCALL_CDECL_OBJLAST);
    if (r >= 0)
        r = script->RegisterObjectBehaviour("Variant", asBEHAVE_RELEASE, "void f()",
                                            asFUNCTION(VariantRelease), asCALL_CDECL_OBJLAST);
    if (r >= 0) r = script->RegisterEnum("EVDP_VARTYPE_DEFAULT");
    if (r >= 0) r = script->RegisterEnumValue("EVDP_VARTYPE_DEFAULT", "VARTYPE_DEFAULT", 0);
    // Successful registrations may return a positive id, which is reduced to 0 here.
    return r < 0 ? r : 0;
}

// A null value gives a default VARIANT, and so does a failed copy. The caller owns the one
// reference.
ScriptVariant* br_RTEVariantCreate(const pal::VARIANT* value) {
    auto* out = new ScriptVariant;
    if (value != nullptr && pal::FAILED(pal::VariantCopy(&out->value, value))) out->value = pal::VARIANT();
    return out;
}

int br_RTEVariantAddRef(ScriptVariant* variant) {
    return variant != nullptr ? ++variant->refs : 0;
}

// The result of the atomic decrement is kept in a local, so only the call that brings the count to
// 0 clears and deletes.
int br_RTEVariantRelease(ScriptVariant* variant) {
    if (variant == nullptr) return 0;
    const int left = --variant->refs;
    if (left == 0) {
        pal::VariantClear(&variant->value);
        delete variant;
    }
    return left;
}

// Points into the object, so it is valid only while the caller holds a reference.
const pal::VARIANT* br_RTEVariantValue(const ScriptVariant* variant) {
    return variant != nullptr ? &variant->value : nullptr;
}

// Give the result back through br_RTEseReleaseScriptObject with the same type name.
void* br_RTEseCreateScriptObject(HVDPRTE engine, const char* type) {
    asIScriptEngine* script = ScriptOf(engine);
    if (script == nullptr || type == nullptr) return nullptr;
    asITypeInfo* info = script->GetTypeInfoByName(type);
    if (info == nullptr) return nullptr;
    return script->CreateScriptObject(info);
}

// The bare pointer does not tell its type, so the name is needed to find how to release it.
void br_RTEseReleaseScriptObject(HVDPRTE engine, void* object, const char* type) {
    asIScriptEngine* script = ScriptOf(engine);
    if (script == nullptr || object == nullptr || type == nullptr) return;
    if (asITypeInfo* info = script->GetTypeInfoByName(type)) script->ReleaseScriptObject(object, info);
}
