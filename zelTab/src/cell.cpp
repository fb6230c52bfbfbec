// The cell base and the functions cells share.

#include "cell.h"

#include <cmath>
#include <optional>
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

namespace {

// The text in a code page the system knows: its own (949, also for the system's and the OEM
// page), Thai (874) and UTF-8; nothing for another. Characters without a form become '?'.
std::optional<std::string> FromUtf16(const std::u16string& wide, pal::UINT code_page) {
    switch (code_page) {
        case 0:  // the system's code page
        case 1:  // the OEM code page
        case 3:  // the thread's code page
        case 949:
            return pal::Utf16ToCp949(wide);
        case 874:
            return pal::ToCp874(pal::Utf16ToUtf8(wide));
        case 65001:
            return pal::Utf16ToUtf8(wide);
        default:
            return std::nullopt;
    }
}

}  // namespace

char* WideToMultiByte(char* dst, const wchar_t* src, int dst_size, pal::UINT code_page) {
    if (dst == nullptr || src == nullptr) return nullptr;
    if (dst_size > 0) dst[0] = '\0';
    std::u16string wide;
    for (const wchar_t* p = src; *p != 0; ++p) {
        const auto c = static_cast<char32_t>(*p);
        if (c > 0xFFFF && c <= 0x10FFFF) {
            wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(c));
        }
    }
    const std::optional<std::string> text = FromUtf16(wide, code_page);
    // The whole text and its terminator, or nothing: a text cut to the buffer could end inside a
    // double-byte character, and would be taken as converted.
    if (!text || dst_size <= 0 || text->size() >= static_cast<std::size_t>(dst_size)) return nullptr;
    text->copy(dst, text->size());
    dst[text->size()] = '\0';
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
