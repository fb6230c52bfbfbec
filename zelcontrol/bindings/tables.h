#pragma once

// The static tables of the script bindings (tables.cpp); the look-ups over them are in
// zelcontrol/scriptbind.h.

#include <cstddef>
#include <iterator>
#include <string>

#include "zelcontrol/scriptbind.h"

namespace zelcontrol::bindings {

struct CommonPropertyDefault {
    int property_id;
    const char* text;
};

struct ScriptEnumConstant {
    int value_type;
    int value;
    const char* name;
};

struct ScriptDecl {
    int id;
    const char* declaration;
};

extern const ScriptPropertyRecord kScriptPropertyTable[];
extern const std::size_t kScriptPropertyCount;
extern const CommonPropertyDefault kCommonPropertyDefaults[];
extern const std::size_t kCommonPropertyDefaultCount;
extern const ScriptEnumConstant kScriptEnumConstantTable[];
extern const std::size_t kScriptEnumConstantCount;
extern const ScriptDecl kScriptMethodDeclTable[];
extern const std::size_t kScriptMethodDeclCount;
extern const ScriptDecl kScriptEventDeclTable[];
extern const std::size_t kScriptEventDeclCount;

// Reads the ActiveX list anew from another file than the program folder's "as3axlist.dat".
void ReloadActiveXList(const std::string& path);

}  // namespace zelcontrol::bindings
