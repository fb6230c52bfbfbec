#pragma once

// The grid control's interface as the system reads it, and the grid: a table of texts with
// per-cell colours, per-column width, alignment, hidden and merge flags, per-row merge flags and
// the merged ranges the grid reports. Texts are UTF-16 (BSTR) as the control hands them out.

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pal/com.h"
#include "qb/export.h"

// Cell properties of get_Cell / put_Cell.
inline constexpr long flexcpBackColor = 6;
inline constexpr long flexcpForeColor = 7;
inline constexpr long flexcpTextDisplay = 19;

class IVSFlexGrid : public pal::IUnknown {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{619E6B8D-81FA-42F8-A859-9B06EF8D81D1}");

    virtual pal::HRESULT get_Rows(long* rows) = 0;
    virtual pal::HRESULT put_Rows(long rows) = 0;
    virtual pal::HRESULT get_Cols(long* cols) = 0;
    virtual pal::HRESULT put_Cols(long cols) = 0;
    virtual pal::HRESULT get_FixedRows(long* rows) = 0;
    virtual pal::HRESULT put_FixedRows(long rows) = 0;
    virtual pal::HRESULT get_FixedCols(long* cols) = 0;
    virtual pal::HRESULT put_FixedCols(long cols) = 0;
    virtual pal::HRESULT get_ColHidden(long col, pal::VARIANT_BOOL* hidden) = 0;
    virtual pal::HRESULT put_ColHidden(long col, pal::VARIANT_BOOL hidden) = 0;
    // In twips.
    virtual pal::HRESULT get_ColWidth(long col, long* twips) = 0;
    virtual pal::HRESULT put_ColWidth(long col, long twips) = 0;
    // 0 to 2 left, 3 to 5 centre, 6 to 8 right, 9 general.
    virtual pal::HRESULT get_ColAlignment(long col, long* alignment) = 0;
    virtual pal::HRESULT put_ColAlignment(long col, long alignment) = 0;
    virtual pal::HRESULT get_MergeCol(long col, pal::VARIANT_BOOL* merge) = 0;
    virtual pal::HRESULT put_MergeCol(long col, pal::VARIANT_BOOL merge) = 0;
    virtual pal::HRESULT get_MergeRow(long row, pal::VARIANT_BOOL* merge) = 0;
    virtual pal::HRESULT put_MergeRow(long row, pal::VARIANT_BOOL merge) = 0;
    // The property `setting` of the cell (row, col): VT_BSTR for the text, VT_I4 for colours (0
    // when not set). The second corner is accepted as the real control takes it and not read.
    virtual pal::HRESULT get_Cell(long setting, long row1, long col1, long row2, long col2,
                                  pal::VARIANT* value) = 0;
    virtual pal::HRESULT put_Cell(long setting, long row1, long col1, long row2, long col2,
                                  const pal::VARIANT& value) = 0;
    // The merged range around a cell (the cell alone unless a range is set over it).
    virtual pal::HRESULT GetMergedRange(long row, long col, long* row1, long* col1, long* row2,
                                        long* col2) = 0;
    virtual pal::HRESULT SetMergedRange(long row1, long col1, long row2, long col2) = 0;

protected:
    ~IVSFlexGrid() override = default;
};

// A new grid (2 rows, 2 columns, 1 fixed row and column, columns 960 twips wide and
// left-aligned) with one reference for the caller.
QB_EXPORT pal::com::ComPtr<IVSFlexGrid> CreateFlexGrid();
