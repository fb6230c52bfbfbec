#pragma once

// The look-ups of the script bindings: method and event declarations, property numbers,
// enumeration constants, control type ids, the ActiveX controls that scripts may create, the
// window ids of script-created controls and two text helpers. The tables are built once, by
// the first look-up or by InitScriptBindingTables, and freed when the process ends (or by
// FreeScriptBindingTables); they are read on the UI thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qb/export.h"

namespace zelcontrol {

// One script property: its id, the script type shown to the builder ("String", "int", "uint",
// "uint64", "bool", "double", "PIMCOLOR" or ""), its name, its data type (0 boolean, 1 text,
// 2 integer, 3 double, 4 colour, 5 flag set, 7 picker, 1000 and up an enumeration) and its
// category (0 for the common properties 0 to 13, 3 for the others).
struct ScriptPropertyRecord {
    int id;
    const char* type;
    const char* name;
    int data_type;
    int category;
};

// A line of "as3axlist.dat".
struct ActiveXListEntry {
    std::string kind;
    std::string type_name;  // the script type name
    std::string prog_id;
    bool flag = false;
};

QB_EXPORT void InitScriptBindingTables();
QB_EXPORT void FreeScriptBindingTables();

// The declaration of a method id; "" when unknown.
QB_EXPORT std::string GetMethodDecl(int method_id);
// The declaration of an event id; "" when unknown.
QB_EXPORT std::string GetEventDecl(int event_id);
// The event's declaration after its first blank ("OnClick()" of "void OnClick()"); "" when
// unknown.
QB_EXPORT std::string GetEventDeclTail(int event_id);

QB_EXPORT const ScriptPropertyRecord* GetPropertyDef(int property_id);
// The id of the first property of that name, compared without case; -1 when none.
QB_EXPORT int GetPropertyIndex(std::string_view name);
// The default text of a common property (0 to 13); null for another id.
QB_EXPORT const char* GetCommonPropertyDefault(int property_id);

// The value of the constant of that exact name in the enumeration of `value_type`; when there
// is none, `fallback`, or the decimal value of the text when `fallback` is -1.
QB_EXPORT int EnumTextToValue(int value_type, std::string_view text, int fallback);
// The name of the constant with that value; "" when none.
QB_EXPORT std::string EnumValueToText(int value_type, int value);
// The names of the enumeration joined by ";" in table order; null when the type has none.
QB_EXPORT const char* GetEnumList(int value_type);
// The value type whose enumeration carries that type name (exact); -1 when none.
QB_EXPORT int GetEnumTypeIdByName(std::string_view type_name);

// Enters an enumeration of another library under `value_type` (2000 and up: names compared
// without regard to case); false when the type id is taken.
QB_EXPORT bool RegisterEnumType(int value_type, std::string_view type_name,
                                const std::vector<std::pair<std::string, int>>& constants);
// The control type id of a script type name (compared without case): 0 for an empty name,
// 533 (an ActiveX control) for a name not in the table.
QB_EXPORT int GetControlTypeId(std::string_view type_name);

QB_EXPORT const ActiveXListEntry* GetActiveXListEntry(std::string_view type_name);
// The entries of the ActiveX list in key order (their script type names).
QB_EXPORT std::vector<const ActiveXListEntry*> ActiveXListEntries();

// The colour of a colour-set entry with two factors, as its decimal text ("0" when none).
QB_EXPORT std::string MakeColorDefaultText(int colorset_index, float factor1, float factor2);
QB_EXPORT std::string ColorToText(std::uint32_t color);

// The next window id of a script-created control: 6000 to 29999, cyclically.
QB_EXPORT int NextControlId();

// The "Screen" folder with its trailing separator ("" when unknown).
QB_EXPORT std::string GetScreenFolder();

// The first run of decimal digits within the first `length` characters, as an unsigned 64-bit
// value (overflow wraps); 0 without digits, and for a sign directly before the digits.
QB_EXPORT std::uint64_t ParseLeadingUInt64(const char* text, std::size_t length);

}  // namespace zelcontrol
