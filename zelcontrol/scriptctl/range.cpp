// The script-bound range controls.

#include "range.h"

#include "pal/controls/slider.h"
#include "pal/controls/spin.h"
#include "propids.h"
#include "proptable.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

ScriptTypeBinding Binding(const ScriptMethodPtr* methods, int method_count,
                          const ScriptPropertyDefault* properties, int property_count, const int* events,
                          int event_count, const char* name) {
    // Puts each count in front of its table, as the aggregate expects. Only pointers to the tables
    // are stored, so they must outlive the binding; the callers pass function-local statics.
    // Inside the classes a member named Binding hides this function, hence the calls spelled
    // zelcontrol::Binding.
    return ScriptTypeBinding{method_count, methods, property_count, properties, event_count, events, name};
}

// ---- SliderCtrl ---------------------------------------------------------------------------

void SldPutBackColor(buCSliderCtrl* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t SldGetBackColor(buCSliderCtrl* self) {
    return self->GetBackColor();
}
template <pal::UINT Message>
void SldPut(buCSliderCtrl* self, int value) {
    // The 1 in wParam is the trackbar's redraw flag, so a new range end or position shows at once.
    // The message is a template argument so that each one yields a separate function whose address
    // can be bound.
    self->Set(Message, 1, value);
}
template <pal::UINT Message>
int SldGet(buCSliderCtrl* self) {
    return self->Get(Message);
}
void SldPutPage(buCSliderCtrl* self, int value) {
    // The size messages carry no redraw flag: wParam must be zero and the value goes in lParam,
    // which is why SldPut does not serve for them.
    self->Set(pal::TBM_SETPAGESIZE, 0, value);
}
void SldPutLine(buCSliderCtrl* self, int value) {
    self->Set(pal::TBM_SETLINESIZE, 0, value);
}
void SldPutDirection(buCSliderCtrl* self, pal::UINT direction) {
    self->SetDirection(direction);
}
pal::UINT SldGetDirection(buCSliderCtrl* self) {
    return self->GetDirection();
}
void SldPutTickMarks(buCSliderCtrl* self, bool on) {
    self->SetTickMarks(on);
}
bool SldGetTickMarks(buCSliderCtrl* self) {
    return self->GetTickMarks();
}
void SldPutTickFrequency(buCSliderCtrl* self, int frequency) {
    self->SetTickFrequency(frequency);
}
int SldGetTickFrequency(buCSliderCtrl* self) {
    return self->GetTickFrequency();
}

// ---- SpinButton -----------------------------------------------------------------------------

void SpnPutCornerColor(buCSpinButton* self, std::uint32_t color) {
    self->SetCornerColor(color);
    self->Redraw();
}
std::uint32_t SpnGetCornerColor(buCSpinButton* self) {
    return self->GetCornerColor();
}

// ---- Scroll bars --------------------------------------------------------------------------

template <void (IScrollBarEx::*Op)(int)>
void BarPut(buCScrollBar* self, int value) {
    (self->*Op)(value);
    // The repaint follows whichever setter Op names, so the bar is drawn with its new maximum,
    // minimum, value or page.
    self->Redraw();
}
template <int (IScrollBarEx::*Op)()>
int BarGet(buCScrollBar* self) {
    return (self->*Op)();
}

// ---- ProgressBar ----------------------------------------------------------------------------

void PrgPutMaximum(buCProgressCtrl* self, int value) {
    self->SetMaximum(value);
    self->Redraw();
}
int PrgGetMaximum(buCProgressCtrl* self) {
    return self->GetMaximum();
}
void PrgPutMinimum(buCProgressCtrl* self, int value) {
    self->SetMinimum(value);
    self->Redraw();
}
int PrgGetMinimum(buCProgressCtrl* self) {
    return self->GetMinimum();
}
void PrgPutValue(buCProgressCtrl* self, int value) {
    // The cast selects the SetPos of IProgressCtrlEx, the same one that the kValue row calls, so
    // the script member and the property text set the position in the same way.
    static_cast<IProgressCtrlEx*>(self)->SetPos(value);
    self->Redraw();
}
int PrgGetValue(buCProgressCtrl* self) {
    return self->GetPos();
}

// ---- Splitter -----------------------------------------------------------------------------

void SplitterPutBackColor(buCSplitter* self, std::uint32_t color) {
    self->SetBackColor(color);
    self->Redraw();
}
std::uint32_t SplitterGetBackColor(buCSplitter* self) {
    return self->GetBackColor();
}
void SplPutDirection(buCSplitter* self, pal::UINT direction) {
    self->SetDirection(static_cast<int>(direction));
}
pal::UINT SplGetDirection(buCSplitter* self) {
    return static_cast<pal::UINT>(self->GetDirection());
}
void SplSetPane(buCSplitter* self, pal::HWND parent, pal::HWND first, pal::HWND second) {
    // Goes to the override in buCSplitter, which also keeps the three handles; MovePanes does
    // nothing until that has happened.
    self->SetPane(parent, first, second);
}
void SplSetMinMax(buCSplitter* self, int minimum, int maximum) {
    self->SetMinMaxValue(minimum, maximum);
}
void SplSetValue(buCSplitter* self, int value) {
    // Naming the class calls exactly CSplitterEx's function, without virtual dispatch and without
    // picking up another SetValue.
    self->CSplitterEx::SetValue(value);
}
int SplGetValue(buCSplitter* self) {
    return self->CSplitterEx::GetValue();
}

}  // namespace

// ---- buCSliderCtrl ------------------------------------------------------------------------

int buCSliderCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // The window made here is only the frame; the trackbar is created as its child while
    // WindowProc handles WM_CREATE. The frame gets no tab stop because the child's style carries
    // one. CreateFramed hands the lambda the style, the parent and the id, and the lambda answers
    // whether the window was made.
    return CreateFramed(parent, flags, kStyleNoTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

int buCSliderCtrl::Get(pal::UINT message) const {
    // Without a slider every reading is 0, not the default that a new slider would have. The
    // messages read through here take no parameters, so both are zero.
    return HasSlider() ? static_cast<int>(m_slider.SendMessage(message, 0, 0)) : 0;
}

void buCSliderCtrl::Set(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // Without a slider the value is dropped and not kept for later, so ranges, position and sizes
    // can only be set once WM_CREATE has made the child.
    if (HasSlider()) m_slider.SendMessage(message, wParam, lParam);
}

void buCSliderCtrl::SetDirection(pal::UINT direction) {
    if (!HasSlider()) return;
    // Only 1 and 0 have an effect; another number leaves the direction as it is. ModifyStyle takes
    // the bits to remove first and the bits to add second.
    if (direction == 1) {
        m_slider.ModifyStyle(0, pal::TBS_VERT);
    } else if (direction == 0) {
        m_slider.ModifyStyle(pal::TBS_VERT, 0);
    }
}

pal::UINT buCSliderCtrl::GetDirection() const {
    // The conditional operator covers the whole && test: 1 needs both a slider and TBS_VERT, and a
    // missing slider reads as 0, horizontal.
    return HasSlider() && (m_slider.GetStyle() & pal::TBS_VERT) != 0 ? 1 : 0;
}

void buCSliderCtrl::SetTickMarks(bool on) {
    if (!HasSlider()) return;
    // The style bit is a negative one, so showing the marks means removing TBS_NOTICKS and hiding
    // them means adding it.
    if (on) {
        m_slider.ModifyStyle(pal::TBS_NOTICKS, 0);
    } else {
        m_slider.ModifyStyle(0, pal::TBS_NOTICKS);
    }
}

bool buCSliderCtrl::GetTickMarks() const {
    // Without a slider the answer is true, which is also the state a new slider starts in, as
    // kTrackStyle does not contain TBS_NOTICKS.
    return !HasSlider() || (m_slider.GetStyle() & pal::TBS_NOTICKS) == 0;
}

void buCSliderCtrl::SetTickFrequency(int frequency) {
    // A trackbar has a message to set the tick frequency but none to read it back, so the number
    // is remembered here and the kTickFrequency row reads this member. It is stored even when
    // there is no slider to receive the message.
    m_nTickFrequency = frequency;
    Set(pal::TBM_SETTICFREQ, static_cast<pal::WPARAM>(frequency), 0);
}

void buCSliderCtrl::SetBackColor(PimColor color) {
    if (!HasSlider()) return;
    m_slider.SetBackColor(color);
    // Erasing is requested as well, so that the area around the track also takes the new colour.
    m_slider.Invalidate(pal::TRUE);
}

void buCSliderCtrl::put_Enable(int v) {
    ncsCUICFoundation::put_Enable(v);
    // The slider is a window of its own. Disabling only the frame would block its input but still
    // leave it drawn as enabled, so the state is passed on to the child.
    if (HasSlider()) m_slider.EnableWindow(v != 0);
}

PropertyTable<buCSliderCtrl> buCSliderCtrl::PropertyRows() {
    using Row = prop::Rows<buCSliderCtrl>;
    // The background is a Text row, not a Colour row, because its reading has a case of its own:
    // "0" when there is no slider. Ranges and position are written with the redraw flag 1, page
    // and line size with 0, just as in the script functions above.
    static const PropertyRow<buCSliderCtrl> rows[] = {
        Row::Text(
            kBackColor,
            [](buCSliderCtrl& s) { return s.HasSlider() ? ColorToText(s.m_slider.GetBackColor()) : "0"; },
            [](buCSliderCtrl& s, std::string_view v) { s.SetBackColor(TextToColor(v)); }),
        Row::Integer(
            kMaximum, [](buCSliderCtrl& s) { return s.Get(pal::TBM_GETRANGEMAX); },
            [](buCSliderCtrl& s, int v) { s.Set(pal::TBM_SETRANGEMAX, 1, v); }),
        Row::Integer(
            kMinimum, [](buCSliderCtrl& s) { return s.Get(pal::TBM_GETRANGEMIN); },
            [](buCSliderCtrl& s, int v) { s.Set(pal::TBM_SETRANGEMIN, 1, v); }),
        Row::Integer(
            kValue, [](buCSliderCtrl& s) { return s.Get(pal::TBM_GETPOS); },
            [](buCSliderCtrl& s, int v) { s.Set(pal::TBM_SETPOS, 1, v); }),
        Row::Text(
            kDirection,
            [](buCSliderCtrl& s) { return s.GetDirection() == 1 ? "CD_VERTICAL" : "CD_HORIZONTAL"; },
            [](buCSliderCtrl& s, std::string_view v) {
                // A name that enumeration 1011 lacks falls back to 0, so an unknown text makes the
                // slider horizontal and does not keep the old direction.
                s.SetDirection(static_cast<pal::UINT>(EnumTextToValue(1011, v, 0)));
            }),
        Row::Own(
            kTickMarks,
            [](buCSliderCtrl& s, std::string* out) {
                *out = BoolToText(s.GetTickMarks());
                return 1;
            },
            [](buCSliderCtrl& s, std::string_view value) {
                // The fallback is 1: a text that enumeration 0 does not know switches the tick
                // marks on.
                s.SetTickMarks(EnumTextToValue(0, value, 1) != 0);
                return 1;
            }),
        Row::Integer(
            kTickFrequency, [](buCSliderCtrl& s) { return s.m_nTickFrequency; },
            [](buCSliderCtrl& s, int v) { s.SetTickFrequency(v); }),
        Row::Integer(
            kLargeChange, [](buCSliderCtrl& s) { return s.Get(pal::TBM_GETPAGESIZE); },
            [](buCSliderCtrl& s, int v) { s.Set(pal::TBM_SETPAGESIZE, 0, v); }),
        Row::Integer(
            kSmallChange, [](buCSliderCtrl& s) { return s.Get(pal::TBM_GETLINESIZE); },
            [](buCSliderCtrl& s, int v) { s.Set(pal::TBM_SETLINESIZE, 0, v); }),
    };
    return rows;
}

int buCSliderCtrl::GetPropertyText(std::string_view name, std::string* out) {
    // The common properties are asked first, so the table is consulted only for names the base
    // does not answer. For a name neither has, ReadProperty leaves the text empty and the result
    // is 0.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCSliderCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    // Runs for an unknown name too, and only after the write, so the repaint shows the new value.
    // Properties taken by the base have already returned and do not pass here.
    Redraw();
    return known;
}

pal::LRESULT buCSliderCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            // The frame must be set up before it can be the slider's parent. Answering -1 to
            // WM_CREATE makes the window's creation fail, and the same happens below when the
            // slider cannot be made.
            if (r == -1) return -1;
            constexpr pal::DWORD kTrackStyle =
                0x56010001;  // child, visible, clip siblings, tab stop, auto ticks
            // The slider starts with an empty rectangle and gets its real size in the WM_SIZE
            // case. It shares the frame's control id; the two have different parents, so the ids
            // do not clash.
            if (!m_slider.Create(kTrackStyle, pal::RECT{0, 0, 0, 0}, this,
                                 static_cast<pal::UINT>(GetDlgCtrlID())))
                return -1;
            // A plain trackbar would range up to 100. The figures 10, 5 and 1 also stand as texts
            // in the defaults of Binding(), so a change here needs the same change there.
            Set(pal::TBM_SETRANGEMAX, 1, 10);
            Set(pal::TBM_SETPAGESIZE, 0, 5);
            Set(pal::TBM_SETLINESIZE, 0, 1);
            return r;
        }
        case pal::WM_SIZE: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            // The slider fills the frame. The new client size is packed into lParam, width in the
            // low word and height in the high word: 0x00140064 means 100 wide and 20 high.
            if (HasSlider()) m_slider.MoveWindow(0, 0, pal::LOWORD(lParam), pal::HIWORD(lParam), pal::TRUE);
            return r;
        }
        // A trackbar reports its movement to its parent as scroll messages, WM_HSCROLL or
        // WM_VSCROLL depending on its direction, so both cases share this code.
        case pal::WM_HSCROLL:
        case pal::WM_VSCROLL: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            if (HasSlider()) {
                const int pos = Get(pal::TBM_GETPOS);
                // One drag can send several messages for the same position, for example when the
                // button is released. Comparing with the last one keeps event 30 to real changes:
                // with m_nLastPos at 2, the positions 3, 3, 4 fire twice.
                if (pos == m_nLastPos) return r;
                m_nLastPos = pos;
            }
            Fire(30);
            return r;
        }
        case pal::WM_DESTROY: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            // A parent receives WM_DESTROY before its children are destroyed, so the slider's
            // window still exists at this point and can be ended explicitly.
            if (HasSlider()) m_slider.DestroyWindow();
            return r;
        }
        default:
            return ScriptBound::WindowProc(message, wParam, lParam);
    }
}

const ScriptTypeBinding& buCSliderCtrl::Binding() {
    // The readings all share SldGet, while the writings are split: SldPut for the messages with a
    // redraw flag, SldPutPage and SldPutLine for the two without.
    static const ScriptMethodPtr methods[] = {
        {1018, FunctionPtr(&SldPutBackColor)},
        {1019, FunctionPtr(&SldGetBackColor)},
        {1123, FunctionPtr(&SldPut<pal::TBM_SETRANGEMAX>)},
        {1124, FunctionPtr(&SldGet<pal::TBM_GETRANGEMAX>)},
        {1125, FunctionPtr(&SldPut<pal::TBM_SETRANGEMIN>)},
        {1126, FunctionPtr(&SldGet<pal::TBM_GETRANGEMIN>)},
        {1127, FunctionPtr(&SldPut<pal::TBM_SETPOS>)},
        {1128, FunctionPtr(&SldGet<pal::TBM_GETPOS>)},
        {1083, FunctionPtr(&SldPutDirection)},
        {1084, FunctionPtr(&SldGetDirection)},
        {1129, FunctionPtr(&SldPutTickMarks)},
        {1130, FunctionPtr(&SldGetTickMarks)},
        {1131, FunctionPtr(&SldPutTickFrequency)},
        {1132, FunctionPtr(&SldGetTickFrequency)},
        {1133, FunctionPtr(&SldPutPage)},
        {1134, FunctionPtr(&SldGet<pal::TBM_GETPAGESIZE>)},
        {1135, FunctionPtr(&SldPutLine)},
        {1136, FunctionPtr(&SldGet<pal::TBM_GETLINESIZE>)},
        {1042, FunctionPtr(&ScriptPutEnable<buCSliderCtrl>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCSliderCtrl>)},
    };
    // Property ids are a different series from the method ids above: 1043 is the direction's
    // default here but the reading of the enabled state in the method table. Values are given as
    // text, in the form PutPropertyText takes.
    static const ScriptPropertyDefault properties[] = {
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1056, "10"},
        {1057, "0"},
        {1064, "0"},
        {1043, "CD_HORIZONTAL"},
        {1065, "true"},
        {1066, "1"},
        {1067, "5"},
        {1068, "1"},
        {1027, "true"},
    };
    static const int events[] = {30};
    // The method and property counts are taken from the arrays, so new rows there are picked up by
    // themselves. The event count 1 is written by hand and must be raised together with the events
    // table.
    static const ScriptTypeBinding binding =
        zelcontrol::Binding(methods, static_cast<int>(std::size(methods)), properties,
                            static_cast<int>(std::size(properties)), events, 1, "SliderCtrl");
    return binding;
}

bool buCSliderCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCSliderCtrl>(engine, name, Binding());
}

// ---- buCSpinButton ------------------------------------------------------------------------

int buCSpinButton::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // This is the one control here that is created with a tab stop. Create wants corners and not a
    // size, so x 10 with width 20 becomes left 10 and right 30.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CSpinButtonEx::Create(style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(id)) !=
               0;
    });
}

void buCSpinButton::SetCornerColor(PimColor color) {
    // The property row reads this member, so a script gets back the colour it wrote whatever the
    // spin does with its face colour.
    m_crCorner = color;
    // The corner colour is the colour of the spin's faces. The script's colour stays at the next
    // paints: the theme's face and arrow colours are not taken again over it (a colour set
    // colour follows the theme by itself).
    SetKeepColors(1);
    // Comes after SetKeepColors, so the repaint triggered here already finds the flag set.
    SetFaceColor(color);  // repaints the window when it exists
}

PropertyTable<buCSpinButton> buCSpinButton::PropertyRows() {
    using Row = prop::Rows<buCSpinButton>;
    static const PropertyRow<buCSpinButton> rows[] = {

        Row::Colour(
            kCornerColor, [](buCSpinButton& s) { return s.m_crCorner; },
            [](buCSpinButton& s, std::uint32_t v) { s.SetCornerColor(v); }),
    };
    return rows;
}

int buCSpinButton::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCSpinButton::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    // The setter may have repainted already, but this also runs for names the table does not know;
    // the result still tells the caller whether the write was taken.
    Redraw();
    return known;
}

pal::BOOL buCSpinButton::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                       pal::LRESULT* result) {
    // The spin notifies its parent, and the parent reflects the message back to the control here,
    // so the script event can be fired by the control itself.
    if (message == pal::WM_NOTIFY) {
        const auto* nm = reinterpret_cast<const pal::NMUPDOWN*>(lParam);
        // The pointer is cast before its type is certain, so only the common header may be read
        // until the code confirms UDN_DELTAPOS; iDelta exists only in that notification.
        if (nm != nullptr && nm->hdr.code == pal::UDN_DELTAPOS) {
            // iDelta is the proposed change of the position: -1 fires event 7 and 1 fires event 8.
            // A zero change counts with the negative ones.
            Fire(nm->iDelta <= 0 ? 7 : 8);
            if (result != nullptr) *result = 0;  // the position change is allowed
            // TRUE marks the message as handled, so the parent does not process it further. Other
            // notifications take the base's way below.
            return pal::TRUE;
        }
    }
    return CSpinButtonEx::OnChildNotify(message, wParam, lParam, result);
}

const ScriptTypeBinding& buCSpinButton::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1261, FunctionPtr(&SpnPutCornerColor)},
        {1262, FunctionPtr(&SpnGetCornerColor)},
    };
    static const ScriptPropertyDefault properties[] = {{1116, MakeColorDefaultText(7, 0, 0)}};
    static const int events[] = {7, 8};
    // The counts 2, 1 and 2 belong to the three tables above and have to be changed along with
    // them.
    static const ScriptTypeBinding binding =
        zelcontrol::Binding(methods, 2, properties, 1, events, 2, "SpinButton");
    return binding;
}

bool buCSpinButton::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCSpinButton>(engine, name, Binding());
}

// ---- buCScrollBar -------------------------------------------------------------------------

int buCScrollBar::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kStyleNoTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

PropertyTable<buCScrollBar> buCScrollBar::PropertyRows() {
    using Row = prop::Rows<buCScrollBar>;
    // kPage has no reading, so ReadProperty answers 0 with an empty text for it; scripts can read
    // the page only through method 1138. The setters are called without a repaint, which
    // PutPropertyText adds afterwards.
    static const PropertyRow<buCScrollBar> rows[] = {
        Row::Integer(
            kMaximum, [](buCScrollBar& s) { return s.GetMaximum(); },
            [](buCScrollBar& s, int v) { s.SetMaximum(v); }),
        Row::Integer(
            kMinimum, [](buCScrollBar& s) { return s.GetMinimum(); },
            [](buCScrollBar& s, int v) { s.SetMinimum(v); }),
        Row::Integer(
            kValue, [](buCScrollBar& s) { return s.GetValue(); },
            [](buCScrollBar& s, int v) { s.SetValue(v); }),
        Row::Integer(kPage, prop::None{}, [](buCScrollBar& s, int v) { s.SetPage(v); }),
    };
    return rows;
}

int buCScrollBar::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCScrollBar::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

pal::LRESULT buCScrollBar::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM /*lParam*/) {
    // The notification code sits in the high word of wParam, as in WM_COMMAND. Other codes fire
    // nothing, and the result is 0 either way.
    if (pal::HIWORD(wParam) == CE_SCROLLCHANGED) Fire(31);
    return 0;
}

// Both directions share the method, default and event tables; the two bindings differ only in
// their type name. Both are built on the first call, whichever direction is asked for, and callers
// receive references to statics that stay valid.
const ScriptTypeBinding& buCScrollBar::Binding(bool vertical) {
    static const ScriptMethodPtr methods[] = {
        {1123, FunctionPtr(&BarPut<&IScrollBarEx::SetMaximum>)},
        {1124, FunctionPtr(&BarGet<&IScrollBarEx::GetMaximum>)},
        {1125, FunctionPtr(&BarPut<&IScrollBarEx::SetMinimum>)},
        {1126, FunctionPtr(&BarGet<&IScrollBarEx::GetMinimum>)},
        {1127, FunctionPtr(&BarPut<&IScrollBarEx::SetValue>)},
        {1128, FunctionPtr(&BarGet<&IScrollBarEx::GetValue>)},
        {1137, FunctionPtr(&BarPut<&IScrollBarEx::SetPage>)},
        {1138, FunctionPtr(&BarGet<&IScrollBarEx::GetPage>)},
        {1042, FunctionPtr(&ScriptPutEnable<buCScrollBar>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCScrollBar>)},
    };
    static const ScriptPropertyDefault properties[] = {
        {1056, "100"}, {1057, "0"}, {1069, "10"}, {1064, "0"}, {1027, "true"},
    };
    static const int events[] = {31};
    // The counts 10, 5 and 1 appear in both bindings, so a row added to a table above needs two
    // edits.
    static const ScriptTypeBinding horizontal =
        zelcontrol::Binding(methods, 10, properties, 5, events, 1, "HScrollBar");
    static const ScriptTypeBinding vertical_binding =
        zelcontrol::Binding(methods, 10, properties, 5, events, 1, "VScrollBar");
    return vertical ? vertical_binding : horizontal;
}

bool buCHScrollBar::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCHScrollBar>(engine, name, Binding());
}

bool buCVScrollBar::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCVScrollBar>(engine, name, Binding());
}

// ---- buCProgressCtrl ----------------------------------------------------------------------

int buCProgressCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kStyleNoTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        // The rectangle holds corners, so the right and bottom edges are computed from position
        // and size.
        return CProgressCtrlEx::Create(style, pal::RECT{x, y, x + w, y + h}, wnd,
                                       static_cast<pal::UINT>(id)) != 0;
    });
}

void buCProgressCtrl::SetMaximum(int value) {
    // The range can only be set as a pair, so the other end is read back first: with 0 to 100, a
    // maximum of 50 sends 0 and 50. The two ends are not compared, so the order in which a caller
    // sets them does not matter.
    SetRange32(GetMinimum(), value);
}

int buCProgressCtrl::GetMaximum() const {
    int low = 0;
    int high = 0;
    // The range lives in the window, so without one both ends keep their starting 0 and this
    // returns 0.
    if (m_hWnd != 0) GetRange(low, high);
    return high;
}

void buCProgressCtrl::SetMinimum(int value) {
    // The counterpart of SetMaximum: with 0 to 100, a minimum of 20 sends 20 and 100.
    SetRange32(value, GetMaximum());
}

int buCProgressCtrl::GetMinimum() const {
    int low = 0;
    int high = 0;
    // GetRange always fills both ends; this method keeps the low one and GetMaximum the high one.
    if (m_hWnd != 0) GetRange(low, high);
    return low;
}

PropertyTable<buCProgressCtrl> buCProgressCtrl::PropertyRows() {
    using Row = prop::Rows<buCProgressCtrl>;
    // Minimum and maximum are independent rows, and each write keeps the other end as it stands,
    // so they can be loaded in either order.
    static const PropertyRow<buCProgressCtrl> rows[] = {
        Row::Integer(
            kMaximum, [](buCProgressCtrl& s) { return s.GetMaximum(); },
            [](buCProgressCtrl& s, int v) { s.SetMaximum(v); }),
        Row::Integer(
            kMinimum, [](buCProgressCtrl& s) { return s.GetMinimum(); },
            [](buCProgressCtrl& s, int v) { s.SetMinimum(v); }),
        Row::Integer(
            kValue, [](buCProgressCtrl& s) { return s.GetPos(); },
            [](buCProgressCtrl& s, int v) { static_cast<IProgressCtrlEx*>((&s))->SetPos(v); }),
    };
    return rows;
}

int buCProgressCtrl::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCProgressCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

const ScriptTypeBinding& buCProgressCtrl::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1123, FunctionPtr(&PrgPutMaximum)},
        {1124, FunctionPtr(&PrgGetMaximum)},
        {1125, FunctionPtr(&PrgPutMinimum)},
        {1126, FunctionPtr(&PrgGetMinimum)},
        {1127, FunctionPtr(&PrgPutValue)},
        {1128, FunctionPtr(&PrgGetValue)},
        {1042, FunctionPtr(&ScriptPutEnable<buCProgressCtrl>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCProgressCtrl>)},
    };
    static const ScriptPropertyDefault properties[] = {
        {1056, "100"}, {1057, "0"}, {1064, "0"}, {1027, "true"}};
    // The control fires no script events, so the table pointer is null and its count must stay 0.
    static const ScriptTypeBinding binding =
        zelcontrol::Binding(methods, 8, properties, 4, nullptr, 0, "ProgressBar");
    return binding;
}

bool buCProgressCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCProgressCtrl>(engine, name, Binding());
}

// ---- buCSplitter --------------------------------------------------------------------------

int buCSplitter::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kStyleNoTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

void buCSplitter::SetPane(pal::HWND parent, pal::HWND pane_a, pal::HWND pane_b) {
    // The handles are kept here as well as in the base because MovePanes needs them to address its
    // message and to name the two panes.
    m_hNotice = parent;
    m_hFirst = pane_a;
    m_hSecond = pane_b;
    CSplitterEx::SetPane(parent, pane_a, pane_b);
}

void buCSplitter::MovePanes(int distance) {
    // Moves no window itself: the distance and both panes are described in a SplitterNotifyInfo
    // and sent to the window that SetPane received as parent.
    pal::CWnd* target = m_hNotice != 0 ? pal::CWnd::FromHandle(m_hNotice) : nullptr;
    if (target == nullptr) return;  // no SetPane yet: nothing moves
    SplitterNotifyInfo info;
    info.size = 24;
    // A direction other than 0 is a vertical bar, which is dragged left and right, so the offset
    // then counts along x; a horizontal bar moves along y.
    info.along_x = GetDirection() != 0;
    info.splitter = this;
    info.first_pane = m_hFirst;
    info.second_pane = m_hSecond;
    info.offset = distance;
    // SendMessage returns only after the receiver has dealt with the message, so info can live on
    // the stack. The receiver must not keep the pointer afterwards.
    target->SendMessage(UM_CHILDNOTIFY, CNC_SPLITTER, reinterpret_cast<pal::LPARAM>(&info));
}

pal::LRESULT buCSplitter::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM /*lParam*/) {
    // Event 33 is tied to the notification that the splitter has moved; other codes are ignored
    // and also answered with 0.
    if (pal::HIWORD(wParam) == CE_SPLITTERMOVED) Fire(33);
    return 0;
}

PropertyTable<buCSplitter> buCSplitter::PropertyRows() {
    using Row = prop::Rows<buCSplitter>;
    // The colour functions name CSplitterEx explicitly, so the base's versions are called. A
    // direction name missing from enumeration 1011 is written as 0, horizontal.
    static const PropertyRow<buCSplitter> rows[] = {
        Row::Colour(
            kBackColor, [](buCSplitter& s) { return s.CSplitterEx::GetBackColor(); },
            [](buCSplitter& s, std::uint32_t v) { s.CSplitterEx::SetBackColor(v); }),
        Row::Enumeration<1011, 0>(
            kDirection, [](buCSplitter& s) { return s.GetDirection(); },
            [](buCSplitter& s, int v) { s.SetDirection(v); }),
    };
    return rows;
}

int buCSplitter::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCSplitter::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

const ScriptTypeBinding& buCSplitter::Binding() {
    // The panes, the limits and the position (11121 to 11124) have no row in PropertyRows(), so
    // that table does not offer them as property texts.
    static const ScriptMethodPtr methods[] = {
        {1018, FunctionPtr(&SplitterPutBackColor)},
        {1019, FunctionPtr(&SplitterGetBackColor)},
        {1083, FunctionPtr(&SplPutDirection)},
        {1084, FunctionPtr(&SplGetDirection)},
        {11121, FunctionPtr(&SplSetPane)},
        {11122, FunctionPtr(&SplSetMinMax)},
        {11123, FunctionPtr(&SplSetValue)},
        {11124, FunctionPtr(&SplGetValue)},
        {1042, FunctionPtr(&ScriptPutEnable<buCSplitter>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCSplitter>)},
    };
    // As with the slider, 1043 means the direction in this table and the reading of the enabled
    // state in the method table.
    static const ScriptPropertyDefault properties[] = {
        {1009, MakeColorDefaultText(7, 0, 0)}, {1043, "CD_HORIZONTAL"}, {1027, "true"}};
    static const int events[] = {33};
    static const ScriptTypeBinding binding =
        zelcontrol::Binding(methods, 10, properties, 3, events, 1, "Splitter");
    return binding;
}

bool buCSplitter::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCSplitter>(engine, name, Binding());
}

}  // namespace zelcontrol
