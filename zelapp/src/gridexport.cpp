// TIO: a script's grid copied into the data library's exporter, then sent to the spreadsheet
// program, printed, or saved as a spreadsheet or text file.

#include <angelscript.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "flexgrid/flexgrid.h"
#include "internal.h"
#include "pal/text.h"
#include "zelLang/zelLang.h"
#include "zelapp/activex.h"
#include "zelcore/zelcore.h"
#include "zeldrawing/colorset.h"
#include "zodori.h"

namespace zelapp::detail {

namespace {

// The kinds a script passes as unFlag. The two RAW kinds differ from CEXT_TXT and CEXT_XLS in the
// columns taken: where they are honoured, hidden and zero-width columns are exported too.
constexpr pal::UINT CEXT_HTML = 0;
constexpr pal::UINT CEXT_TXT = 1;
constexpr pal::UINT CEXT_XLS = 2;
constexpr pal::UINT CEXT_PRINT = 4;
constexpr pal::UINT CEXT_TXTRAW = 5;
constexpr pal::UINT CEXT_XLSRAW = 6;

// The style of a text cell: a text number format for the spreadsheet.
constexpr const char* kTextStyle = "mso-number-format:\"\\@\";";

// Wraps the grid's COM getters so that each read gives a plain value. Getters that return a number
// or flag start from zero or false, and that preset is the answer when the grid writes nothing.
class GridReader {
public:
    explicit GridReader(IVSFlexGrid* grid) : grid_(grid) {}

    // Takes the getter as a member pointer, so one body serves the row, column and fixed counts. A
    // grid that writes nothing counts as 0, which leaves the loops over it empty.
    long Long(pal::HRESULT (IVSFlexGrid::*get)(long*)) const {
        long value = 0;
        (grid_->*get)(&value);
        return value;
    }
    bool ColFlag(pal::HRESULT (IVSFlexGrid::*get)(long, pal::VARIANT_BOOL*), long col) const {
        pal::VARIANT_BOOL value = pal::VARIANT_FALSE;
        (grid_->*get)(col, &value);
        return value != pal::VARIANT_FALSE;
    }
    long ColLong(pal::HRESULT (IVSFlexGrid::*get)(long, long*), long col) const {
        long value = 0;
        (grid_->*get)(col, &value);
        return value;
    }
    // The displayed text as CP949; nullopt when the grid gives none.
    std::optional<std::string> Text(long row, long col) const {
        pal::VARIANT v;
        if (grid_->get_Cell(flexcpTextDisplay, row, col, row, col, &v) != pal::S_OK || v.vt != pal::VT_BSTR ||
            v.bstrVal == nullptr)
            return std::nullopt;
        // The view points into the BSTR, so the conversion has to come before the string is freed.
        // The length is taken from the BSTR itself, not from a terminator.
        std::string text = pal::Utf16ToCp949(std::u16string_view(v.bstrVal, pal::SysStringLen(v.bstrVal)));
        pal::SysFreeString(v.bstrVal);
        return text;
    }
    // Answers 0 both on failure and for a value that is not a VT_I4, so a caller can't tell these
    // from a real 0.
    int Colour(long setting, long row, long col) const {
        pal::VARIANT v;
        if (grid_->get_Cell(setting, row, col, row, col, &v) != pal::S_OK || v.vt != pal::VT_I4) return 0;
        return v.lVal;
    }
    // The merged range around a cell: its width in columns and its height in rows.
    std::pair<long, long> MergedSpan(long row, long col) const {
        // Preset to the cell itself, so an unmerged or unanswered cell spans {1, 1}. A range over
        // columns 2 to 4 of one row gives {3, 1}.
        long r1 = row, c1 = col, r2 = row, c2 = col;
        grid_->GetMergedRange(row, col, &r1, &c1, &r2, &c2);
        return {c2 - c1 + 1, r2 - r1 + 1};
    }

private:
    // Borrowed without a reference: the ComPtr in FillDataExport keeps the grid alive while the
    // reader is in use.
    IVSFlexGrid* grid_;
};

// Equal without regard to (ASCII) case over the length of the longer text: texts of different
// lengths never match.
bool SameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // A missing text matches nothing, not even another missing one, so unreadable cells never form
    // a merge run.
    return a && b && a->size() == b->size() && pal::EqualsNoCase(*a, *b);
}

// Rules out texts that a spreadsheet would alter as numbers; it does not check for digits. "007"
// fails for its leading zero, while "0" and "0.5" pass. A minus or slash may stand only in front:
// "-5" passes, but "2024-01-05" fails, its first minus being at index 4.
bool IsNumberText(const std::string& text) {
    if (!(text.size() < 2 || text[0] != '0' || text.find("0.") != std::string::npos)) return false;
    const std::size_t minus = text.find('-');
    const std::size_t slash = text.find('/');
    return (minus == std::string::npos || minus == 0) && (slash == std::string::npos || slash == 0);
}

// Copies one cell. The grid is read at column c, but the exporter is written at k, the column's
// position among the exported ones; the two differ once a column has been left out.
void ExportGridCell(IDataExport* out, const GridReader& grid, long r, long c, int k, long fixed_rows,
                    long fixed_cols, int align) {
    std::optional<std::string> text = grid.Text(r, c);
    if (!text) return;
    if (r < fixed_rows) std::erase(*text, '\r');
    const int fore = grid.Colour(flexcpForeColor, r, c);
    int back = grid.Colour(flexcpBackColor, r, c);
    // The 0 that Colour gives when it has no answer would be black here, so it is turned into
    // white.
    if (back == 0) back = 0xFFFFFF;
    const int row = static_cast<int>(r);
    if (r < fixed_rows || k < fixed_cols) {
        // Header cells get the shared colour-set shade, not the grid's own colours.
        out->SetHeaderCell(k, row, text->c_str(), 1, 0,
                           static_cast<int>(ColorsetGetColor(12, 0.1f, -0.01f, 0)));
    } else if (align == 2 && IsNumberText(*text)) {
        out->SetCell(k, row, text->c_str(), 2, fore, back);
    } else {
        // The text format keeps the spreadsheet from reinterpreting the value, so a code such as
        // "007" keeps its zeros.
        out->SetTextCell(k, row, text->c_str(), kTextStyle, align, fore, back);
    }
}

// Fills the shared exporter with the grid's table; false, with nothing filled, for a grid that
// does not answer (the exporter then still holds the table of an earlier export).
bool FillDataExport(IDataExport* out, pal::IUnknown* dispatch, bool all_columns) {
    pal::com::ComPtr<IVSFlexGrid> flex;
    if (dispatch == nullptr || dispatch->QueryInterface(IVSFlexGrid::kIid, flex.put_void()) != pal::S_OK ||
        !flex)
        return false;
    const GridReader grid(flex.get());
    const long rows = grid.Long(&IVSFlexGrid::get_Rows);
    const long cols = grid.Long(&IVSFlexGrid::get_Cols);
    const long fixed_rows = grid.Long(&IVSFlexGrid::get_FixedRows);
    const long fixed_cols = grid.Long(&IVSFlexGrid::get_FixedCols);

    // Grid column numbers in export order: with column 1 of 0 to 3 hidden it holds 0, 2, 3, and
    // position 1 means grid column 2.
    std::vector<long> exported;
    for (long c = 0; c < cols; ++c) {
        if (all_columns || (!grid.ColFlag(&IVSFlexGrid::get_ColHidden, c) &&
                            grid.ColLong(&IVSFlexGrid::get_ColWidth, c) != 0))
            exported.push_back(c);
    }
    const int n = static_cast<int>(exported.size());
    out->SetSize(n, static_cast<int>(rows));

    for (int k = 0; k < n; ++k) {
        const long c = exported[static_cast<std::size_t>(k)];
        const long width = grid.ColLong(&IVSFlexGrid::get_ColWidth, c);
        // Grid widths are divided by 15, so 1500 becomes 100. A zero-width column, present only
        // when all columns are exported, gets 100 so that it can be seen.
        out->SetColumnWidth(k, all_columns && width == 0 ? 100 : static_cast<int>(width / 15));
        const long alignment = grid.ColLong(&IVSFlexGrid::get_ColAlignment, c);
        // The grid has three vertical variants for each horizontal alignment: 0 to 2 are left, 3
        // to 5 centred. Everything else becomes 2, the one alignment under which ExportGridCell
        // tries numbers.
        const int align = alignment >= 0 && alignment <= 2 ? 0 : alignment >= 3 && alignment <= 5 ? 1 : 2;
        for (long r = 0; r < rows; ++r)
            ExportGridCell(out, grid, r, c, k, fixed_rows, fixed_cols, align);
    }

    // Runs of equal texts that the grid shows merged across a row.
    for (long r = 0; r < rows; ++r) {
        pal::VARIANT_BOOL merge = pal::VARIANT_FALSE;
        flex->get_MergeRow(r, &merge);
        if (merge == pal::VARIANT_FALSE) continue;
        // Each pass takes one run and continues behind it. Texts "A", "a", "B", with the first two
        // merged in the grid, give a merge over positions 0 to 1, and the next pass starts at 2.
        for (int i = 0; i < n;) {
            const auto first = grid.Text(r, exported[static_cast<std::size_t>(i)]);
            int last = i;
            while (last + 1 < n) {
                const long next = exported[static_cast<std::size_t>(last + 1)];
                // The hidden test matters only when all columns are exported, since otherwise such
                // columns are not in the list. Equal text alone is not enough: the next cell must
                // also lie in a range wider than one column.
                if (grid.ColFlag(&IVSFlexGrid::get_ColHidden, next) || grid.MergedSpan(r, next).first <= 1 ||
                    !SameText(first, grid.Text(r, next)))
                    break;
                ++last;
            }
            if (last > i) out->SetMergeRange(i, static_cast<int>(r), last, static_cast<int>(r));
            i = last + 1;
        }
    }
    // Runs down a column; the merged range asked is always that of the run's first cell.
    for (int k = 0; k < n; ++k) {
        const long c = exported[static_cast<std::size_t>(k)];
        if (!grid.ColFlag(&IVSFlexGrid::get_MergeCol, c)) continue;
        for (long r = 0; r < rows;) {
            const auto first = grid.Text(r, c);
            long last = r;
            while (last + 1 < rows && grid.MergedSpan(r, c).second > 1 &&
                   SameText(first, grid.Text(last + 1, c)))
                ++last;
            // The corners are given as column, row, column, row. Equal texts in rows 1 and 2 of
            // position 0 become (0, 1, 0, 2); a run of one cell needs no merge.
            if (last > r) out->SetMergeRange(k, static_cast<int>(r), k, static_cast<int>(last));
            r = last + 1;
        }
    }
    return true;
}

void SendGridToFile(pal::IUnknown* grid, pal::UINT kind, bool drm) {
    IDataExport* out = vdd_GetIDataExport();
    // Stopping when the fill fails is essential: the exporter is shared and would otherwise send
    // out the table of an earlier export.
    if (out == nullptr || !FillDataExport(out, grid, kind == CEXT_XLSRAW)) return;
    if (kind == CEXT_XLS || kind == CEXT_XLSRAW) {
        drm ? out->ExportToExcelEx() : out->ExportToExcel();
    } else if (kind == CEXT_PRINT) {
        out->Print();
    }
}

void SaveGridAsFile(pal::UINT kind, pal::IUnknown* grid, bool drm) {
    IDataExport* out = vdd_GetIDataExport();
    if (out == nullptr || !FillDataExport(out, grid, kind == CEXT_XLSRAW || kind == CEXT_TXTRAW)) return;
    // The file dialog is a modal loop: the Escape key must not close the screen meanwhile.
    zelcore::IZelFacility* facility = GetZelFacility();
    // The earlier state is remembered so that Escape is switched back on only if it was on before;
    // a screen that had already disabled it keeps it disabled. The early return above comes before
    // any change, so it needs no restoring.
    const bool esc_was_on = facility != nullptr && facility->IsESCKeyEnable();
    if (esc_was_on) facility->SetESCKeyEnable(false);
    if (kind == CEXT_TXT || kind == CEXT_TXTRAW) {
        drm ? out->SaveAsTextEx(0, 0, 0) : out->SaveAsText();
    } else if (kind == CEXT_XLS || kind == CEXT_XLSRAW) {
        drm ? out->SaveAsExcelEx(0, 0, 0) : out->SaveAsExcel();
    }
    if (esc_was_on) facility->SetESCKeyEnable(true);
}

// The grid behind the first argument: the control of an "IVSFlexGrid" script object. Raises
// the script exception and answers nullopt for anything else.
std::optional<pal::IUnknown*> GridArgument(asIScriptGeneric* gen, const char* method) {
    asIScriptEngine* engine = gen->GetEngine();
    const int grid_type = engine->GetTypeIdByDecl("IVSFlexGrid");
    const int type = gen->GetArgTypeId(0);
    void* address = gen->GetArgAddress(0);
    void* object = nullptr;
    // The argument is declared as "?", so its type is known only at run time. Both handle bits are
    // masked off before comparing, which accepts an object, a handle and a handle to const alike.
    // A negative grid_type means the engine doesn't know the type.
    if (grid_type >= 0 && address != nullptr &&
        (type & ~(AngelScript::asTYPEID_OBJHANDLE | AngelScript::asTYPEID_HANDLETOCONST)) == grid_type) {
        // For a handle the address holds a pointer to the object, so it is read once more; a null
        // handle leaves object null and ends in the exception below.
        object = (type & AngelScript::asTYPEID_OBJHANDLE) != 0 ? *static_cast<void**>(address) : address;
    }
    if (object == nullptr) {
        asSetException(method, EXLC("This type is not supported."));
        return std::nullopt;
    }
    // The result may itself be null. That is different from nullopt: no exception is raised, and
    // FillDataExport turns the null away.
    return static_cast<IActiveXScriptObject*>(object)->GetControlDispatch();
}

// The two-argument overloads have no third argument to read, and count as true.
bool DrmArgument(asIScriptGeneric* gen) {
    return gen->GetArgCount() < 3 || gen->GetArgByte(2) != 0;
}

void SendToFile(asIScriptGeneric* gen) {
    if (const auto grid = GridArgument(gen, "SendToFile"))
        SendGridToFile(*grid, gen->GetArgDWord(1), DrmArgument(gen));
}

void SaveAsFile(asIScriptGeneric* gen) {
    if (const auto grid = GridArgument(gen, "SaveAsFile"))
        SaveGridAsFile(gen->GetArgDWord(1), *grid, DrmArgument(gen));
}

struct KindConstant {
    const char* declaration;
    pal::UINT value;
};
// Registration passes the address of each value, so the table has static storage and must not
// become a local.
KindConstant g_kinds[] = {
    {"const uint CEXT_HTML", CEXT_HTML},     {"const uint CEXT_TXT", CEXT_TXT},
    {"const uint CEXT_XLS", CEXT_XLS},       {"const uint CEXT_PRINT", CEXT_PRINT},
    {"const uint CEXT_TXTRAW", CEXT_TXTRAW}, {"const uint CEXT_XLSRAW", CEXT_XLSRAW},
};

}  // namespace

void RegisterGridExport(HVDPRTE engine) {
    for (KindConstant& c : g_kinds)
        br_RTEseRegisterGlobalProperty(engine, c.declaration, &c.value);
    // Goes with handlers that take asIScriptGeneric and fetch their own arguments. This lets one
    // function serve both the two- and the three-argument overload, with DrmArgument telling them
    // apart by count.
    constexpr int kGeneric = 5;
    br_RTEseRegisterObjectMethod(engine, "TIO", "void SendToFile(const ? &in vData, uint unFlag)",
                                 vdprte::FunctionPtr(&SendToFile), kGeneric);
    br_RTEseRegisterObjectMethod(engine, "TIO", "void SaveAsFile(const ? &in vData, uint unFlag)",
                                 vdprte::FunctionPtr(&SaveAsFile), kGeneric);
    br_RTEseRegisterObjectMethod(engine, "TIO",
                                 "void SendToFile(const ? &in vData, uint unFlag, bool bDRMEncode)",
                                 vdprte::FunctionPtr(&SendToFile), kGeneric);
    br_RTEseRegisterObjectMethod(engine, "TIO",
                                 "void SaveAsFile(const ? &in vData, uint unFlag, bool bDRMEncode)",
                                 vdprte::FunctionPtr(&SaveAsFile), kGeneric);
}

}  // namespace zelapp::detail
