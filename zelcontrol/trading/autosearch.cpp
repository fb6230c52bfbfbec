// The code editor's auto-search list.

#include "zelcontrol/autosearch.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "pal/hooks.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zelcontrol/codeedit.h"
#include "zodori.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::UINT;
using pal::WPARAM;

namespace {

// One mouse filter for the process, serving the list shown last.
pal::HHOOK g_hook = nullptr;
CCexListBoxAutoSearch* g_served = nullptr;

LRESULT MouseProc(int code, WPARAM wParam, LPARAM lParam) {
    const pal::HHOOK hook = g_hook;
    if (code >= 0 && g_served != nullptr && g_served->IsWindow()) {
        switch (static_cast<UINT>(wParam)) {
            case pal::WM_NCLBUTTONDOWN:
            case 0x00A4:  // WM_NCRBUTTONDOWN
            case 0x00A7:  // WM_NCMBUTTONDOWN
            case pal::WM_LBUTTONDOWN:
            case pal::WM_RBUTTONDOWN:
            case pal::WM_MBUTTONDOWN:
                g_served->SendMessage(WM_CEXAUTOSEARCH_OUTSIDE, wParam, lParam);
                break;
            default:
                break;
        }
    }
    return pal::CallNextHookEx(hook, code, wParam, lParam);
}

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

CCexListBoxAutoSearch::CCexListBoxAutoSearch() = default;

CCexListBoxAutoSearch::~CCexListBoxAutoSearch() {
    if (IsWindow()) DestroyWindow();
    if (g_served == this) RemoveHook();
}

CCexListBoxAutoSearch* CCexListBoxAutoSearch::ServedList() {
    return g_served;
}

bool CCexListBoxAutoSearch::HookInstalled() {
    return g_hook != nullptr;
}

BOOL CCexListBoxAutoSearch::Create(pal::CWnd* ownerWnd, pal::CWnd* frame, std::uint32_t sLo,
                                   std::uint32_t sHi, std::uint32_t eLo, std::uint32_t eHi,
                                   pal::HFONT listFont) {
    owner = ownerWnd;
    parentFrame = frame;
    selLo = sLo, selHi = sHi, extLo = eLo, extHi = eHi;
    font = listFont;
    // A pop-up list owned by the editor (WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY; the rows
    // are given in sorted order, see Rebuild).
    if (!pal::CListBox::Create(0x80A00001u, pal::RECT{0, 0, 0, 0}, ownerWnd, 0)) return pal::FALSE;
    ModifyStyleEx(0, 0x180);
    if (font != nullptr) SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    // The window is made hidden and has turned nothing off: it is not hidden through Show(0),
    // which switches Esc closing on. The editor makes its list a second after it opens, inside
    // whatever runs then (a search dialog, an open combo list), and that switch belongs to them.
    if (IsWindowVisible()) ShowWindow(pal::SW_HIDE);
    return pal::TRUE;
}

void CCexListBoxAutoSearch::RemoveHook() {
    if (g_hook != nullptr) pal::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_served = nullptr;
}

BOOL CCexListBoxAutoSearch::Show(int nCmdShow) {
    if (!IsWindow()) return pal::FALSE;
    if (nCmdShow == 0) {
        // Esc closes screens again whenever a list hides, shown or not: nothing kept from the
        // show can leave it off (two lists shown at once hide in any order).
        vdd_SetESCKeyEnable(1);
        m_bEscOff = false;
        if (!IsWindowVisible()) return pal::TRUE;
        if (g_hook != nullptr) RemoveHook();
        return ShowWindow(pal::SW_HIDE);
    }
    vdd_SetESCKeyEnable(0);
    m_bEscOff = true;
    if (IsWindowVisible()) return pal::TRUE;
    g_served = this;
    if (g_hook == nullptr) g_hook = pal::SetWindowsHookEx(pal::WH_MOUSE, MouseProc, nullptr, 0);
    return ShowWindow(nCmdShow);
}

void CCexListBoxAutoSearch::SetItems(const std::vector<CexCodeItem>& entries) {
    items = entries;
    if (IsWindow()) PostMessage(WM_CEXAUTOSEARCH_REBUILD, 0, 0);
}

void CCexListBoxAutoSearch::Rebuild() {
    codeToName.clear();
    // The rows go in in sorted order, as a sorting list box keeps them.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return UpperAscii(items[a].GetCode()) < UpperAscii(items[b].GetCode());
    });
    for (const CexCodeItem& item : items)
        codeToName.emplace(item.GetCode(), item.GetName());
    SetRedraw(pal::FALSE);
    for (size_t i : order) {
        const int row = AddString(items[i].GetCode());
        if (row >= 0) SetItemHeight(row, 23);
    }
    SetRedraw(pal::TRUE);
}

BOOL CCexListBoxAutoSearch::SelectMatch(const char* exact, const char* typed) {
    if (!IsWindow()) return pal::FALSE;
    const std::string want = UpperAscii(typed != nullptr ? typed : "");
    const std::string exactText = UpperAscii(exact != nullptr ? exact : "");
    const int count = GetCount();
    int fallback = -1;
    for (int row = 0; row < count; ++row) {
        const std::string text = UpperAscii(GetText(row));
        if (text == exactText) fallback = row;
        if (text.compare(0, want.size(), want) == 0) {
            SetCurSel(row);
            SetTopIndex(row);
            return pal::TRUE;
        }
    }
    if (fallback >= 0) {
        SetCurSel(fallback);
        SetTopIndex(fallback);
        return pal::TRUE;
    }
    SetCurSel(0);
    SetTopIndex(0);
    SendMessage(pal::WM_SETREDRAW, 1, 0);
    Invalidate();
    return pal::FALSE;
}

const char* CCexListBoxAutoSearch::GetPickedCode() {
    if (!IsWindow()) return nullptr;
    const int row = GetCurSel();
    if (row < 0) return nullptr;
    auto it = codeToName.find(GetText(row));
    return it != codeToName.end() ? it->first.c_str() : nullptr;
}

void CCexListBoxAutoSearch::Pick() {
    if (!IsWindowVisible()) return;  // the second click of a double click finds the list hidden
    if (owner != nullptr && owner->IsWindow()) owner->PostMessage(WM_CEXEDITOR_NOTIFY, CEN_LISTPICK, 0);
    Show(0);
}

void CCexListBoxAutoSearch::OnLButtonDown(UINT flags, pal::CPoint point) {
    pal::CListBox::OnLButtonDown(flags, point);
    Pick();
}

void CCexListBoxAutoSearch::OnLButtonDblClk(UINT flags, pal::CPoint point) {
    pal::CListBox::OnLButtonDblClk(flags, point);
    Pick();
}

void CCexListBoxAutoSearch::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    pal::CListBox::OnKeyDown(ch, repeat, flags);
    if (ch == static_cast<UINT>(pal::VK_RETURN)) Pick();
}

BOOL CCexListBoxAutoSearch::PreTranslateMessage(pal::MSG* msg) {
    if (msg->hwnd == m_hWnd && msg->message == pal::WM_KEYDOWN &&
        msg->wParam == static_cast<WPARAM>(pal::VK_ESCAPE))
        Show(0);
    return pal::CListBox::PreTranslateMessage(msg);
}

void CCexListBoxAutoSearch::OnDestroy() {
    // The mouse filter goes with the list it serves (it must not outlive it).
    if (g_served == this) RemoveHook();
    // A list that goes while shown leaves Esc closing on, as its hiding would.
    if (m_bEscOff) vdd_SetESCKeyEnable(1);
    m_bEscOff = false;
    parentFrame = nullptr;
    pal::CListBox::OnDestroy();
}

LRESULT CCexListBoxAutoSearch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CEXAUTOSEARCH_REBUILD) {
        Rebuild();
        return 0;
    }
    if (message == WM_CEXAUTOSEARCH_OUTSIDE) {
        // The window the press is aimed at, as the mouse filter saw it.
        pal::CWnd* under = nullptr;
        if (const auto* mouse = reinterpret_cast<const pal::MOUSEHOOKSTRUCT*>(lParam)) {
            under =
                mouse->hwnd != 0 ? pal::CWnd::FromHandle(mouse->hwnd) : pal::CWnd::WindowFromPoint(mouse->pt);
        } else {
            pal::POINT at{0, 0};
            pal::GetCursorPos(&at);
            under = pal::CWnd::WindowFromPoint(at);
        }
        if (under == this || (owner != nullptr && under == owner)) return 0;
        Show(0);
        return 1;
    }
    return pal::CListBox::WindowProc(message, wParam, lParam);
}
