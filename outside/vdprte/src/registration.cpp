// Registration of the libraries' types, behaviours, methods and properties, translated from
// the older engine's numbers.

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "decl.h"
#include "engine.h"
#include "generic_call.h"

namespace vdprte::detail {

using namespace AngelScript;

namespace {

// Copies the arguments of a generic call into a prepared context whose function has the same
// parameters.
int CopyArguments(asIScriptGeneric* from, asIScriptContext* to) {
    asIScriptEngine* script = from->GetEngine();
    for (int i = 0; i < from->GetArgCount(); ++i) {
        const auto arg = static_cast<asUINT>(i);
        asDWORD flags = 0;
        const int type_id = from->GetArgTypeId(arg, &flags);
        int r = asSUCCESS;
        // The mask covers in, out and inout references. They are tested before objects because a
        // reference to an object is also passed by its address, while SetArgObject is for objects
        // by value and for handles.
        if ((flags & asTM_INOUTREF) != 0) {
            r = to->SetArgAddress(arg, from->GetArgAddress(arg));
        } else if ((type_id & (asTYPEID_MASK_OBJECT | asTYPEID_OBJHANDLE)) != 0) {
            r = to->SetArgObject(arg, from->GetArgObject(arg));
        } else {
            // Primitives are moved as raw bits by their size, so a float travels as a 4-byte and a
            // double as an 8-byte value. A size outside the four cases ends the copy with an
            // error, and ConstructNative then does not execute the function.
            switch (script->GetSizeOfPrimitiveType(type_id)) {
                case 1:
                    r = to->SetArgByte(arg, from->GetArgByte(arg));
                    break;
                case 2:
                    r = to->SetArgWord(arg, from->GetArgWord(arg));
                    break;
                case 4:
                    r = to->SetArgDWord(arg, from->GetArgDWord(arg));
                    break;
                case 8:
                    r = to->SetArgQWord(arg, from->GetArgQWord(arg));
                    break;
                default:
                    r = asNOT_SUPPORTED;
            }
        }
        if (r < 0) return r;
    }
    return asSUCCESS;
}

// Constructors return nothing, so a generic one can report failure only through the state of the
// running context. Without a context the answer is false.
bool ExceptionRaised(asIScriptContext* ctx) {
    return ctx != nullptr && ctx->GetState() == asEXECUTION_EXCEPTION;
}

// A generic constructor sees the memory as its object and the factory's arguments as its own.
bool ConstructGeneric(asIScriptGeneric* gen, const FactoryEntry& entry, void* memory) {
    // Each argument keeps its position: argument i of the constructor reads argument i of the
    // factory call.
    std::vector<RemappedGeneric::Arg> args(static_cast<std::size_t>(gen->GetArgCount()));
    for (std::size_t i = 0; i < args.size(); ++i)
        args[i].source = static_cast<int>(i);
    RemappedGeneric call(gen->GetEngine(), gen, memory, entry.type->type_id, true, std::move(args), false);
    call.Invoke(entry.construct.fn.entry);
    return !ExceptionRaised(asGetActiveContext());
}

// A native constructor runs as the hidden method on the memory, in a nested call of the
// running context (so the running call stays the active one) or in a context of its own.
bool ConstructNative(asIScriptGeneric* gen, const FactoryEntry& entry, void* memory) {
    asIScriptEngine* script = gen->GetEngine();
    asIScriptContext* outer = asGetActiveContext();
    // PushState comes last in the test, so the state is saved only when the running context
    // belongs to this engine. A true result obliges the code below to call PopState; a failed
    // PushState falls back to a requested context.
    const bool nested = outer != nullptr && outer->GetEngine() == script && outer->PushState() >= 0;
    asIScriptContext* ctx = nested ? outer : script->RequestContext();
    if (ctx == nullptr) return false;
    // Each step runs only if the one before it succeeded. A negative code from a failed step
    // cannot equal asEXECUTION_FINISHED, so it ends in the failure path below.
    int r = ctx->Prepare(entry.hidden);
    if (r >= 0) r = ctx->SetObject(memory);
    if (r >= 0) r = CopyArguments(gen, ctx);
    if (r >= 0) r = ctx->Execute();
    // The text is copied while the context still holds it, since PopState or ReturnContext gives
    // that state up.
    std::string exception;
    if (r == asEXECUTION_EXCEPTION && ctx->GetExceptionString() != nullptr)
        exception = ctx->GetExceptionString();
    if (nested) {
        // The saved state must be back before SetException below, so that the exception hits the
        // script call that asked for the object and not the finished nested call.
        outer->PopState();
    } else {
        script->ReturnContext(ctx);
    }
    if (r == asEXECUTION_FINISHED) return true;
    // Covers failures that leave no exception text, such as a Prepare or an argument copy that was
    // refused.
    if (exception.empty()) exception = "the constructor of " + entry.type->name + " failed";
    if (outer != nullptr) {
        outer->SetException(exception.c_str());
    } else {
        Log(exception);
    }
    return false;
}

// The factory AngelScript calls for "T@ f(...)": engine memory of the registered size,
// constructed by the library's behaviour 0.
void FactoryCall(asIScriptGeneric* gen) {
    // The auxiliary pointer is the FactoryEntry that RegisterFactory passed along and that
    // factories_ keeps alive.
    const auto& entry = *static_cast<const FactoryEntry*>(gen->GetAuxiliary());
    TypeRec& type = *entry.type;
    void* memory = asAllocMem(static_cast<std::size_t>(type.size));
    if (memory == nullptr) {
        if (asIScriptContext* ctx = asGetActiveContext()) ctx->SetException("out of memory");
        gen->SetReturnAddress(nullptr);
        return;
    }
    // Members that the library's constructor leaves unset therefore read as zero.
    std::memset(memory, 0, static_cast<std::size_t>(type.size));
    const bool ok = entry.construct.conv == Convention::Generic ? ConstructGeneric(gen, entry, memory)
                                                                : ConstructNative(gen, entry, memory);
    // The object was not constructed, so its memory is freed without running the destructor, and
    // the script gets a null handle.
    if (!ok) {
        asFreeMem(memory);
        gen->SetReturnAddress(nullptr);
        return;
    }
    // Counting starts after construction has succeeded, so memory freed on the failure path above
    // was not entered in the engine's count.
    if (type.EngineCounted()) type.engine->CountNewObject(memory);
    gen->SetReturnAddress(memory);
}

// "a == b" as a method of one operand calls the library's generic global comparison with
// both operands as its arguments again.
void ComparisonCall(asIScriptGeneric* gen) {
    // The method has one operand as its object and the other as argument 0, and object_index
    // restores the declared order. For a comparison declared with (int, T) the index is 1, so the
    // library sees the int first and the T second, whichever way the script wrote it.
    const auto& entry = *static_cast<const ComparisonEntry*>(gen->GetAuxiliary());
    RemappedGeneric::Arg object = ObjectArg(entry.object_type_id, entry.object_param);
    RemappedGeneric::Arg other;
    other.source = 0;
    std::vector<RemappedGeneric::Arg> args;
    if (entry.object_index == 0) {
        args = {object, other};
    } else {
        args = {other, object};
    }
    RemappedGeneric call(gen->GetEngine(), gen, gen->GetObject(), entry.object_type_id, false,
                         std::move(args), true);
    call.Invoke(entry.fn.fn.entry);
}

// Registers a method or behaviour of an object through its binding.
template <class Register>
int WithBinding(const asUPtr& fn, Convention c, bool with_adjustment, Register&& reg) {
    // The adjustment is asked for by object methods only; behaviours pass false. An empty binding
    // means that the function cannot be expressed, and nothing reaches AngelScript. Otherwise the
    // result of the registration is passed through.
    const auto binding = BindToObject(fn, c, with_adjustment);
    if (!binding) {
        Log("a plain function at an odd address cannot carry an adjustment");
        return asNOT_SUPPORTED;
    }
    return reg(binding->ptr, binding->conv);
}

bool IsReferenceParam(const std::string& param) {
    return param.find('&') != std::string::npos || param.find('@') != std::string::npos;
}

}  // namespace

int Engine::RegisterObjectType(const char* name, int size, int flags, int kind) {
    if (name == nullptr || *name == '\0') return asINVALID_NAME;
    if (FindType(name) != nullptr) return asALREADY_REGISTERED;
    const auto form = TypeFormOf(size, flags);
    if (!form) return asINVALID_ARG;

    // The form decides how AngelScript sees the type: a class is a counted reference type, an
    // empty type is a reference type without counting, and a value type is plain data that is
    // copied like a primitive.
    asDWORD as_flags = asOBJ_REF;
    if (*form == TypeForm::Empty) as_flags = asOBJ_REF | asOBJ_NOCOUNT;
    if (*form == TypeForm::Value) as_flags = asOBJ_VALUE | asOBJ_POD | asOBJ_APP_PRIMITIVE;
    // Only value types tell AngelScript their size. For a class the size stays in the TypeRec,
    // from which FactoryCall allocates the object.
    const int type_id = script_->RegisterObjectType(name, *form == TypeForm::Value ? size : 0, as_flags);
    if (type_id == asALREADY_REGISTERED || type_id == asNAME_TAKEN) return asALREADY_REGISTERED;
    if (type_id < 0) return type_id;

    TypeRec rec;
    rec.name = name;
    rec.size = size;
    rec.flags = flags;
    rec.kind = kind;
    rec.form = *form;
    rec.type_id = type_id;
    AddType(std::move(rec));
    // RegisterObjectBehaviour refuses constructors for empty types, so their factory without
    // arguments is registered here together with the type.
    if (*form == TypeForm::Empty) {
        const std::string factory = std::string(name) + "@ f()";
        const int r = script_->RegisterObjectBehaviour(name, asBEHAVE_FACTORY, factory.c_str(),
                                                       asFUNCTION(EmptyTypeInstance), asCALL_CDECL);
        if (r < 0) return r;
    }
    return 0;
}

// Translates one behaviour of the older numbering. The type must already be registered through
// RegisterObjectType, because its form decides which behaviours are legal and how they are carried
// out.
int Engine::RegisterObjectBehaviour(const char* type_name, int behaviour, const char* decl, const asUPtr& fn,
                                    int conv) {
    if (type_name == nullptr || decl == nullptr) return asINVALID_ARG;
    TypeRec* type = FindType(type_name);
    if (type == nullptr) return asINVALID_TYPE;
    const auto b = ObjectBehaviourOf(behaviour);
    if (!b) return asNOT_SUPPORTED;
    const auto c = ConventionOf(conv);
    if (!c) return asWRONG_CALLING_CONV;
    auto d = ParseDeclaration(decl);
    if (!d) return asINVALID_DECLARATION;
    const BehaviourFn function{fn, *c};

    switch (*b) {
        case ObjectBehaviour::Assign:
            // AngelScript finds assignment by the method name, so the name in the library's
            // declaration is replaced while its result and parameters stay.
            d->name = "opAssign";
            return WithBinding(fn, *c, false, [&](const asSFuncPtr& p, asDWORD cc) {
                return script_->RegisterObjectMethod(type_name, FormatDeclaration(*d).c_str(), p, cc);
            });
        case ObjectBehaviour::Construct:
            // Class objects are created through a factory that allocates and then constructs. For
            // a value type AngelScript supplies the memory itself, so the function is registered
            // directly as the constructor.
            if (type->form == TypeForm::Class) return RegisterFactory(*type, decl, function);
            if (type->form == TypeForm::Value) {
                return WithBinding(fn, *c, false, [&](const asSFuncPtr& p, asDWORD cc) {
                    return script_->RegisterObjectBehaviour(type_name, asBEHAVE_CONSTRUCT, decl, p, cc);
                });
            }
            return asILLEGAL_BEHAVIOUR_FOR_TYPE;
        case ObjectBehaviour::Destruct:
            // AngelScript accepts destructors for value types only, so for a class the function is
            // just recorded and no registration takes place.
            if (type->form == TypeForm::Class) {
                // Run by the engine's release; a library that counts destroys its objects itself.
                type->destruct = function;
                return 0;
            }
            if (type->form == TypeForm::Value) {
                return WithBinding(fn, *c, false, [&](const asSFuncPtr& p, asDWORD cc) {
                    return script_->RegisterObjectBehaviour(type_name, asBEHAVE_DESTRUCT, decl, p, cc);
                });
            }
            return asILLEGAL_BEHAVIOUR_FOR_TYPE;
        case ObjectBehaviour::AddRef:
        case ObjectBehaviour::Release: {
            if (type->form != TypeForm::Class) return asILLEGAL_BEHAVIOUR_FOR_TYPE;
            // The behaviour is registered below under a fixed declaration without parameters, so
            // one that declares parameters would be called without them.
            if (!d->params.empty()) return asINVALID_DECLARATION;
            // The count the library returns is not used: AngelScript declares these "void f()".
            const bool add_ref = *b == ObjectBehaviour::AddRef;
            const int r = WithBinding(fn, *c, false, [&](const asSFuncPtr& p, asDWORD cc) {
                return script_->RegisterObjectBehaviour(
                    type_name, add_ref ? asBEHAVE_ADDREF : asBEHAVE_RELEASE, "void f()", p, cc);
            });
            // The two flags are set separately, each only once AngelScript has accepted its
            // behaviour.
            if (r >= 0) (add_ref ? type->library_add_ref : type->library_release) = true;
            return r;
        }
    }
    return asNOT_SUPPORTED;
}

// Turns a constructor such as "void f(int)" into a factory "T@ f(int)" served by FactoryCall. The
// entry keeps a pointer to the type record, so that record must stay at its address as long as the
// factory can be called.
int Engine::RegisterFactory(TypeRec& type, const char* decl, const BehaviourFn& construct) {
    auto d = ParseDeclaration(decl);
    if (!d || d->result != "void") return asINVALID_DECLARATION;
    auto entry = std::make_unique<FactoryEntry>();
    entry->type = &type;
    entry->construct = construct;

    // A native constructor needs AngelScript to lay out its arguments, so it is also registered as
    // a method that ConstructNative can prepare and execute. A generic one is invoked directly and
    // has no hidden method.
    if (construct.conv != Convention::Generic) {
        Declaration hidden = *d;
        // The serial number keeps the names apart, so constructors of one type do not collide even
        // with equal parameters.
        hidden.name = "vdprte_construct_" + std::to_string(++hidden_serial_);
        hidden.tail.clear();
        script_->SetDefaultAccessMask(kHiddenAccess);
        const int id = WithBinding(construct.fn, construct.conv, false, [&](const asSFuncPtr& p, asDWORD cc) {
            return script_->RegisterObjectMethod(type.name.c_str(), FormatDeclaration(hidden).c_str(), p, cc);
        });
        // The mask goes back to 1 before the id is tested; otherwise the early return would leave
        // later registrations under the hidden mask.
        script_->SetDefaultAccessMask(1);
        if (id < 0) return id;
        entry->hidden = script_->GetFunctionById(id);
    }

    Declaration factory = *d;
    factory.result = type.name + "@";
    factory.tail.clear();
    const int r = script_->RegisterObjectBehaviour(type.name.c_str(), asBEHAVE_FACTORY,
                                                   FormatDeclaration(factory).c_str(),
                                                   asFUNCTION(FactoryCall), asCALL_GENERIC, entry.get());
    // AngelScript holds the raw pointer to the entry, and moving the unique_ptr does not change
    // that address. After a refused registration the entry is simply freed.
    if (r >= 0) factories_.push_back(std::move(entry));
    return r;
}

int Engine::RegisterObjectMethod(const char* type, const char* decl, const asUPtr& fn, int conv) {
    if (type == nullptr || decl == nullptr) return asINVALID_ARG;
    const auto c = ConventionOf(conv);
    if (!c) return asWRONG_CALLING_CONV;
    // AngelScript keeps any refused registration as a broken configuration, so an empty
    // declaration (a bound row that declares nothing) and a declaration naming a type nobody has
    // registered yet never reach it: the method is refused and the rest is built all the same.
    if (decl[0] == '\0') return asINVALID_DECLARATION;
    // During library registration the method is queued as well as refused. The caller gets an
    // error code even though EndLibraryRegistration may still register the method, for example
    // when its parameter type is registered by a later library.
    if (!NamesKnownTypes(decl)) {
        if (registering_) pending_methods_.push_back({type, decl, fn, conv});
        return asINVALID_DECLARATION;
    }
    return WithBinding(fn, *c, true, [&](const asSFuncPtr& p, asDWORD cc) {
        return script_->RegisterObjectMethod(type, decl, p, cc);
    });
}

bool Engine::NamesKnownTypes(const char* decl) const {
    const auto d = ParseDeclaration(decl);
    if (!d) return true;  // AngelScript tells what is wrong with it
    auto known = [&](const std::string& written) {
        // "?" (any type) has no name to look up.
        std::string_view text(written);
        auto skip_blanks = [&] {
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
                text.remove_prefix(1);
        };
        skip_blanks();
        // This stripped view serves only the test for "?", so that "const ?&in" is recognized; the
        // lookup below works on the full parameter text.
        if (text.substr(0, 5) == "const") text.remove_prefix(5);
        skip_blanks();
        if (!text.empty() && text.front() == '?') return true;
        const std::string name = ParamTypeName(written);
        // The first lookup finds registered types, the second also primitives. The id of "void" is
        // 0, so the test must be for zero or more and not for nonzero.
        return name.empty() || script_->GetTypeInfoByName(name.c_str()) != nullptr ||
               script_->GetTypeIdByDecl(name.c_str()) >= 0;
    };
    if (!known(d->result)) return false;
    for (const std::string& param : d->params)
        if (!known(param)) return false;
    return true;
}

void Engine::EndLibraryRegistration() {
    // Cleared before the retry, so a method whose types are still unknown is logged and dropped
    // instead of being queued again.
    registering_ = false;
    std::vector<PendingMethod> pending;
    pending.swap(pending_methods_);
    for (const PendingMethod& m : pending) {
        const int r = RegisterObjectMethod(m.type.c_str(), m.decl.c_str(), m.fn, m.conv);
        if (r < 0) Log("method left out: " + m.type + " \"" + m.decl + "\" (" + std::to_string(r) + ")");
    }
}

int Engine::RegisterObjectProperty(const char* type, const char* decl, int offset) {
    if (type == nullptr || decl == nullptr) return asINVALID_ARG;
    return script_->RegisterObjectProperty(type, decl, offset);
}

// AngelScript keeps the address and does not copy the value, so the variable must outlive the
// scripts that use it.
int Engine::RegisterGlobalProperty(const char* decl, void* address) {
    if (decl == nullptr || address == nullptr) return asINVALID_ARG;
    return script_->RegisterGlobalProperty(decl, address);
}

int Engine::RegisterGlobalBehaviour(int behaviour, const char* decl, const asUPtr& fn, int conv) {
    if (decl == nullptr) return asINVALID_ARG;
    // RegisterComparison dereferences the translation of this code without a test and relies on
    // this check.
    if (!GlobalBehaviourOf(behaviour)) return asNOT_SUPPORTED;
    return RegisterComparison(behaviour, decl, fn, conv);
}

// AngelScript compares with a method "opEquals" of either operand and answers "!=" with its
// negation: equality becomes a method of the operand that is a registered type; the
// not-equal function is accepted and left unused.
int Engine::RegisterComparison(int behaviour_code, const char* decl, const asUPtr& fn, int conv) {
    const auto c = ConventionOf(conv);
    if (!c || *c == Convention::Method) return asWRONG_CALLING_CONV;
    auto d = ParseDeclaration(decl);
    if (!d || d->params.size() != 2) return asINVALID_DECLARATION;

    int object_index = -1;
    TypeRec* type = nullptr;
    // The first operand of a registered type that is not empty becomes the object. With two such
    // operands that is the left one, index 0.
    for (int i = 0; i < 2 && type == nullptr; ++i) {
        TypeRec* t = FindType(ParamTypeName(d->params[static_cast<std::size_t>(i)]));
        if (t != nullptr && t->form != TypeForm::Empty) {
            type = t;
            object_index = i;
        }
    }
    if (type == nullptr) return asINVALID_TYPE;
    const std::string& object_param = d->params[static_cast<std::size_t>(object_index)];
    // A native function receives the object as a pointer, which fits only a parameter declared
    // with "&" or "@". A generic function reads its operands through ComparisonCall, so it is
    // exempt.
    if (*c != Convention::Generic && !IsReferenceParam(object_param)) return asNOT_SUPPORTED;
    // Placed after the checks, so a faulty not-equal declaration still returns its error.
    if (*GlobalBehaviourOf(behaviour_code) == GlobalBehaviour::NotEqual) return 0;

    Declaration method;
    method.result = d->result;
    method.name = "opEquals";
    // The index 1 - object_index picks the other operand: with the object at 0 the method takes
    // parameter 1, so a comparison of (T, int) becomes opEquals of T with an int.
    method.params = {d->params[static_cast<std::size_t>(1 - object_index)]};
    method.tail = " const";
    const std::string text = FormatDeclaration(method);
    // "a == b" and "b == a" declare the same method; the first one serves both.
    if (const asITypeInfo* info = script_->GetTypeInfoById(type->type_id)) {
        if (info->GetMethodByDecl(text.c_str()) != nullptr) return 0;
    }

    if (*c == Convention::Generic) {
        auto entry = std::make_unique<ComparisonEntry>();
        entry->fn = {fn, *c};
        entry->object_index = object_index;
        entry->object_type_id = type->type_id;
        entry->object_param = object_param;
        const int r = script_->RegisterObjectMethod(type->name.c_str(), text.c_str(),
                                                    asFUNCTION(ComparisonCall), asCALL_GENERIC, entry.get());
        // Kept alive for ComparisonCall, which gets the entry as its auxiliary pointer on each
        // call.
        if (r >= 0) comparisons_.push_back(std::move(entry));
        return r;
    }
    // A plain function of both operands: the object is passed where its operand stands.
    return script_->RegisterObjectMethod(type->name.c_str(), text.c_str(), FunctionFuncPtr(fn, *c),
                                         object_index == 0 ? asCALL_CDECL_OBJFIRST : asCALL_CDECL_OBJLAST);
}

}  // namespace vdprte::detail
