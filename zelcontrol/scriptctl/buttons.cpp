// The script-bound push button and check box.

#include "buttons.h"

#include "designdlg.h"
#include "pal/resources.h"
#include "propids.h"
#include "proptable.h"

#include "zeldrawing/colorset.h"
#include "zelutil/syspath.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// ---- Button wrappers --------------------------------------------------------------------

void BtnPutText(buCButton* self, const String& text) {
    self->SetWindowText(text.text());
}
String BtnGetText(buCButton* self) {
    return String(self->GetWindowText());
}
void BtnPutTooltip(buCButton* self, const String& text) {
    // The second argument is the same 1 that the Tooltip property row passes, so the method and
    // the property have the same effect.
    self->SetTooltip(text.text().c_str(), 1);
}
String BtnGetTooltip(buCButton* self) {
    std::string text;
    // GetTooltip fills a string given by pointer, so a local one is needed before the script's
    // String can be made.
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
    // Goes through SetButtonStyle, not straight to the number, because the corner mark and toggle
    // mode have to follow the style.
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
    // The script side counts alignments as unsigned and the control as int. The cast here and the
    // one in the getter undo each other.
    self->SetTextAlign(static_cast<int>(align));
}
pal::UINT BtnGetTextAlign(buCButton* self) {
    return static_cast<pal::UINT>(self->GetTextAlign());
}
void BtnSetCheck(buCButton* self, int check) {
    // The script's check state of a push button is its pushed state; BtnGetCheck reads the same
    // one back.
    self->SetPushed(check);
}
int BtnGetCheck(buCButton* self) {
    return self->GetPushed();
}
void BtnSetImage(buCButton* self, const String& in, pal::UINT trans_in, const String& out,
                 pal::UINT trans_out) {
    // The text prefixes "sys:" and "il:" tell SetImage where each picture comes from.
    self->SetImage(in.text(), trans_in, out.text(), trans_out);
}
// The engine hands the handle's reference over; the button keeps its own.
void BtnSetImageList(buCButton* self, vdprte::ImageList* list) {
    self->SetImageList(list);
    // Released only after SetImageList has added the button's own reference. In the other order, a
    // list whose sole reference is the engine's would be destroyed before the button could keep
    // it.
    if (list != nullptr) list->Release();
}

// ---- CheckBox wrappers ------------------------------------------------------------------

void ChkPutText(buCCheck* self, const String& text) {
    self->SetWindowText(text.text());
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
    // Uses PutBorderColor, like the BorderColor property row, so a colour set by method or by
    // property takes the same path.
    self->PutBorderColor(color);
}
std::uint32_t ChkGetBorderColor(buCCheck* self) {
    return self->GetBorderColor();
}
void ChkPutBorderStyle(buCCheck* self, pal::UINT style) {
    // The script passes an unsigned style while the control works with int; ChkGetBorderStyle
    // converts back the same way.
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
    // The number is handed on as it is, not reduced to 0 or 1.
    self->SetCheck(check);
}
int ChkGetCheck(buCCheck* self) {
    return self->GetCheck();
}

}  // namespace

// The Icon editor of the push and split buttons.
static void EditIcon(IVDPUIC* control, pal::CWnd* wnd, const std::string& name, pal::LPARAM text) {
    // The designer may ask for an editor for any property; all names but Icon are left alone.
    if (name != "Icon") return;
    std::string current;
    // The present icon is read as property text, so one function serves both button types through
    // IVDPUIC without knowing their classes.
    control->GetPropertyText("Icon", &current);
    int chosen = 0;
    // The picker opens over the control's parent, starting from the present icon. If nothing is
    // picked, neither the caller's text nor the control changes.
    if (!PickIcon(wnd != nullptr ? wnd->GetParent() : nullptr, TextToInt(current), &chosen)) return;
    const std::string picked = IntToText(chosen);
    // The message parameter holds the address of the caller's std::string, or 0 when the caller
    // does not want the new text.
    if (auto* out = reinterpret_cast<std::string*>(text)) *out = picked;
    // Written through the property route, which also redraws the button.
    control->PutPropertyText("Icon", picked);
}

// ---- buCButton ----------------------------------------------------------------------------

void buCButton::OnDesignEdit(std::string name, pal::WPARAM /*word*/, pal::LPARAM text) {
    // The button is passed twice, once as the control whose property is edited and once as the
    // window whose parent owns the picker.
    EditIcon(this, this, name, text);
}

// CreateFramed supplies the final style, the parent window and the id; the lambda only creates the
// button from them. The button starts without text, which arrives later through the Text property
// or method.
int buCButton::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // The rectangle takes corners, not sizes: x 10 and w 80 give a right edge of 90.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CButtonEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(id)) !=
               0;
    });
}

buCButton::~buCButton() {
    // Gives back the reference that SetImageList took.
    if (m_pImageList != nullptr) m_pImageList->Release();
}

// The button holds one reference to its current list. Passing null drops the list and its
// reference.
void buCButton::SetImageList(vdprte::ImageList* list) {
    // AddRef comes before Release so that setting the list already held is harmless. With a count
    // of 1 it goes to 2 and back to 1; released first, it would reach 0 and the list would be gone
    // before it was stored.
    if (list != nullptr) list->AddRef();
    if (m_pImageList != nullptr) m_pImageList->Release();
    m_pImageList = list;
}

// Turns one image name into a bitmap: "sys:" names a screen file and "il:" an entry of the current
// image list. Null means there is no picture: an unknown prefix, a file that is not found, no
// list, or a list entry that does not exist.
pal::HBITMAP buCButton::ImageFor(const std::string& text) const {
    constexpr std::string_view kSys = "sys:";
    constexpr std::string_view kList = "il:";
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // scan the whole text.
    if (text.rfind(kSys, 0) == 0) {
        // GetScreenFile receives the name without its prefix: "sys:b.bmp" is looked up as "b.bmp".
        const std::string file = zelutil::GetScreenFile(text.substr(kSys.size()));
        if (file.empty()) return nullptr;
        // Width and height of 0 without LR_DEFAULTSIZE load the bitmap at its own size.
        return static_cast<pal::HBITMAP>(
            pal::LoadImage(nullptr, file.c_str(), pal::IMAGE_BITMAP, 0, 0, pal::LR_LOADFROMFILE));
    }
    if (text.rfind(kList, 0) == 0 && m_pImageList != nullptr) {
        // The text after the prefix is the index, so "il:2" asks for entry 2.
        auto* image = static_cast<pal::HBITMAP>(m_pImageList->At(TextToInt(text.substr(kList.size()))));
        // Makes a new bitmap from the entry's image instead of handing out the list's own handle,
        // so the button's picture does not share the handle that belongs to the list.
        return image != nullptr ? pal::CreateBitmapFromImage(pal::QImageOf(image)) : nullptr;
    }
    return nullptr;
}

void buCButton::SetImage(const std::string& image_in, pal::UINT /*trans_in*/, const std::string& image_out,
                         pal::UINT trans_out) {
    // Without a first image the call does nothing, even if a second one is named; it is not a way
    // to clear the picture.
    if (image_in.empty()) return;
    auto known = [](const std::string& text) {
        return text.rfind("sys:", 0) == 0 || text.rfind("il:", 0) == 0;
    };
    // One known prefix is enough to go on. If neither text has one, the present picture stays.
    if (!known(image_in) && !known(image_out)) return;
    // Each image is taken by its own prefix: "il:2" in and "sys:b.bmp" out are list entry 2 and
    // the file b.bmp. Read both by the first prefix found, the list entry would be looked for as
    // a file named after its number (or the file's name as an index) and the button would show
    // no picture.
    // List images while no list is set name nothing: the button keeps the picture it shows.
    const bool from_file = image_in.rfind("sys:", 0) == 0 || image_out.rfind("sys:", 0) == 0;
    // One file name is enough to continue without a list. For "il:2" and "sys:b.bmp" with no list
    // set, the first comes out null and the second is still loaded.
    if (!from_file && m_pImageList == nullptr) return;
    pal::HBITMAP in = ImageFor(image_in);
    // The second image is optional, and an empty name is passed on as null.
    pal::HBITMAP out = image_out.empty() ? nullptr : ImageFor(image_out);
    SetBitmap(in, trans_out, out, 0);
}

void buCButton::SetButtonStyle(pal::UINT style) {
    // The number is stored whatever it is, so the Style property gives back what was set, even for
    // a value the switch does not know.
    m_nStyle = style;
    switch (style) {
        // Style 0 is the plain button: no corner mark, and a click does not toggle it.
        case 0:
            SetCornerMark(0);
            SetToggleMode(0);
            break;
        // Style 1 is the toggle button, which also drops a corner mark left by style 2.
        case 1:
            SetCornerMark(0);
            SetToggleMode(1);
            break;
        case 2:
            SetCornerMark(1);
            break;
        // An unknown style leaves the corner mark and toggle mode as they were.
        default:
            break;
    }
    Redraw();
}

// Each row joins a property name to a getter and a setter. GetPropertyText and PutPropertyText
// both search this table, so a new property needs only a row here to be readable and writable as
// text.
PropertyTable<buCButton> buCButton::PropertyRows() {
    using Row = prop::Rows<buCButton>;
    static const PropertyRow<buCButton> rows[] = {
        Row::Text(
            kText, [](buCButton& s) { return s.GetWindowText(); },
            [](buCButton& s, std::string_view v) { s.SetWindowText(v); }),
        Row::Own(
            kTooltip,
            [](buCButton& s, std::string* out) {
                s.GetTooltip(out);
                // Rows made with Own do their own conversion and must report success themselves; 1
                // means handled.
                return 1;
            },
            [](buCButton& s, std::string_view value) {
                // A string_view need not end in a zero character, so it is copied into a
                // std::string before c_str is taken.
                s.SetTooltip(std::string(value).c_str(), 1);
                return 1;
            }),
        Row::Enumeration<1000, 0>(
            kStyle, [](buCButton& s) { return static_cast<int>(s.m_nStyle); },
            [](buCButton& s, int v) { s.SetButtonStyle(static_cast<pal::UINT>(v)); }),
        Row::Integer(
            kIcon, [](buCButton& s) { return s.GetIcon(); }, [](buCButton& s, int v) { s.SetIcon(v); }),
        Row::Colour(
            kForeColor, [](buCButton& s) { return s.GetTextColor(); },
            [](buCButton& s, std::uint32_t v) { s.SetTextColor(v); }),
        Row::Colour(
            kBackColor, [](buCButton& s) { return s.CButtonEx::GetBackColor(); },
            [](buCButton& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Enumeration<1008, 1>(
            kTextAlign, [](buCButton& s) { return s.GetTextAlign(); },
            [](buCButton& s, int v) { s.SetTextAlign(v); }),
    };
    return rows;
}

int buCButton::GetPropertyText(std::string_view name, std::string* out) {
    // The shared properties are tried first. A name in both places is therefore answered by the
    // base class and never reaches this table.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCButton::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    // Redraws after the table was searched, since not every setter has to do so itself. A property
    // handled by the base class returns earlier and does not come here.
    Redraw();
    return known;
}

// The parent reflects the click notification back to the button as WM_REFLECT_COMMAND, so the
// button can fire its own script event. Other messages and notifications go straight to the base
// class.
pal::LRESULT buCButton::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_REFLECT_COMMAND && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        // The plain button's own click (toggle, link) first, then the script's OnClick.
        const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
        // By now the toggle has happened, so a script that asks for the check state gets the new
        // one. The base result is already in r, and nothing of the button is used after the script
        // returns.
        Fire(0);
        return r;
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

// Describes the button to the script engine: numbered methods, property defaults and events. The
// tables are built on the first call and live until the program ends, because the binding only
// points to them.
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
        {11264, FunctionPtr(&BtnSetImage)},
        {11265, FunctionPtr(&BtnSetImageList)},
        {1042, FunctionPtr(&ScriptPutEnable<buCButton>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCButton>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCButton>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCButton>)},
    };
    // Defaults are given as text, in the same form in which PutPropertyText receives values. They
    // are matched by number, so the order of the rows carries no meaning.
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
    // Holds the event number that WindowProc passes to Fire; the two must stay equal.
    static const int events[] = {0};
    // The counts are taken from the arrays, so adding a row needs no other change here.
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
    // Works as for the push button, but the window is made by CCheckEx. A result of 0 from Create
    // reaches CreateFramed as false.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CCheckEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(id)) !=
               0;
    });
}

// The BorderColor row reads m_crBorderSet directly instead of calling GetBorderColor as the script
// method does, so the text form shows the colour held in that field.
PropertyTable<buCCheck> buCCheck::PropertyRows() {
    using Row = prop::Rows<buCCheck>;
    static const PropertyRow<buCCheck> rows[] = {
        Row::Text(
            kText, [](buCCheck& s) { return s.GetWindowText(); },
            [](buCCheck& s, std::string_view v) { s.SetWindowText(v); }),
        Row::Colour(
            kForeColor, [](buCCheck& s) { return s.GetForeColor(); },
            [](buCCheck& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCCheck& s) { return s.GetBackColor(); },
            [](buCCheck& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Colour(
            kBorderColor, [](buCCheck& s) { return s.m_crBorderSet; },
            [](buCCheck& s, std::uint32_t v) { s.PutBorderColor(v); }),
        Row::Enumeration<1001, 0>(
            kBorderStyle, [](buCCheck& s) { return s.CCheckEx::GetBorderStyle(); },
            [](buCCheck& s, int v) { s.SetBorderStyle(v); }),
        Row::Enumeration<1008, 0>(
            kTextAlign, [](buCCheck& s) { return s.GetTextAlign(); },
            [](buCCheck& s, int v) { s.SetTextAlign(v); }),
    };
    return rows;
}

int buCCheck::GetPropertyText(std::string_view name, std::string* out) {
    // A nonzero answer from the base class ends the search; only names it does not know are looked
    // up in the check box's own rows.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCCheck::PutPropertyText(std::string_view name, std::string_view value) {
    // Shared properties are finished here and skip the redraw below.
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    // Passes on whether the table knew the name, so the caller can tell an unknown property from a
    // stored one.
    return known;
}

pal::LRESULT buCCheck::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_REFLECT_COMMAND && pal::HIWORD(wParam) == pal::BN_CLICKED) {
        // The base class handles the click first, so its part is complete before the script's
        // handler runs.
        const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
        // The last step that involves the control; only the saved result is returned afterwards.
        Fire(0);
        return r;
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

const ScriptTypeBinding& buCCheck::Binding() {
    // Several numbers are the same as in the push button's table, such as 1000 for setting the
    // text. Each type binds them to wrappers for its own class, since the wrappers take a pointer
    // of that exact type.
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
    // The check box has its own starting values: no border and text aligned to the left, where the
    // push button is centred.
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
    // Points to the static arrays above, so none of them may become an ordinary local variable.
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

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// ---- RadioButton wrappers ------------------------------------------------------------------

void RadPutItems(buCRadio* self, const String& items) {
    // Goes to PutItems, which keeps the text as well as building the items, so the whole list can
    // be read back.
    self->PutItems(items.text());
}
String RadGetItems(buCRadio* self) {
    return String(self->Items());
}
void RadPutDirection(buCRadio* self, pal::UINT direction) {
    // SetDirection accepts 0 and 1 and ignores other numbers, so a wrong value from a script
    // leaves the layout as it is.
    self->SetDirection(direction);
}
pal::UINT RadGetDirection(buCRadio* self) {
    return self->GetDirection();
}
void RadPutCellAutoWidth(buCRadio* self, bool on) {
    // Script booleans become 1 or 0 here because the control keeps its switches as int; the getter
    // turns any nonzero value back into true.
    self->SetCellAutoWidth(on ? 1 : 0);
}
bool RadGetCellAutoWidth(buCRadio* self) {
    return self->GetCellAutoWidth() != 0;
}
void RadPutForeColor(buCRadio* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t RadGetForeColor(buCRadio* self) {
    return self->GetForeColor();
}
void RadPutBackColor(buCRadio* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t RadGetBackColor(buCRadio* self) {
    return self->GetBackColor();
}
void RadPutBorderColor(buCRadio* self, std::uint32_t color) {
    self->SetBorderColor(color);
}
std::uint32_t RadGetBorderColor(buCRadio* self) {
    return self->GetBorderColor();
}
void RadPutBorderStyle(buCRadio* self, pal::UINT style) {
    // The same unsigned to int conversion as for the check box; the getter reverses it.
    self->SetBorderStyle(static_cast<int>(style));
}
pal::UINT RadGetBorderStyle(buCRadio* self) {
    return static_cast<pal::UINT>(self->GetBorderStyle());
}
void RadPutTextAlign(buCRadio* self, pal::UINT align) {
    self->SetTextAlign(static_cast<int>(align));
}
pal::UINT RadGetTextAlign(buCRadio* self) {
    return static_cast<pal::UINT>(self->GetTextAlign());
}
void RadSetItemText(buCRadio* self, int item, const String& text) {
    // The control takes a C string, and the pointer is valid only for this call, as long as the
    // script's text exists.
    self->SetItemText(item, text.text().c_str());
}
String RadGetItemText(buCRadio* self, int item) {
    return String(self->GetItemText(item));
}
void RadSetItemTextColor(buCRadio* self, int item, std::uint32_t color) {
    self->SetItemTextColor(item, color);
}
std::uint32_t RadGetItemTextColor(buCRadio* self, int item) {
    return self->GetItemTextColor(item);
}
void RadSetItemDisable(buCRadio* self, int item, bool disable) {
    // The flag means disabled: true turns the item off, false turns it on again.
    self->SetItemDisabled(item, disable ? 1 : 0);
}
int RadGetItemCount(buCRadio* self) {
    return self->GetItemCount();
}
void RadSetSelectedItem(buCRadio* self, int item) {
    // Items are chosen by the same index that event 6 reports to the script.
    self->SetCurSel(item);
}
int RadGetSelectedItem(buCRadio* self) {
    return self->GetCurSel();
}
void RadSetBoldSelected(buCRadio* self, bool on) {
    // Only a setter is offered; the binding has no method to read this switch back.
    self->SetBoldSelected(on ? 1 : 0);
}

// ---- GroupButton wrappers ------------------------------------------------------------------

void GrpPutBackColor(buCGroupButton* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t GrpGetBackColor(buCGroupButton* self) {
    return self->GetBackColor();
}
void GrpPutItems(buCGroupButton* self, const String& items) {
    // Both this method and the Items property use SetItemsText, so the two accept the same text
    // format.
    self->SetItemsText(items.text());
}
String GrpGetItems(buCGroupButton* self) {
    return String(self->GetItemsText());
}
void GrpSetButtonText(buCGroupButton* self, int id, const String& text) {
    self->SetItemText(id, text.text().c_str());
}
void GrpGetButtonText(buCGroupButton* self, int id, String& out) {
    // The text is written into the script's own variable through the reference, which is why this
    // wrapper returns nothing, unlike the other text getters.
    self->GetItemText(id, out.text());
}
void GrpSetButtonIcon(buCGroupButton* self, int id, int icon) {
    self->SetItemIcon(id, icon);
}
bool GrpAddTextButton(buCGroupButton* self, int id, const String& text) {
    // Adds a button with text under the id the script chose. The control's int result becomes a
    // script boolean, as in the other wrappers here that return bool.
    return self->AddItem(id, text.text().c_str()) != 0;
}
bool GrpAddIconButton(buCGroupButton* self, int id, int icon) {
    return self->AddIconItem(id, icon) != 0;
}
void GrpSetButtonToolTip(buCGroupButton* self, int id, const String& text) {
    self->SetItemTooltip(id, text.text().c_str());
}
bool GrpSetToggleButton(buCGroupButton* self, int id, bool on) {
    // Decides whether the button can hold a checked state at all; GrpSetCheck then sets that
    // state.
    return self->SetItemCheckable(id, on ? 1 : 0) != 0;
}
bool GrpSetCheck(buCGroupButton* self, int id, bool on) {
    return self->SetItemChecked(id, on ? 1 : 0) != 0;
}
bool GrpGetCheck(buCGroupButton* self, int id) {
    return self->GetItemChecked(id) != 0;
}
bool GrpRemoveButton(buCGroupButton* self, int id) {
    return self->RemoveItem(id) != 0;
}
void GrpRemoveAllButtons(buCGroupButton* self) {
    self->RemoveAllItems();
}
bool GrpAddSeparator(buCGroupButton* self) {
    return self->AddSeparator() != 0;
}
bool GrpEnableButton(buCGroupButton* self, int id, bool on) {
    return self->EnableItem(id, on ? 1 : 0) != 0;
}
void GrpSetGridSpace(buCGroupButton* self, int gap) {
    self->SetItemGap(gap);
}
void GrpSetFlatStyle(buCGroupButton* self, bool flat) {
    // What the script calls flat is the control's joined style.
    self->SetJoinedStyle(flat ? 1 : 0);
}
int GrpGetItemCount(buCGroupButton* self) {
    // Counts buttons only, so the result can be smaller than the number of entries in the bar.
    return self->ButtonCount();
}

// ---- SplitButton wrappers ------------------------------------------------------------------

void SplPutText(buCSplitButton* self, const String& text) {
    self->SetWindowText(text.text());
}
String SplGetText(buCSplitButton* self) {
    return String(self->GetWindowText());
}
void SplPutTooltip(buCSplitButton* self, const String& text) {
    // The CButtonEx version is named explicitly in the tooltip and icon wrappers, so the call is
    // bound to that class whatever the split button or its other bases declare. The Tooltip and
    // Icon property rows do the same.
    self->CButtonEx::SetTooltip(text.text().c_str(), 1);
}
String SplGetTooltip(buCSplitButton* self) {
    std::string text;
    self->CButtonEx::GetTooltip(&text);
    return String(text);
}
void SplPutIcon(buCSplitButton* self, int icon) {
    self->CButtonEx::SetIcon(icon);
}
int SplGetIcon(buCSplitButton* self) {
    return self->CButtonEx::GetIcon();
}
void SplPutForeColor(buCSplitButton* self, std::uint32_t color) {
    self->SetTextColor(color);
}
std::uint32_t SplGetForeColor(buCSplitButton* self) {
    return self->GetTextColor();
}
void SplPutBackColor(buCSplitButton* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t SplGetBackColor(buCSplitButton* self) {
    return self->GetBackColor();
}
void SplPutMenuButton(buCSplitButton* self, bool on) {
    self->SetMenuButton(on ? 1 : 0);
}
bool SplGetMenuButton(buCSplitButton* self) {
    return self->GetMenuButton() != 0;
}
bool SplAddMenuItem(buCSplitButton* self, pal::UINT id, const String& text) {
    // The last argument is the parent entry, and 0 puts the item at the top level. The script has
    // a separate method with a parent argument, bound to its own number.
    return self->AddMenuItem(static_cast<int>(id), text.text().c_str(), 0) != 0;
}
bool SplAddMenuItemUnder(buCSplitButton* self, pal::UINT id, const String& text, pal::UINT parent) {
    // Differs from SplAddMenuItem only in passing the script's parent id instead of 0.
    return self->AddMenuItem(static_cast<int>(id), text.text().c_str(), static_cast<int>(parent)) != 0;
}
bool SplAddSubMenuItem(buCSplitButton* self, pal::UINT id, const String& text) {
    // Adds an entry that opens a menu of its own. Its id can then be given as the parent in the
    // methods that take one.
    return self->AddSubMenuItem(static_cast<int>(id), text.text().c_str(), 0) != 0;
}
bool SplAddSubMenuItemUnder(buCSplitButton* self, pal::UINT id, const String& text, pal::UINT parent) {
    return self->AddSubMenuItem(static_cast<int>(id), text.text().c_str(), static_cast<int>(parent)) != 0;
}
bool SplAddSystemMenuItem(buCSplitButton* self, pal::UINT type) {
    // System entries are chosen by a type number rather than by id and text. They go to the top
    // level here, and null is passed for the optional last argument.
    return self->AddSystemMenuItem(static_cast<int>(type), 0, nullptr) != 0;
}
bool SplAddSystemMenuItemUnder(buCSplitButton* self, pal::UINT type, pal::UINT parent) {
    return self->AddSystemMenuItem(static_cast<int>(type), static_cast<int>(parent), nullptr) != 0;
}
bool SplAppendSeparator(buCSplitButton* self) {
    self->AppendSeparator(0);
    // The result is fixed: AppendSeparator's outcome is not looked at, so true tells the script
    // nothing beyond the call having been made.
    return true;
}
bool SplAppendSeparatorUnder(buCSplitButton* self, pal::UINT parent) {
    self->AppendSeparator(static_cast<int>(parent));
    return true;
}
bool SplRemoveMenuItem(buCSplitButton* self, pal::UINT id) {
    return self->RemoveMenuItem(static_cast<int>(id)) != 0;
}
void SplCheckMenuItem(buCSplitButton* self, pal::UINT id, bool checked) {
    constexpr int kChecked = 8;  // MF_CHECKED
    // The check state travels as a Win32 menu flag, so true must become 8 and not 1.
    self->CheckMenuItem(static_cast<int>(id), checked ? kChecked : 0);
}

}  // namespace

// ---- buCRadio -----------------------------------------------------------------------------

int buCRadio::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // Unlike the buttons above, this window is made with CreateEx, which takes width and height.
    // The values are therefore passed on as they are, without working out corners.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

void buCRadio::SetDirection(pal::UINT direction) {
    // Direction 1 means vertical and 0 horizontal, so a valid number can serve directly as the
    // switch for SetVertical.
    if (direction == 0 || direction == 1) SetVertical(static_cast<int>(direction));
}

void buCRadio::PutItems(std::string_view items) {
    // The copy serves two ends: the Items property reads it back, and it supplies the terminated
    // string that SetItems needs, which the string_view does not promise.
    m_strItems = std::string(items);
    SetItems(m_strItems.c_str());
}

PropertyTable<buCRadio> buCRadio::PropertyRows() {
    using Row = prop::Rows<buCRadio>;
    static const PropertyRow<buCRadio> rows[] = {
        Row::Text(
            kItems, [](buCRadio& s) { return s.m_strItems; },
            [](buCRadio& s, std::string_view v) { s.PutItems(v); }),
        Row::Colour(
            kForeColor, [](buCRadio& s) { return s.GetForeColor(); },
            [](buCRadio& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCRadio& s) { return s.GetBackColor(); },
            [](buCRadio& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Colour(
            kBorderColor, [](buCRadio& s) { return s.GetBorderColor(); },
            [](buCRadio& s, std::uint32_t v) { s.SetBorderColor(v); }),
        Row::Enumeration<1001, 1>(
            kBorderStyle, [](buCRadio& s) { return s.GetBorderStyle(); },
            [](buCRadio& s, int v) { s.SetBorderStyle(v); }),
        Row::Text(
            kDirection, [](buCRadio& s) { return s.GetDirection() == 1 ? "CD_VERTICAL" : "CD_HORIZONTAL"; },
            [](buCRadio& s, std::string_view v) {
                // The name is translated through enumeration 1011 and the number then checked by
                // SetDirection. "CD_VERTICAL" must come out as 1, the value for which the getter
                // writes that name.
                s.SetDirection(static_cast<pal::UINT>(EnumTextToValue(1011, v, 0)));
            }),
        Row::Own(
            kCellAutoWidth,
            [](buCRadio& s, std::string* out) {
                *out = BoolToText(s.GetCellAutoWidth());
                return 1;
            },
            [](buCRadio& s, std::string_view value) {
                // Enumeration 0 translates the boolean text, the counterpart of BoolToText in the
                // getter.
                s.SetCellAutoWidth(EnumTextToValue(0, value, 0));
                return 1;
            }),
        Row::Enumeration<1008, 0>(
            kTextAlign, [](buCRadio& s) { return s.GetTextAlign(); },
            [](buCRadio& s, int v) { s.SetTextAlign(v); }),
    };
    return rows;
}

int buCRadio::GetPropertyText(std::string_view name, std::string* out) {
    // As in the other controls, the shared properties come first and the radio group's own rows
    // are searched only if the base class does not know the name.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCRadio::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    // One redraw after the write covers the rows whose setters do not repaint by themselves.
    Redraw();
    return known;
}

// Called with the index of the chosen item, which becomes the event's only argument. The script's
// answer is not used, so a script cannot refuse the choice here.
pal::LRESULT buCRadio::SendCtrlEvent(int index) {
    EventArg item;
    item.value = index;
    Fire(6, {item});
    return 0;
}

const ScriptTypeBinding& buCRadio::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1081, FunctionPtr(&RadPutItems)},
        {1082, FunctionPtr(&RadGetItems)},
        {1083, FunctionPtr(&RadPutDirection)},
        {1084, FunctionPtr(&RadGetDirection)},
        {1109, FunctionPtr(&RadPutCellAutoWidth)},
        {1110, FunctionPtr(&RadGetCellAutoWidth)},
        {1016, FunctionPtr(&RadPutForeColor)},
        {1017, FunctionPtr(&RadGetForeColor)},
        {1018, FunctionPtr(&RadPutBackColor)},
        {1019, FunctionPtr(&RadGetBackColor)},
        {1022, FunctionPtr(&RadPutBorderColor)},
        {1023, FunctionPtr(&RadGetBorderColor)},
        {1012, FunctionPtr(&RadPutBorderStyle)},
        {1013, FunctionPtr(&RadGetBorderStyle)},
        {1038, FunctionPtr(&RadPutTextAlign)},
        {1039, FunctionPtr(&RadGetTextAlign)},
        {11009, FunctionPtr(&RadSetItemText)},
        {11010, FunctionPtr(&RadGetItemText)},
        {11011, FunctionPtr(&RadSetItemTextColor)},
        {11012, FunctionPtr(&RadGetItemTextColor)},
        {11013, FunctionPtr(&RadSetItemDisable)},
        {11056, FunctionPtr(&RadGetItemCount)},
        {11060, FunctionPtr(&RadSetSelectedItem)},
        {11061, FunctionPtr(&RadGetSelectedItem)},
        {11156, FunctionPtr(&RadSetBoldSelected)},
        {1042, FunctionPtr(&ScriptPutEnable<buCRadio>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCRadio>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCRadio>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCRadio>)},
    };
    // Here the border default is a thin coloured one, where the check box has none. The direction
    // default matches value 0 in SetDirection.
    static const ScriptPropertyDefault properties[] = {
        {1042, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1015, MakeColorDefaultText(18, 0, 0)},
        {1020, "CBS_THINCOLOR"},
        {1043, "CD_HORIZONTAL"},
        {1055, "false"},
        {1024, "CALIGN_LEFT"},
        {1027, "true"},
        {1070, "true"},
    };
    static const int events[] = {6};
    // The event count is the literal 1, while the other counts follow their arrays. A second event
    // needs both the array and this number changed.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           1,
                                           events,
                                           "RadioButton"};
    return binding;
}

bool buCRadio::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCRadio>(engine, name, Binding());
}

// ---- buCGroupButton -----------------------------------------------------------------------

int buCGroupButton::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    constexpr pal::DWORD kOwnerDraw = 0x0B;
    // The owner-draw style is added to the tab stop style, so Windows leaves the painting of the
    // button to the program.
    return CreateFramed(parent, flags, kStyleTabStop | kOwnerDraw,
                        [&](pal::DWORD style, pal::CWnd* wnd, int id) {
                            return CGroupButton::Create(style, pal::RECT{x, y, x + w, y + h}, wnd,
                                                        static_cast<pal::UINT>(id)) != 0;
                        });
}

// Counts the entries whose nKind is 0 and leaves out the others: kinds 0, 1, 0 give 2. Do not use
// the result as the size of Items().
int buCGroupButton::ButtonCount() const {
    int count = 0;
    for (const auto& item : Items())
        count += item->nKind == 0 ? 1 : 0;
    return count;
}

PropertyTable<buCGroupButton> buCGroupButton::PropertyRows() {
    using Row = prop::Rows<buCGroupButton>;
    // Only the item list and the background colour are offered as text properties here; the rest
    // of the control is reached through script methods.
    static const PropertyRow<buCGroupButton> rows[] = {
        Row::Text(
            kItems, [](buCGroupButton& s) { return s.GetItemsText(); },
            [](buCGroupButton& s, std::string_view v) { s.SetItemsText(std::string(v)); }),
        Row::Colour(
            kBackColor, [](buCGroupButton& s) { return s.GetBackColor(); },
            [](buCGroupButton& s, std::uint32_t v) { s.SetBackColor(v); }),
    };
    return rows;
}

int buCGroupButton::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    // Reached only for names the base class did not recognise; the result says whether the table
    // had a row for it.
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCGroupButton::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    // Runs even if the name was unknown, which costs a repaint but changes nothing else.
    Redraw();
    return known;
}

pal::LRESULT buCGroupButton::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The event code is in the high word of wParam. Codes other than a choice are dropped without
    // reaching the script.
    if (pal::HIWORD(wParam) == CE_GROUPCHOICE) {
        EventArg item;
        // lParam carries the chosen item and is narrowed to 32 bits, the width of an event
        // argument's value.
        item.value = static_cast<std::int32_t>(lParam);
        Fire(32, {item});
    }
    return 0;
}

const ScriptTypeBinding& buCGroupButton::Binding() {
    // Method 11056 gives the item count here as it does for the radio group, but this one counts
    // buttons only.
    static const ScriptMethodPtr methods[] = {
        {1018, FunctionPtr(&GrpPutBackColor)},      {1019, FunctionPtr(&GrpGetBackColor)},
        {1081, FunctionPtr(&GrpPutItems)},          {1082, FunctionPtr(&GrpGetItems)},
        {11105, FunctionPtr(&GrpSetButtonText)},    {11106, FunctionPtr(&GrpGetButtonText)},
        {11107, FunctionPtr(&GrpSetButtonIcon)},    {11108, FunctionPtr(&GrpAddTextButton)},
        {11109, FunctionPtr(&GrpAddIconButton)},    {11110, FunctionPtr(&GrpSetButtonToolTip)},
        {11111, FunctionPtr(&GrpSetToggleButton)},  {11112, FunctionPtr(&GrpSetCheck)},
        {11113, FunctionPtr(&GrpGetCheck)},         {11114, FunctionPtr(&GrpRemoveButton)},
        {11115, FunctionPtr(&GrpRemoveAllButtons)}, {11116, FunctionPtr(&GrpAddSeparator)},
        {11117, FunctionPtr(&GrpEnableButton)},     {11118, FunctionPtr(&GrpSetGridSpace)},
        {11120, FunctionPtr(&GrpSetFlatStyle)},     {11056, FunctionPtr(&GrpGetItemCount)},
    };
    static const ScriptPropertyDefault properties[] = {{1042, ""}, {1009, MakeColorDefaultText(7, 0, 0)}};
    static const int events[] = {32};
    // The counts 2 and 1 are literals for the property and event arrays; keep them in step when
    // either array grows.
    static const ScriptTypeBinding binding{
        static_cast<int>(std::size(methods)), methods, 2, properties, 1, events, "GroupButton"};
    return binding;
}

bool buCGroupButton::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCGroupButton>(engine, name, Binding());
}

// ---- buCSplitButton -----------------------------------------------------------------------

void buCSplitButton::OnDesignEdit(std::string name, pal::WPARAM /*word*/, pal::LPARAM text) {
    // Uses the same icon picker as the push button, since both expose the Icon property under that
    // name.
    EditIcon(this, this, name, text);
}

int buCSplitButton::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        // The split button is created through CButtonEx with the same arguments as the push
        // button. Its menu entries are added afterwards by script calls.
        return CButtonEx::Create("", style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(id)) !=
               0;
    });
}

PropertyTable<buCSplitButton> buCSplitButton::PropertyRows() {
    using Row = prop::Rows<buCSplitButton>;
    static const PropertyRow<buCSplitButton> rows[] = {
        Row::Text(
            kText, [](buCSplitButton& s) { return s.GetWindowText(); },
            [](buCSplitButton& s, std::string_view v) { s.SetWindowText(v); }),
        Row::Own(
            kTooltip,
            [](buCSplitButton& s, std::string* out) {
                // Named with its class, as in SplGetTooltip, so the property and the script method
                // read the same text.
                s.CButtonEx::GetTooltip(out);
                return 1;
            },
            [](buCSplitButton& s, std::string_view value) {
                // Copied first because SetTooltip needs a terminated string and the view may be a
                // part of a longer text.
                s.CButtonEx::SetTooltip(std::string(value).c_str(), 1);
                return 1;
            }),
        Row::Integer(
            kIcon, [](buCSplitButton& s) { return s.CButtonEx::GetIcon(); },
            [](buCSplitButton& s, int v) { s.CButtonEx::SetIcon(v); }),
        Row::Colour(
            kForeColor, [](buCSplitButton& s) { return s.GetTextColor(); },
            [](buCSplitButton& s, std::uint32_t v) { s.SetTextColor(v); }),
        Row::Colour(
            kBackColor, [](buCSplitButton& s) { return s.CButtonEx::GetBackColor(); },
            [](buCSplitButton& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Own(
            kMenuButton,
            [](buCSplitButton& s, std::string* out) {
                *out = BoolToText(s.GetMenuButton());
                return 1;
            },
            [](buCSplitButton& s, std::string_view value) {
                // Translates the boolean text to the int switch; the getter's BoolToText writes
                // the form that is read here.
                s.SetMenuButton(EnumTextToValue(0, value, 0));
                return 1;
            }),
    };
    return rows;
}

int buCSplitButton::GetPropertyText(std::string_view name, std::string* out) {
    // Returns at once for a shared property, so a row below with the same name would never be
    // read.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCSplitButton::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    // The result is kept until after the redraw, because the caller needs to know whether the name
    // was found.
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

pal::LRESULT buCSplitButton::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Splits the control's notifications into three script events: a click on the main part, a
    // chosen menu entry and a click on the drop-down part. Only the last one returns the script's
    // answer to the control.
    switch (pal::HIWORD(wParam)) {
        case CE_SPLIT_MAINCLICK:
            Fire(0);
            return 0;
        case CE_SPLIT_MENUCOMMAND: {
            EventArg item;
            // The argument is the id the script gave when it added the entry, so the handler can
            // tell the entries apart.
            item.value = static_cast<std::int32_t>(lParam);
            Fire(28, {item});
            return 0;
        }
        case CE_SPLIT_DROPCLICK:
            // The menu opens only when the script answers false (or not at all).
            return Fire(29);
        // Unknown codes are answered with 0 and fire nothing.
        default:
            return 0;
    }
}

const ScriptTypeBinding& buCSplitButton::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1000, FunctionPtr(&SplPutText)},
        {1001, FunctionPtr(&SplGetText)},
        {1004, FunctionPtr(&SplPutTooltip)},
        {1005, FunctionPtr(&SplGetTooltip)},
        {1006, FunctionPtr(&SplPutIcon)},
        {1007, FunctionPtr(&SplGetIcon)},
        {1016, FunctionPtr(&SplPutForeColor)},
        {1017, FunctionPtr(&SplGetForeColor)},
        {1018, FunctionPtr(&SplPutBackColor)},
        {1019, FunctionPtr(&SplGetBackColor)},
        {1211, FunctionPtr(&SplPutMenuButton)},
        {1212, FunctionPtr(&SplGetMenuButton)},
        {11083, FunctionPtr(&SplAddMenuItem)},
        {11084, FunctionPtr(&SplAddMenuItemUnder)},
        {11085, FunctionPtr(&SplAddSubMenuItem)},
        {11086, FunctionPtr(&SplAddSubMenuItemUnder)},
        {11169, FunctionPtr(&SplAddSystemMenuItem)},
        {11170, FunctionPtr(&SplAddSystemMenuItemUnder)},
        {11088, FunctionPtr(&SplAppendSeparator)},
        {11089, FunctionPtr(&SplAppendSeparatorUnder)},
        {11087, FunctionPtr(&SplRemoveMenuItem)},
        {11090, FunctionPtr(&SplCheckMenuItem)},
        {1042, FunctionPtr(&ScriptPutEnable<buCSplitButton>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCSplitButton>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCSplitButton>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCSplitButton>)},
    };
    // The menu button is off by default, so a screen that wants the drop-down part has to set the
    // property or call method 1211.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1003, ""},
        {1007, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(10, 0, 0)},
        {1100, "false"},
        {1027, "true"},
        {1070, "true"},
    };
    // These are the three numbers SendCtrlEvent fires. The count 3 in the binding below is written
    // by hand and must match.
    static const int events[] = {0, 28, 29};
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           3,
                                           events,
                                           "SplitButton"};
    return binding;
}

bool buCSplitButton::RegisterScriptType(HVDPRTE engine, const char* name) {
    // Registers the class under the name the caller chooses; "SplitButton" in the binding is
    // separate from that name.
    return RegisterScriptBoundType<buCSplitButton>(engine, name, Binding());
}

}  // namespace zelcontrol
