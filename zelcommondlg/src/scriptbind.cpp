// The library's script bindings: the four order-description types, TFormat.URLAppendToken, the
// global constants of the symbol selection and watch-list dialogs, and the TDlg methods that
// open the dialogs. Scripts pass lists of texts as String[]; the wrappers copy them into and out
// of the facility's global string arrays, which the dialogs read and write by name.

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <QApplication>
#include <QThread>

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>

#include "reportdlg.h"
#include "vdprte/vdprte.h"
#include "webtoken.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelcore/zelcore.h"

// The quantity, price and symbol search windows of the control library (its exports).
QB_EXPORT_C int zelInvokeSelectQtyDlg(int mode, int x, int y, pal::HWND owner, std::string* result);
QB_EXPORT_C pal::BOOL zelInvokeSelectPriceDlg(const char* code, double current, double upper, double lower,
                                              double last, int x, int y, pal::HWND parent,
                                              std::string* result);
// The 64-bit style travels as two 32-bit halves, low half first; StyleLow and StyleHigh make them
// from the script's uint64.
QB_EXPORT_C int zelInvokeCodeSearchDlg(std::uint32_t styleLo, std::uint32_t styleHi, pal::HWND parent,
                                       std::string& code, std::string& name);
// The extended style's two halves come before the ordinary style's, and all four have the same
// type, so the compiler would not notice a swap.
QB_EXPORT_C int zelInvokeCodeSearchDlgEx(std::uint32_t extLo, std::uint32_t extHi, std::uint32_t styleLo,
                                         std::uint32_t styleHi, pal::HWND parent, std::string& code,
                                         std::string& name);

namespace zelcommondlg {

namespace {

using AngelScript::asUINT;
using AngelScript::CScriptArray;
using vdprte::FunctionPtr;

// How the engine calls a registered function, and its behaviour numbers.
constexpr int kCallAsMethod = 2;    // the object first (methods and plain functions alike)
constexpr int kCallObjectLast = 3;  // a plain function that receives the object last
constexpr int kBehaviourConstruct = 0;
constexpr int kBehaviourAddRef = 35;
constexpr int kBehaviourRelease = 36;
constexpr int kTypeFlagsCounted = 3;  // a class whose references the library counts
constexpr int kTypeKind = 4;
// The engine's answer when a name is taken already; RegisterScriptTypes uses it to detect a
// repeated registration.
constexpr int kAlreadyRegistered = -13;

// ---- order-description types -------------------------------------------------------------------

// A block the engine allocates: the reference count, then the String fields.
template <std::size_t N>
struct OrderDescription {
    // The count stands before the strings, so the place where the fields begin does not depend on
    // N.
    std::int32_t refs;
    String fields[N];
};

// Turns raw engine memory into a live block. The count starts at 1 for the reference the creator
// holds, and each String is built in place because the memory holds no objects yet. A null block
// is left alone.
template <std::size_t N>
void OrderDescriptionConstruct(void* memory) {
    if (memory == nullptr) return;
    auto* self = static_cast<OrderDescription<N>*>(memory);
    self->refs = 1;
    for (String& field : self->fields)
        new (&field) String();
}

// Returns the count after the increment, as the "uint f()" declaration it is registered under
// requires.
template <std::size_t N>
pal::UINT OrderDescriptionAddRef(void* self) {
    return static_cast<pal::UINT>(++static_cast<OrderDescription<N>*>(self)->refs);
}

// Drops one reference and, at zero, destroys the strings and gives the block back. A block with
// count 2 survives the first call, which returns 1, and is freed by the second, which returns 0.
template <std::size_t N>
pal::UINT OrderDescriptionRelease(void* memory) {
    auto* self = static_cast<OrderDescription<N>*>(memory);
    // Kept in a local because the block may be gone by the time the result is returned.
    const std::int32_t left = --self->refs;
    if (left == 0) {
        // Freeing the block releases only raw memory, so the strings have to be destroyed by hand
        // first or their own storage would leak.
        for (String& field : self->fields)
            field.~String();
        asCallUserFree(memory);
    }
    return static_cast<pal::UINT>(left);
}

// One row of registration data with N erased, so that a single loop can register blocks of
// different lengths. The row owns nothing: its name and property list must outlive it, as the
// literals and constant tables used here do.
struct OrderDescriptionType {
    const char* name;
    int size;
    asUPtr construct;
    asUPtr add_ref;
    asUPtr release;
    std::span<const char* const> properties;  // in field order
};

// N is deduced from the property list, so the block size, the three functions and the number of
// properties cannot disagree. kCancelOrderFields has four entries, for example, and therefore
// yields OrderDescription<4>.
template <std::size_t N>
OrderDescriptionType DescribeOrderType(const char* name, const char* const (&properties)[N]) {
    return {name,
            static_cast<int>(sizeof(OrderDescription<N>)),
            FunctionPtr(&OrderDescriptionConstruct<N>),
            FunctionPtr(&OrderDescriptionAddRef<N>),
            FunctionPtr(&OrderDescriptionRelease<N>),
            properties};
}

// The position in the list decides which String a property reaches: strAccount is fields[0] and
// strTradeType is fields[5]. Adding an entry also enlarges the block, and reordering entries moves
// the properties.
constexpr const char* kConfirmOrderFields[] = {"String strAccount", "String strCode",  "String strVolumn",
                                               "String strPrice",   "String strOrder", "String strTradeType"};
constexpr const char* kChangePriceFields[] = {"String strAccount",  "String strCode",     "String strVolumn",
                                              "String strOrgPrice", "String strNewPrice", "String strOrder"};
// Here strOrder is fields[3], while in the two six-field lists it is fields[4] and fields[5]; C++
// code must not assume one index for a name across the types.
constexpr const char* kCancelOrderFields[] = {"String strAccount", "String strCode", "String strVolumn",
                                              "String strOrder"};
constexpr const char* kChangeTradeTypeFields[] = {"String strAccount", "String strCode", "String strVolumn",
                                                  "String strPrice", "String strTradeType"};

// ---- global constants ----------------------------------------------------------------------------

struct ScriptConstant {
    const char* declaration;
    // The type has to stay in step with the "const uint" of the declarations, because the engine
    // is given only the address of this member.
    pal::UINT value;
};

// The engine reads each value at its address in this table.
ScriptConstant g_scriptdlg_constants[] = {
    // the items of the symbol selection
    {"const uint CCSD_CODESEL_ALL", 0},
    {"const uint CCSD_CODESEL_STOCK", 0x1},
    {"const uint CCSD_CODESEL_STOCK_INDEX", 0x2},
    {"const uint CCSD_CODESEL_ELW", 0x4},
    {"const uint CCSD_CODESEL_PORTFOLIO", 0x8},
    {"const uint CCSD_CODESEL_INTERRELATED", 0x10},
    {"const uint CCSD_CODESEL_THEME", 0x20},
    {"const uint CCSD_CODESEL_UPDOWN", 0x40},
    {"const uint CCSD_CODESEL_GENERAL", 0x80},
    {"const uint CCSD_CODESEL_TRELVANE", 0x100},
    {"const uint CCSD_CODESEL_INDEX", 0x200},
    {"const uint CCSD_CODESEL_KOSPI_FUTURE", 0x400},
    {"const uint CCSD_CODESEL_KOSPI_OPTION", 0x800},
    {"const uint CCSD_CODESEL_STOCK_OPTION", 0x1000},
    {"const uint CCSD_CODESEL_FOREIGN", 0x2000},
    {"const uint CCSD_CODESEL_EXCHANGE", 0x4000},
    {"const uint CCSD_CODESEL_USCODE", 0x8000},
    {"const uint CCSD_CODESEL_AUTO", 0x10000},
    {"const uint CCSD_CODESEL_STOCK_BALANCE", 0x20000},
    {"const uint CCSD_CODESEL_STOCK_FUTURE", 0x40000},
    {"const uint CCSD_CODESEL_STOCK_HISTORY", 0x80000},
    {"const uint CCSD_CODESEL_ASIA", 0x100000},
    {"const uint CCSD_CODESEL_FOREIGN2", 0x200000},
    {"const uint CCSD_CODESEL_ASIA2", 0x400000},
    // the sub-items
    {"const uint CCSD_CODESEL_SUB_STOCK_ALL", 0x1},
    {"const uint CCSD_CODESEL_SUB_STOCK_KOSPI", 0x2},
    {"const uint CCSD_CODESEL_SUB_STOCK_KOSDAQ", 0x4},
    {"const uint CCSD_CODESEL_SUB_STOCK_FREEBOARD", 0x8},
    {"const uint CCSD_CODESEL_SUB_STOCK_ETF", 0x10},
    {"const uint CCSD_CODESEL_SUB_STOCK_INDEX_KOSPI", 0x20},
    {"const uint CCSD_CODESEL_SUB_STOCK_INDEX_KOSDAQ1", 0x40},
    {"const uint CCSD_CODESEL_SUB_STOCK_INDEX_KOSDAQ2", 0x80},
    {"const uint CCSD_CODESEL_SUB_STOCK_INDEX_ETC", 0x100},
    {"const uint CCSD_CODESEL_SUB_ELW_ALL", 0x200},
    {"const uint CCSD_CODESEL_SUB_ELW_ISSUER", 0x400},
    {"const uint CCSD_CODESEL_SUB_ELW_BASE", 0x800},
    {"const uint CCSD_CODESEL_SUB_TRELVANE_SYS", 0x1000},
    {"const uint CCSD_CODESEL_SUB_TRELVANE_USR", 0x2000},
    {"const uint CCSD_CODESEL_SUB_INDEX_KOSPI", 0x4000},
    {"const uint CCSD_CODESEL_SUB_INDEX_KOSDAQ", 0x8000},
    {"const uint CCSD_CODESEL_SUB_STOCK_INDEX_KRX", 0x10000},
    {"const uint CCSD_CODESEL_SUB_INDEX_KRX", 0x20000},
    {"const uint CCSD_CODESEL_SUB_ELW_BASESTOCK", 0x40000},
    {"const uint CCSD_CODESEL_SUB_STOCK_INDEX_FREEBOARD", 0x80000},
    {"const uint CCSD_CODESEL_SUB_INDEX_FREEBOARD", 0x100000},
    // option and result codes
    {"const uint CCSD_CODESEL_EXCEPTFREEBOARD", 0x1},
    {"const uint CIDREJECT", 3},
    {"const uint CIDTIMEOUT", 4},
    // the kinds of InvokePortfolioDlg
    {"const uint CPFD_TYPE_NORMAL", 0},
    {"const uint CPFD_TYPE_CAMS_NOTTREE", 1},
    {"const uint CPFD_TYPE_CAMS_TREE", 2},
    {"const uint CPFD_TYPE_ELW_REGIST", 4},
};
// Stops the build when a row is added or dropped without the count being changed deliberately.
static_assert(std::size(g_scriptdlg_constants) == 52);

// ---- String[] and the global string arrays -----------------------------------------------------

constexpr const char* kCodeSelectInput1 = "INVOKECODESELECTDLG_INPUT1";
constexpr const char* kCodeSelectInput2 = "INVOKECODESELECTDLG_INPUT2";
// Unlike the input names, this one is passed to the dialog even when the script's lists are empty.
constexpr const char* kCodeSelectOutput = "INVOKECODESELECTDLG_OUTPUT";
// Both InvokePortfolioDlg overloads share this array, so each call with a non-empty list replaces
// what the previous one left.
constexpr const char* kPortfolioInput = "INVOKEPORTFOLIODLG_INPUT";

// Copies a script array into the global array `name`; the name passed on, or "" when the script
// array is missing or empty (the global array is then left as it was).
std::string CopyIntoGlobalArray(zelcore::IZelFacility* facility, const CScriptArray* texts,
                                const char* name) {
    // Leaving the old global array untouched works because the caller then passes "" instead of
    // its name.
    if (facility == nullptr || texts == nullptr || texts->GetSize() == 0) return {};
    // Emptied first so that texts from an earlier call do not mix with the new ones.
    facility->RemoveAllGSA(name);
    for (asUINT i = 0; i < texts->GetSize(); ++i)
        facility->AddGSA(name, static_cast<const String*>(texts->At(i))->text().c_str());
    return name;
}

// Makes the script array hold the global array `name`, element for element.
void CopyFromGlobalArray(zelcore::IZelFacility* facility, const char* name, CScriptArray* texts) {
    // A count of zero or less empties the script array, and the loop below then does not run.
    const int count = facility->GetGSACount(name);
    // Resizing comes before the copy so that every index written exists. With five old texts and a
    // count of 3, the array shrinks to three and all three are overwritten.
    texts->Resize(static_cast<asUINT>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        static_cast<String*>(texts->At(static_cast<asUINT>(i)))->text() = facility->GetGSAAt(name, i);
}

// Keeps bits 0 to 31: 0x0000000200000001 gives 1 here and 2 in StyleHigh.
std::uint32_t StyleLow(std::uint64_t value) {
    return static_cast<std::uint32_t>(value);
}
std::uint32_t StyleHigh(std::uint64_t value) {
    return static_cast<std::uint32_t>(value >> 32);
}

// ---- TDlg methods (the object first, never used) --------------------------------------------------

pal::UINT ScriptReportDlg(void*, pal::HWND parent, const String& parameter) {
    // The dialog's own result, not the export's 1 or 0.
    if (QApplication::instance() == nullptr || QThread::currentThread() != QApplication::instance()->thread())
        return 0;
    // The dialog lives on this stack frame and is run modally, so the script call returns only
    // after the dialog has closed.
    CReportDlg dlg(pal::CWnd::FromHandle(parent), parameter.text());
    return static_cast<pal::UINT>(dlg.DoModal());
}

// Passes the script's lists by way of global arrays: clears the output, copies the inputs in, runs
// the dialog with the array names, and copies the output back after IDOK. With any other result
// the script's output array stays as it was. Without a facility the dialog is still called, with
// empty input names, and nothing is copied back.
pal::UINT ScriptCodeSelectDlg(void*, pal::HWND parent, std::uint64_t items, std::uint64_t selected_items,
                              std::uint64_t excluded_sub_items, pal::UINT option, pal::UINT max_count,
                              const CScriptArray* input1, const CScriptArray* input2, CScriptArray* output) {
    zelcore::IZelFacility* facility = GetZelFacility();
    // Cleared before the dialog runs, so that after IDOK the array cannot still hold a selection
    // from an earlier call.
    if (facility != nullptr) facility->RemoveAllGSA(kCodeSelectOutput);
    // The returned names are kept in locals because the dialog receives pointers into them, which
    // must stay valid for the whole call.
    const std::string name1 = CopyIntoGlobalArray(facility, input1, kCodeSelectInput1);
    const std::string name2 = CopyIntoGlobalArray(facility, input2, kCodeSelectInput2);
    const int result =
        InvokeCodeSelectDlg(parent, items, selected_items, excluded_sub_items, option,
                            static_cast<int>(max_count), name1.c_str(), name2.c_str(), kCodeSelectOutput);
    // A confirmed empty selection empties the script's array as well: the user confirmed an empty
    // list, and the old texts would report a selection that no longer stands.
    if (result == pal::IDOK && facility != nullptr && output != nullptr)
        CopyFromGlobalArray(facility, kCodeSelectOutput, output);
    return static_cast<pal::UINT>(result);
}

// Serves the overload that names a kind and a maximum. An empty or missing list reaches the dialog
// as the name "", not as an empty global array.
int ScriptPortfolioDlgOfKind(void*, pal::HWND parent, pal::UINT kind, int group, const CScriptArray* input,
                             pal::UINT max_count) {
    const std::string name = CopyIntoGlobalArray(GetZelFacility(), input, kPortfolioInput);
    return InvokePortfolioDlg(parent, static_cast<int>(kind), group, name.c_str(),
                              static_cast<int>(max_count));
}

// The shorter overload: kind 0, which scripts know as CPFD_TYPE_NORMAL, and a maximum of 0.
int ScriptPortfolioDlg(void* self, pal::HWND parent, int group, const CScriptArray* input) {
    return ScriptPortfolioDlgOfKind(self, parent, 0, group, input, 0);
}

// The facility's answer: 1 for true, 2 for false or without a facility.
int ScriptLinkInfoEditDlg(void*, pal::HWND, int screen) {
    zelcore::IZelFacility* facility = GetZelFacility();
    return facility != nullptr && facility->InvokeLinkInfoEditDlg(screen) ? 1 : 2;
}

// Answers with the same 1 or 2 as ScriptLinkInfoEditDlg. The script's window handle is accepted to
// fit the declaration but not used.
int ScriptPortfolioGroupDlg(void*, pal::HWND, const String& code) {
    zelcore::IZelFacility* facility = GetZelFacility();
    return facility != nullptr && facility->InvokePortfolioGroupDlg(code.text().c_str()) ? 1 : 2;
}

// The window gets a pointer to the text inside the script's String, so what it writes there is the
// script's result with no copying back. Any non-zero return counts as true.
bool ScriptSelectQtyDlg(void*, pal::UINT editor_style, int x, int y, pal::HWND parent, String& quantity) {
    return zelInvokeSelectQtyDlg(static_cast<int>(editor_style), x, y, parent, &quantity.text()) != 0;
}

// The four prices go through in the order current, upper, lower, last, which is also the order of
// the script declaration. They are all doubles, so a mix-up would compile unnoticed.
bool ScriptSelectPriceDlg(void*, const String& code, double current, double upper, double lower, double last,
                          int x, int y, pal::HWND parent, String& price) {
    return zelInvokeSelectPriceDlg(code.text().c_str(), current, upper, lower, last, x, y, parent,
                                   &price.text()) != 0;
}

// Code and name are handed over by reference to the script's own strings, so the search window can
// both read their present text and replace it.
pal::UINT ScriptCodeSearchDlg(void*, std::uint64_t style, pal::HWND parent, String& code, String& name) {
    return static_cast<pal::UINT>(
        zelInvokeCodeSearchDlg(StyleLow(style), StyleHigh(style), parent, code.text(), name.text()));
}

pal::UINT ScriptCodeSearchDlgEx(void*, std::uint64_t style_ex, std::uint64_t style, pal::HWND parent,
                                String& code, String& name) {
    // A style_ex of 0x500000001 and a style of 2 are passed as 1, 5, 2, 0.
    return static_cast<pal::UINT>(zelInvokeCodeSearchDlgEx(StyleLow(style_ex), StyleHigh(style_ex),
                                                           StyleLow(style), StyleHigh(style), parent,
                                                           code.text(), name.text()));
}

// ---- TFormat (the object last) ---------------------------------------------------------------------

String ScriptURLAppendToken(const String& url, void*) {
    // Works on the plain text and wraps the answer in a new String, leaving the script's argument
    // unchanged.
    return String(URLAppendToken(url.text()));
}

// The declaration is what the engine goes by when it passes arguments, while the function pointer
// has lost its C++ type. The two must therefore be changed together; the compiler cannot compare
// them.
struct ScriptMethod {
    const char* declaration;
    asUPtr function;
};

// Each function takes one more parameter than its declaration shows, the leading object pointer.
// The report and code search functions are listed twice, with and without the "zel" prefix, so
// scripts may use either name. The two InvokePortfolioDlg entries are overloads, told apart by
// their parameters.
const ScriptMethod kDlgMethods[] = {
    {"uint zelInvokeReportDlg(Hwnd hParent, const String &in strParam)", FunctionPtr(&ScriptReportDlg)},
    {"uint InvokeReportDlg(Hwnd hParent, const String &in strParam)", FunctionPtr(&ScriptReportDlg)},
    {"uint InvokeCodeSelectDlg(Hwnd hParent, uint64 ulnItem, uint64 ulnSelItem, uint64 ulnExceptSubItem, "
     "uint "
     "unOption, uint unMax, String[] &in saInput1, String[] &in saInput2, String[] &inout saOutput)",
     FunctionPtr(&ScriptCodeSelectDlg)},
    {"int InvokePortfolioDlg(Hwnd hParent, int nPortGroup, String[] &in saInput)",
     FunctionPtr(&ScriptPortfolioDlg)},
    {"int InvokePortfolioDlg(Hwnd hParent, uint unType, int nPortGroup, String[] &in saInput, uint "
     "unMaxCount)",
     FunctionPtr(&ScriptPortfolioDlgOfKind)},
    {"int InvokeLinkInfoEditDlg(Hwnd hParent, int nScreenNumber)", FunctionPtr(&ScriptLinkInfoEditDlg)},
    {"int InvokePortfolioGroupDlg(Hwnd hParent, const String &in strCode)",
     FunctionPtr(&ScriptPortfolioGroupDlg)},
    {"bool InvokeSelectQtyDlg(uint unEditorStyle, int nX, int nY, Hwnd hParent, String &inout strRetQty)",
     FunctionPtr(&ScriptSelectQtyDlg)},
    {"bool InvokeSelectPriceDlg(const String &in strCode, double dCurPrice, double dUlimit, double dLlimit, "
     "double "
     "dLstPrice, int nX, int nY, Hwnd hParent, String &out strRetPrice)",
     FunctionPtr(&ScriptSelectPriceDlg)},
    {"uint zelInvokeCodeSearchDlg(uint64 unStyle, Hwnd hParent, String &inout strCode, String &inout "
     "strName)",
     FunctionPtr(&ScriptCodeSearchDlg)},
    {"uint InvokeCodeSearchDlg(uint64 unStyle, Hwnd hParent, String &inout strCode, String &inout strName)",
     FunctionPtr(&ScriptCodeSearchDlg)},
    {"uint zelInvokeCodeSearchDlgEx(uint64 unStyleEx, uint64 unStyle, Hwnd hParent, String &inout strCode, "
     "String "
     "&inout strName)",
     FunctionPtr(&ScriptCodeSearchDlgEx)},
    {"uint InvokeCodeSearchDlgEx(uint64 unStyleEx, uint64 unStyle, Hwnd hParent, String &inout strCode, "
     "String "
     "&inout strName)",
     FunctionPtr(&ScriptCodeSearchDlgEx)},
};

}  // namespace

// Registers the marker, the order types, the URL method, the constants and the dialog methods, in
// that order. String, String[], Hwnd, TFormat and TDlg are used but not registered here, so the
// engine must know them beforehand. Returns 0 at the end, or -13 when the marker already exists,
// in which case nothing further is registered.
int RegisterScriptTypes(HVDPRTE engine) {
    // The marker type: a second registration on the same engine stops here.
    if (br_RTEseRegisterObjectType(engine, "_TempZelCommonDlg", 0, 0, kTypeKind) == kAlreadyRegistered)
        return kAlreadyRegistered;

    const OrderDescriptionType order_types[] = {
        DescribeOrderType("OCDConfirmOrder", kConfirmOrderFields),
        DescribeOrderType("OCDChangePrice", kChangePriceFields),
        DescribeOrderType("OCDCancelOrder", kCancelOrderFields),
        DescribeOrderType("OCDChangeTradeType", kChangeTradeTypeFields),
    };
    // Each type is registered before its behaviours and properties, since those refer to it by
    // name.
    for (const OrderDescriptionType& type : order_types) {
        br_RTEseRegisterObjectType(engine, type.name, type.size, kTypeFlagsCounted, kTypeKind);
        // The constructor receives the raw block as its only argument, passed as the trailing
        // object.
        br_RTEseRegisterObjectBehaviour(engine, type.name, kBehaviourConstruct, "void f()", type.construct,
                                        kCallObjectLast);
        br_RTEseRegisterObjectBehaviour(engine, type.name, kBehaviourAddRef, "uint f()", type.add_ref,
                                        kCallAsMethod);
        br_RTEseRegisterObjectBehaviour(engine, type.name, kBehaviourRelease, "uint f()", type.release,
                                        kCallAsMethod);
        // Every block holds the count and then its Strings, so field i lies at the same offset in
        // each of the four.
        for (std::size_t i = 0; i < type.properties.size(); ++i) {
            // The one-field block stands in for all lengths. Index 2 lies two String sizes past
            // the first field, which is strVolumn in all four types.
            const auto offset = offsetof(OrderDescription<1>, fields) + i * sizeof(String);
            br_RTEseRegisterObjectProperty(engine, type.name, type.properties[i], static_cast<int>(offset));
        }
    }

    // The object-last convention matches ScriptURLAppendToken, which takes the url first and
    // ignores the object behind it.
    br_RTEseRegisterObjectMethod(engine, "TFormat", "String URLAppendToken(const String &in strUrl)",
                                 FunctionPtr(&ScriptURLAppendToken), kCallObjectLast);

    // Taken by reference because the engine keeps the address of the value; a loop copy would
    // leave it pointing at a dead local. The table is static, so the addresses hold as long as the
    // library is loaded.
    for (ScriptConstant& constant : g_scriptdlg_constants)
        br_RTEseRegisterGlobalProperty(engine, constant.declaration, &constant.value);

    // All these functions take the object first, so one calling convention fits the whole table.
    for (const ScriptMethod& method : kDlgMethods)
        br_RTEseRegisterObjectMethod(engine, "TDlg", method.declaration, method.function, kCallAsMethod);
    return 0;
}

}  // namespace zelcommondlg

// Passes on the result of RegisterScriptTypes and turns any exception into -1, so that none leaves
// the exported function. The module name plays no part in the registration.
int RegisterTypeToScriptEngine(HVDPRTE engine, const char* /*module*/) {
    try {
        return zelcommondlg::RegisterScriptTypes(engine);
    } catch (...) {
        return -1;
    }
}
