// The application's script API for builder-made screens: watch-list groups (TPortMgr), short
// groups and stock names (TCodeMgr), new-order settings (TOrder), the main program's services
// (TZelapp) with their constants, and the grid export (TIO, gridexport.cpp). Each method is a
// thin binding over a service of another library.

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "internal.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/wnd.h"
#include "rolbase/rolbase.h"
#include "vdprte/vdprte.h"
#include "zelapp/zelapp.h"
#include "zelcore/zelcore.h"
#include "zeldata/accinfo.h"
#include "zeldata/script.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"
#include "zelutil/syspath.h"

namespace zelapp::detail {

namespace {

using AngelScript::CScriptArray;
using vdprte::FunctionPtr;

// Calling conventions as the engine numbers them.
constexpr int kObjectFirst = 2;  // a plain function with the object as first parameter
constexpr int kObjectLast = 3;   // a plain function with the object last
// The function receives one asIScriptGeneric and takes its arguments and return value through it,
// instead of having them passed as native parameters.
constexpr int kGeneric = 5;

// Turns a null from a service into an empty String, since a std::string must not be built from a
// null pointer.
String Text(const char* text) {
    return String(text != nullptr ? text : "");
}

// ---- arrays ---------------------------------------------------------------------------------

void FillTexts(CScriptArray* array, const std::vector<std::string>& texts, std::size_t n) {
    // The array always ends with exactly n elements, whatever it held before. With n = 3 and the
    // single text "A" the script sees "A", "" and "", so parallel arrays keep equal lengths. The
    // array must be a String[], because each element is written to as a String.
    array->Resize(static_cast<AngelScript::asUINT>(n));
    for (std::size_t i = 0; i < n; ++i)
        static_cast<String*>(array->At(static_cast<AngelScript::asUINT>(i)))->text() =
            i < texts.size() ? texts[i] : "";
}

// ---- TPortMgr (object last) -------------------------------------------------------------------

zeldata::IVDPortMgr* Port() {
    // Asked for anew at every use and possibly null, so each binding tests it first and answers
    // with zero, false or an empty text when there is no service.
    return zeldata::zelGetIVDPortMgr();
}

}  // namespace

// The unnamed last parameter is the script object, which the service does not need. With a null
// array, no service or no groups the result is 0 and the arrays keep their old contents, so a
// script must go by the count and not by the array lengths.
pal::UINT PmGetGroupList(CScriptArray* codes, CScriptArray* names, CScriptArray* counts, void*) {
    if (codes == nullptr || names == nullptr || counts == nullptr || Port() == nullptr) return 0;
    zeldata::TextList c, n, k;
    const int count = Port()->GetGroupList(c, n, k);
    if (count <= 0) return 0;
    // All three arrays take their size from the returned count and not from their own list, so one
    // index addresses the same group in each of them.
    FillTexts(codes, c, static_cast<std::size_t>(count));
    FillTexts(names, n, static_cast<std::size_t>(count));
    FillTexts(counts, k, static_cast<std::size_t>(count));
    return static_cast<pal::UINT>(count);
}

// The future array is declared to scripts as int[], unlike the String[] arrays around it, so it
// must never be passed to FillTexts.
pal::UINT PmGetGroupItemList(int group, CScriptArray* codes, CScriptArray* names, CScriptArray* future,
                             CScriptArray* counts, void*) {
    if (codes == nullptr || names == nullptr || future == nullptr || counts == nullptr || Port() == nullptr)
        return 0;
    zeldata::TextList c, n;
    const int count = Port()->GetGroupItemList(group, c, n);
    if (count <= 0) return 0;
    const auto size = static_cast<std::size_t>(count);
    FillTexts(codes, c, size);
    FillTexts(names, n, size);
    // The watch list keeps no future flags or counts: the arrays only get their size.
    future->Resize(static_cast<AngelScript::asUINT>(size));
    counts->Resize(static_cast<AngelScript::asUINT>(size));
    return static_cast<pal::UINT>(count);
}

namespace {

bool PmIsValidGroup(int group, void*) {
    return Port() != nullptr && Port()->IsValidGroup(group);
}
String PmGetGroupName(int group, void*) {
    return Text(Port() != nullptr ? Port()->GetGroupName(group) : "");
}
// The unnamed int is the script's nFutureFlag. It is ignored, but it has to stay in the parameter
// list: the engine passes arguments by the script declaration, and dropping it would shift the
// object pointer behind it.
bool PmIsValidCodeByGroup(int group, const String& code, int, void*) {
    return Port() != nullptr && Port()->IsValidCodeByGroup(group, code.text().c_str());
}
// The count is turned into the unsigned type that the script declaration promises; without the
// service it is 0, the same as for an empty group.
pal::UINT PmGetGroupItemCount(int group, void*) {
    return Port() != nullptr ? static_cast<pal::UINT>(Port()->GetGroupItemCount(group)) : 0;
}
pal::UINT PmGetMaxItemCount(void*) {
    return Port() != nullptr ? static_cast<pal::UINT>(Port()->GetMaxItemCount()) : 0;
}
bool PmAddCodeToGroup(int group, const String& code, int, void*) {
    return Port() != nullptr && Port()->AddCodeToGroup(group, code.text().c_str());
}
bool PmDeleteCodeFromGroup(int group, const String& code, int, void*) {
    return Port() != nullptr && Port()->DeleteCodeFromGroup(group, code.text().c_str());
}
bool PmDeleteAllItems(int group, void*) {
    return Port() != nullptr && Port()->DeleteAllItems(group);
}
// Only the group, code and name reach the watch list. The future flag, quantity and buying price
// are accepted to match the script signature and are then dropped.
bool PmAddItemToGroup(int group, const String& code, const String& name, int, const String&, const String&,
                      void*) {
    return Port() != nullptr && Port()->AddItemToGroup(group, code.text().c_str(), name.text().c_str());
}
// As in PmAddItemToGroup, the flag, quantity and price are not kept. The index goes to the service
// as given, so its range is not tested here.
bool PmInsertItemToGroup(int group, int index, const String& code, const String& name, int, const String&,
                         const String&, void*) {
    return Port() != nullptr &&
           Port()->InsertItemToGroup(group, index, code.text().c_str(), name.text().c_str());
}
bool PmSetGroupName(int group, const String& name, void*) {
    return Port() != nullptr && Port()->SetGroupName(group, name.text().c_str());
}

// ---- TCodeMgr (object first) ------------------------------------------------------------------

zeldata::IStockShortGroup* Short() {
    // As with Port, the service is looked up at each use and may be null; Codes below follows the
    // same rule.
    return zeldata::zelGetIStockShortGroup();
}
zeldata::IZelTiCodeMgr* Codes() {
    return zeldata::zelGetITiCodeMgr();
}

// The service answers with a number, and anything but 0 counts as true. The object comes first in
// this group of functions, which is why they are registered with kObjectFirst.
bool CmIsValidShortGroup(void*, const String& key) {
    return Short() != nullptr && Short()->IsValidShortGroup(key.text().c_str()) != 0;
}
String CmGetShortGroupName(void*, const String& key) {
    return Text(Short() != nullptr ? Short()->GetShortGroupName(key.text().c_str()) : "");
}

}  // namespace

pal::UINT CmGetCodeListByShortGroup(void*, const String& key, CScriptArray* codes, CScriptArray* names,
                                    CScriptArray* values) {
    if (Short() == nullptr) return 0;
    zeldata::TextList c, n;
    const int count = Short()->GetCodeListByShortGroup(key.text().c_str(), c, n);
    // The arrays are filled only when all three are present, but the count is returned either way.
    // They are left untouched when the group has no codes.
    if (codes != nullptr && names != nullptr && values != nullptr && count > 0) {
        const auto size = static_cast<std::size_t>(count);
        FillTexts(codes, c, size);
        FillTexts(names, n, size);
        // The service supplies no values, so the empty list makes every element an empty text.
        // This also wipes whatever the script had left in the array.
        FillTexts(values, {}, size);
    }
    return static_cast<pal::UINT>(count);
}

namespace {

bool CmIsValidCodeByShortGroup(void*, const String& key, const String& code) {
    return Short() != nullptr &&
           Short()->IsValidCodeByShortGroup(key.text().c_str(), code.text().c_str()) != 0;
}
pal::UINT CmGetStockCodeColor(void*, const String& code) {
    return Codes() != nullptr ? static_cast<pal::UINT>(Codes()->GetStockCodeColor(code.text().c_str())) : 0;
}
String CmGetStockName(void*, const String& code) {
    return Text(Codes() != nullptr ? Codes()->GetName(code.text().c_str()) : "");
}

// ---- TOrder (object first) --------------------------------------------------------------------

// The order-setting library of the program folder, loaded for one call.
class OrderLibrary {
public:
    // A missing file or a failed load leaves the handle null, and Find then returns null as well,
    // so callers need only test the function pointer. RTLD_NOW resolves the library's functions
    // while loading, so an unresolved one fails here and not in the middle of a later call.
    OrderLibrary() {
        const auto path = pal::FindFileNoCase(std::string(GetRawSystemPath(1)) + "/rolutility2.so");
        if (path) handle_ = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // Functions obtained from Find are valid only until this runs, so the OrderLibrary object has
    // to outlive every call made through them.
    ~OrderLibrary() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    // Copies are forbidden because each copy would close the same handle again.
    OrderLibrary(const OrderLibrary&) = delete;
    OrderLibrary& operator=(const OrderLibrary&) = delete;
    // F is a function type such as void(int). Nothing checks it against the loaded symbol, so it
    // must match the library's real signature exactly.
    template <class F>
    F* Find(const char* name) const {
        return handle_ != nullptr ? reinterpret_cast<F*>(dlsym(handle_, name)) : nullptr;
    }

private:
    void* handle_ = nullptr;
};

}  // namespace

// The position is the nIndex that scripts pass: 0 reads ORDERSET_SELLQTY, 10 reads CLEARORDERQTY
// and 31 reads TICKEXCHPRICE. Reordering would silently change what existing screens read, so new
// keys belong at the end, with kOrderSettingKeyCount raised to match. Too low a count does not
// compile; too high a count leaves null keys.
const char* const kOrderSettingKeys[kOrderSettingKeyCount] = {
    "ORDERSET_SELLQTY",
    "ORDERSET_BUYQTY",
    "ORDERSET_MOCAQTY",
    "ORDERSET_SELLPRICEUNIT",
    "ORDERSET_BUYPRICEUNIT",
    "ORDERSET_SELLOP",
    "ORDERSET_BUYOP",
    "ORDERSET_MOCA",
    "ORDERSET_BS_CURPOS",
    "ORDERSET_MC_CURPOS",
    "CLEARORDERQTY",
    "CLEARORDERPRICE",
    "CLEARORDERPRICETYPE",
    "CLEARORDERNO",
    "ORDERINPUT",
    "ORDEREND",
    "CURMOVE",
    "AUTONOCHECK",
    "SELLQTY",
    "BUYQTY",
    "MOCAQTY",
    "TICKSELLPRICE",
    "TICKBUYPRICE",
    "TICKMOCAPRICE",
    "MOCAPRICE_TICK",
    "ACCOUNT_FILL",
    "ORDERSET_EXCHQTY",
    "ORDERSET_MULTIOP",
    "ORDERSET_EXCHOP",
    "EXCHQTY",
    "TICKMULTIPRICE",
    "TICKEXCHPRICE",
};

// The library expects a CWnd pointer, so the script's window handle is converted first. False can
// mean that the library or its function is missing as well as that the dialog returned 0.
bool OdShowOrderSettingDlg(void*, pal::HWND parent, int type) {
    const OrderLibrary library;
    using Dialog = std::uint8_t(int, pal::CWnd*);
    Dialog* dialog = library.Find<Dialog>("INVOKE_NEWORDERSETTING_DLG");
    return dialog != nullptr && dialog(type, pal::CWnd::FromHandle(parent)) != 0;
}

String OdGetOrderSettingData(void*, int index) {
    // An index outside the key table has no key: nothing is read.
    if (index < 0 || index >= kOrderSettingKeyCount) return String();
    const OrderLibrary library;
    using Create = void(int);
    Create* create = library.Find<Create>("INVOKE_CREATE_NEWORDERSETDATA");
    if (create == nullptr) return String();
    // The library's function runs for this index before the settings file is read, and without
    // that function the file is not read at all.
    create(index);
    const std::string file = pal::ResolvePath(std::string(GetRawSystemPath(1)) + "/user/newordersetdefj.ini");
    char value[128] = {};
    // A key that is absent from the file gives "-1", while an empty String is what a bad index or
    // a missing library gives, so scripts can tell the two apart. The buffer has room for 127
    // characters and the terminator.
    pal::Profile::GetString("NEWORDERSET_ORDER", kOrderSettingKeys[index], "-1", value, sizeof value,
                            file.c_str());
    return String(value);
}

namespace {

// ---- TZelapp (object first unless told) --------------------------------------------------------

zelcore::IZelFacility* Facility() {
    // Null when there is no facility. The TZelapp bindings that use it then do nothing or return
    // an empty result.
    return GetZelFacility();
}

// The leading 0 means that no source screen is named; ZaInvokeScreenFrom is the variant that
// supplies one.
void ZaInvokeScreen(void*, int screen, bool apply) {
    if (auto* f = Facility()) f->LT_InvokeScreen(0, screen, apply ? 1 : 0, 0);
}
// Finds the screen window that belongs to the script's root container and passes it as the source.
// Both outputs start at 0, so when the lookup sets nothing the request equals that of
// ZaInvokeScreen. The info handle is only there because the lookup fills two outputs.
bool ZaInvokeScreenFrom(void*, int screen, bool apply, pal::HWND root_container) {
    HTBI info = 0;
    pal::HWND screen_wnd = 0;
    rolbase::GetScreenFromRootContainer(root_container, &info, &screen_wnd);
    if (auto* f = Facility()) f->LT_InvokeScreen(screen_wnd, screen, apply ? 1 : 0, 0);
    return true;
}
void ZaClearGlobalCode(void*) {
    if (auto* f = Facility()) f->ClearGlobalCode();
}
void ZaSetGlobalCode(void*, int index, const String& code) {
    if (auto* f = Facility()) f->SetGlobalCode(index, code.text().c_str());
}
String ZaGetGlobalCode(void*, int index) {
    String result;
    // The facility writes straight into the text of the result, which stays empty when there is no
    // facility.
    if (auto* f = Facility()) f->GetGlobalCode(index, result.text());
    return result;
}
pal::UINT ZaGetGSACount(void*, const String& key) {
    auto* f = Facility();
    return f != nullptr ? static_cast<pal::UINT>(f->GetGSACount(key.text().c_str())) : 0;
}
String ZaGetGSAAt(void*, const String& key, int index) {
    auto* f = Facility();
    return f != nullptr ? String(f->GetGSAAt(key.text().c_str(), index)) : String();
}
// True says that the facility was there and the request was handed over; the facility's own
// outcome is not reported. The two remove functions below work the same way.
bool ZaAddGSA(void*, const String& key, const String& data) {
    auto* f = Facility();
    if (f == nullptr) return false;
    f->AddGSA(key.text().c_str(), data.text().c_str());
    return true;
}
bool ZaRemoveGSA(void*, const String& key, int index) {
    auto* f = Facility();
    if (f == nullptr) return false;
    f->RemoveGSA(key.text().c_str(), index);
    return true;
}
bool ZaRemoveAllGSA(void*, const String& key) {
    auto* f = Facility();
    if (f == nullptr) return false;
    f->RemoveAllGSA(key.text().c_str());
    return true;
}

}  // namespace

// Copies through plain vectors because the shared function knows nothing of script arrays. A
// screen without a link file gives 0 and empties both arrays, unlike the watch-list functions,
// which leave theirs alone.
pal::UINT ZaGetLinkScreenList(void*, int screen, CScriptArray* numbers, CScriptArray* names) {
    if (numbers == nullptr || names == nullptr) return 0;
    std::vector<int> found;
    std::vector<std::string> texts;
    const pal::UINT count = zelapp::GetLinkScreenList(screen, found, texts);
    // The count equals the number of entries found, so the loop stays inside the vector, and
    // FillTexts gives the names the same length.
    numbers->Resize(count);
    for (pal::UINT i = 0; i < count; ++i)
        *static_cast<int*>(numbers->At(i)) = found[i];
    FillTexts(names, texts, count);
    return count;
}

bool ZaAccessCheck(void*, int screen, std::int8_t access) {
    auto* f = Facility();
    if (f == nullptr) return false;
    const int wanted = access;  // widened with its sign: a negative value never matches
    // Every wanted bit must be granted. A code of 12 allows create (8) and read (4): asking for 4
    // gives 4 and succeeds, while asking for 6 leaves only 4 and fails. Asking for 0 always
    // succeeds once there is a facility. The mask keeps just the low byte of the code.
    return (static_cast<int>(f->GetAccessControlCode(screen) & 0xFF) & wanted) == wanted;
}

namespace {

void ZaInvokeWidget(void*, int) {}
bool ZaIsAutoPwd(void*) {
    return false;
}
// Any nonzero answer counts as signed on. This goes straight to zeldata, so unlike its neighbours
// it does not depend on the facility.
bool ZaIsSignOnedAcc(void*, const String& account) {
    return zeldata::IsSignOnUserId(account.text().c_str()) != 0;
}
bool ZaPlayVdSound(void*, pal::UINT kind, const String& comment, int link_screen, const String& code) {
    auto* f = Facility();
    return f != nullptr &&
           f->PlayVdSound(kind, comment.text().c_str(), link_screen, code.text().c_str()) != 0;
}
// Hands the whole call over to zeldata, which reads the key and sets the returned handle through
// the generic interface. That is why this one method needs kGeneric.
void ZaGetCodeTable(AngelScript::asIScriptGeneric* gen) {
    zeldata::ScriptEngine_ZelGetCodeTable(gen);
}

// ---- constants --------------------------------------------------------------------------------

struct UintConstant {
    // The engine reads the value through its address with the width named in the declaration, so a
    // "uint" text must stand beside a pal::UINT. The int8 constants have a structure of their own
    // for the same reason.
    const char* declaration;
    pal::UINT value;
};
struct Int8Constant {
    const char* declaration;
    std::int8_t value;
};

// The engine keeps the addresses: the values live as long as the library.
UintConstant g_global_codes[] = {
    {"const uint CGC_SCODE", 0},
    {"const uint CGC_ACCOUNT", 1},
    {"const uint CGC_ACC_NAME", 2},
    {"const uint CGC_SCREENKEY", 3},
    {"const uint CGC_MAECHE_GB", 4},
    {"const uint CGC_ORDER_NUM", 5},
    {"const uint CGC_VOLUME", 6},
    {"const uint CGC_PRICE", 7},
    {"const uint CGC_MAEMAE_GB", 8},
    {"const uint CGC_CREDIT_GB", 9},
    {"const uint CGC_ORDERGB", 10},
    {"const uint CGC_MODCAN_GB", 11},
    {"const uint CGC_DATE", 12},
    {"const uint CGC_SUBJECT", 13},
    {"const uint CGC_SUIKYUL", 14},
    {"const uint CGC_BUYDATE", 15},
    {"const uint CGC_JANGO_GB", 16},
    {"const uint CGC_LINKTR", 17},
    {"const uint CGC_UPJONGCODE", 18},
    {"const uint CGC_MULTICODE", 19},
    {"const uint CGC_AUTOCODE", 20},
    {"const uint CGC_URL", 21},
    {"const uint CGC_TEMPCODE", 22},
    {"const uint CGC_TRC_ENABLE", 23},
    {"const uint CGC_TRC_ENABLE_WITHAPPLY", 24},
    {"const uint CGC_SCOPE", 25},
    {"const uint CGC_THEME", 26},
    {"const uint CGC_CODE4NEWS", 27},
    {"const uint CGC_NVDR", 28},
    {"const uint CGC_ODD", 29},
    {"const uint CGC_LNK_SCRNO", 30},
    {"const uint CGC_LNK_CONTENTNO", 31},
    {"const uint CGC_LNK_COMMAND", 32},
};
// Single bits, so a script can combine them: 8 | 4 = 12 asks ZaAccessCheck for create and read
// together.
Int8Constant g_access[] = {
    {"const int8 CACT_CREATE", 8},
    {"const int8 CACT_READ", 4},
    {"const int8 CACT_UPDATE", 2},
    {"const int8 CACT_DELETE", 1},
};
// Two separate number ranges share this table: the CSND_ values start at 0 and the CWV_ values at
// 1. Only the names keep them apart, so equal numbers are no conflict.
UintConstant g_sounds_and_views[] = {
    {"const uint CSND_OFFERBID", 0},   {"const uint CSND_OFFER", 1},       {"const uint CSND_BID", 2},
    {"const uint CSND_COND_ALM", 3},   {"const uint CSND_ALERT_ALM", 4},   {"const uint CSND_CTSEL_SIG", 5},
    {"const uint CSND_CTBUY_SIG", 6},  {"const uint CSND_CONFIRMSELL", 7}, {"const uint CSND_CONFIRMBUY", 8},
    {"const uint CSND_CONSEL", 9},     {"const uint CSND_CONBUY", 10},     {"const uint CSND_BEEP", 11},
    {"const uint CWV_THEMERANK", 1},   {"const uint CWV_HOTISSUE", 2},     {"const uint CWV_NEWS", 3},
    {"const uint CWV_MEMOMANAGER", 4},
};

// The declaration is in script syntax and must agree with the native function in parameter order,
// types and return value. The compiler cannot check this, and a mismatch shows up only when a
// script makes the call.
struct Method {
    const char* declaration;
    asUPtr function;
};

// One convention applies to the whole list, so functions that take the object in different places
// cannot share a call.
void RegisterMethods(HVDPRTE engine, const char* type, std::initializer_list<Method> methods,
                     int convention) {
    for (const Method& m : methods)
        br_RTEseRegisterObjectMethod(engine, type, m.declaration, m.function, convention);
}

}  // namespace

// The first registration doubles as the test for a repeated call: -13 means that the type is
// already there, and returning at once avoids registering everything else twice.
int RegisterScriptTypes(HVDPRTE engine) {
    const int first = br_RTEseRegisterObjectType(engine, "_TempZelApp", 0, 0, 4);
    if (first == -13) return first;
    // Stands before the method lists because the engine has to know a type before methods can be
    // added to it or a declaration can name it. Apart from _TempZelApp, this function registers no
    // type directly.
    zeldata::ScriptEngine_RegisterExtCodeTableTypeAll(engine);

    // Every function in this list takes the object as its last parameter. A script array arrives
    // as a CScriptArray pointer, whatever its element type, so the element types in these texts
    // must agree with what the functions write.
    RegisterMethods(
        engine, "TPortMgr",
        {
            {"uint GetGroupList(String[] &inout astrCode, String[] &inout astrName, String[] &inout "
             "astrCount)",
             FunctionPtr(&PmGetGroupList)},
            {"bool IsValidGroup(int nGroup)", FunctionPtr(&PmIsValidGroup)},
            {"String GetGroupName(int nGroup)", FunctionPtr(&PmGetGroupName)},
            {"uint GetGroupItemList(int nGroup, String[] &inout astrCode, String[] &inout astrName, int[] "
             "&inout "
             "anFutureFlag, String[] &inout astrCount)",
             FunctionPtr(&PmGetGroupItemList)},
            {"bool IsValidCodeByGroup(int nGroup, const String &in strCode, int nFutureFlag)",
             FunctionPtr(&PmIsValidCodeByGroup)},
            {"uint GetGroupItemCount(int nGroup)", FunctionPtr(&PmGetGroupItemCount)},
            {"uint GetMaxItemCount()", FunctionPtr(&PmGetMaxItemCount)},
            {"bool AddCodeToGroup(int nGroup, String &in strCode, int nFutureFlag)",
             FunctionPtr(&PmAddCodeToGroup)},
            {"bool DeleteCodeFromGroup(int nGroup, const String &in strCode, int nFutureFlag)",
             FunctionPtr(&PmDeleteCodeFromGroup)},
            {"bool DeleteAllItems(int nGroup)", FunctionPtr(&PmDeleteAllItems)},
            {"bool AddItemToGroup(int nGroup, const String &in strCode, const String &in strName, int "
             "nFutureFlag, "
             "const String &in strQuantity, const String &in strBuyPrice)",
             FunctionPtr(&PmAddItemToGroup)},
            {"bool InsertItemToGroup(int nGroup, int nIndex, const String &in strCode, const String &in "
             "strName, int "
             "nFutureFlag, const String &in strQuantity, const String &in strBuyPrice)",
             FunctionPtr(&PmInsertItemToGroup)},
            {"bool SetGroupName(int nGroup, const String &in strGroupName)", FunctionPtr(&PmSetGroupName)},
        },
        kObjectLast);

    // From here on the functions take the object first. Registering one of them with kObjectLast
    // would hand it its arguments in the wrong places.
    RegisterMethods(
        engine, "TCodeMgr",
        {
            {"bool IsValidShortGroup(const String &in unShortGroup)", FunctionPtr(&CmIsValidShortGroup)},
            {"String GetShortGroupName(const String &in unShortGroup)", FunctionPtr(&CmGetShortGroupName)},
            {"uint GetCodeListByShortGroup(const String &in unShortGroup, String[] &inout astrCode, String[] "
             "&inout "
             "astrName, String[] &inout astrValue)",
             FunctionPtr(&CmGetCodeListByShortGroup)},
            {"bool IsValidCodeByShortGroup(const String &in unShortGroup, const String &in strCode)",
             FunctionPtr(&CmIsValidCodeByShortGroup)},
            {"uint GetStockCodeColor(const String &in strCode)", FunctionPtr(&CmGetStockCodeColor)},
            {"String GetStockName(const String &in strCode)", FunctionPtr(&CmGetStockName)},
        },
        kObjectFirst);

    RegisterMethods(
        engine, "TOrder",
        {
            {"bool ShowOrderSettingDlg(Hwnd hParent, int nType)", FunctionPtr(&OdShowOrderSettingDlg)},
            {"String GetOrderSettingData(int nIndex)", FunctionPtr(&OdGetOrderSettingData)},
        },
        kObjectFirst);

    // The loop variable has to be a reference: the engine keeps the address of the value, and a
    // copy would be gone after each pass. The "const" in the declarations is what stops scripts
    // from changing these writable tables.
    for (UintConstant& c : g_global_codes)
        br_RTEseRegisterGlobalProperty(engine, c.declaration, &c.value);
    for (Int8Constant& c : g_access)
        br_RTEseRegisterGlobalProperty(engine, c.declaration, &c.value);
    for (UintConstant& c : g_sounds_and_views)
        br_RTEseRegisterGlobalProperty(engine, c.declaration, &c.value);

    // InvokeScreen appears twice as an overload. The engine picks by the arguments, so the form
    // with a root container reaches ZaInvokeScreenFrom and the shorter one reaches ZaInvokeScreen.
    RegisterMethods(
        engine, "TZelapp",
        {
            {"void InvokeScreen(int nScreenNo, bool bGCodeApply)", FunctionPtr(&ZaInvokeScreen)},
            {"bool InvokeScreen(int nScreenNO, bool bGCodeApply, Hwnd hwndRootContainer)",
             FunctionPtr(&ZaInvokeScreenFrom)},
            {"void ClearGlobalCode()", FunctionPtr(&ZaClearGlobalCode)},
            {"void SetGlobalCode(int nGCIndex, const String &in strCode)", FunctionPtr(&ZaSetGlobalCode)},
            {"String GetGlobalCode(int nGCIndex)", FunctionPtr(&ZaGetGlobalCode)},
            {"uint GetGSACount(const String &in szKey)", FunctionPtr(&ZaGetGSACount)},
            {"String GetGSAAt(const String &in szKey, int nIndex)", FunctionPtr(&ZaGetGSAAt)},
            {"bool AddGSA(const String &in szKey, const String &in szData)", FunctionPtr(&ZaAddGSA)},
            {"bool RemoveGSA(const String &in szKey, int nIndex)", FunctionPtr(&ZaRemoveGSA)},
            {"bool RemoveAllGSA(const String &in szKey)", FunctionPtr(&ZaRemoveAllGSA)},
            {"uint GetLinkScreenList(int nScreenNumber, int[] &out anLinkScreenNumber, String[] &out "
             "astrLinkScreenName)",
             FunctionPtr(&ZaGetLinkScreenList)},
            {"void InvokeWidget(int nWidgetView)", FunctionPtr(&ZaInvokeWidget)},
            {"bool AccessCheck(int nScreenNo, const int8 nAccessType)", FunctionPtr(&ZaAccessCheck)},
            {"bool IsAutoPwd()", FunctionPtr(&ZaIsAutoPwd)},
            {"bool IsSignOnedAcc(const String &in strAccNo)", FunctionPtr(&ZaIsSignOnedAcc)},
            {"bool PlayVdSound(uint unSoundKind, const String &in strComment, int nLinkScrNo, const String "
             "&in "
             "strCode)",
             FunctionPtr(&ZaPlayVdSound)},
        },
        kObjectFirst);
    // Registered apart from the list above because it uses another calling convention. The @ in
    // the declaration makes the result an object handle.
    br_RTEseRegisterObjectMethod(engine, "TZelapp",
                                 "IZelCodeTable@ GetCodeTable(const String &in strCodeTableKey)",
                                 FunctionPtr(&ZaGetCodeTable), kGeneric);

    // Comes after the early return as well, so an engine that already has the types does not get
    // the grid export a second time.
    RegisterGridExport(engine);
    return 0;
}

}  // namespace zelapp::detail

// The module name is not used: the registration applies to the whole engine. The caller gets 0, or
// -13 when this engine was set up before.
int RegisterTypeToScriptEngine(HVDPRTE engine, const char* /*module*/) {
    return zelapp::detail::RegisterScriptTypes(engine);
}
