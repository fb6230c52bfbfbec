#pragma once

// CEdit: a single-line edit control with the behaviour of an ANSI edit. Its text is the window
// text in CP949 bytes, and every position (selection, limit, EM_ messages) is a byte offset; the
// keys move over a double-byte character as a whole, and a double-byte character typed as two
// WM_CHAR bytes (lead byte first) goes in as one. It draws its text in its font (ES_PASSWORD: one
// '*' for each character; ES_CENTER / ES_RIGHT placement) with a caret at the insertion point,
// and the input method's composition underlined at the caret.
//
// Typed characters arrive as WM_CHAR before this class handles them, so a derived class sees each
// byte first (OnChar) and calls the base for the default handling. Ctrl+X, Ctrl+C and Ctrl+V (as
// WM_CHAR 0x18, 0x03, 0x16) and Shift+Delete, Ctrl+Insert and Shift+Insert become WM_CUT, WM_COPY
// and WM_PASTE sent to the edit itself, whose default handling uses the clipboard as CF_TEXT.
// ES_READONLY refuses typing, cutting and pasting; ES_NUMBER takes digits only; ES_UPPERCASE and
// ES_LOWERCASE convert typed ASCII letters.
//
// Each change of the text by the user or by WM_SETTEXT sends WM_COMMAND EN_CHANGE to the parent;
// a change by the user sets the modified flag (EM_GETMODIFY), WM_SETTEXT clears it. Before
// painting it asks its parent for colours with WM_CTLCOLOREDIT (reflected to itself first, as
// statics do), so a derived class chooses its own colours in OnChildNotify or by painting itself.
// The frame around the client area is the window's non-client frame (WM_NCCALCSIZE,
// WM_NCPAINT), which a derived class may change.
//
// The input method sees the text and caret as Qt characters: Cp949OffsetToQtIndex and
// QtIndexToCp949Offset map between the two.

#include <string>
#include <string_view>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_MAXTEXT = 0x0501;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETRECT = 0x00B2;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_SETMARGINS = 0x00D3;
inline constexpr UINT EM_GETMARGINS = 0x00D4;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
inline constexpr UINT EM_POSFROMCHAR = 0x00D6;
inline constexpr UINT EM_CHARFROMPOS = 0x00D7;
inline constexpr WPARAM EC_LEFTMARGIN = 0x0001;
inline constexpr WPARAM EC_RIGHTMARGIN = 0x0002;

// The Qt character index (UTF-16) of byte offset `offset` of the CP949 text; an offset inside a
// double-byte character counts as its start, one past the end as the end.
QB_EXPORT int Cp949OffsetToQtIndex(std::string_view cp949, int offset);
// The byte offset of Qt character index `index` of the CP949 text (the length past the end).
QB_EXPORT int QtIndexToCp949Offset(std::string_view cp949, int index);
// The start of the character that holds byte `offset`, and the offset after that character.
QB_EXPORT int Cp949CharStart(std::string_view cp949, int offset);
QB_EXPORT int Cp949CharEnd(std::string_view cp949, int offset);

// Whether an edit of `style` keeps from its dialog the Return key that `msg` (the MSG* that
// WM_GETDLGCODE carries in lParam, null for none) holds: a multi-line edit with ES_WANTRETURN
// takes it as a line break; any other edit leaves it to the dialog, which presses its default
// button. An edit answers WM_GETDLGCODE with DLGC_WANTALLKEYS for such a key.
QB_EXPORT bool EditKeepsReturn(DWORD style, LPARAM msg);

class QB_EXPORT CEdit : public CWnd {
public:
    CEdit() = default;
    ~CEdit() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Selects bytes start to end (end -1: to the end of the text; start -1: no selection, the
    // caret stays).
    void SetSel(int start, int end, BOOL no_scroll = FALSE);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void ReplaceSel(const char* text, BOOL can_undo = FALSE);
    void LimitText(int max_chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max_chars), 0); }
    UINT GetLimitText() const { return static_cast<UINT>(limit_); }
    BOOL SetReadOnly(BOOL read_only = TRUE);
    BOOL GetModify() const { return modified_; }
    void SetModify(BOOL modified = TRUE) { modified_ = modified != 0; }
    void GetRect(RECT* rect) const;
    int CharFromPos(CPoint point) const;  // byte offset nearest to a client point
    CPoint PosFromChar(UINT offset) const;
    void Cut() { SendMessage(WM_CUT); }
    void Copy() { SendMessage(WM_COPY); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
    // The text area inside the client area (client coordinates): margins on each side.
    void SetTextMargins(const RECT& margins) { margins_ = margins; }
    // The width of the caret the edit draws while it has the focus (0: the system's width, one
    // pixel): the form here of a control making the edit's caret itself with CreateCaret on the
    // edit's window. As on the system, the edit takes its own caret again when the focus arrives.
    void SetCaretWidth(int width);
    int GetCaretWidth() const { return caret_width_; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void OnPaint() override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnSysKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnSetFocus(CWnd* old_focus) override;
    void OnKillFocus(CWnd* new_focus) override;
    // After every change of the text, before the parent hears of it.
    virtual void OnTextChanged() {}
    // The text as drawn (stars for a password).
    std::string ShownText() const;
    void Notify(UINT code);
    BOOL IsFocused() const { return focused_; }

private:
    void ReplaceSelection(const std::string& with, bool by_user);
    void MoveCaret(int to, bool extend);
    RECT TextRect() const;
    int TextLeft(CDC& dc, const std::string& shown, const RECT& text_rect) const;

    int sel_start_ = 0;  // the anchor
    int sel_end_ = 0;    // the caret
    int limit_ = 0x7FFFFFFE;
    RECT margins_{1, 1, 1, 1};
    bool focused_ = false;
    bool modified_ = false;
    int caret_width_ = 0;
    bool dragging_ = false;
    int pending_lead_ = -1;  // the lead byte of a double-byte character being typed
};

}  // namespace pal
