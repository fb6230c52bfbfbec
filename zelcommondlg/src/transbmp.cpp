// The transparent bitmap.

#include "transbmp.h"

#include "internal.h"

// Draws a bitmap with its background colour left out. The first DrawTrans builds the masked
// picture and later calls reuse it, so LoadBitmap calls Release first to drop the old mask and
// size along with the bitmap.
CTransBmp::~CTransBmp() {
    Release();
}

pal::BOOL CTransBmp::LoadBitmap(pal::UINT id) {
    Release();
    return pal::CBitmap::LoadBitmap(zelcommondlg::kResourceModule, id);
}

void CTransBmp::Release() {
    m_mask = QImage();
    m_nWidth = m_nHeight = 0;
    DeleteObject();
}

int CTransBmp::GetWidth() {
    if (m_nWidth == 0 && HasBitmap()) {
        const pal::CSize size = GetSize();
        m_nWidth = size.cx;
        m_nHeight = size.cy;
    }
    return m_nWidth;
}

int CTransBmp::GetHeight() {
    GetWidth();
    return m_nHeight;
}

void CTransBmp::CreateMask() {
    QImage image = GetImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return;
    // Alpha is forced to opaque on both sides of the comparison, so only the colour decides;
    // matching pixels become fully transparent zero.
    const QRgb key = image.pixel(0, 0) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    m_mask = std::move(image);
}

void CTransBmp::DrawTrans(pal::CDC* dc, int x, int y) {
    if (dc == nullptr || !HasBitmap()) return;
    if (m_mask.isNull()) CreateMask();
    if (!m_mask.isNull()) dc->DrawImage(x, y, m_mask);
}
