#pragma once

// A generic call (convention 5) seen through the library's declaration where AngelScript
// calls something else: a constructor that AngelScript calls as a factory (the object is the
// memory the engine set aside), a global comparison that AngelScript calls as a method of one
// operand (the object becomes that argument again), a destructor the engine runs itself.
// Answers follow AngelScript's own generic call for the declared parameter kinds.

#include <string_view>
#include <vector>

#include "vdprte/vdprte.h"

namespace vdprte::detail {

using AngelScript::asDWORD;
using AngelScript::asUINT;

class RemappedGeneric final : public asIScriptGeneric {
public:
    // One argument of the library's declaration.
    struct Arg {
        static constexpr int kObject = -1;
        int source = kObject;  // the argument of the engine's call, or kObject: the call's object
        int type_id = 0;       // for kObject: the declared type and parameter flags
        asDWORD flags = 0;
    };

    // `call` may be null (a destructor the engine runs); then there are no real arguments.
    // `object` is what kObject arguments stand for; `has_object` tells whether the library's
    // function is a behaviour of that object (GetObject answers it) or a global function.
    RemappedGeneric(asIScriptEngine* engine, asIScriptGeneric* call, void* object, int object_type_id,
                    bool has_object, std::vector<Arg> args, bool forwards_result);

    // Runs a generic function with this call.
    void Invoke(const void* entry);

    asIScriptEngine* GetEngine() const override { return engine_; }
    asIScriptFunction* GetFunction() const override;
    void* GetAuxiliary() const override { return nullptr; }

    void* GetObject() override { return has_object_ ? object_ : nullptr; }
    int GetObjectTypeId() const override { return has_object_ ? object_type_id_ : 0; }

    int GetArgCount() const override { return static_cast<int>(args_.size()); }
    int GetArgTypeId(asUINT arg, asDWORD* flags = nullptr) const override;
    AngelScript::asBYTE GetArgByte(asUINT arg) override;
    AngelScript::asWORD GetArgWord(asUINT arg) override;
    asDWORD GetArgDWord(asUINT arg) override;
    AngelScript::asQWORD GetArgQWord(asUINT arg) override;
    float GetArgFloat(asUINT arg) override;
    double GetArgDouble(asUINT arg) override;
    void* GetArgAddress(asUINT arg) override;
    void* GetArgObject(asUINT arg) override;
    void* GetAddressOfArg(asUINT arg) override;

    int GetReturnTypeId(asDWORD* flags = nullptr) const override;
    int SetReturnByte(AngelScript::asBYTE val) override;
    int SetReturnWord(AngelScript::asWORD val) override;
    int SetReturnDWord(asDWORD val) override;
    int SetReturnQWord(AngelScript::asQWORD val) override;
    int SetReturnFloat(float val) override;
    int SetReturnDouble(double val) override;
    int SetReturnAddress(void* addr) override;
    int SetReturnObject(void* obj) override;
    void* GetAddressOfReturnLocation() override;

private:
    // The real argument behind `arg`, or nullptr when it is the object (or out of range).
    const Arg* ArgAt(asUINT arg) const { return arg < args_.size() ? &args_[arg] : nullptr; }
    bool IsReal(const Arg* a) const { return a != nullptr && a->source != Arg::kObject && call_ != nullptr; }
    bool ObjectIsReference(const Arg* a) const;

    asIScriptEngine* engine_;
    asIScriptGeneric* call_;
    void* object_;
    void* object_slot_;  // the object's address as a reference argument holds it
    int object_type_id_;
    bool has_object_;
    std::vector<Arg> args_;
    bool forwards_result_;
};

// The object as an argument declared as `param` ("const T &in x"): its flags and handle bit.
RemappedGeneric::Arg ObjectArg(int object_type_id, std::string_view param);

}  // namespace vdprte::detail
