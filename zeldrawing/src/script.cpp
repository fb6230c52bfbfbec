// The script engine's view of zeldrawing: PIMCOLOR, the constants, the TColorset and TDrawing
// methods and the DeviceContext object.

#include "zeldrawing/script.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/resource.h"

using pal::COLORREF;
using pal::UINT;

namespace {

// Conventions and behaviours in the engine's numbering.
constexpr int kMethod = 2;
// Functions registered with this convention take the object pointer as their last parameter, as
// the two DeviceContext constructors do. Those registered with kMethod take it first.
constexpr int kObjLast = 3;
// A generic function gets one asIScriptGeneric, fetches its arguments from it and writes its
// result through it.
constexpr int kGeneric = 5;
constexpr int kTypeKind = 4;

// value x numerator / denominator, rounded half away from zero; -1 for a zero denominator
// and for a result that does not fit in 32 bits.
int MulDivChecked(int value, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The product needs 64 bits: 2,000,000 x 1440 is 2,880,000,000, which already overflows an
    // int.
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    // Rounding works on magnitudes, so both signs behave alike. Adding half the denominator before
    // the truncating division rounds to nearest: for 100 x 96 / 1440 this is (9600 + 720) / 1440 =
    // 7, and for -100 the sign is put back afterwards to give -7.
    const std::int64_t magnitude =
        (std::abs(product) + std::abs(static_cast<std::int64_t>(denominator)) / 2) /
        std::abs(static_cast<std::int64_t>(denominator));
    const std::int64_t result = (product < 0) != (denominator < 0) ? -magnitude : magnitude;
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(result);
}

// Reads the value anew through a temporary context on each call, so the conversions keep no
// resolution of their own.
int ScreenDpi(int index) {
    pal::CDC screen;
    return screen.GetDeviceCaps(index);
}

// Scripts carry a device context handle as a 32-bit int. The step through uint32_t keeps a
// negative int from being sign-extended in a 64-bit pointer: -1 becomes 0xFFFFFFFF, not a value
// with all 64 bits set. Callers test the result for null and then draw nothing.
pal::CDC* DcOf(int handle) {
    return pal::CDC::FromHandle(
        reinterpret_cast<pal::HDC>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(handle))));
}

// ---- PIMCOLOR ----------------------------------------------------------------------------

void PimEqual(asIScriptGeneric* gen) {
    // The script declaration passes both colours by reference, so the argument slots hold
    // addresses. The values are copied out and compared with PimColor's own operator.
    const auto a = *static_cast<const PimColor*>(gen->GetArgAddress(0));
    const auto b = *static_cast<const PimColor*>(gen->GetArgAddress(1));
    *static_cast<bool*>(gen->GetAddressOfReturnLocation()) = a == b;
}

void PimNotEqual(asIScriptGeneric* gen) {
    const auto a = *static_cast<const PimColor*>(gen->GetArgAddress(0));
    const auto b = *static_cast<const PimColor*>(gen->GetArgAddress(1));
    *static_cast<bool*>(gen->GetAddressOfReturnLocation()) = a != b;
}

// ---- TColorset and TDrawing (the object argument is not used) -----------------------------

PimColor ColorsetToPim(void*, UINT cci, float lumi, float satu) {
    // The colorset index is first resolved to an RGB value with lumi and satu applied, and only
    // that RGB value goes into the PimColor.
    return RgbMakePimColor(ColorsetGetColor(static_cast<int>(cci), lumi, satu, 0));
}
PimColor RgbToPim(void*, UINT rgb) {
    return RgbMakePimColor(rgb);
}
// Unlike ColorsetToPim, this passes the index itself on; no colour is looked up here.
PimColor SystemToPim(void*, UINT index) {
    return SystemMakePimColor(static_cast<int>(index));
}
UINT PimToRgb(void*, PimColor color, float lumi, float satu) {
    return PimColorGetColor(color, lumi, satu);
}
// Each component is cut to its low 8 bits rather than clamped, so 256 becomes 0 and -1 becomes
// 255.
UINT ScriptRgb(void*, int red, int green, int blue) {
    return pal::RGB(static_cast<pal::BYTE>(red), static_cast<pal::BYTE>(green), static_cast<pal::BYTE>(blue));
}
// This and the three wrappers after it exist for the leading object parameter, which the method
// convention passes and the plain conversion functions do not have.
int ScriptPixel2TwipsWidth(void*, int v) {
    return Pixel2TwipsWidth(v);
}
int ScriptPixel2TwipsHeight(void*, int v) {
    return Pixel2TwipsHeight(v);
}
int ScriptTwips2PixelWidth(void*, int v) {
    return Twips2PixelWidth(v);
}
int ScriptTwips2PixelHeight(void*, int v) {
    return Twips2PixelHeight(v);
}

void DrawButton(void*, int hdc, const String& text, int left, int top, int right, int bottom, UINT fore,
                UINT fill, UINT state, UINT format) {
    pal::CDC* dc = DcOf(hdc);
    if (dc == nullptr) return;
    pal::RECT rc{left, top, right, bottom};
    // The face goes first because it fills the area that the text is then drawn over.
    GetIDrawHelper()->DrawButtonFace(dc, rc, fill, static_cast<int>(state), 15, 0, pal::FALSE);
    dc->SetTextColor(fore);
    // DrawText centres vertically only with DT_SINGLELINE. For other text the centring is done
    // here, by moving the top of the rectangle down.
    if ((format & pal::DT_VCENTER) && !(format & pal::DT_SINGLELINE)) {
        // Only explicit line breaks count, so "a\nb" is two lines and a line wrapped at the right
        // edge adds nothing. A trailing break counts as one more line.
        const int lines =
            text.text().empty()
                ? 0
                : 1 + static_cast<int>(std::count(text.text().begin(), text.text().end(), '\n'));
        // An empty text has no lines to centre.
        if (lines > 0) {
            // The extent's height is taken as that of one line and multiplied by the number of
            // lines.
            const int total = dc->GetTextExtent(text.text()).cy * lines;
            const int height = rc.bottom - rc.top;
            // With a height of 40 and two lines of 12, top moves down by (40 - 24) / 2 = 8. Text
            // taller than the box gives a negative shift, so the excess is split between top and
            // bottom. When bottom lies above top the height is negative and the shift is mirrored:
            // (-40 + 24) / 2 = -8.
            rc.top += (height >= 0 ? height - total : height + total) / 2;
        }
    }
    dc->DrawText(text.text(), &rc, format);
}

// Scripts number the alignment differently from the helper: 0 is left, 2 is right, and 1 or any
// other value is centred.
void DrawIcon(void*, int hdc, UINT id, bool disabled, UINT align, int left, int top, int right, int bottom) {
    pal::CDC* dc = DcOf(hdc);
    if (dc == nullptr) return;
    // The helper's alignments: 1 left, 4 right, other centred.
    const int helper_align = align == 0 ? 1 : align == 2 ? 4 : 2;
    GetIDrawHelper()->DrawIconAt(dc, id, disabled ? pal::TRUE : pal::FALSE, helper_align, left, top, right,
                                 bottom);
}

void DrawGradation(void*, int hdc, int left, int top, int right, int bottom, UINT first, UINT last,
                   bool horizontal) {
    pal::CDC* dc = DcOf(hdc);
    if (dc == nullptr) return;
    const pal::RECT rc{left, top, right, bottom};
    if (horizontal)
        DrawHGradation(dc, rc, first, last);
    else
        DrawVGradation(dc, rc, first, last);
}

void DrawArrowByCIS(void*, int hdc, int x, int y, UINT contrast) {
    pal::CDC* dc = DcOf(hdc);
    if (dc == nullptr) return;
    GetIDrawHelper()->DrawUpDownMark(dc, x, y, static_cast<int>(contrast));
}

void ScriptGetWindowRect(void*, pal::HWND hwnd, pal::RECT* out) {
    pal::RECT rc;
    // The rectangle is read into a local first, so the script's variable keeps its contents when
    // the call fails.
    if (out != nullptr && pal::GetWindowRect(hwnd, &rc)) *out = rc;
}

// ---- DeviceContext -------------------------------------------------------------------------

struct DeviceContext {
    // Starts at 1 for the reference held by whoever constructs the object; DcRelease frees it when
    // the count reaches 0.
    std::int32_t refs = 1;
    // Borrowed: the methods here select objects into this context and draw on it, but none of them
    // releases or deletes the handle itself.
    pal::HDC hdc = nullptr;
    // What was selected before the first SetSolidPen. It has meaning only while pen is not null,
    // and later pens leave it alone, so that ReleaseDC can put the original back.
    pal::HGDIOBJ old_pen = nullptr;
    pal::HPEN pen = nullptr;
    pal::HGDIOBJ old_brush = nullptr;
    pal::HBRUSH brush = nullptr;
    bool brush_cached = false;  // from the resource cache, else made here

    // The wrapper is looked up for each call instead of being stored. It can be null, so each
    // method checks it before drawing.
    pal::CDC* Dc() const { return pal::CDC::FromHandle(hdc); }
    // Leaves the brush field set, so the caller must overwrite or clear it straight afterwards.
    // The brush should already be out of the device context, since GDI objects must not be deleted
    // while selected.
    void FreeBrush() {
        if (brush == nullptr) return;
        if (brush_cached)
            ReleaseResource(brush);
        else
            pal::DeleteObject(brush);
    }
};

pal::HDC HdcOf(std::uint32_t value) {
    return reinterpret_cast<pal::HDC>(static_cast<std::uintptr_t>(value));
}

void DcConstructHandle(pal::DWORD hdc, DeviceContext* self) {
    // The engine hands over raw memory, so placement new has to set up the fields and the count
    // before the handle is stored.
    new (self) DeviceContext();
    self->hdc = HdcOf(hdc);
}
void DcConstructInt(int hdc, DeviceContext* self) {
    new (self) DeviceContext();
    self->hdc = HdcOf(static_cast<std::uint32_t>(hdc));
}
UINT DcAddRef(DeviceContext* self) {
    return static_cast<UINT>(++self->refs);
}
UINT DcRelease(DeviceContext* self) {
    // The count is kept in a local because the object's memory may be gone by the time it is
    // returned.
    const int left = --self->refs;
    if (left == 0) {
        self->~DeviceContext();
        // The memory came from the engine's allocator, not from new, so it is destroyed by hand
        // and given back through the engine.
        asCallUserFree(self);
    }
    return static_cast<UINT>(left);
}
DeviceContext& DcAssign(DeviceContext* self, int hdc) {
    self->hdc = HdcOf(static_cast<std::uint32_t>(hdc));
    return *self;
}

// Puts back the original pen and brush and frees the ones set by the script. DcRelease does not do
// this, so a script calls it while the device context is still valid.
void DcReleaseDC(DeviceContext* self) {
    pal::CDC* dc = self->Dc();
    if (self->pen != nullptr) {
        // Selecting the old pen comes before the deletion, which GDI requires. Without a device
        // context there is nothing to restore, but the pen is still deleted.
        if (dc != nullptr) dc->SelectObject(self->old_pen);
        pal::DeleteObject(self->pen);
    }
    if (self->brush != nullptr) {
        if (dc != nullptr) dc->SelectObject(self->old_brush);
        self->FreeBrush();
    }
    // Clearing both fields makes a second call do nothing, and lets the next SetSolidPen or brush
    // call record the original objects again.
    self->pen = nullptr;
    self->brush = nullptr;
}
UINT DcSetTextColor(DeviceContext* self, UINT color) {
    pal::CDC* dc = self->Dc();
    return dc != nullptr ? dc->SetTextColor(color) : pal::CLR_INVALID;
}
int DcDrawText(DeviceContext* self, const String& text, int left, int top, int right, int bottom,
               UINT format) {
    pal::CDC* dc = self->Dc();
    if (dc == nullptr) return 0;
    // The rectangle is local, so with DT_CALCRECT the script gets only the returned value, not the
    // adjusted rectangle.
    pal::RECT rc{left, top, right, bottom};
    return dc->DrawText(text.text(), &rc, format);
}
void DcSetSolidPen(DeviceContext* self, UINT color, int width) {
    pal::CDC* dc = self->Dc();
    if (dc == nullptr) return;
    pal::HPEN pen = pal::CreatePen(pal::PS_SOLID, width, color);
    // Selecting the new pen first takes the previous one out of the context, so it can then be
    // deleted. Only the first call saves what it replaced; after that, the replaced pen is our
    // own.
    const pal::HGDIOBJ previous = dc->SelectObject(pen);
    if (self->pen == nullptr)
        self->old_pen = previous;
    else
        pal::DeleteObject(self->pen);
    self->pen = pen;
}
// Shared by the solid and null brushes. It follows the same order as SetSolidPen: select, then
// save the original or free our previous brush.
void SelectBrush(DeviceContext* self, pal::CDC* dc, pal::HBRUSH brush, bool cached) {
    const pal::HGDIOBJ previous = dc->SelectObject(brush);
    if (self->brush == nullptr)
        self->old_brush = previous;
    else
        self->FreeBrush();
    // These are stored last because FreeBrush reads the old brush and its old flag to choose how
    // to free it.
    self->brush = brush;
    self->brush_cached = cached;
}
void DcSetSolidBrush(DeviceContext* self, UINT color) {
    pal::CDC* dc = self->Dc();
    if (dc == nullptr) return;
    // A cached brush goes back through ReleaseResource; deleting it would destroy an object the
    // cache still manages.
    SelectBrush(self, dc, GetSolidBrushResource(color), true);
}
void DcSetNullBrush(DeviceContext* self) {
    pal::CDC* dc = self->Dc();
    if (dc == nullptr) return;
    // A null brush paints nothing, so shapes drawn afterwards show only their outline. It is
    // created here and not cached, hence the false flag.
    pal::LOGBRUSH lb{};
    lb.lbStyle = pal::BS_NULL;
    SelectBrush(self, dc, pal::CreateBrushIndirect(&lb), false);
}
bool DcMoveTo(DeviceContext* self, int x, int y) {
    pal::CDC* dc = self->Dc();
    if (dc == nullptr) return false;
    // The result of the move is not passed on: true means only that there was a device context.
    dc->MoveTo(x, y);
    return true;
}
bool DcLineTo(DeviceContext* self, int x, int y) {
    pal::CDC* dc = self->Dc();
    // A missing device context reads as false, the same as a failed drawing call. The shape
    // methods below follow this pattern.
    return dc != nullptr && dc->LineTo(x, y);
}
bool DcEllipse(DeviceContext* self, int l, int t, int r, int b) {
    pal::CDC* dc = self->Dc();
    return dc != nullptr && dc->Ellipse(l, t, r, b);
}
bool DcRectangle(DeviceContext* self, int l, int t, int r, int b) {
    pal::CDC* dc = self->Dc();
    return dc != nullptr && dc->Rectangle(l, t, r, b);
}
bool DcRoundRect(DeviceContext* self, int l, int t, int r, int b, int w, int h) {
    pal::CDC* dc = self->Dc();
    return dc != nullptr && dc->RoundRect(l, t, r, b, w, h);
}
bool DcFloodFill(DeviceContext* self, int x, int y, UINT border) {
    pal::CDC* dc = self->Dc();
    return dc != nullptr && dc->FloodFill(x, y, border);
}
int DcSetBkMode(DeviceContext* self, int mode) {
    pal::CDC* dc = self->Dc();
    return dc != nullptr ? dc->SetBkMode(mode) : 0;
}
UINT DcSetBkColor(DeviceContext* self, UINT color) {
    pal::CDC* dc = self->Dc();
    return dc != nullptr ? dc->SetBkColor(color) : pal::CLR_INVALID;
}

// ---- constants -----------------------------------------------------------------------------

struct Constant {
    const char* name;
    pal::UINT value;
};

// Registered by address: the engine reads them for as long as it lives.
Constant kConstants[] = {
    {"CCI_MAINTB_BACK", 0},
    {"CCI_MAINTB_TEXT", 1},
    {"CCI_MAINTB_BTN", 2},
    {"CCI_MAINBK_BACK", 3},
    {"CCI_MAINBK_TEXT", 4},
    {"CCI_MAINJS_BACK", 5},
    {"CCI_MAINJS_TEXT", 6},
    {"CCI_TRFORE_BACK", 7},
    {"CCI_TR_INPUT", 8},
    {"CCI_TRAFT_BACK", 9},
    {"CCI_TRBTN_BACK", 10},
    {"CCI_TR_TEXT", 11},
    {"CCI_TABLE", 12},
    {"CCI_RISE", 13},
    {"CCI_RISE_BACK", 14},
    {"CCI_FALL", 15},
    {"CCI_FALL_BACK", 16},
    {"CCI_TR_INPUT_EMPHASIS", 17},
    {"CCI_TABLE_LINE", 18},
    {"CSCI_SCROLLBARS", 0},
    {"CSCI_DESKTOP", 1},
    {"CSCI_ACTIVETITLEBAR", 2},
    {"CSCI_INACTIVETITLEBAR", 3},
    {"CSCI_MENUBAR", 4},
    {"CSCI_WNDBACKGROUND", 5},
    {"CSCI_WNDFRAME", 6},
    {"CSCI_MENUTEXT", 7},
    {"CSCI_WNDTEXT", 8},
    {"CSCI_ACTIVETITLEBARTEXT", 9},
    {"CSCI_ACTIVEBORDER", 10},
    {"CSCI_INACTIVEBORDER", 11},
    {"CSCI_APPWORKSPACE", 12},
    {"CSCI_HIGHLIGHT", 13},
    {"CSCI_HIGHLIGHTTEXT", 14},
    {"CSCI_BTNFACE", 15},
    {"CSCI_BTNSHADOW", 16},
    {"CSCI_DISABLEDTEXT", 17},
    {"CSCI_BTNTEXT", 18},
    {"CSCI_INACTIVETITLETEXT", 19},
    {"CSCI_BTNHIGHLIGHT", 20},
    {"CSCI_BTNDARKSHADOW", 21},
    {"CSCI_BTNLIGHTSHADOW", 22},
    {"CSCI_TOOLTIPTEXT", 23},
    {"CSCI_TOOLTIP", 24},
    {"CGCF_SIMPLE", 0},
    {"CGCF_SENSIBLE", 1},
    {"CGCF_INVERT", 2},
    {"CSTATE_NORMAL", 1},
    {"CSTATE_HOVER", 2},
    {"CSTATE_PUSH", 4},
    {"CSTATE_DISABLE", 8},
    {"CSTATE_FOCUS", 16},
    {"CCDL_UPEND", 1},
    {"CCDL_UP", 2},
    {"CCDL_DNEND", 4},
    {"CCDL_DN", 5},
    {"CCDL_GUPEND", 6},
    {"CCDL_GUP", 7},
    {"CCDL_GDNEND", 8},
    {"CCDL_GDN", 9},
};
// Stops the build when a row is lost or added by mistake: 19 CCI, 25 CSCI, 3 CGCF, 5 CSTATE and 8
// CCDL entries make 60. Change the number together with the table.
static_assert(std::size(kConstants) == 60);

int Register(HVDPRTE engine) {
    using vdprte::FunctionPtr;
    // This type serves only as a marker. A result of -13 ends the function before anything else is
    // registered and is passed to the caller.
    const int guard = br_RTEseRegisterObjectType(engine, "_TempZelDrawing", 0, 0, kTypeKind);
    if (guard == -13) return -13;

    // The third argument is the size in bytes, as for DeviceContext below, so it must stay equal
    // to the size of PimColor. The type comes first because the declarations that follow name it.
    br_RTEseRegisterObjectType(engine, "PIMCOLOR", 4, 16, kTypeKind);
    br_RTEseRegisterGlobalBehaviour(engine, 19, "bool f(const PIMCOLOR &in, const PIMCOLOR &in)",
                                    FunctionPtr(&PimEqual), kGeneric);
    br_RTEseRegisterGlobalBehaviour(engine, 20, "bool f(const PIMCOLOR &in, const PIMCOLOR &in)",
                                    FunctionPtr(&PimNotEqual), kGeneric);

    // The loop variable must be a reference: a copy would register the address of a local that is
    // gone after the iteration.
    for (Constant& c : kConstants) {
        const std::string decl = std::string("const uint ") + c.name;
        br_RTEseRegisterGlobalProperty(engine, decl.c_str(), &c.value);
    }

    struct Method {
        const char* type;
        const char* decl;
        asUPtr fn;
    };
    // Each declaration must match its C++ function after the leading object parameter, in order
    // and types; the compiler cannot check the text against the pointer. TColorset and TDrawing
    // are not registered here, so the engine must know them beforehand.
    const Method functions[] = {
        {"TColorset", "PIMCOLOR ColorsetToPim(uint unCCI, float fLumi, float fSatu)",
         FunctionPtr(&ColorsetToPim)},
        {"TColorset", "PIMCOLOR RgbToPim(uint unRgb)", FunctionPtr(&RgbToPim)},
        {"TColorset", "PIMCOLOR SystemToPim(uint unSysClrIndex)", FunctionPtr(&SystemToPim)},
        {"TColorset", "uint PimToRgb(PIMCOLOR bcrColor, float fLumi, float fSatu)", FunctionPtr(&PimToRgb)},
        {"TDrawing", "uint RGB(int nRed, int nGreen, int nBlue)", FunctionPtr(&ScriptRgb)},
        {"TDrawing", "int Pixel2TwipsWidth(int nWidth)", FunctionPtr(&ScriptPixel2TwipsWidth)},
        {"TDrawing", "int Pixel2TwipsHeight(int nHeight)", FunctionPtr(&ScriptPixel2TwipsHeight)},
        {"TDrawing", "int Twips2PixelWidth(int nWidth)", FunctionPtr(&ScriptTwips2PixelWidth)},
        {"TDrawing", "int Twips2PixelHeight(int nHeight)", FunctionPtr(&ScriptTwips2PixelHeight)},
        {"TDrawing",
         "void DrawButton(int nHDC, const String &in strText, int nLeft, int nTop, int nRight, int nBottom, "
         "uint unForeColor, uint unFillColor, uint nDrawState, uint unFormat)",
         FunctionPtr(&DrawButton)},
        {"TDrawing",
         "void DrawIcon(int nHDC, uint unImgID, bool bIsDisabled, uint unAlign, int nLeft, int nTop, int "
         "nRight, "
         "int nBottom)",
         FunctionPtr(&DrawIcon)},
        {"TDrawing",
         "void DrawGradation(int nHDC, int nLeft, int nTop, int nRight, int nBottom, uint unFirstColor, "
         "uint unLastColor, bool bIsHorizontal)",
         FunctionPtr(&DrawGradation)},
        {"TDrawing", "void DrawArrowByCIS(int nHDC, int nX, int nY, uint unContrast)",
         FunctionPtr(&DrawArrowByCIS)},
        {"TDrawing", "void GetWindowRect(Hwnd hwnd, RECT &out rect)", FunctionPtr(&ScriptGetWindowRect)},
    };
    for (const Method& m : functions)
        br_RTEseRegisterObjectMethod(engine, m.type, m.decl, m.fn, kMethod);

    // The engine allocates objects by this size, so it is taken from the struct and follows any
    // change to its fields.
    br_RTEseRegisterObjectType(engine, "DeviceContext", static_cast<int>(sizeof(DeviceContext)), 11,
                               kTypeKind);
    // Two constructors let a script build the object from a Handle or from a plain int.
    br_RTEseRegisterObjectBehaviour(engine, "DeviceContext", 0, "void f(Handle hDC)",
                                    FunctionPtr(&DcConstructHandle), kObjLast);
    br_RTEseRegisterObjectBehaviour(engine, "DeviceContext", 0, "void f(int hDC)",
                                    FunctionPtr(&DcConstructInt), kObjLast);
    br_RTEseRegisterObjectBehaviour(engine, "DeviceContext", 35, "uint f()", FunctionPtr(&DcAddRef), kMethod);
    br_RTEseRegisterObjectBehaviour(engine, "DeviceContext", 36, "uint f()", FunctionPtr(&DcRelease),
                                    kMethod);
    br_RTEseRegisterObjectBehaviour(engine, "DeviceContext", 2, "DeviceContext &f(int hDC)",
                                    FunctionPtr(&DcAssign), kMethod);
    // The type column stays empty here because the loop below names DeviceContext itself.
    const Method methods[] = {
        {"", "void ReleaseDC()", FunctionPtr(&DcReleaseDC)},
        {"", "uint SetTextColor(uint unColor)", FunctionPtr(&DcSetTextColor)},
        {"",
         "int DrawText(const String &in strText, int nLeft, int nTop, int nRight, int nBottom, uint "
         "unFormat)",
         FunctionPtr(&DcDrawText)},
        {"", "void SetSolidPen(uint unColor, int nWidth)", FunctionPtr(&DcSetSolidPen)},
        {"", "void SetSolidBrush(uint unColor)", FunctionPtr(&DcSetSolidBrush)},
        {"", "void SetNullBrush()", FunctionPtr(&DcSetNullBrush)},
        {"", "bool MoveTo(int nXPos, int nYPos)", FunctionPtr(&DcMoveTo)},
        {"", "bool LineTo(int nXPos, int nYPos)", FunctionPtr(&DcLineTo)},
        {"", "bool Ellipse(int nLeft, int nTop, int nRight, int nBottom)", FunctionPtr(&DcEllipse)},
        {"", "bool Rectangle(int nLeft, int nTop, int nRight, int nBottom)", FunctionPtr(&DcRectangle)},
        {"",
         "bool RoundRect(int nLeft, int nTop, int nRight, int nBottom, int nWidthOfEllipse, int "
         "nHeightOfEllipse)",
         FunctionPtr(&DcRoundRect)},
        {"", "bool FloodFill(int nX, int nY, uint unBorderColor)", FunctionPtr(&DcFloodFill)},
        {"", "int SetBkMode(int mode)", FunctionPtr(&DcSetBkMode)},
        {"", "uint SetBkColor(uint unColor)", FunctionPtr(&DcSetBkColor)},
    };
    for (const Method& m : methods)
        br_RTEseRegisterObjectMethod(engine, "DeviceContext", m.decl, m.fn, kMethod);
    return 0;
}

}  // namespace

int RegisterTypeToScriptEngine(HVDPRTE engine, const char* /*module*/) {
    // Building the declaration strings can throw; the exception is turned into -1 so that it does
    // not reach the caller.
    try {
        return Register(engine);
    } catch (...) {
        return -1;
    }
}

int Pixel2TwipsWidth(int width) {
    // A twip is 1/1440 inch, so at 96 dpi 10 pixels become 10 x 1440 / 96 = 150 twips.
    return MulDivChecked(width, 1440, ScreenDpi(pal::LOGPIXELSX));
}
int Pixel2TwipsHeight(int height) {
    // Height uses the vertical resolution, which can differ from the horizontal one.
    return MulDivChecked(height, 1440, ScreenDpi(pal::LOGPIXELSY));
}
int Twips2PixelWidth(int width) {
    // The resolution is the numerator here, so a reported 0 gives 0, while the pixel to twips
    // direction gives -1.
    return MulDivChecked(width, ScreenDpi(pal::LOGPIXELSX), 1440);
}
int Twips2PixelHeight(int height) {
    return MulDivChecked(height, ScreenDpi(pal::LOGPIXELSY), 1440);
}
