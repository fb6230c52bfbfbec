// The script-bound link label.

#include "linklabel.h"

#include <iterator>

#include "propids.h"
#include "proptable.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Makes the helpers below look names up in ILinkLabelEx instead of among the control's own
// members. It is an upcast, so it needs no run-time check.
ILinkLabelEx* Link(buCLinkLabel* self) {
    return static_cast<ILinkLabelEx*>(self);
}

void LnkPutText(buCLinkLabel* self, const String& text) {
    Link(self)->SetText(text.text());
}
// The getter fills a local string, which is then wrapped in the script's String type, so the
// script receives a value and no pointer into the control.
String LnkGetText(buCLinkLabel* self) {
    std::string text;
    Link(self)->GetText(&text);
    return String(text);
}
void LnkPutUrl(buCLinkLabel* self, const String& url) {
    Link(self)->SetUrl(url.text());
}
String LnkGetUrl(buCLinkLabel* self) {
    std::string url;
    Link(self)->GetUrl(&url);
    return String(url);
}
void LnkPutTextAlign(buCLinkLabel* self, pal::UINT align) {
    Link(self)->SetTextAlign(static_cast<int>(align));
}
pal::UINT LnkGetTextAlign(buCLinkLabel* self) {
    return static_cast<pal::UINT>(Link(self)->GetTextAlign());
}
// The setter is a template argument, so each colour gets its own ordinary function with the same
// signature, and its address can go into the method table. One body thus serves the back, link,
// hover and visited colours. The redraw shows the new colour at once.
template <void (ILinkLabelEx::*Op)(PimColor)>
void LnkPutColor(buCLinkLabel* self, std::uint32_t color) {
    (Link(self)->*Op)(color);
    self->Redraw();
}
// The reading counterpart, with the getter fixed at compile time in the same way. Binding must
// pair it with the matching setter, as the compiler cannot notice a hover getter listed beside a
// link setter.
template <PimColor (ILinkLabelEx::*Op)()>
std::uint32_t LnkGetColor(buCLinkLabel* self) {
    return (Link(self)->*Op)();
}
void LnkPutUnderline(buCLinkLabel* self, bool on) {
    Link(self)->SetUnderline(on ? pal::TRUE : pal::FALSE);
}
bool LnkGetUnderline(buCLinkLabel* self) {
    return Link(self)->GetUnderline() != 0;
}
void LnkPutVisited(buCLinkLabel* self, bool on) {
    // The qualified name calls this class's version directly, without virtual dispatch, so an
    // override further down would not run. The property row for Visited does the same.
    self->CLinkLabelEx::SetVisited(on ? pal::TRUE : pal::FALSE);
    self->Redraw();
}
bool LnkGetVisited(buCLinkLabel* self) {
    return Link(self)->GetVisited() != 0;
}

}  // namespace

// CreateFramed supplies the style, parent window and id; the lambda makes the window and reports
// success as a bool. The size is turned into edges, so x 20 with w 80 ends at 100. The window
// starts with empty text.
int buCLinkLabel::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kStyleNoTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CLinkLabelEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd,
                                    static_cast<pal::UINT>(id)) != 0;
    });
}

// Colour and Enumeration rows take typed accessors and leave the text conversion to the row. Own
// rows convert for themselves and return 1 to say the property was handled. The table is built on
// the first call and shared by all link labels, so the lambdas capture nothing and get the control
// as an argument.
PropertyTable<buCLinkLabel> buCLinkLabel::PropertyRows() {
    using Row = prop::Rows<buCLinkLabel>;
    static const PropertyRow<buCLinkLabel> rows[] = {
        Row::Own(
            kText,
            [](buCLinkLabel& s, std::string* out) {
                s.CLinkLabelEx::GetText(out);
                return 1;
            },
            [](buCLinkLabel& s, std::string_view value) {
                // The view need not end in a null and may not outlive the call, so the setter is
                // given a string of its own.
                s.CLinkLabelEx::SetText(std::string(value));
                return 1;
            }),
        Row::Own(
            kUrl,
            [](buCLinkLabel& s, std::string* out) {
                s.CLinkLabelEx::GetUrl(out);
                return 1;
            },
            [](buCLinkLabel& s, std::string_view value) {
                s.CLinkLabelEx::SetUrl(std::string(value));
                return 1;
            }),
        Row::Colour(
            kBackColor, [](buCLinkLabel& s) { return s.CLinkLabelEx::GetBackColor(); },
            [](buCLinkLabel& s, std::uint32_t v) { s.CLinkLabelEx::SetBackColor(v); }),
        Row::Colour(
            kLinkColor, [](buCLinkLabel& s) { return s.GetLinkColor(); },
            [](buCLinkLabel& s, std::uint32_t v) { s.SetLinkColor(v); }),
        Row::Colour(
            kHoverColor, [](buCLinkLabel& s) { return s.GetHoverColor(); },
            [](buCLinkLabel& s, std::uint32_t v) { s.SetHoverColor(v); }),
        Row::Colour(
            kVisitedColor, [](buCLinkLabel& s) { return s.GetVisitedColor(); },
            [](buCLinkLabel& s, std::uint32_t v) { s.SetVisitedColor(v); }),
        Row::Enumeration<1007, 0>(
            kTextAlign, [](buCLinkLabel& s) { return s.GetTextAlign(); },
            [](buCLinkLabel& s, int v) { s.SetTextAlign(v); }),
        Row::Own(
            kUnderline,
            [](buCLinkLabel& s, std::string* out) {
                *out = BoolToText(s.GetUnderline());
                return 1;
            },
            [](buCLinkLabel& s, std::string_view value) {
                // The last argument is 1 here and 0 for Visited, in step with the defaults "true"
                // and "false" that Binding lists for the two. Change one side and the other should
                // follow.
                s.SetUnderline(EnumTextToValue(0, value, 1));
                return 1;
            }),
        Row::Own(
            kVisited,
            [](buCLinkLabel& s, std::string* out) {
                *out = BoolToText(s.GetVisited());
                return 1;
            },
            [](buCLinkLabel& s, std::string_view value) {
                s.CLinkLabelEx::SetVisited(EnumTextToValue(0, value, 0));
                return 1;
            }),
    };
    return rows;
}

int buCLinkLabel::GetPropertyText(std::string_view name, std::string* out) {
    // Names the base knows are answered there and do not reach this table. ReadProperty's result
    // goes back unchanged, so the caller can tell an unknown name.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCLinkLabel::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    // The rows set values without redrawing themselves, so one redraw here covers them all. The
    // script functions above do not pass through this method, which is why the colour and visited
    // writers redraw on their own.
    Redraw();
    return known;
}

// The notification code is in the upper 16 bits of wParam, and codes other than a link click
// return 0 without reaching the script.
pal::LRESULT buCLinkLabel::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM /*lParam*/) {
    if (pal::HIWORD(wParam) != CE_LINKCLICKED) return 0;
    // Non-zero: the script took the click and the address stays closed.
    return Fire(34);
}

const ScriptTypeBinding& buCLinkLabel::Binding() {
    // A reader's id is one above its writer's, as with 1095 and 1096 for the address. The template
    // helpers appear once per colour, each with its setter or getter spelled out.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCLinkLabel>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCLinkLabel>)},
        {1000, FunctionPtr(&LnkPutText)},
        {1001, FunctionPtr(&LnkGetText)},
        {1095, FunctionPtr(&LnkPutUrl)},
        {1096, FunctionPtr(&LnkGetUrl)},
        {1038, FunctionPtr(&LnkPutTextAlign)},
        {1039, FunctionPtr(&LnkGetTextAlign)},
        {1018, FunctionPtr(&LnkPutColor<&ILinkLabelEx::SetBackColor>)},
        {1019, FunctionPtr(&LnkGetColor<&ILinkLabelEx::GetBackColor>)},
        {1141, FunctionPtr(&LnkPutColor<&ILinkLabelEx::SetLinkColor>)},
        {1142, FunctionPtr(&LnkGetColor<&ILinkLabelEx::GetLinkColor>)},
        {1143, FunctionPtr(&LnkPutColor<&ILinkLabelEx::SetHoverColor>)},
        {1144, FunctionPtr(&LnkGetColor<&ILinkLabelEx::GetHoverColor>)},
        {1145, FunctionPtr(&LnkPutColor<&ILinkLabelEx::SetVisitedColor>)},
        {1146, FunctionPtr(&LnkGetColor<&ILinkLabelEx::GetVisitedColor>)},
        {1147, FunctionPtr(&LnkPutUnderline)},
        {1148, FunctionPtr(&LnkGetUnderline)},
        {1149, FunctionPtr(&LnkPutVisited)},
        {1150, FunctionPtr(&LnkGetVisited)},
    };
    // Defaults are held as text, the form in which properties are read and written by name.
    // Colours are therefore converted by a function instead of being listed as plain numbers.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1023, "CALIGN_LEFT"},
        {1049, ""},
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1071, ColorToText(RgbMakePimColor(0xFF0000))},
        {1072, ColorToText(RgbMakePimColor(0x0000FF))},
        {1073, ColorToText(RgbMakePimColor(0x800080))},
        {1074, "true"},
        {1075, "false"},
        {1027, "true"},
    };
    // Must hold the number SendCtrlEvent fires. The binding gives the count as a literal 1, so a
    // second event needs that figure raised as well.
    static const int events[] = {34};
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           1,
                                           events,
                                           "LinkLabel"};
    return binding;
}

bool buCLinkLabel::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCLinkLabel>(engine, name, Binding());
}

}  // namespace zelcontrol
