#pragma once

// Our grid kit in place of the outside grid library: a window of rows and columns of cells
// painted with pal::CDC.
//
// - Cells are sparse: only the cells that were set are kept; a cell not set shows its column's
//   default. Heading rows have negative row numbers (-1 the heading row next to the data) and
//   the side heading negative column numbers (-1 next to the data).
// - Sizes: column widths and row heights are base sizes; what is shown is the base times the
//   scale of SetResizeCell. A width or height of 0 hides its column or row.
// - Notifications are virtual and called in the kit's order: OnGetCell before a cell is
//   painted, clicks once with the button down (updn 1) and once up (0), heading clicks through
//   OnTH_/OnSH_ calls, OnCanSize... before a size change by the user.
// - Painting: a cell is painted by its cell type (AddCellType index; 0 the kit's own text type).
// - OnMouseMove, OnKeyDown, OnVScroll and OnKillFocus are both window handlers and kit
//   notifications: a grid that overrides one form adds `using CUGCtrl::<name>;`.

#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/geometry.h"
#include "pal/wnd.h"
#include "qb/export.h"

// Alignment flags of a cell.
inline constexpr short UG_ALIGNLEFT = 1;
inline constexpr short UG_ALIGNRIGHT = 2;
inline constexpr short UG_ALIGNCENTER = 4;
inline constexpr short UG_ALIGNTOP = 8;
inline constexpr short UG_ALIGNVCENTER = 32;
inline constexpr short UG_ALIGNBOTTOM = 16;
// Border flags of a cell.
inline constexpr short UG_BDR_LTHIN = 1;
inline constexpr short UG_BDR_TTHIN = 2;
inline constexpr short UG_BDR_RTHIN = 4;
inline constexpr short UG_BDR_BTHIN = 8;
// Data types of a cell.
inline constexpr int UGCELLDATA_STRING = 1;
inline constexpr int UGCELLDATA_NUMBER = 2;
// Answers of the kit's calls.
inline constexpr int UG_SUCCESS = 0;
inline constexpr int UG_ERROR = 1;
// Sections of a hint (OnHint) and of OnCellTypeNotify's message.
inline constexpr int UG_GRID = 1;
inline constexpr int UG_TOPHEADING = 2;
inline constexpr int UG_SIDEHEADING = 3;
// Scroll modes.
inline constexpr int UG_SCROLLNORMAL = 0;
// A colour that says "not set".
inline constexpr pal::COLORREF UG_NOCOLOR = 0xFFFFFFFF;
// A cell's colour as the data exporter takes it: "no colour" becomes the exporter's default
// (0x20000000); given as it is, a workbook would write it as white.
inline int UGExportColor(pal::COLORREF colour) {
    return colour == UG_NOCOLOR ? 0x20000000 : static_cast<int>(colour);
}

namespace pal {
class CScrollBar;
}

class CUGCtrl;
class CUGGridWnd;

// One cell's properties. Each property has a "set" mark, so that a column default fills only
// what the cell itself leaves unset.
class QB_EXPORT CUGCell {
public:
    void ClearAll() { *this = CUGCell(); }

    void SetText(const char* text);
    const char* GetText() const { return text_.c_str(); }
    void SetNumber(double value);
    double GetNumber() const { return number_; }
    void SetParam(long param) { param_ = param, set_ |= kParam; }
    long GetParam() const { return param_; }
    void SetDataType(int type) { data_type_ = type, set_ |= kDataType; }
    int GetDataType() const { return data_type_; }
    void SetAlignment(short align) { align_ = align, set_ |= kAlign; }
    short GetAlignment() const { return align_; }
    void SetBorder(short border) { border_ = border, set_ |= kBorder; }
    short GetBorder() const { return border_; }
    void SetBorderColor(pal::CPen* pen) { pen_ = pen, set_ |= kPen; }
    pal::CPen* GetBorderColor() const { return pen_; }
    void SetTextColor(pal::COLORREF color) { text_color_ = color, set_ |= kTextColor; }
    pal::COLORREF GetTextColor() const { return text_color_; }
    void SetBackColor(pal::COLORREF color) { back_color_ = color, set_ |= kBackColor; }
    pal::COLORREF GetBackColor() const { return back_color_; }
    // A font of the grid's font list (AddFont), or a font the caller keeps.
    void SetFont(pal::CFont* font) { font_ = font, set_ |= kFont; }
    pal::CFont* GetFont() const { return font_; }
    void SetCellType(int index) { type_ = index, set_ |= kType; }
    int GetCellType() const { return type_; }
    void SetCellTypeEx(long ex) { type_ex_ = ex, set_ |= kTypeEx; }
    long GetCellTypeEx() const { return type_ex_; }

    // Fills what this cell leaves unset from `source`.
    void AddInfoFrom(const CUGCell& source);
    bool IsEmpty() const { return set_ == 0; }

private:
    friend class CUGCtrl;
    enum : unsigned {
        kText = 1,
        kParam = 2,
        kDataType = 4,
        kAlign = 8,
        kBorder = 16,
        kPen = 32,
        kTextColor = 64,
        kBackColor = 128,
        kFont = 256,
        kType = 512,
        kTypeEx = 1024,
    };
    unsigned set_ = 0;
    std::string text_;
    double number_ = 0.0;
    long param_ = 0;
    int data_type_ = UGCELLDATA_STRING;
    short align_ = 0;
    short border_ = 0;
    pal::CPen* pen_ = nullptr;
    pal::COLORREF text_color_ = UG_NOCOLOR;
    pal::COLORREF back_color_ = UG_NOCOLOR;
    pal::CFont* font_ = nullptr;
    int type_ = 0;
    long type_ex_ = 0;
};

// A way of painting a cell. The kit's own (index 0) draws the back colour, the text with its
// alignment and colour, and the borders; a grid may add others (AddCellType).
class QB_EXPORT CUGCellType {
public:
    virtual ~CUGCellType() = default;
    // Paints the cell in rect (window coordinates of the grid).
    virtual void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                        int current);
    // Draws the borders of the cell's border flags with its pen (a grey line without one).
    virtual void DrawBorder(pal::CDC* dc, pal::RECT* rect, pal::RECT* rcOut, CUGCell* cell);
    // A click in a cell of this type, before the grid's own notification (updn 1 down, 0 up);
    // true when the type handled it (the grid's notification then gets processed 1).
    virtual bool OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point) {
        static_cast<void>(col), static_cast<void>(row), static_cast<void>(updn), static_cast<void>(rect),
            static_cast<void>(point);
        return false;
    }
    virtual bool OnDClicked(int col, long row, pal::RECT* rect, pal::POINT* point) {
        static_cast<void>(col), static_cast<void>(row), static_cast<void>(rect), static_cast<void>(point);
        return false;
    }
    // A key in a cell of this type; true when the type took it.
    virtual bool OnKeyDown(int col, long row, pal::UINT* vcKey) {
        static_cast<void>(col), static_cast<void>(row), static_cast<void>(vcKey);
        return false;
    }
    // The mouse moved over a cell of this type (flags: the MK_ button state).
    virtual bool OnMouseMove(int col, long row, pal::POINT* point, pal::UINT flags) {
        static_cast<void>(col), static_cast<void>(row), static_cast<void>(point), static_cast<void>(flags);
        return false;
    }
    // The grid lost the focus while the current cell was of this type.
    virtual void OnKillFocus(int col, long row, CUGCell* cell) {
        static_cast<void>(col), static_cast<void>(row), static_cast<void>(cell);
    }
    // The grid that uses the type (set by AddCellType).
    CUGCtrl* m_ctrl = nullptr;

protected:
    // Back colour and text as the kit paints them, in `rect`; `lines` lets texts break at '\n'.
    void DrawText(pal::CDC* dc, pal::RECT* rect, CUGCell* cell, bool lines);
};

// Texts on several lines: the text breaks at '\n' and at the cell's width.
class QB_EXPORT CUGMultiLineType : public CUGCellType {
public:
    void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                int current) override;
};

// A child window laid over the cell (a control inside a grid cell). The window may be a child of
// the grid or of its data-area window (GetGridWnd); it is placed in that parent's coordinates.
class QB_EXPORT CUGWndCellType : public CUGCellType {
public:
    void SetWindow(pal::CWnd* wnd) { wnd_ = wnd; }
    pal::CWnd* GetWindow() const { return wnd_; }
    void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                int current) override;

private:
    pal::CWnd* wnd_ = nullptr;
};

// A heading cell with a sort arrow: the cell's type extension 1 ascending, 2 descending, 0 none.
class QB_EXPORT CUGSortArrowType : public CUGCellType {
public:
    static constexpr long kAscending = 1;
    static constexpr long kDescending = 2;
    void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                int current) override;
};

class QB_EXPORT CUGCtrl : public pal::CWnd {
public:
    CUGCtrl();
    ~CUGCtrl() override;
    CUGCtrl(const CUGCtrl&) = delete;
    CUGCtrl& operator=(const CUGCtrl&) = delete;

    // Makes the window, then calls OnSetup.
    pal::BOOL CreateGrid(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);
    // A cell type; answers its index (the kit's own is 0; a type added again keeps its index).
    int AddCellType(CUGCellType* type);
    CUGCellType* GetCellType(int index);

    // ---- layout ----
    int SetNumberCols(int count, pal::BOOL redraw = pal::TRUE);
    int GetNumberCols() const { return static_cast<int>(col_widths_.size()); }
    int SetNumberRows(long count, pal::BOOL redraw = pal::TRUE);
    long GetNumberRows() const { return rows_; }
    int SetTH_NumberRows(int count);
    int GetTH_NumberRows() const { return static_cast<int>(th_heights_.size()); }
    // The height of the whole top heading (the sum of its rows).
    int SetTH_Height(int height);
    int GetTH_Height() const;
    int SetTH_RowHeight(int row, int height);  // row -1 .. -count
    // The width the top-heading texts of a column need in their fonts, with the margins a cell
    // keeps round its text; 0 when its headings have no text (or the grid has no window).
    int GetTH_TextWidth(int col);
    int SetSH_NumberCols(int count);
    int GetSH_NumberCols() const { return static_cast<int>(sh_widths_.size()); }
    int SetSH_Width(int width);
    int GetSH_Width() const;
    int SetSH_ColWidth(int col, int width);  // col -1 .. -count
    int SetVS_Width(int width);
    int GetVS_Width() const { return vs_width_; }
    int SetHS_Height(int height);
    int GetHS_Height() const { return hs_height_; }
    // Base sizes; what is shown is the base times the scale of SetResizeCell. 0 hides.
    int SetDefRowHeight(int height);
    int SetRowHeight(long row, int height);
    int GetRowHeight(long row) const;
    int GetRowHeight() const;  // the default row height as shown
    int SetColWidth(int col, int width);
    // The shown width of a column (0: done, -1: no such column).
    int GetColWidth(int col, int* width) const;
    int GetColWidth(int col) const;
    int SetVScrollMode(int mode) { return static_cast<void>(mode), UG_SUCCESS; }
    int SetHScrollMode(int mode) { return static_cast<void>(mode), UG_SUCCESS; }
    // Rows 0 .. count-1 stay at the top while the rest scrolls.
    int LockRows(int count);
    int GetLockedRows() const { return locked_rows_; }
    // First scrolled data row and column shown.
    int SetTopRow(long row);
    long GetTopRow() const { return top_row_; }
    int SetLeftCol(int col);
    int GetLeftCol() const { return left_col_; }
    // The last data row that is (at least partly) shown; -1 without rows.
    long GetBottomRow() const;
    // The vertical scroll bar hides itself while every data row fits the cell area (the cell area
    // then takes its width). Off by default: the bar is shown whenever its width is above 0.
    void SetVScrollAutoHide(pal::BOOL on);
    // The rectangle of the vertical scroll bar (window coordinates); empty while it is hidden. It
    // lies at the right edge of the cell area, or at the right edge of the part of the grid that
    // its parent shows when the parent cuts the grid off before that (a grid in a window that
    // scrolls sideways keeps its bar in view; the bar then covers the cells beneath it).
    pal::RECT GetVScrollRect() const;
    // Places headings, cell area and scroll bars after a size change, and when the vertical bar
    // comes or goes with the rows; calls OnAdjustComponentSizes.
    void AdjustComponentSizes();
    // The cell area (window coordinates).
    pal::RECT GetGridRect() const;

    // ---- fonts ----
    // A font of the grid's list: answers its index.
    int AddFont(const char* face, int height, int weight);
    int AddFont(const pal::LOGFONT& lf);
    pal::CFont* GetFont(int index);
    using pal::CWnd::GetFont;
    int SetDefFont(int index);
    int SetDefFont(pal::CFont* font);
    // Scales column widths by rx and row heights by ry (1, 1: the base sizes).
    void SetResizeCell(float rx, float ry);
    // The grid's default font: face, height in pixels, weight (the third argument is unused).
    void SetResizeFont(const char* face, int height, int unused, int weight);
    pal::CFont* GetDefFont() { return def_font_; }
    // The default font is made again from `lf`: font index 0 of the list (added when the list is
    // empty) is re-created in place, so cells that name it follow, and becomes the default font.
    int RemakeDefFont(const pal::LOGFONT& lf);
    // The default border pen is remade from the system's grid-line colour.
    void RefreshDefBorderPen();
    pal::CPen* GetDefBorderPen() { return &def_pen_; }

    // ---- look ----
    void EnableExcelBorders(pal::BOOL on) { excel_borders_ = on != 0; }
    void EnableTitleBorders(pal::BOOL on) { title_borders_ = on != 0; }
    void EnableColSwapping(pal::BOOL on) { col_swapping_ = on != 0; }
    // Whole-row highlighting: the current row is painted as selected in every column.
    void SetHighlightRow(pal::BOOL on) { highlight_row_ = on != 0; }
    pal::BOOL GetHighlightRow() const { return highlight_row_ ? pal::TRUE : pal::FALSE; }
    // How the current cell shows: 1 the focus frame (OnDrawFocusRect), 2 the cell painted as
    // selected, 3 both, 0 neither. 1 by default.
    void SetCurrentCellMode(int mode) { cur_cell_mode_ = mode; }
    int GetCurrentCellMode() const { return cur_cell_mode_; }
    pal::BOOL GetExcelBorders() const { return excel_borders_ ? pal::TRUE : pal::FALSE; }
    pal::BOOL GetTitleBorders() const { return title_borders_ ? pal::TRUE : pal::FALSE; }
    void SetCancelMode(pal::BOOL on) { cancel_mode_ = on != 0; }
    void UseHints(pal::BOOL on) { use_hints_ = on != 0; }
    // Joins the cells of a range into one, painted as the range's first cell.
    int JoinCells(int c1, long r1, int c2, long r2);
    int UnJoinCells(int col, long row);
    // The joined range that holds a cell; false when the cell is not joined.
    bool GetJoinRange(int* col, long* row, int* col2, long* row2) const;
    // Off: changes repaint nothing until it is turned on again (then everything is repainted).
    void EnableUpdate(pal::BOOL on);
    void RedrawAll();
    void RedrawRow(long row);
    void RedrawCell(int col, long row);
    // The current cell (moved by clicks and GotoCell).
    int GotoCell(int col, long row);
    int GetCurrentCol() const { return cur_col_; }
    long GetCurrentRow() const { return cur_row_; }
    // The data-area window: a child of the grid over the cell area that shows the cells and
    // passes every mouse message on to the grid. Windows that live in cells (CUGWndCellType)
    // are made its children so that they stay inside the cell area. Made on the first call;
    // null before the grid has a window.
    pal::CWnd* GetGridWnd();

    // ---- cells ----
    int GetCell(int col, long row, CUGCell* cell) const;
    int SetCell(int col, long row, CUGCell* cell);
    int GetCellRect(int col, long row, pal::RECT* rect) const;
    int QuickSetText(int col, long row, const char* text);
    const char* QuickGetText(int col, long row) const;
    int QuickSetNumber(int col, long row, double number);
    int QuickSetAlignment(int col, long row, short align);
    int QuickSetBorder(int col, long row, short border);
    int QuickSetBorderColor(int col, long row, pal::CPen* pen);
    int QuickSetBackColor(int col, long row, pal::COLORREF color);
    int QuickSetTextColor(int col, long row, pal::COLORREF color);
    int QuickSetFont(int col, long row, int index);
    int QuickSetFont(int col, long row, pal::CFont* font);
    int QuickSetCellType(int col, long row, int index);
    int QuickSetCellTypeEx(int col, long row, long ex);
    int QuickSetParam(int col, long row, long param);
    int GetColDefault(int col, CUGCell* cell) const;
    int SetColDefault(int col, CUGCell* cell);
    // The cell under a point of the window (false outside the cells); heading cells count.
    bool HitTest(pal::POINT point, int* col, long* row) const;

    // ---- rows ----
    int AppendRow();
    int InsertRow(long row);
    int DeleteRow(long row);
    // Removes every data row and its cells (headings stay).
    int DeleteAll();
    // Data source 0 is the grid's own store: removing it empties the cells of the data rows
    // (the row count stays). Other indexes name no source here.
    int RemoveDataSource(int index);

    // ---- export ----
    // Widths, the heading row (-1) and every data cell to zoDori's exporter, then to the
    // spreadsheet program. UG_ERROR without an exporter.
    int ExportToExcel();

    // ---- notifications (overridden by grids) ----
    virtual void OnSetup() {}
    virtual void OnGetCell(int col, long row, CUGCell* cell) {
        static_cast<void>(col), static_cast<void>(row), static_cast<void>(cell);
    }
    virtual void OnSetCell(int col, long row, CUGCell* cell) {
        static_cast<void>(col), static_cast<void>(row), static_cast<void>(cell);
    }
    // A key in the cell area: `vcKey` may be changed; OnFetchCell follows for the current cell.
    virtual void OnCharDown(pal::UINT* vcKey, int processed) {
        static_cast<void>(vcKey), static_cast<void>(processed);
    }
    virtual void OnKeyDown(pal::UINT* vcKey, int processed) {
        static_cast<void>(vcKey), static_cast<void>(processed);
    }
    virtual void OnFetchCell(int col, long row) { static_cast<void>(col), static_cast<void>(row); }
    virtual void OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed);
    virtual void OnRClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed);
    virtual void OnDClicked(int col, long row, pal::RECT* rect, pal::POINT* point, int processed);
    virtual void OnTH_LClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point,
                               int processed);
    virtual void OnTH_RClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point,
                               int processed);
    virtual void OnSH_LClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point,
                               int processed);
    virtual void OnMouseMove(int col, long row, pal::POINT* point, pal::UINT flags, int processed);
    virtual void OnKillFocus(int section) { static_cast<void>(section); }
    // 0 forbids the user's size change.
    virtual int OnCanSizeCol(int col) { return static_cast<void>(col), 1; }
    virtual int OnCanSizeRow(long row) { return static_cast<void>(row), 1; }
    virtual int OnCanSizeTopHdg() { return 1; }
    virtual int OnCanSizeSideHdg() { return 1; }
    // Draws the current cell's focus frame (the kit's is a dotted frame).
    virtual void OnDrawFocusRect(pal::CDC* dc, pal::RECT* rect);
    // The hint text of a cell: true shows `string` as a tooltip.
    virtual int OnHint(int col, long row, int section, std::string* string);
    // A cell type tells the grid of an event in a cell (code and parameter of the type).
    virtual int OnCellTypeNotify(long id, int col, long row, long msg, long param) {
        static_cast<void>(id), static_cast<void>(col), static_cast<void>(row), static_cast<void>(msg),
            static_cast<void>(param);
        return 1;
    }
    virtual void OnVScroll(long row) { static_cast<void>(row); }
    // The component rectangles after a size change: the grid's cell area and the headings.
    virtual void OnAdjustComponentSizes(pal::RECT* grid, pal::RECT* topHdg, pal::RECT* sideHdg,
                                        pal::RECT* cnrBtn, pal::RECT* vScroll, pal::RECT* hScroll,
                                        pal::RECT* tabs) {
        static_cast<void>(grid), static_cast<void>(topHdg), static_cast<void>(sideHdg),
            static_cast<void>(cnrBtn), static_cast<void>(vScroll), static_cast<void>(hScroll),
            static_cast<void>(tabs);
    }

    // The hint of a cell as a tooltip would show it ("" without hints or text).
    std::string GetHintText(int col, long row);

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDblClk(pal::UINT flags, pal::CPoint point) override;
    void OnRButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnRButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    pal::BOOL OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) override;
    void OnKillFocus(pal::CWnd* new_focus) override;
    void OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    void OnKeyDown(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    // The grid moved in its parent (a parent that scrolls sideways moves it): the part that shows
    // changed, and the vertical bar with it.
    void OnMove(int x, int y) override;
    // The parent's size changes the part of the grid that shows as well.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Paints one cell (after OnGetCell) in rect.
    void PaintCell(pal::CDC* dc, int col, long row, pal::RECT rect);

private:
    friend class CUGGridWnd;
    using Key = std::pair<int, long>;
    // Paints headings, cells and the scroll bar into `dc` (window coordinates of the grid).
    void PaintAll(pal::CDC* dc);
    bool VScrollShown() const;
    // The right edge (window coordinates) of the part of the grid inside its parent's client area.
    int ShownRight() const;
    int Scaled(int base, float factor) const;
    bool ValidCell(int col, long row) const;
    CUGCell& Slot(int col, long row);
    int ColLeft(int col) const;  // window x of a column's left edge, -1 when not shown
    int RowTop(long row) const;  // window y of a row's top edge, -1 when not shown
    int ScrollRowCount() const;  // scrolled rows that fit the cell area
    long LastTopRow() const;     // the top row from which the rows left just fill the cell area
    void Invalidate2();
    void Click(int button, int updn, pal::CPoint point);
    // Shifts the cells, heights and joins of rows from `row` on by `by`.
    void ShiftRows(long row, long by);
    void PaintScrollBar(pal::CDC* dc);
    // Shows, places and sets the vertical scroll bar control as the rows and sizes now are.
    void SyncVScroll();
    // A press on a heading's edge starts a size change when the grid allows it (OnCanSize...).
    bool StartSizing(pal::CPoint point);
    void TrackSizing(pal::CPoint point);

    std::vector<int> col_widths_;  // base widths
    std::vector<int> th_heights_;  // heading rows, [0] is row -1
    std::vector<int> sh_widths_;   // heading columns, [0] is column -1
    std::map<long, int> row_heights_;
    long rows_ = 0;
    int row_height_ = 20;  // base height
    int vs_width_ = 0, hs_height_ = 0;
    int locked_rows_ = 0;
    long top_row_ = 0;
    int left_col_ = 0;
    float rx_ = 1.0f, ry_ = 1.0f;
    std::map<Key, CUGCell> cells_;
    std::map<int, CUGCell> col_defaults_;
    struct Join {
        int c1;
        long r1;
        int c2;
        long r2;
    };
    std::vector<Join> joins_;
    std::vector<std::unique_ptr<pal::CFont>> fonts_;
    std::unique_ptr<pal::CFont> resize_font_;
    pal::CFont* def_font_ = nullptr;
    pal::CPen def_pen_;
    CUGCellType text_type_;
    std::vector<CUGCellType*> types_;
    bool excel_borders_ = true, title_borders_ = true, col_swapping_ = false;
    bool highlight_row_ = false, cancel_mode_ = false, use_hints_ = false;
    bool vs_auto_hide_ = false;
    // Whether the vertical bar was shown when the components were last placed.
    bool vs_shown_ = false;
    int cur_cell_mode_ = 1;
    std::unique_ptr<pal::CWnd> grid_wnd_;
    // The vertical scroll bar: a scroll bar control beside the cells (arrows, thumb, page
    // areas), made when first shown; its requests reach OnVScroll as WM_VSCROLL.
    std::unique_ptr<pal::CScrollBar> vscroll_;
    // The parent whose size changes are watched (the one the grid had when the bar was last set).
    QPointer<QWidget> watched_parent_;
    bool update_ = true;
    int cur_col_ = -1;
    long cur_row_ = -1;
    bool down_ = false;
    // A size change by the user: what is sized, its index and where it started.
    enum class Sizing { None, Col, Row, TopHdg, SideHdg };
    Sizing sizing_ = Sizing::None;
    long sizing_index_ = 0;
    int sizing_from_ = 0, sizing_base_ = 0;
};
