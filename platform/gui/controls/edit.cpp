#include "pal/controls/edit.h"

#include <algorithm>

#include "pal/dc.h"
#include "pal/keys.h"

namespace pal {

CEdit::~CEdit() = default;

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Edit", "", style | WS_CHILD, rect, parent, id);
}

void CEdit::Notify(UINT code) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), m_hWnd);
}

void CEdit::SetSel(int start, int end, BOOL /*no_scroll*/) {
    const int length = GetWindowTextLength();
    if (end < 0 || end > length) end = length;
    if (start < 0) start = length;
    sel_start_ = std::min(start, length);
    sel_end_ = end;
    Invalidate(FALSE);
}

void CEdit::GetSel(int& start, int& end) const {
    start = std::min(sel_start_, sel_end_);
    end = std::max(sel_start_, sel_end_);
}

std::string CEdit::ShownText() const {
    const std::string text = GetWindowText();
    return (GetStyle() & ES_PASSWORD) ? std::string(text.size(), '*') : text;
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
            sel_start_ = sel_end_ = GetWindowTextLength();
            Invalidate(FALSE);
            OnTextChanged();
            Notify(EN_CHANGE);
            return result;
        }
        case EM_SETSEL:
            SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case EM_GETSEL: {
            int start = 0, end = 0;
            GetSel(start, end);
            return MAKELONG(start, end);
        }
        case EM_LIMITTEXT:
            limit_ = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CEdit::ReplaceSelection(const std::string& with) {
    std::string text = GetWindowText();
    int start = 0, end = 0;
    GetSel(start, end);
    std::string insert = with;
    const int room = limit_ - (static_cast<int>(text.size()) - (end - start));
    if (static_cast<int>(insert.size()) > room) insert.resize(static_cast<std::size_t>(std::max(room, 0)));
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), insert);
    CWnd::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    sel_start_ = sel_end_ = start + static_cast<int>(insert.size());
    Invalidate(FALSE);
    OnTextChanged();
    Notify(EN_CHANGE);
}

void CEdit::OnChar(UINT ch, UINT /*repeat*/, UINT /*flags*/) {
    if (!IsWindowEnabled()) return;
    if (ch == '\b') {
        int start = 0, end = 0;
        GetSel(start, end);
        if (start == end) {
            if (start == 0) return;
            sel_start_ = start - 1;
            sel_end_ = end;
        }
        ReplaceSelection("");
        return;
    }
    if (ch < 0x20 || ch == 0x7F) return;  // Enter, Tab, Escape and other controls type nothing
    ReplaceSelection(std::string(1, static_cast<char>(ch)));
}

void CEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    const int length = GetWindowTextLength();
    int start = 0, end = 0;
    GetSel(start, end);
    switch (ch) {
        case VK_LEFT:
            sel_start_ = sel_end_ = start == end ? std::max(0, start - 1) : start;
            break;
        case VK_RIGHT:
            sel_start_ = sel_end_ = start == end ? std::min(length, end + 1) : end;
            break;
        case VK_HOME:
            sel_start_ = sel_end_ = 0;
            break;
        case VK_END:
            sel_start_ = sel_end_ = length;
            break;
        case VK_DELETE:
            if (!IsWindowEnabled()) return;
            if (start == end) {
                if (end >= length) return;
                sel_end_ = end + 1;
                sel_start_ = start;
            }
            ReplaceSelection("");
            return;
        default:
            CWnd::OnKeyDown(ch, repeat, flags);
            return;
    }
    Invalidate(FALSE);
}

void CEdit::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    CWnd::OnLButtonDown(flags, point);
}

void CEdit::OnSetFocus(CWnd* old_focus) {
    focused_ = true;
    CWnd::OnSetFocus(old_focus);
    Invalidate(FALSE);
    Notify(EN_SETFOCUS);
}

void CEdit::OnKillFocus(CWnd* new_focus) {
    focused_ = false;
    CWnd::OnKillFocus(new_focus);
    Invalidate(FALSE);
    Notify(EN_KILLFOCUS);
}

void CEdit::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = nullptr;
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    dc.SetBkColor(GetSysColor(COLOR_WINDOW));
    if (CWnd* parent = GetParent())
        brush = reinterpret_cast<HBRUSH>(
            parent->SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.m_hDC), m_hWnd));
    if (brush != nullptr) {
        dc.FillRect(&client, brush);
    } else {
        dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    }
    CFont* old_font = dc.SelectObject(GetFont());
    dc.SetBkMode(TRANSPARENT);
    RECT text_rect{client.left + margins_.left, client.top + margins_.top, client.right - margins_.right,
                   client.bottom - margins_.bottom};
    const std::string shown = ShownText();
    dc.DrawText(shown, &text_rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (focused_) {
        int start = 0, end = 0;
        GetSel(start, end);
        const CSize before =
            dc.GetTextExtent(std::string_view(shown).substr(0, static_cast<std::size_t>(sel_end_)));
        const int x = text_rect.left + before.cx;
        if (start != end) {
            const CSize s =
                dc.GetTextExtent(std::string_view(shown).substr(0, static_cast<std::size_t>(start)));
            const CSize e =
                dc.GetTextExtent(std::string_view(shown).substr(0, static_cast<std::size_t>(end)));
            RECT sel{text_rect.left + s.cx, text_rect.top + 2, text_rect.left + e.cx, text_rect.bottom - 2};
            dc.InvertRect(&sel);
        }
        RECT caret{x, text_rect.top + 3, x + 1, text_rect.bottom - 3};
        dc.InvertRect(&caret);
    }
    dc.SelectObject(old_font);
}

}  // namespace pal
