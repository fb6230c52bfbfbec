// The owner-drawn radio group.

#include "xradio.h"

#include "zeldrawing/color.h"

// Shows a row of radio items in one child window and keeps a single selection among them. Create
// cuts the caption list into items: "A;B;C" gives only A and B, as C lacks its ';'. OnPaint places
// the items and stores their rectangles, which OnLButtonUp uses for hit testing and UncheckItem
// for repainting, so clicks find nothing before the first paint. A click moves the check and sends
// the parent WM_COMMAND with the control id; the parent has to ask for the selection itself.
pal::BOOL CXRadioButton::Create(pal::CWnd* parent, pal::UINT id, const pal::RECT& rect,
                                const std::string& items, int selected) {
    m_items.clear();
    m_nSelected = selected;
    std::string rest = items;
    // Each caption ends with ';'; an empty caption or a missing last ';' ends the list.
    for (std::size_t end = rest.find(';'); end != std::string::npos && end > 0; end = rest.find(';')) {
        XBTN item;
        item.caption = rest.substr(0, end);
        // The list size before the push is the new item's index; a selected value outside the list
        // leaves all items unchecked.
        item.checked = static_cast<int>(m_items.size()) == selected ? pal::TRUE : pal::FALSE;
        m_items.push_back(item);
        rest.erase(0, end + 1);
    }
    return pal::CWnd::Create(nullptr, "XRadio", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS, rect,
                             parent, id);
}

int CXRadioButton::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    ApplyColors();
    return 0;
}

void CXRadioButton::OnDestroy() {
    m_font.DeleteObject();
    pal::CWnd::OnDestroy();
}

// Copies the font, so the caller keeps its own. The old copy goes first: a null font returns the
// group to the device context's default font. No repaint is requested.
void CXRadioButton::SetButtonFont(pal::CFont* font) {
    m_font.DeleteObject();
    if (font == nullptr || font->GetSafeHandle() == nullptr) return;
    pal::LOGFONT lf{};
    font->GetLogFont(&lf);
    m_font.CreateFontIndirect(&lf);
}

void CXRadioButton::ApplyColors() {
    m_crBack = zelGetColor2(4, 0);
    m_crFrame = zelGetColor2(6, 0);
    m_crText = zelGetColor2(2, 0);
    m_crCheck = zelGetColor2(27, 0);
}

// Clears only the mark: the selected index stays and the parent is not told, so the group can show
// no checked item.
void CXRadioButton::UncheckItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    XBTN& item = m_items[static_cast<std::size_t>(index)];
    item.checked = pal::FALSE;
    if (GetSafeHwnd() != 0) InvalidateRect(&item.circle);
}

// Returns null when the group has no font of its own; callers put the old font back only if they
// got one.
pal::CFont* CXRadioButton::SelectGroupFont(pal::CDC* dc) {
    return m_font.GetSafeHandle() != nullptr ? dc->SelectObject(&m_font) : nullptr;
}

// Has to keep up with the spacing in OnPaint. With a text height of 16 and captions 40 and 30 wide
// it gives 18 + 60 + 50 + 2 = 130, while the last caption area painted ends at 116. Without a
// window it answers 120.
int CXRadioButton::GetIdealWidth() {
    pal::CDC* dc = GetSafeHwnd() != 0 ? GetDC() : nullptr;
    if (dc == nullptr) return 120;
    pal::CFont* old = SelectGroupFont(dc);
    const int h = dc->GetTextExtent("QQ").cy;
    int width = h + 2;
    for (const XBTN& item : m_items)
        width += h + dc->GetTextExtent(item.caption).cx + 4;
    width += 2;
    if (old != nullptr) dc->SelectObject(old);
    ReleaseDC(dc);
    return width;
}

void CXRadioButton::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    Invalidate();
}

void CXRadioButton::DrawCircle(pal::CDC* dc, const XBTN& item, pal::CPen* frame_pen) {
    pal::CBrush brush(m_crBack);
    pal::CPen ring(pal::PS_SOLID, 2, item.checked ? m_crCheck : m_crFrame);
    pal::CBrush* old_brush = dc->SelectObject(&brush);
    pal::CPen* old_pen = dc->SelectObject(&ring);
    pal::CRect outer(item.circle);
    // Keeps the ring, 2 thick, inside the circle rectangle, which is what gets invalidated when a
    // mark changes. At a height of 16 the ring spans 12 and the dot 4.
    outer.DeflateRect(2, 2);
    dc->Ellipse(&outer);
    if (item.checked) {
        pal::CBrush dot(m_crCheck);
        pal::CRect inner(item.circle);
        inner.DeflateRect(6, 6);
        dc->SelectObject(&dot);
        dc->SelectObject(frame_pen);
        dc->Ellipse(&inner);
        // The dot brush is destroyed at the end of this block and must not still be selected then.
        dc->SelectObject(&brush);
    }
    dc->SelectObject(old_pen);
    dc->SelectObject(old_brush);
}

void CXRadioButton::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT client{};
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    // Everything is drawn on a bitmap and copied in one go, so the cleared background never shows
    // as flicker.
    pal::CDC mem;
    mem.CreateCompatibleDC(&dc);
    pal::CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    pal::CBitmap* old_bitmap = mem.SelectObject(&bitmap);
    mem.FillSolidRect(&client, m_crBack);
    mem.SetBkMode(pal::TRANSPARENT);
    pal::CPen frame_pen(pal::PS_SOLID, 1, m_crFrame);
    pal::CPen* old_pen = mem.SelectObject(&frame_pen);
    pal::CFont* old_font = SelectGroupFont(&mem);

    if (m_bFrame && m_items.size() > 1) {
        pal::CBrush* old_brush = static_cast<pal::CBrush*>(mem.SelectStockObject(pal::NULL_BRUSH));
        mem.Rectangle(client.left + 1, client.top + 1, client.right - 1, client.bottom - 1);
        mem.SelectObject(old_brush);
    }
    // The text height serves as the circle's diameter: in a window 30 high with text of 16,
    // circles start at 15 - 8 = 7.
    const int h = mem.GetTextExtent("QQ").cy;
    const int top = height / 2 - h / 2;
    int x = client.left + 2;
    mem.SetTextColor(m_crText);
    for (XBTN& item : m_items) {
        item.circle = pal::RECT{x, top, x + h, top + h};
        DrawCircle(&mem, item, &frame_pen);
        const int caption_width = mem.GetTextExtent(item.caption).cx;
        item.caption_area = pal::RECT{item.circle.right + 2, client.top + 2,
                                      item.circle.right + 2 + caption_width + 2, client.bottom - 2};
        pal::RECT rc = item.caption_area;
        mem.DrawText(item.caption, &rc, pal::DT_VCENTER | pal::DT_SINGLELINE);
        x = item.caption_area.right + 4;
    }
    if (old_font != nullptr) mem.SelectObject(old_font);
    mem.SelectObject(old_pen);
    dc.BitBlt(0, 0, width, height, &mem, 0, 0, pal::SRCCOPY);
    // The bitmap is destroyed before the memory context, so it has to be deselected here.
    mem.SelectObject(old_bitmap);
}

void CXRadioButton::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        XBTN& item = m_items[i];
        const pal::CRect hit(item.circle.left, item.circle.top, item.caption_area.right, item.circle.bottom);
        if (!hit.PtInRect(point)) continue;
        // The old item is unchecked before the new one is checked. In the other order, a click on
        // the selected item would leave it unchecked; as it is, it stays checked and the parent is
        // told again.
        if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_items.size())) {
            XBTN& old = m_items[static_cast<std::size_t>(m_nSelected)];
            old.checked = pal::FALSE;
            InvalidateRect(&old.circle);
        }
        item.checked = pal::TRUE;
        InvalidateRect(&hit);
        // Set before the message goes out, so a parent reading the selection in its handler gets
        // the new one.
        m_nSelected = static_cast<int>(i);
        if (pal::CWnd* parent = GetParent()) {
            parent->SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(GetDlgCtrlID() & 0xFFFF), 0);
        }
        break;
    }
    pal::CWnd::OnLButtonUp(flags, point);
}
