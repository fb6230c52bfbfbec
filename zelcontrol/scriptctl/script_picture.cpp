// The script-bound picture box.

#include "script_picture.h"

#include <angelscript/scriptarray.h>

#include <iterator>

#include "pal/controls.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Lets a script drive a picture box built on an owner-drawn static control. Small wrappers and
// templates turn script values into calls on IPictureBoxEx, and Binding lists them with the
// property defaults and event numbers for RegisterScriptType. The same settings can be reached as
// text through PropertyRows, after the frame base has had its turn. SS_NOTIFY in the style is
// needed for the events: without it a static control sends no click notifications, and
// OnChildNotify would have nothing to fire.
constexpr pal::DWORD kPictureStyle = 0x5600010D;  // static with SS_NOTIFY and SS_OWNERDRAW

// The templates below hold pointers to members of IPictureBoxEx, so the object is seen through
// that interface before they are applied.
IPictureBoxEx* Pic(buCPictureBox* self) {
    return static_cast<IPictureBoxEx*>(self);
}

// The setter is a template argument, so each use yields a plain function of its own whose address
// can go into the method table. PicPutColor<&IPictureBoxEx::SetBackColor>, for example, is the
// function behind number 1018.
template <void (IPictureBoxEx::*Op)(PimColor)>
void PicPutColor(buCPictureBox* self, std::uint32_t color) {
    (Pic(self)->*Op)(color);
    self->Redraw();
}
template <PimColor (IPictureBoxEx::*Op)()>
std::uint32_t PicGetColor(buCPictureBox* self) {
    return (Pic(self)->*Op)();
}
template <void (IPictureBoxEx::*Op)(unsigned)>
void PicPutUInt(buCPictureBox* self, pal::UINT value) {
    (Pic(self)->*Op)(value);
    // The new value shows once the box is painted again, so the repaint is asked for here and the
    // script need not do it.
    self->Redraw();
}
template <unsigned (IPictureBoxEx::*Op)()>
pal::UINT PicGetUInt(buCPictureBox* self) {
    return (Pic(self)->*Op)();
}
void PicPutImage(buCPictureBox* self, const String& source) {
    Pic(self)->SetImage(source.text().c_str());
}
String PicGetImage(buCPictureBox* self) {
    return String(Pic(self)->GetImage());
}
void PicGetImageSize(buCPictureBox* self, pal::UINT& width, pal::UINT& height) {
    // The two references are the script's output parameters; their addresses are passed on so that
    // one call can give back both numbers.
    self->GetImageSize(&width, &height);
}
bool PicLoadImageFromData(buCPictureBox* self, AngelScript::CScriptArray* bytes, int size) {
    return self->LoadImageFromData(bytes, size);
}

}  // namespace

int buCPictureBox::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kPictureStyle, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        // The window starts with an empty caption. The rectangle takes edges, not sizes: y 20 with
        // h 50 gives a bottom of 70.
        return CPictureBoxEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd,
                                     static_cast<pal::UINT>(id)) != 0;
    });
}

// Loads a picture from the first size bytes of a script array. An array of 10 bytes accepts a size
// up to 10; 11 gives false before the data is touched.
bool buCPictureBox::LoadImageFromData(AngelScript::CScriptArray* bytes, int size) {
    // The null test has to come first because GetSize is called on the pointer, and the negative
    // test comes before the cast to unsigned.
    if (bytes == nullptr || size < 0 || static_cast<unsigned>(size) > bytes->GetSize()) return false;
    // At(0) on an empty array is an index error in AngelScript, so a size of 0 passes a null
    // pointer on and leaves the answer to the base class.
    const auto* first = size > 0 ? static_cast<const std::uint8_t*>(bytes->At(0)) : nullptr;
    return CPictureBoxEx::LoadImageFromData(first, size);
}

PropertyTable<buCPictureBox> buCPictureBox::PropertyRows() {
    using Row = prop::Rows<buCPictureBox>;
    // The rows work with int for enumerations and numbers while the control uses unsigned, hence
    // the casts in both directions.
    static const PropertyRow<buCPictureBox> rows[] = {
        Row::Text(
            kText, [](buCPictureBox& s) { return s.GetWindowText(); },
            [](buCPictureBox& s, std::string_view v) {
                // The caption belongs to the window, so text put before the window exists is not
                // kept by this row. The copy into std::string adds the closing zero that a
                // string_view need not have.
                if (s.m_hWnd != 0) s.SetWindowText(std::string(v).c_str());
            }),
        Row::Text(
            kImage, [](buCPictureBox& s) { return s.GetImage(); },
            [](buCPictureBox& s, std::string_view v) { s.SetImage(std::string(v).c_str()); }),
        Row::Enumeration<1013, 0>(
            kImageLayout, [](buCPictureBox& s) { return static_cast<int>(s.GetImageLayout()); },
            [](buCPictureBox& s, int v) { s.SetImageLayout(static_cast<unsigned>(v)); }),
        Row::Colour(
            kForeColor, [](buCPictureBox& s) { return s.GetForeColor(); },
            [](buCPictureBox& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCPictureBox& s) { return s.GetBackColor(); },
            [](buCPictureBox& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Colour(
            kBorderColor, [](buCPictureBox& s) { return s.GetBorderColor(); },
            [](buCPictureBox& s, std::uint32_t v) { s.SetBorderColor(v); }),
        Row::Enumeration<1001, 1>(
            kBorderStyle, [](buCPictureBox& s) { return static_cast<int>(s.GetBorderStyle()); },
            [](buCPictureBox& s, int v) { s.SetBorderStyle(static_cast<unsigned>(v)); }),
        Row::Enumeration<1002, 1>(
            kTextAlign, [](buCPictureBox& s) { return static_cast<int>(s.GetTextAlign()); },
            [](buCPictureBox& s, int v) { s.SetTextAlign(static_cast<unsigned>(v)); }),
        Row::Integer(
            kIndent, [](buCPictureBox& s) { return static_cast<int>(s.GetIndent()); },
            [](buCPictureBox& s, int v) { s.SetIndent(static_cast<unsigned>(v)); }),
    };
    return rows;
}

int buCPictureBox::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

// A name the base accepts returns at once, with no Redraw from here. Otherwise the own rows are
// tried and the box is repainted whether or not one matched; the result tells the caller if the
// name was known, unlike the list, which reports success for any name.
int buCPictureBox::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

pal::BOOL buCPictureBox::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                       pal::LRESULT* result) {
    if (message == pal::WM_COMMAND) {
        // The high word of wParam holds the notification code and the low word the control id:
        // 0x000103E9 gives 1, STN_DBLCLK, and so fires event 9. STN_CLICKED is 0 and fires event
        // 0.
        const pal::UINT code = pal::HIWORD(wParam);
        if (code == pal::STN_CLICKED || code == pal::STN_DBLCLK) {
            Fire(code == pal::STN_CLICKED ? 0 : 9);
            if (result != nullptr) *result = 0;
            // The click ends here; the base class sees just the messages and codes that were not
            // fired as events.
            return pal::TRUE;
        }
    }
    return CPictureBoxEx::OnChildNotify(message, wParam, lParam, result);
}

// Builds the tables on the first call and hands out the same binding afterwards. They are static
// because the binding keeps referring to them.
const ScriptTypeBinding& buCPictureBox::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1018, FunctionPtr(&PicPutColor<&IPictureBoxEx::SetBackColor>)},
        {1019, FunctionPtr(&PicGetColor<&IPictureBoxEx::GetBackColor>)},
        {1022, FunctionPtr(&PicPutColor<&IPictureBoxEx::SetBorderColor>)},
        {1023, FunctionPtr(&PicGetColor<&IPictureBoxEx::GetBorderColor>)},
        {1012, FunctionPtr(&PicPutUInt<&IPictureBoxEx::SetBorderStyle>)},
        {1013, FunctionPtr(&PicGetUInt<&IPictureBoxEx::GetBorderStyle>)},
        {1093, FunctionPtr(&PicPutUInt<&IPictureBoxEx::SetImageLayout>)},
        {1094, FunctionPtr(&PicGetUInt<&IPictureBoxEx::GetImageLayout>)},
        {1161, FunctionPtr(&PicPutImage)},
        {1162, FunctionPtr(&PicGetImage)},
        {11271, FunctionPtr(&PicGetImageSize)},
        {11223, FunctionPtr(&PicLoadImageFromData)},
    };
    // Defaults are given as text, the form in which PutPropertyText takes values; the two colours
    // are composed by a call when the table is first built.
    static const ScriptPropertyDefault properties[] = {
        {1080, ""},
        {1048, "CIL_NONE"},
        {1009, MakeColorDefaultText(7, 0.13f, -0.05f)},
        {1015, MakeColorDefaultText(7, -0.3f, -0.15f)},
        {1020, "CBS_THINCOLOR"},
    };
    static const int events[] = {0, 9};
    // Method and property counts follow their arrays; the 2 for events is written by hand and must
    // match the array above, whose numbers are those OnChildNotify fires.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           2,
                                           events,
                                           "PictureBox"};
    return binding;
}

bool buCPictureBox::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCPictureBox>(engine, name, Binding());
}

}  // namespace zelcontrol
