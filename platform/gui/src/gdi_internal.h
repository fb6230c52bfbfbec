#pragma once

// The process-wide table behind GDI handles (internal to pal_gui).

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QRegion>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pal/gdi.h"

namespace pal::gdi {

struct Object {
    int type = 0;
    bool stock = false;
    LOGPEN pen{};
    LOGBRUSH brush{};
    LOGFONT font{};
    QFont qfont;
    QImage image;               // bitmap, icon, or the pattern of a pattern brush
    QRegion region;             // region
    int cursor_shape = -1;      // a system cursor (Qt::CursorShape); -1: the image is the cursor
    std::vector<QRgb> palette;  // the entries of a palette (flags in the alpha byte)
};
using ObjectPtr = std::shared_ptr<Object>;

// Enters an object and returns its new handle.
HGDIOBJ Add(ObjectPtr obj);
// The object of a handle when it is valid and (unless `type` is 0) of that type.
ObjectPtr Get(HGDIOBJ handle, int type = 0);

// The kind of a region: NULLREGION, SIMPLEREGION or COMPLEXREGION.
inline int RegionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QFont FontFromLogFont(const LOGFONT& lf);
QBrush QBrushOf(const Object& brush);

// A new bitmap image in the format every surface uses.
QImage NewSurface(int width, int height);

// The pixels of a bitmap: its object's image, kept alive by the returned pointer.
std::shared_ptr<void> KeepBitmap(HGDIOBJ bitmap, QImage** image);

// Ends the painter a DC holds on `image` (before the image is replaced or freed).
void EndPaintingOn(const QImage* image);

// Qt text of CP949 bytes and back.
QString ToQString(std::string_view cp949);
// Whether bytes are Korean CP949 text: every byte above 0x7F starts a two-byte Hangul syllable,
// and there is one at least. Thai (CP874) text seldom reads so; short Thai words can.
bool IsKoreanText(std::string_view text);
// The same for a DC's text: CP874 bytes while its font has THAI_CHARSET, unless the text is
// Korean; Korean text is CP949 whatever the font's set, and the face's Hangul stand-in draws it.
QString ToQString(std::string_view text, bool thai);
std::string FromQString(const QString& text);

}  // namespace pal::gdi
