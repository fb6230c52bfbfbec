// TIO: a fixture grid exported by every kind through real scripts; the calls that reach the data
// library's exporter, and the workbook and text file it writes against golden files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flexgrid/flexgrid.h"
#include "pal/file_util.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "script_fixture.h"
#include "zelapp/activex.h"
#include "zelcore_testing.h"
#include "zeldrawing/colorset.h"
#include "zodori.h"

namespace {

// The script object of an "IVSFlexGrid" as the ActiveX host makes it.
class GridObject final : public zelapp::IActiveXScriptObject {
public:
    // Returns the raw pointer without giving up ownership. After a test resets `grid` this is
    // null, which is how the tests imitate a grid whose control is gone.
    pal::IUnknown* GetControlDispatch() override { return grid.get(); }
    pal::com::ComPtr<IVSFlexGrid> grid = CreateFlexGrid();
};
// The script function registered below is a plain function with no object bound to it, so it
// reaches the grid through this pointer. The fixture sets it on construction and clears it on
// destruction, so one fixture is in use at a time.
GridObject* g_grid = nullptr;

GridObject* TestGrid() {
    return g_grid;
}

// Writes one cell in three steps: the display text, then the fore colour, then the back colour.
// The colours are written even when they are 0. The tests expect a back colour of 0 to come out as
// white (16777215) and a fore colour of 0 to stay 0.
void Put(IVSFlexGrid* g, long row, long col, const char* utf8, long fore = 0, long back = 0) {
    pal::VARIANT text;
    text.vt = pal::VT_BSTR;
    const std::u16string wide = QString::fromUtf8(utf8).toStdU16String();
    text.bstrVal = pal::SysAllocStringLen(wide.data(), static_cast<pal::UINT>(wide.size()));
    g->put_Cell(flexcpTextDisplay, row, col, row, col, text);
    pal::SysFreeString(text.bstrVal);
    for (const auto& [setting, value] :
         {std::pair{flexcpForeColor, fore}, std::pair{flexcpBackColor, back}}) {
        pal::VARIANT v;
        v.vt = pal::VT_I4;
        v.lVal = value;
        g->put_Cell(setting, row, col, row, col, v);
    }
}

// Columns: a left-aligned code, a hidden one, one of width 0, a right-aligned price and a
// centred name. Row 0 is fixed; row 5 is merged across, column 0 merged down.
void FillFixture(IVSFlexGrid* g) {
    g->put_Rows(7);
    g->put_Cols(5);
    g->put_FixedRows(1);
    g->put_FixedCols(0);
    // The exporter is expected to receive these divided by 15: 1200 becomes 80, 900 becomes 60 and
    // 1500 becomes 100. The 0 makes its column drop out of the ordinary kinds.
    const long widths[] = {1200, 900, 0, 1500, 1500};
    // The exporter numbers alignment differently: 1 and 0 arrive as 0 (left), 7 as 2 (right) and 4
    // as 1 (centre).
    const long aligns[] = {1, 0, 0, 7, 4};
    for (long c = 0; c < 5; ++c) {
        g->put_ColWidth(c, widths[c]);
        g->put_ColAlignment(c, aligns[c]);
    }
    g->put_ColHidden(1, pal::VARIANT_TRUE);
    // The texts are picked for the number-or-text decision. "12,345" and "-1.5" go out as numbers,
    // while a leading zero ("005930"), a date ("2024/01/02") and a range ("10-20") must go out as
    // text so that a spreadsheet doesn't reinterpret them.
    const char* rows[7][5] = {
        {"Code", "Secret", "Zero", "Last\r\nPrice", "Name"},
        {"005930", "a", "z", "12,345", "삼성"},
        {"000660", "b", "z", "-1.5", "Hynix & Co"},
        {"035720", "c", "z", "2024/01/02", "Kakao"},
        {"035720", "d", "z", "10-20", "Kakao"},
        {"ABC", "e", "z", "abc", "ABD"},
        {"AB", "f", "z", "005930", "ABC"},
    };
    // Only the price in row 1 has a fore colour, 0x0000FF, logged as 255. The whole of row 2 has
    // the back colour 0x00FFFF, logged as 65535.
    for (long r = 0; r < 7; ++r)
        for (long c = 0; c < 5; ++c)
            Put(g, r, c, rows[r][c], r == 1 && c == 3 ? 0x0000FF : 0, r == 2 ? 0x00FFFF : 0);
    g->put_MergeRow(5, pal::VARIANT_TRUE);
    // The grid takes row before column, the exporter column before row. This range spans the whole
    // row, but the expected merge is "Merge 0 5 1 5": "ABC" and "abc" match without regard to
    // case, and "ABD" ends the run.
    g->SetMergedRange(5, 0, 5, 4);
    g->put_MergeRow(6, pal::VARIANT_TRUE);
    g->SetMergedRange(6, 0, 6, 4);  // AB and ABC: different lengths never match
    g->put_MergeCol(0, pal::VARIANT_TRUE);
    // Rows 3 and 4 hold the same code in column 0, giving "Merge 0 3 0 4". They also share the
    // name "Kakao" in column 4, which must stay unmerged because that column isn't set to merge.
    g->SetMergedRange(3, 0, 4, 0);
}

// Records the calls and passes them on to the library's exporter.
class Recorder final : public IDataExport {
public:
    // The real exporter is borrowed, not owned, and has to outlive the recorder.
    explicit Recorder(IDataExport* real) : real_(real) {}
    std::vector<std::string> calls;

    // The comma operator logs first and forwards second, so the log keeps the order of the calls
    // even if the real exporter fails part way.
    void SetSize(int c, int r) override { Log("SetSize", c, r), real_->SetSize(c, r); }
    void SetMergeRange(int a, int b, int c, int d) override {
        Log("Merge", a, b, c, d);
        real_->SetMergeRange(a, b, c, d);
    }
    void SetColumnWidth(int c, int w) override { Log("Width", c, w), real_->SetColumnWidth(c, w); }
    void SetHeaderCell(int c, int r, const char* t, int a, int f, int b) override {
        Log("Header", c, r, t, a, f, b);
        real_->SetHeaderCell(c, r, t, a, f, b);
    }
    // Logged as "Number" to set it apart from SetTextCell, logged as "Text". The tests read the
    // exporter's choice of cell type from that first word.
    void SetCell(int c, int r, const char* t, int a, int f, int b) override {
        Log("Number", c, r, t, a, f, b);
        real_->SetCell(c, r, t, a, f, b);
    }
    void SetTextCell(int c, int r, const char* t, const char* s, int a, int f, int b) override {
        // This style is Excel's format for plain text. It is checked here on each call and left
        // out of the log line, which keeps the expected strings short.
        EXPECT_STREQ(s, "mso-number-format:\"\\@\";");
        Log("Text", c, r, t, a, f, b);
        real_->SetTextCell(c, r, t, s, a, f, b);
    }
    void ExportToExcel() override { Log("ExportToExcel"), real_->ExportToExcel(); }
    void ExportToExcelEx() override { Log("ExportToExcelEx"), real_->ExportToExcelEx(); }
    void Print() override { Log("Print"), real_->Print(); }
    void SaveAsExcel(int a, int b, int c) override {
        Log("SaveAsExcel", a, b, c), real_->SaveAsExcel(a, b, c);
    }
    void SaveAsText(int a, int b, int c) override { Log("SaveAsText", a, b, c), real_->SaveAsText(a, b, c); }
    void SaveAsExcelEx(int a, int b, int c) override {
        Log("SaveAsExcelEx", a, b, c);
        real_->SaveAsExcelEx(a, b, c);
    }
    void SaveAsTextEx(int a, int b, int c) override {
        Log("SaveAsTextEx", a, b, c), real_->SaveAsTextEx(a, b, c);
    }

    // The last call (the output asked for), or "" when nothing but the table came.
    std::string Output() const {
        // Searches backwards so that the latest output wins. The calls with a "Save" or "Export"
        // prefix may carry arguments and are matched by prefix; Print has none and is compared
        // whole. Table calls such as "SetSize" match none of these.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->rfind("Save", 0) == 0 || it->rfind("Export", 0) == 0 || *it == "Print") return *it;
        return "";
    }
    // Compares the whole line, so a wrong colour or alignment fails just as a missing call does.
    // It doesn't notice a call that came twice.
    bool Has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

private:
    // Joins the name and its arguments with spaces and puts texts in brackets, so that empty texts
    // and inner spaces stay visible. A text cell becomes, for example, "Text 0 1 [005930] 0 0
    // 16777215".
    template <class... A>
    void Log(const char* name, A... args) {
        std::string line = name;
        ((line += " " + ToText(args)), ...);
        calls.push_back(line);
    }
    static std::string ToText(int v) { return std::to_string(v); }
    static std::string ToText(const char* v) { return std::string("[") + v + "]"; }
    IDataExport* real_;
};

// The facility's Esc switch, watched while a file is saved.
class EscFacility : public zctest::TestFacility {
public:
    bool esc = true;
    // Every switch is kept in order, so a test can tell "turned off, then on again" from "never
    // touched", which the final value of `esc` alone can't show.
    std::vector<bool> changes;
    bool IsESCKeyEnable() override { return esc; }
    void SetESCKeyEnable(bool enable) override {
        esc = enable;
        changes.push_back(enable);
    }
};

// Sets up the grid, the engine and the redirected outputs for one test. Members are destroyed in
// reverse order, so the engine is released while the grid its scripts refer to still exists.
struct ExportFixture {
    GridObject grid;
    zatest::Engine engine;
    // The library's exporter is taken before the constructor body installs the recorder in its
    // place. It is shared by all fixtures, so a table filled by one export can still be there at
    // the next.
    Recorder recorder{vdd_GetIDataExport()};
    std::string folder = qbtest::MakeTempSubdir("export");
    std::vector<std::string> opened;
    std::string module;

    ExportFixture() {
        paltest::GuiApp();
        FillFixture(grid.grid.get());
        g_grid = &grid;
        asIScriptEngine* script = br_RTEseGetASEngine(engine.engine);
        // A reference type without counting: script handles neither add nor release references, so
        // the fixture stays the sole owner of the grid object. The type must be registered before
        // the function whose declaration names it, and both before the module is compiled.
        EXPECT_GE(
            script->RegisterObjectType("IVSFlexGrid", 0, AngelScript::asOBJ_REF | AngelScript::asOBJ_NOCOUNT),
            0);
        EXPECT_GE(script->RegisterGlobalFunction("IVSFlexGrid@ TestGrid()", AngelScript::asFUNCTION(TestGrid),
                                                 AngelScript::asCALL_CDECL),
                  0);
        zodori::SetIDataExport(&recorder);
        zodori::SetDataExportDesktop({[this](const char* suffix) { return folder + "/saved." + suffix; },
                                      [this](const std::string& path) {
                                          opened.push_back(path);
                                          return true;
                                      },
                                      folder + "/printed.pdf"});
        // Run passes a single 32-bit argument, so Send3 and Save3 unpack two values from it: the
        // low byte is the kind and bit 0x100 the flag. 0x102, for example, is kind 2 with the flag
        // set. Send2 and Save2 leave the flag out to test its default.
        module = engine.Load("Export", R"(
            void Send2(uint k) { TIO io; io.SendToFile(TestGrid(), k); }
            void Save2(uint k) { TIO io; io.SaveAsFile(TestGrid(), k); }
            void Send3(uint k) { TIO io; io.SendToFile(TestGrid(), k & 0xFF, (k & 0x100) != 0); }
            void Save3(uint k) { TIO io; io.SaveAsFile(TestGrid(), k & 0xFF, (k & 0x100) != 0); }
            void WrongSend() { TIO io; int n = 5; io.SendToFile(n, CEXT_XLS); }
            void WrongSave() { TIO io; String s = "grid"; io.SaveAsFile(s, CEXT_TXT, false); }
            void NullGrid() { TIO io; IVSFlexGrid@ g = null; io.SaveAsFile(g, CEXT_TXT); }
            uint Kinds() { return CEXT_HTML + CEXT_TXT * 10 + CEXT_XLS * 100 + CEXT_PRINT * 1000 + CEXT_TXTRAW * 10000 + CEXT_XLSRAW * 100000; })");
    }
    ~ExportFixture() {
        // The recorder and the functions above die with the fixture, so the library must let go of
        // them first.
        zodori::SetIDataExport(nullptr);
        zodori::SetDataExportDesktop({});
        g_grid = nullptr;
    }
    // Clears the log first, so Output and Has speak of this run alone. `opened` isn't cleared and
    // counts up over the whole test.
    int Run(const char* decl, pal::DWORD kind) {
        recorder.calls.clear();
        return engine.Execute(module, decl, nullptr, &kind);
    }
};

std::string Golden(const std::string& name) {
    return qbtest::ReadFile(std::string(ZELAPP_GOLDEN) + "/" + name);
}

constexpr pal::DWORD kDrm = 0x100;  // the Send3/Save3 scripts pass true for it

}  // namespace

TEST(GridExport, EveryKindAsksForItsOutput) {
    ExportFixture f;
    // One decimal digit for each constant, lowest first: HTML 0, TXT 1, XLS 2, PRINT 4, TXTRAW 5
    // and XLSRAW 6. The sum is 0 + 10 + 200 + 4000 + 50000 + 600000.
    EXPECT_EQ(f.engine.RunDWord(f.module, "uint Kinds()"), 654210u);
    const struct {
        const char* decl;
        pal::DWORD kind;
        const char* output;
    } cases[] = {
        {"void Send2(uint)", 2, "ExportToExcelEx"},  // without the flag: DRM
        {"void Send3(uint)", 2, "ExportToExcel"},
        {"void Send3(uint)", 2 | kDrm, "ExportToExcelEx"},
        {"void Send3(uint)", 6, "ExportToExcel"},
        {"void Send2(uint)", 4, "Print"},
        {"void Send2(uint)", 0, ""},
        {"void Send2(uint)", 1, ""},
        {"void Send2(uint)", 5, ""},
        {"void Save2(uint)", 1, "SaveAsTextEx 0 0 0"},
        {"void Save3(uint)", 1, "SaveAsText 0 0 0"},
        {"void Save3(uint)", 5 | kDrm, "SaveAsTextEx 0 0 0"},
        {"void Save2(uint)", 2, "SaveAsExcelEx 0 0 0"},
        {"void Save3(uint)", 6, "SaveAsExcel 0 0 0"},
        {"void Save2(uint)", 4, ""},
        {"void Save2(uint)", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.Run(c.decl, c.kind), VDPRTE_EXEC_FINISHED) << c.decl << " " << c.kind;
        EXPECT_EQ(f.recorder.Output(), c.output) << c.decl << " " << c.kind;
        // The table is always filled first; the raw kinds keep every column.
        const pal::DWORD kind = c.kind & 0xFF;
        // Kind 6 keeps every column whether sent or saved. Kind 5 does so only when saved; sent,
        // it has no output and its table is the ordinary one.
        const bool all = kind == 6 || (kind == 5 && std::string(c.decl).find("Save") != std::string::npos);
        ASSERT_FALSE(f.recorder.calls.empty());
        // Three of the five columns are left once the hidden one and the one of width 0 are gone.
        // The seven rows include the fixed one.
        EXPECT_EQ(f.recorder.calls.front(), all ? "SetSize 5 7" : "SetSize 3 7") << c.decl << " " << c.kind;
    }
    // Kind 2 is sent three times and kind 6 once. Print and the saves open nothing.
    EXPECT_EQ(f.opened.size(), 4u);  // the sends to the spreadsheet program
    EXPECT_TRUE(std::filesystem::file_size(f.folder + "/printed.pdf") > 0);
}

TEST(GridExport, CellsWidthsAndMergesReachTheExporter) {
    ExportFixture f;
    ASSERT_EQ(f.Run("void Send3(uint)", 2), VDPRTE_EXEC_FINISHED);
    // Computed with the library's own colour function instead of a fixed number, so the test
    // follows the current colour set.
    const int header_back = static_cast<int>(ColorsetGetColor(12, 0.1f, -0.01f, 0));
    const std::string hb = " 1 0 " + std::to_string(header_back);
    // Columns are renumbered after the dropped ones: exporter columns 0, 1 and 2 are grid columns
    // 0, 3 and 4. Header cells are expected centred whatever their column's alignment, which is
    // the 1 at the start of `hb`.
    for (const std::string& call : {
             std::string("Width 0 80"),
             std::string("Width 1 100"),
             std::string("Width 2 100"),
             "Header 0 0 [Code]" + hb,
             "Header 1 0 [Last\nPrice]" + hb,  // the carriage return goes
             std::string("Text 0 1 [005930] 0 0 16777215"),
             std::string("Number 1 1 [12,345] 2 255 16777215"),  // white for no back colour
             std::string("Number 1 2 [-1.5] 2 0 65535"),
             std::string("Text 1 3 [2024/01/02] 2 0 16777215"),
             std::string("Text 1 4 [10-20] 2 0 16777215"),
             std::string("Text 1 6 [005930] 2 0 16777215"),
             std::string("Text 2 1 [\xBB\xEF\xBC\xBA] 1 0 16777215"),  // CP949
             std::string("Merge 0 5 1 5"),                             // ABC, abc; not ABD
             std::string("Merge 0 3 0 4"),
         }) {
        EXPECT_TRUE(f.recorder.Has(call)) << call;
    }
    EXPECT_FALSE(f.recorder.Has("Merge 0 6 1 6"));
    int merges = 0;
    // Has can't show a surplus, so the merges are counted: one across row 5 and one down column 0.
    for (const std::string& c : f.recorder.calls)
        merges += c.rfind("Merge", 0) == 0;
    EXPECT_EQ(merges, 2);

    // All columns: the hidden one is kept and breaks the run across the row; width 0 becomes 100.
    ASSERT_EQ(f.Run("void Send3(uint)", 6), VDPRTE_EXEC_FINISHED);
    // Here the exporter's columns are the grid's own. The hidden column keeps its real width, 900
    // / 15 = 60.
    EXPECT_TRUE(f.recorder.Has("Width 1 60"));
    EXPECT_TRUE(f.recorder.Has("Width 2 100"));
    EXPECT_TRUE(f.recorder.Has("Text 1 1 [a] 0 0 16777215"));
    // The hidden column's "e" now stands between "ABC" and "abc", so there is no run to merge.
    EXPECT_FALSE(f.recorder.Has("Merge 0 5 1 5"));
    EXPECT_TRUE(f.recorder.Has("Merge 0 3 0 4"));
}

TEST(GridExport, WrittenWorkbookAndTextMatchTheGoldenFiles) {
    ExportFixture f;
    ASSERT_EQ(f.Run("void Save3(uint)", 2), VDPRTE_EXEC_FINISHED);
    ASSERT_EQ(f.Run("void Save3(uint)", 1), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(qbtest::ReadFile(f.folder + "/saved.xls"), Golden("export.xls"));
    EXPECT_EQ(qbtest::ReadFile(f.folder + "/saved.txt"), Golden("export.txt"));
    // The workbook sent to the spreadsheet program is the same one.
    ASSERT_EQ(f.Run("void Send3(uint)", 2), VDPRTE_EXEC_FINISHED);
    // The two saves before this opened nothing, so the send's file is the first.
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(qbtest::ReadFile(f.opened[0]), Golden("export.xls"));
    // Sent from the user's private folder, readable by the user alone, a new file for each send.
    ASSERT_EQ(f.Run("void Send3(uint)", 2), VDPRTE_EXEC_FINISHED);
    ASSERT_EQ(f.opened.size(), 2u);
    EXPECT_NE(f.opened[0], f.opened[1]);
    for (const std::string& path : f.opened) {
        EXPECT_EQ(std::filesystem::path(path).parent_path().string(), pal::PrivateTempDir());
        EXPECT_EQ(std::filesystem::path(path).extension().string(), ".xls");
        // lstat doesn't follow a symbolic link, so the mode is that of the entry itself. The mask
        // drops the file type and keeps the permission bits, with set-id and sticky included; 0600
        // is read and write for the owner alone.
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

TEST(GridExport, SavingTurnsTheEscapeKeyOffMeanwhile) {
    ExportFixture f;
    EscFacility facility;
    SetZelFacility(&facility);
    std::vector<bool> during;
    // The save asks for its path while it is under way, so this function can sample the switch at
    // that moment. The fixture's own desktop is replaced for the rest of the test; a save needs
    // neither an opener nor a print path.
    zodori::SetDataExportDesktop({[&](const char*) {
                                      during.push_back(facility.esc);
                                      return f.folder + "/x.txt";
                                  },
                                  nullptr, ""});
    ASSERT_EQ(f.Run("void Save2(uint)", 1), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(during, std::vector<bool>{false});
    // Off before the save, on again after it. The second half shows that a switch found off is
    // neither set again nor turned on afterwards.
    EXPECT_EQ(facility.changes, (std::vector<bool>{false, true}));
    // Off already: left alone.
    facility.esc = false;
    facility.changes.clear();
    ASSERT_EQ(f.Run("void Save2(uint)", 1), VDPRTE_EXEC_FINISHED);
    EXPECT_TRUE(facility.changes.empty());
    // The facility is a local object, so the library must drop its pointer before the test
    // returns.
    SetZelFacility(nullptr);
}

TEST(GridExport, AnythingButAGridIsRefusedAndExportsNothing) {
    ExportFixture f;
    for (const char* decl : {"void WrongSend()", "void WrongSave()", "void NullGrid()"}) {
        f.recorder.calls.clear();
        // The context is asked for here, so Execute leaves it to the caller, who must release it
        // even after a script exception.
        HVDPRTECTX ctx = 0;
        EXPECT_EQ(f.engine.Execute(f.module, decl, &ctx), VDPRTE_EXEC_EXCEPTION) << decl;
        br_RTEscRelease(ctx);
        EXPECT_TRUE(f.recorder.calls.empty()) << decl;
    }
    // A grid object whose control is gone: nothing happens and the call returns normally.
    f.grid.grid.reset();
    // Unlike NullGrid, the script holds a valid handle here and only the control behind it is
    // null, so no exception is expected.
    ASSERT_EQ(f.Run("void Send3(uint)", 2), VDPRTE_EXEC_FINISHED);
    EXPECT_TRUE(f.recorder.calls.empty());
}

// A grid whose control is gone after an export sends nothing: not the table the earlier export
// left in the shared exporter.
TEST(GridExport, AGridThatDoesNotAnswerSendsNothingOfAnEarlierExport) {
    ExportFixture f;
    ASSERT_EQ(f.Run("void Send3(uint)", 2), VDPRTE_EXEC_FINISHED);
    ASSERT_EQ(f.opened.size(), 1u);
    // The next grid's control is gone: no output of any kind, and above all not the table that
    // the earlier export left in the exporter.
    f.grid.grid.reset();
    // What an earlier test of the program saved there is not this test's.
    std::filesystem::remove(f.folder + "/saved.txt");
    // One case for each way out: the spreadsheet send, the printer, the text file and the saved
    // workbook.
    const struct {
        const char* decl;
        pal::DWORD kind;
    } cases[] = {
        {"void Send3(uint)", 2},
        {"void Send2(uint)", 4},
        {"void Save3(uint)", 1},
        {"void Save2(uint)", 6},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(f.Run(c.decl, c.kind), VDPRTE_EXEC_FINISHED) << c.decl << " " << c.kind;
        // Only the outputs are checked.
        EXPECT_EQ(f.recorder.Output(), "") << c.decl << " " << c.kind;
    }
    EXPECT_EQ(f.opened.size(), 1u);
    if (f.opened.size() > 1u) {
        EXPECT_FALSE(qbtest::ReadFile(f.opened[1]) == Golden("export.xls"))
            << "the earlier grid was sent again";
    }
    // The file was removed before the loop, so finding it now would mean that Save3 had written
    // the old table.
    EXPECT_FALSE(std::filesystem::exists(f.folder + "/saved.txt"));
}
