// The grid window: sizes, sparse cells, headings, joins, painting, clicks, scrolling and export.

#include "ugrid/ugctrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QEvent>
#include <QString>

#include "pal/controls/scrollbar.h"
#include "pal/dc.h"
#include "pal/text.h"
#include "zodori.h"

// ---- CUGCell ----

void CUGCell::SetText(const char* text) {
    // A null pointer is stored as an empty string. The kText bit is set either way, so a cell
    // given an empty text counts as having one, and AddInfoFrom will not put a column default's
    // text in its place.
    text_ = text != nullptr ? text : "";
    set_ |= kText;
}

// The text is made with "%g", which keeps six significant digits: 1234567 shows as 1.23457e+06,
// while number_ holds the full value. The data type is marked as set along with the text, so both
// override a column default.
void CUGCell::SetNumber(double value) {
    number_ = value;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    text_ = buf;
    data_type_ = UGCELLDATA_NUMBER;
    set_ |= kText | kDataType;
}

// Takes over just the fields that s has and this cell lacks. If this cell has a text and s has a
// text and a font, missing holds kFont alone: the font is copied and the text stays. number_ has
// no bit of its own and travels with kText.
void CUGCell::AddInfoFrom(const CUGCell& s) {
    const unsigned missing = s.set_ & ~set_;
    if (missing & kText) text_ = s.text_, number_ = s.number_;
    if (missing & kParam) param_ = s.param_;
    if (missing & kDataType) data_type_ = s.data_type_;
    if (missing & kAlign) align_ = s.align_;
    if (missing & kBorder) border_ = s.border_;
    if (missing & kPen) pen_ = s.pen_;
    if (missing & kTextColor) text_color_ = s.text_color_;
    if (missing & kBackColor) back_color_ = s.back_color_;
    if (missing & kFont) font_ = s.font_;
    if (missing & kType) type_ = s.type_;
    if (missing & kTypeEx) type_ex_ = s.type_ex_;
    // Fields taken over count as set from here on, so a second call with another source cannot
    // replace them, and a cell stored back after the merge keeps them as its own.
    set_ |= missing;
}

// ---- cell types ----

namespace {

// The room a cell keeps between its text and each of its side edges.
constexpr int kCellTextMargin = 2;

}  // namespace

// Fills the background, then draws the text with the cell's font, or else the grid's default font.
// An empty text leaves after the fill, so the background still shows. With neither font present,
// the one already selected in the DC is used.
void CUGCellType::DrawText(pal::CDC* dc, pal::RECT* rect, CUGCell* cell, bool lines) {
    if (cell->GetBackColor() != UG_NOCOLOR) dc->FillSolidRect(rect, cell->GetBackColor());
    const char* text = cell->GetText();
    if (text == nullptr || *text == '\0') return;
    pal::CFont* old = nullptr;
    pal::CFont* font =
        cell->GetFont() != nullptr ? cell->GetFont() : (m_ctrl ? m_ctrl->GetDefFont() : nullptr);
    if (font != nullptr) old = dc->SelectObject(font);
    dc->SetBkMode(pal::TRANSPARENT);
    dc->SetTextColor(cell->GetTextColor() != UG_NOCOLOR ? cell->GetTextColor()
                                                        : pal::GetSysColor(pal::COLOR_WINDOWTEXT));
    const short a = cell->GetAlignment();
    pal::UINT format = pal::DT_NOPREFIX;
    // The alignment bits are tested in a fixed order: right wins over centre when both are set,
    // and a cell with neither is drawn to the left.
    if (a & UG_ALIGNRIGHT)
        format |= pal::DT_RIGHT;
    else if (a & UG_ALIGNCENTER)
        format |= pal::DT_CENTER;
    else
        format |= pal::DT_LEFT;
    // The vertical flags are added for single-line text alone, since DrawText honours DT_VCENTER
    // and DT_BOTTOM just together with DT_SINGLELINE. Wrapped text therefore starts at the top of
    // the cell.
    if (lines) {
        format |= pal::DT_WORDBREAK;
    } else {
        format |= pal::DT_SINGLELINE;
        if (a & UG_ALIGNVCENTER)
            format |= pal::DT_VCENTER;
        else if (a & UG_ALIGNBOTTOM)
            format |= pal::DT_BOTTOM;
    }
    // The margins are taken from a copy, because the callers go on to draw the border along the
    // full rectangle. A cell 75 wide leaves 71 for its text.
    pal::RECT rc = *rect;
    rc.left += kCellTextMargin;
    rc.right -= kCellTextMargin;
    dc->DrawText(text, &rc, format);
    if (old != nullptr) dc->SelectObject(old);
}

// Draws the edges whose bits are set, with the cell's own pen or a grey one. rcOut, when given,
// receives the whole rectangle, not one reduced by the border; it is filled before the early
// return, so it is valid for a cell without borders too.
void CUGCellType::DrawBorder(pal::CDC* dc, pal::RECT* rect, pal::RECT* rcOut, CUGCell* cell) {
    if (rcOut != nullptr) *rcOut = *rect;
    const short b = cell->GetBorder();
    if (b == 0) return;
    pal::CPen grey(pal::PS_SOLID, 1, pal::GetSysColor(pal::COLOR_3DFACE));
    pal::CPen* old = dc->SelectObject(cell->GetBorderColor() != nullptr ? cell->GetBorderColor() : &grey);
    const pal::RECT& r = *rect;
    if (b & UG_BDR_LTHIN) dc->MoveTo(r.left, r.top), dc->LineTo(r.left, r.bottom);
    if (b & UG_BDR_TTHIN) dc->MoveTo(r.left, r.top), dc->LineTo(r.right, r.top);
    // The right and bottom of a rectangle lie just outside it, so these two lines are drawn one
    // pixel inside: a cell from 0 to 75 has its right border at 74. Drawn at 75 it would fall into
    // the next cell.
    if (b & UG_BDR_RTHIN) dc->MoveTo(r.right - 1, r.top), dc->LineTo(r.right - 1, r.bottom);
    if (b & UG_BDR_BTHIN) dc->MoveTo(r.left, r.bottom - 1), dc->LineTo(r.right, r.bottom - 1);
    // The old pen must go back before the local grey pen is destroyed at the end of the method, or
    // the DC would be left with a dead pen selected.
    dc->SelectObject(old);
}

void CUGCellType::OnDraw(pal::CDC* dc, pal::RECT* rect, int, long, CUGCell* cell, int, int) {
    DrawText(dc, rect, cell, false);
    DrawBorder(dc, rect, nullptr, cell);
}

void CUGMultiLineType::OnDraw(pal::CDC* dc, pal::RECT* rect, int, long, CUGCell* cell, int, int) {
    DrawText(dc, rect, cell, true);
    DrawBorder(dc, rect, nullptr, cell);
}

// Painting the cell is also what positions the window it hosts. The window is set one pixel inside
// the cell on each side, so that the border drawn afterwards around the cell stays visible.
void CUGWndCellType::OnDraw(pal::CDC* dc, pal::RECT* rect, int, long, CUGCell* cell, int, int) {
    if (cell->GetBackColor() != UG_NOCOLOR) dc->FillSolidRect(rect, cell->GetBackColor());
    if (wnd_ != nullptr && wnd_->IsWindow()) {
        pal::RECT place{rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1};
        // The window lives in the grid or in its data-area window: place it in its parent's
        // coordinates.
        pal::CWnd* parent = wnd_->GetParent();
        // When the parent is the grid itself, the rectangle already has the right coordinates. For
        // another parent it goes through screen coordinates, which both windows share.
        if (m_ctrl != nullptr && parent != nullptr && parent != m_ctrl) {
            m_ctrl->ClientToScreen(&place);
            parent->ScreenToClient(&place);
        }
        wnd_->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
    }
    DrawBorder(dc, rect, nullptr, cell);
}

// The direction of the arrow comes from the cell's extended type value. With a direction set, the
// text gives up 12 pixels on the right so that it cannot run under the arrow; any other value
// draws plain text over the full width.
void CUGSortArrowType::OnDraw(pal::CDC* dc, pal::RECT* rect, int, long, CUGCell* cell, int, int) {
    pal::RECT text = *rect;
    const long dir = cell->GetCellTypeEx();
    if (dir == kAscending || dir == kDescending) text.right -= 12;
    DrawText(dc, &text, cell, false);
    if (dir == kAscending || dir == kDescending) {
        const int cx = rect->right - 8, cy = (rect->top + rect->bottom) / 2;
        const pal::COLORREF c = cell->GetTextColor() != UG_NOCOLOR ? cell->GetTextColor() : 0;
        // The arrow is four stacked bars 1, 3, 5 and 7 pixels wide, centred on cx. Ascending runs
        // from cy - 2 down to cy + 1, which puts the tip on top; descending runs from cy + 1 up to
        // cy - 2, which puts it at the bottom. The widest bar covers right - 11 to right - 5,
        // inside the 12 pixels kept free.
        for (int i = 0; i < 4; ++i) {
            const int y = dir == kAscending ? cy - 2 + i : cy + 1 - i;
            dc->FillSolidRect(cx - i, y, 2 * i + 1, 1, c);
        }
    }
    DrawBorder(dc, rect, nullptr, cell);
}

// ---- the data-area window ----

// Shows the grid's cell area (the grid paints it through a shifted origin) and hands every
// mouse message to the grid in the grid's coordinates.
class CUGGridWnd final : public pal::CWnd {
public:
    explicit CUGGridWnd(CUGCtrl* grid) : grid_(grid) {}

    // Mouse positions arrive relative to this window and are moved by the corner of the cell area.
    // With that corner at (40, 20), a click at (5, 3) reaches the grid as (45, 23), which is what
    // its hit test expects.
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (msg >= pal::WM_MOUSEMOVE && msg <= pal::WM_MBUTTONDBLCLK) {
            const pal::RECT g = grid_->GetGridRect();
            const pal::LPARAM moved =
                pal::MAKELPARAM(pal::GET_X_LPARAM(lParam) + g.left, pal::GET_Y_LPARAM(lParam) + g.top);
            return grid_->WindowProc(msg, wParam, moved);
        }
        // The wheel message goes on unchanged: its position is in screen coordinates, so the shift
        // by the cell area's corner does not apply to it.
        if (msg == pal::WM_MOUSEWHEEL) return grid_->WindowProc(msg, wParam, lParam);
        return pal::CWnd::WindowProc(msg, wParam, lParam);
    }

protected:
    // The origin is moved so that the corner of the cell area lands on this window's (0, 0).
    // PaintAll can then use the same grid coordinates for both windows; the headings it paints
    // fall outside this window and are cut off.
    void OnPaint() override {
        pal::CPaintDC dc(this);
        const pal::RECT g = grid_->GetGridRect();
        dc.SetViewportOrg(-g.left, -g.top);
        grid_->PaintAll(&dc);
    }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }

private:
    // Not owned. The grid holds this window in grid_wnd_, so the pointer refers back to the owner.
    CUGCtrl* grid_;
};

// ---- CUGCtrl ----

CUGCtrl::CUGCtrl() {
    // The built-in text type must be the first one registered: index 0 stands for it, and
    // GetCellType also falls back to it. A new grid starts with one heading row of height 20.
    text_type_.m_ctrl = this;
    types_.push_back(&text_type_);
    th_heights_.push_back(20);
    RefreshDefBorderPen();
}

// The window is destroyed here, while the grid's members still exist, because messages sent during
// the destruction can still reach methods of this class.
CUGCtrl::~CUGCtrl() {
    if (IsWindow()) DestroyWindow();
}

// The class style CS_DBLCLKS is needed for the window to receive double-click messages. OnSetup
// runs once the window exists and before the first layout, so sizes and counts set there are
// already part of it. If creation fails, OnSetup is not called.
pal::BOOL CUGCtrl::CreateGrid(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) {
    if (!CreateEx(0, pal::AfxRegisterWndClass(pal::CS_DBLCLKS), "", style | pal::WS_CHILD, rect, parent, id))
        return pal::FALSE;
    OnSetup();
    AdjustComponentSizes();
    return pal::TRUE;
}

// Registers a type and returns the index by which cells refer to it. The pointer is kept as it is,
// without ownership, so the type has to live as long as the grid uses it.
int CUGCtrl::AddCellType(CUGCellType* type) {
    if (type == nullptr) return -1;
    type->m_ctrl = this;
    // A type added again keeps its index.
    const auto known = std::find(types_.begin(), types_.end(), type);
    if (known != types_.end()) return static_cast<int>(known - types_.begin());
    types_.push_back(type);
    return static_cast<int>(types_.size()) - 1;
}

// An index outside the list gives the text type instead of null, which is why callers use the
// result without a check.
CUGCellType* CUGCtrl::GetCellType(int index) {
    if (index < 0 || index >= static_cast<int>(types_.size())) return &text_type_;
    return types_[static_cast<std::size_t>(index)];
}

// Each size is rounded on its own, halves away from zero: 75 at a factor of 1.5 becomes 113. Two
// such columns take 226 pixels and not 225, so totals must be summed from scaled parts to agree
// with the positions on screen.
int CUGCtrl::Scaled(int base, float factor) const {
    return static_cast<int>(std::lround(static_cast<double>(base) * factor));
}

// The common end of the setters: asks both windows to repaint and brings the scroll bar in line.
// While updates are switched off it does nothing, and EnableUpdate makes up for it with one call
// when they are switched on again.
void CUGCtrl::Invalidate2() {
    if (grid_wnd_ && grid_wnd_->IsWindow() && update_) grid_wnd_->Invalidate(pal::FALSE);
    if (update_ && IsWindow()) {
        Invalidate(pal::FALSE);
        SyncVScroll();
    }
}

// Brings the scroll bar in line with the grid's present state: whether it shows, where it stands,
// and its range and position. Each step compares before it changes anything, so repeated calls,
// including the one at the start of OnPaint, settle without causing further repaints.
void CUGCtrl::SyncVScroll() {
    if (!IsWindow()) return;
    // The filter follows the grid to a new parent. It is needed because a resize of the parent can
    // move the edge at which the grid is cut off, and with it the bar, while the grid's own size
    // stays the same.
    if (QWidget* parent = parentWidget(); parent != watched_parent_) {
        if (watched_parent_) watched_parent_->removeEventFilter(this);
        watched_parent_ = parent;
        if (parent != nullptr) parent->installEventFilter(this);
    }
    const bool shown = VScrollShown();
    // The bar came or went with the rows: the cell area narrows or widens by it, so the
    // components are placed again (and the grid hears of it) before the bar is.
    if (shown != vs_shown_) AdjustComponentSizes();
    if (!shown) {
        if (vscroll_ && vscroll_->IsWindow() && vscroll_->IsWindowVisible())
            vscroll_->ShowWindow(pal::SW_HIDE);
        return;
    }
    const pal::RECT place = GetVScrollRect();
    if (!vscroll_) {
        auto bar = std::make_unique<pal::CScrollBar>();
        // When creation fails, vscroll_ stays empty, so the next call tries again.
        if (!bar->Create(pal::SBS_VERT, place, this, 0)) return;
        vscroll_ = std::move(bar);
    }
    pal::RECT now{};
    vscroll_->GetWindowRect(&now);
    ScreenToClient(&now);
    if (now.left != place.left || now.top != place.top || now.right != place.right ||
        now.bottom != place.bottom) {
        vscroll_->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top,
                             pal::TRUE);
        // Over the cells (the data-area window among them) when the parent cuts the grid off;
        // the cells where it stood before are painted again.
        vscroll_->raise();
        Invalidate(pal::FALSE);
        if (grid_wnd_ && grid_wnd_->IsWindow()) grid_wnd_->Invalidate(pal::FALSE);
    }
    // The scrolled rows are the range, the rows that fit below the top row the page.
    pal::SCROLLINFO want;
    // Positions are row numbers, so top_row_ goes in and comes back without conversion. With 100
    // equal rows, 2 of them locked and room for 10 more, the range is 2 to 99 with a page of 10.
    // The highest position is then 99 - 10 + 1 = 90, the same row LastTopRow gives. nMax is held
    // at or above nMin for a grid with few rows.
    want.fMask = pal::SIF_ALL;
    want.nMin = locked_rows_;
    want.nMax = static_cast<int>(std::max<long>(locked_rows_, rows_ - 1));
    want.nPage = static_cast<pal::UINT>(std::max(1, ScrollRowCount()));
    want.nPos = static_cast<int>(top_row_);
    pal::SCROLLINFO had;
    vscroll_->GetScrollInfo(&had, pal::SIF_ALL);
    if (had.nMin != want.nMin || had.nMax != want.nMax || had.nPage != want.nPage || had.nPos != want.nPos)
        vscroll_->SetScrollInfo(&want, pal::TRUE);
    // SW_SHOWNA shows the bar without activating it.
    if (!vscroll_->IsWindowVisible()) vscroll_->ShowWindow(pal::SW_SHOWNA);
}

// Added columns get a base width of 75 and existing ones keep theirs. The left column is pulled
// back to the last remaining column, or to 0 when there are none.
int CUGCtrl::SetNumberCols(int count, pal::BOOL redraw) {
    if (count < 0) return UG_ERROR;
    col_widths_.resize(static_cast<std::size_t>(count), 75);
    left_col_ = std::min(left_col_, std::max(0, count - 1));
    if (redraw) Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::SetNumberRows(long count, pal::BOOL redraw) {
    if (count < 0) return UG_ERROR;
    if (count < rows_) {
        // Cells and heights of the removed rows are dropped, so rows added again later start out
        // empty. Heading cells have negative row numbers and stay below count, so they survive
        // even a reduction to zero rows.
        std::erase_if(cells_, [count](const auto& e) { return e.first.second >= count; });
        row_heights_.erase(row_heights_.lower_bound(count), row_heights_.end());
    }
    rows_ = count;
    // With no rows left the top row becomes 0 and the current row -1, which the rest of the grid
    // reads as no current row.
    top_row_ = std::clamp(top_row_, 0L, std::max(0L, rows_ - 1));
    if (cur_row_ >= rows_) cur_row_ = rows_ - 1;
    if (redraw) Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::SetTH_NumberRows(int count) {
    if (count < 0) return UG_ERROR;
    // Heading rows are stored outwards from the cells: index 0 is row -1, index 1 is row -2. Added
    // ones start at the default row height, in unscaled units.
    th_heights_.resize(static_cast<std::size_t>(count), row_height_);
    Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::SetTH_Height(int height) {
    if (height < 0) return UG_ERROR;
    if (th_heights_.empty()) th_heights_.push_back(0);
    // The last heading row takes what the others leave.
    int others = 0;
    for (std::size_t i = 1; i < th_heights_.size(); ++i)
        others += th_heights_[i];
    // Index 0 is row -1, the one next to the cells. With other rows of 20 and 30, a height of 80
    // leaves it 30. If the requested height is less than the others already take, it becomes 0 and
    // the heading stays as tall as they are.
    th_heights_[0] = std::max(0, height - others);
    Invalidate2();
    return UG_SUCCESS;
}

// Sums the scaled rows instead of scaling the sum, so that the result agrees with RowTop, which
// subtracts the same rounded heights one by one.
int CUGCtrl::GetTH_Height() const {
    int h = 0;
    for (int v : th_heights_)
        h += Scaled(v, ry_);
    return h;
}

int CUGCtrl::SetTH_RowHeight(int row, int height) {
    // Maps row -1 to index 0 and row -2 to index 1. A data row gives a negative index and is
    // refused by the check that follows.
    const int i = -row - 1;
    if (i < 0 || i >= GetTH_NumberRows() || height < 0) return UG_ERROR;
    th_heights_[static_cast<std::size_t>(i)] = height;
    Invalidate2();
    return UG_SUCCESS;
}

// Measures the heading cells above one column with the font each is drawn in and returns the
// widest, plus the margin on both sides. OnGetCell is called as it is for painting, so texts
// supplied there count too. Without a window there is no DC to measure with, and the result is 0.
int CUGCtrl::GetTH_TextWidth(int col) {
    if (col < 0 || col >= GetNumberCols() || !IsWindow()) return 0;
    pal::CClientDC dc(this);
    int widest = 0;
    for (long row = -1; row >= -GetTH_NumberRows(); --row) {
        CUGCell cell;
        GetCell(col, row, &cell);
        OnGetCell(col, row, &cell);
        const char* text = cell.GetText();
        if (text == nullptr || *text == '\0') continue;
        pal::CFont* font = cell.GetFont() != nullptr ? cell.GetFont() : def_font_;
        pal::CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        const pal::SIZE size = dc.GetTextExtent(text);
        if (old != nullptr) dc.SelectObject(old);
        widest = std::max(widest, static_cast<int>(size.cx) + 2 * kCellTextMargin);
    }
    return widest;
}

int CUGCtrl::SetSH_NumberCols(int count) {
    if (count < 0) return UG_ERROR;
    sh_widths_.resize(static_cast<std::size_t>(count), 40);
    Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::SetSH_Width(int width) {
    if (width < 0) return UG_ERROR;
    if (sh_widths_.empty()) {
        // A width of zero on a grid without heading columns is already met, so no column is
        // created for it.
        if (width == 0) return UG_SUCCESS;
        sh_widths_.push_back(0);
    }
    int others = 0;
    for (std::size_t i = 1; i < sh_widths_.size(); ++i)
        others += sh_widths_[i];
    sh_widths_[0] = std::max(0, width - others);
    Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::GetSH_Width() const {
    int w = 0;
    for (int v : sh_widths_)
        w += Scaled(v, rx_);
    return w;
}

int CUGCtrl::SetSH_ColWidth(int col, int width) {
    const int i = -col - 1;
    if (i < 0 || i >= GetSH_NumberCols() || width < 0) return UG_ERROR;
    sh_widths_[static_cast<std::size_t>(i)] = width;
    Invalidate2();
    return UG_SUCCESS;
}

// The thickness of the bar is used as given and does not pass through Scaled, so the factors of
// SetResizeCell leave it alone.
int CUGCtrl::SetVS_Width(int width) {
    if (width < 0) return UG_ERROR;
    vs_width_ = width;
    Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::SetHS_Height(int height) {
    if (height < 0) return UG_ERROR;
    hs_height_ = height;
    Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::SetDefRowHeight(int height) {
    if (height < 1) return UG_ERROR;
    row_height_ = height;
    Invalidate2();
    return UG_SUCCESS;
}

// The height is stored unscaled. Zero is allowed and hides the row: painting skips empty
// rectangles and HitTest passes over rows without height.
int CUGCtrl::SetRowHeight(long row, int height) {
    if (row < 0 || row >= rows_ || height < 0) return UG_ERROR;
    row_heights_[row] = height;
    Invalidate2();
    return UG_SUCCESS;
}

// Handles heading rows as well as data rows. A heading row that does not exist has height 0; a
// data row without an entry of its own takes the default, so a later change of the default reaches
// exactly those rows.
int CUGCtrl::GetRowHeight(long row) const {
    if (row < 0) {
        const int i = static_cast<int>(-row - 1);
        if (i >= GetTH_NumberRows()) return 0;
        return Scaled(th_heights_[static_cast<std::size_t>(i)], ry_);
    }
    const auto it = row_heights_.find(row);
    return Scaled(it != row_heights_.end() ? it->second : row_height_, ry_);
}

int CUGCtrl::GetRowHeight() const {
    return Scaled(row_height_, ry_);
}

int CUGCtrl::SetColWidth(int col, int width) {
    if (col < 0 || col >= GetNumberCols() || width < 0) return UG_ERROR;
    col_widths_[static_cast<std::size_t>(col)] = width;
    Invalidate2();
    return UG_SUCCESS;
}

// Returns 0 on success and -1 on failure, leaving *width untouched on failure. Negative columns
// are the side heading, with -1 next to the cells. The overload without a pointer turns a failure
// into width 0.
int CUGCtrl::GetColWidth(int col, int* width) const {
    if (width == nullptr) return -1;
    if (col < 0) {
        const int i = -col - 1;
        if (i >= GetSH_NumberCols()) return -1;
        *width = Scaled(sh_widths_[static_cast<std::size_t>(i)], rx_);
        return 0;
    }
    if (col >= GetNumberCols()) return -1;
    *width = Scaled(col_widths_[static_cast<std::size_t>(col)], rx_);
    return 0;
}

int CUGCtrl::GetColWidth(int col) const {
    int w = 0;
    return GetColWidth(col, &w) == 0 ? w : 0;
}

int CUGCtrl::LockRows(int count) {
    if (count < 0) return UG_ERROR;
    locked_rows_ = count;
    // top_row_ is the first row below the locked ones, so it may not lie among them. Locking 2
    // rows while the top row is 0 moves it to 2, with rows 0 and 1 shown above it. In a grid with
    // fewer rows it stops at the last one.
    if (top_row_ < locked_rows_) top_row_ = std::min<long>(locked_rows_, std::max(0L, rows_ - 1));
    Invalidate2();
    return UG_SUCCESS;
}

long CUGCtrl::LastTopRow() const {
    const long first = std::min<long>(locked_rows_, rows_);
    // The last top row is the one from which the remaining rows just fill the cell area: the
    // grid does not scroll past its last page (nor at all while every row fits).
    const pal::RECT g = GetGridRect();
    int room = g.bottom - g.top;
    for (long r = 0; r < locked_rows_ && r < rows_; ++r)
        room -= GetRowHeight(r);
    // Counts upwards from the last row as long as whole rows fit. With room for 100 pixels and ten
    // rows of 30, rows 9, 8 and 7 take 90 and the next would make 120, so the answer is 7. A last
    // row taller than the room still leaves itself as the top row.
    long last = rows_ - 1;
    int used = 0;
    for (long r = rows_ - 1; r >= first; --r) {
        used += GetRowHeight(r);
        if (used > room) break;
        last = r;
    }
    // Keeps the result at or above the first scrolling row, which std::clamp in SetTopRow relies
    // on. In an empty grid last is -1 and the result is 0.
    return std::max(first, last);
}

// Wheel, keys, scroll bar and layout all scroll through here, and a row out of range is moved to
// the nearest allowed one, so they need no checks of their own. When the top row does not change,
// there is neither a repaint nor an OnVScroll notice.
int CUGCtrl::SetTopRow(long row) {
    const long first = std::min<long>(locked_rows_, rows_);
    const long r = std::clamp(row, first, LastTopRow());
    if (r == top_row_) return UG_SUCCESS;
    top_row_ = r;
    Invalidate2();
    OnVScroll(top_row_);
    return UG_SUCCESS;
}

int CUGCtrl::SetLeftCol(int col) {
    if (col < 0 || col >= std::max(1, GetNumberCols())) return UG_ERROR;
    left_col_ = col;
    Invalidate2();
    return UG_SUCCESS;
}

// Decides whether the bar is shown. It works out the room from the client rectangle itself,
// because GetGridRect calls this method and using it here would recurse without end.
bool CUGCtrl::VScrollShown() const {
    if (vs_width_ <= 0) return false;
    if (!vs_auto_hide_) return true;
    pal::RECT rc{0, 0, 0, 0};
    if (IsWindow()) GetClientRect(&rc);
    const int room = rc.bottom - rc.top - GetTH_Height() - hs_height_;
    long total = 0;
    for (long r = 0; r < rows_; ++r) {
        // Stops at the first row that no longer fits. Rows that fill the room exactly still fit:
        // three rows of 30 in 90 pixels need no bar.
        total += GetRowHeight(r);
        if (total > room) return true;
    }
    return false;
}

void CUGCtrl::SetVScrollAutoHide(pal::BOOL on) {
    vs_auto_hide_ = on != 0;
    Invalidate2();
}

pal::RECT CUGCtrl::GetVScrollRect() const {
    if (!VScrollShown()) return pal::RECT{0, 0, 0, 0};
    const pal::RECT g = GetGridRect();
    // The bar sits at the right edge of the visible part. With cells from 0 to 400, a bar 16 wide
    // and a parent that shows the first 300 pixels, it spans 284 to 300; fully visible, it spans
    // 400 to 416. The lower limit keeps it from moving over the side heading.
    const int right = std::clamp(ShownRight(), g.left + vs_width_, g.right + vs_width_);
    return pal::RECT{right - vs_width_, g.top, right, g.bottom};
}

// Gives the right edge of what can be seen, in grid coordinates: the client edge or, for a child
// window, the parent's edge if that comes first. The parent's rectangle goes through screen
// coordinates to reach the grid's.
int CUGCtrl::ShownRight() const {
    pal::RECT rc{0, 0, 0, 0};
    if (!IsWindow()) return rc.right;
    GetClientRect(&rc);
    const pal::CWnd* parent = (GetStyle() & pal::WS_CHILD) != 0 ? GetParent() : nullptr;
    if (parent == nullptr) return rc.right;
    pal::RECT shown{};
    parent->GetClientRect(&shown);
    parent->ClientToScreen(&shown);
    ScreenToClient(&shown);
    return std::min(rc.right, shown.right);
}

// A move within the parent can change how much of the grid is cut off on the right without any
// change of size, so the bar is placed again.
void CUGCtrl::OnMove(int x, int y) {
    pal::CWnd::OnMove(x, y);
    if (update_) SyncVScroll();
}

// Reacts to the parent's resize but does not consume the event; it goes on to the base class like
// the others.
bool CUGCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_parent_ && event->type() == QEvent::Resize && update_) SyncVScroll();
    return pal::CWnd::eventFilter(watched, event);
}

pal::RECT CUGCtrl::GetGridRect() const {
    pal::RECT rc{0, 0, 0, 0};
    if (IsWindow()) GetClientRect(&rc);
    rc.left += GetSH_Width();
    rc.top += GetTH_Height();
    if (VScrollShown()) rc.right -= vs_width_;
    rc.bottom -= hs_height_;
    // Headings and bars can need more than a small window offers. The rectangle then collapses to
    // an empty one instead of turning inside out, so widths and heights computed from it are not
    // negative.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

// Returns -1 for a column that does not exist or is scrolled off to the left. It does not test the
// right edge, so callers compare with the cell area themselves. With the area starting at 40,
// columns 75 wide and left_col_ at 2, column 3 starts at 115.
int CUGCtrl::ColLeft(int col) const {
    const pal::RECT g = GetGridRect();
    if (col < 0) {
        // Heading columns lie left of the cell area: -1 next to it.
        int x = g.left;
        for (int c = -1; c >= col; --c) {
            int w = 0;
            if (GetColWidth(c, &w) != 0) return -1;
            x -= w;
        }
        return x;
    }
    if (col < left_col_ || col >= GetNumberCols()) return -1;
    int x = g.left;
    for (int c = left_col_; c < col; ++c)
        x += GetColWidth(c);
    return x;
}

// Gives the top of a row in grid coordinates, or -1 if it does not exist or is not shown. Heading
// rows are counted upwards from the cell area, locked rows come first below its top, and scrolling
// rows follow from top_row_.
int CUGCtrl::RowTop(long row) const {
    const pal::RECT g = GetGridRect();
    if (row < 0) {
        int y = g.top;
        for (long r = -1; r >= row; --r) {
            if (-r - 1 >= GetTH_NumberRows()) return -1;
            y -= GetRowHeight(r);
        }
        return y;
    }
    if (row >= rows_) return -1;
    int y = g.top;
    for (long r = 0; r < locked_rows_ && r < rows_; ++r) {
        if (r == row) return y;
        y += GetRowHeight(r);
    }
    // Rows between the locked ones and the top row are scrolled out of sight.
    if (row < top_row_) return -1;
    for (long r = std::max<long>(top_row_, locked_rows_); r < row; ++r) {
        y += GetRowHeight(r);
        // Ends the walk once it has passed the bottom, so asking for a row far below costs no more
        // than a screenful of rows.
        if (y > g.bottom) return -1;
    }
    return y;
}

// Counts the scrolling rows that fit completely, and at least 1 so that paging moves on even when
// a single row is taller than the area.
int CUGCtrl::ScrollRowCount() const {
    const pal::RECT g = GetGridRect();
    int y = g.top, n = 0;
    for (long r = 0; r < locked_rows_ && r < rows_; ++r)
        y += GetRowHeight(r);
    for (long r = std::max<long>(top_row_, locked_rows_); r < rows_; ++r) {
        y += GetRowHeight(r);
        if (y > g.bottom) break;
        ++n;
    }
    return std::max(1, n);
}

// Unlike ScrollRowCount, this includes a row that is cut off at the bottom. In an area of 100
// pixels with rows of 30 and the top row at 0, three rows fit, but the bottom row is 3, which
// starts at 90.
long CUGCtrl::GetBottomRow() const {
    if (rows_ == 0) return -1;
    const pal::RECT g = GetGridRect();
    int y = g.top;
    long last = -1;
    for (long r = 0; r < locked_rows_ && r < rows_; ++r) {
        last = r;
        y += GetRowHeight(r);
    }
    for (long r = std::max<long>(top_row_, locked_rows_); r < rows_ && y < g.bottom; ++r) {
        last = r;
        y += GetRowHeight(r);
    }
    return last;
}

void CUGCtrl::AdjustComponentSizes() {
    // vs_shown_ must be updated before anything is invalidated: Invalidate2 leads to SyncVScroll,
    // which calls this method again whenever the two disagree.
    vs_shown_ = VScrollShown();
    pal::RECT client{0, 0, 0, 0};
    if (IsWindow()) GetClientRect(&client);
    pal::RECT grid = GetGridRect();
    pal::RECT top{grid.left, client.top, grid.right, grid.top};
    pal::RECT side{client.left, grid.top, grid.left, grid.bottom};
    pal::RECT corner{client.left, client.top, grid.left, grid.top};
    pal::RECT vs{grid.right, grid.top, client.right, grid.bottom};
    pal::RECT hs{grid.left, grid.bottom, grid.right, client.bottom};
    pal::RECT tabs{0, 0, 0, 0};
    // The hook receives the rectangles by pointer and may change them. Of these, the cell area's
    // rectangle is the one applied afterwards, to the data-area window.
    OnAdjustComponentSizes(&grid, &top, &side, &corner, &vs, &hs, &tabs);
    if (grid_wnd_ && grid_wnd_->IsWindow())
        grid_wnd_->MoveWindow(grid.left, grid.top, grid.right - grid.left, grid.bottom - grid.top,
                              pal::FALSE);
    // A taller cell area holds more rows below the top row: a top row past the last page comes
    // back up, so that no row above it stays hidden once the bar that reached it has gone.
    if (top_row_ > LastTopRow()) {
        SetTopRow(top_row_);
        return;
    }
    Invalidate2();
}

// ---- fonts and pens ----

int CUGCtrl::AddFont(const char* face, int height, int weight) {
    pal::LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    // Copying one byte less than the field holds leaves the terminating zero from the
    // initialisation in place, even for a name that is too long.
    if (face != nullptr) std::strncpy(lf.lfFaceName, face, sizeof(lf.lfFaceName) - 1);
    return AddFont(lf);
}

int CUGCtrl::AddFont(const pal::LOGFONT& lf) {
    auto font = std::make_unique<pal::CFont>();
    if (!font->CreateFontIndirect(&lf)) return -1;
    // The fonts are held through pointers, so a CFont* from GetFont stays valid when the list
    // grows. The index is the position in order of creation.
    fonts_.push_back(std::move(font));
    return static_cast<int>(fonts_.size()) - 1;
}

pal::CFont* CUGCtrl::GetFont(int index) {
    if (index < 0 || index >= static_cast<int>(fonts_.size())) return nullptr;
    return fonts_[static_cast<std::size_t>(index)].get();
}

int CUGCtrl::SetDefFont(int index) {
    pal::CFont* font = GetFont(index);
    if (font == nullptr) return UG_ERROR;
    return SetDefFont(font);
}

// The grid keeps just the pointer; a font passed in from outside must outlive its use here.
int CUGCtrl::SetDefFont(pal::CFont* font) {
    if (font == nullptr) return UG_ERROR;
    def_font_ = font;
    if (IsWindow()) SetFont(font, pal::FALSE);
    Invalidate2();
    return UG_SUCCESS;
}

void CUGCtrl::SetResizeCell(float rx, float ry) {
    // Written with a negated comparison so that NaN is refused along with zero and negative
    // factors. TrackSizing divides by these factors, so they have to stay positive.
    if (!(rx > 0.0f) || !(ry > 0.0f)) return;
    rx_ = rx;
    ry_ = ry;
    Invalidate2();
}

void CUGCtrl::SetResizeFont(const char* face, int height, int /*unused*/, int weight) {
    pal::LOGFONT lf{};
    // A negative lfHeight asks for the height of the characters, without the internal leading, so
    // the sign of the argument does not matter.
    lf.lfHeight = -std::abs(height);
    lf.lfWeight = weight;
    if (face != nullptr) std::strncpy(lf.lfFaceName, face, sizeof(lf.lfFaceName) - 1);
    auto font = std::make_unique<pal::CFont>();
    if (!font->CreateFontIndirect(&lf)) return;
    // The new font replaces the old one just after it has been created, so a failure leaves the
    // grid as it was. The assignment destroys the previous resize font, to which def_font_ may
    // still point, so def_font_ has to be set right after.
    resize_font_ = std::move(font);
    def_font_ = resize_font_.get();
    if (IsWindow()) SetFont(def_font_, pal::TRUE);
}

int CUGCtrl::RemakeDefFont(const pal::LOGFONT& lf) {
    if (fonts_.empty()) {
        if (AddFont(lf) != 0) return UG_ERROR;
    } else {
        // The first font is rebuilt inside the same CFont object. Its address does not change, so
        // cells that already point to it are drawn with the new font.
        pal::CFont* font = fonts_.front().get();
        font->DeleteObject();
        if (!font->CreateFontIndirect(&lf)) return UG_ERROR;
    }
    return SetDefFont(0);
}

// Creates the data-area window on first request; until then the grid paints its cells itself. The
// result is null before the grid has a window and when creation fails, and a later call tries
// again.
pal::CWnd* CUGCtrl::GetGridWnd() {
    if (!IsWindow()) return nullptr;
    if (!grid_wnd_) {
        auto wnd = std::make_unique<CUGGridWnd>(this);
        const pal::RECT g = GetGridRect();
        if (!wnd->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS, g, this, 0))
            return nullptr;
        grid_wnd_ = std::move(wnd);
    }
    return grid_wnd_.get();
}

void CUGCtrl::RefreshDefBorderPen() {
    // The old pen is released first, as the same object then takes the new one. The constructor
    // calls this too, when there is no window yet and the repaint request has no effect.
    def_pen_.DeleteObject();
    def_pen_.CreatePen(pal::PS_SOLID, 1, pal::GetSysColor(pal::COLOR_3DFACE));
    Invalidate2();
}

// ---- look ----

int CUGCtrl::JoinCells(int c1, long r1, int c2, long r2) {
    // The two corners may be given in any order; they are sorted first, so the overlap test and
    // the stored range can rely on c1 <= c2 and r1 <= r2.
    if (c2 < c1) std::swap(c1, c2);
    if (r2 < r1) std::swap(r1, r2);
    if (!ValidCell(c1, r1) || !ValidCell(c2, r2)) return UG_ERROR;
    // Removes each older join that shares a cell with the new one, so a cell belongs to at most
    // one join. A join from (1, 1) to (2, 2) goes when (2, 2) to (3, 3) is joined, since both
    // contain (2, 2).
    std::erase_if(joins_, [&](const Join& j) { return !(j.c2 < c1 || c2 < j.c1 || j.r2 < r1 || r2 < j.r1); });
    joins_.push_back({c1, r1, c2, r2});
    Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::UnJoinCells(int col, long row) {
    const auto n = std::erase_if(
        joins_, [&](const Join& j) { return col >= j.c1 && col <= j.c2 && row >= j.r1 && row <= j.r2; });
    Invalidate2();
    return n > 0 ? UG_SUCCESS : UG_ERROR;
}

// col and row are both input and output: a cell anywhere in a join is replaced by the join's first
// cell. Outside a join they stay unchanged, so callers can go on using them whatever the result.
bool CUGCtrl::GetJoinRange(int* col, long* row, int* col2, long* row2) const {
    for (const Join& j : joins_)
        if (*col >= j.c1 && *col <= j.c2 && *row >= j.r1 && *row <= j.r2) {
            *col = j.c1, *row = j.r1;
            if (col2 != nullptr) *col2 = j.c2;
            if (row2 != nullptr) *row2 = j.r2;
            return true;
        }
    return false;
}

void CUGCtrl::EnableUpdate(pal::BOOL on) {
    update_ = on != 0;
    if (update_) Invalidate2();
}

void CUGCtrl::RedrawAll() {
    Invalidate2();
}

void CUGCtrl::RedrawRow(long row) {
    if (!update_ || !IsWindow()) return;
    const int y = RowTop(row);
    if (y < 0) return;
    pal::RECT client;
    GetClientRect(&client);
    pal::RECT rc{client.left, y, client.right, y + GetRowHeight(row)};
    InvalidateRect(&rc, pal::FALSE);
    // The data-area window has its own coordinates and is repainted whole, while the grid needs
    // just the strip of this row.
    if (grid_wnd_ && grid_wnd_->IsWindow()) grid_wnd_->Invalidate(pal::FALSE);
}

void CUGCtrl::RedrawCell(int col, long row) {
    if (!update_ || !IsWindow()) return;
    pal::RECT rc;
    if (GetCellRect(col, row, &rc) == UG_SUCCESS) InvalidateRect(&rc, pal::FALSE);
    if (grid_wnd_ && grid_wnd_->IsWindow()) grid_wnd_->Invalidate(pal::FALSE);
}

// Makes a data cell the current one; headings are refused. The position is stored before
// scrolling, so whatever SetTopRow sets off sees the new cell. The old row is repainted to lose
// its marking and the new one to gain it, and OnFetchCell comes last.
int CUGCtrl::GotoCell(int col, long row) {
    if (col < 0 || row < 0 || !ValidCell(col, row)) return UG_ERROR;
    const long old = cur_row_;
    cur_col_ = col;
    cur_row_ = row;
    // Locked rows are visible without scrolling. Other rows scroll when they lie above the top row
    // or below the last one that shows at least in part.
    if (row >= locked_rows_ && (row < top_row_ || row > GetBottomRow())) SetTopRow(row);
    RedrawRow(old);
    RedrawRow(row);
    OnFetchCell(col, row);
    return UG_SUCCESS;
}

// ---- cells ----

bool CUGCtrl::ValidCell(int col, long row) const {
    // Headings are valid cells with negative numbers. With one heading row, -1 maps to index 0 and
    // is valid, while -2 maps to 1 and is not.
    const bool c = col >= 0 ? col < GetNumberCols() : -col - 1 < GetSH_NumberCols();
    const bool r = row >= 0 ? row < rows_ : -row - 1 < GetTH_NumberRows();
    return c && r;
}

CUGCell& CUGCtrl::Slot(int col, long row) {
    return cells_[{col, row}];
}

int CUGCtrl::GetCell(int col, long row, CUGCell* cell) const {
    if (cell == nullptr || !ValidCell(col, row)) return UG_ERROR;
    const auto it = cells_.find({col, row});
    *cell = it != cells_.end() ? it->second : CUGCell();
    // The column default fills in what the cell itself leaves open. Heading cells do not take it,
    // so a default colour or font for a column stays below its heading. The caller gets a merged
    // copy, not the stored cell.
    const auto def = col_defaults_.find(col);
    if (def != col_defaults_.end() && row >= 0) cell->AddInfoFrom(def->second);
    return UG_SUCCESS;
}

int CUGCtrl::SetCell(int col, long row, CUGCell* cell) {
    if (cell == nullptr || !ValidCell(col, row)) return UG_ERROR;
    // OnSetCell runs before the cell is stored and gets the pointer, so changes it makes to the
    // cell are stored as well.
    OnSetCell(col, row, cell);
    Slot(col, row) = *cell;
    RedrawCell(col, row);
    return UG_SUCCESS;
}

// For a joined cell the result is the rectangle of the whole join, whichever of its cells was
// asked for. The call fails when the first column or row of that range has no position on screen.
int CUGCtrl::GetCellRect(int col, long row, pal::RECT* rect) const {
    if (rect == nullptr || !ValidCell(col, row)) return UG_ERROR;
    int c2 = col;
    long r2 = row;
    int c1 = col;
    long r1 = row;
    GetJoinRange(&c1, &r1, &c2, &r2);
    const int x = ColLeft(c1), y = RowTop(r1);
    if (x < 0 || y < 0) return UG_ERROR;
    int w = 0, h = 0;
    for (int c = c1; c <= c2; ++c)
        w += GetColWidth(c);
    for (long r = r1; r <= r2; ++r)
        h += GetRowHeight(r);
    *rect = pal::RECT{x, y, x + w, y + h};
    return UG_SUCCESS;
}

namespace {
// Reads the merged cell, changes one field and stores it back. The column defaults merged in by
// GetCell become part of the stored cell, so a later SetColDefault no longer affects those fields.
// The store goes through SetCell, which brings the OnSetCell hook and the repaint with it.
template <class Fn>
int UgQuickSet(CUGCtrl* grid, int col, long row, Fn fn) {
    CUGCell cell;
    if (grid->GetCell(col, row, &cell) != UG_SUCCESS) return UG_ERROR;
    fn(cell);
    return grid->SetCell(col, row, &cell);
}
}  // namespace

int CUGCtrl::QuickSetText(int col, long row, const char* text) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetText(text); });
}

// Looks up the text without building a merged copy: the cell's own if it was set, even if empty,
// and otherwise the column default. The pointer comes from the stored cell, so it should not be
// kept across a change of that cell. Texts supplied by OnGetCell are not seen here.
const char* CUGCtrl::QuickGetText(int col, long row) const {
    const auto it = cells_.find({col, row});
    if (it != cells_.end() && (it->second.set_ & CUGCell::kText)) return it->second.GetText();
    const auto def = col_defaults_.find(col);
    if (def != col_defaults_.end() && row >= 0) return def->second.GetText();
    return "";
}

int CUGCtrl::QuickSetNumber(int col, long row, double number) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetNumber(number); });
}
int CUGCtrl::QuickSetAlignment(int col, long row, short align) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetAlignment(align); });
}
int CUGCtrl::QuickSetBorder(int col, long row, short border) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetBorder(border); });
}
int CUGCtrl::QuickSetBorderColor(int col, long row, pal::CPen* pen) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetBorderColor(pen); });
}
int CUGCtrl::QuickSetBackColor(int col, long row, pal::COLORREF color) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetBackColor(color); });
}
int CUGCtrl::QuickSetTextColor(int col, long row, pal::COLORREF color) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetTextColor(color); });
}
int CUGCtrl::QuickSetFont(int col, long row, int index) {
    pal::CFont* font = GetFont(index);
    // An unknown index is refused before the cell is touched, so the cell keeps its font.
    if (font == nullptr) return UG_ERROR;
    return QuickSetFont(col, row, font);
}
int CUGCtrl::QuickSetFont(int col, long row, pal::CFont* font) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetFont(font); });
}
int CUGCtrl::QuickSetCellType(int col, long row, int index) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetCellType(index); });
}
int CUGCtrl::QuickSetCellTypeEx(int col, long row, long ex) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetCellTypeEx(ex); });
}
int CUGCtrl::QuickSetParam(int col, long row, long param) {
    return UgQuickSet(this, col, row, [&](CUGCell& c) { c.SetParam(param); });
}

int CUGCtrl::GetColDefault(int col, CUGCell* cell) const {
    if (cell == nullptr || col < 0 || col >= GetNumberCols()) return UG_ERROR;
    const auto it = col_defaults_.find(col);
    *cell = it != col_defaults_.end() ? it->second : CUGCell();
    return UG_SUCCESS;
}

// The default is stored once and merged in whenever a cell is read; cells already stored are not
// rewritten.
int CUGCtrl::SetColDefault(int col, CUGCell* cell) {
    if (cell == nullptr || col < 0 || col >= GetNumberCols()) return UG_ERROR;
    col_defaults_[col] = *cell;
    Invalidate2();
    return UG_SUCCESS;
}

// Finds the cell under a point given in grid coordinates, headings included. The column is found
// first, then the row. col and row are written just on success, and for a joined cell they name
// the join's first cell.
bool CUGCtrl::HitTest(pal::POINT p, int* col, long* row) const {
    const pal::RECT g = GetGridRect();
    if (p.x >= g.right || p.y >= g.bottom) return false;
    int c = 0;
    bool found = false;
    if (p.x < g.left) {
        for (int i = -1; - i - 1 < GetSH_NumberCols(); --i) {
            const int x = ColLeft(i);
            if (p.x >= x && p.x < x + GetColWidth(i)) c = i, found = true;
        }
    } else {
        for (int i = left_col_; i < GetNumberCols(); ++i) {
            const int x = ColLeft(i), w = GetColWidth(i);
            if (w > 0 && p.x >= x && p.x < x + w) {
                c = i, found = true;
                break;
            }
        }
    }
    if (!found) return false;
    long r = 0;
    found = false;
    if (p.y < g.top) {
        for (long i = -1; - i - 1 < GetTH_NumberRows(); --i) {
            const int y = RowTop(i);
            if (p.y >= y && p.y < y + GetRowHeight(i)) r = i, found = true;
        }
    } else {
        for (long i = 0; i < rows_; ++i) {
            // Jumps from the locked rows to the top row. With 2 locked rows and the top row at 50,
            // the loop visits 0, 1, 50, 51 and so on.
            if (i >= locked_rows_ && i < top_row_) i = top_row_;
            if (i >= rows_) break;
            const int y = RowTop(i);
            // No position from here on means the rows have passed the bottom of the cell area, so
            // none of those that follow can match.
            if (y < 0) break;
            const int h = GetRowHeight(i);
            if (h > 0 && p.y >= y && p.y < y + h) {
                r = i, found = true;
                break;
            }
        }
    }
    if (!found) return false;
    GetJoinRange(&c, &r, nullptr, nullptr);
    *col = c;
    *row = r;
    return true;
}

// ---- rows ----

void CUGCtrl::ShiftRows(long row, long by) {
    // The keys of a map cannot be changed in place, so the cells move into a new one. For a row
    // inserted at 3, cells of row 3 become row 4, while rows 0 to 2 and the headings with their
    // negative numbers keep their keys.
    std::map<Key, CUGCell> moved;
    for (auto& [key, cell] : cells_) {
        if (key.second < row) {
            moved.emplace(key, std::move(cell));
        } else if (key.second + by >= row) {
            moved.emplace(Key{key.first, key.second + by}, std::move(cell));
        }
    }
    cells_ = std::move(moved);
    std::map<long, int> heights;
    for (const auto& [r, h] : row_heights_) {
        if (r < row)
            heights[r] = h;
        else if (r + by >= row)
            heights[r + by] = h;
    }
    row_heights_ = std::move(heights);
    for (Join& j : joins_)
        if (j.r1 >= row) j.r1 += by, j.r2 += by;
    std::erase_if(joins_, [row](const Join& j) { return j.r1 < row && j.r1 >= 0 && j.r2 >= row; });
}

int CUGCtrl::AppendRow() {
    return SetNumberRows(rows_ + 1, pal::TRUE);
}

int CUGCtrl::InsertRow(long row) {
    // row may equal the row count, in which case the new row goes at the end.
    if (row < 0 || row > rows_) return UG_ERROR;
    ++rows_;
    ShiftRows(row, 1);
    // The current row moves down with its content, so the same data stays current.
    if (cur_row_ >= row) ++cur_row_;
    Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::DeleteRow(long row) {
    if (row < 0 || row >= rows_) return UG_ERROR;
    std::erase_if(cells_, [row](const auto& e) { return e.first.second == row; });
    row_heights_.erase(row);
    // A join that includes the deleted row is dissolved as a whole, not shortened.
    std::erase_if(joins_, [row](const Join& j) { return j.r1 <= row && j.r2 >= row; });
    ShiftRows(row + 1, -1);
    --rows_;
    // Deleting the current row leaves no current row. If it lay further down, its number drops by
    // one.
    if (cur_row_ == row)
        cur_row_ = -1;
    else if (cur_row_ > row)
        --cur_row_;
    top_row_ = std::clamp(top_row_, 0L, std::max(0L, rows_ - 1));
    Invalidate2();
    return UG_SUCCESS;
}

int CUGCtrl::DeleteAll() {
    return SetNumberRows(0, pal::TRUE);
}

// Index 0 is the one accepted. The contents of the data rows are dropped; heading cells, row count
// and row heights stay.
int CUGCtrl::RemoveDataSource(int index) {
    if (index != 0) return UG_ERROR;
    std::erase_if(cells_, [](const auto& e) { return e.first.second >= 0; });
    Invalidate2();
    return UG_SUCCESS;
}

// ---- export ----

int CUGCtrl::ExportToExcel() {
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr) return UG_ERROR;
    const int cols = GetNumberCols();
    exporter->SetSize(cols, static_cast<int>(rows_) + 1);
    for (int c = 0; c < cols; ++c) {
        exporter->SetColumnWidth(c, GetColWidth(c));
        CUGCell cell;
        GetCell(c, -1, &cell);
        OnGetCell(c, -1, &cell);
        exporter->SetHeaderCell(c, 0, cell.GetText(), 1, 0x20000000, 0x20000000);
    }
    for (long r = 0; r < rows_; ++r)
        for (int c = 0; c < cols; ++c) {
            CUGCell cell;
            GetCell(c, r, &cell);
            OnGetCell(c, r, &cell);
            const short a = cell.GetAlignment();
            // The exporter is given 2 for right, 1 for centred and 0 for left; right wins when
            // both bits are set, as in DrawText.
            const int align = (a & UG_ALIGNRIGHT) ? 2 : (a & UG_ALIGNCENTER) ? 1 : 0;
            exporter->SetCell(c, static_cast<int>(r) + 1, cell.GetText(), align,
                              UGExportColor(cell.GetTextColor()), UGExportColor(cell.GetBackColor()));
        }
    exporter->ExportToExcel();
    return UG_SUCCESS;
}

// ---- notifications ----

void CUGCtrl::OnLClicked(int, long, int, pal::RECT*, pal::POINT*, int) {}
void CUGCtrl::OnRClicked(int, long, int, pal::RECT*, pal::POINT*, int) {}
void CUGCtrl::OnDClicked(int, long, pal::RECT*, pal::POINT*, int) {}
void CUGCtrl::OnTH_LClicked(int, long, int, pal::RECT*, pal::POINT*, int) {}
void CUGCtrl::OnTH_RClicked(int, long, int, pal::RECT*, pal::POINT*, int) {}
void CUGCtrl::OnSH_LClicked(int, long, int, pal::RECT*, pal::POINT*, int) {}
void CUGCtrl::OnMouseMove(int, long, pal::POINT*, pal::UINT, int) {}

void CUGCtrl::OnDrawFocusRect(pal::CDC* dc, pal::RECT* rect) {
    pal::CPen pen(pal::PS_DOT, 1, 0);
    pal::CPen* old = dc->SelectObject(&pen);
    // LineTo leaves out its end point, so each corner is drawn by the line that starts there. The
    // right and bottom edges lie one pixel inside the rectangle.
    dc->MoveTo(rect->left, rect->top);
    dc->LineTo(rect->right - 1, rect->top);
    dc->LineTo(rect->right - 1, rect->bottom - 1);
    dc->LineTo(rect->left, rect->bottom - 1);
    dc->LineTo(rect->left, rect->top);
    dc->SelectObject(old);
}

// By default the hint is the text stored for the cell or its column default, and an empty one
// counts as no hint. An override can supply another text and return nonzero to have it shown.
int CUGCtrl::OnHint(int col, long row, int section, std::string* string) {
    static_cast<void>(section);
    if (string == nullptr) return 0;
    *string = QuickGetText(col, row);
    return string->empty() ? 0 : 1;
}

std::string CUGCtrl::GetHintText(int col, long row) {
    if (!use_hints_ || !ValidCell(col, row)) return {};
    std::string text;
    // The corner, where both numbers are negative, counts as top heading, because the row is
    // tested first.
    const int section = row < 0 ? UG_TOPHEADING : (col < 0 ? UG_SIDEHEADING : UG_GRID);
    if (!OnHint(col, row, section, &text)) return {};
    return text;
}

// ---- window messages ----

pal::BOOL CUGCtrl::OnEraseBkgnd(pal::CDC*) {
    // Reports the background as done, because PaintAll fills the whole client area itself; erasing
    // first would add a visible flash.
    return pal::TRUE;
}

void CUGCtrl::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    AdjustComponentSizes();
}

void CUGCtrl::PaintCell(pal::CDC* dc, int col, long row, pal::RECT rect) {
    CUGCell cell;
    GetCell(col, row, &cell);
    // The hook works on a local copy after the stored cell and the column default are merged, so
    // what it changes shows on screen but is not stored.
    OnGetCell(col, row, &cell);
    const bool current = row >= 0 && row == cur_row_ && (col == cur_col_ || highlight_row_);
    // A background of the cell's own wins over the highlight. The fallbacks run in order,
    // highlight, heading face, then window colour, so the type is handed a cell that has had each
    // of them applied where no colour was set.
    if (current && (highlight_row_ || (cur_cell_mode_ & 2) != 0) && cell.GetBackColor() == UG_NOCOLOR)
        cell.SetBackColor(pal::GetSysColor(pal::COLOR_HIGHLIGHT));
    if (row < 0 && cell.GetBackColor() == UG_NOCOLOR) cell.SetBackColor(pal::GetSysColor(pal::COLOR_3DFACE));
    if (cell.GetBackColor() == UG_NOCOLOR) cell.SetBackColor(pal::GetSysColor(pal::COLOR_WINDOW));
    GetCellType(cell.GetCellType())->OnDraw(dc, &rect, col, row, &cell, current ? 1 : 0, current ? 1 : 0);
}

void CUGCtrl::PaintScrollBar(pal::CDC* dc) {
    // The bar's column beside the top heading; the bar control covers the rest of it.
    if (!VScrollShown()) return;
    const pal::RECT bar = GetVScrollRect();
    pal::RECT client;
    GetClientRect(&client);
    pal::RECT strip{bar.left, client.top, bar.right, bar.bottom};
    dc->FillSolidRect(&strip, pal::GetSysColor(pal::COLOR_SCROLLBAR));
}

void CUGCtrl::OnPaint() {
    // Rows or sizes changed without a redraw reach the bar here.
    SyncVScroll();
    pal::CPaintDC dc(this);
    PaintAll(&dc);
}

// Paints headings, locked rows and scrolling rows in grid coordinates, for the grid itself and for
// the data-area window, which shifts its origin beforehand.
void CUGCtrl::PaintAll(pal::CDC* dcp) {
    pal::CDC& dc = *dcp;
    pal::RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, pal::GetSysColor(pal::COLOR_WINDOW));
    const pal::RECT g = GetGridRect();
    std::vector<std::pair<int, long>> done;  // joined ranges painted once
    auto paint = [&](int c, long r) {
        int c1 = c;
        long r1 = r;
        if (GetJoinRange(&c1, &r1, nullptr, nullptr)) {
            // A join is painted once, over its whole rectangle, when the first of its visible
            // cells comes up. It is remembered by its first cell, so its other cells are skipped.
            if (std::find(done.begin(), done.end(), std::make_pair(c1, r1)) != done.end()) return;
            done.emplace_back(c1, r1);
        }
        pal::RECT rc;
        if (GetCellRect(c1, r1, &rc) != UG_SUCCESS || rc.right <= rc.left || rc.bottom <= rc.top) return;
        PaintCell(&dc, c1, r1, rc);
    };
    std::vector<long> rows;
    for (long r = -GetTH_NumberRows(); r < 0; ++r)
        rows.push_back(r);
    for (long r = 0; r < locked_rows_ && r < rows_; ++r)
        rows.push_back(r);
    for (long r = std::max<long>(top_row_, locked_rows_); r < rows_; ++r) {
        const int y = RowTop(r);
        // Ends the list at the first row that starts at or below the bottom, so the cost depends
        // on the rows in view and not on the size of the grid.
        if (y < 0 || y >= g.bottom) break;
        rows.push_back(r);
    }
    for (long r : rows) {
        for (int c = -GetSH_NumberCols(); c < 0; ++c)
            paint(c, r);
        for (int c = left_col_; c < GetNumberCols(); ++c) {
            const int x = ColLeft(c);
            if (x < 0 || x >= g.right) break;
            paint(c, r);
        }
    }
    // The focus rectangle comes after the cells, since a neighbour painted later could cover its
    // edges. It is left out when the whole row is highlighted.
    if (cur_row_ >= 0 && cur_col_ >= 0 && !highlight_row_ && (cur_cell_mode_ & 1) != 0) {
        pal::RECT rc;
        if (GetCellRect(cur_col_, cur_row_, &rc) == UG_SUCCESS) OnDrawFocusRect(&dc, &rc);
    }
    PaintScrollBar(dcp);
}

// Sends a click to the handler for the part that was hit. button is 0 for left, 1 for right and 2
// for a double click; updn is 1 for a press and 0 for a release. The corner goes to the top
// heading, because the row is tested first.
void CUGCtrl::Click(int button, int updn, pal::CPoint point) {
    int col = 0;
    long row = 0;
    if (!HitTest(point, &col, &row)) return;
    pal::RECT rc{};
    GetCellRect(col, row, &rc);
    pal::POINT p = point;
    if (row < 0) {
        if (button == 0) OnTH_LClicked(col, row, updn, &rc, &p, 0);
        if (button == 1) OnTH_RClicked(col, row, updn, &rc, &p, 0);
        return;
    }
    if (col < 0) {
        if (button == 0) OnSH_LClicked(col, row, updn, &rc, &p, 0);
        return;
    }
    // A press makes the cell current before the click is reported, so the handlers already find
    // the new position. A release leaves the current cell as it is.
    if (updn == 1 && (col != cur_col_ || row != cur_row_)) GotoCell(col, row);
    // The cell's type sees a click first; what it handled reaches the grid as processed.
    CUGCell cell;
    GetCell(col, row, &cell);
    CUGCellType* type = GetCellType(cell.GetCellType());
    int processed = 0;
    if (button == 0) {
        processed = type->OnLClicked(col, row, updn, &rc, &p) ? 1 : 0;
        OnLClicked(col, row, updn, &rc, &p, processed);
    }
    if (button == 1) OnRClicked(col, row, updn, &rc, &p, 0);
    if (button == 2) {
        processed = type->OnDClicked(col, row, &rc, &p) ? 1 : 0;
        OnDClicked(col, row, &rc, &p, processed);
    }
}

// Checks whether a press lies on an edge that can be dragged and, if so, records what is being
// sized, its size on screen and the starting point. An edge is caught within 2 pixels on either
// side, and the OnCanSize hooks can refuse it.
bool CUGCtrl::StartSizing(pal::CPoint p) {
    constexpr int kEdge = 2;
    const pal::RECT g = GetGridRect();
    auto near = [](int a, int b) { return a >= b - kEdge && a <= b + kEdge; };
    sizing_ = Sizing::None;
    if (p.y < g.top && p.x >= g.left) {
        for (int c = left_col_; c < GetNumberCols(); ++c) {
            const int x = ColLeft(c);
            if (x < 0) break;
            if (near(p.x, x + GetColWidth(c)) && OnCanSizeCol(c) != 0) {
                sizing_ = Sizing::Col, sizing_index_ = c, sizing_base_ = GetColWidth(c);
                break;
            }
        }
    } else if (p.x < g.left && p.y >= g.top) {
        for (long r = 0; r < rows_; ++r) {
            const int y = RowTop(r);
            // Goes on instead of stopping, because rows scrolled out between the locked ones and
            // the top row have no position while later rows do.
            if (y < 0) continue;
            if (near(p.y, y + GetRowHeight(r)) && OnCanSizeRow(r) != 0) {
                sizing_ = Sizing::Row, sizing_index_ = r, sizing_base_ = GetRowHeight(r);
                break;
            }
        }
    }
    // The heading as a whole is tried after the single columns and rows, so it does not take over
    // an edge that one of them has already claimed.
    if (sizing_ == Sizing::None && near(p.y, g.top) && p.x >= g.left && GetTH_NumberRows() > 0 &&
        OnCanSizeTopHdg() != 0)
        sizing_ = Sizing::TopHdg, sizing_base_ = GetTH_Height();
    if (sizing_ == Sizing::None && near(p.x, g.left) && g.left > 0 && p.y >= g.top && OnCanSizeSideHdg() != 0)
        sizing_ = Sizing::SideHdg, sizing_base_ = GetSH_Width();
    if (sizing_ == Sizing::None) return false;
    sizing_from_ = sizing_ == Sizing::Col || sizing_ == Sizing::SideHdg ? p.x : p.y;
    // With the mouse captured, the drag continues when the pointer leaves the window, and the
    // release that ends it arrives here as well.
    SetCapture();
    return true;
}

void CUGCtrl::TrackSizing(pal::CPoint p) {
    const bool across = sizing_ == Sizing::Col || sizing_ == Sizing::SideHdg;
    // The size is computed from the start of the drag and not from the last move, so rounding does
    // not add up. A column of base width 75 at a factor of 1.5 shows 113 pixels; dragged 37 to the
    // right it shows 150, which goes back to a base width of 100.
    const int shown = std::max(0, sizing_base_ + (across ? p.x : p.y) - sizing_from_);
    // Back to a base size, which the scale of SetResizeCell multiplies again.
    const int base = static_cast<int>(std::lround(shown / static_cast<double>(across ? rx_ : ry_)));
    switch (sizing_) {
        case Sizing::Col:
            SetColWidth(static_cast<int>(sizing_index_), base);
            break;
        case Sizing::Row:
            SetRowHeight(sizing_index_, base);
            break;
        case Sizing::TopHdg:
            SetTH_Height(base);
            break;
        case Sizing::SideHdg:
            SetSH_Width(base);
            break;
        case Sizing::None:
            return;
    }
    // The setters ask for a repaint but do not move the data-area window when a heading changes
    // size, so the components are placed again here.
    AdjustComponentSizes();
}

void CUGCtrl::OnLButtonDown(pal::UINT, pal::CPoint point) {
    SetFocus();
    // A press that starts a drag is not a click: down_ stays unset and no cell is selected.
    if (StartSizing(point)) return;
    down_ = true;
    Click(0, 1, point);
}

void CUGCtrl::OnLButtonUp(pal::UINT, pal::CPoint point) {
    if (sizing_ != Sizing::None) {
        // The last position is applied while sizing_ still says what is being dragged; clearing it
        // first would lose the final step.
        TrackSizing(point);
        sizing_ = Sizing::None;
        ReleaseCapture();
        return;
    }
    // A release is reported just when the press before it was a click in the grid. The release
    // after a double click falls under this too, as the double click does not set down_.
    if (!down_) return;
    down_ = false;
    Click(0, 0, point);
}

void CUGCtrl::OnLButtonDblClk(pal::UINT, pal::CPoint point) {
    Click(2, 1, point);
}

void CUGCtrl::OnRButtonDown(pal::UINT, pal::CPoint point) {
    Click(1, 1, point);
}

void CUGCtrl::OnRButtonUp(pal::UINT, pal::CPoint point) {
    Click(1, 0, point);
}

void CUGCtrl::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    // During a drag the moves go to the sizing alone; cells, handlers and hints hear nothing of
    // them.
    if (sizing_ != Sizing::None) {
        TrackSizing(point);
        return;
    }
    int col = 0;
    long row = 0;
    if (!HitTest(point, &col, &row)) return;
    pal::POINT p = point;
    CUGCell cell;
    GetCell(col, row, &cell);
    const int processed = GetCellType(cell.GetCellType())->OnMouseMove(col, row, &p, flags) ? 1 : 0;
    OnMouseMove(col, row, &p, flags, processed);
    if (use_hints_) {
        const std::string hint = GetHintText(col, row);
        // The hint shows as the window's tooltip (the data area's, where the mouse is there).
        const QString tip = QString::fromStdString(pal::FromCp949(hint));
        setToolTip(tip);
        if (grid_wnd_ && grid_wnd_->IsWindow()) grid_wnd_->setToolTip(tip);
    }
}

void CUGCtrl::OnKillFocus(pal::CWnd* new_focus) {
    pal::CWnd::OnKillFocus(new_focus);
    // The grid's own notice comes first, then the type of the current cell gets its chance to
    // finish, if there is a current cell.
    OnKillFocus(UG_GRID);
    if (cur_col_ >= 0 && cur_row_ >= 0) {
        CUGCell cell;
        GetCell(cur_col_, cur_row_, &cell);
        GetCellType(cell.GetCellType())->OnKillFocus(cur_col_, cur_row_, &cell);
    }
}

pal::BOOL CUGCtrl::OnMouseWheel(pal::UINT, short delta, pal::CPoint) {
    // One wheel notch is 120 and moves three rows. Turning away from the user gives a positive
    // delta and scrolls up, while -240 moves six rows down. SetTopRow stops it at both ends.
    SetTopRow(top_row_ - delta / 120 * 3);
    return pal::TRUE;
}

void CUGCtrl::OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd*) {
    const int page = ScrollRowCount();
    switch (code) {
        case pal::SB_LINEUP:
            SetTopRow(top_row_ - 1);
            break;
        case pal::SB_LINEDOWN:
            SetTopRow(top_row_ + 1);
            break;
        case pal::SB_PAGEUP:
            SetTopRow(top_row_ - page);
            break;
        case pal::SB_PAGEDOWN:
            SetTopRow(top_row_ + page);
            break;
        case pal::SB_THUMBTRACK:
        case pal::SB_THUMBPOSITION:
            // The thumb position is already a row number, because SyncVScroll sets the bar's range
            // in rows starting at the first scrolling one.
            SetTopRow(static_cast<long>(pos));
            break;
        case pal::SB_TOP:
            SetTopRow(0);
            break;
        case pal::SB_BOTTOM:
            SetTopRow(rows_ - page);
            break;
        default:
            break;
    }
}

// The key passes through several hands before the grid acts on it. The first hook gets a pointer
// and can replace it, then the current cell's type can consume it by returning true, and
// OnCharDown can still change it. The navigation below uses whatever value is left.
void CUGCtrl::OnKeyDown(pal::UINT ch, pal::UINT, pal::UINT) {
    pal::UINT key = ch;
    OnKeyDown(&key, 0);
    if (cur_col_ >= 0 && cur_row_ >= 0) {
        CUGCell cell;
        GetCell(cur_col_, cur_row_, &cell);
        if (GetCellType(cell.GetCellType())->OnKeyDown(cur_col_, cur_row_, &key)) return;
    }
    OnCharDown(&key, 0);
    switch (key) {
        case pal::VK_UP:
            // Without a current cell, column and row are -1; the limits turn that into column 0
            // and row 0, so the first arrow key enters the grid. In an empty grid GotoCell refuses
            // the position.
            GotoCell(std::max(0, cur_col_), std::max(0L, cur_row_ - 1));
            break;
        case pal::VK_DOWN:
            GotoCell(std::max(0, cur_col_), std::min(rows_ - 1, cur_row_ + 1));
            break;
        case pal::VK_PRIOR:
            // The page keys scroll the view by the rows that fit and leave the current cell where
            // it is, even when it goes out of sight.
            SetTopRow(top_row_ - ScrollRowCount());
            break;
        case pal::VK_NEXT:
            SetTopRow(top_row_ + ScrollRowCount());
            break;
        default:
            break;
    }
}
