// The code editor object (control type 531) and its interface.

#include "codeeditor.h"

// Puts the interface of control type 531 in front of a CCexContainer window and forwards the calls
// to it. CreateEx makes the container on demand; before that, getters give 0, FALSE or an empty
// string and setters do nothing. Calls that work on stored state test just m_pWnd, while those
// that need the window go through Live(). The string getters return pointers into members of this
// object, so a result lasts until the same getter runs again or the object goes.
ZELCONTROL_DEFINE_CLASS(CZelCodeEditor)
ZELCONTROL_DEFINE_CREATOR(zelCreateCodeEditor, 531, zelcontrol::IZelCodeEditor)

using pal::BOOL;

CZelCodeEditor::CZelCodeEditor() = default;

CZelCodeEditor::~CZelCodeEditor() = default;

BOOL CZelCodeEditor::CreateEx(const pal::RECT* rect, pal::HWND parent, pal::UINT id, std::uint64_t style,
                              std::uint64_t styleEx, pal::UINT options, pal::UINT sections) {
    // The container stays in m_pWnd even if Create then fails, so a non-null m_pWnd does not prove
    // that a window exists.
    if (!m_pWnd) m_pWnd = std::make_unique<CCexContainer>();
    // A null rectangle becomes an empty one, and the container's layout then takes its height from
    // the client area instead of from the creation rectangle.
    const pal::RECT rc = rect != nullptr ? *rect : pal::RECT{0, 0, 0, 0};
    // The argument order differs from this method's own: sections comes before styleEx and
    // options. The final 1 is the creation flag that makes OnCreate send itself the default font.
    return m_pWnd->Create(rc, pal::CWnd::FromHandle(parent), id, style, sections, styleEx, options, 1)
               ? pal::TRUE
               : pal::FALSE;
}

BOOL CZelCodeEditor::CreateEditor(const pal::RECT* rect, pal::HWND parent, pal::UINT id, int style,
                                  int styleHigh, int styleEx, int styleExHigh, int options, int sections) {
    // Both halves pass through uint32_t so that a negative int does not sign-extend into the other
    // half. With low = -1 and high = 0 the result is 0x00000000FFFFFFFF; a direct widening would
    // set the upper 32 bits too.
    const auto word = [](int low, int high) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
               static_cast<std::uint32_t>(low);
    };
    return CreateEx(rect, parent, id, word(style, styleHigh), word(styleEx, styleExHigh),
                    static_cast<pal::UINT>(options), static_cast<pal::UINT>(sections));
}

void CZelCodeEditor::SetLayoutWidth(int width) {
    SetEditSectWidth(width);
}

BOOL CZelCodeEditor::Create(const pal::RECT* rect, pal::HWND parent, pal::UINT id, std::uint64_t style,
                            pal::UINT sections) {
    return CreateEx(rect, parent, id, style, 0, 0, sections);
}

BOOL CZelCodeEditor::CreateAt(int left, int top, int right, int bottom, pal::HWND parent, pal::UINT id,
                              std::uint64_t style, pal::UINT sections) {
    const pal::RECT rc{left, top, right, bottom};
    return CreateEx(&rc, parent, id, style, 0, 0, sections);
}

std::uint64_t CZelCodeEditor::GetEditorStyle() {
    return m_pWnd ? m_pWnd->get_EditorStyle() : 0;
}

std::uint64_t CZelCodeEditor::GetEditorStyleEx() {
    return m_pWnd ? m_pWnd->get_EditorStyleEx() : 0;
}

pal::UINT CZelCodeEditor::GetOptions() {
    return m_pWnd ? m_pWnd->GetOptions() : 0;
}

int CZelCodeEditor::RegisterWindow(pal::HWND wnd) {
    return m_pWnd ? m_pWnd->RegisterWindow(wnd) : 0;
}

void CZelCodeEditor::UnregisterWindow(pal::HWND wnd) {
    if (m_pWnd) m_pWnd->UnregisterWindow(wnd);
}

// TRUE means that the container exists, not that a window changed state: without a window the
// request is dropped and TRUE still comes back.
BOOL CZelCodeEditor::Enable(BOOL enable) {
    if (!m_pWnd) return pal::FALSE;
    if (m_pWnd->IsWindow()) m_pWnd->EnableWindow(enable);
    return pal::TRUE;
}

// The container's own result is dropped here. With flag 1 and a live window the children are torn
// down and rebuilt, so handles of the edit box and buttons taken earlier are stale afterwards.
BOOL CZelCodeEditor::ModifyControlStyle(std::uint64_t remove, std::uint64_t add, int flag) {
    if (!m_pWnd) return pal::FALSE;
    m_pWnd->ModifyControlStyle(remove, add, flag);
    return pal::TRUE;
}

BOOL CZelCodeEditor::ModifyControlSect(pal::UINT remove, pal::UINT add, int flag) {
    if (!m_pWnd) return pal::FALSE;
    m_pWnd->ModifyControlSect(remove, add, flag);
    return pal::TRUE;
}

BOOL CZelCodeEditor::ModifyControlStyleEx(std::uint64_t remove, std::uint64_t add, int flag) {
    if (!m_pWnd) return pal::FALSE;
    m_pWnd->ModifyControlStyleEx(remove, add, flag);
    return pal::TRUE;
}

// Passes the container's result through: 1 on success, -1 when flag is 1 but there is no window, 0
// without a container. The option word has already changed when -1 comes back.
int CZelCodeEditor::ModifyControlAttribute(pal::UINT remove, pal::UINT add, int flag) {
    return m_pWnd ? m_pWnd->ModifyControlAttribute(remove, add, flag) : 0;
}

// Section 1 is the edit section and 2 the container itself, whose OnSetFocus hands the focus on to
// the edit section if it has one. Other numbers are ignored.
void CZelCodeEditor::SetFocusSect(int sect) {
    if (!Live()) return;
    if (sect == 1)
        m_pWnd->Sect().SetFocus();
    else if (sect == 2)
        m_pWnd->SetFocus();
}

// Without a live window the caller's rectangle is left as it was, so it should be initialised
// before the call.
void CZelCodeEditor::GetClientRect(pal::RECT* rect) {
    if (Live() && rect != nullptr) m_pWnd->pal::CWnd::GetClientRect(rect);
}

int CZelCodeEditor::GetFittedWidth() {
    return Live() ? m_pWnd->GetFittedWidth() : 0;
}

void CZelCodeEditor::MoveWindow(int x, int y, int cx, int cy) {
    if (Live()) m_pWnd->pal::CWnd::MoveWindow(x, y, cx, cy, pal::TRUE);
}

BOOL CZelCodeEditor::SetWindowPos(const pal::CWnd* insertAfter, int x, int y, int cx, int cy,
                                  pal::UINT flags) {
    return Live() ? m_pWnd->pal::CWnd::SetWindowPos(insertAfter, x, y, cx, cy, flags) : pal::FALSE;
}

// Just the value 1 shows the window; another non-zero value such as 2 hides it.
void CZelCodeEditor::Show(int show) {
    if (Live()) m_pWnd->ShowWindow(show == 1 ? pal::SW_SHOW : pal::SW_HIDE);
}

void CZelCodeEditor::SetBackColor(pal::COLORREF color) {
    if (m_pWnd) m_pWnd->SetBackColor(color);
}

int CZelCodeEditor::GetSectCodeLength(int sect) {
    return m_pWnd && sect == 1 ? m_pWnd->Sect().edit.codeLength : 0;
}

void CZelCodeEditor::SetSectCodeLength(int length, int sect) {
    if (m_pWnd && sect == 1) m_pWnd->Sect().edit.codeLength = length;
}

// Null is turned into an empty string, which clears the edit section. The -1 makes the container
// look up the table that holds the code.
void CZelCodeEditor::SetCode(const char* code, pal::UINT options) {
    if (m_pWnd) m_pWnd->SetCode(code != nullptr ? code : "", options, -1, 0);
}

const char* CZelCodeEditor::GetCode() {
    m_strCode = m_pWnd ? m_pWnd->GetCodeText() : std::string();
    return m_strCode.c_str();
}

void CZelCodeEditor::SetText(const char* text, int sect) {
    if (Live() && sect == 1) m_pWnd->Sect().SetText(text);
}

const char* CZelCodeEditor::GetText(int sect) {
    m_strText = Live() && sect == 1 && m_pWnd->Sect().GetEdit() != nullptr
                    ? m_pWnd->Sect().edit.GetWindowText()
                    : std::string();
    return m_strText.c_str();
}

void CZelCodeEditor::SetSectFlag(int flag) {
    if (m_pWnd) m_pWnd->Sect().sectFlag = flag;
}

int CZelCodeEditor::GetSectFlag() {
    return m_pWnd ? m_pWnd->Sect().sectFlag : 0;
}

void CZelCodeEditor::SetFont(pal::CFont* font, BOOL redraw) {
    if (Live())
        m_pWnd->SendMessage(pal::WM_SETFONT,
                            reinterpret_cast<pal::WPARAM>(font != nullptr ? font->GetSafeHandle() : nullptr),
                            redraw);
}

// Without a container tableId is not written. Otherwise it receives the id of the table found, or
// -1.
BOOL CZelCodeEditor::IsValidCode(const char* code, int* tableId) {
    if (!m_pWnd) return pal::FALSE;
    return m_pWnd->IsValidCode(code, tableId) ? pal::TRUE : pal::FALSE;
}

// Here -1 is refused instead of starting a lookup as in SetCode. Another id is taken as given,
// without a check that the code is in that table.
void CZelCodeEditor::SetCodeOfTable(int tableId, const char* code, pal::UINT options) {
    if (m_pWnd && tableId != -1) m_pWnd->SetCode(code, options, tableId, 0);
}

// Compares with the edit box alone: the handles of the container and of its buttons give FALSE.
BOOL CZelCodeEditor::IsOwnWindow(pal::HWND wnd, int sect) {
    return Live() && sect == 1 && m_pWnd->Sect().GetEdit() != nullptr && m_pWnd->Sect().edit.m_hWnd == wnd
               ? pal::TRUE
               : pal::FALSE;
}

void CZelCodeEditor::OpenCodeSearchDialog() {
    if (Live()) m_pWnd->OnSearchButton();
}

void CZelCodeEditor::NextCode() {
    if (Live()) m_pWnd->StepNext();
}

void CZelCodeEditor::PrevCode() {
    if (Live()) m_pWnd->StepPrev();
}

// Gives text just in the CCEA_INPUTNEWCODE mode, where it is what was typed, not checked against
// the code tables.
const char* CZelCodeEditor::GetItemCode() {
    m_strItemCode =
        Live() && (m_pWnd->GetOptions() & CCEA_INPUTNEWCODE) ? m_pWnd->GetCodeText() : std::string();
    return m_strItemCode.c_str();
}

void CZelCodeEditor::SetSearchMode(int mode) {
    if (m_pWnd) m_pWnd->SetSearchMode(mode);
}

void CZelCodeEditor::RestoreLastCode(pal::UINT options) {
    if (Live()) m_pWnd->RestoreLastCode(options);
}

void CZelCodeEditor::SetEditSectWidth(int width) {
    if (Live()) m_pWnd->SetEditSectWidth(width);
}

void CZelCodeEditor::SetKeepColors(BOOL keep) {
    if (m_pWnd) m_pWnd->SetKeepColors(keep != 0);
}

void CZelCodeEditor::SetUseSystemColors(BOOL on) {
    if (m_pWnd) m_pWnd->SetUseSystemColors(on != 0);
}
