#pragma once

// CRichEditCtrl: a multi-line edit control with formatted text (paragraphs of runs with bold,
// italic, underline, strike-out, size, face and colour), answering the rich edit messages (EM_)
// its users send: text in and out in a code page (EM_SETTEXTEX, EM_GETTEXTEX,
// EM_GETTEXTLENGTHEX), streaming rich text or plain text in and plain text out through a caller's
// callback (EM_STREAMIN, EM_STREAMOUT), default and selection character formats
// (EM_GETCHARFORMAT, EM_SETCHARFORMAT), the background colour, the selection, the formatting
// rectangle, undo and redo, and the clipboard (WM_COPY, WM_CUT, WM_PASTE). Typing, Backspace,
// Delete, the arrows, Home, End and Enter edit it unless it has ES_READONLY. Its vertical scroll
// state is the window's scroll information (SB_VERT) when it has WS_VSCROLL. Focus changes reach
// the parent as WM_COMMAND EN_SETFOCUS / EN_KILLFOCUS (reflected to the control first).
// Paragraphs end in "\r" in the texts it gives; "\r\n", "\r" and "\n" all end one when text
// comes in. Plain text streams are CP949 bytes.

#include <memory>

#include "pal/controls/edit.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

// The edit styles and the plain edit's messages are edit.h's.
inline constexpr UINT EM_SETRECT = 0x00B3;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_EXGETSEL = 0x0400 + 52;
inline constexpr UINT EM_EXLIMITTEXT = 0x0400 + 53;
inline constexpr UINT EM_EXSETSEL = 0x0400 + 55;
inline constexpr UINT EM_GETCHARFORMAT = 0x0400 + 58;
inline constexpr UINT EM_SETBKGNDCOLOR = 0x0400 + 67;
inline constexpr UINT EM_SETCHARFORMAT = 0x0400 + 68;
inline constexpr UINT EM_STREAMIN = 0x0400 + 73;
inline constexpr UINT EM_STREAMOUT = 0x0400 + 74;
inline constexpr UINT EM_REDO = 0x0400 + 84;
inline constexpr UINT EM_GETTEXTEX = 0x0400 + 94;
inline constexpr UINT EM_GETTEXTLENGTHEX = 0x0400 + 95;
inline constexpr UINT EM_SETTEXTEX = 0x0400 + 97;

// EM_STREAMIN / EM_STREAMOUT formats.
inline constexpr UINT SF_TEXT = 0x0001;
inline constexpr UINT SF_RTF = 0x0002;
// EM_SETCHARFORMAT targets.
inline constexpr UINT SCF_DEFAULT = 0x0000;
inline constexpr UINT SCF_SELECTION = 0x0001;
inline constexpr UINT SCF_ALL = 0x0004;
// Character format masks and effects.
inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFM_BACKCOLOR = 0x04000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFE_BOLD = 0x00000001;
inline constexpr DWORD CFE_ITALIC = 0x00000002;
inline constexpr DWORD CFE_UNDERLINE = 0x00000004;
inline constexpr DWORD CFE_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFE_AUTOBACKCOLOR = CFM_BACKCOLOR;
inline constexpr DWORD CFE_AUTOCOLOR = CFM_COLOR;  // the text takes the system's text colour
// EM_GETTEXTEX / EM_GETTEXTLENGTHEX / EM_SETTEXTEX flags.
inline constexpr DWORD GT_DEFAULT = 0;
inline constexpr DWORD GTL_DEFAULT = 0;
inline constexpr DWORD ST_DEFAULT = 0;
inline constexpr DWORD ST_KEEPUNDO = 1;
inline constexpr DWORD ST_SELECTION = 2;
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr UINT CP_UTF16 = 1200;

// Sizes in twips (yHeight); a face name of at most 31 bytes.
struct CHARFORMAT {
    UINT cbSize = sizeof(CHARFORMAT);
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char szFaceName[32] = {};
};
static_assert(sizeof(CHARFORMAT) == 60);

struct CHARFORMAT2 {
    UINT cbSize = sizeof(CHARFORMAT2);
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char szFaceName[32] = {};
    WORD wWeight = 0;
    short sSpacing = 0;
    COLORREF crBackColor = 0;
    DWORD lcid = 0;
    DWORD dwReserved = 0;
    short sStyle = 0;
    WORD wKerning = 0;
    BYTE bUnderlineType = 0;
    BYTE bAnimation = 0;
    BYTE bRevAuthor = 0;
    BYTE bReserved1 = 0;
};
static_assert(sizeof(CHARFORMAT2) == 84);

struct CHARRANGE {
    LONG cpMin = 0;
    LONG cpMax = 0;
};

// The callback reads (EM_STREAMIN: fills up to `cb` bytes) or takes (EM_STREAMOUT) bytes and
// reports the count in *pcb; a non-zero result stops the stream (kept in dwError).
using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb);
struct EDITSTREAM {
    DWORD_PTR dwCookie = 0;
    DWORD dwError = 0;
    EDITSTREAMCALLBACK pfnCallback = nullptr;
};

struct GETTEXTEX {
    DWORD cb = 0;  // the buffer's size in bytes
    DWORD flags = GT_DEFAULT;
    UINT codepage = CP_ACP;
    const char* lpDefaultChar = nullptr;
    BOOL* lpUsedDefChar = nullptr;
};
struct GETTEXTLENGTHEX {
    DWORD flags = GTL_DEFAULT;
    UINT codepage = CP_ACP;
};
struct SETTEXTEX {
    DWORD flags = ST_DEFAULT;
    UINT codepage = CP_ACP;
};

class RichEditModel;

class QB_EXPORT CRichEditCtrl : public CWnd {
public:
    CRichEditCtrl();
    ~CRichEditCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetSel(long start, long end);
    void GetSel(long& start, long& end) const;
    long StreamIn(int format, EDITSTREAM& es) {
        return static_cast<long>(
            SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&es)));
    }
    long StreamOut(int format, EDITSTREAM& es) {
        return static_cast<long>(
            SendMessage(EM_STREAMOUT, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&es)));
    }
    COLORREF SetBackgroundColor(BOOL system_color, COLORREF color) {
        return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, system_color, static_cast<LPARAM>(color)));
    }
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const {
        return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
    }
    BOOL SetDefaultCharFormat(CHARFORMAT& cf) {
        return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
    }
    void GetRect(RECT* rc) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(rc)); }
    void SetRect(const RECT* rc) { SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(rc)); }
    // The run's colour shown for the character at `index` (the default text colour applied).
    COLORREF ShownTextColor(long index) const;
    // The plain text, paragraphs ending in "\r" (UTF-8).
    std::string PlainTextUtf8() const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;

private:
    void Notify(UINT code);
    void UpdateScroll();
    RichEditModel& Model() const { return *model_; }
    std::unique_ptr<RichEditModel> model_;
};

}  // namespace pal
