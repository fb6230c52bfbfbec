// The check-box cell type of the order grid.

#include "chkboxtype.h"

#include "pal/keys.h"
#include "pal/message.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"

namespace {

// The glyph's four point tables, one line per row; '#' marks a point.
constexpr const char* kCheckDisc[15] = {
    "......###......", "...#########...", "..###########..", ".#############.", ".#########..##.",
    ".##.#####...##.", "###..###...####", "###...#...#####", "####.....######", ".####...######.",
    ".#####.#######.", ".#############.", "..###########..", "...#########...", "......###......"};
constexpr const char* kCheckRing[15] = {
    "......###......", "...#########...", "..##.......##..", ".##.........##.", ".#...........#.",
    ".#...........#.", "##...........##", "##...........##", "##...........##", ".#...........#.",
    ".#...........#.", ".##.........##.", "..##.......##..", "...#########...", "......###......"};
constexpr const char* kCheckEdgeA[15] = {
    ".....#...#.....", "...............", "....#.....#....", "...#.......#...", "..#.........#..",
    "#.............#", "...............", "...............", "...............", "#.............#",
    "..#.........#..", "...#.......#...", "....#.....#....", "...............", ".....#...#....."};
constexpr const char* kCheckEdgeB[15] = {
    "....#.....#....", "...............", ".....#...#.....", "...............", "#.............#",
    "..#.........#..", "...............", "...............", "...............", "..#.........#..",
    "#.............#", "...............", ".....#...#.....", "...............", "....#.....#...."};

// Sets just the '#' points and leaves the rest of the 15 x 15 square untouched, so what was
// painted before stays visible in the gaps. The tick of the checked disc is such a gap.
void PlotCheckPoints(pal::CDC* dc, int x, int y, const char* const (&table)[15], pal::COLORREF color) {
    for (int dy = 0; dy < 15; ++dy)
        for (int dx = 0; dx < 15; ++dx)
            if (table[dy][dx] == '#') dc->SetPixel(x + dx, y + dy, color);
}

pal::COLORREF CheckLighten(pal::COLORREF c) {
    return RgbGetColor(c, 0.1f, 0.05f, 0);
}
pal::COLORREF CheckDarken(pal::COLORREF c) {
    return RgbGetColor(c, -0.1f, -0.05f, 0);
}

}  // namespace

void DrawCheckGlyph(pal::CDC* dc, const pal::RECT& rect, int value, bool selected) {
    // 7 is half of 15 rounded down, which puts the glyph's middle pixel on the middle of the cell.
    // In a cell 21 wide starting at 0, x is 10 - 7 = 3 and the points cover 3 to 17, with three
    // pixels free on either side.
    const int x = rect.left + (rect.right - rect.left) / 2 - 7;
    const int y = rect.top + (rect.bottom - rect.top) / 2 - 7;
    const int theme = mcfg_GetColorTheme();
    if (value != 0) {
        pal::COLORREF c = zelGetColor2(50, 0);
        if (theme == 0)
            c = selected ? zelGetColor2(8, 0) : CheckLighten(c);
        else if (theme == 1)
            c = CheckDarken(c);
        PlotCheckPoints(dc, x, y, kCheckEdgeA, c);
        PlotCheckPoints(dc, x, y, kCheckEdgeB, c);
        // The disc goes last because the edge tables also hold points inside it, such as column 4
        // of row 2. Drawn earlier, it would be speckled with the edge shade wherever that differs
        // from the disc's.
        PlotCheckPoints(dc, x, y, kCheckDisc, selected ? c : zelGetColor2(50, 0));
        return;
    }
    // The selection changes the ring's colour in theme 0 alone; the other themes use colour 2
    // either way.
    pal::COLORREF c = theme != 0 ? zelGetColor2(2, 0) : zelGetColor2(selected ? 8 : 29, 0);
    PlotCheckPoints(dc, x, y, kCheckRing, c);
    if (theme == 0)
        c = CheckLighten(c);
    else if (theme == 1)
        c = CheckDarken(c);
    PlotCheckPoints(dc, x, y, kCheckEdgeA, c);
    // Darkened a second time in theme 1, so the second edge table lies two steps from the ring's
    // colour and the first one step. In the other themes both tables share one shade.
    if (theme == 1) c = CheckDarken(c);
    PlotCheckPoints(dc, x, y, kCheckEdgeB, c);
}

bool CUGChkBoxType::OnLClicked(int, long, int, pal::RECT*, pal::POINT*) {
    return true;
}

bool CUGChkBoxType::OnDClicked(int col, long row, pal::RECT* rect, pal::POINT* point) {
    return OnLClicked(col, row, 1, rect, point);
}

bool CUGChkBoxType::OnKeyDown(int, long, pal::UINT* vcKey) {
    if (vcKey == nullptr || *vcKey != static_cast<pal::UINT>(pal::VK_RETURN) || m_ctrl == nullptr)
        return false;
    // The cell reported is the grid's current one, not the column and row passed in.
    m_ctrl->OnCellTypeNotify(m_nTypeId, m_ctrl->GetCurrentCol(), m_ctrl->GetCurrentRow(), 1, 0);
    return true;
}

bool CUGChkBoxType::OnMouseMove(int, long, pal::POINT* point, pal::UINT flags) {
    // The pressed look follows the mouse over the hot rectangle while the left button is held.
    if ((flags & pal::MK_LBUTTON) == 0 || point == nullptr) return false;
    const bool inside = point->x >= m_rcHot.left && point->x < m_rcHot.right && point->y >= m_rcHot.top &&
                        point->y < m_rcHot.bottom;
    const int pressed = inside ? 1 : 0;
    if (pressed != m_bPressed) {
        m_bPressed = pressed;
        if (m_ctrl != nullptr && m_nTrackCol >= 0) m_ctrl->RedrawCell(m_nTrackCol, m_nTrackRow);
    }
    return false;
}

void CUGChkBoxType::OnDraw(pal::CDC* dc, pal::RECT* rect, int, long row, CUGCell* cell, int, int) {
    const pal::COLORREF back = row < 0 ? zelGetColor2(5, 0) : cell->GetBackColor();
    // The fill has to come first: the glyph plots single points and relies on the background
    // already being there.
    dc->FillSolidRect(rect, back);
    cell->SetBorder(row < 0 ? 8 : 12);
    DrawBorder(dc, rect, nullptr, cell);
    // Selection is read from the cell's background, which must equal colour 10, and not from the
    // selected argument. A cell given that background by other means is drawn as selected too.
    const bool selected = cell->GetBackColor() == zelGetColor2(10, 0);
    DrawCheckGlyph(dc, *rect, static_cast<int>(cell->GetNumber()), selected);
}

void CUGChkBoxType::OnKillFocus(int, long, CUGCell*) {
    m_bPressed = 0;
}
