// The grid window.

#include "flexgrid/flexgridex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>

#include "pal/controls/edit.h"
#include "pal/dc.h"
#include "pal/keys.h"
#include "pal/message.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// Digits grouped by three for a format with a thousands comma ("###,###"); other texts as given.
std::string ApplyFormat(const std::string& text, const std::string& format) {
    // Only the presence of a comma in the format matters; the rest of the pattern is not
    // interpreted.
    if (format.find(',') == std::string::npos || text.empty()) return text;
    size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    size_t end = start;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    // Catches a lone sign as well as texts such as "12.5" or "1,234", where the scan stops before
    // the end.
    if (end == start || end != text.size()) return text;  // not a plain whole number
    std::string digits = text.substr(start, end - start);
    std::string grouped;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three. For "-1234567" n is 7, so
        // commas come before digits 1 and 4, giving "-1,234,567".
        if (i > 0 && (n - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return text.substr(0, start) + grouped;
}

// The in-place editor: Enter keeps the text, Escape drops it, losing the focus keeps it.
class CellEdit : public pal::CEdit {
public:
    explicit CellEdit(CFlexGridEx* grid) : m_grid(grid) {}
    // Called with true to keep the text and false to drop it. It is empty until EditCell has set
    // the editor up and again once CommitEdit starts closing it, so focus changes at those times
    // do nothing.
    std::function<void(bool)> done;

protected:
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override {
        if (ch == static_cast<UINT>(pal::VK_RETURN) || ch == static_cast<UINT>(pal::VK_ESCAPE)) {
            if (done) done(ch == static_cast<UINT>(pal::VK_RETURN));
            // The handler set by EditCell deletes this editor, so no member may be used after the
            // call and the base class does not see the key.
            return;
        }
        pal::CEdit::OnKeyDown(ch, repeat, flags);
    }
    void OnKillFocus(pal::CWnd* new_focus) override {
        // The base class goes first because the editor may no longer exist after done.
        pal::CEdit::OnKillFocus(new_focus);
        if (done) done(true);
    }

private:
    CFlexGridEx* m_grid;
};

}  // namespace

CFlexGridEx::CFlexGridEx() = default;

// The window is destroyed here, while the object is still a CFlexGridEx, so that the OnDestroy
// override runs and closes an open editor.
CFlexGridEx::~CFlexGridEx() {
    if (IsWindow()) DestroyWindow();
}

BOOL CFlexGridEx::Create(const char* name, pal::DWORD style, const RECT& rect, pal::CWnd* parent, UINT id) {
    const char* cls = pal::AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return CreateEx(0, cls, name != nullptr ? name : "", style | pal::WS_CHILD, rect, parent, id);
}

double CFlexGridEx::TwipsPerPixel() const {
    pal::CClientDC dc(nullptr);
    const int dpi = dc.GetDeviceCaps(pal::LOGPIXELSX);
    // A twip is 1/1440 inch, so 96 dots per inch give 15 twips per pixel, which is also the
    // fallback when the device reports no density.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

// Setters may run before the window exists; they then only store their value. No erase is asked
// for, since OnPaint fills the whole client area.
void CFlexGridEx::Refresh() {
    if (IsWindow()) Invalidate(pal::FALSE);
}

void CFlexGridEx::put_Rows(long rows) {
    rows = std::max(0L, rows);
    // Added rows get m_nCols cells and put_Cols resizes the rows already there, so each row always
    // has m_nCols cells. OnPaint and put_Cell index on the strength of that, and the two setters
    // may be called in either order.
    m_cells.resize(static_cast<size_t>(rows), std::vector<Cell>(static_cast<size_t>(m_nCols)));
    if (m_nRow >= rows) m_nRow = -1;
    Refresh();
}

void CFlexGridEx::put_Cols(long cols) {
    m_nCols = std::max(0L, cols);
    for (auto& row : m_cells)
        row.resize(static_cast<size_t>(m_nCols));
    // The 960 applies to added columns only; the others keep their width.
    m_colTwips.resize(static_cast<size_t>(m_nCols), 960);
    m_colFormat.resize(static_cast<size_t>(m_nCols));
    if (m_nCol >= m_nCols) m_nCol = 0;
    Refresh();
}

// A row outside the table clears the current row, whereas Select ignores such a call.
void CFlexGridEx::put_Row(long row) {
    m_nRow = row >= 0 && row < get_Rows() ? row : -1;
    Refresh();
}

void CFlexGridEx::Select(long row, long col) {
    if (row < 0 || row >= get_Rows() || col < 0 || col >= m_nCols) return;
    m_nRow = row;
    m_nCol = col;
    Refresh();
}

void CFlexGridEx::put_ColWidth(long col, long twips) {
    if (col >= 0 && col < m_nCols) m_colTwips[static_cast<size_t>(col)] = twips;
    Refresh();
}

long CFlexGridEx::get_ColWidth(long col) const {
    return col >= 0 && col < m_nCols ? m_colTwips[static_cast<size_t>(col)] : 0;
}

void CFlexGridEx::put_ColFormat(long col, const std::string& format) {
    if (col >= 0 && col < m_nCols) m_colFormat[static_cast<size_t>(col)] = format;
    Refresh();
}

// A second corner before the first is pulled up to it, so -1 there means just the first row or
// column. The block is clipped to the table: rows 2 to 2 and columns 1 to 9 in a grid of 4 columns
// fill columns 1 to 3.
void CFlexGridEx::put_Cell(long setting, long row1, long col1, long row2, long col2,
                           const std::string& value) {
    if (row2 < row1) row2 = row1;
    if (col2 < col1) col2 = col1;
    for (long r = std::max(0L, row1); r <= row2 && r < get_Rows(); ++r) {
        for (long c = std::max(0L, col1); c <= col2 && c < m_nCols; ++c) {
            Cell& cell = m_cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            if (setting == flexcpText) cell.text = value;
            // The alignment arrives as text; one that is not a number becomes 0, which draws
            // left-aligned.
            if (setting == flexcpAlignment) cell.alignment = std::atol(value.c_str());
        }
    }
    Refresh();
}

std::string CFlexGridEx::get_Cell(long setting, long row1, long col1, long, long) const {
    if (row1 < 0 || row1 >= get_Rows() || col1 < 0 || col1 >= m_nCols) return {};
    const Cell& cell = m_cells[static_cast<size_t>(row1)][static_cast<size_t>(col1)];
    if (setting == flexcpText) return cell.text;
    if (setting == flexcpAlignment) return std::to_string(cell.alignment);
    return {};
}

// The format is applied to a copy for drawing; get_Cell and the in-place editor work with the
// stored text, without commas.
std::string CFlexGridEx::DisplayText(long row, long col) const {
    if (row < 0 || row >= get_Rows() || col < 0 || col >= m_nCols) return {};
    return ApplyFormat(m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)].text,
                       m_colFormat[static_cast<size_t>(col)]);
}

void CFlexGridEx::put_Editable(long editable) {
    m_nEditable = editable;
    // Turning editing off closes an open editor and keeps what was typed.
    if (editable == flexEDNone && IsEditing()) CommitEdit(true);
}

void CFlexGridEx::put_Font(const FlexFont& font) {
    pal::LOGFONT lf;
    pal::CClientDC dc(nullptr);
    const int dpi = std::max(1, dc.GetDeviceCaps(pal::LOGPIXELSY));
    // A negative height asks for the character height rather than the cell height. 9 points at 96
    // dots per inch give 9 * 96 / 72 = 12, stored as -12.
    lf.lfHeight = -static_cast<pal::LONG>(std::lround(font.points * dpi / 72.0));
    lf.lfWeight = font.weight;
    lf.lfItalic = font.italic ? 1 : 0;
    lf.lfUnderline = font.underline ? 1 : 0;
    lf.lfStrikeOut = font.strike ? 1 : 0;
    lf.lfCharSet = static_cast<pal::BYTE>(font.charset);
    std::strncpy(lf.lfFaceName, font.face.c_str(), sizeof(lf.lfFaceName) - 1);
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    Refresh();
}

void CFlexGridEx::put_RowHeightMin(long twips) {
    m_nRowTwips = twips;
    Refresh();
}

int CFlexGridEx::RowHeightPixels() const {
    // Without a positive minimum height, rows are 18 pixels high.
    return m_nRowTwips > 0 ? static_cast<int>(std::lround(m_nRowTwips / TwipsPerPixel())) : 18;
}

int CFlexGridEx::ColWidthPixels(long col) const {
    return static_cast<int>(std::lround(get_ColWidth(col) / TwipsPerPixel()));
}

// Rows start at the top of the client area, with no scroll offset. At 15 twips per pixel a 960
// twip column is 64 pixels, so cell (1,2) with default sizes is 128 to 192 across and 18 to 36
// down.
RECT CFlexGridEx::CellRect(long row, long col) const {
    int x = 0;
    for (long c = 0; c < col && c < m_nCols; ++c)
        x += ColWidthPixels(c);
    const int h = RowHeightPixels();
    return RECT{x, static_cast<int>(row) * h, x + ColWidthPixels(col), static_cast<int>(row + 1) * h};
}

// Must add up the same rounded widths as CellRect, or the mouse would hit a different cell from
// the one drawn. The point (130,20) gives row 20 / 18 = 1 and column 2. On false the outputs are
// left untouched.
bool CFlexGridEx::HitTest(pal::CPoint point, long* row, long* col) const {
    const int h = RowHeightPixels();
    // Negative values are refused before the division, which rounds toward zero and would turn y =
    // -5 into row 0.
    if (point.x < 0 || point.y < 0 || h <= 0) return false;
    const long r = point.y / h;
    if (r >= get_Rows()) return false;
    int x = 0;
    for (long c = 0; c < m_nCols; ++c) {
        const int w = ColWidthPixels(c);
        if (point.x >= x && point.x < x + w) {
            *row = r;
            *col = c;
            return true;
        }
        x += w;
    }
    return false;
}

void CFlexGridEx::OnPaint() {
    pal::CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crBack);
    pal::CFont* old = m_font.GetSafeHandle() != nullptr ? dc.SelectObject(&m_font) : nullptr;
    dc.SetBkMode(pal::TRANSPARENT);
    for (long r = 0; r < get_Rows(); ++r) {
        for (long c = 0; c < m_nCols; ++c) {
            RECT cell = CellRect(r, c);
            // Only the one current cell is highlighted; with m_nRow at -1 none is.
            const bool selected = r == m_nRow && c == m_nCol;
            dc.FillSolidRect(&cell, selected ? m_crBackSel : m_crBack);
            if (m_nGridLines != 0) {
                // Each cell draws just its right and bottom edge inside its own rectangle, so
                // neighbours share a single line.
                dc.FillSolidRect(cell.right - 1, cell.top, 1, cell.bottom - cell.top, m_crGrid);
                dc.FillSolidRect(cell.left, cell.bottom - 1, cell.right - cell.left, 1, m_crGrid);
            }
            dc.SetTextColor(selected ? m_crForeSel : m_crFore);
            const long align = m_cells[static_cast<size_t>(r)][static_cast<size_t>(c)].alignment;
            UINT format = pal::DT_SINGLELINE | pal::DT_VCENTER;
            // Any other alignment, including the initial -1 and the general 9, keeps DrawText's
            // default, which is left.
            if (align >= 6 && align <= 8) format |= pal::DT_RIGHT;
            if (align >= 3 && align <= 5) format |= pal::DT_CENTER;
            RECT text{cell.left + 2, cell.top, cell.right - 3, cell.bottom};
            dc.DrawText(DisplayText(r, c), &text, format);
        }
    }
    // The font has to leave the device context before that is released, as m_font outlives it.
    if (old != nullptr) dc.SelectObject(old);
}

void CFlexGridEx::OnMouseMove(UINT flags, pal::CPoint point) {
    long row = -1, col = -1;
    if (!HitTest(point, &row, &col)) row = col = -1;
    // Stored before the event goes out, so the sink can ask get_MouseRow and get_MouseCol for the
    // cell under the pointer.
    m_nMouseRow = row;
    m_nMouseCol = col;
    if (m_pSink != nullptr) {
        // Bit 0 is Shift and bit 1 is Ctrl; both held give 3.
        const short shift = static_cast<short>((pal::GetKeyState(pal::VK_SHIFT) < 0 ? 1 : 0) |
                                               (pal::GetKeyState(pal::VK_CONTROL) < 0 ? 2 : 0));
        m_pSink->OnFlexMouseMove(this, static_cast<short>(flags & 0x13), shift, static_cast<float>(point.x),
                                 static_cast<float>(point.y));
    }
    pal::CWnd::OnMouseMove(flags, point);
}

void CFlexGridEx::OnLButtonUp(UINT flags, pal::CPoint point) {
    pal::CWnd::OnLButtonUp(flags, point);
    long row = -1, col = -1;
    if (HitTest(point, &row, &col)) {
        m_nMouseRow = row;
        m_nMouseCol = col;
        // The click moves the current cell only in this mode, and does so before the sink hears of
        // it. In other modes the owner can read the mouse cell and call Select itself.
        if (m_nEditable == flexEDKbdMouse) Select(row, col);
    }
    if (m_pSink != nullptr) m_pSink->OnFlexClick(this);
}

void CFlexGridEx::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (m_pSink != nullptr) {
        short key = static_cast<short>(ch);
        const short shift = static_cast<short>(pal::GetKeyState(pal::VK_SHIFT) < 0 ? 1 : 0);
        m_pSink->OnFlexKeyDown(this, &key, shift);
        // The sink can swallow the key by setting it to 0. It may also have destroyed the window,
        // in which case the base class must not go on with the message.
        if (key == 0 || !IsWindow()) return;
    }
    pal::CWnd::OnKeyDown(ch, repeat, flags);
}

bool CFlexGridEx::IsEditing() const {
    return m_pEdit != nullptr && m_pEdit->IsWindow();
}

void CFlexGridEx::EditCell() {
    if (!IsWindow() || m_nEditable == flexEDNone || m_nRow < 0 || m_nCol < 0 || m_nCol >= m_nCols) return;
    // Closes the earlier editor first, since m_pEdit holds just one.
    if (IsEditing()) CommitEdit(true);
    auto* edit = new CellEdit(this);
    const RECT cell = CellRect(m_nRow, m_nCol);
    if (!edit->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::ES_RIGHT, cell, this, 1)) {
        delete edit;
        return;
    }
    if (m_font.GetSafeHandle() != nullptr)
        edit->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), 0);
    if (m_nEditMax > 0) edit->LimitText(static_cast<int>(m_nEditMax));
    // The edited cell is remembered apart from the current one, which may move before the text is
    // stored.
    m_nEditRow = m_nRow;
    m_nEditCol = m_nCol;
    edit->SetWindowText(get_Cell(flexcpText, m_nRow, m_nCol, m_nRow, m_nCol).c_str());
    // The handler and m_pEdit are set before SetFocus, so a loss of focus from then on finds an
    // editor it can close.
    edit->done = [this](bool keep) { CommitEdit(keep); };
    m_pEdit = edit;
    edit->SetFocus();
    edit->SetSel(0, -1);
}

// The single way an editor is closed, whether by key, lost focus, a new edit or the grid's end. A
// second call finds m_pEdit null and does nothing.
void CFlexGridEx::CommitEdit(bool keep) {
    if (m_pEdit == nullptr) return;
    auto* edit = static_cast<CellEdit*>(m_pEdit);
    m_pEdit = nullptr;  // before anything that may come back here
    // Destroying the window below can take the focus away, and the handler would then call back
    // for an editor that is already closing.
    edit->done = nullptr;
    if (keep && edit->IsWindow())
        put_Cell(flexcpText, m_nEditRow, m_nEditCol, m_nEditRow, m_nEditCol, edit->GetWindowText());
    if (edit->IsWindow()) edit->DestroyWindow();
    delete edit;
    m_nEditRow = m_nEditCol = -1;
    Refresh();
}

void CFlexGridEx::OnDestroy() {
    // Text still being edited is dropped when the grid's window goes, and the editor is deleted
    // before the base class handles the message.
    CommitEdit(false);
    pal::CWnd::OnDestroy();
}
