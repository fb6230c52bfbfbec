// The picture box.

#include "picture.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "pal/dc.h"
#include "pal/file_util.h"
#include "pal/resources.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zelutil/syspath.h"

namespace {

// A picture file read by its name as the screens write it (code-page 949 bytes, which the file
// system keeps as they are): the toolkit's file names are Unicode and would not find it.
QImage ReadImageFile(const std::string& path) {
    // An unreadable file and one whose bytes do not decode both come back as a null QImage, so
    // callers need only one test. The format is found from the content, not from the file's
    // extension.
    QImage image;
    if (const std::optional<std::string> bytes = pal::ReadWholeFile(path))
        image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                           static_cast<int>(std::min<std::size_t>(bytes->size(), 0x7FFFFFFF)));
    return image;
}

}  // namespace

ZELCONTROL_DEFINE_CLASS(CPictureBoxEx)
ZELCONTROL_DEFINE_CREATOR(zelCreatePictureBox, 513, zelcontrol::IPictureBoxEx)

CPictureBoxEx::CPictureBoxEx()
    : m_crBack(zelGetColor2(1, 0)), m_crFore(zelGetColor2(2, 0)), m_crBorder(zelGetColor2(14, 0)) {}

CPictureBoxEx::~CPictureBoxEx() {
    // The window goes here, while the object is still a whole CPictureBoxEx; in a base destructor
    // the overrides of this class would no longer be reached.
    if (IsWindow()) DestroyWindow();
}

void CPictureBoxEx::Redraw() {
    // The setters may run before the window is created: the value is stored then, and the first
    // paint picks it up.
    if (IsWindow()) Invalidate(pal::TRUE);
}

void CPictureBoxEx::SetImage(const char* source) {
    m_strSource = source != nullptr ? source : "";
    const std::string& s = m_strSource;
    // Four characters or fewer cannot hold more than the bare "sys:" prefix, so null, empty and
    // "sys:" alone clear the picture. The source text is kept in each case, for GetImage.
    if (s.size() <= 4) {
        m_shown = QImage();
        Redraw();
        return;
    }
    if (s.compare(0, 4, "sys:") == 0) {
        // "sys:a.bmp" asks GetScreenFile for "a.bmp"; an empty path or a failed read leaves the
        // box with its background only.
        const std::string path = zelutil::GetScreenFile(s.substr(4));
        m_shown = path.empty() ? QImage() : ReadImageFile(path);
    } else if (s.size() > 7) {
        // The four resource prefixes are all seven characters long, so the number starts at index
        // 7: "respng:12" gives id 12. The mask keeps the low 16 bits, so 70000 becomes 4464.
        const auto id = static_cast<pal::UINT>(std::atol(s.c_str() + 7) & 0xFFFF);
        const std::string prefix = s.substr(0, 7);
        if (prefix == "resico:")
            m_shown = pal::Resources::LoadIcon("zeldrawing", id);
        else if (prefix == "resbmp:")
            m_shown = pal::Resources::LoadBitmap("zeldrawing", id);
        else if (prefix == "resjpg:")
            m_shown = pal::Resources::LoadImage("zeldrawing", "JPG", id);
        else if (prefix == "respng:")
            m_shown = pal::Resources::LoadImage("zeldrawing", "PNG", id);
    }
    Redraw();
}

bool CPictureBoxEx::LoadImageFile(const char* path) {
    if (path == nullptr) return false;
    // A failed read replaces an earlier m_file with a null image. The result tells whether the
    // file decoded; the picture on screen and the source text stay as they are.
    m_file = ReadImageFile(path);
    return !m_file.isNull();
}

int CPictureBoxEx::GetSourceLength(const char* text) {
    return text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
}

void CPictureBoxEx::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}
void CPictureBoxEx::SetBorderColor(PimColor color) {
    m_crBorder = color;
    Redraw();
}
void CPictureBoxEx::SetBorderStyle(unsigned style) {
    m_nBorderStyle = style;
    Redraw();
}
void CPictureBoxEx::SetImageLayout(unsigned layout) {
    m_nLayout = layout;
    Redraw();
}

bool CPictureBoxEx::LoadPictureFile(const char* path) {
    if (path == nullptr) return false;
    const std::optional<std::string> bytes = pal::ReadWholeFile(path);
    if (!bytes) return false;
    // Unlike LoadImageFile, this changes the picture drawn. The size is capped because the byte
    // count is passed on as an int.
    return LoadImageFromData(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                             static_cast<int>(std::min<std::size_t>(bytes->size(), 0x7FFFFFFF)));
}

bool CPictureBoxEx::LoadImageFromData(const std::uint8_t* bytes, int count) {
    if (bytes == nullptr) return false;
    QImage image;
    const bool ok = count > 0 && image.loadFromData(bytes, count);
    // The new picture is taken over only after it has decoded, so bad bytes or a count of zero or
    // less leave the earlier one on screen. The source text is not touched, and GetImage still
    // returns the last SetImage string.
    if (ok) m_shown = image;
    Redraw();
    return ok;
}

bool CPictureBoxEx::LoadImageFromArray(const std::vector<std::uint8_t>& bytes, int count) {
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
    // The smaller of the two sizes wins: 10 bytes with a count of 50 reads 10. An empty array is
    // passed as null and is refused without a redraw.
    return LoadImageFromData(bytes.empty() ? nullptr : bytes.data(), std::min(count, size));
}

void CPictureBoxEx::GetImageSize(unsigned* width, unsigned* height) const {
    // Without a picture neither output is written, so the caller must set its variables
    // beforehand.
    if (m_shown.isNull()) return;
    if (width != nullptr) *width = static_cast<unsigned>(m_shown.width());
    if (height != nullptr) *height = static_cast<unsigned>(m_shown.height());
}

void CPictureBoxEx::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT r;
    GetClientRect(&r);
    zelcontrol::GetControlDraw()->DrawBorder(&dc, static_cast<int>(m_nBorderStyle), &r,
                                             PimColorGetColor(m_crBorder, 0, 0));
    const pal::COLORREF back = PimColorGetColor(m_crBack, 0, 0);
    // The sizes are taken after DrawBorder was given the address of r, so they follow whatever it
    // leaves there.
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    if (m_shown.isNull() || rw <= 0 || rh <= 0) {
        if (rw > 0 && rh > 0) dc.FillSolidRect(&r, back);
        return;
    }
    // Background and picture are put together off screen and reach the window in one DrawImage
    // call. OnEraseBkgnd reports the background as done, so this paint has to cover it.
    QImage buffer(rw, rh, QImage::Format_RGB32);
    buffer.fill(QColor(pal::GetRValue(back), pal::GetGValue(back), pal::GetBValue(back)));
    {
        QPainter p(&buffer);
        const int w = m_shown.width(), h = m_shown.height();
        switch (m_nLayout) {
            case zelcontrol::CIL_NONE:
                p.drawImage(QPoint(0, 0), m_shown);
                break;
            case zelcontrol::CIL_TILE:
                // A zero step would keep the loops from ending. Tiles that pass the right or
                // bottom edge are clipped by the buffer.
                if (w > 0 && h > 0) {
                    for (int y = 0; y <= rh; y += h) {
                        for (int x = 0; x <= rw; x += w)
                            p.drawImage(QPoint(x, y), m_shown);
                    }
                }
                break;
            case zelcontrol::CIL_CENTER:
                // A picture 50 wide in a box 101 wide starts at 50 - 25 = 25. One as wide as the
                // box or wider starts at 0 and loses its right side; the height works the same
                // way.
                p.drawImage(QPoint(w < rw ? rw / 2 - w / 2 : 0, h < rh ? rh / 2 - h / 2 : 0), m_shown);
                break;
            case zelcontrol::CIL_STRETCH:
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(QRect(0, 0, rw, rh), m_shown);
                break;
            default:
                break;
        }
    }
    dc.DrawImage(r.left, r.top, buffer);
}
