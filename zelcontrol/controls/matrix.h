#pragma once

// The matrix button (type 537): a skinned push button that opens a small grid under itself; the
// user picks a block of rows by columns from the top-left cell, and the button tells its parent
// the column and row (event 140).

#include <QPointer>

#include <memory>
#include <vector>

#include "skinbutton.h"

namespace zelcontrol {

class IMatrixButtonEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetMatrixSize(int columns, int rows) = 0;

protected:
    ~IMatrixButtonEx() = default;
};

// The picker's messages to its button: a choice (wParam 1, lParam column | row << 16, both from
// 1; 0 and 0 when nothing was chosen) and a cancel.
inline constexpr pal::UINT WM_MATRIX_RESULT = 0x0400 + 1003;
inline constexpr pal::UINT WM_MATRIX_CANCEL = 0x0400 + 1004;

}  // namespace zelcontrol

class QB_EXPORT CMatrixSelWnd : public pal::CWnd {
public:
    CMatrixSelWnd(pal::CWnd* owner, int columns, int rows);
    ~CMatrixSelWnd() override;

    // Creates the popup with its top-left corner at a screen point; false when it cannot.
    bool Open(int x, int y);
    int Columns() const { return m_nColumns; }
    int Rows() const { return m_nRows; }
    int Hovered() const { return m_nHovered; }
    const pal::CRect& CellsArea() const { return m_rcCells; }
    const pal::CRect& LabelArea() const { return m_rcLabel; }
    const pal::CRect& WindowArea() const { return m_rcWindow; }
    pal::CRect Cell(int index) const { return m_cells[static_cast<std::size_t>(index)]; }
    int HitTest(pal::CPoint point) const;
    std::string LabelText() const;

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }  // NOLINT: the picker frees itself

private:
    void Layout(bool resize);
    void End(bool choice);
    void Paint(pal::CDC* dc);

    pal::CFont m_font;
    QPointer<pal::CWnd> m_pOwner;
    int m_nHovered = -1;
    pal::CRect m_rcCells, m_rcLabel, m_rcWindow;
    std::vector<pal::CRect> m_cells;
    int m_nColumns;
    int m_nRows;
    int m_nCapacity;
    int m_bReshaping = 0;
};

class QB_EXPORT CMatrixButtonEx : public CButtonEx, public zelcontrol::IMatrixButtonEx {
public:
    CMatrixButtonEx();
    ~CMatrixButtonEx() override;
    zelcore::IZelUnknown* GetUnknown() override { return CButtonEx::GetUnknown(); }
    pal::CWnd* GetWnd() override { return this; }
    pal::HRESULT QueryInterface(int id, void** out) override;
    void SetMatrixSize(int columns, int rows) override {
        m_nColumns = columns;
        m_nRows = rows;
    }
    // The picker while it is open, else null.
    CMatrixSelWnd* Picker() const { return m_pPicker.data(); }

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void OpenPicker();
    // The picker is owned by the screen: it is closed when the button goes.
    void ClosePicker();
    void OnResult(pal::LPARAM lParam);

    int m_nColumns = 0;
    int m_nRows = 0;
    // The picker frees itself with its window, which goes with the button's: it may be gone
    // without telling the button.
    QPointer<CMatrixSelWnd> m_pPicker;
};
