// The script-bound rich edit.

#include "script_richedit.h"

#include <algorithm>
#include <cstring>

#include "../script/scriptprops.h"
#include "pal/controls/edit.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Rich edit messages the script methods send; the control answers those it knows.
constexpr pal::UINT kEmGetFirstVisibleLine = 0x00CE;
// 0x0400 is WM_USER, the base from which the rich edit's own messages are numbered.
constexpr pal::UINT kEmExLimitText = 0x0400 + 53;

// The reading position of SetRtfText's stream.
struct RtfSource {
    // Borrowed, not owned: the string must outlive the streaming.
    const std::string* text = nullptr;
    // Never passes the end of the text, which keeps the unsigned subtraction in ReadRtfCallback
    // from wrapping round.
    std::size_t pos = 0;
};

// The control calls this repeatedly, and each call hands over the next piece. A text of 10000
// bytes read through a 4096-byte buffer goes out as 4096, 4096 and 1808 bytes; a further call
// delivers 0, which ends the stream.
pal::DWORD ReadRtfCallback(pal::DWORD_PTR cookie, pal::BYTE* buffer, pal::LONG cb, pal::LONG* pcb) {
    auto* source = reinterpret_cast<RtfSource*>(cookie);
    const std::size_t left = source->text->size() - source->pos;
    // A negative size is raised to 0 before the cast. Cast directly, -1 would become a huge
    // unsigned number, and the copy would take all the remaining text whatever the buffer holds.
    const std::size_t count = std::min(left, static_cast<std::size_t>(std::max<pal::LONG>(cb, 0)));
    std::memcpy(buffer, source->text->data() + source->pos, count);
    source->pos += count;
    *pcb = static_cast<pal::LONG>(count);
    // Zero means no error; a non-zero result would abort the streaming. The end of the text is
    // told by the byte count alone.
    return 0;
}

void RePutForeColor(buCRichEdit* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t ReGetForeColor(buCRichEdit* self) {
    return self->GetForeColor();
}
void RePutBackColor(buCRichEdit* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t ReGetBackColor(buCRichEdit* self) {
    return self->GetBackColor();
}
void RePutIme(buCRichEdit* self, pal::UINT mode) {
    self->SetImeMode(static_cast<int>(mode));
}
pal::UINT ReGetIme(buCRichEdit* self) {
    return static_cast<pal::UINT>(self->GetImeMode());
}
void ReScrollEnd(buCRichEdit* self) {
    self->ScrollEnd();
}
void RePutText(buCRichEdit* self, const String& text) {
    self->SetWindowText(text.text().c_str());
}
String ReGetText(buCRichEdit* self) {
    return String(self->GetText(0));
}
bool ReLoadFile(buCRichEdit* self, String& path) {
    return self->LoadFile(path.text().c_str()) != 0;
}
bool ReSaveFile(buCRichEdit* self, String& path) {
    return self->SaveFile(path.text().c_str()) != 0;
}
void ReLineScroll(buCRichEdit* self, int lines) {
    self->LineScroll(lines);
}
void ReSetRtfText(buCRichEdit* self, const String& rtf) {
    self->SetRtfText(rtf.text());
}
void RePutReadOnly(buCRichEdit* self, bool on) {
    self->SetReadOnlyFlag(on ? 1 : 0);
}
bool ReGetReadOnly(buCRichEdit* self) {
    return self->GetReadOnlyFlag() != 0;
}
// This message carries the limit in lParam and expects 0 in wParam.
void ReSetLimitText(buCRichEdit* self, int chars) {
    self->SendMessage(kEmExLimitText, 0, static_cast<pal::LPARAM>(chars));
}
int ReGetLineCount(buCRichEdit* self) {
    return static_cast<int>(self->SendMessage(pal::EM_GETLINECOUNT, 0, 0));
}
int ReGetFirstVisibleLine(buCRichEdit* self) {
    return static_cast<int>(self->SendMessage(kEmGetFirstVisibleLine, 0, 0));
}

}  // namespace

int buCRichEdit::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // The window style bits WS_BORDER (0x00800000) and WS_VSCROLL (0x00200000), with the edit
    // style ES_MULTILINE (0x4).
    constexpr pal::DWORD kBorderVScrollMultiline = 0x00A00004;
    return CreateFramed(parent, flags, kStyleTabStop | kBorderVScrollMultiline,
                        [&](pal::DWORD style, pal::CWnd* wnd, int cid) {
                            // Create wants edges, not a size: x = 10 with w = 100 gives a right
                            // edge of 110.
                            return pal::CRichEditCtrl::Create(style, pal::RECT{x, y, x + w, y + h}, wnd,
                                                              static_cast<pal::UINT>(cid)) != 0;
                        });
}

// The flag is recorded even without a window, and both the property row and the script getter
// answer from it, not from the window's style.
void buCRichEdit::SetReadOnlyFlag(int on) {
    m_bReadOnly = on;
    // Only one of the two style arguments is ever non-zero: switching on removes nothing and adds
    // ES_READONLY, switching off removes it and adds nothing.
    if (m_hWnd != 0 && IsWindow())
        pal::CWnd::ModifyStyle(on ? 0 : pal::ES_READONLY, on ? pal::ES_READONLY : 0);
}

// Without a live window the text is dropped, not kept for later.
void buCRichEdit::SetRtfText(const std::string& rtf) {
    if (m_hWnd == 0 || !IsWindow()) return;
    // The reading position may live on the stack because StreamIn returns only when the streaming
    // is over; the callback gets its address back through the cookie.
    RtfSource source{&rtf, 0};
    pal::EDITSTREAM es;
    es.dwCookie = reinterpret_cast<pal::DWORD_PTR>(&source);
    es.pfnCallback = &ReadRtfCallback;
    // SF_RTF without the selection flag replaces the whole content, not just the selected part.
    StreamIn(pal::SF_RTF, es);
    // The streamed text brings its own fonts: the default font goes over it again.
    if (pal::CFont* font = GetFont())
        pal::CWnd::SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(font->GetSafeHandle()), 1);
}

// Scrolls by sending one scroll-bar step per line: -3 sends SB_LINEUP three times, 2 sends
// SB_LINEDOWN twice, and 0 sends nothing.
void buCRichEdit::LineScroll(int lines) {
    if (m_hWnd == 0 || !IsWindow()) return;
    const pal::WPARAM code = lines < 0 ? pal::SB_LINEUP : pal::SB_LINEDOWN;
    for (int i = 0, n = lines < 0 ? -lines : lines; i < n; ++i)
        pal::CWnd::SendMessage(pal::WM_VSCROLL, code, 0);
}

PropertyTable<buCRichEdit> buCRichEdit::PropertyRows() {
    using Row = prop::Rows<buCRichEdit>;
    // Built once and shared by all rich edits; the lambdas capture nothing and reach the control
    // only through their argument.
    static const PropertyRow<buCRichEdit> rows[] = {
        Row::Text(
            kText, [](buCRichEdit& s) { return s.GetText(0); },
            [](buCRichEdit& s, std::string_view v) { s.SetWindowText(std::string(v).c_str()); }),
        Row::Colour(
            kForeColor, [](buCRichEdit& s) { return s.GetForeColor(); },
            [](buCRichEdit& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCRichEdit& s) { return s.GetBackColor(); },
            [](buCRichEdit& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Own(
            kReadOnly,
            [](buCRichEdit& s, std::string* out) {
                *out = BoolToText(s.m_bReadOnly);
                return 1;
            },
            [](buCRichEdit& s, std::string_view value) {
                // Any non-zero value becomes 1, and the setter keeps the flag and the window style
                // in step.
                s.SetReadOnlyFlag(EnumTextToValue(0, value, 0) != 0 ? 1 : 0);
                return 1;
            }),
        Row::Enumeration<1025, 0>(
            kIme, [](buCRichEdit& s) { return s.GetImeMode(); },
            [](buCRichEdit& s, int v) { s.SetImeMode(v); }),
    };
    return rows;
}

int buCRichEdit::GetPropertyText(std::string_view name, std::string* out) {
    // The common properties are asked first, so the rows answer only for names the common class
    // does not take. Writing tries the rows first.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCRichEdit::PutPropertyText(std::string_view name, std::string_view value) {
    if (WriteProperty(PropertyRows(), *this, name, value) == 0) {
        // The common names: the result is 0 either way; only a name nobody knew redraws.
        if (ncsCUICFoundation::PutPropertyText(name, value) == 0) Redraw();
        return 0;
    }
    // Reached only when the rows took the name, whose new value may change what is shown.
    Redraw();
    return 1;
}

pal::LRESULT buCRichEdit::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // A reference to a copy of the handle the notice carries (the plain rich edit reports 0), as
    // the other edits pass it, never a null reference: a script that reads its const Hwnd&
    // argument would stop on a null one.
    EventArg handle;
    handle.kind = EventArg::HandleRef;
    handle.handle = static_cast<pal::HWND>(lParam);
    // The notice code sits in the high word of wParam, as in WM_COMMAND: 0x00780005 carries 0x78,
    // that is 120, and fires event 15. Codes other than 120 and 121 run no script and give 0.
    switch (pal::HIWORD(wParam)) {
        case 120:
            return Fire(15, {handle});
        case 121:
            return Fire(16, {handle});
        default:
            return 0;
    }
}

const ScriptTypeBinding& buCRichEdit::Binding() {
    // The numbers are the script's handles for the methods. Rows that share a number with the
    // price editor's table, such as 1000 and 1001 for the text, point to functions of this
    // control.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCRichEdit>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCRichEdit>)},
        {1016, FunctionPtr(&RePutForeColor)},
        {1017, FunctionPtr(&ReGetForeColor)},
        {1018, FunctionPtr(&RePutBackColor)},
        {1019, FunctionPtr(&ReGetBackColor)},
        {1253, FunctionPtr(&RePutIme)},
        {1254, FunctionPtr(&ReGetIme)},
        {11128, FunctionPtr(&ReScrollEnd)},
        {1000, FunctionPtr(&RePutText)},
        {1001, FunctionPtr(&ReGetText)},
        {11095, FunctionPtr(&ReLoadFile)},
        {11096, FunctionPtr(&ReSaveFile)},
        {11126, FunctionPtr(&ReLineScroll)},
        {11155, FunctionPtr(&ReSetRtfText)},
        {1085, FunctionPtr(&RePutReadOnly)},
        {1086, FunctionPtr(&ReGetReadOnly)},
        {11231, FunctionPtr(&ReSetLimitText)},
        {11127, FunctionPtr(&ReGetLineCount)},
        {11125, FunctionPtr(&ReGetFirstVisibleLine)},
    };
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(8, 0, 0)},
        {1044, "false"},
        {1112, "CIME_DEFAULT"},
        {1027, "true"},
    };
    // These are the two events SendCtrlEvent fires; a new case there needs its number here as
    // well.
    static const int events[] = {15, 16};
    // Keeps pointers into the tables above, which are static for that reason.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "RichEdit"};
    return binding;
}

// The script type gets the name passed in; the methods, defaults and events come from Binding.
bool buCRichEdit::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCRichEdit>(engine, name, Binding());
}

}  // namespace zelcontrol
