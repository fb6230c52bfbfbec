/*
 * Lets a library function written for AngelScript's generic convention run when the engine's call
 * has another shape than the function's declaration. A list of Arg entries says, for each declared
 * position, whether to read an argument of the real call or the object. Invoke passes this adapter
 * to the function, which reads arguments and stores its result through the overridden methods.
 * Results reach the real call only when forwarding was requested and such a call exists. ObjectArg
 * derives the entry for the object from the parameter's text.
 */
#include "generic_call.h"

#include <utility>

namespace vdprte::detail {

using namespace AngelScript;

// Forwarding is switched off when there is no real call, so the result methods can test
// forwards_result_ alone before using call_.
RemappedGeneric::RemappedGeneric(asIScriptEngine* engine, asIScriptGeneric* call, void* object,
                                 int object_type_id, bool has_object, std::vector<Arg> args,
                                 bool forwards_result)
    : engine_(engine),
      call_(call),
      object_(object),
      object_slot_(object),
      object_type_id_(object_type_id),
      has_object_(has_object),
      args_(std::move(args)),
      forwards_result_(forwards_result && call != nullptr) {}

void RemappedGeneric::Invoke(const void* entry) {
    reinterpret_cast<void (*)(asIScriptGeneric*)>(const_cast<void*>(entry))(this);
}

asIScriptFunction* RemappedGeneric::GetFunction() const {
    return call_ ? call_->GetFunction() : nullptr;
}

// asTM_INOUTREF is the in and out bits together, so this test is true for &in, &out and &inout
// alike. The entry must not be null.
bool RemappedGeneric::ObjectIsReference(const Arg* a) const {
    return (a->flags & asTM_INOUTREF) != 0 || (a->type_id & asTYPEID_OBJHANDLE) != 0;
}

int RemappedGeneric::GetArgTypeId(asUINT arg, asDWORD* flags) const {
    const Arg* a = ArgAt(arg);
    if (a == nullptr) return asINVALID_ARG;
    // Positions are remapped through source. For a comparison whose object is operand 0, the list
    // is {kObject, 0}, so declared argument 1 reads argument 0 of the real call.
    if (IsReal(a)) return call_->GetArgTypeId(static_cast<asUINT>(a->source), flags);
    if (flags != nullptr) *flags = a->flags;
    return a->type_id;
}

// The object is never a primitive argument: the primitive getters answer 0 for it, as
// AngelScript does for an object argument.
asBYTE RemappedGeneric::GetArgByte(asUINT arg) {
    // An index out of range gives a null entry, which IsReal rejects before source is read; it
    // therefore answers 0 too. The other primitive getters work the same way.
    const Arg* a = ArgAt(arg);
    return IsReal(a) ? call_->GetArgByte(static_cast<asUINT>(a->source)) : 0;
}

asWORD RemappedGeneric::GetArgWord(asUINT arg) {
    const Arg* a = ArgAt(arg);
    return IsReal(a) ? call_->GetArgWord(static_cast<asUINT>(a->source)) : 0;
}

asDWORD RemappedGeneric::GetArgDWord(asUINT arg) {
    const Arg* a = ArgAt(arg);
    return IsReal(a) ? call_->GetArgDWord(static_cast<asUINT>(a->source)) : 0;
}

asQWORD RemappedGeneric::GetArgQWord(asUINT arg) {
    const Arg* a = ArgAt(arg);
    return IsReal(a) ? call_->GetArgQWord(static_cast<asUINT>(a->source)) : 0;
}

float RemappedGeneric::GetArgFloat(asUINT arg) {
    const Arg* a = ArgAt(arg);
    return IsReal(a) ? call_->GetArgFloat(static_cast<asUINT>(a->source)) : 0.0f;
}

double RemappedGeneric::GetArgDouble(asUINT arg) {
    const Arg* a = ArgAt(arg);
    return IsReal(a) ? call_->GetArgDouble(static_cast<asUINT>(a->source)) : 0.0;
}

void* RemappedGeneric::GetArgAddress(asUINT arg) {
    const Arg* a = ArgAt(arg);
    if (IsReal(a)) return call_->GetArgAddress(static_cast<asUINT>(a->source));
    // An object declared by value is not passed as an address, so it gives null here and is
    // reached through GetArgObject.
    return a != nullptr && ObjectIsReference(a) ? object_ : nullptr;
}

void* RemappedGeneric::GetArgObject(asUINT arg) {
    const Arg* a = ArgAt(arg);
    if (IsReal(a)) return call_->GetArgObject(static_cast<asUINT>(a->source));
    return a != nullptr ? object_ : nullptr;
}

void* RemappedGeneric::GetAddressOfArg(asUINT arg) {
    const Arg* a = ArgAt(arg);
    if (IsReal(a)) return call_->GetAddressOfArg(static_cast<asUINT>(a->source));
    // For a reference or handle the result below points into this adapter, so it is valid only
    // while the adapter lives.
    if (a == nullptr) return nullptr;
    // A reference or handle argument holds the object's address; an object by value is the
    // object itself.
    return ObjectIsReference(a) ? static_cast<void*>(&object_slot_) : object_;
}

int RemappedGeneric::GetReturnTypeId(asDWORD* flags) const {
    // Without forwarding the call presents itself as void, which matches the asINVALID_TYPE that
    // the setters then return.
    if (forwards_result_) return call_->GetReturnTypeId(flags);
    if (flags != nullptr) *flags = 0;
    return asTYPEID_VOID;
}

int RemappedGeneric::SetReturnByte(asBYTE val) {
    return forwards_result_ ? call_->SetReturnByte(val) : asINVALID_TYPE;
}
int RemappedGeneric::SetReturnWord(asWORD val) {
    return forwards_result_ ? call_->SetReturnWord(val) : asINVALID_TYPE;
}
int RemappedGeneric::SetReturnDWord(asDWORD val) {
    return forwards_result_ ? call_->SetReturnDWord(val) : asINVALID_TYPE;
}
int RemappedGeneric::SetReturnQWord(asQWORD val) {
    return forwards_result_ ? call_->SetReturnQWord(val) : asINVALID_TYPE;
}
int RemappedGeneric::SetReturnFloat(float val) {
    return forwards_result_ ? call_->SetReturnFloat(val) : asINVALID_TYPE;
}
int RemappedGeneric::SetReturnDouble(double val) {
    return forwards_result_ ? call_->SetReturnDouble(val) : asINVALID_TYPE;
}
int RemappedGeneric::SetReturnAddress(void* addr) {
    return forwards_result_ ? call_->SetReturnAddress(addr) : asINVALID_TYPE;
}
int RemappedGeneric::SetReturnObject(void* obj) {
    return forwards_result_ ? call_->SetReturnObject(obj) : asINVALID_TYPE;
}
void* RemappedGeneric::GetAddressOfReturnLocation() {
    return forwards_result_ ? call_->GetAddressOfReturnLocation() : nullptr;
}

RemappedGeneric::Arg ObjectArg(int object_type_id, std::string_view p) {
    RemappedGeneric::Arg a;
    a.type_id = object_type_id;
    // "&inout" has to be tested before "&in", which it contains. A bare & counts as inout. For
    // "const T &in x" the flags become asTM_INREF plus asTM_CONST.
    if (p.find("&inout") != std::string_view::npos) {
        a.flags = asTM_INOUTREF;
    } else if (p.find("&out") != std::string_view::npos) {
        a.flags = asTM_OUTREF;
    } else if (p.find("&in") != std::string_view::npos) {
        a.flags = asTM_INREF;
    } else if (p.find('&') != std::string_view::npos) {
        a.flags = asTM_INOUTREF;
    }
    if (p.starts_with("const")) a.flags |= asTM_CONST;
    // The handle bit alone makes ObjectIsReference true, so "T@ x" is treated as holding an
    // address although its flags stay 0.
    if (p.find('@') != std::string_view::npos) a.type_id |= asTYPEID_OBJHANDLE;
    return a;
}

}  // namespace vdprte::detail
