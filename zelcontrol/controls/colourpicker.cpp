// The colour picker and its popup.

#include "colourpicker.h"

#include <algorithm>
#include <cstdio>

#include "pal/controls/colordlg.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "rects.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

// Runs a button that shows a colour and drops a popup grid for choosing another. A click creates a
// CColourPopup, which takes the capture and the focus, tracks one hot cell from mouse or keys, and
// sends the picker CPN_SELCHANGE as that cell changes and CPN_SELENDOK or CPN_SELENDCANCEL when
// the choice ends. The picker updates its colour and informs its parent. Once ended, the popup
// deletes itself, so nothing may touch it afterwards. The colour table is shared, and each popup
// refills it on construction.
ZELCONTROL_DEFINE_CLASS(CColourPicker)
ZELCONTROL_DEFINE_CREATOR(zelCreateColourPicker, 539, zelcontrol::IColourPicker)

using pal::BOOL;
using pal::COLORREF;
using pal::CPoint;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;
using zelcontrol::CLR_AUTOMATIC;

namespace {

constexpr UINT kQueryNewPalette = 0x030F;  // WM_QUERYNEWPALETTE
// The two boxes have negative indices so that they cannot meet a grid cell, which counts from 0;
// -1 is kept for no cell at all.
constexpr int kCustomBox = -2;
constexpr int kDefaultBox = -3;

struct NamedColour {
    COLORREF colour;
    char name[24];
};

// The 40 colours of the popups, refilled from the drawing library's table at each opening.
NamedColour g_colours[40];

// The library's rows are read backwards. Entry 0 takes row 4, column 0 and is named "1 Orange
// Red"; entry 10 takes row 3, column 2 as "2 See Green"; entry 39 takes row 0, column 7 as "5
// Black".
void FillColourTable() {
    static const char* const kNames[8] = {"Orange Red", "Yellow", "See Green", "Light Coral",
                                          "Light Blue", "Blue",   "Dark Blue", "Black"};
    for (int i = 0; i < 40; ++i) {
        const int row = 4 - i / 8;
        const int column = i % 8;
        g_colours[i].colour = zelGetColor(static_cast<pal::WORD>(row), static_cast<pal::WORD>(column));
        std::snprintf(g_colours[i].name, sizeof(g_colours[i].name), "%d %s", i / 8 + 1, kNames[column]);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CColourPopup

const char* CColourPopup::ColourName(int index) {
    // Before the first popup fills the table the names are empty and the colours 0, since static
    // storage starts zeroed.
    return index >= 0 && index < kCount ? g_colours[index].name : "";
}

COLORREF CColourPopup::ColourOf(int index) {
    // The fallback 0 is also black, so callers must sort out the two boxes before asking for a
    // cell's colour.
    return index >= 0 && index < kCount ? g_colours[index].colour : 0;
}

// The order matters: the window must exist before Layout can measure text, and Layout must run
// before the tooltips take their cell rectangles. If CreateEx fails, the constructor stops with no
// window, which OnClicked finds out through IsMade.
CColourPopup::CColourPopup(pal::POINT at, COLORREF colour, pal::CWnd* picker, const char* auto_text,
                           const char* more_text)
    : m_crStart(colour), m_crResult(colour), m_pPicker(picker) {
    FillColourTable();
    m_nMargin = pal::GetSystemMetrics(pal::SM_CXEDGE);
    // The swatch is the cell less a margin and one pixel on each side, and must be at least 5
    // pixels wide. With a margin of 2 the smallest cell is 11, and 11 - 4 - 2 = 5.
    if (m_nCellSize - 2 * m_nMargin - 2 < 5) m_nCellSize = 2 * m_nMargin + 7;
    m_pFont = picker != nullptr ? picker->GetFont() : nullptr;
    if (m_pFont == nullptr) {
        // Only a font fetched here goes into m_hOwnFont, so the destructor does not release a font
        // that belongs to the picker.
        m_hOwnFont = zelGetFont(4);
        m_pFont = m_hOwnFont != nullptr ? pal::CFont::FromHandle(m_hOwnFont) : nullptr;
    }
    if (picker != nullptr) {
        RECT rc;
        picker->GetWindowRect(&rc);
        m_nPickerHeight = rc.bottom - rc.top;
    }
    const char* cls =
        pal::AfxRegisterWndClass(pal::CS_CLASSDC | pal::CS_SAVEBITS | pal::CS_HREDRAW | pal::CS_VREDRAW,
                                 nullptr, static_cast<pal::HBRUSH>(pal::GetStockObject(pal::LTGRAY_BRUSH)));
    if (!CreateEx(0, cls, "", pal::WS_POPUP | pal::WS_VISIBLE, RECT{at.x, at.y, at.x + 100, at.y + 100},
                  picker, 0))
        return;
    m_strAutoText = auto_text ? auto_text : "";
    m_strMoreText = more_text ? more_text : "";
    Layout(at);
    if (m_tips.Create(this)) {
        for (int i = 0; i < kCount; ++i) {
            const RECT rc = CellRect(i);
            m_tips.AddTool(this, ColourName(i), &rc, static_cast<pal::UINT_PTR>(i + 1));
        }
    }
    // The cell of the colour at opening.
    m_nStartIndex = -1;
    // The automatic colour marks the default box only if that box is shown. Otherwise the first
    // equal table entry is taken, and -1 stays when the colour is not in the table.
    if (m_crStart == CLR_AUTOMATIC && !m_strAutoText.empty()) m_nStartIndex = kDefaultBox;
    for (int i = 0; i < kCount && m_nStartIndex == -1; ++i)
        if (g_colours[i].colour == m_crStart) m_nStartIndex = i;
    // With the capture held, a button release outside the popup arrives here too, and OnLButtonUp
    // turns it into a cancel.
    SetCapture();
    SetFocus();
}

CColourPopup::~CColourPopup() {
    if (m_tips.IsWindow()) m_tips.DestroyWindow();
    if (IsWindow()) DestroyWindow();
    // The library's font goes back to its cache.
    if (m_hOwnFont != nullptr) ReleaseResource(m_hOwnFont);
}

// Box rectangles are stored by Layout while grid cells are computed, so Layout must have run
// first. With a margin of 2 and a default box 25 pixels high, the first row starts at 2 + 25 + 2 =
// 29 instead of 2.
RECT CColourPopup::CellRect(int index) const {
    if (index == kCustomBox) return m_rcMoreBox;
    if (index == kDefaultBox) return m_rcAutoBox;
    const int column = index % kColumns, row = index / kColumns;
    int top = m_nMargin + row * m_nCellSize;
    if (!m_strAutoText.empty()) top += (m_rcAutoBox.bottom - m_rcAutoBox.top) + m_nMargin;
    const int left = m_nMargin + column * m_nCellSize;
    return RECT{left, top, left + m_nCellSize, top + m_nCellSize};
}

// Sizes the popup from the grid plus a box for each caption that is not empty. With a margin of 2
// and text 13 pixels high, text_h becomes 13 + 8 + 2 = 23, the default box spans 2 to 27, and the
// popup grows by 23 + 6 = 29.
void CColourPopup::Layout(pal::POINT at) {
    int text_w = 0, text_h = 0;
    if (!m_strAutoText.empty() || !m_strMoreText.empty()) {
        pal::CClientDC dc(this);
        pal::CFont* old = m_pFont != nullptr ? dc.SelectObject(m_pFont) : nullptr;
        for (const std::string* text : {&m_strAutoText, &m_strMoreText}) {
            const pal::CSize size = dc.GetTextExtent(*text);
            text_w = std::max(text_w, static_cast<int>(size.cx));
            text_h = std::max(text_h, static_cast<int>(size.cy));
        }
        if (old != nullptr) dc.SelectObject(old);
        text_w += 2 * m_nMargin;
        text_h += 4 * m_nMargin + 2;
    }
    int width = kColumns * m_nCellSize + 2 * m_nMargin;
    int height = kRows * m_nCellSize + 2 * m_nMargin;
    // A long caption can make the popup wider than its grid, which leaves a strip to the right of
    // the last column that belongs to no cell.
    width = std::max(width, text_w);
    if (!m_strAutoText.empty()) {
        m_rcAutoBox = {m_nMargin, m_nMargin, width - m_nMargin, 2 * m_nMargin + text_h};
        height += text_h + 3 * m_nMargin;
    }
    if (!m_strMoreText.empty()) {
        // The box starts at the height reached so far, so the default box must have been added
        // before it.
        m_rcMoreBox = {m_nMargin, height, width - m_nMargin, height + m_nMargin + text_h};
        height += text_h + 3 * m_nMargin;
    }
    int x = at.x, y = at.y;
    // These metrics describe the primary monitor only, so with several monitors the popup stays
    // where it was asked to go.
    if (pal::GetSystemMetrics(pal::SM_CMONITORS) <= 1) {
        const int screen_w = pal::GetSystemMetrics(pal::SM_CXSCREEN);
        const int screen_h = pal::GetSystemMetrics(pal::SM_CYSCREEN);
        if (x + width > screen_w) x = screen_w - width;
        if (x < 0) x = 0;
        // The popup flips above the picker, whose bottom edge is at.y. With at.y = 700, a popup
        // 150 high, a picker 20 high and a screen of 768, y becomes 530 and the popup ends at 680,
        // the picker's top.
        if (y + height > screen_h) y -= height + m_nPickerHeight;
    }
    m_rcPopup = {x, y, x + width, y + height};
    MoveWindow(x, y, width, height, pal::TRUE);
}

// The custom box has no colour of its own until the dialog answers, so while it is hot it stands
// for the opening colour.
COLORREF CColourPopup::ColourAt(int index) const {
    if (index == kDefaultBox) return CLR_AUTOMATIC;
    if (index == kCustomBox) return m_crStart;
    return ColourOf(index);
}

// Paints one grid cell or one box. The hot look takes precedence over the chosen one: a cell that
// is both gets the raised edge and the plain face, not the sunken edge and highlight.
void CColourPopup::DrawCell(pal::CDC* dc, int index) {
    RECT rc = CellRect(index);
    const bool current = index == m_nHotIndex;
    const bool chosen = index == m_nStartIndex;
    const COLORREF face = pal::GetSysColor(pal::COLOR_3DFACE);
    const COLORREF shadow = pal::GetSysColor(pal::COLOR_3DSHADOW);
    auto edges = [&](RECT box) {
        if (current)
            dc->DrawEdge(&box, pal::BDR_RAISEDINNER, pal::BF_RECT);
        else if (chosen)
            dc->DrawEdge(&box, pal::BDR_SUNKENOUTER, pal::BF_RECT);
    };
    if (index >= 0) {
        dc->FillSolidRect(&rc, chosen && !current ? pal::GetSysColor(pal::COLOR_HIGHLIGHT) : face);
        edges(rc);
        const int in = m_nMargin + 1;
        RECT swatch = {rc.left + in, rc.top + in, rc.right - in, rc.bottom - in};
        pal::CPen pen;
        pen.CreatePen(pal::PS_SOLID, 1, shadow);
        pal::CBrush brush;
        brush.CreateSolidBrush(ColourOf(index));
        pal::CPen* old_pen = dc->SelectObject(&pen);
        pal::CBrush* old_brush = dc->SelectObject(&brush);
        dc->Rectangle(&swatch);
        // Pen and brush are locals, so they are deselected before their destructors delete them.
        dc->SelectObject(old_pen);
        dc->SelectObject(old_brush);
        return;
    }
    const std::string& text = index == kDefaultBox ? m_strAutoText : m_strMoreText;
    if (index == kCustomBox) {
        RECT below = {rc.left, rc.top + 2 * m_nMargin, rc.right, rc.bottom};
        dc->FillSolidRect(&below, face);
        RECT client;
        GetClientRect(&client);
        // A dark line with a light one beneath it forms an engraved separator above the custom
        // box; the box itself then starts two margins lower.
        dc->FillSolidRect(2 * m_nMargin, rc.top, client.right - 4 * m_nMargin, 1, shadow);
        dc->FillSolidRect(2 * m_nMargin, rc.top + 1, client.right - 4 * m_nMargin, 1,
                          pal::GetSysColor(pal::COLOR_3DHILIGHT));
        rc.top += 2 * m_nMargin;
    } else {
        dc->FillSolidRect(&rc, face);
    }
    RECT inner = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    dc->FillSolidRect(&inner, chosen && !current ? pal::GetSysColor(pal::COLOR_3DLIGHT) : face);
    if (index == kDefaultBox) {
        RECT frame = {rc.left + 2 * m_nMargin, rc.top + 2 * m_nMargin, rc.right - 2 * m_nMargin,
                      rc.bottom - 2 * m_nMargin};
        dc->Draw3dRect(&frame, shadow, shadow);
    }
    edges(rc);
    pal::CFont* old = m_pFont != nullptr ? dc->SelectObject(m_pFont) : nullptr;
    dc->SetBkMode(pal::TRANSPARENT);
    dc->SetTextColor(pal::GetSysColor(pal::COLOR_BTNTEXT));
    dc->DrawText(text, &rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
    if (old != nullptr) dc->SelectObject(old);
}

void CColourPopup::OnPaint() {
    pal::CPaintDC dc(this);
    if (!m_strAutoText.empty()) DrawCell(&dc, kDefaultBox);
    for (int i = 0; i < kCount; ++i)
        DrawCell(&dc, i);
    if (!m_strMoreText.empty()) DrawCell(&dc, kCustomBox);
    RECT client;
    GetClientRect(&client);
    // Drawn last, so that no cell paints over the window's edge.
    dc.DrawEdge(&client, pal::BDR_RAISEDINNER, pal::BF_RECT);
}

// Moves the hot mark, takes over the new colour as the pending result, and tells the picker at
// once so that it can preview it. Both the old and the new cell are invalidated, because each
// changes its look.
void CColourPopup::ChangeSelection(int index) {
    if (index > kCount) index = kCustomBox;
    const int old = m_nHotIndex;
    m_nHotIndex = index;
    for (int i : {old, index}) {
        // -1 means there was no hot cell, and CellRect has no meaningful rectangle for it.
        if (i == -1) continue;
        const RECT rc = CellRect(i);
        InvalidateRect(&rc, pal::FALSE);
    }
    m_crResult = ColourAt(index);
    if (m_pPicker != nullptr && m_pPicker->IsWindow())
        m_pPicker->SendMessage(zelcontrol::CPN_SELCHANGE, m_crResult, 0);
}

// The boxes are hit where they are drawn (the point before the margin shift); the shifted point
// finds the grid's cells.
void CColourPopup::OnMouseMove(UINT, CPoint point) {
    point.x -= m_nMargin;
    point.y -= m_nMargin;
    const CPoint client(point.x + m_nMargin, point.y + m_nMargin);
    int index = -1;
    if (!m_strMoreText.empty() && Inside(m_rcMoreBox, client)) {
        index = kCustomBox;
    } else if (!m_strAutoText.empty() && Inside(m_rcAutoBox, client)) {
        index = kDefaultBox;
    } else {
        // The grid is drawn a margin below the default box (not right under it): the point is
        // moved by both, so that it finds the cell drawn under the pointer.
        if (!m_strAutoText.empty()) point.y -= m_rcAutoBox.bottom - m_rcAutoBox.top + m_nMargin;
        // Negative offsets are refused before dividing, because -1 / m_nCellSize rounds to 0 and
        // would hit the first row or column. A column past the last is refused too, as it would
        // wrap into the next row. In these cases the hot cell stays as it was.
        if (point.x < 0 || point.y < 0) return;
        const int column = point.x / m_nCellSize, row = point.y / m_nCellSize;
        if (column >= kColumns) return;
        index = row * kColumns + column;
        if (index < 0 || index >= kCount) return;
    }
    // Without this test every pixel of movement inside one cell would repaint it and send another
    // CPN_SELCHANGE.
    if (index == m_nHotIndex) return;
    ChangeSelection(index);
}

// A release anywhere inside confirms, even between cells: the result is then the last hot cell, or
// the opening colour if there was none.
void CColourPopup::OnLButtonUp(UINT, CPoint point) {
    RECT rc;
    GetClientRect(&rc);
    EndSelection(Inside(rc, point) ? zelcontrol::CPN_SELENDOK : zelcontrol::CPN_SELENDCANCEL);
}

void CColourPopup::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // The arrow keys walk a ring of grid, custom box and default box, leaving out a box without a
    // caption. With both present, Right from the last cell goes to the custom box, then the
    // default box, then cell 0, and Left runs the same way back.
    const bool has_auto = !m_strAutoText.empty();
    const bool has_more = !m_strMoreText.empty();
    const int first_forward = has_more ? kCustomBox : has_auto ? kDefaultBox : 0;
    const int first_back = has_auto ? kDefaultBox : has_more ? kCustomBox : kCount - 1;
    const int past_end = has_more ? kCustomBox : has_auto ? kDefaultBox : 0;
    const int hot = m_nHotIndex;
    int next = hot;
    switch (static_cast<int>(key)) {
        case pal::VK_DOWN:
            if (hot == -1)
                next = first_forward;
            else if (hot == kDefaultBox)
                next = 0;
            else if (hot == kCustomBox)
                next = has_auto ? kDefaultBox : 0;
            else
                next = hot + kColumns < kCount ? hot + kColumns : past_end;
            break;
        case pal::VK_UP:
            if (hot == -1)
                next = first_back;
            else if (hot == kDefaultBox)
                next = has_more ? kCustomBox : kCount - 1;
            else if (hot == kCustomBox)
                next = kCount - 1;
            else if (hot < kColumns)
                next = has_auto ? kDefaultBox : has_more ? kCustomBox : kCount - 1;
            else
                next = hot - kColumns;
            break;
        case pal::VK_RIGHT:
            if (hot == -1)
                next = first_forward;
            else if (hot == kDefaultBox)
                next = 0;
            else if (hot == kCustomBox)
                next = has_auto ? kDefaultBox : 0;
            else
                next = hot + 1 < kCount ? hot + 1 : past_end;
            break;
        case pal::VK_LEFT:
            if (hot == -1)
                next = first_back;
            else if (hot == kDefaultBox)
                next = has_more ? kCustomBox : kCount - 1;
            else if (hot == kCustomBox)
                next = kCount - 1;
            else if (hot == 0)
                next = has_auto ? kDefaultBox : has_more ? kCustomBox : kCount - 1;
            else
                next = hot - 1;
            break;
        case pal::VK_ESCAPE:
            m_crResult = m_crStart;
            // EndSelection may delete this object, so the function returns without touching a
            // member again; the confirming keys below do the same.
            EndSelection(zelcontrol::CPN_SELENDCANCEL);
            return;
        case pal::VK_RETURN:
        case pal::VK_SPACE:
            EndSelection(zelcontrol::CPN_SELENDOK);
            return;
        default:
            pal::CWnd::OnKeyDown(key, repeat, flags);
            return;
    }
    if (next != hot) ChangeSelection(next);
}

// Ends the choice: settles the result, destroys the popup and reports to the picker. A cancel
// restores the opening colour, and confirming on the custom box first asks the colour dialog.
void CColourPopup::EndSelection(UINT message) {
    // Released before the dialog can open, since a popup holding the capture would keep the mouse
    // from it.
    if (GetCapture() == this) ReleaseCapture();
    if (message == zelcontrol::CPN_SELENDCANCEL) {
        m_crResult = m_crStart;
    } else if (m_nHotIndex == kCustomBox && !m_bDialogOpen) {
        m_bDialogOpen = pal::TRUE;
        pal::CColorDialog dialog(m_crStart, pal::CC_FULLOPEN | pal::CC_RGBINIT, this);
        // Cancelling the dialog does not cancel the choice: the popup still ends with the message
        // it was given, carrying the opening colour.
        m_crResult = dialog.DoModal() == pal::IDOK ? dialog.GetColor() : m_crStart;
        m_bDialogOpen = pal::FALSE;
    }
    // An end request while the colour dialog is open waits for the dialog's answer.
    if (m_bDialogOpen) return;
    // Both values are copied to locals because the members are gone after DestroyWindow. The
    // guarded pointer also covers a picker that is deleted in the meantime.
    const QPointer<pal::CWnd> picker = m_pPicker;
    const COLORREF result = m_crResult;
    DestroyWindow();  // deletes this
    if (picker && picker->IsWindow()) picker->SendMessage(message, result, 0);
}

BOOL CColourPopup::PreTranslateMessage(pal::MSG* msg) {
    // The tooltip control learns of mouse movement over the cells only through the messages
    // relayed to it.
    if (m_tips.IsWindow()) m_tips.RelayEvent(msg);
    return pal::CWnd::PreTranslateMessage(msg);
}

LRESULT CColourPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_ACTIVATEAPP:
            // A wParam of 0 means another application is being activated. The popup may be deleted
            // by the call, so the base handler is not run afterwards.
            if (wParam == 0) {
                EndSelection(zelcontrol::CPN_SELENDCANCEL);
                return 0;
            }
            break;
        case pal::WM_KILLFOCUS: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            // The capture goes with the focus, so that the window taking over can receive the
            // mouse.
            if (IsWindow() && GetCapture() == this) ReleaseCapture();
            return r;
        }
        case kQueryNewPalette:
        case pal::WM_PALETTECHANGED:
            // For a palette change, wParam names the window that caused it; skipping our own keeps
            // the popup from repainting in answer to itself.
            if (message == kQueryNewPalette || static_cast<pal::HWND>(wParam) != m_hWnd) Invalidate();
            break;
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CColourPicker

CColourPicker::CColourPicker()
    : m_crSwatch(pal::GetSysColor(pal::COLOR_3DFACE)), m_crCaption(pal::GetSysColor(pal::COLOR_BTNTEXT)) {}

// The popup goes first, because it holds a pointer to this picker.
CColourPicker::~CColourPicker() {
    ClosePopup();
    if (IsWindow()) DestroyWindow();
}

void CColourPicker::ClosePopup() {
    // A popup waiting on its colour dialog goes when the dialog has answered; it tells no one.
    if (m_pPopup && m_pPopup->IsWindow()) m_pPopup->DestroyWindow();
}

void CColourPicker::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

// The picker has two colours, and m_nColourTarget decides which one the popup reads back into: 1
// is the caption, any other value the swatch.
void CColourPicker::SetSelectedColour(COLORREF colour) {
    if (m_nColourTarget == 1)
        SetCaptionColour(colour);
    else
        SetSwatchColour(colour);
}

void CColourPicker::SetSwatchColour(COLORREF colour) {
    m_crSwatch = colour;
    Redraw();
}

void CColourPicker::SetCaptionColour(COLORREF colour) {
    m_crCaption = colour;
    Redraw();
}

// Fixes the height from system metrics and keeps only the given width, if it is large enough. With
// edges of 2 and thumbs of 17, arrow is 17, the height 21 and the least width 38; a picker 100
// wide gets its arrow at 81 to 98 across and 2 to 19 down.
void CColourPicker::LayoutArrow() {
    const int cx_edge = pal::GetSystemMetrics(pal::SM_CXEDGE);
    const int cy_edge = pal::GetSystemMetrics(pal::SM_CYEDGE);
    const int arrow = std::max(std::max(pal::GetSystemMetrics(pal::SM_CXHTHUMB), 5 * cx_edge),
                               std::max(pal::GetSystemMetrics(pal::SM_CYVTHUMB), 5 * cy_edge));
    RECT rc;
    GetWindowRect(&rc);
    // MoveWindow places a child in its parent's client coordinates, while GetWindowRect gives
    // screen ones.
    if (pal::CWnd* parent = GetParent(); parent != nullptr && (GetStyle() & pal::WS_CHILD))
        parent->ScreenToClient(&rc);
    const int width = std::max(static_cast<int>(rc.right - rc.left), 2 * (arrow + cx_edge));
    const int height = arrow + 2 * cy_edge;
    MoveWindow(rc.left, rc.top, width, height, pal::TRUE);
    m_rcArrow = {width - arrow - cx_edge, cy_edge, width - cx_edge, height - cy_edge};
}

// Windows here are made in code and never subclassed after creation: this runs as the window is
// made, before WM_CREATE, which lays the picker out.
void CColourPicker::PreSubclassWindow() {
    ModifyStyle(pal::BS_TYPEMASK, pal::BS_OWNERDRAW);
    pal::CButton::PreSubclassWindow();
}

// The control ID travels with the colour, so that a parent with several pickers can tell which one
// is speaking.
void CColourPicker::Notify(UINT message, COLORREF colour) {
    // With no parent the picker keeps its colour and tells no one.
    zelcontrol::SendToParent(this, message, colour, static_cast<LPARAM>(GetDlgCtrlID()));
}

void CColourPicker::OnClicked() {
    // Set before the popup is built, so that a repaint during its creation already draws the arrow
    // pushed.
    m_bPopupOpen = pal::TRUE;
    RECT rc;
    GetWindowRect(&rc);
    // The popup is placed at the picker's lower left corner. Once made it deletes itself when its
    // window is destroyed, so the picker deletes it only in the failure branch below.
    auto* popup = new CColourPopup(pal::POINT{rc.left, rc.bottom}, GetSelectedColour(), this,
                                   m_strAutoText.c_str(), m_strMoreText.c_str());
    if (!popup->IsMade()) {
        // No popup: the picker is not left marked open.
        delete popup;
        m_bPopupOpen = pal::FALSE;
        return;
    }
    m_pPopup = popup;
    Invalidate();
    Notify(zelcontrol::CPN_DROPDOWN, GetSelectedColour());
}

void CColourPicker::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    RECT rc = dis->rcItem;
    const bool disabled = (dis->itemState & pal::ODS_DISABLED) != 0;
    const bool pressed = m_bPopupOpen || (dis->itemState & pal::ODS_SELECTED);
    RECT arrow = m_rcArrow;
    dc->DrawFrameControl(
        &arrow, pal::DFC_SCROLL,
        pal::DFCS_SCROLLDOWN | (pressed ? pal::DFCS_PUSHED : 0) | (disabled ? pal::DFCS_INACTIVE : 0));
    // The full raised edge, two pixels: the face below is shrunk by the edge metrics (two
    // pixels), and the inner edge alone would leave a ring that nothing paints.
    dc->DrawEdge(&rc, pal::EDGE_RAISED, pal::BF_RECT);
    const int cx_edge = pal::GetSystemMetrics(pal::SM_CXEDGE),
              cy_edge = pal::GetSystemMetrics(pal::SM_CYEDGE);
    rc.left += cx_edge, rc.top += cy_edge, rc.right -= cx_edge, rc.bottom -= cy_edge;
    // What remains is the swatch, which ends where the arrow begins: with a width of 100, edges of
    // 2 and an arrow of 17, it runs from 2 to 81.
    rc.right -= m_rcArrow.right - m_rcArrow.left;
    // The automatic colour is a marker and not a shade, so the button face stands in for it. The
    // mask drops the top byte, which is no part of the RGB value.
    const COLORREF fill = disabled || m_crSwatch == CLR_AUTOMATIC ? pal::GetSysColor(pal::COLOR_3DFACE)
                                                                  : (m_crSwatch & 0xFFFFFF);
    dc->FillSolidRect(&rc, fill);
    const std::string caption = GetWindowText();
    if (!caption.empty()) {
        dc->SetBkMode(pal::TRANSPARENT);
        const UINT format = pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE;
        if (disabled) {
            // Disabled text is embossed: a light copy one pixel down and right, then the shadow
            // copy over it. The reverse order would put the light copy on top.
            RECT shifted = {rc.left + 1, rc.top + 1, rc.right + 1, rc.bottom + 1};
            dc->SetTextColor(pal::GetSysColor(pal::COLOR_3DHILIGHT));
            dc->DrawText(caption, &shifted, format);
            dc->SetTextColor(pal::GetSysColor(pal::COLOR_3DSHADOW));
            dc->DrawText(caption, &rc, format);
        } else {
            dc->SetTextColor(m_crCaption == CLR_AUTOMATIC ? 0 : m_crCaption);
            dc->DrawText(caption, &rc, format);
        }
    }
    if (dis->itemState & pal::ODS_FOCUS) {
        RECT focus = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        dc->DrawFocusRect(&focus);
    }
}

LRESULT CColourPicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const LRESULT r = pal::CButton::WindowProc(message, wParam, lParam);
            // A result of -1 means creation failed, and then there is nothing to lay out.
            if (r != -1) LayoutArrow();
            return r;
        }
        case pal::WM_REFLECT_COMMAND:
            // The button's own click notification goes to the parent and comes back here as a
            // reflected message.
            if (pal::HIWORD(wParam) == pal::BN_CLICKED) OnClicked();
            return 0;
        case pal::WM_PALETTECHANGED:
            Invalidate();
            break;
        case pal::WM_DESTROY:
            ClosePopup();
            break;
        case zelcontrol::CPN_SELCHANGE:
            // The parent hears of each hot colour either way; m_bFollowPointer only decides
            // whether the picker takes it on as its own while the popup is open.
            if (m_bFollowPointer) SetSelectedColour(static_cast<COLORREF>(wParam));
            Notify(zelcontrol::CPN_SELCHANGE, static_cast<COLORREF>(wParam));
            return 0;
        case zelcontrol::CPN_SELENDOK:
        case zelcontrol::CPN_SELENDCANCEL:
            // Cleared before the colour is set, because that repaints at once and would still draw
            // the arrow pushed.
            m_bPopupOpen = pal::FALSE;
            // One path serves both endings, since on a cancel the popup sends the opening colour,
            // which also undoes a preview. The parent gets CPN_CLOSEUP first and then the message
            // that says how the choice ended.
            SetSelectedColour(static_cast<COLORREF>(wParam));
            Notify(zelcontrol::CPN_CLOSEUP, static_cast<COLORREF>(wParam));
            Notify(message, static_cast<COLORREF>(wParam));
            return 0;
        default:
            break;
    }
    return pal::CButton::WindowProc(message, wParam, lParam);
}
