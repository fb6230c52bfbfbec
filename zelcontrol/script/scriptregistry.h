#pragma once

// The registration of the library's script types with an engine. The engine calls
// RegisterTypeToScriptEngine once per engine before it builds a module; it registers a marker
// type, the script constants and the control types in one table, in a fixed order. Each
// control class fills its row with its registration procedure (RegisterScriptObjectType of
// scriptfactory.h for that class).

#include "qb/export.h"
#include "vdprte/vdprte.h"

// 0, or -13 when the engine already has the types.
QB_EXPORT_C int RegisterTypeToScriptEngine(HVDPRTE engine, const char* module);

namespace zelcontrol {

// Registers one type under `name`; false when the engine knew it.
using ScriptTypeRegistrar = bool (*)(HVDPRTE engine, const char* name);

// Fills the row of a type of the table ("Screen", "Button", ...); false for a name that is no
// row.
QB_EXPORT bool SetScriptTypeRegistrar(const char* name, ScriptTypeRegistrar registrar);

// What RegisterTypeToScriptEngine does, reached without the export: other libraries export the
// same name, so the library's own callers never go through the symbol.
QB_EXPORT int RegisterLibraryScriptTypes(HVDPRTE engine, const char* module);
// Makes sure a new engine knows this library's script types, also when the engine did not
// load the library from its folder.
QB_EXPORT void AttachLibraryScriptTypes(HVDPRTE engine);

// "TTempType" and the script constants; nothing when the engine has them.
QB_EXPORT void RegisterScriptGlobalConstants(HVDPRTE engine);

}  // namespace zelcontrol
