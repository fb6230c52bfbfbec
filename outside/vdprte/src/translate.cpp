#include "translate.h"

#include <cstdint>

namespace vdprte::detail {

using namespace AngelScript;

namespace {

enum class Family { Convention, ObjectBehaviour, GlobalBehaviour, TypeFlags, TypeCode };

// One row: a number of the older engine (or an AngelScript type id for the type codes) and
// what it means here.
struct Row {
    Family family;
    int old_value;
    int value;
};

// Type flags: the older engine described the C++ type (1 class, with 2 constructor,
// 4 assignment, 8 destructor; 16 primitive). Classes become counted objects, primitives values.
constexpr int kClass = 0;
constexpr int kPrimitive = 1;

constexpr Row kTable[] = {
    {Family::Convention, 2, static_cast<int>(Convention::Method)},
    {Family::Convention, 3, static_cast<int>(Convention::ObjectLast)},
    {Family::Convention, 5, static_cast<int>(Convention::Generic)},

    {Family::ObjectBehaviour, 0, static_cast<int>(ObjectBehaviour::Construct)},
    {Family::ObjectBehaviour, 1, static_cast<int>(ObjectBehaviour::Destruct)},
    {Family::ObjectBehaviour, 2, static_cast<int>(ObjectBehaviour::Assign)},
    {Family::ObjectBehaviour, 35, static_cast<int>(ObjectBehaviour::AddRef)},
    {Family::ObjectBehaviour, 36, static_cast<int>(ObjectBehaviour::Release)},

    {Family::GlobalBehaviour, 19, static_cast<int>(GlobalBehaviour::Equal)},
    {Family::GlobalBehaviour, 20, static_cast<int>(GlobalBehaviour::NotEqual)},

    {Family::TypeFlags, 0, kClass},
    {Family::TypeFlags, 1, kClass},
    {Family::TypeFlags, 3, kClass},
    {Family::TypeFlags, 7, kClass},
    {Family::TypeFlags, 11, kClass},
    {Family::TypeFlags, 15, kClass},
    {Family::TypeFlags, 16, kPrimitive},

    {Family::TypeCode, asTYPEID_FLOAT, VDPRTE_TYPE_FLOAT},
    {Family::TypeCode, asTYPEID_DOUBLE, VDPRTE_TYPE_DOUBLE},
    {Family::TypeCode, asTYPEID_INT32, VDPRTE_TYPE_INT},
    {Family::TypeCode, asTYPEID_INT8, VDPRTE_TYPE_INT8},
    {Family::TypeCode, asTYPEID_INT16, VDPRTE_TYPE_INT16},
    {Family::TypeCode, asTYPEID_INT64, VDPRTE_TYPE_INT64},
    {Family::TypeCode, asTYPEID_UINT32, VDPRTE_TYPE_UINT},
    {Family::TypeCode, asTYPEID_UINT8, VDPRTE_TYPE_UINT8},
    {Family::TypeCode, asTYPEID_UINT16, VDPRTE_TYPE_UINT16},
    {Family::TypeCode, asTYPEID_UINT64, VDPRTE_TYPE_UINT64},
    {Family::TypeCode, asTYPEID_BOOL, VDPRTE_TYPE_BOOL},
    {Family::TypeCode, asTYPEID_VOID, VDPRTE_TYPE_VOID},
};

std::optional<int> Lookup(Family family, int old_value) {
    for (const Row& row : kTable) {
        if (row.family == family && row.old_value == old_value) return row.value;
    }
    return std::nullopt;
}

template <class E>
std::optional<E> LookupAs(Family family, int code) {
    if (auto v = Lookup(family, code)) return static_cast<E>(*v);
    return std::nullopt;
}

}  // namespace

std::optional<Convention> ConventionOf(int code) {
    return LookupAs<Convention>(Family::Convention, code);
}

std::optional<ObjectBehaviour> ObjectBehaviourOf(int code) {
    return LookupAs<ObjectBehaviour>(Family::ObjectBehaviour, code);
}

std::optional<GlobalBehaviour> GlobalBehaviourOf(int code) {
    return LookupAs<GlobalBehaviour>(Family::GlobalBehaviour, code);
}

std::optional<TypeForm> TypeFormOf(int size, int flags) {
    auto kind = Lookup(Family::TypeFlags, flags);
    if (!kind || size < 0) return std::nullopt;
    if (size == 0) return TypeForm::Empty;
    if (*kind == kPrimitive) return size <= 8 ? std::optional(TypeForm::Value) : std::nullopt;
    return TypeForm::Class;
}

bool IsVirtualEntry(const void* entry) {
    // Code is never mapped below the lowest address Linux lets a process map (64 KiB); a
    // table offset plus 1 is odd and small. A plain function may lie at an odd address.
    const auto bits = reinterpret_cast<std::uintptr_t>(entry);
    return (bits & 1u) != 0 && bits < 0x10000u;
}

std::optional<ObjectBinding> BindToObject(const asUPtr& fn, Convention c, bool with_adjustment) {
    switch (c) {
        case Convention::Generic:
            return ObjectBinding{FunctionFuncPtr(fn, c), asCALL_GENERIC};
        case Convention::ObjectLast:
            return ObjectBinding{FunctionFuncPtr(fn, c), asCALL_CDECL_OBJLAST};
        case Convention::Method:
            break;
    }
    const std::ptrdiff_t adjustment = with_adjustment ? fn.adjustment : 0;
    const bool is_virtual = IsVirtualEntry(fn.entry);
    // Without adjustment a non-virtual method is called as entry(object, arguments...), which
    // also serves plain functions that take the object first, wherever they lie.
    if (!is_virtual && adjustment == 0) return ObjectBinding{FunctionFuncPtr(fn, c), asCALL_CDECL_OBJFIRST};
    if (!is_virtual && (reinterpret_cast<std::uintptr_t>(fn.entry) & 1u) != 0) return std::nullopt;
    // A method pointer as the compiler encodes it: the entry (or the table offset) and the
    // this-adjustment.
    struct {
        const void* entry;
        std::ptrdiff_t adjustment;
    } method{fn.entry, adjustment};
    asSFuncPtr p(3);
    p.CopyMethodPtr(&method, sizeof method);
    return ObjectBinding{p, asCALL_THISCALL};
}

asSFuncPtr FunctionFuncPtr(const asUPtr& fn, Convention c) {
    asSFuncPtr p(c == Convention::Generic ? 1 : 2);
    p.ptr.f.func = reinterpret_cast<asFUNCTION_t>(const_cast<void*>(fn.entry));
    return p;
}

int TypeCodeOf(int type_id) {
    if (auto code = Lookup(Family::TypeCode, type_id)) return *code;
    // An enumeration is a 32-bit int.
    if ((type_id & asTYPEID_MASK_OBJECT) == 0 && (type_id & asTYPEID_OBJHANDLE) == 0) return VDPRTE_TYPE_INT;
    return type_id;
}

}  // namespace vdprte::detail
