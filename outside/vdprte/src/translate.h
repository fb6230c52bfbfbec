#pragma once

// The older engine's numbers (calling conventions, behaviours, type flags, type codes) and
// what they become on AngelScript 2.35. Every translation goes through the one table in
// translate.cpp.

#include <optional>

#include "vdprte/vdprte.h"

namespace vdprte::detail {

using AngelScript::asSFuncPtr;

enum class Convention {
    Method,      // entry(object + adjustment, arguments...)
    ObjectLast,  // entry(arguments..., object)
    Generic,     // entry(asIScriptGeneric*)
};

enum class ObjectBehaviour { Construct, Destruct, Assign, AddRef, Release };
enum class GlobalBehaviour { Equal, NotEqual };

// How a registered type lives in the engine.
enum class TypeForm {
    Empty,  // size 0: one shared object, never counted
    Value,  // a value copied by value (the older engine's primitives, and String, RECT...)
    Class,  // an object in engine memory, counted by reference
};

std::optional<Convention> ConventionOf(int code);
std::optional<ObjectBehaviour> ObjectBehaviourOf(int code);
std::optional<GlobalBehaviour> GlobalBehaviourOf(int code);
// nullopt for flags the older engine did not use.
std::optional<TypeForm> TypeFormOf(int size, int flags);

// How AngelScript calls a method, object behaviour or hidden method with the object.
struct ObjectBinding {
    asSFuncPtr ptr;
    AngelScript::asECallConvTypes conv;
};

// The binding of a record. The adjustment is applied only to methods (`with_adjustment`);
// behaviours run on the object's own address. nullopt for a plain function at an odd address
// with an adjustment, which a method record cannot carry.
std::optional<ObjectBinding> BindToObject(const asUPtr& fn, Convention c, bool with_adjustment);

// True when a method record's entry is a virtual method (1 + its offset in the object's
// table) rather than the address of code.
bool IsVirtualEntry(const void* entry);

// The function pointer of a plain function (convention 3 or 5 without an object).
asSFuncPtr FunctionFuncPtr(const asUPtr& fn, Convention c);

// The type code of a type id (VDPRTE_TYPE_*, or the id of an object type).
int TypeCodeOf(int type_id);

}  // namespace vdprte::detail
