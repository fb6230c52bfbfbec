// The script-bound push button and check box.

#include "buttons.h"

#include "zeldrawing/colorset.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Property ids as the name look-up gives them (the first record of a name).
enum : int {
    kText = 1001,
    kTooltip = 1003,
    kStyle = 1004,
    kIcon = 1007,
    kForeColor = 1008,
    kBackColor = 1009,
    kBorderColor = 1015,
    kBorderStyle = 1020,
    kTextAlign = 1022,
};

// ---- Button wrappers --------------------------------------------------------------------

void BtnPutText(buCButton* self, const String& text) {
    self->SetWindowText(text.text);
}
String BtnGetText(buCButton* self) {
    return String(self->GetWindowText());
}
void BtnPutTooltip(buCButton* self, const String& text) {
    self->SetTooltip(text.text.c_str(), 1);
}
String BtnGetTooltip(buCButton* self) {
    std::string text;
    self->GetTooltip(&text);
    return String(text);
}
void BtnPutIcon(buCButton* self, int icon) {
    self->SetIcon(icon);
}
int BtnGetIcon(buCButton* self) {
    return self->GetIcon();
}
void BtnPutStyle(buCButton* self, pal::UINT style) {
    self->SetButtonStyle(style);
}
pal::UINT BtnGetStyle(buCButton* self) {
    return self->GetButtonStyle();
}
void BtnPutForeColor(buCButton* self, std::uint32_t color) {
    self->SetTextColor(color);
}
std::uint32_t BtnGetForeColor(buCButton* self) {
    return self->GetTextColor();
}
void BtnPutBackColor(buCButton* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t BtnGetBackColor(buCButton* self) {
    return self->GetBackColor();
}
void BtnPutTextAlign(buCButton* self, pal::UINT align) {
    self->SetTextAlign(static_cast<int>(align));
}
pal::UINT BtnGetTextAlign(buCButton* self) {
    return static_cast<pal::UINT>(self->GetTextAlign());
}
void BtnSetCheck(buCButton* self, int check) {
    self->SetPushed(check);
}
int BtnGetCheck(buCButton* self) {
    return self->GetPushed();
}

// ---- CheckBox wrappers ------------------------------------------------------------------

void ChkPutText(buCCheck* self, const String& text) {
    self->SetWindowText(text.text);
}
String ChkGetText(buCCheck* self) {
    return String(self->GetWindowText());
}
void ChkPutForeColor(buCCheck* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t ChkGetForeColor(buCCheck* self) {
    return self->GetForeColor();
}
void ChkPutBackColor(buCCheck* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t ChkGetBackColor(buCCheck* self) {
    return self->GetBackColor();
}
void ChkPutBorderColor(buCCheck* self, std::uint32_t color) {
    self->PutBorderColor(color);
}
std::uint32_t ChkGetBorderColor(buCCheck* self) {
    return self->GetBorderColor();
}
void ChkPutBorderStyle(buCCheck* self, pal::UINT style) {
    self->SetBorderStyle(static_cast<int>(style));
}
pal::UINT ChkGetBorderStyle(buCCheck* self) {
    return static_cast<pal::UINT>(self->GetBorderStyle());
}
void ChkPutTextAlign(buCCheck* self, pal::UINT align) {
    self->SetTextAlign(static_cast<int>(align));
}
pal::UINT ChkGetTextAlign(buCCheck* self) {
    return static_cast<pal::UINT>(self->GetTextAlign());
}
void ChkSetCheck(buCCheck* self, int check) {
    self->SetCheck(check);
}
int ChkGetCheck(buCCheck* self) {
    return self->GetCheck();
}

}  // namespace

// ---- buCButton ----------------------------------------------------------------------------

int buCButton::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CButtonEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(id)) !=
               0;
    });
}

void buCButton::SetButtonStyle(pal::UINT style) {
    m_nStyle = style;
    switch (style) {
        case 0:
            SetCornerMark(0);
            SetToggleMode(0);
            break;
        case 1:
            SetCornerMark(0);
            SetToggleMode(1);
            break;
        case 2:
            SetCornerMark(1);
            break;
        default:
            break;
    }
    Redraw();
}

int buCButton::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    out->clear();
    switch (GetPropertyIndex(name)) {
        case kText:
            *out = GetWindowText();
            return 1;
        case kTooltip:
            GetTooltip(out);
            return 1;
        case kStyle:
            *out = EnumValueToText(1000, static_cast<int>(m_nStyle));
            return 1;
        case kIcon:
            *out = IntToText(GetIcon());
            return 1;
        case kForeColor:
            *out = ColorToText(GetTextColor());
            return 1;
        case kBackColor:
            *out = ColorToText(CButtonEx::GetBackColor());
            return 1;
        case kTextAlign:
            *out = EnumValueToText(1008, GetTextAlign());
            return 1;
        default:
            return 0;
    }
}

int buCButton::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    int known = 1;
    switch (GetPropertyIndex(name)) {
        case kText:
            SetWindowText(value);
            break;
        case kTooltip:
            SetTooltip(std::string(value).c_str(), 1);
            break;
        case kStyle:
            SetButtonStyle(static_cast<pal::UINT>(EnumTextToValue(1000, value, 0)));
            break;
        case kIcon:
            SetIcon(TextToInt(value));
            break;
        case kForeColor:
            SetTextColor(TextToColor(value));
            break;
        case kBackColor:
            SetBackColor(TextToColor(value));
            break;
        case kTextAlign:
            SetTextAlign(EnumTextToValue(1008, value, 1));
            break;
        default:
            known = 0;
            break;
    }
    Redraw();
    return known;
}

pal::LRESULT buCButton::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_REFLECT_COMMAND && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        // The plain button's own click (toggle, link) first, then the script's OnClick.
        const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
        Fire(0);
        return r;
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

const ScriptTypeBinding& buCButton::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1000, FunctionPtr(&BtnPutText)},
        {1001, FunctionPtr(&BtnGetText)},
        {1004, FunctionPtr(&BtnPutTooltip)},
        {1005, FunctionPtr(&BtnGetTooltip)},
        {1006, FunctionPtr(&BtnPutIcon)},
        {1007, FunctionPtr(&BtnGetIcon)},
        {1008, FunctionPtr(&BtnPutStyle)},
        {1009, FunctionPtr(&BtnGetStyle)},
        {1016, FunctionPtr(&BtnPutForeColor)},
        {1017, FunctionPtr(&BtnGetForeColor)},
        {1018, FunctionPtr(&BtnPutBackColor)},
        {1019, FunctionPtr(&BtnGetBackColor)},
        {1038, FunctionPtr(&BtnPutTextAlign)},
        {1039, FunctionPtr(&BtnGetTextAlign)},
        {11007, FunctionPtr(&BtnSetCheck)},
        {11008, FunctionPtr(&BtnGetCheck)},
        {1042, FunctionPtr(&ScriptPutEnable<buCButton>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCButton>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCButton>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCButton>)},
    };
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1003, ""},
        {1005, "CBT_PUSHDOWN"},
        {1007, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(10, 0, 0)},
        {1024, "CALIGN_CENTER"},
        {1027, "true"},
        {1070, "true"},
    };
    static const int events[] = {0};
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "Button"};
    return binding;
}

bool buCButton::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCButton>(engine, name, Binding());
}

// ---- buCCheck ---------------------------------------------------------------------------

int buCCheck::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CCheckEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(id)) !=
               0;
    });
}

int buCCheck::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    out->clear();
    switch (GetPropertyIndex(name)) {
        case kText:
            *out = GetWindowText();
            return 1;
        case kForeColor:
            *out = ColorToText(GetForeColor());
            return 1;
        case kBackColor:
            *out = ColorToText(GetBackColor());
            return 1;
        case kBorderColor:
            *out = ColorToText(m_crBorderSet);
            return 1;
        case kBorderStyle:
            *out = EnumValueToText(1001, CCheckEx::GetBorderStyle());
            return 1;
        case kTextAlign:
            *out = EnumValueToText(1008, GetTextAlign());
            return 1;
        default:
            return 0;
    }
}

int buCCheck::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    int known = 1;
    switch (GetPropertyIndex(name)) {
        case kText:
            SetWindowText(value);
            break;
        case kForeColor:
            SetForeColor(TextToColor(value));
            break;
        case kBackColor:
            SetBackColor(TextToColor(value));
            break;
        case kBorderColor:
            PutBorderColor(TextToColor(value));
            break;
        case kBorderStyle:
            SetBorderStyle(EnumTextToValue(1001, value, 0));
            break;
        case kTextAlign:
            SetTextAlign(EnumTextToValue(1008, value, 0));
            break;
        default:
            known = 0;
            break;
    }
    Redraw();
    return known;
}

pal::LRESULT buCCheck::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_REFLECT_COMMAND && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
        Fire(0);
        return r;
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

const ScriptTypeBinding& buCCheck::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1000, FunctionPtr(&ChkPutText)},
        {1001, FunctionPtr(&ChkGetText)},
        {1016, FunctionPtr(&ChkPutForeColor)},
        {1017, FunctionPtr(&ChkGetForeColor)},
        {1018, FunctionPtr(&ChkPutBackColor)},
        {1019, FunctionPtr(&ChkGetBackColor)},
        {1022, FunctionPtr(&ChkPutBorderColor)},
        {1023, FunctionPtr(&ChkGetBorderColor)},
        {1012, FunctionPtr(&ChkPutBorderStyle)},
        {1013, FunctionPtr(&ChkGetBorderStyle)},
        {1038, FunctionPtr(&ChkPutTextAlign)},
        {1039, FunctionPtr(&ChkGetTextAlign)},
        {11007, FunctionPtr(&ChkSetCheck)},
        {11008, FunctionPtr(&ChkGetCheck)},
        {1042, FunctionPtr(&ScriptPutEnable<buCCheck>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCCheck>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCCheck>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCCheck>)},
    };
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1015, MakeColorDefaultText(18, 0, 0)},
        {1020, "CBS_NONE"},
        {1024, "CALIGN_LEFT"},
        {1027, "true"},
        {1070, "true"},
    };
    static const int events[] = {0};
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "CheckBox"};
    return binding;
}

bool buCCheck::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCCheck>(engine, name, Binding());
}

}  // namespace zelcontrol
