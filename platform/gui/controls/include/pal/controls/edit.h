#pragma once

// CEdit: a single-line edit control. It keeps its text as the window text, draws it in its
// font (ES_PASSWORD: one '*' for each character) with a caret at the insertion point, and takes
// characters (WM_CHAR), Backspace, Delete, the arrows, Home and End. Typing over a selection
// replaces it; SetSel(0, -1) selects everything. Each change of the text by the user or by
// WM_SETTEXT sends WM_COMMAND EN_CHANGE to the parent. Before painting it asks its parent for
// colours with WM_CTLCOLOREDIT (reflected to itself first, as statics do), so a derived class
// chooses its own colours in OnChildNotify or by painting itself.

#include <string>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;

class QB_EXPORT CEdit : public CWnd {
public:
    CEdit() = default;
    ~CEdit() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Selects characters start to end (end -1: to the end of the text).
    void SetSel(int start, int end, BOOL no_scroll = FALSE);
    void GetSel(int& start, int& end) const;
    void LimitText(int max_chars) { limit_ = max_chars; }
    // The text area inside the window (client coordinates); the whole client area by default.
    void SetTextMargins(const RECT& margins) { margins_ = margins; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnSetFocus(CWnd* old_focus) override;
    void OnKillFocus(CWnd* new_focus) override;
    // After every change of the text, before the parent hears of it.
    virtual void OnTextChanged() {}
    // The text as drawn (stars for a password).
    std::string ShownText() const;
    void Notify(UINT code);

private:
    void ReplaceSelection(const std::string& with);

    int sel_start_ = 0;
    int sel_end_ = 0;
    int limit_ = 0x7FFFFFFE;
    RECT margins_{1, 1, 1, 1};
    bool focused_ = false;
};

}  // namespace pal
