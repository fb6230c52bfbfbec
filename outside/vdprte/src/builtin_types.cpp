// The engine-provided types: String, Handle, Hwnd, RECT, arrays and the empty types to which
// the libraries add methods.

#include "builtin_types.h"

#include <angelscript/scriptarray.h>

#include <cstring>
#include <new>

#include "engine.h"
#include "pal/text.h"

namespace vdprte::detail {

using namespace AngelScript;

namespace {

// ---- String ------------------------------------------------------------------------------
void StringConstruct(String* self) {
    // The engine hands over raw memory, so the object is constructed in place and StringDestruct
    // must end it without freeing. The object comes last in these helpers to match
    // asCALL_CDECL_OBJLAST.
    new (self) String();
}
void StringCopyConstruct(const String& other, String* self) {
    new (self) String(other);
}
void StringDestruct(String* self) {
    self->~String();
}
String& StringAssign(const String& other, String* self) {
    return *self = other;
}
String& StringAddAssign(const String& other, String* self) {
    self->text() += other.text();
    return *self;
}
String StringAdd(const String& other, const String* self) {
    return String(self->text() + other.text());
}
bool StringEquals(const String& other, const String* self) {
    return self->text() == other.text();
}
int StringCompare(const String& other, const String* self) {
    // Reduces the result of compare to -1, 0 or 1. The order follows the stored bytes, not a
    // language's alphabet.
    const int c = self->text().compare(other.text());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
asUINT StringLength(const String* self) {
    // Counts bytes, not characters. A Hangul syllable in a CP949 constant counts as 2.
    return static_cast<asUINT>(self->text().size());
}

// ---- Handle and Hwnd: 32-bit handle values -----------------------------------------------
void HandleConstruct(pal::DWORD* self) {
    *self = 0;
}
void HandleConstructFrom(pal::DWORD value, pal::DWORD* self) {
    *self = value;
}
pal::DWORD HandleValue(const pal::DWORD* self) {
    return *self;
}

// ---- RECT --------------------------------------------------------------------------------
void RectConstruct(pal::RECT* self) {
    *self = pal::RECT{};
}
void RectConstructFrom(int left, int top, int right, int bottom, pal::RECT* self) {
    *self = pal::RECT{left, top, right, bottom};
}

// Each name becomes a reference type without data, and all of them share the object from
// EmptyTypeInstance.
constexpr const char* kEmptyTypes[] = {"TColorset", "TDrawing", "TZeldata", "TFieldEditor", "TCodeTable",
                                       "TSignOn",   "TPortMgr", "TCodeMgr", "TOrder",       "TZelapp",
                                       "TIO",       "TDlg",     "TFormat"};

// Runs registrations and stops at the first refusal.
class Registrar {
public:
    explicit Registrar(asIScriptEngine* script) : script_(script) {}
    bool ok() const { return ok_; }
    // A negative code clears ok_ for good, while later registrations still run.
    // RegisterBuiltinTypes reads the flag once at the end, so single calls need no test of their
    // own. The code is passed through because Type's callers need the type id.
    int Check(int r) {
        if (r < 0) ok_ = false;
        return r;
    }
    int Type(const char* name, int size, asDWORD flags) {
        return Check(script_->RegisterObjectType(name, size, flags));
    }
    void Behaviour(const char* type, asEBehaviours b, const char* decl, const asSFuncPtr& fn, asDWORD conv) {
        Check(script_->RegisterObjectBehaviour(type, b, decl, fn, conv));
    }
    void Method(const char* type, const char* decl, const asSFuncPtr& fn, asDWORD conv) {
        Check(script_->RegisterObjectMethod(type, decl, fn, conv));
    }
    void Property(const char* type, const char* decl, int offset) {
        Check(script_->RegisterObjectProperty(type, decl, offset));
    }

private:
    asIScriptEngine* script_;
    bool ok_ = true;
};

void AddRec(Engine& engine, const char* name, int size, TypeForm form, int type_id) {
    TypeRec rec;
    rec.name = name;
    rec.size = size;
    rec.form = form;
    rec.type_id = type_id;
    // Set at once, because the type has already been handed to the engine when its record is made.
    rec.completed = true;
    engine.AddType(std::move(rec));
}

}  // namespace

// Returns one shared String per distinct source text and counts its uses. Three requests for "abc"
// give the same pointer with three more uses, and it takes as many calls to ReleaseStringConstant
// to remove it.
const void* StringFactory::GetStringConstant(const char* data, asUINT length) {
    std::string source(data, length);
    auto it = by_source_.find(source);
    if (it == by_source_.end()) {
        Entry entry;
        entry.value = std::make_unique<String>(pal::ToCp949(source));
        // The source is copied here because the next step moves it away. The pointer stays a valid
        // key when the entry is moved, since the String lives on the heap behind a unique_ptr.
        source_of_[entry.value.get()] = source;
        it = by_source_.emplace(std::move(source), std::move(entry)).first;
    }
    ++it->second.uses;
    return it->second.value.get();
}

int StringFactory::ReleaseStringConstant(const void* str) {
    auto source = source_of_.find(str);
    if (source == source_of_.end()) return asERROR;
    // Looked up while the source entry still exists, because its text is the key. When the last
    // use ends, both maps must lose their entry, or a later String at the same address could be
    // taken for this constant.
    auto it = by_source_.find(source->second);
    if (--it->second.uses == 0) {
        source_of_.erase(source);
        by_source_.erase(it);
    }
    return asSUCCESS;
}

// The engine asks for the length first with a null data, then passes a buffer of that size. The
// length is that of the UTF-8 form: a Hangul syllable takes 3 bytes here but 2 in the String. No
// terminator is written.
int StringFactory::GetRawStringData(const void* str, char* data, asUINT* length) const {
    if (str == nullptr) return asERROR;
    auto source = source_of_.find(str);
    // The source text of a constant; any other String by its text in UTF-8.
    const std::string utf8 =
        source != source_of_.end() ? source->second : pal::FromCp949(static_cast<const String*>(str)->text());
    if (length != nullptr) *length = static_cast<asUINT>(utf8.size());
    if (data != nullptr) std::memcpy(data, utf8.data(), utf8.size());
    return asSUCCESS;
}

// Hands out the same address at each call. This works because the types are registered with
// asOBJ_NOCOUNT, so the engine neither counts references nor frees the object.
void* EmptyTypeInstance() {
    static std::uint64_t instance = 0;
    return &instance;
}

// Registers the types with the engine and adds a type record for those registered directly here.
// The result is null if a checked step was refused.
std::unique_ptr<StringFactory> RegisterBuiltinTypes(Engine& engine) {
    asIScriptEngine* script = engine.script();
    Registrar reg(script);

    // Passing true makes this the default array type, so scripts can write int[] as well as
    // array<int>.
    RegisterScriptArray(script, true);

    // The traits tell the engine which constructors, destructor and assignment the C++ class has,
    // which decides how a String is returned by value, as in opAdd.
    const int string_id = reg.Type("String", sizeof(String), asOBJ_VALUE | asGetTypeTraits<String>());
    reg.Behaviour("String", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(StringConstruct),
                  asCALL_CDECL_OBJLAST);
    reg.Behaviour("String", asBEHAVE_CONSTRUCT, "void f(const String &in)", asFUNCTION(StringCopyConstruct),
                  asCALL_CDECL_OBJLAST);
    reg.Behaviour("String", asBEHAVE_DESTRUCT, "void f()", asFUNCTION(StringDestruct), asCALL_CDECL_OBJLAST);
    reg.Method("String", "String &opAssign(const String &in)", asFUNCTION(StringAssign),
               asCALL_CDECL_OBJLAST);
    reg.Method("String", "String &opAddAssign(const String &in)", asFUNCTION(StringAddAssign),
               asCALL_CDECL_OBJLAST);
    reg.Method("String", "String opAdd(const String &in) const", asFUNCTION(StringAdd), asCALL_CDECL_OBJLAST);
    reg.Method("String", "bool opEquals(const String &in) const", asFUNCTION(StringEquals),
               asCALL_CDECL_OBJLAST);
    reg.Method("String", "int opCmp(const String &in) const", asFUNCTION(StringCompare),
               asCALL_CDECL_OBJLAST);
    reg.Method("String", "uint length() const", asFUNCTION(StringLength), asCALL_CDECL_OBJLAST);
    // The engine keeps a plain pointer to the factory and does not own it. The caller must hold
    // the returned object for as long as the engine may request or release string constants.
    auto strings = std::make_unique<StringFactory>();
    reg.Check(script->RegisterStringFactory("String", strings.get()));
    AddRec(engine, "String", sizeof(String), TypeForm::Value, string_id);

    for (const char* name : {"Handle", "Hwnd"}) {
        // POD lets the engine copy the value bit by bit, so no destructor or assignment is
        // registered. The primitive flag makes native calls pass it like a plain integer.
        const int id = reg.Type(name, sizeof(pal::DWORD), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_PRIMITIVE);
        reg.Behaviour(name, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(HandleConstruct),
                      asCALL_CDECL_OBJLAST);
        reg.Behaviour(name, asBEHAVE_CONSTRUCT, "void f(uint)", asFUNCTION(HandleConstructFrom),
                      asCALL_CDECL_OBJLAST);
        reg.Method(name, "uint opImplConv() const", asFUNCTION(HandleValue), asCALL_CDECL_OBJLAST);
        AddRec(engine, name, sizeof(pal::DWORD), TypeForm::Value, id);
    }

    const int rect_id =
        reg.Type("RECT", sizeof(pal::RECT),
                 asOBJ_VALUE | asOBJ_POD | asGetTypeTraits<pal::RECT>() | asOBJ_APP_CLASS_ALLINTS);
    reg.Behaviour("RECT", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(RectConstruct), asCALL_CDECL_OBJLAST);
    reg.Behaviour("RECT", asBEHAVE_CONSTRUCT, "void f(int, int, int, int)", asFUNCTION(RectConstructFrom),
                  asCALL_CDECL_OBJLAST);
    reg.Property("RECT", "int left", offsetof(pal::RECT, left));
    reg.Property("RECT", "int top", offsetof(pal::RECT, top));
    reg.Property("RECT", "int right", offsetof(pal::RECT, right));
    reg.Property("RECT", "int bottom", offsetof(pal::RECT, bottom));
    AddRec(engine, "RECT", sizeof(pal::RECT), TypeForm::Value, rect_id);

    for (const char* name : kEmptyTypes) {
        // A reference type may have size 0, as the engine does not allocate it itself. Scripts
        // obtain it through the factory, for example "TDlg@ f()".
        const int id = reg.Type(name, 0, asOBJ_REF | asOBJ_NOCOUNT);
        const std::string factory = std::string(name) + "@ f()";
        reg.Behaviour(name, asBEHAVE_FACTORY, factory.c_str(), asFUNCTION(EmptyTypeInstance), asCALL_CDECL);
        AddRec(engine, name, 0, TypeForm::Empty, id);
    }

    if (!RegisterScriptValueTypes(script)) return nullptr;
    if (!RegisterHtreeitemType(script)) return nullptr;

    // Tested last, so it covers every registration made through reg above.
    if (!reg.ok()) return nullptr;
    return strings;
}

}  // namespace vdprte::detail
