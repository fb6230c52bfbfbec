#pragma once

// The factory of String constants: a script's literals are UTF-8 in the module file and CP949
// in the String values the libraries receive.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "vdprte/vdprte.h"

namespace vdprte::detail {

class StringFactory final : public AngelScript::asIStringFactory {
public:
    const void* GetStringConstant(const char* data, AngelScript::asUINT length) override;
    int ReleaseStringConstant(const void* str) override;
    int GetRawStringData(const void* str, char* data, AngelScript::asUINT* length) const override;

private:
    struct Entry {
        std::unique_ptr<String> value;
        int uses = 0;
    };
    std::map<std::string, Entry> by_source_;                  // UTF-8 source text -> constant
    std::unordered_map<const void*, std::string> source_of_;  // constant -> its source text
};

// "DateTime" and "ImageList" (scripttypes.cpp); false when a registration failed.
bool RegisterScriptValueTypes(asIScriptEngine* script);
// "Htreeitem" (htreeitem.cpp); false when a registration failed.
bool RegisterHtreeitemType(asIScriptEngine* script);

}  // namespace vdprte::detail
