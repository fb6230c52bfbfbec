// The matrix button and its picker.

#include "matrix.h"

#include <cstdio>
#include <new>

#include "pal/controls/button.h"
#include "pal/dc.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"

// Runs a button that drops a popup grid under itself and reports the block the user picks. A click
// makes the button create the picker, which captures the mouse, tracks the hovered cell and
// answers with one synchronous result or cancel message before destroying itself. The button then
// drops its link to the picker and passes a result to its parent. The hovered cell is a single
// row-by-row index that has meaning only with the current column count, so the two must change
// together.
template <>
zelcore::IZelUnknown* zelcontrol::NewControl<CMatrixButtonEx>() {
    return static_cast<zelcontrol::IZelUnknownImpl<CButtonEx>*>(new CMatrixButtonEx);
}
ZELCONTROL_DEFINE_CREATOR(zelCreateMatrixButton, 537, zelcontrol::IMatrixButtonEx)

using pal::CPoint;
using pal::CRect;
using pal::LPARAM;
using pal::LRESULT;
using pal::UINT;
using pal::WPARAM;

namespace {
constexpr int kPitch = 18;  // a 16-pixel cell and a 2-pixel gap
constexpr int kStrip = 3;   // the edges that reshape the grid
}  // namespace

// --- the picker ---

CMatrixSelWnd::CMatrixSelWnd(pal::CWnd* owner, int columns, int rows)
    : m_pOwner(owner),
      m_nColumns(columns >= 1 ? columns : 6),
      m_nRows(rows >= 1 ? rows : 5),
      m_nCapacity(m_nColumns * m_nRows) {
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, pal::DEFAULT_CHARSET, 0, 0, 2, 1, "Kib Text");
    // Sizes below 1 have become 6 columns by 5 rows by now, and the capacity, here 30, stays fixed
    // for the picker's life. The rectangles must exist before Open, which takes the window size
    // from them; there is no window to resize yet.
    Layout(false);
}

CMatrixSelWnd::~CMatrixSelWnd() = default;

// Rebuilds all rectangles from the column and row counts. For 6 by 5 the cells area is 114 by 94,
// the label spans 4 to 110 across and 94 to 114 down, and the window is 114 by 118. Cells are
// stored row by row, the order in which every index is decoded.
void CMatrixSelWnd::Layout(bool resize) {
    m_rcCells = CRect(0, 0, m_nColumns * kPitch + 6, m_nRows * kPitch + 4);
    m_rcLabel = CRect(4, m_rcCells.bottom, m_nColumns * kPitch + 2, m_rcCells.bottom + 20);
    m_rcWindow = CRect(0, 0, m_nColumns * kPitch + 6, m_nRows * kPitch + 28);
    m_cells.clear();
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c)
            m_cells.emplace_back(4 + kPitch * c, 4 + kPitch * r, 20 + kPitch * c, 20 + kPitch * r);
    }
    if (resize && IsWindow())
        SetWindowPos(nullptr, 0, 0, m_rcWindow.Width(), m_rcWindow.Height(),
                     pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
}

bool CMatrixSelWnd::Open(int x, int y) {
    const char* cls =
        pal::AfxRegisterWndClass(pal::CS_VREDRAW | pal::CS_HREDRAW | pal::CS_CLASSDC | pal::CS_SAVEBITS,
                                 nullptr, reinterpret_cast<pal::HBRUSH>(pal::COLOR_BTNFACE + 1));
    if (!CreateEx(0, cls, "", pal::WS_POPUP | pal::WS_VISIBLE, x, y, m_rcWindow.Width(), m_rcWindow.Height(),
                  m_pOwner != nullptr ? m_pOwner->m_hWnd : 0, 0)) {
        return false;
    }
    // With the capture held, moves and clicks outside the popup arrive here too, which is how a
    // press elsewhere can cancel it.
    SetCapture();
    return true;
}

// Returns a cell index, or -1 outside the cells area. In the gaps and margins it returns the
// current hover, so the highlight does not flicker between cells: cell 0 covers x 4 to 19 and cell
// 1 starts at 22, so x 20 and 21 change nothing.
int CMatrixSelWnd::HitTest(CPoint point) const {
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].PtInRect(point)) return static_cast<int>(i);
    }
    return m_rcCells.PtInRect(point) ? m_nHovered : -1;
}

// Shows rows first, then columns, both from 1: index 8 in a 6-column grid gives "2 X 3".
std::string CMatrixSelWnd::LabelText() const {
    if (m_nHovered < 0) return EXLC("Cancel");
    char text[32];
    std::snprintf(text, sizeof(text), "%d X %d", m_nHovered / m_nColumns + 1, m_nHovered % m_nColumns + 1);
    return text;
}

void CMatrixSelWnd::End(bool choice) {
    ReleaseCapture();
    // SendMessage returns only after the button and its parent have handled the answer, and either
    // may destroy the owner meanwhile; the guarded pointer becomes null in that case.
    const QPointer<pal::CWnd> owner = m_pOwner;
    if (owner && owner->IsWindow()) {
        if (choice && m_nHovered >= 0) {
            // Index 8 in 6 columns gives column 3 and row 2, sent as 0x20003.
            const int column = m_nHovered % m_nColumns + 1, row = m_nHovered / m_nColumns + 1;
            owner->SendMessage(zelcontrol::WM_MATRIX_RESULT, 1, static_cast<LPARAM>(column | (row << 16)));
        } else {
            // A release in a margin with no cell hovered still counts as a choice, but carries 0
            // for both numbers.
            owner->SendMessage(choice ? zelcontrol::WM_MATRIX_RESULT : zelcontrol::WM_MATRIX_CANCEL, 0, 0);
        }
    }
    DestroyWindow();  // the object goes with its window
}

void CMatrixSelWnd::Paint(pal::CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->DrawEdge(&client, pal::EDGE_RAISED, pal::BF_RECT);
    const int hc = m_nHovered >= 0 ? m_nHovered % m_nColumns : -1;
    const int hr = m_nHovered >= 0 ? m_nHovered / m_nColumns : -1;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const CRect& rc = m_cells[i];
        const int c = static_cast<int>(i) % m_nColumns, r = static_cast<int>(i) / m_nColumns;
        // The block runs from the top-left cell to the hovered one: index 8 in 6 columns gives hc
        // 2 and hr 1, so 3 by 2 cells are filled. The colour is in blue-green-red order, so
        // 0x800000 is dark blue.
        dc->FillSolidRect(&rc, (m_nHovered >= 0 && c <= hc && r <= hr) ? 0x800000 : 0xFFFFFF);
        dc->FillSolidRect(rc.left, rc.top, rc.Width(), 1, 0);
        dc->FillSolidRect(rc.left, rc.top, 1, rc.Height(), 0);
        dc->FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), 0);
        dc->FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, 0);
    }
    CRect label = m_rcLabel;
    dc->DrawEdge(&label, pal::EDGE_SUNKEN, pal::BF_RECT);
    CRect inner = m_rcLabel;
    inner.DeflateRect(2, 2);
    dc->FillSolidRect(&inner, pal::GetSysColor(pal::COLOR_BTNFACE));
    pal::CFont* old = dc->SelectObject(&m_font);
    const int mode = dc->SetBkMode(pal::TRANSPARENT);
    const std::string text = LabelText();
    CRect area = m_rcLabel;
    dc->DrawText(text.c_str(), -1, &area, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
    dc->SetBkMode(mode);
    dc->SelectObject(old);
}

pal::BOOL CMatrixSelWnd::PreTranslateMessage(pal::MSG* msg) {
    // Takes the capture back if something else took it while the picker is still open.
    if (IsWindow() && GetCapture() != this) SetCapture();
    return pal::CWnd::PreTranslateMessage(msg);
}

LRESULT CMatrixSelWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const CPoint point(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
    switch (message) {
        case pal::WM_PAINT: {
            pal::CPaintDC dc(this);
            Paint(&dc);
            return 0;
        }
        case pal::WM_MOUSEMOVE: {
            if (m_bReshaping) {
                bool changed = false;
                if (point.x >= m_rcCells.right - kStrip && point.x < m_rcCells.right) {
                    // A column is added at the cost of rows, so the grid stays within its
                    // capacity: from 6 by 5, a seventh column would need 35 cells, so the rows
                    // drop to 4 and 28 remain.
                    if (m_nColumns + 1 <= m_nCapacity) {
                        ++m_nColumns;
                        while (m_nRows > 1 && m_nRows * m_nColumns > m_nCapacity)
                            --m_nRows;
                        changed = true;
                    }
                } else if (point.y >= m_rcCells.bottom - kStrip && point.y < m_rcCells.bottom) {
                    // The same trade the other way: a sixth row on 6 by 5 would need 36 cells, so
                    // the columns drop to 5.
                    if (m_nRows + 1 <= m_nCapacity) {
                        ++m_nRows;
                        while (m_nColumns > 1 && m_nRows * m_nColumns > m_nCapacity)
                            --m_nColumns;
                        changed = true;
                    }
                }
                if (changed) {
                    // A cell's index names another cell once the column count changed: the
                    // block is taken again from the pointer.
                    m_nHovered = -1;
                    Layout(true);
                    Invalidate(pal::TRUE);
                }
            }
            const int hit = HitTest(point);
            if (hit != m_nHovered) {
                m_nHovered = hit;
                // Paint redraws the cells and label completely, so a mere hover change needs no
                // erase; a reshape moves the edges and does.
                Invalidate(pal::FALSE);
            }
            return pal::CWnd::WindowProc(message, wParam, lParam);
        }
        case pal::WM_LBUTTONDOWN: {
            // The base handler must run first, because End destroys the window and this object
            // with it. After End no member may be touched.
            pal::CWnd::WindowProc(message, wParam, lParam);
            if (m_rcLabel.PtInRect(point) || !m_rcWindow.PtInRect(point))
                End(false);
            else
                m_bReshaping = 1;
            return 0;
        }
        case pal::WM_LBUTTONUP: {
            pal::CWnd::WindowProc(message, wParam, lParam);
            m_bReshaping = 0;
            if (m_rcCells.PtInRect(point)) {
                // The hit is taken again at the release point, since End reads the choice from
                // m_nHovered.
                m_nHovered = HitTest(point);
                End(true);
            } else {
                End(false);
            }
            return 0;
        }
        case pal::WM_ACTIVATEAPP:
            // Zero means that the application is losing activation, which cancels the picker.
            if (wParam == 0) End(false);
            return 0;
        case pal::WM_KILLFOCUS: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            ReleaseCapture();
            return r;
        }
        default:
            return pal::CWnd::WindowProc(message, wParam, lParam);
    }
}

// --- the button ---

CMatrixButtonEx::CMatrixButtonEx() {
    SetCornerMark(pal::TRUE);
}

CMatrixButtonEx::~CMatrixButtonEx() {
    ClosePicker();
}

void CMatrixButtonEx::ClosePicker() {
    if (m_pPicker && m_pPicker->IsWindow()) m_pPicker->DestroyWindow();  // the picker frees itself
}

pal::HRESULT CMatrixButtonEx::QueryInterface(int id, void** out) {
    // The pointer leaves as void*, so the cast must select the interface's own base part; its
    // address can differ from that of the button.
    if (id == zelcontrol::IID_Main) {
        if (out == nullptr) return pal::E_FAIL;
        *out = static_cast<zelcontrol::IMatrixButtonEx*>(this);
        return pal::S_OK;
    }
    return CButtonEx::QueryInterface(id, out);
}

void CMatrixButtonEx::OpenPicker() {
    CRect rc;
    // These are screen coordinates, as a popup window needs; the picker's top-left corner goes to
    // the button's bottom-left.
    GetWindowRect(&rc);
    auto* picker = new (std::nothrow) CMatrixSelWnd(this, m_nColumns, m_nRows);
    if (picker == nullptr) return;
    if (!picker->Open(rc.left, rc.bottom)) {
        delete picker;
        return;
    }
    m_pPicker = picker;
}

void CMatrixButtonEx::OnResult(LPARAM lParam) {
    if (GetParent() != nullptr) {
        SetAlwaysPressed(pal::FALSE);
        // The low word is the control's ID and the high word the event number. The packed column
        // and row go on unchanged.
        zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT,
                                 (static_cast<WPARAM>(GetDlgCtrlID()) & 0xFFFF) | (140u << 16), lParam);
    }
    const std::string text = GetWindowText();
    zelmng_ContorlTrace2(m_hWnd, 0, 280, GetDlgCtrlID(), text.c_str(), GetIcon(), "Col=%d,Row=%d",
                         static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
}

LRESULT CMatrixButtonEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const LRESULT r = CButtonEx::WindowProc(message, wParam, lParam);
            // The icon is set only after the base has handled creation and not reported failure
            // with -1.
            if (r != -1) SetIcon(134);
            return r;
        }
        case pal::WM_REFLECT_COMMAND:
            if (pal::HIWORD(static_cast<pal::DWORD>(wParam)) == pal::BN_CLICKED) {
                const LRESULT r = CButtonEx::WindowProc(message, wParam, lParam);
                SetFocus();
                // The button stays pressed while the picker is open; the result and cancel paths
                // release it.
                SetAlwaysPressed(pal::TRUE);
                OpenPicker();
                return r;
            }
            break;
        case zelcontrol::WM_MATRIX_RESULT:
            // The link is cleared before the parent hears of the result, so if the parent destroys
            // the button in its handler, ClosePicker finds nothing to close while the picker is
            // still inside End.
            m_pPicker = nullptr;
            OnResult(lParam);
            return 0;
        case zelcontrol::WM_MATRIX_CANCEL:
            m_pPicker = nullptr;
            SetAlwaysPressed(pal::FALSE);
            return 0;
        case pal::WM_DESTROY:
            ClosePicker();
            break;
        default:
            break;
    }
    return CButtonEx::WindowProc(message, wParam, lParam);
}
