// The cell base and the functions cells share.

#include "cell.h"

#include <cmath>
#include <string>

#include "pal/text.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zelutil/stringvalues.h"

ICellCommon::~ICellCommon() {
    DestroyWindow();
    if (m_pTrWnd != nullptr) m_pTrWnd->ForgetCell(this);
}

void ICellCommon::SetCellContext(void* context) {
    if (context != nullptr) m_pContext = context;
}

void ICellCommon::ApplyCodeParams(const char* params) {
    CStringValues values;
    values.SetString(params != nullptr ? params : "");
    SetCode(values.GetValue("SCODE").c_str());
}

void ICellCommon::OnCellPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
}

void ICellCommon::OnCellSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void PriceColor(pal::COLORREF* out, int mode, double a, double b) {
    if (out == nullptr) return;
    const double other = mode == 1 ? 0.0 : b;
    if (std::isnan(a) || std::isnan(other)) return;
    const pal::UINT role = a > other ? 32u : (a < other ? 34u : 47u);
    *out = zelGetColor2(role, 0);
}

pal::RECT CellTextRect(pal::RECT rc, pal::UINT align) {
    rc.top += 1;
    if (align == 0) rc.left += 5;
    if (align == 2) rc.right -= 5;
    return rc;
}

void DrawCellText(pal::CDC* dc, const char* text, pal::RECT rc, pal::COLORREF color, pal::CFont* font,
                  pal::UINT align) {
    DrawTextA(dc, text, CellTextRect(rc, align), color, 0, font,
              align | pal::DT_SINGLELINE | pal::DT_VCENTER);
}

pal::SIZE* GetBoldFontMetrics(pal::SIZE* out, pal::CWnd* wnd) {
    if (out == nullptr || wnd == nullptr) return out;
    pal::CClientDC dc(wnd);
    pal::CFont* old = dc.SelectObject(zelGetCFont(3));
    pal::TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    out->cx = tm.tmAveCharWidth;
    out->cy = tm.tmHeight;
    return out;
}

char* WideToMultiByte(char* dst, const wchar_t* src, int dst_size, pal::UINT /*code_page*/) {
    if (dst == nullptr || src == nullptr) return nullptr;
    if (dst_size > 0) dst[0] = '\0';
    std::u16string wide;
    for (const wchar_t* p = src; *p != 0; ++p)
        wide.push_back(static_cast<char16_t>(*p));
    const std::string text = pal::Utf16ToCp949(wide);
    if (text.empty() || dst_size <= 0) return nullptr;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(dst_size - 1));
    text.copy(dst, n);
    dst[n] = '\0';
    return dst;
}

namespace {
constexpr int kFirstPendingId = 10;  // ids below are a request's failure to be sent
}  // namespace

void DropPendingRequest(int& request_id, const std::function<void()>& end_wait) {
    if (request_id >= kFirstPendingId && end_wait) end_wait();
    request_id = 0;
}

PendingReply TakePendingReply(int reply_id, int& request_id, const std::function<void()>& end_wait) {
    if (request_id < kFirstPendingId) return PendingReply::kOther;
    // The failure notice names no request: while one is pending it is taken as that one's. A
    // replaced request whose failure comes after its successor was sent is taken for the successor
    // too, whose reply is then ignored: the request layer fails a single request only for a reply
    // it cannot read, and every open request when the server goes.
    if (reply_id != 0 && reply_id != request_id) return PendingReply::kOther;
    const bool own = reply_id == request_id;
    DropPendingRequest(request_id, end_wait);
    return own ? PendingReply::kOwn : PendingReply::kFailure;
}
