// The script-bound comment control.

#include "comment.h"

#include <iterator>

#include "propids.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

constexpr pal::DWORD kCommentStyle = 0x5600010D;

ICommentCtrl* Cmt(buCCommentCtrl* self) {
    return static_cast<ICommentCtrl*>(self);
}

template <void (ICommentCtrl::*Op)(PimColor)>
void CmtPutColor(buCCommentCtrl* self, std::uint32_t color) {
    (Cmt(self)->*Op)(color);
}
template <PimColor (ICommentCtrl::*Op)()>
std::uint32_t CmtGetColor(buCCommentCtrl* self) {
    return (Cmt(self)->*Op)();
}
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
void CmtPutCloseButton(buCCommentCtrl* self, bool on) {
    Cmt(self)->SetMarkMode(on ? 1 : 0);
}
bool CmtGetCloseButton(buCCommentCtrl* self) {
    return Cmt(self)->GetMarkMode() != 0;
}
void CmtPutText(buCCommentCtrl* self, const String& text) {
    if (self->m_hWnd != 0) self->SetWindowText(text.text.c_str());
    self->Redraw();
}
String CmtGetText(buCCommentCtrl* self) {
    return String(self->m_hWnd != 0 ? self->GetWindowText() : std::string());
}

}  // namespace

int buCCommentCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kCommentStyle, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CCommentCtrl::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd,
                                    static_cast<pal::UINT>(id)) != 0;
    });
}

int buCCommentCtrl::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    out->clear();
    switch (GetPropertyIndex(name)) {
        case kText:
            if (m_hWnd != 0) *out = GetWindowText();
            return 1;
        case kForeColor:
            *out = ColorToText(GetForeColor());
            return 1;
        case kBackColor:
            *out = ColorToText(GetBackColor());
            return 1;
        case kBorderColor:
            *out = ColorToText(GetBorderColor());
            return 1;
        case kBorderStyle:
            *out = EnumValueToText(1001, GetBorderStyle());
            return 1;
        case kTextAlign:
            *out = EnumValueToText(1002, GetTextAlign());
            return 1;
        case kIndent:
            *out = IntToText(GetIndent());
            return 1;
        case kCloseButton:
            *out = BoolToText(GetMarkMode() != 0);
            return 1;
        default:
            return 0;
    }
}

int buCCommentCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    int known = 1;
    switch (GetPropertyIndex(name)) {
        case kText:
            if (m_hWnd != 0) SetWindowText(std::string(value).c_str());
            break;
        case kForeColor:
            SetForeColor(TextToColor(value));
            break;
        case kBackColor:
            SetBackColor(TextToColor(value));
            break;
        case kBorderColor:
            SetBorderColor(TextToColor(value));
            break;
        case kBorderStyle:
            SetBorderStyle(EnumTextToValue(1001, value, 1));
            break;
        case kTextAlign:
            SetTextAlign(EnumTextToValue(1002, value, 1));
            break;
        case kIndent:
            SetIndent(TextToInt(value));
            break;
        case kCloseButton:
            SetMarkMode(EnumTextToValue(0, value, 1));
            break;
        default:
            known = 0;
            break;
    }
    Redraw();
    return known;
}

pal::LRESULT buCCommentCtrl::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM /*lParam*/) {
    switch (pal::HIWORD(wParam)) {
        case CE_COMMENT_CLICKED:
            Fire(0);
            return 0;
        case CE_COMMENT_CLOSE: {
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
