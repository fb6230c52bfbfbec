// The script-bound comment control.

#include "comment.h"

#include <iterator>

#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Binds a comment control to the script engine and gives it named text properties. Script calls
// reach the control through the numbered functions listed in Binding, most of them template
// instances over ICommentCtrl accessors. Property texts go through GetPropertyText and
// PutPropertyText, which ask the foundation class first and then the table from PropertyRows.
// Clicks come back through SendCtrlEvent, which fires script events. The caption lives in the
// window itself, so both routes to it need a created window.
constexpr pal::DWORD kCommentStyle = 0x5600010D;

ICommentCtrl* Cmt(buCCommentCtrl* self) {
    return static_cast<ICommentCtrl*>(self);
}

// Each accessor named as the template argument yields its own free function taking self first,
// which is the form Binding passes to FunctionPtr. CmtPutColor with SetForeColor, for example,
// becomes method 1016.
template <void (ICommentCtrl::*Op)(PimColor)>
void CmtPutColor(buCCommentCtrl* self, std::uint32_t color) {
    (Cmt(self)->*Op)(color);
}
template <PimColor (ICommentCtrl::*Op)()>
std::uint32_t CmtGetColor(buCCommentCtrl* self) {
    return (Cmt(self)->*Op)();
}
// The script side of this pair is unsigned while the control takes int, hence the casts. Border
// style and text alignment use it; the indent uses the signed pair below.
template <void (ICommentCtrl::*Op)(int)>
void CmtPutUInt(buCCommentCtrl* self, pal::UINT value) {
    (Cmt(self)->*Op)(static_cast<int>(value));
}
template <int (ICommentCtrl::*Op)()>
pal::UINT CmtGetUInt(buCCommentCtrl* self) {
    return static_cast<pal::UINT>((Cmt(self)->*Op)());
}
template <void (ICommentCtrl::*Op)(int)>
void CmtPutInt(buCCommentCtrl* self, int value) {
    (Cmt(self)->*Op)(value);
}
template <int (ICommentCtrl::*Op)()>
int CmtGetInt(buCCommentCtrl* self) {
    return (Cmt(self)->*Op)();
}
// The control holds its close mark as an int mode: true is sent as 1, and the getter reads any
// nonzero mode as true.
void CmtPutCloseButton(buCCommentCtrl* self, bool on) {
    Cmt(self)->SetMarkMode(on ? 1 : 0);
}
bool CmtGetCloseButton(buCCommentCtrl* self) {
    return Cmt(self)->GetMarkMode() != 0;
}
// Without a window the text is dropped, not kept for later, so a script has to put it after
// creation.
void CmtPutText(buCCommentCtrl* self, const String& text) {
    if (self->m_hWnd != 0) self->SetWindowText(text.text().c_str());
    self->Redraw();
}
String CmtGetText(buCCommentCtrl* self) {
    return String(self->m_hWnd != 0 ? self->GetWindowText() : std::string());
}

}  // namespace

// CreateFramed hands the callback the style, parent and id to create with. The callback turns
// position and size into corners: x 10 with w 100 gives a right edge of 110. It captures by
// reference, so it must not be kept beyond this call.
int buCCommentCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kCommentStyle, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CCommentCtrl::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd,
                                    static_cast<pal::UINT>(id)) != 0;
    });
}

PropertyTable<buCCommentCtrl> buCCommentCtrl::PropertyRows() {
    using Row = prop::Rows<buCCommentCtrl>;
    static const PropertyRow<buCCommentCtrl> rows[] = {
        Row::Own(
            kText,
            [](buCCommentCtrl& s, std::string* out) {
                // Without a window *out stays as the caller left it, and the row still returns 1.
                if (s.m_hWnd != 0) *out = s.GetWindowText();
                return 1;
            },
            [](buCCommentCtrl& s, std::string_view value) {
                if (s.m_hWnd != 0) s.SetWindowText(std::string(value).c_str());
                return 1;
            }),
        Row::Colour(
            kForeColor, [](buCCommentCtrl& s) { return s.GetForeColor(); },
            [](buCCommentCtrl& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCCommentCtrl& s) { return s.GetBackColor(); },
            [](buCCommentCtrl& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Colour(
            kBorderColor, [](buCCommentCtrl& s) { return s.GetBorderColor(); },
            [](buCCommentCtrl& s, std::uint32_t v) { s.SetBorderColor(v); }),
        Row::Enumeration<1001, 1>(
            kBorderStyle, [](buCCommentCtrl& s) { return s.GetBorderStyle(); },
            [](buCCommentCtrl& s, int v) { s.SetBorderStyle(v); }),
        Row::Enumeration<1002, 1>(
            kTextAlign, [](buCCommentCtrl& s) { return s.GetTextAlign(); },
            [](buCCommentCtrl& s, int v) { s.SetTextAlign(v); }),
        Row::Integer(
            kIndent, [](buCCommentCtrl& s) { return s.GetIndent(); },
            [](buCCommentCtrl& s, int v) { s.SetIndent(v); }),
        Row::Own(
            kCloseButton,
            [](buCCommentCtrl& s, std::string* out) {
                *out = BoolToText(s.GetMarkMode());
                return 1;
            },
            [](buCCommentCtrl& s, std::string_view value) {
                s.SetMarkMode(EnumTextToValue(0, value, 1));
                return 1;
            }),
    };
    return rows;
}

// The foundation class answers first, so a name it knows never reaches the rows here.
int buCCommentCtrl::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

// A name taken by the foundation class returns at once, without the Redraw below. The Redraw runs
// for other names even when WriteProperty does not know them.
int buCCommentCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

// The notification code is in the high word of wParam; codes without a case return 0 and fire
// nothing.
pal::LRESULT buCCommentCtrl::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM /*lParam*/) {
    switch (pal::HIWORD(wParam)) {
        case CE_COMMENT_CLICKED:
            Fire(0);
            return 0;
        case CE_COMMENT_CLOSE: {
            // Fire sets this when a script replied. It keeps a plain 0 from Fire apart from a real
            // false answer, so a control without a reply stays visible.
            bool answered = false;
            const int keep = Fire(35, {}, 0, 0, &answered);
            // A false answer hides the control, through its Visible property.
            if (answered && keep == 0) put_Visible(0);
            return keep;
        }
        default:
            return 0;
    }
}

const ScriptTypeBinding& buCCommentCtrl::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1016, FunctionPtr(&CmtPutColor<&ICommentCtrl::SetForeColor>)},
        {1017, FunctionPtr(&CmtGetColor<&ICommentCtrl::GetForeColor>)},
        {1018, FunctionPtr(&CmtPutColor<&ICommentCtrl::SetBackColor>)},
        {1019, FunctionPtr(&CmtGetColor<&ICommentCtrl::GetBackColor>)},
        {1022, FunctionPtr(&CmtPutColor<&ICommentCtrl::SetBorderColor>)},
        {1023, FunctionPtr(&CmtGetColor<&ICommentCtrl::GetBorderColor>)},
        {1012, FunctionPtr(&CmtPutUInt<&ICommentCtrl::SetBorderStyle>)},
        {1013, FunctionPtr(&CmtGetUInt<&ICommentCtrl::GetBorderStyle>)},
        {1036, FunctionPtr(&CmtPutUInt<&ICommentCtrl::SetTextAlign>)},
        {1037, FunctionPtr(&CmtGetUInt<&ICommentCtrl::GetTextAlign>)},
        {1040, FunctionPtr(&CmtPutInt<&ICommentCtrl::SetIndent>)},
        {1041, FunctionPtr(&CmtGetInt<&ICommentCtrl::GetIndent>)},
        {1151, FunctionPtr(&CmtPutCloseButton)},
        {1152, FunctionPtr(&CmtGetCloseButton)},
        {1000, FunctionPtr(&CmtPutText)},
        {1001, FunctionPtr(&CmtGetText)},
    };
    // These ids are property ids, numbered apart from the method ids above: 1022 is SetBorderColor
    // as a method but carries the CTA_MIDDLELEFT default here.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(7, 0.13f, -0.05f)},
        {1015, MakeColorDefaultText(7, -0.3f, -0.15f)},
        {1022, "CTA_MIDDLELEFT"},
        {1020, "CBS_THINCOLOR"},
        {1026, "2"},
        {1076, "true"},
    };
    static const int events[] = {0, 35};
    // The binding points into the three arrays, so they are static too. The event count is the
    // literal 2 and has to change together with the events array; the other two counts follow
    // their arrays.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           2,
                                           events,
                                           "CommentCtrl"};
    return binding;
}

bool buCCommentCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCCommentCtrl>(engine, name, Binding());
}

}  // namespace zelcontrol
