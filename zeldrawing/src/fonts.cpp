// Fonts by kind, text measuring and the layout measures.

#include <QFontMetricsF>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

#include "internal.h"
#include "pal/text.h"
#include "zelManage/preference.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

namespace {

using zeldrawing::kFontFace;

// The face is not installed as such: it stands for a Thai font, with a Korean font behind it
// for Hangul. Qt tries the substitutes in order and falls back per glyph. The mapping is made
// when the library loads, so that every font of this face in the process finds it.
struct FaceMapping {
    // Qt keeps substitutions in a table for the whole process, so the object itself has nothing to
    // store.
    FaceMapping() {
        QFont::insertSubstitutions(QString::fromLatin1(kFontFace),
                                   {QStringLiteral("Loma"), QStringLiteral("LexiGulim")});
    }
};
// Exists for the side effect of its constructor. Nothing refers to it, but removing it would drop
// the substitutions.
const FaceMapping kFaceMapping;

// Reads the preference on each call, so a changed setting counts from the next font request; fonts
// already handed out keep their size.
int UiFontSize() {
    const int index = mcfg_GetUiFont();
    return index == 1 || index == 2 ? 13 : 12;
}

int ContentFontSize() {
    return mcfg_GetContentFont() == 2 ? 13 : 12;
}

pal::BYTE CharsetOf(pal::DWORD flags) {
    // The first matching flag wins, and Thai is also the result when no charset flag is given, as
    // in zelGetFont.
    if (flags & zeldrawing::FONT_CHARSET_THAI) return pal::THAI_CHARSET;
    if (flags & zeldrawing::FONT_CHARSET_HANGUL) return pal::HANGUL_CHARSET;
    if (flags & zeldrawing::FONT_CHARSET_DEFAULT) return pal::DEFAULT_CHARSET;
    return pal::THAI_CHARSET;
}

// The one routine behind all getters.
pal::HFONT ChooseFont(pal::DWORD flags, bool fixed, int kind, int size, int override_size) {
    pal::DWORD style = flags;
    const pal::BYTE charset = CharsetOf(flags);
    int pixels = 0;
    switch (kind) {
        case 0:
            pixels = UiFontSize(), style = 0;
            break;
        case 1:
        case 2:
            pixels = UiFontSize(), style = 1;
            break;
        case 3:
        case 5:
            pixels = ContentFontSize(), style = 1;
            break;
        case 6:
            pixels = 12, style = 0;
            break;
        case 7:
        case 8:
        case 9:
            pixels = 13, style = 0;
            break;
        default:
            pixels = ContentFontSize();
            break;  // 4 and any other number keep the flags
    }
    // Only -1 keeps the size of the kind; 0 is taken as a size.
    if (fixed && size != -1) pixels = size;
    if (override_size != 0) pixels = override_size;

    // A negative height asks for the height of the characters themselves, not of the cell with its
    // leading.
    const int height = -pixels;
    // The key holds the character set: a Hangul and a Thai request never share a font.
    char key[96];
    // The key has to carry whatever varies in the LOGFONT below. An attribute added there but not
    // here would let different requests find the same font.
    std::snprintf(key, sizeof key, "font|%s|%d|%d|%d|%d\n", kFontFace, 0, height, static_cast<int>(style),
                  static_cast<int>(charset));
    return static_cast<pal::HFONT>(
        zeldrawing::detail::CachedResource(key, zeldrawing::detail::kTypeFont, [&]() -> void* {
            pal::LOGFONT lf;
            lf.lfHeight = height;
            // Bold wins when both weight bits are set.
            lf.lfWeight = (style & 1) ? pal::FW_BOLD : (style & 2) ? pal::FW_SEMIBOLD : pal::FW_NORMAL;
            lf.lfItalic = (style & 4) ? 1 : 0;
            lf.lfUnderline = (style & 8) ? 1 : 0;
            lf.lfCharSet = charset;
            std::strncpy(lf.lfFaceName, kFontFace, pal::LF_FACESIZE - 1);
            return pal::CreateFontIndirect(&lf);
        }));
}

// Passes a missing font on as null, which DrawTextA accepts by drawing nothing.
pal::CFont* Wrap(pal::HFONT font) {
    return font == nullptr ? nullptr : pal::CFont::FromHandle(font);
}

pal::SIZE Measure(pal::HDC hdc, pal::HFONT font, const char* text) {
    if (hdc == nullptr || font == nullptr || text == nullptr) return {};
    pal::CDC* dc = pal::CDC::FromHandle(hdc);
    if (dc == nullptr) return {};
    pal::HGDIOBJ previous = dc->SelectObject(static_cast<pal::HGDIOBJ>(font));
    const pal::CSize extent = dc->GetTextExtent(std::string_view(text));
    // Puts the caller's font back, so measuring leaves no trace in the context.
    if (previous != nullptr) dc->SelectObject(previous);
    return extent;
}

pal::SIZE MeasureLayout(QPainter* graphics, const QFont* font, const char* text) {
    if (graphics == nullptr || font == nullptr || text == nullptr) return {};
    // The text arrives in code page 949 and has to be converted before Qt can measure it.
    const QString wide = QString::fromStdString(pal::FromCp949(text));
    QPaintDevice* device = graphics->device();
    // Measuring against the painter's device takes its resolution into account; a painter without
    // a device falls back to the font alone.
    const QFontMetricsF metrics = device != nullptr ? QFontMetricsF(*font, device) : QFontMetricsF(*font);
    const QRectF box = metrics.boundingRect(QRectF(), Qt::TextDontClip, wide);
    // The casts drop fractions, so a width of 41.9 is reported as 41.
    return pal::SIZE{static_cast<pal::LONG>(box.width()), static_cast<pal::LONG>(box.height())};
}

// Turns a text size into a control size: the width grows by 20, while the height is replaced by 25
// and not added to. 60 x 14 becomes 80 x 25.
pal::SIZE AsControl(pal::SIZE size, int flag) {
    if (flag != 0) {
        size.cx += 20;
        size.cy = 25;
    }
    return size;
}

}  // namespace

pal::HFONT zelGetFont(int kind) {
    return ChooseFont(0, false, kind, 0, 0);
}
pal::HFONT zelGetFontEx(int kind, int size, pal::DWORD flags) {
    return ChooseFont(flags, false, kind, size, 0);
}
pal::HFONT zelGetFixFont(int kind, int size) {
    return ChooseFont(0, true, kind, size, 0);
}
// The most general getter: flags, fixed size and override all reach ChooseFont, whereas the others
// fill in 0 or false for what they lack.
pal::HFONT zelGetFixFontEx(int kind, int size, pal::DWORD flags, int override_size) {
    return ChooseFont(flags, true, kind, size, override_size);
}

pal::CFont* zelGetCFont(int kind) {
    return Wrap(zelGetFont(kind));
}
pal::CFont* zelGetCFontEx(int kind, int size, pal::DWORD flags) {
    return Wrap(zelGetFontEx(kind, size, flags));
}
pal::CFont* zelGetFixCFont(int kind, int size) {
    return Wrap(zelGetFixFont(kind, size));
}
pal::CFont* zelGetFixCFontEx(int kind, int size, pal::DWORD flags, int override_size) {
    return Wrap(zelGetFixFontEx(kind, size, flags, override_size));
}

pal::SIZE zelGetFontStringSize(pal::HDC dc, pal::HFONT font, const char* text) {
    return Measure(dc, font, text);
}

// The flag applies to whatever the plain measure gives, 0 x 0 for a missing argument included.
pal::SIZE zelGetFontStringSize2(pal::HDC dc, pal::HFONT font, const char* text, int flag) {
    return AsControl(Measure(dc, font, text), flag);
}

pal::SIZE zelGetFontStringSizeGdi(QPainter* graphics, const QFont* font, const char* text) {
    return MeasureLayout(graphics, font, text);
}

pal::SIZE zelGetFontStringSizeGdi2(QPainter* graphics, const QFont* font, const char* text, int flag) {
    return AsControl(MeasureLayout(graphics, font, text), flag);
}

FONTDESC GetIFontDesc() {
    FONTDESC desc;
    desc.cbSizeofstruct = sizeof(FONTDESC);
    desc.lpstrName = pal::com::BstrFromCp949(kFontFace);
    desc.cySize = 90000;  // 9.0000 points, for both content sizes
    desc.sWeight = pal::FW_NORMAL;
    // The same character set that CharsetOf falls back to, so the descriptor matches a font
    // requested without charset flags.
    desc.sCharset = pal::THAI_CHARSET;
    return desc;
}

void zelGetClearFont() {}
void FreeAllResourcesFont() {
    zelGetClearFont();
}

int zelGetListHeaderHeight() {
    return 25;
}
// Tied to the header height, so a change there moves the data rows as well.
int zelGetListDataHeight() {
    return zelGetListHeaderHeight();
}
int zelGetControlHeight(int tall) {
    // The normal height equals the one AsControl gives a measured text; the two numbers are
    // separate and have to be changed together.
    return tall != 0 ? 35 : 25;
}
int zelGetControlHGap() {
    return 5;
}
// Follows the horizontal gap, so spacing stays equal in both directions.
int zelGetControlVGap() {
    return zelGetControlHGap();
}
