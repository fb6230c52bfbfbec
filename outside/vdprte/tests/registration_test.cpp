// Registration through the engine's numbers: real scripts use the registered types, methods,
// behaviours, properties and comparisons, and the engine-provided types.

#include <angelscript/scriptarray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "../src/contexts.h"
#include "pal/text.h"
#include "vdprte_fixture.h"

namespace {

using vdprte_test::EngineRef;
using vdprte_test::LoadScript;
using vdprte_test::Prepare;
using vdprte_test::RunDWord;

// Convention numbers given at registration. With 2 the object comes first, for member functions
// and for plain functions with a leading object pointer. With 3 it comes last, and with 5 the
// function gets a single asIScriptGeneric.
constexpr int kMethod = 2;
constexpr int kObjectLast = 3;
constexpr int kGeneric = 5;

// A pen-and-brush object as the drawing library registers it: engine memory holding a count
// and a device-context handle, freed through the engine at the last release.
struct Canvas {
    std::int32_t refs;
    pal::DWORD hdc;
    pal::DWORD text_color;

    // Objects constructed less objects freed. It is shared by the tests that use Canvas, so each
    // sets it to zero first and expects zero at the end.
    static inline int live = 0;
    static inline std::string last_text;

    // Behaviour 0 with convention 3: the memory comes last.
    static void ConstructFromHandle(pal::DWORD hdc, Canvas* self) {
        // The object is built in memory the engine has already allocated. Its count starts at one,
        // which is the reference held by the script that asked for it.
        new (self) Canvas{1, hdc, 0};
        ++live;
    }
    static void ConstructFromInt(int hdc, Canvas* self) {
        // Returns before anything is built, so the memory holds no Canvas and live is not raised.
        // The exception tells the engine that construction failed.
        if (hdc < 0) {
            asSetException("Canvas", "A negative device context.");
            return;
        }
        ConstructFromHandle(static_cast<pal::DWORD>(hdc), self);
    }
    // Behaviours 35, 36 and 2 and the methods with convention 2.
    pal::DWORD AddRef() { return static_cast<pal::DWORD>(++refs); }
    // The last release destroys the object by hand and then returns its memory through the engine,
    // which allocated it. A plain delete would not match that allocation, and no member may be
    // read after the free.
    pal::DWORD Release() {
        if (--refs > 0) return static_cast<pal::DWORD>(refs);
        --live;
        this->~Canvas();
        asCallUserFree(this);
        return 0;
    }
    // Replaces only the handle and keeps the count and the colour, so other script handles to the
    // same object see the new value.
    Canvas& Assign(int new_hdc) {
        hdc = static_cast<pal::DWORD>(new_hdc);
        return *this;
    }
    // Returns the colour it replaces. The first call on a new object therefore gives 0 and the
    // second gives the colour set by the first.
    pal::DWORD SetTextColor(pal::DWORD color) {
        const pal::DWORD old = text_color;
        text_color = color;
        return old;
    }
    // Convention 3: a plain function with the object last.
    static int DrawText(const String& text, int left, int right, pal::UINT format, Canvas* self) {
        static_cast<void>(self);
        last_text = text.text();
        return (right - left) * 1000 + static_cast<int>(format);
    }
    // Convention 5.
    static void GetHandle(asIScriptGeneric* gen) {
        // Under this convention nothing is passed or returned directly: the object is fetched from
        // the call record and the result is stored there.
        gen->SetReturnDWord(static_cast<Canvas*>(gen->GetObject())->hdc);
    }
};

// Registers Canvas on an engine, and must run before a module using it is loaded. The type comes
// first because the later declarations name it. The assertion needs a void function and leaves
// only this helper, not the calling test.
void RegisterCanvas(HVDPRTE e) {
    using vdprte::FunctionPtr;
    using vdprte::MethodPtr;
    ASSERT_EQ(br_RTEseRegisterObjectType(e, "Canvas", sizeof(Canvas), 11, 4), 0);
    EXPECT_GE(br_RTEseRegisterObjectBehaviour(e, "Canvas", 0, "void f(Handle hDC)",
                                              FunctionPtr(&Canvas::ConstructFromHandle), kObjectLast),
              0);
    // A second constructor under the same behaviour number. The declarations differ in the
    // parameter type, which lets the script's Canvas c(h) and Canvas d(7) reach different
    // functions.
    EXPECT_GE(br_RTEseRegisterObjectBehaviour(e, "Canvas", 0, "void f(int hDC)",
                                              FunctionPtr(&Canvas::ConstructFromInt), kObjectLast),
              0);
    EXPECT_GE(
        br_RTEseRegisterObjectBehaviour(e, "Canvas", 35, "uint f()", MethodPtr(&Canvas::AddRef), kMethod), 0);
    EXPECT_GE(
        br_RTEseRegisterObjectBehaviour(e, "Canvas", 36, "uint f()", MethodPtr(&Canvas::Release), kMethod),
        0);
    // Behaviour 2 becomes the script's assignment, so d = 9 calls Assign with the number itself
    // and needs no second Canvas.
    EXPECT_GE(br_RTEseRegisterObjectBehaviour(e, "Canvas", 2, "Canvas &f(int hDC)",
                                              MethodPtr(&Canvas::Assign), kMethod),
              0);
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "Canvas", "uint SetTextColor(uint unColor)",
                                           MethodPtr(&Canvas::SetTextColor), kMethod),
              0);
    EXPECT_GE(br_RTEseRegisterObjectMethod(
                  e, "Canvas", "int DrawText(const String &in strText, int nLeft, int nRight, uint unFormat)",
                  FunctionPtr(&Canvas::DrawText), kObjectLast),
              0);
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "Canvas", "uint GetHandle()", FunctionPtr(&Canvas::GetHandle),
                                           kGeneric),
              0);
}

TEST(VdprteRegistration, ObjectWithTheThreeConventionsAndItsBehaviours) {
    Canvas::live = 0;
    EngineRef e;
    RegisterCanvas(e);
    const std::string instance = LoadScript(e, "Paint", R"(
        uint Run(Handle h) {
            Canvas c(h);
            uint first = c.SetTextColor(0x112233);
            uint second = c.SetTextColor(0x445566);
            int drawn = c.DrawText("가나", 10, 15, 0x25);
            Canvas d(7);
            Canvas@ alias = d;
            d = 9;
            return first + second + uint(drawn) + c.GetHandle() * 100000 + alias.GetHandle() * 10000000;
        })");
    HVDPRTECTX ctx = Prepare(e, instance, "uint Run(Handle h)");
    pal::DWORD handle = 3;
    // An argument of an object type is passed by address, even for a handle that is only a
    // four-byte number.
    ASSERT_GE(br_RTEscSetArgObject(ctx, 0, &handle), 0);
    ASSERT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    // The old colours add 0 and 0x112233, and DrawText adds 5037. The handle of c adds 3 * 100000,
    // and alias adds 9 * 10000000. The 9 shows that alias and d are one object, because d was
    // changed after alias was taken.
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 0x112233u + 5037u + 300000u + 90000000u);
    // The native function receives the script's literal as CP949 bytes, two for each of these
    // characters.
    EXPECT_EQ(Canvas::last_text, pal::ToCp949("가나"));
    br_RTEscRelease(ctx);
    // Both objects were released to zero and freed through the engine.
    EXPECT_EQ(Canvas::live, 0);
}

TEST(VdprteRegistration, ConstructorExceptionStopsTheScriptAndFreesTheMemory) {
    Canvas::live = 0;
    EngineRef e;
    RegisterCanvas(e);
    const std::string instance =
        LoadScript(e, "Fails", "int g_after = 0;\nvoid Run() { Canvas c(-1); g_after = 1; }");
    HVDPRTECTX ctx = Prepare(e, instance, "void Run()");
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_EXCEPTION);
    // The call's answer and the context's state are separate numbers, so a stopped script is
    // checked through both. The exception text has to be read before the context is released.
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_FAILED);
    EXPECT_STREQ(vdprte::detail::ContextOf(ctx)->GetExceptionString(), "A negative device context.");
    // Nothing was built, so a release run on the failed object could push this below zero, and a
    // counted construction would leave it above.
    EXPECT_EQ(Canvas::live, 0);
    br_RTEscRelease(ctx);
    asIScriptModule* m = br_RTEseGetASEngine(e)->GetModule(instance.c_str());
    // The module's only global is g_after, at index 0. It is still 0, so the statement after the
    // failed constructor did not run.
    EXPECT_EQ(*static_cast<int*>(m->GetAddressOfGlobalVar(0)), 0);
}

TEST(VdprteRegistration, SecondRegistrationOfATypeAnswersAlreadyRegistered) {
    EngineRef e;
    EXPECT_EQ(br_RTEseRegisterObjectType(e, "_TempGuard", 0, 0, 4), 0);
    // The same call with the same arguments gets the specific answer -13, which lets a caller tell
    // a repeated registration from a real failure.
    EXPECT_EQ(br_RTEseRegisterObjectType(e, "_TempGuard", 0, 0, 4), -13);
    EXPECT_EQ(br_RTEseRegisterObjectType(e, "TTempType", 0, 16, 4), 0);
    // The engine's own types count as registered.
    for (const char* name : {"String", "TDrawing", "TColorset", "TFormat", "RECT", "Hwnd", "Handle"}) {
        EXPECT_EQ(br_RTEseRegisterObjectType(e, name, 0, 0, 4), -13) << name;
    }
    // Numbers the older engine did not use are refused.
    EXPECT_LT(br_RTEseRegisterObjectType(e, "Odd", 4, 2, 4), 0);
    EXPECT_LT(br_RTEseRegisterObjectBehaviour(e, "TDrawing", 99, "void f()", asUPtr{}, kMethod), 0);
    EXPECT_LT(br_RTEseRegisterObjectMethod(e, "TDrawing", "void f()", asUPtr{}, 4), 0);
}

// A bound method row without a declaration is passed with an empty text: the engine refuses
// that method and builds the modules that use the rest of the type all the same.
TEST(VdprteRegistration, MethodWithAnEmptyDeclarationIsRefusedAndTheRestBuilds) {
    Canvas::live = 0;
    EngineRef e;
    RegisterCanvas(e);
    // AngelScript itself remembers a failed registration and then refuses later builds. The module
    // loaded below must still build, so a refused method must not leave the engine in that state.
    EXPECT_LT(br_RTEseRegisterObjectMethod(e, "Canvas", "", asUPtr{}, kMethod), 0);
    const std::string instance = LoadScript(e, "AfterRefusal", R"(
        uint Run(Handle h) {
            Canvas c(h);
            return c.GetHandle();
        })");
    HVDPRTECTX ctx = Prepare(e, instance, "uint Run(Handle h)");
    pal::DWORD handle = 7;
    ASSERT_GE(br_RTEscSetArgObject(ctx, 0, &handle), 0);
    ASSERT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 7u);
    br_RTEscRelease(ctx);
    EXPECT_EQ(Canvas::live, 0);
}

// A method of the second base of a class, reached through the record's adjustment, and a
// virtual one.
struct Frame {
    // The virtual destructor and the data member give this first base a size, which pushes the
    // Painter part of Control away from the object's start.
    virtual ~Frame() = default;
    int frame_data = 1;
};
struct Painter {
    virtual ~Painter() = default;
    virtual int Scale(int x) { return x * 2; }
    // Reads a member, so it gives the right sum only when called with the address of the Painter
    // part. With the address of the whole Control it would read other memory.
    int Offset(int x) { return x + offset; }
    int offset = 100;
};
struct Control : Frame, Painter {
    int Scale(int x) override { return x * 3; }
};

TEST(VdprteRegistration, MethodRecordsCarryTheAdjustmentOfTheirPart) {
    EngineRef e;
    // Static, because the engine is given the address of this object and does not get a copy of
    // it.
    static Control control;
    // The distance in bytes from the start of a Control to its Painter part. The check below makes
    // sure it is not zero, since otherwise the test would pass without any adjustment.
    const std::ptrdiff_t part =
        reinterpret_cast<char*>(static_cast<Painter*>(&control)) - reinterpret_cast<char*>(&control);
    ASSERT_NE(part, 0);
    ASSERT_EQ(br_RTEseRegisterObjectType(e, "Control", sizeof(Control), 1, 0), 0);
    asUPtr scale = vdprte::MethodPtr(&Painter::Scale);
    // The record was made from a Painter method and knows nothing of Control. The script's object
    // is a Control, so the distance has to be added before the call.
    scale.adjustment = part;
    asUPtr offset = vdprte::MethodPtr(&Painter::Offset);
    offset.adjustment = part;
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "Control", "int Scale(int x)", scale, kMethod), 0);
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "Control", "int Offset(int x)", offset, kMethod), 0);
    EXPECT_GE(br_RTEseRegisterGlobalProperty(e, "Control g_control", &control), 0);
    const std::string instance = LoadScript(
        e, "Adjust", "int Run() { Control@ c = g_control; return c.Scale(5) * 1000 + c.Offset(1); }");
    // Scale(5) reaches the override and gives 15, and Offset(1) gives 101, so the sum is 15 * 1000
    // + 101. Calling the base version of Scale would give 10101 instead.
    EXPECT_EQ(RunDWord(e, instance, "int Run()"), 15101u);
}

// A class whose library does not count: the engine counts and runs behaviour 1 at the end.
struct Dialog {
    int shown;
    // These two counts show how often the engine constructs and destroys, as the class itself
    // keeps no reference count.
    static inline int constructed = 0;
    static inline int destructed = 0;
    static void Construct(Dialog* self) {
        self->shown = 0;
        ++constructed;
    }
    static void Destruct(Dialog*) { ++destructed; }
    int Show() { return ++shown; }
};

TEST(VdprteRegistration, ClassWithoutCountingIsCountedByTheEngine) {
    Dialog::constructed = Dialog::destructed = 0;
    EngineRef e;
    // No behaviours 35 and 36 follow for this type, so the count must be kept by the engine,
    // outside the class's own fields.
    ASSERT_EQ(br_RTEseRegisterObjectType(e, "Dialog", sizeof(Dialog), 7, 4), 0);
    EXPECT_GE(br_RTEseRegisterObjectBehaviour(e, "Dialog", 0, "void f()",
                                              vdprte::FunctionPtr(&Dialog::Construct), kObjectLast),
              0);
    EXPECT_GE(br_RTEseRegisterObjectBehaviour(e, "Dialog", 1, "void f()",
                                              vdprte::FunctionPtr(&Dialog::Destruct), kObjectLast),
              0);
    EXPECT_GE(
        br_RTEseRegisterObjectMethod(e, "Dialog", "int Show()", vdprte::MethodPtr(&Dialog::Show), kMethod),
        0);
    const std::string instance =
        LoadScript(e, "Dlg", "int Run() { Dialog a; Dialog@ b = a; a.Show(); return b.Show(); }");
    // Both names refer to one Dialog, so the second Show gives 2. Had the handle been a copy, it
    // would give 1. One construction and one destruction confirm the same below.
    EXPECT_EQ(RunDWord(e, instance, "int Run()"), 2u);
    EXPECT_EQ(Dialog::constructed, 1);
    EXPECT_EQ(Dialog::destructed, 1);
}

// A colour value (flags 16) compared by generic global behaviours, and a code-table position
// compared with a uint from either side.
pal::DWORD RgbToPim(void* /*object*/, pal::DWORD rgb) {
    // Setting the top bit makes the result differ from the number passed in, while equal inputs
    // still give equal colours.
    return rgb | 0x80000000u;
}
pal::DWORD Position(void* /*object*/, pal::DWORD index) {
    return index;
}

int g_not_equal_calls = 0;
void PimEqual(asIScriptGeneric* gen) {
    // The parameters are references, so the record holds addresses of the values. Comparing the
    // four bytes behind them lets this one function serve PIMCOLOR, ZELCTPOS and uint alike.
    const auto* a = static_cast<const pal::DWORD*>(gen->GetArgAddress(0));
    const auto* b = static_cast<const pal::DWORD*>(gen->GetArgAddress(1));
    gen->SetReturnByte(*a == *b ? 1 : 0);
}
void PimNotEqual(asIScriptGeneric* gen) {
    // Counted so that the test can tell whether the script's != ever reaches this function.
    ++g_not_equal_calls;
    PimEqual(gen);
}

TEST(VdprteRegistration, GlobalComparisonsBecomeOperatorsOfEitherOperand) {
    EngineRef e;
    ASSERT_EQ(br_RTEseRegisterObjectType(e, "PIMCOLOR", 4, 16, 4), 0);
    EXPECT_GE(br_RTEseRegisterGlobalBehaviour(e, 19, "bool f(const PIMCOLOR &in, const PIMCOLOR &in)",
                                              vdprte::FunctionPtr(&PimEqual), kGeneric),
              0);
    EXPECT_GE(br_RTEseRegisterGlobalBehaviour(e, 20, "bool f(const PIMCOLOR &in, const PIMCOLOR &in)",
                                              vdprte::FunctionPtr(&PimNotEqual), kGeneric),
              0);
    // A plain function registered under the member convention receives the object as its first
    // parameter, which RgbToPim ignores.
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "TColorset", "PIMCOLOR RgbToPim(uint unRgb)",
                                           vdprte::FunctionPtr(&RgbToPim), kMethod),
              0);
    ASSERT_EQ(br_RTEseRegisterObjectType(e, "ZELCTPOS", 4, 16, 4), 0);
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "TColorset", "ZELCTPOS Position(uint index)",
                                           vdprte::FunctionPtr(&Position), kMethod),
              0);
    // Each order of the operands is registered separately. The script uses both: p == 7 has the
    // position on the left and 7 == p has it on the right.
    for (const char* decl :
         {"bool f(const ZELCTPOS &in, const uint &in)", "bool f(const uint &in, const ZELCTPOS &in)"}) {
        EXPECT_GE(br_RTEseRegisterGlobalBehaviour(e, 19, decl, vdprte::FunctionPtr(&PimEqual), kGeneric), 0)
            << decl;
    }
    // Neither operand is a registered type, so there is no type to attach the operator to and the
    // registration is refused.
    EXPECT_LT(br_RTEseRegisterGlobalBehaviour(e, 19, "bool f(const uint &in, const uint &in)",
                                              vdprte::FunctionPtr(&PimEqual), kGeneric),
              0);

    const std::string instance = LoadScript(e, "Compare", R"(
        uint Run() {
            TColorset cs;
            PIMCOLOR a = cs.RgbToPim(0x10);
            PIMCOLOR b = cs.RgbToPim(0x10);
            PIMCOLOR c = cs.RgbToPim(0x20);
            ZELCTPOS p = cs.Position(7);
            uint bits = 0;
            if (a == b) bits |= 1;
            if (a != c) bits |= 2;
            if (!(a != b)) bits |= 4;
            if (p == 7) bits |= 8;
            if (7 == p) bits |= 16;
            if (p != 5) bits |= 32;
            return bits;
        })");
    g_not_equal_calls = 0;
    // Each comparison that holds sets its own bit, and 1 + 2 + 4 + 8 + 16 + 32 = 63. A smaller
    // result shows by its missing bits which comparison failed.
    EXPECT_EQ(RunDWord(e, instance, "uint Run()"), 63u);
    // AngelScript answers != by negating the equality operator, so the function registered under
    // 20 is accepted but not called.
    EXPECT_EQ(g_not_equal_calls, 0);
}

// Text, arrays, handles and rectangles of the engine-provided types, on the engine's empty
// types.
String Echo(void* /*object*/, const String& in, String& inout) {
    // Changes the script's own variable, so the script sees the added mark in t after the call.
    // The returned text is built from the other argument.
    inout.text() += "!";
    return String(in.text() + "|" + pal::ToCp949("끝"));
}

void Names(asIScriptGeneric* gen) {
    // The element type has to come from the running engine, because an array can only be created
    // for a type that engine knows. The script's String[] names this same type.
    asITypeInfo* type = gen->GetEngine()->GetTypeInfoByDecl("array<String>");
    AngelScript::CScriptArray* names = AngelScript::CScriptArray::Create(type, 2u);
    static_cast<String*>(names->At(0))->text() = "ab";
    static_cast<String*>(names->At(1))->text() = "cde";
    // The reference that Create returned passes to the script together with the handle, so it is
    // neither raised nor released here.
    gen->SetReturnAddress(names);
}

pal::UINT Fill(void* /*object*/, AngelScript::CScriptArray& values) {
    // Works on the caller's array in place: an empty one becomes 10, 20, 30, and the new size 3 is
    // returned.
    values.Resize(3);
    for (AngelScript::asUINT i = 0; i < 3; ++i)
        *static_cast<int*>(values.At(i)) = static_cast<int>(i + 1) * 10;
    return values.GetSize();
}

void GetWindowRect(void* /*object*/, pal::HWND hwnd, pal::RECT* rect) {
    // Writes the rectangle only for the expected handle, so a wrongly passed handle would show in
    // the script's result.
    if (hwnd == 0x1234) *rect = pal::RECT{1, 2, 11, 22};
}

void Fail(void* /*object*/, int which) {
    // The two numbers choose between the two ways of raising an exception. Neither leaves this
    // function: it returns normally, and the script is stopped afterwards.
    if (which == 1) br_RTESetException("Fail", "This type is not supported.");
    if (which == 2) asSetException("Fail", "The window handle of the code editor was not created.");
}

TEST(VdprteRegistration, EngineProvidedTypesCarryTextArraysHandlesAndRectangles) {
    EngineRef e;
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "TZelapp", "String Echo(const String &in s, String &inout t)",
                                           vdprte::FunctionPtr(&Echo), kMethod),
              0);
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "TDrawing", "String[]@ Names()", vdprte::FunctionPtr(&Names),
                                           kGeneric),
              0);
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "TDrawing", "uint Fill(int[] &inout a)",
                                           vdprte::FunctionPtr(&Fill), kMethod),
              0);
    EXPECT_GE(br_RTEseRegisterObjectMethod(e, "TDrawing", "void GetWindowRect(Hwnd hwnd, RECT &out rect)",
                                           vdprte::FunctionPtr(&GetWindowRect), kMethod),
              0);
    const std::string instance = LoadScript(e, "Types", R"(
        String Text() {
            TZelapp app;
            String t = "가";
            String r = app.Echo("한글" + "-", t);
            return r + t;
        }
        uint Lists() {
            TDrawing d;
            String[]@ names = d.Names();
            int[] values;
            uint n = d.Fill(values);
            return names.length() * 1000 + names[1].length() * 100 + n * 10 + uint(values[2] / 10);
        }
        int Rect(Hwnd h) {
            TDrawing d;
            RECT r(0, 0, 0, 0);
            d.GetWindowRect(h, r);
            return (r.right - r.left) * 100 + r.bottom + (h == 0x1234 ? 10000 : 0);
        })");

    HVDPRTECTX ctx = Prepare(e, instance, "String Text()");
    ASSERT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    const auto* text = static_cast<const String*>(br_RTEscGetReturn(ctx));
    ASSERT_NE(text, nullptr);
    // Echo gets the joined text "한글-" and returns it with "|끝" added. The variable t has become
    // "가!" in the meantime, and the script joins the two.
    EXPECT_EQ(text->text(), pal::ToCp949("한글-|끝가!"));
    // Released only after the returned String has been compared, because the pointer came from
    // this context.
    br_RTEscRelease(ctx);

    // Two names give 2000, the three letters of the second name 300, the returned size 30 and the
    // last element 30 / 10 = 3, together 2333.
    EXPECT_EQ(RunDWord(e, instance, "uint Lists()"), 2333u);

    ctx = Prepare(e, instance, "int Rect(Hwnd h)");
    pal::HWND hwnd = 0x1234;
    ASSERT_GE(br_RTEscSetArgObject(ctx, 0, &hwnd), 0);
    ASSERT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    // The handle compares equal and adds 10000, the width 11 - 1 = 10 adds 1000, and the bottom
    // adds 22.
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 10000u + 1000u + 22u);
    br_RTEscRelease(ctx);
}

// The engine places value types on its stack in 4-byte steps: a String local may sit at an
// address that is 4- but not 8-aligned, and every String operation must be sound there.
std::vector<std::pair<std::uintptr_t, std::string>> g_seen_strings;

pal::UINT Seen(void* /*object*/, const String& s) {
    // Keeps the address's remainder by 8, which is 4 for a String in the middle of an 8-byte step,
    // along with a copy of the text. The argument itself may be gone after the call.
    g_seen_strings.emplace_back(reinterpret_cast<std::uintptr_t>(&s) % 8, s.text());
    return static_cast<pal::UINT>(s.text().size());
}

TEST(VdprteRegistration, StringsAtFourByteStepsOfTheScriptStack) {
    // Natively, in a block at an odd 4-byte step: construct, copy, assign, append, destroy.
    alignas(8) unsigned char block[4 + 2 * sizeof(String)];
    // The block is aligned to 8, so starting 4 bytes in puts this String exactly on an address
    // that 4 divides but 8 does not.
    auto* a = new (block + 4) String("abc");
    auto* b = new (block + 4 + sizeof(String)) String(*a);
    b->text() += "de";
    *a = *b;
    EXPECT_EQ(a->text(), "abcde");
    EXPECT_EQ(b->text(), "abcde");
    // The objects were built in place in a plain byte array, so their destructors must be called
    // by hand. The block's own end frees no text.
    a->~String();
    b->~String();

    EngineRef e;
    ASSERT_GE(br_RTEseRegisterObjectMethod(e, "TZelapp", "uint Seen(const String &in s)",
                                           vdprte::FunctionPtr(&Seen), kMethod),
              0);
    // Locals of 4 and 8 bytes between the Strings move them through both 4-byte steps.
    const std::string instance = LoadScript(e, "Steps", R"(
        uint Run() {
            TZelapp app;
            int i = 1;
            String s = "x";
            int8 j = 2;
            String t = s + "y";
            double d = 3;
            String u;
            u = t;
            u += "z";
            int k = 4;
            String v = u + s;
            return app.Seen(s) + app.Seen(t) * 10 + app.Seen(u) * 100 + app.Seen(v) * 1000 + uint(i + j + d + k) * 0;
        })");
    // The list is global, so earlier entries would spoil the comparison of texts below.
    g_seen_strings.clear();
    // The lengths of s, t, u and v are 1, 2, 3 and 4, each at its own decimal place. The script's
    // last term reads the other locals but adds zero.
    EXPECT_EQ(RunDWord(e, instance, "uint Run()"), 1u + 20u + 300u + 4000u);
    std::vector<std::string> texts;
    bool off_step = false;
    for (const auto& [step, text] : g_seen_strings) {
        texts.push_back(text);
        off_step = off_step || step == 4;
    }
    // Compared without order, so the test does not depend on which of the four calls the script
    // evaluates first.
    EXPECT_THAT(texts, testing::UnorderedElementsAre("x", "xy", "xyz", "xyzx"));
    // Without at least one such address the test would pass without having tried the case it
    // exists for.
    EXPECT_TRUE(off_step) << "no String reached the native call at an address 4 past an 8-byte step";
}

TEST(VdprteRegistration, NativeExceptionStopsTheRunningCall) {
    struct Case {
        int which;
        const char* text;
    };
    for (const Case& c : {Case{1, "This type is not supported."},
                          Case{2, "The window handle of the code editor was not created."}}) {
        // Each case gets its own engine, so the method is registered afresh and one failed run
        // cannot affect the next.
        EngineRef e;
        EXPECT_GE(br_RTEseRegisterObjectMethod(e, "TDlg", "void Fail(int which)", vdprte::FunctionPtr(&Fail),
                                               kMethod),
                  0);
        const std::string instance = LoadScript(
            e, "Raise",
            "int g_after = 0;\nint Run(int which) { TDlg d; d.Fail(which); g_after = 1; return 5; }",
            "root" + std::to_string(c.which));
        HVDPRTECTX ctx = Prepare(e, instance, "int Run(int which)");
        br_RTEscSetArgDWord(ctx, 0, static_cast<pal::DWORD>(c.which));
        EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_EXCEPTION);
        EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_FAILED);
        EXPECT_STREQ(vdprte::detail::ContextOf(ctx)->GetExceptionString(), c.text);
        br_RTEscRelease(ctx);
        asIScriptModule* m = br_RTEseGetASEngine(e)->GetModule(instance.c_str());
        // Fail returned normally to its caller, yet g_after is still 0. The script was therefore
        // stopped at the call itself, before its next statement.
        EXPECT_EQ(*static_cast<int*>(m->GetAddressOfGlobalVar(0)), 0) << c.which;
    }
    // With no script running, raising only logs.
    br_RTESetException("Fail", "nothing runs");
}

}  // namespace
