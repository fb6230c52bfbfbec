// The script interface of hosted modules: the members of a module's SPProperty, SPMethod and
// SPEvent interfaces read from the module or from the engine's interface text, either into the
// control description of the module (describe) or as methods of the module's own script type
// (register), and the calls of those methods into the module instance a host runs.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "containerthunks.h"
#include "pal/text.h"
#include "scriptmodule.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptinfo.h"
#include "zelcontrol/scriptscreen.h"
#include "zelutil/zellog.h"

namespace zelcontrol {

namespace {

// A module's members travel in one of two directions here: copied into a control description that
// is stored under a type name, or registered as methods of a script type. Registered members share
// one invoker per base, and each call finds its target again by function name in the host's loaded
// instance, runs it in a fresh context and hands the result back. A type must be registered in the
// module being built before its behaviours and methods, and the imported module's members come
// last. Custom controls and dialogs run through the same readers and the same call routine,
// differing in their target record and their messages.
inline constexpr ZELLOG_TAG ZELLOG_TAG_MODULE{"SCRIPTMODULE", -1, nullptr};

constexpr const char* kSpKinds[] = {"SPProperty", "SPMethod", "SPEvent"};

// Takes every "Kind::" out of a declaration, so "int SPMethod::Add(int)" with kind "SPMethod"
// becomes "int Add(int)". The result can be registered on another type, and PropertyDefault can
// look it up as a function of the module itself. The search restarts at the front after each
// erase, because the text has shifted.
std::string WithoutKind(std::string decl, const std::string& kind) {
    const std::string prefix = kind + "::";
    for (std::size_t at = decl.find(prefix); at != std::string::npos; at = decl.find(prefix))
        decl.erase(at, prefix.size());
    return decl;
}

// The name of a declaration's function: the word before its "(", after the last blank there.
// The return type may be more than one word ("const String& get_Title()"): from the first blank
// on, the name would take in the rest of the type and the getter would be no property.
std::string FunctionNameOf(const std::string& decl) {
    const std::size_t paren = decl.find('(');
    const std::size_t blank = decl.substr(0, paren).rfind(' ');
    // Without a "(" or without a blank before it there is no name to cut out. The empty result
    // matters to Describer::Member, which then drops a property because the name does not start
    // with "get_".
    if (paren == std::string::npos || blank == std::string::npos) return {};
    return decl.substr(blank + 1, paren - blank - 1);
}

// The type a declaration returns, as a property's type is named: the words before the function's
// name without "const" and a trailing "&" or "@" ("const String& get_Title()" gives "String").
// For a one-word type it is the declaration's first word.
std::string ReturnTypeOf(const std::string& decl) {
    const std::size_t paren = decl.find('(');
    // In "const String& get_Title()" the last blank before "(" stands at 13, which leaves "const
    // String&"; the steps below reduce that to "String&" and then "String". If there is no blank
    // before the "(", the text is kept whole.
    std::string type = decl.substr(0, decl.substr(0, paren).rfind(' '));
    if (type.starts_with("const ")) type.erase(0, 6);
    while (!type.empty() && (type.back() == '&' || type.back() == '@' || type.back() == ' '))
        type.pop_back();
    return type;
}

// Folds the engine's type codes into the four values of a property's data_type: 3 for floating
// point, 2 for integers of either sign and any width, 0 for bool, and 1 for whatever remains,
// which includes String and the -1 of a code that was not set.
int DataTypeOf(int code) {
    switch (code) {
        case VDPRTE_TYPE_FLOAT:
        case VDPRTE_TYPE_DOUBLE:
            return 3;
        case VDPRTE_TYPE_INT:
        case VDPRTE_TYPE_INT8:
        case VDPRTE_TYPE_INT16:
        case VDPRTE_TYPE_INT64:
        case VDPRTE_TYPE_UINT:
        case VDPRTE_TYPE_UINT8:
        case VDPRTE_TYPE_UINT16:
        case VDPRTE_TYPE_UINT64:
            return 2;
        case VDPRTE_TYPE_BOOL:
            return 0;
        default:
            return 1;
    }
}

// The value a getter of the module gives, as the property's default text; empty when the
// module has no such function or it does not run to its end.
std::string PropertyDefault(HVDPRTE engine, const std::string& module, const std::string& decl, int code) {
    // The getter is looked up in the module by its full declaration, so the text must match the
    // module's own function, with the interface name already removed. A negative id means no match
    // and yields no default.
    const int fn = br_RTEseGetFunctionIDByDecl(engine, module.c_str(), decl.c_str());
    if (fn < 0) return {};
    const HVDPRTECTX ctx = br_RTEseCreateContext(engine);
    if (ctx == 0) return {};
    std::string text;
    // The getter runs with no object and no arguments. If it suspends, fails or raises an
    // exception, the state is not VDPRTE_EXEC_FINISHED, the return value is not read and the
    // default stays empty.
    if (br_RTEscPrepare_NEW(ctx, fn, nullptr, 1) >= 0 && br_RTEscExecute(ctx) == VDPRTE_EXEC_FINISHED) {
        // Zero-filled, so a type that writes nothing into it, such as void, still ends as an empty
        // text. Numbers get a fixed count of decimals: a float of 1.5 is written as "1.500000".
        char buf[64] = {};
        switch (code) {
            case VDPRTE_TYPE_FLOAT:
                pal::SnprintfC(buf, sizeof(buf), "%.6f", static_cast<double>(br_RTEscGetReturnFloat(ctx)));
                break;
            case VDPRTE_TYPE_DOUBLE:
                pal::SnprintfC(buf, sizeof(buf), "%.14f", br_RTEscGetReturnDouble(ctx));
                break;
            case VDPRTE_TYPE_INT:
                std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(br_RTEscGetReturnDWord(ctx)));
                break;
            case VDPRTE_TYPE_INT8:
                std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(br_RTEscGetReturnByte(ctx)));
                break;
            case VDPRTE_TYPE_INT16:
                std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(br_RTEscGetReturnWord(ctx)));
                break;
            case VDPRTE_TYPE_INT64:
                std::snprintf(buf, sizeof(buf), "%" PRId64,
                              static_cast<std::int64_t>(br_RTEscGetReturnQWord(ctx)));
                break;
            case VDPRTE_TYPE_UINT:
                std::snprintf(buf, sizeof(buf), "%u", static_cast<unsigned>(br_RTEscGetReturnDWord(ctx)));
                break;
            case VDPRTE_TYPE_UINT8:
                std::snprintf(buf, sizeof(buf), "%u", static_cast<unsigned>(br_RTEscGetReturnByte(ctx)));
                break;
            case VDPRTE_TYPE_UINT16:
                std::snprintf(buf, sizeof(buf), "%u", static_cast<unsigned>(br_RTEscGetReturnWord(ctx)));
                break;
            case VDPRTE_TYPE_UINT64:
                std::snprintf(buf, sizeof(buf), "%" PRIu64,
                              static_cast<std::uint64_t>(br_RTEscGetReturnQWord(ctx)));
                break;
            case VDPRTE_TYPE_BOOL:
                std::snprintf(buf, sizeof(buf), "%s", br_RTEscGetReturnByte(ctx) == 1 ? "true" : "false");
                break;
            case VDPRTE_TYPE_VOID:
                break;
            default:
                // A String by value; a getter that returns a reference gives no value to read here.
                const std::string head = decl.substr(0, decl.find('('));
                // ReturnTypeOf strips "&" and "@", so "const String& get_Title()" also gives
                // "String" here. The part before "(" is therefore searched for these signs as
                // well, and a "&" among the parameters does not count.
                if (ReturnTypeOf(decl) == "String" && head.find_first_of("&@") == std::string::npos) {
                    // The text is copied out before the context is released below, since the
                    // returned String belongs to that context's call.
                    if (const auto* s = static_cast<const String*>(br_RTEscGetReturn(ctx))) text = s->text();
                }
                break;
        }
        // The numeric and bool cases fill buf, the String case fills text. An empty String falls
        // through to the empty buf, so the result is the same.
        if (text.empty()) text = buf;
    }
    br_RTEscRelease(ctx);
    return text;
}

// Collects one kind's members into a description being built.
struct Describer {
    // Borrowed from the reader's unique_ptr, and null when the reader registers members instead of
    // describing them. Begin and Member use it unchecked, so they may be called in mode 1 only.
    tagSVDPControlInfo* info;
    HVDPRTE engine;
    std::string module;
    bool read_values;

    // Prepares the list for one kind before its members arrive. Methods and events start afresh
    // and take the announced count, while properties are only reserved for, because setters are
    // dropped in Member and their count has to follow the entries really added. A count of zero or
    // less leaves the description as it was.
    void Begin(const std::string& kind, int count) {
        if (count <= 0) return;
        if (kind == "SPProperty") {
            info->properties.reserve(static_cast<std::size_t>(count));
        } else if (kind == "SPMethod") {
            info->methods.clear();
            info->nMethodCount = count;
        } else {
            info->events.clear();
            info->nEventCount = count;
        }
    }
    void Member(const std::string& kind, const std::string& decl, const std::string& name, int code) {
        if (kind == "SPMethod") {
            info->methods.push_back(decl);
        } else if (kind == "SPProperty") {
            // A property is described once, through its getter: "get_Title" gives the entry
            // "Title", and "set_Title" is skipped. A property with a setter alone thus does not
            // appear.
            if (!name.starts_with("get_")) return;
            PropertyInfoEntry entry;
            entry.type_name = ReturnTypeOf(decl);
            entry.name = name.substr(4);
            entry.data_type = DataTypeOf(code);
            entry.category = 3;
            // Reading a default runs the module's code, so it depends on the target's read_values
            // flag. Without it the entry keeps whatever default_value a new entry has.
            if (read_values) entry.default_value = PropertyDefault(engine, module, decl, code);
            info->properties.push_back(std::move(entry));
            // Taken from the list after each addition. With get_Title, set_Title and get_Width the
            // announced count is 3, and this ends at 2.
            info->nPropertyCount = static_cast<int>(info->properties.size());
        } else {
            info->events.push_back(decl);
        }
    }
};

// Binds a declaration to the target's one invoker as a generic call (5). The invoker learns which
// method was meant from the call record, not from the function pointer. With a module being built
// the method goes to the type inside that module; with null it goes to a type of that name in the
// engine itself.
void RegisterMember(const ModuleTypeTarget& target, HVDPRTE engine, asIScriptModule* building,
                    const std::string& type_name, const std::string& decl) {
    if (building != nullptr)
        br_RTEseRegisterObjectMethodToModule(engine, building, target.base, type_name.c_str(), decl.c_str(),
                                             target.invoker, 5, true);
    else
        br_RTEseRegisterObjectMethod(engine, type_name.c_str(), decl.c_str(), target.invoker, 5);
}

// The name of the called method, for the messages of a failed call.
void RaiseInCall(asIScriptGeneric* gen, const char* message) {
    const char* name = gen->GetFunction() ? gen->GetFunction()->GetName() : "";
    asSetException(name, EXLC(message));
}

// Translates an AngelScript type id into the engine's own type code, the form SetCallArg switches
// on. An id outside the primitives listed is returned unchanged and is meant to reach SetCallArg's
// default case, where the argument is passed as an object.
int ArgCode(int type_id) {
    switch (type_id) {
        case AngelScript::asTYPEID_BOOL:
            return VDPRTE_TYPE_BOOL;
        case AngelScript::asTYPEID_INT8:
            return VDPRTE_TYPE_INT8;
        case AngelScript::asTYPEID_INT16:
            return VDPRTE_TYPE_INT16;
        case AngelScript::asTYPEID_INT32:
            return VDPRTE_TYPE_INT;
        case AngelScript::asTYPEID_INT64:
            return VDPRTE_TYPE_INT64;
        case AngelScript::asTYPEID_UINT8:
            return VDPRTE_TYPE_UINT8;
        case AngelScript::asTYPEID_UINT16:
            return VDPRTE_TYPE_UINT16;
        case AngelScript::asTYPEID_UINT32:
            return VDPRTE_TYPE_UINT;
        case AngelScript::asTYPEID_UINT64:
            return VDPRTE_TYPE_UINT64;
        case AngelScript::asTYPEID_FLOAT:
            return VDPRTE_TYPE_FLOAT;
        case AngelScript::asTYPEID_DOUBLE:
            return VDPRTE_TYPE_DOUBLE;
        default:
            return type_id;
    }
}

// Copies argument i of the outer call into the same position of the prepared inner call. Integers
// are grouped by width alone, since the bits are copied as they are and the sign is a matter for
// the receiving function; bool travels as one byte. The parameter types come from the registered
// declaration, so that declaration has to agree with the function found by name.
void SetCallArg(HVDPRTECTX ctx, asIScriptGeneric* gen, AngelScript::asUINT i) {
    switch (ArgCode(gen->GetArgTypeId(i))) {
        case VDPRTE_TYPE_FLOAT:
            br_RTEscSetArgFloat(ctx, i, gen->GetArgFloat(i));
            break;
        case VDPRTE_TYPE_DOUBLE:
            br_RTEscSetArgDouble(ctx, i, gen->GetArgDouble(i));
            break;
        case VDPRTE_TYPE_INT:
        case VDPRTE_TYPE_UINT:
            br_RTEscSetArgDWord(ctx, i, gen->GetArgDWord(i));
            break;
        case VDPRTE_TYPE_INT8:
        case VDPRTE_TYPE_UINT8:
        case VDPRTE_TYPE_BOOL:
            br_RTEscSetArgByte(ctx, i, gen->GetArgByte(i));
            break;
        case VDPRTE_TYPE_INT16:
        case VDPRTE_TYPE_UINT16:
            br_RTEscSetArgWord(ctx, i, gen->GetArgWord(i));
            break;
        case VDPRTE_TYPE_INT64:
        case VDPRTE_TYPE_UINT64:
            br_RTEscSetArgQWord(ctx, i, gen->GetArgQWord(i));
            break;
        default:
            br_RTEscSetArgObject(ctx, i, gen->GetArgObject(i));
            break;
    }
}

// Moves the inner call's result into the outer call, and must run before the context is released.
// The code is the one the function lookup reported, already in the engine's own numbering, so it
// does not go through ArgCode. With void, or with -1 because the lookup set no code, nothing is
// returned.
void SetCallReturn(HVDPRTECTX ctx, asIScriptGeneric* gen, HVDPRTE engine, int fn, int code) {
    switch (code) {
        case VDPRTE_TYPE_FLOAT:
            gen->SetReturnFloat(br_RTEscGetReturnFloat(ctx));
            break;
        case VDPRTE_TYPE_DOUBLE:
            gen->SetReturnDouble(br_RTEscGetReturnDouble(ctx));
            break;
        case VDPRTE_TYPE_INT:
        case VDPRTE_TYPE_UINT:
            gen->SetReturnDWord(br_RTEscGetReturnDWord(ctx));
            break;
        case VDPRTE_TYPE_INT8:
        case VDPRTE_TYPE_UINT8:
        case VDPRTE_TYPE_BOOL:
            gen->SetReturnByte(br_RTEscGetReturnByte(ctx));
            break;
        case VDPRTE_TYPE_INT16:
        case VDPRTE_TYPE_UINT16:
            gen->SetReturnWord(br_RTEscGetReturnWord(ctx));
            break;
        case VDPRTE_TYPE_INT64:
        case VDPRTE_TYPE_UINT64:
            gen->SetReturnQWord(br_RTEscGetReturnQWord(ctx));
            break;
        case -1:
        case VDPRTE_TYPE_VOID:
            break;
        default:
            if (void* object = br_RTEscGetReturn(ctx)) {
                gen->SetReturnObject(object);
            } else if (std::string_view(br_RTEseGetFunctionReturnType(engine, fn)) == "String") {
                String empty;
                gen->SetReturnObject(&empty);
            }
            break;
    }
}

// The container methods of the common set of module types.
template <class T>
int CtnD2RX(T* self, int v) {
    // The four conversions are wrapped as free functions with the object as first parameter, the
    // same shape as the other rows of the container table, so one calling convention fits the
    // whole table.
    return self->D2RX(v);
}
template <class T>
int CtnD2RY(T* self, int v) {
    return self->D2RY(v);
}
template <class T>
int CtnR2DX(T* self, int v) {
    return self->R2DX(v);
}
template <class T>
int CtnR2DY(T* self, int v) {
    return self->R2DY(v);
}

}  // namespace

// Builds the method table shared by custom and dialog types, used both for registration in a
// module and for the engine's templates. The common rows keep their order except 10009, which is
// held back and appended after them, followed by the container's own rows. Note that 10014 stands
// before 10013.
template <class T>
std::vector<ScriptMethodPtr> ContainerTypeMethods() {
    using vdprte::FunctionPtr;
    std::vector<ScriptMethodPtr> rows;
    ScriptMethodPtr create{};
    for (const ScriptMethodPtr& row : CommonScriptMethods<T>()) {
        if (row.id == 10009)
            create = row;  // after 10012
        else
            rows.push_back(row);
    }
    // Appended unconditionally, so CommonScriptMethods must contain a row 10009. Otherwise a zero
    // row would enter the table and its id would be turned into a declaration by the callers.
    rows.push_back(create);
    rows.push_back({10014, FunctionPtr(&CtnGetLayoutMode<T>)});
    rows.push_back({10013, FunctionPtr(&CtnSetLayoutMode<T>)});
    rows.push_back({10015, FunctionPtr(&CtnResizeEx<T>)});
    rows.push_back({10016, FunctionPtr(&CtnD2RX<T>)});
    rows.push_back({10017, FunctionPtr(&CtnD2RY<T>)});
    rows.push_back({10018, FunctionPtr(&CtnR2DX<T>)});
    rows.push_back({10019, FunctionPtr(&CtnR2DY<T>)});
    return rows;
}
// The template's body lives in this source file, so other sources can link only to the types
// instantiated here. A further container type needs its own line.
template std::vector<ScriptMethodPtr> ContainerTypeMethods<buCScreenPartCtrl>();
template std::vector<ScriptMethodPtr> ContainerTypeMethods<buCDialogCtrl>();

const ModuleTypeTarget& CustomTypeTarget() {
    static const ModuleTypeTarget target{"CustomCtrl", vdprte::FunctionPtr(&InvokeModuleFunction), true};
    return target;
}

// Makes a script identifier from a module name, in which dots would not be allowed: "tools.Chart"
// with suffix "Custom" becomes "tools_Chart_Custom". Module names that differ only in a dot
// against an underscore give the same type name.
std::string ModuleTypeName(std::string_view module, std::string_view suffix) {
    std::string name(module);
    for (char& c : name)
        if (c == '.') c = '_';
    return name + "_" + std::string(suffix);
}

// Reads the members through the interface types of a loaded module. Mode 1 collects them and
// stores the description under type_name; any other mode registers each one at once. A module need
// not declare all three interfaces, so a missing one is passed over, and in mode 1 a description
// is stored even if none was found.
int ReadModuleInterfaceFor(const ModuleTypeTarget& target, const std::string& type_name, HVDPRTE engine,
                           const std::string& module, int mode, asIScriptModule* building) {
    std::unique_ptr<tagSVDPControlInfo> info;
    if (mode == 1) info = std::make_unique<tagSVDPControlInfo>();
    Describer describe{info.get(), engine, module, target.read_values};
    for (const char* kind : kSpKinds) {
        const int type = br_RTEseGetTypeIdByDecl(engine, module.c_str(), kind);
        if (type <= -1) continue;
        const int n = br_RTEseGetMethodCount(engine, type);
        if (mode == 1) describe.Begin(kind, n);
        for (int i = 0; i < n; ++i) {
            const int fn = br_RTEseGetMethodIDByIndex(engine, type, i);
            const std::string decl = WithoutKind(br_RTEseGetFunctionDeclaration(engine, fn, 0), kind);
            if (mode != 1) {
                // Events are registered here like methods and properties. The target's text_events
                // flag has a say only in the text reader.
                RegisterMember(target, engine, building, type_name, decl);
                continue;
            }
            int code = -1;
            const std::string name = br_RTEseGetFunctionNameNew(engine, fn, &code);
            describe.Member(kind, decl, name, code);
        }
    }
    // Ownership moves to the store of control infos here. The Describer still holds the bare
    // pointer, so no member may be added after this line.
    if (mode == 1) PutControlInfo(type_name, std::move(info));
    return 0;
}

// Does the work of ReadModuleInterfaceFor from text instead of engine types. A line holds the
// kind, a count and then pairs of type code and declaration: "SPMethod;2;c1;int Add(int);c2;void
// Clear()" gives six fields, with pairs at 2 and 3 and at 4 and 5. Declarations are used as
// written, with no interface name removed.
int ReadModuleInterfaceTextFor(const ModuleTypeTarget& target, asIScriptModule* building, HVDPRTE engine,
                               const std::string& module, const std::string& type_name, std::string_view text,
                               int mode) {
    std::unique_ptr<tagSVDPControlInfo> info;
    if (mode == 1) info = std::make_unique<tagSVDPControlInfo>();
    Describer describe{info.get(), engine, module, target.read_values};
    while (!text.empty()) {
        std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        // The view is shortened by the line and its two-character break. A last line without a
        // break takes the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        std::vector<std::string> fields;
        // The bound includes line.size(), so an empty line and a trailing ";" each make one more
        // pass, find an empty field and stop. Empty fields are dropped, not kept as places: "a;;b"
        // gives two fields.
        for (std::size_t start = 0; start <= line.size();) {
            const std::size_t semi = line.find(';', start);
            const std::string_view field =
                line.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
            if (!field.empty()) fields.emplace_back(field);
            if (semi == std::string_view::npos) break;
            start = semi + 1;
        }
        if (fields.size() < 2) continue;
        const std::string& kind = fields[0];
        const int count = std::atoi(fields[1].c_str());
        // The count decides whether the line is used and is announced to Begin, but it does not
        // limit the loop below, which goes by the fields present. Text that is no number reads as
        // 0 and skips the line.
        if (count <= 0) continue;
        // Whatever is neither property nor method is treated as an event. Targets without
        // text_events leave such lines out when registering, yet they still appear in a
        // description.
        if (mode != 1 && !target.text_events && kind != "SPProperty" && kind != "SPMethod") continue;
        if (mode == 1) describe.Begin(kind == "SPProperty" || kind == "SPMethod" ? kind : "SPEvent", count);
        // Asking for f + 1 as well leaves out a last type code that has no declaration after it.
        for (std::size_t f = 2; f + 1 < fields.size(); f += 2) {
            const int code = std::atoi(fields[f].c_str());
            const std::string& decl = fields[f + 1];
            if (mode != 1) {
                RegisterMember(target, engine, building, type_name, decl);
                continue;
            }
            describe.Member(kind == "SPProperty" || kind == "SPMethod" ? kind : "SPEvent", decl,
                            FunctionNameOf(decl), code);
        }
    }
    if (mode == 1) PutControlInfo(type_name, std::move(info));
    return 0;
}

// Tries the cheapest source first: the interface text the engine can supply, then a module already
// loaded, and last a temporary load. It returns 0 in each case, also when the module could not be
// read; the type then simply has the methods of its base and the log holds a warning.
int RegisterModuleMembers(const ModuleTypeTarget& target, asIScriptModule* building, HVDPRTE engine,
                          const std::string& module, const std::string& type_name) {
    std::string text;
    if (br_RTEseGetModuleInterfaceInfo(engine, module.c_str(), &text) == 0)
        return ReadModuleInterfaceTextFor(target, building, engine, module, type_name, text, 0);
    if (br_RTEseIsLoadedModule(engine, module.c_str()))
        return ReadModuleInterfaceFor(target, type_name, engine, module, 0, building);
    std::string instance;
    if (br_RTEseLoadModule(engine, module.c_str(), &instance) != 0) {
        ZLOG_WARN(ZELLOG_TAG_MODULE, "module %s could not be read for its members", module.c_str());
        return 0;
    }
    // The temporary load has an instance name of its own, and the interfaces must be read under
    // that name, not the module's.
    ReadModuleInterfaceFor(target, type_name, engine, instance, 0, building);
    // The instance can go again, since registration took only declarations and the shared invoker.
    // Later calls look up their function in the instance of the host.
    br_RTEseUnloadModule(engine, instance.c_str());
    return 0;
}

int ReadModuleInterface(const std::string& type_name, HVDPRTE engine, const std::string& module, int mode,
                        asIScriptModule* building) {
    return ReadModuleInterfaceFor(CustomTypeTarget(), type_name, engine, module, mode, building);
}

int ReadModuleInterfaceText(asIScriptModule* building, HVDPRTE engine, const std::string& module,
                            const std::string& type_name, std::string_view text, int mode) {
    return ReadModuleInterfaceTextFor(CustomTypeTarget(), building, engine, module, type_name, text, mode);
}

// Creates the custom type inside the module being built: first the type, then construct, add-ref
// and release, then the control's own methods and the container table. Returns 0 when the engine
// answers -13 to the type, in which case no behaviour or method is added, and 1 otherwise.
int RegisterCustomTypeToModule(asIScriptModule* building, HVDPRTE engine, const std::string& type_name) {
    using T = buCScreenPartCtrl;
    const char* type = type_name.c_str();
    // The construct behaviour returns nothing and works on the object the engine hands it, so the
    // engine provides the memory. The size must therefore be that of the C++ class the factory
    // constructs.
    if (br_RTEseRegisterObjectTypeToModule(engine, building, type, static_cast<int>(sizeof(T)), 3, 3) == -13)
        return 0;
    br_RTEseRegisterObjectBehaviourToModule(engine, building, "CustomCtrl", type, 0, "void f()",
                                            vdprte::FunctionPtr(&ScriptControlFactory<T>), 5);
    br_RTEseRegisterObjectBehaviourToModule(engine, building, "CustomCtrl", type, 35, "uint f()",
                                            vdprte::FunctionPtr(&ScriptControlAddRef<T>), 2);
    br_RTEseRegisterObjectBehaviourToModule(engine, building, "CustomCtrl", type, 36, "uint f()",
                                            vdprte::FunctionPtr(&ScriptControlRelease<T>), 2);
    const ScriptTypeBinding& own = T::Binding();
    for (int i = 0; i < own.method_count; ++i)
        br_RTEseRegisterObjectMethodToModule(engine, building, "CustomCtrl", type,
                                             GetMethodDecl(own.methods[i].id).c_str(), own.methods[i].fn, 2,
                                             false);
    for (const ScriptMethodPtr& row : ContainerTypeMethods<T>())
        br_RTEseRegisterObjectMethodToModule(engine, building, "CustomCtrl", type,
                                             GetMethodDecl(row.id).c_str(), row.fn, 2, false);
    return 1;
}

// Makes an imported module usable as a custom control type. It works only while a module is being
// built, because the type is added to that one; without it an "import" exception is raised and the
// result is false. The type comes first, then the members of the imported module, and at the end
// the engine is told which module the type name belongs to.
bool RegisterCustomModuleType(HVDPRTE engine, const std::string& module) {
    const std::string type = ModuleTypeName(module, "Custom");
    asIScriptModule* building = br_RTEseGetCurBuildModule(engine);
    if (building == nullptr) {
        char text[512];
        std::snprintf(text, sizeof(text), EXLC("CustomContrl %s data type could not be registered"),
                      type.c_str());
        br_RTESetException("import", text);
        return false;
    }
    if (RegisterCustomTypeToModule(building, engine, type) == 0) return false;
    RegisterModuleMembers(CustomTypeTarget(), building, engine, module, type);
    br_RTEseSetSCPTypeName(engine, type.c_str(), module.c_str());
    return true;
}

namespace {

// What a host's member call says when it fails, and whether a kept call is waited for.
struct MemberCallForm {
    const char* not_created;
    const char* duplicate;
    const char* missing;
    bool wait_when_kept;
};

// One member method of a module type: the module function of the same name in the host's
// instance, run with the call's arguments; its result becomes the call's.
void CallModuleMember(asIScriptGeneric* gen, HVDPRTE engine, const std::string& instance,
                      const MemberCallForm& form) {
    // A missing control reaches this point as engine 0 and an empty instance name, so both cases
    // end in the same message before the engine is asked for anything.
    if (engine == 0 || instance.empty()) {
        RaiseInCall(gen, form.not_created);
        return;
    }
    const char* name = gen->GetFunction() ? gen->GetFunction()->GetName() : "";
    int code = -1;
    // The lookup goes by name alone, because a single invoker serves all members. Overloads cannot
    // be told apart this way: -14 is answered with the form's duplicate message, any other
    // negative id with the missing one.
    const int fn = br_RTEseGetScriptFunctionIDByName(engine, instance.c_str(), name, &code);
    if (fn < 0) {
        RaiseInCall(gen, fn == -14 ? form.duplicate : form.missing);
        return;
    }
    const HVDPRTECTX ctx = br_RTEseCreateContext(engine);
    if (ctx == 0) return;
    // The context has to be prepared for the function before arguments are set, as they are stored
    // in the prepared call.
    br_RTEscPrepare_NEW(ctx, fn, nullptr, 1);
    for (int i = 0; i < gen->GetArgCount(); ++i)
        SetCallArg(ctx, gen, static_cast<AngelScript::asUINT>(i));
    br_RTEscSetFuncType(ctx, 3);
    // With automatic release off, the reference from br_RTEseCreateContext is given back by the
    // release at the end of this function, unless the call is kept.
    br_RTEscSetAutoRelease(ctx, false);
    if (br_RTEscExecute(ctx) == VDPRTE_EXEC_KEPT) {
        // The engine holds the reference made above and ends the call later by itself.
        if (!form.wait_when_kept) return;
        // When a kept call is waited for, the engine's end of the call uses up the first
        // reference. This second one keeps the context alive until the result has been read, and
        // the release at the end pays it back.
        br_RTEscAddRef(ctx);
    }
    const int state = RunWhileSuspended(ctx);
    // In the states -1, 5 and 2 no result is taken over, and the outer call's return is left
    // unset.
    if (state != -1 && state != 5 && state != 2) SetCallReturn(ctx, gen, engine, fn, code);
    br_RTEscRelease(ctx);
}

// The template of a user-control base handed to the engine: construct, add-ref, release, the
// invoker, the 46 methods of module types, the base's own methods.
template <class T>
void AddUserCtrlTemplate(HVDPRTE engine, const char* base, const asUPtr& construct, const asUPtr& invoker) {
    // Behaviours are told from methods by the last argument: 0, 35 and 36 are the same codes the
    // direct registration uses for construct, add-ref and release, while the invoker and all
    // methods carry -1.
    br_RTEseAddUserCtrlMapInfo(engine, base, "void ?()", construct, 0);
    br_RTEseAddUserCtrlMapInfo(engine, base, "uint ?()", vdprte::FunctionPtr(&ScriptControlAddRef<T>), 35);
    br_RTEseAddUserCtrlMapInfo(engine, base, "uint ?()", vdprte::FunctionPtr(&ScriptControlRelease<T>), 36);
    br_RTEseAddUserCtrlMapInfo(engine, base, "void ?()", invoker, -1);
    for (const ScriptMethodPtr& row : ContainerTypeMethods<T>())
        br_RTEseAddUserCtrlMapInfo(engine, base, GetMethodDecl(row.id).c_str(), row.fn, -1);
    const ScriptTypeBinding& own = T::Binding();
    for (int i = 0; i < own.method_count; ++i)
        br_RTEseAddUserCtrlMapInfo(engine, base, GetMethodDecl(own.methods[i].id).c_str(), own.methods[i].fn,
                                   -1);
}

}  // namespace

// Entry for the members of custom control types. A kept call is not waited for, so the script
// continues at once and gets no result from it. A null object gives engine 0 and thereby the "not
// created" message.
void InvokeModuleFunction(asIScriptGeneric* gen) {
    static const MemberCallForm form{
        "Custom Control was not created.",
        "The same function name exists (Control does not support multiple functions)",
        "Function implementation does not exist.", false};
    auto* self = static_cast<buCScreenPartCtrl*>(gen->GetObject());
    CallModuleMember(gen, self ? self->GetEngine() : 0, self ? self->GetInstanceName() : std::string(), form);
}

int AddCustomCtrlTemplate(HVDPRTE engine) {
    AddUserCtrlTemplate<buCScreenPartCtrl>(engine, "CustomCtrl",
                                           vdprte::FunctionPtr(&ScriptControlFactory<buCScreenPartCtrl>),
                                           vdprte::FunctionPtr(&InvokeModuleFunction));
    return 0;
}

namespace {

// The construct behaviour of dialog types: the dialog records the type it was made as.
void ScriptDialogFactory(asIScriptGeneric* gen) {
    // Construction must come first: only afterwards is there a dialog at the call's object address
    // on which the type name can be set. The name is taken from the object's own type id, so this
    // one factory serves every dialog type.
    ScriptControlFactory<buCDialogCtrl>(gen);
    auto* self = static_cast<buCDialogCtrl*>(gen->GetObject());
    if (const asITypeInfo* type = gen->GetEngine()->GetTypeInfoById(gen->GetObjectTypeId()))
        self->SetTypeName(type->GetName());
}

}  // namespace

// Both flags are off for dialogs: describing one does not run its getters for default values, and
// event lines of an interface text are not registered.
const ModuleTypeTarget& DialogTypeTarget() {
    static const ModuleTypeTarget target{"DialogCtrl", vdprte::FunctionPtr(&InvokeDialogFunction), false,
                                         false};
    return target;
}

// The dialog counterpart of RegisterCustomModuleType, with the suffix "Dlg": "tools.Chart" becomes
// "tools_Chart_Dlg". It needs a module under construction and keeps the same order of type,
// behaviours, methods, module members and type name. When the engine answers -13 to the type, it
// stops with false and raises no exception.
bool RegisterDialogModuleType(HVDPRTE engine, const std::string& module) {
    using T = buCDialogCtrl;
    const std::string type = ModuleTypeName(module, "Dlg");
    asIScriptModule* building = br_RTEseGetCurBuildModule(engine);
    if (building == nullptr) {
        char text[512];
        std::snprintf(text, sizeof(text), EXLC("DialogControl %s data type not registered"), type.c_str());
        br_RTESetException("import", text);
        return false;
    }
    const char* name = type.c_str();
    if (br_RTEseRegisterObjectTypeToModule(engine, building, name, static_cast<int>(sizeof(T)), 3, 3) == -13)
        return false;
    br_RTEseRegisterObjectBehaviourToModule(engine, building, "DialogCtrl", name, 0, "void f()",
                                            vdprte::FunctionPtr(&ScriptDialogFactory), 5);
    br_RTEseRegisterObjectBehaviourToModule(engine, building, "DialogCtrl", name, 35, "uint f()",
                                            vdprte::FunctionPtr(&ScriptControlAddRef<T>), 2);
    br_RTEseRegisterObjectBehaviourToModule(engine, building, "DialogCtrl", name, 36, "uint f()",
                                            vdprte::FunctionPtr(&ScriptControlRelease<T>), 2);
    const ScriptTypeBinding& own = T::Binding();
    for (int i = 0; i < own.method_count; ++i) {
        const int id = own.methods[i].id;
        // CreateDialog, CreateDialogEx and DoModal are written as generic calls (they read their
        // arguments from the call), so they are bound as generic calls here as on "DialogCtrl":
        // bound as plain methods, the engine would hand the call's object and arguments to an
        // entry that expects the call record.
        br_RTEseRegisterObjectMethodToModule(engine, building, "DialogCtrl", name, GetMethodDecl(id).c_str(),
                                             own.methods[i].fn, id >= 11078 && id <= 11080 ? 5 : 2, false);
    }
    for (const ScriptMethodPtr& row : ContainerTypeMethods<T>())
        br_RTEseRegisterObjectMethodToModule(engine, building, "DialogCtrl", name,
                                             GetMethodDecl(row.id).c_str(), row.fn, 2, false);
    RegisterModuleMembers(DialogTypeTarget(), building, engine, module, type);
    br_RTEseSetSCPTypeName(engine, name, module.c_str());
    return true;
}

// Hands the engine the same factory and invoker that RegisterDialogModuleType binds, so dialogs
// from the template also record their type name and wait for kept calls.
int AddDialogCtrlTemplate(HVDPRTE engine) {
    AddUserCtrlTemplate<buCDialogCtrl>(engine, "DialogCtrl", vdprte::FunctionPtr(&ScriptDialogFactory),
                                       vdprte::FunctionPtr(&InvokeDialogFunction));
    return 0;
}

void InvokeDialogFunction(asIScriptGeneric* gen) {
    // The caller always waits for the module's function, pumping messages meanwhile.
    static const MemberCallForm form{
        "Dialog was not created.",
        "A function with the same function name exists (Control does not support multiple functions)",
        "Dialog has not been created or there is no function implementation.", true};
    auto* self = static_cast<buCDialogCtrl*>(gen->GetObject());
    CallModuleMember(gen, self ? self->GetEngine() : 0, self ? self->GetInstanceName() : std::string(), form);
}

// Replaces a host's instance by one built from the given script sections, or by a normal load of
// the module if there are none. Returns the new instance's name, or an empty one after a failed
// build. The previous instance is unloaded before anything else, so it is gone even if the build
// fails.
std::string RebuildInstanceFromSections(HVDPRTE engine, const std::string& module,
                                        const std::map<std::string, std::string>& sections,
                                        const std::string& previous) {
    if (!previous.empty() && br_RTEseIsLoadedModule(engine, previous.c_str()))
        br_RTEseUnloadModule(engine, previous.c_str());
    std::string instance;
    if (sections.empty()) {
        LoadScriptModule(engine, module.c_str(), &instance);
        return instance;
    }
    const int index = br_RTEseGetInstanceModuleIdx(engine);
    // The counter moves on before the build, so a failed attempt also uses up its number. With
    // index 7, module "Chart" is built as "Chart#7" and the next instance gets 8.
    br_RTEseSetInstanceModuleIdx(engine, index + 1);
    char wanted[300];
    std::snprintf(wanted, sizeof(wanted), "%s#%d", module.c_str(), index);
    instance = wanted;
    // The map hands out the sections sorted by name, which fixes their order in the build. The
    // engine may write the instance name through the pointer, so the steps after this loop use
    // instance and not wanted.
    for (const auto& [name, text] : sections)
        br_RTEseAddScriptSection(engine, wanted, &instance, name.c_str(), text.data(), text.size());
    // CallModuleMember treats an empty instance name as a control that was not created, which
    // makes it a fitting answer for a failed build. Imports are bound only once the build has
    // succeeded.
    if (br_RTEseBuild(engine, instance.c_str()) != 0) return {};
    br_RTEseLoadAndBindAllImportedFunctions(engine, instance.c_str());
    NameScriptArrayElements(engine, instance.c_str());
    return instance;
}

}  // namespace zelcontrol
