#pragma once

// zelapp's own functions that its parts share, and the bindings that tests call directly (a
// script cannot hand them a missing array).

#include <cstdint>

#include "pal/types.h"
#include "vdprte/vdprte.h"

namespace AngelScript {
class CScriptArray;
}

namespace zelapp::detail {

using AngelScript::CScriptArray;

// Everything RegisterTypeToScriptEngine registers: 0, or -13 when the engine has it already.
int RegisterScriptTypes(HVDPRTE engine);
// The CEXT_ constants and the TIO methods.
void RegisterGridExport(HVDPRTE engine);

inline constexpr int kOrderSettingKeyCount = 32;
extern const char* const kOrderSettingKeys[kOrderSettingKeyCount];

pal::UINT PmGetGroupList(CScriptArray* codes, CScriptArray* names, CScriptArray* counts, void* object);
pal::UINT PmGetGroupItemList(int group, CScriptArray* codes, CScriptArray* names, CScriptArray* future,
                             CScriptArray* counts, void* object);
pal::UINT CmGetCodeListByShortGroup(void* object, const String& key, CScriptArray* codes, CScriptArray* names,
                                    CScriptArray* values);
pal::UINT ZaGetLinkScreenList(void* object, int screen, CScriptArray* numbers, CScriptArray* names);
bool ZaAccessCheck(void* object, int screen, std::int8_t access);
bool OdShowOrderSettingDlg(void* object, pal::HWND parent, int type);
String OdGetOrderSettingData(void* object, int index);

}  // namespace zelapp::detail
