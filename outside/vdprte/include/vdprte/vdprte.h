#pragma once

// VDPRTE, the script run-time engine on AngelScript: engines, the registration of the
// system's script types, builder modules ("vdx" files) and script contexts.
//
// Engines (HVDPRTE) and contexts (HVDPRTECTX) are 32-bit handles from process-local tables,
// starting at 0x10000 and never reused. An unknown handle is never an error: getters answer 0,
// "" or the default, setters do nothing, actions answer asINVALID_ARG (-5). The script engine's
// user data (asIScriptEngine::GetUserData(), type 0) is its HVDPRTE. All calls run on the
// caller's thread; there are no locks.
//
// Registrations take the numbers of the older engine and are translated by the engine:
//   calling conventions  2  method: entry(object + adjustment, declared arguments...); a plain
//                           function registered with 2 takes the object pointer as its first
//                           parameter
//                        3  plain function with the object last: entry(declared arguments...,
//                           object)
//                        5  generic: entry(asIScriptGeneric*)
//   object behaviours    0 construct, 1 destruct, 2 assign, 35 add reference, 36 release; a
//                        behaviour runs on the object's own address (the record's adjustment is
//                        not applied); add-ref and release may be declared "uint f()"
//   global behaviours    19 equal, 20 not equal, declared "bool f(const A &in, const B &in)"
//                        where A or B is a registered type; "!=" is the negation of "==", so
//                        the function of 20 is accepted and never called
//   type flags           16 a value of 1 to 8 bytes copied by value (a primitive), 0 and the
//                        class flags 1, 3, 7, 11, 15 a class
// A type of size 0 is an empty type: scripts may declare one, and every such variable is one
// shared object that the methods ignore. A class is an object the engine allocates with the
// registered size (asAllocMem) and constructs with behaviour 0; with behaviours 35 and 36 the
// library counts its references and frees the memory with asCallUserFree at zero, otherwise
// the engine counts them and runs behaviour 1 before it frees the memory.
//
// The engine provides the types "String", "Handle", "Hwnd", "RECT", arrays "T[]" and the empty
// types "TColorset", "TDrawing", "TZeldata", "TFieldEditor", "TCodeTable", "TSignOn",
// "TPortMgr", "TCodeMgr", "TOrder", "TZelapp", "TIO", "TDlg" and "TFormat", to which the
// libraries add methods.
//
// Module "name" is the file "<vdx folder>/name.vdx", UTF-8: first line "//vdx style=<1|2|3>"
// (1 Screen, 2 Control, 3 Dialog), then AngelScript sections, each after a line
// "//section <section name>". Text in scripts is CP949 in String values.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include <angelscript.h>

#include "pal/types.h"
#include "qb/export.h"

// The AngelScript names the libraries use, as they write them.
using AngelScript::asGetActiveContext;
using AngelScript::asIScriptContext;
using AngelScript::asIScriptEngine;
using AngelScript::asIScriptFunction;
using AngelScript::asIScriptGeneric;
using AngelScript::asIScriptModule;
using AngelScript::asITypeInfo;

using HVDPRTE = std::uint32_t;
using HVDPRTECTX = std::uint32_t;

// The engine's function record: the entry, the this-adjustment of a method, zeros.
struct asUPtr {
    const void* entry = nullptr;
    std::ptrdiff_t adjustment = 0;
    std::uint8_t zero[8] = {};
};
static_assert(sizeof(asUPtr) == 24);

namespace pal {
struct VARIANT;
}

namespace vdprte {

// The record of a plain function (conventions 3 and 5, or 2 with the object as first parameter).
template <class F>
requires std::is_function_v<F> asUPtr FunctionPtr(F* fn) {
    asUPtr p;
    p.entry = reinterpret_cast<const void*>(fn);
    return p;
}

// The record of a member function (convention 2): its entry and this-adjustment as the
// compiler encodes a pointer to member (a virtual one by its table offset).
template <class M>
requires std::is_member_function_pointer_v<M> asUPtr MethodPtr(M method) {
    static_assert(sizeof(M) == sizeof(const void*) + sizeof(std::ptrdiff_t));
    asUPtr p;
    std::memcpy(static_cast<void*>(&p), &method, sizeof(M));
    return p;
}

}  // namespace vdprte

// The script type "String": CP949 text, then the count and the two fields that a new String
// carries (1, -1 and 255). Scripts use String as a value. Native code that makes a String for a
// script call holds it by its count: Create gives one in the engine's memory with a count of 1;
// Release at 0 destroys it and gives the memory back with asCallUserFree.
//
// The engine places value types on its stack in 4-byte steps, so a String may sit at an address
// that is only 4-aligned: the text is a heap std::string owned through a pointer kept as bytes
// (read and written with memcpy), and nothing in the String needs more than 4-byte alignment.
// An empty String owns no text until it is first written.
struct String {
    String() = default;
    explicit String(std::string_view cp949) {
        if (!cp949.empty()) SetTextPtr(new std::string(cp949));
    }
    // A copy is a new String with the other's text.
    String(const String& other) : String(std::string_view(other.text())) {}
    String& operator=(const String& other) {
        if (this != &other) text() = other.text();
        return *this;
    }
    ~String() { delete TextPtr(); }

    QB_EXPORT static String* Create(std::string_view cp949 = {});
    int AddRef() { return ++ref_count; }
    QB_EXPORT int Release();

    const std::string& text() const {
        static const std::string empty;
        const std::string* t = TextPtr();
        return t != nullptr ? *t : empty;
    }
    std::string& text() {
        std::string* t = TextPtr();
        if (t == nullptr) {
            t = new std::string();
            SetTextPtr(t);
        }
        return *t;
    }

    unsigned char text_ptr[sizeof(std::string*)] = {};
    std::int32_t ref_count = 1;
    std::int32_t reserved = -1;  // kept as a new String has it; the engine does not read it
    std::uint8_t state = 255;    // kept as a new String has it; the engine does not read it

private:
    std::string* TextPtr() const {
        std::string* t;
        std::memcpy(&t, text_ptr, sizeof t);
        return t;
    }
    void SetTextPtr(std::string* t) { std::memcpy(text_ptr, &t, sizeof t); }
};
static_assert(alignof(String) <= 4);
static_assert(std::is_standard_layout_v<String>);
static_assert(offsetof(String, ref_count) == sizeof(std::string*));
static_assert(offsetof(String, reserved) == sizeof(std::string*) + 4);
static_assert(offsetof(String, state) == sizeof(std::string*) + 8);

// What each library with script functions exports by this name; the engine calls it once per
// engine, before it builds a module. `module` is the library's name. 0, or -13 when the
// library's types are already registered with this engine.
using PFN_RegisterTypeToScriptEngine = int (*)(HVDPRTE engine, const char* module);

// ---- engine ------------------------------------------------------------------------------
// `shared` true: the process engine (created on the first call with `mode`, later calls add a
// reference to it); false: a new private engine. 0 when AngelScript cannot make an engine.
// The libraries' RegisterTypeToScriptEngine exports run before this returns.
QB_EXPORT_C HVDPRTE br_RTECreate(int mode, pal::HWND window, bool shared);
// The new count; at 0 the engine, its modules and their objects are gone.
QB_EXPORT_C int br_RTEseAddRef(HVDPRTE engine);
QB_EXPORT_C int br_RTEseRelease(HVDPRTE engine);
QB_EXPORT_C int br_RTEseGetRTEMode(HVDPRTE engine);
// The folder of the module files; null or "" gives back the default, "Screen" beside this
// library.
QB_EXPORT_C void br_RTEseSetVdxPath(HVDPRTE engine, const char* folder);
QB_EXPORT_C asIScriptEngine* br_RTEseGetASEngine(HVDPRTE engine);

// ---- registration ------------------------------------------------------------------------
// Declarations are registered as given. Results: 0 or an AngelScript id on success, an
// AngelScript error (< 0) otherwise; -13 when the type is already registered.
QB_EXPORT_C int br_RTEseRegisterObjectType(HVDPRTE engine, const char* name, int size, int flags, int kind);
// Registration by a library outside the engine's own start (a host that registers its types
// itself): methods whose declarations name types not known yet are kept between the two calls
// and tried again at the end, else logged and left out.
QB_EXPORT_C void br_RTEseBeginTypeRegistration(HVDPRTE engine);
QB_EXPORT_C void br_RTEseEndTypeRegistration(HVDPRTE engine);
QB_EXPORT_C int br_RTEseRegisterObjectBehaviour(HVDPRTE engine, const char* type, int behaviour,
                                                const char* declaration, const asUPtr& function,
                                                int convention);
QB_EXPORT_C int br_RTEseRegisterObjectMethod(HVDPRTE engine, const char* type, const char* declaration,
                                             const asUPtr& function, int convention);
QB_EXPORT_C int br_RTEseRegisterObjectProperty(HVDPRTE engine, const char* type, const char* declaration,
                                               int offset);
QB_EXPORT_C int br_RTEseRegisterGlobalProperty(HVDPRTE engine, const char* declaration, void* address);
QB_EXPORT_C int br_RTEseRegisterGlobalBehaviour(HVDPRTE engine, int behaviour, const char* declaration,
                                                const asUPtr& function, int convention);

// ---- modules -----------------------------------------------------------------------------
// Loads, builds and initialises a module (its global objects are constructed while a script
// context of the module is active). Each load is a new instance: "name" while that is free,
// else "name#n"; the instance name goes to *instance. 0, or < 0: -5 no engine or no name,
// -8 a name with a path separator or "..", -15 no such file, -1 not a module file, other
// AngelScript results when the build fails (nothing stays loaded).
QB_EXPORT_C int br_RTEseLoadModule(HVDPRTE engine, const char* name, std::string* instance);
// 0, or -15 when no such instance is loaded.
QB_EXPORT_C int br_RTEseUnloadModule(HVDPRTE engine, const char* instance);
// True for a loaded instance of that name, or, for a name without '#', any instance of that
// module.
QB_EXPORT_C bool br_RTEseIsLoadedModule(HVDPRTE engine, const char* name);
// 1 Screen, 2 Control, 3 Dialog; 0 for an unknown instance.
QB_EXPORT_C int br_RTEseGetModuleStyle(HVDPRTE engine, const char* instance);
// Starts a module instance on its host window: runs its "int _OnInitialize(Hwnd h)" with the
// window. The function's result, or < 0 when it is missing or did not finish.
QB_EXPORT_C int br_RTEseInitModule(HVDPRTE engine, const char* instance, pal::HWND host);
// The module name of an instance ("name" for "name#2"); "" for an unknown one. The text stays
// valid while the instance is loaded.
QB_EXPORT_C const char* br_RTEseGetModuleName(HVDPRTE engine, const char* instance);
// The address of the instance's Screen object: its first global of type Screen (for a handle
// "Screen@", the object it holds). Null for an unknown instance or a module without one.
QB_EXPORT_C void* br_RTEseGetScreenGlovalVariable(HVDPRTE engine, const char* instance);

// Script code of the return type of a function (and of a generic call's arguments).
inline constexpr int VDPRTE_TYPE_FLOAT = 0x43;
inline constexpr int VDPRTE_TYPE_DOUBLE = 0x44;
inline constexpr int VDPRTE_TYPE_INT = 0x45;
inline constexpr int VDPRTE_TYPE_INT8 = 0x46;
inline constexpr int VDPRTE_TYPE_INT16 = 0x47;
inline constexpr int VDPRTE_TYPE_INT64 = 0x48;
inline constexpr int VDPRTE_TYPE_UINT = 0x49;
inline constexpr int VDPRTE_TYPE_UINT8 = 0x4A;
inline constexpr int VDPRTE_TYPE_UINT16 = 0x4B;
inline constexpr int VDPRTE_TYPE_UINT64 = 0x4C;
inline constexpr int VDPRTE_TYPE_BOOL = 0x4D;
inline constexpr int VDPRTE_TYPE_VOID = 0x4E;  // no result
// Any other code is the AngelScript type id of an object type.

// The id of a script function of an instance, and the code of its return type in *type (left
// as it was when not found). < 0: -6 no such function, -14 several of that name, -15 no such
// instance.
QB_EXPORT_C int br_RTEseGetScriptFunctionIDByDecl(HVDPRTE engine, const char* instance,
                                                  const char* declaration, int* type);
QB_EXPORT_C int br_RTEseGetScriptFunctionIDByName(HVDPRTE engine, const char* instance, const char* name,
                                                  int* type);

// ---- contexts ----------------------------------------------------------------------------
// A context with a count of 1, holding a reference to its engine; 0 for an unknown engine.
QB_EXPORT_C HVDPRTECTX br_RTEseCreateContext(HVDPRTE engine);
QB_EXPORT_C int br_RTEscAddRef(HVDPRTECTX context);
QB_EXPORT_C int br_RTEscRelease(HVDPRTECTX context);
// Prepares a call of script function `function` (for a method, on `object`). `flag` is not
// read. < 0: -6 no such function.
QB_EXPORT_C int br_RTEscPrepare_NEW(HVDPRTECTX context, int function, void* object, int flag);
QB_EXPORT_C int br_RTEscSetArgByte(HVDPRTECTX context, pal::UINT arg, pal::BYTE value);
QB_EXPORT_C int br_RTEscSetArgWord(HVDPRTECTX context, pal::UINT arg, pal::WORD value);
QB_EXPORT_C int br_RTEscSetArgDWord(HVDPRTECTX context, pal::UINT arg, pal::DWORD value);
QB_EXPORT_C int br_RTEscSetArgQWord(HVDPRTECTX context, pal::UINT arg, pal::ULONGLONG value);
QB_EXPORT_C int br_RTEscSetArgFloat(HVDPRTECTX context, pal::UINT arg, float value);
QB_EXPORT_C int br_RTEscSetArgDouble(HVDPRTECTX context, pal::UINT arg, double value);
// A reference argument: the address of the value.
QB_EXPORT_C int br_RTEscSetArgAddress(HVDPRTECTX context, pal::UINT arg, void* address);
// An object argument: copied for a value parameter, referenced for a handle, passed as it is
// for a reference parameter (the caller keeps it until the call is over).
QB_EXPORT_C int br_RTEscSetArgObject(HVDPRTECTX context, pal::UINT arg, void* object);

// Execute results and context states.
inline constexpr int VDPRTE_EXEC_FINISHED = 0;
inline constexpr int VDPRTE_EXEC_SUSPENDED = 1;  // wait while the state is 1
inline constexpr int VDPRTE_EXEC_ABORTED = 2;    // stopped
inline constexpr int VDPRTE_EXEC_EXCEPTION = 3;  // the call raised a script exception
inline constexpr int VDPRTE_EXEC_KEPT = 4;       // suspended; the engine keeps the context
inline constexpr int VDPRTE_STATE_FAILED = -1;   // state after a script exception or an error
inline constexpr int VDPRTE_STATE_PREPARED = 4;
inline constexpr int VDPRTE_STATE_UNINITIALIZED = 5;
inline constexpr int VDPRTE_STATE_ACTIVE = 6;

// What the call is for: 1 a server reply, 2 a publication, 3 anything else (0 until set).
// Types 1 and 2 switch auto-release on, others switch it off.
QB_EXPORT_C void br_RTEscSetFuncType(HVDPRTECTX context, int type);
QB_EXPORT_C int br_RTEscGetFuncType(HVDPRTECTX context);
// The function type of the context running on this thread, 0 when none.
QB_EXPORT_C int br_RTEGetActiveFuncType();
// With auto-release on, the engine drops one reference of the context when its call is over
// (finished, failed or stopped), so a caller that keeps none leaves the context to the engine.
QB_EXPORT_C void br_RTEscSetAutoRelease(HVDPRTECTX context, bool on);
// Marks that a caller pumps messages while the context's call is suspended.
QB_EXPORT_C void br_RTEscSetLooping(HVDPRTECTX context, bool on);
QB_EXPORT_C bool br_RTEscIsLooping(HVDPRTECTX context);
// The VARIANT that receives the result of the call when it finishes, by the return type's
// code (as br_RTEseGetScriptFunctionIDByDecl gives it): bool VT_BOOL, int8/16/32/64 VT_I1/I2/
// I4/I8, uint8/16/32/64 VT_UI1/UI2/UI4/UI8, float VT_R4, double VT_R8, String VT_BSTR; no result
// (-1 or VDPRTE_TYPE_VOID) and other objects leave it VT_EMPTY. The VARIANT is cleared first.
// Null: no VARIANT (give it back before freeing the one handed over).
QB_EXPORT_C void br_RTEscSetReturnVar(HVDPRTECTX context, int type, pal::VARIANT* variant);

// Runs the prepared call: one of the results above, or < 0 (-4 not prepared, -5 unknown).
// A native function may suspend the call (br_RTEscSuspendActive): Execute then answers
// VDPRTE_EXEC_SUSPENDED and the context stays in state 1 until br_RTEscResume, or, when the
// suspender asked the engine to keep it, VDPRTE_EXEC_KEPT: the engine holds the caller's
// reference and drops it when the resumed call is over.
QB_EXPORT_C int br_RTEscExecute(HVDPRTECTX context);
// For native functions called by a script: suspends the running call once the function
// returns. `engine_keeps`: see br_RTEscExecute. The context's handle, 0 when no context of this
// engine runs.
QB_EXPORT_C HVDPRTECTX br_RTEscSuspendActive(bool engine_keeps);
// Continues a suspended call on the caller's thread: the result as br_RTEscExecute gives it;
// -2 when the context is not suspended or already running.
QB_EXPORT_C int br_RTEscResume(HVDPRTECTX context);
// 0 finished, 1 suspended, 4 prepared, 6 active; -1, 2 and 5 (also for an unknown context)
// mean the call failed or did not run.
QB_EXPORT_C int br_RTEscGetState(HVDPRTECTX context);
// The result of the last call by its width; for an object result, its address (null for none).
QB_EXPORT_C void* br_RTEscGetReturn(HVDPRTECTX context);
QB_EXPORT_C pal::BYTE br_RTEscGetReturnByte(HVDPRTECTX context);
QB_EXPORT_C pal::WORD br_RTEscGetReturnWord(HVDPRTECTX context);
QB_EXPORT_C pal::DWORD br_RTEscGetReturnDWord(HVDPRTECTX context);
QB_EXPORT_C pal::ULONGLONG br_RTEscGetReturnQWord(HVDPRTECTX context);
QB_EXPORT_C float br_RTEscGetReturnFloat(HVDPRTECTX context);
QB_EXPORT_C double br_RTEscGetReturnDouble(HVDPRTECTX context);

// ---- builder links -----------------------------------------------------------------------
// A module's header may name the custom-control and dialog modules it uses, one line each
// before its first section: "//import CustomCtrl stock.view", "//import DialogCtrl order.ask".
// Before the module is built, every registering library's RegisterTypeToScriptEngine is called
// with "CustomCtrl.stock.view" (the kind, "." and the module) while br_RTEseGetCurBuildModule
// answers the module being built.
//
// AngelScript has no types of one module: a module type (such as "stock_view_Custom") is
// registered with the whole engine by the ToModule forms, which answer -13 when the engine has it.

// The module being built while imports are registered; null at other times.
QB_EXPORT_C asIScriptModule* br_RTEseGetCurBuildModule(HVDPRTE engine);
// A host that registers its types itself (not from a library the engine finds) also takes part
// in the module imports with this registrar.
QB_EXPORT_C void br_RTEseAddImportRegistrar(HVDPRTE engine, PFN_RegisterTypeToScriptEngine registrar);
// The interface text of a module that this engine has built: per SP kind ("SPProperty",
// "SPMethod", "SPEvent", the interfaces a module declares) one line, CR LF after each:
// kind;count;code;declaration;code;declaration... with the members' return type codes and
// their declarations without the kind. 0, or -15 when no module of that name was built.
QB_EXPORT_C int br_RTEseGetModuleInterfaceInfo(HVDPRTE engine, const char* module, std::string* text);
// The module a custom-control or dialog type name stands for; "" when none.
QB_EXPORT_C void br_RTEseSetSCPTypeName(HVDPRTE engine, const char* type, const char* module);
QB_EXPORT_C const char* br_RTEseGetSCPModuleName(HVDPRTE engine, const char* type);
// The window of the modal dialog that runs last (0 when none).
QB_EXPORT_C void br_RTEseSetLastModalDlgHandle(HVDPRTE engine, pal::HWND window);
QB_EXPORT_C void br_RTEseNullLastModalDlgHandle(HVDPRTE engine);
QB_EXPORT_C pal::HWND br_RTEseGetLastModalDlgHandle(HVDPRTE engine);

// The ToModule forms: `module` must be the module being built (else -5); `base` names the type
// whose template the module type follows and is not otherwise read.
QB_EXPORT_C int br_RTEseRegisterObjectTypeToModule(HVDPRTE engine, asIScriptModule* module, const char* type,
                                                   int size, int flags, int kind);
QB_EXPORT_C int br_RTEseRegisterObjectBehaviourToModule(HVDPRTE engine, asIScriptModule* module,
                                                        const char* base, const char* type, int behaviour,
                                                        const char* declaration, const asUPtr& function,
                                                        int convention);
QB_EXPORT_C int br_RTEseRegisterObjectMethodToModule(HVDPRTE engine, asIScriptModule* module,
                                                     const char* base, const char* type,
                                                     const char* declaration, const asUPtr& function,
                                                     int convention, bool module_member);
// One entry of the template of a user-control base ("CustomCtrl", "DialogCtrl"): a behaviour
// (0, 35, 36) or, with -1, a method. Kept in order; the count of the base's entries, or -5.
QB_EXPORT_C int br_RTEseAddUserCtrlMapInfo(HVDPRTE engine, const char* base, const char* declaration,
                                           const asUPtr& function, int behaviour);
QB_EXPORT_C int br_RTEseGetUserCtrlMapInfoCount(HVDPRTE engine, const char* base);

// Look-ups. `module` is an instance name or a module name (its first instance).
// The type id of a type a module declares (or of an engine type); < 0 when none.
QB_EXPORT_C int br_RTEseGetTypeIdByDecl(HVDPRTE engine, const char* module, const char* declaration);
// The methods of a type: their count and the function id of one; < 0 for an unknown type or index.
QB_EXPORT_C int br_RTEseGetMethodCount(HVDPRTE engine, int type);
QB_EXPORT_C int br_RTEseGetMethodIDByIndex(HVDPRTE engine, int type, int index);
// Texts of a function: its declaration with the type of a method ("int SPProperty::get_Value()")
// and its parameter names; its name (and its return type's code in *type); its return type's
// name ("String", "int"). "" for an unknown function. Valid until the next call on the thread.
QB_EXPORT_C const char* br_RTEseGetFunctionDeclaration(HVDPRTE engine, int function, int flags);
QB_EXPORT_C const char* br_RTEseGetFunctionNameNew(HVDPRTE engine, int function, int* type);
QB_EXPORT_C const char* br_RTEseGetFunctionReturnType(HVDPRTE engine, int function);
// The id of a module's global function by its declaration; -6 none, -15 no such module.
QB_EXPORT_C int br_RTEseGetFunctionIDByDecl(HVDPRTE engine, const char* module, const char* declaration);

// Modules put together from script sections (the builder's test run, engine mode 1). Every
// module the engine built keeps its sections: 0 and the sections by name, or -15 when this
// engine built no module of that name. *style (when given) receives the module's style.
QB_EXPORT_C int br_RTEseGetScriptSections(HVDPRTE engine, const char* module,
                                          std::map<std::string, std::string>* sections, int* style);
// Adds a section to the instance being put together; *name receives the instance's name (the
// name asked for, or "name#n" when that is taken). 0, or -5.
QB_EXPORT_C int br_RTEseAddScriptSection(HVDPRTE engine, const char* instance, std::string* name,
                                         const char* section, const char* text, std::size_t length);
// Builds the instance from its sections (its module is the name before "#", with that
// module's style): 0, or < 0 (nothing stays loaded).
QB_EXPORT_C int br_RTEseBuild(HVDPRTE engine, const char* instance);
QB_EXPORT_C int br_RTEseLoadAndBindAllImportedFunctions(HVDPRTE engine, const char* instance);
// The counter the hosts number their instances with (starts at 1).
QB_EXPORT_C int br_RTEseGetInstanceModuleIdx(HVDPRTE engine);
QB_EXPORT_C void br_RTEseSetInstanceModuleIdx(HVDPRTE engine, int index);

// How the running script call is hosted: 1 a custom control, 2 a dialog control, 3 a modeless
// dialog control; 0 when not told or when no script runs.
QB_EXPORT_C void br_RTESetActiveHostKind(int kind);
QB_EXPORT_C int br_RTEGetActiveHostKind();

// ---- exceptions and memory ---------------------------------------------------------------
// asSetException and asCallUserFree are the engine's _asSetException and _asCallUserFree: the
// leading underscore is only the C symbol decoration of the engine's own platform, and names
// that begin with an underscore are reserved in C++ at global scope.
// Raise a script exception with `text` in the script call that is running (the native caller
// returns normally and the script stops when it does); with no script running, only logged.
QB_EXPORT_C void br_RTESetException(const char* function, const char* text);
QB_EXPORT_C void asSetException(const char* function, const char* text);
// Gives back memory that the engine allocated (objects of registered classes).
QB_EXPORT_C void asCallUserFree(void* memory);

// ---- VARIANT values and objects made by name -----------------------------------------------
// The script type "Variant": a reference-counted object holding one VARIANT (scripts receive
// it as a handle, Variant@), and the enumeration "EVDP_VARTYPE_DEFAULT" with its one value
// VARTYPE_DEFAULT, which a script passes for an omitted optional argument.
namespace vdprte {
struct ScriptVariant;
}
// Registers both with the engine: 0, or -13 when the engine has them already.
QB_EXPORT_C int br_RTEseRegisterVariantTypes(HVDPRTE engine);
// A new Variant with a copy of `value` (empty for null) and one reference the caller owns.
QB_EXPORT_C vdprte::ScriptVariant* br_RTEVariantCreate(const pal::VARIANT* value);
QB_EXPORT_C int br_RTEVariantAddRef(vdprte::ScriptVariant* variant);
// The new count; at 0 the VARIANT is cleared and the object freed.
QB_EXPORT_C int br_RTEVariantRelease(vdprte::ScriptVariant* variant);
// The VARIANT the object holds (it stays the object's).
QB_EXPORT_C const pal::VARIANT* br_RTEVariantValue(const vdprte::ScriptVariant* variant);
// A new object of the script type `type` (its factory or constructor runs, as for a script's
// own declaration) with one reference the caller owns; null for an unknown engine or type or
// when the object cannot be made.
QB_EXPORT_C void* br_RTEseCreateScriptObject(HVDPRTE engine, const char* type);
// Gives back the reference of an object that br_RTEseCreateScriptObject made.
QB_EXPORT_C void br_RTEseReleaseScriptObject(HVDPRTE engine, void* object, const char* type);
