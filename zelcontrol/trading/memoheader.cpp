// The memo list's header.

#include "memoheader.h"

#include "../controls/memdc.h"
#include "memolist.h"

namespace {
// Sizes and paints the memo list's column header and filters its mouse input. A layout request
// turns the font's height into the header's rectangle and moves the top of the row area down. A
// paint request takes the geometry from the header items and the titles and colours from the owner
// list's column records. Those records are reached through ownerList, so without an owner only the
// plain band is drawn. Messages that are not answered here go on to the base header control.
constexpr pal::UINT kSetCursor = 0x0020;
}

// A fixedHeight of -1 means the height is measured, so a font 13 pixels tall gives 21. Without a
// device context the result is just the padding, 8.
int CCexHeaderCtrl::LayoutHeight() {
    if (fixedHeight != -1) return fixedHeight;
    pal::CDC* dc = GetDC();
    if (dc == nullptr) return 8;
    pal::CFont* font = GetFont();
    pal::CFont* old = font != nullptr ? dc->SelectObject(font) : nullptr;
    pal::TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    if (old != nullptr) dc->SelectObject(old);
    ReleaseDC(dc);
    return tm.tmHeight + 8;
}

// Each divider is a band of nine pixels around an item's right edge: for an edge at 100, x from 96
// to 104 counts.
bool CCexHeaderCtrl::OnDivider(pal::POINT p) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        pal::RECT rc{};
        GetItemRect(i, &rc);
        if (p.x >= rc.right - 4 && p.x <= rc.right + 4) return true;
    }
    return false;
}

pal::LRESULT CCexHeaderCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_PAINT:
            Paint();
            return 0;
        case pal::WM_ERASEBKGND:
            return pal::TRUE;
        // Answered without the base class, which would otherwise show its resize cursor over the
        // dividers.
        case kSetCursor:
            pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_ARROW));
            return pal::TRUE;
        case pal::WM_LBUTTONDBLCLK:
            return 0;
        case pal::WM_LBUTTONDOWN: {
            // No divider drag: columns keep the widths the list gives them.
            const pal::POINT p{static_cast<short>(pal::LOWORD(static_cast<pal::DWORD>(lParam))),
                               static_cast<short>(pal::HIWORD(static_cast<pal::DWORD>(lParam)))};
            // The press must stop here, before the base control can start tracking. Presses
            // elsewhere still reach it, so it can report column clicks.
            if (OnDivider(p)) return 0;
            break;
        }
        case pal::HDM_LAYOUT: {
            auto* layout = reinterpret_cast<pal::HDLAYOUT*>(lParam);
            if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) return pal::FALSE;
            const int height = LayoutHeight();
            layout->pwpos->hwnd = m_hWnd;
            layout->pwpos->hwndInsertAfter = 0;
            layout->pwpos->x = layout->prc->left;
            layout->pwpos->y = layout->prc->top;
            layout->pwpos->cx = layout->prc->right - layout->prc->left;
            // The header is two pixels taller than the space taken from the rows, so it overlaps
            // their area. With a height of 21 the window is 23 tall, but the rows start 21 lower.
            layout->pwpos->cy = height + 2;
            layout->pwpos->flags = pal::SWP_NOZORDER | pal::SWP_NOACTIVATE;
            layout->prc->top += height;
            return pal::TRUE;
        }
        default:
            break;
    }
    return pal::CHeaderCtrl::WindowProc(message, wParam, lParam);
}

void CCexHeaderCtrl::Paint() {
    pal::CPaintDC paint(this);
    pal::RECT clip{};
    paint.GetClipBox(&clip);
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    zelcontrol::CMemDC dc(&paint);
    pal::CBrush back(kBack);
    dc.FillRect(&clip, &back);
    if (ownerList == nullptr) return;
    pal::CPen pen(pal::PS_SOLID, 1, kLine);
    pal::CPen* oldPen = dc.SelectObject(&pen);
    pal::CFont* font = GetFont();
    pal::CFont* oldFont = font != nullptr ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(pal::TRANSPARENT);
    const auto& columns = ownerList->Columns();
    int total = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        const int index = OrderToIndex(i);
        pal::HDITEM item;
        char text[256] = {};
        item.mask = pal::HDI_WIDTH | pal::HDI_TEXT | pal::HDI_FORMAT;
        item.pszText = text;
        item.cchTextMax = 255;
        GetItem(index, &item);
        pal::RECT rc{};
        GetItemRect(index, &rc);
        // Added before the clip test below, because the base line after the loop needs the width
        // of all columns, including those skipped here.
        total += item.cxy;
        if (rc.right < clip.left || rc.left > clip.right) continue;
        if (rc.right > rc.left && text[0] != '\0' && (item.fmt & pal::HDF_STRING)) {
            const bool has = i < static_cast<int>(columns.size());
            pal::CBrush cell(has ? columns[static_cast<std::size_t>(i)].headerBackColor : kBack);
            if (has) dc.FillRect(&rc, &cell);
            dc.SetTextColor(has ? columns[static_cast<std::size_t>(i)].headerTextColor : kText);
            const std::string title = ownerList->GetColumnTitle(i);
            dc.DrawText(title.c_str(), -1, &rc,
                        pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_END_ELLIPSIS);
        }
        dc.MoveTo(rc.right - 1, rc.top);
        dc.LineTo(rc.right - 1, rc.bottom);
    }
    // When there are rows and horizontal lines are on, the first row draws a line along its own
    // top edge, so the header draws its base line only in the other cases.
    if (total > 0 && (ownerList->GetItemCount() == 0 || ownerList->horizontalLines == 0)) {
        pal::RECT client;
        GetClientRect(&client);
        dc.MoveTo(total, client.bottom - 1);
        dc.LineTo(client.left, client.bottom - 1);
    }
    // The pen is a local object, so it must be out of the context before it is destroyed.
    if (oldFont != nullptr) dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}
