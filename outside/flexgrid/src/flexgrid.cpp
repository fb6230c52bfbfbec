// The grid's table.

#include "flexgrid/flexgrid.h"

#include <algorithm>

namespace {

using pal::HRESULT;
using pal::VARIANT;
using pal::VARIANT_BOOL;

// Holds the grid's table in memory behind the IVSFlexGrid interface and draws nothing. Cells lie
// in one vector, row after row, with the column settings and row merge flags in vectors beside it
// and the merged ranges in a list. Both size setters go through Resize, which rebuilds the cells
// and fits everything else to the new bounds. The other methods can therefore check an index
// against rows_ and cols_ and then use it directly. Bad arguments come back as HRESULT codes and
// leave the table as it was.
struct Column {
    bool hidden = false;
    long twips = 960;
    long alignment = 0;
    bool merge = false;
};

// A colour of 0 stands for "not set", so a cell given the colour 0 reads the same as one never
// coloured.
struct CellData {
    std::u16string text;
    long fore = 0;
    long back = 0;
};

// Both corners belong to the range; a single cell has equal corners.
struct Range {
    long row1, col1, row2, col2;
};

class CVSFlexGrid final : public pal::com::ComObject<IVSFlexGrid> {
public:
    // Grows the table from 0 by 0, which leaves the fixed counts at their initial 1 because both
    // still fit.
    CVSFlexGrid() { Resize(2, 2); }

    HRESULT get_Rows(long* rows) override { return Out(rows, rows_); }
    HRESULT put_Rows(long rows) override { return Resize(rows, cols_); }
    HRESULT get_Cols(long* cols) override { return Out(cols, cols_); }
    HRESULT put_Cols(long cols) override { return Resize(rows_, cols); }
    HRESULT get_FixedRows(long* rows) override { return Out(rows, fixed_rows_); }
    HRESULT put_FixedRows(long rows) override {
        // An excess count is cut to the table and still reports success: with 2 rows, 5 is stored
        // as 2. Set the row count first when more fixed rows are wanted.
        fixed_rows_ = std::clamp(rows, 0L, rows_);
        return pal::S_OK;
    }
    HRESULT get_FixedCols(long* cols) override { return Out(cols, fixed_cols_); }
    HRESULT put_FixedCols(long cols) override {
        fixed_cols_ = std::clamp(cols, 0L, cols_);
        return pal::S_OK;
    }
    HRESULT get_ColHidden(long col, VARIANT_BOOL* hidden) override {
        return ColOut(col, hidden, [](const Column& c) { return c.hidden; });
    }
    HRESULT put_ColHidden(long col, VARIANT_BOOL hidden) override {
        if (!ValidCol(col)) return pal::E_INVALIDARG;
        // Any nonzero value counts as true; the getter hands back VARIANT_TRUE for it.
        columns_[static_cast<std::size_t>(col)].hidden = hidden != 0;
        return pal::S_OK;
    }
    HRESULT get_ColWidth(long col, long* twips) override {
        if (!ValidCol(col) || twips == nullptr) return pal::E_INVALIDARG;
        *twips = columns_[static_cast<std::size_t>(col)].twips;
        return pal::S_OK;
    }
    HRESULT put_ColWidth(long col, long twips) override {
        if (!ValidCol(col)) return pal::E_INVALIDARG;
        columns_[static_cast<std::size_t>(col)].twips = std::max(twips, 0L);
        return pal::S_OK;
    }
    HRESULT get_ColAlignment(long col, long* alignment) override {
        if (!ValidCol(col) || alignment == nullptr) return pal::E_INVALIDARG;
        *alignment = columns_[static_cast<std::size_t>(col)].alignment;
        return pal::S_OK;
    }
    HRESULT put_ColAlignment(long col, long alignment) override {
        if (!ValidCol(col)) return pal::E_INVALIDARG;
        // Stored as given, without a check against the 0 to 9 of the interface.
        columns_[static_cast<std::size_t>(col)].alignment = alignment;
        return pal::S_OK;
    }
    HRESULT get_MergeCol(long col, VARIANT_BOOL* merge) override {
        return ColOut(col, merge, [](const Column& c) { return c.merge; });
    }
    HRESULT put_MergeCol(long col, VARIANT_BOOL merge) override {
        if (!ValidCol(col)) return pal::E_INVALIDARG;
        columns_[static_cast<std::size_t>(col)].merge = merge != 0;
        return pal::S_OK;
    }
    HRESULT get_MergeRow(long row, VARIANT_BOOL* merge) override {
        if (!ValidRow(row) || merge == nullptr) return pal::E_INVALIDARG;
        *merge = merge_rows_[static_cast<std::size_t>(row)] ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
        return pal::S_OK;
    }
    HRESULT put_MergeRow(long row, VARIANT_BOOL merge) override {
        if (!ValidRow(row)) return pal::E_INVALIDARG;
        merge_rows_[static_cast<std::size_t>(row)] = merge != 0;
        return pal::S_OK;
    }
    HRESULT get_Cell(long setting, long row, long col, long, long, VARIANT* value) override {
        if (!ValidRow(row) || !ValidCol(col) || value == nullptr) return pal::E_INVALIDARG;
        const CellData& cell = At(row, col);
        *value = VARIANT{};
        switch (setting) {
            case flexcpTextDisplay:
                value->vt = pal::VT_BSTR;
                // The string is a new allocation that passes to the caller, who frees it. Its
                // length is given explicitly, so a null character inside the text does not cut it.
                value->bstrVal =
                    pal::SysAllocStringLen(cell.text.data(), static_cast<pal::UINT>(cell.text.size()));
                return pal::S_OK;
            case flexcpForeColor:
            case flexcpBackColor:
                value->vt = pal::VT_I4;
                value->lVal = setting == flexcpForeColor ? cell.fore : cell.back;
                return pal::S_OK;
            default:
                return pal::E_INVALIDARG;
        }
    }
    HRESULT put_Cell(long setting, long row, long col, long, long, const VARIANT& value) override {
        if (!ValidRow(row) || !ValidCol(col)) return pal::E_INVALIDARG;
        CellData& cell = At(row, col);
        // The variant's type must match the setting exactly; nothing is converted, so a number
        // offered as text is refused.
        if (setting == flexcpTextDisplay && value.vt == pal::VT_BSTR) {
            cell.text.assign(value.bstrVal, pal::SysStringLen(value.bstrVal));
        } else if ((setting == flexcpForeColor || setting == flexcpBackColor) && value.vt == pal::VT_I4) {
            (setting == flexcpForeColor ? cell.fore : cell.back) = value.lVal;
        } else {
            return pal::E_INVALIDARG;
        }
        return pal::S_OK;
    }
    // Looks only at the ranges, not at the column and row merge flags. With the range (0,1) to
    // (0,3) set, cell (0,2) yields that range and cell (1,2) yields itself. Where ranges overlap,
    // the one set first wins. The position is not checked, so one outside the table comes back
    // unchanged.
    HRESULT GetMergedRange(long row, long col, long* row1, long* col1, long* row2, long* col2) override {
        if (row1 == nullptr || col1 == nullptr || row2 == nullptr || col2 == nullptr) return pal::E_POINTER;
        Range found{row, col, row, col};
        for (const Range& r : ranges_) {
            if (row >= r.row1 && row <= r.row2 && col >= r.col1 && col <= r.col2) {
                found = r;
                break;
            }
        }
        *row1 = found.row1;
        *col1 = found.col1;
        *row2 = found.row2;
        *col2 = found.col2;
        return pal::S_OK;
    }
    HRESULT SetMergedRange(long row1, long col1, long row2, long col2) override {
        if (!ValidRow(row1) || !ValidRow(row2) || !ValidCol(col1) || !ValidCol(col2) || row2 < row1 ||
            col2 < col1)
            return pal::E_INVALIDARG;
        // Adds to the list without replacing an earlier range; ranges leave it only through
        // Resize.
        ranges_.push_back({row1, col1, row2, col2});
        return pal::S_OK;
    }

private:
    template <class T>
    static HRESULT Out(T* out, T value) {
        if (out == nullptr) return pal::E_POINTER;
        *out = value;
        return pal::S_OK;
    }
    template <class F>
    HRESULT ColOut(long col, VARIANT_BOOL* out, F flag) {
        if (!ValidCol(col) || out == nullptr) return pal::E_INVALIDARG;
        *out = flag(columns_[static_cast<std::size_t>(col)]) ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
        return pal::S_OK;
    }
    bool ValidRow(long row) const { return row >= 0 && row < rows_; }
    bool ValidCol(long col) const { return col >= 0 && col < cols_; }
    // The caller checks both indexes first. With 3 columns, cell (2,1) is at 2 * 3 + 1 = 7.
    CellData& At(long row, long col) {
        return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                      static_cast<std::size_t>(col)];
    }
    HRESULT Resize(long rows, long cols) {
        if (rows < 0 || cols < 0) return pal::E_INVALIDARG;
        // A new vector is needed because a cell's place depends on the column count: going from 2
        // to 3 columns moves cell (1,0) from index 2 to 3.
        std::vector<CellData> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
        // At still reads with the old cols_, so the members may change only after this copy. Cells
        // outside the smaller of the two sizes are dropped.
        for (long r = 0; r < std::min(rows, rows_); ++r)
            for (long c = 0; c < std::min(cols, cols_); ++c)
                cells[static_cast<std::size_t>(r * cols + c)] = At(r, c);
        cells_ = std::move(cells);
        rows_ = rows;
        cols_ = cols;
        // Columns that stay keep their settings, and added ones start visible, 960 twips wide,
        // left-aligned and unmerged.
        columns_.resize(static_cast<std::size_t>(cols));
        merge_rows_.resize(static_cast<std::size_t>(rows));
        // Fixed counts shrink with the table but do not grow back when it is enlarged again.
        fixed_rows_ = std::min(fixed_rows_, rows_);
        fixed_cols_ = std::min(fixed_cols_, cols_);
        // A range that no longer fits is removed whole, not trimmed: (0,1) to (0,3) goes when the
        // grid shrinks to 3 columns.
        std::erase_if(ranges_, [&](const Range& r) { return r.row2 >= rows_ || r.col2 >= cols_; });
        return pal::S_OK;
    }

    long rows_ = 0;
    long cols_ = 0;
    long fixed_rows_ = 1;
    long fixed_cols_ = 1;
    std::vector<CellData> cells_;
    std::vector<Column> columns_;
    std::vector<bool> merge_rows_;
    std::vector<Range> ranges_;
};

}  // namespace

pal::com::ComPtr<IVSFlexGrid> CreateFlexGrid() {
    return pal::com::ComPtr<IVSFlexGrid>(new CVSFlexGrid);
}
