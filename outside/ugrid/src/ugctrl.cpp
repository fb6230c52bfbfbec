// The grid window with its sizes and scaling.

#include "ugrid/ugctrl.h"

#include <cmath>
#include <cstring>

#include "pal/dc.h"

CUGCtrl::CUGCtrl() = default;

CUGCtrl::~CUGCtrl() {
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CUGCtrl::CreateGrid(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) {
    if (!CreateEx(0, pal::AfxRegisterWndClass(0), "", style | pal::WS_CHILD, rect, parent, id))
        return pal::FALSE;
    OnSetup();
    return pal::TRUE;
}

int CUGCtrl::Scaled(int base, float factor) const {
    return static_cast<int>(std::lround(static_cast<double>(base) * factor));
}

void CUGCtrl::SetNumberCols(int count, pal::BOOL redraw) {
    col_widths_.resize(static_cast<std::size_t>(count < 0 ? 0 : count), 75);
    if (redraw && IsWindow()) Invalidate();
}

void CUGCtrl::SetNumberRows(int count, pal::BOOL redraw) {
    rows_ = count < 0 ? 0 : count;
    if (redraw && IsWindow()) Invalidate();
}

int CUGCtrl::SetDefRowHeight(int height) {
    if (height < 1) return -1;
    row_height_ = height;
    if (IsWindow()) Invalidate();
    return 0;
}

int CUGCtrl::SetColWidth(int col, int width) {
    if (col < 0 || col >= GetNumberCols() || width < 0) return -1;
    col_widths_[static_cast<std::size_t>(col)] = width;
    if (IsWindow()) Invalidate();
    return 0;
}

int CUGCtrl::GetColWidth(int col, int* width) const {
    if (col < 0 || col >= GetNumberCols() || width == nullptr) return -1;
    *width = Scaled(col_widths_[static_cast<std::size_t>(col)], rx_);
    return 0;
}

int CUGCtrl::GetRowHeight() const {
    return Scaled(row_height_, ry_);
}

void CUGCtrl::SetResizeCell(float rx, float ry) {
    if (!(rx > 0.0f) || !(ry > 0.0f)) return;
    rx_ = rx;
    ry_ = ry;
    if (IsWindow()) Invalidate();
}

void CUGCtrl::SetResizeFont(const char* face, int height, int /*unused*/, int weight) {
    pal::LOGFONT lf{};
    lf.lfHeight = -std::abs(height);
    lf.lfWeight = weight;
    if (face != nullptr) std::strncpy(lf.lfFaceName, face, sizeof(lf.lfFaceName) - 1);
    auto font = std::make_unique<pal::CFont>();
    if (!font->CreateFontIndirect(&lf)) return;
    font_ = std::move(font);
    if (IsWindow()) SetFont(font_.get(), pal::TRUE);
}

pal::BOOL CUGCtrl::OnEraseBkgnd(pal::CDC*) {
    return pal::TRUE;
}

void CUGCtrl::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, pal::GetSysColor(pal::COLOR_WINDOW));
    const pal::COLORREF line = pal::GetSysColor(pal::COLOR_3DFACE);
    int x = 0;
    for (int c = 0; c < GetNumberCols() && x < client.right; ++c) {
        int w = 0;
        GetColWidth(c, &w);
        x += w;
        dc.FillSolidRect(x - 1, 0, 1, client.bottom, line);
    }
    const int h = GetRowHeight();
    for (int r = 1; r <= rows_ && r * h <= client.bottom; ++r)
        dc.FillSolidRect(0, r * h - 1, client.right, 1, line);
}
