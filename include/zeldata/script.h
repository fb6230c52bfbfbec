#pragma once

// What zeldata offers to screen scripts: its script types (positions and objects of the code
// tables, field-table records, the sign-on records) and the methods it adds to the engine's
// types TZeldata, TFieldEditor, TCodeTable and TSignOn. The script engine calls
// RegisterTypeToScriptEngine once for every engine it creates.

#include <cstdint>
#include <string>

#include "qb/export.h"

namespace AngelScript {
class asIScriptGeneric;
}

using HVDPRTE = std::uint32_t;

// Registers everything with the engine: 0, or -13 when the engine has zeldata's types already.
QB_EXPORT_C int RegisterTypeToScriptEngine(HVDPRTE engine, const char* module);

namespace zeldata {

class IFieldEditorHandler;

// The value type ZELCTPOS, its comparisons with uint and the type IZelCodeTable; 0, or -13
// when they are registered already.
QB_EXPORT int ScriptEngine_RegisterBaseCodeTableType(HVDPRTE engine);
// The generic function behind "IZelCodeTable@ GetCodeTable(const String &in)": a new script
// object wrapping the code table of that key (nothing wrapped for an unknown key).
QB_EXPORT void ScriptEngine_ZelGetCodeTable(AngelScript::asIScriptGeneric* gen);
// There are no further code-table types to register; both answer 0.
QB_EXPORT int ScriptEngine_RegisterExtCodeTableTypeAll(HVDPRTE engine);
QB_EXPORT int ScriptEngine_RegisterExtCodeTableType(HVDPRTE engine, const char* name);
// The field editor handler of the script module that is running now, created for it on first
// use and kept in the module's user data; null when no script is running.
QB_EXPORT IFieldEditorHandler* GetModuleFieldEditorHandler();

// The test mode of the TSignOn getters GetCMID, GetUserType and GetCommPassword: when `iniFile`
// is set and names [VDP] UseFakeSignOn=1, they answer [SignOn] UserCMID, UserUserType and
// UserCommPassword of that file, with the defaults below where a key is missing. The mode is
// off until a caller sets a file. No password is built in: it comes from the file (the
// installation's test settings carry the old default) or from the caller.
struct SignOnTestMode {
    std::string iniFile;
    int defaultCMID = 8567;  // "08567"
    int defaultUserType = 1;
    std::string defaultCommPassword;
};
QB_EXPORT void SetSignOnTestMode(const SignOnTestMode& mode);

}  // namespace zeldata
