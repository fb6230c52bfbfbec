// The dialog library's script bindings as scripts use them, in a process that does not link the
// library: the engine opens it and runs its registration. Each test runs again in an
// installation root with zeldata's fabricated code tables; the dialogs are answered by a timer
// that finds the window a call opened and ends it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <angelscript.h>

#include "master_gen.h"
#include "pal/com/class_registry.h"
#include "pal/controls/button.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "trading/codesearch.h"
#include "vdprte/vdprte.h"
#include "vdprte_fixture.h"
#include "zelcore_testing.h"

namespace {

using vdprte_test::EngineRef;

// The parent loads the library so that the installation root gets it and its dependencies; the
// child, where the tests run, starts without it.
const bool g_scriptdlg_library_in_parent = [] {
    // Runs during static initialisation, before any test starts. The handle is dropped on purpose,
    // so the library stays loaded for the life of the parent. The returned true only gives the
    // constant something to be initialised from.
    if (!zctest::InChild()) dlopen(ZELCOMMONDLG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return true;
}();

void PrepareScriptDlgRoot(zctest::InstallRoot& root) {
    zdtest::WriteMasters(root.SystemData(), {60, 10});
    // The roots of one test program share a folder: the link may be there already.
    std::error_code exists;
    std::filesystem::create_directory_symlink(QB_RESOURCE_DIR, root.Trade() + "/res", exists);
}

void* LoadedLibrary() {
    // RTLD_NOLOAD loads nothing: the result is null unless the library is already in the process.
    // A non-null result counts as one more reference, which the caller gives back with dlclose.
    return dlopen("libzelcommondlg.so", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

// A facility with the global string arrays whose two dialogs answer by screen number and code.
struct ScriptDlgFacility : zctest::TestFacility {
    // Makes itself the current facility for as long as it lives. Tests declare it before the
    // EngineRef, so it is destroyed after the engine and script calls find it in place throughout.
    ScriptDlgFacility() { SetZelFacility(this); }
    ~ScriptDlgFacility() override { SetZelFacility(nullptr); }
    // Screen 7000 and code "A000001" are the accepted values. The scripts see a true answer as 1
    // and a false one as 2, as the Link and Group cases of the last test show.
    bool InvokeLinkInfoEditDlg(int screen) override { return screen == 7000; }
    bool InvokePortfolioGroupDlg(const char* code) override { return std::string(code) == "A000001"; }
};

// A script's String result (empty when the call did not finish).
std::string RunText(HVDPRTE engine, const std::string& instance, const char* decl) {
    HVDPRTECTX ctx = vdprte_test::Prepare(engine, instance, decl);
    // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded
    // here and the function goes on to release the context.
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << decl;
    const auto* text = static_cast<const String*>(br_RTEscGetReturn(ctx));
    // The text is copied before the context is released, because the pointer was obtained from
    // that context and is not used after it. A null pointer becomes an empty text.
    std::string out = text != nullptr ? text->text() : "";
    br_RTEscRelease(ctx);
    return out;
}

// While it lives, ends the first top-level window that appears after it was made with `end`
// and keeps that window's class and caption.
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(pal::CWnd&)> end) : end_(std::move(end)) {
        // Remembers the windows that exist already, such as a test's host window, so that only a
        // window opened later can be taken for the dialog. The object therefore has to be made
        // before the script call that opens it.
        for (QWidget* w : QApplication::topLevelWidgets())
            before_.insert(w);
        // The timer is a member, so the connection ends together with the object whose `this` the
        // callback holds.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (answered_) return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* wnd = dynamic_cast<pal::CWnd*>(w);
                if (before_.count(w) != 0 || wnd == nullptr || !wnd->IsWindow() || !wnd->IsWindowVisible())
                    continue;
                // Set before `end_` runs, so a tick that arrives while the window is being ended
                // cannot answer a second one. Each object answers one window at most.
                answered_ = true;
                // The dereferenced pointer gives the window's actual class, not CWnd. The text of
                // name() depends on the implementation and is usually mangled, so tests look for
                // the class name within it instead of comparing the whole.
                type_ = typeid(*wnd).name();
                caption_ = wnd->GetWindowText();
                end_(*wnd);
                return;
            }
        });
        // The ticks are delivered by whatever event loop runs during the script call, which is how
        // a dialog that blocks the script still gets its answer.
        timer_.start(20);
    }
    bool answered() const { return answered_; }
    const std::string& type() const { return type_; }
    const std::string& caption() const { return caption_; }

private:
    std::function<void(pal::CWnd&)> end_;
    std::set<QWidget*> before_;
    QTimer timer_;
    bool answered_ = false;
    std::string type_, caption_;
};

// Posts what a click on the button with this id would send: the id in the low word and BN_CLICKED
// in the high word. Being posted, it is handled after the timer callback has returned, so the
// window is not ended from inside that callback.
void Command(pal::CWnd& dlg, int id) {
    dlg.PostMessage(pal::WM_COMMAND, pal::MAKEWPARAM(static_cast<pal::WORD>(id), pal::BN_CLICKED), 0);
}
// Ends the quantity and price windows, which the last test closes with a key and not with a button
// command. It is posted for the same reason as in Command.
void Escape(pal::CWnd& wnd) {
    wnd.PostMessage(pal::WM_KEYDOWN, pal::VK_ESCAPE, 0);
}

// Copies one of the facility's global string arrays in index order, so it can be compared whole. A
// count of zero gives an empty vector.
std::vector<std::string> Array(zctest::TestFacility& facility, const char* name) {
    std::vector<std::string> texts;
    for (int i = 0; i < facility.GetGSACount(name); ++i)
        texts.push_back(facility.GetGSAAt(name, i));
    return texts;
}

}  // namespace

TEST(ScriptDlgBindings, TheEngineOpensTheLibraryWhoseTypesAndConstantsScriptsUse) {
    // The parent process gets true here and leaves; the rest of the test runs in the child, inside
    // the installation root.
    if (zctest::RanInInstallRoot(PrepareScriptDlgRoot)) return;
    // Has to come before the EngineRef is made: the check after it proves that the engine opened
    // the library only if the library was absent until then.
    ASSERT_EQ(LoadedLibrary(), nullptr) << "the test program must not link the dialog library";
    EngineRef engine;
    ASSERT_NE(engine.get(), 0u);
    // This adds a reference to the one the engine took, and the dlclose further down gives it
    // back. It is also the handle through which the registration function is looked up.
    void* library = LoadedLibrary();
    ASSERT_NE(library, nullptr) << "the engine did not open the dialog library";

    // A second registration on the same engine adds nothing.
    auto registration =
        reinterpret_cast<PFN_RegisterTypeToScriptEngine>(dlsym(library, "RegisterTypeToScriptEngine"));
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration(engine.get(), "zelcommondlg"), -13);
    // A new engine gets everything again.
    {
        // The inner scope ends the second engine before the test goes on with the first. Its
        // script compiles only if the constant was registered on this engine too, and the result 2
        // matches the table below.
        EngineRef second;
        const std::string instance = vdprte_test::LoadScript(
            second, "Second", "uint Tree() { return CPFD_TYPE_CAMS_TREE; }", "second");
        EXPECT_EQ(vdprte_test::RunDWord(second, instance, "uint Tree()"), 2u);
    }
    dlclose(library);

    struct Constant {
        const char* name;
        pal::DWORD value;
    };
    // Several names share a value, for instance 0x1 for CCSD_CODESEL_STOCK,
    // CCSD_CODESEL_SUB_STOCK_ALL and CCSD_CODESEL_EXCEPTFREEBOARD. Each is therefore read back
    // through its own script function and reported by name.
    const Constant constants[] = {
        {"CCSD_CODESEL_ALL", 0},
        {"CCSD_CODESEL_STOCK", 0x1},
        {"CCSD_CODESEL_STOCK_INDEX", 0x2},
        {"CCSD_CODESEL_ELW", 0x4},
        {"CCSD_CODESEL_PORTFOLIO", 0x8},
        {"CCSD_CODESEL_INTERRELATED", 0x10},
        {"CCSD_CODESEL_THEME", 0x20},
        {"CCSD_CODESEL_UPDOWN", 0x40},
        {"CCSD_CODESEL_GENERAL", 0x80},
        {"CCSD_CODESEL_TRELVANE", 0x100},
        {"CCSD_CODESEL_INDEX", 0x200},
        {"CCSD_CODESEL_KOSPI_FUTURE", 0x400},
        {"CCSD_CODESEL_KOSPI_OPTION", 0x800},
        {"CCSD_CODESEL_STOCK_OPTION", 0x1000},
        {"CCSD_CODESEL_FOREIGN", 0x2000},
        {"CCSD_CODESEL_EXCHANGE", 0x4000},
        {"CCSD_CODESEL_USCODE", 0x8000},
        {"CCSD_CODESEL_AUTO", 0x10000},
        {"CCSD_CODESEL_STOCK_BALANCE", 0x20000},
        {"CCSD_CODESEL_STOCK_FUTURE", 0x40000},
        {"CCSD_CODESEL_STOCK_HISTORY", 0x80000},
        {"CCSD_CODESEL_ASIA", 0x100000},
        {"CCSD_CODESEL_FOREIGN2", 0x200000},
        {"CCSD_CODESEL_ASIA2", 0x400000},
        {"CCSD_CODESEL_SUB_STOCK_ALL", 0x1},
        {"CCSD_CODESEL_SUB_STOCK_KOSPI", 0x2},
        {"CCSD_CODESEL_SUB_STOCK_KOSDAQ", 0x4},
        {"CCSD_CODESEL_SUB_STOCK_FREEBOARD", 0x8},
        {"CCSD_CODESEL_SUB_STOCK_ETF", 0x10},
        {"CCSD_CODESEL_SUB_STOCK_INDEX_KOSPI", 0x20},
        {"CCSD_CODESEL_SUB_STOCK_INDEX_KOSDAQ1", 0x40},
        {"CCSD_CODESEL_SUB_STOCK_INDEX_KOSDAQ2", 0x80},
        {"CCSD_CODESEL_SUB_STOCK_INDEX_ETC", 0x100},
        {"CCSD_CODESEL_SUB_ELW_ALL", 0x200},
        {"CCSD_CODESEL_SUB_ELW_ISSUER", 0x400},
        {"CCSD_CODESEL_SUB_ELW_BASE", 0x800},
        {"CCSD_CODESEL_SUB_TRELVANE_SYS", 0x1000},
        {"CCSD_CODESEL_SUB_TRELVANE_USR", 0x2000},
        {"CCSD_CODESEL_SUB_INDEX_KOSPI", 0x4000},
        {"CCSD_CODESEL_SUB_INDEX_KOSDAQ", 0x8000},
        {"CCSD_CODESEL_SUB_STOCK_INDEX_KRX", 0x10000},
        {"CCSD_CODESEL_SUB_INDEX_KRX", 0x20000},
        {"CCSD_CODESEL_SUB_ELW_BASESTOCK", 0x40000},
        {"CCSD_CODESEL_SUB_STOCK_INDEX_FREEBOARD", 0x80000},
        {"CCSD_CODESEL_SUB_INDEX_FREEBOARD", 0x100000},
        {"CCSD_CODESEL_EXCEPTFREEBOARD", 0x1},
        {"CIDREJECT", 3},
        {"CIDTIMEOUT", 4},
        {"CPFD_TYPE_NORMAL", 0},
        {"CPFD_TYPE_CAMS_NOTTREE", 1},
        {"CPFD_TYPE_CAMS_TREE", 2},
        {"CPFD_TYPE_ELW_REGIST", 4},
    };
    std::string script;
    // Adds one function per constant, such as "uint CIDREJECT_() { return CIDREJECT; }". The
    // trailing underscore keeps the function's name apart from the constant's.
    for (const Constant& c : constants)
        script += std::string("uint ") + c.name + "_() { return " + c.name + "; }\n";
    // Each order-description type made, filled field by field (field i gets "<i>") and handed to
    // the test, which reads the fields at their places and releases the object.
    const struct {
        // The fields are listed in the order in which they lie in the object, since the check
        // below finds them by position. A wrong order here would fail even if all the names were
        // right.
        const char* type;
        std::vector<const char*> fields;
    } orders[] = {
        {"OCDConfirmOrder", {"strAccount", "strCode", "strVolumn", "strPrice", "strOrder", "strTradeType"}},
        {"OCDChangePrice", {"strAccount", "strCode", "strVolumn", "strOrgPrice", "strNewPrice", "strOrder"}},
        {"OCDCancelOrder", {"strAccount", "strCode", "strVolumn", "strOrder"}},
        {"OCDChangeTradeType", {"strAccount", "strCode", "strVolumn", "strPrice", "strTradeType"}},
    };
    for (const auto& o : orders) {
        // For OCDCancelOrder this starts with "OCDCancelOrder@ MakeOCDCancelOrder() {
        // OCDCancelOrder o; OCDCancelOrder@ copy = o;" and goes on with copy.strAccount = "0",
        // copy.strCode = "1" and so forth. The fields are set through the handle `copy` but `o` is
        // returned, so the texts arrive only if both refer to one object.
        script +=
            std::string(o.type) + "@ Make" + o.type + "() { " + o.type + " o; " + o.type + "@ copy = o; ";
        for (std::size_t i = 0; i < o.fields.size(); ++i)
            script += std::string("copy.") + o.fields[i] + " = \"" + std::to_string(i) + "\"; ";
        script += "return o; }\n";
    }
    // All the functions are compiled as one script, so a single unknown constant, type or field
    // name makes the whole load fail.
    const std::string instance = vdprte_test::LoadScript(engine, "Constants", script);
    for (const Constant& c : constants) {
        const std::string decl = std::string("uint ") + c.name + "_()";
        EXPECT_EQ(vdprte_test::RunDWord(engine, instance, decl.c_str()), c.value) << c.name;
    }

    // The AngelScript engine behind the runtime's engine, needed to add and release references on
    // script objects from outside a script.
    asIScriptEngine* script_engine = br_RTEseGetASEngine(engine.get());
    for (const auto& o : orders) {
        const std::string decl = std::string(o.type) + "@ Make" + o.type + "()";
        HVDPRTECTX ctx = vdprte_test::Prepare(engine, instance, decl.c_str());
        ASSERT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << o.type;
        void* object = br_RTEscGetReturn(ctx);
        ASSERT_NE(object, nullptr) << o.type;
        // Takes a reference for the test before the context is released. The returned object is
        // held by the context, and without this reference it could be destroyed in br_RTEscRelease
        // before its fields are read.
        script_engine->AddRefScriptObject(object, script_engine->GetTypeInfoByName(o.type));
        br_RTEscRelease(ctx);
        // The count, then the Strings in field order: only this test's reference is left.
        EXPECT_EQ(*static_cast<std::int32_t*>(object), 1) << o.type;
        // The layout relied on is a 4-byte reference count followed directly by the Strings, with
        // no padding in between. Field i is then fields[i], so for OCDConfirmOrder fields[1] is
        // strCode and must hold "1".
        const auto* fields =
            reinterpret_cast<const String*>(static_cast<char*>(object) + sizeof(std::int32_t));
        for (std::size_t i = 0; i < o.fields.size(); ++i)
            EXPECT_EQ(fields[i].text(), std::to_string(i)) << o.type << "." << o.fields[i];
        // Gives up the last reference, which ends the object, so it has to follow the field
        // checks.
        script_engine->ReleaseScriptObject(object, script_engine->GetTypeInfoByName(o.type));
    }
}

TEST(ScriptDlgBindings, CodeSelectionCarriesTheScriptArraysThroughTheGlobalArrays) {
    if (zctest::RanInInstallRoot(PrepareScriptDlgRoot)) return;
    paltest::GuiApp();
    ScriptDlgFacility facility;
    EngineRef engine;
    // Two different codes, so that the expected output tells the inputs apart: Confirmed() passes
    // {a, b} and then {b}, and its output must be b alone.
    const std::string a = zdtest::StockCode(1), b = zdtest::StockCode(2);
    // The script's output array starts with two old texts; the result and the array come back as
    // one text "<result>:<texts joined by ,>".
    const std::string script =
        "uint g_result = 0;\n"
        "String Select(String[] &in in1, String[] &in in2) {\n"
        "  TDlg dlg; String[] output = {\"old1\", \"old2\"};\n"
        "  g_result = dlg.InvokeCodeSelectDlg(Hwnd(0), CCSD_CODESEL_STOCK, 0, 0, 0, 50, in1, in2, output);\n"
        "  String text = \"\";\n"
        "  for (uint i = 0; i < output.length(); ++i) { if (i > 0) text += \",\"; text += output[i]; }\n"
        "  return text; }\n"
        "uint Result() { return g_result; }\n"
        "String Confirmed() { String[] in1 = {\"" +
        a + "\", \"" + b + "\"}; String[] in2 = {\"" + b +
        "\"};"
        " return Select(in1, in2); }\n"
        "String Cancelled() { String[] in1 = {\"" +
        a + "\"}; String[] in2 = {\"" + a +
        "\"}; return Select(in1, in2); }\n"
        "String ConfirmedEmpty() { String[] none; return Select(none, none); }\n";
    const std::string instance = vdprte_test::LoadScript(engine, "CodeSelect", script);

    // The order of the cases matters, because the global arrays keep their contents between calls.
    // The third case passes empty inputs and expects to find {a}, which the second one left in the
    // first input array.
    const struct {
        const char* function;
        int button;
        pal::DWORD result;
        std::string output;
        std::vector<std::string> input1;
    } cases[] = {
        {"String Confirmed()", pal::IDOK, 1, b, {a, b}},
        {"String Cancelled()", pal::IDCANCEL, 2, "old1,old2", {a}},
        // An empty input leaves its global array as it was; an empty selection empties the output.
        {"String ConfirmedEmpty()", pal::IDOK, 1, "", {a}},
    };
    for (const auto& c : cases) {
        // A new answer for each case, since one object ends a single window. It is made before the
        // script runs, because RunText does not return until the dialog has been ended.
        DialogAnswer answer([&](pal::CWnd& dlg) { Command(dlg, c.button); });
        // Confirming replaces the two old texts with the selection, so the output is b, or empty
        // for an empty selection. Cancelling leaves "old1,old2" as the script set it.
        EXPECT_EQ(RunText(engine, instance, c.function), c.output) << c.function;
        EXPECT_TRUE(answer.answered()) << c.function;
        EXPECT_EQ(answer.caption(), "Edit Target Symbols") << c.function;
        // The dialog's result is fetched by a second call, since the first one returns the text.
        // It works because g_result keeps its value between calls on the same instance.
        EXPECT_EQ(vdprte_test::RunDWord(engine, instance, "uint Result()"), c.result) << c.function;
        EXPECT_EQ(Array(facility, "INVOKECODESELECTDLG_INPUT1"), c.input1) << c.function;
    }
    // The second input array also still holds what the cancelled run put there, since the last run
    // passed an empty one.
    EXPECT_EQ(Array(facility, "INVOKECODESELECTDLG_INPUT2"), std::vector<std::string>{a});
}

TEST(ScriptDlgBindings, EveryOtherDialogMethodReachesItsDialog) {
    if (zctest::RanInInstallRoot(PrepareScriptDlgRoot)) return;
    paltest::GuiApp();
    // The report cases need the viewer control: without its registration the report dialog does
    // not open, as the report dialog's own tests show.
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(OZVIEWER_PATH)));
    ScriptDlgFacility facility;
    // The parent window for the dialogs. It exists before any DialogAnswer is made and so is never
    // taken for an opened dialog.
    paltest::HostWindow host(400, 300);
    EngineRef engine;
    const std::string code = zdtest::StockCode(3);
    // The host's handle is written into the script text as a decimal number, so the script must be
    // built after the host window and used while it lives.
    const std::string parent = "Hwnd(" + std::to_string(host.m_hWnd) + ")";
    // Each function makes one call and returns its result; the texts a call got back are read
    // with Texts().
    const std::string script =
        "String g_texts = \"\";\n"
        "String Texts() { return g_texts; }\n"
        "uint Report() { TDlg d; return d.InvokeReportDlg(" +
        parent +
        ", \"sales.txt\"); }\n"
        "uint ZelReport() { TDlg d; return d.zelInvokeReportDlg(" +
        parent +
        ", \"sales.txt\"); }\n"
        "int Portfolio() { TDlg d; String[] codes = {\"" +
        code + "\"}; return d.InvokePortfolioDlg(" + parent +
        ", 701, codes); }\n"
        "int PortfolioTree() { TDlg d; String[] codes = {\"" +
        code +
        "\"};"
        " return d.InvokePortfolioDlg(" +
        parent +
        ", CPFD_TYPE_CAMS_TREE, 701, codes, 10); }\n"
        "int PortfolioBadKind() { TDlg d; String[] none; return d.InvokePortfolioDlg(" +
        parent +
        ", 5, 701, none, 10); }\n"
        "int LinkKnown() { TDlg d; return d.InvokeLinkInfoEditDlg(" +
        parent +
        ", 7000); }\n"
        "int LinkUnknown() { TDlg d; return d.InvokeLinkInfoEditDlg(" +
        parent +
        ", 7001); }\n"
        "int GroupKnown() { TDlg d; return d.InvokePortfolioGroupDlg(" +
        parent +
        ", \"A000001\"); }\n"
        "int GroupUnknown() { TDlg d; return d.InvokePortfolioGroupDlg(" +
        parent +
        ", \"A000002\"); }\n"
        "bool Qty() { TDlg d; String q = \"kept\"; bool r = d.InvokeSelectQtyDlg(1, 5, 5, " +
        parent +
        ", q);"
        " g_texts = q; return r; }\n"
        "bool Price() { TDlg d; String p = \"kept\"; bool r = d.InvokeSelectPriceDlg(\"" +
        code + "\", 10000, 13000, 7000, 9900, 5, 5, " + parent +
        ", p); g_texts = p; return r; }\n"
        "uint Search() { TDlg d; String c = \"old\", n = \"kept\";"
        " uint r = d.InvokeCodeSearchDlg(0x300000001, " +
        parent +
        ", c, n); g_texts = c + \"/\" + n; return r; }\n"
        "uint ZelSearch() { TDlg d; String c = \"old\", n = \"kept\";"
        " uint r = d.zelInvokeCodeSearchDlg(2, " +
        parent +
        ", c, n); g_texts = c + \"/\" + n; return r; }\n"
        "uint SearchEx() { TDlg d; String c = \"old\", n = \"kept\";"
        " uint r = d.InvokeCodeSearchDlgEx(0x200000004, 0x500000001, " +
        parent +
        ", c, n); g_texts = c + \"/\" + n; return r; }\n"
        "uint ZelSearchEx() { TDlg d; String c = \"old\", n = \"kept\";"
        " uint r = d.zelInvokeCodeSearchDlgEx(8, 4, " +
        parent +
        ", c, n); g_texts = c + \"/\" + n; return r; }\n"
        "String Token() { TFormat f; return f.URLAppendToken(\"https://global.quillbarrow.com/a?b=1\"); }\n";
    const std::string instance = vdprte_test::LoadScript(engine, "Dialogs", script);

    // Makes a handler that ends a window with the given button id, in the form the `end` column
    // takes.
    auto press = [](int id) { return [id](pal::CWnd& w) { Command(w, id); }; };
    // In the search cases the first two expected words come from the selection mask and the last
    // two from the extended one. Search passes 0x300000001, which splits into low 1 and high 3,
    // with the extended words 0. SearchEx takes the extended mask first: 0x200000004 and
    // 0x500000001 arrive as {1, 5, 4, 2}.
    const struct {
        const char* function;
        std::function<void(pal::CWnd&)> end;  // null: no window may open
        pal::DWORD result;
        const char* window_type;  // a part of the class name of the window that opened
        const char* texts;        // what the call left in its String arguments (null: not read)
        // The symbol search's selection and extended words (low, high each), when given.
        std::vector<std::uint32_t> search_words = {};
    } cases[] = {
        // The report dialog's own result, not the export's 1 or 0.
        {"uint Report()", press(pal::IDOK), 1, "CReportDlg", nullptr},
        {"uint ZelReport()", press(pal::IDCANCEL), 2, "CReportDlg", nullptr},
        {"int Portfolio()", press(pal::IDCANCEL), static_cast<pal::DWORD>(-1), "CPortfolioDlg", nullptr},
        {"int PortfolioTree()", press(pal::IDCANCEL), static_cast<pal::DWORD>(-1), "CPortfolioDlg", nullptr},
        {"int PortfolioBadKind()", nullptr, static_cast<pal::DWORD>(-1), nullptr, nullptr},
        {"int LinkKnown()", nullptr, 1, nullptr, nullptr},
        {"int LinkUnknown()", nullptr, 2, nullptr, nullptr},
        {"int GroupKnown()", nullptr, 1, nullptr, nullptr},
        {"int GroupUnknown()", nullptr, 2, nullptr, nullptr},
        {"bool Qty()", Escape, 0, "CVolumeSelectWnd", "kept"},
        {"bool Price()", Escape, 0, "CPriceSelectWnd", nullptr},
        {"uint Search()", press(pal::IDCANCEL), 2, "CCexCodeSelectContainerDlg", "old/kept", {1, 3, 0, 0}},
        {"uint ZelSearch()", press(pal::IDCANCEL), 2, "CCexCodeSelectContainerDlg", "old/kept", {2, 0, 0, 0}},
        {"uint SearchEx()", press(pal::IDCANCEL), 2, "CCexCodeSelectContainerDlg", "old/kept", {1, 5, 4, 2}},
        {"uint ZelSearchEx()",
         press(pal::IDCANCEL),
         2,
         "CCexCodeSelectContainerDlg",
         "old/kept",
         {4, 0, 8, 0}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> search_words;
        DialogAnswer answer([&](pal::CWnd& w) {
            // Read before the window is ended, while its members can still be reached. For windows
            // of other classes the cast gives null and the words stay empty.
            if (auto* search = dynamic_cast<CCexCodeSelectContainerDlg*>(&w))
                search_words = {search->selLo, search->selHi, search->extLo, search->extHi};
            if (c.end) {
                c.end(w);
            } else {
                // A window that should not have opened is cancelled all the same, so the script
                // call can return and the answered() check below reports it.
                Command(w, pal::IDCANCEL);
            }
        });
        const pal::DWORD result = vdprte_test::RunDWord(engine, instance, c.function);
        // Matches functions declared as bool. Such a result fills only the lowest byte of the
        // returned word, so the remaining bits are masked off before comparing.
        if (std::string(c.function).rfind("bool", 0) == 0) {
            EXPECT_EQ(result & 0xFF, c.result) << c.function;
        } else {
            // Results declared as int are compared as unsigned words, so an expected -1 is written
            // as static_cast<pal::DWORD>(-1), which is 0xFFFFFFFF.
            EXPECT_EQ(result, c.result) << c.function;
        }
        // Checks both directions: a case with a window type must have opened a window, and one
        // without must not have.
        EXPECT_EQ(answer.answered(), c.window_type != nullptr) << c.function;
        if (c.window_type != nullptr) {
            EXPECT_NE(answer.type().find(c.window_type), std::string::npos)
                << c.function << ": " << answer.type();
        }
        if (c.texts != nullptr) {
            // Texts() returns what the call just made stored in g_texts, so it has to run on the
            // same instance before the next case overwrites it. "old/kept" means that cancelling
            // left both the code and the name as they were.
            EXPECT_EQ(RunText(engine, instance, "String Texts()"), c.texts) << c.function;
        }
        if (!c.search_words.empty()) {
            EXPECT_EQ(search_words, c.search_words) << c.function;
        }
    }
    // PortfolioBadKind ran after the two portfolio calls and passed an empty array, yet the global
    // array still holds the code those two passed.
    EXPECT_EQ(Array(facility, "INVOKEPORTFOLIODLG_INPUT"), std::vector<std::string>{code});
    // The maker's own site gets no token, so no request is sent.
    EXPECT_EQ(RunText(engine, instance, "String Token()"), "https://global.quillbarrow.com/a?b=1");
}
