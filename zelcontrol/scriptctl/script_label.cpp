// The script-bound label: windowless painting, the owner-draw hook and the copy menu.

#include "script_label.h"

#include <QPointer>
#include <cstdint>

#include "../controls/colors.h"
#include "../controls/menu.h"
#include "../script/scriptprops.h"
#include "pal/clipboard.h"
#include "pal/controls/menu.h"
#include "pal/dc.h"
#include "propids.h"
#include "proptable.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Must not be 0: with TPM_RETURNCMD, TrackPopupMenu returns 0 when the user dismisses the menu,
// and OnContextMenu tells the two outcomes apart by comparing with this id.
constexpr int kCopyCommand = 100;

// ---- script wrappers ----------------------------------------------------------------------

template <void (ILabelEx::*Op)(PimColor)>
void LblPutColor(buCLabel* self, std::uint32_t color) {
    (static_cast<ILabelEx*>(self)->*Op)(color);
}
// The getter is a template argument, so each instantiation is a plain function with its own
// address, which Binding can put in its method table. One template thus serves the text,
// background and four border colours.
template <PimColor (ILabelEx::*Op)()>
std::uint32_t LblGetColor(buCLabel* self) {
    return (static_cast<ILabelEx*>(self)->*Op)();
}
// Enumerations cross the script boundary as unsigned values while the label stores ints, so this
// wrapper and the text-align one cast in both directions.
void LblPutBorderStyle(buCLabel* self, pal::UINT style) {
    self->SetBorderStyle(static_cast<int>(style));
}
pal::UINT LblGetBorderStyle(buCLabel* self) {
    return static_cast<pal::UINT>(self->GetBorderStyle());
}
void LblPutTextAlign(buCLabel* self, pal::UINT align) {
    self->SetTextAlignment(static_cast<int>(align));
}
pal::UINT LblGetTextAlign(buCLabel* self) {
    return static_cast<pal::UINT>(self->GetTextAlign());
}
void LblPutIndent(buCLabel* self, int indent) {
    self->SetIndent(indent);
}
int LblGetIndent(buCLabel* self) {
    return self->GetIndent();
}
// The boolean wrappers translate between the script's bool and the label's BOOL; getters compare
// with 0, so any non-zero BOOL reads back as true.
void LblPutOwnerDraw(buCLabel* self, bool on) {
    self->SetOwnerDraw(on ? pal::TRUE : pal::FALSE);
}
bool LblGetOwnerDraw(buCLabel* self) {
    return self->GetOwnerDraw() != 0;
}
void LblPutWindowless(buCLabel* self, bool on) {
    self->SetWindowless(on ? pal::TRUE : pal::FALSE);
}
bool LblGetWindowless(buCLabel* self) {
    return self->GetWindowless() != 0;
}
void LblPutText(buCLabel* self, const String& text) {
    self->SetText(text.text().c_str());
}
// Copies the label's text into a string of its own before wrapping it, so the script's value does
// not depend on the label's buffer.
String LblGetText(buCLabel* self) {
    return String(std::string(self->GetText()));
}
void LblPutCopyMenu(buCLabel* self, bool on) {
    self->SetCopyMenu(on ? pal::TRUE : pal::FALSE);
}
bool LblGetCopyMenu(buCLabel* self) {
    return self->GetCopyMenu() != 0;
}
void LblPutNoPrefix(buCLabel* self, bool on) {
    self->put_NoPrefix(on);
}
bool LblGetNoPrefix(buCLabel* self) {
    return self->get_NoPrefix();
}
void LblPutTooltip(buCLabel* self, const String& text) {
    self->SetTooltip(text.text().c_str(), 1);
}
String LblGetTooltip(buCLabel* self) {
    std::string text;
    self->GetTooltip(&text);
    return String(text);
}
void LblUseCodingFont(buCLabel* self) {
    self->UseCodingFont();
}

}  // namespace

// Windowless is the starting state, in step with the "true" default that Binding declares. A label
// whose properties never mention it is therefore painted by its container.
buCLabel::buCLabel() : m_hFont(zelGetFont(4)) {
    SetWindowless(pal::TRUE);
}

// Chooses between the label's two forms. The choice rests on m_bWindowless at the moment of the
// call, so Windowless and NoPrefix have to be loaded beforehand to shape the control that is
// created here.
int buCLabel::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    m_hParent = parent;
    // Flag 8 marks the design surface, where the label gets a real window whatever the constructor
    // or the properties chose. m_bDesign also makes the Windowless property row ignore later
    // writes, so that this choice holds.
    if ((flags & 8) != 0) {
        m_bDesign = 1;
        SetWindowless(pal::FALSE);
    }
    if (m_bWindowless) {
        // No window: the container paints it and routes the mouse to it.
        const int id = NextControlId();
        // The hidden state is set before the register notice goes out, so the container already
        // finds the label invisible when it hears of it; Draw then returns without painting.
        if ((flags & kHiddenFlag) != 0) ncsCUICFoundation::put_Visible(0);
        SendRegisterNotice(this, parent);
        return id;
    }
    // m_dwExtraStyle carries a NoPrefix choice made before the window existed; put_NoPrefix keeps
    // it there for this call.
    return CreateFramed(parent, flags, kStyleNoTabStop | m_dwExtraStyle,
                        [&](pal::DWORD style, pal::CWnd* wnd, int id) {
                            // RECT wants edges, not sizes: x = 10 and w = 100 give left 10 and
                            // right 110.
                            return CLabelEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd,
                                                    static_cast<pal::UINT>(id)) != 0;
                        });
}

// Takes up the settings that CreateControlWindow depends on, passing their text through
// PutPropertyText so that it is parsed like any other property write. A null manager leaves the
// constructor's state alone.
void buCLabel::LoadProperties(IScriptPropertyManager* properties) {
    if (properties == nullptr) return;
    if (properties->HasProperty("Windowless") != 0) {
        PutPropertyText("Windowless", properties->GetValue("Windowless", 0));
    } else if (properties->HasProperty("NoPrefix") != 0) {
        PutPropertyText("NoPrefix", properties->GetValue("NoPrefix", 0));
    }
}

// Hands out the windowless interface in either form of the label; the answer does not say whether
// a window exists. The static_cast matters because a base class pointer may differ from the
// object's own address. A null out is accepted as a pure test for support.
pal::HRESULT buCLabel::QueryInterface(int id, void** out) {
    if (id == kWindowlessCtrlId) {
        if (out != nullptr) *out = static_cast<IWindowlessCtrl*>(this);
        return pal::S_OK;
    }
    return ScriptBound::QueryInterface(id, out);
}

pal::LRESULT buCLabel::SendMessage(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (m_bWindowless && message == pal::WM_SETFONT) {
        // Painted by the container: the label keeps the standard font, whatever was named.
        m_hFont = zelGetFont(4);
        return 0;
    }
    // With a real window the message takes the base class's usual path, and so does every message
    // other than WM_SETFONT for a windowless label.
    return ncsCUICFoundation::SendMessage(message, wParam, lParam);
}

// Keeps the choice in two places: m_dwExtraStyle, for a window still to be created, and the live
// window's style bits when there is one. A windowless label has no style bits to change, so the
// redraw is what makes the new setting show.
void buCLabel::put_NoPrefix(bool on) {
    m_dwExtraStyle = on ? (m_dwExtraStyle | kNoPrefixStyle) : (m_dwExtraStyle & ~kNoPrefixStyle);
    if (!m_bWindowless && LiveWnd() != nullptr) {
        if (on) {
            ModifyStyle(0, kNoPrefixStyle);
        } else {
            ModifyStyle(kNoPrefixStyle, 0);
        }
    }
    Redraw();
}

// Sends the label's current font handle back through SendMessage. For a windowless label that ends
// in the WM_SETFONT branch there, which selects standard font 4 again; the explicit Redraw is
// needed because that branch does not repaint.
void buCLabel::UseCodingFont() {
    SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(m_hFont), 1);
    Redraw();
}

// Without a window there is nothing to invalidate, so the container is asked to repaint, which
// brings control back through Draw.
void buCLabel::RedrawWindowless() {
    NotifyContainer(CNC_REPAINT, 0);
}

// Sends events through the stored parent, so m_hParent must have been set by CreateControlWindow
// for the label's handlers to be reached that way.
int buCLabel::FireEvent(int event_id, std::initializer_list<EventArg> args) {
    return FireScriptEvent(this, m_hParent, 0, event_id, args);
}

// Offers the painting to the script as event 55. A result of 1 means the script has painted; 0
// covers a different notification code, an unusable DC and a handler that declined, and in each
// case Draw goes on with the standard look.
pal::LRESULT buCLabel::OnOwnerDraw(pal::WPARAM wParam, pal::HDC hdc) {
    if (pal::HIWORD(wParam) != 0x86) return 0;
    // The script addresses the DC by a 32-bit handle: one that does not fit, or names no DC,
    // is not handed over.
    const auto value = reinterpret_cast<std::uintptr_t>(hdc);
    if (value > 0xFFFFFFFFu || pal::CDC::FromHandle(hdc) == nullptr) return 0;
    EventArg arg;
    // Keeps the same 32 bits while changing the sign interpretation: handle 0x80000010 travels as
    // -2147483632, and the script's side gets the original back by reading it as unsigned.
    arg.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return FireEvent(55, {arg}) != 0 ? 1 : 0;
}

void buCLabel::GetRect(pal::RECT* out) {
    WindowlessControlRect(this, out);
}

// Entry point for painting by a container. The rectangle is in the coordinates of the DC passed
// in, not relative to the label. A label with its own window goes to Paint; the remainder handles
// the windowless form in the order background, script, border, text.
void buCLabel::Draw(pal::CDC* dc, int left, int top, int right, int bottom) {
    if (dc == nullptr) return;
    pal::RECT rc{left, top, right, bottom};
    if (!m_bWindowless) {
        Paint(dc, rc);
        return;
    }
    if (get_Visible() == 0) return;
    // Painted by the container in place of the label's own paint: after a change of theme the
    // theme's colours, as the label's own paint loads them.
    ReloadThemeColors(!m_bDrawn);
    m_bDrawn = true;
    CzelControlDraw* draw = GetControlDraw();
    // The container's DC is shared with whatever else it paints, so both ways out below restore
    // this saved state, including the early return after owner drawing.
    const int saved = dc->SaveDC();
    const pal::COLORREF back = Rgb(GetBackColor());
    // Filled before the script is called, so an owner-draw handler starts on the label's
    // background and need not clear it.
    draw->FillSolidRect(dc, back, rc);
    if (m_bOwnerDraw) {
        // Moves the origin to the label's corner, so the script draws from (0, 0): for a label at
        // left 40, top 20, its point (5, 5) lands at (45, 25). The old origin goes back at once,
        // since the standard painting below uses rc in the container's coordinates.
        const pal::CPoint origin = dc->OffsetViewportOrg(rc.left, rc.top);
        const pal::LRESULT painted = OnOwnerDraw(MakeEventWParam(0, 0x86), dc->GetSafeHdc());
        dc->SetViewportOrg(origin);
        if (painted != 0) {
            dc->RestoreDC(saved);
            return;
        }
    }
    const bool enabled = get_Enable() != 0;
    // A disabled label ignores its own text colour and takes a theme colour, which also serves as
    // the colour of its frame below.
    const pal::COLORREF text = enabled ? Rgb(GetForeColor()) : zelGetColor2(21, 0);
    const int style = GetBorderStyle();
    const PimColor b[4] = {GetBorderColorLeft(), GetBorderColorTop(), GetBorderColorRight(),
                           GetBorderColorBottom()};
    if (enabled && style == 1) {
        // The frame helper receives the address of rc, so the text at the end is laid out in
        // whatever rectangle the border calls leave behind.
        draw->DrawFourColorFrame(dc, &rc, back, Rgb(b[0]), Rgb(b[1]), Rgb(b[2]), Rgb(b[3]));
    } else if (enabled && style == 2) {
        draw->DrawFourColorFrame(dc, &rc, back, Rgb(b[0]), Rgb(b[1]), Rgb(b[2]), Rgb(b[3]));
        draw->DrawFourColorFrame(dc, &rc, back, Rgb(b[0]), Rgb(b[1]), Rgb(b[2]), Rgb(b[3]));
    } else if (!enabled && (style == 1 || style == 2)) {
        // A disabled frame is drawn only if all four border colours agree. With left differing
        // from the other three, this block does nothing: no frame appears and the background
        // filled earlier stays.
        if (b[0] == b[1] && b[1] == b[2] && b[2] == b[3]) {
            const pal::COLORREF face = zelGetColor2(1, 0);
            draw->FillSolidRect(dc, face, rc);
            draw->DrawFourColorFrame(dc, &rc, face, text, text, text, text);
        }
    } else {
        // Reached by every style other than 1 and 2, enabled or not. Only the left border colour
        // is passed on, so the other three have no effect here.
        draw->DrawBorder(dc, style, &rc, Rgb(b[0]));
    }
    pal::CFont* old_font = nullptr;
    if (m_hFont != nullptr) {
        // If the handle yields no font object, old_font stays null, the text is drawn in the DC's
        // current font and nothing is selected back afterwards.
        if (pal::CFont* font = pal::CFont::FromHandle(m_hFont)) old_font = dc->SelectObject(font);
    }
    // DT_NOPREFIX makes an ampersand literal: "A&B" shows as typed, instead of "AB" with the B
    // underlined.
    const pal::UINT extra = get_NoPrefix() ? pal::DT_NOPREFIX : 0;
    draw->DrawMultiLineText(dc, GetIndent(), GetTextAlign(), text, GetText(), extra, rc);
    if (old_font != nullptr) dc->SelectObject(old_font);
    dc->RestoreDC(saved);
}

// Raises the same event 0 that OnChildNotify raises for STN_CLICKED, so a script handles clicks
// identically with or without a window. OnDblClick pairs with STN_DBLCLK in the same way through
// event 9.
void buCLabel::OnClick() {
    FireEvent(0);
}

void buCLabel::OnDblClick() {
    FireEvent(9);
}

void buCLabel::OnContextMenu(pal::UINT /*flags*/, int x, int y) {
    pal::CWnd* parent = m_hParent != 0 ? pal::CWnd::FromHandle(m_hParent) : nullptr;
    if (parent == nullptr || GetCopyMenu() == 0) return;
    pal::POINT screen{x, y};
    // The incoming point is in the parent's client coordinates, whereas TrackPopupMenu expects
    // screen coordinates.
    parent->ClientToScreen(&screen);
    CMenuEx menu;
    if (!menu.CreatePopupMenu()) return;
    menu.AppendItem(EXLC("Copy"), 0, kCopyCommand);
    // The menu's loop runs timers and script calls: the label may be freed before it returns,
    // and then nothing of it is read.
    const QPointer<buCLabel> self(this);
    const auto command = static_cast<int>(
        menu.TrackPopupMenu(pal::TPM_NONOTIFY | pal::TPM_RETURNCMD, screen.x, screen.y, parent));
    if (!self) return;
    if (command == kCopyCommand) CopyTextToClipboard(m_hParent);
}

// Handles the click notifications a windowed label's parent reflects back to it. Returning TRUE
// marks them as dealt with, so the base class does not see them; all other messages pass on to it.
// The result pointer may be null.
pal::BOOL buCLabel::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                  pal::LRESULT* result) {
    if (message == pal::WM_COMMAND) {
        const pal::UINT code = pal::HIWORD(wParam);
        if (code == pal::STN_CLICKED || code == pal::STN_DBLCLK) {
            FireEvent(code == pal::STN_CLICKED ? 0 : 9);
            if (result != nullptr) *result = 0;
            return pal::TRUE;
        }
    }
    return CLabelEx::OnChildNotify(message, wParam, lParam, result);
}

pal::LRESULT buCLabel::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_MOUSEMOVE) {
        // The base class handles the move first and its result is kept in a local, so nothing of
        // the label is read after the script's handler returns.
        const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
        EventArg flags;
        flags.kind = EventArg::UInt;
        flags.value = static_cast<std::int32_t>(wParam);
        EventArg x;
        // GET_X_LPARAM sign-extends the low word, so a position left of the window stays negative:
        // 0xFFFB becomes -5, not 65531.
        x.value = pal::GET_X_LPARAM(lParam);
        EventArg y;
        y.value = pal::GET_Y_LPARAM(lParam);
        FireEvent(12, {flags, x, y});
        return r;
    }
    if (message == pal::WM_DESTROY) {
        // The notice goes to the stored parent, while it is still a window.
        SendChildNotice(this, m_hParent, CNC_UNREGISTER);
        // Comes after the notice, which still needs the registration to be meaningful to the
        // parent. The message then goes directly to CLabelEx, past ScriptBound's WindowProc.
        ForgetRegistration();
        return CLabelEx::WindowProc(message, wParam, lParam);
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

// Maps property names to text readers and writers, for GetPropertyText and PutPropertyText. The
// array is static because the returned table is used after this function ends. Writers copy the
// string_view into a std::string first, since a view need not end in a null character and the
// setters take C strings.
PropertyTable<buCLabel> buCLabel::PropertyRows() {
    using Row = prop::Rows<buCLabel>;
    static const PropertyRow<buCLabel> rows[] = {
        Row::Text(
            kText, [](buCLabel& s) { return s.GetText(); },
            [](buCLabel& s, std::string_view v) { s.SetText(std::string(v).c_str()); }),
        Row::Own(
            kTooltip,
            [](buCLabel& s, std::string* out) {
                s.GetTooltip(out);
                return 1;
            },
            [](buCLabel& s, std::string_view value) {
                s.SetTooltip(std::string(value).c_str(), 1);
                return 1;
            }),
        Row::Colour(
            kForeColor, [](buCLabel& s) { return s.GetForeColor(); },
            [](buCLabel& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCLabel& s) { return s.GetBackColor(); },
            [](buCLabel& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Colour(
            kBorderColorLeft, [](buCLabel& s) { return s.GetBorderColorLeft(); },
            [](buCLabel& s, std::uint32_t v) { s.SetBorderColorLeft(v); }),
        Row::Colour(
            kBorderColorTop, [](buCLabel& s) { return s.GetBorderColorTop(); },
            [](buCLabel& s, std::uint32_t v) { s.SetBorderColorTop(v); }),
        Row::Colour(
            kBorderColorRight, [](buCLabel& s) { return s.GetBorderColorRight(); },
            [](buCLabel& s, std::uint32_t v) { s.SetBorderColorRight(v); }),
        Row::Colour(
            kBorderColorBottom, [](buCLabel& s) { return s.GetBorderColorBottom(); },
            [](buCLabel& s, std::uint32_t v) { s.SetBorderColorBottom(v); }),
        Row::Enumeration<1001, 1>(
            kBorderStyle, [](buCLabel& s) { return s.GetBorderStyle(); },
            [](buCLabel& s, int v) { s.SetBorderStyle(v); }),
        Row::Enumeration<1002, 1>(
            kTextAlign, [](buCLabel& s) { return s.GetTextAlign(); },
            [](buCLabel& s, int v) { s.SetTextAlignment(v); }),
        Row::Integer(
            kIndent, [](buCLabel& s) { return s.GetIndent(); }, [](buCLabel& s, int v) { s.SetIndent(v); }),
        Row::Own(
            kOwnerDraw,
            [](buCLabel& s, std::string* out) {
                *out = BoolToText(s.GetOwnerDraw());
                return 1;
            },
            [](buCLabel& s, std::string_view value) {
                s.SetOwnerDraw(EnumTextToValue(0, value, 0) != 0 ? pal::TRUE : pal::FALSE);
                return 1;
            }),
        Row::Own(
            kWindowless,
            [](buCLabel& s, std::string* out) {
                *out = BoolToText(s.GetWindowless());
                return 1;
            },
            [](buCLabel& s, std::string_view value) {
                // On the design surface the value is dropped to keep the real window, yet the row
                // still returns 1, so the caller sees a known property rather than an unknown
                // name.
                if (s.m_bDesign == 0)
                    s.SetWindowless(EnumTextToValue(0, value, 1) != 0 ? pal::TRUE : pal::FALSE);
                return 1;
            }),
        Row::Own(
            kCopyMenu,
            [](buCLabel& s, std::string* out) {
                *out = BoolToText(s.GetCopyMenu());
                return 1;
            },
            [](buCLabel& s, std::string_view value) {
                s.SetCopyMenu(EnumTextToValue(0, value, 0) != 0 ? pal::TRUE : pal::FALSE);
                return 1;
            }),
        Row::Own(
            kNoPrefix,
            [](buCLabel& s, std::string* out) {
                *out = BoolToText(s.get_NoPrefix());
                return 1;
            },
            [](buCLabel& s, std::string_view value) {
                s.put_NoPrefix(EnumTextToValue(0, value, 0) != 0);
                return 1;
            }),
    };
    return rows;
}

// The base class is asked first, so a name both know is answered there and the label's row for it
// is not consulted.
int buCLabel::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

// Follows the same order as reading. Writes the base class accepts return before the Redraw here;
// anything else repaints once, even if no row knows the name, and the return value reports whether
// one did.
int buCLabel::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

// Describes the label to the script engine: method ids with their wrappers, property defaults and
// the events it can raise. Everything is static because the binding refers to these arrays for as
// long as it is used. Counts come from std::size, so an added entry is included automatically.
const ScriptTypeBinding& buCLabel::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCLabel>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCLabel>)},
        {1016, FunctionPtr(&LblPutColor<&ILabelEx::SetForeColor>)},
        {1017, FunctionPtr(&LblGetColor<&ILabelEx::GetForeColor>)},
        {1018, FunctionPtr(&LblPutColor<&ILabelEx::SetBackColor>)},
        {1019, FunctionPtr(&LblGetColor<&ILabelEx::GetBackColor>)},
        {1024, FunctionPtr(&LblPutColor<&ILabelEx::SetBorderColorLeft>)},
        {1025, FunctionPtr(&LblGetColor<&ILabelEx::GetBorderColorLeft>)},
        {1026, FunctionPtr(&LblPutColor<&ILabelEx::SetBorderColorTop>)},
        {1027, FunctionPtr(&LblGetColor<&ILabelEx::GetBorderColorTop>)},
        {1028, FunctionPtr(&LblPutColor<&ILabelEx::SetBorderColorRight>)},
        {1029, FunctionPtr(&LblGetColor<&ILabelEx::GetBorderColorRight>)},
        {1030, FunctionPtr(&LblPutColor<&ILabelEx::SetBorderColorBottom>)},
        {1031, FunctionPtr(&LblGetColor<&ILabelEx::GetBorderColorBottom>)},
        {1012, FunctionPtr(&LblPutBorderStyle)},
        {1013, FunctionPtr(&LblGetBorderStyle)},
        {1036, FunctionPtr(&LblPutTextAlign)},
        {1037, FunctionPtr(&LblGetTextAlign)},
        {1040, FunctionPtr(&LblPutIndent)},
        {1041, FunctionPtr(&LblGetIndent)},
        {1251, FunctionPtr(&LblPutOwnerDraw)},
        {1252, FunctionPtr(&LblGetOwnerDraw)},
        {1259, FunctionPtr(&LblPutWindowless)},
        {1260, FunctionPtr(&LblGetWindowless)},
        {1000, FunctionPtr(&LblPutText)},
        {1001, FunctionPtr(&LblGetText)},
        {1273, FunctionPtr(&LblPutCopyMenu)},
        {1274, FunctionPtr(&LblGetCopyMenu)},
        {1280, FunctionPtr(&LblPutNoPrefix)},
        {1281, FunctionPtr(&LblGetNoPrefix)},
        {1004, FunctionPtr(&LblPutTooltip)},
        {1005, FunctionPtr(&LblGetTooltip)},
        {11284, FunctionPtr(&LblUseCodingFont)},
    };
    // These strings are declared ahead of the defaults table because it reads them when it is
    // initialised, on the first call. Being static, they live as long as the table does.
    static const std::string fore = MakeColorDefaultText(11, 0, 0);
    static const std::string back = MakeColorDefaultText(7, 0.13f, -0.05f);
    static const std::string border = MakeColorDefaultText(7, -0.3f, -0.15f);
    static const ScriptPropertyDefault properties[] = {
        {kText, ""},
        {kTooltip, ""},
        {kForeColor, fore},
        {kBackColor, back},
        {kBorderColorLeft, border},
        {kBorderColorTop, border},
        {kBorderColorRight, border},
        {kBorderColorBottom, border},
        {kTextAlign, "CTA_MIDDLELEFT"},
        {kBorderStyle, "CBS_THINCOLOR"},
        {kIndent, "2"},
        {1027, "true"},
        {kOwnerDraw, "false"},
        {kWindowless, "true"},
        {kCopyMenu, "false"},
        {kNoPrefix, "false"},
    };
    // The ids match the FireEvent calls above: 0 click, 9 double click, 55 owner draw, 12 mouse
    // move. An event added there needs its id here too.
    static const int events[] = {0, 9, 55, 12};
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "Label"};
    return binding;
}

// The type name scripts use is the caller's choice; the methods, defaults and events are the
// shared ones from Binding.
bool buCLabel::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCLabel>(engine, name, Binding());
}

}  // namespace zelcontrol
