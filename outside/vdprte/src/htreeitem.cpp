// "Htreeitem": the script value of a tree item. It holds the tree's 32-bit id of the item
// (never an address); 0 stands for no item. Scripts pass it by reference and compare it with 0.

#include <new>

#include "builtin_types.h"
#include "vdprte/scripttypes.h"

namespace vdprte::detail {

namespace {

void HtreeitemConstruct(Htreeitem* self) {
    new (self) Htreeitem(0);
}
void HtreeitemConstructFrom(std::uint32_t value, Htreeitem* self) {
    new (self) Htreeitem(value);
}
std::uint32_t HtreeitemValue(const Htreeitem* self) {
    return *self;
}
bool HtreeitemEquals(const Htreeitem& other, const Htreeitem* self) {
    return *self == other;
}

}  // namespace

bool RegisterHtreeitemType(asIScriptEngine* script) {
    using namespace AngelScript;
    bool ok = true;
    auto check = [&ok](int r) {
        if (r < 0) ok = false;
    };
    check(script->RegisterObjectType("Htreeitem", sizeof(Htreeitem),
                                     asOBJ_VALUE | asOBJ_POD | asOBJ_APP_PRIMITIVE));
    check(script->RegisterObjectBehaviour("Htreeitem", asBEHAVE_CONSTRUCT, "void f()",
                                          asFUNCTION(HtreeitemConstruct), asCALL_CDECL_OBJLAST));
    check(script->RegisterObjectBehaviour("Htreeitem", asBEHAVE_CONSTRUCT, "void f(uint)",
                                          asFUNCTION(HtreeitemConstructFrom), asCALL_CDECL_OBJLAST));
    check(script->RegisterObjectMethod("Htreeitem", "uint opImplConv() const", asFUNCTION(HtreeitemValue),
                                       asCALL_CDECL_OBJLAST));
    check(script->RegisterObjectMethod("Htreeitem", "bool opEquals(const Htreeitem &in) const",
                                       asFUNCTION(HtreeitemEquals), asCALL_CDECL_OBJLAST));
    return ok;
}

}  // namespace vdprte::detail
