#pragma once

// CUGChkBoxType: the check-box cell type of the order grid (CAccGrid registers one and gives it
// to its check cells with extended style 16). The cell's number, truncated to an integer, is the
// state: 0 unchecked, anything else checked. It paints a round box pixel by pixel in the theme's
// colours (DrawCheckGlyph) and turns Enter into the grid's cell-type notification (message 1).
// Clicks are the grid's: the type only answers them as handled.

#include "pal/dc.h"
#include "pal/geometry.h"
#include "ugrid/ugctrl.h"

// The extended style of check cells.
inline constexpr long kCheckCellStyle = 16;

class CUGChkBoxType : public CUGCellType {
public:
    // The type's index in its grid (AddCellType), sent with OnCellTypeNotify.
    void SetTypeId(int id) { m_nTypeId = id; }
    int GetTypeId() const { return m_nTypeId; }

    bool OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point) override;
    bool OnDClicked(int col, long row, pal::RECT* rect, pal::POINT* point) override;
    bool OnKeyDown(int col, long row, pal::UINT* vcKey) override;
    bool OnMouseMove(int col, long row, pal::POINT* point, pal::UINT flags) override;
    // The painting slot.
    void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                int current) override;
    void OnKillFocus(int col, long row, CUGCell* cell) override;

private:
    int m_bPressed = 0;
    int m_nTrackCol = -1;
    long m_nTrackRow = -1;
    int m_nTypeId = -1;
    pal::RECT m_rcHot{0, 0, 0, 0};
};

// Draws the 15 x 15 check glyph centred in rect: checked (value not 0) a filled disc whose tick
// shows the background, unchecked a ring; `selected` takes the selected-row colours.
void DrawCheckGlyph(pal::CDC* dc, const pal::RECT& rect, int value, bool selected);
