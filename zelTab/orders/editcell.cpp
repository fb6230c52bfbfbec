// The in-cell number editor of the order views.

#include "editcell.h"

#include "accgrid.h"
#include "pal/dc.h"
#include "pal/message.h"
#include "zelcontrol/priceeditor.h"
#include "zeldrawing/font.h"

namespace zeltab {

namespace {

constexpr pal::UINT kWmCtrlEvent = 0x0400 + 2001;
constexpr pal::UINT kWmCtrlEvent2 = 0x0400 + 2002;
constexpr pal::DWORD kEditCellEditorStyle = 0x56000002;

}  // namespace

CEditCell::CEditCell() : m_pEditor(zelCreatePriceEditor()) {}

// The window goes first, while m_pEditor is still set, because OnDestroy uses it to destroy the
// editor's own window; the reference is released after that.
CEditCell::~CEditCell() {
    if (IsWindow()) DestroyWindow();
    if (m_pEditor != nullptr) {
        m_pEditor->GetUnknown()->Release();
        m_pEditor = nullptr;
    }
}

void CEditCell::SetText(const std::string& text) {
    if (m_pEditor == nullptr) return;
    // The text is dropped until OnCreate has made the editor's window, so the cell must be created
    // before its text is set.
    if (m_pEditor->GetWnd()->IsWindow()) m_pEditor->SetText(text.c_str());
}

std::string CEditCell::GetText() const {
    std::string text;
    if (m_pEditor != nullptr) m_pEditor->GetDisplayText(text);
    return text;
}

void CEditCell::SetMaximumText(const char* text) {
    if (m_pEditor != nullptr) m_pEditor->SetMaximumText(text);
}

void CEditCell::SetMinimumText(const char* text) {
    if (m_pEditor != nullptr) m_pEditor->SetMinimumText(text);
}

int CEditCell::Notify(int code, pal::LPARAM lParam) {
    if (m_hNotify == 0) return 1;
    return static_cast<int>(
        pal::SendMessage(m_hNotify, WM_ACCGRID_NOTIFY, static_cast<pal::WPARAM>(code), lParam));
}

pal::LRESULT CEditCell::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (msg == kWmCtrlEvent || msg == kWmCtrlEvent2) return OnCtrlEvent(wParam, lParam);
    return pal::CWnd::WindowProc(msg, wParam, lParam);
}

int CEditCell::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    if (m_pEditor == nullptr) return 0;
    pal::CWnd* editor = m_pEditor->GetWnd();
    // Created without a size; OnSize stretches the editor over the cell when the cell gets its
    // own.
    editor->Create(nullptr, nullptr, kEditCellEditorStyle, pal::RECT{0, 0, 0, 0}, this, kEditCellEditorId);
    if (pal::CFont* font = zelGetCFont(4))
        editor->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(font->GetSafeHandle()), 1);
    m_pEditor->SetSpinStyle(0);
    // The editor's first numeric flag: the wheel stays a wheel rather than stepping the entry.
    m_pEditor->SetWheelAsArrows(0);
    // A starting limit of nine digits, which holds until SetMaximumText gives another.
    m_pEditor->SetMaximumText("999999999");
    return 0;
}

void CEditCell::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    if (m_pEditor != nullptr && m_pEditor->GetWnd()->IsWindow())
        m_pEditor->GetWnd()->MoveWindow(0, 0, cx, cy, pal::TRUE);
}

void CEditCell::OnSetFocus(pal::CWnd* old_focus) {
    pal::CWnd::OnSetFocus(old_focus);
    // Focus given to the cell is passed on, so that the keys reach the editor.
    if (m_pEditor != nullptr && m_pEditor->GetWnd()->IsWindow()) m_pEditor->GetWnd()->SetFocus();
}

// The paint DC validates the update region though nothing is drawn; without it Windows would keep
// sending WM_PAINT.
void CEditCell::OnPaint() {
    // The editor covers the cell.
    pal::CPaintDC dc(this);
}

void CEditCell::OnDestroy() {
    if (m_pEditor != nullptr && m_pEditor->GetWnd()->IsWindow()) m_pEditor->GetWnd()->DestroyWindow();
    pal::CWnd::OnDestroy();
}

pal::LRESULT CEditCell::OnCtrlEvent(pal::WPARAM wParam, pal::LPARAM) {
    // The low word is the sender's id, the high word its event: 0x006408FC is event 100 from
    // editor 2300.
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int event = static_cast<int>((wParam >> 16) & 0xFFFF);
    if (id != kEditCellEditorId) return 0;
    // Column 3, row 5 packs to 0x00050003, so both must fit in 16 bits.
    const pal::LPARAM cell = static_cast<pal::LPARAM>(static_cast<std::int32_t>(
        pal::MAKELONG(static_cast<pal::WORD>(m_nCol), static_cast<pal::WORD>(m_nRow))));
    switch (event) {
        case kEditCellEnter:
        case kEditCellFull:
            if (m_hNotify != 0 && Notify(event, cell) == 0) {
                // The view may move the focus while it handles the commit, and that loss would
                // come back as a further notice. SendMessage returns once the view is done, so the
                // lowered flag covers its whole handling.
                m_bNotifyEnabled = 0;
                Notify(kEditCellCommit, cell);
                m_bNotifyEnabled = 1;
            }
            break;
        case kEditCellFocusLost:
            if (m_bNotifyEnabled != 0) Notify(kEditCellFocusLost, cell);
            break;
        // The editor's codes 126 and 127 are translated to the view's Tab and Shift+Tab notices.
        case 126:
            m_bNotifyEnabled = 0;
            Notify(kEditCellTab, cell);
            m_bNotifyEnabled = 1;
            break;
        case 127:
            m_bNotifyEnabled = 0;
            Notify(kEditCellBackTab, cell);
            m_bNotifyEnabled = 1;
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace zeltab
