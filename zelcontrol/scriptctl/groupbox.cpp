// The script-bound group box.

#include "groupbox.h"

#include <cstdint>

#include "../controls/colors.h"
#include "../script/scriptprops.h"
#include "pal/dc.h"
#include "propids.h"
#include "proptable.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

void GbxPutForeColor(buCGroupBox* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t GbxGetForeColor(buCGroupBox* self) {
    return self->GetForeColor();
}
void GbxPutBackColor(buCGroupBox* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t GbxGetBackColor(buCGroupBox* self) {
    return self->GetBackColor();
}
// The cast checks no range. Draw treats a value other than 3 or 6 as left aligned, so an odd
// number from a script still paints.
void GbxPutTextAlign(buCGroupBox* self, pal::UINT align) {
    self->SetTitleAlign(static_cast<int>(align));
}
pal::UINT GbxGetTextAlign(buCGroupBox* self) {
    return static_cast<pal::UINT>(self->GetTitleAlign());
}
// Sets the flag and nothing else: no window is made or destroyed here. On a live box it changes
// which branch Draw, put_Text and get_Text take from then on.
void GbxPutWindowless(buCGroupBox* self, bool on) {
    self->m_bWindowless = on ? pal::TRUE : pal::FALSE;
}
bool GbxGetWindowless(buCGroupBox* self) {
    return self->m_bWindowless != 0;
}
void GbxPutText(buCGroupBox* self, const String& text) {
    self->put_Text(text.text());
}
String GbxGetText(buCGroupBox* self) {
    return String(self->get_Text());
}

}  // namespace

// Starts windowless, so a box becomes a real window if the property or the creation flag clears
// m_bWindowless before CreateControlWindow tests it.
buCGroupBox::buCGroupBox() : m_hFont(zelGetFont(4)) {
    m_bWindowless = pal::TRUE;
}

// Returns the control id either way, but a windowless box ends with an id and a notice to the
// parent and has no window behind it. The parent is stored first because WindowProc needs it again
// at WM_DESTROY.
int buCGroupBox::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    m_hParent = parent;
    // This flag can force a window but cannot make a windowed box windowless.
    if ((flags & 8) != 0) m_bWindowless = pal::FALSE;
    if (m_bWindowless) {
        const int id = NextControlId();
        // With no window style to carry the hidden state, it is kept in the control, where Draw
        // asks for it. It is set before the parent hears of the box.
        if ((flags & kHiddenFlag) != 0) ncsCUICFoundation::put_Visible(0);
        SendRegisterNotice(this, parent);
        return id;
    }
    const int id =
        CreateFramed(parent, flags, kStyleNoTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int cid) {
            // Create takes edges, not a size: x 10 with w 100 gives a right edge of 110.
            return CGroupBoxEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd,
                                       static_cast<pal::UINT>(cid)) != 0;
        });
    // The window is made with an empty title, so a caption that put_Text stored before creation is
    // handed over here. Without this it would stay in m_strCaption, which get_Text no longer reads
    // once the window lives.
    if (id != -1 && !m_strCaption.empty()) SetWindowText(m_strCaption);
    return id;
}

// CreateControlWindow branches on this value, so it has to be loaded before that call to have a
// say in it. A null manager or a missing property leaves the flag as it was.
void buCGroupBox::LoadProperties(IScriptPropertyManager* properties) {
    if (properties != nullptr && properties->HasProperty("Windowless") != 0)
        PutPropertyText("Windowless", properties->GetValue("Windowless", 0));
}

// The cast matters: IWindowlessCtrl is the second base, so its address inside the object can
// differ from this, and a plain this stored through void* could point at the wrong part. A null
// out still answers S_OK, which lets a caller just ask whether the interface is there.
pal::HRESULT buCGroupBox::QueryInterface(int id, void** out) {
    if (id == kWindowlessCtrlId) {
        if (out != nullptr) *out = static_cast<IWindowlessCtrl*>(this);
        return pal::S_OK;
    }
    return ScriptBound::QueryInterface(id, out);
}

// A windowless box ignores the font passed in wParam and fetches its standard one again, which
// Draw then selects. Every other message, and a windowed box, goes to the base.
pal::LRESULT buCGroupBox::SendMessage(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (m_bWindowless && message == pal::WM_SETFONT) {
        m_hFont = zelGetFont(4);
        return 0;
    }
    return ncsCUICFoundation::SendMessage(message, wParam, lParam);
}

void buCGroupBox::RedrawWindowless() {
    NotifyContainer(CNC_REPAINT, 0);
}

// The caption lives in m_strCaption until there is a live window, and in the window after that.
// The test here and the one in get_Text must stay exact opposites, or a caption would be written
// to one place and read from the other.
void buCGroupBox::put_Text(const std::string& text) {
    if (m_bWindowless || LiveWnd() == nullptr) {
        m_strCaption = text;
    } else {
        SetWindowText(text);
    }
    Redraw();
}

std::string buCGroupBox::get_Text() {
    if (!m_bWindowless && LiveWnd() != nullptr) return GetWindowText();
    return m_strCaption;
}

void buCGroupBox::GetRect(pal::RECT* out) {
    WindowlessControlRect(this, out);
}

// Paints back to front: background, frame, a patch behind the caption, then the text. A windowed
// box is passed to Paint instead.
void buCGroupBox::Draw(pal::CDC* dc, int left, int top, int right, int bottom) {
    if (dc == nullptr) return;
    const pal::RECT rc{left, top, right, bottom};
    if (!m_bWindowless) {
        Paint(dc, rc);
        return;
    }
    if (get_Visible() == 0) return;
    // Painted by the container in place of the box's own paint: after a change of theme the
    // theme's colours, as the box's own paint loads them.
    ReloadThemeColors(!m_bDrawn);
    // Set after the call above, so the first painting passes true and later ones false.
    m_bDrawn = true;
    // The device context belongs to the caller, so its state is saved here and restored at the
    // end.
    const int saved = dc->SaveDC();
    const pal::COLORREF back = Rgb(GetBackColor());
    dc->FillSolidRect(&rc, back);
    pal::CFont* old_font = nullptr;
    if (m_hFont != nullptr) {
        // When no font object comes back for the handle, old_font stays null, the context's
        // current font is used and there is nothing to select back.
        if (pal::CFont* font = pal::CFont::FromHandle(m_hFont)) old_font = dc->SelectObject(font);
    }
    std::string caption = get_Text();
    pal::CSize size{0, 0};
    if (!caption.empty()) {
        // The blanks leave a gap between the text and the frame line on both sides. They are added
        // before measuring so the patch covers them; an empty caption is left alone and keeps a
        // size of 0.
        caption = " " + caption + " ";
        size = dc->GetTextExtent(caption);
    }
    pal::RECT title{};
    switch (GetTitleAlign()) {
        case 3:
            // Centred: from 0 to 200 with a caption 60 wide, left is 70 and right becomes 130.
            // With case 6 the same caption runs from 130 to 190.
            title.left = left + ((right - left) - size.cx) / 2;
            break;
        case 6:
            title.left = right - 10 - size.cx;
            break;
        default:
            title.left = left + 10;
            break;
    }
    title.right = title.left + size.cx;
    title.top = top;
    title.bottom = top + size.cy;
    m_rcCaption = title;
    const pal::COLORREF edge = zelGetColor2(22, 0);
    // The top edge sits at half the caption's height, so a caption 16 high at top 0 puts the line
    // at 8, behind the middle of the text. Without a caption the line is at the top itself.
    const pal::RECT frame{left, top + size.cy / 2, right, bottom};
    dc->Draw3dRect(&frame, edge, edge);
    // Has to follow the frame: it wipes out the piece of edge behind the caption. The text is then
    // drawn transparently over it.
    dc->FillSolidRect(&title, back);
    const pal::COLORREF text = get_Enable() != 0 ? Rgb(GetForeColor()) : zelGetColor2(21, 0);
    const pal::COLORREF old_text = dc->SetTextColor(text);
    const int old_mode = dc->SetBkMode(pal::TRANSPARENT);
    if (!caption.empty()) dc->DrawText(caption, &title, 0x124);
    dc->SetBkMode(old_mode);
    dc->SetTextColor(old_text);
    if (old_font != nullptr) dc->SelectObject(old_font);
    dc->RestoreDC(saved);
}

pal::LRESULT buCGroupBox::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_DESTROY) {
        // The parent is told first, then the registration is dropped. This message goes straight
        // to CGroupBoxEx and bypasses ScriptBound::WindowProc, unlike the others.
        SendChildNotice(this, m_hParent, CNC_UNREGISTER);
        ForgetRegistration();
        return CGroupBoxEx::WindowProc(message, wParam, lParam);
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

PropertyTable<buCGroupBox> buCGroupBox::PropertyRows() {
    using Row = prop::Rows<buCGroupBox>;
    static const PropertyRow<buCGroupBox> rows[] = {
        Row::Text(
            kText, [](buCGroupBox& s) { return s.get_Text(); },
            [](buCGroupBox& s, std::string_view v) {
                // Keeps a copy even when the window is live, a case in which put_Text alone would
                // write to the window and leave m_strCaption unchanged.
                s.m_strCaption = std::string(v);
                s.put_Text(s.m_strCaption);
            }),
        Row::Colour(
            kForeColor, [](buCGroupBox& s) { return s.GetForeColor(); },
            [](buCGroupBox& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCGroupBox& s) { return s.GetBackColor(); },
            [](buCGroupBox& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Enumeration<1005, 1>(
            kTextAlign, [](buCGroupBox& s) { return s.GetTitleAlign(); },
            [](buCGroupBox& s, int v) { s.SetTitleAlign(v); }),
        // Taken in design mode too.
        Row::Own(
            kWindowless,
            [](buCGroupBox& s, std::string* out) {
                *out = BoolToText(s.m_bWindowless);
                return 1;
            },
            [](buCGroupBox& s, std::string_view value) {
                s.m_bWindowless = EnumTextToValue(0, value, 0) != 0 ? pal::TRUE : pal::FALSE;
                return 1;
            }),
    };
    return rows;
}

int buCGroupBox::GetPropertyText(std::string_view name, std::string* out) {
    // The base is asked first, so a name it knows never reaches the rows below.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCGroupBox::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    // Runs for an unknown name too; a name the base accepted has already returned above.
    Redraw();
    return known;
}

const ScriptTypeBinding& buCGroupBox::Binding() {
    // Writers and readers are listed in pairs, the reader's id one above the writer's: 1016 sets
    // and 1017 gets. The arrays are static because the binding keeps pointers to them.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCGroupBox>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCGroupBox>)},
        {1016, FunctionPtr(&GbxPutForeColor)},
        {1017, FunctionPtr(&GbxGetForeColor)},
        {1018, FunctionPtr(&GbxPutBackColor)},
        {1019, FunctionPtr(&GbxGetBackColor)},
        {1036, FunctionPtr(&GbxPutTextAlign)},
        {1037, FunctionPtr(&GbxGetTextAlign)},
        {1259, FunctionPtr(&GbxPutWindowless)},
        {1260, FunctionPtr(&GbxGetWindowless)},
        {1000, FunctionPtr(&GbxPutText)},
        {1001, FunctionPtr(&GbxGetText)},
    };
    static const ScriptPropertyDefault properties[] = {
        {kText, ""},
        {kForeColor, MakeColorDefaultText(11, 0, 0)},
        {kBackColor, MakeColorDefaultText(7, 0, 0)},
        {1025, "CTA_TOPLEFT"},
        {1027, "true"},
        {kWindowless, "true"},
    };
    // The 0 and null pointer are the event count and list: this type declares no events, in
    // keeping with its empty click handlers.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           0,
                                           nullptr,
                                           "GroupBox"};
    return binding;
}

bool buCGroupBox::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCGroupBox>(engine, name, Binding());
}

}  // namespace zelcontrol
