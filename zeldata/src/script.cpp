// Script bindings: zeldata's script types (code-table positions and objects, field-table
// records, sign-on records), the methods it adds to TZeldata, TFieldEditor, TCodeTable and
// TSignOn, and the field editor handlers of script modules.

#include <angelscript/scriptarray.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "pal/profile.h"
#include "vdprte/vdprte.h"
#include "zelcore/zelcore.h"
#include "zeldata/accinfo.h"
#include "zeldata/codetable.h"
#include "zeldata/fieldeditor.h"
#include "zeldata/fieldmgr.h"
#include "zeldata/script.h"
#include "zelutil/zellog.h"

namespace zeldata {

namespace {

using AngelScript::asITypeInfo;
using AngelScript::CScriptArray;
using vdprte::FunctionPtr;

// Calling conventions and behaviour codes of the engine.
constexpr int kMethod = 2;  // a plain function with the object first
// Functions registered this way take the script arguments first and the object pointer after them,
// which is why many functions below end in an unused void*. The order of a function's parameters
// and the convention given at its registration must agree, since the engine passes the arguments
// by convention alone.
constexpr int kObjectLast = 3;
// The function gets one asIScriptGeneric, reads its arguments from it and stores its result there.
constexpr int kGeneric = 5;
// Behaviour codes and calling conventions are separate number ranges that overlap: kAssign and
// kMethod are both 2. They go into different parameters of Registrar::Behaviour, code and conv, so
// swapping the two there would still compile.
constexpr int kConstruct = 0;
constexpr int kAssign = 2;
constexpr int kAddRef = 35;
constexpr int kRelease = 36;
constexpr int kEqual = 19;
constexpr int kNotEqual = 20;
// Checked does not log this result, but passes it on as the negative number it is, so callers that
// test for a result below 0 stop on a second registration too.
constexpr int kAlreadyRegistered = -13;
// Type flags: a primitive value, and the class flags of the records.
constexpr int kValueFlags = 16;
// Used for the code table wrapper and the sign-on records, while FieldInfo and TableInfo use
// kFieldRecordFlags. Both groups register an add-reference and a release behaviour.
constexpr int kCountedFlags = 11;
constexpr int kFieldRecordFlags = 3;

// The key of the field editor handler in a module's user data.
constexpr AngelScript::asPWORD kModuleHandlerKey = 1;

// Stays 0 until RegisterTypeToScriptEngine runs. ModalEditor refuses to open an editor while it is
// 0.
HVDPRTE g_engine = 0;  // of the last registration, for the modal editors

constexpr ZELLOG_TAG ZELLOG_TAG_ZEL_SCRIPT{"ZEL_SCRIPT", -1, nullptr};

void ScriptLog(const std::string& text) {
    ZLOG_ERR0(ZELLOG_TAG_ZEL_SCRIPT, text.c_str());
}

// Logs a refused registration; the result passes through.
int Checked(int result, const char* what) {
    // Positive results and 0 are successes; -13 is passed on without a log line, and the other
    // negative results are logged with their number and the declaration or type name.
    if (result < 0 && result != kAlreadyRegistered)
        ScriptLog(std::string("script registration refused (") + std::to_string(result) + "): " + what);
    return result;
}

// Lookups in the code tables and the field editor may answer null; scripts then see an empty
// String, so they can't tell a missing entry from an empty one.
String Text(const char* text) {
    return String(text != nullptr ? text : "");
}

// ---- objects in the engine's memory, counted by zeldata ----

template <class T>
T* NewObject() {
    // The memory has to come from the engine's allocator because ReleaseObject gives it back with
    // asCallUserFree. The new object starts with the count its type declares, 1, and that
    // reference belongs to the caller.
    void* memory = AngelScript::asAllocMem(sizeof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// The engine has already reserved the memory when it calls this, so the object is only built in
// place. The member initialisers set the count to 1, which is the reference the engine then holds.
template <class T>
void ConstructObject(T* self) {
    new (self) T();
}

// Returns the count after the increment. The increment is a plain one, not an atomic one.
template <class T>
pal::DWORD AddRefObject(T* self) {
    return static_cast<pal::DWORD>(++self->refs);
}

template <class T>
pal::DWORD ReleaseObject(T* self) {
    // With a count of 2 this answers 1 and the object lives on; with 1 the count reaches 0, the
    // destructor runs and the memory goes back. The object must not be touched after an answer of
    // 0.
    if (--self->refs > 0) return static_cast<pal::DWORD>(self->refs);
    self->~T();
    asCallUserFree(self);
    return 0;
}

// Takes the pointer by reference so that it is null afterwards, which makes a second call on the
// same member harmless.
void ReleaseArray(CScriptArray*& array) {
    if (array != nullptr) array->Release();
    array = nullptr;
}

// A new array of the same element type holding copies of the source's elements; null for null.
CScriptArray* CopyArray(const CScriptArray* source) {
    // The caller owns the one reference of the copy. Null also comes back when the new array can't
    // be created, so a null answer does not prove that the source was null.
    if (source == nullptr) return nullptr;
    CScriptArray* copy = CScriptArray::Create(source->GetArrayObjectType());
    if (copy != nullptr) *copy = *source;
    return copy;
}

// ---- ZELCTPOS and IZelCodeTable ----

std::uint32_t g_iidCodeTable = CCT_IID_CODETABLE;

// Equal when both operands are there and hold the same value, or both are missing. The script
// engine keeps values on a stack of 4-byte slots, so the position is copied out, not loaded in
// place.
bool PosEquals(const void* pos, const void* number) {
    // Reached with at least one null operand, so the comparison is true just when both are null.
    if (pos == nullptr || number == nullptr) return pos == number;
    ZELCTPOS value;
    std::memcpy(&value, pos, sizeof value);
    // The position is compared as a number, and the uint is widened to pointer size first. On a
    // 64-bit build a position above 0xFFFFFFFF therefore equals no uint. Comparing with 0 works
    // for every position, and that is how a script tests whether Find or GetItemPos gave it one.
    return reinterpret_cast<std::uintptr_t>(value) == *static_cast<const std::uint32_t*>(number);
}
void PosEqualsUint(asIScriptGeneric* gen) {
    gen->SetReturnByte(PosEquals(gen->GetArgAddress(0), gen->GetArgAddress(1)) ? 1 : 0);
}
// The operands arrive as number first, position second, so they are swapped for PosEquals, which
// reads its first argument at pointer size and its second as 4 bytes.
void UintEqualsPos(asIScriptGeneric* gen) {
    gen->SetReturnByte(PosEquals(gen->GetArgAddress(1), gen->GetArgAddress(0)) ? 1 : 0);
}
// The negation of PosEqualsUint, built on the same comparison so that == and != can't disagree.
void PosDiffersUint(asIScriptGeneric* gen) {
    gen->SetReturnByte(PosEquals(gen->GetArgAddress(0), gen->GetArgAddress(1)) ? 0 : 1);
}
void UintDiffersPos(asIScriptGeneric* gen) {
    gen->SetReturnByte(PosEquals(gen->GetArgAddress(1), gen->GetArgAddress(0)) ? 0 : 1);
}

// The script object IZelCodeTable: a count and the wrapped table (null for an unknown key).
struct ScriptCodeTable {
    // Starts at 1 for whoever creates the wrapper.
    std::int32_t refs = 1;
    // A borrowed pointer: the wrapper has no destructor that releases it, so the table is left
    // alone when the last script handle goes.
    IZelCodeTable* table = nullptr;
};

// An unknown key leaves the wrapper without a table, and this and the functions that follow then
// give the neutral answer of their type: 0, a null position, -1 or an empty String. A script may
// call them without first testing whether the table was found.
pal::UINT CtGetCount(ScriptCodeTable* self) {
    return self->table != nullptr ? static_cast<pal::UINT>(self->table->GetCount()) : 0;
}
ZELCTPOS CtGetItemPos(ScriptCodeTable* self, int index) {
    return self->table != nullptr ? self->table->GetItemPos(index) : nullptr;
}
ZELCTPOS CtFind(ScriptCodeTable* self, const String& code) {
    return self->table != nullptr ? self->table->Find(code.text().c_str()) : nullptr;
}
// Uses -1 for the missing table because 0 would be a valid index.
int CtFindIndex(ScriptCodeTable* self, const String& code) {
    return self->table != nullptr ? self->table->FindIndex(code.text().c_str()) : -1;
}
String CtGetCode(ScriptCodeTable* self, ZELCTPOS pos) {
    return Text(self->table != nullptr ? self->table->GetCode(pos) : nullptr);
}
String CtGetName(ScriptCodeTable* self, ZELCTPOS pos) {
    return Text(self->table != nullptr ? self->table->GetName(pos) : nullptr);
}
// Bound to the script name GetName, as the overload that takes a code instead of a position.
String CtGetNameByCode(ScriptCodeTable* self, const String& code) {
    return Text(self->table != nullptr ? self->table->GetNameByCode(code.text().c_str()) : nullptr);
}
pal::UINT CtGetFieldCount(ScriptCodeTable* self) {
    return self->table != nullptr ? static_cast<pal::UINT>(self->table->GetFieldCount()) : 0;
}
String CtGetFieldString(ScriptCodeTable* self, ZELCTPOS pos, int index) {
    return Text(self->table != nullptr ? self->table->GetFieldString(pos, index) : nullptr);
}

// The interface pointer goes into a script value only where it fits: a 64-bit integer.
void CtQueryInterface(asIScriptGeneric* gen) {
    auto* self = static_cast<ScriptCodeTable*>(gen->GetObject());
    bool found = false;
    // found stays false, and the script's variable untouched, unless the table is there, the
    // variable has the right type and the interface was handed out.
    if (gen->GetArgCount() == 2 && self != nullptr && self->table != nullptr) {
        const int id = static_cast<int>(gen->GetArgDWord(0));
        void* out = gen->GetArgAddress(1);
        // The second parameter is declared as ?&inout, so a script can pass a variable of whatever
        // type it likes; the type id is the one way to know how many bytes may be written through
        // out.
        const int type = gen->GetArgTypeId(1);
        const bool fits = type == AngelScript::asTYPEID_UINT64 || type == AngelScript::asTYPEID_INT64;
        zelcore::IZelUnknown* unknown = self->table->GetUnknown();
        void* answer = nullptr;
        // The type test stands before QueryInterface in the condition, so no interface is asked
        // for when there is no place to put it. A result of 0 counts as success.
        if (out != nullptr && fits && unknown != nullptr && unknown->QueryInterface(id, &answer) == 0) {
            // Widened to 64 bits first, so that eight defined bytes are written on a 32-bit build
            // too, where a pointer has four.
            const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(answer));
            std::memcpy(out, &value, sizeof value);
            found = true;
        }
    }
    gen->SetReturnByte(found ? 1 : 0);
}

// ---- field-table records ----

struct FieldInfo {
    // The value -1 marks a field without a number of its own; TableRecord then numbers it by its
    // position in the array.
    std::int16_t id = -1;
    std::int16_t index = -1;
    String name;
    std::int16_t width = 0;
    std::uint32_t align = 1;
    std::uint32_t format = 0;
    bool visible = true;
    bool hidden = false;
    // Not registered as a script property, so scripts change it only through the counting
    // behaviours.
    std::int32_t refs = 1;
};

struct TableInfo {
    String url;
    std::int16_t version = 1;
    String name;
    // Holds one reference. It may be null, when the array type was not found or the array could
    // not be created, and the readers of this member allow for that.
    CScriptArray* fields = nullptr;  // FieldInfo[]
    std::int32_t refs = 1;

    // Runs from ReleaseObject when the last reference goes. Without it the array would outlive its
    // table, as the member is a plain pointer.
    ~TableInfo() { ReleaseArray(fields); }
};

// The lookup goes by declaration, so it succeeds only once FieldInfo is known to the engine. The
// caller owns the array's first reference.
CScriptArray* NewFieldArray(asIScriptEngine* script) {
    asITypeInfo* type = script != nullptr ? script->GetTypeInfoByDecl("FieldInfo[]") : nullptr;
    return type != nullptr ? CScriptArray::Create(type) : nullptr;
}

// TableInfo can't use ConstructObject: its array needs the engine, and the generic convention is
// what supplies it.
void ConstructTableInfo(asIScriptGeneric* gen) {
    auto* self = new (gen->GetObject()) TableInfo();
    self->fields = NewFieldArray(gen->GetEngine());
}

// At answers null for an index outside the array, so callers test the result even inside a counted
// loop.
FieldInfo* FieldAt(CScriptArray* array, pal::UINT i) {
    return array != nullptr ? static_cast<FieldInfo*>(array->At(i)) : nullptr;
}

// The id and the index are parameters, not taken from f, because TableRecord may replace them by
// the position while SetField passes them as they stand.
tagSFIELDINFO10 FieldRecord(const FieldInfo& f, std::int16_t id, std::int16_t index) {
    tagSFIELDINFO10 r;
    r.id = id;
    r.index = index;
    r.name = f.name.text();
    r.width = f.width;
    r.align = f.align;
    r.format = f.format;
    r.visible = f.visible;
    r.hidden = f.hidden;
    return r;
}

// The table record of a TableInfo; a field with id -1 takes its position as id and index.
tagSTABLEINFO10 TableRecord(const TableInfo& info) {
    tagSTABLEINFO10 r;
    r.url = info.url.text();
    r.version = info.version;
    r.name = info.name.text();
    // A missing array counts as an empty one and gives a record without fields.
    const pal::UINT count = info.fields != nullptr ? info.fields->GetSize() : 0;
    for (pal::UINT i = 0; i < count; ++i) {
        const FieldInfo* f = FieldAt(info.fields, i);
        if (f == nullptr) continue;
        const auto position = static_cast<std::int16_t>(i);
        // The test looks at the id alone; an index of -1 beside a real id is passed on. For three
        // fields with the ids 7, -1 and 9, the middle one gets id 1 and index 1, and the others
        // keep their own values.
        const bool numbered = f->id == -1;
        tagSFIELDINFO10 field = FieldRecord(*f, numbered ? position : f->id, numbered ? position : f->index);
        // Later entries win. If the first field has id -1 and the second has id 0, both end up as
        // id 0 and the second replaces the first, so mixing numbered and unnumbered fields can
        // lose one.
        r.fields.insert_or_assign(field.id, field);
    }
    return r;
}

// Fills out from the calling module's handler; mode picks which state of the table is read. While
// the handler finds no table, out keeps its old contents.
bool ReadTable(const String& url, TableInfo* out, int mode) {
    IFieldEditorHandler* handler = GetModuleFieldEditorHandler();
    if (handler == nullptr || out == nullptr) return false;
    tagSTABLEINFO10 table;
    if (!handler->GetTable(url.text().c_str(), &table, mode)) return false;
    out->name.text() = table.name;
    out->version = table.version;
    out->url.text() = table.url;
    if (out->fields == nullptr) {
        // The handler was found through the active script context, so this code runs inside a
        // script call and can take the engine from there.
        asIScriptContext* ctx = asGetActiveContext();
        out->fields = NewFieldArray(ctx != nullptr ? ctx->GetEngine() : nullptr);
        // Name, version and URL are already written at this point, so out is partly filled when
        // this false is returned.
        if (out->fields == nullptr) return false;
    }
    // Elements the array already had are reused, and the loop below overwrites their eight table
    // values, so nothing of an earlier read shows through.
    out->fields->Resize(static_cast<pal::UINT>(table.fields.size()));
    pal::UINT i = 0;
    // The array follows the order of the table's container. A field's place on display is in its
    // index member, not in its position in this array.
    for (const auto& [id, field] : table.fields) {
        FieldInfo* f = FieldAt(out->fields, i++);
        if (f == nullptr) continue;
        f->id = field.id;
        f->index = field.index;
        f->name.text() = field.name;
        f->width = field.width;
        f->align = field.align;
        f->format = field.format;
        f->visible = field.visible;
        f->hidden = field.hidden;
    }
    return true;
}

String TableUrl(pal::HWND parent, const String& id, void*) {
    return Text(GetFieldEditorTableURL(parent, id.text().c_str()));
}

bool ReadEffective(const String& url, TableInfo* out, void*) {
    return ReadTable(url, out, kTableEffective);
}

// False reads the user's own state and true the default one. The overload without the flag goes
// through ReadEffective instead.
bool ReadOwnOrDefault(const String& url, TableInfo* out, bool bDefault, void*) {
    return ReadTable(url, out, bDefault ? kTableDefault : kTableOwn);
}

pal::UINT ModalEditor(pal::HWND parent, const String& url, void*) {
    // The script receives an unsigned value, so -1 reaches it as 4294967295.
    if (g_engine == 0) return static_cast<pal::UINT>(-1);
    // The extra reference keeps the engine alive while the modal editor is open, since this call
    // is itself running inside that engine. It is given back before the result is looked at, so
    // every later return is balanced.
    br_RTEseAddRef(g_engine);
    const int result = DoModalFieldEditor(parent, url.text().c_str());
    br_RTEseRelease(g_engine);
    // 1 is the one result that leads to a commit; others go to the script unchanged.
    if (result != 1) return static_cast<pal::UINT>(result);
    IFieldEditorHandler* handler = GetModuleFieldEditorHandler();
    // Here 2 tells the script that the editor ended with 1 but no module handler was there to
    // commit the table.
    if (handler == nullptr) return 2;
    // The mark has to come before the commit, which takes no URL and works from the tables marked
    // as used.
    handler->MarkTableUsed(url.text().c_str());
    handler->CommitUsedTables();
    return 1;
}

// An empty String means that nothing was registered, either for a missing info or because the
// registration gave back no URL.
String RegisterTable(pal::HWND parent, const TableInfo* info, void*) {
    if (info == nullptr) return String();
    return Text(RegisterFieldEditorTable(parent, TableRecord(*info)));
}

bool UnregisterTable(const String& url, void*) {
    return UnregisterFieldEditorTable(url.text().c_str()) != 0;
}

bool TableVersion(const String& url, std::int16_t* out, bool bDefault, void*) {
    // Without a module handler the answer is false and out keeps the script's value.
    IFieldEditorHandler* handler = GetModuleFieldEditorHandler();
    if (handler == nullptr) return false;
    return handler->GetTableVersion(url.text().c_str(), out, bDefault ? 2 : 1);
}

// The handler for a change of the table, which it marks as used first.
IFieldEditorHandler* HandlerToChange(const String& url) {
    IFieldEditorHandler* handler = GetModuleFieldEditorHandler();
    // The mark is set before the change is tried, so a table stays marked even if the change
    // fails, for instance when DelField answers false.
    if (handler != nullptr) handler->MarkTableUsed(url.text().c_str());
    return handler;
}

void SetVersion(const String& url, std::int16_t version, void*) {
    if (IFieldEditorHandler* h = HandlerToChange(url)) h->SetTableVersion(url.text().c_str(), version);
}

void SetName(const String& url, const String& name, void*) {
    if (IFieldEditorHandler* h = HandlerToChange(url))
        h->SetTableName(url.text().c_str(), name.text().c_str());
}

void SetField(const String& url, std::int16_t id, const FieldInfo* info, void*) {
    // Tested before HandlerToChange, so that a call without a field does not mark the table as
    // used.
    if (info == nullptr) return;
    IFieldEditorHandler* h = HandlerToChange(url);
    if (h == nullptr) return;
    // Unlike TableRecord, this does not replace an id of -1: the record carries the id and index
    // of info as they are, and the separate id parameter names the field to set.
    const tagSFIELDINFO10 record = FieldRecord(*info, info->id, info->index);
    // Points to a local record, so it is valid only for the length of the call below.
    const tagSFIELDINFO10* field = &record;
    h->SetTableField(url.text().c_str(), id, field);
}

bool DelField(const String& url, std::int16_t id, void*) {
    IFieldEditorHandler* h = HandlerToChange(url);
    return h != nullptr && h->DelTableField(url.text().c_str(), id);
}

// Turns the user's old field set into the order and visibility of a field editor table and
// drops the old set: the old set is the user's own (HasUserFileSet), and once converted it is
// removed from the user's field file (RemoveUserSet) so that it is not converted again.
bool ConvertFieldSet(const String& before, const String& url, void*) {
    // Unlike the other table functions, this one works on the library's handler and not on that of
    // the calling module. The early returns leave both the old set and the new table as they were.
    IZelFieldMgr* mgr = zelGetIFieldMgr();
    const char* key = before.text().c_str();
    if (mgr == nullptr || !mgr->HasUserFileSet(key)) return false;
    IFieldEditorHandler* handler = GetFieldEditorHandler();
    if (handler == nullptr) return false;
    tagSTABLEINFO10 a;
    // Without the table there is nothing to convert into.
    if (!handler->GetTable(url.text().c_str(), &a, kTableEffective)) return false;
    // Two copies are needed: a stays as it was read and supplies the order and the hidden flags,
    // while b takes the changes. Fields that the old set does not mention keep their index and
    // visibility from a.
    tagSTABLEINFO10 b(a);
    const std::vector<std::int16_t> sorted = a.SortedByIdx();
    // The next place in sorted that may be given out. It moves on past hidden fields and after
    // each converted item, and it does not go back.
    std::size_t p = 0;
    const int count = mgr->GetItemCount(key);
    for (int k = 0; k < count; ++k) {
        // Hidden fields keep their places. With sorted = 10, 11, 12, 13 and 11 hidden, old items
        // for the fields 13 and 10 get the places 0 and 2, because place 1 belongs to the hidden
        // 11.
        while (p < sorted.size()) {
            const auto it = a.fields.find(sorted[p]);
            if (it != a.fields.end() && !it->second.hidden) break;
            ++p;
        }
        // Item ids in the old set are one higher than field ids: item 14 stands for field 13.
        const auto id = static_cast<std::int16_t>(mgr->GetItemId(key, k) - 1);
        const auto field = b.fields.find(id);
        // An item whose field is not in the table is passed over without using up a place, so the
        // next item gets it.
        if (field == b.fields.end()) continue;
        // Once sorted is used up the skipping loop no longer runs and p simply counts on, so
        // further items get places after the last one.
        field->second.index = static_cast<std::int16_t>(p);
        field->second.visible = mgr->GetItemVisible(key, k) == 1;
        ++p;
    }
    handler->RegisterTable(b, 7);
    // Comes after the loop because the item count, ids and visibility are read from the manager
    // under this same key.
    mgr->RemoveUserSet(key);
    return true;
}

// A missing policy answers false, the same as a rate that is not zero.
bool IsProfitRateZero(void*) {
    IVadroPolicy* policy = GetIVadroPolicy();
    return policy != nullptr && policy->GetProfitRateZero();
}

// The code goes along as text and trCode is passed twice, as the first and third argument. Without
// a facility the call does nothing, and the script is not told.
void SetNewAccountSanpumRegist(void*, const String& code, int trCode) {
    if (zelcore::IZelFacility* facility = GetZelFacility())
        facility->RunTrCommand(trCode, code.text().c_str(), trCode, 0);
}

// Called by the engine when a module is cleaned up. The user data is null for modules that had no
// handler stored, so the test is needed.
void DestroyModuleHandler(asIScriptModule* module) {
    if (auto* data = static_cast<IDynamicModuleUserData*>(module->GetUserData(kModuleHandlerKey)))
        data->Destroy();
}

// ---- sign-on records ----

// A property of a record: how it is copied and refilled, its declaration and its place.
enum class Kind { Text, U8, U16, U32, Array };
// Describes one member of a record as data, so that registering, copying, refilling and releasing
// can be loops over a table instead of code per member.
struct Prop {
    Kind kind;
    const char* decl;
    std::size_t offset;
};

// The first word in a list entry is pasted onto ZD_TYPE_, ZD_KIND_ and ZD_DECL_. A new word needs
// all three macros, and they must agree: the C++ type, the way it is copied and the script
// declaration describe the same bytes.
#define ZD_TYPE_TEXT String
#define ZD_TYPE_U8 std::uint8_t
#define ZD_TYPE_U16 std::uint16_t
#define ZD_TYPE_U32 std::uint32_t
#define ZD_TYPE_BYTES CScriptArray*
#define ZD_TYPE_TEXTS CScriptArray*
#define ZD_TYPE_COMMODITIES CScriptArray*
#define ZD_KIND_TEXT Kind::Text
#define ZD_KIND_U8 Kind::U8
#define ZD_KIND_U16 Kind::U16
#define ZD_KIND_U32 Kind::U32
#define ZD_KIND_BYTES Kind::Array
#define ZD_KIND_TEXTS Kind::Array
#define ZD_KIND_COMMODITIES Kind::Array
#define ZD_DECL_TEXT "String "
#define ZD_DECL_U8 "uint8 "
#define ZD_DECL_U16 "uint16 "
#define ZD_DECL_U32 "uint "
// The trailing @ makes the property a handle, matching the CScriptArray* member, which may be
// null.
#define ZD_DECL_BYTES "uint8[] @"
#define ZD_DECL_TEXTS "String[] @"
#define ZD_DECL_COMMODITIES "AOCustomerCommodityInfo[] @"
// The empty braces zero the numbers and make array pointers null, so a new record is defined
// before anything fills it.
#define ZD_MEMBER(kind, name) ZD_TYPE_##kind name{};
// For X(U16, sCMID) in AOUserInfo this gives Kind::U16, the text "uint16 sCMID" and the member's
// offset. ZD_SELF is looked up where the macro is expanded, not here.
#define ZD_PROP(kind, name) Prop{ZD_KIND_##kind, ZD_DECL_##kind #name, offsetof(ZD_SELF, name)},

// Each list is expanded twice, once into struct members and once into the property table, so the
// two can't drift apart. The names are also the property names that scripts use, so renaming an
// entry changes the script interface.
#define ZD_AO_USER(X)                                                                                        \
    X(TEXT, strChannelID)                                                                                    \
    X(U16, sCMID)                                                                                            \
    X(U32, uUserType)                                                                                        \
    X(TEXT, strCommPassword)                                                                                 \
    X(BYTES, acCryp_pno_e2e) X(TEXT, strSSNO) X(U32, uServerType) X(TEXT, strAcClientIP)                     \
        X(BYTES, acAcSessionKey) X(U32, nPersonalScreenCnt) X(TEXTS, astrAacPersonalScreen) X(U32, nRoleCnt) \
            X(TEXTS, astrAacRole)

#define ZD_AO_BUSINESS(X) X(TEXT, strPrevBusinessDate)

#define ZD_AO_EMPLOYEE(X)                                                                          \
    X(TEXT, strEno)                                                                                \
    X(TEXT, strDpt_cod)                                                                            \
    X(TEXT, strKorn_fnm)                                                                           \
    X(TEXT, strArea_hdqt_cod)                                                                      \
    X(U8, cIp_chg_ds) X(TEXT, strDpt_biz_dscd) X(U8, cEmp_grd_cod) X(TEXT, strTmnl_dpt_cod)        \
        X(TEXT, strAfl_cod) X(U8, cOcpg_ds) X(TEXT, strTmnl_bbr_cod) X(TEXT, strTmnl_co_cod)       \
            X(U8, cRpb_pe_yn) X(U32, unDup_tmnl_tmcn) X(TEXT, strBf_biz_dt) X(TEXTS, astrRole_cod) \
                X(TEXT, strGmn_Dpt_cod) X(U8, cOvse_cupr_req_yn) X(U8, cJpy_cupr_req_yn)           \
                    X(U8, cHnk_cupr_req_yn) X(U8, cShai_cupr_req_yn) X(U8, cSzen_cupr_req_yn)

#define ZD_AO_COMMODITY(X)    \
    X(U8, cCst_slf_dscd)      \
    X(TEXT, strPrd_mngm_dscd) \
    X(TEXT, strPrd_cod) X(TEXT, strPrd_intg_acc_dscd) X(TEXT, strPrd_nm) X(BYTES, acTrd_tp_bit)

// The head that customer and multi-account records share.
#define ZD_AO_CUSTOMER_HEAD(X)                                                                             \
    X(U8, cSignon_gb)                                                                                      \
    X(TEXT, strComm_ID)                                                                                    \
    X(TEXT, strName)                                                                                       \
    X(TEXT, strSignon_id)                                                                                  \
    X(U8, cIps_grade) X(TEXT, strLast_conn_date) X(TEXT, strLast_conn_time) X(TEXT, strJumun_limit_volume) \
        X(U8, cCust_info_gb) X(U8, cJumun_gb) X(U8, cReplace_gb) X(U8, cBank_rep_gb) X(U8, cGongmo_gb)     \
            X(U8, cAfrs_key_altr_yn) X(U8, cClus_apv_yn) X(U8, cNotc_fwd_stts_cod)                         \
                X(U8, cInvestRiskConfirmFlag) X(U8, cOnline_gb) X(TEXT, strJumun_limit_price)              \
                    X(U8, cHTS_grade) X(TEXT, strGyeja_no)

// Holds the shared head plus its own entries. The aoCommodity entry names AOCustomerCommodityInfo
// in its declaration, so that type has to be registered before this record.
#define ZD_AO_CUSTOMER(X)                                                                                    \
    ZD_AO_CUSTOMER_HEAD(X)                                                                                   \
    X(TEXT, strPassword)                                                                                     \
    X(BYTES, acGyejaPassword)                                                                                \
    X(U8, cPasswd_gb)                                                                                        \
    X(U8, cRe_cert_gb) X(U8, cBubin_gb) X(U8, cPasswd_err_cnt) X(U8, cChNewAccFlag) X(U8, cChFutYakFlag)     \
        X(U8, cSecureCardStatus) X(U8, cChDual_gb) X(TEXT, strBank_cd) X(U8, cHts_mngm_ds)                   \
            X(U8, cCfd_inf_ofr_yn) X(U8, cOtp_iss_ds) X(U8, cFrsec_acc_opn_yn) X(U8, cCupr_use_ds)           \
                X(U8, cOvse_clus_apv_yn) X(U8, cConn_ip_gb) X(U8, cPKI_gb1) X(U8, cPKI_gb2)                  \
                    X(TEXT, strDn_name) X(TEXT, strDn_serial) X(U8, cOrd_wrn_excp_dscd)                      \
                        X(TEXT, strMngm_br_cod) X(TEXT, strRsls_dpt_cod) X(U8, cChina_cupr_use_ds)           \
                            X(U8, cChina_ovse_clus_apv_yn) X(U8, cHnk_cupr_use_ds)                           \
                                X(U8, cHnk_ovse_clus_apv_yn) X(U8, cTh_atho_smpn_yn) X(TEXT, strGyeja_count) \
                                    X(COMMODITIES, aoCommodity) X(U16, sInvest_use_by_days)                  \
                                        X(U8, cFrsec_dela_cupr_srvc_req_yn) X(U8, cUsa_cupr_use_ds)          \
                                            X(U8, cUsa_ovse_clus_apv_yn) X(U8, cTiup_gb)                     \
                                                X(U8, cSzenA_cupr_use_ds) X(U8, cSzenA_ovse_clus_apv_yn)

#define ZD_AO_MULTI_ACCOUNT(X)                                                                   \
    ZD_AO_CUSTOMER_HEAD(X)                                                                       \
    X(BYTES, acGyejaPassword)                                                                    \
    X(U8, cPasswd_gb)                                                                            \
    X(U8, cChDual_gb)                                                                            \
    X(TEXT, strBank_cd) X(TEXT, strMngm_br_cod) X(TEXT, strRsls_dpt_cod) X(TEXT, strGyeja_count) \
        X(U8, cTiup_gb) X(COMMODITIES, aoCommodity)

// The count stands outside the list and is therefore no property: copying and refilling loop over
// the properties and leave it alone, as they must while handles to the record are out. The other
// sign-on records are built the same way.
struct AOUserInfo {
    std::int32_t refs = 1;
    ZD_AO_USER(ZD_MEMBER)
};
struct AOBusinessInfo {
    std::int32_t refs = 1;
    ZD_AO_BUSINESS(ZD_MEMBER)
};
struct AOEmployeeInfo {
    std::int32_t refs = 1;
    ZD_AO_EMPLOYEE(ZD_MEMBER)
};
struct AOCustomerCommodityInfo {
    std::int32_t refs = 1;
    ZD_AO_COMMODITY(ZD_MEMBER)
};
struct AOCustomerInfo {
    std::int32_t refs = 1;
    ZD_AO_CUSTOMER(ZD_MEMBER)
};
struct AOMultiAccountInfo {
    std::int32_t refs = 1;
    ZD_AO_MULTI_ACCOUNT(ZD_MEMBER)
};

// Declared without a body, so that using a record without a ZD_RECORD entry fails at compile time.
template <class T>
struct RecordTraits;

// Ties a record to its script name and its property table. The table is a static local, so the
// span that Props returns stays valid after the call.
#define ZD_RECORD(T, LIST)                               \
    template <>                                          \
    struct RecordTraits<T> {                             \
        static constexpr const char* kName = #T;         \
        static std::span<const Prop> Props() {           \
            static const Prop props[] = {LIST(ZD_PROP)}; \
            return props;                                \
        }                                                \
    };

// ZD_SELF has to name the record while its ZD_RECORD line is expanded, because offsetof in ZD_PROP
// uses it. It is undefined after each record so that the next one can set its own.
#define ZD_SELF AOUserInfo
ZD_RECORD(AOUserInfo, ZD_AO_USER)
#undef ZD_SELF
#define ZD_SELF AOBusinessInfo
ZD_RECORD(AOBusinessInfo, ZD_AO_BUSINESS)
#undef ZD_SELF
#define ZD_SELF AOEmployeeInfo
ZD_RECORD(AOEmployeeInfo, ZD_AO_EMPLOYEE)
#undef ZD_SELF
#define ZD_SELF AOCustomerCommodityInfo
ZD_RECORD(AOCustomerCommodityInfo, ZD_AO_COMMODITY)
#undef ZD_SELF
#define ZD_SELF AOCustomerInfo
ZD_RECORD(AOCustomerInfo, ZD_AO_CUSTOMER)
#undef ZD_SELF
#define ZD_SELF AOMultiAccountInfo
ZD_RECORD(AOMultiAccountInfo, ZD_AO_MULTI_ACCOUNT)
#undef ZD_SELF

template <class M>
M& Member(void* record, const Prop& p) {
    // Nothing checks that M fits: callers choose it from p.kind, and a wrong choice would read or
    // write the wrong number of bytes at the offset.
    return *reinterpret_cast<M*>(static_cast<char*>(record) + p.offset);
}

template <class T>
pal::DWORD ReleaseRecord(T* self) {
    // The records have no destructor for their array handles, so these are released here, just
    // before the last reference goes. With a higher count they must stay, as other holders still
    // read them.
    if (self->refs == 1)
        for (const Prop& p : RecordTraits<T>::Props())
            if (p.kind == Kind::Array) ReleaseArray(Member<CScriptArray*>(self, p));
    return ReleaseObject(self);
}

template <class T>
T& AssignRecord(T& self, const T& source) {
    // Assigning a record to itself would just copy its arrays for nothing.
    if (&self == &source) return self;
    // Member takes a non-const pointer; the source is only read through it.
    auto* from = const_cast<T*>(&source);
    for (const Prop& p : RecordTraits<T>::Props()) {
        switch (p.kind) {
            case Kind::Text:
                Member<String>(&self, p) = Member<String>(from, p);
                break;
            case Kind::U8:
                Member<std::uint8_t>(&self, p) = Member<std::uint8_t>(from, p);
                break;
            case Kind::U16:
                Member<std::uint16_t>(&self, p) = Member<std::uint16_t>(from, p);
                break;
            case Kind::U32:
                Member<std::uint32_t>(&self, p) = Member<std::uint32_t>(from, p);
                break;
            case Kind::Array: {
                // Arrays are copied, not shared, so a later change in one record does not show in
                // the other. A null array in the source makes the target's null as well.
                CScriptArray* copy = CopyArray(Member<CScriptArray*>(from, p));
                CScriptArray*& mine = Member<CScriptArray*>(&self, p);
                ReleaseArray(mine);
                mine = copy;
                break;
            }
        }
    }
    return self;
}

// The same assignment for the object-last convention, which puts the source in front of the
// target.
template <class T>
T& AssignRecordLast(const T& source, T* self) {
    return AssignRecord(*self, source);
}

template <class T>
void AssignRecordGeneric(asIScriptGeneric* gen) {
    auto* self = static_cast<T*>(gen->GetObject());
    // A null source leaves the object unchanged; the object is still returned, so that the script
    // expression has a value.
    if (const auto* source = static_cast<const T*>(gen->GetArgAddress(0))) AssignRecord(*self, *source);
    gen->SetReturnAddress(self);
}

// Empty texts, `character` in the uint8 properties, 0 in the numbers; arrays stay.
template <class T>
void Refill(T& self, std::uint8_t character) {
    // Going through the property table means that a new entry in a list is cleared without a
    // change here.
    for (const Prop& p : RecordTraits<T>::Props()) {
        switch (p.kind) {
            case Kind::Text:
                Member<String>(&self, p).text().clear();
                break;
            case Kind::U8:
                Member<std::uint8_t>(&self, p) = character;
                break;
            case Kind::U16:
                Member<std::uint16_t>(&self, p) = 0;
                break;
            case Kind::U32:
                Member<std::uint32_t>(&self, p) = 0;
                break;
            case Kind::Array:
                break;
        }
    }
}

// The process-wide records that the TSignOn getters hand out; the library holds one reference.
template <class T>
class SharedRecord {
public:
    T* Get() {
        // Created at the first request. If the memory is refused the pointer stays null, and the
        // next call tries again.
        if (record_ == nullptr) record_ = NewObject<T>();
        return record_;
    }
    // Drops the library's own reference only; a record that a handle still refers to is not
    // destroyed here.
    ~SharedRecord() {
        if (record_ != nullptr) ReleaseRecord(record_);
    }

private:
    T* record_ = nullptr;
};

// Getters refill and hand out the same object, so a handle kept from an earlier call shows what
// the latest call wrote. A script that wants to keep values has to copy the record.
SharedRecord<AOUserInfo> g_userInfo;
SharedRecord<AOBusinessInfo> g_businessInfo;
SharedRecord<AOEmployeeInfo> g_employeeInfo;
SharedRecord<AOCustomerInfo> g_customerInfo;

// What scripts set on the customer's session (the TSignOn setters); the customer record shows it,
// so that a setter that answers true has not dropped the value it was given.
struct CustomerChoices {
    // The characters '0' are what Refill writes in the customer record too, so until a setter is
    // called the record looks the same as after a plain refill.
    std::uint8_t investRiskConfirmFlag = '0';
    std::uint8_t thAthoSmpnYn = '0';
    std::uint16_t investUseByDays = 0;
    std::uint8_t frsecDelaCuprSrvcReqYn = '0';
};
// One set for the whole process, not one per script or account.
CustomerChoices g_choices;

SignOnTestMode& TestMode() {
    // A static local is built at the first call, so it is ready whenever another part of the
    // program sets or reads the mode.
    static SignOnTestMode mode;
    return mode;
}

bool TestModeOn() {
    const SignOnTestMode& m = TestMode();
    // Without a file name the mode is off and no profile is read. The value must be exactly 1; a
    // missing entry gives 0 and leaves the mode off.
    return !m.iniFile.empty() && pal::Profile::GetInt("VDP", "UseFakeSignOn", 0, m.iniFile.c_str()) == 1;
}

// Stands in for each TSignOn text getter that is registered with it, GetChannelID among them, so
// changing it changes them together.
String Empty(void*) {
    return String();
}
std::int16_t GetCMID(void*) {
    if (!TestModeOn()) return 0;
    const SignOnTestMode& m = TestMode();
    // The profile gives an int and the script gets 16 bits; the default from the test mode is used
    // when the entry is missing.
    return static_cast<std::int16_t>(
        pal::Profile::GetInt("SignOn", "UserCMID", m.defaultCMID, m.iniFile.c_str()));
}
pal::UINT GetUserType(void*) {
    if (!TestModeOn()) return 0;
    const SignOnTestMode& m = TestMode();
    return pal::Profile::GetInt("SignOn", "UserUserType", m.defaultUserType, m.iniFile.c_str());
}
String GetCommPassword(void*) {
    if (!TestModeOn()) return String();
    const SignOnTestMode& m = TestMode();
    // Room for eight characters and the terminating zero.
    char value[9] = {};
    pal::Profile::GetString("SignOn", "UserCommPassword", m.defaultCommPassword.c_str(), value, sizeof value,
                            m.iniFile.c_str());
    return String(value);
}

bool IsAvailableMultiAccount(void*, const String&) {
    return false;
}
int GetMultiAccountCount(void*) {
    return static_cast<int>(GetSignOnAccCount());
}

// A new record as its constructor leaves it when the sign-on record is there; else null.
void ReturnMultiAccount(asIScriptGeneric* gen, const ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0* found) {
    if (found == nullptr) {
        gen->SetReturnObject(nullptr);
        return;
    }
    // Released before the new record is built, as just its presence mattered and nothing is read
    // from it.
    ReleaseSignOnAccInfo(found);
    AOMultiAccountInfo* info = NewObject<AOMultiAccountInfo>();
    gen->SetReturnObject(info);
    // SetReturnObject takes a reference of its own for the returned handle, so the one from
    // NewObject is dropped here. Without this the record would keep a count of 1 after the script
    // let go of it.
    if (info != nullptr) ReleaseRecord(info);
}
void GetMultiAccountInfoByIndex(asIScriptGeneric* gen) {
    // The index travels as an unsigned 32-bit value and is turned back into a signed one, so a
    // script's -1 arrives as -1.
    ReturnMultiAccount(gen, GetSignOnAccInfoByIndex(static_cast<pal::LONG>(gen->GetArgDWord(0))));
}
void GetMultiAccountInfoByAccNo(asIScriptGeneric* gen) {
    const auto* number = static_cast<const String*>(gen->GetArgAddress(0));
    // A missing number is treated like an unknown account and gives the script a null handle.
    ReturnMultiAccount(gen, number != nullptr ? GetSignOnAccInfoByAccNo(number->text().c_str()) : nullptr);
}
bool LogoffMultiAccount(void*, const String& number) {
    return RemoveSignOnAccByAccNo(number.text().c_str()) != 0;
}
void GetMultiAccountList(asIScriptGeneric* gen) {
    // The script gets a null handle, not an empty array, so it has to test for null before asking
    // for a length.
    gen->SetReturnObject(nullptr);
}

// The setters change g_choices, not the shared record, so a script sees the new value after its
// next GetAOCustomerInfo call.
bool SetCustInvestRiskConfirmFlag(void*, std::uint8_t value) {
    g_choices.investRiskConfirmFlag = value;
    return true;
}
bool SetCustThAthoSmpnYn(void*, std::uint8_t value) {
    g_choices.thAthoSmpnYn = value;
    return true;
}
bool SetCustInvestUseByDays(void*, std::uint16_t days) {
    g_choices.investUseByDays = days;
    return true;
}
bool SetCustFrsecDelaCuprSrvcReqYn(void*, std::uint8_t value) {
    g_choices.frsecDelaCuprSrvcReqYn = value;
    return true;
}

void GetAOUserInfo(asIScriptGeneric* gen) {
    AOUserInfo* info = g_userInfo.Get();
    // The uint8 properties get the value 0 here, while the employee and customer records get the
    // character '0', which is 48.
    if (info != nullptr) Refill(*info, 0);
    // No release follows, unlike in ReturnMultiAccount: the generic call takes the script's
    // reference itself, and the first one stays with g_userInfo.
    gen->SetReturnObject(info);
}
AOBusinessInfo* GetAOBusinessInfo(void*) {
    AOBusinessInfo* info = g_businessInfo.Get();
    if (info == nullptr) return nullptr;
    info->strPrevBusinessDate.text().clear();
    // This getter is registered as a native function, and there the engine takes over the
    // reference that comes with a returned handle. It has to be added by hand, or the script's
    // release would use up the one held by g_businessInfo.
    AddRefObject(info);
    return info;
}
void GetAOEmployeeInfo(asIScriptGeneric* gen) {
    AOEmployeeInfo* info = g_employeeInfo.Get();
    if (info != nullptr) {
        Refill(*info, '0');
        // The one uint8 property of this record that differs from the rest: the value 0, not the
        // character '0'. It must follow the refill, which would overwrite it.
        info->cEmp_grd_cod = 0;
    }
    gen->SetReturnObject(info);
}
void GetAOCustomerInfo(asIScriptGeneric* gen) {
    AOCustomerInfo* info = g_customerInfo.Get();
    if (info != nullptr) {
        Refill(*info, '0');
        // The choices go in after the refill, which sets these members to '0' or 0. After
        // SetCustInvestUseByDays(30), for example, the refill writes 0 and this block puts the 30
        // back.
        info->cInvestRiskConfirmFlag = g_choices.investRiskConfirmFlag;
        info->cTh_atho_smpn_yn = g_choices.thAthoSmpnYn;
        info->sInvest_use_by_days = g_choices.investUseByDays;
        info->cFrsec_dela_cupr_srvc_req_yn = g_choices.frsecDelaCuprSrvcReqYn;
    }
    gen->SetReturnObject(info);
}

// ---- registration ----

class Registrar {
public:
    explicit Registrar(HVDPRTE engine) : e_(engine) {}

    // The result goes straight to the caller and is not kept in result_, because without the type
    // there is no point in registering its members and the caller has to decide whether to go on.
    int Type(const char* name, int size, int flags) {
        return Checked(br_RTEseRegisterObjectType(e_, name, size, flags, 4), name);
    }
    void Behaviour(const char* type, int code, const char* decl, const asUPtr& fn, int conv) {
        Keep(br_RTEseRegisterObjectBehaviour(e_, type, code, decl, fn, conv), decl);
    }
    void Method(const char* type, const char* decl, const asUPtr& fn, int conv) {
        Keep(br_RTEseRegisterObjectMethod(e_, type, decl, fn, conv), decl);
    }
    void Property(const char* type, const char* decl, std::size_t offset) {
        Keep(br_RTEseRegisterObjectProperty(e_, type, decl, static_cast<int>(offset)), decl);
    }
    void Global(const char* decl, void* address) {
        Keep(br_RTEseRegisterGlobalProperty(e_, decl, address), decl);
    }
    // Fixed to the generic convention, so comparison functions must take an asIScriptGeneric.
    void Compare(int code, const char* decl, const asUPtr& fn) {
        Keep(br_RTEseRegisterGlobalBehaviour(e_, code, decl, fn, kGeneric), decl);
    }
    // The first refusal, or 0.
    int result() const { return result_; }

private:
    void Keep(int r, const char* what) {
        // Later refusals are logged but do not replace the first one. An "already registered"
        // answer counts here as well, although it is not logged: -13 followed by -5 leaves -13.
        if (Checked(r, what) < 0 && result_ == 0) result_ = r;
    }
    HVDPRTE e_;
    int result_ = 0;
};

// A sign-on record type: construction, counting, assignment and its properties.
template <class T>
int RegisterRecord(Registrar& reg, bool genericAssign) {
    const char* name = RecordTraits<T>::kName;
    const int r = reg.Type(name, sizeof(T), kCountedFlags);
    // Also taken when the type is already registered, so a second registration adds no members and
    // the caller gets -13.
    if (r < 0) return r;
    reg.Behaviour(name, kConstruct, "void f()", FunctionPtr(&ConstructObject<T>), kObjectLast);
    reg.Behaviour(name, kAddRef, "uint f()", FunctionPtr(&AddRefObject<T>), kMethod);
    // Must be ReleaseRecord, not ReleaseObject, or the arrays of the record would leak.
    reg.Behaviour(name, kRelease, "uint f()", FunctionPtr(&ReleaseRecord<T>), kMethod);
    // For AOUserInfo this builds "AOUserInfo &f(const AOUserInfo &in)".
    const std::string assign = std::string(name) + " &f(const " + name + " &in)";
    if (genericAssign)
        reg.Behaviour(name, kAssign, assign.c_str(), FunctionPtr(&AssignRecordGeneric<T>), kGeneric);
    else
        reg.Behaviour(name, kAssign, assign.c_str(), FunctionPtr(&AssignRecordLast<T>), kObjectLast);
    for (const Prop& p : RecordTraits<T>::Props())
        reg.Property(name, p.decl, p.offset);
    // Says only that the type was accepted. Refused members are remembered in reg, and the caller
    // asks for them with result().
    return 0;
}

// The engine keeps the address of a global property and reads the value from there, so these have
// to be variables that live as long as the program. They are const for scripts only, since the
// registration call takes a plain void*.
std::uint32_t g_userTypeEmployee = 1;
std::uint32_t g_userTypeCustomer = 2;
std::uint32_t g_signOnEmployee = 1;
std::uint32_t g_signOnCustomer = 2;

struct CharConstant {
    const char* decl;
    std::uint8_t value;
};
// Each is declared "const uint8 " and its name.
CharConstant g_charConstants[] = {
    {"const uint8 CAOCI_SIGNON_GB_OK", '1'},
    {"const uint8 CAOCI_IPS_GRADE_BRANCH", 'b'},
    {"const uint8 CAOCI_CUST_INFO_GB_OK", '1'},
    {"const uint8 CAOCI_JUMUN_GB_YES", 'Y'},
    {"const uint8 CAOCI_JUMUN_GB_NO", 'N'},
    {"const uint8 CAOCI_REPLACE_GB_OK", '2'},
    {"const uint8 CAOCI_BANK_REP_GB_OK", '2'},
    {"const uint8 CAOCI_GONGMO_GB_OK", '2'},
    {"const uint8 CAOCI_AFRS_KEY_ALTR_YES", 'Y'},
    {"const uint8 CAOCI_AFRS_KEY_ALTR_NO", 'N'},
    {"const uint8 CAOCI_CLUS_APV_YES", 'Y'},
    {"const uint8 CAOCI_CLUS_APV_NO", 'N'},
    {"const uint8 CAOCI_NOTC_FWD_STTS_COD_OK", '1'},
    {"const uint8 CAOCI_NOTC_FWD_STTS_COD_NOTOK", '2'},
    {"const uint8 CAOCI_ONLINE_GB_NOTOK", '1'},
    {"const uint8 CAOCI_HTS_GRADE_S1", 'a'},
    {"const uint8 CAOCI_HTS_GRADE_S2", 'b'},
    {"const uint8 CAOCI_HTS_GRADE_S3", 'c'},
    {"const uint8 CAOCI_HTS_GRADE_VIP", 'v'},
    {"const uint8 CAOCI_HTS_GRADE_A1", 'd'},
    {"const uint8 CAOCI_HTS_GRADE_A2", 'e'},
    {"const uint8 CAOCI_HTS_GRADE_A3", 'f'},
    {"const uint8 CAOCI_HTS_GRADE_A4", 'g'},
    {"const uint8 CAOCI_HTS_GRADE_A5", 'h'},
    {"const uint8 CAOCI_PASSWD_GB_CHANGED", '1'},
    {"const uint8 CAOCI_PASSWD_GB_ANEW", '2'},
    {"const uint8 CAOCI_RE_CERT_GB_ISSUED", '1'},
    {"const uint8 CAOCI_BUBIN_GB_NATURAL", '1'},
    {"const uint8 CAOCI_CHNEWACCFLAG_APPLYEDHTS", '1'},
    {"const uint8 CAOCI_CHNEWACCFLAG_NOWORKKEY", '2'},
    {"const uint8 CAOCI_CHNEWACCFLAG_APPLYEDJOINTBANK", '3'},
    {"const uint8 CAOCI_CHNEWACCFLAG_COMPLETEDJOINTBANK", '4'},
    {"const uint8 CAOCI_CHFUTYAKFLAG_OK", '1'},
    {"const uint8 CAOCI_CHFUTYAKFLAG_NOTOK", '2'},
    {"const uint8 CAOCI_CHDUAL_GB_OK", '1'},
    {"const uint8 CAOCI_CHDUAL_GB_NOTOK", '2'},
    {"const uint8 CAOCI_PKI_GB1_VALID", '0'},
    {"const uint8 CAOCI_PKI_GB1_VOID", '1'},
    {"const uint8 CAOCI_PKI_GB1_SUSPENDED", '2'},
    {"const uint8 CAOCI_PKI_GB1_EXPIRED", '3'},
    {"const uint8 CAOCI_PKI_GB1_NOTISSUED", '4'},
    {"const uint8 CAOCI_PKI_GB1_NOTREGISTED", '5'},
    {"const uint8 CAOCI_PKI_GB2_OK", '1'},
};
// Breaks the build when an entry is added or lost, so that a change to the script constants is a
// deliberate one.
static_assert(std::size(g_charConstants) == 43);

// Adds to TSignOn without registering that type, which therefore has to be in the engine already.
// Each record type is registered before the method that returns it, because a declaration can name
// only types the engine knows.
int RegisterSignOn(HVDPRTE engine) {
    Registrar reg(engine);
    reg.Global("const uint CAOUI_USERTYPE_EMPLOYEE", &g_userTypeEmployee);
    reg.Global("const uint CAOUI_USERTYPE_CUSTOMER", &g_userTypeCustomer);
    reg.Global("const uint CSO_EMPLOYEE", &g_signOnEmployee);
    reg.Global("const uint CSO_CUSTOMER", &g_signOnCustomer);
    for (CharConstant& c : g_charConstants)
        reg.Global(c.decl, &c.value);

    const char* signOn = "TSignOn";
    int r = RegisterRecord<AOUserInfo>(reg, true);
    if (r < 0) return r;
    reg.Method(signOn, "const AOUserInfo @GetAOUserInfo()", FunctionPtr(&GetAOUserInfo), kGeneric);
    if ((r = RegisterRecord<AOBusinessInfo>(reg, false)) < 0) return r;
    reg.Method(signOn, "const AOBusinessInfo @GetAOBusinessInfo()", FunctionPtr(&GetAOBusinessInfo),
               kObjectLast);
    if ((r = RegisterRecord<AOEmployeeInfo>(reg, true)) < 0) return r;
    reg.Method(signOn, "const AOEmployeeInfo @GetAOEmployeeInfo()", FunctionPtr(&GetAOEmployeeInfo),
               kGeneric);
    // Has to come before the customer and multi-account records, whose aoCommodity property is an
    // array of this type.
    if ((r = RegisterRecord<AOCustomerCommodityInfo>(reg, true)) < 0) return r;
    if ((r = RegisterRecord<AOCustomerInfo>(reg, true)) < 0) return r;
    reg.Method(signOn, "const AOCustomerInfo @GetAOCustomerInfo()", FunctionPtr(&GetAOCustomerInfo),
               kGeneric);
    if ((r = RegisterRecord<AOMultiAccountInfo>(reg, false)) < 0) return r;

    reg.Method(signOn, "String GetChannelID()", FunctionPtr(&Empty), kObjectLast);
    reg.Method(signOn, "int16 GetCMID()", FunctionPtr(&GetCMID), kObjectLast);
    reg.Method(signOn, "uint GetUserType()", FunctionPtr(&GetUserType), kObjectLast);
    reg.Method(signOn, "String GetCommPassword()", FunctionPtr(&GetCommPassword), kObjectLast);
    // These getters differ in name only and share one function.
    for (const char* decl :
         {"String GetSSNO()", "String GetPrevBusinessDate()", "String GetUserCode()", "String GetTeamCode()",
          "String GetEmployeeGrade()", "String GetBranchCode()", "String GetCompanyCode()", "String GetIP()"})
        reg.Method(signOn, decl, FunctionPtr(&Empty), kObjectLast);
    reg.Method(signOn, "bool IsAvailableMultiAccount(const String &in strAccNO)",
               FunctionPtr(&IsAvailableMultiAccount), kMethod);
    reg.Method(signOn, "int GetMultiAccountCount()", FunctionPtr(&GetMultiAccountCount), kMethod);
    // The two overloads share their script name, and the engine tells them apart by the parameter
    // type; behind them stand two functions that differ in how they look up the account.
    reg.Method(signOn, "AOMultiAccountInfo @GetMultiAccountInfo(int nIndex)",
               FunctionPtr(&GetMultiAccountInfoByIndex), kGeneric);
    reg.Method(signOn, "AOMultiAccountInfo @GetMultiAccountInfo(const String &in strAccNO)",
               FunctionPtr(&GetMultiAccountInfoByAccNo), kGeneric);
    reg.Method(signOn, "bool LogoffMultiAccount(const String &in strAccNO)", FunctionPtr(&LogoffMultiAccount),
               kMethod);
    reg.Method(signOn, "String[]@ GetMultiAccountList()", FunctionPtr(&GetMultiAccountList), kGeneric);
    reg.Method(signOn, "bool SetCustInvestRiskConfirmFlag(uint8 unValue)",
               FunctionPtr(&SetCustInvestRiskConfirmFlag), kMethod);
    reg.Method(signOn, "bool SetCustTh_atho_smpn_yn(uint8 unYesNo)", FunctionPtr(&SetCustThAthoSmpnYn),
               kMethod);
    reg.Method(signOn, "bool SetCustInvestUseByDays(uint16 sDays)", FunctionPtr(&SetCustInvestUseByDays),
               kMethod);
    reg.Method(signOn, "bool SetCustFrsec_dela_cupr_srvc_req_yn(uint8 unYesNo)",
               FunctionPtr(&SetCustFrsecDelaCuprSrvcReqYn), kMethod);
    // The first refused member or constant, or 0. Refused types have already returned above.
    return reg.result();
}

// Paired with kCfefDecls by position, so an insertion has to be made at the same place in both.
// The last three values are a separate group that starts again: system is 2, user is 1, and both
// together are 3.
std::uint32_t g_cfef[] = {0, 1, 2, 3, 4, 5, 6, 2, 1, 3};
constexpr const char* kCfefDecls[] = {
    "const uint CFEF_NONE",
    "const uint CFEF_INT_COMMAPER3DIGIT",
    "const uint CFEF_REAL_2DIGITUNDERDECIMALPOINT",
    "const uint CFEF_ACCOUNT",
    "const uint CFEF_DATE_YYYYMMDD",
    "const uint CFEF_TIME_HHMMSS",
    "const uint CFEF_DATE_MMDD",
    "const uint CFEF_INWHERE_SYSTEM",
    "const uint CFEF_INWHERE_USER",
    "const uint CFEF_INWHERE_USERANDSYSTEM",
};
// Catches a missing entry, but not two entries in a different order.
static_assert(std::size(g_cfef) == std::size(kCfefDecls));

// TZeldata and TFieldEditor offer the same functions under different names, so a change in
// ReadEffective, for example, shows in GetFieldTable, GetFieldEditorTable and the short form of
// GetTable. The declarations name TableInfo, FieldInfo and IZelCodeTable, so those types must be
// registered first.
void RegisterFieldTableMethods(Registrar& reg) {
    const char* zd = "TZeldata";
    const char* fe = "TFieldEditor";
    reg.Method(zd, "String GetFieldTableURL(Hwnd hwndParent, const String &in strTableID)",
               FunctionPtr(&TableUrl), kObjectLast);
    reg.Method(zd, "bool GetFieldTable(const String &in strTableURL, TableInfo &inout tiOut)",
               FunctionPtr(&ReadEffective), kObjectLast);
    reg.Method(zd, "uint DoModalFieldTableEditor(Hwnd hwndParent, const String &in strTableURL)",
               FunctionPtr(&ModalEditor), kObjectLast);
    reg.Method(zd, "String RegisterFieldTable(Hwnd hwndParent, const TableInfo &in tiData)",
               FunctionPtr(&RegisterTable), kObjectLast);
    reg.Method(zd, "bool UnregisterFieldTable(const String &in strTableURL)", FunctionPtr(&UnregisterTable),
               kObjectLast);
    reg.Method(fe, "String GetFieldEditorTableURL(Hwnd hwndParent, const String &in strTableID)",
               FunctionPtr(&TableUrl), kObjectLast);
    reg.Method(fe, "bool GetFieldEditorTable(const String &in strTableURL, TableInfo &inout tiOut)",
               FunctionPtr(&ReadEffective), kObjectLast);
    reg.Method(fe, "uint DoModalFieldEditor(Hwnd hwndParent, const String &in strTableURL)",
               FunctionPtr(&ModalEditor), kObjectLast);
    reg.Method(fe, "String RegisterFieldEditorTable(Hwnd hwndParent, const TableInfo &in tiData)",
               FunctionPtr(&RegisterTable), kObjectLast);
    reg.Method(fe, "bool UnregisterFieldEditorTable(const String &in strTableURL)",
               FunctionPtr(&UnregisterTable), kObjectLast);
    reg.Method(fe, "bool GetTable(const String &in strTableURL, TableInfo &inout tiOut)",
               FunctionPtr(&ReadEffective), kObjectLast);
    // The flag changes more than the number of arguments: this overload reads the own or the
    // default state, whereas the one above reads the effective table.
    reg.Method(fe, "bool GetTable(const String &in strTableURL, TableInfo &inout tiOut, bool bDefault)",
               FunctionPtr(&ReadOwnOrDefault), kObjectLast);
    reg.Method(fe, "bool GetTableVersion(const String &in strTableURL, int16 &inout sOut, bool bDefault)",
               FunctionPtr(&TableVersion), kObjectLast);
    reg.Method(fe, "void SetTableVersion(const String &in strTableURL, int16 sVersion)",
               FunctionPtr(&SetVersion), kObjectLast);
    reg.Method(fe, "void SetTableName(const String &in strTableURL, const String &in strTableName)",
               FunctionPtr(&SetName), kObjectLast);
    reg.Method(fe,
               "void SetTableField(const String &in strTableURL, int16 sFIdNo, const FieldInfo &in fiData)",
               FunctionPtr(&SetField), kObjectLast);
    reg.Method(fe, "bool DelTableField(const String &in strTableURL, int16 sFIdNo)", FunctionPtr(&DelField),
               kObjectLast);
    reg.Method(fe,
               "bool ConvertToFieldEditorTable(const String &in strBeforeID, const String &in strTableURL)",
               FunctionPtr(&ConvertFieldSet), kObjectLast);
    reg.Method("TCodeTable", "IZelCodeTable@ GetCodeTable(const String &in strCodeTableKey)",
               FunctionPtr(&ScriptEngine_ZelGetCodeTable), kGeneric);
    reg.Method(zd, "bool IsProfitRateZero()", FunctionPtr(&IsProfitRateZero), kMethod);
    reg.Method(zd, "void SetNewAccountSanpumRegist(const String &in strCode, int nTrCode)",
               FunctionPtr(&SetNewAccountSanpumRegist), kMethod);
}

}  // namespace

int ScriptEngine_RegisterBaseCodeTableType(HVDPRTE engine) {
    Registrar reg(engine);
    // The size is that of a pointer, so on a 64-bit build a position fills two of the engine's
    // 4-byte slots.
    int r = reg.Type("ZELCTPOS", sizeof(ZELCTPOS), kValueFlags);
    if (r < 0) return r;
    // Both operand orders are registered for == and for !=, so a script can write the number on
    // either side.
    reg.Compare(kEqual, "bool f(const ZELCTPOS &in, const uint &in)", FunctionPtr(&PosEqualsUint));
    reg.Compare(kEqual, "bool f(const uint &in, const ZELCTPOS &in)", FunctionPtr(&UintEqualsPos));
    reg.Compare(kNotEqual, "bool f(const ZELCTPOS &in, const uint &in)", FunctionPtr(&PosDiffersUint));
    reg.Compare(kNotEqual, "bool f(const uint &in, const ZELCTPOS &in)", FunctionPtr(&UintDiffersPos));
    reg.Global("const uint CCT_IID_CODETABLE", &g_iidCodeTable);

    const char* ct = "IZelCodeTable";
    r = reg.Type(ct, sizeof(ScriptCodeTable), kCountedFlags);
    if (r < 0) return r;
    // A wrapper that a script builds itself has no table and gives the neutral answers; tables
    // come in through GetCodeTable.
    reg.Behaviour(ct, kConstruct, "void f()", FunctionPtr(&ConstructObject<ScriptCodeTable>), kObjectLast);
    reg.Behaviour(ct, kAddRef, "uint f()", FunctionPtr(&AddRefObject<ScriptCodeTable>), kMethod);
    reg.Behaviour(ct, kRelease, "uint f()", FunctionPtr(&ReleaseObject<ScriptCodeTable>), kMethod);
    reg.Method(ct, "uint\t\tGetCount()", FunctionPtr(&CtGetCount), kMethod);
    reg.Method(ct, "ZELCTPOS\tGetItemPos(int nIndex)", FunctionPtr(&CtGetItemPos), kMethod);
    reg.Method(ct, "ZELCTPOS\tFind(const String &in szCode)", FunctionPtr(&CtFind), kMethod);
    reg.Method(ct, "int\t\t\tFindIndex(const String &in szCode)", FunctionPtr(&CtFindIndex), kMethod);
    reg.Method(ct, "String\t\tGetCode(ZELCTPOS pos)", FunctionPtr(&CtGetCode), kMethod);
    reg.Method(ct, "String\t\tGetName(ZELCTPOS pos)", FunctionPtr(&CtGetName), kMethod);
    reg.Method(ct, "String\t\tGetName(const String &in szCode)", FunctionPtr(&CtGetNameByCode), kMethod);
    reg.Method(ct, "uint\t\tGetFieldCount()", FunctionPtr(&CtGetFieldCount), kMethod);
    reg.Method(ct, "String\t\tGetFieldString(ZELCTPOS pos, int nIndex)", FunctionPtr(&CtGetFieldString),
               kMethod);
    reg.Method(ct, "bool\t\tQueryInterface(const uint unInterfaceID, ?&inout retInterface)",
               FunctionPtr(&CtQueryInterface), kGeneric);
    // Refused members are in the log only; the two types decide the result.
    return 0;
}

void ScriptEngine_ZelGetCodeTable(asIScriptGeneric* gen) {
    const auto* key = static_cast<const String*>(gen->GetArgAddress(0));
    ScriptCodeTable* object = NewObject<ScriptCodeTable>();
    // An unknown key still gives the script an object, with a null table inside, so the script
    // gets a usable handle and not null.
    if (object != nullptr && key != nullptr) object->table = zelGetCodeTable(key->text().c_str());
    gen->SetReturnObject(object);
    // Gives up the reference from NewObject, since the returned handle has its own, as in
    // ReturnMultiAccount.
    if (object != nullptr) ReleaseObject(object);
}

// Nothing is registered here, and 0 tells the caller that this is no failure.
int ScriptEngine_RegisterExtCodeTableTypeAll(HVDPRTE) {
    return 0;
}

IFieldEditorHandler* GetModuleFieldEditorHandler() {
    // The calling module is found through the script call in progress, so outside such a call, for
    // instance from plain C++ code, the answer is null.
    asIScriptContext* ctx = asGetActiveContext();
    if (ctx == nullptr) return nullptr;
    // The function running now decides, so a script function called from another module uses the
    // handler of its own module.
    asIScriptFunction* function = ctx->GetFunction();
    asIScriptModule* module = function != nullptr ? function->GetModule() : nullptr;
    if (module == nullptr) return nullptr;
    if (auto* data = static_cast<IDynamicModuleUserData*>(module->GetUserData(kModuleHandlerKey)))
        return data->GetHandler();
    // Reached on a module's first request. The library's handler makes one for the module, which
    // keeps table work apart by module.
    IFieldEditorHandler* library = GetFieldEditorHandler();
    IFieldEditorHandler* handler = library != nullptr ? library->CreateModuleHandler() : nullptr;
    if (handler == nullptr) return nullptr;
    // From here on the module holds the handler through its user data, and later calls find it
    // there. DestroyModuleHandler ends it under the same key. A failed creation stores nothing, so
    // the next call tries again.
    module->SetUserData(handler->GetModuleUserData(), kModuleHandlerKey);
    return handler;
}

void SetSignOnTestMode(const SignOnTestMode& mode) {
    TestMode() = mode;
}

}  // namespace zeldata

int RegisterTypeToScriptEngine(HVDPRTE engine, const char*) {
    using namespace zeldata;
    // Comes first because RegisterFieldTableMethods later names IZelCodeTable. Its result does not
    // stop the registration.
    ScriptEngine_RegisterBaseCodeTableType(engine);
    g_engine = engine;

    Registrar reg(engine);
    const char* fi = "FieldInfo";
    const int r = reg.Type(fi, sizeof(FieldInfo), kFieldRecordFlags);
    // On an engine that already has FieldInfo this returns -13 before any of the later steps, so
    // the sign-on types and methods are not registered a second time.
    if (r < 0) return r;
    reg.Behaviour(fi, kConstruct, "void f()", FunctionPtr(&ConstructObject<FieldInfo>), kObjectLast);
    reg.Behaviour(fi, kAddRef, "uint f()", FunctionPtr(&AddRefObject<FieldInfo>), kMethod);
    reg.Behaviour(fi, kRelease, "uint f()", FunctionPtr(&ReleaseObject<FieldInfo>), kMethod);
    reg.Property(fi, "int16 id", offsetof(FieldInfo, id));
    reg.Property(fi, "int16 index", offsetof(FieldInfo, index));
    reg.Property(fi, "String name", offsetof(FieldInfo, name));
    reg.Property(fi, "int16 width", offsetof(FieldInfo, width));
    reg.Property(fi, "uint align", offsetof(FieldInfo, align));
    reg.Property(fi, "uint format", offsetof(FieldInfo, format));
    reg.Property(fi, "bool visible", offsetof(FieldInfo, visible));
    reg.Property(fi, "bool hidden", offsetof(FieldInfo, hidden));

    const char* ti = "TableInfo";
    // Follows FieldInfo because the fields property is an array of it. A refusal here skips the
    // members of TableInfo but, unlike one for FieldInfo, does not end the registration.
    if (reg.Type(ti, sizeof(TableInfo), kFieldRecordFlags) >= 0) {
        reg.Behaviour(ti, kConstruct, "void f()", FunctionPtr(&ConstructTableInfo), kGeneric);
        reg.Behaviour(ti, kAddRef, "uint f()", FunctionPtr(&AddRefObject<TableInfo>), kMethod);
        reg.Behaviour(ti, kRelease, "uint f()", FunctionPtr(&ReleaseObject<TableInfo>), kMethod);
        reg.Property(ti, "String url", offsetof(TableInfo, url));
        reg.Property(ti, "int16 version", offsetof(TableInfo, version));
        reg.Property(ti, "String name", offsetof(TableInfo, name));
        reg.Property(ti, "FieldInfo[] @fields", offsetof(TableInfo, fields));
    }

    // A refused sign-on type, member or constant ends the registration here, and the constants,
    // the table methods and the clean-up callback below are then left out.
    if (const int signOn = RegisterSignOn(engine); signOn != 0) return signOn;

    // The engine gets the address of each array element, so the array has to stay where it is
    // while the engine lives.
    for (std::size_t i = 0; i < std::size(g_cfef); ++i)
        reg.Global(kCfefDecls[i], &g_cfef[i]);
    RegisterFieldTableMethods(reg);

    // A module's field editor handler goes when the module does.
    if (asIScriptEngine* script = br_RTEseGetASEngine(engine))
        script->SetModuleUserDataCleanupCallback(&DestroyModuleHandler, kModuleHandlerKey);
    // Refusals among the FieldInfo and TableInfo members, the constants and the table methods were
    // logged but do not change this result.
    return 0;
}
