// The script-bound masked edit.

#include "edits.h"

#include <cctype>

#include "../script/scriptprops.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Makes a masked edit usable from scripts by three routes: numbered functions listed in Binding,
// named property texts handled by PropertyRows, and events fired from notifications and typed
// characters. Alignment, casing and scroll bars are kept as bits in m_dwEditStyle, so they can be
// set before a window exists; CreateControlWindow passes them on, and later changes also go to the
// live window. The Text property remembers its value in m_strText, which PutMask puts again under
// a new mask. Style changes that affect the frame need it recalculated afterwards, mostly by
// RecalcFrame.
void EdtPutText(buCMaskEdit* self, const String& text) {
    self->SetText(text.text().c_str());
}
// Reads through ScriptText, so a password edit's letter casing is applied to what the script gets.
String EdtGetText(buCMaskEdit* self) {
    return String(self->ScriptText());
}
String EdtGetDisplayText(buCMaskEdit* self) {
    return String(self->GetDisplayText());
}
// Only the mask (none for a multiline edit); unlike the MaskText property, the text last put
// through the Text property is not put again.
void EdtPutMask(buCMaskEdit* self, const String& mask) {
    self->SetMaskText(self->IsMultiline() ? "" : mask.text().c_str());
}
String EdtGetMask(buCMaskEdit* self) {
    return String(self->GetMaskText());
}
void EdtPutForeColor(buCMaskEdit* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t EdtGetForeColor(buCMaskEdit* self) {
    return self->GetForeColor();
}
void EdtPutBackColor(buCMaskEdit* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t EdtGetBackColor(buCMaskEdit* self) {
    return self->GetBackColor();
}
void EdtPutLimit(buCMaskEdit* self, int limit) {
    self->SetLimitText(limit);
}
int EdtGetLimit(buCMaskEdit* self) {
    return self->GetLimitText();
}
void EdtPutLeast(buCMaskEdit* self, int least) {
    self->SetLeastText(least);
}
int EdtGetLeast(buCMaskEdit* self) {
    return self->GetLeastText();
}
// The edit holds its switches as int, so true is sent as 1 and any nonzero value reads back as
// true. The other on/off pairs below that call such setters follow the same rule.
void EdtPutFullSelection(buCMaskEdit* self, bool on) {
    self->SetFullSelectionMode(on ? 1 : 0);
}
bool EdtGetFullSelection(buCMaskEdit* self) {
    return self->GetFullSelectionMode() != 0;
}
void EdtSetSel(buCMaskEdit* self, int start, int end) {
    self->SetSel(start, end);
}
// Both ends of the selection return through the reference parameters, so the script function has
// two results and no return value.
void EdtGetSel(buCMaskEdit* self, int& start, int& end) {
    self->GetSel(start, end);
}
void EdtPutIncludePrompt(buCMaskEdit* self, bool on) {
    self->SetTextIncludePrompt(on ? 1 : 0);
}
bool EdtGetIncludePrompt(buCMaskEdit* self) {
    return self->GetTextIncludePrompt() != 0;
}
void EdtPutTextRequired(buCMaskEdit* self, bool on) {
    self->SetTextRequired(on ? 1 : 0);
}
bool EdtGetTextRequired(buCMaskEdit* self) {
    return self->GetTextRequired() != 0;
}
void EdtPutIme(buCMaskEdit* self, pal::UINT mode) {
    self->SetImeMode(static_cast<int>(mode));
}
pal::UINT EdtGetIme(buCMaskEdit* self) {
    return static_cast<pal::UINT>(self->GetImeMode());
}
// The value goes on unchecked here because SetTextAlign itself ignores numbers above 2; casing and
// scroll bars below rely on their setters in the same way.
void EdtPutTextAlign(buCMaskEdit* self, pal::UINT align) {
    self->SetTextAlign(align);
}
pal::UINT EdtGetTextAlign(buCMaskEdit* self) {
    return self->GetTextAlign();
}
void EdtPutCasing(buCMaskEdit* self, pal::UINT casing) {
    self->SetCharacterCasing(casing);
}
pal::UINT EdtGetCasing(buCMaskEdit* self) {
    return self->GetCharacterCasing();
}
void EdtPutScrollBars(buCMaskEdit* self, pal::UINT bars) {
    self->SetScrollBars(bars);
}
pal::UINT EdtGetScrollBars(buCMaskEdit* self) {
    return self->GetScrollBars();
}
// This makes only the style change. The Multiline property makes the same call, but
// PutPropertyText follows it with Redraw and RecalcFrame.
void EdtPutMultiline(buCMaskEdit* self, bool on) {
    self->SetStyleBit(buCMaskEdit::kEsMultiline, on);
}
bool EdtGetMultiline(buCMaskEdit* self) {
    return self->IsMultiline();
}
void EdtPutPassword(buCMaskEdit* self, bool on) {
    self->SetStyleBit(buCMaskEdit::kEsPassword, on);
}
bool EdtGetPassword(buCMaskEdit* self) {
    return self->HasStyle(buCMaskEdit::kEsPassword);
}
// Goes through SetReadOnlyStyle and not the plain style bit, because a live edit has to be told by
// message.
void EdtPutReadOnly(buCMaskEdit* self, bool on) {
    self->SetReadOnlyStyle(on);
}
bool EdtGetReadOnly(buCMaskEdit* self) {
    return self->HasStyle(buCMaskEdit::kEsReadOnly);
}
// Word wrap is stored as the absence of automatic horizontal scrolling, so the bit reads inverted.
// Scripts have only this getter as a method; setting it goes through the WordWrap property.
bool EdtGetWordWrap(buCMaskEdit* self) {
    return !self->HasStyle(buCMaskEdit::kEsAutoHScroll);
}
void EdtPutAutoFocus(buCMaskEdit* self, bool on) {
    self->SetAutoFocus(on ? 1 : 0);
}
bool EdtGetAutoFocus(buCMaskEdit* self) {
    return self->GetAutoFocus() != 0;
}

}  // namespace

int buCMaskEdit::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    constexpr pal::DWORD kWantReturnAutoVScroll = 0x1040;
    // m_dwEditStyle brings in the style bits collected before the window existed. Alignment or
    // casing set early takes effect here.
    const int id = CreateFramed(parent, flags, kStyleTabStop | kWantReturnAutoVScroll | m_dwEditStyle,
                                [&](pal::DWORD style, pal::CWnd* wnd, int control_id) {
                                    // The rectangle is given by corners, so y 20 with h 30 gives a
                                    // bottom edge of 50.
                                    return CEditEx::Create(style, pal::RECT{x, y, x + w, y + h}, wnd,
                                                           static_cast<pal::UINT>(control_id)) != 0;
                                });
    // Only a positive id is taken as a created window; any other result goes back to the caller
    // untouched.
    if (id > 0) RecalcFrame();
    return id;
}

// Makes the window work out its non-client area again without moving it: SWP_NOMOVE and SWP_NOSIZE
// make the zeros meaningless, and SWP_FRAMECHANGED does the work. Multiline edits are left out, so
// SetScrollBars carries its own call for them. The explicit pal::CWnd qualifier goes straight to
// the base window call.
void buCMaskEdit::RecalcFrame() {
    if (m_hWnd == 0 || !IsWindow() || IsMultiline()) return;
    pal::CWnd::SetWindowPos(nullptr, 0, 0, 0, 0,
                            pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED |
                                pal::SWP_NOOWNERZORDER);
}

// Applies just these four properties, in this order, through PutPropertyText, so each gets the
// same handling as a single put. A null manager changes nothing.
void buCMaskEdit::LoadProperties(IScriptPropertyManager* properties) {
    if (properties == nullptr) return;
    for (const char* name : {"Multiline", "Password", "WordWrap", "UseFixedSys"}) {
        // The check leaves an absent property at its present state; without it, GetValue would be
        // asked for a name the manager does not have.
        if (properties->HasProperty(name) != 0) PutPropertyText(name, properties->GetValue(name, 0));
    }
}

void buCMaskEdit::PutMask(std::string_view mask) {
    // A multiline edit has no mask.
    SetMaskText(IsMultiline() ? "" : std::string(mask).c_str());
    // The mask has to be in place first, so that the text is taken under the new mask. What
    // returns is the text last put through the Text property, which replaces whatever the edit
    // held.
    SetText(m_strText.c_str());
}

std::string buCMaskEdit::ScriptText() {
    std::string text;
    GetText(text);
    // Only a password edit has its letters changed here: with kEsUpper, "aB" is returned as "AB".
    // Other edits return the text just as GetText gave it.
    if (HasStyle(kEsPassword)) {
        for (char& c : text) {
            // The cast to unsigned char is required, since toupper and tolower are undefined for
            // negative values other than EOF, and char may be signed.
            if (HasStyle(kEsUpper)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (HasStyle(kEsLower)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return text;
}

// 0 is left, 1 centre and 2 right; a larger number changes nothing. Left has no bit of its own, so
// it is the state with both others cleared.
void buCMaskEdit::SetTextAlign(pal::UINT align) {
    pal::DWORD add = 0;
    if (align == 1) {
        add = kEsCenter;
    } else if (align == 2) {
        add = kEsRight;
    } else if (align != 0) {
        return;
    }
    // Both bits are cleared before one is added. Going from right to centre would otherwise leave
    // the two set together.
    m_dwEditStyle = (m_dwEditStyle & ~(kEsCenter | kEsRight)) | add;
    // The stored style is enough while there is no window, because creation uses it. A live window
    // needs the same change made directly.
    if (m_hWnd != 0 && IsWindow()) ModifyStyle(kEsCenter | kEsRight, add);
}

pal::UINT buCMaskEdit::GetTextAlign() const {
    // Right is tested first, so it would win if both bits were ever set.
    return HasStyle(kEsRight) ? 2 : HasStyle(kEsCenter) ? 1 : 0;
}

void buCMaskEdit::SetCharacterCasing(pal::UINT casing) {
    // 0 is normal, 1 upper and 2 lower; anything else is ignored and keeps the present casing.
    if (casing > 2) return;
    const pal::DWORD add = casing == 1 ? kEsUpper : casing == 2 ? kEsLower : 0;
    m_dwEditStyle = (m_dwEditStyle & ~(kEsUpper | kEsLower)) | add;
    if (m_hWnd != 0 && IsWindow()) ModifyStyle(kEsUpper | kEsLower, add);
}

pal::UINT buCMaskEdit::GetCharacterCasing() const {
    return HasStyle(kEsUpper) ? 1 : HasStyle(kEsLower) ? 2 : 0;
}

void buCMaskEdit::SetScrollBars(pal::UINT bars) {
    if (bars > 3) return;
    // bars is a pair of bits: 1 for the horizontal bar, 2 for the vertical, so 3 asks for both and
    // 0 for none.
    const pal::DWORD add = ((bars & 1) != 0 ? kEsHScroll : 0) | ((bars & 2) != 0 ? kEsVScroll : 0);
    m_dwEditStyle = (m_dwEditStyle & ~(kEsHScroll | kEsVScroll)) | add;
    // A single-line edit only remembers the bits in m_dwEditStyle; its window is left alone.
    if (IsMultiline() && m_hWnd != 0 && IsWindow()) {
        ModifyStyle(kEsHScroll | kEsVScroll, add);
        // Scroll bars belong to the non-client area and show up only once the frame is
        // recalculated. RecalcFrame cannot do this, as it returns early for a multiline edit.
        pal::CWnd::SetWindowPos(
            nullptr, 0, 0, 0, 0,
            pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED);
    }
}

pal::UINT buCMaskEdit::GetScrollBars() const {
    // The reverse of SetScrollBars: a horizontal bar adds 1 and a vertical one 2, so both read as
    // 3.
    return (HasStyle(kEsHScroll) ? 1u : 0u) | (HasStyle(kEsVScroll) ? 2u : 0u);
}

void buCMaskEdit::SetReadOnlyStyle(bool on) {
    SetStyleBit(kEsReadOnly, on);
    // An existing edit window does not follow a change of its read-only style bit; it has to
    // receive EM_SETREADONLY. The style bit is still set above, because the getters read the state
    // through HasStyle.
    if (m_hWnd != 0 && IsWindow()) SendMessage(pal::EM_SETREADONLY, on ? 1 : 0, 0);
    Redraw();
    RecalcFrame();
}

// The rows convert between property text and the typed accessors. They are static, so the table
// made from them stays valid after the call. WordWrap is stored inverted, as in EdtGetWordWrap,
// and MaskText goes through PutMask, so putting a mask also puts the text again.
PropertyTable<buCMaskEdit> buCMaskEdit::PropertyRows() {
    using Row = prop::Rows<buCMaskEdit>;
    static const PropertyRow<buCMaskEdit> rows[] = {
        Row::Own(
            kText,
            [](buCMaskEdit& s, std::string* out) {
                s.GetText(*out);
                return 1;
            },
            [](buCMaskEdit& s, std::string_view value) {
                // A string_view need not end in a null character, so it is copied before c_str is
                // used.
                const std::string text(value);
                // Kept for PutMask. EdtPutText does not store its text here, so text put by that
                // method is not what a later MaskText brings back.
                s.m_strText = text;
                s.SetText("");
                s.SetText(text.c_str());
                return 1;
            }),
        Row::Text(
            kMaskText, [](buCMaskEdit& s) { return s.GetMaskText(); },
            [](buCMaskEdit& s, std::string_view v) { s.PutMask(v); }),
        Row::Colour(
            kForeColor, [](buCMaskEdit& s) { return s.GetForeColor(); },
            [](buCMaskEdit& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCMaskEdit& s) { return s.GetBackColor(); },
            [](buCMaskEdit& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Integer(
            kLimitText, [](buCMaskEdit& s) { return s.GetLimitText(); },
            [](buCMaskEdit& s, int v) { s.SetLimitText(v); }),
        Row::Integer(
            kLeastText, [](buCMaskEdit& s) { return s.GetLeastText(); },
            [](buCMaskEdit& s, int v) { s.SetLeastText(v); }),
        Row::Enumeration<1007, 0>(
            kTextAlign, [](buCMaskEdit& s) { return static_cast<int>(s.GetTextAlign()); },
            [](buCMaskEdit& s, int v) { s.SetTextAlign(static_cast<pal::UINT>(v)); }),
        Row::Enumeration<1009, 0>(
            kCharacterCasing, [](buCMaskEdit& s) { return static_cast<int>(s.GetCharacterCasing()); },
            [](buCMaskEdit& s, int v) { s.SetCharacterCasing(static_cast<pal::UINT>(v)); }),
        Row::Enumeration<1010, 0>(
            kScrollBars, [](buCMaskEdit& s) { return static_cast<int>(s.GetScrollBars()); },
            [](buCMaskEdit& s, int v) { s.SetScrollBars(static_cast<pal::UINT>(v)); }),
        Row::YesNo<0>(
            kMultiline, [](buCMaskEdit& s) { return s.IsMultiline(); },
            [](buCMaskEdit& s, bool v) { s.SetStyleBit(kEsMultiline, v); }),
        Row::YesNo<0>(
            kReadOnly, [](buCMaskEdit& s) { return s.HasStyle(kEsReadOnly); },
            [](buCMaskEdit& s, bool v) { s.SetReadOnlyStyle(v); }),
        Row::YesNo<0>(
            kPassword, [](buCMaskEdit& s) { return s.HasStyle(kEsPassword); },
            [](buCMaskEdit& s, bool v) { s.SetStyleBit(kEsPassword, v); }),
        Row::YesNo<0>(
            kWordWrap, [](buCMaskEdit& s) { return !s.HasStyle(kEsAutoHScroll); },
            [](buCMaskEdit& s, bool v) { s.SetStyleBit(kEsAutoHScroll, !v); }),
        Row::YesNo<1>(
            kFullSelection, [](buCMaskEdit& s) { return s.GetFullSelectionMode(); },
            [](buCMaskEdit& s, bool v) { s.SetFullSelectionMode(v ? 1 : 0); }),
        Row::YesNo<0>(
            kTextIncludePrompt, [](buCMaskEdit& s) { return s.GetTextIncludePrompt(); },
            [](buCMaskEdit& s, bool v) { s.SetTextIncludePrompt(v ? 1 : 0); }),
        Row::YesNo<0>(
            kTextRequired, [](buCMaskEdit& s) { return s.GetTextRequired(); },
            [](buCMaskEdit& s, bool v) { s.SetTextRequired(v ? 1 : 0); }),
        Row::Enumeration<1025, 0>(
            kIme, [](buCMaskEdit& s) { return s.GetImeMode(); },
            [](buCMaskEdit& s, int v) { s.SetImeMode(v); }),
        Row::YesNo<0>(
            kUseFixedSys, [](buCMaskEdit& s) { return s.m_bUseFixedSysShadow; },
            [](buCMaskEdit& s, bool v) {
                // The shadow holds the value the property reads back, while SetUseFixedFont
                // applies it to the edit; both have to change together.
                s.m_bUseFixedSysShadow = v ? 1 : 0;
                s.SetUseFixedFont(s.m_bUseFixedSysShadow);
            }),
        Row::YesNo<1>(
            kAutoFocus, [](buCMaskEdit& s) { return s.m_bAutoFocus; },
            [](buCMaskEdit& s, bool v) { s.m_bAutoFocus = v ? 1 : 0; }),
    };
    return rows;
}

// The foundation class answers first, and only names it does not handle are looked up in the rows.
int buCMaskEdit::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

// Every put ends with Redraw and RecalcFrame, including names the foundation class handled and
// names nobody knew, since a property may change the frame. The result is nonzero only for a known
// name from the foundation class, or whatever WriteProperty reports.
int buCMaskEdit::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) {
        Redraw();
        RecalcFrame();
        return 1;
    }
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    RecalcFrame();
    return known;
}

pal::LRESULT buCMaskEdit::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Prepared for every notification, but only codes 120 and 121 pass it to the script, as the
    // argument of events 15 and 16.
    EventArg handle;
    handle.kind = EventArg::HandleRef;
    handle.handle = static_cast<pal::HWND>(lParam);
    // The high word of wParam is the notification code, and each case maps it to a script event
    // id, as 147 to 56. Event 21 is missing here because WindowProc fires it. The result is 0 in
    // every case, so a script's answer does not reach the sender.
    switch (pal::HIWORD(wParam)) {
        case 100:
            Fire(19, {}, m_bAutoFocus);
            break;
        case 101:
            Fire(20, {}, m_bAutoFocus);
            break;
        case 120:
            Fire(15, {handle});
            break;
        case 121:
            Fire(16, {handle});
            break;
        case 147:
            Fire(56);
            break;
        case 148:
            Fire(57);
            break;
        case 149:
            Fire(58);
            break;
        default:
            break;
    }
    return 0;
}

pal::LRESULT buCMaskEdit::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_CREATE) {
        const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
        // The limit is set only once the base class has handled WM_CREATE. A result of -1 means
        // creation is refused, so it is returned with nothing more done. 32767 is also the text of
        // one of the defaults in Binding.
        if (r != -1) SetLimitText(32767);
        return r;
    }
    if (message == pal::WM_CHAR) {
        // The edit's own key handling first, then the script hears of every character.
        const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
        EventArg key;
        key.kind = EventArg::UInt;
        key.value = static_cast<std::int32_t>(wParam);
        // The script's answer is not used: the edit has already handled the character, so the
        // event reports it and cannot stop it.
        Fire(21, {key});
        return r;
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

// Builds the description once and returns the same object each time. Most entries come as a put
// and get pair with neighbouring ids, while 11064 and 1178 are getters without a partner. The
// first four are shared templates for the enabled state and tab stop.
const ScriptTypeBinding& buCMaskEdit::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCMaskEdit>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCMaskEdit>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCMaskEdit>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCMaskEdit>)},
        {1016, FunctionPtr(&EdtPutForeColor)},
        {1017, FunctionPtr(&EdtGetForeColor)},
        {1018, FunctionPtr(&EdtPutBackColor)},
        {1019, FunctionPtr(&EdtGetBackColor)},
        {1062, FunctionPtr(&EdtPutLimit)},
        {1063, FunctionPtr(&EdtGetLimit)},
        {1064, FunctionPtr(&EdtPutLeast)},
        {1065, FunctionPtr(&EdtGetLeast)},
        {1155, FunctionPtr(&EdtPutFullSelection)},
        {1156, FunctionPtr(&EdtGetFullSelection)},
        {11135, FunctionPtr(&EdtSetSel)},
        {11136, FunctionPtr(&EdtGetSel)},
        {1187, FunctionPtr(&EdtPutIncludePrompt)},
        {1188, FunctionPtr(&EdtGetIncludePrompt)},
        {1191, FunctionPtr(&EdtPutTextRequired)},
        {1192, FunctionPtr(&EdtGetTextRequired)},
        {1253, FunctionPtr(&EdtPutIme)},
        {1254, FunctionPtr(&EdtGetIme)},
        {1000, FunctionPtr(&EdtPutText)},
        {1001, FunctionPtr(&EdtGetText)},
        {11064, FunctionPtr(&EdtGetDisplayText)},
        {1002, FunctionPtr(&EdtPutMask)},
        {1003, FunctionPtr(&EdtGetMask)},
        {1038, FunctionPtr(&EdtPutTextAlign)},
        {1039, FunctionPtr(&EdtGetTextAlign)},
        {1075, FunctionPtr(&EdtPutCasing)},
        {1076, FunctionPtr(&EdtGetCasing)},
        {1077, FunctionPtr(&EdtPutScrollBars)},
        {1078, FunctionPtr(&EdtGetScrollBars)},
        {1079, FunctionPtr(&EdtPutMultiline)},
        {1080, FunctionPtr(&EdtGetMultiline)},
        {1087, FunctionPtr(&EdtPutPassword)},
        {1088, FunctionPtr(&EdtGetPassword)},
        {1085, FunctionPtr(&EdtPutReadOnly)},
        {1086, FunctionPtr(&EdtGetReadOnly)},
        {1178, FunctionPtr(&EdtGetWordWrap)},
        {1153, FunctionPtr(&EdtPutAutoFocus)},
        {1154, FunctionPtr(&EdtGetAutoFocus)},
    };
    // Defaults are given as property text: enumerations by symbolic name, switches as true or
    // false, numbers as digits. The ids are property ids, separate from the method ids: 1002 is
    // the default of a property here and EdtPutMask above.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1002, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(8, 0, 0)},
        {1035, "32767"},
        {1036, "0"},
        {1023, "CALIGN_LEFT"},
        {1039, "CCC_NORMAL"},
        {1040, "CSB_NONE"},
        {1041, "false"},
        {1044, "false"},
        {1045, "false"},
        {1087, "false"},
        {1078, "true"},
        {1091, "false"},
        {1094, "false"},
        {1112, "CIME_DEFAULT"},
        {1125, "false"},
        {1077, "true"},
        {1027, "true"},
        {1070, "true"},
    };
    // These are the ids fired by SendCtrlEvent, plus 21 from WindowProc. An event added to either
    // of them belongs in this list as well.
    static const int events[] = {19, 20, 21, 15, 16, 56, 57, 58};
    // The binding refers to the three arrays, so they are static like the binding itself. All
    // three counts are taken with std::size and follow the arrays when entries are added.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "Edit"};
    return binding;
}

// The name to register under comes from the caller and may differ from the "Edit" stored in the
// binding.
bool buCMaskEdit::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCMaskEdit>(engine, name, Binding());
}

}  // namespace zelcontrol
